// Path records, their computed polyline and the path table.
// Invariants: all geometry is single precision with the float pi; the
// precision of a path is 0..8 however it was set (script or data file), so
// smoothing always ends; the table's slots and count are mirrored into
// Path_Table/Path_TableCapacity after every change of the slot array.
#include "engine/object/PathAsset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/script/AssetLookup.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

// Zero-initialised, so every hook starts out null. Draw tests each one before calling it: without
// reserve it draws nothing, while depth and colour have fallback values.
MotionDrawHooks MotionDraw_Hooks = {};

namespace {

// Speed is averaged along with the position, so subdividing a smooth curve also blends the speeds
// of its defining points.
PathPoint PathMid(const PathPoint& a, const PathPoint& b) {
  return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

// Squared distance, which saves a square root per test; callers compare it with a squared limit,
// so 16 stands for 4 units.
float PathDist2(const PathPoint& a, const PathPoint& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return dx * dx + dy * dy;
}

// Precision is the recursion depth of SubdivideCurve. Each extra level can double the work: depth
// d emits at most 2^d - 1 points per curve, 255 at depth 8.
int32_t ClampPrecision(int32_t p) { return p < 0 ? 0 : (p > PATH_MAX_PRECISION ? PATH_MAX_PRECISION : p); }

}  // namespace

// ---------------------------------------------------------------------------
// Points

void CPathAsset::Clear() {
  // Only the geometry goes; kind, closed flag and precision survive. Compute is not needed because
  // the polyline and length are reset here by hand.
  m_points.clear();
  m_points.shrink_to_fit();
  m_computed.clear();
  m_computed.shrink_to_fit();
  m_length = 0.0f;
}

int32_t CPathAsset::AddPoint(float x, float y, float speed) {
  const int32_t n = GetNumber();
  InsertPoint(n, x, y, speed);
  return n;
}

void CPathAsset::InsertPoint(int32_t n, float x, float y, float speed) {
  // n equal to the point count is valid and appends, which is how AddPoint works. Anything beyond
  // is ignored without an error.
  if (n < 0 || n > GetNumber()) return;
  m_points.insert(m_points.begin() + n, PathPoint{x, y, speed});
  Compute();
}

void CPathAsset::ChangePoint(int32_t n, float x, float y, float speed) {
  if (n < 0 || n >= GetNumber()) return;
  m_points[size_t(n)] = PathPoint{x, y, speed};
  Compute();
}

void CPathAsset::DeletePoint(int32_t n) {
  if (n < 0 || n >= GetNumber()) return;
  m_points.erase(m_points.begin() + n);
  Compute();
}

void CPathAsset::Append(const CPathAsset* other) {
  if (!other || other->m_points.empty()) return;
  // Copied first: other may be this path.
  const std::vector<PathPoint> added = other->m_points;
  m_points.insert(m_points.end(), added.begin(), added.end());
  Compute();
}

void CPathAsset::Assign(const CPathAsset* other) {
  // Assigning to itself would change nothing, so it returns before the copy and the recompute.
  if (!other || other == this) return;
  m_kind = other->m_kind;
  m_closed = other->m_closed;
  m_precision = other->m_precision;
  // Only the defining data is copied; Compute rebuilds the polyline and length from it. The
  // precision needs no clamping because the source already holds a clamped one.
  m_points = other->m_points;
  Compute();
}

void CPathAsset::SetKind(int32_t kind) {
  m_kind = (kind == 0 || kind == 1) ? kind : 0;
  Compute();
}

void CPathAsset::SetClosed(bool closed) {
  m_closed = closed;
  Compute();
}

void CPathAsset::SetPrecision(int32_t precision) {
  m_precision = ClampPrecision(precision);
  Compute();
}

void CPathAsset::Load(int32_t kind, bool closed, int32_t precision, const PathPoint* points, int32_t count) {
  // Unlike SetKind, this stores the kind unchecked. Compute tests only for 1, so any other value
  // gives straight segments.
  m_kind = kind;
  m_closed = closed;
  m_precision = ClampPrecision(precision);
  m_points.assign(points, points + count);
  Compute();
}

PathPoint CPathAsset::GetPoint(int32_t n) const {
  if (n < 0 || n >= GetNumber()) return PathPoint{0.0f, 0.0f, 1.0f};
  return m_points[size_t(n)];
}

// ---------------------------------------------------------------------------
// Transformations about the centre

void CPathAsset::GetCentre(float* x, float* y) const {
  *x = 0.0f;
  *y = 0.0f;
  if (m_points.empty()) return;
  // The centre is that of the bounding box of the defining points, not their average. Points
  // (0,0), (10,0) and (2,6) give (5,3), while their mean would be (4,2).
  float minX = m_points[0].x, maxX = minX, minY = m_points[0].y, maxY = minY;
  for (const PathPoint& p : m_points) {
    minX = std::fmin(minX, p.x);
    maxX = std::fmax(maxX, p.x);
    minY = std::fmin(minY, p.y);
    maxY = std::fmax(maxY, p.y);
  }
  *x = (minX + maxX) / 2.0f;
  *y = (minY + maxY) / 2.0f;
}

void CPathAsset::Shift(float dx, float dy) {
  for (PathPoint& p : m_points) {
    p.x += dx;
    p.y += dy;
  }
  Compute();
}

void CPathAsset::AroundCentre(void (*map)(float* x, float* y, const float* args), const float* args) {
  float cx, cy;
  // The centre is taken once, before any point moves; recomputing it inside the loop would make it
  // drift as points change. The map sees offsets from the centre and cannot touch the speed.
  GetCentre(&cx, &cy);
  for (PathPoint& p : m_points) {
    float x = p.x - cx;
    float y = p.y - cy;
    map(&x, &y, args);
    p.x = x + cx;
    p.y = y + cy;
  }
  Compute();
}

void CPathAsset::Rescale(float sx, float sy) {
  const float args[2] = {sx, sy};
  AroundCentre(
      [](float* x, float* y, const float* a) {
        *x *= a[0];
        *y *= a[1];
      },
      args);
}

void CPathAsset::Rotate(float degrees) {
  const float a = degrees * INSTANCE_PI / 180.0f;
  const float args[2] = {std::cos(a), std::sin(a)};
  AroundCentre(
      [](float* x, float* y, const float* cs) {
        // Both results are computed before either is stored, since ny still needs the old x. At 90
        // degrees the offset (10,0) becomes about (0,-10), which is counterclockwise where y grows
        // downwards.
        const float nx = cs[0] * *x + cs[1] * *y;
        const float ny = cs[0] * *y - cs[1] * *x;
        *x = nx;
        *y = ny;
      },
      args);
}

void CPathAsset::Mirror() {
  AroundCentre([](float* x, float*, const float*) { *x = -*x; }, nullptr);
}

void CPathAsset::Flip() {
  AroundCentre([](float*, float* y, const float*) { *y = -*y; }, nullptr);
}

void CPathAsset::Reverse() {
  if (m_points.size() < 2) return;
  // Each speed moves together with its point.
  std::reverse(m_points.begin(), m_points.end());
  Compute();
}

// ---------------------------------------------------------------------------
// The computed polyline

void CPathAsset::Compute() {
  // Every change to points, kind, closed flag or precision must end here, because GetPosition and
  // Draw read only the polyline and its length. For a closed straight path (0,0), (3,0), (3,4) the
  // first point is repeated at the end, the running distances are 0, 3, 7, 12 and the length is
  // 12.
  m_computed.clear();
  if (m_kind == 1) {
    ComputeSmooth();
  } else {
    for (const PathPoint& p : m_points) m_computed.push_back({p.x, p.y, p.speed, 0.0f});
    if (m_closed && !m_points.empty()) {
      const PathPoint& p = m_points[0];
      m_computed.push_back({p.x, p.y, p.speed, 0.0f});
    }
  }
  float distance = 0.0f;
  for (size_t i = 0; i < m_computed.size(); ++i) {
    if (i > 0) {
      const float dx = m_computed[i].x - m_computed[i - 1].x;
      const float dy = m_computed[i].y - m_computed[i - 1].y;
      distance += std::sqrt(dx * dx + dy * dy);
    }
    m_computed[i].distance = distance;
  }
  m_length = distance;
}

void CPathAsset::ComputeSmooth() {
  const int32_t n = GetNumber();
  if (n == 0) return;
  const PathPoint* p = m_points.data();
  // An open curve starts exactly on its first point. A closed one has no fixed start: its polyline
  // begins at the first point the subdivision emits.
  if (!m_closed) m_computed.push_back({p[0].x, p[0].y, p[0].speed, 0.0f});
  // Each curve runs from the middle of one side to the middle of the next, with the shared point
  // as control. Closed paths have n curves, the indexes wrapping by modulo. Open ones have n - 2:
  // four points give i = 0 and 1, bending around points 1 and 2. With one or two points the loop
  // is skipped and only the ends remain.
  const int32_t last = m_closed ? n - 1 : n - 3;
  for (int32_t i = 0; i <= last; ++i) {
    const PathPoint& a = p[i % n];
    const PathPoint& b = p[(i + 1) % n];
    const PathPoint& c = p[(i + 2) % n];
    SubdivideCurve(m_precision, PathMid(a, b), b, PathMid(b, c));
  }
  if (m_closed) {
    // Without curve points (precision 0) there is nothing to close.
    if (!m_computed.empty()) m_computed.push_back(m_computed[0]);
  } else {
    m_computed.push_back({p[n - 1].x, p[n - 1].y, p[n - 1].speed, 0.0f});
  }
}

// Splits a quadratic Bezier curve with control point b at its middle. For a = (0,0), b = (10,0), c
// = (10,10) the middle m is (7.5,2.5). Left half, m, right half is the order along the path, which
// the running distances in Compute depend on. The end points a and c are never emitted here.
void CPathAsset::SubdivideCurve(int32_t depth, const PathPoint& a, const PathPoint& b, const PathPoint& c) {
  if (depth <= 0) return;
  const PathPoint m{(a.x + 2.0f * b.x + c.x) / 4.0f, (a.y + 2.0f * b.y + c.y) / 4.0f,
                    (a.speed + 2.0f * b.speed + c.speed) / 4.0f};
  // A half is refined only while its control leg is longer than 4 units, so short curves stop
  // before the depth runs out.
  if (PathDist2(a, b) > 16.0f) SubdivideCurve(depth - 1, a, PathMid(a, b), m);
  m_computed.push_back({m.x, m.y, m.speed, 0.0f});
  if (PathDist2(b, c) > 16.0f) SubdivideCurve(depth - 1, m, PathMid(b, c), c);
}

void CPathAsset::GetPosition(float t, float* x, float* y, float* speed) const {
  *x = 0.0f;
  *y = 0.0f;
  *speed = 100.0f;
  // t is a fraction of the path's length, not of its point count, so equal steps in t cover equal
  // distances. With no polyline the defaults set above stay: position (0,0), speed 100.
  const int32_t count = int32_t(m_computed.size());
  if (count == 0) return;
  const PathComputedPoint* c = m_computed.data();
  auto take = [&](const PathComputedPoint& p) {
    *x = p.x;
    *y = p.y;
    *speed = p.speed;
  };
  if (count == 1 || m_length == 0.0f) return take(c[0]);
  if (!(t > 0.0f)) return take(c[0]);  // NaN included
  if (t >= 1.0f) return take(c[count - 1]);
  const float d = m_length * t;
  // Distances never decrease, so the first segment whose end lies beyond d
  // is found by bisection: s = (first i in 1..count-2 with d < distance i) - 1.
  const PathComputedPoint* end =
      std::upper_bound(c + 1, c + count - 1, d, [](float v, const PathComputedPoint& p) { return v < p.distance; });
  // With distances 0, 3, 7, 12 and t = 0.5, d is 6; the first greater distance is 7 at index 2, so
  // s = 1 and f = (6 - 3) / 4 = 0.75. The search stops short of the last point, which keeps s + 1
  // a valid index.
  const int32_t s = int32_t(end - c) - 1;
  const float span = c[s + 1].distance - c[s].distance;
  // The last segment is chosen without testing its end, so a path whose final two points coincide
  // can arrive here with a zero span, and the division below would fail.
  if (span == 0.0f) return take(c[s]);
  const float f = (d - c[s].distance) / span;
  *x = c[s].x + (c[s + 1].x - c[s].x) * f;
  *y = c[s].y + (c[s + 1].y - c[s].y) * f;
  *speed = c[s].speed + (c[s + 1].speed - c[s].speed) * f;
}

// GetX, GetY and GetSpeed each run the whole lookup; call GetPosition directly when more than one
// value is wanted.
float CPathAsset::GetX(float t) const {
  float x, y, s;
  GetPosition(t, &x, &y, &s);
  return x;
}

float CPathAsset::GetY(float t) const {
  float x, y, s;
  GetPosition(t, &x, &y, &s);
  return y;
}

float CPathAsset::GetSpeed(float t) const {
  float x, y, s;
  GetPosition(t, &x, &y, &s);
  return s;
}

void CPathAsset::Draw(float x, float y, bool absolute) const {
  float ox = 0.0f, oy = 0.0f;
  // In relative mode the whole path is offset so that its start, the position at t = 0, falls on
  // (x, y).
  if (!absolute) {
    float sx, sy, unused;
    GetPosition(0.0f, &sx, &sy, &unused);
    ox = x - sx;
    oy = y - sy;
  }
  // Lengths beyond the int range would ask for an impossible reservation.
  const float steps = std::nearbyint(m_length / 4.0f);
  // About one vertex per 4 units of length. A length of 2 gives 0.5, which rounds to 0 and draws
  // nothing; the negated test also rejects NaN.
  if (!(steps >= 1.0f) || steps > 1.0e6f) return;
  int32_t m = int32_t(steps);
  if (m_closed) ++m;
  if (!MotionDraw_Hooks.reserve) return;
  auto* v = static_cast<uint8_t*>(MotionDraw_Hooks.reserve(3, 16, m));
  if (!v) return;
  const float z = MotionDraw_Hooks.depth ? MotionDraw_Hooks.depth() : 0.0f;
  const uint32_t colour = MotionDraw_Hooks.colour ? MotionDraw_Hooks.colour() : 0xFFFFFFFFu;
  const float step = 1.0f / float(m);
  float t = 0.0f;
  for (int32_t k = 0; k < m; ++k, t += step) {
    float px, py, unused;
    GetPosition(t, &px, &py, &unused);
    // A vertex takes 16 bytes: three floats, then the 4-byte colour at offset 12. This must agree
    // with the size passed to reserve.
    const float vertex[3] = {px + ox, py + oy, z};
    std::memcpy(v + 16 * k, vertex, sizeof vertex);
    std::memcpy(v + 16 * k + 12, &colour, sizeof colour);
  }
}

// ---------------------------------------------------------------------------
// The table

namespace {

// Two parallel arrays indexed by path index. A deleted path leaves a null slot, so the other
// indexes never shift.
std::vector<CPathAsset*> g_pathSlots;
std::vector<std::string> g_pathNames;

// Growth can move the slot array, which would leave Path_Table dangling. Path_Assign and
// Path_Delete only rewrite a slot in place and need no call.
void PathMirrorTable() {
  Path_Table = g_pathSlots.empty() ? nullptr : g_pathSlots.data();
  Path_TableCapacity = int32_t(g_pathSlots.size());
}

std::string NewPathName(int32_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "__newpath%d", index);
  return text;
}

int32_t PathAppendSlot(CPathAsset* path, std::string name) {
  // Growth as the table always grew: 1.5 x the capacity when that holds
  // the new count, else the count + 11.
  if (g_pathSlots.size() == g_pathSlots.capacity()) {
    // From capacity 0 the product is 0, too small for one entry, so 11 are reserved; from 11 it
    // becomes 16.
    const size_t grown = g_pathSlots.capacity() * 3 / 2;
    const size_t capacity = grown >= g_pathSlots.size() + 1 ? grown : g_pathSlots.size() + 11;
    g_pathSlots.reserve(capacity);
    g_pathNames.reserve(capacity);
  }
  g_pathSlots.push_back(path);
  g_pathNames.push_back(std::move(name));
  PathMirrorTable();
  return int32_t(g_pathSlots.size()) - 1;
}

}  // namespace

