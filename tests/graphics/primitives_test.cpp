// Shapes and the draw state: vertex counts, positions and colours of each
// shape as recorded, the circle tables, quad colours and the script-built
// primitive.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/object/PathAsset.h"
#include "tests/graphics/batcher_fixture.h"
#include "tests/support/error_text.h"

namespace primitives_test {

namespace {

// Draws shapes through the batcher and inspects what the device recorded. Each test starts with
// reset primitives and a white draw colour. Vertices reach the recording when the vertex builder
// is flushed: Drawn does that itself, while tests that read the draws directly must flush first.
class PrimitivesTest : public BatcherFixture {
 protected:
  void SetUp() override {
    BatcherFixture::SetUp();
    GR_PrimitivesResetForTests();
    draw_set_colour_direct(0xFFFFFF);
  }
  // Every recorded vertex of every draw as (x, y, z, colour): both layouts.
  struct Vertex {
    float x, y, z;
    uint32_t colour;
  };
  // The stride tells the two vertex layouts apart: 16 bytes is the small one, anything else is
  // read as the 24-byte one. Texture coordinates are left out, so tests that need them read the
  // larger vertex directly.
  static std::vector<Vertex> All(const GpuDrawRecord& draw) {
    std::vector<Vertex> out;
    for (uint32_t v = 0; v < draw.vertexCount; ++v) {
      if (draw.state->stride == 16) {
        const GR_Vertex16 p = VertexAs<GR_Vertex16>(draw, v);
        out.push_back({p.x, p.y, p.z, p.colour});
      } else {
        const GR_Vertex24 p = VertexAs<GR_Vertex24>(draw, v);
        out.push_back({p.x, p.y, p.z, p.colour});
      }
    }
    return out;
  }
  // Lists the batches in submission order, so an expected list also fixes which shapes merge into
  // one draw. An empty list means that nothing was submitted.
  static std::vector<std::pair<GpuTopology, uint32_t>> Drawn() {
    VertexBuilder_Flush();
    std::vector<std::pair<GpuTopology, uint32_t>> out;
    for (const GpuDrawRecord& d : Draws()) out.push_back({d.topology, d.vertexCount});
    return out;
  }
};

using DrawList = std::vector<std::pair<GpuTopology, uint32_t>>;

// The precision is rounded down to a multiple of 4 and kept within 4 to 64: 30 becomes 28, 63
// becomes 60, 100 becomes 64 and -7 becomes 4.
TEST_F(PrimitivesTest, CirclePrecisionAndItsTables) {
  const int32_t cases[][2] = {{2, 4}, {4, 4}, {30, 28}, {63, 60}, {64, 64}, {100, 64}, {-7, 4}};
  for (const auto& c : cases) {
    GR_SetCirclePrecision(c[0]);
    EXPECT_EQ(GR_GetCirclePrecision(), c[1]) << c[0];
    const int32_t n = c[1];
    // Entry n repeats entry 0 exactly, so a walk from 0 to n closes the circle without a gap.
    EXPECT_EQ(GR_CircleCos[n], GR_CircleCos[0]);
    EXPECT_EQ(GR_CircleSin[n], GR_CircleSin[0]);
    for (int32_t i = 0; i < n; ++i) {
      // The results are compared exactly, so this must stay in float and keep this order of
      // operations; a regrouped expression could differ in the last bit.
      const float angle = float(2 * i) * 3.1415927f / float(n);
      EXPECT_EQ(GR_CircleCos[i], std::cos(angle));
      EXPECT_EQ(GR_CircleSin[i], std::sin(angle));
    }
  }
}

// The filled circle's 72 vertices are 24 triangles, and its outline is 24 points plus the closing
// one. The round rectangle follows the same pattern with 28: 28 * 3 = 84 filled and 28 + 1 = 29
// outlined.
TEST_F(PrimitivesTest, VertexCountsOfEachShape) {
  struct Case {
    const char* name;
    void (*draw)();
    DrawList shape;
  } cases[] = {
      {"point", [] { GR_Draw_Point(1, 2); }, {{kGpuTopologyPointList, 1}}},
      {"line", [] { GR_Draw_Line(1, 2, 3, 4); }, {{kGpuTopologyLineList, 2}}},
      {"thick line", [] { GR_Draw_LineWidth(1, 2, 30, 4, 3); }, {{kGpuTopologyTriangleList, 6}}},
      {"thick line of length 0", [] { GR_Draw_LineWidth(5, 5, 5, 5, 3); }, {}},
      {"filled rectangle", [] { draw_rectangle_direct(0, 0, 10, 10, false); }, {{kGpuTopologyTriangleList, 6}}},
      {"outline rectangle",
       [] { draw_rectangle_direct(0, 0, 10, 10, true); },
       {{kGpuTopologyLineStrip, 5}, {kGpuTopologyPointList, 4}}},
      {"filled circle", [] { GR_Draw_Circle(50, 50, 10, false); }, {{kGpuTopologyTriangleList, 72}}},
      {"outline circle", [] { GR_Draw_Circle(50, 50, 10, true); }, {{kGpuTopologyLineStrip, 25}}},
      {"filled round rectangle",
       [] { GR_Draw_RoundRect(0, 0, 40, 20, 8, 8, false); },
       {{kGpuTopologyTriangleList, 84}}},
      {"outline round rectangle", [] { GR_Draw_RoundRect(0, 0, 40, 20, 8, 8, true); }, {{kGpuTopologyLineStrip, 29}}},
      {"filled triangle", [] { GR_Draw_Triangle(0, 0, 5, 0, 0, 5, false); }, {{kGpuTopologyTriangleList, 3}}},
      {"outline triangle", [] { GR_Draw_Triangle(0, 0, 5, 0, 0, 5, true); }, {{kGpuTopologyLineStrip, 4}}},
      {"arrow", [] { GR_Draw_Arrow(0, 0, 30, 0, 10); }, {{kGpuTopologyLineList, 2}, {kGpuTopologyTriangleList, 3}}},
      {"arrow of length 0", [] { GR_Draw_Arrow(4, 4, 4, 4, 10); }, {}},
      {"button",
       [] { GR_Draw_Button(0, 0, 20, 20, true); },
       {{kGpuTopologyTriangleList, 12}}},  // two triangles and a rectangle, one batch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the draws of the previous case, so the list compared below holds this shape alone.
    Recorder()->ClearRecording();
    c.draw();
    EXPECT_EQ(Drawn(), c.shape);
  }
}

TEST_F(PrimitivesTest, RectangleFarCornerOffsetAndWholeNudge) {
  struct Case {
    // The far corner moves out by 1, and a whole coordinate by a further 0.01: 10 gives 11.01, but
    // 10.5 gives 11.5.
    float x2, right;
  } cases[] = {{10, 11.01f}, {10.5f, 11.5f}};
  for (const Case& c : cases) {
    Recorder()->ClearRecording();
    draw_rectangle_direct(0, 0, c.x2, c.x2, false);
    VertexBuilder_Flush();
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<Vertex> v = All(Draws()[0]);
    // Two triangles that share the diagonal from the near to the far corner; the near corner stays
    // at 0.
    const float expected[6][2] = {{0, 0}, {c.right, 0}, {c.right, c.right}, {c.right, c.right}, {0, c.right}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(v[i].x, expected[i][0]) << i;
      EXPECT_EQ(v[i].y, expected[i][1]) << i;
    }
  }
}

TEST_F(PrimitivesTest, ShapesTakeTheOffsetTheAlphaAndTheDepth) {
  // A depth beyond the limit is clamped, so 20000 is stored as 16000.
  GR_SetDepth(20000);
  EXPECT_EQ(GR_Depth, 16000.0f);
  GR_SetDepth(-7.5f);
  // The alpha byte is truncated: 0.5 * 255 = 127.5 becomes 127, or 0x7F.
  draw_set_alpha_direct(0.5f);
  draw_set_colour_direct(0x123456);
  EXPECT_EQ(GR_GetDrawColour(), 0x7F123456u);
  // The colour carries a full alpha byte of its own, which the draw alpha must replace: 0xFF00FF00
  // is recorded as 0x7F00FF00.
  GR_Draw_PointColour(5, 6, 0xFF00FF00u);
  GR_Draw_LineWidthColour(0, 0, 10, 0, 2, 0x0000FF, 0x00FF00);
  GR_Draw_TriangleColour(0, 0, 4, 0, 0, 4, 1, 2, 3, true);
  GR_Draw_CircleColour(0, 0, 5, 0xAAAAAA, 0xBBBBBB, false);
  GR_Draw_Healthbar(0, 0, 10, 10, 60, 0, 0, 0, 0, 0, true, true);
  VertexBuilder_Flush();
  ASSERT_FALSE(Draws().empty());
  for (const GpuDrawRecord& d : Draws())
    for (const Vertex& v : All(d)) {
      EXPECT_EQ(v.z, -7.5f);
      EXPECT_EQ(v.colour >> 24, 0x7Fu);
    }
  // The draws are indexed by the order of the calls above. Neighbouring shapes use different
  // topologies up to the circle, so the point, line, triangle and circle begin draws 0 to 3.
  const std::vector<Vertex> point = All(Draws()[0]);
  EXPECT_EQ(point[0].x, 6.0f);
  EXPECT_EQ(point[0].y, 7.0f);
  EXPECT_EQ(point[0].colour, 0x7F00FF00u);
  // Thick line: half width 1 across the line; vertices 1, 5, 6 take colour 1.
  const std::vector<Vertex> line = All(Draws()[1]);
  // The line's centre moves from y 0 to 1 with the shape offset, and half the width of 2 to either
  // side gives 2 and 0.
  const float ys[6] = {2, 2, 0, 0, 0, 2};
  const uint32_t colours[6] = {0x7F0000FF, 0x7F00FF00, 0x7F00FF00, 0x7F00FF00, 0x7F0000FF, 0x7F0000FF};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(line[i].y, ys[i]) << i;
    EXPECT_EQ(line[i].colour, colours[i]) << i;
  }
  const std::vector<Vertex> triangle = All(Draws()[2]);
  EXPECT_EQ(triangle[3].colour, 0x7F000001u);  // the closing vertex takes colour 1
  const std::vector<Vertex> circle = All(Draws()[3]);
  // The centre of the fan takes the first colour and the rim the second, which makes a radial
  // gradient.
  EXPECT_EQ(circle[0].colour, 0x7FAAAAAAu);
  EXPECT_EQ(circle[1].colour, 0x7FBBBBBBu);
  EXPECT_EQ(circle[0].x, 1.0f);  // the centre, offset by 1
}

// Paths live in the object area and draw through the hooks graphics fills.
TEST_F(PrimitivesTest, PathsDrawAsLineStripsInTheDrawColourAndDepth) {
  draw_set_colour_direct(0x123456);
  GR_SetDepth(-3);
  CPathAsset path;
  const PathPoint points[2] = {{0, 0, 100}, {40, 0, 100}};
  path.Load(0, false, 4, points, 2);
  // The path is drawn relative to (5, 5) without the extra offset of 1 that shapes take, so its
  // first vertex is exactly there and the next is one step of 4 further on.
  path.Draw(5, 5, false);
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].topology, kGpuTopologyLineStrip);
  const std::vector<Vertex> strip = All(Draws()[0]);
  ASSERT_EQ(strip.size(), 10u);  // one vertex per 4 pixels of length
  // The length of 40 divided by the step of 4 gives the 10 vertices asserted above; that assertion
  // also guards the indexing up to 9.
  EXPECT_EQ(strip[0].x, 5.0f);
  EXPECT_EQ(strip[0].y, 5.0f);
  EXPECT_EQ(strip[1].x, 9.0f);
  EXPECT_EQ(strip[9].z, -3.0f);
  EXPECT_EQ(strip[9].colour, 0xFF123456u);
  EXPECT_FALSE(DrawBuiltin_Hooks.drawPath(12345, 0, 0, true)) << "a missing path draws nothing";
}

