// The probe of tests/game/endings/endings.toml, its stand-ins, the input
// tables and the drawing recorder (see endings_world.h).
#include "tests/game/endings/endings_world.h"

#include <charconv>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/endings/EndingKit.h"
#include "tests/game/ScenarioHarness.h"

EndingsWorld* g_endingsWorld = nullptr;

namespace endings_world {

QXL_VAR(en_probe_steps);
QXL_BUILTIN(game_end);
QXL_BUILTIN(variable_instance_get);
QXL_BUILTIN(variable_instance_set);
QXL_BUILTIN(array_create);
QXL_BUILTIN(array_set);
QXL_BUILTIN(audio_emitter_create);

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  EndingsWorld* w = g_endingsWorld;
  if (w == nullptr) return CValue();
  auto it = w->answers.find(name);
  // The GUI block's calls are every frame's: not logged.
  if (name.rfind("scr_draw_gui", 0) == 0) return it != w->answers.end() ? it->second(f) : CValue();
  // Arguments are written without quotes, so a call with 3 and the string a reads "name(3, a)".
  // Tests compare this text, so a change of the separator breaks their expectations.
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + EndingsWorld_Text(f, f.Arg(i));
  // The entry goes in before the answer runs, so calls that the answer itself makes come after it
  // in the log.
  w->calls.push_back({w->step, call + ")"});
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Verbs of the input library, answered from the world's tables.
bool Verb(const std::map<int, std::set<std::string>>& table, const CScriptFrame& f) {
  // Steps are matched exactly: a verb held from step 3 to step 5 has to be listed under 3, 4 and
  // 5. The pointer is not tested here because the callers are default answers, which StandIn runs
  // only while a world is set.
  auto it = table.find(g_endingsWorld->step);
  return it != table.end() && it->second.count(EndingsWorld_Text(f, f.Arg(0))) != 0;
}

// Makes two things for a name: the script that forwards to StandIn with the name as text, and the
// variable binding enw_<name> through which the probe's Create event stores that script in the
// global of the same name.
#define ENDINGS_STAND_IN(name)                                         \
  QXL_SCRIPT(endings_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding enw_##name{#name};
// The one list of replaced scripts. It is expanded here to define them and again in the probe's
// Create event to bind them, so a name added to it gets both. Without a default or a test's own
// answer the new one returns undefined.
#define ENDINGS_STAND_INS(X)                                                                                           \
  X(scr_queue_add_entry)                                                                                               \
  X(scr_ailment_cure)                                                                                                  \
  X(scr_steam_achievement_unlock)                                                                                      \
  X(scr_music_pause)                                                                                                   \
  X(scr_sound_pc_change_mode)                                                                                          \
  X(scr_inventory_close)                                                                                               \
  X(scr_music_get_id)                                                                                                  \
  X(scr_music_get_track)                                                                                               \
  X(scr_music_get_title) X(scr_music_get_artist) X(scr_music_song_group_get_id) X(scr_music_unlock)                    \
      X(scr_write_ending_to_meta_save_controller) X(scr_sfx_play) X(scr_save_game) X(scr_game_restart)                 \
          X(scr_get_random_asset_from_tag) X(scr_hh_get_button_sprite) X(scr_sound_fade_out) X(scr_traffic_get_car_id) \
              X(scr_road_controller_add_c_car) X(scr_create_gui_effect) X(scr_input_lclick_pressed)                    \
                  X(input_check_pressed) X(input_check) X(input_check_repeat) X(input_player_using_gamepad)            \
                      X(scr_draw_gui_begin) X(scr_draw_gui_end)
ENDINGS_STAND_INS(ENDINGS_STAND_IN)

// ---- the drawing recorder and the keyboard -----------------------------------------

std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  // Built on first use and refilled by Swap. Each pair holds a built-in's name and the function it
  // had when Swap read it, or null when the name was not found.
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}

// Formats a raw argument of a built-in, where no script frame is at hand to convert other kinds.
// Booleans and references are written as numbers, and an array or a struct becomes "?", unlike in
// EndingsWorld_Text.
std::string Arg(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  if (k == VALUE_STRING) return RValue_StringText(&v);
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF) {
    return EndingsWorld_Number(RValue_GetReal(&v));
  }
  return k == VALUE_UNDEFINED ? "undefined" : "?";
}

