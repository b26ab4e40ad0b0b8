// Keyframes and keyframe stores: construction, marking, the stamps they take
// from their children, and what they free.
// Invariant: marking walks a keyframe's channel map in bucket order, so the
// same insertions always mark in the same order.
#include "engine/sequence/KeyframeStore.h"

#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/SequenceMaps.h"

namespace {

const NativePropertyEntry kKeyframeProperties[] = {{"frame", nullptr, nullptr},    {"length", nullptr, nullptr},
                                                   {"stretch", nullptr, nullptr},  {"disabled", nullptr, nullptr},
                                                   {"channels", nullptr, nullptr}};
SequenceScriptClass g_keyframeClass = {"SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeProperties, 5,
                                       nullptr};
// The getter and setter of a store's "keyframes" come with the track
// properties.
NativeFunction g_storeKeyframesGetter = nullptr;
NativeFunction g_storeKeyframesSetter = nullptr;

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
  if (!channels || !IsCurveKeyType(keyType)) return;
  const int32_t own = changeStamp;
  for (uint32_t i = 0; i < channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = channels->Bucket(i);
    if (b.hash == 0 || !b.value) continue;
    CAnimCurve* curve = static_cast<CCurveTrackKey*>(static_cast<CTrackKeyBase*>(b.value))->CurveInUse();
    if (curve && curve->ChangedSince(own) && curve->changeStamp > changeStamp) changeStamp = curve->changeStamp;
  }
}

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
  ZqrObjectBase* property = Property_Create(this, g_storeKeyframesGetter, g_storeKeyframesSetter);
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
