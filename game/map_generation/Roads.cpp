// Making a road of the world map: an engine path found on the road grid
// around blockers, earlier roads' travellers and the other destinations,
// recorded at both ends, named, measured, typed along its way, thinned,
// and checked against winding too far.
// Invariants: a road is recorded only with a path (found or given) and
// both ends live; its number is `roads` until the very last step, which
// grows the count; its outgoing end at the start, its incoming end at the
// goal and the record hold the same engine path; an engine path that no
// record keeps (a failed or replaced search) is deleted; a winding road is
// remade at most kMaxRemakes times within one call, the last one kept.
#include <algorithm>
#include <string>

#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace roads {

using namespace mapgen_kit;

// Bounds a recursion: scr_map_add_path runs Build, Build ends in scr_bug_check_road, and that
// check may call scr_map_add_path again. Once three remakes are nested, the check skips its work
// and the newest road stays, whatever its length.
constexpr int kMaxRemakes = 3;
int g_remakes = 0;  // remakes under way in the current chain of road checks

// Counts one nested remake for as long as it lives. The destructor lowers the count on every way
// out, so g_remakes is a depth and not a running total. Copying is forbidden because a copy would
// lower the count a second time.
struct RemakeScope {
  RemakeScope() { ++g_remakes; }
  ~RemakeScope() { --g_remakes; }
  RemakeScope(const RemakeScope&) = delete;
  RemakeScope& operator=(const RemakeScope&) = delete;
};

// A negative object index answers false without calling the test. With mgfn_place_meeting the
// calling instance's whole mask is tried at the point; with mgfn_position_meeting just the point
// itself is.
bool Meets(const CScriptFrame& f, const CFunctionBinding& test, double x, double y, const char* object) {
  const CValue obj = Obj(f, object);
  return Num(obj, -1) >= 0 && Flag(f.Call(test, {CValue(x), CValue(y), obj}));
}

// Step 16: the type at the road's first point, by the ground the map's mask
// meets there, then the forcing flags.
std::string StartType(const CScriptFrame& f, int32_t r, const CValue& p, bool motorway, bool rough) {
  // Later tests overwrite earlier ones, so their order is the priority: city beats the forcing
  // flags, rough beats motorway when both are set, and both beat the ground. A start touching
  // forest and mountain ends as "rough", but its forest environment has been added by then.
  const double px = PathX(f, p, 0), py = PathY(f, p, 0);
  std::string type = "country";
  if (Meets(f, mgfn_place_meeting, px, py, "obj_map_forest")) {
    type = S(f, f.Call(mgfn_choose, {CValue("rough"), CValue("country")}));
    Call(f, mgcall_scr_road_add_env, {CValue(r), CValue("forest")});
  }
  if (Meets(f, mgfn_place_meeting, px, py, "obj_map_mountain")) type = "rough";
  if (Meets(f, mgfn_place_meeting, px, py, "obj_map_desert")) {
    type = S(f, f.Call(mgfn_choose, {CValue("rough"), CValue("motorway")}));
  }
  if (Meets(f, mgfn_place_meeting, px, py, "obj_map_city")) type = "city";
  if (motorway && type != "city") type = "motorway";
  if (rough && type != "city") type = "rough";
  return type;
}