// The colour runs from the first through the second to the third bar colour, with the second at
// amount 50. Amount 75 is halfway between the last two: 0x00FF00 and 0xFF0000 give 0x808000.
TEST_F(PrimitivesTest, HealthBarColourAndShrink) {
  struct Case {
    float amount;
    int32_t direction;
    uint32_t colour;
    // Direction 0 fills from the left, 2 from the top and 3 from the bottom; an unknown direction
    // such as 9 acts like 0. At amount 25, direction 2 covers 20 * 0.25 = 5, and the far-corner
    // offset of 1.01 makes it 6.01.
    float x1, x2, y1, y2;
  } cases[] = {
      {50, 0, 0xFF00FF00u, 0, 51.01f, 0, 21.01f},   {100, 1, 0xFFFF0000u, 0, 101.01f, 0, 21.01f},
      {75, 0, 0xFF808000u, 0, 76.01f, 0, 21.01f},   {25, 2, 0xFF008080u, 0, 101.01f, 0, 6.01f},
      {50, 3, 0xFF00FF00u, 0, 101.01f, 10, 21.01f}, {50, 9, 0xFF00FF00u, 0, 51.01f, 0, 21.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    Recorder()->ClearRecording();
    GR_Draw_Healthbar(0, 0, 100, 20, c.amount, 0, 0x0000FF, 0x00FF00, 0xFF0000, c.direction, false, false);
    VertexBuilder_Flush();
    ASSERT_EQ(Draws().size(), 1u);
    // Vertex 0 is the near corner, vertex 1 gives the right edge and vertex 2 the bottom edge, so
    // these three fix the whole bar.
    const std::vector<Vertex> v = All(Draws()[0]);
    EXPECT_EQ(v[0].colour, c.colour);
    EXPECT_EQ(v[0].x, c.x1);
    EXPECT_EQ(v[1].x, c.x2);
    EXPECT_EQ(v[0].y, c.y1);
    EXPECT_EQ(v[2].y, c.y2);
  }
  Recorder()->ClearRecording();
  GR_Draw_Healthbar(0, 0, 100, 20, 0, 0x111111, 0, 0, 0, 0, true, true);  // back and its border only
  EXPECT_EQ(Drawn(), (DrawList{{kGpuTopologyTriangleList, 6}, {kGpuTopologyLineStrip, 5}, {kGpuTopologyPointList, 4}}));
  EXPECT_EQ(Colour_Merge(0x0000FF, 0x00FF00, 1.0), 0x00FF00u);
  // The top byte is dropped before blending, leaving 1 and 3, whose midpoint is 2.
  EXPECT_EQ(Colour_Merge(0xFF000001, 0x000003, 0.5), 0x000002u);
  EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5), 0x808080u);  // 127.5 rounds to 128
}

