// A room's physics world: the frame's steps, the write-back to instances,
// the contact stack and the Collision events raised from it.
// Invariants: the contact stack is emptied by the update that filled it;
// forces are cleared once per frame, after all of its steps; a world's
// destructor leaves no instance linked to one of its bodies.
#include "engine/object/physics/PhysicsWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectHooks.h"
#include "engine/platform/Console.h"
#include "engine/value/Error.h"

// Steps a room's library world once per frame, copies the resulting positions and angles to the
// instances, then raises paired events for the fixtures that touched. During a step the contact
// listener only records pairs on a stack; the update pops them after the last step, because the
// library is locked while it steps and event code may destroy bodies. The popped record stays
// current while its two events run, and the collision queries read from it. Destroying a fixture
// blanks it in the stack and in the current record, so later readers must test for null.
PhysicsServiceHooks PhysicsService_Hooks = {};

namespace {

// While this is off a failed check is silent, but callers still get false and refuse the value.
bool g_assertReports = false;
// Serves as both the starting capacity and the increment, so the stack grows 10, 20, 30 and so on.
constexpr int32_t kContactStackGrowth = 10;

}  // namespace

// ---------------------------------------------------------------------------
// Checks

bool Physics_Check(bool condition, const wchar_t* expression) {
  if (!condition && g_assertReports) Error_Raise("%ls %s", expression, "");
  return condition;
}

void Physics_EnableAssertReports() { g_assertReports = true; }
bool Physics_AssertReportsEnabled() { return g_assertReports; }
void Physics_DisableAssertReports() { g_assertReports = false; }

// ---------------------------------------------------------------------------
// Filters

void Physics_SetFixtureFilter(b2Fixture* fixture, uint32_t category, uint32_t mask) {
  // Category 1 with mask 0xFFFF is stored as 0x0000FFFF00000001. The packing needs a 64-bit
  // uintptr_t.
  fixture->GetUserData().pointer = uintptr_t(category) | (uintptr_t(mask) << 32);
  // Contacts that already exist keep their old verdict until refiltered; this makes the next step
  // ask the filter again.
  fixture->Refilter();
}

uint32_t Physics_FixtureCategory(const b2Fixture* fixture) {
  return uint32_t(const_cast<b2Fixture*>(fixture)->GetUserData().pointer & 0xFFFFFFFFu);
}

uint32_t Physics_FixtureMask(const b2Fixture* fixture) {
  return uint32_t(const_cast<b2Fixture*>(fixture)->GetUserData().pointer >> 32);
}

bool CPhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  // A shared non-zero group decides alone: positive collides, negative does not. Otherwise each
  // fixture's mask must accept the other's category, so a fixture whose packed bits are zero meets
  // nothing outside its group.
  const int16 groupA = a->GetFilterData().groupIndex;
  if (groupA == b->GetFilterData().groupIndex && groupA != 0) return groupA > 0;
  return (Physics_FixtureMask(a) & Physics_FixtureCategory(b)) != 0 &&
         (Physics_FixtureMask(b) & Physics_FixtureCategory(a)) != 0;
}

// ---------------------------------------------------------------------------
// Contact listener

void CRunnerContactListener::BeginContact(b2Contact* contact) {
  // Sensors are never solved, so their pairs are recorded once, as they begin.
  if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->PushContact(contact);
}

// Runs each time the library solves the contact, so one pair can arrive several times in a frame;
// PushContact gathers those into a single record.
void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { m_world->PushContact(contact); }

// ---------------------------------------------------------------------------
// The world

