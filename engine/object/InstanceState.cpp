// The saved-game record of an instance: written field by field in a fixed
// order, read back whole or not at all.
// Invariants: ReadState parses the complete record (variables included)
// before it changes anything, so a truncated or hostile record leaves the
// instance and the buffer position as they were; the bits that say which
// lists, layers and sequences hold the instance are never taken from the
// file, because the file cannot make those memberships true.
#include <cstring>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/ValueSerialise.h"
#include "engine/object/Collision.h"
#include "engine/value/GC.h"
#include "engine/value/OpenHashMap.h"

namespace {

// Bits that mirror membership of lists, layers and sequences; they keep the
// restored instance's values.
constexpr uint32_t kMembershipBits = INSTANCE_SKIP_CREATION | INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE |
                                     INSTANCE_OBJECT_CHANGED | INSTANCE_TRACK_ACTIVATION | INSTANCE_DRAWN_BY_SEQUENCE |
                                     INSTANCE_ON_OTHER_LAYER | INSTANCE_ON_KIND4_LAYER |
                                     INSTANCE_IN_DEPTH_LIST;

// Each scalar goes out as one four-byte write, so the record is a run of 32-bit words known by
// position alone; Reader::Get takes the same width back.
void Put32(IBuffer* b, const void* v) { b->WriteBytes(v, 4, 1); }
void PutI(IBuffer* b, int32_t v) { Put32(b, &v); }
void PutU(IBuffer* b, uint32_t v) { Put32(b, &v); }
void PutF(IBuffer* b, float v) { Put32(b, &v); }

// Failure is sticky: after the first short read Get stops touching the buffer and the getters
// return zero. ReadState can therefore parse a long run of fields and test ok once at the end.
struct Reader {
  IBuffer* buffer;
  bool ok = true;
  void Get(void* out) {
    if (ok && buffer->ReadBytes(out, 4, 1) != 4) ok = false;
  }
  int32_t I() {
    int32_t v = 0;
    Get(&v);
    return v;
  }
  uint32_t U() {
    uint32_t v = 0;
    Get(&v);
    return v;
  }
  float F() {
    float v = 0.0f;
    Get(&v);
    return v;
  }
};

// Holds a decoded variable between parsing and commit. ReadState either frees the value on failure
// or hands it to the instance's cell.
struct SavedVariable {
  int32_t id;
  RValue value;
};

}  // namespace

