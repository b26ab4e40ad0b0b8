// The hover marks under a dragged item: its footprint at the drop cell, in
// the grid (or grids) the pointer or the gamepad cursor is over.
// Invariants: only hover marks change; footprint cells past a grid's edge
// are not marked; an item of -1 marks nothing; the turn is the calling
// instance's held entry's.
#include "game/inventory/GridKit.h"

namespace item_hover {

void Mark(const CValue& o, const CVariableBinding& hover, int32_t w, int32_t h, int32_t x0, int32_t y0,
          grid_kit::Size s) {
  for (int32_t dx = 0; dx < s.w; ++dx) {
    for (int32_t dy = 0; dy < s.h; ++dy) {
      const int32_t x = x0 + dx, y = y0 + dy;
      if (x >= 0 && y >= 0 && x < w && y < h) Var(o, hover)[x][y] = CValue(true);
    }
  }
}

}  // namespace item_hover

QXL_SCRIPT(scr_inventory_item_hover) {
  using item_hover::Mark;
  const CValue input = Game_ObjectIndex(f, "obj_input_controller");
  const bool left = grid_kit::IsText(f.Of(input, var_gamepad_screen_focus).Get(), "left");
  const bool gamepadOutside = !left && !Game_CallByName(f, var_scr_top_close_button_active, {"right"}).Bool();
  const CValue& item = f.Arg(1);
  if (item == -1.0) return;
  // A dragged item always has its entry; without one the table's turn is taken.
  const bool rotated = f.Arg(4) >= 0.0 && f.Self(var_item_rotated)[f.Arg(4).Int()].Bool();
  const grid_kit::Size s = grid_kit::ItemSize(f, item, rotated);
  const CValue o = grid_kit::Resolve(f, f.Arg(0));
  const int32_t x = f.Arg(2).Int(), y = f.Arg(3).Int();
  if (!grid_kit::IsInventory(f, o)) {
    Mark(o, var_slot_hover, Var(o, var_w).Int(), Var(o, var_h).Int(), x, y, s);
    return;
  }
  if (Var(o, var_mouse_in_outside_grid).Bool() || gamepadOutside) {
    Mark(o, var_outside_grid_hover, Var(o, var_outside_grid_w).Int(), Var(o, var_outside_grid_h).Int(), x, y, s);
  }
  const bool over = Var(o, var_mouse_in_inventory).Bool();
  if (grid_kit::IsText(Var(o, var_mode).Get(), "extra_space") && over) {
    Mark(o, var_es_grid_hover, Var(o, var_es_w).Int(), Var(o, var_es_h).Int(), x, y, s);
    return;
  }
  if (over) Mark(o, var_slot_hover, Var(o, var_w).Int(), Var(o, var_h).Int(), x, y, s);
}

GRID_BIND_SCRIPT(scr_inventory_item_hover)
