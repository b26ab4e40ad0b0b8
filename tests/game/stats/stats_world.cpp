// The probe of tests/game/stats/stats.toml, the stand-ins it binds and the
// drawing recorder (see stats_world.h).
#include "tests/game/stats/stats_world.h"

#include <charconv>
#include <cmath>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/ScenarioHarness.h"

StatsWorld* g_statsWorld = nullptr;

namespace stats_world {

QXL_VAR(stats_probe_steps);
QXL_BUILTIN(game_end);
QXL_VAR(colour);
QXL_VAR(text);

std::string Text(const CScriptFrame& f, const CValue& v) {
  if (stats_kit::IsNumber(v) && v.Kind() != VALUE_BOOL) return StatsWorld_Number(v.Real());
  const CValue s = f.Call(fn_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  // Answers are looked up at each call, so a hook can add or change one in the middle of a run. A
  // name without an answer is still logged and returns an empty CValue.
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// One stand-in script per name, bound to the name's global by the probe.
#define STATS_STAND_IN(name)                                         \
  QXL_SCRIPT(stats_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding standin_##name{#name};
// The one list of replaced scripts. It is expanded twice: below, to define a script and a variable
// binding per name, and in the probe's Create, to put each script into its global. A name added
// here gets both.
#define STATS_STAND_INS(X)                                                                                             \
  X(scr_ailment_got)                                                                                                   \
  X(scr_ailment_cure)                                                                                                  \
  X(scr_rc_calc_money)                                                                                                 \
  X(scr_ailments_time_inc)                                                                                             \
  X(scr_trigger_day_status_change)                                                                                     \
  X(scr_trigger_new_day)                                                                                               \
  X(scr_create_day_change_vignette)                                                                                    \
  X(scr_weather_change)                                                                                                \
  X(scr_road_buffs_get_cost_mod) X(scr_road_log_reset) X(scr_road_log_stat_change) X(scr_drive_ui_drunk) X(            \
      scr_banter_deck_shuffle) X(scr_introspection_get_name) X(scr_black_out) X(scr_car_wear_get_id)                   \
      X(scr_car_wear_inc) X(scr_close_car_menu) X(scr_upgrade_get_id) X(scr_upgrade_got) X(                            \
          scr_upgrade_get_item_sprite) X(scr_got_trait) X(scr_trait_gain) X(scr_trait_get_current_slot)                \
          X(scr_trait_get_desc) X(scr_trait_get_id) X(scr_trait_get_name) X(scr_trait_lose) X(scr_skill_end_turn) X(   \
              scr_hh_get_desc) X(scr_hh_get_name) X(scr_hh_get_portrait) X(scr_hh_get_sprite) X(scr_hh_got_perk)       \
              X(scr_hh_kick) X(scr_hh_swap_slots) X(scr_create_gui_effect) X(scr_create_passive_effect_flash_trait) X( \
                  scr_create_passive_effect_flash_upgrade) X(scr_create_stat_change_effect)                            \
                  X(scr_tutorial_current_action) X(scr_road_event_do_wheel_effect) X(scr_threat_shatter_start) X(      \
                      scr_road_event_add_armor) X(scr_road_event_select_attackers) X(scr_quest_get_id)                 \
                      X(scr_quest_objective_complete) X(scr_quest_objective_uncomplete) X(scr_gb_close) X(             \
                          scr_draw_glovebox) X(scr_draw_glovebox_items) X(scr_draw_glovebox_items_only_pattern)        \
                          X(scr_sfx_play) X(scr_sound_fade_out) X(scr_music_pause) X(scr_open_options) X(scr_create_button) X(            \
                              scr_create_button_text) X(scr_create_prompt) X(scr_create_prompt_empty)                  \
                              X(scr_draw_button) X(scr_tooltip_show) X(scr_draw_tooltip) X(scr_input_lclick) X(        \
                                  scr_input_lclick_pressed) X(scr_input_lclick_released)                               \
                                  X(scr_top_close_button_active) X(input_check) X(input_check_pressed) X(              \
                                      input_check_released) X(input_check_repeat) X(input_player_using_gamepad)        \
                                      X(quill) X(quill_color_get) X(scr_create_ailment_effect) X(                      \
                                          scr_create_passive_effect_flash)                                             \
                                          X(scr_create_passive_effect_flash_passive_skill) X(scr_driver_change_sprite) \
                                              X(scr_introspection_deck_update) X(scr_passive_skill_get_desc)           \
                                                  X(scr_passive_skill_get_id) X(scr_passive_skill_get_name)            \
                                                      X(scr_quest_objective_progress) X(scr_trigger_ailment_rotate)    \
                                                          X(scr_skill_get_stat_modifier) X(scr_clear_clouds)           \
                                                              X(scr_create_clouds_small) X(scr_env_get_lut)            \
                                                                  X(scr_change_env_lut) X(scr_percent_chance)
STATS_STAND_INS(STATS_STAND_IN)

QXL_SCRIPT(stats_stand_in_no_op) {}

// The introspection deck: two empty lists and its set-up method.
QXL_CONSTRUCTOR(stats_stand_in_deck) {
  // The lists are created anew for each deck, so two decks do not share entries.
  f.Self(var_deck) = f.Call(fn_ds_list_create);
  f.Self(var_tags) = f.Call(fn_ds_list_create);
  // The set-up method can be called like a real one but does nothing, so both lists stay as they
  // are.
  f.Self(var_discard_pile_setup) = CValue::Method(&qxl_Script_stats_stand_in_no_op, f.self);
}

// ---- the drawing recorder ----------------------------------------------------------

std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  // The functions the built-ins had before SwapRecorders replaced them, by name. The recorders and
  // sound loggers search it to pass a call on.
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}

// Text of a raw built-in argument, made without a script frame. Unlike in Text, a bool is written
// as a number here, so the two logs differ for true and false. Kinds other than strings, numbers
// and undefined become "?".
std::string Arg(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  if (k == VALUE_STRING) return RValue_StringText(&v);
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) {
    return StatsWorld_Number(RValue_GetReal(&v));
  }
  return k == VALUE_UNDEFINED ? "undefined" : "?";
}

// The sprite's name for its index (the first argument of the sprite draws).
std::string SpriteName(const RValue& v) {
  // A name keeps the expected lines readable and independent of the order of the sprites. An index
  // without a name falls back to its number.
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("sprite_get_name"), {CValue(v)});
  return name.Text() != nullptr ? name.Text() : Arg(v);
}

// Named is 1 when the first argument is a sprite index, which is then written as the sprite's
// name. The line is the built-in's name and its arguments with blanks between: draw_rectangle with
// 1, 2, 3, 4, 0 gives "draw_rectangle 1 2 3 4 0".
template <int Named>
void Record(const char* name, int32_t argc, RValue* args) {
  if (g_statsWorld == nullptr || !g_statsWorld->recording) return;
  std::string line = name;
  for (int32_t i = 0; i < argc; ++i) line += " " + (i == 0 && Named ? SpriteName(args[i]) : Arg(args[i]));
  g_statsWorld->draws.push_back(line);
}

// Drawing is recorded instead of done while recording; otherwise it draws.
#define STATS_RECORDER(builtin, named)                                                                \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    if (g_statsWorld != nullptr && g_statsWorld->recording) {                                         \
      Record<named>(#builtin, argc, args);                                                            \
      return;                                                                                         \
    }                                                                                                 \
    for (auto& [n, fn] : Originals()) {                                                               \
      if (n == #builtin && fn != nullptr) fn(result, self, other, argc, args);                        \
    }                                                                                                 \
  }
// The second value becomes Named. Colour, alpha and shader calls are in the list too, so the log
// shows in what state each draw was made. While recording they are held back like the draws and
// change nothing in the real drawing state.
#define STATS_RECORDERS(X) \
  X(draw_sprite, 1)        \
  X(draw_sprite_ext, 1)    \
  X(draw_text, 0)          \
  X(draw_text_ext, 0)      \
  X(draw_rectangle, 0)     \
  X(draw_surface, 0)       \
  X(draw_surface_ext, 0)   \
  X(draw_set_colour, 0) X(draw_set_alpha, 0) X(shader_set, 0) X(shader_set_uniform_f, 0) X(draw_clear_alpha, 0)
STATS_RECORDERS(STATS_RECORDER)

// Sound calls: logged, then made.
#define STATS_AUDIO(builtin)                                                                            \
  void Audio_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    if (g_statsWorld != nullptr) {                                                                      \
      std::string line = #builtin;                                                                      \
      for (int32_t i = 0; i < argc; ++i) line += " " + Arg(args[i]);                                    \
      g_statsWorld->audio.push_back(line);                                                              \
      if (g_statsWorld->fakeSounds) {                                                                   \
        RValue_Free(result);                                                                            \
        RValue_InitReal(result, 555);                                                                   \
        return;                                                                                         \
      }                                                                                                 \
    }                                                                                                   \
    for (auto& [n, fn] : Originals()) {                                                                 \
      if (n == #builtin && fn != nullptr) fn(result, self, other, argc, args);                          \
    }                                                                                                   \
  }
#define STATS_AUDIOS(X)  \
  X(audio_play_sound_on) \
  X(audio_pause_sound) X(audio_resume_sound) X(audio_sound_pitch) X(audio_sound_gain) X(audio_stop_sound)
STATS_AUDIOS(STATS_AUDIO)

void KeyHeld(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // A call without arguments, or without a world, answers false. The keyboard itself is not asked,
  // so what a person types during a run has no effect here.
  const bool held = g_statsWorld != nullptr && argc > 0 && g_statsWorld->keys.count(int(RValue_GetReal(&args[0]))) != 0;
  RValue_Free(result);
  RValue_InitBool(result, held ? 1 : 0);
}

// Puts the recorders in place of the built-ins. Each built-in's function is saved before it is
// replaced, because the recorders need it to pass calls on. A name the built-in table lacks is
// saved with a null function, which the passing loops skip.
void SwapRecorders() {
  // The passing loops call every entry with a matching name, so a name listed twice would draw or
  // sound twice.
  Originals().clear();
  BuiltinFunction_Replace("keyboard_check", &KeyHeld);
#define STATS_SWAP(builtin, named)                                                                     \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  STATS_RECORDERS(STATS_SWAP)
#define STATS_SWAP_AUDIO(builtin)                                                                      \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Audio_##builtin);                                               \
  }
  STATS_AUDIOS(STATS_SWAP_AUDIO)
#undef STATS_SWAP_AUDIO
#undef STATS_SWAP
}

