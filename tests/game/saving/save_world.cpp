// The probe of tests/game/saving/save.toml, the stand-ins it binds, the
// children's empty events and the drawing recorder (see save_world.h).
#include "tests/game/saving/save_world.h"

#include <charconv>

#include "engine/data/FileRoots.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

SaveWorld* g_saveWorld = nullptr;

namespace save_world {

QXL_VAR(save_probe_steps);
QXL_BUILTIN(game_end);
QXL_BUILTIN(variable_struct_set);
QXL_BUILTIN(ds_list_create);

// Shortest text that reads back as the same double, so 3.0 gives "3" and 0.5 gives "0.5". The
// shorter of plain and exponent form wins, which makes 100000 come out as "1e+05"; expected log
// lines have to use that form. Zero is taken first because -0.0 also equals 0 and would otherwise
// print as "-0".
std::string Number(double d) {
  if (d == 0) return "0";
  // The shortest form of a double needs at most 24 characters, so the conversion can't run out of
  // room and its error code is not looked at. It writes no terminator, hence the string built from
  // two pointers.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  SaveWorld* w = g_saveWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + SaveWorld_Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Makes two things per script: a function under a prefixed name, so it can't clash with the real
// script's function, and a binding to the global variable of the script's own name. The binding
// does nothing until the probe's Create stores the function in it.
#define SAVE_STAND_IN(name)                                         \
  QXL_SCRIPT(save_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding standin_##name{#name};
#define SAVE_STAND_INS(X)                                                                                             \
  X(scr_load_map)                                                                                                     \
  X(scr_load_world)                                                                                                   \
  X(scr_setup_road_controller)                                                                                        \
  X(scr_load_journal)                                                                                                 \
  X(scr_load_stats)                                                                                                   \
  X(scr_load_hhs) X(scr_load_music) X(scr_introspection_deck_update) X(scr_load_calendar) X(scr_load_inventory)       \
      X(scr_save_hhs) X(scr_save_calendar) X(scr_save_inventory) X(scr_dest_building_save_asset)                      \
          X(scr_trigger_load_screen_done) X(scr_pedestrian_controller_activate) X(scr_city_spawn_initial_pedestrians) \
              X(scr_dest_add_street_lights) X(scr_dest_add_birds) X(scr_dest_add_butterflies)                         \
                  X(scr_dest_add_forest_critters) X(scr_draw_gui_begin) X(scr_draw_gui_end) X(scr_ending_get_devname) \
                      X(scr_ending_get_id) X(scr_ending_get_unlock) X(scr_ending_unlock_get_id)                       \
                          X(scr_ending_unlock_got) X(scr_ending_got) X(scr_hh_get_id) X(scr_hh_get_dev_name)          \
                              X(scr_music_get_devname) X(scr_upgrade_get_id) X(scr_upgrade_get_dev_name)              \
                                  X(scr_dest_get_devname) X(scr_dest_get_id) X(scr_bg_get_id)                         \
                                      X(scr_trait_get_dev_name) X(scr_skill_get_devname) X(scr_introspection_get_name)
SAVE_STAND_INS(SAVE_STAND_IN)

// ---- the drawing recorder ----------------------------------------------------------

std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  // Outlives a single run, because the recorders must find the real functions whenever they are
  // called. It holds one pair per built-in, with a null function where the engine has none of that
  // name.
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}

// Text goes in without quotes, so a string containing spaces looks like several arguments in the
// log. Booleans are written as numbers here, whereas SaveWorld_Text leaves them to the engine's
// string built-in. Kinds not handled, such as arrays, become "?".
std::string Arg(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  if (k == VALUE_STRING) return RValue_StringText(&v);
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) return Number(RValue_GetReal(&v));
  return k == VALUE_UNDEFINED ? "undefined" : "?";
}

// Replacement for one drawing built-in. While recording, a call with 5, 0, 10 and 20 becomes the
// line "draw_sprite 5 0 10 20", nothing is drawn and `result` is left untouched. Otherwise, also
// when no world is set, the call goes on to the saved original with the same arguments.
// `recording` is read on each call, so a test can switch it on for just the part it wants to see.
#define SAVE_RECORDER(builtin)                                                                        \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    if (g_saveWorld != nullptr && g_saveWorld->recording) {                                           \
      std::string line = #builtin;                                                                    \
      for (int32_t i = 0; i < argc; ++i) line += " " + Arg(args[i]);                                  \
      g_saveWorld->draws.push_back(line);                                                             \
      return;                                                                                         \
    }                                                                                                 \
    for (auto& [n, fn] : Originals()) {                                                               \
      if (n == #builtin && fn != nullptr) fn(result, self, other, argc, args);                        \
    }                                                                                                 \
  }
