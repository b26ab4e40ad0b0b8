// The explore view in its test world: generation over a restored layout
// and over laid paths (which steps get a door), the fog and the state of an
// opening, the props' life, the walk (cool-down, turns, blocked moves,
// energy), the places (doors and their solutions, bags, claims, the payout
// on closing, the city's door count, the club's chain) and the draw dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/explore/ExploreScripts.h"
#include "game/frame/TextTables.h"
#include "tests/game/explore/explore_world.h"

namespace explore_view_test {

// Drives the exploration view inside a running game and compares what it did with expected text. A
// test gives the world answers for outside scripts, sets a body and runs it; the body works inside
// the probe's step, creates a view, calls its events and scripts directly and puts what it reads
// into strings kept outside. Those strings, and the world's log of calls to the replaced scripts,
// are checked after the run has returned without an error. Body and answers hold references to the
// test's locals, so these must outlive the run.
QXL_FUNCTION_NAMED(evt_random_set_seed, "random_set_seed");
QXL_FUNCTION_NAMED(evt_instance_destroy, "instance_destroy");
QXL_FUNCTION_NAMED(evt_instance_exists, "instance_exists");
QXL_FUNCTION_NAMED(evt_vertex_get_number, "vertex_get_number");
QXL_FUNCTION_NAMED(evt_instance_find, "instance_find");
inline CVariableBinding evt_path_x_name{"scr_exploration_create_path_x"};
inline CVariableBinding evt_path_y_name{"scr_exploration_create_path_y"};

// Laid paths in place of the walks: a straight run too short for a door, a
// path of corners only, and a straight column whose first qualifying step
// is its fourth.
QXL_SCRIPT(evt_lay_paths) {
  // Lays once: the last line sets paths to 3, so a further call on the same view returns here and
  // leaves the three paths as they are.
  if (Xw_Get(f, f.SelfValue(), "paths").Int() != 0) return;
  const std::vector<std::vector<std::pair<int, int>>> paths = {
      {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}},
      {{1, 6}, {2, 6}, {2, 7}, {3, 7}, {3, 6}, {4, 6}, {4, 7}, {5, 7}, {5, 6}, {6, 6}},
      {{9, 10}, {9, 9}, {9, 8}, {9, 7}, {9, 6}, {9, 5}, {9, 4}, {9, 3}, {9, 2}, {9, 1}},
  };
  CValue xs = Xw_Array(f, {}), ys = Xw_Array(f, {}), lengths = Xw_Array(f, {});
  // The cells of a path are opened in the grid too, so that grid and paths agree, and the grid is
  // stored back along with them.
  CValue empty = Xw_Get(f, f.SelfValue(), "grid_empty");
  for (size_t p = 0; p < paths.size(); ++p) {
    CValue px = Xw_Array(f, {}), py = Xw_Array(f, {});
    for (size_t k = 0; k < paths[p].size(); ++k) {
      px[int(k)] = CValue(paths[p][k].first);
      py[int(k)] = CValue(paths[p][k].second);
      empty[paths[p][k].first][paths[p][k].second] = CValue(true);
    }
    xs[int(p)] = px;
    ys[int(p)] = py;
    // Lengths count cells, here 5, 10 and 10. The second and third are equally long, so a door on
    // the third alone comes from its shape and not from its length.
    lengths[int(p)] = CValue(int(paths[p].size()));
  }
  Xw_Set(f, f.SelfValue(), "path_x", xs);
  Xw_Set(f, f.SelfValue(), "path_y", ys);
  Xw_Set(f, f.SelfValue(), "path_length", lengths);
  Xw_Set(f, f.SelfValue(), "grid_empty", empty);
  Xw_Set(f, f.SelfValue(), "paths", CValue(3));
}
// Bound in place of the second walk. It lays nothing, since evt_lay_paths already writes both the
// x and the y of its cells.
QXL_SCRIPT(evt_no_path) {}

CValue Generated(const CScriptFrame& f, const char* env, double seed = 4) {
  // Seeding comes before the creation, so the random draws of a layout repeat from run to run.
  f.Call(evt_random_set_seed, {CValue(seed)});
  const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue(env)});
  // The alarm does the generating and is called by hand, so the finished view is ready within the
  // same step of the body.
  Xw_Event(f, view, qxl_Object_obj_explore_menu_Alarm_0);
  return view;
}

// Column 6 open from the start up to row 4, nothing special anywhere.
void Corridor(const CScriptFrame& f, const CValue& view) {
  // Replaces whatever layout the seed produced by one known column. Just the two grids change: the
  // wall and passage buffers built by the alarm are not rebuilt, so this suits tests of walking
  // and not of drawing.
  CValue empty = Xw_Get(f, view, "grid_empty"), special = Xw_Get(f, view, "grid_special");
  for (int x = 0; x < 12; ++x) {
    for (int y = 0; y < 12; ++y) {
      // Row numbers fall on the way forward: row 11 is the start and row 4 the far end.
      empty[x][y] = CValue(x == 6 && y >= 4);
      special[x][y] = CValue(false);
    }
  }
  Xw_Set(f, view, "grid_empty", empty);
  Xw_Set(f, view, "grid_special", special);
}

