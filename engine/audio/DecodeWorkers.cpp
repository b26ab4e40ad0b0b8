// Decode workers and the stream system. Tasks move between a worker's lists
// only under that worker's lock; the game thread visits workers one after
// another and never holds two worker locks. A worker waits for its next pass
// on the pool's condition variable with the pool lock, which it takes only
// there, so the pool lock and a worker lock are never held together either.
#include "engine/audio/DecodeWorkers.h"

#include <chrono>
#include <mutex>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/BufferQueue.h"
#include "engine/audio/CompressedAudioStream.h"
#include "engine/audio/SyncGroup.h"
#include "engine/audio/ZqrALState.h"

namespace {

// The pool lock as a lockable for the condition variable.
struct DecodePoolLockable {
  // Borrowed, not owned: the pool's lock must outlive the wait that uses this wrapper.
  AudioMutexHolder* holder;
  void lock() { AudioMutex_Lock(*holder); }
  void unlock() { AudioMutex_Unlock(*holder); }
};

// The list owns its tasks by plain pointer, so each is destroyed before the clear leaves nothing
// dangling.
void DecodeTasks_DestroyAll(std::list<DecodingTask*>& tasks) {
  for (DecodingTask* task : tasks) DecodingTask_Destroy(task);
  tasks.clear();
}

// Linear search with no locking of its own; the caller holds the lock of the worker that owns the
// list.
bool DecodeTasks_HasVoice(const std::list<DecodingTask*>& tasks, int32_t voiceId) {
  for (const DecodingTask* task : tasks) {
    if (task->voiceId == voiceId) return true;
  }
  return false;
}

DecodeWorker* DecodeWorker_Create(DecodeWorkerPool* pool) {
  DecodeWorker* worker = new DecodeWorker();
  worker->pool = pool;
  AudioMutex_Create(worker->lock);
  // Started last, because the new thread reads the worker's pool and lock at once. Without
  // threads, DecodeWorkerPool_RunInline drives the passes instead.
  if (pool->threaded) AudioThread_Create(worker->thread, DecodeWorker_ThreadMain, worker);
  return worker;
}

void DecodeWorker_Destroy(DecodeWorker* worker) {
  // The thread has to be gone first: the lists below are emptied without the lock, and the lock
  // itself is then destroyed.
  AudioThread_Release(worker->thread);
  worker->inbox.clear();
  DecodeTasks_DestroyAll(worker->newTasks);
  DecodeTasks_DestroyAll(worker->activeTasks);
  DecodeTasks_DestroyAll(worker->finishedTasks);
  AudioMutex_Destroy(worker->lock);
  delete worker;
}

// Runs on whichever thread makes the pass, so the stream is changed only between decodes. A stop
// just closes the stream; DecodingTask_Step then sees the closed state and finishes the task.
// Unknown kinds are ignored.
void DecodingTask_Apply(DecodingTask* task, const StreamMessage& message) {
  CompressedAudioStream& stream = *task->stream;
  switch (message.kind) {
    case kStreamMessageLoopState:
      stream.SetLoopState(message.flag);
      break;
    case kStreamMessageLoopStart:
      stream.SetLoopStart(message.seconds);
      break;
    case kStreamMessageLoopEnd:
      stream.SetLoopEnd(message.seconds);
      break;
    case kStreamMessageSeek:
      stream.Seek(message.seconds);
      break;
    case kStreamMessageStop:
      stream.Close();
      break;
    default:
      break;
  }
}

void DecodingTask_Open(DecodingTask* task) {
  task->state = kTaskOpening;
  task->stream->Open();
}

// A file stream may still be waiting for the host's answer. The task then stays in the opening
// state and is polled again on the next pass.
void DecodingTask_PollOpen(DecodingTask* task) {
  const int32_t state = task->stream->GetState();
  if (state == kStreamOpen || state == kStreamAtEnd) {
    task->state = kTaskDecoding;
  } else if (state == kStreamFailed) {
    task->state = kTaskFailed;
  }
}

// One pass of work for an open task: apply the waiting messages, notice a voice that has stopped,
// then decode until the queue has no free chunk left. Messages go first so that a seek or loop
// change affects the chunks decoded in this same pass.
void DecodingTask_Step(DecodingTask* task) {
  CompressedAudioStream& stream = *task->stream;
  BufferQueue& queue = *task->bufferQueue;
  // Checked before each message, since one of them may close or fail the stream; whatever is
  // queued behind it is then left unapplied.
  while (stream.IsActive() && !task->messages.empty()) {
    const StreamMessage message = task->messages.front();
    task->messages.pop_front();
    DecodingTask_Apply(task, message);
  }
  // The source let go of the queue: its voice has stopped.
  if (stream.IsActive() && queue.GetRefCount() < 2) stream.Close();

  switch (stream.GetState()) {
    case kStreamClosed:
      task->state = kTaskFinished;
      return;
    case kStreamFailed:
      task->state = kTaskFailed;
      return;
    case kStreamOpen:
      break;
    default:
      return;  // opening, or at the end while the source plays on
  }
  // Each chunk taken must go back to the queue one way or the other, as ready or as unused. For
  // example, with three free chunks and the end reached in the second, the first two are submitted
  // and the third is never taken.
  while (AudioChunk* chunk = queue.TakeFree()) {
    stream.Decode(*chunk);
    const int32_t state = stream.GetState();
    if (state == kStreamOpen) {
      queue.SubmitReady(chunk);
      continue;
    }
    // The last chunk is usually part full and still has to be heard. An end that falls exactly on
    // a chunk boundary gives an empty one, which goes back unused, as does the chunk of a failed
    // decode.
    if (state == kStreamAtEnd && chunk->filled > 0) {
      queue.SubmitReady(chunk);
    } else {
      queue.ReturnUnused(chunk);
    }
    if (state == kStreamFailed) task->state = kTaskFailed;
    return;
  }
}

// The lock is held from the stop check until wait_for releases it. An early return from the wait,
// spurious or through DecodeWorkerPool_Wake, only repeats both checks, so a wake-up without a stop
// request does not bring the next pass forward.
void DecodeWorker_WaitUntil(DecodeWorker* worker, int64_t deadline) {
  DecodeWorkerPool* pool = worker->pool;
  DecodePoolLockable lockable{&pool->lock};
  std::unique_lock<DecodePoolLockable> guard(lockable);
  while (!AudioThread_ShouldStop(worker->thread)) {
    const int64_t left = deadline - pool->now();
    if (left <= 0) return;
    pool->wake.wait_for(guard, std::chrono::nanoseconds(left));
  }
}

}  // namespace

