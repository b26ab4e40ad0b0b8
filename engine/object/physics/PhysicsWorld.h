// The physics layer over the library: a room's world, its contact stack,
// fixture templates, the link between an instance and its body, and the
// body operations scripts reach.
// Invariants: every length crosses into the library as pixels x scale and
// back as metres / scale; a body's user data is its instance and a
// fixture's user data packs its 32-bit category (low half) and mask (high
// half), which our contact filter alone decides on; no record of the
// contact stack names a fixture that has been destroyed; nothing reaches
// the library with a value its own checks would stop on: our checks come
// first and refuse.
#pragma once

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/object/physics/Physics.h"
#include "engine/value/Instance.h"

constexpr float PHYSICS_PI = 3.1415927f;
constexpr int32_t PHYSICS_MAX_MANIFOLDS = 8;
constexpr int32_t PHYSICS_CATEGORY_COUNT = 32;
constexpr int32_t PHYSICS_POLYGON_MAX_POINTS = 8;

// Engine debug-draw bits.
constexpr int32_t PHYSICS_DRAW_SHAPES = 1;
constexpr int32_t PHYSICS_DRAW_JOINTS = 2;
constexpr int32_t PHYSICS_DRAW_CENTRES = 4;
constexpr int32_t PHYSICS_DRAW_BOXES = 8;
constexpr int32_t PHYSICS_DRAW_PAIRS = 64;

// ---- checks of our layer ------------------------------------------------------------------

// Reports a failed check (a script error once reports are on) and answers
// whether the condition held.
bool Physics_Check(bool condition, const wchar_t* expression);
#define PHYSICS_CHECK(condition) Physics_Check((condition), L## #condition)

// ---- contacts ------------------------------------------------------------------------------

struct PhysicsWorldManifold {
  b2Vec2 normal;
  b2Vec2 points[2];
};

// One touching fixture pair of the frame, with every manifold its steps gave.
struct PhysicsContactRecord {
  int32_t manifoldCount;
  b2Fixture* fixtureA;
  b2Fixture* fixtureB;
  b2Manifold manifolds[PHYSICS_MAX_MANIFOLDS];
  PhysicsWorldManifold worldManifolds[PHYSICS_MAX_MANIFOLDS];
};

struct PhysicsContactStack {
  PhysicsContactRecord* records = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

class CRunnerContactListener : public b2ContactListener {
 public:
  explicit CRunnerContactListener(CRoomPhysicsWorld* world) : m_world(world) {}
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact*) override {}
  void PreSolve(b2Contact*, const b2Manifold*) override {}
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

 private:
  CRoomPhysicsWorld* m_world;
};

// Decides on the 32-bit bits our fixtures carry; the library's 16-bit
// category and mask stay open and only its group index is read.
class CPhysicsContactFilter : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

class CPhysicsDebugRender : public b2Draw {
 public:
  explicit CPhysicsDebugRender(CRoomPhysicsWorld* world) : m_world(world) {}
  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
  void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
  void DrawTransform(const b2Transform& transform) override;
  void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

 private:
  CRoomPhysicsWorld* m_world;
};

// A library colour component as a byte: the low 8 bits of trunc(c x 256).
uint32_t Physics_ColourByte(float component);
uint32_t Physics_Colour(const b2Color& colour);

// ---- fixture templates -------------------------------------------------------------------------

enum class PhysicsShapeKind { None, Circle, Box, Edge, Polygon, Chain };

class CFixtureTemplate {
 public:
  explicit CFixtureTemplate(int32_t id);
  ~CFixtureTemplate();
  CFixtureTemplate(const CFixtureTemplate&) = delete;
  CFixtureTemplate& operator=(const CFixtureTemplate&) = delete;

  void SetCircleShape(float radius);
  void SetBoxShape(float halfWidth, float halfHeight);
  void SetEdgeShape(float x1, float y1, float x2, float y2);
  void SetPolygonShape();
  void SetChainShape(bool closed);
  bool AddPoint(float x, float y);
  // At every bind: polygons and chains are rebuilt from their points.
  void PrepareShape(CInstance* instance);
  PhysicsShapeKind ShapeKind() const { return m_kind; }