void Steps(const CScriptFrame& f, const CValue& view, int n) {
  // Calls the step event directly, n times within one step of the game, so the events of other
  // instances do not run in between.
  for (int i = 0; i < n; ++i) Xw_Event(f, view, qxl_Object_obj_explore_menu_Step_0);
}

// A special in cell (x, y), faced from it at `dir`.
void Put(const CScriptFrame& f, const CValue& view, int x, int y, const char* type, int place, int dir,
         const CValue& prop = CValue(-4)) {
  // The twin is the cell one row up, whatever dir is. Of a door put at (6, 10) and (6, 9), only
  // the half in row 10 therefore points at its partner, and a test has to open it from there.
  for (const auto& [name, value] : std::vector<std::pair<const char*, CValue>>{{"grid_special", CValue(true)},
                                                                               {"grid_special_done", CValue(false)},
                                                                               {"grid_special_dir", CValue(dir)},
                                                                               {"grid_special_type", CValue(type)},
                                                                               {"grid_special_id", CValue(place)},
                                                                               {"grid_special_twin_x", CValue(x)},
                                                                               {"grid_special_twin_y", CValue(y - 1)},
                                                                               {"grid_special_object", prop}}) {
    CValue grid = Xw_Get(f, view, name);
    // A grid that the view has not set up as an array yet is started here as an empty one.
    if (grid.Kind() != VALUE_ARRAY) grid = Xw_Array(f, {});
    // Columns are made on demand: one past the end of the grid, or holding something other than an
    // array, is replaced by a new one.
    CValue column = grid.Length() > x ? CValue(grid[x]) : Xw_Array(f, {});
    if (column.Kind() != VALUE_ARRAY) column = Xw_Array(f, {});
    column[y] = value;
    grid[x] = column;
    Xw_Set(f, view, name, grid);
  }
}

// The stand-ins a walk needs: verbs held, energy, chance, clicks.
struct Input {
  // Verbs that read as pressed at every step until they are removed. There is no press edge, so
  // holding "up" asks for a move each step and it is the view's cool-down that spaces the moves.
  std::set<std::string> held;
  double energy = 5;
  // False keeps a move from costing energy; true makes the draw succeed, so that a move is
  // charged.
  bool chance = false;
};
// The answers keep a reference to the input, so a change made between two steps counts from the
// next step on, and the input must outlive the run.
void Answer(ExploreWorld& w, Input& in) {
  w.answers["input_check_pressed"] = [&in](const CScriptFrame& f) {
    return CValue(in.held.count(f.Arg(0).Text()) > 0);
  };
  w.answers["scr_stat_check"] = [&in](const CScriptFrame&) { return CValue(in.energy); };
  w.answers["scr_percent_chance"] = [&in](const CScriptFrame&) { return CValue(in.chance); };
}

TEST(ExploreGeneration, ARestoredLayoutRebuildsItsBuffersOnly) {
  ExploreWorld w;
  std::string seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue("forest")});
    CValue empty = Xw_Get(f, view, "grid_empty");
    for (int y = 5; y <= 11; ++y) empty[6][y] = CValue(true);
    Xw_Set(f, view, "grid_empty", empty);
    // The mark is set after the grid is filled and before the alarm runs. The 7 in paths must come
    // back as 0, which shows that the alarm cleared it and laid no paths of its own.
    Xw_Set(f, view, "layout_set", CValue(true));
    Xw_Set(f, view, "paths", CValue(7));
    Xw_Event(f, view, qxl_Object_obj_explore_menu_Alarm_0);
    // 144 cells, 7 open: 137 wall blocks and the one behind the start, 24 vertices a block.
    const CValue props = Game_ObjectIndex(f, "obj_explore_prop");
    // Index 0 is enough, as the count in the text has to be 1.
    const CValue marker = f.Call(evt_instance_find, {props, CValue(0)});
    seen = Xw_Text(f, Xw_Get(f, view, "paths")) + " " + Xw_Text(f, Xw_Get(f, view, "generated")) + " walls " +
           Xw_Text(f, f.Call(evt_vertex_get_number, {Xw_Get(f, view, "v_buff_wall")})) + " passages " +
           Xw_Text(f, f.Call(evt_vertex_get_number, {Xw_Get(f, view, "v_buff_passage")})) + " props " +
           std::to_string(Xw_Count(f, "obj_explore_prop")) + " marker " + Xw_Text(f, Xw_Get(f, marker, "x")) + "," +
           Xw_Text(f, Xw_Get(f, marker, "y")) + " z" + Xw_Text(f, Xw_Get(f, marker, "zrot")) + " ii" +
           Xw_Text(f, Xw_Get(f, marker, "ii"));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  // 138 blocks give 3312 wall vertices, and 7 open cells give 168 for the passages. The marker's x
  // is the middle of column 6, 6 * 16 + 8 = 104; its y is 0.1 past the edge of row 11, 11 * 16 =
  // 176, printed with the digits of single precision.
  EXPECT_EQ(seen, "0 1 walls " + std::to_string(138 * 24) + " passages " + std::to_string(7 * 24) +
                      " props 1 marker 104,176.10000610351562 z90 ii0");
}

