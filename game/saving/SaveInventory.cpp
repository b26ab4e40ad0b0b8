// The car's inventory: held items by dev name with their cells and flags,
// the glovebox items, the seats and the extra spaces.
// Invariant: a removed held entry keeps its place as "none", so the entries
// after it keep their indices; seats and extra spaces write no count.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"

// Writes into the INI that the caller has open, and neither opens nor closes one itself.
QXL_SCRIPT(scr_save_inventory) {
  using namespace restore_kit;
  using save_kit::Real;
  using save_kit::Text;
  if (!Exists(f, "obj_inventory")) {
    Say(f, "no inventory to save");
    return;
  }
  const CValue inv = Obj(f, "obj_inventory");
  const char* s = "inventory";
  // Both counts are taken once, so the number written and the entries that follow it agree: with n
  // = 3 the file holds "items" 3 and the entries 0 to 2.
  const int n = Whole(f.Of(inv, rs_items).Get()), g = Whole(f.Of(inv, rs_gb_items).Get());
  Real(f, s, "items", CValue(n));
  for (int i = 0; i < n; ++i) {
    const CValue item = At(f.Of(inv, rs_item).Get(), i);
    Real(f, s, Key("item_id_", i), item);
    // An id of -1 marks a removed entry. Its id is still written, but the name becomes "none"
    // without asking scr_item_get_dev_name, which would be given an id that stands for no item.
    const bool removed = IsNumber(item) && item.Real() == -1;
    Text(f, s, Key("item_", i), removed ? CValue("none") : Call(f, rscall_scr_item_get_dev_name, {item}));
    // Each pair joins a key prefix to the field it comes from; for i = 2 the first line is
    // "item_x_2". A new field needs only a new pair here, and a reader for it in the loader.
    for (const auto& [prefix, field] : Pairs{{"item_x_", &rs_item_x},
                                             {"item_y_", &rs_item_y},
                                             {"item_quest_", &rs_item_quest},
                                             {"item_rotated_", &rs_item_rotated},
                                             {"item_charges_", &rs_item_charges},
                                             {"item_in_trunk_", &rs_item_in_trunk},
                                             {"item_in_es_", &rs_item_in_es}}) {
      Real(f, s, Key(prefix, i), At(f.Of(inv, *field).Get(), i));
    }
  }
  Real(f, s, "gb_items", CValue(g));
  for (int i = 0; i < g; ++i) {
    const CValue item = At(f.Of(inv, rs_gb_item).Get(), i);
    Real(f, s, Key("gb_item_id_", i), item);
    // Glovebox entries have no removed case: every id goes to the name script.
    Text(f, s, Key("gb_item_", i), Call(f, rscall_scr_item_get_dev_name, {item}));
    for (const auto& [prefix, field] : Pairs{{"gb_item_x_", &rs_gb_item_x},
                                             {"gb_item_y_", &rs_gb_item_y},
                                             {"gb_item_quest_", &rs_gb_item_quest},
                                             {"gb_item_charges_", &rs_gb_item_charges}}) {
      Real(f, s, Key(prefix, i), At(f.Of(inv, *field).Get(), i));
    }
  }
  // Num gives 0 for a count that is not a number, so the loop then writes nothing.
  for (int i = 0; i < Num(f.Of(inv, rs_seats), 0); ++i) {
    Real(f, s, Key("seat_active_", i), At(f.Of(inv, rs_seat_active).Get(), i));
    Real(f, s, Key("seat_passenger_", i), At(f.Of(inv, rs_seat_passenger).Get(), i));
  }
  for (int i = 0; i < Num(f.Of(inv, rs_extra_spaces), 0); ++i) {
    Real(f, s, Key("extra_space_active_", i), At(f.Of(inv, rs_extra_space_active).Get(), i));
  }
}

RESTORE_BIND_SCRIPT(scr_save_inventory)
