// Keyframes and keyframe stores: construction, marking, the stamps they take
// from their children, and what they free.
// Invariant: marking walks a keyframe's channel map in bucket order, so the
// same insertions always mark in the same order.
#include "engine/sequence/KeyframeStore.h"

#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/SequenceMaps.h"
#include "engine/sequence/properties/SequenceProperties.h"

namespace {

// Keeps keyframes in an array sorted by frame and answers which of them a moving play head
// touches. AddKeyframe inserts in order and refuses a second keyframe on the same frame; the
// lookups halve the array and rely on that order. A keyframe owns a map from channel number to
// key, and the Refresh methods carry change stamps upwards, from curves and keys to the keyframe
// and from keyframes to the store. GetKeyframeRange splits one head movement into at most two
// legs, before and after a loop or turn, and QueryKeyframeRange resolves each.
SequenceScriptClass g_keyframeClass = {"SequenceKeyframe", "SequenceKeyframePrototype", SequenceProperties_Keyframe, 5,
                                       nullptr};

// Keyframe::Refresh casts keys of these types to CCurveTrackKey, so a type added here must be
// carried by that class.
bool IsCurveKeyType(SequenceKeyType type) {
  return type == SEQ_KEY_REAL || type == SEQ_KEY_AUDIO_EFFECT || type == SEQ_KEY_COLOUR;
}

}  // namespace

// ---- keyframes -------------------------------------------------------------------

Keyframe::Keyframe(SequenceKeyType type) : keyType(type) {
  m_kind = OBJECT_KIND_SEQ_KEYFRAME;
  SequenceScriptClass_Apply(this, &g_keyframeClass);
  channels = IntMap_New(1);
}

Keyframe::~Keyframe() {
  delete channels;
  channels = nullptr;
}

bool Keyframe::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  if (!channels) return true;
  for (uint32_t i = 0; i < channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = channels->Bucket(i);
    if (b.hash != 0) MarkChild(static_cast<CTrackKeyBase*>(b.value));
  }
  return true;
}

void Keyframe::Refresh() {
  if (!channels) return;
  // Curves are asked about changes since entry, while changeStamp rises during the loop. From
  // stamp 10, a key at 12 whose changed curve is at 15 leaves the keyframe at 15.
  const int32_t own = changeStamp;
  for (uint32_t i = 0; i < channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = channels->Bucket(i);
    if (b.hash == 0 || !b.value) continue;
    auto* key = static_cast<CTrackKeyBase*>(b.value);
    // A key a script changed counts as a change of its keyframe; the map may
    // hold keys of any type once a script wrote it, so each is asked its own.
    if (key->changeStamp > changeStamp) changeStamp = key->changeStamp;
    if (!IsCurveKeyType(key->keyType)) continue;
    CAnimCurve* curve = static_cast<CCurveTrackKey*>(key)->CurveInUse();
    if (curve && curve->ChangedSince(own) && curve->changeStamp > changeStamp) changeStamp = curve->changeStamp;
  }
}

// Takes ownership of `map` and frees the old one first, so `map` must not be the one already held.
// Null is allowed: the keyframe then has no channels until SetChannel creates a map.
void Keyframe::AdoptChannels(OpenHashMap* map) {
  delete channels;
  channels = map;
  if (!map) return;
  for (uint32_t i = 0; i < map->Capacity(); ++i) {
    const OpenHashMapBucket& b = map->Bucket(i);
    if (b.hash != 0) Adopt(static_cast<CTrackKeyBase*>(b.value));
  }
}

void Keyframe::SetChannel(int32_t channel, CTrackKeyBase* key) {
  if (!channels) channels = IntMap_New(1);
  IntHashMap_Insert(channels, channel, key);
  Adopt(key);
}

CTrackKeyBase* Keyframe::Channel(int32_t channel) const {
  return channels ? static_cast<CTrackKeyBase*>(IntHashMap_Find(channels, channel)) : nullptr;
}

// ---- stores ------------------------------------------------------------------------

CKeyFrameStore::CKeyFrameStore(SequenceKeyType type) : keyType(type) {
  m_kind = OBJECT_KIND_SEQ_STORE;
  Struct_InitPlainObject(this);
  m_className = "SequenceKeyframeStore";
  ZqrObjectBase* property = Property_Create(this, &SequenceStore_GetKeyframes, &SequenceStore_SetKeyframes);
  SetNamedObject("keyframes", property, 0);
}

CKeyFrameStore::~CKeyFrameStore() {
  Sequence_FreeArray(&keyframes);
  keyframeCount = 0;
  keyframeCapacity = 0;
}

bool CKeyFrameStore::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  for (int32_t i = 0; i < keyframeCount; ++i) MarkChild(keyframes[i]);
  return true;
}

void CKeyFrameStore::Refresh() {
  const int32_t own = changeStamp;
  for (int32_t i = 0; i < keyframeCount; ++i) {
    Keyframe* k = keyframes[i];
    if (k && k->ChangedSince(own) && k->changeStamp > changeStamp) changeStamp = k->changeStamp;
  }
}

