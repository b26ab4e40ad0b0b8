// Vector sprites drawn on the recording device: vertex positions and the
// colour arithmetic of solids and colour transforms, the fringe's width in
// screen pixels, SWF clipping layers in the stencil, the subshape size limit,
// frame wrapping, textured fills and the tiled forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/Matrix.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/sprite/SpriteDraw.h"
#include "tests/sprite/vector_fixture.h"

namespace vector_draw_test {

namespace {

// Tests start with both antialias switches off and both levels at 1, so a test that counts fringe
// triangles must switch them on itself. The base TearDown puts the global switches back, so a test
// may change them freely.
class VectorDrawTest : public VectorDeviceTest {
 protected:
  void SetUp() override {
    // This must come first: the base SetUp saves the antialias globals that the next lines
    // overwrite. In the other order the overwritten values would be saved and would leak into
    // later tests.
    VectorDeviceTest::SetUp();
    GR_SwfAntialias = GR_SvgAntialias = false;
    GR_SwfAntialiasLevel = GR_SvgAntialiasLevel = 1.0f;
  }
  // A screen of 640 x 480 pixels: one world unit is one pixel.
  static void PixelProjection() {
    // The view has the same 640 x 480 size as the device opened in the base SetUp, so differences
    // between vertex positions can be read directly as pixels.
    float ortho[16];
    Matrix_BuildOrthographic(ortho, 640, 480, 1, 32000);
    GR_SetMatrix(kMatrix_Projection, ortho);
  }
};

// The subshape takes fill 0, the only one in the list, and line -1, which leaves out the line
// geometry. The size is in shape units: 10 is 10 pixels in an SVG at scale 1, but half a pixel in
// an SWF.
DataFileVecShapeDesc SolidSquareShape(uint32_t colour, float size, bool fringe) {
  DataFileVecShapeDesc shape;
  shape.fills = {VectorSolid(colour)};
  shape.subshapes = {VectorSquare(size, 0, -1, fringe)};
  return shape;
}

// Byte 0 is the lowest and byte 3 the alpha: 0x80FF40C0 gives 0xC0, 0x40, 0xFF, 0x80 for i from 0
// to 3.
uint32_t Byte(uint32_t word, int i) { return (word >> (8 * i)) & 0xFF; }

// A compiled user shader taking position, colour and texture coordinates.
ShaderAsset* VectorUserShader() {
  ShaderBlobDesc vertex;
  vertex.buffers = {{"VSBlock", 0, 320}};
  vertex.uniforms = {{"kvg_Matrices", 0, 0, 320, 5, 4, 4, 5}};
  vertex.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
  vertex.text = "#version 330\nvoid main() {}\n";
  ShaderBlobDesc pixel;
  pixel.samplers = {{"sampler__kvg_BaseTexture", 0}};
  pixel.text = "#version 330\nout vec4 c; void main() { c = vec4(1); }\n";
  // The asset keeps bare pointers into these blobs, so they must outlive this function. Growing
  // the outer vector moves the inner vectors without moving their bytes, so pointers from an
  // earlier call stay valid.
  static std::vector<std::vector<uint8_t>> blobs;
  blobs.push_back(ShaderBlob_Build(vertex));
  blobs.push_back(ShaderBlob_Build(pixel));
  auto* a = new ShaderAsset();
  a->name = "shd_vector";
  a->type = 1;
  // The last two blobs are the ones just pushed: the vertex blob goes to slot 6 and the pixel blob
  // to slot 7.
  a->sources[6] = {blobs[blobs.size() - 2].data(), blobs[blobs.size() - 2].size()};
  a->sources[7] = {blobs.back().data(), blobs.back().size()};
  Shader_AddForTests(a);
  return a;
}

}  // namespace

TEST_F(VectorDrawTest, SvgSolidsArePlacedAndColouredByteByByte) {
  DataFileSvgDesc svg;
  svg.shapes = {SolidSquareShape(0x80FF40C0u, 10, false)};
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SVG, DataFileWrite_SvgPayload(svg), 5, 0));
  GR_SetDepth(7.0f);
  Vector_DrawSVG(&f.sprite, 0, 5, 0, 100, 50, 2, 1, 0, 0x00FF80, 0.5f);
  const std::vector<GpuDrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  // The two triangles are written out without sharing vertices, in the order 0, 1, 2, 0, 2, 3.
  // Vertex 1 is therefore corner (10, 0) and vertex 2 corner (10, 10).
  ASSERT_EQ(draws[0].vertexCount, 6u);
  EXPECT_EQ(draws[0].state->stride, 16u) << "plain solids carry no texture";
  const GR_Vertex16 v1 = Vertex16(draws[0], 1), v2 = Vertex16(draws[0], 2);
  EXPECT_FLOAT_EQ(v1.x, 110.0f) << "(10 - origin 5) x 2 + 100";
  EXPECT_FLOAT_EQ(v2.y, 60.0f);
  EXPECT_FLOAT_EQ(v1.z, 7.0f);
  // Byte i: ((fill x colour) >> 8) x 255 >> 8; alpha 0.5 gives 127.
  const uint32_t fill = 0x80FF40C0u, colour = 0x00FF80u | 127u << 24;
  for (int i = 0; i < 4; ++i) {
    // Both shifts round down, so full white loses a step each time. Byte 0: 192 x 128 >> 8 = 96,
    // then 96 x 255 >> 8 = 95. Alpha: 128 x 127 >> 8 = 63, then 62.
    const uint32_t expected = (((Byte(fill, i) * Byte(colour, i)) >> 8) * 255) >> 8;
    EXPECT_EQ(Byte(v1.colour, i), expected) << i;
  }
  GR_SetDepth(0.0f);

  // Angle 90 turns anticlockwise on screen: (10, 0) from the origin ends above.
  Vector_DrawSVG(&f.sprite, 0, 0, 0, 100, 50, 1, 1, 90, 0xFFFFFF, 1);
  // This draw passes origin 0, which is used in place of the 5 given to Load. Corner (10, 0) turns
  // to (0, -10), and y grows downwards, so it lands at 50 - 10 = 40; with origin 5 it would be 45.
  const std::vector<GpuDrawRecord> turned = Draws();
  ASSERT_EQ(VertexCount(turned), 6u);
  EXPECT_NEAR(Vertex16(turned[0], 1).x, 100.0f, 1e-4);
  EXPECT_NEAR(Vertex16(turned[0], 1).y, 40.0f, 1e-4);
}