// Swaps fixed paths in for the walks and then scans the whole grid, so a door in a wrong place
// shows up as well as a missing one.
TEST(ExploreGeneration, OnlyTheFirstStraightStepOfALongEnoughPathGetsADoor) {
  ExploreWorld w;
  std::vector<std::string> doors;
  w.body = [&](const CScriptFrame& f) {
    // Both globals are rebound before the view is generated, since the paths are laid during the
    // generation.
    Global(evt_path_x_name) = CValue::Method(&qxl_Script_evt_lay_paths, nullptr);
    Global(evt_path_y_name) = CValue::Method(&qxl_Script_evt_no_path, nullptr);
    const CValue view = Generated(f, "forest");
    // Columns are the outer loop, so (9, 7) is listed before (9, 8) although the path reaches (9,
    // 8) first.
    for (int x = 0; x < 12; ++x) {
      for (int y = 0; y < 12; ++y) {
        if (Xw_At(f, view, "grid_special", x, y).Bool()) {
          doors.push_back(std::to_string(x) + "," + std::to_string(y) + " " +
                          Xw_Text(f, Xw_At(f, view, "grid_special_type", x, y)));
        }
      }
    }
    // One flag for each path in the order laid, so 0,0,1 ties the door to the third.
    const CValue made = Xw_Get(f, view, "path_created_door");
    doors.push_back(Xw_Text(f, made));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  // The column's fourth step (9, 7), approached from (9, 8); the short and the cornered paths have none.
  EXPECT_EQ(doors, (std::vector<std::string>{"9,7 door", "9,8 door", "[ 0,0,1 ]"}));
}

TEST(ExploreView, OpeningChoosesTheFogAndKeepsTheWayItLeft) {
  ExploreWorld w;
  bool night = false;
  // The flag is read when the script is called, so one answer serves both rounds of the loop
  // below.
  w.answers["scr_is_night"] = [&](const CScriptFrame&) { return CValue(night); };
  // Returns the name it was asked for, so the log of the change calls shows which ambience was
  // picked.
  w.answers["scr_sound_ambience_get_asset"] = [](const CScriptFrame& f) { return f.Arg(0); };
  std::vector<std::string> seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue forest = Generated(f, "forest"), city = Generated(f, "city");
    for (const bool dark : {false, true}) {
      night = dark;
      // Four openings, day before night and forest before city, which is the order of the four fog
      // values and of the first four ambience calls.
      for (const CValue& view : {forest, city}) {
        f.Call(qxl_Script_scr_open_explore, {view});
        seen.push_back(Xw_Text(f, Xw_Get(f, view, "fog_col")));
      }
    }
    // Walked off, turned and out of energy, then closed: the next opening starts on the start cell as it faced.
    Xw_Set(f, forest, "player_x", CValue(2));
    Xw_Set(f, forest, "player_y", CValue(3));
    Xw_Set(f, forest, "cam_ang", CValue(180));
    Xw_Set(f, forest, "dead", CValue(true));
    // Closing works on the instance it runs in, so it is called as the view, while opening takes
    // the view as its argument.
    Xw_CallAs(f, forest, qxl_Script_scr_close_explore);
    f.Call(qxl_Script_scr_open_explore, {forest});
    seen.push_back(Xw_Text(f, Xw_Get(f, forest, "player_x")) + "," + Xw_Text(f, Xw_Get(f, forest, "player_y")) + " " +
                   Xw_Text(f, Xw_Get(f, forest, "cam_x")) + "," + Xw_Text(f, Xw_Get(f, forest, "cam_y")) + " ang " +
                   Xw_Text(f, Xw_Get(f, forest, "cam_ang")) + " dead " + Xw_Text(f, Xw_Get(f, forest, "dead")) +
                   " active " + Xw_Text(f, Xw_Get(f, forest, "active")));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  // The reopened view stands on (6, 11) with the camera in the middle of that cell: 6 * 16 + 8 =
  // 104 and 11 * 16 + 8 = 184. The angle of 180 survives and dead is cleared.
  EXPECT_EQ(seen, (std::vector<std::string>{"8306099", "8421504", "0", "0", "6,11 104,184 ang 180 dead 0 active 1"}));
  EXPECT_EQ(
      ExploreWorld_Calls(w, "scr_sound_ambience_change"),
      (std::vector<std::string>{"scr_sound_ambience_change(explore_forest)", "scr_sound_ambience_change(explore_city)",
                                "scr_sound_ambience_change(explore_forest)", "scr_sound_ambience_change(explore_city)",
                                "scr_sound_ambience_change(explore_forest)"}));
  EXPECT_EQ(ExploreWorld_Calls(w, "scr_top_close_button_right_activate").front(),
            "scr_top_close_button_right_activate(explore)");
}

TEST(ExploreView, PropsAnimateAndGoWithTheViews) {
  ExploreWorld w;
  std::vector<std::string> seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue first = Generated(f, "forest"), second = Generated(f, "city");
    const CValue road = Xw_Make(f, "obj_xw_road");
    // Cleared first, so the 1 read after the view is destroyed must come from that destruction.
    Xw_Set(f, road, "car_draw_driver", CValue(false));
    // A two-frame prop shows frame 0 for 7 steps, frame 1 for 7, then 0 again.
    const CValue prop = Xw_Make(f, "obj_explore_prop", 10, 10);
    Xw_Set(f, prop, "sprite", Game_ObjectIndex(f, "spr_xw_dog"));
    Xw_Set(f, prop, "animate", CValue(true));
    std::string frames;
    for (int i = 0; i < 14; ++i) {
      // The frame is read after the step, so the first change already shows in the seventh digit:
      // six 0s, seven 1s, then 0 at step 14.
      Xw_Event(f, prop, qxl_Object_obj_explore_prop_Step_0);
      frames += std::to_string(int(Xw_Get(f, prop, "ii").Real()));
    }
    seen.push_back(frames);
    // Destroying one view removes the props of both.
    f.Call(evt_instance_destroy, {first});
    // The markers of both views and the two-frame prop are gone while the second view still
    // exists.
    seen.push_back(std::to_string(Xw_Count(f, "obj_explore_prop")) + " props, " +
                   std::to_string(Xw_Count(f, "obj_explore_menu")) + " view, driver " +
                   Xw_Text(f, Xw_Get(f, road, "car_draw_driver")));
    // A prop that finds no view ends itself at its step.
    const CValue stray = Xw_Make(f, "obj_explore_prop");
    f.Call(evt_instance_destroy, {second});
    // stray is there when the last view goes and is removed with it. late is made afterwards, so
    // nothing but its own step can end it.
    const CValue late = Xw_Make(f, "obj_explore_prop");
    Xw_Event(f, late, qxl_Object_obj_explore_prop_Step_0);
    seen.push_back(Xw_Text(f, f.Call(evt_instance_exists, {stray})) + Xw_Text(f, f.Call(evt_instance_exists, {late})));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"00000011111110", "0 props, 1 view, driver 1", "00"}));
}