#define SAVE_RECORDERS(X) X(draw_sprite) X(draw_rectangle) X(draw_text) X(draw_clear_alpha)
SAVE_RECORDERS(SAVE_RECORDER)

void SwapRecorders() {
  // Emptied first because each run's probe fills it again; with two entries for one name, a
  // recorder would forward each call twice.
  Originals().clear();
// The current function must be saved before the replacement. The other way round, the recorder
// would be stored as its own original and call itself without end.
#define SAVE_SWAP(builtin)                                                                             \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  SAVE_RECORDERS(SAVE_SWAP)
#undef SAVE_SWAP
}

QXL_EVENT(obj_save_probe, Create, 0) {
  SwapRecorders();
#define SAVE_BIND(name) Global(standin_##name) = CValue::Method(&qxl_Script_save_stand_in_##name, nullptr);
  SAVE_STAND_INS(SAVE_BIND)
#undef SAVE_BIND
  Global(var_save_probe_steps) = CValue(0);
  // Gives the flags a definite false, so reading one before a test has set it doesn't meet an
  // undefined global.
  for (const char* flag : {"TRAILER_BUILD", "PAUSE_FROM_GAME", "NEW_GAME", "END_SAVE", "END_SAVE_FAILED", "IS_SAVING",
                           "LONG_SAVE", "STREAMER_MODE"}) {
    f.Call(fn_variable_global_set, {CValue(flag), CValue(false)});
  }
  f.Call(fn_variable_global_set, {CValue("TEXT_COL"), CValue(16777215)});
  f.Call(fn_variable_global_set, {CValue("CURRENT_CAR"), CValue(0)});
  f.Call(fn_variable_global_set, {CValue("ROADS_DONE"), CValue(0)});
  f.Call(fn_variable_global_set, {CValue("MAP_DEST_ID"), CValue(0)});
  f.Call(fn_variable_global_set, {CValue("MAP_LAST_DEST_ID"), CValue(0)});
  if (g_saveWorld != nullptr && g_saveWorld->create) g_saveWorld->create(f);
}

// The CD player stand-in holds the playlist the writers read: the player's own events are not its.
QXL_EVENT(obj_sv_music, Create, 0) {}
QXL_EVENT(obj_sv_music, Step, 0) {}
QXL_EVENT(obj_sv_music, Step, 2) {}
QXL_EVENT(obj_sv_music, Draw, 73) {}
QXL_EVENT(obj_sv_music, CleanUp, 0) {}
// The festival stand-in holds what the world writer reads (the controller now has events of its own).
QXL_EVENT(obj_sv_festival, Create, 0) {}
QXL_EVENT(obj_sv_festival, Step, 0) {}
QXL_EVENT(obj_sv_festival, Destroy, 0) {}
QXL_EVENT(obj_sv_sound, Create, 0) {}

