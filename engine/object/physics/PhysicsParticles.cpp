// Physics particles: a particle layer of our own beside the library world
// (the library has none), the group table scripts index, export to
// buffers and drawing with sprite frames.
// Invariants: a group's particles are one run [first, last) of the arrays
// and runs never overlap; removing particles keeps their order and happens
// only at the start of a step; a slot of the group table names a live group
// or is null; no particle leaves a step inside a solid fixture it was
// outside of before.
#include <algorithm>
#include <cmath>

#include "engine/data/Buffer.h"
#include "engine/object/physics/PhysicsWorld.h"

namespace {

// Puts alpha in the top byte and leaves the three colour bytes where they are. Alpha 0.5 gives
// 127.5, cut to 127, so 0x112233 becomes 0x7F112233.
uint32_t PackParticleColour(uint32_t colour, float alpha) {
  float a = alpha * 255.0f;
  // Written as a negated test so that NaN lands here too and becomes 0; converting NaN to an
  // integer would be undefined.
  if (!(a > 0.0f)) a = 0.0f;
  if (a > 255.0f) a = 255.0f;
  return (colour & 0xFFu) | (((colour >> 8) & 0xFFu) << 8) | (((colour >> 16) & 0xFFu) << 16) | (uint32_t(a) << 24);
}

// Guards the world operations below: one NaN or infinite coordinate makes the answer false and the
// operation is refused.
bool FiniteParticleValues(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

// Shared by drawing's counting pass and its writing pass. A particle with no flags passes every
// mask, since it has no bit to match; one with flags 6 passes mask 4 but not mask 1. Category 0
// means no filter, and otherwise just the low 32 bits are compared.
bool Physics_ParticleSelected(uint32_t flags, int64_t particleCategory, uint32_t typeMask, int64_t category) {
  const bool typeOk = flags == 0 || (typeMask & flags) != 0;
  const bool categoryOk = category == 0 || uint32_t(category) == uint32_t(particleCategory);
  return typeOk && categoryOk;
}

// ---------------------------------------------------------------------------
// The system

CPhysicsParticleSystem::~CPhysicsParticleSystem() {
  // The system owns its groups. The pointers in m_groupOf and in the world's table are borrowed.
  for (PhysicsParticleGroup* g : m_groups) delete g;
}

// A particle stands for one square grid cell of 0.75 diameters. Radius 1 and density 2 give a side
// of 1.5 and a mass of 4.5. The stride has to match the one in CreateGroup, or a group's mass
// would no longer follow its area times density.
float CPhysicsParticleSystem::ParticleMass() const {
  const float stride = 0.75f * 2.0f * m_radius;
  return m_density * stride * stride;
}

// Appends to six parallel arrays, where index i means the same particle in each, so they must grow
// together. Appending is also what keeps a new group's particles in one run. A maximum of 0 means
// no limit; otherwise a full layer gives -1, with marked particles still counted.
int32_t CPhysicsParticleSystem::Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, const uint8_t colour[4],
                                       int64_t userData, PhysicsParticleGroup* group) {
  if (m_maxCount > 0 && Count() >= m_maxCount) return -1;
  m_flags.push_back(flags);
  m_positions.push_back(position);
  m_velocities.push_back(velocity);
  m_colours.push_back(uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16 |
                      uint32_t(colour[3]) << 24);
  m_userData.push_back(userData);
  m_groupOf.push_back(group);
  return Count() - 1;
}

// Compares the pointer with the list and doesn't follow it; null gives false.
bool CPhysicsParticleSystem::OwnsGroup(const PhysicsParticleGroup* group) const {
  return group && std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end();
}

// Removes marked particles by sliding the survivors down in order. The write index out never
// passes i, so nothing is overwritten before it is read. Indices above a removed particle shift.
// With nothing marked it returns early, so empty groups wait for a compaction that does remove
// something.
void CPhysicsParticleSystem::Compact() {
  bool any = false;
  for (uint32_t f : m_flags) any |= (f & PHYSICS_PARTICLE_ZOMBIE) != 0;
  if (!any) return;
  int32_t out = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    if (m_flags[size_t(i)] & PHYSICS_PARTICLE_ZOMBIE) continue;
    m_flags[size_t(out)] = m_flags[size_t(i)];
    m_positions[size_t(out)] = m_positions[size_t(i)];
    m_velocities[size_t(out)] = m_velocities[size_t(i)];
    m_colours[size_t(out)] = m_colours[size_t(i)];
    m_userData[size_t(out)] = m_userData[size_t(i)];
    m_groupOf[size_t(out)] = m_groupOf[size_t(i)];
    ++out;
  }
  m_flags.resize(size_t(out));
  m_positions.resize(size_t(out));
  m_velocities.resize(size_t(out));
  m_colours.resize(size_t(out));
  m_userData.resize(size_t(out));
  m_groupOf.resize(size_t(out));
  // Runs stay runs: each group now spans its surviving particles.
  for (PhysicsParticleGroup* g : m_groups) g->first = g->last = -1;
  // Rebuilds the runs from the particles' group pointers: the first hit sets first, and later hits
  // push last on. This works because the order was kept, so a group's survivors are still side by
  // side.
  for (int32_t i = 0; i < out; ++i) {
    PhysicsParticleGroup* g = m_groupOf[size_t(i)];
    if (!g) continue;
    if (g->first < 0) g->first = i;
    g->last = i + 1;
  }
  for (size_t k = 0; k < m_groups.size();) {
    PhysicsParticleGroup* g = m_groups[k];
    if (g->first >= 0) {
      ++k;
      continue;
    }
    if (g->destroyAutomatically) {
      // The world's table slot is cleared before the delete, so no script index leads to a freed
      // group. The index k isn't advanced afterwards, because erase moved the next group into its
      // place.
      if (m_owner) m_owner->ForgetGroup(g);
      m_groups.erase(m_groups.begin() + long(k));
      delete g;
      continue;
    }
    g->first = g->last = out;  // an empty run at the end
    ++k;
  }
}

