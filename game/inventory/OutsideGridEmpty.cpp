// Whether no held item lies in the outside area, from the item lists (so it
// is right before the next recomputation too).
// Invariant: emptied entries and items in the trunk or an extra space do not
// count; without an inventory the area is empty.
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_outside_grid_empty) {
  const CValue inv = grid_kit::Inventory(f);
  bool empty = true;
  if (!inv.IsUndefined()) {
    const int32_t n = Var(inv, var_items).Int();
    for (int32_t i = 0; i < n && empty; ++i) {
      if (!Var(inv, var_item_in_trunk)[i].Bool() && Var(inv, var_item)[i].Get() != -1.0) empty = false;
    }
  }
  f.Return(CValue(empty));
}

GRID_BIND_SCRIPT(scr_inventory_outside_grid_empty)
