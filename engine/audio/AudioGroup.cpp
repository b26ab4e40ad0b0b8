// Audio groups: their map, states, loads and unloads. The loader thread
// only prepares the assets fixed at load and then sets the group's finished
// flag; everything else about a group happens on the main thread, and the
// group's sounds cannot play before the tick has seen the flag.
#include "engine/audio/AudioGroup.h"

#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/ZqrALState.h"

namespace {

// Indexed by the state number, so the order has to match the values of the group states.
const char* const kGroupStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

int32_t GroupMissing() { return AudioError_NotFound("Index did not map to an existing audio group\n"); }
int32_t GroupNullOut() { return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n"); }

void LogGroupState(const AudioGroup* group) {
  // The mask keeps the index within the four names.
  Audio_Log(kAudioLogTrace, "Audio group %d -> %s\n", group->id, kGroupStateNames[group->state & 3]);
}

void GroupLoaderThread(void* argument) {
  AudioGroup* group = static_cast<AudioGroup*>(argument);
  // Walks the list fixed by ZqrAL_GroupLoad, not the group's assets, because AudioGroup_AddAsset
  // may append to those on the main thread meanwhile.
  for (AudioAsset* asset : group->loading) Prepare(asset);
  // The release store pairs with the acquire load in AudioGroupMap_Tick: once the tick sees the
  // flag, it also sees everything Prepare wrote.
  group->finished.store(true, std::memory_order_release);
}

// Asks for fading stops, so voices can still be active on return. ZqrAL_GroupUnload therefore
// leaves the rest to the tick.
void StopGroupVoices(int32_t id) {
  for (AudioNoise* voice : ZqrAL_State().voices) {
    if (!voice->active) continue;
    const AudioAsset* asset = Audio_GetAsset(int32_t(voice->soundId));
    if (asset && asset->audioGroup == uint32_t(id)) Audio_StopSoundNoise(voice, false);
  }
}

// Renderer buffers go; the images they came from go back with the block.
void ReleaseGroupData(AudioGroup* group) {
  // Every pointer into the block is dropped before the block is queued below, since the host may
  // release it as soon as it has popped it.
  for (AudioAsset* asset : group->assets) {
    FreeALBuffer(asset);
    asset->dataImage = nullptr;
    asset->dataImageSize = 0;
    asset->compressedData = nullptr;
    asset->compressedSize = 0;
  }
  ZqrAL_State().unloadedGroupData.push_back(group->dataBlock);
  group->dataBlock = nullptr;
}

}  // namespace

AudioGroup* AudioGroupMap_Find(int32_t id) {
  const auto& groups = ZqrAL_State().groups;
  auto it = groups.find(id);
  return it == groups.end() ? nullptr : it->second;
}

// Group 0 counts as loaded even when the map has no entry for it; an unknown id counts as not
// loaded.
bool AudioGroupMap_IsLoaded(int32_t id) {
  if (id == 0) return true;
  const AudioGroup* group = AudioGroupMap_Find(id);
  return group && group->state == kAudioGroupLoaded;
}

// A voice that is still fading out is active, so the group becomes idle only after its last fade
// has ended.
bool Audio_IsGroupIdle(int32_t group) {
  for (const AudioNoise* voice : ZqrAL_State().voices) {
    if (!voice->active) continue;
    const AudioAsset* asset = Audio_GetAsset(int32_t(voice->soundId));
    if (asset && asset->audioGroup == uint32_t(group)) return false;
  }
  return true;
}

void AudioGroup_AddAsset(AudioGroup* group, AudioAsset* asset) {
  // A load in progress works from a list that lacks this asset, and a finished load will not come
  // round again, so the asset is prepared here. In the other states the next load picks it up.
  if (group->state == kAudioGroupLoading || group->state == kAudioGroupLoaded) Prepare(asset);
  group->assets.push_back(asset);
}

void AudioGroup_SetState(AudioGroup* group, int32_t state) {
  // Setting the same state again does nothing, so entering the loaded state queues one event.
  if (group->state == state) return;
  group->state = state;
  LogGroupState(group);
  if (state == kAudioGroupLoaded) {
    AudioThread_Release(group->loaderThread);
    ZqrAL_State().loadedGroups.push_back(group->id);
  }
}

void AudioGroup_Destroy(AudioGroup* group) {
  if (!group) return;
  // The loader thread goes first because it works on the very assets that ReleaseGroupData strips.
  AudioThread_Release(group->loaderThread);
  if (group->dataBlock) ReleaseGroupData(group);
  // The list of active ramps holds a bare pointer into the group, which would dangle after the
  // delete.
  AudioGainRamp_Cancel(&group->gain);
  delete group;
}

// Completes what ZqrAL_GroupLoad and ZqrAL_GroupUnload begin. Until it runs, a load stays in the
// loading state even if the loader is done, and an unload keeps its data.
void AudioGroupMap_Tick() {
  for (auto& [id, group] : ZqrAL_State().groups) {
    // A ramp's value is computed from the clock, not added up per step, so stepping it here as
    // well as in AudioGainRamp_StepAll does not make it faster.
    AudioGainRamp_Step(&group->gain);
    if (id == 0) continue;
    // The data may go only when no active voice plays a sound of the group, as a fading voice can
    // still be reading it.
    if (group->state == kAudioGroupUnloading && Audio_IsGroupIdle(id)) {
      ReleaseGroupData(group);
      AudioGroup_SetState(group, kAudioGroupUnloaded);
    } else if (group->state == kAudioGroupLoading && group->finished.load(std::memory_order_acquire)) {
      AudioGroup_SetState(group, kAudioGroupLoaded);
    }
  }
}

// --- entry points ------------------------------------------------------------------

int32_t ZqrAL_GroupCreate(const char* name, int32_t* id) {
  if (!id) return GroupNullOut();
  ZqrALState& s = ZqrAL_State();
  AudioGroup* group = new AudioGroup();
  group->id = s.nextGroupId;
  group->name = name ? name : "";
  AudioGainRamp_Rest(group->gain, 1.0f);
  // An id already in the map fails the call and leaves the existing group in place; the new group
  // is destroyed before it was ever inserted.
  if (s.groups.count(group->id)) {
    AudioGroup_Destroy(group);
    return AudioError_Set(kAudioFailed, "Failed to create audio group\n");
  }
  s.groups[group->id] = group;
  ++s.nextGroupId;
  // Sounds may have been registered before their group existed. They are found by group number and
  // adopted now.
  for (AudioAsset* asset : s.sounds) {
    if (asset && asset->audioGroup == uint32_t(group->id)) AudioGroup_AddAsset(group, asset);
  }
  *id = group->id;
  return kAudioOk;
}

int32_t ZqrAL_GroupSetAssetData(int32_t group, int32_t index, const uint8_t* data, uint64_t size) {
  for (AudioAsset* asset : ZqrAL_State().sounds) {
    if (!asset || asset->audioGroup != uint32_t(group) || asset->dataIndex != uint32_t(index)) continue;
    // The renderer buffer was made from the old image, so it is freed before the asset points to
    // the new one.
    FreeALBuffer(asset);
    asset->dataImage = data;
    asset->dataImageSize = data ? size : 0;
    return kAudioOk;
  }
  return AudioError_NotFound("An audio asset from the given audio group with the given index could not be found\n");
}

int32_t ZqrAL_GroupLoad(int32_t id, void* dataBlock) {
  AudioGroup* group = AudioGroupMap_Find(id);
  // A load needs at least one asset and the unloaded state, so a second call during a load, or
  // before an unload has finished, is refused.
  if (!group || group->assets.empty() || group->state != kAudioGroupUnloaded) {
    return AudioError_Set(kAudioInvalidOperation, "Failed to load audio group\n");
  }
  group->state = kAudioGroupLoading;
  LogGroupState(group);
  group->dataBlock = dataBlock;
  group->progress.store(0);
  group->loaderStarted = false;
  // Reset before the loader starts: a flag left over from an earlier load would let the next tick
  // declare the group loaded at once.
  group->finished.store(false);
  AudioThread_Release(group->loaderThread);
  group->loading.clear();
  // Takes the snapshot the loader will use, complete before the thread starts.
  for (AudioAsset* asset : ZqrAL_State().sounds) {
    if (asset && asset->audioGroup == uint32_t(id)) group->loading.push_back(asset);
  }
  // Without loader threads the work is done inside this call, yet the state still changes only at
  // the next tick, so callers see the same sequence either way.
  if (ZqrAL_State().loaderThreads)
    AudioThread_Create(group->loaderThread, GroupLoaderThread, group);
  else
    GroupLoaderThread(group);
  group->loaderStarted = true;
  return kAudioOk;
}

int32_t ZqrAL_GroupUnload(int32_t id) {
  // Group 0 is treated as missing and so cannot be unloaded.
  AudioGroup* group = id == 0 ? nullptr : AudioGroupMap_Find(id);
  if (!group || group->state != kAudioGroupLoaded) {
    return AudioError_Set(kAudioInvalidOperation, "Failed to unload audio group\n");
  }
  // The state changes before the voices are stopped, so AudioGroupMap_IsLoaded already answers
  // false while they fade.
  group->state = kAudioGroupUnloading;
  LogGroupState(group);
  StopGroupVoices(id);
  return kAudioOk;
}

// The group is not looked up: an id that matches no asset stops nothing and still succeeds.
int32_t ZqrAL_GroupStopAll(int32_t id) {
  StopGroupVoices(id);
  return kAudioOk;
}

int32_t ZqrAL_GroupGetState(int32_t id, int32_t* state) {
  if (!state) return GroupNullOut();
  const AudioGroup* group = AudioGroupMap_Find(id);
  if (!group) return GroupMissing();
  *state = group->state;
  return kAudioOk;
}

int32_t ZqrAL_GroupGetLoadProgress(int32_t id, double* progress) {
  if (!progress) return GroupNullOut();
  const AudioGroup* group = AudioGroupMap_Find(id);
  // Group 0 reports 100 whether or not it is in the map, and an unknown group reports 0 instead of
  // an error.
  if (id == 0) {
    *progress = 100.0;
  } else if (!group) {
    *progress = 0.0;
  } else if (group->state == kAudioGroupLoaded) {
    *progress = 100.0;
  } else if (group->state == kAudioGroupLoading) {
    *progress = double(group->progress.load());
  } else {
    *progress = 0.0;
  }
  return kAudioOk;
}

int32_t ZqrAL_GroupGetName(int32_t id, std::string* name) {
  if (!name) return GroupNullOut();
  // An unknown group is not an error here; the caller gets a placeholder name.
  const AudioGroup* group = AudioGroupMap_Find(id);
  *name = group ? group->name : "<undefined>";
  return kAudioOk;
}

int32_t ZqrAL_GroupGetNumAssets(int32_t id, int32_t* count) {
  if (!count) return GroupNullOut();
  const AudioGroup* group = AudioGroupMap_Find(id);
  if (!group) return GroupMissing();
  *count = int32_t(group->assets.size());
  return kAudioOk;
}

int32_t ZqrAL_GroupGetAssetIds(int32_t id, std::vector<int32_t>* ids) {
  if (!ids) return GroupNullOut();
  ids->clear();
  const std::vector<AudioAsset*>& sounds = ZqrAL_State().sounds;
  for (size_t i = 0; i < sounds.size(); ++i) {
    // The ids are positions in the sound table, so empty slots are skipped without renumbering:
    // sounds in slots 0 and 2 give ids 0 and 2.
    if (sounds[i] && sounds[i]->audioGroup == uint32_t(id)) ids->push_back(int32_t(i));
  }
  return kAudioOk;
}

int32_t ZqrAL_GroupGetGain(int32_t id, float* gain) {
  if (!gain) return GroupNullOut();
  const AudioGroup* group = AudioGroupMap_Find(id);
  if (!group) return GroupMissing();
  *gain = group->gain.current;
  return kAudioOk;
}

int32_t ZqrAL_GroupSetGain(int32_t id, double gain, double milliseconds) {
  AudioGroup* group = AudioGroupMap_Find(id);
  if (!group) return GroupMissing();
  // Negative values and NaN become 0. A value too large for a float, such as 1e39, becomes the
  // largest float, so the cast stays in range.
  const float g = gain > 0.0 ? (gain < 3.4028234e38 ? float(gain) : 3.4028235e38f) : 0.0f;
  // A negative or NaN length is passed as 0, which sets the gain at once.
  AudioGainRamp_Set(&group->gain, g, milliseconds > 0.0 ? milliseconds : 0.0);
  return kAudioOk;
}

int32_t ZqrAL_GroupGetCount(int32_t* count) {
  if (!count) return GroupNullOut();
  *count = int32_t(ZqrAL_State().groups.size());
  return kAudioOk;
}

int32_t ZqrAL_GroupPopLoadedEvent(int32_t* id) {
  if (!id) return GroupNullOut();
  std::deque<int32_t>& queue = ZqrAL_State().loadedGroups;
  // An empty queue has its own return code and leaves the id untouched, so a host can call in a
  // loop until it sees that code.
  if (queue.empty()) return kAudioNothingPending;
  *id = queue.front();
  queue.pop_front();
  return kAudioOk;
}

// Returns the blocks given to ZqrAL_GroupLoad in the order their groups let go of them; the
// library holds no pointer to a block once it is popped. A group loaded with a null block also
// queues an entry, so success can come with a null pointer.
int32_t ZqrAL_GroupPopUnloadedData(void** dataBlock) {
  if (!dataBlock) return GroupNullOut();
  std::deque<void*>& queue = ZqrAL_State().unloadedGroupData;
  if (queue.empty()) return kAudioNothingPending;
  *dataBlock = queue.front();
  queue.pop_front();
  return kAudioOk;
}
