// The probe of traffic.toml and its drawing recorder (see traffic_world.h).
#include "tests/game/scenery/traffic/traffic_world.h"

#include <charconv>
#include <utility>

#include "engine/script/BuiltinTable.h"
#include "game/road/RoadKit.h"
#include "game/scenery/traffic/TrafficKit.h"
#include "tests/game/ScenarioHarness.h"

namespace traffic_world {

// Builds a small game world for one test and logs what is drawn and played in it. A run publishes
// the caller's world through g_world, the probe's Create event puts recorders over the built-ins
// and makes the instances, and its Step event counts steps, calls the test's hook and ends the
// game. All of them read g_world, so it must be set before the scenario starts; while it is null
// the recorders just pass calls on.
TrafficWorld* g_world = nullptr;
QXL_VAR(traffic_probe_steps);
QXL_BUILTIN(game_end);
QXL_BUILTIN(instance_create_depth);

// Name and former function of each replaced built-in. A recorder finds its own by name and skips a
// null one.
std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}

// Text wins over number, and a bool is written as 1 or 0, so true and the number 1 look alike in a
// log.
std::string Text(const RValue& raw) {
  const CValue v(raw);
  if (v.Text() != nullptr) return v.Text();
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "1" : "0";
  return TrafficWorld_Number(v.Real());
}

std::string SoundName(const RValue& v) {
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("audio_get_name"), {CValue(v)});
  // A value for which the engine returns no name is logged as its plain value.
  return name.Text() != nullptr ? name.Text() : Text(v);
}

std::string SpriteName(const RValue& v) {
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("sprite_get_name"), {CValue(v)});
  return name.Text() != nullptr ? name.Text() : Text(v);
}

// While recording, the call is logged and the macro returns early, leaving result untouched;
// otherwise the original runs. A nonzero `named` means argument 0 is a sprite, to be logged by
// name.
#define TRAFFIC_RECORDER(builtin, named)                                                                          \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {             \
    if (g_world != nullptr && g_world->recording) {                                                               \
      std::string line = #builtin;                                                                                \
      for (int32_t i = 0; i < argc; ++i) line += " " + (i == 0 && (named) ? SpriteName(args[i]) : Text(args[i])); \
      g_world->draws.push_back(line);                                                                             \
      return;                                                                                                     \
    }                                                                                                             \
    for (auto& [n, fn] : Originals()) {                                                                           \
      if (n == #builtin && fn != nullptr) fn(result, self, other, argc, args);                                    \
    }                                                                                                             \
  }
// The audio calls are logged (sounds by name) whenever the recorders are on, and still made.
#define TRAFFIC_AUDIO(builtin, named)                                                                       \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {       \
    if (g_world != nullptr && g_world->recorders) {                                                         \
      std::string line = #builtin;                                                                          \
      for (int32_t i = 0; i < argc; ++i) line += " " + (i == (named) ? SoundName(args[i]) : Text(args[i])); \
      g_world->audio.push_back(line);                                                                       \
    }                                                                                                       \
    for (auto& [n, fn] : Originals()) {                                                                     \
      if (n == #builtin && fn != nullptr) fn(result, self, other, argc, args);                              \
    }                                                                                                       \
  }
// Here the second column is the position of the sound argument, not a flag as in the drawing list:
// 1 names the second argument of audio_play_sound_on, and -1 matches no position, so all arguments
// stay plain.
#define TRAFFIC_AUDIOS(X)   \
  X(audio_play_sound_on, 1) \
  X(audio_stop_sound, -1)   \
  X(audio_emitter_free, -1) X(audio_emitter_position, -1) X(audio_emitter_create, -1) X(audio_sound_pitch, -1)
TRAFFIC_AUDIOS(TRAFFIC_AUDIO)

#define TRAFFIC_RECORDERS(X) \
  X(draw_sprite_ext, 1)      \
  X(draw_rectangle, 0)       \
  X(draw_set_colour, 0)      \
  X(draw_set_alpha, 0) X(gpu_set_blendmode, 0) X(gpu_set_blendmode_ext, 0) X(shader_set, 0) X(shader_reset, 0)
TRAFFIC_RECORDERS(TRAFFIC_RECORDER)

