// Capture devices: the byte ring's one free byte, wrapping and short reads;
// conversion of each packet format to 16 kHz 16-bit mono (16-bit mono
// unchanged, float decimated by the fixed-point step, stereo averaged,
// anything else refused with a log line); packets too big for the scratch
// or the output dropped whole; silence while the pass flag is clear.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

#include "audio_fixture.h"
#include "engine/audio/CaptureDevice.h"
#include "engine/platform/CaptureEndpoint.h"

namespace capture_test {

namespace {

TEST(ByteRingTest, KeepsOneByteFreeWrapsAndReadsWhatWaits) {
  ByteRing* ring = ByteRing_Create(64000);
  std::vector<uint8_t> in(64000);
  std::iota(in.begin(), in.end(), uint8_t(0));
  EXPECT_EQ(ByteRing_Write(ring, in.data(), 64000), 63999u);
  EXPECT_EQ(ByteRing_Available(ring), 63999u);
  EXPECT_EQ(ByteRing_Write(ring, in.data(), 1), 0u);
  std::vector<uint8_t> out(64000, 0xEE);
  EXPECT_EQ(ByteRing_Read(ring, out.data(), 63000), 63000u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 63000, in.begin()));

  // 999 bytes wait at the end of the block; 2,000 more wrap past it.
  EXPECT_EQ(ByteRing_Write(ring, in.data() + 100, 2000), 2000u);
  EXPECT_EQ(ByteRing_Available(ring), 2999u);
  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_EQ(ByteRing_Read(ring, out.data(), 50000), 2999u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 999, in.begin() + 63000));
  EXPECT_TRUE(std::equal(out.begin() + 999, out.begin() + 2999, in.begin() + 100));
  EXPECT_EQ(out[2999], 0xEE);
  EXPECT_EQ(ByteRing_Read(ring, out.data(), 10), 0u);
  ByteRing_Destroy(ring);
}

class CaptureTest : public AudioLibraryTest {
 protected:
  CaptureTest() {
    m_system = new CScriptedCaptureSystem();
    m_scope.State().captureSystem.reset(m_system);
  }
  ~CaptureTest() override { ZqrOpenAL_CaptureCloseDevice(m_device); }

  void Open(const AudioEndpointFormat& format) {
    m_system->AddDevice("mic", format);
    ZqrOpenAL_EnumerateCaptureDevices();
    m_device = ZqrOpenAL_CaptureOpenDevice("mic", 16000, 32000);
    ASSERT_NE(m_device, nullptr);
  }
  template <typename T>
  void Queue(const std::vector<T>& values, int32_t frames, bool silent = false) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    m_system->QueuePacket("mic", std::move(bytes), frames, silent);
  }
  std::vector<int16_t> Drain() {
    CaptureDevice_Pump(m_device);
    std::vector<int16_t> out(size_t(m_device->AvailableSamples()));
    ZqrOpenAL_CaptureSamples(m_device, out.data(), int32_t(out.size()));
    return out;
  }

  CScriptedCaptureSystem* m_system = nullptr;
  ALCdevice_capture* m_device = nullptr;
};

TEST_F(CaptureTest, Mono16PassesUnchangedAtItsOwnRate) {
  Open({44100, 1, 16, false});
  m_device->CaptureStart();
  Queue(std::vector<int16_t>{1, -2, 300, -32768, 32767}, 5);
  EXPECT_EQ(Drain(), (std::vector<int16_t>{1, -2, 300, -32768, 32767}));
}

TEST_F(CaptureTest, MonoFloatAt48kKeepsEveryThirdSampleAndPassesAll) {
  Open({48000, 1, 32, true});
  m_device->CaptureStart();
  std::vector<float> packet(480);
  for (size_t i = 0; i < packet.size(); ++i) packet[i] = float(i) / 1000.0f;
  Queue(packet, 480);
  const std::vector<int16_t> out = Drain();
  ASSERT_EQ(out.size(), 160u);  // the last converted sample is kept
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k], int16_t(int32_t(packet[3 * k] * 32767.0f))) << k;
  }
}

TEST_F(CaptureTest, StereoFloatIsAveragedAndOutOfRangeClips) {
  Open({16000, 2, 32, true});
  m_device->CaptureStart();
  Queue(std::vector<float>{0.5f, -0.25f, 1.0f, 1.0f, 3.0f, 3.0f, -4.0f, -2.0f}, 4);
  const int16_t expected = int16_t(int32_t((0.5f * 32767.0f + -0.25f * 32767.0f) * 0.5f));
  EXPECT_EQ(Drain(), (std::vector<int16_t>{expected, 32767, 32767, -32768}));
}

TEST_F(CaptureTest, OtherFormatsAreLoggedAndWriteNothing) {
  Open({16000, 2, 16, false});
  m_device->CaptureStart();
  Queue(std::vector<int16_t>{1, 2, 3, 4}, 2);
  EXPECT_TRUE(Drain().empty());
  bool logged = false;
  for (const AudioLogLine& line : Log())
    logged |= line.text == "Unhandled input format : 2 channels, 16 bits per sample\n";
  EXPECT_TRUE(logged);
}

TEST_F(CaptureTest, PacketsBeyondTheScratchOrTheOutputAreDroppedWhole) {
  Open({8000, 1, 32, true});  // two output samples per frame
  m_device->CaptureStart();
  Queue(std::vector<float>(1100, 0.5f), 1100);  // 2,200 samples: over the output
  EXPECT_TRUE(Drain().empty());
  Queue(std::vector<float>(2049, 0.5f), 2049);  // 8,196 bytes: over the scratch
  EXPECT_TRUE(Drain().empty());
  Queue(std::vector<float>(1024, 0.5f), 1024);  // exactly 2,048 samples
  EXPECT_EQ(Drain().size(), 2048u);
}

TEST_F(CaptureTest, WithThePassFlagClearOrASilentPacketTheRingFillsWithZeros) {
  Open({16000, 1, 16, false});
  Queue(std::vector<int16_t>(160, 1000), 160);  // 10 ms at the capture rate
  std::vector<int16_t> out = Drain();
  EXPECT_EQ(out, std::vector<int16_t>(160, 0));
  m_device->CaptureStart();
  Queue(std::vector<int16_t>(160, 1000), 160, true);
  Queue(std::vector<int16_t>(160, 1000), 160);
  out = Drain();
  ASSERT_EQ(out.size(), 320u);
  EXPECT_EQ(std::count(out.begin(), out.begin() + 160, 0), 160);
  EXPECT_EQ(std::count(out.begin() + 160, out.end(), 1000), 160);

  // Unread data waits up to the ring's limit: 31,999 samples.
  for (int i = 0; i < 16; ++i) Queue(std::vector<int16_t>(2048, 7), 2048);
  CaptureDevice_Pump(m_device);
  EXPECT_EQ(m_device->AvailableSamples(), 31999);
  int32_t samples = 0;
  zqralcGetIntegerv(m_device, ALC_CAPTURE_SAMPLES, 1, &samples);
  EXPECT_EQ(samples, 31999);
}

}  // namespace

}  // namespace capture_test
