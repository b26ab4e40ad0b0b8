// Built models drawn by the GL device with the library's text shaders and
// compared with golden images: Latin aligned left, centred, right and
// justified; joined Arabic; Thai marks; a still in-line sprite; an MSDF
// line drawn twice. Font F draws from a small atlas of cells (a block, the
// joined Arabic forms with their connectors, a Thai base and a mark), an
// MSDF atlas of distances for the MSDF line. These run only under
// ENGINE_GPU=gl (their own ctest entry); on the recording device they skip.
// Each draw sends the element's neutral uniforms: these are the plain-text
// images that every effect is compared with.
#include <string>
#include <vector>

#include "tests/scriptlibs/text/text_golden_fixture.h"

namespace text_golden_test {

namespace {

using text_golden_fixture::Atlas;
using text_golden_fixture::Box;
using text_golden_fixture::DistanceAtlas;
using text_golden_fixture::g_icon;
using text_golden_fixture::SpriteOf;
using text_golden_fixture::UseAtlas;

class TextGoldenTest : public text_golden_fixture::TextGoldenFixture {
 protected:
  static constexpr int32_t kWidth = 64, kHeight = 40;

  std::vector<uint8_t> Draw(const char* text, double x, double y, bool twice = false) {
    return DrawSized(text, kWidth, kHeight, x, y, twice);
  }
  static void Expect(const char* name, const std::vector<uint8_t>& image) {
    ExpectGoldenImage(std::string(TEXTLIB_TEST_SOURCE_DIR) + "/layout/golden/", name, image, kWidth, kHeight, 2);
  }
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
