// The library tick, step by step: nothing once the stream system is gone, a
// device change taken at the next tick with every effect prepared for the
// new rate, a voice freed only at the tick after its sound ended, a corrupt
// stream reported once and ended with the stopped flag, ramps stepped and
// gains sent, emitters moving their sounds at the next tick, and the end-of-
// playback queue's empty and missing-argument answers.
#include <gtest/gtest.h>

#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/ZqrOpenALContext.h"
#include "engine/audio/effects/AudioEffect.h"
#include "engine/audio/effects/AudioEffectParams.h"
#include "library_fixture.h"

namespace tick_test {

namespace {

// Checks what one ZqrAL_Tick does by changing something, looking before the tick and looking again
// after it. Time comes from the test clock or the fixture's Advance, so ramps and endings fall at
// chosen moments. A device change stays pending until a tick takes it, and an ended sound keeps
// its voice until a tick releases it and queues the record that PopAll collects. Values are also
// read straight from the source, to see what the tick passed on.
class TickTest : public LibraryFixture {};

TEST_F(TickTest, DoesNothingOnceTheStreamSystemIsShutDown) {
  AudioStreamSystem_Destroy();
  // 7 is a marker: a tick that got as far as storing its time would overwrite it.
  State().tickTime = 7;
  AudioDevice_SignalChanged();
  EXPECT_EQ(ZqrAL_Tick(), kAudioOk);
  EXPECT_EQ(State().tickTime, 7);
  EXPECT_EQ(m_endpointsMade, 1);
  // The tick did not take the change, so it is taken here and cannot carry over into a later test.
  AudioDevice_TakeChanged();
}

TEST_F(TickTest, DeviceChangeReopensAtTheNextTickAndPreparesEffects) {
  int32_t effect = -1;
  const double values[] = {0.0, 500.0, 1.5};
  ASSERT_EQ(ZqrAL_EffectCreate(kEffectLPF2, values, 3, &effect), kAudioOk);
  const auto* filter = dynamic_cast<const BiquadEffect*>(AudioMixer_FindEffect(State().mixer, effect).get());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->SampleRate(), 48000);
  const int32_t instance = Play(AddSound(48000), true);
  const int32_t sourceIndex = Audio_FindNoiseByInstance(instance)->sourceIndex;

  m_format.rate = 44100;
  AudioDevice_SignalChanged();
  EXPECT_EQ(m_endpointsMade, 1);  // nothing before the tick
  ZqrAL_Tick();
  EXPECT_EQ(m_endpointsMade, 2);
  // The upper 32 bits hold 2 and the lower 32 the rate, which makes 8,589,978,692.
  EXPECT_EQ(Audio_GetOutputFormat(), (uint64_t(2) << 32) + 44100);
  // Read through the pointer fetched before the change, so this is the same effect prepared again,
  // not a new one.
  EXPECT_EQ(filter->SampleRate(), 44100);
  ASSERT_NE(Audio_FindNoiseByInstance(instance), nullptr);
  EXPECT_EQ(Audio_FindNoiseByInstance(instance)->sourceIndex, sourceIndex);
  Advance();
  EXPECT_TRUE(IsPlaying(instance));
  ZqrAL_Tick();
  EXPECT_EQ(m_endpointsMade, 2);  // taken once
}

TEST_F(TickTest, AnEndedSoundFreesItsVoiceOnlyAtTheNextTick) {
  // Short enough to end within a single Advance.
  const int32_t sound = AddSound(240);
  const int32_t instance = Play(sound);
  AudioNoise* voice = Audio_FindNoiseByInstance(instance);
  ASSERT_NE(voice, nullptr);
  Advance();
  EXPECT_FALSE(IsPlaying(instance));
  // Between the end of the sound and the tick the voice is still taken and no record is queued;
  // the tick does both jobs.
  EXPECT_TRUE(voice->active);
  EXPECT_TRUE(PopAll().empty());
  ZqrAL_Tick();
  EXPECT_FALSE(voice->active);
  const std::vector<PlaybackEnded> ended = PopAll();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].instanceId, instance);
  EXPECT_EQ(ended[0].assetId, sound);
  EXPECT_FALSE(ended[0].wasStopped);
}

