// The builder's placeholder art: frames that show their name and number,
// identity lookup strips, seeded noise, FreeType glyph frames and the packer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/databuild/DataBuildArt.h"

namespace databuild_art_test {

uint32_t Pixel(const ArtImage& img, int32_t x, int32_t y) {
  const uint8_t* p = img.rgba.data() + (size_t(y) * size_t(img.width) + size_t(x)) * 4;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(PlaceholderArt, FramesShowBorderNumberOriginAndNameColour) {
  const ArtImage a = Art_Frame("spr_a", 16, 12, 7, 10, 9, -1);
  ASSERT_EQ(a.rgba.size(), 16u * 12u * 4u);
  EXPECT_EQ(Pixel(a, 0, 0), 0xFF000000u);    // border
  EXPECT_EQ(Pixel(a, 15, 11), 0xFF000000u);  // border
  EXPECT_EQ(Pixel(a, 10, 9), 0xFF0000FFu);   // origin, marked red
  // The digit 7's top row is three lit pixels at (2..4, 2).
  for (int32_t x = 2; x <= 4; ++x) EXPECT_EQ(Pixel(a, x, 2), 0xFFFFFFFFu) << x;
  const uint32_t fill = Pixel(a, 8, 8);
  EXPECT_EQ(Pixel(Art_Frame("spr_a", 16, 12, 0, 0, 0, -1), 8, 8), fill) << "same name, same colour";
  EXPECT_NE(Pixel(Art_Frame("spr_b", 16, 12, 7, 10, 9, -1), 8, 8), fill) << "another name, another colour";
  // A flat frame is only its colour (0xBBGGRR).
  const ArtImage flat = Art_Frame("spr_terrain", 4, 4, 3, 0, 0, 0x123456);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(Pixel(flat, x, y), 0xFF123456u);
  // A clear inside keeps the border, number and origin, and shows through
  // everywhere else.
  const ArtImage glass = Art_Frame("spr_a", 16, 12, 7, 10, 9, -1, true);
  EXPECT_EQ(Pixel(glass, 0, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(glass, 10, 9), 0xFF0000FFu);
  EXPECT_EQ(Pixel(glass, 3, 2), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(glass, 8, 8) >> 24, 0u);
}

TEST(PlaceholderArt, LookupStripIsIdentityUnlessTinted) {
  const ArtImage lut = Art_LutStrip(16 * 16, 16, 0xFFFFFF);
  EXPECT_EQ(Pixel(lut, 0, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(lut, 15, 0), 0xFF0000FFu);       // red ramps along a slice
  EXPECT_EQ(Pixel(lut, 0, 15), 0xFF00FF00u);       // green down the strip
  EXPECT_EQ(Pixel(lut, 15 * 16, 0), 0xFFFF0000u);  // blue by slice
  EXPECT_EQ(Pixel(lut, 16 * 16 - 1, 15), 0xFFFFFFFFu);
  const ArtImage tinted = Art_LutStrip(16 * 16, 16, 0xFF8000);  // 0xRRGGBB: no blue
  EXPECT_EQ(Pixel(tinted, 16 * 16 - 1, 15), 0xFF0080FFu);
}

TEST(PlaceholderArt, NoiseIsSeeded) {
  EXPECT_EQ(Art_Noise(8, 8, 3).rgba, Art_Noise(8, 8, 3).rgba);
  EXPECT_NE(Art_Noise(8, 8, 3).rgba, Art_Noise(8, 8, 4).rgba);
}

TEST(PlaceholderArt, GlyphFramesCarryInk) {
  ArtFonts fonts("/usr/share/fonts/truetype/dejavu");
  ArtImage a;
  std::string error;
  ASSERT_TRUE(fonts.GlyphFrame("DejaVuSans", 'A', 10, 12, &a, &error)) << error;
  int32_t ink = 0;
  for (size_t i = 3; i < a.rgba.size(); i += 4) ink += a.rgba[i] > 128;
  EXPECT_GT(ink, 5);
  EXPECT_FALSE(fonts.GlyphFrame("NoSuchFace", 'A', 10, 12, &a, &error));
  EXPECT_NE(error.find("NoSuchFace"), std::string::npos);
}

TEST(PlaceholderArt, PackerPlacesWithoutOverlapAndOpensPages) {
  std::vector<ArtImage> images;
  for (int32_t i = 0; i < 60; ++i) {
    ArtImage img;
    img.width = 5 + (i * 7) % 23;
    img.height = 3 + (i * 11) % 29;
    images.push_back(img);
  }
  std::vector<const ArtImage*> ptrs;
  for (const ArtImage& img : images) ptrs.push_back(&img);
  std::vector<ArtPlacement> at;
  int32_t pages = 0;
  std::string error;
  ASSERT_TRUE(Art_Pack(ptrs, 64, &at, &pages, &error)) << error;
  EXPECT_GT(pages, 1);
  for (size_t i = 0; i < images.size(); ++i) {
    EXPECT_LE(at[i].x + images[i].width, 64);
    EXPECT_LE(at[i].y + images[i].height, 64);
    for (size_t j = 0; j < i; ++j) {
      if (at[i].page != at[j].page) continue;
      const bool apart = at[i].x + images[i].width <= at[j].x || at[j].x + images[j].width <= at[i].x ||
                         at[i].y + images[i].height <= at[j].y || at[j].y + images[j].height <= at[i].y;
      EXPECT_TRUE(apart) << i << " meets " << j;
    }
  }
  ArtImage big;
  big.width = 65;
  big.height = 1;
  EXPECT_FALSE(Art_Pack({&big}, 64, &at, &pages, &error));
  EXPECT_NE(error.find("65x1"), std::string::npos);
}

// A frame a 3D scene textures from 0 to 1 sits alone on a page of its own
// size; the others share the pages before it.
TEST(PlaceholderArt, AnImageOfItsOwnPageFillsThatPageExactly) {
  std::vector<ArtImage> images(3);
  images[0].width = 10, images[0].height = 6;
  images[1].width = 16, images[1].height = 8;
  images[2].width = 12, images[2].height = 4;
  for (ArtImage& img : images) img.rgba.assign(size_t(img.width) * size_t(img.height) * 4, 0xFF);
  const std::vector<const ArtImage*> ptrs = {&images[0], &images[1], &images[2]};
  const std::vector<bool> own = {false, true, false};
  std::vector<ArtPlacement> at;
  int32_t pages = 0;
  std::string error;
  ASSERT_TRUE(Art_Pack(ptrs, 64, &at, &pages, &error, &own)) << error;
  ASSERT_EQ(pages, 2);
  EXPECT_EQ(at[0].page, 0);
  EXPECT_EQ(at[2].page, 0);
  EXPECT_EQ(at[1].page, 1);
  EXPECT_EQ(at[1].x, 0);
  EXPECT_EQ(at[1].y, 0);
  const std::vector<ArtImage> composed = Art_ComposePages(ptrs, at, pages, 64, &own);
  ASSERT_EQ(composed.size(), 2u);
  EXPECT_EQ(composed[0].width, 64);
  EXPECT_EQ(composed[1].width, 16);
  EXPECT_EQ(composed[1].height, 8);
  EXPECT_EQ(composed[1].rgba, images[1].rgba);
}

}  // namespace databuild_art_test
