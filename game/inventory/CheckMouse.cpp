// The car cell a shop's dragged item would land on: the free cell of the
// trunk grid (or, in the extra-space view, of the extra-space grid) under
// the centre of the item's top-left cell, stored in the caller's
// `other_inv_x`, `other_inv_y`.
// Invariants: both fields are -1 whenever the answer is false; cell bounds
// are half-open, so at most one cell holds the probe; the probe is kept in
// the extra-space rectangle, whose far edges belong to no cell.
#include "game/inventory/GridKit.h"

namespace check_mouse {

void Search(const CScriptFrame& f, const CValue& owner, double px, double py, const CVariableBinding& gw,
            const CVariableBinding& gh, const CVariableBinding& ox, const CVariableBinding& oy,
            const CVariableBinding& empty) {
  const CValue gs = Var(owner, var_grid_size).Get();
  const int32_t w = Var(owner, gw).Int(), h = Var(owner, gh).Int();
  const CValue left = Var(owner, ox).Get(), top = Var(owner, oy).Get();
  const CValue x(px), y(py);
  for (int32_t i = 0; i < w; ++i) {
    const CValue x0 = left + gs * CValue(i);
    if (!(x >= x0) || !(x < x0 + gs)) continue;
    for (int32_t j = 0; j < h; ++j) {
      const CValue y0 = top + gs * CValue(j);
      if (y >= y0 && y < y0 + gs && Var(owner, empty)[i][j].Bool()) {
        f.Self(var_other_inv_x) = CValue(i);
        f.Self(var_other_inv_y) = CValue(j);
      }
    }
  }
}

}  // namespace check_mouse

QXL_SCRIPT(scr_inventory_check_mouse) {
  f.Self(var_other_inv_x) = CValue(-1);
  f.Self(var_other_inv_y) = CValue(-1);
  const CValue inv = grid_kit::Inventory(f);
  const CValue owner = grid_kit::Resolve(f, f.Arg(0));
  if (inv.IsUndefined()) {
    f.Return(CValue(false));
    return;
  }
  const double gs = Var(inv, var_grid_size).Real();
  const double esX = Var(inv, var_es_x).Real(), esY = Var(inv, var_es_y).Real();
  const CValue px = f.Call(gfn_clamp, {f.Arg(1) + Var(inv, var_holding_item_offset_x).Get() + gs * 0.5, CValue(esX),
                                       CValue(esX + Var(inv, var_es_w).Real() * gs)});
  const CValue py = f.Call(gfn_clamp, {f.Arg(2) + Var(inv, var_holding_item_offset_y).Get() + gs * 0.5, CValue(esY),
                                       CValue(esY + Var(inv, var_es_h).Real() * gs)});
  check_mouse::Search(f, owner, px.Real(), py.Real(), var_w, var_h, var_inv_x, var_inv_y, var_slot_empty);
  if (grid_kit::IsInventory(f, owner) && grid_kit::IsText(Var(owner, var_mode).Get(), "extra_space")) {
    // In the extra-space view a trunk cell under the probe does not count.
    f.Self(var_other_inv_x) = CValue(-1);
    f.Self(var_other_inv_y) = CValue(-1);
    check_mouse::Search(f, owner, px.Real(), py.Real(), var_es_w, var_es_h, var_es_x, var_es_y, var_es_grid_empty);
  }
  const bool found = f.Self(var_other_inv_x).Get() != -1.0 && f.Self(var_other_inv_y).Get() != -1.0;
  f.Return(CValue(found));
}

GRID_BIND_SCRIPT(scr_inventory_check_mouse)
