// Start-up, the engine-wide settings and queries, and shutdown. Start-up
// makes each object only when it is absent, so a second start-up makes
// nothing twice; shutdown ends every thread (decode workers, the output
// device, capture, group loaders) before the records those threads read are
// destroyed, and leaves the state ready for another start-up.
#include <algorithm>
#include <cmath>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioInput.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/BufferQueue.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/SyncGroup.h"
#include "engine/audio/ZqrAL.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

const char kLibraryFile[] = "runner/ZqrAL/src/ZqrAL_Engine";

int32_t LibraryNullOut() { return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n"); }

void LibraryCheck(const char* step, const char* function, int line) {
  Audio_CheckRendererError(step, kLibraryFile, function, line);
}

// Voices are about to be destroyed: no sync-group track and no play queue
// may keep one.
void ForgetVoiceLinks() {
  for (AudioAsset* queue : ZqrAL_State().queues) {
    if (queue) queue->queueVoice = nullptr;
  }
  const AudioStreamSystem* system = AudioStreamSystem_Get();
  if (!system) return;
  for (SyncGroup* group : system->syncGroups) {
    if (!group) continue;
    for (SyncGroupTrack& track : group->tracks) track.voice = nullptr;
  }
}

// Every voice goes, so every emitter's voice list is emptied with them.
void DestroyVoices() {
  ZqrALState& s = ZqrAL_State();
  for (AudioEmitter* emitter : s.emitters) {
    if (emitter) std::fill(emitter->voices.begin(), emitter->voices.end(), nullptr);
  }
  for (AudioNoise* voice : s.voices) {
    voice->CancelGainRamp();
    delete voice;
  }
  s.voices.clear();
}

void DeleteSourceNames() {
  ZqrALState& s = ZqrAL_State();
  if (s.sourceIds.empty()) return;
  zqralDeleteSources(int32_t(s.sourceIds.size()), s.sourceIds.data());
  LibraryCheck("Deleting sources", "Audio_DeleteSources", __LINE__);
  s.sourceIds.clear();
}

int32_t DebugStateNumber(int32_t state) {
  switch (state) {
    case AL_WAITING:
      return 1;
    case AL_PLAYING:
      return 2;
    case AL_PAUSED:
      return 3;
    case AL_STOPPING:
      return 4;
    case AL_STOPPED:
      return 5;
    default:
      return 0;
  }
}

}  // namespace

int32_t ZqrAL_Init() {
  ZqrALState& s = ZqrAL_State();
  if (!s.context) {
    if (!s.device) s.device = ZqrOpenAL_OpenDevice(nullptr);
    s.context = ZqrOpenAL_CreateContext(s.device);
  }
  ZqrOpenAL_MakeContextCurrent(s.context);
  AudioStreamSystem_Create();
  if (!s.mixer) s.mixer = AudioMixer_Create();
  if (!s.listener) s.listener = new AudioListener();
  if (s.sourceIds.empty()) Audio_CreateSources(int32_t(AudioStreamSystem_GetVoiceCount()));
  zqralDistanceModel(AL_INVERSE_DISTANCE);
  LibraryCheck("Setting distance model", "ZqrAL_Init", __LINE__);
  if (s.listener) {
    s.listener->SetPosition(0.0f, 0.0f, 0.0f);
    s.listener->SetOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  } else {
    AudioError_Set(kAudioNotInitialised, "Audio listener has not been initialised\n");
  }
  if (AudioGroup* group = AudioGroupMap_Find(0)) {
    Audio_PrepareGroupSounds(0);
    AudioGroup_SetState(group, kAudioGroupLoaded);
  }
  if (!s.playbackEnded) s.playbackEnded = PlaybackEndedQueue_Create();
  return kAudioOk;
}

void Audio_DeleteSources() {
  ZqrAL_AudioStopAll(true);
  DeleteSourceNames();
}

int32_t ZqrAL_Quit() {
  ZqrALState& s = ZqrAL_State();
  Audio_DeleteSources();
  AudioStreamSystem_Destroy();
  if (s.context && s.context->GetDevice()) {
    if (s.context->GetDevice() == s.device) s.device = nullptr;
    ZqrOpenAL_CloseDevice(s.context->GetDevice());
    s.context->SetDevice(nullptr);
  }
  if (s.device) {
    ZqrOpenAL_CloseDevice(s.device);
    s.device = nullptr;
  }
  AudioInput_CloseAll();
  delete s.listener;
  s.listener = nullptr;
  for (auto& [id, group] : s.groups) AudioGroup_Destroy(group);
  s.groups.clear();
  // The next game's groups take the data file's indices again (group 0 is the default).
  s.nextGroupId = 0;
  for (AudioEmitter* emitter : s.emitters) delete emitter;
  s.emitters.clear();
  for (std::vector<AudioAsset*>* table : {&s.sounds, &s.bufferSounds, &s.queues, &s.streams}) {
    for (AudioAsset* asset : *table) AudioAsset_Destroy(asset);
    table->clear();
  }
  s.soundNames.clear();
  s.soundSlots.clear();
  DestroyVoices();
  s.activeRamps.clear();
  ZqrOpenAL_MakeContextCurrent(nullptr);
  ZqrOpenAL_DestroyContext(s.context);
  s.context = nullptr;
  if (s.mixer) {
    AudioMixer_Destroy(s.mixer);
    s.mixer = nullptr;
  }
  if (s.playbackEnded) {
    PlaybackEndedQueue_Destroy(s.playbackEnded);
    s.playbackEnded = nullptr;
  }
  return kAudioOk;
}

