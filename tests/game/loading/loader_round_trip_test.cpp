// A run saved, loaded and saved again, as two headless runs sharing one save
// area: run A builds a run at its first arrival, saves it and ends (its
// savedata.ini text is the golden); run B starts with that file, goes to the
// title, continues the run through the load room into the game room with
// the real save controllers and loaders, and saves again. The second text
// equals the first but for the keys that move with the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/loading/loader_world.h"

namespace loader_round_trip_test {

QXL_FUNCTION_NAMED(lrt_variable_global_get, "variable_global_get");
QXL_FUNCTION_NAMED(lrt_variable_global_set, "variable_global_set");
QXL_FUNCTION_NAMED(lrt_variable_struct_set, "variable_struct_set");
QXL_FUNCTION_NAMED(lrt_array_create, "array_create");
QXL_FUNCTION_NAMED(lrt_ds_list_create, "ds_list_create");
QXL_FUNCTION_NAMED(lrt_path_add, "path_add");
QXL_FUNCTION_NAMED(lrt_path_add_point, "path_add_point");
QXL_FUNCTION_NAMED(lrt_room_goto, "room_goto");
QXL_FUNCTION_NAMED(lrt_instance_number, "instance_number");
QXL_FUNCTION_NAMED(lrt_game_end, "game_end");

// Keys whose values move with the clock between the two saves.
const std::set<std::string> kClockKeys = {"save_test.test", "music.track_pos"};

using A = std::initializer_list<CValue>;
CValue Arr(const CScriptFrame& f, A values) { return LoaderWorld_Array(f, values); }
// An array of n equal entries, for fields where the length matters more than the content, such as
// the 83 counters.
CValue Filled(const CScriptFrame& f, int n, const CValue& v) { return f.Call(lrt_array_create, {CValue(n), v}); }
void Set(const CScriptFrame& f, const CValue& o, const char* name, const CValue& v) { LoaderWorld_Set(f, o, name, v); }
CValue Global(const CScriptFrame& f, const char* name) { return f.Call(lrt_variable_global_get, {CValue(name)}); }
void SetGlobal(const CScriptFrame& f, const char* name, const CValue& v) {
  f.Call(lrt_variable_global_set, {CValue(name), v});
}
int Room(const CScriptFrame& f) { return Game_BuiltinVariable(f, "room").Int(); }
// Keeps the text up to the first NUL byte, since the saved file may carry bytes after it. Without
// a NUL, find gives npos and substr returns the whole string.
std::string Text(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// Sets the globals that the save and load scripts need before the first step. Both runs call it
// from world.create. Run A then raises MAP_DEST_ID and ROADS_DONE to 1, while run B leaves them at
// 0 so that their values can come only from the file.
void Flags(const CScriptFrame& f) {
  for (const char* flag : {"TRAILER_BUILD", "PAUSE_FROM_GAME", "FROM_PAUSE_RESTART", "NEW_GAME", "END_SAVE",
                           "END_SAVE_FAILED", "IS_SAVING", "IS_LOADING", "LONG_SAVE", "STREAMER_MODE"}) {
    SetGlobal(f, flag, CValue(false));
  }
  SetGlobal(f, "TEXT_COL", CValue(16777215));
  SetGlobal(f, "ROAD_LENGTH_MULTIPLIER", CValue(0.5));
  for (const char* g : {"CURRENT_CAR", "ROADS_DONE", "MAP_DEST_ID", "MAP_LAST_DEST_ID", "DEST_ID"}) {
    SetGlobal(f, g, CValue(0));
  }
}

// Starts from an array of length 0 and lets each write extend it: prefix "day" and n = 7 give day0
// to day6.
CValue Names(const CScriptFrame& f, const char* prefix, int n) {
  CValue a = f.Call(lrt_array_create, {CValue(0)});
  for (int i = 0; i < n; ++i) a[i] = CValue((prefix + std::to_string(i)).c_str());
  return a;
}

// The objects a save holds, as their creation leaves them; `run` fills them
// with the run at its first arrival.
void Objects(const CScriptFrame& f, bool run) {
  // Run A passes true for a filled run and run B passes false for a blank one. The blank values
  // differ on purpose: a field that the loader fails to restore is saved again with its blank
  // value and shows up as a differing line.
  const CValue none = Arr(f, {});
  const CValue map = LoaderWorld_Make(f, "obj_ldr_map");
  // Written in both runs, with every count at 0. Run A then overwrites some of these, such as
  // destinations and roads, so this list must be applied first.
  const std::pair<const char*, CValue> mapFields[] = {{"grid_w", CValue(40)},
                                                      {"grid_w_extra", CValue(0)},
                                                      {"ic_legend_y_expanded", CValue(10)},
                                                      {"ic_legend_y_collapsed", CValue(20)},
                                                      {"pen_marker_sprite", CValue(-1)},
                                                      {"destinations", CValue(0)},
                                                      {"roads", CValue(0)},
                                                      {"special_dests", CValue(0)},
                                                      {"ic_legend_icons", CValue(0)},
                                                      {"dest_current", CValue(0)},
                                                      {"mountain_road", CValue(0)},
                                                      {"ic_legend_expanded", CValue(false)}};
  for (const auto& [name, value] : mapFields) Set(f, map, name, value);
  if (run) {
    // Three destinations and two roads in parallel arrays, so each dest_ array has three entries
    // and each road_ array two. Roads name destinations by position: road 0 goes from 0 to 1 and
    // road 1 from 1 to 2. A count must match its inner list: road_env_changes is 1 for road 0,
    // whose road_env_change holds one entry, and 0 for road 1, which holds an empty one. The type
    // changes are the mirror image, so both kinds are saved with and without entries.
    const std::pair<const char*, CValue> places[] = {
        {"dest_current", CValue(1)},
        {"destinations", CValue(3)},
        {"dest_type", Arr(f, {CValue("city"), CValue("side_stop"), CValue("city")})},
        {"dest_id", Arr(f, {CValue(1), CValue(7), CValue(2)})},
        {"dest_x", Arr(f, {CValue(40), CValue(120), CValue(260)})},
        {"dest_y", Arr(f, {CValue(60), CValue(90), CValue(30)})},
        {"dest_hidden", Arr(f, {CValue(false), CValue(true), CValue(false)})},
        {"dest_name", Arr(f, {CValue("Larkspur"), CValue("Pump Nine"), CValue("Oxbow")})},
        {"dest_is_goal", Arr(f, {CValue(false), CValue(false), CValue(true)})},
        {"dest_is_sidestop", Arr(f, {CValue(false), CValue(true), CValue(false)})},
        {"dest_exists", Arr(f, {CValue(true), CValue(true), CValue(true)})},
        {"dest_road_type", Arr(f, {CValue("country"), CValue("highway"), CValue("country")})},
        {"dest_env", Arr(f, {CValue("rural"), CValue("desert"), CValue("forest")})},
        {"dest_bgset", Arr(f, {CValue(-1), CValue(2), CValue(4)})},
        {"dest_coast", Arr(f, {Arr(f, {CValue(0), CValue(1), CValue(0)}), Arr(f, {CValue(0), CValue(0), CValue(0)}),
                               Arr(f, {CValue(1), CValue(1), CValue(1)})})},
        {"special_dests", CValue(2)},
        {"special_dest", Arr(f, {CValue(2), CValue(-1)})},
        {"mountain_road", CValue(1)},
        {"roads", CValue(2)},
        {"ic_legend_icons", CValue(2)},
        {"ic_legend_expanded", CValue(true)},
        {"ic_legend_icon_active", Arr(f, {CValue(true), CValue(false)})},
        {"road_dest_start", Arr(f, {CValue(0), CValue(1)})},
        {"road_dest_goal", Arr(f, {CValue(1), CValue(2)})},
        {"road_name", Arr(f, {CValue("Road 20"), CValue("Road 21")})},
        {"road_start_road_type", Arr(f, {CValue("country"), CValue("highway")})},
        {"road_end_road_type", Arr(f, {CValue("highway"), CValue("country")})},
        {"road_dmin", Arr(f, {CValue(2), CValue(3)})},
        {"road_dmax", Arr(f, {CValue(4), CValue(6)})},
        {"road_hidden", Arr(f, {CValue(false), CValue(false)})},
        {"road_industry", Arr(f, {CValue(-1), CValue(0.25)})},
        {"road_exists", Arr(f, {CValue(true), CValue(true)})},
        {"road_side_stops", Arr(f, {CValue(0), CValue(0)})},
        {"road_env_changes", Arr(f, {CValue(1), CValue(0)})},
        {"road_env_change", Arr(f, {Arr(f, {CValue("desert")}), none})},
        {"road_env_change_pos", Arr(f, {Arr(f, {CValue(0.5)}), none})},
        {"road_env_change_point", Arr(f, {Arr(f, {CValue(1)}), none})},
        {"road_env_change_water", Arr(f, {Arr(f, {CValue(false)}), none})},
        {"road_type_changes", Arr(f, {CValue(0), CValue(1)})},
        {"road_type_change", Arr(f, {none, Arr(f, {CValue("highway")})})},
        {"road_type_change_point", Arr(f, {none, Arr(f, {CValue(2)})})},
        {"road_type_change_pos", Arr(f, {none, Arr(f, {CValue(0.75)})})},
        {"road_sub_paths", Arr(f, {CValue(0), CValue(0)})},
        {"road_type_main", Arr(f, {CValue("country"), CValue("highway")})},
        {"road_type_second", Arr(f, {CValue("highway"), CValue("country")})},
    };
    for (const auto& [name, value] : places) Set(f, map, name, value);
    CValue paths = Arr(f, {});
    // Three points for each road. The first and last are the positions of the destinations it
    // joins: road 0 runs from (40, 60) to (120, 90), which are dest_x and dest_y at 0 and 1.
    // Moving a destination means changing these as well.
    const double points[2][3][2] = {{{40, 60}, {80, 70}, {120, 90}}, {{120, 90}, {200, 50}, {260, 30}}};
    for (int r = 0; r < 2; ++r) {
      const CValue p = f.Call(lrt_path_add);
      for (const auto& pt : points[r]) f.Call(lrt_path_add_point, {p, CValue(pt[0]), CValue(pt[1]), CValue(100)});
      // The path goes in at the road's own index, because road_path is parallel to the other road_
      // arrays.
      paths[r] = p;
    }
    Set(f, map, "road_path", paths);
  }

  const CValue stats = LoaderWorld_Make(f, "obj_ldr_stats");
  const CValue pile = CValue::NewStruct();
  // The discard pile needs a real list under "deck", created here, whereas the introspection deck
  // itself starts as an empty struct.
  f.Call(lrt_variable_struct_set, {pile, CValue("deck"), f.Call(lrt_ds_list_create)});
  // Fields with a choice on run are those that have to travel through the file: money is 42 in run
  // A and 0 in run B, so the second save has 42 only if the loader put it back. Fields without a
  // choice are equal in both runs and cannot show whether they were loaded.
  const std::pair<const char*, CValue> statFields[] = {
      {"money", CValue(run ? 42 : 0)},
      {"gas", CValue(run ? 0.75 : 0)},
      {"energy", CValue(run ? 6 : 0)},
      {"car_health", CValue(run ? 80 : 0)},
      {"rw_portrait_current", CValue(run ? 1 : 0)},
      {"rw_portrait", Arr(f, {CValue(10), CValue(11)})},
      {"road_level", CValue(run ? 2 : 1)},
      {"day", CValue(run ? 2 : 1)},
      {"month", CValue(run ? 3 : 0)},
      {"time_hour", CValue(run ? 14 : 8)},
      {"time_minute", CValue(run ? 20 : 0)},
      {"day_status", CValue("day")},
      {"skill_points", CValue(run ? 1 : 0)},
      {"traits", CValue(0)},
      {"trait", none},
      {"ailments", CValue(0)},
      {"tired_stacks", CValue(run ? 1 : 0)},
      {"upg_slots", CValue(0)},
      {"upg_id", Filled(f, 12, CValue(-1))},
      {"counter", Filled(f, 83, CValue(run ? 2 : 0))},
      {"counter_meta", Filled(f, 83, CValue(false))},
      {"memories", CValue(run ? 1 : 0)},
      {"memory", run ? Arr(f, {CValue("mem_first_road")}) : none},
      {"car_wears", CValue(0)},
      {"start_day", CValue(1)},
      {"day_name", Names(f, "day", 7)},
      {"month_name", Names(f, "month", 12)},
      {"dusk_hour", CValue(19)},
      {"dawn_hour", CValue(6)},
      {"time_t", CValue(0)},
      {"time_tick", CValue(10)},
      {"time_minute_inc", CValue(1)},
      {"energy_max_normal", CValue(10)},
      {"introspection_discard_pile", pile},
      {"introspection_deck", CValue::NewStruct()},
  };
  for (const auto& [name, value] : statFields) Set(f, stats, name, value);

  // An idle player in both runs: five empty slots and nothing playing. This playlist has 5 slots,
  // and playlist_length must agree with the length of playlist_track.
  const CValue music = LoaderWorld_Make(f, "obj_ldr_music");
  Set(f, music, "playlist_length", CValue(5));
  Set(f, music, "playlist_track", Filled(f, 5, CValue(-1)));
  Set(f, music, "playing", CValue(false));
  Set(f, music, "paused", CValue(false));
  Set(f, music, "current_track", CValue(-1));
  Set(f, music, "music_playing", CValue(-1));

  // The same values in both runs.
  const CValue road = LoaderWorld_Make(f, "obj_ldr_road");
  const std::pair<const char*, CValue> roadFields[] = {{"weather", CValue("clear")},
                                                       {"car_pos", CValue(0)},
                                                       {"road_type", CValue("country")},
                                                       {"road_env", CValue("rural")},
                                                       {"mode", CValue("destination")},
                                                       {"next_dest_length", CValue(600)},
                                                       {"next_dest_options", CValue(0)},
                                                       {"next_dest_bg_sprites", CValue(0)},
                                                       {"city_reflection", CValue(false)},
                                                       {"mountain_trail_y_extra", CValue(0)},
                                                       {"mountain_trail_y_extra_max", CValue(40)}};
  for (const auto& [name, value] : roadFields) Set(f, road, name, value);
  LoaderWorld_Make(f, "obj_ldr_sound");
}

// The gate for the first phase of both runs. Objects are made and the save or load is started only
// after the meta controller has finished its own load.
bool MetaLoaded(const CScriptFrame& f) {
  return LoaderWorld_Get(f, Game_ObjectIndex(f, "obj_meta_save_controller"), "load_done").Bool();
}

// The dev names of the stand-in tables: kind i is "kind_i".
void Answers(LoaderWorld& world) {
  // This reply and the next are inverses: 7 becomes "kind_7" when saving and 7 again when loading.
  // Both runs need the same pair, because run B reads the names that run A wrote.
  world.answers["scr_dest_get_devname"] = [](const CScriptFrame& f) {
    return CValue(("kind_" + LoaderWorld_Text(f, f.Arg(0))).c_str());
  };
  world.answers["scr_dest_get_id"] = [](const CScriptFrame& f) {
    const std::string name = LoaderWorld_Text(f, f.Arg(0));
    // rfind with position 0 tests for the prefix alone. The number starts at character 5, just
    // after "kind_"; a name without the prefix gives -1.
    return name.rfind("kind_", 0) == 0 ? CValue(std::atof(name.c_str() + 5)) : CValue(-1);
  };
  world.answers["scr_map_get_road_type_id"] = [](const CScriptFrame& f) {
    // A name other than highway gives 0, so country, the second type used in this run, is 0.
    return CValue(LoaderWorld_Text(f, f.Arg(0)) == "highway" ? 1 : 0);
  };
}

// Turns ini text into one "section.key=value" entry per line, in file order, so that two saves can
// be compared by index. The section is carried along because the same key may stand in several
// sections. Headers, blank lines and the clock keys are left out.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string section, line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    // getline keeps the carriage return of a CRLF ending. It has to go before the tests below, or
    // a blank line would not count as empty and a section name would keep its closing bracket.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[') {
      // Takes off one character at each end, so "[music]", seven characters, gives the five of
      // "music".
      section = line.substr(1, line.size() - 2);
      continue;
    }
    // For "track_pos=42" under [music] the key is music.track_pos, which is in kClockKeys, so the
    // line is dropped. A line without "=" is taken whole as its key.
    const std::string key = section + "." + line.substr(0, line.find('='));
    if (kClockKeys.count(key) == 0) out.push_back(section + "." + line);
  }
  return out;
}

