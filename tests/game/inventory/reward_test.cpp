// Giving and using items on the real inventory: where an award lands in the
// outside area and how the inventory comes up for it, what reward strings
// apply and record, what using an item does, the discard and macgyver
// counters and the broken glasses; the glovebox's drawing and its lid on
// the recorded drawing calls. Other parts' scripts stand in and log
// their calls; each test checks its whole table of cases in one world.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/GridKit.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"
#include "game/inventory/RewardScripts.h"
#include "tests/game/inventory/screen_world.h"

namespace reward_test {

using screen_world::Id;
using screen_world::Inv;
using screen_world::Put;
using screen_world::Text;

// Declares the handle the logger calls as fn_audio_get_name; the QXL_VAR lines below likewise give
// the var_ names through which the tests read and write instance variables.
QXL_BUILTIN(audio_get_name);
QXL_VAR(road_mode);
QXL_VAR(stop_mode);
QXL_VAR(hh_exists);
QXL_VAR(counter);
QXL_VAR(tired_stacks);
QXL_VAR(energy_max);
QXL_VAR(energy_max_normal);
QXL_VAR(rewards);
QXL_VAR(reward_type);
QXL_VAR(reward_posneg);
QXL_VAR(reward_amount);
QXL_VAR(reward_item);
QXL_VAR(bottom_ui_y_extra);
QXL_VAR(gp_gb_x);
QXL_VAR(gp_status_mode);
QXL_VAR(gb_slot_hovered);
QXL_VAR(ol_c_x1);
QXL_VAR(ol_c_x2);
QXL_VAR(ol_c_y1);
QXL_VAR(marker_active);
QXL_VAR(marker_x1);
QXL_VAR(draw_gp_legend);
QXL_VAR(gp_legend_string);

const char kScenario[] = "tests/game/inventory/reward_world.scenario";

// What the stand-ins answer: the traits and ailments held, the perks of the
// riders, whether chance tests pass (in call order; passing once they run out).
struct Answers {
  // Looked up by the text of a script's first argument. Traits can change during a run, because
  // the logged gain and lose calls edit this set; ailments and perks stay as the test sets them.
  std::set<std::string> traits, ailments, perks;
  // Scripted results for scr_percent_chance, used up front to back. With {true, false} the first
  // roll passes, the second fails and the third passes again.
  std::vector<bool> chances;
  // Position of the next roll in chances. A test that assigns a new list has to set this back to
  // 0, or the new list is read from the middle.
  size_t chance = 0;
  // The answer to scr_inventory_outside_grid_empty; true means nothing lies in the outside area,
  // whatever the real inventory holds.
  bool tidy = true;
  // Input verbs reported as pressed or repeating. Nothing clears them between steps, so a verb
  // left in the set counts as pressed again on the next step.
  std::set<std::string> pressed, repeating;
  bool click = false, gamepad = false;
};
// Set just for the length of RunWorld. While it is null the logged scripts still record their
// calls but answer with an empty value.
Answers* g_answers = nullptr;

// Shared body of the logging scripts. It first writes the call as text, for example
// scr_stat_change(energy, 1), then picks the answer by script name. A name without a branch here
// returns an empty value, so a script whose result matters needs its own line.
CValue Log(const CScriptFrame& f, const std::string& name) {
  ScreenWorld* w = g_screenWorld;
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) {
    std::string arg = Text(f, f.Arg(i));
    // A sound argument is turned into its asset name, so that expectations can say snd_horn and do
    // not depend on asset numbering.
    if (name == "scr_sfx_play" && i == 0) arg = Game_TextOf(f.Call(fn_audio_get_name, {f.Arg(0)}));
    call += (i ? ", " : "") + arg;
  }
  // Recorded before the answer is looked up, which keeps the log in call order and complete even
  // for calls that need no answer.
  if (w != nullptr) w->calls.push_back(call + ")");
  Answers* a = g_answers;
  if (a == nullptr) return CValue();
  // Passed through the string builtin so that a numeric argument can be compared as text as well.
  // A call without arguments gets the empty key.
  const std::string first = f.argc > 0 ? Game_TextOf(f.Call(fn_string, {f.Arg(0)})) : "";
  // Gain and lose change the set and then fall through to the empty return. The effect shows up in
  // later scr_got_trait calls: once a use has lost vegetarian, the same use no longer finds it.
  if (name == "scr_trait_gain") a->traits.insert(first);
  if (name == "scr_trait_lose") a->traits.erase(first);
  if (name == "scr_got_trait") return CValue(a->traits.count(first) > 0);
  if (name == "scr_ailment_got") return CValue(a->ailments.count(first) > 0);
  if (name == "scr_hh_got_perk") return CValue(a->perks.count(first) > 0);
  if (name == "scr_inventory_outside_grid_empty") return CValue(a->tidy);
  // Two quest names are known here. The festival letter's case relies on 5 reaching
  // scr_create_quest_window, and other names give -1.
  if (name == "scr_quest_get_id") return CValue(first == "festival" ? 5 : first == "race" ? 6 : -1);
  if (name == "input_check_pressed") return CValue(a->pressed.count(first) > 0);
  if (name == "input_check_repeat") return CValue(a->repeating.count(first) > 0);
  if (name == "scr_input_lclick_pressed") return CValue(a->click);
  if (name == "input_player_using_gamepad") return CValue(a->gamepad);
  if (name == "scr_top_close_button_active") return CValue(false);
  // The index moves on only while listed results remain, so rolls past the end of the list pass
  // without changing it.
  if (name == "scr_percent_chance") return CValue(a->chance < a->chances.size() ? a->chances[a->chance++] : true);
  return CValue();
}

// One list drives both the definitions and the bindings below, so a name added here is defined,
// bound and logged together. The backslashes keep it a single macro; a line without one would cut
// the list short.
#define REWARD_STAND_INS(X)                                                                                            \
  X(scr_inventory_open)                                                                                                \
  X(scr_car_stop) X(scr_stat_change) X(scr_percent_chance) X(scr_ailment_add) X(scr_ailment_cure)                      \
      X(scr_ailment_cure_all) X(scr_ailment_got) X(scr_ailment_get_type) X(scr_ailment_get_id) X(scr_trait_gain)       \
          X(scr_trait_lose) X(scr_got_trait) X(scr_trait_get_id) X(scr_create_passive_effect_flash_trait)              \
              X(scr_create_quest_window) X(scr_quest_get_id) X(scr_quest_got) X(scr_quest_fail)                        \
                  X(scr_quest_objective_progress) X(scr_road_controller_start_road_event)                              \
                      X(scr_road_event_enemy_get_id) X(scr_music_unlock) X(scr_gain_skill_point) X(scr_sfx_play)       \
                          X(scr_re_sound_hit_money) X(scr_re_sound_hit_energy) X(scr_re_sound_hit_durability)          \
                              X(scr_re_sound_hit_gas) X(scr_skill_tree_add) X(scr_skills_restore_uses)                 \
                                  X(scr_hh_got_perk) X(scr_create_prompt_empty) X(scr_driver_change_sprite)            \
                                      X(scr_inventory_outside_grid_empty) X(input_check_pressed) X(input_check_repeat) \
                                          X(scr_input_lclick_pressed) X(input_player_using_gamepad)                    \
                                              X(scr_tooltip_show) X(scr_item_consume)                                  \
                                                  X(scr_trigger_item_fully_consumed) X(scr_inventory_update_marker)    \
                                                      X(scr_draw_gui_begin) X(scr_draw_gui_begin_unblurred)            \
                                                          X(scr_draw_gui_end) X(scr_top_close_button_active)
