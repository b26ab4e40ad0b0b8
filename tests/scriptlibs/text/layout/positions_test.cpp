// Glyph positioning alone, over records written straight into the grids:
// one glyph a word (so a word's place is its glyph's x), lines and pages as
// a case lays them out. Reveal indices, vertical centring and the page
// offset, each alignment, trimming, justification, right-to-left runs and
// the page and model bounds.
#include <algorithm>
#include <limits>
#include <vector>

#include "tests/scriptlibs/text/layout/layout_fixture.h"

namespace positions_test {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kSpace = BIDI_WHITESPACE, kL = BIDI_L2R, kR = BIDI_R2L;

struct WordRecord {
  double width;
  int raw = kL;
  int bidi = kL;
  // Its glyph's, as the steps before leave them.
  double fontHeight = 12, y = 0, index = 0;
};

struct LineRecord {
  std::vector<WordRecord> words;
  double halign = 0;
  double x = 0, y = 0, height = 12;
};

struct PageRecord {
  int lineStart, lineEnd;
  double minY = 0, maxY = 0;
};

class PositionsTest : public LayoutTest {
 protected:
  // The lines (their width the sum of their words) on `pages` (one page of
  // every line when empty), in a text of direction `overall` with the box
  // width `box`; then the step.
  void Position(const std::vector<LineRecord>& lines, std::vector<PageRecord> pages = {}, int overall = kL,
                double box = 200) const {
    int32_t word = 0;
    double widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const int32_t line = int32_t(i);
      double width = 0;
      SetCell("__line_grid", line, LINE_WORD_START, word);
      for (const WordRecord& w : lines[i].words) {
        const double record[] = {double(w.raw), double(w.bidi), double(word), double(word), w.width, 12};
        for (int32_t field = 0; field < QUILL_WORD_FIELDS; ++field) SetCell("__word_grid", word, field, record[field]);
        const double glyph[][2] = {{GLYPH_X, 0},
                                   {GLYPH_Y, w.y},
                                   {GLYPH_FONT_HEIGHT, w.fontHeight},
                                   {GLYPH_WIDTH, w.width},
                                   {GLYPH_SEPARATION, w.width},
                                   {GLYPH_ANIMATION_INDEX, w.index}};
        for (const auto& cell : glyph) SetCell("__glyph_grid", word, int32_t(cell[0]), cell[1]);
        width += w.width;
        ++word;
      }
      SetCell("__line_grid", line, LINE_WORD_END, word - 1);
      SetCell("__line_grid", line, LINE_WIDTH, width);
      SetCell("__line_grid", line, LINE_X, lines[i].x);
      SetCell("__line_grid", line, LINE_Y, lines[i].y);
      SetCell("__line_grid", line, LINE_HEIGHT, lines[i].height);
      SetCell("__line_grid", line, LINE_HALIGN, lines[i].halign);
      widest = std::max(widest, width);
    }
    SetState("__line_count", int32_t(lines.size()));
    SetState("__glyph_count", word);
    SetState("__overall_bidi", overall);
    SetState("__model_max_width", box);
    text_fixture::ResetModel(model_);
    text_fixture::SetMember(model_, "__width", widest);
    if (pages.empty()) pages.push_back({0, int(lines.size()) - 1});
    for (const PageRecord& p : pages) {
      CValue page;
      qxl_Script___quill_class_model___new_page(Script_Instance(model_.Obj()), nullptr, &page.v, 0, nullptr);
      text_fixture::SetMember(page, "__line_start", p.lineStart);
      text_fixture::SetMember(page, "__line_end", p.lineEnd);
      text_fixture::SetMember(page, "__min_y", p.minY);
      text_fixture::SetMember(page, "__max_y", p.maxY);
    }
    Run(&qxl_Script___quill_gen_8_position_glyphs);
  }
  // Each word's start, in word order.
  static std::vector<double> Starts(int32_t words) {
    std::vector<double> x;
    for (int32_t w = 0; w < words; ++w) x.push_back(Glyph(w, GLYPH_X).Real());
    return x;
  }
};

TEST_F(PositionsTest, ARevealIndexGainsItsLineNumberOnThePage) {
  WordRecord seventh{10};
  seventh.index = 7;
  WordRecord first{10};
  first.index = 1;
  // Three lines on the first page, one on the second.
  Position({{{{10}}}, {{{10}}}, {{seventh}}, {{first}}}, {{0, 2}, {3, 3}});
  EXPECT_EQ(Glyph(0, GLYPH_ANIMATION_INDEX).Int(), 0);
  EXPECT_EQ(Glyph(1, GLYPH_ANIMATION_INDEX).Int(), 1);
  EXPECT_EQ(Glyph(2, GLYPH_ANIMATION_INDEX).Int(), 7002) << "index 7 on the page's third line";
  EXPECT_EQ(Glyph(3, GLYPH_ANIMATION_INDEX).Int(), 1000) << "index 1 on the next page's first line";
}

TEST_F(PositionsTest, GlyphsAreCentredInTheirLineAndMovedByThePageOffset) {
  struct Case {
    double fontHeight, y, pageMinY, end;
  };
  const Case cases[] = {{10, 2, 0, 47}, {20, 2, 0, 42}, {10, 2, -30, 17}, {20, 2, -30, 12}};
  for (const Case& c : cases) {
    WordRecord word{10};
    word.fontHeight = c.fontHeight;
    word.y = c.y;
    LineRecord line{{word}};
    line.y = 40;
    line.height = 20;
    Position({line}, {{0, 0, c.pageMinY, 0}});
    EXPECT_DOUBLE_EQ(Glyph(0, GLYPH_Y).Real(), c.end) << c.fontHeight << " " << c.pageMinY;
  }
}

