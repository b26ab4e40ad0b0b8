// Whether the outside area may take drops now: not while a screen covers
// the right half of the screen, where it lies.
// Invariant: writes only the caller's `outside_grid_available`.
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_outside_grid_check_available) {
  f.Self(var_outside_grid_available) = CValue(true);
  if (Game_CallByName(f, var_scr_top_close_button_active, {"right"}).Bool()) {
    f.Self(var_outside_grid_available) = CValue(false);
  }
}

GRID_BIND_SCRIPT(scr_inventory_outside_grid_check_available)