TEST_F(VectorDrawTest, SwfColourTransformAndFringeColour) {
  DataFileSwfDesc d = VectorOneShapeSwf(SolidSquareShape(0xFFFFFFFFu, 200, true));
  DataFileSwfObjectDesc& o = d.frames[0].objects[0];
  // Per byte: red halved, green doubled (clamped), blue plus 30, alpha plus 40.
  o.multiplier[0] = 128, o.multiplier[1] = 512, o.multiplier[2] = 256, o.multiplier[3] = 256;
  // Multipliers are in 256ths, so 256 leaves a byte as it is, while addends are added to the byte
  // after the multiplication.
  o.addend[0] = 0, o.addend[1] = 0, o.addend[2] = 30, o.addend[3] = 40;
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SWF, DataFileWrite_SwfPayload(d)));
  GR_SwfAntialias = true;
  Vector_DrawSWF(&f.sprite, 0, 0, 0, 0, 0, 1, 1, 0, 0x808080, 1);
  const std::vector<GpuDrawRecord> draws = Draws();
  // The order matters below: because the fringe comes first, vertices 0 and 2 of the first draw
  // are an inner and an outer fringe vertex, not corners of the fill.
  ASSERT_EQ(VertexCount(draws), 4u * 6u + 6u) << "two fringe triangles per edge, then the fill";
  const GR_Vertex16 inner = Vertex16(draws[0], 0), outer = Vertex16(draws[0], 2);
  const uint32_t grey = (255 * 0x80) >> 8;  // 127
  EXPECT_EQ(Byte(inner.colour, 0), (grey * 128) >> 8);
  // Here 127 x 512 >> 8 = 254, just under the limit.
  EXPECT_EQ(Byte(inner.colour, 1), std::min(255u, (grey * 512) >> 8));
  EXPECT_EQ(Byte(inner.colour, 2), ((grey * 256) >> 8) + 30);
  EXPECT_EQ(Byte(inner.colour, 3), 255u) << "254 + 40, clamped";
  // The fringe fades to the transparent colour and takes the same addend.
  EXPECT_EQ(Byte(outer.colour, 3), 40u);
  EXPECT_EQ(Byte(outer.colour, 2), ((grey * 256) >> 8) + 30);
  EXPECT_EQ(outer.colour & 0xFFFFFF, inner.colour & 0xFFFFFF);
  // Shape units are 0.05 pixels: the 200-unit square is 10 pixels wide.
  EXPECT_FLOAT_EQ(Vertex16(draws[0], 1).x, 10.0f);

  GR_SwfAntialias = false;
  Vector_DrawSWF(&f.sprite, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(VertexCount(Draws()), 6u) << "no fringe with the switch off";
}