// Passes a recorded call on to the function that Swap saved. When the saved function is null
// nothing runs, and the result stays as the caller handed it in.
void Original(const char* name, RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  for (auto& [n, fn] : Originals()) {
    if (n == name && fn != nullptr) fn(result, self, other, argc, args);
  }
}

// Defines Rec_<builtin>, which logs the call as the name and its arguments parted by spaces, such
// as "draw_rectangle 0 0 10 10 0". The recording flag guards only the log line: the original is
// called on every step, so the picture is the same whether or not a step is recorded.
#define ENDINGS_RECORDER(builtin)                                                                     \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    EndingsWorld* w = g_endingsWorld;                                                                 \
    if (w != nullptr && w->recording) {                                                               \
      std::string line = #builtin;                                                                    \
      for (int32_t i = 0; i < argc; ++i) line += " " + Arg(args[i]);                                  \
      w->draws[w->step].push_back(line);                                                              \
    }                                                                                                 \
    Original(#builtin, result, self, other, argc, args);                                              \
  }
// The one list of recorded built-ins, expanded here to define the recorders and in Swap to install
// them. Both uses need the exact built-in name, since it is also the key in Originals and the
// first word of the log line.
#define ENDINGS_RECORDERS(X)                                                                                 \
  X(draw_sprite)                                                                                             \
  X(draw_sprite_ext)                                                                                         \
  X(draw_text)                                                                                               \
  X(draw_text_ext)                                                                                           \
  X(draw_rectangle)                                                                                          \
  X(draw_clear_alpha)                                                                                        \
  X(draw_set_halign)                                                                                         \
  X(draw_set_font)                                                                                           \
  X(draw_set_colour) X(draw_set_alpha) X(shader_set) X(shader_reset) X(shader_set_uniform_f) X(draw_surface) \
      X(surface_save)
ENDINGS_RECORDERS(ENDINGS_RECORDER)

// A restart would end the world's run: it is only logged.
void GameRestart(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  EndingsWorld* w = g_endingsWorld;
  if (w != nullptr) w->calls.push_back({w->step, "game_restart()"});
  // The result is set by hand since no original runs that could fill it.
  RValue_InitUndefined(result);
}

// Answers a key query with 1 or 0 for the current step. With a table of {3: {27}}, step 3 gives 1
// for code 27 and for code 1 but 0 for code 13, and step 4 gives 0 for all of them. A call without
// arguments gives 0.
void Key(const std::map<int, std::set<int>>& table, RValue* result, int32_t argc, RValue* args) {
  EndingsWorld* w = g_endingsWorld;
  bool on = false;
  if (w != nullptr && argc > 0) {
    auto it = table.find(w->step);
    const int key = int(RValue_GetReal(&args[0]));
    // Code 1 stands for any key.
    on = it != table.end() && (it->second.count(key) != 0 || (key == 1 && !it->second.empty()));
  }
  RValue_InitReal(result, on ? 1 : 0);
}
void KeyPressed(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The table is a member of the world, so the pointer has to be tested before the call below; the
  // test inside Key would come too late.
  if (g_endingsWorld == nullptr) return (void)RValue_InitReal(result, 0);
  Key(g_endingsWorld->keysPressed, result, argc, args);
}
void KeyHeld(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (g_endingsWorld == nullptr) return (void)RValue_InitReal(result, 0);
  Key(g_endingsWorld->keysHeld, result, argc, args);
}

// Installs the recorders and the keyboard and restart replacements. The list is cleared first so
// that a later run does not add a second entry for a name, which would make Original call two
// functions for one draw.
void Swap() {
  Originals().clear();
// The order matters: the function is read from the table before the recorder replaces it. Read
// afterwards, the saved entry could be the recorder, and Original would call it again without end.
#define ENDINGS_SWAP(builtin)                                                                          \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  ENDINGS_RECORDERS(ENDINGS_SWAP)
#undef ENDINGS_SWAP
  BuiltinFunction_Replace("keyboard_check_pressed", &KeyPressed);
  // The keyboard and restart functions are not saved in Originals, because their replacements
  // answer alone and pass nothing on.
  BuiltinFunction_Replace("keyboard_check", &KeyHeld);
  BuiltinFunction_Replace("game_restart", &GameRestart);
}

