// The probe of tests/game/scenery/backgrounds.toml, the stand-ins it binds
// and the drawing recorder (see bg_world.h).
#include "tests/game/scenery/bg_world.h"

#include <charconv>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadKit.h"
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/ScenarioHarness.h"

BgWorld* g_bgWorld = nullptr;

namespace bg_world {

QXL_VAR(bg_probe_steps);
QXL_BUILTIN(game_end);
QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);

// Gives the shortest digits that read back as the same double, so 0.1 prints as "0.1" and 64 as
// "64". Zero is handled first because negative zero would otherwise print as "-0".
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

// Notes the call as text, for example "scr_env_change(1, city)", and then asks the test's answer
// for that name. The note is made before the answer runs, so calls made by the answer itself come
// later in the list. A name without an answer returns an empty CValue.
CValue StandIn(const CScriptFrame& f, const std::string& name) {
  BgWorld* w = g_bgWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + BgWorld_Text(f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Makes a script and a binding from each name. The binding carries the plain name the game calls;
// the probe object's Create joins the two.
#define BG_STAND_IN(name)                                         \
  QXL_SCRIPT(bg_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding standin_##name{#name};
#define BG_STAND_INS(X) X(scr_change_haze) X(scr_trigger_env_change) X(scr_introspection_deck_update) X(scr_env_change)
BG_STAND_INS(BG_STAND_IN)

// ---- the drawing recorder ------------------------------------------------------------

std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}

std::string Arg(const RValue& v) { return BgWorld_Text(CValue(v)); }

// Falls back to the plain value when the lookup returns no text.
std::string SpriteName(const RValue& v) {
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("sprite_get_name"), {CValue(v)});
  return name.Text() != nullptr ? name.Text() : Arg(v);
}

// While the world is recording, the call becomes one line, the builtin's name and its arguments
// split by spaces, and nothing is drawn. Otherwise the call goes on to the function saved under
// the same name, if there was one.
#define BG_RECORDER(builtin, named)                                                                              \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {            \
    if (g_bgWorld != nullptr && g_bgWorld->recording) {                                                          \
      std::string line = #builtin;                                                                               \
      for (int32_t i = 0; i < argc; ++i) line += " " + (i == 0 && (named) ? SpriteName(args[i]) : Arg(args[i])); \
      g_bgWorld->draws.push_back(line);                                                                          \
      return;                                                                                                    \
    }                                                                                                            \
    for (auto& [n, fn] : Originals()) {                                                                          \
      if (n == #builtin && fn != nullptr) fn(result, self, other, argc, args);                                   \
    }                                                                                                            \
  }
// The second value says whether the first argument is a sprite, to be written by name instead of
// number.
#define BG_RECORDERS(X)            \
  X(draw_sprite, 1)                \
  X(draw_sprite_ext, 1)            \
  X(draw_surface_part, 0)          \
  X(draw_surface_part_ext, 0)      \
  X(shader_set, 0)                 \
  X(shader_reset, 0)               \
  X(shader_set_uniform_f, 0)       \
  X(shader_set_uniform_f_array, 0) \
  X(texture_set_stage, 0) X(shader_enable_corner_id, 0) X(draw_set_halign, 0) X(draw_set_valign, 0)
BG_RECORDERS(BG_RECORDER)

void Pressed(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const bool down = g_bgWorld != nullptr && argc > 0 && g_bgWorld->pressed.count(int(RValue_GetReal(&args[0]))) != 0;
  // The result slot may hold a value that owns memory, so it is released before the bool
  // overwrites it.
  RValue_Free(result);
  RValue_InitBool(result, down ? 1 : 0);
}

// The saved list is emptied first, so it holds one entry for each recorded builtin. The key check
// is replaced without saving the old function because Pressed answers from the world's set and
// passes nothing on.
void SwapRecorders() {
  Originals().clear();
  BuiltinFunction_Replace("keyboard_check_pressed", &Pressed);
// Saving must come before replacing: the other way round a recorder would be saved as its own
// original and call itself without end. An unknown name is saved as null, which the recorder
// skips.
#define BG_SWAP(builtin, named)                                                                        \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  BG_RECORDERS(BG_SWAP)
#undef BG_SWAP
}

// The road controller as a road's start leaves it (the fields the scenery reads).
void MakeRoad(const CScriptFrame& f) {
  // Creating the instance runs the controller's own Create first; the assignments below then
  // overwrite what it set.
  const CValue road =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_road_controller")});
  // One speed for each layer, by index: layer 9 gets speed 1.5 and horizon 190. The length must
  // match the loop and the value given to var_bg_layers.
  const double speeds[] = {0.00125, 0.025, 0.04, 0.08, 0.1, 0.15, 0.5, 1, 1, 1.5};
  for (int32_t l = 0; l < 10; ++l) {
    f.Of(road, var_bg_layer_speed)[l] = CValue(speeds[l]);
    f.Of(road, var_bg_layer_horizon_y)[l] = CValue(100 + 10 * l);
    f.Of(road, var_bg_layer_type)[l] = CValue("none");
  }
  // Three water strips on layers 1, 2 and 3, each with left and right both at 0. The count must
  // match var_water_layers.
  for (int32_t w = 0; w < 3; ++w) {
    f.Of(road, var_water_left)[w] = CValue(0);
    f.Of(road, var_water_right)[w] = CValue(0);
    f.Of(road, var_water_layer)[w] = CValue(w + 1);
  }
  f.Of(road, var_mode) = CValue("road");
  f.Of(road, var_is_night) = CValue(false);
  f.Of(road, var_road_part_speed) = CValue(0);
  f.Of(road, var_dest_pos) = CValue(0);
  f.Of(road, var_sidewalk_active) = CValue(false);
  f.Of(road, var_road_env) = CValue("country");
  f.Of(road, var_bg_layers) = CValue(10);
  f.Of(road, var_water_layers) = CValue(3);
  f.Of(road, var_env_changes) = CValue(0);
  f.Of(road, var_road_y_start) = CValue(200);
  f.Of(road, var_road_y) = CValue(200);
  f.Of(road, var_mountain_trail_y_extra) = CValue(0);
  f.Of(road, var_bg_layer_range) = CValue(1440);
  f.Of(road, var_bg_layer_range_clouds) = CValue(1920);
  // The wind shader's uniform handles, as numbers the recorder shows.
  f.Of(road, var_u_wind) = CValue(101);
  f.Of(road, var_u_wind_x) = CValue(102);
  f.Of(road, var_u_uv_sides) = CValue(103);
  f.Of(road, var_u_extra_z) = CValue(104);
}

}  // namespace bg_world