// The order of the writes is the format. ReadState mirrors it word for word, so a field added or
// moved here must change there too.
void CInstance::WriteState(IBuffer* b) {
  // The box is written straight from m_bbox, so a stale one has to be recomputed first.
  if (m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(this, true);
  PutI(b, m_id);
  PutU(b, m_instanceFlags);
  PutI(b, m_objectIndex);
  PutI(b, m_spriteIndex);
  PutF(b, m_imageIndex);
  PutF(b, m_imageSpeed);
  PutF(b, m_imageXScale);
  PutF(b, m_imageYScale);
  PutF(b, m_imageAngle);
  PutF(b, m_imageAlpha);
  PutU(b, m_imageBlend);
  PutI(b, m_maskIndex);
  PutF(b, m_depth);
  const float motion[13] = {m_x,     m_y,        m_xStart,           m_yStart,  m_xPrevious, m_yPrevious, m_direction,
                            m_speed, m_friction, m_gravityDirection, m_gravity, m_hspeed,    m_vspeed};
  for (float f : motion) PutF(b, f);
  // m_bbox holds left, top, right, bottom, but the record holds left, right, top, bottom. A box of
  // 10, 20, 30, 40 is written as 10, 30, 20, 40.
  PutF(b, m_bbox[0]);
  PutF(b, m_bbox[2]);
  PutF(b, m_bbox[1]);
  PutF(b, m_bbox[3]);
  // These two bits are already in the flag word above; on reading, the separate words decide.
  PutI(b, (m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
  PutI(b, (m_instanceFlags & INSTANCE_VISIBLE) ? 1 : 0);
  for (int32_t alarm : m_alarms) PutI(b, alarm);
  // The presence word tells the reader whether the thirteen path and timeline words follow.
  PutI(b, m_pathState ? 1 : 0);
  if (m_pathState) {
    const CPathAndTimeline& p = *m_pathState;
    PutI(b, p.pathIndex);
    PutF(b, p.pathPosition);
    PutF(b, p.pathPositionPrevious);
    PutF(b, p.pathSpeed);
    PutF(b, p.pathScale);
    PutF(b, p.pathOrientation);
    PutI(b, p.pathEndAction);
    PutF(b, p.pathXOffset);
    PutF(b, p.pathYOffset);
    PutI(b, p.timelineIndex);
    PutF(b, p.timelinePositionPrevious);
    PutF(b, p.timelinePosition);
    PutF(b, p.timelineSpeed);
  }
  PutI(b, m_layer);
  // Variables in the order of the map's cells.
  std::vector<std::pair<int32_t, const RValue*>> vars;
  // The variables are collected first because their count precedes them in the record. The
  // pointers are borrowed from the map, so nothing may change it before the loop below ends.
  for (ZqrMemberWalk walk(this); walk.Next();) vars.emplace_back(walk.Id(), walk.Cell());
  PutI(b, int32_t(vars.size()));
  for (const auto& [id, value] : vars) {
    PutI(b, id);
    RValue_Serialise(value, b);
  }
}

// Parses into locals, validates, then commits. On false the buffer is back at its starting
// position and the instance is untouched; on true the buffer stands just past the record.
bool CInstance::ReadState(IBuffer* b, bool link) {
  const int32_t start = b->position;
  Reader r{b};
  const int32_t id = r.I();
  const uint32_t flags = r.U();
  const int32_t objectIndex = r.I();
  const int32_t sprite = r.I();
  float image[6];
  for (float& f : image) f = r.F();
  const uint32_t blend = r.U();
  const int32_t mask = r.I();
  const float depth = r.F();
  float motion[13];
  for (float& f : motion) f = r.F();
  float box[4];  // left, right, top, bottom
  for (float& f : box) f = r.F();
  const int32_t persistent = r.I();
  const int32_t visible = r.I();
  int32_t alarms[INSTANCE_ALARM_COUNT];
  for (int32_t& a : alarms) a = r.I();
  const int32_t hasPath = r.I();
  CPathAndTimeline path;
  // A presence word other than 0 or 1 skips this block and is rejected by the check further down.
  if (hasPath == 1) {
    path.pathIndex = r.I();
    path.pathPosition = r.F();
    path.pathPositionPrevious = r.F();
    path.pathSpeed = r.F();
    path.pathScale = r.F();
    path.pathOrientation = r.F();
    path.pathEndAction = r.I();
    path.pathXOffset = r.F();
    path.pathYOffset = r.F();
    path.timelineIndex = r.I();
    path.timelinePositionPrevious = r.F();
    path.timelinePosition = r.F();
    path.timelineSpeed = r.F();
  }
  const int32_t layer = r.I();
  const int32_t count = r.I();
  // Each variable takes at least an id and a kind word.
  const int64_t left = int64_t(b->size) - int64_t(b->position);
  // The size test runs before reserve, so a huge count cannot cause a huge allocation: 100
  // variables need at least 800 bytes left. The product is taken in 64 bits so that it cannot
  // overflow.
  bool ok = r.ok && id >= 0 && (hasPath == 0 || hasPath == 1) && count >= 0 && int64_t(count) * 8 <= left;
  std::vector<SavedVariable> vars;
  if (ok) {
    vars.reserve(size_t(count));
    for (int32_t i = 0; i < count && ok; ++i) {
      SavedVariable v{r.I(), RValue{}};
      RValue_InitUndefined(&v.value);
      ok = r.ok && v.id >= 0 && RValue_Deserialise(&v.value, b);
      if (ok) vars.push_back(v);
    }
  }
  if (!ok) {
    for (SavedVariable& v : vars) RValue_Free(&v.value);
    b->position = start;
    return false;
  }

  m_id = id;
  // The record supplies the ordinary bits and the instance keeps its own membership bits.
  m_instanceFlags = (flags & ~kMembershipBits) | (m_instanceFlags & kMembershipBits);
  // The deactivated bit is held off while the object index is set; the second merge below brings
  // the saved one back.
  m_instanceFlags &= ~INSTANCE_DEACTIVATED;
  // Linking needs both the caller's wish and a record that was not deactivated.
  SetObjectIndex(objectIndex, link && !(flags & INSTANCE_DEACTIVATED));
  // Merged again so that membership bits as they stand after SetObjectIndex are the ones kept. The
  // dirty bit forces the box to be recomputed from the restored fields.
  m_instanceFlags = (flags & ~kMembershipBits) | (m_instanceFlags & kMembershipBits) | INSTANCE_BBOX_DIRTY;
  m_seenFrameCount = -1.0f;
  m_spriteIndex = sprite;
  m_imageIndex = image[0];
  m_imageSpeed = image[1];
  m_imageXScale = image[2];
  m_imageYScale = image[3];
  m_imageAngle = image[4];
  m_imageAlpha = image[5];
  m_imageBlend = blend;
  m_maskIndex = mask;
  m_depth = depth;
  // Same order as the motion array in WriteState. The fields are assigned directly, so direction,
  // speed and the two components come back exactly as saved instead of being derived from one
  // another.
  float* fields[13] = {&m_x,     &m_y,        &m_xStart,           &m_yStart,  &m_xPrevious, &m_yPrevious, &m_direction,
                       &m_speed, &m_friction, &m_gravityDirection, &m_gravity, &m_hspeed,    &m_vspeed};
  for (int i = 0; i < 13; ++i) *fields[i] = motion[i];
  m_bbox[0] = box[0];
  m_bbox[2] = box[1];
  m_bbox[1] = box[2];
  m_bbox[3] = box[3];
  m_instanceFlags = persistent ? (m_instanceFlags | INSTANCE_PERSISTENT) : (m_instanceFlags & ~INSTANCE_PERSISTENT);
  m_instanceFlags = visible ? (m_instanceFlags | INSTANCE_VISIBLE) : (m_instanceFlags & ~INSTANCE_VISIBLE);
  std::memcpy(m_alarms, alarms, sizeof(m_alarms));
  if (hasPath == 1) {
    SetPathIndex(path.pathIndex);
    SetPathPosition(path.pathPosition);
    SetPathPositionPrevious(path.pathPositionPrevious);
    SetPathSpeed(path.pathSpeed);
    SetPathScale(path.pathScale);
    SetPathOrientation(path.pathOrientation);
    SetPathEndAction(path.pathEndAction);
    SetPathXOffset(path.pathXOffset);
    SetPathYOffset(path.pathYOffset);
    SetTimelineIndex(path.timelineIndex);
    SetTimelinePositionPrevious(path.timelinePositionPrevious);
    SetTimelinePosition(path.timelinePosition);
    SetTimelineSpeed(path.timelineSpeed);
  }
  m_layer = layer;
  // The instance is the current owner while its variables are stored; the pop after the loop must
  // match this push.
  GCOwnerStack_Push(this);
  for (SavedVariable& v : vars) {
    // Whatever the cell held is freed before it is overwritten, or its contents would leak.
    RValue* cell = OwnVariable(v.id);
    RValue_Free(cell);
    *cell = v.value;  // ownership moves into the cell
    // The collector has to be told about an object reference stored by plain assignment.
    if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj) GC_WriteBarrier(this, cell->obj);
  }
  GCOwnerStack_Pop(1);
  // Done last, since the collision link depends on the position, mask and flags restored above.
  UpdateCollisionLink();
  return true;
}
