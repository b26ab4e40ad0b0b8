// A stream of draws that repeats most of its state, as sprites drawn one by
// one do: the GL device leaves out what GL already holds, and what it leaves
// out must never show. Offsets along one vertex buffer, constant updates that
// repeat or follow another writer, a view bound again after another view of
// its texture, and two devices taking turns on one thread.
#include <gtest/gtest.h>

#include <array>

#include "tests/gl/gl_fixture.h"

namespace gl_draw_stream_test {

constexpr uint32_t kStride = sizeof(GLTestVertex);

using Rgba = std::array<uint8_t, 4>;
Rgba Bytes(const float rgba[4]) {
  return {uint8_t(rgba[0] * 255), uint8_t(rgba[1] * 255), uint8_t(rgba[2] * 255), uint8_t(rgba[3] * 255)};
}

class GLDrawStream : public GLTest {
 protected:
  // Strip i of the 16 x 16 target: rows 2i and 2i + 1.
  static std::vector<GLTestVertex> Strip(uint32_t i, const float rgba[4]) {
    return Rect(0, float(2 * i), float(kW), float(2 * i + 2), rgba);
  }
};

void AppendBytes(std::vector<uint8_t>* out, const std::vector<GLTestVertex>& vertices) {
  const auto* p = reinterpret_cast<const uint8_t*>(vertices.data());
  out->insert(out->end(), p, p + vertices.size() * kStride);
}

TEST_F(GLDrawStream, OffsetsAlongOneBufferReadTheirOwnVertices) {
  const float colours[7][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1},
                               {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
  // whole: strips 0-3, six vertices each. split: strip 4, eight stray bytes,
  // strips 5 and 6, so those two sit off the stride grid.
  std::vector<uint8_t> whole, split;
  for (uint32_t i = 0; i < 4; ++i) AppendBytes(&whole, Strip(i, colours[i]));
  AppendBytes(&split, Strip(4, colours[4]));
  split.insert(split.end(), 8, 0xEE);
  AppendBytes(&split, Strip(5, colours[5]));
  AppendBytes(&split, Strip(6, colours[6]));
  GpuBuffer a = MakeVertices(whole.data(), uint32_t(whole.size()));
  GpuBuffer c = MakeVertices(split.data(), uint32_t(split.size()));
  struct DrawCase {
    GpuBuffer buffer;
    uint32_t offset, start;
  };
  // Each case changes the offset or first vertex only, across the grid and
  // back onto it.
  const DrawCase draws[] = {
      {a, 0, 0},                // strip 0
      {a, 6 * kStride, 0},      // strip 1: offset of whole strides
      {c, 6 * kStride + 8, 0},  // strip 5: off the grid
      {c, 0, 0},                // strip 4: back on it in the same buffer
      {c, 8, 12},               // strip 6: off the grid with a first vertex
      {a, 6 * kStride, 6},      // strip 2: offset and first vertex
      {a, 0, 18},               // strip 3: first vertex alone
  };
  ASSERT_EQ(dev->IASetInputLayout(passLayout), kGpuOk);
  ASSERT_EQ(dev->IASetPrimitiveTopology(kGpuTopologyTriangleList), kGpuOk);
  ASSERT_EQ(dev->VSSetShader(passVs), kGpuOk);
  ASSERT_EQ(dev->PSSetShader(passPs), kGpuOk);
  for (const DrawCase& d : draws) {
    ASSERT_EQ(dev->IASetVertexBuffer(d.buffer, kStride, d.offset), kGpuOk);
    ASSERT_EQ(dev->Draw(6, d.start), kGpuOk);
  }
  const std::vector<uint8_t> pixels = Pixels();
  for (uint32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    for (uint32_t y : {2 * i, 2 * i + 1}) {
      EXPECT_RGBA_NEAR(At(pixels, 7, y), int(colours[i][0] * 255), int(colours[i][1] * 255), int(colours[i][2] * 255),
                       255, 0);
    }
  }
  EXPECT_RGBA_NEAR(At(pixels, 7, 15), 0, 0, 0, 255, 0);
  dev->Release(a);
  dev->Release(c);
}

class GLDrawStreamConstants : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> ps = GpuShaderCode_Build(kGpuStagePixel, {},
                                                        "#version 330 core\n"
                                                        "layout(std140) uniform Tint { vec4 tint; };\n"
                                                        "out vec4 outColour;\n"
                                                        "void main() { outColour = tint; }\n",
                                                        {{"Tint", 0, 16}});
    ASSERT_EQ(dev->CreatePixelShader(ps.data(), ps.size(), &tintPs), kGpuOk);
    const float white[4] = {1, 1, 1, 1};
    const std::vector<GLTestVertex> quad = Rect(0, 0, kW, kH, white);
    quadBuffer = MakeVertices(quad.data(), uint32_t(quad.size() * kStride));
  }

