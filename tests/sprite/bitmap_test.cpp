// CBitmap32, TBitmap and BitmapLoader: construction, the block header,
// conversions with background removal, bleeding and smoothing, and the
// geometry helpers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "engine/sprite/Bitmap.h"
#include "engine/value/MemoryManager.h"

namespace bitmap_test {

namespace {

// Checks the pixel containers by feeding them small hand-written images and reading back single
// pixels or header fields. Bytes enter a TBitmap through MakeTBitmap, which locks it and so makes
// its block: a 52-byte header followed by the rows. CBitmap32 then converts such a bitmap to
// 32-bit pixels with the alpha in the top byte, and the expected values are written out as whole
// pixels. In several tests a pixel's value is its own index, so that a wrong position shows up in
// the result.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t ReadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Rows follow each other without gaps, so (x, y) is at y * width + x: (2, 1) in a bitmap 3 wide is
// index 5. Nothing checks the range; the caller must stay inside a valid bitmap.
uint32_t Pixel(const CBitmap32& b, int32_t x, int32_t y) { return b.Pixels()[size_t(y) * size_t(b.GetWidth()) + x]; }

// A TBitmap of the given format filled row by row from bytes.
std::unique_ptr<TBitmap> MakeTBitmap(uint32_t format, int32_t width, int32_t height, const std::vector<uint8_t>& bytes) {
  auto b = std::make_unique<TBitmap>();
  b->SetFormat(format);
  b->SetWidth(width);
  b->SetHeight(height);
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  uint8_t* first = b->Lock(0, &row, &pitch);
  // Copies all rows in one go, so the bytes must already be laid out at the bitmap's pitch, with
  // no padding: 2 pixels of format 6 take 6 bytes, not 8.
  std::memcpy(first, bytes.data(), bytes.size());
  b->Unlock(first);
  return b;
}

// ---- CBitmap32 construction ------------------------------------------------------

TEST(CBitmap32, ColourConstructor) {
  struct Case {
    int32_t w, h;
    uint32_t colour;
    int32_t expectW, expectH;
    uint32_t expectPixel;
  } cases[] = {
      {0, -5, 0x123456, 1, 1, 0xFF563412},
      {2, 2, 0, 2, 2, 0xFF000000},
      {3, 1, 0x0000FF, 3, 1, 0xFFFF0000},  // red lands in bits 16-23
  };
  // Sizes below 1 become 1, and the colour's outer bytes change places under a full alpha:
  // 0x123456 becomes 0xFF563412.
  for (const Case& c : cases) {
    CBitmap32 b(c.w, c.h, c.colour);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetWidth(), c.expectW);
    EXPECT_EQ(b.GetHeight(), c.expectH);
    EXPECT_EQ(b.ByteSize(), c.expectW * c.expectH * 4);
    for (int32_t i = 0; i < c.expectW * c.expectH; ++i) EXPECT_EQ(b.Pixels()[i], c.expectPixel);
  }
}

TEST(CBitmap32, SubRectangleAndCopy) {
  CBitmap32 source(4, 3, 0);
  // Each pixel holds its own index, so a value read from a part tells where it came from.
  for (int32_t i = 0; i < 12; ++i) source.Pixels()[i] = uint32_t(i);
  CBitmap32 invalid(source, 0, 0, 5, 1);
  struct Case {
    const CBitmap32* from;
    int32_t x, y, w, h;
    bool valid;
  } cases[] = {
      {&source, 1, 1, 3, 2, true},   {&source, 0, 0, 4, 3, true},   {&source, 2, 0, 3, 1, false},
      {&source, 0, 1, 1, 3, false},  {&source, -1, 0, 1, 1, false}, {&source, 0, 0, 0, 1, false},
      {&invalid, 0, 0, 1, 1, false},
  };
  // A rectangle that sticks out is refused, not clipped: x 2 with width 3 ends at 5, past width 4,
  // and y 1 with height 3 ends at 4, past height 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    CBitmap32 sub(*c.from, c.x, c.y, c.w, c.h);
    EXPECT_EQ(sub.IsValid(), c.valid);
    EXPECT_EQ(sub.Pixels() != nullptr, c.valid);
    if (c.valid) {
      EXPECT_EQ(Pixel(sub, 0, 0), uint32_t(c.y * 4 + c.x));
    }
  }
  CBitmap32 sub(source, 1, 1, 3, 2);
  EXPECT_EQ(Pixel(sub, 2, 1), 11u);
  CBitmap32 copy(sub);
  ASSERT_TRUE(copy.IsValid());
  EXPECT_EQ(std::memcmp(copy.Pixels(), sub.Pixels(), size_t(sub.ByteSize())), 0);
  CBitmap32 copyOfInvalid(invalid);
  EXPECT_FALSE(copyOfInvalid.IsValid());
  EXPECT_EQ(copyOfInvalid.ByteSize(), 0);
}

