// Streaming sources: decoded chunks reach the source only through the refill
// step, linked sources start together in one mix, the stream position reads
// through chunk markers, and stopping hands every chunk and the queue back.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/BufferQueue.h"

namespace source_stream_test {

namespace {

class SourceStreamTest : public RendererTest {
 protected:
  ~SourceStreamTest() override {
    // Sources let go of their queues before the queues are destroyed.
    for (ALsource* s = Context()->sourceHead; s; s = s->listNext) zqralSourceStop(s->id);
  }

  // A streaming source fed by its own queue, held by the source and a task.
  BufferQueue* StreamingSource(int32_t* id) {
    *id = NewSource();
    m_queues.push_back(std::make_unique<BufferQueue>(nullptr));
    BufferQueue* q = m_queues.back().get();
    zqralSourcei(*id, AL_SOURCE_TYPE, AL_STREAMING);
    zqralSourcePointer(*id, AL_BUFFER_QUEUE, q);
    q->AddRef();
    return q;
  }

  // What a decode step hands over: mono 16-bit frames at 1000 Hz.
  AudioChunk* Feed(BufferQueue* q, uint32_t frames, std::vector<ChunkMarker> markers = {{0, 0}}) {
    AudioChunk* c = q->TakeFree();
    if (!c) return nullptr;
    AudioChunk_SetFormat(*c, 1000, 1, 2);
    for (const ChunkMarker& m : markers) AudioChunk_AddMarker(*c, m.byteOffset, m.streamPosition);
    AudioChunk_AddFilled(*c, frames * 2);
    q->SubmitReady(c);
    return c;
  }

  // The mixer's refill pass over the registry.
  void Mix() {
    AudioLock lock(Context()->lock);
    for (ALsource* s = Context()->sourceHead; s; s = s->listNext) {
      if (s->state != AL_INITIAL && s->state != AL_STOPPED) BufferNewData(s);
    }
  }

  std::vector<std::unique_ptr<BufferQueue>> m_queues;
};

}  // namespace

TEST_F(SourceStreamTest, WaitsForItsFirstChunkThenPlaysIt) {
  int32_t id = 0;
  BufferQueue* q = StreamingSource(&id);
  EXPECT_EQ(q->GetRefCount(), 2);
  zqralSourcePlay(id);
  Mix();
  EXPECT_EQ(Geti(id, AL_SOURCE_STATE), AL_WAITING) << "started without data";
  AudioChunk* c = Feed(q, 100);
  Mix();
  EXPECT_EQ(Geti(id, AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_TRUE(Source(id)->active);
  EXPECT_EQ(Geti(id, AL_BUFFERS_QUEUED), 1);
  const ALbuffer* b = Source(id)->currentBuffer;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->id, c->bufferId);
  EXPECT_EQ(b->data, c->data);
  EXPECT_EQ(b->length, 100u);
  EXPECT_EQ(b->format, AL_FORMAT_MONO16);
  EXPECT_EQ(b->markers, &c->markers);
  Feed(q, 60);
  Mix();
  EXPECT_EQ(Geti(id, AL_BUFFERS_QUEUED), 2);
  EXPECT_EQ(Source(id)->queueTail->length, 60u);
  EXPECT_EQ(Source(id)->currentBuffer, b) << "the current buffer moved on a refill";
  EXPECT_EQ(zqralGetError(), 0u);
}

TEST_F(SourceStreamTest, ChunkThatFailsToLoadIsReportedOnce) {
  int32_t id = 0;
  BufferQueue* q = StreamingSource(&id);
  zqralSourcePlay(id);
  AudioChunk* c = q->TakeFree();
  AudioChunk_AddFilled(*c, 10);  // never given a format
  q->SubmitReady(c);
  Mix();
  const std::vector<AudioLogLine> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].level, kAudioLogError);
  EXPECT_NE(log[0].text.find("OpenAL Error: 40962 (Invalid enum)\n    After: Buffering data\n"), std::string::npos)
      << log[0].text;
  EXPECT_NE(log[0].text.find("In function: BufferNewData"), std::string::npos);
}

