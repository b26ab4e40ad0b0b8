// Writing and reading saved rollback states. The record layout is fixed
// (fields in order, no names); only variables carry names, so a load can
// leave variables added after the save as they are.
// Invariant: the reader checks every count against the bytes left and every
// nesting level against ROLLBACK_MAX_DEPTH before it allocates or recurses.
#include "engine/net/rollback/RollbackState.h"

#include <algorithm>
#include <unordered_set>

#include "engine/net/rollback/RollbackInput.h"
#include "engine/net/rollback/RollbackVars.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectType.h"
#include "engine/room/Room.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/SequenceBase.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Random.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace {

// One of these bytes precedes an array body or a non-instance object body. First is followed by an
// id and then the body, Back by the id of an earlier body, Self by nothing, and Anonymous by a
// body that gets no id. The values are part of the saved layout, so writer and reader must change
// together.
constexpr uint8_t kRefFirst = 0;
constexpr uint8_t kRefBack = 1;
constexpr uint8_t kRefSelf = 2;
constexpr uint8_t kRefAnonymous = 3;
// Smallest encodings, for bounding counts by the bytes left.
constexpr size_t kMinValueBytes = 4;
// One byte at least for the name plus the 4-byte kind word of a value. The channel and point sizes
// below are built the same way: a name byte and three 4-byte words make 13, six floats make 24. If
// a record gains or loses a field, its minimum has to follow, or valid counts could be refused.
constexpr size_t kMinVariableBytes = 5;
constexpr size_t kMinChannelBytes = 13;
constexpr size_t kMinPointBytes = 24;

// Flag bits that record where the instance is listed (layer, collision
// tree, the depth and activation queues) or whether it is gone, not its
// state: never saved, and a load keeps the instance's own, so the flag and
// the list it describes cannot disagree.
constexpr uint32_t kPlacementFlags = INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE | INSTANCE_IN_DEPTH_LIST |
                                     INSTANCE_TRACK_ACTIVATION | INSTANCE_DESTROYED;

// Counts nested WriteValue or ReadValue calls. The destructor takes the level back on early
// returns and exceptions too, so siblings do not add up: an array of a thousand numbers goes one
// level below the array, not a thousand.
struct RollbackDepthGuard {
  explicit RollbackDepthGuard(int32_t* depth) : depth_(depth) { ++*depth_; }
  ~RollbackDepthGuard() { --*depth_; }
  int32_t* depth_;
};

// Keeps the collector's owner stack balanced when a read raises half-way.
struct RollbackOwnerGuard {
  explicit RollbackOwnerGuard(ZqrObjectBase* owner) { GCOwnerStack_Push(owner); }
  ~RollbackOwnerGuard() { GCOwnerStack_Pop(1); }
  // A copy would run the destructor a second time and pop an owner that somebody else pushed.
  RollbackOwnerGuard(const RollbackOwnerGuard&) = delete;
  RollbackOwnerGuard& operator=(const RollbackOwnerGuard&) = delete;
};

// The caller has already counted its own level, so a depth equal to ROLLBACK_MAX_DEPTH still
// passes and the next one is refused. True means the caller must give up at once.
bool RollbackTooDeep(int32_t depth) {
  if (depth <= ROLLBACK_MAX_DEPTH) return false;
  Error_Raise("Rollback state nests deeper than %d levels.", ROLLBACK_MAX_DEPTH);
  return true;
}

// Decides which instances get a record. One whose destruction is deferred is left out although it
// is still in the room's list.
bool RollbackIsManagedLive(const CInstance* i) {
  return (i->m_instanceFlags & INSTANCE_MANAGED) &&
         !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED));
}

// A method of its own for a function, as `method` makes one bound to a
// context: unbound methods are shared per function, so the bound self read
// next must not be stored into one of those. The stand-in context is
// replaced by the saved self.
void RollbackMakeBoundMethod(RValue* out, int32_t functionId, CInstance* current) {
  // Looked up on the first call and kept for later ones. With a negative index the result stays
  // undefined, which ReadObjectReference notices because the value is not a method object.
  static const int32_t methodIndex = BuiltinFunction_IndexOf("method");
  RValue_Free(out);
  RValue_InitUndefined(out);
  if (methodIndex < 0) return;
  RValue args[2];
  args[0].flags = args[1].flags = 0;
  RValue_NewStruct(&args[0]);
  RValue_InitRealFromInt(&args[1], functionId);
  RValue* argv[2] = {&args[0], &args[1]};
  BuiltinFunction_Call(current, current, out, 2, methodIndex, argv);
}

// Stores the object and reports the new edge from container to object to the collector. A null
// object creates no edge, and without a container there is no holder to report.
void RollbackStoreObject(ZqrObjectBase* container, RValue* out, ZqrObjectBase* object) {
  RValue_InitObject(out, object);
  if (container != nullptr && object != nullptr) GC_WriteBarrier(container, object);
}

}  // namespace

// ---- writing ------------------------------------------------------------------------------------

RollbackSerializer::RollbackSerializer(const std::vector<CInstance*>& instances) {
  // Maps an instance id to its place in the record order. With ids 100004 and 100009, a reference
  // to 100009 is saved as 1, which still has a meaning when a full load gives the instances new
  // ids. An empty list leaves the table empty, and references are then saved with their own index.
  for (size_t k = 0; k < instances.size(); ++k) positions_[instances[k]->m_id] = static_cast<int32_t>(k);
}

