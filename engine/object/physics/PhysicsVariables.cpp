// The phy_ built-in variables: the body of the instance that is self, in
// room units (pixels, degrees, per second or per step) on the script side.
// Invariants: a getter that lacks what it needs yields undefined and never
// raises except for a negative contact index; a setter raises its
// message before it reads the value, and a refused setter leaves the body
// as it was; the registration order below fixes the variables' ids.
#include <cmath>

#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/object/physics/PhysicsWorld.h"
#include "engine/platform/Console.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/value/Error.h"
#include "engine/value/Variable.h"

namespace {

// Box2D keeps angles and angular velocities in radians, so the getters multiply by this factor: an
// angle of half of PHYSICS_PI reads as 90.
constexpr float kPhysicsRadToDeg = 180.0f / PHYSICS_PI;

bool PhysicsHasRoom() {
  // The fields are scratch space that is dropped on return; just the yes or no of the lookup
  // matters here.
  RoomFields room;
  return ObjectRoom_Current(&room);
}

// Null stands for three cases: no current room, no currentWorld hook installed, or a hook that
// returned no world. RoomChecks has to tell the first case from the others, so it calls
// PhysicsHasRoom before this.
CRoomPhysicsWorld* CurrentWorldForVariables() {
  if (!PhysicsHasRoom() || !PhysicsService_Hooks.currentWorld) return nullptr;
  return PhysicsService_Hooks.currentWorld();
}

// Steps per second, the factor between the per-second velocities of the body and the per-step
// phy_speed variables. It is 0 while the clock hook is not installed.
double PhysicsGameSpeed() { return Room_Hooks.gameClockGetFPS ? Room_Hooks.gameClockGetFPS() : 0.0; }

// What a getter works on; null members when they are missing.
struct PhyView {
  // The pointers are borrowed and looked up anew for each access, so a view should not be kept
  // beyond the getter call that made it.
  CInstance* instance;
  CRoomPhysicsWorld* world;
  b2Body* body;
};

// Fills the three members independently: the world can be null while the body is present, and the
// reverse. A link whose body pointer is null counts as no body. Each getter therefore tests just
// the members it uses; those that do not divide by the scale ignore a missing world.
PhyView ViewOf(CInstance* self) {
  CInstance* in = BuiltinVar_Instance(self);
  InstancePhysicsBody* link = Physics_BodyOf(in);
  return PhyView{in, CurrentWorldForVariables(), link ? link->body : nullptr};
}

// ---- setter checks ----------------------------------------------------------------

const char* PhyObjectName(const CInstance* in) {
  // Falls back to an empty string at each missing step, so the %s in the message of LinkOrRaise is
  // never handed a null pointer.
  return in && in->m_object && in->m_object->m_name ? in->m_object->m_name : "";
}

// The room-and-world checks of the position and velocity setters: false
// with *done set to the setter's result when the setter ends here.
bool RoomChecks(bool* done) {
  if (!PhysicsHasRoom()) {
    *done = true;
    // Without a room the assignment is dropped quietly: the setter reports success, raises nothing
    // and leaves the body alone.
    return false;
  }
  // A room without a physics world is an error, unlike no room at all, so here the setter raises
  // and returns false.
  if (!CurrentWorldForVariables()) {
    Error_Raise("Can not set any physics properties as physics has not been in this room.");
    *done = false;
    return false;
  }
  // *done is left untouched on this path; the caller reads it only after a false return.
  return true;
}

// Covers both an instance with no link and a link with no body. A non-null result guarantees
// link->body, which is why the setters use it without another test.
InstancePhysicsBody* LinkOrRaise(CInstance* in) {
  InstancePhysicsBody* link = Physics_BodyOf(in);
  if (link && link->body) return link;
  Error_Raise("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
              PhyObjectName(in));
  return nullptr;
}

// Opens a setter that needs the room scale. The checks run in a fixed order: no instance returns
// true, no room returns true, no world raises and returns false, no body raises and returns false.
// Its return statements leave the enclosing setter, and it declares in, result, link and scale
// there, so it must come first, appear once, and find parameters named self and value's function
// returning bool. The caller supplies the last semicolon.
#define PHY_SCALED_SETTER_PROLOGUE             \
  CInstance* in = BuiltinVar_Instance(self);   \
  if (!in) return true;                        \
  bool result = true;                          \
  if (!RoomChecks(&result)) return result;     \
  InstancePhysicsBody* link = LinkOrRaise(in); \
  if (!link) return false;                     \
  const float scale = CurrentWorldForVariables()->m_scale
// The form for properties that need no scale. It skips RoomChecks, so a missing room or world does
// not stop these setters; only a missing instance or body does.
#define PHY_SETTER_PROLOGUE                    \
  CInstance* in = BuiltinVar_Instance(self);   \
  if (!in) return true;                        \
  InstancePhysicsBody* link = LinkOrRaise(in); \
  if (!link) return false

// ---- position, rotation and velocity ----------------------------------------------

bool GV_phy_position_x(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  // Dividing by m_scale turns world units into room units: with a scale of 0.5, a body at 16 reads
  // as 32.
  return BuiltinVar_Real(out, v.body->GetPosition().x / v.world->m_scale);
}
bool SV_phy_position_x(CInstance* self, int32_t, RValue* value) {
  PHY_SCALED_SETTER_PROLOGUE;
  // The helper takes both coordinates in world units. The new x is scaled (32 at a scale of 0.5
  // becomes 16), while y is read back from the body and is already in world units, so scaling it
  // as well would move the body.
  PhysicsBody_SetPosition(link, BuiltinVar_Float(value) * scale, link->body->GetPosition().y);
  return true;
}
bool GV_phy_position_y(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, v.body->GetPosition().y / v.world->m_scale);
}
bool SV_phy_position_y(CInstance* self, int32_t, RValue* value) {
  PHY_SCALED_SETTER_PROLOGUE;
  PhysicsBody_SetPosition(link, link->body->GetPosition().x, BuiltinVar_Float(value) * scale);
  return true;
}

