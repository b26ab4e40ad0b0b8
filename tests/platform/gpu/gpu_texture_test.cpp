// Textures on the recording device: uploads, clears, copies and resolves
// really move bytes, compressed formats are addressed in 4 x 4 blocks, and a
// write outside a level or an unaligned block box is refused.
#include <cstring>
#include <numeric>

#include "engine/platform/gpu/GpuFormat.h"
#include "tests/platform/gpu/gpu_fixture.h"

namespace gpu_texture_test {

namespace {

// Creates small textures whose bytes can be worked out by hand, runs uploads, clears, copies,
// resolves and maps over them, and compares the stored bytes. Tests look at a level directly
// through TextureLevel, or go the way of read-back code, copying to a staging texture and mapping
// it, which ReadBack wraps. Stored levels are tightly packed, whatever row pitch the caller
// supplied. Refused calls must return an error, and several tests also check that they report a
// validation line or leave the contents alone. The half-float test needs no device.
class GpuTextureTest : public GpuTest {
 protected:
  // Copies a level into a fresh staging texture and reads it back through a
  // map, the way read-back code does.
  std::vector<uint8_t> ReadBack(GpuTexture2D texture, uint32_t w, uint32_t h, GpuFormat format) {
    // The staging texture must have the size and format of the source, because CopyResource copies
    // the whole resource without converting. EXPECT is used since ASSERT can't appear in a
    // function that returns a value.
    const GpuTexture2D staging = MakeTexture(w, h, format, 0, kGpuUsageStaging, kGpuCpuAccessRead);
    EXPECT_EQ(dev->CopyResource(staging, texture), kGpuOk);
    GpuMappedSubresource map;
    EXPECT_EQ(dev->Map(staging, 0, kGpuMapRead, 0, &map), kGpuOk);
    // depthPitch is the byte size of the whole level. The bytes are copied out before Unmap, after
    // which the mapped pointer may no longer be used.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(map.data),
                               static_cast<const uint8_t*>(map.data) + map.depthPitch);
    dev->Unmap(staging, 0);
    dev->Release(staging);
    return bytes;
  }
};

TEST_F(GpuTextureTest, CompressedBoxUpdatesUseTheBlockPitch) {
  // 8 x 8 BC3 is 2 x 2 blocks of 16 bytes; a box over the right column of
  // blocks takes one block per row of blocks with a row pitch of 16.
  const GpuTexture2D texture = MakeTexture(8, 8, kGpuFormatBC3Unorm, kGpuBindShaderResource);
  uint8_t blocks[32];
  // Counts from 1, so no source byte equals the zero of an untouched block.
  std::iota(blocks, blocks + 32, 1);
  GpuBox box;
  // Top is not set and stays 0, so the box covers x 4 to 8 over the full height.
  box.left = 4;
  box.right = 8;
  box.bottom = 8;
  ASSERT_EQ(dev->UpdateSubresource(texture, 0, &box, blocks, 16, 32), kGpuOk);
  const std::vector<uint8_t>& level = *dev->TextureLevel(texture, 0);
  ASSERT_EQ(level.size(), 64u);
  // A full row of blocks is 32 bytes, so the right column lies at 16 and 16 + 32 = 48, while the
  // source rows are only 16 bytes apart.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(level[i], 0) << "block (0, 0) touched";
    EXPECT_EQ(level[16 + i], blocks[i]);
    EXPECT_EQ(level[48 + i], blocks[16 + i]);
  }
  // A 2 x 2 and a 1 x 1 level each still take one whole block.
  const GpuTexture2D chain = MakeTexture(8, 8, kGpuFormatBC1Unorm, kGpuBindShaderResource, kGpuUsageDefault, 0, 4);
  // BC1 blocks are 8 bytes. The sizes run 8, 4, 2, 1, so levels 2 and 3 are smaller than a block.
  EXPECT_EQ(dev->TextureLevel(chain, 2)->size(), 8u);
  EXPECT_EQ(dev->TextureLevel(chain, 3)->size(), 8u);
  // With no box the whole level is written, so the 1 x 1 level needs no block-aligned coordinates.
  EXPECT_EQ(dev->UpdateSubresource(chain, 3, nullptr, blocks, 8, 8), kGpuOk);
  EXPECT_EQ(std::memcmp(dev->TextureLevel(chain, 3)->data(), blocks, 8), 0);
}

