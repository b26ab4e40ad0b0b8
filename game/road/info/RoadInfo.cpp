// The road information window: a narrow panel that slides in from the right
// edge of the interface naming a road of the map and the destination chosen
// there, with a row of the destination's option icons and the road's gas
// cost; sent away, it slides out, fading, and destroys itself. Its opening
// script fills and sizes it before any of its events run; its closing script
// sends away every window open.
// Invariant: a closing window always slides from the open place at full
// opacity and is drawn behind a new one (depth -13 against -14).
#include <cmath>

#include "game/frame/FrameNames.h"
#include "game/road/RoadKit.h"
#include "game/road/RoadScripts.h"

#define RINFO_VAR(name) \
  inline CVariableBinding rinfo_##name { #name }

namespace road_info {

RINFO_VAR(show);
RINFO_VAR(tween_in);
RINFO_VAR(tween_out);
RINFO_VAR(tween_time);
RINFO_VAR(tween_t);
RINFO_VAR(alpha);
RINFO_VAR(road_name);
RINFO_VAR(dest_name);
RINFO_VAR(gas_cost);
RINFO_VAR(ri_w);
RINFO_VAR(ri_h);
RINFO_VAR(bg_part_sprite);
RINFO_VAR(bg_part_h);
RINFO_VAR(bg_parts);
RINFO_VAR(ri_x_in);
RINFO_VAR(ri_y_in);
RINFO_VAR(ri_x_out);
RINFO_VAR(ri_y_out);
RINFO_VAR(ri_x);
RINFO_VAR(ri_y);
RINFO_VAR(road_type_desc_start_y);
RINFO_VAR(road_type_desc_w);
RINFO_VAR(text_col);
RINFO_VAR(ri_title_x);
RINFO_VAR(ri_title_y);
RINFO_VAR(sss_icon_wh);
RINFO_VAR(legend_icon_spc);
RINFO_VAR(legend_icons);
RINFO_VAR(legend_icon);
RINFO_VAR(icon_start_x);
RINFO_VAR(icon_scrib);
RINFO_VAR(align);
RINFO_VAR(blend);
RINFO_VAR(get_height);
RINFO_VAR(quill_color_get);
RINFO_VAR(scr_road_info_update_dest_icons);
RINFO_VAR(scr_create_road_info);
RINFO_VAR(scr_delete_road_info);

using namespace road_kit;

constexpr int kCenter = 1, kTop = 0;

double Ease(const CScriptFrame& f, double t, double start, double change) {
  return Num(
      f.Call(qxl_Script_scr_tween_in_out_sin, {CValue(t), CValue(start), CValue(change), f.Self(rinfo_tween_time)}));
}

// One step of a slide from (x0, y0, alpha a0) by (dx, dy, da); true when it ends.
bool Slide(const CScriptFrame& f, double x0, double y0, double a0, double dx, double dy, double da) {
  const double t = R(f, rinfo_tween_t) + 1;
  f.Self(rinfo_tween_t) = CValue(t);
  f.Self(rinfo_alpha) = CValue(Ease(f, t, a0, da));
  f.Self(rinfo_ri_x) = CValue(Ease(f, t, x0, dx));
  f.Self(rinfo_ri_y) = CValue(Ease(f, t, y0, dy));
  return Ge(t, R(f, rinfo_tween_time));
}

// An element of the text library: its methods run with it as self.
CValue Member(const CScriptFrame& f, const CValue& element, const CVariableBinding& method, CArgs args = {}) {
  return Game_CallMember(f, element, method, args);
}

}  // namespace road_info

