// Shape tests of one instance against a point, rectangle, ellipse, segment
// or another instance, run from cheapest to dearest: box, oriented box,
// then skeleton or per-pixel mask when asked for and the shape is precise.
// Invariants: a destroyed (or destroy-pending) instance meets nothing and no
// instance meets itself; an instance without a collision sprite, or whose
// sprite has no frames, meets nothing; the per-pixel stage only runs when
// the caller asked for it and the precise flag is set.
#include <cmath>

#include "engine/object/Collision.h"

namespace {

// Deactivated instances are not refused here; a caller that wants them left out has to filter them
// first.
constexpr uint32_t kGone = INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED;
// Pulls the right and bottom edges in slightly when coordinates are not in integer mode, so shapes
// that merely share an edge do not meet.
constexpr float kEdge = 0.00001f;

// Fills *out and answers whether there is something to collide with. The shape tests call it after
// the box test, so most distant instances are rejected without the hook call.
bool ShapeOf(const CInstance* in, CollisionSpriteData* out) {
  const int32_t sprite = Collision_SpriteOf(in);
  return sprite >= 0 && Collision_Hooks.spriteData && Collision_Hooks.spriteData(sprite, out) && out->frameCount > 0;
}

// The collision skeleton and the animation position it is posed at.
CSkeletonAnimState* SkeletonOf(CInstance* in, float* frame) {
  // A mask takes precedence over the instance's own skeleton and is posed at position 0, not at
  // the current animation. The result may be null, and callers then go on without a skeleton.
  if (in->m_maskIndex >= 0) {
    *frame = 0.0f;
    return in->m_collisionSkeleton;
  }
  if (!in->CollidesBySkeleton()) return nullptr;
  *frame = in->m_imageIndex + in->TakeWrappedImageCycles();
  return in->m_skeleton;
}

// The shadow of the box on an axis, as a low and a high value. Two shapes whose shadows on some
// axis do not touch cannot overlap. A zero axis gives 0 for both ends and so never separates
// anything.
void Project(const OrientedBox& box, float nx, float ny, float* lo, float* hi) {
  *lo = *hi = box.x[0] * nx + box.y[0] * ny;
  // Starts at 1 because corner 0 has already set both ends.
  for (int i = 1; i < 4; ++i) {
    const float p = box.x[i] * nx + box.y[i] * ny;
    *lo = std::fmin(*lo, p);
    *hi = std::fmax(*hi, p);
  }
}

// The normal of edge P(i)P(i+1), as a unit vector (zero for a flat edge).
void Axis(const OrientedBox& box, int i, float* nx, float* ny) {
  // Reads corner i + 1 without wrapping round, so i may be at most 2. Callers use 0 and 1, the two
  // edge directions of a box.
  const float ex = box.x[i + 1] - box.x[i];
  const float ey = box.y[i + 1] - box.y[i];
  const float len = std::sqrt(ex * ex + ey * ey);
  *nx = len > 0.0f ? -ey / len : 0.0f;
  *ny = len > 0.0f ? ex / len : 0.0f;
}

// Gives the corners in order around the rectangle, so that neighbours in the arrays share an edge,
// as Axis needs.
OrientedBox RectangleBox(float x1, float y1, float x2, float y2) {
  const float l = std::fmin(x1, x2), r = std::fmax(x1, x2), t = std::fmin(y1, y2), b = std::fmax(y1, y2);
  return OrientedBox{{l, r, r, l}, {t, t, b, b}};
}

}  // namespace

// ---------------------------------------------------------------------------
// Oriented boxes

