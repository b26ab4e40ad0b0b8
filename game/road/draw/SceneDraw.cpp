// obj_road_controller's Draw: the road scene in its fixed order of passes,
// and the first of them: rain preparation, the city's background cars, the
// city reflection and the background layers with their haze, mist and
// debug horizon lines.
// Invariant: outside the game room or before the scene is set up nothing is
// drawn; the controller's `i` is the layer loop's variable and is left at
// bg_layers; layer 0 is never drawn here.
#include "game/road/draw/DrawKit.h"

void (*RoadDraw_PassDone)(const char* name) = nullptr;

namespace road_draw {

namespace {

void Done(const char* name) {
  if (RoadDraw_PassDone != nullptr) RoadDraw_PassDone(name);
}

bool CityAhead(const CScriptFrame& f) {
  const CValue types = SoftRead(f, "obj_map", rd_dest_type);
  const CValue current = SoftRead(f, "obj_map", rd_dest_current);
  const int32_t k = int32_t(Num(current, -1));
  if (k < 0 || k >= types.Length()) return false;
  const CValue type = types[k];
  return IsText(type, "city") || IsText(type, "city_small");
}

void BackgroundCars(const CScriptFrame& f) {
  const double h = N(f, rd_bg_car_surf_h);
  Into(f, Ensure(f, rd_bg_car_surf, N(f, rd_bg_car_surf_w), h), CValue(kWhite), 0);
  if (Exists(f, "obj_traffic_controller")) {
    const CValue traffic = Find(f, "obj_traffic_controller", 0);
    Game_CallMember(f, Field(f, traffic, rd_bg_cars_a), rd_draw, {CValue(h - 8)});
    Game_CallMember(f, Field(f, traffic, rd_bg_cars_b), rd_draw, {CValue(h)});
  }
  Out(f);
}

void Reflection(const Scene& s) {
  const CScriptFrame& f = s.f;
  Into(f, Ensure(f, rd_city_reflection_mask), CValue(kWhite), 0);
  Run(f, rdc_scr_draw_dest,
      {CValue("next"), CValue(s.x + 240 - N(f, rd_dest_pos)), CValue(s.y), CValue(false), CValue(true), CValue(),
       CValue()});
  Out(f);
  Into(f, Ensure(f, rd_city_reflection_surf), V(f, rd_col_sky_day), 1);
  Tiled(f, Asset(f, "spr_road_city_reflection"), N(f, rd_city_reflection_x), -64);
  Out(f);
}

void Haze(const CScriptFrame& f, int32_t i) {
  Premul(f);
  for (const bool old : {true, false}) {
    const CValue sprite = At(f, old ? rd_haze_old_sprite : rd_haze_sprite, i);
    if (Num(sprite, -1) == -1) continue;
    SprExt(f, sprite, CValue(0), 0, 0, 480, 1, 0, At(f, old ? rd_haze_blend_old : rd_haze_blend, i),
           AtNum(f, old ? rd_haze_old_alpha : rd_haze_alpha, i));
  }
  Normal(f);
}

void Mist(const CScriptFrame& f) {
  Premul(f);
  const double roadY = N(f, rd_road_y), alpha = N(f, rd_fog_alpha) * 0.25;
  for (int32_t k = 0, n = Count(f, "obj_mist"); k < n; ++k) {
    const CValue mist = Find(f, "obj_mist", k);
    const CValue sprite = Field(f, mist, rd_sprite_6), frames = Field(f, mist, rd_fog_part_6_ii),
                 xs = Field(f, mist, rd_fog_part_6_x);
    const double y = roadY - 2 - FNum(f, mist, rd_sprite_6_h);
    for (int32_t j = 0; j < int32_t(FNum(f, mist, rd_sprites_max_6)); ++j) {
      if (j >= frames.Length() || j >= xs.Length()) break;
      SprExt(f, sprite, frames[j], Num(xs[j]), y, 1, 1, 0, CValue(kWhite), alpha);
    }
  }
  Normal(f);
}

}  // namespace

void Prepare(Scene& s) {
  const CScriptFrame& f = s.f;
  s.x = N(f, rd_cam_x) + N(f, rd_cool_cam_x);
  s.y = N(f, rd_cam_y);
  s.night = IsText(SoftRead(f, "obj_stats_controller", rd_day_status), "night");
  s.rain = Is(f, rd_weather, "rain");
  if (s.rain) Run(f, rdc_scr_pre_draw_rain);
  if (CityAhead(f)) BackgroundCars(f);
  if (B(f, rd_city_reflection)) Reflection(s);
  Done("prepare");
}

void Layers(const Scene& s) {
  const CScriptFrame& f = s.f;
  const bool strips = Exists(f, "obj_bg_strip");
  // The haze switch is a developer's display: Backspace counts only with debug keys on.
  const bool hazeOff = Debug() && Held(f, 8);
  int32_t i = 1;
  for (f.Self(rd_i) = CValue(i); i < int32_t(N(f, rd_bg_layers)); f.Self(rd_i) = CValue(++i)) {
    const bool own = Flag(At(f, rd_bg_layer_has_surf, i));
    if (own) Into(f, EnsureAt(f, rd_bg_layer_surf, i), CValue(kWhite), 0);
    const double py = Parallax(f, CValue(i));
    if (strips && LayerReady(f, i)) {
      Run(f, rdc_scr_layer_draw_bg_strips, {CValue(i), CValue(s.x), CValue(s.y)});
      Run(f, rdc_scr_draw_bg_temp_objects, {CValue(i)});
    }
    if (i < 9 && !hazeOff) Haze(f, i);
    if (i == 6 && Is(f, rd_weather, "fog")) Mist(f);
    if (i > 0 && i < 9 && Held(f, 17) && Debug()) {
      const double hy = py + AtNum(f, rd_bg_layer_horizon_y, i);
      Run(f, rdc_scr_draw_line, {CValue(0), CValue(hy), CValue(480), CValue(hy), CValue(kRed), CValue(2), CValue()});
    }
    if (own) Out(f);
  }
  Done("layers");
}

}  // namespace road_draw

QXL_EVENT(obj_road_controller, Draw, 0) {
  using namespace road_draw;
  if (!InGameRoom() || !B(f, rc_initialized)) return;
  Scene s{f};
  Prepare(s);
  Layers(s);
  BlurWaterSky(s);
  Composite(s);
  Foreground(s);
}
