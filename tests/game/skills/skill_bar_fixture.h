// The skill bar's world of plain structs (see skill_fixture.h): the skill
// table of ten cards, the bar's art, the other parts' scripts as recording
// stand-ins, and the SkillBar fixture that makes, changes and cleans up an
// obj_skill_ui. Shared by the skill bar's test files.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillPanelNames.h"
#include "tests/game/skills/skill_fixture.h"

namespace skill_bar_fixture {

// Builds one record with tribe, cost and uses fixed, since the bar's tests vary just the type and
// the extra fields. `extra` goes in as it is, so the caller supplies the tab before and the line
// break after each field; it may hold several.
inline std::string Rec(const char* dev, const char* type, const char* extra = "") {
  return std::string("\t{\n\tdev_name: ") + dev + "\n\ttribe: player\n\ttype: " + type +
         "\n\tcost_string: none\n\tuses: 3\n" + extra + "\t}\n";
}
// Ids: 0 have_a_go, 1 relax, 2 god_hand, 3 swifty, 4 boost, 5 cheapgas, 6 adapt, 7 crafting, 8 exa, 9 rider
inline const std::string kSkills =
    Rec("have_a_go", "basic", "\tpattern: E\n") + Rec("relax", "resource", "\tresource: energy:2\n") +
    Rec("god_hand", "basic", "\tpattern: A\n") + Rec("swifty", "basic", "\tswift: 1\n\tpattern: G\n") +
    Rec("boost", "resource", "\tresource: energy:2, gas:-1\n") +
    Rec("cheapgas", "discount", "\ttarget: gas\n\tdiscount: 1\n") + Rec("adapt", "basic", "\tpattern: AAA\n") +
    Rec("crafting", "basic", "\tpattern: AA\n") + Rec("exa", "basic", "\tpattern: EXA\n") +
    Rec("rider", "basic", "\tpattern: M\n");

// Scripts of other parts these scripts call, beyond the fixture's.
struct Extra {
  // The name under which a call is recorded and looked up for an answer.
  const char* name;
  const CVariableBinding* binding;
};
inline const Extra kExtra[] = {
    {"scr_hh_perk_get_id", &skcall_scr_hh_perk_get_id},
    {"scr_hh_get_perk_type", &skcall_scr_hh_get_perk_type},
    {"scr_road_event_skill_wait", &skcall_scr_road_event_skill_wait},
    {"scr_get_random_asset_from_tag", &skcall_scr_get_random_asset_from_tag},
    {"scr_input_lclick_released", &skcall_scr_input_lclick_released},
    {"scr_input_lclick_pressed", &skcall_scr_input_lclick_pressed},
    {"input_check_pressed", &skcall_input_check_pressed},
    {"scr_memory_add", &skcall_scr_memory_add},
    {"scr_check_spartan", &skcall_scr_check_spartan},
    {"scr_introspection_deck_update", &skcall_scr_introspection_deck_update},
    {"scr_banter_deck_shuffle", &skcall_scr_banter_deck_shuffle},
    {"scr_create_prompt_empty", &skcall_scr_create_prompt_empty},
    {"scr_journal_set_trait_text", &skcall_scr_journal_set_trait_text},
    // The frame step's, the drawing's and the windows' callees.
    {"input_player_using_gamepad", &skcall_input_player_using_gamepad},
    {"input_check", &skcall_input_check},
    {"scr_input_lclick", &skcall_scr_input_lclick},
    {"scr_input_rclick_pressed", &skcall_scr_input_rclick_pressed},
    {"scr_tooltip_show", &skcall_scr_tooltip_show},
    {"scr_gas_meter_hl_on", &skcall_scr_gas_meter_hl_on},
    {"scr_gas_meter_hl_off", &skcall_scr_gas_meter_hl_off},
    {"scr_waiting_for_tutorial", &skcall_scr_waiting_for_tutorial},
    {"scr_tutorial_current_action", &skcall_scr_tutorial_current_action},
    {"scr_trigger_road_event_start", &skcall_scr_trigger_road_event_start},
    {"scr_stat_check", &skcall_scr_stat_check},
    {"scr_trunk_got_tag", &skcall_scr_trunk_got_tag},
    {"scr_draw_skill", &skcall_scr_draw_skill},
    {"scr_draw_line", &skcall_scr_draw_line},
    {"scr_draw_glovebox", &skcall_scr_draw_glovebox},
    {"scr_draw_glovebox_items", &skcall_scr_draw_glovebox_items},
    {"scr_draw_gui_begin", &skcall_scr_draw_gui_begin},
    {"scr_draw_gui_end", &skcall_scr_draw_gui_end},
    {"scr_draw_gui_begin_unblurred", &skcall_scr_draw_gui_begin_unblurred},
    {"scr_threat_get_solution_icon", &skcall_scr_threat_get_solution_icon},
    {"scr_hh_get_sleep_sprite", &skcall_scr_hh_get_sleep_sprite},
    {"scr_item_get_type", &skcall_scr_item_get_type},
    {"scr_item_get_name", &skcall_scr_item_get_name},
    {"scr_item_get_desc", &skcall_scr_item_get_desc},
    {"scr_item_consume", &skcall_scr_item_consume},
    {"scr_item_got_tag", &skcall_scr_item_got_tag},
    {"scr_trigger_item_fully_consumed", &skcall_scr_trigger_item_fully_consumed},
    {"scr_inventory_items_take_space", &skcall_scr_inventory_items_take_space},
    {"scr_inventory_unhover_grid", &skcall_scr_inventory_unhover_grid},
    {"scr_inventory_update_marker", &skcall_scr_inventory_update_marker},
    {"scr_full_screen_blur", &skcall_scr_full_screen_blur},
    {"scr_definition_get_name", &skcall_scr_definition_get_name},
    {"scr_menu_text_get", &skcall_scr_menu_text_get},
    {"scr_create_prompt", &skcall_scr_create_prompt},
    {"scr_create_button", &skcall_scr_create_button},
    {"scr_create_button_text", &skcall_scr_create_button_text},
    {"scr_draw_button", &skcall_scr_draw_button},
    {"scr_draw_text_outline", &skcall_scr_draw_text_outline},
    {"scr_hoverable_threat_pattern", &skcall_scr_hoverable_threat_pattern},
    {"scr_journal_open", &skcall_scr_journal_open},
    {"quill", &skcall_quill},
};
// A script function gets no sign of the name it was called by, so there is one instance per row of
// kExtra and N finds the name. Recording the call and giving the answer is left to the shared
// fixture.
template <int N>
RValue* ExtraStandIn(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  return skill_fixture::Record(kExtra[N].name, result, argc, args);
}
template <int... N>
void BindExtra(std::integer_sequence<int, N...>) {
  ((Global(*kExtra[N].binding) = CValue::Method(&ExtraStandIn<N>, nullptr)), ...);
}
// Text is 5 wide per character, so "abc" measures 15 and layouts can be worked out by hand without
// a font. It counts characters, not bytes.
inline void FakeStringWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, 5.0 * Skill_Characters(CValue(args[0])));
}
// The height is 9 for any text, with line breaks or without.
inline void FakeStringHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 9); }
// Every sprite gets the same vertical origin, so positions don't depend on real art.
inline void FakeYOffset(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 8); }

