// The four built-in shader pairs on the GL device against their CPU
// reference (BuiltinShaderMath): every pixel of a 16 x 16 target is one point
// with its own attributes, so each pixel is exactly one vertex run through
// both stages, and must match the reference within 1/255 per channel (or
// be discarded where the reference discards).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/graphics/BuiltinShaderMath.h"
#include "tests/gl/gl_fixture.h"

namespace gl_builtin_shader_test {

// The 36-byte vertex: position, normal, colour bytes, uv.
struct Vertex36 {
  float position[3];
  float normal[3];
  uint8_t colour[4];
  float uv[2];
};
static_assert(sizeof(Vertex36) == 36);

struct Constants {
  float matrices[48] = {};
  int32_t material[4] = {};  // lighting, fog, then two floats by bits
  float lights[132] = {};
  uint8_t pixel[32] = {};
};

void PutFloat(void* at, float v) { std::memcpy(at, &v, 4); }
void PutInt(void* at, int32_t v) { std::memcpy(at, &v, 4); }

class GLBuiltinShaders : public GLTest {
 protected:
  // Positions are pixel centres; world-view-projection maps them to clip
  // space with its translation in the last row (row vectors, row-major).
  void DefaultConstants(Constants* c) {
    float* wvp = c->matrices + 32;
    wvp[0] = 2.0f / kW;
    wvp[5] = -2.0f / kH;
    wvp[10] = 1.0f;
    wvp[12] = -1.0f;
    wvp[13] = 1.0f;
    wvp[15] = 1.0f;
    // World: a quarter turn about z and a shift, so normals turn with it.
    float* world = c->matrices;
    world[1] = 1.0f;
    world[4] = -1.0f;
    world[10] = 1.0f;
    world[12] = -6.0f;
    world[13] = 2.0f;
    world[15] = 1.0f;
    // World-view: eye z grows with x, so fog runs from below 0 to above 1.
    float* worldView = c->matrices + 16;
    worldView[0] = worldView[5] = worldView[10] = worldView[15] = 1.0f;
    worldView[2] = 0.1f;
  }

  void Fog(Constants* c, bool vertexFog, bool pixelFog) {
    PutInt(&c->material[1], vertexFog ? 1 : 0);
    PutFloat(&c->material[2], 0.3f);
    PutFloat(&c->material[3], 0.8f);
    PutInt(c->pixel, pixelFog ? 1 : 0);
    PutFloat(c->pixel + 4, 0.9f);
    PutFloat(c->pixel + 8, 0.1f);
    PutFloat(c->pixel + 12, 0.6f);
  }

  static std::vector<Vertex36> Points() {
    std::vector<Vertex36> out;
    for (uint32_t y = 0; y < kH; ++y) {
      for (uint32_t x = 0; x < kW; ++x) {
        Vertex36 v{};
        v.position[0] = float(x) + 0.5f;
        v.position[1] = float(y) + 0.5f;
        v.position[2] = 0.25f + 0.03f * float((x * 7 + y) % 16);
        const float n[3] = {std::sin(float(x)), std::cos(float(y) * 1.3f), 0.7f - 0.1f * float(x % 5)};
        std::copy(n, n + 3, v.normal);
        v.colour[0] = uint8_t(x * 16 + y);
        v.colour[1] = uint8_t(255 - y * 13);
        v.colour[2] = uint8_t((x * 37 + y * 11) & 0xFF);
        v.colour[3] = uint8_t(y * 16 + x);
        v.uv[0] = 0.5f;
        v.uv[1] = 0.5f;
        out.push_back(v);
      }
    }
    return out;
  }

  GpuBuffer ConstantBuffer(const void* bytes, uint32_t size) {
    GpuBufferDesc desc;
    desc.byteWidth = size;
    desc.bindFlags = kGpuBindConstantBuffer;
    GpuSubresourceData init;
    init.data = bytes;
    GpuBuffer buffer;
    EXPECT_EQ(dev->CreateBuffer(desc, &init, &buffer), kGpuOk);
    return buffer;
  }

