// The probe of tests/game/garage/garage.toml, its stand-ins and the drawing
// recorder (see garage_world.h).
#include "tests/game/garage/garage_world.h"

#include <charconv>
#include <cmath>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

GarageWorld* g_garageWorld = nullptr;

namespace garage_world {

QXL_BUILTIN(game_end);
QXL_BUILTIN(sprite_get_name);
QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);
QXL_VAR(garage_probe_steps);
QXL_VAR(CURRENT_CAR);
QXL_VAR(upg_slots);
QXL_VAR(upg_slot);
QXL_VAR(upg_slot_x);
QXL_VAR(upg_slot_y);
QXL_VAR(upg_id);
QXL_VAR(car_health);
QXL_VAR(car_health_max);
QXL_VAR(gas);
QXL_VAR(gas_max);
QXL_VAR(flag_discount);
QXL_VAR(counter);
QXL_VAR(gp_status_mode);
QXL_VAR(upgrades);
QXL_VAR(upgrade);
QXL_VAR(active);
QXL_VAR(clicked);
QXL_VAR(hovered);
QXL_VAR(holding_item);
QXL_VAR(items);

std::string Number(double d) {
  // Zero is handled first so that -0 also prints as 0. The shortest form that reads back to the
  // same double fits within 32 characters, and to_chars writes no terminator, hence the string
  // built from two pointers.
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

// Numbers and booleans are written directly, so 1 and true stay distinct in a log; other kinds but
// undefined go through the string built-in, with a question mark when that gives no text.
std::string Text(const CScriptFrame& f, const CValue& v) {
  const uint32_t k = v.Kind();
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) return Number(v.Real());
  if (k == VALUE_BOOL) return v.Bool() ? "true" : "false";
  if (k == VALUE_UNDEFINED) return "undefined";
  const CValue s = f.Call(fn_string, {v});
  const std::string text = s.Text() != nullptr ? s.Text() : "?";
  // Sprites by name, so the logs do not follow the data's numbering.
  if (k == VALUE_REF && text.compare(0, 11, "ref sprite ") == 0) return Game_TextOf(f.Call(fn_sprite_get_name, {v}));
  return text;
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  GarageWorld* w = g_garageWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Makes two things for a name: a script that passes that name to StandIn, and a binding to the
// global variable of the same name, through which the probe's Create installs the script.
#define GARAGE_STAND_IN(name)                                         \
  QXL_SCRIPT(garage_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding garage_standin_##name{#name};
// The list is expanded twice, once to define the scripts and once in the probe's Create to bind
// them. An entry in answers or real has an effect only for a name on this list.
#define GARAGE_STAND_INS(X)                                                                                          \
  X(input_check_pressed) X(input_player_using_gamepad) X(scr_ailment_cure) X(scr_button_set_colors)                   \
  X(scr_car_get_height) X(scr_car_get_wheel_extra_height) X(scr_car_get_width) X(scr_car_get_x_offset)                \
  X(scr_car_get_y_offset) X(scr_create_button) X(scr_create_button_text) X(scr_create_event) X(scr_create_prompt)    \
  X(scr_create_prompt_empty) X(scr_dark_screen_right) X(scr_dashboard_bobble_head_change_sprite)                     \
  X(scr_dest_hhs_check_for_talks) X(scr_draw_button) X(scr_draw_car) X(scr_draw_gui_begin) X(scr_draw_gui_end)       \
  X(scr_draw_line) X(scr_event_get_id) X(scr_get_random_asset_from_tag) X(scr_got_trait) X(scr_hh_enable_talk)       \
  X(scr_hh_got_perk) X(scr_input_lclick_pressed) X(scr_inventory_close) X(scr_inventory_extra_space_empty)           \
  X(scr_inventory_extra_space_enable_space) X(scr_inventory_extra_space_get_id) X(scr_inventory_open)                \
  X(scr_inventory_sound_pickup) X(scr_item_get_id) X(scr_item_get_upg_slot) X(scr_quest_get_id) X(scr_quest_got)     \
  X(scr_quest_objective_complete) X(scr_quest_objective_uncomplete) X(scr_sfx_play) X(scr_show_shop)                 \
  X(scr_skill_gain) X(scr_skill_get_id) X(scr_skill_ui_reload_skills) X(scr_sound_ambience_change)                   \
  X(scr_sound_ambience_change_back_to_outside) X(scr_sound_ambience_get_asset) X(scr_sound_play_on_ambient)          \
  X(scr_sound_upgrade_install) X(scr_stat_change) X(scr_stat_check) X(scr_tooltip_show)                              \
  X(scr_top_close_button_right_activate) X(scr_top_close_button_right_clicked)                                       \
  X(scr_top_close_button_right_deactivate) X(scr_top_sub_menu_button_clicked) X(scr_trigger_car_repair)              \
  X(scr_tween_in_lin) X(scr_tween_in_out_sin) X(scr_ui_draw_divider)
GARAGE_STAND_INS(GARAGE_STAND_IN)

// ---- the drawing recorder -------------------------------------------------------------

std::map<std::string, NativeFunction>& Originals() {
  static std::map<std::string, NativeFunction> originals;
  return originals;
}

// Unlike Text, writes booleans as 1 or 0 and kinds it does not handle, references among them, as a
// question mark; that is why sprites and shaders go through AssetName.
std::string Arg(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  if (k == VALUE_STRING) return RValue_StringText(&v);
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) return Number(RValue_GetReal(&v));
  return k == VALUE_UNDEFINED ? "undefined" : "?";
}

std::string AssetName(const RValue& v, const char* getter) {
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(getter), {CValue(v)});
  return name.Text() != nullptr ? name.Text() : Arg(v);
}