// Makes two things for a name: a script that logs under that name and returns the logged answer,
// and a binding to the global variable of the same name, which BindStandIns then overwrites.
#define REWARD_STAND_IN(name)                                     \
  QXL_SCRIPT(reward_stand_in_##name) { f.Return(Log(f, #name)); } \
  inline CVariableBinding reward_standin_##name{#name};
// Expanded at namespace scope, because it defines functions and inline variables. The macro is
// undefined right after, and the list itself stays for the binding pass.
REWARD_STAND_INS(REWARD_STAND_IN)
#undef REWARD_STAND_IN

void BindStandIns() {
// Stores the logging script as a method value in the global that callers look the script up by.
// The real scripts under test therefore reach the logger without being changed.
#define REWARD_BIND(name) Global(reward_standin_##name) = CValue::Method(&qxl_Script_reward_stand_in_##name, nullptr);
  REWARD_STAND_INS(REWARD_BIND)
#undef REWARD_BIND
}

// Runs `body` once in the world, with the stand-ins bound; the stand-ins'
// calls start empty.
void RunWorld(ScreenWorld& w, Answers& answers, const std::function<void(const CScriptFrame&)>& body) {
  // The answers object belongs to the calling test. It is stored by pointer, so a test may alter
  // it inside the body and the next scripted call sees the change.
  g_answers = &answers;
  // The closure holds references to this function's arguments, so it is valid only while this call
  // runs.
  w.run = [&](const CScriptFrame& f) {
    // Binding comes first so that the body's calls reach the logging scripts. The log is emptied
    // after that, so a test's first check sees nothing that was recorded while the world started.
    BindStandIns();
    w.calls.clear();
    body(f);
  };
  ScenarioResult result;
  const std::string error = ScreenWorld_RunScenario(w, kScenario, &result);
  // Cleared before the assertion, which can return early; otherwise the pointer would outlive the
  // test's local answers.
  g_answers = nullptr;
  // A fatal assertion leaves only this helper. The calling test goes on to its own expectations,
  // so a scenario error can be followed by further failures that merely result from it.
  ASSERT_EQ(error, "");
}

// Separates calls with "; " and gives an empty string for no calls, which is how the tables write
// "nothing was called".
std::string Joined(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& c : calls) out += (out.empty() ? "" : "; ") + c;
  return out;
}

// The calls whose name is one of `names`, in order, joined.
std::string CallsOf(const ScreenWorld& w, const std::vector<std::string>& names) {
  // The outer loop runs over the log, so the result follows call order and the order of the names
  // given has no effect.
  std::vector<std::string> out;
  for (const std::string& c : w.calls) {
    for (const std::string& n : names) {
      // The opening bracket is part of the comparison. Without it, scr_ailment_cure would also
      // pick up scr_ailment_cure_all, since one name begins with the other.
      if (c.compare(0, n.size() + 1, n + "(") == 0) out.push_back(c);
    }
  }
  return Joined(out);
}

// Empties the list by setting its count to 0 and has the space pass run again, so that cells taken
// by the previous case's items do not block the next one.
void ClearHeld(const CScriptFrame& f) {
  f.Of(Inv(f), var_items) = CValue(0);
  f.Call(qxl_Script_scr_inventory_items_take_space, {Inv(f)});
}

// Run after a batch of Put calls and before the script under test, so that one pass accounts for
// the whole batch.
void Recount(const CScriptFrame& f) { f.Call(qxl_Script_scr_inventory_items_take_space, {Inv(f)}); }

// Gives an entry's position as "x,y". The slot is not compared with the item count, so callers
// check first that the entry exists.
std::string Cell(const CScriptFrame& f, int32_t slot) {
  const CValue inv = Inv(f);
  return Text(f, f.Of(inv, var_item_x)[slot].Get()) + "," + Text(f, f.Of(inv, var_item_y)[slot].Get());
}

