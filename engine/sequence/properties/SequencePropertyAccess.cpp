// The index contract, the list values and the track-list surgery that the
// sequence property files share.
// Invariants: an index is compared only after SeqProp_Index has made it a
// defined int32; a detached track is in no list and every list it left is
// still a well-formed doubly linked chain with correct ends.
#include <cmath>

#include "engine/sequence/KeyframeStore.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/sequence/properties/SequenceProperties.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

// Turns a script index into a defined int32, with SEQ_PROPERTY_NO_INDEX kept as the one answer for
// "no index given". A null index gives it too, so callers need no null test of their own.
int32_t SeqProp_Index(const RValue* index) {
  if (!index) return SEQ_PROPERTY_NO_INDEX;
  if (RValue_Kind(index) == VALUE_REAL) {
    const double d = index->real;
    // A NaN fails every comparison below, so it is caught first; -1 counts as a given index and
    // fails both bounds checks.
    if (std::isnan(d)) return -1;
    if (d == -2147483648.0) return SEQ_PROPERTY_NO_INDEX;
    // One above the marker, so a far too small index such as -3e9 is still seen as an index and
    // refused, not taken for a missing one.
    if (d < -2147483648.0) return SEQ_PROPERTY_NO_INDEX + 1;
    return RValue_GetInt32(index);
  }
  // Other kinds through 64 bits, so that a wide integer is clamped rather
  // than cut to its low half.
  const int64_t n = RValue_GetInt64(index);
  // 4294967299 cut to 32 bits would become the valid index 3; clamped, it stays out of range.
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return SEQ_PROPERTY_NO_INDEX + 1;
  return static_cast<int32_t>(n);
}

// Guard for scalar properties. True means the error has been raised and the caller must return; a
// bad index such as -1 is refused as well, since only the marker passes.
bool SeqProp_RefuseIndex(const RValue* index) {
  if (SeqProp_Index(index) == SEQ_PROPERTY_NO_INDEX) return false;
  Error_Raise("trying to index a property which is not an array");
  return true;
}

// Valid indices are 0 to count - 1, so a count of 0 refuses every index. On false the error is
// already raised.
bool SeqProp_CheckRead(int32_t i, int32_t count) {
  if (i >= 0 && i < count) return true;
  Error_Raise("trying to access index %d from an array with %d elements", i, count);
  return false;
}

// The same test as SeqProp_CheckRead; only the capital letter of the message differs.
bool SeqProp_CheckWrite(int32_t i, int32_t count) {
  if (i >= 0 && i < count) return true;
  Error_Raise("Trying to access index %d from an array with %d elements", i, count);
  return false;
}

float SeqProp_Float(const RValue* value) { return static_cast<float>(RValue_AsReal(value)); }

// Scales 0..1 to a byte by truncation and wraps outside that range: 0.5 gives 127, 2.0 gives 510
// and so 254, -1.0 gives -255 and so 1.
uint32_t SeqProp_UnitByte(double value) {
  // Truncated in 64 bits so that the low byte of a large product is exact.
  const double product = value * 255.0;
  if (std::isnan(product)) return 0;
  // The limits lie just inside the int64 range, because converting a double beyond it is
  // undefined; infinities end here too.
  if (product >= 9.2e18) return 0xFFu;
  if (product <= -9.2e18) return 0u;
  return static_cast<uint32_t>(static_cast<int64_t>(product)) & 0xFFu;
}

// ---- object lists ----------------------------------------------------------------------

CountedArray* SeqProp_NewArray(RValue* result, int32_t length) {
  // The result is overwritten without being released, so it must not hold a value that needs
  // freeing. It already refers to the array when the items are sized.
  CountedArray* array = Array_Create();
  result->arr = array;
  result->kind = VALUE_ARRAY;
  Array_SetLength(array, length);
  return array;
}

// The slot k is not checked; it must lie below the length given to SeqProp_NewArray. The barrier
// tells the collector that the array's holder now refers to the object.
void SeqProp_PutObject(CountedArray* array, int32_t k, ZqrObjectBase* object) {
  RValue_InitObject(&array->items[k], object);
  GC_WriteBarrier(array->holder, object);
}

bool SeqProp_IsObjectOfKind(const RValue* value, int32_t kind) {
  return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->m_kind == kind;
}

