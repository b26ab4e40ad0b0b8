// Reading the current render target (what screen saves and draw_getpixel
// read): inside a frame it is the screen texture, with a surface set it is
// that surface, and the pixels come in the format asked for when the target
// can give it. Rectangles reaching outside the target read zero there.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/Surface.h"
#include "engine/graphics/TextureReadback.h"
#include "tests/gl/gl_graphics_fixture.h"

namespace gl_read_target_test {

class GLReadTarget : public GLGraphicsTest {
 protected:
  // A rectangle of the current target through the hook screen saves use.
  static std::vector<uint8_t> Read(int32_t x, int32_t y, int32_t w, int32_t h, GpuFormat asked, GpuFormat* given,
                                   bool* ok) {
    std::vector<uint8_t> pixels;
    *given = kGpuFormatUnknown;
    *ok = GR_Hooks.readCurrentTarget && GR_Hooks.readCurrentTarget(x, y, w, h, kW, kH, asked, &pixels, given);
    return pixels;
  }
};

// Clear colours are words of alpha, blue, green, red from the top byte down.
TEST_F(GLReadTarget, ScreenThenSurfaceThenScreenAgainInTheFormatAsked) {
  ASSERT_NE(GR_Hooks.readCurrentTarget, nullptr) << "nothing fills readCurrentTarget";
  Frame(0xFF336699u, [&] {
    GpuFormat given;
    bool ok = false;
    std::vector<uint8_t> screen = Read(2, 3, 4, 5, kGpuFormatR8G8B8A8Unorm, &given, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(given, kGpuFormatR8G8B8A8Unorm);
    ASSERT_EQ(screen.size(), size_t(4 * 5 * 4));
    EXPECT_EQ((std::vector<uint8_t>(screen.begin(), screen.begin() + 4)),
              (std::vector<uint8_t>{0x99, 0x66, 0x33, 0xFF}));

    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface, -1));
    GR_SetViewport(0, 0, 8, 8);
    GR_ClearTargets(0xFF10E040u, 1.0f, 0, kClear_Colour);
    std::vector<uint8_t> inside = Read(0, 0, 8, 8, kGpuFormatB8G8R8A8Unorm, &given, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(given, kGpuFormatB8G8R8A8Unorm);
    ASSERT_EQ(inside.size(), size_t(8 * 8 * 4));
    EXPECT_EQ((std::vector<uint8_t>(inside.end() - 4, inside.end())), (std::vector<uint8_t>{0x10, 0xE0, 0x40, 0xFF}));
    // Half of this rectangle lies beyond the surface's right edge: zero there.
    std::vector<uint8_t> edge = Read(6, 0, 4, 1, kGpuFormatR8G8B8A8Unorm, &given, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(edge, (std::vector<uint8_t>{0x40, 0xE0, 0x10, 0xFF, 0x40, 0xE0, 0x10, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    Read(8, 8, 2, 2, kGpuFormatR8G8B8A8Unorm, &given, &ok);
    EXPECT_FALSE(ok) << "nothing of the rectangle lies inside the surface";
    ASSERT_TRUE(GR_Surface_ResetTarget());
    GR_SetViewport(0, 0, kW, kH);

    screen = Read(0, 0, 1, 1, kGpuFormatR8G8B8A8Unorm, &given, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(screen, (std::vector<uint8_t>{0x99, 0x66, 0x33, 0xFF}));
    Surface_Free(surface, true);
  });
}

}  // namespace gl_read_target_test
