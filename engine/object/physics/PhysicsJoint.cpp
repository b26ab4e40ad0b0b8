// Joints: the records scripts hold ids of, the nine kinds made from the
// built-ins' arguments, and the numbered values read and written by id.
// Invariants: ids come from one program-wide counter and are never reused;
// a record exists exactly while its library joint does, and the joint's
// user data points at it; a gear joint never outlives the joints it leans
// on; definitions reach the library only in forms its checks accept.
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/object/physics/PhysicsWorld.h"

namespace {

// Holds joint records by id for the whole program, not per world. A function-local static is built
// on first use, so no start-up order matters. The unique_ptr keeps a record at one address when
// the map rehashes, which matters because the library joint's user data holds that raw address.
std::unordered_map<int32_t, std::unique_ptr<PhysicsJointRecord>>& JointRecords() {
  static std::unordered_map<int32_t, std::unique_ptr<PhysicsJointRecord>> map;
  return map;
}
// Starts at 1, so neither 0 nor the failure answer -1 can name a joint. AddJoint takes a number
// after its checks have passed, so a refused joint uses none up.
int32_t g_nextJointId = 1;

// Null when the instance has no physics body; JointBodies turns that into a quiet refusal.
b2Body* JointBodyOf(CInstance* instance) {
  InstancePhysicsBody* b = Physics_BodyOf(instance);
  return b ? b->body : nullptr;
}

// False as soon as one value is NaN or infinite. The creators run it before their range tests,
// because an infinite limit would pass lower <= upper and reach the solver.
bool JointFinite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Stiffness and damping of a linear spring from frequency and ratio.
void JointLinearSpring(const b2Body* a, const b2Body* b, float frequency, float ratio, float* stiffness,
                       float* damping) {
  // The library derives the spring from the bodies' masses as they are at this moment. With masses
  // 2 and 2 the effective mass is 1; at 1 Hz and ratio 0.5 the stiffness is about 39.5 and the
  // damping about 6.28. A later change of mass doesn't update a joint made from these numbers.
  b2LinearStiffness(*stiffness, *damping, frequency, ratio, a, b);
}

void JointAngularSpring(const b2Body* a, const b2Body* b, float frequency, float ratio, float* stiffness,
                        float* damping) {
  // Works like the linear version, but with rotational inertia in place of mass. The weld joint
  // uses it because its softness is in the angle.
  b2AngularStiffness(*stiffness, *damping, frequency, ratio, a, b);
}

// Sleeping bodies are left out of the solver, so a new motor speed or length would show no effect
// until something else woke them.
void WakeJointBodies(b2Joint* joint) {
  joint->GetBodyA()->SetAwake(true);
  joint->GetBodyB()->SetAwake(true);
}

// Turns degrees from scripts into the library's radians: 90 becomes about 1.5708.
constexpr float kJointDegToRad = PHYSICS_PI / 180.0f;

}  // namespace

// Looks in the records of every world, so an id from another room's world is found too. The
// pointer is good until that joint is deleted; keep the id rather than the pointer across calls
// that may delete joints.
PhysicsJointRecord* PhysicsJoint_Find(int32_t id) {
  auto it = JointRecords().find(id);
  return it == JointRecords().end() ? nullptr : it->second.get();
}

// Reads back the address AddJoint stored in the joint. A joint whose pointer was cleared, as
// PhysicsJoint_ForgetWorld does, gives null. The const_cast is there because GetUserData is not a
// const method.
PhysicsJointRecord* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint) {
  if (!joint) return nullptr;
  return reinterpret_cast<PhysicsJointRecord*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
}

// Counts joints of every world together, gears included.
int32_t PhysicsJoint_Count() { return int32_t(JointRecords().size()); }

// Called by the world's destructor: the library frees the joints with its world.
void PhysicsJoint_ForgetWorld(CRoomPhysicsWorld* world) {
  // Drops the records but leaves the library joints alone, so following GetNext stays valid
  // throughout. The user data is cleared before the erase, since erasing frees the record it
  // points at.
  for (b2Joint* j = world->m_world->GetJointList(); j; j = j->GetNext()) {
    if (PhysicsJointRecord* r = PhysicsJoint_FindByLibraryJoint(j)) {
      j->GetUserData().pointer = 0;
      JointRecords().erase(r->id);
    }
  }
}

