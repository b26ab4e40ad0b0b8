// Direct3D's conventions as the GL device translates them, each shown in
// pixels: the top-left origin, 0..1 depth, clockwise front faces, the tables
// of blend factors, comparisons and stencil operations, the scissor, and
// what clears touch.
#include <gtest/gtest.h>

#include "tests/gl/gl_fixture.h"

namespace gl_conventions_test {

using GLConventions = GLTest;

// These are full-strength colours: with blending off, a written channel reads back as exactly 255
// or 0, so the tests can compare with a tolerance of 0.
const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};

TEST_F(GLConventions, PixelAtTheOriginReadsBackInTheFirstRow) {
  // The rectangle is given in target pixels, so this one covers pixel (0, 0) alone. With the
  // vertical axis upside down it would land in row kH - 1, which has to stay black.
  DrawPass(Rect(0, 0, 1, 1, kRed));
  const std::vector<uint8_t> pixels = Pixels();
  EXPECT_RGBA_NEAR(At(pixels, 0, 0), 255, 0, 0, 255, 0);
  EXPECT_RGBA_NEAR(At(pixels, 0, kH - 1), 0, 0, 0, 255, 0);
  EXPECT_RGBA_NEAR(At(pixels, 1, 0), 0, 0, 0, 255, 0);
}

TEST_F(GLConventions, UploadedRowsSampleAndCopyTopRowFirst) {
  // A texture's first row in memory is its top: a copy into the target's
  // top-left corner lands there.
  uint8_t texels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  GpuSubresourceData init;
  init.data = texels;
  // Two texels of four bytes make a row, so the blue texel at byte 8 starts the second row and has
  // to end up below the red one.
  init.rowPitch = 8;
  GpuTexture2D small = MakeTexture(2, 2, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource, kGpuUsageDefault, 0, 1, 1,
                                   &init);
  ASSERT_EQ(dev->CopySubresourceRegion(target, 0, 0, 0, 0, small, 0, nullptr), kGpuOk);
  const std::vector<uint8_t> pixels = Pixels();
  EXPECT_RGBA_NEAR(At(pixels, 0, 0), 255, 0, 0, 255, 0);
  EXPECT_RGBA_NEAR(At(pixels, 1, 0), 0, 255, 0, 255, 0);
  EXPECT_RGBA_NEAR(At(pixels, 0, 1), 0, 0, 255, 255, 0);
}

TEST_F(GLConventions, DepthRunsFromZeroToOne) {
  // The description keeps its defaults. The expected pixels need those to mean a less-than test
  // with depth writes on, since the first draw has to store its 0.25 for the later ones to be
  // tested against.
  GpuDepthStencilDesc less;
  GpuDepthStencilState state;
  ASSERT_EQ(dev->CreateDepthStencilState(less, &state), kGpuOk);
  ASSERT_EQ(dev->OMSetDepthStencilState(state, 0), kGpuOk);
  // Depth 0.25 lands in the buffer as 0.25 (not 0.625 as -1..1 would give),
  // so a later draw at 0.3 fails the test and one at 0.2 passes.
  DrawPass(Rect(0, 0, kW, kH, kRed, 0.25f));
  DrawPass(Rect(0, 0, 8, kH, kGreen, 0.3f));
  DrawPass(Rect(8, 0, kW, kH, kBlue, 0.2f));
  const std::vector<uint8_t> pixels = Pixels();
  EXPECT_RGBA_NEAR(At(pixels, 2, 2), 255, 0, 0, 255, 0);
  EXPECT_RGBA_NEAR(At(pixels, 12, 2), 0, 0, 255, 255, 0);
  const std::vector<uint8_t> depthBytes = ReadTexture(depth);
  uint32_t texel;
  // With a width of 16, texel (2, 2) starts at byte (2 * 16 + 2) * 4 = 136. Its low 24 bits hold
  // the depth scaled by 2^24 - 1, and the tolerance of 1e-6 allows about 17 steps of that scale.
  std::memcpy(&texel, depthBytes.data() + (2 * kW + 2) * 4, 4);
  EXPECT_NEAR(double(texel & 0xFFFFFF) / 16777215.0, 0.25, 1e-6);
  dev->Release(state);
}

