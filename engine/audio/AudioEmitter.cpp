// Emitters and their entry points. Values from scripts arrive as doubles
// and are stored as floats; gains and pitches below 0 (or NaN) store 0.
// Sources of the emitter's live voices follow gain, pitch, falloff and mask
// at once, position and velocity at the next tick.
#include "engine/audio/AudioEmitter.h"

#include <algorithm>
#include <cfloat>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioHost.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/ZqrAL.h"
#include "engine/audio/ZqrALState.h"

namespace {

const char kEmitterFile[] = "runner/ZqrAL/src/Audio_Main";
const char kNullParameter[] = "A given parameter was nullptr\n";

int32_t EmitterMissing() { return AudioError_NotFound("Index did not map to an existing audio emitter\n"); }
int32_t EmitterNullOut() { return AudioError_Set(kAudioMissingArgument, kNullParameter); }

// Called straight after a renderer call, so that an error is logged against that step. The line is
// a parameter because __LINE__ has to be expanded at the call site; used in here it would give the
// same number for every caller.
void EmitterCheck(const char* step, const char* function, int line) {
  Audio_CheckRendererError(step, kEmitterFile, function, line);
}

// Decides which voices the setters may push values to. Null entries are normal in an emitter's
// list, a stopping voice is left as it is, and a negative source index means there is no source to
// address.
bool EmitterVoiceLive(const AudioNoise* voice) {
  return voice && voice->active && !voice->stopping && voice->sourceIndex >= 0;
}

// Gives a new or reused record its starting values. The bus and the in-use flag are left alone;
// ZqrAL_EmitterCreate sets both afterwards.
void ResetEmitter(AudioEmitter* e) {
  std::fill(e->position, e->position + 3, 0.0f);
  std::fill(e->velocity, e->velocity + 3, 0.0f);
  e->falloffReference = 100.0f;
  e->falloffMaximum = 100000.0f;
  e->falloffFactor = 1.0f;
  e->gain = 1.0f;
  e->pitch = 1.0f;
  // Taken from the library's current global mask, not from the default of 1 in the struct, so
  // emitters created after a change of that mask follow it.
  e->listenerMask = ZqrAL_State().globalListenerMask;
  e->voices.clear();
}

// Doubles from scripts into float fields: out of range saturates, NaN stays.
float EmitterFloat(double value) {
  // A double outside float's range must not reach the cast, whose result would be undefined. For
  // example, 1e39 becomes FLT_MAX, about 3.4e38. NaN fails both comparisons and passes through.
  if (value > double(FLT_MAX)) return FLT_MAX;
  if (value < -double(FLT_MAX)) return -FLT_MAX;
  return float(value);
}

}  // namespace

// Entry points that take an emitter id resolve it here, so a freed id behaves like one that was
// never handed out.
AudioEmitter* Audio_FindEmitter(int32_t id) {
  const std::vector<AudioEmitter*>& table = ZqrAL_State().emitters;
  // The sign is tested first because -1 cast to size_t would be a huge index.
  if (id < 0 || size_t(id) >= table.size()) return nullptr;
  AudioEmitter* e = table[size_t(id)];
  return e && e->inUse ? e : nullptr;
}

// With entries {active, null, active}, the new voice goes to position 1 and 1 is returned; the
// list grows only when no entry can be reused. The voice's link back to the emitter is not written
// here.
int32_t AudioEmitter_AddVoice(AudioEmitter* emitter, AudioNoise* voice) {
  std::vector<AudioNoise*>& voices = emitter->voices;
  for (size_t i = 0; i < voices.size(); ++i) {
    if (!voices[i] || !voices[i]->active) {
      voices[i] = voice;
      return int32_t(i);
    }
  }
  voices.push_back(voice);
  return int32_t(voices.size() - 1);
}

void AudioEmitter_RemoveVoice(AudioEmitter* emitter, AudioNoise* voice) {
  if (emitter) {
    for (AudioNoise*& entry : emitter->voices) {
      // The entry is emptied rather than erased, so the positions AddVoice returned for other
      // voices stay right and a loop over the list is not shifted.
      if (entry == voice) entry = nullptr;
    }
  }
  // The comparison protects a voice that by now belongs to another emitter: its link is kept.
  if (voice && voice->emitter == emitter) voice->emitter = nullptr;
}