// With corner ids on, the corner's number 0 to 3 replaces two colour bits: its low bit goes to bit
// 0 and its high bit to bit 16. Corner 2 of white is therefore 0xFFFFFFFE, and corner 1 is
// 0xFFFEFFFF.
TEST_F(PrimitivesTest, QuadColoursAndTheirCache) {
  GR_CornerIds = true;
  const uint32_t* c = GR_GetQuadColours(0xFFFFFF, 1.0f);
  EXPECT_EQ(std::vector<uint32_t>(c, c + 4), (std::vector<uint32_t>{0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFF}));
  // Within 0.0001 of the cached alpha the cached set stands, although the
  // byte would be 254.
  c = GR_GetQuadColours(0xFFFFFFFF, 0.99995f);
  EXPECT_EQ(c[3], 0xFFFFFFFFu);
  c = GR_GetQuadColours(0xFFFFFF, 0.5f);
  EXPECT_EQ(std::vector<uint32_t>(c, c + 4), (std::vector<uint32_t>{0x7FFEFFFE, 0x7FFEFFFF, 0x7FFFFFFE, 0x7FFFFFFF}));
  // Colour and alpha stay the same here, so switching the flag alone must be enough to replace the
  // previous set.
  GR_CornerIds = false;
  c = GR_GetQuadColours(0xFFFFFF, 0.5f);
  EXPECT_EQ(std::vector<uint32_t>(c, c + 4), (std::vector<uint32_t>(4, 0x7FFFFFFF)));
  // Alpha is clamped to 0 to 1 before it becomes a byte, so 7 gives 0xFF and -1 below gives 0.
  c = GR_GetQuadColours(0x102030, 7.0f);
  EXPECT_EQ(std::vector<uint32_t>(c, c + 4), (std::vector<uint32_t>(4, 0xFF102030)));
  c = GR_GetQuadColours(0x102030, -1.0f);
  EXPECT_EQ(c[0], 0x00102030u);
  GR_CornerIds = true;
  // An odd blue value shows that the id bits are overwritten and not added: 0x31 becomes 0x30 for
  // corners 0 and 2.
  c = GR_GetQuadColours(0x102031, 1.0f);
  EXPECT_EQ(std::vector<uint32_t>(c, c + 4), (std::vector<uint32_t>{0xFF102030, 0xFF102031, 0xFF112030, 0xFF112031}));
}

