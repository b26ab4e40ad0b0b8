// The weather's moving parts: the heat haze's ramp (stronger during the
// sun-in-the-eyes encounter), the rainbow's fades, the rain's overall alpha
// and the every-other-frame rain flag, the thunder claps, and the insects.
// Invariant: the haze ramp stays within 0..heat_tween_time; the rain alpha
// is capped at 1 and drops to 0 on the first dry frame; the thunder counter
// moves only while it rains with thunder on and keeps its value otherwise.
#include "game/road/step/AmbientSteps.h"

namespace road_ambient {

using namespace road_draw;

namespace {

// The running encounter's enemy matches the table's enemy of that name
// (an enemy the table lacks is -1 and matches only an id of -1).
bool EncounterIs(const CScriptFrame& f, const char* enemy) {
  if (!Exists(f, "obj_road_event")) return false;
  const double id = Num(SoftRead(f, "obj_road_event", rd_enemy_id), -2);
  // Without the enemy table no enemy has that name.
  const double wanted =
      Exists(f, "obj_road_event_list") ? Num(Run(f, rdc_scr_road_event_enemy_get_id, {CValue(enemy)}), -1) : -1;
  return id == wanted;
}

void Rainbow(const CScriptFrame& f) {
  if (!B(f, rd_rainbow)) return;
  const double time = N(f, rd_rainbow_fade_time, 140);
  if (B(f, rd_rainbow_fade_in)) {
    RD_ADD(rainbow_fade_t, 1);
    f.Self(rd_rainbow_alpha) = CValue(Lin(N(f, rd_rainbow_fade_t), 0, 1, time));
    if (Ge(N(f, rd_rainbow_fade_t), time)) {
      f.Self(rd_rainbow_fade_t) = CValue(0);
      f.Self(rd_rainbow_fade_in) = CValue(false);
    }
  }
  if (B(f, rd_rainbow_fade_out)) {
    RD_ADD(rainbow_fade_t, 1);
    f.Self(rd_rainbow_alpha) = CValue(Lin(N(f, rd_rainbow_fade_t), 1, -1, time));
    if (Ge(N(f, rd_rainbow_fade_t), time)) {
      f.Self(rd_rainbow_fade_t) = CValue(0);
      f.Self(rd_rainbow_fade_out) = CValue(false);
      f.Self(rd_rainbow) = CValue(false);
    }
  }
}

void Thunder(const CScriptFrame& f) {
  if (!Is(f, rd_weather, "rain") || !B(f, rd_thunder)) return;
  RD_ADD(thunder_t, 1);
  if (!Ge(N(f, rd_thunder_t), N(f, rd_thunder_time))) return;
  Make(f, "obj_thunder");
  f.Self(rd_thunder_t) = CValue(0);
  f.Self(rd_thunder_time) =
      CValue(N(f, rd_thunder_time_base) + Num(f.Call(rdf_irandom, {CValue(N(f, rd_thunder_time_rand))})));
  if (EncounterIs(f, "thunder_storm")) {
    f.Self(rd_thunder_time) = CValue(60 + Num(f.Call(rdf_irandom, {CValue(60)})));
  }
}

void Insects(const CScriptFrame& f) {
  if (N(f, rd_insect_alpha) > 0) {
    RD_ADD(insect_x, -N(f, rd_insect_speed));
    RD_ADD(insect_x, N(f, rd_road_part_speed));
    RD_ADD(insect_y_t, 1);
    f.Self(rd_insect_y) = CValue(std::sin(N(f, rd_insect_y_t) * N(f, rd_insect_y_freq)) * N(f, rd_insect_y_amp));
  }
  if (B(f, rd_insect_fade)) {
    RD_ADD(insect_alpha, -0.1);
    if (N(f, rd_insect_alpha) <= 0) {
      f.Self(rd_insect_alpha) = CValue(0);
      f.Self(rd_insect_fade) = CValue(false);
    }
  }
}

}  // namespace

void HeatHaze(const road_step::Ctx& c) {
  const CScriptFrame& f = c.f;
  const double time = N(f, rd_heat_tween_time, 120), t = N(f, rd_heat_t);
  f.Self(rd_heat_t) = CValue(Is(f, rd_weather, "heat") ? std::min(t + 1, time) : std::max(t - 1, 0.0));
  if (!Exists(f, "obj_road_event")) {
    f.Self(rd_heat_max) = V(f, rd_heat_max_normal);
  } else if (EncounterIs(f, "sun_in_eyes")) {
    f.Self(rd_heat_max) = V(f, rd_heat_max_sun_in_eyes);
  }
  Write(f, "obj_world_drawer", rd_hw_intensity, CValue(Lin(N(f, rd_heat_t), 0, N(f, rd_heat_max), time)));
}

void RainThunderInsects(const road_step::Ctx& c) {
  const CScriptFrame& f = c.f;
  Rainbow(f);
  if (Is(f, rd_weather, "rain")) {
    f.Self(rd_overall_rain_alpha) = CValue(std::min(N(f, rd_overall_rain_alpha) + 0.01, 1.0));
  } else {
    f.Self(rd_overall_rain_alpha) = CValue(0);
  }
  // Reaching 1 from a sum of hundredths: the language's comparison counts 0.99999... as 1.
  if (Ge(N(f, rd_overall_rain_alpha), 1)) f.Self(rd_overall_rain_alpha) = CValue(1);
  f.Self(rd_rain_draw) = CValue(!B(f, rd_rain_draw));
  Thunder(f);
  Insects(f);
}

}  // namespace road_ambient
