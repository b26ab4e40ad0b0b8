// Voices: which voice a play takes (lazily made, stolen by priority, never a
// streamed one for a sound in memory), instance ids, queues, stops with and
// without a fade, state queries, gain ramps and effective gain, falloff
// models, pitch limits and the loop setters of live voices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/audio/AudioGroup.h"
#include "voice_fixture.h"

namespace voice_test {

namespace {

// Compares whole lines, so the text passed in must carry its closing newline; the level is not
// looked at.
bool Logged(const std::vector<AudioLogLine>& log, const std::string& text) {
  for (const AudioLogLine& line : log) {
    if (line.text == text) return true;
  }
  return false;
}

TEST_F(VoiceTest, VoicesAreMadeLazilyAndIdsRunWithoutGaps) {
  // With 0 frames the asset keeps a renderer buffer of 0, so its play gets as far as taking a
  // voice and an id and then has nothing to start.
  const int32_t unprepared = AddSound(0);
  const int32_t sound = AddSound();
  EXPECT_TRUE(State().voices.empty());
  EXPECT_EQ(Play(unprepared), -1) << "no buffer: the start fails";
  ASSERT_EQ(State().voices.size(), 1u);
  EXPECT_EQ(Voice(0)->instanceId, 400001u) << "the id is spent all the same";
  EXPECT_FALSE(Voice(0)->active);
  // The failed start left voice 0 inactive, so this play takes it and the pool stays at one. The
  // next play finds it active and makes voice 1 on source 1.
  EXPECT_EQ(Play(sound), 400002);
  EXPECT_EQ(State().voices.size(), 1u) << "the free voice is reused";
  EXPECT_EQ(Play(sound), 400003);
  EXPECT_EQ(State().voices.size(), 2u);
  EXPECT_EQ(Voice(1)->sourceIndex, 1);
}

TEST_F(VoiceTest, StealingTakesTheLowestIndexOfTheLowestPriorityBelowTheNewOne) {
  const int32_t memory = AddSound();
  const int32_t compressed = AddCompressed();
  // Fills all 128 sources the fixture made, so from here on a play has to steal or fail. The ids
  // run from 400001 to 400128, which also shows that no play was refused on the way.
  for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(Play(memory, 5.0f), 400001 + i);
  EXPECT_EQ(Play(memory, 5.0f), -1) << "equal priority never steals";
  EXPECT_EQ(State().voices.size(), 128u);

  struct Case {
    const char* what;
    float priority;
    bool compressedSound;
    // Only the voices that differ are listed; the others stay at priority 5, held in memory and
    // not stopping.
    std::vector<std::tuple<int32_t, float, bool, bool>> voices;  // index, priority, streamed, stopping
    int32_t expected;
  };
  // The cases need this value to lie below 2: with voice 4 at 2 and voice 9 fading, voice 9 must
  // be the one taken.
  const float fading = kStoppingPriority;
  const Case cases[] = {
      {"all at 5, play at 5", 5.0f, false, {}, -1},
      {"all at 5, play at 6", 6.0f, false, {}, 0},
      {"two lowest", 6.0f, false, {{9, 2.0f, false, false}, {4, 2.0f, false, false}}, 4},
      {"fading first", 6.0f, false, {{4, 2.0f, false, false}, {9, fading, false, true}}, 9},
      {"streamed fading kept for memory", 6.0f, false, {{4, 2.0f, false, false}, {9, fading, true, true}}, 4},
      {"streamed fading taken for a stream", 6.0f, true, {{4, 2.0f, false, false}, {9, fading, true, true}}, 9},
      {"only a streamed voice below", 5.0f, false, {{3, 0.0f, true, false}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a full pool again. A steal in the case before leaves its voice
    // inactive, and that voice would otherwise be handed out as a free one.
    for (AudioNoise* v : State().voices) {
      v->active = true;
      v->stopping = false;
      v->streamed = false;
      v->priority = 5.0f;
    }
    for (const auto& [index, priority, streamed, stopping] : c.voices) {
      // The fields are written directly, so the choice is tested without a real stream or fade
      // behind it.
      Voice(size_t(index))->priority = priority;
      Voice(size_t(index))->streamed = streamed;
      Voice(size_t(index))->stopping = stopping;
    }
    // This picks a voice without playing it, and gives null when no voice may be taken. The pool
    // was made in order, so sourceIndex equals the index in the table: with 9 and 4 both at
    // priority 2, voice 4 wins although it is listed second.
    AudioNoise* chosen = Audio_GetSoundSourceToPlay(c.compressedSound ? compressed : memory, c.priority);
    EXPECT_EQ(chosen ? chosen->sourceIndex : -1, c.expected);
    if (chosen) {
      EXPECT_FALSE(chosen->active) << "stolen voices are stopped at once";
    }
  }
}

TEST_F(VoiceTest, AQueuePlaysOnceAndReusesItsVoice) {
  AddSound();
  const int32_t queue = AddQueue();
  const int32_t first = Play(queue, 10.0f);
  ASSERT_GT(first, 0);
  // Voices are pooled, so the pointer outlives the stop below and can be compared with the voice
  // of the second play.
  AudioNoise* voice = Audio_FindNoiseByInstance(first);
  // The refusal comes before an id is taken, which is why the play after the stop gets first + 1
  // and not first + 2.
  EXPECT_EQ(Play(queue, 10.0f), -1);
  EXPECT_TRUE(Logged(Log(), "Warning: Can only play one instance of each audio queue.\n"));
  EXPECT_FALSE(voice->loop) << "queues never loop";
  Audio_StopSoundNoise(voice, true);
  const int32_t again = Play(queue, 10.0f);
  EXPECT_EQ(again, first + 1);
  EXPECT_EQ(Audio_FindNoiseByInstance(again), voice);
}

TEST_F(VoiceTest, StopsAreImmediateOrFadeAsTheSourceAllows) {
  const int32_t sound = AddSound(48000);
  // A fresh play is waiting until the first block is rendered; the other three setups render one
  // block before the stop.
  enum Setup { kWaiting, kPlaying, kPaused, kSilent };
  struct Case {
    const char* what;
    Setup setup;
    bool immediately;
    bool fades;
  };
  const Case cases[] = {
      {"immediate", kPlaying, true, false},          {"fade while waiting", kWaiting, false, false},
      {"fade while paused", kPaused, false, false},  {"fade at gain 0", kSilent, false, false},
      {"fade while playing", kPlaying, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t id = Play(sound);
    // The voice is looked up before the stop, since afterwards its id no longer leads to it.
    AudioNoise* voice = Audio_FindNoiseByInstance(id);
    ASSERT_NE(voice, nullptr);
    // The gain goes to 0 before the render, so the source is already silent when the stop comes
    // and there is nothing to fade.
    if (c.setup == kSilent) setGainForNoiseImmediate(voice, 0.0f);
    if (c.setup != kWaiting) Render();
    if (c.setup == kPaused) Audio_PauseSoundNoise(voice);
    Audio_StopSoundNoise(voice, c.immediately);
    EXPECT_EQ(Audio_FindNoiseByInstance(id), nullptr) << "gone for lookups at once";
    // Of the five cases only a source that is playing, unpaused and audible may fade; the other
    // stops finish inside the call even when a fade was asked for.
    EXPECT_EQ(voice->active, c.fades);
    EXPECT_EQ(voice->stopping, c.fades);
    EXPECT_EQ(SourceOf(voice)->state, c.fades ? AL_STOPPING : AL_STOPPED);
    if (c.fades) {
      // The stopping priority puts a fading voice first in line to be stolen, so it does not block
      // new plays.
      EXPECT_EQ(voice->priority, kStoppingPriority);
      EXPECT_FALSE(Audio_NoiseIsPlaying(voice));
      Render();
      EXPECT_EQ(SourceOf(voice)->state, AL_STOPPED) << "retired after one faded block";
      // The render is checked to retire the source; the voice itself is handed back explicitly.
      Audio_ReleaseNoise(voice);
    }
  }
}

TEST_F(VoiceTest, PausedAndWaitingVoicesCountAsPlaying) {
  const int32_t sound = AddSound(48000);
  AudioNoise* voice = Audio_FindNoiseByInstance(Play(sound));
  EXPECT_EQ(SourceOf(voice)->state, AL_WAITING);
  EXPECT_TRUE(Audio_NoiseIsPlaying(voice));
  EXPECT_FALSE(Audio_NoiseIsPaused(voice));
  // The pause comes before the first block. The voice reports it at once, but the source reaches
  // AL_PAUSED only in the render below.
  Audio_PauseSoundNoise(voice);
  EXPECT_TRUE(Audio_NoiseIsPaused(voice)) << "waiting, to become paused";
  Render();
  EXPECT_EQ(SourceOf(voice)->state, AL_PAUSED);
  // Playing here means started and not stopped, so a paused voice answers true to both questions.
  // Code that wants only sounding voices has to ask both.
  EXPECT_TRUE(Audio_NoiseIsPlaying(voice));
  EXPECT_TRUE(Audio_NoiseIsPaused(voice));
  Audio_ResumeSoundNoise(voice);
  // Resuming a paused source takes effect without a render, unlike the pause of a waiting one.
  EXPECT_EQ(SourceOf(voice)->state, AL_PLAYING);
  EXPECT_FALSE(Audio_NoiseIsPlaying(nullptr));
}

TEST_F(VoiceTest, GainRampsRunOnTheInjectedClock) {
  const int32_t sound = AddSound();
  AudioNoise* voice = Audio_FindNoiseByInstance(Play(sound));
  // The time is in milliseconds: from gain 1 to 0.5 over one second of the test clock. Nothing
  // moves until AudioGainRamp_StepAll runs.
  Audio_SetNoiseGain(voice, 0.5f, 1000.0);
  EXPECT_EQ(voice->gain.current, 1.0f);
  EXPECT_EQ(State().activeRamps.size(), 1u);
  // 500 of the 1000 ms have passed, so half the change is done: 1 - 0.5 * 0.5 = 0.75.
  g_mixTestClockNs += 500000000;
  AudioGainRamp_StepAll();
  EXPECT_FLOAT_EQ(voice->gain.current, 0.75f);
  Audio_SetNoiseGain(voice, 0.5f, 1000.0);  // set again: still on the list once
  EXPECT_EQ(State().activeRamps.size(), 1u);
  // The second ramp runs from 0.75 and gets its full second. At its end the gain is exactly the
  // target, and the finished ramp leaves the list.
  g_mixTestClockNs += 1000000000;
  AudioGainRamp_StepAll();
  EXPECT_EQ(voice->gain.current, 0.5f);
  EXPECT_TRUE(State().activeRamps.empty());

  Audio_SetNoiseGain(voice, 0.2f, 0.0);
  EXPECT_EQ(SourceOf(voice)->targetGain, 0.2f) << "time 0: the source at once";
  // A negative time is not the same as 0: the voice's own gain changes at once, but the source
  // keeps its old target.
  Audio_SetNoiseGain(voice, -4.0f, -10.0);
  EXPECT_EQ(voice->gain.current, 0.0f) << "negative gain is 0, negative time sets at once";
  EXPECT_EQ(SourceOf(voice)->targetGain, 0.2f) << "the source follows at the next tick";
  EXPECT_TRUE(State().activeRamps.empty());
}

TEST_F(VoiceTest, EffectiveGainMultipliesVoiceAssetEmitterAndGroup) {
  AudioGroup* group = new AudioGroup();
  group->id = 1;
  // The group has to be marked loaded, since a play from an unloaded group is refused.
  group->state = kAudioGroupLoaded;
  AudioGainRamp_Rest(group->gain, 0.25f);
  State().groups[1] = group;
  const int32_t sound = AddSound(4800, 1);
  int32_t emitter = -1;
  ZqrAL_EmitterCreate(&emitter);
  ZqrAL_EmitterSetGain(emitter, 2.0);
  AudioNoise* voice = Audio_FindNoiseByInstance(PlayOnEmitter(sound, emitter));
  ASSERT_NE(voice, nullptr);
  setGainForNoiseImmediate(voice, 0.5f);
  setGainForSoundImmediate(sound, 0.5f);
  // Voice 0.5 * asset 0.5 * emitter 2.0 * group 0.25 = 0.125. All factors are powers of two, so
  // the product is exact and can be compared without a tolerance.
  EXPECT_EQ(voice->GetEffectiveGain(), 0.125f);
  EXPECT_EQ(SourceOf(voice)->targetGain, 0.125f);
  // A group is busy while a voice plays one of its sounds, and an immediate stop frees it without
  // a render. Group 0 has no voice at all here.
  EXPECT_FALSE(Audio_IsGroupIdle(1));
  EXPECT_TRUE(Audio_IsGroupIdle(0));
  Audio_StopSoundNoise(voice, true);
  EXPECT_TRUE(Audio_IsGroupIdle(1));
}

TEST_F(VoiceTest, RefusedPlaysSayWhy) {
  const int32_t sound = AddSound(4800, 2, "far");
  // This group exists but its state is never set to loaded, which is what refuses the first play.
  State().groups[2] = new AudioGroup();
  State().groups[2]->id = 2;
  const int32_t local = AddSound();
  struct Case {
    int32_t result;
    const char* text;
  };
  // The plays run while the array is built, so both log lines are written before the log is read.
  const Case cases[] = {
      {Play(sound), "Error: Audio group for far (2) is not loaded\n"},
      {PlayOnEmitter(local, 5), "Error: No emitter found for index 5\n"},
  };
  const std::vector<AudioLogLine> log = Log();
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, -1);
    EXPECT_TRUE(Logged(log, c.text)) << c.text;
  }
  EXPECT_EQ(Play(99), -1) << "no asset";
  // These refusals come before a voice is made, unlike the unprepared sound in the first test,
  // which does leave one in the pool.
  EXPECT_TRUE(State().voices.empty());
}

TEST_F(VoiceTest, FalloffModelsMapToDistanceModels) {
  // Model 0 stays 0, and 1 to 8 become 0xD001 to 0xD008. The first value past them, 9, gives -1
  // and one error line.
  for (int32_t model = 0; model <= 8; ++model) {
    State().falloffModel = model;
    EXPECT_EQ(Audio_FalloffModelToDistanceModel(), model == 0 ? 0 : 0xD000 + model);
  }
  EXPECT_TRUE(Log().empty());
  State().falloffModel = 9;
  EXPECT_EQ(Audio_FalloffModelToDistanceModel(), -1);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].text, "Audio falloff is an unknown model\n");
  EXPECT_EQ(Log()[0].level, kAudioLogError);