// ---- TBitmap ----------------------------------------------------------------------

TEST(TBitmap, PitchByFormat) {
  // With width 12 the pitch shows the bytes per pixel: 36 / 12 = 3 for format 6 and 48 / 12 = 4
  // for 7 and 9. The format is set after the width, so the pitch must follow a later change of
  // format.
  const std::pair<uint32_t, int32_t> cases[] = {{1, 1}, {2, 6}, {3, 12}, {4, 24}, {5, 24}, {6, 36}, {7, 48}, {9, 48}};
  for (const auto& [format, pitch] : cases) {
    TBitmap b;
    b.SetWidth(12);
    b.SetFormat(format);
    EXPECT_EQ(b.GetPitch(), pitch) << "format " << format;
  }
}

TEST(TBitmap, LockMakesTheBlockWithItsHeader) {
  TBitmap b;
  EXPECT_EQ(b.GetChangeCounter(), -1);
  EXPECT_EQ(b.GetFormat(), 7u);
  b.SetWidth(3);
  b.SetHeight(2);
  // Each setter counts as one change: from -1 the two calls lead to 1.
  EXPECT_EQ(b.GetChangeCounter(), 1);
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  uint8_t* first = b.Lock(1, &row, &pitch);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pitch, 12);
  EXPECT_EQ(row, first + 12);
  EXPECT_EQ(first, b.GetBlock() + 52);
  EXPECT_EQ(b.GetBlockSize(), 52u + 24u);
  // From offset 12 the fields follow the Windows BITMAPINFOHEADER: its size 40, width, height, 1
  // plane, 32 bits per pixel, no compression. 12 + 40 = 52 is where the pixels start, which the
  // field at offset 8 repeats.
  const uint8_t* h = b.GetBlock();
  EXPECT_EQ(ReadU32(h + 8), 52u);
  EXPECT_EQ(ReadU32(h + 12), 40u);
  EXPECT_EQ(ReadU32(h + 16), 3u);
  EXPECT_EQ(ReadU32(h + 20), 2u);
  EXPECT_EQ(ReadU16(h + 24), 1u);
  EXPECT_EQ(ReadU16(h + 26), 32u);
  EXPECT_EQ(ReadU32(h + 28), 0u);
  // A second lock keeps the block; growing the bitmap replaces it.
  uint8_t* again = b.Lock(0, &row, &pitch);
  EXPECT_EQ(again, first);
  b.SetHeight(50);
  EXPECT_NE(b.Lock(0, &row, &pitch), nullptr);
  EXPECT_GE(b.GetBlockSize(), 52u + 12u * 50u);
  b.Free();
  EXPECT_EQ(b.GetBlock(), nullptr);
}

// Uses the engine's allocator because a bitmap that accepts the block takes it over. After a
// refusal the block still belongs to the caller, who must free it.
uint8_t* BlockWithHeader(int32_t width, int32_t height, uint32_t extra = 0) {
  const uint32_t size = 52 + uint32_t(width * height * 4) + extra;
  auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(size, __FILE__, __LINE__, true));
  Bitmap_WriteHeader(block, width, height, 32);
  return block;
}

