// Sound endpoints: a manual endpoint renders only when pumped, in bounded
// blocks, and never after Stop; the WAV endpoint's header always matches
// the data written; the run's endpoint follows ENGINE_AUDIO_WAV and the
// backend.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/AudioEndpoint.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Console.h"

namespace audio_endpoint_test {

namespace {

// Passed as the user pointer to both callbacks, so one object tells the test what the endpoint
// asked for: the frame count of each fill in call order, how many lost signals arrived, and the
// byte the next fill will write. The byte starts at 1 so that filled samples differ from zeroed
// memory.
struct FillLog {
  std::vector<int32_t> blocks;
  int lost = 0;
  uint8_t value = 1;
};

// Writes one value over the whole block and then raises it, so a byte in the output shows which
// call produced it: 1 for the first block, 2 for the second. Four bytes a frame fits both formats
// used here, 16-bit stereo and 32-bit mono; another frame size would need another factor.
void FillWith(void* user, void* samples, int32_t frames) {
  FillLog* log = static_cast<FillLog*>(user);
  log->blocks.push_back(frames);
  std::memset(samples, log->value++, size_t(frames) * 4);
}
void CountLost(void* user) { ++static_cast<FillLog*>(user)->lost; }

TEST(AudioEndpointTest, ManualEndpointRendersOnlyWhenPumped) {
  CManualAudioEndpoint endpoint;
  AudioEndpointFormat format;
  EXPECT_EQ(endpoint.Pump(10), 0) << "not open";
  ASSERT_TRUE(endpoint.Open(&format));
  EXPECT_EQ(format.rate, 48000);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.bitsPerSample, 16);
  EXPECT_FALSE(format.isFloat);
  FillLog log;
  ASSERT_TRUE(endpoint.Start(FillWith, CountLost, &log));
  endpoint.SetCapture(true);
  EXPECT_EQ(endpoint.Pump(10000), 10000);
  // The request is cut at 4096 frames: 4096 + 4096 = 8192, which leaves 1808 for a third fill.
  EXPECT_EQ(log.blocks, (std::vector<int32_t>{4096, 4096, 1808}));
  // 10000 frames of 4 bytes. The last byte comes from the third fill, hence the value 3 at index
  // 39999.
  ASSERT_EQ(endpoint.Captured().size(), 40000u);
  EXPECT_EQ(endpoint.Captured()[0], 1);
  EXPECT_EQ(endpoint.Captured()[39999], 3);
  EXPECT_EQ(endpoint.FramesRendered(), 10000);
  endpoint.SignalLost();
  EXPECT_EQ(log.lost, 1);
  endpoint.Stop();
  EXPECT_EQ(endpoint.Pump(10), 0) << "stopped";
  // After Stop the callback must not be reached either, so the count stays at the 1 from the
  // signal above.
  endpoint.SignalLost();
  EXPECT_EQ(log.lost, 1);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AudioEndpointTest, WavEndpointWritesAWellFormedFile) {
  const std::string path = testing::TempDir() + "endpoint_test.wav";
  {
    // The enclosing block ends the endpoint's life before the file is read back, so the checks see
    // what is left on disk.
    CWavAudioEndpoint endpoint(path, {44100, 1, 32, true});
    AudioEndpointFormat format;
    ASSERT_TRUE(endpoint.Open(&format));
    FillLog log;
    ASSERT_TRUE(endpoint.Start(FillWith, nullptr, &log));
    endpoint.Pump(100);
    endpoint.Stop();
    endpoint.Stop();  // twice is harmless
  }
  const std::vector<uint8_t> file = ReadAll(path);
  std::remove(path.c_str());
  // A 44-byte header and 100 frames of one 4-byte sample.
  ASSERT_EQ(file.size(), 444u);
  // Reads a little-endian header field byte by byte, lowest first: 44 AC 00 00 gives 0xAC44, which
  // is 44100.
  const auto le = [&file](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(file[at + size_t(i)]) << (8 * i);
    return v;
  };
  // The RIFF size leaves out the first eight bytes of the file: 444 - 8 = 436.
  EXPECT_EQ(le(4, 4), 436u);
  EXPECT_EQ(le(20, 2), 3u) << "float";
  EXPECT_EQ(le(22, 2), 1u);
  EXPECT_EQ(le(24, 4), 44100u);
  // Bytes per second are the rate times the frame size, and the frame size itself is checked at
  // offset 32.
  EXPECT_EQ(le(28, 4), 44100u * 4u);
  EXPECT_EQ(le(32, 2), 4u);
  EXPECT_EQ(le(34, 2), 32u);
  EXPECT_EQ(le(40, 4), 400u);
  EXPECT_EQ(file[44], 1);

  AudioEndpointFormat format;
  // The constructor takes the 8-bit format; it is Open that refuses it.
  CWavAudioEndpoint eightBit(path, {48000, 2, 8, false});
  EXPECT_FALSE(eightBit.Open(&format));
  // An unwritable path is named in the error, with the system's reason.
  const std::string unwritable = testing::TempDir() + "no/such/folder/out.wav";
  CWavAudioEndpoint nowhere(unwritable);
  CConsoleCapture capture(PlatformConsole::Error);
  EXPECT_FALSE(nowhere.Open(&format));
  EXPECT_EQ(capture.Text(),
            "Cannot write the audio output file \"" + unwritable + "\": " + std::strerror(ENOENT) + "\n");
}

TEST(AudioEndpointTest, RunEndpointFollowsTheEnvironment) {
  const char* old = std::getenv("ENGINE_AUDIO_WAV");
  // Copied because the pointer from getenv may no longer be valid once setenv or unsetenv has
  // changed the variable.
  const std::string saved = old ? old : "";
  const std::string path = testing::TempDir() + "endpoint_env.wav";
  setenv("ENGINE_AUDIO_WAV", path.c_str(), 1);
  std::unique_ptr<CAudioEndpoint> wav(AudioEndpoint_CreateDefault());
  EXPECT_NE(dynamic_cast<CWavAudioEndpoint*>(wav.get()), nullptr);
  unsetenv("ENGINE_AUDIO_WAV");
  std::unique_ptr<CAudioEndpoint> plain(AudioEndpoint_CreateDefault());
  if (Platform_Backend() == PlatformBackend::Headless) {
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->AsManual(), nullptr);
    EXPECT_EQ(dynamic_cast<CWavAudioEndpoint*>(plain.get()), nullptr);
  }
  // Only a variable that was set needs putting back; if there was none, the unsetenv above has
  // already restored that state.
  if (old) setenv("ENGINE_AUDIO_WAV", saved.c_str(), 1);
}

}  // namespace

}  // namespace audio_endpoint_test
