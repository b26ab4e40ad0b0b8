// The two per-road lists on the map object (the set of environments a road
// passes through, and its environment change points along the path), and
// the off-screen surfaces of the road controller's background layers.
// Invariant: a road's environment set never holds a name twice; each change
// point stores its position twice (the second copy is the save's).
#include "game/road/RoadScriptKit.h"

namespace road_env_lists {

using namespace road_scripts;

// Read afresh before each write: the row grows by one past its end.
template <typename Scope>
int32_t Count(Scope& w, const CVariableBinding& b, int32_t road) {
  return int32_t(Num(w.Self(b)[road].Get()));
}

}  // namespace road_env_lists

QXL_SCRIPT(scr_road_add_env_change) {
  using namespace road_env_lists;
  const int32_t road = f.Arg(0).Int();
  const CValue water = f.Arg(3).IsUndefined() ? CValue(false) : f.Arg(3);
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    w.Self(rs_road_env_change)[road][Count(w, rs_road_env_changes, road)] = f.Arg(1);
    w.Self(rs_road_env_change_pos)[road][Count(w, rs_road_env_changes, road)] = f.Arg(2);
    w.Self(rs_road_env_change_point)[road][Count(w, rs_road_env_changes, road)] = f.Arg(2);
    w.Self(rs_road_env_change_water)[road][Count(w, rs_road_env_changes, road)] = water;
    w.Self(rs_road_env_changes)[road] = CValue(Count(w, rs_road_env_changes, road) + 1);
  }
}

QXL_SCRIPT(scr_road_add_env) {
  using namespace road_env_lists;
  const int32_t road = f.Arg(0).Int();
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    bool found = false;
    const int32_t n = Count(w, rs_road_envs, road);
    for (int32_t i = 0; i < n; ++i) {
      if (Same(w.Self(rs_road_env)[road][i].Get(), f.Arg(1))) found = true;
    }
    if (!found) {
      w.Self(rs_road_env)[road][n] = f.Arg(1);
      w.Self(rs_road_envs)[road] = CValue(n + 1);
    }
  }
}

// On the road controller: each layer drawn through its own surface gets one
// of the GUI surfaces' size.
QXL_SCRIPT(scr_road_bg_setup) {
  using namespace road_env_lists;
  const int32_t layers = int32_t(R(f, rs_bg_layers));
  for (int32_t i = 0; i < layers; ++i) {
    if (Flag(At(f, rs_bg_layer_has_surf, i))) {
      f.Self(rs_bg_layer_surf)[i] = f.Call(rfn_surface_create, {CValue(480), CValue(270)});
    }
  }
}

RS_BIND_SCRIPT(scr_road_add_env_change)
RS_BIND_SCRIPT(scr_road_add_env)
RS_BIND_SCRIPT(scr_road_bg_setup)