TEST_F(GpuTextureTest, InitialDataFillsEachLevelThroughItsRowPitch) {
  // 3 x 2 R8 with rows padded to 8 bytes, then its 1 x 1 level.
  const uint8_t top[16] = {1, 2, 3, 99, 99, 99, 99, 99, 4, 5, 6, 99, 99, 99, 99, 99};
  const uint8_t bottom[1] = {7};
  // One entry per level, each with data, row pitch and slice pitch.
  const GpuSubresourceData init[2] = {{top, 8, 16}, {bottom, 1, 1}};
  GpuTexture2DDesc desc;
  desc.width = 3;
  desc.height = 2;
  desc.mipLevels = 2;
  desc.format = kGpuFormatR8Unorm;
  desc.bindFlags = kGpuBindShaderResource;
  GpuTexture2D texture;
  ASSERT_EQ(dev->CreateTexture2D(desc, init, &texture), kGpuOk);
  // Three bytes are taken from each 8-byte row; a 99 in the result would mean padding was copied.
  EXPECT_EQ(*dev->TextureLevel(texture, 0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(*dev->TextureLevel(texture, 1), (std::vector<uint8_t>{7}));

  // A row pitch of 2 is less than the 3 bytes a row needs.
  const GpuSubresourceData shortRows[2] = {{top, 2, 4}, {bottom, 1, 1}};
  EXPECT_EQ(dev->CreateTexture2D(desc, shortRows, &texture), kGpuErrInvalidArg);
  // The handle held the first texture, so a failed creation has to clear it rather than leave the
  // old value.
  EXPECT_FALSE(texture);
  // One level, four samples and a target binding are valid together, so the initial data is the
  // only thing left to refuse.
  desc.mipLevels = 1;
  desc.sampleDesc.count = 4;
  desc.bindFlags = kGpuBindRenderTarget;
  EXPECT_EQ(dev->CreateTexture2D(desc, init, &texture), kGpuErrInvalidArg) << "multisampled with data";
  TakeValidation();
}

TEST_F(GpuTextureTest, WritesOutsideALevelOrOffTheBlockGridAreRefused) {
  const GpuTexture2D rgba = MakeTexture(16, 16, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource);
  const GpuTexture2D bc = MakeTexture(16, 16, kGpuFormatBC7Unorm, kGpuBindShaderResource);
  // Larger than any of these boxes could read, so a refusal is about the box or the level and not
  // about the source.
  const std::vector<uint8_t> data(4096, 7);
  struct Case {
    const char* what;
    GpuTexture2D texture;
    uint32_t sub;
    GpuBox box;
  };
  // Only the four sides are set; the remaining box fields keep their defaults.
  auto box = [](uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
    GpuBox x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    return x;
  };
  const Case cases[] = {
      {"past the right edge", rgba, 0, box(10, 0, 17, 4)},
      {"past the bottom of level 0", rgba, 0, box(0, 12, 4, 20)},
      {"inverted", rgba, 0, box(8, 0, 4, 4)},
      {"a level that does not exist", rgba, 1, box(0, 0, 1, 1)},
      {"block box off the grid", bc, 0, box(2, 0, 6, 4)},
      {"block box ending inside a block", bc, 0, box(0, 0, 6, 4)},
  };
  for (const Case& c : cases) {
    // The pitch of 64 fits both formats: 16 texels of 4 bytes, or 4 blocks of 16 bytes.
    EXPECT_EQ(dev->UpdateSubresource(c.texture, c.sub, &c.box, data.data(), 64, 1024), kGpuErrInvalidArg) << c.what;
    // Taking the lines inside the loop makes each case report for itself.
    EXPECT_NE(TakeValidation(), "") << c.what;
  }
  // A texture created without data reads as zero here, so a 7 would show that a box was clipped
  // and partly written instead of refused.
  for (uint8_t byte : *dev->TextureLevel(rgba, 0)) ASSERT_EQ(byte, 0) << "a refused update wrote";
}

TEST_F(GpuTextureTest, StagingCopyReturnsTheCopiedRectangle) {
  const GpuTexture2D source = MakeTexture(8, 8, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource);
  std::vector<uint8_t> pixels(8 * 8 * 4);
  // The 256 bytes take the values 0 to 255 once each, so a copy from the wrong place can't match
  // by chance.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(dev->UpdateSubresource(source, 0, nullptr, pixels.data(), 32, 256), kGpuOk);

  // (2, 3)-(5, 5) of the source lands at the staging texture's top left.
  const GpuTexture2D staging = MakeTexture(3, 2, kGpuFormatR8G8B8A8Unorm, 0, kGpuUsageStaging, kGpuCpuAccessRead);
  GpuBox box;
  box.left = 2, box.top = 3, box.right = 5, box.bottom = 5;
  ASSERT_EQ(dev->CopySubresourceRegion(staging, 0, 0, 0, 0, source, 0, &box), kGpuOk);
  GpuMappedSubresource map;
  ASSERT_EQ(dev->Map(staging, 0, kGpuMapRead, 0, &map), kGpuOk);
  // Three texels of 4 bytes, with no padding.
  EXPECT_EQ(map.rowPitch, 12u);
  const auto* got = static_cast<const uint8_t*>(map.data);
  for (uint32_t y = 0; y < 2; ++y) {
    // Row 0 starts at source byte (3 * 8 + 2) * 4 = 104 and row 1 at 136, one source row of 32
    // bytes further on.
    EXPECT_EQ(std::memcmp(got + y * map.rowPitch, &pixels[((3 + y) * 8 + 2) * 4], 12), 0) << "row " << y;
  }
  dev->Unmap(staging, 0);

  // The destination must hold the whole copy.
  GpuBox wide;
  // Four texels wide, while the staging texture has room for three; the copy is refused rather
  // than clipped.
  wide.right = 4, wide.bottom = 2;
  EXPECT_EQ(dev->CopySubresourceRegion(staging, 0, 0, 0, 0, source, 0, &wide), kGpuErrInvalidArg);
  EXPECT_NE(TakeValidation(), "");
}

// Clears a four-sample target, resolves it into a single-sampled texture and reads that back
// through a staging copy.
TEST_F(GpuTextureTest, ResolveCopiesTheMultisampledTwin) {
  const GpuTexture2D ms = MakeTexture(4, 4, kGpuFormatR8G8B8A8Unorm, kGpuBindRenderTarget, kGpuUsageDefault, 0, 1, 4);
  const GpuTexture2D single = MakeTexture(4, 4, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource);
  GpuRenderTargetView rtv;
  ASSERT_EQ(dev->CreateRenderTargetView(ms, nullptr, &rtv), kGpuOk);
  const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  ASSERT_EQ(dev->ClearRenderTargetView(rtv, colour), kGpuOk);
  ASSERT_EQ(dev->ResolveSubresource(single, 0, ms, 0, kGpuFormatR8G8B8A8Unorm), kGpuOk);
  const std::vector<uint8_t> bytes = ReadBack(single, 4, 4, kGpuFormatR8G8B8A8Unorm);
  // The clear colour 0.5 becomes 0.5 * 255 = 127.5, which rounds up to 128.
  for (size_t i = 0; i < bytes.size(); i += 4) {
    ASSERT_EQ(bytes[i], 255);
    ASSERT_EQ(bytes[i + 1], 128);
    ASSERT_EQ(bytes[i + 2], 0);
    ASSERT_EQ(bytes[i + 3], 255);
  }
  // Resolving a single-sampled texture, or across sizes, is misuse.
  EXPECT_EQ(dev->ResolveSubresource(single, 0, single, 0, kGpuFormatR8G8B8A8Unorm), kGpuErrInvalidArg);
  EXPECT_NE(TakeValidation(), "");
}

// The expected texels are written in memory order, lowest byte first. For example 0.2 * 255 is 51,
// which comes first in B8G8R8A8 because blue is stored first, and 1.0 as a half is 0x3C00, stored
// as 00 3C.
TEST_F(GpuTextureTest, ClearsWriteEveryFormatTheEngineRendersTo) {
  struct Case {
    GpuFormat format;
    float colour[4];
    std::vector<uint8_t> texel;
  };
  const Case cases[] = {
      {kGpuFormatR8G8B8A8Unorm, {1, 0, 0.2f, 1}, {255, 0, 51, 255}},
      {kGpuFormatB8G8R8A8Unorm, {1, 0, 0.2f, 1}, {51, 0, 255, 255}},
      {kGpuFormatR8Unorm, {0.5f, 0, 0, 0}, {128}},
      {kGpuFormatR8G8Unorm, {0, 1, 0, 0}, {0, 255}},
      {kGpuFormatR16Float, {1, 0, 0, 0}, {0x00, 0x3C}},
      {kGpuFormatR32Float, {-2, 0, 0, 0}, {0, 0, 0, 0xC0}},
      {kGpuFormatR16G16B16A16Float, {0.5f, 2, 0, 1}, {0, 0x38, 0, 0x40, 0, 0, 0, 0x3C}},
      {kGpuFormatR32G32B32A32Float, {1, 0, 0, 0}, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const GpuTexture2D texture = MakeTexture(2, 2, c.format, kGpuBindRenderTarget);
    GpuRenderTargetView rtv;
    ASSERT_EQ(dev->CreateRenderTargetView(texture, nullptr, &rtv), kGpuOk) << GpuFormat_Name(c.format);
    ASSERT_EQ(dev->ClearRenderTargetView(rtv, c.colour), kGpuOk);
    const std::vector<uint8_t>& level = *dev->TextureLevel(texture, 0);
    // Four texels with no padding between rows; this also keeps the loop below from cutting a
    // texel short.
    ASSERT_EQ(level.size(), 4 * c.texel.size()) << GpuFormat_Name(c.format);
    for (size_t at = 0; at < level.size(); at += c.texel.size()) {
      EXPECT_EQ(std::vector<uint8_t>(level.begin() + at, level.begin() + at + c.texel.size()), c.texel)
          << GpuFormat_Name(c.format);
    }
  }
}

// Depth takes the low 24 bits of the texel and stencil the high 8, so clearing one must mask out
// the other.
TEST_F(GpuTextureTest, DepthClearsKeepTheOtherHalfOfTheTexel) {
  const GpuTexture2D depth = MakeTexture(2, 2, kGpuFormatR24G8Typeless, kGpuBindDepthStencil | kGpuBindShaderResource);
  GpuDepthStencilViewDesc desc;
  desc.format = kGpuFormatD24UnormS8Uint;
  GpuDepthStencilView dsv;
  ASSERT_EQ(dev->CreateDepthStencilView(depth, &desc, &dsv), kGpuOk);
  ASSERT_EQ(dev->ClearDepthStencilView(dsv, kGpuClearDepth | kGpuClearStencil, 1.0f, 0x5A), kGpuOk);
  // The stencil argument 0 has to be ignored, because its flag is not given; 0x5A stays.
  ASSERT_EQ(dev->ClearDepthStencilView(dsv, kGpuClearDepth, 0.5f, 0), kGpuOk);
  uint32_t texel;
  std::memcpy(&texel, dev->TextureLevel(depth, 0)->data(), 4);
  EXPECT_EQ(texel, 0x5A800000u);  // 0.5 * 0xFFFFFF rounds to 0x800000
  // Depth values outside 0 to 1 are refused, not clamped.
  EXPECT_EQ(dev->ClearDepthStencilView(dsv, kGpuClearDepth, 1.5f, 0), kGpuErrInvalidArg);
  EXPECT_NE(TakeValidation(), "");
  // Its sampled face reads the depth bits through the typeless family.
  GpuShaderResourceViewDesc srv;
  srv.format = kGpuFormatR24UnormX8Typeless;
  GpuShaderResourceView view;
  EXPECT_EQ(dev->CreateShaderResourceView(depth, &srv, &view), kGpuOk);
}

// A clear is written lazily; every later write, copy and read must still
// see it, and see what came after it on top.
TEST_F(GpuTextureTest, ClearsUnderLaterWritesCopiesAndReads) {
  const GpuTexture2D target = MakeTexture(4, 1, kGpuFormatR8Unorm, kGpuBindRenderTarget);
  GpuRenderTargetView rtv;
  ASSERT_EQ(dev->CreateRenderTargetView(target, nullptr, &rtv), kGpuOk);
  const float grey[4] = {0.2f, 0, 0, 0};
  // Returns a copy of the level. Reading is part of the test, since a clear still waiting must
  // show up in it.
  const auto level = [&](GpuTexture2D t) { return *dev->TextureLevel(t, 0); };
  // A partial update lands on the cleared bytes.
  ASSERT_EQ(dev->ClearRenderTargetView(rtv, grey), kGpuOk);
  GpuBox box;
  box.left = 1, box.right = 2, box.bottom = 1;
  const uint8_t seven = 7;
  ASSERT_EQ(dev->UpdateSubresource(target, 0, &box, &seven, 1, 1), kGpuOk);
  // 0.2 * 255 gives 51 around the updated texel; losing the waiting clear would leave other values
  // there.
  EXPECT_EQ(level(target), (std::vector<uint8_t>{51, 7, 51, 51}));
  // A clear after the update wins over it.
  ASSERT_EQ(dev->ClearRenderTargetView(rtv, grey), kGpuOk);
  EXPECT_EQ(level(target), (std::vector<uint8_t>{51, 51, 51, 51}));
  // Copies carry a clear not yet written, whole or in part, onto a texture
  // with a clear of its own waiting.
  const GpuTexture2D other = MakeTexture(4, 1, kGpuFormatR8Unorm, kGpuBindRenderTarget);
  GpuRenderTargetView otherView;
  ASSERT_EQ(dev->CreateRenderTargetView(other, nullptr, &otherView), kGpuOk);
  const float white[4] = {1, 0, 0, 0};
  // Both textures now have a clear waiting, white on this one and, after the next line, grey on
  // the source.
  ASSERT_EQ(dev->ClearRenderTargetView(otherView, white), kGpuOk);
  ASSERT_EQ(dev->ClearRenderTargetView(rtv, grey), kGpuOk);
  GpuBox half;
  half.right = 2, half.bottom = 1;
  // Two grey texels go to x = 2, so the left half must keep the white of the destination's own
  // clear.
  ASSERT_EQ(dev->CopySubresourceRegion(other, 0, 2, 0, 0, target, 0, &half), kGpuOk);
  EXPECT_EQ(level(other), (std::vector<uint8_t>{255, 255, 51, 51}));
  ASSERT_EQ(dev->ClearRenderTargetView(otherView, white), kGpuOk);
  // The other direction, as a whole copy: white must replace the grey that target still has from
  // its clear.
  ASSERT_EQ(dev->CopyResource(target, other), kGpuOk);
  EXPECT_EQ(level(target), (std::vector<uint8_t>{255, 255, 255, 255}));

  // A stencil-only clear over texels already written keeps their depth.
  const GpuTexture2D depth = MakeTexture(2, 1, kGpuFormatR24G8Typeless, kGpuBindDepthStencil);
  GpuDepthStencilViewDesc desc;
  desc.format = kGpuFormatD24UnormS8Uint;
  GpuDepthStencilView dsv;
  ASSERT_EQ(dev->CreateDepthStencilView(depth, &desc, &dsv), kGpuOk);
  ASSERT_EQ(dev->ClearDepthStencilView(dsv, kGpuClearDepth | kGpuClearStencil, 1.0f, 1), kGpuOk);
  uint32_t read[2];
  // Reading the level here makes sure the first clear is really in the texels before the
  // stencil-only clear arrives.
  std::memcpy(read, dev->TextureLevel(depth, 0)->data(), 8);
  EXPECT_EQ(read[1], 0x01FFFFFFu);
  // The depth argument 0.0 is ignored without its flag, so only the top byte goes from 1 to 2.
  ASSERT_EQ(dev->ClearDepthStencilView(dsv, kGpuClearStencil, 0.0f, 2), kGpuOk);
  std::memcpy(read, dev->TextureLevel(depth, 0)->data(), 8);
  EXPECT_EQ(read[0], 0x02FFFFFFu);
  EXPECT_EQ(read[1], 0x02FFFFFFu);
}

TEST_F(GpuTextureTest, StagingReadWriteMapsCarryDepthBackAndForth) {
  // The depth write-back path: copy out, edit the depth bits in place, copy in.
  const GpuTexture2D depth = MakeTexture(4, 2, kGpuFormatR24G8Typeless, kGpuBindDepthStencil | kGpuBindShaderResource);
  GpuDepthStencilViewDesc dd;
  dd.format = kGpuFormatD24UnormS8Uint;
  GpuDepthStencilView dsv;
  ASSERT_EQ(dev->CreateDepthStencilView(depth, &dd, &dsv), kGpuOk);
  ASSERT_EQ(dev->ClearDepthStencilView(dsv, kGpuClearDepth | kGpuClearStencil, 0.0f, 0x11), kGpuOk);
  const GpuTexture2D staging =
      MakeTexture(4, 2, kGpuFormatR24G8Typeless, 0, kGpuUsageStaging, kGpuCpuAccessRead | kGpuCpuAccessWrite);
  ASSERT_EQ(dev->CopyResource(staging, depth), kGpuOk);
  GpuMappedSubresource map;
  ASSERT_EQ(dev->Map(staging, 0, kGpuMapReadWrite, 0, &map), kGpuOk);
  EXPECT_EQ(map.rowPitch, 16u);
  auto* texels = static_cast<uint32_t*>(map.data);
  // The row pitch of 16 is four texels, so index 5 is the texel at x 1, y 1. It starts with
  // stencil 0x11 and depth 0.
  EXPECT_EQ(texels[5], 0x11000000u);
  // Keeps the stencil byte and sets the depth to its maximum.
  texels[5] = (texels[5] & 0xFF000000u) | 0xFFFFFFu;
  // This passes the same map variable again, which is why the pointer was taken into texels
  // beforehand.
  EXPECT_EQ(dev->Map(staging, 0, kGpuMapRead, 0, &map), kGpuErrInvalidArg) << "mapped twice";
  EXPECT_NE(TakeValidation(), "");
  // The edit must be unmapped before the staging texture is used as a copy source.
  ASSERT_EQ(dev->Unmap(staging, 0), kGpuOk);
  ASSERT_EQ(dev->CopyResource(depth, staging), kGpuOk);
  uint32_t texel;
  // Texel 5 lies at byte 5 * 4 = 20.
  std::memcpy(&texel, dev->TextureLevel(depth, 0)->data() + 20, 4);
  EXPECT_EQ(texel, 0x11FFFFFFu);

  // A read-only staging texture refuses a write map; a default one any map.
  const GpuTexture2D readOnly = MakeTexture(4, 2, kGpuFormatR24G8Typeless, 0, kGpuUsageStaging, kGpuCpuAccessRead);
  EXPECT_EQ(dev->Map(readOnly, 0, kGpuMapReadWrite, 0, &map), kGpuErrInvalidArg);
  EXPECT_EQ(dev->Map(depth, 0, kGpuMapRead, 0, &map), kGpuErrInvalidArg);
  EXPECT_EQ(dev->Unmap(readOnly, 0), kGpuErrInvalidArg) << "never mapped";
  TakeValidation();
}

// Rounding is to nearest, with ties going to the even mantissa. 65504 is the largest finite half;
// 65520 lies halfway to 65536 and so becomes infinity. The sign of negative zero is kept.
TEST(GpuFormat, HalfConversionRoundsAndSaturatesLikeHardware) {
  struct Case {
    float value;
    uint16_t half;
  };
  const Case cases[] = {
      {0.0f, 0x0000},           {-0.0f, 0x8000},         {1.0f, 0x3C00},
      {-2.0f, 0xC000},          {65504.0f, 0x7BFF},      {65520.0f, 0x7C00},  // rounds up to infinity
      {1e9f, 0x7C00},           {5.9604645e-8f, 0x0001},                      // smallest subnormal
      {2.9802322e-8f, 0x0000},                                                // half of it: ties to even, zero
      {1.00048828125f, 0x3C00},                                               // halfway between 1 and the next: even
      {1.00146484375f, 0x3C02},                                               // halfway above an odd mantissa: up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GpuFormat_FloatToHalf(c.value), c.half) << c.value;
  }
  // Finite halves, subnormal ones included, come back unchanged.
  for (uint16_t half : {0x0001, 0x03FF, 0x3C00, 0x3C02, 0x7BFF, 0xC000}) {
    // The values include the smallest and largest subnormals, 0x0001 and 0x03FF, and the largest
    // finite half, 0x7BFF. Every half fits a float exactly, so no rounding may occur.
    EXPECT_EQ(GpuFormat_FloatToHalf(GpuFormat_HalfToFloat(half)), half) << half;
  }
}

// Each row is a single creation; most break one rule, such as a BC3 size of 30 that is no multiple
// of 4. A level count of 0 asks for the full chain.
TEST_F(GpuTextureTest, CreationFollowsTheFeatureLevelAndFormatRules) {
  struct Case {
    const char* what;
    uint32_t w, h;
    GpuFormat format;
    uint32_t bind, mips, samples;
    int32_t expect;
  };
  const Case cases[] = {
      {"largest at 11_0", 16384, 4, kGpuFormatR8Unorm, kGpuBindShaderResource, 1, 1, kGpuOk},
      {"past the largest", 16385, 4, kGpuFormatR8Unorm, kGpuBindShaderResource, 1, 1, kGpuErrInvalidArg},
      {"zero width", 0, 4, kGpuFormatR8Unorm, kGpuBindShaderResource, 1, 1, kGpuErrInvalidArg},
      {"whole chain", 300, 200, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource, 0, 1, kGpuOk},
      {"too many levels", 300, 200, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource, 10, 1, kGpuErrInvalidArg},
      {"compressed off the grid", 30, 30, kGpuFormatBC3Unorm, kGpuBindShaderResource, 1, 1, kGpuErrInvalidArg},
      {"4-bit colour is no target", 4, 4, kGpuFormatB4G4R4A4Unorm, kGpuBindRenderTarget, 1, 1, kGpuErrInvalidArg},
      {"16 samples unsupported", 4, 4, kGpuFormatR8G8B8A8Unorm, kGpuBindRenderTarget, 1, 16, kGpuErrInvalidArg},
      {"multisampled with levels", 4, 4, kGpuFormatR8G8B8A8Unorm, kGpuBindRenderTarget, 2, 4, kGpuErrInvalidArg},
  };
  for (const Case& c : cases) {
    GpuTexture2DDesc desc;
    desc.width = c.w, desc.height = c.h, desc.format = c.format, desc.bindFlags = c.bind, desc.mipLevels = c.mips;
    desc.sampleDesc.count = c.samples;
    GpuTexture2D texture;
    EXPECT_EQ(dev->CreateTexture2D(desc, nullptr, &texture), c.expect) << c.what;
    // The handle must agree with the return code in both directions.
    EXPECT_EQ(static_cast<bool>(texture), c.expect == kGpuOk) << c.what;
    if (c.expect == kGpuOk && c.mips == 0) {
      // 300 halves through 150, 75, 37, 18, 9, 4 and 2 to 1, so the indices run from 0 to 8 and
      // asking for 9 gives null. This is also why 10 levels are too many.
      EXPECT_NE(dev->TextureLevel(texture, 8), nullptr) << "9 levels for 300";
      EXPECT_EQ(dev->TextureLevel(texture, 9), nullptr);
    }
  }
  TakeValidation();
}

// Queries the device, then changes the configuration under it and queries again, so the answers
// must follow the current settings.
TEST_F(GpuTextureTest, MultisampleSupportIsConfigurable) {
  // Starts at a value the device should not return, so an output left unwritten is noticed.
  uint32_t levels = 9;
  ASSERT_EQ(dev->CheckMultisampleQualityLevels(kGpuFormatR8G8B8A8Unorm, 4, &levels), kGpuOk);
  EXPECT_EQ(levels, 1u);
  ASSERT_EQ(dev->CheckMultisampleQualityLevels(kGpuFormatBC1Unorm, 4, &levels), kGpuOk);
  // Lack of support is reported as zero levels with kGpuOk, not as an error code.
  EXPECT_EQ(levels, 0u) << "a format that cannot be a target has no multisampling";
  // A bit mask indexed by sample count: only bit 2 is set, so 2 samples stay available and 4 do
  // not.
  GpuRecord_Config().multisampleCounts = 1u << 2;
  ASSERT_EQ(dev->CheckMultisampleQualityLevels(kGpuFormatD24UnormS8Uint, 4, &levels), kGpuOk);
  EXPECT_EQ(levels, 0u);
  ASSERT_EQ(dev->CheckMultisampleQualityLevels(kGpuFormatD24UnormS8Uint, 2, &levels), kGpuOk);
  EXPECT_EQ(levels, 1u);

  uint32_t support = 0;
  EXPECT_EQ(dev->CheckFormatSupport(kGpuFormatB4G4R4A4Unorm, &support), kGpuOk);
  // The format is supported as such and the call succeeds; only the render target bit is missing.
  EXPECT_EQ(support & kGpuSupportRenderTarget, 0u);
  // An entry of 0 makes the format wholly unsupported: the query then fails and also sets the
  // output to 0.
  GpuRecord_Config().formatSupport[kGpuFormatR16Float] = 0;
  EXPECT_EQ(dev->CheckFormatSupport(kGpuFormatR16Float, &support), kGpuErrFail);
  EXPECT_EQ(support, 0u);
}

}  // namespace

}  // namespace gpu_texture_test