  // Draws every point with the pair and compares each pixel with the CPU
  // reference; returns how many pixels the reference discarded.
  int DrawAndCompare(GR_BuiltinPair pair, const Constants& c, const uint8_t texel[4]) {
    const float background[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    dev->ClearRenderTargetView(targetView, background);
    std::size_t vsSize = 0, psSize = 0;
    const uint8_t* vsCode = GR_BuiltinVertexCode(pair, &vsSize);
    const uint8_t* psCode = GR_BuiltinPixelCode(pair, &psSize);
    GpuVertexShader vs;
    GpuPixelShader ps;
    EXPECT_EQ(dev->CreateVertexShader(vsCode, vsSize, &vs), kGpuOk);
    EXPECT_EQ(dev->CreatePixelShader(psCode, psSize, &ps), kGpuOk);
    const GpuInputElement elements[] = {{"POSITION", 0, kGpuFormatR32G32B32Float, 0, 0},
                                        {"NORMAL", 0, kGpuFormatR32G32B32Float, 0, 12},
                                        {"COLOR", 0, kGpuFormatR8G8B8A8Unorm, 0, 24},
                                        {"TEXCOORD", 0, kGpuFormatR32G32Float, 0, 28}};
    GpuInputLayout layout;
    EXPECT_EQ(dev->CreateInputLayout(elements, 4, vsCode, vsSize, &layout), kGpuOk);
    const std::vector<Vertex36> points = Points();
    GpuBuffer vertices = MakeVertices(points.data(), uint32_t(points.size() * sizeof(Vertex36)));
    GpuBuffer buffers[4] = {ConstantBuffer(c.matrices, 192), ConstantBuffer(c.material, 16),
                            ConstantBuffer(c.lights, 528), ConstantBuffer(c.pixel, 32)};
    EXPECT_EQ(dev->VSSetConstantBuffers(0, 3, buffers), kGpuOk);
    EXPECT_EQ(dev->PSSetConstantBuffers(0, 1, &buffers[3]), kGpuOk);
    GpuSubresourceData init;
    init.data = texel;
    init.rowPitch = 4;
    GpuTexture2D texture = MakeTexture(1, 1, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource, kGpuUsageDefault, 0, 1,
                                       1, &init);
    GpuShaderResourceView view;
    EXPECT_EQ(dev->CreateShaderResourceView(texture, nullptr, &view), kGpuOk);
    EXPECT_EQ(dev->PSSetShaderResources(0, 1, &view), kGpuOk);
    EXPECT_EQ(dev->IASetInputLayout(layout), kGpuOk);
    EXPECT_EQ(dev->IASetVertexBuffer(vertices, sizeof(Vertex36), 0), kGpuOk);
    EXPECT_EQ(dev->IASetPrimitiveTopology(kGpuTopologyPointList), kGpuOk);
    EXPECT_EQ(dev->VSSetShader(vs), kGpuOk);
    EXPECT_EQ(dev->PSSetShader(ps), kGpuOk);
    EXPECT_EQ(dev->Draw(uint32_t(points.size()), 0), kGpuOk);
    const std::vector<uint8_t> pixels = Pixels();

    GR_BuiltinConstants cpu;
    GR_BuiltinConstantsFromBuffers(reinterpret_cast<const uint8_t*>(c.matrices),
                                   reinterpret_cast<const uint8_t*>(c.material),
                                   reinterpret_cast<const uint8_t*>(c.lights), c.pixel, &cpu);
    const float texelF[4] = {texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f};
    int discarded = 0;
    for (const Vertex36& v : points) {
      GR_ShaderVertexIn in{};
      std::copy(v.position, v.position + 3, in.position);
      std::copy(v.normal, v.normal + 3, in.normal);
      for (int k = 0; k < 4; ++k) in.colour[k] = v.colour[k] / 255.0f;
      std::copy(v.uv, v.uv + 2, in.uv);
      const GR_ShaderVertexOut out = GR_BuiltinVertexShader(pair, cpu, in);
      float rgba[4];
      const bool kept = GR_BuiltinPixelShader(pair, cpu, out, texelF, rgba);
      const auto x = uint32_t(v.position[0]), y = uint32_t(v.position[1]);
      const uint8_t* got = At(pixels, x, y);
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      if (!kept) {
        ++discarded;
        EXPECT_RGBA_NEAR(got, 51, 102, 153, 255, 0);
        continue;
      }
      for (int k = 0; k < 4; ++k) {
        const float want = std::clamp(rgba[k], 0.0f, 1.0f) * 255.0f;
        EXPECT_NEAR(float(got[k]), want, 1.0f) << "channel " << k;
      }
    }
    dev->PSSetShaderResources(0, 1, std::array<GpuShaderResourceView, 1>{}.data());
    for (GpuBuffer& b : buffers) dev->Release(b);
    dev->Release(vertices);
    dev->Release(view);
    dev->Release(texture);
    dev->Release(layout);
    dev->Release(vs);
    dev->Release(ps);
    return discarded;
  }
};

const uint8_t kWhite[4] = {255, 255, 255, 255};
const uint8_t kTexel[4] = {200, 100, 50, 255};

TEST_F(GLBuiltinShaders, ColourPairWithFogOffAndOn) {
  struct Case {
    bool vertexFog, pixelFog;
  };
  for (const Case& fog : {Case{false, false}, Case{true, true}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << "fog " << fog.vertexFog << fog.pixelFog);
    Constants c;
    DefaultConstants(&c);
    Fog(&c, fog.vertexFog, fog.pixelFog);
    EXPECT_EQ(DrawAndCompare(kPair_Colour, c, kWhite), 0);
  }
}

TEST_F(GLBuiltinShaders, TexturedPairFogsColourButNeverAlpha) {
  Constants c;
  DefaultConstants(&c);
  Fog(&c, true, true);
  EXPECT_EQ(DrawAndCompare(kPair_Textured, c, kTexel), 0);
}

TEST_F(GLBuiltinShaders, AlphaTestDiscardsAtTheReferenceItself) {
  Constants c;
  DefaultConstants(&c);
  PutInt(c.pixel + 16, 1);
  PutFloat(c.pixel + 20, 128.0f / 255.0f);
  // Alphas run 0..255 over the pixels: those up to 128 inclusive go.
  EXPECT_EQ(DrawAndCompare(kPair_Textured, c, kWhite), 129);
}

TEST_F(GLBuiltinShaders, UnlitPairIgnoresNormals) {
  Constants c;
  DefaultConstants(&c);
  PutInt(&c.material[0], 1);  // lighting on changes nothing for this pair
  c.lights[0] = 0.5f;
  EXPECT_EQ(DrawAndCompare(kPair_Unlit, c, kTexel), 0);
}

TEST_F(GLBuiltinShaders, LitPairSumsDirectionalAndPointLightsClampedAtOne) {
  Constants c;
  DefaultConstants(&c);
  Fog(&c, true, true);
  PutInt(&c.material[0], 1);
  float* ambient = c.lights;
  ambient[0] = 0.1f, ambient[1] = 0.05f, ambient[2] = 0.2f;
  float* dir = c.lights + 4;  // {direction, range} {colour}
  const float lights[2][8] = {{0.6f, -0.8f, 0.0f, 0, 0.9f, 0.7f, 0.2f, 1}, {0.0f, 0.6f, -0.8f, 0, 0.5f, 0.6f, 1.0f, 1}};
  std::memcpy(dir, lights, sizeof lights);
  // One point light in the middle of the world-space positions, cut at a
  // range that leaves the far corners out; the other entries stay unused
  // at the origin with range 0.
  float* point = c.lights + 4 + 64;
  const float light[8] = {-12.0f, 10.0f, 0.5f, 9.0f, 1.2f, 0.9f, 0.4f, 1};
  std::memcpy(point, light, sizeof light);
  EXPECT_EQ(DrawAndCompare(kPair_Lit, c, kTexel), 0);
}

TEST_F(GLBuiltinShaders, UnusedPointLightAtTheVertexAddsNothing) {
  // Every point-light entry sits at the vertex's own world position with a
  // range reaching it: a zero distance, which must add nothing (no NaN).
  Constants c;
  DefaultConstants(&c);
  PutInt(&c.material[0], 1);
  c.lights[0] = 0.25f;
  float* point = c.lights + 4 + 64;
  // World maps (x, y) to (-y - 6, x + 2): pixel (3, 5) is at (-11.5, 5.5).
  const float light[8] = {-11.5f, 5.5f, 0.25f + 0.03f * float((3 * 7 + 5) % 16), 100.0f, 1, 1, 1, 1};
  std::memcpy(point, light, sizeof light);
  EXPECT_EQ(DrawAndCompare(kPair_Lit, c, kTexel), 0);
}

}  // namespace gl_builtin_shader_test