TEST_F(PositionsTest, AlignmentsMoveTheLineStart) {
  // Words laid out in order from the start, a space among them.
  Position({{{{30}, {10, kSpace, kL}, {40}}}});
  EXPECT_EQ(Starts(3), (std::vector<double>{0, 30, 40}));
  EXPECT_DOUBLE_EQ(PageOf(0, "__min_x"), 0);
  EXPECT_DOUBLE_EQ(PageOf(0, "__max_x"), 80);

  struct Case {
    double halign, shift;
  };
  // One line 101 wide in a box 200 wide.
  const Case cases[] = {{0, 0}, {1, -50}, {2, -101}, {3, 0}, {4, 49}, {5, 99}, {9, 0}};
  for (const Case& c : cases) {
    LineRecord line{{{101}}};
    line.halign = c.halign;
    Position({line});
    EXPECT_DOUBLE_EQ(Glyph(0, GLYPH_X).Real(), c.shift) << c.halign;
  }
}

TEST_F(PositionsTest, ALineNotLeftAlignedLosesOneTrailingSpace) {
  struct Case {
    double halign;
    double start, right, space;
  };
  // A word 20 wide and a space 5 wide.
  const Case cases[] = {{1, -10, 10, 0}, {0, 0, 25, 5}, {3, 0, 25, 5}, {2, -20, 0, 0}};
  for (const Case& c : cases) {
    LineRecord line{{{20}, {5, kSpace, kL}}};
    line.halign = c.halign;
    Position({line});
    EXPECT_DOUBLE_EQ(Glyph(0, GLYPH_X).Real(), c.start) << c.halign;
    EXPECT_DOUBLE_EQ(PageOf(0, "__max_x"), c.right) << c.halign;
    EXPECT_DOUBLE_EQ(WordCell(1, WORD_WIDTH), c.space) << c.halign;
    EXPECT_DOUBLE_EQ(Glyph(1, GLYPH_WIDTH).Real(), c.space) << c.halign;
    EXPECT_DOUBLE_EQ(Glyph(1, GLYPH_SEPARATION).Real(), c.space) << c.halign;
  }
  // A line of the space alone: word 0 is never trimmed.
  LineRecord alone{{{5, kSpace, kL}}};
  alone.halign = 1;
  Position({alone});
  EXPECT_DOUBLE_EQ(WordCell(0, WORD_WIDTH), 5);
}

TEST_F(PositionsTest, JustifiedWordsSpreadOverTheBoxExceptOnALastLine) {
  LineRecord justified{{{50}, {10}, {60}}};
  justified.halign = 6;
  LineRecord next{{{10}}};
  // Gap (200 - 120) / 2 = 40.
  Position({justified, next});
  EXPECT_EQ(Starts(3), (std::vector<double>{0, 90, 140}));
  // The text's last line: pin left.
  Position({justified});
  EXPECT_EQ(Starts(3), (std::vector<double>{0, 50, 60}));
  // A page's last line, not the text's: no gap either.
  Position({justified, next}, {{0, 0}, {1, 1}});
  EXPECT_EQ(Starts(3), (std::vector<double>{0, 50, 60}));
}

TEST_F(PositionsTest, RunsOfOneDirectionAreLaidOutInVisualOrder) {
  // Left to right: classes 4, 6, 6, 4 make three runs; the middle one is
  // laid out from its last word.
  Position({{{{10, kL, kL}, {10, kR, kR}, {10, kR, kR}, {10, kL, kL}}}});
  EXPECT_EQ(Starts(4), (std::vector<double>{0, 20, 10, 30})) << "visual order 0, 2, 1, 3";

  // Right-to-left text: the line ends at the box's right edge (start
  // 200 - 120), its runs from the last: words 1 and 2, then word 0.
  Position({{{{40, kR, kR}, {30, kL, kL}, {50, kL, kL}}}}, {}, kR);
  EXPECT_EQ(Starts(3), (std::vector<double>{160, 80, 110}));
  EXPECT_DOUBLE_EQ(PageOf(0, "__min_x"), 80);
  EXPECT_DOUBLE_EQ(PageOf(0, "__max_x"), 200);
}

TEST_F(PositionsTest, ThePagesBoundsMakeTheModelsSize) {
  Position({{{{120}}}, {{{80}}}}, {{0, 1, 0, 60}});
  EXPECT_DOUBLE_EQ(Model("__min_x").Real(), 0);
  EXPECT_DOUBLE_EQ(Model("__max_x").Real(), 120);
  EXPECT_DOUBLE_EQ(Model("__width").Real(), 121);
  EXPECT_DOUBLE_EQ(Model("__height").Real(), 61);

  // No box: pinned right to the widest line.
  LineRecord wide{{{120}}}, narrow{{{80}}};
  wide.halign = narrow.halign = 5;
  Position({wide, narrow}, {}, kL, kInf);
  EXPECT_EQ(Starts(2), (std::vector<double>{0, 40}));
}

}  // namespace

}  // namespace positions_test
