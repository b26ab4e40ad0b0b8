// The render-state table: dirty bits against sent values, the snapshot stack
// and the blend modes.
#include <gtest/gtest.h>

#include "engine/platform/Console.h"
#include "tests/graphics/fakes.h"

namespace render_state_test {

namespace {

using RenderStateTest = GraphicsFixture;

// A dirty bit means that the value differs from the one last sent, not that a setter was called.
// The first apply sends what is pending at the start, so that later checks see only the test's own
// changes.
TEST_F(RenderStateTest, ChangedAndRestoredStateSendsNothing) {
  RenderStateManager& rs = GR_RenderStates();
  rs.ApplyChangedStates();
  GraphicsFakes::log.clear();
  rs.SetRenderState(kRS_CullMode, 2);
  EXPECT_NE(rs.RenderDirty(), 0u);
  rs.SetRenderState(kRS_CullMode, 0);
  EXPECT_EQ(rs.RenderDirty(), 0u);
  EXPECT_EQ(rs.AnyDirty(), 0u);
  rs.ApplyChangedStates();
  EXPECT_TRUE(GraphicsFakes::log.empty());

  rs.SetRenderState(kRS_CullMode, 2);
  rs.SetSamplerState(3, kSS_AddressU, 0);
  rs.ApplyChangedStates();
  // Render states are sent before sampler states. An "ss" line reads stage.state=value.
  EXPECT_EQ(GraphicsFakes::log, (std::vector<std::string>{"rs 8=2", "ss 3.2=0"}));
  EXPECT_EQ(rs.GetAppliedSamplerState(3, kSS_AddressU), 0);
  EXPECT_EQ(rs.AnyDirty(), 0u);
}

TEST_F(RenderStateTest, SamplerBitsInBothWordsAreTheirOwn) {
  RenderStateManager& rs = GR_RenderStates();
  rs.ApplyChangedStates();
  // The bit number is stage * 10 + state, split into 64-bit words: 6 * 10 + 3 = 63 is the last bit
  // of word 0, 6 * 10 + 4 = 64 is bit 0 of word 1, and 7 * 10 + 9 = 79 is bit 15 there.
  struct Case {
    int stage, state, word, bit;
  } cases[] = {{3, 2, 0, 32}, {6, 3, 0, 63}, {6, 4, 1, 0}, {7, 9, 1, 15}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.stage << " state " << c.state);
    const int32_t old = rs.GetSamplerState(c.stage, c.state);
    // old + 5 is sure to differ from the sent value. Setting old again below clears the bit, so
    // each case starts with both words at zero.
    rs.SetSamplerState(c.stage, c.state, old + 5);
    EXPECT_EQ(rs.SamplerDirty(c.word), uint64_t{1} << c.bit);
    EXPECT_EQ(rs.SamplerDirty(1 - c.word), 0u);
    EXPECT_EQ(rs.AnyDirty(), 1u);  // sampler changes show as bit 0
    rs.SetSamplerState(c.stage, c.state, old);
    EXPECT_EQ(rs.SamplerDirty(0), 0u);
    EXPECT_EQ(rs.SamplerDirty(1), 0u);
  }
  rs.SetSamplerState(8, 0, 3);  // out of range: ignored
  // Without a range check, state 10 of stage 0 would fall on index 10, which is state 0 of stage
  // 1.
  rs.SetSamplerState(0, 10, 3);
  EXPECT_EQ(rs.AnyDirty(), 0u);
  EXPECT_EQ(rs.GetSamplerState(8, 0), 0);
}

TEST_F(RenderStateTest, DefaultsKeepStateZeroAndBlendEquations) {
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(0, 9);
  rs.SetRenderState(kRS_BlendEquation, 3);
  rs.SetRenderState(kRS_BlendEquationAlpha, 4);
  rs.SetRenderState(kRS_SrcBlend, 1);
  rs.SetSamplerState(2, kSS_MaxAniso, 4);
  // Only the address matters: it stands for a texture and is compared, never read as one.
  int marker = 0;
  rs.SetTexture(1, &marker);
  rs.SetDefaults();
  EXPECT_EQ(rs.GetRenderState(0), 9);
  EXPECT_EQ(rs.GetRenderState(kRS_BlendEquation), 3);
  EXPECT_EQ(rs.GetRenderState(kRS_BlendEquationAlpha), 4);
  EXPECT_EQ(rs.GetRenderState(kRS_SrcBlend), 5);
  EXPECT_EQ(rs.GetRenderState(31), -1);
  // Float states are kept as their bit pattern in an int32_t, so 1.0f is stored as 0x3F800000.
  EXPECT_EQ(rs.GetRenderState(kRS_FogEnd), std::bit_cast<int32_t>(1.0f));
  EXPECT_EQ(rs.GetSamplerState(2, kSS_MaxAniso), 16);
  EXPECT_EQ(rs.GetSamplerState(5, kSS_MaxMip), std::bit_cast<int32_t>(16.0f));
  EXPECT_EQ(rs.GetTexture(1), nullptr);
  EXPECT_EQ(rs.GetRenderState(38), 0);
  // Everything is dirty after the defaults: the next apply sends every state.
  GraphicsFakes::log.clear();
  rs.ApplyChangedStates();
  // 80 is 8 stages times 10 sampler states, and 38 is the render states. The total leaves no room
  // for a log entry from the cleared texture.
  EXPECT_EQ(GraphicsFakes::log.size(), 38u + 80u);
}

TEST_F(RenderStateTest, StackOverflowAndUnderflow) {
  RenderStateManager& rs = GR_RenderStates();
  CConsoleCapture capture(PlatformConsole::Debug);
  // The stack holds 31 snapshots, and entry i - 1 keeps the value i.
  for (int i = 1; i <= 31; ++i) {
    rs.SetRenderState(kRS_AlphaTestRef, i);
    rs.PushStates();
  }
  EXPECT_EQ(rs.StackCount(), 31);
  EXPECT_EQ(capture.Text(), "");
  rs.SetRenderState(kRS_AlphaTestRef, 32);
  rs.PushStates();
  // The refused push changes nothing but the console, so the top entry is still the one holding
  // 31. The pop that belongs to this push therefore takes that entry instead.
  EXPECT_EQ(rs.StackCount(), 31);
  EXPECT_EQ(capture.Text(), "GPU state stack has run out of space\n");
  EXPECT_EQ(rs.PeekPrevState(kRS_AlphaTestRef), 31);
  rs.PopStates(false);
  EXPECT_EQ(rs.GetRenderState(kRS_AlphaTestRef), 31);  // the 32nd snapshot is lost
  while (rs.StackCount() > 0) rs.PopStates(false);
  EXPECT_EQ(rs.GetRenderState(kRS_AlphaTestRef), 1);
  capture.Clear();
  rs.SetRenderState(kRS_AlphaTestRef, 50);
  rs.PopStates(false);
  EXPECT_EQ(capture.Text(), "Attempting to drop below bottom of GPU state stack\n");
  EXPECT_EQ(rs.StackCount(), 0);
  // A pop on an empty stack reports the error and still copies entry 0 back, so the 50 set just
  // before is replaced by 1. The count stays at 0 and does not go negative.
  EXPECT_EQ(rs.GetRenderState(kRS_AlphaTestRef), 1);  // entry 0 restored
  capture.Clear();
  // With an empty stack the peek prints its message and returns 0 instead of reading an entry.
  EXPECT_EQ(rs.PeekPrevState(1), 0);
  EXPECT_EQ(capture.Text(), "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
}

TEST_F(RenderStateTest, PopFollowsSentValuesAndRestoresTextures) {
  RenderStateManager& rs = GR_RenderStates();
  rs.ApplyChangedStates();
  int a = 0, b = 0;
  rs.SetTexture(0, &a);
  rs.SetTexture(2, &b);
  rs.PushStates();
  rs.SetRenderState(kRS_ZTestEnable, 1);
  rs.SetTexture(0, nullptr);
  rs.PopStates(true);
  // The changed state was never sent, so the pop must compare the restored value with the sent one
  // and clear the bit. Marking restored states dirty without that comparison would send them again
  // for nothing.
  EXPECT_EQ(rs.RenderDirty(), 0u);  // back to the sent value: nothing to send
  EXPECT_EQ(rs.GetTexture(0), &a);
  EXPECT_EQ(rs.GetTexture(2), &b);
  // Changing textures and pushing add no flush of their own; the whole sequence logs one.
  EXPECT_EQ(GraphicsFakes::Count("flush"), 1u);
}

TEST_F(RenderStateTest, FreedTextureLeavesNoStackEntry) {
  RenderStateManager& rs = GR_RenderStates();
  int texture = 0;
  rs.SetTexture(4, &texture);
  rs.PushStates();
  // Two snapshots hold the pointer, so forgetting it must reach below the top entry. Otherwise a
  // later pop would bring back the address of a freed texture.
  rs.PushStates();
  rs.ForgetTexture(&texture);
  EXPECT_EQ(rs.GetTexture(4), nullptr);
  rs.SetTexture(4, nullptr);
  rs.PopStates(true);
  EXPECT_EQ(rs.GetTexture(4), nullptr);
  rs.PopStates(true);
  EXPECT_EQ(rs.GetTexture(4), nullptr);
}

TEST_F(RenderStateTest, BlendModes) {
  struct Case {
    int kind, source, dest;
  } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}, {-1, 5, 6}};
  RenderStateManager& rs = GR_RenderStates();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Mode 3 gives the pair 1, 4, which no other row expects, so a call that did nothing would
    // fail those rows. Kinds 7 and -1 are not known modes and give the same pair as 0.
    GR_SetBlendMode(3);
    GR_SetBlendMode(c.kind);
    EXPECT_EQ(rs.GetRenderState(kRS_SrcBlend), c.source);
    EXPECT_EQ(rs.GetRenderState(kRS_SrcBlendAlpha), c.source);
    EXPECT_EQ(rs.GetRenderState(kRS_DestBlend), c.dest);
    EXPECT_EQ(rs.GetRenderState(kRS_DestBlendAlpha), c.dest);
  }
}

TEST_F(RenderStateTest, InterpolationLightingAndWriteStates) {
  RenderStateManager& rs = GR_RenderStates();
  GR_SetTextureInterpolation(false);
  EXPECT_FALSE(GR_GetInterpolation());
  for (int stage = 0; stage < 8; ++stage) {
    EXPECT_EQ(rs.GetSamplerState(stage, kSS_MagFilter), 0);
    EXPECT_EQ(rs.GetSamplerState(stage, kSS_MinFilter), 0);
  }
  GR_SetTextureInterpolation(true);
  EXPECT_TRUE(GR_GetInterpolation());
  GR_SetLighting(true);
  int32_t out[37];
  // State s is written at index s - 1, so the array starts with state 1 and state 0 is left out.
  // The return value is the number of entries written, and the array must have room for all 37.
  EXPECT_EQ(rs.WriteStates(out), 37);
  EXPECT_EQ(out[kRS_Lighting - 1], 1);
  // Nothing in this test sets this state, so 15 is the value it started with.
  EXPECT_EQ(out[kRS_ColorWriteEnable - 1], 15);
}

}  // namespace

}  // namespace render_state_test
