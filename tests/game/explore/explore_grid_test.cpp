// The explore grid: the seeded random walks and what they carve (start and
// end cells, the column the walk upwards ends in, bags at the ends, the
// club's door in the city, the scenery around each stored cell), and the
// grid objects placed from hand-made paths (bag and door positions, twins,
// the club's walls, cave and height marks, a cell already taken).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/explore/ExploreScripts.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/explore/explore_world.h"

namespace explore_grid_test {

// Runs the exploration scripts inside an ExploreWorld and compares what they leave in the view's
// path and grid arrays with expected shapes, texts and a stored map. A test puts its script calls
// in the world's body, ExploreWorld_Run executes it and hands back an error text, and the findings
// come out through locals captured by reference. The walk tests seed the random generator before
// the view is created, so their draws can be repeated. The object tests lay a path by hand instead
// and call a placing script on it directly. Small helpers turn grid cells and props into short
// strings, so one comparison covers several fields.
QXL_FUNCTION_NAMED(egt_random_set_seed, "random_set_seed");
QXL_FUNCTION_NAMED(egt_instance_find, "instance_find");
QXL_FUNCTION_NAMED(egt_point_distance, "point_distance");
QXL_FUNCTION_NAMED(egt_point_direction, "point_direction");

// Sprite indices by which Forest tells trees and props from the bags, since all of them are
// obj_explore_prop instances.
constexpr int kTree = 2526, kProp = 2524;

// A grid position, column first, matching the [x][y] order of the grid arrays. A cell is 16 units
// wide, so column 6 has its centre at 6 * 16 + 8 = 104.
struct Cell {
  int x, y;
  bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// Returns the cells of path p in walking order, so front() is the start and back() the end. Later
// cells may repeat the one before them.
std::vector<Cell> Path(const CScriptFrame& f, const CValue& view, int p) {
  std::vector<Cell> cells;
  const int n = Xw_At(f, view, "path_length", p).Int();
  const CValue xs = Xw_At(f, view, "path_x", p), ys = Xw_At(f, view, "path_y", p);
  // Bounded by both the recorded length and the stored array, so a path_length that is too large
  // shortens the result instead of reading past the end.
  for (int k = 0; k < n && k < xs.Length(); ++k) cells.push_back({xs[k].Int(), ys[k].Int()});
  return cells;
}

// Reads the type only where the cell's special flag is set. An unflagged cell gives "none"
// whatever its type entry holds.
std::string Special(const CScriptFrame& f, const CValue& view, Cell c) {
  if (!Xw_At(f, view, "grid_special", c.x, c.y).Bool()) return "none";
  return Xw_Text(f, Xw_At(f, view, "grid_special_type", c.x, c.y));
}

// What the walks of one seeded view show, in words a test can compare.
struct Walks {
  int paths = 0;
  std::vector<std::vector<Cell>> cells;
  // The recorded path_length beside the real size of the path_x array, kept apart so that a test
  // can compare the two.
  std::vector<int> lengths, stored;
  std::vector<std::string> endSpecials;  // first and last cell of each path
  // Goes false at the first misplaced plane, and scenery_fault keeps the description of that one
  // only.
  bool scenery_ok = true;
  std::string scenery_fault;
  // trees and props count single planes, two for each tree or prop. dressed counts the stored
  // cells after each path's start, with repeats counted again.
  int trees = 0, props = 0, dressed = 0;
};

// Makes three walks on one forest view, two across from rows 3 and 9 and then one upwards, and
// gathers everything while the world is alive. The caller gets plain values and needs no frame.
Walks Forest(double seed) {
  Walks out;
  ExploreWorld w;
  w.body = [&](const CScriptFrame& f) {
    f.Call(egt_random_set_seed, {CValue(seed)});
    const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue("forest")});
    Xw_Set(f, view, "special_len", CValue(6));
    // The path count goes back to 0 so that the three walks below become paths 0, 1 and 2.
    Xw_Set(f, view, "paths", CValue(0));
    Xw_CallAs(f, view, qxl_Script_scr_exploration_create_path_x, {CValue(3)});
    Xw_CallAs(f, view, qxl_Script_scr_exploration_create_path_x, {CValue(9)});
    Xw_CallAs(f, view, qxl_Script_scr_exploration_create_path_y);
    out.paths = Xw_Get(f, view, "paths").Int();
    std::vector<Cell> centres;
    for (int p = 0; p < out.paths; ++p) {
      out.cells.push_back(Path(f, view, p));
      out.lengths.push_back(Xw_At(f, view, "path_length", p).Int());
      out.stored.push_back(Xw_At(f, view, "path_x", p).Length());
      out.endSpecials.push_back(Special(f, view, out.cells.back().front()) + "/" +
                                Special(f, view, out.cells.back().back()));
      // Starts at 1 because the start cell gets no scenery of its own. A plane that only fits a
      // start cell would therefore be reported as a fault.
      for (size_t k = 1; k < out.cells.back().size(); ++k) centres.push_back(out.cells.back()[k]);
    }
    out.dressed = int(centres.size());
    // Every tree stands 8 units from a stored cell's centre; every prop 12, off the axes.
    const CValue props = Game_ObjectIndex(f, "obj_explore_prop");
    const int n = Xw_Count(f, "obj_explore_prop");
    for (int i = 0; i < n; ++i) {
      const CValue p = f.Call(egt_instance_find, {props, CValue(i)});
      const int sprite = Xw_Get(f, p, "sprite").Int();
      if (sprite != kTree && sprite != kProp) continue;  // the bags
      const double px = Xw_Get(f, p, "x").Real(), py = Xw_Get(f, p, "y").Real();
      const double want = sprite == kTree ? 8 : 12;
      bool found = false;
      // One fitting centre is enough. A plane does not record which cell it was made for, so every
      // dressed cell is tried until one matches.
      for (const Cell& c : centres) {
        const CValue cx(c.x * 16 + 8.0), cy(c.y * 16 + 8.0);
        const double d = f.Call(egt_point_distance, {cx, cy, CValue(px), CValue(py)}).Real();
        // The small tolerance absorbs the rounding of stored positions.
        if (std::fabs(d - want) > 0.01) continue;
        // Folds the direction into one quarter turn, so a single range covers all four diagonals.
        // The half degree moves angles just below an axis past it: 89.9 becomes 90.4, then 0.4,
        // and is refused as 0 would be. A direction of 225 becomes 45.5 and passes.
        const double a = std::fmod(f.Call(egt_point_direction, {cx, cy, CValue(px), CValue(py)}).Real() + 0.5, 90.0);
        if (sprite == kProp && (a < 20 || a > 71)) continue;
        found = true;
        break;
      }
      if (sprite == kTree) ++out.trees;
      if (sprite == kProp) ++out.props;
      if (!found && out.scenery_ok) {
        out.scenery_ok = false;
        out.scenery_fault = "sprite " + std::to_string(sprite) + " at " + std::to_string(px) + "," + std::to_string(py);
      }
    }
  };
  const std::string error = ExploreWorld_Run(w);
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function returning
  // void. After an error the caller still receives whatever was gathered.
  EXPECT_EQ(error, "");
  return out;
}

