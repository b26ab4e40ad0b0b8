// Duplicates and deletion: what a duplicate owns and what it shares, the
// name checks, deletion once and twice, a sprite held by a font and its
// duplicate, and the retired combining call.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "tests/scriptlibs/text/fonts/font_fixture.h"

namespace font_copies_test {

using fonts_fixture::SetMember;

// Builds two-glyph fonts with known cell values, runs the duplicate and delete scripts on them,
// then reads back the records, the font map and the recorded sprite deletions. To tell owned data
// from shared data, a test writes through the copy and reads through the source. Handles needed
// after a deletion are taken before it, because the font can no longer be found by name then.
class FontCopiesTest : public FontsTest {
 protected:
  // A font of 'A' and the space, its cells numbered by property.
  static CValue Font2(const char* name) {
    const CValue font = NewFont(name, 2);
    const CValue grid = Member(font, "__glyph_data_grid");
    for (int32_t column = 0; column < 2; ++column) {
      CallBuiltin("ds_map_set", {Member(font, "__glyphs_map"), column == 0 ? 'A' : ' ', column});
      // Column 0 holds p and column 1 holds 10 + p, so the expected value follows from the cell's
      // place: property 8 of column 1 is 18.
      for (int32_t p = 0; p < FONT_GLYPH_PROPERTY_COUNT; ++p)
        CallBuiltin("ds_grid_set", {grid, column, p, 10 * column + p});
    }
    return font;
  }
  // The newline and space at the end are part of the expected text, since the whole error string
  // is compared.
  static std::string Fatal(const std::string& text) { return "Quill:\n" + text + "\n "; }
};

namespace {

TEST_F(FontCopiesTest, ADuplicateOwnsItsGlyphsAndSharesItsKerning) {
  const CValue source = Font2("src");
  SetMember(source, "__msdf", true);
  SetMember(source, "__msdf_pxrange", 4);
  SetMember(source, "__scale", 2);
  SetMember(source, "__height", 16);
  SetMember(source, "__style_bold", "src_bold");
  Run(qxl_Script_quill_font_duplicate, {"src", "copy"});
  const CValue copy = Font("copy");
  ASSERT_TRUE(copy.Obj() != nullptr);
  EXPECT_NE(copy.Obj(), source.Obj());
  EXPECT_EQ(Member(copy, "__name"), CValue("copy"));
  EXPECT_TRUE(Member(copy, "__runtime") == Member(source, "__runtime"));
  // Equal __kerning_map values mean that both records hold the same map handle; the write through
  // the copy below confirms it.
  for (const char* member : {"__msdf", "__msdf_pxrange", "__scale", "__height", "__style_bold", "__kerning_map"})
    EXPECT_TRUE(Member(copy, member) == Member(source, member)) << member;
  EXPECT_EQ(Width(copy), 2);
  EXPECT_EQ(Cell(copy, 1, FONT_GLYPH_ADVANCE).Real(), 18.0);

  // The grid and map are the copy's own; the kerning map is the source's.
  CallBuiltin("ds_grid_set", {Member(copy, "__glyph_data_grid"), 0, int32_t(FONT_GLYPH_WIDTH), 99});
  CallBuiltin("ds_map_set", {Member(copy, "__glyphs_map"), 'Z', 0});
  // Still the 5 that Font2 stored, although the copy's cell now holds 99.
  EXPECT_EQ(Cell(source, 0, FONT_GLYPH_WIDTH).Real(), 5.0);
  EXPECT_TRUE(Glyph(source, 'Z').IsUndefined());
  // The key is written as a plain integer and read back as an Int64, so the lookup has to match on
  // the number and not on the kind.
  CallBuiltin("ds_map_set", {Member(copy, "__kerning_map"), 7, -1});
  EXPECT_EQ(Kerning(source, 7).Real(), -1.0);
}

// Copying a font onto its own name is refused as a name already taken, just like copying onto
// another font.
TEST_F(FontCopiesTest, NamesAreChecked) {
  Font2("src");
  Font2("other");
  struct Case {
    const char* source;
    const char* name;
    std::string message;
  } cases[] = {
      {"src", "other", Fatal("Font \"other\" already exists")},
      {"src", "src", Fatal("Font \"src\" already exists")},
      {"missing", "new", Fatal("Font \"missing\" not recognised")},
  };
  for (const Case& c : cases) {
    // A refused call must leave the size of the font map unchanged, so that no partly made entry
    // stays registered.
    const CValue before = CallBuiltin("ds_map_size", {FontMap()});
    EXPECT_EQ(ErrorOf(qxl_Script_quill_font_duplicate, {c.source, c.name}), c.message);
    EXPECT_EQ(CallBuiltin("ds_map_size", {FontMap()}), before);
  }
  // A deleted font's name is free again.
  Run(qxl_Script_quill_font_delete, {"other"});
  EXPECT_EQ(ErrorOf(qxl_Script_quill_font_duplicate, {"src", "other"}), "(no error)");
  EXPECT_TRUE(Registered("other"));
}

TEST_F(FontCopiesTest, DeletingTwiceDoesNothingTheSecondTime) {
  const CValue font = Font2("gone");
  // Taken while the font is still registered; ds_exists then shows whether the deletion freed the
  // grid itself and not just the map entry.
  const CValue grid = Member(font, "__glyph_data_grid");
  ASSERT_TRUE(CallBuiltin("ds_exists", {grid, 5}).Bool());  // 5: a grid
  Run(qxl_Script_quill_font_delete, {"gone"});
  EXPECT_FALSE(Registered("gone"));
  EXPECT_FALSE(CallBuiltin("ds_exists", {grid, 5}).Bool());
  EXPECT_EQ(ErrorOf(qxl_Script_quill_font_delete, {"gone"}), "(no error)");
  EXPECT_TRUE(fonts_fixture::g_project.deletedSprites.empty());  // no sprite of its own
}

TEST_F(FontCopiesTest, ABakedFontsSpriteGoesWithItsLastHolder) {
  const CValue baked = Font2("baked");
  // The fake sprite_delete records the index without looking it up, so 5 needs no sprite in the
  // project.
  SetMember(baked, "__source_sprite", 5);
  Run(qxl_Script_quill_font_duplicate, {"baked", "twin"});
  EXPECT_EQ(Member(Font("twin"), "__source_sprite").Real(), 5.0);
  Run(qxl_Script_quill_font_delete, {"baked"});
  // The twin still holds sprite 5, so deleting the first font must not delete it.
  EXPECT_TRUE(fonts_fixture::g_project.deletedSprites.empty());
  Run(qxl_Script_quill_font_delete, {"twin"});
  // Comparing the whole list would also catch the same sprite being deleted twice.
  EXPECT_EQ(fonts_fixture::g_project.deletedSprites, std::vector<int32_t>{5});
}

TEST_F(FontCopiesTest, CombiningWasRetired) {
  EXPECT_EQ(ErrorOf(qxl_Script_quill_font_combine, {"a", "b"}),
            Fatal("quill_font_combine() has been removed. Please use the font collaging functions "
                  "instead:\nquill_super_create()\nquill_super_copy_all()\netc."));
}

}  // namespace

}  // namespace font_copies_test
