// The mixer's snapshot: what a reader on another thread gets of the blocks
// the device thread logged. A known signal through the pumped endpoint in
// 16-bit and float; when a set is handed over and when the previous one
// stays; and the device thread rendering while a reader copies, where no
// copy may mix two blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/platform/AudioEndpoint.h"
#include "mixer_fixture.h"

namespace mix_snapshot_test {

class MixSnapshotTest : public MixerTest {
 protected:
  static std::vector<MixSnapshotBlock> Snapshot(uint64_t* published = nullptr) {
    std::vector<MixSnapshotBlock> blocks;
    const uint64_t n = Mixer_CopySnapshot(&blocks);
    if (published != nullptr) *published = n;
    return blocks;
  }
  // Sample i of a block as a float, whatever its width.
  static float SampleAt(const MixSnapshotBlock& b, size_t i) {
    if (b.bytesPerSample == 2) {
      int16_t v;
      std::memcpy(&v, b.bytes.data() + i * 2, 2);
      return float(v) / 32768.0f;
    }
    float v;
    std::memcpy(&v, b.bytes.data() + i * 4, 4);
    return v;
  }
};

// Neither opens nor pulls: the fallback is the null device and its thread.
class NoEndpoint final : public CAudioEndpoint {
 public:
  bool Open(AudioEndpointFormat*) override { return false; }
  bool Start(AudioEndpointFillFn, AudioEndpointLostFn, void*) override { return false; }
  void Stop() override {}
};

TEST_F(MixSnapshotTest, KnownSignalThroughThePumpedEndpointIsTheLastBlockRendered) {
  // Multiples of 1/1024 survive 16-bit conversion exactly.
  std::vector<float> signal(2000);
  for (size_t i = 0; i < signal.size(); ++i) signal[i] = float(int(i % 512) - 256) / 1024.0f;
  const AudioEndpointFormat formats[] = {{48000, 2, 16, false}, {48000, 2, 32, true}};
  for (const AudioEndpointFormat& format : formats) {
    SCOPED_TRACE(format.bitsPerSample);
    // A library of its own per format, so each plays one source from its start.
    ZqrALStateScope scope;
    ZqrALState& s = scope.State();
    s.clock = {MixTestNow, MixTestSleep};
    s.mixer = AudioMixer_Create();
    s.context = ZqrOpenAL_CreateContext(nullptr);
    ZqrOpenAL_MakeContextCurrent(s.context);
    PlayOn(NewFloats(AL_FORMAT_MONO_FLOAT32, signal));
    s.endpointFactory = [format] { return new CManualAudioEndpoint(format); };
    s.device = ZqrOpenAL_OpenDevice("null");
    auto* device = dynamic_cast<ALCdevice_endpoint*>(s.device);
    ASSERT_NE(device, nullptr);
    CManualAudioEndpoint* manual = device->endpoint->AsManual();
    manual->SetCapture(true);

    for (int pump = 0; pump < 2; ++pump) {
      g_mixTestClockNs += 10000000;
      ASSERT_EQ(AudioDevice_Pump(s.device), 480);
      uint64_t published = 0;
      const std::vector<MixSnapshotBlock> blocks = Snapshot(&published);
      EXPECT_EQ(published, uint64_t(pump) + 1);
      ASSERT_EQ(blocks.size(), 1u);
      const MixSnapshotBlock& b = blocks[0];
      EXPECT_EQ(b.frames, 480);
      EXPECT_EQ(b.channels, 2);
      EXPECT_EQ(b.bytesPerSample, format.bitsPerSample / 8);
      // The bytes the endpoint received for this block, and the signal in both channels.
      const std::vector<uint8_t>& captured = manual->Captured();
      ASSERT_EQ(b.bytes.size(), 480u * 2u * size_t(b.bytesPerSample));
      ASSERT_GE(captured.size(), b.bytes.size());
      EXPECT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), captured.end() - std::ptrdiff_t(b.bytes.size())));
      for (size_t k = 0; k < 480; ++k) {
        const float expected = signal[size_t(pump) * 480 + k];
        ASSERT_EQ(SampleAt(b, 2 * k), expected) << k;
        ASSERT_EQ(SampleAt(b, 2 * k + 1), expected) << k;
      }
    }
    ZqrOpenAL_CloseDevice(s.device);
    s.device = nullptr;
  }
}

