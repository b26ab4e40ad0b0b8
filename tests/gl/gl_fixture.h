// A GL device per test with one small RGBA8 target (and a D24S8 depth
// target) bound, a pass-through program whose positions are clip coordinates
// and helpers to draw triangles and read pixels back. A machine where no GL
// context can be made fails every test here, loudly: pixel tests never pass
// by skipping.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuFormat.h"
#include "engine/platform/gpu/GpuGL.h"
#include "engine/platform/gpu/GpuShaderCode.h"

// One vertex of the pass-through program: clip position and colour.
struct GLTestVertex {
  // Goes to gl_Position unchanged: x and y run from -1 to 1 across the viewport, and w = 1 leaves
  // them undivided.
  float x, y, z, w;
  // Starts 16 bytes in, after four floats. passLayout hard-codes that offset for COLOR, and
  // DrawPass uses the struct's size (32 bytes) as the stride, so a new or moved field means
  // changing the layout too.
  float r, g, b, a;
};

// The pass-through pair: clip position in, colour out.
inline std::vector<uint8_t> GLTest_PassVertexCode() {
  // The inputs are listed in the order of the GLSL locations, position at 0 and colour at 1, and
  // SetUp's input layout uses the same two names.
  return GpuShaderCode_Build(kGpuStageVertex, {{"POSITION", 0}, {"COLOR", 0}},
                             "#version 330 core\n"
                             "layout(location = 0) in vec4 inPosition;\n"
                             "layout(location = 1) in vec4 inColour;\n"
                             "out vec4 vColour;\n"
                             "void main() { gl_Position = inPosition; vColour = inColour; }\n");
}

inline std::vector<uint8_t> GLTest_PassPixelCode() {
  // The input list is empty because this stage reads no vertex buffer. vColour is matched by name
  // with the vertex shader's output, so both sources must spell it alike.
  return GpuShaderCode_Build(kGpuStagePixel, {},
                             "#version 330 core\n"
                             "in vec4 vColour;\n"
                             "out vec4 outColour;\n"
                             "void main() { outColour = vColour; }\n");
}

// SetUp leaves the target, viewport, states and shaders ready, so a test can call DrawPass with
// vertices from Rect and check the result with Pixels and At. A test that binds its own target or
// state has to bind these again before it relies on them.
class GLTest : public testing::Test {
 protected:
  static constexpr uint32_t kW = 16, kH = 16;

