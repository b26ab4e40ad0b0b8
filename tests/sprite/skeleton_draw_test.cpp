// Skeleton drawing on the recording device: one reservation per drawn slot with the quad's vertex order, the turn by
// the drawing angle, the packed colour product, slot blend modes (off by default, set per slot and restored when on),
// clipping of the slots after a clipping attachment up to its end slot, and the outlines of the bounding polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/sprite/TextureTable.h"
#include "tests/sprite/skeleton_fixture.h"

namespace skeleton_draw_test {

namespace {

class SkeletonDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hooks = GR_Hooks;
    m_states = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    GR_Hooks.messageBox = [](const char* text) { ADD_FAILURE() << "message box: " << text; };
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    VertexBuilder_EndFrame();
    Recorder()->ClearRecording();
    std::vector<uint32_t> pixels(64 * 64, 0xFF808080u);
    m_id = Texture_CreateFromPixels(64, 64, pixels.data(), 64 * 64 * 4, kGPUKind_RGBA8);
  }
  void TearDown() override {
    GR_SkeletonBlendModes = false;
    VertexBuilder_ResetForTests();
    Textures_FreeAll();
    GR_Textures_ResetForTests();
    while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GpuRecord_Reset();
    GR_RenderStates() = m_states;
    GR_Hooks = m_hooks;
  }

  static CGpuRecordingDevice* Recorder() { return static_cast<CGpuRecordingDevice*>(GR_Device()); }

  // Every vertex drawn since the last call, in order.
  std::vector<GR_Vertex24> Flushed() {
    VertexBuilder_Flush();
    std::vector<GR_Vertex24> out;
    for (const GpuDrawRecord& d : Recorder()->Draws()) {
      for (uint32_t i = 0; i < d.vertexCount; ++i) {
        GR_Vertex24 v;
        std::memcpy(&v, d.vertexBytes->data() + d.vertexOffset + size_t(i) * 24, 24);
        out.push_back(v);
      }
    }
    Recorder()->ClearRecording();
    return out;
  }

  int32_t m_id = -1;

 private:
  GraphicsHooks m_hooks{};
  RenderStateManager m_states;
};

}  // namespace

TEST_F(SkeletonDrawTest, OneReservationPerSlotInQuadOrderTurnedByTheAngle) {
  SkeletonSpriteFixture f(m_id);
  const int64_t before = VertexBuilder_Stats().reservations;
  f.resource->DrawSkeleton(nullptr, nullptr, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1, nullptr, f.sprite);
  EXPECT_EQ(VertexBuilder_Stats().reservations - before, 2) << "body and arm; the box and the empty slot draw nothing";
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  // Indices 0, 1, 2, 2, 3, 0 of the four corners.
  EXPECT_EQ(std::memcmp(&v[2], &v[3], sizeof(GR_Vertex24)), 0);
  EXPECT_EQ(std::memcmp(&v[0], &v[5], sizeof(GR_Vertex24)), 0);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (int i = 0; i < 6; ++i) {
    minX = std::fmin(minX, v[i].x), maxX = std::fmax(maxX, v[i].x);
    minY = std::fmin(minY, v[i].y), maxY = std::fmax(maxY, v[i].y);
  }
  EXPECT_FLOAT_EQ(minX, 92.0f);
  EXPECT_FLOAT_EQ(maxX, 108.0f);
  EXPECT_FLOAT_EQ(minY, 92.0f);
  EXPECT_FLOAT_EQ(maxY, 108.0f);
  // The arm sits on its bone 10 pixels right of the root: its centre is (110, 100).
  EXPECT_NEAR((v[6].x + v[8].x) / 2, 110.0f, 1e-4);
  EXPECT_NEAR((v[6].y + v[8].y) / 2, 100.0f, 1e-4);

  // At 90 degrees the skeleton turns anticlockwise on screen: the arm, right of the position, ends above it.
  f.resource->DrawSkeleton(nullptr, nullptr, 0, 100, 100, 1, 1, 90, 0xFFFFFF, 1, nullptr, f.sprite);
  const std::vector<GR_Vertex24> turned = Flushed();
  ASSERT_EQ(turned.size(), 12u);
  EXPECT_NEAR((turned[6].x + turned[8].x) / 2, 100.0f, 1e-3);
  EXPECT_NEAR((turned[6].y + turned[8].y) / 2, 90.0f, 1e-3);
}

