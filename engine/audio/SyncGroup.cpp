// Sync groups. A play takes every track's voice first (each at the largest
// priority, so no track can take another's) and only then starts decoding,
// registers the instances and plays all sources together: a play that fails
// on a later track gives the voices it took back at once and leaves nothing
// registered or decoding behind.
#include "engine/audio/SyncGroup.h"

#include <cfloat>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioNoise.h"
#include "engine/audio/DecodeWorkers.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/ZqrALState.h"

namespace {

const char kSyncFile[] = "runner/ZqrAL/src/SyncGroup";

void SyncCheck(const char* step, const char* function, int line) {
  Audio_CheckRendererError(step, kSyncFile, function, line);
}

// Null while there is no stream system; creation then returns -1 and lookups find nothing.
std::vector<SyncGroup*>* SyncTable() {
  AudioStreamSystem* system = AudioStreamSystem_Get();
  return system ? &system->syncGroups : nullptr;
}

// A voice can be playing something else by now, so the pointer alone proves nothing: the instance
// id must still be the one this track was given.
bool TrackVoiceLive(const SyncGroupTrack& track) {
  return track.voice && track.voice->active && !track.voice->stopping &&
         track.voice->instanceId == uint32_t(track.instanceId);
}

}  // namespace

SyncGroup::~SyncGroup() {
  // ForceStop logs an error on a stopped group, hence the test.
  if (state != kSyncGroupStopped) ForceStop();
}

void SyncGroup::AddAsset(int32_t assetId) {
  if (state == kSyncGroupPlaying || state == kSyncGroupPaused) {
    Audio_Log(kAudioLogError, "Error: Cannot add assets to a sync group that isn't stopped\n");
    return;
  }
  tracks.push_back({assetId, nullptr, -1});
  stoppedFlags.push_back(0);
}

void SyncGroup::Play() {
  // A group still fading out is cut short, which resets it to stopped and lets the replay pass the
  // next check.
  if (state == kSyncGroupStopping) ForceStop();
  if (state != kSyncGroupStopped) {
    Audio_Log(kAudioLogError, "Error: Cannot play a sync group that isn't stopped\n");
    return;
  }
  if (tracks.empty()) {
    Audio_Log(kAudioLogError, "Error: Cannot play a sync group that contains no tracks\n");
    return;
  }
  // Undoes a partly built play. Sources and tracks fill in step, so sources[i] belongs to
  // tracks[i]; if the third track fails, sources holds two entries and only those two voices are
  // released. Making a source its own parent unlinks it.
  const auto giveBack = [this] {
    for (size_t i = 0; i < sources.size(); ++i) {
      zqralSourcei(sources[i], AL_SYNC_PARENT, sources[i]);  // unlinked
      if (tracks[i].voice) Audio_ReleaseNoise(tracks[i].voice);
    }
    Reset();
  };
  for (SyncGroupTrack& track : tracks) {
    AudioPlayRequest request;
    request.Init(track.assetId, FLT_MAX, looping != 0);
    if (request.IsRefused()) {
      Audio_Log(kAudioLogError, "Error: Failed to play sync group - playback configuration was invalid\n");
      giveBack();
      return;
    }
    AudioNoise* voice = Audio_GetSoundSourceToPlay(track.assetId, FLT_MAX);
    if (!voice) {
      Audio_Log(kAudioLogError, "Error: Failed to play sync group - could not acquire voice for channel\n");
      giveBack();
      return;
    }
    sources.push_back(voice->SourceId());
    // For the first track front() is its own source; the later ones link to that source.
    zqralSourcei(sources.back(), AL_SYNC_PARENT, sources.front());
    SyncCheck("Setting source sync parent", "SyncGroup::Play", __LINE__);
    voice->streamed = request.asset->PlaysThroughStream();
    Audio_SetupNoise(voice, request);
    voice->active = true;
    track.voice = voice;
    // Kept so that later calls can tell this play from another use of the same voice.
    track.instanceId = int32_t(voice->instanceId);
  }
  for (SyncGroupTrack& track : tracks) {
    AudioAsset* asset = Audio_GetAsset(track.assetId);
    AudioNoise* voice = track.voice;
    if (voice->streamed) {
      if (DecodingTask* task = DecodingTask_Create(asset, DecodeVoice_Of(*voice))) AudioStreamSystem_AddTask(task);
    } else {
      zqralBufferName(asset->rendererBuffer, asset->name.c_str());
      SyncCheck("Setting source buffer name", "SyncGroup::Play", __LINE__);
    }
    // Registered before the sources start, because an end reported for a source with no instance
    // waiting is dropped.
    PlaybackEndedQueue_Register(voice->sourceIndex, track.instanceId, track.assetId);
  }
  // One call takes the whole list, so the tracks start together.
  zqralSourcePlayv(int32_t(sources.size()), sources.data());
  SyncCheck("Playing sources", "SyncGroup::Play", __LINE__);
  state = kSyncGroupPlaying;
}

void SyncGroup::Pause() {
  if (state != kSyncGroupPlaying) {
    Audio_Log(kAudioLogError, "Error: Cannot pause a sync group that isn't playing\n");
    return;
  }
  zqralSourcePausev(int32_t(sources.size()), sources.data());
  SyncCheck("Pausing sources", "SyncGroup::Pause", __LINE__);
  state = kSyncGroupPaused;
}

void SyncGroup::Resume() {
  if (state != kSyncGroupPaused) {
    Audio_Log(kAudioLogError, "Error: Cannot resume a sync group that isn't paused\n");
    return;
  }
  zqralSourcePlayv(int32_t(sources.size()), sources.data());
  SyncCheck("Playing sources", "SyncGroup::Resume", __LINE__);
  state = kSyncGroupPlaying;
}