TEST_F(GLConventions, ClockwiseOnScreenIsTheFrontUnderEveryCullMode) {
  struct Case {
    GpuCullMode cull;
    bool frontCounterClockwise;
    bool clockwiseDrawn, counterClockwiseDrawn;
  };
  // The last row culls back faces as the second does but turns the winding rule round, so the
  // clockwise triangle becomes the back face and is the one dropped.
  const Case cases[] = {
      {kGpuCullNone, false, true, true},
      {kGpuCullBack, false, true, false},
      {kGpuCullFront, false, false, true},
      {kGpuCullBack, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cull " << c.cull << " ccw " << c.frontCounterClockwise);
    const float black[4] = {0, 0, 0, 1};
    // Without this clear, triangles drawn in the previous case would still be there, and a culled
    // one would pass for drawn.
    dev->ClearRenderTargetView(targetView, black);
    GpuRasterizerDesc desc;
    desc.cullMode = c.cull;
    desc.frontCounterClockwise = c.frontCounterClockwise;
    GpuRasterizerState state;
    ASSERT_EQ(dev->CreateRasterizerState(desc, &state), kGpuOk);
    ASSERT_EQ(dev->RSSetState(state), kGpuOk);
    // Left half: clockwise on screen (top-left, top-right, bottom-left);
    // right half: the same corners counter-clockwise.
    std::vector<GLTestVertex> left = {{-1, 1, 0.5f, 1, 1, 0, 0, 1}, {0, 1, 0.5f, 1, 1, 0, 0, 1},
                                      {-1, -1, 0.5f, 1, 1, 0, 0, 1}};
    std::vector<GLTestVertex> right = {{0, 1, 0.5f, 1, 0, 1, 0, 1}, {0, -1, 0.5f, 1, 0, 1, 0, 1},
                                       {1, 1, 0.5f, 1, 0, 1, 0, 1}};
    DrawPass(left);
    DrawPass(right);
    const std::vector<uint8_t> pixels = Pixels();
    // The centre of pixel (1, 1) lies inside the left triangle, whose slanted side runs from (8,
    // 0) to (0, 16), and that of (9, 1) inside the right one. Red answers for the clockwise
    // triangle and green for the other.
    EXPECT_EQ(At(pixels, 1, 1)[0], c.clockwiseDrawn ? 255 : 0);
    EXPECT_EQ(At(pixels, 9, 1)[1], c.counterClockwiseDrawn ? 255 : 0);
    // The fixture's own state is bound again before the one made for this case is released.
    ASSERT_EQ(dev->RSSetState(noCull), kGpuOk);
    dev->Release(state);
  }
}

// Blend factors in Direct3D's numbering, each shown by blending a source of
// red 0.8, alpha 0.4 over a destination of red 0.35, alpha 0.9 with a blend
// factor of 0.7: every factor gives its own red.
TEST_F(GLConventions, BlendFactorsFollowDirect3DNumbering) {
  struct Case {
    // This is a plain number so that the table can also hold 12 and 13, which are expected to
    // multiply by zero. It is cast to GpuBlend when the description is filled.
    uint32_t factor;
    float expectRed;  // source factor applied, destination factor zero
  };
  // The expected red is 0.8 times the factor: source alpha gives 0.8 * 0.4 = 0.32, inverse
  // destination colour 0.8 * (1 - 0.35) = 0.52, and the inverse blend factor 0.8 * 0.3 = 0.24.
  const Case cases[] = {
      {kGpuBlendZero, 0.0f},          {kGpuBlendOne, 0.8f},           {kGpuBlendSrcColor, 0.64f},
      {kGpuBlendInvSrcColor, 0.16f},  {kGpuBlendSrcAlpha, 0.32f},     {kGpuBlendInvSrcAlpha, 0.48f},
      {kGpuBlendDestAlpha, 0.72f},    {kGpuBlendInvDestAlpha, 0.08f}, {kGpuBlendDestColor, 0.28f},
      {kGpuBlendInvDestColor, 0.52f}, {12, 0.0f},                     {13, 0.0f},
      {kGpuBlendBlendFactor, 0.56f},  {kGpuBlendInvBlendFactor, 0.24f},
  };
  const float source[4] = {0.8f, 0.25f, 1.0f, 0.4f};
  const float destination[4] = {0.35f, 0.5f, 0.5f, 0.9f};
  const float factor[4] = {0.7f, 0.7f, 0.7f, 0.7f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << c.factor);
    dev->ClearRenderTargetView(targetView, destination);
    GpuBlendDesc desc;
    desc.blendEnable = true;
    desc.srcBlend = GpuBlend(c.factor);
    // With the destination multiplied by zero, the cleared colour can show only through the source
    // factors that read it.
    desc.destBlend = kGpuBlendZero;
    GpuBlendState state;
    ASSERT_EQ(dev->CreateBlendState(desc, &state), kGpuOk);
    // The 0.7 is an argument of the bind call and not part of the state object, so it has to be
    // passed here for the two blend factor rows.
    ASSERT_EQ(dev->OMSetBlendState(state, factor, 0xFFFFFFFFu), kGpuOk);
    DrawPass(Rect(0, 0, kW, kH, source));
    // The destination is rounded to 8 bits before it is used as a factor: 0.35 is stored as 89, so
    // destination colour gives about 71.2 where the table asks for 71.4. The tolerance covers this
    // and the rounding of the result.
    EXPECT_NEAR(At(Pixels(), 3, 3)[0], c.expectRed * 255.0f, 1.5f);
    ASSERT_EQ(dev->OMSetBlendState({}, nullptr, 0xFFFFFFFFu), kGpuOk);
    dev->Release(state);
  }
}