TEST_F(TickTest, ACorruptStreamIsReportedOnceAndEndsStopped) {
  std::vector<uint8_t> junk(4096);
  // The bytes run 11, 48, 85 and on, wrapping at 256, so the data does not begin with the OggS
  // mark of an Ogg page.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 37 + 11);
  const int32_t stream = AddCompressed(junk);
  const int32_t instance = Play(stream);
  // Playing succeeds even so; the bad data only shows once it is decoded.
  ASSERT_GE(instance, int32_t(kFirstInstanceId));
  ClearLog();
  std::vector<std::string> tickErrors;
  for (int i = 0; i < 4; ++i) {
    Advance();
    // Counts only the lines the tick itself adds. Four rounds give a repeated report the chance to
    // show up.
    const size_t before = LogTexts().size();
    ZqrAL_Tick();
    const std::vector<std::string> lines = LogTexts();
    for (size_t k = before; k < lines.size(); ++k) tickErrors.push_back(lines[k]);
  }
  ASSERT_EQ(tickErrors.size(), 1u);
  EXPECT_EQ(tickErrors[0].rfind("Error: ", 0), 0u) << tickErrors[0];
  // "Error: " is 7 characters long, so anything above 7 means a message follows it.
  EXPECT_GT(tickErrors[0].size(), 7u);
  EXPECT_FALSE(IsPlaying(instance));
  const std::vector<PlaybackEnded> ended = PopAll();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].instanceId, instance);
  EXPECT_TRUE(ended[0].wasStopped);
}

TEST_F(TickTest, RampsStepAndGainsAreSentEveryTick) {
  const int32_t instance = Play(AddSound(48000), true);
  AudioNoise* voice = Audio_FindNoiseByInstance(instance);
  ASSERT_EQ(ZqrAL_AudioSetGain(instance, 0.0, 100.0), kAudioOk);
  // 50 ms into a 100 ms ramp from 1 to 0 leaves a gain of 0.5.
  g_mixTestClockNs += 50000000;
  ZqrAL_Tick();
  EXPECT_NEAR(voice->gain.current, 0.5f, 1e-4f);
  const ALsource* source = SourceOf(voice);
  EXPECT_NEAR(source->targetGain, 0.5f, 1e-4f);
  EXPECT_EQ(State().activeRamps.size(), 1u);
  // 110 ms in all is past the ramp's end, so the gain must rest at exactly 0 and not run on to
  // -0.1, and the ramp leaves the active list.
  g_mixTestClockNs += 60000000;
  ZqrAL_Tick();
  EXPECT_EQ(source->targetGain, 0.0f);
  EXPECT_TRUE(State().activeRamps.empty());
  EXPECT_EQ(State().tickTime, g_mixTestClockNs.load());
}

TEST_F(TickTest, AnEmitterMovedBetweenTicksMovesItsSoundsAtTheNextTick) {
  int32_t emitter = -1;
  ASSERT_EQ(ZqrAL_EmitterCreate(&emitter), kAudioOk);
  const int32_t instance = Play(AddSound(48000), true, emitter);
  const ALsource* source = SourceOf(Audio_FindNoiseByInstance(instance));
  ASSERT_EQ(ZqrAL_EmitterSetPosition(emitter, 10.0, 20.0, 3.0), kAudioOk);
  ASSERT_EQ(ZqrAL_EmitterSetVelocity(emitter, 1.0, 2.0, 0.0), kAudioOk);
  // The setters change only the emitter; the source keeps its old position until the tick copies
  // it.
  EXPECT_EQ(source->position[0], 0.0f);
  ZqrAL_Tick();
  EXPECT_EQ(source->position[0], 10.0f);
  EXPECT_EQ(source->position[1], 20.0f);
  EXPECT_EQ(source->position[2], 3.0f);
  EXPECT_EQ(source->velocity[1], 2.0f);
}

TEST_F(TickTest, PoppingEndOfPlayback) {
  int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(ZqrAL_PopEndOfPlaybackEvent(&a, &b, &c), kAudioNothingPending);
  // The queue is empty here too, so this shows that the arguments are checked before the queue.
  EXPECT_EQ(ZqrAL_PopEndOfPlaybackEvent(&a, nullptr, &c), kAudioMissingArgument);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "A given parameter was nullptr\n");
}

}  // namespace

}  // namespace tick_test