CValue Controller(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_road_controller"); }

TEST(ItemAward, LandsOnTheRaysAroundTheStartCell) {
  // The outside area filled with pebbles except the free cells; where an
  // award of the item lands.
  struct Case {
    const char* item;
    // Outside cells left without a pebble. Seen from the start cell 6,6, a free 7,5 is one step
    // along a diagonal and gets found, while 8,7 is two across and one down, on no ray, and the
    // award falls back to 6,6.
    std::vector<std::pair<int32_t, int32_t>> free;
    // Position of the new entry as "x,y". The answer 6,6 marks the fallback: the start cell is
    // itself filled in these cases, so the item then lies on top of a pebble.
    const char* expected;
  } const cases[] = {
      {"pebble", {{7, 6}}, "7,6"},
      {"pebble", {{7, 5}}, "7,5"},
      {"pebble", {{0, 6}}, "0,6"},    // the last cell tried
      {"pebble", {{8, 7}}, "6,6"},    // off the rays: never tried, lies on the start cell
      {"pebble", {{0, 12}}, "6,6"},   // the candidate that ends the search
      {"pebble", {{14, 6}}, "6,6"},   // the last column is never reached
      {"pebble", {{10, 6}}, "10,6"},  // the hitchhiker block's cells count as free
      {"pebble", {}, "6,6"},
      {"spare_tire", {{1, 6}, {2, 6}, {1, 7}, {2, 7}}, "1,6"},
      {"spare_tire", {{1, 11}, {2, 11}, {1, 12}, {2, 12}}, "6,6"},
  };
  ScreenWorld w;
  Answers answers;
  std::vector<std::string> got;
  std::string twoNames, emptyArea, unknown, unknownLine;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    // In this mode an award opens the inventory at once and does not stop the car first, which
    // keeps the road handling out of the placement cases.
    f.Of(Controller(f), var_mode) = CValue("destination");
    const CValue inv = Inv(f);
    for (const Case& c : cases) {
      ClearHeld(f);
      // The grid size is read from the inventory, so the fill covers the real area even if its
      // dimensions change.
      const int32_t gw = f.Of(inv, var_outside_grid_w).Int(), gh = f.Of(inv, var_outside_grid_h).Int();
      for (int32_t x = 0; x < gw; ++x) {
        for (int32_t y = 0; y < gh; ++y) {
          bool open = false;
          for (const auto& cell : c.free) open = open || (cell.first == x && cell.second == y);
          // The last argument is the in-trunk flag; false puts the pebble in the outside area,
          // where awards are placed.
          if (!open) Put(f, inv, "pebble", x, y, false);
        }
      }
      Recount(f);
      // An award appends its entry, so the count before the call is the index of the new one. A
      // count that did not grow by exactly one is reported as "no entry", not read as a position.
      const int32_t n = f.Of(inv, var_items).Int();
      f.Call(qxl_Script_scr_item_award, {c.item});
      got.push_back(f.Of(inv, var_items).Int() == n + 1 ? Cell(f, n) : "no entry");
    }
    ClearHeld(f);
    // With nothing in the way the item takes the start cell. The same call shows the other fields
    // of a fresh entry: full charges, 3 for a pebble, outside the trunk, and no quest (-1).
    f.Call(qxl_Script_scr_item_award, {"pebble"});
    emptyArea = Cell(f, 0) + " charges " + Text(f, f.Of(inv, var_item_charges)[0].Get()) + " trunk " +
                Text(f, f.Of(inv, var_item_in_trunk)[0].Get()) + " quest " +
                Text(f, f.Of(inv, var_item_quest)[0].Get());
    ClearHeld(f);
    // A pebble in the trunk occupies entry 0, so the two awarded items are entries 1 and 2. This
    // also shows that an award adds to what is held and does not replace it.
    Put(f, inv, "pebble", 3, 3, true);
    Recount(f);
    f.Call(qxl_Script_scr_item_award, {"pebble", "spare_tire"});
    twoNames = std::to_string(f.Of(inv, var_items).Int()) + ": " + Text(f, f.Of(inv, var_item)[1].Get()) + "@" +
               Cell(f, 1) + " " + Text(f, f.Of(inv, var_item)[2].Get()) + "@" + Cell(f, 2);
    ClearHeld(f);
    // An unknown name still adds an entry, with id -1 and one charge, on the start cell. The
    // console line checked below is what tells it apart from a real item.
    f.Call(qxl_Script_scr_item_award, {"no_such_thing"});
    unknown = Text(f, f.Of(inv, var_item)[0].Get()) + "@" + Cell(f, 0) + " charges " +
              Text(f, f.Of(inv, var_item_charges)[0].Get());
  });
  // Results are compared after the world has ended, by index, so one failing case does not hide
  // the ones behind it.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got[i], cases[i].expected) << "case " << i;
  EXPECT_EQ(emptyArea, "6,6 charges 3 trunk false quest -1");
  // The second name is placed around the first (the first's cell is taken).
  EXPECT_EQ(twoNames, "3: 0@6,6 1@7,6");
  EXPECT_EQ(unknown, "-1@6,6 charges 1");
  EXPECT_NE(w.console.find("scr_item_award: no item is named no_such_thing"), std::string::npos) << w.console;
}

TEST(ItemAward, BringsUpTheInventoryOncePerCall) {
  struct Case {
    // Together with the road mode this selects the way in. On the road while driving, the car is
    // asked to stop for the inventory; already stopped, the inventory opens directly and the stop
    // mode becomes "inventory".
    const char* mode;
    const char* roadMode;
    // Names passed in one call. Two names must still give one opening, and no name at all opens
    // the inventory without adding anything.
    std::vector<const char*> names;
    const char* calls;
    const char* stopMode;
    int32_t added;
  } const cases[] = {
      {"destination", "driving", {"pebble", "pebble"}, "scr_inventory_open()", "none", 2},
      {"road", "driving", {"pebble"}, "scr_car_stop(inventory)", "none", 1},
      {"road", "stopped", {"pebble"}, "scr_inventory_open()", "inventory", 1},
      {"side_stop", "stopped", {}, "scr_inventory_open()", "none", 0},
  };
  ScreenWorld w;
  Answers answers;
  std::vector<std::string> got;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    for (const Case& c : cases) {
      ClearHeld(f);
      const CValue rc = Controller(f);
      f.Of(rc, var_mode) = CValue(c.mode);
      f.Of(rc, var_road_mode) = CValue(c.roadMode);
      // Put back for each case, because a stopped road case leaves "inventory" here and would
      // otherwise make a later case look as if it had set it.
      f.Of(rc, var_stop_mode) = CValue("none");
      w.calls.clear();
      std::vector<CValue> args;
      for (const char* n : c.names) args.emplace_back(n);
      // The argument list is written out in braces, so each argument count has its own line. A
      // case with three or more names would call nothing until a line is added for it.
      if (args.empty()) f.Call(qxl_Script_scr_item_award);
      if (args.size() == 1) f.Call(qxl_Script_scr_item_award, {args[0]});
      if (args.size() == 2) f.Call(qxl_Script_scr_item_award, {args[0], args[1]});
      // Four facts in one string: the opening or stopping calls, the stop mode, the number of
      // items and the road mode. The last is expected to equal the value the case set, so an award
      // must leave it alone.
      got.push_back(CallsOf(w, {"scr_inventory_open", "scr_car_stop"}) + " | " +
                    Text(f, f.Of(rc, var_stop_mode).Get()) + " | " + std::to_string(f.Of(Inv(f), var_items).Int()) +
                    " | " + Text(f, f.Of(rc, var_road_mode).Get()));
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got[i], std::string(cases[i].calls) + " | " + cases[i].stopMode + " | " + std::to_string(cases[i].added) +
                          " | " + cases[i].roadMode)
        << cases[i].mode << " " << cases[i].roadMode;
  }
}