// Builds a script array from a list of values. It is created at full length and filled in place by
// index, so {0.5, 0.5, 0.5} gives length 3 and an empty list gives an array of length 0.
CValue Array(const CScriptFrame& f, std::initializer_list<CValue> values) {
  const CValue a = f.Call(fn_array_create, {CValue(int(values.size())), CValue(0)});
  int i = 0;
  for (const CValue& v : values) f.Call(fn_array_set, {a, CValue(i++), v});
  return a;
}

// Fill copies these into the save controller's arrays by position and counts to a literal 15. The
// number of names and the 15s in Fill have to change together, or the loop reads past the end or
// leaves names out.
const char* const kUnlocks[] = {"car_truck",   "car_muscle", "anomalies",   "camping_gear", "veteran_start_trait",
                                "true_ending", "prison",     "rehab",       "vistas",       "racer",
                                "harder",      "worker",     "music_lover", "art_stuff",    "mourning"};

// The fields the endings read of other parts' objects, as small as a run leaves them.
void Fill(const CScriptFrame& f) {
  const CValue meta = EndingsWorld_Find(f, "obj_meta_save_controller");
  // Three parallel arrays: entry i of the names, the flags and the texts belongs to the same
  // unlock. For i = 0 that is "car_truck", false and "Got car_truck".
  const CValue names = f.Call(fn_array_create, {CValue(15), CValue(0)});
  const CValue got = f.Call(fn_array_create, {CValue(15), CValue(false)});
  const CValue texts = f.Call(fn_array_create, {CValue(15), CValue(0)});
  for (int i = 0; i < 15; ++i) {
    f.Call(fn_array_set, {names, CValue(i), CValue(kUnlocks[i])});
    f.Call(fn_array_set, {texts, CValue(i), CValue((std::string("Got ") + kUnlocks[i]).c_str())});
  }
  EndingsWorld_Set(f, meta, "unlocks", CValue(15));
  EndingsWorld_Set(f, meta, "unlock", names);
  EndingsWorld_Set(f, meta, "unlock_got", got);
  EndingsWorld_Set(f, meta, "unlock_text", texts);
  EndingsWorld_Set(f, meta, "unlock_music_text", CValue(" added to music library."));
  // The count and the list start out empty together. The default answer of
  // scr_write_ending_to_meta_save_controller reads both and takes the count as the next free
  // index, so a test that presets one has to preset the other.
  EndingsWorld_Set(f, meta, "endings_done", CValue(0));
  EndingsWorld_Set(f, meta, "ending_done", Array(f, {}));
  EndingsWorld_Set(f, meta, "song_groups_unlocked", CValue(0));
  EndingsWorld_Set(f, meta, "song_group_name", Array(f, {}));
  const CValue stats = EndingsWorld_Find(f, "obj_stats_controller");
  EndingsWorld_Set(f, stats, "day", CValue(12));
  EndingsWorld_Set(f, stats, "month", CValue(7));
  EndingsWorld_Set(f, stats, "memories", CValue(0));
  EndingsWorld_Set(f, stats, "memories_max", CValue(5));
  EndingsWorld_Set(f, stats, "memory", Array(f, {}));
  EndingsWorld_Set(f, stats, "rw_portrait_current", CValue(0));
  const CValue sound = EndingsWorld_Find(f, "obj_sound_controller");
  EndingsWorld_Set(f, sound, "music_emitter", f.Call(fn_audio_emitter_create));
  // A new struct is made for each effect, so that a change of one effect's bypass flag does not
  // show up in the other two.
  for (const char* effect : {"music_lp_effect", "music_bb_effect", "music_hp_effect"}) {
    const CValue s = CValue::NewStruct();
    Var(s, env_bypass) = CValue(false);
    EndingsWorld_Set(f, sound, effect, s);
  }
  EndingsWorld_Set(f, sound, "music_bus_id", CValue(2));
  EndingsWorld_Set(f, sound, "audio_bus_volume", Array(f, {CValue(0.5), CValue(0.5), CValue(0.5)}));
  const CValue road = EndingsWorld_Find(f, "obj_road_controller");
  EndingsWorld_Set(f, road, "road_y", CValue(100));
  EndingsWorld_Set(f, road, "road_y_dest", CValue(100));
  EndingsWorld_Set(f, road, "cam_y", CValue(0));
  const CValue title = EndingsWorld_Find(f, "obj_title_screen_controller");
  EndingsWorld_Set(f, title, "gp_in_book", CValue(false));
  EndingsWorld_Set(f, title, "close_book", CValue(false));
  EndingsWorld_Set(f, EndingsWorld_Find(f, "obj_inventory"), "active", CValue(false));
  // The colours are 0xFFFFFF and 0x333333. Their three channels are equal, so the order of the
  // channels makes no difference.
  Global(env_TEXT_COL) = CValue(16777215);
  Global(env_MENU_COL) = CValue(3355443);
  Global(env_MX) = CValue(-1);
  Global(env_MY) = CValue(-1);
  Global(env_GAME_OVER_TIME_OUT) = CValue(false);
  Global(env_INHERITANCE_BAD_ENDING) = CValue(false);
  Global(env_DEBUG_COMMANDS) = CValue(false);
}

}  // namespace endings_world

