// The hover marks of an item as it would lie once turned (the rotate entry
// of its context menu).
// Invariants: only hover marks change; footprint cells past the grid's edge
// are not marked; for the car's inventory any mode but "normal" marks the
// extra-space grid.
#include "game/inventory/GridKit.h"

namespace item_hover_rotated {

void Mark(const CValue& o, const CVariableBinding& hover, int32_t w, int32_t h, int32_t x0, int32_t y0,
          grid_kit::Size s) {
  for (int32_t dx = 0; dx < s.w; ++dx) {
    for (int32_t dy = 0; dy < s.h; ++dy) {
      const int32_t x = x0 + dx, y = y0 + dy;
      if (x >= 0 && y >= 0 && x < w && y < h) Var(o, hover)[x][y] = CValue(true);
    }
  }
}

}  // namespace item_hover_rotated

QXL_SCRIPT(scr_inventory_item_hover_rotated) {
  const CValue& item = f.Arg(1);
  if (item == -1.0) return;
  const grid_kit::Size s = grid_kit::ItemSize(f, item, f.Arg(4).Bool());
  const CValue o = grid_kit::Resolve(f, f.Arg(0));
  const int32_t x = f.Arg(2).Int(), y = f.Arg(3).Int();
  if (grid_kit::IsInventory(f, o) && !grid_kit::IsText(f.Self(var_mode).Get(), "normal")) {
    item_hover_rotated::Mark(o, var_es_grid_hover, Var(o, var_es_w).Int(), Var(o, var_es_h).Int(), x, y, s);
    return;
  }
  item_hover_rotated::Mark(o, var_slot_hover, Var(o, var_w).Int(), Var(o, var_h).Int(), x, y, s);
}

GRID_BIND_SCRIPT(scr_inventory_item_hover_rotated)
