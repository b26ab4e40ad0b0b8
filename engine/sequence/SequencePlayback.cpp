// Playback: the element update, the head wrap, the track-list evaluation
// with its node tree and matrices, pausing, and the release of the
// instances instance tracks drive.
// Invariants: the evaluation stack is balanced on every way out of an
// update; a node is reused by position, its matrix rebuilt only when it was
// re-evaluated; an update that stops early never leaves `changedMask` set
// unless it found no sequence to play.
#include "engine/sequence/SequencePlayback.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/Matrix.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/SequenceEvents.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/sequence/SequenceInstances.h"
#include "engine/sequence/SequenceLoad.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequenceTrackKinds.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Instance.h"

// Moves each sequence element's head once per step and turns its track tree into a tree of
// evaluation nodes holding matrices and parameters. UpdateSequences empties the event queues and
// updates the room's elements; each update moves and wraps the head, builds the element transform
// and hands it to EvaluateTrackList, which recurses through sub-tracks. Type steps, audio and
// event queuing are reached through this hook table, where a null entry is skipped, so
// SequencePlayback_InstallHooks has to run before the first update. Queued events run only after
// the whole element list has been updated. The evaluation stack is shared state that each update
// leaves as it found it.
SequencePlaybackHooks SequencePlayback_Hooks = {};

namespace {

// The offset sits in elements 12 and 13, so points act as row vectors: in a product a x b, a is
// applied first. The order of the products below relies on this.
void TranslationMatrix(float out[16], float x, float y) {
  Matrix_Identity(out);
  out[12] = x;
  out[13] = y;
}

void ScaleMatrix(float out[16], float x, float y) {
  Matrix_Identity(out);
  out[0] = x;
  out[5] = y;
}

// m := m x b.
void MultiplyInto(float m[16], const float b[16]) {
  float product[16];
  Matrix_Multiply(product, m, b);
  std::memcpy(m, product, sizeof product);
}

// Converting a double outside float's range is undefined in C++, so it is clamped first. A speed
// of 30 divided by 0 fps gives infinity and comes out as the largest float; NaN fails both tests
// and stays NaN.
float SaturatedToFloat(double v) {
  if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
  if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
  return static_cast<float>(v);
}

// A live instance of that id, or null.
CInstance* LiveInstance(int32_t id) {
  if (id < 0) return nullptr;
  CInstance* instance = InstanceIdMap_Find(id);
  if (!instance || (instance->m_instanceFlags & INSTANCE_DESTROYED)) return nullptr;
  return instance;
}

template <class Visit>
void ForEachAudioState(CSequenceInstance* instance, Visit visit) {
  // A null map visits nothing. The walk goes over buckets, not entries, and a hash of 0 marks an
  // empty bucket.
  OpenHashMap* map = instance->audioStates;
  for (uint32_t i = 0; map && i < map->Capacity(); ++i) {
    const OpenHashMapBucket& b = map->Bucket(i);
    if (b.hash != 0) visit(static_cast<AudioTrackState*>(b.value));
  }
}

template <class Visit>
void ForEachInstanceState(CSequenceInstance* instance, Visit visit) {
  OpenHashMap* map = instance->instanceStates;
  for (uint32_t i = 0; map && i < map->Capacity(); ++i) {
    const OpenHashMapBucket& b = map->Bucket(i);
    if (b.hash != 0) visit(static_cast<InstanceTrackState*>(b.value));
  }
}

// Parameters a child takes from its parent (mask bit, and how both combine).
void InheritFromParent(TrackEvalNode* node, const TrackEvalNode* parent) {
  // Both masks are read before they are merged, because the tests below must know what the node
  // set by itself. With gain (bit 5) at 0.5 in the parent and 0.8 in the node, the result is 0.4;
  // if the node set none it takes 0.5, and if the parent set none it keeps 0.8. The merged mask
  // passes inherited bits on to grandchildren. A second run on the same values would combine the
  // parent in twice.
  const uint64_t p = parent->setParameterMask;
  const uint64_t n = node->setParameterMask;
  node->setParameterMask = p | n;
  const auto has = [](uint64_t mask, int bit) { return (mask >> bit) & 1u; };
  if (has(p, 10)) {
    for (int c = 0; c < 4; ++c) {
      node->colormultiply[c] =
          has(n, 10) ? node->colormultiply[c] * parent->colormultiply[c] : parent->colormultiply[c];
    }
  }
  if (has(p, 9)) {
    for (int c = 0; c < 4; ++c) {
      node->coloradd[c] = has(n, 9) ? node->coloradd[c] + parent->coloradd[c] : parent->coloradd[c];
    }
  }
  const auto product = [&](int bit, float* mine, float theirs) {
    if (has(p, bit)) *mine = has(n, bit) ? *mine * theirs : theirs;
  };
  product(5, &node->gain, parent->gain);
  product(6, &node->pitch, parent->pitch);
  product(7, &node->falloffRef, parent->falloffRef);
  product(7, &node->falloffMax, parent->falloffMax);
  product(7, &node->falloffFactor, parent->falloffFactor);
  product(17, &node->imagespeed, parent->imagespeed);
  // Image indexes add instead of multiplying: 2 in the node and 3 in the parent give 5.
  if (has(p, 18)) node->imageindex = has(n, 18) ? node->imageindex + parent->imageindex : parent->imageindex;
}

void StopFinishedAudio(CSequenceInstance* instance) {
  ForEachAudioState(instance, [](AudioTrackState* state) {
    SequenceHooks_SoundStop(state->sound);
    const SequencePlaybackHooks& h = SequencePlayback_Hooks;
    ZqrObjectBase* bus = h.emitterGetBus ? h.emitterGetBus(state->emitter) : nullptr;
    ZqrObjectBase* mainBus = h.mainBus ? h.mainBus() : nullptr;
    // Clearing detaches every emitter of the bus, so the main bus is exempt: emitters outside this
    // sequence may feed it.
    if (bus && bus != mainBus && h.busClearEmitters) h.busClearEmitters(bus);
    state->sound = -1;
  });
}

}  // namespace

