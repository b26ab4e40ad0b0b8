// Destinations and roads added to the map: placement, city sprites, the
// nearest search, and the road builder's records, types, threat range,
// blockers, failures and the winding-road check; the road obstacles and the
// travellers' own clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"
#include "tests/game/map_generation/mapgen_world.h"

namespace mapgen_roads_test {

using map_kit::Int;
using map_kit::Num;

// Engine functions bound by name, so the tests can lay out grids and paths themselves beside the
// scripts under test. mp_grid_get_cell gives -1 for a forbidden cell and 0 for a free one, which
// is how the cell lists below read.
CFunctionBinding tfn_path_add_point{"path_add_point"};
CFunctionBinding tfn_mp_grid_get_cell{"mp_grid_get_cell"};
CFunctionBinding tfn_mp_grid_add_cell{"mp_grid_add_cell"};
CFunctionBinding tfn_mp_grid_clear_all{"mp_grid_clear_all"};
CVariableBinding tv_road_env_change_pos{"road_env_change_pos"};

std::string T(const CValue& v) { return GenWorld_Text(v); }
// Reads entry i of one of the map's arrays as a value. Writes can't go through it; the tests
// assign to f.Of(m, ...)[i] directly.
CValue M(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return f.Of(GenWorld_Map(f), b)[i].Get(); }

// Runs the real placement script, which picks the next record number itself. GenWorld_AddDest, by
// contrast, fills a fixture record at an index the test names. In the tests below, second asks for
// another road from the second nearest, noRoad leaves the road out, and keep holds the exact
// position.
CValue AddDest(const CScriptFrame& f, double x, double y, bool second, bool noRoad, bool keep) {
  return GenWorld_InMap(f, qxl_Script_scr_map_add_dest,
                        {CValue(x), CValue(y), CValue(second), CValue(noRoad), CValue(keep)});
}

// Record numbers follow the order of the calls: three single placements take 0, 1 and 2, and the
// loop at the end takes 3 to 24. An extra placement before the loop would shift every number the
// city check relies on.
TEST(MapGenRoads, NewDestinationsStandInFreeCellsAndCitiesGetSprites) {
  GenWorld w;
  std::map<std::string, std::string> got;
  std::vector<std::string> cityCounts;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    const CValue big = f.Of(m, mg_grid_big).Get();
    f.Of(m, mg_cities) = CValue(3);
    // The three city slots name destinations 8, 23 and 22. All lie past the three single
    // placements, so they come up in the loop over d.
    for (int k : {0, 1, 2}) f.Of(m, mg_city_dest)[k] = CValue(std::vector<int>{8, 23, 22}[size_t(k)]);
    f.Of(m, mg_roads) = CValue(0);
    AddDest(f, 100, 100, false, false, false);  // record 0: its nearest is itself
    // Joins the road count and the fields of record 0 into one string. The "100" in the expected
    // text is three flags run together: exists 1, hidden 0, goal 0. The leading 0 shows that no
    // road was made.
    got["first"] = T(f.Of(m, mg_roads).Get()) + " " + T(M(f, mg_dest_type, 0)) + "|" + T(M(f, mg_dest_map_text, 0)) +
                   "|" + T(M(f, mg_dest_sprite, 0)) + " " + T(M(f, mg_dest_part, 0)) + " " +
                   T(M(f, mg_dest_exists, 0)) + T(M(f, mg_dest_hidden, 0)) + T(M(f, mg_dest_is_goal, 0)) + " " +
                   T(M(f, mg_dest_road_type, 0)) + " " + T(M(f, mg_dest_env, 0));
    // Keeps only whether the name has any text, so the check doesn't depend on which name was
    // given.
    got["name"] = M(f, mg_dest_name, 0).Text() != nullptr && *M(f, mg_dest_name, 0).Text() ? "named" : "unnamed";
    // Cells are 32 pixels wide: 100 / 32 floors to 3, so the cell spans 96 to 128, and an offset
    // of 4 to 28 gives 100 to 124. A range is checked because the spot inside the cell is not
    // fixed.
    const double x0 = Num(M(f, mg_dest_x, 0)), y0 = Num(M(f, mg_dest_y, 0));
    got["cell"] = T(CValue(x0 >= 100 && x0 <= 124 && y0 >= 100 && y0 <= 124));  // 4 to 28 inside cell (3, 3)
    // Kept exactly, blocking around its own cell although that cell is taken.
    f.Call(tfn_mp_grid_clear_all, {big});
    // This is the new destination's own cell: 100.5 / 32 floors to 3 and 200.25 / 32 floors to 6.
    f.Call(tfn_mp_grid_add_cell, {big, CValue(3), CValue(6)});
    AddDest(f, 100.5, 200.25, false, true, true);
    std::string cells;
    // Offsets from (3, 6): the first five cells are two steps away, counting columns plus rows,
    // and must be blocked. The last two, (5, 7) and (4, 8), are three steps away and must stay
    // free, which gives five times -1 and then two zeros.
    for (auto [c, r] : {std::pair{5, 6}, {3, 8}, {1, 6}, {3, 4}, {4, 7}, {5, 7}, {4, 8}}) {
      cells += T(f.Call(tfn_mp_grid_get_cell, {big, CValue(c), CValue(r)})) + " ";
    }
    got["kept"] = T(M(f, mg_dest_x, 1)) + "," + T(M(f, mg_dest_y, 1)) + " " + cells;
    // A taken cell sends the next one east.
    f.Call(tfn_mp_grid_clear_all, {big});
    // 300 / 32 floors to 9 both ways, so the wanted cell is the taken one and the placement must
    // end in (10, 9).
    f.Call(tfn_mp_grid_add_cell, {big, CValue(9), CValue(9)});
    AddDest(f, 300, 300, false, true, false);
    got["moved"] = T(CValue(std::floor(Num(M(f, mg_dest_x, 2)) / 32))) + "," +
                   T(CValue(std::floor(Num(M(f, mg_dest_y, 2)) / 32)));
    // d has to equal the record number the script will assign. Positions are kept and roads left
    // out, so the obj_map_city count is what each step measures; rows wrap at d = 20.
    for (int d = 3; d < 25; ++d) {
      const int before = GenWorld_Count(f, "obj_map_city");
      AddDest(f, 40.0 * (d % 20) + 64, 64.0 * (d / 20) + 500, false, true, true);
      cityCounts.push_back(std::to_string(d) + ":" + std::to_string(GenWorld_Count(f, "obj_map_city") - before));
    }
  };
  // The callback only gathers text while the world runs. If the run fails, the test must stop
  // here, since the entries read below may never have been filled.
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(got["first"], "0 city_small|no name generated|3332 -1 100 country country");
  EXPECT_EQ(got["name"], "named");
  EXPECT_EQ(got["cell"], "1");
  EXPECT_GE(GenWorld_Lines(w.console, "did not add path"), 1u);
  EXPECT_EQ(got["kept"], "100.5,200.25 -1 -1 -1 -1 -1 0 0 ");
  EXPECT_EQ(got["moved"], "10,9");
  for (const std::string& c : cityCounts) {
    // Accepts four sprites for a listed city and none for any destination, so on its own it would
    // also pass a city that got none.
    const bool city = c == "8:4" || c == "22:4" || c == "23:4";
    EXPECT_TRUE(city || c.substr(c.find(':')) == ":0") << c;
  }
  // Closes that gap: each d occurs once in the list, so a sum of 3 means that 8, 22 and 23 each
  // got their four sprites.
  EXPECT_EQ(std::count(cityCounts.begin(), cityCounts.end(), "8:4") +
                std::count(cityCounts.begin(), cityCounts.end(), "22:4") +
                std::count(cityCounts.begin(), cityCounts.end(), "23:4"),
            3);
}