TEST(ExploreWalk, MovesTurnsAndTheirGate) {
  ExploreWorld w;
  Input in;
  Answer(w, in);
  std::vector<std::string> seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue view = Generated(f, "forest");
    Corridor(f, view);
    f.Call(qxl_Script_scr_open_explore, {view});
    // Holding "up": moves on steps 1, 12, 23 and 34 at most, then the wall at row 4 stops it.
    in.held = {"up"};
    std::string moves;
    // Steps run one at a time to note on which of them the row changes. Moves come 11 steps apart,
    // so 60 steps hold six, at 1, 12, 23, 34, 45 and 56, and bring the player from row 11 to row
    // 5.
    for (int step = 1; step <= 60; ++step) {
      const int before = Xw_Get(f, view, "player_y").Int();
      Steps(f, view, 1);
      if (Xw_Get(f, view, "player_y").Int() != before) moves += std::to_string(step) + " ";
    }
    seen.push_back(moves + "row " + Xw_Text(f, Xw_Get(f, view, "player_y")));
    in.held.clear();
    // Eleven idle steps use up the cool-down of the last move, so it cannot hold back the first
    // turn.
    Steps(f, view, 11);
    // Turns: both at once cancel; from 0 left is 90 and right 270; from 270 left is 0.
    struct Turn {
      int from;
      std::set<std::string> verbs;
      int to;
    };
    for (const Turn& t :
         std::vector<Turn>{{90, {"left", "right"}, 90}, {0, {"left"}, 90}, {0, {"right"}, 270}, {270, {"left"}, 0}}) {
      // The starting angle is written directly, so a case does not depend on the one before it.
      // With one step per case, a turn must also leave the next one free: 0 to 270 comes a single
      // step after 0 to 90.
      Xw_Set(f, view, "cam_ang", CValue(t.from));
      in.held = t.verbs;
      Steps(f, view, 1);
      seen.push_back(std::to_string(t.from) + "->" + Xw_Text(f, Xw_Get(f, view, "cam_ang")));
    }
    // Facing the edge of the grid from a cell on it: blocked.
    in.held = {"up"};
    // At 270 the player looks towards higher rows. Row 11 is the last of 12, so the cell ahead
    // lies outside the grid and the player must stay where he is.
    Xw_Set(f, view, "cam_ang", CValue(270));
    Xw_Set(f, view, "player_y", CValue(11));
    Steps(f, view, 1);
    seen.push_back("edge " + Xw_Text(f, Xw_Get(f, view, "player_y")) + " blocked " +
                   Xw_Text(f, Xw_Get(f, view, "front_blocked")));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"1 12 23 34 45 56 row 5", "90->90", "0->90", "0->270", "270->0",
                                            "edge 11 blocked 1"}));
  // A forest step sounds from the forest's tag, picked after the city's.
  const std::vector<std::string> tags = ExploreWorld_Calls(w, "scr_get_random_asset_from_tag");
  // Ends the test when fewer than two picks were logged, since the next lines index them directly.
  ASSERT_GE(tags.size(), 2u);
  EXPECT_EQ(tags[0], "scr_get_random_asset_from_tag(sfx_exp_city_step)");
  EXPECT_EQ(tags[1], "scr_get_random_asset_from_tag(sfx_exp_forest_step)");
}

