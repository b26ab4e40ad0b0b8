// Decode workers run inline here (deterministic), except where a test says
// otherwise: tasks go to the least loaded worker, messages wait for an open
// stream and keep their order, stops and released queues finish tasks, a
// stream at its end can be moved back, passes follow the injected clock, and
// no thread ever holds two worker locks, also with the workers on threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/BufferQueue.h"
#include "engine/audio/CompressedAudioStream.h"
#include "engine/audio/DecodeWorkers.h"
#include "ogg_fixture.h"

namespace {

// Counts, per thread, how many worker locks it holds at once.
std::mutex g_lockWatchMutex;
// The mutexes that count as worker locks, guarded by g_lockWatchMutex. StartSystem fills the set
// and the fixture's destructor empties it, so other library locks aren't counted.
std::set<void*> g_workerLocks;
// The highest number of worker locks that one thread has held at once. Tests expect at most 1,
// because two threads that each hold one lock and wait for the other's would never continue.
std::atomic<int> g_maxWorkerLocksHeld{0};
// Kept per thread, so two threads holding one lock each don't add up to two.
thread_local int t_workerLocksHeld = 0;

// Uses a plain std::mutex and not the watched table, so looking up a lock never counts as taking
// one.
bool IsWorkerLock(void* mutex) {
  std::lock_guard<std::mutex> guard(g_lockWatchMutex);
  return g_workerLocks.count(mutex) != 0;
}

// The entries are create, destroy, lock and unlock, in that order. The count rises with each lock
// call, so a thread taking the same recursive lock twice would also show as two.
const ZqrALMutexFunctions kWatchedMutexes = {
    []() -> void* { return new std::recursive_mutex(); },
    [](void* m) { delete static_cast<std::recursive_mutex*>(m); },
    [](void* m) {
      // Counting starts only after the lock is held, and the unlock entry counts down before
      // letting go, so waiting for a lock is never counted as holding it.
      static_cast<std::recursive_mutex*>(m)->lock();
      if (IsWorkerLock(m)) {
        const int held = ++t_workerLocksHeld;
        int seen = g_maxWorkerLocksHeld.load();
        // When another thread changes the maximum first, the exchange fails and reloads seen. The
        // loop ends once this value is stored or a value at least as high is already there.
        while (held > seen && !g_maxWorkerLocksHeld.compare_exchange_weak(seen, held)) {
        }
      }
    },
    [](void* m) {
      if (IsWorkerLock(m)) --t_workerLocksHeld;
      static_cast<std::recursive_mutex*>(m)->unlock();
    },
};

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class DecodeWorkerTest : public RendererTest {
 protected:
  DecodeWorkerTest() {
    // Set before any system is created, so the worker locks come from the watched table.
    ZqrAL_SetMutexFunctions(&kWatchedMutexes);
    g_maxWorkerLocksHeld = 0;
    m_ogg = OggFixtureBytes("click_stereo_32000.ogg");
    m_asset.name = "snd_click";
    m_asset.compressed = true;
    // The asset only points into m_ogg, so that vector must not be changed while a task may be
    // decoding from it.
    m_asset.compressedData = m_ogg.data();
    m_asset.compressedSize = uint32_t(m_ogg.size());
  }
  ~DecodeWorkerTest() override {
    // This has to happen in the destructor body, because m_ogg and m_asset, which tasks read from,
    // are destroyed right after it.
    AudioStreamSystem_Destroy();
    std::lock_guard<std::mutex> guard(g_lockWatchMutex);
    g_workerLocks.clear();
  }

  AudioStreamSystem* StartSystem(bool threads) {
    // Threading and the clock are chosen before the system is created. Threaded runs get a real
    // clock so that time moves on by itself between passes.
    m_scope.State().decodeThreads = threads;
    if (threads) m_scope.State().clock.Now = SteadyNowNs;
    AudioStreamSystem* system = AudioStreamSystem_Create();
    std::lock_guard<std::mutex> guard(g_lockWatchMutex);
    for (DecodeWorker* w : system->workers->workers) g_workerLocks.insert(w->lock.mutex);
    return system;
  }
  // Looked up on each call, since changing the voice count replaces the workers and leaves old
  // pointers invalid.
  DecodeWorker* Worker(int i) { return AudioStreamSystem_Get()->workers->workers[size_t(i)]; }
  void Pass() { DecodeWorkerPool_RunInline(AudioStreamSystem_Get()->workers); }

  DecodingTask* Start(int32_t instance, float startOffset = 0.0f, const AudioAsset* asset = nullptr) {
    DecodeVoice voice;
    voice.instanceId = instance;
    voice.sourceId = NewSource();
    voice.startOffset = startOffset;
    // Each voice has a source of its own, kept under its instance id so that LetGo can find it
    // later. Ids therefore have to be unique within a test.
    m_sources[instance] = voice.sourceId;
    DecodingTask* task = DecodingTask_Create(asset ? asset : &m_asset, voice);
    AudioStreamSystem_AddTask(task);
    return task;
  }
  // What the renderer would do: take every ready chunk and hand it back.
  std::vector<AudioChunk> Drain(DecodingTask* task) {
    std::vector<AudioChunk> taken;
    while (AudioChunk* chunk = task->bufferQueue->TakeReady()) {
      // Copied before the chunk is returned, because a returned chunk can be refilled and its
      // markers replaced.
      taken.push_back(*chunk);
      task->bufferQueue->ReturnChunk(chunk->bufferId);
    }
    return taken;
  }
  std::list<DecodingTask*> TakeFinished() {
    // The tasks are moved out of the pool, and the caller then has to destroy them.
    std::list<DecodingTask*> out;
    DecodeWorkerPool_TakeFinished(AudioStreamSystem_Get()->workers, out);
    return out;
  }
  // Drops the source's reference to the queue, as a voice that stops does. The task's own
  // reference remains.
  void LetGo(int32_t instance) { zqralSourcePointer(m_sources[instance], AL_BUFFER_QUEUE, nullptr); }

  std::vector<uint8_t> m_ogg;
  AudioAsset m_asset;
  std::map<int32_t, int32_t> m_sources;
};

TEST_F(DecodeWorkerTest, TasksGoToTheLeastLoadedWorker) {
  StartSystem(false);
  DecodingTask* t[6];
  // With four workers, the first three tasks land on workers 0 to 2.
  for (int i = 0; i < 3; ++i) t[i] = Start(400001 + i);
  EXPECT_EQ(Worker(0)->newTasks.front(), t[0]);
  EXPECT_EQ(Worker(1)->newTasks.front(), t[1]);
  EXPECT_EQ(Worker(2)->newTasks.front(), t[2]);
  t[3] = Start(400004);
  t[4] = Start(400005);  // every worker has one: the earliest takes it
  EXPECT_EQ(Worker(3)->newTasks.front(), t[3]);
  EXPECT_EQ(Worker(0)->newTasks.back(), t[4]);

  // Finished tasks do not count: worker 2's task stops, the next goes there.
  AudioStreamSystem_PostMessage(400002, {kStreamMessageStop, false, 0.0});
  Pass();
  EXPECT_EQ(Worker(1)->finishedTasks.front(), t[1]);
  // After the pass worker 0 has two tasks, workers 2 and 3 have one each and worker 1 has none
  // running, so the new task goes to worker 1.
  t[5] = Start(400006);
  EXPECT_EQ(Worker(1)->newTasks.front(), t[5]);
  // Only the stopped task comes back here. The others stay with the system and go when the fixture
  // destroys it.
  for (DecodingTask* task : TakeFinished()) DecodingTask_Destroy(task);
  EXPECT_LE(g_maxWorkerLocksHeld.load(), 1);
}

TEST_F(DecodeWorkerTest, FirstPassOpensSeeksAndFillsBothChunks) {
  StartSystem(false);
  DecodingTask* task = Start(400001, 0.25f);
  EXPECT_EQ(task->bufferQueue->GetRefCount(), 2) << "the task and the source";
  // A new task already carries four messages of its own, and the first pass applies them once the
  // stream is open.
  EXPECT_EQ(task->messages.size(), 4u);
  Pass();
  EXPECT_EQ(task->state, kTaskDecoding);
  EXPECT_TRUE(task->messages.empty());
  const std::vector<AudioChunk> chunks = Drain(task);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].markers[0].streamPosition, 8000) << "a quarter second at 32 kHz";
  // Each chunk holds 4,096 frames here, so the second one starts that far after the first.
  EXPECT_EQ(chunks[1].markers[0].streamPosition, 8000 + 4096);
  EXPECT_EQ(chunks[0].format, AL_FORMAT_STEREO16);
  EXPECT_EQ(Buffer(chunks[0].bufferId)->name, "snd_click");

  // The asset's own start position stands in for a start offset of -1.
  m_asset.defaultStartPosition = 0.125f;
  DecodingTask* other = Start(400002, -1.0f);
  Pass();
  // 0.125 seconds at 32 kHz is frame 4,000.
  EXPECT_EQ(Drain(other)[0].markers[0].streamPosition, 4000);
}

