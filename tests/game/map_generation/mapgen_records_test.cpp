// The small services of the world map, on fixture records: grid placement
// and blocking, road lookup and removal, graph queries with hiding, path
// smoothing, road types and distances.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"
#include "tests/game/map_generation/mapgen_world.h"

namespace mapgen_records_test {

using map_kit::Int;
using map_kit::Num;

CFunctionBinding tfn_mp_grid_get_cell{"mp_grid_get_cell"};
CFunctionBinding tfn_mp_grid_add_cell{"mp_grid_add_cell"};
CFunctionBinding tfn_mp_grid_clear_all{"mp_grid_clear_all"};

std::string T(const CValue& v) { return GenWorld_Text(v); }

// The forbidden cells of the big grid, as "c,r" in row order.
std::vector<std::string> Forbidden(const CScriptFrame& f) {
  const CValue big = f.Of(GenWorld_Map(f), mg_grid_big).Get();
  std::vector<std::string> out;
  for (int r = 0; r < 26; ++r) {
    for (int c = 0; c < 40; ++c) {
      if (Num(f.Call(tfn_mp_grid_get_cell, {big, CValue(c), CValue(r)})) < 0) {
        out.push_back(std::to_string(c) + "," + std::to_string(r));
      }
    }
  }
  return out;
}

TEST(MapGenRecords, GridPlacementSweepsOutwardAndBlocksThirteenCells) {
  GenWorld w;
  std::map<std::string, std::string> got;
  std::vector<std::string> corner, middle;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    const CValue big = f.Of(m, mg_grid_big).Get();
    auto adjust = [&](double c, double r) {
      return T(f.Call(qxl_Script_scr_map_adjust_dest_pos_with_grid, {CValue(c), CValue(r)}));
    };
    got["free"] = adjust(10.5, 7.25);
    // Everything forbidden but (11, 8): the radius-1 sweep misses the
    // diagonal; radius 2 at 300 degrees floors onto it.
    f.Call(tfn_mp_grid_clear_all, {big});
    for (int r = 0; r < 26; ++r) {
      for (int c = 0; c < 40; ++c) {
        if (!(c == 11 && r == 8)) f.Call(tfn_mp_grid_add_cell, {big, CValue(c), CValue(r)});
      }
    }
    got["diagonal"] = adjust(10, 7);
    // With the east and the diagonal neighbour both free, east wins.
    f.Call(tfn_mp_grid_clear_all, {big});
    for (int r = 0; r < 26; ++r) {
      for (int c = 0; c < 40; ++c) {
        if (!((c == 11 && r == 7) || (c == 11 && r == 8))) f.Call(tfn_mp_grid_add_cell, {big, CValue(c), CValue(r)});
      }
    }
    got["east"] = adjust(10, 7);
    f.Call(tfn_mp_grid_clear_all, {big});
    f.Call(qxl_Script_scr_map_grid_add_surrounding_cells, {CValue(0), CValue(0)});
    corner = Forbidden(f);
    f.Call(tfn_mp_grid_clear_all, {big});
    f.Call(qxl_Script_scr_map_grid_add_surrounding_cells, {CValue(20), CValue(12)});
    middle = Forbidden(f);
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(got["free"], "[10.5,7.25]");  // a free start comes back unrounded
  EXPECT_EQ(got["diagonal"], "[11,8]");
  EXPECT_EQ(got["east"], "[11,7]");
  EXPECT_EQ(corner, (std::vector<std::string>{"0,0", "1,0", "2,0", "0,1", "1,1", "0,2"}));
  EXPECT_EQ(middle, (std::vector<std::string>{"20,10", "19,11", "20,11", "21,11", "18,12", "19,12", "20,12", "21,12",
                                              "22,12", "19,13", "20,13", "21,13", "20,14"}));
}

// Fixture: destinations 0-9 on a row; road 0 from 3 to 7, 1 from 3 to 5,
// 2 from 9 to 3 (an incoming end of 3), 3 from 3 to 9.
void Graph(const CScriptFrame& f) {
  for (int d = 0; d < 10; ++d) GenWorld_AddDest(f, d, 40.0 + 40 * d, 100);
  GenWorld_AddRoad(f, 0, 3, 7, {160, 100, 200, 100, 320, 100});
  GenWorld_AddRoad(f, 1, 3, 5, {160, 100, 240, 100});
  GenWorld_AddRoad(f, 2, 9, 3, {400, 100, 160, 100});
  GenWorld_AddRoad(f, 3, 3, 9, {160, 100, 400, 100});
}

TEST(MapGenRecords, LookupAndRemovalKeepTheOtherEnds) {
  GenWorld w;
  std::map<std::string, std::string> got;
  std::string console;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    Graph(f);
    auto exists = [&](double a, double b) {
      return T(GenWorld_InMap(f, qxl_Script_scr_map_path_exists, {CValue(a), CValue(b)}));
    };
    got["both ways"] = exists(3, 5) + exists(5, 3) + exists(9, 3) + exists(3, 9);
    got["self and bad"] = exists(3, 3) + exists(-1, 3) + exists(10, 3) + exists(2.5, 3) + exists(1e300, 3);
    got["unknown path"] = T(f.Call(qxl_Script_scr_map_path_get_road, {CValue(12345)}));
    const CValue road1 = f.Of(m, mg_road_path)[1].Get();
    // Reversed arguments remove the road from 3 to 5: 3's ends to 7 and 9 stay in order.
    f.Call(qxl_Script_scr_map_remove_path, {CValue(5), CValue(3)});
    got["after"] = exists(3, 5) + exists(5, 3) + T(f.Of(m, mg_road_exists)[1].Get()) +
                   T(f.Call(qxl_Script_scr_map_path_get_road, {road1}));
    got["ends of 3"] = T(f.Of(m, mg_dest_paths)[3].Get()) + " " + T(f.Of(m, mg_dest_path_goal)[3].Get()) + " " +
                       T(f.Of(m, mg_dest_path_road_id)[3].Get());
    got["back of 5"] = T(f.Of(m, mg_dest_paths_back)[5].Get());
    // No road: one line between the two fixed ones, nothing changes.
    f.Call(qxl_Script_scr_map_remove_path, {CValue(3), CValue(5)});
    got["again"] = T(f.Of(m, mg_dest_paths)[3].Get()) + T(f.Of(m, mg_roads).Get());
    // An index outside the records reads nothing and finds no road.
    f.Call(qxl_Script_scr_map_remove_path, {CValue(40), CValue(-7)});
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(got["both ways"], "1111");
  EXPECT_EQ(got["self and bad"], "00000");
  EXPECT_EQ(got["unknown path"], "-1");
  EXPECT_EQ(got["after"], "0001");  // the removed record is still found by its path
  // Positions past the count keep their old contents.
  EXPECT_EQ(got["ends of 3"], "2 [7,9,9] [0,3,3]");
  EXPECT_EQ(got["back of 5"], "0");
  EXPECT_EQ(got["again"], "24");
  const std::string c = w.console;
  const size_t missing = c.find("No path to remove between dest_3 and dest_5");
  ASSERT_NE(missing, std::string::npos);
  EXPECT_LT(c.rfind("remove_path_start", missing), missing);
  EXPECT_GT(c.find("remove_path end", missing), missing);
  EXPECT_NE(c.find("No path to remove between dest_40 and dest_-7"), std::string::npos);
  EXPECT_EQ(GenWorld_Lines(c, "remove_path_start"), 3u);
  EXPECT_EQ(GenWorld_Lines(c, "remove_path end"), 3u);
}

TEST(MapGenRecords, GraphQueriesAndHidingCascadeToRoads) {
  GenWorld w;
  std::map<std::string, std::string> got;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = GenWorld_Map(f);
    Graph(f);
    // 1: joined only to the goal 2, to destination 0 and to hidden 4.
    GenWorld_AddRoad(f, 4, 1, 2, {80, 100, 120, 100});
    GenWorld_AddRoad(f, 5, 0, 1, {40, 100, 80, 100});
    GenWorld_AddRoad(f, 6, 4, 1, {200, 100, 80, 100});
    f.Of(m, mg_dest_is_goal)[2] = CValue(true);
    f.Of(m, mg_dest_hidden)[4] = CValue(true);
    auto q = [&](ScriptFunction s, std::initializer_list<CValue> args) { return T(GenWorld_InMap(f, s, args)); };
    got["adj 1"] = q(qxl_Script_scr_map_dest_get_adj_dests_arr, {CValue(1)});
    got["adj 3"] = q(qxl_Script_scr_map_dest_get_adj_dests_arr, {CValue(3)});  // 9 both ways: twice
    got["adj bad"] = q(qxl_Script_scr_map_dest_get_adj_dests_arr, {CValue(99)});
    got["paths 8"] = q(qxl_Script_scr_map_dest_get_paths_arr, {CValue(8)});
    got["paths 5"] = T(CValue(Int(GenWorld_InMap(f, qxl_Script_scr_map_dest_get_paths_arr, {CValue(5)}).Length())));
    got["connected"] = q(qxl_Script_scr_dest_is_connected, {CValue(3), CValue(9)}) +
                       q(qxl_Script_scr_dest_is_connected, {CValue(9), CValue(3)}) +
                       q(qxl_Script_scr_dest_is_connected, {CValue(3), CValue(8)});
    // Isolation counts existing roads by their paths; a hidden road still counts.
    f.Of(m, mg_road_exists)[1] = CValue(false);
    f.Of(m, mg_road_hidden)[0] = CValue(true);
    std::string iso;
    for (int d : {3, 5, 7, 8}) {
      iso += q(qxl_Script_scr_map_dest_get_connections, {CValue(d)}) +
             q(qxl_Script_scr_map_dest_is_isolated, {CValue(d)}) + " ";
    }
    got["isolated"] = iso;
    got["special"] = q(qxl_Script_scr_map_dest_is_special, {CValue(-1)}) +  // no destination: never special

                     q(qxl_Script_scr_map_dest_is_special, {CValue(0)}) +
                     q(qxl_Script_scr_map_dest_is_special, {CValue(3)});
    f.Of(m, mg_special_dest)[6] = CValue(3);
    got["special"] += q(qxl_Script_scr_map_dest_is_special, {CValue(3)});
    // Hiding 3 hides its four roads; showing 3 again while 7 is hidden
    // shows all but the road to 7, and every road of 3 enters the fade list.
    f.Of(m, mg_fade_paths) = CValue(0);
    GenWorld_InMap(f, qxl_Script_scr_map_dest_hide, {CValue(3), CValue(true)});
    std::string hidden;
    for (int r = 0; r < 4; ++r) hidden += T(f.Of(m, mg_road_hidden)[r].Get());
    got["hide"] = hidden + " fades " + T(f.Of(m, mg_fade_paths).Get());
    f.Of(m, mg_dest_hidden)[7] = CValue(true);
    GenWorld_InMap(f, qxl_Script_scr_map_dest_hide, {CValue(3), CValue(false)});
    hidden.clear();
    for (int r = 0; r < 4; ++r) hidden += T(f.Of(m, mg_road_hidden)[r].Get());
    got["show"] = hidden + " fades " + T(f.Of(m, mg_fade_paths).Get()) + " " + T(f.Of(m, mg_fading_path).Get()) +
                  " " + T(f.Of(m, mg_path_fade).Get()) + T(f.Of(m, mg_path_fade_t).Get());
    // Showing a shown destination fades nothing.
    GenWorld_InMap(f, qxl_Script_scr_map_dest_hide, {CValue(3), CValue(false)});
    got["again"] = T(f.Of(m, mg_fade_paths).Get());
    GenWorld_InMap(f, qxl_Script_scr_map_dest_hide, {CValue(-3), CValue(true)});  // no record: nothing
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(got["adj 1"], "[-1]");
  EXPECT_EQ(got["adj 3"], "[7,5,9,9]");
  EXPECT_EQ(got["adj bad"], "[-1]");
  EXPECT_EQ(got["paths 8"], "[-1]");
  EXPECT_EQ(got["paths 5"], "1");
  EXPECT_EQ(got["connected"], "110");
  // 3: roads 0, 2 and 3 (1 is gone); 5: only road 1 (gone); 7: road 0 (hidden); 8: none.
  EXPECT_EQ(got["isolated"], "30 01 10 01 ");
  EXPECT_EQ(got["special"], "0001");
  EXPECT_EQ(got["hide"], "1111 fades 0");
  EXPECT_EQ(got["show"], "1000 fades 4 [0,1,3,2] 10");
  EXPECT_EQ(got["again"], "4");
}

// Path points as "x,y" joined by spaces.
std::string Points(const CScriptFrame& f, const CValue& p) {
  std::string out;
  const int32_t n = mapgen_kit::PathN(f, p);
  for (int32_t i = 0; i < n; ++i) {
    out += (i ? " " : "") + T(CValue(mapgen_kit::PathX(f, p, i))) + "," + T(CValue(mapgen_kit::PathY(f, p, i)));
  }
  return out;
}

TEST(MapGenRecords, ThinningDropsCounterClockwiseBendsOnly) {
  struct Case {
    const char* what;
    std::vector<double> points;
    const char* want;
  };
  // Points 4 and on are the bend; y grows down the map, so a turn from east
  // to north (up) is counter-clockwise.
  const std::vector<Case> cases = {
      {"8 points, bend at 4", {0, 0, 4, 0, 8, 0, 12, 0, 16, 0, 16, -4, 16, -8, 16, -12}, nullptr},
      {"straight", {0, 0, 4, 0, 8, 0, 12, 0, 16, 0, 20, 0, 24, 0, 28, 0, 32, 0, 36, 0}, nullptr},
      {"ccw 90 at 4", {0, 0, 4, 0, 8, 0, 12, 0, 16, 0, 16, -4, 16, -8, 16, -12, 16, -16},
       "0,0 4,0 8,0 12,0 16,-4 16,-8 16,-12 16,-16"},
      {"ccw 45 at 4", {0, 0, 4, 0, 8, 0, 12, 0, 16, 0, 20, -4, 24, -8, 28, -12, 32, -16},
       "0,0 4,0 8,0 12,0 20,-4 24,-8 28,-12 32,-16"},
      {"cw 90 at 4", {0, 0, 4, 0, 8, 0, 12, 0, 16, 0, 16, 4, 16, 8, 16, 12, 16, 16}, nullptr},
      {"a turn past 175 degrees", {0, 0, 4, 0, 8, 0, 12, 0, 16, 0, 12, -0.3, 8, -0.6, 4, -0.9, 0, -1.2}, nullptr},
      // Only point 4 of nine is looked at: a bend at 5 stays.
      {"9 points, bend at 5", {0, 0, 4, 0, 8, 0, 12, 0, 16, 0, 20, 0, 20, -4, 20, -8, 20, -12}, nullptr},
      // Bends at 4, 5 and 6: after 4 goes, the next looked at is old 7.
      {"zigzag", {0, 0, 4, 0, 8, 0, 12, 0, 16, 0, 16, -4, 12, -4, 12, -8, 16, -8, 16, -12, 16, -16, 16, -20, 16, -24},
       "0,0 4,0 8,0 12,0 16,-4 12,-4 12,-8 16,-12 16,-16 16,-20 16,-24"},
  };
  GenWorld w;
  std::vector<std::string> before, after;
  w.create = [&](const CScriptFrame& f) {
    for (size_t i = 0; i < cases.size(); ++i) {
      GenWorld_AddDest(f, 0, 0, 0);
      GenWorld_AddDest(f, 1, 1, 1);
      const CValue p = GenWorld_AddRoad(f, int32_t(i), 0, 1, cases[i].points);
      before.push_back(Points(f, p));
      GenWorld_InMap(f, qxl_Script_scr_map_path_delete_some_points, {CValue(int32_t(i))});
      after.push_back(Points(f, p));
    }
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(after[i], cases[i].want ? cases[i].want : before[i]) << cases[i].what;
  }
}

TEST(MapGenRecords, MovingShiftsPointsAndDropsTheirNeighbours) {
  GenWorld w;
  std::vector<std::string> rows;
  w.create = [&](const CScriptFrame& f) {
    GenWorld_AddDest(f, 0, 0, 0);
    GenWorld_AddDest(f, 1, 1, 1);
    for (int r = 0; r < 12; ++r) {
      std::vector<double> line;
      for (int i = 0; i < 40; ++i) line.insert(line.end(), {4.0 * i, 0.0});
      const CValue p = GenWorld_AddRoad(f, r, 0, 1, line);
      GenWorld_InMap(f, qxl_Script_scr_map_path_move_some_points, {CValue(r)});
      rows.push_back(Points(f, p));
    }
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  int moved = 0;
  for (const std::string& row : rows) {
    // Count points, and the points off the line; ends stay where they were.
    std::vector<std::string> pts;
    size_t at = 0;
    while (at <= row.size()) {
      const size_t sp = row.find(' ', at);
      pts.push_back(row.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
      if (sp == std::string::npos) break;
      at = sp + 1;
    }
    int off = 0;
    int lastOff = -100;
    for (size_t i = 0; i < pts.size(); ++i) {
      const std::string y = pts[i].substr(pts[i].find(',') + 1);
      if (y != "0") {
        ++off;
        EXPECT_TRUE(y == "4" || y == "-4") << row;
        EXPECT_GE(int(i) - lastOff, 13) << row;
        lastOff = int(i);
      }
    }
    EXPECT_EQ(pts.size(), 40u - 2 * off) << row;
    EXPECT_EQ(pts.front(), "0,0");
    EXPECT_EQ(pts[2], "8,0");
    EXPECT_EQ(pts.back(), "156,0");
    EXPECT_EQ(pts[pts.size() - 3], "148,0");
    moved += off;
  }
  EXPECT_GT(moved, 0);  // one chance in five a point: some of 12 roads moved
}

TEST(MapGenRecords, RoadTypesAndDistances) {
  struct Case {
    CValue name;
    const char* want;  // id sprite colour
  };
  const std::vector<Case> cases = {
      {CValue("country"), "0 3363 8103267"}, {CValue("motorway"), "1 3364 5740031"},
      {CValue("motor_way"), "1 3363 16777215"}, {CValue("rough"), "2 3365 10055168"},
      {CValue("city"), "3 3362 2727346"},     {CValue("City"), "0 3363 16777215"},
      {CValue("none"), "0 3363 16777215"},    {CValue(""), "0 3363 16777215"},
      {CValue(3), "0 3363 16777215"},
  };
  GenWorld w;
  std::vector<std::string> types;
  std::string km;
  w.create = [&](const CScriptFrame& f) {
    for (const Case& c : cases) {
      types.push_back(T(f.Call(qxl_Script_scr_map_get_road_type_id, {c.name})) + " " +
                      T(f.Call(qxl_Script_scr_map_path_get_sprite, {c.name})) + " " +
                      T(f.Call(qxl_Script_scr_map_path_get_color, {c.name})));
    }
    for (double d : {12.5, 13.5, 99.4, 0.0}) km += T(f.Call(qxl_Script_scr_map_dist_calc_km, {CValue(d)})) + " ";
    km += T(f.Call(qxl_Script_scr_map_dist_calc_time, {CValue(12.5)}));
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(types[i], cases[i].want) << i;
  EXPECT_EQ(km, "12 14 99 0 12.5");
}

}  // namespace mapgen_records_test