TEST(GiveReward, ReadsEveryEntryThenAppliesAndRecordsThem) {
  // What one call leaves: the message's entries ("-" without a message),
  // then the calls of other parts it made, in order.
  struct Case {
    // Entries are separated by commas, each a type with an optional ":" amount and an optional "%"
    // chance. A minus may also stand behind the digits: money:5- is recorded and applied as -5.
    const char* reward;
    // Null means the script is called with one argument. The source "quest" matters for skill
    // points: with the social_drinker trait held, two are given where the plain call gives one.
    const char* source;
    // Results for the rolls in call order. In item:pebble%30,energy:2%70 with {true, false} the
    // pebble is awarded and the energy entry is recorded as "none".
    std::vector<bool> chances;
    // Selects the horn sound: 0 plays snd_horn, 1 snd_horn_car_1 and 2 snd_horn_car_2.
    int32_t car;
    const char* mode;
    const char* expected;
  } const cases[] = {
      {"none", nullptr, {}, 0, "destination", "- | "},
      {"", nullptr, {}, 0, "destination", "- | "},
      {"energy:1,gas:1",
       nullptr,
       {},
       0,
       "destination",
       "energy/positive/1 gas/positive/1 | scr_stat_change(energy, 1); scr_stat_change(gas, 1)"},
      {"money:-20",
       nullptr,
       {},
       0,
       "destination",
       "money/negative/-20 | scr_stat_change(money, -20); scr_re_sound_hit_money()"},
      {"money:5-",
       nullptr,
       {},
       0,
       "destination",
       "money/negative/-5 | scr_stat_change(money, -5); scr_re_sound_hit_money()"},
      {"money:", nullptr, {}, 0, "destination", "- | "},
      {"honk", nullptr, {}, 0, "destination", "honk/neutral | scr_sfx_play(snd_horn)"},
      {"honk:x", nullptr, {}, 1, "destination", "honk/neutral | scr_sfx_play(snd_horn_car_1)"},
      {"honk", nullptr, {}, 2, "destination", "honk/neutral | scr_sfx_play(snd_horn_car_2)"},
      {"honk%50", nullptr, {}, 0, "destination", "- | scr_percent_chance(50)"},
      {"skill_point:7", nullptr, {}, 0, "destination", "skill_point/neutral | scr_gain_skill_point(1)"},
      {"skill_point:7",
       "quest",
       {},
       0,
       "destination",
       "skill_point/neutral | scr_trait_get_id(social_drinker); scr_create_passive_effect_flash_trait(undefined); "
       "scr_gain_skill_point(2)"},
      // Both chances roll before the item is awarded; the failed one is "none".
      {"item:pebble%30,energy:2%70",
       nullptr,
       {true, false},
       0,
       "destination",
       "item/neutral none/neutral | scr_percent_chance(30); scr_percent_chance(70); scr_inventory_open()"},
      {"energy:1%10,gas:2%20",
       nullptr,
       {false, false},
       0,
       "destination",
       "- | scr_percent_chance(10); scr_percent_chance(20)"},
      // Malformed amounts and chances give nothing; the rest still applies.
      {"energy:lots,gas:3,money:4%x",
       nullptr,
       {},
       0,
       "destination",
       "none/neutral gas/positive/3 none/neutral | scr_stat_change(gas, 3)"},
      {"stop_car", nullptr, {}, 0, "road", "stop_car/neutral | scr_car_stop(inventory)"},
      {"stop_car", nullptr, {}, 0, "destination", "stop_car/neutral | "},
      // "event" needs its ":" (only three words stand bare).
      {"clear_ailments,event:x,event",
       nullptr,
       {},
       0,
       "destination",
       "clear_ailments/neutral event/neutral none/neutral | scr_ailment_cure_all()"},
  };
  // Calls outside this list are ignored in the comparison, trait lookups among them. A new effect
  // has to be listed here before a case can notice it.
  const std::vector<std::string> watched = {"scr_stat_change",
                                            "scr_re_sound_hit_money",
                                            "scr_sfx_play",
                                            "scr_percent_chance",
                                            "scr_gain_skill_point",
                                            "scr_trait_get_id",
                                            "scr_create_passive_effect_flash_trait",
                                            "scr_inventory_open",
                                            "scr_car_stop",
                                            "scr_ailment_cure_all"};
  ScreenWorld w;
  Answers answers;
  // Held in all the cases, so the skill point case without a source proves that the trait alone
  // does not double the reward.
  answers.traits = {"social_drinker"};
  std::vector<std::string> got;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    // An object index, not an instance. It can be fetched before any message exists and then reads
    // whichever message the current case has created.
    const CValue message = Game_ObjectIndex(f, "obj_reward_message");
    for (const Case& c : cases) {
      // The list and its position are reset together, so that rolls made by the previous case
      // cannot shift this one.
      answers.chances = c.chances;
      answers.chance = 0;
      Global(var_CURRENT_CAR) = CValue(c.car);
      f.Of(Controller(f), var_mode) = CValue(c.mode);
      w.calls.clear();
      if (c.source != nullptr) {
        f.Call(qxl_Script_scr_give_reward, {c.reward, c.source});
      } else {
        f.Call(qxl_Script_scr_give_reward, {c.reward});
      }
      std::string entries;
      // A string that gives nothing, or whose chances all fail, must leave no message at all. That
      // is different from a message holding "none" entries, which appears when some other entry
      // succeeded.
      if (!Game_InstanceExists(f, "obj_reward_message")) {
        entries = "-";
      } else {
        const int32_t n = f.Of(message, var_rewards).Int();
        for (int32_t i = 0; i < n; ++i) {
          const std::string type = Text(f, f.Of(message, var_reward_type)[i].Get());
          entries += (i ? " " : "") + type + "/" + Text(f, f.Of(message, var_reward_posneg)[i].Get());
          // An amount is printed for these three types only. For the others the table checks just
          // the type and the sign, so skill_point:7 shows no 7.
          if (type == "energy" || type == "gas" || type == "money") {
            entries += "/" + Text(f, f.Of(message, var_reward_amount)[i].Get());
          }
        }
        // Without this, a following case that should create no message would find the old one and
        // report its entries.
        f.Call(fn_instance_destroy, {message});
      }
      got.push_back(entries + " | " + CallsOf(w, watched));
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got[i], cases[i].expected) << "\"" << cases[i].reward << "\" "
                                         << (cases[i].source ? cases[i].source : "");
  }
  // The console is that of the whole run. These checks show that each kind of complaint was
  // printed by at least one case, not which case printed it.
  EXPECT_NE(w.console.find("didn't find any type for the reward"), std::string::npos);
  EXPECT_NE(w.console.find("its amount has no digit"), std::string::npos);
  EXPECT_NE(w.console.find("its chance has no digit"), std::string::npos);
}

TEST(GiveReward, ALongStringAppliesEveryEntry) {
  // 10,000 entries: each applied once, in order (the reading is linear).
  std::string reward;
  // Even positions hold "event" and odd ones "gas:1", 5,000 of each. The string starts
  // "event,gas:1,event", with no comma before the first entry.
  for (int32_t i = 0; i < 10000; ++i) reward += (i ? "," : "") + std::string(i % 2 ? "gas:1" : "event");
  ScreenWorld w;
  Answers answers;
  int32_t rewards = 0;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    f.Call(qxl_Script_scr_give_reward, {reward.c_str()});
    rewards = f.Of(Game_ObjectIndex(f, "obj_reward_message"), var_rewards).Int();
  });
  // Both kinds are recorded, giving 10,000 rewards, but only the gas entries change a stat, giving
  // 5,000 calls.
  EXPECT_EQ(rewards, 10000);
  EXPECT_EQ(ScreenWorld_Calls(w, "scr_stat_change").size(), 5000u);
}

// Creates the stats instance that the item and glovebox code reads. The counters are zeroed, so a
// test sets just the ones it needs, and the bottom interface starts with no vertical offset.
CValue Stats(const CScriptFrame& f) {
  const CValue stats = screen_world::Make(f, "obj_screen_stats");
  for (int32_t i = 0; i < 80; ++i) f.Of(stats, var_counter)[i] = CValue(0);
  f.Of(stats, var_gp_status_mode) = CValue(false);
  f.Of(stats, var_bottom_ui_y_extra) = CValue(0);
  return stats;
}

