// The device side of the render states: which shadow field and dirty bit
// each state feeds, the value mappings, the objects built at a draw and the
// built-in constant buffers byte for byte.
#include <gtest/gtest.h>

#include <bit>

#include "engine/graphics/Matrix.h"
#include "tests/graphics/batcher_fixture.h"

namespace state_objects_test {

namespace {

using StateObjectsTest = BatcherFixture;

// The offset counts bytes, so callers multiply an element index by 4. Copying with memcpy works at
// an unaligned offset and breaks no aliasing rule. Nothing checks the end of the vector, so a test
// asserts the buffer's size before it reads.
float FloatAt(const std::vector<uint8_t>& bytes, size_t at) {
  float f;
  std::memcpy(&f, bytes.data() + at, 4);
  return f;
}
// Flags in the constant buffers are 32-bit integers. Read as a float, an integer 1 would be a tiny
// denormal, so they need their own reader.
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t at) {
  int32_t i;
  std::memcpy(&i, bytes.data() + at, 4);
  return i;
}

// The dirty flags are compared for equality, not tested bit by bit, so a state that marks one
// object too many fails just like a state that marks too few.
TEST_F(StateObjectsTest, EachRenderStateFeedsOneFieldAndItsObjects) {
  const D3DStateShadow& s = GR_D3D_Shadow();
  // The field pointers aim into the live shadow, which is why s has to be a reference and not a
  // copy. byteField tells how wide the field is: one byte for an on/off flag, four bytes for the
  // rest.
  struct Case {
    int32_t index;
    uint32_t bits;
    const void* field;
    bool byteField;
  } cases[] = {
      {6, kSO_Blend, &s.srcBlend, false},
      {7, kSO_Blend, &s.destBlend, false},
      {12, kSO_Blend, &s.alphaBlendEnable, true},
      {24, kSO_Blend, &s.colourWriteMask, false},
      {34, kSO_Blend, &s.srcBlendAlpha, false},
      {35, kSO_Blend, &s.destBlendAlpha, false},
      {36, kSO_Blend, &s.blendOp, false},
      {37, kSO_Blend, &s.blendOpAlpha, false},
      {1, kSO_DepthStencil, &s.depthEnable, true},
      {4, kSO_DepthStencil, &s.depthWriteEnable, true},
      {9, kSO_DepthStencil, &s.depthFunc, false},
      {25, kSO_DepthStencil, &s.stencilEnable, true},
      {26, kSO_DepthStencil, &s.stencilFail, false},
      {27, kSO_DepthStencil, &s.stencilDepthFail, false},
      {28, kSO_DepthStencil, &s.stencilPass, false},
      {29, kSO_DepthStencil, &s.stencilFunc, false},
      {30, kSO_DepthStencil, &s.stencilRef, false},
      {31, kSO_DepthStencil, &s.stencilReadMask, false},
      {32, kSO_DepthStencil, &s.stencilWriteMask, false},
      {2, kSO_Rasterizer, &s.fillMode, false},
      {8, kSO_Rasterizer, &s.cullMode, false},
      {5, kSO_Pixel, &s.alphaTestEnable, true},
      {10, kSO_Pixel, &s.alphaRef, false},
      {15, kSO_Pixel, &s.fogColour, false},
      {13, kSO_Pixel | kSO_Material, &s.fogEnable, true},
      {17, kSO_Material, &s.fogStart, false},
      {18, kSO_Material, &s.fogEnd, false},
      {21, kSO_Material, &s.lightingEnable, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Bits left by the previous case would spoil the exact comparison below.
    GR_StateObjects().dirty = 0;
    GR_D3D_SetRenderState(c.index, 7);
    EXPECT_EQ(GR_D3D_DirtyFlags(), c.bits);
    if (c.byteField) {
      EXPECT_EQ(*static_cast<const uint8_t*>(c.field), 1);  // any non-zero value is 1
    } else {
      // The raw 7 must arrive unchanged, and comparing bytes works whatever four-byte type the
      // field has. The temporary holding 7 lives until the end of the full expression, long enough
      // for memcmp to read it.
      EXPECT_EQ(std::memcmp(c.field, &(const int32_t&)7, 4), 0);
    }
  }
  // These are the indices from 0 to 37 that the table above leaves out, plus one just beyond each
  // end. They must be ignored without marking anything.
  for (int32_t index : {0, 3, 11, 14, 16, 19, 20, 22, 23, 33, 38, -1}) {
    GR_StateObjects().dirty = 0;
    GR_D3D_SetRenderState(index, 7);
    EXPECT_EQ(GR_D3D_DirtyFlags(), 0u) << index;
  }
  // Lighting also has a mirror that is read apart from the shadow. The value 3 shows that it too
  // treats any non-zero number as on.
  GR_D3D_SetRenderState(21, 0);
  EXPECT_FALSE(GR_D3D_LightingEnabledMirror());
  GR_D3D_SetRenderState(21, 3);
  EXPECT_TRUE(GR_D3D_LightingEnabledMirror());
}

TEST_F(StateObjectsTest, ValueMappings) {
  struct Case {
    // One input per row, followed by the result expected from each of the five mapping functions.
    // Direct3D takes no colour factors in the alpha half of a blend, so 3, 4, 9 and 10 become 5,
    // 6, 7 and 8 there. Input without a mapping falls back to 1 for blend factors, blend
    // operations and stencil operations, and to 8 for comparisons, as the row for -3 shows.
    int32_t value, colour, alpha, op, comparison, stencil;
  } cases[] = {
      {0, 1, 1, 1, 8, 1},    {1, 1, 1, 3, 1, 1},    {2, 2, 2, 2, 2, 2},  {3, 3, 5, 4, 3, 3},  {4, 4, 6, 5, 4, 4},
      {5, 5, 5, 1, 5, 5},    {6, 6, 6, 1, 6, 6},    {7, 7, 7, 1, 7, 7},  {8, 8, 8, 1, 8, 8},  {9, 9, 7, 1, 8, 1},
      {10, 10, 8, 1, 8, 1},  {11, 11, 11, 1, 8, 1}, {12, 1, 1, 1, 8, 1}, {13, 1, 1, 1, 8, 1}, {14, 14, 14, 1, 8, 1},
      {15, 15, 15, 1, 8, 1}, {16, 1, 1, 1, 8, 1},   {-3, 1, 1, 1, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(GR_D3D_MapColourBlend(c.value), c.colour);
    EXPECT_EQ(GR_D3D_MapAlphaBlend(c.value), c.alpha);
    EXPECT_EQ(GR_D3D_MapBlendOp(c.value), c.op);
    EXPECT_EQ(GR_D3D_MapComparison(c.value), c.comparison);
    EXPECT_EQ(GR_D3D_MapStencilOp(c.value), c.stencil);
  }
}

// States go in through the manager and are checked on the recorded draw, so the whole path is
// covered: shadow, value mapping and built description.
TEST_F(StateObjectsTest, DrawnObjectsFollowTheStates) {
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(kRS_SrcBlend, 12);  // no such factor: zero
  rs.SetRenderState(kRS_FillMode, 1);
  rs.SetRenderState(kRS_CullMode, 2);
  // Bit 4 is set on purpose. The write mask has four channel bits, so 0x1F must reach the
  // description as 0xF.
  rs.SetRenderState(kRS_ColorWriteEnable, 0x1F);
  rs.SetRenderState(kRS_StencilEnable, 1);
  // By the table in the first test, 29 is the stencil comparison, 28 the pass operation and 30 the
  // reference value.
  rs.SetRenderState(29, 3);
  rs.SetRenderState(28, 7);
  rs.SetRenderState(30, 9);
  Quad(nullptr);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  const GpuDrawState& st = *Draws()[0].state;
  EXPECT_EQ(st.blend.srcBlend, kGpuBlendZero);
  EXPECT_EQ(st.blend.renderTargetWriteMask, 0xF);
  EXPECT_EQ(st.rasterizer.fillMode, kGpuFillWireframe);
  EXPECT_EQ(st.rasterizer.cullMode, kGpuCullBack);
  EXPECT_TRUE(st.rasterizer.scissorEnable);
  EXPECT_FALSE(st.rasterizer.frontCounterClockwise);
  EXPECT_TRUE(st.depthStencil.stencilEnable);
  EXPECT_EQ(st.depthStencil.face.func, kGpuCompareEqual);
  EXPECT_EQ(st.depthStencil.face.passOp, kGpuStencilIncr);
  // The reference value travels beside the depth-stencil description, not inside it, as in
  // Direct3D, where it is passed when the object is bound.
  EXPECT_EQ(st.stencilRef, 9u);

  // No state change: the next draw rebuilds nothing.
  const D3DStateObjectsStats before = GR_StateObjects().stats;
  // Only the texture differs from the first quad, and a texture is not part of any of the four
  // objects counted below.
  Quad(FakeTexture(1));
  VertexBuilder_Flush();
  // This is a reference to the live counters, while before is a copy taken ahead of the draw. If
  // both were references, the counters would be compared with themselves.
  const D3DStateObjectsStats& after = GR_StateObjects().stats;
  EXPECT_EQ(after.blendBuilds, before.blendBuilds);
  EXPECT_EQ(after.depthStencilBuilds, before.depthStencilBuilds);
  EXPECT_EQ(after.rasterizerBuilds, before.rasterizerBuilds);
  EXPECT_EQ(after.samplerBuilds, before.samplerBuilds);
}

TEST_F(StateObjectsTest, SamplersAreRebuiltOnlyForStagesWithATexture) {
  // A lambda without captures can still read a static local. The value outlives the test, so it is
  // set again below in case the test is repeated in one process.
  static bool stageTwoBound = false;
  VertexBuilder_Hooks.stageHasTexture = [](int32_t stage) { return stage == 2 && stageTwoBound; };
  stageTwoBound = false;
  RenderStateManager& rs = GR_RenderStates();
  Quad(nullptr);  // whatever start-up left pending is built here
  VertexBuilder_Flush();
  // The baseline is read after a flush, so builds left over from start-up are not counted against
  // the changes that follow.
  const int64_t builds = GR_StateObjects().stats.samplerBuilds;
  rs.SetSamplerState(2, kSS_AddressU, 0);
  Quad(nullptr);
  VertexBuilder_Flush();
  EXPECT_EQ(GR_StateObjects().stats.samplerBuilds, builds);
  EXPECT_EQ(GR_D3D_Shadow().samplers[kSS_AddressU][2], 0);  // stored all the same

  stageTwoBound = true;
  // Two changes to one stage before a single flush must cost one build, not two.
  rs.SetSamplerState(2, kSS_AddressU, 1);
  rs.SetSamplerState(2, kSS_MipFilter, 2);
  Quad(nullptr);
  VertexBuilder_Flush();
  EXPECT_EQ(GR_StateObjects().stats.samplerBuilds, builds + 1);
  const GpuDrawState& st = *Draws().back().state;
  // A mip filter of 2 selects anisotropic filtering for the whole sampler.
  EXPECT_EQ(st.stages[2].samplerDesc.filter, kGpuFilterAnisotropic);
  EXPECT_EQ(st.stages[2].samplerDesc.addressU, kGpuAddressClamp);

  // The sampler description's table: filters, addressing, levels of detail.
  D3DStateShadow s{};
  // The first index is the sampler state and the second the stage. Everything is written to stage
  // 1, so reading any other stage would give zeros.
  s.samplers[0][1] = 1;
  s.samplers[1][1] = 0;
  s.samplers[2][1] = 1;
  s.samplers[3][1] = 0;
  s.samplers[4][1] = 1;
  // Level-of-detail values are floats kept as raw bits in integer slots. A plain conversion would
  // turn -1.5 into -1.
  s.samplers[5][1] = std::bit_cast<int32_t>(2.0f);
  s.samplers[6][1] = std::bit_cast<int32_t>(9.0f);
  s.samplers[7][1] = std::bit_cast<int32_t>(-1.5f);
  s.samplers[8][1] = 4;
  GpuSamplerDesc d = GR_D3D_SamplerDesc(s, 1, kGpuLevel11_0);
  // In Direct3D's filter encoding 0x5 means linear magnification and linear mip, with point
  // minification.
  EXPECT_EQ(d.filter, 0x5u);
  EXPECT_EQ(d.addressU, kGpuAddressClamp);
  EXPECT_EQ(d.addressV, kGpuAddressWrap);
  EXPECT_EQ(d.addressW, kGpuAddressClamp);
  EXPECT_EQ(d.minLod, 2.0f);
  EXPECT_EQ(d.maxLod, 9.0f);
  EXPECT_EQ(d.mipLodBias, -1.5f);
  EXPECT_EQ(d.maxAnisotropy, 4u);
  EXPECT_EQ(d.borderColor[0], 0.0f);
  // Feature level 9 hardware accepts no upper limit on the level of detail, so the stored 9.0 is
  // replaced by FLT_MAX.
  EXPECT_EQ(GR_D3D_SamplerDesc(s, 1, kGpuLevel9_3).maxLod, FLT_MAX);
}

TEST_F(StateObjectsTest, ConstantBuffersByteForByte) {
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(kRS_FogEnable, 1);
  rs.SetRenderState(kRS_FogStart, std::bit_cast<int32_t>(10.0f));
  // Start and end are equal, so the fog range is zero and its reciprocal would be a division by
  // zero. The material buffer must hold 1 instead.
  rs.SetRenderState(kRS_FogEnd, std::bit_cast<int32_t>(10.0f));
  rs.SetRenderState(kRS_FogColor, 0x00FF80);
  rs.SetRenderState(kRS_AlphaTestEnable, 1);
  rs.SetRenderState(kRS_AlphaTestRef, 51);
  rs.SetRenderState(kRS_Lighting, 1);
  GR_LightingMirror& lights = GR_Lights();
  lights.ambient[0] = 0.25f;
  // The first number picks the table, 1 for point and 0 for directional, and the second switches
  // the light on. Then come position or direction, range and colour.
  lights.slots[1] = {1, 1, {10, 20, 30}, 100, {1, 0.5f, 0, 1}};
  lights.slots[2] = {0, 1, {0, 0, -1}, 7, {0, 0, 1, 1}};
  lights.slots[3] = {1, 0, {5, 5, 5}, 50, {1, 1, 1, 1}};  // off: nothing
  // The slots were written directly, so the change has to be announced by hand for the next draw
  // to upload it.
  GR_D3D_MarkDirty(kSO_Lights);
  float world[16], identity[16];
  Matrix_Identity(identity);
  Matrix_Identity(world);
  // Element 12 is the x translation. View and projection stay identity, so the same 10 must appear
  // in all three products.
  world[12] = 10;
  GR_SetMatrices(world, identity, identity);
  Quad(nullptr);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  const GpuDrawState& st = *Draws()[0].state;

  // Three matrices of 64 bytes each make 192. Element 12 lies 48 bytes into its matrix.
  const std::vector<uint8_t>& matrices = *st.vsConstants[0].bytes;
  ASSERT_EQ(matrices.size(), 192u);
  EXPECT_EQ(FloatAt(matrices, 12 * 4), 10.0f);        // worldmat
  EXPECT_EQ(FloatAt(matrices, 64 + 12 * 4), 10.0f);   // worldviewmat
  EXPECT_EQ(FloatAt(matrices, 128 + 12 * 4), 10.0f);  // worldviewprojmat
  EXPECT_EQ(FloatAt(matrices, 128 + 15 * 4), 1.0f);

  // Two integer flags, the fog start and the reciprocal of the fog range, four bytes each.
  const std::vector<uint8_t>& material = *st.vsConstants[1].bytes;
  ASSERT_EQ(material.size(), 16u);
  EXPECT_EQ(IntAt(material, 0), 1);
  EXPECT_EQ(IntAt(material, 4), 1);
  EXPECT_EQ(FloatAt(material, 8), 10.0f);
  EXPECT_EQ(FloatAt(material, 12), 1.0f);  // fog from 10 to 10

  // 16 bytes of ambient colour, then eight directional and eight point entries of 32 bytes: 16 +
  // 256 + 256 = 528.
  const std::vector<uint8_t>& light = *st.vsConstants[2].bytes;
  ASSERT_EQ(light.size(), 528u);
  EXPECT_EQ(FloatAt(light, 0), 0.25f);
  EXPECT_EQ(FloatAt(light, 12), 1.0f);
  // For example, entry(true, 1, 3) reads at 16 + 256 + 32 + 12 = 316, the range of point light 1,
  // which is 100.
  auto entry = [&](bool point, int i, int k) { return FloatAt(light, 16 + (point ? 256 : 0) + i * 32 + k * 4); };
  // An entry without a light is filled with this pattern and not with zeros. A light keeps its
  // slot number in its own table, so slot 1 is lit among the point lights and unused among the
  // directional ones.
  const float unused[8] = {0, 1, 0, 1, 0, 0, 0, 0};
  const float pointOne[8] = {10, 20, 30, 100, 1, 0.5f, 0, 1};
  const float dirTwo[8] = {0, 0, -1, 7, 0, 0, 1, 1};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(entry(true, 1, k), pointOne[k]);
    EXPECT_EQ(entry(false, 1, k), unused[k]);
    EXPECT_EQ(entry(false, 2, k), dirTwo[k]);
    EXPECT_EQ(entry(true, 2, k), unused[k]);
    EXPECT_EQ(entry(true, 3, k), unused[k]);
    EXPECT_EQ(entry(false, 3, k), unused[k]);
    EXPECT_EQ(entry(false, 0, k), unused[k]);
  }

  const std::vector<uint8_t>& pixel = *st.psConstants[0].bytes;
  ASSERT_EQ(pixel.size(), 32u);
  EXPECT_EQ(IntAt(pixel, 0), 1);
  // Red is the lowest byte of the colour: 0x00FF80 gives 128, 255 and 0. The comparison is exact,
  // so the expected value is a product with 1/255, which may round differently from a division.
  EXPECT_EQ(FloatAt(pixel, 4), 128.0f * (1.0f / 255.0f));
  EXPECT_EQ(FloatAt(pixel, 8), 1.0f);
  EXPECT_EQ(FloatAt(pixel, 12), 0.0f);
  EXPECT_EQ(IntAt(pixel, 16), 1);
  EXPECT_EQ(FloatAt(pixel, 20), 51.0f / 255.0f);
  // Two zero integers fill the buffer up to 32 bytes, since Direct3D sizes constant buffers in
  // steps of 16.
  EXPECT_EQ(IntAt(pixel, 24), 0);
  EXPECT_EQ(IntAt(pixel, 28), 0);

  // A fog range of zero or below gives 1; above zero its reciprocal.
  uint8_t bytes[16];
  // The start is still 10, so an end of 14 gives 1 / 4 = 0.25. The end of 4 further down gives a
  // range of -6 and therefore 1.
  GR_D3D_SetRenderState(kRS_FogEnd, std::bit_cast<int32_t>(14.0f));
  GR_D3D_FillMaterialBuffer(bytes);
  EXPECT_EQ(FloatAt(std::vector<uint8_t>(bytes, bytes + 16), 12), 0.25f);
  GR_D3D_SetRenderState(kRS_FogEnd, std::bit_cast<int32_t>(4.0f));
  GR_D3D_FillMaterialBuffer(bytes);
  EXPECT_EQ(FloatAt(std::vector<uint8_t>(bytes, bytes + 16), 12), 1.0f);
}

TEST_F(StateObjectsTest, BuiltInDrawAfterAUserShaderUploadsAllFourBuffers) {
  FakeShader::Install({{kVU_Position, 0}, {kVU_Colour, 0}, {kVU_TexCoord, 0}});
  Quad(nullptr);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(GR_LastDrawInfo().pair, -1);
  // The mask has four bits, one for each built-in buffer. A draw with a user shader does not
  // upload them, so they must stay pending.
  EXPECT_EQ(GR_D3D_DirtyFlags() & 0x7001u, 0x7001u);  // waiting for a built-in draw

  const D3DStateObjectsStats before = GR_StateObjects().stats;
  FakeShader::active = false;
  Quad(FakeTexture(1));
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 2u);
  const D3DStateObjectsStats& after = GR_StateObjects().stats;
  // Each counter goes up by exactly one, so every pending buffer is uploaded once and none twice.
  EXPECT_EQ(after.matrixUploads, before.matrixUploads + 1);
  EXPECT_EQ(after.materialUploads, before.materialUploads + 1);
  EXPECT_EQ(after.lightUploads, before.lightUploads + 1);
  EXPECT_EQ(after.pixelUploads, before.pixelUploads + 1);
  EXPECT_EQ(GR_D3D_DirtyFlags(), 0u);
}

TEST_F(StateObjectsTest, ShadowResetSaveAndRestore) {
  GR_D3D_SetRenderState(21, 0);
  GR_D3D_SetRenderState(6, 9);
  GR_D3D_SaveStateShadow();
  GR_D3D_SetRenderState(6, 3);
  GR_D3D_SetRenderState(21, 1);
  // Clearing the flags here proves that the bits seen afterwards come from the restore and not
  // from the two calls above.
  GR_StateObjects().dirty = 0;
  GR_D3D_RestoreStateShadow();
  EXPECT_EQ(GR_D3D_Shadow().srcBlend, 9);
  EXPECT_FALSE(GR_D3D_LightingEnabledMirror());
  EXPECT_EQ(GR_D3D_DirtyFlags(), kSO_AllObjects);

  GR_StateObjects().dirty = 0;
  GR_D3D_ResetStateShadow();
  const D3DStateShadow& s = GR_D3D_Shadow();
  // Source factor one and destination factor zero replace the target's colour.
  EXPECT_EQ(s.srcBlend, 2);
  EXPECT_EQ(s.srcBlendAlpha, 2);
  EXPECT_EQ(s.destBlend, 1);
  EXPECT_EQ(s.destBlendAlpha, 1);
  EXPECT_EQ(s.fillMode, 3);
  EXPECT_EQ(s.alphaBlendEnable, 0);
  EXPECT_EQ(s.depthEnable, 1);
  EXPECT_TRUE(GR_D3D_LightingEnabledMirror());
  // 0x3FFE covers bits 1 to 13. Bits 0 and 14, which the previous test counts among the buffer
  // uploads, are not marked by a reset.
  EXPECT_EQ(GR_D3D_DirtyFlags(), 0x3FFEu);
}

}  // namespace

}  // namespace state_objects_test
