// Drawing the glovebox at a point its caller gives: the cells with their
// taken and hover shadings, the items lying in them, and (apart, so that a
// caller can put them on top) the items' threat patterns.
// Invariants: the model is always obj_inventory's, whoever draws it; every y
// slides with the bottom interface (`bottom_ui_y_extra`); entries of -1 are
// never drawn; the cells leave the colour white and the alpha 1.
#include "game/inventory/RewardKit.h"
#include "game/inventory/ScreenNames.h"

namespace draw_glovebox {

using namespace reward_kit;

struct Box {
  CValue inv;
  double x, y, s, g, e;
  Box(const CScriptFrame& f, const CValue& at_x, const CValue& at_y)
      : inv(grid_kit::Inventory(f)), x(at_x.Real()), y(at_y.Real()) {
    // Without the run record (a lone inventory screen) the panel is not lifted.
    const CValue lift = inventory_screen::FieldOf(f, "obj_stats_controller", rwv_bottom_ui_y_extra);
    e = grid_kit::IsNumber(lift) ? lift.Real() : 0;
    s = inv.IsUndefined() ? 16 : Var(inv, var_grid_size).Real();
    g = inv.IsUndefined() ? 1 : Var(inv, var_gb_spc).Real();
  }
  double ItemX(int32_t i) const {
    const double c = Var(inv, var_gb_item_x)[i].Real();
    return x + c * s + c * g;
  }
  double ItemY(int32_t i) const { return y + Var(inv, var_gb_item_y)[i].Real() * s + e; }
  int32_t Items() const { return inv.IsUndefined() ? 0 : Var(inv, var_gb_items).Int(); }
  CValue Item(int32_t i) const { return Var(inv, var_gb_item)[i].Get(); }
};

void Shade(const CScriptFrame& f, double colour, double x1, double y1, double s) {
  f.Call(fn_draw_set_colour, {CValue(colour)});
  f.Call(fn_draw_set_alpha, {CValue(0.25)});
  f.Call(fn_draw_rectangle, {CValue(x1), CValue(y1), CValue(x1 + s - 1), CValue(y1 + s - 1), CValue(false)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
}

}  // namespace draw_glovebox

QXL_SCRIPT(scr_draw_glovebox) {
  using namespace draw_glovebox;
  const Box b(f, f.Arg(0), f.Arg(1));
  if (b.inv.IsUndefined()) return;
  const CValue cell = Asset(f, "spr_inv_glovebox_cell");
  const int32_t w = Var(b.inv, var_gb_w).Int(), h = Var(b.inv, var_gb_h).Int();
  const bool gamepad = Var(b.inv, var_gp_glovebox).Get().Bool();
  const CValue gpColumn = Var(b.inv, var_gp_gb_hover).Get();
  for (int32_t c = 0; c < w; ++c) {
    for (int32_t r = 0; r < h; ++r) {
      const double cx = b.x + c * (b.s + b.g), cy = b.y + r * b.s + b.e;
      if (!Var(b.inv, var_gb_slot_empty)[c][r].Get().Bool()) Shade(f, 0x808080, cx, cy, b.s);
      if (Var(b.inv, var_gb_slot_hover)[c][r].Get().Bool() || (gamepad && gpColumn == CValue(c))) {
        Shade(f, 0xC0C0C0, cx, cy, b.s);
      }
      f.Call(fn_draw_set_colour, {CValue(0xFFFFFF)});
      if (cell.Real() >= 0) f.Call(fn_draw_sprite, {cell, CValue(c), CValue(cx), CValue(cy)});
    }
  }
}

QXL_SCRIPT(scr_draw_glovebox_items) {
  using namespace draw_glovebox;
  const Box b(f, f.Arg(0), f.Arg(1));
  for (int32_t i = 0, n = b.Items(); i < n; ++i) {
    const CValue item = b.Item(i);
    if (item == CValue(-1)) continue;
    f.Call(qxl_Script_scr_draw_item,
           {CValue(b.ItemX(i)), CValue(b.ItemY(i)), item, CValue("glovebox"), CValue(i), grid_kit::InventoryObject(f)});
  }
}

QXL_SCRIPT(scr_draw_glovebox_items_only_pattern) {
  using namespace draw_glovebox;
  const Box b(f, f.Arg(0), f.Arg(1));
  for (int32_t i = 0, n = b.Items(); i < n; ++i) {
    const CValue item = b.Item(i);
    if (item == CValue(-1)) continue;
    const CValue pattern = f.Call(qxl_Script_scr_item_get_pattern, {item});
    if (Is(pattern, "none")) continue;
    Game_CallByName(f, iscall_scr_draw_threat_pattern, {CValue(b.ItemX(i) + 8), CValue(b.ItemY(i) + 12), pattern});
  }
}

inline CVariableBinding gbind_scr_draw_glovebox{"scr_draw_glovebox"};
inline CVariableBinding gbind_scr_draw_glovebox_items{"scr_draw_glovebox_items"};
inline CVariableBinding gbind_scr_draw_glovebox_items_only_pattern{"scr_draw_glovebox_items_only_pattern"};
QXL_GLOBAL_SCRIPT(scr_draw_glovebox) {
  Global(gbind_scr_draw_glovebox) = CValue::Method(&qxl_Script_scr_draw_glovebox, nullptr);
  Global(gbind_scr_draw_glovebox_items) = CValue::Method(&qxl_Script_scr_draw_glovebox_items, nullptr);
  Global(gbind_scr_draw_glovebox_items_only_pattern) =
      CValue::Method(&qxl_Script_scr_draw_glovebox_items_only_pattern, nullptr);
}
