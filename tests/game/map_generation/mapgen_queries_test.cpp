// The map's queries and its view, on small fixture maps in one world run:
// nearest places, lookups by type, option, name and kind, the closest city
// and side stop, the walk a number of stops away, the view's clamp, fold
// and close, and rivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"
#include "tests/game/map_generation/mapgen_play_world.h"

namespace mapgen_queries_test {

using map_kit::Int;
using map_kit::Num;
using Results = std::map<std::string, std::string>;

CVariableBinding tv_counter{"counter"};
CVariableBinding tv_dest_mode{"dest_mode"};
CVariableBinding tv_tweening{"tweening"};
CVariableBinding tv_current_tween{"current_tween"};
CVariableBinding tv_tween_t{"tween_t"};
CVariableBinding tv_fold{"fold"};
CVariableBinding tv_DEBUG_COMMANDS{"DEBUG_COMMANDS"};
CFunctionBinding tfn_path_get_number{"path_get_number"};
CFunctionBinding tfn_path_get_point_x{"path_get_point_x"};
CFunctionBinding tfn_path_get_point_y{"path_get_point_y"};

std::string T(const CValue& v) { return GenWorld_Text(v); }
CValue Map(const CScriptFrame& f) { return GenWorld_Map(f); }
void Set(const CScriptFrame& f, const CVariableBinding& b, int32_t i, const CValue& v) { f.Of(Map(f), b)[i] = v; }
CValue Q(const CScriptFrame& f, ScriptFunction s, std::initializer_list<CValue> args) {
  return GenWorld_InMap(f, s, args);
}
void Dests(const CScriptFrame& f, const std::vector<std::pair<double, double>>& at) {
  Play_Reset(f);
  for (size_t d = 0; d < at.size(); ++d) GenWorld_AddDest(f, int32_t(d), at[d].first, at[d].second);
}
void Road(const CScriptFrame& f, int32_t a, int32_t b) {
  const int32_t r = Int(f.Of(Map(f), mg_roads).Get(), 0);
  const double ax = Num(f.Of(Map(f), mg_dest_x)[a].Get()), ay = Num(f.Of(Map(f), mg_dest_y)[a].Get());
  const double bx = Num(f.Of(Map(f), mg_dest_x)[b].Get()), by = Num(f.Of(Map(f), mg_dest_y)[b].Get());
  GenWorld_AddRoad(f, r, a, b, {ax, ay, bx, by});
}

void Nearest(const CScriptFrame& f, Results& r) {
  const CValue h(true);
  auto near = [&](std::initializer_list<CValue> args) { return T(Q(f, qxl_Script_scr_map_dest_find_nearest, args)); };
  // Every other place hidden; then every place hidden for the point form.
  Dests(f, {{0, 0}, {10, 0}, {20, 0}});
  Set(f, mg_dest_hidden, 1, h);
  Set(f, mg_dest_hidden, 2, h);
  r["others hidden"] = near({CValue(0)});
  Set(f, mg_dest_hidden, 0, h);
  r["all hidden pos"] = T(Q(f, qxl_Script_scr_map_dest_find_nearest_pos, {CValue(15), CValue(0)}));
  Set(f, mg_dest_hidden, 2, CValue(false));
  r["pos on a place"] = T(Q(f, qxl_Script_scr_map_dest_find_nearest_pos, {CValue(20), CValue(0)}));
  // A tie within the comparison epsilon keeps the lower index.
  Dests(f, {{100, 100}, {110, 100}, {90.000001, 100}});
  r["tie"] = near({CValue(0)});
  // 9999 is never an answer; just under is.
  Dests(f, {{0, 0}, {9999, 0}});
  r["9999"] = near({CValue(0)});
  Set(f, mg_dest_x, 1, CValue(9998.9));
  r["9998.9"] = near({CValue(0)});
  // Isolation: the nearest has no road, a farther one has.
  Dests(f, {{0, 0}, {10, 0}, {50, 0}, {60, 0}});
  Road(f, 2, 3);
  r["isolation"] = near({CValue(0)}) + " " + near({CValue(0), h});
  // Forward: level (within epsilon) or behind never counts.
  Dests(f, {{100, 0}, {100.000001, 5}, {90, 0}, {200, 0}, {300, 0}});
  r["forward"] = T(Q(f, qxl_Script_scr_map_dest_find_nearest_forward, {CValue(0)}));
  Set(f, mg_dest_x, 3, CValue(50));
  Set(f, mg_dest_x, 4, CValue(100));
  r["no forward"] = T(Q(f, qxl_Script_scr_map_dest_find_nearest_forward, {CValue(0)}));
  // Not connected: 1 and 2 joined either way, 3 hidden, 4 special, 5 isolated.
  Dests(f, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {500, 500}, {510, 500}});
  Road(f, 0, 1);
  Road(f, 2, 0);
  Road(f, 6, 7);
  Road(f, 4, 6);
  Set(f, mg_dest_hidden, 3, h);
  Set(f, mg_special_dest, 1, CValue(4));
  auto nc = [&](std::initializer_list<CValue> args) {
    return T(Q(f, qxl_Script_scr_map_dest_find_nearest_non_connected, args));
  };
  const CValue no(false);
  r["non connected"] = nc({CValue(0)}) + " hidden:" + nc({CValue(0), no, no, h}) +
                       " special+iso:" + nc({CValue(0), h, h}) + " iso:" + nc({CValue(0), h});
  // A removed place that is not hidden is an answer; the no-road query skips it.
  Dests(f, {{0, 0}, {5, 0}, {20, 0}, {30, 0}});
  Road(f, 0, 3);
  Set(f, mg_dest_exists, 1, no);
  Set(f, mg_dest_hidden, 2, h);
  r["removed"] = near({CValue(0)}) + " " + T(Q(f, qxl_Script_scr_map_dest_find_nearest_pos, {CValue(4), CValue(0)}));
  r["no path"] = T(Q(f, qxl_Script_scr_map_closest_dest_no_path, {CValue(0)}));
  Set(f, mg_special_dest, 2, CValue(2));
  r["no path special"] = T(Q(f, qxl_Script_scr_map_closest_dest_no_path, {CValue(0), h}));
  // Indexes that name no place.
  std::string bad;
  for (const CValue& i : {CValue(-1), CValue(4), CValue(1.5), CValue("x")}) {
    bad += near({i}) + T(Q(f, qxl_Script_scr_map_dest_find_nearest_forward, {i})) + nc({i}) +
           T(Q(f, qxl_Script_scr_map_closest_dest_no_path, {i})) + " ";
  }
  r["bad"] = bad;
}