// Writes one fixed-order record that ReadInstance reads back field by field, with no tags to
// resynchronise on, so an added or moved field must change in both methods. The bounding box is
// refreshed before anything is written, so that the flags and the four box values describe the
// same moment.
bool RollbackSerializer::WriteInstance(RollbackWriter& w, CInstance* i) {
  if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) i->RefreshBoundingBox(true);
  w.U32(i->m_instanceFlags & ~kPlacementFlags);
  w.S32(i->m_objectIndex);
  w.S32(i->m_spriteIndex);
  w.F32(i->m_sequencePosition);
  w.F32(i->m_sequenceExtra);
  w.F32(i->m_sequenceSpeedFactor);
  w.F32(i->m_imageIndex);
  w.F32(i->m_imageSpeed);
  w.F32(i->m_imageXScale);
  w.F32(i->m_imageYScale);
  w.F32(i->m_imageAngle);
  w.F32(i->m_imageAlpha);
  w.U32(i->m_imageBlend);
  w.S32(i->m_maskIndex);
  w.F32(i->m_depth);
  for (float f : {i->m_x, i->m_y, i->m_xStart, i->m_yStart, i->m_xPrevious, i->m_yPrevious, i->m_direction, i->m_speed,
                  i->m_friction, i->m_gravityDirection, i->m_gravity, i->m_hspeed, i->m_vspeed})
    w.F32(f);
  // Record order left, right, top, bottom; the instance keeps left, top, right, bottom.
  w.F32(i->m_bbox[0]);
  w.F32(i->m_bbox[2]);
  w.F32(i->m_bbox[1]);
  w.F32(i->m_bbox[3]);
  // Written as a word of its own besides the flag bit. The reader applies this word after the
  // flags, so it has the last say on persistence.
  w.S32((i->m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
  for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) w.S32(i->m_alarms[a]);
  const CPathAndTimeline* p = i->m_pathState;
  // Tells the reader whether the thirteen path and timeline fields, 52 bytes, follow. Without a
  // path state the record continues directly with the 16-bit word below.
  w.S32(p ? 1 : 0);
  if (p) {
    w.S32(p->pathIndex);
    w.F32(p->pathPosition);
    w.F32(p->pathPositionPrevious);
    w.F32(p->pathSpeed);
    w.F32(p->pathScale);
    w.F32(p->pathOrientation);
    w.S32(p->pathEndAction);
    w.F32(p->pathXOffset);
    w.F32(p->pathYOffset);
    w.S32(p->timelineIndex);
    w.F32(p->timelinePositionPrevious);
    w.F32(p->timelinePosition);
    w.F32(p->timelineSpeed);
  }
  w.S16(static_cast<int16_t>(i->m_reserved));
  w.F32(i->m_seenFrameCount);
  // The place of the variable count is remembered and filled with zero, because the number is
  // known only after the variables are collected. An instance without a variable map keeps the
  // zero, which the reader takes as no variables.
  const size_t at = w.Position();
  w.S32(0);
  int32_t count = 0;
  if (RollbackVars_HasMap(i) && WriteVariables(w, i, i, &count)) w.PatchS32(at, count);
  return true;
}

bool RollbackSerializer::WriteVariables(RollbackWriter& w, CInstance* current, ZqrObjectBase* object, int32_t* count) {
  auto vars = RollbackVars_Collect(object);
  // Sorting by id makes the byte order independent of the order in which the variables were
  // collected. Without it two equal states could give different bytes and so different checksums.
  std::sort(vars.begin(), vars.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  *count = static_cast<int32_t>(vars.size());
  for (const auto& [id, cell] : vars) {
    w.Str(Variable_GetName(object, id));
    if (!WriteValue(w, current, cell)) return false;
  }
  return true;
}

// Gives an object the same tail as an instance record, a count followed by name and value pairs,
// so ReadVariables serves both. An object without a variable map costs only the zero count.
bool RollbackSerializer::WriteObjectVariables(RollbackWriter& w, CInstance* current, ZqrObjectBase* object) {
  const size_t at = w.Position();
  w.S32(0);
  if (!RollbackVars_HasMap(object)) return true;
  int32_t count = 0;
  if (!WriteVariables(w, current, object, &count)) return false;
  w.PatchS32(at, count);
  return true;
}

// Writes a kind word and then a payload whose form depends on the kind. Arrays and objects come
// back here for their contents, which is why the depth is counted in this method. False means the
// bytes written so far do not form a complete value and the whole block must be dropped.
bool RollbackSerializer::WriteValue(RollbackWriter& w, CInstance* current, const RValue* v) {
  RollbackDepthGuard guard(&depth_);
  if (RollbackTooDeep(depth_)) return false;
  const uint32_t kind = RValue_Kind(v);
  if (kind == VALUE_REF) {
    const int32_t index = RValue_RefIndex(v);
    // With a position table, a reference is kept only if it names an instance among the records,
    // and is written as that instance's position. Any other reference becomes undefined, because
    // the reader turns saved references into instance references and could not give the original
    // back.
    if (!positions_.empty()) {
      auto it = positions_.find(index);
      if (RValue_RefType(v) != REFTYPE_INSTANCE || it == positions_.end()) {
        w.S32(VALUE_UNDEFINED);
        return true;
      }
      w.U32(v->kind);
      w.S32(it->second);
      return true;
    }
    w.U32(v->kind);
    w.S32(index);
    return true;
  }
  // The whole kind word goes out, while the reader masks it with RVALUE_KIND_MASK before it
  // chooses a case.
  w.U32(v->kind);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      w.F64(v->real);
      return true;
    case VALUE_STRING:
      w.Str(RValue_StringText(v));
      return true;
    case VALUE_PTR:
    case VALUE_INT64:
      w.U64(v->bits);
      return true;
    case VALUE_INT32:
      w.S32(v->i32);
      return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      return true;
    case VALUE_ARRAY: {
      // A null array is saved as an anonymous body of length 0, so it comes back as an empty array
      // rather than a null one.
      if (v->arr == nullptr) {
        w.U8(kRefAnonymous);
        w.S32(0);
        return true;
      }
      // True means a tag alone was enough and no body follows. The array has its id before its
      // elements are written, so an array that contains itself ends in a back reference: First, id
      // n, length 1, then the element as kind word, Back, id n.
      if (WriteObjectReference(w, current, v->arr)) return true;
      const int32_t n = v->arr->length;
      w.S32(n);
      for (int32_t k = 0; k < n; ++k)
        if (!WriteValue(w, current, &v->arr->items[k])) return false;
      return true;
    }
    case VALUE_OBJECT:
      return WriteObject(w, current, v->obj);
    default:
      Error_Raise("Can't serialize RValue with kind=%d (%s).", static_cast<int32_t>(v->kind), RValue_KindName(v));
      return false;
  }
}

