// One run of the whole library on the manual device and the test's clock:
// a one-shot, a loop faded out and stopped, a play queue of two buffers, a
// streamed sound played to its end, and a one-shot on an emitter, stepped
// 10 ms at a time (render, then tick). Every event the engine would turn
// into a script event is written down with its tick and compared with the
// expected list, so a change of order or timing anywhere shows.
#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"
#include "ogg_fixture.h"

namespace scenario_test {

namespace {

class ScenarioTest : public LibraryFixture {
 protected:
  // Render 10 ms, tick, then drain the events as the engine does.
  void Step() {
    Advance(10);
    ZqrAL_Tick();
    ++m_tick;
    int32_t instance = 0, asset = 0, stopped = 0;
    while (ZqrAL_PopEndOfPlaybackEvent(&instance, &asset, &stopped) == kAudioOk) {
      m_events.push_back(std::to_string(m_tick) + " ended " + std::to_string(instance) + " of " +
                         std::to_string(asset) + (stopped ? " stopped" : ""));
    }
    AudioQueueEvent queued{};
    while (ZqrAL_QueuePopEvent(&queued) == kAudioOk) {
      m_events.push_back(std::to_string(m_tick) + " queue " + std::to_string(queued.queueId) + " buffer " +
                         std::to_string(queued.bufferId) + (queued.queueFreed ? " freed" : ""));
    }
  }
  void Note(const std::string& what) { m_events.push_back(std::to_string(m_tick) + " " + what); }

  int32_t m_tick = 0;
  std::vector<std::string> m_events;
};

TEST_F(ScenarioTest, PlayLoopFadeQueueStreamAndEnd) {
  const int32_t shot = AddSound(1200, "shot");                                 // 25 ms
  const int32_t loop = AddSound(480, "loop");                                  // 10 ms, looped
  const std::vector<uint8_t> ogg = OggFixtureBytes("click_stereo_32000.ogg");  // 0.5 s
  ASSERT_FALSE(ogg.empty());
  const int32_t stream = AddCompressed(ogg, "stream");
  int32_t emitter = -1;
  ASSERT_EQ(ZqrAL_EmitterCreate(&emitter), kAudioOk);

  const int32_t a = Play(shot);
  const int32_t b = Play(loop, true);
  Note("played " + std::to_string(a) + " " + std::to_string(b));
  for (int i = 0; i < 5; ++i) Step();

  ASSERT_EQ(ZqrAL_AudioSetGain(b, 0.0, 30.0), kAudioOk);
  int32_t queue = -1, queued = -1;
  ASSERT_EQ(ZqrAL_QueueCreate(0, 48000, 0, true, &queue), kAudioOk);
  std::vector<uint8_t> pcm(960, 0x10);  // 480 frames each
  ASSERT_EQ(ZqrAL_QueueBuffer(queue, pcm.data(), 21, 0, pcm.size(), &queued), kAudioOk);
  ASSERT_EQ(ZqrAL_QueueBuffer(queue, pcm.data(), 22, 0, pcm.size(), &queued), kAudioOk);
  const int32_t q = Play(queue);
  const int32_t s = Play(stream);
  Note("faded " + std::to_string(b) + ", played " + std::to_string(q) + " " + std::to_string(s));
  for (int i = 0; i < 5; ++i) Step();

  ASSERT_EQ(ZqrAL_AudioStop(b), kAudioOk);
  const int32_t e = Play(shot, false, emitter);
  Note("stopped " + std::to_string(b) + ", played " + std::to_string(e));
  for (int i = 0; i < 60; ++i) Step();

  const std::vector<std::string> expected = {
      "0 played 400001 400002",
      "3 ended 400001 of 0",
      "5 faded 400002, played 400004 400005",  // queueing set up 400003
      "6 queue 200000 buffer 21",
      "7 queue 200000 buffer 22",
      "10 stopped 400002, played 400006",
      "11 ended 400002 of 1 stopped",
      "13 ended 400006 of 0",
      "56 ended 400005 of 2",
  };
  EXPECT_EQ(m_events, expected);
  bool playing = true;
  for (int32_t instance : {a, b, q, s, e}) {
    EXPECT_EQ(ZqrAL_AudioIsPlaying(instance, &playing), kAudioOk);
    EXPECT_FALSE(playing) << instance;
  }
}

}  // namespace

}  // namespace scenario_test