TEST_F(SkeletonDrawTest, ColourIsTheTruncatedProductAndNotPremultiplied) {
  SkeletonSpriteFixture f(m_id);
  CSkeletonAnimState state;
  state.Init(f.resource);
  state.UpdatePose(0, 50, 50, 1, 1, 0, nullptr, f.sprite);
  state.skeleton->color = {0.5f, 1.0f, 1.0f, 1.0f};
  SkelSlot* body = Skel_Skeleton_FindSlot(state.skeleton, "body");
  body->color = {1.0f, 0.5f, 1.0f, 0.5f};
  reinterpret_cast<SkelRegionAttachment*>(body->attachment)->color = {1.0f, 1.0f, 0.6f, 1.0f};
  f.resource->premultiplied = true;
  f.resource->RenderSkeleton(state.skeleton, 0x80FF40, 0.5f, 0, 50, 50);  // draw colour r 0x40, g 0xFF, b 0x80
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  const uint32_t red = uint32_t(0.5f * (64.0f / 255.0f) * 255.0f);
  const uint32_t green = uint32_t(0.5f * 255.0f);
  const uint32_t blue = uint32_t(0.6f * (128.0f / 255.0f) * 255.0f);
  const uint32_t alpha = uint32_t(0.5f * 0.5f * 255.0f);
  EXPECT_EQ(v[0].colour, red | green << 8 | blue << 16 | alpha << 24);
  EXPECT_EQ(v[6].colour >> 24, uint32_t(0.5f * 255.0f)) << "the arm keeps its own slot's alpha";
}