// Null means "give up" in both cases: silently for a value that is no array, with the error raised
// for a array that claims items but has none. An empty array is valid and lets a caller clear its
// list.
const CountedArray* SeqProp_ListArray(const RValue* value, const char* invalidMessage) {
  if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) return nullptr;
  const CountedArray* array = value->arr;
  if (array->length > 0 && !array->items) {
    Error_RaiseText(invalidMessage);
    return nullptr;
  }
  return array;
}

// ---- track lists -----------------------------------------------------------------------

void SeqProp_DetachTrack(CSequenceBaseTrack* track) {
  if (!track) return;
  CSequenceBaseTrack** first = nullptr;
  CSequenceBaseTrack** last = nullptr;
  // The parent's list is preferred; the sequence's ends matter only for a track without a parent.
  if (track->parentTrack) {
    first = &track->parentTrack->firstSubTrack;
    last = &track->parentTrack->lastSubTrack;
  } else if (track->ownerSequence) {
    first = &track->ownerSequence->firstTrack;
    last = &track->ownerSequence->lastTrack;
  }
  // From a, b, c, taking out b joins a and c and leaves the ends alone; taking out a makes b the
  // first. An end moves only if it really points at this track.
  if (track->previousTrack) {
    track->previousTrack->nextTrack = track->nextTrack;
  } else if (first && *first == track) {
    *first = track->nextTrack;
  }
  if (track->nextTrack) {
    track->nextTrack->previousTrack = track->previousTrack;
  } else if (last && *last == track) {
    *last = track->previousTrack;
  }
  // Cleared last, since the steps above still read these links.
  track->previousTrack = nullptr;
  track->nextTrack = nullptr;
  track->parentTrack = nullptr;
  track->ownerSequence = nullptr;
}

// ---- keyframe stores -------------------------------------------------------------------

void SeqProp_ReadKeyframes(RValue* result, const RValue* index, CKeyFrameStore* store) {
  if (!store) {
    RValue_InitReal(result, -1.0);
    return;
  }
  SeqProp_ReadObjects(result, index, store->keyframes, store->keyframeCount);
}

bool SeqProp_WriteKeyframes(CKeyFrameStore* store, const RValue* value, const RValue* index, const char* missingStore) {
  static const char* const kInvalid = "Invalid value found in keyframe array passed to keyframes property";
  // The order of the checks decides which error a script sees: index, then store, then array.
  if (SeqProp_Index(index) != SEQ_PROPERTY_NO_INDEX) {
    Error_Raise("Can't currently set an individual element of the keyframes property");
    return false;
  }
  if (!store) {
    Error_RaiseText(missingStore);
    return false;
  }
  const CountedArray* array = SeqProp_ListArray(value, kInvalid);
  if (!array) return false;
  const int32_t n = array->length;
  // All entries are checked before the store is touched, so one bad entry leaves the old keyframes
  // whole.
  for (int32_t k = 0; k < n; ++k) {
    if (!SeqProp_IsObjectOfKind(&array->items[k], OBJECT_KIND_SEQ_KEYFRAME)) {
      Error_RaiseText(kInvalid);
      return false;
    }
  }
  // The block only grows. A count of 5 is rounded up to 8, and a rounding past INT32_MAX falls
  // back to the exact count. After a shorter write the slots past keyframeCount are stale.
  if (store->keyframeCapacity < n) {
    const uint32_t rounded = Math_NextPowerOfTwo(static_cast<uint32_t>(n));
    const int32_t capacity = rounded > static_cast<uint32_t>(INT32_MAX) ? n : static_cast<int32_t>(rounded);
    MemoryManager_ResizePointer(&store->keyframes, static_cast<size_t>(capacity) * sizeof(Keyframe*), __FILE__,
                                __LINE__);
    store->keyframeCapacity = capacity;
  }
  store->keyframeCount = n;
  for (int32_t k = 0; k < n; ++k) {
    // The store refers to the script's own keyframe objects, not to copies, so each one needs a
    // write barrier.
    store->keyframes[k] = static_cast<Keyframe*>(array->items[k].obj);
    GC_WriteBarrier(store, store->keyframes[k]);
  }
  store->MarkChanged();
  return true;
}