TEST_F(VectorDrawTest, FringeWidthIsInScreenPixelsWhateverTheScale) {
  // The fringe width is measured in screen pixels, so the projection has to be known before vertex
  // distances can be compared with it.
  PixelProjection();
  DataFileSvgDesc svg;
  svg.shapes = {SolidSquareShape(0xFFFFFFFFu, 10, true)};
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SVG, DataFileWrite_SvgPayload(svg)));
  GR_SvgAntialias = true;
  // Vertex 0 of the first fringe triangle is corner (0, 0); vertex 2 its fringe point.
  const auto offset = [&](float level, float scale) {
    // The level is read at draw time, so it is set before each draw. Draws() empties the
    // recording, which keeps each call's result apart from the one before.
    GR_SvgAntialiasLevel = level;
    Vector_DrawSVG(&f.sprite, 0, 0, 0, 50, 60, scale, scale, 0, 0xFFFFFF, 1);
    const std::vector<GpuDrawRecord> draws = Draws();
    EXPECT_EQ(VertexCount(draws), 30u);
    const GR_Vertex16 a = Vertex16(draws[0], 0), fringe = Vertex16(draws[0], 2);
    EXPECT_FLOAT_EQ(a.x, 50.0f);
    return std::vector<float>{fringe.x - a.x, fringe.y - a.y};
  };
  const std::vector<float> one = offset(1, 1), two = offset(2, 1);
  EXPECT_NEAR(one[0], -1.0f, 1e-4) << "offset (-1, -1) times one pixel";
  EXPECT_NEAR(one[1], -1.0f, 1e-4);
  EXPECT_NEAR(two[0], -2.0f, 1e-4) << "level 2 doubles it";
  // The offset has to be undone by the scale: at level 2 and scale 0.25 it is 8 shape units, at
  // scale 4 half a unit, and both end as 2 pixels.
  for (float scale : {0.25f, 4.0f}) {
    const std::vector<float> scaled = offset(2, scale);
    EXPECT_NEAR(scaled[0], two[0], 1e-3) << scale;
    EXPECT_NEAR(scaled[1], two[1], 1e-3) << scale;
  }
}

