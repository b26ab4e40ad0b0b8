// The hitchhiker menu's pick-up: the portrait grabbed by mouse or gamepad,
// carried as a small copy over the inventory and dropped on a free seat,
// with the seat checks of the punk (his dog needs a second seat) and the
// convict (no neighbour), and the songwriter, suit and hiker on joining.
// Invariants: a drop over no seat, a refused drop, a cancel or a drop after
// the inventory closed puts the portrait back and changes nothing else; the
// press that grabbed never drops in the same step.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/hitchhikers/ScreenNames.h"

namespace hh_menu_pickup {

using namespace hh_screens;
using hh_kit::Debug;
using hh_kit::Exists;
using hh_kit::Obj;

CValue Inv(const CScriptFrame& f) { return hh_kit::Inventory(f); }
// The existence test comes first because the active flag is read from the instance itself.
bool InventoryOpen(const CScriptFrame& f) { return Exists(f, "obj_inventory") && Yes(f.Of(Inv(f), hkv_active)); }
void SetHolding(const CScriptFrame& f, bool on) {
  if (Exists(f, "obj_inventory")) f.Of(Inv(f), hsv_hh_pickup_holding) = CValue(on);
}
// Starts the carry on the menu's side only; the inventory learns of it when Drag calls SetHolding
// later in the same step. The callers set the pointer offset and hide the large portrait.
void Grab(const CScriptFrame& f) {
  SfxTag(f, "sfx_volvo_door_open");
  f.Self(hsv_portrait_holding) = CValue(true);
  f.Self(hsv_portrait_holding_sprite) = f.Call(qxl_Script_scr_hh_get_portrait, {f.Self(hkv_hh_id)});
}
std::string Flag(bool b) { return b ? "1" : "0"; }

// A seat's social slot, or -1 outside the inventory's seats.
int32_t SeatSlot(const CScriptFrame& f, int32_t seat) {
  if (seat < 0 || seat >= hh_kit::Whole(f.Of(Inv(f), hkv_seats))) return -1;
  return hh_kit::Whole(f.Of(Inv(f), hkv_seat_social_slot)[seat], -1);
}
// A slot out of range, -1 included, counts as not blocked, so a caller that must refuse it tests
// for it itself, as the dog's seat search in Drop does.
bool Blocked(const CScriptFrame& f, int32_t slot) {
  return slot >= 0 && slot < hh_kit::Slots(f) && Yes(f.Of(hh_kit::Social(f), hkv_slot_blocked)[slot]);
}

// The returning suit or hiker: level 3 and four more perks, as the social screen.
void Returning(const CScriptFrame& f, int32_t slot) {
  const CValue ui = hh_kit::Social(f);
  f.Of(ui, hkv_slot_level)[slot] = CValue(3);
  const CValue addPerk = Global(hsc_scr_hh_add_perk).Get();
  if (addPerk.IsUndefined()) return;
  // The perk script runs with the social screen as its own instance. Hitchhiker and perk count are
  // read again for each of the four calls, so a change made by one is seen by the next.
  QXL_WITH(w, f, ui) {
    for (int k = 0; k < 4; ++k) {
      w.CallMethod(addPerk, {w.Self(hkv_slot_hh)[slot].Get(), CValue(slot), w.Self(hkv_slot_perks)[slot].Get()});
    }
  }
}

// Seats the hitchhiker; false when the menu ended (the songwriter).
bool Join(const CScriptFrame& f, int32_t target, int32_t dogSlot) {
  // Kept in a local because the songwriter's branch destroys the menu while the quest code below
  // still needs the id.
  const CValue hh = f.Self(hkv_hh_id);
  const std::string dev = Game_TextOf(f.Call(qxl_Script_scr_hh_get_dev_name, {hh}));
  bool alive = true;
  SfxTag(f, "sfx_volvo_door_close");
  if (Exists(f, "obj_road_controller")) {
    f.Of(hh_kit::Road(f), hsv_picked_up_hh) = CValue(true);
    f.Of(hh_kit::Road(f), hsv_hh_exists) = CValue(false);
  }
  f.Self(hkv_mode) = CValue("normal");
  By(f, hsc_scr_hh_add_slot, {hh, CValue(target)});
  f.Self(hsv_slot) = CValue(target);
  f.Of(Inv(f), hsv_gp_just_picked_up_seat) = CValue(true);
  if (dev == "punk") By(f, hsc_scr_hh_add_slot, {f.Call(qxl_Script_scr_hh_get_id, {"dog"}), CValue(dogSlot)});
  // The songwriter leaves a reward and ends the menu, but the function runs on, so a pick-up quest
  // of his is still added. alive tells Drop and Drag that the instance is gone.
  if (dev == "songwriter") {
    if (Exists(f, "obj_road_controller")) f.Of(hh_kit::Road(f), hsv_hh_exists) = CValue(false);
    By(f, hsc_scr_give_reward, {"item:songwriter_guitar"});
    TopBar(f, hsc_scr_top_close_button_right_deactivate);
    f.Call(fn_instance_destroy);
    alive = false;
  }
  CValue q = f.Call(qxl_Script_scr_hh_get_pick_up_quest, {hh});
  const bool counted35 =
      Exists(f, "obj_stats_controller") && Yes(f.Of(Obj(f, "obj_stats_controller"), hkv_counter)[35]);
  const bool counted66 =
      Exists(f, "obj_stats_controller") && Yes(f.Of(Obj(f, "obj_stats_controller"), hkv_counter)[66]);
  // A returning suit gets level and perks in place of the quest: q becomes -1, which the last test
  // reads as no quest. The hiker below goes the same way.
  if (counted35 && dev == "suit") {
    f.Of(Obj(f, "obj_stats_controller"), hkv_counter)[36] = CValue(true);
    Returning(f, target);
    q = CValue(-1);
  }
  // The fallbacks -2 and -1 differ, so two values that are not numbers cannot compare equal and
  // pass for the hiker.
  if (Num(hh, -2) == Num(f.Call(qxl_Script_scr_hh_get_id, {"hiker"}), -1) && counted66) {
    q = CValue(-1);
    Returning(f, target);
  }
  if (Num(q, -1) != -1) By(f, hsc_scr_quest_add, {By(f, hsc_scr_quest_get_dev_name, {q}), CValue(-1), hh});
  return alive;
}

// The drop procedure; false when the menu ended.
bool Drop(const CScriptFrame& f) {
  f.Self(hsv_gp_just_dropped_portrait) = CValue(true);
  f.Self(hsv_draw_portrait) = CValue(true);
  bool alive = true;
  // A drop after the inventory closed lands on no seat, whatever seat it last saw.
  const CValue inv = Inv(f);
  const int32_t seat = InventoryOpen(f) ? hh_kit::Whole(f.Of(inv, hsv_pickup_seat), -1) : -1;
  if (seat != -1) {
    const std::string dev = Game_TextOf(f.Call(qxl_Script_scr_hh_get_dev_name, {f.Self(hkv_hh_id)}));
    const bool punk = dev == "punk", convict = dev == "convict";
    Debug(f, "punk: " + Flag(punk));
    Debug(f, "convict: " + Flag(convict));
    const int32_t target = hh_kit::Whole(f.Of(inv, hsv_pickup_slot), -1);
    bool accepted = true;
    int32_t dogSlot = -1;
    if (punk) {
      accepted = false;
      const int32_t seats = hh_kit::Whole(f.Of(inv, hkv_seats));
      // Takes the first usable seat other than the target. With the target in seat 0, a passenger
      // in seat 1 and seat 2 blocked, the dog gets seat 3 if that is active. If no seat is left,
      // accepted stays false.
      for (int32_t s = 0; s < seats && !accepted; ++s) {
        const int32_t social = SeatSlot(f, s);
        if (social == -1 || social == target || !Yes(f.Of(inv, hsv_seat_active)[s]) || Blocked(f, social) ||
            hh_kit::Whole(f.Of(inv, hkv_seat_passenger)[s], -1) != -1) {
          continue;
        }
        accepted = true;
        dogSlot = social;
        Debug(f, "seat_found: " + std::to_string(social));
        Debug(f, "seat_active: " + Flag(Yes(f.Of(inv, hsv_seat_active)[s])));
      }
    }
    if (convict) {
      bool neighbour = false;
      const int32_t n = hh_kit::Whole(f.Of(inv, hsv_seats_adj)[seat]);
      for (int32_t j = 0; j < n; ++j) {
        // Neighbours are seat indices, not social slots, so they go straight into the passenger
        // array. One occupied neighbour is enough to refuse the convict; a negative entry is
        // skipped.
        const int32_t a = hh_kit::Whole(f.Of(inv, hsv_seat_adj)[seat][j], -1);
        if (a >= 0 && hh_kit::Whole(f.Of(inv, hkv_seat_passenger)[a], -1) != -1) neighbour = true;
      }
      if (neighbour) accepted = false;
      Debug(f, "adjacent_blocked: " + Flag(neighbour));
    }
    if (Blocked(f, SeatSlot(f, seat))) accepted = false;
    if (accepted) {
      alive = Join(f, target, dogSlot);
    } else if (punk) {
      By(f, hsc_scr_create_prompt_empty, {"No room!", "You will need and extra space for the hitchhiker's dog!"});
    }
  }
  // Reached on every outcome, so the carry ends even when the drop is refused; without it Drag
  // would go on carrying in the next step.
  SetHolding(f, false);
  f.Self(hsv_portrait_holding) = CValue(false);
  return alive;
}

// Puts the inventory cursor in the last column, middle row: a grid 10 wide and 5 high gives column
// 9, row 2. The just-picked-up flag keeps this press from reaching the drop test in Drag later in
// the same step; the End Step clears it.
void GamepadGrab(const CScriptFrame& f) {
  if (Exists(f, "obj_inventory")) {
    const CValue inv = Inv(f);
    f.Of(inv, hsv_gp_x) = CValue(Num(f.Of(inv, hkv_w)) - 1);
    f.Of(inv, hsv_gp_y) = CValue(std::floor(Num(f.Of(inv, hkv_h)) * 0.5));
  }
  if (Exists(f, "obj_input_controller")) f.Of(Input(f), var_gamepad_screen_focus) = CValue("left");
  f.Self(hsv_gp_just_picked_up_portrait) = CValue(true);
  Grab(f);
  f.Self(hsv_portrait_holding_offset_x) = CValue(0);
  f.Self(hsv_portrait_holding_offset_y) = CValue(0);
  f.Self(hsv_draw_portrait) = CValue(false);
}

bool Drag(const CScriptFrame& f, double px, double py, bool gamepad) {
  const double small = Num(f.Self(hsv_small_portrait_wh));
  if (Yes(f.Self(hsv_portrait_hovered)) && InventoryOpen(f) && Click(f)) {
    Grab(f);
    const double left = Num(f.Self(hsv_x)) + Num(f.Self(hsv_portrait_x));
    const double top = Num(f.Self(hsv_y)) + Num(f.Self(hsv_portrait_y));
    const double pw = Num(f.Self(hsv_portrait_w)), ph = Num(f.Self(hsv_portrait_h));
    // The pointer keeps its relative place on the shrunken copy: gripped a quarter of the way
    // across, with a small size of 40, the offset is -10. A portrait of zero width gives 0 rather
    // than a division by zero.
    f.Self(hsv_portrait_holding_offset_x) = CValue(pw != 0 ? -(px - left) / pw * small : 0);
    f.Self(hsv_portrait_holding_offset_y) = CValue(ph != 0 ? -(py - top) / ph * small : 0);
    f.Self(hsv_draw_portrait) = CValue(false);
  }
  if (Yes(f.Self(hsv_portrait_holding))) {
    SetHolding(f, true);
    double hx = std::round(px + Num(f.Self(hsv_portrait_holding_offset_x)));
    double hy = std::round(py + Num(f.Self(hsv_portrait_holding_offset_y)));
    if (gamepad && Exists(f, "obj_inventory")) {
      const CValue inv = Inv(f);
      f.Of(inv, hsv_gp_glovebox) = CValue(false);
      const double grid = Num(f.Of(inv, hsv_grid_size));
      // With the gamepad the copy snaps to the inventory cell under the cursor: left edge 20,
      // column 3 and grid size 16 give x 68. The pointer passed in is not used, as it belongs to
      // the menu's perk grid.
      hx = Num(f.Of(inv, hsv_inv_x)) + Num(f.Of(inv, hsv_gp_x)) * grid;
      hy = Num(f.Of(inv, hsv_inv_y)) + Num(f.Of(inv, hsv_gp_y)) * grid;
    }
    f.Self(hsv_portrait_holding_x) = CValue(hx);
    f.Self(hsv_portrait_holding_y) = CValue(hy);
    f.Self(hsv_portrait_holding_center_x) = CValue(std::round(hx + small * 0.5));
    f.Self(hsv_portrait_holding_center_y) = CValue(std::round(hy + small * 0.5));
    // The mouse grabs on the press and drops on the release. The gamepad uses the same accept
    // press for both and needs the flag to tell them apart.
    const bool drop =
        gamepad ? (Pressed(f, "accept") || Pressed(f, "action")) && !Yes(f.Self(hsv_gp_just_picked_up_portrait))
                : Yes(By(f, hsc_scr_input_lclick_released));
    if (drop && !Drop(f)) return false;
  }
  // Holding is tested again because a drop just above may already have ended the carry. The mouse
  // needs no cancel, since a release over no seat does the same.
  if (gamepad && Yes(f.Self(hsv_portrait_holding)) && Pressed(f, "cancel")) {
    SetHolding(f, false);
    f.Self(hsv_portrait_holding) = CValue(false);
    f.Self(hsv_draw_portrait) = CValue(true);
  }
  return true;
}

}  // namespace hh_menu_pickup
