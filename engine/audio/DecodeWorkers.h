// Stream decoding: each streamed voice has one decoding task that fills its
// buffer queue from a compressed stream, run by one of four decode workers.
// A task is in exactly one of its worker's lists (new, active, finished), or
// in the library tick's hands once taken as finished. Each worker's lock
// guards its lists and its inbox, and a thread holds at most one worker lock
// at a time; a worker runs its tasks without its lock, so a task's stream
// and messages are touched only by its worker once delivered.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/AudioHost.h"

class BufferQueue;
class CompressedAudioStream;
struct AudioAsset;
struct BufferQueuePool;
struct SyncGroup;

enum : int32_t {
  kStreamMessageLoopState = 0,
  kStreamMessageLoopStart = 1,
  kStreamMessageLoopEnd = 2,
  kStreamMessageSeek = 3,
  kStreamMessageStop = 4,
};

struct StreamMessage {
  int32_t kind = kStreamMessageStop;
  // The loop flag for kind 0, seconds for kinds 1 to 3.
  bool flag = false;
  double seconds = 0.0;
};

enum : int32_t {
  kTaskNew = 0,
  kTaskOpening = 1,
  kTaskDecoding = 2,
  kTaskFinished = 3,
  kTaskFailed = 4,
};

struct DecodingTask {
  std::unique_ptr<CompressedAudioStream> stream;
  BufferQueue* bufferQueue = nullptr;
  int32_t state = kTaskNew;
  std::deque<StreamMessage> messages;
  int32_t voiceId = 0;
};

// What a decoding task takes from the voice that starts it.
struct DecodeVoice {
  int32_t instanceId = 0;
  int32_t sourceId = 0;  // the voice's renderer source
  bool loop = false;
  double loopStart = 0.0;
  double loopEnd = 0.0;
  float startOffset = -1.0f;  // -1: the asset's default start position
};

struct DecodeWorkerPool;

struct DecodeWorker {
  AudioThreadHolder thread;
  AudioMutexHolder lock;
  std::list<DecodingTask*> activeTasks;
  std::list<DecodingTask*> newTasks;
  std::list<DecodingTask*> finishedTasks;
  std::deque<std::pair<int32_t, StreamMessage>> inbox;
  DecodeWorkerPool* pool = nullptr;
  std::atomic<uint64_t> passes{0};
};

struct DecodeWorkerPool {
  std::vector<DecodeWorker*> workers;
  AudioMutexHolder lock;
  std::condition_variable_any wake;
  bool threaded = false;
  // Nanoseconds on the library's injected clock, read when the pool was made.
  int64_t (*now)() = nullptr;
};

struct AudioStreamSystem {
  uint64_t voiceCount = 128;
  BufferQueuePool* bufferQueues = nullptr;
  DecodeWorkerPool* workers = nullptr;
  std::vector<SyncGroup*> syncGroups;
  bool initialised = false;
};

constexpr int kDecodeWorkerCount = 4;
constexpr int64_t kDecodePassNs = 16000000;

AudioStreamSystem* AudioStreamSystem_Create();
void AudioStreamSystem_Destroy();
AudioStreamSystem* AudioStreamSystem_Get();
void AudioStreamSystem_SetVoiceCount(uint64_t count);
uint64_t AudioStreamSystem_GetVoiceCount();
bool AudioStreamSystem_IsShutDown();
BufferQueue* AudioStreamSystem_AcquireBufferQueue();
void AudioStreamSystem_AddTask(DecodingTask* task);
void AudioStreamSystem_PostMessage(int32_t voiceId, const StreamMessage& message);

// Null when there is no stream system to take a buffer queue from.
DecodingTask* DecodingTask_Create(const AudioAsset* asset, const DecodeVoice& voice);
void DecodingTask_Destroy(DecodingTask* task);

DecodeWorkerPool* DecodeWorkerPool_Create(bool threaded, int64_t (*now)());
void DecodeWorkerPool_Destroy(DecodeWorkerPool* pool);
void DecodeWorkerPool_EnsureWorkers(DecodeWorkerPool* pool);
void DecodeWorkerPool_RemoveWorkers(DecodeWorkerPool* pool);
void DecodeWorkerPool_AddTask(DecodeWorkerPool* pool, DecodingTask* task);
void DecodeWorkerPool_PostMessage(DecodeWorkerPool* pool, int32_t voiceId, const StreamMessage& message);
void DecodeWorkerPool_TakeFinished(DecodeWorkerPool* pool, std::list<DecodingTask*>& out);
// One pass of every worker on the calling thread; nothing when the workers
// have threads of their own.
void DecodeWorkerPool_RunInline(DecodeWorkerPool* pool);
// Wakes the workers waiting for their next pass (they check the time again).
void DecodeWorkerPool_Wake(DecodeWorkerPool* pool);

void DecodeWorker_Pass(DecodeWorker* worker);
void DecodeWorker_ThreadMain(void* argument);
