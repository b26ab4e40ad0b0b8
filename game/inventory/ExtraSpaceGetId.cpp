// The lookup of an extra space by its name (an upgrade of the same name
// installs it).
// Invariant: the first record with the name wins; no match answers -1.
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_extra_space_get_id) {
  const CValue inv = grid_kit::Inventory(f);
  int32_t id = -1;
  if (!inv.IsUndefined()) {
    const int32_t n = Var(inv, var_extra_spaces).Int();
    for (int32_t i = 0; i < n; ++i) {
      if (Var(inv, var_extra_space)[i].Get() == f.Arg(0)) {
        id = i;
        break;
      }
    }
  }
  f.Return(CValue(id));
}

GRID_BIND_SCRIPT(scr_inventory_extra_space_get_id)