  float m_linearDamping = 0.0f;
  float m_angularDamping = 0.0f;
  bool m_awake = true;
  std::vector<b2Vec2> m_points;  // metres
  bool m_kinematic = false;
  bool m_closed = false;
  int32_t m_id;
  b2Shape* m_shape = nullptr;
  float m_friction = 0.2f;
  float m_restitution = 0.0f;
  float m_density = 0.0f;
  bool m_sensor = false;
  uint32_t m_categoryBits = 1;
  uint32_t m_maskBits = 0xFFFF;
  int16_t m_groupIndex = 0;

 private:
  void FreeShape();
  PhysicsShapeKind m_kind = PhysicsShapeKind::None;
};

CFixtureTemplate* FixtureTemplate_Create();
CFixtureTemplate* FixtureTemplate_Find(int32_t id);
bool FixtureTemplate_Delete(int32_t id);
// Program exit and tests: every template goes.
void FixtureTemplate_DeleteAll();

// ---- the instance's body -------------------------------------------------------------------------

struct InstancePhysicsBody {
  b2Body* body = nullptr;
  float offsetX = 0.0f, offsetY = 0.0f;      // pixels, in the body's frame
  float previousX = 0.0f, previousY = 0.0f;  // metres
  int32_t categorySlot = -1;
  int32_t nextFixtureId = 0;
  std::unordered_map<int32_t, b2Fixture*> fixtures;
  CRoomPhysicsWorld* world = nullptr;  // the world the body lives in

  int32_t AddFixture(b2Fixture* fixture);
  bool OwnsFixture(const b2Fixture* fixture) const;
  bool RemoveFixture(int32_t id);
  // Pixels in; the nearest hit over every fixture and child.
  bool RayCast(float x1, float y1, float x2, float y2, float maxFraction, float* normalX, float* normalY,
               float* fraction) const;
};

inline InstancePhysicsBody* Physics_BodyOf(const CInstance* instance) {
  return instance ? static_cast<InstancePhysicsBody*>(instance->m_physicsBody) : nullptr;
}
// The instance whose body this is (null for bodies of nobody).
inline CInstance* Physics_InstanceOf(const b2Body* body) {
  return body ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

// Packs and unpacks a fixture's 32-bit filter.
void Physics_SetFixtureFilter(b2Fixture* fixture, uint32_t category, uint32_t mask);
uint32_t Physics_FixtureCategory(const b2Fixture* fixture);
uint32_t Physics_FixtureMask(const b2Fixture* fixture);

// Body operations; every one wakes the body. Non-finite input leaves the
// body as it was and prints a debug line.
void PhysicsBody_SetPosition(InstancePhysicsBody* b, float x, float y);
void PhysicsBody_SetRotation(InstancePhysicsBody* b, float degrees);
void PhysicsBody_SetLinearVelocity(InstancePhysicsBody* b, float vx, float vy);
void PhysicsBody_SetAngularVelocity(InstancePhysicsBody* b, float degreesPerSecond);
void PhysicsBody_ApplyForce(InstancePhysicsBody* b, float px, float py, float fx, float fy);
void PhysicsBody_ApplyImpulse(InstancePhysicsBody* b, float px, float py, float ix, float iy);
void PhysicsBody_ApplyLocalForce(InstancePhysicsBody* b, float px, float py, float fx, float fy);
void PhysicsBody_ApplyLocalImpulse(InstancePhysicsBody* b, float px, float py, float ix, float iy);
void PhysicsBody_ApplyTorque(InstancePhysicsBody* b, float torque);
void PhysicsBody_ApplyAngularImpulse(InstancePhysicsBody* b, float impulse);
void PhysicsBody_SetMassData(InstancePhysicsBody* b, float mass, float cx, float cy, float inertia);
float PhysicsBody_GetFixtureDensity(InstancePhysicsBody* b, int32_t id);
float PhysicsBody_GetFixtureFriction(InstancePhysicsBody* b, int32_t id);
float PhysicsBody_GetFixtureRestitution(InstancePhysicsBody* b, int32_t id);
void PhysicsBody_SetFixtureDensity(InstancePhysicsBody* b, int32_t id, float density);
void PhysicsBody_SetFixtureFriction(InstancePhysicsBody* b, int32_t id, float friction);
void PhysicsBody_SetFixtureRestitution(InstancePhysicsBody* b, int32_t id, float restitution);
// The debug view of one body in pixels (1 / scale given), current colour.
void PhysicsBody_DrawDebug(InstancePhysicsBody* b, float inverseScale);
// Destroys the body (its fixtures forgotten by the contact stack first)
// and empties the fixture map; the caller frees the record.
void PhysicsBody_Destroy(InstancePhysicsBody* b);

// ---- joints --------------------------------------------------------------------------------------

enum PhysicsJointKind : int32_t {
  PHYSICS_JOINT_REVOLUTE = 1,
  PHYSICS_JOINT_PRISMATIC = 2,
  PHYSICS_JOINT_DISTANCE = 3,
  PHYSICS_JOINT_PULLEY = 4,
  PHYSICS_JOINT_GEAR = 6,
  PHYSICS_JOINT_WHEEL = 7,
  PHYSICS_JOINT_WELD = 8,
  PHYSICS_JOINT_FRICTION = 9,
  PHYSICS_JOINT_ROPE = 10,
};

// A joint the engine made; scripts hold its id. The library joint's user
// data points back at the record.
struct PhysicsJointRecord {
  CRoomPhysicsWorld* world;
  b2Joint* joint;
  int32_t id;
  int32_t kind;
  // Distance, wheel and weld joints: what scripts set, read back as set.
  float frequency;
  float dampingRatio;

  void EnableMotor(bool on);
  float GetValue(int32_t valueKind) const;
  void SetValue(int32_t valueKind, float value);
};

PhysicsJointRecord* PhysicsJoint_Find(int32_t id);
PhysicsJointRecord* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint);
int32_t PhysicsJoint_Count();
// The world's destructor: its records go, the library frees the joints.
void PhysicsJoint_ForgetWorld(CRoomPhysicsWorld* world);
// Before a body is destroyed: the records of its joints are deleted.
void PhysicsJoint_DeleteBodyJoints(CRoomPhysicsWorld* world, b2Body* body);

