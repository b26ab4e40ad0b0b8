// The built-in image block's bounds, and the texture code asking them before
// it frees a texture's source data.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/DebugFontPicture.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/ImageBlock.h"
#include "tests/debug/debug_fixture.h"

namespace image_block_test {

using ImageBlockTest = DebugFixture;

int32_t BlockInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

TEST_F(ImageBlockTest, BoundsRunFromTheStartOverTheHeaderAndEveryImage) {
  // Making any texture from the table registers the block.
  GPUTexture* texture = EmbeddedImage_Load(1);
  ASSERT_NE(texture, nullptr);
  FreeD3DTexture(texture);
  const uint8_t* start = ImageBlock_Start();
  ASSERT_NE(start, nullptr);
  const int32_t count = BlockInt(start);
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += BlockInt(start + 4 + 8 * i);
  ASSERT_EQ(ImageBlock_Bytes(), 4 + 8 * count + sum);
  EXPECT_TRUE(ImageBlock_Contains(start));
  EXPECT_FALSE(ImageBlock_Contains(start - 1));
  EXPECT_FALSE(ImageBlock_Contains(start + ImageBlock_Bytes()));
  EXPECT_FALSE(ImageBlock_Contains(nullptr));
  // The last image's last byte lies past start + the sum of the sizes, and
  // is still inside.
  EXPECT_TRUE(ImageBlock_Contains(start + sum));
  EXPECT_TRUE(ImageBlock_Contains(start + ImageBlock_Bytes() - 1));
  // A second registration changes nothing.
  const uint8_t other[4] = {};
  ImageBlock_Register(other);
  EXPECT_EQ(ImageBlock_Start(), start);
}

TEST_F(ImageBlockTest, FreeingABuiltInImageTextureLeavesTheBlock) {
  GPUTexture* font = EmbeddedImage_Load(kDebugFontImage);
  ASSERT_NE(font, nullptr);
  const uint8_t* image = font->image;
  ASSERT_TRUE(ImageBlock_Contains(image));
  EXPECT_EQ(font->width, kDebugFontPictureWidth);
  EXPECT_EQ(font->height, kDebugFontPictureHeight);
  // Freeing the block's bytes would be a bad free under the sanitizer.
  FreeD3DTexture(font);
  EXPECT_EQ(image[0], 0x89);  // still the PNG signature
}

}  // namespace image_block_test
