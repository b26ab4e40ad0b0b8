// Glyph runs and text drawing on the recording device with a test font of
// 8 x 12 images, 10-pixel advances and line height 20: line splitting,
// alignment, measuring, passes, kerning, rotation thresholds and colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/TextDraw.h"
#include "engine/platform/Console.h"
#include "tests/sprite/font_fixture.h"

namespace text_draw_test {

namespace {

std::vector<uint32_t>& Seen() {
  static std::vector<uint32_t> seen;
  return seen;
}

class TextDrawTest : public FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_EQ(TestFont(), 0);
    Font_SetCurrent(0);
    Flushed();
  }
  // The lines a split gives, as UTF-8 (ASCII here).
  static std::vector<std::string> Lines(const char* text, int32_t width) {
    TStringList list;
    GR_Text_SplitLines(text, width, &list);
    std::vector<std::string> out;
    for (TStringList::Node* n = list.First(); n != nullptr; n = n->next) {
      std::string line;
      for (const uint32_t* p = n->text; *p != 0; ++p) line += char(*p);
      out.push_back(line);
    }
    return out;
  }
  // Left x of each glyph quad drawn (the first vertex of every six).
  static std::vector<float> Lefts(const std::vector<GR_Vertex24>& v) {
    std::vector<float> out;
    for (size_t i = 0; i < v.size(); i += 6) out.push_back(v[i].x);
    return out;
  }
};

using Strings = std::vector<std::string>;