// Runs the skill bar's scripts and events on a plain struct. SetUp prepares the world without
// making the bar; a test calls Create for that, then Run or ChangeCar, and reads fields through
// the Ui overloads.
class SkillBar : public SkillWorldTest {
 protected:
  void SetUp() override {
    SkillWorldTest::SetUp();
    using skill_fixture::Objects;
    // These objects go beyond the ones of the base fixture. They have to be in the table before
    // the block below, which already writes to obj_car_list.
    for (const char* name :
         {"obj_car_list", "obj_trait_list", "obj_item_list", "obj_popup_blocker", "obj_prison_ending_controller",
          "obj_tutorial", "obj_swift_journal_tutorial", "obj_trait_get_menu"}) {
      Objects()[name] = RootedStruct(name);
    }
    // No frame art: the surfaces' sizes would be 0, so none is made (the engine's
    // surface table outlives a test).
    skill_fixture::Art().insert(
        skill_fixture::Art().end(),
        {"spr_rm_front_seat", "spr_rm_240_back_middle", "spr_rm_240_back_left", "spr_rm_240_back_right",
         "spr_rm_truck_seat_left", "spr_rm_truck_seat_right", "spr_rm_truck_seat_middle", "spr_rm_muscle_seat_left",
         "spr_rm_muscle_seat_right", "spr_rm_muscle_back_left", "spr_rm_muscle_back_right", "snd_trait_new",
         "snd_trait_close"});
    // Done after the base SetUp, so these bindings come on top of the ones it makes.
    InFrame([](CScriptFrame&) { BindExtra(std::make_integer_sequence<int, int(std::size(kExtra))>{}); });
    Swap("string_width", &FakeStringWidth);
    Swap("string_height", &FakeStringHeight);
    Swap("sprite_get_yoffset", &FakeYOffset);
    LoadTable(kSkills);
    // The road event counts as existing from the start; a test without it calls Exist again with a
    // shorter list.
    Exist({"obj_road_event"});
    InFrame([](CScriptFrame&) {
      Global(sk_CURRENT_CAR) = CValue(0);
      Global(var_DEBUG_COMMANDS) = CValue(false);
      Var(Object("obj_social_ui"), sk_slots) = CValue(4);
      // Cars 0 to 2 get the different backgrounds 70, 71 and 72, so the number found on the bar
      // tells which car it was set for. Other car numbers have no background here.
      for (int i = 0; i < 3; ++i) Var(Object("obj_car_list"), sk_car_rvm_bg)[i] = CValue(70 + i);
      Var(Object("obj_road_controller"), sk_road_part_speed) = CValue(0);
      Var(Object("obj_road_event"), sk_turn_flash) = CValue(false);
      Var(Object("obj_stats_controller"), sk_counter)[44] = CValue(false);
    });
  }
  // The instances that exist: the seats', cars' and stats' objects always, and `more`.
  static void Exist(std::vector<std::string> more) {
    // The base objects are added to the caller's names, and the result replaces the former list
    // instead of extending it. Exist({}) therefore takes obj_road_event away again.
    more.insert(more.end(),
                {"obj_car_list", "obj_social_ui", "obj_stats_controller", "obj_skill_list", "obj_trait_list"});
    skill_fixture::Existing() = more;
  }
  // The struct is the same one throughout a test; Create runs the create event on it again, so a
  // field that the event doesn't write keeps its value.
  static ZqrObjectBase* Ui() { return Object("obj_skill_ui"); }
  // The bar's clean-up event needs the fixture's objects and bindings, so it runs before the base
  // class takes its world down.
  void TearDown() override {
    CleanUp();
    SkillWorldTest::TearDown();
  }
  // A new bar object in place of the last one, whose surfaces go first.
  static void Create() {
    // The create event makes new surfaces and overwrites the handles of the old ones, so those
    // must be freed first or they could no longer be reached.
    CleanUp();
    qxl_Object_obj_skill_ui_Create_0(Script_Instance(Ui()), nullptr);
  }
  static void CleanUp() {
    // The field is undefined until the create event has run. A test that never calls Create passes
    // through TearDown here without running the clean-up event on a bar that wasn't made.
    if (Member(Ui(), "rm_surf_ping").Kind() != VALUE_UNDEFINED)
      qxl_Object_obj_skill_ui_CleanUp_0(Script_Instance(Ui()), nullptr);
  }
  // Reads a field of the bar by name. The overloads with indexes go one or two arrays deep and
  // return a number, so text has to be read through this one or List.
  static CValue Ui(const char* field) { return Member(Ui(), field); }
  static double Ui(const char* field, int i) { return Member(Ui(), field)[i].Real(); }
  static double Ui(const char* field, int i, int j) { return Member(Ui(), field)[i][j].Real(); }
  // Hides the base fixture's Run so that the script gets the bar as its self, the way it would be
  // called from the bar's own events.
  static CValue Run(ScriptFunction script, std::initializer_list<CValue> args = {}) {
    return CallScript(script, Ui(), nullptr, args);
  }
  // Moves the bar to another car with the given number of seats' slots. The scripts take no
  // arguments and read the car and the slots from the world, so both are written first; then the
  // bar is set for the car, its bars are reset and lastly placed.
  static void ChangeCar(int car, int slots) {
    InFrame([&](CScriptFrame&) {
      Global(sk_CURRENT_CAR) = CValue(car);
      Var(Object("obj_social_ui"), sk_slots) = CValue(slots);
    });
    Run(&qxl_Script_scr_skill_ui_set_for_car);
    Run(&qxl_Script_scr_skill_bars_reset);
    Run(&qxl_Script_scr_skill_bars_set_positions);
  }
  // Joins the first `n` entries of an array field with commas, as text, so a whole row fits one
  // comparison. The caller gives the length, as the array isn't asked for its own; 0 gives an
  // empty string.
  static std::string List(const char* field, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + skill_fixture::TextOfArg(Member(Ui(), field)[i].Get().v);
    return out;
  }
};

}  // namespace skill_bar_fixture
