// The world of plain structs for the encounter's Step, its play, its road
// phase and its close (on the road-event fixture): every script of another
// part the Step calls is a logged stand-in; instance_number, instance_destroy
// and irandom can be faked; the road event holds the values its Create
// leaves, in the player's turn.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/frame/FrameScripts.h"
#include "game/road_event/RoadEventStep.h"
#include "game/road_event/RoadEventStepNames.h"
#include "tests/game/road_event/road_event_fixture.h"

// The events the tests run on the structs (self is the struct).
void qxl_Object_obj_road_event_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_road_event_card_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_road_event_card_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_road_event_card_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_threat_move_effect_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_threat_move_effect_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_armor_lose_effect_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_armor_lose_effect_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_police_chase_creator_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_police_chase_creator_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_road_event_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_road_event_Destroy_0(CInstance* self, CInstance* other);
void qxl_Object_obj_road_event_post_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_road_event_post_Step_0(CInstance* self, CInstance* other);
// The fixture's Step helper runs the road event alone, so a test that needs the legend window
// calls these three directly, with the window's struct as self.
void qxl_Object_obj_threat_status_window_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_threat_status_window_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_threat_status_window_Destroy_0(CInstance* self, CInstance* other);

namespace encounter_step_fixture {

using skill_fixture::StandInName;
using skill_fixture::TextOfArg;

inline const StandInName kCalls[] = {
    {"input_player_using_gamepad", &rqcall_input_player_using_gamepad},
    {"input_check_pressed", &rqcall_input_check_pressed},
    {"scr_input_lclick_pressed", &rqcall_scr_input_lclick_pressed},
    {"scr_input_lclick_released", &rqcall_scr_input_lclick_released},
    {"scr_waiting_for_tutorial", &rqcall_scr_waiting_for_tutorial},
    {"scr_create_passive_effect_flash", &rqcall_scr_create_passive_effect_flash},
    {"scr_create_passive_effect_flash_trait", &rqcall_scr_create_passive_effect_flash_trait},
    {"scr_trigger_road_event_player_turn_end", &rqcall_scr_trigger_road_event_player_turn_end},
    {"scr_skill_ui_set_skill_bar", &rqcall_scr_skill_ui_set_skill_bar},
    {"scr_gb_open", &rqcall_scr_gb_open},
    {"scr_create_road_temp_object", &rqcall_scr_create_road_temp_object},
    {"scr_car_wear_inc", &rqcall_scr_car_wear_inc},
    {"scr_camera_zoom_time", &rqcall_scr_camera_zoom_time},
    {"scr_tutorial_current_action", &rqcall_scr_tutorial_current_action},
    {"scr_trait_gain", &rqcall_scr_trait_gain},
    {"scr_skill_get_id", &rqcall_scr_skill_get_id},
    {"scr_ailment_add", &rqcall_scr_ailment_add},
    {"scr_trigger_skill_played", &rqcall_scr_trigger_skill_played},
    {"scr_trigger_perfect_attack", &rqcall_scr_trigger_perfect_attack},
    {"scr_skills_restore_uses", &rqcall_scr_skills_restore_uses},
    {"scr_skill_do_costs", &rqcall_scr_skill_do_costs},
    {"scr_skill_basic_played", &rqcall_scr_skill_basic_played},
    {"scr_skill_end_turn", &rqcall_scr_skill_end_turn},
    {"scr_item_event_use", &rqcall_scr_item_event_use},
    {"scr_item_got_tag", &rqcall_scr_item_got_tag},
    {"scr_item_get_devname", &rqcall_scr_item_get_devname},
    {"scr_item_get_dev_name", &rqcall_scr_item_get_dev_name},
    {"scr_driver_change_sprite", &rqcall_scr_driver_change_sprite},
    {"scr_stats_controller_update_stats", &rqcall_scr_stats_controller_update_stats},
    {"scr_car_wear_get_id", &rqcall_scr_car_wear_get_id},
    {"scr_inventory_items_take_space", &rqcall_scr_inventory_items_take_space},
    {"scr_inventory_unhover_grid", &rqcall_scr_inventory_unhover_grid},
    {"scr_road_event_select_attackers", &rqcall_scr_road_event_select_attackers},
    {"scr_tutorial_action_done", &recall_scr_tutorial_action_done},
    {"scr_trait_get_id", &recall_scr_trait_get_id},
    {"scr_draw_gui_begin", &rqcall_scr_draw_gui_begin},
    {"scr_ailment_get_random", &rqcall_scr_ailment_get_random},
    {"scr_trigger_threat_damage", &rqcall_scr_trigger_threat_damage},
    {"scr_trigger_road_event_turn_end", &rqcall_scr_trigger_road_event_turn_end},
    {"scr_trigger_road_event_flee", &rqcall_scr_trigger_road_event_flee},
    {"scr_road_controller_start_road_event", &rqcall_scr_road_controller_start_road_event},
    {"scr_car_cam_start_tween_lock", &rqcall_scr_car_cam_start_tween_lock},
    {"scr_car_cam_start_tween", &rqcall_scr_car_cam_start_tween},
    {"scr_road_y_tween_time", &rqcall_scr_road_y_tween_time},
    {"scr_screen_shake_set", &rqcall_scr_screen_shake_set},
    {"scr_leave_dest", &rqcall_scr_leave_dest},
    {"scr_sound_tire_condition_change", &rqcall_scr_sound_tire_condition_change},
    {"scr_sound_fade_out", &rqcall_scr_sound_fade_out},
    {"scr_traffic_get_car_id", &rqcall_scr_traffic_get_car_id},
    {"scr_gas_meter_hl_off", &rqcall_scr_gas_meter_hl_off},
    {"scr_tooltip_hide", &rqcall_scr_tooltip_hide},
    {"scr_gb_close", &rqcall_scr_gb_close},
    {"scr_give_reward", &rqcall_scr_give_reward},
    {"scr_car_start_up", &rqcall_scr_car_start_up},
    {"scr_draw_gui_end", &rqcall_scr_draw_gui_end},
    {"scr_draw_gui_begin_unblurred", &rqcall_scr_draw_gui_begin_unblurred},
    {"scr_draw_text_outline", &rqcall_scr_draw_text_outline},
    {"scr_menu_text_get", &recall_scr_menu_text_get},
    {"scr_road_y_tween", &recall_scr_road_y_tween},
};
// A script method is bound as a bare function pointer, which can carry no data of its own. The
// table index is therefore baked in as N, giving one function per row, and the function looks up
// its own name when called.
template <int N>
RValue* StandIn(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  return skill_fixture::Record(kCalls[N].name, result, argc, args);
}
// The sequence argument exists just to let the compiler deduce N...; its value is not used. The
// fold assigns one global binding per index, so afterwards a call through such a global reaches
// Record under the row's name. SetUp runs it inside InFrame.
template <int... N>
void BindStandIns(std::integer_sequence<int, N...>) {
  ((Global(*kCalls[N].binding) = CValue::Method(&StandIn<N>, nullptr)), ...);
}

// instance_number answers per object name what the test set; instance_destroy is logged.
inline std::map<std::string, double>& Population() {
  // The map is a function static and outlives a test, so SetUp clears it. Reset does not, which
  // means a count set in one case of a loop still holds in the next case unless it is overwritten.
  static std::map<std::string, double> population;
  return population;
}
// The caller passes an object, not a name, so the fake searches the registered objects for the
// same pointer and answers with the number stored under that object's name.
inline void FakeNumber(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Stays 0 when the object is not registered in Objects().
  double n = 0;
  for (const auto& [name, o] : skill_fixture::Objects()) {
    // Reading with [] adds a 0 entry for a name no test has set, so a registered object without a
    // number counts as having no instances.
    if (CValue(args[0]).Obj() == o) n = Population()[name];
  }
  RValue_SetReal(result, n);
}
// Nothing is really destroyed: the struct lives on and can be stepped again, as the legend window
// test does across its cases. The arguments are not logged, so a test can tell how often something
// was destroyed but not what.
inline void FakeDestroy(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  skill_fixture::Calls().push_back("instance_destroy()");
  RValue_SetReal(result, 0);
}
// The legend window's background: 220 x 127; every other sprite 8 x 8.
inline void FakeSpriteExists(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(result, true); }
// The width and height fakes ignore their arguments, so while they are swapped in, whatever sprite
// is measured comes out as 220 by 127.
inline void FakeWindowWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 220); }
inline void FakeWindowHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 127); }
// Holds the upper bounds asked of irandom, oldest first. SetUp does not clear it, so a test
// empties it just before the action it wants to measure.
inline std::vector<double>& Randoms() {
  static std::vector<double> asked;
  return asked;
}
// Notes the bound it was asked for and answers 0, the lowest result irandom can give. A test can
// thus check the odds of a roll through its range without depending on luck.
inline void FakeIrandom(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  Randoms().push_back(CValue(args[0]).Real());
  RValue_SetReal(result, 0);
}

