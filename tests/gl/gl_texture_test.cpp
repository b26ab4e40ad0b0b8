// Every texture format the engine uploads, sampled on the GL device into a
// float target and compared with the texels decoded by hand: the channel
// order of each (B8G8R8A8 and the 4-bit B4G4R4A4 above all), the block
// formats, half and full floats. Also a depth surface sampled as floats, a
// multisampled target resolved before sampling, mip levels and map paths.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/gl/gl_fixture.h"

namespace gl_texture_test {

// Side of the sampled levels and of the float target. At 4 a level is exactly one block in the BC
// formats, and one target pixel stands for one texel. The loops over 16 texels and the
// hand-written blocks depend on this value.
constexpr uint32_t kSize = 4;

// Writes bits LSB first, as the block formats are laid out.
struct BitWriter {
  // Sixteen bytes hold the largest block used here. They must start at zero, because Put sets one
  // bits and skips the zero ones.
  uint8_t bytes[16] = {};
  uint32_t at = 0;
  // Appends the low count bits of value at the running position. Put(1u << 6, 7) on an empty
  // writer leaves byte 0 at 0x40 and the position at 7. There is no bounds check, so a writer
  // takes at most 128 bits in total.
  void Put(uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, ++at) {
      if ((value >> i) & 1u) bytes[at / 8] |= uint8_t(1u << (at % 8));
    }
  }
};

// One upload and the result expected from it. The tolerance is absolute and applies to each
// channel; the float formats use 0 because their test values are exactly representable.
struct FormatCase {
  const char* name;
  GpuFormat format;
  std::vector<uint8_t> level;                // the 4 x 4 level as uploaded
  std::vector<std::array<float, 4>> expect;  // texels row by row
  float tolerance;
};

// Turns stored integers into the 0 to 1 values a shader sees. The divisor is the channel's largest
// code: 255 for bytes, 15 for the 4-bit format.
std::array<float, 4> Unorm(uint32_t r, uint32_t g, uint32_t b, uint32_t a, float max = 255.0f) {
  return {float(r) / max, float(g) / max, float(b) / max, float(a) / max};
}

// Adds the value's bytes in host order, which on a little-endian machine is the order the formats
// store: 0xF800 becomes 00 F8. T must be a plain value without padding or pointers.
template <typename T>
void Append(std::vector<uint8_t>* out, T value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out->insert(out->end(), p, p + sizeof(T));
}

