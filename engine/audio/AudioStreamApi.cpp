// Streams (sounds decoded from a file while they play), the sub-tick and the
// entry points of sync groups. A stream's slot is reused once it is freed;
// its voices are stopped at once before the asset goes.
#include <algorithm>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/SyncGroup.h"
#include "engine/audio/ZqrALState.h"

namespace {

// Keeps the table of streams, gives decoding and device output a turn between ticks, and passes
// sync group calls on to the group behind an index. A stream id is kStreamIdBase plus its slot in
// the shared table, which voices refer to by the same id. Sync group calls look the group up
// afresh each time and report a missing one as an error.
int32_t StreamNullOut() { return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n"); }
int32_t SyncGroupMissing() { return AudioError_NotFound("Index did not map to an existing audio sync group\n"); }

}  // namespace

int32_t ZqrAL_StreamCreate(const char* path, int32_t* id) {
  if (!id || !path) return StreamNullOut();
  std::vector<AudioAsset*>& table = ZqrAL_State().streams;
  auto empty = std::find(table.begin(), table.end(), nullptr);
  // Takes the lowest free slot: {A, null, C} gives 1, and a full table of three gives 3, one past
  // the end.
  const size_t slot = empty != table.end() ? size_t(empty - table.begin()) : table.size();
  // The new slot is added empty first, so the assignment below serves reused and new slots alike.
  if (slot == table.size()) table.push_back(nullptr);
  AudioAsset* asset = new AudioAsset();
  asset->rendererBuffer = 0;
  asset->format.channels = 1;
  asset->streamed = asset->compressed = true;
  asset->name = path;
  asset->filePath = path;
  table[slot] = asset;
  // Runs once the path and the stream flags are in place; the starting values above must not be
  // moved below it.
  asset->ReadStreamInfo();
  *id = kStreamIdBase + int32_t(slot);
  return kAudioOk;
}

int32_t ZqrAL_StreamFree(int32_t id) {
  std::vector<AudioAsset*>& table = ZqrAL_State().streams;
  // The range is tested before the subtraction is cast, since a smaller id would turn into a huge
  // size_t. Instance ids are shut out by the upper bound.
  if (id < kStreamIdBase || id >= kAudioInstanceIdBase || size_t(id - kStreamIdBase) >= table.size() ||
      !table[size_t(id - kStreamIdBase)]) {
    return AudioError_NotFound("Index did not map to an existing audio stream\n");
  }
  const int32_t slot = id - kStreamIdBase;
  for (AudioNoise* voice : ZqrAL_State().voices) {
    // Stopping voices are not exempt: they still refer to the asset that is destroyed below.
    if (voice->active && voice->soundId == uint32_t(id)) Audio_StopSoundNoise(voice, true);
  }
  AudioAsset_Destroy(table[size_t(slot)]);
  // Clearing the slot offers it to the next ZqrAL_StreamCreate and makes a second free of the same
  // id fail cleanly.
  table[size_t(slot)] = nullptr;
  return kAudioOk;
}

int32_t ZqrAL_SubTick() {
  // Without a stream system there is nothing to decode, but the output device is still pumped.
  if (AudioStreamSystem* system = AudioStreamSystem_Get()) DecodeWorkerPool_RunInline(system->workers);
  // A pumped output device renders here, after the decoding it may need.
  AudioDevice_Pump(Audio_GetOutputDevice());
  return kAudioOk;
}

int32_t ZqrAL_SyncGroupCreate(bool loop, int32_t* index) {
  if (!index) return StreamNullOut();
  const int32_t created = SyncGroup_Create(loop);
  // A negative index is the failure mark, and *index is left untouched then.
  if (created < 0) return AudioError_Set(kAudioNotInitialised, "The audio stream system has not been initialised\n");
  *index = created;
  return kAudioOk;
}

int32_t ZqrAL_SyncGroupFree(int32_t index) { return SyncGroup_Destroy(index) ? kAudioOk : SyncGroupMissing(); }

int32_t ZqrAL_SyncGroupAddSound(int32_t index, int32_t assetId, int32_t* track) {
  if (!track) return StreamNullOut();
  const AudioAsset* asset = Audio_GetAsset(assetId);
  if (!asset) return AudioError_NotFound("Index did not map to an existing audio asset\n");
  // This is the asset's audio group, not the sync group. All lookups come before AddAsset, so a
  // failed call adds no track.
  if (!AudioGroupMap_IsLoaded(int32_t(asset->audioGroup))) {
    return AudioError_Set(kAudioInvalidOperation, "Audio group for asset has not been loaded\n");
  }
  SyncGroup* group = SyncGroup_Get(index);
  if (!group) return SyncGroupMissing();
  // The new track is taken to be the last one: a group with two tracks has three afterwards, and
  // *track becomes 2.
  group->AddAsset(assetId);
  *track = int32_t(group->tracks.size()) - 1;
  return kAudioOk;
}

// The four operations share their lookup.
static int32_t SyncGroupDo(int32_t index, void (SyncGroup::*operation)()) {
  // Takes a pointer to member, so only operations without arguments or a result fit; one that can
  // fail needs its own entry point.
  SyncGroup* group = SyncGroup_Get(index);
  if (!group) return SyncGroupMissing();
  (group->*operation)();
  return kAudioOk;
}

int32_t ZqrAL_SyncGroupPlay(int32_t index) { return SyncGroupDo(index, &SyncGroup::Play); }
int32_t ZqrAL_SyncGroupPause(int32_t index) { return SyncGroupDo(index, &SyncGroup::Pause); }
int32_t ZqrAL_SyncGroupResume(int32_t index) { return SyncGroupDo(index, &SyncGroup::Resume); }
int32_t ZqrAL_SyncGroupStop(int32_t index) { return SyncGroupDo(index, &SyncGroup::Stop); }

int32_t ZqrAL_SyncGroupGetPlaybackPosition(int32_t index, float* seconds) {
  if (!seconds) return StreamNullOut();
  const SyncGroup* group = SyncGroup_Get(index);
  if (!group) return SyncGroupMissing();
  *seconds = group->GetPlaybackPosition();
  return kAudioOk;
}

int32_t ZqrAL_SyncGroupIsPaused(int32_t index, bool* paused) {
  if (!paused) return StreamNullOut();
  const SyncGroup* group = SyncGroup_Get(index);
  if (!group) return SyncGroupMissing();
  *paused = group->state == kSyncGroupPaused;
  return kAudioOk;
}

// A paused group also counts as playing, so both this and ZqrAL_SyncGroupIsPaused give true for
// it. Test for paused first to tell the two apart.
int32_t ZqrAL_SyncGroupIsPlaying(int32_t index, bool* playing) {
  if (!playing) return StreamNullOut();
  const SyncGroup* group = SyncGroup_Get(index);
  if (!group) return SyncGroupMissing();
  *playing = group->state == kSyncGroupPlaying || group->state == kSyncGroupPaused;
  return kAudioOk;
}
