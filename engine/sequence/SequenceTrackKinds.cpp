// What each track kind does with its evaluated node: a graphic track shows
// the sprite of the key under the head, an audio track starts, restarts and
// stops its keys' sounds and drives their emitters, an instance track moves
// and shows the instances its keys made, a sequence track evaluates the
// nested sequence of its key, a particle track moves and steps its system,
// a text track derives its effect switches.
// Invariants: every step pushes and pops in pairs on the evaluation stack,
// so the state-map paths it builds are those the set-up passes built; a
// sequence already on the stack is never entered again.
#include <cmath>

#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/SequenceEvents.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequenceTrackKinds.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

namespace {

// Slots on one audio bus. FillEffectSlots hands them out from index 7 down to 0, so a ninth effect
// finds none left.
constexpr int32_t kKindEffectSlots = 8;

// Takes the first occupied bucket in table order, where a hash of 0 marks a free one. With several
// channels the pick follows the table's layout, not the channel numbers. The value itself may be
// null, so callers test the result.
CTrackKeyBase* KindFirstKey(const Keyframe* keyframe) {
  if (!keyframe || !keyframe->channels) return nullptr;
  for (uint32_t i = 0; i < keyframe->channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = keyframe->channels->Bucket(i);
    if (b.hash != 0) return static_cast<CTrackKeyBase*>(b.value);
  }
  return nullptr;
}

// The played store of a track (its link chain's end) and the key under the head.
CKeyFrameStore* PlayedStoreOf(CSequenceBaseTrack* track) { return CSequenceBaseTrack_GetLinkedKeyframeStore(track); }

// A null store gives -1 just as a head outside the keys does, so callers may test the index alone
// and then use the store.
int32_t KeyUnderHead(CKeyFrameStore* store, float head, float length) {
  return store ? store->FindKeyframeAt(head, length) : -1;
}

// The stack mixes keyframes, keys and sequences, so entries are compared by address only.
// EvaluateSequenceTrack relies on this test to end the recursion.
bool SequenceOnStack(const CSequenceBaseClass* object) {
  for (int32_t i = 0; i < SequenceStack.top; ++i) {
    if (SequenceStack.items[i] == object) return true;
  }
  return false;
}

// The evaluation stack seen as a path, borrowed for a lookup (never freed).
TrackPath StackAsPath() {
  // The view points into the live stack and copies only the count, so it has to be used before the
  // next push or pop.
  TrackPath view;
  view.count = SequenceStack.top;
  view.items = reinterpret_cast<void**>(SequenceStack.items);
  return view;
}

// Visits the channels in bucket order and skips null values, so visitors may use the key without a
// test.
template <class Visit>
void ForEachChannel(const Keyframe* keyframe, Visit visit) {
  if (!keyframe || !keyframe->channels) return;
  for (uint32_t i = 0; i < keyframe->channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = keyframe->channels->Bucket(i);
    if (b.hash != 0 && b.value) visit(static_cast<CTrackKeyBase*>(b.value));
  }
}

// Wraps a position by a sequence's playback mode as the head is wrapped.
float WrapLikeHead(const CSequence* sequence, float position, float* direction) {
  // Callers need only the wrapped position and the direction, which the wrap may change; the
  // finished and wrapped results are dropped. A null direction counts as forward.
  bool finished = false, wrapped = false;
  float d = direction ? *direction : 1.0f;
  Sequence_WrapHeadPosition(sequence, &position, &d, &finished, &wrapped);
  if (direction) *direction = d;
  return position;
}

// ---- graphic --------------------------------------------------------------------------

// A position in a sprite's own sequence for a time spent in the key: the
// played frames scaled to the sprite sequence's speed, wrapped by its mode.
float SpriteSequencePosition(const CSequence* sprite, const CSequence* played, float timeInKey, double fps) {
  // A sprite speed of type 0 is divided directly by the played speed: 15 against 60 gives 0.25, so
  // 20 frames in the key become position 5. Other types count per game frame and are first
  // multiplied by the game's fps. A played speed of 0 keeps the ratio at 1 and avoids the
  // division.
  float ratio = 1.0f;
  if (played->playbackSpeed != 0.0f) {
    ratio = sprite->playbackSpeedType == 0
                ? sprite->playbackSpeed / played->playbackSpeed
                : sprite->playbackSpeed * static_cast<float>(fps / static_cast<double>(played->playbackSpeed));
  }
  return WrapLikeHead(sprite, timeInKey * ratio, nullptr);
}

// The broadcast messages of a sprite made from a sequence that the shown
// frame passed in this step, queued once under the showing element's id.
void GraphicTrack_QueueSpriteMessages(const SequenceEvalContext& context, const TrackEvalNode* node,
                                      const CKeyFrameStore* store, int32_t k, const CSprite* sprite) {
  const auto* spriteSequence = static_cast<const CSequence*>(sprite->sequence);
  // Only a sprite with more than one frame, whose sequence starts with a sprite-frames track, can
  // pass messages here.
  if (!spriteSequence || (node->overrideFlags & 8) || sprite->frameCount <= 1) return;
  const CSequenceBaseTrack* first = spriteSequence->firstTrack;
  if (!first || first->type != SEQ_TRACK_SPRITE_FRAMES) return;
  const Keyframe* key = store->keyframes[k];
  const float span = store->GetKeyframeLength(k, context.sequence->length);
  // Clamps a head to the key and makes it relative, so only the part of the step inside the key
  // counts. For a key at 10 with span 5, a step from 8 to 12 becomes 0 to 2.
  const auto timeIn = [&](float head) {
    if (head < key->frame) head = key->frame;
    if (head > key->frame + span) head = key->frame + span;
    return head - key->frame;
  };
  const double fps = GameClock_GetFPS(GameClock_Main());
  float now = timeIn(context.head);
  const float before = timeIn(context.lastHead);
  // An animated image speed decides where the shown frame is now.
  if ((node->overrideFlags & 4) && node->imageOffset >= 0.0f) now = node->imageOffset;
  const float position = SpriteSequencePosition(spriteSequence, context.sequence, now, fps);
  const float previous = SpriteSequencePosition(spriteSequence, context.sequence, before, fps);
  // A sequence played without a layer element queues under its instance's index instead.
  const int32_t id = context.element ? context.element->id : context.instance->index;
  Sprite_QueueBroadcastMessages(spriteSequence, id, fps, 1.0f, context.direction, previous, position);
}

void EvaluateGraphicTrack(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                          bool reevaluated) {
  // Set before the early returns, so a step with no key, no graphic key or no existing sprite
  // leaves no sprite index from an earlier step.
  node->typeWords01[0] = -1;
  CKeyFrameStore* store = PlayedStoreOf(track);
  const int32_t k = KeyUnderHead(store, context.head, context.sequence->length);
  if (k < 0) return;
  CTrackKeyBase* key = KindFirstKey(store->keyframes[k]);
  if (!key || key->keyType != SEQ_KEY_GRAPHIC) return;
  const int32_t spriteIndex = static_cast<CGraphicTrackKey*>(key)->spriteIndex;
  const CSprite* sprite = Sprite_Exists(spriteIndex) ? Sprite_Get(spriteIndex) : nullptr;
  if (!sprite) return;
  node->typeWords01[0] = spriteIndex;
  // These are additions, so they run only when the caller reports the node as re-evaluated;
  // repeating them on a kept value would pile up the origin. Override bits 1 and 2 hold back the x
  // and y part separately.
  if (reevaluated && !(node->overrideFlags & 1)) node->xorigin += static_cast<float>(sprite->xOrigin);
  if (reevaluated && !(node->overrideFlags & 2)) node->yorigin += static_cast<float>(sprite->yOrigin);
  GraphicTrack_QueueSpriteMessages(context, node, store, k, sprite);
}

// ---- sequence -------------------------------------------------------------------------

void EvaluateSequenceTrack(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                           const float* world, bool reevaluated) {
  // The function serves both steps. Without a world matrix it only adds the nested sequence's
  // origin to the node; with one it records the nested sequence and evaluates its tracks.
  const bool secondPass = world != nullptr;
  if (secondPass) {
    node->typeWords[1] = -1;
    node->nestedSequence = nullptr;
  }
  CKeyFrameStore* store = PlayedStoreOf(track);
  if (!store || store->keyframeCount <= 0) return;
  const CSequence* played = context.sequence;
  float speed = played->playbackSpeed;
  float dir = context.direction;
  // A negative speed is folded into the direction, so the range search gets a non-negative speed:
  // speed -30 with direction 1 becomes 30 with -1.
  if (speed < 0.0f) {
    speed = -speed;
    dir = -dir;
  }
  // The keys touched by the step come back as up to two index ranges. A piece with a negative
  // start or a reversed range is skipped below.
  int32_t first[2], last[2];
  if (!store->GetKeyframeRange(played->loopmode, speed, played->length, context.lastHead, context.head, dir, first,
                               last, false, false)) {
    return;
  }
  // Keys are entered on whole frames: with a key at 4.5, a head at 4.8 tests as 4 and is still
  // outside, while a head at 5 is inside.
  const float headWhole = std::trunc(context.head);
  for (int32_t piece = 0; piece < 2; ++piece) {
    if (first[piece] < 0 || first[piece] > last[piece]) continue;
    for (int32_t i = first[piece]; i <= last[piece] && i < store->keyframeCount; ++i) {
      Keyframe* k = store->keyframes[i];
      CTrackKeyBase* key = KindFirstKey(k);
      if (!key || key->keyType != SEQ_KEY_SEQUENCE) continue;
      CSequence* nested = SequenceManager.GetSequence(static_cast<CSequenceTrackKey*>(key)->sequence);
      // Without this test a sequence that contains itself, directly or through others, would
      // recurse without end. It comes before the pushes, so skipping a key leaves the stack
      // balanced.
      if (!nested || SequenceOnStack(nested)) continue;
      // A stretched key lasts until the next key starts, or until the played sequence ends if it
      // is the last one. Its stored length is then ignored.
      float span = k->length;
      if (k->stretch)
        span = (i + 1 < store->keyframeCount ? store->keyframes[i + 1]->frame : played->length) - k->frame;
      // The range also holds keys the step merely passed; only those that still contain the head
      // go on.
      if (!(k->frame <= headWhole && headWhole < k->frame + span)) continue;
      // The order keyframe, key, nested sequence becomes part of the path under which the nested
      // tracks look up their state. Changing it would make those lookups miss. The three pops
      // below undo exactly these pushes.
      SequenceStack_PushObject(k);
      SequenceStack_PushObject(key);
      SequenceStack_PushObject(nested);
      if (!secondPass) {
        if (reevaluated && !(node->overrideFlags & 1)) node->xorigin += nested->xorigin;
        if (reevaluated && !(node->overrideFlags & 2)) node->yorigin += nested->yorigin;
      } else {
        node->typeWords[1] = nested->index;
        node->SetNestedSequence(nested);
        const auto clampToKey = [&](float h) {
          if (h < k->frame) h = k->frame;
          if (h > k->frame + span) h = k->frame + span;
          return h - k->frame;
        };
        // Converts frames of the played sequence into frames of the nested one. With type 0 and
        // speeds of 15 nested and 30 played, 20 frames into the key become nested position 10.
        float ratio = 1.0f;
        if (played->playbackSpeed != 0.0f) {
          ratio = nested->playbackSpeed;
          if (played->playbackSpeedType == 0) ratio /= played->playbackSpeed;
        }
        float h = clampToKey(context.head) * ratio;
        const float lh = clampToKey(context.lastHead) * ratio;
        // The nested direction comes from how the outer head moved, with an unmoved head counting
        // as forward; wrapping may then change it.
        float d = context.lastHead > context.head ? -1.0f : 1.0f;
        h = WrapLikeHead(nested, h, &d);
        const SequenceEvalContext inner{context.element, nested, context.instance, h, lh, d};
        EvaluateTrackList(inner, &node->activeTracks, node, world, track, nested->firstTrack, reevaluated);
      }
      SequenceStack_Pop();
      SequenceStack_Pop();
      SequenceStack_Pop();
    }
  }
}

// ---- audio ----------------------------------------------------------------------------

void StopSound(AudioTrackState* state, CSequenceAudioTrack* track) {
  // Resetting the handle to -1 is what lets EvaluateAudioTrack start the sound again later. The
  // bus object stays with the track and only its emitters are cleared.
  SequenceHooks_SoundStop(state->sound);
  state->sound = -1;
  if (track->bus && SequencePlayback_Hooks.busClearEmitters) SequencePlayback_Hooks.busClearEmitters(track->bus);
}

// Matches the bus slots to the effect sub-tracks in chain order, starting at the highest slot.
// Three effects take slots 7, 6 and 5, and slots 4 to 0 are emptied. A sub-track whose effect is
// still null uses no slot.
void FillEffectSlots(CSequenceAudioTrack* track, int32_t emitter) {
  const SequencePlaybackHooks& h = SequencePlayback_Hooks;
  int32_t slot = kKindEffectSlots - 1;
  bool overflowed = false;
  for (CSequenceBaseTrack* q = track->firstSubTrack; q; q = q->nextTrack) {
    if (q->type != SEQ_TRACK_AUDIO_EFFECT) continue;
    ZqrObjectBase* effect = static_cast<CSequenceAudioEffectTrack*>(q)->effect;
    if (!effect) continue;
    // The bus is made by the first sub-track that has an effect, so a track without effects gets
    // none here. The write barrier tells the collector about the new reference from the track.
    if (!track->bus && h.busCreate) {
      track->bus = h.busCreate();
      if (track->bus) GC_WriteBarrier(track, track->bus);
    }
    if (slot < 0) {
      overflowed = true;
      Error_Raise("Failed to assign effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n",
                  kKindEffectSlots);
      break;
    }
    // Slots are compared first, so an unchanged effect is not set again on every step.
    if (track->bus && h.busGetEffect && h.busSetEffect && h.busGetEffect(track->bus, slot) != effect) {
      h.busSetEffect(track->bus, slot, effect);
    }
    --slot;
  }
  if (!track->bus) return;
  // Empties the slots left over from effects that are gone. After an overflow all slots are in use
  // and there is nothing to empty.
  if (!overflowed && h.busGetEffect && h.busSetEffect) {
    for (int32_t s = slot; s >= 0; --s) {
      if (h.busGetEffect(track->bus, s)) h.busSetEffect(track->bus, s, nullptr);
    }
  }
  if (h.emitterGetBus && h.emitterSetBus && h.emitterGetBus(emitter) != track->bus)
    h.emitterSetBus(emitter, track->bus);
}

void EvaluateAudioTrack(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* base,
                        const float* world) {
  auto* track = static_cast<CSequenceAudioTrack*>(base);
  node->typeWords01[0] = -1;  // emitterIndex
  node->typeWords[0] = -1;    // soundIndex
  CKeyFrameStore* store = PlayedStoreOf(track);
  if (!store) return;
  const CSequenceInstance* instance = context.instance;
  int32_t active = KeyUnderHead(store, context.head, context.sequence->length);
  // With no active key, each key in the loop below takes the stop branch, so pausing, finishing or
  // hiding the track silences all of its sounds.
  if (instance->finished || instance->paused || !track->IsVisible()) active = -1;
  const SequencePlaybackHooks& h = SequencePlayback_Hooks;
  const double volume = static_cast<double>(node->gain) * instance->volume * context.sequence->volume;
  // All keys are visited, not just the active one, because the key the head has just left still
  // has a sound to stop.
  for (int32_t k = 0; k < store->keyframeCount; ++k) {
    Keyframe* keyframe = store->keyframes[k];
    SequenceStack_PushObject(keyframe);
    ForEachChannel(keyframe, [&](CTrackKeyBase* key) {
      if (key->keyType != SEQ_KEY_AUDIO) return;
      auto* audio = static_cast<CAudioTrackKey*>(key);
      SequenceStack_PushObject(key);
      const TrackPath path = StackAsPath();
      // The path includes the keyframe and key just pushed as well as the enclosing sequences, so
      // the same key reached through two nestings has two separate states. A key without a state
      // is left alone.
      AudioTrackState* state = AudioStateMap_Find(instance->audioStates, &path);
      if (state && k != active) {
        if (state->sound != -1) StopSound(state, track);
      } else if (state) {
        // A sound is restarted when the playback direction no longer agrees with the one it
        // started in, or when the head did not advance that way. A loop from 58 back to 2 on a
        // forward sound gives -56 and so restarts it.
        if (state->sound != -1 &&
            (state->playDirection * context.direction <= 0.0f ||
             (context.head - context.lastHead) * static_cast<float>(state->playDirection) <= 0.0f)) {
          StopSound(state, track);
        }
        // Also true right after the stop above, so a restart happens within the same step.
        if (state->sound == -1) {
          state->playDirection = static_cast<int32_t>(context.direction);
          if (track->bus && h.emitterSetBus) h.emitterSetBus(state->emitter, track->bus);
          state->sound = h.soundPlayOnEmitter
                             ? h.soundPlayOnEmitter(audio->soundIndex, state->emitter, audio->playbackMode == 1, 1.0)
                             : -1;
          // Finds how far into the sound to begin. For a key at 10 with length 20 and the head at
          // 25, forward play starts 15 frames in; backward play starts 20 - 1 + 10 - 25 = 4 frames
          // in, never below 0.
          float offset = state->playDirection > 0
                             ? context.head - keyframe->frame
                             : std::fmax(0.0f, keyframe->length - 1.0f + keyframe->frame - context.head);
          // Turns frames into sound time: 15 frames at a rate of 60 become 0.25. The test keeps a
          // rate of 0 out of the division.
          const float rate = instance->speedScale * context.sequence->playbackSpeed;
          if (rate > 0.0f) offset /= rate;
          if (state->sound != -1 && h.soundSetPosition) h.soundSetPosition(state->sound, offset);
        }
        // The emitter is tested anew each step because the state holds only its number. Gain,
        // pitch, falloff and position are sent on each step, so animated values reach a sound that
        // is already playing.
        if (state->sound != -1 && SequenceHooks_EmitterExists(state->emitter)) {
          if (h.emitterSetGain) h.emitterSetGain(state->emitter, volume);
          if (h.emitterSetPitch) h.emitterSetPitch(state->emitter, node->pitch);
          if (h.emitterSetFalloff) {
            h.emitterSetFalloff(state->emitter, node->falloffRef, node->falloffMax, node->falloffFactor);
          }
          if (h.emitterSetPosition) h.emitterSetPosition(state->emitter, world[12], world[13], 0.0);
          FillEffectSlots(track, state->emitter);
        }
        node->typeWords01[0] = state->emitter;
        node->typeWords[0] = state->sound;
      }
      SequenceStack_Pop();
    });
    SequenceStack_Pop();
  }
}

// ---- instances ------------------------------------------------------------------------

void EvaluateInstanceTrack(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                           const float* m) {
  // Stays at -4 unless the active key has a live instance.
  node->typeWords01[0] = -4;  // instanceID
  CKeyFrameStore* store = PlayedStoreOf(track);
  if (!store) return;
  // The direction of the matrix's x axis, in degrees with the sign flipped: an axis of (0, -1)
  // gives 90.
  float angle = static_cast<float>(std::atan2(m[1], m[0])) * -57.2957763671875f;
  // Axis lengths are never negative, so a mirrored scale has to be recovered from the determinant
  // below.
  float xscale = std::sqrt(m[0] * m[0] + m[1] * m[1]);
  float yscale = std::sqrt(m[4] * m[4] + m[5] * m[5]);
  // A negative determinant means one axis is mirrored, but not which. If the angle differs from
  // the node's rotation, x is taken: a scale of -2 at rotation 0 reads as -180, and becomes angle
  // -360 with x scale -2. If the angles agree, y is mirrored instead.
  if (m[5] * m[0] - m[4] * m[1] < 0.0f) {
    if (std::fabs(angle - node->rotation) > 0.0001f) {
      angle -= 180.0f;
      xscale = -xscale;
    } else {
      yscale = -yscale;
    }
  }
  const LayerElement* element = context.element;
  // Position, angle and scale are written only when the track sets them or the element changed
  // them, with a moved layer also forcing the position. Otherwise the values the instance already
  // has are kept.
  const uint64_t changed = element ? element->sequence.changedMask : 0;
  const uint64_t mask = node->setParameterMask;
  const bool layerMoved = element && element->layer && (element->layer->x != 0.0f || element->layer->y != 0.0f);
  const uint32_t blend = element ? element->sequence.blend & 0xFFFFFFu : 0xFFFFFFu;
  const float alpha = element ? element->sequence.alpha : 1.0f;
  const int32_t active = KeyUnderHead(store, context.head, context.sequence->length);
  // Keys away from the head are visited too, since their instances have to be hidden.
  for (int32_t k = 0; k < store->keyframeCount; ++k) {
    Keyframe* keyframe = store->keyframes[k];
    SequenceStack_PushObject(keyframe);
    ForEachChannel(keyframe, [&](CTrackKeyBase* key) {
      SequenceStack_PushObject(key);
      const TrackPath path = StackAsPath();
      InstanceTrackState* state = InstanceStateMap_Find(context.instance->instanceStates, &path);
      // The state keeps an id, not a pointer, so an instance that has since gone is found missing
      // here instead of being followed through a stale address.
      CInstance* i = state && state->instanceId >= 0 ? InstanceIdMap_Find(state->instanceId) : nullptr;
      if (i && !(i->m_instanceFlags & INSTANCE_DESTROYED)) {
        // Done before the active test, so hidden instances stay tied to the sequence as well.
        i->m_instanceFlags |= INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_MANAGED;
        i->m_sequenceInstance = context.instance;
        GC_WriteBarrier(i, context.instance);
        if (k != active) {
          i->m_instanceFlags &= ~INSTANCE_VISIBLE;
        } else {
          node->typeWords01[0] = i->m_id;
          i->m_instanceFlags |= INSTANCE_VISIBLE;
          if ((mask >> 14 & 1) || (changed >> 14 & 1) || layerMoved) i->SetPosition(m[12], m[13]);
          if ((mask >> 8 & 1) || (changed >> 8 & 1)) i->SetImageAngle(angle);
          if ((mask >> 15 & 1) || (changed >> 15 & 1)) {
            i->SetImageXScale(xscale);
            i->SetImageYScale(yscale);
          }
          // A blend of 0xFFFFFF with alpha 1 is a neutral element tint, so without a colour set by
          // the track the instance keeps its own blend and alpha.
          if ((mask >> 10 & 1) || blend != 0xFFFFFFu || alpha != 1.0f) {
            uint32_t packed = 0;
            for (int c = 0; c < 3; ++c) {
              float v = node->colormultiply[c];
              if (blend != 0xFFFFFFu) v *= static_cast<float>((blend >> (8 * c)) & 0xFFu) / 255.0f;
              const float scaled = v * 255.0f;
              // Converting a float outside the integer's range is undefined, so huge values and
              // NaN become 0. A normal 0.5 gives 127.5 and is cut to 127.
              const int64_t whole = scaled > -1e9f && scaled < 1e9f ? static_cast<int64_t>(scaled) : 0;
              packed |= static_cast<uint32_t>(whole & 0xFF) << (8 * c);
            }
            i->m_imageBlend = packed;
            i->UpdateSimpleDrawFlag();
            i->m_imageAlpha = alpha * node->colormultiply[3];
            i->UpdateSimpleDrawFlag();
          }
          if (mask >> 17 & 1) i->m_imageSpeed = node->imagespeed;
          if (mask >> 18 & 1) i->m_imageIndex = node->imageindex;
        }
      }
      SequenceStack_Pop();
    });
    SequenceStack_Pop();
  }
}

// ---- particles -------------------------------------------------------------------------

void EvaluateParticleTrack(const SequenceEvalContext& context, CSequenceBaseTrack* track, const float* world) {
  CKeyFrameStore* store = PlayedStoreOf(track);
  const int32_t k = KeyUnderHead(store, context.head, context.sequence->length);
  // Only the presence of a key matters; its content is not read.
  if (k < 0 || !KindFirstKey(store->keyframes[k])) return;
  OpenHashMap* systems = context.instance->particleSystems;
  // The system is filed under this track's own id even when the keys come from a linked track, so
  // tracks sharing keys still have their own systems.
  const OpenHashMapBucket* entry = systems ? systems->FindBucket(IntKey(track->trackId)) : nullptr;
  if (!entry) return;
  const int32_t system = IntIntHashMap_Value(*entry);
  if (system == -1) return;
  const SequencePlaybackHooks& h = SequencePlayback_Hooks;
  if (h.particleSystemSetMatrix) h.particleSystemSetMatrix(system, world);
  if (context.instance->wrapped && h.particleSystemRestartBursts) h.particleSystemRestartBursts(system);
  if (h.particleSystemStep) h.particleSystemStep(system);
}

// ---- text ----------------------------------------------------------------------------

void EvaluateTextTrack(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track) {
  CKeyFrameStore* store = PlayedStoreOf(track);
  if (KeyUnderHead(store, context.head, context.sequence->length) < 0) return;
  TextEffects* fx = node->textEffects;
  // Made on the first step with a key under the head and kept on the node for later steps.
  if (!fx) fx = node->textEffects = new TextEffects();
  const uint64_t m = node->setParameterMask;
  const auto has = [&](int bit) { return ((m >> bit) & 1) != 0; };
  fx->enabled = false;
  // The mask covers bits 24 to 33. With none of them set, the master switch is off and the other
  // switches keep their last values.
  if ((m & (uint64_t(0x3FF) << 24)) == 0) return;
  if (has(24) && fx->thickness != 0.0f) fx->enabled = true;
  // White at full alpha is the neutral core colour, so setting it does not switch the effects on.
  if (has(25) && ((fx->coreColour & 0xFFFFFFu) != 0xFFFFFFu || fx->coreAlpha != 1.0f)) fx->enabled = true;
  // Each switch needs both its parameter set and a value that shows something: a glow set to start
  // 0 and end 0 stays off. The master switch is then turned on by any of the three.
  fx->glowEnabled = (has(26) && fx->glowStart != 0.0f) || (has(27) && fx->glowEnd != 0.0f);
  fx->outlineEnabled = has(29) && fx->outlineDistance != 0.0f;
  fx->shadowEnabled =
      (has(31) && fx->shadowSoftness != 0.0f) || (has(32) && (fx->shadowOffsetX != 0.0f || fx->shadowOffsetY != 0.0f));
  if (fx->glowEnabled || fx->outlineEnabled || fx->shadowEnabled) fx->enabled = true;
}

}  // namespace

