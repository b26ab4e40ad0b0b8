// The road services of map generation: the set-up's grids and special
// destinations, a road's typed stretches and its travellers, and side-stop
// insertion (split point, kinds by land, forced road types, bad roads).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"
#include "tests/game/map/map_world.h"

namespace map_generation_test {

using map_kit::Int;
using map_kit::Num;

CFunctionBinding tfn_mp_grid_get_cell{"mp_grid_get_cell"};
CFunctionBinding tfn_mp_grid_add_rectangle{"mp_grid_add_rectangle"};

std::string T(const CValue& v) { return MapWorld_Text(v); }
CValue Map(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }

// The x of every point of an engine path, joined by spaces.
std::string Xs(const CScriptFrame& f, const CValue& path) {
  std::string out;
  const int32_t n = Int(f.Call(mfn_path_get_number, {path}), 0);
  for (int32_t i = 0; i < n; ++i) out += (i ? " " : "") + T(f.Call(mfn_path_get_point_x, {path, CValue(i)}));
  return out;
}

// n points on a line, point i at (10 i, 5).
std::vector<double> Line(int n, double step = 10) {
  std::vector<double> p;
  for (int i = 0; i < n; ++i) {
    p.push_back(step * i);
    p.push_back(5);
  }
  return p;
}

// The travellers of road r by road point: "point angle ignore type".
std::vector<std::string> Travellers(const CScriptFrame& f, int32_t r) {
  std::map<int, std::string> by;
  const CValue obj = map_kit::Obj(f, "obj_map_gen_traveller");
  const int32_t n = Int(f.Call(mfn_instance_number, {obj}), 0);
  for (int32_t i = 0; i < n; ++i) {
    const CValue t = f.Call(mfn_instance_find, {obj, CValue(i)});
    if (Int(f.Of(t, mv_road_id).Get()) != r) continue;
    const int point = Int(f.Of(t, mv_road_point).Get());
    by[point] = T(CValue(point)) + " " + T(f.Call(mfn_variable_instance_get, {t, CValue("x")})) + " " +
                T(f.Call(mfn_variable_instance_get, {t, CValue("image_angle")})) + " " + T(f.Of(t, mv_ignore).Get()) +
                " " + T(f.Of(t, mv_road_type).Get());
  }
  std::vector<std::string> out;
  for (auto& [k, v] : by) out.push_back(v);
  return out;
}

TEST(MapGenerationScenario, SetupFillsTheSpecialTableAndMakesTheGrids) {
  MapWorld w;
  std::vector<std::string> rows;
  std::map<std::string, std::string> got;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = Map(f);
    f.Of(m, mv_special_dest)[3] = CValue(17);  // an earlier map's placement
    QXL_WITH(with, f, m) { with.Call(qxl_Script_scr_map_setup); }
    for (int32_t i = 0; i < 11; ++i) {
      rows.push_back(T(f.Of(m, mv_special_dest)[i]) + " " + T(f.Of(m, mv_special_dest_id)[i]) + " " +
                     T(f.Of(m, mv_special_dest_name)[i]) + " " + T(f.Of(m, mv_special_dest_x)[i]) + "," +
                     T(f.Of(m, mv_special_dest_y)[i]) + " " + T(f.Of(m, mv_special_dest_bgset)[i]));
    }
    const CValue grid = f.Of(m, mv_grid).Get(), big = f.Of(m, mv_grid_big).Get();
    auto cell = [&](const CValue& g, int x, int y) {
      return T(f.Call(tfn_mp_grid_get_cell, {g, CValue(x), CValue(y)}));
    };
    // The fine grid is 320 × 208 cells, the big one 40 × 26 (-1: outside).
    got["fine"] = cell(grid, 319, 207) + cell(grid, 320, 0) + cell(grid, 0, 208);
    got["big"] = cell(big, 39, 25) + cell(big, 40, 0) + cell(big, 0, 26);
    for (const CVariableBinding* b : {&mv_grid_multiple, &mv_grid_small_size, &mv_special_dests, &mv_mountain_road,
                                      &mv_map_debug_string, &mv_forest_sprite, &mv_city_sprite, &mv_city_iis}) {
      got[b->m_binding.name] = T(f.Of(m, *b).Get());
    }
    got["texture"] = f.Of(m, mv_forest_texture).Get().IsUndefined() ? "none" : "set";
    // A big cell blocked (-1) by its pixel rectangle covers exactly 8 × 8 fine cells.
    f.Call(tfn_mp_grid_add_rectangle, {grid, CValue(96), CValue(64), CValue(127), CValue(95)});
    got["lineup"] = cell(grid, 23, 16) + cell(grid, 24, 16) + cell(grid, 31, 23) + cell(grid, 32, 23) +
                    cell(grid, 24, 15) + cell(grid, 24, 24);
    // A second set-up frees the first one's grids: the new grids take their
    // freed handles, and start clear.
    QXL_WITH(with, f, m) { with.Call(qxl_Script_scr_map_setup); }
    got["old"] = T(CValue(f.Of(m, mv_grid).Get() == grid && f.Of(m, mv_grid_big).Get() == big));
    got["new"] = cell(f.Of(m, mv_grid).Get(), 24, 16) + cell(f.Of(m, mv_grid_big).Get(), 0, 0);
  };
  ASSERT_EQ(MapWorld_Run(w), "");
  // "race" and "graveyard" are missing from the fixture's background sets.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "-1 0 Festival 0,0 0", "-1 1 Racetrack 4,18 -1", "-1 2 Rehab 18,17 -1",
                      "-1 3 The Cabin 12,17 1", "-1 4 Mt. Base 0,0 2", "-1 5 Mt. Peak 0,0 3",
                      "-1 6 Your Land 3,7 4", "-1 -1 Skovde 0,0 -1", "-1 7 St.Pauls 5,7 -1",
                      "-1 8 El Cobra 35,18 -1", "-1 9 Vinga 15,24 5"}));
  // Row 7 asks for no kind; rows 2, 7 and 9 ask for no background set.
  EXPECT_EQ(MapWorld_Calls(w, "scr_dest_get_id").size(), 20u);
  EXPECT_EQ(MapWorld_Calls(w, "scr_bgset_get_id").size(), 16u);
  const std::map<std::string, std::string> want = {
      {"fine", "0-1-1"}, {"big", "0-1-1"}, {"grid_multiple", "8"}, {"grid_small_size", "4"},
      {"special_dests", "11"}, {"mountain_road", "-1"}, {"map_debug_string", ""}, {"forest_sprite", "3341"},
      {"city_sprite", "3317"}, {"city_iis", "3"}, {"texture", "set"}, {"lineup", "0-1-1000"},
      {"old", "1"}, {"new", "00"}};
  for (const auto& [k, v] : want) EXPECT_EQ(got[k], v) << k;
}