TEST(ExploreWalks, SeededForestWalksKeepTheirShape) {
  for (const double seed : {1.0, 7.0}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Walks walks = Forest(seed);
    // Fatal, because the checks below index paths 0 to 2 and take their first and last cells.
    ASSERT_EQ(walks.paths, 3);
    // The walks across start at (1, 3) and (1, 9) and end in column 10; the walk upwards starts at
    // (6, 10) and ends in row 1 with its last four cells in one column.
    EXPECT_EQ(walks.cells[0].front().x, 1);
    EXPECT_EQ(walks.cells[0].front().y, 3);
    EXPECT_EQ(walks.cells[1].front().y, 9);
    EXPECT_EQ(walks.cells[0].back().x, 10);
    EXPECT_EQ(walks.cells[1].back().x, 10);
    const std::vector<Cell>& up = walks.cells[2];
    EXPECT_EQ(up.front().x, 6);
    EXPECT_EQ(up.front().y, 10);
    // Without this guard, size() - 4 would wrap around to a huge unsigned number on a shorter
    // path.
    ASSERT_GE(up.size(), 4u);
    for (size_t k = up.size() - 4; k < up.size(); ++k) {
      EXPECT_EQ(up[k].x, up.back().x);
      // Counts down to row 1: the fourth cell from the end gives 4 and the last gives 1.
      EXPECT_EQ(up[k].y, int(up.size() - k));
    }
    EXPECT_EQ(walks.endSpecials[0], "item_find/item_find");
    EXPECT_EQ(walks.endSpecials[1], "item_find/item_find");
    // Compares from the slash on, so only the end of the upward walk is checked and its start cell
    // may hold anything.
    EXPECT_EQ(walks.endSpecials[2].substr(walks.endSpecials[2].find('/')), "/item_find");
    for (int p = 0; p < 3; ++p) {
      // Every stored cell counts, clamped repeats included; none after the start lies on the outer ring.
      EXPECT_EQ(walks.lengths[size_t(p)], walks.stored[size_t(p)]);
      // A walk from column 1 to column 10 crosses 9 columns, and one from row 10 to row 1 climbs 9
      // rows. Sideways steps are summed without sign, so a step back would push the total above 9.
      int across = 0, upward = 0;
      const std::vector<Cell>& cells = walks.cells[size_t(p)];
      for (size_t k = 1; k < cells.size(); ++k) {
        // The grid is 12 by 12, so indices 0 and 11 form the outer ring and 1 to 10 the inside.
        EXPECT_TRUE(cells[k].x >= 1 && cells[k].x <= 10 && cells[k].y >= 1 && cells[k].y <= 10);
        const int dx = std::abs(cells[k].x - cells[k - 1].x), dy = std::abs(cells[k].y - cells[k - 1].y);
        // A sum of 1 is a straight step and 0 a repeated cell. A diagonal step would give 2.
        EXPECT_LE(dx + dy, 1);
        across += dx;
        upward += cells[k].y < cells[k - 1].y;
      }
      EXPECT_EQ(p < 2 ? across : upward, 9);
    }
    EXPECT_TRUE(walks.scenery_ok) << walks.scenery_fault;
    // Two planes a tree, 2 to 7 trees and 0 to 2 props a stored cell.
    EXPECT_EQ(walks.trees % 2, 0);
    // Halving turns planes into trees. With 20 dressed cells, for example, 40 to 140 trees and at
    // most 40 props are accepted.
    EXPECT_GE(walks.trees / 2, 2 * walks.dressed);
    EXPECT_LE(walks.trees / 2, 7 * walks.dressed);
    EXPECT_LE(walks.props / 2, 2 * walks.dressed);
  }
}