// Keeps what the open call was given, so the test itself decides when the file counts as opened.
struct HeldOpen {
  void* context = nullptr;
  ZqrALFileOpened onOpened = nullptr;
  std::string path;
};
// A global because the lambda below captures nothing, which lets it serve as a plain function
// pointer.
HeldOpen* g_heldOpen = nullptr;

TEST_F(DecodeWorkerTest, MessagesWaitForTheStreamAndKeepTheirOrder) {
  HeldOpen held;
  g_heldOpen = &held;
  ZqrALFileFunctions files = AudioHost_DefaultFiles();
  files.Open = [](const char* path, void* context, ZqrALFileOpened onOpened, ZqrALFileFailed) {
    g_heldOpen->context = context;
    g_heldOpen->onOpened = onOpened;
    g_heldOpen->path = path;
    // Returns without calling back, so the stream stays in its opening state until the test calls
    // onOpened.
    return 0;
  };
  ZqrAL_SetFilesystemFunctions(&files);
  StartSystem(false);

  AudioAsset streamed;
  streamed.name = "snd_stream";
  streamed.streamed = streamed.compressed = true;
  streamed.filePath = OggFixturePath("long_stereo_48000.ogg");
  DecodingTask* task = Start(400001, 0.0f, &streamed);
  AudioStreamSystem_PostMessage(400001, {kStreamMessageLoopState, true, 0.0});
  Pass();
  EXPECT_EQ(task->state, kTaskOpening);
  AudioStreamSystem_PostMessage(400001, {kStreamMessageLoopEnd, false, 2.0});
  AudioStreamSystem_PostMessage(400001, {kStreamMessageLoopStart, false, 1.0});
  AudioStreamSystem_PostMessage(400001, {kStreamMessageSeek, false, 1.5});
  Pass();
  EXPECT_EQ(task->state, kTaskOpening);
  // The four messages the task started with, the loop state and the three just posted make eight.
  // Nothing may be applied or dropped while the stream is still opening.
  EXPECT_EQ(task->messages.size(), 8u);
  EXPECT_EQ(task->messages[4].kind, kStreamMessageLoopState);
  EXPECT_EQ(task->messages[7].kind, kStreamMessageSeek);

  // The test opens the file and passes it to the saved callback. The waiting messages are applied
  // in the next pass.
  held.onOpened(std::fopen(held.path.c_str(), "rb"), held.context);
  Pass();
  EXPECT_EQ(task->state, kTaskDecoding);
  EXPECT_TRUE(task->stream->Looping());
  // At 48 kHz, 1.0 second is frame 48,000, 2.0 seconds is 96,000, and the seek to 1.5 seconds
  // lands on 72,000.
  EXPECT_EQ(task->stream->LoopStart(), 48000);
  EXPECT_EQ(task->stream->LoopEnd(), 96000);
  EXPECT_EQ(Drain(task)[0].markers[0].streamPosition, 72000);
  // The default functions go back before held leaves scope, so no later open can reach it through
  // g_heldOpen.
  ZqrAL_SetFilesystemFunctions(nullptr);
  g_heldOpen = nullptr;
}

