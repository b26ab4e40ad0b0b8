// The probe of actors.toml, its silenced objects and its stand-ins (see
// actor_world.h).
#include "tests/game/scenery/actors/actor_world.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "engine/object/ObjectType.h"
#include "engine/script/BuiltinTable.h"
#include "game/scenery/traffic/ActorKit.h"
#include "tests/game/ScenarioHarness.h"

namespace actor_world {

ActorWorld* g_world = nullptr;
NativeFunction g_drawSpriteExt = nullptr, g_drawSprite = nullptr;
CVariableBinding aw_probe_steps{"actor_probe_steps"};
CFunctionBinding aw_game_end{"game_end"};
CFunctionBinding aw_sprite_get_name{"sprite_get_name"};
CFunctionBinding aw_audio_get_name{"audio_get_name"};
CVariableBinding aw_scr_car_get_wheel_collision{"scr_car_get_wheel_collision"};

// Strings pass unchanged and booleans become 1 or 0. Undefined is tested before the number, so it
// gets its own word in the log.
std::string Text(const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "1" : "0";
  if (v.IsUndefined()) return "undefined";
  return ActorWorld_Number(v.Real());
}

// Returns true only when the call was logged, and the caller then skips the real draw. Arguments
// are joined by single spaces, which Token in the vehicle test relies on to pick a word by
// position.
bool Record(int32_t argc, RValue* args) {
  if (g_world == nullptr || !g_world->recording) return false;
  std::string line;
  for (int32_t i = 0; i < argc; ++i) {
    const CValue v(args[i]);
    if (i == 0) {
      // A native function has no script frame to call through, so the name comes from the builtin
      // table with null instances. If no name comes back, the sprite argument is logged as a plain
      // value.
      const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("sprite_get_name"), {CValue(v)});
      line += name.Text() != nullptr ? name.Text() : Text(v);
    } else {
      line += " " + Text(v);
    }
  }
  g_world->draws.push_back(line);
  return true;
}

// Outside recording the call goes on to the saved builtin with its arguments untouched. If the
// lookup in Create found no builtin, nothing is drawn.
void RecDrawSpriteExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!Record(argc, args) && g_drawSpriteExt != nullptr) g_drawSpriteExt(result, self, other, argc, args);
}
void RecDrawSprite(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!Record(argc, args) && g_drawSprite != nullptr) g_drawSprite(result, self, other, argc, args);
}

// Every event the object defines runs the idle object's empty Step instead.
void Silence(const char* name) {
  // Changes the object type itself, so it has to run before an instance is made, or that
  // instance's Create would still do its work. A name that is not found, or an idle object without
  // its Step, leaves the target as it was.
  CObjectType* idle = Object_Get(Object_FindByName("obj_actor_idle"));
  CObjectType* target = Object_Get(Object_FindByName(name));
  if (idle == nullptr || target == nullptr) return;
  CEvent* empty = Object_FindEvent(idle, EVENT_STEP, 0);
  if (empty == nullptr) return;
  for (CEvent* e : target->m_ownedEvents) e->m_code = empty->m_code;
}

// Joins the name and the arguments with spaces. Only the first argument of a sound call is looked
// up by name, and only if it is a number. A text argument, or an index without a name, is logged
// as it stands.
std::string Logged(const CScriptFrame& f, const char* name, bool sound) {
  std::string line = name;
  for (int32_t i = 0; i < f.argc; ++i) {
    const CValue a = f.Arg(i);
    const CValue named = sound && i == 0 && road_kit::IsNumber(a) ? f.Call(aw_audio_get_name, {a}) : CValue();
    line += " " + (named.Text() != nullptr ? std::string(named.Text()) : Text(a));
  }
  return line;
}