TEST(ExploreWalks, AClampedRepeatCountsInTheLength) {
  // Started in row 10 the walk across cannot go lower: some seed repeats a cell.
  bool repeated = false;
  // Tries seeds 1 to 11 and stops at the first that shows a repeat. The length check inside runs
  // for every seed tried.
  for (double seed = 1; seed < 12 && !repeated; ++seed) {
    ExploreWorld w;
    w.body = [&](const CScriptFrame& f) {
      f.Call(egt_random_set_seed, {CValue(seed)});
      const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue("city")});
      Xw_Set(f, view, "special_len", CValue(4.5));
      Xw_Set(f, view, "paths", CValue(0));
      Xw_CallAs(f, view, qxl_Script_scr_exploration_create_path_x, {CValue(10)});
      const std::vector<Cell> cells = Path(f, view, 0);
      for (size_t k = 1; k < cells.size(); ++k)
        repeated |= cells[k].x == cells[k - 1].x && cells[k].y == cells[k - 1].y;
      // Path stops at the shorter of the recorded length and the stored array, so this fails if
      // the length runs past the stored cells.
      EXPECT_EQ(Xw_At(f, view, "path_length", 0).Int(), int(cells.size()));
    };
    ASSERT_EQ(ExploreWorld_Run(w), "");
  }
  EXPECT_TRUE(repeated);
}

