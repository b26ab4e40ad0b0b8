// GIF (transparency, bleed, placement, tables), JPEG (component layouts,
// truncation, the script error) and the DDS accept/refuse table.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/Console.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/value/MemoryManager.h"
#include "tests/sprite/image_fixtures.h"
#include "tests/support/error_text.h"

namespace gif_jpeg_dds_test {

namespace {

// Feeds the GIF, JPEG and DDS readers blobs built in memory by the fixture encoders and compares
// what comes back with values worked out from the layout. Decoded pixels go into a Block, which
// frees them and reads each one as a packed 32-bit value with red in the lowest byte, the same
// packing the expected colours use. Failure cases check for a null result, and several also check
// the captured console text or that the outputs were left alone. The DDS tests read the header and
// the pixel data through separate calls.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// Owns the buffer a decoder returns, so a test that stops at a failed ASSERT still frees it. The
// sides start at -7, a value no decode gives, which lets a test see that a failed decode did not
// write them.
struct Block {
  uint8_t* pixels = nullptr;
  int32_t width = -7, height = -7;
  ~Block() { MemoryManager_Free(pixels); }
  // Coordinates are not checked, and pixels and width must come from a successful decode. In a
  // 3-wide image (1, 1) is pixel 1 * 3 + 1 = 4, so the copy starts at byte 16.
  uint32_t At(int32_t x, int32_t y) const {
    uint32_t v;
    std::memcpy(&v, pixels + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
    return v;
  }
};

// ---- GIF ----------------------------------------------------------------------

// A 3 x 3 screen: index 0 (transparent when asked) in the middle, colours around it.
GifLayout Ring() {
  GifLayout s;
  s.screenWidth = s.screenHeight = s.width = s.height = 3;
  // Four colours, so index 1 is red 30, index 2 green 60 and index 3 blue 90. Each uses its own
  // channel, so a wrong index or a wrong average shows up in a different byte.
  s.palette = {0, 0, 0, 30, 0, 0, 0, 60, 0, 0, 0, 90};
  s.indices = {1, 2, 3, 1, 0, 2, 3, 3, 1};
  return s;
}

TEST(GifDecode, TransparencyFromTheLastControlBlock) {
  struct Case {
    const char* name;
    // Each pair is the flag byte and colour index of one control block, written in this order
    // before the image. Bit 0 of the flags says whether the index counts as transparent.
    std::vector<std::pair<uint8_t, uint8_t>> controls;
    int transparent;
  } cases[] = {
      {"no control block", {}, -1},
      {"index 0", {{1, 0}}, 0},
      {"flag bit clear", {{0, 0}}, -1},
      {"last block wins", {{1, 3}, {1, 0}}, 0},
      {"later block without the flag keeps the earlier", {{1, 2}, {0, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifLayout layout = Ring();
    layout.controls = c.controls;
    const Bytes blob = MakeGif(layout);
    Block b;
    b.pixels = ReadGIF(blob.data(), blob.size(), &b.width, &b.height, false, false);
    ASSERT_NE(b.pixels, nullptr);
    ASSERT_EQ(b.width, 3);
    for (int32_t i = 0; i < 9; ++i) {
      const int index = layout.indices[size_t(i)];
      // A transparent value of -1 matches no index, so those cases expect nine opaque pixels.
      const uint32_t alpha = index == c.transparent ? 0 : 255;
      // The colour is compared for transparent pixels too: with the bleed off, index 2 as the
      // transparent one must still give green 60, only with alpha 0.
      EXPECT_EQ(b.At(i % 3, i / 3), Rgba(layout.palette[size_t(index) * 3], layout.palette[size_t(index) * 3 + 1],
                                         layout.palette[size_t(index) * 3 + 2], alpha))
          << "pixel " << i;
    }
  }
}

TEST(GifDecode, BleedAveragesOpaqueNeighbours) {
  GifLayout layout = Ring();
  layout.controls = {{1, 0}};
  const Bytes blob = MakeGif(layout);
  Block b;
  // The last argument turns the bleed on. The centre takes the truncated averages 11, 15 and 33 as
  // its colour while its alpha stays 0.
  b.pixels = ReadGIF(blob.data(), blob.size(), &b.width, &b.height, false, true);
  ASSERT_NE(b.pixels, nullptr);
  // Neighbours: 1, 2, 3, 1, 2, 3, 3, 1 -> red 30 x 3 / 8, green 60 x 2 / 8, blue 90 x 3 / 8.
  EXPECT_EQ(b.At(1, 1), Rgba(90 / 8, 120 / 8, 270 / 8, 0));
  // An opaque pixel keeps its own colour; the averaging must not spread to it.
  EXPECT_EQ(b.At(0, 0), Rgba(30, 0, 0, 255));
}

TEST(GifDecode, PlacementTablesAndInterlace) {
  GifLayout offset;
  offset.screenWidth = 4;
  offset.screenHeight = 3;
  // The 2 x 2 image covers columns 2 to 3 and rows 1 to 2 of the 4 x 3 screen. Its first index
  // lands at (2, 1), and its third, the only 0, at (2, 2).
  offset.left = 2;
  offset.top = 1;
  offset.width = 2;
  offset.height = 2;
  offset.palette = {10, 20, 30, 40, 50, 60};
  offset.indices = {1, 1, 0, 1};
  // The extra images cover the whole screen with index 0. If one of them were drawn, (0, 0) would
  // be opaque 10, 20, 30 instead of 0, so this also checks that only the first image counts.
  offset.extraImages = 2;
  Block placed;
  const Bytes blob = MakeGif(offset);
  placed.pixels = ReadGIF(blob.data(), blob.size(), &placed.width, &placed.height, false, false);
  ASSERT_NE(placed.pixels, nullptr);
  EXPECT_EQ(placed.width, 4);
  EXPECT_EQ(placed.height, 3);
  EXPECT_EQ(placed.At(0, 0), 0u);  // outside the image: transparent black
  EXPECT_EQ(placed.At(2, 1), Rgba(40, 50, 60, 255));
  EXPECT_EQ(placed.At(2, 2), Rgba(10, 20, 30, 255));

  GifLayout local = Ring();
  // The colours now travel in the image's own table and the file has no global one.
  local.globalTable = false;
  local.interlaced = true;
  local.screenHeight = local.height = 9;
  local.indices.clear();
  // Gives row y the single index y % 4. Rows are stored out of order in an interlaced file, row 8
  // coming second, so a decoder that kept the stored order would show index 0 in row 1 where 1 is
  // expected.
  for (int i = 0; i < 27; ++i) local.indices.push_back(uint8_t(i / 3 % 4));
  const Bytes localBlob = MakeGif(local);
  Block fromLocal;
  fromLocal.pixels = ReadGIF(localBlob.data(), localBlob.size(), &fromLocal.width, &fromLocal.height, false, false);
  ASSERT_NE(fromLocal.pixels, nullptr);
  for (int32_t y = 0; y < 9; ++y) {
    const size_t index = size_t(y % 4);
    EXPECT_EQ(fromLocal.At(1, y), Rgba(local.palette[index * 3], local.palette[index * 3 + 1],
                                       local.palette[index * 3 + 2], 255))
        << "row " << y;
  }

  int32_t w = 0, h = 0;
  // The size reported is that of the screen, 4 x 3, not of the 2 x 2 image on it.
  EXPECT_TRUE(GIF_GetSize(blob.data(), blob.size(), &w, &h));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
}

TEST(GifDecode, DamagedFilesFail) {
  const Bytes good = MakeGif(Ring());
  Bytes wideScreen = good;
  wideScreen[6] = 0x01;  // screen width 16,385
  wideScreen[7] = 0x40;
  // The cut at 25 falls right before the image descriptor: 6 bytes of signature, 7 of screen
  // descriptor and 4 x 3 of colour table.
  const Bytes cases[] = {
      Bytes(good.begin(), good.begin() + long(good.size()) - 6),  // no trailer, data cut
      Bytes(good.begin(), good.begin() + 25),                     // header and colour table only
      wideScreen,
  };
  for (const Bytes& blob : cases) {
    // A new capture for each blob, so the exact comparison below also proves that the message is
    // printed once per failure.
    CConsoleCapture capture(PlatformConsole::Debug);
    Block b;
    b.pixels = ReadGIF(blob.data(), blob.size(), &b.width, &b.height, false, true);
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_EQ(b.width, -7);
    EXPECT_EQ(capture.Text(), "ReadGIF :: a GIF error occured\n");
  }
  Block none;
  // Five bytes cannot even hold the six-byte signature.
  EXPECT_EQ(ReadGIF(good.data(), 5, &none.width, &none.height, false, false), nullptr);
}

// ---- JPEG ---------------------------------------------------------------------

TEST(JpegDecode, ComponentLayouts) {
  const Bytes grey = MakeJpeg(8, 8, 1, Bytes(64, 128));
  Block g;
  g.pixels = JPEG_Decode(grey.data(), grey.size(), &g.width, &g.height);
  ASSERT_NE(g.pixels, nullptr);
  EXPECT_EQ(g.width, 8);
  EXPECT_EQ(g.height, 8);
  for (int32_t i = 0; i < 64; ++i) {
    const uint32_t p = g.At(i % 8, i / 8);
    // JPEG is lossy, so the level may be off by one, but the three colour bytes must agree exactly
    // because they come from one sample.
    EXPECT_NEAR(int(p & 0xFF), 128, 1);
    EXPECT_EQ(p & 0xFF, p >> 8 & 0xFF);
    EXPECT_EQ(p & 0xFF, p >> 16 & 0xFF);
    EXPECT_EQ(p >> 24, 255u);
  }

  Bytes cmyk;
  for (int i = 0; i < 64; ++i) cmyk.insert(cmyk.end(), {200, 100, 50, 20});
  const Bytes four = MakeJpeg(8, 8, 4, cmyk);
  Block c;
  c.pixels = JPEG_Decode(four.data(), four.size(), &c.width, &c.height);
  ASSERT_NE(c.pixels, nullptr);
  // The four components come out in stored order without conversion to RGB, so the fourth sits in
  // the byte that holds alpha elsewhere.
  const uint32_t p = c.At(3, 3);
  const int expect[4] = {200, 100, 50, 20};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(int(p >> (8 * k) & 0xFF), expect[k], 2) << "component " << k;

  int32_t w = 0, h = 0;
  EXPECT_TRUE(JPEG_GetSize(four.data(), four.size(), &w, &h));
  EXPECT_EQ(w, 8);
}

TEST(JpegDecode, TruncatedDataEndsWithoutReadingOn) {
  Bytes rgb;
  for (int i = 0; i < 32 * 32; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i * 3), 7});
  const Bytes full = MakeJpeg(32, 32, 3, rgb);
  // The copies are exactly as long as the cut, so a read past it is seen by
  // the sanitizers. Cut in half, the data ends long before the last row: the
  // decode stops there instead of filling the rest.
  const Bytes half(full.begin(), full.begin() + long(full.size()) / 2);
  CConsoleCapture capture(PlatformConsole::Error);
  Block b;
  b.pixels = JPEG_Decode(half.data(), half.size(), &b.width, &b.height);
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_NE(capture.Text().find("JPEG data ends at row"), std::string::npos) << capture.Text();
  // Without only its end marker the image is whole.
  const Bytes noEnd(full.begin(), full.end() - 2);
  // The Block can be used again because the failed decode left it holding null; assigning over
  // live pixels would lose them.
  b.pixels = JPEG_Decode(noEnd.data(), noEnd.size(), &b.width, &b.height);
  ASSERT_NE(b.pixels, nullptr);
  EXPECT_EQ(b.width, 32);
}

TEST(JpegDecode, FatalErrorRaisesOnlyOnTheMainThreadPath) {
  const Bytes bad = {0xFF, 0xD8, 0xFF, 0xD9};  // start and end of image, nothing between
  CConsoleCapture capture(PlatformConsole::Error);
  Block b;
  // Here a failure is reported twice: as an error that MessageOf catches and as the same text with
  // a newline on the error console.
  const std::string message = MessageOf([&] { b.pixels = JPEG_Decode(bad.data(), bad.size(), &b.width, &b.height); });
  EXPECT_NE(message, "(no error)");
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_EQ(capture.Text(), message + "\n");

  // Starts with a non-null pointer and zero sides, so the null and the -1 values checked below can
  // only have come from the callback.
  struct Seen {
    int calls = 0;
    uint8_t* pixels = reinterpret_cast<uint8_t*>(1);
    int32_t w = 0, h = 0;
  } seen;
  const std::string asyncMessage = MessageOf([&] {
    // True means the request was taken, not that the image decoded. No queue is installed in this
    // test, so the callback has already run when the call returns, and the failure reaches it
    // without raising an error.
    EXPECT_TRUE(JPEG_DecodeAsync(
        bad.data(), bad.size(),
        [](uint8_t* pixels, int32_t w, int32_t h, void* user, uint8_t) {
          auto* s = static_cast<Seen*>(user);
          ++s->calls;
          s->pixels = pixels;
          s->w = w;
          s->h = h;
        },
        &seen, false, 0));
  });
  EXPECT_EQ(asyncMessage, "(no error)");
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.pixels, nullptr);
  EXPECT_EQ(seen.w, -1);
  EXPECT_EQ(seen.h, -1);
}

// ---- DDS ----------------------------------------------------------------------

TEST(DdsHeader, AcceptAndRefuseTable) {
  // Builds each case from one acceptable DXT5 header, so a refusal can be blamed on the field the
  // case changes.
  auto headerWith = [](auto change) {
    DdsLayout s;
    s.fourCC = FourCC("DXT5");
    change(s);
    return s;
  };
  // A kind that is still 6 does not mean refusal: the last case is accepted with a format that
  // sets no kind. That is why the answer and the kind are listed separately.
  struct Case {
    const char* name;
    DdsLayout layout;
    bool accepted;
    int32_t kind;  // the kind given in is 6
  } cases[] = {
      {"DXT5", headerWith([](DdsLayout&) {}), true, 5},
      {"header size 123", headerWith([](DdsLayout& s) { s.headerSize = 123; }), false, 6},
      {"format size 31", headerWith([](DdsLayout& s) { s.formatSize = 31; }), false, 6},
      {"flags 4 | 1", headerWith([](DdsLayout& s) { s.formatFlags = 5; }), false, 6},
      {"DXT1", headerWith([](DdsLayout& s) { s.fourCC = FourCC("DXT1"); }), false, 6},
      {"all bits", headerWith([](DdsLayout& s) { s.fourCC = 0xFFFFFFFFu; }), true, 17},
      {"DX10 BC7", headerWith([](DdsLayout& s) { s.fourCC = FourCC("DX10"), s.dxgiFormat = 98, s.mipCount = 9; }), true,
       16},
      {"DX10 other", headerWith([](DdsLayout& s) { s.fourCC = FourCC("DX10"), s.dxgiFormat = 71; }), true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes blob = MakeDds(c.layout);
    int32_t w = 0, h = 0, mips = 0, kind = 6;
    uint32_t extra[2] = {0, 0};
    EXPECT_EQ(DDS_ReadHeader(blob.data(), blob.size(), &w, &h, &mips, &kind, extra), c.accepted);
    EXPECT_EQ(kind, c.kind);
    if (c.accepted) {
      EXPECT_EQ(w, int32_t(c.layout.width));
      EXPECT_EQ(h, int32_t(c.layout.height));
      EXPECT_EQ(mips, int32_t(c.layout.mipCount));
    }
  }
  DdsLayout raw;
  raw.fourCC = 0xFFFFFFFFu;
  raw.reserved0 = 0x11;
  raw.reserved1 = 0x22;
  const Bytes rawBlob = MakeDds(raw);
  // The sides and mip count need no starting value, since the ASSERT below stops the test unless
  // the read succeeds and fills them.
  int32_t w, h, mips, kind = 0;
  uint32_t extra[2] = {0, 0};
  ASSERT_TRUE(DDS_ReadHeader(rawBlob.data(), rawBlob.size(), &w, &h, &mips, &kind, extra));
  EXPECT_EQ(extra[0], 0x11u);
  EXPECT_EQ(extra[1], 0x22u);
  // The array for the two reserved words is optional; null must not make the header fail.
  EXPECT_TRUE(DDS_ReadHeader(rawBlob.data(), rawBlob.size(), &w, &h, &mips, &kind, nullptr));

  // A "DX10" blob too short for its extension is refused.
  DdsLayout dx10;
  dx10.fourCC = FourCC("DX10");
  const Bytes dx10Blob = MakeDds(dx10);
  // A DX10 header ends at byte 148, 20 past the plain one, so 140 bytes hold the basic header but
  // only part of the extension. The 127 below is one byte short of the basic header.
  EXPECT_FALSE(DDS_ReadHeader(dx10Blob.data(), 140, &w, &h, &mips, &kind, nullptr));
  EXPECT_FALSE(DDS_ReadHeader(rawBlob.data(), 127, &w, &h, &mips, &kind, nullptr));
}

TEST(DdsPixels, CopiesEverythingAfterTheHeaders) {
  DdsLayout plain;
  plain.fourCC = FourCC("DXT5");
  plain.data = {1, 2, 3, 4, 5};
  DdsLayout dx10 = plain;
  dx10.fourCC = FourCC("DX10");
  for (const DdsLayout& s : {plain, dx10}) {
    const Bytes blob = MakeDds(s);
    // The copy belongs to the caller and comes without a length. Pixels start at byte 128 for DXT5
    // and 148 for DX10, so a wrong start would not give the same five bytes for both layouts.
    uint8_t* copy = DDS_CopyPixels(blob.data(), blob.size());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy, copy + 5), s.data);
    MemoryManager_Free(copy);
  }
  plain.data.clear();
  const Bytes empty = MakeDds(plain);
  // With 128 bytes there is nothing after the header, and with 100 the header itself is cut short;
  // both answer null instead of a block.
  EXPECT_EQ(DDS_CopyPixels(empty.data(), empty.size()), nullptr);
  EXPECT_EQ(DDS_CopyPixels(empty.data(), 100), nullptr);
}

}  // namespace

}  // namespace gif_jpeg_dds_test