bool GV_phy_rotation(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  // Degrees do not depend on the room scale, so the world is not tested.
  if (!v.body) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, v.body->GetAngle() * kPhysicsRadToDeg);
}
bool SV_phy_rotation(CInstance* self, int32_t, RValue* value) {
  PHY_SETTER_PROLOGUE;
  // The value is handed over exactly as the script gave it; no conversion happens on this side,
  // unlike in the getter.
  PhysicsBody_SetRotation(link, BuiltinVar_Float(value));
  return true;
}

bool GV_phy_linear_velocity_x(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, v.body->GetLinearVelocity().x / v.world->m_scale);
}
bool SV_phy_linear_velocity_x(CInstance* self, int32_t, RValue* value) {
  PHY_SCALED_SETTER_PROLOGUE;
  // As with the position, one component is replaced and the other is passed back unscaled from the
  // body, so setting x keeps the current y velocity.
  PhysicsBody_SetLinearVelocity(link, BuiltinVar_Float(value) * scale, link->body->GetLinearVelocity().y);
  return true;
}
bool GV_phy_linear_velocity_y(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, v.body->GetLinearVelocity().y / v.world->m_scale);
}
bool SV_phy_linear_velocity_y(CInstance* self, int32_t, RValue* value) {
  PHY_SCALED_SETTER_PROLOGUE;
  PhysicsBody_SetLinearVelocity(link, link->body->GetLinearVelocity().x, BuiltinVar_Float(value) * scale);
  return true;
}

