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

 private:
  void Init();
  // The record (and manifold slot) holding contact point n, for an
  // instance that is one of the current pair.
  bool FindPoint(const CInstance* instance, int32_t n, int32_t* manifold, int32_t* local) const;
  void DrawPairs();
};

// The lengths of the steps one frame takes (update speed / fps of them,
// the last one partial); fills at most max entries and returns the count.
int32_t PhysicsWorld_StepPlan(int32_t updateSpeed, int32_t fps, float* steps, int32_t max);
