// The probe of tests/game/scenery/atmos/atmos.toml, its logging stand-ins and
// the drawing recorder (see atmos_world.h).
#include "tests/game/scenery/atmos/atmos_world.h"

#include <charconv>
#include <cmath>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadKit.h"
#include "game/scenery/weather/AtmosKit.h"
#include "tests/game/ScenarioHarness.h"

namespace atmos_world {

AtmosWorld* g_world = nullptr;

QXL_VAR(atmos_probe_steps);
QXL_VAR(atmos_stand_in_name);
QXL_VAR(atmos_stand_ins);
QXL_BUILTIN(game_end);
QXL_BUILTIN(instance_change);
QXL_VAR(atmos_drawable_name);
QXL_FUNCTION_NAMED(atmos_fn_global_set, "variable_global_set");

// Rounds to nine decimals before printing so that floating-point noise does not reach compared
// text: 0.1 + 0.2 gives "0.3". The zero test comes after the rounding, so tiny values and negative
// zero both print as "0", not "-0".
std::string Number(double d) {
  d = std::round(d * 1e9) / 1e9;
  if (d == 0) return "0";
  char buffer[32];
  // to_chars writes no terminating zero, so the returned end pointer is what bounds the string.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

// One stand-in for every name: its bound struct carries the name it answers for.
QXL_SCRIPT(atmos_stand_in) {
  // Serves every replaced global function. The call is logged as name(arg, arg), for example
  // "foo(1, 2)", while the arguments are also kept as values for the answer.
  AtmosWorld* w = g_world;
  if (w == nullptr) return;
  const std::string name = Game_TextOf(f.Self(var_atmos_stand_in_name).Get());
  std::string call = name + "(";
  std::vector<CValue> args;
  for (int32_t i = 0; i < f.argc; ++i) {
    call += (i ? ", " : "") + AtmosWorld_Text(f.Arg(i));
    args.push_back(f.Arg(i));
  }
  w->calls.push_back(call + ")");
  // A name without an answer is only logged; the script then sets no return value.
  auto it = w->answers.find(name);
  if (it != w->answers.end()) f.Return(it->second(f, args));
}

QXL_SCRIPT(atmos_drawable_draw) {
  // Adds a line made of the drawable's name and its first two arguments, in the same list as the
  // recorded builtins, so the relative order of both is kept.
  if (g_world == nullptr || !g_world->recording) return;
  g_world->draws.push_back(Game_TextOf(f.Self(var_atmos_drawable_name).Get()) + " " + AtmosWorld_Text(f.Arg(0)) + " " +
                           AtmosWorld_Text(f.Arg(1)));
}

// ---- the drawing recorder ------------------------------------------------------------

std::map<std::string, NativeFunction>& Originals() {
  // Maps a builtin's name to the function it had before SwapRecorders replaced it; the recorders
  // forward to it when not recording.
  static std::map<std::string, NativeFunction> originals;
  return originals;
}

// Turns a sprite argument into its asset name, which reads better in a log than an index. If the
// engine has no name for the value, the value's own text is used.
std::string SpriteName(const RValue& v) {
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("sprite_get_name"), {CValue(v)});
  return name.Text() != nullptr && std::string(name.Text()) != "<undefined>" ? name.Text() : AtmosWorld_Text(CValue(v));
}

// Defines the replacement for one builtin. While recording, the call becomes one line, such as
// "draw_sprite", the sprite's name, then "0 10 20", and nothing is drawn or written to the result.
// Otherwise the call goes to the saved original, if there is one. A nonzero second parameter means
// argument 0 is a sprite.
#define ATMOS_RECORDER(builtin, named)                                                                \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    if (g_world != nullptr && g_world->recording) {                                                   \
      std::string line = #builtin;                                                                    \
      for (int32_t i = 0; i < argc; ++i) {                                                            \
        line += " " + (i == 0 && (named) ? SpriteName(args[i]) : AtmosWorld_Text(CValue(args[i])));   \
      }                                                                                               \
      g_world->draws.push_back(line);                                                                 \
      return;                                                                                         \
    }                                                                                                 \
    const NativeFunction original = Originals()[#builtin];                                            \
    if (original != nullptr) original(result, self, other, argc, args);                               \
  }
