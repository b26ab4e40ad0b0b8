// Start-up, settings and shutdown of the library: what start-up makes (and
// does not make twice), the null device when no output opens, the falloff
// model before and after it is set, the voice count change that ends every
// sound, the decibel conversions, and a shutdown that ends every thread
// while they work, after which the library starts again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioInput.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/ZqrOpenALContext.h"
#include "engine/platform/CaptureEndpoint.h"
#include "library_fixture.h"
#include "ogg_fixture.h"

namespace library_test {

namespace {

// Takes the library through whole life cycles and checks both what its entry points return and
// what its shared state holds afterwards. This fixture leaves start-up to the test, so that
// groups, clock, threads or a failing output can be arranged first; a second one has the library
// running before the test body begins. The state object outlives ZqrAL_Quit, which lets a test
// read the cleared fields and start again on the same object. The fixture's destructor shuts the
// library down once more, whatever the test left running.
class LibraryTest : public LibraryFixture {
 protected:
  LibraryTest() : LibraryFixture(false) {}
  bool Logged(const std::string& text) {
    for (const std::string& line : LogTexts()) {
      if (line == text) return true;
    }
    return false;
  }
};

TEST_F(LibraryTest, StartUpMakesEachPieceOnceAndShutdownLetsItStartAgain) {
  // The group is created before start-up, takes index 0 and is then loaded by ZqrAL_Init, as the
  // log line and loadedGroups show further down.
  int32_t group = -1;
  ASSERT_EQ(ZqrAL_GroupCreate("audiogroup_default", &group), kAudioOk);
  ASSERT_EQ(group, 0);
  ASSERT_EQ(ZqrAL_Init(), kAudioOk);
  ZqrALState& s = State();
  // Counts calls of the endpoint factory, so a second output device would show here even if it
  // replaced the first without a trace.
  EXPECT_EQ(m_endpointsMade, 1);
  EXPECT_FALSE(Logged("Note: No audio will be heard.\n"));
  ASSERT_NE(s.context, nullptr);
  EXPECT_EQ(s.currentContext, s.context);
  EXPECT_EQ(s.context->distanceModel, AL_INVERSE_DISTANCE);
  EXPECT_NE(s.streamSystem, nullptr);
  EXPECT_NE(s.mixer, nullptr);
  EXPECT_NE(s.playbackEnded, nullptr);
  EXPECT_EQ(s.sourceIds.size(), 128u);
  ASSERT_NE(s.listener, nullptr);
  // The listener starts at the origin, facing along positive z with positive y up.
  const float zero[3] = {0, 0, 0}, at[3] = {0, 0, 1}, up[3] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.listener->position[i], zero[i]);
    EXPECT_EQ(s.listener->at[i], at[i]);
    EXPECT_EQ(s.listener->up[i], up[i]);
  }
  EXPECT_TRUE(Logged("Audio group 0 -> Loaded\n"));
  // An ASSERT, because front() on an empty container is undefined.
  ASSERT_FALSE(s.loadedGroups.empty());
  EXPECT_EQ(s.loadedGroups.front(), 0);
  EXPECT_EQ(s.falloffModel, 0);

  // A second start-up makes nothing again.
  ZqrOpenALContext* context = s.context;
  // Pointers and source ids are kept from the first start-up; equal values after the second call
  // show that nothing was made again.
  AudioListener* listener = s.listener;
  const std::vector<int32_t> sources = s.sourceIds;
  const size_t loaded = s.loadedGroups.size();
  ASSERT_EQ(ZqrAL_Init(), kAudioOk);
  EXPECT_EQ(m_endpointsMade, 1);
  EXPECT_EQ(s.context, context);
  EXPECT_EQ(s.listener, listener);
  EXPECT_EQ(s.sourceIds, sources);
  EXPECT_EQ(s.loadedGroups.size(), loaded);

  ASSERT_EQ(ZqrAL_Quit(), kAudioOk);
  EXPECT_EQ(s.context, nullptr);
  EXPECT_EQ(s.currentContext, nullptr);
  EXPECT_EQ(s.streamSystem, nullptr);
  EXPECT_TRUE(s.groups.empty());
  EXPECT_TRUE(s.sourceIds.empty());
  EXPECT_EQ(s.device, nullptr);

  ASSERT_EQ(ZqrAL_Init(), kAudioOk);
  // The shutdown dropped the device, so this start-up has to ask the factory for a second
  // endpoint.
  EXPECT_EQ(m_endpointsMade, 2);
  EXPECT_EQ(s.sourceIds.size(), 128u);
  // A real play goes further than the pointer checks: the restarted library must hand out an
  // instance id and report it as playing.
  const int32_t sound = AddSound(480);
  const int32_t instance = Play(sound);
  EXPECT_GE(instance, int32_t(kFirstInstanceId));
  EXPECT_TRUE(IsPlaying(instance));
}