  void SetUp() override {
    std::string why;
    // A failed ASSERT ends SetUp and gtest then skips the test body. TearDown still runs, and
    // resetting an empty device pointer does nothing.
    ASSERT_TRUE(GpuGL_Available(&why)) << "no GL context on this machine: " << why;
    ASSERT_EQ(GpuGL_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &device, nullptr), kGpuOk);
    dev = device.get();
    // Bound as a shader resource as well as a render target, so a test can sample what it has
    // drawn.
    target = MakeTexture(kW, kH, kGpuFormatR8G8B8A8Unorm, kGpuBindRenderTarget | kGpuBindShaderResource);
    ASSERT_EQ(dev->CreateRenderTargetView(target, nullptr, &targetView), kGpuOk);
    depth = MakeTexture(kW, kH, kGpuFormatD24UnormS8Uint, kGpuBindDepthStencil);
    ASSERT_EQ(dev->CreateDepthStencilView(depth, nullptr, &depthView), kGpuOk);
    ASSERT_EQ(dev->OMSetRenderTargets(1, &targetView, depthView), kGpuOk);
    GpuViewport viewport;
    viewport.width = kW;
    viewport.height = kH;
    ASSERT_EQ(dev->RSSetViewports(1, &viewport), kGpuOk);
    GpuRasterizerDesc raster;
    // With culling off, triangles show whichever way they are wound; a test about culling binds
    // its own state.
    raster.cullMode = kGpuCullNone;
    ASSERT_EQ(dev->CreateRasterizerState(raster, &noCull), kGpuOk);
    ASSERT_EQ(dev->RSSetState(noCull), kGpuOk);
    GpuDepthStencilDesc depthOff;
    // With the depth test off, later draws cover earlier ones whatever their z. The depth view is
    // bound all the same, so a test only has to bind another depth state to use it.
    depthOff.depthEnable = false;
    ASSERT_EQ(dev->CreateDepthStencilState(depthOff, &noDepth), kGpuOk);
    ASSERT_EQ(dev->OMSetDepthStencilState(noDepth, 0), kGpuOk);
    const std::vector<uint8_t> vs = GLTest_PassVertexCode(), ps = GLTest_PassPixelCode();
    ASSERT_EQ(dev->CreateVertexShader(vs.data(), vs.size(), &passVs), kGpuOk);
    ASSERT_EQ(dev->CreatePixelShader(ps.data(), ps.size(), &passPs), kGpuOk);
    const GpuInputElement elements[] = {{"POSITION", 0, kGpuFormatR32G32B32A32Float, 0, 0},
                                        {"COLOR", 0, kGpuFormatR32G32B32A32Float, 0, 16}};
    // The layout is built against the vertex shader's code, so vs must still be alive here.
    ASSERT_EQ(dev->CreateInputLayout(elements, 2, vs.data(), vs.size(), &passLayout), kGpuOk);
    const float black[4] = {0, 0, 0, 1};
    // A new texture's contents are not defined, so each test starts from opaque black, the
    // farthest depth and stencil 0.
    ASSERT_EQ(dev->ClearRenderTargetView(targetView, black), kGpuOk);
    ASSERT_EQ(dev->ClearDepthStencilView(depthView, kGpuClearDepth | kGpuClearStencil, 1.0f, 0), kGpuOk);
  }

  void TearDown() override {
    // Views and state go with the device.
    device.reset();
  }

  // Creates a texture and records its shape for the read-back helpers. It uses EXPECT because
  // ASSERT cannot return from a function with a result; after a failure the caller gets whatever
  // handle the call left.
  GpuTexture2D MakeTexture(uint32_t w, uint32_t h, GpuFormat format, uint32_t bind, GpuUsage usage = kGpuUsageDefault,
                           uint32_t cpu = 0, uint32_t mips = 1, uint32_t samples = 1,
                           const GpuSubresourceData* init = nullptr) {
    GpuTexture2DDesc desc;
    desc.width = w;
    desc.height = h;
    desc.mipLevels = mips;
    desc.format = format;
    desc.sampleDesc.count = samples;
    desc.usage = usage;
    desc.bindFlags = bind;
    desc.cpuAccessFlags = cpu;
    GpuTexture2D texture;
    EXPECT_EQ(dev->CreateTexture2D(desc, init, &texture), kGpuOk);
    // ReadTexture and ReadTextureAs look the size, mip count and format up here by handle. The
    // sample count is not recorded.
    shapes[texture.value] = {w, h, mips, format};
    return texture;
  }

  // The caller releases the buffer, as DrawPass does after its draw.
  GpuBuffer MakeVertices(const void* data, uint32_t bytes) {
    GpuBufferDesc desc;
    desc.byteWidth = bytes;
    desc.bindFlags = kGpuBindVertexBuffer;
    GpuSubresourceData init;
    init.data = data;
    GpuBuffer buffer;
    EXPECT_EQ(dev->CreateBuffer(desc, &init, &buffer), kGpuOk);
    return buffer;
  }

  // Draws triangles with the pass-through pair.
  void DrawPass(const std::vector<GLTestVertex>& vertices, GpuTopology topology = kGpuTopologyTriangleList) {
    GpuBuffer buffer = MakeVertices(vertices.data(), uint32_t(vertices.size() * sizeof(GLTestVertex)));
    ASSERT_EQ(dev->IASetInputLayout(passLayout), kGpuOk);
    ASSERT_EQ(dev->IASetVertexBuffer(buffer, sizeof(GLTestVertex), 0), kGpuOk);
    ASSERT_EQ(dev->IASetPrimitiveTopology(topology), kGpuOk);
    ASSERT_EQ(dev->VSSetShader(passVs), kGpuOk);
    ASSERT_EQ(dev->PSSetShader(passPs), kGpuOk);
    ASSERT_EQ(dev->Draw(uint32_t(vertices.size()), 0), kGpuOk);
    dev->Release(buffer);
  }

  // A rectangle in pixels (top-left origin) at depth z, as two triangles
  // wound clockwise on screen.
  static std::vector<GLTestVertex> Rect(float x0, float y0, float x1, float y1, const float rgba[4], float z = 0.5f,
                                        uint32_t w = kW, uint32_t h = kH) {
    // Maps pixels to clip space: with w = 16, x = 4 gives 4 / 16 * 2 - 1 = -0.5. The w and h
    // passed in must be the viewport's size, or the rectangle lands elsewhere.
    auto cx = [&](float x) { return x / float(w) * 2.0f - 1.0f; };
    // Flipped, since clip y points up while pixel rows count down: with h = 16, y = 4 gives 0.5.
    auto cy = [&](float y) { return 1.0f - y / float(h) * 2.0f; };
    const GLTestVertex a{cx(x0), cy(y0), z, 1, rgba[0], rgba[1], rgba[2], rgba[3]};
    const GLTestVertex b{cx(x1), cy(y0), z, 1, rgba[0], rgba[1], rgba[2], rgba[3]};
    const GLTestVertex c{cx(x1), cy(y1), z, 1, rgba[0], rgba[1], rgba[2], rgba[3]};
    const GLTestVertex d{cx(x0), cy(y1), z, 1, rgba[0], rgba[1], rgba[2], rgba[3]};
    // Both triangles share the diagonal from a (top left) to c (bottom right), so together they
    // cover the rectangle without a gap.
    return {a, b, c, a, c, d};
  }

  // A level of a texture through a staging copy, rows top first, in the
  // texture's own format.
  std::vector<uint8_t> ReadTexture(GpuTexture2D texture, uint32_t level = 0) {
    // Only for textures made by MakeTexture: looking up an unknown handle would add an empty shape
    // with size 0 and an unknown format.
    return ReadTextureAs(texture, shapes[texture.value].format, level);
  }

  std::vector<uint8_t> ReadTextureAs(GpuTexture2D texture, GpuFormat format, uint32_t level) {
    const TextureShape shape = shapes[texture.value];
    // CopyResource copies the whole resource, so the staging texture needs the source's size and
    // mip count even when one level is read. It has a single sample, so a multisampled texture has
    // to be resolved first.
    GpuTexture2D staging = MakeTexture(shape.w, shape.h, format, 0, kGpuUsageStaging, kGpuCpuAccessRead, shape.mips);
    EXPECT_EQ(dev->CopyResource(staging, texture), kGpuOk);
    GpuMappedSubresource mapped;
    EXPECT_EQ(dev->Map(staging, level, kGpuMapRead, 0, &mapped), kGpuOk);
    const uint32_t h = GpuFormat_MipSize(shape.h, level);
    // Copies whole rows of rowPitch bytes, including any padding at their ends. This must happen
    // before Unmap, after which mapped.data is no longer valid.
    std::vector<uint8_t> out(static_cast<const uint8_t*>(mapped.data),
                             static_cast<const uint8_t*>(mapped.data) + size_t(mapped.rowPitch) *
                                                                            GpuFormat_RowCount(format, h));
    dev->Unmap(staging, level);
    dev->Release(staging);
    return out;
  }

  // The target's pixel (x, y) as RGBA bytes.
  std::vector<uint8_t> Pixels() { return ReadTextureAs(target, kGpuFormatR8G8B8A8Unorm, 0); }
  // Expects four bytes per pixel and rows exactly w * 4 bytes apart: with w = 16, pixel (3, 2)
  // starts at byte (2 * 16 + 3) * 4 = 140. The pointer lives only as long as the vector.
  static const uint8_t* At(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y, uint32_t w = kW) {
    return pixels.data() + (size_t(y) * w + x) * 4;
  }

  struct TextureShape {
    uint32_t w = 0, h = 0, mips = 1;
    GpuFormat format = kGpuFormatUnknown;
  };

  // Owns the device; dev is the same device as a plain pointer and must not be used after
  // TearDown.
  std::unique_ptr<GpuDevice> device;
  GpuDevice* dev = nullptr;
  GpuTexture2D target, depth;
  GpuRenderTargetView targetView;
  GpuDepthStencilView depthView;
  GpuRasterizerState noCull;
  GpuDepthStencilState noDepth;
  GpuVertexShader passVs;
  GpuPixelShader passPs;
  GpuInputLayout passLayout;
  // Keyed by the handle's value and filled by MakeTexture, staging copies included.
  std::map<uint64_t, TextureShape> shapes;
  // Refusals print on the debug console; kept out of test output.
  CConsoleCapture debugConsole{PlatformConsole::Debug};
};

// Expects an RGBA pixel within tolerance per channel.
#define EXPECT_RGBA_NEAR(pixel, r, g, b, a, tolerance)                                                      \
  do {                                                                                                      \
    const uint8_t* px_ = (pixel);                                                                           \
    const int want_[4] = {(r), (g), (b), (a)};                                                              \
    for (int c_ = 0; c_ < 4; ++c_) EXPECT_NEAR(int(px_[c_]), want_[c_], (tolerance)) << "channel " << c_;   \
  } while (0)
