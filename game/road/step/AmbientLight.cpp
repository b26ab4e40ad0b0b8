// Light and the slow layers of the landscape, first in every Step: the
// foreground mask's alpha from the zoom (and the ending's one-time fade),
// night and dusk, the shore wave, the colour-grading and haze cross-fades,
// the city reflection's drift and the forest shadows' drift, pulse and strength.
// Invariant: the ending fade runs once in a controller's life; haze layers
// cross-fade independently over haze_tween_time; forest shadows rise 0.05 a
// frame up to 0.6 (1 when intense) and decay by 0.9 a frame when off.
#include "game/road/step/AmbientSteps.h"

namespace road_ambient {

using namespace road_draw;

namespace {

constexpr int kHazeLayers = 10;

void Mask(const CScriptFrame& f) {
  const double zoom = Num(SoftRead(f, "obj_camera", rd_zoom_w), 480);
  f.Self(rd_fg_alpha_mask_alpha) = CValue(std::fabs(zoom - 480) / 240);
  if (!Exists(f, "obj_ending")) return;
  if (!B(f, rd_ending_fg_alpha_tween)) {
    f.Self(rd_fg_alpha_mask_alpha) = CValue(1);
    return;
  }
  RD_ADD(ending_fg_alpha_tween_t, 1);
  const double t = N(f, rd_ending_fg_alpha_tween_t), time = N(f, rd_ending_fg_alpha_tween_time, 30);
  f.Self(rd_fg_alpha_mask_alpha) = CValue(Lin(t, 0, 1, time));
  if (Ge(t, time)) f.Self(rd_ending_fg_alpha_tween) = CValue(false);
}

void LutFade(const CScriptFrame& f) {
  if (!B(f, rd_env_lut_transitioning)) return;
  RD_ADD(env_lut_transition_t, 1);
  const double t = N(f, rd_env_lut_transition_t), time = N(f, rd_env_lut_transition_time, 60);
  f.Self(rd_env_lut_prev_strength) = CValue(Lin(t, 1, -1, time));
  f.Self(rd_env_lut_current_strength) = CValue(Lin(t, 0, 1, time));
  if (Ge(t, time)) {
    f.Self(rd_env_lut_prev) = V(f, rd_env_lut_current);
    f.Self(rd_env_lut_transition_t) = CValue(0);
    f.Self(rd_env_lut_transitioning) = CValue(false);
  }
}

void HazeFades(const CScriptFrame& f) {
  const double time = N(f, rd_haze_tween_time, 200);
  for (int32_t i = 0; i < kHazeLayers; ++i) {
    if (!Flag(At(f, rd_haze_tweening, i))) continue;
    const double t = AtNum(f, rd_haze_tween_t, i) + 1;
    f.Self(rd_haze_tween_t)[i] = CValue(t);
    f.Self(rd_haze_alpha)[i] = CValue(Lin(t, 0, AtNum(f, rd_haze_alpha_max, i), time));
    const double old = AtNum(f, rd_haze_alpha_max_old, i);
    f.Self(rd_haze_old_alpha)[i] = CValue(Lin(t, old, -old, time));
    if (Ge(t, time)) f.Self(rd_haze_tweening)[i] = CValue(false);
  }
}

void ForestShadows(const CScriptFrame& f) {
  if (!B(f, rd_forest_shadows)) {
    f.Self(rd_forest_shadow_alpha) = CValue(N(f, rd_forest_shadow_alpha) * 0.9);
    return;
  }
  RD_ADD(forest_shadow_x, N(f, rd_road_part_speed) * 0.9);
  RD_ADD(fsap_t, 1);
  f.Self(rd_forest_shadow_alpha_pulse) = CValue(std::sin(N(f, rd_fsap_t) * N(f, rd_fsap_freq)) * N(f, rd_fsap_amp));
  if (N(f, rd_forest_shadow_alpha) < 1) RD_ADD(forest_shadow_alpha, 0.05);
  if (!B(f, rd_forest_shadows_intense)) {
    f.Self(rd_forest_shadow_alpha) = CValue(std::min(N(f, rd_forest_shadow_alpha), 0.6));
  }
}

}  // namespace

void LightingAndLayers(const road_step::Ctx& c) {
  const CScriptFrame& f = c.f;
  Mask(f);
  // Without the run record (a scene being set up) it is day.
  f.Self(rd_is_night) = CValue(Exists(f, "obj_stats_controller") && Flag(Run(f, rdc_scr_is_night)));
  f.Self(rd_overall_lut_strength) = CValue(Num(SoftRead(f, "obj_stats_controller", rd_dusk_intensity)));
  f.Self(rd_night_strength) = CValue(Num(SoftRead(f, "obj_stats_controller", rd_night_intensity)));
  RD_ADD(water_shore_i, 1);
  f.Self(rd_water_shore_extra) =
      CValue(std::sin(N(f, rd_water_shore_i) * N(f, rd_water_shore_freq)) * N(f, rd_water_shore_amp));
  LutFade(f);
  HazeFades(f);
  if (B(f, rd_city_reflection)) RD_ADD(city_reflection_x, -N(f, rd_road_part_speed) * 0.51);
  ForestShadows(f);
}

}  // namespace road_ambient
