// Gestures: presses of the ten mouse and touch devices turned into taps,
// double taps, drags, flicks, pinches and rotations, raised as events of
// type 13 with their details in a ds_map read through event_data.
// Invariants: the pass touches nothing in a game whose objects define no
// gesture event; gesture and track ids never repeat within a run; a raised
// event's map lives from the pass that raised it to the start of the next
// pass; event_data is -1 outside a gesture event.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/script/BuiltinGroups.h"

constexpr int32_t kGestureEventType = 13;
constexpr int32_t kGestureGlobalBase = 64;
constexpr int32_t kTouchRingSize = 64;

struct GestureSettings {
  int64_t dragTime = 160000;  // microseconds
  float dragDistance = 0.1f;  // inches
  float flickSpeed = 2.0f;    // inches per second
  int64_t doubleTapTime = 100000;
  float doubleTapDistance = 0.1f;
  float pinchDistance = 0.1f;
  float pinchAngleTowards = 45.0f;  // degrees
  float pinchAngleAway = 45.0f;
  float pinchOpposedAngle = 45.0f;
  int64_t rotateTime = 160000;
  float rotateAngle = 5.0f;
  bool tapCount = true;
};
extern GestureSettings Gesture_Settings;

struct TouchSample {
  int64_t time;
  int32_t x, y;          // window client pixels
  float inchX, inchY;    // the same through the DPI
};

struct TouchTrack {
  int32_t device;
  int32_t id;
  TouchSample first;
  TouchSample samples[kTouchRingSize];
  int32_t writeIndex;
  int32_t oldestIndex;  // equal to writeIndex: empty
  bool released;
  int64_t releaseTime;
};

// The newest sample of a track, and the one before it (null when none).
const TouchSample* TouchTrack_Latest(const TouchTrack* track);
const TouchSample* TouchTrack_Previous(const TouchTrack* track);
// The track of an id, or null.
TouchTrack* TouchTrack_Find(int32_t id);
const std::vector<std::unique_ptr<TouchTrack>>& TouchTrack_List();

class CGesture {
 public:
  virtual ~CGesture();
  virtual void Update(int64_t now) = 0;
  virtual bool UsesDevice(int32_t device) const = 0;
  virtual bool UsesTouch(int32_t trackId) const = 0;
  virtual int32_t FingerCount() const = 0;

  int32_t id = 0;
  int32_t kind = -1;
  std::vector<int32_t> instances;
  int32_t state = -2;
  int64_t startTime = 0;
  int64_t lastUpdateTime = 0;

 protected:
  CGesture();
};

// Appends a gesture to the active list (reached by a walk under way).
void Gesture_Append(std::unique_ptr<CGesture> gesture);
const std::vector<std::unique_ptr<CGesture>>& Gesture_ActiveList();

// sqrt((dx / DPI x)^2 + (dy / DPI y)^2).
float Gesture_DistanceInches(int32_t dx, int32_t dy);
// Collects (reset) or adds (append, no repeats) the ids of the instances of
// the objects with gesture event n whose shape holds the window point.
void Gesture_CollectInstances(int32_t n, float x, float y, std::vector<int32_t>* list, bool append);
// Queues an event of a kind (0..12) with its map and a copy of the ids.
void Gesture_Raise(int32_t kind, int32_t map, const std::vector<int32_t>& instances);
// The room point of a window point: through the view when it maps it, else
// through the view under the point.
void Gesture_ToRoom(int32_t view, float x, float y, float* roomX, float* roomY);

void Gesture_ProcessFrame();
void Gesture_DetectPinch(int64_t now);
void Gesture_DetectRotate(int64_t now);
// Game end: the active gestures and the raised events with their maps.
void Gesture_Shutdown();
// The map of the event being dispatched, -1 outside one.
int32_t Gesture_EventData();
// Tests and relaunch: everything back to a fresh run (settings, counters,
// the gesture-object count, tracks).
void Gesture_ResetAll();

// The built-ins, in the group's order.
void F_GestureDragTime(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureDragDistance(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureFlickSpeed(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureDoubleTapTime(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureDoubleTapDistance(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GesturePinchDistance(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GesturePinchAngleTowards(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GesturePinchAngleAway(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureRotateTime(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureRotateAngle(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureTapCount(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetDragTime(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetDragDistance(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetFlickSpeed(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetDoubleTapTime(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetDoubleTapDistance(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetPinchDistance(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetPinchAngleTowards(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetPinchAngleAway(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetRotateTime(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetRotateAngle(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GestureGetTapCount(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
