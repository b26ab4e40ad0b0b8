// The probe of tests/game/loading/loaders.toml, the stand-ins it binds, the
// children's empty events and the logged built-ins (see loader_world.h).
#include "tests/game/loading/loader_world.h"

#include <charconv>

#include "engine/data/FileRoots.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/RValue.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

LoaderWorld* g_loaderWorld = nullptr;

namespace loader_world {

QXL_VAR(ldr_probe_steps);
QXL_BUILTIN(game_end);
QXL_BUILTIN(instance_destroy);
QXL_BUILTIN(ini_open_from_string);
QXL_BUILTIN(ini_close);
QXL_FUNCTION_NAMED(ldrw_variable_global_get, "variable_global_get");
QXL_FUNCTION_NAMED(ldrw_variable_instance_get, "variable_instance_get");
QXL_FUNCTION_NAMED(ldrw_variable_instance_set, "variable_instance_set");
QXL_FUNCTION_NAMED(ldrw_instance_create_depth, "instance_create_depth");
QXL_FUNCTION_NAMED(ldrw_array_create, "array_create");
QXL_FUNCTION_NAMED(ldrw_string, "string");

std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  LoaderWorld* w = g_loaderWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + LoaderWorld_Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

#define LDR_STAND_IN(name)                                         \
  QXL_SCRIPT(ldr_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding ldrstand_##name{#name};
#define LDR_STAND_INS(X)                \
  X(scr_map_setup)                      \
  X(scr_dest_get_id)                    \
  X(scr_map_dist_calc_km)               \
  X(scr_map_road_add_sub_path)          \
  X(scr_map_get_road_type_id)           \
  X(scr_map_road_create_travellers)     \
  X(scr_map_road_create_travellers_pos) \
  X(scr_map_dests_update_icon_string)   \
  X(scr_map_save_pen_marker_sprite)     \
  X(scr_bg_get_id)                      \
  X(scr_trait_get_id)                   \
  X(scr_got_trait)                      \
  X(scr_ailment_get_id)                 \
  X(scr_change_car_id)                  \
  X(scr_upgrade_get_id)                 \
  X(scr_upgrade_install)                \
  X(scr_rc_calc_money)                  \
  X(scr_introspection_get_id)           \
  X(scr_music_get_id)                   \
  X(scr_music_get_track)                \
  X(scr_music_get_title)                \
  X(scr_update_music_list)              \
  X(scr_steam_stat_set)                 \
  X(scr_sound_ambience_change)          \
  X(scr_sound_ambience_get_asset)       \
  X(scr_destination_option_get_id)      \
  X(scr_queue_add_entry)                \
  X(scr_sfx_play)                       \
  X(scr_create_road_temp_object)        \
  X(scr_destination_find_option)        \
  X(scr_traffic_get_car_id)             \
  X(scr_road_controller_add_c_car)      \
  X(scr_road_event_enemy_get_id)        \
  X(scr_road_controller_clear_cars)     \
  X(scr_setup_road_controller)          \
  X(scr_introspection_deck_update)      \
  X(scr_load_journal)                   \
  X(scr_load_hhs)                       \
  X(scr_load_calendar)                  \
  X(scr_load_inventory)                 \
  X(scr_save_hhs)                       \
  X(scr_save_calendar)                  \
  X(scr_save_inventory)                 \
  X(scr_dest_get_devname)               \
  X(scr_music_get_devname)              \
  X(scr_trait_get_dev_name)             \
  X(scr_upgrade_get_dev_name)           \
  X(scr_introspection_get_name)         \
  X(scr_trigger_load_screen_done)       \
  X(scr_draw_gui_begin)                 \
  X(scr_draw_gui_end)                   \
  X(scr_ending_get_id)                  \
  X(scr_ending_get_unlock)              \
  X(scr_ending_unlock_get_id)           \
  X(scr_hh_get_id)                      \
  X(deck_add)                           \
  X(deck_add_from_tag)
LDR_STAND_INS(LDR_STAND_IN)

// ---- the logged built-ins ----------------------------------------------------------

std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}

std::string Arg(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  if (k == VALUE_STRING) return RValue_StringText(&v);
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) return Number(RValue_GetReal(&v));
  return k == VALUE_UNDEFINED ? "undefined" : "?";
}

