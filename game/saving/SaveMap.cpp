// The world map of the run: the places, the special places, the scenery of
// the paper map and the legend at the save's start, then one road a step
// while the save controller steps the save, and the pen drawing as a picture.
// Invariant: both writers only add keys to the open INI; a road's details
// are written only while the end marker is absent from it.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestScripts.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"

namespace save_map {
using namespace save_kit;

// Element i of an array field of the with block's self (undefined past its end).
CValue At(const CWith& w, const CVariableBinding& field, int i) {
  const CValue a = w.Self(field);
  // The bound is tested before the indexing, so a count field larger than its array gives
  // undefined values instead of a read past the end: with three elements, i = 3 returns CValue().
  return i >= 0 && i < a.Length() ? a[i] : CValue();
}
CValue At(const CWith& w, const CVariableBinding& field, int i, int j) {
  const CValue a = At(w, field, i);
  return j >= 0 && j < a.Length() ? a[j] : CValue();
}

void Place(const CScriptFrame& f, const CWith& w, int i) {
  Text(f, "map", Key("dest_type_", i), At(w, sv_dest_type, i));
  // The id is written as the text the devname script gives for it, not as the number held in
  // memory, so a reader of this key gets a name and has to look the id up again.
  Text(f, "map", Key("dest_id_", i),
       CallScript(f, svcall_scr_dest_get_devname, qxl_Script_scr_dest_get_devname, {At(w, sv_dest_id, i)}));
  Real(f, "map", Key("dest_x_", i), At(w, sv_dest_x, i));
  Real(f, "map", Key("dest_y_", i), At(w, sv_dest_y, i));
  Real(f, "map", Key("dest_hidden_", i), At(w, sv_dest_hidden, i));
  Text(f, "map", Key("dest_name_", i), At(w, sv_dest_name, i));
  Real(f, "map", Key("dest_is_goal_", i), At(w, sv_dest_is_goal, i));
  Real(f, "map", Key("dest_is_sidestop_", i), At(w, sv_dest_is_sidestop, i));
  Real(f, "map", Key("dest_exists_", i), At(w, sv_dest_exists, i));
  Text(f, "map", Key("dest_road_type_", i), At(w, sv_dest_road_type, i));
  Text(f, "map", Key("dest_env_", i), At(w, sv_dest_env, i));
  Real(f, "map", Key("dest_bgset_", i), At(w, sv_dest_bgset, i));
  for (int c = 0; c < 3; ++c) {
    // The key and the array take the indices in opposite order: the key has the coast slot first,
    // the array has the place first. For c = 1 and i = 4 the key is dest_coast_1_4 and the value
    // is element 1 of row 4.
    Real(f, "map", "dest_coast_" + std::to_string(c) + "_" + std::to_string(i), At(w, sv_dest_coast, i, c));
  }
  // The text a place shows on the map is made again when it is drawn.
  Text(f, "map", Key("dest_map_text_", i), CValue("none"));
}

// The paper map's scenery of one kind: each instance's place, frame, turn and size.
void Scenery(const CScriptFrame& f, const char* object, const char* count, const std::string& prefix, bool blend) {
  const CValue kind = Obj(f, object);
  // A negative object value counts as no instances and is not passed to instance_number; the count
  // key is then still written, as 0, and the loop does nothing.
  const int n = kind.Real() < 0 ? 0 : int(Num(f.Call(svfn_instance_number, {kind}), 0));
  Real(f, "map", count, CValue(n));
  for (int k = 0; k < n; ++k) {
    // k is only a position in the instance enumeration during this save, not a lasting identity.
    // The keys of one instance share the same k, which is what ties its position, frame, angle and
    // scale together.
    const CValue o = f.Call(svfn_instance_find, {kind, CValue(k)});
    Real(f, "map", Key((prefix + "_x_").c_str(), k), Builtin(f, o, "x"));
    Real(f, "map", Key((prefix + "_y_").c_str(), k), Builtin(f, o, "y"));
    Real(f, "map", Key((prefix + "_ii_").c_str(), k), Builtin(f, o, "image_index"));
    Real(f, "map", Key((prefix + "_angle_").c_str(), k), Builtin(f, o, "image_angle"));
    Real(f, "map", Key((prefix + "_scale_").c_str(), k), Builtin(f, o, "image_xscale"));
    // Only the mountain call passes blend as true, so the other four kinds get no blend keys.
    if (blend) Real(f, "map", Key((prefix + "_blend_").c_str(), k), Builtin(f, o, "image_blend"));
  }
}

}  // namespace save_map

