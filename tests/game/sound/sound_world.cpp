// The probe of tests/game/sound/sound.toml, its stand-ins and the audio and
// drawing recorders (see sound_world.h).
#include "tests/game/sound/sound_world.h"

#include <charconv>
#include <utility>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

SoundWorld* g_soundWorld = nullptr;

namespace sound_world {

QXL_BUILTIN(game_end);
QXL_BUILTIN(sprite_get_name);
QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);
QXL_BUILTIN(audio_emitter_create);
QXL_BUILTIN(audio_effect_create);
QXL_BUILTIN(variable_instance_get);
QXL_BUILTIN(audio_is_playing);
QXL_BUILTIN(audio_stop_all);
QXL_BUILTIN(audio_emitter_free);
QXL_BUILTIN(audio_sound_get_asset);
// The step counter is a script global that Create sets to 0, Step raises and End Step reads, so
// both hooks of a step get the same number.
QXL_VAR(sound_probe_steps);
QXL_BUILTIN(variable_global_get);

// Writes the shortest digits that read back as the same double, so 0.95 gives "0.95" and 1 gives
// "1". Zero is handled first because -0.0 also equals 0 and would otherwise come out as "-0".
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

// Numbers go through Number, so that expected strings in tests don't depend on how the script's
// own string function rounds. Bools become words here, while Arg, used for the recorder lines,
// writes them as numbers.
std::string Text(const CScriptFrame& f, const CValue& v) {
  const uint32_t k = v.Kind();
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) return Number(v.Real());
  if (k == VALUE_BOOL) return v.Bool() ? "true" : "false";
  if (k == VALUE_UNDEFINED) return "undefined";
  const CValue s = f.Call(fn_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  SoundWorld* w = g_soundWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Each name yields two things: a script that forwards to StandIn, and a binding for the global of
// that same name. The script takes effect only once the probe's Create event assigns it to the
// binding.
#define SOUND_STAND_IN(name)                                         \
  QXL_SCRIPT(sound_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding sound_standin_##name{#name};
#define SOUND_STAND_INS(X)                                                                                             \
  X(input_player_using_gamepad)                                                                                        \
  X(input_check_pressed)                                                                                               \
  X(input_check_repeat)                                                                                                \
  X(input_check) X(scr_input_lclick_pressed) X(scr_input_lclick_released) X(scr_tooltip_show) X(scr_menu_text_get)     \
      X(scr_create_button) X(scr_draw_button) X(scr_draw_gui_begin) X(scr_draw_gui_end) X(scr_ui_draw_divider)         \
          X(scr_draw_text_outline) X(scr_dark_screen_left) X(scr_top_close_button_left_clicked)                        \
              X(scr_top_close_button_left_activate) X(scr_top_close_button_left_deactivate) X(scr_banter_deck_shuffle) \
                  X(scr_driver_change_sprite) X(scr_inventory_close) X(scr_calendar_close) X(scr_journal_close)        \
                      X(scr_is_night) X(scr_get_random_asset_from_tag) X(scr_destination_find_option)                  \
                          X(scr_create_road_temp_object) X(scr_create_gui_effect)
SOUND_STAND_INS(SOUND_STAND_IN)

// ---- the recorders ----------------------------------------------------------------------

std::map<std::string, NativeFunction>& Originals() {
  // Kept for the life of the process: the recorders stay in the builtin table after a run, and
  // this map is then the only place here that still holds the real functions.
  static std::map<std::string, NativeFunction> originals;
  return originals;
}

// Text for a raw value inside a native function, where there is no script frame to call through.
// Bools are written as numbers, so a true argument shows as 1 in a recorded line.
std::string Arg(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  if (k == VALUE_STRING) return RValue_StringText(&v);
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) return Number(RValue_GetReal(&v));
  if (k == VALUE_UNDEFINED) return "undefined";
  const CValue s = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("string"), {CValue(v)});
  return s.Text() != nullptr ? s.Text() : "?";
}

