// The window's resize countdown reaches the display: a surface made before
// the countdown reaches 1 is gone afterwards (the render targets were made
// again), and nothing happens before that.
#include <gtest/gtest.h>

#include "engine/graphics/Surface.h"
#include "engine/run/Window.h"
#include "engine/sprite/TextureTable.h"

namespace window_resize_test {

TEST(WindowResizeTest, TheCountdownRebuildsTheTargetsWhenItReachesOne) {
  ASSERT_EQ(Texture_Count(), 0);
  const int32_t surface = Surface_Create(8, 8, -1, kGPUKind_RGBA8);
  ASSERT_TRUE(Surface_Exists(surface));
  Window_State.resizeCountdown = 3;
  Window_ResizeTick();  // 3 -> 2: the window is kept at its size
  Window_ResizeTick();  // 2 -> 1
  EXPECT_EQ(Window_State.resizeCountdown, 1);
  EXPECT_TRUE(Surface_Exists(surface));
  Window_ResizeTick();  // at 1: the swap chain follows the window
  EXPECT_EQ(Window_State.resizeCountdown, 0);
  EXPECT_FALSE(Surface_Exists(surface));
  Textures_ClearTable();
}

}  // namespace window_resize_test
