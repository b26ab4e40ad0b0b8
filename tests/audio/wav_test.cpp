// WAVE images come from data and group files: every chunk must lie inside
// the image, sizes near 2^32 must not wrap, and only mono or stereo 8- or
// 16-bit PCM becomes a renderer buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/WavImage.h"

namespace wav_test {

namespace {

// Builds WAVE images in memory and checks what WavImage_Parse and WavImage_Load make of them.
// Samples and Fmt supply chunk bodies, and Image joins them behind a RIFF header, with false size
// fields where a case asks for them. A table pairs images with the buffer format expected or with
// refusal, a second test cuts off a final pad byte, and a third mutates sound images at random.
// Buffers point into the image they were loaded from, so an image has to outlive its buffer.
struct Chunk {
  std::string tag;
  std::vector<uint8_t> body;
  // Negative means the body's real size is written. The type is 64 bits wide so that the full
  // range up to 0xFFFFFFFF stays distinct from -1.
  int64_t sizeOverride = -1;  // the size field, when it must lie
};

// Little-endian, as RIFF stores its numbers; bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  // Low half first: 8000 is 0x1F40 and becomes 40 1F 00 00.
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// Builds a 16-byte body plus extra bytes. The byte rate and frame size follow from the other
// arguments: stereo 16-bit at 8000 gives 32000 bytes a second and 4 bytes a frame.
std::vector<uint8_t> Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, size_t extra = 0) {
  std::vector<uint8_t> b;
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  Put16(b, channels * bits / 8);
  Put16(b, bits);
  b.resize(b.size() + extra, 0xEE);
  return b;
}

// A RIFF image with the chunks in order, each padded to an even size.
std::vector<uint8_t> Image(const std::vector<Chunk>& chunks) {
  // The RIFF size field stays 0 even in images that must load, so these tests rely on the loader
  // not holding it against an image.
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Chunk& c : chunks) {
    v.insert(v.end(), c.tag.begin(), c.tag.end());
    // An override changes the field alone. The body is still written at its real length, so the
    // next chunk follows where it really ends.
    Put32(v, c.sizeOverride >= 0 ? uint32_t(c.sizeOverride) : uint32_t(c.body.size()));
    v.insert(v.end(), c.body.begin(), c.body.end());
    // The pad goes by the real body size and is not counted in the size field: 5 bytes are
    // declared as 5 but occupy 6.
    if (c.body.size() & 1) v.push_back(0);
  }
  return v;
}

std::vector<uint8_t> Samples(size_t n) {
  std::vector<uint8_t> s(n);
  // Gives 1, 8, 15, 22 and so on. Neighbouring bytes differ, so a data pointer off by one fails
  // the memcmp.
  for (size_t i = 0; i < n; ++i) s[i] = uint8_t(i * 7 + 1);
  return s;
}

}  // namespace

using WavTest = RendererTest;