// ---- nodes -----------------------------------------------------------------------------

void TrackEvalNode::ComposeMatrix(float matrix[16], float posx, float posy, float scalex, float scaley, float rotation,
                                  float xorigin, float yorigin) {
  // Built as origin, scale, rotation, position. With origin (10, 0), scale 2, no rotation and
  // position (100, 50), the point (15, 0) becomes (5, 0), then (10, 0), then (110, 50), while the
  // origin point itself lands exactly on the position. Another order would make scale and rotation
  // turn about the wrong point.
  float a[16];
  float step[16];
  if (xorigin != 0.0f || yorigin != 0.0f) {
    TranslationMatrix(a, -xorigin, -yorigin);
  } else {
    Matrix_Identity(a);
  }
  ScaleMatrix(step, scalex, scaley);
  MultiplyInto(a, step);
  Matrix_BuildRotationZ(step, rotation);
  MultiplyInto(a, step);
  TranslationMatrix(step, posx, posy);
  MultiplyInto(a, step);
  // Appended to what the caller passed, which therefore applies first; the matrix must be
  // initialised, normally to the identity.
  MultiplyInto(matrix, a);
}

// Five words live in two arrays: 0 and 1 in typeWords01, 2 to 4 in typeWords, so word 3 is
// typeWords[1]. The stored integer's bits are reinterpreted as a float, not converted. An index
// outside 0 to 4 reads as 0.
float TrackEvalNode::TextWord(int32_t word) const {
  int32_t bits = 0;
  if (word == 0 || word == 1) {
    bits = typeWords01[word];
  } else if (word >= 2 && word <= 4) {
    bits = typeWords[word - 2];
  }
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Stores the float's bit pattern, so TextWord returns the same value; an index outside 0 to 4 is
// ignored.
void TrackEvalNode::SetTextWord(int32_t word, float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (word == 0 || word == 1) {
    typeWords01[word] = bits;
  } else if (word >= 2 && word <= 4) {
    typeWords[word - 2] = bits;
  }
}

// ---- instances ---------------------------------------------------------------------------

void CSequenceInstance::Pause() {
  if (paused) return;
  paused = true;
  ForEachAudioState(this, [](AudioTrackState* state) {
    const SequencePlaybackHooks& h = SequencePlayback_Hooks;
    // Without the query hook the sound is paused unconditionally, whereas Resume needs the query
    // to answer true before it resumes anything.
    if (h.soundIsPaused && h.soundIsPaused(state->sound)) return;
    if (h.soundPause) h.soundPause(state->sound);
  });
  // Only the link is dropped: the states keep their instance ids and ownership.
  SetInstancesLinked(false);
}

void CSequenceInstance::Resume() {
  if (!paused) return;
  paused = false;
  ForEachAudioState(this, [](AudioTrackState* state) {
    const SequencePlaybackHooks& h = SequencePlayback_Hooks;
    if (h.soundIsPaused && h.soundIsPaused(state->sound) && h.soundResume) h.soundResume(state->sound);
  });
}

void CSequenceInstance::SetInstancesLinked(bool linked) {
  ForEachInstanceState(this, [&](InstanceTrackState* state) {
    CInstance* instance = LiveInstance(state->instanceId);
    if (!instance) return;
    if (linked) {
      instance->m_instanceFlags |= INSTANCE_IN_SEQUENCE;
      instance->m_sequenceInstance = this;
      // The collector has to be told of the new reference from the instance to this object;
      // clearing the reference needs no barrier.
      GC_WriteBarrier(instance, this);
    } else {
      instance->m_instanceFlags &= ~INSTANCE_IN_SEQUENCE;
      instance->m_sequenceInstance = nullptr;
    }
  });
}

void CSequenceInstance::ReleaseTrackInstances() {
  ForEachInstanceState(this, [](InstanceTrackState* state) {
    CInstance* instance = LiveInstance(state->instanceId);
    if (!instance) return;
    // Flags and back reference go before the destruction, so code run by it finds no link to this
    // sequence. Instances the state does not own are merely let go.
    instance->m_instanceFlags &= ~(INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_MANAGED);
    instance->m_sequenceInstance = nullptr;
    if (state->ownsInstance) Instance_RunDestroy(instance);
    // A negative id is rejected by LiveInstance, so releasing again does nothing for this state.
    state->instanceId = -1;
  });
}

// ---- the head -----------------------------------------------------------------------------

void Sequence_WrapHeadPosition(const CSequence* sequence, float* head, float* direction, bool* finished,
                               bool* wrapped) {
  *finished = false;
  if (!sequence) return;
  const float length = sequence->length;
  float h = *head;
  switch (sequence->loopmode) {
    case 0:
      // The head is clamped, but playback ends only if the direction points outward. With length
      // 60, a head of 61.5 moving forward becomes 60 and finishes; a head at 0 moving forward is
      // just starting and does not.
      if (h <= 0.0f) {
        h = 0.0f;
        if (*direction < 0.0f) *finished = *wrapped = true;
      } else if (h >= length) {
        h = length;
        if (*direction > 0.0f) *finished = *wrapped = true;
      }
      break;
    case 1:
      // The valid range excludes the length itself, so a head exactly on it already wraps. The
      // direction is kept.
      if (h < 0.0f || h >= length) {
        *wrapped = true;
        h = Float_WrapPositive(h, length);
      }
      break;
    case 2:
      // Ping-pong: a head below 0 is mirrored by fabs, so -2 becomes 2 and plays forward. Inside
      // the range both head and direction stay as they are.
      if (h < 0.0f || h >= length) {
        h = std::fabs(h);
        const float m = Float_WrapPositive(h, length);
        // The parity of the whole number of lengths passed, kept in double
        // so that no head overflows an integer.
        const double passed = length > 0.0f ? std::trunc(static_cast<double>(h) / length) : 0.0;
        // An odd count means the head is on a backward pass. With length 60, head 61.5 has passed
        // one length with 1.5 left over, giving 58.5 and direction -1; head 125 has passed two,
        // giving 5 and direction 1. A count that is not finite is treated as even.
        const bool odd = std::isfinite(passed) && std::fmod(passed, 2.0) == 1.0;
        if (odd) {
          h = length - m;
          *direction = -1.0f;
        } else {
          h = m;
          *direction = 1.0f;
        }
        *wrapped = true;
      }
      break;
    default:
      break;
  }
  *head = h;
}

// ---- the element -----------------------------------------------------------------------------

void SequenceElement_Transform(const LayerElement* element, const CSequence* sequence, float out[16]) {
  const SequenceElementData& e = element->sequence;
  const float layerX = element->layer ? element->layer->x : 0.0f;
  const float layerY = element->layer ? element->layer->y : 0.0f;
  Matrix_Identity(out);
  // Exact comparisons: any deviation, however small, takes the full path. The products follow the
  // same order as ComposeMatrix.
  if (sequence->xorigin == 0.0f && sequence->yorigin == 0.0f && e.x == 0.0f && e.y == 0.0f && e.angle == 0.0f &&
      e.xscale == 1.0f && e.yscale == 1.0f && layerX == 0.0f && layerY == 0.0f) {
    return;
  }
  float step[16];
  TranslationMatrix(out, -sequence->xorigin, -sequence->yorigin);
  ScaleMatrix(step, e.xscale, e.yscale);
  MultiplyInto(out, step);
  Matrix_BuildRotationZ(step, e.angle);
  MultiplyInto(out, step);
  // The layer offset joins the final translation, so the element's scale and angle do not affect
  // it.
  TranslationMatrix(step, layerX + e.x, layerY + e.y);
  MultiplyInto(out, step);
}

void CSequenceManager_UpdateElement(LayerElement* element, bool drawing) {
  if (!element) return;
  CSequenceInstance* instance = SequenceManager.GetInstance(element->sequence.instance);
  if (!instance) return;
  const uint64_t changed = element->sequence.changedMask;
  // A non-zero mask forces an evaluation even while drawing, paused or finished. Without one,
  // drawing does nothing, and a paused instance gets through only until its states have been set
  // up.
  if (changed == 0 && (drawing || (instance->paused && instance->initialised) || instance->finished)) return;
  const double fps = GameClock_GetFPS(GameClock_Main());
  // A script error raised inside the evaluation (a full effect bus)
  // unwinds through here: the stack still ends as it began.
  struct StackTopRestore {
    int32_t top;
    ~StackTopRestore() { SequenceStack.top = top; }
  } restore{SequenceStack.top};
  instance->wrapped = false;
  // Setup runs once: the flag is set even if a hook is null or no sequence was found, so neither
  // case is retried.
  if (!instance->initialised) {
    CSequence* first = SequenceManager.GetSequence(instance->sequence);
    if (first) {
      SequenceStack_PushObject(first);
      const int32_t layerId = element->layer ? element->layer->id : -1;
      if (SequencePlayback_Hooks.setupInstanceStates) {
        SequencePlayback_Hooks.setupInstanceStates(instance, first->firstTrack, layerId);
      }
      if (SequencePlayback_Hooks.setupAudioStates) SequencePlayback_Hooks.setupAudioStates(instance, first->firstTrack);
      SequenceStack_Pop();
    }
    instance->initialised = true;
  }
  CSequence* sequence = SequenceManager.GetSequence(instance->sequence);
  // The mask is still set here if it was before, so the change stays pending for a later update.
  if (!sequence) return;
  SequenceStack_PushObject(sequence);
  const bool moving = !drawing && !instance->paused && !instance->finished;
  // Recorded even when the head does not move, so that an idle update spans no distance.
  instance->lastHeadPosition = instance->headPosition;
  if (moving) {
    float speed = sequence->playbackSpeed;
    // Type 0 is a speed per second, other types are per update. At 30 and 60 fps the step is 0.5;
    // with speedScale 2 and direction -1 a head at 10 moves to 9.
    if (sequence->playbackSpeedType == 0) speed = SaturatedToFloat(static_cast<double>(speed) / fps);
    instance->headPosition = (instance->speedScale * instance->headDirection) * speed + instance->lastHeadPosition;
  }
  bool finishedNow = false;
  bool wrappedNow = false;
  // Runs for an unmoved head too, so one set out of range from outside is brought back. Both flags
  // must start false, since `wrapped` is written only when true.
  Sequence_WrapHeadPosition(sequence, &instance->headPosition, &instance->headDirection, &finishedNow, &wrappedNow);
  instance->wrapped = wrappedNow;
  float world[16];
  SequenceElement_Transform(element, sequence, world);
  const SequenceEvalContext context{
      element, sequence, instance, instance->headPosition, instance->lastHeadPosition, instance->headDirection};
  EvaluateTrackList(context, &instance->activeTracks, instance, world, nullptr, sequence->firstTrack, false);
  if (moving && SequencePlayback_Hooks.queueEvents) SequencePlayback_Hooks.queueEvents(context, fps);
  // Comes after the evaluation, so the tracks have been evaluated at the final head position
  // before instances are unlinked and sounds stopped.
  if (finishedNow) {
    instance->SetInstancesLinked(false);
    StopFinishedAudio(instance);
  }
  // Assigned, not accumulated: a forced update whose head was set back inside the range makes the
  // instance playable again.
  instance->finished = finishedNow;
  element->sequence.changedMask = 0;
  SequenceStack_Pop();
}

void UpdateSequences(CRoom* room) {
  // Emptied even without a room, so events of an earlier step cannot stay queued.
  MessageEventQueue.count = 0;
  MomentQueue.count = 0;
  if (!room) return;
  // By index: an update may add or remove sequence elements.
  for (size_t i = 0; i < room->sequenceElementIds.size(); ++i) {
    LayerElement* element = Room_FindElement(room, room->sequenceElementIds[i], nullptr);
    if (element && element->kind == ELEMENT_SEQUENCE) CSequenceManager_UpdateElement(element, false);
  }
  Sequence_DispatchMessageEvents();
  Sequence_RunMoments();
}

// ---- the track tree ---------------------------------------------------------------------------

void EvaluateTrackList(const SequenceEvalContext& context, TrackEvalNode** slot, CSequenceBaseClass* parentObject,
                       const float world[16], CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* firstTrack,
                       bool force) {
  // At the root the parent is the instance, so there is no parent node: nothing is inherited and
  // all parameters are permitted.
  TrackEvalNode* parentNode = parentObject && parentObject->m_kind == OBJECT_KIND_SEQ_EVAL_NODE
                                  ? static_cast<TrackEvalNode*>(parentObject)
                                  : nullptr;
  // The object that holds the pointer in `slot`: first the parent, then the preceding sibling's
  // node. The write barrier must name this holder.
  CSequenceBaseClass* slotOwner = parentObject;
  const float length = context.sequence ? context.sequence->length : 0.0f;
  for (CSequenceBaseTrack* p = firstTrack; p; p = p->nextTrack) {
    // Skipped tracks take no node. With tracks A, B and C and B disabled, C uses the second node,
    // which is why the node's track is compared and reassigned below.
    if (SequenceTrack_IsParameterType(p->type) || !p->IsEnabled()) continue;
    SequenceStack_PushObject(p);
    TrackEvalNode* node = *slot;
    if (!node) {
      node = new TrackEvalNode(parentObject);
      *slot = node;
      if (slotOwner) GC_WriteBarrier(slotOwner, node);
    }
    if (node->track != p) {
      node->track = p;
      GC_WriteBarrier(node, p);
    }
    bool reevaluated = false;
    // An unchanged head keeps the node's parameters and matrix. The negated equality also
    // re-evaluates when either value is NaN.
    if (force || !(node->lastEvaluatedHead == context.head)) {
      // Withholds what the parent set but has not applied. If it set bits 1 and 2 and applied bit
      // 1, only bit 2 is denied to this node.
      const uint32_t permission =
          parentNode ? static_cast<uint32_t>(~parentNode->setParameterMask | parentNode->appliedParameterMask)
                     : 0xFFFFFFFFu;
      EvaluateParameterTracks(p, context.head, length, node, permission);
      node->lastEvaluatedHead = context.head;
      reevaluated = true;
    }
    // Runs before the matrix is built, so node values it changes can enter the matrix, though only
    // in a pass that re-evaluated the node.
    if (SequencePlayback_Hooks.firstTypeStep) SequencePlayback_Hooks.firstTypeStep(context, node, p, reevaluated);
    if (reevaluated) {
      Matrix_Identity(node->matrix);
      TrackEvalNode::ComposeMatrix(node->matrix, node->posx, node->posy, node->scalex, node->scaley, node->rotation,
                                   node->xorigin, node->yorigin);
      if (parentNode) {
        // The parent's matrix begins by subtracting its origin. Adding it back here cancels that,
        // so a child at position 0 lands on the parent's origin point: with origin (16, 16) the
        // child gets +16 and then -16. Bit 0 of the parent track's traits turns this off.
        if (!parentTrack || !(parentTrack->traits & 1)) {
          float back[16];
          TranslationMatrix(back, parentNode->xorigin, parentNode->yorigin);
          MultiplyInto(node->matrix, back);
        }
        InheritFromParent(node, parentNode);
      }
    }
    float nodeWorld[16];
    // Recomputed even for a kept node, because the element or a layer may have moved while the
    // head stood still.
    Matrix_Multiply(nodeWorld, node->matrix, world);
    if (SequencePlayback_Hooks.secondTypeStep) {
      SequencePlayback_Hooks.secondTypeStep(context, node, p, nodeWorld, reevaluated);
    }
    if (p->firstSubTrack) {
      // Children of a re-evaluated node are forced, as their inherited values and origin offset
      // derive from it.
      EvaluateTrackList(context, &node->activeTracks, node, nodeWorld, p, p->firstSubTrack, reevaluated);
    }
    slot = &node->nextNode;
    slotOwner = node;
    SequenceStack_Pop();
  }
}

// ---- the legacy room list ---------------------------------------------------------------------

void CSequenceManager_AddRoomSequenceLayer(CRoom* room, const uint8_t* list) {
  if (!room || !list) return;
  int32_t count = 0;
  std::memcpy(&count, list, sizeof count);
  if (count <= 0) return;
  RoomLayer* layer = Layer_Create(room, 0, "Sequence");
  if (!layer) return;
  Layer_RaiseFileMaxId(layer->id);
  for (int32_t i = 0; i < count; ++i) {
    int32_t index = 0;
    // Entry i starts at byte 4 + 4i, so the third is at byte 12; the list must hold that many
    // entries after its count. Copying avoids any need for alignment.
    std::memcpy(&index, list + 4 + 4 * static_cast<size_t>(i), sizeof index);
    // Indexes that name no sequence are skipped, though the layer exists even if none remain.
    if (index < 0 || index >= SequenceManager.sequenceCount || !SequenceManager.GetSequence(index)) continue;
    LayerElement* element = LayerElement_New(ELEMENT_SEQUENCE);
    element->sequence.sequence = index;
    element->sequence.instance = -1;
    element->sequence.x = 0.0f;
    element->sequence.y = 0.0f;
    Layer_AddElement(room, layer, element, false);
  }
}

// ---- start-up ---------------------------------------------------------------------------------

namespace {

// Returns the new instance's index, or -1 if none could be made. The fields are filled before the
// event runs, so its code sees the right sequence, head and element id.
int32_t CreateElementInstance(CRoom*, LayerElement* element) {
  CSequenceInstance* instance = SequenceManager.CreateInstance();
  if (!instance) return -1;
  const SequenceElementData& e = element->sequence;
  instance->sequence = e.sequence;
  instance->headPosition = e.headPosition;
  instance->lastHeadPosition = e.headPosition;
  instance->speedScale = e.speedScale;
  instance->elementID = element->id;
  CSequenceManager_PerformInstanceEvent(instance, 0, 0);
  return instance->index;
}

void FreeElementInstance(int32_t id) {
  CSequenceInstance* instance = SequenceManager.GetInstance(id);
  if (!instance) return;
  // Must precede the destruction: the event still needs the instance. An id that finds no instance
  // has already returned.
  CSequenceManager_PerformInstanceEvent(instance, 12, 0);
  SequenceManager.DestroyInstance(instance);
}

}  // namespace

// Assignments below come after the three installers, so they win for any slot both fill. The type
// steps and queueEvents are not assigned here.
void SequencePlayback_InstallHooks() {
  SequenceLoad_InstallHooks();
  SequenceEvents_InstallHooks();
  SequenceTrackKinds_InstallHooks();
  Sequence_Hooks.releaseTrackInstances = [](CSequenceInstance* instance) { instance->ReleaseTrackInstances(); };
  RoomService_Hooks.sequenceInstanceCreate = &CreateElementInstance;
  RoomService_Hooks.sequenceInstanceFree = &FreeElementInstance;
  RoomService_Hooks.sequenceListLoad = &CSequenceManager_AddRoomSequenceLayer;
  SequencePlayback_Hooks.setupInstanceStates = [](CSequenceInstance* instance, CSequenceBaseTrack* first,
                                                  int32_t layerId) {
    CSequenceInstance_SyncInstanceTracks(instance, first, -1, -1, layerId);
  };
  SequencePlayback_Hooks.setupAudioStates = &CSequenceInstance_PrepareAudioEmitters;
  // Looks up the current room at each call, so a room change needs no new hook.
  Run_Hooks.sequenceEvaluate = [] { UpdateSequences(Room_Current()); };
}
