// What the sequence objects need of the areas that play their tracks: the
// audio library (sounds, emitters), the particle systems and the instances
// that instance tracks drive. Those areas fill the table at start-up; tests
// put recording fakes in. A null entry does nothing (an emitter then counts
// as gone).
#pragma once

#include <cstdint>

class CSequenceInstance;

struct SequenceHooks {
  void (*soundStop)(int32_t sound);
  bool (*emitterExists)(int32_t emitter);
  void (*emitterFree)(int32_t emitter);
  void (*particleSystemDestroy)(int32_t system);
  // Lets go of the instances the instance's tracks drive: owned ones are
  // destroyed, bound ones unlinked.
  void (*releaseTrackInstances)(CSequenceInstance* instance);
};
extern SequenceHooks Sequence_Hooks;

// The calls through the table, null-safe.
void SequenceHooks_SoundStop(int32_t sound);
bool SequenceHooks_EmitterExists(int32_t emitter);
void SequenceHooks_EmitterFree(int32_t emitter);
void SequenceHooks_ParticleSystemDestroy(int32_t system);
void SequenceHooks_ReleaseTrackInstances(CSequenceInstance* instance);
