// Environment changes and colour grading: swapping a layer's background at a
// planned change (layer 7 also changes the road's environment), the grading
// table for an environment, weather and time of day, and the start of a
// cross-fade to a new table.
// Invariants: road_env changes here only through a layer-7 swap to a new
// environment; a fade to the table already current is never restarted, and
// env_lut_prev is left to the road controller, which sets it when a fade ends.
#include "game/scenery/weather/AtmosKit.h"

QXL_SCRIPT(scr_env_change) {
  using namespace atmos;
  const CValue env = f.Arg(0), bg = f.Arg(1);
  if (!IsNumber(bg) || bg == -1) return;
  const CValue layers = f.Of(bg_kit::List(f), at_bg_layer).Get();
  const int32_t id = bg.Int();
  const CValue layer = (id >= 0 && id < layers.Length()) ? layers[id] : CValue(-1);
  if (Game_CallByName(f, acall_scr_bg_strip_exists, {bg}).Bool()) return;
  Game_CallByName(f, acall_scr_bg_strips_kill, {layer});
  if (bg != Game_CallByName(f, acall_scr_bg_get_id, {CValue("none")})) {
    Game_CallByName(f, acall_scr_bg_strip_create, {bg});
  }
  const CValue road = Road(f);
  if (layer == 7 && Exists(f, road) && !Same(env, f.Of(road, at_road_env).Get())) {
    f.Of(road, at_road_env) = env;
    Game_CallByName(f, acall_scr_trigger_env_change, {env});
  }
}

QXL_SCRIPT(scr_env_get_lut) {
  using namespace atmos;
  const CValue env = f.Arg(0);
  const char* lut = "spr_lut_env_default";
  if (IsText(env, "city")) lut = "spr_lut_env_city";
  if (IsText(env, "desert")) lut = "spr_lut_env_desert";
  if (IsText(Read(f, Road(f), at_weather), "rain")) lut = "spr_lut_env_rain";
  if (NightNow(f)) lut = "spr_lut_night";
  f.Return(Asset(f, lut));
}

QXL_SCRIPT(scr_change_env_lut) {
  using namespace atmos;
  const CValue lut = f.Arg(0), road = Road(f);
  if (!Exists(f, road) || Same(lut, f.Of(road, at_env_lut_current).Get())) return;
  f.Of(road, at_env_lut_current) = lut;
  f.Of(road, at_env_lut_prev_strength) = CValue(1);
  f.Of(road, at_env_lut_current_strength) = CValue(0);
  f.Of(road, at_env_lut_transition_t) = CValue(0);
  f.Of(road, at_env_lut_transitioning) = CValue(true);
}

QXL_GLOBAL_SCRIPT(scr_env_change) { AT_BIND(scr_env_change); }
QXL_GLOBAL_SCRIPT(scr_env_get_lut) { AT_BIND(scr_env_get_lut); }
QXL_GLOBAL_SCRIPT(scr_change_env_lut) { AT_BIND(scr_change_env_lut); }
