// Sync groups: tracks that start in the same mix and stay aligned. Every
// track's source is linked to the first track's, so the renderer mixes none
// until all have data. A group's sources and stopped flags are filled only
// while it plays, pauses or stops; its tracks stay until it is destroyed.
#pragma once

#include <cstdint>
#include <vector>

struct AudioNoise;

enum : int32_t {
  kSyncGroupStopped = 0,
  kSyncGroupPlaying = 1,
  kSyncGroupPaused = 2,
  kSyncGroupStopping = 3,
};

struct SyncGroupTrack {
  int32_t assetId = 0;
  AudioNoise* voice = nullptr;
  int32_t instanceId = -1;
};

struct SyncGroup {
  explicit SyncGroup(bool loop) : looping(loop ? 1 : 0) {}
  ~SyncGroup();

  void AddAsset(int32_t assetId);
  void Play();
  void Pause();
  void Resume();
  void Stop();
  void ForceStop();
  void Reset();
  void Update();
  float GetPlaybackPosition() const;

  std::vector<SyncGroupTrack> tracks;
  std::vector<int32_t> sources;
  std::vector<int32_t> stoppedFlags;
  int32_t state = kSyncGroupStopped;
  int32_t looping = 0;
};

int32_t SyncGroup_Create(bool loop);
bool SyncGroup_Destroy(int32_t index);
// Null for an index outside the table or an empty slot.
SyncGroup* SyncGroup_Get(int32_t index);
void AudioStreamSystem_UpdateSyncGroups();
// Pause-all and resume-all reach the groups before the voices.
void SyncGroup_PauseAllPlaying();
void SyncGroup_ResumeAllPaused();
