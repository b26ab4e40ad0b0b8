// Every instance started on a source is reported once: played out (after the
// tick following its source's stop), stopped (with the flag, never twice), or
// swept up when the voice count changes; the mixer's thread may report
// stopped sources while the library registers, marks and flushes.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/PlaybackEndedQueue.h"

namespace playback_ended_test {

namespace {

// The fixture plays both sides of the queue by hand. StartOnVoice does what the library does when
// a sound starts, MixerRetires what the mixer does when a source ends, and PopAll collects what
// came out. An instance is registered, scheduled when its source finishes, made available by a
// flush and then popped, so a test that leaves out the flush sees nothing.
class PlaybackEndedTest : public RendererTest {
 protected:
  PlaybackEndedTest() {
    ZqrALState& s = m_scope.State();
    s.playbackEnded = PlaybackEndedQueue_Create();
    s.sourceIds.resize(3);
    // Source ids run one ahead of voices: a test that marks voice 0 must retire source 1.
    zqralGenSources(3, s.sourceIds.data());  // ids 1, 2, 3 for voices 0, 1, 2
  }

  std::vector<PlaybackEnded> PopAll() {
    std::vector<PlaybackEnded> out;
    PlaybackEnded e{};
    while (PlaybackEndedQueue_Pop(&e) == kAudioOk) out.push_back(e);
    return out;
  }

  // What the mixer does after a block: retire, then hand on the stopped ids.
  void MixerRetires(int32_t sourceId) {
    {
      // The inner braces release the lock before the queue is called.
      AudioLock lock(Context()->lock);
      Context()->DeactivateSource(Source(sourceId));
    }
    // The call also empties the list it is given, so the next retirement does not hand on the same
    // ids again.
    PlaybackEndedQueue_SourcesFinished(Context()->stoppedIds);
  }

  void StartOnVoice(int32_t voice, int32_t instance, int32_t asset) {
    const int32_t source = m_scope.State().sourceIds[size_t(voice)];
    zqralSourcei(source, AL_BUFFER, m_buffer);
    zqralSourcePlay(source);
    // Takes the source from waiting to playing, so the later stop acts on a source that really
    // sounds.
    BufferNewData(Source(source));
    PlaybackEndedQueue_Register(voice, instance, asset);
  }

  // Set up before the constructor body runs and shared by every start in a test.
  int32_t m_buffer = NewBuffer(100);
};

bool Same(const PlaybackEnded& a, const PlaybackEnded& b) {
  return a.instanceId == b.instanceId && a.assetId == b.assetId && a.wasStopped == b.wasStopped;
}

}  // namespace

TEST_F(PlaybackEndedTest, PlayedToTheEndIsReportedInTheTickAfter) {
  StartOnVoice(1, 400001, 7);
  MixerRetires(2);
  // Voice 1 uses source 2, whose id must be gone from the list once the queue has taken it.
  EXPECT_TRUE(Context()->stoppedIds.empty()) << "the stopped-id list was not emptied";
  EXPECT_TRUE(PopAll().empty()) << "reported before the tick's flush";
  PlaybackEndedQueue_Flush();
  const std::vector<PlaybackEnded> got = PopAll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(Same(got[0], {400001, 7, false}));
  PlaybackEnded e{};
  EXPECT_EQ(PlaybackEndedQueue_Pop(&e), kAudioNothingPending);
}

TEST_F(PlaybackEndedTest, FadeStopIsReportedOnceWithTheFlag) {
  StartOnVoice(0, 400002, 3);
  PlaybackEndedQueue_MarkStopped(0);
  int32_t stopped = -1;
  zqralSourceFadeStop(1, &stopped);
  // A result of 0 says the source is still fading, so its end is yet to come from the mixer.
  EXPECT_EQ(stopped, 0);
  PlaybackEndedQueue_MarkStopped(0);  // asked again: already due
  PlaybackEndedQueue_Flush();
  MixerRetires(1);  // the fade ends after the tick
  PlaybackEndedQueue_Flush();
  const std::vector<PlaybackEnded> got = PopAll();
  // Two flushes lie around the retirement; the total is what counts here, not which flush gave the
  // event.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(Same(got[0], {400002, 3, true}));
  // The source retires again with nothing new registered on it, which must add no event.
  MixerRetires(1);
  PlaybackEndedQueue_Flush();
  EXPECT_TRUE(PopAll().empty()) << "a fade-stopped instance was reported twice";
}

TEST_F(PlaybackEndedTest, InstancesOfOneSourceInTheOrderTheyEnded) {
  StartOnVoice(0, 400010, 1);
  MixerRetires(1);
  StartOnVoice(0, 400011, 2);
  // The first instance on this voice has already finished, so the mark may flag the second one
  // only.
  PlaybackEndedQueue_MarkStopped(0);
  zqralSourceStop(1);
  PlaybackEndedQueue_SourcesFinished(Context()->stoppedIds);
  PlaybackEndedQueue_Flush();
  const std::vector<PlaybackEnded> got = PopAll();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(Same(got[0], {400010, 1, false}));
  EXPECT_TRUE(Same(got[1], {400011, 2, true}));
}

TEST_F(PlaybackEndedTest, FlushAllReportsEveryInstanceStoppedSourcesAscending) {
  PlaybackEndedQueue_Register(2, 400021, 1);
  PlaybackEndedQueue_Register(0, 400022, 2);
  PlaybackEndedQueue_Register(2, 400023, 3);
  PlaybackEndedQueue_Register(1, 400024, 4);
  // Source 3 serves voice 2, so this schedules 400021 and 400023. The sweep still reports both as
  // stopped.
  std::vector<int32_t> finished{3};
  PlaybackEndedQueue_SourcesFinished(finished);  // scheduled but not flushed
  PlaybackEndedQueue_FlushAll();
  const std::vector<PlaybackEnded> got = PopAll();
  // Ordered by source, then by registration: voice 0, voice 1, then the two instances of voice 2.
  const PlaybackEnded want[] = {{400022, 2, true}, {400024, 4, true}, {400021, 1, true}, {400023, 3, true}};
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Same(got[i], want[i])) << i;
  PlaybackEndedQueue_Flush();
  EXPECT_TRUE(PopAll().empty()) << "a swept-up instance stayed scheduled";
}