// Builds the uploads together with their expected texels. The expectations come from the same
// source numbers and not from the engine's decoder, so a mistake in a format mapping cannot cancel
// itself out.
std::vector<FormatCase> Cases() {
  std::vector<FormatCase> cases;
  {
    FormatCase c{"R8G8B8A8", kGpuFormatR8G8B8A8Unorm, {}, {}, 0.5f / 255};
    for (uint32_t i = 0; i < 16; ++i) {
      // The four channels follow different formulas so that a swap shows up: texel 5 is 80, 250,
      // 15, 105.
      const uint8_t t[4] = {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 3), uint8_t(100 + i)};
      c.level.insert(c.level.end(), t, t + 4);
      c.expect.push_back(Unorm(t[0], t[1], t[2], t[3]));
    }
    cases.push_back(c);
  }
  {
    FormatCase c{"B8G8R8A8", kGpuFormatB8G8R8A8Unorm, {}, {}, 0.5f / 255};
    for (uint32_t i = 0; i < 16; ++i) {
      const uint8_t t[4] = {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 3), uint8_t(100 + i)};  // b g r a
      c.level.insert(c.level.end(), t, t + 4);
      // The bytes are those of the R8G8B8A8 case with red and blue exchanged in the expectation:
      // texel 5 stores 80 first, and that must arrive as blue.
      c.expect.push_back(Unorm(t[2], t[1], t[0], t[3]));
    }
    cases.push_back(c);
  }
  {
    FormatCase c{"B4G4R4A4", kGpuFormatB4G4R4A4Unorm, {}, {}, 0.5f / 255};
    for (uint32_t i = 0; i < 16; ++i) {
      // Blue sits in the lowest four bits and alpha in the highest. Texel 1 has b 1, g 14, r 5, a
      // 4, which packs to 0x45E1. One 4-bit step is about 0.067, far above the tolerance, so
      // misplaced channels cannot pass.
      const uint32_t b = i, g = 15 - i, r = (i * 5) % 16, a = (i * 3 + 1) % 16;
      Append(&c.level, uint16_t(b | g << 4 | r << 8 | a << 12));
      c.expect.push_back(Unorm(r, g, b, a, 15.0f));
    }
    cases.push_back(c);
  }
  {
    FormatCase c{"R8", kGpuFormatR8Unorm, {}, {}, 0.5f / 255};
    FormatCase rg{"R8G8", kGpuFormatR8G8Unorm, {}, {}, 0.5f / 255};
    for (uint32_t i = 0; i < 16; ++i) {
      c.level.push_back(uint8_t(i * 17));
      // Channels the format lacks must sample as 0 for green and blue and 1 for alpha.
      c.expect.push_back(Unorm(i * 17, 0, 0, 255));
      rg.level.push_back(uint8_t(i * 17));
      rg.level.push_back(uint8_t(255 - i * 5));
      rg.expect.push_back(Unorm(i * 17, 255 - i * 5, 0, 255));
    }
    cases.push_back(c);
    cases.push_back(rg);
  }
  {
    FormatCase r16{"R16F", kGpuFormatR16Float, {}, {}, 0};
    FormatCase rgba16{"R16G16B16A16F", kGpuFormatR16G16B16A16Float, {}, {}, 0};
    FormatCase r32{"R32F", kGpuFormatR32Float, {}, {}, 0};
    FormatCase rg32{"R32G32F", kGpuFormatR32G32Float, {}, {}, 0};
    FormatCase rgba32{"R32G32B32A32F", kGpuFormatR32G32B32A32Float, {}, {}, 0};
    for (uint32_t i = 0; i < 16; ++i) {
      // All of these fit a half float exactly: between 512 and 1024 its step is 0.5, so 1000 to
      // 1015 lose nothing. Negative values and values above 1 would expose clamping on the way
      // through.
      const float v[4] = {float(i) * 0.25f - 1.0f, 1000.0f + float(i), -0.5f * float(i), 3.5f};
      Append(&r16.level, GpuFormat_FloatToHalf(v[0]));
      r16.expect.push_back({v[0], 0, 0, 1});
      for (float x : v) Append(&rgba16.level, GpuFormat_FloatToHalf(x));
      rgba16.expect.push_back({v[0], v[1], v[2], v[3]});
      // The extra 0.125 is below a half float's step at this size, so 1000.125 would come back as
      // 1000 if a 32-bit format were stored with 16 bits.
      Append(&r32.level, v[1] + 0.125f);
      r32.expect.push_back({v[1] + 0.125f, 0, 0, 1});
      Append(&rg32.level, v[0]);
      Append(&rg32.level, v[2]);
      rg32.expect.push_back({v[0], v[2], 0, 1});
      for (float x : v) Append(&rgba32.level, x);
      rgba32.expect.push_back({v[0], v[1], v[2], v[3]});
    }
    for (FormatCase* c : {&r16, &rgba16, &r32, &rg32, &rgba32}) cases.push_back(*c);
  }
  // Block formats: one 4 x 4 block. Colour endpoints red (0xF800) and blue
  // (0x001F), red above blue so BC1 is in four-colour mode; the first row
  // alternates index 0 and 1, the other rows take index 0.
  const uint32_t colourIndices = 0x44;  // texels 0..3: 0, 1, 0, 1
  // Writes the 8-byte colour block that BC1, BC2 and BC3 share: two 5:6:5 endpoints, then 2-bit
  // indices with texel 0 in the lowest bits. The indices must stay a uint32_t, since Append takes
  // the byte count from the type; the three upper bytes are zero and give rows 1 to 3 index 0.
  auto colourBlock = [&](std::vector<uint8_t>* out) {
    Append(out, uint16_t(0xF800));
    Append(out, uint16_t(0x001F));
    Append(out, colourIndices);
  };
  // The same pattern decoded by hand: texels 1 and 3 are blue, the rest red. Both endpoints have
  // full 5-bit channels, so they expand to exactly 1.
  auto colourOf = [](uint32_t texel) -> std::array<float, 3> {
    if (texel < 4 && texel % 2 == 1) return {0, 0, 1};
    return {1, 0, 0};
  };
  {
    FormatCase c{"BC1", kGpuFormatBC1Unorm, {}, {}, 0.5f / 255};
    colourBlock(&c.level);
    for (uint32_t t = 0; t < 16; ++t) c.expect.push_back({colourOf(t)[0], colourOf(t)[1], colourOf(t)[2], 1});
    cases.push_back(c);
  }
  {
    // Explicit 4-bit alphas: texel t has alpha t.
    FormatCase c{"BC2", kGpuFormatBC2Unorm, {}, {}, 0.5f / 255};
    uint64_t alphas = 0;
    // Texel t occupies bits 4t to 4t + 3, giving 0xFEDCBA9876543210 in the end. The counter is 64
    // bits wide because the last shift is by 60. The alpha half precedes the colour half in the
    // block.
    for (uint64_t t = 0; t < 16; ++t) alphas |= t << (4 * t);
    Append(&c.level, alphas);
    colourBlock(&c.level);
    for (uint32_t t = 0; t < 16; ++t) c.expect.push_back({colourOf(t)[0], colourOf(t)[1], colourOf(t)[2], t / 15.0f});
    cases.push_back(c);
  }
  {
    // Interpolated alpha, endpoints 255 and 0 (eight-step mode): index 0 is
    // 255, 1 is 0, 2 is (6 * 255 + 0) / 7.
    FormatCase c{"BC3", kGpuFormatBC3Unorm, {}, {}, 1.0f / 255};
    c.level.push_back(255);
    c.level.push_back(0);
    BitWriter indices;
    const uint32_t pattern[16] = {0, 1, 2, 0, 1, 1, 0, 0, 2, 2, 0, 1, 0, 0, 0, 1};
    for (uint32_t p : pattern) indices.Put(p, 3);
    // Sixteen 3-bit indices make 48 bits, so the first 6 bytes of the writer are used. With the
    // two endpoints they form the 8-byte alpha half.
    c.level.insert(c.level.end(), indices.bytes, indices.bytes + 6);
    colourBlock(&c.level);
    for (uint32_t t = 0; t < 16; ++t) {
      // Index 2 gives 218.57 of 255, about 0.857. Decoders may round that differently, hence the
      // wider tolerance of this case.
      const float alpha = pattern[t] == 0 ? 1.0f : pattern[t] == 1 ? 0.0f : (6.0f * 255.0f / 7.0f) / 255.0f;
      c.expect.push_back({colourOf(t)[0], colourOf(t)[1], colourOf(t)[2], alpha});
    }
    cases.push_back(c);
  }
  {
    // Mode 6, both endpoints (200, 100, 50, 254): a solid block.
    FormatCase c{"BC7", kGpuFormatBC7Unorm, {}, {}, 0.5f / 255};
    BitWriter bits;
    // The mode number is coded as the count of zero bits before the first one bit: six zeros and a
    // one.
    bits.Put(1u << 6, 7);
    // Each channel stores its two endpoints side by side in 7 bits. The p-bit supplies the lowest
    // bit, so 100 with p-bit 0 becomes 200 and 127 becomes 254.
    for (uint32_t channel : {100u, 50u, 25u, 127u}) {
      bits.Put(channel, 7);
      bits.Put(channel, 7);
    }
    bits.Put(0, 2);  // p-bits
    // 65 bits have been written and the remaining 63 index bits stay zero. With equal endpoints
    // the indices would not change the colour anyway.
    c.level.assign(bits.bytes, bits.bytes + 16);
    for (uint32_t t = 0; t < 16; ++t) c.expect.push_back(Unorm(200, 100, 50, 254));
    cases.push_back(c);
  }
  return cases;
}

