// The held item under a cell of the trunk grid or of the extra-space grid,
// for the swap.
// Invariants: an index is answered only where the cell is taken and its
// marking names an entry below the owner's `items`; a seat (9999), a free
// cell with a stale marking, a never-covered cell and a cell off the grid
// answer -1.
#include "game/inventory/GridKit.h"

namespace pos_get_item {

CValue At(const CScriptFrame& f, const CVariableBinding& gw, const CVariableBinding& gh, const CVariableBinding& empty,
          const CVariableBinding& marking) {
  const CValue& x = f.Arg(0);
  const CValue& y = f.Arg(1);
  const CValue owner = grid_kit::Resolve(f, f.Arg(2));
  if (x == -1.0 || y == -1.0) return CValue(-1);
  if (!(x >= 0.0) || !(x < Var(owner, gw).Real()) || !(y >= 0.0) || !(y < Var(owner, gh).Real())) return CValue(-1);
  const int32_t cx = x.Int(), cy = y.Int();
  if (f.Self(empty)[cx][cy].Bool()) return CValue(-1);
  const CValue m = f.Self(marking)[cx][cy].Get();
  if (m == -1.0 || !(m >= 0.0) || !(m < Var(owner, var_items).Real())) return CValue(-1);
  return m;
}

}  // namespace pos_get_item

QXL_SCRIPT(scr_inventory_pos_get_item) {
  f.Return(pos_get_item::At(f, var_w, var_h, var_slot_empty, var_slot_item_marking));
}

QXL_SCRIPT(scr_inventory_pos_get_item_extra_space) {
  f.Return(pos_get_item::At(f, var_es_w, var_es_h, var_es_grid_empty, var_es_slot_item_marking));
}

GRID_BIND_SCRIPTS(scr_inventory_pos_get_item, scr_inventory_pos_get_item_extra_space)