int32_t Path_Add() {
  // New paths go at the end; slots emptied by Path_Delete are not reused here.
  const int32_t index = int32_t(g_pathSlots.size());
  return PathAppendSlot(new CPathAsset(), NewPathName(index));
}

int32_t Path_Duplicate(int32_t index) {
  const CPathAsset* source = Path_Get(index);
  if (!source) return -1;
  auto* copy = new CPathAsset();
  // The copy takes the geometry and settings but gets a generated name, not the source's.
  copy->Assign(source);
  return PathAppendSlot(copy, NewPathName(int32_t(g_pathSlots.size())));
}

bool Path_Assign(int32_t target, int32_t source) {
  const CPathAsset* from = Path_Get(source);
  // Checked before the self-assignment test, so assigning an empty slot to itself returns false
  // without raising the error.
  if (!from || target < 0 || target >= Path_SlotCount()) return false;
  if (target == source) {
    Error_Raise("ERROR: Can not assign a path to itself!");
    return false;
  }
  CPathAsset*& slot = g_pathSlots[size_t(target)];
  // A deleted target comes back to life under its old index, with the empty name Path_Delete left.
  if (!slot) slot = new CPathAsset();
  slot->Assign(from);
  return true;
}

bool Path_Delete(int32_t index) {
  if (!Path_Exists(index)) return false;
  delete g_pathSlots[size_t(index)];
  g_pathSlots[size_t(index)] = nullptr;
  g_pathNames[size_t(index)].clear();
  return true;
}

