// Draw submission: the built-in pair and layout each format gets, the layout
// cache of run-time formats and user shaders, and the refusals.
#include <gtest/gtest.h>

#include "tests/graphics/batcher_fixture.h"

namespace draw_submit_test {

namespace {

using DrawSubmitTest = BatcherFixture;

// Builds a vertex format from type and usage pairs in the given order and returns the id it is
// entered under. That id is then used wherever a fixed format would pass its byte size.
int32_t MakeFormat(std::initializer_list<std::pair<int32_t, int32_t>> elements) {
  auto* format = new VertexFormat();
  int32_t bit = 1;
  for (const auto& [type, usage] : elements) {
    // Each element gets its own bit: 1, 2, 4 and so on.
    format->AddElement(type, usage, bit);
    bit <<= 1;
  }
  return VertexFormat_Enter(format);
}

// Draws n zeroed points in the format and flushes, so the draw or its refusal has happened by the
// time this returns.
void DrawPoints(int32_t format, int32_t n = 3) {
  const int32_t stride = VertexBuilder_ResolveStride(format);
  void* v = VertexBuilder_Reserve(kPrim_PointList, nullptr, format, n);
  // Fills the whole reserved block, for example 3 * 36 = 108 bytes, so no vertex is sent with
  // undefined contents.
  std::memset(v, 0, size_t(n * stride));
  VertexBuilder_Flush();
}

// Writes the layout as semantic, index and byte offset in the device's order, such as "POSITION0@0
// COLOR0@12 ". Every element ends in a space, so expected strings need the last one too.
std::string Layout(const GpuDrawRecord& draw) {
  std::string out;
  for (const GpuRecordElement& e : draw.state->layout) {
    out += e.semantic + std::to_string(e.index) + "@" + std::to_string(e.offset) + " ";
  }
  return out;
}

TEST_F(DrawSubmitTest, FixedFormatsUseTheirLayoutAndPair) {
  // The offsets add up to the format number: 24 is 8 bytes of texture coordinate, 4 of colour and
  // 12 of position. Lighting matters only for the 36 byte format, the one with a normal.
  struct Case {
    int32_t format;
    bool lighting;
    int32_t pair;
    const char* layout;
  } cases[] = {
      {16, false, kPair_Colour, "POSITION0@0 COLOR0@12 "},
      {24, false, kPair_Textured, "TEXCOORD0@0 COLOR0@8 POSITION0@12 "},
      {36, false, kPair_Unlit, "POSITION0@0 NORMAL0@12 COLOR0@24 TEXCOORD0@28 "},
      {36, true, kPair_Lit, "POSITION0@0 NORMAL0@12 COLOR0@24 TEXCOORD0@28 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    GR_RenderStates().SetRenderState(kRS_Lighting, c.lighting ? 1 : 0);
    // Removes the draw of the previous case, so exactly one must be found below.
    Recorder()->ClearRecording();
    DrawPoints(c.format);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(GR_LastDrawInfo().pair, c.pair);
    EXPECT_TRUE(GR_LastDrawInfo().builtIn);
    EXPECT_EQ(Layout(Draws()[0]), c.layout);
    EXPECT_EQ(Draws()[0].state->stride, uint32_t(c.format));
  }
}

TEST_F(DrawSubmitTest, RunTimeFormatsChooseAPairByUsageMask) {
  const int32_t colour = MakeFormat({{kVET_Float3, kVU_Position}, {kVET_Colour, kVU_Colour}});
  // The position has two floats here, so colour starts at 8 and not at 12. Elements keep the order
  // they were added in, unlike the fixed 24 byte format.
  const int32_t textured =
      MakeFormat({{kVET_Float2, kVU_Position}, {kVET_Colour, kVU_Colour}, {kVET_Float2, kVU_TexCoord}});
  const int32_t normal = MakeFormat(
      {{kVET_Float3, kVU_Position}, {kVET_Float3, kVU_Normal}, {kVET_Colour, kVU_Colour}, {kVET_Float2, kVU_TexCoord}});
  struct Case {
    int32_t format;
    bool lighting;
    int32_t pair;
    const char* layout;
  } cases[] = {
      {colour, false, kPair_Colour, "POSITION0@0 COLOR0@12 "},
      {textured, false, kPair_Textured, "POSITION0@0 COLOR0@8 TEXCOORD0@12 "},
      {normal, false, kPair_Unlit, "POSITION0@0 NORMAL0@12 COLOR0@24 TEXCOORD0@28 "},
      {normal, true, kPair_Lit, "POSITION0@0 NORMAL0@12 COLOR0@24 TEXCOORD0@28 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    GR_RenderStates().SetRenderState(kRS_Lighting, c.lighting ? 1 : 0);
    Recorder()->ClearRecording();
    DrawPoints(c.format);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(GR_LastDrawInfo().pair, c.pair);
    EXPECT_EQ(Layout(Draws()[0]), c.layout);
  }
  // The layout is made once per format and pair and then reused.
  const uint32_t objects = Recorder()->LiveObjects();
  DrawPoints(normal);
  DrawPoints(colour);
  EXPECT_EQ(Recorder()->LiveObjects(), objects);
}

TEST_F(DrawSubmitTest, FormatsNoBuiltInPairDrawsAreRefused) {
  // Has a position and a texture coordinate but no colour, a combination that none of the built-in
  // pairs accepts.
  const int32_t noColour = MakeFormat({{kVET_Float3, kVU_Position}, {kVET_Float2, kVU_TexCoord}});
  CConsoleCapture capture(PlatformConsole::Debug);
  DrawPoints(noColour);
  DrawPoints(20);  // no fixed format of that stride
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(capture.Text(), "Draw failed due to invalid input layout\nDraw failed due to invalid input layout\n");
}

TEST_F(DrawSubmitTest, UserShaderLayoutsTakeOnlyWhatTheShaderReads) {
  const int32_t twoUVs = MakeFormat({{kVET_Float3, kVU_Position},
                                     {kVET_Colour, kVU_Colour},
                                     {kVET_Float2, kVU_TexCoord},
                                     {kVET_Float2, kVU_TexCoord}});
  const VertexFormat* f = VertexFormat_Get(twoUVs);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->inputElements[2].semanticIndex, 0u);
  // Indices count up per usage, so the second texture coordinate gets 1 even though it is the
  // fourth element.
  EXPECT_EQ(f->inputElements[3].semanticIndex, 1u);
  FakeShader::Install({{kVU_Position, 0}, {kVU_Colour, 0}, {kVU_TexCoord, 0}});
  DrawPoints(twoUVs);
  ASSERT_EQ(Draws().size(), 1u);
  // The second texture coordinate, at offset 24, is left out because this shader does not read it.
  EXPECT_EQ(Layout(Draws()[0]), "POSITION0@0 COLOR0@12 TEXCOORD0@16 ");
  EXPECT_FALSE(GR_LastDrawInfo().builtIn);
  EXPECT_EQ(Draws()[0].state->vertexShader, GpuHandle_Id(FakeShader::vertex.value));

  // The second texture coordinate when the shader asks for it.
  FakeShader::Release();
  FakeShader::Install({{kVU_Position, 0}, {kVU_TexCoord, 1}, {kVU_Colour, 0}});
  Recorder()->ClearRecording();
  DrawPoints(twoUVs);
  ASSERT_EQ(Draws().size(), 1u);
  // The layout follows the order of the shader's inputs, while the offsets still come from the
  // format: colour is listed last but stays at 12.
  EXPECT_EQ(Layout(Draws()[0]), "POSITION0@0 TEXCOORD1@24 COLOR0@12 ");
}

TEST_F(DrawSubmitTest, AShaderTheFormatCannotFeedFailsOnceAndIsRefusedAfter) {
  FakeShader::Install({{kVU_Position, 0}, {kVU_Normal, 0}, {kVU_Colour, 0}});
  CConsoleCapture capture(PlatformConsole::Debug);
  // The comma joins drawing and flushing into one loop body, so there are three separate attempts
  // to submit.
  for (int i = 0; i < 3; ++i) Quad(nullptr), VertexBuilder_Flush();
  EXPECT_TRUE(Draws().empty());
  // The device's own validation line comes first: the layout is refused there.
  std::string text = capture.Text();
  // The validation line has to be at the very start, since the next step cuts everything up to the
  // first line break.
  ASSERT_EQ(text.find("GPU validation: CreateInputLayout"), 0u) << text;
  text.erase(0, text.find('\n') + 1);
  // The layout is tried once and the failure is remembered, so the first message appears once
  // while all three draws report a refusal.
  EXPECT_EQ(text,
            "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n"
            "Draw failed due to invalid input layout\n"
            "Draw failed due to invalid input layout\n"
            "Draw failed due to invalid input layout\n");
  // The device refused the layout; that refusal is the case under test.
  Recorder()->ClearValidationErrors();
}

TEST_F(DrawSubmitTest, AShaderWithoutProgramDrawsOnlyThe36ByteFormat) {
  FakeShader::Install({{kVU_Position, 0}, {kVU_Colour, 0}});
  FakeShader::hasProgram = false;
  CConsoleCapture capture(PlatformConsole::Debug);
  DrawPoints(36);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(GR_LastDrawInfo().pair, kPair_Colour);
  EXPECT_FALSE(GR_LastDrawInfo().builtIn);
  DrawPoints(24);
  // The recording was not cleared in between, so a count still at 1 means that the 24 byte draw
  // added nothing.
  EXPECT_EQ(Draws().size(), 1u);
  EXPECT_EQ(capture.Text(), "Draw failed due to invalid input layout\n");
}

TEST_F(DrawSubmitTest, TopologiesAndTheBaseTextureStage) {
  struct Case {
    // Each vertex count is enough for at least one whole primitive of its type.
    int32_t type, n;
    GpuTopology topology;
  } cases[] = {{kPrim_PointList, 1, kGpuTopologyPointList},
               {kPrim_LineList, 2, kGpuTopologyLineList},
               {kPrim_LineStrip, 3, kGpuTopologyLineStrip},
               {kPrim_TriangleList, 3, kGpuTopologyTriangleList},
               {kPrim_TriangleStrip, 4, kGpuTopologyTriangleStrip}};
  for (const Case& c : cases) {
    Recorder()->ClearRecording();
    void* v = VertexBuilder_Reserve(c.type, nullptr, 16, c.n);
    std::memset(v, 0, size_t(16 * c.n));
    VertexBuilder_Flush();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].topology, c.topology);
  }
  // With a user shader the batch texture goes to the shader's base stage.
  FakeShader::Install({{kVU_Position, 0}, {kVU_Colour, 0}});
  // Any stage but 0 will do here, because it shows that the stage comes from the shader and is not
  // fixed.
  FakeShader::baseStage = 3;
  Quad(FakeTexture(5));
  VertexBuilder_Flush();
  EXPECT_EQ(GR_RenderStates().GetTexture(3), static_cast<void*>(FakeTexture(5)));
  // The render states outlive this test, so the fake texture is taken out of the stage again.
  GR_RenderStates().SetTexture(3, nullptr);
}

}  // namespace

}  // namespace draw_submit_test