// Matches by prefix, so "scr_create_passive_effect_flash" also counts the calls of
// "scr_create_passive_effect_flash_trait". Ending the prefix with "(" limits it to one script, and
// adding arguments, as in "scr_car_wear_inc(5,0.02)", limits it to one form of the call.
inline int Count(const std::string& prefix) {
  int n = 0;
  for (const std::string& c : skill_fixture::Calls()) n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return n;
}

}  // namespace encounter_step_fixture

class EncounterStepTest : public RoadEventTest {
 protected:
  void SetUp() override {
    // An overriding SetUp replaces the base one in GoogleTest, so it has to be called by hand, and
    // first, since the lines below build on the base fixture.
    RoadEventTest::SetUp();
    // FakeNumber can match just the objects registered here or by the base fixture. Without the
    // obj_insect and obj_fire_flies entries, the populations a test sets for them would read as 0.
    for (const char* name : {"obj_threat_status_window", "obj_inventory", "obj_insect", "obj_fire_flies"}) {
      skill_fixture::Objects()[name] = RootedStruct(name);
    }
    encounter_step_fixture::Population().clear();
    skill_fixture::Art().push_back("spr_re_status_window");
    // These two built-ins are swapped for all tests of this class. The fakes for irandom and for
    // the sprite calls are swapped in by the tests that need them.
    Swap("instance_number", &encounter_step_fixture::FakeNumber);
    Swap("instance_destroy", &encounter_step_fixture::FakeDestroy);
    InFrame([](CScriptFrame&) {
      // The number of bindings is taken from the size of the table, so a new row in kCalls is
      // bound with no change here.
      encounter_step_fixture::BindStandIns(
          std::make_integer_sequence<int, int(std::size(encounter_step_fixture::kCalls))>{});
      Global(recall_scr_tween_in_out_sin) = CValue::Method(&qxl_Script_scr_tween_in_out_sin, nullptr);
      Global(recall_scr_tween_in_lin) = CValue::Method(&qxl_Script_scr_tween_in_lin, nullptr);
      Global(recall_scr_tween_ease_in_out_back) = CValue::Method(&qxl_Script_scr_tween_ease_in_out_back, nullptr);
    });
    // Comes last, so that the first case of a test starts from the same state as the cases that
    // call Reset themselves.
    Reset();
  }
  // The encounter's values the Step reads, as its Create leaves them, in the player's turn.
  static void Reset() {
    // Runs before the writes below, so the values set here are the ones that stand.
    Fresh();
    // The assignment replaces the whole list, so anything an earlier case pushed is gone again.
    // The legend window and the road controller are left out on purpose of the cases that add
    // them.
    skill_fixture::Existing() = {"obj_road_event", "obj_road_event_list", "obj_stats_controller", "obj_skill_ui",
                                 "obj_skill_list", "obj_inventory",       "obj_item_list",        "obj_social_ui"};
    InFrame([](CScriptFrame&) {
      ZqrObjectBase* re = Object("obj_road_event");
      // Several tests derive their frame counts and edges from these numbers: a strip slide takes
      // threat_status_tween_time = 30 frames, the hold after a play skill_wait_time = 40, the info
      // button's pause 6, and the button spans x 314 to 329 and y 212 to 227. Changing one of them
      // means changing the expectations with it.
      const std::pair<const char*, CValue> values[] = {
          {"x", CValue(71)},
          {"y", CValue(206)},
          {"phase", CValue("none")},
          {"phase_mode", CValue("none")},
          {"phase_list_entries", CValue(0)},
          {"phase_list_current", CValue(0)},
          {"phase_execute_t", CValue(0)},
          {"phase_execute_start_time", CValue(12)},
          {"phase_execute_end_time", CValue(12)},
          {"first_time_attackers", CValue(true)},
          {"first_time_player_phase", CValue(true)},
          {"mode", CValue("passive")},
          {"wait_t", CValue(0)},
          {"wait_time", CValue(30)},
          {"wait_mode", CValue("passive")},
          {"tween_in", CValue(false)},
          {"threat_status_tween_t", CValue(0)},
          {"threat_status_tween_time", CValue(30)},
          {"threat_status_extra_y_out", CValue(12)},
          {"threat_status_extra_y", CValue(12)},
          {"threat_bg_extra_y", CValue(0)},
          {"sae_ii", CValue(0)},
          {"sae_is", CValue(0.25)},
          {"sae_iis", CValue(8)},
          {"sae_ii_trigger", CValue(4)},
          {"sae_ii_triggered", CValue(false)},
          {"enemy_level", CValue(1)},
          {"drunk_attacks", CValue(10)},
          {"info_button_x", CValue(314)},
          {"info_button_y", CValue(212)},
          {"info_button_w", CValue(16)},
          {"info_button_h", CValue(16)},
          {"info_button_ii", CValue(0)},
          {"info_button_hovered", CValue(false)},
          {"info_button_paused", CValue(false)},
          {"info_button_paused_t", CValue(0)},
          {"info_button_paused_time", CValue(6)},
          {"threat_x", CValue(60)},
          {"threat_y", CValue(30)},
          {"threat_spr_w", CValue(13)},
          {"threat_spr_h", CValue(15)},
          {"threat_spc", CValue(2)},
          {"threat_snapped", CValue(-1)},
          {"snap_point_number", CValue(0)},
          {"gp_threat_snap", CValue(0)},
          {"skill_wait_t", CValue(0)},
          {"skill_wait_time", CValue(40)},
          {"turn_flash", CValue(false)},
          {"done_happy_turn", CValue(false)},
          {"perfect_attack", CValue(false)},
          {"phase_text_extra", CValue("EXTRA TURN")},
          {"phase_text_happy", CValue("HAPPY TURN")},
          {"threat_status_bg_x", CValue(92)},
          {"threat_status_bg_y", CValue(23)},
          {"perfect_flash_is", CValue(0.25)},
          {"perfect_flash_sprite", CValue(1003)},
          {"event_start_wait_t", CValue(0)},
          {"event_start_wait_time", CValue(60)},
          {"car_struct", CValue(-1)},
          {"special_object", CValue(-4)},
          {"biker_a", CValue(-4)},
          {"shatter_t", CValue(0)},
          {"shatter_time", CValue(12)},
          {"current_shatter", CValue(0)},
          {"no_more_threat_to_shatter", CValue(false)},
          {"shatter_gambler", CValue(false)},
          {"attack_start_t", CValue(0)},
          {"attack_start_time", CValue(50)},
          {"attack_blink_freq_start", CValue(0.05)},
          {"attack_blink_freq_goal", CValue(0.5)},
          {"attack_played_sound", CValue(false)},
          {"threat_status_x", CValue(1)},
          {"threat_status_y", CValue(-13)},
          {"threat_bg_extra_y_out", CValue(29)},
          {"tween_t", CValue(0)},
          {"tween_time", CValue(60)},
          {"tween_out", CValue(false)},
          {"do_timer", CValue(false)},
          {"time", CValue(0)},
          {"time_max", CValue(3600000)},
          {"draw_time", CValue(3600000)},
          {"turn_flash_t", CValue(0)},
          {"turn_flash_tick", CValue(12)},
          {"turn_flash_alpha", CValue(1)},
          {"attacking_ii", CValue(0)},
          {"attacking_is", CValue(0.1)},
          {"attacking_iis", CValue(4)},
          {"timer_sprite_end_ii", CValue(0)},
          {"timer_sprite_end_is", CValue(0.15)},
          {"timer_sprite_end_iis", CValue(4)},
          {"re_alpha", CValue(1)},
          {"phase_text", CValue("")},
          {"perfect_text", CValue("P E R F E C T !")},
          {"perfect_col", CValue(11909962)},
          {"perfect_xscale", CValue(1)},
          {"phase_text_x", CValue(240)},
          {"phase_text_y", CValue(261)},
          {"phase_text_col", CValue(14482941)},
          {"phase_text_ol_col", CValue(4209969)},
          {"phase_font", CValue(-1)},
          {"timer_x", CValue(2)},
          {"timer_y", CValue(253)},
          {"timer_w", CValue(334)},
          {"timer_end_w", CValue(4)},
          {"timer_sprite", CValue(-1)},
          {"timer_sprite_end", CValue(-1)},
          {"armor_sprite", CValue(-1)},
          {"insect_tick", CValue(2)},
          {"insects_max", CValue(200)},
          {"firefly_tick", CValue(16)},
          {"fireflies_max", CValue(100)},
      };
      // Members are set by their text name, so the table needs no slot constant per row. The cast
      // is there because the setter takes a pointer to a non-const value.
      for (const auto& [name, value] : values)
        re->SetNamedValue(name, &const_cast<CValue&>(value).v, RVALUE_FLAG_ALL_PROPERTIES);
      // The UI starts in "selecting", with no pattern held, so a plain Step plays nothing until
      // Aim switches the mode to "targeting".
      ZqrObjectBase* ui = Object("obj_skill_ui");
      Var(ui, re_mode) = CValue("selecting");
      Var(ui, rq_skill_bar_current) = CValue(-1);
      Var(ui, rq_skill_bar_x_selecting) = CValue(12);
      Var(ui, rq_targeting_from) = CValue("skill");
      Var(ui, rq_targeting_skill_id) = CValue(0);
      Var(ui, rq_targeting_cat) = CValue(1);
      Var(ui, rq_targeting_slot) = CValue(2);
      Var(ui, rq_drag_targeting) = CValue(false);
      Var(ui, re_skill_bars) = CValue(1);
      Var(ui, re_skill_bar_hh)[0] = CValue(-1);
      // rq_targeting_skill_id is 0 and points at this entry, so a test changes the skill being
      // played by overwriting element 0.
      Var(Object("obj_skill_list"), rq_skill)[0] = CValue("plain_jab");
      // All sixty counters start at 0, which lets tests compare them with absolute numbers. The
      // loop has to run before the three lines that set 5, or it would wipe them.
      for (int k = 0; k < 60; ++k) Var(Object("obj_stats_controller"), re_counter)[k] = CValue(0);
      Var(Object("obj_stats_controller"), re_counter)[31] = CValue(5);
      Var(Object("obj_stats_controller"), re_counter)[34] = CValue(5);
      Var(Object("obj_stats_controller"), re_counter)[57] = CValue(5);
      // Puts the mouse at 0,0, outside the info button, so a test that answers a click does not
      // open the legend window by accident. Tests that place the mouse must do so after Reset.
      Global(re_MX) = CValue(0);
      Global(re_MY) = CValue(0);
    });
    // One threat, so the encounter is not won on the first Step.
    Row({{"energy"}});
  }
  // Runs the road event's Step once per frame, each in a script frame of its own and with no other
  // instance. The Step events of the skill UI, the effects and the window do not run, so their
  // state changes just where this Step or the test writes it.
  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      InFrame(
          [](CScriptFrame&) { qxl_Object_obj_road_event_Step_0(Script_Instance(Object("obj_road_event")), nullptr); });
    }
  }
  // Works by name, so tests can also set members that the table in Reset leaves out, such as
  // "css_max" or "spawn_insects".
  static void SetRe(const char* name, const CValue& value) {
    InFrame([&](CScriptFrame&) {
      Object("obj_road_event")->SetNamedValue(name, &const_cast<CValue&>(value).v, RVALUE_FLAG_ALL_PROPERTIES);
    });
  }
  static CValue Re(const char* name) { return Member(Object("obj_road_event"), name); }
  static std::string ReText(const char* name) { return skill_fixture::TextOfArg(Re(name).v); }
  // One character per threat, from left to right: "110" means the first two of three are dead. The
  // string is as long as the row, so comparing it checks the number of threats as well.
  static std::string Dead() {
    std::string out;
    for (int32_t i = 0; i < Threats(); ++i)
      out += RoadEventTest::At("obj_road_event", re_threat_dead, i).Bool() ? "1" : "0";
    return out;
  }
  // A pattern of slot types held over the row, snapped on threat `snapped` with slot `point`.
  static void Aim(const std::vector<const char*>& types, double snapped, double point) {
    // The pattern's first slot lies on threat `snapped` minus `point`. With snapped 0 and point 1,
    // three slots cover places -1, 0 and 1, so the first one hangs off the left end of the row.
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* ui = Object("obj_skill_ui");
      Var(ui, re_mode) = CValue("targeting");
      Var(ui, rq_target_pattern_length) = CValue(int32_t(types.size()));
      for (size_t k = 0; k < types.size(); ++k) Var(ui, rq_tp_type)[int32_t(k)] = CValue(types[k]);
      // A value of -1 means that nothing is snapped, and the play then refuses the confirmation.
      Var(Object("obj_road_event"), rq_threat_snapped) = CValue(snapped);
      Var(Object("obj_road_event"), rq_snap_point_number) = CValue(point);
    });
  }
  // The play's blocks alone, after the snap (which the aim above stands for).
  static void Play(bool gamepad = false) {
    // CallScript takes a plain function, which cannot capture the flag, so the input device is
    // chosen by picking one of the two wrappers below.
    CallScript(gamepad ? &PlayPad : &PlayMouse, Object("obj_road_event"), nullptr, {});
  }
  // RoadEventStep_Play expects a ready frame where CallScript calls a function with the script
  // signature; this wrapper builds the one from the other.
  static RValue* PlayMouse(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
    CScriptFrame f(self, other, result, argc, args, "play", 0);
    RoadEventStep_Play(f, false);
    return result;
  }
  // Differs from PlayMouse in the flag alone: with true, the play is confirmed by "accept" and a
  // mouse click is ignored.
  static RValue* PlayPad(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
    CScriptFrame f(self, other, result, argc, args, "play", 0);
    RoadEventStep_Play(f, true);
    return result;
  }
};