// Hands out ids in the order objects are first met and writes the tag for this occurrence.
// Returning false obliges the caller to write the body next. The table lasts as long as the
// serializer, so a struct shared by two instances has its body in the first record only, and both
// variables lead to one object again after the load.
bool RollbackSerializer::WriteObjectReference(RollbackWriter& w, CInstance* current, const void* object) {
  if (object == current) {
    w.U8(kRefSelf);
    return true;
  }
  auto it = refs_.find(object);
  if (it != refs_.end()) {
    w.U8(kRefBack);
    w.S32(it->second);
    return true;
  }
  const int32_t id = nextRefId_++;
  w.U8(kRefFirst);
  w.S32(id);
  refs_.emplace(object, id);
  return false;
}

bool RollbackSerializer::WriteObject(RollbackWriter& w, CInstance* current, ZqrObjectBase* object) {
  // The leading word is 1 for null, and nothing comes after it then. Otherwise it is 0 and the
  // object's kind follows.
  w.S32(object == nullptr ? 1 : 0);
  if (object == nullptr) return true;
  const int32_t kind = object->m_kind;
  w.S32(kind);
  // Instances are named, not copied, since they have records of their own and following them from
  // here would pull whole instances into a variable. The instance being written appears as -1, so
  // it resolves to the instance being read whatever id that has. The object index serves the error
  // text when the instance cannot be found.
  if (kind == OBJECT_KIND_INSTANCE) {
    auto* instance = static_cast<CInstance*>(object);
    w.S32(instance == current ? -1 : instance->m_id);
    w.S32(instance->m_objectIndex);
    return true;
  }
  if (WriteObjectReference(w, current, object)) return true;
  // The function index and the self flag come directly after the reference id, because the reader
  // needs both before it can create the method. A bound self that is not an object is recorded as
  // no self.
  if (kind == OBJECT_KIND_METHOD) {
    auto* method = static_cast<CScriptRef*>(object);
    RValue callee;
    RValue_InitObject(&callee, object);
    w.S32(Method_GetFunctionIndex(&callee));
    const bool hasSelf = RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj != nullptr;
    w.S32(hasSelf ? 1 : 0);
    if (hasSelf && !WriteValue(w, current, &method->m_boundSelf)) return false;
  } else if (kind == OBJECT_KIND_SEQ_CURVE) {
    // Channels are written in place, without kind word, reference tag or variables, and the same
    // holds for the points inside a channel. Only the curve's own variables follow, through the
    // shared call at the end.
    auto* curve = static_cast<CAnimCurve*>(object);
    w.Str(curve->name);
    w.S32(curve->channelCount);
    w.S32(curve->createdInIde ? 1 : 0);
    for (int32_t c = 0; c < curve->channelCount; ++c)
      if (!WriteCurveChannel(w, current, curve->channels[c])) return false;
  } else if (kind == OBJECT_KIND_SEQ_CHANNEL) {
    if (!WriteCurveChannel(w, current, static_cast<CAnimCurveChannel*>(object))) return false;
  } else if (kind == OBJECT_KIND_SEQ_POINT) {
    if (!WriteCurvePoint(w, current, static_cast<CCurvePoint*>(object))) return false;
  }
  return WriteObjectVariables(w, current, object);
}

bool RollbackSerializer::WriteCurveChannel(RollbackWriter& w, CInstance* current, CAnimCurveChannel* channel) {
  // A missing channel is written with the fields of an empty one, so the channel count still
  // matches and the reader needs no special case. It loads as a real channel without points.
  if (channel == nullptr) {
    w.Str("");
    w.S32(0);
    w.S32(0);
    w.S32(0);
    return true;
  }
  w.Str(channel->name);
  w.S32(channel->type);
  w.S32(channel->iterations);
  w.S32(channel->pointCount);
  for (int32_t k = 0; k < channel->pointCount; ++k)
    if (!WriteCurvePoint(w, current, channel->points[k])) return false;
  return true;
}

bool RollbackSerializer::WriteCurvePoint(RollbackWriter& w, CInstance*, CCurvePoint* point) {
  // A missing point takes the values of a default-constructed one, which keeps the 24 bytes per
  // point that the reader counts on.
  CCurvePoint empty;
  const CCurvePoint* p = point ? point : &empty;
  for (float f : {p->posx, p->value, p->inHandleX, p->inHandleY, p->outHandleX, p->outHandleY}) w.F32(f);
  return true;
}

// ---- reading ------------------------------------------------------------------------------------

RollbackDeserializer::RollbackDeserializer(std::vector<int32_t> ids) : ids_(std::move(ids)) {}

