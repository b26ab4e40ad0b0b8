// The trigger hooks in their test world, one run per group: arrivals and
// the road start with the run's counters, the environment, the new day and
// rest, the encounter and the played skill, the riders, items, books and
// push-outs. Stand-ins log every call into other parts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/TriggerKit.h"
#include "game/events/TriggerScripts.h"
#include "tests/game/events/hooks_world.h"

namespace hooks_test {

// These bind script globals by name. A test sets them through Global before it calls a hook, and
// NewRun leaves them alone, so a test that changes one must put it back itself, as the race cases
// do with g_racing.
CVariableBinding g_racing{"RACING"}, g_map_dest{"MAP_DEST_ID"}, g_roads_done{"ROADS_DONE"},
    g_time_out{"GAME_OVER_TIME_OUT"}, g_base_exp{"ROAD_EVENT_BASE_EXP"};

// Results are compared as text, which keeps the kind of a value visible: a flag prints as true or
// false, a number as 0 or 1.34, and an unset field as undefined.
std::string T(const CScriptFrame& f, const CValue& v) { return HooksWorld_Text(f, v); }
CValue Stats(const CScriptFrame& f) { return HooksWorld_Obj(f, "obj_stats_controller"); }
// The run counters as a new run sets them (slot 77 given, as it is kept across runs).
void NewRun(const CScriptFrame& f, bool journalShown = false) {
  CValue c = HooksWorld_Array(f, {});
  // Slots start as the number 0 and the flags among them are then overwritten with a real false.
  // The texts checked later depend on this: slot 54 left at 0 would print as 0 where the selling
  // case expects false.
  for (int32_t i = 0; i < 80; ++i) c[i] = CValue(0);
  c[11] = CValue(6);
  c[39] = CValue(false);
  c[43] = CValue(false);
  c[49] = CValue(11);
  c[50] = CValue(false);
  c[54] = CValue(false);
  c[55] = CValue(false);
  c[61] = CValue(4);
  c[63] = CValue(3);
  c[77] = CValue(journalShown);
  HooksWorld_Set(f, Stats(f), "counter", c);
  HooksWorld_Set(f, Stats(f), "road_level", CValue(1));
  // One arrival adds this step to the level of 1 set above, which is where the expected 1.34 comes
  // from.
  HooksWorld_Set(f, Stats(f), "road_level_inc", CValue(0.34));
  HooksWorld_Set(f, Stats(f), "hungry_chance", CValue(50));
}
CValue Slot(const CScriptFrame& f, int32_t k) { return HooksWorld_Get(f, Stats(f), "counter")[k]; }
// The array is read, changed and stored back, so the new value reaches the controller whether
// reading gave a copy or the shared array. Other slots keep their values, unlike with NewRun,
// which replaces the whole array.
void SetSlot(const CScriptFrame& f, int32_t k, const CValue& v) {
  CValue c = HooksWorld_Get(f, Stats(f), "counter");
  c[k] = v;
  HooksWorld_Set(f, Stats(f), "counter", c);
}
std::string Road(const CScriptFrame& f, const char* name) {
  return T(f, HooksWorld_Get(f, "obj_road_controller", name));
}
void SetRoad(const CScriptFrame& f, const char* name, const CValue& v) {
  HooksWorld_Set(f, "obj_road_controller", name, v);
}
// A map of five places: 0 a city, 1 a small town, 2 the festival, 3 the party, 4 a forest.
void FiveDestinations(const CScriptFrame& f) {
  const CValue map = HooksWorld_Obj(f, "obj_map");
  HooksWorld_Set(f, map, "dest_id",
                 HooksWorld_Array(f, {HooksWorld_Id("metro"), HooksWorld_Id("town"), HooksWorld_Id("fair"),
                                      HooksWorld_Id("party"), HooksWorld_Id("woods")}));
  HooksWorld_Set(
      f, map, "dest_type",
      HooksWorld_Array(f, {CValue("city"), CValue("city_small"), CValue("rural"), CValue("forest"), CValue("forest")}));
  // Here the relation is reversed: the index is a kind of special place and the value is the place
  // number. The festival is entry 0 and points at place 2, the party is entry 3 and points at
  // place 3, and -1 marks the kinds this map lacks.
  CValue special = HooksWorld_Array(f, {});
  for (int32_t i = 0; i < 11; ++i) special[i] = CValue(-1);
  special[0] = CValue(2);
  special[3] = CValue(3);
  HooksWorld_Set(f, map, "special_dest", special);
  HooksWorld_Set(f, map, "road_length_km", HooksWorld_Array(f, {CValue(40), CValue(25)}));
  // Road 1 picks the 25 km entry, so two arrivals in one run give the 50 kilometres expected in
  // slot 48. The 40 km entry is there to expose a wrong index.
  SetRoad(f, "road_id", CValue(1));
}
// The hook is called without arguments and finds its place in the global, so the global has to be
// set before the call.
void Arrive(const CScriptFrame& f, double place) {
  Global(g_map_dest) = CValue(place);
  f.Call(qxl_Script_scr_trigger_dest_arrive);
}

// The body drives the hooks inside the world and stores what it sees as text, and the expectations
// are checked after the run. The scenario shares one world from start to end, so each group resets
// the counters, traits, items or objects that the group before it left behind.
TEST(TriggerHookScenario, ArrivalsCountRoadsAndSettle) {
  HooksWorld w;
  struct Seen {
    std::string race, first, chancesDay, chancesNight, driving, inheritance, inheritanceHeld, goodDriver, journal,
        journalLater, hotTubs, festival, coffee, coffeeThermos, order, kilometres;
  } seen;
  std::vector<double> chances;
  w.chance = [&chances](double n) {
    chances.push_back(n);
    return true;
  };
  w.body = [&](const CScriptFrame& f) {
    NewRun(f);
    FiveDestinations(f);
    Global(g_roads_done) = CValue(0);
    // Reading also empties the list, so a call reports the draws made since the previous call or
    // clear.
    auto chanceText = [&] {
      std::string out;
      for (double n : chances) out += T(f, CValue(n)) + " ";
      chances.clear();
      return out;
    };

    // A race's arrival: the point and the level, but no roads, good-driver or "advert" count.
    Global(g_racing) = CValue(true);
    // The upgrade is held while the race arrival runs, and still the expected log has just the
    // skill point, with neither quest progress nor a skill tree.
    w.upgrades = {"warrior_energy"};
    // The mark is the length of the call log before the hook runs. HooksWorld_Calls then gives the
    // matching calls from that position on, in the order they were made and not in the order of
    // the filter's names. A mark taken after the hook would miss its calls.
    size_t mark = w.calls.size();
    Arrive(f, 0);
    seen.race = HooksWorld_Calls(w, "scr_gain_skill_point,scr_quest_objective_progress,scr_skill_tree_add", mark) +
                " | " + T(f, Slot(f, 47)) + " " + T(f, Slot(f, 10)) + " " +
                T(f, HooksWorld_Get(f, Stats(f), "road_level"));
    Global(g_racing) = CValue(false);
    w.upgrades.clear();
    // The race arrival may have drawn chances too, and leftovers would show up in front of the
    // daytime odds.
    chances.clear();

    // A first arrival by day, then one by night with the gourmand.
    NewRun(f);
    mark = w.calls.size();
    Arrive(f, 0);
    seen.first = HooksWorld_Calls(w, "scr_gain_skill_point", mark) + " | " +
                 T(f, HooksWorld_Get(f, Stats(f), "road_level")) + " " + T(f, Global(g_roads_done));
    seen.chancesDay = chanceText();
    w.night = true;
    // Night and trait are switched on together, and the two odds are expected to go from 50 and 75
    // to 75 and 100.
    w.traits.insert("gourmand");
    Arrive(f, 4);
    seen.chancesNight = chanceText();
    w.night = false;
    w.traits.clear();
    // Slot 48 has to be read here, before the next NewRun sets it back to 0.
    seen.kilometres = T(f, Slot(f, 48));

    // Twelve roads: "driving" from the sixth, the inheritance offer once at the eleventh.
    NewRun(f);
    // Three ways of recording are used in this loop. The driving and good-driver texts keep the
    // first road on which the call appeared, while the inheritance text appends each road, so a
    // second quest window would show up as a second number.
    for (int road = 1; road <= 12; ++road) {
      mark = w.calls.size();
      // The fourth road's threats hit gas: that road is not clean, and the count goes on.
      SetSlot(f, 12, CValue(road == 4 ? 1 : 0));
      Arrive(f, 0);
      const std::string n = std::to_string(road);
      if (!HooksWorld_Calls(w, "scr_skill_tree_add(driving)", mark).empty() && seen.driving.empty()) seen.driving = n;
      if (!HooksWorld_Calls(w, "scr_create_quest_window", mark).empty()) seen.inheritance += n + " ";
      if (!HooksWorld_Calls(w, "scr_trait_gain(good_driver)", mark).empty() && seen.goodDriver.empty()) {
        seen.goodDriver = n + " " + T(f, Slot(f, 10));
      }
    }
    seen.inheritance += T(f, Slot(f, 50));
    // Held already: no window, the slot turns all the same.
    NewRun(f);
    // Slot 47 counts the roads of the run, so starting it at 10 makes the next arrival the
    // eleventh without playing ten roads.
    SetSlot(f, 47, CValue(10));
    w.quests = {"inheritance"};
    mark = w.calls.size();
    Arrive(f, 0);
    seen.inheritanceHeld = HooksWorld_Calls(w, "scr_create_quest_window", mark) + "|" + T(f, Slot(f, 50));
    w.quests.clear();

    // The journal tutorial: at the first settled arrival with two roads behind, once, and not in a later run.
    NewRun(f);
    // The settled hook is called directly here, with the road count set by hand, so the cases
    // stand on either side of the limit of two roads.
    SetSlot(f, 47, CValue(1));
    f.Call(qxl_Script_scr_trigger_dest_arrived);
    seen.journal = std::to_string(HooksWorld_Count(f, "obj_open_journal_tutorial"));
    SetSlot(f, 47, CValue(2));
    f.Call(qxl_Script_scr_trigger_dest_arrived);
    // The second call with the same count shows that the tutorial is not made again: the number of
    // tutorial objects must still be 1. By then slots 77 and 43 are true, while slot 39 is
    // untouched at false.
    f.Call(qxl_Script_scr_trigger_dest_arrived);
    seen.journal += " " + std::to_string(HooksWorld_Count(f, "obj_open_journal_tutorial")) + " " + T(f, Slot(f, 77)) +
                    " " + T(f, Slot(f, 43)) + " " + T(f, Slot(f, 39));
    // A tutorial left alive would be counted in the next run as well, and the expected 0 would
    // read 1.
    HooksWorld_DestroyAll(f, "obj_open_journal_tutorial");
    NewRun(f, true);
    SetSlot(f, 47, CValue(2));
    f.Call(qxl_Script_scr_trigger_dest_arrived);
    seen.journalLater = std::to_string(HooksWorld_Count(f, "obj_open_journal_tutorial"));

    // The party twice: one hot tub. The festival twice: two controllers, twelve props.
    NewRun(f);
    HooksWorld_Set(f, "obj_music_menu", "playing", CValue(false));  // read by the hot tub's Create
    // Arriving twice separates what is made once from what is made per visit. The hot tub must
    // stay at one, while the festival controller below is made again each time.
    Arrive(f, 3);
    Arrive(f, 3);
    seen.hotTubs = std::to_string(HooksWorld_Count(f, "obj_party_hot_tub")) + " " +
                   T(f, HooksWorld_Get(f, "obj_traffic_controller", "pause_all_cars"));
    mark = w.calls.size();
    Arrive(f, 2);
    Arrive(f, 2);
    const std::string props = HooksWorld_Calls(w, "scr_create_road_temp_object", mark);
    int n = 0;
    // Props are counted by the first argument in the logged text, moving one character past each
    // match. Twelve matches over two visits mean six props per visit. The text up to the first
    // semicolon is then the complete first call, so its other arguments are checked once.
    for (size_t at = props.find("(934, "); at != std::string::npos; at = props.find("(934, ", at + 1)) ++n;
    seen.festival = std::to_string(HooksWorld_Count(f, "obj_festival_controller")) + " " + std::to_string(n) + " " +
                    props.substr(0, props.find(';'));
    HooksWorld_DestroyAll(f, "obj_party_hot_tub");
    HooksWorld_DestroyAll(f, "obj_festival_controller");

    // Coffee turns cold without a thermos; the summary's objectives come before the save.
    mark = w.calls.size();
    // No item is set yet, so both kinds of coffee are expected to be transformed. The same arrival
    // with the thermos below must log no transformation.
    Arrive(f, 0);
    seen.coffee = HooksWorld_Calls(w, "scr_item_transform_all", mark);
    w.items = {"thermos"};
    mark = w.calls.size();
    Arrive(f, 0);
    seen.coffeeThermos = HooksWorld_Calls(w, "scr_item_transform_all", mark);
    // Mixing the three names in one filter gives their relative order. An arrival is expected to
    // save twice: after the skill point but before the world sounds start, and once more after
    // them.
    seen.order = HooksWorld_Calls(w, "scr_gain_skill_point,scr_save_game,scr_dest_activate_world_sounds", mark);
  };
  // The result of the run is asserted before the texts are compared, so a run that broke off ends
  // the test here and not in a string of misleading mismatches on half-filled fields.
  ASSERT_EQ(HooksWorld_Run(w), "");
  EXPECT_EQ(seen.race, "scr_gain_skill_point(1) | 0 0 1.34");
  EXPECT_EQ(seen.first, "scr_gain_skill_point(1) | 1.34 2");
  EXPECT_EQ(seen.chancesDay, "50 75 ");
  EXPECT_EQ(seen.chancesNight, "75 100 ");
  EXPECT_EQ(seen.kilometres, "50");
  EXPECT_EQ(seen.driving, "6");
  EXPECT_EQ(seen.inheritance, "11 true");
  EXPECT_EQ(seen.inheritanceHeld, "|true");
  EXPECT_EQ(seen.goodDriver, "7 6");
  EXPECT_EQ(seen.journal, "0 1 true true false");
  EXPECT_EQ(seen.journalLater, "0");
  EXPECT_EQ(seen.hotTubs, "1 true");
  EXPECT_EQ(seen.festival, "2 12 scr_create_road_temp_object(934, 1020, 0, true, true)");
  EXPECT_EQ(seen.coffee,
            "scr_item_transform_all(@coffee, @cold_coffee); "
            "scr_item_transform_all(@coffee_cafe, @coffee_cafe_cold)");
  EXPECT_EQ(seen.coffeeThermos, "");
  EXPECT_EQ(seen.order, "scr_gain_skill_point(1); scr_save_game(); scr_dest_activate_world_sounds(); scr_save_game()");
}

// The road start, the environment change and the road summary are called one after another in one
// world. Fields that a hook has changed are set again before the next call, because the next check
// would otherwise read the effect of the previous one.
TEST(TriggerHookScenario, RoadStartEnvironmentAndTheSummary) {
  HooksWorld w;
  struct Seen {
    std::string pee, noPee, dependantFull, dependantOne, firstRoad, laterRoad, summary;
  } seen;
  std::vector<std::string> env;
  w.body = [&](const CScriptFrame& f) {
    NewRun(f);
    const CValue rc = HooksWorld_Obj(f, "obj_road_controller");
    // A "pee_breaks" rider resets the breaks, also after a road that raised the interval.
    w.perks = {"pee_breaks"};
    // The three values differ so that the reset can be told apart: the timer goes from 90 to 0 and
    // the interval from 350 back to the base of 200.
    HooksWorld_Set(f, rc, "pee_break_time_base", CValue(200));
    HooksWorld_Set(f, rc, "pee_break_time", CValue(350));
    HooksWorld_Set(f, rc, "pee_break_t", CValue(90));
    HooksWorld_Set(f, rc, "on_the_run_this_road", CValue(true));
    f.Call(qxl_Script_scr_trigger_road_start);
    seen.pee = Road(f, "do_pee_breaks") + " " + Road(f, "pee_break_t") + " " + Road(f, "pee_break_time") + " " +
               Road(f, "on_the_run_this_road");
    w.perks.clear();
    // The first road start cleared this flag, so it is raised again. Without the perk it must stay
    // true and the interval must stay at 350, with the breaks themselves switched off.
    HooksWorld_Set(f, rc, "on_the_run_this_road", CValue(true));
    HooksWorld_Set(f, rc, "pee_break_time", CValue(350));
    f.Call(qxl_Script_scr_trigger_road_start);
    seen.noPee = Road(f, "do_pee_breaks") + " " + Road(f, "pee_break_time") + " " + Road(f, "on_the_run_this_road");

    // Empty upgrade slots cost energy, except slots 6 to 10.
    w.perks = {"upgrade_dependant"};
    HooksWorld_Set(f, Stats(f), "upg_slots", CValue(12));
    CValue ids = HooksWorld_Array(f, {});
    // An id of -1 marks an empty slot. Slots 6 to 10 are empty from the start and the rest are
    // filled, so the first call is expected to change energy by 0: the hook makes the call even
    // when nothing is lost.
    for (int32_t i = 0; i < 12; ++i) ids[i] = CValue(i >= 6 && i <= 10 ? -1 : 3);
    HooksWorld_Set(f, Stats(f), "upg_id", ids);
    size_t mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_road_start);
    seen.dependantFull = HooksWorld_Calls(w, "scr_stat_change", mark);
    // Emptying slot 2, outside the exempt range, makes one slot that counts, and the change
    // becomes -1.
    ids[2] = CValue(-1);
    HooksWorld_Set(f, Stats(f), "upg_id", ids);
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_road_start);
    seen.dependantOne = HooksWorld_Calls(w, "scr_stat_change", mark);
    w.perks.clear();