// The city while the club quest is held: at the club's destination kind a door, elsewhere a bag.
TEST(ExploreWalks, TheClubDoorEndsTheWalkUpwardsAtItsDestination) {
  // Both rounds share the seed and the answers below. Only the road's dest_id differs: 3 equals
  // the club's destination, 2 does not.
  for (const bool atClub : {true, false}) {
    SCOPED_TRACE(atClub ? "at city_east" : "elsewhere");
    ExploreWorld w;
    // These answers stand for the quest and destination tables: the quest has id 4 and counts as
    // held only when asked about by that id, and the club's destination is 3.
    w.answers["scr_quest_get_id"] = [](const CScriptFrame&) { return CValue(4); };
    w.answers["scr_quest_got"] = [](const CScriptFrame& f) { return CValue(f.Arg(0) == 4); };
    w.answers["scr_dest_get_id"] = [](const CScriptFrame&) { return CValue(3); };
    w.body = [&](const CScriptFrame& f) {
      f.Call(egt_random_set_seed, {CValue(5)});
      const CValue road = Xw_Make(f, "obj_xw_road");
      Xw_Set(f, road, "dest_id", CValue(atClub ? 3 : 2));
      const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue("city")});
      // This event lays the whole city grid at once: path 0 is the walk across from row 9 and path
      // 1 the walk upwards.
      Xw_Event(f, view, qxl_Object_obj_explore_menu_Alarm_0);
      // A fatal failure here leaves only the lambda. The run itself still finishes and its error
      // text is checked below.
      ASSERT_EQ(Xw_Get(f, view, "paths").Int(), 2);
      EXPECT_EQ(Path(f, view, 0).front().y, 9);
      const std::vector<Cell> up = Path(f, view, 1);
      // With the club the door sits one cell before the end, and the last cell is open floor
      // holding nothing. Without it the last cell holds the bag.
      const Cell last = up.back(), before = up[up.size() - 2];
      if (atClub) {
        EXPECT_EQ(Special(f, view, before), "door");
        EXPECT_EQ(Xw_At(f, view, "grid_special_id", before.x, before.y).Int(), 5);  // punk_club
        EXPECT_TRUE(Xw_At(f, view, "grid_empty", last.x, last.y).Bool());
        EXPECT_EQ(Special(f, view, last), "none");
      } else {
        EXPECT_EQ(Special(f, view, last), "item_find");
      }
    };
    ASSERT_EQ(ExploreWorld_Run(w), "");
    // The destination must be looked up exactly once in a run, whether or not it matches.
    EXPECT_EQ(ExploreWorld_Calls(w, "scr_dest_get_id").size(), 1u);
  }
}

// The grid of a seeded forest view, one character a cell: '#' wall, '.' floor, 'B' bag, 'D' door.
TEST(ExploreWalks, SeededGridsMatchTheirGolden) {
  std::string text;
  for (const double seed : {3.0, 11.0}) {
    ExploreWorld w;
    w.body = [&](const CScriptFrame& f) {
      f.Call(egt_random_set_seed, {CValue(seed)});
      const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue("forest")});
      Xw_Event(f, view, qxl_Object_obj_explore_menu_Alarm_0);
      text += "seed " + std::to_string(int(seed)) + "\n";
      // Rows are the outer loop and row 0 comes first, so the text reads as a map with the upward
      // walk ending near the top.
      for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
          const std::string s = Special(f, view, {x, y});
          // A bag or door hides the floor or wall beneath it. Any other kind of special falls
          // through and shows as plain floor or wall.
          text += s == "item_find" ? 'B' : s == "door" ? 'D' : Xw_At(f, view, "grid_empty", x, y).Bool() ? '.' : '#';
        }
        text += "\n";
      }
    };
    ASSERT_EQ(ExploreWorld_Run(w), "");
  }
  const std::string path = Scenario_SourceRoot() + "/tests/game/golden/explore_grids.txt";
  // Setting the variable to any value, even an empty one, rewrites the golden, and the comparison
  // below then reads back what was just written. The temporary stream closes at the end of this
  // statement, so the text is on disk before it is read.
  if (std::getenv("ENGINE_WRITE_GOLDEN") != nullptr) std::ofstream(path) << text;
  std::stringstream golden;
  golden << std::ifstream(path).rdbuf();
  // A golden that cannot be opened reads as empty text and fails here.
  EXPECT_EQ(text, golden.str());
}

// A view with one hand-made path of the given cells as path 0.
CValue Laid(const CScriptFrame& f, const char* env, std::initializer_list<Cell> cells) {
  const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue(env)});
  // The distance of a bag from its cell's centre: 6 units in the forest, 4.5 in the city.
  Xw_Set(f, view, "special_len", CValue(std::string(env) == "city" ? 4.5 : 6));
  CValue xs = Xw_Array(f, {}), ys = Xw_Array(f, {});
  int k = 0;
  for (const Cell& c : cells) {
    xs[k] = CValue(c.x);
    ys[k] = CValue(c.y);
    ++k;
  }
  // path_x and path_y hold one array for each path, so the single list is wrapped in an outer
  // array to become index 0.
  Xw_Set(f, view, "path_x", Xw_Array(f, {xs}));
  Xw_Set(f, view, "path_y", Xw_Array(f, {ys}));
  return view;
}

