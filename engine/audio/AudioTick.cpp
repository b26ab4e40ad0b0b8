// The library's once-per-frame step. Its order matters: ended sounds are
// flushed and their voices retired before anything reads the voices, the
// tick time is set before groups and voices may start sources, and gains
// and emitter positions go to the renderer after every ramp has moved. A
// voice whose sound ended by itself becomes free for reuse only here.
#include <list>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioInput.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/CompressedAudioStream.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/SyncGroup.h"
#include "engine/audio/ZqrAL.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

const char kTickFile[] = "runner/ZqrAL/src/ZqrAL_Tick";

void TickCheck(const char* step, const char* function, int line) {
  Audio_CheckRendererError(step, kTickFile, function, line);
}

// A changed default output: the library's device is replaced by a fresh one
// and every effect is prepared for its format. Voices keep their sources.
void TickReopenDevice() {
  if (!AudioDevice_TakeChanged()) return;
  ZqrALState& s = ZqrAL_State();
  if (!s.context || !s.context->GetDevice()) return;
  ALCdevice_struct* old = s.context->GetDevice();
  s.context->SetDevice(nullptr);
  // A device the library did not open belongs to its maker.
  if (old == s.device) {
    ZqrOpenAL_CloseDevice(old);
    s.device = nullptr;
  }
  s.device = ZqrOpenAL_OpenDevice(nullptr);
  s.context->SetDevice(s.device);
  if (s.mixer) {
    const uint64_t format = Audio_GetOutputFormat();
    AudioMixer_PrepareEffects(s.mixer, int32_t(uint32_t(format)), int32_t(format >> 32));
  }
}

void TickRetireStoppedVoices() {
  for (AudioNoise* voice : ZqrAL_State().voices) {
    if (!voice->active) continue;
    const int32_t source = voice->SourceId();
    if (source == 0) continue;
    int32_t state = 0;
    zqralGetSourcei(source, AL_SOURCE_STATE, &state);
    TickCheck("Getting source state", "ZqrAL_Tick", __LINE__);
    if (state == AL_STOPPED) Audio_ReleaseNoise(voice);
  }
}

// Tasks that ended are taken from the workers once; a failed one stops the
// voice it fed, which is then reported ended with the stopped flag.
void HandleFailedDecodingTask() {
  AudioStreamSystem* system = AudioStreamSystem_Get();
  if (!system) return;
  std::list<DecodingTask*> ended;
  DecodeWorkerPool_TakeFinished(system->workers, ended);
  for (DecodingTask* task : ended) {
    if (task->state == kTaskFailed) {
      Audio_Log(kAudioLogError, "Error: %s", task->stream ? task->stream->ErrorText().c_str() : "");
      for (AudioNoise* voice : ZqrAL_State().voices) {
        if (!voice->active || voice->stopping || voice->instanceId != uint32_t(task->voiceId)) continue;
        PlaybackEndedQueue_MarkStopped(voice->sourceIndex);
        zqralSourceStop(voice->SourceId());
        TickCheck("Stopping source", "HandleFailedDecodingTask", __LINE__);
        Audio_ReleaseNoise(voice);
        break;
      }
    }
    DecodingTask_Destroy(task);
  }
}

void TickSendVoiceGains() {
  for (AudioNoise* voice : ZqrAL_State().voices) {
    if (!voice->active || voice->stopping) continue;
    zqralSourcef(voice->SourceId(), AL_GAIN, voice->GetEffectiveGain());
    TickCheck("Setting source gain", "ZqrAL_Tick", __LINE__);
  }
}

void TickSendEmitterPositions() {
  for (const AudioEmitter* emitter : ZqrAL_State().emitters) {
    if (!emitter || !emitter->inUse) continue;
    for (const AudioNoise* voice : emitter->voices) {
      if (!voice) continue;
      const int32_t source = voice->SourceId();
      zqralSource3f(source, AL_POSITION, emitter->position[0], emitter->position[1], emitter->position[2]);
      TickCheck("Setting source position", "ZqrAL_Tick", __LINE__);
      zqralSource3f(source, AL_VELOCITY, emitter->velocity[0], emitter->velocity[1], emitter->velocity[2]);
      TickCheck("Setting source velocity", "ZqrAL_Tick", __LINE__);
    }
  }
}

}  // namespace

int32_t ZqrAL_Tick() {
  if (AudioStreamSystem_IsShutDown()) return kAudioOk;
  ZqrALState& s = ZqrAL_State();
  TickReopenDevice();
  PlaybackEndedQueue_Flush();
  TickRetireStoppedVoices();
  AudioStreamSystem_UpdateSyncGroups();
  const int64_t now = MixClock_Now();
  int64_t unseeded = 0;  // the device thread may have mixed meanwhile
  s.mixClock.lastMix.compare_exchange_strong(unseeded, now);
  s.tickTime = now;
  AudioGroupMap_Tick();
  if (s.listener) s.listener->Update();
  HandleFailedDecodingTask();
  AudioGainRamp_StepAll();
  TickSendVoiceGains();
  TickSendEmitterPositions();
  Audio_ReleaseAllQueueBuffers();
  // Scripted capture endpoints deliver here rather than on a thread.
  AudioInput_PumpAll();
  return kAudioOk;
}

int32_t ZqrAL_PopEndOfPlaybackEvent(int32_t* instanceId, int32_t* assetId, int32_t* wasStopped) {
  if (!instanceId || !assetId || !wasStopped) {
    return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n");
  }
  PlaybackEnded ended{};
  const int32_t result = PlaybackEndedQueue_Pop(&ended);
  if (result != kAudioOk) return result;
  *instanceId = ended.instanceId;
  *assetId = ended.assetId;
  *wasStopped = ended.wasStopped ? 1 : 0;
  return kAudioOk;
}
