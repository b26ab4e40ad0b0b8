// Line building through whole builds in the fixture fonts (letters advance
// 8, a space 4, every glyph 12 high and drawn 1 right of its pen, reaching
// 0.5 left of it: a line opened before a word, other than the first line,
// starts its running x with that 0.5): where lines end with and without
// wrapping, splitting, hanging spaces, heights, breaks, alignments and
// indents; the scale search of fitting, alone and in builds; settings from
// game code that must still end in a layout; and texts longer than the
// grids' first size.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/layout/layout_fixture.h"

namespace lines_test {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Line {
  int start, end;
  double x, width;
};

class LinesTest : public LayoutTest {
 protected:
  static std::vector<Line> Lines() {
    std::vector<Line> lines;
    for (int32_t i = 0; i < LineCount(); ++i)
      lines.push_back({int(LineCell(i, LINE_WORD_START)), int(LineCell(i, LINE_WORD_END)), LineCell(i, LINE_X),
                       LineCell(i, LINE_WIDTH)});
    return lines;
  }
};

void ExpectLines(const std::vector<Line>& got, const std::vector<Line>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].start, want[i].start) << what << " line " << i;
    EXPECT_EQ(got[i].end, want[i].end) << what << " line " << i;
    EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << what << " line " << i;
    EXPECT_DOUBLE_EQ(got[i].width, want[i].width) << what << " line " << i;
  }
}

TEST_F(LinesTest, WithoutWrappingOnlyBreaksEndLines) {
  Set("__wrap_apply", false);
  Set("__wrap_max_width", 10);  // no wrap width without wrapping
  // Words: abcd, space, efgh, space, line break, ij, page break, kl, space, end.
  Layout("abcd efgh \nij[/page]kl ");
  ExpectLines(Lines(), {{0, 4, 0, 72}, {5, 6, 0, 16.5}, {7, 9, 0, 20.5}}, "no wrap");
  EXPECT_FALSE(LineCell(0, LINE_STARTS_MANUAL_PAGE));
  EXPECT_FALSE(LineCell(1, LINE_STARTS_MANUAL_PAGE));
  EXPECT_TRUE(LineCell(2, LINE_STARTS_MANUAL_PAGE)) << "the line after the page break";
  EXPECT_DOUBLE_EQ(WordCell(8, WORD_WIDTH), 4) << "no space trimmed";
  EXPECT_FALSE(Model("__wrapped").Bool());
  // A page break that is the last word (the end glyph after a space) opens
  // no page: its line is dropped, unmarked.
  Layout("ab ");
  ExpectLines(Lines(), {{0, 2, 0, 20}}, "page break last");
  EXPECT_FALSE(LineCell(1, LINE_STARTS_MANUAL_PAGE));
}

