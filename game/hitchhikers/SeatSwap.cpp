// Exchanging the riders of two seat slots, rebuilding the list of riders the
// road controller draws in the car, and the bride's second portraits.
// Invariants: a swap moves the whole rider record (eight fields and the perk
// list up to its count) and leaves layout and animation with the slot; the
// rider lists are packed from 0 in seat order with one entry per occupied
// seat, and entries past the counts are stale and unread.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"

namespace hh_swap {

using namespace hh_kit;

// Copy and Write both walk this table by index, so fields[i] always belongs to kMoved[i]. A
// per-slot value added here moves with the rider without further code. The last entry is the perk
// count, which has to travel with the two perk lists.
const CVariableBinding* const kMoved[] = {&hkv_slot_hh,      &hkv_slot_name,     &hkv_slot_level,    &hkv_slot_exp,
                                          &hkv_slot_blocked, &hkv_slot_block_id, &hkv_slot_level_up, &hkv_slot_perks};

// Holds values rather than references into the slot, so it stays valid while the slot is
// overwritten. The two perk vectors run in parallel and have equal length.
struct Moving {
  std::vector<CValue> fields;
  std::vector<CValue> perk, perkId;
};

Moving Copy(const CScriptFrame& f, const CValue& social, int32_t slot) {
  Moving r;
  for (const CVariableBinding* field : kMoved) r.fields.push_back(f.Of(social, *field)[slot]);
  const int32_t n = Whole(f.Of(social, hkv_slot_perks)[slot]);
  for (int32_t k = 0; k < n; ++k) {
    r.perk.push_back(f.Of(social, hkv_slot_perk)[slot][k]);
    r.perkId.push_back(f.Of(social, hkv_slot_perk_id)[slot][k]);
  }
  return r;
}

// Perk entries past the new count are left as they were. If a slot with 4 perks receives a rider
// with 2, entries 2 and 3 keep the old values, but the count is now 2 and Copy stops there.
void Write(const CScriptFrame& f, const CValue& social, int32_t slot, const Moving& r) {
  for (size_t i = 0; i < r.fields.size(); ++i) f.Of(social, *kMoved[i])[slot] = r.fields[i];
  for (size_t k = 0; k < r.perk.size(); ++k) {
    f.Of(social, hkv_slot_perk)[slot][int32_t(k)] = r.perk[k];
    f.Of(social, hkv_slot_perk_id)[slot][int32_t(k)] = r.perkId[k];
  }
}

// The first two bindings are read from obj_skill_ui; the others, up to moveT, are written on the
// road controller.
struct Row {
  const CVariableBinding& seats;
  const CVariableBinding& seatSlot;
  const CVariableBinding& count;
  const CVariableBinding& sprite;
  const CVariableBinding& ii;
  const CVariableBinding& moveTime;
  const CVariableBinding& moveT;
  bool back;
};

// Here i walks the seats and n the riders found. With three seats and riders in 0 and 2, entries 0
// and 1 are filled and the count becomes 2.
void Rebuild(const CScriptFrame& f, const CValue& road, const CValue& skills, const Row& row) {
  int32_t n = 0;
  const int32_t seats = Whole(f.Of(skills, row.seats));
  for (int32_t i = 0; i < seats; ++i) {
    const int32_t hh = Rider(f, Whole(f.Of(skills, row.seatSlot)[i], -1));
    if (hh == -1) continue;
    const CValue sprite = f.Call(qxl_Script_scr_hh_get_car_sprite, {CValue(hh)});
    f.Of(road, row.sprite)[n] = sprite;
    f.Of(road, row.ii)[n] = CValue(0);
    // irandom includes its upper bound, so the time lies between 12 and 24, drawn separately for
    // each rider.
    f.Of(road, row.moveTime)[n] = CValue(12) + f.Call(fn_irandom, {CValue(12)});
    f.Of(road, row.moveT)[n] = CValue(0);
    Game_CallByName(f, hkc_scr_car_hh_incar_set_offset, {sprite, CValue(row.back)});
    ++n;
  }
  // Written even when no seat is occupied, so an emptied row gets 0 instead of keeping its former
  // riders.
  f.Of(road, row.count) = CValue(n);
}

}  // namespace hh_swap

QXL_SCRIPT(scr_hh_swap_slots) {
  using namespace hh_swap;
  const CValue social = Social(f);
  const int32_t a = Whole(f.Arg(0), -1), b = Whole(f.Arg(1), -1);
  const int32_t n = Slots(f);
  if (a < 0 || b < 0 || a >= n || b >= n) return;
  // Both records are copied before either write; otherwise the second copy would read the rider
  // just written.
  const Moving ra = Copy(f, social, a), rb = Copy(f, social, b);
  Write(f, social, a, rb);
  Write(f, social, b, ra);
  // These updates read the rider back from the slot, so they must follow both writes.
  f.Call(qxl_Script_scr_hh_slot_inventory_update, {CValue(a)});
  f.Call(qxl_Script_scr_hh_slot_inventory_update, {CValue(b)});
  Game_CallByName(f, hkc_scr_skill_bars_update);
  Game_CallByName(f, hkc_scr_top_close_button_set_hh_buttons);
  f.Call(qxl_Script_scr_hhs_in_car_update);
}

// Both rows are rebuilt from nothing, so every call also restarts the animation of riders who did
// not move.
QXL_SCRIPT(scr_hhs_in_car_update) {
  using namespace hh_swap;
  if (!Exists(f, "obj_road_controller") || !Exists(f, "obj_skill_ui")) return;
  const CValue road = Road(f), skills = Obj(f, "obj_skill_ui");
  Rebuild(f, road, skills,
          Row{hkv_front_seats, hkv_front_seat_slot, hkv_front_seat_hhs, hkv_front_seat_hh_sprite, hkv_front_seat_hh_ii,
              hkv_front_seat_hh_move_time, hkv_front_seat_hh_move_t, false});
  Rebuild(f, road, skills,
          Row{hkv_back_seats, hkv_back_seat_slot, hkv_back_seat_hhs, hkv_back_seat_hh_sprite, hkv_back_seat_hh_ii,
              hkv_back_seat_hh_move_time, hkv_back_seat_hh_move_t, true});
}

// Changes the shared list entry for the bride, not a slot record, so it does not matter whether
// she is in the car.
QXL_SCRIPT(scr_hh_bride_change_portraits) {
  using namespace hh_kit;
  const int32_t id = Whole(f.Call(qxl_Script_scr_hh_get_id, {"bride"}), -1);
  if (id < 0) return;
  const CValue list = List(f);
  f.Of(list, hkv_hh_portrait_sprite)[id] = Sprite(f, "spr_hh_bride_portrait_2");
  f.Of(list, hkv_hh_rw_big_sprite)[id] = Sprite(f, "spr_hh_bride_rw_big_2");
  f.Of(list, hkv_hh_rw_small_sprite)[id] = Sprite(f, "spr_hh_bride_rw_small_2");
  f.Of(list, hkv_hh_menu_portrait)[id] = Sprite(f, "spr_hh_bride_menu_portrait_2");
}

HK_BIND_SCRIPT(scr_hh_swap_slots)
HK_BIND_SCRIPT(scr_hhs_in_car_update)
HK_BIND_SCRIPT(scr_hh_bride_change_portraits)