TEST_F(GLConventions, BlendOperationsAndWriteMask) {
  struct Case {
    GpuBlendOp op;
    // Bit 0 is red and bit 1 is green. Mask 0x2 therefore leaves red at the cleared 0.25, which is
    // 64, while green becomes 0.25 + 0.5, which is 191.
    uint8_t mask;
    int red, green;
  };
  // One times source (0.5, 0.25) against one times destination (0.25, 0.5).
  const Case cases[] = {
      {kGpuBlendOpAdd, 0xF, 191, 191},   {kGpuBlendOpSubtract, 0xF, 64, 0}, {kGpuBlendOpRevSubtract, 0xF, 0, 64},
      {kGpuBlendOpMin, 0xF, 64, 64},     {kGpuBlendOpMax, 0xF, 128, 128},  {kGpuBlendOpAdd, 0x2, 64, 191},
  };
  // Red is larger in the source and green in the destination, so the order of a subtraction shows.
  // Source minus destination gives 0.25 in red, or 64, and clamps to 0 in green; the reverse
  // operation swaps the two.
  const float source[4] = {0.5f, 0.25f, 0, 1};
  const float destination[4] = {0.25f, 0.5f, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " mask " << int(c.mask));
    dev->ClearRenderTargetView(targetView, destination);
    GpuBlendDesc desc;
    desc.blendEnable = true;
    desc.srcBlend = desc.destBlend = kGpuBlendOne;
    desc.blendOp = c.op;
    desc.renderTargetWriteMask = c.mask;
    GpuBlendState state;
    ASSERT_EQ(dev->CreateBlendState(desc, &state), kGpuOk);
    ASSERT_EQ(dev->OMSetBlendState(state, nullptr, 0xFFFFFFFFu), kGpuOk);
    DrawPass(Rect(0, 0, kW, kH, source));
    const std::vector<uint8_t> pixels = Pixels();
    // A value such as 0.5 falls between 127 and 128 in 8 bits, so either rounding has to be
    // accepted.
    EXPECT_NEAR(At(pixels, 3, 3)[0], c.red, 1);
    EXPECT_NEAR(At(pixels, 3, 3)[1], c.green, 1);
    ASSERT_EQ(dev->OMSetBlendState({}, nullptr, 0xFFFFFFFFu), kGpuOk);
    dev->Release(state);
  }
}

