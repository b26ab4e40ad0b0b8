// Clipping of triangles to a convex polygon: each triangle is cut by every edge of the polygon in turn and what is
// left is fanned back into triangles, uvs interpolated along the cut edges. Output indices are 16-bit, so output
// stops growing before it would overflow them.
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/sprite/skeletal/Skeletal.h"

namespace {

// On failure block and capacity are unchanged, so the old contents stay usable. Capacity doubles
// from 16: wanting 70 with 16 in hand gives 32, 64, then 128.
template <typename T>
bool SkelClipReserve(T*& block, int32_t& capacity, int32_t wanted) {
  if (wanted <= capacity) return true;
  int32_t grown = capacity < 16 ? 16 : capacity;
  while (grown < wanted) grown *= 2;
  void* moved = Skel_Hooks.reallocate(block, sizeof(T) * static_cast<size_t>(grown), __FILE__, __LINE__);
  if (!moved) return false;
  block = static_cast<T*>(moved);
  capacity = grown;
  return true;
}

// Twice the signed area: > 0 counter-clockwise (y up).
double SkelClipArea(const float* v, int32_t n) {
  double area = 0;
  // For the square (0,0), (1,0), (1,1), (0,1) the terms add up to 2, twice its area; the reverse
  // order gives -2.
  for (int32_t i = 0, j = n - 1; i < n; j = i++)
    area += double(v[2 * j]) * v[2 * i + 1] - double(v[2 * i]) * v[2 * j + 1];
  return area;
}

// One clipped point: position and uv.
struct SkelClipPoint {
  float x, y, u, v;
};

// Limits both the clip polygon and the outline of a triangle being cut; the stack buffers in
// ClipTriangles are sized from it.
constexpr int32_t kSkelClipMaxPoints = 64;

}  // namespace

// Accepts either winding, which ClipStart then settles. count is in floats, two per point.
bool Skel_Polygon_IsConvex(const float* vertices, int32_t count) {
  const int32_t n = count / 2;
  if (n < 3) return false;
  int sign = 0;
  double turning = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float* a = vertices + 2 * i;
    const float* b = vertices + 2 * ((i + 1) % n);
    const float* c = vertices + 2 * ((i + 2) % n);
    const double cross = double(b[0] - a[0]) * (c[1] - b[1]) - double(b[1] - a[1]) * (c[0] - b[0]);
    const double dot = double(b[0] - a[0]) * (c[0] - b[0]) + double(b[1] - a[1]) * (c[1] - b[1]);
    if (!std::isfinite(cross) || !std::isfinite(dot)) return false;
    // Adds the signed turn at b. A square makes four quarter turns, 2 pi in all, while a
    // five-pointed star drawn in one stroke reaches 4 pi with every turn the same way.
    turning += std::atan2(cross, dot);
    // Points along a straight edge and repeated points have no turning side, so they neither set
    // the sign nor break it.
    if (cross == 0) continue;
    const int turn = cross > 0 ? 1 : -1;
    if (sign != 0 && turn != sign) return false;
    sign = turn;
  }
  // All turns one way is not enough for a star that winds twice: the turns must add up to one revolution.
  return sign != 0 && std::fabs(std::fabs(turning) - 2.0 * 3.14159265358979323846) < 1e-3;
}

SkelSkeletonClipping* Skel_SkeletonClipping_Create() {
  return static_cast<SkelSkeletonClipping*>(Skel_Allocate(sizeof(SkelSkeletonClipping), __FILE__, __LINE__));
}

void Skel_SkeletonClipping_Dispose(SkelSkeletonClipping* clipping) {
  if (!clipping) return;
  Skel_Free(clipping->polygon.vertices);
  Skel_Free(clipping->clippedVertices);
  Skel_Free(clipping->clippedUVs);
  Skel_Free(clipping->clippedTriangles);
  Skel_Free(clipping);
}

// Returns 1 when clipping has begun and 0 otherwise. One clip runs at a time: a start during an
// active clip is refused and leaves that clip as it was.
int32_t Skel_SkeletonClipping_ClipStart(SkelSkeletonClipping* clipping, const SkelSlot* slot,
                                        SkelClippingAttachment* clip) {
  if (!clipping || !slot || !clip || clipping->clipAttachment) return 0;
  const int32_t length = clip->vertex.worldVerticesLength;
  // The length is in floats, so this allows 3 to 64 points.
  if (length < 6 || length > 2 * kSkelClipMaxPoints) return 0;
  if (!SkelClipReserve(clipping->polygon.vertices, clipping->polygon.capacity, length)) return 0;
  float* v = clipping->polygon.vertices;
  Skel_VertexAttachment_ComputeWorldVertices(&clip->vertex, slot, 0, length, v, 0, 2);
  // The pose (or a weighted polygon) decides the world shape, so convexity is checked here too.
  if (!Skel_Polygon_IsConvex(v, length)) return 0;
  // ClipTriangles takes the left of each edge as inside; with a clockwise polygon it would cut
  // away exactly what should stay. Each x moves together with its y.
  if (SkelClipArea(v, length / 2) < 0) {
    for (int32_t i = 0, j = length / 2 - 1; i < j; ++i, --j) {
      std::swap(v[2 * i], v[2 * j]);
      std::swap(v[2 * i + 1], v[2 * j + 1]);
    }
  }
  clipping->polygon.count = length;
  // This pointer is what marks clipping as active, so it is set last and the early returns above
  // leave clipping off.
  clipping->clipAttachment = clip;
  return 1;
}

// Can be called for every slot, as it does nothing until the attachment's end slot comes by. If
// that slot is never passed in, clipping lasts until ClipEnd2.
void Skel_SkeletonClipping_ClipEnd(SkelSkeletonClipping* clipping, const SkelSlot* slot) {
  if (clipping && clipping->clipAttachment && slot && clipping->clipAttachment->endSlot == slot->data)
    Skel_SkeletonClipping_ClipEnd2(clipping);
}

