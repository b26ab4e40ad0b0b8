// Whether one extra space holds no item (the garage takes an extra-space
// upgrade out only while it does not).
// Invariant: every cell of the shared grid is visited; an id no cell
// carries answers true; without an inventory there is no answer.
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_extra_space_empty) {
  const CValue inv = grid_kit::Inventory(f);
  if (inv.IsUndefined()) return;
  bool empty = true;
  const int32_t w = Var(inv, var_es_w).Int();
  const int32_t h = Var(inv, var_es_h).Int();
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      if (Var(inv, var_es_grid_id)[x][y].Get() == f.Arg(0) && !Var(inv, var_es_grid_empty)[x][y].Bool()) {
        empty = false;
      }
    }
  }
  f.Return(CValue(empty));
}

GRID_BIND_SCRIPT(scr_inventory_extra_space_empty)
