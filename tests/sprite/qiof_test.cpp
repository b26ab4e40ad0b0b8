// QIOF decoding: the single ops on the start pixel, truncated and refused
// streams, the bzip2-wrapped form, and encoder round trips over random images.
#include <gtest/gtest.h>

#include <bzlib.h>

#include <cstring>

#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/value/MemoryManager.h"
#include "tests/sprite/image_fixtures.h"
#include "tools/qiof/QiofEncoder.h"

namespace qiof_test {

namespace {

// Builds a plain stream: the magic, width and height low byte first, four zero bytes, then the ops
// from byte 12 on. A width of 300 is stored as 0x2C, 0x01.
Bytes Stream(uint16_t width, uint16_t height, const Bytes& ops) {
  Bytes out = {'f', 'i', 'o', 'q', uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
               0, 0, 0, 0};
  out.insert(out.end(), ops.begin(), ops.end());
  return out;
}

// Owns the decoded block and returns it to MemoryManager, also when a refused decode left the
// pointer null. The sizes start at -7, which no decode yields, so an untouched size can be told
// from a written one.
struct Decoded {
  uint8_t* pixels = nullptr;
  int32_t width = -7, height = -7;
  ~Decoded() { MemoryManager_Free(pixels); }
  uint32_t At(size_t i) const {
    uint32_t v;
    std::memcpy(&v, pixels + i * 4, 4);
    return v;
  }
};

// Use a fresh Decoded for each call: the pixel pointer is overwritten without freeing what it
// held.
void Decode(const Bytes& blob, Decoded* d) { d->pixels = QIOF_Decode(blob.data(), blob.size(), &d->width, &d->height); }

// Bytes r, g, b, a as the little-endian word the pixel block holds.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// The expected list is sparse, so a case can name just the pixels that matter, such as the last of
// a run and the first one after it.
struct OpCase {
  const char* name;
  uint16_t width, height;
  Bytes ops;
  std::vector<std::pair<size_t, uint32_t>> expect;  // pixel index, value
};

// The start pixel is 0, 0, 0, 255. A run op holds its length minus one in five bits, so 0x41
// covers two pixels and 0x5F covers 32, clipped to the image. The long run starts at 33. In the
// colour op the low four bits pick the channels that follow: 0xF9 has the red and alpha bits set,
// so 10 and 20 go there.
TEST(QiofDecode, SingleOpsOnTheStartPixel) {
  // Differences are signed and wrap at 256. In 0xBF each two-bit field is 3, read as -1, so 0
  // becomes 255. In 0xDF, 0x7F red is 31 in five bits (-1), green 7 and blue 15 in four bits (-1).
  // The large one has red 16 in five bits (-16, giving 240) and alpha 31 (-1, giving 254). The
  // index slot is the xor of the channels modulo 64: 7 ^ 255 gives 56.
  const OpCase cases[] = {
      {"run of two", 2, 1, {0x41}, {{0, Rgba(0, 0, 0, 255)}, {1, Rgba(0, 0, 0, 255)}}},
      {"small difference wraps", 1, 1, {0xBF}, {{0, Rgba(255, 255, 255, 255)}}},
      {"colour op red and alpha", 1, 1, {0xF9, 10, 20}, {{0, Rgba(10, 0, 0, 20)}}},
      {"long run of 33", 40, 1, {0x60, 0x00}, {{0, Rgba(0, 0, 0, 255)}, {32, Rgba(0, 0, 0, 255)}, {33, 0}}},
      {"medium difference", 1, 1, {0xDF, 0x7F}, {{0, Rgba(255, 7, 255, 255)}}},
      {"large difference", 1, 1, {0xE0 | 0x8, 0x00, 0x1F}, {{0, Rgba(240, 0, 0, 254)}}},
      // The colour op fills the index; the index op reads it back.
      {"index hit", 3, 1, {0xF8, 7, 0xF8, 9, uint8_t((7 ^ 255) & 63)},
       {{0, Rgba(7, 0, 0, 255)}, {1, Rgba(9, 0, 0, 255)}, {2, Rgba(7, 0, 0, 255)}}},
      // A run never writes past the last pixel.
      {"run clipped", 3, 1, {0x5F}, {{2, Rgba(0, 0, 0, 255)}}},
      // A truncated op stops the decode; pixels never reached stay 0.
      {"truncated colour op", 2, 1, {0x40, 0xFF, 1, 2}, {{0, Rgba(0, 0, 0, 255)}, {1, 0}}},
      {"stream ends early", 4, 1, {0x40}, {{0, Rgba(0, 0, 0, 255)}, {1, 0}, {3, 0}}},
  };
  for (const OpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d;
    Decode(Stream(c.width, c.height, c.ops), &d);
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    for (const auto& [index, value] : c.expect) EXPECT_EQ(d.At(index), value) << "pixel " << index;
  }
}

TEST(QiofDecode, RefusedBlobsGiveNullAndLeaveSizes) {
  Bytes wrongMagic = Stream(1, 1, {0x40});
  wrongMagic[0] = 'x';
  // The first blob is one byte short of the 12-byte header, and a zero on either side is refused
  // like a side that is too long.
  const Bytes cases[] = {
      Bytes{'f', 'i', 'o', 'q', 1, 0, 1, 0, 0, 0, 0},  // 11 bytes
      wrongMagic,
      Stream(0, 5, {0x40}),
      Stream(5, 0, {0x40}),
      Stream(16385, 1, {0x40}),  // past the side cap
  };
  for (const Bytes& blob : cases) {
    Decoded d;
    Decode(blob, &d);
    EXPECT_EQ(d.pixels, nullptr);
    // Still the starting value: unlike PNG_Decode, which sets -1, a refusal here does not write
    // the width.
    EXPECT_EQ(d.width, -7);
  }
}

TEST(QiofDecode, GetSizeReadsTheOuterHeader) {
  int32_t w = 0, h = 0;
  // No ops follow the header, so the size must come from the header alone. 300 needs both width
  // bytes.
  const Bytes blob = Stream(300, 7, {});
  EXPECT_TRUE(QIOF_GetSize(blob.data(), blob.size(), &w, &h));
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 7);
  // 11 bytes is one less than the header takes.
  EXPECT_FALSE(QIOF_GetSize(blob.data(), 11, &w, &h));
}

TEST(QiofDecode, RoundTripsRandomImages) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {3, 2}, {64, 64}, {257, 33}, {1000, 17}};
  // The seed moves on with every image and is printed by the trace, so a failing image can be made
  // again.
  uint32_t seed = 1;
  for (const auto& [w, h] : sizes) {
    for (int n = 0; n < 4; ++n, ++seed) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << " seed " << seed);
      const Bytes image = RandomQiofImage(seed, w, h);
      // The same pixels go through the plain and the wrapped form, and both must give identical
      // bytes.
      for (bool wrapped : {false, true}) {
        const Bytes blob = wrapped ? Qiof_EncodeWrapped(image.data(), w, h) : Qiof_Encode(image.data(), w, h);
        Decoded d;
        Decode(blob, &d);
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        EXPECT_EQ(std::memcmp(d.pixels, image.data(), image.size()), 0);
      }
    }
  }
}