TEST_F(TextDrawTest, LinesSplitAtBreaksAndSpaces) {
  struct Case {
    const char* text;
    int32_t width;
    Strings lines;
  };
  const Case cases[] = {
      {"a\r\nb", -1, {"a", "b"}},
      {"a\n\rb", -1, {"a", "b"}},
      {"a\n\nb", -1, {"a", "", "b"}},
      {"a\r\rb", -1, {"a", "", "b"}},
      {"a\n", -1, {"a"}},
      {"", -1, {}},
      {"ab cd", 30, {"ab", "cd"}},
      {"abc d", 30, {"abc", "d"}},
      {"ab  cd", 25, {"ab", " cd"}},  // a space first on a line is no break opportunity
      {"abcdefgh ij", 30, {"abcdefgh", "ij"}},
      {"ab cd", 10000000, {"ab cd"}},
      {"a\n\nb", 30, {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
    EXPECT_EQ(Lines(c.text, c.width), c.lines);
  }
}

TEST_F(TextDrawTest, ATextThatCannotFitIsReportedOnceAndDrawsNothing) {
  CConsoleCapture out;
  GR_Text_Draw(0, 0, "ab", -1, 5);
  EXPECT_EQ(out.Text(), "string \"ab\" with width 5 - unable to fit\ncallstack - \n");
  EXPECT_TRUE(Flushed().empty());
}

TEST_F(TextDrawTest, MalformedAndLongTextsSplitSafelyAndInLinearTime) {
  // Lead bytes whose characters are cut by the terminator.
  for (const char* bad : {"\xF0", "a\xE2\x82", "\xC3", "ab \xF4\x8F\xBF"}) {
    TStringList list;
    GR_Text_SplitLines(bad, 25, &list);
    EXPECT_LE(list.Count(), 2) << bad;
  }
  // 30,000 one-character words in lines of one word, and one 60,000-character word.
  std::string words;
  for (int i = 0; i < 30000; ++i) words += "a ";
  std::string word(60000, 'b');
  TStringList list;
  GR_Text_SplitLines(words.c_str(), 15, &list);
  EXPECT_EQ(list.Count(), 30000);
  GR_Text_SplitLines(word.c_str(), 15, &list);
  EXPECT_EQ(list.Count(), 1);
  float widest = 0, total = 0;
  GR_Text_LayoutElement(words.c_str(), &list, 15, 0, 0, true, 0, 0, 0, &widest, &total);
  EXPECT_EQ(list.Count(), 30000);
}

TEST_F(TextDrawTest, StrayContinuationBytesDecodeAsFontDecodingDoes) {
  // Three continuation bytes decode as one code point though none is a lead
  // byte: the line buffer must hold what decoding gives, short or long text.
  for (size_t bytes : {30u, 300u, 3000u}) {
    SCOPED_TRACE(bytes);
    const std::string text(bytes, '\xBF');
    std::vector<uint32_t> want = Font_DecodeUTF8(text.c_str());
    want.pop_back();
    TStringList list;
    GR_Text_SplitLines(text.c_str(), -1, &list);
    ASSERT_EQ(list.Count(), 1);
    std::vector<uint32_t> got;
    for (const uint32_t* p = list.First()->text; *p != 0; ++p) got.push_back(*p);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.size(), bytes / 3);
  }
}

TEST_F(TextDrawTest, LineQuadsSplitIntoBatchesWhereOneQuadAtATimeWould) {
  // A fresh staging block grows by powers of two as batches outgrow it, so
  // its first batches are cut short: 10 vertices of room, then 21, then 42.
  VertexBuilder_CreateDeviceObjects();
  ASSERT_EQ(VertexBuilder_Stats().stagingBytes, 0u);
  Recorder()->ClearRecording();
  auto batches = [] {
    VertexBuilder_Flush();
    std::vector<uint32_t> counts;
    for (const GpuDrawRecord& d : Recorder()->Draws()) counts.push_back(d.vertexCount);
    return counts;
  };
  CFontKvg* f = Font_Get(0);
  const std::vector<uint32_t> eight = Font_DecodeUTF8("abcdefgh");
  f->Draw(eight.data(), 0, 0, 0xFFFFFF, 1.0f);
  EXPECT_EQ(batches(), (std::vector<uint32_t>{6, 18, 24}));
  std::vector<float> lefts;
  for (int i = 0; i < 8; ++i) lefts.push_back(float(10 * i) - 1.0f);
  EXPECT_EQ(Lefts(Flushed()), lefts) << "every quad where its own reservation puts it";
  // 13 quads with room for 42 vertices: 7 quads, then the block grows.
  const std::vector<uint32_t> thirteen = Font_DecodeUTF8("abcdefghijklm");
  f->Draw(thirteen.data(), 0, 0, 0xFFFFFF, 1.0f);
  EXPECT_EQ(batches(), (std::vector<uint32_t>{42, 36}));
  Recorder()->ClearRecording();
  // Lines of one texture after each other share a batch.
  GR_Text_Draw(0, 0, "ab\ncd", -1, -1);
  EXPECT_EQ(batches(), (std::vector<uint32_t>{24}));
}

TEST_F(TextDrawTest, WhitespaceTable) {
  for (uint32_t c : {0u, 9u, 10u, 11u, 12u, 13u, 32u, 0x85u, 0x1680u, 0x180Eu, 0x2000u, 0x2006u, 0x2008u, 0x200Du,
                     0x2028u, 0x2029u, 0x205Fu, 0x3000u})
    EXPECT_TRUE(Char_IsWhitespace(c)) << c;
  for (uint32_t c : {0x2007u, 0xA0u, 0x200Eu, 33u, 0x1FFFu, 8u, 14u}) EXPECT_FALSE(Char_IsWhitespace(c)) << c;
}

TEST_F(TextDrawTest, MeasuringAndAlignment) {
  EXPECT_EQ(GR_Text_Width("abc\nde", -1, -1), 30);
  EXPECT_EQ(GR_Text_Height("ab\ncd", -1, -1), 40);
  EXPECT_EQ(GR_Text_Height("ab\ncd", 30, -1), 50);
  EXPECT_EQ(GR_Text_Height("", -1, -1), 0);
  EXPECT_EQ(GR_Text_Width(nullptr, -1, -1), 0);

  // Centred: x - width / 2 truncated; "abc" is 30 wide, "ab" 20, "a" 10.
  Font_SetHAlign(1);
  GR_Text_Draw(100, 0, "a", -1, -1);
  std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].x, 95.0f - 1.0f);  // pen 95, image 1 pixel bigger on each side
  Font_SetHAlign(2);
  GR_Text_Draw(100, 0, "ab", -1, -1);
  EXPECT_FLOAT_EQ(Flushed()[0].x, 80.0f - 1.0f);
  Font_SetHAlign(7);
  EXPECT_EQ(Font_GetHAlign(), 0);
  // Vertical middle of two lines: y - (20 / 2 + 20 / 2).
  Font_SetVAlign(1);
  GR_Text_Draw(0, 100, "a\nb", -1, -1);
  v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_FLOAT_EQ(v[0].y, 80.0f - 1.0f);
  EXPECT_FLOAT_EQ(v[6].y, 100.0f - 1.0f);
}

