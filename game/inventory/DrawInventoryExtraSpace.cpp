// Drawing the extra-space grid's cells over the spaces' pictures: a cell
// image on every enabled cell, the shade of taken cells and the hover
// overlay, as for the trunk's cells.
// Invariants: nothing is written; the draw alpha is 1 afterwards; a disabled
// cell gets nothing but a hover overlay.
#include "game/inventory/ScreenNames.h"

QXL_SCRIPT(scr_draw_inventory_extra_space) {
  using namespace inventory_screen;
  const double gs = f.Self(var_grid_size).Real();
  const double x = f.Self(var_es_x).Real(), y = f.Self(var_es_y).Real();
  const CValue cell = Asset(f, "spr_inv_grid_cell");
  for (int32_t i = 0; i < f.Self(var_es_w).Int(); ++i) {
    for (int32_t j = 0; j < f.Self(var_es_h).Int(); ++j) {
      const double x1 = x + i * gs, y1 = y + j * gs, x2 = x1 + gs - 1, y2 = y1 + gs - 1;
      const bool disabled = f.Self(var_es_grid_disabled)[i][j].Bool();
      const bool empty = f.Self(var_es_grid_empty)[i][j].Bool();
      if (!disabled) f.Call(fn_draw_sprite, {cell, CValue(0), CValue(x1), CValue(y1)});
      if (!empty && !disabled) Fill(f, x1, y1, x2, y2, 0, 0.25);
      if (f.Self(var_es_grid_hover)[i][j].Bool()) Fill(f, x1, y1, x2, y2, empty ? kSilver : kTakenOverlay, 0.25);
    }
  }
}

GRID_BIND_SCRIPT(scr_draw_inventory_extra_space)
