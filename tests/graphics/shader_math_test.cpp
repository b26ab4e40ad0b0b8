// The CPU reference of the built-in shaders, fed from the constant buffers as
// the state objects fill them: fog, the alpha test and fixed-function lights.
#include <gtest/gtest.h>

#include <bit>

#include "engine/graphics/BuiltinShaderMath.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Transforms.h"

namespace shader_math_test {

namespace {

class ShaderMathTest : public ::testing::Test {
 protected:
  void TearDown() override {
    GR_D3D_StateResetForTests();
    GR_TransformsResetForTests();
  }
  static GR_BuiltinConstants Constants() {
    uint8_t m[192], mat[16], l[528], p[32];
    GR_D3D_FillMatrixBuffer(m);
    GR_D3D_FillMaterialBuffer(mat);
    GR_D3D_FillLightBuffer(l);
    GR_D3D_FillPixelBuffer(p);
    GR_BuiltinConstants c;
    GR_BuiltinConstantsFromBuffers(m, mat, l, p, &c);
    return c;
  }
  static void Fog(float start, float end, uint32_t colour) {
    GR_D3D_SetRenderState(13, 1);
    GR_D3D_SetRenderState(17, std::bit_cast<int32_t>(start));
    GR_D3D_SetRenderState(18, std::bit_cast<int32_t>(end));
    GR_D3D_SetRenderState(15, int32_t(colour));
  }
};

TEST_F(ShaderMathTest, FogIsUnclampedPerVertexSaturatedPerPixelAndNeverOnAlpha) {
  Fog(10, 20, 0x0000FF);  // red fog
  const GR_BuiltinConstants c = Constants();
  const float white[4] = {1, 1, 1, 1};
  struct Case {
    float z, fog, red, green;
  } cases[] = {{5, -0.5f, 1, 1}, {10, 0, 1, 1}, {15, 0.5f, 1, 0.5f}, {20, 1, 1, 0}, {40, 3, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.z);
    GR_ShaderVertexIn in{{0, 0, k.z}, {0, 0, 1}, {1, 1, 1, 0.25f}, {0.5f, 0.5f}};
    const GR_ShaderVertexOut v = GR_BuiltinVertexShader(kPair_Textured, c, in);
    EXPECT_FLOAT_EQ(v.fog, k.fog);
    float out[4];
    ASSERT_TRUE(GR_BuiltinPixelShader(kPair_Textured, c, v, white, out));
    EXPECT_FLOAT_EQ(out[0], k.red);
    EXPECT_FLOAT_EQ(out[1], k.green);
    EXPECT_FLOAT_EQ(out[3], 0.25f);
  }
  // Fog off: factor 0 whatever the depth.
  GR_D3D_SetRenderState(13, 0);
  GR_ShaderVertexIn in{{0, 0, 50}, {}, {1, 1, 1, 1}, {}};
  EXPECT_EQ(GR_BuiltinVertexShader(kPair_Colour, Constants(), in).fog, 0.0f);
}

TEST_F(ShaderMathTest, AlphaTestDiscardsWhenTheReferenceIsAtOrAboveAlpha) {
  GR_D3D_SetRenderState(5, 1);
  GR_D3D_SetRenderState(10, 128);
  const GR_BuiltinConstants c = Constants();
  const float texel[4] = {1, 1, 1, 1};
  struct Case {
    float alpha;
    bool kept;
  } cases[] = {{0, false}, {128.0f / 255.0f, false}, {129.0f / 255.0f, true}, {1, true}};
  for (const Case& k : cases) {
    GR_ShaderVertexOut v{};
    v.colour[3] = k.alpha;
    float out[4];
    EXPECT_EQ(GR_BuiltinPixelShader(kPair_Colour, c, v, texel, out), k.kept) << k.alpha;
  }
  // The textured pairs test the product of texel and vertex colour.
  GR_ShaderVertexOut v{};
  v.colour[3] = 1;
  const float halfTexel[4] = {1, 1, 1, 0.5f};
  float out[4];
  EXPECT_FALSE(GR_BuiltinPixelShader(kPair_Textured, c, v, halfTexel, out));
}

TEST_F(ShaderMathTest, LitColourSumsLightsCutsAtRangeAndSaturates) {
  GR_D3D_SetRenderState(21, 1);
  GR_LightingMirror& lights = GR_Lights();
  lights.ambient[0] = 0.1f;
  lights.ambient[1] = 0.2f;
  lights.ambient[2] = 0.3f;
  // Directional light shining along -z onto a normal facing +z: full.
  lights.slots[0] = {0, 1, {0, 0, -1}, 0, {0.5f, 0.25f, 0, 1}};
  // Point light at (0, 0, 10), range 10, colour blue.
  lights.slots[4] = {1, 1, {0, 0, 10}, 10, {0, 0, 1, 1}};
  // Defined but off: adds nothing.
  lights.slots[6] = {0, 0, {0, 0, -1}, 0, {1, 1, 1, 1}};
  const GR_BuiltinConstants c = Constants();
  struct Case {
    float z, vertex;
    float rgb[3];
  } cases[] = {
      // At z 0.01 the point light is 9.99 away: inside the range.
      {0.01f, 0.5f, {0.5f * 0.5f + 0.1f, 0.25f * 0.5f + 0.2f, 0.5f + 0.3f}},
      // At z 0 it is exactly at the range: cut.
      {0.0f, 0.5f, {0.5f * 0.5f + 0.1f, 0.25f * 0.5f + 0.2f, 0.3f}},
      // Light times colour plus ambient is limited to 1.
      {0.01f, 1.0f, {0.5f + 0.1f, 0.25f + 0.2f, 1.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.z);
    GR_ShaderVertexIn in{{0, 0, k.z}, {0, 0, 1}, {k.vertex, k.vertex, k.vertex, 0.75f}, {}};
    const GR_ShaderVertexOut v = GR_BuiltinVertexShader(kPair_Lit, c, in);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v.colour[i], k.rgb[i]) << i;
    EXPECT_EQ(v.colour[3], 0.75f);
    // The unlit pair passes the colour through.
    EXPECT_EQ(GR_BuiltinVertexShader(kPair_Unlit, c, in).colour[0], k.vertex);
  }
  // Lighting off in the material buffer: the lit pair passes it through too.
  GR_D3D_SetRenderState(21, 0);
  GR_ShaderVertexIn in{{0, 0, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {}};
  EXPECT_EQ(GR_BuiltinVertexShader(kPair_Lit, Constants(), in).colour[0], 0.5f);
}

TEST_F(ShaderMathTest, ClipPositionAndNormalsUseTheMatrices) {
  GR_BuiltinConstants c = Constants();
  Matrix_Identity(c.world);
  Matrix_BuildRotationZ(c.world, 90);
  std::copy(c.world, c.world + 16, c.worldView);
  std::copy(c.world, c.world + 16, c.worldViewProjection);
  c.worldViewProjection[12] = 5;
  c.lightingEnable = 1;
  // The +x normal turns to -y under the rotation; a light along +y meets it.
  for (auto& light : c.dirLights) std::fill(light, light + 8, 0.0f);
  c.dirLights[0][1] = 1;
  c.dirLights[0][4] = 1;
  std::fill(c.ambient, c.ambient + 4, 0.0f);
  GR_ShaderVertexIn in{{1, 0, 0}, {1, 0, 0}, {1, 1, 1, 1}, {}};
  const GR_ShaderVertexOut v = GR_BuiltinVertexShader(kPair_Lit, c, in);
  EXPECT_NEAR(v.clip[0], 5, 1e-6);
  EXPECT_NEAR(v.clip[1], -1, 1e-6);
  EXPECT_EQ(v.clip[3], 1.0f);
  EXPECT_NEAR(v.colour[0], 1, 1e-6);
}

}  // namespace

}  // namespace shader_math_test