void Lookups(const CScriptFrame& f, Results& r) {
  Play_Kinds(f, {{"work"}, {"shop", "shop"}, {}, {"gas", "work"}});
  Dests(f, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
  const char* names[] = {"Ash", "Birk", "Ash", "Cove", "Dell"};
  const char* types[] = {"city", "country", "city", "city", "rural"};
  const double kinds[] = {0, 1, 1, 3, 99};
  for (int d = 0; d < 5; ++d) {
    Set(f, mg_dest_name, d, CValue(names[d]));
    Set(f, mg_dest_type, d, CValue(types[d]));
    Set(f, mg_dest_id, d, CValue(kinds[d]));
    Set(f, mg_dest_is_sidestop, d, CValue(d == 2));
  }
  Set(f, mg_dest_hidden, 3, CValue(true));
  Set(f, mg_dest_exists, 3, CValue(false));
  auto q = [&](ScriptFunction s, CArgs args) { return T(f.Call(s, args)); };
  r["by name"] = q(qxl_Script_scr_map_get_dest_with_name, {CValue("Ash")}) + " " +
                 q(qxl_Script_scr_map_get_dest_with_name, {CValue("Cove")}) + " " +
                 q(qxl_Script_scr_map_get_dest_with_name, {CValue("ash")});
  r["by kind"] = q(qxl_Script_scr_map_get_dest_with_id, {CValue(1)}) + " " +
                 q(qxl_Script_scr_map_get_dest_with_id, {CValue(1.000001)}) + " " +
                 q(qxl_Script_scr_map_get_dest_with_id, {CValue(2)});
  r["by type"] = q(qxl_Script_scr_map_get_dest_array, {CValue("city")}) + " " +
                 q(qxl_Script_scr_map_get_dest_array, {CValue("city"), CValue(true)}) + " " +
                 q(qxl_Script_scr_map_get_dest_array, {CValue("desert")});
  r["by option"] = q(qxl_Script_scr_map_get_dest_array_from_option, {CValue("work")}) + " " +
                   q(qxl_Script_scr_map_get_dest_array_from_option, {CValue("shop")}) + " " +
                   q(qxl_Script_scr_map_get_dest_array_from_option, {CValue("casino")});
}

void Closest(const CScriptFrame& f, Results& r) {
  // 0 country, 1 and 3 cities 10 away, 2 a removed nearer city; 4 a side stop
  // 30 away, 5 a hidden one and 6 another both 20 away, 7 a city side stop.
  Dests(f, {{0, 0}, {10, 0}, {5, 0}, {-10, 0}, {30, 0}, {20, 0}, {-20, 0}, {1, 1}});
  const char* types[] = {"country", "city", "city", "city", "country", "country", "country", "city"};
  for (int d = 0; d < 8; ++d) {
    Set(f, mg_dest_type, d, CValue(types[d]));
    Set(f, mg_dest_is_sidestop, d, CValue(d >= 4));
  }
  Set(f, mg_dest_exists, 2, CValue(false));
  Set(f, mg_dest_hidden, 5, CValue(true));
  auto city = [&](double d) { return T(f.Call(qxl_Script_scr_map_closest_city, {CValue(d)})); };
  auto side = [&](double d) { return T(f.Call(qxl_Script_scr_map_closest_side_stop, {CValue(d)})); };
  r["city"] = city(0) + " " + city(1) + " " + city(3) + " " + city(-1) + city(8);
  r["side stop"] = side(0) + " " + side(5) + " ";
  Set(f, mg_dest_exists, 7, CValue(false));
  r["side stop"] += side(0) + " " + side(-1) + side(8);
  Dests(f, {{0, 0}, {10, 0}, {20, 0}});
  Set(f, mg_dest_is_sidestop, 2, CValue(true));
  Set(f, mg_dest_type, 1, CValue("country"));
  r["none"] = city(1) + " " + side(2);
}

// Walks on fixture graphs; every walk here has one possible outcome.
void StopsAway(const CScriptFrame& f, Results& r, GenWorld& w) {
  auto walk = [&](double start, double stops) {
    return T(f.Call(qxl_Script_scr_map_find_dest_x_stops_from_dest, {CValue(start), CValue(stops)}));
  };
  // A chain 1-2-3-4-5.
  Dests(f, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}, {600, 0}});
  for (int d = 1; d < 6; ++d) Road(f, d, d + 1);
  std::string chain;
  for (double s : {1.0, 2.0, 3.0, 4.0, 0.0, -5.0}) chain += walk(1, s) + " ";
  r["chain"] = chain;
  // A dead end: 1's only neighbour knows only 1.
  Dests(f, {{0, 0}, {100, 0}, {200, 0}});
  Road(f, 1, 2);
  r["dead end"] = walk(1, 3);
  // Two roads 1-2, then 2-3: the start is taken out of 2's list twice.
  Dests(f, {{0, 0}, {100, 0}, {200, 0}, {300, 0}});
  Road(f, 1, 2);
  Road(f, 2, 1);
  Road(f, 2, 3);
  r["double"] = walk(1, 2);
  // Goals, record 0 and hidden places are never walked on.
  Dests(f, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}});
  Road(f, 1, 0);
  Road(f, 1, 2);
  Road(f, 3, 1);
  Road(f, 1, 4);
  Road(f, 4, 5);
  Set(f, mg_dest_is_goal, 2, CValue(true));
  Set(f, mg_dest_hidden, 3, CValue(true));
  r["skipped"] = walk(1, 2);
  // Three roads 1-2: the start survives two removals, the walk comes back
  // and answers the start's nearest side stop (6, not the farther 7).
  Dests(f, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}, {130, 0}, {90, 400}});
  for (int k = 0; k < 3; ++k) Road(f, 1, 2);
  Set(f, mg_dest_is_sidestop, 6, CValue(true));
  Set(f, mg_dest_is_sidestop, 7, CValue(true));
  Global(tv_DEBUG_COMMANDS) = CValue(false);
  const std::string quiet = walk(1, 2);
  const size_t promptsBefore = GenWorld_Calls(w, "scr_create_prompt_empty").size();
  Global(tv_DEBUG_COMMANDS) = CValue(true);
  r["back to start"] = quiet + " " + walk(1, 2) + " prompts " + std::to_string(promptsBefore);
  Global(tv_DEBUG_COMMANDS) = CValue(false);
  // "No neighbour" drawn: from home (0) to 1, whose only neighbour is home.
  Dests(f, {{0, 0}, {100, 0}});
  Road(f, 0, 1);
  r["no neighbour"] = walk(0, 2) + " " + walk(0, 3) + " " + walk(1, 2) + " " + walk(7, 3) + " " + walk(-1, 2);
}