// Starts and goals are read from the road arrays, where each new road adds an entry, so the
// expected lists show the whole history of choices and not just the last one.
TEST(MapGenRoads, TheNearestLiveShownRecordBuildsTheRoad) {
  GenWorld w;
  std::map<std::string, std::string> got;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    f.Of(m, mg_roads) = CValue(0);
    GenWorld_AddDest(f, 0, 300, 320);
    f.Of(m, mg_dest_exists)[0] = CValue(false);
    GenWorld_AddDest(f, 1, 200, 200);
    GenWorld_AddDest(f, 2, 400, 200);
    // The newcomer is record 3, at 100 pixels from both 1 and 2. With second set it gets two
    // roads, 1 to 3 and 2 to 3; the lower record wins the tie and comes first.
    AddDest(f, 300, 200, true, false, true);  // 1 and 2 tie: 1 is nearest, 2 second
    got["tie"] = T(f.Of(m, mg_road_dest_start).Get()) + T(f.Of(m, mg_road_dest_goal).Get());
    f.Of(m, mg_dest_hidden)[2] = CValue(true);
    // The newcomer is record 4. Gone record 0 is about 36 pixels away, record 3 about 104, hidden
    // record 2 about 122 and record 1 about 164. Record 3 must win, so the starts grow to [1,2,3].
    AddDest(f, 330, 300, false, false, true);  // 0 (gone) and 2 (hidden) are passed over
    got["skip"] = T(f.Of(m, mg_road_dest_start).Get()) + T(f.Of(m, mg_roads).Get());
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(got["tie"], "[1,2][3,3]");
  EXPECT_EQ(got["skip"], "[1,2,3]3");
}