// Pushes particle i out of every solid fixture it reached this step.
void CPhysicsParticleSystem::Collide(CRoomPhysicsWorld* world, int32_t i, b2Vec2 previous) {
  b2Vec2& p = m_positions[size_t(i)];
  b2Vec2& v = m_velocities[size_t(i)];
  const float r = m_radius;
  // Collects solid fixtures near the path. Sensors are left out as they detect without blocking,
  // and returning true keeps the query going to the next fixture.
  struct Query : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
      if (!f->IsSensor()) found.push_back(f);
      return true;
    }
  } query;
  b2AABB box;
  // Spans the old and the new position, widened by the radius, so fixtures between the two ends of
  // a fast move are collected as well.
  box.lowerBound = b2Vec2(std::min(p.x, previous.x) - r, std::min(p.y, previous.y) - r);
  box.upperBound = b2Vec2(std::max(p.x, previous.x) + r, std::max(p.y, previous.y) + r);
  world->m_world->QueryAABB(&query, box);
  for (b2Fixture* f : query.found) {
    const b2Shape* shape = f->GetShape();
    const b2Transform& xf = f->GetBody()->GetTransform();
    // Chain shapes have one child per segment, and the distance routine handles one child at a
    // time.
    for (int32 child = 0; child < shape->GetChildCount(); ++child) {
      b2DistanceInput input;
      input.proxyA.Set(shape, child);
      b2CircleShape point;
      // The particle is treated as a bare point and its radius applied by hand below. With
      // useRadii on, the distance is measured from the fixture's outer surface, so a circle's own
      // radius is accounted for.
      point.m_radius = 0.0f;
      input.proxyB.Set(&point, 0);
      input.transformA = xf;
      input.transformB = b2Transform(p, b2Rot(0.0f));
      input.useRadii = true;
      b2SimplexCache cache;
      // A zero count tells the library there is no earlier result to start from; the cache would
      // otherwise be read uninitialised.
      cache.count = 0;
      b2DistanceOutput out;
      b2Distance(&out, &cache, &input);
      b2Vec2 normal;
      float depth;
      // At distance 0 the two points coincide and give no direction to push along, hence the
      // separate branch for that case.
      if (out.distance > 0.0f) {
        if (out.distance >= r) continue;
        normal = p - out.pointA;
        normal.Normalize();
        // With radius 0.5 and distance 0.2, the particle moves 0.3 along the normal and ends just
        // touching.
        depth = r - out.distance;
      } else {
        // The centre got inside: back to where it came from, at rest.
        p = previous;
        v.SetZero();
        continue;
      }
      p += depth * normal;
      const float into = b2Dot(v, normal);
      // Takes away just the part of the velocity heading into the surface. With v (3, -2) and
      // normal (0, 1), into is -2 and v becomes (3, 0): the particle slides on and doesn't bounce.
      if (into < 0.0f) v -= into * normal;
    }
  }
}

// Compaction comes first, so deletions asked for since the last step happen even when dt is 0.
// Each particle is then moved and collided on its own; particles don't act on one another here.
void CPhysicsParticleSystem::Step(CRoomPhysicsWorld* world, float dt) {
  Compact();
  if (!(dt > 0.0f)) return;
  const b2Vec2 g = m_gravityScale * world->m_world->GetGravity();
  // This form stays between 0 and 1 however large the damping, so it can slow a particle but not
  // reverse it. Damping 5 at dt 0.02 gives 1 / 1.1, about 0.91. Negative damping counts as 0.
  const float keep = 1.0f / (1.0f + dt * std::max(0.0f, m_damping));
  for (int32_t i = 0; i < Count(); ++i) {
    b2Vec2& v = m_velocities[size_t(i)];
    b2Vec2& p = m_positions[size_t(i)];
    const b2Vec2 previous = p;
    // Velocity is updated before position, so the move uses the new speed; this order is more
    // stable than the reverse.
    v += dt * g;
    v *= keep;
    p += dt * v;
    // Overflow would otherwise carry infinity or NaN into the collision query and remain in the
    // particle for good.
    if (!p.IsValid() || !v.IsValid()) {
      p = previous;
      v.SetZero();
    }
    Collide(world, i, previous);
  }
}