void CRoomPhysicsWorld::Init() {
  // Both constructors must have created m_world before this runs, since the listener, filter and
  // debug drawer are attached to it here.
  m_contacts.capacity = kContactStackGrowth;
  m_contacts.count = 0;
  m_contacts.records = new PhysicsContactRecord[size_t(m_contacts.capacity)];
  // A frame may take several steps. Clearing by hand after the last one lets a force applied once
  // act through all of them.
  m_world->SetAutoClearForces(false);
  m_listener = new CRunnerContactListener(this);
  m_debugRender = new CPhysicsDebugRender(this);
  m_filter = new CPhysicsContactFilter();
  m_world->SetContactListener(m_listener);
  m_world->SetContactFilter(m_filter);
  m_world->SetDebugDraw(m_debugRender);
  m_particles.m_owner = this;
  for (PhysicsCategory& c : m_categories) c = PhysicsCategory{};
}

CRoomPhysicsWorld::CRoomPhysicsWorld(float scale, int32_t updateSpeed)
    : m_world(new b2World(b2Vec2(0.0f, 10.0f))), m_updateSpeed(updateSpeed), m_scale(scale) {
  Init();
}

// Gravity, update speed, iterations and scale are carried over; the contact stack, helpers and
// categories are built afresh by Init, and the pause flag starts at false.
CRoomPhysicsWorld::CRoomPhysicsWorld(const CRoomPhysicsWorld& other)
    : m_world(new b2World(other.m_world->GetGravity())),
      m_updateSpeed(other.m_updateSpeed),
      m_iterations(other.m_iterations),
      m_scale(other.m_scale) {
  Init();
}

CRoomPhysicsWorld::~CRoomPhysicsWorld() {
  // The particles go with their groups; the table's slots are cleared.
  for (PhysicsParticleGroup*& slot : m_groupTable) slot = nullptr;
  delete m_groupDef.shape;
  m_groupDef.shape = nullptr;
  // Destroying bodies ends their contacts, which would call the listener, so it is detached before
  // it is deleted.
  m_world->SetContactListener(nullptr);
  delete m_listener;
  m_listener = nullptr;
  PhysicsJoint_ForgetWorld(this);
  // Every instance still holding one of our bodies lets go of it, whatever
  // list it is in, so nobody keeps a body the library is about to free.
  for (b2Body* body = m_world->GetBodyList(); body;) {
    // Read before the body can be destroyed, as its list link goes with it.
    b2Body* next = body->GetNext();
    if (CInstance* instance = Physics_InstanceOf(body)) Physics_DestroyInstanceBody(instance);
    body = next;
  }
  delete m_world;
  m_world = nullptr;
  delete m_debugRender;
  delete m_filter;
  // Kept until the bodies are gone, because ForgetFixture walks these records when fixtures are
  // destroyed.
  delete[] m_contacts.records;
}

void CRoomPhysicsWorld::SetGravity(float x, float y) {
  // NaN or infinity leaves the old gravity in place.
  if (!PHYSICS_CHECK(std::isfinite(x) && std::isfinite(y))) return;
  m_world->SetGravity(b2Vec2(x, y));
  if (x == 0.0f && y == 0.0f) return;
  // The library does not wake bodies when gravity changes, so a sleeping dynamic body would
  // otherwise hang where it is. Zero gravity gives no pull to react to and returns above.
  for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
    if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
  }
}

// ---------------------------------------------------------------------------
// Contacts