// Called from scr_save_game_start when the save is not the end of a run. It writes the number of
// roads but none of their data; the start script hands the road count to the save controller, and
// scr_save_map_iterative writes a single road per call.
QXL_SCRIPT(scr_save_map) {
  using namespace save_kit;
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    Real(f, "map", "dest_current", w.Self(sv_dest_current));
    for (int i = 0; i < Num(w.Self(sv_destinations), 0); ++i) save_map::Place(f, w, i);
    Real(f, "map", "destinations", w.Self(sv_destinations));
    Real(f, "map", "special_dests", w.Self(sv_special_dests));
    for (int j = 0; j < Num(w.Self(sv_special_dests), 0); ++j) {
      Real(f, "map", Key("special_dest_", j), save_map::At(w, sv_special_dest, j));
    }
    Real(f, "map", "mountain_road", w.Self(sv_mountain_road));
    save_map::Scenery(f, "obj_map_lake", "lakes", "lake", false);
    save_map::Scenery(f, "obj_map_forest", "forests", "forest", false);
    save_map::Scenery(f, "obj_map_desert", "deserts", "desert", false);
    save_map::Scenery(f, "obj_map_mountain", "mountains", "mountain", true);
    save_map::Scenery(f, "obj_map_city", "cities", "city", false);
    Real(f, "map", "roads", w.Self(sv_roads));
    Real(f, "map", "ic_legend_icons", w.Self(sv_ic_legend_icons));
    Real(f, "map", "ic_legend_expanded", w.Self(sv_ic_legend_expanded));
    for (int j = 0; j < Num(w.Self(sv_ic_legend_icons), 0); ++j) {
      Real(f, "map", Key("ic_legend_icon_active_", j), save_map::At(w, sv_ic_legend_icon_active, j));
    }
    const CValue pen = w.Self(sv_pen_marker_sprite);
    // The number test comes first, so sprite_exists is asked only about a numeric handle. Without
    // a live sprite no picture is written; with one, frame 0 goes to a file of its own, outside
    // the INI text.
    if (IsNumber(pen) && f.Call(svfn_sprite_exists, {pen}).Bool()) {
      f.Call(svfn_sprite_save, {pen, CValue(0), CValue("pen_marker_sprite.png")});
    }
  }
}

