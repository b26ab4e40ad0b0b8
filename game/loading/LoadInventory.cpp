// Restores the car's inventory: held and glovebox items by dev name, seats
// and extra spaces, then the extra-space grid, the occupied cells and the
// effects of the items carried, through the inventory's own scripts.
// Invariant: seat and extra-space counts are the running inventory's; an
// item name the table no longer holds reads as a removed entry (-1).
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"

QXL_SCRIPT(scr_load_inventory) {
  using namespace restore_kit;
  if (!Exists(f, "obj_inventory")) {
    Say(f, "no inventory: items not restored");
    return;
  }
  const CValue inv = Obj(f, "obj_inventory");
  const char* s = "inventory";
  const int n = N(f, s, "items", 0);
  f.Of(inv, rs_items) = CValue(n);
  for (int i = 0; i < n; ++i) {
    const CValue name = T(f, s, Key("item_", i), "none");
    f.Of(inv, rs_item)[i] =
        save_kit::IsText(name, "none") ? CValue(-1) : CValue(Whole(Call(f, rscall_scr_item_get_id, {name}), -1));
    for (const auto& [prefix, field, fallback] : Fields{{"item_x_", &rs_item_x, 0.0},
                                                        {"item_y_", &rs_item_y, 0.0},
                                                        {"item_quest_", &rs_item_quest, -1.0},
                                                        {"item_rotated_", &rs_item_rotated, 0.0},
                                                        {"item_charges_", &rs_item_charges, 1.0},
                                                        {"item_in_trunk_", &rs_item_in_trunk, 1.0},
                                                        {"item_in_es_", &rs_item_in_es, 0.0}}) {
      f.Of(inv, *field)[i] = CValue(R(f, s, Key(prefix, i), fallback));
    }
    f.Of(inv, rs_item_shake_x)[i] = CValue(0);
    f.Of(inv, rs_item_shake_y)[i] = CValue(0);
  }
  const int g = N(f, s, "gb_items", 0);
  f.Of(inv, rs_gb_items) = CValue(g);
  for (int i = 0; i < g; ++i) {
    f.Of(inv, rs_gb_item)[i] =
        CValue(Whole(Call(f, rscall_scr_item_get_id, {T(f, s, Key("gb_item_", i), "apple")}), -1));
    for (const auto& [prefix, field, fallback] : Fields{{"gb_item_x_", &rs_gb_item_x, 0.0},
                                                        {"gb_item_y_", &rs_gb_item_y, 0.0},
                                                        {"gb_item_quest_", &rs_gb_item_quest, -1.0},
                                                        {"gb_item_charges_", &rs_gb_item_charges, 1.0}}) {
      f.Of(inv, *field)[i] = CValue(R(f, s, Key(prefix, i), fallback));
    }
    f.Of(inv, rs_gb_item_in_gb)[i] = CValue(true);
  }
  for (int i = 0; i < Num(f.Of(inv, rs_seats), 0); ++i) {
    const double active = R(f, s, Key("seat_active_", i), 1);
    f.Of(inv, rs_seat_active)[i] = CValue(active);
    f.Of(inv, rs_seat_passenger)[i] = CValue(R(f, s, Key("seat_passenger_", i), -1));
    // An inactive seat shows the last frame of its sprite.
    f.Of(inv, rs_seat_ii)[i] = Truth(active) ? CValue(0) : CValue(Num(At(f.Of(inv, rs_seat_iis).Get(), i), 1) - 1);
  }
  for (int i = 0; i < Num(f.Of(inv, rs_extra_spaces), 0); ++i) {
    f.Of(inv, rs_extra_space_active)[i] = CValue(R(f, s, Key("extra_space_active_", i), 0));
  }
  Call(f, rscall_scr_inventory_extra_space_enable_space);
  Call(f, rscall_scr_inventory_items_take_space, {inv});
  Call(f, rscall_scr_inventory_update_items, {inv});
}

RESTORE_BIND_SCRIPT(scr_load_inventory)
