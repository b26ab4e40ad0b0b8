// Motion of instances: speed and direction, friction and gravity, path
// following and the path-and-timeline state.
// Invariants: every computation here is single precision with the float pi
// 3.1415927, so motion is bit-for-bit the same at every optimisation level;
// hspeed/vspeed and speed/direction are kept consistent by recomputing one
// pair whenever the other is written; a stored path position lies in 0..1.
#include <cmath>
#include <new>

#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"

namespace {

// Values within 1e-4 of a whole number become that number, so that motion
// along the axes does not drift by rounding noise.
float Snap(float v) {
  const float whole = std::round(v);
  // The comparison is strict, and infinities and NaN fail it, so they come back unchanged.
  return std::fabs(v - whole) < 0.0001f ? whole : v;
}

float Clamp01(float p) {
  if (!(p >= 0.0f)) return 0.0f;  // NaN included
  return p > 1.0f ? 1.0f : p;
}

const CPathAsset* PathOf(int32_t index) { return Instance_Hooks.pathGet ? Instance_Hooks.pathGet(index) : nullptr; }

float PathLength(const CPathAsset* path) {
  return Instance_Hooks.pathLength ? Instance_Hooks.pathLength(path) : 0.0f;
}

// The outputs are filled first, so with no hook installed the caller still reads the point 0, 0 at
// 100 percent speed.
void PathPoint(const CPathAsset* path, float position, float* x, float* y, float* speed) {
  *x = 0.0f;
  *y = 0.0f;
  *speed = 100.0f;
  if (Instance_Hooks.pathPoint) Instance_Hooks.pathPoint(path, position, x, y, speed);
}

}  // namespace

// ---------------------------------------------------------------------------
// Speed and direction

void CInstance::UpdateDirectionSpeed() {
  const float h = m_hspeed;
  const float v = m_vspeed;
  // With no horizontal part the heading is set exactly. When both parts are zero neither branch
  // runs, so a stopped instance keeps its last direction.
  if (h == 0.0f) {
    if (v > 0.0f) m_direction = 270.0f;
    else if (v < 0.0f) m_direction = 90.0f;
  } else {
    // Screen y grows downwards while directions run counter-clockwise, so the angle is negated: h
    // = 1, v = 1 gives d = 45 and direction 315. The fmod turns a value snapped up to 360 back
    // into 0.
    const float d = std::atan2(v, h) * (180.0f / INSTANCE_PI);
    m_direction = std::fmod(Snap(d <= 0.0f ? -d : 360.0f - d), 360.0f);
  }
  // The root is never negative, so a negative speed set earlier turns positive here, with the
  // direction recomputed to match.
  m_speed = Snap(std::sqrt(h * h + v * v));
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  UpdateCollisionLink();
}

void CInstance::UpdateHVSpeed() {
  const float a = m_direction * INSTANCE_DEG_TO_RAD;
  // Snapping removes the residue of the float pi: at direction 90 and speed 4 the cosine term is
  // about -2e-7 and becomes zero, leaving a purely vertical motion of -4.
  m_hspeed = Snap(std::cos(a) * m_speed);
  m_vspeed = Snap(-std::sin(a) * m_speed);
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  UpdateCollisionLink();
}

void CInstance::SetHSpeed(float value) {
  if (value == m_hspeed) return;
  m_hspeed = value;
  UpdateDirectionSpeed();
}

void CInstance::SetVSpeed(float value) {
  if (value == m_vspeed) return;
  m_vspeed = value;
  UpdateDirectionSpeed();
}

// A negative speed is stored as given: the direction stays and the components point the opposite
// way.
void CInstance::SetSpeed(float value) {
  if (value == m_speed) return;
  m_speed = value;
  UpdateHVSpeed();
}

