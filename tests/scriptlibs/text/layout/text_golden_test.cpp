// Built models drawn by the GL device with the library's text shaders and
// compared with golden images: Latin aligned left, centred, right and
// justified; joined Arabic; Thai marks; a still in-line sprite; an MSDF
// line drawn twice. Font F draws from a small atlas of cells (a block, the
// joined Arabic forms with their connectors, a Thai base and a mark), an
// MSDF atlas of distances for the MSDF line. These run only under
// ENGINE_GPU=gl (their own ctest entry); on the recording device they skip.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scriptlibs/text/fonts/TextFonts.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/text_fixture.h"
#include "tests/support/golden_image.h"

namespace text_golden_test {

constexpr int32_t kWidth = 64, kHeight = 40;
constexpr int32_t kCell = 8;  // atlas cells are 8 wide; a glyph covers 6 x 10 of one
enum Cell { BLOCK, INITIAL, MEDIAL, FINAL, THAI_BASE, THAI_MARK, CELLS };
// The joined forms of beh, yeh and teh, and Thai marks above a base.
constexpr int32_t kBehInitial = 0xFE91, kYehMedial = 0xFEF4, kTehFinal = 0xFE96;

// The icon sprite's name, as the asset built-ins answer while a test runs.
int32_t g_icon = -1;
void AssetType(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const char* name = RValue_StringText(&a[0]);
  RValue_SetReal(r, name != nullptr && std::string(name) == "spr_icon" ? 1 : -1);
}
void AssetIndex(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, g_icon); }

namespace {

class TextGoldenTest : public TextBuildTest {
 protected:
  void SetUp() override {
    TextBuildTest::SetUp();
    if (Gpu_BackendKind() != GpuBackendKind::GL) GTEST_SKIP() << "golden images are drawn on the GL device";
    device_.Start(TextDeviceScope::LibraryShaders());
    if (HasFatalFailure()) return;
    Swap("asset_get_type", &AssetType);
    Swap("asset_get_index", &AssetIndex);
  }
  void TearDown() override {
    if (Gpu_BackendKind() == GpuBackendKind::GL) device_.Stop();
    TextBuildTest::TearDown();
  }

  // A sprite drawn by `paint` into a w x h surface, and its page's uvs.
  template <typename Paint>
  static CValue SpriteOf(int32_t w, int32_t h, Paint paint) {
    const CValue surface = CallBuiltin("surface_create", {w, h});
    CallBuiltin("surface_set_target", {surface});
    CallBuiltin("draw_clear_alpha", {0xFFFFFF, 0});
    paint();
    CallBuiltin("surface_reset_target", {});
    const CValue sprite = CallBuiltin("sprite_create_from_surface", {surface, 0, 0, w, h, false, false, 0, 0});
    CallBuiltin("surface_free", {surface});
    return sprite;
  }
  static void Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    CallBuiltin("draw_rectangle", {x1, y1, x2, y2, false});
  }

