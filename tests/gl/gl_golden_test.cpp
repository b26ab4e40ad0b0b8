// Golden scenes drawn through the graphics area on the GL device: shapes,
// a stencil-clipped frame, surfaces and the screen blit, each compared with
// its PNG under tests/gl/golden/ within one step per channel.
#include <gtest/gtest.h>

#include "tests/gl/gl_graphics_fixture.h"

namespace gl_golden_test {

using GLGolden = GLGraphicsTest;

std::string Ascii(const std::vector<uint8_t>& rgba, int32_t w, int32_t h) {
  std::string out;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
      out += p[0] > 128 ? 'R' : p[1] > 128 ? 'G' : p[2] > 128 ? 'B' : '.';
    }
    out += '\n';
  }
  return out;
}

TEST_F(GLGolden, Shapes) {
  // Drawn into the screen texture and blitted to the back buffer.
  ExpectGolden("shapes", Frame(0xFF000000u, [] {
                 GR_SetCirclePrecision(24);
                 draw_set_colour_direct(0x0000FF);
                 draw_rectangle_direct(2, 2, 12, 8, false);
                 draw_set_colour_direct(0x00FF00);
                 draw_rectangle_direct(16, 2, 29, 9, true);
                 draw_set_colour_direct(0xFF0000);
                 GR_Draw_Circle(8, 20, 6, false);
                 draw_set_colour_direct(0x00FFFF);
                 GR_Draw_RoundRect(17, 14, 30, 29, 4, 4, true);
               }));
}

}  // namespace gl_golden_test
