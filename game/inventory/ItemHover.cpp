// The hover marks under a dragged item: its footprint at the drop cell, in
// the grid (or grids) the pointer or the gamepad cursor is over.
// Invariants: only hover marks change; footprint cells past a grid's edge
// are not marked; an item of -1 marks nothing; the turn is the calling
// instance's held entry's.
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_item_hover) {
  using grid_kit::MarkHover;
  const CValue input = Game_ObjectIndex(f, "obj_input_controller");
  const bool left = grid_kit::IsText(f.Of(input, var_gamepad_screen_focus).Get(), "left");
  const bool gamepadOutside = !left && !Game_CallByName(f, var_scr_top_close_button_active, {"right"}).Bool();
  const CValue& item = f.Arg(1);
  if (item == -1.0) return;
  // A dragged item always has its entry; without one the table's turn is taken.
  const bool rotated =
      grid_kit::IsNumber(f.Arg(4)) && f.Arg(4) >= 0.0 && f.Self(var_item_rotated)[f.Arg(4).Int()].Bool();
  const grid_kit::Size s = grid_kit::ItemSize(f, item, rotated);
  const CValue o = grid_kit::Resolve(f, f.Arg(0));
  const int32_t x = f.Arg(2).Int(), y = f.Arg(3).Int();
  if (!grid_kit::IsInventory(f, o)) {
    MarkHover(o, var_slot_hover, Var(o, var_w).Int(), Var(o, var_h).Int(), x, y, s);
    return;
  }
  if (Var(o, var_mouse_in_outside_grid).Bool() || gamepadOutside) {
    MarkHover(o, var_outside_grid_hover, Var(o, var_outside_grid_w).Int(), Var(o, var_outside_grid_h).Int(), x, y, s);
  }
  const bool over = Var(o, var_mouse_in_inventory).Bool();
  if (grid_kit::IsText(Var(o, var_mode).Get(), "extra_space") && over) {
    MarkHover(o, var_es_grid_hover, Var(o, var_es_w).Int(), Var(o, var_es_h).Int(), x, y, s);
    return;
  }
  if (over) MarkHover(o, var_slot_hover, Var(o, var_w).Int(), Var(o, var_h).Int(), x, y, s);
}

GRID_BIND_SCRIPT(scr_inventory_item_hover)
