// The probe of tests/game/explore/explore.toml, its stand-ins, the bare
// children's empty events and the drawing recorders (see explore_world.h).
#include "tests/game/explore/explore_world.h"

#include <charconv>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

namespace explore_world {

ExploreWorld* g_world = nullptr;

QXL_FUNCTION_NAMED(xw_game_end, "game_end");
QXL_FUNCTION_NAMED(xw_instance_create_depth, "instance_create_depth");
QXL_FUNCTION_NAMED(xw_instance_number, "instance_number");
QXL_FUNCTION_NAMED(xw_variable_instance_set, "variable_instance_set");
QXL_FUNCTION_NAMED(xw_variable_instance_get, "variable_instance_get");
QXL_FUNCTION_NAMED(xw_array_create, "array_create");
QXL_FUNCTION_NAMED(xw_string, "string");
QXL_VAR(xw_probe_ran);
QXL_VAR(xw_probe_step);
inline CVariableBinding xw_TEXT_COL{"TEXT_COL"};
inline CVariableBinding xw_MENU_COL{"MENU_COL"};

// Gives the shortest digits that read back as the same double, so 3.0 becomes "3" and a
// single-precision 176.1 becomes "176.10000610351562". Zero is handled first because negative zero
// would otherwise print as "-0".
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

// Logs the call as text, such as "scr_stat_change(energy, -1)", and then asks the world for an
// answer. A script without an answer is logged all the same and returns undefined.
CValue StandIn(const CScriptFrame& f, const std::string& name) {
  if (g_world == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Xw_Text(f, f.Arg(i));
  g_world->calls.push_back(call + ")");
  auto it = g_world->answers.find(name);
  return it != g_world->answers.end() ? it->second(f) : CValue();
}

#define XW_STAND_IN(name)                                         \
  QXL_SCRIPT(xw_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding xw_global_##name{#name};
// clang-format off
#define XW_STAND_INS(X) \
  X(scr_item_get_id) \
  X(scr_item_got) \
  X(scr_item_get_slot) \
  X(scr_item_trunk_remove) \
  X(scr_hh_get_id) \
  X(scr_hh_got) \
  X(scr_hh_get_slot) \
  X(scr_hh_kick) \
  X(scr_hh_add_perk) \
  X(scr_got_trait) \
  X(scr_trait_gain) \
  X(scr_quest_get_id) \
  X(scr_quest_got) \
  X(scr_quest_complete) \
  X(scr_memory_add) \
  X(scr_dest_get_id) \
  X(scr_give_reward) \
  X(scr_sound_ambience_change_back_to_outside) \
  X(scr_sound_ambience_change) \
  X(scr_sound_ambience_get_asset) \
  X(scr_is_night) \
  X(scr_top_close_button_right_activate) \
  X(scr_top_close_button_right_clicked) \
  X(scr_top_close_button_right_deactivate) \
  X(scr_dark_screen_right) \
  X(scr_create_prompt_empty) \
  X(input_check_pressed) \
  X(input_check_repeat) \
  X(input_player_using_gamepad) \
  X(scr_input_lclick_pressed) \
  X(scr_percent_chance) \
  X(scr_get_random_asset_from_tag) \
  X(scr_stat_change) \
  X(scr_stat_check) \
  X(scr_sfx_play) \
  X(scr_draw_gui_begin) \
  X(scr_draw_gui_end) \
  X(scr_ui_draw_divider)
// clang-format on
XW_STAND_INS(XW_STAND_IN)

QXL_EVENT(obj_xw_probe, Create, 0) {
  if (g_world == nullptr) return;
#define XW_BIND(name) Global(xw_global_##name) = CValue::Method(&qxl_Script_xw_stand_in_##name, nullptr);
  XW_STAND_INS(XW_BIND)
#undef XW_BIND
  f.Self(var_xw_probe_ran) = CValue(false);
  f.Self(var_xw_probe_step) = CValue(0);
  // The interface colours the game's first setup sets.
  Global(xw_TEXT_COL) = CValue(14482941);
  Global(xw_MENU_COL) = CValue(1448724);
}

QXL_EVENT(obj_xw_probe, Step, 1) {
  if (g_world == nullptr) return;
  // Steps count from 1, the one that runs the body, so later is first called with 2.
  const int step = f.Self(var_xw_probe_step).Get().Int() + 1;
  f.Self(var_xw_probe_step) = CValue(step);
  if (f.Self(var_xw_probe_ran).Get().Bool()) {
    if (g_world->later) g_world->later(f, step);
    return;
  }
  // Set before the body is called, so the body is not started a second time.
  f.Self(var_xw_probe_ran) = CValue(true);
  if (g_world->body) g_world->body(f);
  // Without a later function the run ends right after the body. With one, the probe leaves the
  // ending to it.
  if (!g_world->later) f.Call(xw_game_end);
}

// The bare children: none of the real objects' events runs in them.
#define XW_QUIET(object, event, number) \
  QXL_EVENT(object, event, number) {}
XW_QUIET(obj_xw_stats, Create, 0)
XW_QUIET(obj_xw_stats, Step, 0)
XW_QUIET(obj_xw_stats, Step, 1)
XW_QUIET(obj_xw_stats, Draw, 0)
XW_QUIET(obj_xw_stats, Draw, 73)
XW_QUIET(obj_xw_stats, Other, 4)
XW_QUIET(obj_xw_road, Alarm, 0)
XW_QUIET(obj_xw_road, Alarm, 1)
XW_QUIET(obj_xw_road, Alarm, 2)
XW_QUIET(obj_xw_road, CleanUp, 0)
XW_QUIET(obj_xw_road, Create, 0)
XW_QUIET(obj_xw_road, Draw, 0)
XW_QUIET(obj_xw_road, Draw, 73)
XW_QUIET(obj_xw_road, Other, 4)
XW_QUIET(obj_xw_road, Step, 0)
XW_QUIET(obj_xw_road, Step, 2)
XW_QUIET(obj_xw_social, Create, 0)
XW_QUIET(obj_xw_social, Step, 0)
XW_QUIET(obj_xw_input, Create, 0)
XW_QUIET(obj_xw_input, Step, 0)
XW_QUIET(obj_xw_input, Step, 1)
XW_QUIET(obj_xw_input, Draw, 73)
XW_QUIET(obj_xw_input, Other, 69)
XW_QUIET(obj_xw_input, Other, 75)

// ---- the drawing recorders ----

std::vector<std::string>* g_lines = nullptr;

// Turns an argument of a drawing call into text that can be compared between runs. Numbers of all
// kinds print alike, so a 1 reads the same whether it was passed as a real, an integer or a bool.
std::string Arg(const RValue& v) {
  const CValue value(v);
  const uint32_t k = value.Kind();
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) return Number(value.Real());
  if (value.Text() != nullptr) return value.Text();
  // A matrix by its translation; buffers and surfaces by kind only.
  if (k == VALUE_ARRAY && value.Length() == 16) {
    // Elements 12 to 14 of a 4 by 4 matrix hold the translation. Rotation and scale are left out,
    // so two matrices that differ only there give the same text.
    return "at " + Number(value[12].Real()) + "," + Number(value[13].Real()) + "," + Number(value[14].Real());
  }
  if (k == VALUE_UNDEFINED) return "undefined";
  // Sprites by their index; buffers and surfaces by kind only.
  if (k == VALUE_REF && std::string(RefType_Name(int32_t(RValue_RefType(&v)))) == "sprite") {
    // The low 32 bits of a reference hold the index.
    return Number(double(int32_t(v.i64 & 0xffffffff)));
  }
  return "handle";
}

// Takes the place of a builtin: it draws nothing, returns undefined and adds a line to the log.
// The result slot belongs to the caller, so its old value is freed before it is set again.
void Record(const char* name, RValue* result, int32_t argc, RValue* args) {
  RValue_Free(result);
  RValue_InitUndefined(result);
  std::string line = std::string(name) + "(";
  for (int32_t i = 0; i < argc; ++i) line += (i ? ", " : "") + Arg(args[i]);
  if (g_lines != nullptr) g_lines->push_back(line + ")");
}

// clang-format off
#define XW_RECORDED(X) \
  X(vertex_submit) \
  X(matrix_set) \
  X(gpu_set_fog) \
  X(gpu_set_zwriteenable) \
  X(gpu_set_ztestenable) \
  X(gpu_set_alphatestenable) \
  X(surface_set_target) \
  X(surface_reset_target) \
  X(draw_clear_alpha) \
  X(draw_sprite) \
  X(draw_sprite_ext) \
  X(draw_sprite_stretched) \
  X(draw_rectangle) \
  X(draw_text_ext) \
  X(draw_set_colour) \
  X(draw_set_alpha) \
  X(draw_set_font) \
  X(draw_set_halign) \
  X(draw_set_valign) \
  X(draw_surface)
// clang-format on
#define XW_RECORDER(name)                                                                  \
  void xw_rec_##name(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) { \
    Record(#name, result, argc, args);                                                     \
  }
// Defines one recorder for each name. The constructor of CXwDrawLog goes through the same list to
// install them.
XW_RECORDED(XW_RECORDER)

// A texture by its sprite and frame, so a submit says what it drew with.
void TextureName(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Returns a string where a texture is expected, such as "tex 12.0" for frame 0 of sprite 12. It
  // is not logged itself; the text appears in the line of the recorded call it is passed to.
  RValue_Free(result);
  const std::string text = "tex " + (argc > 0 ? Arg(args[0]) : "?") + "." + (argc > 1 ? Arg(args[1]) : "?");
  RValue_InitString(result, text.c_str());
}

// The replaced functions in the order of the swaps, kept so that the destructor can put them back.
std::vector<std::pair<std::string, NativeFunction>> g_saved;

// Looks the name up in the builtin table, whose end is an entry without a name, and saves the
// function before replacing it. For a name that is not in the table nothing is replaced or saved.
void Swap(const char* name, NativeFunction fake) {
  for (int32_t i = 0;; ++i) {
    const char* entry = nullptr;
    NativeFunction function = nullptr;
    int32_t args = 0;
    BuiltinFunction_GetEntry(i, &entry, &function, &args);
    if (entry == nullptr) return;
    if (std::string(entry) != name) continue;
    g_saved.emplace_back(name, function);
    BuiltinFunction_Replace(name, fake);
    return;
  }
}

}  // namespace explore_world

// The lines and the saved functions are shared by all logs, so a second log must not be made while
// one is alive.
CXwDrawLog::CXwDrawLog() {
  explore_world::g_lines = &lines;
#define XW_SWAP(name) explore_world::Swap(#name, &explore_world::xw_rec_##name);
  XW_RECORDED(XW_SWAP)
#undef XW_SWAP
  explore_world::Swap("sprite_get_texture", &explore_world::TextureName);
}

// Restores in reverse order, so a name that was swapped twice would end with the function it had
// first.
CXwDrawLog::~CXwDrawLog() {
  for (auto it = explore_world::g_saved.rbegin(); it != explore_world::g_saved.rend(); ++it)
    BuiltinFunction_Replace(it->first.c_str(), it->second);
  explore_world::g_saved.clear();
  explore_world::g_lines = nullptr;
}

// Returns an empty string on success, otherwise the harness's error or the exit code with the
// console text. Console and screens are copied before these checks, so they can be read after a
// failed run too.
std::string ExploreWorld_Run(ExploreWorld& world) {
  explore_world::g_world = &world;
  const ScenarioResult r = Scenario_Run(world.scenario);
  explore_world::g_world = nullptr;
  world.console = r.console;
  world.screens = r.screens;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::vector<std::string> ExploreWorld_Calls(const ExploreWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // The bracket is part of the comparison, so asking for scr_sound_ambience_change does not also
    // return the calls of scr_sound_ambience_change_back_to_outside.
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

CValue Xw_Make(const CScriptFrame& f, const char* object, double x, double y) {
  return f.Call(explore_world::xw_instance_create_depth,
                {CValue(x), CValue(y), CValue(0), Game_ObjectIndex(f, object)});
}
void Xw_Set(const CScriptFrame& f, const CValue& o, const char* name, const CValue& v) {
  f.Call(explore_world::xw_variable_instance_set, {o, CValue(name), v});
}
CValue Xw_Get(const CScriptFrame& f, const CValue& o, const char* name) {
  return f.Call(explore_world::xw_variable_instance_get, {o, CValue(name)});
}
// Gives undefined instead of failing when the variable is not an array or the index is out of
// range. The two-index form builds on this, so a missing column reads as undefined too.
CValue Xw_At(const CScriptFrame& f, const CValue& o, const char* name, int i) {
  const CValue a = Xw_Get(f, o, name);
  return a.Kind() == VALUE_ARRAY && i >= 0 && i < a.Length() ? a[i] : CValue();
}
CValue Xw_At(const CScriptFrame& f, const CValue& o, const char* name, int i, int j) {
  const CValue a = Xw_At(f, o, name, i);
  return a.Kind() == VALUE_ARRAY && j >= 0 && j < a.Length() ? a[j] : CValue();
}
// Starts from an empty array that grows as the values are assigned, so an empty list gives an
// array of length 0.
CValue Xw_Array(const CScriptFrame& f, std::initializer_list<CValue> values) {
  CValue a = f.Call(explore_world::xw_array_create, {CValue(0)});
  int i = 0;
  for (const CValue& v : values) a[i++] = v;
  return a;
}
// Numbers go through Number to keep all their digits. Other kinds use the game's own string
// function, which gives "1" for true and "[ 0,0,1 ]" for an array.
std::string Xw_Text(const CScriptFrame& f, const CValue& v) {
  const uint32_t k = v.Kind();
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) return explore_world::Number(v.Real());
  if (k == VALUE_UNDEFINED) return "undefined";
  const CValue s = f.Call(explore_world::xw_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}
// If o matches no instance, the script does not run and the result stays undefined.
CValue Xw_CallAs(const CScriptFrame& f, const CValue& o, ScriptFunction script, CArgs args) {
  CValue result;
  QXL_WITH(w, f, o) result = w.Call(script, args);
  return result;
}
// Runs the event function at once with o as self, without waiting for the game to raise it.
void Xw_Event(const CScriptFrame& f, const CValue& o, void (*event)(CInstance*, CInstance*)) {
  QXL_WITH(w, f, o) event(Script_Instance(w.Self()), Script_Instance(w.Other()));
}
int Xw_Count(const CScriptFrame& f, const char* object) {
  return f.Call(explore_world::xw_instance_number, {Game_ObjectIndex(f, object)}).Int();
}

#undef XW_STAND_IN
#undef XW_STAND_INS
#undef XW_QUIET
#undef XW_RECORDED
#undef XW_RECORDER