QXL_EVENT(obj_road_info, Create, 0) {
  using namespace road_info;
  Game_SetDepth(f, -14);
  f.Self(rinfo_show) = CValue(true);
  f.Self(rinfo_tween_in) = CValue(true);
  f.Self(rinfo_tween_out) = CValue(false);
  f.Self(rinfo_tween_time) = CValue(16);
  f.Self(rinfo_tween_t) = CValue(0);
  f.Self(rinfo_alpha) = CValue(0);
  f.Self(rc_road_id) = CValue(0);
  f.Self(rinfo_road_name) = CValue("no road");
  f.Self(rinfo_dest_name) = CValue("nowhere");
  const double w = 100, h = 164;
  f.Self(rinfo_ri_w) = CValue(w);
  f.Self(rinfo_ri_h) = CValue(h);
  const CValue part = Asset(f, "spr_road_info_part");
  f.Self(rinfo_bg_part_sprite) = part;
  const double partH = SpriteH(f, part);
  f.Self(rinfo_bg_part_h) = CValue(partH);
  // A panel without its slice draws no slice.
  f.Self(rinfo_bg_parts) = CValue(partH > 0 ? std::ceil(h / partH) : 0);
  f.Self(rinfo_ri_x_in) = CValue(480 - w);
  f.Self(rinfo_ri_y_in) = CValue(135);
  f.Self(rinfo_ri_x_out) = CValue(480);
  f.Self(rinfo_ri_y_out) = CValue(135);
  f.Self(rinfo_ri_x) = CValue(480);
  f.Self(rinfo_ri_y) = CValue(135);
  f.Self(rinfo_road_type_desc_start_y) = CValue(48);
  f.Self(rinfo_road_type_desc_w) = CValue(w - 4);
  f.Self(rinfo_text_col) = Game_CallByName(f, rinfo_quill_color_get, {CValue("c_white_text")});
  f.Self(rinfo_ri_title_x) = CValue(w * 0.5);
  f.Self(rinfo_ri_title_y) = CValue(2);
  f.Self(rinfo_sss_icon_wh) = CValue(15);
  f.Self(rinfo_legend_icon_spc) = CValue(2);
}

QXL_EVENT(obj_road_info, Step, 0) {
  using namespace road_info;
  const double xIn = R(f, rinfo_ri_x_in), yIn = R(f, rinfo_ri_y_in);
  const double xOut = R(f, rinfo_ri_x_out), yOut = R(f, rinfo_ri_y_out);
  if (B(f, rinfo_tween_in) && Slide(f, xOut, yOut, 0, xIn - xOut, yIn - yOut, 1)) {
    f.Self(rinfo_tween_in) = CValue(false);
    f.Self(rinfo_tween_t) = CValue(0);
  }
  if (B(f, rinfo_tween_out)) {
    Game_SetDepth(f, -13);
    if (Slide(f, xIn, yIn, 1, xOut - xIn, yOut - yIn, -1)) {
      f.Self(rinfo_tween_out) = CValue(false);
      f.Call(rfn_instance_destroy, {f.SelfValue()});
    }
  }
}

