// Drawing the strips of one parallax layer: each strip's parts plainly, then
// its standing sprites through the wind shader with depth testing, and the
// debug label. Each drawn strip advances the road controller's wind time.
// Invariants: tree_wind only grows, by 2 + wind_strength per drawn strip,
// and a strip's sprites see its value from before that strip's increment;
// after every strip the default shader is set and corner ids, depth test
// and depth write are off.
#include "game/scenery/backgrounds/BgScripts.h"
#include "game/scenery/weather/AtmosKit.h"

QXL_SCRIPT(scr_bg_strip_draw) {
  using namespace atmos;
  const CValue strip = f.Arg(0), dx = f.Arg(1), dy = f.Arg(2);
  const bool debug = Flag(Global(at_DEBUG_COMMANDS).Get());
  const CValue menuCol = Global(at_MENU_COL).Get();
  const CValue road = Road(f);
  const CValue parts = f.Of(strip, at_part_list).Get();
  const int32_t np = f.Call(afn_ds_list_size, {parts}).Int();
  for (int32_t i = 0; i < np; ++i) Method(f, f.Call(afn_ds_list_find_value, {parts, CValue(i)}), at_draw, {dx, dy});
  f.Call(afn_gpu_set_ztestenable, {CValue(true)});
  f.Call(afn_gpu_set_zwriteenable, {CValue(true)});
  f.Call(afn_shader_set, {Asset(f, "shd_road_tree_wind")});
  f.Call(afn_shader_enable_corner_id, {CValue(true)});
  const CValue strength = CValue(f.Of(road, at_wind_strength)) + 0.5;
  f.Call(afn_shader_set_uniform_f, {f.Of(road, at_u_wind_time), f.Of(road, at_tree_wind)});
  f.Call(afn_shader_set_uniform_f, {f.Of(road, at_u_wind_strength), strength});
  f.Of(road, at_tree_wind) += CValue(2) + f.Of(road, at_wind_strength).Get();
  const CValue sprites = f.Of(strip, at_dynamic_sprites).Get();
  const int32_t ns = f.Call(afn_ds_list_size, {sprites}).Int();
  for (int32_t i = 0; i < ns; ++i) Method(f, f.Call(afn_ds_list_find_value, {sprites, CValue(i)}), at_draw, {dx, dy});
  f.Call(afn_shader_reset);
  f.Call(afn_shader_enable_corner_id, {CValue(false)});
  f.Call(afn_gpu_set_ztestenable, {CValue(false)});
  f.Call(afn_gpu_set_zwriteenable, {CValue(false)});
  if (!debug || !f.Call(afn_keyboard_check, {CValue(17)}).Bool()) return;
  const CValue names = f.Of(bg_kit::List(f), at_bg_name).Get();
  const int32_t id = f.Of(strip, at_bg_id).Int();
  const CValue name = (id >= 0 && id < names.Length()) ? names[id] : CValue("");
  const std::string text = bg_kit::Str(f, name) + " left: " + bg_kit::Str(f, f.Of(strip, at_left_x)) +
                           ", right:" + bg_kit::Str(f, f.Of(strip, at_right_x));
  f.Call(afn_draw_set_valign, {CValue(0)});
  f.Call(afn_draw_set_halign, {CValue(0)});
  f.Call(afn_draw_set_font, {Asset(f, "fnt_debug")});
  f.Call(qxl_Script_scr_draw_text_outline,
         {CValue(0), CValue(f.Of(strip, at_bg_layer)) * 14, CValue(text.c_str()), CValue(kRed), menuCol});
}

QXL_SCRIPT(scr_layer_draw_bg_strips) {
  using namespace atmos;
  const CValue layer = f.Arg(0);
  const CValue object = StripObj(f);
  const int32_t n = Num(object, -1) < 0 ? 0 : f.Call(afn_instance_number, {object}).Int();
  const int32_t l = layer.Int();
  const CValue dx = f.Arg(1) * CValue(f.Self(at_bg_layer_speed)[l]);
  const CValue dy =
      CValue(f.Self(at_bg_layer_horizon_y)[l]) + f.Call(qxl_Script_scr_bg_calc_parallax_y, {layer}) + f.Arg(2);
  for (int32_t i = 0; i < n; ++i) {
    const CValue strip = f.Call(afn_instance_find, {object, CValue(i)});
    if (f.Of(strip, at_bg_layer).Get() == layer) f.Call(qxl_Script_scr_bg_strip_draw, {strip, dx, dy});
  }
}

QXL_GLOBAL_SCRIPT(scr_layer_draw_bg_strips) {
  AT_BIND(scr_layer_draw_bg_strips);
  AT_BIND(scr_bg_strip_draw);
}
