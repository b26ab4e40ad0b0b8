// The renderer context: listener state, the registry of sources and buffers
// under one re-entrant lock, and the bound output device. A source is either
// in the list of all sources or parked on the deleted list, never both; the
// context owns both kinds and every buffer still registered, and frees them
// when it is destroyed. DeactivateSource is the one way into "stopped".
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioHost.h"

struct ALCdevice_struct;

struct ZqrOpenALContext {
  uint32_t lastError = 0;
  int32_t distanceModel = 0;
  float listenerPosition[3] = {0, 0, 0};
  float listenerVelocity[3] = {0, 0, 0};
  float listenerUp[3] = {0, 1, 0};
  float listenerAt[3] = {0, 0, -1};
  float listenerGain = 1.0f;
  float dopplerFactor = 1.0f;
  float dopplerVelocity = 1.0f;
  float speedOfSound = 343.3f;
  uint32_t playListenerMask = 1;

  AudioMutexHolder lock;
  ALsource* sourceHead = nullptr;
  ALsource* sourceTail = nullptr;
  int32_t sourceCount = 0;
  int32_t nextSourceId = 1;
  std::vector<ALsource*> deletedSources;  // most recently deleted last
  // The sources the mixer renders, in the order they started (a stable order
  // keeps the mix the same from run to run).
  std::vector<ALsource*> activeSources;
  std::vector<int32_t> stoppedIds;
  std::unordered_map<int32_t, std::vector<int32_t>> processedBuffers;
  ALbuffer* bufferHead = nullptr;
  ALbuffer* bufferTail = nullptr;
  int32_t nextBufferId = 1;
  // Lookup indexes over the two lists.
  std::unordered_map<int32_t, ALsource*> sourceById;
  std::unordered_map<int32_t, ALbuffer*> bufferById;

  ALCdevice_struct* device = nullptr;

  ALCdevice_struct* GetDevice() const { return device; }
  void SetDevice(ALCdevice_struct* newDevice) { device = newDevice; }
  // Caller holds the registry lock.
  void DeactivateSource(ALsource* source);

  // Registry helpers; the caller holds the lock.
  ALsource* FindSource(int32_t id) const;
  ALbuffer* FindBuffer(int32_t id) const;
  void Activate(ALsource* source);
  void Deactivate(ALsource* source);
  void SetError(uint32_t error);
};

ZqrOpenALContext* ZqrOpenAL_CreateContext(ALCdevice_struct* device);
void ZqrOpenAL_DestroyContext(ZqrOpenALContext* context);
ZqrOpenALContext* ZqrOpenAL_GetCurrentContext();
bool ZqrOpenAL_MakeContextCurrent(ZqrOpenALContext* context);
void ZqrOpenAL_SetPlayListenerMask(uint32_t mask);

// The renderer's listener setters, on the current context under its lock.
// Position and velocity take three values, gain one (negative: invalid
// value), orientation six (at, then up); other parameters are invalid enums.
enum : int32_t { AL_ORIENTATION = 0x100F };
void zqralListener3f(int32_t parameter, float x, float y, float z);
void zqralListenerf(int32_t parameter, float value);
void zqralListenerfv(int32_t parameter, const float* values);
