// Golden scenes drawn through the graphics area on the GL device: shapes,
// a stencil-clipped frame, surfaces and the screen blit, each compared with
// its PNG under tests/gl/golden/ within one step per channel.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/TextureReadback.h"
#include "tests/gl/gl_graphics_fixture.h"

namespace gl_golden_test {

using GLGolden = GLGraphicsTest;

TEST_F(GLGolden, Shapes) {
  // Drawn into the screen texture and blitted to the back buffer.
  ExpectGolden("shapes", Frame(0xFF000000u, [] {
                 // Set explicitly so the round shapes do not depend on the precision in force
                 // before.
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


// Sets the stencil test and the colour mask together. Both stay in force after the call, so the
// caller has to turn the stencil off and give the colour mask back itself.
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
                 // Colour mask 0 keeps the circle out of the picture: it leaves only the value 1
                 // in the stencil, which SurfaceFrame cleared to 0.
                 StencilState(8, 3, 1, 0);
                 draw_set_colour_direct(0xFFFFFF);
                 GR_Draw_Circle(16, 16, 11, false);
                 // Colour writes come back with mask 15, and the reference stays 1 so that the
                 // stripes match the circle's mark.
                 StencilState(3, 1, 1, 15);
                 for (int i = 0; i < 8; ++i) {
                   draw_set_colour_direct(i % 2 == 0 ? 0x0000FF : 0x00FFFF);
                   // Corners are inclusive, so stripe i covers columns i * 4 to i * 4 + 3 and
                   // eight stripes fill all 32 columns.
                   draw_rectangle_direct(float(i * 4), 0, float(i * 4 + 3), 31, false);
                 }
                 // Turned off before the frame goes on, or the later draws would still be clipped
                 // by the stencil.
                 GR_RenderStates().SetRenderState(kRS_StencilEnable, 0);
               }));
}

TEST_F(GLGolden, BlendModes) {
  ExpectGolden("blend_modes", Frame(0xFF404040u, [] {
                 // One 8-pixel column per mode. The overlay covers only rows 8 to 23, so the plain
                 // base colour shows above and below it for comparison.
                 for (int mode = 0; mode < 4; ++mode) {
                   const float x = float(mode * 8);
                   draw_set_colour_direct(0x2060C0);
                   draw_rectangle_direct(x, 0, x + 7, 31, false);
                   GR_SetBlendMode(mode);
                   draw_set_alpha_direct(0.5f);
                   draw_set_colour_direct(0x40C080);
                   draw_rectangle_direct(x, 8, x + 7, 23, false);
                   draw_set_alpha_direct(1.0f);
                   // Mode and alpha both go back, so the next column's base is drawn opaque and
                   // with mode 0.
                   GR_SetBlendMode(0);
                 }
               }));
}

TEST_F(GLGolden, SurfaceDrawnIntoAnotherSurface) {
  // Declared outside the frame because the surface is filled in one frame and drawn in the next.
  int32_t inner = -1;
  Frame(0xFF000000u, [&] {
    inner = Surface_Create(16, 16, -1, 6);
    // An ASSERT in a lambda leaves only the lambda, so the test carries on after a failure here.
    ASSERT_GE(inner, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, inner, -1));
    // Frame set the view and viewport for 32 x 32; the 16 x 16 target needs its own.
    GR_SetView(0, 0, 16, 16, 0);
    GR_SetViewport(0, 0, 16, 16);
    GR_ClearTargets(0xFF00FF00u, 1.0f, 0, kClear_Colour);
    draw_set_colour_direct(0x0000FF);
    draw_rectangle_direct(2, 2, 5, 13, false);
    ASSERT_TRUE(GR_Surface_ResetTarget());
  });
  ExpectGolden("surface_in_surface", SurfaceFrame(kW, kH, 0xFF800000u, [&] {
                 // The plain copy covers rows 4 to 19 and the stretched one rows 24 to 31, so the
                 // two do not overlap.
                 Surface_DrawPlain(inner, 8, 4);
                 Surface_DrawStretched(inner, 0, 24, 32, 8, 0xFFFFFF, 1.0f);
               }));
  // Freed only now, since the golden frame above still draws from it.
  Surface_Free(inner, true);
}

