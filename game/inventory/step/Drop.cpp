// Letting go of the held item: the pickdown sound, keeping or selling it,
// placing it into the trunk or extra-space grid (with a swap or a snap
// back), or else into the glovebox, a garage slot, its own garage slot, the
// outside area or back where it came from; and the common end of every drop.
// Invariants: an entry never moves inside the lists during a drop (a move
// appends to the destination and kills the source); keys, illegal goods and
// anything over a home shop are never sold; after the drop nothing is held
// and every grid's occupancy matches the live entries again.
#include "game/inventory/step/StepKit.h"

namespace inventory_step_drop {

using namespace inventory_step;

// Settles where a released item ends up. Drop sells it, hands it to IntoGrid, or lets Elsewhere
// pick between glovebox, garage, outside area and snapping back; whichever is taken, End then
// clears the holding state and renews the grids. Items are parallel arrays sharing one index, with
// a second set for the glovebox, so a move between them copies the fields to a new last entry and
// marks the old one with -1. The holding_item fields tell where the item was picked up, so they
// must stay intact until End.
void SnapBack(const CScriptFrame& f) { f.Call(qxl_Script_scr_inventory_item_snap_back); }

// Marks the entry as empty without closing the gap, so indices of other entries held elsewhere in
// the step stay valid.
void Kill(const CScriptFrame& f, int32_t held) {
  f.Self(var_item)[held] = CValue(-1);
  f.Self(var_item_in_trunk)[held] = CValue(false);
}

void Shake(const CScriptFrame& f, int32_t held) {
  f.Self(var_item_shake_x)[held] = f.Self(var_item_drop_shake).Get();
  f.Self(var_item_shake_y)[held] = f.Self(var_item_drop_shake).Get();
}

// Decides whether the item stays with the player. The -4, GameMaker's noone, is tested first
// because the last line reads a field of the shop, which needs a real instance.
bool Kept(const CScriptFrame& f, const CValue& item) {
  const CValue shop = f.Self(var_shop).Get();
  if (shop == CValue(-4)) return true;
  if (Is(f.Call(qxl_Script_scr_item_get_type, {item}), "key")) return true;
  if (f.Call(qxl_Script_scr_item_got_tag, {item, CValue("key")}).Bool()) return true;
  if (f.Call(qxl_Script_scr_item_got_tag, {item, CValue("illegal")}).Bool()) return true;
  return Is(f.Of(shop, var_shop_type).Get(), "home");
}

// Places the held item into the grid of the mode, or swaps, or snaps back.
void IntoGrid(const CScriptFrame& f, int32_t held, const CValue& item) {
  const bool extra = Is(f.Self(var_mode).Get(), "extra_space");
  // The cell is the one the item's corner would take, and it is stored as the item's position if
  // the fit test passes.
  const CValue gx = f.Self(var_mouse_gridpos_x).Get(), gy = f.Self(var_mouse_gridpos_y).Get();
  const bool fits = extra
                        ? f.Call(qxl_Script_scr_inventory_extra_space_check_empty, {gx, gy, item, CValue(held)}).Bool()
                        : f.Call(qxl_Script_scr_inventory_check_empty, {gx, gy, item, CValue(held)}).Bool();
  if (fits) {
    f.Self(var_item_x)[held] = gx;
    f.Self(var_item_y)[held] = gy;
    Shake(f, held);
    if (extra) f.Self(var_item_in_es)[held] = CValue(true);
    // Set for both grids: an item in the extra space counts as in the trunk as well, and
    // item_in_es tells the two apart.
    f.Self(var_item_in_trunk)[held] = CValue(true);
    return;
  }
  // An occupied target is not refused at once; a swap is tried first, and just a failed swap sends
  // the item back.
  const CValue swapped = extra ? f.Call(qxl_Script_scr_inventory_try_to_swap_items, {CValue(true)})
                               : f.Call(qxl_Script_scr_inventory_try_to_swap_items);
  if (!swapped.Bool()) SnapBack(f);
}

// Appends the item to the glovebox list with its charges and quest, then empties its old entry.
// The row is 0 because the glovebox is a single line of slots.
void IntoGloveboxSlot(const CScriptFrame& f, int32_t held, const CValue& item, const CValue& slot) {
  const int32_t g = f.Self(var_gb_items).Int();
  f.Self(var_gb_item)[g] = item;
  f.Self(var_gb_item_x)[g] = slot;
  f.Self(var_gb_item_y)[g] = CValue(0);
  f.Self(var_gb_item_in_gb)[g] = CValue(true);
  f.Self(var_gb_item_charges)[g] = f.Self(var_item_charges)[held].Get();
  f.Self(var_gb_item_quest)[g] = f.Self(var_item_quest)[held].Get();
  f.Self(var_gb_items) = CValue(g + 1);
  Kill(f, held);
}

// The partner of an exchange goes where the held item came from.
void PartnerToOrigin(const CScriptFrame& f, int32_t held, int32_t k) {
  // The held item did not come from the glovebox, so its partner becomes a new entry in the main
  // list.
  if (f.Self(var_holding_item_from_glovebox).Get() == CValue(-1)) {
    const int32_t n = f.Self(var_items).Int();
    f.Self(var_item)[n] = f.Self(var_gb_item)[k].Get();
    // The held entry still carries the position it was picked up from, since nothing has placed it
    // yet.
    f.Self(var_item_x)[n] = f.Self(var_item_x)[held].Get();
    f.Self(var_item_y)[n] = f.Self(var_item_y)[held].Get();
    f.Self(var_item_charges)[n] = f.Self(var_gb_item_charges)[k].Get();
    f.Self(var_item_rotated)[n] = CValue(false);
    f.Self(var_item_quest)[n] = f.Self(var_gb_item_quest)[k].Get();
    f.Self(var_item_shake_x)[n] = CValue(0);
    f.Self(var_item_shake_y)[n] = CValue(0);
    // Must be read before the held entry is killed, because Kill clears this flag. That is why
    // IntoGlovebox moves the partner first and stores the held item afterwards.
    f.Self(var_item_in_trunk)[n] = f.Self(var_item_in_trunk)[held].Get();
    f.Self(var_item_in_es)[n] = f.Self(var_item_in_es)[held].Get();
    f.Self(var_items) = CValue(n + 1);
  } else {
    // Both items belong to the glovebox: the partner is appended again with the slot the held one
    // left, and its former entry is emptied below.
    const int32_t g = f.Self(var_gb_items).Int();
    f.Self(var_gb_item)[g] = f.Self(var_gb_item)[k].Get();
    f.Self(var_gb_item_x)[g] = f.Self(var_holding_item_gbx).Get();
    f.Self(var_gb_item_y)[g] = CValue(0);
    f.Self(var_gb_item_in_gb)[g] = CValue(true);
    f.Self(var_gb_item_charges)[g] = f.Self(var_gb_item_charges)[k].Get();
    f.Self(var_gb_item_quest)[g] = f.Self(var_gb_item_quest)[k].Get();
    f.Self(var_gb_items) = CValue(g + 1);
  }
  f.Self(var_gb_item)[k] = CValue(-1);
}

void IntoGlovebox(const CScriptFrame& f, const StepLocals& s, int32_t held, const CValue& item) {
  const CValue list = grid_kit::ItemList(f);
  // The glovebox takes items of one cell only, so a 1x2 item is refused even over an empty slot.
  const bool fits =
      f.Of(list, var_item_w)[item.Int()].Get().Int() <= 1 && f.Of(list, var_item_h)[item.Int()].Get().Int() <= 1;
  const CValue target = s.gamepad ? f.Self(var_gp_gb_hover).Get() : f.Self(var_gb_slot_hover_x).Get();
  bool accepted = false;
  if (target != CValue(-1)) {
    if (f.Self(var_gb_slot_empty)[target.Int()][0].Get().Bool()) {
      accepted = fits;
    } else if (fits) {
      int32_t partner = -1;
      for (int32_t k = 0, n = f.Self(var_gb_items).Int(); k < n; ++k) {
        // The search runs on without stopping, so the last match wins. Emptied entries keep their
        // old x, and as arrivals are appended, the highest index is the latest item put in that
        // slot.
        if (f.Self(var_gb_item_x)[k].Get() == target) partner = k;
      }
      if (partner != -1) {
        PartnerToOrigin(f, held, partner);
        accepted = true;
      }
    }
  }
  if (accepted) {
    // Also serves the exchange, whose partner has left the slot by now.
    IntoGloveboxSlot(f, held, item, target);
  } else if (f.Self(var_holding_item_from_glovebox).Get() != CValue(-1)) {
    // A refused item that came from the glovebox returns to its former slot there, since it has no
    // place in the trunk to snap back to.
    IntoGloveboxSlot(f, held, item, f.Self(var_holding_item_gbx).Get());
  } else {
    SnapBack(f);
  }
}

// An upgrade taken off the car when the held one came from the glovebox has
// no trunk cell to go back to: it lies in the outside area where an award would.
void OutsidePlace(const CScriptFrame& f, const CValue& item, int32_t n) {
  f.Self(var_item_in_trunk)[n] = CValue(false);
  f.Self(var_item_in_es)[n] = CValue(false);
  f.Self(var_item_rotated)[n] = CValue(false);
  // The occupancy is renewed after the flags are cleared and before a place is sought, so the
  // search works on the grids as they now stand.
  f.Call(qxl_Script_scr_inventory_items_take_space, {StepSelfId(f)});
  const auto [x, y] = ItemAward_OutsidePlace(f.SelfValue(), grid_kit::ItemSize(f, item, false));
  f.Self(var_item_x)[n] = CValue(x);
  f.Self(var_item_y)[n] = CValue(y);
}

// Puts the held upgrade into the hovered garage slot. An upgrade already there is removed first
// and goes either to the slot the held one came from or back among the items; the held entry is
// emptied at the end.
void GarageInstall(const CScriptFrame& f, int32_t held, const CValue& item) {
  const CValue slot = f.Self(var_garage_install_slot).Get();
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  const CValue old = f.Of(stats, stv_upg_id)[slot.Int()].Get();
  if (old != CValue(-1)) {
    Game_CallByName(f, stcall_scr_upgrade_uninstall, {old, slot});
    if (Yes(f.Self(var_holding_item_from_garage).Get())) {
      // Both upgrades were on the car, so they trade slots and no item entry is made for the old
      // one.
      Game_CallByName(f, stcall_scr_upgrade_install, {old, f.Self(var_holding_item_from_garage_slot).Get()});
    } else {
      // The item's name is the upgrade's own name behind "upg_": an upgrade named "abc" is looked
      // up as "upg_abc".
      const std::string dev =
          "upg_" + Game_TextOf(f.Of(Game_ObjectIndex(f, "obj_upgrade_list"), stv_upg)[old.Int()].Get());
      const CValue oldItem = f.Call(qxl_Script_scr_item_get_id, {CValue(dev.c_str())});
      const CValue inEs = f.Self(var_item_in_es)[held].Get();
      Game_CallByName(f, stcall_scr_garage_unequip_upgrade, {oldItem, CValue(0), CValue(0), CValue(false)});
      // The removed upgrade is taken to be the newest entry in the list, hence the count less one,
      // read after the call above has run.
      const int32_t n = f.Self(var_items).Int() - 1;
      if (f.Self(var_holding_item_from_glovebox).Get() != CValue(-1)) {
        // From the glovebox the held upgrade has no trunk cell to give back.
        OutsidePlace(f, oldItem, n);
      } else {
        // It takes over the origin of the held item, including its grid and its rotation, as the
        // cells there have just become free.
        f.Self(var_item_x)[n] = f.Self(var_holding_item_origin_x).Get();
        f.Self(var_item_y)[n] = f.Self(var_holding_item_origin_y).Get();
        f.Self(var_item_in_trunk)[n] = CValue(true);
        f.Self(var_item_in_es)[n] = inEs;
        f.Self(var_item_rotated)[n] = f.Self(var_holding_item_was_rotated).Get();
      }
    }
  }
  Game_CallByName(f, stcall_scr_upgrade_install, {f.Call(qxl_Script_scr_item_get_upgrade, {item}), slot});
  Kill(f, held);
}

// Fits the upgrade to the slot it was taken from, so letting go in a place that accepts nothing
// leaves the car as it was.
void BackToGarage(const CScriptFrame& f, int32_t held, const CValue& item) {
  Game_CallByName(f, stcall_scr_upgrade_install,
                  {f.Call(qxl_Script_scr_item_get_upgrade, {item}), f.Self(var_holding_item_from_garage_slot).Get()});
  Kill(f, held);
  f.Self(var_holding_item_from_garage_slot) = CValue(-1);
}

void IntoOutside(const CScriptFrame& f, const StepLocals& s, int32_t held) {
  const CValue ox = f.Self(var_ox_hovered).Get(), oy = f.Self(var_oy_hovered).Get();
  // Both coordinates are tested against -1 before they index the grid; no hovered cell or an
  // occupied one sends the item back.
  if (ox == CValue(-1) || oy == CValue(-1) || !f.Self(var_outside_grid_empty)[ox.Int()][oy.Int()].Get().Bool()) {
    SnapBack(f);
    return;
  }
  f.Self(var_item_x)[held] = f.Self(var_mouse_gridpos_x).Get();
  f.Self(var_item_y)[held] = f.Self(var_mouse_gridpos_y).Get();
  // With a gamepad the hovered cell replaces the position derived from the mouse.
  if (s.gamepad) {
    f.Self(var_item_x)[held] = ox;
    f.Self(var_item_y)[held] = oy;
  }
  // Both flags off is what marks an entry as lying in the outside area.
  f.Self(var_item_in_trunk)[held] = CValue(false);
  f.Self(var_item_in_es)[held] = CValue(false);
  Shake(f, held);
}

// The order sets the priority: the glovebox comes before a garage slot, and an upgrade taken from
// the car returns to it before the outside area is considered.
void Elsewhere(const CScriptFrame& f, const StepLocals& s, int32_t held, const CValue& item) {
  if (Yes(f.Self(var_mouse_in_glovebox).Get()) || Yes(f.Self(var_gp_glovebox).Get())) {
    IntoGlovebox(f, s, held, item);
  } else if (Yes(f.Self(var_garage_can_install).Get())) {
    GarageInstall(f, held, item);
  } else if (Yes(f.Self(var_holding_item_from_garage).Get())) {
    BackToGarage(f, held, item);
  } else if (Yes(f.Self(var_mouse_in_outside_grid).Get()) || s.outside) {
    IntoOutside(f, s, held);
  } else {
    SnapBack(f);
  }
}

// Common to all outcomes, a sale included. The origin fields are reset so that the next drop is
// not mistaken for one from the glovebox or garage, and the hover marks go before the items claim
// their cells again.
void End(const CScriptFrame& f) {
  f.Self(var_holding_item) = CValue(-1);
  f.Self(var_hovering_item) = CValue(-1);
  f.Self(var_holding_item_from_glovebox) = CValue(-1);
  f.Self(var_holding_item_from_garage) = CValue(false);
  f.Self(var_holding_item_from_garage_slot) = CValue(-1);
  const CValue self = StepSelfId(f);
  f.Call(qxl_Script_scr_inventory_unhover_grid, {self});
  f.Call(qxl_Script_scr_inventory_items_take_space, {self});
  Game_CallByName(f, stcall_scr_tooltip_hide);
}

}  // namespace inventory_step_drop

namespace inventory_step {

void Drop(const CScriptFrame& f, const StepLocals& s) {
  using namespace inventory_step_drop;
  f.Call(qxl_Script_scr_inventory_sound_pickdown);
  const int32_t held = f.Self(var_holding_item).Get().Int();
  const CValue item = f.Self(var_item)[held].Get();
  // The sale is tested before any position, so over a buying shop it does not matter which grid
  // the pointer is in.
  if (!Kept(f, item)) {
    Game_CallByName(f, stcall_scr_sell_item, {CValue(held), f.Self(var_shop).Get()});
  } else if (Yes(f.Self(var_mouse_in_inventory).Get()) &&
             !(Yes(f.Self(var_garage_can_install).Get()) && !Yes(f.Self(var_holding_item_from_garage).Get())) &&
             !Yes(f.Self(var_gp_glovebox).Get())) {
    // Reached with the pointer in the inventory, unless the gamepad is on the glovebox or a garage
    // slot can take the item. An upgrade that came off the car may still go into the grid while a
    // slot is ready for it.
    IntoGrid(f, held, item);
  } else {
    Elsewhere(f, s, held, item);
  }
  // Must come last, because the branches above still read the origin fields it clears.
  End(f);
}

}  // namespace inventory_step
