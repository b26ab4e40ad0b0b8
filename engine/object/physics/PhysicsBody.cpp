// Bodies: binding fixtures to instances (body creation, offsets and the
// collision categories), the link record, the body operations of the
// built-ins and phy_ variables, overlap tests and ray casts.
// Invariants: an instance has at most one body and its fixture ids count
// from 0 and are never reused; a category slot, once given, stays with its
// object for the world's life and every fixture of a categorised body
// carries its slot's current bits after a new body is made; a body is
// destroyed through the world it lives in.
#include <cmath>
#include <memory>

#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/object/physics/PhysicsWorld.h"
#include "engine/platform/Console.h"
#include "engine/value/Error.h"

namespace {

// Ties instances to Box2D bodies and carries out what is later asked of those bodies.
// Physics_CreateObjectBody turns an object's settings into a temporary fixture template, and
// BindFixture makes the body, its first fixture and the InstancePhysicsBody link, or adds a
// fixture to a body already there. The body operations all go through that link and do nothing
// when it or its body is null. Collision categories live in the world's slots and are copied into
// each fixture, so a new body is followed by a pass that refreshes older fixtures. On removal,
// contact records and joints go before the body.
const char* BodyObjectName(const CInstance* instance) {
  if (!instance || !instance->m_object || !instance->m_object->m_name) return "";
  return instance->m_object->m_name;
}

// Non-finite script values never reach a body.
bool FiniteOrRefused(const char* operation, std::initializer_list<float> values) {
  // The first bad value refuses the whole call, so a body is never updated with only some of its
  // arguments.
  for (float v : values) {
    if (!std::isfinite(v)) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "%s: a value that is not a finite number was ignored\n",
                             operation);
      return false;
    }
  }
  return true;
}

// Null covers three cases: no link, an unknown id, and an id whose fixture could not be created,
// since AddFixture keeps a null entry for that one.
b2Fixture* FixtureById(InstancePhysicsBody* b, int32_t id) {
  if (!b) return nullptr;
  auto it = b->fixtures.find(id);
  return it == b->fixtures.end() ? nullptr : it->second;
}

// A shape the library can take as a fixture.
bool ShapeIsComplete(const b2Shape* shape) {
  switch (shape->GetType()) {
    case b2Shape::e_polygon:
      return static_cast<const b2PolygonShape*>(shape)->m_count >= 3;
    case b2Shape::e_chain:
      return static_cast<const b2ChainShape*>(shape)->m_count >= 2;
    case b2Shape::e_circle:
      return std::isfinite(shape->m_radius);
    default:
      return true;
  }
}

// Creates the fixture with the template's shape moved by d (metres).
b2Fixture* CreateMovedFixture(b2Body* body, const CFixtureTemplate* t, b2Vec2 d, uint32_t category, uint32_t mask) {
  // The definition and the moved shape live on the stack only. That is enough because Box2D's
  // CreateFixture clones the shape, and the template keeps its own points unmoved for further
  // binds.
  b2FixtureDef def;
  def.friction = t->m_friction;
  def.restitution = t->m_restitution;
  // NaN, infinite and negative densities become 0, which Box2D accepts as a fixture without mass.
  def.density = std::isfinite(t->m_density) && t->m_density > 0.0f ? t->m_density : 0.0f;
  def.isSensor = t->m_sensor;
  def.filter.groupIndex = t->m_groupIndex;
  // The category sits in the low 32 bits and the mask in the high 32: category 4 with mask 3 is
  // stored as 0x300000004.
  def.userData.pointer = uintptr_t(category) | (uintptr_t(mask) << 32);
  switch (t->m_shape->GetType()) {
    case b2Shape::e_circle: {
      b2CircleShape s = *static_cast<const b2CircleShape*>(t->m_shape);
      s.m_p += d;
      def.shape = &s;
      return body->CreateFixture(&def);
    }
    case b2Shape::e_polygon: {
      b2PolygonShape s = *static_cast<const b2PolygonShape*>(t->m_shape);
      // Moving a polygon leaves its edge normals as they are, so only the vertices and the
      // centroid need the offset.
      for (int32 i = 0; i < s.m_count; ++i) s.m_vertices[i] += d;
      s.m_centroid += d;
      def.shape = &s;
      return body->CreateFixture(&def);
    }
    case b2Shape::e_edge: {
      b2EdgeShape s = *static_cast<const b2EdgeShape*>(t->m_shape);
      // Vertices 0 and 3 are the neighbours Box2D uses for smooth collision along joined edges;
      // they have to move with the edge or its ends would be judged against the old place.
      s.m_vertex0 += d;
      s.m_vertex1 += d;
      s.m_vertex2 += d;
      s.m_vertex3 += d;
      def.shape = &s;
      return body->CreateFixture(&def);
    }
    case b2Shape::e_chain: {
      const auto* source = static_cast<const b2ChainShape*>(t->m_shape);
      // A chain shape owns its vertex array, so a plain copy would share it with the template; the
      // points are copied and a new chain is built from them.
      std::vector<b2Vec2> v(source->m_vertices, source->m_vertices + source->m_count);
      for (b2Vec2& p : v) p += d;
      b2ChainShape s;
      // A loop repeats its first vertex at the end.
      if (t->m_closed && v.size() >= 4) {
        // CreateLoop adds the closing vertex itself, so the repeated one is left off. A closed
        // triangle is stored as 4 points and passed as 3, which is also why fewer than 4 are
        // treated as an open chain.
        s.CreateLoop(v.data(), int32(v.size() - 1));
      } else {
        s.CreateChain(v.data(), int32(v.size()), source->m_prevVertex + d, source->m_nextVertex + d);
      }
      def.shape = &s;
      return body->CreateFixture(&def);
    }
    default:
      return nullptr;
  }
}