TEST(MapGeneration, SubPathsAndTravellers) {
  MapWorld w;
  std::map<std::string, std::string> got;
  std::vector<std::string> ten, two, typed, even;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = Map(f);
    MapWorld_AddDest(f, 0, 0, 5, 0);
    MapWorld_AddDest(f, 1, 290, 5, 0);
    MapWorld_AddRoad(f, 0, 0, 1, Line(30));
    // Called from the probe: the script runs its body as the map itself.
    for (auto [a, b] : {std::pair{0, 10}, {10, 25}, {25, 30}, {0, 1}, {28, 40}}) {
      f.Call(qxl_Script_scr_map_road_add_sub_path, {CValue(0), CValue("rough"), CValue(a), CValue(b)});
    }
    const CValue subs = f.Of(m, mv_road_sub_path)[0];
    got["count"] = T(f.Of(m, mv_road_sub_paths)[0]);
    for (int32_t k = 0; k < 5; ++k) got["sub" + std::to_string(k)] = Xs(f, subs[k]);
    got["meta"] = T(f.Of(m, mv_road_sub_path_start)[0]) + T(f.Of(m, mv_road_sub_path_end)[0]) +
                  T(f.Of(m, mv_road_sub_path_type)[0][1]);
    {
      // Road 1: ten points; road 2: two points, point 1 up and left of point 0;
      // road 3: changes listed out of point order; road 4: a straight 100 px.
      MapWorld_AddRoad(f, 1, 0, 1, Line(10));
      MapWorld_AddRoad(f, 2, 0, 1, {50, 50, 40, 40});
      MapWorld_AddRoad(f, 3, 0, 1, Line(12), "country");
      f.Of(m, mv_road_type_changes)[3] = CValue(2);
      f.Of(m, mv_road_type_change_point)[3][0] = CValue(5);
      f.Of(m, mv_road_type_change)[3][0] = CValue("rough");
      f.Of(m, mv_road_type_change_point)[3][1] = CValue(2);
      f.Of(m, mv_road_type_change)[3][1] = CValue("city");
      MapWorld_AddRoad(f, 4, 0, 1, {0, 0, 100, 0}, "motorway");
    }
    QXL_WITH(with, f, m) {
      for (int32_t r = 1; r <= 3; ++r) with.Call(qxl_Script_scr_map_road_create_travellers, {CValue(r)});
      with.Call(qxl_Script_scr_map_road_create_travellers_pos, {CValue(4)});
    }
    ten = Travellers(f, 1);
    two = Travellers(f, 2);
    typed = Travellers(f, 3);
    even = Travellers(f, 4);
  };
  ASSERT_EQ(MapWorld_Run(w), "");
  EXPECT_EQ(got["count"], "5");
  EXPECT_EQ(got["sub0"], "0 10 20 30 40 50 60 70 80 90");                              // points 0-9
  EXPECT_EQ(got["sub1"], "90 100 110 120 130 140 150 160 170 180 190 200 210 220 230 240");  // 9-24
  EXPECT_EQ(got["sub2"], "240 250 260 270 280 290");                                   // 24-29
  EXPECT_EQ(got["sub3"], "0");                                                         // start 0 keeps point 0
  EXPECT_EQ(got["sub4"], "270 280 290");                                               // an end past n keeps the last
  EXPECT_EQ(got["meta"], "[0,10,25,0,28][10,25,30,1,40]rough");
  // Ten points: eight travellers at points 0-7, only traveller 4 blocks; the
  // first faces from point 1 (180 degrees), the others along the road (0).
  EXPECT_EQ(ten, (std::vector<std::string>{"0 0 180 1 country", "1 10 0 1 country", "2 20 0 1 country",
                                           "3 30 0 1 country", "4 40 0 0 country", "5 50 0 1 country",
                                           "6 60 0 1 country", "7 70 0 1 country"}));
  // Two points: one traveller at point 0, facing from point 1, ignored.
  EXPECT_EQ(two, (std::vector<std::string>{"0 50 315 1 country"}));
  // The last change reached wins in list order: from point 2 "city" holds.
  ASSERT_EQ(typed.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(typed[i].substr(typed[i].rfind(' ') + 1), i < 2 ? "country" : "city") << i;
  // 100 px: 12 even travellers (12.5 rounds to 12) at 0, 8, ..., 88.
  ASSERT_EQ(even.size(), 12u);
  EXPECT_EQ(even.front(), "0 0 0 1 motorway");
  EXPECT_EQ(even[4], "4 32 0 0 motorway");
  EXPECT_EQ(even.back(), "11 88 0 1 motorway");
}

