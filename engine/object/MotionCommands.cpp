// Motion commands: scripts moving the calling instance directly, by setting
// its motion vector, heading for a point, snapping, wrapping, jumping to a
// free place, stepping to contact or clear, bouncing, or sliding with
// move_and_collide; and the two box distances.
// Invariants: every position change goes through CInstance::SetPosition and
// every motion change through the setters, so the box, tree entry and the
// other half of the motion vector follow; arithmetic is single precision
// with the float pi; every loop has a fixed bound (100 tries, 35 angles,
// N unit steps, num_iterations parts), so a blocked path never hangs.
#include <cmath>

#include "engine/object/Collision.h"
#include "engine/object/CollisionQuery.h"
#include "engine/object/InstanceIterator.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/MotionBuiltins.h"
#include "engine/object/ObjectHooks.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Random.h"
#include "engine/value/ValueOps.h"
#include "engine/value/Variable.h"

namespace {

// The square root of one half. F_MoveAndCollide scales its sideways attempts by it, so a step of d
// forward plus an equal share at right angles still has length d.
constexpr float kMotionHalfSqrt2 = 0.70710677f;

// Raises for a self that is not an instance (a struct, or none).
bool MotionNeedInstance(CInstance* self) {
  if (Instance_IsInstance(self)) return true;
  Error_Raise("current self is not an instance");
  return false;
}

// With all set, any instance blocks the place; otherwise the test is Command_PlaceFree, used by
// the solid variants.
bool MotionFree(CInstance* self, float x, float y, bool all) {
  return all ? Command_PlaceEmpty(self, x, y, TARGET_ALL) : Command_PlaceFree(self, x, y);
}

// Steps for a maxdist: 1000 for none, else maxdist rounded half to even
// (clamped to the int range).
int32_t MotionStepCount(float maxdist) {
  if (maxdist <= 0.0f) return 1000;
  // 2.5 gives 2 steps and 3.5 gives 4; 0.4 gives 0, so the calling loop does not run.
  return Script_TruncateToInt32(std::nearbyint(double(maxdist)));
}

// The y axis points down the screen, hence the negated sine: direction 0 gives (1, 0) and
// direction 90 gives about (0, -1).
void MotionUnit(float direction, float* ux, float* uy) {
  const float a = direction * INSTANCE_DEG_TO_RAD;
  *ux = std::cos(a);
  *uy = -std::sin(a);
}

}  // namespace

// Tests the next place before moving there, so the instance ends on the last free place. With
// maxdist 5 and an obstacle met on the fourth step, it moves 3 units. An instance that starts
// blocked does not move.
void Instance_MoveContact(CInstance* self, float direction, float maxdist, bool all) {
  if (!MotionNeedInstance(self)) return;
  float ux, uy;
  MotionUnit(direction, &ux, &uy);
  if (!MotionFree(self, self->m_x, self->m_y, all)) return;
  const int32_t n = MotionStepCount(maxdist);
  for (int32_t i = 1; i <= n; ++i) {
    const float x = self->m_x + ux;
    const float y = self->m_y + uy;
    if (!MotionFree(self, x, y, all)) return;
    self->SetPosition(x, y);
  }
}

// The reverse order of Instance_MoveContact: it moves first and tests afterwards, because the
// start is known to be blocked. If no free place turns up within the step count, the instance
// stays where the last step left it.
void Instance_MoveOutside(CInstance* self, float direction, float maxdist, bool all) {
  if (!MotionNeedInstance(self)) return;
  float ux, uy;
  MotionUnit(direction, &ux, &uy);
  if (MotionFree(self, self->m_x, self->m_y, all)) return;
  const int32_t n = MotionStepCount(maxdist);
  for (int32_t i = 1; i <= n; ++i) {
    self->SetPosition(self->m_x + ux, self->m_y + uy);
    if (MotionFree(self, self->m_x, self->m_y, all)) return;
  }
}