    // Before the first settled arrival the traffic and the music come back; after it, not.
    HooksWorld_Set(f, "obj_traffic_controller", "pause_all_cars", CValue(true));
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_road_start);
    seen.firstRoad = T(f, HooksWorld_Get(f, "obj_traffic_controller", "pause_all_cars")) + " " +
                     HooksWorld_Calls(w, "scr_music_resume", mark);
    // This is the flag that the settled hook raises. With it set, the same road start must leave
    // the cars paused and must not resume the music.
    SetSlot(f, 43, CValue(true));
    HooksWorld_Set(f, "obj_traffic_controller", "pause_all_cars", CValue(true));
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_road_start);
    seen.laterRoad = T(f, HooksWorld_Get(f, "obj_traffic_controller", "pause_all_cars")) + " " +
                     HooksWorld_Calls(w, "scr_music_resume", mark);

    // The environment: weather by the clock, the strips each kills, the cold of a desert night.
    struct EnvCase {
      const char* env;
      const char* weather;
      const char* status;
      double hour;
      const char* mode;
    };
    // The first three rows probe the edges of the heat hours, 11 to 13: the start belongs to them,
    // 12:59 still does, and 13 does not. The two night rows differ in mode alone, and the cold
    // comes on the road but not at a destination.
    const EnvCase cases[] = {
        {"desert", "clear", "day", 11, "road"},
        {"desert", "clear", "day", 12 + 59.0 / 60, "road"},
        {"desert", "clear", "day", 13, "road"},
        {"desert", "clear", "night", 2, "road"},
        {"desert", "clear", "night", 2, "destination"},
        {"desert", "rain", "day", 9, "road"},
        {"forest", "heat", "day", 12, "road"},
        {"mountain", "clear", "day", 12, "road"},
        {"city", "rain", "day", 12, "road"},
        {"lakeside", "clear", "day", 12, "road"},
    };
    HooksWorld_Set(f, Stats(f), "desert_heat_time_start", CValue(11));
    HooksWorld_Set(f, Stats(f), "desert_heat_time_end", CValue(13));
    // All four fields are written on each pass so that no row depends on the one before it. The
    // shadows are the exception: they are read and never set here, so the mountain row after the
    // forest also shows that they are switched off again.
    for (const EnvCase& c : cases) {
      HooksWorld_Set(f, rc, "weather", CValue(c.weather));
      HooksWorld_Set(f, rc, "mode", CValue(c.mode));
      HooksWorld_Set(f, Stats(f), "day_status", CValue(c.status));
      HooksWorld_Set(f, Stats(f), "time_hour", CValue(c.hour));
      mark = w.calls.size();
      f.Call(qxl_Script_scr_trigger_env_change, {CValue(c.env)});
      env.push_back(
          HooksWorld_Calls(w, "scr_weather_change,scr_ailment_add,scr_bg_strips_kill,scr_change_env_lut", mark) +
          " | " + Road(f, "forest_shadows"));
    }

    // The summary completes the delivery objectives that lead here, then saves.
    const CValue cal = HooksWorld_Obj(f, "obj_calendar");
    HooksWorld_Set(f, "obj_map", "dest_current", CValue(7));
    HooksWorld_Set(f, cal, "quests", CValue(2));
    // The objective arrays are nested: the outer index is the quest and the inner one the
    // objective. The parcel quest has two objectives leading to place 7, and only index 1, of type
    // delivery, may be completed. Completing index 0 as well would mean that the hook ignores the
    // type.
    HooksWorld_Set(f, cal, "quest_id", HooksWorld_Array(f, {HooksWorld_Id("parcel"), HooksWorld_Id("letters")}));
    HooksWorld_Set(f, cal, "quest_objectives", HooksWorld_Array(f, {CValue(2), CValue(1)}));
    HooksWorld_Set(f, cal, "quest_objective_type",
                   HooksWorld_Array(f, {HooksWorld_Array(f, {CValue("dest"), CValue("delivery")}),
                                        HooksWorld_Array(f, {CValue("delivery")})}));
    HooksWorld_Set(
        f, cal, "quest_objective_dest",
        HooksWorld_Array(f, {HooksWorld_Array(f, {CValue(7), CValue(7)}), HooksWorld_Array(f, {CValue(7)})}));
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_road_summary_done);
    seen.summary = HooksWorld_Calls(w, "scr_quest_objective_complete,scr_save_game", mark);
  };
  ASSERT_EQ(HooksWorld_Run(w), "");
  EXPECT_EQ(seen.pee, "true 0 200 false");
  EXPECT_EQ(seen.noPee, "false 350 true");
  EXPECT_EQ(seen.dependantFull, "scr_stat_change(energy, 0, undefined, undefined)");
  EXPECT_EQ(seen.dependantOne, "scr_stat_change(energy, -1, undefined, undefined)");
  EXPECT_EQ(seen.firstRoad, "false scr_music_resume()");
  EXPECT_EQ(seen.laterRoad, "true ");
  // Rows match the cases by position, so a case added above needs its row at the same place here.
  // The call to scr_change_env_lut appears in the rows whose weather was clear on entry, and is
  // absent from the desert rain, forest heat and city rain rows.
  const std::vector<std::string> wantedEnv = {
      "scr_change_env_lut(undefined); scr_bg_strips_kill(4); scr_weather_change(heat) | false",
      "scr_change_env_lut(undefined); scr_bg_strips_kill(4); scr_weather_change(heat) | false",
      "scr_change_env_lut(undefined); scr_bg_strips_kill(4) | false",
      "scr_change_env_lut(undefined); scr_bg_strips_kill(4); scr_ailment_add(cold) | false",
      "scr_change_env_lut(undefined); scr_bg_strips_kill(4) | false",
      "scr_bg_strips_kill(4); scr_weather_change(clear) | false",
      "scr_weather_change(clear) | true",
      "scr_change_env_lut(undefined); scr_bg_strips_kill(5) | false",
      "scr_bg_strips_kill(4) | false",
      "scr_change_env_lut(undefined); scr_bg_strips_kill(4) | false",
  };
  EXPECT_EQ(env, wantedEnv);
  EXPECT_EQ(seen.summary,
            "scr_quest_objective_complete(@parcel, 1); scr_quest_objective_complete(@letters, 0); "
            "scr_save_game()");
}