// The count rises before anything else, so the first step is n = 1 and the probe's later Step
// event reads the same n. It advances even when no world is set.
QXL_EVENT(obj_save_probe, Step, 1) {
  ++Global(var_save_probe_steps);
  const int n = CValue(Global(var_save_probe_steps)).Int();
  SaveWorld* w = g_saveWorld;
  if (w == nullptr) return;
  // Waits until the meta controller reports its load as done, and asks for that only while no save
  // controller exists. This is tested every step: if the controller goes away during the run, the
  // next step makes another unless the test has cleared `saveController`.
  if (w->saveController && !Game_InstanceExists(f, "obj_save_controller") &&
      f.Of(Game_ObjectIndex(f, "obj_meta_save_controller"), var_load_done).Bool()) {
    SaveWorld_Make(f, "obj_save_controller");
  }
  // Comes after the controller is made, so `before` already sees it in the step that creates it.
  if (w->before) w->before(f, n);
}

QXL_EVENT(obj_save_probe, Step, 2) {
  const int n = CValue(Global(var_save_probe_steps)).Int();
  SaveWorld* w = g_saveWorld;
  if (w == nullptr) return;
  // Runs before the end check, so the last step still gets its `after`. With `frames` at 5,
  // `after` is called with n = 5 and then the game is told to end.
  if (w->after) w->after(f, n);
  if (w->frames > 0 && n >= w->frames) f.Call(fn_game_end);
}

// The children stand in for the real objects: none of the real events runs.
#define SAVE_QUIET(object, event, number) \
  QXL_EVENT(object, event, number) {}
SAVE_QUIET(obj_sv_map, Create, 0)
SAVE_QUIET(obj_sv_map, Draw, 0)
SAVE_QUIET(obj_sv_road, Alarm, 0)
SAVE_QUIET(obj_sv_road, Alarm, 1)
SAVE_QUIET(obj_sv_road, Alarm, 2)
SAVE_QUIET(obj_sv_road, Step, 2)
SAVE_QUIET(obj_sv_road, Other, 4)
SAVE_QUIET(obj_sv_road, CleanUp, 0)
SAVE_QUIET(obj_sv_road, Draw, 0)
SAVE_QUIET(obj_sv_road, Draw, 73)
SAVE_QUIET(obj_sv_road, Create, 0)
SAVE_QUIET(obj_sv_road, Step, 0)
SAVE_QUIET(obj_sv_stats, Step, 1)
SAVE_QUIET(obj_sv_stats, Step, 0)
SAVE_QUIET(obj_sv_stats, Draw, 0)
SAVE_QUIET(obj_sv_stats, Draw, 73)
SAVE_QUIET(obj_sv_stats, Create, 0)
SAVE_QUIET(obj_sv_stats, Other, 4)
SAVE_QUIET(obj_sv_skill_ui, Create, 0)
SAVE_QUIET(obj_sv_skill_ui, CleanUp, 0)
SAVE_QUIET(obj_sv_skill_ui, Draw, 73)
SAVE_QUIET(obj_sv_skill_ui, Step, 0)
SAVE_QUIET(obj_sv_skill_ui, Step, 2)
SAVE_QUIET(obj_sv_skill_list, Create, 0)
SAVE_QUIET(obj_sv_skill_list, Step, 0)
SAVE_QUIET(obj_sv_social, Create, 0)
SAVE_QUIET(obj_sv_social, Step, 0)
SAVE_QUIET(obj_sv_strip, Create, 0)
SAVE_QUIET(obj_sv_strip, Step, 0)
SAVE_QUIET(obj_sv_strip, Step, 2)
SAVE_QUIET(obj_sv_strip, Destroy, 0)
SAVE_QUIET(obj_sv_strip, CleanUp, 0)
SAVE_QUIET(obj_sv_bg_list, Create, 0)
SAVE_QUIET(obj_sv_road_prop, Create, 0)
SAVE_QUIET(obj_sv_road_prop, Step, 0)
SAVE_QUIET(obj_sv_road_prop, Destroy, 0)
SAVE_QUIET(obj_sv_bg_prop, Create, 0)
SAVE_QUIET(obj_sv_bg_prop, Step, 0)
SAVE_QUIET(obj_sv_traffic, Create, 0)
SAVE_QUIET(obj_sv_traffic, Step, 0)
SAVE_QUIET(obj_sv_traffic, CleanUp, 0)
SAVE_QUIET(obj_sv_race, Create, 0)
SAVE_QUIET(obj_sv_race, Step, 0)
SAVE_QUIET(obj_sv_race, Draw, 73)
SAVE_QUIET(obj_sv_race, CleanUp, 0)
SAVE_QUIET(obj_sv_lake, Create, 0)
SAVE_QUIET(obj_sv_forest, Create, 0)
SAVE_QUIET(obj_sv_desert, Create, 0)
SAVE_QUIET(obj_sv_mountain, Create, 0)
SAVE_QUIET(obj_sv_city, Create, 0)
SAVE_QUIET(obj_sv_drawer, Draw, 72)
SAVE_QUIET(obj_sv_drawer, Draw, 64)
SAVE_QUIET(obj_sv_drawer, Create, 0)
SAVE_QUIET(obj_sv_drawer, Step, 1)
SAVE_QUIET(obj_sv_drawer, Step, 0)
SAVE_QUIET(obj_sv_drawer, CleanUp, 0)

}  // namespace save_world