// Called before a body goes: its joints' records go with them.
void PhysicsJoint_DeleteBodyJoints(CRoomPhysicsWorld* world, b2Body* body) {
  for (b2JointEdge* e = body->GetJointList(); e;) {
    // Used when the joint has no record and is passed over. After a deletion this saved edge may
    // itself have been freed, which is why the walk then restarts from the head of the list.
    b2JointEdge* next = e->next;
    if (PhysicsJointRecord* r = PhysicsJoint_FindByLibraryJoint(e->joint)) {
      // Deleting may take gear joints on this body too, so start again.
      (r->world ? r->world : world)->DeleteJoint(r->id);
      e = body->GetJointList();
      continue;
    }
    e = next;
  }
}

// ---------------------------------------------------------------------------
// Creation

int32_t CRoomPhysicsWorld::AddJoint(b2JointDef* def, int32_t kind, float frequency, float dampingRatio) {
  // Shared last step of the nine creators. The record is built before the joint so that its
  // address can travel in the definition and be in the joint from the start. A locked world, one
  // in the middle of a step, can't take new joints, so the answer is -1 and nothing has changed.
  if (!def || !PHYSICS_CHECK(!m_world->IsLocked())) return -1;
  def->bodyA->SetAwake(true);
  def->bodyB->SetAwake(true);
  auto record = std::make_unique<PhysicsJointRecord>();
  record->world = this;
  record->id = g_nextJointId++;
  record->kind = kind;
  record->frequency = frequency;
  record->dampingRatio = dampingRatio;
  // Must come before CreateJoint, which copies the user data into the joint. Moving the unique_ptr
  // into the map later doesn't move the record, so the address stays right.
  def->userData.pointer = reinterpret_cast<uintptr_t>(record.get());
  record->joint = m_world->CreateJoint(def);
  // Copied out first because record is null once it has been moved into the map.
  const int32_t id = record->id;
  JointRecords()[id] = std::move(record);
  return id;
}

namespace {

// The two bodies of a joint: both present, in this world, and distinct.
bool JointBodies(CRoomPhysicsWorld* w, CInstance* a, CInstance* b, b2Body** ba, b2Body** bb) {
  *ba = JointBodyOf(a);
  *bb = JointBodyOf(b);
  // A missing body is an ordinary script situation and is refused without PHYSICS_CHECK; the two
  // conditions on the next line go through it.
  if (!*ba || !*bb) return false;
  // The library asserts that a joint has two different bodies, and it links the joint into both
  // bodies' lists, which makes sense solely inside one world.
  return PHYSICS_CHECK(*ba != *bb) && PHYSICS_CHECK(Physics_BodyOf(a)->world == w && Physics_BodyOf(b)->world == w);
}

}  // namespace

// Anchors arrive in room units and are multiplied by m_scale. Initialize takes the present
// distance between them as length, minimum and maximum alike, so with zero stiffness the joint
// acts as a rigid rod. Anchors 100 apart at a scale of 0.1 give a length of 10.
int32_t CRoomPhysicsWorld::CreateDistanceJoint(CInstance* a, CInstance* b, float ax, float ay, float bx, float by,
                                               bool collide) {
  b2Body *ba, *bb;
  if (!JointBodies(this, a, b, &ba, &bb) || !PHYSICS_CHECK(JointFinite({ax, ay, bx, by}))) return -1;
  b2DistanceJointDef def;
  def.Initialize(ba, bb, b2Vec2(ax * m_scale, ay * m_scale), b2Vec2(bx * m_scale, by * m_scale));
  def.stiffness = 0.0f;
  def.damping = 0.0f;
  def.collideConnected = collide;
  return AddJoint(&def, PHYSICS_JOINT_DISTANCE, 0.0f, 0.0f);
}

