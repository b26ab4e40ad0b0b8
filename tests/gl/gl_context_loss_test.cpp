// A GL context lost under the engine: the next present answers that the
// device is gone, the display goes through GR_ResetDevice to a new GL
// device, and the frame after renders again.
#include <gtest/gtest.h>

#include "tests/gl/gl_graphics_fixture.h"

namespace gl_context_loss_test {

using GLContextLoss = GLGraphicsTest;

TEST_F(GLContextLoss, PresentNoticesTheLossAndTheNextFrameRendersAgain) {
  GpuDevice* before = GR_Device();
  const uint32_t generation = before->Generation();
  std::vector<uint8_t> pixels = Frame(0xFF000000u, [] {
    draw_set_colour_direct(0x00FF00);
    draw_rectangle_direct(4, 4, 9, 9, false);
  });
  ASSERT_EQ(pixels[(5 * kW + 5) * 4 + 1], 255);

  // The frame in which the context goes: its present answers the loss and
  // the display resets the device within that call.
  Start_Frame();
  ASSERT_TRUE(GpuGL_ForceContextLoss(before));
  EXPECT_EQ(before->GetDeviceRemovedReason(), kGpuErrDeviceReset);
  {
    CConsoleCapture quiet(PlatformConsole::Debug);
    End_Frame(true);
  }
  ASSERT_NE(GR_Device(), nullptr);
  EXPECT_GT(GR_Device()->Generation(), generation);
  EXPECT_EQ(GR_Device()->GetDeviceRemovedReason(), kGpuOk);
  EXPECT_NE(GpuGL_RendererName(GR_Device()), "");
  EXPECT_TRUE(GR_Display().graphicsValid);

  // The next frame is cleared, drawn into the new screen texture and
  // blitted to the new back buffer.
  pixels = Frame(0xFFFF0000u, [] {
    draw_set_colour_direct(0x0000FF);
    draw_rectangle_direct(20, 20, 25, 25, false);
  });
  const uint8_t* rectangle = pixels.data() + (22 * kW + 22) * 4;
  const uint8_t* cleared = pixels.data() + (5 * kW + 5) * 4;  // the old rectangle is gone
  EXPECT_EQ(std::vector<uint8_t>(rectangle, rectangle + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(std::vector<uint8_t>(cleared, cleared + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
}

}  // namespace gl_context_loss_test