// Samples a texture by drawing it over a 4 x 4 float target and reading that target back, so the
// tests compare what a shader receives and not just the stored bytes.
class GLTextures : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the code below would go on with a device that may not exist.
    if (HasFatalFailure()) return;
    // A 32-bit float target keeps negative values, values above 1 and fine fractions that a
    // normalised target would clamp or round.
    floatTarget = MakeTexture(kSize, kSize, kGpuFormatR32G32B32A32Float, kGpuBindRenderTarget);
    ASSERT_EQ(dev->CreateRenderTargetView(floatTarget, nullptr, &floatView), kGpuOk);
    // Coordinates come from the fragment's position, not from the vertices: pixel 0 has its centre
    // at 0.5, and 0.5 / 4 = 0.125 is the centre of texel 0. Pixel and texel therefore pair up one
    // to one.
    const std::vector<uint8_t> ps = GpuShaderCode_Build(
        kGpuStagePixel, {},
        "#version 330 core\n"
        "uniform sampler2D Tex;\n"
        "out vec4 outColour;\n"
        "void main() { outColour = texture(Tex, gl_FragCoord.xy / vec2(textureSize(Tex, 0))); }\n",
        {}, {{"Tex", 0, 0}});
    ASSERT_EQ(dev->CreatePixelShader(ps.data(), ps.size(), &samplePs), kGpuOk);
    GpuSamplerDesc point;
    // Point filtering returns a single texel unblended, which the exact comparisons need.
    point.filter = kGpuFilterPoint;
    ASSERT_EQ(dev->CreateSamplerState(point, &pointSampler), kGpuOk);
    // Bound once here to slot 0, the slot the shader's table gives Tex; the sampling helpers rely
    // on it staying there.
    ASSERT_EQ(dev->PSSetSamplers(0, 1, &pointSampler), kGpuOk);
  }

  // Samples the view over the whole float target; texels row by row.
  std::vector<std::array<float, 4>> Sample(GpuShaderResourceView view) {
    // The helpers use EXPECT because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_EQ(dev->PSSetShaderResources(0, 1, &view), kGpuOk);
    std::vector<std::array<float, 4>> out = SampleStage0();
    // An empty view clears slot 0 again, so callers can release their view and texture without
    // leaving them bound.
    const GpuShaderResourceView none;
    EXPECT_EQ(dev->PSSetShaderResources(0, 1, &none), kGpuOk);
    return out;
  }

  // Samples whatever stage 0 holds.
  std::vector<std::array<float, 4>> SampleStage0() {
    // The target, viewport, shaders and input state set here stay in place on return. A test that
    // draws elsewhere afterwards has to set its own.
    EXPECT_EQ(dev->OMSetRenderTargets(1, &floatView, {}), kGpuOk);
    GpuViewport viewport;
    viewport.width = viewport.height = kSize;
    EXPECT_EQ(dev->RSSetViewports(1, &viewport), kGpuOk);
    const float white[4] = {1, 1, 1, 1};
    // The vertex colour has no effect on the result, as samplePs reads no vertex output.
    std::vector<GLTestVertex> quad = Rect(0, 0, kSize, kSize, white, 0.5f, kSize, kSize);
    GpuBuffer buffer = MakeVertices(quad.data(), uint32_t(quad.size() * sizeof(GLTestVertex)));
    EXPECT_EQ(dev->IASetInputLayout(passLayout), kGpuOk);
    EXPECT_EQ(dev->IASetVertexBuffer(buffer, sizeof(GLTestVertex), 0), kGpuOk);
    EXPECT_EQ(dev->IASetPrimitiveTopology(kGpuTopologyTriangleList), kGpuOk);
    EXPECT_EQ(dev->VSSetShader(passVs), kGpuOk);
    EXPECT_EQ(dev->PSSetShader(samplePs), kGpuOk);
    EXPECT_EQ(dev->Draw(6, 0), kGpuOk);
    dev->Release(buffer);
    const std::vector<uint8_t> bytes = ReadTexture(floatTarget);
    std::vector<std::array<float, 4>> out(kSize * kSize);
    // Sixteen texels of four floats are 256 bytes; the copy expects the readback to be rows
    // without padding.
    std::memcpy(out.data(), bytes.data(), out.size() * 16);
    return out;
  }

  GpuTexture2D floatTarget;
  GpuRenderTargetView floatView;
  GpuPixelShader samplePs;
  GpuSamplerState pointSampler;
};