// Uses the asset's name so that expected lines don't hang on asset numbers; a value for which the
// getter gives no text falls back to its plain form.
std::string AssetName(const RValue& v, const char* getter) {
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(getter), {CValue(v)});
  return name.Text() != nullptr ? name.Text() : Arg(v);
}

// Emitters by role, and every instance started on one.
std::vector<std::pair<std::string, std::string>>& Emitters() {
  static std::vector<std::pair<std::string, std::string>> emitters;
  return emitters;
}
// One sound started on an emitter. Entries are not removed when the sound ends; Playing asks the
// engine about each handle instead.
struct Started {
  std::string role;
  int sound;
  double handle;
};
std::vector<Started>& Instances() {
  static std::vector<Started> instances;
  return instances;
}
// Emitters are compared by their text form, as MakeController stored it. One that was not
// registered there is reported by that text instead of a role.
std::string Role(const RValue& emitter) {
  const std::string text = Arg(emitter);
  for (const auto& [t, role] : Emitters()) {
    if (t == text) return role;
  }
  return text;
}

// Calls the real builtin behind a recorder. The stored function can be null, when the name had no
// entry in the table at the swap; the result is then left as it came.
void Through(const char* name, RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  auto it = Originals().find(name);
  if (it != Originals().end() && it->second != nullptr) it->second(result, self, other, argc, args);
}

// The real call comes first, unlike in the other recorders, because the handle to remember is its
// result. With fewer than three arguments the call is still made but not logged.
void Rec_audio_play_sound_on(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  Through("audio_play_sound_on", result, self, other, argc, args);
  if (g_soundWorld == nullptr || argc < 3) return;
  const std::string role = Role(args[0]);
  g_soundWorld->audio.push_back("audio_play_sound_on " + role + " " + Arg(args[1]) + " " + Arg(args[2]));
  Instances().push_back({role, int(RValue_GetReal(&args[1])), RValue_GetReal(result)});
}

// Logs the name and its arguments separated by spaces, then makes the real call. The fader test
// splits these lines by position, so the order and the single spaces matter.
#define SOUND_AUDIO(builtin)                                                                          \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    if (g_soundWorld != nullptr) {                                                                    \
      std::string line = #builtin;                                                                    \
      for (int32_t i = 0; i < argc; ++i) line += " " + Arg(args[i]);                                  \
      g_soundWorld->audio.push_back(line);                                                            \
    }                                                                                                 \
    Through(#builtin, result, self, other, argc, args);                                               \
  }
// These are logged whether or not the world's record flag is set, and are still carried out, so
// gains and stops really take effect. Drawing calls are logged only with that flag on.
#define SOUND_AUDIOS(X) \
  X(audio_stop_sound) X(audio_pause_sound) X(audio_resume_sound) X(audio_sound_gain) X(audio_sound_set_track_position)
SOUND_AUDIOS(SOUND_AUDIO)

#define SOUND_RECORDER(builtin, named)                                                                \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    if (g_soundWorld != nullptr && g_soundWorld->record) {                                            \
      std::string line = #builtin;                                                                    \
      for (int32_t i = 0; i < argc; ++i) {                                                            \
        line += " " + (i == 0 && named == 1 ? AssetName(args[i], "sprite_get_name") : Arg(args[i]));  \
      }                                                                                               \
      g_soundWorld->draws.push_back(line);                                                            \
      if (named != 3) return;                                                                         \
    }                                                                                                 \
    Through(#builtin, result, self, other, argc, args);                                               \
  }
// Kind 3 is logged and still done (targets and surfaces must stay real).
#define SOUND_RECORDERS(X)                                                                                \
  X(draw_sprite, 1)                                                                                       \
  X(draw_sprite_ext, 1)                                                                                   \
  X(draw_sprite_tiled_ext, 1)                                                                             \
  X(draw_text, 0) X(draw_rectangle, 0) X(draw_surface, 0) X(shader_set, 0) X(shader_reset, 0)             \
      X(shader_set_uniform_f, 0) X(surface_set_target, 3) X(surface_reset_target, 3) X(surface_create, 3) \
          X(draw_clear_alpha, 0) X(draw_set_colour, 0) X(draw_set_font, 3) X(draw_set_alpha, 0)           \
              X(draw_text_transformed, 0)
