// The parser's set-up, finish and character loop: the rows and records an
// empty text gets, the start-up colour and record count, the final scale
// flush, the two fatal errors of the set-up, the characters the loop drops
// or turns into fixed rows, UTF-8 with its unchecked bytes, the missing
// glyph fallbacks, kerning and the overall-direction pre-scan.
#include <string>
#include <vector>

#include "tests/scriptlibs/text/text_fixture.h"

namespace parser_input_test {

namespace {

using ParserInputTest = TextBuildTest;
using text_fixture::kFontHeight;
using text_fixture::kSpaceWidth;

// Build returns undefined and leaves one row: code 0, with the overall direction in its bidi
// field. Its control count of 3 says that the font, alignment and colour records all come before
// it.
TEST_F(ParserInputTest, AnEmptyTextIsTheEndRowAfterTheThreeStartRecords) {
  struct Case {
    const char* what;
    CValue hint;
    double bidi;
  };
  const Case cases[] = {
      {"no hint: the scan finds nothing strong", CValue(), 4},
      {"the state asked for right to left", CValue(6), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An undefined hint leaves the choice to the pre-scan, which falls back to 4. A hint of 6
    // reaches the end row unchanged.
    Set("__bidi_hint", c.hint);
    EXPECT_TRUE(Build("").IsUndefined());
    EXPECT_EQ(GlyphCount(), 1);
    EXPECT_EQ(Glyph(0, GLYPH_UNICODE).Real(), 0);
    EXPECT_EQ(Glyph(0, GLYPH_BIDI).Real(), c.bidi);
    EXPECT_EQ(Glyph(0, GLYPH_CONTROL_COUNT).Real(), 3);
    const auto records = Records();
    // An assertion, because the lines below index records 0 to 2 and must not run with fewer.
    ASSERT_EQ(ControlCount(), 3);
    EXPECT_EQ(records[0].kind, CONTROL_FONT);
    EXPECT_STREQ(records[0].value.Text(), "F");
    EXPECT_EQ(records[1].kind, CONTROL_HALIGN);
    EXPECT_EQ(records[1].value.Real(), 0);
    EXPECT_EQ(records[2].kind, CONTROL_COLOUR);
    EXPECT_EQ(records[2].value.Int64Value(), 0xFFFFFFFF);
  }
  EXPECT_EQ(Model("__valign").Real(), 0) << "the element's starting vertical alignment";
  EXPECT_FALSE(Model("__has_r2l").Bool());
}

TEST_F(ParserInputTest, TheStartingColourGetsFullAlphaAndTheFirstGlyphFollowsThreeRecords) {
  Set("__starting_colour", 0x0000FF);
  Build("Ab");
  // The colour is 0x0000FF with 0xFF put in the top byte. It is read as a 64-bit number, since in
  // a signed 32-bit one the top bit would make it negative.
  EXPECT_EQ(Records()[2].value.Int64Value(), 0xFF0000FF);
  EXPECT_EQ(Glyph(0, GLYPH_CONTROL_COUNT).Real(), 3);
  // The control count is a running total, not a number per glyph: no tag stands between A and b,
  // so both rows say 3.
  EXPECT_EQ(Glyph(1, GLYPH_CONTROL_COUNT).Real(), 3);
}

TEST_F(ParserInputTest, APreScaleMultipliesFieldsTwoToNineOfEveryRowButTheEndRow) {
  Build("A B");
  // The unscaled fields are copied out as numbers, because the second build writes its rows over
  // the first ones.
  std::vector<std::vector<double>> plain;
  for (int32_t row = 0; row < GlyphCount(); ++row) {
    plain.emplace_back();
    for (int32_t field = 0; field < QUILL_GLYPH_FIELDS; ++field) plain.back().push_back(Glyph(row, field).Real());
  }
  Set("__pre_scale", 2);
  Build("A B");
  // Three characters and the end row.
  ASSERT_EQ(GlyphCount(), 4);
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t field = 0; field < QUILL_GLYPH_FIELDS; ++field) {
      SCOPED_TRACE(std::to_string(row) + "/" + std::to_string(field));
      // For the B in row 2, field 7 goes from 8 to 16, while field 10, outside the range, stays
      // 100. Doubling is exact in floating point, so plain equality is enough.
      const double factor = field >= GLYPH_X && field <= GLYPH_SCALE ? 2 : 1;
      EXPECT_EQ(Glyph(row, field).Real(), plain[size_t(row)][size_t(field)] * factor);
    }
  }
  for (int32_t field = GLYPH_X; field <= GLYPH_LEFT_OFFSET; ++field) EXPECT_EQ(Glyph(3, field).Real(), 0);
}

// The two checks run in this order: the space is looked up in the starting font, so a font must be
// set first. The space is required because blank rows take their measures from it.
TEST_F(ParserInputTest, TheSetUpStopsWithoutAFontOrWithoutASpace) {
  Set("__starting_font", CValue());
  EXPECT_EQ(BuildError("A"),
            "Quill:\nThe default font has not been set\nCheck that you've added fonts to Quill (quill_font_add() / "
            "quill_font_add_from_sprite() etc.)\n ");
  Set("__starting_font", "NoSpace");
  EXPECT_EQ(BuildError("A"), "Quill:\nThe space character is missing from font definition for \"NoSpace\"\n ");
}

TEST_F(ParserInputTest, CharactersBecomeFontRowsFixedRowsOrNothing) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<double> codes;
  };
  // The literal is split before "A" because a hex escape takes every hex digit that follows: \x1FA
  // would be one escape. For the lone lead byte, 0xC3 keeps its low five bits, 3, which gives 3 *
  // 64 = 192, and the terminator adds 0. The ellipsis becomes 63, the question mark.
  const Case cases[] = {
      {"a carriage return leaves nothing", "A\r\nB", {'A', 10, 'B'}},
      {"other control characters neither",
       "\x01\x08\x0B\x1F"
       "A",
       {'A'}},
      {"tab, space, no-break and zero-width spaces", "\t \xC2\xA0\xE2\x80\x8B", {9, 32, 160, 8203}},
      {"a two-byte character", "\xC3\xA9", {233}},
      {"a lone lead byte last takes the terminator", "A\xC3", {'A', 192}},
      {"#, and the ellipsis the font lacks, are ordinary", "#\xE2\x80\xA6", {'#', 63}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.text.c_str());
    // Codes() leaves out the end row, so no expected list ends in 0.
    EXPECT_EQ(Codes(), c.codes);
  }
}