TEST(ItemConsume, AppliesTagsStatsCuresBonusAndOneSound) {
  struct Case {
    // Null stands for item id -1, the id of an emptied entry; using it must cause none of the
    // watched calls.
    const char* item;
    // What is held before the use. The test copies these sets into the answers, so traits gained
    // or lost during one case do not reach the next.
    std::set<std::string> traits, ailments;
    // In order: whether the outside area is empty, whether an obj_black_out exists, and whether a
    // portable stove lies in the trunk. The letter needs the first true and the second false
    // before its quest window opens.
    bool tidy, blackOut, stove;
    // The watched calls in exact order. Raw beans show the stove's effect in numbers: energy goes
    // from 2 to 5 and gas from 0 to 3, and hungry is cured before either stat changes.
    const char* expected;
  } const cases[] = {
      {"sweet_bun",
       {"sugar_addict"},
       {},
       true,
       false,
       false,
       "scr_ailment_add(tired); scr_ailment_add(tired); scr_ailment_add(tired); scr_stat_change(energy, 2); "
       "scr_stat_change(gas, 3); scr_sfx_play(snd_item_drink)"},
      {"raw_beans", {}, {}, true, false, false, "scr_stat_change(energy, 2); scr_stat_change(gas, 0)"},
      {"raw_beans",
       {},
       {},
       true,
       false,
       true,
       "scr_ailment_cure(hungry); scr_stat_change(energy, 5); scr_stat_change(gas, 3)"},
      {"liquor", {}, {}, true, false, false, "scr_quest_objective_progress(consume_alcohol, 1)"},
      {"cider", {}, {}, true, false, false, "scr_ailment_add(happy); scr_quest_objective_progress(consume_alcohol, 1)"},
      // The trait is gone by the vegetarian's extra energy: none is given.
      {"jerky",
       {"vegetarian"},
       {"drunk"},
       true,
       false,
       false,
       "scr_trait_lose(vegetarian); scr_trait_gain(drunk_meat_eater); scr_sfx_play(snd_item_eat)"},
      {"jerky",
       {"drunk_meat_eater"},
       {},
       true,
       false,
       false,
       "scr_trait_lose(drunk_meat_eater); scr_sfx_play(snd_item_eat)"},
      {"plain_toast", {"vegetarian"}, {}, true, false, false, "scr_sfx_play(snd_item_eat); scr_stat_change(energy, 1)"},
      {"flask_coffee", {}, {}, true, false, false, "scr_ailment_cure(tired)"},
      // The letters: a refused one shows its box and the use goes on.
      {"letter_festival",
       {},
       {},
       false,
       false,
       false,
       "scr_create_prompt_empty(Items Outside, This action will close the trunk, items outside would be lost); "
       "scr_stat_change(energy, 1)"},
      {"letter_festival",
       {},
       {},
       true,
       true,
       false,
       "scr_create_prompt_empty(Mom's words:, There is a time and place for everything... but not now); "
       "scr_stat_change(energy, 1)"},
      {"letter_festival", {}, {}, true, false, false, "scr_create_quest_window(5); scr_stat_change(energy, 1)"},
      {"picnic", {}, {}, true, false, false, "scr_sfx_play(snd_item_smoke)"},
      {"herb_tea", {}, {}, true, false, false, ""},
      {"herb_tea", {"night_owl"}, {}, true, false, false, "scr_stat_change(energy, 4); scr_ailment_cure(sleepy)"},
      {nullptr, {"vegetarian"}, {}, true, false, false, ""},
  };
  const std::vector<std::string> watched = {"scr_ailment_add",
                                            "scr_ailment_cure",
                                            "scr_stat_change",
                                            "scr_sfx_play",
                                            "scr_trait_lose",
                                            "scr_trait_gain",
                                            "scr_create_prompt_empty",
                                            "scr_create_quest_window",
                                            "scr_quest_objective_progress",
                                            "scr_skill_tree_add"};
  ScreenWorld w;
  Answers answers;
  std::vector<std::string> got;
  std::string coffee, noneLookups;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    const CValue stats = Stats(f);
    const CValue inv = Inv(f);
    for (const Case& c : cases) {
      answers.traits = c.traits;
      answers.ailments = c.ailments;
      answers.tidy = c.tidy;
      ClearHeld(f);
      // Placed in the trunk before the recount, so the inventory already counts it when the use
      // looks for a stove.
      if (c.stove) Put(f, inv, "portable_stove", 0, 0, true);
      Recount(f);
      if (c.blackOut) screen_world::Make(f, "obj_black_out");
      // The stats instance is shared by the cases, so these fields are set again for each. A
      // maximum of 7 against a normal 10 leaves coffee a reduction to undo.
      f.Of(stats, var_tired_stacks) = CValue(0);
      f.Of(stats, var_energy_max_normal) = CValue(10);
      f.Of(stats, var_energy_max) = CValue(7);
      f.Of(Controller(f), var_hh_exists) = CValue(false);
      w.calls.clear();
      f.Call(qxl_Script_scr_item_consume, {c.item != nullptr ? Id(f, c.item) : CValue(-1)});
      got.push_back(CallsOf(w, watched));
      // The calls alone cannot show this part of coffee's effect, because it is written straight
      // to the stats. The result "0 10" means no tired stacks and the maximum back at its normal
      // value.
      if (c.item != nullptr && std::string(c.item) == "flask_coffee") {
        coffee = Text(f, f.Of(stats, var_tired_stacks).Get()) + " " + Text(f, f.Of(stats, var_energy_max).Get());
      }
      // Trait lookups are not among the watched calls, so they are taken separately. Toast must
      // ask for vegetarian once and for no other trait.
      if (c.item != nullptr && std::string(c.item) == "plain_toast") noneLookups = CallsOf(w, {"scr_got_trait"});
      // Runs after each case, so that a black-out made for one letter case cannot refuse the
      // letter in the next.
      f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_black_out")});
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got[i], cases[i].expected) << (cases[i].item ? cases[i].item : "-1") << " case " << i;
  }
  EXPECT_EQ(coffee, "0 10");
  EXPECT_EQ(noneLookups, "scr_got_trait(vegetarian)");
}