TEST_F(GLTextures, EveryFormatUploadsAndSamplesWithItsChannels) {
  for (const FormatCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    GpuSubresourceData init;
    init.data = c.level.data();
    init.rowPitch = GpuFormat_RowBytes(c.format, kSize);
    GpuTexture2D texture = MakeTexture(kSize, kSize, c.format, kGpuBindShaderResource, kGpuUsageImmutable, 0, 1, 1,
                                       &init);
    GpuShaderResourceView view;
    ASSERT_EQ(dev->CreateShaderResourceView(texture, nullptr, &view), kGpuOk);
    const std::vector<std::array<float, 4>> got = Sample(view);
    for (uint32_t t = 0; t < 16; ++t) {
      for (int k = 0; k < 4; ++k) {
        // The small extra slack also covers the float formats, whose own tolerance is 0.
        EXPECT_NEAR(got[t][k], c.expect[t][k], c.tolerance + 1e-6f) << "texel " << t << " channel " << k;
      }
    }
    // What was uploaded reads back unchanged through a staging copy.
    EXPECT_EQ(ReadTexture(texture), c.level);
    dev->Release(view);
    dev->Release(texture);
  }
}

TEST_F(GLTextures, CreatingWritingAndReadingTexturesLeaveTheStagesAlone) {
  // Stage 0 keeps the red texture while another texture is made, written and read back.
  std::vector<uint8_t> red(kSize * kSize * 4), green(kSize * kSize * 4);
  // Red sets bytes 0 and 3 of each texel and green sets bytes 1 and 3, so the two textures differ
  // in the first two channels, which are the ones checked at the end.
  for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = green[i + 1] = green[i + 3] = 255;
  GpuSubresourceData init;
  init.data = red.data();
  init.rowPitch = kSize * 4;
  GpuTexture2D redTexture =
      MakeTexture(kSize, kSize, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource, kGpuUsageImmutable, 0, 1, 1, &init);
  GpuShaderResourceView redView;
  ASSERT_EQ(dev->CreateShaderResourceView(redTexture, nullptr, &redView), kGpuOk);
  // Bound directly, since Sample would put its own view in slot 0 and clear it afterwards.
  ASSERT_EQ(dev->PSSetShaderResources(0, 1, &redView), kGpuOk);
  init.data = green.data();
  GpuTexture2D other =
      MakeTexture(kSize, kSize, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource, kGpuUsageDefault, 0, 1, 1, &init);
  // Creation with data, an update and a readback are three separate paths that may each bind a
  // texture internally.
  ASSERT_EQ(dev->UpdateSubresource(other, 0, nullptr, green.data(), kSize * 4, 0), kGpuOk);
  EXPECT_EQ(ReadTexture(other), green);
  // Draws with whatever is still bound. Had one of those paths replaced the texture in slot 0 with
  // the other one, the texels would read green.
  for (const std::array<float, 4>& texel : SampleStage0()) {
    EXPECT_FLOAT_EQ(texel[0], 1.0f);
    EXPECT_FLOAT_EQ(texel[1], 0.0f);
  }
  const GpuShaderResourceView none;
  ASSERT_EQ(dev->PSSetShaderResources(0, 1, &none), kGpuOk);
  dev->Release(redView);
  dev->Release(redTexture);
  dev->Release(other);
}

