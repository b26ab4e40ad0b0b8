// The debug views: the library's debug drawing turned into the engine's
// primitives, the broad-phase pairs (drawn here, the library draws none),
// and the per-body view of physics_draw_debug.
// Invariants: every coordinate leaves in pixels (metres / scale); a call
// that carries a colour restores the draw colour it found; the library's
// draw flags are 0 except while DrawDebug runs.
#include <cmath>

#include "engine/object/physics/PhysicsWorld.h"

namespace {

// Returned by reference, so hooks installed later are seen on the next call. A hook may be null,
// so each use in this file tests it first.
const PhysicsServiceHooks& DrawHooks() { return PhysicsService_Hooks; }

void DrawLineDirect(float x1, float y1, float x2, float y2) {
  if (DrawHooks().drawLine) DrawHooks().drawLine(x1, y1, x2, y2);
}

// Sets a colour for the life of the scope and puts the old one back.
class ScopedDrawColour {
 public:
  // The old colour has to be read before the new one is set, or the destructor would put back the
  // scope's own colour.
  explicit ScopedDrawColour(uint32_t colour) {
    if (DrawHooks().getDrawColour) m_previous = DrawHooks().getDrawColour();
    if (DrawHooks().setDrawColour) DrawHooks().setDrawColour(colour);
  }
  ~ScopedDrawColour() {
    if (DrawHooks().setDrawColour) DrawHooks().setDrawColour(m_previous);
  }
  // A copy would restore the colour a second time when it was destroyed, so copying is ruled out.
  ScopedDrawColour(const ScopedDrawColour&) = delete;
  ScopedDrawColour& operator=(const ScopedDrawColour&) = delete;

 private:
  // Stays 0 when there is no getter hook, and the destructor then sets colour 0.
  uint32_t m_previous = 0;
};

}  // namespace

uint32_t Physics_ColourByte(float component) {
  const float scaled = component * 256.0f;
  // Converting an out-of-range float to int32_t is undefined, so such values give 0 first. The
  // test is written negated so that NaN, which fails both comparisons, is caught too.
  if (!(scaled > -2147483648.0f && scaled < 2147483647.0f)) return 0;
  // 1.0 gives 256, whose low byte is 0.
  return uint32_t(int32_t(scaled)) & 0xFFu;
}

// Red goes in the low byte, then green, then blue. For example (0.3, 0.9, 0.9) gives bytes 76, 230
// and 230, packed as 0xE6E64C.
uint32_t Physics_Colour(const b2Color& colour) {
  return Physics_ColourByte(colour.r) | (Physics_ColourByte(colour.g) << 8) | (Physics_ColourByte(colour.b) << 16);
}