// Position, rotation and animation of a prop in one string, such as "104,18 z90 a0".
std::string Prop(const CScriptFrame& f, const CValue& prop) {
  return Xw_Text(f, Xw_Get(f, prop, "x")) + "," + Xw_Text(f, Xw_Get(f, prop, "y")) + " z" +
         Xw_Text(f, Xw_Get(f, prop, "zrot")) + " a" + Xw_Text(f, Xw_Get(f, prop, "animate"));
}
// The special of a cell with its direction, its twin cell and its table row, such as "door dir 270
// twin 6,3 id 0".
std::string Door(const CScriptFrame& f, const CValue& view, Cell c) {
  return Special(f, view, c) + " dir " + Xw_Text(f, Xw_At(f, view, "grid_special_dir", c.x, c.y)) + " twin " +
         Xw_Text(f, Xw_At(f, view, "grid_special_twin_x", c.x, c.y)) + "," +
         Xw_Text(f, Xw_At(f, view, "grid_special_twin_y", c.x, c.y)) + " id " +
         Xw_Text(f, Xw_At(f, view, "grid_special_id", c.x, c.y));
}
// Gives "-" for an unmarked cell, otherwise the mark's direction, which lives in a second grid of
// the same name with "_dir" added: grid_cave goes with grid_cave_dir.
std::string Mark(const CScriptFrame& f, const CValue& view, const char* grid, Cell c) {
  const std::string name(grid);
  if (!Xw_At(f, view, grid, c.x, c.y).Bool()) return "-";
  return Xw_Text(f, Xw_At(f, view, (name + "_dir").c_str(), c.x, c.y));
}

TEST(ExploreGridObjects, BagsStandBeyondTheirCellCentre) {
  ExploreWorld w;
  std::vector<std::string> seen;
  w.body = [&](const CScriptFrame& f) {
    for (const char* env : {"forest", "city"}) {
      const CValue view = Laid(f, env, {{6, 1}, {6, 2}});
      // The arguments are the path, the step that gets the object, the neighbouring step it is
      // approached from, and the table row. Cell (6, 1) has its centre at 104,24. Coming from (6,
      // 2) the direction is 90, so the bag moves up to y 18 in the forest and 19.5 in the city.
      Xw_CallAs(f, view, qxl_Script_scr_explore_create_special_object, {CValue(0), CValue(0), CValue(1), CValue(8)});
      const CValue prop = Xw_At(f, view, "grid_special_object", 6, 1);
      seen.push_back(
          Prop(f, prop) + " " + Special(f, view, {6, 1}) + " dir " +
          Xw_Text(f, Xw_At(f, view, "grid_special_dir", 6, 1)) + " done " +
          Xw_Text(f, Xw_At(f, view, "grid_special_done", 6, 1)) + " sprite " +
          Xw_Text(f, f.Call(qxl_Script_scr_explore_place_get_sprite, {CValue(8)}) == Xw_Get(f, prop, "sprite")));
      // A second object for the same cell is dropped, prop and all.
      const int before = Xw_Count(f, "obj_explore_prop");
      Xw_CallAs(f, view, qxl_Script_scr_explore_create_special_object, {CValue(0), CValue(0), CValue(1), CValue(0)});
      // The door would also write to its approach cell, so (6, 2) must still read "none" after the
      // refusal.
      Xw_CallAs(f, view, qxl_Script_scr_explore_create_door_object, {CValue(0), CValue(0), CValue(1), CValue(2)});
      seen.push_back(std::to_string(Xw_Count(f, "obj_explore_prop") - before) + " id " +
                     Xw_Text(f, Xw_At(f, view, "grid_special_id", 6, 1)) + " " + Special(f, view, {6, 2}));
    }
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"104,18 z90 a0 item_find dir 90 done 0 sprite 1", "0 id 8 none",
                                            "104,19.5 z90 a0 item_find dir 90 done 0 sprite 1", "0 id 8 none"}));
}

