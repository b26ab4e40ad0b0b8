// The GUI renderer on the recording device: draw lists become triangle
// lists in window pixels, clip rectangles become scissors, and the render
// states, matrices and state stack come back as they were.
#include <gtest/gtest.h>

#include <imgui.h>

#include <vector>

#include "engine/debug/DebugOverlayGui.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/View.h"
#include "tests/debug/debug_fixture.h"

namespace render_test {

// Feeds the GUI renderer a hand-built draw list and checks the recorded draws and the graphics
// state left behind. Tests append triangles and callbacks in the order they should run, then
// render the draw data that points at the list. The display is 320 by 240 with a framebuffer scale
// of 2, so GUI coordinates are doubled into a 640 by 480 frame.
class RenderTest : public DebugFixture {
 protected:
  void SetUp() override {
    DebugFixture::SetUp();
    // The GUI exists after the first overlay frame.
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
    // The shared data belongs to the GUI, so the frame above must have run first. The fixture owns
    // this list; the draw data only points at it.
    m_list = new ImDrawList(ImGui::GetDrawListSharedData());
    m_lists[0] = m_list;
    m_data.Valid = true;
    m_data.CmdLists = m_lists;
    m_data.CmdListsCount = 1;
    m_data.DisplayPos = ImVec2(0, 0);
    m_data.DisplaySize = ImVec2(320, 240);
    m_data.FramebufferScale = ImVec2(2, 2);
    Recorder()->ClearRecording();
  }
  void TearDown() override {
    delete m_list;
    DebugFixture::TearDown();
  }
  // A triangle at (x, y) with a command clipped to the rectangle.
  void Triangle(float x, float y, ImVec4 clip, uint32_t colour = 0xff3366ccu) {
    ImDrawCmd cmd;
    cmd.ClipRect = clip;
    cmd.TextureId = nullptr;
    // Both offsets are read before anything is appended, so they mark where this triangle starts.
    // A second triangle gets 3 and 3, while its indices are again 0, 2, 1.
    cmd.VtxOffset = unsigned(m_list->VtxBuffer.Size);
    cmd.IdxOffset = unsigned(m_list->IdxBuffer.Size);
    cmd.ElemCount = 3;
    const ImDrawVert v[3] = {{ImVec2(x, y), ImVec2(0.25f, 0.5f), colour},
                             {ImVec2(x + 10, y), ImVec2(1, 0), colour},
                             {ImVec2(x, y + 10), ImVec2(0, 1), colour}};
    for (const ImDrawVert& vert : v) m_list->VtxBuffer.push_back(vert);
    // Indices count from the command's vertex offset.
    for (ImDrawIdx i : {ImDrawIdx(0), ImDrawIdx(2), ImDrawIdx(1)}) m_list->IdxBuffer.push_back(i);
    m_list->CmdBuffer.push_back(cmd);
  }
  // Adds a command without elements; the renderer calls the function at its place between the
  // triangles.
  void Callback(ImDrawCallback callback) {
    ImDrawCmd cmd;
    cmd.UserCallback = callback;
    m_list->CmdBuffer.push_back(cmd);
  }
  std::vector<GR_Vertex24> Vertices(const GpuDrawRecord& draw) {
    std::vector<GR_Vertex24> out;
    for (uint32_t v = 0; v < draw.vertexCount; ++v) out.push_back(VertexAs<GR_Vertex24>(draw, v));
    return out;
  }

