// The instance-track and audio passes of a sequence instance and the
// objects a sequence creates.
// Invariant: every pass leaves the evaluation stack as it found it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/sequence/SequencePlayback.h"

// Walks the track list (the sequence on the stack) making, keeping or
// replacing the instances of instance keys. Filter -1 matches no key (the
// plain pass), -3 every key, others keys of that object: a matching key
// loses its instance (destroyed when owned) and is bound to the replacement
// (above 9999 an instance id, driven not owned; else an object, made at the
// next pass). Instances are made at (0, 0) on the layer (depth 0 for -1).
void CSequenceInstance_SyncInstanceTracks(CSequenceInstance* instance, CSequenceBaseTrack* firstTrack, int32_t filter,
                                          int32_t replacement, int32_t layerId);
// Gives every audio key with a sound an emitter of its own (once per path).
void CSequenceInstance_PrepareAudioEmitters(CSequenceInstance* instance, CSequenceBaseTrack* firstTrack);
// The object indexes of the sequence's instance keys, nested sequences
// included, each once in first-seen order.
std::vector<int32_t> CSequence_CollectObjects(const CSequence* sequence);
