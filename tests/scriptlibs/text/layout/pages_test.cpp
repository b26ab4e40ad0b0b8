// Page building alone, over line records written straight into the grid
// (spacing add 0, multiply 1, a maximum page height of 100 unless a case
// says otherwise, one word a line): where pages break, the lines' tops,
// the pages' sizes, vertical bounds and reveal order, plain and shuffled;
// then one whole build whose glyphs end inside their pages' bounds.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/layout/layout_fixture.h"

namespace pages_test {

namespace {

struct LineRecord {
  double height;
  bool manual = false;
};

struct PageRange {
  int lineStart, lineEnd;
  double height;
};

class PagesTest : public LayoutTest {
 protected:
  // Line i holds word i, of `glyphs` glyphs, whose animation indices count
  // up from `firstIndex`; line i is 10 (i + 1) wide.
  void Lines(const std::vector<LineRecord>& lines, int32_t glyphs = 1, double firstIndex = 0) const {
    const int32_t n = int32_t(lines.size());
    for (int32_t i = 0; i < n; ++i) {
      SetCell("__word_grid", i, WORD_GLYPH_START, i * glyphs);
      SetCell("__word_grid", i, WORD_GLYPH_END, i * glyphs + glyphs - 1);
      SetCell("__line_grid", i, LINE_WORD_START, i);
      SetCell("__line_grid", i, LINE_WORD_END, i);
      SetCell("__line_grid", i, LINE_WIDTH, 10 * (i + 1));
      SetCell("__line_grid", i, LINE_HEIGHT, lines[size_t(i)].height);
      SetCell("__line_grid", i, LINE_STARTS_MANUAL_PAGE, lines[size_t(i)].manual);
    }
    for (int32_t g = 0; g < n * glyphs; ++g) SetCell("__glyph_grid", g, GLYPH_ANIMATION_INDEX, firstIndex + g);
    SetState("__line_count", n);
    SetState("__line_spacing_add", 0);
    SetState("__line_spacing_multiply", 1);
    SetState("__model_max_height", 100);
    text_fixture::ResetModel(model_);
  }
  std::vector<PageRange> Pages() const {
    std::vector<PageRange> pages;
    for (int32_t p = 0; p < PageCount(); ++p)
      pages.push_back({int(PageOf(p, "__line_start")), int(PageOf(p, "__line_end")), PageOf(p, "__height")});
    return pages;
  }
  static std::vector<double> Tops(int32_t lines) {
    std::vector<double> tops;
    for (int32_t i = 0; i < lines; ++i) tops.push_back(LineCell(i, LINE_Y));
    return tops;
  }
};

TEST_F(PagesTest, APageEndsBeforeALineThatWouldReachItsMaximumHeight) {
  struct Case {
    const char* what;
    bool fitting;
    std::vector<LineRecord> lines;
    std::vector<PageRange> pages;
    std::vector<double> tops;
  };
  const Case cases[] = {
      {"a line ending exactly at the maximum opens a page",
       false,
       {{20}, {20}, {20}, {20}, {20}},
       {{0, 3, 80}, {4, 4, 20}},
       {0, 20, 40, 60, 0}},
      {"a tall line at the top of a page stays", false, {{150}, {20}}, {{0, 0, 150}, {1, 1, 20}}, {0, 0}},
      {"the same line lower down opens a page and stays on it",
       false,
       {{20}, {150}, {20}},
       {{0, 0, 20}, {1, 1, 150}, {2, 2, 20}},
       {0, 0, 0}},
      {"a page break opens a page even when the line would fit",
       false,
       {{20}, {20, true}, {20}},
       {{0, 0, 20}, {1, 2, 40}},
       {0, 0, 20}},
      {"fitted to a box: only page breaks open pages",
       true,
       {{20}, {150}, {20}, {20, true}, {90}},
       {{0, 2, 190}, {3, 4, 110}},
       {0, 20, 170, 0, 20}},
      {"one line, one page", false, {{12}}, {{0, 0, 12}}, {0}},
  };
  for (const Case& c : cases) {
    Set("__wrap_no_pages", c.fitting);
    Lines(c.lines);
    Run(&qxl_Script___quill_gen_7_build_pages);
    const std::vector<PageRange> pages = Pages();
    ASSERT_EQ(pages.size(), c.pages.size()) << c.what;
    for (size_t p = 0; p < pages.size(); ++p) {
      EXPECT_EQ(pages[p].lineStart, c.pages[p].lineStart) << c.what << " page " << p;
      EXPECT_EQ(pages[p].lineEnd, c.pages[p].lineEnd) << c.what << " page " << p;
      EXPECT_DOUBLE_EQ(pages[p].height, c.pages[p].height) << c.what << " page " << p;
      const int32_t lines = 1 + c.pages[p].lineEnd - c.pages[p].lineStart;
      EXPECT_EQ(PageOf(int32_t(p), "__line_count"), lines);
      EXPECT_EQ(PageOf(int32_t(p), "__glyph_start"), c.pages[p].lineStart);
      EXPECT_EQ(PageOf(int32_t(p), "__glyph_end"), c.pages[p].lineEnd);
      EXPECT_EQ(PageOf(int32_t(p), "__glyph_count"), lines);
      EXPECT_EQ(PageOf(int32_t(p), "__width"), 10 * (c.pages[p].lineEnd + 1)) << "its widest line";
    }
    EXPECT_EQ(Tops(int32_t(c.lines.size())), c.tops) << c.what;
  }
}

TEST_F(PagesTest, TheVerticalAlignmentPlacesThePageBounds) {
  struct Case {
    CValue valign;
    double height, top, bottom;
  };
  const Case cases[] = {
      {CValue(1), 7, -3, 3}, {CValue(1), 7.5, -3, 3}, {CValue(2), 7, -7, 0},
      {CValue(), 7, 0, 7},   {CValue(0), 7, 0, 7},    {CValue("middle"), 7, 0, 7},
  };
  for (const Case& c : cases) {
    Lines({{c.height}});
    text_fixture::SetMember(model_, "__valign", c.valign);
    Run(&qxl_Script___quill_gen_7_build_pages);
    EXPECT_DOUBLE_EQ(PageOf(0, "__min_y"), c.top) << c.height;
    EXPECT_DOUBLE_EQ(PageOf(0, "__max_y"), c.bottom) << c.height;
  }
}

TEST_F(PagesTest, EachPagesRevealOrderStartsFromZero) {
  // Two pages of 20 glyphs whose indices run 20 to 59.
  Lines({{60}, {60}}, 20, 20);
  Run(&qxl_Script___quill_gen_7_build_pages);
  ASSERT_EQ(PageCount(), 2);
  for (int32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(PageOf(p, "__character_count"), 20);
    for (int32_t k = 0; k < 20; ++k) EXPECT_EQ(Glyph(20 * p + k, GLYPH_ANIMATION_INDEX).Int(), k) << p << " " << k;
  }

  // Shuffled: each page's glyphs carry 0 to 19 in some order, the pages and
  // the lines' tops as before.
  Set("__randomize_animation", true);
  CallBuiltin("random_set_seed", {CValue(1234)});
  Lines({{60}, {60}}, 20, 20);
  Run(&qxl_Script___quill_gen_7_build_pages);
  ASSERT_EQ(PageCount(), 2);
  EXPECT_EQ(Tops(2), (std::vector<double>{0, 0}));
  bool moved = false;
  for (int32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(PageOf(p, "__character_count"), 20);
    EXPECT_EQ(PageOf(p, "__glyph_start"), 20 * p);
    std::vector<int> order;
    for (int32_t k = 0; k < 20; ++k) order.push_back(Glyph(20 * p + k, GLYPH_ANIMATION_INDEX).Int());
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 20; ++k) EXPECT_EQ(sorted[size_t(k)], k) << "page " << p;
    for (int k = 0; k < 20; ++k) moved = moved || order[size_t(k)] != k;
  }
  EXPECT_TRUE(moved) << "the seed leaves some index elsewhere";
}

using PagedBuildTest = LayoutTest;

// A whole build: words wrapped at 40 into lines of 12 (two words of 20 a
// line), pages of at most 30, middle-aligned; letters drawn 2 below their pen.
TEST_F(PagedBuildTest, AWrappedTextFillsPagesWhoseGlyphsSitInsideTheirBounds) {
  Set("__starting_valign", 1);
  Wrap(40, 30);
  Layout("ab cd ef gh ij");
  ASSERT_EQ(PageCount(), 2);
  EXPECT_EQ(PageOf(0, "__line_end"), 1);
  EXPECT_EQ(PageOf(1, "__line_start"), 2);
  EXPECT_DOUBLE_EQ(PageOf(0, "__min_y"), -12);
  EXPECT_DOUBLE_EQ(PageOf(0, "__max_y"), 12);
  EXPECT_DOUBLE_EQ(PageOf(1, "__min_y"), -6);
  EXPECT_DOUBLE_EQ(PageOf(1, "__max_y"), 6);
  struct Expect {
    int32_t glyph;
    double y, index;
  };
  // a and c (line 0), e (line 1, the page's second), i (the next page's first).
  const Expect glyphs[] = {{0, 2 - 12, 0}, {3, 2 - 12, 3000}, {6, 2 + 12 - 12, 6001}, {12, 2 - 6, 0}};
  for (const Expect& e : glyphs) {
    EXPECT_DOUBLE_EQ(Glyph(e.glyph, GLYPH_Y).Real(), e.y) << e.glyph;
    EXPECT_EQ(Glyph(e.glyph, GLYPH_ANIMATION_INDEX).Real(), e.index) << e.glyph;
  }
  EXPECT_DOUBLE_EQ(Model("__min_y").Real(), -12);
  EXPECT_DOUBLE_EQ(Model("__height").Real(), 25);
  EXPECT_DOUBLE_EQ(Model("__max_x").Real(), 40) << "the hanging space cut back to the width";
  EXPECT_DOUBLE_EQ(Model("__width").Real(), 41);
}

}  // namespace

}  // namespace pages_test