// Hands out the lowest free slot, so the id of a freed emitter comes back into use soon. With ids
// 0 to 3 in use and 1 freed, the next create returns 1.
int32_t ZqrAL_EmitterCreate(int32_t* id) {
  if (!id) return EmitterNullOut();
  ZqrALState& s = ZqrAL_State();
  for (size_t i = 0; i < s.emitters.size(); ++i) {
    AudioEmitter* e = s.emitters[i];
    if (e->inUse) continue;
    // A reused record still holds the values and voice entries of its last use; they are wiped
    // before the slot is marked in use.
    ResetEmitter(e);
    AudioMixer_MoveEmitterToMain(s.mixer, e);
    e->inUse = true;
    *id = int32_t(i);
    return kAudioOk;
  }
  // Records are allocated one by one and the table holds pointers, so growing it does not move an
  // emitter that voices or buses point to.
  AudioEmitter* e = new AudioEmitter();
  ResetEmitter(e);
  s.emitters.push_back(e);
  AudioMixer_MoveEmitterToMain(s.mixer, e);
  e->inUse = true;
  *id = int32_t(s.emitters.size() - 1);
  return kAudioOk;
}

int32_t ZqrAL_EmitterExists(int32_t id, bool* exists) {
  if (!exists) return EmitterNullOut();
  *exists = Audio_FindEmitter(id) != nullptr;
  return kAudioOk;
}

int32_t ZqrAL_EmitterFree(int32_t id) {
  AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  // A copy: each fading stop that completes at once edits the list.
  const std::vector<AudioNoise*> voices = e->voices;
  for (AudioNoise* voice : voices) {
    // The stop is a fading one, so a voice may go on sounding after the emitter is freed.
    if (EmitterVoiceLive(voice)) Audio_StopSoundNoise(Audio_FindNoiseByInstance(int32_t(voice->instanceId)), false);
  }
  AudioMixer_MoveEmitterToMain(ZqrAL_State().mixer, e);
  // The record stays in the table. Clearing the flag hides it from Audio_FindEmitter and offers
  // the slot to ZqrAL_EmitterCreate.
  e->inUse = false;
  return kAudioOk;
}

int32_t ZqrAL_EmitterGetBus(int32_t id, int32_t* bus) {
  if (!bus) return EmitterNullOut();
  const AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  if (!e->bus) return AudioError_NotFound("Handle did not map to an existing audio bus\n");
  *bus = e->bus->id;
  return kAudioOk;
}

int32_t ZqrAL_EmitterGetGain(int32_t id, float* gain) {
  const AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  // The out pointer is optional here: null skips the write and the call still succeeds, so it can
  // serve as an existence check.
  if (gain) *gain = e->gain;
  return kAudioOk;
}

int32_t ZqrAL_EmitterGetPitch(int32_t id, float* pitch) {
  const AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  if (pitch) *pitch = e->pitch;
  return kAudioOk;
}

int32_t ZqrAL_EmitterGetListenerMask(int32_t id, uint32_t* mask) {
  if (!mask) return EmitterNullOut();
  const AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  *mask = e->listenerMask;
  return kAudioOk;
}

// Each coordinate is optional, so a caller can pass null for the axes it does not need.
int32_t ZqrAL_EmitterGetPosition(int32_t id, float* x, float* y, float* z) {
  const AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  if (x) *x = e->position[0];
  if (y) *y = e->position[1];
  if (z) *z = e->position[2];
  return kAudioOk;
}

int32_t ZqrAL_EmitterGetVelocity(int32_t id, float* x, float* y, float* z) {
  const AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  if (x) *x = e->velocity[0];
  if (y) *y = e->velocity[1];
  if (z) *z = e->velocity[2];
  return kAudioOk;
}

int32_t ZqrAL_EmitterSetPosition(int32_t id, double x, double y, double z) {
  AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  e->position[0] = EmitterFloat(x);
  e->position[1] = EmitterFloat(y);
  e->position[2] = EmitterFloat(z);
  return kAudioOk;
}