TEST(ItemCounters, DiscardsAndThreatUsesGrantTheirTraitsAtTheGoal) {
  ScreenWorld w;
  Answers answers;
  std::vector<std::string> discards, uses;
  std::string afterMinusOne, nonMacgyver;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    const CValue stats = Stats(f);
    // Goal for discards, which are counted in counter 75. Uses against threats are counted in 15
    // with their goal in 16. Each goal lies one index above its count.
    f.Of(stats, var_counter)[76] = CValue(12);
    f.Of(stats, var_counter)[16] = CValue(7);
    // Thirteen discards cover below, at and past the goal of 12. The twelfth grants litterbug; the
    // logged gain adds it to the held traits, which is why the thirteenth asks for nothing.
    for (int32_t i = 1; i <= 13; ++i) {
      w.calls.clear();
      f.Call(qxl_Script_scr_item_discard, {Id(f, "pebble")});
      discards.push_back(Text(f, f.Of(stats, var_counter)[75].Get()) + " " + CallsOf(w, {"scr_trait_gain"}));
    }
    // The trait lost again: a discard of nothing still grants the reached goal.
    answers.traits.clear();
    w.calls.clear();
    // The count stays at 13, since no item was thrown away, yet the goal test still runs and
    // grants the missing trait.
    f.Call(qxl_Script_scr_item_discard, {CValue(-1)});
    afterMinusOne = Text(f, f.Of(stats, var_counter)[75].Get()) + " " + CallsOf(w, {"scr_trait_gain"});
    // Eight uses against a goal of 7. Unlike the discards, this path does not check for the trait
    // first, so the seventh and the eighth use both ask for it.
    for (int32_t i = 1; i <= 8; ++i) {
      w.calls.clear();
      f.Call(qxl_Script_scr_item_event_use, {Id(f, "wire_hook")});
      uses.push_back(Text(f, f.Of(stats, var_counter)[15].Get()) + " " + CallsOf(w, {"scr_trait_gain"}));
    }
    w.calls.clear();
    // The goal is already passed here, so the missing gain shows that an item of the wrong kind
    // skips the goal test as well as the counting.
    f.Call(qxl_Script_scr_item_event_use, {Id(f, "pebble")});
    nonMacgyver = Text(f, f.Of(stats, var_counter)[15].Get()) + " " + CallsOf(w, {"scr_trait_gain"});
  });
  // Fatal on purpose: the fixed indices below would read past the end of a shorter list. Index 10
  // holds the eleventh discard.
  ASSERT_EQ(discards.size(), 13u);
  EXPECT_EQ(discards[10], "11 ");
  EXPECT_EQ(discards[11], "12 scr_trait_gain(litterbug)");
  EXPECT_EQ(discards[12], "13 ");
  EXPECT_EQ(afterMinusOne, "13 scr_trait_gain(litterbug)");
  ASSERT_EQ(uses.size(), 8u);
  EXPECT_EQ(uses[5], "6 ");
  EXPECT_EQ(uses[6], "7 scr_trait_gain(macgyver)");
  EXPECT_EQ(uses[7], "8 scr_trait_gain(macgyver)");  // asked again; the gain ignores an owned trait
  EXPECT_EQ(nonMacgyver, "8 ");
}

TEST(ItemCounters, GlassesBreakOnlyWithABreakableGlassAboard) {
  ScreenWorld w;
  Answers answers;
  std::string whole, broken, sounds;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    const CValue inv = Inv(f);
    // Lists the held items by internal name in entry order, so a broken item shows as its _broken
    // form in the place where the whole one was.
    auto held = [&] {
      std::string out;
      for (int32_t i = 0; i < f.Of(inv, var_items).Int(); ++i) {
        out += (i ? " " : "") + Game_TextOf(f.Call(qxl_Script_scr_item_get_dev_name, {f.Of(inv, var_item)[i].Get()}));
      }
      return out;
    };
    ClearHeld(f);
    Put(f, inv, "tea", 0, 0, true);
    Recount(f);
    // Tea alone is not enough to start the breaking: it keeps its name and no sound plays.
    f.Call(qxl_Script_scr_break_glasses);
    whole = held() + " | " + CallsOf(w, {"scr_sfx_play"});
    // Added behind the first tea, which is still entry 0. The second tea comes after the beer
    // glass, so the case has tea on both sides of it.
    Put(f, inv, "thin_mug", 1, 0, true);
    Put(f, inv, "beer_glass", 2, 0, true);
    Put(f, inv, "tea", 3, 0, true);
    Recount(f);
    w.calls.clear();
    f.Call(qxl_Script_scr_break_glasses);
    broken = held() + " | " + CallsOf(w, {"scr_sfx_play"});
  });
  EXPECT_EQ(whole, "tea | ");
  // Both teas now break along with the beer glass, wherever they stand in the list, while the thin
  // mug stays whole. Three items break but the sound plays once.
  EXPECT_EQ(broken, "tea_broken thin_mug beer_glass_broken tea_broken | scr_sfx_play(snd_glass_break)");
}

// Runs one event function directly, with the instance as both self and other. Other instances'
// events do not run, so a test decides exactly which step happens. The instance has to exist, as
// the lookup is not checked.
void Event(const CValue& instance, void (*event)(CInstance*, CInstance*)) {
  CInstance* i = Instance_Find(instance.Int());
  event(i, i);
}

// The glovebox entries, each "item@column", set by hand and rebuilt.
void Glovebox(const CScriptFrame& f, const std::vector<std::pair<const char*, int32_t>>& entries) {
  const CValue inv = Inv(f);
  f.Of(inv, var_gb_items) = CValue(0);
  for (size_t i = 0; i < entries.size(); ++i) {
    // A null name makes an emptied entry: id -1 with a single charge. It still takes an index, so
    // later entries keep their positions.
    const CValue id = entries[i].first != nullptr ? Id(f, entries[i].first) : CValue(-1);
    f.Of(inv, var_gb_item)[int32_t(i)] = id;
    f.Of(inv, var_gb_item_x)[int32_t(i)] = CValue(entries[i].second);
    f.Of(inv, var_gb_item_y)[int32_t(i)] = CValue(0);
    f.Of(inv, var_gb_item_in_gb)[int32_t(i)] = CValue(true);
    f.Of(inv, var_gb_item_quest)[int32_t(i)] = CValue(-1);
    // A real item starts with its full charges, taken from the item script, so the tests follow
    // the item table.
    f.Of(inv, var_gb_item_charges)[int32_t(i)] =
        entries[i].first != nullptr ? f.Call(qxl_Script_scr_item_get_charges, {id}) : CValue(1);
  }
  // Written last, once the arrays are filled. Entries left over from a longer earlier list stay
  // behind the count and are not part of the glovebox.
  f.Of(inv, var_gb_items) = CValue(int32_t(entries.size()));
}