// Covers the kinds that add to the node's origin, which happens without a world matrix; the null
// passed to EvaluateSequenceTrack selects that role.
void SequenceTrackKinds_FirstStep(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                                  bool reevaluated) {
  if (track->type == SEQ_TRACK_GRAPHIC) EvaluateGraphicTrack(context, node, track, reevaluated);
  if (track->type == SEQ_TRACK_SEQUENCE) EvaluateSequenceTrack(context, node, track, nullptr, reevaluated);
}

// Covers the work that needs the node's world matrix or its evaluated parameters. Sequence tracks
// take part in both steps, while graphic tracks are finished after the first.
void SequenceTrackKinds_SecondStep(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                                   const float world[16], bool reevaluated) {
  switch (track->type) {
    case SEQ_TRACK_AUDIO:
      EvaluateAudioTrack(context, node, track, world);
      break;
    case SEQ_TRACK_SEQUENCE:
      EvaluateSequenceTrack(context, node, track, world, reevaluated);
      break;
    case SEQ_TRACK_INSTANCE:
      EvaluateInstanceTrack(context, node, track, world);
      break;
    case SEQ_TRACK_TEXT:
      EvaluateTextTrack(context, node, track);
      break;
    case SEQ_TRACK_PARTICLE:
      EvaluateParticleTrack(context, track, world);
      break;
    default:
      break;
  }
}