// Tests particle centres and ignores their radius. Particles already marked are skipped, so the
// answer is the number newly marked, and no index moves yet.
int32_t CPhysicsParticleSystem::DestroyInShape(const b2Shape& shape, const b2Transform& at) {
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    if (m_flags[size_t(i)] & PHYSICS_PARTICLE_ZOMBIE) continue;
    if (!shape.TestPoint(at, m_positions[size_t(i)])) continue;
    m_flags[size_t(i)] |= PHYSICS_PARTICLE_ZOMBIE;
    ++n;
  }
  return n;
}

// Returns a group in every case, possibly an empty one; the caller stores it in its table. The
// shape is read but not kept or freed.
PhysicsParticleGroup* CPhysicsParticleSystem::CreateGroup(const PhysicsParticleGroupDef& def) {
  auto* group = new PhysicsParticleGroup();
  group->groupFlags = def.groupFlags;
  group->destroyAutomatically = def.destroyAutomatically;
  group->userData = def.userData;
  // New particles are appended, so the run begins at the present end of the arrays and grows as
  // they are added.
  group->first = group->last = Count();
  m_groups.push_back(group);
  if (!def.shape) return group;
  // Particles on a grid of 0.75 diameters, filling the shape where it is placed.
  const b2Transform at(def.position, b2Rot(def.angle));
  const float stride = 0.75f * 2.0f * m_radius;
  b2AABB box;
  def.shape->ComputeAABB(&box, at, 0);
  // Grid lines sit at multiples of the stride in the world, not relative to the shape, so groups
  // made with the same radius share one lattice. A lower bound of 3.2 with stride 1.5 starts at
  // 3.0.
  const float x0 = std::floor(box.lowerBound.x / stride) * stride;
  const float y0 = std::floor(box.lowerBound.y / stride) * stride;
  if (!FiniteParticleValues({box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.upperBound.y})) return group;
  // A shape that would make more than a million particles is refused.
  const double cells = double((box.upperBound.x - x0) / stride + 1) * double((box.upperBound.y - y0) / stride + 1);
  if (!PHYSICS_CHECK(cells < 1e6)) return group;
  for (float y = y0; y < box.upperBound.y; y += stride) {
    for (float x = x0; x < box.upperBound.x; x += stride) {
      const b2Vec2 p(x, y);
      if (!def.shape->TestPoint(at, p)) continue;
      const b2Vec2 d = p - def.position;
      // Adds the spin about the group's position to the common velocity: an angular velocity of 2
      // at offset (1, 0) adds (0, 2).
      const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, d);
      // The layer is full: the particles made so far remain, and the group stays smaller than its
      // shape.
      if (Create(def.flags, p, v, def.colour, def.userData, group) < 0) return group;
      group->last = Count();
    }
  }
  return group;
}

// Moves b's particles next to a's so that the merged group is again one run, then deletes b. Both
// must belong to this system and differ, and the caller clears b's table slot beforehand. With a
// at 0 to 2, b at 4 to 6 and six particles, the new order is 0, 1, 4, 5, 2, 3.
void CPhysicsParticleSystem::JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b) {
  // New order: everything but b's run, with b's run placed right after a's.
  std::vector<int32_t> order;
  order.reserve(size_t(Count()));
  for (int32_t i = 0; i < Count(); ++i) {
    if (i >= b->first && i < b->last) continue;
    order.push_back(i);
    // The second half handles an empty a, which has no last particle: b's run goes in after the
    // particle just before a's position.
    if (i == a->last - 1 || (a->first == a->last && i + 1 == a->first)) {
      for (int32_t j = b->first; j < b->last; ++j) order.push_back(j);
    }
  }
  // A short list means that insertion point wasn't met. This also happens when the particle before
  // an empty a belongs to b and was skipped. Putting b's run in front still gives one unbroken
  // run.
  if (int32_t(order.size()) != Count()) {  // a was empty at the very start
    order.clear();
    for (int32_t j = b->first; j < b->last; ++j) order.push_back(j);
    for (int32_t i = 0; i < Count(); ++i) {
      if (i < b->first || i >= b->last) order.push_back(i);
    }
  }
  // Slot k receives the old entry order[k]. The copy is needed because writing in place would
  // destroy entries still to be read. All six arrays go through it, or an index would mix data
  // from two particles.
  auto permute = [&order](auto& values) {
    auto copy = values;
    for (size_t k = 0; k < order.size(); ++k) values[k] = copy[size_t(order[k])];
  };
  permute(m_flags);
  permute(m_positions);
  permute(m_velocities);
  permute(m_colours);
  permute(m_userData);
  permute(m_groupOf);
  // Must be done before b is deleted, as the recount below follows these pointers.
  for (PhysicsParticleGroup*& g : m_groupOf) {
    if (g == b) g = a;
  }
  m_groups.erase(std::find(m_groups.begin(), m_groups.end(), b));
  delete b;
  for (PhysicsParticleGroup* g : m_groups) g->first = g->last = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    PhysicsParticleGroup* g = m_groupOf[size_t(i)];
    if (!g) continue;
    if (g->first < 0) g->first = i;
    g->last = i + 1;
  }
  // A group without particles gets an empty run at the end, so that last minus first is 0 and no
  // index is negative.
  for (PhysicsParticleGroup* g : m_groups) {
    if (g->first < 0) g->first = g->last = Count();
  }
}