// Overwrites an instance from one record. isNew says that it was just created and still needs its
// object index, joinLists that it belongs to the room rather than standing apart. Values are
// stored group by group as the reads succeed, so after a false return the instance may be partly
// loaded and must not be used as restored.
bool RollbackDeserializer::ReadInstance(RollbackReader& r, CInstance* i, bool isNew, bool joinLists) {
  uint32_t flags = 0;
  int32_t objectIndex = 0;
  if (!r.U32(&flags) || !r.S32(&objectIndex)) return false;
  if (isNew && joinLists) {
    if (!Object_Exists(objectIndex)) {
      Error_Raise("Rollback state names object %d, which does not exist (malformed input?).", objectIndex);
      return false;
    }
    // Comes before the flags are merged: placement bits that the instance has gained by then are
    // its own and survive the merge below. The second argument tells whether the saved instance
    // was active.
    i->SetObjectIndex(objectIndex, !(flags & INSTANCE_DEACTIVATED));
  } else if (isNew) {
    // Detached: the index alone, so the instance joins no list or tree.
    i->m_objectIndex = objectIndex;
  }
  // The instance was marked for deferred destruction after the save and the saved flags revive it,
  // so it no longer counts as pending: a counter of 2 becomes 1. This must precede the flag
  // assignment, which erases the old bit, and the test against zero keeps the counter from going
  // negative.
  if ((i->m_instanceFlags & INSTANCE_DESTROY_DEFERRED) && !(flags & INSTANCE_DESTROY_DEFERRED) &&
      Instance_PendingManagedDestroys > 0)
    --Instance_PendingManagedDestroys;
  // The record's word is masked as well, so a damaged block cannot claim that the instance is on a
  // layer or in a list.
  i->m_instanceFlags = (flags & ~kPlacementFlags) | (i->m_instanceFlags & kPlacementFlags);
  float f[12];
  int32_t sprite = 0, mask = 0;
  uint32_t blend = 0;
  // Nine floats lie between the sprite and the blend colour, in the order WriteInstance wrote
  // them. They are read as one run, so the writer must keep them adjacent.
  if (!r.S32(&sprite) || !r.Raw(f, sizeof(f[0]) * 9) || !r.U32(&blend) || !r.S32(&mask)) return false;
  i->m_spriteIndex = sprite;
  i->m_sequencePosition = f[0];
  i->m_sequenceExtra = f[1];
  i->m_sequenceSpeedFactor = f[2];
  i->m_imageIndex = f[3];
  i->m_imageSpeed = f[4];
  i->m_imageXScale = f[5];
  i->m_imageYScale = f[6];
  i->m_imageAngle = f[7];
  i->m_imageAlpha = f[8];
  i->m_imageBlend = blend;
  i->m_maskIndex = mask;
  // Eighteen floats in one run: depth in g[0], the thirteen motion values in g[1] to g[13], and
  // the box in g[14] to g[17]. Adding a motion value shifts the box indexes and changes the array
  // size.
  float g[18];
  if (!r.Raw(g, sizeof(g))) return false;
  i->m_depth = g[0];
  float* motion[] = {&i->m_x,         &i->m_y,         &i->m_xStart, &i->m_yStart,   &i->m_xPrevious,
                     &i->m_yPrevious, &i->m_direction, &i->m_speed,  &i->m_friction, &i->m_gravityDirection,
                     &i->m_gravity,   &i->m_hspeed,    &i->m_vspeed};
  for (int k = 0; k < 13; ++k) *motion[k] = g[1 + k];
  i->m_bbox[0] = g[14];
  i->m_bbox[2] = g[15];
  i->m_bbox[1] = g[16];
  i->m_bbox[3] = g[17];
  int32_t persistent = 0, hasPath = 0;
  int32_t alarms[INSTANCE_ALARM_COUNT];
  if (!r.S32(&persistent) || !r.Raw(alarms, sizeof(alarms)) || !r.S32(&hasPath)) return false;
  if (persistent)
    i->m_instanceFlags |= INSTANCE_PERSISTENT;
  else
    i->m_instanceFlags &= ~INSTANCE_PERSISTENT;
  std::copy(alarms, alarms + INSTANCE_ALARM_COUNT, i->m_alarms);
  if (hasPath) {
    // The complete path block is read into locals before the path state is touched, so input that
    // ends inside it leaves the old path values unmixed.
    int32_t pathIndex = 0, endAction = 0, timeline = 0;
    float a[5], b[2], c[3];
    if (!r.S32(&pathIndex) || !r.Raw(a, sizeof(a)) || !r.S32(&endAction) || !r.Raw(b, sizeof(b)) || !r.S32(&timeline) ||
        !r.Raw(c, sizeof(c)))
      return false;
    CPathAndTimeline* p = i->PathState();
    p->pathIndex = pathIndex;
    i->SetPathPosition(a[0]);
    i->SetPathPositionPrevious(a[1]);
    p->pathSpeed = a[2];
    p->pathScale = a[3];
    p->pathOrientation = a[4];
    p->pathEndAction = endAction;
    p->pathXOffset = b[0];
    p->pathYOffset = b[1];
    p->timelineIndex = timeline;
    p->timelinePositionPrevious = c[0];
    p->timelinePosition = c[1];
    p->timelineSpeed = c[2];
  }
  int16_t mouse = 0;
  float lastImage = 0.0f;
  if (!r.S16(&mouse) || !r.F32(&lastImage)) return false;
  i->m_reserved = mouse;
  i->m_seenFrameCount = lastImage;
  return ReadVariables(r, i, i);
}

// Reads the count and then that many name and value pairs into an instance or object. The count is
// checked first, so a damaged one fails here instead of starting a huge loop: with 40 bytes left
// at most 8 variables of 5 bytes fit, and 9 are refused.
bool RollbackDeserializer::ReadVariables(RollbackReader& r, CInstance* current, ZqrObjectBase* object) {
  int32_t count = 0;
  if (!r.S32(&count)) return false;
  if (!r.CountFits(count, kMinVariableBytes)) {
    Error_Raise("Rollback state holds %d variables where the block cannot (malformed input?).", count);
    return false;
  }
  for (int32_t k = 0; k < count; ++k)
    if (!ReadVariable(r, current, object)) return false;
  return true;
}

bool RollbackDeserializer::ReadVariable(RollbackReader& r, CInstance* current, ZqrObjectBase* object) {
  std::string name;
  if (!r.Str(&name)) return false;
  RValue v;
  RValue_InitUndefined(&v);
  v.flags = 0;
  // Marks where this variable's entries begin in the pending list, so the loops below look only at
  // references met while reading this value.
  const size_t pendingBefore = pending_.size();
  const bool ok = ReadValue(r, current, object, &v);
  if (ok) {
    RValue* cell = object->SetNamedValue(name.c_str(), &v, RVALUE_FLAG_ALL_PROPERTIES);
    // A pending instance reference read into v now lives in the cell.
    for (size_t k = pendingBefore; k < pending_.size(); ++k)
      if (pending_[k].slot == &v) pending_[k].slot = cell;
  }
  // On failure an entry may still point at the local v, which is about to go out of scope. Its
  // slot is cleared so that ResolvePendingInstances does not write through it.
  for (size_t k = pendingBefore; k < pending_.size(); ++k)
    if (pending_[k].slot == &v) pending_[k].slot = nullptr;
  RValue_Free(&v);
  return ok;
}