TEST_F(MixSnapshotTest, AnAdvanceHandsOverWhatWasLoggedAndAnEmptyLogKeepsThePreviousSet) {
  ALCdevice_struct* d = MakeDevice(AL_FORMAT_MONO_FLOAT32);
  uint64_t published = 99;
  EXPECT_TRUE(Snapshot(&published).empty()) << "nothing before the first block";
  EXPECT_EQ(published, 0u);

  PlayOn(NewFloats(AL_FORMAT_MONO_FLOAT32, {0.5f, 0.5f, 0.5f, 0.5f, -0.25f, -0.25f, -0.25f}));
  RenderFloat(d, 3, false);
  RenderFloat(d, 2, false);
  EXPECT_TRUE(Snapshot(&published).empty()) << "a log is handed over only by the advance";
  Mixer_AdvanceSources(d, 3);
  std::vector<MixSnapshotBlock> blocks = Snapshot(&published);
  EXPECT_EQ(published, 1u);
  ASSERT_EQ(blocks.size(), 2u) << "one slot per logged block";
  EXPECT_EQ(blocks[0].frames, 3);
  EXPECT_EQ(blocks[1].frames, 2);
  EXPECT_EQ(blocks[0].channels, 1);
  EXPECT_EQ(blocks[0].bytesPerSample, 4);
  EXPECT_EQ(SampleAt(blocks[0], 0), 0.5f);

  // A catch-up advance logs nothing: the plot keeps the last blocks.
  Mixer_AdvanceSources(d, 1);
  EXPECT_EQ(Snapshot(&published).size(), 2u);
  EXPECT_EQ(published, 1u);

  RenderFloat(d, 3);
  blocks = Snapshot(&published);
  EXPECT_EQ(published, 2u);
  ASSERT_EQ(blocks.size(), 1u) << "slots beyond the new log's are gone";
  EXPECT_EQ(SampleAt(blocks[0], 0), -0.25f);
  // Reading twice gives the same set.
  EXPECT_EQ(Snapshot()[0].bytes, blocks[0].bytes);
}

TEST_F(MixSnapshotTest, TheNullDeviceThreadRendersWhileAReaderCopiesWholeBlocks) {
  ZqrALState& s = m_scope.State();
  // Started before the device, so every block the thread renders carries it.
  PlayOn(NewShorts(AL_FORMAT_MONO16, std::vector<int16_t>(400000, 1000)));
  s.endpointFactory = [] { return new NoEndpoint(); };
  s.device = ZqrOpenAL_OpenDevice("null");
  ASSERT_NE(dynamic_cast<ALCdevice_null*>(s.device), nullptr);
  uint64_t published = 0;
  int copies = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The clock runs at most 64 blocks ahead of what was published (then one
  // block every 5 ms, for a thread that starts counting after those), so a
  // device thread kept off the processor cannot fall behind far enough to
  // play the 250-block sound out and log silence.
  uint64_t due = 0;
  auto lastDue = std::chrono::steady_clock::now();
  while (published < 40 && std::chrono::steady_clock::now() < deadline) {
    const auto now = std::chrono::steady_clock::now();
    if (due < published + 64 || now - lastDue > std::chrono::milliseconds(5)) {
      g_mixTestClockNs += 33334000;  // a block of 1,600 frames comes due
      ++due;
      lastDue = now;
    } else {
      std::this_thread::yield();
    }
    const std::vector<MixSnapshotBlock> blocks = Snapshot(&published);
    for (const MixSnapshotBlock& b : blocks) {
      ASSERT_EQ(b.frames, 1600);
      ASSERT_EQ(b.channels, 2);
      ASSERT_EQ(b.bytes.size(), 1600u * 4u);
      for (size_t i = 0; i < 3200; ++i) ASSERT_EQ(SampleAt(b, i), 1000.0f / 32768.0f) << i;
    }
    copies += blocks.empty() ? 0 : 1;
  }
  ZqrOpenAL_CloseDevice(s.device);
  s.device = nullptr;
  EXPECT_GE(published, 40u);
  EXPECT_GT(copies, 0);
}

TEST_F(MixSnapshotTest, AWriterAndAReaderOnTwoThreadsNeverTearASet) {
  // Block n holds frames 1 + n % 50 of the 16-bit value n; a set is two
  // blocks n, n + 1 handed over together.
  MixSnapshot snapshot;
  constexpr int32_t kSets = 3000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<int16_t> block;
    for (int32_t n = 0; n < 2 * kSets; ++n) {
      block.assign(size_t(1 + n % 50), int16_t(n));
      MixSnapshot_Record(snapshot, block.data(), int32_t(block.size()), 1, 2);
      if (n % 2 == 1) MixSnapshot_Publish(snapshot);
    }
    done = true;
  });
  std::vector<MixSnapshotBlock> blocks;
  // A failed check leaves the lambda; the writer is joined either way.
  const auto read = [&] {
    int16_t last = -1;
    uint64_t lastPublished = 0;
    bool finished = false;
    while (!finished) {
      finished = done.load();
      const uint64_t published = MixSnapshot_Copy(snapshot, &blocks);
      ASSERT_GE(published, lastPublished);
      lastPublished = published;
      if (blocks.empty()) continue;
      ASSERT_EQ(blocks.size(), 2u);
      int16_t first;
      std::memcpy(&first, blocks[0].bytes.data(), 2);
      ASSERT_EQ(first % 2, 0);
      ASSERT_GE(first, last);
      last = first;
      for (size_t j = 0; j < 2; ++j) {
        const int16_t n = int16_t(first + int16_t(j));
        ASSERT_EQ(blocks[j].frames, 1 + n % 50);
        ASSERT_EQ(blocks[j].bytes.size(), size_t(blocks[j].frames) * 2u);
        for (int32_t k = 0; k < blocks[j].frames; ++k) {
          int16_t v;
          std::memcpy(&v, blocks[j].bytes.data() + k * 2, 2);
          ASSERT_EQ(v, n);
        }
      }
    }
  };
  read();
  writer.join();
  EXPECT_EQ(MixSnapshot_Copy(snapshot, &blocks), uint64_t(kSets));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].frames, 1 + (2 * kSets - 1) % 50) << "the last set is the one left";
}

}  // namespace mix_snapshot_test
