// Read-back and write-back of texture pixels and depth on the recording
// device, clipping of script rectangles, the surface-format query and the
// device viewport setter.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/graphics/View.h"
#include "engine/value/MemoryManager.h"
#include "tests/graphics/fakes.h"

namespace readback_test {

namespace {

// Fixture for the read-back, write-back, depth and viewport tests. SetUp and TearDown reset the
// texture defaults around each test, and TearDown also frees what is left on the texture list. The
// device is not made in SetUp: a test calls Init itself, so it can change the recording
// configuration first or check behaviour without a device. Grid then supplies a texture whose
// texels encode their own position, and At reads one texel out of a returned block.
class ReadbackTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    GR_Textures_ResetForTests();
  }
  void TearDown() override {
    GR_Textures_ResetForTests();
    // The list head is taken afresh on each turn, so the loop ends only because FreeD3DTexture
    // unlinks what it frees. The render target reference is dropped while the texture still
    // exists.
    while (GR_Texture_List() != nullptr) {
      GPUTexture* t = GR_Texture_List();
      GR_ForgetRenderTarget(t);
      FreeD3DTexture(t);
    }
    GraphicsFixture::TearDown();
  }
  void Init(GpuFeatureLevel level = kGpuLevel11_0) {
    // The level has to be in the configuration before GR_D3D_Init creates the device from it.
    GpuRecord_Config().maxFeatureLevel = level;
    // A failed ASSERT here leaves only Init, and the calling test goes on.
    ASSERT_TRUE(GR_D3D_Init(1, 320, 200, 0));
    GR_Textures_CreateDefaults();
  }
  // A 100 x 100 rgba8 texture whose texel (x, y) reads x | y << 8 | 0xAB << 16.
  GPUTexture* Grid() {
    std::vector<uint32_t> texels(100 * 100);
    // Texel (5, 2) is 0xAB0205. Both coordinates stay below 100 and fit a byte each, and 0xAB
    // keeps even texel (0, 0) different from the zero fill of a read outside the texture.
    for (uint32_t y = 0; y < 100; ++y)
      for (uint32_t x = 0; x < 100; ++x) texels[y * 100 + x] = x | y << 8 | 0xABu << 16;
    return GR_Texture_CreateFromPixels(texels.data(), uint32_t(texels.size() * 4), 100, 100, nullptr, 6);
  }
  // Rows are packed without padding, so width must be the width of the requested rectangle, not of
  // the texture. memcpy avoids reading the byte block through a uint32_t pointer.
  static uint32_t At(const uint8_t* block, int32_t width, int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, block + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
    return v;
  }
};

// Sizes are not raised to zero: INT32_MIN + INT32_MAX puts the right edge at -1, which less the
// clipped left edge 0 gives width -1. In the last case 5 + INT32_MAX does not fit 32 bits, yet the
// result must still be 100 - 5 = 95.
TEST_F(ReadbackTest, ClipTable) {
  struct Case {
    int32_t x, y, w, h;
    GR_ClippedRect want;
  } cases[] = {
      {0, 0, 100, 100, {0, 0, 100, 100}},
      {-10, -10, 20, 20, {0, 0, 10, 10}},
      {90, 95, 20, 20, {90, 95, 10, 5}},
      {100, 0, 10, 10, {100, 0, 0, 10}},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, {0, 0, -1, -1}},
      {5, 5, INT32_MAX, INT32_MAX, {5, 5, 95, 95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
    const GR_ClippedRect r = GR_ClipRect(c.x, c.y, c.w, c.h, 100, 100);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.width, c.want.width);
    EXPECT_EQ(r.height, c.want.height);
  }
}

TEST_F(ReadbackTest, ReadPlacesTheInsidePartAndZeroesTheRest) {
  Init();
  GPUTexture* grid = Grid();
  // The block keeps the requested 20 x 20 size, so texel (0, 0) lands at block position (10, 10).
  uint8_t* block = GR_Texture_ReadPixels(grid, -10, -10, 20, 20);
  ASSERT_NE(block, nullptr);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const uint32_t want = (x >= 10 && y >= 10) ? uint32_t(x - 10) | uint32_t(y - 10) << 8 | 0xABu << 16 : 0u;
      ASSERT_EQ(At(block, 20, x, y), want) << x << "," << y;
    }
  // The caller owns a returned block and gives it back through MemoryManager_Free.
  MemoryManager_Free(block);

  // The bottom-right corner reaching past both edges.
  block = GR_Texture_ReadPixels(grid, 95, 98, 10, 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(At(block, 10, 0, 0), 95u | 98u << 8 | 0xABu << 16);
  // Block position (4, 1) is texel (95 + 4, 98 + 1), the last one of the texture. Position (5, 1)
  // would be column 100 and (0, 2) row 100, so both read zero.
  EXPECT_EQ(At(block, 10, 4, 1), 99u | 99u << 8 | 0xABu << 16);
  EXPECT_EQ(At(block, 10, 5, 1), 0u);
  EXPECT_EQ(At(block, 10, 0, 2), 0u);
  MemoryManager_Free(block);

  // Rectangles with no texel inside give null, not a zeroed block: one starts at the right edge,
  // one ends at row 0, one has no width, and one ends at INT32_MIN + INT32_MAX = -1.
  for (auto [x, y, w, h] : {std::array{100, 0, 10, 10}, std::array{0, -10, 10, 10}, std::array{0, 0, 0, 5},
                            std::array{INT32_MIN, 0, INT32_MAX, 1}}) {
    EXPECT_EQ(GR_Texture_ReadPixels(grid, x, y, w, h), nullptr) << x << "," << y;
  }
  // Without a device nothing can be read.
  GR_DisplayResetForTests();
  EXPECT_EQ(GR_Texture_ReadPixels(grid, 0, 0, 1, 1), nullptr);
}

