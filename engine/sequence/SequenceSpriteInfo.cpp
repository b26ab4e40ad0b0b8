// What the sprite built-ins read of a sprite's own sequence: its playback
// speed, the messages of its message-event track and the keys of its
// sprite-frames track. Invariant: only keys of the expected kind are read;
// a keyframe without such a key is passed over.
#include "engine/sequence/KeyframeStore.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceLoad.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/sprite/SpriteBuiltins.h"

namespace {

const CSequence* SpriteInfoSequence(const void* sequence) { return static_cast<const CSequence*>(sequence); }

// The keys of one keyframe of the kind, in channel order.
template <class F>
void SpriteInfoEachKey(const Keyframe* keyframe, SequenceKeyType kind, F f) {
  if (keyframe == nullptr || keyframe->channels == nullptr) return;
  for (uint32_t i = 0; i < keyframe->channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = keyframe->channels->Bucket(i);
    if (b.hash == 0) continue;
    const auto* key = static_cast<const CTrackKeyBase*>(b.value);
    if (key != nullptr && key->keyType == kind) f(key);
  }
}

bool SpriteInfoMessages(const void* sequence, void (*visit)(void* user, float frame, const char* message), void* user) {
  const CKeyFrameStore* store = SpriteInfoSequence(sequence)->messageEventKeyframes;
  if (store == nullptr) return false;
  for (int32_t k = 0; k < store->keyframeCount; ++k) {
    const Keyframe* keyframe = store->keyframes[k];
    SpriteInfoEachKey(keyframe, SEQ_KEY_MESSAGE, [&](const CTrackKeyBase* key) {
      const auto* m = static_cast<const CMessageEventKey*>(key);
      for (int32_t e = 0; e < m->eventCount; ++e) visit(user, keyframe->frame, m->events[e]);
    });
  }
  return true;
}

bool SpriteInfoFrames(const void* sequence, void (*visit)(void* user, float frame, float duration, int32_t imageIndex),
                      void* user) {
  const CSequenceBaseTrack* track = SpriteInfoSequence(sequence)->firstTrack;
  while (track != nullptr && track->type != SEQ_TRACK_SPRITE_FRAMES) track = track->nextTrack;
  if (track == nullptr) return false;
  const CKeyFrameStore* store = static_cast<const CSequenceKeyedTrack*>(track)->keyframes;
  for (int32_t k = 0; store != nullptr && k < store->keyframeCount; ++k) {
    const Keyframe* keyframe = store->keyframes[k];
    SpriteInfoEachKey(keyframe, SEQ_KEY_SPRITE_FRAMES, [&](const CTrackKeyBase* key) {
      visit(user, keyframe->frame, keyframe->length, static_cast<const CSpriteFramesTrackKey*>(key)->imageIndex);
    });
  }
  return true;
}

}  // namespace

void SequenceSpriteInfo_InstallHooks() {
  SpriteBuiltinHooks& h = SpriteBuiltin_Hooks;
  h.sequenceSpeed = [](const void* sequence, float* speed, int32_t* type) {
    *speed = SpriteInfoSequence(sequence)->playbackSpeed;
    *type = SpriteInfoSequence(sequence)->playbackSpeedType;
  };
  h.setSequenceSpeed = [](void* sequence, float speed, int32_t type) {
    auto* s = static_cast<CSequence*>(sequence);
    s->playbackSpeed = speed;
    s->playbackSpeedType = type;
  };
  h.sequenceMessages = &SpriteInfoMessages;
  h.sequenceFrames = &SpriteInfoFrames;
}
