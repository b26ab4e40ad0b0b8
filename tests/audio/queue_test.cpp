// Buffer sounds and play queues: formats, durations and names of buffer
// sounds, their failures, a queue's one voice and its instance id, the
// voice starting only when the queue is played, and the events of played
// and of freed buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/audio/AudioSound.h"
#include "voice_fixture.h"

namespace queue_test {

namespace {

// Builds on the voice fixture with a drain for queue events and a store of sample data. Tests
// create buffer sounds or queues through the public calls, then look at the returned codes, the
// events and the library's own slots, so that a leftover sound shows even when the call reported
// success.
class QueueTest : public VoiceTest {
 protected:
  static std::string LastError() { return ZqrAL_GetLastErrorText(); }
  // Popping removes events, so a second call returns only those that came since.
  std::vector<AudioQueueEvent> Events() {
    std::vector<AudioQueueEvent> events;
    AudioQueueEvent e{};
    while (ZqrAL_QueuePopEvent(&e) == kAudioOk) events.push_back(e);
    return events;
  }
  // 16-bit mono frames of one value.
  const uint8_t* Pcm(uint32_t frames) {
    // Two bytes per frame, so Pcm(100) matches the length of 200 that the tests pass.
    m_pcm.emplace_back(frames * 2, uint8_t(0x20));
    return m_pcm.back().data();
  }
  // Holds every block until the test ends. Growing the outer vector moves the inner ones without
  // moving their bytes, so pointers handed out earlier stay valid.
  std::vector<std::vector<uint8_t>> m_pcm;
};

TEST_F(QueueTest, BufferSoundFormatsAndDurations) {
  std::vector<uint8_t> bytes(44100 * 4, 0);
  struct Case {
    int32_t format, channels, rate;
    uint64_t length;
    double duration;
    int32_t channelsOut;
  };
  // Only channels value 1 gives stereo. For the third row, 800 bytes at 2 bytes a frame are 400
  // frames, and 400 / 8000 is 0.05 s; for the last, 100 bytes at 2 bytes a frame are 50 frames,
  // and 50 / 100 is 0.5 s.
  const Case cases[] = {
      {0, 1, 44100, 44100 * 4, 1.0, 2},    // 16-bit stereo, one second
      {0, 1, 44100, 7, 1.0 / 44100.0, 2},  // 7 bytes: one whole frame
      {0, 2, 8000, 800, 0.05, 1},          // channels 2 (3D): mono
      {0, 0, 8000, 800, 0.05, 1},          // channels 0: mono
      {1, 0, 100, 100, 1.0, 1},            // 8-bit mono
      {1, 1, 100, 100, 0.5, 2},            // 8-bit stereo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    int32_t id = -1;
    // Must stop the test on failure, since the asset is dereferenced just below.
    ASSERT_EQ(ZqrAL_BufferSoundCreate(bytes.data(), 42, c.format, c.rate, 0, c.length, c.channels, &id), kAudioOk);
    const AudioAsset* asset = Audio_GetAsset(id);
    EXPECT_DOUBLE_EQ(asset->format.duration, c.duration);
    EXPECT_EQ(asset->format.channels, c.channelsOut);
    EXPECT_EQ(asset->name, "buffer sound: " + std::to_string(id));
    int32_t host = -1;
    EXPECT_EQ(ZqrAL_BufferSoundFree(id, &host), kAudioOk);
    EXPECT_EQ(host, 42);
    // Each pass frees its sound, so every row gets the first id of the range.
    EXPECT_EQ(id, 100000) << "the freed slot is taken again";
  }
}

TEST_F(QueueTest, BufferSoundFailuresLeaveNothingBehind) {
  std::vector<uint8_t> bytes(64, 0);
  int32_t id = -1;
  struct Case {
    const uint8_t* data;
    int32_t rate;
    uint64_t offset, length;
  };
  // Each row spoils one argument and keeps the others usable, so a failure points at one check.
  // The last length, 2^40, is more than 32 bits can count.
  const Case cases[] = {{bytes.data(), 0, 0, 64},  // the renderer refuses rate 0
                        {nullptr, 8000, 0, 64},
                        {bytes.data(), 8000, 0, 1},  // less than one frame
                        {bytes.data(), 8000, 8, uint64_t(1) << 40}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZqrAL_BufferSoundCreate(c.data, 1, 0, c.rate, c.offset, c.length, 0, &id), kAudioFailed);
    EXPECT_EQ(LastError(), "Failed to buffer the given data\n");
    // Slots may exist as long as they are null; an empty list passes too.
    EXPECT_TRUE(std::all_of(State().bufferSounds.begin(), State().bufferSounds.end(),
                            [](const AudioAsset* a) { return a == nullptr; }));
  }
  EXPECT_EQ(ZqrAL_BufferSoundCreate(bytes.data(), 1, 0, 8000, 0, 64, 0, nullptr), kAudioMissingArgument);
  int32_t host = 0;
  // The first id of the range with no sound in it, its neighbour below, the first queue id, and a
  // negative one.
  for (int32_t bad : {100000, 99999, 200000, -1}) {
    EXPECT_EQ(ZqrAL_BufferSoundFree(bad, &host), kAudioNotFound) << bad;
    EXPECT_EQ(LastError(), "Index did not map to an existing buffer sound\n");
  }
}

TEST_F(QueueTest, AQueuesVoiceStartsWhenPlayedAndReportsEachPlayedBuffer) {
  int32_t queue = -1;
  ASSERT_EQ(ZqrAL_QueueCreate(0, 48000, 0, true, &queue), kAudioOk);
  EXPECT_EQ(queue, 200000);
  EXPECT_EQ(Log().back().text, "create queue 200000\n");
  EXPECT_EQ(Log().back().level, kAudioLogTrace);
  int32_t first = -1, second = -1;
  ASSERT_EQ(ZqrAL_QueueBuffer(queue, Pcm(100), 11, 0, 200, &first), kAudioOk);
  ASSERT_EQ(ZqrAL_QueueBuffer(queue, Pcm(100), 12, 0, 200, &second), kAudioOk);
  EXPECT_EQ(first, second) << "one voice while it lives";
  int32_t queued = 0;
  EXPECT_EQ(ZqrAL_QueueGetNumBuffers(queue, &queued), kAudioOk);
  EXPECT_EQ(queued, 2);
  AudioNoise* voice = Audio_GetAsset(queue)->queueVoice;
  EXPECT_FALSE(voice->active) << "not started by queueing";
  Render(480);
  // Rendering alone must not start the voice, or queued data would be used up before the queue is
  // played.
  EXPECT_EQ(SourceOf(voice)->state, AL_INITIAL);

  EXPECT_GT(Play(queue, 10.0f), 0);
  // 150 frames cover the first buffer's 100 and reach frame 50 of the second, so exactly one
  // buffer is finished.
  Render(150);  // the first buffer has played
  // Turns finished buffers into events and frees their sounds; until it runs, the played buffer is
  // not reported.
  Audio_ReleaseAllQueueBuffers();
  int32_t count = 0;
  // Counting leaves the events in place, so the drain below still finds the one counted.
  EXPECT_EQ(ZqrAL_QueueGetNumEvents(&count), kAudioOk);
  EXPECT_EQ(count, 1);
  const std::vector<AudioQueueEvent> events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].queueId, queue);
  EXPECT_EQ(events[0].bufferId, 11);
  EXPECT_EQ(events[0].queueFreed, 0);
  EXPECT_EQ(State().bufferSounds[0], nullptr) << "its buffer sound is freed";
  EXPECT_NE(State().bufferSounds[1], nullptr);
}