TEST_F(DecodeWorkerTest, StopsAndReleasedQueuesFinishTasks) {
  StartSystem(false);
  DecodingTask* stopped = Start(400001);
  DecodingTask* released = Start(400002);
  Pass();
  AudioStreamSystem_PostMessage(400001, {kStreamMessageStop, false, 0.0});
  // No stop is sent to this task. The pass ends it because nothing but the task still holds its
  // queue.
  LetGo(400002);
  Pass();
  EXPECT_EQ(stopped->state, kTaskFinished);
  EXPECT_EQ(stopped->stream->GetState(), kStreamClosed);
  EXPECT_EQ(released->state, kTaskFinished);
  EXPECT_EQ(released->stream->GetState(), kStreamClosed);

  // Cleared so that the log holds only the lines of the two messages below. The first goes to a
  // task that has finished but not been collected, which is a warning, and the second to an id
  // that no task has, which is an error.
  g_audioLog.clear();
  AudioStreamSystem_PostMessage(400001, {kStreamMessageSeek, false, 0.0});
  AudioStreamSystem_PostMessage(400077, {kStreamMessageSeek, false, 0.0});
  const std::vector<AudioLogLine> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].level, kAudioLogWarning);
  EXPECT_EQ(log[0].text,
            "Warning: Message for sound with id 400001 was rejected as it has finished and is waiting to "
            "deinitialise\n");
  EXPECT_EQ(log[1].level, kAudioLogError);
  EXPECT_EQ(log[1].text, "Error: Could not find decoding task for sound with id 400077\n");

  std::list<DecodingTask*> finished = TakeFinished();
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished.front(), stopped);
  // Saved now because the task is gone by the time the count is read. The queue belongs to the
  // pool and outlives it.
  BufferQueue* queue = stopped->bufferQueue;
  // The source and the task each hold a reference, so both have to let go before the count reaches
  // 0.
  LetGo(400001);
  for (DecodingTask* task : finished) DecodingTask_Destroy(task);
  EXPECT_EQ(queue->GetRefCount(), 0) << "back in the pool";
  EXPECT_TRUE(TakeFinished().empty());
}