CPathAsset* Path_Get(int32_t index) {
  if (index < 0 || index >= Path_SlotCount()) return nullptr;
  return g_pathSlots[size_t(index)];
}

bool Path_Exists(int32_t index) { return Path_Get(index) != nullptr; }

const char* Path_GetName(int32_t index) {
  return Path_Exists(index) ? g_pathNames[size_t(index)].c_str() : "<undefined>";
}

int32_t Path_Find(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_pathSlots.size(); ++i) {
    // Empty slots must be skipped: their names are empty and would otherwise match a search for
    // "". The lowest index wins among equal names.
    if (g_pathSlots[i] && g_pathNames[i] == name) return int32_t(i);
  }
  return -1;
}

int32_t Path_SlotCount() { return int32_t(g_pathSlots.size()); }

void Path_CollectIndices(std::vector<int32_t>* out) {
  for (size_t i = 0; i < g_pathSlots.size(); ++i) {
    if (g_pathSlots[i]) out->push_back(int32_t(i));
  }
}

void Path_FreeAll() {
  for (CPathAsset* p : g_pathSlots) delete p;
  std::vector<CPathAsset*>().swap(g_pathSlots);
  std::vector<std::string>().swap(g_pathNames);
  PathMirrorTable();
}

// ---------------------------------------------------------------------------
// PATH chunk

