// The start of a map, nature and the main routes, on the full-size map:
// record counts and city slots, the water, forest, desert and mountain
// layout, and the three routes with their junction, goal and cut road.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"
#include "tests/game/map_generation/mapgen_world.h"

namespace mapgen_routes_test {

using map_kit::Int;
using map_kit::Num;

// Runs the map generation scripts inside a probe game and compares what they leave on obj_map with
// fixed strings. The tests fill a GenWorld, hang their work on its create callback and start it
// with GenWorld_Run; the callback runs the scripts and stores its findings as text in got, which
// is checked once the run is over. Two tests share Routes, whose steps must keep their order
// (start, mountain ends, main paths) because destinations are numbered as they are added.
CFunctionBinding tfn_instance_find{"instance_find"};
CVariableBinding tv_h{"h"};

std::string T(const CValue& v) { return GenWorld_Text(v); }
CValue M(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return f.Of(GenWorld_Map(f), b)[i].Get(); }
// Divides the pixel position by the 32 pixel cell size. The floor accepts any point inside the
// cell: x from 1056 up to, but not including, 1088 gives column 33.
std::string Cell(const CScriptFrame& f, int d) {
  return T(CValue(std::floor(Num(M(f, mg_dest_x, d)) / 32))) + "," + T(CValue(std::floor(Num(M(f, mg_dest_y, d)) / 32)));
}

// The start step, the two mountain ends standing in at fixed places, and
// the main routes: on a map without nature no stop is moved by placement,
// so the stop cells are the routes' own.
void Routes(const CScriptFrame& f, std::map<std::string, std::string>& got) {
  const CValue m = GenWorld_Map(f);
  GenWorld_InMap(f, qxl_Script_scr_map_generate_start_dests);
  // The expected "2 1 3 [8,23,22] [0,1,2] [0,1] 01" reads as two destinations, one road, three
  // cities with their destinations and ids, destination 0 absent and 1 present, and road 0 running
  // from 0 to 1.
  got["start"] = T(f.Of(m, mg_destinations).Get()) + " " + T(f.Of(m, mg_roads).Get()) + " " +
                 T(f.Of(m, mg_cities).Get()) + " " + T(f.Of(m, mg_city_dest).Get()) + " " +
                 T(f.Of(m, mg_city_dest_id).Get()) + " " + T(f.Of(m, mg_dest_exists).Get()) + " " +
                 T(M(f, mg_road_dest_start, 0)) + T(M(f, mg_road_dest_goal, 0));
  // The start step leaves two destinations, so these become 2 and 3 and the first route stop is 4.
  // The added 8 keeps the point inside its cell: 19 * 32 + 8 is 616, still column 19.
  for (int c : {19, 21}) {
    GenWorld_InMap(f, qxl_Script_scr_map_add_dest,
                   {CValue(c * 32 + 8), CValue(11 * 32 + 8), CValue(false), CValue(true), CValue(true)});
  }
  GenWorld_InMap(f, qxl_Script_scr_map_generate_main_paths);
  got["routes"] = T(f.Of(m, mg_main_paths).Get()) + " " + T(f.Of(m, mg_main_path_start_dest).Get()) + " " +
                  T(f.Of(m, mg_main_path_end_dest).Get());
  std::string cols;
  // Stops 4 to 23 cover the three routes, 4 to 11, 12 to 16 and 17 to 23. All three end in column
  // 32, right beside the junction in column 33.
  for (int d = 4; d < 24; ++d) cols += T(CValue(std::floor(Num(M(f, mg_dest_x, d)) / 32))) + " ";
  got["columns"] = cols;
  got["junction"] = Cell(f, 24);
  got["goal"] = T(M(f, mg_special_dest, 0)) + " " + T(M(f, mg_dest_name, 25)) + " " + T(M(f, mg_dest_is_goal, 25)) +
                " " + T(f.Of(m, mg_destinations).Get());
  // The road from 14 to 15 is gone; the others of the routes are motorways
  // or start in a city.
  std::string cut, types;
  const int roads = Int(f.Of(m, mg_roads).Get());
  for (int r = 0; r < roads; ++r) {
    const int a = Int(M(f, mg_road_dest_start, r)), b = Int(M(f, mg_road_dest_goal, r));
    // Without a recorded road from 14 to 15, cut stays empty and the expected "00" fails. The road
    // must therefore be on record and switched off, not just missing.
    if (a == 14 && b == 15) cut = T(M(f, mg_road_exists, r));
    if (r > 0) types += T(M(f, mg_road_start_road_type, r)).substr(0, 1);
  }
  got["cut"] = cut + T(GenWorld_InMap(f, qxl_Script_scr_map_path_exists, {CValue(14), CValue(15)}));
  got["types"] = types;
  got["cities"] = T(CValue(GenWorld_Count(f, "obj_map_city")));
  // Each city sprite lies up to 16 pixels left of and above one of 8, 22 and 23.
  const CValue city = map_kit::Obj(f, "obj_map_city");
  // A multiset sorts and keeps repeats, so four sprites at each of three cities show as four 8s,
  // four 22s and four 23s, whatever order the instances come in.
  std::multiset<int> near;
  for (int i = 0; i < GenWorld_Count(f, "obj_map_city"); ++i) {
    const CValue c = f.Call(tfn_instance_find, {city, CValue(i)});
    const double x = Num(GenWorld_Var(f, c, "x")), y = Num(GenWorld_Var(f, c, "y"));
    for (int d : {8, 22, 23}) {
      const double dx = Num(M(f, mg_dest_x, d)) - x, dy = Num(M(f, mg_dest_y, d)) - y;
      if (dx >= 0 && dx <= 16 && dy >= 0 && dy <= 16) near.insert(d);
    }
  }
  for (int d : near) got["near"] += std::to_string(d) + " ";
}

TEST(MapGenRoutesScenario, StartCitiesThenThreeRoutesToTheGoal) {
  GenWorld w;
  std::map<std::string, std::string> got;
  w.answers["scr_map_dest_find_nearest_forward"] = [](const CScriptFrame&) { return CValue(3); };
  w.create = [&](const CScriptFrame& f) { Routes(f, got); };
  // Stops the test on failure: got is filled during the run, so the checks below would only add
  // noise about empty strings.
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(got["start"], "2 1 3 [8,23,22] [0,1,2] [0,1] 01");
  EXPECT_EQ(got["routes"], "3 [4,12,17] [11,16,23]");
  EXPECT_EQ(got["columns"], "9 12 15 18 21 24 27 32 7 12 17 22 32 5 9 13 17 21 25 32 ");
  EXPECT_EQ(got["junction"], "33,17");
  EXPECT_EQ(got["goal"], "25 The WAY OUT Festival 1 26");
  EXPECT_EQ(got["cut"], "00");
  EXPECT_EQ(got["cities"], "12");
  EXPECT_EQ(got["near"], "8 8 8 8 22 22 22 22 23 23 23 23 ");
  // No mountain base yet: no query, no road of it.
  EXPECT_TRUE(GenWorld_Calls(w, "scr_map_dest_find_nearest_forward").empty());
  // Every road after road 0 is a motorway or starts in a city.
  EXPECT_EQ(got["types"].find_first_not_of("mc"), std::string::npos) << got["types"];
}

TEST(MapGenRoutesScenario, MountainBaseLinkAndShortRoutes) {
  GenWorld w;
  std::map<std::string, std::string> got;
  w.answers["scr_map_dest_find_nearest_forward"] = [](const CScriptFrame&) { return CValue(12); };
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    // Must be set before Routes runs the main path step. Slot 4 names destination 3, the second
    // mountain end, hence the query with argument 3 and, with the answer 12, the road from 3 to
    // 12.
    f.Of(m, mg_special_dest)[4] = CValue(3);
    Routes(f, got);
    const int roads = Int(f.Of(m, mg_roads).Get());
    std::string base;
    for (int r = 0; r < roads; ++r) {
      if (Int(M(f, mg_road_dest_start, r)) == 3) base = T(M(f, mg_road_dest_goal, r)) + " " + T(M(f, mg_road_start_road_type, r));
    }
    got["base"] = base;
    // One stop: start cell only, no road; none: no stop, the route still counted.
    const int d0 = Int(f.Of(m, mg_destinations).Get()), r0 = roads;
    GenWorld_InMap(f, qxl_Script_scr_map_add_main_path, {CValue(2), CValue(20), CValue(2), CValue(22), CValue(3),
                                                         CValue(1), CValue(0), CValue(25)});
    // "10" means one destination more and no road more. With 26 destinations before the call, the
    // new stop is number 26 and serves as both first and last stop of the route.
    got["one"] = T(CValue(Int(f.Of(m, mg_destinations).Get()) - d0)) + T(CValue(Int(f.Of(m, mg_roads).Get()) - r0)) +
                 " " + Cell(f, d0) + " " + T(M(f, mg_main_path_start_dest, 3)) + T(M(f, mg_main_path_end_dest, 3));
    GenWorld_InMap(f, qxl_Script_scr_map_add_main_path, {CValue(30), CValue(2), CValue(31), CValue(2), CValue(3),
                                                         CValue(1), CValue(0), CValue(25)});
    // The empty route takes slot 4 with first stop 27, the next free number, and last stop 26.
    // First lies one above last, so a loop from one to the other visits nothing.
    got["none"] = T(f.Of(m, mg_destinations).Get()) + " " + T(M(f, mg_main_path_start_dest, 4)) + " " +
                  T(M(f, mg_main_path_end_dest, 4)) + " " + T(f.Of(m, mg_main_paths).Get());
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(GenWorld_Calls(w, "scr_map_dest_find_nearest_forward"), (std::vector<std::string>{"scr_map_dest_find_nearest_forward(3)"}));
  EXPECT_EQ(got["base"], "12 rough");
  EXPECT_EQ(got["one"], "10 2,20 2626");
  EXPECT_EQ(got["none"], "27 27 26 5");
}

TEST(MapGenRoutesScenario, NatureCoversTheMap) {
  GenWorld w;
  std::map<std::string, std::string> got;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    GenWorld_InMap(f, qxl_Script_scr_map_generate_nature);
    const CValue lake = map_kit::Obj(f, "obj_map_lake");
    std::set<std::pair<int, int>> water;
    int off = 0;
    const int lakes = GenWorld_Count(f, "obj_map_lake");
    for (int i = 0; i < lakes; ++i) {
      const CValue l = f.Call(tfn_instance_find, {lake, CValue(i)});
      const double x = Num(GenWorld_Var(f, l, "x")), y = Num(GenWorld_Var(f, l, "y"));
      if (x == -48) ++off;
      // The floor matters left of the map: x -48 gives column -2, where a bare cast would give -1.
      // Lakes sharing a cell collapse into one entry, so lakes are counted separately.
      water.insert({int(std::floor(x / 32)), int(y / 32)});
    }
    got["lakes"] = std::to_string(lakes) + " " + std::to_string(off);
    auto wet = [&](int c, int r) { return water.count({c, r}) ? "w" : "."; };
    // The leading std::string is needed because wet returns a const char* and two of those cannot
    // be added. The expected text shows column 35 dry in rows 1 to 3, with water to the left and
    // below.
    got["pocket"] = std::string(wet(35, 1)) + wet(35, 2) + wet(35, 3) + " " + wet(34, 1) + wet(34, 2) + wet(34, 3) +
                    wet(34, 4) + wet(35, 4);
    std::string row24;
    for (int c = 5; c <= 35; ++c) row24 += wet(c, 24);
    got["row 24"] = row24 + " " + wet(4, 24) + wet(36, 24);
    got["inner"] = std::string(wet(19, 23)) + wet(20, 23) + wet(21, 23) + wet(20, 22) + wet(10, 23) + wet(22, 23);
    // Free forests 0-16 west in the southern band, 17-19 in the east strip.
    const CValue forest = map_kit::Obj(f, "obj_map_forest");
    std::string forests;
    for (int i = 0; i < 20; ++i) {
      const CValue t = f.Call(tfn_instance_find, {forest, CValue(i)});
      const double x = Num(GenWorld_Var(f, t, "x")), y = Num(GenWorld_Var(f, t, "y"));
      // A forest outside both areas becomes "?", so a failing comparison shows the index of the
      // stray one.
      const bool west = x <= 640 && y >= 499 && y <= 660, east = x >= 1152 && y >= 208 && y <= 624;
      forests += west ? "w" : (east ? "e" : "?");
    }
    got["forests"] = forests + " " + T(CValue(GenWorld_Count(f, "obj_map_forest")));
    got["deserts"] = T(f.Of(m, mg_deserts).Get()) + " " + T(CValue(GenWorld_Count(f, "obj_map_desert")));
    // Mountains: 10 to 18 levels each, blockers on every level above the
    // base, each level's depth its height.
    int levels = 0, blockersWanted = 0;
    std::string heights;
    for (int i = 0; i < 3; ++i) {
      const int h = Int(M(f, mg_mtn_h, i));
      // Heights are held to a range, and the instance counts are then checked against the heights
      // read. Heights 10, 12 and 15 would want 37 mountain levels and 34 blockers.
      heights += std::to_string(h >= 10 && h <= 18);
      levels += h;
      blockersWanted += h - 1;
    }
    const CValue mountain = map_kit::Obj(f, "obj_map_mountain");
    std::string depths = "ok";
    for (int i = 0; i < GenWorld_Count(f, "obj_map_mountain"); ++i) {
      const CValue t = f.Call(tfn_instance_find, {mountain, CValue(i)});
      if (Num(GenWorld_Var(f, t, "depth")) != Num(f.Of(t, tv_h).Get())) depths = "bad";
    }
    got["mountains"] = heights + " " + T(CValue(GenWorld_Count(f, "obj_map_mountain") == levels)) +
                       T(CValue(GenWorld_Count(f, "obj_map_blocker") == blockersWanted)) + " " + depths;
    got["rivers"] = T(f.Of(m, mg_rivers).Get()) + T(f.Of(m, mg_river_splits).Get());
    // The big grid: water and mountain blockers forbid their cells.
    const CValue big = f.Of(m, mg_grid_big).Get();
    // mp_grid_get_cell returns -1 for a forbidden cell and 0 for a free one, so "-1-10" reads as
    // -1, -1, 0: two blocked cells and an open one at 10,17.
    got["grid"] = T(f.Call(mgfn_mp_grid_get_cell, {big, CValue(0), CValue(0)})) +
                  T(f.Call(mgfn_mp_grid_get_cell, {big, CValue(19), CValue(10)})) +
                  T(f.Call(mgfn_mp_grid_get_cell, {big, CValue(10), CValue(17)}));
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(got["lakes"], "205 26");
  EXPECT_EQ(got["pocket"], "... wwwww");
  EXPECT_EQ(got["row 24"], std::string(31, '.') + " ww");
  EXPECT_EQ(got["inner"], "wwwww.");
  EXPECT_EQ(got["forests"], std::string(17, 'w') + "eee 44");
  EXPECT_EQ(got["deserts"], "120 120");
  EXPECT_EQ(got["mountains"], "111 11 ok");
  EXPECT_EQ(got["rivers"], "00");
  EXPECT_EQ(got["grid"], "-1-10");
}

}  // namespace mapgen_routes_test