// A given path through (x, 400) points.
CValue Along(const CScriptFrame& f, const std::vector<double>& xs, double y = 400) {
  // All points share one y, so the x list alone decides which of them fall inside the city. The
  // last argument of path_add_point is the point's speed in percent.
  const CValue p = f.Call(mgfn_path_add);
  for (double x : xs) f.Call(tfn_path_add_point, {p, CValue(x), CValue(y), CValue(100)});
  return p;
}

// One given path with the road flags, and the five record fields expected from it, joined by
// spaces in the order noted at want.
struct TypeCase {
  const char* what;
  std::vector<double> xs;
  bool motorway, rough;
  const char* want;  // start main second changes end
};

TEST(MapGenRoads, RoadRecordsTypesAndThreat) {
  // A city of 32 pixels centred at (600, 400): points 584 to 616 lie in it.
  const std::vector<TypeCase> cases = {
      {"plain, 3 points", {100, 140, 180}, false, false, "country country none 0 country"},
      {"motorway", {100, 140, 180}, true, false, "motorway motorway motorway 0 motorway"},
      {"starts in a city, motorway", {600, 640, 680}, true, false, "city city motorway 0 city"},
      {"starts in a city, rough", {600, 640, 680}, false, true, "city city none 0 city"},
      {"crosses and stays", {500, 540, 600, 604, 608, 612, 616}, false, true, "rough city rough 1 city"},
      {"crosses and leaves", {500, 540, 600, 604, 700, 704, 708, 712, 716}, false, true, "rough city country 2 country"},
      {"crosses, motorway", {500, 540, 600, 604, 700, 704, 708, 712, 716}, true, false,
       "motorway city motorway 2 motorway"},
      {"city only at j = 1", {500, 600, 700, 740, 780}, false, false, "country city country 0 country"},
  };
  GenWorld w;
  std::vector<std::string> rows, envs;
  std::map<std::string, std::string> got;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    f.Of(m, mg_roads) = CValue(0);
    // The city must stand before the first road is added, because the road types are worked out
    // from it during the call.
    road_kit::Make(f, "obj_map_city", 600, 400, -1);
    int d = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      // Each case gets its own pair of destinations; a pair that is already joined would be
      // refused a second road and the numbering would slip.
      GenWorld_AddDest(f, d, 40, 40.0 + 60 * d);
      GenWorld_AddDest(f, d + 1, 1200, 40.0 + 60 * d);
      GenWorld_InMap(f, qxl_Script_scr_map_add_path,
                     {CValue(d), CValue(d + 1), CValue(cases[i].motorway), CValue(cases[i].rough), CValue(false),
                      Along(f, cases[i].xs)});
      // Holds only because the road count starts at 0 and each case adds exactly one road.
      const int r = int(i);
      rows.push_back(T(M(f, mg_road_start_road_type, r)) + " " + T(M(f, mg_road_type_main, r)) + " " +
                     T(M(f, mg_road_type_second, r)) + " " + T(M(f, mg_road_type_changes, r)) + " " +
                     T(M(f, mg_road_end_road_type, r)));
      envs.push_back(T(M(f, mg_road_env_changes, r)) + " " + T(M(f, tv_road_env_change_pos, r)));
      d += 2;
    }
    // The name carries the record number plus 20: road 0 is "Road 20" and road 7 is "Road 27".
    got["names"] = T(M(f, mg_road_name, 0)) + "|" + T(M(f, mg_road_name, 7));
    // Expected "103": road 1 has main type motorway (1), road 0 has second type none (0) and road
    // 4 has main type city (3).
    got["ids"] = T(M(f, mg_road_type_main_id, 1)) + T(M(f, mg_road_type_second_id, 0)) + T(M(f, mg_road_type_main_id, 4));
    // Destination 4 starts road 2, whose path begins inside the city, so the destination itself
    // takes on the type city.
    got["start dest type"] = T(M(f, mg_dest_road_type, 0)) + " " + T(M(f, mg_dest_road_type, 4));
    // The path handed in must be the very one stored, both in the road record and as the first
    // path of its start destination.
    got["given"] = T(CValue(M(f, mg_road_path, 0) == M(f, mg_dest_path, 0).operator[](0)));
    // Roads 0-4 are 60 or shorter (half their path): none has an industrial stretch.
    std::string industry;
    // Lengths are half the path: 100 to 180 is 80, giving 40, and 500 to 616 is 116, giving 58. -1
    // marks a road with no industrial stretch.
    for (int r = 0; r < 5; ++r) industry += T(M(f, mg_road_length, r)) + ":" + T(M(f, mg_road_industry, r)) + " ";
    got["industry"] = industry;
    // Threat by the goal's part (-1 throughout generation).
    std::string threat;
    for (double p : {-1.0, 0.0, 1.0, 6.0, 18.0, 100.0}) {
      GenWorld_AddDest(f, d, 40, 700);
      GenWorld_AddDest(f, d + 1, 90, 700);
      // The part must be set before the road is added, as the threat range is fixed while the road
      // is built. Parts 18 and 100 give the same 8-10, so the range no longer rises there.
      f.Of(m, mg_dest_part)[d + 1] = CValue(p);
      GenWorld_InMap(f, qxl_Script_scr_map_add_path, {CValue(d), CValue(d + 1), CValue(false), CValue(false),
                                                      CValue(false), Along(f, {40, 60, 90}, 700)});
      // The newest road is the last record, so its index is the count less one.
      const int r = Int(f.Of(m, mg_roads).Get()) - 1;
      threat += T(M(f, mg_road_dmin, r)) + "-" + T(M(f, mg_road_dmax, r)) + " ";
      d += 2;
    }
    got["threat"] = threat;
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(rows[i], cases[i].want) << cases[i].what;
  EXPECT_EQ(envs[0], "1 [0]");  // three points: one sample, at point 0
  EXPECT_EQ(got["names"], "Road 20|Road 27");
  EXPECT_EQ(got["ids"], "103");
  EXPECT_EQ(got["start dest type"], "country city");
  EXPECT_EQ(got["given"], "1");
  EXPECT_EQ(got["industry"], "40:-1 40:-1 40:-1 40:-1 58:-1 ");
  EXPECT_EQ(got["threat"], "2-3 2-3 3-5 4-7 8-10 8-10 ");
}

