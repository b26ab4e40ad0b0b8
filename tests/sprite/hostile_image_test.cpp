// Images built to cost far more than their bytes: headers that claim more
// pixels than the budget are refused before anything is allocated, data that
// ends long before the pixels its header claims stops the decode at once,
// and a decoded image becomes the sprite's frame in the block it was decoded
// into.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/platform/Console.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"
#include "tests/sprite/image_fixtures.h"

namespace hostile_image_test {

namespace {

void PutBE16(Bytes& b, size_t at, int32_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void PutLE16(Bytes& b, size_t at, int32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A small JPEG whose frame header claims width x height.
Bytes JpegClaiming(int32_t width, int32_t height) {
  Bytes rgb;
  for (int i = 0; i < 64 * 64; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i * 7), uint8_t(i * 13)});
  Bytes jpeg = MakeJpeg(64, 64, 3, rgb);
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      PutBE16(jpeg, i + 5, height);
      PutBE16(jpeg, i + 7, width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no baseline frame header";
  return jpeg;
}

// A 16 x 16 GIF whose screen and first image claim width x height.
Bytes GifClaiming(int32_t width, int32_t height) {
  GifLayout layout;
  layout.screenWidth = layout.width = 16;
  layout.screenHeight = layout.height = 16;
  layout.palette = {0, 0, 0, 255, 255, 255};
  layout.indices = Bytes(256, 1);
  Bytes gif = MakeGif(layout);
  PutLE16(gif, 6, width);
  PutLE16(gif, 8, height);
  const size_t image = 13 + 6;  // after the header, screen and a two-colour table
  EXPECT_EQ(gif[image], ',');
  PutLE16(gif, image + 5, width);
  PutLE16(gif, image + 7, height);
  return gif;
}

// A PNG whose header claims width x height (its checksum made right again).
Bytes PngClaiming(int32_t width, int32_t height) {
  Bytes png = MakeRgbaPng(2, 2, Bytes(16, 0x80));
  const size_t ihdr = 8 + 4;  // the chunk's type, after the signature and length
  for (int k = 0; k < 4; ++k) {
    png[ihdr + 4 + size_t(k)] = uint8_t(uint32_t(width) >> (24 - 8 * k));
    png[ihdr + 8 + size_t(k)] = uint8_t(uint32_t(height) >> (24 - 8 * k));
  }
  const uint32_t crc = uint32_t(crc32(0, png.data() + ihdr, 17));
  for (int k = 0; k < 4; ++k) png[ihdr + 17 + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
  return png;
}

uint8_t* DecodePng(const Bytes& b, int32_t* w, int32_t* h) {
  uint8_t* pixels = nullptr;
  if (!ReadPNG(b.data(), b.size(), &pixels, w, h)) {
    MemoryManager_Free(pixels);
    return nullptr;
  }
  return pixels;
}

TEST(HostileImageTest, BombsAreRefusedBeforeTheirPixels) {
  using Decoder = std::function<uint8_t*(const Bytes&, int32_t*, int32_t*)>;
  const Decoder jpeg = [](const Bytes& b, int32_t* w, int32_t* h) {
    return JPEG_DecodeQuiet(b.data(), b.size(), w, h);
  };
  const Decoder gif = [](const Bytes& b, int32_t* w, int32_t* h) {
    return ReadGIF(b.data(), b.size(), w, h, false, true);
  };
  const std::string budget = "pixels refused: more than 67108864 pixels";
  struct Case {
    const char* what;
    Bytes blob;
    Decoder decode;
    const char* said;  // on the error console; null: the image decodes
  };
  const Case cases[] = {
      {"JPEG claiming 16384 x 16384", JpegClaiming(16384, 16384), jpeg, budget.c_str()},
      {"JPEG claiming 8192 x 8193", JpegClaiming(8192, 8193), jpeg, budget.c_str()},
      {"JPEG of 64 x 64 blocks claiming 4096 x 4096", JpegClaiming(4096, 4096), jpeg, "JPEG data ends at row"},
      {"JPEG as written", JpegClaiming(64, 64), jpeg, nullptr},
      {"GIF screen of 16384 x 16384", GifClaiming(16384, 16384), gif, budget.c_str()},
      {"GIF image of 8192 x 8192 in a few bytes", GifClaiming(8192, 8192), gif, "GIF data ends long before"},
      {"GIF as written", GifClaiming(16, 16), gif, nullptr},
      {"PNG claiming 16384 x 16384", PngClaiming(16384, 16384), DecodePng, budget.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CConsoleCapture errors(PlatformConsole::Error);
    const int64_t peakBefore = MemoryManager_PeakBytes();
    int32_t w = -1, h = -1;
    uint8_t* pixels = c.decode(c.blob, &w, &h);
    if (c.said == nullptr) {
      EXPECT_NE(pixels, nullptr);
    } else {
      EXPECT_EQ(pixels, nullptr);
      EXPECT_NE(errors.Text().find(c.said), std::string::npos) << errors.Text();
      // Past the budget nothing is allocated for the claimed pixels.
      if (c.said == budget.c_str()) {
        EXPECT_LT(MemoryManager_PeakBytes() - peakBefore, int64_t(1) << 20);
      }
    }
    MemoryManager_Free(pixels);
  }
}

// The decoded block is converted in place and kept as the frame: no copy
// of the pixels is made on the way, with or without the alpha kept.
TEST(HostileImageTest, TheDecodedBlockBecomesTheFrame) {
  Sprite_Init();
  for (const bool keepAlpha : {false, true}) {
    SCOPED_TRACE(keepAlpha ? "alpha kept" : "opaque");
    auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(4 * 3 * 2, __FILE__, __LINE__, false));
    for (int i = 0; i < 6; ++i) {
      const uint8_t pixel[4] = {uint8_t(10 + i), 20, 30, uint8_t(i == 0 ? 0 : 128)};
      std::memcpy(block + 4 * i, pixel, 4);
    }
    const int32_t index = Sprite_NewEmpty();
    CSprite* s = Sprite_Get(index);
    ASSERT_TRUE(s->LoadFromPixels(block, 3, 2, 1, 0, false, false, 0, 0, keepAlpha));
    ASSERT_EQ(s->bitmapCount, 1);
    EXPECT_EQ(static_cast<void*>(s->bitmaps[0]->Pixels()), static_cast<void*>(block));
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->bitmaps[0]->Pixels()[1], (keepAlpha ? 0x80000000u : 0xFF000000u) | 30u << 16 | 20u << 8 | 11u);
    EXPECT_EQ(s->bitmaps[0]->Pixels()[0] >> 24, keepAlpha ? 0u : 0xFFu);
  }
  // A strip of several frames is cut from the block, which is then freed.
  auto* strip = static_cast<uint8_t*>(MemoryManager_Allocate(4 * 4 * 1, __FILE__, __LINE__, true));
  CSprite* s = Sprite_Get(Sprite_NewEmpty());
  ASSERT_TRUE(s->LoadFromPixels(strip, 4, 1, 2, 0, false, false, 0, 0, true));
  ASSERT_EQ(s->bitmapCount, 2);
  EXPECT_EQ(s->bitmaps[0]->GetWidth(), 2);
  // Sides the bitmap cannot hold free the block and load no frame.
  auto* bad = static_cast<uint8_t*>(MemoryManager_Allocate(16, __FILE__, __LINE__, true));
  s = Sprite_Get(Sprite_NewEmpty());
  ASSERT_TRUE(s->LoadFromPixels(bad, 0, 1, 1, 0, false, false, 0, 0, true));
  EXPECT_EQ(s->bitmapCount, 0);
  Sprite_FreeAll();
  Textures_FreeAll();
}

}  // namespace

}  // namespace hostile_image_test