TEST(ExploreGridObjects, DoorsJoinTwoCellsAndMarkTheirKind) {
  // Directions are in degrees with 0 east, 90 north, 180 west and 270 south, while y grows
  // downwards. Each door cell points at its twin: a door at (6, 2) entered from (6, 3) has 270,
  // and the approach cell has 90.
  struct Case {
    const char* what;
    int place;  // row of tests/game/explore/tables/exploration.tmr
    Cell door, approach;
    std::string prop, doorCell, approachCell, marks;
  };
  const Case cases[] = {
      {"a plain door from the south",
       0,
       {6, 2},
       {6, 3},
       "104,47.9",
       "door dir 270 twin 6,3 id 0",
       "door dir 90 twin 6,2 id 0",
       "cave - - height - -"},
      {"the dog animates",
       2,
       {6, 2},
       {6, 3},
       "104,47.9",
       "door dir 270 twin 6,3 id 2",
       "door dir 90 twin 6,2 id 2",
       "cave - - height - -"},
      {"a cave from the west",
       3,
       {4, 5},
       {3, 5},
       "",
       "door dir 180 twin 3,5 id 3",
       "door dir 0 twin 4,5 id 3",
       "cave 180 0 height - -"},
      {"a cave from the north",
       3,
       {4, 5},
       {4, 4},
       "",
       "door dir 90 twin 4,4 id 3",
       "door dir 270 twin 4,5 id 3",
       "cave 90 270 height - -"},
      {"rocks from the west",
       7,
       {4, 5},
       {3, 5},
       "",
       "door dir 180 twin 3,5 id 7",
       "door dir 0 twin 4,5 id 7",
       "cave - - height 180 0"},
  };
  ExploreWorld w;
  std::vector<std::string> got, props;
  std::string near;
  w.body = [&](const CScriptFrame& f) {
    // Positions are kept in single precision, 7.9 too.
    near = Xw_Text(f, CValue(double(40.0f + 7.9f)));
    for (const Case& c : cases) {
      // The approach is step 0 and the door step 1, the reverse of the bag test, hence the
      // arguments 1 and 0 below. A new view for each case keeps the marks of one out of the next.
      const CValue view = Laid(f, "forest", {c.approach, c.door});
      Xw_CallAs(f, view, qxl_Script_scr_explore_create_door_object, {CValue(0), CValue(1), CValue(0), CValue(c.place)});
      // Both cells must refer to the same prop. If they differ, " two props" is appended and the
      // comparison fails.
      const CValue a = Xw_At(f, view, "grid_special_object", c.approach.x, c.approach.y);
      const CValue d = Xw_At(f, view, "grid_special_object", c.door.x, c.door.y);
      got.push_back(Door(f, view, c.door) + "|" + Door(f, view, c.approach) + "|cave " +
                    Mark(f, view, "grid_cave", c.door) + " " + Mark(f, view, "grid_cave", c.approach) + " height " +
                    Mark(f, view, "grid_height", c.door) + " " + Mark(f, view, "grid_height", c.approach) +
                    (a == d ? "" : " two props"));
      props.push_back(Prop(f, d) + " dog " + Xw_Text(f, Xw_Get(f, d, "dog")));
    }
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  // Fatal, because the loop below uses one index for both the results and the cases.
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(got[i], c.doorCell + "|" + c.approachCell + "|" + c.marks) << c.what;
  }
  // 7.9 toward the approach cell, in single precision; facing along the path; only obstacles animate.
  EXPECT_EQ(props[0], "104," + near + " z90 a0 dog 0");
  EXPECT_EQ(props[1], "104," + near + " z90 a1 dog 1");
}