TEST_F(PlaybackEndedTest, NothingWithoutASourceTableOrQueue) {
  PlaybackEnded e{};
  EXPECT_EQ(PlaybackEndedQueue_Pop(nullptr), kAudioMissingArgument);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "A given parameter was nullptr\n");
  PlaybackEndedQueue_Register(3, 400030, 1);  // no voice 3
  PlaybackEndedQueue_Register(-1, 400031, 1);
  // With an empty table even voice 0 is out of range, so the registration is dropped and the sweep
  // finds nothing.
  m_scope.State().sourceIds.clear();
  PlaybackEndedQueue_Register(0, 400032, 1);
  PlaybackEndedQueue_FlushAll();
  EXPECT_EQ(PlaybackEndedQueue_Pop(&e), kAudioNothingPending);

  PlaybackEndedQueue_Destroy(m_scope.State().playbackEnded);
  m_scope.State().playbackEnded = nullptr;
  std::vector<int32_t> ids{1};
  PlaybackEndedQueue_SourcesFinished(ids);
  // The list is emptied even without a queue; otherwise a caller's ids would pile up.
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(PlaybackEndedQueue_Pop(&e), kAudioNothingPending);
}

TEST_F(PlaybackEndedTest, MixerThreadReportsWhileTheLibraryWorks) {
  std::atomic<bool> done{false};
  std::thread mixer([&done] {
    std::vector<int32_t> ids;
    while (!done.load()) {
      // Refilled on each pass because the call empties the list.
      ids = {1, 2, 3};
      PlaybackEndedQueue_SourcesFinished(ids);
      std::this_thread::yield();
    }
  });
  std::set<int32_t> seen;
  int reported = 0;
  const int kInstances = 3000;
  for (int i = 0; i < kInstances; ++i) {
    PlaybackEndedQueue_Register(i % 3, 400000 + i, i);
    if (i % 7 == 0) PlaybackEndedQueue_MarkStopped(i % 3);
    if (i % 5 == 0) {
      PlaybackEndedQueue_Flush();
      for (const PlaybackEnded& e : PopAll()) {
        seen.insert(e.instanceId);
        ++reported;
      }
    }
  }
  // The mixer must have ended before the sweep, so that no report runs beside the final count.
  done = true;
  mixer.join();
  PlaybackEndedQueue_FlushAll();
  for (const PlaybackEnded& e : PopAll()) {
    seen.insert(e.instanceId);
    ++reported;
  }
  // Both checks are needed: one instance lost and another reported twice still gives 3000 reports,
  // but only 2999 different ids.
  EXPECT_EQ(reported, kInstances) << "an instance was lost or reported twice";
  EXPECT_EQ(seen.size(), size_t(kInstances));
}

}  // namespace playback_ended_test