TEST(MapGenRoads, BlockersFailuresAndTheWindingCheck) {
  GenWorld w;
  // The script removes its temporary blockers before it returns, so counting instances afterwards
  // would show none. Counting creations shows how many were really placed.
  w.countCreates = true;
  std::map<std::string, std::string> got;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    const int roadBlocker = Int(Game_ObjectIndex(f, "obj_map_temp_road_blocker"));
    f.Of(m, mg_roads) = CValue(0);
    // Two rows of six: 0 to 5 at y 80 and 6 to 11 at y 380, with x from 60 to 560 in steps of 100.
    for (int d = 0; d < 12; ++d) GenWorld_AddDest(f, d, 60.0 + 100 * (d % 6), 80.0 + 300 * (d / 6));
    // Adds a road without a given path, so the script has to search for one, and returns how many
    // road blockers were created on the way.
    auto add = [&](int a, int b, bool motorway) {
      const int before = w.creates[roadBlocker];
      GenWorld_InMap(f, qxl_Script_scr_map_add_path, {CValue(a), CValue(b), CValue(motorway)});
      return std::to_string(w.creates[roadBlocker] - before);
    };
    f.Of(m, mg_dest_x)[10] = CValue(520);  // 40 from 11
    // Roads 0-2 are long; then long, exactly 100 apart, a motorway, 40 apart.
    const std::pair<int, int> pairs[] = {{0, 2}, {1, 3}, {2, 4}, {0, 3}, {4, 5}, {6, 9}, {10, 11}};
    // Expected "0004400": the first three roads get no blockers although their ends are 200 apart.
    // Roads 3 and 4 get four each, so a distance of exactly 100 still counts. The motorway and the
    // 40-pixel road get none.
    for (auto [a, b] : pairs) got["blockers"] += add(a, b, a == 6);
    got["roads"] = T(f.Of(m, mg_roads).Get());
    got["left"] = T(CValue(GenWorld_Count(f, "obj_map_temp_road_blocker") + GenWorld_Count(f, "obj_map_temp_dest_blocker")));
    // Joined either way: no second road.
    GenWorld_InMap(f, qxl_Script_scr_map_add_path, {CValue(2), CValue(0)});
    got["joined"] = T(f.Of(m, mg_roads).Get());
    // A goal walled in by a blocker: no road; with a given path the road is made on it.
    const CValue wall = road_kit::Make(f, "obj_map_blocker", 560, 380, 0);
    // An instance takes its collision mask from its sprite, so the wall needs one to cover
    // destination 11, where it stands.
    f.Call(mgfn_variable_instance_set, {wall, CValue("sprite_index"), CValue(302)});
    GenWorld_InMap(f, qxl_Script_scr_map_add_path, {CValue(7), CValue(11)});
    got["walled"] = T(f.Of(m, mg_roads).Get());
    // Runs from destination 7 at x 160 to 11 at x 560, straight into the wall. Since no search is
    // needed, the road becomes record 7 and the count goes to 8.
    const CValue given = Along(f, {160, 460, 560}, 380);
    GenWorld_InMap(f, qxl_Script_scr_map_add_path, {CValue(7), CValue(11), CValue(false), CValue(false), CValue(false), given});
    got["given"] = T(f.Of(m, mg_roads).Get()) + T(CValue(M(f, mg_road_path, 7) == given));
    // Winding: a path five times the distance is removed; with 23 roads or
    // fewer it stays removed.
    GenWorld_AddDest(f, 12, 300, 700);
    GenWorld_AddDest(f, 13, 340, 700);
    // The path overshoots to 400 and comes back to 340, while its ends are only 40 apart. The
    // record is number 8; it is switched off afterwards, and the lookup no longer joins 12 and 13.
    GenWorld_InMap(f, qxl_Script_scr_map_add_path, {CValue(12), CValue(13), CValue(false), CValue(false), CValue(false),
                                                    Along(f, {300, 300, 400, 400, 340}, 700)});
    got["winding"] = T(M(f, mg_road_exists, 8)) + T(GenWorld_InMap(f, qxl_Script_scr_map_path_exists, {CValue(12), CValue(13)}));
    // More than 23 roads and an isolated end: made again, blockers ignored.
    f.Of(m, mg_roads) = CValue(30);
    GenWorld_AddDest(f, 14, 600, 700);
    GenWorld_AddDest(f, 15, 640, 700);
    // With the count forced to 30, the first attempt becomes record 30 and is removed. The second
    // becomes record 31, between the same two ends.
    GenWorld_InMap(f, qxl_Script_scr_map_add_path, {CValue(14), CValue(15), CValue(false), CValue(false), CValue(false),
                                                    Along(f, {600, 600, 700, 700, 640}, 700)});
    // Reads "0", "1", "32", "14", "15" run together: record 30 gone, 31 there, a count of 32
    // because a removed record keeps its number, then the ends of road 31.
    got["remade"] = T(M(f, mg_road_exists, 30)) + T(M(f, mg_road_exists, 31)) + T(f.Of(m, mg_roads).Get()) +
                    T(M(f, mg_road_dest_start, 31)) + T(M(f, mg_road_dest_goal, 31));
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(got["blockers"], "0004400");
  EXPECT_EQ(got["roads"], "7");
  EXPECT_EQ(got["left"], "0");
  EXPECT_EQ(got["joined"], "7");
  EXPECT_EQ(got["walled"], "7");
  EXPECT_EQ(GenWorld_Lines(w.console, "path unsuccessful between 7 and 11"), 1u);
  EXPECT_EQ(got["given"], "81");
  EXPECT_EQ(got["winding"], "00");
  EXPECT_EQ(got["remade"], "01321415");
  EXPECT_EQ(GenWorld_Lines(w.console, "------------IGNORED BLOCKERS FOR ROAD 31"), 1u);
  // Every call that got past its search closes with the end line: all but the walled one.
  EXPECT_EQ(GenWorld_Lines(w.console, "scr_map_add_path start"), GenWorld_Lines(w.console, "scr_map_add_path end") + 1);
}

