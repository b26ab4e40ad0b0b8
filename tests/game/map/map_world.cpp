// The probe of tests/game/map/map.toml and the stand-ins it binds (see
// map_world.h). Stand-ins with a faithful default answer: the view clamp,
// the road of an engine path, km of a distance, road-type ids, destination
// and background-set ids from small fixed tables, and a destination append
// and land type for the side-stop cases; every other stand-in answers
// undefined unless the test gives an answer. The interface blocks are
// stand-ins too: this game has no world drawer for the map's Draw End.
#include "tests/game/map/map_world.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map/MapKit.h"
#include "tests/game/ScenarioHarness.h"

MapWorld* g_mapWorld = nullptr;

namespace map_world {
// Set anew by FillIcons during the probe's Create, so it is meaningful from the setup hook
// onwards.
double g_destinationList = -4;  // the table instance of the running world
}  // namespace map_world

CValue MapWorld_DestinationList() { return CValue(map_world::g_destinationList); }

namespace map_world {

QXL_VAR(map_probe_steps);
QXL_BUILTIN(game_end);
QXL_BUILTIN(path_add);
QXL_BUILTIN(path_add_point);
QXL_BUILTIN(path_set_kind);
QXL_BUILTIN(path_set_closed);
QXL_BUILTIN(instance_change);
// Road-record fields the map scripts never read, which the fixture still keeps.
CVariableBinding tw_dest_hidden{"dest_hidden"};
CVariableBinding tw_dest_path_road_id{"dest_path_road_id"};
CVariableBinding tw_dest_path_back_road_id{"dest_path_back_road_id"};

using map_kit::Elem;
using map_kit::Int;
using map_kit::Num;

// Gives the shortest text that reads back as the same double, so 235.0 becomes "235" and 0.5 stays
// "0.5". Zero is handled first because negative zero would otherwise print as "-0". The shortest
// form of a double fits well within 32 characters.
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

// Declared ahead because the scripts generated by the macro below call it before its body appears.
CValue StandIn(const CScriptFrame& f, const std::string& name);

// The faithful defaults.
CValue Clamp(const CScriptFrame& f) {
  const CValue map = map_kit::Obj(f, "obj_map");
  const double size = Num(f.Of(map, mv_grid_size).Get()), mw = Num(f.Of(map, mv_map_w).Get());
  const double mh = Num(f.Of(map, mv_map_h).Get());
  // The lower limit is where the grid's far edge meets the map's: a grid 1000 wide on a map 480
  // wide may go from -520 to 240. std::clamp needs the lower limit not to exceed the upper one, so
  // the grid must be at least map_w - 240 wide and map_h high.
  const double gx = std::clamp(Num(f.Of(map, mv_grid_pos_x).Get()), -(size * Num(f.Of(map, mv_grid_w).Get()) - mw), 240.0);
  const double gy = std::clamp(Num(f.Of(map, mv_grid_pos_y).Get()), -(size * Num(f.Of(map, mv_grid_h).Get()) - mh), 0.0);
  // The result goes back into the map's fields and the script itself returns undefined. Halves
  // round to the even neighbour in the default rounding mode, so 2.5 becomes 2.
  f.Of(map, mv_grid_pos_x) = CValue(std::nearbyint(gx));
  f.Of(map, mv_grid_pos_y) = CValue(std::nearbyint(gy));
  return CValue();
}
// Searches the map's road paths for the given handle and gives the road's index, or -1 when none
// matches. The loop runs to the end, so the last match wins if two roads share a path.
CValue PathRoad(const CScriptFrame& f) {
  const CValue map = map_kit::Obj(f, "obj_map");
  const int32_t roads = Int(f.Of(map, mv_roads).Get(), 0);
  const CValue paths = f.Of(map, mv_road_path).Get();
  int32_t road = -1;
  for (int32_t r = 0; r < roads; ++r) {
    if (Elem(paths, r) == f.Arg(0)) road = r;
  }
  return CValue(road);
}
CValue Km(const CScriptFrame& f) { return CValue(std::nearbyint(Num(f.Arg(0)))); }
// The id is the name's position in the list, or -1 for a name that is not there. Reordering a list
// therefore changes ids that tests may rely on.
CValue IdIn(const CScriptFrame& f, std::initializer_list<const char*> names) {
  int32_t i = 0, id = -1;
  for (const char* n : names) {
    if (map_kit::IsText(f.Arg(0), n)) id = i;
    ++i;
  }
  return CValue(id);
}
CValue RoadTypeId(const CScriptFrame& f) { return IdIn(f, {"country", "motorway", "rough", "city"}); }
// Ids count from 0, so "side_stop_gas" is 10. New names belong at the end, since inserting one
// shifts all ids after it.
CValue DestId(const CScriptFrame& f) {
  return IdIn(f, {"festival", "race_track", "rehab", "party", "mountain_base", "mountain_top", "inherited_land",
                  "graveyard", "casino", "light_house", "side_stop_gas", "side_stop_camping_grounds",
                  "side_stop_fruit_stand", "side_stop_garage", "side_stop_junkyard", "city_not_main_1",
                  "city_not_main_2", "side_stop_honey_stand", "side_stop_gas_desert_church",
                  "side_stop_motel_desert", "side_stop_gas_desert", "side_stop_gas_forest",
                  "side_stop_gas_forest_church", "side_stop_explore_forest"});
}
// The set-up asks for these sets; "race" and "graveyard" are missing on purpose.
CValue BgsetId(const CScriptFrame& f) {
  return IdIn(f, {"birch_hills", "forest_mix", "mountain_trail", "mountain_top", "inherited_land", "lighthouse"});
}
// Appends by using the current destination count as the new index; MapWorld_AddDest then raises
// the count. The first two arguments are the position, and the kind is stored as -1.
CValue AddDest(const CScriptFrame& f) {
  MapWorld_AddDest(f, Int(f.Of(map_kit::Obj(f, "obj_map"), mv_destinations).Get(), 0), Num(f.Arg(0)), Num(f.Arg(1)),
                   -1);
  return CValue();
}
// The game's chance: irandom(100) below p.
CValue Chance(const CScriptFrame& f) { return CValue(Num(f.Call(fn_irandom, {CValue(100)})) < Num(f.Arg(0))); }

// Makes two things per name: a script that forwards to StandIn, and a binding for the global
// variable of that name, which the probe's Create points at the script. The log and the answer
// lookup both use the same spelling.
#define MAP_STAND_IN(name)                                         \
  QXL_SCRIPT(map_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding standin_##name{#name};
#define MAP_STAND_INS(X)                                                                                          \
  X(scr_map_clamp_grid_pos) X(scr_menu_text_get) X(scr_destination_option_type_get_id)                            \
      X(scr_destination_option_get_id) X(scr_dest_get_id) X(scr_bgset_get_id) X(scr_map_path_get_road)           \
          X(scr_map_dist_calc_km) X(scr_sfx_play) X(scr_map_remove_path) X(scr_map_add_dest) X(scr_map_add_path)  \
              X(scr_destination_set_env_and_type) X(scr_upgrade_get_id) X(scr_upgrade_got) X(scr_upgrade_get_name) \
                  X(scr_skill_get_id) X(scr_skill_got) X(scr_skill_get_name) X(scr_passive_skill_get_id)          \
                      X(scr_passive_skill_get_name) X(scr_hh_got_perk) X(scr_road_type_get_id)                     \
                          X(scr_road_calc_gas_cost) X(scr_road_get_time_string) X(scr_rc_calc_money)               \
                              X(scr_hh_get_sprite) X(scr_hh_get_portrait) X(scr_percent_chance)                 \
                                  X(scr_draw_gui_begin) X(scr_draw_gui_end)
MAP_STAND_INS(MAP_STAND_IN)

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  MapWorld* w = g_mapWorld;
  if (w == nullptr) return CValue();
  // Logged before the answer runs, so a call made from within an answer comes after its caller in
  // the log. An entry reads like "scr_percent_chance(25)", with arguments separated by a comma and
  // a space.
  if (w->logCalls) {
    std::string call = name + "(";
    for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + MapWorld_Text(f.Arg(i));
    w->calls.push_back(call + ")");
  }
  // Without an answer the call still appears in the log if logging is on, and the script gets
  // undefined.
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Fills only the names the test left open, so a test's own answer wins. The entries are added to
// the test's world itself and stay there after the run.
void Defaults(MapWorld& w) {
  const std::pair<const char*, CValue (*)(const CScriptFrame&)> defaults[] = {
      {"scr_map_clamp_grid_pos", &Clamp}, {"scr_map_path_get_road", &PathRoad}, {"scr_map_dist_calc_km", &Km},
      {"scr_road_type_get_id", &RoadTypeId}, {"scr_dest_get_id", &DestId},  {"scr_bgset_get_id", &BgsetId},
      {"scr_map_add_dest", &AddDest},        {"scr_percent_chance", &Chance},
  };
  for (const auto& [name, fn] : defaults) {
    if (w.answers.count(name) == 0) w.answers[name] = fn;
  }
}

void FillIcons(const CScriptFrame& f, const MapWorld& w) {
  // The table object without its own Create (which builds the game's whole
  // tables from the menu and item tables): a plain instance changed into one.
  const CValue list =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_map_test_shell")});
  // The change has to run as the new instance, hence the with block. Passing false skips the
  // Destroy event of the old object and the Create event of the new one.
  QXL_WITH(with, f, list) {
    with.Call(fn_instance_change, {Game_ObjectIndex(f, "obj_destination_list"), CValue(false)});
  }
  g_destinationList = Num(list, -4);
  f.Of(list, mv_icons) = CValue(int32_t(w.icons.size()));
  // The fields are parallel arrays sharing the index n, and the count above must match their
  // length. Titles are derived from the option, so "sleep" gets "title sleep".
  for (int32_t n = 0; n < int32_t(w.icons.size()); ++n) {
    const MapIcon& i = w.icons[n];
    f.Of(list, mv_icon)[n] = CValue(i.icon);
    f.Of(list, mv_icon_small)[n] = CValue(i.small);
    f.Of(list, mv_icon_option)[n] = CValue(i.option);
    f.Of(list, mv_icon_option_title)[n] = CValue((std::string("title ") + i.option).c_str());
    f.Of(list, mv_icon_show_on_map)[n] = CValue(i.onMap);
  }
}

}  // namespace map_world

QXL_EVENT(obj_map_probe, Create, 0) {
  using namespace map_world;
  MapWorld* w = g_mapWorld;
  if (w != nullptr) Defaults(*w);
#define MAP_BIND(name)                            \
  if (w == nullptr || w->real.count(#name) == 0) \
    Global(standin_##name) = CValue::Method(&qxl_Script_map_stand_in_##name, nullptr);
  MAP_STAND_INS(MAP_BIND)
#undef MAP_BIND
  Global(var_map_probe_steps) = CValue(0);
  Global(var_MX) = CValue(-100);
  Global(var_MY) = CValue(-100);
  Global(var_DEBUG_COMMANDS) = CValue(false);
  if (w == nullptr) return;
  // The icon table must be filled before the map exists, because the map's Create builds its
  // legend rows from it.
  FillIcons(f, *w);
  if (w->roadController) {
    // A road controller without its own Create (the map only writes two of
    // its fields): a plain instance changed into one.
    const CValue shell =
        f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_map_test_shell")});
    QXL_WITH(with, f, shell) {
      with.Call(fn_instance_change, {Game_ObjectIndex(f, "obj_road_controller"), CValue(false)});
    }
  }
  // This hook sees the table and the optional road controller but no map yet. Anything that writes
  // map fields, such as MapWorld_AddRoad, belongs in the create hook or later.
  if (w->setup) w->setup(f);
  f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_map")});
  if (w->create) w->create(f);
}

// Begin Step, which the engine runs before the normal Step of all instances. The counter is raised
// first, so the hook's first call gets 1.
QXL_EVENT(obj_map_probe, Step, 1) {
  ++Global(map_world::var_map_probe_steps);
  MapWorld* w = g_mapWorld;
  if (w != nullptr && w->before) w->before(f, CValue(Global(map_world::var_map_probe_steps)).Int());
}

// End Step, after the normal steps, reporting the same number as the hook before them. The after
// hook runs ahead of the end check, so with frames at 100 it is called for steps 1 to 100.
QXL_EVENT(obj_map_probe, Step, 2) {
  const int n = CValue(Global(map_world::var_map_probe_steps)).Int();
  MapWorld* w = g_mapWorld;
  if (w == nullptr) return;
  if (w->after) w->after(f, n);
  if (n >= w->frames) f.Call(map_world::fn_game_end);
}

// Each entry gives the icon, the small icon, the option and whether it is shown on the map. Nine
// of the fourteen are shown, and the map's legend keeps their order.
std::vector<MapIcon> MapWorld_GameIcons() {
  return {{4067, 4066, "sleep", true},    {4065, 4062, "shop", true},        {4056, 4055, "garage", true},
          {4046, 4045, "gas", true},      {4043, 4042, "quest", true},       {4058, 4057, "misc", false},
          {4070, 4069, "work", true},     {4040, 4039, "explore", true},     {4050, 4049, "home", false},
          {4048, 4047, "goal", false},    {4038, 4037, "culture", false},    {4061, 4060, "part_shop", true},
          {4064, 4063, "thrift_shop", true}, {4053, 4052, "junk_yard", false}};
}

// An empty result means success; otherwise it is the harness error or the exit code with the
// console text. The world is used by pointer during the run, so the caller must keep it alive, and
// runs must not be nested because they share one global.
std::string MapWorld_Run(MapWorld& world) {
  g_mapWorld = &world;
  // An explicit scenario path wins over the gl flag, which only chooses between the two standard
  // scenarios.
  const ScenarioResult r = Scenario_Run(world.scenario != nullptr ? world.scenario
                                        : world.gl             ? "tests/game/map/map_world_gl.scenario"
                                                               : "tests/game/map/map_world.scenario");
  g_mapWorld = nullptr;
  // Stored before the early returns, so a test can also read the console of a failed run.
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::vector<std::string> MapWorld_Calls(const MapWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // The opening bracket is part of the comparison, so asking for "scr_upgrade_get" does not
    // match "scr_upgrade_get_id(4)".
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

size_t MapWorld_Lines(const MapWorld& world, const std::string& text) {
  size_t lines = 0;
  // Counts matches, which equals lines as long as the text occurs once in each. The search resumes
  // one character further on, so overlapping matches count too: "aa" is found twice in "aaa".
  for (size_t at = world.console.find(text); at != std::string::npos; at = world.console.find(text, at + 1)) ++lines;
  return lines;
}

// Text is tested first and returned without quotes, also inside arrays. Booleans become "1" or "0"
// just like numbers, so a test cannot tell true from 1. Arrays nest, as in "[2,13,2,13]", and a
// kind not handled here gives "?".
std::string MapWorld_Text(const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  const uint32_t k = v.Kind();
  if (k == VALUE_BOOL) return v.Bool() ? "1" : "0";
  if (k == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + MapWorld_Text(v[i]);
    return out + "]";
  }
  if (v.IsUndefined()) return "undefined";
  if (map_kit::IsNumber(v)) return map_world::Number(v.Real());
  return "?";
}

void MapWorld_AddDest(const CScriptFrame& f, int32_t d, double x, double y, double kind) {
  using map_kit::Int;
  const CValue map = map_kit::Obj(f, "obj_map");
  f.Of(map, mv_dest_exists)[d] = CValue(true);
  f.Of(map, map_world::tw_dest_hidden)[d] = CValue(false);
  f.Of(map, mv_dest_x)[d] = CValue(x);
  f.Of(map, mv_dest_y)[d] = CValue(y);
  f.Of(map, mv_dest_id)[d] = CValue(kind);
  f.Of(map, mv_dest_type)[d] = CValue("none");
  f.Of(map, mv_dest_name)[d] = CValue(("Place " + std::to_string(d)).c_str());
  f.Of(map, mv_dest_is_sidestop)[d] = CValue(false);
  f.Of(map, mv_dest_available)[d] = CValue(false);
  f.Of(map, mv_dest_icon_string)[d] = CValue("");
  // Both road counts start at 0 and MapWorld_AddRoad uses them as the next free index. Adding a
  // destination again at the same index therefore drops its roads from the count.
  f.Of(map, mv_dest_paths)[d] = CValue(0);
  f.Of(map, mv_dest_paths_back)[d] = CValue(0);
  // The count never shrinks: writing index 5 into an empty map makes it 6, and rewriting index 2
  // later leaves it at 6. Indexes skipped on the way are counted but not filled.
  f.Of(map, mv_destinations) = CValue(std::max(d + 1, Int(map_kit::Field(map, mv_destinations), 0)));
}

CValue MapWorld_AddRoad(const CScriptFrame& f, int32_t r, int32_t a, int32_t b, const std::vector<double>& points,
                        const char* type) {
  using namespace map_world;
  using map_kit::Elem;
  using map_kit::Int;
  const CValue map = map_kit::Obj(f, "obj_map");
  const CValue path = f.Call(fn_path_add);
  // Kind 0 joins the points with straight lines, so the box computed from the points alone
  // encloses the whole path.
  f.Call(fn_path_set_kind, {path, CValue(0)});
  f.Call(fn_path_set_closed, {path, CValue(false)});
  // The start values lie beyond any expected coordinate, so the first point replaces all four.
  // With no points the box stays inverted.
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  // Points come as x, y pairs, and an odd value at the end is ignored.
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    f.Call(fn_path_add_point, {path, CValue(points[i]), CValue(points[i + 1]), CValue(100)});
    left = std::min(left, points[i]);
    right = std::max(right, points[i]);
    top = std::min(top, points[i + 1]);
    bottom = std::max(bottom, points[i + 1]);
  }
  f.Of(map, mv_road_exists)[r] = CValue(true);
  f.Of(map, mv_road_path)[r] = path;
  f.Of(map, mv_road_dest_start)[r] = CValue(a);
  f.Of(map, mv_road_dest_goal)[r] = CValue(b);
  // The whole road has one type: the start and main types are equal, with no type changes and no
  // sub-paths.
  f.Of(map, mv_road_start_road_type)[r] = CValue(type);
  f.Of(map, mv_road_type_main)[r] = CValue(type);
  f.Of(map, mv_road_type_changes)[r] = CValue(0);
  f.Of(map, mv_road_sub_paths)[r] = CValue(0);
  f.Of(map, mv_road_left)[r] = CValue(left);
  f.Of(map, mv_road_top)[r] = CValue(top);
  f.Of(map, mv_road_right)[r] = CValue(right);
  f.Of(map, mv_road_bottom)[r] = CValue(bottom);
  f.Of(map, mv_roads) = CValue(std::max(r + 1, Int(map_kit::Field(map, mv_roads), 0)));
  // The old count is the next free slot among the roads leaving a. If a has one road already, the
  // new one goes to slot 1 and the count becomes 2.
  const int32_t out = Int(Elem(map_kit::Field(map, mv_dest_paths), a), 0);
  f.Of(map, mv_dest_path)[a][out] = path;
  f.Of(map, mv_dest_path_goal)[a][out] = CValue(b);
  f.Of(map, map_world::tw_dest_path_road_id)[a][out] = CValue(r);
  f.Of(map, mv_dest_paths)[a] = CValue(out + 1);
  // The same road is entered at its goal as a way back to a. Both ends share one path handle, so
  // its points always run from a to b.
  const int32_t in = Int(Elem(map_kit::Field(map, mv_dest_paths_back), b), 0);
  f.Of(map, mv_dest_path_back)[b][in] = path;
  f.Of(map, mv_dest_path_back_goal)[b][in] = CValue(a);
  f.Of(map, map_world::tw_dest_path_back_road_id)[b][in] = CValue(r);
  f.Of(map, mv_dest_paths_back)[b] = CValue(in + 1);
  return path;
}

#undef MAP_STAND_IN
#undef MAP_STAND_INS