// Turns the motion vector after a collision. The simple form flips the horizontal and vertical
// speeds; the advanced form estimates the slope of the surface by probing angles.
void Instance_MoveBounce(CInstance* self, bool advanced, bool all) {
  if (!MotionNeedInstance(self)) return;
  bool hit = false;
  if (!MotionFree(self, self->m_x, self->m_y, all)) {
    // An overlapping instance first goes back to its previous position, so that the probes below
    // start from there. The hit is remembered for the advanced form.
    self->SetPosition(self->m_xPrevious, self->m_yPrevious);
    hit = true;
  }
  const float x = self->m_x;
  const float y = self->m_y;
  if (!advanced) {
    const float h = self->m_hspeed;
    const float v = self->m_vspeed;
    // Three probes one step ahead: sideways alone, vertically alone, and both together.
    const bool freeH = MotionFree(self, x + h, y, all);
    const bool freeV = MotionFree(self, x, y + v, all);
    const bool freeD = MotionFree(self, x + h, y + v, all);
    // A blocked axis has its speed reversed: with speeds (4, 3) and a wall to the right the result
    // is (-4, 3). When each axis is free alone but the diagonal is not, the instance is meeting a
    // corner and both are reversed.
    if (!freeH) {
      self->SetHSpeed(-self->m_hspeed);
      if (!freeV) self->SetVSpeed(-self->m_vspeed);
    } else if (freeV) {
      if (!freeD) {
        self->SetHSpeed(-self->m_hspeed);
        self->SetVSpeed(-self->m_vspeed);
      }
    } else {
      self->SetVSpeed(-self->m_vspeed);
    }
    return;
  }
  // The heading is rounded to a multiple of ten degrees, the spacing of the probes: 47 becomes 50.
  const float d0 = std::nearbyint(self->m_direction / 10.0f) * 10.0f;
  const float s = self->m_speed;
  // Probes one step at the present speed along the given angle, measured from the position fixed
  // above.
  auto freeAt = [&](float angle) {
    float ux, uy;
    MotionUnit(angle, &ux, &uy);
    return MotionFree(self, x + s * ux, y + s * uy, all);
  };
  float a1 = d0;
  // Looks for the first free heading on the decreasing side, up to 350 degrees away. Each blocked
  // probe counts as a hit.
  for (int32_t i = 1; i <= 35; ++i) {
    a1 = d0 - 10.0f * float(i);
    if (freeAt(a1)) break;
    hit = true;
  }
  float a2 = d0;
  for (int32_t j = 1; j <= 35; ++j) {
    a2 = d0 + 10.0f * float(j);
    if (freeAt(a2)) {
      // Reached without a hit when the start was free and the nearest heading on both sides is
      // free too; there is nothing to bounce off, so the motion is left alone.
      if (!hit) return;
      break;
    }
    hit = true;
  }
  // The two free headings lie along the surface, and this mirrors the old heading about it. Moving
  // at 320 into a floor with 180 and 360 as the first free headings gives 180 + 360 + 180 - 320 =
  // 400, which is the angle 40.
  self->SetDirection(a1 + a2 + 180.0f - d0);
}

// ---------------------------------------------------------------------------
// Built-ins

void F_MotionSet(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2) || !MotionNeedInstance(self)) return;
  const float direction = ZqrGF(args, 0);
  const float speed = ZqrGF(args, 1);
  self->SetDirection(direction);
  self->SetSpeed(speed);
}

void F_MotionAdd(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2) || !MotionNeedInstance(self)) return;
  self->AddMotion(ZqrGF(args, 0), ZqrGF(args, 1));
}

void F_MoveTowardsPoint(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3) || !MotionNeedInstance(self)) return;
  const float x = ZqrGF(args, 0), y = ZqrGF(args, 1), speed = ZqrGF(args, 2);
  // The offset to the point is used as a temporary motion vector to fix the heading, and SetSpeed
  // then rescales it. From (10, 10) to (13, 14) the vector is (3, 4); speed 10 makes it (6, 8).
  self->SetHSpeed(x - self->m_x);
  self->SetVSpeed(y - self->m_y);
  self->SetSpeed(speed);
}

void F_MoveSnap(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2) || !MotionNeedInstance(self)) return;
  const float hsnap = ZqrGF(args, 0), vsnap = ZqrGF(args, 1);
  float x = self->m_x, y = self->m_y;
  // A snap of zero or less leaves that axis alone. With a snap of 16, 37 goes to 32; a tie goes to
  // the even multiple, so 40 also goes to 32.
  if (hsnap > 0.0f) x = std::nearbyint(x / hsnap) * hsnap;
  if (vsnap > 0.0f) y = std::nearbyint(y / vsnap) * vsnap;
  self->SetPosition(x, y);
}