  // A positioned play takes the model.
  State().falloffModel = 3;
  const int32_t sound = AddSound();
  AudioPlayRequest request;
  request.Init(sound, 1.0f, false);
  request.kind = 1;
  request.x = 10.0f;
  request.referenceDistance = 5.0f;
  request.maxDistance = 50.0f;
  AudioNoise* voice = Audio_FindNoiseByInstance(request.Play());
  const ALsource* s = SourceOf(voice);
  EXPECT_EQ(s->distanceModel, 0xD003);
  EXPECT_FALSE(s->sourceRelative);
  EXPECT_EQ(s->position[0], 10.0f);
  EXPECT_EQ(s->maxDistance, 50.0f);
  EXPECT_EQ(s->referenceDistance, 5.0f);
}

TEST_F(VoiceTest, PitchIsKeptInsideItsLimits) {
  const int32_t sound = AddSound();
  struct Case {
    float pitch;
    bool streamed;
    float expected;
    // warns means the pitch was clamped; notes means a second line explains the lower ceiling of a
    // streamed voice.
    bool warns, notes;
  };
  // Comparisons with NaN are false, so a plain clamp could let it through; it has to end at the
  // lower limit.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {300.0f, false, 256.0f, true, false},      {300.0f, true, 4.0f, true, true},
      {0.0f, false, 1.0f / 256.0f, true, false}, {nan, false, 1.0f / 256.0f, true, false},
      {2.0f, true, 2.0f, false, false},          {256.0f, false, 256.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    g_audioLog.clear();
    // This voice stands alone, outside the pool, with just the fields the pitch check needs.
    AudioNoise voice;
    voice.soundId = uint32_t(sound);
    voice.pitch = c.pitch;
    voice.streamed = c.streamed;
    EXPECT_EQ(voice.GetEffectivePitch(), c.expected);
    const std::vector<AudioLogLine> log = Log();
    // Each true flag adds one line: 300 on a streamed voice gives two, the warning first and the
    // note second, while 256 sits on the limit and gives none.
    EXPECT_EQ(log.size(), size_t(c.warns) + size_t(c.notes));
    if (c.warns) {
      EXPECT_EQ(log[0].level, kAudioLogWarning);
    }
    if (c.notes) {
      EXPECT_EQ(log[1].text, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
    }
  }
}

TEST_F(VoiceTest, LoopSettersActOnLiveVoicesOnly) {
  const int32_t sound = AddSound(48000 * 3);  // three seconds
  AudioNoise* voice = Audio_FindNoiseByInstance(Play(sound));
  SetLoopState(voice, true);
  EXPECT_TRUE(SourceOf(voice)->looping);
  g_audioLog.clear();
  // A loop end of 0 means that none is set, so it is taken without a warning.
  SetLoopEnd(voice, 0.0);
  EXPECT_EQ(voice->loopEnd, 0.0);
  EXPECT_TRUE(Log().empty());
  SetLoopEnd(voice, -1.0);
  EXPECT_EQ(voice->loopEnd, 0.0);
  EXPECT_TRUE(Logged(Log(),
                     "Warning: Loop end (-1.000000) was clipped to 0.000000 as it cannot be less than the "
                     "loop start (0.000000)\n"));
  // With no loop end set the sound's duration is the limit, so 5 becomes 3.
  SetLoopStart(voice, 5.0);
  EXPECT_EQ(voice->loopStart, 3.0) << "no loop end: pulled to the duration";
  SetLoopEnd(voice, 9.0);
  EXPECT_EQ(voice->loopEnd, 3.0) << "clipped to the duration";
  // The loop start is at 3 by now, so an end of 2 would lie before it and is raised to 3.
  SetLoopEnd(voice, 2.0);
  EXPECT_EQ(voice->loopEnd, 3.0) << "below the loop start: raised to it";
  EXPECT_EQ(voice->GetLoopEnd(), 3.0);

  // A stopping voice ignores loop changes, and its getters read nothing.
  Render();
  // The render above made the source play. On a waiting source this stop would finish at once and
  // leave no stopping voice to test.
  Audio_StopSoundNoise(voice, false);
  ASSERT_TRUE(voice->stopping);
  SetLoopState(voice, false);
  // The field keeps the old value because the setter was ignored, while the getters below answer
  // false and 0 for a stopping voice.
  EXPECT_TRUE(voice->loop);
  EXPECT_FALSE(voice->GetLoopState());
  EXPECT_EQ(voice->GetLoopStart(), 0.0);
}

}  // namespace

}  // namespace voice_test