TEST_F(SourceStreamTest, LinkedSourcesStartInTheSameMix) {
  int32_t parent = 0;
  BufferQueue* pq = StreamingSource(&parent);
  int32_t child[3] = {};
  BufferQueue* cq[3];
  for (int i = 0; i < 3; ++i) {
    cq[i] = StreamingSource(&child[i]);
    zqralSourcei(child[i], AL_SYNC_PARENT, parent);
  }
  const int32_t all[] = {parent, child[0], child[1], child[2]};
  zqralSourcePlayv(4, all);
  // Data arrive over three mixes; nothing starts until every source has some.
  Feed(pq, 50);
  Feed(cq[0], 50);
  Mix();
  Feed(cq[2], 50);
  Mix();
  for (int32_t id : all) EXPECT_EQ(Geti(id, AL_SOURCE_STATE), AL_WAITING) << id;
  EXPECT_TRUE(Context()->activeSources.empty());
  Feed(cq[1], 50);
  Mix();
  for (int32_t id : all) {
    EXPECT_EQ(Geti(id, AL_SOURCE_STATE), AL_PLAYING) << id;
    EXPECT_EQ(Geti(id, AL_PENDING_STATE), 0) << id;
  }
  EXPECT_EQ(Context()->activeSources.size(), 4u);
  EXPECT_EQ(Context()->activeSources.front(), Source(parent)) << "the parent starts first";

  // A parent alone never starts itself: only a linked source's refill does.
  int32_t lonely = 0;
  BufferQueue* lq = StreamingSource(&lonely);
  int32_t follower = 0;
  StreamingSource(&follower);
  zqralSourcei(follower, AL_SYNC_PARENT, lonely);
  zqralSourcePlay(lonely);
  Feed(lq, 10);
  Mix();
  EXPECT_EQ(Geti(lonely, AL_SOURCE_STATE), AL_WAITING);
}

TEST_F(SourceStreamTest, StreamPositionReadsThroughChunkMarkers) {
  int32_t id = 0;
  BufferQueue* q = StreamingSource(&id);
  zqralSourcePlay(id);
  // The chunk starts 44 s into the stream, and wraps to the loop start (0 s)
  // at byte 400, frame 200.
  Feed(q, 400, {{0, 44000}, {400, 0}});
  Mix();
  struct Case {
    uint32_t offset;
    float seconds;
  };
  const Case cases[] = {{0, 44.0f}, {100, 44.1f}, {199, 44.199f}, {200, 0.0f}, {250, 0.05f}, {399, 0.199f}};
  for (const Case& c : cases) {
    Source(id)->sampleOffset = c.offset;
    EXPECT_FLOAT_EQ(Getf(id, AL_SEC_OFFSET), c.seconds) << c.offset;
    EXPECT_EQ(Geti(id, AL_SEC_OFFSET), int32_t(c.seconds)) << c.offset;
  }
  // A static source reads its own offset, markers or not.
  Source(id)->sourceType = AL_STATIC;
  Source(id)->sampleOffset = 250;
  EXPECT_FLOAT_EQ(Getf(id, AL_SEC_OFFSET), 0.25f);
  Source(id)->sourceType = AL_STREAMING;
  // Markers all after the read position: the plain offset.
  Source(id)->sampleOffset = 0;
  Source(id)->currentBuffer->markers = nullptr;
  EXPECT_FLOAT_EQ(Getf(id, AL_SEC_OFFSET), 0.0f);
}