// The road controller's Create asks for these; this world answers none.
QXL_SCRIPT(bg_no_answer) {}

// The order matters. The bindings must stand before MakeRoad, because the road controller's Create
// calls some of them, and the table must be written before the list object is made, as the test's
// create hook expects a loaded list. That hook comes last so that it finds everything in place.
QXL_EVENT(obj_scenery_probe, Create, 0) {
  using namespace bg_world;
  SwapRecorders();
  for (const CVariableBinding* name :
       {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait}) {
    Global(*name) = CValue::Method(&qxl_Script_bg_no_answer, nullptr);
  }
#define BG_BIND(name) Global(standin_##name) = CValue::Method(&qxl_Script_bg_stand_in_##name, nullptr);
  BG_STAND_INS(BG_BIND)
#undef BG_BIND
  Global(var_bg_probe_steps) = CValue(0);
  Global(var_DEBUG_COMMANDS) = CValue(false);
  Global(var_IS_LOADING) = CValue(false);
  BgWorld* w = g_bgWorld;
  if (w == nullptr) return;
  if (!w->table.empty()) {
    const CValue file = f.Call(fn_file_text_open_write, {"bgs.tmr"});
    f.Call(fn_file_text_write_string, {file, CValue(w->table.c_str())});
    // Closing finishes the write, so the whole table is there when it is read.
    f.Call(fn_file_text_close, {file});
  }
  MakeRoad(f);
  if (!w->table.empty()) {
    // A world with an empty table gets the road but no list object.
    f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_bg_list")});
  }
  if (w->create) w->create(f);
}

// The counter goes up before the hook, so the first step is number 1, and the later step event and
// the draw event of that frame see the same number.
QXL_EVENT(obj_scenery_probe, Step, 1) {
  ++Global(bg_world::var_bg_probe_steps);
  BgWorld* w = g_bgWorld;
  if (w != nullptr && w->before) w->before(f, CValue(Global(bg_world::var_bg_probe_steps)).Int());
}

QXL_EVENT(obj_scenery_probe, Step, 2) {
  const int n = CValue(Global(bg_world::var_bg_probe_steps)).Int();
  BgWorld* w = g_bgWorld;
  if (w == nullptr) return;
  // The hook runs before the end check, so it also sees the last frame.
  if (w->after) w->after(f, n);
  if (n >= w->frames) f.Call(bg_world::fn_game_end);
}

QXL_EVENT(obj_scenery_probe, Draw, 0) {
  BgWorld* w = g_bgWorld;
  if (w != nullptr && w->draw) w->draw(f, CValue(Global(bg_world::var_bg_probe_steps)).Int());
}

// Returns an empty string on success, otherwise the scenario's error or the exit code with the
// console text. Console and screens are copied before those checks, so they can be read after a
// failed run too. Recorded calls and draws are not cleared here: a world used twice keeps both
// runs' entries.
std::string BgWorld_Run(BgWorld& world) {
  g_bgWorld = &world;
  const ScenarioResult r = Scenario_Run(world.gpu == "gl" ? "tests/game/scenery/bg_world_gl.scenario"
                                                          : "tests/game/scenery/bg_world.scenario");
  g_bgWorld = nullptr;
  world.console = r.console;
  world.screens = r.screens;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

// Replaces the world's create hook and frame count. Its other hooks stay set and still run during
// the single step.
std::string BgWorld_Once(BgWorld& world, std::function<void(const CScriptFrame&)> body) {
  world.create = std::move(body);
  world.frames = 1;
  return BgWorld_Run(world);
}

std::vector<std::string> BgWorld_Calls(const BgWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // The opening bracket is part of the comparison, so asking for "scr_env" does not match
    // "scr_env_change(".
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

size_t BgWorld_Lines(const BgWorld& world, const std::string& text) {
  size_t lines = 0;
  // Counts places where the text occurs, moving on by one character each time, so a line holding
  // it twice counts as two.
  for (size_t at = world.console.find(text); at != std::string::npos; at = world.console.find(text, at + 1)) ++lines;
  return lines;
}

// Text comes back without quotes and a bool as 1 or 0, so the string "1", the number 1 and true
// all look alike in an expectation. Arrays nest, as in "[0,[1,a]]", and a kind not handled here
// gives "?".
std::string BgWorld_Text(const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  const uint32_t k = v.Kind();
  if (k == VALUE_BOOL) return v.Bool() ? "1" : "0";
  if (k == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + BgWorld_Text(v[i]);
    return out + "]";
  }
  if (v.IsUndefined()) return "undefined";
  if (bg_kit::IsNumber(v)) return bg_world::Number(v.Real());
  return "?";
}

#undef BG_STAND_IN
#undef BG_STAND_INS
#undef BG_RECORDER
#undef BG_RECORDERS