TEST_F(TextDrawTest, GlyphQuadsSpacesAndKerning) {
  CFontKvg* f = Font_Get(0);
  const std::vector<uint32_t> spaces = Font_DecodeUTF8("   ");
  f->Draw(spaces.data(), 0, 0, 0xFFFFFF, 1.0f);
  EXPECT_TRUE(Flushed().empty());

  const std::vector<uint32_t> ab = Font_DecodeUTF8("a b");
  f->Draw(ab.data(), 10, 20, 0x00FF00, 1.0f);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  // TL, TR, BR, BR, BL, TL; the texture rectangle grown by a pixel, page entry at (16, 8).
  EXPECT_EQ(v[0].x, 9.0f);
  EXPECT_EQ(v[0].y, 19.0f);
  EXPECT_EQ(v[2].x, 19.0f);
  EXPECT_EQ(v[2].y, 33.0f);
  EXPECT_FLOAT_EQ(v[0].u, 16.0f / 128.0f);
  EXPECT_FLOAT_EQ(v[0].v, 8.0f / 128.0f);
  EXPECT_FLOAT_EQ(v[2].u, 26.0f / 128.0f);
  EXPECT_EQ(v[6].x, 29.0f);  // b after the space's advance
  EXPECT_EQ(v[0].colour, 0xFF00FF00u);
}

TEST_F(TextDrawTest, KerningMovesTheSecondGlyph) {
  ASSERT_EQ(TestFont(1.0f, 0, {{'V', {{'A', -2}}}}), 0);
  CFontKvg* f = Font_Get(0);
  const std::vector<uint32_t> av = Font_DecodeUTF8("AV"), va = Font_DecodeUTF8("VA");
  f->Draw(av.data(), 0, 0, 0xFFFFFF, 1.0f);
  EXPECT_EQ(Lefts(Flushed()), (std::vector<float>{-1.0f, 7.0f}));  // V two pixels left of 10
  f->Draw(va.data(), 0, 0, 0xFFFFFF, 1.0f);
  EXPECT_EQ(Lefts(Flushed()), (std::vector<float>{-1.0f, 9.0f}));  // the pair does not apply the other way
}

TEST_F(TextDrawTest, RotationStartsAtTheThresholdAndSDFQuadsMoveOut) {
  CFontKvg* f = Font_Get(0);
  const std::vector<uint32_t> a = Font_DecodeUTF8("a");
  f->DrawTransformed(a.data(), 50, 50, 1, 1, 0.0f, 0xFFFFFF, 1.0f);
  const std::vector<GR_Vertex24> flat = Flushed();
  f->DrawTransformed(a.data(), 50, 50, 1, 1, 0.0005f, 0xFFFFFF, 1.0f);
  const std::vector<GR_Vertex24> tiny = Flushed();
  f->DrawTransformed(a.data(), 50, 50, 1, 1, 0.001f, 0xFFFFFF, 1.0f);
  const std::vector<GR_Vertex24> turned = Flushed();
  ASSERT_EQ(flat.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tiny[i].x, flat[i].x);
    EXPECT_EQ(tiny[i].y, flat[i].y);
  }
  EXPECT_NE(turned[2].y, flat[2].y);

  ASSERT_EQ(TestFont(2.0f, 3), 0);
  CFontKvg* sdf = Font_Get(0);
  sdf->Draw(a.data(), 50, 50, 0xFFFFFF, 1.0f);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].x, 50.0f - 3.0f * 2.0f - 1.0f);  // spread x scaleX
  EXPECT_EQ(v[0].y, 50.0f - 3.0f - 1.0f);         // spread x scaleY (1)
}