// Prepares the run before the first step. Built-ins and scripts are replaced even when no world is
// set, and only the default answers need one. Until the first Begin Step the world's step keeps
// the value it came with, which is 0 in a new world, so calls made during creation are filed
// there.
QXL_EVENT(obj_en_probe, Create, 0) {
  using namespace endings_world;
  Swap();
#define ENDINGS_BIND(name) Global(enw_##name) = CValue::Method(&qxl_Script_endings_stand_in_##name, nullptr);
  ENDINGS_STAND_INS(ENDINGS_BIND)
#undef ENDINGS_BIND
  Global(var_en_probe_steps) = CValue(0);
  EndingsWorld* w = g_endingsWorld;
  if (w == nullptr) return;
  // Adds a default only where the test has not given its own answer, so tests can override any of
  // these by name before the run. The defaults stay in the world and several hold its address: a
  // world that has run should not be copied and run again from the copy, as the copy would keep
  // answers that look at the first one.
  auto set = [w](const char* name, std::function<CValue(const CScriptFrame&)> fn) {
    if (w->answers.count(name) == 0) w->answers[name] = std::move(fn);
  };
  set("input_check_pressed", [w](const CScriptFrame& g) { return CValue(Verb(w->verbsPressed, g)); });
  set("input_check", [w](const CScriptFrame& g) { return CValue(Verb(w->verbsHeld, g)); });
  set("input_check_repeat", [](const CScriptFrame&) { return CValue(false); });
  set("input_player_using_gamepad", [w](const CScriptFrame&) { return CValue(w->gamepad); });
  set("scr_input_lclick_pressed", [w](const CScriptFrame&) { return CValue(w->clicks.count(w->step) != 0); });
  // The music table of the world: two song groups and a track that is no group.
  set("scr_music_get_id", [](const CScriptFrame& g) {
    const std::string key = EndingsWorld_Text(g, g.Arg(0));
    // song_c has an id here but no group below: it stands for a track that is known and yet
    // belongs to no song group. An unknown key gives -1 in both tables.
    return CValue(key == "song_a" ? 0 : key == "song_b" ? 1 : key == "song_c" ? 2 : -1);
  });
  set("scr_music_song_group_get_id", [](const CScriptFrame& g) {
    const std::string key = EndingsWorld_Text(g, g.Arg(0));
    return CValue(key == "song_a" ? 0 : key == "song_b" ? 1 : -1);
  });
  // The record keeps each ending once and counts the different ones.
  set("scr_write_ending_to_meta_save_controller", [](const CScriptFrame& g) {
    const CValue meta = EndingsWorld_Find(g, "obj_meta_save_controller");
    const int done = int(EndingsWorld_Get(g, meta, "endings_done").Real());
    const CValue list = EndingsWorld_Get(g, meta, "ending_done");
    for (int i = 0; i < done; ++i) {
      // A repeated ending leaves the list and the count alone. Writing A, B and A again ends with
      // a list of A and B and a count of 2.
      if (ending_kit::Same(ending_kit::At(list, i), g.Arg(0))) return CValue();
    }
    // The index is the old count, one past the last entry, so the write makes the array grow. The
    // count is raised only afterwards, which keeps it equal to the number of entries.
    g.Call(fn_array_set, {list, CValue(done), g.Arg(0)});
    EndingsWorld_Set(g, meta, "endings_done", CValue(done + 1));
    return CValue();
  });
  set("scr_music_get_track", [](const CScriptFrame&) { return CValue(62); });
  set("scr_music_get_title",
      [](const CScriptFrame& g) { return CValue(("Tune " + EndingsWorld_Text(g, g.Arg(0))).c_str()); });
  set("scr_music_get_artist", [](const CScriptFrame&) { return CValue("The Test Band"); });
}