void F_MoveWrap(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3) || !MotionNeedInstance(self)) return;
  const bool hor = ZqrGB(args, 0), vert = ZqrGB(args, 1);
  const float margin = ZqrGF(args, 2);
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return;
  const float width = float(*room.width), height = float(*room.height);
  if (hor) {
    float x = self->m_x;
    // The jump is the room width plus both margins. With width 640 and margin 16, -20 becomes 652,
    // still inside the right limit of 656, so the next test does not send it back.
    if (x < -margin) x = x + width + 2.0f * margin;
    if (x > width + margin) x = x - width - 2.0f * margin;
    self->SetPosition(x, self->m_y);
  }
  if (vert) {
    float y = self->m_y;
    if (y < -margin) y = y + height + 2.0f * margin;
    if (y > height + margin) y = y - height - 2.0f * margin;
    self->SetPosition(self->m_x, y);
  }
}

void F_MoveRandom(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2) || !MotionNeedInstance(self)) return;
  const int32_t hsnap = ZqrGI32(args, 0), vsnap = ZqrGI32(args, 1);
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return;
  double left = 0, right = *room.width, top = 0, bottom = *room.height;
  // Only asks whether the sprite index is known; the info it fills in is dropped. Without a hook
  // no sprite counts as existing.
  const auto exists = [](int32_t sprite) {
    InstanceSpriteInfo info;
    return Instance_Hooks.spriteInfo && Instance_Hooks.spriteInfo(sprite, &info);
  };
  // With a sprite or mask the range is narrowed so that the whole box, not just the origin, fits
  // the room. At x 100 with a box from 92 to 108 in a room 640 wide, x may run from 8 to 632.
  if (exists(self->m_spriteIndex) || exists(self->m_maskIndex)) {
    self->RefreshBoundingBox(true);
    const float* b = self->m_bbox;
    left = std::nearbyint(double(self->m_x - b[0]));
    right = std::nearbyint(double(float(*room.width) + self->m_x - b[2]));
    top = std::nearbyint(double(self->m_y - b[1]));
    bottom = std::nearbyint(double(float(*room.height) + self->m_y - b[3]));
  }
  const int32_t l = Script_TruncateToInt32(left), t = Script_TruncateToInt32(top);
  const int32_t spanX = Script_TruncateToInt32(right - left), spanY = Script_TruncateToInt32(bottom - top);
  for (int32_t attempt = 0; attempt < 100; ++attempt) {
    // An empty range gives its bound (a draw modulo 0 has no answer).
    int64_t rx = l + (spanX == 0 ? 0 : int64_t(int32_t(Random_Int(spanX))));
    int64_t ry = t + (spanY == 0 ? 0 : int64_t(int32_t(Random_Int(spanY))));
    // Floor rather than truncation keeps negative values on the lower multiple: with a snap of 16,
    // 45 gives 32 and -5 gives -16.
    if (hsnap > 0) rx = int64_t(std::floor(double(rx) / hsnap)) * hsnap;
    if (vsnap > 0) ry = int64_t(std::floor(double(ry) / vsnap)) * vsnap;
    // The place is tested after snapping. If all 100 draws are blocked, the instance stays where
    // it was.
    if (Command_PlaceFree(self, float(rx), float(ry))) {
      self->SetPosition(float(rx), float(ry));
      return;
    }
  }
}

void F_MoveContactSolid(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  // The last argument picks solid-only or all-instance blocking. The instance check is left to the
  // shared function, as it is in the five wrappers that follow.
  Instance_MoveContact(self, ZqrGF(args, 0), ZqrGF(args, 1), false);
}
void F_MoveContactAll(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  Instance_MoveContact(self, ZqrGF(args, 0), ZqrGF(args, 1), true);
}
void F_MoveOutsideSolid(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  Instance_MoveOutside(self, ZqrGF(args, 0), ZqrGF(args, 1), false);
}
void F_MoveOutsideAll(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  Instance_MoveOutside(self, ZqrGF(args, 0), ZqrGF(args, 1), true);
}
void F_MoveBounceSolid(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  Instance_MoveBounce(self, ZqrGB(args, 0), false);
}
void F_MoveBounceAll(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  Instance_MoveBounce(self, ZqrGB(args, 0), true);
}