// The second parameter picks how the first argument is logged: 1 writes a sprite's name, 2 a
// shader's, otherwise the plain value. While recording, the real function is skipped and result is
// left untouched, except for kind 3; without recording, the call goes to the real function and
// nothing is logged.
#define GARAGE_RECORDER(builtin, named)                                                                \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {  \
    if (g_garageWorld != nullptr && g_garageWorld->record) {                                           \
      std::string line = #builtin;                                                                     \
      for (int32_t i = 0; i < argc; ++i) {                                                             \
        line += " " + (i == 0 && named == 1 ? AssetName(args[i], "sprite_get_name")                    \
                       : i == 0 && named == 2 ? AssetName(args[i], "shader_get_name")                  \
                                              : Arg(args[i]));                                         \
      }                                                                                                \
      g_garageWorld->draws.push_back(line);                                                            \
      if (named != 3) return;                                                                          \
    }                                                                                                  \
    auto it = Originals().find(#builtin);                                                              \
    if (it != Originals().end() && it->second != nullptr) it->second(result, self, other, argc, args); \
  }
// Kind 3 is logged and still done (targets and surfaces must stay real).
#define GARAGE_RECORDERS(X)                                                                                      \
  X(draw_sprite, 1)                                                                                              \
  X(draw_sprite_ext, 1)                                                                                          \
  X(draw_sprite_part, 1)                                                                                         \
  X(draw_text, 0)                                                                                                \
  X(draw_surface, 0) X(draw_surface_part, 0) X(shader_set, 2) X(shader_reset, 0) X(surface_set_target, 3) \
      X(surface_reset_target, 3) X(surface_create, 3) X(draw_clear_alpha, 0) X(draw_set_colour, 0)
GARAGE_RECORDERS(GARAGE_RECORDER)

void SwapRecorders() {
// The recorders may still be in the table from an earlier run in the same process. Saving one as
// its own original would make it call itself without end, so only a different function is kept. A
// built-in that is not found is saved as null, which the recorder checks before calling.
#define GARAGE_SWAP(builtin, named)                                                       \
  {                                                                                       \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                              \
    const NativeFunction fn = index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr; \
    if (fn != &Rec_##builtin) Originals()[#builtin] = fn;                                 \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                    \
  }
  GARAGE_RECORDERS(GARAGE_SWAP)
#undef GARAGE_SWAP
}

// Buttons the garage makes: plain instances of the test's button object.
CValue MakeButton(const CScriptFrame& f) {
  // The first three arguments go on as x, y and depth and any further ones are ignored, which lets
  // one function answer for both button scripts.
  const CValue b =
      f.Call(fn_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(2), Game_ObjectIndex(f, "obj_garage_button")});
  f.Of(b, var_active) = CValue(true);
  f.Of(b, var_clicked) = CValue(false);
  f.Of(b, var_hovered) = CValue(false);
  return b;
}