// A rope is a distance joint free below its length.
int32_t CRoomPhysicsWorld::CreateRopeJoint(CInstance* a, CInstance* b, float ax, float ay, float bx, float by,
                                           float maxLength, bool collide) {
  b2Body *ba, *bb;
  if (!JointBodies(this, a, b, &ba, &bb) || !PHYSICS_CHECK(JointFinite({ax, ay, bx, by, maxLength}))) return -1;
  b2DistanceJointDef def;
  def.bodyA = ba;
  def.bodyB = bb;
  // Anchors are converted by hand, because Initialize would fix the length at the present distance
  // instead of maxLength.
  def.localAnchorA = ba->GetLocalPoint(b2Vec2(ax * m_scale, ay * m_scale));
  def.localAnchorB = bb->GetLocalPoint(b2Vec2(bx * m_scale, by * m_scale));
  def.maxLength = maxLength * m_scale;
  // With a low minimum and no stiffness, nothing pushes or pulls until the distance reaches
  // maxLength.
  def.minLength = 0.0f;
  def.length = def.maxLength;
  def.stiffness = 0.0f;
  def.damping = 0.0f;
  def.collideConnected = collide;
  return AddJoint(&def, PHYSICS_JOINT_ROPE, 0.0f, 0.0f);
}

// Limits come in degrees and are stored even when limit is false, so SetValue 21 can switch them
// on later; that is why their order is checked regardless. Torque and speed pass through
// unchanged.
int32_t CRoomPhysicsWorld::CreateRevoluteJoint(CInstance* a, CInstance* b, float x, float y, float lower, float upper,
                                               bool limit, float maxTorque, float speed, bool motor, bool collide) {
  b2Body *ba, *bb;
  if (!JointBodies(this, a, b, &ba, &bb) || !PHYSICS_CHECK(JointFinite({x, y, lower, upper, maxTorque, speed})))
    return -1;
  if (!PHYSICS_CHECK(lower <= upper)) return -1;
  b2RevoluteJointDef def;
  // Also records the present angle between the bodies as the zero of the joint, so the limits are
  // measured from the pose at creation.
  def.Initialize(ba, bb, b2Vec2(x * m_scale, y * m_scale));
  def.lowerAngle = lower * kJointDegToRad;
  def.upperAngle = upper * kJointDegToRad;
  def.enableLimit = limit;
  def.maxMotorTorque = maxTorque;
  def.motorSpeed = speed;
  def.enableMotor = motor;
  def.collideConnected = collide;
  return AddJoint(&def, PHYSICS_JOINT_REVOLUTE, 0.0f, 0.0f);
}

// Slides b along an axis fixed in a. The axis gives a direction alone: the library normalises it,
// so (3, 4) acts as (0.6, 0.8), and (0, 0) is refused because it has no direction. The limits are
// distances and are scaled, unlike the force and the speed.
int32_t CRoomPhysicsWorld::CreatePrismaticJoint(CInstance* a, CInstance* b, float x, float y, float axisX, float axisY,
                                                float lower, float upper, bool limit, float maxForce, float speed,
                                                bool motor, bool collide) {
  b2Body *ba, *bb;
  if (!JointBodies(this, a, b, &ba, &bb) ||
      !PHYSICS_CHECK(JointFinite({x, y, axisX, axisY, lower, upper, maxForce, speed})))
    return -1;
  if (!PHYSICS_CHECK(lower <= upper) || !PHYSICS_CHECK(axisX != 0.0f || axisY != 0.0f)) return -1;
  b2PrismaticJointDef def;
  def.Initialize(ba, bb, b2Vec2(x * m_scale, y * m_scale), b2Vec2(axisX, axisY));
  def.lowerTranslation = lower * m_scale;
  def.upperTranslation = upper * m_scale;
  def.enableLimit = limit;
  def.maxMotorForce = maxForce;
  def.motorSpeed = speed;
  def.enableMotor = motor;
  def.collideConnected = collide;
  return AddJoint(&def, PHYSICS_JOINT_PRISMATIC, 0.0f, 0.0f);
}