SOUND_RECORDERS(SOUND_RECORDER)

void SwapRecorders(){
// On a second run in the same process the table already holds the recorder. Storing that as the
// original would make Through call the recorder again without end, so it is saved only when it
// differs. A builtin without an entry is saved as null.
#define SOUND_SWAP_ONE(builtin)                                                              \
  {                                                                                          \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                 \
    const NativeFunction fn = index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr; \
    if (fn != &Rec_##builtin) Originals()[#builtin] = fn;                                    \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                       \
  }
// Drops the second argument, so that the drawing list, which carries a kind for each name, can
// feed the one-argument swap.
#define SOUND_SWAP(builtin, named) SOUND_SWAP_ONE(builtin)
    SOUND_RECORDERS(SOUND_SWAP) SOUND_AUDIOS(SOUND_SWAP_ONE) SOUND_SWAP_ONE(audio_play_sound_on)
#undef SOUND_SWAP
#undef SOUND_SWAP_ONE
}

// Buttons the menu makes: plain instances of the test's button object.
CValue MakeButton(const CScriptFrame& f) {
  // The frame is that of the scr_create_button call: arguments 0 to 2 go on as position and depth,
  // and 4 and 5 become w and h. Argument 3 is not used.
  const CValue b =
      f.Call(fn_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(2), Game_ObjectIndex(f, "obj_snd_button")});
  f.Call(fn_variable_instance_set, {b, CValue("w"), f.Arg(4)});
  f.Call(fn_variable_instance_set, {b, CValue("h"), f.Arg(5)});
  for (const char* field : {"active", "clicked", "hovered"}) {
    f.Call(fn_variable_instance_set, {b, CValue(field), CValue(false)});
  }
  return b;
}

QXL_EVENT(obj_sound_probe, Create, 0) {
  SwapRecorders();
  Emitters().clear();
  Instances().clear();
  SoundWorld* w = g_soundWorld;
#define SOUND_BIND(name) Global(sound_standin_##name) = CValue::Method(&qxl_Script_sound_stand_in_##name, nullptr);
  SOUND_STAND_INS(SOUND_BIND)
#undef SOUND_BIND
  Global(var_sound_probe_steps) = CValue(0);
  // The pointer starts left of and above the origin, so that nothing placed at positive
  // coordinates counts as hovered before a test moves it.
  Global(var_MX) = CValue(-100);
  Global(var_MY) = CValue(-100);
  if (w == nullptr) return;
  // A default only: a test that put its own answer under this name before the run keeps it.
  if (w->answers.count("scr_create_button") == 0) w->answers["scr_create_button"] = &MakeButton;
  if (w->create) w->create(f);
}

// The counter goes up before the hook runs, so the first step a test sees is 1.
QXL_EVENT(obj_sound_probe, Step, 0) {
  ++Global(var_sound_probe_steps);
  SoundWorld* w = g_soundWorld;
  if (w != nullptr && w->before) w->before(f, CValue(Global(var_sound_probe_steps)).Int());
}

// Number 2 is the End Step event, which comes after the Step events of all instances. The after
// hook therefore sees what the objects did in this step, and what it sets is met by them in the
// next.
QXL_EVENT(obj_sound_probe, Step, 2) {
  const int n = CValue(Global(var_sound_probe_steps)).Int();
  SoundWorld* w = g_soundWorld;
  if (w == nullptr) return;
  // Runs before the shutdown below, so in the last step the hook can still ask which voices play.
  // With frames at 24, it sees steps 1 to 24.
  if (w->after) w->after(f, n);
  // Voices left playing (held tracks, loops) would outlive the run and take
  // the next run's voices.
  if (n >= w->frames) {
    f.Call(fn_audio_stop_all);
    // These names must match the fields MakeController fills, or an emitter stays allocated after
    // the run. The lookup is by obj_sound_controller, which also finds its child
    // obj_snd_controller; the exists check covers runs that made neither.
    for (const char* e : {"ambience_emitter", "weather_emitter", "pc_emitter", "music_emitter", "sfx_emitter"}) {
      const CValue c = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_sound_controller"), CValue(0)});
      if (f.Call(fn_instance_exists, {c}).Bool())
        f.Call(fn_audio_emitter_free, {f.Call(fn_variable_instance_get, {c, CValue(e)})});
    }
    f.Call(fn_game_end);
  }
}