// Counter-clockwise in axes with y up: (1, 0) turned by a quarter of a circle becomes (0, 1).
// Callers pass the negated image angle.
b2Vec2 PhysicsRotated(float x, float y, float angle) {
  const float c = cosf(angle), s = sinf(angle);
  return b2Vec2(x * c - y * s, x * s + y * c);
}

}  // namespace

// ---------------------------------------------------------------------------
// The link record

int32_t InstancePhysicsBody::AddFixture(b2Fixture* fixture) {
  // The id is used up even when nothing is stored, which keeps ids from being given twice: after
  // adding 0 and removing it, the next fixture is 1.
  const int32_t id = nextFixtureId++;
  if (!fixture || OwnsFixture(fixture)) fixtures[id] = fixture;
  return id;
}

// Compares addresses only and never reads through the argument, so it can be asked about a pointer
// whose fixture may already be gone.
bool InstancePhysicsBody::OwnsFixture(const b2Fixture* fixture) const {
  if (!body) return false;
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    if (f == fixture) return true;
  }
  return false;
}

bool InstancePhysicsBody::RemoveFixture(int32_t id) {
  auto it = fixtures.find(id);
  if (it == fixtures.end() || !it->second) return false;
  b2Fixture* fixture = it->second;
  // The world has to drop its records of the fixture while the pointer is still valid; destroying
  // first would leave them naming freed memory.
  if (world) world->ForgetFixture(fixture);
  // The ownership test keeps a fixture the body no longer lists from being destroyed a second
  // time.
  if (body && OwnsFixture(fixture)) body->DestroyFixture(fixture);
  fixtures.erase(it);
  return true;
}

// Finds the nearest hit over the body's fixtures. The ends come in pixels and are scaled to
// metres, while the fraction is a share of the segment and needs no conversion back: on a ray from
// x = 0 to 100, a fraction of 0.4 is a hit at 40 pixels.
bool InstancePhysicsBody::RayCast(float x1, float y1, float x2, float y2, float maxFraction, float* normalX,
                                  float* normalY, float* fraction) const {
  if (!body || !world) return false;
  if (!FiniteOrRefused("physics ray cast", {x1, y1, x2, y2, maxFraction})) return false;
  const float scale = world->m_scale;
  b2RayCastInput input;
  input.p1.Set(x1 * scale, y1 * scale);
  input.p2.Set(x2 * scale, y2 * scale);
  input.maxFraction = maxFraction;
  bool hit = false;
  float best = 0.0f;
  b2Vec2 bestNormal(0.0f, 0.0f);
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    // A chain has one child for each of its edges, so every child has to be tried for the ray to
    // see the whole shape.
    const int32 children = f->GetShape()->GetChildCount();
    for (int32 child = 0; child < children; ++child) {
      b2RayCastOutput out;
      if (!f->RayCast(&out, input, child)) continue;
      // Fixtures come in list order, not by distance, so the search goes on after a hit and keeps
      // the smallest fraction.
      if (!hit || out.fraction < best) {
        hit = true;
        best = out.fraction;
        bestNormal = out.normal;
      }
    }
  }
  // On a miss the three outputs are left as the caller set them.
  if (!hit) return false;
  *normalX = bestNormal.x;
  *normalY = bestNormal.y;
  *fraction = best;
  return true;
}

