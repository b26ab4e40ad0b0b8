// The library's entry points for sounds: assets (ids below 400,000: data-
// file sounds, buffer sounds, play queues, streams) and instances (ids from
// 400,000, one live voice each). Out-arguments are checked first; every
// failure leaves the tables as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoundDescription;

// One play as the engine asks for it.
struct SoundPlayParams {
  int32_t kind = 0;  // 0 plain, 1 at a position, 2 on an emitter
  int32_t sound = -1;
  double priority = 0.0;
  bool loop = false;
  double gain = 1.0;
  double offset = -1.0;
  double pitch = 1.0;
  uint32_t listenerMask = 1;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float falloffReference = 0.0f;
  float falloffMaximum = 0.0f;
  float falloffFactor = 1.0f;
  int32_t emitter = -1;
};

int32_t ZqrAL_AudioCreate(const SoundDescription* description, int32_t* index);
int32_t ZqrAL_AudioExists(int32_t id, bool* exists);
int32_t ZqrAL_AudioGetCount(int32_t* count);
int32_t ZqrAL_AudioList(std::vector<int32_t>* ids);
int32_t ZqrAL_AudioFind(const char* name, int32_t* index);
// Leaves `name` empty when there is no text.
int32_t ZqrAL_AudioGetName(int32_t id, std::string* name);
int32_t ZqrAL_AudioGetDuration(int32_t id, float* seconds);
int32_t ZqrAL_AudioGetGain(int32_t id, float* gain);
int32_t ZqrAL_AudioGetPitch(int32_t id, float* pitch);
int32_t ZqrAL_AudioGetGroupId(int32_t id, int32_t* group);
int32_t ZqrAL_AudioGetIdFromVoice(int32_t id, int32_t* assetId);
int32_t ZqrAL_AudioGetListenerMask(int32_t id, uint32_t* mask);
int32_t ZqrAL_AudioGetType(int32_t id, int32_t* type);
int32_t ZqrAL_AudioGetStreamPath(int32_t id, std::string* path);
int32_t ZqrAL_AudioGetPlaybackPosition(int32_t id, float* seconds);
int32_t ZqrAL_AudioIsPlaying(int32_t id, bool* playing);
int32_t ZqrAL_AudioIsPaused(int32_t id, bool* paused);
int32_t ZqrAL_AudioPlay(const SoundPlayParams* params, int32_t* instance);
int32_t ZqrAL_AudioPause(int32_t id);
int32_t ZqrAL_AudioResume(int32_t id);
int32_t ZqrAL_AudioPauseAll();
int32_t ZqrAL_AudioResumeAll();
int32_t ZqrAL_AudioStop(int32_t id);
int32_t ZqrAL_AudioStopAll(bool immediately);
int32_t ZqrAL_AudioSetGain(int32_t id, double gain, double milliseconds);
int32_t ZqrAL_AudioSetPitch(int32_t id, double pitch);
int32_t ZqrAL_AudioSetPlaybackPosition(int32_t id, double seconds);
int32_t ZqrAL_AudioSetListenerMask(int32_t id, uint32_t mask);
int32_t ZqrAL_AudioGetLoopStart(int32_t id, double* seconds);
int32_t ZqrAL_AudioGetLoopEnd(int32_t id, double* seconds);
int32_t ZqrAL_AudioGetLoopState(int32_t id, bool* loop);
int32_t ZqrAL_AudioSetLoopStart(int32_t id, double seconds);
int32_t ZqrAL_AudioSetLoopEnd(int32_t id, double seconds);
int32_t ZqrAL_AudioSetLoopState(int32_t id, bool loop);

// --- buffer sounds and play queues ------------------------------------------------
struct AudioQueueEvent {
  int32_t queueId;
  int32_t bufferId;
  int32_t queueFreed;
};
// `format` 1 is 8-bit, anything else 16-bit; `channels` 1 is stereo,
// anything else mono. Reads data[offset, offset + length).
int32_t ZqrAL_BufferSoundCreate(const uint8_t* data, int32_t bufferId, int32_t format, int32_t rate, uint64_t offset,
                                uint64_t length, int32_t channels, int32_t* id);
int32_t ZqrAL_BufferSoundFree(int32_t id, int32_t* bufferId);
int32_t ZqrAL_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool notify, int32_t* id);
int32_t ZqrAL_QueueBuffer(int32_t queueId, const uint8_t* data, int32_t bufferId, uint64_t offset, uint64_t length,
                          int32_t* instance);
int32_t ZqrAL_QueueFree(int32_t queueId);
int32_t ZqrAL_QueueGetNumBuffers(int32_t queueId, int32_t* count);
int32_t ZqrAL_QueueGetNumEvents(int32_t* count);
int32_t ZqrAL_QueuePopEvent(AudioQueueEvent* event);
// Frees the played buffer sounds of a queue's voice, oldest first, with an
// event each when the queue asked for them; also the queue step of the tick.
void Audio_ReleaseQueueBuffers(struct AudioNoise* voice, int32_t queueId, bool shutdown);
void Audio_ReleaseAllQueueBuffers();

// --- streams and sync groups -------------------------------------------------------
int32_t ZqrAL_StreamCreate(const char* path, int32_t* id);
int32_t ZqrAL_StreamFree(int32_t id);
int32_t ZqrAL_SubTick();
int32_t ZqrAL_SyncGroupCreate(bool loop, int32_t* index);
int32_t ZqrAL_SyncGroupFree(int32_t index);
int32_t ZqrAL_SyncGroupAddSound(int32_t index, int32_t assetId, int32_t* track);
int32_t ZqrAL_SyncGroupPlay(int32_t index);
int32_t ZqrAL_SyncGroupPause(int32_t index);
int32_t ZqrAL_SyncGroupResume(int32_t index);
int32_t ZqrAL_SyncGroupStop(int32_t index);
int32_t ZqrAL_SyncGroupGetPlaybackPosition(int32_t index, float* seconds);
int32_t ZqrAL_SyncGroupIsPaused(int32_t index, bool* paused);
int32_t ZqrAL_SyncGroupIsPlaying(int32_t index, bool* playing);
