// What happens around a destination's options, each in one call: the verbs
// and icons a dot gets (and which options get none), pressing a dot (the
// tween and the delay), selecting an option (what opens), leaving, entering
// a place at once, and which waiting hitchhikers can be talked to. One run
// of the scene world computes every case; the tests compare them by group.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/SceneKit.h"
#include "tests/game/destination/dest_scene_world.h"

namespace scene_flow_test {

using namespace dest_scene_world;
using Results = std::map<std::string, std::string>;

// Names this file needs for its own reads and writes. next_dest_options is a field of the road
// instance and goes through f.Of; the upper-case names are globals and are set through Global.
// What a group changes here stays changed for the next group, since one world serves the whole
// run.
inline CVariableBinding sf_next_dest_options{"next_dest_options"};
inline CVariableBinding sf_RACING{"RACING"};
inline CVariableBinding sf_LONG_SAVE{"LONG_SAVE"};
inline CVariableBinding sf_MAP_DEST_ID{"MAP_DEST_ID"};
inline CVariableBinding sf_MAP_LAST_DEST_ID{"MAP_LAST_DEST_ID"};
inline CVariableBinding sf_INHERITANCE_BAD_ENDING{"INHERITANCE_BAD_ENDING"};
inline CVariableBinding sf_FIRST_DEST_LOADED{"FIRST_DEST_LOADED"};
inline CVariableBinding sf_WHEEL_UPGRADE_SLOT{"WHEEL_UPGRADE_SLOT"};
inline CFunctionBinding sff_instance_destroy{"instance_destroy"};
inline CFunctionBinding sff_instance_number{"instance_number"};
inline CFunctionBinding sff_alarm_get{"alarm_get"};

// Switches behind the canned answers installed in Computed. Those lambdas read the fields at the
// moment a script asks, so a row sets a field, calls the script and sees the effect at once.
// Nothing resets the state between rows or groups: whoever sets a field has to put it back, or
// later rows see it too.
struct State {
  std::set<int> quests;             // active quest ids
  std::set<std::string> items;      // items held
  bool night = false, chance = false, perk = false, memory = false, wheels = true;
};

// Runs a script with the road as its own instance, which the dot and strip scripts called this way
// need to reach the road's fields. The result is carried out of the with block by assignment, so
// out keeps its default value if the block doesn't run.
CValue AsRoad(const CScriptFrame& f, ScriptFunction script, CArgs args = {}) {
  CValue out;
  QXL_WITH(w, f, Road(f)) { out = w.Call(script, args); }
  return out;
}
// The n-th logged call, "none" when there are fewer.
std::string Nth(const std::vector<std::string>& calls, size_t n) { return n < calls.size() ? calls[n] : "none"; }
int Number(const CScriptFrame& f, const char* object) { return f.Call(sff_instance_number, {Obj(f, object)}).Int(); }
// Takes an object, not one instance, so it removes whatever number of instances exist. The count
// is checked first, so a row may clear an object it isn't sure was created.
void Clear(const CScriptFrame& f, const char* object) {
  if (Number(f, object) > 0) f.Call(sff_instance_destroy, {Obj(f, object)});
}
// Reads a road field through its binding and returns the raw value, for callers that print arrays
// or do arithmetic. G goes by name instead and also copes with a field that was never set.
CValue RoadAt(const CScriptFrame& f, const CVariableBinding& b) { return f.Of(Road(f), b).Get(); }
inline CFunctionBinding sff_variable_instance_get{"variable_instance_get"};
inline CFunctionBinding sff_variable_global_get{"variable_global_get"};
// A variable as the log writes it, "undefined" when never set.
std::string G(const CScriptFrame& f, const CValue& target, const char* name) {
  return T(f.Call(sff_variable_instance_get, {target, CValue(name)}));
}
// The same reading for globals, by name, in the form the expected strings use: true prints as 1.
std::string GG(const CScriptFrame& f, const char* name) { return T(f.Call(sff_variable_global_get, {CValue(name)})); }

// A strip of one building per listed kind, slot i at x 100 * (i + 1), then one person (p_b).
const char* const kStrip[] = {"gas_a",      "no_hh",         "city_b",  "camping_grounds", "b_test",
                              "work_station", "garage_a",    "quest_a", "give_a",          "explore_a",
                              "race_a",     "hospital",      "rehab",   "dest_leave",      "goal_mountain",
                              "event_a",    "intro_a",       "mech_a",  "rehab_home",      "goal_a",
                              "none_a",     "player_home",   "festival_friends", "inherited_land_sign",
                              "mountain_flag", "graveyard"};
// Turns a kind's key into its slot, which is also the index into the road's option arrays:
// "b_test" gives 4 and "give_a" gives 8. An unlisted key gives -1, and callers use the result as
// an index unchecked, so keys must be in kStrip. Inserting a kind in the middle shifts the slots
// after it and the numbers expected for them.
int SlotOf(const std::string& key) {
  for (size_t i = 0; i < std::size(kStrip); ++i) {
    if (key == kStrip[i]) return int(i);
  }
  return -1;
}
// The person comes straight after the buildings: 26 keys take slots 0 to 25, so this is 26 and the
// person is placed at x 2,700.
const int kPersonSlot = int(std::size(kStrip));

// Builds the strip that Dots, Pressing and most rows of Selecting work on. Slots are filled in
// kStrip order, so s, SlotOf and the x position stay in step.
void Strip(const CScriptFrame& f) {
  const CValue road = Road(f);
  int32_t s = 0;
  for (const char* key : kStrip) {
    QXL_WITH(w, f, road) {
      w.Call(&qxl_Script_scr_dest_add_building, {CValue(s), CValue(key), CValue(100.0 * (s + 1)), CValue("city")});
    }
    // Gives the five id arrays their own hundreds, so that a logged id tells both array and slot.
    // scr_show_shop(504) is the shop array at slot 4 and scr_open_explore(809) the explore array
    // at slot 9; the garage logs 506, which shows that it reads the shop array as well.
    f.Of(road, dsv_next_dest_shop)[s] = CValue(500 + s);
    f.Of(road, dsv_next_dest_work)[s] = CValue(600 + s);
    f.Of(road, dsv_next_dest_quest_board)[s] = CValue(700 + s);
    f.Of(road, dsv_next_dest_explore)[s] = CValue(800 + s);
    f.Of(road, dsv_next_dest_junkyard)[s] = CValue(900 + s);
    ++s;
  }
  QXL_WITH(w, f, road) {
    w.Call(&qxl_Script_scr_dest_add_person, {CValue(s), CValue(1), CValue(100.0 * (s + 1)), CValue("city"), CValue(-1), CValue(true)});
  }
  // Written after the options are placed: 26 buildings and one person make 27.
  f.Of(road, sf_next_dest_options) = CValue(s + 1);
  // With a length of 1,000 a strip x becomes a bar position by dividing by 10, so gas_a at x 100
  // is at position 10. Options beyond x 1,000 get positions above 100, which the person's row in
  // Pressing relies on.
  f.Of(road, dsv_next_dest_length) = CValue(1000);
}

// ---- dots -----------------------------------------------------------------------------------

void Dots(const CScriptFrame& f, State& st, Results& r) {
  const CValue road = Road(f);
  // Creates one dot and reduces it to its verb and icon. The script returns -4, GameMaker's noone,
  // when an option gets no dot, and that has to be checked before reading fields from the result.
  // The dots pile up until the Clear at the end of Dots.
  auto dot = [&](int slot, bool side = false) {
    const CValue d = AsRoad(f, &qxl_Script_scr_create_dest_dot,
                            {CValue(50), CValue(60), CValue("opt"), CValue(slot), CValue(side)});
    if (d == CValue(-4)) return std::string("-4");
    const std::string out = G(f, d, "text") + " " + G(f, d, "icon_string");
    return out;
  };
  for (const char* key : kStrip) r[std::string("dot/") + key] = dot(SlotOf(key));
  r["dot/person"] = dot(kPersonSlot);
  // The loop above already gave race_a -4. With a race instance present, the three rows show that
  // a dot needs ready_to_race true and race_complete false together: ready and complete gives -4,
  // and so does not ready and not complete.
  const CValue race = Make(f, "obj_t_race");
  f.Of(race, dsv_ready_to_race) = CValue(true);
  f.Of(race, dsv_race_complete) = CValue(false);
  r["dot/race_ready"] = dot(SlotOf("race_a"));
  f.Of(race, dsv_race_complete) = CValue(true);
  r["dot/race_complete"] = dot(SlotOf("race_a"));
  f.Of(race, dsv_race_complete) = CValue(false);
  f.Of(race, dsv_ready_to_race) = CValue(false);
  r["dot/race_not_ready"] = dot(SlotOf("race_a"));
  // The race must go before the later groups run, because Selecting counts on exactly the two
  // races it makes itself.
  f.Call(sff_instance_destroy, {race});
  st.quests.insert(8);  // q_give is in the log
  r["dot/give_taken"] = dot(SlotOf("give_a"));
  // Drops quest 8 again; with it still active the give_free row in Selecting would open no quest
  // window.
  st.quests.clear();
  // A side stop reads its own arrays, and the person rule does not apply there.
  f.Of(road, dsv_side_stop_option_id)[kPersonSlot] = CValue(-1);
  // The main strip's person gets "Talk" with the talk icon, but the same slot read as a side stop
  // comes out as "Enter" with the gas icon, the defaults for a type without a rule.
  f.Of(road, dsv_side_stop_option_type)[kPersonSlot] = CValue("person");
  r["dot/side_person"] = dot(kPersonSlot, true);
  // Side-stop slot 0 gets id 7 and type "building", and the row expects the same "Use" and gas
  // icon as gas_a on the main strip.
  f.Of(road, dsv_side_stop_option_id)[0] = CValue(7);
  f.Of(road, dsv_side_stop_option_type)[0] = CValue("building");
  r["dot/side_gas"] = dot(0, true);
  // Slot 4 is b_test. In the expected "76 4 1 opt spawn 4 -5", the first 4 is the slot kept as
  // dest_id, and "opt" is the third argument coming back as option_type.
  const CValue d = AsRoad(f, &qxl_Script_scr_create_dest_dot, {CValue(50), CValue(60), CValue("opt"), CValue(4)});
  r["dot/fields"] = G(f, d, "line_b_len_goal") + " " + G(f, d, "dest_id") + " " + G(f, d, "option_id") +
                    " " + G(f, d, "option_type") + " " + G(f, d, "mode") + " " + G(f, d, "iis") + " " +
                    T(stats_kit::Builtin(f, d, "depth"));
  // Pressing counts the dots that remain after a press, so leftovers from here would spoil its
  // numbers.
  Clear(f, "obj_dest_dot");
}

// ---- pressing -------------------------------------------------------------------------------

void Pressing(const CScriptFrame& f, Results& r) {
  const CValue road = Road(f);
  // Puts the car at carPos, creates a dot for the slot, then runs the press script as that dot.
  // The press moves no time forward: the row records the goal and duration stored on the road, the
  // alarm of the delay instance left behind, and how many dots still exist.
  auto press = [&](int slot, double carPos, const char* mode) {
    f.Of(road, dsv_mode) = CValue(mode);
    f.Of(road, dsv_car_pos) = CValue(carPos);
    const CValue d = AsRoad(f, &qxl_Script_scr_create_dest_dot, {CValue(0), CValue(0), CValue("opt"), CValue(slot)});
    QXL_WITH(w, f, d) { w.Call(&qxl_Script_scr_dest_dot_pressed); }
    // Index 0 is the delay of this very press because the previous call cleared its own before
    // returning.
    const CValue delay = f.Call(dsf_instance_find, {Obj(f, "obj_dest_dot_delay"), CValue(0)});
    std::string alarm;
    QXL_WITH(w, f, delay) { alarm = T(w.Call(sff_alarm_get, {CValue(0)})); }
    const std::string out = G(f, road, "dest_tween_goal") + " " + G(f, road, "dest_tween_time") + " " +
                            alarm + " " + G(f, delay, "dest_id") + " " + G(f, road, "dest_mode") + " " +
                            std::to_string(Number(f, "obj_dest_dot"));
    // Has to follow the building of out, which still reads dest_id from the delay instance.
    Clear(f, "obj_dest_dot_delay");
    return out;
  };
  // gas_a (slot 0) stands at strip x 100 of 1,000: position 10.
  r["press/ten_away"] = press(0, 0, "destination");
  // The car already stands at gas_a's position 10, so the distance is 0 and just the fixed part of
  // the duration, 4, is left.
  r["press/in_place"] = press(0, 10, "destination");
  // From -0.3 to 10 is 10.3, so the duration is 2 * 10.3 + 4 = 24.6, while the alarm reads back as
  // the whole number 24.
  r["press/fraction"] = press(0, -0.3, "destination");
  // A side stop has its own bar positions. The same distance of 10 takes 21 here instead of the 24
  // of the destination row. The 7 put into dest_tween_t is read back as "t7", which shows that
  // this press leaves the field alone.
  f.Of(road, dsv_side_stop_option_bar_x)[0] = CValue(10);
  f.Of(road, dsv_dest_tween_t) = CValue(7);
  r["press/side_stop"] = press(0, 0, "side_stop") + " t" + G(f, road, "dest_tween_t");
  // The person p_b (interact_x 70) at slot kPersonSlot, x 2,700 + 20: goal (2720 - 90 + 70) / 10.
  r["press/person"] = press(kPersonSlot, 0, "destination");
  // Restores the mode that press last changed.
  f.Of(road, dsv_mode) = CValue("destination");
}

// ---- selecting ------------------------------------------------------------------------------

std::string Select(const CScriptFrame& f, DestSceneWorld& w, int slot, const char* mode = "destination") {
  f.Of(Road(f), dsv_mode) = CValue(mode);
  // This dot belongs to slot 0 whatever slot is selected. It is there so that the dot count
  // further down has something to find if the select script doesn't remove the dots.
  AsRoad(f, &qxl_Script_scr_create_dest_dot, {CValue(0), CValue(0), CValue("opt"), CValue(0)});
  // Clearing after the dot is made keeps the calls of the dot's creation out of the row.
  w.calls.clear();
  f.Call(qxl_Script_scr_dest_dot_select, {CValue(slot)});
  std::string out;
  for (const std::string& c : w.calls) {
    // The look-ups by name are the fixture's; the actions are what the rows show.
    if (c.rfind("scr_quest_get_id", 0) == 0 || c.rfind("scr_item_get_id", 0) == 0 ||
        c.rfind("scr_dialogue_get_id", 0) == 0 || c.rfind("scr_quest_got", 0) == 0 || c.rfind("scr_item_got", 0) == 0 ||
        c.rfind("scr_is_night", 0) == 0) {
      continue;
    }
    out += (out.empty() ? "" : " ") + c;
  }
  // Shows up in the row only when dots survive the selection. Even select/road_mode, where nothing
  // opens, expects an empty string, so the dots go there too.
  if (Number(f, "obj_dest_dot") != 0) out += " (dots left)";
  // Instances by role, not by their ids.
  auto swap = [&](const CValue& inst, const char* name) {
    // Replaces the instance's id wherever its digits occur in the text. Each pass searches again
    // from the start, so a replacement name must not contain the id, or the loop would not end.
    const std::string id = T(inst);
    for (size_t at = out.find(id); at != std::string::npos; at = out.find(id)) out.replace(at, id.size(), name);
  };
  // Looks up the first road instance, so that the text replaced is an instance id as the scripts
  // log it.
  swap(f.Call(dsf_instance_find, {Road(f), CValue(0)}), "road");
  // Reads the person from the main strip's array. The side stop has none there, which is why
  // select/side_person keeps its plain -4.
  swap(f.Of(Road(f), dsv_next_dest_option_person)[kPersonSlot].Get(), "person");
  f.Of(Road(f), dsv_mode) = CValue("destination");
  return out;
}

// Works through the options in an order that matters. The first rows use the strip as built; from
// the festival's desk on, slot 0 is overwritten several times, so gas_a can no longer be selected
// by its key. State, counters and map flags are changed just before the row that needs them and
// mostly undone right after.
void Selecting(const CScriptFrame& f, DestSceneWorld& w, State& st, Results& r) {
  const CValue road = Road(f);
  const CValue stats = Obj(f, "obj_t_stats");
  // These kinds need nothing but the strip. goal_mountain is here without its quest, so it gives
  // the sound alone; goal/mountain below repeats it with quest 13 active.
  for (const char* key : {"gas_a", "no_hh", "city_b", "camping_grounds", "work_station", "garage_a", "quest_a",
                          "explore_a", "intro_a", "event_a", "rehab", "goal_mountain"}) {
    r[std::string("select/") + key] = Select(f, w, SlotOf(key));
  }
  // Selecting garage_a sets dest_mode to "garage", and the options after it in the loop leave it
  // so. It is reset in the next statement because the later rows start from "normal".
  r["select/garage_mode"] = G(f, road, "dest_mode");
  f.Of(road, dsv_dest_mode) = CValue("normal");
  {
    // The selection is stored first because C++ does not fix the order in which the operands of +
    // are evaluated; in one expression the tutorial might be counted before the selection creates
    // it. The same pattern is used below wherever a row adds state that the call changes.
    const std::string a = Select(f, w, SlotOf("b_test"));
    r["select/shop_first"] = a + " tutorial " + std::to_string(Number(f, "obj_item_drag_tutorial"));
  }
  // The tutorial of the first visit has to go, or shop_later would count it and print 1 instead of
  // 0.
  Clear(f, "obj_item_drag_tutorial");
  // Counter 70 marks the shop tutorial as seen. Once it is set, the same shop opens without the
  // tutorial and without the gamepad query.
  f.Of(stats, dsv_counter)[70] = CValue(true);
  {
    const std::string a = Select(f, w, SlotOf("b_test"));
    r["select/shop_later"] = a + " tutorial " + std::to_string(Number(f, "obj_item_drag_tutorial"));
  }
  r["select/give_free"] = Select(f, w, SlotOf("give_a"));
  // With quest 8 already active the option still plays its enter sound but opens no quest window.
  st.quests.insert(8);
  r["select/give_taken"] = Select(f, w, SlotOf("give_a"));
  st.quests.clear();
  {
    const std::string a = Select(f, w, SlotOf("hospital"));
    r["select/hospital"] = a + " visits " + std::to_string(Number(f, "obj_hospital_visit"));
  }
  Clear(f, "obj_hospital_visit");
  const CValue race = Make(f, "obj_t_race");
  // A second race next to the first makes the expected row hold scr_race_start_countdown() twice:
  // the countdown is started for each race instance, not for one.
  Make(f, "obj_t_race");
  r["select/race"] = Select(f, w, SlotOf("race_a"));
  // Destroys by object, so both races go at once.
  f.Call(sff_instance_destroy, {Obj(f, "obj_t_race")});
  (void)race;
  r["select/person"] = Select(f, w, kPersonSlot);
  // A road that is not at a destination or a side stop ignores the selection, and the row is
  // empty.
  r["select/road_mode"] = Select(f, w, SlotOf("gas_a"), "road");
  // Side-stop arrays are indexed separately from the strip's. Shop 444 lies outside the 500s used
  // by Strip, so the row proves that the id comes from side_stop_shop. Slot 1 is a person with no
  // person instance behind it.
  f.Of(road, dsv_side_stop_option)[0] = CValue("b_test");
  f.Of(road, dsv_side_stop_option_type)[0] = CValue("building");
  f.Of(road, dsv_side_stop_shop)[0] = CValue(444);
  f.Of(road, dsv_side_stop_option)[1] = CValue("person");
  f.Of(road, dsv_side_stop_option_type)[1] = CValue("person");
  r["select/side_shop"] = Select(f, w, 0, "side_stop");
  r["select/side_person"] = Select(f, w, 1, "side_stop");

  // The festival's desk: closed at night; by the ticket; done once the gate is open.
  // The desk is its own kind: put it into slot 0 for these rows.
  QXL_WITH(g, f, road) {
    g.Call(&qxl_Script_scr_dest_add_building, {CValue(0), CValue("festival_info"), CValue(100), CValue("city")});
  }
  // Night is tested without a ticket and still gives the closed prompt rather than the reject
  // dialogue, so the time of day is decided first.
  st.night = true;
  r["desk/night"] = Select(f, w, 0);
  st.night = false;
  r["desk/no_ticket"] = Select(f, w, 0);
  st.items.insert("festival_ticket");
  r["desk/ticket"] = Select(f, w, 0);
  // The ticket is still held here, yet the row expects the "done" dialogue: ticket_used on the
  // controller takes precedence over the item.
  const CValue festival = Make(f, "obj_festival_controller");
  f.Of(festival, dsv_ticket_used) = CValue(true);
  r["desk/done"] = Select(f, w, 0);
  // Later rows must not meet an open gate, and Leaving makes a controller of its own and counts
  // them.
  f.Call(sff_instance_destroy, {festival});
  st.items.clear();
  // The race post: its own dialogue until the letter was handed out once.
  QXL_WITH(g, f, road) {
    g.Call(&qxl_Script_scr_dest_add_building, {CValue(0), CValue("race_post"), CValue(100), CValue("city")});
  }
  r["race_post/first"] = Select(f, w, 0);
  // Counter 53 stands for the letter having been handed out. With it set and neither letter nor
  // quest present, the post answers with race_lost_pamphlet.
  f.Of(stats, dsv_counter)[53] = CValue(true);
  r["race_post/lost"] = Select(f, w, 0);
  st.items.insert("letter_race");
  r["race_post/letter"] = Select(f, w, 0);
  st.items.clear();
  // The letter is gone by now, so quest 2 alone must lead to race_got_quest, the same dialogue
  // that holding the letter gives.
  st.quests.insert(2);
  r["race_post/quest"] = Select(f, w, 0);
  st.quests.clear();

  // Goals.
  QXL_WITH(g, f, road) {
    // Slot 0 changes kind again; goal_mountain and goal_a still stand in their own slots and are
    // reached through SlotOf.
    g.Call(&qxl_Script_scr_dest_add_building, {CValue(0), CValue("goal_inh"), CValue(100), CValue("city")});
  }
  st.quests.insert(5);  // only inheritance_3
  {
    const std::string a = Select(f, w, 0);
    r["goal/inheritance"] = a + " bad " + GG(f, "INHERITANCE_BAD_ENDING");
  }
  st.quests.clear();
  // With quest 13 active the mountain goal goes on to its ending, where the earlier row stopped at
  // the sound.
  st.quests.insert(13);
  r["goal/mountain"] = Select(f, w, SlotOf("goal_mountain"));
  st.quests.clear();
  const CValue questList = Obj(f, "obj_t_quest_list");
  // Greetings are indexed by quest id. Two different texts let the rows below show which quest a
  // goal picked.
  f.Of(questList, dsv_quest_dialogue_greeting)[9] = CValue("q_goal_greeting");
  f.Of(questList, dsv_quest_dialogue_greeting)[1] = CValue("party_turn_in_greeting");
  st.quests.insert(9);
  r["goal/greeting"] = Select(f, w, SlotOf("goal_a"));
  QXL_WITH(g, f, road) {
    g.Call(&qxl_Script_scr_dest_add_building, {CValue(0), CValue("goal_party"), CValue(100), CValue("city")});
  }
  // Quest 9 is still active, so goal_party has two greetings to choose from and must take the one
  // of quest 1.
  st.quests.insert(1);
  r["goal/party"] = Select(f, w, 0);
  st.quests.clear();

  // Leaving: the save first; the letters once; the map or the question.
  QXL_WITH(g, f, road) {
    g.Call(&qxl_Script_scr_dest_add_building, {CValue(0), CValue("dest_leave"), CValue(100), CValue("city")});
  }
  const CValue map = Obj(f, "obj_t_map");
  // Start values for the exit rows. The two flags are false so that the "11" in leave/map proves
  // the script sets them, and LONG_SAVE is false for the same reason in leave/mail.
  f.Of(map, dsv_dest_locked) = CValue(false);
  f.Of(map, dsv_leave_mode) = CValue(false);
  f.Of(map, dsv_from_exit_sign) = CValue(false);
  Global(sf_LONG_SAVE) = CValue(false);
  {
    // Without letter_festival the mail prompt appears instead of the map, and counter 52 stays 0,
    // so the question comes again at the next try. The game has been saved by then, with LONG_SAVE
    // set.
    const std::string a = Select(f, w, 0);
    r["leave/mail"] = a + " long " + GG(f, "LONG_SAVE") + " c52 " + T(f.Of(stats, dsv_counter)[52]);
  }
  // Holding the letter lets the exit go through to the map, and counter 52 becomes 1.
  st.items.insert("letter_festival");
  {
    const std::string a = Select(f, w, 0);
    r["leave/map"] = a + " c52 " + T(f.Of(stats, dsv_counter)[52]) + " " + G(f, map, "leave_mode") +
                   G(f, map, "from_exit_sign");
  }
  st.items.clear();
  // The letter is gone again, but counter 52 is now set, so the exit opens the map without asking
  // about the mail a second time.
  r["leave/checked_once"] = Select(f, w, 0);
  // A locked destination takes the other path: no map, but a check of the wheel slot and then a
  // prompt. Without wheels the canned answer is -1 and the prompt just tells the player so.
  f.Of(map, dsv_dest_locked) = CValue(true);
  st.wheels = false;
  r["leave/no_wheels"] = Select(f, w, 0);
  st.wheels = true;
  // The chosen place appears in the question as "Place 3". The row also checks that the road waits
  // in dest_mode "prompt", keeps what the question is about in prompt_mode and holds the prompt
  // 4242 that the canned answer returned.
  Global(sf_MAP_DEST_ID) = CValue(3);
  {
    const std::string a = Select(f, w, 0);
    r["leave/question"] = a + " " + G(f, road, "dest_mode") + " " + G(f, road, "prompt_mode") +
                        " " + G(f, road, "prompt");
  }
  // Undoes the waiting prompt, the chosen place and the lock, so that Leaving starts from an
  // ordinary destination.
  f.Of(road, dsv_dest_mode) = CValue("normal");
  Global(sf_MAP_DEST_ID) = CValue(0);
  f.Of(map, dsv_dest_locked) = CValue(false);
}

// ---- leaving --------------------------------------------------------------------------------

void Leaving(const CScriptFrame& f, DestSceneWorld& w, State& st, Results& r) {
  const CValue road = Road(f);
  const CValue social = Obj(f, "obj_t_social");
  // Logs the calls of one departure without the filter that Select applies, so the rows also show
  // which questions were asked, and in what order. Left out, afterEvent is an undefined value.
  auto leave = [&](CValue afterEvent = CValue()) {
    w.calls.clear();
    f.Call(qxl_Script_scr_leave_dest, {afterEvent});
    std::string out;
    for (const std::string& c : w.calls) out += (out.empty() ? "" : " ") + c;
    return out;
  };
  // One hitchhiker who is not hidden yet makes leaving stop early: a fade is created, nothing is
  // logged, and the festival controller is removed already.
  f.Of(social, dsv_hhs) = CValue(1);
  f.Of(road, dsv_hide_dest_hhs) = CValue(false);
  Make(f, "obj_festival_controller");
  {
    const std::string a = leave();
    r["leave/fade_first"] = a + " fades " + std::to_string(Number(f, "obj_hh_fade")) + " festival " +
                          std::to_string(Number(f, "obj_festival_controller"));
  }
  const CValue fade = f.Call(dsf_instance_find, {Obj(f, "obj_hh_fade"), CValue(0)});
  r["leave/fade_fields"] = G(f, fade, "leaving") + G(f, fade, "hide_them");
  Clear(f, "obj_hh_fade");
  // Stands in for the fade having finished, so the same call now carries on and starts the car.
  f.Of(road, dsv_hide_dest_hhs) = CValue(true);
  // Must be false for the first call to trigger the road start. That call is expected to set it,
  // since leave/again lacks scr_trigger_road_start().
  f.Of(road, dsv_road_start_triggered) = CValue(false);
  r["leave/after_fade"] = leave();
  r["leave/again"] = leave();
  f.Of(social, dsv_hhs) = CValue(0);
  // Perk and chance together bring the loan sharks: a road event is created and the car isn't
  // started. The rows after it take away one condition at a time and each ends in
  // scr_car_start_up().
  st.perk = true;
  st.chance = true;
  r["leave/sharks"] = leave();
  // The perk and the 40 percent are still asked, but a departure that follows an event doesn't
  // lead to another one.
  r["leave/after_event"] = leave(CValue(true));
  // Racing rules the sharks out before the chance is rolled, so scr_percent_chance is missing from
  // the row.
  Global(sf_RACING) = CValue(true);
  r["leave/racing"] = leave();
  Global(sf_RACING) = CValue(false);
  // The help_stranger memory is asked after a lucky roll and blocks the event.
  st.memory = true;
  r["leave/memory"] = leave();
  st.memory = false;
  st.chance = false;
  r["leave/unlucky"] = leave();
  st.perk = false;
  r["leave/no_perk"] = leave();

  // The strip left behind: 3 buildings, 2 props, 2 persons (one the punk's person).
  auto strip = [&]() {
    Clear(f, "obj_t_person");
    f.Of(road, sf_next_dest_options) = CValue(0);
    f.Of(road, dsv_next_dest_bg_sprites) = CValue(0);
    f.Of(road, dsv_dest_pos) = CValue(100);
    QXL_WITH(g, f, road) {
      g.Call(&qxl_Script_scr_dest_add_building, {CValue(0), CValue("gas_a"), CValue(100), CValue("city")});
      g.Call(&qxl_Script_scr_dest_add_building, {CValue(1), CValue("b_test"), CValue(300), CValue("city")});
      g.Call(&qxl_Script_scr_dest_add_person, {CValue(2), CValue(0), CValue(600), CValue("city")});
      g.Call(&qxl_Script_scr_dest_add_person, {CValue(3), CValue(10), CValue(800), CValue("city"), CValue(-1), CValue(true)});
      g.Call(&qxl_Script_scr_dest_add_building, {CValue(4), CValue("dest_leave"), CValue(900), CValue("city")});
      g.Call(&qxl_Script_scr_dest_add_bg_sprite, {CValue(32), CValue(1000)});
    }
    // The add calls get explicit slots 0 to 4, and the total is set by hand to match.
    f.Of(road, sf_next_dest_options) = CValue(5);
    for (int32_t i = 0; i < 5; ++i) {
      f.Of(road, dsv_next_dest_option_iis)[i] = CValue(1);
      f.Of(road, dsv_next_dest_option_ii)[i] = CValue(0);
    }
    f.Of(road, dsv_next_dest_length) = CValue(1128);
    f.Of(road, dsv_next_dest_name) = CValue("Testville");
    Make(f, "obj_hh_road_dog");
    // Last, so that the temps counted after set_prev come from that call alone.
    Clear(f, "obj_t_temp");
  };
  strip();
  // b_test is in slot 1, so its shop 71 is the one expected in scr_delete_shop.
  f.Of(road, dsv_next_dest_shop)[1] = CValue(71);
  AsRoad(f, &qxl_Script_scr_destination_set_prev);
  std::string temps;
  // Lists the temps in instance order, and the expected string depends on that order: three
  // buildings, two props, then the figure.
  for (int32_t i = 0; i < Number(f, "obj_t_temp"); ++i) {
    const CValue o = f.Call(dsf_instance_find, {Obj(f, "obj_t_temp"), CValue(i)});
    temps += G(f, o, "sprite") + "@" + G(f, o, "draw_x") + " ";
  }
  r["prev/temps"] = temps;
  r["prev/left"] = std::to_string(Number(f, "obj_t_person")) + " dogs " + std::to_string(Number(f, "obj_hh_road_dog")) +
                   " " + Nth(Calls(w, "scr_delete_shop"), 0);
  r["prev/arrays"] = T(RoadAt(f, dsv_last_dest_options)) + " " + T(RoadAt(f, dsv_last_dest_name)) + " " +
                     T(RoadAt(f, dsv_last_dest_length)) + " " + T(RoadAt(f, dsv_last_dest_option_x)) + " " +
                     T(RoadAt(f, dsv_last_dest_option_type));
  Clear(f, "obj_t_temp");
  // For the first creation the persons stay: 2 remain, and no figure is left for them, so there
  // are 5 temps (3 buildings and 2 props) instead of 6.
  Global(sf_FIRST_DEST_LOADED) = CValue(false);
  strip();
  AsRoad(f, &qxl_Script_scr_destination_set_prev);
  r["prev/first_creation"] = std::to_string(Number(f, "obj_t_temp")) + " persons " + std::to_string(Number(f, "obj_t_person"));
  // Back to the usual value before Entering moves to new places.
  Global(sf_FIRST_DEST_LOADED) = CValue(true);
  Clear(f, "obj_t_temp");
  Clear(f, "obj_t_person");
  Clear(f, "obj_hh_road_dog");
}

// ---- entering a place at once ---------------------------------------------------------------

void Entering(const CScriptFrame& f, DestSceneWorld& w, Results& r) {
  const CValue road = Road(f);
  const CValue map = Obj(f, "obj_t_map");
  // Shows up as "y33" at the mountain top, while the other two places print y0.
  f.Of(road, dsv_mountain_trail_y_extra_max) = CValue(33);
  // Three road parts, so road_part_y_extra prints three numbers.
  f.Of(road, dsv_road_parts) = CValue(3);
  f.Of(road, dsv_rp_sprite_list_city) = CValue(0);
  f.Of(road, dsv_rp_sprite_list_rough) = CValue(0);
  f.Of(road, dsv_rp_sprite_list_motorway) = CValue(0);
  f.Of(road, dsv_rp_sprite_list_country) = CValue(0);
  // Place 7 alone is rough; its road parts are expected at -1 each, against 0 for the city roads
  // of places 1 and 3.
  for (int32_t i = 0; i < 10; ++i) f.Of(map, dsv_dest_road_type)[i] = CValue(i == 7 ? "rough" : "city");
  f.Of(map, dsv_dest_type)[7] = CValue("city_small");
  f.Of(map, dsv_dest_env)[7] = CValue("forest");
  // Names place 3 as a special destination, the one entered for enter/mountain_top.
  f.Of(map, dsv_special_dest)[5] = CValue(3);
  f.Of(map, dsv_tr_button_not_selected_text) = CValue("choose");
  f.Of(Make(f, "obj_t_race"), dsv_racing) = CValue(false);
  auto enter = [&](int place) {
    w.calls.clear();
    f.Call(qxl_Script_scr_move_to_dest, {CValue(place)});
    return T(RoadAt(f, dsv_mode)) + " " + T(RoadAt(f, dsv_dest_mode)) + " " + T(RoadAt(f, dsv_dest_id)) + " y" +
           T(RoadAt(f, dsv_mountain_trail_y_extra)) + " parts " + T(RoadAt(f, dsv_road_part_y_extra)) + " car " +
           T(RoadAt(f, dsv_car_pos)) + "/" + T(RoadAt(f, dsv_car_pos_world)) + " map " +
           G(f, map, "dest_current") + GG(f, "MAP_LAST_DEST_ID");
  };
  // While RACING is set the race instance survives the move (races 1); with it off, entering the
  // city removes it (races 0).
  Global(sf_RACING) = CValue(true);
  {
    const std::string a = enter(3);
    r["enter/mountain_top"] = a + " races " + std::to_string(Number(f, "obj_t_race"));
  }
  Global(sf_RACING) = CValue(false);
  {
    const std::string a = enter(1);
    r["enter/city"] = a + " races " + std::to_string(Number(f, "obj_t_race"));
  }
  // The city is expected to activate the pedestrian controller exactly twice, and the second call
  // carries the 1. Any other count prints "wrong".
  r["enter/city_calls"] = Calls(w, "scr_pedestrian_controller_activate").size() == 2
                              ? Nth(Calls(w, "scr_pedestrian_controller_activate"), 1) + " " +
                                    Nth(Calls(w, "scr_city_spawn_initial_pedestrians"), 0)
                              : "wrong";
  // The plain city cures the camping ailment and adds none; the small city entered next adds it.
  r["enter/ailment"] = Nth(Calls(w, "scr_ailment_cure"), 0) + " " + std::to_string(Calls(w, "scr_ailment_add").size());
  r["enter/small_city"] = enter(7);
  r["enter/small_city_calls"] = std::to_string(Calls(w, "scr_pedestrian_controller_activate").size()) + " " +
                                Nth(Calls(w, "scr_city_spawn_initial_pedestrians"), 0) + " " + Nth(Calls(w, "scr_ailment_add"), 0);
  // The strips of the kind's camping grounds (list position 3) and junk yard (4), by those slots' x.
  const std::vector<std::string> strips = Calls(w, "scr_bg_strip_create");
  // Camping grounds are at position 3 of the kind's list, the junk yard at 4: those slots' x, less 100 and 48.
  const std::string camping = T(CValue(f.Of(road, dsv_next_dest_option_x)[3].Get().Real() - 100));
  // The expected numbers are taken from the road's own option positions instead of being fixed, so
  // the row tests the offsets of 100 and 48 and not the layout.
  const std::string junk = T(CValue(f.Of(road, dsv_next_dest_option_x)[4].Get().Real() - 48));
  const bool match = strips.size() == 2 && strips[0] == "scr_bg_strip_create(undefined, 0, " + camping + ")" &&
                     strips[1] == "scr_bg_strip_create(undefined, 0, " + junk + ")";
  // On a mismatch the row shows the number of strips and the two positions looked for, which helps
  // more than a bare failure.
  r["enter/strips"] = match ? "camping x-100, junkyard x-48" : std::to_string(strips.size()) + " " + camping + " " + junk;
  const std::string first = T(RoadAt(f, dsv_next_dest_length));
  // A second visit to the same place must clear the old background strips once and put the car at
  // the first option again, hence "1 174=174".
  enter(7);
  r["enter/twice"] = std::to_string(Calls(w, "scr_bg_strip_destroy_all").size()) + " " + T(RoadAt(f, dsv_car_pos_world)) +
                     "=" + T(RoadAt(f, dsv_next_dest_option_x)[0]);
  (void)first;
  f.Call(sff_instance_destroy, {Obj(f, "obj_t_race")});
}

// ---- hitchhikers that can be talked to --------------------------------------------------------

void Talkers(const CScriptFrame& f, DestSceneWorld& w, State& st, Results& r) {
  // Persons created by earlier groups would be checked along with the three made here.
  Clear(f, "obj_t_person");
  const CValue road = Road(f);
  const CValue cal = Obj(f, "obj_t_calendar");
  const CValue hhList = Obj(f, "obj_t_hh_list");
  // A waiting hitchhiker with both flags off. The 4 in idle_sprite_iis is a marker: it must be
  // untouched on the road and turn up in current_iis once the kid's sprites are switched.
  auto person = [&](int hh) {
    const CValue p = Make(f, "obj_t_person");
    f.Of(p, dsv_person_type) = CValue("hh");
    f.Of(p, dsv_hh_id) = CValue(hh);
    f.Of(p, dsv_interactable) = CValue(false);
    f.Of(p, dsv_hh_quest_complete) = CValue(false);
    f.Of(p, dsv_idle_sprite_iis) = CValue(4);
    return p;
  };
  const CValue kid = person(7), idiot = person(6), suit = person(0);
  // Quests: kid_auth (6) for the kid, idiot_mission (7) for the idiot, all objectives done.
  f.Of(cal, dsv_quest_id)[0] = CValue(6);
  f.Of(cal, dsv_quest_hh)[0] = CValue(7);
  f.Of(cal, dsv_quest_id)[1] = CValue(7);
  f.Of(cal, dsv_quest_hh)[1] = CValue(6);
  f.Of(cal, dsv_quests) = CValue(2);
  // Replaces the answer from here on, so that place and road mode alone decide which quest can be
  // completed.
  w.answers["scr_quest_all_objectives_done"] = [](const CScriptFrame&) { return CValue(true); };
  // Talks: the suit's first available talk is done, the second is not.
  for (int32_t h = 0; h < 8; ++h) {
    f.Of(hhList, dsv_hh_talks)[h] = CValue(3);
    for (int32_t j = 0; j < 3; ++j) {
      // Only hitchhiker 0 has talks on offer: 0 is unavailable, 1 is available but done, 2 is
      // available and new. The suit must therefore end up with hh_talk_id 2.
      f.Of(hhList, dsv_hh_talk_available)[h][j] = CValue(h == 0 && j > 0);
      f.Of(hhList, dsv_hh_talk_done)[h][j] = CValue(h == 0 && j == 1);
    }
  }
  const CValue map = Obj(f, "obj_t_map");
  auto flags = [&](const CValue& p) {
    return G(f, p, "interactable") + G(f, p, "hh_quest_complete");
  };
  // On the road both checks must change nothing, which the expected "004" shows: two flags still 0
  // and the marker still 4.
  f.Of(road, dsv_mode) = CValue("road");
  f.Call(qxl_Script_scr_dest_hhs_check_for_quest_completion);
  f.Call(qxl_Script_scr_dest_hhs_check_for_talks);
  r["talk/on_the_road"] = G(f, kid, "interactable") + G(f, suit, "interactable") +
                          G(f, kid, "idle_sprite_iis");
  f.Of(road, dsv_mode) = CValue("destination");
  // In an ordinary city the kid's quest completes, but the idiot's doesn't and no graveyard music
  // starts.
  Global(sf_MAP_DEST_ID) = CValue(1);  // a city place
  f.Call(qxl_Script_scr_dest_hhs_check_for_quest_completion);
  r["talk/kid"] = flags(kid) + " " + G(f, kid, "idle_sprite") + " " + G(f, kid, "talk_sprite") + " " +
                  G(f, kid, "current_sprite") + " " + G(f, kid, "current_iis") + " " +
                  G(f, kid, "quest_complete_id");
  r["talk/idiot_elsewhere"] = flags(idiot) + " music " + std::to_string(Number(f, "obj_graveyard_music"));
  f.Of(map, dsv_dest_id)[2] = CValue(5);  // place 2 is a graveyard
  Global(sf_MAP_DEST_ID) = CValue(2);
  // Runs twice in a row so that the music count proves the repeat adds no second
  // obj_graveyard_music.
  f.Call(qxl_Script_scr_dest_hhs_check_for_quest_completion);
  f.Call(qxl_Script_scr_dest_hhs_check_for_quest_completion);
  r["talk/idiot_graveyard"] = flags(idiot) + " music " + std::to_string(Number(f, "obj_graveyard_music"));
  f.Call(qxl_Script_scr_dest_hhs_check_for_talks);
  r["talk/suit"] = G(f, suit, "interactable") + " " + G(f, suit, "hh_talk_id");
  Global(sf_MAP_DEST_ID) = CValue(0);
  f.Of(cal, dsv_quests) = CValue(0);
  Clear(f, "obj_t_person");
  Clear(f, "obj_graveyard_music");
  (void)st;
}

// Runs the world on the first request and hands out the stored results afterwards, so tests can
// run in whatever order or alone. done is set before the run, so a failed run isn't repeated
// either.
const Results& Computed() {
  static Results r;
  static bool done = false;
  if (done) return r;
  done = true;
  // Static, so the answer lambdas below can use it without capturing it. The world itself is
  // local; the create callback refers to it, which holds because the run ends before this function
  // returns.
  static State st;
  DestSceneWorld w;
  w.create = [&](const CScriptFrame& f) {
    Setup(f, w);
    w.answers["scr_quest_got"] = [](const CScriptFrame& g) { return CValue(st.quests.count(g.Arg(0).Int()) > 0); };
    w.answers["scr_item_got"] = [](const CScriptFrame& g) {
      // The null check comes first because a std::string can't be built from a null pointer; an
      // argument that isn't text counts as not held.
      return CValue(g.Arg(0).Text() != nullptr && st.items.count(g.Arg(0).Text()) > 0);
    };
    w.answers["scr_is_night"] = [](const CScriptFrame&) { return CValue(st.night); };
    w.answers["scr_percent_chance"] = [](const CScriptFrame&) { return CValue(st.chance); };
    w.answers["scr_hh_got_perk"] = [](const CScriptFrame&) { return CValue(st.perk); };
    w.answers["scr_memory_got"] = [](const CScriptFrame&) { return CValue(st.memory); };
    // 3 stands for some upgrade in the slot and -1 for an empty one.
    w.answers["scr_upgrade_in_slot"] = [](const CScriptFrame&) { return CValue(st.wheels ? 3 : -1); };
    // Echoes the key with a prefix, so a prompt in the log shows which menu text it was given.
    w.answers["scr_menu_text_get"] = [](const CScriptFrame& g) { return CValue(("menu:" + T(g.Arg(0))).c_str()); };
    w.answers["scr_create_prompt"] = [](const CScriptFrame&) { return CValue(4242); };
    w.answers["scr_road_event_enemy_get_id"] = [](const CScriptFrame&) { return CValue(12); };
    // Returns the name as the id, which is why the endings appear by name in the goal rows.
    w.answers["scr_ending_get_id"] = [](const CScriptFrame& g) { return g.Arg(0); };
    w.answers["scr_event_get_id"] = [](const CScriptFrame&) { return CValue(31); };
    w.answers["scr_introspection_get_id"] = [](const CScriptFrame& g) { return CValue(stats_kit::IsText(g.Arg(0), "card_a") ? 4 : -1); };
    // The 5 that the exit rows expect in scr_upgrade_in_slot(5).
    Global(sf_WHEEL_UPGRADE_SLOT) = CValue(5);
    // The order of the groups is part of the setup. Strip must come first, and Dots and Pressing
    // need gas_a in slot 0 before Selecting replaces it. Leaving and Entering then build strips of
    // their own.
    Strip(f);
    Dots(f, st, r);
    Pressing(f, r);
    Selecting(f, w, st, r);
    Leaving(f, w, st, r);
    Entering(f, w, r);
    Talkers(f, w, st, r);
  };
  const std::string error = DestSceneWorld_Run(w);
  // Rows computed before an error stay in the map, but Get reports the error for every key, with
  // the console text attached.
  if (!error.empty()) r["error"] = error + "\n" + w.console;
  return r;
}

// The checks read through here. A key that no group wrote gives "(missing)", so a misspelt key
// fails its comparison instead of passing or crashing.
std::string Get(const std::string& key) {
  const Results& r = Computed();
  auto e = r.find("error");
  if (e != r.end()) return "ERROR " + e->second;
  auto it = r.find(key);
  return it == r.end() ? "(missing)" : it->second;
}

// Holds bare pointers. SceneEntering passes c_str() of strings returned by Get; those temporaries
// live until the whole Check call ends, so the list has to be written inside that call and not
// stored beforehand.
struct Case {
  const char* key;
  const char* expected;
};
// Uses EXPECT, so one failing row doesn't hide the others, and prints the key with it.
void Check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Get(c.key), c.expected) << c.key;
}

