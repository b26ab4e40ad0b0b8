// Event dispatch: running an object's handler on an instance, the nesting
// guard, the current event state, the per-event object lists and the
// per-frame passes over them.
// Invariants: a pass reads DispatchCounter once and skips every instance
// stamped later, so an instance created during a pass never takes part in
// it and takes part in every later one; the event state and the nesting
// depth are restored on every way out of a handler, exceptions included;
// the per-event lists hold, in ascending object order, each object whose
// map (own or inherited) has the key, so each instance is visited once,
// through its own object.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class ZqrQXLException;

constexpr int32_t EVENT_MAX_DEPTH = 32;
constexpr int32_t EVENT_TYPE_TIMELINE = 100000;

// Instance flags read by the passes.
constexpr uint32_t INSTANCE_OUTSIDE_ROOM = 0x2000;
constexpr uint32_t INSTANCE_ON_SPECIAL_LAYER = 0x2000000;

extern int64_t DispatchCounter;

struct EventState {
  int32_t type;
  int32_t number;
  int32_t object;
};
// The running handler's event (type -1 outside events).
extern EventState Event_Current;
// Handlers in progress.
extern int32_t Event_Depth;

// Where a script exception escaping a guarded event goes (tests replace
// it; the default is the unhandled-exception path, which ends the game).
extern void (*PerformEvent_OnUnhandled)(ZqrQXLException* exception);

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
void PerformEvent_Guarded(CInstance* self, CInstance* other, int32_t type, int32_t number);
void PerformEvent_AllInstances(int32_t type, int32_t number);
void PerformEvent_Unchecked(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);

// Game start: the per-event lists and the collision pairs; shutdown frees them.
void ObjectLists_Build();
void ObjectLists_Free();
void CreateColPairs();
// The objects of an event list (null outside the listed types and numbers).
const std::vector<int32_t>* ObjectLists_Get(int32_t type, int32_t number);
bool CollisionPairs_Contains(int32_t objectA, int32_t objectB);
int32_t CollisionPairs_Count();
// The other member of every pair that holds the object (an object paired
// with itself is its own partner; members of -1 are left out).
void CollisionPairs_Partners(int32_t object, std::vector<int32_t>* out);

// Per-frame passes.
void HandleAlarm();
void HandleStep(int32_t kind);
void HandleOther();

// Display names for error reports (each in a buffer the next call reuses).
const char* Event_GetName(int32_t type, int32_t number);
const char* Key_GetName(int32_t code);
