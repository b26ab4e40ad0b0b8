// Configuring a voice's renderer source from its play request, and keeping
// a live voice's loop state and loop points current: on its source for a
// sound held in memory, as messages to its decoding task for a streamed
// one. Pitch is kept inside what the renderer and the decoder can follow.
#include <algorithm>
#include <cmath>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioHost.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

const char kNoiseFile[] = "runner/ZqrAL/src/Audio_Noise";

// The result of the check is dropped, so a failed step is reported and the steps after it still
// run. The line number comes in as a parameter because __LINE__ expands where it is written, and
// the report should point at the caller's step.
void NoiseCheck(const char* step, const char* function, int line) {
  Audio_CheckRendererError(step, kNoiseFile, function, line);
}

const AudioAsset* NoiseAsset(const AudioNoise* voice) { return Audio_GetAsset(int32_t(voice->soundId)); }

// The message is addressed by instance id, not by voice or source: voices are reused, while an id
// belongs to one set-up. The callers fill only the field their kind uses and pass false or 0.0 for
// the other.
void PostStreamMessage(const AudioNoise* voice, int32_t kind, bool flag, double seconds) {
  StreamMessage message;
  message.kind = kind;
  message.flag = flag;
  message.seconds = seconds;
  AudioStreamSystem_PostMessage(int32_t(voice->instanceId), message);
}

// Shared by the two positioned kinds. Everything here has to be written each time, since the
// source may still carry the placement of the sound it played before.
void PlaceSource(int32_t id, float maxDistance, const float* position, const float* velocity, float reference,
                 float rolloff) {
  zqralSourcef(id, AL_MAX_DISTANCE, maxDistance);
  NoiseCheck("Setting source max distance", "ConfigureSource", __LINE__);
  // Kind 0 makes its source listener-relative, so a reused source must be put back into world
  // coordinates, or the position below would be taken as an offset from the listener.
  zqralSourcei(id, AL_SOURCE_RELATIVE, 0);
  NoiseCheck("Setting source relativity", "ConfigureSource", __LINE__);
  zqralSource3f(id, AL_POSITION, position[0], position[1], position[2]);
  NoiseCheck("Setting source position", "ConfigureSource", __LINE__);
  zqralSource3f(id, AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
  NoiseCheck("Setting source velocity", "ConfigureSource", __LINE__);
  zqralSourcef(id, AL_REFERENCE_DISTANCE, reference);
  NoiseCheck("Setting source reference distance", "ConfigureSource", __LINE__);
  zqralSourcef(id, AL_ROLLOFF_FACTOR, rolloff);
  NoiseCheck("Setting source rolloff factor", "ConfigureSource", __LINE__);
  zqralSourcei(id, AL_DISTANCE_MODEL, Audio_FalloffModelToDistanceModel());
  NoiseCheck("Setting source distance model", "ConfigureSource", __LINE__);
}

}  // namespace

