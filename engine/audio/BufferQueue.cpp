// Buffer queues and their pool. Lock order: a queue's lock and the pool's
// lock are each taken alone or under the renderer context's lock, never the
// other way round, so new queues (which make renderer buffers) are built
// outside the pool's lock.
#include "engine/audio/BufferQueue.h"

#include "engine/audio/ALsource.h"
#include "engine/platform/Assert.h"

namespace {
// Chunks circulate between a decoding side and a playing side: TakeFree hands one out to be
// filled, SubmitReady lines it up, TakeReady passes it on for playing, and ReturnChunk finds it
// again by its buffer id and frees it. The pool's queues list owns the queues, while freeQueues
// holds those waiting for a holder. An acquired queue comes with a count of 0, so its holder calls
// AddRef, and the last matching Release puts it back in the pool.
const char kQueueFile[] = "runner/ZqrAL/src/BufferQueue";
}

BufferQueue::BufferQueue(BufferQueuePool* pool) : m_pool(pool) {
  m_samples = static_cast<uint8_t*>(Audio_Allocate(kSampleBytes));
  int32_t ids[2] = {0, 0};
  zqralGenBuffers(2, ids);
  Audio_CheckRendererError("Generating buffers", kQueueFile, "BufferQueue::BufferQueue", __LINE__);
  AudioMutex_Create(m_lock);
  for (int i = 0; i < 2; ++i) {
    AudioChunk_Init(m_chunks[i], m_samples ? m_samples + i * kChunkBytes : nullptr, kChunkBytes, ids[i]);
    m_free.push_back(&m_chunks[i]);
  }
}

BufferQueue::~BufferQueue() {
  // Deleting the buffers stops a source still playing them, which releases
  // its hold; a queue being destroyed must not go back to the pool then.
  m_pool = nullptr;
  const int32_t ids[2] = {m_chunks[0].bufferId, m_chunks[1].bufferId};
  zqralDeleteBuffers(2, ids);
  Audio_CheckRendererError("Deleting buffers", kQueueFile, "BufferQueue::~BufferQueue", __LINE__);
  Audio_Free(m_samples);
  // Destroyed last, because a Release set off by deleting the buffers runs Reset, which takes this
  // lock.
  AudioMutex_Destroy(m_lock);
}

void BufferQueue::AddRef() { m_refCount.fetch_add(1); }

void BufferQueue::Release() {
  // With a count of 2, previous is 2 and one holder remains; only a previous of exactly 1 goes on
  // to the reset below.
  const int64_t previous = m_refCount.fetch_sub(1);
  if (previous > 1) return;
  if (previous <= 0) {
    // Released more often than taken: handing it back twice would give two
    // holders one queue.
    ENGINE_ASSERT(false && "buffer queue released more often than taken");
    m_refCount.fetch_add(1);
    return;
  }
  // Must come before the listing below: once in freeQueues the queue can be acquired by another
  // thread, and a late reset would wipe the new holder's count and chunks.
  Reset();
  if (!m_pool) return;
  AudioLock lock(m_pool->lock);
  m_pool->freeQueues.push_back(this);
}

// Rebuilds the free list from the chunk array, so a chunk that was out is reclaimed too and each
// is listed exactly once.
void BufferQueue::Reset() {
  AudioLock lock(m_lock);
  m_ready.clear();
  m_free.clear();
  for (AudioChunk& chunk : m_chunks) {
    AudioChunk_Reset(chunk);
    m_free.push_back(&chunk);
  }
  m_refCount.store(0);
}

AudioChunk* BufferQueue::TakeFree() {
  AudioLock lock(m_lock);
  if (m_refCount.load() < 2 || m_free.empty()) return nullptr;
  AudioChunk* chunk = m_free.front();
  m_free.pop_front();
  return chunk;
}

AudioChunk* BufferQueue::TakeReady() {
  AudioLock lock(m_lock);
  if (m_ready.empty()) return nullptr;
  AudioChunk* chunk = m_ready.front();
  m_ready.pop_front();
  return chunk;
}

