// The buffer queue of a streamed voice: 32 KiB of samples cut into two
// chunks, each tied to one renderer buffer. Every chunk is in exactly one
// place: the free list, the ready list, or out (being decoded, or loaded in
// its renderer buffer and queued on the source). The reference count holds
// the decoding task and the source; with the source gone (count 1) nothing
// more is handed out to decode, and at 0 the queue goes back to its pool.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioHost.h"

struct BufferQueuePool;

class BufferQueue {
 public:
  static constexpr uint32_t kChunkBytes = 0x4000;
  static constexpr uint32_t kSampleBytes = 2 * kChunkBytes;

  explicit BufferQueue(BufferQueuePool* pool);
  ~BufferQueue();
  BufferQueue(const BufferQueue&) = delete;
  BufferQueue& operator=(const BufferQueue&) = delete;

  void AddRef();
  // The last release resets the queue and hands it back to its pool.
  void Release();
  void Reset();
  // A free chunk to decode into, only while a source holds the queue too.
  AudioChunk* TakeFree();
  AudioChunk* TakeReady();
  // Ready for the renderer while a source holds the queue; else recycled.
  void SubmitReady(AudioChunk* chunk);
  void ReturnChunk(int32_t bufferId);
  void ReturnUnused(AudioChunk* chunk);
  void SetName(const char* name);
  int64_t GetRefCount() const { return m_refCount.load(); }

  size_t FreeCount();
  size_t ReadyCount();
  AudioChunk& Chunk(int index) { return m_chunks[index]; }

 private:
  BufferQueuePool* m_pool;
  uint8_t* m_samples = nullptr;
  std::deque<AudioChunk*> m_free;
  std::deque<AudioChunk*> m_ready;
  AudioChunk m_chunks[2];
  AudioMutexHolder m_lock;
  std::atomic<int64_t> m_refCount{0};
};

struct BufferQueuePool {
  std::deque<BufferQueue*> freeQueues;
  std::vector<BufferQueue*> queues;
  AudioMutexHolder lock;
};

BufferQueuePool* BufferQueuePool_Create();
// The oldest free queue, or a new one when all are in use.
BufferQueue* BufferQueuePool_Acquire(BufferQueuePool* pool);
// Owns exactly n queues afterwards, all free; only while no queue is held.
void BufferQueuePool_Resize(BufferQueuePool* pool, int32_t n);
void BufferQueuePool_Destroy(BufferQueuePool* pool);
// The pool size for a voice count.
int32_t BufferQueuePool_SizeForVoices(int32_t voices);