bool RollbackDeserializer::ReadValue(RollbackReader& r, CInstance* current, ZqrObjectBase* container, RValue* out) {
  // The result starts as undefined, so the caller can free it after an early failure without
  // knowing how far the read came.
  RValue_InitUndefined(out);
  out->flags = 0;
  RollbackDepthGuard guard(&depth_);
  if (RollbackTooDeep(depth_)) return false;
  int32_t word = 0;
  if (!r.S32(&word)) return false;
  const uint32_t kind = static_cast<uint32_t>(word) & RVALUE_KIND_MASK;
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
      double d = 0.0;
      if (!r.F64(&d)) return false;
      out->real = d;
      break;
    }
    case VALUE_STRING: {
      std::string text;
      if (!r.Str(&text)) return false;
      RValue_InitString(out, text.c_str());
      break;
    }
    case VALUE_PTR:
    case VALUE_INT64: {
      uint64_t bits = 0;
      if (!r.U64(&bits)) return false;
      out->bits = bits;
      break;
    }
    case VALUE_INT32: {
      int32_t i32 = 0;
      if (!r.S32(&i32)) return false;
      // The full 64 bits are cleared first, so the upper half holds nothing left over from earlier
      // contents.
      out->i64 = 0;
      out->i32 = i32;
      break;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      break;
    case VALUE_REF: {
      int32_t index = 0;
      if (!r.S32(&index)) return false;
      // With an id table the saved number is a position: for ids 100004 and 100009, position 1
      // gives 100009, while 2 or a negative number is refused. Without a table the number is used
      // as it stands.
      if (!ids_.empty()) {
        const int32_t n = static_cast<int32_t>(ids_.size());
        if (index < 0 || index >= n) {
          Error_Raise(
              "Instance mapping is enabled but we tried to deserialise an out of range index. %d is not in "
              "[0, %d].",
              index, n);
          return false;
        }
        index = ids_[static_cast<size_t>(index)];
      }
      RValue_InitRef(out, REFTYPE_INSTANCE, index);
      out->flags = 0;
      return true;
    }
    case VALUE_ARRAY: {
      bool done = false;
      // Leaves an array in out, either new and still empty or, when done is set, one that was read
      // earlier. A finished array has no length or elements here, so reading on would consume the
      // next value's bytes.
      if (!ReadObjectReference(r, current, container, OBJECT_KIND_ARRAY, out, &done)) return false;
      if (done) return true;
      int32_t length = 0;
      if (!r.S32(&length)) return false;
      if (!r.CountFits(length, kMinValueBytes)) {
        Error_Raise("Rollback state holds an array of %d values where the block cannot (malformed input?).", length);
        return false;
      }
      CountedArray* array = out->arr;
      if (length > 0 && !Array_SetLength(array, length)) return false;
      // Names the array's holder as the current owner while its elements are read. The guard also
      // covers an exception part-way through.
      RollbackOwnerGuard owner(array->holder);
      bool ok = true;
      for (int32_t k = 0; k < length && ok; ++k) {
        RValue element;
        // A good element is moved into the array bit by bit and therefore not freed afterwards,
        // since the array slot now owns what it holds. A failed element is freed here because
        // nobody else has it.
        ok = ReadValue(r, current, array->holder, &element);
        if (!ok) RValue_Free(&element);
        // The items block does not move: the array reaches its length before
        // the first element is read and nothing else resizes it.
        else
          array->items[k] = element;
        // An instance reference that waited on the local element is pointed at its final slot, or
        // at nothing if the read failed, before the local disappears.
        for (Pending& p : pending_)
          if (p.slot == &element) p.slot = ok ? &array->items[k] : nullptr;
      }
      return ok;
    }
    case VALUE_OBJECT:
      return ReadObject(r, current, container, out);
    default:
      Error_Raise("Invalid RValue in deserialisation.");
      return false;
  }
  // For plain numbers the kind is set last, so out stays undefined until the payload has really
  // been read.
  out->kind = static_cast<uint32_t>(word) & RVALUE_KIND_MASK;
  return true;
}

bool RollbackDeserializer::ReadObject(RollbackReader& r, CInstance* current, ZqrObjectBase* container, RValue* out) {
  int32_t isNull = 0, kind = 0;
  if (!r.S32(&isNull)) return false;
  if (isNull != 0) {
    RollbackStoreObject(container, out, nullptr);
    return true;
  }
  if (!r.S32(&kind)) return false;
  if (kind == OBJECT_KIND_INSTANCE) {
    int32_t id = 0, objectIndex = 0;
    if (!r.S32(&id) || !r.S32(&objectIndex)) return false;
    if (id == -1) {
      RollbackStoreObject(container, out, current);
      return true;
    }
    CInstance* found = InstanceIdMap_Find(id);
    // The instance may belong to a record that has not been read yet. The value is null for now,
    // and the slot is noted with the id so that it can be filled in after the last record. The
    // slot can be a caller's temporary, which is why ReadVariable and the array loop redirect
    // entries.
    if (found != nullptr && !(found->m_instanceFlags & INSTANCE_DESTROYED)) {
      RollbackStoreObject(container, out, found);
    } else {
      RollbackStoreObject(container, out, nullptr);
      pending_.push_back({out, id, objectIndex});
    }
    return true;
  }
  bool done = false;
  if (!ReadObjectReference(r, current, container, kind, out, &done)) return false;
  if (done) return true;
  ZqrObjectBase* object = out->obj;
  // Methods have no branch because their body was consumed together with the reference, and
  // structs consist of variables alone. What remains for all of them is the variable list.
  if (kind == OBJECT_KIND_SEQ_CURVE) {
    if (!ReadCurve(r, object)) return false;
  } else if (kind == OBJECT_KIND_SEQ_CHANNEL) {
    if (!ReadChannelBody(r, static_cast<CAnimCurveChannel*>(object))) return false;
  } else if (kind == OBJECT_KIND_SEQ_POINT) {
    if (!ReadPointBody(r, static_cast<CCurvePoint*>(object))) return false;
  }
  return ReadVariables(r, current, object);
}

