// Side-stop insertion: a road is cut at the middle point of its path, a new
// destination is made there with a kind chosen by the land around it, and
// the old road is replaced by two roads along the two halves.
// Invariants: both new roads contain the split point, so together they
// follow the old road point for point; a road that is gone, or whose ends
// are not live destinations, is left as it is (one debug line), so a bad
// call never removes a road without adding its two halves.
#include <string>

#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

namespace side_stops {

using namespace map_kit;

CValue Kind(const CScriptFrame& f, const char* key) { return Call(f, mcall_scr_dest_get_id, {CValue(key)}); }
CValue KindOf(const CScriptFrame& f, CArgs keys) { return Kind(f, Str(f, f.Call(mfn_choose, keys)).c_str()); }
bool Chance(const CScriptFrame& f, double p) { return Flag(Call(f, mcall_scr_percent_chance, {CValue(p)})); }

bool LiveDest(const CScriptFrame& f, const CValue& d) {
  const int32_t i = Int(d);
  return IsNumber(d) && i >= 0 && i < Int(f.Self(mv_destinations).Get(), 0) &&
         Flag(Elem(f.Self(mv_dest_exists).Get(), i));
}

// A road that can be split: it exists and joins two live destinations.
bool Splittable(const CScriptFrame& f, const CValue& road) {
  const int32_t r = Int(road);
  if (!IsNumber(road) || r < 0 || r >= Int(f.Self(mv_roads).Get(), 0)) return false;
  if (!Flag(Elem(f.Self(mv_road_exists).Get(), r))) return false;
  return LiveDest(f, Elem(f.Self(mv_road_dest_start).Get(), r)) &&
         LiveDest(f, Elem(f.Self(mv_road_dest_goal).Get(), r));
}

// The kind of the new side stop d by the land it stands in.
void ChooseKind(const CScriptFrame& f, int32_t d) {
  f.Self(mv_dest_id)[d] = KindOf(f, {"side_stop_gas", "side_stop_gas", "side_stop_camping_grounds",
                                     "side_stop_fruit_stand", "side_stop_garage", "side_stop_junkyard"});
  const CValue type = Elem(f.Self(mv_dest_type).Get(), d);
  if (IsText(type, "city")) {
    f.Self(mv_dest_id)[d] = KindOf(f, {"city_not_main_1", "city_not_main_2"});
  } else if (IsText(type, "mountain")) {
    f.Self(mv_dest_id)[d] = KindOf(f, {"side_stop_gas", "side_stop_honey_stand"});
  } else if (IsText(type, "desert")) {
    f.Self(mv_dest_id)[d] = KindOf(
        f, {"side_stop_gas_desert_church", "side_stop_motel_desert", "side_stop_gas_desert", "side_stop_gas_desert"});
    if (Chance(f, 20)) f.Self(mv_dest_id)[d] = Kind(f, "side_stop_junkyard");
  } else if (IsText(type, "forest")) {
    f.Self(mv_dest_id)[d] = Kind(f, "side_stop_gas_forest");
    // Each roll is its own; the last success wins.
    if (Chance(f, 10)) f.Self(mv_dest_id)[d] = Kind(f, "side_stop_gas_forest_church");
    if (Chance(f, 20)) f.Self(mv_dest_id)[d] = Kind(f, "side_stop_junkyard");
    if (Chance(f, 20)) f.Self(mv_dest_id)[d] = Kind(f, "side_stop_explore_forest");
  }
}

void Split(const CScriptFrame& f, const CValue& road) {
  if (!Splittable(f, road)) {
    f.Call(mfn_show_debug_message,
           {CValue(("scr_map_split_path_and_add_sidestop: no road to split: " + Str(f, road)).c_str())});
    return;
  }
  const int32_t r = Int(road);
  const CValue start = Elem(f.Self(mv_road_dest_start).Get(), r), goal = Elem(f.Self(mv_road_dest_goal).Get(), r);
  const CValue path = Elem(f.Self(mv_road_path).Get(), r);
  const CValue first = f.Call(mfn_path_duplicate, {path}), second = f.Call(mfn_path_duplicate, {path});
  const int32_t n = Int(f.Call(mfn_path_get_number, {path}), 0);
  const int32_t mid = Int(CValue(Round(f, n * 0.5)), 0);
  const CValue x = f.Call(mfn_path_get_point_x, {path, CValue(mid)});
  const CValue y = f.Call(mfn_path_get_point_y, {path, CValue(mid)});
  for (int32_t i = 0; i < mid; ++i) f.Call(mfn_path_delete_point, {second, CValue(0)});
  for (int32_t i = n - 1; i > mid; --i) f.Call(mfn_path_delete_point, {first, CValue(i)});
  const CValue startType = Elem(f.Self(mv_road_start_road_type).Get(), r);
  const bool motorway = IsText(startType, "motorway"), rough = IsText(startType, "rough");
  Call(f, mcall_scr_map_remove_path, {start, goal});
  Call(f, mcall_scr_map_add_dest, {x, y, CValue(false), CValue(true), CValue(true)});
  const int32_t d = Int(f.Self(mv_destinations).Get(), 0) - 1;
  Call(f, mcall_scr_destination_set_env_and_type, {CValue(d)});
  ChooseKind(f, d);
  f.Self(mv_dest_is_sidestop)[d] = CValue(true);
  f.Self(mv_dest_name)[d] = CValue(("R " + Str(f, CValue(d))).c_str());
  Call(f, mcall_scr_map_add_path, {start, CValue(d), CValue(motorway), CValue(rough), CValue(true), first});
  Call(f, mcall_scr_map_add_path, {CValue(d), goal, CValue(motorway), CValue(rough), CValue(true), second});
  f.Call(qxl_Script_scr_map_dests_update_icon_string);
}

}  // namespace side_stops

// The body, run as the map object.
QXL_SCRIPT(map_side_stop_split_as_map) { side_stops::Split(f, f.Arg(0)); }

QXL_SCRIPT(scr_map_split_path_and_add_sidestop) {
  const CValue road = f.Arg(0);
  QXL_WITH(w, f, map_kit::Obj(f, "obj_map")) { w.Call(qxl_Script_map_side_stop_split_as_map, {road}); }
}
GAME_BIND_SCRIPT(scr_map_split_path_and_add_sidestop);