// ---------------------------------------------------------------------------
// Body operations

void PhysicsBody_SetPosition(InstancePhysicsBody* b, float x, float y) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_SetPosition", {x, y})) return;
  // The position is in metres already and the angle is passed back unchanged. SetTransform does
  // not wake a body, hence the separate call after it.
  b->body->SetTransform(b2Vec2(x, y), b->body->GetAngle());
  b->body->SetAwake(true);
}

void PhysicsBody_SetRotation(InstancePhysicsBody* b, float degrees) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_SetRotation", {degrees})) return;
  // Degrees become radians without a change of sign; the negation of an image angle, as
  // BindFixture does it, is not part of this call.
  b->body->SetTransform(b->body->GetPosition(), degrees * PHYSICS_PI / 180.0f);
  b->body->SetAwake(true);
}

void PhysicsBody_SetLinearVelocity(InstancePhysicsBody* b, float vx, float vy) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_SetLinearVelocity", {vx, vy})) return;
  b2Body* body = b->body;
  // A zero velocity must not change the body's type, so a static body told to stop remains static.
  const bool moving = vx != 0.0f || vy != 0.0f;
  // A static body cannot move: one given a velocity becomes kinematic.
  if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
  if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(vx, vy));
  body->SetAwake(true);
}

void PhysicsBody_SetAngularVelocity(InstancePhysicsBody* b, float degreesPerSecond) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_SetAngularVelocity", {degreesPerSecond})) return;
  // A static body is left as it is here; unlike a linear velocity, an angular one does not turn it
  // kinematic.
  if (b->body->GetType() != b2_staticBody) b->body->SetAngularVelocity(degreesPerSecond * PHYSICS_PI / 180.0f);
  b->body->SetAwake(true);
}

void PhysicsBody_ApplyForce(InstancePhysicsBody* b, float px, float py, float fx, float fy) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_ApplyForce", {px, py, fx, fy})) return;
  // Box2D takes the force first and the point second, the reverse of this function's parameters.
  // Both are in world coordinates, a point away from the centre of mass also adds torque, and the
  // final true wakes the body.
  b->body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void PhysicsBody_ApplyImpulse(InstancePhysicsBody* b, float px, float py, float ix, float iy) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_ApplyImpulse", {px, py, ix, iy})) return;
  // An impulse changes the velocity at once, whereas a force acts over the next step.
  b->body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void PhysicsBody_ApplyLocalForce(InstancePhysicsBody* b, float px, float py, float fx, float fy) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_ApplyLocalForce", {px, py, fx, fy})) return;
  // The force is a direction and is only rotated into the world; the point is rotated and also
  // moved by the body's position. Using the same conversion for both would give a wrong force or a
  // wrong place.
  b->body->ApplyForce(b->body->GetWorldVector(b2Vec2(fx, fy)), b->body->GetWorldPoint(b2Vec2(px, py)), true);
}

void PhysicsBody_ApplyLocalImpulse(InstancePhysicsBody* b, float px, float py, float ix, float iy) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_ApplyLocalImpulse", {px, py, ix, iy})) return;
  b->body->ApplyLinearImpulse(b->body->GetWorldVector(b2Vec2(ix, iy)), b->body->GetWorldPoint(b2Vec2(px, py)), true);
}

void PhysicsBody_ApplyTorque(InstancePhysicsBody* b, float torque) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_ApplyTorque", {torque})) return;
  b->body->ApplyTorque(torque, true);
}