// Reads the reference tag and puts an array or object into out. When done is true the value is
// complete, and when it is false the caller must read the body that follows. A method is the
// exception: its function and bound self are read here, since it cannot be created without them.
bool RollbackDeserializer::ReadObjectReference(RollbackReader& r, CInstance* current, ZqrObjectBase* container,
                                               int32_t kind, RValue* out, bool* done) {
  uint8_t refKind = 0;
  if (!r.U8(&refKind)) return false;
  *done = false;
  switch (refKind) {
    case kRefFirst: {
      int32_t refId = 0;
      if (!r.S32(&refId)) return false;
      if (kind == OBJECT_KIND_METHOD) {
        int32_t functionId = 0, hasSelf = 0;
        if (!r.S32(&functionId) || !r.S32(&hasSelf)) return false;
        if (hasSelf != 0)
          RollbackMakeBoundMethod(out, functionId, current);
        else
          Method_MakeUnbound(out, functionId, current, current);
        if (RValue_Kind(out) != VALUE_OBJECT || out->obj == nullptr || out->obj->m_kind != OBJECT_KIND_METHOD) {
          Error_Raise("No idea how to create OBJECT_KIND=%d.", kind);
          return false;
        }
        if (container != nullptr) GC_WriteBarrier(container, out->obj);
        // Entered before the self is read: the self may refer back to it.
        refs_[refId] = {kind, out->obj};
        if (hasSelf != 0) {
          auto* method = static_cast<CScriptRef*>(out->obj);
          RValue self;
          if (!ReadValue(r, current, out->obj, &self)) {
            RValue_Free(&self);
            return false;
          }
          {
            RollbackOwnerGuard owner(out->obj);
            RValue_Assign(&method->m_boundSelf, &self);
          }
          RValue_Free(&self);
        }
        return true;
      }
      if (!CreateObjectOfKind(kind, out)) return false;
      // Arrays are left out because out then holds a CountedArray pointer, not an object the
      // barrier could take.
      if (container != nullptr && kind != OBJECT_KIND_ARRAY) GC_WriteBarrier(container, out->obj);
      // Entered before the body is read, so a struct or array that refers to itself finds its own
      // entry. Objects are stored from a ZqrObjectBase pointer and must be cast back to exactly
      // that type, since the table keeps only a void pointer.
      refs_[refId] = {kind, kind == OBJECT_KIND_ARRAY ? static_cast<void*>(out->arr) : static_cast<void*>(out->obj)};
      return true;
    }
    case kRefBack: {
      int32_t refId = 0;
      if (!r.S32(&refId)) return false;
      auto it = refs_.find(refId);
      // A back reference must name an object of the kind the value expects.
      const bool wantArray = kind == OBJECT_KIND_ARRAY;
      // Only array against object is compared, because that decides which cast is valid below. An
      // id that has not appeared yet is refused too: bodies always precede the references to them.
      if (it == refs_.end() || (it->second.kind == OBJECT_KIND_ARRAY) != wantArray) {
        Error_Raise("RefID %d has no object (malformed input?).", refId);
        return false;
      }
      if (wantArray) {
        // Filled in by hand and holding no count on the array, so this temporary is not freed.
        RValue shared;
        shared.arr = static_cast<CountedArray*>(it->second.object);
        shared.kind = VALUE_ARRAY;
        shared.flags = 0;
        RValue_CopyConstruct(out, &shared);
      } else {
        RollbackStoreObject(container, out, static_cast<ZqrObjectBase*>(it->second.object));
      }
      *done = true;
      return true;
    }
    case kRefSelf:
      if (kind == OBJECT_KIND_ARRAY || current == nullptr) {
        Error_Raise("Invalid ReferenceKind %d (malformed input?).", refKind);
        return false;
      }
      RollbackStoreObject(container, out, current);
      *done = true;
      return true;
    case kRefAnonymous:
      // No id is read and no table entry made, so nothing later in the block can refer to this
      // object.
      if (!CreateObjectOfKind(kind, out)) return false;
      if (container != nullptr && kind != OBJECT_KIND_ARRAY) GC_WriteBarrier(container, out->obj);
      return true;
    default:
      Error_Raise("Invalid ReferenceKind %d (malformed input?).", refKind);
      return false;
  }
}

// Makes an empty object for a body that is read afterwards. Methods are not among the kinds, since
// they need a function index, and reach creation only through ReadObjectReference.
bool RollbackDeserializer::CreateObjectOfKind(int32_t kind, RValue* out) {
  switch (kind) {
    case OBJECT_KIND_STRUCT:
      RValue_NewStruct(out);
      out->obj->m_className = "___struct___";
      return true;
    case OBJECT_KIND_ARRAY:
      out->arr = Array_Create();
      out->kind = VALUE_ARRAY;
      return true;
    case OBJECT_KIND_SEQ_CURVE:
      RValue_InitObject(out, AnimCurveTable::Add());
      return true;
    case OBJECT_KIND_SEQ_CHANNEL:
      RValue_InitObject(out, new CAnimCurveChannel());
      return true;
    case OBJECT_KIND_SEQ_POINT:
      RValue_InitObject(out, new CCurvePoint());
      return true;
    default:
      Error_Raise("No idea how to create OBJECT_KIND=%d.", kind);
      return false;
  }
}

bool RollbackDeserializer::ReadPointBody(RollbackReader& r, CCurvePoint* p) {
  float f[6];
  if (!r.Raw(f, sizeof(f))) return false;
  p->posx = f[0];
  p->value = f[1];
  p->inHandleX = f[2];
  p->inHandleY = f[3];
  p->outHandleX = f[4];
  p->outHandleY = f[5];
  return true;
}