// The roadside of the actors' scenario (a run without a test's hooks): the
// road moves 2 px a step past a flock, a cat, a deer its event starts, a
// falcon, a skate kid, fireflies, a lamp post, a tumbleweed and a cleaner.
void Roadside(const CScriptFrame& f) {
  f.Of(ActorWorld_Road(f), rc_road_part_speed) = CValue(-2);
  const auto at = [&](const char* object, double x) {
    const CValue o = ActorWorld_Make(f, object);
    f.Of(o, rc_draw_x) = CValue(x);
    return o;
  };
  // Six birds 12 px apart, from 300 to 360.
  for (int i = 0; i < 6; ++i) at("obj_bird", 300 + 12 * i);
  at("obj_cat", 330);
  const CValue deer = at("obj_deer", 420);
  f.Of(deer, ra_normal_is) = CValue(0.25);
  f.Of(deer, rto_is) = CValue(0.25);
  ActorWorld_Make(f, "obj_falcon");
  at("obj_skate_kid", 380);
  for (int i = 0; i < 5; ++i) at("obj_fire_flies", 100 * i);
  at("obj_street_light", 460);
  at("obj_tumble_weed", 480);
  at("obj_window_cleaner", 404);
}

}  // namespace actor_world

QXL_EVENT(obj_actor_idle, Step, 0) {}

QXL_SCRIPT(actor_world_sfx) {
  if (actor_world::g_world != nullptr)
    actor_world::g_world->calls.push_back(actor_world::Logged(f, "scr_sfx_play", true));
}
QXL_SCRIPT(actor_world_zoom) {
  if (actor_world::g_world != nullptr) {
    actor_world::g_world->calls.push_back(actor_world::Logged(f, "scr_camera_zoom_time", false));
  }
}
// Without a collides hook the answer is false, so no point touches the car.
QXL_SCRIPT(actor_world_collision) {
  ActorWorld* w = actor_world::g_world;
  f.Return(CValue(w != nullptr && w->collides && w->collides(f.Arg(0).Real(), f.Arg(1).Real())));
}
// Without a wheel hook the answer is -1, which means no wheel in the span.
QXL_SCRIPT(actor_world_wheel) {
  ActorWorld* w = actor_world::g_world;
  f.Return(CValue(w != nullptr && w->wheel ? w->wheel(f.Arg(0).Real(), f.Arg(1).Real()) : -1.0));
}

QXL_EVENT(obj_actor_probe, Create, 0) {
  using namespace actor_world;
  // Has to precede the making of the controller below, whose own Create would otherwise run.
  for (const char* name : {"obj_road_controller", "obj_road_event", "obj_road_event_post"}) Silence(name);
  // Saves the builtin before replacing it, for the recorder to pass draws on and for
  // ActorWorld_Run to put back. A negative index saves null.
  const auto swap = [](const char* name, NativeFunction* original, NativeFunction recorder) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    *original = index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr;
    BuiltinFunction_Replace(name, recorder);
  };
  swap("draw_sprite_ext", &g_drawSpriteExt, &RecDrawSpriteExt);
  swap("draw_sprite", &g_drawSprite, &RecDrawSprite);
  Global(racall_scr_sfx_play) = CValue::Method(&qxl_Script_actor_world_sfx, nullptr);
  Global(racall_scr_camera_zoom_time) = CValue::Method(&qxl_Script_actor_world_zoom, nullptr);
  Global(racall_scr_car_collision) = CValue::Method(&qxl_Script_actor_world_collision, nullptr);
  Global(aw_scr_car_get_wheel_collision) = CValue::Method(&qxl_Script_actor_world_wheel, nullptr);
  Global(aw_probe_steps) = CValue(0);
  const CValue road = ActorWorld_Make(f, "obj_road_controller");
  // The silenced Create sets no fields, so the starting values are written here, before the create
  // hook, which may change them.
  const std::pair<const CVariableBinding*, CValue> fields[] = {
      {&rc_road_y, CValue(200)},   {&rc_road_part_speed, CValue(0)},
      {&rc_mode, CValue("road")},  {&rc_cam_x, CValue(0)},
      {&rc_cool_cam_x, CValue(0)}, {&rc_cam_y, CValue(0)},
      {&rc_cool_cam_y, CValue(0)}, {&rc_car_x, CValue(190)},
      {&rc_car_w, CValue(100)},    {&rc_sidewalk_active, CValue(false)},
      {&rc_sidewalk_h, CValue(0)}, {&rc_road_type, CValue("normal")},
      {&ra_car_bump, CValue(0)},
  };
  for (const auto& [name, value] : fields) f.Of(road, *name) = value;
  if (g_world == nullptr) Roadside(f);
  if (g_world != nullptr && g_world->create) g_world->create(f);
}

