// Playback-ended notifications, keyed by renderer source. A source plays one
// instance after another; a source id is scheduled at most as often as it
// has instances waiting, and a stop marks only the newest instance, so every
// instance is reported exactly once, in the order its end was seen.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/audio/AudioHost.h"

struct PlaybackEnded {
  int32_t instanceId;
  int32_t assetId;
  bool wasStopped;
};

struct PlaybackEndedQueue {
  std::map<int32_t, std::deque<PlaybackEnded>> instances;
  std::deque<int32_t> scheduled;
  std::deque<PlaybackEnded> ready;
  AudioMutexHolder lock;
};

PlaybackEndedQueue* PlaybackEndedQueue_Create();
void PlaybackEndedQueue_Destroy(PlaybackEndedQueue* queue);

// These act on the library's queue; a source index is a voice index mapped
// through the library's source ids (nothing happens without them).
void PlaybackEndedQueue_Register(int32_t sourceIndex, int32_t instanceId, int32_t assetId);
void PlaybackEndedQueue_MarkStopped(int32_t sourceIndex);
// From the mixer after a block; the list is emptied.
void PlaybackEndedQueue_SourcesFinished(std::vector<int32_t>& sourceIds);
void PlaybackEndedQueue_Flush();
void PlaybackEndedQueue_FlushAll();
// The oldest ready notification: kAudioOk, or kAudioNothingPending.
int32_t PlaybackEndedQueue_Pop(PlaybackEnded* out);
// The instances of a source, made empty when absent; caller holds the lock.
std::deque<PlaybackEnded>& PlaybackEndedQueue_Entry(PlaybackEndedQueue& queue, int32_t sourceId);