void View(const CScriptFrame& f, Results& r, GenWorld& w) {
  const CValue m = Map(f);
  std::string clamp;
  const double cases[][2] = {{2.5, -0.5}, {3.5, 0.4}, {-2000, -2000}, {500, 50}, {-809.5, -631.5}, {240.4, 0}};
  for (const auto& c : cases) {
    f.Of(m, mv_grid_pos_x) = CValue(c[0]);
    f.Of(m, mv_grid_pos_y) = CValue(c[1]);
    GenWorld_InMap(f, qxl_Script_scr_map_clamp_grid_pos);
    clamp += T(f.Of(m, mv_grid_pos_x).Get()) + "," + T(f.Of(m, mv_grid_pos_y).Get()) + " ";
  }
  r["clamp"] = clamp;
  // The fold on the sheet.
  const CValue sheet = Play_Make(f, "obj_mapgen_sheet", 0, 0);
  auto sheetState = [&]() {
    return T(f.Of(sheet, tv_tween_t).Get()) + T(f.Of(sheet, tv_tweening).Get()) + " " +
           T(f.Of(sheet, tv_current_tween).Get()) + " " + T(f.Of(sheet, mv_show).Get()) + T(f.Of(sheet, tv_fold).Get());
  };
  f.Of(sheet, tv_tween_t) = CValue(7);
  f.Of(sheet, tv_tweening) = CValue(false);
  f.Of(sheet, mv_show) = CValue(false);
  f.Of(sheet, tv_fold) = CValue(true);
  f.Of(sheet, tv_current_tween) = CValue("closed");
  f.Call(qxl_Script_scr_map_3d_fold, {CValue("sideways")});
  std::string fold = sheetState() + " | ";
  f.Call(qxl_Script_scr_map_3d_fold);
  fold += sheetState() + " | ";
  f.Of(sheet, tv_tween_t) = CValue(7);
  f.Call(qxl_Script_scr_map_3d_fold, {CValue("close")});
  r["fold"] = fold + sheetState();
  // Closing: hidden, tweening, a quest preview (first close), a normal close.
  const CValue stats = Play_Make(f, "obj_mapgen_stats", 0, 0);
  const CValue road = Play_Make(f, "obj_mapgen_road", 0, 0);
  f.Of(stats, tv_counter)[40] = CValue(false);
  f.Of(road, tv_dest_mode) = CValue("pick");
  f.Of(m, mv_quest_dest) = CValue(5);
  auto close = [&](bool show, bool tweening, const char* mode) {
    f.Of(m, mv_show) = CValue(show);
    f.Of(m, mv_mode) = CValue(mode);
    f.Of(sheet, tv_tweening) = CValue(tweening);
    f.Of(sheet, tv_current_tween) = CValue("open");
    f.Call(qxl_Script_scr_map_close);
    return T(f.Of(m, mv_show).Get()) + " q" + T(f.Of(m, mv_quest_dest).Get()) + " " +
           T(f.Of(sheet, tv_current_tween).Get()) + " " + T(f.Of(road, tv_dest_mode).Get()) + " sfx" +
           std::to_string(GenWorld_Calls(w, "scr_sfx_play").size()) + " right" +
           std::to_string(GenWorld_Calls(w, "scr_top_close_button_right_deactivate").size()) + " tut" +
           std::to_string(GenWorld_Count(f, "obj_move_car_tutorial_simplified")) + " c" +
           T(f.Of(stats, tv_counter)[40].Get());
  };
  r["close hidden"] = close(false, false, "normal");
  r["close tweening"] = close(true, true, "normal");
  r["close preview"] = close(true, false, "quest_preview");
  r["close normal"] = close(true, false, "normal");
  r["close calls"] = T(CValue(int32_t(GenWorld_Calls(w, "scr_gas_meter_hl_off").size()))) + " " +
                     T(CValue(int32_t(GenWorld_Calls(w, "scr_delete_road_info").size()))) + " " +
                     GenWorld_Calls(w, "scr_sfx_play").back() + " " +
                     GenWorld_Calls(w, "scr_top_close_button_active").back();
}