int32_t ZqrAL_EngineSetNumVoices(int32_t count) {
  ZqrALState& s = ZqrAL_State();
  const int32_t voices = std::clamp(count, 0, kMaxAudioVoices);
  if (uint64_t(voices) == AudioStreamSystem_GetVoiceCount()) return kAudioOk;
  Audio_Log(kAudioLogInfo, "Setting audio channel count to %d\n", voices);
  ZqrAL_AudioStopAll(true);
  AudioStreamSystem_SetVoiceCount(uint64_t(voices));
  DeleteSourceNames();
  ForgetVoiceLinks();
  DestroyVoices();
  PlaybackEndedQueue_FlushAll();
  Audio_CreateSources(voices);
  (void)s;
  return kAudioOk;
}

int32_t ZqrAL_EngineSetFalloffModel(int32_t model) {
  static const int32_t kDistanceModels[9] = {
      AL_NONE,
      AL_INVERSE_DISTANCE,
      AL_INVERSE_DISTANCE_CLAMPED,
      AL_LINEAR_DISTANCE,
      AL_LINEAR_DISTANCE_CLAMPED,
      AL_EXPONENT_DISTANCE,
      AL_EXPONENT_DISTANCE_CLAMPED,
      AL_INVERSE_POWER_DISTANCE,
      AL_EXPONENT_POWER_DISTANCE,
  };
  if (model < 0 || model > 8) {
    return AudioError_Set(kAudioInvalidValue, "Value does not map to an audio falloff model\n");
  }
  zqralDistanceModel(kDistanceModels[model]);
  LibraryCheck("Setting distance model", "ZqrAL_EngineSetFalloffModel", __LINE__);
  ZqrAL_State().falloffModel = model;
  return kAudioOk;
}

int32_t ZqrAL_EngineGetNumEmitters(int32_t* lastUsed, int32_t* tableSize, int32_t* inUse) {
  if (!lastUsed || !tableSize || !inUse) return LibraryNullOut();
  const std::vector<AudioEmitter*>& table = ZqrAL_State().emitters;
  int32_t last = -1;
  int32_t used = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i]) continue;
    last = int32_t(i);
    if (table[i]->inUse) ++used;
  }
  *lastUsed = last;
  *tableSize = int32_t(table.size());
  *inUse = used;
  return kAudioOk;
}

int32_t ZqrAL_EngineGetNumSources(int32_t* count) {
  if (!count) return LibraryNullOut();
  ZqrOpenALContext* context = ZqrAL_State().currentContext;
  if (!context) return AudioError_Set(kAudioNotInitialised, "Audio context has not been initialised\n");
  AudioLock lock(context->lock);
  *count = context->sourceCount;
  return kAudioOk;
}

int32_t ZqrAL_EngineGetDebugInfo(ZqrALSourceDebugInfo* records) {
  if (!records) return LibraryNullOut();
  ZqrOpenALContext* context = ZqrAL_State().currentContext;
  if (!context) return AudioError_Set(kAudioNotInitialised, "The audio context has not been initialised\n");
  AudioLock lock(context->lock);
  size_t i = 0;
  for (const ALsource* source = context->sourceHead; source; source = source->listNext, ++i) {
    ZqrALSourceDebugInfo& record = records[i];
    const ALbuffer* buffer = source->currentBuffer;
    record.sourceId = source->id;
    record.bufferId = buffer ? buffer->id : -1;
    record.bufferName = buffer ? buffer->name.c_str() : "none";
    record.parent = source->syncParent ? source->syncParent->id : -1;
    record.queued = source->buffersQueued;
    record.gain = Audio_TruncToInt32(double(source->gain) * 65535.0);
    record.offset = int32_t(source->sampleOffset);
    record.progress = buffer && buffer->length ? float(source->sampleOffset) / float(buffer->length) : 0.0f;
    record.state = DebugStateNumber(source->state);
  }
  return kAudioOk;
}

int32_t ZqrAL_EngineIsAvailable(int32_t* available) {
  if (!available) return LibraryNullOut();
  *available = 1;
  return kAudioOk;
}

int32_t ZqrAL_EngineGetSampleRate(int32_t* rate) {
  if (!rate) return LibraryNullOut();
  if (!Audio_GetOutputDevice()) {
    return AudioError_Set(kAudioNotInitialised, "Audio output device has not been initialised\n");
  }
  *rate = int32_t(uint32_t(Audio_GetOutputFormat()));
  return kAudioOk;
}

int32_t ZqrAL_DbToLin(double decibels, double* linear) {
  if (!linear) return LibraryNullOut();
  *linear = std::pow(10.0, decibels / 20.0);
  return kAudioOk;
}

int32_t ZqrAL_LinToDb(double linear, double* decibels) {
  if (!decibels) return LibraryNullOut();
  *decibels = 20.0 * std::log10(linear);
  return kAudioOk;
}