// Keeps length A plus ratio times length B constant: with ratio 2, shortening B's side by 1 lets
// A's side grow by 2. A ratio near zero would disconnect the sides and fails the library's own
// assertion, hence the b2_epsilon test.
int32_t CRoomPhysicsWorld::CreatePulleyJoint(CInstance* a, CInstance* b, float gax, float gay, float gbx, float gby,
                                             float lax, float lay, float lbx, float lby, float ratio, bool collide) {
  b2Body *ba, *bb;
  if (!JointBodies(this, a, b, &ba, &bb) ||
      !PHYSICS_CHECK(JointFinite({gax, gay, gbx, gby, lax, lay, lbx, lby, ratio})) ||
      !PHYSICS_CHECK(ratio > b2_epsilon))
    return -1;
  const b2Vec2 groundA(gax * m_scale, gay * m_scale), groundB(gbx * m_scale, gby * m_scale);
  // The body anchors are given in each body's own frame, while Initialize wants world points, so
  // the current transforms are applied first.
  const b2Vec2 anchorA = b2Mul(ba->GetTransform(), b2Vec2(lax, lay));
  const b2Vec2 anchorB = b2Mul(bb->GetTransform(), b2Vec2(lbx, lby));
  // The library needs each body's rope to have a length.
  if (!PHYSICS_CHECK(b2DistanceSquared(anchorA, groundA) > b2_linearSlop * b2_linearSlop &&
                     b2DistanceSquared(anchorB, groundB) > b2_linearSlop * b2_linearSlop))
    return -1;
  b2PulleyJointDef def;
  def.Initialize(ba, bb, groundA, groundB, anchorA, anchorB, ratio);
  def.collideConnected = collide;
  return AddJoint(&def, PHYSICS_JOINT_PULLEY, 0.0f, 0.0f);
}

int32_t CRoomPhysicsWorld::CreateWheelJoint(CInstance* a, CInstance* b, float x, float y, float axisX, float axisY,
                                            bool motor, float maxTorque, float speed, float frequency,
                                            float dampingRatio, bool collide) {
  b2Body *ba, *bb;
  if (!JointBodies(this, a, b, &ba, &bb) ||
      !PHYSICS_CHECK(JointFinite({x, y, axisX, axisY, maxTorque, speed, frequency, dampingRatio})) ||
      !PHYSICS_CHECK(axisX != 0.0f || axisY != 0.0f))
    return -1;
  b2WheelJointDef def;
  def.Initialize(ba, bb, b2Vec2(x * m_scale, y * m_scale), b2Vec2(axisX, axisY));
  def.enableMotor = motor;
  def.maxMotorTorque = maxTorque;
  def.motorSpeed = speed;
  // The library keeps stiffness and damping but not the frequency and ratio they came from. Both
  // originals are therefore handed to AddJoint as well, so GetValue can report them and SetValue
  // can change one at a time.
  JointLinearSpring(ba, bb, frequency, dampingRatio, &def.stiffness, &def.damping);
  def.collideConnected = collide;
  return AddJoint(&def, PHYSICS_JOINT_WHEEL, frequency, dampingRatio);
}

int32_t CRoomPhysicsWorld::CreateWeldJoint(CInstance* a, CInstance* b, float x, float y, float referenceAngle,
                                           float frequency, float dampingRatio, bool collide) {
  b2Body *ba, *bb;
  if (!JointBodies(this, a, b, &ba, &bb) ||
      !PHYSICS_CHECK(JointFinite({x, y, referenceAngle, frequency, dampingRatio})))
    return -1;
  b2WeldJointDef def;
  def.Initialize(ba, bb, b2Vec2(x * m_scale, y * m_scale));
  // Replaces the reference angle Initialize took from the bodies' present pose. The script's angle
  // is in degrees and its sign is flipped: 90 becomes about -1.5708. The order matters, since
  // Initialize would overwrite it.
  def.referenceAngle = -referenceAngle * kJointDegToRad;
  // A frequency of 0 gives zero stiffness, which the library treats as a rigid weld rather than a
  // loose one.
  JointAngularSpring(ba, bb, frequency, dampingRatio, &def.stiffness, &def.damping);
  def.collideConnected = collide;
  return AddJoint(&def, PHYSICS_JOINT_WELD, frequency, dampingRatio);
}

// Zero is accepted for either maximum and removes that part of the friction; negative values are
// refused because the library asserts against them.
int32_t CRoomPhysicsWorld::CreateFrictionJoint(CInstance* a, CInstance* b, float x, float y, float maxForce,
                                               float maxTorque, bool collide) {
  b2Body *ba, *bb;
  if (!JointBodies(this, a, b, &ba, &bb) || !PHYSICS_CHECK(JointFinite({x, y, maxForce, maxTorque})) ||
      !PHYSICS_CHECK(maxForce >= 0.0f && maxTorque >= 0.0f))
    return -1;
  b2FrictionJointDef def;
  def.Initialize(ba, bb, b2Vec2(x * m_scale, y * m_scale));
  def.maxForce = maxForce;
  def.maxTorque = maxTorque;
  def.collideConnected = collide;
  return AddJoint(&def, PHYSICS_JOINT_FRICTION, 0.0f, 0.0f);
}