// Text elements: the format is kept, a draw is recorded like the drawing built-ins.
QXL_SCRIPT(stats_quill_format) {
  // The method is bound to its element, so Self is that element. A second call replaces the font
  // and colour of the first.
  f.Self(var_font) = f.Arg(0);
  f.Self(var_colour) = f.Arg(1);
}
QXL_SCRIPT(stats_quill_draw) {
  // Unlike the drawing built-ins, an element has nothing to fall back on: outside recording its
  // draw does nothing.
  if (g_statsWorld == nullptr || !g_statsWorld->recording) return;
  // The order in the line is text, font, colour, then the two arguments of the draw call.
  g_statsWorld->draws.push_back("quill " + Text(f, f.Self(var_text)) + " " + Text(f, f.Self(var_font)) + " " +
                                Text(f, f.Self(var_colour)) + " " + Text(f, f.Arg(0)) + " " + Text(f, f.Arg(1)));
}
// Default answer for quill: a new struct per call, holding the first argument as its text.
CValue MakeElement(const CScriptFrame& f) {
  const CValue element = CValue::NewStruct();
  Var(element, var_text) = f.Arg(0);
  // Both methods are bound to this struct, which is how the font and colour set by one reach the
  // draw of the same element and no other.
  Var(element, var_starting_format) = CValue::Method(&qxl_Script_stats_quill_format, element.Obj());
  Var(element, var_draw) = CValue::Method(&qxl_Script_stats_quill_draw, element.Obj());
  return element;
}

