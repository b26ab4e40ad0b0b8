// The headless display: vertical blanks land on each monitor's refresh
// boundaries of the virtual clock, outputs report the scripted rectangles,
// and the swap chain's output follows the window's monitor.
#include "engine/platform/gpu/GpuDisplay.h"
#include "tests/platform/gpu/gpu_fixture.h"

namespace gpu_display_test {

namespace {

using GpuDisplayTest = GpuTest;

TEST_F(GpuDisplayTest, NextVBlankIsTheFirstBoundaryAfterNow) {
  struct Case {
    GpuRational refresh;
    int64_t now, expect;
  };
  const Case cases[] = {
      {{60, 1}, 0, 16667},                                   // ceil(1e6 / 60)
      {{60, 1}, 16666, 16667},     {{60, 1}, 16667, 33334},  // on a boundary: the next one
      {{60, 1}, 33333, 33334},     {{144, 1}, 0, 6945},      // ceil(6944.4)
      {{144, 1}, 6945, 13889},                               // ceil(13888.9)
      {{144, 1}, 999999, 1000000},                           // 144 blanks make exactly one second
      {{60000, 1001}, 0, 16684},                             // 59.94 Hz: ceil(16683.3)
      {{0, 1}, 500, 500},                                    // no refresh rate: no wait
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GpuDisplay_NextVBlank(c.refresh, c.now), c.expect)
        << c.refresh.numerator << "/" << c.refresh.denominator << " at " << c.now;
  }
}

TEST_F(GpuDisplayTest, WaitsAdvanceTheVirtualClockToBoundaries) {
  const GpuMonitor monitors[] = {{{0, 0, 1920, 1080}, {60, 1}}, {{1920, 0, 4480, 1440}, {144, 1}}};
  GpuDisplay_SetMonitors(monitors, 2);
  GpuOutput sixty, fast;
  ASSERT_EQ(dev->EnumOutputs(0, &sixty), kGpuOk);
  ASSERT_EQ(dev->EnumOutputs(1, &fast), kGpuOk);
  GpuOutput none;
  EXPECT_EQ(dev->EnumOutputs(2, &none), kGpuErrNotFound);

  m_clock.SleepMicros(5000);
  ASSERT_EQ(dev->WaitForVBlank(sixty), kGpuOk);
  EXPECT_EQ(m_clock.NowMicros(), 16667);
  ASSERT_EQ(dev->WaitForVBlank(sixty), kGpuOk);
  EXPECT_EQ(m_clock.NowMicros(), 33334);
  // 144 waits from zero on the 144 Hz output end exactly one second later.
  CVirtualClock clock(0);
  CClockOverride scope(&clock);
  for (int i = 0; i < 144; ++i) ASSERT_EQ(dev->WaitForVBlank(fast), kGpuOk);
  EXPECT_EQ(clock.NowMicros(), 1000000);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(dev->WaitForVBlank(sixty), kGpuOk);
  EXPECT_EQ(clock.NowMicros(), 2000000);

  GpuOutputDesc desc;
  ASSERT_EQ(dev->GetOutputDesc(fast, &desc), kGpuOk);
  EXPECT_EQ(desc.desktopCoordinates.right, 4480);
  EXPECT_EQ(desc.desktopCoordinates.bottom, 1440);
}

TEST_F(GpuDisplayTest, ContainingOutputFollowsTheWindow) {
  const GpuMonitor monitors[] = {{{0, 0, 800, 600}, {60, 1}}, {{800, 0, 1600, 600}, {75, 1}}};
  GpuDisplay_SetMonitors(monitors, 2);
  GpuSwapChainDesc sd;
  sd.width = 100;
  sd.height = 100;
  GpuSwapChain chain;
  ASSERT_EQ(dev->CreateSwapChain(sd, &chain), kGpuOk);
  GpuDisplay_SetWindowMonitor(1);
  GpuOutput output;
  ASSERT_EQ(dev->GetContainingOutput(chain, &output), kGpuOk);
  GpuOutputDesc desc;
  ASSERT_EQ(dev->GetOutputDesc(output, &desc), kGpuOk);
  EXPECT_EQ(desc.desktopCoordinates.left, 800);
  ASSERT_EQ(dev->WaitForVBlank(output), kGpuOk);
  EXPECT_EQ(m_clock.NowMicros(), 13334);
  dev->Release(output);
  // Off every monitor there is no output to wait on.
  GpuDisplay_SetWindowMonitor(-1);
  EXPECT_EQ(dev->GetContainingOutput(chain, &output), kGpuErrNotFound);
  EXPECT_FALSE(output);
  GpuRecord_InjectFailure(GpuCall::GetContainingOutput, 1, kGpuErrUnsupported);
  GpuDisplay_SetWindowMonitor(0);
  EXPECT_EQ(dev->GetContainingOutput(chain, &output), kGpuErrUnsupported);
}

}  // namespace

}  // namespace gpu_display_test
