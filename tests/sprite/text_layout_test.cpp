// Text element layout with the test font (advance 10, line height 20):
// words into lines of a frame, justification, paragraphs and their spacing,
// vertical alignment, and the laid-out lines drawn with their gaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/graphics/TextDraw.h"
#include "tests/sprite/font_fixture.h"

namespace text_layout_test {

namespace {

struct LaidLine {
  std::string text;
  float x, y, gap, width;
  int32_t last, words;
};

class TextLayoutTest : public FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_EQ(TestFont(), 0);
    Font_SetCurrent(0);
  }
  std::vector<LaidLine> Layout(const char* text, int32_t width, int32_t height, int32_t alignment, bool wrap,
                               float lineSpacing = 0, float paragraphSpacing = 0) {
    m_list.Clear();
    GR_Text_LayoutElement(text, &m_list, width, height, alignment, wrap, 0.0f, lineSpacing, paragraphSpacing,
                          &m_widest, &m_total);
    std::vector<LaidLine> out;
    for (TStringList::Node* n = m_list.First(); n != nullptr; n = n->next) {
      std::string s;
      for (const uint32_t* p = n->text; *p != 0; ++p) s += char(*p);
      out.push_back({s, n->xOffset, n->yOffset, n->gap, n->width, n->lastOfParagraph, n->words});
    }
    return out;
  }
  TStringList m_list;
  float m_widest = 0, m_total = 0;
};

TEST_F(TextLayoutTest, WordsFillLinesAndJustifyWidensAllButTheLast) {
  const std::vector<LaidLine> l = Layout("aa bb cc", 60, 100, 3, true);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].text, "aa bb");
  EXPECT_EQ(l[0].words, 2);
  EXPECT_EQ(l[0].last, 0);
  EXPECT_EQ(l[0].width, 50.0f);
  EXPECT_EQ(l[0].gap, 10.0f);  // (60 - 50) / (2 - 1)
  EXPECT_EQ(l[1].text, "cc");
  EXPECT_EQ(l[1].words, 1);
  EXPECT_EQ(l[1].last, 1);
  EXPECT_EQ(l[1].gap, 0.0f);
  EXPECT_EQ(l[1].y, 20.0f);

  // The first line's gap lands after its space when drawn.
  Flushed();
  GR_Text_DrawElementLines(0, 0, &m_list, 0.0f, nullptr, false);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 36u);
  EXPECT_EQ(v[12].x, 39.0f);  // b after a, a, and the space widened by 10

  // A word wider than the frame stands alone, and the widest line says so.
  const std::vector<LaidLine> wide = Layout("abcdefgh ab", 50, 100, 0, true);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].text, "abcdefgh");
  EXPECT_EQ(m_widest, 80.0f);
}

TEST_F(TextLayoutTest, SpacesCollapseAndNeverLeadALine) {
  std::vector<LaidLine> l = Layout("aa  bb", 30, 100, 0, true);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].text, "aa");
  EXPECT_EQ(l[1].text, "bb");
  l = Layout("  aa  bb", 100, 100, 0, true);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].text, "aa bb");
  EXPECT_EQ(l[0].width, 50.0f);
}

TEST_F(TextLayoutTest, ParagraphsAndTheirSpacing) {
  // Without wrap: one line a paragraph; the paragraph spacing once, after the
  // last, and not in the height.
  std::vector<LaidLine> l = Layout("aa\nbb", 0, 0, 0, false, 0, 7);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].y, 20.0f);
  EXPECT_EQ(l[0].last, 0);
  EXPECT_EQ(l[1].last, 1);
  EXPECT_EQ(m_total, 40.0f);

  // Two breaks: with wrap an empty paragraph adds height but no line.
  l = Layout("aa\n\nbb", 100, 0, 0, true, 2, 3);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].y, 50.0f);  // 20 + 2 + 3, then 20 + 2 + 3 for the empty one
  // Without wrap it is an empty line.
  l = Layout("aa\n\nbb", 0, 0, 0, false, 2, 3);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].text, "");
  EXPECT_EQ(l[2].y, 44.0f);
  // A text ending with a break has no empty last paragraph.
  EXPECT_EQ(Layout("aa\n", 0, 0, 0, false).size(), 1u);
}

TEST_F(TextLayoutTest, VerticalMiddleOnlyWithWrap) {
  std::vector<LaidLine> l = Layout("aa", 100, 100, 1 << 8, true);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].y, 40.0f);
  l = Layout("aa", 100, 100, 1 << 8, false);
  EXPECT_EQ(l[0].y, 0.0f);
  // Horizontal centre and right use the frame with wrap, the widest line without.
  l = Layout("aa\nbbbb", 100, 0, 2, false);
  EXPECT_EQ(l[0].x, 20.0f);
  l = Layout("aa", 100, 0, 1, true);
  EXPECT_EQ(l[0].x, 40.0f);
}

}  // namespace

}  // namespace text_layout_test