// The particles keep their group pointer until compaction, so the group has to stay alive until
// then too. Compact frees it once its run is gone.
void CPhysicsParticleSystem::DestroyGroupParticles(PhysicsParticleGroup* group) {
  for (int32_t i = group->first; i < group->last; ++i) m_flags[size_t(i)] |= PHYSICS_PARTICLE_ZOMBIE;
}

// Two passes: the first finds mass, centre and mean velocity; the second needs those for inertia
// and spin. Two particles of mass 1 at (-1, 0) and (1, 0), moving (0, -1) and (0, 1), give inertia
// 2, momentum 2 and an angular velocity of 1 radian per second. Results are in library units.
void CPhysicsParticleSystem::GroupMassData(const PhysicsParticleGroup* g, float* mass, float* inertia, b2Vec2* centre,
                                           b2Vec2* velocity, float* angularVelocity) const {
  const float m = ParticleMass();
  *mass = 0.0f;
  *inertia = 0.0f;
  centre->SetZero();
  velocity->SetZero();
  *angularVelocity = 0.0f;
  const int32_t n = g->last - g->first;
  // An empty group leaves the zeros set above and avoids dividing by a mass of 0.
  if (n <= 0) return;
  for (int32_t i = g->first; i < g->last; ++i) {
    *centre += m * m_positions[size_t(i)];
    *velocity += m * m_velocities[size_t(i)];
  }
  *mass = m * float(n);
  *centre *= 1.0f / *mass;
  *velocity *= 1.0f / *mass;
  float momentum = 0.0f;
  for (int32_t i = g->first; i < g->last; ++i) {
    const b2Vec2 d = m_positions[size_t(i)] - *centre;
    *inertia += m * b2Dot(d, d);
    momentum += m * b2Cross(d, m_velocities[size_t(i)] - *velocity);
  }
  // A single particle sits on its own centre and has no inertia; its spin stays 0 instead of
  // becoming 0 / 0.
  if (*inertia > 0.0f) *angularVelocity = momentum / *inertia;
}

// ---------------------------------------------------------------------------
// The world's particle operations

int32_t CRoomPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour,
                                          float alpha, int64_t category) {
  // Alpha is missing from the list because PackParticleColour already turns a bad one into a
  // usable byte.
  if (!PHYSICS_CHECK(FiniteParticleValues({x, y, vx, vy}))) return -1;
  const uint32_t c = PackParticleColour(colour, alpha);
  const uint8_t bytes[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
  return m_particles.Create(flags, b2Vec2(x * m_scale, y * m_scale), b2Vec2(vx * m_scale, vy * m_scale), bytes,
                            category, nullptr);
}

void CRoomPhysicsWorld::DeleteParticle(int32_t index) {
  if (index >= 0 && index < m_particles.Count()) m_particles.m_flags[size_t(index)] |= PHYSICS_PARTICLE_ZOMBIE;
}

// Negative half sizes count as positive. Like the other region deletes it marks particles and
// returns how many; bad input gives 0.
int32_t CRoomPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight) {
  if (!PHYSICS_CHECK(FiniteParticleValues({x, y, halfWidth, halfHeight}))) return 0;
  b2PolygonShape box;
  box.SetAsBox(std::fabs(halfWidth * m_scale), std::fabs(halfHeight * m_scale));
  return m_particles.DestroyInShape(box, b2Transform(b2Vec2(x * m_scale, y * m_scale), b2Rot(0.0f)));
}