TEST_F(GLConventions, DepthComparisonsFollowDirect3DNumbering) {
  // The buffer holds 0.5; a draw at 0.25 or 0.75 passes or fails by the table.
  struct Case {
    GpuComparison func;
    // The incoming depth is the left side of the comparison: less passes the draw at 0.25 against
    // the stored 0.5, and greater the one at 0.75.
    bool nearerPasses, equalPasses, fartherPasses;
  };
  const Case cases[] = {
      {kGpuCompareNever, false, false, false},  {kGpuCompareLess, true, false, false},
      {kGpuCompareEqual, false, true, false},   {kGpuCompareLessEqual, true, true, false},
      {kGpuCompareGreater, false, false, true}, {kGpuCompareNotEqual, true, false, true},
      {kGpuCompareGreaterEqual, false, true, true}, {kGpuCompareAlways, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "func " << c.func);
    const float black[4] = {0, 0, 0, 1};
    dev->ClearRenderTargetView(targetView, black);
    // The equal strip needs a cleared 0.5 and a drawn 0.5 to become the same stored value. If the
    // two paths rounded differently, the rows that tell equality apart would fail.
    dev->ClearDepthStencilView(depthView, kGpuClearDepth, 0.5f, 0);
    GpuDepthStencilDesc desc;
    desc.depthFunc = c.func;
    desc.depthWriteAll = false;
    GpuDepthStencilState state;
    ASSERT_EQ(dev->CreateDepthStencilState(desc, &state), kGpuOk);
    ASSERT_EQ(dev->OMSetDepthStencilState(state, 0), kGpuOk);
    // The strips take columns 0 to 3, 4 to 7 and 8 to 11, so they never overlap, and pixels 1, 5
    // and 9 answer for one comparison apiece.
    DrawPass(Rect(0, 0, 4, kH, kRed, 0.25f));
    DrawPass(Rect(4, 0, 8, kH, kRed, 0.5f));
    DrawPass(Rect(8, 0, 12, kH, kRed, 0.75f));
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_EQ(At(pixels, 1, 1)[0], c.nearerPasses ? 255 : 0);
    EXPECT_EQ(At(pixels, 5, 1)[0], c.equalPasses ? 255 : 0);
    EXPECT_EQ(At(pixels, 9, 1)[0], c.fartherPasses ? 255 : 0);
    ASSERT_EQ(dev->OMSetDepthStencilState(noDepth, 0), kGpuOk);
    dev->Release(state);
  }
}

TEST_F(GLConventions, DepthWriteFollowsTheWriteMask) {
  for (bool write : {true, false}) {
    SCOPED_TRACE(write);
    // The second round depends on this reset. With 0.5 left over from the first, the buffer would
    // read 0.5 whether or not the mask held the write back.
    dev->ClearDepthStencilView(depthView, kGpuClearDepth, 1.0f, 0);
    GpuDepthStencilDesc desc;
    desc.depthWriteAll = write;
    GpuDepthStencilState state;
    ASSERT_EQ(dev->CreateDepthStencilState(desc, &state), kGpuOk);
    ASSERT_EQ(dev->OMSetDepthStencilState(state, 0), kGpuOk);
    DrawPass(Rect(0, 0, kW, kH, kRed, 0.5f));
    uint32_t texel;
    std::memcpy(&texel, ReadTexture(depth).data(), 4);
    // A draw at 0.5 is nearer than the cleared 1.0 in both rounds, so only the write mask decides
    // which value is found.
    EXPECT_NEAR(double(texel & 0xFFFFFF) / 16777215.0, write ? 0.5 : 1.0, 1e-6);
    ASSERT_EQ(dev->OMSetDepthStencilState(noDepth, 0), kGpuOk);
    dev->Release(state);
  }
}

TEST_F(GLConventions, StencilOperationsFollowDirect3DNumbering) {
  // The stencil starts at 5; one passing draw with reference 9 applies the op.
  struct Case {
    GpuStencilOp op;
    uint32_t expect;
  };
  // Invert flips the eight bits of 5, giving 255 - 5 = 250. Starting from 5, a single step reaches
  // neither end of the range, so the saturating and wrapping forms give the same 6 or 4.
  const Case cases[] = {
      {kGpuStencilKeep, 5}, {kGpuStencilZero, 0},  {kGpuStencilReplace, 9}, {kGpuStencilIncrSat, 6},
      {kGpuStencilDecrSat, 4}, {kGpuStencilInvert, 250}, {kGpuStencilIncr, 6}, {kGpuStencilDecr, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op);
    // Only the stencil flag is passed, so the 1.0 for depth is not used.
    dev->ClearDepthStencilView(depthView, kGpuClearStencil, 1.0f, 5);
    GpuDepthStencilDesc desc;
    // With depth off, the stencil test alone decides. Its function stays at the default, which has
    // to let the draw pass for passOp to run.
    desc.depthEnable = false;
    desc.stencilEnable = true;
    desc.face.passOp = c.op;
    GpuDepthStencilState state;
    ASSERT_EQ(dev->CreateDepthStencilState(desc, &state), kGpuOk);
    // The reference value belongs to the bind call, so Replace writes the 9 given here and the
    // state object does not hold it.
    ASSERT_EQ(dev->OMSetDepthStencilState(state, 9), kGpuOk);
    DrawPass(Rect(0, 0, kW, kH, kRed));
    uint32_t texel;
    std::memcpy(&texel, ReadTexture(depth).data(), 4);
    EXPECT_EQ(texel >> 24, c.expect);  // 24/8: stencil in the high byte
    ASSERT_EQ(dev->OMSetDepthStencilState(noDepth, 0), kGpuOk);
    dev->Release(state);
  }
}