// The children that stand in for other parts' objects: their events do nothing.
#define SOUND_QUIET(object, event, number) \
  QXL_EVENT(object, event, number) {}
// An empty event is needed for each one the parent has: an object without its own version of an
// event runs its parent's. The tests then set the variables these objects would have set
// themselves.
SOUND_QUIET(obj_snd_controller, Create, 0)
SOUND_QUIET(obj_snd_controller, Step, 0)
SOUND_QUIET(obj_snd_controller, Other, 4)
SOUND_QUIET(obj_snd_controller, Draw, 0)
SOUND_QUIET(obj_snd_controller, Draw, 73)
SOUND_QUIET(obj_snd_music_menu, Create, 0)
SOUND_QUIET(obj_snd_music_menu, Step, 0)
SOUND_QUIET(obj_snd_music_menu, Step, 2)
SOUND_QUIET(obj_snd_music_menu, CleanUp, 0)
SOUND_QUIET(obj_snd_music_menu, Draw, 73)
SOUND_QUIET(obj_snd_vignette, Create, 0)
SOUND_QUIET(obj_snd_vignette, Step, 0)
SOUND_QUIET(obj_snd_vignette, Draw, 73)
SOUND_QUIET(obj_snd_vignette, CleanUp, 0)
SOUND_QUIET(obj_snd_list, Create, 0)
SOUND_QUIET(obj_snd_meta, Create, 0)
SOUND_QUIET(obj_snd_dashboard, Create, 0)
SOUND_QUIET(obj_snd_dashboard, Step, 0)
SOUND_QUIET(obj_snd_dashboard, CleanUp, 0)
SOUND_QUIET(obj_snd_dashboard, Draw, 0)
SOUND_QUIET(obj_snd_dashboard, Draw, 73)
SOUND_QUIET(obj_snd_road, Create, 0)
SOUND_QUIET(obj_snd_road, Step, 0)
SOUND_QUIET(obj_snd_road, Step, 2)
SOUND_QUIET(obj_snd_road, Alarm, 0)
SOUND_QUIET(obj_snd_road, Alarm, 1)
SOUND_QUIET(obj_snd_road, Alarm, 2)
SOUND_QUIET(obj_snd_road, Other, 4)
SOUND_QUIET(obj_snd_road, CleanUp, 0)
SOUND_QUIET(obj_snd_road, Draw, 0)
SOUND_QUIET(obj_snd_road, Draw, 73)
SOUND_QUIET(obj_snd_map, Create, 0)
SOUND_QUIET(obj_snd_map, Draw, 0)
SOUND_QUIET(obj_snd_input, Create, 0)
SOUND_QUIET(obj_snd_input, Step, 0)
SOUND_QUIET(obj_snd_input, Step, 1)
SOUND_QUIET(obj_snd_input, Other, 69)
SOUND_QUIET(obj_snd_input, Other, 75)
SOUND_QUIET(obj_snd_input, Draw, 73)
#undef SOUND_QUIET

std::vector<std::string> Calls(const SoundWorld& w, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : w.calls) {
    // The opening bracket is part of the comparison, so asking for "input_check" does not also
    // return "input_check_pressed(...)".
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

// A plain prefix test, so callers end the prefix with a space: "draw_text " leaves out
// draw_text_transformed lines, which "draw_text" would count too.
size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
  return n;
}

CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