// The clock is set by hand and the new-day hook called for each date, so no time passes between
// calls. Sleep and work follow in the same world and are judged by the ailments left in it, not by
// the log.
TEST(TriggerHookScenario, NewDaysDeadlinesAndRest) {
  HooksWorld w;
  struct Seen {
    std::string names, deadlines, timeOut, sleepDrunk, sleepSober, work, workPlain;
  } seen;
  // A failed quest leaves the log, the later entries moving down, as the quest service does.
  w.answers["scr_quest_fail"] = [](const CScriptFrame& f) {
    const CValue cal = HooksWorld_Obj(f, "obj_calendar");
    const int32_t n = HooksWorld_Get(f, cal, "quests").Int();
    int32_t gone = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (HooksWorld_Get(f, cal, "quest_id")[i] == f.Arg(0)) gone = i;
    }
    // These are the arrays the scenario fills for the deadlines. They are closed up together,
    // since one index must name the same quest in all of them.
    for (const char* field : {"quest_id", "quest_end_month", "quest_end_day"}) {
      const CValue old = HooksWorld_Get(f, cal, field);
      CValue kept = HooksWorld_Array(f, {});
      int32_t k = 0;
      for (int32_t i = 0; i < n; ++i) {
        if (i != gone) kept[k++] = old[i];
      }
      HooksWorld_Set(f, cal, field, kept);
    }
    HooksWorld_Set(f, cal, "quests", CValue(n - 1));
    return CValue();
  };
  w.body = [&](const CScriptFrame& f) {
    const CValue stats = Stats(f);
    HooksWorld_Set(f, stats, "start_day", CValue(2));
    HooksWorld_Set(f, stats, "month", CValue(6));
    HooksWorld_Set(f, stats, "end_month", CValue(7));
    CValue names = HooksWorld_Array(f, {});
    for (int32_t i = 0; i < 7; ++i) names[i] = CValue(("wd" + std::to_string(i)).c_str());
    HooksWorld_Set(f, stats, "day_name", names);
    CValue months = HooksWorld_Array(f, {});
    for (int32_t i = 0; i < 12; ++i) months[i] = CValue(("m" + std::to_string(i)).c_str());
    HooksWorld_Set(f, stats, "month_name", months);
    // With a start day of 2, day 1 gives name 2, day 6 gives (2 + 5) % 7 = 0 and day 7 gives 1, so
    // the middle day checks the wrap at the end of the week. Months index their names from 0,
    // which is why month 6 is expected as m6.
    for (int day : {1, 6, 7}) {
      HooksWorld_Set(f, stats, "day", CValue(day));
      f.Call(qxl_Script_scr_trigger_new_day);
      seen.names += T(f, HooksWorld_Get(f, stats, "current_day_name")) + " ";
    }
    seen.names += T(f, HooksWorld_Get(f, stats, "current_month_name"));

    // The log: due today, two overdue side by side, one of another month.
    const CValue cal = HooksWorld_Obj(f, "obj_calendar");
    HooksWorld_Set(f, cal, "quests", CValue(4));
    HooksWorld_Set(f, cal, "quest_id",
                   HooksWorld_Array(f, {HooksWorld_Id("today"), HooksWorld_Id("late_a"), HooksWorld_Id("late_b"),
                                        HooksWorld_Id("autumn")}));
    // The last entry ends on day 1 of month 8. On day 10 of month 6 a comparison of days alone
    // would fail it, so it has to survive both calls and is the one quest left at the end.
    HooksWorld_Set(f, cal, "quest_end_month", HooksWorld_Array(f, {CValue(6), CValue(6), CValue(6), CValue(8)}));
    HooksWorld_Set(f, cal, "quest_end_day", HooksWorld_Array(f, {CValue(10), CValue(4), CValue(9), CValue(1)}));
    HooksWorld_Set(f, stats, "day", CValue(10));
    size_t mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_new_day);
    seen.deadlines = HooksWorld_Calls(w, "scr_quest_fail", mark) + " | ";
    // A quest may still be finished on its last day: the one ending on day 10 stays in the log
    // that day and fails on day 11.
    HooksWorld_Set(f, stats, "day", CValue(11));
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_new_day);
    seen.deadlines += HooksWorld_Calls(w, "scr_quest_fail", mark) + " | " + T(f, HooksWorld_Get(f, cal, "quests")) +
                      " " + T(f, HooksWorld_Get(f, cal, "display_month"));

    // August 31 ends nothing; September 1 ends the run.
    HooksWorld_Set(f, cal, "quests", CValue(0));
    Global(g_time_out) = CValue(false);
    // The last month was set to 7 and months count from 0, so this is August. The run ends when
    // the month passes that value, not when it reaches it.
    HooksWorld_Set(f, stats, "month", CValue(7));
    HooksWorld_Set(f, stats, "day", CValue(31));
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_new_day);
    seen.timeOut = T(f, Global(g_time_out)) + " " + HooksWorld_Calls(w, "scr_create_ending", mark) + " | ";
    HooksWorld_Set(f, stats, "month", CValue(8));
    HooksWorld_Set(f, stats, "day", CValue(1));
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_new_day);
    seen.timeOut += T(f, Global(g_time_out)) + " " + HooksWorld_Calls(w, "scr_create_ending", mark);

    // Sleep and work: the ailments that turn into others.
    auto has = [&w] {
      std::string out;
      for (const std::string& a : w.ailments) out += a + " ";
      return out;
    };
    // No chance comes up from here on, so the results show just what sleep and work do for
    // certain.
    w.chance = [](double) { return false; };
    // Sleep takes both of these away and leaves a headache. The second sleep starts with no
    // ailments, so a headache there would mean that it does not depend on being drunk.
    w.ailments = {"drunk", "tired"};
    f.Call(qxl_Script_scr_trigger_sleep);
    seen.sleepDrunk = has();
    w.ailments = {};
    f.Call(qxl_Script_scr_trigger_sleep);
    seen.sleepSober = has();
    // Work swaps this ailment for low and also adds tired. The plain case below gets tired without
    // low, which separates the two effects.
    w.ailments = {"speeded"};
    f.Call(qxl_Script_scr_trigger_work);
    seen.work = has();
    w.ailments = {};
    f.Call(qxl_Script_scr_trigger_work);
    seen.workPlain = has();
  };
  ASSERT_EQ(HooksWorld_Run(w), "");
  EXPECT_EQ(seen.names, "wd2 wd0 wd1 m6");
  EXPECT_EQ(seen.deadlines, "scr_quest_fail(@late_a); scr_quest_fail(@late_b) | scr_quest_fail(@today) | 1 6");
  EXPECT_EQ(seen.timeOut, "false  | true scr_create_ending(@game_over)");
  EXPECT_EQ(seen.sleepDrunk, "headache ");
  EXPECT_EQ(seen.sleepSober, "");
  EXPECT_EQ(seen.work, "low tired ");
  EXPECT_EQ(seen.workPlain, "tired ");
}