// The one list of recorded builtins. It is expanded once to define the recorders and once to
// install them, so an entry added here gets both.
#define ATMOS_RECORDERS(X)                                                                              \
  X(draw_sprite, 1)                                                                                     \
  X(draw_sprite_ext, 1)                                                                                 \
  X(draw_surface, 0)                                                                                    \
  X(draw_clear, 0)                                                                                      \
  X(draw_clear_alpha, 0)                                                                                \
  X(draw_text, 0)                                                                                       \
  X(draw_rectangle, 0)                                                                                  \
  X(shader_set, 0)                                                                                      \
  X(shader_reset, 0)                                                                                    \
  X(shader_set_uniform_f, 0)                                                                            \
  X(shader_set_uniform_f_array, 0)                                                                      \
  X(shader_enable_corner_id, 0)                                                                         \
  X(texture_set_stage, 0)                                                                               \
  X(gpu_set_ztestenable, 0)                                                                             \
  X(gpu_set_zwriteenable, 0)                                                                            \
  X(gpu_set_blendmode, 0)                                                                               \
  X(gpu_set_blendmode_ext, 0) X(surface_set_target, 0) X(surface_reset_target, 0) X(draw_set_halign, 0) \
      X(draw_set_valign, 0) X(draw_set_font, 0)
ATMOS_RECORDERS(ATMOS_RECORDER)

void Held(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Key state comes from the test's held set, not the keyboard. With no world attached, or no
  // argument, every key reads as up.
  const bool down = g_world != nullptr && argc > 0 && g_world->held.count(int(RValue_GetReal(&args[0]))) != 0;
  // Whatever the result slot held is released before it is overwritten with the boolean.
  RValue_Free(result);
  RValue_InitBool(result, down ? 1 : 0);
}

// Runs at each creation of the probe, so it must cope with recorders that are already installed.
// The original is saved only when the current function is not the recorder; otherwise the recorder
// would be stored as its own original and forward to itself without end.
void SwapRecorders() {
  BuiltinFunction_Replace("keyboard_check", &Held);
#define ATMOS_SWAP(builtin, named)                                                            \
  {                                                                                           \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                  \
    const NativeFunction now = index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr; \
    if (now != &Rec_##builtin) Originals()[#builtin] = now;                                   \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                        \
  }
  ATMOS_RECORDERS(ATMOS_SWAP)
#undef ATMOS_SWAP
}

// With no test attached (tests/game/scenarios/atmos_scene.scenario), the
// probe builds a small rainy mountain road: the road controller's fields,
// the sky, the particle controller and the road director, then "rain"; on
// step 30 the weather turns to "fog".
void Scene(const CScriptFrame& f) {
  const CValue road = AtmosWorld_Make(f, "obj_road_controller");
  AtmosWorld_RoadFields(f, road);
  // These two replace defaults that AtmosWorld_RoadFields has just written ("country" and 0), so
  // they have to come after it.
  f.Of(road, at_road_env) = CValue("mountain");
  f.Of(road, at_road_part_speed) = CValue(-4);
  AtmosWorld_Make(f, "obj_sky");
  AtmosWorld_Make(f, "obj_particle_controller");
  AtmosWorld_Make(f, "obj_road_director");
  Game_CallByName(f, acall_scr_weather_change, {CValue("rain")});
}

void SceneStep(const CScriptFrame& f, int n) {
  // The step counter rises by one per step, so the equality holds once in a run.
  if (n == 30) Game_CallByName(f, acall_scr_weather_change, {CValue("fog")});
}

}  // namespace atmos_world

