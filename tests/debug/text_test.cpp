// The debug text: glyph quads from the font picture's table, tabs on
// multiples of 64 window pixels, the outlined form and the widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/DebugText.h"
#include "engine/graphics/DebugFontPicture.h"
#include "engine/graphics/VertexFormat.h"
#include "tests/debug/debug_fixture.h"

namespace text_test {

class TextTest : public DebugFixture {
 protected:
  // Every vertex drawn since the last call.
  std::vector<GR_Vertex24> Flushed() {
    VertexBuilder_Flush();
    std::vector<GR_Vertex24> out;
    for (const GpuDrawRecord& d : Draws()) {
      for (uint32_t v = 0; v < d.vertexCount; ++v) out.push_back(VertexAs<GR_Vertex24>(d, v));
    }
    Recorder()->ClearRecording();
    return out;
  }
};

TEST_F(TextTest, GlyphTableKeepsItsFixedEntries) {
  struct Fixed {
    int code;
    DebugFontGlyph glyph;
  };
  for (const Fixed& f : {Fixed{32, {255, 2, 7, 13}}, Fixed{65, {14, 32, 11, 13}}, Fixed{97, {11, 65, 9, 14}},
                         Fixed{136, {134, 103, 13, 13}}}) {
    const DebugFontGlyph& g = kDebugFontGlyphs[f.code - kDebugFontFirst];
    EXPECT_EQ(g.x, f.glyph.x) << f.code;
    EXPECT_EQ(g.y, f.glyph.y) << f.code;
    EXPECT_EQ(g.advance, f.glyph.advance) << f.code;
    EXPECT_EQ(g.height, f.glyph.height) << f.code;
  }
  // Every drawn glyph lies inside the picture.
  for (int code = 33; code <= kDebugFontLast; ++code) {
    const DebugFontGlyph& g = kDebugFontGlyphs[code - kDebugFontFirst];
    EXPECT_LE(g.x + g.advance, kDebugFontPictureWidth) << code;
    EXPECT_LE(g.y + g.height, kDebugFontPictureHeight) << code;
  }
}

TEST_F(TextTest, QuadsScaleFromTheTruncatedPenAtDepthSevenTenths) {
  const int32_t width = DebugText_Draw(10.7f, 20.9f, 2.0f, 3.0f, 0xff112233u, "Aa", 100);
  EXPECT_EQ(width, 2 * (11 + 9));
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  // 'A' from (10, 20) to (32, 59); its texture rectangle is its table entry.
  EXPECT_EQ(v[0].x, 10.0f);
  EXPECT_EQ(v[0].y, 20.0f);
  EXPECT_EQ(v[2].x, 32.0f);
  EXPECT_EQ(v[2].y, 59.0f);
  EXPECT_EQ(v[0].z, 0.7f);
  EXPECT_EQ(v[0].colour, 0xff112233u);
  EXPECT_FLOAT_EQ(v[0].u, 14.0f / 256.0f);
  EXPECT_FLOAT_EQ(v[2].v, 45.0f / 128.0f);
  // 'a' starts where 'A' ended.
  EXPECT_EQ(v[6].x, 32.0f);
}

TEST_F(TextTest, TabsAlignToTheWindowAndCodesWithoutGlyphsDrawNothing) {
  struct Case {
    float x;
    const char* text;
    float lastQuadX;
    int32_t width;
    size_t quads;
  };
  const Case cases[] = {
      {10.0f, "a\tb", 64.0f, 64 + 9 - 10, 2},   // the tab goes to 64, not to 10 + 64
      {70.0f, "\tb", 128.0f, 128 + 9 - 70, 1},  // from 70 the next multiple is 128
      {0.0f,
       "a \x01\x89\xff"
       "b",
       16.0f, 25, 2},  // space moves the pen; 1, 137 and 255 do not
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DebugText_Draw(c.x, 0, 1, 1, 0xffffffffu, c.text, 100), c.width) << c.text;
    const std::vector<GR_Vertex24> v = Flushed();
    ASSERT_EQ(v.size(), 6 * c.quads) << c.text;
    EXPECT_EQ(v[v.size() - 6].x, c.lastQuadX) << c.text;
  }
  // The character limit cuts the text.
  EXPECT_EQ(DebugText_Draw(0, 0, 1, 1, 0xffffffffu, "AAAA", 2), 22);
  EXPECT_EQ(Flushed().size(), 12u);
}

TEST_F(TextTest, OutlinedTextDrawsFiveTimesAndReturnsWidthPlusTwo) {
  EXPECT_EQ(DebugText_Width("Aa", 100), 20);
  EXPECT_EQ(DebugText_DrawOutlined(5, 5, 0xff000000u, 0xffffffffu, "%s%d", "A", 7), DebugText_Width("A7", 100) + 2);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 5u * 2 * 6);
  // Four outline copies a pixel off diagonally, then the text itself.
  const float expected[5][2] = {{4, 4}, {6, 4}, {4, 6}, {6, 6}, {5, 5}};
  for (int copy = 0; copy < 5; ++copy) {
    EXPECT_EQ(v[size_t(copy) * 12].x, expected[copy][0]) << copy;
    EXPECT_EQ(v[size_t(copy) * 12].y, expected[copy][1]) << copy;
    EXPECT_EQ(v[size_t(copy) * 12].colour, copy < 4 ? 0xff000000u : 0xffffffffu) << copy;
  }
  EXPECT_EQ(DebugText_LineHeight(), kDebugFontHeight + 2);
}

}  // namespace text_test