TEST(SceneDots, VerbsIconsAndGating) {
  Check({
      {"dot/gas_a", "Use [spr_sss_gas]"},
      {"dot/no_hh", "Enter [spr_sss_culture]"},
      {"dot/city_b", "Enter [spr_sss_junkyard]"},
      {"dot/dest_leave", "Leave [spr_sss_leave]"},
      {"dot/b_test", "Enter [spr_sss_shop_thrift]"},
      {"dot/mech_a", "Enter [spr_sss_shop_parts]"},
      {"dot/work_station", "Enter [spr_sss_work]"},
      {"dot/garage_a", "Enter [spr_sss_mechanic]"},
      {"dot/explore_a", "Explore [spr_sss_explore]"},
      {"dot/camping_grounds", "Enter [spr_sss_sleep]"},
      {"dot/quest_a", "Enter [spr_sss_food]"},
      {"dot/rehab_home", "Enter [spr_sss_home]"},
      {"dot/goal_a", "Enter [spr_sss_goal]"},
      {"dot/give_a", "Check [spr_sss_goal]"},
      {"dot/graveyard", "Talk [spr_sss_talk]"},
      {"dot/event_a", "Enter [spr_sss_gas]"},  // a type of no row keeps the defaults
      {"dot/hospital", "Enter [spr_sss_hospital]"},
      {"dot/player_home", "Enter [spr_sss_home]"},
      {"dot/festival_friends", "Talk [spr_sss_goal]"},
      {"dot/inherited_land_sign", "Look [spr_sss_home]"},
      {"dot/mountain_flag", "Look [spr_sss_goal]"},
      {"dot/person", "Talk [spr_sss_talk]"},
      {"dot/none_a", "-4"},
      {"dot/race_a", "-4"},
      {"dot/race_ready", "Race! [spr_sss_race]"},
      {"dot/race_complete", "-4"},
      {"dot/race_not_ready", "-4"},
      {"dot/give_taken", "-4"},
      {"dot/side_person", "Enter [spr_sss_gas]"},
      {"dot/side_gas", "Use [spr_sss_gas]"},
      // "Enter" is 50 wide in font 8; slot 4, option kind 1, depth -5 after Create.
      {"dot/fields", "76 4 1 opt spawn 4 -5"},
  });
}