// Compares with tests/game/golden/<name>.ini; ENGINE_WRITE_GOLDEN=1 rewrites it.
std::string CheckGolden(const std::string& name, const std::string& text) {
  // Gives an empty string on a match and a message otherwise. Reading and writing are both binary,
  // so line endings count in the comparison. The text is compared in full, clock keys included.
  const std::string path = Scenario_SourceRoot() + "/tests/game/golden/" + name + ".ini";
  const char* write = std::getenv("ENGINE_WRITE_GOLDEN");
  // Only the exact value 1 rewrites the golden. Nothing is compared in that mode, so the check
  // passes whatever the text holds.
  if (write != nullptr && std::string(write) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return "";
  }
  // A golden that cannot be opened reads as empty text and is therefore reported as a difference
  // for any save that is not empty.
  std::ifstream in(path, std::ios::binary);
  std::stringstream golden;
  golden << in.rdbuf();
  return golden.str() == text ? "" : "differs from " + path;
}

TEST(LoaderRoundTripScenario, SaveLoadSaveGivesTheSameText) {
  // Run A: the run at its first arrival, saved; the run ends with the save.
  std::string first;
  {
    // The inner block ends this world before the next one is made, so the two runs share only the
    // save area and the text in first.
    LoaderWorld world;
    world.scenario = "tests/game/loading/round_trip.scenario";
    world.frames = 400;
    Answers(world);
    world.create = [](const CScriptFrame& f) { Flags(f); };
    // The step callback is a small state machine, with one branch taken per step. IS_SAVING is
    // thus first tested in a step after the one that called scr_save_game, which starts a save
    // that ends some time later.
    int phase = 0;
    world.step = [&](const CScriptFrame& f, int) {
      if (phase == 0 && MetaLoaded(f)) {
        // The save controller must exist before scr_save_game is called below.
        LoaderWorld_Make(f, "obj_save_controller");
        Objects(f, true);
        // Set after the objects, replacing the zeros from Flags. Destination 1 is also the
        // dest_current of the filled map.
        SetGlobal(f, "MAP_DEST_ID", CValue(1));
        SetGlobal(f, "ROADS_DONE", CValue(1));
        LoaderWorld_Call(f, "scr_save_game");
        phase = 1;
      } else if (phase == 1 && !Global(f, "IS_SAVING").Bool()) {
        std::string bytes;
        EXPECT_TRUE(LoaderWorld_ReadFile("savedata/savedata.ini", &bytes));
        first = Text(bytes);
        phase = 2;
        // Ends the run as soon as the text is held, without using up the 400 frames.
        f.Call(lrt_game_end);
      }
    };
    ASSERT_EQ(LoaderWorld_Run(world), "");
    // Phase 2 means that the save finished and was read within the run. A save that never ended
    // would stop the test here with the console text.
    ASSERT_EQ(phase, 2) << world.console;
  }
  // Fatal, because run B would otherwise write an empty file and have no save to continue.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(CheckGolden("save_load_round_trip", first), "");

  // Run B: the same save area continued from the title, then saved again.
  std::string second;
  std::vector<int> rooms;
  // The -1 in loading means not sampled yet, which differs from both results, 0 and 1.
  int saveControllers = 0, maps = 0, loading = -1;
  {
    LoaderWorld world;
    world.scenario = "tests/game/loading/round_trip.scenario";
    world.frames = 400;
    Answers(world);
    world.create = [&](const CScriptFrame& f) {
      Flags(f);
      // Written at creation so that the file is there before the meta controller loads. The first
      // phase then confirms through save_exists that it was seen.
      EXPECT_TRUE(LoaderWorld_WriteFile("savedata/savedata.ini", first));
    };
    int phase = 0, wait = 0;
    world.step = [&](const CScriptFrame& f, int) {
      // Notes a room only when it differs from the last one noted, so the list is the route and
      // not one entry per step.
      if (rooms.empty() || rooms.back() != Room(f)) rooms.push_back(Room(f));
      if (phase == 0 && MetaLoaded(f)) {
        EXPECT_TRUE(LoaderWorld_Get(f, Game_ObjectIndex(f, "obj_meta_save_controller"), "save_exists").Bool());
        LoaderWorld_Make(f, "obj_save_controller");
        Objects(f, false);
        // The change of room does not count as done here; the next phase waits until the current
        // room really is 4 before it starts the load.
        f.Call(lrt_room_goto, {CValue(4)});
        phase = 1;
      } else if (phase == 1 && Room(f) == 4) {
        LoaderWorld_Call(f, "scr_load_game");
        // The short circuit makes wait count only steps spent in room 3 in this phase. The save
        // therefore starts on the third such step, which gives the room two steps to settle after
        // the load.
        phase = 2;
      } else if (phase == 2 && Room(f) == 3 && ++wait > 2) {
        // These three are sampled before the second save starts and checked after the run.
        // IS_LOADING must be off again by this point.
        loading = Global(f, "IS_LOADING").Bool() ? 1 : 0;
        saveControllers = f.Call(lrt_instance_number, {Game_ObjectIndex(f, "obj_save_controller")}).Int();
        maps = f.Call(lrt_instance_number, {Game_ObjectIndex(f, "obj_map")}).Int();
        // The same save call as in run A, now on state that came from the file.
        LoaderWorld_Call(f, "scr_save_game");
        phase = 3;
      } else if (phase == 3 && !Global(f, "IS_SAVING").Bool()) {
        std::string bytes;
        EXPECT_TRUE(LoaderWorld_ReadFile("savedata/savedata.ini", &bytes));
        second = Text(bytes);
        phase = 4;
        f.Call(lrt_game_end);
      }
    };
    ASSERT_EQ(LoaderWorld_Run(world), "");
    ASSERT_EQ(phase, 4) << world.console;
  }
  // From the first room to the title (4), the load room (5) and the game room (3), with no detour
  // and no room entered twice.
  EXPECT_EQ(rooms, (std::vector<int>{0, 4, 5, 3}));
  EXPECT_EQ(loading, 0);
  // The controller and the map were both made before the continue, and exactly one of each may
  // remain in the game room.
  EXPECT_EQ(saveControllers, 1);
  EXPECT_EQ(maps, 1);
  const std::vector<std::string> a = Lines(first), b = Lines(second);
  // Not fatal, so the common part is still compared when the sizes differ, and the loop stops at
  // the shorter list. One line missing in the second save shifts those after it, so the first
  // mismatch is the one to look at.
  EXPECT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) EXPECT_EQ(b[i], a[i]) << "line " << i;
}

}  // namespace loader_round_trip_test