void Rivers(const CScriptFrame& f, Results& r) {
  Play_Reset(f);
  const CValue m = Map(f);
  f.Of(m, mg_rivers) = CValue(0);
  f.Of(m, mg_river_splits) = CValue(0);
  auto points = [&](int32_t k) { return Int(f.Call(tfn_path_get_number, {f.Of(m, mg_river_path)[k].Get()}), 0); };
  GenWorld_InMap(f, qxl_Script_scr_map_add_river, {CValue(-50), CValue(100), CValue(0)});
  GenWorld_InMap(f, qxl_Script_scr_map_add_river, {CValue(1280.5), CValue(100), CValue(0)});
  GenWorld_InMap(f, qxl_Script_scr_map_add_river, {CValue(1280), CValue(100), CValue(0)});
  r["edges"] = T(f.Of(m, mg_rivers).Get()) + " " + std::to_string(points(0)) + std::to_string(points(1)) +
               std::to_string(points(2));
  // Splits: never from the first 8 steps' points, at most 6 a call, none
  // without splitting; every split starts at a point of its river.
  int early = 0, most = 0, offPath = 0, unsplit = 0;
  for (int k = 0; k < 60; ++k) {
    const int32_t before = Int(f.Of(m, mg_river_splits).Get(), 0);
    const bool canSplit = k % 4 != 3;
    GenWorld_InMap(f, qxl_Script_scr_map_add_river, {CValue(0), CValue(416), CValue(0), CValue(canSplit)});
    const int32_t after = Int(f.Of(m, mg_river_splits).Get(), 0);
    if (!canSplit) unsplit += after - before;
    most = std::max(most, after - before);
    const CValue path = f.Of(m, mg_river_path)[3 + k].Get();
    for (int32_t s = before; s < after; ++s) {
      const double sx = Num(f.Of(m, mg_split_start_x)[s].Get()), sy = Num(f.Of(m, mg_split_start_y)[s].Get());
      int32_t at = -1;
      for (int32_t p = 0; p < points(3 + k) && at < 0; ++p) {
        if (std::fabs(Num(f.Call(tfn_path_get_point_x, {path, CValue(p)})) - sx) < 1e-3 &&
            std::fabs(Num(f.Call(tfn_path_get_point_y, {path, CValue(p)})) - sy) < 1e-3) {
          at = p;
        }
      }
      if (at < 0) ++offPath;
      if (at >= 0 && at < 8) ++early;
    }
  }
  r["splits"] = "early " + std::to_string(early) + " most " + std::to_string(most) + " off " + std::to_string(offPath) +
                " unsplit " + std::to_string(unsplit) + " any " + T(CValue(Int(f.Of(m, mg_river_splits).Get(), 0) > 0));
}