void CRoomPhysicsWorld::PushContact(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  b2WorldManifold wm;
  // World points are computed now, since later steps move the bodies and may destroy the contact.
  // Only the first pointCount points are meaningful; a sensor contact has none.
  contact->GetWorldManifold(&wm);
  const PhysicsWorldManifold world{wm.normal, {wm.points[0], wm.points[1]}};
  for (int32_t i = 0; i < m_contacts.count; ++i) {
    PhysicsContactRecord& r = m_contacts.records[i];
    // The pair matches in either order, so two fixtures share one record and raise one pair of
    // events per frame.
    if (!((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a))) continue;
    // Further manifolds are dropped with a warning; the record and its events remain.
    if (r.manifoldCount >= PHYSICS_MAX_MANIFOLDS) {
      Platform_ConsoleWrite(PlatformConsole::Debug, "WARNING: Too many manifolds in collision\n");
      return;
    }
    r.manifolds[r.manifoldCount] = *contact->GetManifold();
    r.worldManifolds[r.manifoldCount] = world;
    ++r.manifoldCount;
    return;
  }
  if (m_contacts.count == m_contacts.capacity) {
    const int32_t capacity = m_contacts.capacity + kContactStackGrowth;
    auto* records = new PhysicsContactRecord[size_t(capacity)];
    // Only the filled records are copied; the rest of the new array stays uninitialised until
    // pushed.
    memcpy(static_cast<void*>(records), m_contacts.records, sizeof(PhysicsContactRecord) * size_t(m_contacts.count));
    delete[] m_contacts.records;
    m_contacts.records = records;
    m_contacts.capacity = capacity;
  }
  PhysicsContactRecord& r = m_contacts.records[m_contacts.count++];
  r.manifoldCount = 1;
  r.fixtureA = a;
  r.fixtureB = b;
  r.manifolds[0] = *contact->GetManifold();
  r.worldManifolds[0] = world;
}

// Last in, first out. The pointer refers to a slot just above the count, so it holds good only
// until the next PushContact, which may overwrite or move it.
PhysicsContactRecord* CRoomPhysicsWorld::PopContact() {
  if (m_contacts.count == 0) return nullptr;
  return &m_contacts.records[--m_contacts.count];
}

void CRoomPhysicsWorld::ForgetFixture(const b2Fixture* fixture) {
  for (int32_t i = 0; i < m_contacts.count; ++i) {
    PhysicsContactRecord& r = m_contacts.records[i];
    if (r.fixtureA == fixture) r.fixtureA = nullptr;
    if (r.fixtureB == fixture) r.fixtureB = nullptr;
  }
  // The current record has already been popped and lies outside the counted range, so the loop
  // above misses it. Once blanked, the collision queries answer nothing for the rest of the event.
  if (m_currentContact) {
    if (m_currentContact->fixtureA == fixture) m_currentContact->fixtureA = nullptr;
    if (m_currentContact->fixtureB == fixture) m_currentContact->fixtureB = nullptr;
  }
}

// Treats the points of all manifolds as one list. With manifolds of 2, 1 and 2 points, n = 3
// passes the first two (before = 3) and lands on manifold 2, local 0. The outputs are untouched on
// failure.
bool CRoomPhysicsWorld::FindPoint(const CInstance* instance, int32_t n, int32_t* manifold, int32_t* local) const {
  const PhysicsContactRecord* r = m_currentContact;
  if (!r || !r->fixtureA || !r->fixtureB || n < 0) return false;
  if (Physics_InstanceOf(r->fixtureA->GetBody()) != instance &&
      Physics_InstanceOf(r->fixtureB->GetBody()) != instance) {
    return false;
  }
  int32_t before = 0;
  for (int32_t m = 0; m < r->manifoldCount; ++m) {
    const int32_t count = r->manifolds[m].pointCount;
    if (n < before + count) {
      *manifold = m;
      *local = n - before;
      return true;
    }
    before += count;
  }
  return false;
}

int32_t CRoomPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const {
  const PhysicsContactRecord* r = m_currentContact;
  if (!r || !r->fixtureA || !r->fixtureB) return 0;
  if (Physics_InstanceOf(r->fixtureA->GetBody()) != instance &&
      Physics_InstanceOf(r->fixtureB->GetBody()) != instance) {
    return 0;
  }
  int32_t total = 0;
  for (int32_t m = 0; m < r->manifoldCount; ++m) total += r->manifolds[m].pointCount;
  return total;
}

bool CRoomPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const {
  int32_t m = 0, k = 0;
  if (!FindPoint(instance, n, &m, &k)) return false;
  // Stored in metres; at scale 0.1, a coordinate of 2.5 becomes 25 pixels. The normal is a
  // direction and needs no such division.
  const b2Vec2 p = m_currentContact->worldManifolds[m].points[k];
  *x = p.x / m_scale;
  *y = p.y / m_scale;
  return true;
}