// One world carries the whole scenario: clears and flights first, then hits, then played skills
// through the play helper. Perks, traits, ailments and upgrades are sets on the world that the
// hooks query, so each group replaces or clears them before the next starts.
TEST(TriggerHookScenario, EncounterAndPlayedSkillReactions) {
  HooksWorld w;
  struct Seen {
    std::string clears, attention, race, flights, queuedFlight, hits, golden, none, convict, thrifty, apple, turbo,
        noThreat, inspired, teamWork;
  } seen;
  w.body = [&](const CScriptFrame& f) {
    NewRun(f);
    Global(g_racing) = CValue(false);
    // The experience logged for a clear outside a race is expected with this 20 as its second
    // argument.
    Global(g_base_exp) = CValue(20);
    // The clear's wanderlust: by day only, one more with "carefree".
    struct ClearCase {
      bool night;
      std::set<std::string> traits;
    };
    // The night row holds both traits, so it is the hour alone that withholds the energy. By day
    // the same pair gives 2 and wanderlust by itself gives 1.
    const ClearCase clears[] = {
        {true, {"wanderlust", "carefree"}}, {false, {"wanderlust", "carefree"}}, {false, {"wanderlust"}}, {false, {}}};
    for (const ClearCase& c : clears) {
      w.night = c.night;
      w.traits = c.traits;
      const size_t mark = w.calls.size();
      f.Call(qxl_Script_scr_trigger_road_event_clear);
      // The open bracket in the filter matters: names are matched from their start, and without it
      // the flashes for traits, upgrades and passive skills would be listed too.
      seen.clears += HooksWorld_Calls(w, "scr_stat_change,scr_create_passive_effect_flash(", mark) + " | ";
    }
    w.night = false;
    w.traits.clear();

    // "center_of_attention": free after a song skill, else a flash and -1 energy; nothing in a race.
    w.perks = {"center_of_attention"};
    const CValue bar = HooksWorld_Obj(f, "obj_skill_ui");
    for (const char* skill : {"power_chord", "songwriter_setup", "slalom"}) {
      HooksWorld_Set(f, bar, "skills_used", CValue(2));
      // With skills_used at 2, the last skill is at index 1. The first entry is no song skill, so
      // a hook that looked at index 0 would charge energy in all three rows.
      HooksWorld_Set(f, bar, "skill_used", HooksWorld_Array(f, {HooksWorld_Id("brake"), HooksWorld_Id(skill)}));
      const size_t mark = w.calls.size();
      f.Call(qxl_Script_scr_trigger_road_event_clear);
      seen.attention +=
          HooksWorld_Calls(w, "scr_stat_change,scr_create_passive_effect_flash_passive_skill", mark) + " | ";
    }
    // The perk is still held and slalom is still the last skill used, so outside a race this clear
    // would cost energy. The race is what keeps the log empty.
    Global(g_racing) = CValue(true);
    const CValue race = HooksWorld_Obj(f, "obj_race_controller");
    // Three events make 2 the last index. The first clear moves from 1 to 2, and the flight and
    // the clear after it must leave it at 2.
    HooksWorld_Set(f, race, "race_events", CValue(3));
    HooksWorld_Set(f, race, "race_event_current", CValue(1));
    size_t mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_road_event_clear);
    seen.attention += HooksWorld_Calls(w, "scr_stat_change,scr_create_passive_effect_flash_passive_skill", mark);
    seen.race = T(f, HooksWorld_Get(f, race, "race_event_current"));
    f.Call(qxl_Script_scr_trigger_road_event_flee);
    f.Call(qxl_Script_scr_trigger_road_event_clear);
    // The mark is still the one from before the first race clear, so this covers all three race
    // calls: none may give experience.
    seen.race += " " + T(f, HooksWorld_Get(f, race, "race_event_current")) + " " +
                 HooksWorld_Calls(w, "scr_create_hh_exp_delay", mark);
    Global(g_racing) = CValue(false);
    w.perks.clear();
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_road_event_clear);
    seen.race += " | " + HooksWorld_Calls(w, "scr_create_hh_exp_delay", mark);

    // Flights: the fourth gives "runaway" and "zone" at once; a queued trait gives no "zone".
    NewRun(f);
    w.ailments.clear();
    // Slot 60 counts the flights. The first three log nothing here, the fourth asks for the trait
    // and the ailment, and the fifth asks for both again.
    for (int flight = 1; flight <= 5; ++flight) {
      mark = w.calls.size();
      f.Call(qxl_Script_scr_trigger_road_event_flee);
      seen.flights += std::to_string(flight) + ":" + HooksWorld_Calls(w, "scr_trait_gain,scr_ailment_add", mark) + " ";
    }
    NewRun(f);
    w.traits.clear();
    w.queuedTraits = {"runaway"};
    // Three flights already counted make the next one the fourth. The expected log also shows the
    // order inside the hook: the quest progress comes before the trait.
    SetSlot(f, 60, CValue(3));
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_road_event_flee);
    seen.queuedFlight = HooksWorld_Calls(w, "scr_trait_gain,scr_ailment_add,scr_quest_objective_progress", mark);
    w.queuedTraits.clear();
    w.traits.clear();

    // Hits: "zone" goes; gas and durability count; hot and cold cost on any target.
    struct HitCase {
      CValue target;
      std::set<std::string> ailments;
      bool doubled;
    };
    // The hot cost is taken from gas and the cold cost from durability, whatever was hit, and the
    // doubling perk turns -1 into -2. Slot 12 is not reset between rows, so it reads 0, 0, 1, 2,
    // 2: the gas and durability rows raise it, while money and true do not.
    const HitCase hits[] = {{CValue("money"), {"hot", "zone"}, false},
                            {CValue("money"), {"hot"}, true},
                            {CValue("gas"), {}, false},
                            {CValue("durability"), {"cold"}, false},
                            {CValue(true), {"hot", "cold"}, false}};
    NewRun(f);
    for (const HitCase& c : hits) {
      w.ailments = c.ailments;
      w.perks = c.doubled ? std::set<std::string>{"double_hot_cold"} : std::set<std::string>{};
      mark = w.calls.size();
      f.Call(qxl_Script_scr_trigger_threat_damage, {c.target});
      seen.hits += HooksWorld_Calls(w, "scr_ailment_cure,scr_stat_change", mark) + " @" + T(f, Slot(f, 12)) + " | ";
    }
    w.perks.clear();
    w.ailments.clear();
    mark = w.calls.size();
    f.Call(qxl_Script_scr_trigger_road_event_golden_clear);
    seen.golden = HooksWorld_Calls(w, "scr_ailment_add", mark);

    // The played skill: -1 does nothing; the hook always leaves -1.
    auto play = [&](const char* skill) {
      HooksWorld_Set(f, bar, "last_played_skill", skill ? HooksWorld_Id(skill) : CValue(-1));
      const size_t at = w.calls.size();
      f.Call(qxl_Script_scr_trigger_skill_played);
      return at;
    };
    const CValue skills = HooksWorld_Obj(f, "obj_skill_list");
    // Both arrays are indexed by skill id and replaced as a whole, so after a call just the listed
    // skills have a tree. They are all given to the player's tribe.
    auto tree = [&](std::initializer_list<std::pair<const char*, const char*>> rows) {
      CValue trees = HooksWorld_Array(f, {}), tribes = HooksWorld_Array(f, {});
      for (const auto& [skill, t] : rows) {
        trees[HooksWorld_Id(skill).Int()] = CValue(t);
        tribes[HooksWorld_Id(skill).Int()] = CValue("player");
      }
      HooksWorld_Set(f, skills, "skill_tree", trees);
      HooksWorld_Set(f, skills, "skill_tribe", tribes);
    };
    mark = play(nullptr);
    // The bare prefix matches any script call in the log, so this shows that the hook did nothing
    // at all and not merely nothing of interest.
    seen.none = HooksWorld_Calls(w, "scr_", mark) + "|" + T(f, HooksWorld_Get(f, bar, "last_played_skill"));
    const CValue event = HooksWorld_Make(f, "obj_road_event");
    HooksWorld_Set(f, event, "attack_deck", CValue(-1));
    const CValue rc = HooksWorld_Obj(f, "obj_road_controller");
    HooksWorld_Set(f, rc, "road_t_inc_extra", CValue(0));
    HooksWorld_Set(f, rc, "road_t_inc_convict_2", CValue(0.25));
    // The play with a threat present must add nothing. The two without one add 0.25 each, giving
    // 0.5, where counting all three would give 0.75.
    HooksWorld_Set(f, event, "threat", CValue(1));
    play("convict_2");
    HooksWorld_Set(f, event, "threat", CValue(0));
    play("convict_2");
    play("convict_2");
    seen.convict = Road(f, "road_t_inc_extra") + " " + T(f, HooksWorld_Get(f, bar, "last_played_skill"));

    tree({{"bargain", "thrifty"}, {"nitro", "driving"}, {"honk", "basic"}});
    w.traits = {"thrifty_mastery"};
    mark = play("bargain");
    seen.thrifty = HooksWorld_Calls(w, "scr_create_passive_effect_flash_trait,scr_gb_add_item", mark);
    // With these nine names reported as missing, the skill falls back to an apple and writes a
    // note to the console, which is checked after the run.
    for (const char* item :
         {"cigarettes", "joint", "banana", "bandage", "coupon", "skittles", "gum2", "matches", "caffeine_pills"}) {
      w.missing.insert(item);
    }
    mark = play("bargain");
    seen.apple = HooksWorld_Calls(w, "scr_gb_add_item", mark);
    w.missing.clear();
    w.traits.clear();

    // Turbo: with no threat nothing; on one threat already a bomb, it is marked again after ten picks.
    w.upgrades = {"turbo"};
    // The event still has threat 0 and no threat_status array. The field must stay undefined, so
    // the hook may not write a status when there is no threat to mark.
    mark = play("nitro");
    seen.noThreat = HooksWorld_Calls(w, "scr_create_passive_effect_flash_upgrade,scr_sfx_play", mark) + "|" +
                    T(f, HooksWorld_Get(f, event, "threat_status"));
    HooksWorld_Set(f, event, "threat", CValue(1));
    // One living, attacking threat leaves the hook a single index to pick, so the result is fixed
    // however the draw falls. It must stay a bomb and stop attacking, with one flash and one
    // sound.
    HooksWorld_Set(f, event, "threat_status", HooksWorld_Array(f, {CValue("bomb")}));
    HooksWorld_Set(f, event, "threat_dead", HooksWorld_Array(f, {CValue(false)}));
    HooksWorld_Set(f, event, "threat_attacking", HooksWorld_Array(f, {CValue(true)}));
    mark = play("nitro");
    seen.turbo = HooksWorld_Calls(w, "scr_create_passive_effect_flash_upgrade,scr_sfx_play", mark) + " | " +
                 T(f, HooksWorld_Get(f, event, "threat_status")[0]) + " " +
                 T(f, HooksWorld_Get(f, event, "threat_attacking")[0]);
    w.upgrades.clear();

    // "basic_mastery" inspires when the chance of 50 comes up: 50 of the 101 draws.
    w.traits = {"basic_mastery"};
    double draw = 0;
    // The draw counts up by one on each call, so over the 101 plays it takes the values 0 to 100
    // once each. Odds of 50 accept 0 to 49, which is 50 times. This holds only while the hook
    // draws once per play.
    w.chance = [&draw](double n) { return draw++ < n; };
    int inspired = 0;
    for (int i = 0; i <= 100; ++i) {
      mark = play("honk");
      if (!HooksWorld_Calls(w, "scr_ailment_add(inspired)", mark).empty()) ++inspired;
    }
    seen.inspired = std::to_string(inspired);
    w.chance = nullptr;
    w.traits.clear();

    // Team work: a rider's skill during the sing-along only.
    CValue tribes = HooksWorld_Get(f, skills, "skill_tribe");
    tribes[HooksWorld_Id("duet").Int()] = CValue("hh");
    HooksWorld_Set(f, skills, "skill_tribe", tribes);
    for (bool along : {false, true}) {
      HooksWorld_Set(f, bar, "sing_along_active", CValue(along));
      mark = play("duet");
      seen.teamWork += HooksWorld_Calls(w, "scr_create_passive_effect_flash(,scr_stat_change", mark) + " | ";
    }
    HooksWorld_DestroyAll(f, "obj_road_event");
  };
  ASSERT_EQ(HooksWorld_Run(w), "");
  EXPECT_EQ(seen.clears,
            " | scr_stat_change(energy, 2); scr_create_passive_effect_flash(undefined, undefined) | "
            "scr_stat_change(energy, 1); scr_create_passive_effect_flash(undefined, undefined) |  | ");
  EXPECT_EQ(seen.attention,
            " |  | scr_create_passive_effect_flash_passive_skill(@center_of_attention); "
            "scr_stat_change(energy, -1) | ");
  EXPECT_EQ(seen.race, "2 2  | scr_create_hh_exp_delay(60, 20)");
  EXPECT_EQ(seen.flights,
            "1: 2: 3: 4:scr_trait_gain(runaway); scr_ailment_add(zone) "
            "5:scr_trait_gain(runaway); scr_ailment_add(zone) ");
  EXPECT_EQ(seen.queuedFlight, "scr_quest_objective_progress(escape_from_event, 1); scr_trait_gain(runaway)");
  EXPECT_EQ(seen.hits,
            "scr_ailment_cure(zone); scr_stat_change(gas, -1, false,  [HOT]) @0 | "
            "scr_stat_change(gas, -2, false,  [HOT]) @0 |  @1 | "
            "scr_stat_change(durability, -1, false,  [COLD]) @2 | "
            "scr_stat_change(gas, -1, false,  [HOT]); scr_stat_change(durability, -1, false,  [COLD]) @2 | ");
  EXPECT_EQ(seen.golden, "scr_ailment_add(zone)");
  EXPECT_EQ(seen.none, "|-1");
  EXPECT_EQ(seen.convict, "0.5 -1");
  // The scavenged item is picked at random, so the fixed part of the text is compared up to the
  // start of the second call, 62 characters, and the amount of 1 is looked for separately.
  EXPECT_EQ(seen.thrifty.substr(0, 62), "scr_create_passive_effect_flash_trait(@thrifty_mastery); scr_g");
  EXPECT_NE(seen.thrifty.find(", 1)"), std::string::npos) << seen.thrifty;
  EXPECT_EQ(seen.apple, "scr_gb_add_item(@apple, 1)");
  EXPECT_NE(w.console.find("NO ITEM FOUND FOR SCAVENGE, ADDED apple"), std::string::npos);
  EXPECT_EQ(seen.noThreat, "|undefined");
  EXPECT_EQ(seen.turbo, "scr_create_passive_effect_flash_upgrade(@turbo); scr_sfx_play(181) | bomb false");
  EXPECT_EQ(seen.inspired, "50");
  EXPECT_EQ(seen.teamWork, " | scr_create_passive_effect_flash(Team Work, Team Work); scr_stat_change(energy, 1) | ");
}