QXL_EVENT(obj_garage_probe, Create, 0) {
  SwapRecorders();
  GarageWorld* w = g_garageWorld;
#define GARAGE_BIND(name)                        \
  if (w == nullptr || w->real.count(#name) == 0) \
    Global(garage_standin_##name) = CValue::Method(&qxl_Script_garage_stand_in_##name, nullptr);
  GARAGE_STAND_INS(GARAGE_BIND)
#undef GARAGE_BIND
  Global(var_garage_probe_steps) = CValue(0);
  Global(var_IS_LOADING) = CValue(false);
  Global(var_CURRENT_CAR) = CValue(0);
  Global(var_MX) = CValue(-100);
  Global(var_MY) = CValue(-100);
  Global(var_MENU_COL) = CValue(1448724);
  if (w == nullptr) return;
  // The default button maker is added only where the test gave no answer of its own.
  for (const char* name : {"scr_create_button", "scr_create_button_text"}) {
    if (w->answers.count(name) == 0) w->answers[name] = &MakeButton;
  }
  if (w->create) w->create(f);
}

QXL_EVENT(obj_garage_probe, Step, 0) {
  // Counting before the hook makes the first step 1; the End Step below reads the same count, so
  // before and after agree on n.
  ++Global(var_garage_probe_steps);
  GarageWorld* w = g_garageWorld;
  if (w != nullptr && w->before) w->before(f, CValue(Global(var_garage_probe_steps)).Int());
}

QXL_EVENT(obj_garage_probe, Step, 2) {
  const int n = CValue(Global(var_garage_probe_steps)).Int();
  GarageWorld* w = g_garageWorld;
  if (w == nullptr) return;
  // The hook comes before the check for the end, so the test still sees the last step.
  if (w->after) w->after(f, n);
  if (n >= w->frames) f.Call(fn_game_end);
}

// The children that stand in for the real objects: their events do nothing.
#define GARAGE_QUIET(object, event, number) \
  QXL_EVENT(object, event, number) {}
// An event defined on a child replaces the one it would inherit, so an empty body is what keeps a
// parent's code from running. With Create empty too, no variables are set: a test has to write
// those it needs, as MakeStats does.
GARAGE_QUIET(obj_garage_music, Create, 0)
GARAGE_QUIET(obj_garage_music, Step, 0)
GARAGE_QUIET(obj_garage_music, Step, 2)
GARAGE_QUIET(obj_garage_music, Draw, 73)
GARAGE_QUIET(obj_garage_music, CleanUp, 0)
GARAGE_QUIET(obj_garage_sound, Create, 0)
GARAGE_QUIET(obj_garage_stats, Create, 0)
GARAGE_QUIET(obj_garage_stats, Step, 0)
GARAGE_QUIET(obj_garage_stats, Step, 1)
GARAGE_QUIET(obj_garage_stats, Draw, 0)
GARAGE_QUIET(obj_garage_stats, Draw, 73)
GARAGE_QUIET(obj_garage_stats, Other, 4)
GARAGE_QUIET(obj_garage_road, Create, 0)
GARAGE_QUIET(obj_garage_road, Step, 0)
GARAGE_QUIET(obj_garage_road, Step, 2)
GARAGE_QUIET(obj_garage_road, Alarm, 0)
GARAGE_QUIET(obj_garage_road, Alarm, 1)
GARAGE_QUIET(obj_garage_road, Alarm, 2)
GARAGE_QUIET(obj_garage_road, Other, 4)
GARAGE_QUIET(obj_garage_road, CleanUp, 0)
GARAGE_QUIET(obj_garage_road, Draw, 0)
GARAGE_QUIET(obj_garage_road, Draw, 73)
GARAGE_QUIET(obj_garage_calendar, Create, 0)
GARAGE_QUIET(obj_garage_calendar, Step, 0)
GARAGE_QUIET(obj_garage_calendar, Step, 2)
GARAGE_QUIET(obj_garage_calendar, Destroy, 0)
GARAGE_QUIET(obj_garage_calendar, CleanUp, 0)
GARAGE_QUIET(obj_garage_calendar, Draw, 73)
GARAGE_QUIET(obj_garage_quest_list, Create, 0)
GARAGE_QUIET(obj_garage_inventory, Create, 0)
GARAGE_QUIET(obj_garage_inventory, Step, 0)
GARAGE_QUIET(obj_garage_inventory, Step, 1)
GARAGE_QUIET(obj_garage_inventory, Step, 2)
GARAGE_QUIET(obj_garage_inventory, Alarm, 0)
GARAGE_QUIET(obj_garage_inventory, CleanUp, 0)
GARAGE_QUIET(obj_garage_inventory, Draw, 73)
GARAGE_QUIET(obj_garage_input, Create, 0)
GARAGE_QUIET(obj_garage_input, Step, 0)
GARAGE_QUIET(obj_garage_input, Step, 1)
GARAGE_QUIET(obj_garage_input, Other, 69)
GARAGE_QUIET(obj_garage_input, Other, 75)
GARAGE_QUIET(obj_garage_input, Draw, 73)
GARAGE_QUIET(obj_garage_prompt, Create, 0)
GARAGE_QUIET(obj_garage_prompt, Step, 0)
GARAGE_QUIET(obj_garage_prompt, Alarm, 0)
GARAGE_QUIET(obj_garage_prompt, Destroy, 0)
GARAGE_QUIET(obj_garage_prompt, Draw, 73)
#undef GARAGE_QUIET

std::vector<std::string> Calls(const GarageWorld& w, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : w.calls) {
    // Comparing one character past the name takes in the bracket, so scr_create_prompt does not
    // also match calls of scr_create_prompt_empty.
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

size_t Lines(const GarageWorld& w, const std::string& text) {
  size_t lines = 0;
  // Counts occurrences, not lines: two on one line count as 2, and overlapping ones count too. The
  // console text is filled in after the run, so hooks cannot use this while it is going.
  for (size_t at = w.console.find(text); at != std::string::npos; at = w.console.find(text, at + 1)) ++lines;
  return lines;
}

CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

void WriteFile(const CScriptFrame& f, const char* name, const std::string& text) {
  const CValue file = f.Call(fn_file_text_open_write, {CValue(name)});
  // The text goes over as a C string, so it ends at the first zero byte.
  f.Call(fn_file_text_write_string, {file, CValue(text.c_str())});
  f.Call(fn_file_text_close, {file});
}

// Also makes car the current car. An earlier stats object is not removed, so a test that changes
// cars destroys the old one first; otherwise the object's index would stand for two.
CValue MakeStats(const CScriptFrame& f, int car) {
  Global(var_CURRENT_CAR) = CValue(car);
  const CValue s = Make(f, "obj_garage_stats");
  const int slots = car == 2 ? 12 : 11;
  f.Of(s, var_upg_slots) = CValue(slots);
  struct Slot {
    const char* kind;
    int x, y;
  } const layout[] = {{"engine", 172, 54},   {"roof", 106, 40},    {"interior", 56, 53}, {"front", 172, 160},
                      {"back", 56, 160},     {"wheels", 106, 161}, {"idol", 23, 55},     {"color", 23, 95},
                      {"cosmetic", 23, 119}, {"cosmetic", 23, 130}, {"cosmetic", 23, 141}, {"engine", 172, 74}};
  // All 12 slots are filled whatever the car; for cars 0 and 1 upg_slots is 11, which leaves the
  // last entry, the second engine slot, outside the count.
  for (int i = 0; i < 12; ++i) {
    f.Of(s, var_upg_slot)[i] = CValue(layout[i].kind);
    f.Of(s, var_upg_slot_x)[i] = CValue(layout[i].x);
    f.Of(s, var_upg_slot_y)[i] = CValue(layout[i].y);
    f.Of(s, var_upg_id)[i] = CValue(-1);
  }
  f.Of(s, var_car_health) = CValue(50);
  f.Of(s, var_car_health_max) = CValue(100);
  f.Of(s, var_gas) = CValue(10);
  f.Of(s, var_gas_max) = CValue(20);
  f.Of(s, var_flag_discount) = CValue(0.8);
  f.Of(s, var_gp_status_mode) = CValue(false);
  f.Of(s, var_upgrades) = CValue(0);
  for (int i = 0; i < 83; ++i) f.Of(s, var_counter)[i] = CValue(false);
  return s;
}

}  // namespace garage_world

std::string GarageWorld_Run(GarageWorld& world, const std::string& path) {
  g_garageWorld = &world;
  const ScenarioResult r = Scenario_Run(path);
  g_garageWorld = nullptr;
  // Copied before either failure is looked at, so a failed run still leaves its output in the
  // world. The calls and draws logs are not emptied: a world run twice keeps the logs of both
  // runs.
  world.console = r.console;
  world.screens = r.screens;
  world.json = r.json;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

#undef GARAGE_STAND_IN
#undef GARAGE_STAND_INS
#undef GARAGE_RECORDER
#undef GARAGE_RECORDERS
