// The current transforms and the render-target clear: derived matrices, the
// flush a change costs, both clear paths and what they put back.
#include <gtest/gtest.h>

#include <bit>

#include "engine/graphics/Matrix.h"
#include "tests/graphics/batcher_fixture.h"

namespace transforms_test {

namespace {

using TransformsTest = BatcherFixture;

// Starts from the identity, then puts the offset in elements 12 to 14. That is the last row when
// vectors are rows, which matches the world-times-view order used for the products below.
void Translation(float out[16], float x, float y, float z) {
  Matrix_Identity(out);
  out[12] = x;
  out[13] = y;
  out[14] = z;
}

// Compares exactly, without a tolerance, so expected values must be copies of what was set or come
// from the same matrix functions. EXPECT lets the loop run on, so a mismatch shows up for every
// element that differs.
void ExpectMatrix(int32_t kind, const float expected[16]) {
  float m[16];
  GR_GetMatrix(kind, m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << "kind " << kind << " element " << i;
}

TEST_F(TransformsTest, DerivedMatricesFollowEveryChange) {
  float identity[16], world[16];
  Matrix_Identity(identity);
  Translation(world, 10, 0, 0);
  // With view and projection both at identity, the two derived matrices must equal the world
  // matrix itself.
  GR_SetMatrix(kMatrix_View, identity);
  GR_SetMatrix(kMatrix_Projection, identity);
  GR_SetMatrix(kMatrix_World, world);
  ExpectMatrix(kMatrix_WorldView, world);
  ExpectMatrix(kMatrix_WorldViewProjection, world);

  // Only a projection: world-view stays, world-view-projection follows.
  float view[16], projection[16], expected[16];
  Translation(view, 0, 5, 0);
  GR_SetMatrix(kMatrix_View, view);
  float worldView[16];
  // Read back after the view change, so the later comparison isolates what the projection change
  // does to world-view.
  GR_GetMatrix(kMatrix_WorldView, worldView);
  Matrix_BuildOrthographic(projection, 200, 100, 1, 100);
  // A null pointer means that matrix keeps its value, so world and view stay in force here.
  GR_SetMatrices(nullptr, nullptr, projection);
  ExpectMatrix(kMatrix_WorldView, worldView);
  ExpectMatrix(kMatrix_Projection, projection);
  // The order matters: world-view comes first and projection second.
  Matrix_Multiply(expected, worldView, projection);
  ExpectMatrix(kMatrix_WorldViewProjection, expected);
  // No draw has consumed the change yet, so at least one matrix bit must still be pending.
  EXPECT_NE(GR_D3D_DirtyFlags() & kSO_Matrices, 0u);

  // Kinds outside 0-4 are refused and change nothing.
  float before[16], junk[16];
  GR_GetMatrix(kMatrix_World, before);
  // The fill value differs from the stored world matrix, so an accepted write would show. It also
  // proves that a refused read leaves the caller's array untouched.
  std::fill(junk, junk + 16, 7.0f);
  GR_SetMatrix(5, junk);
  GR_SetMatrix(-1, junk);
  GR_GetMatrix(9, junk);
  EXPECT_EQ(junk[0], 7.0f);
  ExpectMatrix(kMatrix_World, before);
}

TEST_F(TransformsTest, TheViewReachesTheTransforms) {
  float world[16];
  Translation(world, 2, 0, 0);
  GR_SetMatrix(kMatrix_World, world);
  GR_SetView(100, 50, 320, 240, 30);
  float view[16], projection[16], worldView[16];
  // Expected values come from the builder called with the same arguments, so the test covers how
  // GR_SetView stores them and refreshes world-view, not the view arithmetic.
  GR_BuildViewMatrices(100, 50, 320, 240, 30, view, projection);
  ExpectMatrix(kMatrix_View, view);
  ExpectMatrix(kMatrix_Projection, projection);
  ExpectMatrix(kMatrix_World, world);
  Matrix_Multiply(worldView, world, view);
  ExpectMatrix(kMatrix_WorldView, worldView);
}

TEST_F(TransformsTest, AMatrixChangeClosesTheBatchAndReachesAUserShader) {
  float world[16];
  Translation(world, 3, 0, 0);
  // This quad is still queued when the matrix changes. It has to be closed off as a draw of its
  // own, or it would be drawn with the world matrix meant for the second quad.
  Quad(nullptr);
  GR_SetMatrix(kMatrix_World, world);
  Quad(nullptr);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 2u);
  // The bytes member is dereferenced further down, so this compares which constant block each draw
  // refers to, not the contents.
  EXPECT_NE(Draws()[0].state->vsConstants[0].bytes, Draws()[1].state->vsConstants[0].bytes);

  FakeShader::Install({{kVU_Position, 0}, {kVU_Colour, 0}});
  GR_SetMatrix(kMatrix_World, world);
  // Five matrices of 16 floats make 80. Index 2 * 16 + 12 = 44 is the x offset of the matrix at
  // index 2, where the world translation of 3 is expected.
  ASSERT_EQ(FakeShader::matrices.size(), 80u);
  EXPECT_EQ(FakeShader::matrices[2 * 16 + 12], 3.0f);
  const CurrentMatrices& m = GR_CurrentMatrices();
  // 80 floats of 4 bytes are 320 bytes, so one comparison covers all five matrices in their stored
  // order.
  EXPECT_EQ(std::memcmp(FakeShader::matrices.data(), &m.m[0][0], 320), 0);
}

TEST_F(TransformsTest, FullViewportClearsOnTheDevice) {
  GR_SetViewport(0, 0, 640, 480);
  // Drops what the viewport change and the setup recorded, so the count below covers the clear
  // alone.
  Recorder()->ClearRecording();
  GR_ClearAlpha(0x336699, 2.0f);
  ASSERT_EQ(Recorder()->Commands().size(), 1u);
  EXPECT_EQ(Recorder()->Commands()[0].kind, GpuCommandKind::ClearTarget);
  EXPECT_TRUE(Draws().empty());
  // The clear set its own write mask between a save and a restore.
  EXPECT_EQ(GR_D3D_DirtyFlags() & kSO_AllObjects, kSO_AllObjects);
}

TEST_F(TransformsTest, ClearInsideASmallerViewportDrawsAQuadAndPutsEverythingBack) {
  float view[16], projection[16], world[16];
  // Three different matrices, so a restore that mixed them up would fail.
  Translation(world, 1, 2, 3);
  Translation(view, 4, 5, 6);
  Matrix_BuildOrthographic(projection, 64, 32, 1, 10);
  GR_SetMatrices(world, view, projection);
  FakeShader::Install({{kVU_Position, 0}, {kVU_Colour, 0}});
  // The clear quad needs culling off and a write mask of 0xF or 0, so the values 2 and 7 reveal a
  // state that was not put back.
  GR_RenderStates().SetRenderState(kRS_CullMode, 2);
  GR_RenderStates().SetRenderState(kRS_ColorWriteEnable, 7);
  GR_SetViewport(10, 20, 100, 50);
  Quad(nullptr);
  VertexBuilder_Flush();
  // Copied after the flush, so the byte comparison after each clear sees just what that clear left
  // behind.
  const D3DStateShadow before = GR_D3D_Shadow();
  Recorder()->ClearRecording();

  struct Case {
    uint32_t flags;
    bool colourWrites;
  } cases[] = {{kClear_Colour | kClear_Depth | kClear_Stencil, true}, {kClear_Depth, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Recorder()->ClearRecording();
    VertexBuilder_Flush();
    GR_ClearTargets(0x80FF0000u, 0.25f, 3, c.flags);
    ASSERT_EQ(Draws().size(), 1u);
    const GpuDrawRecord& quad = Draws()[0];
    EXPECT_EQ(quad.topology, kGpuTopologyTriangleStrip);
    ASSERT_EQ(quad.vertexCount, 4u);
    // Strip order: the first three corners form one triangle and the last three the other. Under
    // identity matrices these are clip coordinates, so the quad fills the viewport and z is the
    // depth written.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (uint32_t v = 0; v < 4; ++v) {
      const GR_Vertex16 vertex = VertexAs<GR_Vertex16>(quad, v);
      EXPECT_EQ(vertex.x, corners[v][0]);
      EXPECT_EQ(vertex.y, corners[v][1]);
      EXPECT_EQ(vertex.z, 0.25f);
      EXPECT_EQ(vertex.colour, 0x80FF0000u);
    }
    // Built-in colour pair, identity matrices, the clear's own states.
    EXPECT_NE(quad.state->vertexShader, GpuHandle_Id(FakeShader::vertex.value));
    const std::vector<uint8_t>& matrices = *quad.state->vsConstants[0].bytes;
    float wvp[16], identity[16];
    // Byte 128 is the start of the third 64-byte matrix in the constant block, the one read here
    // as world-view-projection.
    std::memcpy(wvp, matrices.data() + 128, 64);
    Matrix_Identity(identity);
    EXPECT_EQ(std::memcmp(wvp, identity, 64), 0);
    EXPECT_EQ(quad.state->rasterizer.cullMode, kGpuCullNone);
    EXPECT_FALSE(quad.state->blend.blendEnable);
    EXPECT_EQ(quad.state->blend.renderTargetWriteMask, c.colourWrites ? 0xF : 0x0);
    // Depth writes need the depth test enabled, so it stays on with a compare that passes whatever
    // depth is stored.
    EXPECT_TRUE(quad.state->depthStencil.depthEnable);
    EXPECT_TRUE(quad.state->depthStencil.depthWriteAll);
    EXPECT_EQ(quad.state->depthStencil.depthFunc, kGpuCompareAlways);
    EXPECT_EQ(quad.state->depthStencil.stencilEnable, (c.flags & kClear_Stencil) != 0);

    // Everything in force before is back.
    const CurrentMatrices& m = GR_CurrentMatrices();
    EXPECT_EQ(std::memcmp(m.m[kMatrix_World], world, 64), 0);
    EXPECT_EQ(std::memcmp(m.m[kMatrix_View], view, 64), 0);
    EXPECT_EQ(std::memcmp(m.m[kMatrix_Projection], projection, 64), 0);
    EXPECT_TRUE(FakeShader::active);
    EXPECT_EQ(std::memcmp(&GR_D3D_Shadow(), &before, sizeof before), 0);
  }
  // The shadow only proves the bookkeeping. A new quad shows that the restored cull mode 2 and
  // write mask 7 also reach the pipeline state.
  Quad(nullptr);
  VertexBuilder_Flush();
  EXPECT_EQ(Draws().back().state->rasterizer.cullMode, kGpuCullBack);
  EXPECT_EQ(Draws().back().state->blend.renderTargetWriteMask, 7);
}

TEST_F(TransformsTest, ClearColourWords) {
  GR_SetViewport(0, 0, 8, 8);  // the quad path, where the colour word is visible
  struct Case {
    const char* name;
    void (*clear)();
    // The alpha byte sits above the colour: 0.5 * 255 = 127.5 is cut to 127, or 0x7F, and 3.0 is
    // held at 0xFF.
    uint32_t colour;
  } cases[] = {
      {"clear", [] { GR_Clear(0x123456u | 0xFF000000u); }, 0xFF123456u},
      {"alpha 1", [] { GR_ClearAlpha(0x123456u, 1.0f); }, 0xFF123456u},
      {"alpha 0.5", [] { GR_ClearAlpha(0x123456u, 0.5f); }, 0x7F123456u},
      {"alpha above 1", [] { GR_ClearAlpha(0x123456u, 3.0f); }, 0xFF123456u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder()->ClearRecording();
    c.clear();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(VertexAs<GR_Vertex16>(Draws()[0], 0).colour, c.colour);
  }
  Recorder()->ClearRecording();
  // A stencil-only clear still draws the quad, but with colour writes and depth off. The replace
  // operation stores the reference value 5.
  GR_ClearStencil(5);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].state->blend.renderTargetWriteMask, 0);
  EXPECT_FALSE(Draws()[0].state->depthStencil.depthEnable);
  EXPECT_EQ(Draws()[0].state->stencilRef, 5u);
  EXPECT_EQ(Draws()[0].state->depthStencil.face.passOp, kGpuStencilReplace);
}

TEST_F(TransformsTest, BlitDrawsTheScreenTextureAndRestores) {
  // The hooks are plain functions that cannot capture, so the log is static. It outlives the test
  // body and therefore has to be emptied first.
  static std::vector<std::string> log;
  log.clear();
  VertexBuilder_Hooks.screenTexture = [] { return FakeTexture(9); };
  VertexBuilder_Hooks.pushRenderTargets = [] {
    log.push_back("push");
    return true;
  };
  VertexBuilder_Hooks.setRenderTarget = [](int32_t slot, GPUTexture* colour, GPUTexture* depth) {
    log.push_back("target " + std::to_string(slot) + (colour == nullptr && depth == nullptr ? " none" : " some"));
    return true;
  };
  VertexBuilder_Hooks.popRenderTargets = [] {
    log.push_back("pop");
    return true;
  };
  GR_RenderStates().SetRenderState(kRS_CullMode, 1);
  Quad(nullptr);
  VertexBuilder_Flush();
  float view[16];
  GR_GetMatrix(kMatrix_View, view);
  Recorder()->ClearRecording();
  GR_BlitScreenToBackBuffer();
  // The current targets are saved before slots 0 to 3 are unbound and come back only after that.
  EXPECT_EQ(log, (std::vector<std::string>{"push", "target 0 none", "target 1 none", "target 2 none", "target 3 none",
                                           "pop"}));
  ASSERT_EQ(Draws().size(), 1u);
  const GpuDrawRecord& blit = Draws()[0];
  EXPECT_EQ(blit.topology, kGpuTopologyTriangleStrip);
  // Each row is u, v, x, y. v is 1 at the bottom edge (y = -1) and 0 at the top, so the image is
  // upright.
  const float expected[4][4] = {{0, 1, -1, -1}, {0, 0, -1, 1}, {1, 1, 1, -1}, {1, 0, 1, 1}};
  for (uint32_t v = 0; v < 4; ++v) {
    const GR_Vertex24 vertex = VertexAs<GR_Vertex24>(blit, v);
    EXPECT_EQ(vertex.u, expected[v][0]);
    EXPECT_EQ(vertex.v, expected[v][1]);
    EXPECT_EQ(vertex.x, expected[v][2]);
    EXPECT_EQ(vertex.y, expected[v][3]);
    EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
  }
  EXPECT_FALSE(blit.state->blend.blendEnable);
  EXPECT_EQ(blit.state->rasterizer.cullMode, kGpuCullNone);
  EXPECT_FALSE(blit.state->depthStencil.depthEnable);
  EXPECT_EQ(GR_RenderStates().GetTexture(0), static_cast<void*>(FakeTexture(9)));
  float after[16];
  GR_GetMatrix(kMatrix_View, after);
  EXPECT_EQ(std::memcmp(view, after, 64), 0);
  EXPECT_EQ(GR_D3D_Shadow().cullMode, 1);
  EXPECT_EQ(GR_D3D_Shadow().alphaBlendEnable, 1);
  // The blit leaves the screen texture set on stage 0, as checked above, so the test removes it
  // itself.
  GR_RenderStates().SetTexture(0, nullptr);
}

TEST_F(TransformsTest, WithoutADeviceNothingHappens) {
  VertexBuilder_ResetForTests();
  GR_D3D_StateResetForTests();
  GR_DisplayResetForTests();
  float before[16], junk[16];
  // Read after the resets, so the final check compares against whatever the reset left, not
  // against an assumed identity.
  GR_GetMatrix(kMatrix_World, before);
  std::fill(junk, junk + 16, 2.0f);
  GR_SetMatrix(kMatrix_World, junk);
  GR_SetMatrices(junk, junk, junk);
  GR_ClearTargets(0, 1, 0, 7);
  ExpectMatrix(kMatrix_World, before);
}

}  // namespace

}  // namespace transforms_test
