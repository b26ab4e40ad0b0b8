// What the sequence element built-ins (layer_sequence_*) need of the sequence
// area, which sits above rooms: the playing instance behind an element, the
// sequence it plays, pausing, resuming and the instance's script events.
// The sequence area fills the table at start-up; room tests put fakes in.
// Invariant: instances and sequences are named by their table ids only, so
// that nothing here holds a pointer into the sequence area's tables; a null
// entry answers "no such instance" or "no such sequence".
#pragma once

#include <cstdint>

class ZqrObjectBase;

// The playback fields of a sequence instance that the built-ins read and write.
struct SequenceInstanceState {
  int32_t sequence = -1;  // index of the sequence it plays
  float headPosition = 0.0f;
  float lastHeadPosition = 0.0f;
  float headDirection = 1.0f;  // 1 forwards, -1 backwards
  float speedScale = 1.0f;
  bool paused = false;
  bool finished = false;
};

// Sequence instance script events (PerformInstanceEvent's numbers).
constexpr int32_t SEQUENCE_EVENT_CREATE = 0;
constexpr int32_t SEQUENCE_EVENT_DESTROY = 1;
constexpr int32_t SEQUENCE_EVENT_CLEAN_UP = 12;

struct SequenceElementHooks {
  // The playing instance of that id (CSequenceManager::GetInstance): its
  // fields into *out; false when there is none.
  bool (*getInstance)(int32_t instance, SequenceInstanceState* out);
  // Writes back the head positions, direction, speed scale and finished
  // flag (paused changes only through pause and resume).
  void (*setInstance)(int32_t instance, const SequenceInstanceState* state);
  // CSequenceInstance::Pause and ::Resume: each does nothing in the state it
  // leads to.
  void (*pause)(int32_t instance);
  void (*resume)(int32_t instance);
  // Runs the sequence's method for one of the SEQUENCE_EVENT_* numbers,
  // when it has one.
  void (*performEvent)(int32_t instance, int32_t event);
  // The sequence of that index (CSequenceManager::GetSequence): its length
  // in frames into *length; false when there is none.
  bool (*getSequence)(int32_t sequence, float* length);
  // The objects scripts see: the instance and the sequence (null: none).
  ZqrObjectBase* (*instanceObject)(int32_t instance);
  ZqrObjectBase* (*sequenceObject)(int32_t sequence);
  // The table index of a sequence struct (as Sequence_FromValue gives it);
  // -1 when it is not in the table.
  int32_t (*sequenceIndex)(ZqrObjectBase* sequence);
};
extern SequenceElementHooks SequenceElement_Hooks;

// Bits of a sequence element's change word set by the built-ins.
constexpr uint64_t SEQUENCE_CHANGED_ANGLE = 0x100;
constexpr uint64_t SEQUENCE_CHANGED_POSITION = 0x4000;
constexpr uint64_t SEQUENCE_CHANGED_SCALE = 0x8000;
constexpr uint64_t SEQUENCE_CHANGED_HEAD = 0x1000000000000ull;
