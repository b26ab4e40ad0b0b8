// The gamepad marker: the centres of the first and the last cell of the
// area the gamepad cursor points at, in the trunk, extra-space, outside or
// glovebox grid.
// Invariants: pure arithmetic on the arguments and the grids' origins; it
// sets `marker_active` for the rest of the frame.
#include "game/inventory/GridKit.h"

namespace update_marker {

void Place(const CScriptFrame& f, const CValue& inv) {
  auto flag = [&](int32_t i) { return !f.Arg(i).IsUndefined() && f.Arg(i).Bool(); };
  const double column = f.Arg(0).Real(), row = f.Arg(1).Real();
  const double width = f.Arg(2).Real(), height = f.Arg(3).Real();
  const bool inTrunk = f.Arg(4).Bool();
  bool inEs = flag(5);
  const bool glovebox = flag(6), atCursor = flag(7), outside = flag(8);
  Var(inv, var_marker_active) = CValue(true);
  double x = Var(inv, var_inv_x).Real(), y = Var(inv, var_inv_y).Real();
  const double ogX = Var(inv, var_outside_grid_x).Real(), ogY = Var(inv, var_outside_grid_y).Real();
  const double esX = Var(inv, var_es_x).Real(), esY = Var(inv, var_es_y).Real();
  if (!inTrunk) x = ogX, y = ogY;
  if (grid_kit::IsText(Var(inv, var_mode).Get(), "extra_space")) inEs = true;
  if (inEs && !outside) x = esX, y = esY;
  if (glovebox) {
    x = Var(inv, var_gb_x).Real() + column * Var(inv, var_gb_spc).Real();
    y = Var(inv, var_gb_y).Real();
  }
  if (atCursor) {
    x = Var(inv, var_inv_x).Real(), y = Var(inv, var_inv_y).Real();
    if (inEs) x = esX, y = esY;
    if (outside) x = ogX, y = ogY;
  }
  const double size = Var(inv, var_grid_size).Real();
  const double x1 = x + column * size + size * 0.5;
  const double y1 = y + row * size + size * 0.5;
  Var(inv, var_marker_x1) = CValue(x1);
  Var(inv, var_marker_y1) = CValue(y1);
  Var(inv, var_marker_x2) = CValue(x1 + width * size - size);
  Var(inv, var_marker_y2) = CValue(y1 + height * size - size);
}

}  // namespace update_marker

QXL_SCRIPT(scr_inventory_update_marker) {
  const CValue object = grid_kit::InventoryObject(f);
  const int32_t n = f.Call(fn_instance_number, {object}).Int();
  for (int32_t i = 0; i < n; ++i) update_marker::Place(f, grid_kit::Resolve(f, f.Call(fn_instance_find, {object, i})));
}

GRID_BIND_SCRIPT(scr_inventory_update_marker)