// While a world runs the call is logged (a play answers sound instance 77);
// otherwise the engine's own built-in runs.
#define LDR_LOGGED(builtin)                                                                           \
  void Log_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    if (g_loaderWorld != nullptr) {                                                                   \
      std::string line = std::string(#builtin) + "(";                                                 \
      for (int32_t i = 0; i < argc; ++i) line += (i ? ", " : "") + Arg(args[i]);                      \
      g_loaderWorld->calls.push_back(line + ")");                                                     \
      if (std::string(#builtin) == "audio_play_sound_on") RValue_SetReal(result, 77);                 \
      return;                                                                                         \
    }                                                                                                 \
    for (auto& [n, fn] : Originals()) {                                                               \
      if (n == #builtin && fn != nullptr) fn(result, self, other, argc, args);                        \
    }                                                                                                 \
  }
#define LDR_LOGGEDS(X)                                                                                \
  X(audio_play_sound_on)                                                                              \
  X(audio_sound_set_track_position) X(audio_pause_sound) X(audio_sound_gain) X(window_set_fullscreen) \
      X(window_enable_borderless_fullscreen)
LDR_LOGGEDS(LDR_LOGGED)

void SwapBuiltins(){
#define LDR_SWAP(builtin)                                                                     \
  {                                                                                           \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                  \
    const NativeFunction now = index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr; \
    if (now != &Log_##builtin) {                                                              \
      Originals().emplace_back(#builtin, now);                                                \
      BuiltinFunction_Replace(#builtin, &Log_##builtin);                                      \
    }                                                                                         \
  }
    LDR_LOGGEDS(LDR_SWAP)
#undef LDR_SWAP
}

QXL_EVENT(obj_ldr_probe, Create, 0) {
  SwapBuiltins();
#define LDR_BIND(name) Global(ldrstand_##name) = CValue::Method(&qxl_Script_ldr_stand_in_##name, nullptr);
  LDR_STAND_INS(LDR_BIND)
#undef LDR_BIND
  Global(var_ldr_probe_steps) = CValue(0);
  if (g_loaderWorld != nullptr && g_loaderWorld->create) g_loaderWorld->create(f);
}

QXL_EVENT(obj_ldr_probe, Step, 0) {
  ++Global(var_ldr_probe_steps);
  const int n = CValue(Global(var_ldr_probe_steps)).Int();
  LoaderWorld* w = g_loaderWorld;
  if (w == nullptr) return;
  if (w->step) w->step(f, n);
  if (n >= w->frames) f.Call(fn_game_end);
}

// The children stand in for the real objects: none of the real events runs.
#define LDR_QUIET(object, event, number) \
  QXL_EVENT(object, event, number) {}
LDR_QUIET(obj_ldr_map, Create, 0)
LDR_QUIET(obj_ldr_map, Draw, 0)
LDR_QUIET(obj_ldr_map, Draw, 73)
LDR_QUIET(obj_ldr_map, CleanUp, 0)
LDR_QUIET(obj_ldr_dests, Create, 0)
LDR_QUIET(obj_ldr_save, Create, 0)
LDR_QUIET(obj_ldr_save, Step, 0)
LDR_QUIET(obj_ldr_save, Other, 72)
LDR_QUIET(obj_ldr_save, Alarm, 0)
LDR_QUIET(obj_ldr_save, Other, 4)
LDR_QUIET(obj_ldr_save, Draw, 73)
LDR_QUIET(obj_ldr_meta, Create, 0)
LDR_QUIET(obj_ldr_meta, Other, 72)
LDR_QUIET(obj_ldr_meta, Other, 4)
LDR_QUIET(obj_ldr_stats, Create, 0)
LDR_QUIET(obj_ldr_stats, Step, 0)
LDR_QUIET(obj_ldr_stats, Step, 1)
LDR_QUIET(obj_ldr_stats, Draw, 0)
LDR_QUIET(obj_ldr_stats, Draw, 73)
LDR_QUIET(obj_ldr_stats, Other, 4)
LDR_QUIET(obj_ldr_skill_ui, Create, 0)
LDR_QUIET(obj_ldr_skill_ui, CleanUp, 0)
LDR_QUIET(obj_ldr_skill_ui, Draw, 73)
LDR_QUIET(obj_ldr_skill_ui, Step, 0)
LDR_QUIET(obj_ldr_skill_ui, Step, 2)
LDR_QUIET(obj_ldr_skill_list, Create, 0)
LDR_QUIET(obj_ldr_skill_list, Step, 0)
LDR_QUIET(obj_ldr_drawer, Create, 0)
LDR_QUIET(obj_ldr_drawer, Step, 0)
LDR_QUIET(obj_ldr_drawer, Step, 1)
LDR_QUIET(obj_ldr_drawer, Draw, 64)
LDR_QUIET(obj_ldr_drawer, Draw, 72)
LDR_QUIET(obj_ldr_drawer, CleanUp, 0)
LDR_QUIET(obj_ldr_music, Create, 0)
LDR_QUIET(obj_ldr_music, Step, 0)
LDR_QUIET(obj_ldr_music, Step, 2)
LDR_QUIET(obj_ldr_music, Draw, 73)
LDR_QUIET(obj_ldr_music, CleanUp, 0)
LDR_QUIET(obj_ldr_sound, Create, 0)
LDR_QUIET(obj_ldr_sound, Step, 0)
LDR_QUIET(obj_ldr_sound, Other, 4)
LDR_QUIET(obj_ldr_music_list, Create, 0)
LDR_QUIET(obj_ldr_music_list, Step, 0)
LDR_QUIET(obj_ldr_items, Create, 0)
LDR_QUIET(obj_ldr_popup, Create, 0)
LDR_QUIET(obj_ldr_road, Create, 0)
LDR_QUIET(obj_ldr_road, Step, 0)
LDR_QUIET(obj_ldr_road, Step, 2)
LDR_QUIET(obj_ldr_road, Alarm, 0)
LDR_QUIET(obj_ldr_road, Alarm, 1)
LDR_QUIET(obj_ldr_road, Alarm, 2)
LDR_QUIET(obj_ldr_road, Other, 4)
LDR_QUIET(obj_ldr_road, CleanUp, 0)
LDR_QUIET(obj_ldr_road, Draw, 0)
LDR_QUIET(obj_ldr_road, Draw, 73)
LDR_QUIET(obj_ldr_sign, Create, 0)
LDR_QUIET(obj_ldr_sign, Step, 0)
LDR_QUIET(obj_ldr_sign, Draw, 73)

}  // namespace loader_world

std::string LoaderWorld_Run(LoaderWorld& world) {
  g_loaderWorld = &world;
  const ScenarioResult r = Scenario_Run(world.scenario);
  g_loaderWorld = nullptr;
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

CValue LoaderWorld_Make(const CScriptFrame& f, const char* object) {
  return f.Call(loader_world::ldrw_instance_create_depth,
                {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

void LoaderWorld_Clear(const CScriptFrame& f, const char* object) {
  QXL_WITH(w, f, Game_ObjectIndex(f, object)) w.Call(loader_world::fn_instance_destroy);
}

void LoaderWorld_Open(const CScriptFrame& f, const std::string& text) {
  f.Call(loader_world::fn_ini_open_from_string, {CValue(text.c_str())});
}

void LoaderWorld_Close(const CScriptFrame& f) { f.Call(loader_world::fn_ini_close); }

void LoaderWorld_Set(const CScriptFrame& f, const CValue& target, const char* name, const CValue& value) {
  f.Call(loader_world::ldrw_variable_instance_set, {target, CValue(name), value});
}

CValue LoaderWorld_Get(const CScriptFrame& f, const CValue& target, const char* name) {
  return f.Call(loader_world::ldrw_variable_instance_get, {target, CValue(name)});
}

CValue LoaderWorld_Array(const CScriptFrame& f, std::initializer_list<CValue> values) {
  CValue a = f.Call(loader_world::ldrw_array_create, {CValue(0)});
  int i = 0;
  for (const CValue& v : values) a[i++] = v;
  return a;
}

std::string LoaderWorld_Text(const CScriptFrame& f, const CValue& v) {
  const uint32_t k = v.Kind();
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) return loader_world::Number(v.Real());
  if (k == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? ", " : "") + LoaderWorld_Text(f, v[i]);
    return out + "]";
  }
  const CValue s = f.Call(loader_world::ldrw_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}

CValue LoaderWorld_Call(const CScriptFrame& f, const char* name, std::initializer_list<CValue> args) {
  std::vector<CValue> values(args);
  const CValue function = f.Call(loader_world::ldrw_variable_global_get, {CValue(name)});
  if (function.Obj() == nullptr) return CValue();
  switch (values.size()) {
    case 0:
      return f.CallMethod(function);
    case 1:
      return f.CallMethod(function, {values[0]});
    case 2:
      return f.CallMethod(function, {values[0], values[1]});
    default:
      return f.CallMethod(function, {values[0], values[1], values[2]});
  }
}

std::vector<std::string> LoaderWorld_CallsOf(const std::string& name) {
  std::vector<std::string> out;
  if (g_loaderWorld == nullptr) return out;
  for (const std::string& c : g_loaderWorld->calls) {
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

bool LoaderWorld_WriteFile(const std::string& name, const std::string& bytes) {
  char path[kLoadSavePathRoom];
  if (LoadSave_SavePath(path, sizeof path, name.c_str()) != 0) return false;
  return LoadSave_WriteSaveFile(path, bytes.data(), bytes.size());
}

bool LoaderWorld_ReadFile(const std::string& name, std::string* bytes) {
  char path[kLoadSavePathRoom];
  bytes->clear();
  if (LoadSave_SavePath(path, sizeof path, name.c_str()) != 0) return false;
  return LoadSave_FileExistsAtPath(path) && LoadSave_ReadWholeFile(path, bytes);
}

void LoaderWorld_ClearCalls() {
  if (g_loaderWorld != nullptr) g_loaderWorld->calls.clear();
}

#undef LDR_STAND_IN
#undef LDR_STAND_INS
#undef LDR_LOGGED
#undef LDR_LOGGEDS
#undef LDR_QUIET
