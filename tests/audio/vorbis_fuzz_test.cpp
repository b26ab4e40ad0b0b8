// A short fuzz run of the Ogg Vorbis reader: the fixture writer's sounds,
// mutated by a fixed sequence, go through the fuzz target's entry point
// (info read and whole decode). Under the sanitizer build a read outside the
// bytes, an undefined operation or a leak on a refused stream fails the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/audio/CompressedAudioStream.h"
#include "tests/audio/ogg_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace vorbis_fuzz_test {

extern "C" int VorbisFuzzEntry(const uint8_t* data, size_t size);

// Two sounds one after the other: a chained stream of two links.
std::vector<uint8_t> Chain(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
  std::vector<uint8_t> chain = first;
  chain.insert(chain.end(), second.begin(), second.end());
  return chain;
}

TEST(VorbisFuzzTest, MutatedSoundsDecodeOrAreRefused) {
  const std::vector<uint8_t> click = OggFixtureBytes("click_stereo_32000.ogg");
  const std::vector<uint8_t> sine = OggFixtureBytes("sine_mono_22050.ogg");
  ASSERT_FALSE(click.empty());
  ASSERT_FALSE(sine.empty());
  // A chained stream too: mutations of its second link reach the decoder's
  // search for links.
  const std::vector<uint8_t> chain = Chain(click, sine);
  for (const std::vector<uint8_t>* seed : {&click, &sine, &chain}) {
    RunMutatedSeeds(seed->data(), seed->size(), 119, 300, &VorbisFuzzEntry);
  }
}

// A chained stream whose second link has damaged headers: the decoder's
// open refused it and kept 4 bytes each time. The stream now ends before
// that link, so the sound opens with the first link's format and length,
// and nothing is left behind (the sanitizer's leak check sees the rest).
TEST(VorbisFuzzTest, ChainWithADamagedSecondLinkReadsItsFirstLink) {
  const std::vector<uint8_t> first = OggFixtureBytes("click_stereo_32000.ogg");
  const std::vector<uint8_t> second = OggFixtureBytes("sine_mono_22050.ogg");
  ASSERT_GT(second.size(), 200u);
  for (const size_t damagedAt : {size_t{40}, size_t{91}}) {  // identification, then comment header
    SCOPED_TRACE(damagedAt);
    std::vector<uint8_t> chain = Chain(first, second);
    chain[first.size() + damagedAt] ^= 0x5A;
    for (int i = 0; i < 50; ++i) {
      StreamInfo info;
      ASSERT_TRUE(VorbisMemoryInfo(chain.data(), chain.size(), &info));
      EXPECT_EQ(info.rate, 32000);
      EXPECT_EQ(info.channels, 2);
    }
    AudioChunk* chunk = VorbisDecodeMemory(chain.data(), chain.size());
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->filled, 16000u * 2 * 2) << "the first link's frames, nothing of the second";
    AudioChunk_FreeDecoded(chunk, true);
  }
}

}  // namespace vorbis_fuzz_test