// Per step: room units per second over the game speed.
float SpeedX(const PhyView& v) { return float(v.body->GetLinearVelocity().x / v.world->m_scale / PhysicsGameSpeed()); }
// Dereferences the world and the body, so callers test both first. With a velocity of 12, a scale
// of 0.5 and 60 steps per second: 12 / 0.5 is 24 per second, and 24 / 60 is 0.4 per step.
float SpeedY(const PhyView& v) { return float(v.body->GetLinearVelocity().y / v.world->m_scale / PhysicsGameSpeed()); }

bool GV_phy_speed_x(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, SpeedX(v));
}
bool SV_phy_speed_x(CInstance* self, int32_t, RValue* value) {
  PHY_SCALED_SETTER_PROLOGUE;
  // The inverse of SpeedX: 0.4 per step at a scale of 0.5 and 60 steps per second gives 0.4 * 0.5
  // * 60 = 12. The result is a per-second velocity, so a later change of game speed changes what
  // phy_speed_x reads, not how the body moves.
  const float vx = float(double(BuiltinVar_Float(value) * scale) * PhysicsGameSpeed());
  PhysicsBody_SetLinearVelocity(link, vx, link->body->GetLinearVelocity().y);
  return true;
}
bool GV_phy_speed_y(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, SpeedY(v));
}
bool SV_phy_speed_y(CInstance* self, int32_t, RValue* value) {
  PHY_SCALED_SETTER_PROLOGUE;
  const float vy = float(double(BuiltinVar_Float(value) * scale) * PhysicsGameSpeed());
  PhysicsBody_SetLinearVelocity(link, link->body->GetLinearVelocity().x, vy);
  return true;
}
bool GV_phy_speed(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  const float sx = SpeedX(v), sy = SpeedY(v);
  // The length of the per-step vector: components 3 and 4 read as 5. It carries no direction, and
  // the variable is registered without a setter.
  return BuiltinVar_Real(out, sqrtf(sx * sx + sy * sy));
}

bool GV_phy_angular_velocity(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.body) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, v.body->GetAngularVelocity() * kPhysicsRadToDeg);
}
bool SV_phy_angular_velocity(CInstance* self, int32_t, RValue* value) {
  PHY_SETTER_PROLOGUE;
  // Passed on as given, with no factor applied here; the getter does its own conversion from
  // radians.
  PhysicsBody_SetAngularVelocity(link, BuiltinVar_Float(value));
  return true;
}

// ---- damping and flags -----------------------------------------------------------------

bool FiniteDamping(float d) {
  if (std::isfinite(d)) return true;
  Platform_ConsoleWrite(PlatformConsole::Debug, "phy_ damping: a value that is not a finite number was ignored\n");
  return false;
}

bool GV_phy_angular_damping(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  return v.body ? BuiltinVar_Real(out, v.body->GetAngularDamping()) : BuiltinVar_Undefined(out);
}
bool SV_phy_angular_damping(CInstance* self, int32_t, RValue* value) {
  PHY_SETTER_PROLOGUE;
  const float d = BuiltinVar_Float(value);
  // Damping goes to the body directly and unscaled, since it depends on neither room units nor
  // degrees.
  if (FiniteDamping(d)) link->body->SetAngularDamping(d);
  return true;
}
bool GV_phy_linear_damping(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  return v.body ? BuiltinVar_Real(out, v.body->GetLinearDamping()) : BuiltinVar_Undefined(out);
}
bool SV_phy_linear_damping(CInstance* self, int32_t, RValue* value) {
  PHY_SETTER_PROLOGUE;
  const float d = BuiltinVar_Float(value);
  if (FiniteDamping(d)) link->body->SetLinearDamping(d);
  return true;
}