  // Font F draws every glyph from one atlas cell; `msdf` gives it a range
  // (an MSDF font), else it is a standard font.
  static void UseAtlas(const CValue& sprite, const CValue& range) {
    const CValue texture = CallBuiltin("sprite_get_texture", {sprite, 0});
    const CValue uvs = CallBuiltin("sprite_get_uvs", {sprite, 0});
    const double l = uvs[0].Real(), t = uvs[1].Real(), r = uvs[2].Real(), b = uvs[3].Real();
    const CValue font = Run(qxl_Script___quill_get_font_data, {CValue("F")});
    const CValue grid = text_fixture::MemberOf(font, "__glyph_data_grid");
    const int32_t columns = CallBuiltin("ds_grid_width", {grid}).Int();
    const auto set = [&](int32_t column, QuillGlyphProperty p, const CValue& v) {
      CallBuiltin("ds_grid_set", {grid, column, int32_t(p), v});
    };
    const auto cellOf = [&](double code) {
      if (code == kBehInitial) return INITIAL;
      if (code == kYehMedial) return MEDIAL;
      if (code == kTehFinal) return FINAL;
      if ((code >= 0x0E31 && code <= 0x0E3A) || (code >= 0x0E47 && code <= 0x0E4E) ||
          (code >= 0xF700 && code <= 0xF71A))
        return THAI_MARK;
      if (code >= 0x0E01 && code <= 0x0E30) return THAI_BASE;
      return BLOCK;
    };
    for (int32_t c = 0; c < columns; ++c) {
      const double code = CallBuiltin("ds_grid_get", {grid, c, int32_t(FONT_GLYPH_UNICODE)}).Real();
      const int32_t cell = cellOf(code);
      set(c, FONT_GLYPH_TEXTURE, texture);
      set(c, FONT_GLYPH_U0, l + (r - l) * (cell * kCell) / (CELLS * kCell));
      set(c, FONT_GLYPH_U1, l + (r - l) * (cell * kCell + 6) / (CELLS * kCell));
      set(c, FONT_GLYPH_V0, t);
      set(c, FONT_GLYPH_V1, t + (b - t) * 10 / 16);
      set(c, FONT_GLYPH_MSDF_PXRANGE, range);
      set(c, FONT_GLYPH_MSDF_THICKNESS_OFFSET, 0);
      // A mark takes no room of its own and sits over the glyph before it.
      if (cell == THAI_MARK) {
        set(c, FONT_GLYPH_ADVANCE, 0);
        set(c, FONT_GLYPH_X_OFFSET, -7);
      }
    }
  }
  // The cells, white on clear: a block; the joined forms (a block with a
  // connector along the baseline to the side or sides it joins); a Thai base
  // in the cell's lower half and a mark at its top.
  static CValue Atlas() {
    return SpriteOf(CELLS * kCell, 16, [] {
      CallBuiltin("draw_set_colour", {0xFFFFFF});
      Box(0, 0, 5, 9);
      Box(kCell + 2, 2, kCell + 5, 9);
      Box(kCell + 0, 8, kCell + 5, 9);
      Box(2 * kCell + 1, 2, 2 * kCell + 4, 9);
      Box(2 * kCell + 0, 8, 2 * kCell + 5, 9);
      Box(3 * kCell + 0, 2, 3 * kCell + 3, 9);
      Box(3 * kCell + 0, 8, 3 * kCell + 5, 9);
      Box(4 * kCell + 0, 5, 4 * kCell + 5, 9);
      Box(5 * kCell + 2, 0, 5 * kCell + 3, 1);
    });
  }
  // Distances for an MSDF block in every cell: 0.5 on the block's edge,
  // rising by 1/4 a texel inwards (a range of 4), the same in all channels.
  static CValue DistanceAtlas() {
    return SpriteOf(CELLS * kCell, 16, [] {
      for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < CELLS * kCell; ++x) {
          const double cx = x % kCell + 0.5, cy = y + 0.5;
          // Signed distance to the box 1..5 x 1..9 (positive inside).
          const double dx = std::min(cx - 1, 5 - cx), dy = std::min(cy - 1, 9 - cy);
          const double inside = std::min(dx, dy);
          const double outside = std::hypot(std::max(0.0, -dx), std::max(0.0, -dy));
          const double d = inside >= 0 ? inside : -outside;
          const int32_t v = int32_t(std::lround(255 * std::clamp(0.5 + d / 4, 0.0, 1.0)));
          CallBuiltin("draw_set_colour", {v | v << 8 | v << 16});
          Box(x, y, x, y);
        }
      }
    });
  }

  // The text built as a model and its first page drawn at (x, y) into a
  // clear surface, read back.
  std::vector<uint8_t> Draw(const char* text, double x, double y, bool twice = false) {
    Set("__text", text);
    const CValue model = text_fixture::RootedValue(
        "text_golden_model",
        CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_model.id), element_, CValue(text)}));
    const CValue surface = CallBuiltin("surface_create", {kWidth, kHeight});
    CallBuiltin("surface_set_target", {surface});
    CallBuiltin("draw_clear_alpha", {0, 0});
    CallBuiltin("matrix_set", {2, CallBuiltin("matrix_build", {x, y, 0, 0, 0, 0, 1, 1, 1})});
    CValue ignored;
    const CValue page(0), feather(1), draw(twice);
    RValue* args[] = {const_cast<RValue*>(&page.v), const_cast<RValue*>(&feather.v), const_cast<RValue*>(&draw.v)};
    qxl_Script___quill_class_model___submit(Script_Instance(model.Obj()), nullptr, &ignored.v, 3, args);
    CallBuiltin("matrix_set", {2, CallBuiltin("matrix_build_identity", {})});
    CallBuiltin("surface_reset_target", {});
    const std::vector<uint8_t> out = SurfacePixelsRGBA(surface.Int(), kWidth, kHeight);
    CallBuiltin("surface_free", {surface});
    qxl_Script___quill_class_model___flush(Script_Instance(model.Obj()), nullptr, &ignored.v, 0, nullptr);
    return out;
  }
  static void Expect(const char* name, const std::vector<uint8_t>& image) {
    ExpectGoldenImage(std::string(TEXTLIB_TEST_SOURCE_DIR) + "/layout/golden/", name, image, kWidth, kHeight, 2);
  }
  // How many pixels of the image are not clear.
  static int32_t Covered(const std::vector<uint8_t>& image) {
    int32_t n = 0;
    for (size_t i = 3; i < image.size(); i += 4) n += image[i] > 0;
    return n;
  }

  TextDeviceScope device_;
};