TEST_F(GLTextures, DepthSurfaceSamplesAsFloats) {
  // The typeless format lets one texture carry two views: a depth-stencil view to clear through
  // and a shader view that exposes the 24 depth bits.
  GpuTexture2D texture = MakeTexture(kSize, kSize, kGpuFormatR24G8Typeless,
                                     kGpuBindDepthStencil | kGpuBindShaderResource);
  GpuDepthStencilViewDesc dsvDesc;
  dsvDesc.format = kGpuFormatD24UnormS8Uint;
  GpuShaderResourceViewDesc srvDesc;
  srvDesc.format = kGpuFormatR24UnormX8Typeless;
  GpuDepthStencilView dsv;
  GpuShaderResourceView srv;
  ASSERT_EQ(dev->CreateDepthStencilView(texture, &dsvDesc, &dsv), kGpuOk);
  ASSERT_EQ(dev->CreateShaderResourceView(texture, &srvDesc, &srv), kGpuOk);
  // Stencil is cleared to a nonzero value alongside the depth, so stencil bits leaking into the
  // sampled depth could show. A 24-bit depth step is about 6e-8, so 0.25 is stored well within the
  // 1e-6 allowed.
  ASSERT_EQ(dev->ClearDepthStencilView(dsv, kGpuClearDepth | kGpuClearStencil, 0.25f, 3), kGpuOk);
  for (const std::array<float, 4>& texel : Sample(srv)) EXPECT_NEAR(texel[0], 0.25f, 1e-6f);
  dev->Release(srv);
  dev->Release(dsv);
  dev->Release(texture);
}