// Ties the motion of two existing joints together by ratio. The library gears revolute and
// prismatic joints and asserts on other kinds, so those get -1 here. The gear keeps raw pointers
// to both joints, which DeleteJoint has to honour.
int32_t CRoomPhysicsWorld::CreateGearJoint(CInstance* a, CInstance* b, PhysicsJointRecord* first,
                                           PhysicsJointRecord* second, float ratio) {
  b2Body *ba, *bb;
  if (!first || !second || !JointBodies(this, a, b, &ba, &bb)) return -1;
  auto gearable = [](const PhysicsJointRecord* r) {
    return r->kind == PHYSICS_JOINT_REVOLUTE || r->kind == PHYSICS_JOINT_PRISMATIC;
  };
  if (!gearable(first) || !gearable(second)) return -1;
  if (!PHYSICS_CHECK(first->world == this && second->world == this) || !PHYSICS_CHECK(std::isfinite(ratio))) return -1;
  b2GearJointDef def;
  def.bodyA = ba;
  def.bodyB = bb;
  def.joint1 = first->joint;
  def.joint2 = second->joint;
  def.ratio = ratio;
  def.collideConnected = false;
  return AddJoint(&def, PHYSICS_JOINT_GEAR, 0.0f, 0.0f);
}

// Works on the world stored in the record, not on this, so an id from another world is deleted
// there. An unknown id or a locked world gives false and leaves record and joint as they were.
bool CRoomPhysicsWorld::DeleteJoint(int32_t id) {
  PhysicsJointRecord* r = PhysicsJoint_Find(id);
  if (!r) return false;
  CRoomPhysicsWorld* world = r->world;
  if (!PHYSICS_CHECK(!world->m_world->IsLocked())) return false;
  // Gears hold pointers to the joints they join: they go first.
  if (r->kind == PHYSICS_JOINT_REVOLUTE || r->kind == PHYSICS_JOINT_PRISMATIC) {
    // Ids are gathered first because DeleteJoint erases from the map being walked, which would
    // invalidate the iterator. The recursion is one level deep: a gear is neither revolute nor
    // prismatic and so skips this block.
    std::vector<int32_t> gears;
    for (const auto& entry : JointRecords()) {
      const PhysicsJointRecord* g = entry.second.get();
      if (g->kind != PHYSICS_JOINT_GEAR) continue;
      const auto* gear = static_cast<const b2GearJoint*>(g->joint);
      if (const_cast<b2GearJoint*>(gear)->GetJoint1() == r->joint ||
          const_cast<b2GearJoint*>(gear)->GetJoint2() == r->joint)
        gears.push_back(g->id);
    }
    for (int32_t gear : gears) DeleteJoint(gear);
  }
  // Saved because the next line frees the record that holds it.
  b2Joint* joint = r->joint;
  JointRecords().erase(id);
  world->m_world->DestroyJoint(joint);
  return true;
}

// ---------------------------------------------------------------------------
// Motor and values

void PhysicsJointRecord::EnableMotor(bool on) {
  // The kind decides which cast is valid. Kinds without a motor fall to the default and are not
  // even woken.
  switch (kind) {
    case PHYSICS_JOINT_REVOLUTE:
      WakeJointBodies(joint);
      static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
      break;
    case PHYSICS_JOINT_PRISMATIC:
      WakeJointBodies(joint);
      static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
      break;
    case PHYSICS_JOINT_WHEEL:
      WakeJointBodies(joint);
      static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
      break;
    default:
      break;
  }
}

