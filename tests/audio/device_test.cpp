// Output devices: the fallback to the null device and its pacing on the
// mix clock, endpoint formats and speaker orders, the device-change flags
// and the catch-up of a new device, the order of teardown, the pumped
// device's share of time, the WAV file against the manual device, and SDL2
// under its dummy driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/platform/AudioEndpoint.h"
#include "mixer_fixture.h"

namespace device_test {

namespace {

// Refuses to open, which makes the device opening take its fallback path; Start refuses as well.
class FailingEndpoint final : public CAudioEndpoint {
 public:
  bool Open(AudioEndpointFormat*) override { return false; }
  bool Start(AudioEndpointFillFn, AudioEndpointLostFn, void*) override { return false; }
  void Stop() override {}
};

// Pulls only when the test says, as a system endpoint would on its thread.
class PullEndpoint final : public CAudioEndpoint {
 public:
  // Reports 48 kHz stereo 32-bit float. Pull sizes its block from this, two floats a frame, so the
  // two must change together.
  bool Open(AudioEndpointFormat* format) override {
    *format = {48000, 2, 32, true};
    return true;
  }
  bool Start(AudioEndpointFillFn fill, AudioEndpointLostFn lost, void* user) override {
    m_fill = fill;
    m_lost = lost;
    m_user = user;
    return true;
  }
  // Clears only the fill callback, so a Pull after Stop renders nothing instead of calling into a
  // device that has let go.
  void Stop() override { m_fill = nullptr; }
  // Renders on the calling thread and throws the samples away. The tests judge the result by how
  // far the source offset moved.
  void Pull(int32_t frames) {
    std::vector<float> block(size_t(frames) * 2);
    if (m_fill) m_fill(m_user, block.data(), frames);
  }
  // Calls the callback without a check, so it needs an earlier Start.
  void Lose() { m_lost(m_user); }

 private:
  AudioEndpointFillFn m_fill = nullptr;
  AudioEndpointLostFn m_lost = nullptr;
  void* m_user = nullptr;
};

class DeviceTest : public MixerTest {
 protected:
  // A mono source of constant value that steps one frame for each output frame at 48 kHz. The
  // default 100,000 frames last about two seconds of mix time, longer than the tests with exact
  // offsets advance.
  int32_t LongSource(uint32_t frames = 100000) {
    const int32_t id = PlayOn(NewShorts(AL_FORMAT_MONO16, std::vector<int16_t>(frames, 100)));
    return id;
  }
  int32_t State(int32_t id) { return Geti(id, AL_SOURCE_STATE); }
  // Takes the context lock because a device thread may be moving the offset while the test reads
  // it.
  uint32_t Offset(int32_t id) {
    AudioLock lock(Context()->lock);
    return Source(id)->sampleOffset;
  }
  // The factory must be in the state before the device is opened, since the opening asks it for an
  // endpoint. The new device simply replaces the one in the state, so a test closes its earlier
  // device first.
  ALCdevice_struct* Open(std::function<CAudioEndpoint*()> factory) {
    m_scope.State().endpointFactory = std::move(factory);
    ALCdevice_struct* d = ZqrOpenAL_OpenDevice("null");
    m_scope.State().device = d;
    return d;
  }
};

const char kFallbackWarning[] = "Warning: Could not initialize audio output device. Falling back to dummy device.\n";
const char kNoAudioNote[] = "Note: No audio will be heard.\n";

TEST_F(DeviceTest, FailingEndpointFallsBackToANullDeviceThatStillPlaysAndReports) {
  ZqrALState& state = m_scope.State();
  // The queue has to exist before the source plays to its end, or the end of the sound would have
  // nowhere to be reported.
  state.playbackEnded = PlaybackEndedQueue_Create();
  ALCdevice_struct* d = Open([] { return new FailingEndpoint(); });
  ALCdevice_null* null = dynamic_cast<ALCdevice_null*>(d);
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(d->format, 0x1103);
  EXPECT_EQ(d->rate, 48000u);
  EXPECT_EQ(d->updateSize, 1600);
  EXPECT_EQ(d->channels, 2);
  const std::vector<AudioLogLine> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, kFallbackWarning);
  EXPECT_EQ(log[1].text, kNoAudioNote);
  EXPECT_EQ(log[0].level, kAudioLogWarning);
  EXPECT_EQ(log[1].level, kAudioLogWarning);