// Step 17: the environments met along the road's points.
void EnvChanges(const CScriptFrame& f, int32_t r, const CValue& p, int32_t last) {
  f.Self(mg_road_env_changes)[r] = CValue(0);
  // The walk starts at point 2, or earlier on a very short road, so at least one point is
  // examined. With last = 8 it covers points 2 to 7 and the first position is 2/8 = 0.25; with
  // last = 1 it covers point 0 alone.
  const int32_t first = std::min(2, last - 1);
  for (int32_t i = first; i < last; ++i) {
    const double pos = double(i) / last, x = PathX(f, p, i), y = PathY(f, p, i);
    const char* env = "country";
    if (Meets(f, mgfn_position_meeting, x, y, "obj_map_forest")) env = "forest";
    if (Meets(f, mgfn_position_meeting, x, y, "obj_map_mountain")) env = "mountain";
    if (Meets(f, mgfn_position_meeting, x, y, "obj_map_desert")) env = "desert";
    if (Meets(f, mgfn_position_meeting, x, y, "obj_map_city")) env = "suburbs";
    const int32_t n = Int(At(f, mg_road_env_changes, r), 0);
    // Points in the same surroundings as the newest entry add nothing, so the list holds changes
    // and not points. The count is read again on each pass because the script called below does
    // the adding.
    if (n > 0 && IsText(At2(f, mg_road_env_change, r, n - 1), env)) continue;
    Call(f, mgcall_scr_road_add_env_change, {CValue(r), CValue(env), CValue(pos), CValue(false)});
  }
}

// What the walk leaves for Build and MainTypes: the type in force at the end, whether a city point
// was met, and whether the road came out of a city without being a motorway.
struct TypeWalk {
  std::string end;
  bool citySeen = false, cityLeft = false;
};

// Step 18: entering and leaving cities along the road.
TypeWalk TypeChanges(const CScriptFrame& f, int32_t r, const CValue& p, int32_t last, const std::string& start,
                     bool motorway) {
  // Walks the points with the current type in cur and records where it switches. A country road
  // with city ground at points 4 to 9 gets "city" at point 4 and "country" at point 10. Outside a
  // city, a type other than "city" stays as it is, because t remains "none".
  f.Self(mg_road_type_changes)[r] = CValue(0);
  TypeWalk w;
  std::string cur = start;
  int32_t lastChange = 0;
  for (int32_t j = 0; j < last; ++j) {
    const int32_t k = Int(At(f, mg_road_type_changes, r), 0);
    std::string t = "none";
    if (Meets(f, mgfn_position_meeting, PathX(f, p, j), PathY(f, p, j), "obj_map_city")) {
      t = "city";
      w.citySeen = true;
    } else if (cur == "city") {
      t = "country";
      w.cityLeft = true;
      if (motorway) {
        t = "motorway";
        w.cityLeft = false;
      }
    }
    // Two changes lie at least two points apart, and the first can come no earlier than point 2. A
    // change refused here isn't lost: cur is unchanged, so the next point asks again. SubPaths
    // needs this gap, since it closes at most one stretch per point.
    if (t != cur && t != "none" && j > lastChange + 1) {
      f.Self(mg_road_type_change)[r][k] = CValue(t.c_str());
      f.Self(mg_road_type_change_point)[r][k] = CValue(j);
      f.Self(mg_road_type_change_pos)[r][k] = CValue(double(j) / last);
      f.Self(mg_road_type_changes)[r] = CValue(k + 1);
      cur = t;
      lastChange = j;
    }
  }
  w.end = cur;
  return w;
}

// Step 21: the road cut into stretches of one type.
void SubPaths(const CScriptFrame& f, int32_t r, int32_t last, const std::string& start) {
  // Turns the change points into stretches. With changes at 4 and 10 and last = 20, the cuts fall
  // one point after each change: 0 to 5 in the start type, 5 to 11 in the first new type, 11 to 20
  // in the second.
  f.Self(mg_road_sub_paths)[r] = CValue(0);
  const int32_t changes = Int(At(f, mg_road_type_changes, r), 0);
  auto add = [&](const CValue& type, double s, double e) {
    f.Call(qxl_Script_scr_map_road_add_sub_path, {CValue(r), type, CValue(std::max(0.0, s)), CValue(e)});
  };
  if (changes > 0) {
    double s = 0;
    int32_t k = 0;
    CValue type(start.c_str());
    for (int32_t j = 0; j < last; ++j) {
      // The second test closes a stretch whose change sits on point last - 1, where no later j
      // would exceed it.
      if (Gt(j, Num(At2(f, mg_road_type_change_point, r, k))) || j == last - 1) {
        add(type, s, j);
        type = At2(f, mg_road_type_change, r, k);
        s = j;
        ++k;
        // Leaving here also keeps k inside the recorded changes, as the next pass would read the
        // entry at k.
        if (k >= changes) {
          add(type, s, last);
          break;
        }
      }
    }
  } else {
    add(CValue(start.c_str()), 0, last);
  }
  Debug(f, "subpaths for road number " + S(f, r) + " is " + S(f, At(f, mg_road_sub_paths, r)));
}

