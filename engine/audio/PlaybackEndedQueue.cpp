// Playback-ended notifications. Everything runs under the queue's lock: the
// mixer's thread reports finished sources while the library's thread
// registers, marks, flushes and reads.
#include "engine/audio/PlaybackEndedQueue.h"

#include <algorithm>

#include "engine/audio/ZqrALState.h"

namespace {

// Maps a voice index to its renderer source id. An index outside the table gives false and leaves
// sourceId untouched, so callers test the result before using the id.
bool SourceIdOf(int32_t sourceIndex, int32_t* sourceId) {
  const std::vector<int32_t>& ids = ZqrAL_State().sourceIds;
  if (sourceIndex < 0 || size_t(sourceIndex) >= ids.size()) return false;
  *sourceId = ids[size_t(sourceIndex)];
  return true;
}

// Counts the ends of this source that are scheduled but not yet flushed. Callers compare it with
// the instances waiting, and must hold the queue's lock.
size_t TimesScheduled(const PlaybackEndedQueue& queue, int32_t sourceId) {
  return size_t(std::count(queue.scheduled.begin(), queue.scheduled.end(), sourceId));
}

}  // namespace

PlaybackEndedQueue* PlaybackEndedQueue_Create() {
  PlaybackEndedQueue* queue = new PlaybackEndedQueue();
  AudioMutex_Create(queue->lock);
  return queue;
}

void PlaybackEndedQueue_Destroy(PlaybackEndedQueue* queue) {
  if (!queue) return;
  AudioMutex_Destroy(queue->lock);
  delete queue;
}

std::deque<PlaybackEnded>& PlaybackEndedQueue_Entry(PlaybackEndedQueue& queue, int32_t sourceId) {
  return queue.instances[sourceId];
}

void PlaybackEndedQueue_Register(int32_t sourceIndex, int32_t instanceId, int32_t assetId) {
  PlaybackEndedQueue* queue = ZqrAL_State().playbackEnded;
  int32_t sourceId = 0;
  if (!queue || !SourceIdOf(sourceIndex, &sourceId)) return;
  AudioLock lock(queue->lock);
  PlaybackEndedQueue_Entry(*queue, sourceId).push_back({instanceId, assetId, false});
}

void PlaybackEndedQueue_MarkStopped(int32_t sourceIndex) {
  PlaybackEndedQueue* queue = ZqrAL_State().playbackEnded;
  int32_t sourceId = 0;
  if (!queue || !SourceIdOf(sourceIndex, &sourceId)) return;
  AudioLock lock(queue->lock);
  std::deque<PlaybackEnded>& entry = PlaybackEndedQueue_Entry(*queue, sourceId);
  // With two instances waiting and one scheduled, a stop marks the second and schedules it; a
  // further stop finds 2 >= 2 and returns. The test also keeps back() off an empty entry.
  if (TimesScheduled(*queue, sourceId) >= entry.size()) return;  // every instance is already due
  entry.back().wasStopped = true;
  queue->scheduled.push_back(sourceId);
}

void PlaybackEndedQueue_SourcesFinished(std::vector<int32_t>& sourceIds) {
  PlaybackEndedQueue* queue = ZqrAL_State().playbackEnded;
  if (queue) {
    AudioLock lock(queue->lock);
    for (const int32_t id : sourceIds) {
      // The same bound as for a stop, so a source that was stopped and then reports its end is not
      // scheduled twice for one instance.
      if (TimesScheduled(*queue, id) < PlaybackEndedQueue_Entry(*queue, id).size()) queue->scheduled.push_back(id);
    }
  }
  // Emptied even when there is no queue, so the caller's list does not grow from block to block.
  sourceIds.clear();
}

void PlaybackEndedQueue_Flush() {
  PlaybackEndedQueue* queue = ZqrAL_State().playbackEnded;
  if (!queue) return;
  AudioLock lock(queue->lock);
  // Each scheduled id releases the oldest instance of its source, so an id listed twice yields two
  // notifications in play order.
  for (const int32_t id : queue->scheduled) {
    std::deque<PlaybackEnded>& entry = PlaybackEndedQueue_Entry(*queue, id);
    if (entry.empty()) continue;
    queue->ready.push_back(entry.front());
    entry.pop_front();
  }
  queue->scheduled.clear();
}

void PlaybackEndedQueue_FlushAll() {
  PlaybackEndedQueue* queue = ZqrAL_State().playbackEnded;
  if (!queue) return;
  AudioLock lock(queue->lock);
  for (auto& [id, entry] : queue->instances) {  // ascending source ids
    for (PlaybackEnded ended : entry) {
      ended.wasStopped = true;
      queue->ready.push_back(ended);
    }
  }
  queue->instances.clear();
  // Ids left here would end instances registered later on the same sources at the next flush.
  queue->scheduled.clear();
}

int32_t PlaybackEndedQueue_Pop(PlaybackEnded* out) {
  if (!out) return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n");
  PlaybackEndedQueue* queue = ZqrAL_State().playbackEnded;
  if (!queue) return kAudioNothingPending;
  AudioLock lock(queue->lock);
  if (queue->ready.empty()) return kAudioNothingPending;
  *out = queue->ready.front();
  queue->ready.pop_front();
  return kAudioOk;
}