TEST_F(TextGoldenTest, LatinInEachAlignment) {
  UseAtlas(Atlas(), CValue());
  Set("__wrap_apply", true);
  Set("__wrap_max_width", 40);
  const struct {
    const char* name;
    const char* text;
    double x;
  } cases[] = {
      {"latin_left", "ab cde\nf gh", 2},
      {"latin_centre", "[fa_center]ab cde\nf gh", 32},
      {"latin_right", "[fa_right]ab cde\nf gh", 62},
      {"latin_justified", "[fa_justify]ab c d ef g h ij", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> image = Draw(c.text, c.x, 2);
    EXPECT_GT(Covered(image), 100);
    Expect(c.name, image);
  }
}

TEST_F(TextGoldenTest, JoinedArabicAndThaiMarks) {
  UseAtlas(Atlas(), CValue());
  // Beh, yeh, teh: initial, medial and final forms, right to left.
  Expect("arabic_joined", Draw("\xD8\xA8\xD9\x8A\xD8\xAA \xD8\xA8", 4, 4));
  // Ko kai with mai ek, and sara i over a base.
  Expect("thai_marks", Draw("\xE0\xB8\x81\xE0\xB9\x88\xE0\xB8\x81\xE0\xB8\xB4", 4, 8));
}

TEST_F(TextGoldenTest, AStillSprite) {
  UseAtlas(Atlas(), CValue());
  const CValue icon = SpriteOf(12, 12, [] {
    CallBuiltin("draw_set_colour", {0x00FFFF});
    Box(0, 0, 11, 11);
    CallBuiltin("draw_set_colour", {0xFF0000});
    Box(3, 3, 8, 8);
  });
  g_icon = icon.Int();
  Expect("sprite_still", Draw("a[spr_icon,0,0]b", 4, 4));
}

TEST_F(TextGoldenTest, AnMsdfLineAndItsSecondDraw) {
  UseAtlas(DistanceAtlas(), CValue(4));
  const std::vector<uint8_t> once = Draw("\xD8\xA8\xD9\x8A\xD8\xAA ab", 4, 4);
  const std::vector<uint8_t> twice = Draw("\xD8\xA8\xD9\x8A\xD8\xAA ab", 4, 4, true);
  EXPECT_GT(Covered(once), 100);
  Expect("msdf_line", once);
  Expect("msdf_line_second_draw", twice);
}

}  // namespace

}  // namespace text_golden_test
