// A short fuzz run of the Ogg Vorbis reader: the fixture writer's sounds,
// mutated by a fixed sequence, go through the fuzz target's entry point
// (info read and whole decode), and chained sounds through memory and files.
// Under the sanitizer build a read outside the bytes, an undefined operation
// or a leak on a refused stream fails the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
// when the one after it could not be read (found by the fuzz target). Each
// opens with its first link's shape (a stereo click of 16000 frames).
struct ChainCase {
  const char* what;
  std::vector<uint8_t> chain;
};
std::vector<ChainCase> ChainCases() {
  const std::vector<uint8_t> first = OggFixtureBytes("click_stereo_32000.ogg");
  const std::vector<uint8_t> second = OggFixtureBytes("sine_mono_22050.ogg");
  const std::vector<uint8_t> third = OggFixtureBytes("click_mono_48000.ogg");
  EXPECT_GT(second.size(), 4000u);
  const std::vector<uint8_t> cutSecond(second.begin(), second.begin() + std::min<size_t>(4000, second.size()));
  std::vector<ChainCase> cases = {
      {"identification header of the second link damaged", Chain(first, second)},
      {"comment header of the second link damaged", Chain(first, second)},
      {"middle link cut inside its audio, a third after it", Chain(Chain(first, cutSecond), third)},
      {"three whole links", Chain(Chain(first, second), third)},
      // A file's page walk loses its footing here and searches byte by byte.
      {"junk between the first link and a cut second one, a third after it",
       Chain(Chain(Chain(first, std::vector<uint8_t>(300, 'z')), cutSecond), third)},
  };
  cases[0].chain[first.size() + 40] ^= 0x5A;
  cases[1].chain[first.size() + 91] ^= 0x5A;
  return cases;
}

// A memory stream ends before its second link, and nothing is left behind
// (the sanitizer's leak check sees the rest).
TEST(VorbisFuzzTest, ChainsReadTheirFirstLinkAndLeaveNothingBehind) {
  for (const ChainCase& c : ChainCases()) {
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

// The same chains as files: the file stream and the file info give the
// decoder the file up to its second link, read through the host's file
// functions, so they open and decode the first link alone and leave nothing
// behind.
TEST(VorbisFuzzTest, ChainedFilesReadTheirFirstLinkAndLeaveNothingBehind) {
  for (const ChainCase& c : ChainCases()) {
    SCOPED_TRACE(c.what);
    char name[] = "/tmp/ogg_chain_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, c.chain.data(), c.chain.size()), ssize_t(c.chain.size()));
    close(fd);
    for (int i = 0; i < 20; ++i) {
      StreamInfo info;
      EXPECT_TRUE(VorbisFileInfo(name, &info));
      EXPECT_EQ(info.rate, 32000);
      EXPECT_EQ(info.channels, 2);
    }
    VorbisFileStream stream(name);
    stream.Open();
    EXPECT_EQ(stream.GetState(), kStreamOpen) << stream.ErrorText();
    EXPECT_EQ(stream.Info().channels, 2);
    EXPECT_EQ(stream.Length(), 16000);
    std::vector<uint8_t> storage(16000 * 2 * 2 + 4096);
    AudioChunk chunk;
    AudioChunk_Init(chunk, storage.data(), uint32_t(storage.size()), 7);
    stream.Decode(chunk);
    EXPECT_EQ(chunk.filled, 16000u * 2 * 2) << "the first link's frames, nothing of the others";
    EXPECT_EQ(stream.GetState(), kStreamAtEnd);
    // Seeks stay inside the first link.
    stream.Seek(0.25);
    EXPECT_EQ(stream.Position(), 8000);
    stream.Close();
    std::remove(name);
  }
}

// Mutated chains as files: whatever the file stream and the file info make
// of them, they agree on the format, a decode stays inside its chunk, and a
// refused file leaves nothing behind (the sanitizer's leak check).
TEST(VorbisFuzzTest, MutatedChainedFilesOpenOrAreRefused) {
  const std::vector<uint8_t> click = OggFixtureBytes("click_stereo_32000.ogg");
  const std::vector<uint8_t> sine = OggFixtureBytes("sine_mono_22050.ogg");
  const std::vector<uint8_t> third = OggFixtureBytes("click_mono_48000.ogg");
  char name[] = "/tmp/ogg_mutated_chain_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const auto entry = [&name](const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(data, 1, size, file), size);
    std::fclose(file);
    StreamInfo info;
    const bool known = VorbisFileInfo(name, &info);
    VorbisFileStream stream(name);
    stream.Open();
    ASSERT_EQ(stream.GetState() == kStreamOpen, known);
    if (!known) return;
    EXPECT_EQ(stream.Info().rate, info.rate);
    EXPECT_EQ(stream.Info().channels, info.channels);
    std::vector<uint8_t> storage(0x8000);
    for (int i = 0; i < 64 && stream.GetState() == kStreamOpen; ++i) {
      AudioChunk chunk;
      AudioChunk_Init(chunk, storage.data(), uint32_t(storage.size()), 7);
      stream.Decode(chunk);
      ASSERT_LE(chunk.filled, chunk.capacity);
    }
    stream.Close();
  };
  const std::vector<uint8_t> two = Chain(click, sine);
  const std::vector<uint8_t> three = Chain(Chain(click, sine), third);
  for (const std::vector<uint8_t>* seed : {&two, &three}) {
    RunMutatedSeeds(seed->data(), seed->size(), 211, 150, entry);
  }
  std::remove(name);
}

}  // namespace vorbis_fuzz_test
