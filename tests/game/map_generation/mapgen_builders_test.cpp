// The later map builders on fixture maps, in one world run: road linking's
// passes, the mountain road and its grid marks, random destinations, places
// and roads added during play, and finalizing.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"
#include "tests/game/map_generation/mapgen_play_world.h"

namespace mapgen_builders_test {

using map_kit::Int;
using map_kit::Num;
using Results = std::map<std::string, std::string>;

// Engine built-ins looked up by name. The tests use them to build small paths, read points back
// and inspect grid cells, so results are checked against the engine's own data.
CFunctionBinding tfn_path_add{"path_add"};
CFunctionBinding tfn_path_add_point{"path_add_point"};
CFunctionBinding tfn_path_set_closed{"path_set_closed"};
CFunctionBinding tfn_path_get_number{"path_get_number"};
CFunctionBinding tfn_path_get_point_x{"path_get_point_x"};
CFunctionBinding tfn_path_get_point_y{"path_get_point_y"};
CFunctionBinding tfn_path_get_length{"path_get_length"};
CFunctionBinding tfn_position_meeting{"position_meeting"};
CFunctionBinding tfn_mp_grid_get_cell{"mp_grid_get_cell"};
CFunctionBinding tfn_mp_grid_clear_all{"mp_grid_clear_all"};
CFunctionBinding tfn_lengthdir_x{"lengthdir_x"};
CFunctionBinding tfn_lengthdir_y{"lengthdir_y"};
// LONG_SAVE is reached as a global through Global(), while the next two are read as fields of
// obj_map through Of().
CVariableBinding tv_LONG_SAVE{"LONG_SAVE"};
CVariableBinding tv_map_done{"map_done"};
CVariableBinding tv_added_work_dest{"added_work_dest"};

// Kind keys by index, as the stand-in of the kind lookup answers them.
const std::vector<std::string> kKinds = {"home",
                                         "x1",
                                         "country_kind",
                                         "city_kind",
                                         "forest_kind",
                                         "small_kind",
                                         "rural_kind",
                                         "x7",
                                         "x8",
                                         "x9",
                                         "rural_3",
                                         "city_not_main_1",
                                         "city_not_main_2",
                                         "side_stop_gas",
                                         "city_small_3",
                                         "city_north",
                                         "city_east",
                                         "city_coast",
                                         "x18",
                                         "x19",
                                         "festival",
                                         "race_track",
                                         "rehab",
                                         "party",
                                         "mountain_base",
                                         "mountain_top",
                                         "inherited_land",
                                         "graveyard",
                                         "casino",
                                         "light_house"};
// Answers a kind key with its position in kKinds, or -1 when the key is not there. The positions
// are the ids in the expected texts (side_stop_gas is 13, graveyard 27), so a key inserted in the
// middle shifts all later ids and breaks those texts.
CValue KindId(const CScriptFrame& f) {
  for (size_t k = 0; k < kKinds.size(); ++k) {
    if (map_kit::IsText(f.Arg(0), kKinds[k].c_str())) return CValue(int32_t(k));
  }
  return CValue(-1);
}
// The work kind once a map, then a kind by type.
CValue FromType(const CScriptFrame& f) {
  // The work flag lives on obj_map, not in this function, so the answer depends on the order of
  // calls within a map. For country, country the answers are 14 and then 2.
  const CValue m = map_kit::Obj(f, "obj_map");
  const std::string type = map_kit::Str(f, f.Arg(0));
  // A forest or city place does not use up the work kind. It waits for the first country, rural or
  // city_small place.
  if (!map_kit::Flag(f.Of(m, tv_added_work_dest).Get()) &&
      (type == "country" || type == "rural" || type == "city_small")) {
    f.Of(m, tv_added_work_dest) = CValue(true);
    return CValue(14);
  }
  if (type == "country") return CValue(2);
  if (type == "city") return CValue(3);
  if (type == "city_small") return CValue(5);
  if (type == "rural") return CValue(6);
  // Any type not named above ends here as well as forest, so a misspelt type in a fixture shows up
  // as kind 4.
  return CValue(4);
}

std::string T(const CValue& v) { return GenWorld_Text(v); }
CValue Map(const CScriptFrame& f) { return GenWorld_Map(f); }
// Reads element i of an array field of obj_map. Together with Set it lets the checks address the
// map's parallel arrays (dest_x, road_path and so on) by record number.
CValue M(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return f.Of(Map(f), b)[i].Get(); }
std::string MT(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return T(M(f, b, i)); }
void Set(const CScriptFrame& f, const CVariableBinding& b, int32_t i, const CValue& v) { f.Of(Map(f), b)[i] = v; }
int32_t Count(const CScriptFrame& f, const CVariableBinding& b) { return Int(f.Of(Map(f), b).Get(), 0); }
CValue In(const CScriptFrame& f, ScriptFunction s, std::initializer_list<CValue> args = {}) {
  return GenWorld_InMap(f, s, args);
}
// Gives one digit for a pair of places, so several calls strung together read as a row of flags:
// "01" means the first pair has no road and the second has one.
std::string Joined(const CScriptFrame& f, int a, int b) {
  return T(In(f, qxl_Script_scr_map_path_exists, {CValue(a), CValue(b)}));
}
// Starts a new fixture map. Place d is the d-th pair of the list, and the place numbers used in
// the roads and expected texts rely on that order. Changes to map records belong after this call,
// since it resets the map first.
void Dests(const CScriptFrame& f, const std::vector<std::pair<double, double>>& at) {
  Play_Reset(f);
  for (size_t d = 0; d < at.size(); ++d) GenWorld_AddDest(f, int32_t(d), at[d].first, at[d].second);
}
// A fixture road (no travellers) along five points of the straight line.
int32_t Road(const CScriptFrame& f, int32_t a, int32_t b, double length = -1) {
  // The new road takes the next free number, so roads are numbered in the order they are added
  // after Dests, from 0 up.
  const int32_t r = Count(f, mg_roads);
  const double ax = Num(M(f, mg_dest_x, a)), ay = Num(M(f, mg_dest_y, a));
  const double bx = Num(M(f, mg_dest_x, b)), by = Num(M(f, mg_dest_y, b));
  std::vector<double> points;
  // Points at quarters of the way, both ends included: from (100, 100) to (300, 100) the x values
  // are 100, 150, 200, 250 and 300.
  for (int k = 0; k <= 4; ++k) points.insert(points.end(), {ax + (bx - ax) * k / 4, ay + (by - ay) * k / 4});
  GenWorld_AddRoad(f, r, a, b, points);
  // A length of 0 or more replaces the recorded one, which lets a test sit exactly on a length
  // limit whatever the distance between the places. In Finalize, places 0 and 1 are 80 apart but
  // their road counts as 90 long. The default of -1 leaves the recorded length alone.
  if (length >= 0) Set(f, mg_road_length, r, CValue(length));
  return r;
}
// Runs one pass of the linking script for one place. As the cases below show, pass 0 adds a
// forward road, pass 2 a second one, pass 3 sets road blockers at travellers and pass 4 adds short
// roads.
void Iterative(const CScriptFrame& f, double pass, double dest) {
  In(f, qxl_Script_scr_map_generate_new_roads_iterative, {CValue(pass), CValue(dest)});
}
// The ignore flag decides whether linking lets a road past this traveller. The angle matters
// because the road blocker made for a traveller is expected to take it over.
CValue Traveller(const CScriptFrame& f, double x, double y, bool ignore, double angle) {
  const CValue t = Play_Make(f, "obj_map_gen_traveller", x, y);
  f.Call(mgfn_variable_instance_set, {t, CValue("ignore"), CValue(ignore)});
  f.Call(mgfn_variable_instance_set, {t, CValue("image_angle"), CValue(angle)});
  return t;
}

void Linking(const CScriptFrame& f, Results& r) {
  const CValue m = Map(f);
  // Forward and second roads.
  Dests(f, {{40, 500}, {40, 100}, {100, 300}, {200, 200}, {120, 100}, {500, 500}, {200, 400}, {300, 200}});
  // These two roads leave places 3 and 5 with one connection each and place 4 with none, the three
  // starting states the calls below need.
  Road(f, 2, 3);
  Road(f, 0, 5);
  Iterative(f, 0, 0);  // record 0 never starts a road
  Iterative(f, 4, 0);
  Iterative(f, 0, 5);  // one connection, nothing forward
  Iterative(f, 0, 4);  // no connection
  // Still the two fixture roads and an empty log, so none of the four calls above added or
  // reported anything.
  r["link quiet"] = T(f.Of(m, mg_roads).Get()) + " [" + T(f.Of(m, mv_map_debug_string).Get()) + "]";
  // Place 3 gets its forward road to 7, which is 100 away. Pass 2 then adds the road to 4, about
  // 128 away (80 across, 100 up) and so below the limit of 150. With three connections, the last
  // three calls add nothing.
  Iterative(f, 0, 3);
  Iterative(f, 1, 3);  // two connections now
  Iterative(f, 2, 3);
  Iterative(f, 0, 3);  // three
  Iterative(f, 1, 3);
  Iterative(f, 2, 3);
  r["link log"] = T(f.Of(m, mg_roads).Get()) + " " + T(f.Of(m, mv_map_debug_string).Get());
  r["link joined"] = Joined(f, 3, 7) + Joined(f, 3, 4);
  // Second roads refused at exactly 150 or with 4 connections at the target.
  auto second = [&](double x2, int conns) {
    // Place 2 lies x2 - 100 from place 1, so 250 puts it exactly 150 away and 249.99 just inside
    // the limit. The other places are much farther off and serve as ends for the fixture roads.
    Dests(f, {{1200, 800},
              {100, 100},
              {x2, 100},
              {100, 700},
              {700, 700},
              {1000, 100},
              {1000, 300},
              {1000, 500},
              {1000, 700}});
    // Place 1 starts with two connections, the state in which pass 2 added a road above.
    Road(f, 1, 3);
    Road(f, 1, 4);
    // Gives the target its connections by joining place 2 to 5, 6 and so on. With conns at 4 the
    // last one is place 8, the end of the list, so a larger count needs more places.
    for (int k = 0; k < conns; ++k) Road(f, 2, 5 + k);
    const int32_t before = Count(f, mg_roads);
    Iterative(f, 2, 1);
    // Counts just the roads the pass added. The fixture roads are left out, as their number
    // changes with conns.
    return std::to_string(Count(f, mg_roads) - before);
  };
  // Each call builds its own map, so the digits do not depend on the order in which the operands
  // are evaluated.
  r["second"] = second(250, 3) + second(249.99, 4) + second(249.99, 3);
  // Short roads: 200 apart, a blocker, a road blocker, an ignored traveller.
  Dests(f, {{1200, 800},
            {100, 100},
            {300, 100},
            {100, 300},
            {299, 300},
            {100, 500},
            {250, 500},
            {100, 700},
            {250, 700},
            {600, 100},
            {750, 100}});
  // Stands halfway between places 5 and 6, which are 150 apart and would otherwise be near enough
  // for a short road.
  const CValue blocker = Play_Make(f, "obj_map_blocker", 175, 500);
  f.Call(mgfn_variable_instance_set, {blocker, CValue("sprite_index"), CValue(302)});
  // Halfway between 7 and 8. It is not ignored, so pass 3 puts a road blocker here, turned by 30,
  // and the pair stays unjoined.
  Traveller(f, 175, 700, false, 30);
  // Halfway between 9 and 10 but ignored, so it gets no road blocker and the pair is joined.
  Traveller(f, 675, 100, true, 0);
  // There is no place 99: pass 3 works from the travellers and needs no valid place. It has to run
  // before pass 4, which looks for the road blockers it leaves.
  Iterative(f, 3, 99);
  const int blockers = GenWorld_Count(f, "obj_map_gen_road_blocker");
  std::string angle;
  // The angle is read only when there is exactly one road blocker. With none there would be no
  // instance to read, and the text then shows the wrong count with an empty angle.
  if (blockers == 1) {
    angle = T(GenWorld_Var(f, f.Call(mgfn_instance_find, {map_kit::Obj(f, "obj_map_gen_road_blocker"), CValue(0)}),
                           "image_angle"));
  }
  // Offers each place except record 0 as a start, which covers both ends of all five pairs. The
  // road blocker is counted again afterwards because the single passes leave it standing.
  for (int i = 1; i <= 10; ++i) Iterative(f, 4, i);
  r["short"] = Joined(f, 1, 2) + Joined(f, 3, 4) + Joined(f, 5, 6) + Joined(f, 7, 8) + Joined(f, 9, 10) + " blockers " +
               std::to_string(blockers) + "@" + angle + " left " +
               std::to_string(GenWorld_Count(f, "obj_map_gen_road_blocker"));
  // Hidden places: skipped one place a call, handled by the one-call form,
  // which leaves no road blocker.
  Dests(f, {{1200, 800}, {100, 100}, {100, 300}, {300, 100}});
  Road(f, 1, 2);
  Set(f, mg_dest_hidden, 1, CValue(true));
  Iterative(f, 0, 1);
  // Kept before the one-call form runs, since that form adds the very road this looks for. The
  // expected "01" is first no road, then a road.
  const std::string once = Joined(f, 1, 3);
  // Far from the three places, so it blocks none of their roads. It is there to make the one-call
  // form create a road blocker, without which "left 0" would prove nothing.
  Traveller(f, 900, 700, false, 0);
  In(f, qxl_Script_scr_map_generate_new_roads);
  r["hidden"] = once + Joined(f, 1, 3) + " left " + std::to_string(GenWorld_Count(f, "obj_map_gen_road_blocker"));
}

void Mountain(const CScriptFrame& f, Results& r) {
  const CValue m = Map(f);
  // No level anywhere: every spiral point's way back passes the top, so it
  // becomes the top.
  Dests(f, {{40, 400}});
  // With one place on the map, the script adds the top as place 1 and the base as place 2, joined
  // by road 0. The reads below rely on these numbers.
  In(f, qxl_Script_scr_map_make_mountain_path);
  const CValue q = M(f, mg_road_path, 0);
  // Counts the spiral points that ended up on the top, compared within a thousandth of a pixel on
  // each axis. All 34 are expected.
  int atTop = 0;
  for (int i = 0; i < 34; ++i) {
    // Path points are kept in single precision.
    if (std::fabs(Num(f.Call(tfn_path_get_point_x, {q, CValue(i)})) - Num(M(f, mg_dest_x, 1))) < 1e-3 &&
        std::fabs(Num(f.Call(tfn_path_get_point_y, {q, CValue(i)})) - Num(M(f, mg_dest_y, 1))) < 1e-3) {
      ++atTop;
    }
  }
  r["no mountain"] = std::to_string(atTop);
  Dests(f, {{40, 400}});
  // The level has to exist before the script runs, because the script tests its spiral points
  // against it. Its position is also the expected position of the top and the centre of the
  // spiral.
  Play_Make(f, "obj_map_mountain", 610, 332.8);
  In(f, qxl_Script_scr_map_make_mountain_path);
  const int32_t top = 1, base = 2;
  // The four digits after "paths" read 1121: one road out of the top, one into the base, the top's
  // goal is place 2 and the base's way back leads to place 1. The road therefore runs from top to
  // base.
  r["ends"] = T(f.Of(m, mg_destinations).Get()) + " " + MT(f, mg_special_dest, 5) + MT(f, mg_special_dest, 4) + " " +
              MT(f, mg_dest_x, top) + "," + MT(f, mg_dest_y, top) + " " + MT(f, mg_dest_x, base) + "," +
              MT(f, mg_dest_y, base) + " paths " + MT(f, mg_dest_paths, top) + MT(f, mg_dest_paths_back, base) +
              T(M(f, mg_dest_path_goal, top)[0]) + T(M(f, mg_dest_path_back_goal, base)[0]);
  const CValue p = M(f, mg_road_path, 0);
  // The number of points is read from the path rather than assumed. The loop below stops at it, so
  // a path that is too short gives wrong counts and no reads past its end.
  const int n = Int(f.Call(tfn_path_get_number, {p}), 0);
  auto px = [&](int i) { return Num(f.Call(tfn_path_get_point_x, {p, CValue(i)})); };
  auto py = [&](int i) { return Num(f.Call(tfn_path_get_point_y, {p, CValue(i)})); };
  int onSpiral = 0, onMountain = 0, jitterOk = 0;
  for (int i = 0; i < 34 && i < n; ++i) {
    // The unit vector towards point i, which is turned 20 degrees further per point and lies 4 * i
    // pixels out. Point 3 is at 60 degrees and 12 pixels, that is (6, -10.39) from the centre, as
    // y grows downwards.
    const double lx = Num(f.Call(tfn_lengthdir_x, {CValue(1), CValue(20.0 * i)}));
    const double ly = Num(f.Call(tfn_lengthdir_y, {CValue(1), CValue(20.0 * i)}));
    const double dx = px(i) - 610, dy = py(i) - 332.8;
    // The first seven points carry no jitter and must match the formula on both axes.
    if (i <= 6 && std::fabs(dx - 4 * i * lx) < 1e-3 && std::fabs(dy - 4 * i * ly) < 1e-3) ++onSpiral;
    if (map_kit::Flag(
            f.Call(tfn_position_meeting, {CValue(px(i)), CValue(py(i)), map_kit::Obj(f, "obj_map_mountain")})))
      ++onMountain;
    // Off the spiral's line by the jitter only, and not past its radius plus the jitter.
    const double across = std::fabs(dx * ly - dy * lx), along = dx * lx + dy * ly;
    // The cross product gives the distance from the spiral's line, the dot product the distance
    // along it. A jitter of up to 8 on each axis reaches 8 * sqrt(2), about 11.31, so point 10 may
    // lie at most 51.31 out. There is no lower bound along the line, because points may be drawn
    // back towards the top. Points 7 to 33 make the expected 27.
    if (i > 6 && across <= 8 * std::sqrt(2.0) + 1e-3 && along <= 4 * i + 8 * std::sqrt(2.0) + 1e-3) ++jitterOk;
  }
  std::string tail;
  // The last three points should all be the base, so the path ends on it exactly and without
  // jitter. This needs a path of at least three points.
  for (int i = n - 3; i < n; ++i) tail += T(CValue(px(i))) + "," + T(CValue(py(i))) + " ";
  r["spiral"] = std::to_string(n) + " points, 0-6 on the spiral " + std::to_string(onSpiral) + ", on a level " +
                std::to_string(onMountain) + ", jitter " + std::to_string(jitterOk) + ", last " + tail;
  const double len = Num(f.Call(tfn_path_get_length, {p}));
  // Joins the road's fields into one text, so a failure shows the whole record at once. The length
  // is compared here: the record holds half of the path's length in pixels.
  r["record"] = MT(f, mg_road_name, 0) + " " + MT(f, mg_road_dmin, 0) + "-" + MT(f, mg_road_dmax, 0) + " " +
                MT(f, mg_road_start_road_type, 0) + "/" + MT(f, mg_road_end_road_type, 0) + " top " +
                MT(f, mg_dest_road_type, top) + " base " + MT(f, mg_dest_road_type, base) + " main " +
                MT(f, mg_road_type_main, 0) + " second " + MT(f, mg_road_type_second, 0) + " industry " +
                MT(f, mg_road_industry, 0) + " hidden " + MT(f, mg_road_hidden, 0) + " envs " + MT(f, mg_road_envs, 0) +
                " road " + T(f.Of(m, mg_mountain_road).Get()) + "/" + T(f.Of(m, mg_roads).Get()) + " length " +
                T(CValue(std::fabs(Num(M(f, mg_road_length, 0)) - len * 0.5) < 1e-9)) + " exists " +
                MT(f, mg_road_exists, 0) + " travellers " + T(CValue(GenWorld_Count(f, "obj_map_gen_traveller") > 0));
  // mp_grid_get_cell gives -1 for a blocked cell and 0 for a free one, so "-10" in the expected
  // texts is a blocked cell followed by a free one, not minus ten.
  auto cell = [&](const CVariableBinding& g, double x, double y) {
    return T(f.Call(tfn_mp_grid_get_cell, {f.Of(m, g).Get(), CValue(x), CValue(y)}));
  };
  // The big grid has cells of 32 pixels: the top at (610, 332.8) falls into cell (19, 10) and the
  // base at (720, 368) into (22, 11). Cell (0, 0) is the control that must stay free.
  r["big grid"] = cell(mg_grid_big, 19, 10) + cell(mg_grid_big, 22, 11) + cell(mg_grid_big, 0, 0);
  // The road grid: marked by the script; untouched with no mountain road;
  // a 3-pixel path marks nothing, a 9-pixel one its start cell.
  const CValue grid = f.Of(m, mg_grid).Get();
  // Making the road may already have marked the grid. Clearing it first means the marks read below
  // come from the script under test.
  f.Call(tfn_mp_grid_clear_all, {grid});
  In(f, qxl_Script_scr_map_add_mountain_road_to_grid);
  // This grid has cells of 4 pixels, so the top is in cell (152, 83): 610 / 4 is 152.5 and 332.8 /
  // 4 is 83.2.
  std::string g = cell(mg_grid, 152, 83) + cell(mg_grid, 5, 5) + " ";
  f.Call(tfn_mp_grid_clear_all, {grid});
  f.Call(tfn_mp_grid_clear_all, {f.Of(m, mg_grid_big).Get()});
  // -1 stands for a map with no mountain road. Both grids were cleared just before, so a single
  // mark would show that a script ignored it.
  f.Of(m, mg_mountain_road) = CValue(-1);
  In(f, qxl_Script_scr_map_add_mountain_road_to_grid);
  In(f, qxl_Script_scr_map_add_mountain_road_to_big_grid);
  g += cell(mg_grid, 152, 83) + cell(mg_grid_big, 19, 10) + " ";
  // Points the map back at road 0, whose path the loop below replaces. With -1 still in place both
  // lengths would mark nothing.
  f.Of(m, mg_mountain_road) = CValue(0);
  for (double w : {3.0, 9.0}) {
    const CValue shortPath = f.Call(tfn_path_add);
    f.Call(tfn_path_add_point, {shortPath, CValue(10), CValue(10), CValue(1)});
    f.Call(tfn_path_add_point, {shortPath, CValue(10 + w), CValue(10), CValue(1)});
    // Keeps the path open. A closed one would also count the way back to its start, making the
    // 3-pixel path 6 long.
    f.Call(tfn_path_set_closed, {shortPath, CValue(false)});
    Set(f, mg_road_path, 0, shortPath);
    f.Call(tfn_mp_grid_clear_all, {grid});
    In(f, qxl_Script_scr_map_add_mountain_road_to_grid);
    // The path starts at (10, 10), which is cell (2, 2) at 4 pixels a cell.
    g += cell(mg_grid, 2, 2);
  }
  r["grid"] = g;
  // Levels from a height up.
  Play_Reset(f);
  const CValue low = Play_Make(f, "obj_map_mountain", 200, 200), high = Play_Make(f, "obj_map_mountain", 800, 600);
  // The script is called with height 1, so the level with h 0 must be left out. The cells read are
  // the levels' own: (800, 600) gives (200, 150) and (200, 200) gives (50, 50).
  f.Call(mgfn_variable_instance_set, {low, CValue("h"), CValue(0)});
  f.Call(mgfn_variable_instance_set, {high, CValue("h"), CValue(1)});
  In(f, qxl_Script_scr_mountains_add_to_grid, {CValue(1)});
  r["levels"] = cell(mg_grid, 200, 150) + cell(mg_grid, 50, 50);
}

void RandomDests(const CScriptFrame& f, Results& r) {
  const CValue m = Map(f);
  Play_Reset(f);
  In(f, qxl_Script_scr_map_generate_random_dests_iterative);
  const CValue probe = f.Call(mgfn_instance_find, {map_kit::Obj(f, "obj_map_dest_checker"), CValue(0)});
  const double x = Num(GenWorld_Var(f, probe, "x")), y = Num(GenWorld_Var(f, probe, "y"));
  // The place need not sit exactly on its probe, so the two are compared by 32-pixel cell.
  r["empty map"] = T(f.Of(m, mg_destinations).Get()) + " same cell " +
                   T(CValue(std::floor(Num(M(f, mg_dest_x, 0)) / 32) == std::floor(x / 32) &&
                            std::floor(Num(M(f, mg_dest_y, 0)) / 32) == std::floor(y / 32))) +
                   " footprint " + T(CValue(Num(GenWorld_Var(f, probe, "sprite_index")) >= 3324));
  std::string limit;
  // The two sides of the limit. With 5000 tests blocked the first free one is number 5001 and no
  // place is added; with 4999 blocked it is number 5000 and one is.
  for (int blocked : {5000, 4999}) {
    const int32_t before = Count(f, mg_destinations);
    Play_BlockFirst(f, blocked);
    In(f, qxl_Script_scr_map_generate_random_dests_iterative);
    limit += std::to_string(Count(f, mg_destinations) - before) + "@" + std::to_string(Play_BlockerTests()) + " ";
  }
  Play_BlockFirst(f, 0);
  // Each call leaves its probe behind, whether or not it adds a place: 1 on the empty map, 2 at
  // the limit and these 30 make the 33 expected.
  for (int k = 0; k < 30; ++k) In(f, qxl_Script_scr_map_generate_random_dests_iterative);
  r["limit"] = limit + "probes " + std::to_string(GenWorld_Count(f, "obj_map_dest_checker"));
  // The one-call form: the first attempt's 50,001st test is free but too late.
  Play_Reset(f);
  Play_BlockFirst(f, 50000);
  In(f, qxl_Script_scr_map_generate_random_dests);
  // Unlike the single calls, the one-call form leaves one probe however many places it adds. The
  // test count confirms that the first attempt really went past 50,000.
  r["one call"] = T(f.Of(m, mg_destinations).Get()) + " probes " +
                  std::to_string(GenWorld_Count(f, "obj_map_dest_checker")) + " tests>50000 " +
                  T(CValue(Play_BlockerTests() > 50000));
  Play_Unblock();
}

void InPlay(const CScriptFrame& f, Results& r, GenWorld& w) {
  const CValue m = Map(f);
  const CValue no(false), yes(true);
  // Wishes for a place at (x, y) with the first `blocked` ground checks failing, and describes the
  // outcome as text. Both counts are taken before the call, so the text reports what the call
  // added.
  auto place = [&](double x, double y, int blocked, const CValue& noRoad, const CValue& keep) {
    const int32_t before = Count(f, mg_destinations), roads = Count(f, mg_roads);
    Play_BlockFirst(f, blocked);
    In(f, qxl_Script_scr_map_add_dest_in_game, {CValue(x), CValue(y), no, noRoad, keep});
    Play_Unblock();
    // If nothing was added, d is before - 1, an older place. The checks on d >= before keep that
    // place out of the text.
    const int32_t d = Count(f, mg_destinations) - 1;
    std::string out = std::to_string(Count(f, mg_destinations) - before);
    // The position is reported only when the wish was to keep it, which is why the "own road" text
    // has a name but no coordinates.
    if (d >= before && keep.Bool()) out += " " + MT(f, mg_dest_x, d) + "," + MT(f, mg_dest_y, d);
    if (d >= before) out += " " + MT(f, mg_dest_name, d);
    out += " roads+" + std::to_string(Count(f, mg_roads) - roads);
    if (Count(f, mg_roads) > roads) out += " from " + MT(f, mg_road_dest_start, Count(f, mg_roads) - 1);
    return out + " probes " + std::to_string(GenWorld_Count(f, "obj_map_dest_checker"));
  };
  // Each case on a fresh map of two places and one traveller west of the wish.
  auto fresh = [&](bool traveller) {
    Dests(f, {{100, 100}, {300, 100}});
    // Straight west of the wish at (400, 400), so a blocked place moves off to the east and its y
    // stays at 400.
    if (traveller) Traveller(f, 100, 400, false, 0);
  };
  fresh(true);
  r["free spot"] = place(400, 400, 0, yes, yes);  // isolated: the fallback road starts at it
  fresh(true);
  r["slides"] = place(400, 400, 3, yes, yes);
  fresh(true);
  // 200 blocked checks use up all the tries and nothing is added. With 199 blocked, the place
  // moves 199 times by 5 and lands at 400 + 995 = 1395.
  r["201st"] = place(400, 400, 200, yes, yes);
  fresh(true);
  r["201st"] += " | " + place(400, 400, 199, yes, yes);
  fresh(true);
  // The nearest place is 1 at (300, 100), about 316 away, against 424 for place 0. The road
  // therefore starts at 1 and not at the new place, as the fallback road does.
  r["own road"] = place(400, 400, 0, no, no);
  // Read before the next case adds another place. Four of the five wishes so far added one, with
  // one call each; the refused one makes none.
  r["env calls"] = std::to_string(GenWorld_Calls(w, "scr_destination_set_env_and_type").size());
  fresh(false);
  r["no traveller"] = place(700, 416, 2, yes, yes);  // away from the centre (640, 416)
  // Extra roads on a map where every place is joined to every other.
  Dests(f, {{100, 100}, {300, 100}, {200, 300}});
  Road(f, 0, 1);
  Road(f, 1, 2);
  Road(f, 2, 0);
  // Set to false first, so that the true read afterwards must come from the script. It is set even
  // though no road could be added.
  Global(tv_LONG_SAVE) = CValue(false);
  f.Call(qxl_Script_scr_map_add_hiker_paths);
  r["hikers"] = T(f.Of(m, mg_roads).Get()) + " " + T(Global(tv_LONG_SAVE).Get());
}

// A finished fixture map: home 0; 1; 2 a listed city, 3 an unlisted one; 4
// with a road type that is no text; 5 the race track (isolated); 6 the
// mountain base; 7 the graveyard and 8 a plain place, both isolated; 9 a
// goal. Roads: 0-1 90 long, 1-2 of length 0, 2-3 86, 3-4 85, 4-9 100, 4-6 50.
void Finalize(const CScriptFrame& f, Results& r, GenWorld& w) {
  const CValue m = Map(f);
  // One list of options for each kind id, sized from kKinds so that no id lacks an entry. Kind 5
  // alone gets five options, to cross the limit of 4 at which the larger dot is used.
  std::vector<std::vector<std::string>> kinds(kKinds.size(), std::vector<std::string>{"a"});
  kinds[5] = {"a", "b", "c", "d", "e"};
  Play_Kinds(f, kinds);
  Dests(f, {{40, 400},
            {120, 400},
            {220, 400},
            {320, 400},
            {420, 400},
            {520, 600},
            {620, 400},
            {720, 600},
            {820, 600},
            {520, 300}});
  const char* types[] = {"country", "country", "city",    "city",       "city_small",
                         "country", "country", "country", "city_small", "country"};
  for (int d = 0; d < 10; ++d) Set(f, mg_dest_type, d, CValue(types[d]));
  // Home starts as not existing, so the leading 1 in its expected flags shows that finalizing
  // turns it on.
  Set(f, mg_dest_exists, 0, CValue(false));
  Set(f, mg_dest_is_goal, 9, CValue(true));
  // A number where a text is expected. Finalizing should replace it with "country" and print the
  // change.
  Set(f, mg_dest_road_type, 4, CValue(0));
  // One listed city: place 2 with kind 15. Place 3 is a city too but not in the list, so it has to
  // get one of the two not-main kinds.
  f.Of(m, mg_cities) = CValue(1);
  f.Of(m, mg_city_dest)[0] = CValue(2);
  f.Of(m, mg_city_dest_id)[0] = CValue(15);
  // Slots of the special places: 1 is the race track, 4 the mountain base and 8 the graveyard.
  // Slots not set here count as not placed.
  Set(f, mg_special_dest, 1, CValue(5));
  Set(f, mg_special_dest, 4, CValue(6));
  Set(f, mg_special_dest, 8, CValue(7));
  Road(f, 0, 1, 90);
  // Almost zero rather than zero: finalizing must still treat it as a road of length 0 and remove
  // it.
  Road(f, 1, 2, 0.000001);
  // 86 and the 85 of the next road lie on either side of a limit. The longer road is replaced by
  // two roads through a new side stop, while the shorter one depends on the chance script, which
  // answers no here.
  Road(f, 2, 3, 86);
  Road(f, 3, 4, 85);
  Road(f, 4, 9, 100);
  Road(f, 4, 6, 50);
  // A starting value to compare with: finalizing is expected to turn 40 into 48. It is set again
  // before the second map for the same reason.
  f.Of(m, mg_grid_w) = CValue(40);
  In(f, qxl_Script_scr_map_generate_finalize);
  // Finalizing adds places of its own. Here it goes from 10 to 12: place 10 is the side stop on
  // road 2-3, and the last one, 11, is the gas stop on road 0-1.
  const int32_t dests = Count(f, mg_destinations);
  std::string kindsGot, flags;
  for (int d = 0; d < dests; ++d) {
    kindsGot += MT(f, mg_dest_id, d) + " ";
    // Four digits a place: exists, hidden, goal, side stop. The race track reads 1110 and the
    // removed graveyard 0100.
    flags += MT(f, mg_dest_exists, d) + MT(f, mg_dest_hidden, d) + MT(f, mg_dest_is_goal, d) +
             MT(f, mg_dest_is_sidestop, d) + " ";
  }
  r["fin kinds"] = kindsGot;
  // The kind of this side stop is not fixed by the fixture, so the test puts the value into its
  // expected text instead of a number.
  r["fin side kind"] = MT(f, mg_dest_id, 10);
  r["fin flags"] = flags;
  r["fin names"] = MT(f, mg_dest_name, 0) + " " + MT(f, mg_dest_name, 5) + " " + MT(f, mg_dest_name, 6) + " " +
                   MT(f, mg_dest_name, 8) + " " + MT(f, mg_dest_x, 8) + "," + MT(f, mg_dest_y, 8);
  r["fin sprites"] = MT(f, mg_dest_sprite, 1) + " " + MT(f, mg_dest_sprite, 4) + " " + MT(f, mg_dest_sprite, 8);
  r["fin road type"] = MT(f, mg_dest_road_type, 4);
  std::string roads;
  for (int k = 0; k < 6; ++k) roads += MT(f, mg_road_exists, k);
  // A stop on a road must be joined to both of its former ends, hence two digits each for gas and
  // side. The race track started with no road and must now reach both 4 and 3.
  r["fin roads"] = roads + " gas " + Joined(f, 0, dests - 1) + Joined(f, dests - 1, 1) + " race " + Joined(f, 5, 4) +
                   Joined(f, 5, 3) + " side " + Joined(f, 2, 10) + Joined(f, 10, 3);
  // Every road with a hidden end is hidden.
  int wrong = 0;
  // Goes through all road records, also the ones finalizing removed or added. It checks one
  // direction: a hidden road between two visible places is not counted.
  for (int k = 0; k < Count(f, mg_roads); ++k) {
    const int a = Int(M(f, mg_road_dest_start, k)), b = Int(M(f, mg_road_dest_goal, k));
    const bool hiddenEnd = map_kit::Flag(M(f, mg_dest_hidden, a)) || map_kit::Flag(M(f, mg_dest_hidden, b));
    if (hiddenEnd && !map_kit::Flag(M(f, mg_road_hidden, k))) ++wrong;
  }
  r["fin hidden roads"] = std::to_string(wrong);
  r["fin done"] = T(f.Of(m, mg_grid_w).Get()) + " " + T(f.Of(m, tv_map_done).Get());
  int chances = 0;
  // Compares the whole call text, so chance calls with another argument are left out. The call log
  // keeps growing during the run, which is why it is read before the second map is finalized.
  for (const std::string& c : GenWorld_Calls(w, "scr_percent_chance")) chances += c == "scr_percent_chance(12.5)";
  r["fin chances"] = std::to_string(chances);
  r["fin harder"] =
      std::to_string(GenWorld_Calls(w, "scr_ending_unlock_get_id").size()) + " " +
      (GenWorld_Calls(w, "scr_ending_unlock_get_id").empty() ? std::string()
                                                             : GenWorld_Calls(w, "scr_ending_unlock_get_id")[0]);
  // A second map whose first place of a work type keeps the work kind; no
  // special place is placed, so every special step is skipped.
  Dests(f, {{40, 400}, {140, 400}, {240, 400}, {340, 400}});
  // Forest places do not take the work kind, so place 2, the first country one, gets 14 and place
  // 3 gets the usual 2. Places 0 and 1 are then given the home kind and rural_3.
  const char* types2[] = {"forest", "forest", "country", "country"};
  for (int d = 0; d < 4; ++d) Set(f, mg_dest_type, d, CValue(types2[d]));
  // Roads of length 10 are too short for a side stop, so the one place added is the gas stop, kind
  // 13, as place 4.
  Road(f, 0, 1, 10);
  Road(f, 1, 2, 10);
  Road(f, 2, 3, 10);
  f.Of(m, mg_grid_w) = CValue(40);
  In(f, qxl_Script_scr_map_generate_finalize);
  std::string kinds2;
  for (int d = 0; d < Count(f, mg_destinations); ++d) kinds2 += MT(f, mg_dest_id, d) + " ";
  r["fin work kept"] = kinds2 + "hidden " + MT(f, mg_dest_hidden, 4);
}

// Runs the world once and shares the results among the tests, so any of them can run alone or
// first. `ran` is set before the run, so the world is not started again if the run stops early.
// The console text is copied out only when asked for.
const Results& WorldResults(std::string* console = nullptr) {
  static Results results;
  static std::string printed;
  static bool ran = false;
  if (!ran) {
    ran = true;
    GenWorld w = Play_World();
    w.answers["scr_dest_get_id"] = &KindId;
    w.answers["scr_destination_get_from_type"] = &FromType;
    w.answers["scr_destination_generate_name"] = [](const CScriptFrame&) { return CValue("Place"); };
    // An empty answer: the script returns nothing of use to these tests, but its calls are still
    // logged and counted in InPlay.
    w.answers["scr_destination_set_env_and_type"] = nullptr;
    w.answers["scr_destination_option_get_id"] = [](const CScriptFrame&) { return CValue(0); };
    w.answers["scr_destination_option_type_get_id"] = [](const CScriptFrame&) { return CValue(0); };
    // Always no, so no road gets a side stop by luck and the results repeat from run to run.
    w.answers["scr_percent_chance"] = [](const CScriptFrame&) { return CValue(false); };
    w.answers["scr_ending_unlock_get_id"] = [](const CScriptFrame&) { return CValue(3); };
    w.answers["scr_ending_unlock_got"] = [](const CScriptFrame&) { return CValue(true); };
    // Captures the world and the results by reference, which holds because both outlive
    // GenWorld_Run. Each part begins by resetting the map, but they share one call log and one
    // console, so another part that made the same calls or printed the same lines would change the
    // counts.
    w.create = [&](const CScriptFrame& f) {
      Linking(f, results);
      Mountain(f, results);
      RandomDests(f, results);
      InPlay(f, results, w);
      Finalize(f, results, w);
    };
    results["run"] = GenWorld_Run(w);
    // Lifts the blocking even if the run ended in the middle of a part, before that part could do
    // so itself.
    Play_Unblock();
    printed = w.console;
  }
  if (console != nullptr) *console = printed;
  return results;
}

TEST(MapBuildersScenario, RoadLinkingPasses) {
  const Results& r = WorldResults();
  // Comes first because a run that stopped early leaves keys out of the results, and at() throws
  // on a missing key. Its text gives the real reason.
  ASSERT_EQ(r.at("run"), "");
  EXPECT_EQ(r.at("link quiet"), "2 []");
  EXPECT_EQ(r.at("link log"), "4 ADDED FORWARD PATH FROM 3 to 7\nADDED 2nd FORWARD PATH FROM 3 to 4\n");
  EXPECT_EQ(r.at("link joined"), "11");
  EXPECT_EQ(r.at("second"), "001");  // exactly 150 away, or a target with 4 connections: no road
  // Only the 199 pair and the pair past an ignored traveller; one road blocker, turned as its traveller.
  EXPECT_EQ(r.at("short"), "01001 blockers 1@30 left 1");
  EXPECT_EQ(r.at("hidden"), "01 left 0");
}

TEST(MapBuildersScenario, MountainRoad) {
  const Results& r = WorldResults();
  EXPECT_EQ(r.at("ends"), "3 12 610,332.8 720,368 paths 1121");
  EXPECT_EQ(r.at("spiral"), "37 points, 0-6 on the spiral 7, on a level 34, jitter 27, last 720,368 720,368 720,368 ");
  EXPECT_EQ(r.at("record"),
            "Road 20 2-3 rough/rough top rough base country main rough second none industry -1 hidden 0 envs 0 "
            "road 0/1 length 1 exists 1 travellers 1");
  EXPECT_EQ(r.at("big grid"), "-1-10");
  EXPECT_EQ(r.at("grid"), "-10 00 0-1");
  EXPECT_EQ(r.at("no mountain"), "34");
  EXPECT_EQ(r.at("levels"), "-10");
}

TEST(MapBuildersScenario, RandomDestinations) {
  std::string console;
  const Results& r = WorldResults(&console);
  EXPECT_EQ(r.at("empty map"), "1 same cell 1 footprint 1");
  // The 5,001st test finds free ground too late; the 5,000th is in time.
  EXPECT_EQ(r.at("limit"), "0@5001 1@5000 probes 33");
  // The two counts belong together: one failure at test 5001, and no failure with any other
  // number.
  EXPECT_EQ(GenWorld_Lines(console, "FAILED with blocker boy. Iteration: 5001\n"), 1u);
  EXPECT_EQ(GenWorld_Lines(console, "FAILED with blocker boy"), 1u);
  // One place on the empty map, one at the limit and 30 in the loop. The one-call form adds its
  // places without this message.
  EXPECT_EQ(GenWorld_Lines(console, "didn't fail, adding dest\n"), 32u);
  EXPECT_EQ(r.at("one call"), "29 probes 1 tests>50000 1");
}

TEST(MapBuildersScenario, PlacesAndRoadsAddedDuringPlay) {
  std::string console;
  const Results& r = WorldResults(&console);
  EXPECT_EQ(r.at("free spot"), "1 400,400 TEST DEST roads+1 from 2 probes 0");
  EXPECT_EQ(r.at("slides"), "1 415,400 TEST DEST roads+1 from 2 probes 0");  // 3 blocked checks, 5 apart
  // 199 moves take it off the map, where no road can be found.
  EXPECT_EQ(r.at("201st"), "0 roads+0 probes 0 | 1 1395,400 TEST DEST roads+0 probes 0");
  // Its own road comes from its nearest place, and no fallback follows.
  EXPECT_EQ(r.at("own road"), "1 TEST DEST roads+1 from 1 probes 0");
  EXPECT_EQ(r.at("env calls"), "4");
  EXPECT_EQ(r.at("no traveller"), "1 710,416 TEST DEST roads+1 from 2 probes 0");
  EXPECT_EQ(r.at("hikers"), "3 1");
  EXPECT_EQ(GenWorld_Lines(console, "closest dest from: "), 8u);
}

TEST(MapBuildersScenario, FinalizingTheMap) {
  std::string console;
  const Results& r = WorldResults(&console);
  // 0 home kind, 1 rural_3, 2 its listed city kind, 3 an unlisted city's, the
  // work kind lost to home, 5 the race track, 6 the base, 7 the graveyard.
  const std::string kinds = r.at("fin kinds");
  // Two texts are accepted because place 3 may get either not-main city kind, 11 or 12. All other
  // kinds are fixed, apart from the side stop's, which is taken from the result.
  EXPECT_TRUE(kinds == "0 10 15 11 5 21 24 27 5 2 " + r.at("fin side kind") + " 13 " ||
              kinds == "0 10 15 12 5 21 24 27 5 2 " + r.at("fin side kind") + " 13 ")
      << kinds;
  EXPECT_EQ(r.at("fin flags"), "1000 1000 1000 1000 1000 1110 1000 0100 0000 1010 1001 1001 ");
  EXPECT_EQ(r.at("fin names"), "Home Racetrack Mt. Base Place 820,600");
  EXPECT_EQ(r.at("fin sprites"), "3332 3335 3335");  // kinds of more than 4 options: the large dot
  EXPECT_EQ(r.at("fin road type"), "country");
  // The first three roads are gone: 0 and 2 were split by a stop, and 1 had no length. Roads 3 to
  // 5 remain.
  EXPECT_EQ(r.at("fin roads"), "000111 gas 11 race 11 side 11");
  EXPECT_EQ(r.at("fin hidden roads"), "0");
  EXPECT_EQ(r.at("fin done"), "48 1");
  EXPECT_EQ(r.at("fin chances"), "2");  // the 85 road once a pass; 50 and 90 never ask
  EXPECT_EQ(r.at("fin harder"), "1 scr_ending_unlock_get_id(harder)");
  EXPECT_EQ(GenWorld_Lines(console, "removed a path of length 0\n"), 1u);
  EXPECT_EQ(GenWorld_Lines(console, "changed road type for dest: 4 from 0 to country\n"), 1u);
  EXPECT_EQ(GenWorld_Lines(console, "------------------------------REMOVED ISOLATED DEST: 7\n"), 1u);
  EXPECT_EQ(GenWorld_Lines(console, "------------------------------REMOVED ISOLATED DEST: 8\n"), 1u);
  // Together with the next line this shows that one special road was announced, the one from the
  // race track to place 3.
  EXPECT_EQ(GenWorld_Lines(console, "<FINALIZED, MAKING SPECIAL PATHS> ADDED NEW PATH FROM 5 to 3\n"), 1u);
  EXPECT_EQ(GenWorld_Lines(console, "<FINALIZED, MAKING SPECIAL PATHS>"), 1u);
  EXPECT_EQ(r.at("fin work kept"), "0 10 14 2 13 hidden 0");
}

}  // namespace mapgen_builders_test