TEST_F(TextDrawTest, CornerColoursBlendAcrossTheLineAndAlphaClamps) {
  CFontKvg* f = Font_Get(0);
  const std::vector<uint32_t> ab = Font_DecodeUTF8("ab");
  Font_Hooks.drawEntryGeneral = [](const TexturePageEntry*, float, float, float, float, float, float, float, float,
                                   float, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float) {
    for (uint32_t c : {c1, c2, c3, c4}) Seen().push_back(c);
  };
  Seen().clear();
  const uint32_t red = 0x0000FF, blue = 0xFF0000, purple = Colour_Merge(red, blue, 0.5);
  f->DrawColour(ab.data(), 0, 0, red, blue, blue, red, 1.0f);
  ASSERT_EQ(Seen().size(), 8u);
  EXPECT_EQ(Seen()[0], red);
  EXPECT_EQ(Seen()[1], purple);  // first glyph's right edge
  EXPECT_EQ(Seen()[4], purple);  // second glyph's left edge
  EXPECT_EQ(Seen()[5], blue);

  const std::vector<uint32_t> a = Font_DecodeUTF8("a");
  const float alphas[] = {0.5f, 1.5f, -0.2f};
  const uint32_t bytes[] = {127, 255, 0};
  for (int i = 0; i < 3; ++i) {
    f->Draw(a.data(), 0, 0, 0xFF123456u, alphas[i]);
    EXPECT_EQ(Flushed()[0].colour, bytes[i] << 24 | 0x123456u) << alphas[i];
  }
}

TEST_F(TextDrawTest, APageStillLoadingDrawsWithTheSubstitute) {
  static int32_t page = -1, fallback = -1;
  page = m_page;
  const uint32_t pixel[1] = {0xFF00FF00u};
  fallback = Texture_CreateFromPixels(1, 1, pixel, 4, kGPUKind_RGBA8);
  TextureEntry* e = Texture_GetEntry(page);
  GPUTexture* own = e->gpuTexture;
  e->gpuTexture = nullptr;  // the page's image is not resident yet
  Texture_Hooks.requestLoad = [](int32_t id, bool, bool, bool, bool) { return id != page; };
  Texture_Hooks.fallbackSpriteTexture = [] { return fallback; };
  const std::vector<uint32_t> a = Font_DecodeUTF8("a");
  Font_Get(0)->Draw(a.data(), 0, 0, 0xFFFFFF, 1.0f);
  EXPECT_EQ(Flushed().size(), 6u);
  EXPECT_TRUE(e->substitute);
  EXPECT_EQ(e->gpuTexture, Texture_GetEntry(fallback)->gpuTexture);
  e->gpuTexture = own;
  e->substitute = false;
}

TEST_F(TextDrawTest, ShadowPassComesFirstAndADeletedFontFallsBack) {
  ASSERT_EQ(TestFont(1.0f, 4), 0);
  CFontKvg* f = Font_Get(0);
  f->Effects().enabled = true;
  f->Effects().dropShadowEnable = true;
  f->Effects().dropShadowOffsetX = 5;
  f->Effects().dropShadowOffsetY = 7;
  Font_SetCurrent(0);
  GR_Text_Draw(100, 100, "a", -1, -1);
  const std::vector<GR_Vertex24> v = Flushed();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[0].x - v[6].x, 5.0f);
  EXPECT_EQ(v[0].y - v[6].y, 7.0f);

  Font_Delete(0);
  EXPECT_EQ(Font_UpdateCurrent(), Font_Builtin());
  EXPECT_EQ(GR_Text_Width("abc", -1, -1), 27);  // the built-in font's 9-pixel advances
}

}  // namespace

}  // namespace text_draw_test