TEST(ExploreWalk, EnergyRunsOutOnceAndThePromptsEndCloses) {
  ExploreWorld w;
  Input in;
  in.chance = true;
  Answer(w, in);
  CValue prompt;
  // The prompt has to be a real instance, because the view waits for it to disappear. It is kept
  // outside the body so that the body can destroy it later.
  w.answers["scr_create_prompt_empty"] = [&](const CScriptFrame& f) {
    prompt = Xw_Make(f, "obj_xw_social");
    return prompt;
  };
  std::vector<std::string> seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue view = Generated(f, "forest");
    const CValue road = Xw_Make(f, "obj_xw_road");
    Corridor(f, view);
    f.Call(qxl_Script_scr_open_explore, {view});
    in.held = {"up"};
    Steps(f, view, 1);  // the move costs energy on a lucky draw
    // Energy falls to zero after the first move. A second move would be due 11 steps after the
    // first, so the 12 steps below are enough to show that it does not come.
    in.energy = 0;
    Steps(f, view, 12);  // no more moves once out of energy
    seen.push_back(Xw_Text(f, Xw_Get(f, view, "player_y")) + " dead " + Xw_Text(f, Xw_Get(f, view, "dead")) +
                   " active " + Xw_Text(f, Xw_Get(f, view, "active")) + " " + Xw_Text(f, Xw_Get(f, road, "dest_mode")));
    // Destroying the prompt is what the view waits for: it closes itself at its next step, hence
    // active 0.
    f.Call(evt_instance_destroy, {prompt});
    Steps(f, view, 1);
    seen.push_back("active " + Xw_Text(f, Xw_Get(f, view, "active")));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"10 dead 1 active 1 normal", "active 0"}));
  // One charge for the one move, although the chance answer stays true during the later steps.
  EXPECT_EQ(ExploreWorld_Calls(w, "scr_stat_change"), (std::vector<std::string>{"scr_stat_change(energy, -1)"}));
  // A single prompt in the log shows that the steps without energy did not open it again and
  // again.
  EXPECT_EQ(
      ExploreWorld_Calls(w, "scr_create_prompt_empty"),
      (std::vector<std::string>{"scr_create_prompt_empty(Out of Energy!, You are too tired to keep exploring, -1)"}));
  EXPECT_EQ(ExploreWorld_Calls(w, "scr_top_close_button_right_deactivate").size(), 1u);
}

// Rows of tests/game/explore/tables/exploration.tmr.
constexpr int kStump = 0, kCrate = 1, kDog = 2, kCave = 3, kMuggers = 4, kClub = 5, kClubDone = 6, kGold = 8;