QXL_EVENT(obj_en_probe, Step, 1) {
  // The counter is a script global that Create sets to 0, so the first Begin Step makes it 1.
  ++Global(endings_world::var_en_probe_steps);
  EndingsWorld* w = g_endingsWorld;
  if (w == nullptr) return;
  // The step and the recording flag are set before any hook runs, so whatever the hooks call or
  // draw is already filed under the new step.
  w->step = CValue(Global(endings_world::var_en_probe_steps)).Int();
  w->recording = w->recordFrames.count(w->step) != 0;
  // The other parts' stand-ins exist from the room's creation on: their fields are set once, here.
  if (w->step == 1) {
    // The defaults go in before the test's create hook, which can therefore overwrite any of them.
    endings_world::Fill(f);
    if (w->create) w->create(f);
  }
  if (w->before) w->before(f, w->step);
}

// Runs the after hook first and ends the game second, so the last step still gets its hook. With
// frames = 9 the hook sees step 9 and then game_end is called; with 0 the scenario itself decides
// when to stop.
QXL_EVENT(obj_en_probe, Step, 2) {
  EndingsWorld* w = g_endingsWorld;
  if (w == nullptr) return;
  if (w->after) w->after(f, w->step);
  if (w->frames > 0 && w->step >= w->frames) f.Call(endings_world::fn_game_end);
}

// The bare children run none of their parents' events.
QXL_EVENT(obj_en_stats, Create, 0) {}
// An empty body is what keeps the parent's handler from running: an event that is left out would
// be inherited. When a parent gains an event, its child needs another line here.
QXL_EVENT(obj_en_stats, Step, 0) {}
QXL_EVENT(obj_en_stats, Step, 1) {}
QXL_EVENT(obj_en_stats, Draw, 0) {}
QXL_EVENT(obj_en_stats, Draw, 73) {}
QXL_EVENT(obj_en_stats, Other, 4) {}
QXL_EVENT(obj_en_meta, Create, 0) {}
QXL_EVENT(obj_en_meta, Other, 4) {}
QXL_EVENT(obj_en_meta, Other, 72) {}
QXL_EVENT(obj_en_sound, Create, 0) {}
QXL_EVENT(obj_en_sound, Step, 0) {}
QXL_EVENT(obj_en_sound, Other, 4) {}
QXL_EVENT(obj_en_road, Create, 0) {}
QXL_EVENT(obj_en_road, Step, 0) {}
QXL_EVENT(obj_en_road, Step, 2) {}
QXL_EVENT(obj_en_road, Draw, 0) {}
QXL_EVENT(obj_en_road, Draw, 73) {}
QXL_EVENT(obj_en_road, Other, 4) {}
QXL_EVENT(obj_en_road, CleanUp, 0) {}
QXL_EVENT(obj_en_road, Alarm, 0) {}
QXL_EVENT(obj_en_road, Alarm, 1) {}
QXL_EVENT(obj_en_road, Alarm, 2) {}
QXL_EVENT(obj_en_title, Create, 0) {}
QXL_EVENT(obj_en_title, Step, 0) {}
QXL_EVENT(obj_en_title, Draw, 73) {}
QXL_EVENT(obj_en_title, CleanUp, 0) {}
QXL_EVENT(obj_en_title, Alarm, 0) {}
QXL_EVENT(obj_en_inventory, Create, 0) {}
QXL_EVENT(obj_en_inventory, Step, 0) {}
QXL_EVENT(obj_en_inventory, Step, 1) {}
QXL_EVENT(obj_en_inventory, Step, 2) {}
QXL_EVENT(obj_en_inventory, Draw, 73) {}
QXL_EVENT(obj_en_inventory, CleanUp, 0) {}
QXL_EVENT(obj_en_inventory, Alarm, 0) {}