int32_t CRoomPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius) {
  if (!PHYSICS_CHECK(FiniteParticleValues({x, y, radius}))) return 0;
  b2CircleShape circle;
  circle.m_radius = std::fabs(radius * m_scale);
  return m_particles.DestroyInShape(circle, b2Transform(b2Vec2(x * m_scale, y * m_scale), b2Rot(0.0f)));
}

// The points are x, y pairs in room units, and n counts points. Those past
// PHYSICS_POLYGON_MAX_POINTS are ignored. A temporary fixture template builds the polygon, and
// since the points are already world positions the test uses an identity transform.
int32_t CRoomPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t n) {
  std::vector<b2Vec2> v;
  for (int32_t k = 0; k < std::min(n, PHYSICS_POLYGON_MAX_POINTS); ++k)
    v.emplace_back(points[2 * k] * m_scale, points[2 * k + 1] * m_scale);
  CFixtureTemplate probe(0);
  probe.SetPolygonShape();
  probe.m_points = v;
  if (!PHYSICS_CHECK(v.size() >= 3)) return 0;
  probe.PrepareShape(nullptr);
  const auto* polygon = static_cast<const b2PolygonShape*>(probe.m_shape);
  // Points that don't form a proper polygon may leave fewer than three corners, and then nothing
  // is deleted.
  if (polygon->m_count < 3) return 0;
  return m_particles.DestroyInShape(*polygon, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)));
}

// Fills the settings EndParticleGroup will use and creates nothing. The shape field isn't touched.
// Positions and velocities are scaled, and the angle goes from degrees to radians with its sign
// flipped: 90 becomes about -1.5708.
void CRoomPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                                           float vy, float angularVelocity, uint32_t colour, float alpha,
                                           float strength, int64_t category) {
  PhysicsParticleGroupDef& d = m_groupDef;
  d.flags = flags;
  d.groupFlags = groupFlags;
  d.position.Set(x * m_scale, y * m_scale);
  d.angle = -angle * PHYSICS_PI / 180.0f;
  d.linearVelocity.Set(vx * m_scale, vy * m_scale);
  d.angularVelocity = angularVelocity * PHYSICS_PI / 180.0f;
  const uint32_t c = PackParticleColour(colour, alpha);
  d.colour[0] = uint8_t(c);
  d.colour[1] = uint8_t(c >> 8);
  d.colour[2] = uint8_t(c >> 16);
  d.colour[3] = uint8_t(c >> 24);
  d.strength = strength;
  d.userData = category;
  // Lets Compact delete the group object and free its table slot once its last particle is gone.
  d.destroyAutomatically = true;
}

// m_groupDef owns its shape, so the old one is freed before being replaced. A half size of 0
// becomes 1 room unit, since a box without area would hold no particles.
void CRoomPhysicsWorld::SetGroupShapeBox(float halfWidth, float halfHeight) {
  delete m_groupDef.shape;
  if (halfWidth == 0.0f) halfWidth = 1.0f;
  if (halfHeight == 0.0f) halfHeight = 1.0f;
  auto* box = new b2PolygonShape();
  box->SetAsBox(halfWidth * m_scale, halfHeight * m_scale);
  m_groupDef.shape = box;
}

void CRoomPhysicsWorld::SetGroupShapeCircle(float radius) {
  delete m_groupDef.shape;
  auto* circle = new b2CircleShape();
  circle->m_radius = std::fabs(radius * m_scale);
  m_groupDef.shape = circle;
}

// Begins with no corners; AddGroupPoint adds them and EndParticleGroup makes a valid polygon of
// them.
void CRoomPhysicsWorld::SetGroupShapePolygon() {
  delete m_groupDef.shape;
  m_groupDef.shape = new b2PolygonShape();
}

void CRoomPhysicsWorld::AddGroupPoint(float x, float y) {
  b2Shape* shape = m_groupDef.shape;
  if (!shape || shape->GetType() != b2Shape::e_polygon) return;
  auto* polygon = static_cast<b2PolygonShape*>(shape);
  if (polygon->m_count >= PHYSICS_POLYGON_MAX_POINTS) return;
  // Writes the raw corner without updating normals or checking convexity, so the shape mustn't be
  // tested against until EndParticleGroup has rebuilt it.
  polygon->m_vertices[polygon->m_count++].Set(x * m_scale, y * m_scale);
}

