// What the platform built-ins learn of the graphics device: the adapter and
// our device and swap-chain handles while a device runs, nothing after.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/Display.h"
#include "engine/run/PlatformFunctions.h"
#include "tests/graphics/fakes.h"

namespace graphics_info_test {

namespace {

class GraphicsInfoTest : public GraphicsFixture {};

TEST_F(GraphicsInfoTest, TheRunningDeviceReportsItsAdapterAndHandles) {
  ASSERT_NE(PlatformFunctions_Hooks.graphicsInfo, nullptr);
  PlatformGraphicsInfo info;
  EXPECT_FALSE(PlatformFunctions_Hooks.graphicsInfo(&info));  // no device yet

  ASSERT_TRUE(GR_D3D_Init(1, 320, 200, 0));
  ASSERT_TRUE(PlatformFunctions_Hooks.graphicsInfo(&info));
  EXPECT_EQ(std::string(info.adapter.description), "Recording device");
  EXPECT_EQ(info.adapter.dedicatedVideoMemory, 256u << 20);
  EXPECT_EQ(info.device, reinterpret_cast<uintptr_t>(GR_Device()));
  EXPECT_EQ(info.context, info.device);
  EXPECT_EQ(info.swapChain, GR_Display().swapChain.value);
  EXPECT_NE(info.swapChain, 0u);

  GR_DisplayResetForTests();
  EXPECT_FALSE(PlatformFunctions_Hooks.graphicsInfo(&info));
}

}  // namespace

}  // namespace graphics_info_test
