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

// Chains the decoder's open refused, keeping what it took: 4 bytes of a
// second link with damaged headers, and the whole headers of a middle link
// when the one after it could not be read (found by the fuzz target). A
// memory stream now ends before its second link, so each opens with the
// first link's format and length, and nothing is left behind (the
// sanitizer's leak check sees the rest).
TEST(VorbisFuzzTest, ChainsReadTheirFirstLinkAndLeaveNothingBehind) {
  const std::vector<uint8_t> first = OggFixtureBytes("click_stereo_32000.ogg");
  const std::vector<uint8_t> second = OggFixtureBytes("sine_mono_22050.ogg");
  const std::vector<uint8_t> third = OggFixtureBytes("click_mono_48000.ogg");
  ASSERT_GT(second.size(), 4000u);
  struct Case {
    const char* what;
    std::vector<uint8_t> chain;
  };
  std::vector<Case> cases = {{"identification header of the second link damaged", Chain(first, second)},
                             {"comment header of the second link damaged", Chain(first, second)},
                             {"middle link cut inside its audio, a third after it",
                              Chain(Chain(first, std::vector<uint8_t>(second.begin(), second.begin() + 4000)), third)},
                             {"three whole links", Chain(Chain(first, second), third)}};
  cases[0].chain[first.size() + 40] ^= 0x5A;
  cases[1].chain[first.size() + 91] ^= 0x5A;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 50; ++i) {
      StreamInfo info;
      ASSERT_TRUE(VorbisMemoryInfo(c.chain.data(), c.chain.size(), &info));
      EXPECT_EQ(info.rate, 32000);
      EXPECT_EQ(info.channels, 2);
    }
    AudioChunk* chunk = VorbisDecodeMemory(c.chain.data(), c.chain.size());
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->filled, 16000u * 2 * 2) << "the first link's frames, nothing of the others";
    AudioChunk_FreeDecoded(chunk, true);
  }
}

}  // namespace vorbis_fuzz_test