QXL_EVENT(obj_atmos_probe, Create, 0) {
  using namespace atmos_world;
  // The recorders go in before anything is created, so drawing by the objects made below already
  // passes through them.
  SwapRecorders();
  Global(var_atmos_probe_steps) = CValue(0);
  Global(at_DEBUG_COMMANDS) = CValue(false);
  Global(at_MENU_COL) = CValue(1448724);
  Global(at_TEXT_COL) = CValue(14482941);
  AtmosWorld* w = g_world;
  if (w == nullptr) return Scene(f);
  int32_t k = 0;
  // Holds the records in a global array, so each stays referenced from there as well as from its
  // bound method.
  Global(var_atmos_stand_ins) = f.Call(afn_array_create, {CValue(0)});
  for (const std::string& name : w->standIns) {
    const CValue record = CValue::NewStruct();
    Var(record, var_atmos_stand_in_name) = CValue(name.c_str());
    Global(var_atmos_stand_ins)[k++] = record;
    f.Call(atmos_fn_global_set, {CValue(name.c_str()), CValue::Method(&qxl_Script_atmos_stand_in, record.Obj())});
  }
  if (w->create) w->create(f);
}

QXL_EVENT(obj_atmos_probe, Step, 1) {
  // Begin Step advances the counter first, so the before hook sees 1 on the first frame, and the
  // after and draw hooks of that frame see the same number.
  ++Global(atmos_world::var_atmos_probe_steps);
  AtmosWorld* w = atmos_world::g_world;
  if (w != nullptr && w->before) w->before(f, CValue(Global(atmos_world::var_atmos_probe_steps)).Int());
}

QXL_EVENT(obj_atmos_probe, Step, 2) {
  const int n = CValue(Global(atmos_world::var_atmos_probe_steps)).Int();
  AtmosWorld* w = atmos_world::g_world;
  // Without a world only the scene's step runs, and the probe does not end the game itself.
  if (w == nullptr) return atmos_world::SceneStep(f, n);
  if (w->after) w->after(f, n);
  // Checked after the hook, so with frames at 3 the after hook gets 1, 2 and 3 before the end is
  // requested. A count of 0 still lets the first frame through.
  if (n >= w->frames) f.Call(atmos_world::fn_game_end);
}

QXL_EVENT(obj_atmos_probe, Draw, 0) {
  AtmosWorld* w = atmos_world::g_world;
  if (w != nullptr && w->draw) w->draw(f, CValue(Global(atmos_world::var_atmos_probe_steps)).Int());
}