QXL_SCRIPT(scr_save_map_iterative) {
  using namespace save_kit;
  const int road = int(Num(f.Arg(0), 0));
  const std::string r = std::to_string(road);
  auto key = [&](const char* prefix) { return prefix + r; };
  // The road comes first, then the item: for road 7, key("road_start_") gives road_start_7 and
  // key2("road_px_", 3) gives road_px_7_3.
  auto key2 = [&](const char* prefix, int j) { return prefix + r + "_" + std::to_string(j); };
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    using save_map::At;
    Real(f, "map", key("road_start_"), At(w, sv_road_dest_start, road));
    Real(f, "map", key("road_goal_"), At(w, sv_road_dest_goal, road));
    Text(f, "map", key("road_name_"), At(w, sv_road_name, road));
    Text(f, "map", key("road_start_road_type_"), At(w, sv_road_start_road_type, road));
    Text(f, "map", key("road_end_road_type_"), At(w, sv_road_end_road_type, road));
    Real(f, "map", key("road_dmin_"), At(w, sv_road_dmin, road));
    Real(f, "map", key("road_dmax_"), At(w, sv_road_dmax, road));
    Real(f, "map", key("road_hidden_"), At(w, sv_road_hidden, road));
    Real(f, "map", key("road_industry_"), At(w, sv_road_industry, road));
    Real(f, "map", key("road_exists_"), At(w, sv_road_exists, road));
    // scr_save_game_end sets this key to 1 when it closes the save, and the default of 0 covers a
    // key not yet there. The continue ends the pass for this map object, so all the detail keys
    // below are skipped together while the basic keys above are written either way.
    if (ReadReal(f, "map", "path_details_saved", 0) > 0.5) continue;
    Real(f, "map", key("road_side_stops_"), At(w, sv_road_side_stops, road));
    for (int j = 0; j < Num(At(w, sv_road_side_stops, road), 0); ++j) {
      Real(f, "map", key2("road_side_stop_pos_", j), At(w, sv_road_side_stop_pos, road, j));
    }
    // The value is kept raw because it may be undefined, text or negative. The tests below run
    // left to right, so path_exists is asked only about a value that passed the others.
    const CValue path = At(w, sv_road_path, road);
    // A road has its path; a missing one (-1) has no points.
    const bool drawn = !path.IsUndefined() && path.Text() == nullptr && !(IsNumber(path) && path.Real() < 0) &&
                       f.Call(svfn_path_exists, {path}).Bool();
    const int points = drawn ? int(Num(f.Call(svfn_path_get_number, {path}), 0)) : 0;
    // A road without a usable path writes 0 here and no point keys, and neither path_get_number
    // nor the point functions are called for it.
    Real(f, "map", key("road_pn_"), CValue(points));
    for (int j = 0; j < points; ++j) {
      Real(f, "map", key2("road_px_", j), f.Call(svfn_path_get_point_x, {path, CValue(j)}));
      Real(f, "map", key2("road_py_", j), f.Call(svfn_path_get_point_y, {path, CValue(j)}));
    }
    // These two keys repeat the fields already written as road_start_road_type_ and
    // road_end_road_type_, but as part of the details behind the marker test. A change to how
    // either field is stored has to be made in both places.
    Text(f, "map", key("road_start_rt_"), At(w, sv_road_start_road_type, road));
    Text(f, "map", key("road_end_rt_"), At(w, sv_road_end_road_type, road));
    Real(f, "map", key("road_env_changes_"), At(w, sv_road_env_changes, road));
    for (int j = 0; j < Num(At(w, sv_road_env_changes, road), 0); ++j) {
      Text(f, "map", key2("road_env_change_", j), At(w, sv_road_env_change, road, j));
      Real(f, "map", key2("road_env_change_pos_", j), At(w, sv_road_env_change_pos, road, j));
      Real(f, "map", key2("road_env_change_point_", j), At(w, sv_road_env_change_point, road, j));
      Real(f, "map", key2("road_env_change_water_", j), At(w, sv_road_env_change_water, road, j));
    }
    Real(f, "map", key("road_type_changes_"), At(w, sv_road_type_changes, road));
    for (int j = 0; j < Num(At(w, sv_road_type_changes, road), 0); ++j) {
      Text(f, "map", key2("road_type_change_", j), At(w, sv_road_type_change, road, j));
      Real(f, "map", key2("road_type_change_point_", j), At(w, sv_road_type_change_point, road, j));
      Real(f, "map", key2("road_type_change_pos_", j), At(w, sv_road_type_change_pos, road, j));
    }
    // The key spelling is part of the saved format: the count and the type use "subpath", the
    // start and end use "sub_path". A reader has to use exactly these forms.
    Real(f, "map", key("road_subpaths_"), At(w, sv_road_sub_paths, road));
    for (int j = 0; j < Num(At(w, sv_road_sub_paths, road), 0); ++j) {
      Text(f, "map", key2("road_subpath_type_", j), At(w, sv_road_sub_path_type, road, j));
      Real(f, "map", key2("road_sub_path_start_", j), At(w, sv_road_sub_path_start, road, j));
      Real(f, "map", key2("road_sub_path_end_", j), At(w, sv_road_sub_path_end, road, j));
    }
    Text(f, "map", key("road_type_main_"), At(w, sv_road_type_main, road));
    Text(f, "map", key("road_type_second_"), At(w, sv_road_type_second, road));
  }
}

SAVE_BIND_SCRIPT(scr_save_map)
SAVE_BIND_SCRIPT(scr_save_map_iterative)
