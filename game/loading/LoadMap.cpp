// The world map of a saved run, put back on the map object: the places, the
// special-place slots, the roads with their engine paths, change lists and
// typed sub paths, each road's two ends in the places' road lists, the
// paper map's scenery, the legend and the pen drawing; then the map is done.
// Invariant: the loader only adds to what exists (paths, instances, list
// entries); each road's path handle is the one shared by the road and both
// of its ends, and a place's outgoing and incoming lists hold their roads in
// increasing road index. A road whose ends are not loaded places gets no
// list entries and no travellers, and the load goes on.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestScripts.h"
#include "game/loading/LoadKit.h"
#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenScripts.h"

namespace load_map {
using namespace load_kit;

// The two marker sprites map generation gives a place: the small dot, and
// the large one for a kind of five options or more.
constexpr double kMarkerSmall = 3332, kMarkerLarge = 3335;
// A road's engine path: the engine's highest precision, a smooth curve.
constexpr double kPathPrecision = 8, kPathSmooth = 1, kPointSpeed = 100;

// Fixes the section to "map", so the keys in this namespace are given without it.
double R(const CScriptFrame& f, const std::string& key, double fallback) { return ReadReal(f, "map", key, fallback); }
CValue T(const CScriptFrame& f, const std::string& key, const char* fallback) {
  return ReadText(f, "map", key, fallback);
}
// Counts and ids kept on the map object come back through this, with 0 as the fallback, so a count
// that is not a number gives a loop no passes.
double N(const CValue& v) { return Num(v, 0); }

// Fills entry i of the place lists. The iterative form takes the kind as a number and does not
// touch the side-stop, hidden, coast and draw entries, so those keep whatever the map object
// already has. Must run for a place before any road is loaded, because Ends appends to the lists
// whose counts are reset here.
void Place(const CScriptFrame& f, int i, bool iterative) {
  f.Self(ldr_dest_is_goal)[i] = CValue(On(R(f, Key("dest_is_goal_", i), 0)));
  if (!iterative) f.Self(ldr_dest_is_sidestop)[i] = CValue(On(R(f, Key("dest_is_sidestop_", i), 0)));
  f.Self(ldr_dest_part)[i] = CValue(0);
  f.Self(ldr_dest_name)[i] = T(f, Key("dest_name_", i), "name not loaded");
  f.Self(ldr_dest_type)[i] = T(f, Key("dest_type_", i), "city");
  if (iterative) {
    // The number is stored without a table lookup; the marker choice below checks it against the
    // options list before using it as an index.
    f.Self(ldr_dest_id)[i] = CValue(R(f, Key("dest_id_", i), 0));
  } else {
    // The full form saves the kind by name, so the id is looked up in the table of the running
    // game and does not depend on the numbering at the time of saving.
    const CValue name = T(f, Key("dest_id_", i), "side_stop_gas");
    const CValue id = CallScript(f, ldrcall_scr_dest_get_id, qxl_Script_scr_dest_get_id, {name});
    // A kind the table has lost loads as kind 3, as the generator's default place.
    f.Self(ldr_dest_id)[i] = IsNumber(id) && id.Real() != -1 ? id : CValue(3);
  }
  f.Self(ldr_dest_x)[i] = CValue(R(f, Key("dest_x_", i), 0));
  f.Self(ldr_dest_y)[i] = CValue(R(f, Key("dest_y_", i), 0));
  if (!iterative) f.Self(ldr_dest_hidden)[i] = CValue(On(R(f, Key("dest_hidden_", i), 0)));
  // The default is 1, unlike the other flags here: a place without this key counts as existing.
  f.Self(ldr_dest_exists)[i] = CValue(On(R(f, Key("dest_exists_", i), 1)));
  f.Self(ldr_dest_road_type)[i] = T(f, Key("dest_road_type_", i), "country");
  f.Self(ldr_dest_map_text)[i] = T(f, Key("dest_map_text_", i), "load_error");
  f.Self(ldr_dest_env)[i] = T(f, Key("dest_env_", i), "country");
  f.Self(ldr_dest_bgset)[i] = CValue(R(f, Key("dest_bgset_", i), -1));
  if (!iterative) {
    for (int c = 0; c < 3; ++c) {
      // The coast index comes before the place index in the key, the reverse of the array: for
      // place 4 and c = 1 the key is "dest_coast_1_4" and the value goes to [4][1].
      const std::string key = "dest_coast_" + std::to_string(c) + "_" + std::to_string(i);
      f.Self(ldr_dest_coast)[i][c] = CValue(On(R(f, key, 0)));
    }
    f.Self(ldr_dest_draw)[i] = CValue(false);
  }
  // These two counts are also the next free slots that Ends writes to, so they start at zero and
  // grow as roads join; they are not read from the file.
  f.Self(ldr_dest_paths)[i] = CValue(0);
  f.Self(ldr_dest_paths_back)[i] = CValue(0);
  f.Self(ldr_dest_pins)[i] = CValue(0);
  f.Self(ldr_dest_available)[i] = CValue(false);
  f.Self(ldr_dest_sprite)[i] = CValue(kMarkerSmall);
  if (Exists(f, "obj_destination_list")) {
    const CValue options = Field(f, Obj(f, "obj_destination_list"), "dest_options");
    const CValue id = f.Self(ldr_dest_id)[i];
    // An id that is fractional, negative or past the end of the options gives -1, and the place
    // keeps the small marker set above.
    const int kind = IndexIn(N(id), options.Length());
    if (kind >= 0 && N(options[kind]) > 4) f.Self(ldr_dest_sprite)[i] = CValue(kMarkerLarge);
  }
}

// Creates a new engine path from the saved points, in their saved order, and returns its handle.
// Nothing here deletes it, and the road and both its ends store the same handle, so deleting it
// through one of them leaves the others with a dead handle.
CValue Path(const CScriptFrame& f, int i) {
  const CValue path = f.Call(ldrfn_path_add);
  // The cap applies to points too: a road_pn_ of 1500 adds only the first 1000.
  const double points = Passes(R(f, Key("road_pn_", i), 0));
  for (int j = 0; j < points; ++j) {
    const double x = R(f, Key("road_px_", i, j), 0), y = R(f, Key("road_py_", i, j), 0);
    f.Call(ldrfn_path_add_point, {path, CValue(x), CValue(y), CValue(kPointSpeed)});
  }
  // Precision, kind and closing must be set before Road measures the path: a smooth curve and
  // straight segments through the same points differ in length, and a closed path would add the
  // way back to the start.
  f.Call(ldrfn_path_set_precision, {path, CValue(kPathPrecision)});
  f.Call(ldrfn_path_set_kind, {path, CValue(kPathSmooth)});
  f.Call(ldrfn_path_set_closed, {path, CValue(false)});
  return path;
}

// Loads two separate sets of parallel lists, environment changes and road type changes. Within a
// set, index j in each list describes the same change, so an entry added or removed in one must be
// matched in the others.
void Changes(const CScriptFrame& f, int i) {
  f.Self(ldr_road_env_changes)[i] = CValue(R(f, Key("road_env_changes_", i), 0));
  for (int j = 0; j < Passes(N(f.Self(ldr_road_env_changes)[i])); ++j) {
    f.Self(ldr_road_env_change)[i][j] = T(f, Key("road_env_change_", i, j), "none");
    f.Self(ldr_road_env_change_pos)[i][j] = CValue(R(f, Key("road_env_change_pos_", i, j), 0));
    f.Self(ldr_road_env_change_point)[i][j] = CValue(R(f, Key("road_env_change_point_", i, j), 0));
    f.Self(ldr_road_env_change_water)[i][j] = CValue(On(R(f, Key("road_env_change_water_", i, j), 0)));
  }
  f.Self(ldr_road_type_changes)[i] = CValue(R(f, Key("road_type_changes_", i), 0));
  for (int j = 0; j < Passes(N(f.Self(ldr_road_type_changes)[i])); ++j) {
    f.Self(ldr_road_type_change)[i][j] = T(f, Key("road_type_change_", i, j), "none");
    f.Self(ldr_road_type_change_point)[i][j] = CValue(R(f, Key("road_type_change_point_", i, j), 0));
    f.Self(ldr_road_type_change_pos)[i][j] = CValue(R(f, Key("road_type_change_pos_", i, j), 0));
  }
}

// Unlike the change lists, the count is not copied from the file: it is set to zero and each saved
// sub path is handed to the script with the road's index, its type and its two bounds. The key
// spellings differ, "road_subpath" for the count and type but "road_sub_path" for the bounds, and
// must stay as they are to match the saved file.
void SubPaths(const CScriptFrame& f, int i) {
  f.Self(ldr_road_sub_paths)[i] = CValue(0);
  const double count = Passes(R(f, Key("road_subpaths_", i), 0));
  for (int k = 0; k < count; ++k) {
    const CValue type = T(f, Key("road_subpath_type_", i, k), "country");
    const double first = R(f, Key("road_sub_path_start_", i, k), 0);
    const double last = R(f, Key("road_sub_path_end_", i, k), 0);
    CallScript(f, ldrcall_scr_map_road_add_sub_path, qxl_Script_scr_map_road_add_sub_path,
               {CValue(i), type, CValue(first), CValue(last)});
  }
}

// The road's two ends join the outgoing list of its start and the incoming
// list of its goal; false (and nothing joined) when either is not a place.
bool Ends(const CScriptFrame& f, int i, double s, double g, const CValue& path) {
  const double places = N(f.Self(ldr_destinations));
  // Both ends are checked before anything is written, so a road is never joined at one end only.
  // With 12 places, 11 is accepted, while 12, -1 and 2.5 each give -1.
  const int a = IndexIn(s, places), b = IndexIn(g, places);
  if (a < 0 || b < 0) {
    Report("load map: road " + std::to_string(i) + " joins no loaded place; its ends are skipped");
    return false;
  }
  // The old count is the slot to fill: a place with two outgoing roads puts the third at [a][2]
  // and its count becomes 3.
  const int m = int(N(f.Self(ldr_dest_paths)[a]));
  f.Self(ldr_dest_path)[a][m] = path;
  f.Self(ldr_dest_path_goal)[a][m] = CValue(g);
  f.Self(ldr_dest_path_road_id)[a][m] = CValue(i);
  f.Self(ldr_dest_paths)[a] = CValue(m + 1);
  const int n = int(N(f.Self(ldr_dest_paths_back)[b]));
  f.Self(ldr_dest_path_back)[b][n] = path;
  // The incoming entry points back to the start. For road 7 from place 2 to place 5, place 2 gets
  // goal 5, place 5 gets back goal 2, and both entries carry road id 7.
  f.Self(ldr_dest_path_back_goal)[b][n] = CValue(s);
  f.Self(ldr_dest_path_back_road_id)[b][n] = CValue(i);
  f.Self(ldr_dest_paths_back)[b] = CValue(n + 1);
  return true;
}

// Computes the rectangle around the path's defining points, not around positions sampled along the
// curve. Points (10,40), (30,20) and (25,60) give left 10, right 30, top 20 and bottom 60; top is
// the smaller y because y grows downwards.
void Box(const CScriptFrame& f, int i, const CValue& path) {
  // The box starts from a position on the path itself; starting from zero would stretch the box of
  // every road away from the origin back to it.
  double left = N(f.Call(ldrfn_path_get_x, {path, CValue(0)})), top = N(f.Call(ldrfn_path_get_y, {path, CValue(0)}));
  double right = left, bottom = top;
  const int points = int(N(f.Call(ldrfn_path_get_number, {path})));
  for (int n = 0; n < points; ++n) {
    const double x = N(f.Call(ldrfn_path_get_point_x, {path, CValue(n)}));
    const double y = N(f.Call(ldrfn_path_get_point_y, {path, CValue(n)}));
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  f.Self(ldr_road_left)[i] = CValue(left);
  f.Self(ldr_road_right)[i] = CValue(right);
  f.Self(ldr_road_top)[i] = CValue(top);
  f.Self(ldr_road_bottom)[i] = CValue(bottom);
}

// Loads road i in dependency order: the path first, since length, ends and box need it, and the
// travellers last, once the road's other fields are filled. The places must already be loaded,
// because Ends checks against their count and appends to their lists.
void Road(const CScriptFrame& f, int i, double multiplier) {
  const double s = R(f, Key("road_start_", i), 0), g = R(f, Key("road_goal_", i), 0);
  // Start and goal are stored as read, even when they name no place; the check is left to Ends,
  // which decides only about the lists and the travellers.
  f.Self(ldr_road_dest_start)[i] = CValue(s);
  f.Self(ldr_road_dest_goal)[i] = CValue(g);
  f.Self(ldr_road_name)[i] = T(f, Key("road_name_", i), "no name");
  f.Self(ldr_road_dmin)[i] = CValue(R(f, Key("road_dmin_", i), 1));
  f.Self(ldr_road_dmax)[i] = CValue(R(f, Key("road_dmax_", i), 1));
  f.Self(ldr_road_hidden)[i] = CValue(On(R(f, Key("road_hidden_", i), 0)));
  f.Self(ldr_road_industry)[i] = CValue(R(f, Key("road_industry_", i), -1));
  const CValue path = Path(f, i);
  f.Self(ldr_road_path)[i] = path;
  // The stored length is the path's length scaled by the multiplier, and the kilometres are worked
  // out from that scaled value: a path of 1200 at 0.5 is stored as 600, and a result of 41.9 km is
  // kept as 41.
  const double length = N(f.Call(ldrfn_path_get_length, {path})) * multiplier;
  f.Self(ldr_road_length)[i] = CValue(length);
  const CValue km = CallScript(f, ldrcall_scr_map_dist_calc_km, qxl_Script_scr_map_dist_calc_km, {CValue(length)});
  f.Self(ldr_road_length_km)[i] = CValue(std::floor(N(km)));
  f.Self(ldr_road_side_stops)[i] = CValue(0);
  Changes(f, i);
  f.Self(ldr_road_start_road_type)[i] = T(f, Key("road_start_road_type_", i), "country");
  f.Self(ldr_road_end_road_type)[i] = T(f, Key("road_end_road_type_", i), "country");
  f.Self(ldr_road_exists)[i] = CValue(On(R(f, Key("road_exists_", i), 1)));
  SubPaths(f, i);
  const CValue main = T(f, Key("road_type_main_", i), "country");
  f.Self(ldr_road_type_main)[i] = main;
  // Main and second type are kept both as text and as an id. Only the text is saved; the id is
  // looked up on load, so it fits the road types of the running game.
  f.Self(ldr_road_type_main_id)[i] =
      CallScript(f, ldrcall_scr_map_get_road_type_id, qxl_Script_scr_map_get_road_type_id, {main});
  const CValue second = T(f, Key("road_type_second_", i), "country");
  f.Self(ldr_road_type_second)[i] = second;
  f.Self(ldr_road_type_second_id)[i] =
      CallScript(f, ldrcall_scr_map_get_road_type_id, qxl_Script_scr_map_get_road_type_id, {second});
  f.Self(ldr_road_highlight)[i] = CValue(false);
  // The result is kept for later because the box is needed for unjoined roads as well.
  const bool joined = Ends(f, i, s, g, path);
  Box(f, i, path);
  f.Self(ldr_road_draw)[i] = CValue(false);
  if (joined) {
    CallScript(f, ldrcall_scr_map_road_create_travellers, qxl_Script_scr_map_road_create_travellers, {CValue(i)});
  }
}

// One sort of scenery: the key holding its count, the object to create, the prefix of its
// per-instance keys, and whether a blend colour is saved with it.
struct Kind {
  const char* count;
  const char* object;
  const char* prefix;
  bool blend;
};
// A new sort needs only a row here, provided its saved keys follow the same pattern, such as
// "lake_x_" and "lake_scale_". Row order is also the order of creation.
const Kind kKinds[] = {{"lakes", "obj_map_lake", "lake", false},
                       {"forests", "obj_map_forest", "forest", false},
                       {"deserts", "obj_map_desert", "desert", false},
                       {"mountains", "obj_map_mountain", "mountain", true},
                       {"cities", "obj_map_city", "city", false}};

// Creates the scenery instances from the table. Their handles are not stored on the map object,
// and the counts come straight from the file, so the zeros that Load puts in its forests and
// cities fields do not affect this.
void Scenery(const CScriptFrame& f) {
  for (const Kind& kind : kKinds) {
    const double count = Passes(R(f, kind.count, 0));
    const CValue object = Obj(f, kind.object);
    const std::string p = kind.prefix;
    for (int n = 0; n < count; ++n) {
      const double x = R(f, Key((p + "_x_").c_str(), n), 0), y = R(f, Key((p + "_y_").c_str(), n), 0);
      // A data file without the object has nothing to make.
      if (object.Real() < 0) continue;
      const CValue o = f.Call(ldrfn_instance_create_depth, {CValue(x), CValue(y), CValue(-1), object});
      SetBuiltin(f, o, "image_index", CValue(R(f, Key((p + "_ii_").c_str(), n), 0)));
      SetBuiltin(f, o, "image_angle", CValue(R(f, Key((p + "_angle_").c_str(), n), 0)));
      // One saved scale sets both axes, so a piece keeps its proportions.
      const double scale = R(f, Key((p + "_scale_").c_str(), n), 0);
      SetBuiltin(f, o, "image_xscale", CValue(scale));
      SetBuiltin(f, o, "image_yscale", CValue(scale));
      if (kind.blend) SetBuiltin(f, o, "image_blend", CValue(R(f, Key((p + "_blend_").c_str(), n), 1)));
    }
  }
}

// Restores which legend icons are active and the legend's height on screen. Both possible heights
// come from the map object, not from the file; a collapsed legend in the iterative form keeps the
// y it already has.
void Legend(const CScriptFrame& f, bool iterative) {
  f.Self(ldr_ic_legend_icons) = CValue(R(f, "ic_legend_icons", 0));
  const bool expanded = On(R(f, "ic_legend_expanded", 0));
  f.Self(ldr_ic_legend_expanded) = CValue(expanded);
  for (int j = 0; j < Passes(N(f.Self(ldr_ic_legend_icons))); ++j) {
    f.Self(ldr_ic_legend_icon_active)[j] = CValue(On(R(f, Key("ic_legend_icon_active_", j), 0)));
  }
  if (expanded) {
    f.Self(ldr_ic_legend_y) = CValue(f.Self(ldr_ic_legend_y_expanded));
  } else if (!iterative) {
    f.Self(ldr_ic_legend_y) = CValue(f.Self(ldr_ic_legend_y_collapsed));
  }
}

void Load(const CScriptFrame& f, double multiplier, bool iterative) {
  // Setup runs before any field is loaded, so nothing it sets can overwrite a value from the file.
  CallScript(f, ldrcall_scr_map_setup, qxl_Script_scr_map_setup);
  f.Self(ldr_forests) = CValue(0);
  f.Self(ldr_cities) = CValue(0);
  f.Self(ldr_dest_current) = CValue(R(f, "dest_current", 0));
  f.Self(ldr_destinations) = CValue(R(f, "destinations", 0));
  // Every place is loaded before the first road, as a place loaded later would reset the road
  // counts that Ends had already raised.
  for (int i = 0; i < Passes(N(f.Self(ldr_destinations))); ++i) Place(f, i, iterative);
  f.Self(ldr_special_dests) = CValue(R(f, "special_dests", 0));
  for (int k = 0; k < Passes(N(f.Self(ldr_special_dests))); ++k) {
    f.Self(ldr_special_dest)[k] = CValue(R(f, Key("special_dest_", k), 0));
  }
  f.Self(ldr_roads) = CValue(R(f, "roads", 0));
  for (int i = 0; i < Passes(N(f.Self(ldr_roads))); ++i) Road(f, i, multiplier);
  const double mountain = R(f, "mountain_road", 0);
  f.Self(ldr_mountain_road) = CValue(mountain);
  // The bound is the capped road count, because only those roads were loaded. With no roads at
  // all, the default mountain road 0 fails this check too and is reported.
  if (IndexIn(mountain, Passes(N(f.Self(ldr_roads)))) >= 0) {
    CallScript(f, ldrcall_scr_map_road_create_travellers_pos, qxl_Script_scr_map_road_create_travellers_pos,
               {CValue(mountain)});
  } else {
    Report("load map: the mountain road " + save_kit::TextOf(f, CValue(mountain)) +
           " is not a loaded road; its travellers are skipped");
  }
  f.Self(ldr_rivers) = CValue(0);
  Scenery(f);
  CallScript(f, ldrcall_scr_map_dests_update_icon_string, qxl_Script_scr_map_dests_update_icon_string);
  Legend(f, iterative);
  // Adds a new one-frame sprite with its origin at the top left. The handle is stored before the
  // next script runs, since that call is given no arguments.
  f.Self(ldr_pen_marker_sprite) = f.Call(ldrfn_sprite_add, {CValue("pen_marker_sprite.png"), CValue(1), CValue(false),
                                                            CValue(false), CValue(0), CValue(0)});
  CallScript(f, ldrcall_scr_map_save_pen_marker_sprite, qxl_Script_scr_map_save_pen_marker_sprite);
  // The full form widens the grid relative to its present width rather than reading a width from
  // the file: 100 with an extra of 20 becomes 120.
  if (!iterative) f.Self(ldr_grid_w) = CValue(N(f.Self(ldr_grid_w)) + N(f.Self(ldr_grid_w_extra)));
  // Set last, so that code waiting on this flag does not meet half-filled lists.
  f.Self(ldr_map_done) = CValue(true);
}

// Load and its helpers write through f.Self, so they need a frame whose self is the map instance.
// With the outer frame, the fields would land on whichever instance called the script.
void Run(const CScriptFrame& f, bool iterative) {
  // 0.5 is the run's value; a game that never set it loads the map at that scale.
  const double multiplier = Num(G(f, ldr_ROAD_LENGTH_MULTIPLIER), 0.5);
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    AsSelf(w, [&](const CScriptFrame& self) { Load(self, multiplier, iterative); });
  }
}

}  // namespace load_map

QXL_SCRIPT(scr_load_map) { load_map::Run(f, false); }

// Roads and scenery load the same way in both forms; the flag changes only the place fields, the
// collapsed legend and the grid width.
QXL_SCRIPT(scr_load_map_iterative) { load_map::Run(f, true); }

inline CVariableBinding ldrbind_scr_load_map{"scr_load_map"};
inline CVariableBinding ldrbind_scr_load_map_iterative{"scr_load_map_iterative"};
// One startup script binds both loaders to their global names, where LDR_BIND_SCRIPT would bind
// one each. Callers that go through the global name depend on this having run.
QXL_GLOBAL_SCRIPT(scr_load_map) {
  Global(ldrbind_scr_load_map) = CValue::Method(&qxl_Script_scr_load_map, nullptr);
  Global(ldrbind_scr_load_map_iterative) = CValue::Method(&qxl_Script_scr_load_map_iterative, nullptr);
}
