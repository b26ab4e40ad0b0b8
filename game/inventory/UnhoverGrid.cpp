// Clearing every hover mark of a grid owner: a shop's grid, or the car's
// trunk, outside and extra-space grids.
// Invariant: only hover marks change, over each grid's full size.
#include "game/inventory/GridKit.h"

namespace unhover_grid {

void Clear(const CValue& o, const CVariableBinding& hover, int32_t w, int32_t h) {
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) Var(o, hover)[x][y] = CValue(false);
  }
}

}  // namespace unhover_grid

QXL_SCRIPT(scr_inventory_unhover_grid) {
  const CValue o = grid_kit::Resolve(f, f.Arg(0));
  unhover_grid::Clear(o, var_slot_hover, Var(o, var_w).Int(), Var(o, var_h).Int());
  if (!grid_kit::IsInventory(f, o)) return;
  unhover_grid::Clear(o, var_outside_grid_hover, Var(o, var_outside_grid_w).Int(), Var(o, var_outside_grid_h).Int());
  unhover_grid::Clear(o, var_es_grid_hover, Var(o, var_es_w).Int(), Var(o, var_es_h).Int());
}

GRID_BIND_SCRIPT(scr_inventory_unhover_grid)
