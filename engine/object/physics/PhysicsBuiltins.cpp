// The physics_ built-in functions: world, fixture templates, bodies of the
// calling instance, joints and ray casts (particles in
// PhysicsParticleBuiltins.cpp), and the "Physics.." group's list.
// Invariants: every check raises its message before anything changes;
// where a built-in answers -1 on failure the result is -1 before the first
// check; lengths cross to the world as pixels x scale.
#include <cmath>

#include "engine/object/InstanceIterator.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/object/physics/PhysicsBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/VariableByName.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Variable.h"

namespace {

// Bits 0, 1 and 20. The loops test it with &, so one set bit of the three is enough to pass an
// instance over.
constexpr uint32_t kSkippedInstance = 0x100003;  // destroyed, deactivated, pending destruction
// These texts are handed to Error_Raise as a "%s" argument, not as the format itself, so a percent
// sign added to one of them would print as it stands.
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kNoTemplate = "The physics fixture does not exist";
constexpr const char* kNoJoint = "A joint does not exist";

// Gives each built-in one signature, so that its address fits the rows of kPhysicsList. The
// parameters are marked maybe_unused because many bodies read only some of them; bodies refer to
// them by these exact names.
#define PHYSICS_BUILTIN(name)                                                                                     \
  void name([[maybe_unused]] RValue* result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
            [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

// Only the return value matters here. The fields filled into the local are dropped.
bool BuiltinHasRoom() {
  RoomFields room;
  return ObjectRoom_Current(&room);
}

// The world, or null after raising the message.
CRoomPhysicsWorld* WorldOrRaise(const char* message = kNoWorld) {
  // Error_Raise is followed by a normal return of null, so a caller has to test the pointer even
  // though the message is already out.
  CRoomPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) Error_Raise("%s", message);
  return w;
}

// Argument 0 is read without a count test, so callers run BuiltinFunction_NeedArgs first. Null
// means the message has been raised.
CFixtureTemplate* TemplateOrRaise(const RValue* args) {
  CFixtureTemplate* t = FixtureTemplate_Find(ZqrGI32(args, 0));
  if (!t) Error_Raise("%s", kNoTemplate);
  return t;
}

// Demands both the instance's record and the body inside it. Code that calls Physics_BodyOf
// directly, such as the joint checks and the fixture removal, tests the record alone.
InstancePhysicsBody* SelfBodyOrRaise(CInstance* self) {
  InstancePhysicsBody* b = Physics_BodyOf(self);
  if (!b || !b->body) {
    Error_Raise("%s", kNoBody);
    return nullptr;
  }
  return b;
}

// The calling instance's body and the world, with their errors in that order.
bool BodyAndWorld(CInstance* self, InstancePhysicsBody** body, CRoomPhysicsWorld** world) {
  *body = SelfBodyOrRaise(self);
  // The world pointer is not written on this path, and a missing body is the only error reported
  // even when the world is missing too. Callers may use both pointers only after a true return.
  if (!*body) return false;
  *world = WorldOrRaise();
  return *world != nullptr;
}

// Takes a double, so the float, int32_t and bool-derived answers of the built-ins all widen on the
// way in.
void SetReal(RValue* result, double d) { RValue_SetReal(result, d); }

}  // namespace

// Null has three causes that callers can't tell apart: no current room, no hook installed, or a
// hook that answers null. Built-ins that want a separate message for the missing room call
// BuiltinHasRoom themselves beforehand.
CRoomPhysicsWorld* Physics_CurrentWorld() {
  if (!BuiltinHasRoom() || !PhysicsService_Hooks.currentWorld) return nullptr;
  return PhysicsService_Hooks.currentWorld();
}

// Turns a script value into one instance, or null. -1 gives self, -2 gives other, and lower
// negatives such as -5 give null. From 0 up to INSTANCE_ID_BASE the number is an object index, and
// from there on it is an instance id. No error is raised here; the joint built-ins do that.
CInstance* Physics_ResolveInstance(const RValue* value, CInstance* self, CInstance* other) {
  const int32_t n = Script_TruncateToInt32(RValue_GetReal(value));
  if (n == -1) return self;
  if (n == -2) return other;
  if (n < 0) return nullptr;
  // An object index stands for the instance at the head of that object's list; the rest of the
  // list is not walked. An unknown object or an empty list gives null.
  if (n < INSTANCE_ID_BASE) {
    const CObjectType* object = Object_Get(n);
    return object && object->m_allInstances.head ? object->m_allInstances.head->instance : nullptr;
  }
  // The lookup yields the base type, so the kind is tested before the downcast; casting another
  // kind of object to CInstance would read fields it does not have.
  ZqrObjectBase* found = Variable_Hooks.lookupId ? Variable_Hooks.lookupId(n) : nullptr;
  return found && found->m_kind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(found) : nullptr;
}

namespace {

// ---------------------------------------------------------------------------
// World

PHYSICS_BUILTIN(F_PhysicsWorldCreate) {
  // The argument count is tested before args is read. Then comes the room, since without one
  // Physics_CurrentWorld would also be null and the code below would go on to build a world.
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  if (!BuiltinHasRoom()) {
    Error_Raise("%s", kNoRoom);
    return;
  }
  const float scale = ZqrGF(args, 0);
  // The update speed starts from the game's frame rate, or 0 when no clock hook is installed.
  const double fps = Room_Hooks.gameClockGetFPS ? Room_Hooks.gameClockGetFPS() : 0.0;
  const int32_t speed = Script_TruncateToInt32(fps);
  // A second call in the same room keeps the existing world with what it holds and changes just
  // these two fields. Lengths converted earlier are not converted again here: 100 pixels passed at
  // scale 0.1 went in as 10, and a later scale of 0.2 affects only later calls.
  if (CRoomPhysicsWorld* w = Physics_CurrentWorld()) {
    w->m_scale = scale;
    w->m_updateSpeed = speed;
    return;
  }
  // The hook is tested before the world is created, so nothing is allocated when there is nowhere
  // to put it.
  if (PhysicsService_Hooks.setCurrentWorld) {
    CRoomPhysicsWorld* w = PhysicsWorld_Create(scale, speed);
    // A false answer means the world was not taken over, so it still belongs to this function and
    // is freed. After a true answer it must not be touched here.
    if (!PhysicsService_Hooks.setCurrentWorld(w)) PhysicsWorld_Free(w);
  }
}

// The two components go to the world as read, without the scale factor that positions get.
PHYSICS_BUILTIN(F_PhysicsWorldGravity) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  // Tested apart from the world so that a missing room gets its own message; WorldOrRaise alone
  // would report a missing world in both cases.
  if (!BuiltinHasRoom()) return Error_Raise("%s", kNoRoom);
  if (CRoomPhysicsWorld* w = WorldOrRaise()) w->SetGravity(ZqrGF(args, 0), ZqrGF(args, 1));
}

// The value lasts until the next physics_world_create in the room, which writes the game's frame
// rate over it.
PHYSICS_BUILTIN(F_PhysicsWorldUpdateSpeed) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  if (!BuiltinHasRoom()) return Error_Raise("%s", kNoRoom);
  if (CRoomPhysicsWorld* w = WorldOrRaise()) w->m_updateSpeed = ZqrGI32(args, 0);
}

