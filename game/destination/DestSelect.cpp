// Opening what a chosen option of the strip offers, once the car has reached
// it: an interface, a scene, a dialogue, the way out or an ending; then every
// dot goes. Invariants: only modes "destination" and "side_stop" select
// anything; leaving requests the save before any check; a dialogue id of -1
// opens nothing.
#include <string>

#include "game/destination/SceneKit.h"

namespace dest_select {

using namespace dest_scene;

// Turns a chosen slot into the thing it offers. scr_dest_dot_select runs Select on the road
// controller, so the slot arrays and mode fields read through f.Self below are the controller's.
// Select takes the slot's option and type from the destination or side stop arrays; a person goes
// straight to interaction, a building goes to Building. Building turns the option key into a row
// of the destination list, reads that row's columns through KindAt and branches on its type, with
// Dialogue, Leave and Goal handling the longer cases. The dots are destroyed afterwards, even when
// nothing opened.
CValue KindAt(const CScriptFrame& f, const CVariableBinding& column, const CValue& k) {
  return f.Of(Dest_List(f), column)[k.Int()].Get();
}

void OpenDialogue(const CScriptFrame& f, const CValue& dialogue, double x, double height) {
  if (NoId(dialogue)) {
    Say(f, "destination dialogue: no such dialogue");
    return;
  }
  Call(f, dsc_scr_create_dialogue, {dialogue, CValue(kNoone), CValue(x), CValue(height)});
}

void Dialogue(const CScriptFrame& f, const CValue& k) {
  // The table's dialogue is only the default; the festival and race cases below may replace it
  // before the single opening at the end.
  CValue dialogue = DialogueId(f, KindAt(f, dn_option_dialogue_dev_name, k));
  bool start = true;
  const CValue dev = f.Call(qxl_Script_scr_destination_option_get_dev_name, {k});
  if (IsText(dev, "festival_info")) {
    // At night the closed prompt takes the dialogue's place. The choices below still run, but
    // start keeps their result from being opened.
    if (Night(f)) {
      start = false;
      Call(f, dsc_scr_create_prompt_empty, {CValue("closed"), CValue("Come back in the morning"), CValue(kNoone)});
    }
    dialogue = DialogueId(f, CValue(ItemGot(f, "festival_ticket") ? "q_festival_turn_in_greeting"
                                                                  : "q_festival_turn_in_reject"));
    // Tested after the ticket check so that a used ticket wins over both the greeting and the
    // reject dialogue.
    if (Exists(f, "obj_festival_controller") && Flag(Read(f, "obj_festival_controller", dsv_ticket_used))) {
      dialogue = DialogueId(f, CValue("q_festival_turn_in_done"));
    }
  } else if (IsText(dev, "race_post")) {
    const bool quest = QuestGot(f, "race"), letter = ItemGot(f, "letter_race");
    // Without counter 53 the table's dialogue stays. With it, either the quest or the letter is
    // enough for race_got_quest; only when both are missing does race_lost_pamphlet open.
    if (Flag(Counter(f, 53))) dialogue = DialogueId(f, CValue(quest || letter ? "race_got_quest" : "race_lost_pamphlet"));
  }
  if (start) OpenDialogue(f, dialogue, 250, 40);
}

void Leave(const CScriptFrame& f) {
  // Raised before the call so that it already holds while scr_save_game runs.
  Global(dsv_LONG_SAVE) = CValue(true);
  Call(f, dsc_scr_save_game);
  bool allowed = true;
  // Counter 52 makes this a one-time check. Lacking both the festival letter and the quest blocks
  // leaving and keeps the counter unset, so the next try is checked again; having either one sets
  // it, and later departures skip the test.
  if (!Flag(Counter(f, 52))) {
    if (!ItemGot(f, "letter_festival") && !QuestGot(f, "festival")) {
      allowed = false;
      Call(f, dsc_scr_create_prompt_empty,
           {CValue("You got mail!"), CValue("You should grab the letters from your house before you leave!"),
            CValue(kNoone)});
    } else if (Exists(f, "obj_stats_controller")) {
      f.Of(Obj(f, "obj_stats_controller"), dsv_counter)[52] = CValue(true);
    }
  }
  if (!allowed) return;
  const CValue map = Obj(f, "obj_map");
  // With no locked destination, leaving means choosing one on the map. This returns before the
  // wheel check, so missing wheels only stop a departure towards a locked place.
  if (!Flag(Read(f, "obj_map", dsv_dest_locked))) {
    Call(f, dsc_scr_map_open, {CValue("choose")});
    if (Exists(f, "obj_map")) {
      f.Of(map, dsv_leave_mode) = CValue(true);
      f.Of(map, dsv_from_exit_sign) = CValue(true);
    }
    return;
  }
  // A result of -1 means that nothing sits in the wheel slot, and the player gets a prompt instead
  // of the departure question.
  if (Call(f, dsc_scr_upgrade_in_slot, {Global(dsv_WHEEL_UPGRADE_SLOT).Get()}) == CValue(-1)) {
    Call(f, dsc_scr_create_prompt_empty,
         {Call(f, dsc_scr_menu_text_get, {CValue("no_wheels_leave_title")}),
          Call(f, dsc_scr_menu_text_get, {CValue("no_wheels_leave_desc")}), SelfId(f)});
    return;
  }
  const CValue place = Global(dsv_MAP_DEST_ID).Get();
  // An id that is not a number must not index the name array; the name is then empty and the
  // question ends in "towards ?".
  const std::string name = IsNumber(place) ? Game_TextOf(f.Of(map, dsv_dest_name)[place.Int()].Get()) : "";
  f.Self(dsv_prompt) = Call(f, dsc_scr_create_prompt, {CValue("Leave destination"),
                                                       CValue(("Tollmere towards " + name + "?").c_str()), SelfId(f)});
  // Nothing departs here. The controller keeps the prompt and the two modes, which mark the open
  // question as the one about leaving.
  f.Self(dsv_dest_mode) = CValue("prompt");
  f.Self(dsv_prompt_mode) = CValue("dest_leave");
}

void Ending(const CScriptFrame& f, const char* name) {
  Call(f, dsc_scr_create_ending, {Call(f, dsc_scr_ending_get_id, {CValue(name)})});
}

// Acts only when the row's goal quest is held. Three goals lead to endings and return early; the
// others open the quest's greeting dialogue.
void Goal(const CScriptFrame& f, const CValue& k) {
  const CValue goal = KindAt(f, dn_option_goal_quest, k);
  const CValue quest = Call(f, dsc_scr_quest_get_id, {goal});
  bool done = Ask(f, dsc_scr_quest_got, {quest});
  // inheritance_3 stands in for a missing inheritance_2, and only that route sets the bad ending
  // flag; holding inheritance_2 itself skips this block. Both routes reach the same Ending call,
  // so the flag has to be set before it.
  if (!done && IsText(goal, "inheritance_2")) {
    done = QuestGot(f, "inheritance_3");
    if (done) Global(dsv_INHERITANCE_BAD_ENDING) = CValue(true);
  }
  if (!done) return;
  if (IsText(goal, "mountain")) return Ending(f, "mountain");
  if (IsText(goal, "inheritance_2")) return Ending(f, "inheritance");
  if (IsText(goal, "rehab")) return Ending(f, "rehab");
  // A quest id that is negative or not a number would be a bad index into the quest list, so the
  // greeting stays undefined instead.
  const CValue greeting = IsNumber(quest) && quest.Real() >= 0
                              ? CValue(f.Of(Obj(f, "obj_quest_list"), dsv_quest_dialogue_greeting)[quest.Int()])
                              : CValue();
  const CValue dialogue = DialogueId(f, greeting);
  if (NoId(dialogue)) {
    Say(f, "destination goal: no greeting dialogue");
    return;
  }
  const bool low = IsText(greeting, "party_turn_in_greeting") || IsText(greeting, "q_festival_friends_complete");
  OpenDialogue(f, dialogue, 300, low ? 40 : 120);
}

// Wraps the call as a script so that AsEach can run the countdown with the race controller as
// self.
DS_LOCAL_SCRIPT(RaceCountdown) { Call(f, dsc_scr_race_start_countdown); }

void Building(const CScriptFrame& f, const CValue& option, int32_t index, bool side) {
  const CValue k = OptionId(f, option);
  const CValue type = KindAt(f, dn_option_type, k);
  // Events return here, before the building's enter sound is played.
  if (IsText(type, "event")) {
    Call(f, dsc_scr_create_event, {Call(f, dsc_scr_event_get_id, {KindAt(f, dsv_option_event, k)})});
    return;
  }
  Call(f, dsc_scr_sound_building_enter_sound, {k});
  // Reads the slot's entry only when called, so each branch touches just the column it needs.
  auto at = [&](const CVariableBinding& column) { return f.Self(column)[index].Get(); };
  if (IsText(type, "gas")) {
    Call(f, dsc_scr_gas_interface_open);
  } else if (IsText(type, "casino")) {
    Call(f, dsc_scr_casino_open);
  } else if (IsText(type, "junk_yard")) {
    Call(f, dsc_scr_junkyard_open, {at(dsv_next_dest_junkyard)});
  } else if (IsText(type, "introspection")) {
    const CValue card = Call(f, dsc_scr_introspection_get_id, {KindAt(f, dn_option_introspection, k)});
    if (!NoId(card)) {
      Call(f, dsc_scr_create_introspection, {card});
    } else {
      Say(f, "destination introspection: no such card");
    }
  } else if (IsText(type, "sleep")) {
    Call(f, dsc_scr_hostel_open);
  } else if (IsText(type, "shop")) {
    Call(f, dsc_scr_inventory_open);
    Call(f, dsc_scr_show_shop, {side ? at(dsv_side_stop_shop) : at(dsv_next_dest_shop)});
    if (!Flag(Counter(f, 70))) Make(f, "obj_item_drag_tutorial");
  } else if (IsText(type, "work")) {
    // A slot of the next destination already has its work stored in a column; a side stop creates
    // a "city" one on the spot.
    if (!side) {
      Call(f, dsc_scr_work_ui_show, {at(dsv_next_dest_work)});
    } else {
      Call(f, dsc_scr_work_ui_show, {Call(f, dsc_scr_create_work_ui, {CValue("city")})});
    }
  } else if (IsText(type, "garage")) {
    Call(f, dsc_scr_garage_open, {side ? at(dsv_side_stop_shop) : at(dsv_next_dest_shop)});
    f.Self(dsv_dest_mode) = CValue("garage");
  } else if (IsText(type, "quest")) {
    Call(f, dsc_scr_open_quest_board, {at(dsv_next_dest_quest_board)});
  } else if (IsText(type, "give_quest")) {
    const CValue quest = Call(f, dsc_scr_quest_get_id, {KindAt(f, dn_option_quest, k)});
    // A quest already held opens no window, so pressing the option again has no effect beyond the
    // sound.
    if (!Ask(f, dsc_scr_quest_got, {quest})) Call(f, dsc_scr_create_quest_window, {quest});
  } else if (IsText(type, "explore")) {
    Call(f, dsc_scr_open_explore, {at(dsv_next_dest_explore)});
  } else if (IsText(type, "race")) {
    if (Exists(f, "obj_race_controller")) AsEach(f, Obj(f, "obj_race_controller"), &RaceCountdown);
  } else if (IsText(type, "hospital")) {
    Make(f, "obj_hospital_visit");
  } else if (IsText(type, "dialogue")) {
    Dialogue(f, k);
  } else if (IsText(type, "leave")) {
    Leave(f);
  } else if (IsText(type, "goal")) {
    Goal(f, k);
  }
}

DS_LOCAL_SCRIPT(Select) {
  const int32_t index = f.Arg(0).Int();
  const CValue mode = f.Self(dsv_mode).Get();
  // In other modes type stays "none", which matches neither branch below, so nothing opens.
  CValue option(0), type("none");
  const bool side = IsText(mode, "side_stop");
  if (IsText(mode, "destination")) {
    option = f.Self(dsv_next_dest_option)[index].Get();
    type = f.Self(dsv_next_dest_option_type)[index].Get();
  } else if (side) {
    option = f.Self(dsv_side_stop_option)[index].Get();
    type = f.Self(dsv_side_stop_option_type)[index].Get();
  }
  if (IsText(type, "building")) {
    Building(f, option, index, side);
  } else if (IsText(type, "person")) {
    // The person column belongs to the next destination's strip, so a side stop passes noone
    // instead. The car window opens in both cases.
    const CValue person = side ? CValue(kNoone) : f.Self(dsv_next_dest_option_person)[index].Get();
    Call(f, dsc_scr_person_interact, {person});
    Call(f, dsc_scr_car_window_open);
  }
}

}  // namespace dest_select

// Reached from the delay object's alarm with the slot it stored. The selection comes first, then
// the dots go.
QXL_SCRIPT(scr_dest_dot_select) {
  dest_scene::AsEach(f, dest_scene::RC(f), &dest_select::Select, {f.Arg(0)});
  f.Call(qxl_Script_scr_destroy_all_dest_dots);
}

QXL_GLOBAL_SCRIPT(scr_dest_dot_select) { DS_BIND(scr_dest_dot_select); }