namespace {

// The sliding move's state: the instance, its target, the limits and the
// handles met so far (in result).
struct MoveAndCollide {
  CInstance* self;
  RValue* target;
  RValue* result;
  // The position before the move began. The limits are measured from here, not from the latest
  // partial step.
  float x0, y0;
  float maxX, maxY;  // in force when 0 or more

  float LimitX(float x) const {
    // Written as a negated comparison so that NaN also means no limit. With x0 100 and maxX 5, a
    // candidate of 108 becomes 105.
    if (!(maxX >= 0.0f)) return x;
    return x < x0 - maxX ? x0 - maxX : (x > x0 + maxX ? x0 + maxX : x);
  }
  float LimitY(float y) const {
    if (!(maxY >= 0.0f)) return y;
    return y < y0 - maxY ? y0 - maxY : (y > y0 + maxY ? y0 + maxY : y);
  }
  // Whether something is met at (x, y); its handle goes to *met.
  bool Meets(float x, float y, RValue* met) { return Command_InstancePlaceHandle(self, x, y, target, met); }
  // Appends a handle unless an equal one is already listed, so an instance met by several
  // candidates is reported once.
  void Record(const RValue* met) {
    CountedArray* a = result->arr;
    const int32_t n = a ? a->length : 0;
    for (int32_t i = 0; i < n; ++i) {
      if (a->items[i].i64 == met->i64) return;
    }
    RValue_ArraySetElement(result, met, nullptr, n);
  }
  // Tries a candidate (limits applied): moves there when free, else records.
  bool TryMove(float x, float y) {
    // Clamping comes before the test, so the place tested is the place moved to. A candidate
    // clamped back to the current position still counts as a move when it is free.
    x = LimitX(x);
    y = LimitY(y);
    RValue met;
    met.flags = 0;
    RValue_InitReal(&met, TARGET_NOONE);
    const bool blocked = Meets(x, y, &met);
    if (!blocked) {
      RValue_Free(&met);
      self->SetPosition(x, y);
      return true;
    }
    Record(&met);
    RValue_Free(&met);
    return false;
  }
};

}  // namespace

