// Entry points of the bus graph. An effect lives while the effect map, a bus
// slot or an equaliser band holds it: freeing a handle only takes it out of
// the map, so a slot that holds it keeps sounding.
#include <algorithm>

#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioHost.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/ZqrAL.h"
#include "engine/audio/ZqrALState.h"

namespace {

// The four helpers hand back the code they report, so a failing entry point can leave in one
// statement, before it writes to its out parameter.
int32_t BusNullOut() { return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n"); }
int32_t BusNoMixer() { return AudioError_Set(kAudioNotInitialised, "Audio mixer has not been initialised\n"); }
int32_t BusMissing() { return AudioError_NotFound("Handle did not map to an existing audio bus\n"); }
int32_t EffectMissing() { return AudioError_NotFound("Handle did not map to an existing audio effect\n"); }

}  // namespace

// The out pointer is checked before the mixer is asked, so a call with nowhere to put the id
// creates no bus.
int32_t ZqrAL_BusCreate(int32_t* id) {
  if (!id) return BusNullOut();
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  *id = AudioMixer_CreateBus(mixer);
  return kAudioOk;
}

// Id 0 is refused before the mixer is looked at, so that error comes back even with no mixer. For
// another id a missing mixer counts as success, because there is no graph left to take the bus
// from.
int32_t ZqrAL_BusDestroy(int32_t id) {
  if (id == 0) return AudioError_Set(kAudioInvalidOperation, "Cannot free main audio bus\n");
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return kAudioOk;
  AudioMixerBus* bus = AudioMixer_FindBus(mixer, id);
  if (!bus) return BusMissing();
  AudioMixer_DestroyBus(mixer, bus);
  return kAudioOk;
}

int32_t ZqrAL_BusClearEmitters(int32_t id) {
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  AudioMixerBus* bus = AudioMixer_FindBus(mixer, id);
  if (!bus) return BusMissing();
  // The main bus is where the emitters below are moved to, so clearing it would have no
  // destination.
  if (bus == mixer->mainBus.get()) {
    return AudioError_Set(kAudioInvalidOperation, "Cannot clear emitters on the main audio bus\n");
  }
  // Walks the library's emitter table rather than the bus's own list, so the loop does not depend
  // on a list that belongs to the bus being emptied.
  for (AudioEmitter* emitter : ZqrAL_State().emitters) {
    if (emitter->bus == bus) AudioMixer_MoveEmitterToMain(mixer, emitter);
  }
  return kAudioOk;
}

int32_t ZqrAL_BusGetNumEmitters(int32_t id, int32_t* count) {
  if (!count) return BusNullOut();
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  const AudioMixerBus* bus = AudioMixer_FindBus(mixer, id);
  if (!bus) return BusMissing();
  *count = int32_t(bus->emitters.size());
  return kAudioOk;
}

int32_t ZqrAL_BusGetEmitterIds(int32_t id, std::vector<int32_t>* ids) {
  if (!ids) return BusNullOut();
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  const AudioMixerBus* bus = AudioMixer_FindBus(mixer, id);
  if (!bus) return BusMissing();
  ids->clear();
  const std::vector<AudioEmitter*>& table = ZqrAL_State().emitters;
  for (size_t i = 0; i < table.size(); ++i) {
    // The in-use test matters for the main bus: ZqrAL_EmitterFree moves a freed emitter there and
    // keeps its record in the table. Without the test, freed ids would be listed.
    if (table[i]->inUse && table[i]->bus == bus) ids->push_back(int32_t(i));
  }
  return kAudioOk;
}

int32_t ZqrAL_BusGetParameter(int32_t id, int32_t parameter, double* value) {
  if (!value) return BusNullOut();
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  const AudioMixerBus* bus = AudioMixer_FindBus(mixer, id);
  if (!bus) return BusMissing();
  // Parameter 0 is the bypass switch, read back as 1.0 or 0.0, and parameter 1 is the gain.
  // Another number is an error and leaves the caller's value untouched.
  if (parameter == 0) {
    *value = bus->bypass.load() ? 1.0 : 0.0;
  } else if (parameter == 1) {
    *value = bus->gain.GetGain();
  } else {
    return AudioError_Set(kAudioInvalidOperation, "Attempted to get unknown bus parameter\n");
  }
  return kAudioOk;
}

int32_t ZqrAL_BusSetParameter(int32_t id, int32_t parameter, double value) {
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  AudioMixerBus* bus = AudioMixer_FindBus(mixer, id);
  if (!bus) return BusMissing();
  if (parameter == 0) {
    // Anything but zero switches bypass on, so 0.5 is stored as true and later reads back as 1.0.
    bus->bypass.store(value != 0.0);
  } else if (parameter == 1) {
    AudioMixerBus_SetGain(bus, value);
  } else {
    return AudioError_Set(kAudioInvalidOperation, "Attempted to set unknown bus parameter\n");
  }
  return kAudioOk;
}

// An empty slot is not an error: the handle becomes -1 and the call succeeds.
int32_t ZqrAL_BusGetEffect(int32_t id, int32_t slot, int32_t* handle) {
  if (!handle) return BusNullOut();
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  const AudioMixerBus* bus = AudioMixer_FindBus(mixer, id);
  if (!bus) return BusMissing();
  const std::shared_ptr<AudioEffect> effect = AudioMixerBus_GetSlot(bus, slot);
  *handle = effect ? effect->id : -1;
  return kAudioOk;
}

int32_t ZqrAL_BusSetEffect(int32_t id, int32_t slot, int32_t handle) {
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  AudioMixerBus* bus = AudioMixer_FindBus(mixer, id);
  if (!bus) return BusMissing();
  std::shared_ptr<AudioEffect> effect = AudioMixer_FindEffect(mixer, handle);
  // An unknown handle leaves the slot as it was. Emptying a slot goes through ZqrAL_BusClearEffect
  // instead.
  if (!effect) return EffectMissing();
  // The slot receives a shared reference of its own, which is what lets the effect outlast
  // ZqrAL_EffectFree.
  AudioMixerBus_SetSlot(mixer, bus, slot, std::move(effect));
  return kAudioOk;
}

int32_t ZqrAL_BusClearEffect(int32_t id, int32_t slot) {
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  // Tested before the bus is looked up, so slot 8 on a missing bus is reported as a bad slot, not
  // as a missing bus.
  if (slot > 7) return AudioError_Set(kAudioInvalidValue, "Attempted to clear a non-existent effect slot\n");
  AudioMixerBus* bus = AudioMixer_FindBus(mixer, id);
  if (!bus) return BusMissing();
  // Clearing the same slot twice succeeds the first time and fails the second.
  if (!AudioMixerBus_GetSlot(bus, slot)) {
    return AudioError_Set(kAudioInvalidOperation, "Attempted to clear an empty bus slot\n");
  }
  AudioMixerBus_SetSlot(mixer, bus, slot, nullptr);
  return kAudioOk;
}

int32_t ZqrAL_EffectCreate(int32_t type, const double* values, int32_t count, int32_t* handle) {
  if (!handle) return BusNullOut();
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  const int32_t id = AudioMixer_CreateEffect(mixer, type, values, count);
  // A negative id means the type was not recognised; the caller's handle is then not written.
  if (id < 0) return AudioError_Set(kAudioInvalidValue, "Value does not map to an audio effect type\n");
  *handle = id;
  return kAudioOk;
}

// Reports success whatever the handle is, and also without a mixer.
int32_t ZqrAL_EffectFree(int32_t handle) {
  if (AudioMixer* mixer = ZqrAL_State().mixer) AudioMixer_FreeEffect(mixer, handle);
  return kAudioOk;
}

int32_t ZqrAL_EffectSetParameter(int32_t handle, int32_t parameter, double value) {
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  // The local shared reference keeps the effect alive until SetParameter returns, even if its last
  // other holder lets go meanwhile.
  const std::shared_ptr<AudioEffect> effect = AudioMixer_FindEffect(mixer, handle);
  if (!effect) return EffectMissing();
  effect->SetParameter(parameter, value);
  return kAudioOk;
}

int32_t ZqrAL_EffectSetSubEffect(int32_t equaliser, int32_t slot, int32_t handle) {
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return BusNoMixer();
  const std::shared_ptr<AudioEffect> effect = AudioMixer_FindEffect(mixer, equaliser);
  // A dynamic_cast of null gives null, so an unknown handle and an effect that is not an equaliser
  // end in the same error.
  EQEffect* eq = dynamic_cast<EQEffect*>(effect.get());
  if (!eq) return EffectMissing();
  AudioLock lock(mixer->lock);
  // Runs under the mixer's lock. Unlike the equaliser, an unknown sub-effect handle is not an
  // error here: the null result is passed on to SetSlot.
  eq->SetSlot(slot, AudioMixer_FindEffect(mixer, handle));
  return kAudioOk;
}