TEST_F(ParserInputTest, FixedRowsTakeTheSpaceWidthAndLineHeightOfTheFont) {
  Build("\n\t \xC2\xA0\xE2\x80\x8B");
  struct Row {
    double bidi, width, separation;
  };
  // In text order: newline, tab, space, no-break space, zero-width space. A tab is four spaces
  // wide, and separation equals width in each row, so the newline and the zero-width space advance
  // nothing.
  const Row rows[] = {
      {2, 0, 0}, {0, 4 * kSpaceWidth, 4 * kSpaceWidth}, {0, kSpaceWidth, kSpaceWidth}, {1, kSpaceWidth, kSpaceWidth},
      {0, 0, 0},
  };
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Glyph(i, GLYPH_BIDI).Real(), rows[i].bidi);
    EXPECT_EQ(Glyph(i, GLYPH_WIDTH).Real(), rows[i].width);
    EXPECT_EQ(Glyph(i, GLYPH_SEPARATION).Real(), rows[i].separation);
    // The height does not depend on the width: the two rows of width 0 are as tall as the others.
    EXPECT_EQ(Glyph(i, GLYPH_HEIGHT).Real(), kFontHeight);
    EXPECT_EQ(Glyph(i, GLYPH_FONT_HEIGHT).Real(), kFontHeight);
    EXPECT_EQ(Glyph(i, GLYPH_X).Real(), 0);
    EXPECT_EQ(Glyph(i, GLYPH_LEFT_OFFSET).Real(), 0);
  }
}

TEST_F(ParserInputTest, AFontRowCopiesTheFontsEighteenFields) {
  Build("B");
  // The position in the list is the field number, so fields 2 to 9, the ones a pre-scale
  // multiplies, are 1, 2, 6, 10, 12, 8, 0.5 and 1. The control count is not among these 18: it
  // would be 3 here.
  const double expected[18] = {'B', 4, 1, 2, 6, 10, 12, 8, 0.5, 1, 100, 0.25, 0.5, 0.125, 0.375, 0, 0, 0};
  for (int32_t field = 0; field < 18; ++field) EXPECT_EQ(Glyph(0, field).Real(), expected[field]) << field;
}

// The fallback has two steps. A missing character is logged and replaced by code 63; if the font
// lacks that too, a second line is logged and no row is written. The A after it shows that parsing
// goes on either way.
TEST_F(ParserInputTest, AMissingCharacterFallsBackToTheQuestionMarkOrToNothing) {
  Build(
      "\xE2\x82\xAC"
      "A");
  EXPECT_EQ(Codes(), (std::vector<double>{63, 'A'}));
  EXPECT_EQ(Log(), "Quill: Couldn't find glyph data for character code 8364 (\xE2\x82\xAC) in font \"F\"\n");

  // Emptied so that the comparison below sees the messages of the second build alone.
  log_.Clear();
  Set("__starting_font", "NoQ");
  Build(
      "\xE2\x82\xAC"
      "A");
  EXPECT_EQ(Codes(), (std::vector<double>{'A'}));
  EXPECT_EQ(Log(),
            "Quill: Couldn't find glyph data for character code 8364 (\xE2\x82\xAC) in font \"NoQ\"\n"
            "Quill: Couldn't find \"missing character\" glyph data, character code 63 (?) in font \"NoQ\"\n");
}