TEST(GloveboxDrawing, CellsItemsAndPatternsFollowTheBottomInterface) {
  ScreenWorld w;
  Answers answers;
  std::vector<std::string> cells, lowered, shades, gpShades, noGpShades, patterns, loweredPatterns;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    const CValue stats = Stats(f);
    const CValue inv = Inv(f);
    f.Of(stats, var_bottom_ui_y_extra) = CValue(0);
    // gum (col 0), an emptied entry (col 1), duct tape (col 2, pattern DR), chocolate (col 3, no pattern).
    Glovebox(f, {{"gum", 0}, {nullptr, 1}, {"duct_tape", 2}, {"chocolate", 3}});
    f.Call(qxl_Script_scr_inventory_items_take_space, {Game_ObjectIndex(f, "obj_inventory")});
    // The list is written a second time so that the drawing works on exactly these four entries,
    // whatever the space pass did to the list in between.
    Glovebox(f, {{"gum", 0}, {nullptr, 1}, {"duct_tape", 2}, {"chocolate", 3}});
    f.Of(inv, var_gp_glovebox) = CValue(false);
    // Puts the gamepad cursor on column 2, which is a taken cell. Any extra shading then comes
    // from the cursor and not from an otherwise unshaded cell.
    f.Of(inv, var_gp_gb_hover) = CValue(2);
    for (int32_t c = 0; c < 4; ++c) f.Of(inv, var_gb_slot_hover)[c][0] = CValue(false);
    // Column 1 is made empty but hovered, so the one reason left for shading it is the hover.
    f.Of(inv, var_gb_slot_empty)[1][0] = CValue(true);
    f.Of(inv, var_gb_slot_hover)[1][0] = CValue(true);
    const auto draw = [&] { f.Call(qxl_Script_scr_draw_glovebox, {CValue(333), CValue(223)}); };
    const std::vector<std::string> d0 = screen_world::Record(f, draw);
    cells = screen_world::Starting(d0, "draw_sprite spr_inv_glovebox_cell");
    shades = screen_world::Starting(d0, "draw_rectangle");
    noGpShades = shades;
    // The same drawing again with this one flag changed, so the difference between the two
    // recordings is due to the cursor being in the glovebox.
    f.Of(inv, var_gp_glovebox) = CValue(true);
    gpShades = screen_world::Starting(screen_world::Record(f, draw), "draw_rectangle");
    f.Of(inv, var_gp_glovebox) = CValue(false);
    // Empties the log before drawing, so that the second use, with the interface lowered, does not
    // also return the first one's pattern call.
    const auto pattern = [&] {
      w.calls.clear();
      screen_world::Record(f, [&] {
        f.Call(qxl_Script_scr_draw_glovebox_items_only_pattern, {CValue(333), CValue(223)});
      });
      return ScreenWorld_Calls(w, "scr_draw_threat_pattern");
    };
    patterns = pattern();
    // A vertical offset of 10 should move cells and patterns down by the same amount: the cells
    // from 223 to 233, the pattern from 235 to 245.
    f.Of(stats, var_bottom_ui_y_extra) = CValue(10);
    lowered = screen_world::Starting(screen_world::Record(f, draw), "draw_sprite spr_inv_glovebox_cell");
    loweredPatterns = pattern();
  });
  // Columns are 17 pixels apart, so column 2 starts at 333 + 2 * 17 = 367. The sub-image number
  // equals the column.
  EXPECT_EQ(Joined(cells),
            "draw_sprite spr_inv_glovebox_cell 0 333 223; draw_sprite spr_inv_glovebox_cell 1 350 223; "
            "draw_sprite spr_inv_glovebox_cell 2 367 223; draw_sprite spr_inv_glovebox_cell 3 384 223");
  EXPECT_EQ(Joined(lowered),
            "draw_sprite spr_inv_glovebox_cell 0 333 233; draw_sprite spr_inv_glovebox_cell 1 350 233; "
            "draw_sprite spr_inv_glovebox_cell 2 367 233; draw_sprite spr_inv_glovebox_cell 3 384 233");
  // Taken cells shaded (0, 2, 3), the hovered one (1); each ends at y 238.
  EXPECT_EQ(Joined(noGpShades),
            "draw_rectangle 333 223 348 238 0; draw_rectangle 350 223 365 238 0; draw_rectangle 367 223 382 238 0; "
            "draw_rectangle 384 223 399 238 0");
  // The gamepad's column 2 gets a second shading only while the cursor is in the glovebox.
  EXPECT_EQ(gpShades.size(), noGpShades.size() + 1);
  // One pattern for four entries, as only the duct tape has one. It is drawn 8 right of and 12
  // below its cell: 367 + 8 = 375 and 223 + 12 = 235.
  EXPECT_EQ(patterns, std::vector<std::string>{"scr_draw_threat_pattern(375, 235, DR)"});
  EXPECT_EQ(loweredPatterns, std::vector<std::string>{"scr_draw_threat_pattern(375, 245, DR)"});
}