// Unlike the update speed, this setting survives a repeated physics_world_create, which touches
// only scale and speed.
PHYSICS_BUILTIN(F_PhysicsWorldUpdateIterations) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  if (!BuiltinHasRoom()) return Error_Raise("%s", kNoRoom);
  // The library takes any count; below 1 it would not solve at all.
  if (CRoomPhysicsWorld* w = WorldOrRaise()) w->m_iterations = ZqrGI32(args, 0);
}

// Has no room test of its own: with no room Physics_CurrentWorld is null, so the caller gets the
// missing-world message.
PHYSICS_BUILTIN(F_PhysicsWorldDrawDebug) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  if (CRoomPhysicsWorld* w = WorldOrRaise()) w->DrawDebug(ZqrGI32(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsPauseEnable) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  CRoomPhysicsWorld* w = Physics_CurrentWorld();
  // Raised directly, not through WorldOrRaise, because this message carries the built-in's name in
  // front of the shared text.
  if (!w) return Error_Raise("physics_pause_enable() %s", kNoWorld);
  w->m_paused = ZqrGB(args, 0);
}

// ---------------------------------------------------------------------------
// Fixture templates

PHYSICS_BUILTIN(F_PhysicsFixtureCreate) { SetReal(result, FixtureTemplate_Create()->m_id); }

// The id goes straight to FixtureTemplate_Delete without TemplateOrRaise, so this function raises
// nothing of its own for an unknown id.
PHYSICS_BUILTIN(F_PhysicsFixtureDelete) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  FixtureTemplate_Delete(ZqrGI32(args, 0));
}

// Builds a whole built-in around one statement, which runs only once the argument count has passed
// and the template was found. The statement is pasted in and uses the names t and args from this
// body, so renaming either here breaks the lines below. The count must be one more than the
// highest args index the statement reads.
#define FIXTURE_SETTER(fn, count, statement)            \
  PHYSICS_BUILTIN(fn) {                                 \
    if (!BuiltinFunction_NeedArgs(argc, count)) return; \
    CFixtureTemplate* t = TemplateOrRaise(args);        \
    if (!t) return;                                     \
    statement;                                          \
  }