TEST_F(ParserInputTest, KerningAdjustsTheAdvanceOfTheGlyphBefore) {
  struct Case {
    const char* text;
    double firstSeparation;
  };
  // The pair A, V has a kerning of -2, which goes into the row of the A once the V is read: 8 - 2
  // = 6. The reverse order has no pair, and a space in between separates the two letters.
  const Case cases[] = {{"AV", 8 - 2}, {"VA", 8}, {"A V", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Build(c.text);
    EXPECT_EQ(Glyph(0, GLYPH_SEPARATION).Real(), c.firstSeparation);
  }
  // Before the first row no pair applies, whatever the map holds for "no glyph".
  const CValue font = CallBuiltin("ds_map_find_value", {Run(qxl_Script___quill_get_font_data_map), "F"});
  // This entry pairs code 0 with V and asks for 50. Applied to the first glyph it would have to
  // adjust a row before row 0.
  CallBuiltin("ds_map_set",
              {text_fixture::MemberOf(font, "__kerning_map"), TextFonts_KerningKey(CValue(0), CValue('V')), 50});
  EXPECT_EQ(MessageOf([&] { Build("V"); }), "(no error)");
  EXPECT_EQ(Glyph(0, GLYPH_SEPARATION).Real(), 8);
}

TEST_F(ParserInputTest, ThePreScanTakesTheFirstStrongCharacterOutsideTags) {
  // Digits as neutral as the space, so that only the letters decide.
  const CValue bidi = text_fixture::MemberOf(Run(qxl_Script___quill_get_glyph_data), "__bidi_map");
  for (int32_t digit = '0'; digit <= '9'; ++digit) CallBuiltin("ds_map_set", {bidi, digit, 1});
  struct Case {
    const char* what;
    const char* text;
    bool ignoreTags;
    double overall;
  };
  // In "1 \xD7\x90 A" the digit and the space are passed over and the Hebrew letter decides,
  // giving 6; the later A no longer counts. A text with no strong character ends at 4. With tags
  // ignored, the w of "[wave]" is the first strong character.
  const Case cases[] = {
      {"a tag of Latin letters, then Hebrew", "[wave]\xD7\x90\xD7\x91", false, 6},
      {"digits and spaces", "12 34", false, 4},
      {"Hebrew, then Latin", "1 \xD7\x90 A", false, 6},
      {"after [[ the scan goes on", "[[\xD7\x90", false, 6},
      {"with tags ignored the tag's letters count", "[wave]\xD7\x90", true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set("__ignore_command_tags", c.ignoreTags);
    Build(c.text);
    EXPECT_EQ(text_fixture::MemberOf(State(), "__overall_bidi").Real(), c.overall);
    EXPECT_EQ(Glyph(GlyphCount() - 1, GLYPH_BIDI).Real(), c.overall) << "the end row";
  }
  // A decided direction is kept without a scan.
  Set("__ignore_command_tags", false);
  // A scan of this Hebrew letter would give 6, so a result of 4 can only come from the hint.
  Set("__bidi_hint", 4);
  Build("\xD7\x90");
  EXPECT_EQ(text_fixture::MemberOf(State(), "__overall_bidi").Real(), 4);
}

TEST_F(ParserInputTest, AStateThatSaysRightToLeftMarksTheModel) {
  // The shaping step sets these; the finish derives the direction flag.
  text_fixture::ResetModel(model_);
  // The text below is one Latin letter, so nothing but this flag can lead to __has_r2l.
  text_fixture::SetMember(model_, "__has_hebrew", true);
  // The parser script is called directly instead of through Build, so the test has to hand the
  // state its element and keep the flag set after the reset.
  text_fixture::SetMember(State(), "__element", element_);
  Set("__text", "A");
  CValue result;
  qxl_Script___quill_gen_2_parser(Script_Instance(model_.Obj()), nullptr, &result.v, 0, nullptr);
  EXPECT_TRUE(Model("__has_r2l").Bool());
}

TEST_F(ParserInputTest, TheGridsGrowForTheTextAndRowsNeverLeaveThem) {
  const std::string text(3000, 'A');
  // Grid calls report a bad index on the debug console, so the capture has to be in place before
  // the build.
  CConsoleCapture grids(PlatformConsole::Debug);
  Build(text.c_str());
  EXPECT_EQ(GlyphCount(), 3001);
  // 3000 letters and the end row fill 3001 columns, and at least one more must be spare. The
  // heights checked next must survive the growth, as they hold the fields of a row.
  EXPECT_GE(CallBuiltin("ds_grid_width", {text_fixture::MemberOf(State(), "__glyph_grid")}).Real(), 3002);
  EXPECT_EQ(CallBuiltin("ds_grid_height", {text_fixture::MemberOf(State(), "__word_grid")}).Real(), 6);
  EXPECT_EQ(CallBuiltin("ds_grid_height", {text_fixture::MemberOf(State(), "__vbuff_pos_grid")}).Real(), 4);
  EXPECT_EQ(grids.Text().find("out of bounds"), std::string::npos) << grids.Text();
}

}  // namespace

}  // namespace parser_input_test
