// Keyframes and keyframe stores as objects. A store holds the keyframes of
// one key type in strictly increasing frame order; a keyframe maps channel
// numbers to keys of that type.
// Invariants: every key in a keyframe's channel map and every keyframe in a
// store is recorded for the collector as the holder's child; a keyframe
// owns its channel map, a store its keyframe array (not the keyframes).
#pragma once

#include <cstdint>

#include "engine/sequence/SequenceKeys.h"
#include "engine/value/OpenHashMap.h"

class Keyframe final : public CSequenceBaseClass {
 public:
  explicit Keyframe(SequenceKeyType keyType);
  ~Keyframe() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // Takes the newest stamp of the keys' curves changed since its own.
  void Refresh() override;
  // Releases the current channel map and takes over `map` (int keys to keys
  // of this keyframe's type), recording each key for the collector.
  void AdoptChannels(OpenHashMap* map);
  // Puts a key on a channel (replacing what was there).
  void SetChannel(int32_t channel, CTrackKeyBase* key);
  CTrackKeyBase* Channel(int32_t channel) const;

  const SequenceKeyType keyType;
  float frame = 0.0f;
  float length = 0.0f;
  bool stretch = false;
  bool disabled = false;
  OpenHashMap* channels = nullptr;
};

class IKeyframeStore : public CSequenceBaseClass {
 public:
  virtual int32_t GetKeyframeCount() const = 0;
};

class CKeyFrameStore final : public IKeyframeStore {
 public:
  explicit CKeyFrameStore(SequenceKeyType keyType);
  ~CKeyFrameStore() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // Takes the newest stamp of the keyframes changed since its own.
  void Refresh() override;
  int32_t GetKeyframeCount() const override { return keyframeCount; }

  const SequenceKeyType keyType;
  Keyframe** keyframes = nullptr;
  int32_t keyframeCount = 0;
  int32_t keyframeCapacity = 0;
};
