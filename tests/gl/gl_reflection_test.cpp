// The GL device checks a linked program against the reflection tables its
// code carries: a block, sampler, loose uniform or attribute the tables do not
// account for refuses the draw (the device's refusal), while a program that
// matches binds each block and sampler to its slot.
#include <gtest/gtest.h>

#include "tests/gl/gl_fixture.h"

namespace gl_reflection_test {

using GLReflection = GLTest;

struct Case {
  const char* name;
  const char* pixelText;
  std::vector<GpuShaderBinding> buffers;
  std::vector<GpuShaderBinding> samplers;
  bool drawn;
};

const char* const kBlockPixel =
    "#version 330 core\n"
    "layout(std140) uniform Tint { vec4 tint; };\n"
    "out vec4 outColour;\n"
    "void main() { outColour = tint; }\n";

TEST_F(GLReflection, ProgramsMustMatchTheirTables) {
  const Case cases[] = {
      {"matching block", kBlockPixel, {{"Tint", 3, 16}}, {}, true},
      {"block missing from the table", kBlockPixel, {}, {}, false},
      // Its members unused, the block stays active but no stage reads it.
      {"block declared and never read",
       "#version 330 core\nlayout(std140) uniform Tint { vec4 tint; };\nout vec4 outColour;\n"
       "void main() { outColour = vec4(0.0, 1.0, 0.0, 1.0); }\n",
       {{"Tint", 3, 16}},
       {},
       true},
      {"block larger than its buffer", kBlockPixel, {{"Tint", 3, 8}}, {}, false},
      {"block past the last slot", kBlockPixel, {{"Tint", 14, 16}}, {}, false},
      {"loose uniform",
       "#version 330 core\nuniform vec4 tint;\nout vec4 outColour;\nvoid main() { outColour = tint; }\n",
       {},
       {},
       false},
      {"sampler without a slot",
       "#version 330 core\nuniform sampler2D Tex;\nout vec4 outColour;\n"
       "void main() { outColour = texture(Tex, vec2(0.5)); }\n",
       {},
       {},
       false},
      // The compiler's name for a texture's sampler object binds the GLSL sampler of the bare name.
      {"sampler named with the compiler's prefix",
       "#version 330 core\nuniform sampler2D Tex;\nout vec4 outColour;\n"
       "void main() {\n  outColour = vec4(0.0, 1.0, 0.0, 1.0);\n"
       "  if (texture(Tex, vec2(0.5)).a < -1.0) outColour = vec4(0.0);\n}\n",
       {},
       {{"sampler__Tex", 0, 0}},
       true},
      {"sampler named with another prefix",
       "#version 330 core\nuniform sampler2D Tex;\nout vec4 outColour;\n"
       "void main() {\n  outColour = vec4(0.0, 1.0, 0.0, 1.0);\n"
       "  if (texture(Tex, vec2(0.5)).a < -1.0) outColour = vec4(0.0);\n}\n",
       {},
       {{"texture__Tex", 0, 0}},
       false},
  };
  const float red[4] = {1, 0, 0, 1};
  GpuBufferDesc desc;
  desc.byteWidth = 16;
  desc.bindFlags = kGpuBindConstantBuffer;
  const float tint[4] = {0, 1, 0, 1};
  GpuSubresourceData init;
  init.data = tint;
  GpuBuffer constants;
  ASSERT_EQ(dev->CreateBuffer(desc, &init, &constants), kGpuOk);
  ASSERT_EQ(dev->PSSetConstantBuffers(3, 1, &constants), kGpuOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float black[4] = {0, 0, 0, 1};
    dev->ClearRenderTargetView(targetView, black);
    const std::vector<uint8_t> code = GpuShaderCode_Build(kGpuStagePixel, {}, c.pixelText, c.buffers, c.samplers);
    GpuPixelShader ps;
    ASSERT_EQ(dev->CreatePixelShader(code.data(), code.size(), &ps), kGpuOk);
    const std::vector<GLTestVertex> quad = Rect(0, 0, kW, kH, red);
    GpuBuffer buffer = MakeVertices(quad.data(), uint32_t(quad.size() * sizeof(GLTestVertex)));
    dev->IASetInputLayout(passLayout);
    dev->IASetVertexBuffer(buffer, sizeof(GLTestVertex), 0);
    dev->IASetPrimitiveTopology(kGpuTopologyTriangleList);
    dev->VSSetShader(passVs);
    dev->PSSetShader(ps);
    {
      CConsoleCapture quiet(PlatformConsole::Error);
      EXPECT_EQ(dev->Draw(6, 0), c.drawn ? kGpuOk : kGpuErrInvalidArg);
    }
    EXPECT_EQ(At(Pixels(), 4, 4)[1], c.drawn ? 255 : 0);
    dev->Release(buffer);
    dev->Release(ps);
  }
  dev->Release(constants);
}

TEST_F(GLReflection, ARefusedProgramLeavesTheLastGoodOneDrawing) {
  const float red[4] = {1, 0, 0, 1}, black[4] = {0, 0, 0, 1};
  const std::vector<GLTestVertex> quad = Rect(0, 0, kW, kH, red);
  GpuBuffer buffer = MakeVertices(quad.data(), uint32_t(quad.size() * sizeof(GLTestVertex)));
  dev->IASetInputLayout(passLayout);
  dev->IASetVertexBuffer(buffer, sizeof(GLTestVertex), 0);
  dev->IASetPrimitiveTopology(kGpuTopologyTriangleList);
  dev->VSSetShader(passVs);
  dev->PSSetShader(passPs);
  ASSERT_EQ(dev->Draw(6, 0), kGpuOk);
  // A program with a uniform outside any block is refused when first drawn...
  const std::vector<uint8_t> code = GpuShaderCode_Build(
      kGpuStagePixel, {},
      "#version 330 core\nuniform vec4 tint;\nout vec4 outColour;\nvoid main() { outColour = tint; }\n");
  GpuPixelShader loose;
  ASSERT_EQ(dev->CreatePixelShader(code.data(), code.size(), &loose), kGpuOk);
  dev->PSSetShader(loose);
  {
    CConsoleCapture quiet(PlatformConsole::Error);
    EXPECT_EQ(dev->Draw(6, 0), kGpuErrInvalidArg);
  }
  // ...and the pair drawn before it draws as it did, not through the refused one.
  dev->ClearRenderTargetView(targetView, black);
  dev->PSSetShader(passPs);
  ASSERT_EQ(dev->Draw(6, 0), kGpuOk);
  EXPECT_EQ(At(Pixels(), 4, 4)[0], 255);
  dev->Release(loose);
  dev->Release(buffer);
}

TEST_F(GLReflection, AttributesOutsideTheSignatureAreRefused) {
  // The code names one input but the program reads a second attribute.
  const std::vector<uint8_t> vs =
      GpuShaderCode_Build(kGpuStageVertex, {{"POSITION", 0}},
                          "#version 330 core\n"
                          "layout(location = 0) in vec4 inPosition;\n"
                          "layout(location = 1) in vec4 inColour;\n"
                          "out vec4 vColour;\n"
                          "void main() { gl_Position = inPosition; vColour = inColour; }\n");
  GpuVertexShader shader;
  ASSERT_EQ(dev->CreateVertexShader(vs.data(), vs.size(), &shader), kGpuOk);
  const float red[4] = {1, 0, 0, 1};
  const std::vector<GLTestVertex> quad = Rect(0, 0, kW, kH, red);
  GpuBuffer buffer = MakeVertices(quad.data(), uint32_t(quad.size() * sizeof(GLTestVertex)));
  dev->IASetInputLayout(passLayout);
  dev->IASetVertexBuffer(buffer, sizeof(GLTestVertex), 0);
  dev->IASetPrimitiveTopology(kGpuTopologyTriangleList);
  dev->VSSetShader(shader);
  dev->PSSetShader(passPs);
  CConsoleCapture quiet(PlatformConsole::Error);
  EXPECT_EQ(dev->Draw(6, 0), kGpuErrInvalidArg);
  // A program that does not compile is refused at creation.
  const std::vector<uint8_t> broken = GpuShaderCode_Build(kGpuStagePixel, {}, "#version 330 core\nnot glsl\n");
  GpuPixelShader ps;
  EXPECT_EQ(dev->CreatePixelShader(broken.data(), broken.size(), &ps), kGpuErrInvalidArg);
  EXPECT_FALSE(ps);
  dev->Release(buffer);
  dev->Release(shader);
}

}  // namespace gl_reflection_test