void SwapRecorders() {
  // Entries left from an earlier run would match the same name, and a recorder calls every match,
  // so the original would run twice.
  Originals().clear();
// The current function is saved before the recorder takes its place, so forwarding reaches the
// earlier one. A name without an index is stored with null.
#define TRAFFIC_SWAP(builtin, named)                                                                   \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  TRAFFIC_RECORDERS(TRAFFIC_SWAP)
  TRAFFIC_AUDIOS(TRAFFIC_SWAP)
#undef TRAFFIC_SWAP
}

CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

// The road controller as the traffic reads it: a road view at rest.
void MakeRoad(const CScriptFrame& f) {
  const CValue road = Make(f, "obj_road_controller");
  f.Of(road, rc_initialized) = CValue(false);
  for (int32_t l = 0; l < 10; ++l) {
    // Layer 6 alone has another speed, so code that reads the wrong layer gets a different number.
    f.Of(road, tr_bg_layer_speed)[l] = CValue(l == 6 ? 1.5 : 0.5);
    f.Of(road, tr_bg_layer_type)[l] = CValue("none");
  }
  f.Of(road, tr_road_y) = CValue(200);
  f.Of(road, tr_cam_x) = CValue(0);
  f.Of(road, tr_cam_y) = CValue(0);
  f.Of(road, tr_cool_cam_x) = CValue(0);
  f.Of(road, tr_road_part_speed) = CValue(0);
  f.Of(road, tr_road_env) = CValue("country");
  f.Of(road, tr_mode) = CValue("none");
  f.Of(road, tr_controlled_cars) = CValue(0);
  Global(tr_MENU_COL) = CValue(4210752);
}

}  // namespace traffic_world

// The road controller's Create asks for these; this world answers none.
QXL_SCRIPT(traffic_no_answer) {}
// So does the road event's Create (no run record here: no ailment).
CVariableBinding traffic_ailment_got{"scr_ailment_got"};

QXL_EVENT(obj_traffic_probe, Create, 0) {
  using namespace traffic_world;
  // A run without a world gets the recorders too.
  if (g_world == nullptr || g_world->recorders) SwapRecorders();
  // These must be bound before MakeRoad, because making the road controller runs its Create.
  for (const CVariableBinding* name :
       {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait, &traffic_ailment_got}) {
    Global(*name) = CValue::Method(&qxl_Script_traffic_no_answer, nullptr);
  }
  Global(var_traffic_probe_steps) = CValue(0);
  MakeRoad(f);
  Make(f, "obj_traffic_list");
  TrafficWorld* w = g_world;
  if (w == nullptr) return;
  if (w->controller) Make(f, "obj_traffic_controller");
  if (w->create) w->create(f);
}

QXL_EVENT(obj_traffic_probe, Step, 2) {
  using namespace traffic_world;
  // Counting comes before the hook, so the first step passes n = 1.
  ++Global(var_traffic_probe_steps);
  const int n = CValue(Global(var_traffic_probe_steps)).Int();
  TrafficWorld* w = g_world;
  if (w == nullptr) return;
  if (w->after) w->after(f, n);
  // The hook has already run for the last step: with frames = 3 it sees 1, 2 and 3, then the game
  // is told to end.
  if (n >= w->frames) f.Call(fn_game_end);
}

std::string TrafficWorld_Run(TrafficWorld& world) {
  traffic_world::g_world = &world;
  const ScenarioResult r = Scenario_Run(world.scenario);
  // The world belongs to the caller, so the pointer is dropped as soon as the run returns.
  traffic_world::g_world = nullptr;
  // Copied before the checks, so a failed run still leaves its output to the test.
  world.console = r.console;
  world.json = r.json;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::string TrafficWorld_Number(double d) {
  // Negative zero also equals 0 and would otherwise be written as "-0".
  if (d == 0) return "0";
  char buffer[32];
  // The shortest form that reads back as the same double, at most 24 characters, so the buffer
  // suffices. It may be an exponent: 200 gives "200", but 100000 gives "1e+05". No terminator is
  // written, hence the string from two pointers.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

#undef TRAFFIC_RECORDER
#undef TRAFFIC_RECORDERS
#undef TRAFFIC_AUDIO
#undef TRAFFIC_AUDIOS