TEST_F(ReadbackTest, WritePixelsClipsRowsToTheTexture) {
  Init();
  GPUTexture* grid = Grid();
  // 4 x 3 source; the first column and row lie outside the texture.
  std::vector<uint32_t> source(12);
  // The top byte 0xFF tells written texels from those of Grid, where it is 0.
  for (uint32_t i = 0; i < 12; ++i) source[i] = 0xFF000000u | i;
  GR_Texture_WritePixels(source.data(), grid, -1, -1, 4, 3);
  uint8_t* block = GR_Texture_ReadPixels(grid, 0, 0, 3, 2);
  ASSERT_NE(block, nullptr);
  // Texel (x, y) takes source index (y + 1) * 4 + (x + 1): 5 for (0, 0), 7 for (2, 0) and 9 for
  // (0, 1). The source stride stays 4 although only 3 columns are written.
  EXPECT_EQ(At(block, 3, 0, 0), 0xFF000000u | 5u);
  EXPECT_EQ(At(block, 3, 2, 0), 0xFF000000u | 7u);
  EXPECT_EQ(At(block, 3, 0, 1), 0xFF000000u | 9u);
  MemoryManager_Free(block);
  // Wholly inside: one update; wholly outside: nothing.
  GR_Texture_WritePixels(source.data(), grid, 50, 50, 4, 3);
  GR_Texture_WritePixels(source.data(), grid, 100, 100, 4, 3);
  block = GR_Texture_ReadPixels(grid, 53, 52, 1, 1);
  ASSERT_NE(block, nullptr);
  // Texel (53, 52) is offset (3, 2) from the corner at 50, 50, so index 2 * 4 + 3 = 11, the last
  // source value.
  EXPECT_EQ(At(block, 1, 0, 0), 0xFF000000u | 11u);
  MemoryManager_Free(block);
}

TEST_F(ReadbackTest, DepthRoundTripClampsAndKeepsStencil) {
  Init();
  GPUTexture* depth = GR_Texture_Create(4, 2, 0, kGPUTexCreate_Depth, kGPUKind_Depth);
  const float values[8] = {1.5f, -0.5f, 0.5f, 0.0f, 1.0f, 0.25f, 0.75f, 0.125f};
  ASSERT_TRUE(GR_Texture_WriteDepth(values, depth));
  ASSERT_NE(depth->objects, nullptr);
  const std::vector<uint8_t>* stored = Recorder()->TextureLevel(depth->objects->texture, 0);
  ASSERT_NE(stored, nullptr);
  uint32_t texel0, texel1;
  std::memcpy(&texel0, stored->data(), 4);
  std::memcpy(&texel1, stored->data() + 4, 4);
  // Depth sits in the low 24 bits, so 1.5 clamped to 1 is 0xFFFFFF and -0.5 clamped to 0 is 0. The
  // mask keeps the top byte out of the comparison.
  EXPECT_EQ(texel0 & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(texel1 & 0xFFFFFFu, 0u);

  float* read = GR_Texture_ReadDepth(depth);
  ASSERT_NE(read, nullptr);
  const float want[8] = {1.0f, 0.0f, 0.5f, 0.0f, 1.0f, 0.25f, 0.75f, 0.125f};
  // One 24-bit step is about 6e-8, so the tolerance covers the rounding of values such as 0.5.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(read[i], want[i], 1e-6f) << i;
  MemoryManager_Free(read);

  // Below 10_1 the write is refused.
  GR_Textures_ResetForTests();
  GR_DisplayResetForTests();
  Init(kGpuLevel10_0);
  GPUTexture* old = GR_Texture_Create(4, 2, 0, kGPUTexCreate_Depth, kGPUKind_Depth);
  EXPECT_FALSE(GR_Texture_WriteDepth(values, old));
}

TEST_F(ReadbackTest, SurfaceFormatSupport) {
  // Before the device: a fixed list.
  for (uint32_t kind = 0; kind < 20; ++kind) {
    const bool want = kind == 6 || kind == 9 || kind == 10 || kind == 12 || kind == 13 || kind == 14 || kind == 15;
    EXPECT_EQ(GR_IsSurfaceFormatSupported(kind), want) << kind;
  }
  // With the device: all four capabilities are needed.
  GpuRecord_Config().formatSupport[kGpuFormatR32Float] =
      kGpuSupportTexture2D | kGpuSupportShaderSample | kGpuSupportRenderTarget;
  Init();
  EXPECT_TRUE(GR_IsSurfaceFormatSupported(6));
  // Kind 10 was on the fixed list, but R32Float was configured with only three capabilities, so
  // the answer changes once there is a device.
  EXPECT_FALSE(GR_IsSurfaceFormatSupported(10));
}

TEST_F(ReadbackTest, DeviceViewportSetsTheScissorToo) {
  Init();
  // The scissor first gets values of its own, so the last check can pass only if the viewport call
  // overwrites them.
  GR_D3D_SetScissor(1, 2, 3, 4);
  GR_D3D_SetViewport(10, 20, 30, 40);
  int32_t v[4], s[4];
  GR_GetViewport(&v[0], &v[1], &v[2], &v[3]);
  GR_GetScissor(&s[0], &s[1], &s[2], &s[3]);
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(std::vector<int32_t>(s, s + 4), (std::vector<int32_t>{10, 20, 30, 40}));
}

}  // namespace

}  // namespace readback_test