QXL_EVENT(obj_road_info, Draw, 73) {
  using namespace road_info;
  if (!B(f, rinfo_show)) return;
  f.Call(qxl_Script_scr_draw_gui_begin);
  const double x = R(f, rinfo_ri_x), y = R(f, rinfo_ri_y), partH = R(f, rinfo_bg_part_h);
  const CValue alpha = f.Self(rinfo_alpha).Get(), part = f.Self(rinfo_bg_part_sprite).Get();
  const int32_t parts = static_cast<int32_t>(R(f, rinfo_bg_parts));
  for (int32_t i = 0; i < parts && SpriteOk(f, part); ++i) {
    f.Call(fn_draw_sprite_ext,
           {part, CValue(0), CValue(x), CValue(y + partH * i), CValue(1), CValue(1), CValue(0), CValue(kWhite), alpha});
  }
  f.Call(fn_draw_set_colour, {f.Self(rinfo_text_col).Get()});
  f.Call(fn_draw_set_halign, {CValue(kCenter)});
  f.Call(fn_draw_set_valign, {CValue(kTop)});
  const double tx = x + R(f, rinfo_ri_title_x), ty = y + R(f, rinfo_ri_title_y);
  const std::string title =
      Game_TextOf(f.Self(rinfo_road_name).Get()) + "\n[fnt_debug]" + Game_TextOf(f.Self(rinfo_dest_name).Get());
  const CValue element = Game_CallByName(f, var_quill, {CValue(title.c_str())});
  Member(f, element, var_starting_format, {CValue("fnt_debug_small"), CValue("c_menu_bg")});
  Member(f, element, rinfo_align, {CValue(kCenter), CValue(kTop)});
  Member(f, element, rinfo_blend, {CValue(kWhite), alpha});
  Member(f, element, var_draw, {CValue(tx), CValue(ty)});
  const CValue detail = f.Self(rinfo_icon_scrib).Get();
  Member(f, detail, rinfo_blend, {CValue(kWhite), alpha});
  Member(f, detail, var_wrap, {f.Self(rinfo_road_type_desc_w).Get()});
  Member(f, detail, var_draw, {CValue(tx), CValue(ty + 25)});
  // The icons sit on the detail text's empty first line, always opaque.
  const int32_t icons = static_cast<int32_t>(R(f, rinfo_legend_icons));
  const double step = R(f, rinfo_sss_icon_wh) + R(f, rinfo_legend_icon_spc), ix = x + R(f, rinfo_icon_start_x);
  for (int32_t k = 0; k < icons; ++k) {
    const CValue icon = At(f, rinfo_legend_icon, k);
    if (!SpriteOk(f, icon)) continue;
    f.Call(fn_draw_sprite_ext, {icon, CValue(0), CValue(ix + k * step), CValue(ty + 25), CValue(1), CValue(1),
                                CValue(0), ::Global(var_MENU_COL).Get(), CValue(1)});
  }
  f.Call(fn_draw_set_alpha, {CValue(1)});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_SCRIPT(scr_delete_road_info) {
  using namespace road_info;
  if (!Exists(f, "obj_road_info")) return;
  // Through the object: every open window goes.
  const CValue windows = Obj(f, "obj_road_info");
  f.Of(windows, rinfo_tween_out) = CValue(true);
  f.Of(windows, rinfo_tween_in) = CValue(false);
  f.Of(windows, rinfo_tween_t) = CValue(0);
}

QXL_SCRIPT(scr_create_road_info) {
  using namespace road_info;
  const CValue road = f.Arg(0);
  f.Call(qxl_Script_scr_delete_road_info);
  const CValue window = Make(f, "obj_road_info");
  if (Num(window, -1) < 0) return;
  const CValue names = Read(f, "obj_map", rinfo_road_name), dests = Read(f, "obj_map", rinfo_dest_name);
  const CValue selected = Read(f, "obj_map", rc_dest_selected);
  const int32_t r = static_cast<int32_t>(Num(road, -1)), d = static_cast<int32_t>(Num(selected, -1));
  f.Of(window, rc_road_id) = road;
  const CValue roadName = r >= 0 && r < names.Length() ? names[r] : CValue("");
  f.Of(window, rinfo_road_name) = CValue((Game_TextOf(f.Call(fn_string, {roadName})) + " to").c_str());
  f.Of(window, rinfo_dest_name) = d >= 0 && d < dests.Length() ? dests[d] : CValue("");
  f.Of(window, rinfo_gas_cost) = f.Call(qxl_Script_scr_road_calc_gas_cost, {road, CValue()});
  // The icons and the detail text are worked out with the window as self.
  const CValue icons = ::Global(rinfo_scr_road_info_update_dest_icons).Get();
  if (icons.Obj() != nullptr) {
    QXL_WITH(w, f, window) { w.CallMethod(icons, {selected}); }
  } else {
    Game_CallByName(f, rinfo_scr_road_info_update_dest_icons, {selected});
  }
  const double textH = Num(Member(f, f.Of(window, rinfo_icon_scrib).Get(), rinfo_get_height));
  const double h = Num(f.Of(window, rinfo_road_type_desc_start_y).Get()) + textH;
  f.Of(window, rinfo_ri_h) = CValue(h);
  const double partH = Num(f.Of(window, rinfo_bg_part_h).Get());
  f.Of(window, rinfo_bg_parts) = CValue(partH > 0 ? std::ceil(h / partH) : 0);
}

QXL_GLOBAL_SCRIPT(scr_create_road_info) {
  Global(road_info::rinfo_scr_create_road_info) = CValue::Method(&qxl_Script_scr_create_road_info, nullptr);
}

QXL_GLOBAL_SCRIPT(scr_delete_road_info) {
  Global(road_info::rinfo_scr_delete_road_info) = CValue::Method(&qxl_Script_scr_delete_road_info, nullptr);
}

#undef RINFO_VAR