TEST_F(DecodeWorkerTest, AStreamAtItsEndWaitsAndASeekBackResumes) {
  StartSystem(false);
  DecodingTask* task = Start(400001);
  // 16,000 stereo frames fill just under four chunks.
  int chunks = 0;
  // 16,000 frames are three full chunks of 4,096 and a last one of 3,712. A pass fills at most the
  // two chunks the queue has, so six passes leave some to spare.
  for (int pass = 0; pass < 6; ++pass) {
    Pass();
    chunks += int(Drain(task).size());
  }
  EXPECT_EQ(task->stream->GetState(), kStreamAtEnd);
  // Reaching the end does not finish the task. It stays in the decoding state so that a later seek
  // can still be applied.
  EXPECT_EQ(task->state, kTaskDecoding);
  EXPECT_EQ(chunks, 4);
  Pass();
  EXPECT_TRUE(Drain(task).empty());

  AudioStreamSystem_PostMessage(400001, {kStreamMessageSeek, false, 0.1});
  Pass();
  const std::vector<AudioChunk> again = Drain(task);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0].markers[0].streamPosition, 3200);
  EXPECT_EQ(task->state, kTaskDecoding);
}

TEST_F(DecodeWorkerTest, FailedStreamsFailTheirTasks) {
  StartSystem(false);
  const std::vector<uint8_t> junk(300, 'j');
  // A copy of the good asset with only its data replaced, so the failure can come from nothing
  // else.
  AudioAsset bad = m_asset;
  bad.compressedData = junk.data();
  bad.compressedSize = uint32_t(junk.size());
  DecodingTask* task = Start(400001, 0.0f, &bad);
  Pass();
  EXPECT_EQ(task->state, kTaskFailed);
  EXPECT_EQ(task->stream->ErrorText(), VorbisErrorName(-132));
  // A failed task is collected the same way as a finished one, and the caller still has to destroy
  // it.
  std::list<DecodingTask*> finished = TakeFinished();
  ASSERT_EQ(finished.size(), 1u);
  LetGo(400001);
  DecodingTask_Destroy(finished.front());
}

TEST_F(DecodeWorkerTest, VoiceCountReplacesWorkersAndResizesQueues) {
  AudioStreamSystem* system = StartSystem(false);
  EXPECT_EQ(AudioStreamSystem_GetVoiceCount(), 128u);
  // There is one queue for every two voices, so 128 voices have 64 queues and 200 have 100.
  EXPECT_EQ(system->bufferQueues->queues.size(), 64u);
  EXPECT_EQ(system->workers->workers.size(), 4u);
  EXPECT_FALSE(AudioStreamSystem_IsShutDown());
  EXPECT_EQ(AudioStreamSystem_Create(), system) << "made once";

  DecodingTask* task = Start(400001);
  Pass();
  LetGo(400001);  // the library stops every voice first
  (void)task;
  // Kept only for comparing addresses. The worker it points to is replaced by the next call and
  // must not be read through it.
  const DecodeWorker* before = Worker(0);
  AudioStreamSystem_SetVoiceCount(200);
  EXPECT_EQ(AudioStreamSystem_GetVoiceCount(), 200u);
  EXPECT_EQ(system->bufferQueues->queues.size(), 100u);
  // All of the queues are free again, so the old task left none of them in use.
  EXPECT_EQ(system->bufferQueues->freeQueues.size(), 100u);
  ASSERT_EQ(system->workers->workers.size(), 4u);
  EXPECT_NE(Worker(0), before);
  EXPECT_TRUE(Worker(0)->activeTasks.empty() && Worker(0)->finishedTasks.empty());

  AudioStreamSystem_Destroy();
  EXPECT_TRUE(AudioStreamSystem_IsShutDown());
  EXPECT_EQ(AudioStreamSystem_GetVoiceCount(), 0u);
  // After shutdown these calls return null or 0 and do not build the system again.
  EXPECT_EQ(AudioStreamSystem_AcquireBufferQueue(), nullptr);
  EXPECT_EQ(DecodingTask_Create(&m_asset, DecodeVoice()), nullptr);
}

