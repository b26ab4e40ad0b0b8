// Glyph properties: one glyph or every glyph, the space's paired sizes and
// the font height kept in step, the getter's reading of its character, and
// the errors (an unknown character, a property outside the grid, the
// every-glyph form on a font without a space).
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "tests/scriptlibs/text/fonts/font_fixture.h"

namespace glyph_properties_test {

class GlyphPropertiesTest : public FontsTest {
 protected:
  // Column i for codes[i]: width 5 + i, height 10 + i, font height 10,
  // advance 6 + i.
  static CValue FontOf(const char* name, const std::vector<int32_t>& codes) {
    const CValue font = NewFont(name, int32_t(codes.size()));
    const CValue grid = Member(font, "__glyph_data_grid");
    for (size_t i = 0; i < codes.size(); ++i) {
      const int32_t c = int32_t(i);
      CallBuiltin("ds_map_set", {Member(font, "__glyphs_map"), codes[i], c});
      for (const auto& [p, v] : {std::pair<QuillGlyphProperty, int32_t>{FONT_GLYPH_WIDTH, 5 + c},
                                 {FONT_GLYPH_HEIGHT, 10 + c},
                                 {FONT_GLYPH_FONT_HEIGHT, 10},
                                 {FONT_GLYPH_ADVANCE, 6 + c}})
        CallBuiltin("ds_grid_set", {grid, c, int32_t(p), v});
    }
    return font;
  }
  static CValue Set(const std::vector<CValue>& args) { return Run(qxl_Script_quill_glyph_set, args); }
  static CValue Get(const std::vector<CValue>& args) { return Run(qxl_Script_quill_glyph_get, args); }
  static std::string Fatal(const std::string& text) { return "Quill:\n" + text + "\n "; }
};

namespace {

TEST_F(GlyphPropertiesTest, OneGlyph) {
  const CValue font = FontOf("f", {'a', ' ', 'b'});
  // Not the space: that cell only, and the value comes back.
  EXPECT_EQ(Set({"f", "a", int32_t(FONT_GLYPH_WIDTH), 9}).Real(), 9.0);
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_WIDTH).Real(), 9.0);
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_ADVANCE).Real(), 6.0);
  Set({"f", "bee", int32_t(FONT_GLYPH_FONT_HEIGHT), 30});
  EXPECT_EQ(Cell(font, 2, FONT_GLYPH_FONT_HEIGHT).Real(), 30.0);
  EXPECT_EQ(Member(font, "__height").Real(), 0.0);

  // The space's height: its font height, every column's and the font's.
  EXPECT_EQ(Set({"f", 32, 6.0, 20}).Real(), 20.0);
  for (int32_t column = 0; column < 3; ++column) EXPECT_EQ(Cell(font, column, FONT_GLYPH_FONT_HEIGHT).Real(), 20.0);
  EXPECT_EQ(Member(font, "__height").Real(), 20.0);
  // The space's advance, relative: its width follows.
  EXPECT_EQ(Set({"f", " ", int32_t(FONT_GLYPH_ADVANCE), 3, true}).Real(), 10.0);
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_WIDTH).Real(), 10.0);
  // Strings join when relative.
  Set({"f", "a", int32_t(FONT_GLYPH_CHARACTER), "x"});
  EXPECT_EQ(Set({"f", "a", int32_t(FONT_GLYPH_CHARACTER), "y", true}), CValue("xy"));
}

TEST_F(GlyphPropertiesTest, EveryGlyph) {
  const CValue font = FontOf("f", {'a', ' ', 'b'});
  EXPECT_TRUE(Set({"f", "all", int32_t(FONT_GLYPH_HEIGHT), 2, true}).IsUndefined());
  for (int32_t column = 0; column < 3; ++column) {
    EXPECT_EQ(Cell(font, column, FONT_GLYPH_HEIGHT).Real(), 12.0 + column) << column;
    EXPECT_EQ(Cell(font, column, FONT_GLYPH_FONT_HEIGHT).Real(), 13.0) << column;
  }
  EXPECT_EQ(Member(font, "__height").Real(), 13.0);

  Set({"f", -3, int32_t(FONT_GLYPH_ADVANCE), 7});
  for (int32_t column = 0; column < 3; ++column) EXPECT_EQ(Cell(font, column, FONT_GLYPH_ADVANCE).Real(), 7.0);
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_WIDTH).Real(), 7.0);
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_WIDTH).Real(), 5.0);
  EXPECT_EQ(Member(font, "__height").Real(), 13.0);

  // Without a space the row is written, then the error.
  const CValue bare = FontOf("bare", {'a', 'b'});
  EXPECT_EQ(ErrorOf(qxl_Script_quill_glyph_set, {"bare", "all", int32_t(FONT_GLYPH_ADVANCE), 4}),
            Fatal("Space character not found for font \"bare\""));
  EXPECT_EQ(Cell(bare, 1, FONT_GLYPH_ADVANCE).Real(), 4.0);
}

TEST_F(GlyphPropertiesTest, TheGetterHasNoEveryGlyphForm) {
  FontOf("f", {'a', ' '});
  EXPECT_EQ(Get({"f", "all", int32_t(FONT_GLYPH_WIDTH)}).Real(), 5.0);  // "a"
  EXPECT_EQ(Get({"f", 32, 8.9}).Real(), 7.0);                           // property truncated to 8
  EXPECT_EQ(ErrorOf(qxl_Script_quill_glyph_get, {"f", -3, int32_t(FONT_GLYPH_WIDTH)}),
            Fatal("Character \"-3\" not found for font \"f\""));
  EXPECT_EQ(ErrorOf(qxl_Script_quill_glyph_set, {"f", "z", int32_t(FONT_GLYPH_WIDTH), 1}),
            Fatal("Character \"z\" not found for font \"f\""));
  EXPECT_EQ(ErrorOf(qxl_Script_quill_glyph_get, {"none", "a", 1}), Fatal("Font \"none\" not recognised"));
}

TEST_F(GlyphPropertiesTest, APropertyOutsideTheGridIsNotWritten) {
  const CValue font = FontOf("f", {'a', ' '});
  const CValue grid = Member(font, "__glyph_data_grid");
  CConsoleCapture debug(PlatformConsole::Debug);
  Set({"f", "a", 19, 1});
  EXPECT_NE(debug.Text().find("index out of bounds writing [0,19] - size is [2,19]"), std::string::npos)
      << debug.Text();
  EXPECT_EQ(CallBuiltin("ds_grid_height", {grid}).Real(), 19.0);
  EXPECT_TRUE(Get({"f", "a", 19}).IsUndefined());
  Set({"f", "all", 19, 1});  // the clipped region holds no cell
  EXPECT_EQ(CallBuiltin("ds_grid_height", {grid}).Real(), 19.0);
}

}  // namespace

}  // namespace glyph_properties_test