// Each hook here is called with small inputs and repeated where it counts something, with the call
// number written in front of the log so that a step that comes too early or too late is visible in
// the text.
TEST(TriggerHookScenario, RidersItemsBooksAndPushOuts) {
  HooksWorld w;
  struct Seen {
    std::string kid, songwriter, hurricane, social, socialHeld, missing, pickUp, pickUpNoJar, saver, books, student,
        moody, camera, other, thrift;
  } seen;
  w.body = [&](const CScriptFrame& f) {
    NewRun(f);
    // A null name is passed on as the id -1, which stands for no rider. The filter leaves out
    // other calls, so the talk, memory and prompt calls are seen in the order they were made.
    auto levelUp = [&](const char* hh, double level) {
      const size_t mark = w.calls.size();
      f.Call(qxl_Script_scr_trigger_hh_level_up, {hh ? HooksWorld_Id(hh) : CValue(-1), CValue(level)});
      return HooksWorld_Calls(w, "scr_hh_enable_talk,scr_memory_add,scr_create_prompt_empty", mark);
    };
    // A fixed name keeps the prompt text the same for every rider, so the expectations can spell
    // it out in full.
    w.answers["scr_hh_get_name"] = [](const CScriptFrame&) { return CValue("Pip"); };
    seen.kid = levelUp("kid", 2) + " | " + T(f, Slot(f, 55));
    seen.songwriter = levelUp("songwriter", 2) + " | " + levelUp("songwriter", 3);
    seen.hurricane = levelUp("hurricane", 2) + " | " + levelUp("hurricane", 3);
    // Level 3 raises slot 55, which level 2 left false. The counters are then reset and the same
    // level is reached with the social tree already held, where the slot must stay false.
    NewRun(f);
    levelUp("kid", 3);
    seen.social = T(f, Slot(f, 55));
    NewRun(f);
    w.trees = {"social"};
    levelUp("kid", 3);
    seen.socialHeld = T(f, Slot(f, 55));
    w.trees.clear();
    const size_t mark = w.calls.size();
    // Without a rider the hook must do no more than check for talks and write its note to the
    // console. The wide filter would show any other script call.
    levelUp(nullptr, 0);
    seen.missing = HooksWorld_Calls(w, "scr_", mark);

    // Seating the mechanic beside the hippie girl with the egg jar in the trunk.
    const CValue hhList = HooksWorld_Obj(f, "obj_hh_list");
    HooksWorld_Set(f, hhList, "hh_picked_up_this_run", HooksWorld_Array(f, {}));
    w.riders = {"hippie_girl", "mechanic"};
    w.items = {"egg_jar"};
    size_t at = w.calls.size();
    // The number passed is the index that must be true in hh_picked_up_this_run afterwards. The
    // list starts empty, so the entry can only come from this call.
    f.Call(qxl_Script_scr_trigger_hh_pick_up, {CValue(2)});
    seen.pickUp = HooksWorld_Calls(w, "scr_banter_deck_shuffle,scr_steam_achievement_unlock", at) + " | " +
                  T(f, Slot(f, 39)) + " " + T(f, HooksWorld_Get(f, hhList, "hh_picked_up_this_run")[2]);
    w.items.clear();
    at = w.calls.size();
    // The riders are the same as before and just the jar is gone, so the missing achievement shows
    // that the item is required.
    f.Call(qxl_Script_scr_trigger_hh_pick_up, {CValue(2)});
    seen.pickUpNoJar = HooksWorld_Calls(w, "scr_steam_achievement_unlock", at);
    w.riders.clear();

    // "saver": one energy on each of three purchases, cured by the third.
    const CValue stats = Stats(f);
    w.ailments = {"saver"};
    // Three stacks last for three purchases. The third both costs energy and cures the ailment,
    // and the fourth must log nothing because the ailment is gone.
    HooksWorld_Set(f, stats, "saver_stacks", CValue(3));
    for (int buy = 1; buy <= 4; ++buy) {
      at = w.calls.size();
      f.Call(qxl_Script_scr_trigger_item_buy);
      seen.saver += std::to_string(buy) + ":" + HooksWorld_Calls(w, "scr_stat_change,scr_ailment_cure", at) + " ";
    }
    // Books: "bookworm" from the third; a "student" a point for each.
    for (int book = 1; book <= 4; ++book) {
      at = w.calls.size();
      f.Call(qxl_Script_scr_trigger_read_book);
      // Each book that asks for the trait is appended, so the expected text shows that the request
      // comes at the third and is made again at the fourth.
      if (!HooksWorld_Calls(w, "scr_trait_gain(bookworm)", at).empty()) seen.books += std::to_string(book) + " ";
    }
    w.traits = {"student"};
    at = w.calls.size();
    f.Call(qxl_Script_scr_trigger_read_book);
    f.Call(qxl_Script_scr_trigger_read_book);
    seen.student = HooksWorld_Calls(w, "scr_gain_skill_point", at);
    w.traits.clear();
    // Push-outs: "moody" at the fifth without energy, energy from the sixth.
    HooksWorld_Set(f, stats, "ailments_rotated", CValue(0));
    HooksWorld_Set(f, stats, "moody_rotations", CValue(5));
    for (int push = 1; push <= 6; ++push) {
      at = w.calls.size();
      f.Call(qxl_Script_scr_trigger_ailment_rotate);
      seen.moody += std::to_string(push) + ":" +
                    HooksWorld_Calls(w, "scr_stat_change,scr_trait_gain,scr_create_passive_effect_flash_trait", at) +
                    " ";
    }
    // Selling: the camera turns its filter off; at a thrift shop the thrifty tree falls due.
    const CValue drawer = HooksWorld_Obj(f, "obj_world_drawer");
    HooksWorld_Set(f, drawer, "current_lut_map", CValue(4));
    HooksWorld_Set(f, "obj_inventory", "active_shop", CValue(-4));
    // An ordinary item sold with no shop active must leave the map at 4 and slot 54 false. This is
    // the baseline for the camera and the thrift shop below.
    f.Call(qxl_Script_scr_trigger_item_sold, {HooksWorld_Id("radio")});
    seen.other = T(f, HooksWorld_Get(f, drawer, "current_lut_map")) + " " + T(f, Slot(f, 54));
    f.Call(qxl_Script_scr_trigger_item_sold, {HooksWorld_Id("camera")});
    seen.camera = T(f, HooksWorld_Get(f, drawer, "current_lut_map"));
    const CValue shop = HooksWorld_Make(f, "obj_tg_shop");
    HooksWorld_Set(f, shop, "shop_type", CValue("thrift"));
    HooksWorld_Set(f, "obj_inventory", "active_shop", shop);
    // With the tree already held the sale must not raise the slot. The second sale repeats it
    // without the tree and turns the slot true, giving the expected false and then true.
    w.trees = {"thrifty"};
    f.Call(qxl_Script_scr_trigger_item_sold, {HooksWorld_Id("radio")});
    seen.thrift = T(f, Slot(f, 54));
    w.trees.clear();
    f.Call(qxl_Script_scr_trigger_item_sold, {HooksWorld_Id("radio")});
    seen.thrift += " " + T(f, Slot(f, 54));
  };
  ASSERT_EQ(HooksWorld_Run(w), "");
  EXPECT_EQ(seen.kid,
            "scr_create_prompt_empty(Level up!, Pip has reached level 2! Check out their new skills from the "
            "trunk menu!); scr_hh_enable_talk(hh_kid_greeting_b) | false");
  // The search stops at the first prompt's end, and the 8 skips the searched text itself, so the
  // level 2 prompt is cut away while the one for level 3 remains in the comparison.
  EXPECT_EQ(seen.songwriter.substr(seen.songwriter.find("menu!); ") + 8),
            "scr_hh_enable_talk(hh_songwriter_talk); scr_memory_add(max_songwriter) | scr_create_prompt_empty(Level "
            "up!, Pip has reached level 3! Check out their new skills from the trunk menu!); "
            "scr_hh_enable_talk(hh_songwriter_talk_max)");
  EXPECT_NE(seen.hurricane.find("(hh_hurricane_begin_q1) | "), std::string::npos) << seen.hurricane;
  // Taking the text from the last separator checks that the talk is the final call at level 3,
  // without repeating the prompt.
  EXPECT_EQ(seen.hurricane.substr(seen.hurricane.rfind("; ")), "; scr_hh_enable_talk(hh_hurricane_give_cd)");
  EXPECT_EQ(seen.social, "true");
  EXPECT_EQ(seen.socialHeld, "false");
  EXPECT_EQ(seen.missing, "scr_dest_hhs_check_for_talks()");
  EXPECT_NE(w.console.find("trigger hh level up"), std::string::npos);
  EXPECT_EQ(seen.pickUp, "scr_banter_deck_shuffle(); scr_steam_achievement_unlock(ACH_EXTRA_TWOLANE) | true true");
  EXPECT_EQ(seen.pickUpNoJar, "");
  EXPECT_EQ(seen.saver,
            "1:scr_stat_change(energy, -1) 2:scr_stat_change(energy, -1) "
            "3:scr_stat_change(energy, -1); scr_ailment_cure(saver) 4: ");
  EXPECT_EQ(seen.books, "3 4 ");
  EXPECT_EQ(seen.student, "scr_gain_skill_point(1); scr_gain_skill_point(1)");
  EXPECT_EQ(seen.moody,
            "1: 2: 3: 4: 5:scr_trait_gain(moody) "
            "6:scr_stat_change(energy, 1); scr_create_passive_effect_flash_trait(@moody); "
            "scr_trait_gain(moody) ");
  EXPECT_EQ(seen.other, "4 false");
  EXPECT_EQ(seen.camera, "0");
  EXPECT_EQ(seen.thrift, "false true");
}

}  // namespace hooks_test