TEST(ExplorePlaces, DoorSolutionsAreTriedInOrder) {
  ExploreWorld w;
  // The bone is item 3 and any other name item 4. With slots at the id plus 10, a logged removal
  // of slot 13 would mean the bone and 14 the other item.
  w.answers["scr_item_get_id"] = [](const CScriptFrame& f) {
    return CValue(std::string(f.Arg(0).Text()) == "bone" ? 3 : 4);
  };
  w.answers["scr_item_got"] = [](const CScriptFrame&) { return CValue(true); };
  w.answers["scr_item_get_slot"] = [](const CScriptFrame& f) { return CValue(f.Arg(0).Real() + 10); };
  bool convict = true;
  w.answers["scr_hh_got"] = [&](const CScriptFrame&) { return CValue(convict); };
  std::vector<std::string> seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue view = Generated(f, "forest");
    for (const int place : {kDog, kCave, kMuggers}) {
      // The result is 0 for a door whose solution is met and -1 for one that stays shut. With
      // every item held and the convict present, the three doors give 0.
      seen.push_back(Xw_Text(f, Xw_CallAs(f, view, qxl_Script_scr_explore_check_door, {CValue(place)})));
    }
    convict = false;
    // The items are still reported as held, so the -1 shows that they do not help at this door.
    seen.push_back(Xw_Text(f, Xw_CallAs(f, view, qxl_Script_scr_explore_check_door, {CValue(kMuggers)})));
    // A place without solutions meets nothing.
    seen.push_back(Xw_Text(f, Xw_CallAs(f, view, qxl_Script_scr_explore_check_door, {CValue(kClubDone)})));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "0", "0", "-1", "-1"}));
  // The free solution before the consuming one spares the bone; the lamp goes, once.
  EXPECT_EQ(ExploreWorld_Calls(w, "scr_item_trunk_remove"), (std::vector<std::string>{"scr_item_trunk_remove(14)"}));
  // "hh: convict" is read without its blank.
  EXPECT_EQ(ExploreWorld_Calls(w, "scr_hh_get_id").front(), "scr_hh_get_id(convict)");
}

TEST(ExplorePlaces, BagsAreClaimedAtTheStartAndPaidOnClosing) {
  ExploreWorld w;
  Input in;
  Answer(w, in);
  std::vector<std::string> seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue stats = Xw_Make(f, "obj_xw_stats");
    // The counters start empty, so an entry reads as undefined until the view writes it.
    Xw_Set(f, stats, "counter", Xw_Array(f, {}));
    const CValue view = Generated(f, "forest");
    Corridor(f, view);
    // Three bags in a row on the way up. The player faces each at 90 while standing in the bag's
    // own cell.
    Put(f, view, 6, 9, "item_find", kStump, 90);
    Put(f, view, 6, 8, "item_find", kGold, 90);
    Put(f, view, 6, 7, "item_find", kStump, 90);
    f.Call(qxl_Script_scr_open_explore, {view});
    // Steps until the row is reached, then lets the cool-down run out. The number of steps has no
    // limit, so the way must be free: a bag not yet taken in a cell before the target would stop
    // the player and the loop would not end.
    const auto walkTo = [&](int row) {
      in.held = {"up"};
      while (Xw_Get(f, view, "player_y").Int() > row) Steps(f, view, 1);
      in.held.clear();
      Steps(f, view, 11);
    };
    // Presses for a single step, because a verb left in held would count as pressed again at the
    // next one.
    const auto take = [&] {
      in.held = {"accept"};
      Steps(f, view, 1);
      in.held.clear();
    };
    // Two bags, back to the start: one claim for both, and none more while standing there.
    walkTo(9);
    // Facing the bag, "up" does not move the player.
    in.held = {"up"};
    // Twelve steps are longer than a cool-down of 11, so a move that was merely delayed would
    // show.
    Steps(f, view, 12);
    in.held.clear();
    seen.push_back("facing " + Xw_Text(f, Xw_Get(f, view, "investigate_active")) + " row " +
                   Xw_Text(f, Xw_Get(f, view, "player_y")));
    take();
    walkTo(8);
    take();
    // Puts the player back on the start cell without walking. Three steps there must give one
    // claim and one sound, not three.
    Xw_Set(f, view, "player_y", CValue(11));
    Steps(f, view, 3);
    seen.push_back(Xw_Text(f, Xw_Get(f, view, "bags_collected")) + " claimed " +
                   Xw_Text(f, Xw_Get(f, view, "bags_claimed")) + " " + Xw_Text(f, Xw_Get(f, view, "text_box_text")));
    // The third is picked up and not brought back.
    Xw_Set(f, view, "player_y", CValue(7));
    // 104 is the middle of column 6, 6 * 16 + 8.
    Xw_Set(f, view, "cam_x", CValue(104));
    take();
    // Closed away from the start: three bags are collected but two claimed, so the reward lists
    // money:4 and money:9 and nothing for the second stump. The counter ends at 1, not at 2 or 3,
    // so it does not count bags.
    Xw_CallAs(f, view, qxl_Script_scr_close_explore);
    seen.push_back(Xw_Text(f, Xw_At(f, stats, "counter", 46)) + " bags " +
                   Xw_Text(f, Xw_Get(f, view, "bags_collected")) + "/" + Xw_Text(f, Xw_Get(f, view, "bags_claimed")));
    // A visit with no bag pays nothing and leaves the counter alone.
    Xw_Set(f, stats, "counter", Xw_Array(f, {}));
    Xw_CallAs(f, view, qxl_Script_scr_close_explore);
    seen.push_back(Xw_Text(f, Xw_At(f, stats, "counter", 46)));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "facing 1 row 9",
                      "2 claimed 2 You claimed the items you're carrying. Receive all claimed item when you exit "
                      "exploration.",
                      "1 bags 0/0", "undefined"}));
  EXPECT_EQ(ExploreWorld_Calls(w, "scr_give_reward"),
            (std::vector<std::string>{"scr_give_reward(money:4,money:9, undefined)", "scr_give_reward(, undefined)"}));
  const std::vector<std::string> sounds = ExploreWorld_Calls(w, "scr_sfx_play");
  // The found sound comes once a bag, while one claim sound covers two bags.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "scr_sfx_play(213)"), 3);  // found
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "scr_sfx_play(216)"), 1);  // claimed
}