void SyncGroup::Stop() {
  if (state != kSyncGroupPlaying && state != kSyncGroupPaused) {
    Audio_Log(kAudioLogError, "Error: Cannot stop a sync group that isn't playing\n");
    return;
  }
  // Marked before the fade, so the end is already scheduled as a stop when the mixer reports the
  // source finished, and that report adds no second one.
  for (const SyncGroupTrack& track : tracks) {
    if (track.voice) PlaybackEndedQueue_MarkStopped(track.voice->sourceIndex);
  }
  stoppedFlags.assign(tracks.size(), 0);
  zqralSourceFadeStopv(int32_t(sources.size()), sources.data(), stoppedFlags.data());
  SyncCheck("Fading sources", "SyncGroup::Stop", __LINE__);
  bool all = true;
  for (size_t i = 0; i < tracks.size(); ++i) {
    // A flag of 1 means the source has stopped already, so its voice is released now. One track
    // without it leaves the group in the stopping state, and Update resets it once the voices are
    // done.
    if (i < sources.size() && stoppedFlags[i] == 1) {
      if (tracks[i].voice) Audio_ReleaseNoise(tracks[i].voice);
    } else {
      all = false;
    }
  }
  if (all) {
    Reset();
  } else {
    state = kSyncGroupStopping;
  }
}

void SyncGroup::ForceStop() {
  if (state == kSyncGroupStopped) {
    Audio_Log(kAudioLogError, "Error: Cannot force stop a sync group that is already stopped\n");
    return;
  }
  // A stopping group had its instances marked by Stop. Marking again could hit an instance
  // registered on the same source since then.
  if (state == kSyncGroupPlaying || state == kSyncGroupPaused) {
    for (const SyncGroupTrack& track : tracks) {
      if (track.voice) PlaybackEndedQueue_MarkStopped(track.voice->sourceIndex);
    }
  }
  zqralSourceStopv(int32_t(sources.size()), sources.data());
  SyncCheck("Stopping sources", "SyncGroup::ForceStop", __LINE__);
  for (const SyncGroupTrack& track : tracks) {
    // Voices that are already stopping or now belong to another instance are left alone.
    if (TrackVoiceLive(track)) Audio_ReleaseNoise(track.voice);
  }
  Reset();
}

// Forgets the current play but keeps the tracks and their assets, so the group can be played
// again. It neither stops sources nor releases voices; callers that need this do it first.
void SyncGroup::Reset() {
  for (SyncGroupTrack& track : tracks) {
    track.voice = nullptr;
    track.instanceId = -1;
  }
  stoppedFlags.assign(tracks.size(), 0);
  sources.clear();
  state = kSyncGroupStopped;
}

// The group stays as it is while one track's voice is still active with its own instance. Unlike
// TrackVoiceLive this also counts stopping voices, so a fading group is not reset before its fade
// is over.
void SyncGroup::Update() {
  if (state == kSyncGroupStopped) return;
  for (const SyncGroupTrack& track : tracks) {
    if (track.voice && track.voice->active && track.voice->instanceId == uint32_t(track.instanceId)) return;
  }
  Reset();
}

// The first track's offset in seconds stands for the whole group; a stopped or stopping group
// reports 0.
float SyncGroup::GetPlaybackPosition() const {
  if ((state != kSyncGroupPlaying && state != kSyncGroupPaused) || sources.empty()) return 0.0f;
  float seconds = 0.0f;
  zqralGetSourcef(sources.front(), AL_SEC_OFFSET, &seconds);
  SyncCheck("Getting source offset", "SyncGroup::GetPlaybackPosition", __LINE__);
  return seconds;
}

// Takes the first empty slot before growing the table: with groups 0 to 2 and 1 destroyed, the
// next group gets index 1. The table owns the group until SyncGroup_Destroy.
int32_t SyncGroup_Create(bool loop) {
  std::vector<SyncGroup*>* table = SyncTable();
  if (!table) return -1;
  SyncGroup* group = new SyncGroup(loop);
  for (size_t i = 0; i < table->size(); ++i) {
    if (!(*table)[i]) {
      (*table)[i] = group;
      return int32_t(i);
    }
  }
  table->push_back(group);
  return int32_t(table->size() - 1);
}

bool SyncGroup_Destroy(int32_t index) {
  std::vector<SyncGroup*>* table = SyncTable();
  if (!table || index < 0 || size_t(index) >= table->size() || !(*table)[size_t(index)]) return false;
  // The slot is emptied rather than erased, so other groups keep their indices, and it is cleared
  // before the delete, so the table never holds a deleted group.
  SyncGroup* group = (*table)[size_t(index)];
  (*table)[size_t(index)] = nullptr;
  delete group;
  return true;
}

SyncGroup* SyncGroup_Get(int32_t index) {
  std::vector<SyncGroup*>* table = SyncTable();
  if (!table || index < 0 || size_t(index) >= table->size()) return nullptr;
  return (*table)[size_t(index)];
}

void AudioStreamSystem_UpdateSyncGroups() {
  if (std::vector<SyncGroup*>* table = SyncTable()) {
    for (SyncGroup* group : *table) {
      if (group) group->Update();
    }
  }
}

void SyncGroup_PauseAllPlaying() {
  if (std::vector<SyncGroup*>* table = SyncTable()) {
    for (SyncGroup* group : *table) {
      // Pause logs an error in other states, so those groups are skipped here.
      if (group && group->state == kSyncGroupPlaying) group->Pause();
    }
  }
}

void SyncGroup_ResumeAllPaused() {
  if (std::vector<SyncGroup*>* table = SyncTable()) {
    for (SyncGroup* group : *table) {
      // Resumes each paused group, whether it was paused by the call above or on its own.
      if (group && group->state == kSyncGroupPaused) group->Resume();
    }
  }
}