TEST(TBitmap, AttachChecksTheBlock) {
  struct Case {
    const char* name;
    int32_t width, height;
    uint32_t sizeDelta;  // subtracted from 52 + 4wh
    bool accepted;
  } cases[] = {
      {"exact", 3, 2, 0, true},
      {"one byte short", 3, 2, 1, false},
      {"empty image", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t* block = BlockWithHeader(c.width, c.height);
    TBitmap b;
    const int32_t pitch = b.Attach(block, 52 + uint32_t(c.width * c.height * 4) - c.sizeDelta);
    // Success is a pitch of 0 or more, not above 0: the empty image is accepted with pitch 0.
    EXPECT_EQ(pitch >= 0, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(pitch, 4 * c.width);
      EXPECT_EQ(b.GetWidth(), c.width);
      EXPECT_EQ(b.GetHeight(), c.height);
      EXPECT_EQ(b.GetPixels(), block + 52);
    } else {
      MemoryManager_Free(block);
    }
  }
  uint8_t* negative = BlockWithHeader(1, 1);
  std::memset(negative + 20, 0xFF, 4);  // height -1
  TBitmap b;
  // 56 is the right size for 1 x 1 (52 + 4), so the negative height is the only reason to refuse.
  EXPECT_EQ(b.Attach(negative, 56), -1);
  EXPECT_EQ(b.Attach(nullptr, 100), -1);
  EXPECT_EQ(b.Attach(negative, 40), -1);
  MemoryManager_Free(negative);
}

TEST(TBitmap, AssignCopiesTheBlockAndTakesTheHeaderDepth) {
  auto source = MakeTBitmap(6, 2, 1, {1, 2, 3, 4, 5, 6});
  TBitmap copy;
  copy.Assign(source.get());
  EXPECT_EQ(copy.GetFormat(), 6u);
  EXPECT_EQ(copy.GetWidth(), 2);
  EXPECT_EQ(copy.GetPitch(), 6);
  ASSERT_NE(copy.GetPixels(), nullptr);
  EXPECT_NE(copy.GetBlock(), source->GetBlock());
  EXPECT_EQ(std::memcmp(copy.GetPixels(), source->GetPixels(), 6), 0);

  copy.Assign(&copy);  // from itself: the pixels survive
  ASSERT_NE(copy.GetPixels(), nullptr);
  EXPECT_EQ(copy.GetPixels()[5], 6);

  TBitmap empty;
  empty.SetWidth(4);
  const int32_t before = copy.GetChangeCounter();
  // The source has a width but no block. The copy must drop its old pixels, take the width and
  // count the whole assignment as one change.
  copy.Assign(&empty);
  EXPECT_EQ(copy.GetBlock(), nullptr);
  EXPECT_EQ(copy.GetWidth(), 4);
  EXPECT_EQ(copy.GetChangeCounter(), before + 1);
}

TEST(BitmapLoader, OneFrameCopiedPerCall) {
  const std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
  BitmapLoader loader(rgba.data(), 2, 1);
  EXPECT_FALSE(loader.IsMultiFrame());
  EXPECT_EQ(loader.GetFrameCount(), 1);
  EXPECT_EQ(loader.CreateFrameBitmap(1), nullptr);
  EXPECT_EQ(loader.CreateFrameBitmap(-1), nullptr);
  // Each call makes a new bitmap that the caller owns, even for the same frame, so the two blocks
  // must differ.
  std::unique_ptr<IBitmap> a(loader.CreateFrameBitmap(0));
  std::unique_ptr<IBitmap> b(loader.CreateFrameBitmap(0));
  ASSERT_NE(a, nullptr);
  auto* ta = static_cast<TBitmap*>(a.get());
  auto* tb = static_cast<TBitmap*>(b.get());
  EXPECT_NE(ta->GetBlock(), tb->GetBlock());
  EXPECT_EQ(ta->GetFormat(), 7u);
  EXPECT_EQ(ta->GetWidth(), 2);
  EXPECT_EQ(std::memcmp(ta->GetPixels(), rgba.data(), 8), 0);
}

// ---- conversions -------------------------------------------------------------------

// 24-bit rows of 3-byte pixels; K is the key colour (bottom-left), O others.
constexpr uint8_t K[3] = {9, 9, 9};

// Flattens the pixels in the order given; the caller lists them row by row, so the bottom-left key
// pixel is the first of the last row.
std::vector<uint8_t> Rgb24(std::initializer_list<std::array<uint8_t, 3>> pixels) {
  std::vector<uint8_t> out;
  for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(CBitmap32Convert, OpaqueConversionWithoutPostProcessing) {
  auto source = MakeTBitmap(6, 2, 1, {1, 2, 3, 4, 5, 6});
  CBitmap32 b(source.get(), false, true);
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(Pixel(b, 0, 0), 0xFF030201u);
  EXPECT_EQ(Pixel(b, 1, 0), 0xFF060504u);
  // 32-bit source: its alpha is dropped.
  auto source32 = MakeTBitmap(7, 1, 1, {1, 2, 3, 0});
  CBitmap32 b32(source32.get(), false, false);
  EXPECT_EQ(Pixel(b32, 0, 0), 0xFF030201u);
  // Another depth is read through a copy whose depth comes from the header.
  source32->SetFormat(3);
  CBitmap32 fromHeader(source32.get(), false, false);
  ASSERT_TRUE(fromHeader.IsValid());
  EXPECT_EQ(Pixel(fromHeader, 0, 0), 0xFF030201u);
  auto eightBit = MakeTBitmap(3, 4, 1, {1, 2, 3, 4});
  CBitmap32 refused(eightBit.get(), false, false);
  // Here the header itself says 8 bits, so the detour through the copy does not help and the
  // result is invalid.
  EXPECT_FALSE(refused.IsValid());
}

TEST(CBitmap32Convert, BackgroundRemovalAndBleeding) {
  const std::array<uint8_t, 3> o1{10, 0, 0}, o2{20, 0, 0}, o3{30, 0, 0}, k{K[0], K[1], K[2]};
  // A removed pixel with no opaque neighbour left, right, above or below keeps the key colour,
  // with alpha 0. Diagonals do not count: in the second case (0, 0) keeps it although (1, 1) is
  // opaque.
  constexpr uint32_t kKey = 0x00090909;
  struct Case {
    const char* name;
    int32_t w, h;
    std::vector<uint8_t> rgb;
    std::vector<uint32_t> expect;  // row by row
  } cases[] = {
      // Row 0: O1 K K O2, row 1: K O3 K K. (2, 0) and (3, 1) sit next to a
      // bled pixel, which is no source: they take the next neighbour.
      {"left, then right, then above", 4, 2, Rgb24({o1, k, k, o2, k, o3, k, k}),
       {0xFF00000A, 0x0A, 0x14, 0xFF000014, 0x1E, 0xFF00001E, 0x1E, 0x14}},
      {"below", 3, 2, Rgb24({k, k, k, k, o1, k}), {kKey, 0x0A, kKey, 0x0A, 0xFF00000A, 0x0A}},
      {"above; none keeps its colour", 3, 2, Rgb24({k, o2, k, k, k, k}), {0x14, 0xFF000014, 0x14, kKey, 0x14, kKey}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = MakeTBitmap(6, c.w, c.h, c.rgb);
    CBitmap32 b(source.get(), true, false);
    ASSERT_TRUE(b.IsValid());
    for (int32_t i = 0; i < c.w * c.h; ++i) EXPECT_EQ(b.Pixels()[i], c.expect[size_t(i)]) << "pixel " << i;
  }
}

TEST(CBitmap32Convert, SmoothingTakes32PerTransparentNeighbour) {
  // Row 0: K K O   Row 1: K O O
  const std::array<uint8_t, 3> o{50, 60, 70}, k{K[0], K[1], K[2]};
  auto source = MakeTBitmap(6, 3, 2, Rgb24({k, k, o, k, o, o}));
  CBitmap32 b(source.get(), true, true);
  ASSERT_TRUE(b.IsValid());
  // Diagonal neighbours count here, unlike in bleeding: (1, 1) touches (0, 0), (1, 0) and (0, 1),
  // so it loses 3 * 32 = 96. (2, 1) loses its 32 only through the diagonal (1, 0).
  EXPECT_EQ(Pixel(b, 1, 1) >> 24, 255u - 96u);  // three transparent neighbours
  EXPECT_EQ(Pixel(b, 2, 0) >> 24, 255u - 32u);
  EXPECT_EQ(Pixel(b, 2, 1) >> 24, 255u - 32u);
  EXPECT_EQ(Pixel(b, 0, 0) >> 24, 0u);
  // Without remove background nothing is smoothed.
  CBitmap32 plain(source.get(), false, true);
  EXPECT_EQ(Pixel(plain, 1, 1) >> 24, 255u);
}

TEST(CBitmap32Convert, KeepAlphaCopiesThirtyTwoBitRows) {
  auto source = MakeTBitmap(7, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  CBitmap32 b(source.get(), false, false, true);
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(Pixel(b, 0, 0), 0x04030201u);
  EXPECT_EQ(Pixel(b, 1, 0), 0x08070605u);
  auto rgb = MakeTBitmap(6, 1, 1, {1, 2, 3});
  CBitmap32 refused(rgb.get(), false, false, true);
  EXPECT_FALSE(refused.IsValid());
  CBitmap32 opaque(source.get(), false, false, false);
  EXPECT_EQ(Pixel(opaque, 1, 0), 0xFF070605u);
}

// ---- geometry ----------------------------------------------------------------------

TEST(CBitmap32Geometry, OpaqueBounds) {
  CBitmap32 b(8, 8, 0);
  for (int32_t i = 0; i < 64; ++i) b.Pixels()[i] = 0x00FFFFFF;
  float l = -1, t = -1, r = -1, bottom = -1;
  b.GetOpaqueBounds(&l, &t, &r, &bottom);
  EXPECT_EQ((std::array<float, 4>{l, t, r, bottom}), (std::array<float, 4>{0, 0, 0, 0}));
  b.Pixels()[5 * 8 + 3] = 0x01000000;
  b.GetOpaqueBounds(&l, &t, &r, &bottom);
  // Both ends are inclusive: a single pixel gives right equal to left. An alpha of 1 is already
  // enough to count.
  EXPECT_EQ((std::array<float, 4>{l, t, r, bottom}), (std::array<float, 4>{3, 5, 3, 5}));
  b.Pixels()[1 * 8 + 6] = 0xFF000000;
  b.GetOpaqueBounds(&l, &t, &r, &bottom);
  EXPECT_EQ((std::array<float, 4>{l, t, r, bottom}), (std::array<float, 4>{3, 1, 6, 5}));
}

TEST(CBitmap32Geometry, ResizeTakesTheNearestPixelTowardTheOrigin) {
  CBitmap32 b(20, 20, 0);
  for (int32_t i = 0; i < 400; ++i) b.Pixels()[i] = uint32_t(i);
  b.Resize(10, 10);
  EXPECT_EQ(b.GetWidth(), 10);
  EXPECT_EQ(b.ByteSize(), 400);
  // Halving steps by 2: (1, 1) takes the old (2, 2), index 2 * 20 + 2 = 42.
  EXPECT_EQ(Pixel(b, 1, 1), uint32_t(2 * 20 + 2));
  EXPECT_EQ(Pixel(b, 9, 9), uint32_t(18 * 20 + 18));
  b.Resize(30, 5);
  EXPECT_EQ(Pixel(b, 29, 4), uint32_t(16 * 20 + 18));  // old (9, 8), first (18, 16)
  b.Resize(0, 5);  // refused
  EXPECT_EQ(b.GetWidth(), 30);
}

TEST(CBitmap32Geometry, ToTBitmapAndAlphaFromBitmap) {
  CBitmap32 b(2, 2, 0);
  b.Pixels()[3] = 0x80112233;
  std::unique_ptr<TBitmap> t(b.ToTBitmap());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetFormat(), 7u);
  EXPECT_EQ(ReadU32(t->GetPixels() + 12), 0x80112233u);

  CBitmap32 mask(1, 2, 0);
  mask.Pixels()[0] = 0xFF0A141E;  // (30 + 20 + 10) / 3 = 20
  mask.Pixels()[1] = 0x00FFFFFF;  // 255: the pixel's own alpha is smaller
  b.Pixels()[2] = 0x40000000;
  b.SetAlphaFromBitmap(&mask);
  // The result is the smaller of the pixel's own alpha 255 and the mask's grey 20, which is 0x14.
  // The mask's alpha plays no part: the second mask pixel has alpha 0 and still counts as 255.
  EXPECT_EQ(Pixel(b, 0, 0), 0x14000000u);
  EXPECT_EQ(Pixel(b, 0, 1), 0x40000000u);
  EXPECT_EQ(Pixel(b, 1, 0), 0xFF000000u);  // outside the overlap
  b.SetAlphaFromBitmap(nullptr);
}

}  // namespace

}  // namespace bitmap_test