  ImDrawList* m_list = nullptr;
  ImDrawList* m_lists[1] = {};
  ImDrawData m_data;
};

TEST_F(RenderTest, VerticesAreScaledToPixelsAtDepthZeroWithTheirColours) {
  Triangle(5, 7, ImVec4(0, 0, 320, 240));
  Triangle(100, 50, ImVec4(50, 40, 200, 100));
  DebugOverlayGfx_RenderDrawData(&m_data);
  ASSERT_EQ(Draws().size(), 2u);
  const std::vector<GR_Vertex24> v = Vertices(Draws()[0]);
  ASSERT_EQ(v.size(), 3u);
  // Index order 0, 2, 1 of the command's own vertices.
  EXPECT_EQ(v[0].x, 10.0f);
  // (5, 7) doubled is (10, 14). The second vertex is index 2, ten units lower: (7 + 10) * 2 = 34.
  // The third is index 1, ten units to the right: (5 + 10) * 2 = 30.
  EXPECT_EQ(v[0].y, 14.0f);
  EXPECT_EQ(v[1].y, 34.0f);
  EXPECT_EQ(v[2].x, 30.0f);
  EXPECT_EQ(v[0].z, 0.0f);
  EXPECT_EQ(v[0].colour, 0xff3366ccu);
  EXPECT_EQ(v[0].u, 0.25f);
  EXPECT_EQ(v[0].v, 0.5f);
  EXPECT_EQ(Vertices(Draws()[1])[0].x, 200.0f);
  // The second command's clip rectangle, in pixels, is its scissor.
  const GpuDrawState& s = *Draws()[1].state;
  ASSERT_TRUE(s.hasScissor);
  EXPECT_EQ(s.scissor.left, 100);
  EXPECT_EQ(s.scissor.top, 80);
  EXPECT_EQ(s.scissor.right, 400);
  EXPECT_EQ(s.scissor.bottom, 200);
}

TEST_F(RenderTest, EmptyClipRectangleDrawsNothingAndZeroSizeDrawsNothingAtAll) {
  Triangle(0, 0, ImVec4(0, 0, 100, 100));
  Triangle(0, 0, ImVec4(50, 50, 50, 90));  // no width
  Triangle(0, 0, ImVec4(10, 10, 20, 20));
  DebugOverlayGfx_RenderDrawData(&m_data);
  ASSERT_EQ(Draws().size(), 2u);
  // The third triangle's left edge, 10 * 2: an empty clip skips its own command, not the rest of
  // the list.
  EXPECT_EQ(Draws()[1].state->scissor.left, 20);

  Recorder()->ClearRecording();
  int32_t x = 0, y = 0, w = 0, h = 0;
  // An odd scissor, so that a change would show: with a display width of 0 the renderer has to
  // return before it touches the state.
  GR_D3D_SetScissor(1, 2, 3, 4);
  m_data.DisplaySize = ImVec2(0, 240);  // minimised
  DebugOverlayGfx_RenderDrawData(&m_data);
  EXPECT_TRUE(Draws().empty());
  GR_GetScissor(&x, &y, &w, &h);
  EXPECT_EQ(w, 3);  // not even the scissor was touched
}

TEST_F(RenderTest, ResetCallbackRunsTheSetUpAgainAndEverythingIsRestored) {
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(kRS_ZTestEnable, 1);
  rs.SetRenderState(kRS_CullMode, 2);
  rs.SetRenderState(kRS_Lighting, 1);
  rs.SetRenderState(kRS_FogEnable, 1);
  float view[16] = {}, projection[16] = {};
  for (int i = 0; i < 16; ++i) {
    // The elements all differ within each matrix, so element 5 must read 5 in the view and 100 - 5
    // = 95 in the projection afterwards.
    view[i] = float(i);
    projection[i] = float(100 - i);
  }
  GR_SetMatrices(nullptr, view, projection);
  const int32_t depth = rs.StackCount();

  // A draw callback is a plain function pointer, so the lambdas cannot capture; statics carry what
  // they see out to the checks.
  static int32_t zTestSeen;
  static float viewZSeen;
  Triangle(0, 0, ImVec4(0, 0, 320, 240));
  Callback([](const ImDrawList*, const ImDrawCmd*) {
    GR_RenderStates().SetRenderState(kRS_ZTestEnable, 1);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_SetMatrices(nullptr, identity, nullptr);
  });
  // This is a marker value, not a function to call: the renderer has to recognise it and set up
  // again, which undoes the depth test and identity view of the callback before.
  Callback(ImDrawCallback_ResetRenderState);
  Callback([](const ImDrawList*, const ImDrawCmd*) {
    zTestSeen = GR_RenderStates().GetRenderState(kRS_ZTestEnable);
    float m[16];
    GR_GetMatrix(kMatrix_View, m);
    viewZSeen = m[14];
  });
  DebugOverlayGfx_RenderDrawData(&m_data);
  EXPECT_EQ(zTestSeen, 0);
  EXPECT_EQ(viewZSeen, 16000.0f);

  EXPECT_EQ(rs.GetRenderState(kRS_ZTestEnable), 1);
  EXPECT_EQ(rs.GetRenderState(kRS_CullMode), 2);
  EXPECT_EQ(rs.GetRenderState(kRS_Lighting), 1);
  EXPECT_EQ(rs.GetRenderState(kRS_FogEnable), 1);
  EXPECT_EQ(rs.GetRenderState(kRS_BlendEnable), 1);
  EXPECT_EQ(rs.StackCount(), depth);
  float m[16];
  GR_GetMatrix(kMatrix_View, m);
  EXPECT_EQ(m[5], 5.0f);
  GR_GetMatrix(kMatrix_Projection, m);
  EXPECT_EQ(m[5], 95.0f);
  int32_t x = 0, y = 0, w = 0, h = 0;
  GR_GetScissor(&x, &y, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST_F(RenderTest, ViewAndProjectionMapWindowPixelsOntoTheFrame) {
  float view[16], projection[16];
  DebugOverlayGfx_SetupRenderState();
  GR_GetMatrix(kMatrix_View, view);
  GR_GetMatrix(kMatrix_Projection, projection);
  // Row vectors: x' = x + tx, then the orthographic scale 2 / w.
  EXPECT_FLOAT_EQ(view[12], -320.0f - 1.0f / 640.0f);
  EXPECT_FLOAT_EQ(view[13], -240.0f + 1.0f / 480.0f);
  EXPECT_FLOAT_EQ(view[14], 16000.0f);
  // Pixel (0, 0) is moved to about (-320, -240) and scaled to about (-1, 1), the top left corner;
  // (640, 480) ends near (1, -1). The negative y scale is needed because pixel rows count
  // downwards and clip space upwards.
  EXPECT_FLOAT_EQ(projection[0], 2.0f / 640.0f);
  EXPECT_FLOAT_EQ(projection[5], -2.0f / 480.0f);
}

}  // namespace render_test
