// Emitters and the listener: reuse of freed emitters with their creation
// values, the order of the checks (out-argument first, then the lookup),
// script values out of range, what freeing does to live voices, and the
// listener's entry points and renderer setters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "voice_fixture.h"

namespace emitter_test {

namespace {

// Drives the emitter and listener entry points and reads the effect back through the getters, from
// the emitter and voice records, and from the renderer's sources and context. Emitter setters also
// reach voices already playing on that emitter, while the listener's position and orientation wait
// for its Update. A failing call returns a code and leaves a text that LastError reads, so the
// text is checked before another call can fail.
class EmitterTest : public VoiceTest {
 protected:
  int32_t NewEmitter() {
    // Starts at -1 so that a failed creation is not taken for emitter 0.
    int32_t id = -1;
    EXPECT_EQ(ZqrAL_EmitterCreate(&id), kAudioOk);
    return id;
  }
  static std::string LastError() { return ZqrAL_GetLastErrorText(); }
};

TEST_F(EmitterTest, AFreedEmitterIsHandedOutAgainWithItsCreationValues) {
  int32_t bus = -1;
  ZqrAL_BusCreate(&bus);
  const int32_t a = NewEmitter(), b = NewEmitter(), c = NewEmitter();
  EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({0, 1, 2}));
  // The properties checked below are first moved off their creation values, or a missed reset
  // would go unseen.
  ZqrAL_EmitterSetFalloff(b, 5.0, 50.0, 2.0);
  ZqrAL_EmitterSetGain(b, 0.3);
  ZqrAL_EmitterSetPitch(b, 1.5);
  ZqrAL_EmitterSetListenerMask(b, 6);
  ZqrAL_EmitterSetPosition(b, 1.0, 2.0, 3.0);
  ZqrAL_EmitterSetVelocity(b, 4.0, 5.0, 6.0);
  ZqrAL_EmitterSetBus(b, bus);
  EXPECT_EQ(ZqrAL_EmitterFree(b), kAudioOk);
  bool exists = true;
  EXPECT_EQ(ZqrAL_EmitterExists(b, &exists), kAudioOk);
  EXPECT_FALSE(exists);
  // Set between the free and the reuse: emitter 1 takes 9 when it is handed out again, while
  // emitter 0, created earlier, stays at 1.
  ZqrAL_ListenerSetGlobalMask(9);

  EXPECT_EQ(NewEmitter(), 1);
  const AudioEmitter* e = Audio_FindEmitter(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->falloffReference, 100.0f);
  EXPECT_EQ(e->falloffMaximum, 100000.0f);
  EXPECT_EQ(e->falloffFactor, 1.0f);
  EXPECT_EQ(e->gain, 1.0f);
  EXPECT_EQ(e->pitch, 1.0f);
  EXPECT_EQ(e->listenerMask, 9u) << "the global mask of the moment";
  EXPECT_EQ(e->position[1], 0.0f);
  EXPECT_EQ(e->velocity[2], 0.0f);
  int32_t on = -1;
  EXPECT_EQ(ZqrAL_EmitterGetBus(1, &on), kAudioOk);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(Audio_FindEmitter(0)->listenerMask, 1u) << "existing emitters keep their mask";
  EXPECT_EQ(NewEmitter(), 3);
}

TEST_F(EmitterTest, LookupsFailWithFiveAndMissingOutArgumentsWithThreeFirst) {
  const int32_t freed = NewEmitter();
  NewEmitter();
  ZqrAL_EmitterFree(freed);
  float f = 0;
  uint32_t mask = 0;
  int32_t bus = 0;
  // Three ways to miss: below the range, one past the two emitters made, and a slot that was used
  // but is now free.
  for (int32_t id : {-1, 2, freed}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ZqrAL_EmitterSetGain(id, 1.0), kAudioNotFound);
    EXPECT_EQ(LastError(), "Index did not map to an existing audio emitter\n");
    EXPECT_EQ(ZqrAL_EmitterGetPitch(id, &f), kAudioNotFound);
    EXPECT_EQ(ZqrAL_EmitterGetListenerMask(id, &mask), kAudioNotFound);
    EXPECT_EQ(ZqrAL_EmitterSetPosition(id, 0, 0, 0), kAudioNotFound);
    EXPECT_EQ(ZqrAL_EmitterFree(id), kAudioNotFound);
    EXPECT_EQ(ZqrAL_EmitterGetBus(id, nullptr), kAudioMissingArgument);
    EXPECT_EQ(LastError(), "A given parameter was nullptr\n");
    EXPECT_EQ(ZqrAL_EmitterGetListenerMask(id, nullptr), kAudioMissingArgument);
  }
  EXPECT_EQ(ZqrAL_EmitterCreate(nullptr), kAudioMissingArgument);
  // Emitter 1 is live, so this failure comes from the bus lookup, as the text confirms.
  EXPECT_EQ(ZqrAL_EmitterSetBus(1, 42), kAudioNotFound);
  EXPECT_EQ(LastError(), "Handle did not map to an existing audio bus\n");
  EXPECT_EQ(ZqrAL_EmitterGetBus(1, &bus), kAudioOk);
}

