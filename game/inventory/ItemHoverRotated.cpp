// The hover marks of an item as it would lie once turned (the rotate entry
// of its context menu).
// Invariants: only hover marks change; footprint cells past the grid's edge
// are not marked; for the car's inventory any mode but "normal" marks the
// extra-space grid.
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_item_hover_rotated) {
  const CValue& item = f.Arg(1);
  if (item == -1.0) return;
  const grid_kit::Size s = grid_kit::ItemSize(f, item, f.Arg(4).Bool());
  const CValue o = grid_kit::Resolve(f, f.Arg(0));
  const int32_t x = f.Arg(2).Int(), y = f.Arg(3).Int();
  if (grid_kit::IsInventory(f, o) && !grid_kit::IsText(f.Self(var_mode).Get(), "normal")) {
    grid_kit::MarkHover(o, var_es_grid_hover, Var(o, var_es_w).Int(), Var(o, var_es_h).Int(), x, y, s);
    return;
  }
  grid_kit::MarkHover(o, var_slot_hover, Var(o, var_w).Int(), Var(o, var_h).Int(), x, y, s);
}

GRID_BIND_SCRIPT(scr_inventory_item_hover_rotated)