// Side stops: one road split many times over (the stand-ins add and remove
// nothing but the new destination, which the test takes back after each).
struct Split {
  std::string land;  // the land the new place stands in
  int points;
  const char* startType;
  std::string removes, dest, first, second, paths, name, side;
};

TEST(MapGeneration, SideStopsSplitTheRoadAtItsMiddle) {
  MapWorld w;
  std::string land = "none";
  std::vector<std::string> pieces;
  w.answers["scr_destination_set_env_and_type"] = [&](const CScriptFrame& f) {
    f.Self(mv_dest_type)[Int(f.Arg(0))] = CValue(land.c_str());
    return CValue();
  };
  w.answers["scr_map_add_path"] = [&](const CScriptFrame& f) {
    pieces.push_back(Xs(f, f.Arg(5)));
    return CValue();
  };
  std::vector<Split> cases = {
      {"none", 10, "motorway", "", "", "", "", "", "", ""},
      {"none", 9, "country", "", "", "", "", "", "", ""},
      {"city", 11, "rough", "", "", "", "", "", "", ""},
  };
  std::vector<std::string> kinds;
  std::map<std::string, int> none, desert;
  std::string forest, bad;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = Map(f);
    for (Split& c : cases) {
      land = c.land;
      w.calls.clear();
      pieces.clear();
      MapWorld_AddDest(f, 0, 0, 5, 0);
      MapWorld_AddDest(f, 1, 400, 5, 0);
      f.Of(m, mv_destinations) = CValue(2);
      MapWorld_AddRoad(f, 0, 0, 1, Line(c.points, 30), c.startType);
      f.Of(m, mv_roads) = CValue(1);
      f.Call(qxl_Script_scr_map_split_path_and_add_sidestop, {CValue(0)});
      auto first = [&](const char* name) {
        const auto calls = MapWorld_Calls(w, name);
        return calls.empty() ? std::string("none") : calls.front();
      };
      c.removes = first("scr_map_remove_path");
      c.dest = first("scr_map_add_dest");
      const auto paths = MapWorld_Calls(w, "scr_map_add_path");
      for (const std::string& p : paths) c.paths += p.substr(0, p.rfind(',')) + ";";
      c.first = pieces.size() > 0 ? pieces[0] : "";
      c.second = pieces.size() > 1 ? pieces[1] : "";
      c.name = T(f.Of(m, mv_dest_name)[2]);
      c.side = T(f.Of(m, mv_dest_is_sidestop)[2]) + " " + T(f.Of(m, mv_dest_id)[2]);
    }
    // Kinds by land over a fixed seed, 600 stops each.
    auto kindOf = [&](const char* on) {
      land = on;
      f.Of(m, mv_destinations) = CValue(2);
      f.Call(qxl_Script_scr_map_split_path_and_add_sidestop, {CValue(0)});
      return T(f.Of(m, mv_dest_id)[2]);
    };
    for (int i = 0; i < 600; ++i) ++none[kindOf("plains")];
    for (int i = 0; i < 600; ++i) ++desert[kindOf("desert")];
    // Forest: each roll replaces the kind, so the last success wins.
    for (auto rolls : {std::vector<bool>{false, false, false}, {true, false, false}, {true, true, false},
                       {true, true, true}, {false, false, true}}) {
      size_t at = 0;
      w.answers["scr_percent_chance"] = [&, rolls](const CScriptFrame&) { return CValue(bool(rolls[at++ % 3])); };
      forest += kindOf("forest") + " ";
    }
    // A removed road and a road number past the end: one line each, nothing else.
    w.calls.clear();
    f.Of(m, mv_destinations) = CValue(2);
    f.Of(m, mv_road_exists)[0] = CValue(false);
    f.Call(qxl_Script_scr_map_split_path_and_add_sidestop, {CValue(0)});
    f.Call(qxl_Script_scr_map_split_path_and_add_sidestop, {CValue(5)});
    bad = T(f.Of(m, mv_destinations).Get()) + " " + T(CValue(int32_t(w.calls.size())));
  };
  ASSERT_EQ(MapWorld_Run(w), "");
  // 10 points split at 5, 9 at 4 (4.5 rounds to 4), 11 at 6 (5.5 rounds to 6).
  EXPECT_EQ(cases[0].removes, "scr_map_remove_path(0, 1)");
  EXPECT_EQ(cases[0].dest, "scr_map_add_dest(150, 5, 0, 1, 1)");
  EXPECT_EQ(cases[0].first, "0 30 60 90 120 150");
  EXPECT_EQ(cases[0].second, "150 180 210 240 270");
  EXPECT_EQ(cases[1].dest, "scr_map_add_dest(120, 5, 0, 1, 1)");
  EXPECT_EQ(cases[1].first, "0 30 60 90 120");
  EXPECT_EQ(cases[1].second, "120 150 180 210 240");
  EXPECT_EQ(cases[2].dest, "scr_map_add_dest(180, 5, 0, 1, 1)");
  // A motorway forces both halves; rough counts from the start type only.
  EXPECT_EQ(cases[0].paths, "scr_map_add_path(0, 2, 1, 0, 1;scr_map_add_path(2, 1, 1, 0, 1;");
  EXPECT_EQ(cases[1].paths, "scr_map_add_path(0, 2, 0, 0, 1;scr_map_add_path(2, 1, 0, 0, 1;");
  EXPECT_EQ(cases[2].paths, "scr_map_add_path(0, 2, 0, 1, 1;scr_map_add_path(2, 1, 0, 1, 1;");
  EXPECT_EQ(cases[0].name, "R 2");
  // Kind ids of the fixture table: 10 gas ... 14 junkyard, 15/16 the city kinds.
  EXPECT_EQ(cases[0].side.substr(0, 2), "1 ");
  EXPECT_TRUE(cases[2].side == "1 15" || cases[2].side == "1 16") << cases[2].side;
  // Gas 2 in 6, the four others 1 in 6 each.
  EXPECT_EQ(none.size(), 5u);
  EXPECT_NEAR(none["10"], 200, 40);
  for (const char* k : {"11", "12", "13", "14"}) EXPECT_NEAR(none[k], 100, 30) << k;
  // Desert: the church, motel and (twice) gas, then a junkyard in 20 of 101 rolls.
  EXPECT_NEAR(desert["14"], 600 * 20 / 101.0, 30);
  EXPECT_NEAR(desert["20"], 600 * 81 / 101.0 / 2, 40);
  EXPECT_EQ(desert.size(), 4u);
  EXPECT_EQ(forest, "21 22 14 23 23 ");
  EXPECT_EQ(bad, "2 0");
  EXPECT_EQ(MapWorld_Lines(w, "scr_map_split_path_and_add_sidestop: no road to split: "), 2u);
}

}  // namespace map_generation_test