// Turns gathered points into a proper polygon, fills it with particles and returns the group's
// table index. The settings and the shape stay in place afterwards, so calling it again makes
// another group like the first.
int32_t CRoomPhysicsWorld::EndParticleGroup() {
  b2Shape* shape = m_groupDef.shape;
  if (shape && shape->GetType() == b2Shape::e_polygon) {
    auto* polygon = static_cast<b2PolygonShape*>(shape);
    CFixtureTemplate probe(0);
    probe.SetPolygonShape();
    probe.m_points.assign(polygon->m_vertices, polygon->m_vertices + polygon->m_count);
    // A polygon that makes no hull gives an empty group.
    if (polygon->m_count >= 3) {
      probe.PrepareShape(nullptr);
      const auto* built = static_cast<const b2PolygonShape*>(probe.m_shape);
      // Copies corners and normals together; the point test in CreateGroup relies on the normals.
      if (built->m_count >= 3) *polygon = *built;
    }
  }
  // A copy, but its shape pointer is shared. Setting it to null below affects this call alone,
  // while m_groupDef goes on owning the shape.
  PhysicsParticleGroupDef def = m_groupDef;
  if (def.shape && def.shape->GetType() == b2Shape::e_polygon &&
      static_cast<const b2PolygonShape*>(def.shape)->m_count < 3)
    def.shape = nullptr;
  PhysicsParticleGroup* group = m_particles.CreateGroup(def);
  // The lowest free slot is taken first, so the index of a deleted or merged group can come back
  // for a new one.
  for (size_t k = 0; k < m_groupTable.size(); ++k) {
    if (!m_groupTable[k]) {
      m_groupTable[k] = group;
      return int32_t(k);
    }
  }
  const size_t first = m_groupTable.size();
  // Grows by about half and by at least one: 0, 1, 3, 6, 10. The new slots are null and count as
  // free.
  m_groupTable.resize((first * 3 + 3) / 2, nullptr);
  m_groupTable[first] = group;
  return int32_t(first);
}

// Null for an index out of range and for a free slot alike; callers treat both as no group.
PhysicsParticleGroup* CRoomPhysicsWorld::ParticleGroup(int32_t index) const {
  if (index < 0 || size_t(index) >= m_groupTable.size()) return nullptr;
  return m_groupTable[size_t(index)];
}

// Called by Compact just before it deletes a group. Group objects are freed elsewhere; this merely
// clears references.
void CRoomPhysicsWorld::ForgetGroup(PhysicsParticleGroup* group) {
  for (PhysicsParticleGroup*& slot : m_groupTable) {
    if (slot == group) slot = nullptr;
  }
}

void CRoomPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b) {
  PhysicsParticleGroup* ga = ParticleGroup(a);
  PhysicsParticleGroup* gb = ParticleGroup(b);
  // Joining a group to itself must stop here, because JoinGroups deletes its second group.
  if (!ga || !gb || ga == gb) return;
  m_groupTable[size_t(b)] = nullptr;
  m_particles.JoinGroups(ga, gb);
}

void CRoomPhysicsWorld::DeleteParticleGroup(int32_t index) {
  PhysicsParticleGroup* g = ParticleGroup(index);
  if (!g) return;
  m_particles.DestroyGroupParticles(g);
  // Cleared straight away, so scripts stop seeing the group while its marked particles wait for
  // the next step. The object itself is freed there, by Compact.
  m_groupTable[size_t(index)] = nullptr;
}

float CRoomPhysicsWorld::ParticleGroupValue(int32_t index, int32_t what) const {
  const PhysicsParticleGroup* g = ParticleGroup(index);
  if (!g) return 0.0f;
  float mass = 0, inertia = 0, angularVelocity = 0;
  b2Vec2 centre, velocity;
  // Runs for every request, count and flags included, so each call walks the group's particles
  // twice. A script reading several values of a large group pays for that each time.
  m_particles.GroupMassData(g, &mass, &inertia, &centre, &velocity, &angularVelocity);
  switch (what) {
    case PHYSICS_GROUP_COUNT:
      return float(g->last - g->first);
    case PHYSICS_GROUP_FLAGS:
      return float(g->groupFlags);
    case PHYSICS_GROUP_MASS:
      return mass;
    case PHYSICS_GROUP_INERTIA:
      return inertia;
    case PHYSICS_GROUP_CENTRE_X:
    case PHYSICS_GROUP_X:  // the group's transform follows its centre
      return centre.x / m_scale;
    case PHYSICS_GROUP_CENTRE_Y:
    case PHYSICS_GROUP_Y:
      return centre.y / m_scale;
    case PHYSICS_GROUP_VEL_X:
      return velocity.x / m_scale;
    case PHYSICS_GROUP_VEL_Y:
      return velocity.y / m_scale;
    case PHYSICS_GROUP_ANGLE:
      return 0.0f;  // groups do not turn as rigid bodies in our layer
    case PHYSICS_GROUP_ANG_VEL:
      // Back from radians to degrees per second.
      return angularVelocity * 180.0f / PHYSICS_PI;
    default:
      return 0.0f;
  }
}

void CRoomPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags) {
  // The whole word is replaced, the zombie bit included.
  if (index >= 0 && index < m_particles.Count()) m_particles.m_flags[size_t(index)] = flags;
}