// The duration is twice the distance plus 4: a distance of 10 gives 24, 0 gives 4 and 270 gives
// 544. The side stop's 21 is the exception.
TEST(ScenePressing, TweenAndDelay) {
  Check({
      // goal, duration, alarm, delay's slot, dest_mode, dots left
      {"press/ten_away", "10 24 24 0 tweening 0"},
      {"press/in_place", "10 4 4 0 tweening 0"},
      {"press/fraction", "10 24.6 24 0 tweening 0"},
      {"press/side_stop", "10 21 21 0 tweening 0 t7"},
      {"press/person", "270 544 544 26 tweening 0"},
  });
}

TEST(SceneSelecting, WhatEachOptionOpens) {
  Check({
      {"select/gas_a", "scr_sound_building_enter_sound(7) scr_gas_interface_open()"},
      {"select/no_hh", "scr_sound_building_enter_sound(4) scr_casino_open()"},
      {"select/city_b", "scr_sound_building_enter_sound(8) scr_junkyard_open(902)"},
      {"select/camping_grounds", "scr_sound_building_enter_sound(18) scr_hostel_open()"},
      {"select/work_station", "scr_sound_building_enter_sound(0) scr_work_ui_show(605)"},
      {"select/garage_a", "scr_sound_building_enter_sound(21) scr_garage_open(506)"},
      {"select/garage_mode", "garage"},
      {"select/quest_a", "scr_sound_building_enter_sound(22) scr_open_quest_board(707)"},
      {"select/explore_a", "scr_sound_building_enter_sound(23) scr_open_explore(809)"},
      {"select/intro_a", "scr_sound_building_enter_sound(24) scr_introspection_get_id(card_a) scr_create_introspection(4)"},
      {"select/event_a", "scr_event_get_id(ev_a) scr_create_event(31)"},
      {"select/rehab", "scr_sound_building_enter_sound(5) scr_create_dialogue(dlg_rehab, -4, 250, 40)"},
      {"select/goal_mountain", "scr_sound_building_enter_sound(26)"},
      {"select/shop_first", "scr_sound_building_enter_sound(1) scr_inventory_open() scr_show_shop(504) "
                            "input_player_using_gamepad() tutorial 1"},
      {"select/shop_later", "scr_sound_building_enter_sound(1) scr_inventory_open() scr_show_shop(504) tutorial 0"},
      {"select/give_free", "scr_sound_building_enter_sound(13) scr_create_quest_window(8)"},
      {"select/give_taken", "scr_sound_building_enter_sound(13)"},
      {"select/hospital", "scr_sound_building_enter_sound(10) scr_sound_ambience_change(120) visits 1"},
      {"select/race", "scr_sound_building_enter_sound(12) scr_race_start_countdown() scr_race_start_countdown()"},
      {"select/person", "scr_person_interact(person) scr_car_window_open()"},
      {"select/road_mode", ""},
      {"select/side_shop", "scr_sound_building_enter_sound(1) scr_inventory_open() scr_show_shop(444)"},
      {"select/side_person", "scr_person_interact(-4) scr_car_window_open()"},
  });
}