TEST(GloveboxLid, OpensUsesAndClosesOnItsRules) {
  ScreenWorld w;
  Answers answers;
  std::string edge, inside, both, openingStep, steps, hovered, clamps, used, kept, legendPad, legendMouse, refused,
      drawn, areasAfterLift;
  RunWorld(w, answers, [&](const CScriptFrame& f) {
    const CValue stats = Stats(f);
    f.Of(stats, var_bottom_ui_y_extra) = CValue(0);
    const CValue inv = Inv(f);
    f.Of(inv, var_active) = CValue(false);
    const CValue lid = screen_world::Make(f, "obj_glovebox_lid");
    const auto mode = [&] { return Text(f, f.Of(lid, var_mode).Get()); };
    // Runs the lid's step event once. Input answers stay as they are between calls, so a click or
    // verb must be cleared when the next step should not see it.
    const auto step = [&] { Event(lid, &qxl_Object_obj_glovebox_lid_Step_0); };
    // The clickable area is read from the lid itself, so the edge cases stay on the edge if the
    // area is moved.
    const double x2 = f.Of(lid, var_ol_c_x2).Real(), y1 = f.Of(lid, var_ol_c_y1).Real();
    // A click on the right edge of the closed area; then one inside it.
    Global(var_MX) = CValue(x2);
    // The top edge counts as inside: both clicks use this y, and the second one opens the lid. On
    // the right, x2 itself is outside and x2 - 1 is the last column that counts.
    Global(var_MY) = CValue(y1);
    answers.click = true;
    step();
    edge = mode();
    Global(var_MX) = CValue(x2 - 1);
    step();
    inside = mode();
    // A click and "dpad_down" in one step: one opening, the gamepad mode on; that
    // step runs no "opened" handling (the cursor's column 1 holds entries).
    f.Call(qxl_Script_scr_gb_close);
    // Sets the mode by hand after the close script, so the lid starts from fully closed and no
    // closing steps need to be run.
    f.Of(lid, var_mode) = CValue("closed");
    f.Of(lid, var_gp_gb_mode) = CValue(false);
    f.Of(lid, var_gp_gb_x) = CValue(1);
    // Gum and chocolate share column 1 on purpose. The hover and the use further down depend on
    // the later entry being chosen when two overlap.
    Glovebox(f, {{"gum", 1}, {"chocolate", 1}, {"duct_tape", 2}});
    answers.gamepad = true;
    // The click is still on from the step before and the pointer is still inside the area, so both
    // ways of opening are asked for at once. One sound shows that the lid opened once.
    answers.pressed = {"dpad_down"};
    w.calls.clear();
    step();
    both = mode() + " " + Text(f, f.Of(lid, var_gp_gb_mode).Get()) + " " +
           std::to_string(ScreenWorld_Calls(w, "scr_sfx_play").size());
    // Column 1 holds entries, so a tooltip here would mean that the opened state was already
    // handled in the step that began the opening.
    openingStep = std::to_string(ScreenWorld_Calls(w, "scr_tooltip_show").size());
    // Starts at 1 because the opening step has already run. The limit of 100 makes a lid that
    // never finishes fail the check instead of hanging the test.
    int32_t n = 1;
    while (mode() == "open" && n < 100) {
      step();
      ++n;
    }
    steps = std::to_string(n) + " " + mode();
    // Opened: the pointer over column 1, where two entries lie; the later wins.
    Global(var_MX) = CValue(333 + 16 + 2);
    // Inside the cell of column 1, which is drawn from 350 to 365 across and from 223 to 238 down;
    // the pointer is at 351, 225.
    Global(var_MY) = CValue(225);
    // All other input is switched off, so the hover found by the next step can come from the
    // pointer alone.
    answers.pressed.clear();
    answers.click = false;
    answers.gamepad = false;
    w.calls.clear();
    step();
    hovered = Text(f, f.Of(lid, var_gb_slot_hovered).Get()) + " " + Joined(ScreenWorld_Calls(w, "scr_tooltip_show"));
    // The gamepad cursor: clamps at 0 and 3, left with right leaves it.
    answers.gamepad = true;
    f.Of(lid, var_gp_gb_mode) = CValue(true);
    // Moves the pointer away from the cells, so that the following checks depend on the gamepad
    // cursor.
    Global(var_MX) = CValue(0);
    struct Move {
      int32_t from;
      std::set<std::string> verbs;
    } const moves[] = {{0, {"left"}}, {3, {"right"}}, {1, {"left", "right"}}, {1, {"right"}}};
    for (const Move& m : moves) {
      f.Of(lid, var_gp_gb_x) = CValue(m.from);
      answers.pressed = m.verbs;
      step();
      clamps += (clamps.empty() ? "" : " ") + Text(f, f.Of(lid, var_gp_gb_x).Get());
    }
    // Accept on column 1: the chocolate (1 charge) is used up and dropped.
    f.Of(lid, var_gp_gb_x) = CValue(1);
    // Stays pressed for two steps. The first uses up the chocolate, and the second acts on the
    // gum, which is then the entry left in column 1.
    answers.pressed = {"accept"};
    w.calls.clear();
    step();
    // The order matters: the item is consumed first and reported as fully consumed after. The
    // count falls from 3 entries to 2.
    used = CallsOf(w, {"scr_item_consume", "scr_trigger_item_fully_consumed"}) + " | " +
           std::to_string(f.Of(inv, var_gb_items).Int());
    // Now the gum (3 charges) is the column's entry: it keeps 2.
    step();
    // The gum is looked up by its id, because removing the chocolate may have changed which index
    // it has.
    int32_t gum = -1;
    for (int32_t i = 0; i < f.Of(inv, var_gb_items).Int(); ++i) {
      if (f.Of(inv, var_gb_item)[i].Get() == Id(f, "gum")) gum = i;
    }
    kept = gum >= 0 ? Text(f, f.Of(inv, var_gb_item_charges)[gum].Get()) : "gone";
    // The legend in the gamepad mode over a consumable, never for the mouse.
    answers.pressed.clear();
    // A step without any press, which brings the hover up to date without using another charge,
    // before the legend event reads it.
    step();
    const CValue input = Game_ObjectIndex(f, "obj_input_controller");
    // Cleared beforehand so that true can only have been written by the lid's event.
    f.Of(input, var_draw_gp_legend) = CValue(false);
    f.Of(input, var_gp_legend_string) = CValue("");
    Event(lid, &qxl_Object_obj_glovebox_lid_Step_2);
    legendPad = Text(f, f.Of(input, var_draw_gp_legend).Get()) + " " + Text(f, f.Of(input, var_gp_legend_string).Get());
    // The cursor still stands over the gum. With the gamepad no longer in use the flag must stay
    // false, although the item could be used.
    answers.gamepad = false;
    f.Of(input, var_draw_gp_legend) = CValue(false);
    Event(lid, &qxl_Object_obj_glovebox_lid_Step_2);
    legendMouse = Text(f, f.Of(input, var_draw_gp_legend).Get());
    // A road event refuses the use; the hover stays.
    Global(var_MX) = CValue(333 + 16 + 2);
    answers.click = true;
    // Its existence is enough to refuse the click. The pointer is back on column 1, where the gum
    // is now entry 0, so the expected "|0" means no use and the hover kept.
    screen_world::Make(f, "obj_road_event");
    w.calls.clear();
    step();
    refused = CallsOf(w, {"scr_item_consume"}) + "|" + Text(f, f.Of(lid, var_gb_slot_hovered).Get());
    f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_road_event")});
    // The bottom interface slid 10 px: the lid draws lower, its areas stay.
    answers.click = false;
    f.Of(stats, var_bottom_ui_y_extra) = CValue(10);
    // Taken before the step, so a step that moved the clickable area together with the drawing
    // would show as two different numbers.
    const std::string before = Text(f, f.Of(lid, var_ol_c_y1).Get());
    step();
    // The prefix covers sprites whose names begin with spr_gb_lid, so an additional lid sprite
    // drawn by the event would also appear in the result.
    drawn = Joined(screen_world::Starting(
        screen_world::Record(f, [&] { Event(lid, &qxl_Object_obj_glovebox_lid_Draw_73); }), "draw_sprite spr_gb_lid"));
    areasAfterLift = before + " " + Text(f, f.Of(lid, var_ol_c_y1).Get());
  });
  EXPECT_EQ(edge, "closed");
  EXPECT_EQ(inside, "open");
  EXPECT_EQ(both, "open true 1");
  EXPECT_EQ(openingStep, "0");
  EXPECT_EQ(steps, "40 opened");  // six frames at 0.15 a step
  // Checked in two parts, leaving out the arguments in the middle. The leading 1 is the entry
  // index of the chocolate, the later of the two in the column, and 21 is its item id.
  EXPECT_NE(hovered.find("1 scr_tooltip_show(0, 0, "), std::string::npos) << hovered;
  EXPECT_NE(hovered.find(", item, 21, true, 1, true)"), std::string::npos) << hovered;
  EXPECT_EQ(clamps, "0 3 1 2");
  EXPECT_EQ(used, "scr_item_consume(21); scr_trigger_item_fully_consumed(21) | 2");
  EXPECT_EQ(kept, "2");
  EXPECT_EQ(legendPad, "true [spr_gp_icon_face1,0]: Use.");
  EXPECT_EQ(legendMouse, "false");
  EXPECT_EQ(refused, "|0");
  EXPECT_EQ(drawn, "draw_sprite spr_gb_lid_close 0 0 10");
  EXPECT_EQ(areasAfterLift, "0 0");
}

#undef REWARD_STAND_INS

}  // namespace reward_test