TEST_F(VectorDrawTest, ClipLayerMasksUpToItsDepthAndTheStencilComesBack) {
  DataFileSwfDesc d = VectorOneShapeSwf(SolidSquareShape(0xFFFFFFFFu, 100, true));
  DataFileSwfObjectDesc clip, inside, outside, hidden;
  // Clip depth 5 includes depth 5 itself, so the object there is masked and the one at depth 6 is
  // free. The absent object sits between the layer and the masked one to show that it yields no
  // draw and does not close the layer.
  clip.depth = 1, clip.clipDepth = 5;
  inside.depth = 5;
  hidden.depth = 5, hidden.present = 0;
  outside.depth = 6;
  d.frames[0].objects = {clip, hidden, inside, outside};
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SWF, DataFileWrite_SwfPayload(d)));
  // With the fringe switched on, the 6 vertices of the layer and the 30 of the masked object tell
  // the two paths apart.
  GR_SwfAntialias = true;
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(30, 0);
  rs.SetSamplerState(0, kSS_AddressU, 1);
  // The states read here, and the two values set just above, are compared after the draw, so a
  // draw that leaves its own stencil or blend state behind fails the test.
  const int32_t before[3] = {rs.GetRenderState(24), rs.GetRenderState(25), rs.GetRenderState(4)};
  Vector_DrawSWF(&f.sprite, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const std::vector<GpuDrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 4u) << "layer up, masked object, layer down, free object";
  const GpuDepthStencilDesc& up = draws[0].state->depthStencil;
  EXPECT_TRUE(up.stencilEnable);
  EXPECT_EQ(up.face.func, kGpuCompareAlways);
  EXPECT_EQ(uint32_t(up.face.passOp), 7u);
  // The layer touches the stencil alone: with no colour channels and no depth written, the mask
  // shape itself stays invisible.
  EXPECT_EQ(draws[0].state->blend.renderTargetWriteMask, 0);
  EXPECT_FALSE(up.depthWriteAll);
  EXPECT_EQ(draws[0].vertexCount, 6u) << "a clipping layer never gets a fringe";
  const GpuDepthStencilDesc& masked = draws[1].state->depthStencil;
  EXPECT_TRUE(masked.stencilEnable);
  EXPECT_EQ(masked.face.func, kGpuCompareEqual);
  EXPECT_EQ(masked.face.passOp, kGpuStencilKeep);
  // One open layer has raised the stencil to 1 inside the mask, so the equal test passes there and
  // fails where it is still 0.
  EXPECT_EQ(draws[1].state->stencilRef, 1u);
  EXPECT_EQ(draws[1].state->blend.renderTargetWriteMask, 0xF);
  EXPECT_EQ(draws[1].vertexCount, 30u);
  const GpuDepthStencilDesc& down = draws[2].state->depthStencil;
  EXPECT_EQ(down.face.func, kGpuCompareAlways);
  // Drawing the same shape with op 8 takes back what op 7 added, leaving the stencil ready for the
  // next layer or sprite.
  EXPECT_EQ(uint32_t(down.face.passOp), 8u);
  EXPECT_EQ(draws[2].state->blend.renderTargetWriteMask, 0);
  EXPECT_FALSE(draws[3].state->depthStencil.stencilEnable) << "depth 6 draws unmasked";
  EXPECT_EQ(draws[3].state->blend.renderTargetWriteMask, 0xF);
  EXPECT_EQ(rs.GetRenderState(24), before[0]);
  EXPECT_EQ(rs.GetRenderState(25), before[1]);
  EXPECT_EQ(rs.GetRenderState(4), before[2]);
  EXPECT_EQ(rs.GetRenderState(30), 0);
  EXPECT_EQ(rs.GetSamplerState(0, kSS_AddressU), 1);

  // A layer still open after the last object is taken down too.
  d.frames[0].objects = {clip, inside};
  ASSERT_TRUE(f.Load(SPRITE_SWF, DataFileWrite_SwfPayload(d)));
  Vector_DrawSWF(&f.sprite, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const std::vector<GpuDrawRecord> open = Draws();
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(uint32_t(open[2].state->depthStencil.face.passOp), 8u);
}

TEST_F(VectorDrawTest, OversizedSubshapeIsSkippedAndOthersDraw) {
  DataFileVecSubshapeDesc big;
  big.fillIndex = 0;
  // Two floats make a vertex, so this is 65537 vertices, one more than 16-bit indices can address.
  // The single triangle uses valid indices, so only the vertex count can cause the skip.
  big.vertices.assign(2 * 65537, 1.0f);
  big.triangles = {0, 1, 2};
  DataFileSvgDesc svg;
  svg.shapes = {SolidSquareShape(0xFFFFFFFFu, 10, false)};
  // The big subshape goes in front, so the square is drawn only if the skip moves on to the next
  // subshape instead of ending the shape.
  svg.shapes[0].subshapes.insert(svg.shapes[0].subshapes.begin(), big);
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SVG, DataFileWrite_SvgPayload(svg)));
  CConsoleCapture capture(PlatformConsole::Debug);
  Vector_DrawSVG(&f.sprite, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(VertexCount(Draws()), 6u);
  EXPECT_NE(capture.Text().find("SWF/Vector subshape has too many verts!!"), std::string::npos);
}