  GpuBuffer MakeConstants(const float rgba[4], GpuUsage usage = kGpuUsageDefault) {
    GpuBufferDesc desc;
    desc.byteWidth = 16;
    desc.usage = usage;
    desc.bindFlags = kGpuBindConstantBuffer;
    desc.cpuAccessFlags = usage == kGpuUsageDynamic ? kGpuCpuAccessWrite : 0;
    GpuSubresourceData init;
    init.data = rgba;
    GpuBuffer buffer;
    EXPECT_EQ(dev->CreateBuffer(desc, &init, &buffer), kGpuOk);
    return buffer;
  }

  // The whole target drawn with the tint that slot 0 holds; its centre pixel.
  std::array<uint8_t, 4> DrawTint(GpuBuffer constants) {
    EXPECT_EQ(dev->PSSetConstantBuffers(0, 1, &constants), kGpuOk);
    EXPECT_EQ(dev->IASetInputLayout(passLayout), kGpuOk);
    EXPECT_EQ(dev->IASetVertexBuffer(quadBuffer, kStride, 0), kGpuOk);
    EXPECT_EQ(dev->IASetPrimitiveTopology(kGpuTopologyTriangleList), kGpuOk);
    EXPECT_EQ(dev->VSSetShader(passVs), kGpuOk);
    EXPECT_EQ(dev->PSSetShader(tintPs), kGpuOk);
    EXPECT_EQ(dev->Draw(6, 0), kGpuOk);
    const std::vector<uint8_t> pixels = Pixels();
    const uint8_t* p = At(pixels, 8, 8);
    return {p[0], p[1], p[2], p[3]};
  }

  void TearDown() override {
    dev->Release(quadBuffer);
    GLTest::TearDown();
  }

  GpuPixelShader tintPs;
  GpuBuffer quadBuffer;
};