void CRoomPhysicsWorld::SetCategoryFlags(int64_t category, uint32_t flags) {
  for (int32_t i = 0; i < m_particles.Count(); ++i) {
    // Compares the low 32 bits, the same rule drawing uses for categories.
    if (category == 0 || uint32_t(m_particles.m_userData[size_t(i)]) == uint32_t(category))
      m_particles.m_flags[size_t(i)] = flags;
  }
}

void CRoomPhysicsWorld::SetGroupFlags(int32_t index, uint32_t flags) {
  if (PhysicsParticleGroup* g = ParticleGroup(index)) g->groupFlags = flags;
}

// Writes one record per particle in the order flags, position, velocity, colour, category, as
// chosen by the bits 1, 2, 4, 8 and 16. Mask 3 takes 12 bytes per particle and mask 31 takes 28. A
// range that doesn't fit is refused whole, not cut down to what exists.
void CRoomPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t what, int32_t first, int32_t end) {
  const int32_t count = m_particles.Count();
  if (!buffer || first < 0 || first >= count || end < first || end > count) return;
  const int32_t saved = buffer->position;
  RValue v;
  v.kind = VALUE_REAL;
  auto put = [&](int32_t type, double d) {
    v.real = d;
    buffer->Write(type, &v);
  };
  for (int32_t i = first; i < end; ++i) {
    const size_t k = size_t(i);
    if (what & 1) put(BUFFER_U32, m_particles.m_flags[k]);
    if (what & 2) {
      put(BUFFER_F32, m_particles.m_positions[k].x / m_scale);
      put(BUFFER_F32, m_particles.m_positions[k].y / m_scale);
    }
    if (what & 4) {
      put(BUFFER_F32, m_particles.m_velocities[k].x / m_scale);
      put(BUFFER_F32, m_particles.m_velocities[k].y / m_scale);
    }
    if (what & 8) {
      const uint32_t c = m_particles.m_colours[k];
      // Swaps the lowest and third bytes, because stored colours have red lowest while the export
      // has blue there: 0x80112233 is written as 0x80332211.
      const uint32_t argb = (c & 0xFF000000u) | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
      put(BUFFER_U32, argb);
    }
    // Keeps the low 32 bits and reads them as signed, so 0xFFFFFFFF is written as -1.
    if (what & 16) put(BUFFER_S32, double(int32_t(uint32_t(m_particles.m_userData[k]))));
  }
  // Puts the position back where it was, so the script can read the data from the place it had
  // set.
  buffer->Seek(0, saved);
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// The offsets are in room units, as they are added to positions already divided by m_scale. The
// corner order has to match the texture coordinates in EmitParticleQuads.
struct ParticleQuadPlan {
  // Corner offsets from the particle: TL, TR, BR, BL.
  b2Vec2 corner[4];
  bool ownColour;      // the particle's colour, else shared
  uint32_t shared[4];  // TL, TR, BR, BL
};

void EmitParticleQuads(const CRoomPhysicsWorld* w, const PhysicsSpriteFrame& f, const ParticleQuadPlan& plan,
                       uint32_t typeMask, int64_t category) {
  const CPhysicsParticleSystem& ps = w->m_particles;
  const PhysicsServiceHooks& h = PhysicsService_Hooks;
  if (!h.reserveTriangles) return;
  // Counted first because vertices must be reserved before they are written, and the last chunk
  // has to ask for exactly what it fills.
  int32_t selected = 0;
  for (int32_t i = 0; i < ps.Count(); ++i)
    selected += Physics_ParticleSelected(ps.m_flags[size_t(i)], ps.m_userData[size_t(i)], typeMask, category);
  if (selected == 0) return;
  const float depth = h.drawDepth ? h.drawDepth() : 0.0f;
  const float us[4] = {f.u0, f.u1, f.u1, f.u0};
  const float vs[4] = {f.v0, f.v0, f.v1, f.v1};
  // Two triangles, 0 1 2 and 2 3 0, sharing the diagonal from top left to bottom right.
  static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
  // Whole particles per chunk, so no quad is split between two reservations.
  constexpr int32_t perChunk = PHYSICS_DRAW_CHUNK / 6;
  // Lives outside the chunk loop so that each chunk goes on where the last one stopped.
  int32_t i = 0;
  while (selected > 0) {
    const int32_t n = std::min(selected, perChunk);
    PhysicsVertex* out = h.reserveTriangles(f.texture, n * 6);
    if (!out) return;
    // Advances i for each particle looked at, but done just for those drawn. It can't run off the
    // arrays, because selected was counted with the same test over the same data.
    for (int32_t done = 0; done < n; ++i) {
      const size_t k = size_t(i);
      if (!Physics_ParticleSelected(ps.m_flags[k], ps.m_userData[k], typeMask, category)) continue;
      const b2Vec2 p = (1.0f / w->m_scale) * ps.m_positions[k];
      const uint32_t own = ps.m_colours[k];
      for (int c : kOrder) {
        out->x = p.x + plan.corner[c].x;
        out->y = p.y + plan.corner[c].y;
        out->z = depth;
        out->colour = plan.ownColour ? own : plan.shared[c];
        out->u = us[c];
        out->v = vs[c];
        ++out;
      }
      ++done;
    }
    selected -= n;
  }
}

bool ParticleFrame(int32_t sprite, int32_t frame, PhysicsSpriteFrame* f) {
  const PhysicsServiceHooks& h = PhysicsService_Hooks;
  // Asks for frame 0 first just to learn the frame count, which the wrap below needs; a count of 0
  // would mean dividing by zero.
  if (!h.spriteFrame || !h.spriteFrame(sprite, 0, f) || f->frameCount <= 0) return false;
  int32_t k = frame % f->frameCount;
  // The remainder of a negative number is negative in C++: with four frames, -1 becomes 3 and 9
  // becomes 1.
  if (k < 0) k += f->frameCount;
  if (!h.spriteFrame(sprite, k, f)) return false;
  if (f->width == 0) f->width = 1;
  if (f->height == 0) f->height = 1;
  return true;
}

}  // namespace