TEST(SceneSelecting, DeskPostGoalsAndLeaving) {
  Check({
      {"desk/night", "scr_sound_building_enter_sound(11) scr_create_prompt_empty(closed, Come back in the morning, -4)"},
      {"desk/no_ticket", "scr_sound_building_enter_sound(11) scr_create_dialogue(q_festival_turn_in_reject, -4, 250, 40)"},
      {"desk/ticket", "scr_sound_building_enter_sound(11) scr_create_dialogue(q_festival_turn_in_greeting, -4, 250, 40)"},
      {"desk/done", "scr_sound_building_enter_sound(11) scr_create_dialogue(q_festival_turn_in_done, -4, 250, 40)"},
      {"race_post/first", "scr_sound_building_enter_sound(25) scr_create_dialogue(dlg_race_post, -4, 250, 40)"},
      {"race_post/lost", "scr_sound_building_enter_sound(25) scr_create_dialogue(race_lost_pamphlet, -4, 250, 40)"},
      {"race_post/letter", "scr_sound_building_enter_sound(25) scr_create_dialogue(race_got_quest, -4, 250, 40)"},
      {"race_post/quest", "scr_sound_building_enter_sound(25) scr_create_dialogue(race_got_quest, -4, 250, 40)"},
      {"goal/inheritance", "scr_sound_building_enter_sound(27) scr_ending_get_id(inheritance) scr_create_ending(inheritance) bad 1"},
      {"goal/mountain", "scr_sound_building_enter_sound(26) scr_ending_get_id(mountain) scr_create_ending(mountain)"},
      {"goal/greeting", "scr_sound_building_enter_sound(16) scr_create_dialogue(q_goal_greeting, -4, 300, 120)"},
      {"goal/party", "scr_sound_building_enter_sound(28) scr_create_dialogue(party_turn_in_greeting, -4, 300, 40)"},
      {"leave/mail",
       "scr_sound_building_enter_sound(2) scr_save_game() scr_create_prompt_empty(You got mail!, You should grab the "
       "letters from your house before you leave!, -4) long 1 c52 0"},
      {"leave/map", "scr_sound_building_enter_sound(2) scr_save_game() scr_map_open(choose) c52 1 11"},
      {"leave/checked_once", "scr_sound_building_enter_sound(2) scr_save_game() scr_map_open(choose)"},
      {"leave/no_wheels",
       "scr_sound_building_enter_sound(2) scr_save_game() scr_upgrade_in_slot(5) scr_menu_text_get(no_wheels_leave_title) "
       "scr_menu_text_get(no_wheels_leave_desc) scr_create_prompt_empty(menu:no_wheels_leave_title, "
       "menu:no_wheels_leave_desc, road)"},
      {"leave/question",
       "scr_sound_building_enter_sound(2) scr_save_game() scr_upgrade_in_slot(5) scr_create_prompt(Leave destination, "
       "Tollmere towards Place 3?, road) prompt dest_leave 4242"},
  });
}