TEST(ExplorePlaces, DoorsOpenFromBothSidesAndCountInTheCity) {
  ExploreWorld w;
  Input in;
  Answer(w, in);
  bool convict = false;
  w.answers["scr_hh_got"] = [&](const CScriptFrame&) { return CValue(convict); };
  std::vector<std::string> seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue stats = Xw_Make(f, "obj_xw_stats");
    Xw_Set(f, stats, "counter", Xw_Array(f, {}));
    CValue counter = Xw_Get(f, stats, "counter");
    // Entry 58 counts the doors opened in the city and 59 holds the number to reach.
    counter[58] = CValue(0);
    counter[59] = CValue(2);
    Xw_Set(f, stats, "counter", counter);
    const CValue view = Generated(f, "city");
    Corridor(f, view);
    const CValue prop = Xw_Make(f, "obj_explore_prop", 104, 150);
    // The prop of such a door changes its sprite when the door opens, which the text below checks
    // as opened.
    Xw_Set(f, prop, "muggers", CValue(true));
    // One door seen from its two sides, sharing place and prop. Opening it from row 10 has to mark
    // row 9 as well, which is the 11 after done in the expected text.
    Put(f, view, 6, 10, "door", kMuggers, 90, prop);
    Put(f, view, 6, 9, "door", kMuggers, 270, prop);
    f.Call(qxl_Script_scr_open_explore, {view});
    in.held = {"up"};
    Steps(f, view, 1);
    in.held = {"accept"};
    Steps(f, view, 1);  // shut: the fail text, nothing else
    seen.push_back(Xw_Text(f, Xw_Get(f, view, "text_box_text")) + " done " +
                   Xw_Text(f, Xw_At(f, view, "grid_special_done", 6, 10)));
    // accept stays held, so the next step tries the same door again and now finds its solution
    // met.
    convict = true;
    Steps(f, view, 1);
    seen.push_back(Xw_Text(f, Xw_Get(f, view, "text_box_text")) + " done " +
                   Xw_Text(f, Xw_At(f, view, "grid_special_done", 6, 10)) +
                   Xw_Text(f, Xw_At(f, view, "grid_special_done", 6, 9)) + " ii " + Xw_Text(f, Xw_Get(f, prop, "ii")) +
                   " opened " +
                   Xw_Text(f, CValue(Xw_Get(f, prop, "sprite") == Game_ObjectIndex(f, "spr_explore_muggers_done"))) +
                   " count " + Xw_Text(f, Xw_At(f, stats, "counter", 58)) + " investigate " +
                   Xw_Text(f, Xw_Get(f, view, "investigate_active")));
    // A second city door reaches the goal of 2: the trait, asked for again on a third.
    for (int again = 0; again < 2; ++again) {
      // Putting the lower half again clears its done mark, so the door can be opened once more.
      // The count goes from 1 to 2, which brings the trait, and then to 3, which asks for it a
      // second time.
      Put(f, view, 6, 10, "door", kMuggers, 90, prop);
      Steps(f, view, 1);
    }
    seen.push_back("count " + Xw_Text(f, Xw_At(f, stats, "counter", 58)));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<std::string>{" Turn back. done 0",
                                            "They flee. done 11 ii 1 opened 1 count 1 investigate 1", "count 3"}));
  EXPECT_EQ(ExploreWorld_Calls(w, "scr_trait_gain"),
            (std::vector<std::string>{"scr_trait_gain(city_kid)", "scr_trait_gain(city_kid)"}));
  const std::vector<std::string> sounds = ExploreWorld_Calls(w, "scr_sfx_play");
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "scr_sfx_play(215)"), 1);  // shut
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "scr_sfx_play(214)"), 3);  // opened
}