void Record(const CScriptFrame& f, int32_t r, const CValue& start, const CValue& goal, const CValue& p) {
  // Fills the road's fields under its number and zeroes the change counts that the later steps
  // build on. The path's length is kept twice: scaled by the global multiplier, and as whole
  // kilometres.
  const double length = N(f, mgfn_path_get_length, {p});
  f.Self(mg_road_name)[r] = CValue(("Road " + S(f, r + 20)).c_str());
  f.Self(mg_road_length)[r] = CValue(length * Num(Global(mg_ROAD_LENGTH_MULTIPLIER).Get()));
  f.Self(mg_road_length_km)[r] = CValue(std::floor(Num(f.Call(qxl_Script_scr_map_dist_calc_km, {CValue(length)}))));
  f.Self(mg_road_dest_start)[r] = start;
  f.Self(mg_road_dest_goal)[r] = goal;
  f.Self(mg_road_path)[r] = p;
  f.Self(mg_road_side_stops)[r] = CValue(0);
  f.Self(mg_road_env_changes)[r] = CValue(0);
  f.Self(mg_road_type_changes)[r] = CValue(0);
  f.Self(mg_road_exists)[r] = CValue(true);
  f.Self(mg_road_highlight)[r] = CValue(false);
  f.Self(mg_road_hidden)[r] = CValue(false);
  f.Self(mg_road_industry)[r] = CValue(-1);
  // The length is tested first, so the five percent roll is made just for roads whose scaled
  // length is above 60; the others keep -1.
  if (Gt(AtN(f, mg_road_length, r), 60) && Flag(Call(f, mgcall_scr_percent_chance, {CValue(5)}))) {
    f.Self(mg_road_industry)[r] = CValue(0.25);
  }
}

void Ends(const CScriptFrame& f, int32_t r, int32_t s, int32_t g, const CValue& start, const CValue& goal,
          const CValue& p) {
  // Each list is filled at its current count, which is raised afterwards. Both ends store the same
  // path handle, not a duplicate, so deleting that path affects both of them and the record.
  const int32_t n = Int(At(f, mg_dest_paths, s), 0);
  f.Self(mg_dest_path)[s][n] = p;
  f.Self(mg_dest_path_road_id)[s][n] = CValue(r);
  f.Self(mg_dest_path_goal)[s][n] = goal;
  f.Self(mg_dest_paths)[s] = CValue(n + 1);
  const int32_t nb = Int(At(f, mg_dest_paths_back, g), 0);
  f.Self(mg_dest_path_back)[g][nb] = p;
  f.Self(mg_dest_path_back_goal)[g][nb] = start;
  f.Self(mg_dest_path_back_road_id)[g][nb] = CValue(r);
  f.Self(mg_dest_paths_back)[g] = CValue(nb + 1);
}

void Threat(const CScriptFrame& f, int32_t r, int32_t g) {
  // Both bounds grow with the goal's part and are capped at 8 and 10. Part 7 gives a = 2 + 3 = 5
  // and b = 1 + 2 = 3, so the range is 5 to 8; part 20 gives 9 and 5, capped to 8 and 10.
  const double p = AtN(f, mg_dest_part, g);
  const double a = 2 + std::ceil(p / 3), b = 1 + std::ceil(p / 5);
  f.Self(mg_road_dmin)[r] = CValue(std::min(a, 8.0) + 0.0);
  f.Self(mg_road_dmax)[r] = CValue(std::min(a + b, 10.0) + 0.0);
}