// ---- particles ------------------------------------------------------------------------------------

constexpr uint32_t PHYSICS_PARTICLE_ZOMBIE = 2;  // removed at the next step

// A group: a run of particles [first, last) of the system.
struct PhysicsParticleGroup {
  int32_t first = 0;
  int32_t last = 0;
  uint32_t groupFlags = 0;
  bool destroyAutomatically = true;
  int64_t userData = 0;
};

// The group under construction between group begin and end; it keeps its
// values (its shape too) for the next group.
struct PhysicsParticleGroupDef {
  uint32_t flags = 0;
  uint32_t groupFlags = 0;
  b2Vec2 position{0.0f, 0.0f};  // metres
  float angle = 0.0f;           // radians
  b2Vec2 linearVelocity{0.0f, 0.0f};
  float angularVelocity = 0.0f;
  uint8_t colour[4] = {0, 0, 0, 0};
  float strength = 1.0f;
  b2Shape* shape = nullptr;  // owned
  bool destroyAutomatically = true;
  int64_t userData = 0;
};

// Our particle layer: particles move with the world's step under gravity x
// gravity scale and damping and are pushed out of the world's fixtures.
// Particle indices are positions in the arrays; removal keeps the order.
class CPhysicsParticleSystem {
 public:
  ~CPhysicsParticleSystem();
  int32_t Count() const { return int32_t(m_flags.size()); }
  int32_t Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, const uint8_t colour[4], int64_t userData,
                 PhysicsParticleGroup* group);
  // Removes flagged particles (and automatic groups left empty), then moves.
  void Step(CRoomPhysicsWorld* world, float dt);
  int32_t DestroyInShape(const b2Shape& shape, const b2Transform& at);
  PhysicsParticleGroup* CreateGroup(const PhysicsParticleGroupDef& def);
  // Moves b's particles right after a's and merges them into a.
  void JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
  void DestroyGroupParticles(PhysicsParticleGroup* group);
  bool OwnsGroup(const PhysicsParticleGroup* group) const;
  // Mass, inertia about the centre, centre and mean velocity of a group.
  void GroupMassData(const PhysicsParticleGroup* g, float* mass, float* inertia, b2Vec2* centre, b2Vec2* velocity,
                     float* angularVelocity) const;
  float ParticleMass() const;

  std::vector<uint32_t> m_flags;
  std::vector<b2Vec2> m_positions;
  std::vector<b2Vec2> m_velocities;
  std::vector<uint32_t> m_colours;  // r lowest, a highest byte
  std::vector<int64_t> m_userData;
  std::vector<PhysicsParticleGroup*> m_groupOf;
  std::vector<PhysicsParticleGroup*> m_groups;  // every live group
  int32_t m_maxCount = 0;                       // 0: no limit
  float m_radius = 1.0f;
  float m_density = 1.0f;
  float m_damping = 0.0f;
  float m_gravityScale = 1.0f;
  // Called when an automatic group goes, so the table's slot is cleared.
  CRoomPhysicsWorld* m_owner = nullptr;

 private:
  void Compact();
  void Collide(CRoomPhysicsWorld* world, int32_t i, b2Vec2 previous);
};