// ---- insertion and lookups -----------------------------------------------------------

bool CKeyFrameStore::AddKeyframe(float frame, float length, bool stretch, bool disabled, OpenHashMap* channelMap) {
  // A refusal comes before anything is created or adopted, so `channelMap` then still belongs to
  // the caller.
  for (int32_t i = 0; i < keyframeCount; ++i) {
    if (keyframes[i]->frame == frame) return false;
  }
  auto* keyframe = new Keyframe(keyType);
  keyframe->frame = frame;
  keyframe->length = length;
  keyframe->stretch = stretch;
  keyframe->disabled = disabled;
  keyframe->AdoptChannels(channelMap);
  if (keyframeCount == keyframeCapacity) Sequence_GrowArray(&keyframes, &keyframeCapacity);
  // Adding frame 15 to 0, 10, 20 gives index 2, and 20 moves to index 3. With no later keyframe
  // the new one goes at the end.
  int32_t at = keyframeCount;
  for (int32_t i = 0; i < keyframeCount; ++i) {
    if (keyframes[i]->frame > frame) {
      at = i;
      break;
    }
  }
  for (int32_t i = keyframeCount; i > at; --i) keyframes[i] = keyframes[i - 1];
  keyframes[at] = keyframe;
  ++keyframeCount;
  Adopt(keyframe);
  // The keyframe is stamped before the store, so the store's stamp does not lag behind that of its
  // new child.
  keyframe->MarkChanged();
  MarkChanged();
  return true;
}

namespace {

// The last index whose frame is at most (or, strictly, below) `limit`; 0
// when none is. The same halving the range query and the lookup share.
int32_t LastStartingBefore(Keyframe* const* keyframes, int32_t count, float limit, bool inclusive) {
  // For frames 0, 10, 20 and limit 10 the inclusive search returns 1 and the strict one 0. Index 0
  // is never tested, so callers must find out for themselves whether it qualifies.
  int32_t low = 0;
  int32_t high = count;
  int32_t probe = count / 2;
  while (probe != low) {
    const float f = keyframes[probe]->frame;
    if (inclusive ? f <= limit : f < limit) {
      low = probe;
    } else {
      high = probe;
    }
    probe = (low + high) / 2;
  }
  return low;
}

}  // namespace

bool CKeyFrameStore::QueryKeyframeRange(float from, float to, int32_t* firstIndex, int32_t* lastIndex, float direction,
                                        bool includeEnd, float limit) const {
  if (keyframeCount <= 0) return false;
  const float lo = from < to ? from : to;
  const float hi = from < to ? to : from;
  // Decides who owns an edge shared by two steps. Moving forward from 0 to 5 and then from 5 to
  // 10, a keyframe starting at 5 is left out of the first step and found by the second. With
  // `includeEnd`, a start exactly on `limit` counts at once, as no later step may reach it.
  bool endAtLoCounts;
  bool startAtHiCounts;
  if (direction > 0.0f) {
    endAtLoCounts = true;
    startAtHiCounts = includeEnd && hi == limit;
  } else {
    startAtHiCounts = true;
    endAtLoCounts = includeEnd && lo == 0.0f;
  }
  // LastStartingBefore also answers 0 when nothing qualifies, so a first keyframe beyond the range
  // is ruled out here.
  const float firstFrame = keyframes[0]->frame;
  if (startAtHiCounts ? firstFrame > hi : firstFrame >= hi) return false;
  const auto endsBeforeLo = [&](const Keyframe* k) {
    const float end = k->frame + k->length;
    return end < lo || (end == lo && !endAtLoCounts);
  };
  const Keyframe* lastKeyframe = keyframes[keyframeCount - 1];
  if (!lastKeyframe->stretch && endsBeforeLo(lastKeyframe)) return false;
  int32_t first = LastStartingBefore(keyframes, keyframeCount, lo, true);
  if (endsBeforeLo(keyframes[first])) ++first;
  const int32_t last = LastStartingBefore(keyframes, keyframeCount, hi, startAtHiCounts);
  // The range fell into a gap. With unstretched keyframes at 0 and 10, each 2 long, the range 4 to
  // 8 gives first 1 and last 0.
  if (last < first) return false;
  if (from <= to) {
    *firstIndex = first;
    *lastIndex = last;
  } else {
    *firstIndex = last;
    *lastIndex = first;
  }
  return true;
}