  // 4,000 frames end inside the third block of 1,600, so the null device has to keep rendering
  // past its first block.
  const int32_t id = LongSource(4000);
  state.sourceIds = {id};
  PlaybackEndedQueue_Register(0, 400002, 3);
  // The thread renders as the mix clock moves; move it until the sound ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each step is 20 ms or 960 frames, so the three blocks come due after about five steps. The
  // short sleep gives the device thread real time to see the new clock, and the deadline keeps a
  // stuck thread from hanging the test.
  while (State(id) != AL_STOPPED && std::chrono::steady_clock::now() < deadline) {
    g_mixTestClockNs += 20000000;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(State(id), AL_STOPPED);
  // Closing joins the device thread, so nothing renders any more while the queue is flushed and
  // read.
  ZqrOpenAL_CloseDevice(d);
  state.device = nullptr;
  PlaybackEndedQueue_Flush();
  PlaybackEnded ended{};
  ASSERT_EQ(PlaybackEndedQueue_Pop(&ended), kAudioOk);
  EXPECT_EQ(ended.instanceId, 400002);
  // The source ran out of samples by itself; nobody stopped it.
  EXPECT_FALSE(ended.wasStopped);

  // No endpoint at all falls back the same way.
  g_audioLog.clear();
  ALCdevice_struct* none = Open([]() -> CAudioEndpoint* { return nullptr; });
  EXPECT_NE(dynamic_cast<ALCdevice_null*>(none), nullptr);
  EXPECT_EQ(Log().size(), 2u);
}

// The test calls Begin and MixPass itself, so the number of blocks depends on the clock alone and
// can be checked exactly.
TEST_F(DeviceTest, NullDeviceIsPacedByTheMixClock) {
  ALCdevice_null null;
  ZqrOpenAL_SetupSpeakers(&null);
  const int32_t id = LongSource();
  null.Begin();
  EXPECT_EQ(null.periodNs, 33333000);
  EXPECT_EQ(null.MixPass(), 0);
  g_mixTestClockNs += 33333000;  // 1,599.98 frames
  EXPECT_EQ(null.MixPass(), 0) << "no block before 1,600 frames";
  // Now 33,334,000 ns have passed, which is 1,600.03 frames, just enough for one block.
  g_mixTestClockNs += 1000;
  EXPECT_EQ(null.MixPass(), 1);
  EXPECT_EQ(Offset(id), 1600u);
  // In total 1,033,334,000 ns or 49,600.03 frames, which is 31 blocks. One is already rendered, so
  // 30 remain, and a late pass has to make up all of them.
  g_mixTestClockNs += 1000000000;
  EXPECT_EQ(null.MixPass(), 30) << "every block that came due";
  EXPECT_EQ(Offset(id), 31u * 1600u);
}

TEST_F(DeviceTest, EndpointFormatsGiveFormatCodesAndSpeakerOrders) {
  struct Case {
    AudioEndpointFormat format;
    int32_t code;
  };
  // The code depends on channels, sample width and float together. The rows with -1 each spoil one
  // thing: 8-bit samples, three channels, 24-bit samples and a rate of zero.
  const Case cases[] = {
      {{48000, 2, 32, true}, 0x10011}, {{48000, 8, 32, true}, 0x1212}, {{44100, 1, 16, false}, 0x1101},
      {{48000, 6, 16, false}, 0x120B}, {{48000, 7, 32, true}, 0x120F}, {{48000, 4, 32, true}, 0x1206},
      {{48000, 2, 8, false}, -1},      {{48000, 3, 32, true}, -1},     {{48000, 2, 24, false}, -1},
      {{0, 2, 16, false}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(AudioDevice_FormatCode(c.format), c.code) << c.format.channels;

  ALCdevice_struct* stereo = Open([] { return new CManualAudioEndpoint({48000, 2, 32, true}); });
  ASSERT_NE(dynamic_cast<ALCdevice_endpoint*>(stereo), nullptr);
  EXPECT_EQ(stereo->format, 0x10011);
  EXPECT_EQ(stereo->channels, 2);
  EXPECT_EQ(std::vector<int32_t>(stereo->channelOrder, stereo->channelOrder + 2), (std::vector<int32_t>{0, 1}));
  ZqrOpenAL_CloseDevice(stereo);

  ALCdevice_struct* s71 = Open([] { return new CManualAudioEndpoint({44100, 8, 32, true}); });
  EXPECT_EQ(s71->format, 0x1212);
  EXPECT_EQ(s71->rate, 44100u);
  // The order is not a plain count: it steps from 5 to 7 and leaves out 6, so eight outputs reach
  // up to position 8.
  EXPECT_EQ(std::vector<int32_t>(s71->channelOrder, s71->channelOrder + 8),
            (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 7, 8}));
  ZqrOpenAL_CloseDevice(s71);
  EXPECT_TRUE(Log().empty());

  // This format has the code -1 in the table above, so an endpoint that opens without complaint
  // still ends in the null device with its two messages.
  ALCdevice_struct* eight = Open([] { return new CManualAudioEndpoint({48000, 2, 8, false}); });
  EXPECT_NE(dynamic_cast<ALCdevice_null*>(eight), nullptr) << "8-bit endpoints are not opened";
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(DeviceTest, ChangeFlagsAndTheCatchUpOfANewDevice) {
  // Before anything is lost the next device counts as the first, which is why the device opened
  // below has nothing to catch up.
  EXPECT_TRUE(AudioDevice_IsFirstDevice());
  EXPECT_FALSE(AudioDevice_TakeChanged());
  // The factory hands the endpoint to the device and leaves a plain pointer here for driving it.
  // The pointer is used only while that device is open.
  PullEndpoint* first = nullptr;
  ALCdevice_struct* a = Open([&first] { return first = new PullEndpoint(); });
  EXPECT_FALSE(a->catchUp);
  const int32_t id = LongSource();
  // 480 frames are 10 ms at 48 kHz. The mixer now regards its output as filled up to 10 ms after
  // the current clock, and the later catch-up counts from there.
  first->Pull(480);
  EXPECT_EQ(Offset(id), 480u);

  first->Lose();  // the endpoint went away: the output must be re-opened
  EXPECT_FALSE(AudioDevice_IsFirstDevice());
  EXPECT_TRUE(AudioDevice_TakeChanged());
  EXPECT_FALSE(AudioDevice_TakeChanged()) << "taken once";
  ZqrOpenAL_CloseDevice(a);
  PullEndpoint* second = nullptr;
  ALCdevice_struct* b = Open([&second] { return second = new PullEndpoint(); });
  EXPECT_TRUE(b->catchUp);
  // Half a second without a device; the last block ended 10 ms after it
  // was mixed, so 490 ms of it are skipped, less the block being filled.
  g_mixTestClockNs += 500000000;
  second->Pull(480);
  EXPECT_FALSE(b->catchUp);
  // 490 ms are 23,520 frames. Less the 480 of this block, 23,040 are skipped, and then the block
  // itself plays: 480 + 23,040 + 480 = 24,000.
  EXPECT_EQ(Offset(id), 480u + (23520u - 480u) + 480u);
  second->Pull(480);
  EXPECT_EQ(Offset(id), 24480u) << "caught up once";
}

TEST_F(DeviceTest, PumpedDeviceCatchesUpAtItsStartAndRendersItsShareOfTime) {
  const int32_t id = LongSource();
  ALCdevice_struct* a = Open([] { return new CManualAudioEndpoint(); });
  g_mixTestClockNs += 10000000;
  EXPECT_EQ(AudioDevice_Pump(a), 480);
  // Raises the change directly, with no endpoint reporting a loss; the next device must catch up
  // just the same.
  AudioDevice_SignalChanged();
  ASSERT_TRUE(AudioDevice_TakeChanged());
  ZqrOpenAL_CloseDevice(a);
  g_mixTestClockNs += 500000000;
  ALCdevice_struct* b = Open([] { return new CManualAudioEndpoint({44100, 2, 16, false}); });
  // The 490 ms after the last block's end, skipped at the start: 21,609
  // frames at the new device's 44,100 Hz, stepping 17,832 units each.
  EXPECT_EQ(Offset(id), 480u + ((21609u * 17832u) >> 14));
  int32_t total = 0;
  std::vector<int32_t> pumped;
  // Each pump renders 44 whole frames and keeps 0.1. After ten pumps the tenths add up to one more
  // frame: nine times 44 and once 45 make 441.
  for (int i = 0; i < 10; ++i) {
    g_mixTestClockNs += 1000000;  // 44.1 frames a pump: the fraction is carried
    pumped.push_back(AudioDevice_Pump(b));
    total += pumped.back();
  }
  EXPECT_EQ(total, 441);
  EXPECT_EQ(pumped.front(), 44);
  EXPECT_EQ(pumped.back(), 45);
  EXPECT_EQ(AudioDevice_Pump(b), 0) << "no time, no frames";
  EXPECT_EQ(AudioDevice_Pump(nullptr), 0);
}

// Thread joins and block frees, in the order they happen. The null
// device's block is the one allocation of its size (1,600 stereo 16-bit
// frames), made on its thread.
std::vector<std::string> g_teardown;
// Written on the device thread and polled by the test thread, hence atomic.
std::atomic<void*> g_nullBlock{nullptr};
void* RecordingAllocate(size_t bytes) {
  void* block = AudioHost_DefaultAllocator().Allocate(bytes);
  if (bytes == 1600u * 4u) g_nullBlock.store(block);
  return block;
}
// The entry is made before the real join begins, so it marks when the closing starts to wait for
// the thread.
void RecordingJoin(void* handle) {
  g_teardown.push_back("join");
  AudioHost_DefaultThreads().ThreadJoin(handle);
}
// The null check matters: until the block is allocated g_nullBlock is null too, and freeing a null
// pointer would be recorded as freeing the block.
void RecordingFree(void* block) {
  if (block && block == g_nullBlock.load()) g_teardown.push_back("free block");
  AudioHost_DefaultAllocator().Free(block);
}

TEST_F(DeviceTest, CloseJoinsTheThreadBeforeTheDeviceGoes) {
  // Starts from the default tables and replaces only the recorded calls. They must be installed
  // before the device is opened, because its thread and block come from them.
  ZqrALThreadFunctions threads = AudioHost_DefaultThreads();
  threads.ThreadJoin = RecordingJoin;
  ZqrALAllocatorFunctions allocator = AudioHost_DefaultAllocator();
  allocator.Allocate = RecordingAllocate;
  allocator.Free = RecordingFree;
  ASSERT_EQ(ZqrAL_SetThreadFunctions(&threads), kAudioOk);
  ASSERT_EQ(ZqrAL_SetAllocatorFunctions(&allocator), kAudioOk);
  g_teardown.clear();
  g_nullBlock.store(nullptr);
  ALCdevice_struct* d = Open([] { return new FailingEndpoint(); });
  ASSERT_NE(dynamic_cast<ALCdevice_null*>(d), nullptr);
  // The block is made on the device thread, some time after the opening returns. Closing earlier
  // could find no block to free, and the order would prove nothing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_nullBlock.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_NE(g_nullBlock.load(), nullptr);
  ZqrOpenAL_CloseDevice(d);
  m_scope.State().device = nullptr;
  EXPECT_EQ(g_teardown, (std::vector<std::string>{"join", "free block"}));
  // Forgets the address, since the allocator may hand it out again and a later free would then be
  // recorded.
  g_nullBlock.store(nullptr);
}

// A file that cannot be opened gives an empty vector, which the size check of the caller then
// reports.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Builds the value byte by byte, so it does not depend on the byte order of the host. The caller
// must make sure that four bytes exist from at onwards.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// One short scene on a fresh library; returns the manual endpoint's capture
// (empty for other endpoints, whose output goes elsewhere).
std::vector<uint8_t> PlayScene(std::function<CAudioEndpoint*()> factory) {
  // A state of its own, apart from the one of the fixture, so that two scenes start alike and can
  // be compared byte for byte.
  ZqrALStateScope scope;
  ZqrALState& s = scope.State();
  const ZqrALLogFunctions log{AudioTestLog};
  ZqrAL_SetLoggingFunction(&log);
  s.clock = {MixTestNow, MixTestSleep};
  s.mixer = AudioMixer_Create();
  s.context = ZqrOpenAL_CreateContext(nullptr);
  ZqrOpenAL_MakeContextCurrent(s.context);
  s.endpointFactory = std::move(factory);
  s.device = ZqrOpenAL_OpenDevice("null");
  s.context->SetDevice(s.device);
  // The cast is unchecked: the factory must give an endpoint that opens and that answers AsManual,
  // or the next line has nothing to work on.
  CManualAudioEndpoint* manual = static_cast<ALCdevice_endpoint*>(s.device)->endpoint->AsManual();
  manual->SetCapture(true);
  std::vector<int16_t> wave(30000);
  // A repeatable ramp from -10,000 up to at most 9,999 that wraps about every 76 samples: sample
  // 76 is 9,988 and sample 77 is -9,749.
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = int16_t((i * 263) % 20000 - 10000);
  int32_t buffer = 0, source = 0;
  zqralGenBuffers(1, &buffer);
  zqralBufferData(buffer, AL_FORMAT_MONO16, wave.data(), int32_t(wave.size() * 2), 22050);
  zqralGenSources(1, &source);
  zqralSourcei(source, AL_BUFFER, buffer);
  // Off to one side, so the two channels differ and a swap between them would show in the
  // comparison.
  zqralSource3f(source, AL_POSITION, -1.0f, 0.0f, 0.0f);
  zqralSourcePlay(source);
  for (int i = 0; i < 12; ++i) {
    // A sixtieth of a second, 800 frames at 48 kHz. Twelve pumps cover 0.2 seconds of a sound of
    // about 1.36 seconds, so it does not run out.
    g_mixTestClockNs += 16666667;
    AudioDevice_Pump(s.device);
  }
  // Copied while the device, and with it the endpoint, is still open.
  std::vector<uint8_t> captured = manual->Captured();
  ZqrOpenAL_CloseDevice(s.device);
  s.device = nullptr;
  return captured;
}

TEST_F(DeviceTest, WavFileHoldsWhatTheManualDeviceRendered) {
  const std::string path = testing::TempDir() + "mixer_device_test.wav";
  g_mixTestClockNs = 1000000000;
  const std::vector<uint8_t> manual = PlayScene([] { return new CManualAudioEndpoint(); });
  // Both scenes start at the same clock value, so their pumps render the same numbers of frames.
  g_mixTestClockNs = 1000000000;
  PlayScene([path] { return new CWavAudioEndpoint(path); });
  const std::vector<uint8_t> file = ReadFile(path);
  // Removed before the first assertion, because a failing ASSERT leaves the test at once and would
  // leave the file behind.
  std::remove(path.c_str());
  ASSERT_EQ(manual.size(), 12u * 800u * 4u);
  ASSERT_EQ(file.size(), 44u + manual.size());
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes and the samples.
  EXPECT_EQ(Le32(file, 4), 36u + uint32_t(manual.size()));
  EXPECT_EQ(Le32(file, 24), 48000u);
  EXPECT_EQ(file[22], 2);   // channels
  EXPECT_EQ(file[34], 16);  // bits
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_EQ(Le32(file, 40), uint32_t(manual.size()));
  EXPECT_TRUE(std::equal(manual.begin(), manual.end(), file.begin() + 44));
  // Two silent outputs would compare equal as well, so at least one byte has to be non-zero.
  EXPECT_NE(std::count(manual.begin(), manual.end(), 0), std::ptrdiff_t(manual.size())) << "not silence";
}

TEST_F(DeviceTest, Sdl2OpensUnderItsDummyDriverAndPullsBlocks) {
  std::unique_ptr<CAudioEndpoint> probe(AudioEndpoint_CreateSdl());
  if (!probe) GTEST_SKIP() << "built without SDL2";
  probe.reset();
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ALCdevice_struct* d = Open([] { return AudioEndpoint_CreateSdl(); });
  ASSERT_NE(dynamic_cast<ALCdevice_endpoint*>(d), nullptr) << (Log().empty() ? "" : Log()[0].text);
  EXPECT_EQ(d->format, 0x10011);
  // About 20 seconds of sound, longer than the deadline below, so the source cannot end while the
  // test waits for SDL to pull blocks on its own thread.
  const int32_t id = LongSource(1000000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Offset(id) < 2048 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(Offset(id), 2048u);
  ZqrOpenAL_CloseDevice(d);
  m_scope.State().device = nullptr;
  // A variable that was not set is removed again, not left behind as an empty one.
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace

}  // namespace device_test
