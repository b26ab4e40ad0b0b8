// Typed entry points over OpenHashMap for the sequence code's maps.
// Invariant: every occupied bucket of a state map holds a state block
// allocated here, freed exactly once (on removal or FreeValues).
#include "engine/sequence/SequenceMaps.h"

// Wraps OpenHashMap so that sequence code can look up slots by key and keep typed state blocks
// under track paths. The state templates do the work and the exported functions pick the state
// type. Insertion takes over the caller's path and copies the state to the heap; removal and
// FreeValues delete those copies, while the map deals with its own keys.
int32_t OpenHashMap_FindSlot(const OpenHashMap* map, uintptr_t key) {
  const OpenHashMapBucket* b = map->FindBucket(key);
  return b ? static_cast<int32_t>(b - &map->Bucket(0)) : -1;
}

namespace {

template <class State>
void StateMapInsert(OpenHashMap* map, TrackPath* path, const State& state) {
  // An equal path keeps its bucket and state block, so pointers to that state stay valid and just
  // the contents change. In both branches the caller must not use its path afterwards.
  if (OpenHashMapBucket* b = map->FindBucket(PathKey(path))) {
    *static_cast<State*>(b->value) = state;
    PtrArray_Free(path);
    return;
  }
  map->Insert(PathKey(path), new State(state));
}

template <class State>
void StateMapRemoveSlot(OpenHashMap* map, int32_t slot) {
  if (slot < 0 || static_cast<uint32_t>(slot) >= map->Capacity()) return;
  OpenHashMapBucket& b = map->Bucket(static_cast<uint32_t>(slot));
  if (b.hash == 0) return;
  // The state pointer is taken out first, because the bucket's contents cannot be relied on once
  // the entry is removed.
  auto* state = static_cast<State*>(b.value);
  map->Remove(b.key);
  delete state;
}

template <class State>
void StateMapFreeValues(OpenHashMap* map) {
  if (!map) return;
  for (uint32_t i = 0; i < map->Capacity(); ++i) {
    OpenHashMapBucket& b = map->Bucket(i);
    // A hash of 0 marks an empty bucket, whose value must not be deleted.
    if (b.hash != 0) delete static_cast<State*>(b.value);
  }
  map->Clear(false);
}

}  // namespace

void AudioStateMap_Insert(OpenHashMap* map, TrackPath* path, const AudioTrackState& state) {
  StateMapInsert(map, path, state);
}
void InstanceStateMap_Insert(OpenHashMap* map, TrackPath* path, const InstanceTrackState& state) {
  StateMapInsert(map, path, state);
}
AudioTrackState* AudioStateMap_Find(const OpenHashMap* map, const TrackPath* path) {
  return static_cast<AudioTrackState*>(map->Find(PathKey(path)));
}
InstanceTrackState* InstanceStateMap_Find(const OpenHashMap* map, const TrackPath* path) {
  return static_cast<InstanceTrackState*>(map->Find(PathKey(path)));
}
void AudioStateMap_RemoveSlot(OpenHashMap* map, int32_t slot) { StateMapRemoveSlot<AudioTrackState>(map, slot); }
void InstanceStateMap_RemoveSlot(OpenHashMap* map, int32_t slot) { StateMapRemoveSlot<InstanceTrackState>(map, slot); }
void AudioStateMap_FreeValues(OpenHashMap* map) { StateMapFreeValues<AudioTrackState>(map); }
void InstanceStateMap_FreeValues(OpenHashMap* map) { StateMapFreeValues<InstanceTrackState>(map); }
