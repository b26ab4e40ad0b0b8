// Roads found by their ends or by their engine path, and taken off the map.
// Invariants: a road joins a and b exactly when one of a's ends (outgoing
// or incoming) names b; removal drops the road's two ends, keeps the other
// ends in their order, marks the record gone (never deletes it or reuses
// its number) and rebuilds the road grid from the general blockers and the
// remaining travellers; an index that names no destination finds nothing
// and no list is read at it.
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace road_lookup {

using namespace mapgen_kit;

struct End {
  CValue path, other, road;
};

// Keeps the ends of list `paths`/`others`/`roads`[d] whose path is not
// `path`, in order, at positions 0 .. kept - 1; returns the count kept.
int32_t Keep(const CScriptFrame& f, int32_t d, const CValue& path, const CVariableBinding& count,
             const CVariableBinding& paths, const CVariableBinding& others, const CVariableBinding& roads) {
  const int32_t n = Int(At(f, count, d), 0);
  std::vector<End> kept;
  for (int32_t k = 0; k < n; ++k) {
    const CValue p = At2(f, paths, d, k);
    if (p == path) continue;
    kept.push_back({p, At2(f, others, d, k), At2(f, roads, d, k)});
  }
  for (size_t k = 0; k < kept.size(); ++k) {
    f.Self(paths)[d][int32_t(k)] = kept[k].path;
    f.Self(others)[d][int32_t(k)] = kept[k].other;
    f.Self(roads)[d][int32_t(k)] = kept[k].road;
  }
  f.Self(count)[d] = CValue(int32_t(kept.size()));
  return int32_t(kept.size());
}

// The path of a's last outgoing end to b, or -1.
CValue OutgoingTo(const CScriptFrame& f, int32_t a, const CValue& b) {
  CValue path(-1);
  const int32_t n = Int(At(f, mg_dest_paths, a), 0);
  for (int32_t i = 0; i < n; ++i) {
    if (At2(f, mg_dest_path_goal, a, i) == b) path = At2(f, mg_dest_path, a, i);
  }
  return path;
}

void Remove(const CScriptFrame& f, const CValue& aArg, const CValue& bArg) {
  const int32_t a = DestIndex(f, aArg), b = DestIndex(f, bArg);
  int32_t start = a, goal = b;
  CValue path(-1);
  if (a >= 0) path = OutgoingTo(f, a, bArg);
  if (path == CValue(-1) && b >= 0) {
    path = OutgoingTo(f, b, aArg);
    if (path != CValue(-1)) start = b, goal = a;
  }
  if (path == CValue(-1)) {
    Debug(f, "No path to remove between dest_" + S(f, aArg) + " and dest_" + S(f, bArg));
    return;
  }
  Keep(f, start, path, mg_dest_paths, mg_dest_path, mg_dest_path_goal, mg_dest_path_road_id);
  if (goal >= 0) {
    Keep(f, goal, path, mg_dest_paths_back, mg_dest_path_back, mg_dest_path_back_goal, mg_dest_path_back_road_id);
  }
  const CValue road = f.Call(qxl_Script_scr_map_path_get_road, {path});
  if (road != CValue(-1)) f.Self(mg_road_exists)[Int(road)] = CValue(false);
  f.Call(qxl_Script_scr_map_remove_gen_travellers_for_road, {road});
  const CValue grid = f.Self(mg_grid).Get();
  f.Call(mgfn_mp_grid_clear_all, {grid});
  f.Call(mgfn_mp_grid_add_instances, {grid, Obj(f, "obj_map_blocker"), CValue(false)});
  f.Call(qxl_Script_scr_map_add_gen_travellers_to_grid);
}

}  // namespace road_lookup

QXL_SCRIPT(scr_map_path_exists) {
  using namespace mapgen_kit;
  const int32_t a = DestIndex(f, f.Arg(0));
  const CValue b = f.Arg(1);
  bool found = false;
  if (a >= 0) {
    const int32_t out = Int(At(f, mg_dest_paths, a), 0), in = Int(At(f, mg_dest_paths_back, a), 0);
    for (int32_t j = 0; j < out; ++j) found = found || At2(f, mg_dest_path_goal, a, j) == b;
    for (int32_t j = 0; j < in; ++j) found = found || At2(f, mg_dest_path_back_goal, a, j) == b;
  }
  f.Return(CValue(found));
}
GAME_BIND_SCRIPT(scr_map_path_exists);

QXL_SCRIPT(scr_map_path_get_road) {
  using namespace mapgen_kit;
  const CValue map = Obj(f, "obj_map");
  int32_t road = -1;
  if (map_kit::Exists(f, "obj_map")) {
    const int32_t roads = Int(f.Of(map, mg_roads).Get(), 0);
    const CValue paths = f.Of(map, mg_road_path).Get();
    for (int32_t i = 0; i < roads; ++i) {
      if (Elem(paths, i) == f.Arg(0)) road = i;
    }
  }
  f.Return(CValue(road));
}
GAME_BIND_SCRIPT(scr_map_path_get_road);

// The body of the removal, run as the map.
QXL_SCRIPT(mapgen_remove_path_as_map) { road_lookup::Remove(f, f.Arg(0), f.Arg(1)); }

QXL_SCRIPT(scr_map_remove_path) {
  using namespace mapgen_kit;
  const CValue a = f.Arg(0), b = f.Arg(1);
  Debug(f, "remove_path_start");
  QXL_WITH(w, f, Obj(f, "obj_map")) { w.Call(qxl_Script_mapgen_remove_path_as_map, {a, b}); }
  Debug(f, "remove_path end");
}
GAME_BIND_SCRIPT(scr_map_remove_path);