bool GV_phy_bullet(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  return v.body ? BuiltinVar_Real(out, v.body->IsBullet() ? 1.0 : 0.0) : BuiltinVar_Undefined(out);
}
bool SV_phy_bullet(CInstance* self, int32_t, RValue* value) {
  PHY_SETTER_PROLOGUE;
  // Flags take any number and split at 0.5: 1 turns the flag on, while 0 and exactly 0.5 turn it
  // off. The getters answer with 1 or 0.
  link->body->SetBullet(BuiltinVar_Number(value) > 0.5);
  return true;
}
bool GV_phy_fixed_rotation(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  return v.body ? BuiltinVar_Real(out, v.body->IsFixedRotation() ? 1.0 : 0.0) : BuiltinVar_Undefined(out);
}
bool SV_phy_fixed_rotation(CInstance* self, int32_t, RValue* value) {
  PHY_SETTER_PROLOGUE;
  link->body->SetFixedRotation(BuiltinVar_Number(value) > 0.5);
  return true;
}
bool GV_phy_active(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  return v.body ? BuiltinVar_Real(out, v.body->IsEnabled() ? 1.0 : 0.0) : BuiltinVar_Undefined(out);
}
bool SV_phy_active(CInstance* self, int32_t, RValue* value) {
  PHY_SETTER_PROLOGUE;
  // Box2D forbids enabling or disabling a body while its world is locked, as it is during a step
  // and its contact callbacks. The request is then dropped and the setter still returns true, so
  // the script carries on with the body unchanged.
  if (!PHYSICS_CHECK(!link->body->GetWorld()->IsLocked())) return true;
  link->body->SetEnabled(BuiltinVar_Number(value) > 0.5);
  return true;
}

// ---- mass and state ----------------------------------------------------------------------

bool GV_phy_mass(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  return v.body ? BuiltinVar_Real(out, v.body->GetMass()) : BuiltinVar_Undefined(out);
}
// The library's inertia is already about the body origin.
bool GV_phy_inertia(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  return v.body ? BuiltinVar_Real(out, v.body->GetInertia()) : BuiltinVar_Undefined(out);
}
bool GV_phy_com_x(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  // The centre of mass in world coordinates, which differs from phy_position_x when the fixtures
  // are not balanced around the body origin.
  return BuiltinVar_Real(out, v.body->GetWorldCenter().x / v.world->m_scale);
}
bool GV_phy_com_y(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, v.body->GetWorldCenter().y / v.world->m_scale);
}
bool GV_phy_dynamic(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  return v.body ? BuiltinVar_Real(out, v.body->GetType() == b2_dynamicBody ? 1.0 : 0.0) : BuiltinVar_Undefined(out);
}
// Not the opposite of phy_dynamic: a static body reads 0 from both.
bool GV_phy_kinematic(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  return v.body ? BuiltinVar_Real(out, v.body->GetType() == b2_kinematicBody ? 1.0 : 0.0) : BuiltinVar_Undefined(out);
}
bool GV_phy_sleeping(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  // The library reports awake, the variable reports asleep, hence the swapped values.
  return v.body ? BuiltinVar_Real(out, v.body->IsAwake() ? 0.0 : 1.0) : BuiltinVar_Undefined(out);
}
bool GV_phy_position_xprevious(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  // The link needs no null test here: ViewOf takes v.body from the link of this same instance, so
  // a non-null body means the link exists. previousX is held in world units and scaled like the
  // current position.
  return BuiltinVar_Real(out, Physics_BodyOf(v.instance)->previousX / v.world->m_scale);
}
bool GV_phy_position_yprevious(CInstance* self, int32_t, RValue* out) {
  const PhyView v = ViewOf(self);
  if (!v.world || !v.body) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, Physics_BodyOf(v.instance)->previousY / v.world->m_scale);
}

// ---- contacts of the Collision event being run --------------------------------------------

bool GV_phy_collision_points(CInstance* self, int32_t, RValue* out) {
  // Asks the world and not the body, so ViewOf is not used and an instance without a body is not
  // turned away here.
  CRoomPhysicsWorld* world = CurrentWorldForVariables();
  if (!world) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, world->GetCollisionPointCount(BuiltinVar_Instance(self)));
}

enum class ContactPart { X, Y, NormalX, NormalY };