void Box(const CScriptFrame& f, int32_t r, const CValue& p) {
  // The box starts from the path's own beginning, so it can't be stretched towards the map's
  // origin. Here 0 is a position along the path, while the loop below uses point numbers.
  double left = N(f, mgfn_path_get_x, {p, CValue(0)}), top = N(f, mgfn_path_get_y, {p, CValue(0)});
  double right = left, bottom = top;
  const int32_t n = PathN(f, p);
  for (int32_t q = 0; q < n; ++q) {
    const double x = PathX(f, p, q), y = PathY(f, p, q);
    left = std::min(x, left);
    right = std::max(x, right);
    top = std::min(y, top);
    bottom = std::max(y, bottom);
  }
  f.Self(mg_road_left)[r] = CValue(left);
  f.Self(mg_road_right)[r] = CValue(right);
  f.Self(mg_road_top)[r] = CValue(top);
  f.Self(mg_road_bottom)[r] = CValue(bottom);
}

void MainTypes(const CScriptFrame& f, int32_t r, const std::string& start, const TypeWalk& w, bool motorway) {
  f.Self(mg_road_draw)[r] = CValue(false);
  // A country road that meets a city becomes main "city", second "country". A motorway has
  // "motorway" as its second type whatever it passed. A second type of "none" isn't in the road
  // type table, so its number is 0, the same as for "country".
  std::string main = start, second = "none";
  if (w.citySeen) {
    if (main != "city") second = main;
    main = "city";
  }
  if (w.cityLeft) second = "country";
  if (motorway) second = "motorway";
  f.Self(mg_road_type_main)[r] = CValue(main.c_str());
  f.Self(mg_road_type_second)[r] = CValue(second.c_str());
  f.Self(mg_road_type_main_id)[r] = f.Call(qxl_Script_scr_map_get_road_type_id, {CValue(main.c_str())});
  f.Self(mg_road_type_second_id)[r] = f.Call(qxl_Script_scr_map_get_road_type_id, {CValue(second.c_str())});
  if (main == "country") f.Call(qxl_Script_scr_map_path_move_some_points, {CValue(r)});
}

void MidRoadBlockers(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  const double dist = Dist(f, x1, y1, x2, y2);
  if (Lt(dist, 100)) return;
  for (int i = 0; i < 4; ++i) {
    // Each blocker lies between a quarter and three quarters of the way along the straight line,
    // then shifts by up to 16 on each axis. For ends 400 apart that is 100 to 300 from the start,
    // which leaves both ends free.
    const double r = dist * (Random(f, 0.5) + 0.25);
    const double dir = Dir(f, x1, y1, x2, y2);
    const double x = x1 + LenX(f, r, dir) - 16 + Irandom(f, 32);
    const double y = y1 + LenY(f, r, dir) - 16 + Irandom(f, 32);
    Make(f, "obj_map_temp_road_blocker", x, y, -1);
  }
  f.Call(mgfn_mp_grid_add_instances, {f.Self(mg_grid).Get(), Obj(f, "obj_map_temp_road_blocker"), CValue(false)});
}

// Clears the marks of earlier searches before setting new ones. When blockers are ignored, lakes
// still bar the way, and so does the mountain road if there is one; Build puts the other marks
// back after its search.
void PrepareGrid(const CScriptFrame& f, bool ignoreBlockers, const CValue& start, const CValue& goal) {
  const CValue grid = f.Self(mg_grid).Get();
  f.Call(mgfn_mp_grid_clear_all, {grid});
  if (ignoreBlockers) {
    f.Call(mgfn_mp_grid_add_instances, {grid, Obj(f, "obj_map_lake"), CValue(true)});
    if (f.Self(mg_mountain_road).Get() != CValue(-1)) Call(f, mgcall_scr_map_add_mountain_road_to_grid);
  } else {
    f.Call(qxl_Script_scr_map_add_gen_travellers_to_grid);
    f.Call(qxl_Script_scr_map_add_temp_dest_blockers, {start, goal});
    f.Call(mgfn_mp_grid_add_instances, {grid, Obj(f, "obj_map_blocker"), CValue(true)});
  }
}