// Two passes work through the shared stencil buffer. The first marks a square with 1 while colour
// writes are off; the second draws green over the whole target and gets through only where it
// finds that 1.
TEST_F(GLConventions, StencilReplaceThenEqualMasksAnArea) {
  GpuDepthStencilDesc write;
  write.depthEnable = false;
  write.stencilEnable = true;
  write.face.passOp = kGpuStencilReplace;
  GpuBlendDesc noColour;
  noColour.renderTargetWriteMask = 0;
  // The copy is taken once the depth and stencil switches are set, so both states share them. Keep
  // then leaves the marks alone while Equal reads them.
  GpuDepthStencilDesc test = write;
  test.face.passOp = kGpuStencilKeep;
  test.face.func = kGpuCompareEqual;
  GpuDepthStencilState writeState, testState;
  GpuBlendState maskState;
  ASSERT_EQ(dev->CreateDepthStencilState(write, &writeState), kGpuOk);
  ASSERT_EQ(dev->CreateDepthStencilState(test, &testState), kGpuOk);
  ASSERT_EQ(dev->CreateBlendState(noColour, &maskState), kGpuOk);
  ASSERT_EQ(dev->OMSetDepthStencilState(writeState, 1), kGpuOk);
  ASSERT_EQ(dev->OMSetBlendState(maskState, nullptr, 0xFFFFFFFFu), kGpuOk);
  DrawPass(Rect(4, 4, 12, 12, kRed));
  // Colour writes have to be back on before the green draw, or the second pass would leave the
  // target black. The marks already in the stencil buffer are not affected.
  ASSERT_EQ(dev->OMSetBlendState({}, nullptr, 0xFFFFFFFFu), kGpuOk);
  ASSERT_EQ(dev->OMSetDepthStencilState(testState, 1), kGpuOk);
  DrawPass(Rect(0, 0, kW, kH, kGreen));
  const std::vector<uint8_t> pixels = Pixels();
  EXPECT_RGBA_NEAR(At(pixels, 6, 6), 0, 255, 0, 255, 0);
  EXPECT_RGBA_NEAR(At(pixels, 1, 1), 0, 0, 0, 255, 0);
  // Row 6 crosses the square, whose last column is 11, so this pixel checks its right-hand side.
  EXPECT_RGBA_NEAR(At(pixels, 13, 6), 0, 0, 0, 255, 0);
  dev->Release(writeState);
  dev->Release(testState);
  dev->Release(maskState);
}

TEST_F(GLConventions, ScissorCutsOnlyWhenTheRasterizerEnablesIt) {
  // The fields are left, top, right and bottom, with the last two exclusive: columns 2 to 5 and
  // rows 3 to 8. The rows are off centre on purpose of the check: counted from the bottom of 16
  // rows they would come out as 7 to 12.
  GpuRect rect{2, 3, 6, 9};
  // The rectangle is set while the scissor is off and has to survive the later change of
  // rasterizer state, as it is not set again.
  ASSERT_EQ(dev->RSSetScissorRects(1, &rect), kGpuOk);
  DrawPass(Rect(0, 0, kW, kH, kBlue));
  EXPECT_EQ(At(Pixels(), 0, 0)[2], 255);  // off: the whole target
  const float black[4] = {0, 0, 0, 1};
  // The unscissored draw has just filled the target with blue, which would hide what the scissor
  // cuts.
  dev->ClearRenderTargetView(targetView, black);
  GpuRasterizerDesc desc;
  desc.cullMode = kGpuCullNone;
  desc.scissorEnable = true;
  GpuRasterizerState state;
  ASSERT_EQ(dev->CreateRasterizerState(desc, &state), kGpuOk);
  ASSERT_EQ(dev->RSSetState(state), kGpuOk);
  DrawPass(Rect(0, 0, kW, kH, kBlue));
  const std::vector<uint8_t> pixels = Pixels();
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 9;
      EXPECT_EQ(At(pixels, x, y)[2], inside ? 255 : 0) << x << ", " << y;
    }
  }
  dev->Release(state);
}

