// The hash-map instances of the sequence code, all over the engine's
// OpenHashMap: int to int (the value word holds the int), int to object
// (track registry, tags, channels, particle keys) and TrackPath to state.
// Invariants: a path-keyed map owns its key copies (an insertion consumes the
// caller's path); the state values of the path-keyed maps are owned by the
// map's holder through these functions (StateMap_FreeValues before the map
// goes), so a replaced state is overwritten in place, never leaked.
#pragma once

#include <cstdint>

#include "engine/value/OpenHashMap.h"

using TrackPath = PtrArray;

class CSequenceBaseTrack;
class CTrackKeyBase;

// One entry per audio track occurrence that has played.
struct AudioTrackState {
  int32_t sound = -1;
  int32_t playDirection = 1;
  int32_t emitter = -1;
  int32_t spare = 0;
};

// One entry per instance track occurrence.
struct InstanceTrackState {
  CTrackKeyBase* key = nullptr;
  int32_t objectIndex = -1;
  int32_t instanceId = -1;
  bool ownsInstance = false;
};

inline OpenHashMap* IntMap_New(uint32_t buckets) { return new OpenHashMap(HashMapKeys::Int, buckets); }
inline OpenHashMap* PathMap_New() { return new OpenHashMap(HashMapKeys::Path, 8); }

// int32 to int32.
inline bool IntIntHashMap_Insert(OpenHashMap* map, int32_t key, int32_t value) {
  return IntHashMap_Insert(map, key, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}
inline int32_t IntIntHashMap_Value(const OpenHashMapBucket& b) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(b.value));
}
// The bucket index of a key, or -1.
int32_t OpenHashMap_FindSlot(const OpenHashMap* map, uintptr_t key);
inline uintptr_t IntKey(int32_t key) { return static_cast<uintptr_t>(static_cast<uint32_t>(key)); }
inline uintptr_t PathKey(const TrackPath* path) { return reinterpret_cast<uintptr_t>(path); }

// Path to state: inserts (consuming the path) or overwrites the state of an
// equal path (the given path is then freed).
void AudioStateMap_Insert(OpenHashMap* map, TrackPath* path, const AudioTrackState& state);
void InstanceStateMap_Insert(OpenHashMap* map, TrackPath* path, const InstanceTrackState& state);
AudioTrackState* AudioStateMap_Find(const OpenHashMap* map, const TrackPath* path);
InstanceTrackState* InstanceStateMap_Find(const OpenHashMap* map, const TrackPath* path);
// Removes the entry at a slot and frees its state.
void AudioStateMap_RemoveSlot(OpenHashMap* map, int32_t slot);
void InstanceStateMap_RemoveSlot(OpenHashMap* map, int32_t slot);
// Frees every state value and empties the map (keys freed by the map).
void AudioStateMap_FreeValues(OpenHashMap* map);
void InstanceStateMap_FreeValues(OpenHashMap* map);