// Gives a fractional image index by blending from the key that covers the position towards the
// next one. Returns -1 when there is no track, no keyframe or no usable key.
float CSequenceSpriteFramesTrack_GetImageIndex(CSequenceBaseTrack* track, float x, float end) {
  CKeyFrameStore* store = track ? PlayedStoreOf(track) : nullptr;
  const int32_t n = store ? store->keyframeCount : 0;
  if (n <= 0) return -1.0f;
  // The largest float, used as the span of a stretched last key so that it covers all later
  // positions.
  constexpr float kForever = 3.4028235e38f;
  const auto span = [&](int32_t i) {
    const Keyframe* k = store->keyframes[i];
    if (!k->stretch) return k->length;
    return i + 1 < n ? store->keyframes[i + 1]->frame - k->frame : kForever;
  };
  // The keyframe with key <= x < key + span, by bisection on the keys.
  int32_t lo = 0, hi = n;
  // Needs keyframes sorted by frame. Those from hi on start after the position, and lo ends as the
  // last one starting at or before it, or as 0 when the position lies before them all.
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    if (store->keyframes[mid]->frame <= x) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  int32_t r = -1;
  // The search finds only a candidate: the position may still lie before the first key or in a gap
  // after this one.
  if (store->keyframes[lo]->frame <= x && x < store->keyframes[lo]->frame + span(lo)) r = lo;
  // The next key after the position: the one after the covering key, the first key when the
  // position is before it, or the one after the gap. It may equal the key count, which imageOf
  // answers with null.
  const int32_t q = r >= 0 ? r + 1 : (store->keyframes[lo]->frame > x ? lo : lo + 1);
  const auto imageOf = [&](int32_t i) -> const CSpriteFramesTrackKey* {
    if (i < 0 || i >= n) return nullptr;
    CTrackKeyBase* key = KindFirstKey(store->keyframes[i]);
    return key && key->keyType == SEQ_KEY_SPRITE_FRAMES ? static_cast<CSpriteFramesTrackKey*>(key) : nullptr;
  };
  const CSpriteFramesTrackKey* rk = r >= 0 ? imageOf(r) : nullptr;
  const CSpriteFramesTrackKey* qk = imageOf(q);
  if (rk && qk && r >= 0) {
    const float a = store->keyframes[r]->frame, b = store->keyframes[q]->frame;
    // With image 0 at frame 0 and image 5 at frame 10, position 4 gives 2.0. Two keys on the same
    // frame give 0 instead of a division by zero.
    const float t = b > a ? (x - a) / (b - a) : 0.0f;
    return static_cast<float>(rk->imageIndex) + t * static_cast<float>(qk->imageIndex - rk->imageIndex);
  }
  if (rk) {
    // With no next key to blend towards, the index rises by one over the key's own length: image 7
    // at frame 10 with length 4 gives 7.5 at position 12. A zero length is treated as one frame.
    const Keyframe* k = store->keyframes[r];
    float stop = k->frame + k->length;
    if (stop == k->frame) stop += 1.0f;
    (void)end;
    return static_cast<float>(rk->imageIndex) + (x - k->frame) / (stop - k->frame);
  }
  // No usable key covers the position, so the image of the coming key is shown early.
  if (qk) return static_cast<float>(qk->imageIndex);
  return -1.0f;
}

// Replaces only the two step hooks; the sound, bus, emitter and particle hooks used above are not
// set here.
void SequenceTrackKinds_InstallHooks() {
  SequencePlayback_Hooks.firstTypeStep = &SequenceTrackKinds_FirstStep;
  SequencePlayback_Hooks.secondTypeStep = &SequenceTrackKinds_SecondStep;
}
