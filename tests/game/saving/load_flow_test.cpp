// Continuing a run, from the request to the game room: the loaders in their
// order, the memories, the loading screen and bar, the decorations of the
// place on entering the game room (not on a return from the options); and
// the meta save controller's one read of the file at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/saving/SaveScripts.h"
#include "tests/game/saving/save_world.h"

namespace load_flow_test {

// The first name is the handle used with f.Call below, the string the runtime function it stands
// for.
QXL_FUNCTION_NAMED(lf_alarm_get, "alarm_get");
QXL_FUNCTION_NAMED(lf_global_get, "variable_global_get");
QXL_FUNCTION_NAMED(lf_group_begin, "buffer_async_group_begin");
QXL_FUNCTION_NAMED(lf_group_end, "buffer_async_group_end");
QXL_FUNCTION_NAMED(lf_buffer_create, "buffer_create");
QXL_FUNCTION_NAMED(lf_save_async, "buffer_save_async");
QXL_FUNCTION_NAMED(lf_instance_get, "variable_instance_get");
QXL_VAR(memories);
QXL_VAR(memory);
QXL_VAR(loading_bar_perc);
QXL_VAR(loading_screen_active);
QXL_VAR(city_reflection);
QXL_VAR(mountain_trail_y_extra);
QXL_VAR(dest_type);
QXL_VAR(dest_id);
QXL_VAR(endings_done);
QXL_VAR(skill_trees);
QXL_VAR(skill_tree_id);
QXL_VAR(meta_counter);
QXL_VAR(unlock_got);
QXL_VAR(last_car_upg_id);
QXL_VAR(last_car_upg_name);
QXL_VAR(ending_done);
QXL_VAR(hh_dev_name);
QXL_VAR(ending_hh_id);
QXL_VAR(load_done);
QXL_VAR(save_exists);

// Only filters the call log and holds no order; the order is checked against the vector written
// out in the test. A loader missing here is dropped from the filtered log, so its call would go
// unchecked.
const std::set<std::string> kLoaders = {
    "scr_load_map", "scr_load_world", "scr_setup_road_controller",     "scr_load_journal",  "scr_load_stats",
    "scr_load_hhs", "scr_load_music", "scr_introspection_deck_update", "scr_load_calendar", "scr_load_inventory"};
// A city is expected to call four of these six. The butterflies and forest critters are listed so
// that a call of either pushes the count past 4.
const std::set<std::string> kDecorations = {"scr_pedestrian_controller_activate", "scr_city_spawn_initial_pedestrians",
                                            "scr_dest_add_street_lights",         "scr_dest_add_birds",
                                            "scr_dest_add_butterflies",           "scr_dest_add_forest_critters"};

// Lets an instance survive a room change. The stats and the road are read at step 90, several
// rooms after they were made, and would be gone by then without this.
void Persist(const CScriptFrame& f, const CValue& id) {
  f.Call(fn_variable_instance_set, {id, CValue("persistent"), CValue(true)});
}

int Room(const CScriptFrame& f) { return Game_BuiltinVariable(f, "room").Int(); }

// What the end of one step showed. Without a save controller, bar, screen and alarm keep their
// defaults; a step that was not recorded reads through operator[] as a whole default Step.
struct Step {
  int room = -1;
  double bar = -1;
  bool screen = false;
  int alarm = -1;
  bool loading = false;
};

TEST(LoadFlow, LoadersRunInOrderAndTheGameRoomFollowsTheLoadingScreen) {
  // With a file and without one: the same path, defaults where nothing is stored.
  for (const bool withFile : {true, false}) {
    SaveWorld w;
    // Has to run past step 90, where the last values are collected.
    w.frames = 95;
    std::map<int, Step> steps;
    std::vector<std::string> memories;
    double memoryCount = -1;
    bool reflection = false;
    double trail = -1;
    size_t decorationsOnEntry = 0, decorationsAfterOptions = 0;
    w.create = [&](const CScriptFrame&) {
      if (withFile) {
        // The zero bytes after the text make the reader cope with a file that is longer than its
        // INI text. They are appended as a std::string because a literal would end at the first of
        // them.
        SaveWorld_WriteFile("savedata/savedata.ini",
                            "[save]\r\nsave_exists=\"1.000000\"\r\n[stats]\r\nmemories=\"2.000000\"\r\n"
                            "memory_0=\"mem_pier\"\r\nmemory_1=\"mem_storm\"\r\n" +
                                std::string(3, '\0'));
      }
    };
    // Stands in for the road setup. The reflection starts false and the trail at 0 with a maximum
    // of 40, so the true and 40 expected at the end must have been set after this call.
    w.answers["scr_setup_road_controller"] = [](const CScriptFrame& f) {
      const CValue road = SaveWorld_Make(f, "obj_sv_road");
      Persist(f, road);
      SaveWorld_Set(f, road, "mode", CValue("destination"));
      SaveWorld_Set(f, road, "road_env", CValue("city"));
      SaveWorld_Set(f, road, "next_dest_length", CValue(900));
      SaveWorld_Set(f, road, "city_reflection", CValue(false));
      SaveWorld_Set(f, road, "mountain_trail_y_extra", CValue(0));
      SaveWorld_Set(f, road, "mountain_trail_y_extra_max", CValue(40));
      return CValue();
    };
    // Id 6 is also the dest_id given to the run's map at step 3. With dest_type "city" the one
    // place is both a city and the mountain top, so a single run checks both effects.
    w.answers["scr_dest_get_id"] = [](const CScriptFrame& f) {
      return SaveWorld_Text(f, f.Arg(0)) == "mountain_top" ? CValue(6) : CValue(-1);
    };
    std::map<int, int> roomAtBegin;  // a step that changes room has no end of step here
    w.before = [&](const CScriptFrame& f, int n) {
      roomAtBegin[n] = Room(f);
      if (n == 3) {
        const SaveRun run = SaveWorld_MakeRun(f, 0);
        Persist(f, run.map);
        Persist(f, run.stats);
        SaveWorld_Set(f, run.map, "dest_type", SaveWorld_Array(f, {CValue("city")}));
        SaveWorld_Set(f, run.map, "dest_id", SaveWorld_Array(f, {CValue(6)}));
        // A completion with an id of its own (another group's save) changes nothing.
        const CValue buffer = f.Call(lf_buffer_create, {CValue(4), CValue(1), CValue(1)});
        f.Call(lf_group_begin, {CValue("elsewhere")});
        f.Call(lf_save_async, {buffer, CValue("other.bin"), CValue(0), CValue(4)});
        f.Call(lf_group_end);
      }
      if (n == 5) {
        w.calls.clear();  // the start-up read's own call of the music loader
        f.Call(qxl_Script_scr_load_game);
      }
      // The log is cleared at step 5 and only grows from there, so this count and the one at step
      // 90 compare directly: an equal number means the trip through room 2 added no call.
      if (n == 80) {
        decorationsOnEntry = SaveWorld_CallNames(w, kDecorations).size();
        // Set before leaving, so that the entry into room 3 at step 82 counts as a return and not
        // as a fresh start.
        f.Call(fn_variable_global_set, {CValue("PAUSE_FROM_GAME"), CValue(true)});
        f.Call(fn_room_goto, {CValue(2)});
      }
      if (n == 82) f.Call(fn_room_goto, {CValue(3)});
    };
    w.after = [&](const CScriptFrame& f, int n) {
      Step s;
      s.room = Room(f);
      s.loading = f.Call(lf_global_get, {CValue("IS_LOADING")}).Bool();
      if (Game_InstanceExists(f, "obj_save_controller")) {
        const CValue c = Game_ObjectIndex(f, "obj_save_controller");
        s.bar = f.Of(c, var_loading_bar_perc).Real();
        s.screen = f.Of(c, var_loading_screen_active).Bool();
        // alarm_get reads the alarms of the instance it runs as, so the call has to be made as the
        // controller.
        QXL_WITH(with, f, c) s.alarm = with.Call(lf_alarm_get, {CValue(0)}).Int();
      }
      steps[n] = s;
      // Read eight steps after the return to room 3, so the loaded values must also have outlived
      // the visit to room 2.
      if (n == 90) {
        const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
        memoryCount = f.Of(stats, var_memories).Real();
        for (int i = 0; i < memoryCount; ++i) memories.push_back(SaveWorld_Text(f, f.Of(stats, var_memory)[i].Get()));
        const CValue road = Game_ObjectIndex(f, "obj_road_controller");
        reflection = f.Of(road, var_city_reflection).Bool();
        trail = f.Of(road, var_mountain_trail_y_extra).Real();
        decorationsAfterOptions = SaveWorld_CallNames(w, kDecorations).size();
      }
    };
    ASSERT_EQ(SaveWorld_Run(w), "") << withFile;
    SCOPED_TRACE(withFile ? "with a file" : "without a file");
    EXPECT_EQ(steps[4].alarm, -1) << "another id's completion starts nothing";
    EXPECT_FALSE(steps[4].loading);
    EXPECT_EQ(roomAtBegin[5], 0);
    // Step 5 changes room and so records no end. This uses count and stands before the search
    // below, because steps[5] there would insert a default entry.
    EXPECT_EQ(steps.count(5), 0u);
    EXPECT_EQ(steps[6].room, 5) << "the load room from the end of the request's frame";
    // The completion: the first step whose end sees alarm 0 running.
    int completed = -1;
    // An unrecorded step has alarm -1 and cannot match. If nothing matches, completed stays -1 and
    // the assertion after the loop stops the test before any index is derived from it.
    for (int n = 5; n < 20 && completed < 0; ++n) {
      if (steps[n].alarm > 0) completed = n;
    }
    ASSERT_GT(completed, 0);
    // With the completion at step 7, step 10 still ends in room 5, step 11 begins there and leaves
    // without an end, and step 12 is the first to end in room 3.
    EXPECT_EQ(steps[completed + 3].room, 5);
    EXPECT_EQ(roomAtBegin[completed + 4], 5);
    EXPECT_EQ(steps[completed + 5].room, 3) << "entered at the end of the fourth step after the completion";
    EXPECT_FALSE(steps[completed + 3].loading);
    // Stops at completed + 3 because the next step has no recorded end; its default bar of -1
    // would fail the check.
    for (int n = 6; n <= completed + 3; ++n) EXPECT_EQ(steps[n].bar, 0) << "the bar stays empty in the load room";
    // In the game room the bar fills with the sine ease over 60 steps.
    const int entered = completed + 5;
    // The end of step "entered" is t = 1, hence the index entered + t - 1.
    for (const int t : {1, 15, 30, 59}) {
      // Half a cosine wave scaled to 0..1: t 15 gives about 0.146, t 30 gives 0.5 and t 59 about
      // 0.9993, so the screen is still up just short of full.
      EXPECT_NEAR(steps[entered + t - 1].bar, (1 - std::cos(M_PI * t / 60)) / 2, 1e-9) << "t " << t;
      EXPECT_TRUE(steps[entered + t - 1].screen);
    }
    // This is t = 60, where the cosine is -1 and the ease gives exactly 1, so no tolerance is
    // needed.
    EXPECT_EQ(steps[entered + 59].bar, 1);
    EXPECT_FALSE(steps[entered + 59].screen) << "the screen goes in the step the bar reaches 60";
    EXPECT_EQ(SaveWorld_CallNames(w, {"scr_trigger_load_screen_done"}).size(), 1u);
    // Comparing the whole list checks the order and also that each loader ran once since the
    // request.
    EXPECT_EQ(SaveWorld_CallNames(w, kLoaders),
              (std::vector<std::string>{"scr_load_map", "scr_load_world", "scr_setup_road_controller",
                                        "scr_load_journal", "scr_load_stats", "scr_load_hhs", "scr_load_music",
                                        "scr_introspection_deck_update", "scr_load_calendar", "scr_load_inventory"}));
    EXPECT_EQ(SaveWorld_CallNames(w, {"scr_introspection_deck_update"}).size(), 1u);
    // A log entry carries its arguments in brackets, which the name filter leaves out, so the
    // argument "all" is looked up in the raw log.
    EXPECT_NE(std::find(w.calls.begin(), w.calls.end(), "scr_introspection_deck_update(all)"), w.calls.end());
    // The count starts at -1, so a run that did not reach step 90 fails here even without a file.
    EXPECT_EQ(memoryCount, withFile ? 2 : 0);
    if (withFile) {
      EXPECT_EQ(memories, (std::vector<std::string>{"mem_pier", "mem_storm"}));
    }
    EXPECT_TRUE(reflection) << "the place is a city";
    EXPECT_EQ(trail, 40) << "the place is the mountain top";
    EXPECT_EQ(decorationsOnEntry, 4u) << "a city destination: pedestrians, lights and birds";
    EXPECT_EQ(decorationsAfterOptions, decorationsOnEntry) << "a return from the options adds nothing";
  }
}

// The meta controller's start-up read: a first start, a stored progress with
// endings whose own unlocks are granted again, short lists, names the tables
// no longer hold; and no read of a completion outside room 0.
TEST(MetaSave, FirstStartAndStoredProgress) {
  // An empty file text means that no file is written at all, which makes the first start.
  struct Case {
    const char* name;
    std::string file;
  };
  // The stored text is short on purpose: three trees with one id, and three endings of which the
  // last has no riders. The answers below know neither "end_lost" nor "hh_gone".
  const std::vector<Case> cases = {
      {"no file", ""},
      {"stored",
       "[save]\r\nsave_exists=\"1.000000\"\r\n[meta]\r\ncounter_42=\"17.000000\"\r\nskill_trees=\"3.000000\"\r\n"
       "skill_tree_id_0=\"2.000000\"\r\nendings_done=\"3.000000\"\r\nending_done_0=\"end_jail\"\r\n"
       "ending_hhs_0=\"1.000000\"\r\nending_hh_0_0=\"hh_gone\"\r\nending_done_1=\"end_plain\"\r\n"
       "ending_hhs_1=\"1.000000\"\r\nending_hh_1_0=\"hh_known\"\r\nending_done_2=\"end_lost\"\r\n"
       "unlock_got_0=\"1.000000\"\r\nlast_car_upg_1_3=\"upg_horn\"\r\n"},
  };
  for (const Case& c : cases) {
    SaveWorld w;
    w.frames = 14;
    w.saveController = false;
    w.answers["scr_ending_get_id"] = [](const CScriptFrame& f) {
      const std::string n = SaveWorld_Text(f, f.Arg(0));
      return n == "end_jail" ? CValue(3) : n == "end_plain" ? CValue(4) : CValue(-1);
    };
    // Ending 3 leads to the unlock "prison" and on to index 6. The file holds only unlock_got_0,
    // so a 1 at index 6 can come only from the ending.
    w.answers["scr_ending_get_unlock"] = [](const CScriptFrame& f) {
      return f.Arg(0) == 3.0 ? CValue("prison") : CValue("none");
    };
    w.answers["scr_ending_unlock_get_id"] = [](const CScriptFrame& f) {
      return SaveWorld_Text(f, f.Arg(0)) == "prison" ? CValue(6) : CValue(-1);
    };
    w.answers["scr_ending_unlock_got"] = [](const CScriptFrame&) { return CValue(false); };
    w.answers["scr_hh_get_id"] = [](const CScriptFrame& f) {
      return SaveWorld_Text(f, f.Arg(0)) == "hh_known" ? CValue(11) : CValue(-1);
    };
    w.answers["scr_upgrade_get_id"] = [](const CScriptFrame& f) {
      return SaveWorld_Text(f, f.Arg(0)) == "upg_horn" ? CValue(8) : CValue(-1);
    };
    std::map<std::string, std::string> got;
    w.create = [&](const CScriptFrame&) {
      if (!c.file.empty()) SaveWorld_WriteFile("savedata/savedata.ini", c.file + std::string(1, '\0'));
    };
    // Flattens the meta controller into strings under keys such as "start trees", so that two
    // moments of the run can be compared after it has ended.
    auto dump = [&](const CScriptFrame& f, const std::string& when) {
      const CValue m = Game_ObjectIndex(f, "obj_meta_save_controller");
      auto put = [&](const std::string& k, const CValue& v) { got[when + " " + k] = SaveWorld_Text(f, v); };
      put("load_done", f.Of(m, var_load_done));
      put("save_exists", f.Of(m, var_save_exists));
      put("endings_done", f.Of(m, var_endings_done));
      put("skill_trees", f.Of(m, var_skill_trees));
      std::string trees, counters, unlocks, ids, names, endings, hh;
      for (int i = 0; i < f.Of(m, var_skill_trees).Int(); ++i)
        trees += SaveWorld_Text(f, f.Of(m, var_skill_tree_id)[i].Get()) + " ";
      for (int i = 0; i < 83; ++i) {
        const CValue v = f.Of(m, var_meta_counter)[i].Get();
        // -1 marks a counter with nothing stored. Leaving those out reduces the 83 entries to
        // "42=17 " for the stored case and to an empty string without a file.
        if (v != -1.0) counters += std::to_string(i) + "=" + SaveWorld_Text(f, v) + " ";
      }
      // One digit for each unlock, so the position in the string is the unlock's index.
      for (int u = 0; u < 15; ++u) unlocks += f.Of(m, var_unlock_got)[u].Get().Bool() ? "1" : "0";
      for (int car = 0; car < 3; ++car) {
        for (int s = 0; s < 12; ++s) {
          ids += SaveWorld_Text(f, f.Of(m, var_last_car_upg_id)[car][s].Get()) + " ";
          const std::string name = SaveWorld_Text(f, f.Of(m, var_last_car_upg_name)[car][s].Get());
          // Ids are listed for all 36 slots, names only where one is set, as in "1/3=upg_horn "
          // for car 1, slot 3.
          if (name != "none") names += std::to_string(car) + "/" + std::to_string(s) + "=" + name + " ";
        }
      }
      for (int i = 0; i < f.Of(m, var_endings_done).Int(); ++i) {
        endings += SaveWorld_Text(f, f.Of(m, var_ending_done)[i].Get()) + " ";
      }
      put("trees", CValue(trees.c_str()));
      put("counters", CValue(counters.c_str()));
      put("unlocks", CValue(unlocks.c_str()));
      put("ids", CValue(ids.c_str()));
      put("names", CValue(names.c_str()));
      put("endings", CValue(endings.c_str()));
      // The entries [0][0] and [1][0] are read directly, which needs two endings with a rider
      // each; the first start has none.
      if (when == "title" && f.Of(m, var_endings_done).Int() >= 2) {
        hh = SaveWorld_Text(f, f.Of(m, var_hh_dev_name)[0][0].Get()) + "=" +
             SaveWorld_Text(f, f.Of(m, var_ending_hh_id)[0][0].Get()) + " " +
             SaveWorld_Text(f, f.Of(m, var_hh_dev_name)[1][0].Get()) + "=" +
             SaveWorld_Text(f, f.Of(m, var_ending_hh_id)[1][0].Get());
        put("hh", CValue(hh.c_str()));
      }
    };
    w.before = [&](const CScriptFrame& f, int n) {
      if (n == 4) f.Call(fn_room_goto, {CValue(4)});
      if (n == 7) {
        // A completion of the load's id outside room 0 is not read.
        f.Of(Game_ObjectIndex(f, "obj_meta_save_controller"), var_meta_counter)[42] = CValue(99);
        f.Call(qxl_Script_scr_load_game);
      }
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n == 3) dump(f, "start");
      if (n == 5) dump(f, "title");
      if (n == 13)
        got["later counter_42"] =
            SaveWorld_Text(f, f.Of(Game_ObjectIndex(f, "obj_meta_save_controller"), var_meta_counter)[42].Get());
    };
    ASSERT_EQ(SaveWorld_Run(w), "") << c.name;
    SCOPED_TRACE(c.name);
    // The twelve slots of a car without stored upgrades: slot 5 defaults to 0, the others to -1.
    const std::string wheels = "-1 -1 -1 -1 -1 0 -1 -1 -1 -1 -1 -1 ";
    EXPECT_EQ(got["start load_done"], "1");
    EXPECT_EQ(got["later counter_42"], "99");
    if (c.file.empty()) {
      EXPECT_EQ(got["start save_exists"], "0");
      EXPECT_EQ(got["start endings_done"], "0");
      EXPECT_EQ(got["start skill_trees"], "1");
      EXPECT_EQ(got["start trees"], "0 ");
      EXPECT_EQ(got["start counters"], "");
      EXPECT_EQ(got["start unlocks"], "000000000000000");
      EXPECT_EQ(got["start ids"], wheels + wheels + wheels);
      EXPECT_EQ(got["start names"], "");
    } else {
      EXPECT_EQ(got["start save_exists"], "1");
      EXPECT_EQ(got["start counters"], "42=17 ");
      EXPECT_EQ(got["start trees"], "2 0 0 ") << "missing tree ids read as 0";
      // Index 0 comes from the file and index 6 from ending 3.
      EXPECT_EQ(got["start unlocks"], "100000100000000") << "the jail ending's own unlock without its key";
      EXPECT_EQ(got["start endings"], "3 4 -1 ") << "an ending the table lost reads as -1";
      EXPECT_EQ(got["start names"], "1/3=upg_horn ");
      // Only car 1, slot 3 differs from the defaults: the stored name "upg_horn" has become id 8.
      EXPECT_EQ(got["title ids"], wheels + "-1 -1 -1 8 -1 0 -1 -1 -1 -1 -1 -1 " + wheels);
      EXPECT_EQ(got["title hh"], "hh_gone=-1 hh_known=11") << "the name stays, its index is -1";
    }
  }
}

}  // namespace load_flow_test
