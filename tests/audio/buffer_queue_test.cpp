// A queue's two chunks move between free, ready and out without loss; a
// queue the source no longer holds decodes nothing more; the last release
// hands it back to the pool, also when queues come and go on two threads.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/BufferQueue.h"

namespace buffer_queue_test {

using BufferQueueTest = RendererTest;

TEST_F(BufferQueueTest, NewQueueHasTwoBufferedChunksFreeInOrder) {
  // The queue is made without a pool, so it lives on the stack and has no free list to return to.
  // It starts with no references; callers add their own.
  BufferQueue queue(nullptr);
  EXPECT_EQ(queue.GetRefCount(), 0);
  EXPECT_EQ(queue.FreeCount(), 2u);
  EXPECT_EQ(queue.ReadyCount(), 0u);
  // The ids are 1 and 2 because every test gets a fresh library state and these are its first
  // renderer buffers.
  EXPECT_EQ(queue.Chunk(0).bufferId, 1);
  EXPECT_EQ(queue.Chunk(1).bufferId, 2);
  EXPECT_TRUE(zqralIsBuffer(1) && zqralIsBuffer(2));
  // Both chunks share one block of memory, the second starting 0x4000 = 16384 bytes after the
  // first, which is exactly one chunk's capacity.
  EXPECT_EQ(queue.Chunk(1).data, queue.Chunk(0).data + 0x4000);
  EXPECT_EQ(queue.Chunk(0).capacity, 0x4000u);
  EXPECT_EQ(queue.Chunk(0).format, -1);
  EXPECT_EQ(queue.Chunk(0).rate, 0);

  // Only the decoding task holds it: nothing to decode into.
  EXPECT_EQ(queue.TakeFree(), nullptr);
  // One holder is still too few: a free chunk is handed out only while the count is at least 2.
  queue.AddRef();
  EXPECT_EQ(queue.TakeFree(), nullptr);
  queue.AddRef();  // and the source
  EXPECT_EQ(queue.TakeFree(), &queue.Chunk(0));
  EXPECT_EQ(queue.TakeFree(), &queue.Chunk(1));
  // Both chunks are out now, so there is nothing left to take although two holders remain.
  EXPECT_EQ(queue.TakeFree(), nullptr);

  queue.SetName("snd_music");
  EXPECT_EQ(Buffer(1)->name, "snd_music");
  EXPECT_EQ(Buffer(2)->name, "snd_music");
}

TEST_F(BufferQueueTest, ChunksTravelFreeReadyAndBack) {
  BufferQueue queue(nullptr);
  queue.AddRef();
  queue.AddRef();
  AudioChunk* a = queue.TakeFree();
  AudioChunk* b = queue.TakeFree();
  AudioChunk_AddFilled(*a, 100);
  AudioChunk_AddMarker(*a, 0, 5);
  AudioChunk_AddFilled(*b, 50);
  // Submitting moves a chunk to the ready list, and chunks leave it in the order they were
  // submitted.
  queue.SubmitReady(a);
  queue.SubmitReady(b);
  EXPECT_EQ(queue.ReadyCount(), 2u);
  EXPECT_EQ(queue.TakeReady(), a);
  EXPECT_EQ(queue.TakeReady(), b);
  EXPECT_EQ(queue.TakeReady(), nullptr);

  queue.ReturnChunk(12345);  // neither chunk's buffer: nothing
  EXPECT_EQ(queue.FreeCount(), 0u);
  // Chunks are returned by buffer id, b before a, so that the TakeFree below can show the free
  // list is first in, first out. Returning also clears the fill count and markers.
  queue.ReturnChunk(b->bufferId);
  queue.ReturnChunk(a->bufferId);
  EXPECT_EQ(queue.FreeCount(), 2u);
  EXPECT_EQ(a->filled, 0u);
  EXPECT_TRUE(a->markers.empty());
  EXPECT_EQ(queue.TakeFree(), b) << "returned chunks are not oldest first";

  // The source let go: a chunk submitted now is recycled, never made ready.
  queue.Release();
  ASSERT_EQ(queue.GetRefCount(), 1);
  AudioChunk_AddFilled(*b, 10);
  // Only one holder is left, so b skips the ready list, is emptied and joins a on the free list.
  queue.SubmitReady(b);
  EXPECT_EQ(queue.ReadyCount(), 0u);
  EXPECT_EQ(queue.FreeCount(), 2u);
  EXPECT_EQ(b->filled, 0u);
  // A null chunk is accepted and changes nothing.
  queue.ReturnUnused(nullptr);
  EXPECT_EQ(queue.FreeCount(), 2u);
}

TEST_F(BufferQueueTest, LastReleaseResetsTheQueueIntoThePool) {
  BufferQueuePool* pool = BufferQueuePool_Create();
  EXPECT_EQ(pool->queues.size(), 64u);
  EXPECT_EQ(pool->freeQueues.size(), 64u);
  std::vector<BufferQueue*> taken;
  for (int i = 0; i < 64; ++i) taken.push_back(BufferQueuePool_Acquire(pool));
  EXPECT_EQ(taken.front(), pool->queues.front()) << "not the oldest free queue";
  EXPECT_TRUE(pool->freeQueues.empty());
  // The free list is empty, so the pool makes a 65th queue instead of failing.
  BufferQueue* extra = BufferQueuePool_Acquire(pool);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(pool->queues.size(), 65u);
  EXPECT_TRUE(pool->freeQueues.empty()) << "a new queue joins the free list only when released";

  extra->AddRef();
  extra->AddRef();
  AudioChunk* chunk = extra->TakeFree();
  AudioChunk_AddFilled(*chunk, 8);
  // This chunk is left in the ready list on purpose: the last release has to recycle it, giving
  // two free chunks and none ready.
  extra->SubmitReady(chunk);
  // The count goes from 2 to 1, which does not yet hand the queue back.
  extra->Release();
  EXPECT_TRUE(pool->freeQueues.empty());
  extra->Release();
  ASSERT_EQ(pool->freeQueues.size(), 1u);
  EXPECT_EQ(pool->freeQueues.front(), extra);
  EXPECT_EQ(extra->FreeCount(), 2u);
  EXPECT_EQ(extra->ReadyCount(), 0u);
  EXPECT_EQ(extra->Chunk(0).filled, 0u);
  // The 64 queues taken above were never released, and destroying the pool has to free their
  // renderer buffers too.
  BufferQueuePool_Destroy(pool);
  EXPECT_EQ(Context()->bufferHead, nullptr) << "destroyed queues left renderer buffers";
}

TEST_F(BufferQueueTest, ResizeFollowsTheVoiceCount) {
  struct Case {
    int32_t voices;
    int32_t queues;
  };
  // In these cases small counts get one queue per voice, and beyond 32 the result is half the
  // voices but not under 32: 48 gives 32 rather than 24, and 200 gives 100. Zero and negative
  // counts give none.
  const Case cases[] = {{16, 16}, {32, 32}, {48, 32}, {64, 32}, {128, 64}, {200, 100}, {0, 0}, {-5, 0}};
  BufferQueuePool* pool = BufferQueuePool_Create();
  for (const Case& c : cases) {
    // One pool is resized through all the cases, so it both shrinks and grows: from its initial 64
    // down to 16, later up to 100 and finally to 0.
    BufferQueuePool_Resize(pool, BufferQueuePool_SizeForVoices(c.voices));
    EXPECT_EQ(pool->queues.size(), size_t(c.queues)) << c.voices << " voices";
    // No queue is taken during this test, so all of them must be on the free list after each
    // resize.
    EXPECT_EQ(pool->freeQueues.size(), size_t(c.queues)) << c.voices << " voices";
    if (c.queues > 0) {
      EXPECT_EQ(pool->freeQueues.front(), pool->queues.front());
    }
    int buffers = 0;
    for (const ALbuffer* b = Context()->bufferHead; b; b = b->next) ++buffers;
    // Each queue owns two renderer buffers, so 100 queues mean 200; a higher count would show that
    // shrinking leaked some.
    EXPECT_EQ(buffers, 2 * c.queues) << c.voices << " voices";
  }
  BufferQueuePool_Destroy(pool);
}

TEST_F(BufferQueueTest, QueuesTakenAndReleasedOnTwoThreads) {
  BufferQueuePool* pool = BufferQueuePool_Create();
  // Each thread holds at most one queue at a time, so four are enough and the threads keep reusing
  // the same ones.
  BufferQueuePool_Resize(pool, 4);
  auto worker = [pool] {
    for (int i = 0; i < 2000; ++i) {
      BufferQueue* q = BufferQueuePool_Acquire(pool);
      q->AddRef();  // the task
      q->AddRef();  // the source
      if (AudioChunk* c = q->TakeFree()) {
        AudioChunk_AddFilled(*c, 4);
        q->SubmitReady(c);
      }
      // The chunk is returned before the two releases, while this thread still holds the queue.
      if (AudioChunk* r = q->TakeReady()) q->ReturnChunk(r->bufferId);
      q->Release();
      q->Release();
    }
  };
  std::thread other(worker);
  // The main thread runs the same loop while the other one does, so the two compete for the free
  // list.
  worker();
  other.join();
  // Every queue came back once: no queue is on the free list twice.
  const std::set<BufferQueue*> unique(pool->freeQueues.begin(), pool->freeQueues.end());
  // The set drops duplicates, so equal sizes prove that no queue is listed twice; the next check
  // proves that none is missing.
  EXPECT_EQ(unique.size(), pool->freeQueues.size());
  EXPECT_EQ(pool->freeQueues.size(), pool->queues.size());
  for (BufferQueue* q : pool->queues) {
    EXPECT_EQ(q->GetRefCount(), 0);
    EXPECT_EQ(q->FreeCount(), 2u);
  }
  BufferQueuePool_Destroy(pool);
}

TEST_F(BufferQueueTest, DestroyingThePoolStopsASourceStillPlayingFromIt) {
  BufferQueuePool* pool = BufferQueuePool_Create();
  BufferQueue* q = BufferQueuePool_Acquire(pool);
  const int32_t id = NewSource();
  zqralSourcei(id, AL_SOURCE_TYPE, AL_STREAMING);
  zqralSourcePointer(id, AL_BUFFER_QUEUE, q);
  zqralSourcePlay(id);
  // Attaching the queue to the source took one reference, which alone is not enough to get a free
  // chunk.
  AudioChunk* c = q->TakeFree();
  ASSERT_EQ(c, nullptr) << "handed out with the source alone holding it";
  // Stands in for the decoding task, bringing the count to 2 so that a chunk can be filled.
  q->AddRef();
  c = q->TakeFree();
  AudioChunk_SetFormat(*c, 1000, 1, 2);
  AudioChunk_AddFilled(*c, 20);
  q->SubmitReady(c);
  // Passes the submitted chunk on to the source, so the pool is later destroyed while the source
  // is really using the queue.
  BufferNewData(Source(id));
  ASSERT_EQ(Geti(id, AL_SOURCE_STATE), AL_PLAYING);
  q->Release();  // the task is gone; the source still holds the queue

  // Shutdown in the wrong order: the pool goes while the source plays.
  const size_t freeBefore = pool->freeQueues.size();
  BufferQueuePool_Destroy(pool);
  // The source must be stopped and detached, or its queue and current buffer would point at
  // objects destroyed with the pool.
  EXPECT_EQ(Geti(id, AL_SOURCE_STATE), AL_STOPPED);
  EXPECT_EQ(Source(id)->bufferQueue, nullptr);
  EXPECT_EQ(Source(id)->currentBuffer, nullptr);
  // The count was read before the pool was destroyed. It is 63 of 64 because the source still held
  // its queue, so that queue had not come back.
  EXPECT_EQ(freeBefore, 63u);
}

}  // namespace buffer_queue_test