TEST_F(GLConventions, WireframeDrawsOnlyEdges) {
  GpuRasterizerDesc desc;
  desc.cullMode = kGpuCullNone;
  desc.fillMode = kGpuFillWireframe;
  GpuRasterizerState state;
  ASSERT_EQ(dev->CreateRasterizerState(desc, &state), kGpuOk);
  ASSERT_EQ(dev->RSSetState(state), kGpuOk);
  // The corners at half pixels run the edges through pixel centres, so the top edge at y = 2.5
  // colours row 2 instead of falling on the border between two rows.
  DrawPass(Rect(2.5f, 2.5f, 13.5f, 13.5f, kRed));
  const std::vector<uint8_t> pixels = Pixels();
  EXPECT_EQ(At(pixels, 8, 2)[0], 255);  // the top edge
  EXPECT_EQ(At(pixels, 5, 9)[0], 0);    // inside, off the diagonal
  dev->Release(state);
}

TEST_F(GLConventions, ClearsIgnoreViewportScissorAndMasks) {
  GpuViewport small;
  // A draw would now reach only the top-left 4 x 4 pixels, and the mask below would stop its
  // colour too. The clear still has to turn the far corner green.
  small.width = small.height = 4;
  ASSERT_EQ(dev->RSSetViewports(1, &small), kGpuOk);
  GpuBlendDesc noColour;
  noColour.renderTargetWriteMask = 0;
  GpuBlendState mask;
  ASSERT_EQ(dev->CreateBlendState(noColour, &mask), kGpuOk);
  ASSERT_EQ(dev->OMSetBlendState(mask, nullptr, 0xFFFFFFFFu), kGpuOk);
  ASSERT_EQ(dev->ClearRenderTargetView(targetView, kGreen), kGpuOk);
  EXPECT_RGBA_NEAR(At(Pixels(), kW - 1, kH - 1), 0, 255, 0, 255, 0);
  // A depth-only clear keeps colour and stencil.
  ASSERT_EQ(dev->ClearDepthStencilView(depthView, kGpuClearStencil, 0.0f, 7), kGpuOk);
  // The stencil argument 0 comes without its flag, so the 7 from the call before has to survive.
  // That call in turn passed a depth of 0.0 that must not be stored.
  ASSERT_EQ(dev->ClearDepthStencilView(depthView, kGpuClearDepth, 0.25f, 0), kGpuOk);
  EXPECT_RGBA_NEAR(At(Pixels(), 3, 3), 0, 255, 0, 255, 0);
  uint32_t texel;
  std::memcpy(&texel, ReadTexture(depth).data(), 4);
  EXPECT_EQ(texel >> 24, 7u);
  EXPECT_NEAR(double(texel & 0xFFFFFF) / 16777215.0, 0.25, 1e-6);
  dev->Release(mask);
}

TEST_F(GLConventions, ViewportPlacesClipSpaceFromTheTopLeft) {
  GpuViewport quarter;
  quarter.topLeftX = 8;
  // The viewport covers columns 8 to 15 and rows 0 to 7. Measured from the bottom instead, it
  // would cover rows 8 to 15, leaving (8, 0) black and lighting (8, 8).
  quarter.topLeftY = 0;
  quarter.width = quarter.height = 8;
  ASSERT_EQ(dev->RSSetViewports(1, &quarter), kGpuOk);
  DrawPass(Rect(0, 0, kW, kH, kRed));  // the whole clip square
  const std::vector<uint8_t> pixels = Pixels();
  EXPECT_EQ(At(pixels, 8, 0)[0], 255);
  EXPECT_EQ(At(pixels, 15, 7)[0], 255);
  EXPECT_EQ(At(pixels, 7, 0)[0], 0);
  EXPECT_EQ(At(pixels, 8, 8)[0], 0);
}

}  // namespace gl_conventions_test