TEST_F(QueueTest, FreeingAQueueReportsEveryQueuedBuffer) {
  struct Case {
    bool notify;
    size_t events;
  };
  for (const Case& c : {Case{true, 2}, Case{false, 0}}) {
    int32_t queue = -1, instance = -1;
    ZqrAL_QueueCreate(0, 48000, 0, c.notify, &queue);
    ZqrAL_QueueBuffer(queue, Pcm(50), 21, 0, 100, &instance);
    ZqrAL_QueueBuffer(queue, Pcm(50), 22, 0, 100, &instance);
    // The queue was never played, so both buffers are still waiting when it goes.
    EXPECT_EQ(ZqrAL_QueueFree(queue), kAudioOk);
    const std::vector<AudioQueueEvent> events = Events();
    ASSERT_EQ(events.size(), c.events);
    for (size_t i = 0; i < events.size(); ++i) {
      // Events come in the order of queueing: 21, then 22.
      EXPECT_EQ(events[i].bufferId, int32_t(21 + i));
      EXPECT_EQ(events[i].queueFreed, 1);
    }
    // Runs for both cases: without notification there are no events, but the buffer sounds must
    // still be freed.
    EXPECT_TRUE(std::all_of(State().bufferSounds.begin(), State().bufferSounds.end(),
                            [](const AudioAsset* a) { return a == nullptr; }));
    EXPECT_EQ(ZqrAL_QueueBuffer(queue, Pcm(10), 1, 0, 20, &instance), kAudioNotFound);
    EXPECT_EQ(LastError(), "Index did not map to an existing audio queue\n");
    EXPECT_EQ(ZqrAL_QueueFree(queue), kAudioNotFound);
  }
}

}  // namespace

}  // namespace queue_test