TEST_F(VectorDrawTest, FramesWrapAndTrianglesAreCounted) {
  DataFileSwfDesc d = VectorOneShapeSwf(SolidSquareShape(0xFFFFFFFFu, 20, true), 3);
  d.frames[2].objects[0].matrix[2] = 200;  // the last frame is 10 pixels to the right
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SWF, DataFileWrite_SwfPayload(d)));
  // With three frames, -1 wraps back to 2 and 5 wraps forward to 2, so all three values must show
  // the shifted frame: 200 units x 0.05 = 10 pixels.
  for (int32_t frame : {-1, 2, 5}) {
    Vector_DrawSWF(&f.sprite, frame, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_FLOAT_EQ(Vertex16(Draws()[0], 0).x, 10.0f) << frame;
  }
  Vector_DrawSWF(&f.sprite, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_FLOAT_EQ(Vertex16(Draws()[0], 0).x, 0.0f);

  const VectorPayload* p = f.Payload();
  float identity[16], space[16];
  Matrix_Identity(identity);
  Matrix_Identity(space);
  VectorDrawParams params;
  params.matrix = identity;
  params.gradientSpace = space;
  // The return value counts triangles: 2 for the square, and 10 once four edges add two fringe
  // triangles each. Here params.fringe decides, not the global switch, which is still off.
  EXPECT_EQ(VectorShape_Draw(&f.sprite, p->items[0].groups, params), 2);
  params.fringe = true;
  params.fringeWidth = 1.0f;
  EXPECT_EQ(VectorShape_Draw(&f.sprite, p->items[0].groups, params), 10);
  Draws();
}

TEST_F(VectorDrawTest, TexturedFillsMapCoordinatesAndChooseRepeatModes) {
  // A linear gradient across the square and a bitmap fill of a 4 x 2 bitmap item.
  DataFileVecFillDesc gradient;
  gradient.type = 2;
  gradient.stops = {{0, 0xFF0000FFu}, {255, 0xFFFF0000u}};
  gradient.matrix[0] = 8192;  // x' = 8192 x: shape x 1 is a quarter of the gradient square right of centre
  DataFileVecFillDesc bitmap;
  bitmap.type = 3;
  // The fill names the bitmap by item id 9, and loading turns that into the index of the item in
  // the payload, here 0.
  bitmap.bitmapId = 9;
  DataFileVecShapeDesc shape;
  shape.fills = {gradient, bitmap};
  shape.subshapes = {VectorSquare(1, 0, -1, false), VectorSquare(2, 1, -1, false)};
  DataFileSwfDesc d;
  d.version = 7;
  DataFileSwfItemDesc item;
  item.type = 2, item.id = 9, item.bitmapKind = 6, item.width = 4, item.height = 2;
  item.data.assign(4 * 2 * 4, 0xFF);
  DataFileSwfItemDesc shapeItem;
  shapeItem.type = 1, shapeItem.id = 1, shapeItem.groups = {shape};
  d.items = {item, shapeItem};
  DataFileSwfFrameDesc frame;
  DataFileSwfObjectDesc o;
  o.item = 1;
  frame.objects = {o};
  d.frames = {frame};
  // A nonzero address means the fill must clamp: kinds 0 and 2 repeat the bitmap, kinds 1 and 3
  // clamp it.
  struct Case {
    int32_t kind;
    int32_t address;
  };
  for (const Case c : {Case{0, 0}, Case{2, 0}, Case{1, 1}, Case{3, 1}}) {
    SCOPED_TRACE(c.kind);
    // The kind is part of the payload bytes, so each case rebuilds them and loads a new sprite.
    d.items[1].groups[0].fills[1].kind = c.kind;
    VectorSpriteFixture f;
    ASSERT_TRUE(f.Load(SPRITE_SWF, DataFileWrite_SwfPayload(d)));
    ASSERT_EQ(f.Payload()->items[1].groups[0].fills[1].bitmapItem, 0);
    // Scale 20 cancels the 0.05 pixels of an SWF unit, so one shape unit is one pixel on screen.
    // Texture coordinates come from shape units and do not depend on it.
    Vector_DrawSWF(&f.sprite, 0, 0, 0, 0, 0, 20, 20, 0, 0xFFFFFF, 1);
    const std::vector<GpuDrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].state->stride, 24u);
    // Gradient: x 1 -> 8192 -> u 0.75, clamped both ways.
    EXPECT_FLOAT_EQ(Vertex24(draws[0], 1).u, 0.75f);
    EXPECT_FLOAT_EQ(Vertex24(draws[0], 1).v, 0.5f);
    EXPECT_EQ(draws[0].state->stages[0].samplerDesc.addressU, kGpuAddressClamp);
    // Bitmap: position x (1 / 4, 1 / 2): corner (2, 2) -> (0.5, 1).
    EXPECT_FLOAT_EQ(Vertex24(draws[1], 2).u, 0.5f);
    EXPECT_FLOAT_EQ(Vertex24(draws[1], 2).v, 1.0f);
    EXPECT_EQ(draws[1].state->stages[0].samplerDesc.addressU, c.address ? kGpuAddressClamp : kGpuAddressWrap);
    // White stays at 255 because 255 x 256 >> 8 = 255; a solid multiplies by 255 instead and would
    // end at 254.
    EXPECT_EQ(Vertex24(draws[1], 0).colour, 0xFFFFFFFFu) << "textured: multiplier x colour >> 8 with 256";
  }
}