// --- tasks ----------------------------------------------------------------------

DecodingTask* DecodingTask_Create(const AudioAsset* asset, const DecodeVoice& voice) {
  if (!asset) return nullptr;
  BufferQueue* queue = AudioStreamSystem_AcquireBufferQueue();
  if (!queue) return nullptr;
  DecodingTask* task = new DecodingTask();
  task->state = kTaskNew;
  task->voiceId = voice.instanceId;
  task->bufferQueue = queue;
  // The task's own reference, given back in DecodingTask_Destroy.
  queue->AddRef();
  queue->SetName(asset->name.c_str());
  if (asset->streamed)
    task->stream = std::make_unique<VorbisFileStream>(asset->filePath.c_str());
  else
    task->stream = std::make_unique<VorbisMemoryStream>(asset->compressedData, asset->compressedSize);
  // Attached before the task can reach a worker, because DecodingTask_Step closes the stream once
  // the queue's count is below 2.
  zqralSourcePointer(voice.sourceId, AL_BUFFER_QUEUE, queue);
  // Queued rather than applied, as the stream has no rate or length until it is open. The first
  // step replays them in this order, ahead of any decoding and of messages posted later.
  task->messages.push_back({kStreamMessageLoopState, voice.loop, 0.0});
  task->messages.push_back({kStreamMessageLoopStart, false, voice.loopStart});
  task->messages.push_back({kStreamMessageLoopEnd, false, voice.loopEnd});
  // Exactly -1 selects the asset's default start; any other offset, such as 2.5, is passed on as
  // the seek position in seconds.
  const double start = voice.startOffset == -1.0f ? asset->defaultStartPosition : voice.startOffset;
  task->messages.push_back({kStreamMessageSeek, false, start});
  return task;
}

void DecodingTask_Destroy(DecodingTask* task) {
  if (!task) return;
  if (task->bufferQueue) task->bufferQueue->Release();
  task->messages.clear();
  delete task;
}

// --- workers --------------------------------------------------------------------