TEST_F(SourceStreamTest, StopHandsChunksAndQueueBackAndReportsTheSource) {
  int32_t id = 0;
  BufferQueue* q = StreamingSource(&id);
  int32_t child = 0;
  StreamingSource(&child);
  zqralSourcei(child, AL_SYNC_PARENT, id);
  zqralSourcei(id, AL_BUFFER_NOTIFICATIONS, 1);
  zqralSourcePlay(id);
  AudioChunk* a = Feed(q, 30);
  AudioChunk* b = Feed(q, 40);
  {
    AudioLock lock(Context()->lock);
    BufferNewData(Source(id));
  }
  ASSERT_EQ(Geti(id, AL_BUFFERS_QUEUED), 2);
  EXPECT_EQ(q->FreeCount(), 0u);

  zqralSourceStop(id);
  const ALsource* s = Source(id);
  EXPECT_EQ(s->state, AL_STOPPED);
  EXPECT_EQ(s->buffersQueued, 0);
  EXPECT_EQ(s->buffersProcessed, 0);
  EXPECT_EQ(s->queueHead, nullptr);
  EXPECT_EQ(s->currentBuffer, nullptr);
  EXPECT_EQ(s->bufferQueue, nullptr);
  EXPECT_EQ(s->sourceType, AL_UNDETERMINED);
  EXPECT_EQ(q->GetRefCount(), 1) << "the source kept its reference";
  EXPECT_EQ(q->FreeCount(), 2u);
  EXPECT_EQ(Context()->processedBuffers[id], (std::vector<int32_t>{a->bufferId, b->bufferId}));
  EXPECT_EQ(Context()->stoppedIds, std::vector<int32_t>{id});
  EXPECT_FALSE(s->active);
  EXPECT_EQ(Geti(child, AL_SYNC_PARENT), -1) << "a linked source kept its stopped parent";
  EXPECT_TRUE(s->linkedSources.empty());
  // Only the task holds the queue now: it decodes nothing more.
  EXPECT_EQ(q->TakeFree(), nullptr);
  q->Release();
  EXPECT_EQ(q->GetRefCount(), 0);
}

TEST_F(SourceStreamTest, StoppedChildLeavesItsParentsLinkedSet) {
  int32_t parent = 0, child = 0;
  StreamingSource(&parent);
  StreamingSource(&child);
  zqralSourcei(child, AL_SYNC_PARENT, parent);
  zqralSourcePlay(child);
  zqralSourceStop(child);
  EXPECT_TRUE(Source(parent)->linkedSources.empty()) << "the parent would wait on a stopped child";
}

TEST_F(SourceStreamTest, UnqueueProcessedTakesOnlyPlayedBuffers) {
  int32_t id = 0;
  BufferQueue* q = StreamingSource(&id);
  zqralSourcePlay(id);
  AudioChunk* a = Feed(q, 30);
  AudioChunk* b = Feed(q, 40);
  Mix();
  ALsource* s = Source(id);
  ALsource_UnqueueProcessed(s);  // nothing played yet
  EXPECT_EQ(s->buffersQueued, 2);
  // The mixer moved to the second buffer and counted the first as played.
  s->currentBuffer = Buffer(b->bufferId);
  s->buffersProcessed = 1;
  ALsource_UnqueueProcessed(s);
  EXPECT_EQ(s->buffersQueued, 1);
  EXPECT_EQ(s->buffersProcessed, 0);
  EXPECT_EQ(s->queueHead, Buffer(b->bufferId));
  EXPECT_EQ(s->queueHead->queuePrevious, nullptr);
  EXPECT_EQ(s->currentBuffer, Buffer(b->bufferId));
  EXPECT_EQ(q->FreeCount(), 1u);
  EXPECT_EQ(q->TakeFree(), a);
  EXPECT_TRUE(Context()->processedBuffers.empty()) << "notified without notifications on";
}