TEST_F(VectorDrawTest, UnderAShaderSolidsTakeTheFirstEntrysCornerTexel) {
  DataFileSvgDesc svg;
  svg.shapes = {SolidSquareShape(0xFFFFFFFFu, 10, false)};
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SVG, DataFileWrite_SvgPayload(svg)));
  std::vector<uint32_t> page(64 * 32, 0xFFFFFFFFu);
  TexturePageEntry entry{};
  entry.x = 16, entry.y = 8, entry.width = entry.height = 8;
  entry.texture = int16_t(Texture_CreateFromPixels(64, 32, page.data(), 64 * 32 * 4, kGPUKind_RGBA8));
  const TexturePageEntry* entries[1] = {&entry};
  // The sprite is pointed at a local array that is declared after it and so goes away before it;
  // both fields are cleared further down.
  f.sprite.entries = entries;
  f.sprite.entryCount = 1;
  Vector_DrawSVG(&f.sprite, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(Draws()[0].state->stride, 16u) << "no shader: plain solids";

  ShaderAsset* shader = VectorUserShader();
  ASSERT_GE(shader->program, 0);
  Shader_SetPending(shader);
  Vector_DrawSVG(&f.sprite, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  std::vector<GpuDrawRecord> draws = Draws();
  ASSERT_EQ(VertexCount(draws), 6u);
  EXPECT_EQ(draws[0].state->stride, 24u);
  // All vertices share one texel, so the shader samples a constant colour over the whole solid. It
  // is the entry's top left corner, divided by the page size.
  for (uint32_t v = 0; v < 6; ++v) {
    EXPECT_FLOAT_EQ(Vertex24(draws[0], v).u, 0.25f) << "16 / 64";
    EXPECT_FLOAT_EQ(Vertex24(draws[0], v).v, 0.25f) << "8 / 32";
  }
  // Without page entries the sprite draws its solids untextured, shader or not.
  f.sprite.entries = nullptr;
  f.sprite.entryCount = 0;
  Vector_DrawSVG(&f.sprite, 0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  draws = Draws();
  ASSERT_EQ(VertexCount(draws), 6u);
  EXPECT_EQ(draws[0].state->stride, 16u);
  // The shader is unbound before it is freed, and the programs are reset last. The base TearDown
  // does not touch shaders, so the test has to clean up itself.
  Shader_SetPending(nullptr);
  Shader_Apply();
  Shader_FreeAll();
  ShaderProgram_ResetForTests();
}

TEST_F(VectorDrawTest, TiledCopiesCoverTheView) {
  DataFileSvgDesc svg;
  // The bounds give the sprite its size of 32, and that size is the step between tiles.
  svg.bounds[1] = 32, svg.bounds[3] = 32;
  svg.shapes = {SolidSquareShape(0xFFFFFFFFu, 32, false)};
  VectorSpriteFixture f;
  ASSERT_TRUE(f.Load(SPRITE_SVG, DataFileWrite_SvgPayload(svg)));
  ASSERT_EQ(f.sprite.width, 32);
  Vector_DrawSVGTiled(&f.sprite, 0, 10, 0, 1, 1, true, false, 0, 0, 100, 100, 0xFFFFFF, 1);
  const std::vector<GpuDrawRecord> draws = Draws();
  ASSERT_EQ(VertexCount(draws), 5u * 6u) << "ceil(100 / 32) + 1 columns, one row";
  std::vector<float> lefts;
  // Each square takes six vertices and begins with its top left corner, so every sixth vertex
  // gives the left edge of one tile.
  for (const GpuDrawRecord& d : draws)
    for (uint32_t v = 0; v < d.vertexCount; v += 6) lefts.push_back(Vertex16(d, v).x);
  // The row begins one tile before x 10, at 10 - 32 = -22, to cover the left edge of the view, and
  // ends at 106, past the right edge at 100. Whole numbers are exact in floats, so equality is
  // enough.
  EXPECT_EQ(lefts, (std::vector<float>{-22, 10, 42, 74, 106}));
  Vector_DrawSVGTiled(&f.sprite, 0, 10, 0, 0, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1);
  EXPECT_EQ(VertexCount(Draws()), 0u) << "scale 0 draws nothing";
  // Through the sprite's own draw: the hooks lead here.
  f.sprite.frameCount = 1;
  f.sprite.DrawTiled(0, 10, 0, 1, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1);
  // Tiling both ways gives five columns and five rows, since the view and the sprite are both
  // square.
  EXPECT_EQ(VertexCount(Draws()), 25u * 6u);
}

}  // namespace vector_draw_test
