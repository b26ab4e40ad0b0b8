// The manager's tables, the sequence stack and shutdown.
// Invariant: slots are compared by address only, so forgetting an object
// that the same sweep is freeing never reads it.
#include "engine/sequence/SequenceManager.h"

#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/value/GCHolders.h"

// Tracks sequences and instances in two tables of pointers, and the objects under evaluation on a
// separate stack. Creation puts a new object in the lowest empty slot, records that slot as its
// index and adds it to the global container; removal clears the slot and passes the object to the
// collector. The Forget methods clear the slot and nothing more, which suits an object that is
// already being freed. Each count holds the occupied slots and must change together with the slot
// it describes, because it decides when a table grows.
CSequenceManager SequenceManager;
SequenceStackData SequenceStack;

namespace {

// The first slot holding the object, or -1.
template <class T>
int32_t SlotOf(T* const* slots, int32_t slotCount, const T* object) {
  for (int32_t i = 0; i < slotCount; ++i) {
    if (slots[i] == object) return i;
  }
  return -1;
}

// Places a new object in the first free slot; false when none was found.
template <class T>
bool PlaceInTable(T*** slots, int32_t* count, int32_t* slotCount, T* object) {
  // Growth depends on the count, so holes are refilled first: slots A, null, C have count 2 of 3,
  // and the new object gets index 1 without growing.
  if (*count == *slotCount) Sequence_GrowArray(slots, slotCount);
  for (int32_t i = 0; i < *slotCount; ++i) {
    if ((*slots)[i]) continue;
    (*slots)[i] = object;
    object->index = i;
    ++*count;
    GlobalContainer_Add(object);
    return true;
  }
  return false;
}

}  // namespace

CSequence* CSequenceManager::GetSequence(int32_t index) const {
  return (index >= 0 && index < sequenceSlotCount) ? sequences[index] : nullptr;
}

CSequenceInstance* CSequenceManager::GetInstance(int32_t id) const {
  return (id >= 0 && id < instanceSlotCount) ? instances[id] : nullptr;
}

bool CSequenceManager::ContainsSequence(const CSequence* sequence) const {
  return SlotOf(sequences, sequenceSlotCount, sequence) >= 0;
}

CSequence* CSequenceManager::CreateSequence() {
  auto* sequence = new CSequence();
  if (PlaceInTable(&sequences, &sequenceCount, &sequenceSlotCount, sequence)) return sequence;
  // On this path PlaceInTable returned before GlobalContainer_Add, so the container holds no
  // reference to the object.
  delete sequence;
  return nullptr;
}

CSequenceInstance* CSequenceManager::CreateInstance() {
  auto* instance = new CSequenceInstance();
  if (PlaceInTable(&instances, &instanceCount, &instanceSlotCount, instance)) return instance;
  delete instance;
  return nullptr;
}

void CSequenceManager::RemoveSequence(CSequence* sequence) {
  if (!sequence) return;
  const int32_t slot = SlotOf(sequences, sequenceSlotCount, sequence);
  // A sequence outside the table still goes to the collector below, but the count must not drop
  // for it.
  if (slot >= 0) {
    sequences[slot] = nullptr;
    --sequenceCount;
  }
  ObjectContainer_Remove(sequence);
}

void CSequenceManager::DestroyInstance(CSequenceInstance* instance) {
  if (!instance) return;
  SequenceHooks_ReleaseTrackInstances(instance);
  OpenHashMap* audio = instance->audioStates;
  for (uint32_t i = 0; audio && i < audio->Capacity(); ++i) {
    const OpenHashMapBucket& b = audio->Bucket(i);
    if (b.hash == 0) continue;
    auto* state = static_cast<AudioTrackState*>(b.value);
    // A state whose emitter is already gone is skipped whole, so its sound is not stopped here.
    if (!SequenceHooks_EmitterExists(state->emitter)) continue;
    SequenceHooks_SoundStop(state->sound);
    SequenceHooks_EmitterFree(state->emitter);
    // The state block stays in the map, so its ids return to the -1 that a new AudioTrackState
    // starts with.
    state->sound = -1;
    state->emitter = -1;
  }
  OpenHashMap* systems = instance->particleSystems;
  for (uint32_t i = 0; systems && i < systems->Capacity(); ++i) {
    const OpenHashMapBucket& b = systems->Bucket(i);
    // A stored value of -1 stands for no particle system and is passed over.
    if (b.hash != 0 && IntIntHashMap_Value(b) != -1) SequenceHooks_ParticleSystemDestroy(IntIntHashMap_Value(b));
  }
  // Emptied rather than freed: a script may still hold the instance.
  if (systems) systems->Clear(false);
  if (instance->particleKeys) instance->particleKeys->Clear(false);
  ForgetInstance(instance);
  ObjectContainer_Remove(instance);
}

void CSequenceManager::Empty() {
  // The objects must be handed over before the arrays go, since the loops read them from there.
  // With both slot counts at 0 afterwards, a later Forget call finds no slot and returns.
  for (int32_t i = 0; i < sequenceSlotCount; ++i) {
    if (sequences[i]) ObjectContainer_Remove(sequences[i]);
  }
  for (int32_t i = 0; i < instanceSlotCount; ++i) {
    if (instances[i]) ObjectContainer_Remove(instances[i]);
  }
  Sequence_FreeArray(&sequences);
  Sequence_FreeArray(&instances);
  sequenceCount = sequenceSlotCount = instanceCount = instanceSlotCount = 0;
}

void CSequenceManager::ForgetSequence(const CSequence* sequence) {
  const int32_t slot = SlotOf(sequences, sequenceSlotCount, sequence);
  if (slot < 0) return;
  sequences[slot] = nullptr;
  --sequenceCount;
}

void CSequenceManager::ForgetInstance(const CSequenceInstance* instance) {
  const int32_t slot = SlotOf(instances, instanceSlotCount, instance);
  if (slot < 0) return;
  instances[slot] = nullptr;
  --instanceCount;
}

void SequenceSystem_Shutdown() {
  SequenceManager.Empty();
  AnimCurveTable::Shutdown();
}

// ---- the stack ---------------------------------------------------------------------

void SequenceStack_PushObject(CSequenceBaseClass* object) {
  // Top and capacity both start at 0, so the first push already grows the array.
  if (SequenceStack.top == SequenceStack.capacity) Sequence_GrowArray(&SequenceStack.items, &SequenceStack.capacity);
  SequenceStack.items[SequenceStack.top++] = object;
}

void SequenceStack_Pop() {
  if (SequenceStack.top > 0) --SequenceStack.top;
}

void SequenceStack_GetPath(TrackPath* path) {
  PtrArray stack;
  // Using top as the count leaves out stale pointers that Pop left above it.
  stack.count = SequenceStack.top;
  stack.items = reinterpret_cast<void**>(SequenceStack.items);
  PtrArray_Assign(path, &stack);
  stack.items = nullptr;  // borrowed
}
