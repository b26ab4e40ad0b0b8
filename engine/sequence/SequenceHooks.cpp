// Null-safe calls through Sequence_Hooks.
#include "engine/sequence/SequenceHooks.h"

// Holds the one shared table, zeroed until areas fill it, and forwards calls to its entries. An
// entry is tested at call time, so areas may install theirs in any order and a later replacement
// takes effect at once.
SequenceHooks Sequence_Hooks = {};

void SequenceHooks_SoundStop(int32_t sound) {
  if (Sequence_Hooks.soundStop) Sequence_Hooks.soundStop(sound);
}
bool SequenceHooks_EmitterExists(int32_t emitter) {
  return Sequence_Hooks.emitterExists && Sequence_Hooks.emitterExists(emitter);
}
void SequenceHooks_EmitterFree(int32_t emitter) {
  if (Sequence_Hooks.emitterFree) Sequence_Hooks.emitterFree(emitter);
}
void SequenceHooks_ParticleSystemDestroy(int32_t system) {
  if (Sequence_Hooks.particleSystemDestroy) Sequence_Hooks.particleSystemDestroy(system);
}
void SequenceHooks_ReleaseTrackInstances(CSequenceInstance* instance) {
  if (Sequence_Hooks.releaseTrackInstances) Sequence_Hooks.releaseTrackInstances(instance);
}
