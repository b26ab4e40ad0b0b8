// Superfonts: columns appended after the blank first one, the overwrite
// flag, glyph ranges of every kind in argument order, deleted glyphs coming
// back in new columns, the height rules of the two copy calls, clearing,
// the kind and range checks, and ranges walked only over real code points.
#include <chrono>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "tests/scriptlibs/text/fonts/font_fixture.h"

namespace superfonts_test {

using fonts_fixture::SetMember;

// Each test builds small fonts with Source, makes an empty superfont with Super, copies glyphs in,
// then reads the result from three places: the glyph map (code to column), the grid's width, and
// single cells. A superfont's glyphs start at column 1, behind a blank column 0. Source fonts have
// no blank column, so their first glyph is in column 0.
class SuperfontsTest : public FontsTest {
 protected:
  // A standard font of the codes, each cell tagged base + property, and the
  // given height.
  static CValue Source(const char* name, const std::vector<int32_t>& codes, double base, double height) {
    const CValue font = NewFont(name, int32_t(codes.size()));
    const CValue grid = Member(font, "__glyph_data_grid");
    // The map entry and the column must agree, since a glyph is found by looking up its code and
    // reading that column. Tagged cells show where a copied value came from: with base 100,
    // property 5 holds 105, and the same cell from a base 200 font holds 205.
    for (size_t i = 0; i < codes.size(); ++i) {
      CallBuiltin("ds_map_set", {Member(font, "__glyphs_map"), codes[i], int32_t(i)});
      for (int32_t p = 0; p < FONT_GLYPH_PROPERTY_COUNT; ++p)
        CallBuiltin("ds_grid_set", {grid, int32_t(i), p, base + p});
    }
    // Set on the record only. The grid's own font height cells keep their base + property tag, so
    // a real height found in a superfont's cells was written by the copy call.
    SetMember(font, "__height", height);
    return font;
  }
  static CValue Super(const char* name) {
    Run(qxl_Script_quill_super_create, {name});
    return Font(name);
  }
  static void Copy(const std::vector<CValue>& args) { Run(qxl_Script_quill_super_glyph_copy, args); }
  // Both ends are included: 'A' to 'F' gives six codes, 65 to 70.
  static std::vector<int32_t> Letters(char from, char to) {
    std::vector<int32_t> out;
    for (char c = from; c <= to; ++c) out.push_back(c);
    return out;
  }
  // The frame around the message of a raised error; comparing the whole string pins the trailing
  // newline and space too.
  static std::string Fatal(const std::string& text) { return "Quill:\n" + text + "\n "; }
  static CValue Range(double first, double last) { return fonts_fixture::Reals({first, last}); }
};

namespace {

TEST_F(SuperfontsTest, ANewSuperfontAndItsFirstGlyph) {
  const CValue super = Super("super");
  ASSERT_TRUE(super.Obj() != nullptr);
  EXPECT_EQ(Width(super), 1);
  // Undefined, not false: the kind is still open until the first copy settles it, which the last
  // check of this test sees as false.
  EXPECT_TRUE(Member(super, "__msdf").IsUndefined());
  EXPECT_TRUE(Member(super, "__superfont").Bool());
  EXPECT_TRUE(Member(super, "__runtime").Bool());
  for (int32_t p = 0; p < FONT_GLYPH_PROPERTY_COUNT; ++p) EXPECT_EQ(Cell(super, 0, QuillGlyphProperty(p)).Real(), 0.0);

  Source("src", {'A', 'B'}, 100, 20);
  Copy({"super", "src", false, 'B'});
  EXPECT_EQ(Width(super), 2);
  EXPECT_EQ(Glyph(super, 'B').Real(), 1.0);
  EXPECT_TRUE(Glyph(super, 'A').IsUndefined());
  // 108 is base 100 plus the advance's property index 8, so the cell arrived unchanged from the
  // source.
  EXPECT_EQ(Cell(super, 1, FONT_GLYPH_ADVANCE).Real(), 108.0);
  EXPECT_EQ(Member(super, "__msdf"), CValue(false));
}

TEST_F(SuperfontsTest, TheOverwriteFlagKeepsOrReplacesInPlace) {
  const CValue super = Super("super");
  Source("first", {'A'}, 100, 0);
  Source("second", {'A'}, 200, 0);
  Copy({"super", "first", false, 'A'});
  // An undefined flag counts as false: 'A' keeps the first font's 105 and gains no second column.
  Copy({"super", "second", CValue(), 'A'});
  EXPECT_EQ(Width(super), 2);
  EXPECT_EQ(Cell(super, 1, FONT_GLYPH_WIDTH).Real(), 105.0);
  Run(qxl_Script_quill_super_glyph_copy_all, {"super", "second", true});
  EXPECT_EQ(Width(super), 2);
  // 200 + 5, in the same column 1: overwriting rewrites the cells in place, so the width stays 2.
  EXPECT_EQ(Cell(super, 1, FONT_GLYPH_WIDTH).Real(), 205.0);
}

TEST_F(SuperfontsTest, RangesOfEveryKindInArgumentOrder) {
  std::vector<int32_t> codes = Letters('A', 'Z');
  for (int32_t c : {'a', 'b', 'c', '0'}) codes.push_back(c);
  Source("src", codes, 0, 0);
  const CValue super = Super("super");
  // A string gives one glyph per character, a number is a code (48 is '0'), and a two-element
  // array is a range with both ends included. That makes 3 + 1 + 6 = 10 glyphs in columns 1 to 10,
  // width 11.
  Copy({"super", "src", false, "abc", 48, Range(65, 70)});
  std::vector<int32_t> order = {'a', 'b', 'c', '0'};
  for (int32_t c : Letters('A', 'F')) order.push_back(c);
  EXPECT_EQ(Width(super), 1 + int32_t(order.size()));
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(Glyph(super, order[i]).Real(), double(i + 1)) << order[i];

  // Backwards, undefined and a struct copy nothing.
  const CValue other = Super("other");
  Copy({"other", "src", false, Range(70, 65), CValue(), CValue::NewStruct()});
  EXPECT_EQ(Width(other), 1);
  EXPECT_EQ(CallBuiltin("ds_map_size", {Member(other, "__glyphs_map")}).Real(), 0.0);

  // A range shorter than two elements: the language's index error.
  EXPECT_EQ(ErrorOf(qxl_Script_quill_super_glyph_copy, {"other", "src", false, fonts_fixture::Reals({65})}),
            "index out of bounds request 1 maximum size is 1");
}

TEST_F(SuperfontsTest, RangesAreWalkedOverRealCodePointsOnly) {
  // The three codes sit at the ends of what the ranges must reach: 0 and 5 in the first, 0x11FFFE
  // in the second.
  Source("src", {0, 5, 0x11FFFE}, 0, 0);
  const CValue super = Super("super");
  const auto start = std::chrono::steady_clock::now();
  // Stepping through 1e12 codes one at a time would far outlast the time limit below, so the
  // bounds have to be clamped before the walk.
  Copy({"super", "src", false, Range(-1e12, 5), Range(0x11FFF0, 1e12)});
  Run(qxl_Script_quill_super_glyph_delete, {"super", Range(6, 1e300)});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // The blank column plus three copied glyphs. The delete has already run, but it takes only the
  // map entry of 0x11FFFE and leaves its column.
  EXPECT_EQ(Width(super), 4);
  for (double code : {0.0, 5.0}) EXPECT_FALSE(Glyph(super, code).IsUndefined()) << code;
  EXPECT_TRUE(Glyph(super, 0x11FFFE).IsUndefined());
}

TEST_F(SuperfontsTest, ADeletedGlyphComesBackInANewColumn) {
  Source("src", {'A', 'B'}, 0, 9);
  const CValue super = Super("super");
  Copy({"super", "src", false, "AB"});
  // 'Q' was never in the font; deleting it is no error and changes nothing.
  Run(qxl_Script_quill_super_glyph_delete, {"super", 'A', "Q"});
  EXPECT_TRUE(Glyph(super, 'A').IsUndefined());
  EXPECT_EQ(Width(super), 3);
  Source("taller", {'A'}, 0, 14);
  Copy({"super", "taller", false, 'A'});
  // Column 1 stays behind without a map entry and is not reused, so the new 'A' goes after 'B',
  // which holds column 2.
  EXPECT_EQ(Glyph(super, 'A').Real(), 3.0);
  // Every column's font height is rewritten, the old 'A' column's too.
  for (int32_t column = 0; column < 4; ++column)
    EXPECT_EQ(Cell(super, column, FONT_GLYPH_FONT_HEIGHT).Real(), 14.0) << column;
  EXPECT_EQ(ErrorOf(qxl_Script_quill_super_glyph_delete, {"nowhere", 'A'}), Fatal("Font \"nowhere\" not found"));
}

// Copying chosen glyphs leaves the superfont's own height at 0 and writes the latest source's
// height into every column, so 20 turns to 12. Copying all sets the own height and keeps 20 when a
// 12-high source follows, and the columns get that 20.
TEST_F(SuperfontsTest, HeightsOfTheTwoCopyCalls) {
  Source("twenty", {'A'}, 0, 20);
  Source("twelve", {'B'}, 0, 12);
  const CValue chosen = Super("chosen");
  Copy({"chosen", "twenty", false, 'A'});
  EXPECT_EQ(Member(chosen, "__height").Real(), 0.0);
  for (int32_t column = 0; column < 2; ++column) EXPECT_EQ(Cell(chosen, column, FONT_GLYPH_FONT_HEIGHT).Real(), 20.0);
  Copy({"chosen", "twelve", false, 'B'});
  EXPECT_EQ(Member(chosen, "__height").Real(), 0.0);
  for (int32_t column = 0; column < 3; ++column) EXPECT_EQ(Cell(chosen, column, FONT_GLYPH_FONT_HEIGHT).Real(), 12.0);

  const CValue all = Super("all");
  Run(qxl_Script_quill_super_glyph_copy_all, {"all", "twenty", false});
  Run(qxl_Script_quill_super_glyph_copy_all, {"all", "twelve", false});
  EXPECT_EQ(Member(all, "__height").Real(), 20.0);
  for (int32_t column = 0; column < 3; ++column) EXPECT_EQ(Cell(all, column, FONT_GLYPH_FONT_HEIGHT).Real(), 20.0);
}

TEST_F(SuperfontsTest, AClearedSuperfontTakesTheOtherKind) {
  Source("plain", {'A'}, 0, 10);
  const CValue msdf = Source("sdf", {'B'}, 0, 10);
  // The source starts as a standard font; these two members alone make the copy checks treat it as
  // MSDF.
  SetMember(msdf, "__msdf", true);
  SetMember(msdf, "__msdf_pxrange", 6);
  const CValue super = Super("super");
  Copy({"super", "plain", false, 'A'});
  EXPECT_EQ(ErrorOf(qxl_Script_quill_super_glyph_copy, {"super", "sdf", false, 'B'}),
            Fatal("Cannot mix standard/sprite fonts with MSDF fonts (target is not an MSDF font)"));
  // Clearing empties the map, zeroes the height and reopens the choice of kind, so the source
  // refused just above is accepted below. The grid is not narrowed.
  Run(qxl_Script_quill_super_clear, {"super"});
  EXPECT_EQ(CallBuiltin("ds_map_size", {Member(super, "__glyphs_map")}).Real(), 0.0);
  EXPECT_EQ(Width(super), 2);
  EXPECT_EQ(Member(super, "__height").Real(), 0.0);
  Copy({"super", "sdf", false, 'B'});
  EXPECT_EQ(Member(super, "__msdf"), CValue(true));
  EXPECT_EQ(Member(super, "__msdf_pxrange").Real(), 6.0);
  EXPECT_EQ(Glyph(super, 'B').Real(), 2.0);  // after the column kept by the clear
  EXPECT_EQ(ErrorOf(qxl_Script_quill_super_clear, {"plain"}), Fatal("Cannot clear non-superfont fonts"));
}

TEST_F(SuperfontsTest, KindAndRangeChecksComeBeforeAnyCopy) {
  Source("plain", {'A'}, 0, 0);
  const auto sdf = [&](const char* name, CValue range) {
    const CValue font = Source(name, {'B'}, 0, 0);
    SetMember(font, "__msdf", true);
    SetMember(font, "__msdf_pxrange", range);
    return font;
  };
  sdf("sdf4", 4);
  sdf("sdf8", 8);
  sdf("sdf_unset", CValue());
  const CValue target = sdf("target", 4);
  // It has had no glyph copied in, so its kind is undefined, which is the first case's error.
  Super("empty");
  struct Case {
    const char* target;
    const char* source;
    std::string message;
  } cases[] = {
      {"target", "empty", "Cannot determine if the source font is an MSDF font. Please add glyphs to it"},
      {"target", "plain", "Cannot mix standard/sprite fonts with MSDF fonts (source is not an MSDF font)"},
      {"target", "sdf_unset", "Source font's MSDF pxrange must be defined before copying glyphs"},
      {"target", "sdf8", "MSDF font pxrange must match (target = 4 vs. source = 8)"},
      {"target", "missing", "Font \"missing\" not recognised"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(qxl_Script_quill_super_glyph_copy, {c.target, c.source, true, 'B'}), Fatal(c.message));
    EXPECT_EQ(ErrorOf(qxl_Script_quill_super_glyph_copy_all, {c.target, c.source, true}), Fatal(c.message));
    // Had the copy of all glyphs from "plain" gone ahead, its 'A' would have added a column and
    // made this 2.
    EXPECT_EQ(Width(target), 1) << c.source;
  }
  // A target whose range is unset takes the source's; a font that is not a
  // superfont takes glyphs like one.
  SetMember(target, "__msdf_pxrange", CValue());
  // The range is taken over even though no glyph is: 'B' already has its column and the flag is
  // false.
  Run(qxl_Script_quill_super_glyph_copy_all, {"target", "sdf8", false});
  EXPECT_EQ(Member(target, "__msdf_pxrange").Real(), 8.0);
  EXPECT_EQ(Width(target), 1);  // 'B' was there already
  Run(qxl_Script_quill_super_glyph_copy, {"plain", "plain", false, 'A'});
}

TEST_F(SuperfontsTest, AMissingGlyphIsReportedAndSkipped) {
  Source("src", {'B'}, 0, 0);
  const CValue super = Super("super");
  // 'A', code 65, is missing and comes first; the call logs it and goes on, and 'B' takes column 1
  // with no gap left for 'A'.
  Copy({"super", "src", false, "AB"});
  EXPECT_NE(Log().find("Quill: Warning! Glyph 65 (A) not found in source font"), std::string::npos) << Log();
  EXPECT_EQ(Width(super), 2);
  EXPECT_EQ(Glyph(super, 'B').Real(), 1.0);
}

}  // namespace

}  // namespace superfonts_test