void DecodeWorker_Pass(DecodeWorker* worker) {
  {
    AudioLock lock(worker->lock);
    // New tasks join before the inbox is handed out, so a message posted right after its task was
    // added finds it here. One whose voice is no longer active is dropped by the clear.
    worker->activeTasks.splice(worker->activeTasks.end(), worker->newTasks);
    for (const auto& [voiceId, message] : worker->inbox) {
      for (DecodingTask* task : worker->activeTasks) {
        if (task->voiceId != voiceId) continue;
        task->messages.push_back(message);
        break;
      }
    }
    worker->inbox.clear();
  }
  // Only this worker removes from the active list; the game thread reads it
  // under the lock, so the sweep reads it without and erases with.
  for (auto it = worker->activeTasks.begin(); it != worker->activeTasks.end();) {
    DecodingTask* task = *it;
    // Separate tests, not a chain of else: a stream that opens at once goes from new through
    // opening to decoding and fills its first chunks in a single pass.
    if (task->state == kTaskNew) DecodingTask_Open(task);
    if (task->state == kTaskOpening) DecodingTask_PollOpen(task);
    if (task->state == kTaskDecoding) DecodingTask_Step(task);
    if (task->state == kTaskFinished || task->state == kTaskFailed) {
      AudioLock lock(worker->lock);
      worker->finishedTasks.push_back(task);
      it = worker->activeTasks.erase(it);
    } else {
      ++it;
    }
  }
  worker->passes.fetch_add(1);
}

void DecodeWorker_ThreadMain(void* argument) {
  DecodeWorker* worker = static_cast<DecodeWorker*>(argument);
  while (!AudioThread_ShouldStop(worker->thread)) {
    // Measured from the start of the pass, so the decoding time counts towards the interval: a
    // pass of 5 ms is followed by a wait of about 11 ms.
    const int64_t t0 = worker->pool->now();
    DecodeWorker_Pass(worker);
    // A pass of 16 ms or more is followed by the next at once.
    DecodeWorker_WaitUntil(worker, t0 + kDecodePassNs);
  }
}

// --- pool -----------------------------------------------------------------------

DecodeWorkerPool* DecodeWorkerPool_Create(bool threaded, int64_t (*now)()) {
  DecodeWorkerPool* pool = new DecodeWorkerPool();
  pool->threaded = threaded;
  // The clock and the lock must be in place before the workers exist, since their threads use both
  // immediately.
  pool->now = now ? now : MixClock_DefaultFunctions().Now;
  AudioMutex_Create(pool->lock);
  DecodeWorkerPool_EnsureWorkers(pool);
  return pool;
}

void DecodeWorkerPool_Destroy(DecodeWorkerPool* pool) {
  if (!pool) return;
  DecodeWorkerPool_RemoveWorkers(pool);
  AudioMutex_Destroy(pool->lock);
  delete pool;
}

void DecodeWorkerPool_EnsureWorkers(DecodeWorkerPool* pool) {
  while (pool->workers.size() < size_t(kDecodeWorkerCount)) pool->workers.push_back(DecodeWorker_Create(pool));
}

// Tasks still held by a worker, finished ones not yet collected included, are destroyed with it.
void DecodeWorkerPool_RemoveWorkers(DecodeWorkerPool* pool) {
  DecodeWorkerPool_Wake(pool);
  for (DecodeWorker* worker : pool->workers) DecodeWorker_Destroy(worker);
  pool->workers.clear();
}

// Picks the worker with the fewest new and active tasks; finished ones cost no decoding and are
// not counted. Ties go to the earlier worker: loads of 3, 1 and 1 choose the second.
void DecodeWorkerPool_AddTask(DecodeWorkerPool* pool, DecodingTask* task) {
  if (!pool || !task || pool->workers.empty()) return;
  DecodeWorker* chosen = nullptr;
  size_t least = SIZE_MAX;
  for (DecodeWorker* worker : pool->workers) {
    AudioLock lock(worker->lock);
    const size_t load = worker->newTasks.size() + worker->activeTasks.size();
    if (load < least) {
      least = load;
      chosen = worker;
    }
  }
  // Taken again after the search, as each lock there ends with its iteration. The load may have
  // dropped meanwhile, which affects only the balance.
  AudioLock lock(chosen->lock);
  chosen->newTasks.push_back(task);
}

// Leaves the message in the inbox of the worker that has the voice, to be delivered at its next
// pass. New tasks are searched too, so a message can follow its task at once. A null pool ends in
// the same error as an unknown voice.
void DecodeWorkerPool_PostMessage(DecodeWorkerPool* pool, int32_t voiceId, const StreamMessage& message) {
  if (pool) {
    for (DecodeWorker* worker : pool->workers) {
      AudioLock lock(worker->lock);
      if (DecodeTasks_HasVoice(worker->activeTasks, voiceId) || DecodeTasks_HasVoice(worker->newTasks, voiceId)) {
        worker->inbox.emplace_back(voiceId, message);
        return;
      }
      if (DecodeTasks_HasVoice(worker->finishedTasks, voiceId)) {
        Audio_Log(kAudioLogWarning,
                  "Warning: Message for sound with id %d was rejected as it has finished and is waiting to "
                  "deinitialise\n",
                  voiceId);
        return;
      }
    }
  }
  Audio_Log(kAudioLogError, "Error: Could not find decoding task for sound with id %d\n", voiceId);
}