bool CRoomPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const {
  int32_t m = 0, k = 0;
  if (!FindPoint(instance, n, &m, &k)) return false;
  b2Vec2 normal = m_currentContact->worldManifolds[m].normal;
  // The normal points from A to B; B's instance reads it pointing away from itself.
  if (Physics_InstanceOf(m_currentContact->fixtureB->GetBody()) == instance) normal = -normal;
  *x = normal.x;
  *y = normal.y;
  return true;
}

// ---------------------------------------------------------------------------
// The frame

namespace {

// Steps of one frame: e = speed / fps whole steps of 1 / speed, the last
// one the remaining fraction of a step.
struct PhysicsStepper {
  float e;
  float h;
  PhysicsStepper(int32_t speed, int32_t fps)
      : e(fps > 0 && speed > 0 ? float(speed) / float(fps) : 0.0f), h(speed > 0 ? 1.0f / float(speed) : 0.0f) {}
  // At speed 60 and 40 fps, e is 1.5: one step of 1/60, then one of 0.5/60, together 1/40 of a
  // second. A speed or rate of zero gives e = 0 and no steps.
  bool Next(float* dt) {
    if (!(e > 0.0f)) return false;
    *dt = e > 1.0f ? h : e * h;
    e -= 1.0f;
    return true;
  }
};

void PhysicsStepPaths(CRoomPhysicsWorld* world) {
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return;
  for (CInstance* i = room.firstInstance; i;) {
    // Taken first because the event below may remove the instance from the room list.
    CInstance* next = i->m_roomNext;
    if (i->m_pathState) {
      if (i->PathStep()) PerformEvent_Guarded(i, i, 7, 8);
      // Looked up after the event, which may have changed or destroyed the body.
      InstancePhysicsBody* b = Physics_BodyOf(i);
      if (b && b->body && b->body->GetType() != b2_dynamicBody && std::isfinite(i->m_x) && std::isfinite(i->m_y)) {
        // The body must follow the path, or the write-back would return the instance to its old
        // place. Dynamic bodies are left to the simulation, whose position overrides the path's.
        b->body->SetTransform(b2Vec2(i->m_x * world->m_scale, i->m_y * world->m_scale), b->body->GetAngle());
        b->body->SetAwake(true);
      }
    }
    i = next;
  }
}

void PhysicsWriteBack(CRoomPhysicsWorld* world) {
  const float scale = world->m_scale;
  for (b2Body* body = world->m_world->GetBodyList(); body; body = body->GetNext()) {
    CInstance* instance = Physics_InstanceOf(body);
    InstancePhysicsBody* b = Physics_BodyOf(instance);
    // Covers both a body with no instance and an instance with no body record.
    if (!b) continue;
    const float a = body->GetAngle();
    float ox = b->offsetX, oy = b->offsetY;
    // The offset is fixed in the body's frame, so it turns with it: (10, 0) at a quarter turn (a =
    // pi/2) becomes (0, 10).
    if (ox != 0.0f || oy != 0.0f) {
      const float c = cosf(a), s = sinf(a);
      const float rx = ox * c - oy * s;
      const float ry = ox * s + oy * c;
      ox = rx;
      oy = ry;
    }
    const b2Vec2 p = body->GetPosition();
    instance->m_x = p.x / scale + ox;
    instance->m_y = p.y / scale + oy;
    // Image angles are in degrees and run opposite to the body's: pi/2 becomes -90.
    instance->SetImageAngle(-a * 180.0f / PHYSICS_PI);
    instance->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    instance->UpdateCollisionLink();
  }
}

}  // namespace