TEST(MapGenRoads, ObstaclesAndTravellers) {
  GenWorld w;
  w.frames = 6;
  std::map<std::string, std::string> got;
  // Counts the forbidden cells over all 320 by 208 cells of the fine grid; each comparison adds 1
  // or 0.
  auto marked = [](const CScriptFrame& f) {
    const CValue grid = f.Of(GenWorld_Map(f), mg_grid).Get();
    int n = 0;
    for (int r = 0; r < 208; ++r) {
      for (int c = 0; c < 320; ++c) n += Num(f.Call(tfn_mp_grid_get_cell, {grid, CValue(c), CValue(r)})) < 0;
    }
    return std::to_string(n);
  };
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    f.Of(m, mg_roads) = CValue(0);
    GenWorld_AddDest(f, 0, 100, 100);
    GenWorld_AddDest(f, 1, 300, 100);
    GenWorld_AddRoad(f, 0, 0, 1, {100, 100, 300, 100});
    GenWorld_AddRoad(f, 1, 0, 1, {100, 100, 300, 100});
    f.Of(m, mg_road_exists)[1] = CValue(false);
    GenWorld_InMap(f, qxl_Script_scr_map_add_gen_travellers_to_grid);
    got["none"] = marked(f);
    // Covers each pairing of a live or gone road with ignore on or off. Only ignore matters for
    // the grid: the travellers at 200 and 260 are marked, four cells each, even though the second
    // belongs to the gone road 1.
    for (auto [road, ignore, x] : {std::tuple{0, true, 120}, {0, false, 200}, {1, false, 260}, {1, true, 280}}) {
      const CValue t = road_kit::Make(f, "obj_map_gen_traveller", x, 100, -1);
      f.Of(t, mg_road_id) = CValue(road);
      f.Of(t, mg_ignore) = CValue(ignore);
    }
    GenWorld_InMap(f, qxl_Script_scr_map_add_gen_travellers_to_grid);
    got["two"] = marked(f);  // the two travellers not ignored, an 8-pixel mask each
    // Only the two ends exist so far, and the ends passed in get no blocker, so the count stays 0.
    GenWorld_InMap(f, qxl_Script_scr_map_add_temp_dest_blockers, {CValue(0), CValue(1)});
    got["two dests"] = T(CValue(GenWorld_Count(f, "obj_map_temp_dest_blocker")));
    GenWorld_AddDest(f, 2, 500, 500);
    GenWorld_AddDest(f, 3, 600, 500);
    f.Of(m, mg_dest_exists)[3] = CValue(false);
    // With 2 and 3 added there are two destinations besides the ends. The ends are passed in the
    // other order, which makes no difference.
    GenWorld_InMap(f, qxl_Script_scr_map_add_temp_dest_blockers, {CValue(1), CValue(0)});
    got["four dests"] = T(CValue(GenWorld_Count(f, "obj_map_temp_dest_blocker"))) +
                        T(CValue(GenWorld_Count(f, "obj_map_blocker")));
    GenWorld_InMap(f, qxl_Script_scr_map_remove_temp_blockers);
    got["removed"] = T(CValue(GenWorld_Count(f, "obj_map_temp_dest_blocker")));
    // No traveller belongs to road 5, so all four must remain.
    GenWorld_InMap(f, qxl_Script_scr_map_remove_gen_travellers_for_road, {CValue(5)});
    got["road 5"] = T(CValue(GenWorld_Count(f, "obj_map_gen_traveller")));
  };
  // Runs after each step. Steps 3 and 4 stand on either side of the alarm; by step 5 only the two
  // travellers of road 0 are left, and removing them by road takes the ignored one too.
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 3 || n == 4) got["step " + std::to_string(n)] = T(CValue(GenWorld_Count(f, "obj_map_gen_traveller")));
    if (n == 5) {
      GenWorld_InMap(f, qxl_Script_scr_map_remove_gen_travellers_for_road, {CValue(0)});
      got["road 0"] = T(CValue(GenWorld_Count(f, "obj_map_gen_traveller")));
    }
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(got["none"], "0");
  EXPECT_EQ(got["two"], "8");
  EXPECT_EQ(got["two dests"], "0");
  EXPECT_EQ(got["four dests"], "22");  // a gone destination gets one too; both count as blockers
  EXPECT_EQ(got["removed"], "0");
  EXPECT_EQ(got["road 5"], "4");
  // The two travellers of the gone road 1 leave when their alarm rings (4 steps).
  EXPECT_EQ(got["step 3"], "4");
  EXPECT_EQ(got["step 4"], "2");
  EXPECT_EQ(got["road 0"], "0");
}

}  // namespace mapgen_roads_test