// Answers 0 when the number doesn't apply to this kind, which a caller can't tell from a real 0.
// Anchors, translation and lengths are divided by m_scale to give room units; forces, torques and
// speeds are returned as the library has them.
float PhysicsJointRecord::GetValue(int32_t valueKind) const {
  const float scale = world->m_scale;
  // The library stores impulses per step, and force is impulse times steps per second: an impulse
  // of 0.5 at 60 steps reads as 30.
  const float invDt = float(world->m_updateSpeed);
  // These pointers double as kind tests: a cast is made when the kind matches, and null makes the
  // cases below skip it.
  auto* revolute = kind == PHYSICS_JOINT_REVOLUTE ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
  auto* prismatic = kind == PHYSICS_JOINT_PRISMATIC ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
  auto* wheel = kind == PHYSICS_JOINT_WHEEL ? static_cast<b2WheelJoint*>(joint) : nullptr;
  // Set for ropes too, since a rope is a distance joint underneath; cases 15 and 22 look at kind
  // to tell the two apart.
  auto* distance =
      kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_ROPE ? static_cast<b2DistanceJoint*>(joint) : nullptr;
  switch (valueKind) {
    case 0:
      return joint->GetAnchorA().x / scale;
    case 1:
      return joint->GetAnchorA().y / scale;
    case 2:
      return joint->GetAnchorB().x / scale;
    case 3:
      return joint->GetAnchorB().y / scale;
    case 4:
      return joint->GetReactionForce(invDt).x;
    case 5:
      return joint->GetReactionForce(invDt).y;
    case 6:
      return joint->GetReactionTorque(invDt);
    case 7:
      if (revolute) return revolute->GetMotorSpeed();
      if (prismatic) return prismatic->GetMotorSpeed();
      if (wheel) return wheel->GetMotorSpeed();
      return 0.0f;
    case 8:
      // Joint and reference angles are returned in radians, whereas the limits in cases 19 and 20
      // are converted to degrees.
      if (revolute) return revolute->GetJointAngle();
      if (kind == PHYSICS_JOINT_WELD) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
      return 0.0f;
    case 9:
      if (revolute) return revolute->GetMotorTorque(invDt);
      if (wheel) return wheel->GetMotorTorque(invDt);
      return 0.0f;
    case 10:
      if (revolute) return revolute->GetMaxMotorTorque();
      if (wheel) return wheel->GetMaxMotorTorque();
      return 0.0f;
    case 11:
      if (prismatic) return prismatic->GetJointTranslation() / scale;
      if (wheel) return wheel->GetJointTranslation() / scale;
      return 0.0f;
    case 12:
      if (prismatic) return prismatic->GetJointSpeed();
      if (wheel) return wheel->GetJointLinearSpeed();
      return 0.0f;
    case 13:
      return prismatic ? prismatic->GetMotorForce(invDt) : 0.0f;
    case 14:
      return prismatic ? prismatic->GetMaxMotorForce() : 0.0f;
    case 15:
      if (kind == PHYSICS_JOINT_DISTANCE) return distance->GetLength() / scale;
      if (kind == PHYSICS_JOINT_PULLEY) return static_cast<b2PulleyJoint*>(joint)->GetLengthA() / scale;
      return 0.0f;
    case 16:
      return kind == PHYSICS_JOINT_PULLEY ? static_cast<b2PulleyJoint*>(joint)->GetLengthB() / scale : 0.0f;
    case 17:
      // Comes from the record, because the library joint knows just the stiffness and damping
      // computed from it.
      return kind == PHYSICS_JOINT_DISTANCE || wheel || kind == PHYSICS_JOINT_WELD ? dampingRatio : 0.0f;
    case 18:
      return kind == PHYSICS_JOINT_DISTANCE || wheel || kind == PHYSICS_JOINT_WELD ? frequency : 0.0f;
    case 19:
      return revolute ? revolute->GetLowerLimit() * 180.0f / PHYSICS_PI : 0.0f;
    case 20:
      return revolute ? revolute->GetUpperLimit() * 180.0f / PHYSICS_PI : 0.0f;
    case 21:
      return revolute ? (revolute->IsLimitEnabled() ? 1.0f : 0.0f) : 0.0f;
    case 22:
      return kind == PHYSICS_JOINT_ROPE ? distance->GetMaxLength() / scale : 0.0f;
    case 23:
      return kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(joint)->GetMaxTorque() : 0.0f;
    case 24:
      return kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(joint)->GetMaxForce() : 0.0f;
    default:
      return 0.0f;
  }
}

