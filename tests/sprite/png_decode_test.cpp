// PNG decoding: every colour type and depth reaches RGBA8, the texture scale
// halves with the box filter, the shared decoder state, and refusals.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>

#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/value/MemoryManager.h"
#include "tests/sprite/image_fixtures.h"

namespace png_decode_test {

namespace {

// Red goes in the lowest byte, so Rgba(1, 2, 3, 255) is 0xFF030201. On a little-endian machine
// that equals the word At reads from the bytes 1, 2, 3, 255.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// The index counts pixels, not bytes. memcpy avoids reading a uint32_t through a byte pointer that
// may not be aligned for it.
uint32_t At(const uint8_t* pixels, size_t i) {
  uint32_t v;
  std::memcpy(&v, pixels + i * 4, 4);
  return v;
}

class PngDecode : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves a test early. Without PNG_Free the next test would be handed
  // this test's image, and the scale hook is global, so it would carry over too.
  void TearDown() override {
    PNG_Free();
    Image_Hooks.textureScale = nullptr;
  }
  // The refusal test compares this captured text with the expected message.
  CConsoleCapture capture{PlatformConsole::Debug};
};

struct ColourCase {
  const char* name;
  PngLayout layout;
  std::vector<uint32_t> expect;
};

TEST_F(PngDecode, EveryColourTypeBecomesRgba8) {
  // The alpha list has one entry for two palette colours: colour 0 gets 0x80, and colour 1, which
  // has no entry, comes out opaque at 255.
  PngLayout palette{2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1}, {255, 0, 0, 0, 255, 0}, {0x80}};
  PngLayout paletteOpaque{2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {1, 0}, {255, 0, 0, 0, 255, 0}, {}};
  PngLayout grey{2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {10, 200}, {}, {}};
  PngLayout greyAlpha{1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {90, 40}, {}, {}};
  // One byte holds eight one-bit pixels, leftmost in the top bit. 0x80 is therefore one white
  // pixel followed by seven black ones, and the expected list checks the first two.
  PngLayout greyLow{8, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0x80}, {}, {}};
  PngLayout rgb{1, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3}, {}, {}};
  // PNG stores 16-bit samples high byte first. The expected RGBA8 values equal the high bytes:
  // 0x1234 becomes 0x12 and 0xDEF0 becomes 0xDE.
  PngLayout rgba16{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, {}, {}};
  PngLayout interlaced{3, 3, PNG_COLOR_TYPE_RGB, 8, true, {}, {}, {}};
  // 3 x 3 pixels of three samples make 27, so pixel i holds 3i, 3i + 1, 3i + 2. The four expected
  // pixels reach into the second row, where rows put back in the wrong order would show.
  for (uint8_t i = 0; i < 27; ++i) interlaced.samples.push_back(i);
  const ColourCase cases[] = {
      {"palette with transparency", palette, {Rgba(255, 0, 0, 0x80), Rgba(0, 255, 0, 255)}},
      {"palette without transparency", paletteOpaque, {Rgba(0, 255, 0, 255), Rgba(255, 0, 0, 255)}},
      {"grey", grey, {Rgba(10, 10, 10, 255), Rgba(200, 200, 200, 255)}},
      {"grey with alpha", greyAlpha, {Rgba(90, 90, 90, 40)}},
      {"one-bit grey", greyLow, {Rgba(255, 255, 255, 255), Rgba(0, 0, 0, 255)}},
      {"rgb", rgb, {Rgba(1, 2, 3, 255)}},
      {"16-bit rgba", rgba16, {Rgba(0x12, 0x56, 0x9A, 0xDE)}},
      {"interlaced", interlaced, {Rgba(0, 1, 2, 255), Rgba(3, 4, 5, 255), Rgba(6, 7, 8, 255), Rgba(9, 10, 11, 255)}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes blob = MakePng(c.layout);
    int32_t w = 0, h = 0;
    const uint8_t* pixels = PNG_Decode(blob.data(), blob.size(), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, c.layout.width);
    EXPECT_EQ(h, c.layout.height);
    // The expected list may be shorter than the image; pixels beyond it are not compared.
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(At(pixels, i), c.expect[i]) << "pixel " << i;
    // Needed inside the loop: while a decoded image is held, PNG_Decode returns that image
    // whatever blob it is given, so the next case would see this one's pixels.
    PNG_Free();
  }
}

// Red is the column, green the row and blue their sum, so a misplaced pixel shows in its value.
// The casts wrap at 256: column 299 has red 43.
Bytes Gradient(int32_t w, int32_t h) {
  Bytes rgba(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x + y);
      p[3] = 255;
    }
  }
  return rgba;
}

TEST_F(PngDecode, TextureScaleHalvesWhenAllowed) {
  const Bytes blob = MakeRgbaPng(300, 200, Gradient(300, 200));
  // Scale 4 halves twice, 300 to 150 to 75 and 200 to 100 to 50, and scale 2 halves once. With
  // mayScale false the hook's 4 has no effect.
  struct Case {
    int32_t scale;
    bool mayScale;
    int32_t w, h;
  } cases[] = {{4, true, 75, 50}, {1, true, 300, 200}, {4, false, 300, 200}, {2, true, 150, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " may scale " << c.mayScale);
    // A static can be read by the lambda without a capture, and a lambda without captures converts
    // to a plain function pointer. The assignment below is separate because a static's initialiser
    // would run on the first pass alone.
    static int32_t s_scale;
    s_scale = c.scale;
    Image_Hooks.textureScale = [] { return s_scale; };
    int32_t w = 0, h = 0;
    const uint8_t* pixels = PNG_Decode(blob.data(), blob.size(), &w, &h, c.mayScale);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    PNG_Free();
  }
  // Two halvings average a 4 x 4 block as pairs of pairs: pixel (1, 1) of
  // 75 x 50 comes from x 4..7, y 4..7, whose red averages 5 (truncated twice).
  Image_Hooks.textureScale = [] { return 4; };
  int32_t w = 0, h = 0;
  const uint8_t* pixels = PNG_Decode(blob.data(), blob.size(), &w, &h, true);
  ASSERT_NE(pixels, nullptr);
  // Index 75 + 1 is row 1, column 1 of the 75-wide result. Blue is x + y: the first halving gives
  // blocks of 9, 11, 11 and 13, whose average is 11. Green runs like red and gives 5.
  EXPECT_EQ(At(pixels, 75 + 1), Rgba(5, 5, 11, 255));
}