TEST_F(GLTextures, MultisampledTargetResolvesBeforeSampling) {
  uint32_t levels = 0;
  ASSERT_EQ(dev->CheckMultisampleQualityLevels(kGpuFormatR8G8B8A8Unorm, 4, &levels), kGpuOk);
  ASSERT_EQ(levels, 1u);
  // The last argument asks for four samples per pixel. This texture is drawn into and never
  // sampled; the single-sampled one beside it receives the resolve.
  GpuTexture2D ms = MakeTexture(kSize, kSize, kGpuFormatR8G8B8A8Unorm, kGpuBindRenderTarget, kGpuUsageDefault, 0, 1, 4);
  GpuTexture2D resolved = MakeTexture(kSize, kSize, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource);
  GpuRenderTargetView msView;
  ASSERT_EQ(dev->CreateRenderTargetView(ms, nullptr, &msView), kGpuOk);
  const float black[4] = {0, 0, 0, 1};
  ASSERT_EQ(dev->ClearRenderTargetView(msView, black), kGpuOk);
  ASSERT_EQ(dev->OMSetRenderTargets(1, &msView, {}), kGpuOk);
  GpuViewport viewport;
  viewport.width = viewport.height = kSize;
  ASSERT_EQ(dev->RSSetViewports(1, &viewport), kGpuOk);
  // A triangle over the upper-left half: texels on the diagonal are partly
  // covered and resolve between the two colours.
  DrawPass({{-1, 1, 0.5f, 1, 1, 1, 1, 1}, {1, 1, 0.5f, 1, 1, 1, 1, 1}, {-1, -1, 0.5f, 1, 1, 1, 1, 1}});
  ASSERT_EQ(dev->ResolveSubresource(resolved, 0, ms, 0, kGpuFormatR8G8B8A8Unorm), kGpuOk);
  GpuShaderResourceView view;
  ASSERT_EQ(dev->CreateShaderResourceView(resolved, nullptr, &view), kGpuOk);
  const std::vector<std::array<float, 4>> got = Sample(view);
  EXPECT_NEAR(got[0][0], 1.0f, 1e-6f);              // (0, 0): covered
  EXPECT_NEAR(got[15][0], 0.0f, 1e-6f);             // (3, 3): not
  // The edge passes through the pixels with x + y = 3, among them (2, 1) and (3, 0), and covers
  // about half of each. Sample positions vary between drivers, so the bounds are loose: some white
  // in the pair, and (3, 0) not fully white.
  EXPECT_GT(got[1 * 4 + 2][0] + got[3][0], 0.1f);   // the diagonal: partly
  EXPECT_LT(got[3][0], 0.9f);
  dev->Release(view);
  dev->Release(msView);
  dev->Release(ms);
  dev->Release(resolved);
}

TEST_F(GLTextures, ViewsPickTheirMipLevelAndUpdatesReachOneLevel) {
  // An 8 x 8 texture with two levels, so level 1 is 4 x 4 and matches the float target.
  GpuTexture2D texture = MakeTexture(kSize * 2, kSize * 2, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource,
                                     kGpuUsageDefault, 0, 2);
  std::vector<uint8_t> level1(kSize * kSize * 4);
  for (size_t i = 0; i < level1.size(); i += 4) level1[i] = 255, level1[i + 3] = 255;
  // Subresource 1 is the second mip level, and the null box means the whole of it. Level 0 is
  // given no data in this test.
  ASSERT_EQ(dev->UpdateSubresource(texture, 1, nullptr, level1.data(), kSize * 4, 0), kGpuOk);
  GpuShaderResourceViewDesc desc;
  desc.format = kGpuFormatR8G8B8A8Unorm;
  // The view starts at level 1 and holds that level alone, so the shader's lookup has to land on
  // the red texels written above.
  desc.mostDetailedMip = 1;
  desc.mipLevels = 1;
  GpuShaderResourceView view;
  ASSERT_EQ(dev->CreateShaderResourceView(texture, &desc, &view), kGpuOk);
  for (const std::array<float, 4>& texel : Sample(view)) EXPECT_FLOAT_EQ(texel[0], 1.0f);
  EXPECT_EQ(ReadTexture(texture, 1), level1);
  dev->Release(view);
  dev->Release(texture);
}

