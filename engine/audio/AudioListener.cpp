// The listener: the library's record, its entry points and the renderer's
// listener setters. The render thread reads the renderer's copy while it
// mixes, so the setters hold the context's lock.
#include "engine/audio/AudioListener.h"

#include <cfloat>
#include <cmath>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioHost.h"
#include "engine/audio/ZqrAL.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

// Passed to Audio_CheckRendererError as the file an error is reported under, so it is report text
// and not a path that is opened here.
const char kListenerFile[] = "runner/ZqrAL/src/Audio_Listener";

// Callers pass their own __LINE__, because the macro expanded in here would give this helper's
// line for every failure.
void ListenerCheck(const char* step, const char* function, int line) {
  Audio_CheckRendererError(step, kListenerFile, function, line);
}

// Converting a double beyond float's range is undefined in C++, so the limits are tested first:
// 1e39 becomes FLT_MAX and -1e39 becomes -FLT_MAX, and the infinities end at the same limits.
float ListenerFloat(double value) {
  if (value > double(FLT_MAX)) return FLT_MAX;
  if (value < -double(FLT_MAX)) return -FLT_MAX;
  return float(value);
}

// No listener: 2; an index other than 0: 5.
int32_t ListenerLookup(int32_t index, AudioListener** out) {
  AudioListener* listener = ZqrAL_State().listener;
  // Tested before the index, so index 3 before initialisation reports a missing listener and not a
  // bad index. The out pointer is written only on success, and callers pass any nonzero result
  // straight on, which relies on kAudioOk being zero.
  if (!listener) return AudioError_Set(kAudioNotInitialised, "Audio listener has not been initialised\n");
  if (index != 0) return AudioError_NotFound("Index did not map to an existing audio listener\n");
  *out = listener;
  return kAudioOk;
}

int32_t ListenerNullOut() { return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n"); }

}  // namespace

// --- renderer ------------------------------------------------------------------------

void zqralListener3f(int32_t parameter, float x, float y, float z) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  // Held across all three component writes, so a mix pass cannot pick up a new x beside an old y.
  AudioLock lock(context->lock);
  float* v = parameter == AL_POSITION   ? context->listenerPosition
             : parameter == AL_VELOCITY ? context->listenerVelocity
                                        : nullptr;
  // Only the two three-float vectors are taken here; orientation needs six values and goes through
  // zqralListenerfv.
  if (!v) {
    context->SetError(AL_INVALID_ENUM);
    return;
  }
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

void zqralListenerf(int32_t parameter, float value) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context) return;
  AudioLock lock(context->lock);
  if (parameter != AL_GAIN) {
    context->SetError(AL_INVALID_ENUM);
    return;
  }
  // Written as a negated test so that NaN, which fails every comparison, is refused along with
  // negative values. The stored gain is left as it was.
  if (!(value >= 0.0f)) {
    context->SetError(AL_INVALID_VALUE);
    return;
  }
  context->listenerGain = value;
}

// The parameter decides how many floats are read: three for position or velocity, one for gain,
// six for orientation. A null array is ignored without setting an error.
void zqralListenerfv(int32_t parameter, const float* values) {
  ZqrOpenALContext* context = ZqrOpenAL_GetCurrentContext();
  if (!context || !values) return;
  // The position, velocity and gain cases call setters that take this same lock again on the same
  // thread, so the code relies on the lock being re-entrant.
  AudioLock lock(context->lock);
  switch (parameter) {
    case AL_POSITION:
    case AL_VELOCITY:
      zqralListener3f(parameter, values[0], values[1], values[2]);
      return;
    case AL_GAIN:
      zqralListenerf(parameter, values[0]);
      return;
    case AL_ORIENTATION:
      // The six values are packed with the at vector first: {1, 0, 0, 0, 1, 0} gives at (1, 0, 0)
      // and up (0, 1, 0). Update builds its array in the same order.
      for (int i = 0; i < 3; ++i) {
        context->listenerAt[i] = values[i];
        context->listenerUp[i] = values[3 + i];
      }
      return;
    default:
      context->SetError(AL_INVALID_ENUM);
      return;
  }
}

// --- the record ----------------------------------------------------------------------

AudioListener::AudioListener() = default;

void AudioListener::SetPosition(float x, float y, float z) {
  position[0] = x;
  position[1] = y;
  position[2] = z;
  changed = true;
}

void AudioListener::SetVelocity(float x, float y, float z) {
  velocity[0] = x;
  velocity[1] = y;
  velocity[2] = z;
  changed = true;
}

void AudioListener::SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
  at[0] = atX;
  at[1] = atY;
  at[2] = atZ;
  up[0] = upX;
  up[1] = upY;
  up[2] = upZ;
  changed = true;
}