TEST(ExploreGridObjects, TheClubWallsItsApproachAndSameCellDoorsFaceEast) {
  ExploreWorld w;
  std::vector<std::string> seen;
  std::string west;
  w.body = [&](const CScriptFrame& f) {
    // Column 4 has its centre at 72, and the door of the last case stands 7.9 west of it. The sum
    // is done in floats so that its text equals that of the stored position.
    west = Xw_Text(f, CValue(double(72.0f - 7.9f)));
    // The club from the south at (6, 2): the approach cell's sides become walls.
    CValue view = Laid(f, "city", {{6, 3}, {6, 2}});
    CValue empty = Xw_Get(f, view, "grid_empty");
    // (5, 3) and (7, 3) lie beside the approach cell and must close. (5, 2) lies beside the door
    // itself and must stay open, which gives "001".
    for (const Cell c : {Cell{5, 3}, Cell{7, 3}, Cell{5, 2}}) empty[c.x][c.y] = CValue(true);
    // The changed array is set back on the view, so the opened cells are there when the door
    // script runs.
    Xw_Set(f, view, "grid_empty", empty);
    Xw_CallAs(f, view, qxl_Script_scr_explore_create_door_object, {CValue(0), CValue(1), CValue(0), CValue(5)});
    const CValue club = Xw_At(f, view, "grid_special_object", 6, 2);
    seen.push_back(Xw_Text(f, Xw_At(f, view, "grid_empty", 5, 3)) + Xw_Text(f, Xw_At(f, view, "grid_empty", 7, 3)) +
                   Xw_Text(f, Xw_At(f, view, "grid_empty", 5, 2)) + " club " +
                   Xw_Text(f, Xw_Get(f, club, "punk_club")) + Xw_Text(f, Xw_Get(f, club, "animate")));
    // From column 1 facing north the side cell in column 0 is on the outer ring and stays open.
    view = Laid(f, "city", {{1, 3}, {1, 2}});
    empty = Xw_Get(f, view, "grid_empty");
    // Here the two sides of the approach cell are columns 0 and 2. Only column 2 is closed, which
    // gives "10".
    for (const Cell c : {Cell{0, 3}, Cell{2, 3}}) empty[c.x][c.y] = CValue(true);
    Xw_Set(f, view, "grid_empty", empty);
    Xw_CallAs(f, view, qxl_Script_scr_explore_create_door_object, {CValue(0), CValue(1), CValue(0), CValue(5)});
    seen.push_back(Xw_Text(f, Xw_At(f, view, "grid_empty", 0, 3)) + Xw_Text(f, Xw_At(f, view, "grid_empty", 2, 3)));
    // A door whose two steps are one cell: direction 0, itself as twin, the cave's far cell east of it.
    view = Laid(f, "forest", {{4, 6}, {4, 6}});
    Xw_CallAs(f, view, qxl_Script_scr_explore_create_door_object, {CValue(0), CValue(1), CValue(0), CValue(3)});
    // The path has no second cell to carry the other cave mark, so (5, 6) is read: the door cell
    // has 0 and that one 180, facing each other.
    seen.push_back(Prop(f, Xw_At(f, view, "grid_special_object", 4, 6)) + " " + Door(f, view, {4, 6}) + " cave " +
                   Mark(f, view, "grid_cave", {4, 6}) + " " + Mark(f, view, "grid_cave", {5, 6}));
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  EXPECT_EQ(seen,
            (std::vector<std::string>{"001 club 11", "10", west + ",104 z0 a0 door dir 0 twin 4,6 id 3 cave 0 180"}));
}

}  // namespace explore_grid_test

namespace explore_grid_test {

TEST(ExploreGridObjects, ScenePlanesKeepTheirFrameAndAngle) {
  ExploreWorld w;
  std::vector<std::string> seen;
  w.body = [&](const CScriptFrame& f) {
    const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue("forest")});
    // Runs one scenery script as the view and describes only the props it added, one string for
    // each call. It relies on instance_find listing new instances after the older ones, so those
    // from index before onwards are the new ones.
    const auto planes = [&](ScriptFunction script, CArgs args) {
      const int before = Xw_Count(f, "obj_explore_prop");
      Xw_CallAs(f, view, script, args);
      const CValue props = Game_ObjectIndex(f, "obj_explore_prop");
      std::string out;
      for (int i = before; i < Xw_Count(f, "obj_explore_prop"); ++i) {
        const CValue p = f.Call(egt_instance_find, {props, CValue(i)});
        out += Xw_Text(f, Xw_Get(f, p, "x")) + "," + Xw_Text(f, Xw_Get(f, p, "y")) + " z" +
               Xw_Text(f, Xw_Get(f, p, "zrot")) + " ii" + Xw_Text(f, Xw_Get(f, p, "ii")) + " p" +
               Xw_Text(f, Xw_Get(f, p, "just_a_prop")) + ";";
      }
      seen.push_back(out);
    };
    // No frame is frame 0; a frame equal to the frame count is kept as it is; no angle stays unset.
    planes(qxl_Script_scr_explore_create_cross_plane, {CValue(10), CValue(20), CValue(kTree)});
    planes(qxl_Script_scr_explore_create_cross_plane, {CValue(10), CValue(20), CValue(kTree), CValue(4)});
    planes(qxl_Script_scr_explore_create_single_plane, {CValue(5), CValue(6), CValue(kProp)});
  };
  ASSERT_EQ(ExploreWorld_Run(w), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"10,20 z45 ii0 p1;10,20 z-45 ii0 p1;",
                                            "10,20 z45 ii4 p1;10,20 z-45 ii4 p1;", "5,6 zundefined ii0 p1;"}));
}

}  // namespace explore_grid_test