// --- threads ---------------------------------------------------------------------

std::atomic<int64_t> g_fakeNow{0};
std::atomic<int64_t> g_fakeStep{0};
// fetch_add returns the value from before the addition, so each reading moves the clock on by
// g_fakeStep. With a step of 0 the clock stands still.
int64_t FakeNow() { return g_fakeNow.fetch_add(g_fakeStep.load()); }

bool WaitFor(const std::function<bool()>& condition) {
  // The limit is in real time, independent of the fake clock, so a condition that never comes true
  // fails the test after five seconds and does not hang it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(DecodeWorkerTest, ThreadedPassesFollowTheInjectedClock) {
  g_fakeNow = 0;
  g_fakeStep = 0;
  DecodeWorkerPool* pool = DecodeWorkerPool_Create(true, FakeNow);
  auto passes = [pool](uint64_t n) {
    for (DecodeWorker* w : pool->workers) {
      if (w->passes.load() != n) return false;
    }
    return true;
  };
  // The first pass runs at once, without any time passing on the clock.
  ASSERT_TRUE(WaitFor([&] { return passes(1); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  DecodeWorkerPool_Wake(pool);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(passes(1)) << "no time has passed on the clock";
  // One nanosecond short of the interval, even a wake must not start a pass. At exactly the
  // interval it does.
  g_fakeNow = kDecodePassNs - 1;
  DecodeWorkerPool_Wake(pool);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(passes(1));
  g_fakeNow = kDecodePassNs;
  DecodeWorkerPool_Wake(pool);
  EXPECT_TRUE(WaitFor([&] { return passes(2); }));

  // Each pass now takes 20 ms on the clock: the next starts at once.
  g_fakeStep = 20000000;
  EXPECT_TRUE(WaitFor([&] {
    for (DecodeWorker* w : pool->workers) {
      // At least six and not exactly six, because the workers keep running while they are being
      // counted.
      if (w->passes.load() < 6) return false;
    }
    return true;
  }));
  DecodeWorkerPool_Destroy(pool);
}

TEST_F(DecodeWorkerTest, ManyVoicesStartSeekAndStopOnThreads) {
  StartSystem(true);
  // A fixed seed repeats the same choices in every run. Only the timing of the threads varies.
  std::mt19937 random(51);
  std::vector<DecodingTask*> tasks;
  size_t finished = 0;
  std::list<DecodingTask*> done;
  for (int round = 0; round < 40; ++round) {
    // There are 40 rounds, so one task is added in each and the limit of 48 is never reached. Ids
    // follow the position in tasks, and start offsets stay below 0.4 seconds in a clip of half a
    // second.
    if (tasks.size() < 48) tasks.push_back(Start(400001 + int32_t(tasks.size()), float(random() % 400) / 1000.0f));
    const int32_t id = 400001 + int32_t(random() % tasks.size());
    switch (random() % 4) {
      case 0:
        AudioStreamSystem_PostMessage(id, {kStreamMessageSeek, false, double(random() % 450) / 1000.0});
        break;
      case 1:
        AudioStreamSystem_PostMessage(id, {kStreamMessageLoopState, bool(random() % 2), 0.0});
        break;
      case 2:
        AudioStreamSystem_PostMessage(id, {kStreamMessageStop, false, 0.0});
        break;
      default:
        LetGo(id);
        break;
    }
    for (DecodingTask* task : tasks) Drain(task);
    // Finished tasks gather in done and are not destroyed until the end, because tasks still
    // points to them and Drain goes on using them.
    DecodeWorkerPool_TakeFinished(AudioStreamSystem_Get()->workers, done);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Releasing every source gives each remaining task a reason to finish, whatever messages it got
  // before.
  for (size_t i = 0; i < tasks.size(); ++i) LetGo(400001 + int32_t(i));
  ASSERT_TRUE(WaitFor([&] {
    DecodeWorkerPool_TakeFinished(AudioStreamSystem_Get()->workers, done);
    return done.size() == tasks.size();
  }));
  for (DecodingTask* task : done) {
    EXPECT_EQ(task->state, kTaskFinished);
    DecodingTask_Destroy(task);
    ++finished;
  }
  EXPECT_EQ(finished, tasks.size());
  // Shut down before the maximum is read, so locks taken while the workers stop are included.
  AudioStreamSystem_Destroy();
  EXPECT_LE(g_maxWorkerLocksHeld.load(), 1);
}

}  // namespace