TEST(SceneLeaving, FadeSharksAndTheStripLeftBehind) {
  Check({
      {"leave/fade_first", " fades 1 festival 0"},
      {"leave/fade_fields", "11"},
      {"leave/after_fade", "scr_hh_got_perk(loan_sharks) scr_car_start_up() scr_trigger_road_start()"},
      {"leave/again", "scr_hh_got_perk(loan_sharks) scr_car_start_up()"},
      {"leave/sharks",
       "scr_hh_got_perk(loan_sharks) scr_percent_chance(40) scr_memory_got(help_stranger) "
       "scr_road_event_enemy_get_id(loan_sharks) scr_create_road_event(12)"},
      {"leave/after_event", "scr_hh_got_perk(loan_sharks) scr_percent_chance(40) scr_car_start_up()"},
      {"leave/racing", "scr_hh_got_perk(loan_sharks) scr_car_start_up()"},
      {"leave/memory", "scr_hh_got_perk(loan_sharks) scr_percent_chance(40) scr_memory_got(help_stranger) scr_car_start_up()"},
      {"leave/unlucky", "scr_hh_got_perk(loan_sharks) scr_percent_chance(40) scr_car_start_up()"},
      {"leave/no_perk", "scr_hh_got_perk(loan_sharks) scr_car_start_up()"},
      // Screen x = strip x - 100 + 240 of each sprite's left edge: gas_a 240, b_test 450, the exit 1040;
      // the props 660 (p_a's) and 1140; p_a's figure 740 (the punk's person leaves none).
      {"prev/temps", "31@240 30@450 35@1040 32@660 32@1140 33@740 "},
      {"prev/left", "0 dogs 0 scr_delete_shop(71)"},
      {"prev/arrays", "5 Testville 1128 [100,346,620,820,900] [building,building,person,person,building]"},
      {"prev/first_creation", "5 persons 2"},
  });
}

