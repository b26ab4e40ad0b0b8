// Audio groups: a group's state decides whether its sounds may play, its
// gain scales every voice of its sounds. Group 0 always counts as loaded and
// is never unloaded. A group's data block is held from its load until it has
// unloaded, then handed back to the engine through a queue; a group unloads
// only once none of its sounds has an active voice. One loader thread per
// load, joined before the next starts and when the group becomes Loaded; on
// the headless backend the load runs inline.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioGainRamp.h"
#include "engine/audio/AudioHost.h"

struct AudioAsset;

enum : int32_t {
  kAudioGroupUnloaded = 0,
  kAudioGroupLoading = 1,
  kAudioGroupLoaded = 2,
  kAudioGroupUnloading = 3,
};

struct AudioGroup {
  int32_t state = kAudioGroupUnloaded;
  int32_t id = 0;
  std::atomic<int32_t> progress{0};
  bool loaderStarted = false;
  std::atomic<bool> finished{false};
  void* dataBlock = nullptr;
  std::string name;
  AudioThreadHolder loaderThread;
  std::vector<AudioAsset*> assets;
  AudioGainRamp gain;
  // What the loader thread prepares, fixed on the main thread at load.
  std::vector<AudioAsset*> loading;
};

AudioGroup* AudioGroupMap_Find(int32_t id);
// True for group 0 whatever its state and for a Loaded group.
bool AudioGroupMap_IsLoaded(int32_t id);
// False while any active voice plays a sound of the group.
bool Audio_IsGroupIdle(int32_t group);
// Prepared at once when the group is loading or loaded; appended.
void AudioGroup_AddAsset(AudioGroup* group, AudioAsset* asset);
void AudioGroup_SetState(AudioGroup* group, int32_t state);
// Hands back the data block, drops the ramp, joins the loader; deletes.
void AudioGroup_Destroy(AudioGroup* group);
// The group step of the library tick.
void AudioGroupMap_Tick();

int32_t ZqrAL_GroupCreate(const char* name, int32_t* id);
// `data` is one sound's block of the group file (a length word and bytes).
int32_t ZqrAL_GroupSetAssetData(int32_t group, int32_t index, const uint8_t* data, uint64_t size);
int32_t ZqrAL_GroupLoad(int32_t id, void* dataBlock);
int32_t ZqrAL_GroupUnload(int32_t id);
int32_t ZqrAL_GroupStopAll(int32_t id);
int32_t ZqrAL_GroupGetState(int32_t id, int32_t* state);
int32_t ZqrAL_GroupGetLoadProgress(int32_t id, double* progress);
int32_t ZqrAL_GroupGetName(int32_t id, std::string* name);
int32_t ZqrAL_GroupGetNumAssets(int32_t id, int32_t* count);
int32_t ZqrAL_GroupGetAssetIds(int32_t id, std::vector<int32_t>* ids);
int32_t ZqrAL_GroupGetGain(int32_t id, float* gain);
int32_t ZqrAL_GroupSetGain(int32_t id, double gain, double milliseconds);
int32_t ZqrAL_GroupGetCount(int32_t* count);
int32_t ZqrAL_GroupPopLoadedEvent(int32_t* id);
int32_t ZqrAL_GroupPopUnloadedData(void** dataBlock);