// Update leaves the gain out, so this direct call is how a new gain gets from the record to the
// renderer. A negative or NaN value would be kept in the record yet refused by zqralListenerf;
// ZqrAL_ListenerSetGain limits it beforehand.
void AudioListener::SetGain(float newGain) {
  gain = newGain;
  changed = true;
  zqralListenerf(AL_GAIN, newGain);
  ListenerCheck("Setting listener gain", "AudioListener::SetGain", __LINE__);
}

void AudioListener::Update() {
  // Each send is followed by its own check, so an error is reported against the step that raised
  // it.
  if (ZqrOpenAL_GetCurrentContext()) {
    zqralListener3f(AL_POSITION, position[0], position[1], position[2]);
    ListenerCheck("Setting listener position", "AudioListener::Update", __LINE__);
    zqralListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    ListenerCheck("Setting listener velocity", "AudioListener::Update", __LINE__);
    const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
    zqralListenerfv(AL_ORIENTATION, orientation);
    ListenerCheck("Setting listener orientation", "AudioListener::Update", __LINE__);
  }
  // Cleared even when there is no context. The values stay in the record, and the next Update
  // sends them without looking at this mark.
  changed = false;
}

// --- entry points --------------------------------------------------------------------

int32_t ZqrAL_ListenerGetCount(int32_t* count) {
  // The count is fixed, so this succeeds even before the listener exists, unlike the getters that
  // go through ListenerLookup.
  if (!count) return ListenerNullOut();
  *count = 1;
  return kAudioOk;
}

// Reads the record and not the renderer's copy, so a position set since the last Update is already
// visible. On failure the caller's struct is left untouched.
int32_t ZqrAL_ListenerGetData(int32_t index, ZqrALListenerData* data) {
  if (!data) return ListenerNullOut();
  AudioListener* l = nullptr;
  if (const int32_t result = ListenerLookup(index, &l)) return result;
  for (int i = 0; i < 3; ++i) {
    data->position[i] = l->position[i];
    data->velocity[i] = l->velocity[i];
    data->at[i] = l->at[i];
    data->up[i] = l->up[i];
  }
  return kAudioOk;
}

int32_t ZqrAL_ListenerGetGain(int32_t index, float* gain) {
  if (!gain) return ListenerNullOut();
  AudioListener* l = nullptr;
  if (const int32_t result = ListenerLookup(index, &l)) return result;
  *gain = l->GetGain();
  return kAudioOk;
}

// Needs no listener record, only index 0. Each output is optional and a null one is skipped; the
// mask is 1 << 0, which is 1.
int32_t ZqrAL_ListenerGetInfo(int32_t index, std::string* name, uint32_t* mask, int32_t* outIndex) {
  if (index != 0) return AudioError_NotFound("Index did not map to an existing audio listener\n");
  if (name) *name = "default";
  if (mask) *mask = 1u << index;
  if (outIndex) *outIndex = index;
  return kAudioOk;
}

int32_t ZqrAL_ListenerSetGain(int32_t index, double gain) {
  AudioListener* l = nullptr;
  if (const int32_t result = ListenerLookup(index, &l)) return result;
  // The comparison turns negative values and NaN into 0 before the range limit, so the renderer's
  // gain check accepts the result: -2.0 gives 0, and 1e39 gives FLT_MAX.
  l->SetGain(ListenerFloat(gain > 0.0 ? gain : 0.0));
  return kAudioOk;
}

int32_t ZqrAL_ListenerSetPosition(int32_t index, double x, double y, double z) {
  AudioListener* l = nullptr;
  if (const int32_t result = ListenerLookup(index, &l)) return result;
  // Stored only; the renderer keeps the old position until Update runs.
  l->SetPosition(ListenerFloat(x), ListenerFloat(y), ListenerFloat(z));
  return kAudioOk;
}

int32_t ZqrAL_ListenerSetVelocity(int32_t index, double x, double y, double z) {
  AudioListener* l = nullptr;
  if (const int32_t result = ListenerLookup(index, &l)) return result;
  l->SetVelocity(ListenerFloat(x), ListenerFloat(y), ListenerFloat(z));
  return kAudioOk;
}

int32_t ZqrAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                     double upZ) {
  AudioListener* l = nullptr;
  if (const int32_t result = ListenerLookup(index, &l)) return result;
  l->SetOrientation(ListenerFloat(atX), ListenerFloat(atY), ListenerFloat(atZ), ListenerFloat(upX), ListenerFloat(upY),
                    ListenerFloat(upZ));
  return kAudioOk;
}

int32_t ZqrAL_ListenerGetGlobalMask(uint32_t* mask) {
  if (!mask) return ListenerNullOut();
  *mask = ZqrAL_State().globalListenerMask;
  return kAudioOk;
}

// The AudioNoise constructor copies this mask when a voice is made. Storing a new one here does
// not alter the masks of existing voices, and Audio_SetupNoise replaces a voice's mask with the
// request's at each play.
int32_t ZqrAL_ListenerSetGlobalMask(uint32_t mask) {
  ZqrAL_State().globalListenerMask = mask;
  return kAudioOk;
}
