// Sequence events: hooks run with the sequence instance as self, the
// message and moment queues filled from the range query of a head movement,
// and their delivery as broadcast-message events and function calls.
// Invariants: a delivery leaves no async_load map behind, even when a hook
// raises; a hook value is copied before it runs, so a hook that replaces
// itself never frees the value being called; a hook pass reaches only the
// instances playing when it began.
#include "engine/sequence/SequenceEvents.h"

#include <vector>

#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/value/FunctionObject.h"

SequenceEventQueue MessageEventQueue;
SequenceEventQueue MomentQueue;
SequenceEventQueue SpriteMessageQueue;

namespace {

// The element ids of the hook passes under way (see CSequenceManager_PerformEvent).
std::vector<int32_t> g_sequenceEventPassIds;

void QueuePush(SequenceEventQueue* queue, Keyframe* keyframe, int32_t id, CSequenceInstance* instance) {
  if (queue->count == queue->capacity) Sequence_GrowArray(&queue->items, &queue->capacity);
  queue->items[queue->count++] = {keyframe, id, instance};
}

const char* HookName(int32_t type, int32_t number) {
  switch (type) {
    case 0:
      return "event_create";
    case 1:
      return "event_destroy";
    case 12:
      return "event_clean_up";
    case 3:
      return number == 0 ? "event_step" : number == 1 ? "event_step_begin" : number == 2 ? "event_step_end" : nullptr;
    case 7:
      return number == 75 ? "event_async_system" : number == 76 ? "event_broadcast_message" : nullptr;
    default:
      return nullptr;
  }
}

// Calls a method value, its bound self cleared, with `self` and no arguments.
void CallUnbound(const RValue* hook, ZqrObjectBase* self) {
  if (RValue_Kind(hook) != VALUE_OBJECT || !hook->obj || hook->obj->m_kind != OBJECT_KIND_METHOD) return;
  auto* method = static_cast<CScriptRef*>(hook->obj);
  RValue_Free(&method->m_boundSelf);
  method->m_boundSelf.flags = 0;
  method->m_boundSelf.kind = VALUE_UNSET;
  RValue callee;
  callee.flags = 0;
  RValue_CopyConstruct(&callee, hook);
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  struct Release {
    RValue* a;
    RValue* b;
    ~Release() {
      RValue_Free(a);
      RValue_Free(b);
    }
  } release{&callee, &result};
  Function_CallValue(self, &result, &callee, 0, nullptr);
}

void RunHook(CSequenceInstance* instance, const char* name) {
  CSequence* sequence = SequenceManager.GetSequence(instance->sequence);
  if (!sequence || !name) return;
  const RValue* hook = sequence->FindNamedVariable(name);
  if (hook) CallUnbound(hook, instance);
}

// The first key of a keyframe's channel map.
CTrackKeyBase* FirstKey(const Keyframe* keyframe) {
  if (!keyframe || !keyframe->channels) return nullptr;
  for (uint32_t i = 0; i < keyframe->channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = keyframe->channels->Bucket(i);
    if (b.hash != 0) return static_cast<CTrackKeyBase*>(b.value);
  }
  return nullptr;
}

float SaturatedSpeed(double v) {
  if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
  if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
  return static_cast<float>(v);
}

// The keyframes of `store` one head movement passed, in travel order.
template <class Push>
void WalkPassed(CKeyFrameStore* store, const CSequence* sequence, float speed, float direction, float previous,
                float position, bool wrapped, Push push) {
  if (!store || store->GetKeyframeCount() == 0) return;
  if (speed < 0.0f) {
    speed = -speed;
    direction = -direction;
  }
  int32_t first[2], last[2];
  const float inverseStep = speed > 0.0f ? 1.0f / speed : 0.0f;
  if (!store->GetKeyframeRange(sequence->loopmode, inverseStep, sequence->length, previous, position, direction, first,
                               last, true, wrapped)) {
    return;
  }
  for (int32_t piece = first[0] == -1 ? 1 : 0; piece < 2; ++piece) {
    if (first[piece] == -1 || last[piece] == -1) continue;
    const int32_t step = last[piece] >= first[piece] ? 1 : -1;
    for (int32_t i = first[piece];; i += step) {
      if (i >= 0 && i < store->keyframeCount) push(store->keyframes[i]);
      if (i == last[piece]) break;
    }
  }
}

float ContextSpeed(const SequenceEvalContext& context, double fps) {
  const CSequence* s = context.sequence;
  float speed = s->playbackSpeed;
  if (s->playbackSpeedType == 0) speed = SaturatedSpeed(static_cast<double>(speed) / fps);
  if (context.instance->speedScale != 0.0f) speed *= context.instance->speedScale;
  return speed;
}

// Delivers every message of the queue's keyframes as event (7, 76).
void DeliverMessages(SequenceEventQueue* queue, const char* eventType) {
  for (int32_t q = 0; q < queue->count; ++q) {
    const SequenceQueueEntry entry = queue->items[q];
    CTrackKeyBase* key = FirstKey(entry.keyframe);
    if (!key || key->keyType != SEQ_KEY_MESSAGE) continue;
    const auto* messages = static_cast<CMessageEventKey*>(key);
    for (int32_t m = 0; m < messages->eventCount; ++m) {
      const char* text = messages->events[m] ? messages->events[m] : "";
      const int32_t map =
          DsMap_CreateWithValues(3, "event_type", 0.0, eventType, "element_id", static_cast<double>(entry.id),
                                 static_cast<const char*>(nullptr), "message", 0.0, text);
      Async_SetCurrentMap(map);
      struct DropMap {
        ~DropMap() {
          if (Async_CurrentMap() >= 0) DsMap_Destroy(Async_CurrentMap());
          Async_ResetCurrentMap();
        }
      } drop;
      CSequenceManager_PerformEvent(Room_Current(), 7, 76);
      if (Async_Hooks.dispatchEvent) Async_Hooks.dispatchEvent(76);
    }
  }
}

}  // namespace

void CSequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t number) {
  if (!instance || (type != 0 && type != 1 && type != 3 && type != 12)) return;
  RunHook(instance, HookName(type, number));
}

void CSequenceManager_PerformEvent(CRoom* room, int32_t type, int32_t number) {
  if (!room || (type != 3 && type != 7)) return;
  const char* name = HookName(type, number);
  if (!name) return;
  // Only the elements there when the pass began: an instance a hook makes
  // (a new element set up during the pass) waits for the next event. The
  // ids are copied to the end of one growing list (a nested pass appends
  // after its caller's and trims back), so a warm pass allocates nothing.
  std::vector<int32_t>& ids = g_sequenceEventPassIds;
  const size_t begin = ids.size();
  ids.insert(ids.end(), room->sequenceElementIds.begin(), room->sequenceElementIds.end());
  const size_t end = ids.size();
  struct Trim {
    size_t size;
    ~Trim() { g_sequenceEventPassIds.resize(size); }
  } trim{begin};
  for (size_t i = begin; i < end; ++i) {
    LayerElement* element = Room_FindElement(room, ids[i], nullptr);
    if (!element || element->kind != ELEMENT_SEQUENCE) continue;
    CSequenceInstance* instance = SequenceManager.GetInstance(element->sequence.instance);
    if (!instance || instance->paused || instance->finished) continue;
    RunHook(instance, name);
  }
}

void QueueMessageEvents(const SequenceEvalContext& context, double fps) {
  const int32_t id = context.element ? context.element->id : -1;
  WalkPassed(context.sequence->messageEventKeyframes, context.sequence, ContextSpeed(context, fps),
             context.instance->headDirection, context.instance->lastHeadPosition, context.instance->headPosition,
             context.instance->wrapped, [&](Keyframe* k) { QueuePush(&MessageEventQueue, k, id, nullptr); });
}

void QueueMomentEvents(const SequenceEvalContext& context, double fps) {
  WalkPassed(context.sequence->momentKeyframes, context.sequence, ContextSpeed(context, fps),
             context.instance->headDirection, context.instance->lastHeadPosition, context.instance->headPosition,
             context.instance->wrapped, [&](Keyframe* k) { QueuePush(&MomentQueue, k, -1, context.instance); });
}

void Sprite_QueueBroadcastMessages(const CSequence* spriteSequence, int32_t id, double fps, float speedFactor,
                                   float direction, float previous, float position) {
  if (!spriteSequence) return;
  float speed = spriteSequence->playbackSpeed;
  if (spriteSequence->playbackSpeedType == 0) speed = SaturatedSpeed(static_cast<double>(speed) / fps);
  if (speedFactor != 0.0f) speed *= speedFactor;
  WalkPassed(spriteSequence->messageEventKeyframes, spriteSequence, speed, direction, previous, position, false,
             [&](Keyframe* k) { QueuePush(&SpriteMessageQueue, k, id, nullptr); });
}

void Sequence_DispatchMessageEvents() { DeliverMessages(&MessageEventQueue, "sequence event"); }

void Sprite_DispatchBroadcastMessages() {
  struct Empty {
    ~Empty() { SpriteMessageQueue.count = 0; }
  } empty;
  DeliverMessages(&SpriteMessageQueue, "sprite event");
}

void Sequence_RunMoments() {
  for (int32_t q = 0; q < MomentQueue.count; ++q) {
    const SequenceQueueEntry entry = MomentQueue.items[q];
    if (!entry.keyframe || !entry.instance) continue;
    CTrackKeyBase* key = FirstKey(entry.keyframe);
    const RValue* event = key ? key->FindNamedVariable("event") : nullptr;
    if (event) CallUnbound(event, entry.instance);
  }
}

void SequenceEvents_InstallHooks() {
  SequencePlayback_Hooks.queueEvents = [](const SequenceEvalContext& context, double fps) {
    QueueMessageEvents(context, fps);
    QueueMomentEvents(context, fps);
  };
  Run_Hooks.sequenceEvent = [](int32_t type, int32_t number) {
    CSequenceManager_PerformEvent(Room_Current(), type, number);
  };
  Run_Hooks.sequenceSpriteEvents = &Sprite_DispatchBroadcastMessages;
  Async_Hooks.sequenceEvent = [](int32_t number) { CSequenceManager_PerformEvent(Room_Current(), 7, number); };
}