// Shared by the four indexed contact variables; name serves only the error message. The world is
// tested before the index, so without a world even a negative index yields undefined, and with one
// it raises. The upper bound is left to the world's lookup, which reports failure through its
// result.
bool ContactGetter(CInstance* self, int32_t index, RValue* out, ContactPart part, const char* name) {
  CRoomPhysicsWorld* world = CurrentWorldForVariables();
  if (!world) return BuiltinVar_Undefined(out);
  if (index < 0) {
    Error_Raise("Invalid index passed to %s %d", name, index);
    return false;
  }
  const CInstance* in = BuiltinVar_Instance(self);
  float x = 0.0f, y = 0.0f;
  // Point and normal come from separate lookups that each fill both components; part first picks
  // the lookup, then which component is returned.
  const bool normal = part == ContactPart::NormalX || part == ContactPart::NormalY;
  const bool found =
      normal ? world->GetCollisionNormal(in, index, &x, &y) : world->GetCollisionPoint(in, index, &x, &y);
  // Past the last point, or not one of the pair: no value.
  if (!found) return BuiltinVar_Undefined(out);
  return BuiltinVar_Real(out, (part == ContactPart::X || part == ContactPart::NormalX) ? x : y);
}

bool GV_phy_collision_x(CInstance* self, int32_t i, RValue* out) {
  return ContactGetter(self, i, out, ContactPart::X, "phy_collision_x");
}
bool GV_phy_collision_y(CInstance* self, int32_t i, RValue* out) {
  return ContactGetter(self, i, out, ContactPart::Y, "phy_collision_y");
}
bool GV_phy_col_normal_x(CInstance* self, int32_t i, RValue* out) {
  return ContactGetter(self, i, out, ContactPart::NormalX, "phy_col_normal_x");
}
bool GV_phy_col_normal_y(CInstance* self, int32_t i, RValue* out) {
  return ContactGetter(self, i, out, ContactPart::NormalY, "phy_col_normal_y");
}

#undef PHY_SCALED_SETTER_PROLOGUE
#undef PHY_SETTER_PROLOGUE

}  // namespace

// Since order decides the ids, a variable inserted in the middle would shift those registered
// after it; add new ones at the end.
void Physics_RegisterVariables() {
// Builds all three names from one token: phy_bullet registers "phy_bullet" with GV_phy_bullet and
// SV_phy_bullet, so a function that breaks this naming does not compile here.
#define PHY_RW(name) BuiltinVariable_Register(#name, GV_##name, SV_##name, false)
// For variables that have no SV_ function; a null setter is registered in its place.
#define PHY_RO(name) BuiltinVariable_Register(#name, GV_##name, nullptr, false)
  PHY_RW(phy_rotation);
  PHY_RW(phy_position_x);
  PHY_RW(phy_position_y);
  PHY_RW(phy_angular_velocity);
  PHY_RW(phy_linear_velocity_x);
  PHY_RW(phy_linear_velocity_y);
  PHY_RW(phy_speed_x);
  PHY_RW(phy_speed_y);
  PHY_RW(phy_angular_damping);
  PHY_RW(phy_linear_damping);
  PHY_RW(phy_bullet);
  PHY_RW(phy_fixed_rotation);
  PHY_RW(phy_active);
  PHY_RO(phy_mass);
  PHY_RO(phy_inertia);
  PHY_RO(phy_com_x);
  PHY_RO(phy_com_y);
  PHY_RO(phy_speed);
  PHY_RO(phy_dynamic);
  PHY_RO(phy_kinematic);
  PHY_RO(phy_sleeping);
  PHY_RO(phy_position_xprevious);
  PHY_RO(phy_position_yprevious);
  PHY_RO(phy_collision_points);
  PHY_RO(phy_collision_x);
  PHY_RO(phy_collision_y);
  PHY_RO(phy_col_normal_x);
  PHY_RO(phy_col_normal_y);
#undef PHY_RW
#undef PHY_RO
}