TEST_F(PrimitivesTest, ScriptPrimitiveCollectsAtMost1001Vertices) {
  GR_SetDepth(3);
  GR_Primitive_Begin(kPrim_PointList, -1);
  // Vertices past the limit are ignored without an error. Those numbered 0 to 1000 are kept and
  // the last four are dropped, so the final x is 1000.
  for (int i = 0; i < 1005; ++i) GR_Primitive_Vertex(float(i), 2);
  EXPECT_EQ(GR_Primitive_Count(), 1001);
  GR_Primitive_End();
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].vertexCount, 1001u);
  const GR_Vertex24 last = VertexAs<GR_Vertex24>(Draws()[0], 1000);
  EXPECT_EQ(last.x, 1000.0f);  // no shape offset
  EXPECT_EQ(last.z, 3.0f);

  // A second end without a begin submits the same vertices again.
  Recorder()->ClearRecording();
  GR_Primitive_End();
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(VertexAs<GR_Vertex24>(Draws()[0], 0).colour, 0xFFFFFFFFu);

  // A count below the smallest usable one draws nothing: 2 for lines, 3 for a fan. Above it the
  // count is passed on as it is, so a triangle list of 5 submits 5 and is not cut to 3. Kinds 0
  // and 7 draw nothing.
  struct Case {
    int32_t kind, count;
    uint32_t drawn;
  } cases[] = {{kPrim_TriangleList, 5, 5},
               {kPrim_LineList, 1, 0},
               {kPrim_LineStrip, 1, 0},
               {kPrim_TriangleFan, 2, 0},
               {kPrim_TriangleFan, 3, 3},
               {7, 9, 0},
               {0, 9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " x " << c.count);
    Recorder()->ClearRecording();
    GR_Primitive_Begin(c.kind, -1);
    for (int i = 0; i < c.count; ++i) GR_Primitive_VertexColour(float(i), 0, 0x0000FF, 0.5f);
    GR_Primitive_End();
    VertexBuilder_Flush();
    // Summing over the draws lets a case with no draw at all count as 0, with no index into an
    // empty list.
    uint32_t drawn = 0;
    for (const GpuDrawRecord& d : Draws()) drawn += d.vertexCount;
    EXPECT_EQ(drawn, c.drawn);
  }
}