// Collects the points in a local list and changes the channel only after the last one has been
// read, so a failed read leaves its name and points as they were. WriteCurveChannel fixes the
// field order.
bool RollbackDeserializer::ReadChannelBody(RollbackReader& r, CAnimCurveChannel* channel) {
  std::string name;
  int32_t type = 0, iterations = 0, count = 0;
  if (!r.Str(&name) || !r.S32(&type) || !r.S32(&iterations) || !r.S32(&count)) return false;
  if (!r.CountFits(count, kMinPointBytes)) {
    Error_Raise("Rollback state holds a curve channel of %d points where the block cannot (malformed input?).", count);
    return false;
  }
  std::vector<CCurvePoint*> points;
  for (int32_t k = 0; k < count; ++k) {
    auto* p = new CCurvePoint();
    GC_WriteBarrier(channel, p);
    if (!ReadPointBody(r, p)) return false;  // made points are the collector's
    points.push_back(p);
  }
  Sequence_FreeText(&channel->name);
  channel->name = Sequence_CopyText(name.c_str());
  channel->type = type;
  channel->iterations = iterations;
  channel->SetPoints(points.data(), count);
  return true;
}

// Works like ReadChannelBody one level up: the new channels are gathered first, and the curve
// takes its name, flag and channels only when they are complete.
bool RollbackDeserializer::ReadCurve(RollbackReader& r, ZqrObjectBase* object) {
  auto* curve = static_cast<CAnimCurve*>(object);
  std::string name;
  int32_t count = 0, fromData = 0;
  if (!r.Str(&name) || !r.S32(&count) || !r.S32(&fromData)) return false;
  if (!r.CountFits(count, kMinChannelBytes)) {
    Error_Raise("Rollback state holds a curve of %d channels where the block cannot (malformed input?).", count);
    return false;
  }
  std::vector<CAnimCurveChannel*> channels;
  for (int32_t k = 0; k < count; ++k) {
    auto* c = new CAnimCurveChannel();
    GC_WriteBarrier(curve, c);
    if (!ReadChannelBody(r, c)) return false;
    channels.push_back(c);
  }
  Sequence_FreeText(&curve->name);
  curve->name = Sequence_CopyText(name.c_str());
  curve->createdInIde = fromData != 0;
  curve->SetChannels(channels.data(), count);
  return true;
}

// Must run after the last record, when the instances that the block creates exist. An instance
// that is still missing raises an error even if its slot was cleared, and its value stays null.
void RollbackDeserializer::ResolvePendingInstances() {
  for (const Pending& p : pending_) {
    CInstance* found = InstanceIdMap_Find(p.id);
    if (found == nullptr || (found->m_instanceFlags & INSTANCE_DESTROYED)) {
      Error_Raise("Couldn't find instance %d of object %d (%s) referenced in rollback data.", p.id, p.objectIndex,
                  Object_GetName(p.objectIndex));
      continue;
    }
    if (p.slot != nullptr) {
      RValue_Free(p.slot);
      RValue_InitObject(p.slot, found);
    }
  }
  pending_.clear();
}

// ---- instance blocks ------------------------------------------------------------------------------

bool RollbackState_WriteInstances(RollbackWriter& w, std::vector<int32_t>* idList) {
  std::vector<CInstance*> kept;
  if (CRoom* room = Room_Current())
    for (CInstance* i = room->active.head; i != nullptr; i = i->m_roomNext)
      if (RollbackIsManagedLive(i)) kept.push_back(i);
  // The list starts with the count and continues with the ids in record order, for example 2,
  // 100004, 100009. Without a room it is a single 0. RollbackState_ReadInstances relies on both
  // the leading count and the order.
  idList->assign(1, static_cast<int32_t>(kept.size()));
  for (CInstance* i : kept) idList->push_back(i->m_id);
  // Receives the whole list before the first record is written, because an instance may refer to
  // one that is written after it.
  RollbackSerializer serializer(kept);
  w.S32(static_cast<int32_t>(kept.size()));
  for (CInstance* i : kept)
    if (!serializer.WriteInstance(w, i)) return false;
  return true;
}

// Works in two ways. With an id list, listed instances that still exist are overwritten in place
// and missing ones are made anew. Without one, a fresh instance is made for each record. In both
// cases managed instances that the list does not name are destroyed first, apart from those
// already waiting for a deferred destruction.
bool RollbackState_ReadInstances(RollbackReader& r, const std::vector<int32_t>* idList) {
  CRoom* room = Room_Current();
  if (room == nullptr) return false;
  std::vector<int32_t> ids;
  if (idList != nullptr && !idList->empty()) {
    const int32_t n = (*idList)[0];
    // The list must hold its count and that many ids: 2, 100004 is too short and is refused before
    // any instance is touched.
    if (n < 0 || static_cast<size_t>(n) + 1 > idList->size()) return false;
    ids.assign(idList->begin() + 1, idList->begin() + 1 + n);
  }
  std::unordered_set<int32_t> keep(ids.begin(), ids.end());
  std::unordered_map<int32_t, CInstance*> remembered;
  // This is already the restored frame, since RollbackState_Load sets it before calling here.
  const int64_t frame = Rollback_GetFrame();
  std::vector<CInstance*> doomed;
  for (CInstance* i = room->active.head; i != nullptr; i = i->m_roomNext) {
    const uint32_t f = i->m_instanceFlags;
    if (!(f & INSTANCE_MANAGED) || (f & INSTANCE_DESTROYED)) continue;
    if (idList != nullptr && keep.count(i->m_id)) {
      remembered[i->m_id] = i;
      continue;
    }
    // An instance already waiting for destruction is left waiting unless its frame lies after the
    // restored one. At restored frame 100, a value of 103 means the request belongs to the undone
    // future and the instance goes now, while 98 leaves it alone.
    if (!(f & INSTANCE_DESTROY_DEFERRED) || i->m_deferredDestroyFrame > frame) doomed.push_back(i);
  }
  // Done after the walk, because destroying an instance inside it could change the list being
  // followed.
  for (CInstance* i : doomed) Instance_Destroy(i, i, TARGET_SELF, false, true);

  int32_t count = 0;
  if (!r.S32(&count)) return false;
  if (!r.CountFits(count, ROLLBACK_RECORD_FIXED_BYTES)) {
    Error_Raise("Rollback state holds %d instances where the block cannot (malformed input?).", count);
    return false;
  }
  if (idList == nullptr) {
    // A full load: references are positions in the order of the records.
    std::vector<CInstance*> made;
    // The instances are made before any record is read, so a reference to a later record already
    // has an id to map to.
    for (int32_t k = 0; k < count; ++k) made.push_back(Room_CreateInstance(room, 0.0f, 0.0f, Object_InternalIndex()));
    std::vector<int32_t> madeIds;
    // A failed creation keeps its place as -1, so the positions after it do not shift. The loop
    // below then stops at that instance.
    for (CInstance* i : made) madeIds.push_back(i ? i->m_id : -1);
    RollbackDeserializer reader(madeIds);
    for (CInstance* i : made)
      if (i == nullptr || !reader.ReadInstance(r, i, true, true)) return false;
    reader.ResolvePendingInstances();
    return true;
  }
  // Records carry no id and are matched to the list by order alone, so unequal counts would put
  // states into the wrong instances.
  if (static_cast<int32_t>(ids.size()) != count) {
    Error_Raise("Rollback state holds %d instances but its id list %d (malformed input?).", count,
                static_cast<int32_t>(ids.size()));
    return false;
  }
  RollbackDeserializer reader(ids);
  for (int32_t id : ids) {
    auto it = remembered.find(id);
    if (it != remembered.end()) {
      CInstance* i = it->second;
      if (!reader.ReadInstance(r, i, false, true)) return false;
      // The record has no layer, so m_layer is taken from the room element that holds this
      // instance when the two differ. Instances with -1 or without an element are left as they
      // are.
      if (i->m_layer != -1) {
        auto e = room->instanceElementMap.find(i->m_id);
        if (e != room->instanceElementMap.end() && e->second->layer != nullptr && e->second->layer->id != i->m_layer)
          i->m_layer = e->second->layer->id;
      }
    } else {
      CInstance* i = Room_CreateInstance(room, 0.0f, 0.0f, Object_InternalIndex());
      if (i == nullptr || !reader.ReadInstance(r, i, true, true)) return false;
    }
  }
  reader.ResolvePendingInstances();
  return true;
}

