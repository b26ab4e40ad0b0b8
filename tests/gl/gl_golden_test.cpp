// Golden scenes drawn through the graphics area on the GL device: shapes,
// a stencil-clipped frame, surfaces and the screen blit, each compared with
// its PNG under tests/gl/golden/ within one step per channel.
#include <gtest/gtest.h>

#include "tests/gl/gl_graphics_fixture.h"

namespace gl_golden_test {

using GLGolden = GLGraphicsTest;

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


void StencilState(int32_t func, int32_t pass, int32_t ref, int32_t colourMask) {
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(kRS_StencilEnable, 1);
  rs.SetRenderState(29, func);  // comparison
  rs.SetRenderState(28, pass);  // operation on pass
  rs.SetRenderState(30, ref);
  rs.SetRenderState(kRS_ColorWriteEnable, colourMask);
}

TEST_F(GLGolden, StencilClippedFrame) {
  // Drawn into a surface with a depth-stencil texture: a circle written only
  // to the stencil, then stripes kept where the stencil equals it.
  ExpectGolden("stencil_frame", SurfaceFrame(kW, kH, 0xFF202020u, [] {
                 GR_SetCirclePrecision(24);
                 StencilState(8, 3, 1, 0);
                 draw_set_colour_direct(0xFFFFFF);
                 GR_Draw_Circle(16, 16, 11, false);
                 StencilState(3, 1, 1, 15);
                 for (int i = 0; i < 8; ++i) {
                   draw_set_colour_direct(i % 2 == 0 ? 0x0000FF : 0x00FFFF);
                   draw_rectangle_direct(float(i * 4), 0, float(i * 4 + 3), 31, false);
                 }
                 GR_RenderStates().SetRenderState(kRS_StencilEnable, 0);
               }));
}

TEST_F(GLGolden, BlendModes) {
  ExpectGolden("blend_modes", Frame(0xFF404040u, [] {
                 for (int mode = 0; mode < 4; ++mode) {
                   const float x = float(mode * 8);
                   draw_set_colour_direct(0x2060C0);
                   draw_rectangle_direct(x, 0, x + 7, 31, false);
                   GR_SetBlendMode(mode);
                   draw_set_alpha_direct(0.5f);
                   draw_set_colour_direct(0x40C080);
                   draw_rectangle_direct(x, 8, x + 7, 23, false);
                   draw_set_alpha_direct(1.0f);
                   GR_SetBlendMode(0);
                 }
               }));
}

TEST_F(GLGolden, SurfaceDrawnIntoAnotherSurface) {
  int32_t inner = -1;
  Frame(0xFF000000u, [&] {
    inner = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(inner, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, inner, -1));
    GR_SetView(0, 0, 16, 16, 0);
    GR_SetViewport(0, 0, 16, 16);
    GR_ClearTargets(0xFF00FF00u, 1.0f, 0, kClear_Colour);
    draw_set_colour_direct(0x0000FF);
    draw_rectangle_direct(2, 2, 5, 13, false);
    ASSERT_TRUE(GR_Surface_ResetTarget());
  });
  ExpectGolden("surface_in_surface", SurfaceFrame(kW, kH, 0xFF800000u, [&] {
                 Surface_DrawPlain(inner, 8, 4);
                 Surface_DrawStretched(inner, 0, 24, 32, 8, 0xFFFFFF, 1.0f);
               }));
  Surface_Free(inner, true);
}

TEST_F(GLGolden, QuadClearInsideASmallerViewportMatchesADeviceClear) {
  const uint32_t colour = 0xFF336699u;
  std::vector<uint8_t> full = Frame(colour, [] {});
  std::vector<uint8_t> part = Frame(0xFF000000u, [&] {
    GR_SetViewport(8, 8, 8, 8);
    GR_ClearTargets(colour, 1.0f, 0, kClear_Colour);
    GR_SetViewport(0, 0, kW, kH);
  });
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const bool inside = x >= 8 && x < 16 && y >= 8 && y < 16;
      const uint8_t* got = part.data() + (y * kW + x) * 4;
      const uint8_t* want = inside ? full.data() + (y * kW + x) * 4 : nullptr;
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(got[c], want != nullptr ? want[c] : 0) << x << ", " << y << " channel " << c;
      }
    }
  }
}

TEST_F(GLGolden, DepthOnlyClearKeepsColour) {
  std::vector<uint8_t> pixels = Frame(0xFF0000FFu, [] {
    GR_ClearTargets(0xFF00FF00u, 0.5f, 0, kClear_Depth);
  });
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[1], 0);
}

}  // namespace gl_golden_test
