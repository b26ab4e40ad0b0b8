// Sprites whose frames come from a sequence: the play head of an instance
// or of a sprite element moves through the sprite's own sequence at its
// playback speed, the image index follows the frames track at the head, and
// the messages the head passes are queued for the sprite events.
// Invariants: a head is always inside the sequence (wrapped by its loop
// mode); the image index is only set from a frames track that has a key at
// the head; Animation End is sent only when the head reached the end while
// moving, never again while a one-shot sequence rests there.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceEvents.h"
#include "engine/sequence/SequenceLoad.h"
#include "engine/sequence/SequencePlayback.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/sequence/SequenceTrackKinds.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBuiltins.h"
#include "engine/value/Instance.h"
#include "engine/value/ValueOps.h"

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kOtherAnimationEnd = 7;

struct SpriteFrameKey {
  float start;
  float length;
};

const CSequence* SequenceOfSprite(int32_t sprite) {
  const CSprite* s = Sprite_Get(sprite);
  return s != nullptr ? static_cast<const CSequence*>(s->sequence) : nullptr;
}

std::vector<SpriteFrameKey> FrameKeys(const CSequence* sequence) {
  std::vector<SpriteFrameKey> keys;
  if (SpriteBuiltin_Hooks.sequenceFrames == nullptr) return keys;
  SpriteBuiltin_Hooks.sequenceFrames(
      sequence,
      [](void* user, float frame, float duration, int32_t) {
        static_cast<std::vector<SpriteFrameKey>*>(user)->push_back({frame, duration});
      },
      &keys);
  return keys;
}

// The frames track that gives the image index: the sequence's last track.
CSequenceBaseTrack* FramesTrack(const CSequence* sequence) {
  CSequenceBaseTrack* track = sequence->lastTrack;
  return track != nullptr && track->type == SEQ_TRACK_SPRITE_FRAMES ? track : nullptr;
}

// Sequence frames per game frame (a per-second speed divided by the game speed).
float FramesPerStep(const CSequence* sequence, double fps) {
  if (sequence->playbackSpeedType != 0) return sequence->playbackSpeed;
  return fps != 0.0 ? float(double(sequence->playbackSpeed) / fps) : 0.0f;
}

struct HeadMove {
  float head;
  float direction;
  bool reachedEnd;
};

HeadMove MoveHead(const CSequence* sequence, float previous, float head, float direction) {
  bool finished = false, wrapped = false;
  Sequence_WrapHeadPosition(sequence, &head, &direction, &finished, &wrapped);
  return {head, direction, (finished || wrapped) && head != previous};
}

// The image index at the head, or the old one where the frames track has no key.
float ImageAt(const CSequence* sequence, float head, float image) {
  CSequenceBaseTrack* frames = FramesTrack(sequence);
  if (frames == nullptr) return image;
  const float at = CSequenceSpriteFramesTrack_GetImageIndex(frames, head, sequence->length);
  return at >= 0.0f ? at : image;
}

// The head that shows the image index a script set: its place inside the key
// of that fraction of the sprite's images.
float HeadForImage(const std::vector<SpriteFrameKey>& keys, double imageIndex, double imageNumber) {
  double p = imageIndex / imageNumber;
  p -= std::floor(p);
  const double scaled = p * double(keys.size());
  int32_t k = int32_t(std::floor(scaled));
  if (double(k + 1) - scaled < ComparisonEpsilon) ++k;
  k = std::max(0, std::min(k, int32_t(keys.size()) - 1));
  const double within = std::max(0.0, scaled - double(k));
  return keys[size_t(k)].start + float(within * keys[size_t(k)].length);
}

bool AdvanceInstance(CInstance* instance) {
  const CSequence* sequence = SequenceOfSprite(instance->m_spriteIndex);
  if (sequence == nullptr) return false;
  const double fps = GameClock_GetFPS(GameClock_Main());
  float head = instance->m_sequencePosition;
  if (FramesTrack(sequence) != nullptr) {
    const std::vector<SpriteFrameKey> keys = FrameKeys(sequence);
    const double number = double(instance->GetImageNumber());
    const double shown = ImageAt(sequence, head, instance->m_imageIndex);
    if (!keys.empty() && number > 0.0 && std::fabs(double(instance->m_imageIndex) - shown) > ComparisonEpsilon)
      head = HeadForImage(keys, instance->m_imageIndex, number);
  }
  const float factor = instance->m_imageSpeed * instance->m_sequenceSpeedFactor;
  const HeadMove move = MoveHead(sequence, head, head + factor * FramesPerStep(sequence, fps), 1.0f);
  instance->m_sequencePosition = move.head;
  instance->m_imageIndex = ImageAt(sequence, move.head, instance->m_imageIndex);
  if (sequence->playbackSpeed != 0.0f && sequence->messageEventKeyframes != nullptr)
    Sprite_QueueBroadcastMessages(sequence, instance->m_id, fps, factor, move.direction, head, move.head);
  if (move.reachedEnd) PerformEvent(instance, instance, instance->m_objectIndex, kEventOther, kOtherAnimationEnd);
  return true;
}

bool AdvanceElement(LayerElement* element, double fps) {
  SpriteElementData& sprite = element->sprite;
  const CSequence* sequence = SequenceOfSprite(sprite.sprite);
  if (sequence == nullptr) return false;
  const float previous = sprite.sequencePosition;
  const float step = sprite.imageSpeed * FramesPerStep(sequence, fps);
  const HeadMove move =
      MoveHead(sequence, previous, previous + step * sprite.sequenceDirection, sprite.sequenceDirection);
  sprite.sequencePosition = move.head;
  sprite.sequenceDirection = move.direction;
  sprite.imageIndex = ImageAt(sequence, move.head, sprite.imageIndex);
  if (sequence->playbackSpeed != 0.0f && sequence->messageEventKeyframes != nullptr)
    Sprite_QueueBroadcastMessages(sequence, element->id, fps, sprite.imageSpeed, move.direction, previous, move.head);
  return true;
}

}  // namespace

void SequenceSprite_InstallHooks() {
  Run_Hooks.sequenceSpriteAdvance = &AdvanceInstance;
  RoomService_Hooks.spriteSequenceStep = &AdvanceElement;
  // A new sprite restarts at the start of its first frame.
  Instance_Hooks.sequenceSpriteChanged = [](CInstance* instance) {
    const CSequence* sequence = SequenceOfSprite(instance->m_spriteIndex);
    if (sequence == nullptr) return;
    const std::vector<SpriteFrameKey> keys = FrameKeys(sequence);
    if (!keys.empty()) instance->m_sequencePosition = keys.front().start;
  };
  RoomService_Hooks.spriteFrameKeyframeCount = [](int32_t sprite) {
    const CSequence* sequence = SequenceOfSprite(sprite);
    return sequence != nullptr ? int32_t(FrameKeys(sequence).size()) : 0;
  };
  RoomService_Hooks.spriteFrameKeyframe = [](int32_t sprite, int32_t k, float* start, float* length) {
    const CSequence* sequence = SequenceOfSprite(sprite);
    if (sequence == nullptr) return false;
    const std::vector<SpriteFrameKey> keys = FrameKeys(sequence);
    if (k < 0 || size_t(k) >= keys.size()) return false;
    *start = keys[size_t(k)].start;
    *length = keys[size_t(k)].length;
    return true;
  };
}