TEST_F(GLGolden, QuadClearInsideASmallerViewportMatchesADeviceClear) {
  const uint32_t colour = 0xFF336699u;
  // The reference: the same colour cleared with the viewport over the whole target.
  std::vector<uint8_t> full = Frame(colour, [] {});
  std::vector<uint8_t> part = Frame(0xFF000000u, [&] {
    GR_SetViewport(8, 8, 8, 8);
    GR_ClearTargets(colour, 1.0f, 0, kClear_Colour);
    // The full viewport returns before the frame ends, so the rest of the frame is not confined to
    // the 8 x 8 square.
    GR_SetViewport(0, 0, kW, kH);
  });
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const bool inside = x >= 8 && x < 16 && y >= 8 && y < 16;
      const uint8_t* got = part.data() + (y * kW + x) * 4;
      // Outside the square a null pointer stands for the black that the frame was cleared to.
      const uint8_t* want = inside ? full.data() + (y * kW + x) * 4 : nullptr;
      // Red, green and blue must match exactly; alpha is not compared.
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(got[c], want != nullptr ? want[c] : 0) << x << ", " << y << " channel " << c;
      }
    }
  }
}

TEST_F(GLGolden, DepthOnlyClearKeepsColour) {
  // The low byte of a clear colour is red, so the frame starts red. The depth-only clear passes
  // green, which must be ignored; had it been written, the first two bytes would read 0 and 255.
  std::vector<uint8_t> pixels = Frame(0xFF0000FFu, [] {
    GR_ClearTargets(0xFF00FF00u, 0.5f, 0, kClear_Depth);
  });
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[1], 0);
}


// An 8 x 8 atlas: four coloured quadrants, the top-left one a glyph-like
// pattern, the bottom-right one white.
GPUTexture* MakeAtlas() {
  uint32_t pixels[64];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint32_t c;
      if (x < 4 && y < 4) {
        // White where x + y is 0, 3 or 6, which makes 6 of the 16 texels; the others are fully
        // transparent.
        c = ((x + y) % 3 == 0) ? 0xFFFFFFFFu : 0x00000000u;
      } else if (y < 4) {
        c = 0xFF2080F0u;
      } else if (x < 4) {
        c = 0xFF40E040u;
      } else {
        // The lit hexagon samples this quadrant, so its colours come from the lights alone.
        c = 0xFFFFFFFFu;
      }
      pixels[y * 8 + x] = c;
    }
  }
  GPUTextureInfo info;
  // The caller owns the texture and frees it with FreeD3DTexture while its device still exists.
  return GR_Texture_CreateFromPixels(pixels, sizeof pixels, 8, 8, &info, kGPUKind_RGBA8);
}

void TexturedQuad(GPUTexture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                  uint32_t colour) {
  // Vertices are written straight into the batch. The 24 bytes and the count of 6 must agree with
  // GR_Vertex24 and the six writes below.
  auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, texture, 24, 6));
  const GR_Vertex24 a{u0, v0, colour, x0, y0, 0}, b{u1, v0, colour, x1, y0, 0}, c{u1, v1, colour, x1, y1, 0},
      d{u0, v1, colour, x0, y1, 0};
  v[0] = a, v[1] = b, v[2] = c, v[3] = a, v[4] = c, v[5] = d;
}

