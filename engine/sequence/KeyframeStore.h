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
  // The keyframes one update of the play head touched, split at a wrap or
  // bounce into two pieces (0 before, 1 after); each piece's first and last
  // index in the order of travel, -1 when the piece touched nothing. `mode`
  // 0 once, 1 loop, 2 ping-pong; others give false with all four -1.
  virtual bool GetKeyframeRange(int32_t mode, float inverseStep, float sequenceLength, float previousHead,
                                float newHead, float direction, int32_t firstIndex[2], int32_t lastIndex[2],
                                bool includeEnd, bool wrapped) = 0;
};

class CKeyFrameStore final : public IKeyframeStore {
 public:
  explicit CKeyFrameStore(SequenceKeyType keyType);
  ~CKeyFrameStore() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // Takes the newest stamp of the keyframes changed since its own.
  void Refresh() override;
  int32_t GetKeyframeCount() const override { return keyframeCount; }
  bool GetKeyframeRange(int32_t mode, float inverseStep, float sequenceLength, float previousHead, float newHead,
                        float direction, int32_t firstIndex[2], int32_t lastIndex[2], bool includeEnd,
                        bool wrapped) override;

  // Adds a keyframe in frame order, taking over the channel map; false (the
  // caller keeps the map, nothing changes) when one already has that frame.
  bool AddKeyframe(float frame, float length, bool stretch, bool disabled, OpenHashMap* channelMap);
  // Whether a keyframe lies in the interval one head movement from `from` to
  // `to` covers; writes the first and last index in travel order only then.
  bool QueryKeyframeRange(float from, float to, int32_t* firstIndex, int32_t* lastIndex, float direction,
                          bool includeEnd, float limit) const;
  // The keyframe covering a position (a stretched keyframe reaches the next
  // one, the last one forever), or -1; `end` is the sequence's length.
  int32_t FindKeyframeAt(float position, float end) const;
  // A keyframe's length, or for a stretched one the distance to the next
  // keyframe (the end for the last) less one frame; 0 outside the store.
  float GetKeyframeLength(int32_t index, float end) const;

  const SequenceKeyType keyType;
  Keyframe** keyframes = nullptr;
  int32_t keyframeCount = 0;
  int32_t keyframeCapacity = 0;
};
