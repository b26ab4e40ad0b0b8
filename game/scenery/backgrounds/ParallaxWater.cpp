// The vertical parallax offset of a layer while the road rises or falls,
// and the water of one layer drawn through the water shader, with the
// shore's reflection on the third water layer.
// Invariants: neither keeps state; a pattern factor never counts as less
// than 0.001; the water drawing leaves no shader set.
#include <algorithm>
#include <cmath>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

QXL_SCRIPT(scr_bg_calc_parallax_y) {
  const CValue road = bg_kit::Road(f);
  const int32_t layer = f.Arg(0).Int();
  const double d = f.Of(road, var_road_y_start).Real() - f.Of(road, var_road_y).Real();
  const double speed = f.Of(road, var_bg_layer_speed)[layer].Real();
  double offset = -d + d * (1 - speed) * 1.25;
  if (layer < 7) {
    double extra = stats_kit::Num(f.Of(road, var_mountain_trail_y_extra).Get(), 0).Real();
    if (layer < 3) extra *= 0.5;
    offset += extra;
  }
  f.Return(CValue(offset));
}

namespace bg_water {

void Rgb(const CScriptFrame& f, const CValue& uniform, const CValue& colour) {
  f.Call(fn_shader_set_uniform_f,
         {uniform, f.Call(fn_colour_get_red, {colour}) * (1.0 / 255),
          f.Call(fn_colour_get_green, {colour}) * (1.0 / 255), f.Call(fn_colour_get_blue, {colour}) * (1.0 / 255)});
}

double Pattern(const CScriptFrame& f, const CVariableBinding& factor, double size, double scale) {
  return std::max(0.001, f.Self(factor).Real()) * size * scale;
}

}  // namespace bg_water

// With the road controller as self and i the layer being drawn.
QXL_SCRIPT(scr_bg_draw_water_surfs) {
  using namespace bg_water;
  const int32_t layer = f.Self(var_i).Int(), slot = layer - 1;
  const CValue y = f.Call(qxl_Script_scr_bg_calc_parallax_y, {CValue(layer)}) + CValue(f.Self(var_cam_y)) +
                   f.Self(var_bg_layer_horizon_y)[layer].Get();
  const CValue distort = f.Self(var_water_sprite_distort);
  const double sw = f.Call(fn_sprite_get_width, {distort}).Real(), sh = f.Call(fn_sprite_get_height, {distort}).Real();
  double pattern_w = Pattern(f, var_ws_pattern_w, sw, 2);
  const double pattern_h = Pattern(f, var_ws_pattern_h, sh, 0.25);
  const auto channel = [&](const CVariableBinding& v) { return CValue(std::trunc(f.Self(v).Real() * 255)); };
  CValue water = f.Call(fn_make_colour_rgb,
                        {channel(var_ws_water_col_r), channel(var_ws_water_col_g), channel(var_ws_water_col_b)});
  CValue glitter = f.Self(var_water_glitter_col);
  // Without the run record (a scene being set up) it is day.
  const bool night = bg_kit::IsText(stats_kit::Read(f, "obj_stats_controller", var_day_status), "night");
  if (bg_kit::IsText(f.Self(var_weather).Get(), "rain")) {
    if (!night) {
      water = f.Self(var_water_rain_col);
      glitter = f.Self(var_water_rain_glitter_col);
    }
    pattern_w = Pattern(f, var_ws_pattern_w_rain, sw, 2);
  }
  // A fixed green at night, not the background shader's night glitter.
  if (night) glitter = CValue(65280);
  f.Call(fn_shader_set, {f.Self(var_shader)});
  f.Call(fn_shader_set_uniform_f, {f.Self(var_u_water_shift_RGB), f.Self(var_water_shift_R), f.Self(var_water_shift_G),
                                   f.Self(var_water_shift_B)});
  f.Call(fn_shader_set_uniform_f, {f.Self(var_u_distort_strength), CValue(f.Self(var_ws_strength_x)) * 2,
                                   CValue(f.Self(var_ws_strength_y)) * 2});
  f.Call(fn_shader_set_uniform_f, {f.Self(var_u_pattern_size), CValue(pattern_w), CValue(pattern_h)});
  Rgb(f, f.Self(var_u_water_col), water);
  f.Call(fn_shader_set_uniform_f,
         {f.Self(var_u_col_mix), CValue(f.Self(var_ws_col_mix_0)) - 0.5, CValue(f.Self(var_ws_col_mix_1)) + 0.5});
  f.Call(fn_shader_set_uniform_f, {f.Self(var_u_brt_sat_con), CValue(f.Self(var_ws_brightness)) * 2 - 1,
                                   CValue(f.Self(var_ws_saturation)) * 4, CValue(f.Self(var_ws_contrast)) * 4});
  f.Call(fn_shader_set_uniform_f, {f.Self(var_u_blend_mode), CValue(3)});
  f.Call(fn_shader_set_uniform_f, {f.Self(var_u_show_result), CValue(0)});
  f.Call(fn_texture_set_stage, {f.Self(var_u_distort_tex), f.Self(var_distort_tex)});
  Rgb(f, f.Self(var_u_water_glitter_col), glitter);
  const CValue left = f.Self(var_water_left)[slot].Get();
  const CValue width(std::fabs((left - f.Self(var_water_right)[slot].Get()).Real()));
  f.Call(fn_draw_surface_part, {f.Self(var_water_surf)[slot].Get(), left, CValue(0), width, CValue(100), left, y});
  f.Call(fn_shader_reset);
  const CValue on = f.Self(var_water_layer)[slot].Get();
  if (on != 3) return;
  const CValue extra = f.Self(var_water_shore_extra);
  f.Call(fn_draw_surface_part_ext,
         {f.Self(var_bg_layer_surf)[on.Int() - 1].Get(), left, y, width, CValue(-135), left, y, CValue(1) + extra,
          CValue(0) - (CValue(f.Self(var_water_shore_base)) + extra), f.Self(var_water_glitter_col), CValue(0.5)});
}

BG_BIND_SCRIPT(scr_bg_calc_parallax_y)
BG_BIND_SCRIPT(scr_bg_draw_water_surfs)