const Results& WorldResults(std::string* console = nullptr) {
  static Results results;
  static std::string printed;
  static bool ran = false;
  if (!ran) {
    ran = true;
    GenWorld w = Play_World();
    w.answers["scr_sfx_play"] = nullptr;
    w.answers["scr_gas_meter_hl_off"] = nullptr;
    w.answers["scr_delete_road_info"] = nullptr;
    w.answers["scr_top_close_button_active"] = [](const CScriptFrame&) { return CValue(true); };
    w.answers["scr_top_close_button_right_deactivate"] = nullptr;
    w.answers["scr_create_prompt_empty"] = nullptr;
    w.create = [&](const CScriptFrame& f) {
      Nearest(f, results);
      Lookups(f, results);
      Closest(f, results);
      StopsAway(f, results, w);
      View(f, results, w);
      Rivers(f, results);
    };
    results["run"] = GenWorld_Run(w);
    results["prompts"] = "";
    for (const std::string& c : GenWorld_Calls(w, "scr_create_prompt_empty")) results["prompts"] += c;
    printed = w.console;
  }
  if (console != nullptr) *console = printed;
  return results;
}

TEST(MapQueriesScenario, NearestPlaces) {
  std::string console;
  const Results& r = WorldResults(&console);
  ASSERT_EQ(r.at("run"), "");
  EXPECT_EQ(r.at("others hidden"), "-1");
  EXPECT_EQ(r.at("all hidden pos"), "0");
  EXPECT_EQ(r.at("pos on a place"), "2");
  EXPECT_EQ(r.at("tie"), "1");
  EXPECT_EQ(r.at("9999"), "-1");
  EXPECT_EQ(r.at("9998.9"), "1");
  EXPECT_EQ(r.at("isolation"), "1 2");
  EXPECT_EQ(r.at("forward"), "3");
  EXPECT_EQ(r.at("no forward"), "-1");
  // Without the special flag the special 4 is an answer (it has a road).
  EXPECT_EQ(r.at("non connected"), "4 hidden:3 special+iso:5 iso:4");
  EXPECT_EQ(r.at("removed"), "1 1");
  EXPECT_EQ(r.at("no path"), "2");
  EXPECT_EQ(r.at("no path special"), "-1");
  EXPECT_EQ(r.at("bad"), "-1-1-1-1 -1-1-1-1 -1-1-1-1 -1-1-1-1 ");
  // One line a call, also when nothing qualifies.
  EXPECT_EQ(GenWorld_Lines(console, "closest dest from: 0 is 2\n"), 1u);
  EXPECT_EQ(GenWorld_Lines(console, "closest dest from: 0 is -1\n"), 1u);
  EXPECT_EQ(GenWorld_Lines(console, "closest dest from: x is -1\n"), 1u);
  EXPECT_EQ(GenWorld_Lines(console, "closest dest from: "), 6u);
}

