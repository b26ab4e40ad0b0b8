// Bounding boxes of instances, the mask skeleton and the box distance.
// Invariants: a box is computed in single precision; in the integer mode
// its edges are whole numbers with right and bottom the last pixel inside;
// left <= right and top <= bottom for a sprite box; the stale flag is clear
// after every computation, valid or not, and an invalid box never reaches a
// tree.
#include <cmath>

#include "engine/object/Collision.h"
#include "engine/object/ObjectType.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/Error.h"

// Works out the box an instance occupies from its mask, sprite or skeleton, and measures the gap
// between two such boxes. RefreshBoundingBox first brings the mask skeleton up to date, then calls
// Compute_BoundingBox if the stale flag is set or an animated skeleton reports a change. Results
// live in the instance's m_bbox and flags, which the distance code reads after refreshing stale
// boxes. Sprite and skeleton facts come through this hook table, which starts empty, so hooks are
// tested before use.
CollisionHooks Collision_Hooks = {};

bool Collision_IntegerMode() { return GameOptions_Settings.collisionCompatibility; }

// A mask replaces the sprite for collision. The result can still be negative when neither is set;
// SpriteData turns that down.
int32_t Collision_SpriteOf(const CInstance* instance) {
  return instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex;
}

namespace {

// A negative index, an unset hook and a refusal by the hook all give false, so callers handle them
// alike as having no shape.
bool SpriteData(int32_t sprite, CollisionSpriteData* out) {
  return sprite >= 0 && Collision_Hooks.spriteData && Collision_Hooks.spriteData(sprite, out);
}

// Round to nearest, ties to even (the default rounding mode).
float Nearest(float v) { return std::nearbyint(v); }

// Fallback for an instance without a usable shape: a box of zero size at its position. It clears
// the stale flag itself because Compute_BoundingBox returns right after it.
void PointBox(CInstance* in) {
  in->m_bbox[0] = in->m_x;
  in->m_bbox[1] = in->m_y;
  in->m_bbox[2] = in->m_x;
  in->m_bbox[3] = in->m_y;
  in->m_instanceFlags &= ~(INSTANCE_PRECISE_SHAPE | INSTANCE_BBOX_DIRTY);
}

void ReleaseSkeleton(CSkeletonAnimState* state) {
  if (state && Instance_Hooks.skeletonRelease) Instance_Hooks.skeletonRelease(state);
}

}  // namespace

// ---------------------------------------------------------------------------
// Skeleton bookkeeping

CSkeletonAnimState* CInstance::UpdateMaskSkeleton() {
  CollisionSpriteData mask{};
  const bool bySkeleton = m_maskIndex >= 0 && SpriteData(m_maskIndex, &mask) && mask.kind == COLLISION_SKELETON;
  void* data =
      (bySkeleton && Collision_Hooks.spriteSkeletonData) ? Collision_Hooks.spriteSkeletonData(m_maskIndex) : nullptr;
  if (m_collisionSkeleton) {
    void* madeFrom = Collision_Hooks.skeletonData ? Collision_Hooks.skeletonData(m_collisionSkeleton) : nullptr;
    // The skeleton is kept only while the mask is skeletal and still uses the data it was made
    // from. Comparing data rather than mask indices also catches data replaced under the same
    // index.
    if (!bySkeleton || madeFrom != data) {
      ReleaseSkeleton(m_collisionSkeleton);
      m_collisionSkeleton = nullptr;
      m_instanceFlags |= INSTANCE_BBOX_DIRTY;
      UpdateCollisionLink();
    }
  }
  // Also reached just after the release above, so switching between two skeletal masks swaps the
  // skeleton in one call.
  if (bySkeleton && !m_collisionSkeleton && data && Collision_Hooks.skeletonFromData) {
    m_collisionSkeleton = Collision_Hooks.skeletonFromData(data);
    m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    UpdateCollisionLink();
  }
  return m_collisionSkeleton;
}

bool CInstance::CollidesBySkeleton() {
  CollisionSpriteData data{};
  // Any mask decides alone: a plain mask gives false even if the sprite itself is skeletal.
  if (m_maskIndex >= 0) return SpriteData(m_maskIndex, &data) && data.kind == COLLISION_SKELETON;
  return m_skeleton && SpriteData(m_spriteIndex, &data) && data.kind == COLLISION_SKELETON;
}