TEST_F(WavTest, ParsesPcmAndRefusesEverythingElse) {
  // Eight bytes are whole frames in all four accepted formats: 8, 4, 4 and 2 frames.
  const std::vector<uint8_t> pcm = Samples(8);
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int32_t format;  // 0: no buffer
  };
  // Each refused image should fail for its named reason alone. Three channels and 24 bits
  // therefore get 9 bytes, which is three whole frames. The LIST size 0xFFFFFFF8 plus its 8-byte
  // header is exactly 2^32, so a 32-bit sum would wrap to 0 and never move past that chunk.
  const Case cases[] = {
      {"mono 8-bit", Image({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", pcm}}), 0x1100},
      {"mono 16-bit", Image({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", pcm}}), 0x1101},
      {"stereo 8-bit", Image({{"fmt ", Fmt(1, 2, 8000, 8)}, {"data", pcm}}), 0x1102},
      {"stereo 16-bit", Image({{"fmt ", Fmt(1, 2, 8000, 16)}, {"data", pcm}}), 0x1103},
      {"long fmt chunk", Image({{"fmt ", Fmt(1, 1, 8000, 16, 2)}, {"data", pcm}}), 0x1101},
      {"odd LIST chunk with its pad byte", Image({{"fmt ", Fmt(1, 1, 8000, 8)}, {"LIST", Samples(5)}, {"data", pcm}}),
       0x1100},
      {"odd chunk before fmt", Image({{"junk", Samples(3)}, {"fmt ", Fmt(1, 2, 8000, 8)}, {"data", pcm}}), 0x1102},
      {"float format tag", Image({{"fmt ", Fmt(3, 1, 8000, 32)}, {"data", pcm}}), 0},
      {"data before fmt", Image({{"data", pcm}, {"fmt ", Fmt(1, 1, 8000, 8)}}), 0},
      {"three channels", Image({{"fmt ", Fmt(1, 3, 8000, 8)}, {"data", Samples(9)}}), 0},
      {"24 bits", Image({{"fmt ", Fmt(1, 1, 8000, 24)}, {"data", Samples(9)}}), 0},
      {"short fmt chunk", Image({{"fmt ", Samples(14)}, {"data", pcm}}), 0},
      {"no data chunk", Image({{"fmt ", Fmt(1, 1, 8000, 8)}, {"LIST", Samples(4)}}), 0},
      {"empty data", Image({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", {}}}), 0},
      {"half a 16-bit frame", Image({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", Samples(3)}}), 0},
      {"rate 0", Image({{"fmt ", Fmt(1, 1, 0, 8)}, {"data", pcm}}), 0},
      {"data past the end", Image({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", pcm, 9}}), 0},
      {"size near 2^32 in data", Image({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", pcm, 0xFFFFFFFF}}), 0},
      {"size near 2^32 before data", Image({{"fmt ", Fmt(1, 1, 8000, 8)}, {"LIST", {}, 0xFFFFFFF8}, {"data", pcm}}), 0},
      {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0},
      {"not WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, 0},
      {"only RIFF", {'R', 'I', 'F', 'F'}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    const int32_t id = WavImage_Load(c.image.data(), c.image.size());
    // Checked before the branch, so refusals too must return 0 without raising an error.
    EXPECT_EQ(zqralGetError(), 0u) << c.what << ": an error was left pending";
    if (c.format == 0) {
      EXPECT_EQ(id, 0) << c.what;
      continue;
    }
    // Has to stop the test on failure, because the buffer looked up by this id is dereferenced
    // below.
    ASSERT_NE(id, 0) << c.what;
    const ALbuffer* b = Buffer(id);
    EXPECT_EQ(b->format, c.format) << c.what;
    EXPECT_EQ(b->rate, 8000) << c.what;
    EXPECT_EQ(b->size, pcm.size()) << c.what;
    EXPECT_EQ(std::memcmp(b->data, pcm.data(), pcm.size()), 0) << c.what;
    EXPECT_GE(b->data, c.image.data()) << c.what;  // referenced in the image
  }
  // A refused image leaves no buffer behind.
  int count = 0;
  for (const ALbuffer* b = Context()->bufferHead; b; b = b->next) ++count;
  // One buffer for each of the seven cases with a nonzero format, since the loop deletes none.
  // Adding an accepted case changes this number.
  EXPECT_EQ(count, 7);
}

TEST_F(WavTest, DataOfAnOddChunkEndingTheImageNeedsNoPad) {
  const std::vector<uint8_t> image = Image({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", Samples(5)}});
  WavImageInfo info;
  // Without its pad byte the image still holds the whole data chunk.
  ASSERT_TRUE(WavImage_Parse(image.data(), image.size() - 1, &info));
  // The image is 50 bytes with its pad and 49 are passed, which is exactly where the 5 data bytes
  // end.
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.bitsPerSample, 8);
}

// Mutations of valid images for a bounded time: every answer must describe
// data inside the image. The sanitizer build catches any read outside it.
TEST_F(WavTest, MutatedImagesNeverReachOutside) {
  const std::vector<std::vector<uint8_t>> seeds = {
      Image({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", Samples(16)}}),
      Image({{"fmt ", Fmt(1, 2, 44100, 16, 2)}, {"LIST", Samples(7)}, {"data", Samples(32)}}),
      Image({{"junk", Samples(1)}, {"fmt ", Fmt(1, 2, 22050, 8)}, {"data", Samples(6)}}),
  };
  // A fixed seed repeats the same sequence of mutations; only how far it gets depends on the
  // clock.
  std::mt19937 rng(12345);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  int runs = 0;
  // At least 200 runs even on a slow build, then on until 300 ms have passed or 200000 runs are
  // done.
  while (runs < 200 || (std::chrono::steady_clock::now() < deadline && runs < 200000)) {
    std::vector<uint8_t> image = seeds[rng() % seeds.size()];
    const int edits = 1 + int(rng() % 4);
    // A truncation at position 0 empties the image, and the next modulo by its size would divide
    // by zero.
    for (int e = 0; e < edits && !image.empty(); ++e) {
      const size_t at = rng() % image.size();
      switch (rng() % 5) {
        case 0: image[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: image[at] = uint8_t(rng()); break;
        case 2: image.resize(at); break;
        case 3:  // a size field near 2^32
          // Fills four bytes with 0xFF, 0xFE or 0xFD wherever the random position falls, so tags
          // and samples are hit as well as sizes.
          if (at + 4 <= image.size()) std::memset(&image[at], 0xFF - int(rng() % 3), 4);
          break;
        // Shifts everything behind it by one byte, which puts later chunks at odd offsets.
        default: image.insert(image.begin() + long(at), uint8_t(rng())); break;
      }
    }
    // An exactly sized copy, so that a read past the end is a heap overflow.
    const std::vector<uint8_t> exact(image.begin(), image.end());
    WavImageInfo info;
    if (WavImage_Parse(exact.data(), exact.size(), &info)) {
      ASSERT_GE(info.data, exact.data());
      ASSERT_LE(info.data + info.size, exact.data() + exact.size());
      ASSERT_EQ(info.formatTag, 1);
    }
    // Deleted within the same run because the buffer refers to memory of exact, which is freed
    // when the iteration ends.
    if (const int32_t id = WavImage_Load(exact.data(), exact.size())) zqralDeleteBuffers(1, &id);
    ASSERT_EQ(zqralGetError(), 0u);
    ++runs;
  }
  EXPECT_EQ(Context()->bufferHead, nullptr);
}

}  // namespace wav_test