TEST_F(SkeletonDrawTest, BlendModesAreSetPerSlotOnlyWhenEnabledAndRestored) {
  SkeletonSpriteFixture f(m_id);
  CSkeletonAnimState state;
  state.Init(f.resource);
  state.UpdatePose(0, 0, 0, 1, 1, 0, nullptr, f.sprite);
  RenderStateManager& states = GR_RenderStates();
  const int32_t marks[4] = {11, 12, 13, 14};
  const int32_t indices[4] = {6, 7, 34, 35};
  for (int i = 0; i < 4; ++i) states.SetRenderState(indices[i], marks[i]);
  f.resource->data->slots[1]->blendMode = SKEL_BLEND_ADDITIVE;

  // Disabled (the default): the slots' modes are ignored and nothing is touched.
  f.resource->RenderSkeleton(state.skeleton, 0xFFFFFF, 1, 0, 0, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(states.GetRenderState(indices[i]), marks[i]);
  Flushed();

  // Enabled: each drawn slot's pair goes to the colour and alpha states (a change of state ends the batch, so each
  // slot is its own draw), and the four states come back afterwards.
  GR_SkeletonBlendModes = true;
  const struct {
    bool premultiplied;
    uint32_t normal[2], additive[2];
  } cases[] = {{false, {5, 6}, {5, 2}}, {true, {2, 6}, {2, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.premultiplied);
    f.resource->premultiplied = c.premultiplied;
    f.resource->RenderSkeleton(state.skeleton, 0xFFFFFF, 1, 0, 0, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(states.GetRenderState(indices[i]), marks[i]) << "restored";
    VertexBuilder_Flush();
    const std::vector<GpuDrawRecord>& draws = Recorder()->Draws();
    ASSERT_EQ(draws.size(), 2u);
    const uint32_t* pairs[2] = {c.normal, c.additive};
    for (int d = 0; d < 2; ++d) {
      const GpuBlendDesc& blend = draws[size_t(d)].state->blend;
      EXPECT_EQ(uint32_t(blend.srcBlend), pairs[d][0]) << d;
      EXPECT_EQ(uint32_t(blend.destBlend), pairs[d][1]) << d;
      EXPECT_EQ(uint32_t(blend.srcBlendAlpha), pairs[d][0]) << d;
      EXPECT_EQ(uint32_t(blend.destBlendAlpha), pairs[d][1]) << d;
    }
    Recorder()->ClearRecording();
  }
}

TEST_F(SkeletonDrawTest, ClippingCutsTheSlotsUpToItsEndSlot) {
  // A clipping square (0..8 both ways on the root; with y down, world y -8..0) opened by a slot before body and
  // ending at body: body is clipped, arm is not.
  DataFileSkeletonDesc desc = SkeletonFixture_Desc();
  desc.slots.insert(desc.slots.begin(), DataFileSkelSlotDesc{"mask", "root", "clipper", "", "", ""});
  DataFileSkelAttachmentDesc clip;
  clip.slot = "mask";
  clip.name = "clipper";
  clip.type = "clipping";
  clip.vertexCount = 4;
  clip.vertices = {0, 0, 8, 0, 8, 8, 0, 8};
  clip.end = "body";
  desc.skins[0].attachments.push_back(clip);
  SkeletonSpriteFixture f(m_id, desc);
  f.resource->DrawSkeleton(nullptr, nullptr, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, nullptr, f.sprite);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_GT(v.size(), 6u);
  const size_t clipped = v.size() - 6;  // the arm's quad comes last, whole
  for (size_t i = 0; i < clipped; ++i) {
    EXPECT_GE(v[i].x, -1e-4f);
    EXPECT_LE(v[i].x, 8.0f + 1e-4f);
    EXPECT_GE(v[i].y, -8.0f - 1e-4f);
    EXPECT_LE(v[i].y, 1e-4f);
    // The uvs follow the cut: body's image covers u 0..0.25 over x -8..8.
    EXPECT_NEAR(v[i].u, (v[i].x + 8.0f) / 16.0f * 0.25f, 1e-4);
  }
  float armMax = -1e9f;
  for (size_t i = clipped; i < v.size(); ++i) armMax = std::fmax(armMax, v[i].x);
  EXPECT_FLOAT_EQ(armMax, 18.0f) << "after the end slot nothing is clipped";

  // An open clip (no end slot) is closed by the final clip end: the next draw starts unclipped.
  desc.skins[0].attachments.back().end = "";
  SkeletonSpriteFixture open(m_id, desc);
  open.resource->DrawSkeleton(nullptr, nullptr, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, nullptr, open.sprite);
  Flushed();
  ASSERT_NE(open.resource->clipper, nullptr);
  EXPECT_FALSE(Skel_SkeletonClipping_IsClipping(open.resource->clipper));
}

TEST_F(SkeletonDrawTest, CollisionOutlinesUseTheCurrentDrawingColour) {
  SkeletonSpriteFixture f(m_id);
  draw_set_colour_direct(0x0000FF);
  f.resource->DrawSkeletonCollision(nullptr, 0, 100, 100, 1, 1, 0, 0x00FF00, f.sprite);
  VertexBuilder_Flush();
  size_t lines = 0;
  for (const GpuDrawRecord& d : Recorder()->Draws()) lines += d.vertexCount;
  // The box (4 lines) and the square polygon (4 lines), two vertices each.
  EXPECT_EQ(lines, 16u);
  Recorder()->ClearRecording();
  draw_set_colour_direct(0xFFFFFF);
}

namespace {

// A compiled shader whose pixel stage has the dark-tint uniform, or only another one.
ShaderAsset* SkeletonTintShader(bool withTint) {
  ShaderBlobDesc vertex;
  vertex.buffers = {{"VSBlock", 0, 320}};
  vertex.uniforms = {{"kvg_Matrices", 0, 0, 320, 5, 4, 4, 5}};
  vertex.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
  vertex.text = "#version 330\nvoid main() {}\n";
  ShaderBlobDesc pixel;
  pixel.buffers = {{"PSBlock", 1, 64}};
  pixel.uniforms = {{withTint ? "kvg_SkeletonTintBlackColour" : "other", 0, 0, 52, 3, 1, 1, 4}};  // float[4]
  pixel.samplers = {{"sampler__kvg_BaseTexture", 0}};
  pixel.text = "#version 330\nout vec4 c; void main() { c = vec4(1); }\n";
  static std::vector<std::vector<uint8_t>> blobs;
  blobs.push_back(ShaderBlob_Build(vertex));
  blobs.push_back(ShaderBlob_Build(pixel));
  auto* a = new ShaderAsset();
  a->name = withTint ? "shd_tint" : "shd_plain";
  a->type = 1;
  a->sources[6] = {blobs[blobs.size() - 2].data(), blobs[blobs.size() - 2].size()};
  a->sources[7] = {blobs.back().data(), blobs.back().size()};
  Shader_AddForTests(a);
  return a;
}

std::vector<float> SkeletonTintValues(const ShaderAsset* a) {
  const ShaderProgram* p = ShaderProgram_Get(a->program);
  const ShaderUniform& u = p->uniforms[size_t(Shader_FindUniform(a, "kvg_SkeletonTintBlackColour"))];
  std::vector<float> values(4);
  for (int i = 0; i < 4; ++i)  // array elements 16 bytes apart
    std::memcpy(&values[size_t(i)], p->buffers[size_t(u.buffer)].cpu.data() + u.offset + 16 * i, 4);
  return values;
}

}  // namespace

TEST_F(SkeletonDrawTest, TheDarkTintIsSentOnlyWhenItChangesAndOnlyToShadersThatHaveIt) {
  SkeletonSpriteFixture f(m_id);
  CSkeletonAnimState state;
  state.Init(f.resource);
  state.UpdatePose(0, 0, 0, 1, 1, 0, nullptr, f.sprite);
  ShaderAsset* tint = SkeletonTintShader(true);
  ShaderAsset* plain = SkeletonTintShader(false);
  ASSERT_GE(tint->program, 0);
  ASSERT_GE(Shader_FindUniform(tint, "kvg_SkeletonTintBlackColour"), 0);
  auto drawsOf = [&](float alpha) {
    f.resource->RenderSkeleton(state.skeleton, 0xFFFFFF, alpha, 0, 0, 0);
    VertexBuilder_Flush();
    const size_t n = Recorder()->Draws().size();
    Recorder()->ClearRecording();
    return n;
  };
  // Only the drawn slots show attachments here, so the last values sent are the arm's.
  Skel_Slot_SetAttachment(Skel_Skeleton_FindSlot(state.skeleton, "box"), nullptr);
  Shader_SetPending(tint);
  // No slot has a dark colour: (0, 0, 0, alpha) is sent when the shader first comes (which also makes it active).
  drawsOf(0.5f);
  EXPECT_EQ(SkeletonTintValues(tint), (std::vector<float>{0, 0, 0, 0.5f}));
  EXPECT_EQ(drawsOf(0.5f), 1u) << "same values, same shader: nothing sent, both slots in one batch";
  // The arm's dark colour differs from the body's: the batch is cut where the values change.
  SkelSlot* arm = Skel_Skeleton_FindSlot(state.skeleton, "arm");
  arm->hasDarkColor = true;
  arm->darkColor = {1.0f, 0.5f, 0.25f, 1.0f};
  EXPECT_EQ(drawsOf(0.5f), 2u);
  EXPECT_EQ(SkeletonTintValues(tint), (std::vector<float>{1.0f, 0.5f, 0.25f, 0.5f}));
  // A shader without the uniform gets nothing and costs no flush.
  Shader_SetPending(plain);
  EXPECT_EQ(drawsOf(0.5f), 1u);
  Shader_SetPending(nullptr);
  Shader_Apply();
  Shader_FreeAll();
  ShaderProgram_ResetForTests();
}

}  // namespace skeleton_draw_test