TEST_F(GLDrawStreamConstants, AnUpdateAfterAnotherWriterAlwaysReachesTheDraw) {
  const float blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1};
  struct Writer {
    const char* name;
    GpuUsage usage;
    // Writes green into the buffer some other way than an update.
    void (*write)(GpuDevice* dev, GpuBuffer target, GpuBuffer greenSource);
  };
  const Writer writers[] = {
      {"whole copy", kGpuUsageDefault,
       [](GpuDevice* dev, GpuBuffer target, GpuBuffer source) {
         EXPECT_EQ(dev->CopyResource(target, source), kGpuOk);
       }},
      {"region copy", kGpuUsageDefault,
       [](GpuDevice* dev, GpuBuffer target, GpuBuffer source) {
         EXPECT_EQ(dev->CopySubresourceRegion(target, 0, 0, 0, 0, source, 0, nullptr), kGpuOk);
       }},
      {"map", kGpuUsageDynamic,
       [](GpuDevice* dev, GpuBuffer target, GpuBuffer) {
         GpuMappedSubresource mapped;
         ASSERT_EQ(dev->Map(target, 0, kGpuMapWriteDiscard, 0, &mapped), kGpuOk);
         const float rgba[4] = {0, 1, 0, 1};
         std::memcpy(mapped.data, rgba, 16);
         EXPECT_EQ(dev->Unmap(target, 0), kGpuOk);
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    GpuBuffer constants = MakeConstants(blue, w.usage), source = MakeConstants(green);
    EXPECT_EQ(DrawTint(constants), (Rgba{0, 0, 255, 255}));
    // The bytes it already holds, then the other writer's green...
    ASSERT_EQ(dev->UpdateSubresource(constants, 0, nullptr, blue, 0, 0), kGpuOk);
    EXPECT_EQ(DrawTint(constants), (Rgba{0, 0, 255, 255}));
    w.write(dev, constants, source);
    EXPECT_EQ(DrawTint(constants), (Rgba{0, 255, 0, 255}));
    // ...so blue again is new to GL, though the update before wrote the same.
    ASSERT_EQ(dev->UpdateSubresource(constants, 0, nullptr, blue, 0, 0), kGpuOk);
    EXPECT_EQ(DrawTint(constants), (Rgba{0, 0, 255, 255}));
    dev->Release(constants);
    dev->Release(source);
  }
}

TEST_F(GLDrawStreamConstants, PartialUpdatesReachTheDrawAndRepeatsChangeNothing) {
  const float black[4] = {0, 0, 0, 1};
  GpuBuffer constants = MakeConstants(black);
  struct Step {
    uint32_t left;  // of a 4-byte box
    float value;
    Rgba expect;
  };
  const Step steps[] = {
      {4, 1.0f, {0, 255, 0, 255}},    // green on
      {4, 1.0f, {0, 255, 0, 255}},    // the same bytes again
      {0, 1.0f, {255, 255, 0, 255}},  // red beside it keeps green
      {4, 0.0f, {255, 0, 0, 255}},    // green off keeps red
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.left);
    GpuBox box;
    box.left = s.left;
    box.right = s.left + 4;
    ASSERT_EQ(dev->UpdateSubresource(constants, 0, &box, &s.value, 0, 0), kGpuOk);
    EXPECT_EQ(DrawTint(constants), s.expect);
  }
  // Binding a second buffer and then the first again draws each one's tint.
  const float blue[4] = {0, 0, 1, 1};
  GpuBuffer other = MakeConstants(blue);
  EXPECT_EQ(DrawTint(other), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(DrawTint(constants), (Rgba{255, 0, 0, 255}));
  dev->Release(other);
  dev->Release(constants);
}

TEST_F(GLDrawStream, AViewBoundAgainShowsItsOwnLevelAfterAnotherViewOfItsTexture) {
  // Level 0 red, level 1 green; one view of each.
  GpuTexture2D texture = MakeTexture(4, 4, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource, kGpuUsageDefault, 0, 2);
  const std::vector<uint8_t> red = [] {
    std::vector<uint8_t> v(4 * 4 * 4);
    for (size_t i = 0; i < v.size(); i += 4) v[i] = 255, v[i + 3] = 255;
    return v;
  }();
  const std::vector<uint8_t> green = [] {
    std::vector<uint8_t> v(2 * 2 * 4);
    for (size_t i = 0; i < v.size(); i += 4) v[i + 1] = 255, v[i + 3] = 255;
    return v;
  }();
  ASSERT_EQ(dev->UpdateSubresource(texture, 0, nullptr, red.data(), 16, 0), kGpuOk);
  ASSERT_EQ(dev->UpdateSubresource(texture, 1, nullptr, green.data(), 8, 0), kGpuOk);
  GpuShaderResourceView level0, level1;
  GpuShaderResourceViewDesc desc;
  desc.format = kGpuFormatR8G8B8A8Unorm;
  desc.mipLevels = 1;
  ASSERT_EQ(dev->CreateShaderResourceView(texture, &desc, &level0), kGpuOk);
  desc.mostDetailedMip = 1;
  ASSERT_EQ(dev->CreateShaderResourceView(texture, &desc, &level1), kGpuOk);
  const std::vector<uint8_t> code = GpuShaderCode_Build(kGpuStagePixel, {},
                                                        "#version 330 core\n"
                                                        "uniform sampler2D Tex;\n"
                                                        "out vec4 outColour;\n"
                                                        "void main() { outColour = texture(Tex, vec2(0.5)); }\n",
                                                        {}, {{"Tex", 0, 0}});
  GpuPixelShader samplePs;
  ASSERT_EQ(dev->CreatePixelShader(code.data(), code.size(), &samplePs), kGpuOk);
  const float white[4] = {1, 1, 1, 1};
  const std::vector<GLTestVertex> quad = Rect(0, 0, kW, kH, white);
  GpuBuffer buffer = MakeVertices(quad.data(), uint32_t(quad.size() * kStride));
  auto drawStage0 = [&] {
    EXPECT_EQ(dev->IASetInputLayout(passLayout), kGpuOk);
    EXPECT_EQ(dev->IASetVertexBuffer(buffer, kStride, 0), kGpuOk);
    EXPECT_EQ(dev->IASetPrimitiveTopology(kGpuTopologyTriangleList), kGpuOk);
    EXPECT_EQ(dev->VSSetShader(passVs), kGpuOk);
    EXPECT_EQ(dev->PSSetShader(samplePs), kGpuOk);
    EXPECT_EQ(dev->Draw(6, 0), kGpuOk);
    const std::vector<uint8_t> pixels = Pixels();
    const uint8_t* p = At(pixels, 8, 8);
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  ASSERT_EQ(dev->PSSetShaderResources(0, 1, &level0), kGpuOk);
  EXPECT_EQ(drawStage0(), (Rgba{255, 0, 0, 255}));
  // The other view limits the shared GL texture to level 1 while it is bound...
  ASSERT_EQ(dev->PSSetShaderResources(1, 1, &level1), kGpuOk);
  const GpuShaderResourceView none;
  ASSERT_EQ(dev->PSSetShaderResources(1, 1, &none), kGpuOk);
  // ...so binding level 0's view again, though stage 0 still holds it, is not
  // a call to leave out.
  ASSERT_EQ(dev->PSSetShaderResources(0, 1, &level0), kGpuOk);
  EXPECT_EQ(drawStage0(), (Rgba{255, 0, 0, 255}));
  ASSERT_EQ(dev->PSSetShaderResources(0, 1, &level1), kGpuOk);
  EXPECT_EQ(drawStage0(), (Rgba{0, 255, 0, 255}));
  ASSERT_EQ(dev->PSSetShaderResources(0, 1, &none), kGpuOk);
  dev->Release(buffer);
  dev->Release(samplePs);
  dev->Release(level0);
  dev->Release(level1);
  dev->Release(texture);
}

// A second device on the same thread: each call runs on its own device's
// context, whichever device called last, and a device that goes leaves the
// other one working.
TEST_F(GLDrawStream, TwoDevicesTakingTurnsEachDrawIntoTheirOwnTargets) {
  struct Other {
    std::unique_ptr<GpuDevice> device;
    GpuTexture2D target, staging;
    GpuRenderTargetView view;
  };
  auto make = [](Other* o) {
    ASSERT_EQ(GpuGL_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &o->device, nullptr), kGpuOk);
    GpuTexture2DDesc desc;
    desc.width = desc.height = 4;
    desc.format = kGpuFormatR8G8B8A8Unorm;
    desc.bindFlags = kGpuBindRenderTarget;
    ASSERT_EQ(o->device->CreateTexture2D(desc, nullptr, &o->target), kGpuOk);
    ASSERT_EQ(o->device->CreateRenderTargetView(o->target, nullptr, &o->view), kGpuOk);
    desc.bindFlags = 0;
    desc.usage = kGpuUsageStaging;
    desc.cpuAccessFlags = kGpuCpuAccessRead;
    ASSERT_EQ(o->device->CreateTexture2D(desc, nullptr, &o->staging), kGpuOk);
  };
  auto readOther = [](Other* o) {
    EXPECT_EQ(o->device->CopyResource(o->staging, o->target), kGpuOk);
    GpuMappedSubresource mapped;
    EXPECT_EQ(o->device->Map(o->staging, 0, kGpuMapRead, 0, &mapped), kGpuOk);
    const auto* p = static_cast<const uint8_t*>(mapped.data);
    const Rgba out{p[0], p[1], p[2], p[3]};
    o->device->Unmap(o->staging, 0);
    return out;
  };
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
  auto mine = [&] {
    const std::vector<uint8_t> pixels = Pixels();
    return Rgba{pixels[0], pixels[1], pixels[2], pixels[3]};
  };
  for (const float* theirs : {green, blue}) {
    // The second round's device may well take the memory of the first.
    Other other;
    make(&other);
    if (HasFatalFailure()) return;
    ASSERT_EQ(other.device->ClearRenderTargetView(other.view, theirs), kGpuOk);
    DrawPass(Rect(0, 0, kW, kH, red));
    EXPECT_EQ(readOther(&other), Bytes(theirs));
    EXPECT_EQ(mine(), (Rgba{255, 0, 0, 255}));
    ASSERT_EQ(other.device->ClearRenderTargetView(other.view, red), kGpuOk);
    DrawPass(Rect(0, 0, kW, kH, theirs));
    EXPECT_EQ(readOther(&other), (Rgba{255, 0, 0, 255}));
    other.device.reset();
    EXPECT_EQ(mine(), Bytes(theirs));
  }
}

}  // namespace gl_draw_stream_test