void PhysicsBody_ApplyAngularImpulse(InstancePhysicsBody* b, float impulse) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_ApplyAngularImpulse", {impulse})) return;
  b->body->ApplyAngularImpulse(impulse, true);
}

void PhysicsBody_SetMassData(InstancePhysicsBody* b, float mass, float cx, float cy, float inertia) {
  if (!b || !b->body || !FiniteOrRefused("PhysicsBody_SetMassData", {mass, cx, cy, inertia})) return;
  // The library keeps the inertia about the centre of mass, which must stay positive.
  const float effectiveMass = mass > 0.0f ? mass : 1.0f;
  // The inertia only matters when it is positive and the body may turn, so other cases skip the
  // check.
  const bool rotates = inertia > 0.0f && !b->body->IsFixedRotation();
  // The inertia is given about the body's origin, and Box2D subtracts mass times the squared
  // distance to the centre. With mass 2 and centre (1, 0), an inertia of 3 leaves 1 and passes,
  // while 2 leaves 0 and is refused.
  if (rotates && b->body->GetType() == b2_dynamicBody &&
      !PHYSICS_CHECK(inertia - effectiveMass * (cx * cx + cy * cy) > 0.0f)) {
    return;
  }
  b2MassData data;
  data.mass = mass;
  data.center.Set(cx, cy);
  data.I = inertia;
  b->body->SetMassData(&data);
  b->body->SetAwake(true);
}

float PhysicsBody_GetFixtureDensity(InstancePhysicsBody* b, int32_t id) {
  b2Fixture* f = FixtureById(b, id);
  // An unknown id reads as 0, the same as a fixture that really has no density.
  return f ? f->GetDensity() : 0.0f;
}

float PhysicsBody_GetFixtureFriction(InstancePhysicsBody* b, int32_t id) {
  b2Fixture* f = FixtureById(b, id);
  return f ? f->GetFriction() : 0.0f;
}

float PhysicsBody_GetFixtureRestitution(InstancePhysicsBody* b, int32_t id) {
  b2Fixture* f = FixtureById(b, id);
  return f ? f->GetRestitution() : 0.0f;
}

void PhysicsBody_SetFixtureDensity(InstancePhysicsBody* b, int32_t id, float density) {
  b2Fixture* f = FixtureById(b, id);
  if (!f || !PHYSICS_CHECK(std::isfinite(density) && density >= 0.0f)) return;
  f->SetDensity(density);
  // Changing a density does not touch the body's mass until it is summed up again. This also
  // replaces values set earlier through PhysicsBody_SetMassData. The body is not null here, since
  // its fixture entries are cleared along with it.
  b->body->ResetMassData();
}

void PhysicsBody_SetFixtureFriction(InstancePhysicsBody* b, int32_t id, float friction) {
  // Box2D uses the new friction for contacts made from now on; those already touching keep their
  // mixed value.
  if (b2Fixture* f = FixtureById(b, id)) f->SetFriction(friction);
}

void PhysicsBody_SetFixtureRestitution(InstancePhysicsBody* b, int32_t id, float restitution) {
  if (b2Fixture* f = FixtureById(b, id)) f->SetRestitution(restitution);
}

// The link itself must not be null and is not freed here. It is left empty, without body or
// fixtures, so further operations on it do nothing.
void PhysicsBody_Destroy(InstancePhysicsBody* b) {
  if (b->body && b->world) {
    // Records of this frame's contacts must not outlive the fixtures they name.
    for (b2Fixture* f = b->body->GetFixtureList(); f; f = f->GetNext()) b->world->ForgetFixture(f);
    // DestroyBody would delete the attached joints by itself, so the engine's own joint handling
    // has to run while they still exist.
    PhysicsJoint_DeleteBodyJoints(b->world, b->body);
    if (PHYSICS_CHECK(!b->world->m_world->IsLocked())) b->world->m_world->DestroyBody(b->body);
  }
  b->body = nullptr;
  b->fixtures.clear();
}

void Physics_DestroyInstanceBody(CInstance* instance) {
  InstancePhysicsBody* b = Physics_BodyOf(instance);
  if (!b) return;
  // The instance lets go of the link before the teardown starts, so a lookup made during it finds
  // no body instead of a half-destroyed one.
  instance->m_physicsBody = nullptr;
  PhysicsBody_Destroy(b);
  delete b;
}

