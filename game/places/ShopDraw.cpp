// Drawing the shop screen: its two backgrounds, the grid cells with their
// price highlight, the gamepad cursor around the hovered item (or the single
// cursor cell) and, while shoplifting, a darkened half with a flickering
// banner. The stock items themselves are drawn by the inventory's drawing.
// Invariant: drawing changes no state; a closed shop draws nothing.
#include "game/places/PlacesKit.h"

namespace shop_draw {

using namespace places_kit;

double R(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get(), 0).Real(); }

void Banner(const CScriptFrame& f, double alpha, double outline) {
  f.Call(plfn_draw_set_alpha, {CValue(alpha)});
  f.Call(qxl_Script_scr_draw_text_outline,
         {f.Self(pl_shoplifting_text_x).Get(), f.Self(pl_shoplifting_text_y).Get(), f.Self(pl_shoplifting_text).Get(),
          Global(pl_TEXT_COL).Get(), CValue(outline)});
}

}  // namespace shop_draw

QXL_EVENT(obj_shop, Draw, 73) {
  using namespace shop_draw;
  if (!Flag(f.Self(pl_active).Get())) return;
  const bool gamepad = UsingGamepad(f), focus = FocusRight(f);
  Call(f, plc_scr_draw_gui_begin);
  Sprite(f, f.Self(pl_shop_main_bg).Get(), CValue(0), 241, 0);
  const double ix = R(f, pl_inv_x), iy = R(f, pl_inv_y), g = R(f, pl_grid_size);
  Sprite(f, f.Self(pl_shop_inv_bg).Get(), CValue(0), ix + R(f, pl_shop_bg_x_off), iy + R(f, pl_shop_bg_y_off));
  Call(f, plc_scr_draw_inventory, {SelfId(f), CValue(ix), CValue(iy)});
  if (gamepad && focus) {
    const double x1 = ix + R(f, pl_gp_x) * g + g * 0.5, y1 = iy + R(f, pl_gp_y) * g + g * 0.5;
    const double x2 = x1 + g * R(f, pl_gp_marker_w) - g, y2 = y1 + g * R(f, pl_gp_marker_h) - g;
    Marker(f, f.Self(pl_marker_sprite).Get(), x1, y1, x2, y2);
  }
  if (Flag(f.Self(pl_shoplifting).Get())) {
    f.Call(plfn_draw_set_alpha, {CValue(0.5)});
    f.Call(plfn_draw_set_colour, {CValue(0)});
    f.Call(plfn_draw_rectangle, {CValue(240), CValue(0), CValue(480), CValue(270), CValue(false)});
    f.Call(plfn_draw_set_alpha, {CValue(1)});
    f.Call(plfn_draw_set_font, {CValue(22)});
    f.Call(plfn_draw_set_halign, {CValue(1)});
    f.Call(plfn_draw_set_valign, {CValue(0)});
    const double a = Num(f.Call(plfn_random, {CValue(1)}), 0).Real();
    Banner(f, a, 16711680);
    Banner(f, 1 - a, 255);
    f.Call(plfn_draw_set_alpha, {CValue(1)});
  }
  Call(f, plc_scr_draw_gui_end);
}