// ---------------------------------------------------------------------------
// The library's debug drawing

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  ScopedDrawColour c(Physics_Colour(colour));
  // The scale is metres per pixel, so multiplying by its inverse gives pixels: at scale 0.1, 2
  // metres become 20 pixels.
  const float k = 1.0f / m_world->m_scale;
  for (int32 i = 0; i < count; ++i) {
    const b2Vec2& a = v[i];
    // The modulo closes the outline: with 4 points, the last pass joins v[3] back to v[0].
    const b2Vec2& b = v[(i + 1) % count];
    DrawLineDirect(a.x * k, a.y * k, b.x * k, b.y * k);
  }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
  // Fewer than three points enclose no area; leaving here also avoids touching the draw colour.
  if (count <= 2) return;
  ScopedDrawColour c(Physics_Colour(colour));
  const float k = 1.0f / m_world->m_scale;
  // A fan around v[0], which covers the whole shape because the library's polygons are convex.
  // Five points give triangles 0-1-2, 0-2-3 and 0-3-4.
  for (int32 i = 1; i + 1 < count; ++i) {
    if (DrawHooks().drawTriangle)
      DrawHooks().drawTriangle(v[0].x * k, v[0].y * k, v[i].x * k, v[i].y * k, v[i + 1].x * k, v[i + 1].y * k, false);
  }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
  ScopedDrawColour c(Physics_Colour(colour));
  const float k = 1.0f / m_world->m_scale;
  // The hook takes the corners of the bounding box, not a centre and radius. Centre (2, 3) with
  // radius 0.5 at scale 0.1 becomes (15, 25) to (25, 35). The final true asks for an outline;
  // DrawSolidCircle passes false.
  if (DrawHooks().drawEllipse)
    DrawHooks().drawEllipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                            (centre.y + radius) * k, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour) {
  ScopedDrawColour c(Physics_Colour(colour));
  const float k = 1.0f / m_world->m_scale;
  if (DrawHooks().drawEllipse)
    DrawHooks().drawEllipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                            (centre.y + radius) * k, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
  ScopedDrawColour c(Physics_Colour(colour));
  const float k = 1.0f / m_world->m_scale;
  DrawLineDirect(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& transform) {
  // Axis length in metres, so it grows with the view: 4 pixels at scale 0.1.
  constexpr float kAxis = 0.4f;
  const float k = 1.0f / m_world->m_scale;
  const b2Vec2 p = transform.p;
  const b2Vec2 ex = p + kAxis * transform.q.GetXAxis();
  const b2Vec2 ey = p + kAxis * transform.q.GetYAxis();
  {
    // Red is the low byte here. The inner block ends this scope before the blue one starts, so
    // each saves and restores the caller's colour.
    ScopedDrawColour red(0x0000FFu);
    DrawLineDirect(p.x * k, p.y * k, ex.x * k, ex.y * k);
  }
  ScopedDrawColour blue(0xFF0000u);
  DrawLineDirect(p.x * k, p.y * k, ey.x * k, ey.y * k);
}

// The world's debug drawing never asks for single points.
void CPhysicsDebugRender::DrawPoint(const b2Vec2&, float, const b2Color&) {}

// The library keeps a contact for each pair whose broad-phase boxes overlap, so pairs that do not
// actually touch are drawn as well.
void CRoomPhysicsWorld::DrawPairs() {
  const b2Color colour(0.3f, 0.9f, 0.9f);
  for (b2Contact* c = m_world->GetContactList(); c; c = c->GetNext()) {
    b2Fixture* a = c->GetFixtureA();
    b2Fixture* b = c->GetFixtureB();
    // A chain has one box per edge, so the contact's child index picks the box that belongs to
    // this pair.
    const b2Vec2 ca = a->GetAABB(c->GetChildIndexA()).GetCenter();
    const b2Vec2 cb = b->GetAABB(c->GetChildIndexB()).GetCenter();
    // The centres stay in metres because DrawSegment does the scaling.
    m_debugRender->DrawSegment(ca, cb, colour);
  }
}

void CRoomPhysicsWorld::DrawDebug(int32_t flags) {
  uint32 library = 0;
  if (flags & PHYSICS_DRAW_SHAPES) library |= b2Draw::e_shapeBit;
  if (flags & PHYSICS_DRAW_JOINTS) library |= b2Draw::e_jointBit;
  if (flags & PHYSICS_DRAW_CENTRES) library |= b2Draw::e_centerOfMassBit;
  if (flags & PHYSICS_DRAW_BOXES) library |= b2Draw::e_aabbBit;
  // The library reads these flags from the drawing object during DebugDraw, so they must be set
  // before that call.
  m_debugRender->SetFlags(library);
  // With only PHYSICS_DRAW_PAIRS set, no library bit is on, so this pass is skipped and just
  // DrawPairs runs.
  if (library) m_world->DebugDraw();
  m_debugRender->SetFlags(0);
  // The library draws particles under the shapes flag; ours are drawn here.
  if (flags & PHYSICS_DRAW_SHAPES) DrawParticlesDebug();
  if (flags & PHYSICS_DRAW_PAIRS) DrawPairs();
}

// ---------------------------------------------------------------------------
// One body

void PhysicsBody_DrawDebug(InstancePhysicsBody* b, float inverseScale) {
  // No colour is set in this function, so everything is drawn in the colour already in force.
  if (!b || !b->body) return;
  const float k = inverseScale;
  const b2Transform& xf = b->body->GetTransform();
  for (b2Fixture* f = b->body->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* shape = f->GetShape();
    // Only circles and polygons are drawn; edge and chain fixtures leave no mark.
    if (shape->GetType() == b2Shape::e_circle) {
      const auto* circle = static_cast<const b2CircleShape*>(shape);
      // Shape coordinates are local to the body, so the transform rotates and moves them into the
      // world before scaling.
      const b2Vec2 c = b2Mul(xf, circle->m_p);
      const float r = circle->m_radius;
      if (DrawHooks().drawEllipse)
        DrawHooks().drawEllipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, true);
    } else if (shape->GetType() == b2Shape::e_polygon) {
      const auto* polygon = static_cast<const b2PolygonShape*>(shape);
      for (int32 i = 0; i < polygon->m_count; ++i) {
        const b2Vec2 p = b2Mul(xf, polygon->m_vertices[i]);
        const b2Vec2 q = b2Mul(xf, polygon->m_vertices[(i + 1) % polygon->m_count]);
        DrawLineDirect(p.x * k, p.y * k, q.x * k, q.y * k);
      }
    }
  }
  for (b2JointEdge* e = b->body->GetJointList(); e; e = e->next) {
    b2Joint* joint = e->joint;
    // Joint anchors already come in world coordinates and need only the scale.
    const b2Vec2 a = joint->GetAnchorA();
    switch (joint->GetType()) {
      case e_revoluteJoint: {
        const float ax = a.x * k, ay = a.y * k;
        // The offsets are added after scaling, so the cross stays 4 pixels wide at any scale.
        DrawLineDirect(ax - 2.0f, ay - 2.0f, ax + 2.0f, ay + 2.0f);
        DrawLineDirect(ax - 2.0f, ay + 2.0f, ax + 2.0f, ay - 2.0f);
        break;
      }
      case e_prismaticJoint: {
        const b2Vec2 p = b->body->GetPosition();
        DrawLineDirect(a.x * k, a.y * k, p.x * k, p.y * k);
        break;
      }
      case e_distanceJoint: {
        const b2Vec2 bb = joint->GetAnchorB();
        DrawLineDirect(a.x * k, a.y * k, bb.x * k, bb.y * k);
        break;
      }
      case e_pulleyJoint: {
        auto* pulley = static_cast<b2PulleyJoint*>(joint);
        // The joint is listed on both its bodies, so the side must be found to draw this body's
        // own rope to its own ground anchor. The line between the two ground anchors is the same
        // from either side.
        const bool isA = joint->GetBodyA() == b->body;
        const b2Vec2 anchor = isA ? joint->GetAnchorA() : joint->GetAnchorB();
        const b2Vec2 ground = isA ? pulley->GetGroundAnchorA() : pulley->GetGroundAnchorB();
        DrawLineDirect(anchor.x * k, anchor.y * k, ground.x * k, ground.y * k);
        const b2Vec2 ga = pulley->GetGroundAnchorA(), gb = pulley->GetGroundAnchorB();
        DrawLineDirect(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
        break;
      }
      // Other joint types have no marker in this view.
      default:
        break;
    }
  }
}
