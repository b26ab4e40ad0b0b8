// The dragged item returned to where it was picked up: an upgrade into its
// slot on the car, a glovebox item into its glovebox column, anything else
// onto the cell its entry never left, with its pick-up turn and a shake.
// Invariant: no cell mark changes here; the recomputation after every
// release marks the grids from the lists.
#include "game/inventory/GridKit.h"

QXL_SCRIPT(scr_inventory_item_snap_back) {
  const int32_t h = f.Self(var_holding_item).Int();
  if (h < 0) return;  // nothing is dragged
  const CValue item = f.Self(var_item)[h].Get();
  if (f.Self(var_holding_item_from_garage_slot).Get() != -1.0) {
    if (item == -1.0) return;  // an emptied entry stands for no upgrade
    const CValue list = grid_kit::ItemList(f);
    const CValue upgrade = f.Of(list, var_item_upg_id)[item.Int()].Get();
    const CValue slot = f.Of(list, var_item_upg_slot)[item.Int()].Get();
    Game_CallByName(f, gcall_scr_upgrade_install, {upgrade, slot});
    f.Self(var_item)[h] = CValue(-1);
    f.Self(var_item_in_trunk)[h] = CValue(false);
    f.Self(var_item_in_es)[h] = CValue(false);
    return;
  }
  if (f.Self(var_holding_item_from_glovebox).Get() != -1.0) {
    grid_kit::AppendGlovebox(f, item, f.Self(var_holding_item_gbx).Get(), f.Self(var_item_charges)[h].Get(),
                             f.Self(var_item_quest)[h].Get());
    f.Self(var_item)[h] = CValue(-1);
    f.Self(var_item_in_trunk)[h] = CValue(false);
    return;
  }
  f.Self(var_mouse_gridpos_x) = f.Self(var_item_x)[h].Get();
  f.Self(var_mouse_gridpos_y) = f.Self(var_item_y)[h].Get();
  f.Self(var_item_shake_x)[h] = f.Self(var_item_drop_shake).Get();
  f.Self(var_item_shake_y)[h] = f.Self(var_item_drop_shake).Get();
  f.Self(var_item_rotated)[h] = f.Self(var_holding_item_was_rotated).Get();
}

GRID_BIND_SCRIPT(scr_inventory_item_snap_back)
