// The choice of the next road: which destinations one existing road away
// from the current one are available, committing a chosen road (either way
// along it) to the road controller and the destination globals, and the
// road-info legend's reset.
// Invariants: DEST_ID is dest_id[MAP_DEST_ID] after every selection; a road
// end whose road is gone never makes its far end available; roads are found
// by their engine path, not by the road number kept in the road end.
#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

namespace road_selection {

using namespace map_kit;

// Marks the far ends of the current destination's road ends (one list).
void MarkEnds(const CScriptFrame& f, int32_t d, const CVariableBinding& count, const CVariableBinding& paths,
              const CVariableBinding& goals) {
  const int32_t n = Int(Elem(f.Self(count).Get(), d), 0);
  const CValue ends = Elem(f.Self(paths).Get(), d), far = Elem(f.Self(goals).Get(), d);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t r = Int(Call(f, mcall_scr_map_path_get_road, {Elem(ends, i)}));
    const int32_t to = Int(Elem(far, i));
    if (to >= 0 && Flag(Elem(f.Self(mv_road_exists).Get(), r))) f.Self(mv_dest_available)[to] = CValue(true);
  }
}

}  // namespace road_selection

QXL_SCRIPT(map_set_connected_dests_as_map) {
  using namespace road_selection;
  f.Self(mv_rl_dest) = CValue(-1);
  f.Self(mv_rl_mode) = CValue("road_info");
  const int32_t n = Int(f.Self(mv_destinations).Get(), 0);
  for (int32_t d = 0; d < n; ++d) f.Self(mv_dest_available)[d] = CValue(false);
  const int32_t at = Int(f.Self(mv_dest_current).Get(), 0);
  MarkEnds(f, at, mv_dest_paths, mv_dest_path, mv_dest_path_goal);
  MarkEnds(f, at, mv_dest_paths_back, mv_dest_path_back, mv_dest_path_back_goal);
  f.Call(qxl_Script_scr_map_dests_update_icon_string);
}

QXL_SCRIPT(scr_map_set_connected_dests) {
  QXL_WITH(w, f, map_kit::Obj(f, "obj_map")) { w.Call(qxl_Script_map_set_connected_dests_as_map); }
}
GAME_BIND_SCRIPT(scr_map_set_connected_dests);

QXL_SCRIPT(scr_map_select_road) {
  using namespace road_selection;
  const CValue path = f.Arg(0);
  f.Self(mv_path_selected) = path;
  f.Self(mv_dest_locked) = CValue(true);
  const CValue legend = f.Self(mv_legend_button).Get();
  if (IsNumber(legend) && Num(legend, -1) >= 0 && f.Call(mfn_instance_exists, {legend}).Bool()) {
    f.Of(legend, mv_clicked) = CValue(false);
  }
  const CValue r = Call(f, mcall_scr_map_path_get_road, {path});
  const int32_t road = Int(r);
  const CValue g = Elem(f.Self(Flag(f.Self(mv_reverse_mode).Get()) ? mv_road_dest_start : mv_road_dest_goal).Get(), road);
  const CValue k = Elem(f.Self(mv_dest_id).Get(), Int(g));
  const CValue sound = Call(f, mcall_scr_get_random_asset_from_tag, {CValue("sfx_pen_circle")});
  Call(f, mcall_scr_sfx_play, {sound, CValue(false), CValue(false)});
  f.Self(mv_tr_button_dest) = Elem(f.Self(mv_dest_name).Get(), Int(g));
  if (Exists(f, "obj_road_controller")) {
    const CValue road_controller = Obj(f, "obj_road_controller");
    f.Of(road_controller, mv_road_id) = r;
    f.Of(road_controller, mv_dest_id) = k;
  }
  Global(mv_DEST_ID) = k;
  Global(mv_MAP_DEST_ID) = g;
  f.Self(mv_next_dest_string) = Elem(f.Self(mv_dest_name).Get(), Int(g));
  const int32_t at = Int(f.Self(mv_dest_current).Get(), 0);
  const CValue xs = f.Self(mv_dest_x).Get(), ys = f.Self(mv_dest_y).Get();
  const CValue dist = f.Call(mfn_point_distance, {Elem(xs, at), Elem(ys, at), Elem(xs, Int(g)), Elem(ys, Int(g))});
  f.Self(mv_next_dest_dist) = Call(f, mcall_scr_map_dist_calc_km, {dist});
  f.Self(mv_pen_marker_ii) = CValue(0);
  f.Self(mv_pen_marker_angle) = f.Call(mfn_irandom, {CValue(360)});
}
GAME_BIND_SCRIPT(scr_map_select_road);

QXL_SCRIPT(scr_map_rl_set_dest) {
  const CValue dest = f.Arg(0);
  QXL_WITH(w, f, map_kit::Obj(f, "obj_map")) {
    if (dest == CValue(-1)) {
      w.Self(mv_rl_mode) = CValue("road_info");
      w.Self(mv_rl_dest) = CValue(-1);
    }
  }
}
GAME_BIND_SCRIPT(scr_map_rl_set_dest);