TEST(QiofDecode, EncoderUsesEveryOp) {
  // Guards the round trip above: an encoder that fell back to colour ops
  // everywhere would round-trip too, but test nothing.
  const Bytes image = RandomQiofImage(99, 256, 64);
  const Bytes blob = Qiof_Encode(image.data(), 256, 64);
  bool seen[7] = {};
  // Walk the ops with their lengths.
  for (size_t pos = 12; pos < blob.size();) {
    const uint8_t b0 = blob[pos];
    // Ops are told apart by prefixes of two to four bits, and what is left over starts with 1111,
    // the colour op. It is followed by one byte per set low bit: 0xF9 has two, so it is 3 bytes
    // long.
    int kind;
    size_t length = 1;
    if ((b0 & 0xC0) == 0x00) kind = 0;
    else if ((b0 & 0xE0) == 0x40) kind = 1;
    else if ((b0 & 0xE0) == 0x60) kind = 2, length = 2;
    else if ((b0 & 0xC0) == 0x80) kind = 3;
    else if ((b0 & 0xE0) == 0xC0) kind = 4, length = 2;
    else if ((b0 & 0xF0) == 0xE0) kind = 5, length = 3;
    else kind = 6, length = 1 + size_t(__builtin_popcount(b0 & 15));
    seen[kind] = true;
    pos += length;
  }
  for (int k = 0; k < 7; ++k) EXPECT_TRUE(seen[k]) << "op kind " << k;
}

// Puts an outer header in front of a bzip2-packed inner stream, which keeps its own header. The
// outer sizes and the declared inner length are parameters, so a test can make them disagree with
// the contents.
Bytes Wrapped(uint16_t w, uint16_t h, uint32_t declared, const Bytes& inner) {
  Bytes out = {'2', 'z', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(declared >> (8 * i)));
  // bzip2 may expand its input by up to 1% plus 600 bytes; 700 extra is enough for inputs of up to
  // 10,000 bytes.
  unsigned int size = unsigned(inner.size() + 700);
  Bytes packed(size);
  // The size goes in as the buffer's capacity and comes back as the packed length, which is why
  // the insert below stops at that length.
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size,
                                     const_cast<char*>(reinterpret_cast<const char*>(inner.data())),
                                     unsigned(inner.size()), 9, 0, 0),
            BZ_OK);
  out.insert(out.end(), packed.begin(), packed.begin() + size);
  return out;
}

TEST(QiofDecode, WrappedFormRefusals) {
  const Bytes inner = Stream(2, 1, {0x41});
  Bytes damaged = Wrapped(2, 1, uint32_t(inner.size()), inner);
  // The middle lies beyond the 12-byte outer header, so the header still reads correctly and the
  // damage has to be found while unpacking.
  damaged[damaged.size() / 2] ^= 0x55;
  damaged[damaged.size() / 2 + 1] ^= 0xAA;
  Bytes innerWrongMagic = inner;
  innerWrongMagic[1] = 'x';
  // The inner stream is 13 bytes, a header and one op, so a declared 4 is too small. The cap
  // allows 5 bytes per pixel after the header, the length of a colour op with all four channels:
  // 12 + 5 * 2 = 22 for two pixels, and 23 is one too many.
  struct Case {
    const char* name;
    Bytes blob;
  } cases[] = {
      {"damaged bzip2 stream", damaged},
      {"inner size differs", Wrapped(3, 1, uint32_t(inner.size()), inner)},
      {"declared size too small", Wrapped(2, 1, 4, inner)},
      {"declared size past the cap", Wrapped(2, 1, 12 + 5 * 2 + 1, inner)},
      {"inner magic wrong", Wrapped(2, 1, uint32_t(inner.size()), innerWrongMagic)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case to show that a refused blob prints nothing, unlike a refused PNG.
    CConsoleCapture capture;
    Decoded d;
    Decode(c.blob, &d);
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(capture.Text(), "");
  }
  // The same inner stream with matching values decodes, so the refusals above come from the one
  // thing each case changed.
  Decoded ok;
  Decode(Wrapped(2, 1, uint32_t(inner.size()), inner), &ok);
  ASSERT_NE(ok.pixels, nullptr);
  EXPECT_EQ(ok.At(1), Rgba(0, 0, 0, 255));
}

}  // namespace

}  // namespace qiof_test
