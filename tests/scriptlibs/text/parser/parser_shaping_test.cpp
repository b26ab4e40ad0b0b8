// Script shaping on the ordinary path: Arabic forms chosen by the letters
// around them (lam-alef as one ligature, marks looked through, the shadda
// raised over a lam), the Thai marks and vowels moved to their positioned
// variants, the script flags, and the fallback in a font without them.
// Every text ends right after the character that looks ahead, so the
// sanitized run shows no look-ahead passes the input.
#include <string>
#include <vector>

#include "tests/scriptlibs/text/text_fixture.h"

namespace parser_shaping_test {

namespace {

using Codes_t = std::vector<double>;

class ParserShapingTest : public TextBuildTest {};

TEST_F(ParserShapingTest, ArabicLettersTakeTheFormTheirNeighboursAskFor) {
  struct Case {
    const char* what;
    const char* text;
    Codes_t codes;
  };
  const Case cases[] = {
      {"a lone lam", "\u0644", {65245}},
      {"lam and alef: one ligature, the alef consumed", "\u0644\u0627", {65275}},
      {"each alef its own ligature", "\u0644\u0622 \u0644\u0623 \u0644\u0625", {65269, 32, 65271, 32, 65273}},
      {"a joined lam-alef ends the word", "\u0628\u0644\u0627", {65169, 65276}},
      // The ligature joins nothing after it, so the next letter starts afresh.
      {"the letter after a lam-alef", "\u0644\u0627\u0628", {65275, 65167}},
      {"a non-joining letter after a lam-alef", "\u0644\u0627\u062F", {65275, 65193}},
      {"beh beh", "\u0628\u0628", {65169, 65168}},
      {"a haraka keeps the joining", "\u0628\u064E\u0628", {65169, 1614, 65168}},
      {"marks before the end", "\u0628\u064E\u0650", {65167, 1614, 1616}},
      {"a space breaks the joining", "\u0628 \u0628", {65167, 32, 65167}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.text);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_TRUE(Model("__has_arabic").Bool());
    EXPECT_TRUE(Model("__has_r2l").Bool());
  }
}

TEST_F(ParserShapingTest, AShaddaRisesOverALamOnly) {
  const double y = 2;  // the fixture fonts' y offset
  struct Case {
    const char* text;
    double shaddaY;
  };
  const Case cases[] = {
      {"\u0644\u0651", y - 0.17 * text_fixture::kFontHeight},
      {"\u0628\u0644\u0651", y - 0.17 * text_fixture::kFontHeight},
      {"\u0628\u0651", y},
      {"\u0644\u064E\u0651", y},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Build(c.text);
    const int32_t shadda = GlyphCount() - 2;
    ASSERT_EQ(Glyph(shadda, GLYPH_UNICODE).Real(), 1617);
    EXPECT_DOUBLE_EQ(Glyph(shadda, GLYPH_Y).Real(), c.shaddaY);
    EXPECT_EQ(Glyph(shadda - 1, GLYPH_Y).Real(), y);
  }
}

TEST_F(ParserShapingTest, EachScriptSetsItsFlags) {
  struct Case {
    const char* text;
    bool arabic, hebrew, thai, devanagari, r2l;
  };
  const Case cases[] = {
      {"\u05D2", false, true, false, false, true},  {"\u0628", true, false, false, false, true},
      {"\u0E01", false, false, true, false, false}, {"\u0915", false, false, false, true, false},
      {"abc", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Build(c.text);
    EXPECT_EQ(Model("__has_arabic").Bool(), c.arabic);
    EXPECT_EQ(Model("__has_hebrew").Bool(), c.hebrew);
    EXPECT_EQ(Model("__has_thai").Bool(), c.thai);
    EXPECT_EQ(Model("__has_devanagari").Bool(), c.devanagari);
    EXPECT_EQ(Model("__has_r2l").Bool(), c.r2l);
  }
}

TEST_F(ParserShapingTest, ThaiMarksMoveToTheirPositionedVariants) {
  struct Case {
    const char* what;
    const char* text;
    Codes_t codes;
  };
  const Case cases[] = {
      {"tone on a tall base before sara am, which is consumed", "\u0E1B\u0E48\u0E33", {0xE1B, 63251, 63249, 3634}},
      {"tone on a tall base before nikhahit, which is consumed", "\u0E1B\u0E48\u0E4D", {0xE1B, 63251, 63249}},
      {"tone on a tall base", "\u0E1B\u0E48", {0xE1B, 63237}},
      {"tone on an ordinary base", "\u0E01\u0E48", {0xE01, 63242}},
      {"tone on an ordinary base before sara am", "\u0E01\u0E48\u0E33", {0xE01, 0xE48, 0xE33}},
      {"tone through a lower vowel", "\u0E01\u0E38\u0E48", {0xE01, 0xE38, 63242}},
      {"tone with nothing before it", "\u0E48", {0xE48}},
      {"sara ai maimalai on a tall base", "\u0E1B\u0E31", {0xE1B, 63248}},
      {"an upper vowel on an ordinary base", "\u0E01\u0E31", {0xE01, 0xE31}},
      {"a lower vowel under a descender", "\u0E0E\u0E38", {0xE0E, 63256}},
      {"yo ying before a lower vowel", "\u0E0D\u0E38", {63247, 0xE38}},
      {"tho than before a lower vowel", "\u0E10\u0E39", {63232, 0xE39}},
      {"yo ying alone", "\u0E0D", {0xE0D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.text);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_TRUE(Model("__has_thai").Bool());
  }
  // The consumed sara am is not read again: the next letter follows at once.
  Build("\u0E1B\u0E48\u0E33a");
  EXPECT_EQ(Codes(), (Codes_t{0xE1B, 63251, 63249, 3634, 'a'}));
}

TEST_F(ParserShapingTest, AFontWithoutTheVariantsFallsBackPerGlyph) {
  Set("__starting_font", "X");
  Build("\u0E01\u0E48\u05D2");
  EXPECT_EQ(Codes(), (Codes_t{63, 63, 63}));
  EXPECT_EQ(Log(),
            "Quill: Couldn't find glyph data for character code 3585 (\u0E01) in font \"X\"\n"
            "Quill: Couldn't find glyph data for character code 63242 (\uF70A) in font \"X\"\n"
            "Quill: Couldn't find glyph data for character code 1490 (\u05D2) in font \"X\"\n");
}

}  // namespace

}  // namespace parser_shaping_test