// Sprites, a line of text-like glyph quads and a lit hexagon.
void DrawFixedScene(GPUTexture* atlas) {
  // Without interpolation each pixel takes one texel, which keeps the quadrant edges sharp and
  // stops neighbouring colours bleeding in.
  GR_SetTextureInterpolation(false);
  TexturedQuad(atlas, 1, 1, 9, 9, 0.5f, 0, 1, 0.5f, 0xFFFFFFFFu);
  TexturedQuad(atlas, 10, 1, 18, 9, 0, 0.5f, 0.5f, 1, 0xFF8080FFu);
  TexturedQuad(atlas, 19, 1, 31, 9, 0, 0, 1, 1, 0xFFFFFFFFu);
  for (int i = 0; i < 7; ++i) {
    // Glyph cells sit side by side, from x = 1 for the first to x = 25 for the seventh. Each maps
    // 4 x 4 texels onto 4 x 4 pixels.
    const float x = 1.0f + float(i) * 4.0f;
    TexturedQuad(atlas, x, 11, x + 4, 15, 0, 0, 0.5f, 0.5f, i % 2 == 0 ? 0xFF00FFFFu : 0xFFFFFF00u);
  }
  GR_SetLighting(true);
  GR_LightingMirror& lights = GR_Lights();
  // A full copy, because lights refers to the live mirror that is edited below.
  const GR_LightingMirror saved = lights;
  lights.ambient[0] = 0.15f, lights.ambient[1] = 0.1f, lights.ambient[2] = 0.2f;
  lights.slots[0].kind = 0;
  lights.slots[0].enabled = 1;
  // Unit length: 0.36 + 0.64 = 1.
  lights.slots[0].posdir[0] = 0.6f, lights.slots[0].posdir[1] = 0.0f, lights.slots[0].posdir[2] = 0.8f;
  lights.slots[0].diffuse[0] = 0.9f, lights.slots[0].diffuse[1] = 0.8f, lights.slots[0].diffuse[2] = 0.3f;
  lights.slots[1].kind = 1;
  lights.slots[1].enabled = 1;
  // Taken as a point, this is 10 units from the hexagon's centre (8 across, 6 in depth), inside
  // the range of 14. The corner at x = 23 is about 16 away, outside it.
  lights.slots[1].posdir[0] = 8, lights.slots[1].posdir[1] = 24, lights.slots[1].posdir[2] = -6;
  lights.slots[1].range = 14;
  lights.slots[1].diffuse[0] = 0.2f, lights.slots[1].diffuse[1] = 0.5f, lights.slots[1].diffuse[2] = 1.0f;
  // The mirror was written directly, so the lights have to be marked as changed for the new values
  // to be taken up.
  GR_D3D_MarkDirty(kSO_Lights);
  auto* v = static_cast<GR_Vertex36*>(VertexBuilder_Reserve(kPrim_TriangleList, atlas, 36, 18));
  const float cx = 16, cy = 24, r = 7;
  for (int i = 0; i < 6; ++i) {
    // 1.0471976 is a third of pi, or 60 degrees, so six triangles close the circle.
    const float a0 = float(i) * 1.0471976f, a1 = float(i + 1) * 1.0471976f;
    const float px[3] = {cx, cx + r * std::cos(a0), cx + r * std::cos(a1)};
    const float py[3] = {cy, cy + r * std::sin(a0), cy + r * std::sin(a1)};
    for (int k = 0; k < 3; ++k) {
      // Normals lean outwards from the centre, facing the viewer (-z).
      const float nx = (px[k] - cx) / r * 0.6f, ny = (py[k] - cy) / r * 0.6f;
      // At the rim the sideways part has length 0.6, which with -0.8 gives a unit normal; at the
      // centre the normal is (0, 0, -0.8).
      v[i * 3 + k] = {px[k], py[k], 0, nx, ny, -0.8f, 0xFFFFFFFFu, 0.75f, 0.75f};
    }
  }
  // The hexagon must be drawn before the lights are put back, or the batch would go out with the
  // restored ones.
  VertexBuilder_Flush();
  lights = saved;
  GR_D3D_MarkDirty(kSO_Lights);
  GR_SetLighting(false);
}

// Xors in each byte and then multiplies, wrapping at 64 bits, so both the values and their order
// count. Hashes are compared only within one run and never stored.
uint64_t FrameHash(const std::vector<uint8_t>& pixels) {
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t byte : pixels) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

TEST_F(GLGolden, FixedSceneIsStableAcrossDevices) {
  GPUTexture* atlas = MakeAtlas();
  ASSERT_NE(atlas, nullptr);
  const std::vector<uint8_t> first = Frame(0xFF101010u, [&] { DrawFixedScene(atlas); });
  // The atlas belongs to the first device, so it is freed before TearDown ends that device.
  FreeD3DTexture(atlas);
  ExpectGolden("fixed_scene", first);

  // A second display and device from scratch draw the same bytes.
  TearDown();
  // Pairs with the TearDown above; gtest's own TearDown at the end of the test then closes this
  // second setup.
  SetUp();
  atlas = MakeAtlas();
  const std::vector<uint8_t> second = Frame(0xFF101010u, [&] { DrawFixedScene(atlas); });
  FreeD3DTexture(atlas);
  // Stricter than the golden check, which allows one step per channel: here any differing byte
  // should change the hash.
  EXPECT_EQ(FrameHash(first), FrameHash(second));
}


