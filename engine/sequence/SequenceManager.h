// The sequence manager's tables (sequence assets and playing instances),
// the stack of sequence objects being evaluated, and the system's shutdown.
// Invariants: an object's slot number is its `index`; a table gives a new
// object the first free slot and frees a slot by clearing it, never
// compacting; an object in a table is kept alive by the global container
// and a table never keeps an object once the collector freed it. The stack
// grows by doubling and never shrinks.
#pragma once

#include <cstdint>

#include "engine/sequence/SequenceMaps.h"

class CSequence;
class CSequenceInstance;
class CSequenceBaseClass;

class CSequenceManager {
 public:
  // Null outside the table or for a free slot.
  CSequence* GetSequence(int32_t index) const;
  CSequenceInstance* GetInstance(int32_t id) const;
  bool ContainsSequence(const CSequence* sequence) const;
  // The first sequence in slot order with exactly this name; null when none.
  CSequence* FindSequenceByName(const char* name) const;
  // A sequence's name; null outside the table, for a free slot or no name.
  const char* GetSequenceName(int32_t index) const;
  // A new object in the first free slot (the table doubling from 1 when
  // full), its `index` set, kept alive by the global container.
  CSequence* CreateSequence();
  CSequenceInstance* CreateInstance();
  // Takes the sequence out of the table and hands it to the collector.
  void RemoveSequence(CSequence* sequence);
  // Tears the instance down: driven instances released, sounds stopped,
  // particle systems destroyed, slot freed, handed to the collector.
  void DestroyInstance(CSequenceInstance* instance);
  // Hands every object to the collector, frees both arrays, counts 0.
  void Empty();
  // Clears the slot still holding a dying object (the collector's release).
  void ForgetSequence(const CSequence* sequence);
  void ForgetInstance(const CSequenceInstance* instance);

  CSequence** sequences = nullptr;
  CSequenceInstance** instances = nullptr;
  int32_t sequenceCount = 0;
  int32_t sequenceSlotCount = 0;
  int32_t instanceCount = 0;
  int32_t instanceSlotCount = 0;
};
extern CSequenceManager SequenceManager;

// Game end: empties both manager tables and the curve table.
void SequenceSystem_Shutdown();

// ---- the sequence stack ------------------------------------------------------------

struct SequenceStackData {
  int32_t top = 0;
  int32_t capacity = 0;
  CSequenceBaseClass** items = nullptr;
};
extern SequenceStackData SequenceStack;

void SequenceStack_PushObject(CSequenceBaseClass* object);
// Pushes the object and hands back `result` unchanged.
template <class T>
T SequenceStack_Push(T result, CSequenceBaseClass* object) {
  SequenceStack_PushObject(object);
  return result;
}
// Removes the top entry; nothing when the stack is empty.
void SequenceStack_Pop();
// path (freed first) := the entries from the bottom of the stack to its top.
void SequenceStack_GetPath(TrackPath* path);