TEST_F(LinesTest, WrappingEndsLinesWhereTheNextWordWouldPassTheWidth) {
  struct Case {
    const char* what;
    const char* text;
    double width;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"running x + advance equal to the width fits", "abcd ab", 36, {{0, 1, 0, 36}, {2, 2, 0, 16.5}}},
      {"a glyph reaching the width starts the next fragment",
       "abcdefgh",
       24,
       {{0, 0, 0, 16}, {1, 1, 0, 16}, {2, 2, 0, 16}, {3, 3, 0, 16}}},
      {"one pixel more keeps a third glyph", "abcdefgh", 25, {{0, 0, 0, 24}, {1, 1, 0, 24}, {2, 2, 0, 16}}},
      {"a word as wide as the line that does not fit is split", "ab abcd", 32, {{0, 2, 0, 28}, {3, 3, 0, 24}}},
      {"unless it is right to left: kept whole, counted on its line",
       "ab \xD7\x90\xD7\x91\xD7\x92\xD7\x93",
       32,
       {{0, 2, 0, 52}, {3, 3, 0, 0}}},
      {"an overflowing space hangs, cut back to the width", "abcd efgh", 34, {{0, 1, 0, 34}, {2, 2, 0, 32}}},
      {"an indent moves later lines to its x, its stop back to 0",
       "ab [indent]cd ef gh[/indent] ij kl",
       60,
       {{0, 5, 0, 60}, {6, 9, 20, 60}, {10, 10, 0, 16}}},
      {"an empty line at an indent takes the word that overflows it; its space is cut to 0, no further",
       "ab [indent]abcdef abcdef",
       56,
       {{0, 1, 0, 20}, {2, 3, 20, 68.5}, {4, 4, 20, 68}}},
  };
  for (const Case& c : cases) {
    Wrap(c.width);
    Layout(c.text);
    ExpectLines(Lines(), c.lines, c.what);
    EXPECT_TRUE(Model("__wrapped").Bool()) << c.what;
  }
  // The split's fragments: each one's glyphs stand from its own start.
  Wrap(24);
  Layout("abcdefgh");
  EXPECT_EQ(StateOf("__word_count").Int(), 4);
  for (int32_t g : {2, 4, 6}) EXPECT_DOUBLE_EQ(Glyph(g, GLYPH_X).Real(), Glyph(0, GLYPH_X).Real()) << g;
  // The hanging space shrinks by what it overhangs, glyph and word.
  Wrap(34);
  Layout("abcd efgh");
  EXPECT_DOUBLE_EQ(WordCell(1, WORD_WIDTH), 2);
  EXPECT_DOUBLE_EQ(Glyph(4, GLYPH_WIDTH).Real(), 2);
  EXPECT_DOUBLE_EQ(Glyph(4, GLYPH_SEPARATION).Real(), 2);
  Wrap(56);
  Layout("ab [indent]abcdef abcdef");
  EXPECT_DOUBLE_EQ(WordCell(3, WORD_WIDTH), 0) << "never below 0";
}

TEST_F(LinesTest, AlignmentFlagsFollowEachWordWhileALineKeepsItsOpeningAlignment) {
  Layout("ab [fa_center]cd\nef");
  EXPECT_DOUBLE_EQ(LineCell(0, LINE_HALIGN), 0);
  EXPECT_DOUBLE_EQ(LineCell(1, LINE_HALIGN), 1);
  EXPECT_TRUE(StateOf("__uses_halign_left").Bool());
  EXPECT_TRUE(StateOf("__uses_halign_center").Bool());
  EXPECT_FALSE(StateOf("__uses_halign_right").Bool());
}

TEST_F(LinesTest, ALineIsAsHighAsItsTallestWordWithinTheBoundsKeepingParity) {
  struct Case {
    double least, most, tallest, height;
  };
  const Case cases[] = {
      {10, kInf, 7, 11}, {10, kInf, 8, 10}, {10, kInf, 7.5, 11}, {1, 20, 25, 19},
      {1, 20, 26, 20},   {1, 20, 15, 15},   {30, 20, 25, 31},  // crossed bounds: the least wins
  };
  // One word of one glyph, its height written straight into the records.
  Set("__wrap_apply", false);
  SetCell("__glyph_grid", 0, GLYPH_UNICODE, 'a');
  SetCell("__glyph_grid", 0, GLYPH_SEPARATION, 8);
  SetCell("__glyph_grid", 0, GLYPH_LEFT_OFFSET, 0);
  SetCell("__glyph_grid", 0, GLYPH_CONTROL_COUNT, 0);
  const double word[] = {BIDI_L2R, BIDI_L2R, 0, 0, 8, 0};
  for (int32_t field = 0; field < QUILL_WORD_FIELDS; ++field) SetCell("__word_grid", 0, field, word[field]);
  SetState("__word_count", 1);
  SetState("__line_spacing_multiply", 1);
  for (const Case& c : cases) {
    SetCell("__word_grid", 0, WORD_HEIGHT, c.tallest);
    SetState("__line_height_min", c.least);
    SetState("__line_height_max", c.most);
    Run(&qxl_Script___quill_gen_6_build_lines);
    ASSERT_EQ(LineCount(), 1);
    EXPECT_DOUBLE_EQ(LineCell(0, LINE_HEIGHT), c.height) << c.least << " " << c.most << " " << c.tallest;
  }
}