// Returns an empty string only if the scenario ran and exited with 0. `calls` and `draws` are not
// cleared, so a world used for a second run keeps the entries of the first and appends to them.
std::string SaveWorld_Run(SaveWorld& world) {
  // The pointer is borrowed, not owned: it is set just before the run and dropped right after, so
  // only one world can be active at a time.
  g_saveWorld = &world;
  const ScenarioResult r = Scenario_Run("tests/game/saving/save_world.scenario");
  g_saveWorld = nullptr;
  // Copied before the failure checks, so a test can show the console output of a failed run too.
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

void SaveWorld_Set(const CScriptFrame& f, const CValue& target, const char* name, const CValue& value) {
  f.Call(fn_variable_instance_set, {target, CValue(name), value});
}

CValue SaveWorld_Array(const CScriptFrame& f, std::initializer_list<CValue> values) {
  CValue a = f.Call(fn_array_create, {CValue(0)});
  int i = 0;
  // The array starts with length 0 and grows by one with each write; an empty list gives an empty
  // array.
  for (const CValue& v : values) a[i++] = v;
  return a;
}

namespace save_world {

CValue Filled(const CScriptFrame& f, int n, const CValue& v) { return f.Call(fn_array_create, {CValue(n), v}); }
// n empty inner arrays.
CValue Nested(const CScriptFrame& f, int n) {
  CValue a = f.Call(fn_array_create, {CValue(0)});
  // Each slot gets an inner array from its own create call, so filling one road's list can't show
  // up in another's. Passing a single array to Filled would leave that to how the engine shares
  // arrays.
  for (int i = 0; i < n; ++i) a[i] = f.Call(fn_array_create, {CValue(0)});
  return a;
}
void Fields(const CScriptFrame& f, const CValue& o, std::initializer_list<std::pair<const char*, CValue>> fields) {
  for (const auto& [name, value] : fields) SaveWorld_Set(f, o, name, value);
}

}  // namespace save_world

// Each call makes a fresh set of instances, so calling it twice in one run leaves two of each
// object. With `roads` = 2, road_dmin is [0, 0], road_path is [-1, -1] and road_side_stop_pos is
// [[], []]: every per-road array has exactly as many slots as the `roads` field says.
SaveRun SaveWorld_MakeRun(const CScriptFrame& f, int roads) {
  using save_world::Fields;
  using save_world::Filled;
  using save_world::Nested;
  SaveRun run;
  // The same empty array value goes into many fields. To fill one, set a whole new array on it, as
  // SaveWorld_Array makes; the other fields then stay empty.
  const CValue none = f.Call(fn_array_create, {CValue(0)});
  run.map = SaveWorld_Make(f, "obj_sv_map");
  // Counts and lists start out agreeing: `destinations` is 0 and the dest_ lists are empty. A test
  // that raises a count should give the matching lists as many entries.
  Fields(f, run.map,
         {{"dest_current", CValue(0)},
          {"destinations", CValue(0)},
          {"dest_type", none},
          {"dest_id", none},
          {"dest_x", none},
          {"dest_y", none},
          {"dest_hidden", none},
          {"dest_name", none},
          {"dest_is_goal", none},
          {"dest_is_sidestop", none},
          {"dest_exists", none},
          {"dest_road_type", none},
          {"dest_env", none},
          {"dest_bgset", none},
          {"dest_coast", none},
          {"special_dests", CValue(0)},
          {"special_dest", none},
          {"mountain_road", CValue(-1)},
          {"roads", CValue(roads)},
          {"ic_legend_icons", CValue(0)},
          {"ic_legend_expanded", CValue(false)},
          {"ic_legend_icon_active", none},
          {"pen_marker_sprite", CValue(-1)}});
  // Four of these are counts for the nested lists below: side stops, environment changes, type
  // changes and sub paths. Zero here matches the empty inner arrays there.
  for (const char* name :
       {"road_dest_start", "road_dest_goal", "road_dmin", "road_dmax", "road_hidden", "road_industry", "road_exists",
        "road_side_stops", "road_env_changes", "road_type_changes", "road_sub_paths"}) {
    SaveWorld_Set(f, run.map, name, Filled(f, roads, CValue(0)));
  }
  SaveWorld_Set(f, run.map, "road_path", Filled(f, roads, CValue(-1)));
  for (const char* name :
       {"road_name", "road_start_road_type", "road_end_road_type", "road_type_main", "road_type_second"}) {
    SaveWorld_Set(f, run.map, name, Filled(f, roads, CValue("highway")));
  }
  for (const char* name : {"road_side_stop_pos", "road_env_change", "road_env_change_pos", "road_env_change_point",
                           "road_env_change_water", "road_type_change", "road_type_change_point",
                           "road_type_change_pos", "road_sub_path_type", "road_sub_path_start", "road_sub_path_end"}) {
    SaveWorld_Set(f, run.map, name, Nested(f, roads));
  }
  run.stats = SaveWorld_Make(f, "obj_sv_stats");
  // The discard pile is a struct whose `deck` member holds a newly created list. Nothing here
  // destroys that list, so it stays for the rest of the run.
  const CValue deck = CValue::NewStruct();
  f.Call(save_world::fn_variable_struct_set, {deck, CValue("deck"), f.Call(save_world::fn_ds_list_create)});
  // Most lists are empty, but upg_id, counter and counter_meta have their full length, so reading
  // them by fixed index stays in range: 0 to 11 for the first, 0 to 82 for the other two.
  Fields(f, run.stats,
         {{"money", CValue(0)},
          {"gas", CValue(0)},
          {"energy", CValue(0)},
          {"car_health", CValue(0)},
          {"rw_portrait_current", CValue(0)},
          {"road_level", CValue(0)},
          {"day", CValue(1)},
          {"month", CValue(0)},
          {"time_hour", CValue(8)},
          {"time_minute", CValue(0)},
          {"day_status", CValue("day")},
          {"skill_points", CValue(0)},
          {"traits", CValue(0)},
          {"trait", none},
          {"ailments", CValue(0)},
          {"ailment", none},
          {"ailment_timer", none},
          {"ailment_timer_max", none},
          {"tired_stacks", CValue(0)},
          {"upg_slots", CValue(0)},
          {"upg_id", Filled(f, 12, CValue(-1))},
          {"counter", Filled(f, 83, CValue(0))},
          {"counter_meta", Filled(f, 83, CValue(false))},
          {"memories", CValue(0)},
          {"memory", none},
          {"car_wears", CValue(0)},
          {"car_wear", none},
          {"car_wear_alpha_current", none},
          {"car_wear_sprites", none},
          {"car_wear_alpha", none},
          {"introspection_discard_pile", deck}});
  run.road = SaveWorld_Make(f, "obj_sv_road");
  Fields(f, run.road,
         {{"weather", CValue("clear")},
          {"car_pos", CValue(0)},
          {"road_type", CValue("highway")},
          {"road_env", CValue("rural")},
          {"mode", CValue("road")},
          {"next_dest_length", CValue(0)},
          {"next_dest_options", CValue(0)},
          {"next_dest_option_id", none},
          {"next_dest_option_x", none},
          {"next_dest_option_type", none},
          {"next_dest_option_hh_occupied", none},
          {"next_dest_option_person", none},
          {"next_dest_option_person_id", none},
          {"next_dest_bg_sprites", CValue(0)},
          {"next_dest_bg_sprite", none},
          {"next_dest_bg_sprite_x", none},
          {"city_reflection", CValue(false)},
          {"mountain_trail_y_extra", CValue(0)},
          {"mountain_trail_y_extra_max", CValue(40)}});
  run.journal = SaveWorld_Make(f, "obj_sv_journal");
  Fields(f, run.journal, {{"skill_trees", CValue(0)}, {"skill_tree_id", none}});
  run.skillUi = SaveWorld_Make(f, "obj_sv_skill_ui");
  // `skills` is an array of counts here, one slot with 0, paired with one empty inner list in
  // `skill`. On the skill list object below, the same name is a plain number.
  Fields(f, run.skillUi, {{"skills", Filled(f, 1, CValue(0))}, {"skill", Nested(f, 1)}});
  run.skillList = SaveWorld_Make(f, "obj_sv_skill_list");
  Fields(f, run.skillList, {{"skills", CValue(0)}, {"skill_active_uses", none}, {"skill", none}});
  run.cars = SaveWorld_Make(f, "obj_sv_cars");
  SaveWorld_Set(f, run.cars, "cars", CValue(3));
  return run;
}

// False if the name can't be turned into a save path or the write fails. The length is passed
// along, so the bytes may contain zeros.
bool SaveWorld_WriteFile(const std::string& name, const std::string& bytes) {
  char path[kLoadSavePathRoom];
  if (LoadSave_SavePath(path, sizeof path, name.c_str()) != 0) return false;
  return LoadSave_WriteSaveFile(path, bytes.data(), bytes.size());
}

// `bytes` is emptied first, so a bad name or a missing file returns false and leaves no old
// content behind. It must not be null.
bool SaveWorld_ReadFile(const std::string& name, std::string* bytes) {
  char path[kLoadSavePathRoom];
  bytes->clear();
  if (LoadSave_SavePath(path, sizeof path, name.c_str()) != 0) return false;
  return LoadSave_FileExistsAtPath(path) && LoadSave_ReadWholeFile(path, bytes);
}

// The object's Create event has run by the time the id comes back, so fields set afterwards are
// not overwritten by it.
CValue SaveWorld_Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

// Numbers skip the engine's string built-in and keep full precision, so 0.125 stays "0.125" in the
// log. Everything else, booleans included, goes through that built-in, with "?" if it yields no
// text.
std::string SaveWorld_Text(const CScriptFrame& f, const CValue& v) {
  const uint32_t k = v.Kind();
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) return save_world::Number(v.Real());
  const CValue s = f.Call(fn_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}

// The name is whatever stands before the first bracket, so "scr_save_hhs(1)" gives "scr_save_hhs"
// and brackets inside arguments don't matter. Repeated calls stay repeated, which lets a test
// check both order and number.
std::vector<std::string> SaveWorld_CallNames(const SaveWorld& world, const std::set<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    const std::string name = c.substr(0, c.find('('));
    if (names.count(name) != 0) out.push_back(name);
  }
  return out;
}

#undef SAVE_STAND_IN
#undef SAVE_STAND_INS
#undef SAVE_RECORDER
#undef SAVE_RECORDERS
#undef SAVE_QUIET
