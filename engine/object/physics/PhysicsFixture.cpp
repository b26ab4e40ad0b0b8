// Fixture templates: the shapes and settings scripts collect before binding
// them to instances, kept in one program-wide map by id.
// Invariants: ids come from one counter and are never reused; a template
// owns its shape and points and frees them on every change of shape; a
// polygon never holds more than 8 points; a shape reaches the library only
// in a form the library accepts (checked here first).
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/object/ObjectType.h"
#include "engine/object/physics/PhysicsWorld.h"
#include "engine/value/Error.h"

namespace {

// Owning: templates still present at program exit go with the map.
std::unordered_map<int32_t, std::unique_ptr<CFixtureTemplate>>& Templates() {
  static std::unordered_map<int32_t, std::unique_ptr<CFixtureTemplate>> map;
  return map;
}
int32_t g_nextTemplateId = 1;

const char* TemplateObjectName(const CInstance* instance) {
  if (!instance || !instance->m_object || !instance->m_object->m_name) return "";
  return instance->m_object->m_name;
}

// Points closer than the library's weld distance count once, as in its hull.
std::vector<b2Vec2> WeldedPoints(const std::vector<b2Vec2>& points) {
  const float weld = 0.5f * b2_linearSlop;
  std::vector<b2Vec2> kept;
  for (const b2Vec2& p : points) {
    bool unique = true;
    for (const b2Vec2& q : kept) unique = unique && b2DistanceSquared(p, q) >= weld * weld;
    if (unique) kept.push_back(p);
  }
  return kept;
}

// Whether the library can build a hull with an area from these points.
bool HullIsSolid(const std::vector<b2Vec2>& points) {
  for (const b2Vec2& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  const std::vector<b2Vec2> kept = WeldedPoints(points);
  if (kept.size() < 3 || kept.size() > size_t(b2_maxPolygonVertices)) return false;
  const float least = b2_linearSlop * b2_linearSlop;
  for (size_t i = 0; i < kept.size(); ++i) {
    for (size_t j = i + 1; j < kept.size(); ++j) {
      for (size_t k = j + 1; k < kept.size(); ++k) {
        if (std::fabs(b2Cross(kept[j] - kept[i], kept[k] - kept[i])) > least) return true;
      }
    }
  }
  return false;
}

// A chain needs 2 points (3 for a loop), each finite and apart from the last.
bool ChainIsValid(const std::vector<b2Vec2>& points, bool closed) {
  if (points.size() < (closed ? 3u : 2u)) return false;
  for (size_t i = 0; i < points.size(); ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    if (i > 0 && b2DistanceSquared(points[i - 1], points[i]) <= b2_linearSlop * b2_linearSlop) return false;
  }
  return true;
}

}  // namespace

CFixtureTemplate::CFixtureTemplate(int32_t id) : m_id(id) {}

CFixtureTemplate::~CFixtureTemplate() { FreeShape(); }

void CFixtureTemplate::FreeShape() {
  delete m_shape;
  m_shape = nullptr;
  m_kind = PhysicsShapeKind::None;
  m_points.clear();
  m_points.shrink_to_fit();
}

void CFixtureTemplate::SetCircleShape(float radius) {
  FreeShape();
  auto* circle = new b2CircleShape();
  circle->m_p.SetZero();
  circle->m_radius = radius;
  m_shape = circle;
  m_kind = PhysicsShapeKind::Circle;
}

void CFixtureTemplate::SetBoxShape(float halfWidth, float halfHeight) {
  FreeShape();
  auto* box = new b2PolygonShape();
  box->SetAsBox(halfWidth, halfHeight);
  m_shape = box;
  m_kind = PhysicsShapeKind::Box;
}

void CFixtureTemplate::SetEdgeShape(float x1, float y1, float x2, float y2) {
  FreeShape();
  auto* edge = new b2EdgeShape();
  edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
  m_shape = edge;
  m_points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
  m_kind = PhysicsShapeKind::Edge;
}

void CFixtureTemplate::SetPolygonShape() {
  FreeShape();
  m_shape = new b2PolygonShape();  // no vertices until it is prepared
  m_points.reserve(PHYSICS_POLYGON_MAX_POINTS);
  m_kind = PhysicsShapeKind::Polygon;
}

void CFixtureTemplate::SetChainShape(bool closed) {
  FreeShape();
  m_shape = new b2ChainShape();
  m_points.reserve(PHYSICS_POLYGON_MAX_POINTS);
  m_closed = closed;
  m_kind = PhysicsShapeKind::Chain;
}

bool CFixtureTemplate::AddPoint(float x, float y) {
  switch (m_kind) {
    case PhysicsShapeKind::None:
      Error_Raise("physics_fixture_add_point called without shape having been set");
      return false;
    case PhysicsShapeKind::Polygon: {
      if (m_points.size() >= size_t(PHYSICS_POLYGON_MAX_POINTS)) return false;
      m_points.emplace_back(x, y);
      const size_t n = m_points.size();
      if (n < 3) return true;
      // Every other point must lie on the inner side of every edge.
      for (size_t i = 0; i < n; ++i) {
        const b2Vec2 pi = m_points[i];
        const b2Vec2 pn = m_points[(i + 1) % n];
        for (size_t j = 0; j < n; ++j) {
          if (j == i || j == (i + 1) % n) continue;
          const b2Vec2 pj = m_points[j];
          const float cross = (pj.y - pi.y) * (pn.x - pi.x) - (pj.x - pi.x) * (pn.y - pi.y);
          if (cross <= -0.00001f) {
            Error_Raise("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", m_id);
            return false;
          }
        }
      }
      return true;
    }
    case PhysicsShapeKind::Chain:
      if (m_points.size() == m_points.capacity()) m_points.reserve(m_points.size() * 3 / 2 + 1);
      m_points.emplace_back(x, y);
      return true;
    default:
      return false;
  }
}

void CFixtureTemplate::PrepareShape(CInstance* instance) {
  if (m_points.empty()) return;
  if (m_kind == PhysicsShapeKind::Polygon) {
    if (m_points.size() <= 2) {
      Error_Raise("Too few vertices in polygon shape fixture for %s", TemplateObjectName(instance));
      return;
    }
    if (!PHYSICS_CHECK(HullIsSolid(m_points))) return;
    static_cast<b2PolygonShape*>(m_shape)->Set(m_points.data(), int32(m_points.size()));
  } else if (m_kind == PhysicsShapeKind::Chain) {
    if (!PHYSICS_CHECK(ChainIsValid(m_points, m_closed))) return;
    auto* chain = static_cast<b2ChainShape*>(m_shape);
    chain->Clear();
    const int32 n = int32(m_points.size());
    if (m_closed) {
      chain->CreateLoop(m_points.data(), n);
    } else {
      // The ends continue straight on.
      const b2Vec2 before = 2.0f * m_points[0] - m_points[1];
      const b2Vec2 after = 2.0f * m_points[size_t(n - 1)] - m_points[size_t(n - 2)];
      chain->CreateChain(m_points.data(), n, before, after);
    }
  }
}

// ---------------------------------------------------------------------------
// The map

CFixtureTemplate* FixtureTemplate_Create() {
  auto t = std::make_unique<CFixtureTemplate>(g_nextTemplateId++);
  CFixtureTemplate* result = t.get();
  Templates()[result->m_id] = std::move(t);
  return result;
}

CFixtureTemplate* FixtureTemplate_Find(int32_t id) {
  auto it = Templates().find(id);
  return it == Templates().end() ? nullptr : it->second.get();
}

bool FixtureTemplate_Delete(int32_t id) {
  auto it = Templates().find(id);
  if (it == Templates().end()) return false;
  Templates().erase(it);
  return true;
}

void FixtureTemplate_DeleteAll() { Templates().clear(); }