// The club's door opens on the punk: the quest, the memory, the kick, the dog's two perks.
TEST(ExplorePlaces, TheClubsChain) {
  // A slot of -1 stands for someone who is not in the household. kicks and perks are what the log
  // of calls must hold for the case.
  struct Case {
    const char* what;
    double punkSlot, dogSlot, dogLevel;
    std::vector<std::string> kicks;
    size_t perks;
  };
  const Case cases[] = {
      {"the punk and a new dog", 1, 2, 0, {"scr_hh_kick(1, 1)"}, 2},
      {"a dog of level 1 gets nothing", 1, 2, 1, {"scr_hh_kick(1, 1)"}, 0},
      {"no dog", 1, -1, 0, {"scr_hh_kick(1, 1)"}, 0},
      {"the punk gone: no kick, the rest runs", -1, 2, 0, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case keeps the logs of calls apart.
    ExploreWorld w;
    Input in;
    Answer(w, in);
    // Everybody is reported as present, even in the cases where someone is missing, so here an
    // absence shows in the slot of -1 alone.
    w.answers["scr_hh_got"] = [](const CScriptFrame&) { return CValue(true); };
    w.answers["scr_hh_get_id"] = [](const CScriptFrame& f) {
      return CValue(std::string(f.Arg(0).Text()) == "dog" ? 12 : 11);
    };
    w.answers["scr_hh_get_slot"] = [&c](const CScriptFrame& f) {
      return CValue(f.Arg(0) == 12 ? c.dogSlot : c.punkSlot);
    };
    w.answers["scr_quest_get_id"] = [](const CScriptFrame&) { return CValue(4); };
    std::string cells, level;
    w.body = [&](const CScriptFrame& f) {
      const CValue social = Xw_Make(f, "obj_xw_social");
      // Index 2 is the dog's slot. Its 7 in slot_perks is expected back as the last argument of
      // the first perk call, scr_hh_add_perk(12, 2, 7).
      Xw_Set(f, social, "slot_level", Xw_Array(f, {CValue(0), CValue(0), CValue(c.dogLevel)}));
      Xw_Set(f, social, "slot_perks", Xw_Array(f, {CValue(0), CValue(0), CValue(7)}));
      const CValue view = Generated(f, "forest");
      Corridor(f, view);
      // The near half is in the start cell, so the first step can open the door without a walk.
      Put(f, view, 6, 11, "door", kClub, 90);
      Put(f, view, 6, 10, "door", kClub, 270);
      f.Call(qxl_Script_scr_open_explore, {view});
      in.held = {"accept"};
      Steps(f, view, 1);
      cells = Xw_Text(f, Xw_At(f, view, "grid_special_done", 6, 11)) + " id " +
              Xw_Text(f, Xw_At(f, view, "grid_special_id", 6, 11)) + " twin " +
              Xw_Text(f, Xw_At(f, view, "grid_special_done", 6, 10));
      level = Xw_Text(f, Xw_At(f, social, "slot_level", 2));
    };
    ASSERT_EQ(ExploreWorld_Run(w), "");
    // The near cell is not done but carries the id of the follow-up place, while the far half is
    // marked as done.
    EXPECT_EQ(cells, "0 id " + std::to_string(kClubDone) + " twin 1");
    EXPECT_EQ(ExploreWorld_Calls(w, "scr_quest_complete"), (std::vector<std::string>{"scr_quest_complete(4)"}));
    EXPECT_EQ(ExploreWorld_Calls(w, "scr_memory_add"), (std::vector<std::string>{"scr_memory_add(help_punk)"}));
    EXPECT_EQ(ExploreWorld_Calls(w, "scr_hh_kick"), c.kicks);
    const std::vector<std::string> perks = ExploreWorld_Calls(w, "scr_hh_add_perk");
    EXPECT_EQ(perks.size(), c.perks);
    if (c.perks > 0) {
      EXPECT_EQ(perks.front(), "scr_hh_add_perk(12, 2, 7)");
    }
    // A dog at level 0 goes to 1 along with the perks. Without a dog, slot 2 keeps its 0, and a
    // dog that began at 1 stays there.
    EXPECT_EQ(level, c.perks > 0 ? "1" : c.dogSlot < 0 ? "0" : "1");
  }
}

TEST(ExplorePlaces, InvestigatingIgnoresTheCoolDownAndEnergy) {
  ExploreWorld w;
  Input in;
  Answer(w, in);
  std::string seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue view = Generated(f, "forest");
    Corridor(f, view);
    Put(f, view, 6, 10, "item_find", kCrate, 90);
    f.Call(qxl_Script_scr_open_explore, {view});
    in.held = {"up"};
    Steps(f, view, 1);  // the move starts the cool-down
    // Set by hand, so that both things that stop a walk are in force when accept is pressed.
    Xw_Set(f, view, "dead", CValue(true));
    in.held = {"accept"};
    Steps(f, view, 1);
    seen = Xw_Text(f, Xw_Get(f, view, "bags_collected")) + " cd " + Xw_Text(f, Xw_Get(f, view, "move_cd"));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  // move_cd still reads 1 after the step, so the bag was taken before the cool-down had run out.
  EXPECT_EQ(seen, "1 cd 1");
}

}  // namespace explore_view_test