// Uses the same numbers as GetValue, but 0 to 6, 8, 9, 11 to 13 and 16 are measured results and
// fall through to the default unchanged. NaN and infinity are turned away before any case runs.
void PhysicsJointRecord::SetValue(int32_t valueKind, float value) {
  if (!PHYSICS_CHECK(std::isfinite(value))) return;
  auto* revolute = kind == PHYSICS_JOINT_REVOLUTE ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
  auto* prismatic = kind == PHYSICS_JOINT_PRISMATIC ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
  auto* wheel = kind == PHYSICS_JOINT_WHEEL ? static_cast<b2WheelJoint*>(joint) : nullptr;
  const bool springy = kind == PHYSICS_JOINT_DISTANCE || wheel || kind == PHYSICS_JOINT_WELD;
  switch (valueKind) {
    case 7:
      // Leaves before the wake-up, so a kind without a motor isn't disturbed.
      if (!revolute && !prismatic && !wheel) return;
      WakeJointBodies(joint);
      if (revolute) revolute->SetMotorSpeed(value);
      if (prismatic) prismatic->SetMotorSpeed(value);
      if (wheel) wheel->SetMotorSpeed(value);
      return;
    case 10:
      if (revolute) revolute->SetMaxMotorTorque(value);
      if (wheel) wheel->SetMaxMotorTorque(value);
      return;
    case 14:
      if (prismatic) prismatic->SetMaxMotorForce(value);
      return;
    case 15:
      if (kind == PHYSICS_JOINT_DISTANCE) {
        WakeJointBodies(joint);
        // A rigid rod: its limits follow its length.
        auto* d = static_cast<b2DistanceJoint*>(joint);
        d->SetLength(value);
        // The library clamps the maximum to at least the minimum, and the minimum to at most the
        // maximum. Going from 5 to 3, setting the maximum first would leave it at 5; so the
        // minimum drops, the maximum becomes 3, and then the minimum rises to 3.
        d->SetMinLength(0.0f);
        d->SetMaxLength(d->GetLength());
        d->SetMinLength(d->GetLength());
      }
      return;
    case 17:
    case 18: {
      if (!springy) return;
      // The new number is stored in the record first, then stiffness and damping are both
      // recomputed from the stored pair, as each depends on the frequency.
      if (valueKind == 17) {
        dampingRatio = value;
      } else {
        frequency = value;
      }
      float stiffness = 0.0f, damping = 0.0f;
      if (kind == PHYSICS_JOINT_WELD) {
        JointAngularSpring(joint->GetBodyA(), joint->GetBodyB(), frequency, dampingRatio, &stiffness, &damping);
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
      } else {
        JointLinearSpring(joint->GetBodyA(), joint->GetBodyB(), frequency, dampingRatio, &stiffness, &damping);
        if (wheel) {
          wheel->SetStiffness(stiffness);
          wheel->SetDamping(damping);
        } else {
          static_cast<b2DistanceJoint*>(joint)->SetStiffness(stiffness);
          static_cast<b2DistanceJoint*>(joint)->SetDamping(damping);
        }
      }
      return;
    }
    case 19:
    case 20: {
      if (!revolute) return;
      const float radians = value * kJointDegToRad;
      // One end changes and the other is read back from the joint. Moving from -10..10 to 20..30
      // therefore needs the upper end first: a lower of 20 against an upper of 10 is refused.
      const float lower = valueKind == 19 ? radians : revolute->GetLowerLimit();
      const float upper = valueKind == 20 ? radians : revolute->GetUpperLimit();
      if (PHYSICS_CHECK(lower <= upper)) revolute->SetLimits(lower, upper);
      return;
    }
    case 21:
      if (revolute) revolute->EnableLimit(value > 0.5f);
      return;
    case 22:
      if (kind == PHYSICS_JOINT_ROPE) {
        WakeJointBodies(joint);
        auto* d = static_cast<b2DistanceJoint*>(joint);
        d->SetMaxLength(value * world->m_scale);
        // Read back rather than reused, because SetMaxLength may have raised the value to the
        // joint's minimum length.
        d->SetLength(d->GetMaxLength());
      }
      return;
    case 23:
      if (kind == PHYSICS_JOINT_FRICTION && PHYSICS_CHECK(value >= 0.0f))
        static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(value);
      return;
    case 24:
      if (kind == PHYSICS_JOINT_FRICTION && PHYSICS_CHECK(value >= 0.0f))
        static_cast<b2FrictionJoint*>(joint)->SetMaxForce(value);
      return;
    default:
      return;
  }
}