bool Path_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  // The old table goes before the chunk is checked, so a failed load leaves an empty table rather
  // than the previous paths.
  Path_FreeAll();
  if (!c.Valid()) return false;
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "path offsets")) return false;
  // Sized up front so that a path's index equals its position in the chunk, even when earlier
  // records are absent or refused.
  g_pathSlots.assign(count, nullptr);
  g_pathNames.assign(count, std::string());
  bool ok = true;
  std::vector<PathPoint> points;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0;
    c.U32(4 + 4 * i, &record);
    // A zero offset is an intentionally empty slot and does not make the load fail.
    if (record == 0) continue;
    if (!c.InImage(record, 20)) {
      c.RefuseRecord(i, record, "path record lies outside the file");
      ok = false;
      continue;
    }
    uint32_t nameOffset = 0, count32 = 0;
    int32_t kind = 0, closed = 0, precision = 0;
    c.FileU32(record, &nameOffset);
    c.FileI32(record + 4, &kind);
    c.FileI32(record + 8, &closed);
    c.FileI32(record + 12, &precision);
    c.FileU32(record + 16, &count32);
    // The size is computed in 64 bits: 357913942 points of 12 bytes would wrap to 8 in 32 bits and
    // pass the bounds check.
    if (!c.InImage(uint64_t(record) + 20, uint64_t(count32) * 12) || count32 > INT32_MAX / 12) {
      c.RefuseRecord(i, record, "%u path points run past the end of the file", count32);
      ok = false;
      continue;
    }
    const char* name = nullptr;
    if (nameOffset != 0) {
      if (!c.Terminated(nameOffset)) {
        c.RefuseRecord(i, record, "name at offset %u is not a text inside the file", nameOffset);
        ok = false;
        continue;
      }
      name = reinterpret_cast<const char*>(image + nameOffset);
      if (!c.ChargeText(name, record)) {
        ok = false;
        continue;
      }
    }
    points.resize(count32);
    // Copies raw bytes, so PathPoint must stay three packed floats in the order x, y, speed. The
    // buffer is reused for each record, which works because Load copies the points into the path.
    if (count32 > 0) std::memcpy(points.data(), image + record + 20, size_t(count32) * 12);
    auto* path = new CPathAsset();
    path->Load(kind, closed != 0, precision, points.data(), int32_t(count32));
    g_pathSlots[i] = path;
    g_pathNames[i] = name ? name : "";
  }
  // Path_Table stays null from Path_FreeAll until this point. Refused records make the result
  // false, but the good ones remain loaded.
  PathMirrorTable();
  return ok;
}
