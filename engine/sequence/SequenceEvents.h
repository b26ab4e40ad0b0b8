// Sequence events: the event hooks a sequence carries ("event_step" ...),
// the queues of broadcast messages and moments a head movement passed, and
// their delivery.
// Invariants: the queues are filled and emptied within one step and only
// grow (capacity doubling from 1); a broadcast message's async_load map
// exists only while that one message is delivered.
#pragma once

#include <cstdint>

#include "engine/sequence/SequencePlayback.h"

struct SequenceQueueEntry {
  Keyframe* keyframe;
  int32_t id;                   // element id (messages) or sprite id
  CSequenceInstance* instance;  // moments
};

struct SequenceEventQueue {
  SequenceQueueEntry* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
extern SequenceEventQueue MessageEventQueue;
extern SequenceEventQueue MomentQueue;
extern SequenceEventQueue SpriteMessageQueue;

// Runs one hook of one instance (types 0, 1, 3, 12), whatever its state.
void CSequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t number);
// Runs one hook (types 3 and 7) on every playing instance of the room's
// sequence elements; paused and finished instances are passed over.
void CSequenceManager_PerformEvent(CRoom* room, int32_t type, int32_t number);

// Queues the broadcast messages, then the moments, the head passed in the
// element update that built the context.
void QueueMessageEvents(const SequenceEvalContext& context, double fps);
void QueueMomentEvents(const SequenceEvalContext& context, double fps);
// A sprite made from a sequence: its broadcast messages between two
// positions of its own sequence.
void Sprite_QueueBroadcastMessages(const CSequence* spriteSequence, int32_t id, double fps, float speedFactor,
                                   float direction, float previous, float position);

// Delivers the queued broadcast messages ("sequence event") and empties
// nothing; the sprites' ("sprite event") and empties their queue.
void Sequence_DispatchMessageEvents();
void Sprite_DispatchBroadcastMessages();
// Calls the queued moments' functions with their instance as self.
void Sequence_RunMoments();

// Fills the frame's and the asynchronous events' sequence hooks.
void SequenceEvents_InstallHooks();