TEST_F(LibraryTest, WithoutAnOutputTheNullDeviceStandsIn) {
  // Makes the fixture's factory return null, which is how a missing output looks to start-up.
  m_failEndpoint = true;
  // The null device renders on a thread of its own, so the clock the test moves by hand is
  // replaced before start-up.
  State().clock = MixClock_DefaultFunctions();
  ASSERT_EQ(ZqrAL_Init(), kAudioOk);
  EXPECT_TRUE(Logged("Warning: Could not initialize audio output device. Falling back to dummy device.\n"));
  EXPECT_TRUE(Logged("Note: No audio will be heard.\n"));
  // The cast gives null for any other device type, so this checks which class was really made.
  EXPECT_NE(dynamic_cast<ALCdevice_null*>(Audio_GetOutputDevice()), nullptr);
  int32_t rate = 0;
  EXPECT_EQ(ZqrAL_EngineGetSampleRate(&rate), kAudioOk);
  EXPECT_EQ(rate, 48000);
}

// The base constructor's default argument starts the library before each test body runs.
class StartedLibraryTest : public LibraryFixture {
 protected:
  // A sound placed in the world, so its source takes the falloff model.
  AudioNoise* PlayAt(int32_t sound) {
    SoundPlayParams params;
    params.kind = 1;
    params.sound = sound;
    params.x = 5.0f;
    int32_t instance = -1;
    EXPECT_EQ(ZqrAL_AudioPlay(&params, &instance), kAudioOk);
    // The voice belongs to the library. Changing the voice count ends it, so the pointer must not
    // be kept across that call.
    return Audio_FindNoiseByInstance(instance);
  }
};

TEST_F(StartedLibraryTest, FalloffModelIsNoneUntilSetAndRefusesNumbersOutsideTheTable) {
  const int32_t sound = AddSound(4800);
  AudioNoise* before = PlayAt(sound);
  ASSERT_NE(before, nullptr);
  // The falloff model is 0 after start-up, and a voice's source gets AL_NONE from it, although the
  // context's own distance model starts as AL_INVERSE_DISTANCE.
  EXPECT_EQ(SourceOf(before)->distanceModel, AL_NONE);

  // Number 3 selects the linear model, both in the context and in sources that start playing
  // later.
  EXPECT_EQ(ZqrAL_EngineSetFalloffModel(3), kAudioOk);
  EXPECT_EQ(State().context->distanceModel, AL_LINEAR_DISTANCE);
  // The two values lie on either side of the table. A refused number must leave the stored model
  // at 3.
  for (int32_t bad : {9, -1}) {
    EXPECT_EQ(ZqrAL_EngineSetFalloffModel(bad), kAudioInvalidValue) << bad;
    EXPECT_STREQ(ZqrAL_GetLastErrorText(), "Value does not map to an audio falloff model\n");
    EXPECT_EQ(State().falloffModel, 3);
  }
  AudioNoise* after = PlayAt(sound);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(SourceOf(after)->distanceModel, AL_LINEAR_DISTANCE);
  EXPECT_EQ(SourceOf(before)->distanceModel, AL_NONE);  // playing voices keep theirs
}