// Each pass's scale, given which scales fit.
std::vector<double> Passes(double maxScale, const std::function<bool(double)>& fits) {
  QuillFitSearch search(maxScale);
  std::vector<double> scales;
  double scale = 1;
  for (;;) {
    scales.push_back(scale);
    if (!search.Next(fits(scale), &scale)) return scales;
  }
}

TEST(FitSearchTest, HalvesBisectsAndDoublesInAtMostSevenPasses) {
  struct Case {
    const char* what;
    double maxScale;
    std::function<bool(double)> fits;
    std::vector<double> scales;
  };
  const Case cases[] = {
      {"fits at 1", 1, [](double) { return true; }, {1}},
      {"doubling capped at the largest scale", 3, [](double) { return true; }, {1, 2, 3}},
      {"halving, then bisection, settled at the sixth pass",
       1,
       [](double s) { return s <= 0.3; },
       {1, 0.5, 0.25, 0.375, 0.3125, 0.28125}},
      {"settling on the lower bound takes the seventh pass",
       1,
       [](double s) { return s <= 0.625; },
       {1, 0.5, 0.75, 0.625, 0.6875, 0.65625, 0.625}},
      {"never fitting: halving, the seventh pass at the last scale",
       1,
       [](double) { return false; },
       {1, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.03125}},
      {"a largest scale of 0: the first fit stands", 0, [](double s) { return s <= 0.5; }, {1, 0.5}},
  };
  for (const Case& c : cases) EXPECT_EQ(Passes(c.maxScale, c.fits), c.scales) << c.what;
}

TEST_F(LinesTest, FittingKeepsTheLastPassAndItsLayout) {
  struct Case {
    const char* what;
    const char* text;
    double width, height;
    double scale;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      // 80 wide: overwide at 1 and 0.75; fits at 0.625, where the width is exactly 80.
      {"the pass at the final scale is the layout", "abcdefghij", 50, 100, 0.625, {{0, 0, 0, 80}}},
      {"a text as high as its box does not fit", "ab\ncd", 1000, 24, 0.96875, {{0, 1, 0, 16}, {2, 2, 0, 16.5}}},
      {"half a pixel more and it fits", "ab\ncd", 1000, 24.5, 1, {{0, 1, 0, 16}, {2, 2, 0, 16.5}}},
      {"after a page break the height restarts",
       "a\nb[/page]c\nd",
       1000,
       30,
       1,
       {{0, 1, 0, 8}, {2, 3, 0, 8.5}, {4, 5, 0, 8.5}, {6, 6, 0, 8.5}}},
      {"the same lines without the break are too high",
       "a\nb\nc\nd",
       1000,
       30,
       0.59375,
       {{0, 1, 0, 8}, {2, 3, 0, 8.5}, {4, 5, 0, 8.5}, {6, 6, 0, 8.5}}},
      // At 1/32 the width is 8: "a" and the hanging space (cut back to 8), then
      // the pass ends.
      {"an overwide word at the final scale ends the pass", "a bcdef", 0.25, 100, 0.03125, {{0, 1, 0, 8}}},
      {"as the first word it leaves no line", "bcdef", 0.25, 100, 0.03125, {}},
  };
  for (const Case& c : cases) {
    Wrap(c.width, c.height, true);
    Layout(c.text);
    EXPECT_DOUBLE_EQ(Model("__fit_scale").Real(), c.scale) << c.what;
    ExpectLines(Lines(), c.lines, c.what);
  }
  // No line: one empty page, no glyphs.
  ASSERT_EQ(PageCount(), 1);
  EXPECT_EQ(PageOf(0, "__line_end"), -1);
  EXPECT_EQ(PageOf(0, "__glyph_count"), 0);
  Wrap(-1);
  Layout("ab");
  EXPECT_FALSE(Model("__wrapped").Bool());
}