// ---------------------------------------------------------------------------
// Categories and binding

int32_t CRoomPhysicsWorld::AssignCategory(int32_t objectIndex) {
  // An object without collision partners needs no slot. The -1 becomes category 0 and mask 0 in
  // BindFixture, so the slots are kept for objects that take part in pairs.
  std::vector<int32_t> partners;
  CollisionPairs_Partners(objectIndex, &partners);
  if (partners.empty()) return -1;

  // Children share their parent's category while the parent has as many partners.
  int32_t owner = objectIndex;
  std::vector<int32_t> parentPartners;
  const CObjectType* current = Object_Get(objectIndex);
  // Climbs the ancestors and stops at the first with a different number of partners; the last
  // matching one owns the slot. If child and parent have 2 partners and the grandparent 1, the
  // parent owns it. The guard starts at the object count, so a parent chain that loops still ends.
  for (int32_t guard = Object_Count(); current && current->m_parent && guard > 0; --guard) {
    const CObjectType* parent = current->m_parent;
    CollisionPairs_Partners(parent->m_index, &parentPartners);
    if (parentPartners.size() != partners.size()) break;
    owner = parent->m_index;
    current = parent;
  }

  // A slot the owner already holds is looked for before a free one, so an object never takes up
  // two.
  int32_t slot = -1;
  for (int32_t j = 0; j < PHYSICS_CATEGORY_COUNT && slot < 0; ++j) {
    if (m_categories[j].object == owner) slot = j;
  }
  if (slot < 0) {
    for (int32_t j = 0; j < PHYSICS_CATEGORY_COUNT && slot < 0; ++j) {
      if (m_categories[j].object == -1) slot = j;
    }
    if (slot < 0) {
      const CObjectType* object = Object_Get(objectIndex);
      Error_Raise(
          "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
          "overheads where possible.",
          object && object->m_name ? object->m_name : "");
      return -1;
    }
    // Each slot has its own bit, slot 3 having 1 << 3 = 8, and starts with an empty mask that the
    // pairing below fills.
    m_categories[slot] = PhysicsCategory{owner, 1u << slot, 0};
  }
  // Both sides of a pair are widened together, so neither ends up accepting the other alone. A
  // partner without a slot yet is passed over; the pair is joined when that partner gets its own.
  for (int32_t partner : partners) {
    for (PhysicsCategory& c : m_categories) {
      if (c.object != partner) continue;
      m_categories[slot].mask |= c.bit;
      c.mask |= m_categories[slot].bit;
    }
  }
  return slot;
}