TEST_F(EmitterTest, GainsAndPitchesBelowZeroStoreZero) {
  const int32_t id = NewEmitter();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    float gain, pitch;
  };
  // The setters report success even when they alter the value: negatives and NaN become 0, and
  // 1e300, too large for a float, becomes the largest finite float instead of infinity.
  const Case cases[] = {{-3.0, 0.0f, 0.0f},
                        {nan, 0.0f, 0.0f},
                        {0.0, 0.0f, 0.0f},
                        {2.5, 2.5f, 2.5f},
                        {1e300, 3.4028235e38f, 3.4028235e38f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // -1 is not among the expected results, so a getter that writes nothing is caught.
    float gain = -1, pitch = -1;
    EXPECT_EQ(ZqrAL_EmitterSetGain(id, c.value), kAudioOk);
    EXPECT_EQ(ZqrAL_EmitterSetPitch(id, c.value), kAudioOk);
    ZqrAL_EmitterGetGain(id, &gain);
    ZqrAL_EmitterGetPitch(id, &pitch);
    EXPECT_EQ(gain, c.gain);
    EXPECT_EQ(pitch, c.pitch);
  }
}

TEST_F(EmitterTest, LiveVoicesFollowTheEmitter) {
  const int32_t sound = AddSound(48000);
  const int32_t id = NewEmitter();
  ZqrAL_EmitterSetPosition(id, 3.0, 0.0, 4.0);
  ZqrAL_EmitterSetFalloff(id, 2.0, 20.0, 0.5);
  // The new source takes over the position and falloff set before the start; the setters that
  // follow have to reach a source that already exists.
  AudioNoise* voice = Audio_FindNoiseByInstance(PlayOnEmitter(sound, id));
  ASSERT_NE(voice, nullptr);
  ALsource* s = SourceOf(voice);
  EXPECT_EQ(s->position[2], 4.0f);
  EXPECT_EQ(s->referenceDistance, 2.0f);
  EXPECT_EQ(voice->emitter, Audio_FindEmitter(id));
  ZqrAL_EmitterSetGain(id, 0.5);
  EXPECT_EQ(s->targetGain, 0.5f);
  ZqrAL_EmitterSetPitch(id, 2.0);
  EXPECT_EQ(s->pitch, 2.0f);
  ZqrAL_EmitterSetListenerMask(id, 3);
  EXPECT_EQ(s->listenerMask, 3u);
  // The mask is held by both the source and the voice, and the two have to agree.
  EXPECT_EQ(voice->listenerMask, 3u);
  ZqrAL_EmitterSetFalloff(id, 1.0, 10.0, 2.0);
  EXPECT_EQ(s->maxDistance, 10.0f);
  int32_t bus = -1;
  ZqrAL_BusCreate(&bus);
  ZqrAL_EmitterSetBus(id, bus);
  EXPECT_EQ(s->bus, AudioMixer_FindBus(State().mixer, bus));

  // Freeing fades the live voice (it played a block) and moves to main.
  Render();
  // Kept for the lookup after the free: the id stops finding the voice at once, although the
  // record and its source are still there, stopping.
  const uint32_t instance = voice->instanceId;
  EXPECT_EQ(ZqrAL_EmitterFree(id), kAudioOk);
  EXPECT_EQ(Audio_FindNoiseByInstance(int32_t(instance)), nullptr);
  EXPECT_TRUE(voice->stopping);
  EXPECT_EQ(s->state, AL_STOPPING);
  EXPECT_EQ(s->bus, State().mixer->mainBus.get());
  int32_t count = 0;
  ZqrAL_BusGetNumEmitters(bus, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(EmitterTest, ListenerEntryPoints) {
  ZqrALListenerData data{};
  float gain = 0;
  EXPECT_EQ(ZqrAL_ListenerGetData(1, &data), kAudioNotFound);
  EXPECT_EQ(LastError(), "Index did not map to an existing audio listener\n");
  EXPECT_EQ(ZqrAL_ListenerGetData(0, nullptr), kAudioMissingArgument);
  EXPECT_EQ(ZqrAL_ListenerSetPosition(0, 1.0, 2.0, 3.0), kAudioOk);
  // The first three values are the at vector, the last three the up vector.
  EXPECT_EQ(ZqrAL_ListenerSetOrientation(0, 0, 0, 1, 0, 1, 0), kAudioOk);
  EXPECT_EQ(ZqrAL_ListenerGetData(0, &data), kAudioOk);
  EXPECT_EQ(data.position[2], 3.0f);
  EXPECT_EQ(data.at[2], 1.0f);
  EXPECT_EQ(data.up[1], 1.0f);
  EXPECT_EQ(Context()->listenerPosition[0], 0.0f) << "sent by the tick's update, not at once";
  State().listener->Update();
  EXPECT_EQ(Context()->listenerPosition[0], 1.0f);
  EXPECT_EQ(Context()->listenerAt[2], 1.0f);
  EXPECT_FALSE(State().listener->changed);

  // A negative gain is accepted here and stored as 0, unlike in the direct renderer call further
  // down.
  EXPECT_EQ(ZqrAL_ListenerSetGain(0, -2.0), kAudioOk);
  EXPECT_EQ(ZqrAL_ListenerGetGain(0, &gain), kAudioOk);
  EXPECT_EQ(gain, 0.0f);
  EXPECT_EQ(Context()->listenerGain, 0.0f) << "the gain goes at once";
  std::string name;
  uint32_t mask = 0;
  int32_t index = -1;
  EXPECT_EQ(ZqrAL_ListenerGetInfo(0, &name, &mask, &index), kAudioOk);
  EXPECT_EQ(name, "default");
  EXPECT_EQ(mask, 1u);
  EXPECT_EQ(ZqrAL_ListenerGetInfo(2, &name, &mask, &index), kAudioNotFound);

  // The renderer refuses a negative gain and keeps its own.
  zqralListenerf(AL_GAIN, 0.7f);
  zqralListenerf(AL_GAIN, -1.0f);
  EXPECT_EQ(zqralGetError(), AL_INVALID_VALUE);
  EXPECT_EQ(Context()->listenerGain, 0.7f);
  // AL_GAIN takes a single value, so the three-value setter answers with an enum error, not a
  // value error.
  zqralListener3f(AL_GAIN, 0, 0, 0);
  EXPECT_EQ(zqralGetError(), AL_INVALID_ENUM);

  delete State().listener;
  // Clearing the pointer lets later calls see that there is no listener instead of using a deleted
  // one. Index 1 gave not found at the top of the test; now the missing listener is reported
  // first. The count stays 1, as it does not depend on the object.
  State().listener = nullptr;
  EXPECT_EQ(ZqrAL_ListenerGetData(1, &data), kAudioNotInitialised) << "no listener, whatever the index";
  EXPECT_EQ(LastError(), "Audio listener has not been initialised\n");
  int32_t count = 0;
  EXPECT_EQ(ZqrAL_ListenerGetCount(&count), kAudioOk);
  EXPECT_EQ(count, 1);
}

}  // namespace

}  // namespace emitter_test