TEST(MapQueriesScenario, LookupsByTypeOptionNameAndKind) {
  const Results& r = WorldResults();
  EXPECT_EQ(r.at("by name"), "2 3 -1");  // the higher index; a hidden, removed place is found
  EXPECT_EQ(r.at("by kind"), "2 2 -1");
  EXPECT_EQ(r.at("by type"), "[0,2,3] [0,3] [-1]");
  EXPECT_EQ(r.at("by option"), "[0,3] [1,1,2,2] [-1]");  // a kind listing an option twice lists its place twice
}

TEST(MapQueriesScenario, ClosestCityAndSideStop) {
  const Results& r = WorldResults();
  EXPECT_EQ(r.at("city"), "1 1 3 00");  // a tie goes to the lower index; a city is its own; bad index 0
  // A city side stop counts; once it is removed, the hidden 5 wins its tie with 6.
  EXPECT_EQ(r.at("side stop"), "7 4 5 00");
  EXPECT_EQ(r.at("none"), "0 0");
}

TEST(MapQueriesScenario, WalksAGivenNumberOfStops) {
  const Results& r = WorldResults();
  EXPECT_EQ(r.at("chain"), "3 3 4 5 3 3 ");
  EXPECT_EQ(r.at("dead end"), "2");
  EXPECT_EQ(r.at("double"), "3");
  EXPECT_EQ(r.at("skipped"), "5");
  EXPECT_EQ(r.at("back to start"), "6 6 prompts 0");
  EXPECT_EQ(r.at("prompts"), "scr_create_prompt_empty(DEBUG, created quest with same pickup dest as goal)");
  // From home to 1 draws "no neighbour": the last step answers it, a step
  // left stops on 1; a start with none falls to its side stop (0 here).
  EXPECT_EQ(r.at("no neighbour"), "-1 1 0 0 0");
}

TEST(MapQueriesScenario, ViewClampFoldAndClose) {
  const Results& r = WorldResults();
  EXPECT_EQ(r.at("clamp"), "2,0 4,0 -810,-632 240,0 -810,-632 240,0 ");
  EXPECT_EQ(r.at("fold"), "70 closed 01 | 01 unfold_2 11 | 01 fold_1 10");
  EXPECT_EQ(r.at("close hidden"), "0 q5 open pick sfx0 right0 tut0 c0");
  EXPECT_EQ(r.at("close tweening"), "1 q5 open pick sfx0 right0 tut0 c0");
  EXPECT_EQ(r.at("close preview"), "0 q-1 fold_1 pick sfx1 right0 tut1 c1");
  EXPECT_EQ(r.at("close normal"), "0 q-1 fold_1 normal sfx2 right1 tut1 c1");
  EXPECT_EQ(r.at("close calls"), "2 2 scr_sfx_play(349) scr_top_close_button_active(right)");
}

TEST(MapQueriesScenario, Rivers) {
  const Results& r = WorldResults();
  EXPECT_EQ(r.at("edges"), "3 112");  // off the map one point; x = 1280 is still inside
  EXPECT_EQ(r.at("splits"), "early 0 most 6 off 0 unsplit 0 any 1");
}

}  // namespace mapgen_queries_test