// Returns the new fixture's id, or -1 when the bind is refused. The checks run before a category
// is assigned or a body made, so a template without a usable shape takes up no slot.
int32_t CRoomPhysicsWorld::BindFixture(CFixtureTemplate* t, CInstance* instance, float ox, float oy, bool objectMode) {
  t->PrepareShape(instance);
  if (!t->m_shape) {
    Error_Raise("No fixture shape data present for %s\n", BodyObjectName(instance));
    return -1;
  }
  if (!PHYSICS_CHECK(ShapeIsComplete(t->m_shape))) return -1;
  InstancePhysicsBody* existing = Physics_BodyOf(instance);
  if (existing && !PHYSICS_CHECK(existing->world == this)) return -1;
  // Box2D allows no bodies or fixtures to be created during a step, so a bind from inside a
  // contact callback is refused.
  if (!PHYSICS_CHECK(!m_world->IsLocked())) return -1;

  const int32_t slot = AssignCategory(instance->m_objectIndex);
  const uint32_t category = slot >= 0 ? m_categories[slot].bit : 0;
  const uint32_t mask = slot >= 0 ? m_categories[slot].mask : 0;
  b2BodyType type = b2_staticBody;
  // Density wins over the kinematic flag: a template with both makes a dynamic body.
  if (t->m_density > 0.0f) {
    type = b2_dynamicBody;
  } else if (t->m_kinematic) {
    type = b2_kinematicBody;
  }

  if (existing && existing->body) {
    b2Body* body = existing->body;
    // Only the first fixture on an empty body sets its type; later ones join without changing how
    // it moves.
    if (!body->GetFixtureList()) body->SetType(type);
    b2Vec2 d(ox * m_scale, oy * m_scale);
    if (ox != 0.0f || oy != 0.0f) d = PhysicsRotated(d.x, d.y, -instance->m_imageAngle * PHYSICS_PI / 180.0f);
    if (!PHYSICS_CHECK(d.IsValid())) return -1;
    return existing->AddFixture(CreateMovedFixture(body, t, d, category, mask));
  }

  const float angle = -instance->m_imageAngle * PHYSICS_PI / 180.0f;
  b2Vec2 position(instance->m_x * m_scale, instance->m_y * m_scale);
  b2Vec2 move(0.0f, 0.0f);
  // In object mode the offset moves the body and the fixture stays at its origin; otherwise the
  // body sits at the instance and the fixture moves. For an instance at (100, 50) with offset
  // (-16, -16), no rotation and scale 0.1, object mode puts the body at (11.6, 6.6).
  if (objectMode) {
    b2Vec2 off(ox, oy);
    if (ox != 0.0f || oy != 0.0f) off = PhysicsRotated(ox, oy, angle);
    position.Set((instance->m_x - off.x) * m_scale, (instance->m_y - off.y) * m_scale);
  } else if (ox != 0.0f || oy != 0.0f) {
    move = PhysicsRotated(ox * m_scale, oy * m_scale, angle);
  }
  // Box2D takes positions and angles as given, so values that are not finite have to be caught
  // before the body exists; returning here leaves nothing to undo.
  if (!PHYSICS_CHECK(position.IsValid() && std::isfinite(angle) && move.IsValid())) return -1;

  b2BodyDef def;
  def.type = type;
  def.position = position;
  def.angle = angle;
  def.linearDamping = std::isfinite(t->m_linearDamping) && t->m_linearDamping > 0.0f ? t->m_linearDamping : 0.0f;
  def.angularDamping = std::isfinite(t->m_angularDamping) && t->m_angularDamping > 0.0f ? t->m_angularDamping : 0.0f;
  def.awake = t->m_awake;
  def.allowSleep = true;
  // The body keeps a pointer to its instance, so the body has to be gone before the instance is
  // freed.
  def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
  b2Body* body = m_world->CreateBody(&def);
  b2Fixture* fixture = CreateMovedFixture(body, t, move, category, mask);

  auto* link = new InstancePhysicsBody();
  // The body has to be on the link before AddFixture is called, since its ownership test walks the
  // body's fixture list and would not store the fixture otherwise.
  link->body = body;
  link->world = this;
  if (objectMode) {
    link->offsetX = ox;
    link->offsetY = oy;
  }
  link->previousX = position.x;
  link->previousY = position.y;
  link->categorySlot = slot;
  // Set before the pass over all bodies, which finds each link through its instance and so
  // includes the new one.
  instance->m_physicsBody = link;
  const int32_t id = link->AddFixture(fixture);

  // Masks widened by this bind reach the fixtures of bodies made earlier.
  for (b2Body* other = m_world->GetBodyList(); other; other = other->GetNext()) {
    const InstancePhysicsBody* ob = Physics_BodyOf(Physics_InstanceOf(other));
    if (!ob || ob->categorySlot < 0) continue;
    const PhysicsCategory& c = m_categories[ob->categorySlot];
    for (b2Fixture* f = other->GetFixtureList(); f; f = f->GetNext()) {
      // Only fixtures whose stored bits differ are written. A body made when its partner had no
      // slot yet is the typical case: its mask has just gained the partner's bit.
      if (Physics_FixtureCategory(f) != c.bit || Physics_FixtureMask(f) != c.mask)
        Physics_SetFixtureFilter(f, c.bit, c.mask);
    }
  }
  return id;
}