// Hands ownership of the finished tasks to the caller; splicing moves the list nodes without
// copying or allocating.
void DecodeWorkerPool_TakeFinished(DecodeWorkerPool* pool, std::list<DecodingTask*>& out) {
  if (!pool) return;
  for (DecodeWorker* worker : pool->workers) {
    AudioLock lock(worker->lock);
    out.splice(out.end(), worker->finishedTasks);
  }
}

void DecodeWorkerPool_RunInline(DecodeWorkerPool* pool) {
  // With threads running this must do nothing, because a pass sweeps the active list without the
  // lock and relies on being the only one to remove from it.
  if (!pool || pool->threaded) return;
  for (DecodeWorker* worker : pool->workers) DecodeWorker_Pass(worker);
}

void DecodeWorkerPool_Wake(DecodeWorkerPool* pool) {
  if (!pool) return;
  {
    AudioLock lock(pool->lock);  // no wake-up lost between a check and a wait
  }
  pool->wake.notify_all();
}

// --- stream system --------------------------------------------------------------

AudioStreamSystem* AudioStreamSystem_Create() {
  ZqrALState& state = ZqrAL_State();
  // A second call returns the existing system. The thread setting and clock are read only when one
  // is built.
  if (state.streamSystem) return state.streamSystem;
  AudioStreamSystem* system = new AudioStreamSystem();
  system->voiceCount = 128;
  system->bufferQueues = BufferQueuePool_Create();
  system->workers = DecodeWorkerPool_Create(state.decodeThreads, state.clock.Now);
  system->initialised = true;
  state.streamSystem = system;
  return system;
}

void AudioStreamSystem_Destroy() {
  ZqrALState& state = ZqrAL_State();
  AudioStreamSystem* system = state.streamSystem;
  if (!system) return;
  // Cleared first, so anything that asks for the system during the teardown finds none.
  state.streamSystem = nullptr;
  // A group that still plays is force-stopped by its destructor.
  for (SyncGroup* group : system->syncGroups) delete group;
  system->syncGroups.clear();
  // Workers go before the queues, since destroying their tasks releases references to those
  // queues.
  DecodeWorkerPool_Destroy(system->workers);
  BufferQueuePool_Destroy(system->bufferQueues);
  delete system;
}

AudioStreamSystem* AudioStreamSystem_Get() { return ZqrAL_State().streamSystem; }

void AudioStreamSystem_SetVoiceCount(uint64_t count) {
  AudioStreamSystem* system = AudioStreamSystem_Get();
  if (!system) return;
  // No worker may be using a queue while the pool is resized, so they are removed first and
  // created anew afterwards. Tasks they still held are destroyed, not carried over.
  DecodeWorkerPool_RemoveWorkers(system->workers);
  // Clamped only for sizing the queues: a count of 3,000,000,000 is sized as INT32_MAX but stored
  // and reported unchanged.
  const int32_t voices = count > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(count);
  BufferQueuePool_Resize(system->bufferQueues, BufferQueuePool_SizeForVoices(voices));
  DecodeWorkerPool_EnsureWorkers(system->workers);
  system->voiceCount = count;
}

uint64_t AudioStreamSystem_GetVoiceCount() {
  const AudioStreamSystem* system = AudioStreamSystem_Get();
  return system ? system->voiceCount : 0;
}

// Also true before the system is first created.
bool AudioStreamSystem_IsShutDown() {
  const AudioStreamSystem* system = AudioStreamSystem_Get();
  return !system || !system->initialised;
}

BufferQueue* AudioStreamSystem_AcquireBufferQueue() {
  AudioStreamSystem* system = AudioStreamSystem_Get();
  return system ? BufferQueuePool_Acquire(system->bufferQueues) : nullptr;
}

void AudioStreamSystem_AddTask(DecodingTask* task) {
  AudioStreamSystem* system = AudioStreamSystem_Get();
  if (system) DecodeWorkerPool_AddTask(system->workers, task);
}

void AudioStreamSystem_PostMessage(int32_t voiceId, const StreamMessage& message) {
  AudioStreamSystem* system = AudioStreamSystem_Get();
  // Without a system a null pool is passed on, so the lost message is still logged.
  DecodeWorkerPool_PostMessage(system ? system->workers : nullptr, voiceId, message);
}
