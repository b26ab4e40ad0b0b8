// The fit tests: whether an item, turned as the caller's held entry lies,
// fits with its top-left cell at a cell of the car's trunk grid or of its
// extra-space grid.
// Invariants: no item, no cell or a cell outside the grid answers false
// without reading a cell; a taken top-left cell answers false without
// sizing the item; every footprint cell must lie inside the grid and be
// free (cut cells, seats and cells of no enabled extra space never are).
#include "game/inventory/GridKit.h"

namespace check_empty {

bool Fits(const CScriptFrame& f, const CVariableBinding& empty, const CVariableBinding& gw,
          const CVariableBinding& gh) {
  const CValue& x = f.Arg(0);
  const CValue& y = f.Arg(1);
  const CValue& item = f.Arg(2);
  const CValue& index = f.Arg(3);
  const CValue inv = grid_kit::Inventory(f);
  if (inv.IsUndefined() || item == -1.0 || x == -1.0 || y == -1.0) return false;
  const double w = Var(inv, gw).Real();
  const double h = Var(inv, gh).Real();
  if (!(x >= 0.0) || !(x < w) || !(y >= 0.0) || !(y < h)) return false;
  const int32_t cx = x.Int(), cy = y.Int();
  if (!Var(inv, empty)[cx][cy].Bool()) return false;
  // A missing index is no held entry: the table's orientation.
  const bool rotated = grid_kit::IsNumber(index) && index != -1.0 && f.Self(var_item_rotated)[index.Int()].Bool();
  const grid_kit::Size s = grid_kit::ItemSize(f, item, rotated);
  bool fits = true;
  const int32_t iw = Var(inv, gw).Int(), ih = Var(inv, gh).Int();
  for (int32_t dx = 0; dx < s.w; ++dx) {
    for (int32_t dy = 0; dy < s.h; ++dy) {
      if (cx + dx < iw && cy + dy < ih) {
        if (!Var(inv, empty)[cx + dx][cy + dy].Bool()) fits = false;
      } else {
        fits = false;
      }
    }
  }
  return fits;
}

}  // namespace check_empty

QXL_SCRIPT(scr_inventory_check_empty) { f.Return(CValue(check_empty::Fits(f, var_slot_empty, var_w, var_h))); }

QXL_SCRIPT(scr_inventory_extra_space_check_empty) {
  f.Return(CValue(check_empty::Fits(f, var_es_grid_empty, var_es_w, var_es_h)));
}

GRID_BIND_SCRIPTS(scr_inventory_check_empty, scr_inventory_extra_space_check_empty)