// Takes only the id and can only switch the flag on. Among the setters that follow, friction is
// clamped at zero, so -0.5 is stored as 0, and the collision group is cut to 16 bits, so 65537
// becomes 1; density, restitution and the dampings are stored as read.
FIXTURE_SETTER(F_PhysicsFixtureSetKinematic, 1, t->m_kinematic = true)
FIXTURE_SETTER(F_PhysicsFixtureSetAwake, 2, t->m_awake = ZqrGB(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetDensity, 2, t->m_density = ZqrGF(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, 2, t->m_restitution = ZqrGF(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetFriction, 2, t->m_friction = std::fmax(0.0f, ZqrGF(args, 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup, 2, t->m_groupIndex = int16_t(ZqrGI32(args, 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetSensor, 2, t->m_sensor = ZqrGB(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetLinearDamping, 2, t->m_linearDamping = ZqrGF(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetAngularDamping, 2, t->m_angularDamping = ZqrGF(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetPolygonShape, 1, t->SetPolygonShape())
FIXTURE_SETTER(F_PhysicsFixtureSetChainShape, 2, t->SetChainShape(ZqrGB(args, 1)))
#undef FIXTURE_SETTER

// The shape setters that need the world's scale.
#define FIXTURE_SCALED(fn, count, statement)            \
  PHYSICS_BUILTIN(fn) {                                 \
    if (!BuiltinFunction_NeedArgs(argc, count)) return; \
    CFixtureTemplate* t = TemplateOrRaise(args);        \
    if (!t) return;                                     \
    CRoomPhysicsWorld* w = WorldOrRaise();              \
    if (!w) return;                                     \
    const float s = w->m_scale;                         \
    statement;                                          \
  }
FIXTURE_SCALED(F_PhysicsFixtureSetCircleShape, 2, t->SetCircleShape(ZqrGF(args, 1) * s))
FIXTURE_SCALED(F_PhysicsFixtureSetBoxShape, 3, t->SetBoxShape(ZqrGF(args, 1) * s, ZqrGF(args, 2) * s))
FIXTURE_SCALED(F_PhysicsFixtureSetEdgeShape, 5,
               t->SetEdgeShape(ZqrGF(args, 1) * s, ZqrGF(args, 2) * s, ZqrGF(args, 3) * s, ZqrGF(args, 4) * s))
// AddPoint's own message, when it raises one, comes first.
FIXTURE_SCALED(F_PhysicsFixtureAddPoint, 3, {
  if (!t->AddPoint(ZqrGF(args, 1) * s, ZqrGF(args, 2) * s))
    Error_Raise("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
})
#undef FIXTURE_SCALED

void BindToTarget(RValue* result, CInstance* self, RValue* args, float ox, float oy) {
  // Set before the lookups, so a missing template, a missing world or a target that matches no
  // usable instance leaves -1 as the answer.
  SetReal(result, -1);
  CFixtureTemplate* t = TemplateOrRaise(args);
  if (!t) return;
  // Uses the binding message in place of the general one. The template is looked up first, so when
  // both are missing only the template is reported.
  CRoomPhysicsWorld* w = WorldOrRaise(kNoBindWorld);
  if (!w) return;
  InstanceIterator it;
  InstanceIterator_Init(&it, ZqrGI32(args, 1), self, self, false);
  for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
    // An instance with a skip flag stays in the walk but gets no fixture.
    if (i->m_kind != OBJECT_KIND_INSTANCE || (i->m_instanceFlags & kSkippedInstance)) continue;
    // The template is bound to each matching instance, and each bind overwrites the result. With
    // three matches the script receives the answer for the third, and the first two can't be told
    // from it.
    SetReal(result, w->BindFixture(t, i, ox, oy, false));
  }
}

// The plain form is the extended one with a zero offset, so both share one set of checks and one
// walk.
PHYSICS_BUILTIN(F_PhysicsFixtureBind) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  BindToTarget(result, self, args, 0.0f, 0.0f);
}

PHYSICS_BUILTIN(F_PhysicsFixtureBindExt) {
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  // The offsets are passed on as read; no scale is applied to them on this side of BindFixture.
  BindToTarget(result, self, args, ZqrGF(args, 2), ZqrGF(args, 3));
}

// ---------------------------------------------------------------------------
// Bodies of the calling instance

using PhysicsPointVectorOp = void (*)(InstancePhysicsBody*, float, float, float, float);

// Shared body of the four force and impulse built-ins: it runs the checks, converts the arguments
// and leaves the last step to op. Since op is called only after BodyAndWorld succeeds, it can
// count on a record that has a body.
void PointVector(CInstance* self, RValue* args, int32_t argc, PhysicsPointVectorOp op) {
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  InstancePhysicsBody* b = nullptr;
  CRoomPhysicsWorld* w = nullptr;
  if (!BodyAndWorld(self, &b, &w)) return;
  // Only the point is a length, so only the first pair is scaled. With scale 0.1, the point (100,
  // 50) and the vector (0, 20) arrive as 10, 5, 0, 20.
  op(b, ZqrGF(args, 0) * w->m_scale, ZqrGF(args, 1) * w->m_scale, ZqrGF(args, 2), ZqrGF(args, 3));
}

PHYSICS_BUILTIN(F_PhysicsApplyForce) { PointVector(self, args, argc, &PhysicsBody_ApplyForce); }
PHYSICS_BUILTIN(F_PhysicsApplyImpulse) { PointVector(self, args, argc, &PhysicsBody_ApplyImpulse); }
// The local forms take the same path, so their point is scaled too. What sets them apart lies
// wholly in the function passed as op.
PHYSICS_BUILTIN(F_PhysicsApplyLocalForce) { PointVector(self, args, argc, &PhysicsBody_ApplyLocalForce); }
PHYSICS_BUILTIN(F_PhysicsApplyLocalImpulse) { PointVector(self, args, argc, &PhysicsBody_ApplyLocalImpulse); }

PHYSICS_BUILTIN(F_PhysicsApplyAngularImpulse) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  InstancePhysicsBody* b = nullptr;
  CRoomPhysicsWorld* w = nullptr;
  // The world is not used for the value, but its absence is still an error here; the torque
  // built-in below asks for the body alone.
  if (BodyAndWorld(self, &b, &w)) PhysicsBody_ApplyAngularImpulse(b, ZqrGF(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsApplyTorque) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // Needs no scale and so no world: with a body present this works without consulting
  // Physics_CurrentWorld.
  if (InstancePhysicsBody* b = SelfBodyOrRaise(self)) PhysicsBody_ApplyTorque(b, ZqrGF(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsMassProperties) {
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  InstancePhysicsBody* b = nullptr;
  CRoomPhysicsWorld* w = nullptr;
  if (!BodyAndWorld(self, &b, &w)) return;
  // The second and third arguments are lengths and are scaled; the first and last go through as
  // read.
  PhysicsBody_SetMassData(b, ZqrGF(args, 0), ZqrGF(args, 1) * w->m_scale, ZqrGF(args, 2) * w->m_scale, ZqrGF(args, 3));
}

PHYSICS_BUILTIN(F_PhysicsDrawDebug) {
  CRoomPhysicsWorld* w = WorldOrRaise();
  if (!w) return;
  // An instance without a physics record draws nothing and raises nothing, while a missing world
  // does raise. The reciprocal leads back from world units to pixels: a scale of 0.1 gives a
  // factor of 10.
  if (InstancePhysicsBody* b = Physics_BodyOf(self)) PhysicsBody_DrawDebug(b, 1.0f / w->m_scale);
}

PHYSICS_BUILTIN(F_PhysicsTestOverlap) {
  // Set before the count check, so each early return below reads as "no overlap" to the script.
  RValue_SetBool(result, 0);
  if (!BuiltinFunction_NeedArgs(argc, 4)) return;
  InstancePhysicsBody* b = nullptr;
  CRoomPhysicsWorld* w = nullptr;
  if (!BodyAndWorld(self, &b, &w)) return;
  const float x = ZqrGF(args, 0) * w->m_scale, y = ZqrGF(args, 1) * w->m_scale;
  // Scripts give degrees and the world takes radians: 90 becomes about 1.5708.
  const float angle = ZqrGF(args, 2) * PHYSICS_PI / 180.0f;
  const int32_t target = ZqrGI32(args, 3);
  InstanceIterator it;
  InstanceIterator_Init(&it, target == -1 ? -1 : target, self, other, false);
  for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
    if (i->m_kind != OBJECT_KIND_INSTANCE || (i->m_instanceFlags & kSkippedInstance)) continue;
    // Tests the caller at the given position and angle, not where it currently is, against one
    // candidate at a time. The first overlap settles the answer, so later candidates are not
    // tested.
    if (w->TestOverlap(self, i, x, y, angle)) {
      RValue_SetBool(result, 1);
      return;
    }
  }
}

PHYSICS_BUILTIN(F_PhysicsRemoveFixture) {
  // Stays -1 after a failed check, and also when no target instance has a physics record. A script
  // can thereby tell "nothing to search" from 0, "searched but not removed".
  SetReal(result, -1);
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  // Only the existence of the world matters; the pointer is not kept, because the removal goes
  // through each instance's own record.
  if (!WorldOrRaise(kNoBindWorld)) return;
  // The argument order is the reverse of the bind built-ins: here the target comes first and the
  // fixture id second.
  const int32_t id = ZqrGI32(args, 1);
  InstanceIterator it;
  InstanceIterator_Init(&it, ZqrGI32(args, 0), self, other, false);
  for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
    if (i->m_kind != OBJECT_KIND_INSTANCE || (i->m_instanceFlags & kSkippedInstance)) continue;
    // The fixture is removed from each matching instance that has it, but the result reflects only
    // the last one with a record. If the first removes it and the second does not have it, the
    // answer is 0.
    if (InstancePhysicsBody* b = Physics_BodyOf(i)) SetReal(result, b->RemoveFixture(id) ? 1 : 0);
  }
}

using PhysicsFixtureGetter = float (*)(InstancePhysicsBody*, int32_t);
using PhysicsFixtureSetter = void (*)(InstancePhysicsBody*, int32_t, float);

// Common body of the fixture readers. The -1 is written before the count check, so it remains the
// answer on too few arguments or a missing body; otherwise the getter's float replaces it.
void FixtureGet(RValue* result, CInstance* self, RValue* args, int32_t argc, PhysicsFixtureGetter get) {
  SetReal(result, -1);
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  if (InstancePhysicsBody* b = SelfBodyOrRaise(self)) SetReal(result, get(b, ZqrGI32(args, 0)));
}

// Common body of the fixture writers. The result is 0 on success and on failure alike, so the
// raised error is the only sign that nothing was set.
void FixtureSet(RValue* result, CInstance* self, RValue* args, int32_t argc, PhysicsFixtureSetter set) {
  SetReal(result, 0);
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  if (InstancePhysicsBody* b = SelfBodyOrRaise(self)) set(b, ZqrGI32(args, 0), ZqrGF(args, 1));
}

// Addresses the body's fixture by its id within the calling instance, not a template; the
// templates are reached by the physics_fixture_ built-ins.
PHYSICS_BUILTIN(F_PhysicsGetDensity) { FixtureGet(result, self, args, argc, &PhysicsBody_GetFixtureDensity); }
PHYSICS_BUILTIN(F_PhysicsGetFriction) { FixtureGet(result, self, args, argc, &PhysicsBody_GetFixtureFriction); }
PHYSICS_BUILTIN(F_PhysicsGetRestitution) { FixtureGet(result, self, args, argc, &PhysicsBody_GetFixtureRestitution); }
PHYSICS_BUILTIN(F_PhysicsSetDensity) { FixtureSet(result, self, args, argc, &PhysicsBody_SetFixtureDensity); }
PHYSICS_BUILTIN(F_PhysicsSetFriction) {
  // The lambda captures nothing, which is what lets it convert to the plain function pointer
  // FixtureSet expects. It applies the same floor as the template setter, so -0.3 is set as 0.
  FixtureSet(result, self, args, argc, [](InstancePhysicsBody* b, int32_t id, float f) {
    PhysicsBody_SetFixtureFriction(b, id, std::fmax(0.0f, f));
  });
}
// Passed without a clamp, as density is; only friction has a lower bound on this side.
PHYSICS_BUILTIN(F_PhysicsSetRestitution) { FixtureSet(result, self, args, argc, &PhysicsBody_SetFixtureRestitution); }

// ---------------------------------------------------------------------------
// Joints

// The two instances of a joint built-in, with its errors; null world after
// an error.
CRoomPhysicsWorld* JointInstances(RValue* args, CInstance* self, CInstance* other, const char* name, CInstance** a,
                                  CInstance** b) {
  *a = Physics_ResolveInstance(&args[0], self, other);
  *b = Physics_ResolveInstance(&args[1], self, other);
  // Both arguments are resolved before either is judged, so args must hold at least two values;
  // JOINT_CREATE checks the count before calling.
  if (!*a || !*b) {
    // Names the first argument that failed: when both fail the index is 0, and it is 1 only if the
    // first one resolved.
    const int32_t failed = Script_TruncateToInt32(RValue_GetReal(&args[*a ? 1 : 0]));
    Error_Raise("Unable to find instance: %d", failed);
    return nullptr;
  }
  CRoomPhysicsWorld* w = Physics_CurrentWorld();
  const bool bodies = Physics_BodyOf(*a) && Physics_BodyOf(*b);
  // The missing world is reported ahead of a missing body, although both were looked up already.
  // Keep this order if the tests are merged, as scripts see which message comes out.
  if (!w) {
    Error_Raise("%s", kNoWorld);
    return nullptr;
  }
  if (!bodies) {
    Error_Raise("%s: An instance does not have an associated physics representation", name);
    return nullptr;
  }
  // Reached only with both instances found, both having physics records, and a world, so the
  // create calls can use all three without further tests.
  return w;
}

// The call text is pasted after "w->", so it must begin with a method of the world, and it relies
// on the names a, b and args declared here. The result holds -1 until the method returns its own
// answer. The count is one more than the highest index read: the rope joint reads up to args[7]
// and asks for 8.
#define JOINT_CREATE(fn, count, name, call)                                 \
  PHYSICS_BUILTIN(fn) {                                                     \
    SetReal(result, -1);                                                    \
    if (!BuiltinFunction_NeedArgs(argc, count)) return;                     \
    CInstance *a = nullptr, *b = nullptr;                                   \
    CRoomPhysicsWorld* w = JointInstances(args, self, other, name, &a, &b); \
    if (!w) return;                                                         \
    SetReal(result, w->call);                                               \
  }
// In this and the joints below, the arguments from index 2 on are passed as read, coordinates
// included. No scale is applied here, so adding one would change the positions the create methods
// receive.
JOINT_CREATE(F_PhysicsJointDistanceCreate, 7, "physics_joint_distance_create",
             CreateDistanceJoint(a, b, ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGB(args, 6)))
JOINT_CREATE(F_PhysicsJointRopeCreate, 8, "physics_rope_distance_create",
             CreateRopeJoint(a, b, ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGF(args, 6),
                             ZqrGB(args, 7)))
JOINT_CREATE(F_PhysicsJointRevoluteCreate, 11, "physics_joint_revolute_create",
             CreateRevoluteJoint(a, b, ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGB(args, 6),
                                 ZqrGF(args, 7), ZqrGF(args, 8), ZqrGB(args, 9), ZqrGB(args, 10)))
JOINT_CREATE(F_PhysicsJointPrismaticCreate, 13, "physics_joint_prismatic_create",
             CreatePrismaticJoint(a, b, ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGF(args, 6),
                                  ZqrGF(args, 7), ZqrGB(args, 8), ZqrGF(args, 9), ZqrGF(args, 10), ZqrGB(args, 11),
                                  ZqrGB(args, 12)))
JOINT_CREATE(F_PhysicsJointPulleyCreate, 12, "physics_joint_pulley_create",
             CreatePulleyJoint(a, b, ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGF(args, 6),
                               ZqrGF(args, 7), ZqrGF(args, 8), ZqrGF(args, 9), ZqrGF(args, 10), ZqrGB(args, 11)))
JOINT_CREATE(F_PhysicsJointWheelCreate, 12, "physics_joint_wheel_create",
             CreateWheelJoint(a, b, ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGB(args, 6),
                              ZqrGF(args, 7), ZqrGF(args, 8), ZqrGF(args, 9), ZqrGF(args, 10), ZqrGB(args, 11)))
JOINT_CREATE(F_PhysicsJointWeldCreate, 8, "physics_joint_weld_create",
             CreateWeldJoint(a, b, ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGF(args, 6),
                             ZqrGB(args, 7)))
JOINT_CREATE(F_PhysicsJointFrictionCreate, 7, "physics_joint_friction_create",
             CreateFrictionJoint(a, b, ZqrGF(args, 2), ZqrGF(args, 3), ZqrGF(args, 4), ZqrGF(args, 5), ZqrGB(args, 6)))
#undef JOINT_CREATE

PHYSICS_BUILTIN(F_PhysicsJointGearCreate) {
  // Written out instead of using JOINT_CREATE because two existing joints must also be found, and
  // because its errors come in a different order.
  SetReal(result, -1);
  if (!BuiltinFunction_NeedArgs(argc, 5)) return;
  CInstance *a = Physics_ResolveInstance(&args[0], self, other), *b = Physics_ResolveInstance(&args[1], self, other);
  if (!a || !b) {
    Error_Raise("Unable to find instance: %d", Script_TruncateToInt32(RValue_GetReal(&args[a ? 1 : 0])));
    return;
  }
  CRoomPhysicsWorld* w = Physics_CurrentWorld();
  // The bodies are judged only if there is a world. Without one the code goes on to the joints, so
  // a missing joint is reported before a missing world, and the world's message appears only when
  // both joints exist.
  if (w && (!Physics_BodyOf(a) || !Physics_BodyOf(b))) {
    Error_Raise("physics_joint_gear_create: An instance does not have an associated physics representation");
    return;
  }
  // Both lookups are done before the test, and one message covers either of them being absent.
  PhysicsJointRecord* first = PhysicsJoint_Find(ZqrGI32(args, 2));
  PhysicsJointRecord* second = PhysicsJoint_Find(ZqrGI32(args, 3));
  if (!first || !second) return Error_Raise("%s", kNoJoint);
  if (!w) return Error_Raise("%s", kNoWorld);
  SetReal(result, w->CreateGearJoint(a, b, first, second, ZqrGF(args, 4)));
}

// Searches by id without asking for a current world, so the motor and value built-ins that use it
// don't raise the missing-world message.
PhysicsJointRecord* JointOrRaise(const RValue* args) {
  PhysicsJointRecord* r = PhysicsJoint_Find(ZqrGI32(args, 0));
  if (!r) Error_Raise("%s", kNoJoint);
  return r;
}

PHYSICS_BUILTIN(F_PhysicsJointEnableMotor) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  if (PhysicsJointRecord* r = JointOrRaise(args)) r->EnableMotor(ZqrGB(args, 1));
}

// The result is written only when the joint is found. After an error this function leaves it as it
// was on entry, with no -1 set beforehand.
PHYSICS_BUILTIN(F_PhysicsJointGetValue) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  if (PhysicsJointRecord* r = JointOrRaise(args)) SetReal(result, r->GetValue(ZqrGI32(args, 1)));
}

// The second argument selects the value and the third supplies it, unscaled. The choice of what
// the selector means is left to the joint record.
PHYSICS_BUILTIN(F_PhysicsJointSetValue) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  if (PhysicsJointRecord* r = JointOrRaise(args)) r->SetValue(ZqrGI32(args, 1), ZqrGF(args, 2));
}

PHYSICS_BUILTIN(F_PhysicsJointDelete) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // Unlike its neighbours this needs a world and skips JointOrRaise, so an unknown id raises
  // nothing here and is left to DeleteJoint.
  if (CRoomPhysicsWorld* w = WorldOrRaise()) w->DeleteJoint(ZqrGI32(args, 0));
}

// ---------------------------------------------------------------------------
// Ray casts

void AppendRayHit(RValue* result, CInstance* self, CInstance* other, double x1, double y1, double x2, double y2,
                  float nx, float ny, float fraction, int32_t id) {
  // Each hit becomes a fresh struct, filled completely before it is attached to the result.
  RValue hit;
  RValue_InitUndefined(&hit);
  RValue_NewStruct(&hit);
  // Name and value pairs let one loop set all the members. The fraction runs along the whole
  // segment, so the hit point comes out in the caller's own pixel coordinates with no scale: from
  // (100, 50) to (300, 50), a fraction of 0.25 gives (150, 50).
  const struct {
    const char* name;
    double value;
  } members[] = {{"normalX", nx},
                 {"normalY", ny},
                 {"hitpointX", x1 + (x2 - x1) * fraction},
                 {"hitpointY", y1 + (y2 - y1) * fraction},
                 {"fraction", fraction},
                 {"instance", double(id)}};
  // The names are what scripts read from the hit, so changing one breaks them.
  for (const auto& m : members) {
    RValue v;
    RValue_InitReal(&v, m.value);
    variable_struct_set_direct(self, other, &hit, m.name, &v);
  }
  // The result becomes an array with the first hit.
  if (RValue_Kind(result) != VALUE_ARRAY || !result->arr) {
    // The old value is released before arr is overwritten; the other way round its pointer would
    // be lost. The kind is set last, once a real array is in place.
    RValue_Free(result);
    result->arr = Array_Create();
    result->kind = VALUE_ARRAY;
  }
  // The current length is the index just past the last element, so each call adds one hit at the
  // end and keeps the order of the calls.
  RValue_ArraySetElement(result, &hit, self, result->arr->length);
  RValue_Free(&hit);
}

PHYSICS_BUILTIN(F_PhysicsRaycast) {
  // The world is tested before the argument count, the reverse of the other built-ins, so with
  // both at fault the script sees the world's message.
  if (!Physics_CurrentWorld()) return Error_Raise("physics_raycast() %s", kNoWorld);
  if (argc < 5) return Error_Raise("physics_raycast() :: must have at least 5 parameters");
  // Kept as doubles for the hit point. Only the copies handed to RayCast are narrowed to float.
  const double x1 = ZqrGR(args, 0), y1 = ZqrGR(args, 1), x2 = ZqrGR(args, 2), y2 = ZqrGR(args, 3);
  // An undefined argument counts as left out, so a script can pass undefined here and still give
  // the seventh argument.
  const bool all = argc >= 6 && RValue_Kind(&args[5]) != VALUE_UNDEFINED && ZqrGB(args, 5);
  // When omitted, 1.0 lets the ray run the full segment.
  const float maxFraction = argc >= 7 && RValue_Kind(&args[6]) != VALUE_UNDEFINED ? ZqrGF(args, 6) : 1.0f;
  std::vector<int32_t> targets;
  // The fifth argument is a single target or an array of them. An empty array gives no targets, so
  // nothing is cast and the result is not written.
  if (RValue_Kind(&args[4]) == VALUE_ARRAY && args[4].arr) {
    for (int32_t k = 0; k < args[4].arr->length; ++k) targets.push_back(ZqrGI32(args[4].arr->items, k));
  } else {
    targets.push_back(ZqrGI32(args, 4));
  }
  // A separate flag is needed because 0 is a possible fraction and can't double as "no hit yet".
  // These values live outside both loops, so the nearest hit is chosen across the whole target
  // list, not per target.
  bool best = false;
  float bestFraction = 0, bestNx = 0, bestNy = 0;
  int32_t bestId = 0;
  for (int32_t target : targets) {
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
      // Ends the walk for this target only; the outer loop carries on with the next one.
      if (i->m_kind != OBJECT_KIND_INSTANCE) break;
      InstancePhysicsBody* b = Physics_BodyOf(i);
      float nx = 0, ny = 0, fraction = 0;
      // The record is tested first, so an instance without one is passed over just like a miss,
      // with no error.
      if (!b || !b->RayCast(float(x1), float(y1), float(x2), float(y2), maxFraction, &nx, &ny, &fraction)) continue;
      if (all) {
        // Hits are added in the order they are found, not sorted by distance. A target listed
        // twice is cast against twice and can appear twice.
        AppendRayHit(result, self, other, x1, y1, x2, y2, nx, ny, fraction, i->m_id);
      } else if (!best || fraction < bestFraction) {
        // The comparison is strict, so among equal fractions the earliest found stays: with 0.6,
        // 0.3 and 0.3 the second hit wins.
        best = true;
        bestFraction = fraction;
        bestNx = nx;
        bestNy = ny;
        bestId = i->m_id;
      }
    }
  }
  // The flag is set only in nearest-hit mode, so a hit is never added twice. If nothing was struck
  // in either mode, the result is left untouched, and a script must be ready for something other
  // than an array.
  if (best) AppendRayHit(result, self, other, x1, y1, x2, y2, bestNx, bestNy, bestFraction, bestId);
}

#undef PHYSICS_BUILTIN

// ---------------------------------------------------------------------------
// The group's list, in its fixed order

const BuiltinListEntry kPhysicsList[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
    {"physics_apply_force", F_PhysicsApplyForce, 4},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_get_density", F_PhysicsGetDensity, 1},
    {"physics_get_friction", F_PhysicsGetFriction, 1},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1},
    {"physics_set_density", F_PhysicsSetDensity, 2},
    {"physics_set_friction", F_PhysicsSetFriction, 2},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2},
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_delete", F_PhysicsJointDelete, 1},
    {"physics_particle_create", F_PhysicsParticleCreate, 8},
    {"physics_particle_delete", F_PhysicsParticleDelete, 1},
    {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3},
    {"physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4},
    {"physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1},
    {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2},
    {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2},
    {"physics_particle_draw", F_PhysicsParticleDraw, 4},
    {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9},
    {"physics_particle_count", F_PhysicsParticleCount, 0},
    {"physics_particle_get_data", F_PhysicsParticleGetData, 2},
    {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 2},
    {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0},
    {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0},
    {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0},
    {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1},
    {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12},
    {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2},
    {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3},
    {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0},
    {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2},
    {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1},
    {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1},
    {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2},
    {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1},
    {"physics_raycast", F_PhysicsRaycast, 5},
};
// Stops the build when a row is added or dropped without updating the number. It can't detect
// swapped rows or a wrong argument count; the third column has to be kept in step with the checks
// in the functions by hand.
static_assert(sizeof(kPhysicsList) / sizeof(kPhysicsList[0]) == 99, "the Physics group has 99 names");

}  // namespace

// Sits outside the unnamed namespace so that other code can call it. The built-ins defined above
// have internal linkage and are reached from elsewhere only through the pointers in this list.
void Physics_RegisterFunctions() { BuiltinGroup_RegisterList(kPhysicsList); }