// Uses the same stepper as Update, so the plan matches the real steps; a plan longer than max is
// cut short.
int32_t PhysicsWorld_StepPlan(int32_t updateSpeed, int32_t fps, float* steps, int32_t max) {
  PhysicsStepper stepper(updateSpeed, fps);
  int32_t n = 0;
  float dt = 0.0f;
  while (n < max && stepper.Next(&dt)) steps[n++] = dt;
  return n;
}

void CRoomPhysicsWorld::Update(int32_t fps, bool anyPath) {
  CollisionProfileScope profile("PhysicsWorldUpdate");
  if (fps <= 0) return;
  if (anyPath) PhysicsStepPaths(this);
  // Pausing stops the simulation and its events, but paths have already advanced.
  if (m_paused) return;

  // Instances marked destroyed lose their bodies before the steps, so they cannot collide again.
  // The others save their pre-step position in metres.
  for (b2Body* body = m_world->GetBodyList(); body;) {
    b2Body* next = body->GetNext();
    if (CInstance* instance = Physics_InstanceOf(body)) {
      if (instance->m_instanceFlags & INSTANCE_DESTROYED) {
        Physics_DestroyInstanceBody(instance);
      } else if (InstancePhysicsBody* b = Physics_BodyOf(instance)) {
        b->previousX = body->GetPosition().x;
        b->previousY = body->GetPosition().y;
      }
    }
    body = next;
  }

  PhysicsStepper stepper(m_updateSpeed, fps);
  float dt = 0.0f;
  while (stepper.Next(&dt)) {
    m_world->Step(dt, m_iterations, m_iterations);
    m_particles.Step(this, dt);
  }
  m_world->ClearForces();

  // Done before the events, so their code sees instances where the steps left them.
  PhysicsWriteBack(this);

  while (PhysicsContactRecord* r = PopContact()) {
    // An event run earlier in this loop may have destroyed either fixture.
    if (!r->fixtureA || !r->fixtureB) continue;
    CInstance* a = Physics_InstanceOf(r->fixtureA->GetBody());
    CInstance* b = Physics_InstanceOf(r->fixtureB->GetBody());
    if (!a || !b) continue;
    m_currentContact = r;
    constexpr uint32_t kGone = INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED;
    if (!(a->m_instanceFlags & kGone) && !(b->m_instanceFlags & kGone)) {
      // Both indices are read up front, so the first event cannot change which object the second
      // is raised for.
      const int32_t objectB = b->m_objectIndex;
      const int32_t objectA = a->m_objectIndex;
      PerformEvent_Guarded(a, b, 4, objectB);
      PerformEvent_Guarded(b, a, 4, objectA);
    }
    // Outside an event there is no current pair, and the collision queries return zero or false.
    m_currentContact = nullptr;
  }
}

// ---------------------------------------------------------------------------
// The calls of other areas

CRoomPhysicsWorld* PhysicsWorld_Create(float scale, int32_t updateSpeed) {
  return new CRoomPhysicsWorld(scale, updateSpeed);
}

CRoomPhysicsWorld* PhysicsWorld_Copy(const CRoomPhysicsWorld* source) {
  return source ? new CRoomPhysicsWorld(*source) : nullptr;
}

void PhysicsWorld_Free(CRoomPhysicsWorld* world) { delete world; }

void PhysicsWorld_SetGravity(CRoomPhysicsWorld* world, float x, float y) {
  if (world) world->SetGravity(x, y);
}

void PhysicsWorld_UpdateCurrent(double fps, bool anyPath) {
  CRoomPhysicsWorld* world = PhysicsService_Hooks.currentWorld ? PhysicsService_Hooks.currentWorld() : nullptr;
  if (!world) return;
  // The frame rate is a whole number of frames; anything not a positive
  // number takes no step.
  int32_t whole = 0;
  // Fractions are dropped, so 59.94 becomes 59 and 0.5 takes no step. NaN fails both comparisons,
  // and the upper bound keeps the conversion within int32_t.
  if (fps >= 1.0 && fps < 2147483647.0) whole = int32_t(fps);
  world->Update(whole, anyPath);
}
