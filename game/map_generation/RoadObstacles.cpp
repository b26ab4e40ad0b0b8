// What steers a road search besides nature: the travellers along the roads
// already made (all but the ones near their road's ends), and blockers at
// every destination that is not an end of the road being searched.
// Invariants: the instances are collected before any is destroyed, so a
// destruction never shifts the walk; nothing here frees grid cells (the
// next road search clears the grid); destination blockers exist only
// between their making and the end of one search.
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace road_obstacles {

using namespace mapgen_kit;

// Every traveller, in the engine's instance order (a with block walks them
// once; asking instance_find for each in turn would walk the list again
// for every one).
std::vector<CValue> Travellers(const CScriptFrame& f) {
  const CValue obj = Obj(f, "obj_map_gen_traveller");
  std::vector<CValue> out;
  if (Num(obj, -1) < 0) return out;
  QXL_WITH(w, f, obj) { out.push_back(w.Call(mgfn_variable_instance_get, {w.SelfValue(), CValue("id")})); }
  return out;
}

}  // namespace road_obstacles

QXL_SCRIPT(scr_map_add_gen_travellers_to_grid) {
  using namespace road_obstacles;
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    const CValue grid = w.Self(mg_grid).Get();
    for (const CValue& t : Travellers(f)) {
      if (Flag(f.Of(t, mg_ignore).Get())) continue;
      f.Call(mgfn_mp_grid_add_instances, {grid, t, CValue(true)});
    }
  }
}
GAME_BIND_SCRIPT(scr_map_add_gen_travellers_to_grid);

QXL_SCRIPT(scr_map_remove_gen_travellers_for_road) {
  using namespace road_obstacles;
  const CValue road = f.Arg(0);
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    std::vector<CValue> gone;
    for (const CValue& t : Travellers(f)) {
      if (f.Of(t, mg_road_id).Get() == road) gone.push_back(t);
    }
    for (const CValue& t : gone) f.Call(mgfn_instance_destroy, {t});
  }
}
GAME_BIND_SCRIPT(scr_map_remove_gen_travellers_for_road);

QXL_SCRIPT(scr_map_add_temp_dest_blockers) {
  using namespace road_obstacles;
  const CValue start = f.Arg(0), goal = f.Arg(1);
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    const int32_t n = Int(w.Self(mg_destinations).Get(), 0);
    const CValue xs = w.Self(mg_dest_x).Get(), ys = w.Self(mg_dest_y).Get();
    const double depth = Num(w.Call(mgfn_variable_instance_get, {w.SelfValue(), CValue("depth")}));
    for (int32_t i = 0; i < n; ++i) {
      if (CValue(i) == start || CValue(i) == goal) continue;
      Make(f, "obj_map_temp_dest_blocker", Num(Elem(xs, i)), Num(Elem(ys, i)), depth);
    }
  }
}
GAME_BIND_SCRIPT(scr_map_add_temp_dest_blockers);

QXL_SCRIPT(scr_map_remove_temp_blockers) { road_kit::DestroyAll(f, "obj_map_temp_dest_blocker"); }
GAME_BIND_SCRIPT(scr_map_remove_temp_blockers);