void CRoomPhysicsWorld::DrawParticleSprites(uint32_t typeMask, int64_t category, int32_t sprite, int32_t frame) {
  PhysicsSpriteFrame f{};
  if (!ParticleFrame(sprite, frame, &f)) return;
  ParticleQuadPlan plan{};
  // Places the sprite's origin on the particle: an offset of 2 and an origin of 16 put the left
  // edge 14 to the left.
  const float left = f.xOffset - f.originX, top = f.yOffset - f.originY;
  const float right = left + float(f.width), bottom = top + float(f.height);
  plan.corner[0].Set(left, top);
  plan.corner[1].Set(right, top);
  plan.corner[2].Set(right, bottom);
  plan.corner[3].Set(left, bottom);
  plan.ownColour = true;
  EmitParticleQuads(this, f, plan, typeMask, category);
}

void CRoomPhysicsWorld::DrawParticleSpritesExt(uint32_t typeMask, int64_t category, int32_t sprite, int32_t frame,
                                               float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  PhysicsSpriteFrame f{};
  if (!ParticleFrame(sprite, frame, &f)) return;
  ParticleQuadPlan plan{};
  // Scaling is about the origin, so a negative scale mirrors the sprite around the particle.
  const float left = (f.xOffset - f.originX) * xscale, top = (f.yOffset - f.originY) * yscale;
  const float right = left + float(f.width) * xscale, bottom = top + float(f.height) * yscale;
  plan.corner[0].Set(left, top);
  plan.corner[1].Set(right, top);
  plan.corner[2].Set(right, bottom);
  plan.corner[3].Set(left, bottom);
  const float a = angle * PHYSICS_PI / 180.0f;
  // Below about 0.06 degrees the turn can't be seen, so the trigonometry is skipped.
  if (std::fabs(a) >= 0.001f) {
    const float c = cosf(a), s = sinf(a);
    // With y pointing down, this turns counter-clockwise on screen: at 90 degrees (1, 0) becomes
    // (0, -1). Both arguments are computed before Set stores them, so the old x is used in each.
    for (b2Vec2& d : plan.corner) d.Set(d.x * c + d.y * s, -d.x * s + d.y * c);
  }
  plan.ownColour = false;
  if (PhysicsService_Hooks.quadColours) {
    PhysicsService_Hooks.quadColours(colour, alpha, plan.shared);
  } else {
    // Without the hook, the four corners get one packed colour.
    for (uint32_t& c : plan.shared) c = PackParticleColour(colour, alpha);
  }
  EmitParticleQuads(this, f, plan, typeMask, category);
}

// Draws each particle as a circle of its real radius, without mask or category. The colour changes
// per particle, so the previous drawing colour is read first and put back at the end for whoever
// draws next.
void CRoomPhysicsWorld::DrawParticlesDebug() {
  const PhysicsServiceHooks& h = PhysicsService_Hooks;
  if (!h.drawEllipse || m_particles.Count() == 0) return;
  const uint32_t previous = h.getDrawColour ? h.getDrawColour() : 0;
  const float r = m_particles.m_radius / m_scale;
  for (int32_t i = 0; i < m_particles.Count(); ++i) {
    if (h.setDrawColour) h.setDrawColour(m_particles.m_colours[size_t(i)] & 0xFFFFFFu);
    const b2Vec2 p = (1.0f / m_scale) * m_particles.m_positions[size_t(i)];
    h.drawEllipse(p.x - r, p.y - r, p.x + r, p.y + r, true);
  }
  if (h.setDrawColour) h.setDrawColour(previous);
}