TEST_F(GLGolden, SurfaceDepthReadsBackAsFloats) {
  std::vector<float> depth;
  Frame(0xFF000000u, [&] {
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_HasDepth(surface));
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface, -1));
    GR_SetView(0, 0, 8, 8, 0);
    GR_SetViewport(0, 0, 8, 8);
    GR_D3D_SetScissor(0, 0, 8, 8);
    // Depth 1 is what the half left undrawn should still hold at the end.
    GR_ClearTargets(0xFF000000u, 1.0f, 0, kClear_Colour | kClear_Depth | kClear_Stencil);
    RenderStateManager& rs = GR_RenderStates();
    // The test has to be on as well as the writes, because depth is not written while the depth
    // test is disabled.
    rs.SetRenderState(kRS_ZTestEnable, 1);
    rs.SetRenderState(kRS_ZWriteEnable, 1);
    draw_set_colour_direct(0xFFFFFF);
    draw_rectangle_direct(0, 0, 3, 7, false);  // the left half, at depth 0
    // Sends the rectangle out while depth writes are still on; the states are switched off just
    // below.
    VertexBuilder_Flush();
    rs.SetRenderState(kRS_ZTestEnable, 0);
    rs.SetRenderState(kRS_ZWriteEnable, 0);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    float* values = GR_Texture_ReadDepth(Texture_GetGPUTexture(Surface_GetDepthTexture(surface)));
    ASSERT_NE(values, nullptr);
    // 8 x 8 values, copied out because the buffer is ours to free on the next line.
    depth.assign(values, values + 64);
    MemoryManager_Free(values);
    Surface_Free(surface, true);
  });
  // Also catches an early exit from the lambda, which would leave the vector empty and the
  // indexing below out of bounds.
  ASSERT_EQ(depth.size(), 64u);
  // z = 0 lies half-way through the view's depth range.
  for (int y = 0; y < 8; ++y) {
    // Column 1 lies in the drawn half (0 to 3) and column 6 in the untouched one.
    EXPECT_NEAR(depth[y * 8 + 1], 0.5f, 1e-4f) << y;
    EXPECT_FLOAT_EQ(depth[y * 8 + 6], 1.0f) << y;
  }
}


TEST_F(GLGolden, MultisampledSurfaceIsResolvedBeforeSampling) {
  // Set before the surface is created, so that the surface is made with four samples.
  GR_SetAntialias(4);
  ASSERT_EQ(GR_Display().antialias, 4);
  int32_t inner = -1;
  Frame(0xFF000000u, [&] {
    inner = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(inner, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, inner, -1));
    GR_SetView(0, 0, 16, 16, 0);
    GR_SetViewport(0, 0, 16, 16);
    GR_D3D_SetScissor(0, 0, 16, 16);
    GR_ClearTargets(0xFF000000u, 1.0f, 0, kClear_Colour | kClear_Depth);
    draw_set_colour_direct(0xFFFFFF);
    GR_Draw_Triangle(0, 0, 16, 0, 0, 16, false);
    ASSERT_TRUE(GR_Surface_ResetTarget());
  });
  // Back to one sample before the next surface is made, so any partial values come from the inner
  // surface.
  GR_SetAntialias(0);
  const std::vector<uint8_t> pixels = SurfaceFrame(16, 16, 0xFF000000u, [&] { Surface_DrawPlain(inner, 0, 0); });
  Surface_Free(inner, true);
  ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
  // The slanted edge runs along x + y = 16, so (2, 2) is well inside and (13, 13) well outside.
  EXPECT_EQ(pixels[(2 * 16 + 2) * 4], 255);    // inside
  EXPECT_EQ(pixels[(13 * 16 + 13) * 4], 0);    // outside
  // The edge's pixels hold the average of their samples: the surface was
  // resolved, not sampled as one sample per pixel.
  int partial = 0;
  // Counts red values strictly between 20 and 235. The edge cuts the 16 pixels with x + y = 15 in
  // half; with one sample each they would be 0 or 255 and the count would be 0.
  for (size_t at = 0; at < pixels.size(); at += 4) partial += pixels[at] > 20 && pixels[at] < 235 ? 1 : 0;
  EXPECT_GE(partial, 8);
}

}  // namespace gl_golden_test