void CInstance::GetOrientedBox(OrientedBox* out) {
  // Without sprite data the box shrinks to the instance's position, four times the same point.
  CollisionSpriteData s{};
  const int32_t sprite = Collision_SpriteOf(this);
  if (!(sprite >= 0 && Collision_Hooks.spriteData && Collision_Hooks.spriteData(sprite, &s))) {
    *out = OrientedBox{{m_x, m_x, m_x, m_x}, {m_y, m_y, m_y, m_y}};
    return;
  }
  float x0, y0, x1, y1;
  if (s.nineSlice && Collision_Hooks.nineSliceBounds) {
    float nb[4];
    // The hook is given the scales, so its bounds are used as they come and not scaled again
    // below.
    Collision_Hooks.nineSliceBounds(sprite, m_imageXScale, m_imageYScale, nb);
    x0 = nb[0];
    y0 = nb[1];
    x1 = nb[2];
    y1 = nb[3];
  } else {
    // The right and bottom edges name the last pixel, hence the added 1. With left 0, right 31,
    // origin 16 and scale 2, x runs from -32 to 32, which is 32 pixels doubled. A negative scale
    // puts x0 to the right of x1, which does no harm because the projections sort their ends.
    x0 = m_imageXScale * (std::fmin(s.left, s.right) - float(s.xOrigin));
    x1 = m_imageXScale * (std::fmax(s.left, s.right) - float(s.xOrigin) + 1.0f);
    y0 = m_imageYScale * (std::fmin(s.top, s.bottom) - float(s.yOrigin));
    y1 = m_imageYScale * (std::fmax(s.top, s.bottom) - float(s.yOrigin) + 1.0f);
  }
  const float a = m_imageAngle * INSTANCE_DEG_TO_RAD;
  const float c = std::cos(a), sn = std::sin(a);
  const float us[4] = {x0, x1, x1, x0};
  const float vs[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) {
    // Turns each corner about the instance's position. The y axis points down, so positive angles
    // turn counterclockwise on screen: at 90 degrees a corner 10 to the right lands 10 above.
    out->x[i] = m_x + c * us[i] + sn * vs[i];
    out->y[i] = m_y + c * vs[i] - sn * us[i];
  }
}

// Separating axis test. Opposite sides are parallel, so two edge normals per box are enough.
// Overlap is reported only if no axis shows a gap, and touching counts as overlap.
bool OrientedBox::Overlaps(const OrientedBox& other) const {
  const OrientedBox* boxes[2] = {this, &other};
  for (const OrientedBox* owner : boxes) {
    for (int i = 0; i < 2; ++i) {
      float nx, ny, a0, a1, b0, b1;
      Axis(*owner, i, &nx, &ny);
      Project(*this, nx, ny, &a0, &a1);
      Project(other, nx, ny, &b0, &b1);
      if (a1 < b0 || b1 < a0) return false;
    }
  }
  return true;
}

// Scales x so that the ellipse becomes a circle, then compares shadows. Half sizes 20 and 10 give
// a factor of 0.5 and a radius of 10. The box's own x values are overwritten, so call this on a
// copy that is not needed afterwards.
bool OrientedBox::OverlapsEllipse(float cx, float cy, float halfWidth, float halfHeight) {
  // A zero width would divide by zero; the factor 0 flattens x instead.
  const float k = halfWidth != 0.0f ? std::fabs(halfHeight / halfWidth) : 0.0f;
  for (float& px : x) px *= k;
  cx *= k;
  const float radius = std::fabs(halfHeight);
  for (int i = 0; i < 2; ++i) {
    float nx, ny, lo, hi;
    Axis(*this, i, &nx, &ny);
    Project(*this, nx, ny, &lo, &hi);
    const float c = cx * nx + cy * ny;
    if (hi < c - radius || c + radius < lo) return false;
  }
  return true;
}

bool OrientedBox::OverlapsSegment(float x1, float y1, float x2, float y2) const {
  // The segment is written as a box of no width, its ends repeated, so that Project can be used
  // for it as well.
  const OrientedBox segment{{x1, x2, x2, x1}, {y1, y2, y2, y1}};
  float axes[3][2];
  Axis(*this, 0, &axes[0][0], &axes[0][1]);
  Axis(*this, 1, &axes[1][0], &axes[1][1]);
  const float ex = x2 - x1, ey = y2 - y1;
  const float len = std::sqrt(ex * ex + ey * ey);
  // The third axis is the segment's own normal, which finds gaps that the box's two directions
  // miss. A segment of no length gives a zero axis, which leaves the decision to the other two.
  axes[2][0] = len > 0.0f ? -ey / len : 0.0f;
  axes[2][1] = len > 0.0f ? ex / len : 0.0f;
  for (auto& axis : axes) {
    float a0, a1, b0, b1;
    Project(*this, axis[0], axis[1], &a0, &a1);
    Project(segment, axis[0], axis[1], &b0, &b1);
    if (a1 < b0 || b1 < a0) return false;
  }
  return true;
}