TEST_F(StartedLibraryTest, ChangingTheVoiceCountEndsEverySoundAndMakesNewSources) {
  const int32_t sound = AddSound(48000);
  const int32_t instance = Play(sound);
  ASSERT_TRUE(IsPlaying(instance));
  // A play queue, a sync group and an emitter hold voices of their own.
  int32_t queue = -1, queued = -1, group = -1, track = -1, emitter = -1;
  ASSERT_EQ(ZqrAL_EmitterCreate(&emitter), kAudioOk);
  Play(sound, true, emitter);
  std::vector<uint8_t> pcm(960, 0x10);
  ASSERT_EQ(ZqrAL_QueueCreate(0, 48000, 0, true, &queue), kAudioOk);
  ASSERT_EQ(ZqrAL_QueueBuffer(queue, pcm.data(), 1, 0, pcm.size(), &queued), kAudioOk);
  ASSERT_EQ(ZqrAL_SyncGroupCreate(false, &group), kAudioOk);
  ASSERT_EQ(ZqrAL_SyncGroupAddSound(group, sound, &track), kAudioOk);
  ASSERT_EQ(ZqrAL_SyncGroupPlay(group), kAudioOk);

  ClearLog();
  // Asking for the count already in force does nothing: no log line, the same number of sources,
  // and the sound plays on.
  EXPECT_EQ(ZqrAL_EngineSetNumVoices(128), kAudioOk);
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(State().sourceIds.size(), 128u);
  EXPECT_TRUE(IsPlaying(instance));

  EXPECT_EQ(ZqrAL_EngineSetNumVoices(16), kAudioOk);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"Setting audio channel count to 16\n"});
  EXPECT_FALSE(IsPlaying(instance));
  EXPECT_TRUE(State().voices.empty());
  EXPECT_EQ(State().sourceIds.size(), 16u);
  const std::vector<PlaybackEnded> ended = PopAll();
  // An ASSERT, since the next line indexes the first event. The plain play was started first and
  // its end is reported first, and every event is marked as stopped.
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_EQ(ended[0].instanceId, instance);
  for (const PlaybackEnded& e : ended) EXPECT_TRUE(e.wasStopped);
  EXPECT_TRUE(IsPlaying(Play(sound)));
  // The queue and sync group handles outlive the voices they used, so both must accept new work
  // after the change.
  EXPECT_EQ(ZqrAL_QueueBuffer(queue, pcm.data(), 2, 0, pcm.size(), &queued), kAudioOk);
  ZqrAL_Tick();
  bool playing = true;
  EXPECT_EQ(ZqrAL_SyncGroupIsPlaying(group, &playing), kAudioOk);
  EXPECT_EQ(ZqrAL_SyncGroupPlay(group), kAudioOk);

  // A negative request becomes 0 and a huge one becomes kMaxAudioVoices. The row with 64 shows
  // that the count can come down from the limit to an ordinary value. The source list and the
  // stream system must agree each time.
  const struct {
    int32_t asked;
    size_t voices;
  } kClamps[] = {{-5, 0}, {1 << 30, size_t(kMaxAudioVoices)}, {64, 64}};
  for (const auto& c : kClamps) {
    EXPECT_EQ(ZqrAL_EngineSetNumVoices(c.asked), kAudioOk);
    EXPECT_EQ(State().sourceIds.size(), c.voices) << c.asked;
    EXPECT_EQ(AudioStreamSystem_GetVoiceCount(), c.voices) << c.asked;
  }
}

TEST_F(StartedLibraryTest, QueriesAndDecibels) {
  int32_t lastUsed = 0, size = 0, used = 0;
  EXPECT_EQ(ZqrAL_EngineGetNumEmitters(&lastUsed, &size, nullptr), kAudioMissingArgument);
  EXPECT_EQ(ZqrAL_EngineGetNumEmitters(&lastUsed, &size, &used), kAudioOk);
  // With no emitter made yet, the last used index is -1.
  EXPECT_EQ(lastUsed, -1);
  int32_t a = 0, b = 0;
  ASSERT_EQ(ZqrAL_EmitterCreate(&a), kAudioOk);
  ASSERT_EQ(ZqrAL_EmitterCreate(&b), kAudioOk);
  ASSERT_EQ(ZqrAL_EmitterFree(a), kAudioOk);
  EXPECT_EQ(ZqrAL_EngineGetNumEmitters(&lastUsed, &size, &used), kAudioOk);
  // The emitters took slots 0 and 1. Freeing slot 0 leaves a hole and moves nothing, so the last
  // used index stays 1, the size stays 2, and only the used count falls to 1.
  EXPECT_EQ(lastUsed, 1);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(used, 1);

  int32_t sources = 0;
  EXPECT_EQ(ZqrAL_EngineGetNumSources(&sources), kAudioOk);
  EXPECT_EQ(sources, 128);
  const int32_t sound = AddSound(4800, "debugged");
  Play(sound);
  // ZqrAL_EngineGetDebugInfo takes no length, so the caller must size the array by the source
  // count, one record for each source.
  std::vector<ZqrALSourceDebugInfo> records(static_cast<size_t>(sources));
  EXPECT_EQ(ZqrAL_EngineGetDebugInfo(records.data()), kAudioOk);
  int32_t withBuffer = 0;
  for (const ZqrALSourceDebugInfo& r : records) {
    // Sources without a buffer are marked by id -1 and the name "none"; just one of the 128 holds
    // the sound played above.
    if (r.bufferId == -1) {
      EXPECT_STREQ(r.bufferName, "none");
      continue;
    }
    ++withBuffer;
    EXPECT_EQ(r.gain, 65535);
  }
  EXPECT_EQ(withBuffer, 1);
  int32_t available = 0;
  EXPECT_EQ(ZqrAL_EngineIsAvailable(&available), kAudioOk);
  EXPECT_EQ(available, 1);

  // The formulas are 10^(x/20) and 20*log10(x). For 20 that gives 10 and about 26.02. LinToDb
  // gives minus infinity for 0 and NaN for a negative level, and neither counts as an error.
  const struct {
    double in;
    double lin;  // DbToLin(in)
    double db;   // LinToDb(in)
  } kCases[] = {{0.0, 1.0, -std::numeric_limits<double>::infinity()},
                {20.0, 10.0, 26.020599913279625},
                {1.0, 1.1220184543019633, 0.0},
                {-20.0, 0.1, std::nan("")}};
  for (const auto& c : kCases) {
    double lin = 0, db = 0;
    EXPECT_EQ(ZqrAL_DbToLin(c.in, &lin), kAudioOk);
    EXPECT_EQ(ZqrAL_LinToDb(c.in, &db), kAudioOk);
    EXPECT_NEAR(lin, c.lin, 1e-12) << c.in;
    // NaN is unequal even to itself, and an infinity minus itself is NaN, so neither can be left
    // to the near comparison.
    if (std::isnan(c.db))
      EXPECT_TRUE(std::isnan(db));
    else if (std::isinf(c.db))
      EXPECT_EQ(db, c.db);
    else
      EXPECT_NEAR(db, c.db, 1e-12) << c.in;
  }
  EXPECT_EQ(ZqrAL_DbToLin(0.0, nullptr), kAudioMissingArgument);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "A given parameter was nullptr\n");
}