// Steps 2 to 26; false when the search failed and the script ends at once.
bool Build(const CScriptFrame& f, const CValue& start, const CValue& goal, bool motorway, bool rough,
           bool ignoreBlockers, const CValue& given) {
  // A refused road (same ends, an end of -1, a path that exists already, or a dead end) still
  // answers true and goes on to the check of the newest road. False means that the search itself
  // failed.
  const int32_t s = DestIndex(f, start), g = DestIndex(f, goal);
  bool made = false;
  if (start == goal || start == CValue(-1) || goal == CValue(-1) ||
      Flag(f.Call(qxl_Script_scr_map_path_exists, {start, goal}))) {
    Debug(f, "did not add path");
  } else {
    Debug(f, "------------NEW PATH (number: " + S(f, f.Self(mg_roads).Get()) + ")");
    made = s >= 0 && g >= 0 && Flag(At(f, mg_dest_exists, s)) && Flag(At(f, mg_dest_exists, g));
  }
  if (made) {
    Debug(f, "force_motorway = " + S(f, CValue(motorway)));
    const CValue path = f.Call(mgfn_path_add);
    const double x1 = AtN(f, mg_dest_x, s), y1 = AtN(f, mg_dest_y, s);
    const double x2 = AtN(f, mg_dest_x, g), y2 = AtN(f, mg_dest_y, g);
    const int32_t r = Int(f.Self(mg_roads).Get(), 0);
    // Motorways and the first three roads (numbers 0 to 2) are searched without these extra
    // obstacles.
    if (!motorway && r > 2) MidRoadBlockers(f, x1, y1, x2, y2);
    if (ignoreBlockers) Debug(f, "------------IGNORED BLOCKERS FOR ROAD " + S(f, r));
    PrepareGrid(f, ignoreBlockers, start, goal);
    const CValue grid = f.Self(mg_grid).Get();
    bool found = Flag(f.Call(mgfn_mp_grid_path,
                             {grid, path, CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(true)}));
    // The temporary blockers go before the result is looked at, so a failed search leaves none
    // behind.
    f.Call(qxl_Script_scr_map_remove_temp_blockers);
    road_kit::DestroyAll(f, "obj_map_temp_road_blocker");
    if (ignoreBlockers) {
      f.Call(mgfn_mp_grid_add_instances, {grid, Obj(f, "obj_map_blocker"), CValue(true)});
      f.Call(qxl_Script_scr_map_add_gen_travellers_to_grid);
    }
    const bool hasGiven = given != CValue(-1);
    if (hasGiven) found = true;
    // Settles who owns the new path. It is deleted when the search failed or when the caller
    // supplied a path, which then counts as found; otherwise the road keeps it.
    if (!found || hasGiven) f.Call(mgfn_path_delete, {path});
    if (!found) {
      Debug(f, "path unsuccessful between " + S(f, start) + " and " + S(f, goal));
      return false;
    }
    const CValue p = hasGiven ? given : path;
    Ends(f, r, s, g, start, goal, p);
    // These settings come before Record because smoothing and closing a path change the length
    // that Record measures. An open path doesn't run back from the goal to the start.
    f.Call(mgfn_path_set_precision, {p, CValue(motorway ? 4 : 2)});
    f.Call(mgfn_path_set_closed, {p, CValue(false)});
    f.Call(mgfn_path_set_kind, {p, CValue(1)});
    Record(f, r, start, goal, p);
    f.Self(mg_road_envs)[r] = CValue(0);
    const std::string startType = StartType(f, r, p, motorway, rough);
    f.Self(mg_road_start_road_type)[r] = CValue(startType.c_str());
    f.Self(mg_road_end_road_type)[r] = CValue("country");
    f.Self(mg_dest_road_type)[s] = CValue(startType.c_str());
    Debug(f, "start type: " + startType);
    // Counted once and shared by the next steps, so their positions use the same scale. A path of
    // 12 points gives 10; the floor of 1 keeps the divisions by last valid on a path of two
    // points.
    const int32_t last = std::max(PathN(f, p) - 2, 1);
    EnvChanges(f, r, p, last);
    const TypeWalk walk = TypeChanges(f, r, p, last, startType, motorway);
    f.Self(mg_road_end_road_type)[r] = CValue(walk.end.c_str());
    f.Call(qxl_Script_scr_map_road_create_travellers, {CValue(r)});
    f.Call(qxl_Script_scr_map_path_delete_some_points, {CValue(r)});
    SubPaths(f, r, last, startType);
    Threat(f, r, g);
    Box(f, r, p);
    MainTypes(f, r, startType, walk, motorway);
    f.Self(mg_roads) = CValue(r + 1);
  }
  const int32_t roads = Int(f.Self(mg_roads).Get(), 0);
  if (roads >= 1) f.Call(qxl_Script_scr_bug_check_road, {CValue(roads - 1)});
  return true;
}

}  // namespace roads