// Builds the saved instances outside the room, so a stored state can be looked at without
// disturbing the running one. Instances are appended before their record is read, so after a
// failure the caller still holds the partly read one and can pass the list to
// RollbackState_ReleaseDetached.
bool RollbackState_ReadDetached(RollbackReader& r, std::vector<CInstance*>* out) {
  int32_t count = 0;
  if (!r.S32(&count)) return false;
  if (!r.CountFits(count, ROLLBACK_RECORD_FIXED_BYTES)) {
    Error_Raise("Rollback state holds %d instances where the block cannot (malformed input?).", count);
    return false;
  }
  // No id table is given, so instance references keep the positions found in the record. Pending
  // instances are not resolved here either, and those values stay null.
  RollbackDeserializer reader({});
  for (int32_t k = 0; k < count; ++k) {
    auto* i = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
    out->push_back(i);
    if (!reader.ReadInstance(r, i, true, false)) return false;
  }
  return true;
}

void RollbackState_ReleaseDetached(std::vector<CInstance*>* instances) {
  // The list is emptied afterwards, so a second call releases nothing twice.
  for (CInstance* i : *instances) Room_ReleaseInstance(i);
  instances->clear();
}

// ---- whole states ----------------------------------------------------------------------------------

bool RollbackState_Save(std::vector<uint8_t>* block, std::vector<int32_t>* idList) {
  // One writer for every frame: its storage stays grown, and each state is
  // copied out once into the caller's block.
  static RollbackWriter scratch;
  RollbackWriter& w = scratch;
  // Drops the previous frame's bytes but keeps the one shared writer, so only one save may be in
  // progress at a time.
  w.Clear();
  w.U64(static_cast<uint64_t>(Rollback_GetFrame()));
  w.S32(Room_CurrentIndex());
  if (!RollbackState_WriteInstances(w, idList)) return false;
  // The input bytes go out without a length. The loader reads as many as its own previous-input
  // buffer holds, so that buffer must have the same size at save and load.
  w.Raw(RollbackInput.previous.data.data(), RollbackInput.previous.data.size());
  RandomState random;
  // The generator's words, index and seed are part of the state, so frames simulated again after a
  // load draw the same random numbers.
  Random_SaveState(&random);
  w.Raw(random.words, sizeof(random.words));
  w.S32(static_cast<int32_t>(random.index));
  w.U32(random.seed);
  block->assign(w.Bytes().begin(), w.Bytes().end());
  return true;
}

// Restores in the order RollbackState_Save wrote. Parts take effect as they are read, so a false
// return can leave the frame, the room and some instances already changed, and the caller cannot
// go on as if nothing had happened.
bool RollbackState_Load(const uint8_t* block, size_t size, const std::vector<int32_t>* idList) {
  RollbackReader r(block, size);
  uint64_t frame = 0;
  int32_t room = 0;
  if (!r.U64(&frame) || !r.S32(&room)) return false;
  // Set before the instances are read, because the choice of which ones to destroy compares their
  // deferred frame with it.
  Rollback_SetFrame(static_cast<int64_t>(frame));
  // A full load goes to the saved room at once and replaces the managed
  // instances; with an id list the room is the session's, changed only at
  // synchronisation points that no rollback crosses.
  if (idList == nullptr) {
    if (room != Room_CurrentIndex() && Room_Exists(room)) Room_Switch(room);
    if (CRoom* current = Room_Current()) current->FreeManagedInstances();
  }
  if (!RollbackState_ReadInstances(r, idList)) return false;
  std::vector<uint8_t>& inputs = RollbackInput.previous.data;
  if (!r.Raw(inputs.data(), inputs.size())) return false;
  RandomState random;
  int32_t index = 0;
  if (!r.Raw(random.words, sizeof(random.words)) || !r.S32(&index) || !r.U32(&random.seed)) return false;
  // Keeps the index between 0 and 15 whatever the block holds: 17 becomes 1 and -1 becomes 15.
  random.index = static_cast<uint32_t>(index) & 15u;
  Random_RestoreState(&random);
  return true;
}