QXL_EVENT(obj_actor_probe, Step, 1) {
  using namespace actor_world;
  // Reads the counter plus one without storing it, because End Step does the counting. In the
  // first frame this gives 0 + 1 = 1, and End Step then raises the counter to 1, so before and
  // after see the same n.
  const int n = CValue(Global(aw_probe_steps)).Int() + 1;
  if (g_world != nullptr && g_world->before) g_world->before(f, n);
}

QXL_EVENT(obj_actor_probe, Step, 2) {
  using namespace actor_world;
  ++Global(aw_probe_steps);
  const int n = CValue(Global(aw_probe_steps)).Int();
  // The counter has already moved, but without a world there is no frame limit, so the probe does
  // not end the game itself.
  if (g_world == nullptr) return;
  if (g_world->after) g_world->after(f, n);
  // Tested after the hook, so the last frame still gets its after call. With frames 3 the game
  // ends once after has run for n = 3.
  if (n >= g_world->frames) f.Call(aw_game_end);
}

std::string ActorWorld_Run(ActorWorld& world) {
  // Only a pointer is kept, so the world must live until Scenario_Run returns. It is cleared right
  // afterwards, so that no later call can write into a dead world.
  actor_world::g_world = &world;
  const ScenarioResult r = Scenario_Run("tests/game/scenery/actors/actor_world.scenario");
  actor_world::g_world = nullptr;
  // Put back before the result is looked at, so a failed run restores the builtins too. Otherwise
  // the next run would save the recorder as the original, and the recorder would call itself
  // without end.
  if (actor_world::g_drawSpriteExt != nullptr) BuiltinFunction_Replace("draw_sprite_ext", actor_world::g_drawSpriteExt);
  if (actor_world::g_drawSprite != nullptr) BuiltinFunction_Replace("draw_sprite", actor_world::g_drawSprite);
  // Copied before the error returns, so a test can read the console of a failed run.
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

// Gives the shortest text that reads back as the same double, such as 0.25. The test for zero also
// catches negative zero, which would print as -0. The longest such text has 24 characters, so 32
// are enough.
std::string ActorWorld_Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

CValue ActorWorld_Make(const CScriptFrame& f, const char* object) { return road_kit::Make(f, object); }

CValue ActorWorld_Road(const CScriptFrame& f) { return road_actor::Road(f); }

// A value that is not a number, or a negative one, counts as gone without asking the engine.
bool ActorWorld_Alive(const CScriptFrame& f, const CValue& inst) {
  return road_kit::IsNumber(inst) && road_kit::Num(inst, -1) >= 0 && f.Call(rfn_instance_exists, {inst}).Bool();
}

// NaN equals nothing, not even itself, so a missing field cannot pass an equality check by
// accident.
double ActorWorld_Get(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b) {
  const CValue v = f.Of(inst, b).Get();
  return road_kit::IsNumber(v) ? v.Real() : NAN;
}

void ActorWorld_Set(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b, const CValue& v) {
  f.Of(inst, b) = v;
}

double ActorWorld_Own(const CScriptFrame& f, const CValue& inst, const char* name) {
  return road_kit::Num(f.Call(rafn_variable_instance_get, {inst, CValue(name)}), NAN);
}

void ActorWorld_SetOwn(const CScriptFrame& f, const CValue& inst, const char* name, const CValue& v) {
  f.Call(rfn_variable_instance_set, {inst, CValue(name), v});
}

CValue ActorWorld_Sprite(const CScriptFrame& f, const char* name) { return road_actor::Spr(f, name); }

std::string ActorWorld_SpriteOf(const CScriptFrame& f, const CValue& inst) {
  const CValue name = f.Call(actor_world::aw_sprite_get_name, {f.Of(inst, rto_sprite).Get()});
  return name.Text() != nullptr ? name.Text() : "?";
}

std::string ActorWorld_Kept(const CScriptFrame& f, const CValue& inst) {
  return ActorWorld_Alive(f, inst) ? "kept" : "gone";
}
