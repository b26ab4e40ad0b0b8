// Baked glyphs drawn by the GL device and compared with golden images: a
// three-glyph font (a block, an L-shaped bar and a dot, in yellow) baked
// through each of the four bake shaders. The outlines lie one or two pixels
// out in the outline colour under the glyph; the shadow lies at its offset
// in its colour and alpha. These run only under ENGINE_GPU=gl (their own
// ctest entry); on the recording device they are skipped.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "tests/scriptlibs/text/fonts/bake_fixture.h"
#include "tests/support/golden_image.h"

namespace font_bake_golden_test {

constexpr int32_t kSurface = 64;
// The part of the baked page the three cells lie in.
constexpr int32_t kShownWidth = 48, kShownHeight = 16;
constexpr int32_t kYellow = 0x00FFFF, kRed = 0x0000FF, kBlue = 0xFF0000;

class FontBakeGoldenTest : public BakeTest {
 protected:
  void SetUp() override {
    BakeTest::SetUp();
    if (!IsGL()) GTEST_SKIP() << "golden images are drawn on the GL device (ENGINE_GPU=gl)";
    for (const char* name : {"draw_set_colour", "draw_rectangle", "draw_sprite", "draw_set_alpha"})
      ASSERT_GE(BuiltinFunction_IndexOf(name), 0) << name;
    MakeSource();
  }

  // Three 8 x 8 glyph images side by side on a 24 x 8 sprite.
  static void MakeSource() {
    const CValue surface = CallBuiltin("surface_create", {24, 8});
    CallBuiltin("surface_set_target", {surface});
    CallBuiltin("draw_clear_alpha", {0xFFFFFF, 0});
    CallBuiltin("draw_set_colour", {kYellow});
    CallBuiltin("draw_rectangle", {1, 1, 4, 6, false});
    CallBuiltin("draw_rectangle", {9, 1, 9, 6, false});
    CallBuiltin("draw_rectangle", {9, 6, 13, 6, false});
    CallBuiltin("draw_rectangle", {18, 3, 19, 4, false});
    CallBuiltin("surface_reset_target", {});
    const CValue sprite = CallBuiltin("sprite_create_from_surface", {surface, 0, 0, 24, 8, false, false, 0, 0});
    CallBuiltin("surface_free", {surface});
    const CValue texture = CallBuiltin("sprite_get_texture", {sprite, 0});
    const CValue uvs = CallBuiltin("sprite_get_uvs", {sprite, 0});
    const CValue font = SourceFont("glyphs", {texture, texture, texture}, {{8, 8}, {8, 8}, {8, 8}});
    const double sL = uvs[0].Real(), sT = uvs[1].Real(), sR = uvs[2].Real(), sB = uvs[3].Real();
    const CValue grid = Member(font, "__glyph_data_grid");
    for (int32_t i = 0; i < 3; ++i) {
      CallBuiltin("ds_grid_set", {grid, i, int32_t(FONT_GLYPH_U0), sL + (sR - sL) * (8 * i) / 24.0});
      CallBuiltin("ds_grid_set", {grid, i, int32_t(FONT_GLYPH_U1), sL + (sR - sL) * (8 * i + 8) / 24.0});
      CallBuiltin("ds_grid_set", {grid, i, int32_t(FONT_GLYPH_V0), sT});
      CallBuiltin("ds_grid_set", {grid, i, int32_t(FONT_GLYPH_V1), sB});
    }
  }

  // The baked font's page, drawn unblended into a surface and read back.
  static std::vector<uint8_t> Page(const char* font) {
    const CValue sprite = Member(Font(font), "__source_sprite");
    EXPECT_FALSE(sprite.IsUndefined()) << font;
    const CValue surface = CallBuiltin("surface_create", {kSurface, kSurface});
    CallBuiltin("surface_set_target", {surface});
    CallBuiltin("draw_clear_alpha", {0, 0});
    CallBuiltin("gpu_set_blendenable", {false});
    CallBuiltin("draw_sprite", {sprite, 0, 0, 0});
    CallBuiltin("gpu_set_blendenable", {true});
    CallBuiltin("surface_reset_target", {});
    const std::vector<uint8_t> out = SurfacePixelsRGBA(surface.Int(), kShownWidth, kShownHeight);
    CallBuiltin("surface_free", {surface});
    return out;
  }
  // Pixel (x, y) of a page read back, as RGBA.
  static std::vector<int> PixelAt(const std::vector<uint8_t>& page, int32_t x, int32_t y) {
    const size_t at = (size_t(y) * kShownWidth + size_t(x)) * 4;
    return {page[at], page[at + 1], page[at + 2], page[at + 3]};
  }
  static void ExpectNear(const std::vector<int>& pixel, const std::vector<int>& expected) {
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(pixel[i], expected[i], 2) << "channel " << i;
  }
  static void ExpectPage(const char* font) {
    ExpectGoldenImage(std::string(TEXTLIB_TEST_SOURCE_DIR) + "/fonts/golden/", font, Page(font), kShownWidth,
                      kShownHeight, 2);
  }
};

namespace {

TEST_F(FontBakeGoldenTest, OutlinesOneAndTwoPixelsWide) {
  Run(qxl_Script_quill_font_bake_outline_4dir, {"glyphs", "bake_outline_4dir", kRed, false, kSurface});
  Run(qxl_Script_quill_font_bake_outline_8dir, {"glyphs", "bake_outline_8dir", kRed, false, kSurface});
  Run(qxl_Script_quill_font_bake_outline_8dir_2px, {"glyphs", "bake_outline_8dir_2px", kRed, false, kSurface});
  // Beside the block's left edge: the outline colour, opaque; inside it the glyph.
  ExpectNear(PixelAt(Page("bake_outline_4dir"), 1, 2), {255, 0, 0, 255});
  ExpectNear(PixelAt(Page("bake_outline_4dir"), 2, 2), {255, 255, 0, 255});
  ExpectPage("bake_outline_4dir");
  ExpectPage("bake_outline_8dir");
  ExpectPage("bake_outline_8dir_2px");
}

TEST_F(FontBakeGoldenTest, AShadowAtItsOffsetInItsColourAndAlpha) {
  Run(qxl_Script_quill_font_bake_shadow, {"glyphs", "bake_shadow", 3, 2, kBlue, 0.5, 0, false});
  // Right of the block, where only the shadow falls: blue at half alpha.
  const std::vector<uint8_t> page = Page("bake_shadow");
  ExpectNear(PixelAt(page, 6, 4), {0, 0, 255, 128});
  ExpectNear(PixelAt(page, 2, 4), {255, 255, 0, 255});
  ExpectNear(PixelAt(page, 1, 8), {255, 255, 255, 0});
  ExpectPage("bake_shadow");
}

}  // namespace

}  // namespace font_bake_golden_test
