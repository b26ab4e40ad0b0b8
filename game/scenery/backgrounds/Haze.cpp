// The haze of the parallax layers: one layer's haze set with a cross-fade
// from the old one, and every layer's haze worked out from the environment,
// the weather and the water layers.
// Invariants: the outgoing haze always starts from its full target alpha
// (not from where a running fade had brought it); layers 0, 4, 8 and 9 never
// get a haze from the environment or the weather.
#include "game/scenery/weather/AtmosKit.h"

QXL_SCRIPT(scr_change_haze) {
  using namespace atmos;
  const CValue road = Road(f);
  if (!Exists(f, road)) return;
  const CValue sprite = f.Arg(0), alpha = f.Arg(2);
  const CValue blend = f.Arg(3).IsUndefined() ? CValue(kWhite) : f.Arg(3);
  const int32_t l = f.Arg(1).Int();
  f.Of(road, at_haze_tween_t)[l] = CValue(0);
  f.Of(road, at_haze_tweening)[l] = CValue(true);
  f.Of(road, at_haze_old_sprite)[l] = f.Of(road, at_haze_sprite)[l].Get();
  f.Of(road, at_haze_old_alpha)[l] = f.Of(road, at_haze_alpha_max)[l].Get();
  f.Of(road, at_haze_alpha_max_old)[l] = f.Of(road, at_haze_alpha_max)[l].Get();
  f.Of(road, at_haze_blend_old)[l] = f.Of(road, at_haze_blend)[l].Get();
  f.Of(road, at_haze_sprite)[l] = sprite;
  f.Of(road, at_haze_alpha)[l] = alpha;
  f.Of(road, at_haze_alpha_max)[l] = alpha;
  f.Of(road, at_haze_blend)[l] = blend;
}

QXL_SCRIPT(scr_change_all_haze) {
  using namespace atmos;
  const CValue road = Road(f);
  const CValue env = Read(f, road, at_road_env), weather = Read(f, road, at_weather);
  CValue sprite[10], alpha[10];
  for (int l = 0; l < 10; ++l) {
    sprite[l] = CValue(-1);
    alpha[l] = CValue(1);
  }
  const bool mountain = IsText(env, "mountain");
  if (mountain) {
    sprite[1] = Asset(f, "spr_haze_mountain");
    alpha[1] = CValue(0.5);
  }
  if (IsText(env, "city")) {
    sprite[3] = Asset(f, "spr_haze_city");
    alpha[3] = CValue(1);
  }
  if (IsText(weather, "rain")) {
    for (int l : {1, 2, 3, 5, 6, 7}) sprite[l] = Asset(f, "spr_haze_rain");
    if (mountain) {
      sprite[1] = Asset(f, "spr_haze_rain_mountain_1");
      alpha[1] = CValue(1);
      sprite[2] = Asset(f, "spr_haze_rain_mountain_2");
      alpha[2] = CValue(1);
    }
  }
  if (IsText(weather, "fog")) {
    for (int l : {1, 2, 3}) sprite[l] = Asset(f, "spr_haze_fog_far");
    sprite[5] = Asset(f, "spr_haze_fog_middle");
    sprite[6] = sprite[7] = Asset(f, "spr_haze_fog_near");
  }
  const CValue water = Read(f, road, at_water_layer_active);
  for (int n = 1; n <= 3; ++n) {
    if (n - 1 < water.Length() && Flag(water[n - 1])) {
      sprite[n] = CValue(-1);
      alpha[n] = CValue(1);
    }
  }
  for (int l = 0; l < 10; ++l) f.Call(qxl_Script_scr_change_haze, {sprite[l], CValue(l), alpha[l], CValue(kWhite)});
}

QXL_GLOBAL_SCRIPT(scr_change_haze) { AT_BIND(scr_change_haze); }
QXL_GLOBAL_SCRIPT(scr_change_all_haze) { AT_BIND(scr_change_all_haze); }