// Runs one world at a time, since the pointer is global. An empty result means success; otherwise
// it is the scenario's error, or the exit code followed by the console text, such as "exit 3:
// ...".
std::string EndingsWorld_Run(EndingsWorld& world) {
  g_endingsWorld = &world;
  const ScenarioResult r = Scenario_Run(world.scenario);
  // Cleared as soon as the run returns, because the world belongs to the caller and may be gone
  // when a replaced built-in is next called.
  g_endingsWorld = nullptr;
  // The outputs are copied before the checks for failure, so a test can still look at them after a
  // failed run.
  world.console = r.console;
  world.json = r.json;
  world.screens = r.screens;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

// Joins the matching calls in the order they were made. The prefix is plain text: "scr_music_get_"
// takes in several scripts, while "scr_music_get_id(" with its bracket takes just the one.
std::string EndingsWorld_Calls(const EndingsWorld& world, const std::string& prefix, int step) {
  std::string out;
  for (const EndingsWorldCall& c : world.calls) {
    if (c.text.compare(0, prefix.size(), prefix) != 0 || (step != -1 && c.step != step)) continue;
    out += (out.empty() ? "" : "; ") + c.text;
  }
  return out;
}

// A step that was not recorded gives the same empty text as a recorded step without a match. Since
// "draw_sprite" also matches draw_sprite_ext, add a space after the name to leave that one out.
std::string EndingsWorld_Draws(const EndingsWorld& world, int step, const std::string& prefix) {
  std::string out;
  auto it = world.draws.find(step);
  if (it == world.draws.end()) return out;
  for (const std::string& d : it->second) {
    if (d.compare(0, prefix.size(), prefix) == 0) out += (out.empty() ? "" : "; ") + d;
  }
  return out;
}

std::string EndingsWorld_Number(double d) {
  // Negative zero equals 0 as well and is caught here; to_chars would write it as "-0" and spoil
  // comparisons.
  if (d == 0) return "0";
  // The shortest form of a double takes at most 24 characters, so 32 are enough and the conversion
  // cannot run out of room. 12.0 is written as "12" and 0.5 as "0.5".
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

std::string EndingsWorld_Text(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined()) return "undefined";
  if (v.Text() != nullptr) return v.Text();
  if (ending_kit::IsNumber(v)) return EndingsWorld_Number(v.Real());
  // What is neither undefined, a string nor a number, such as an array, is turned into text by the
  // script's own string function.
  const CValue s = f.Call(enfn_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}

CValue EndingsWorld_Make(const CScriptFrame& f, const char* object) { return ending_kit::Make(f, object); }
CValue EndingsWorld_Find(const CScriptFrame& f, const char* object) { return ending_kit::Inst(f, object); }
bool EndingsWorld_Exists(const CScriptFrame& f, const char* object) { return ending_kit::Exists(f, object); }

CValue EndingsWorld_Get(const CScriptFrame& f, const CValue& inst, const char* name) {
  // A negative handle or an instance that no longer exists reads as undefined, so hooks can ask
  // about objects that may already be destroyed.
  if (ending_kit::Num(inst, -1) < 0 || !f.Call(enfn_instance_exists, {inst}).Bool()) return CValue();
  return f.Call(endings_world::fn_variable_instance_get, {inst, CValue(name)});
}
void EndingsWorld_Set(const CScriptFrame& f, const CValue& inst, const char* name, const CValue& value) {
  // A negative handle is passed over in silence: the run goes on, and the field is simply not set.
  if (ending_kit::Num(inst, -1) < 0) return;
  f.Call(endings_world::fn_variable_instance_set, {inst, CValue(name), value});
}

#undef ENDINGS_STAND_IN
#undef ENDINGS_STAND_INS
#undef ENDINGS_RECORDER
#undef ENDINGS_RECORDERS