TEST_F(LibraryTest, WithoutAContextTheQueriesSayNotInitialised) {
  int32_t value = 0;
  ZqrALSourceDebugInfo record{};
  // Texts are compared exactly: the first two queries miss the context but word it differently,
  // and the sample rate query names the output device instead.
  EXPECT_EQ(ZqrAL_EngineGetNumSources(&value), kAudioNotInitialised);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "Audio context has not been initialised\n");
  EXPECT_EQ(ZqrAL_EngineGetDebugInfo(&record), kAudioNotInitialised);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "The audio context has not been initialised\n");
  EXPECT_EQ(ZqrAL_EngineGetSampleRate(&value), kAudioNotInitialised);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "Audio output device has not been initialised\n");
}

// Every thread the library runs is busy when shutdown comes: decode workers
// on their own threads, the output device's thread rendering effects, and
// a group loading on its loader thread, a capture recording on its own. The sanitizer build checks that
// nothing is read after it is freed.
TEST_F(LibraryTest, ShutdownEndsEveryThreadBeforeWhatItReads) {
  State().decodeThreads = true;
  State().loaderThreads = true;
  State().clock = MixClock_DefaultFunctions();
  m_failEndpoint = true;  // the null device renders on a thread of its own
  ASSERT_EQ(ZqrAL_Init(), kAudioOk);
  const std::vector<uint8_t> ogg = OggFixtureBytes("long_stereo_48000.ogg");
  ASSERT_FALSE(ogg.empty());
  // AddCompressed copies the bytes into m_samples. The fixture's destructor runs ZqrAL_Quit before
  // that member is destroyed, so the data outlives the decoding.
  const int32_t stream = AddCompressed(ogg);
  // Looping keeps the four streams in need of decoded data until shutdown, however long the
  // earlier steps take.
  for (int i = 0; i < 4; ++i) Play(stream, true);
  Play(AddSound(48000), true);
  int32_t effect = -1;
  const double values[] = {0.0, 0.05, 0.5, 0.5};
  ASSERT_EQ(ZqrAL_EffectCreate(kEffectDelay, values, 4, &effect), kAudioOk);
  ASSERT_EQ(ZqrAL_BusSetEffect(0, 0, effect), kAudioOk);
  int32_t group = -1;
  ASSERT_EQ(ZqrAL_GroupCreate("late", &group), kAudioOk);
  ZqrAL_GroupLoad(group, nullptr);
  auto* capture = new CScriptedCaptureSystem();
  State().captureSystem.reset(capture);
  // Set before the input starts, so that the capture runs on its own thread and not on the test's.
  capture->SetThreaded(true);
  capture->AddDevice("mic", {48000, 1, 32, true});
  // A packet holds 480 frames of 4 bytes, which is 10 ms at 48 kHz, so eight packets make 80 ms of
  // input.
  for (int i = 0; i < 8; ++i) capture->QueuePacket("mic", std::vector<uint8_t>(480 * 4), 480);
  int32_t input = -1;
  ASSERT_EQ(ZqrAL_InputStart(0, &input), kAudioOk);
  for (int i = 0; i < 3; ++i) ZqrAL_Tick();
  EXPECT_EQ(ZqrAL_Quit(), kAudioOk);
  EXPECT_EQ(State().streamSystem, nullptr);
  EXPECT_EQ(State().mixer, nullptr);
  // Starts once more with the thread settings still on; the fixture's destructor then shuts this
  // second run down.
  EXPECT_EQ(ZqrAL_Init(), kAudioOk);
}

}  // namespace

}  // namespace library_test