void BufferQueue::SubmitReady(AudioChunk* chunk) {
  if (!chunk) return;
  AudioLock lock(m_lock);
  if (m_refCount.load() > 1) {
    m_ready.push_back(chunk);
  } else {
    AudioChunk_Reset(*chunk);
    m_free.push_back(chunk);
  }
}

void BufferQueue::ReturnChunk(int32_t bufferId) {
  AudioLock lock(m_lock);
  for (AudioChunk& chunk : m_chunks) {
    // Id 0 is refused, so a chunk left without a renderer buffer cannot match.
    if (chunk.bufferId != bufferId || bufferId == 0) continue;
    AudioChunk_Reset(chunk);
    m_free.push_back(&chunk);
    return;
  }
}

void BufferQueue::ReturnUnused(AudioChunk* chunk) {
  if (!chunk) return;
  AudioLock lock(m_lock);
  AudioChunk_Reset(*chunk);
  m_free.push_back(chunk);
}

void BufferQueue::SetName(const char* name) {
  for (const AudioChunk& chunk : m_chunks) zqralBufferName(chunk.bufferId, name);
}

size_t BufferQueue::FreeCount() {
  AudioLock lock(m_lock);
  return m_free.size();
}

size_t BufferQueue::ReadyCount() {
  AudioLock lock(m_lock);
  return m_ready.size();
}

BufferQueuePool* BufferQueuePool_Create() {
  BufferQueuePool* pool = new BufferQueuePool();
  AudioMutex_Create(pool->lock);
  for (int i = 0; i < 64; ++i) {
    BufferQueue* queue = new BufferQueue(pool);
    pool->queues.push_back(queue);
    pool->freeQueues.push_back(queue);
  }
  return pool;
}

BufferQueue* BufferQueuePool_Acquire(BufferQueuePool* pool) {
  if (!pool) return nullptr;
  {
    AudioLock lock(pool->lock);
    if (!pool->freeQueues.empty()) {
      BufferQueue* queue = pool->freeQueues.front();
      pool->freeQueues.pop_front();
      return queue;
    }
  }
  BufferQueue* queue = new BufferQueue(pool);
  AudioLock lock(pool->lock);
  // It goes into queues alone, as the caller is about to hold it; its last Release lists it as
  // free.
  pool->queues.push_back(queue);
  return queue;
}

void BufferQueuePool_Resize(BufferQueuePool* pool, int32_t n) {
  if (!pool) return;
  if (n < 0) n = 0;
  std::vector<BufferQueue*> surplus;
  size_t owned = 0;
  {
    AudioLock lock(pool->lock);
    // Emptied first so that no Acquire can pick a queue that is about to be deleted.
    pool->freeQueues.clear();
    while (pool->queues.size() > size_t(n)) {
      surplus.push_back(pool->queues.back());
      pool->queues.pop_back();
    }
    owned = pool->queues.size();
  }
  for (BufferQueue* queue : surplus) {
    ENGINE_ASSERT(queue->GetRefCount() == 0 && "a held buffer queue is being destroyed");
    delete queue;
  }
  std::vector<BufferQueue*> made;
  for (size_t i = owned; i < size_t(n); ++i) made.push_back(new BufferQueue(pool));
  AudioLock lock(pool->lock);
  pool->queues.insert(pool->queues.end(), made.begin(), made.end());
  pool->freeQueues.assign(pool->queues.begin(), pool->queues.end());
}

void BufferQueuePool_Destroy(BufferQueuePool* pool) {
  if (!pool) return;
  for (BufferQueue* queue : pool->queues) delete queue;
  AudioMutex_Destroy(pool->lock);
  delete pool;
}

// For example, 20 voices give 20 queues, 33 to 63 stay at 32, and 100 give 50, so the size never
// falls as voices rise. A negative count passes through, and Resize takes it as 0.
int32_t BufferQueuePool_SizeForVoices(int32_t voices) {
  if (voices >= 64) return voices / 2;
  if (voices <= 32) return voices;
  return 32;
}
