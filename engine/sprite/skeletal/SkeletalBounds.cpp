// Bounding polygons of a posed skeleton and the point and segment tests on them. Polygons are rebuilt whole on each
// update from the slots' bounding-box attachments, so they never refer to a pose that has moved on.
#include <cmath>

#include "engine/sprite/skeletal/Skeletal.h"

namespace {

// Which side of the line a-b the point p lies on: > 0 left, < 0 right, 0 on it.
double SkelBoundsCross(double ax, double ay, double bx, double by, double px, double py) {
  // With a = (0, 0), b = (4, 0) and p = (1, 2) this is 4 * 2 - 0 * 1 = 8, so p lies to the left.
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool SkelBoundsOnSegment(double ax, double ay, double bx, double by, double px, double py) {
  // The line test is exact, with no tolerance, and the range tests cut the line down to the
  // segment. If a equals b the cross product is 0 for any finite p, and the ranges alone pin p to
  // that point.
  return SkelBoundsCross(ax, ay, bx, by, px, py) == 0.0 && px >= std::fmin(ax, bx) && px <= std::fmax(ax, bx) &&
         py >= std::fmin(ay, by) && py <= std::fmax(ay, by);
}

// Whether segments a-b and c-d share a point (touching counts).
bool SkelBoundsSegmentsMeet(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  const double d1 = SkelBoundsCross(cx, cy, dx, dy, ax, ay), d2 = SkelBoundsCross(cx, cy, dx, dy, bx, by);
  const double d3 = SkelBoundsCross(ax, ay, bx, by, cx, cy), d4 = SkelBoundsCross(ax, ay, bx, by, dx, dy);
  // A proper crossing: each segment's ends lie strictly on opposite sides of the other. A zero
  // fits neither sign, so touching and collinear overlap are left to the endpoint tests below.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return SkelBoundsOnSegment(cx, cy, dx, dy, ax, ay) || SkelBoundsOnSegment(cx, cy, dx, dy, bx, by) ||
         SkelBoundsOnSegment(ax, ay, bx, by, cx, cy) || SkelBoundsOnSegment(ax, ay, bx, by, dx, dy);
}

}  // namespace

// count is in floats, two per point. A point on the outline, corners included, counts as outside.
bool Skel_Polygon_ContainsPoint(const float* vertices, int32_t count, float x, float y) {
  const int32_t n = count / 2;
  if (n < 3) return false;
  bool inside = false;
  // j trails i and starts at the last point, so the closing edge is tested as well.
  for (int32_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = vertices[2 * i], yi = vertices[2 * i + 1], xj = vertices[2 * j], yj = vertices[2 * j + 1];
    if (SkelBoundsOnSegment(xi, yi, xj, yj, x, y)) return false;
    // Even-odd rule with a ray to +x; half-open on y so a vertex is counted once.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool Skel_Polygon_IntersectsSegment(const float* vertices, int32_t count, float x1, float y1, float x2, float y2) {
  const int32_t n = count / 2;
  // Two points are enough here, unlike in Skel_Polygon_ContainsPoint, because edges alone are
  // tested and no interior is needed.
  if (n < 2) return false;
  for (int32_t i = 0, j = n - 1; i < n; j = i++) {
    if (SkelBoundsSegmentsMeet(x1, y1, x2, y2, vertices[2 * j], vertices[2 * j + 1], vertices[2 * i],
                               vertices[2 * i + 1]))
      return true;
  }
  // No edge met: the segment is wholly inside or wholly outside, and crosses nothing either way. Collision relies on
  // it: a rectangle or polygon nested inside another without crossing it does not collide.
  return false;
}

SkelSkeletonBounds* Skel_SkeletonBounds_Create() {
  return static_cast<SkelSkeletonBounds*>(Skel_Allocate(sizeof(SkelSkeletonBounds), __FILE__, __LINE__));
}

void Skel_SkeletonBounds_Dispose(SkelSkeletonBounds* bounds) {
  if (!bounds) return;
  // Goes to capacity rather than count, since entries past count can still hold buffers from an
  // update with more boxes.
  for (int32_t i = 0; i < bounds->capacity; ++i) Skel_Free(bounds->polygons[i].vertices);
  Skel_Free(bounds->polygons);
  Skel_Free(bounds->boundingBoxes);
  Skel_Free(bounds);
}

// Vertex buffers are kept and reused between updates, and polygons[i] belongs to boundingBoxes[i].
// If memory runs out the loop stops; count is raised last, so the polygons it covers are complete.
void Skel_SkeletonBounds_Update(SkelSkeletonBounds* bounds, const SkelSkeleton* skeleton, bool updateAabb) {
  bounds->count = 0;
  for (int32_t s = 0; s < skeleton->slotsCount; ++s) {
    const SkelSlot* slot = skeleton->slots[s];
    if (!slot->attachment || slot->attachment->type != SKEL_ATTACHMENT_BOUNDING_BOX) continue;
    auto* box = reinterpret_cast<SkelBoundingBoxAttachment*>(slot->attachment);
    if (bounds->count == bounds->capacity) {
      // Capacity goes 4, 8, 16 and is raised once both tables have grown. If the second fails, the
      // first is merely larger than recorded.
      const int32_t wanted = bounds->capacity < 4 ? 4 : bounds->capacity * 2;
      void* boxes = Skel_Hooks.reallocate(bounds->boundingBoxes, sizeof(void*) * static_cast<size_t>(wanted),
                                          __FILE__, __LINE__);
      if (!boxes) break;
      bounds->boundingBoxes = static_cast<SkelBoundingBoxAttachment**>(boxes);
      void* polygons = Skel_Hooks.reallocate(bounds->polygons, sizeof(SkelPolygon) * static_cast<size_t>(wanted),
                                             __FILE__, __LINE__);
      if (!polygons) break;
      bounds->polygons = static_cast<SkelPolygon*>(polygons);
      // reallocate leaves the new entries unset, while growth and dispose read them, so they must
      // start null and empty.
      for (int32_t i = bounds->capacity; i < wanted; ++i) bounds->polygons[i] = {nullptr, 0, 0};
      bounds->capacity = wanted;
    }
    SkelPolygon& polygon = bounds->polygons[bounds->count];
    const int32_t length = box->vertex.worldVerticesLength;
    if (length > polygon.capacity) {
      // The old contents are about to be overwritten, so nothing is copied. Allocating before
      // freeing keeps the old buffer and its capacity valid on failure.
      auto* grown = static_cast<float*>(Skel_Allocate(sizeof(float) * static_cast<size_t>(length), __FILE__, __LINE__));
      if (!grown) break;
      Skel_Free(polygon.vertices);
      polygon.vertices = grown;
      polygon.capacity = length;
    }
    polygon.count = length;
    Skel_VertexAttachment_ComputeWorldVertices(&box->vertex, slot, 0, length, polygon.vertices, 0, 2);
    bounds->boundingBoxes[bounds->count++] = box;
  }
  // The box keeps its values from an earlier update and may not match the new polygons.
  if (!updateAabb) return;
  bool any = false;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int32_t p = 0; p < bounds->count; ++p) {
    const SkelPolygon& polygon = bounds->polygons[p];
    for (int32_t i = 0; i + 1 < polygon.count; i += 2) {
      const float x = polygon.vertices[i], y = polygon.vertices[i + 1];
      // The first point seeds the box. Starting from the zeros would pull in the origin, giving
      // points between 5 and 8 a minimum of 0. With no points the box is all zeros.
      if (!any) {
        minX = maxX = x;
        minY = maxY = y;
        any = true;
        continue;
      }
      minX = std::fmin(minX, x);
      minY = std::fmin(minY, y);
      maxX = std::fmax(maxX, x);
      maxY = std::fmax(maxY, y);
    }
  }
  bounds->minX = minX;
  bounds->minY = minY;
  bounds->maxX = maxX;
  bounds->maxY = maxY;
}

// Returns the first hit in slot table order. The min and max box is not consulted, so this works
// whether or not it was updated.
SkelBoundingBoxAttachment* Skel_SkeletonBounds_ContainsPoint(const SkelSkeletonBounds* bounds, float x, float y) {
  for (int32_t i = 0; i < bounds->count; ++i)
    if (Skel_Polygon_ContainsPoint(bounds->polygons[i].vertices, bounds->polygons[i].count, x, y))
      return bounds->boundingBoxes[i];
  return nullptr;
}

// The hit is the first in table order, which need not be the one nearest to the segment's start.
SkelBoundingBoxAttachment* Skel_SkeletonBounds_IntersectsSegment(const SkelSkeletonBounds* bounds, float x1, float y1,
                                                                 float x2, float y2) {
  for (int32_t i = 0; i < bounds->count; ++i)
    if (Skel_Polygon_IntersectsSegment(bounds->polygons[i].vertices, bounds->polygons[i].count, x1, y1, x2, y2))
      return bounds->boundingBoxes[i];
  return nullptr;
}