// A streamed voice with asset pitch 2 and voice pitch 3 asks for 6 and gets 4, with both log
// lines; the same product on a sound held in memory stays 6. The clipping affects only the
// returned value: the voice's own pitch is left as it was set.
float AudioNoise::GetEffectivePitch() const {
  const AudioAsset* asset = NoiseAsset(this);
  const float p = (asset ? asset->pitch : 1.0f) * pitch * (emitter ? emitter->pitch : 1.0f);
  const float upper = streamed ? 4.0f : 256.0f;
  const float lower = 1.0f / 256.0f;
  // Written as a comparison so that a NaN product fails it and becomes the lower bound, 1/256; NaN
  // also differs from the result below, so it is logged as a clip.
  float r = p > lower ? p : lower;
  r = std::min(r, upper);
  if (r != p) {
    Audio_Log(kAudioLogWarning, "Warning: Source pitch was clipped to %f\n", double(r));
    if (streamed && r == 4.0f) {
      Audio_Log(kAudioLogInfo, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
    }
  }
  return r;
}

// An offset of exactly -1 means none was requested, and the asset's default position is used, or 0
// without an asset. A requested 0 is a real value and overrides the default.
float AudioNoise::GetStartOffset() const {
  if (startOffset != -1.0f) return startOffset;
  const AudioAsset* asset = NoiseAsset(this);
  return asset ? asset->defaultStartPosition : 0.0f;
}

// An emitter's bus wins outright, even when it is null; the main bus serves only voices without an
// emitter. Without a mixer the result is null.
AudioMixerBus* AudioNoise::GetBus() const {
  if (emitter) return emitter->bus;
  const AudioMixer* mixer = ZqrAL_State().mixer;
  return mixer ? mixer->mainBus.get() : nullptr;
}

double AudioNoise::GetEffectiveLoopEnd() const {
  if (!IsLive()) return 0.0;
  // A stored loop end of 0 stands for the end of the sound, so the asset's duration is returned in
  // its place.
  if (loopEnd > 0.0) return loopEnd;
  const AudioAsset* asset = NoiseAsset(this);
  return asset ? asset->format.duration : 0.0;
}

// Reads the voice as well as the request: start offset, loop points, gain, pitch, bus and listener
// mask come from the voice, while asset, loop flag and placement come from the request. The voice
// must therefore hold its new sound's values, sound id included, before this is called.
void ConfigureSource(AudioNoise* voice, const AudioPlayRequest& request) {
  const int32_t id = voice->SourceId();
  const AudioAsset* asset = request.asset;
  bool notifications = false;
  if (asset && asset->PlaysThroughStream()) {
    zqralSourcei(id, AL_SOURCE_TYPE, AL_STREAMING);
    NoiseCheck("Setting source type", "ConfigureSource", __LINE__);
    // The source itself must not loop a stream; its loop state goes to the decoding task instead,
    // as in SetLoopState. Buffer 0 then detaches whatever buffer an earlier sound left on the
    // source.
    zqralSourcei(id, AL_LOOPING, 0);
    NoiseCheck("Setting source loop state", "ConfigureSource", __LINE__);
    zqralSourcei(id, AL_BUFFER, 0);
    NoiseCheck("Setting source buffer", "ConfigureSource", __LINE__);
  } else if (asset && asset->playQueue) {
    zqralSourcei(id, AL_SOURCE_TYPE, AL_STREAMING);
    NoiseCheck("Setting source type", "ConfigureSource", __LINE__);
    // A play queue gets no buffer here, as ZqrAL_QueueBuffer appends its buffers one by one. The
    // notifications are for telling which of them have finished.
    notifications = true;
  } else {
    zqralSourcei(id, AL_SOURCE_TYPE, AL_STATIC);
    NoiseCheck("Setting source type", "ConfigureSource", __LINE__);
    zqralSourcei(id, AL_BUFFER, asset ? asset->rendererBuffer : 0);
    NoiseCheck("Setting source buffer", "ConfigureSource", __LINE__);
    zqralSourcef(id, AL_SEC_OFFSET, voice->GetStartOffset());
    NoiseCheck("Setting source offset", "ConfigureSource", __LINE__);
    zqralSourcei(id, AL_LOOPING, request.loop ? 1 : 0);
    NoiseCheck("Setting source loop state", "ConfigureSource", __LINE__);
    zqralSourced(id, AL_LOOP_START, voice->loopStart);
    NoiseCheck("Setting source loop start", "ConfigureSource", __LINE__);
    zqralSourced(id, AL_LOOP_END, voice->loopEnd);
    NoiseCheck("Setting source loop end", "ConfigureSource", __LINE__);
  }
  // Written for every kind of sound, so that a source last used by a play queue does not keep its
  // notifications switched on.
  zqralSourcei(id, AL_BUFFER_NOTIFICATIONS, notifications ? 1 : 0);
  NoiseCheck("Setting buffer notifications", "ConfigureSource", __LINE__);
  zqralSourcef(id, AL_GAIN, voice->GetEffectiveGain());
  NoiseCheck("Setting source gain", "ConfigureSource", __LINE__);
  zqralSourcef(id, AL_PITCH, voice->GetEffectivePitch());
  NoiseCheck("Setting source pitch", "ConfigureSource", __LINE__);
  zqralSourcePointer(id, AL_BUS, voice->GetBus());
  NoiseCheck("Setting source bus", "ConfigureSource", __LINE__);
  ZqrOpenAL_SetPlayListenerMask(voice->listenerMask);
  switch (request.kind) {
    case 0: {
      const float zero[3] = {0.0f, 0.0f, 0.0f};
      zqralSourcef(id, AL_MAX_DISTANCE, 100000.0f);
      NoiseCheck("Setting source max distance", "ConfigureSource", __LINE__);
      // Relative with a zero position puts the source on the listener wherever the listener goes,
      // so the sound is neither panned nor weakened by distance.
      zqralSourcei(id, AL_SOURCE_RELATIVE, 1);
      NoiseCheck("Setting source relativity", "ConfigureSource", __LINE__);
      zqralSource3f(id, AL_POSITION, zero[0], zero[1], zero[2]);
      NoiseCheck("Setting source position", "ConfigureSource", __LINE__);
      zqralSource3f(id, AL_VELOCITY, zero[0], zero[1], zero[2]);
      NoiseCheck("Setting source velocity", "ConfigureSource", __LINE__);
      break;
    }
    case 1: {
      const float position[3] = {request.x, request.y, request.z};
      const float zero[3] = {0.0f, 0.0f, 0.0f};
      // A fixed position has no motion, hence the zero velocity, which leaves the source itself
      // adding no Doppler shift.
      PlaceSource(id, request.maxDistance, position, zero, request.referenceDistance, request.falloffFactor);
      break;
    }
    case 2:
      // With a null emitter the placement is left untouched.
      if (const AudioEmitter* e = request.emitter) {
        PlaceSource(id, e->falloffMaximum, e->position, e->velocity, e->falloffReference, e->falloffFactor);
      }
      break;
    default:
      break;
  }
}

void SetLoopState(AudioNoise* voice, bool loop) {
  if (!voice || !voice->IsLive()) return;
  // Stored before the streamed branch returns, so that GetLoopState gives the new state for both
  // kinds of voice.
  voice->loop = loop;
  if (voice->streamed) {
    PostStreamMessage(voice, kStreamMessageLoopState, loop, 0.0);
    return;
  }
  zqralSourcei(voice->SourceId(), AL_LOOPING, loop ? 1 : 0);
  NoiseCheck("Setting source loop state", "SetLoopState", __LINE__);
}

// The limit is the loop end in force now, so the order of the two setters matters. Moving a loop
// from 2-4 to 6-8 by setting the start first clips 6 to 4 and ends as 4-8; setting the end first
// gives 6-8. Moving a loop earlier needs the start first.
void SetLoopStart(AudioNoise* voice, double seconds) {
  if (!voice || !voice->IsLive()) return;
  // Negative values and NaN both become 0 and are logged. The upper limit is tested only when this
  // step changed nothing, so a call logs at most one warning.
  double a = seconds > 0.0 ? seconds : 0.0;
  if (a != seconds) {
    Audio_Log(kAudioLogWarning, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", a, seconds);
  } else {
    const double b = voice->GetEffectiveLoopEnd();
    a = std::min(b, a);
    if (a != seconds) {
      Audio_Log(kAudioLogWarning,
                "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n", seconds,
                a, b);
    }
  }
  voice->loopStart = a;
  if (voice->streamed) {
    PostStreamMessage(voice, kStreamMessageLoopStart, false, a);
    return;
  }
  zqralSourced(voice->SourceId(), AL_LOOP_START, a);
  NoiseCheck("Setting source loop start", "SetLoopStart", __LINE__);
}

void SetLoopEnd(AudioNoise* voice, double seconds) {
  if (!voice || !voice->IsLive()) return;
  // Zero or less selects the lower bound 0, not the loop start, so a call with 0 puts the end back
  // to the end of the sound without a warning. A positive value is held at or above the start:
  // with a start of 2, asking for 1 gives 2.
  const double lower = seconds <= 0.0 ? 0.0 : voice->loopStart;
  // NaN compares false everywhere: it ends up as the lower bound, 0.
  double c = seconds > lower ? seconds : lower;
  if (c != seconds) {
    Audio_Log(kAudioLogWarning,
              "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", seconds, c,
              lower);
  } else {
    // An unknown duration (-1) would otherwise become the loop end; as for
    // assets, a loop end on a sound of unknown length clips to 0, the end.
    const AudioAsset* asset = NoiseAsset(voice);
    const double duration = asset ? std::max(asset->format.duration, 0.0) : 0.0;
    // With a duration of 10, asking for 12 stores 10.
    c = std::min(duration, seconds);
    if (c != seconds) {
      Audio_Log(kAudioLogWarning,
                "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", seconds, c);
    }
  }
  voice->loopEnd = c;
  if (voice->streamed) {
    PostStreamMessage(voice, kStreamMessageLoopEnd, false, c);
    return;
  }
  zqralSourced(voice->SourceId(), AL_LOOP_END, c);
  NoiseCheck("Setting source loop end", "SetLoopEnd", __LINE__);
}