// Splits the displacement into equal parts and tries each straight ahead, then along widening
// sideways candidates. The result is an array of the handles met on the way.
void F_MoveAndCollide(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!Instance_IsInstance(self)) {
    Error_Raise("Error:: move_and_collide::current self is not an instance");
    return;
  }
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  // The result becomes an empty array before the early returns below, so those yield an array too.
  RValue_Free(result);
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;

  const auto given = [&](int32_t i) { return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED; };
  const float dx = ZqrGF(args, 0), dy = ZqrGF(args, 1);
  const int32_t iterations = (argc >= 4 && given(3)) ? ZqrGI32(args, 3) : 4;
  float xoff = 0.0f, yoff = 0.0f, maxX = -1.0f, maxY = -1.0f;
  // The offsets are read as a pair, as are the limits below; an undefined member of a pair keeps
  // its default.
  if (argc >= 6) {
    if (given(4)) xoff = ZqrGF(args, 4);
    if (given(5)) yoff = ZqrGF(args, 5);
  }
  if (argc >= 8) {
    if (given(6)) maxX = ZqrGF(args, 6);
    if (given(7)) maxY = ZqrGF(args, 7);
  }
  RValue* obj = &args[2];
  // Self and other are replaced by real ids in the argument slot, which the queries below go on
  // using. A target of noone returns at once without moving.
  if (RValue_Kind(obj) == VALUE_REAL) {
    if (obj->real == TARGET_SELF) {
      RValue_SetReal(obj, self->m_id);
    } else if (obj->real == TARGET_OTHER) {
      if (Instance_IsInstance(other)) RValue_SetReal(obj, other->m_id);
    } else if (obj->real == TARGET_NOONE) {
      return;
    }
  }
  MoveAndCollide m{self, obj, result, self->m_x, self->m_y, maxX, maxY};
  {
    RValue met;
    met.flags = 0;
    RValue_InitReal(&met, TARGET_NOONE);
    // An instance that already overlaps the target does not move, and that overlap is not
    // recorded.
    const bool stuck = m.Meets(self->m_x, self->m_y, &met);
    RValue_Free(&met);
    if (stuck) return;
  }
  // Also keeps the division by len below away from zero.
  if (std::fabs(double(dx)) < ComparisonEpsilon && std::fabs(double(dy)) < ComparisonEpsilon) return;
  bool slide = false;
  float ox = 0.0f, oy = 0.0f;
  // Given offsets are reduced to a unit direction that replaces the two perpendicular ones when
  // sliding.
  if (xoff != 0.0f || yoff != 0.0f) {
    const float l = std::sqrt(xoff * xoff + yoff * yoff);
    ox = xoff / l;
    oy = yoff / l;
    slide = true;
  }
  const float len = std::sqrt(dx * dx + dy * dy);
  if (iterations <= 0) return;
  const float ux = dx / len, uy = dy / len;
  // A move of (8, 0) in 4 iterations has length 8 and parts of 2.
  const float part = len / float(iterations);
  float remaining = len;
  for (int32_t j = 0; j < iterations; ++j) {
    float d = part;
    // Sideways moves may use up several parts at once, so the last part can be shorter, or nothing
    // may be left.
    if (part > remaining) {
      if (remaining <= 0.0f) return;
      d = remaining;
    }
    const float x = self->m_x, y = self->m_y;
    if (m.TryMove(x + d * ux, y + d * uy)) {
      remaining -= d;
      continue;
    }
    bool moved = false;
    // Each round leans further sideways. The bound shrinks as parts are used, so late parts get
    // fewer attempts.
    for (int32_t k = 1; k <= iterations - j && !moved; ++k) {
      const float fk = float(k);
      const float s = d * kMotionHalfSqrt2;
      if (slide) {
        moved = m.TryMove(x + s * (ux + fk * ox), y + s * (uy + fk * oy));
      } else {
        // Tries one perpendicular, then the other. For direction (1, 0), d 2 and k 1 the
        // candidates are about (1.41, -1.41) and (1.41, 1.41), each 2 units long.
        moved = m.TryMove(x + s * (ux + fk * uy), y + s * (uy - fk * ux)) ||
                m.TryMove(x + s * (ux - fk * uy), y + s * (uy + fk * ux));
      }
      // A wider slide costs more of the distance: one found at k 3 with parts of 2 takes 6.
      if (moved) remaining -= fk * d;
    }
    // With the straight step and all sideways candidates blocked, the rest of the move is given
    // up.
    if (!moved) return;
  }
}

void F_DistanceToObject(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1) || !MotionNeedInstance(self)) return;
  const int32_t obj = ZqrGI32(args, 0);
  // Also the answer when no other live instance matches, and the cap on what is reported.
  float best = 1000000.0f;
  InstanceIterator it;
  InstanceIterator_Init(&it, obj, self, Instance_IsInstance(other) ? other : nullptr, false);
  for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) {
    // The caller itself is skipped, or a target that includes it would measure the caller against
    // itself.
    if (i == self || !Instance_IsInstance(i) || (i->m_instanceFlags & INSTANCE_NOT_LIVE)) continue;
    const float d = Instance_BoxDistance(self, i);
    if (d < best) best = d;
  }
  RValue_SetReal(result, best);
}

void F_DistanceToPoint(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2) || !MotionNeedInstance(self)) return;
  const double x = ZqrGF(args, 0), y = ZqrGR(args, 1);
  if (self->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(self, true);
  const float* b = self->m_bbox;
  // The gap to the nearest edge on each axis, zero between the edges. For a box from 10 to 20 on
  // both axes, the point (23, 24) has gaps 3 and 4 and the distance is 5; a point inside gives 0.
  const double dx = x < b[0] ? x - b[0] : (x > b[2] ? x - b[2] : 0.0);
  const double dy = y < b[1] ? y - b[1] : (y > b[3] ? y - b[3] : 0.0);
  RValue_SetReal(result, std::sqrt(dx * dx + dy * dy));
}