int32_t ZqrAL_EmitterSetVelocity(int32_t id, double x, double y, double z) {
  AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  e->velocity[0] = EmitterFloat(x);
  e->velocity[1] = EmitterFloat(y);
  e->velocity[2] = EmitterFloat(z);
  return kAudioOk;
}

int32_t ZqrAL_EmitterSetFalloff(int32_t id, double reference, double maximum, double factor) {
  AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  // The fields are stored before the loop, which sends the stored floats to the sources; renderer
  // and emitter therefore hold the same saturated values.
  e->falloffReference = EmitterFloat(reference);
  e->falloffMaximum = EmitterFloat(maximum);
  e->falloffFactor = EmitterFloat(factor);
  for (AudioNoise* voice : e->voices) {
    if (!EmitterVoiceLive(voice)) continue;
    const int32_t source = voice->SourceId();
    zqralSourcef(source, AL_REFERENCE_DISTANCE, e->falloffReference);
    EmitterCheck("Setting source reference distance", "ZqrAL_EmitterSetFalloff", __LINE__);
    zqralSourcef(source, AL_MAX_DISTANCE, e->falloffMaximum);
    EmitterCheck("Setting source max distance", "ZqrAL_EmitterSetFalloff", __LINE__);
    zqralSourcef(source, AL_ROLLOFF_FACTOR, e->falloffFactor);
    EmitterCheck("Setting source rolloff factor", "ZqrAL_EmitterSetFalloff", __LINE__);
  }
  return kAudioOk;
}

int32_t ZqrAL_EmitterSetGain(int32_t id, double gain) {
  AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  // The comparison is written so that NaN fails it too: both -2 and NaN store 0.
  e->gain = EmitterFloat(gain > 0.0 ? gain : 0.0);
  for (AudioNoise* voice : e->voices) {
    if (!EmitterVoiceLive(voice)) continue;
    // The source gets the voice's effective gain, not the emitter's field, which is only one part
    // of what a voice plays at.
    zqralSourcef(voice->SourceId(), AL_GAIN, voice->GetEffectiveGain());
    EmitterCheck("Setting source gain", "ZqrAL_EmitterSetGain", __LINE__);
  }
  return kAudioOk;
}

int32_t ZqrAL_EmitterSetPitch(int32_t id, double pitch) {
  AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  // The smallest positive normal double becomes 0 as a float.
  e->pitch = EmitterFloat(pitch > DBL_MIN ? pitch : DBL_MIN);
  for (AudioNoise* voice : e->voices) {
    if (!EmitterVoiceLive(voice)) continue;
    zqralSourcef(voice->SourceId(), AL_PITCH, voice->GetEffectivePitch());
    EmitterCheck("Setting source pitch", "ZqrAL_EmitterSetPitch", __LINE__);
  }
  return kAudioOk;
}

int32_t ZqrAL_EmitterSetListenerMask(int32_t id, uint32_t mask) {
  AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  e->listenerMask = mask;
  for (AudioNoise* voice : e->voices) {
    if (!EmitterVoiceLive(voice)) continue;
    // The voice's copy and its source are changed together. The emitter's mask replaces whatever
    // mask the voice had; the two are not combined.
    voice->listenerMask = mask;
    zqralSourceListenerMask(voice->SourceId(), mask);
    EmitterCheck("Setting source listener mask", "ZqrAL_EmitterSetListenerMask", __LINE__);
  }
  return kAudioOk;
}

int32_t ZqrAL_EmitterSetBus(int32_t id, int32_t busId) {
  AudioMixer* mixer = ZqrAL_State().mixer;
  if (!mixer) return AudioError_Set(kAudioNotInitialised, "Audio mixer has not been initialised\n");
  // The bus is resolved before the emitter, so when both ids are bad the error names the bus.
  // Nothing has been changed by then.
  AudioMixerBus* bus = AudioMixer_FindBus(mixer, busId);
  if (!bus) return AudioError_NotFound("Handle did not map to an existing audio bus\n");
  AudioEmitter* e = Audio_FindEmitter(id);
  if (!e) return EmitterMissing();
  AudioMixer_MoveEmitter(mixer, e, bus);
  return kAudioOk;
}
