// Taking a hitchhiker into the car: into a seat the caller chose, or into
// the first free unblocked seat. Each fills the slot record, unlocks the
// newcomer's first two perks and refreshes what depends on the riders.
// Invariants: `hhs` counts the occupied slots: a slot already taken (or one
// the car does not have) is refused like a full car, opening "car_full"
// instead of overwriting its rider; the later refreshes run either way.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"

namespace hh_taking_in {

using namespace hh_kit;

constexpr int kLoadRoom = 5;

void CarFull(const CScriptFrame& f) {
  Game_CallByName(f, hkc_scr_create_event, {Game_CallByName(f, hkc_scr_event_get_id, {"car_full"})});
}

bool UpgradeGot(const CScriptFrame& f, const char* upgrade) {
  return Game_CallByName(f, hkc_scr_upgrade_got, {Game_CallByName(f, hkc_scr_upgrade_get_id, {upgrade})}).Bool();
}

// The slot record of a newcomer, its first two perks unless it comes as the dog.
void Seat(const CScriptFrame& f, const CValue& hh, int32_t slot, bool ordinary) {
  const CValue social = Social(f);
  f.Of(social, hkv_hhs) = CValue(f.Of(social, hkv_hhs)) + 1;
  f.Of(social, hkv_slot_hh)[slot] = hh;
  // Taken as the social screen, whose seat labels keep a two-line name.
  QXL_WITH(w, f, social) { f.Of(social, hkv_slot_name)[slot] = w.Call(qxl_Script_scr_hh_get_name, {hh}); }
  f.Of(social, hkv_slot_block_id)[slot] = CValue("hh");
  f.Of(social, hkv_slot_level)[slot] = CValue(ordinary ? 1 : 0);
  f.Of(social, hkv_slot_level_up)[slot] = CValue(false);
  if (!ordinary) return;
  for (int k = 0; k < 2; ++k) {
    f.Call(qxl_Script_scr_hh_add_perk, {hh, CValue(slot), f.Of(social, hkv_slot_perks)[slot]});
  }
}

bool Free(const CScriptFrame& f, int32_t slot) { return slot >= 0 && slot < Slots(f) && Rider(f, slot) == -1; }

void PickUpHook(const CScriptFrame& f, const CValue& hh) {
  const CValue room = Game_BuiltinVariable(f, "room");  // a room reference
  if (room.IsUndefined() || room.Int() != kLoadRoom) Game_CallByName(f, hkc_scr_trigger_hh_pick_up, {hh});
}

}  // namespace hh_taking_in

QXL_SCRIPT(scr_hh_add_slot) {
  using namespace hh_taking_in;
  const CValue hh = f.Arg(0);
  if (hh.IsUndefined() || hh == CValue(-1)) return;
  const int32_t slot = Whole(f.Arg(1), -1);
  // A taken slot would lose its rider and leave `hhs` wrong: refused like a full car.
  if (!Free(f, slot)) {
    CarFull(f);
  } else {
    const std::string dev = DevName(f, Record(f, hh));
    Seat(f, hh, slot, dev != "dog");
    f.Call(qxl_Script_scr_hh_slot_inventory_update, {CValue(slot)});
    if (UpgradeGot(f, "flag_1") || UpgradeGot(f, "flag_2") || UpgradeGot(f, "flag_3")) {
      f.Call(qxl_Script_scr_hh_gain_exp, {CValue(slot), CValue(80)});
    }
    if (dev == "convict") {
      int32_t seat = 0;
      if (Exists(f, "obj_inventory")) {
        const CValue inv = Inventory(f);
        const int32_t n = Whole(f.Of(inv, hkv_seats));
        for (int32_t i = 0; i < n; ++i) {
          if (Whole(f.Of(inv, hkv_seat_social_slot)[i], -2) == slot) seat = i;  // the last such seat
        }
      }
      Game_CallByName(f, hkc_scr_inventory_block_adjacent_seats, {CValue(seat)});
    }
  }
  if (RoadMode(f) == "road") f.Of(Road(f), hkv_hide_dest_hhs) = CValue(true);
  Game_CallByName(f, hkc_scr_skill_bars_update);
  f.Call(qxl_Script_scr_hhs_in_car_update);
  Game_CallByName(f, hkc_scr_dest_add_hh, {hh});
  if (Exists(f, "obj_road_controller")) {
    const CValue road = Road(f);
    const bool pee = GotPerk(f, "pee_breaks");
    f.Of(road, hkv_do_pee_breaks) = CValue(pee);
    if (pee) {
      f.Of(road, hkv_pee_break_t) = CValue(0);
      f.Of(road, hkv_pee_break_time) = CValue(f.Of(road, hkv_pee_break_time_base));
    }
  }
  PickUpHook(f, hh);
}

QXL_SCRIPT(scr_hh_add) {
  using namespace hh_taking_in;
  const CValue hh = f.Arg(0);
  if (hh.IsUndefined() || hh == CValue(-1)) return;
  int32_t slot = -1;
  const int32_t n = Slots(f);
  for (int32_t i = 0; i < n && slot < 0; ++i) {
    if (Rider(f, i) == -1 && !CValue(f.Of(Social(f), hkv_slot_blocked)[i]).Bool()) slot = i;
  }
  if (slot < 0) {
    CarFull(f);
  } else {
    Seat(f, hh, slot, true);
    f.Call(qxl_Script_scr_hh_slot_inventory_update, {CValue(slot)});
    if (UpgradeGot(f, "dog_head")) f.Call(qxl_Script_scr_hh_gain_exp, {CValue(slot), CValue(80)});
  }
  Game_CallByName(f, hkc_scr_skill_bars_update);
  Game_CallByName(f, hkc_scr_dest_add_hh, {hh});
  PickUpHook(f, hh);
  if (RoadMode(f) == "destination") f.Of(Road(f), hkv_hide_dest_hhs) = CValue(false);
  Game_CallByName(f, hkc_scr_introspection_deck_update, {"hh"});
  Game_CallByName(f, hkc_scr_top_close_button_set_hh_buttons);
  f.Call(qxl_Script_scr_hhs_in_car_update);
}

HK_BIND_SCRIPT(scr_hh_add_slot)
HK_BIND_SCRIPT(scr_hh_add)