// Ends the clip whatever the slot. The buffers keep their capacity for the next one, but the
// output counts drop to 0, so results have to be used before this call.
void Skel_SkeletonClipping_ClipEnd2(SkelSkeletonClipping* clipping) {
  if (!clipping) return;
  clipping->clipAttachment = nullptr;
  clipping->polygon.count = 0;
  clipping->clippedVerticesCount = clipping->clippedUVsCount = clipping->clippedTrianglesCount = 0;
}

bool Skel_SkeletonClipping_IsClipping(const SkelSkeletonClipping* clipping) {
  return clipping && clipping->clipAttachment != nullptr;
}

// vertices holds x, y pairs, while uvs advances by stride floats per vertex. Each call replaces
// the previous output, and output triangles do not share vertices with one another.
void Skel_SkeletonClipping_ClipTriangles(SkelSkeletonClipping* clipping, const float* vertices, int32_t verticesLength,
                                         const uint16_t* triangles, int32_t trianglesLength, const float* uvs,
                                         int32_t stride) {
  // Cleared ahead of the early return, so a call without an active clip yields nothing rather than
  // the last result.
  clipping->clippedVerticesCount = clipping->clippedUVsCount = clipping->clippedTrianglesCount = 0;
  if (!clipping->clipAttachment || stride < 2) return;
  const float* edge = clipping->polygon.vertices;
  const int32_t edges = clipping->polygon.count / 2;
  const int32_t vertexCount = verticesLength / 2;
  SkelClipPoint bufferA[kSkelClipMaxPoints + 8], bufferB[kSkelClipMaxPoints + 8];
  for (int32_t t = 0; t + 2 < trianglesLength; t += 3) {
    if (triangles[t] >= vertexCount || triangles[t + 1] >= vertexCount || triangles[t + 2] >= vertexCount) continue;
    SkelClipPoint* in = bufferA;
    SkelClipPoint* out = bufferB;
    int32_t n = 3;
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t index = triangles[t + k];
      in[k] = {vertices[2 * index], vertices[2 * index + 1], uvs[index * stride], uvs[index * stride + 1]};
    }
    // Cut by each edge of the counter-clockwise polygon: the inside is to the edge's left.
    for (int32_t e = 0; e < edges && n > 0; ++e) {
      const float ax = edge[2 * e], ay = edge[2 * e + 1];
      const float bx = edge[2 * ((e + 1) % edges)], by = edge[2 * ((e + 1) % edges) + 1];
      auto side = [&](const SkelClipPoint& p) { return double(bx - ax) * (p.y - ay) - double(by - ay) * (p.x - ax); };
      int32_t m = 0;
      for (int32_t i = 0; i < n; ++i) {
        const SkelClipPoint& p = in[i];
        const SkelClipPoint& q = in[(i + 1) % n];
        const double sp = side(p), sq = side(q);
        // A point exactly on the edge is kept. Writing p before the crossing keeps the outline in
        // order, and the cap keeps writes within the buffers.
        if (sp >= 0 && m < kSkelClipMaxPoints) out[m++] = p;
        if ((sp >= 0) != (sq >= 0) && m < kSkelClipMaxPoints) {
          // The crossing's fraction of the way from p to q: sp = 3 and sq = -1 give 3 / 4. One
          // side is negative and the other is not, so the divisor is not 0.
          const float f = static_cast<float>(sp / (sp - sq));
          out[m++] = {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.u + (q.u - p.u) * f, p.v + (q.v - p.v) * f};
        }
      }
      // This edge's output is the next edge's input, and after the last edge in holds the result.
      std::swap(in, out);
      n = m;
    }
    if (n < 3) continue;
    const int32_t base = clipping->clippedVerticesCount / 2;
    // Tested for the whole outline, so no triangle is half written; the highest index, base + n -
    // 1, is at most 65534.
    if (base + n > 65535) break;
    // All three blocks are reserved before any write, so a failure leaves the counts covering
    // finished triangles. A triangle with one corner cut off has n = 4 and needs 8 floats in each
    // vertex block and 6 indices.
    if (!SkelClipReserve(clipping->clippedVertices, clipping->clippedVerticesCapacity,
                         clipping->clippedVerticesCount + 2 * n) ||
        !SkelClipReserve(clipping->clippedUVs, clipping->clippedUVsCapacity, clipping->clippedUVsCount + 2 * n) ||
        !SkelClipReserve(clipping->clippedTriangles, clipping->clippedTrianglesCapacity,
                         clipping->clippedTrianglesCount + 3 * (n - 2)))
      break;
    for (int32_t i = 0; i < n; ++i) {
      clipping->clippedVertices[clipping->clippedVerticesCount++] = in[i].x;
      clipping->clippedVertices[clipping->clippedVerticesCount++] = in[i].y;
      clipping->clippedUVs[clipping->clippedUVsCount++] = in[i].u;
      clipping->clippedUVs[clipping->clippedUVsCount++] = in[i].v;
    }
    // A triangle cut by straight edges stays convex, so a fan from its first point covers it: n =
    // 4 gives (0, 1, 2) and (0, 2, 3), shifted by base.
    for (int32_t i = 1; i + 1 < n; ++i) {
      clipping->clippedTriangles[clipping->clippedTrianglesCount++] = static_cast<uint16_t>(base);
      clipping->clippedTriangles[clipping->clippedTrianglesCount++] = static_cast<uint16_t>(base + i);
      clipping->clippedTriangles[clipping->clippedTrianglesCount++] = static_cast<uint16_t>(base + i + 1);
    }
  }
}
