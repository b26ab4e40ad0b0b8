// The link between the car's seat slots (obj_social_ui) and the inventory's
// seat grid: which seat a slot sits in, and bringing a slot's seats up to
// date after the slot changed.
// Invariant: after scr_hh_slot_inventory_update(slot) every inventory seat
// naming the slot has the slot's rider as its passenger, and a convict there
// has the seats beside it blocked with "convict".
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"

QXL_SCRIPT(scr_hh_slot_get_seat) {
  using namespace hh_kit;
  int32_t found = -1;
  if (Exists(f, "obj_inventory")) {
    const CValue inv = Inventory(f);
    const int32_t n = Whole(f.Of(inv, hkv_seats));
    for (int32_t i = 0; i < n && found < 0; ++i) {
      if (CValue(f.Of(inv, hkv_seat_social_slot)[i]) == f.Arg(0)) found = i;
    }
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_hh_slot_inventory_update) {
  using namespace hh_kit;
  if (!Exists(f, "obj_inventory")) return;
  const CValue inv = Inventory(f);
  const int32_t slot = Whole(f.Arg(0), -1);
  const int32_t rider = Rider(f, slot);
  const int32_t n = Whole(f.Of(inv, hkv_seats));
  for (int32_t i = 0; i < n; ++i) {
    if (CValue(f.Of(inv, hkv_seat_social_slot)[i]) != f.Arg(0)) continue;
    f.Of(inv, hkv_seat_passenger)[i] = CValue(rider);
    if (rider != -1 && DevName(f, Record(f, CValue(rider))) == "convict") {
      Game_CallByName(f, hkc_scr_inventory_block_adjacent_seats, {CValue(i), CValue("convict")});
    }
  }
}

HK_BIND_SCRIPT(scr_hh_slot_get_seat)
HK_BIND_SCRIPT(scr_hh_slot_inventory_update)