// Runs the scenario against the caller's world, which is borrowed by pointer only until the run
// returns. An empty string means success; otherwise the text describes the failure. The console is
// copied out in either case. Runs must not be nested, since the inner one would clear the pointer.
std::string AtmosWorld_Run(AtmosWorld& world) {
  atmos_world::g_world = &world;
  const ScenarioResult r = Scenario_Run("tests/game/scenery/atmos/atmos_world.scenario");
  atmos_world::g_world = nullptr;
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::vector<std::string> AtmosWorld_Calls(const AtmosWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // The opening bracket is part of the match, so asking for "foo" does not also return
    // "foo_bar(1)".
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

std::vector<std::string> AtmosWorld_Draws(const AtmosWorld& world, const std::string& head) {
  std::vector<std::string> out;
  for (const std::string& d : world.draws) {
    // A plain prefix match: "draw_sprite" also returns the draw_sprite_ext lines, while
    // "draw_sprite " with a trailing space does not.
    if (d.compare(0, head.size(), head) == 0) out.push_back(d);
  }
  return out;
}

// Gives the text form used by all logs. Strings come without quotes, so "1" and the number 1 look
// alike; booleans become 1 or 0, and arrays nest, as in [1,[0,2]]. Kinds not covered here, such as
// structs, become "?".
std::string AtmosWorld_Text(const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  const uint32_t k = v.Kind();
  if (k == VALUE_BOOL) return v.Bool() ? "1" : "0";
  if (k == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + AtmosWorld_Text(v[i]);
    return out + "]";
  }
  if (v.IsUndefined()) return "undefined";
  if (road_kit::IsNumber(v)) return atmos_world::Number(v.Real());
  return "?";
}

CValue AtmosWorld_Make(const CScriptFrame& f, const char* object) {
  return f.Call(afn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

// Builds a struct whose draw method is bound to the struct itself, so the script can read the name
// back when called.
CValue AtmosWorld_Drawable([[maybe_unused]] const CScriptFrame& f, const char* name) {
  const CValue record = CValue::NewStruct();
  Var(record, atmos_world::var_atmos_drawable_name) = CValue(name);
  Var(record, at_draw) = CValue::Method(&atmos_world::qxl_Script_atmos_drawable_draw, record.Obj());
  return record;
}

// Makes an instance of the object without running its Create event: a blank instance is created,
// then changed with event execution switched off. Fields that Create would have set must be
// supplied by the test.
CValue AtmosWorld_Bare(const CScriptFrame& f, const char* object) {
  const CValue instance = AtmosWorld_Make(f, "obj_atmos_blank");
  QXL_WITH(w, f, instance) { w.Call(atmos_world::fn_instance_change, {Game_ObjectIndex(f, object), CValue(false)}); }
  return instance;
}

void AtmosWorld_Drop(const CScriptFrame& f, const CValue& instance) {
  // An instance that is already gone is accepted and ignored.
  if (!f.Call(afn_instance_exists, {instance}).Bool()) return;
  // Changing to the blank object first, again without events, means the real object's own
  // destruction handlers do not run.
  QXL_WITH(w, f, instance) {
    w.Call(atmos_world::fn_instance_change, {Game_ObjectIndex(f, "obj_atmos_blank"), CValue(false)});
  }
  f.Call(afn_instance_destroy, {instance, CValue(false)});
}

void AtmosWorld_Event(const CScriptFrame& f, const CValue& instance, AtmosEvent event, int times) {
  for (int k = 0; k < times; ++k) {
    // Checked before each repeat because the event may destroy its own instance. The event gets
    // the instance as both self and other.
    if (!f.Call(afn_instance_exists, {instance}).Bool()) return;
    QXL_WITH(w, f, instance) { event(Script_Instance(w.Self()), Script_Instance(w.Self())); }
  }
}

// Gives the road instance a known, calm daytime state. Callers wanting other values set them
// afterwards.
void AtmosWorld_RoadFields(const CScriptFrame& f, const CValue& road) {
  const double speeds[] = {0.00125, 0.025, 0.04, 0.08, 0.1, 0.15, 0.5, 1, 1, 1.5};
  // The bound must match the ten speeds above. Horizons rise in steps of ten, from 100 for layer 0
  // to 190 for layer 9.
  for (int32_t l = 0; l < 10; ++l) {
    f.Of(road, at_bg_layer_speed)[l] = CValue(speeds[l]);
    f.Of(road, at_bg_layer_horizon_y)[l] = CValue(100 + 10 * l);
  }
  f.Of(road, at_mode) = CValue("road");
  f.Of(road, at_is_night) = CValue(false);
  f.Of(road, at_road_part_speed) = CValue(0);
  f.Of(road, at_road_env) = CValue("country");
  f.Of(road, at_weather) = CValue("clear");
  // Both start at 200, so a difference taken between them is zero.
  f.Of(road, var_road_y_start) = CValue(200);
  f.Of(road, var_road_y) = CValue(200);
  f.Of(road, var_mountain_trail_y_extra) = CValue(0);
  f.Of(road, at_cam_y) = CValue(0);
  f.Of(road, at_wind_strength) = CValue(0);
  f.Of(road, at_tree_wind) = CValue(0);
  f.Of(road, at_u_wind_time) = CValue(201);
  f.Of(road, at_u_wind_strength) = CValue(202);
}

#undef ATMOS_RECORDER
#undef ATMOS_RECORDERS