// Slot 0 takes the leg before a loop or turn, or the whole movement; slot 1 the leg after it. A
// leg that hits nothing keeps -1 in its slot, so slot 1 can be filled while slot 0 is not. In mode
// 1 with length 100, a forward move from 95 to 5 is queried as 95 to 100 and 0 to 5.
bool CKeyFrameStore::GetKeyframeRange(int32_t mode, float inverseStep, float sequenceLength, float previousHead,
                                      float newHead, float direction, int32_t firstIndex[2], int32_t lastIndex[2],
                                      bool includeEnd, bool wrapped) {
  firstIndex[0] = firstIndex[1] = lastIndex[0] = lastIndex[1] = -1;
  bool any = false;
  const auto query = [&](float a, float b, float d, bool e, float l, int32_t k) {
    if (QueryKeyframeRange(a, b, &firstIndex[k], &lastIndex[k], d, e, l)) any = true;
  };
  switch (mode) {
    case 0:
      query(previousHead, newHead, direction, includeEnd, sequenceLength, 0);
      break;
    case 1:
      if (direction > 0.0f) {
        if (!wrapped && previousHead <= newHead) {
          query(previousHead, newHead, direction, includeEnd, sequenceLength, 0);
        } else {
          // A step that ended on `sequenceLength` with `includeEnd` already counted a keyframe
          // starting there; querying this leg would report it again.
          if (!(includeEnd && previousHead == sequenceLength)) {
            query(previousHead, sequenceLength, direction, includeEnd, sequenceLength, 0);
          }
          query(0.0f, newHead, direction, includeEnd, sequenceLength, 1);
        }
      } else if (!wrapped && newHead <= previousHead) {
        query(previousHead, newHead, direction, includeEnd, sequenceLength, 0);
      } else {
        if (!(includeEnd && previousHead == 0.0f)) query(previousHead, 0.0f, direction, includeEnd, sequenceLength, 0);
        query(sequenceLength, newHead, direction, includeEnd, sequenceLength, 1);
      }
      break;
    case 2: {
      // A move shorter than nearly a full step is taken for a turn. With inverseStep 2 the
      // threshold is 0.495, so a forward move from 0.2 to 0.3 is queried as 0.2 down to 0, then 0
      // up to 0.3.
      const float threshold = inverseStep > 0.0f ? 0.99f * (1.0f / inverseStep) : 0.0f;
      if (direction > 0.0f) {
        if (!wrapped && previousHead <= newHead && newHead - previousHead >= threshold) {
          query(previousHead, newHead, direction, false, -1.0f, 0);
        } else {
          // `direction` is the one after the turn, so the leg before it is queried with the sign
          // flipped.
          if (!(includeEnd && previousHead <= 0.0f)) query(previousHead, 0.0f, -direction, false, -1.0f, 0);
          query(0.0f, newHead, direction, includeEnd, sequenceLength, 1);
        }
      } else if (!wrapped && newHead <= previousHead && previousHead - newHead >= threshold) {
        query(previousHead, newHead, direction, false, -1.0f, 0);
      } else {
        if (!(includeEnd && previousHead >= sequenceLength)) {
          query(previousHead, sequenceLength, -direction, false, -1.0f, 0);
        }
        query(sequenceLength, newHead, direction, includeEnd, sequenceLength, 1);
      }
      break;
    }
    default:
      break;
  }
  return any;
}

namespace {

constexpr float kForever = 3.4028235e38f;

// A stretched keyframe ignores its own length: it runs to the next keyframe's start, or without
// end when it is the last.
float KeyframeExtent(Keyframe* const* keyframes, int32_t count, int32_t i) {
  const Keyframe* k = keyframes[i];
  if (!k->stretch) return k->length;
  return i + 1 < count ? keyframes[i + 1]->frame - k->frame : kForever;
}

// The end is excluded, so with one keyframe covering 10 to 15 and another starting at 15, position
// 15 belongs to the second.
bool KeyframeCovers(Keyframe* const* keyframes, int32_t count, int32_t i, float position) {
  const float frame = keyframes[i]->frame;
  return position >= frame && position < frame + KeyframeExtent(keyframes, count, i);
}

}  // namespace

int32_t CKeyFrameStore::FindKeyframeAt(float position, float end) const {
  if (keyframeCount <= 0) return -1;
  int32_t low = 0;
  int32_t high = keyframeCount;
  int32_t probe = keyframeCount / 2;
  // Each probe is tested for cover before the halving goes on. Index 0 is never probed in the
  // loop, which is why the test is repeated after it. A position in a gap ends at -1.
  while (keyframeCount > 1 && probe != low) {
    if (KeyframeCovers(keyframes, keyframeCount, probe, position)) return probe;
    if (keyframes[probe]->frame <= position) {
      low = probe;
    } else {
      high = probe;
    }
    probe = (low + high) / 2;
  }
  if (KeyframeCovers(keyframes, keyframeCount, probe, position)) return probe;
  // The excluded end would leave the closing position without a keyframe. With `end` 100 and a
  // last keyframe at 90 of length 10, position 100 is still given to it.
  if (probe == keyframeCount - 1 && position == end &&
      keyframes[probe]->frame + KeyframeExtent(keyframes, keyframeCount, probe) == end) {
    return probe;
  }
  return -1;
}

float CKeyFrameStore::GetKeyframeLength(int32_t index, float end) const {
  if (index < 0 || index >= keyframeCount) return 0.0f;
  const Keyframe* k = keyframes[index];
  if (!k->stretch) return k->length;
  const float next = index + 1 < keyframeCount ? keyframes[index + 1]->frame : end;
  // One less than the distance: stretched keyframes at 10 and 20 give 9 for the first, where
  // KeyframeExtent gives 10, so the two are not interchangeable.
  return next - k->frame - 1.0f;
}