TEST_F(SourceStreamTest, QueueingBuffersByIdAndReplacingTheQueue) {
  const int32_t a = NewBuffer(10);
  const int32_t b = NewBuffer(20);
  const int32_t id = NewSource();
  const int32_t other = NewSource();
  const int32_t ids[] = {0, a, 777, b, a};
  zqralSourceQueueBuffers(id, 5, ids);
  EXPECT_EQ(Geti(id, AL_BUFFERS_QUEUED), 2) << "unknown, zero or already queued ids were queued";
  EXPECT_EQ(Source(id)->currentBuffer, Buffer(a));
  EXPECT_EQ(Source(id)->queueTail, Buffer(b));
  zqralSourceQueueBuffers(other, 1, &b);  // its links belong to the first queue
  EXPECT_EQ(Geti(other, AL_BUFFERS_QUEUED), 0);
  EXPECT_EQ(zqralGetError(), 0u);

  BufferQueue first(nullptr), second(nullptr);
  zqralSourcePointer(id, AL_BUFFER_QUEUE, &first);
  zqralSourcePointer(id, AL_BUFFER_QUEUE, &second);
  EXPECT_EQ(first.GetRefCount(), 0) << "the replaced queue was not released";
  EXPECT_EQ(second.GetRefCount(), 1);
  zqralSourcePointer(id, AL_BUFFER_QUEUE, nullptr);
  EXPECT_EQ(second.GetRefCount(), 0);
}

// The three threads that meet in a streamed voice: a decoder filling chunks
// under the queue's lock, the mixer refilling and retiring under the
// registry's lock, and the library starting, pausing and stopping sources.
TEST_F(SourceStreamTest, DecoderMixerAndLibraryThreadsMeetOnlyUnderLocks) {
  constexpr int kSources = 4;
  int32_t ids[kSources];
  BufferQueue* queues[kSources];
  for (int i = 0; i < kSources; ++i) queues[i] = StreamingSource(&ids[i]);
  std::atomic<bool> done{false};
  std::thread decoder([&] {
    while (!done.load()) {
      for (BufferQueue* q : queues) {
        if (AudioChunk* c = q->TakeFree()) {
          AudioChunk_SetFormat(*c, 1000, 1, 2);
          AudioChunk_AddMarker(*c, 0, 0);
          AudioChunk_AddFilled(*c, 64);
          q->SubmitReady(c);
        }
      }
      std::this_thread::yield();
    }
  });
  std::thread mixer([&] {
    while (!done.load()) {
      Mix();
      AudioLock lock(Context()->lock);
      for (ALsource* s : std::vector<ALsource*>(Context()->activeSources)) {
        s->buffersProcessed = s->buffersQueued > 0 ? 1 : 0;  // one buffer played
        ALsource_UnqueueProcessed(s);
        if (!s->currentBuffer) Context()->DeactivateSource(s);
      }
      Context()->stoppedIds.clear();
    }
  });
  for (int round = 0; round < 2000; ++round) {
    const int i = round % kSources;
    switch (round % 5) {
      case 0:
        // A stopped source gets its queue again before it plays.
        zqralSourcei(ids[i], AL_SOURCE_TYPE, AL_STREAMING);
        if (Geti(ids[i], AL_SOURCE_STATE) == AL_STOPPED || Geti(ids[i], AL_SOURCE_STATE) == AL_INITIAL) {
          if (!Source(ids[i])->bufferQueue) zqralSourcePointer(ids[i], AL_BUFFER_QUEUE, queues[i]);
        }
        zqralSourcePlay(ids[i]);
        break;
      case 1: zqralSourcef(ids[i], AL_GAIN, 0.5f); break;
      case 2: zqralSourcePause(ids[i]); break;
      case 3: zqralSourcePlay(ids[i]); break;
      default: zqralSourceStop(ids[i]); break;
    }
  }
  done = true;
  decoder.join();
  mixer.join();
  zqralGetError();
  for (int i = 0; i < kSources; ++i) {
    zqralSourceStop(ids[i]);
    EXPECT_EQ(queues[i]->GetRefCount(), 1) << "only the decoding task holds the queue";
  }
}

}  // namespace source_stream_test