void CInstance::RefreshBoundingBox(bool updateTree) {
  // Must come before the flag test, since replacing the skeleton sets the stale flag.
  UpdateMaskSkeleton();
  if (m_instanceFlags & INSTANCE_BBOX_DIRTY) {
    Compute_BoundingBox(this, updateTree);
    return;
  }
  // An animated skeleton can change its bounds without anything marking the box stale, so a clear
  // flag is not enough here.
  if (!CollidesBySkeleton() || !Collision_Hooks.skeletonBoundsChanged) return;
  CSkeletonAnimState* skeleton = m_maskIndex >= 0 ? m_collisionSkeleton : m_skeleton;
  if (!skeleton) return;
  // A mask skeleton is always posed at frame 0, matching the frame Compute_BoundingBox uses for
  // it.
  const float frame = m_maskIndex >= 0 ? 0.0f : m_imageIndex + m_wrappedImageCycles;
  if (Collision_Hooks.skeletonBoundsChanged(skeleton, this, frame)) Compute_BoundingBox(this, updateTree);
}

// ---------------------------------------------------------------------------
// The box

bool Compute_BoundingBox(CInstance* in, bool updateTree) {
  CollisionProfileScope profile("Compute_BoundingBox");
  // Copied before the box is overwritten in place, because UpdateTreeEntry is given the previous
  // box.
  float old[4] = {in->m_bbox[0], in->m_bbox[1], in->m_bbox[2], in->m_bbox[3]};
  const bool integer = Collision_IntegerMode();
  float* box = in->m_bbox;

  CollisionSpriteData mask{};
  CollisionSpriteData own{};
  const bool haveMask = in->m_maskIndex >= 0 && SpriteData(in->m_maskIndex, &mask);
  CSkeletonAnimState* skeleton = nullptr;
  float frame = 0.0f;
  bool skeletonSource = false;
  if (haveMask && mask.kind == COLLISION_SKELETON) {
    skeleton = in->UpdateMaskSkeleton();
    skeletonSource = true;
  } else if (in->m_maskIndex < 0 && SpriteData(in->m_spriteIndex, &own) && own.skeletal &&
             own.kind == COLLISION_SKELETON) {
    skeleton = in->GetSkeletonInstance();
    frame = in->m_imageIndex + in->TakeWrappedImageCycles();
    skeletonSource = true;
  }

  if (skeletonSource) {
    float bounds[4];
    if (!skeleton || !Collision_Hooks.skeletonBounds || !Collision_Hooks.skeletonBounds(skeleton, in, frame, bounds)) {
      PointBox(in);
      return true;
    }
    // Copied only once the hook has succeeded. No rounding or last-pixel adjustment is applied
    // here, even in integer mode.
    for (int i = 0; i < 4; ++i) box[i] = bounds[i];
    in->m_instanceFlags |= INSTANCE_PRECISE_SHAPE;
  } else {
    CollisionSpriteData s{};
    const int32_t sprite = Collision_SpriteOf(in);
    if (!SpriteData(sprite, &s)) {
      PointBox(in);
      return true;
    }
    const float x = in->m_x, y = in->m_y;
    const float xs = in->m_imageXScale, ys = in->m_imageYScale;
    if (in->m_imageAngle == 0.0f) {
      if (s.nineSlice && Collision_Hooks.nineSliceBounds) {
        float nb[4];
        Collision_Hooks.nineSliceBounds(sprite, xs, ys, nb);
        box[0] = nb[0] + x;
        box[1] = nb[1] + y;
        box[2] = nb[2] + x;
        box[3] = nb[3] + y;
      } else {
        // Sprite edges are inclusive pixels, hence the + 1 in the width. With left 0, right 31,
        // origin 16, scale 2 and x 100, left is 68 and right is 68 + 2 * 32 = 132, stored as 131
        // in integer mode.
        float left = (s.left - float(s.xOrigin)) * xs + x;
        float right = left + xs * (s.right - s.left + 1.0f);
        float top = (s.top - float(s.yOrigin)) * ys + y;
        float bottom = top + ys * (s.bottom - s.top + 1.0f);
        if (integer) {
          left = Nearest(left);
          right = Nearest(right);
          top = Nearest(top);
          bottom = Nearest(bottom);
        }
        // A negative scale reverses the edges. This must precede the last-pixel step: with the
        // sprite above at scale -1 the edges are 116 and 84, giving 84 to 115; subtracting first
        // would give 83 to 116.
        if (left > right) std::swap(left, right);
        if (bottom < top) std::swap(top, bottom);
        if (integer) {
          right -= 1.0f;
          bottom -= 1.0f;
        }
        box[0] = left;
        box[1] = top;
        box[2] = right;
        box[3] = bottom;
      }
    } else {
      float x0, y0, x1, y1;
      if (s.nineSlice && Collision_Hooks.nineSliceBounds) {
        float nb[4];
        Collision_Hooks.nineSliceBounds(sprite, xs, ys, nb);
        x0 = nb[0];
        y0 = nb[1];
        // In integer mode the slice's far edges are taken as last pixels, so 1 is added to rotate
        // the full extent and removed again after rounding.
        x1 = nb[2] + (integer ? 1.0f : 0.0f);
        y1 = nb[3] + (integer ? 1.0f : 0.0f);
      } else {
        // Corners relative to the origin, before rotation. A negative scale may leave x0 above x1,
        // which the minima and maxima below absorb.
        x0 = xs * (std::fmin(s.left, s.right) - float(s.xOrigin));
        x1 = xs * (std::fmax(s.left, s.right) - float(s.xOrigin) + 1.0f);
        y0 = ys * (std::fmin(s.top, s.bottom) - float(s.yOrigin));
        y1 = ys * (std::fmax(s.top, s.bottom) - float(s.yOrigin) + 1.0f);
      }
      const float a = in->m_imageAngle * INSTANCE_DEG_TO_RAD;
      const float c = std::cos(a);
      const float sn = std::sin(a);
      // Each rotated corner is a sum of an x part and a y part that vary independently, so adding
      // their separate extremes covers all four corners. At 90 degrees, a 10 by 4 shape starting
      // at the origin spans about x to x + 4 and y - 10 to y.
      float left = x + std::fmin(c * x0, c * x1) + std::fmin(sn * y0, sn * y1);
      float right = x + std::fmax(c * x0, c * x1) + std::fmax(sn * y0, sn * y1);
      float top = y + std::fmin(c * y0, c * y1) - std::fmax(sn * x0, sn * x1);
      float bottom = y + std::fmax(c * y0, c * y1) - std::fmin(sn * x0, sn * x1);
      if (integer) {
        left = Nearest(left);
        top = Nearest(top);
        right = Nearest(right) - 1.0f;
        bottom = Nearest(bottom) - 1.0f;
      }
      box[0] = left;
      box[1] = top;
      box[2] = right;
      box[3] = bottom;
    }
    if (s.kind == COLLISION_PRECISE)
      in->m_instanceFlags |= INSTANCE_PRECISE_SHAPE;
    else
      in->m_instanceFlags &= ~INSTANCE_PRECISE_SHAPE;
  }

  // Cleared before the check below, so a box with a NaN or infinite edge is not recomputed and
  // reported again until something marks it stale.
  in->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  for (int i = 0; i < 4; ++i) {
    if (std::isfinite(box[i])) continue;
    if (in->m_object) {
      Error_Raise(
          "Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f left %f "
          "right %f\n",
          in->m_id, in->m_objectIndex, in->m_object->m_name ? in->m_object->m_name : "", double(box[1]), double(box[3]),
          double(box[0]), double(box[2]));
    } else {
      Error_Raise(
          "Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f left %f "
          "right %f\n",
          in->m_id, in->m_objectIndex, double(box[1]), double(box[3]), double(box[0]), double(box[2]));
    }
    // Leaves before the tree update, while m_bbox keeps the rejected values.
    return false;
  }
  if (updateTree) in->UpdateTreeEntry(old);
  return true;
}

// ---------------------------------------------------------------------------
// Distance

float Instance_BoxDistance(CInstance* a, CInstance* b) {
  // An instance measured against itself gives this large value too, not 0.
  if (!a || !b || a == b ||
      (a->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED))) {
    return 1000000.0f;
  }
  // Measuring can therefore change both instances' boxes and tree entries. Only the stale flag is
  // consulted, not skeleton animation.
  if (a->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(a, true);
  if (b->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(b, true);
  const float* A = a->m_bbox;
  const float* B = b->m_bbox;
  float dx = 0.0f, dy = 0.0f;
  // Each axis contributes its gap, or 0 where the boxes overlap or touch; the sign vanishes in the
  // squares. Gaps of -3 and 4 give 5. In integer mode neighbouring boxes ending at 31 and starting
  // at 32 are 1 apart.
  if (A[2] < B[0])
    dx = A[2] - B[0];
  else if (A[0] > B[2])
    dx = A[0] - B[2];
  if (A[3] < B[1])
    dy = A[3] - B[1];
  else if (A[1] > B[3])
    dy = A[1] - B[3];
  return std::sqrt(dx * dx + dy * dy);
}