TEST_F(GLTextures, DynamicTextureAndBufferMapsReachTheDevice) {
  GpuTexture2D texture = MakeTexture(kSize, kSize, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource, kGpuUsageDynamic,
                                     kGpuCpuAccessWrite);
  GpuMappedSubresource mapped;
  // Discard gives up the old contents, so the loop below has to write all 16 texels.
  ASSERT_EQ(dev->Map(texture, 0, kGpuMapWriteDiscard, 0, &mapped), kGpuOk);
  for (uint32_t i = 0; i < kSize * kSize; ++i) {
    const uint8_t t[4] = {0, 255, 0, 255};
    // Texels are written back to back, which takes a mapped row to be 16 bytes long.
    std::memcpy(static_cast<uint8_t*>(mapped.data) + i * 4, t, 4);
  }
  ASSERT_EQ(dev->Unmap(texture, 0), kGpuOk);
  GpuShaderResourceView view;
  ASSERT_EQ(dev->CreateShaderResourceView(texture, nullptr, &view), kGpuOk);
  for (const std::array<float, 4>& texel : Sample(view)) EXPECT_FLOAT_EQ(texel[1], 1.0f);

  // A staging buffer copied from a dynamic one holds what was mapped.
  GpuBufferDesc desc;
  desc.byteWidth = 16;
  desc.usage = kGpuUsageDynamic;
  desc.bindFlags = kGpuBindVertexBuffer;
  desc.cpuAccessFlags = kGpuCpuAccessWrite;
  GpuBuffer dynamic, staging;
  ASSERT_EQ(dev->CreateBuffer(desc, nullptr, &dynamic), kGpuOk);
  // The description is reused for the staging buffer: no bind flags and read access, so that the
  // result can be mapped for reading.
  desc.usage = kGpuUsageStaging;
  desc.bindFlags = 0;
  desc.cpuAccessFlags = kGpuCpuAccessRead;
  ASSERT_EQ(dev->CreateBuffer(desc, nullptr, &staging), kGpuOk);
  ASSERT_EQ(dev->Map(dynamic, 0, kGpuMapWriteDiscard, 0, &mapped), kGpuOk);
  std::memset(mapped.data, 0x5A, 16);
  ASSERT_EQ(dev->Unmap(dynamic, 0), kGpuOk);
  // The second map must keep what the first one wrote. It changes the last byte alone, leaving the
  // other 15 at 0x5A.
  ASSERT_EQ(dev->Map(dynamic, 0, kGpuMapWriteNoOverwrite, 0, &mapped), kGpuOk);
  static_cast<uint8_t*>(mapped.data)[15] = 0x11;
  ASSERT_EQ(dev->Unmap(dynamic, 0), kGpuOk);
  ASSERT_EQ(dev->CopyResource(staging, dynamic), kGpuOk);
  ASSERT_EQ(dev->Map(staging, 0, kGpuMapRead, 0, &mapped), kGpuOk);
  // Byte 0 shows that the first map survived the second, and byte 15 that the second one reached
  // the device before the copy.
  EXPECT_EQ(static_cast<uint8_t*>(mapped.data)[0], 0x5A);
  EXPECT_EQ(static_cast<uint8_t*>(mapped.data)[15], 0x11);
  ASSERT_EQ(dev->Unmap(staging, 0), kGpuOk);
  // A default buffer cannot be mapped.
  const uint8_t bytes[16] = {};
  GpuBuffer fixed = MakeVertices(bytes, 16);
  // The refusal must come back as an error code; mapped is not read after this call.
  EXPECT_EQ(dev->Map(fixed, 0, kGpuMapWriteDiscard, 0, &mapped), kGpuErrInvalidArg);
  dev->Release(fixed);
  dev->Release(dynamic);
  dev->Release(staging);
  dev->Release(view);
  dev->Release(texture);
}

}  // namespace gl_texture_test
