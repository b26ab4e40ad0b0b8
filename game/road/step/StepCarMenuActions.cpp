// The car menu's pick, carried out once and cleared: the trunk (stopping
// the car first on the road), the map, the journal, the calendar, the music
// menu, sleep, leaving the place, and the black-out's ways on.
// Invariant: a pick made while a tutorial waits does nothing; a refused
// leave (no wheels) changes no state of the controller.
#include "game/road/step/CarMenuNames.h"
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;
using namespace car_menu;

namespace {

// Only a drive with neither a hitchhiker nor a black-out goes through scr_car_stop, which gets
// "inventory" as its argument. With either of them present the trunk opens directly. On the road a
// pick while the car is stopping or the trunk is open does nothing, whereas off the road the same
// pick closes an open trunk.
void Inventory(const CScriptFrame& f) {
  const bool open = Flag(Read(f, "obj_inventory", rc_active));
  if (Is(f, rc_mode, "road")) {
    if (B(f, rc_stopping) || open) return;
    if (B(f, rc_hh_exists) || Exists(f, "obj_black_out")) {
      Call(f, rcall_scr_inventory_open);
    } else {
      Call(f, rcall_scr_car_stop, {CValue("inventory")});
    }
    return;
  }
  if (open) {
    Call(f, cmc_scr_inventory_close);
    return;
  }
  if (!Flag(Counter(f, 69))) Make(f, "obj_item_use_tutorial");
  Call(f, rcall_scr_inventory_open);
}

// The checks run in order: a side stop leaves at once, a place without a locked destination opens
// the map to choose one, and only a locked destination gets as far as the wheel check and the
// prompt.
void Leave(const CScriptFrame& f) {
  if (Is(f, rc_mode, "side_stop")) {
    Call(f, cmc_scr_trigger_side_stop_leave);
    RC_SET(dest_mode, "leaving");
    // Alarm 1 goes off two steps later, so "leaving" is already set when its event runs.
    f.Call(rfn_alarm_set, {CValue(1), CValue(2)});
    return;
  }
  if (!Flag(Read(f, "obj_map", cmv_dest_locked))) {
    Call(f, cmc_scr_map_open, {CValue("choose")});
    return;
  }
  const CValue wheels = Call(f, rcall_scr_upgrade_in_slot, {::Global(rc_WHEEL_UPGRADE_SLOT).Get()});
  if (Num(wheels, -1) == -1) {
    Call(f, cmc_scr_create_prompt_empty,
         {Call(f, cmc_scr_menu_text_get, {CValue("no_wheels_leave_title")}),
          Call(f, cmc_scr_menu_text_get, {CValue("no_wheels_leave_desc")}), CValue(Script_Instance(f.self)->m_id)});
    return;
  }
  const CValue names = Read(f, "obj_map", cmv_dest_name);
  const int32_t id = int32_t(GNum(cmv_MAP_DEST_ID, -1));
  // The id is checked against both ends of the name list, so the fallback of -1 never becomes an
  // index.
  const CValue name = (id >= 0 && id < names.Length()) ? names[id] : CValue("");
  const std::string text = "Tollmere towards next " + Game_TextOf(name) + "?";
  f.Self(rc_prompt) = Call(f, cmc_scr_create_prompt,
                           {CValue("Leave destination"), CValue(text.c_str()), CValue(Script_Instance(f.self)->m_id)});
  RC_SET(dest_mode, "prompt");
  RC_SET(prompt_mode, "dest_leave");
}

void Carry(const CScriptFrame& f, const CValue& name) {
  if (IsText(name, "inventory")) Inventory(f);
  if (IsText(name, "map")) {
    if (Is(f, rc_mode, "road")) {
      Call(f, cmc_scr_map_open, {CValue("look")});
    } else {
      // Only a pick off the road changes dest_mode; the "look" map on the road leaves the
      // destination state alone.
      RC_SET(dest_mode, "map");
      Call(f, cmc_scr_map_open, {CValue("choose")});
    }
  }
  if (IsText(name, "journal")) Call(f, cmc_scr_journal_open);
  if (IsText(name, "music")) Call(f, cmc_scr_music_menu_open);
  if (IsText(name, "calendar")) Call(f, cmc_scr_calendar_open);
  if (IsText(name, "sleep")) {
    // With the trunk open, "sleep" is handed to the closing script instead of starting the sleep
    // here.
    if (Flag(Read(f, "obj_inventory", rc_active))) {
      Call(f, cmc_scr_inventory_close_action, {CValue("sleep")});
    } else {
      Call(f, cmc_scr_sleep_in_car);
    }
  }
  if (IsText(name, "leave")) Leave(f);
  if (IsText(name, "phone") || IsText(name, "tow") || IsText(name, "walk") || IsText(name, "tollmere")) {
    Call(f, cmc_scr_black_out_select_option, {Slot(f, rc_cm_o, Mode(f), int(R(f, rc_cm_option_hovered, -1)))});
  }
}

}  // namespace

void CarMenuActions(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const double pressed = R(f, rc_cm_option_pressed, -1);
  if (pressed == -1 || TutorialWaits(f)) return;
  Carry(f, At(f, rc_cm_option, int32_t(pressed)));
  // The pick is an index into cm_option and -1 means none. Nothing in Carry resets it, so without
  // this line the action would run again in the next frame. The early return above skips the
  // reset, so a pick held up by a tutorial stays pending.
  RC_SET(cm_option_pressed, -1);
}

}  // namespace road_step