// Replaces the file's whole content. No line break is added, so the text must bring its own, and
// the file is closed here so that scripts can open it for reading straight away.
void WriteFile(const CScriptFrame& f, const char* name, const std::string& text) {
  const CValue file = f.Call(fn_file_text_open_write, {CValue(name)});
  f.Call(fn_file_text_write_string, {file, CValue(text.c_str())});
  f.Call(fn_file_text_close, {file});
}

// Picks the first instance of the object. Get and Set build on it, so they need at least one
// instance to exist, and with several they reach only that first one.
CValue Target(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_find, {Game_ObjectIndex(f, object), CValue(0)});
}
CValue Get(const CScriptFrame& f, const char* object, const char* var) {
  return f.Call(fn_variable_instance_get, {Target(f, object), CValue(var)});
}
void Set(const CScriptFrame& f, const char* object, const char* var, const CValue& v) {
  f.Call(fn_variable_instance_set, {Target(f, object), CValue(var), v});
}

CValue Call(const CScriptFrame& f, const char* name, std::initializer_list<CValue> args) {
  const CValue method = f.Call(fn_variable_global_get, {CValue(name)});
  switch (args.size()) {
    case 0:
      return f.CallMethod(method);
    case 1:
      return f.CallMethod(method, {args.begin()[0]});
    case 2:
      return f.CallMethod(method, {args.begin()[0], args.begin()[1]});
    // Handles exactly three arguments, the most this helper passes on; a longer list needs a case
    // of its own.
    default:
      return f.CallMethod(method, {args.begin()[0], args.begin()[1], args.begin()[2]});
  }
}

// Builds a controller whose own events are empty, and gives it by hand the fields that other
// scripts read. It has to run after the probe's Create event, which empties the emitter list
// filled here.
CValue MakeController(const CScriptFrame& f) {
  const CValue c = Make(f, "obj_snd_controller");
  // Left is the field on the controller, right the role that recorded lines and Playing use for
  // that emitter.
  const char* roles[][2] = {{"ambience_emitter", "ambience"},
                            {"weather_emitter", "weather"},
                            {"pc_emitter", "pc"},
                            {"music_emitter", "music"},
                            {"sfx_emitter", "sfx"}};
  for (const auto& r : roles) {
    const CValue e = f.Call(fn_audio_emitter_create);
    f.Call(fn_variable_instance_set, {c, CValue(r[0]), e});
    // From here on Role can turn this emitter into its name, so a sound started on the music
    // emitter is logged with "music" instead of a value that may differ between runs.
    Emitters().push_back({Arg(e.v), r[1]});
  }
  // Must equal the length of the name array set next, since the count is kept apart from the
  // array.
  f.Call(fn_variable_instance_set, {c, CValue("audio_buses"), CValue(7)});
  CValue names = ArrayOf(f, {CValue("ambience"), CValue("weather"), CValue("pc"), CValue("oc"), CValue("music"),
                             CValue("sfx"), CValue("master")});
  f.Call(fn_variable_instance_set, {c, CValue("audio_bus_name"), names});
  f.Call(fn_variable_instance_set, {c, CValue("inside"), CValue(false)});
  f.Call(fn_variable_instance_set, {c, CValue("current_ambience_asset"), CValue(-1)});
  f.Call(fn_variable_instance_set, {c, CValue("current_ambience"), CValue(-1)});
  f.Call(fn_variable_instance_set, {c, CValue("current_weather_ambience"), CValue(-1)});
  f.Call(fn_variable_instance_set, {c, CValue("pc_engine_mode"), CValue("stopped")});
  for (const char* v : {"pc_engine_loop", "pc_start_sound", "pc_stop_sound", "pc_tire_loop"}) {
    f.Call(fn_variable_instance_set, {c, CValue(v), CValue(-1)});
  }
  f.Call(fn_variable_instance_set, {c, CValue("music_hp_effect"), StructOf(f, {"bypass", true})});
  f.Call(fn_variable_instance_set, {c, CValue("lp_fade_in"), CValue(false)});
  f.Call(fn_variable_instance_set, {c, CValue("lp_fade_out"), CValue(false)});
  return c;
}