bool CRoomPhysicsWorld::TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) {
  InstancePhysicsBody* a = Physics_BodyOf(self);
  InstancePhysicsBody* b = Physics_BodyOf(other);
  if (!a || !b || !a->body || !b->body) return false;
  if (!FiniteOrRefused("physics_test_overlap", {x, y, angle})) return false;
  // The first instance is tested as if it stood at the given place, in metres and radians, without
  // its body being moved; the other one is taken where it is.
  const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
  const b2Transform& otherTransform = b->body->GetTransform();
  for (b2Fixture* fa = a->body->GetFixtureList(); fa; fa = fa->GetNext()) {
    for (b2Fixture* fb = b->body->GetFixtureList(); fb; fb = fb->GetNext()) {
      if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, otherTransform)) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Bodies from object settings

void Physics_CreateObjectBody(CInstance* instance, CRoomPhysicsWorld* world) {
  if (!instance || !world || !instance->m_object) return;
  const ObjectPhysics& p = instance->m_object->m_physics;
  if (!p.usesPhysics) return;
  InstanceSpriteInfo sprite{};
  // The sprite's data is not used further down, but an instance without any gets no body.
  if (!Instance_Hooks.spriteInfo || !Instance_Hooks.spriteInfo(instance->m_spriteIndex, &sprite)) return;
  if (p.vertexCount < 1 || !p.vertices) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "Physics data with no vertices found, ignoring\n");
    return;
  }
  const float xs = instance->m_imageXScale;
  const float ys = instance->m_imageYScale;
  const float scale = world->m_scale;
  // Not in the program-wide map: its id is never seen by scripts.
  auto t = std::make_unique<CFixtureTemplate>(0);
  float ox = 0.0f, oy = 0.0f;
  // Shape 0 is a circle stored as two pairs: the centre in vertices 0 and 1, and the radius first
  // in the second pair. Other values are read as polygon corners.
  if (p.shape == 0) {
    if (p.vertexCount < 2) {
      Error_Raise("Corrupt shape data for %s\n", BodyObjectName(instance));
      return;
    }
    // A circle cannot become an ellipse, so the scales must agree to within 0.0001. The negated
    // form refuses a NaN scale too.
    if (!(std::fabs(xs - ys) < 0.0001f)) {
      Error_Raise("Image scale for physics object using circle collision should not vary across axes: %s\n",
                  BodyObjectName(instance));
      return;
    }
    // The radius ends up in metres: 16 pixels at image scale 2 and world scale 0.1 give 3.2.
    t->SetCircleShape(scale * p.vertices[2] * xs);
    // The offset is the negated centre in pixels. BindFixture subtracts it in object mode, which
    // places the body at the circle's centre.
    ox = -p.vertices[0] * xs;
    oy = -p.vertices[1] * xs;
  } else {
    t->SetPolygonShape();
    // Mirroring on one axis reverses the order of the corners around the shape, so they are added
    // backwards to keep their winding: 4 corners at scale (-1, 1) go in as 3, 2, 1, 0. Mirroring
    // on both axes is a half turn and needs no reversal.
    const bool reversed = xs * ys < 0.0f;
    for (int32_t k = 0; k < p.vertexCount; ++k) {
      const int32_t v = reversed ? p.vertexCount - 1 - k : k;
      t->AddPoint(scale * p.vertices[2 * v] * xs, scale * p.vertices[2 * v + 1] * ys);
    }
  }
  t->m_linearDamping = p.linearDamping;
  t->m_angularDamping = p.angularDamping;
  t->m_sensor = p.isSensor;
  t->m_groupIndex = int16_t(p.group);
  t->m_density = p.density;
  t->m_restitution = p.restitution;
  t->m_friction = p.friction;
  t->m_awake = p.awake;
  if (p.kinematic) t->m_kinematic = true;
  // The template is freed when this function returns; the fixture made from it lives on with its
  // own copy of the shape.
  world->BindFixture(t.get(), instance, ox, oy, true);
}

void Physics_CreateObjectBodyCurrent(CInstance* instance) {
  Physics_CreateObjectBody(instance, PhysicsService_Hooks.currentWorld ? PhysicsService_Hooks.currentWorld() : nullptr);
}

void Physics_RecreateInstanceBody(CInstance* instance, CRoomPhysicsWorld* world) {
  if (!instance) return;
  // The old body goes even when the object no longer uses physics or the world is null, in which
  // case the instance is left without one.
  Physics_DestroyInstanceBody(instance);
  if (instance->m_object && instance->m_object->m_physics.usesPhysics) Physics_CreateObjectBody(instance, world);
}