// Buttons and prompts made for the record: instances of the test's button object.
CValue MakeButton(const CScriptFrame& f) {
  const CValue b = f.Call(fn_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(2), Game_ObjectIndex(f, "obj_button")});
  // Set after the instance is created, so these values win over what its Create event left there.
  f.Of(b, var_active) = CValue(true);
  f.Of(b, var_clicked) = CValue(false);
  return b;
}

QXL_EVENT(obj_stats_probe, Create, 0) {
  SwapRecorders();
  StatsWorld* w = g_statsWorld;
// A name in `real` keeps the script its global already holds, and its calls are then not logged.
// `real` is read only here, so it must be filled before the run starts.
#define STATS_BIND(name)                         \
  if (w == nullptr || w->real.count(#name) == 0) \
    Global(standin_##name) = CValue::Method(&qxl_Script_stats_stand_in_##name, nullptr);
  STATS_STAND_INS(STATS_BIND)
#undef STATS_BIND
  Global(call_struct_introspection_deck) = CValue::Method(&qxl_Script_stats_stand_in_deck, nullptr);
  // The first Begin Step raises this to 1, so hooks count steps from 1.
  Global(var_stats_probe_steps) = CValue(0);
  // What the first setup leaves for the rest of the game.
  for (const CVariableBinding* flag : {&var_LOST_FOCUS, &var_STREAMER_MODE, &var_DEBUG_COMMANDS, &var_TRAILER_BUILD,
                                       &var_RACING, &var_IS_LOADING, &var_PAUSE_FROM_GAME, &var_ALL_MENUS_UNLOCKED}) {
    // A test that needs one of these flags on can set it in its create hook, which runs later in
    // this event.
    Global(*flag) = CValue(false);
  }
  Global(var_MENU_COL) = CValue(1448724);
  Global(var_TEXT_COL) = CValue(16777215);
  Global(var_MX) = CValue(-100);
  Global(var_MY) = CValue(-100);
  if (w == nullptr) return;
  for (const char* name : {"scr_create_button", "scr_create_button_text"}) {
    // Defaults fill gaps only: an answer the test set before the run stays. They are written into
    // the test's own world, so they are still there after the run.
    if (w->answers.count(name) == 0) w->answers[name] = &MakeButton;
  }
  if (w->answers.count("quill") == 0) w->answers["quill"] = &MakeElement;
  if (w->create) w->create(f);
}

// Begin Step. The count is raised here and nowhere else, so the hooks of one step all see the same
// number.
QXL_EVENT(obj_stats_probe, Step, 1) {
  ++Global(var_stats_probe_steps);
  const int n = CValue(Global(var_stats_probe_steps)).Int();
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return;
  // Asked for before the test's hook runs, and only in step 1.
  if (n == 1 && w->gameRoom) f.Call(fn_room_goto, {CValue(3)});
  if (w->before) w->before(f, n);
}

QXL_EVENT(obj_stats_probe, Step, 0) {
  StatsWorld* w = g_statsWorld;
  if (w != nullptr && w->during) w->during(f, CValue(Global(var_stats_probe_steps)).Int());
}

QXL_EVENT(obj_stats_probe, Step, 2) {
  // End Step. The test's hook comes before the check for the end, so the last step is still
  // observed: with frames at 3, the hook runs for step 3 and then the game is told to end.
  const int n = CValue(Global(var_stats_probe_steps)).Int();
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return;
  if (w->after) w->after(f, n);
  if (w->frames > 0 && n >= w->frames) f.Call(fn_game_end);
}

// The GUI passes are the compositor's: the recorded frame ends before them.
QXL_EVENT(obj_stats_probe, Draw, 74) {
  // Draw GUI Begin. Recording is switched off in each frame, so a test that wants several frames
  // must switch it on again for each. Draws after this point go to the real built-ins.
  if (g_statsWorld != nullptr) g_statsWorld->recording = false;
}

QXL_EVENT(obj_stats_probe, Draw, 73) {
  StatsWorld* w = g_statsWorld;
  if (w != nullptr && w->drawEnd) w->drawEnd(f, CValue(Global(var_stats_probe_steps)).Int());
}

// Draw GUI, which follows the event above. What the hook draws is therefore not logged unless it
// turns recording back on itself.
QXL_EVENT(obj_stats_probe, Draw, 64) {
  StatsWorld* w = g_statsWorld;
  if (w != nullptr && w->gui) w->gui(f, CValue(Global(var_stats_probe_steps)).Int());
}

// The road screen's stand-ins, in the order the game room places them; the
// dashboard reads them at its creation, so it comes last.
// The music table's stand-in: it only holds the no-music text.
QXL_EVENT(obj_stats_music_list, Create, 0) {}
QXL_EVENT(obj_stats_music_list, Step, 0) {}
// The sound controller's stand-in: the test sets the one field the screens read.
QXL_EVENT(obj_stats_sound_controller, Create, 0) {}

QXL_EVENT(obj_test_scene, Create, 0) {
  StatsWorld* w = g_statsWorld;
  // Position and depth do not matter to these objects at creation, so all are made at 0, 0 with
  // depth 0. Fields set on the result come after the object's Create event and win over it.
  auto make = [&](const char* object) {
    return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
  };
  const CValue road = make("obj_road_controller");
  f.Of(road, var_mode) = CValue("road");
  f.Of(road, var_event_track_h) = CValue(16);
  f.Of(road, var_ui_chunk_left_x) = CValue(0);
  f.Of(road, var_ui_chunk_left_y) = CValue(210);
  f.Of(road, var_energy_sprite_w) = CValue(5);
  f.Of(road, var_energy_spacing) = CValue(1);
  f.Of(road, var_tl_top_y) = CValue(0);
  f.Of(road, var_tl_top_y_down) = CValue(0);
  f.Of(road, var_road_type) = CValue("highway");
  f.Of(road, var_weather) = CValue("clear");
  f.Of(road, var_road_part_speed) = CValue(0);
  f.Of(road, var_road_part_speed_est_max) = CValue(10);
  f.Of(road, var_car_wheel_angle) = CValue(0);
  // Depth is a built-in instance variable, so it is set through the kit and not as an ordinary
  // field.
  stats_kit::SetBuiltin(f, road, "depth", CValue(0));
  const CValue tip = make("obj_tooltip");
  f.Of(tip, var_show) = CValue(false);
  f.Of(tip, var_tt_pos) = CValue("top");
  f.Of(tip, var_title) = CValue("");
  f.Of(tip, var_title_scroll_x) = CValue(0);
  f.Of(tip, var_display_text_col) = CValue(16777215);
  const CValue music = make("obj_stats_music_list");
  f.Of(music, var_no_music_text) = CValue("no music");
  const CValue cars = make("obj_car_list");
  // Fills entries 0 to 3, each with -1.
  for (int i = 0; i < 4; ++i) f.Of(cars, var_car_rev_sound)[i] = CValue(-1);
  const CValue sound = make("obj_stats_sound_controller");
  f.Of(sound, var_pc_emitter) = CValue(-1);
  const CValue skills = make("obj_skill_ui");
  f.Of(skills, var_mode) = CValue("none");
  f.Of(skills, var_active) = CValue(false);
  if (w != nullptr && w->scene) w->scene(f);
  // Leaving here also skips the driving panel and the scene2 hook. Without a world the dashboard
  // is still made.
  if (w != nullptr && !w->dashboard) return;
  make("obj_dashboard");
  // No instance of the lid is at hand here, so it is reached through its object index. Its fields
  // are set before the driving panel is made, whose Create can thus rely on them.
  const CValue lid = Game_ObjectIndex(f, "obj_glovebox_lid");
  f.Of(lid, var_mode) = CValue("closed");
  f.Of(lid, var_gp_gb_mode) = CValue(false);
  make("obj_drive_ui");
  if (w != nullptr && w->scene2) w->scene2(f);
}

}  // namespace stats_world

// Runs one scenario and returns an empty string on success, or else the reason. The world is in
// use only during the call, and one run at a time, since the pointer is global.
std::string StatsWorld_RunScenario(StatsWorld& world, const std::string& path, std::string* json) {
  g_statsWorld = &world;
  const ScenarioResult r = Scenario_Run(path);
  g_statsWorld = nullptr;
  // Copied before the result is judged, so a failed run can still be examined.
  world.console = r.console;
  world.screens = r.screens;
  if (json != nullptr) *json = r.json;
  if (!r.ok) return r.error;
  // The scenario ran but the game ended with a code: code 2 and the output "boom" give "exit 2:
  // boom".
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::string StatsWorld_Run(StatsWorld& world) {
  return StatsWorld_RunScenario(world, "tests/game/stats/stats_world.scenario", nullptr);
}

// Copies the matching lines out of the log, so the result stays valid when the world changes.
std::vector<std::string> StatsWorld_Calls(const StatsWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // The bracket is part of the comparison, so one name does not match a longer one:
    // scr_create_button leaves out the calls of scr_create_button_text.
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

// Counts occurrences, not lines: two on one line count as 2. The search goes on one character
// after each hit, so overlapping hits count too, and "aa" is found twice in "aaa".
size_t StatsWorld_Lines(const StatsWorld& world, const std::string& text) {
  size_t lines = 0;
  for (size_t at = world.console.find(text); at != std::string::npos; at = world.console.find(text, at + 1)) ++lines;
  return lines;
}

// The shortest text that reads back as the same double, whatever the locale. Exponent form is used
// when it is shorter: 10000 stays "10000", but 100000 becomes "1e+05", which expected lines must
// match.
std::string StatsWorld_Number(double d) {
  // Negative zero also equals 0, so a sign left over from a calculation does not show in the logs.
  if (d == 0) return "0";
  // The longest shortest form of a double has 24 characters, so 32 are enough and the error code
  // needs no check. No terminating zero is written, hence the string is built from both ends.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

#undef STATS_STAND_IN
#undef STATS_STAND_INS
#undef STATS_RECORDER
#undef STATS_RECORDERS
#undef STATS_AUDIO
#undef STATS_AUDIOS