// Spreads the rows over three parallel arrays, where one index describes one ambience, and stores
// their count separately. Two rows give ambiences 2 and entries at 0 and 1; no rows give 0 and
// empty arrays.
CValue MakeAmbience(const CScriptFrame& f, const std::vector<AmbienceRow>& rows) {
  const CValue l = Make(f, "obj_snd_list");
  CValue names = ArrayOf(f, {}), assets = ArrayOf(f, {}), inside = ArrayOf(f, {});
  for (size_t i = 0; i < rows.size(); ++i) {
    names[int32_t(i)] = CValue(rows[i].name);
    assets[int32_t(i)] = CValue(rows[i].asset);
    inside[int32_t(i)] = CValue(rows[i].inside);
  }
  f.Call(fn_variable_instance_set, {l, CValue("ambiences"), CValue(int32_t(rows.size()))});
  f.Call(fn_variable_instance_set, {l, CValue("ambience"), names});
  f.Call(fn_variable_instance_set, {l, CValue("ambience_asset"), assets});
  f.Call(fn_variable_instance_set, {l, CValue("ambience_inside"), inside});
  return l;
}

// Prepares what the music list needs, then creates the list, and the menu after it when asked. The
// order matters, because creating an instance runs its Create event at once.
void MakeMusic(const CScriptFrame& f, std::initializer_list<const char*> unlocked, const char* table, bool menu) {
  // Keeps a controller that the test has already made, so its settings and registered emitters
  // stay as they are.
  if (!f.Call(fn_instance_exists, {Game_ObjectIndex(f, "obj_sound_controller")}).Bool()) MakeController(f);
  const CValue meta = Make(f, "obj_snd_meta");
  CValue names = ArrayOf(f, {});
  int32_t n = 0;
  // After the loop n is both the next free index and the number of keys, which is stored as the
  // unlocked count.
  for (const char* key : unlocked) names[n++] = CValue(key);
  f.Call(fn_variable_instance_set, {meta, CValue("song_groups_unlocked"), CValue(n)});
  f.Call(fn_variable_instance_set, {meta, CValue("song_group_name"), names});
  f.Call(fn_variable_instance_set, {meta, CValue("playlist_exists"), CValue(false)});
  // Written before the list is created, so the table is already on disk when the list's Create
  // event runs. A null table means the default one.
  WriteFile(f, "music.tmr", table != nullptr ? table : kMusicTable);
  Make(f, "obj_music_list");
  if (menu) Make(f, "obj_music_menu");
}

// Counts the sounds started on the role's emitter in this run that still play; -1 as the sound
// accepts any. If two were started on "music" and one has stopped, the result is 1. Sounds played
// without an emitter are not in the list and are not counted.
int Playing(const CScriptFrame& f, const std::string& role, int sound) {
  int n = 0;
  for (const Started& s : Instances()) {
    if (s.role != role || (sound != -1 && s.sound != sound)) continue;
    n += f.Call(fn_audio_is_playing, {CValue(s.handle)}).Bool();
  }
  return n;
}

}  // namespace sound_world

// Returns an empty string on success, otherwise the reason, so tests compare it with "". The world
// is used through a pointer during the run, and only one can be active at a time.
std::string SoundWorld_Run(SoundWorld& world, const std::string& path) {
  g_soundWorld = &world;
  const ScenarioResult r = Scenario_Run(path);
  // The recorders stay installed after the run; with the pointer cleared they no longer write into
  // a world that may be gone.
  g_soundWorld = nullptr;
  // Copied before the checks, so that console and screens can also be read after a failed run.
  world.console = r.console;
  world.screens = r.screens;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

#undef SOUND_STAND_IN
#undef SOUND_STAND_INS
#undef SOUND_AUDIO
#undef SOUND_AUDIOS
#undef SOUND_RECORDER
#undef SOUND_RECORDERS