TEST_F(PrimitivesTest, ScriptPrimitiveTextures) {
  // The hook lambdas capture nothing, so the list they write to has to be static. It is cleared
  // next because it keeps its contents if the test runs again in the same process.
  static std::vector<int32_t> used;
  used.clear();
  VertexBuilder_Hooks.decodePrimitiveTexture = [](int64_t value, GR_PrimitiveTexture* out) {
    if (value == 4) {
      out->id = 4;
      return true;
    }
    if (value == 1000000) {  // a page entry: 32 x 16 at (64, 32) on a 256 x 128 page
      out->id = 2;
      out->hasEntry = true;
      out->entrySourceX = 64;
      out->entrySourceY = 32;
      out->entryTargetWidth = 32;
      out->entryTargetHeight = 16;
      out->pageWidth = 256;
      out->pageHeight = 128;
      return true;
    }
    // For -1 this succeeds and leaves the output untouched; any other value, such as the 17 below,
    // is refused and becomes the script error.
    return value == -1;
  };
  VertexBuilder_Hooks.textureForUse = [](int32_t id) {
    used.push_back(id);
    return FakeTexture(id);
  };
  EXPECT_EQ(MessageOf([] { GR_Primitive_Begin(kPrim_PointList, 17); }), "Illegal texture supplied.");

  GR_Primitive_Begin(kPrim_PointList, 1000000);
  GR_Primitive_VertexTexture(0, 0, 0.5f, 1.0f);
  GR_Primitive_VertexTextureColour(0, 0, 0, 0, 0x00FF00, 1.0f);
  GR_Primitive_End();
  VertexBuilder_Flush();
  ASSERT_EQ(Draws().size(), 1u);
  const GR_Vertex24 a = VertexAs<GR_Vertex24>(Draws()[0], 0);
  // The coordinates are mapped from the entry to its page: u is (32 * 0.5 + 64) / 256 = 0.3125 and
  // v is (16 + 32) / 128 = 0.375.
  EXPECT_EQ(a.u, (32 * 0.5f + 64) / 256);
  EXPECT_EQ(a.v, (16 * 1.0f + 32) / 128);
  EXPECT_EQ(VertexAs<GR_Vertex24>(Draws()[0], 1).colour, 0xFF00FF00u);
  // The texture bound is the page the decoder named, id 2, and not the value the script passed.
  EXPECT_EQ(GR_RenderStates().GetTexture(0), static_cast<void*>(FakeTexture(2)));

  GR_Primitive_Begin(kPrim_PointList, 4);
  GR_Primitive_VertexTexture(0, 0, 0.5f, 0.25f);
  GR_Primitive_End();
  VertexBuilder_Flush();
  EXPECT_EQ(VertexAs<GR_Vertex24>(Draws().back(), 0).u, 0.5f);  // an id: u, v unchanged
  // Shapes use the white texture's id; no texture is asked for -1 primitives.
  GR_Primitive_Begin(kPrim_PointList, -1);
  GR_Primitive_Vertex(0, 0);
  GR_Primitive_End();
  GR_Draw_Point(0, 0);
  VertexBuilder_Flush();
  // One request for each textured batch, in order. Neither the refused 17 nor the untextured
  // primitive adds an entry.
  EXPECT_EQ(used, (std::vector<int32_t>{2, 4, GR_Display().whiteTexture}));
  // Unbinds the texture so that the render state does not keep a pointer to a fake one after the
  // test.
  GR_RenderStates().SetTexture(0, nullptr);
}

}  // namespace

}  // namespace primitives_test