TEST(PixelsDownscaleBox, AveragesTwoByTwoBlocksAndClampsAtTheEdge) {
  // 4 x 2 -> 2 x 1: each output averages a 2 x 2 block.
  const Bytes in = {0, 0, 0, 0,   4, 4, 4, 4,   9, 0, 0, 255, 9, 0, 0, 255,
                    1, 1, 1, 1,   4, 4, 4, 4,   9, 0, 0, 255, 8, 0, 0, 255};
  // The 0xEE fill makes an output byte that was not written stand out in the comparison.
  Bytes out(8, 0xEE);
  // The destination's size and pixels come before the source's. Sums are truncated: 0 + 4 + 1 + 4
  // = 9 gives 2, and the second block's red, 9 + 9 + 9 + 8 = 35, gives 8.
  Pixels_DownscaleBox(2, 1, out.data(), 4, 2, in.data());
  EXPECT_EQ(out, (Bytes{2, 2, 2, 2, 8, 0, 0, 255}));
  // Same size: the last column and row read themselves again.
  const Bytes one = {10, 20, 30, 40};
  Bytes same(4);
  Pixels_DownscaleBox(1, 1, same.data(), 1, 1, one.data());
  EXPECT_EQ(same, one);
  // In place.
  Bytes inPlace = in;
  // Output pixel 1 lands on source pixel 1, which belongs to the first block. The result can match
  // only if that block was read before the write.
  Pixels_DownscaleBox(2, 1, inPlace.data(), 4, 2, inPlace.data());
  // Two output pixels take 8 bytes; what the rest of the buffer holds afterwards is not part of
  // the check.
  EXPECT_EQ(Bytes(inPlace.begin(), inPlace.begin() + 8), (Bytes{2, 2, 2, 2, 8, 0, 0, 255}));
}

TEST_F(PngDecode, SharedStateAnswersUntilFreed) {
  const Bytes a = MakeRgbaPng(2, 1, Bytes(8, 7));
  const Bytes b = MakeRgbaPng(3, 3, Bytes(36, 9));
  int32_t w = 0, h = 0;
  const uint8_t* first = PNG_Decode(a.data(), a.size(), &w, &h, false);
  ASSERT_NE(first, nullptr);
  // The second blob is 3 x 3, yet the held 2 x 1 image comes back with its own pointer and sizes.
  // A caller must free before decoding something else.
  const uint8_t* again = PNG_Decode(b.data(), b.size(), &w, &h, false);
  EXPECT_EQ(again, first);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  PNG_Free();
  const uint8_t* fresh = PNG_Decode(b.data(), b.size(), &w, &h, false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(w, 3);
  // Index 8 is the last pixel of 3 x 3, so the new image was decoded to its end.
  EXPECT_EQ(At(fresh, 8), 0x09090909u);
}

TEST_F(PngDecode, FailuresGiveMinusOneAndTheirMessage) {
  const Bytes good = MakeRgbaPng(4, 4, Bytes(64, 1));
  Bytes notPng = good;
  // Byte 1 belongs to the eight-byte PNG signature, so the blob fails before a chunk is looked at.
  notPng[1] = 'Q';
  // The closing IEND chunk takes 12 bytes, so dropping 30 also cuts into the chunk before it.
  const Bytes truncated(good.begin(), good.begin() + long(good.size()) - 30);
  // One row of zero samples, one pixel wider than the cap. The samples match the width, which
  // leaves the width itself as the reason for refusal.
  PngLayout wide;
  wide.width = kImageMaxSide + 1;
  wide.colourType = PNG_COLOR_TYPE_GRAY;
  wide.samples.assign(size_t(wide.width), 0);
  struct Case {
    const char* name;
    Bytes blob;
    const char* message;
  } cases[] = {
      {"not a png", notPng, "Not a PNG\n"},
      {"short", Bytes(good.begin(), good.begin() + 5), "Not a PNG\n"},
      {"truncated", truncated, "ReadPNG :: a PNG error occured\n"},
      {"wider than the cap", MakePng(wide), "ReadPNG :: a PNG error occured\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Captured text adds up across cases, so it is cleared to compare one message at a time.
    capture.Clear();
    int32_t w = 0, h = 0;
    // There is no PNG_Free between cases, so a failed decode must not leave an image behind for
    // the next call to return.
    EXPECT_EQ(PNG_Decode(c.blob.data(), c.blob.size(), &w, &h, false), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(capture.Text(), c.message);
  }
  int32_t w = 0, h = 0;
  EXPECT_TRUE(PNG_GetSize(good.data(), good.size(), &w, &h));
  EXPECT_EQ(w, 4);
  // w still holds 4 from the call before, so the -1 below proves that a failure overwrites it.
  EXPECT_FALSE(PNG_GetSize(notPng.data(), notPng.size(), &w, &h));
  EXPECT_EQ(w, -1);
}

}  // namespace

}  // namespace png_decode_test