// Inside means within the box's extent along both edge directions. Points on the border are
// included.
bool OrientedBox::ContainsPoint(float px, float py) const {
  for (int i = 0; i < 2; ++i) {
    float nx, ny, lo, hi;
    Axis(*this, i, &nx, &ny);
    Project(*this, nx, ny, &lo, &hi);
    const float p = px * nx + py * ny;
    if (p < lo || p > hi) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Point, rectangle, ellipse, line

bool CInstance::CollisionPoint(float px, float py, bool precise) {
  // The box must be current before the first comparison. The argument is passed on as in the other
  // shape tests here.
  RefreshBoundingBox(true);
  const bool integer = Collision_IntegerMode();
  // In integer mode the box's right and bottom edges are the last pixels covered, so 1 is added to
  // reach their far side. With a right edge of 31, x 31.5 is a hit and 32 is not.
  const float add = integer ? 1.0f : 0.0f;
  const float* b = m_bbox;
  if (px >= b[2] + add || px < b[0] || py >= b[3] + add || py < b[1]) return false;
  if (m_instanceFlags & kGone) return false;
  CollisionSpriteData s{};
  if (!ShapeOf(this, &s)) return false;
  // The upright box around a turned rectangle has empty corners; this stage rejects points that
  // fall in them.
  if (s.kind == COLLISION_ROTATED_RECTANGLE) {
    OrientedBox box;
    GetOrientedBox(&box);
    if (!box.ContainsPoint(px, py)) return false;
  }
  if (!precise || !(m_instanceFlags & INSTANCE_PRECISE_SHAPE)) return true;
  float frame = 0.0f;
  if (CSkeletonAnimState* skeleton = SkeletonOf(this, &frame)) {
    // A missing skeleton hook means no hit, whereas a missing mask hook below lets the box result
    // stand.
    return Collision_Hooks.skeletonPoint && Collision_Hooks.skeletonPoint(skeleton, this, frame, px, py);
  }
  if (s.kind == COLLISION_PRECISE) {
    // The mask is addressed by whole pixels in integer mode, so the point is rounded before the
    // lookup.
    if (integer) {
      px = std::nearbyint(px);
      py = std::nearbyint(py);
    }
    return !Collision_Hooks.maskPoint ||
           Collision_Hooks.maskPoint(this, Collision_SpriteOf(this), m_imageIndex, px, py, integer);
  }
  return true;
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
  RefreshBoundingBox(true);
  const bool integer = Collision_IntegerMode();
  const float add = integer ? 1.0f : 0.0f;
  // The corners may be given in any order, so they are sorted for the box comparison.
  const float minX = std::fmin(x1, x2), maxX = std::fmax(x1, x2);
  const float minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
  const float* b = m_bbox;
  if (minX >= b[2] + add || b[0] > maxX || minY >= b[3] + add || b[1] > maxY) return false;
  if (m_instanceFlags & kGone) return false;
  CollisionSpriteData s{};
  if (!ShapeOf(this, &s)) return false;
  if (s.kind == COLLISION_ROTATED_RECTANGLE) {
    OrientedBox box;
    GetOrientedBox(&box);
    if (!box.Overlaps(RectangleBox(x1, y1, x2, y2))) return false;
  }
  if (precise && (m_instanceFlags & INSTANCE_PRECISE_SHAPE)) {
    float frame = 0.0f;
    if (CSkeletonAnimState* skeleton = SkeletonOf(this, &frame)) {
      // The skeleton hook gets the corners as given, while the mask hook below gets them sorted.
      const float rect[4] = {x1, y1, x2, y2};
      return Collision_Hooks.skeletonRectangle && Collision_Hooks.skeletonRectangle(skeleton, this, frame, rect);
    }
    float rect[4] = {minX, minY, maxX, maxY};
    if (integer) {
      for (float& v : rect) v = std::nearbyint(v);
    }
    return !Collision_Hooks.maskRectangle ||
           Collision_Hooks.maskRectangle(this, Collision_SpriteOf(this), m_imageIndex, rect, integer);
  }
  // The rounding test below is for fractional coordinates only, and it is not reached when the
  // precise stage has answered.
  if (integer) return true;
  const float loX = std::fmax(minX, b[0]), hiX = std::fmin(maxX, b[2]);
  // The common part must cross a pixel centre to count. From 10.2 to 10.4 both ends round to 10
  // and there is no hit; from 10.2 to 10.6 they round to 10 and 11 and there is one.
  if (std::floor(loX + 0.5f) == std::floor(hiX + 0.5f)) return false;
  const float loY = std::fmax(minY, b[1]), hiY = std::fmin(maxY, b[3]);
  if (std::floor(loY + 0.5f) == std::floor(hiY + 0.5f)) return false;
  return true;
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
  RefreshBoundingBox(true);
  const bool integer = Collision_IntegerMode();
  const float minX = std::fmin(x1, x2), maxX = std::fmax(x1, x2);
  const float minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
  const float* b = m_bbox;
  const float right = integer ? b[2] + 1.0f : b[2] - kEdge;
  const float bottom = integer ? b[3] + 1.0f : b[3] - kEdge;
  if (minX >= right || b[0] > maxX || minY >= bottom || b[1] > maxY) return false;
  if (m_instanceFlags & kGone) return false;
  // An ellipse that rounds to no width or height is tested as a rectangle. This also keeps the
  // radii below from being zero: 10.2 and 10.4 both round to 10 and would divide by 0.
  if (std::nearbyint(x1) == std::nearbyint(x2) || std::nearbyint(y1) == std::nearbyint(y2)) {
    return CollisionRectangle(x1, y1, x2, y2, precise);
  }
  const float cxf = (x1 + x2) / 2.0f, cyf = (y1 + y2) / 2.0f;
  // The bounding boxes already overlap here. If the centre also lies within the box's span on one
  // axis, the ellipse reaches the box, and the corners need no test.
  bool meets = (cxf >= b[0] && cxf <= b[2]) || (cyf >= b[1] && cyf <= b[3]);
  if (!meets) {
    const double l = std::nearbyint(minX), r = std::nearbyint(maxX);
    const double t = std::nearbyint(minY), bt = std::nearbyint(maxY);
    const double cx = (l + r) / 2.0, cy = (t + bt) / 2.0, rx = (r - l) / 2.0, ry = (bt - t) / 2.0;
    const double corners[4][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}};
    for (const auto& p : corners) {
      // Otherwise the ellipse can only reach the box at a corner. For an ellipse from (0, 0) to
      // (20, 10), the corner (16, 8) gives 0.36 + 0.36 and is inside; (18, 9) gives 0.64 + 0.64
      // and is outside.
      const double u = (p[0] - cx) / rx, v = (p[1] - cy) / ry;
      if (u * u + v * v <= 1.0) meets = true;
    }
  }
  if (!meets) return false;
  CollisionSpriteData s{};
  if (!ShapeOf(this, &s)) return false;
  if (s.kind == COLLISION_ROTATED_RECTANGLE) {
    OrientedBox box;
    GetOrientedBox(&box);
    if (!box.OverlapsEllipse(cxf, cyf, std::fabs(x1 - x2) / 2.0f, std::fabs(y2 - y1) / 2.0f)) return false;
  }
  if (!precise || !(m_instanceFlags & INSTANCE_PRECISE_SHAPE)) return true;
  // Rounded in both modes, and the mask hook is told so by its last argument, true.
  const float rect[4] = {std::nearbyint(minX), std::nearbyint(minY), std::nearbyint(maxX), std::nearbyint(maxY)};
  float frame = 0.0f;
  if (CSkeletonAnimState* skeleton = SkeletonOf(this, &frame)) {
    return Collision_Hooks.skeletonEllipse && Collision_Hooks.skeletonEllipse(skeleton, this, frame, rect);
  }
  return !Collision_Hooks.maskEllipse ||
         Collision_Hooks.maskEllipse(this, Collision_SpriteOf(this), m_imageIndex, rect, true);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
  RefreshBoundingBox(true);
  const bool integer = Collision_IntegerMode();
  const float minX = std::fmin(x1, x2), maxX = std::fmax(x1, x2);
  const float minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
  const float* b = m_bbox;
  if (integer) {
    if (minX >= b[2] + 1.0f || b[0] > maxX || minY >= b[3] + 1.0f || b[1] > maxY) return false;
  } else if (b[2] <= minX || b[0] > maxX || b[3] <= minY || b[1] > maxY) {
    return false;
  }
  if (m_instanceFlags & kGone) return false;
  // Puts the left end first, so the clipping below has to deal with one direction only.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // A vertical line gets slope 0; it has no x range to clip, so the value does not affect it.
  const float slope = x2 != x1 ? (y2 - y1) / (x2 - x1) : 0.0f;
  // Cuts the line to the box's x range. The line (0, 0) to (20, 10) against a left edge of 10 and,
  // in integer mode, a right edge of 15 now starts at (10, 5) and ends at (16, 8).
  if (b[0] > x1) {
    y1 = y1 + (b[0] - x1) * slope;
    x1 = b[0];
  }
  const float r = integer ? b[2] + 1.0f : b[2] - kEdge;
  // Uses the start point already moved above, so the order of these two cuts matters. y2 is set
  // before x2, because the condition needs the old end.
  if (x2 > r && x2 != x1) y2 = y1 + (r - x1) * slope;
  x2 = std::fmin(x2, r);
  // After the cut, a line with both ends above or both below the box cannot cross it. Without the
  // cut, a line that is high only outside the box would be judged wrongly.
  if (y1 < b[1] && y2 < b[1]) return false;
  if (integer ? (y1 >= b[3] + 1.0f && y2 >= b[3] + 1.0f) : (y1 > b[3] && y2 > b[3])) return false;
  CollisionSpriteData s{};
  if (!ShapeOf(this, &s)) return false;
  if (s.kind == COLLISION_ROTATED_RECTANGLE) {
    OrientedBox box;
    GetOrientedBox(&box);
    if (!box.OverlapsSegment(x1, y1, x2, y2)) return false;
  }
  if (!precise || !(m_instanceFlags & INSTANCE_PRECISE_SHAPE)) return true;
  // The later stages get the clipped line, not the one passed in.
  float line[4] = {x1, y1, x2, y2};
  float frame = 0.0f;
  if (CSkeletonAnimState* skeleton = SkeletonOf(this, &frame)) {
    return Collision_Hooks.skeletonLine && Collision_Hooks.skeletonLine(skeleton, this, frame, line);
  }
  if (integer) {
    for (float& v : line) v = std::nearbyint(v);
  }
  return !Collision_Hooks.maskLine ||
         Collision_Hooks.maskLine(this, Collision_SpriteOf(this), m_imageIndex, line, integer);
}

// ---------------------------------------------------------------------------
// Instance against instance

bool CInstance::CollisionSkeleton(CInstance* other, bool precise) {
  // Expects the skeleton on this instance; the other may have a skeleton, a mask or a plain box.
  // Neither instance is checked for being destroyed here, as Collision_Instance does that before
  // calling.
  RefreshBoundingBox(true);
  other->RefreshBoundingBox(true);
  const float add = Collision_IntegerMode() ? 1.0f : 0.0f;
  const float* A = m_bbox;
  const float* B = other->m_bbox;
  const float aRight = add > 0.0f ? A[2] + add : A[2] - kEdge;
  const float aBottom = add > 0.0f ? A[3] + add : A[3] - kEdge;
  if (B[0] >= aRight || A[0] >= B[2] + 1.0f || B[1] >= aBottom || A[1] >= B[3] + 1.0f) return false;
  CollisionSpriteData sb{};
  if (!ShapeOf(other, &sb)) return false;
  if (!precise) return true;
  float frameA = 0.0f, frameB = 0.0f;
  CSkeletonAnimState* skeletonA = SkeletonOf(this, &frameA);
  // Without a skeleton to pose, the box overlap found above is the answer.
  if (!skeletonA) return true;
  if (CSkeletonAnimState* skeletonB = SkeletonOf(other, &frameB)) {
    return Collision_Hooks.skeletonSkeleton &&
           Collision_Hooks.skeletonSkeleton(this, skeletonA, frameA, other, skeletonB, frameB);
  }
  // The other shape is not per-pixel, so the box result stands for it too.
  if (sb.kind != COLLISION_PRECISE) return true;
  return Collision_Hooks.skeletonMask &&
         Collision_Hooks.skeletonMask(
             this, skeletonA, frameA, other, Collision_SpriteOf(other),
             other->m_maskIndex >= 0 && sb.kind == COLLISION_SKELETON ? 0.0f : other->m_imageIndex);
}

// Whichever side has a skeleton takes over, with that side as the one asking; if both have one, a
// does. Other pairs go through boxes, oriented boxes and masks in turn.
bool Collision_Instance(CInstance* a, CInstance* b, bool refresh) {
  CollisionProfileScope profile("Collision_Instance");
  if (!a || !b || a == b || (a->m_instanceFlags & kGone) || (b->m_instanceFlags & kGone)) return false;
  if (a->CollidesBySkeleton()) return a->CollisionSkeleton(b, true);
  if (b->CollidesBySkeleton()) return b->CollisionSkeleton(a, true);
  // With refresh false the boxes are used as they stand, which lets a place test compare a probe
  // box it has just computed.
  if (refresh) {
    if (b->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(b, true);
    if (a->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(a, true);
  }
  const bool integer = Collision_IntegerMode();
  const float add = integer ? 1.0f : 0.0f;
  const float* A = a->m_bbox;
  const float* B = b->m_bbox;
  if (B[0] >= A[2] + add || A[0] >= B[2] + add || B[1] >= A[3] + add || A[1] >= B[3] + add) return false;
  CollisionSpriteData sa{}, sb{};
  if (!ShapeOf(a, &sa) || !ShapeOf(b, &sb)) return false;
  const bool anyPrecise = sa.kind == COLLISION_PRECISE || sb.kind == COLLISION_PRECISE;
  const bool rotated = a->m_imageAngle != 0.0f || b->m_imageAngle != 0.0f;
  // Turned shapes get the oriented test as well. For a per-pixel shape it is a cheap way to drop
  // pairs before the mask comparison.
  if (sa.kind == COLLISION_ROTATED_RECTANGLE || sb.kind == COLLISION_ROTATED_RECTANGLE || (anyPrecise && rotated)) {
    OrientedBox oa, ob;
    a->GetOrientedBox(&oa);
    b->GetOrientedBox(&ob);
    if (!oa.Overlaps(ob)) return false;
  }
  if (anyPrecise) {
    CollisionProfileScope precise("PreciseCollision");
    return !Collision_Hooks.maskInstance ||
           Collision_Hooks.maskInstance(a, Collision_SpriteOf(a), b, Collision_SpriteOf(b), integer);
  }
  if (integer) return true;
  // As in the rectangle test, the common part must reach a pixel centre. The slightly smaller
  // 0.49999 lets a part that begins exactly on a centre count: from 10.5 to 10.6 the ends give 10
  // and 11, so the pair meets.
  if (std::floor(std::fmax(A[0], B[0]) + 0.49999f) == std::floor(std::fmin(A[2], B[2]) + 0.5f)) return false;
  if (std::floor(std::fmax(A[1], B[1]) + 0.49999f) == std::floor(std::fmin(A[3], B[3]) + 0.5f)) return false;
  return true;
}
