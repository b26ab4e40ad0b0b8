// video_draw's surface on the engine's own surfaces: made at the asked size,
// written without a device safely, and freed again.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/video/VideoPlayer.h"
#include "engine/graphics/Surface.h"
#include "engine/sprite/TextureTable.h"

namespace video_surface_test {

TEST(VideoSurfaceTest, IsAnOrdinarySurface) {
  const VideoSurfaceHooks& h = VideoSurface_Hooks;
  ASSERT_TRUE(h.create && h.release && h.exists && h.write);
  // The texture table keeps its entries for reuse; an empty table is left empty.
  ASSERT_EQ(Texture_Count(), 0);
  const int32_t id = h.create(4, 2);
  ASSERT_GE(id, 0);
  EXPECT_TRUE(h.exists(id));
  EXPECT_EQ(Surface_GetWidth(id), 4);
  EXPECT_EQ(Surface_GetHeight(id), 2);
  std::vector<uint8_t> rgba(4 * 2 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7);
  h.write(id, rgba.data(), 4, 2);  // no device here: the write must simply be safe
  h.release(id);
  EXPECT_FALSE(h.exists(id));
  Textures_ClearTable();
}

}  // namespace video_surface_test