// The body, run as the map; answers whether the closing line is printed.
QXL_SCRIPT(mapgen_add_path_as_map) {
  // Callers may leave out the sixth argument; -1 then tells Build to use the path it searches for.
  const CValue given = f.Arg(5).IsUndefined() ? CValue(-1) : f.Arg(5);
  f.Return(CValue(roads::Build(f, f.Arg(0), f.Arg(1), map_kit::Flag(f.Arg(2)), map_kit::Flag(f.Arg(3)),
                               map_kit::Flag(f.Arg(4)), given)));
}

QXL_SCRIPT(scr_map_add_path) {
  using namespace mapgen_kit;
  Debug(f, "scr_map_add_path start");
  bool end = true;
  // Build must run as the map because it reads and writes the map's own fields. The first failure
  // ends the walk and suppresses the closing line; with no map present, end stays true.
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    end = Flag(w.Call(qxl_Script_mapgen_add_path_as_map, {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3), f.Arg(4), f.Arg(5)}));
    if (!end) break;
  }
  if (end) Debug(f, "scr_map_add_path end");
}
GAME_BIND_SCRIPT(scr_map_add_path);

QXL_SCRIPT(scr_bug_check_road) {
  using namespace mapgen_kit;
  Debug(f, "scr_bug_check_road_start");
  const int32_t road = RoadIndex(f, f.Arg(0));
  if (road >= 0 && roads::g_remakes < roads::kMaxRemakes) {
    const CValue a = At(f, mg_road_dest_start, road), b = At(f, mg_road_dest_goal, road);
    const int32_t ia = Int(a), ib = Int(b);
    const double d = Dist(f, AtN(f, mg_dest_x, ia), AtN(f, mg_dest_y, ia), AtN(f, mg_dest_x, ib), AtN(f, mg_dest_y, ib));
    const double len = N(f, mgfn_path_get_length, {At(f, mg_road_path, road)});
    // A road longer than twice the straight distance between its ends is removed. For ends 200
    // apart, 400 is kept and 410 is not. The ends were read beforehand because the removal and the
    // remake both need them.
    if (Gt(len, 2 * d)) {
      f.Call(qxl_Script_scr_map_remove_path, {a, b});
      const bool isolated = Flag(f.Call(qxl_Script_scr_map_dest_is_isolated, {a})) ||
                            Flag(f.Call(qxl_Script_scr_map_dest_is_isolated, {b}));
      // The removed road is replaced just when an end would be cut off and more than 23 roads are
      // counted; otherwise it stays removed. The remake drops both forcing flags and ignores
      // blockers.
      if (isolated && SelfN(f, mg_roads) > 23) {
        roads::RemakeScope scope;
        f.Call(qxl_Script_scr_map_add_path, {a, b, CValue(false), CValue(false), CValue(true)});
      }
    }
  }
  Debug(f, "scr_bug_check_road_end");
}
GAME_BIND_SCRIPT(scr_bug_check_road);