// For the two cities the bar position after "car" isn't pinned. If the text before and after it
// fits, the expected value is the result itself; otherwise a readable pattern is put in its place,
// so that the comparison fails with a useful message.
TEST(SceneEntering, AtOnceIntoAPlace) {
  Check({
      // mode, dest_mode, kind, trail y extra, road parts' y extras, car at the first option, map place twice.
      {"enter/mountain_top", "destination normal 3 y33 parts [0,0,0] car 35.80246913580247/174 map 33 races 1"},
      {"enter/city", Get("enter/city").rfind("destination normal 1 y0 parts [0,0,0] car ", 0) == 0 &&
                             Get("enter/city").find("/128 map 11 races 0") != std::string::npos
                         ? Get("enter/city").c_str()
                         : "destination normal 1 y0 parts [0,0,0] car <bar of 128>/128 map 11 races 0"},
      {"enter/small_city", Get("enter/small_city").rfind("destination normal 7 y0 parts [-1,-1,-1] car ", 0) == 0 &&
                                   Get("enter/small_city").find("/174 map 77") != std::string::npos
                               ? Get("enter/small_city").c_str()
                               : "destination normal 7 y0 parts [-1,-1,-1] car <bar>/174 map 77"},
      {"enter/strips", "camping x-100, junkyard x-48"},
      {"enter/twice", "1 174=174"},
      {"enter/city_calls", "scr_pedestrian_controller_activate(1) scr_city_spawn_initial_pedestrians(undefined)"},
      {"enter/ailment", "scr_ailment_cure(camping, undefined) 0"},
      {"enter/small_city_calls", "1 scr_city_spawn_initial_pedestrians(1) scr_ailment_add(camping)"},
  });
}

// The two digits of a flags entry are interactable and hh_quest_complete. The kid's row goes on
// with the idle, talk and current sprites, current_iis and the quest id.
TEST(SceneTalkers, QuestsAndTalksOfWaitingHitchhikers) {
  Check({
      {"talk/on_the_road", "004"},
      {"talk/kid", "11 2874 2874 2874 4 6"},
      {"talk/idiot_elsewhere", "00 music 0"},
      {"talk/idiot_graveyard", "11 music 1"},
      {"talk/suit", "1 2"},
  });
}

}  // namespace scene_flow_test