// ---- the world ---------------------------------------------------------------------------------

struct PhysicsCategory {
  int32_t object = -1;  // -1: free
  uint32_t bit = 0;
  uint32_t mask = 0;
};

class CRoomPhysicsWorld {
 public:
  CRoomPhysicsWorld(float scale, int32_t updateSpeed);
  // Settings and current gravity of another world, none of its contents.
  explicit CRoomPhysicsWorld(const CRoomPhysicsWorld& other);
  ~CRoomPhysicsWorld();
  CRoomPhysicsWorld& operator=(const CRoomPhysicsWorld&) = delete;

  void SetGravity(float x, float y);
  void Update(int32_t fps, bool anyPath);
  void PushContact(b2Contact* contact);
  PhysicsContactRecord* PopContact();
  void ForgetFixture(const b2Fixture* fixture);
  void DrawDebug(int32_t flags);

  // Contact data of the Collision event being run (room units).
  int32_t GetCollisionPointCount(const CInstance* instance) const;
  bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
  bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

  int32_t AssignCategory(int32_t objectIndex);
  int32_t BindFixture(CFixtureTemplate* fixture, CInstance* instance, float ox, float oy, bool objectMode);
  bool TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle);

  // Joints between the bodies of two instances: positions in pixels, angles
  // in degrees; each answers the new record's id, or -1 when refused.
  int32_t CreateDistanceJoint(CInstance* a, CInstance* b, float ax, float ay, float bx, float by, bool collide);
  int32_t CreateRopeJoint(CInstance* a, CInstance* b, float ax, float ay, float bx, float by, float maxLength,
                          bool collide);
  int32_t CreateRevoluteJoint(CInstance* a, CInstance* b, float x, float y, float lower, float upper, bool limit,
                              float maxTorque, float speed, bool motor, bool collide);
  int32_t CreatePrismaticJoint(CInstance* a, CInstance* b, float x, float y, float axisX, float axisY, float lower,
                               float upper, bool limit, float maxForce, float speed, bool motor, bool collide);
  int32_t CreatePulleyJoint(CInstance* a, CInstance* b, float gax, float gay, float gbx, float gby, float lax,
                            float lay, float lbx, float lby, float ratio, bool collide);
  int32_t CreateWheelJoint(CInstance* a, CInstance* b, float x, float y, float axisX, float axisY, bool motor,
                           float maxTorque, float speed, float frequency, float dampingRatio, bool collide);
  int32_t CreateWeldJoint(CInstance* a, CInstance* b, float x, float y, float referenceAngle, float frequency,
                          float dampingRatio, bool collide);
  int32_t CreateFrictionJoint(CInstance* a, CInstance* b, float x, float y, float maxForce, float maxTorque,
                              bool collide);
  int32_t CreateGearJoint(CInstance* a, CInstance* b, PhysicsJointRecord* first, PhysicsJointRecord* second,
                          float ratio);
  // False for an unknown id; gear joints that lean on the joint go first.
  bool DeleteJoint(int32_t id);

  b2World* World() const { return m_world; }
  float Scale() const { return m_scale; }

  PhysicsContactStack m_contacts;
  PhysicsContactRecord* m_currentContact = nullptr;
  b2World* m_world = nullptr;
  CPhysicsDebugRender* m_debugRender = nullptr;
  CRunnerContactListener* m_listener = nullptr;
  CPhysicsContactFilter* m_filter = nullptr;
  int32_t m_updateSpeed;
  int32_t m_iterations = 10;
  float m_scale;
  bool m_paused = false;
  PhysicsCategory m_categories[PHYSICS_CATEGORY_COUNT];
  PhysicsParticleGroupDef m_groupDef;
  std::vector<PhysicsParticleGroup*> m_groupTable;  // a script's group index is a slot; null: empty
  CPhysicsParticleSystem m_particles;

  // Particles (pixels, degrees and room colours in; see PhysicsParticles.cpp).
  int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour, float alpha,
                         int64_t category);
  void DeleteParticle(int32_t index);
  int32_t DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
  int32_t DeleteParticlesInCircle(float x, float y, float radius);
  int32_t DeleteParticlesInPolygon(const float* points, int32_t n);
  void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx, float vy,
                          float angularVelocity, uint32_t colour, float alpha, float strength, int64_t category);
  void SetGroupShapeBox(float halfWidth, float halfHeight);
  void SetGroupShapeCircle(float radius);
  void SetGroupShapePolygon();
  void AddGroupPoint(float x, float y);
  int32_t EndParticleGroup();
  void JoinParticleGroups(int32_t a, int32_t b);
  void DeleteParticleGroup(int32_t index);
  PhysicsParticleGroup* ParticleGroup(int32_t index) const;
  // A group's property: count, flags, mass, inertia, centre x/y, position
  // x/y, velocity x/y, angle, angular velocity (0 for an empty slot).
  float ParticleGroupValue(int32_t index, int32_t what) const;
  void SetParticleFlags(int32_t index, uint32_t flags);
  void SetCategoryFlags(int64_t category, uint32_t flags);
  void SetGroupFlags(int32_t index, uint32_t flags);
  // Writes the selected fields of particles [first, end) at the buffer's
  // position and puts the position back; nothing for a bad range.
  void WriteParticleData(class IBuffer* buffer, uint32_t what, int32_t first, int32_t end);
  void DrawParticleSprites(uint32_t typeMask, int64_t category, int32_t sprite, int32_t frame);
  void DrawParticleSpritesExt(uint32_t typeMask, int64_t category, int32_t sprite, int32_t frame, float xscale,
                              float yscale, float angle, uint32_t colour, float alpha);
  // Debug view of the particles (outline circles in their colours).
  void DrawParticlesDebug();
  void ForgetGroup(PhysicsParticleGroup* group);

 private:
  void Init();
  // The record (and manifold slot) holding contact point n, for an
  // instance that is one of the current pair.
  bool FindPoint(const CInstance* instance, int32_t n, int32_t* manifold, int32_t* local) const;
  void DrawPairs();
  // Registers a record for a joint made from def (null: refused).
  int32_t AddJoint(b2JointDef* def, int32_t kind, float frequency, float dampingRatio);
};

enum PhysicsGroupValue : int32_t {
  PHYSICS_GROUP_COUNT,
  PHYSICS_GROUP_FLAGS,
  PHYSICS_GROUP_MASS,
  PHYSICS_GROUP_INERTIA,
  PHYSICS_GROUP_CENTRE_X,
  PHYSICS_GROUP_CENTRE_Y,
  PHYSICS_GROUP_X,
  PHYSICS_GROUP_Y,
  PHYSICS_GROUP_VEL_X,
  PHYSICS_GROUP_VEL_Y,
  PHYSICS_GROUP_ANGLE,
  PHYSICS_GROUP_ANG_VEL,
};

// Whether a particle is drawn: its flags are 0 or meet the type mask, and
// the category is 0 or its own.
bool Physics_ParticleSelected(uint32_t flags, int64_t particleCategory, uint32_t typeMask, int64_t category);

// The lengths of the steps one frame takes (update speed / fps of them,
// the last one partial); fills at most max entries and returns the count.
int32_t PhysicsWorld_StepPlan(int32_t updateSpeed, int32_t fps, float* steps, int32_t max);