TEST_F(LinesTest, SettingsFromGameCodeStillEndInALayout) {
  struct Case {
    const char* what;
    double width, height;
    bool fit;
    double maxScale;
    CValue spacing;
    double least, most;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"wrap width 0", 0, -1, false, 1, "100%", -1, -1},
      {"a negative wrap width wraps nothing", -5, -1, false, 1, "100%", -1, -1},
      {"wrap width not a number", nan, -1, false, 1, "100%", -1, -1},
      {"fitting into nothing", 0, 0, true, 1, "100%", -1, -1},
      {"a largest scale of 0", 30, 20, true, 0, "100%", -1, -1},
      {"a largest scale not a number", 30, 20, true, nan, "100%", -1, -1},
      {"crossed height bounds", 30, -1, false, 1, "100%", 40, 5},
      {"negative spacing", 30, 40, false, 1, CValue(-20), -1, -1},
      {"a negative percentage", 30, 40, true, 4, "-50%", -1, -1},
  };
  // A grid read or write outside a grid would be reported here.
  const CConsoleCapture grids(PlatformConsole::Debug);
  for (const Case& c : cases) {
    Wrap(c.width, c.height, c.fit, c.maxScale);
    Set("__wrap_apply", true);
    Set("__line_spacing", c.spacing);
    Set("__line_height_min", c.least);
    Set("__line_height_max", c.most);
    EXPECT_EQ(MessageOf([&] { Layout("ab cdefghijkl mn\nop[/page]q r "); }), "(no error)") << c.what;
    EXPECT_GE(PageCount(), 1) << c.what;
    EXPECT_LE(LineCount(), GlyphCount()) << c.what;
    const double scale = Model("__fit_scale").Real();
    EXPECT_TRUE(std::isfinite(scale) && scale > 0) << c.what << " " << scale;
  }
  EXPECT_EQ(grids.Text(), "");
}

TEST_F(LinesTest, LongTextsWidenTheLineRunAndScratchGrids) {
  // 1,500 lines.
  std::string lines;
  for (int i = 0; i < 1500; ++i) lines += "a\n";
  Layout(lines.c_str());
  ASSERT_EQ(LineCount(), 1501);
  EXPECT_EQ(LineCell(1500, LINE_WORD_START), 3000);
  EXPECT_DOUBLE_EQ(LineCell(1500, LINE_Y), 1500 * 12);

  // A 1,200-glyph line below another: each glyph moves down by the first
  // line's height.
  std::string line = "x\n" + std::string(1200, 'a');
  Layout(line.c_str());
  ASSERT_EQ(LineCount(), 2);
  EXPECT_DOUBLE_EQ(Glyph(2, GLYPH_Y).Real(), Glyph(0, GLYPH_Y).Real() + 12);
  EXPECT_DOUBLE_EQ(Glyph(1201, GLYPH_Y).Real(), Glyph(2, GLYPH_Y).Real());

  // 1,200 runs: Latin and Hebrew words by turns on one line, each placed
  // after all the words before it.
  std::string runs;
  for (int i = 0; i < 600; ++i) runs += "a \xD7\x90 ";
  Layout(runs.c_str());
  ASSERT_EQ(LineCount(), 1);
  // Words a, space, the Hebrew letter, space, 600 times, then the end glyph.
  const int32_t lastA = StateOf("__word_count").Int() - 5;
  double x = 0;
  for (int32_t w = 0; w < lastA; ++w) x += WordCell(w, WORD_WIDTH);
  const int32_t glyph = int32_t(WordCell(lastA, WORD_GLYPH_START));
  EXPECT_DOUBLE_EQ(Glyph(glyph, GLYPH_X).Real(), x + 1);
}

}  // namespace

}  // namespace lines_test
