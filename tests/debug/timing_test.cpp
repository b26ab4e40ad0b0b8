// The frame-time recorder: the bars of one overlay frame, the "Total" bar
// that gives fps_real, and the rendered-frame counter.
#include <gtest/gtest.h>

#include <string>

#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugTiming.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "tests/debug/debug_fixture.h"

namespace timing_test {

using TimingTest = DebugFixture;

TEST_F(TimingTest, FrameBeginDiscardsEarlierBarsAndTotalGivesFpsReal) {
  // The wait before the frame opens a frame of its own, which the graphics
  // frame start then restarts.
  DebugOverlay_TimingBegin(kDebugTimingWaitColour, "TimingWait");
  Wait(3000);
  DebugOverlay_TimingEnd();
  EXPECT_EQ(DebugOverlay_Timing.count, 2);  // "Total" and "TimingWait"
  DebugOverlay_BeginFrame();
  ASSERT_EQ(DebugOverlay_Timing.count, 1);
  EXPECT_STREQ(DebugOverlay_Timing.bars[0].label, "Total");
  EXPECT_EQ(DebugOverlay_Timing.bars[0].colour, kDebugTimingTotalColour);
  DebugOverlay_TimingBegin(kDebugTimingUpdateColour, "Update");
  Wait(1000);
  DebugOverlay_TimingEnd();
  Wait(3000);
  const int32_t frames = DebugOverlay_Timing.renderedFrames;
  DebugOverlay_EndFrame();
  EXPECT_EQ(DebugOverlay_Timing.bars[1].end - DebugOverlay_Timing.bars[1].start, 1000);
  EXPECT_FLOAT_EQ(DebugOverlay_Timing.fpsReal, 250.0f);  // 10^6 / 4,000 us
  EXPECT_EQ(DebugOverlay_Timing.renderedFrames, frames + 1);
  EXPECT_FALSE(DebugOverlay_Timing.frameOpen);
  ASSERT_NE(BuiltinVariable_Hooks.fpsReal, nullptr);
  EXPECT_DOUBLE_EQ(BuiltinVariable_Hooks.fpsReal(), 250.0);
}

TEST_F(TimingTest, EndWithoutBarDoesNothingAndAFullTableIgnoresBars) {
  DebugOverlay_TimingEnd();
  EXPECT_EQ(DebugOverlay_Timing.openCount, 0);
  DebugOverlay_BeginFrame();
  // "Total" plus 1,023 bars fill the table; the next one is ignored and its
  // end closes the innermost recorded bar instead.
  for (int i = 1; i < kDebugTimingBars; ++i) DebugOverlay_TimingBegin(0xffffffffu, "bar");
  EXPECT_EQ(DebugOverlay_Timing.count, kDebugTimingBars);
  DebugOverlay_TimingBegin(0xff00ff00u, "one too many");
  EXPECT_EQ(DebugOverlay_Timing.count, kDebugTimingBars);
  EXPECT_EQ(DebugOverlay_Timing.openCount, kDebugTimingBars);
  EXPECT_STREQ(DebugOverlay_Timing.open[kDebugTimingBars - 1]->label, "bar");
  while (DebugOverlay_Timing.openCount > 1) DebugOverlay_TimingEnd();
  DebugOverlay_EndFrame();
  EXPECT_EQ(DebugOverlay_Timing.openCount, 0);
}

TEST_F(TimingTest, HiddenOverlayStillCountsFramesAndFpsReal) {
  ASSERT_EQ(Debug_Overlay.flags & DEBUG_OVERLAY_SHOWN, 0u);
  const int32_t frames = DebugOverlay_Timing.renderedFrames;
  for (int64_t micros : {10000, 20000}) {
    DebugOverlay_BeginFrame();
    Wait(micros);
    DebugOverlay_EndFrame();
  }
  EXPECT_EQ(DebugOverlay_Timing.renderedFrames, frames + 2);
  EXPECT_FLOAT_EQ(DebugOverlay_Timing.fpsReal, 50.0f);
  // Nothing of the GUI was drawn.
  EXPECT_TRUE(Draws().empty());
}

}  // namespace timing_test