void CInstance::SetDirection(float value) {
  // fmod keeps the sign of its input, so -90 becomes 270 after the correction, and 450 becomes 90.
  float d = std::fmod(value, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // A tiny negative remainder plus 360 rounds to 360 in single precision.
  if (d >= 360.0f || d == 0.0f) d = 0.0f;
  m_direction = d;
  UpdateHVSpeed();
}

void CInstance::SetPosition(float x, float y) {
  // With a skeleton present, even an unchanged position marks the box dirty and updates the
  // collision link.
  if (x == m_x && y == m_y && !m_skeleton) return;
  m_instanceFlags |= INSTANCE_BBOX_DIRTY;
  m_x = x;
  m_y = y;
  UpdateCollisionLink();
}

void CInstance::ApplyFrictionGravity() {
  const float f = m_friction;
  const float s = m_speed;
  if (f != 0.0f && s != 0.0f) {
    // Friction pulls the speed towards zero from either side. A negative friction accelerates
    // instead: speed 2 with friction -0.5 gives 2.5.
    const float next = s > 0.0f ? s - f : s + f;
    bool changed = false;
    // A step across zero stops the instance rather than reversing it: speed 0.3 with friction 0.5
    // would give -0.2 and is set to 0.
    if ((s > 0.0f && next < 0.0f) || (s < 0.0f && next > 0.0f)) {
      m_speed = 0.0f;
      changed = true;
    } else if (next != s) {
      m_speed = next;
      changed = true;
    }
    if (changed) UpdateHVSpeed();
  }
  const float g = m_gravity;
  // Gravity comes after friction because it adds to the components that friction has just
  // rewritten. At the default direction 270 the sine is -1, so vspeed grows by g, which is
  // downwards.
  if (g != 0.0f) {
    const float a = m_gravityDirection * INSTANCE_DEG_TO_RAD;
    m_hspeed += std::cos(a) * g;
    m_vspeed -= std::sin(a) * g;
    UpdateDirectionSpeed();
  }
}

// Adds a vector to the current motion: 3 towards 0 plus 4 towards 90 gives hspeed 3, vspeed -4 and
// speed 5.
void CInstance::AddMotion(float direction, float speed) {
  const float a = direction * INSTANCE_DEG_TO_RAD;
  m_hspeed += std::cos(a) * speed;
  m_vspeed -= std::sin(a) * speed;
  UpdateDirectionSpeed();
}

// ---------------------------------------------------------------------------
// Path and timeline state

CPathAndTimeline* CInstance::PathState() {
  if (!m_pathState) {
    void* block = MemoryManager_Allocate(sizeof(CPathAndTimeline), __FILE__, __LINE__, true);
    // The constructor is needed even though the block is cleared, since the indexes must start at
    // -1 and the timeline speed at 1.
    m_pathState = new (block) CPathAndTimeline();
  }
  return m_pathState;
}

void CInstance::SetPathIndex(int32_t index) { PathState()->pathIndex = index; }
void CInstance::SetPathPosition(float position) { PathState()->pathPosition = Clamp01(position); }
void CInstance::SetPathPositionPrevious(float position) { PathState()->pathPositionPrevious = Clamp01(position); }
void CInstance::SetPathSpeed(float speed) { PathState()->pathSpeed = speed; }
void CInstance::SetPathScale(float scale) { PathState()->pathScale = scale; }
void CInstance::SetPathOrientation(float degrees) { PathState()->pathOrientation = degrees; }
void CInstance::SetPathEndAction(int32_t action) { PathState()->pathEndAction = action; }
void CInstance::SetPathXOffset(float offset) { PathState()->pathXOffset = offset; }
void CInstance::SetPathYOffset(float offset) { PathState()->pathYOffset = offset; }
void CInstance::SetTimelineIndex(int32_t index) { PathState()->timelineIndex = index; }
void CInstance::SetTimelinePositionPrevious(float position) { PathState()->timelinePositionPrevious = position; }
void CInstance::SetTimelinePosition(float position) { PathState()->timelinePosition = position; }
void CInstance::SetTimelineSpeed(float speed) { PathState()->timelineSpeed = speed; }

// ---------------------------------------------------------------------------
// Path following

bool CInstance::PathStep() {
  CPathAndTimeline* st = m_pathState;
  if (!st) return false;
  const CPathAsset* path = PathOf(st->pathIndex);
  if (!path) return false;
  const float length = PathLength(path);
  // Written as a negation so that a NaN length is refused too; the length is a divisor below.
  if (!(length > 0.0f)) return false;

  const float o = st->pathOrientation * INSTANCE_DEG_TO_RAD;
  const float sinO = std::sin(o);
  const float cosO = std::cos(o);
  const float scale = st->pathScale;

  float px = 0.0f, py = 0.0f, factor = 100.0f;
  PathPoint(path, st->pathPosition, &px, &py, &factor);
  // The speed is in path units per step, so it is divided by the length and the scale. With length
  // 200, speed 4 and factor 100, scale 1 advances 0.02 and scale 2 advances 0.01.
  const float next = st->pathPosition + (factor / (scale * 100.0f)) * st->pathSpeed / length;
  // The stored position is clamped, while next keeps the overshoot for the end tests. The cases
  // below therefore start from exactly 0 or 1, and the overshoot is dropped.
  SetPathPosition(next);

  bool result = false;
  if (next >= 1.0f || next <= 0.0f) {
    result = st->pathSpeed != 0.0f;
    // Landing exactly on an end counts only when the speed points outwards, so an instance resting
    // there with speed 0 triggers neither flag.
    const bool backAtStart = next < 0.0f || (next == 0.0f && st->pathSpeed < 0.0f);
    const bool forwardAtEnd = next > 1.0f || (next == 1.0f && st->pathSpeed > 0.0f);
    switch (st->pathEndAction) {
      case PATH_END_STOP:
        if (backAtStart) SetPathPosition(0.0f);
        if (forwardAtEnd) SetPathPosition(1.0f);
        // The local path pointer stays in use, so the placement below still puts the instance on
        // the end point in this step.
        if (backAtStart || forwardAtEnd) SetPathIndex(-1);
        break;
      case PATH_END_RESTART:
        if (backAtStart) SetPathPosition(st->pathPosition + 1.0f);
        else if (forwardAtEnd) SetPathPosition(st->pathPosition - 1.0f);
        break;
      case PATH_END_CONTINUE: {
        float x0, y0, x1, y1, unused;
        PathPoint(path, 0.0f, &x0, &y0, &unused);
        PathPoint(path, 1.0f, &x1, &y1, &unused);
        // The start-to-end vector, rotated and scaled as in the placement, moves the offset so the
        // next lap begins where this one ended. For a path from 0, 0 to 100, 0, unrotated at scale
        // 1, a forward lap adds 100 to the x offset.
        const float dx = x1 - x0;
        const float dy = y1 - y0;
        const float rx = (dy * sinO + dx * cosO) * scale;
        const float ry = (dy * cosO - dx * sinO) * scale;
        if (backAtStart) {
          st->pathXOffset -= rx;
          st->pathYOffset -= ry;
          SetPathPosition(st->pathPosition + 1.0f);
        } else if (forwardAtEnd) {
          st->pathXOffset += rx;
          st->pathYOffset += ry;
          SetPathPosition(st->pathPosition - 1.0f);
        }
        break;
      }
      case PATH_END_REVERSE:
        if (backAtStart) {
          SetPathPosition(-st->pathPosition);
          // The sign is forced rather than flipped, so the speed points back into the path
          // whatever it was before.
          st->pathSpeed = std::fabs(st->pathSpeed);
        } else if (forwardAtEnd) {
          st->pathSpeed = -std::fabs(st->pathSpeed);
          SetPathPosition(2.0f - st->pathPosition);
        }
        break;
      default:
        SetPathPosition(1.0f);
        SetPathIndex(-1);
        break;
    }
  }

  // Placement: the path point relative to the path's origin, rotated and
  // scaled, then moved to where the path was placed.
  float x0 = 0.0f, y0 = 0.0f, unused = 0.0f;
  PathPoint(path, st->pathPosition, &px, &py, &factor);
  PathPoint(path, 0.0f, &x0, &y0, &unused);
  const float dx = px - x0;
  const float dy = py - y0;
  const float nx = (dy * sinO + dx * cosO) * scale + st->pathXOffset;
  const float ny = (dy * cosO - dx * sinO) * scale + st->pathYOffset;

  // The displacement is written as speed only to derive the direction. The speed is then zeroed,
  // so ordinary motion does not repeat the move that SetPosition makes.
  m_hspeed = nx - m_x;
  UpdateDirectionSpeed();
  m_vspeed = ny - m_y;
  UpdateDirectionSpeed();
  if (m_speed != 0.0f) {
    m_speed = 0.0f;
    UpdateHVSpeed();
  }
  SetPosition(nx, ny);
  return result;
}

void CInstance::StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative,
                          int32_t endAction) {
  // Written before the check, so a negative index ends the current path and leaves the rest of the
  // state alone.
  SetPathIndex(pathIndex);
  if (pathIndex < 0) return;
  const CPathAsset* path = PathOf(pathIndex);
  if (path && PathLength(path) > 0.0f) {
    SetPathSpeed(speed);
    // A negative speed travels the path backwards, from its end.
    const float start = speed >= 0.0f ? 0.0f : 1.0f;
    SetPathPosition(start);
    SetPathPositionPrevious(start);
    SetPathScale(scale);
    if (!(scale < 0.0f)) {
      SetPathOrientation(orientation);
      SetPathEndAction(endAction);
      // The offset is where the path's point at position 0 lands, so a relative path is shifted to
      // begin at the instance.
      if (relative) {
        SetPathXOffset(m_x);
        SetPathYOffset(m_y);
      } else {
        float x = 0.0f, y = 0.0f, factor = 0.0f;
        // The instance jumps to the end it starts from, but the offset is always the point at 0,
        // from which PathStep measures. For a path from 10, 20 to 110, 20 with negative speed, the
        // instance goes to 110, 20 and the offset is 10, 20.
        PathPoint(path, m_pathState->pathSpeed < 0.0f ? 1.0f : 0.0f, &x, &y, &factor);
        SetPosition(x, y);
        PathPoint(path, 0.0f, &x, &y, &factor);
        SetPathXOffset(x);
        SetPathYOffset(y);
      }
      return;
    }
  }
  // Reached for an absent path, one without positive length, or a negative scale. In the last case
  // speed, positions and scale have already been overwritten.
  SetPathIndex(-1);
}
