// The font object from FONT records of both layouts, the built-in record and
// sprites: the fields each source sets, glyph lookup with its fallback,
// kerning search and widths; damaged records. (Effect settings, which make
// script structs, are tested with the built-ins in tests/all.)
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/platform/Console.h"
#include "tests/sprite/font_fixture.h"

namespace font_resource_test {

namespace {

class FontResourceTest : public FontFixture {};

DataFileFontDesc BasicFont(const char* name) {
  DataFileFontDesc f;
  f.name = name;
  f.fontName = "Face";
  f.glyphs = {FontGlyphDesc('a', 5, 12, 5), FontGlyphDesc('b', 5, 14, 5), FontGlyphDesc(0x25AF, 6, 9, 6)};
  return f;
}

TEST_F(FontResourceTest, RecordsOfBothLayouts) {
  DataFileFontDesc modern = BasicFont("fnt_modern");
  modern.size = -14.5f;
  modern.bold = true;
  modern.first = 40;
  modern.charset = 7;
  modern.antialias = 2;
  modern.last = 90;
  modern.ascenderOffset = 3;
  modern.ascender = 11;
  modern.sdfSpread = 6;
  modern.lineHeight = 0;
  DataFileFontDesc absent;
  absent.present = false;
  ASSERT_TRUE(LoadFonts(17, {modern, absent, BasicFont("fnt_plain")}));
  ASSERT_EQ(Font_Count(), 3);
  EXPECT_FALSE(Font_Exists(1));
  EXPECT_STREQ(Font_GetName(1), "<undefined>");
  EXPECT_EQ(Font_FindByName("fnt_plain"), 2);

  const CFontKvg* f = Font_Get(0);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(Font_GetName(0), "fnt_modern");
  EXPECT_STREQ(f->GetFontName(), "Face");
  EXPECT_EQ(f->GetSize(), 14.5f);  // stored negative, read back positive
  EXPECT_TRUE(f->IsBold());
  EXPECT_EQ(f->GetFirst(), 40);
  EXPECT_EQ(f->Charset(), 7);
  EXPECT_EQ(f->Antialias(), 2);
  EXPECT_EQ(f->GetLast(), 90);
  EXPECT_EQ(f->AscenderOffset(), 3);
  EXPECT_EQ(f->Ascender(), 11);
  EXPECT_EQ(f->GetSDFSpread(), 6);
  EXPECT_TRUE(f->IsSDF());                 // a spread above 0 marks SDF
  EXPECT_EQ(f->LineHeightUnscaled(), 14);  // line height 0: the tallest glyph
  EXPECT_FALSE(Font_Get(2)->IsSDF());

  // Version 16: integer size, no ascender, spread or line-height words.
  DataFileFontDesc old = BasicFont("fnt_old");
  old.size = 9;
  old.ascender = 11;
  old.sdfSpread = 6;
  old.lineHeight = 30;
  ASSERT_TRUE(LoadFonts(16, {old}));
  const CFontKvg* o = Font_Get(0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetSize(), 9.0f);
  EXPECT_EQ(o->Ascender(), 0);
  EXPECT_EQ(o->AscenderOffset(), 0);
  EXPECT_FALSE(o->IsSDF());
  EXPECT_EQ(o->GetSDFSpread(), Font_CurrentSpread());
  EXPECT_EQ(o->LineHeightUnscaled(), 14);
  EXPECT_EQ(o->GlyphCount(), 3);
}

TEST_F(FontResourceTest, GlyphLookupFallsBackAndNeverWrapsCodesAbove0xFFFF) {
  ASSERT_TRUE(LoadFonts(17, {BasicFont("f")}));
  CFontKvg* f = Font_Get(0);
  EXPECT_EQ(f->GetGlyph('a', false)->ch, 'a');
  EXPECT_EQ(f->GetGlyph('z', false)->ch, 0x25AF);
  // 0x10061 shares its low 16 bits with 'a' but is another character.
  EXPECT_EQ(f->GetGlyph(0x10061, false)->ch, 0x25AF);
  EXPECT_EQ(f->GetAdvance('z'), 6);
  // Asked again (answered from the remembered index), then after the font
  // lost its glyphs: the answer is the font's as it is now.
  EXPECT_EQ(f->GetGlyph('a', false)->ch, 'a');
  EXPECT_EQ(f->GetGlyph('z', true)->ch, 0x25AF);
  f->Clear();
  EXPECT_EQ(f->GetGlyph('a', false), nullptr);
  EXPECT_EQ(f->GetAdvance('z'), 0);

  DataFileFontDesc bare;
  bare.name = "bare";
  bare.glyphs = {FontGlyphDesc('a', 5, 12, 5)};
  ASSERT_TRUE(LoadFonts(17, {bare}));
  EXPECT_EQ(Font_Get(0)->GetGlyph('z', false), nullptr);
  EXPECT_EQ(Font_Get(0)->GetAdvance('z'), 0);
}

TEST_F(FontResourceTest, KerningSearchComparesCodesAsSigned16Bit) {
  DataFileFontDesc d = BasicFont("k");
  // Written in signed order: 0xFFFF (-1) sorts before 'A'.
  d.glyphs.push_back(FontGlyphDesc('V', 5, 12, 5, {{int16_t(-1), -3}, {'A', -2}, {'W', 1}}));
  ASSERT_TRUE(LoadFonts(17, {d}));
  CFontKvg* f = Font_Get(0);
  const FontGlyph* v = f->GetGlyph('V', false);
  ASSERT_NE(f->FindKerning('A', v), nullptr);
  EXPECT_EQ(f->FindKerning('A', v)->amount, -2);
  ASSERT_NE(f->FindKerning(0xFFFF, v), nullptr);
  EXPECT_EQ(f->FindKerning(0xFFFF, v)->amount, -3);
  EXPECT_EQ(f->FindKerning('W', v)->amount, 1);
  EXPECT_EQ(f->FindKerning('B', v), nullptr);
  EXPECT_EQ(f->FindKerning('A', f->GetGlyph('a', false)), nullptr);
}

TEST_F(FontResourceTest, WidthsTruncateAtEachStep) {
  DataFileFontDesc d = BasicFont("w");
  d.scaleX = 1.5f;
  ASSERT_TRUE(LoadFonts(17, {d}));
  CFontKvg* f = Font_Get(0);
  const std::vector<uint32_t> ab = Font_DecodeUTF8("ab");
  // (int)((int)((int)7.5 + 2) + 7.5)
  EXPECT_EQ(f->TextWidth(ab.data(), 2), 16);
  EXPECT_EQ(f->TextWidth(nullptr, 2), 0);
  const uint32_t empty[1] = {0};
  EXPECT_EQ(f->TextWidth(empty, 2), 0);
  // The span adds the extra after its last point when the text goes on.
  EXPECT_FLOAT_EQ(f->SpanWidth(ab.data(), 1, 2.0f), 9.5f);
  EXPECT_FLOAT_EQ(f->SpanWidth(ab.data(), 2, 2.0f), 17.0f);
  EXPECT_FLOAT_EQ(f->SpanWidth(ab.data(), 0, 2.0f), 0.0f);
  EXPECT_EQ(WideText_Length(ab.data()), 2);
}

TEST_F(FontResourceTest, BuiltinFontHasTheDefaultRecord) {
  CFontKvg* f = Font_Builtin();
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->GetFontName(), "DejaVu Sans Mono");
  EXPECT_EQ(f->GetSize(), 11.0f);
  EXPECT_TRUE(f->IsBold());
  EXPECT_FALSE(f->IsItalic());
  EXPECT_EQ(f->GetFirst(), 32);
  EXPECT_EQ(f->GetLast(), 127);
  EXPECT_EQ(f->Charset(), 1);
  EXPECT_EQ(f->Antialias(), 2);
  ASSERT_EQ(f->GlyphCount(), 96);
  struct Expected {
    uint32_t ch;
    int16_t x, y, w, h, shift, offset;
  };
  const Expected table[] = {{32, 2, 2, 9, 20, 9, 0}, {65, 76, 2, 9, 17, 9, 0}, {103, 35, 2, 8, 20, 9, 1}};
  for (const Expected& x : table) {
    SCOPED_TRACE(x.ch);
    const FontGlyph* g = f->GetGlyph(x.ch, false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ch, x.ch);
    EXPECT_EQ(g->x, x.x);
    EXPECT_EQ(g->y, x.y);
    EXPECT_EQ(g->w, x.w);
    EXPECT_EQ(g->h, x.h);
    EXPECT_EQ(g->shift, x.shift);
    EXPECT_EQ(g->offset, x.offset);
    EXPECT_EQ(g->yoffset, 0);
  }
  for (int32_t i = 0; i < f->GlyphCount(); ++i) {
    const FontGlyph* g = f->Glyph(i);
    EXPECT_EQ(g->ch, uint32_t(32 + i));
    EXPECT_EQ(g->shift, 9) << i;
    // Every image lies on the atlas.
    EXPECT_GE(g->x, 0);
    EXPECT_LE(g->x + g->w, 256) << i;
    EXPECT_LE(g->y + g->h, 128) << i;
  }
  EXPECT_EQ(f->LineHeightUnscaled(), 20);
  ASSERT_NE(f->PageEntry(), nullptr);
  EXPECT_EQ(f->PageEntry()->width, 256);
  EXPECT_EQ(f->PageEntry()->height, 128);
  EXPECT_TRUE(TexturePageEntry_IsKnown(f->PageEntry()));
  EXPECT_EQ(Font_Builtin(), f);  // made once
}

TEST_F(FontResourceTest, SpriteFontsFromMaps) {
  // Frames 8, 12 and 6 wide inside a 16 x 10 sprite.
  const int32_t s = AddSprite("spr_letters", 3, 16, 10, {{2, 8}, {0, 12}, {5, 6}});
  const int32_t noSpace = Font_AddSpriteExt(s, "cab", true, 1);
  ASSERT_GE(noSpace, 0);
  CFontKvg* f = Font_Get(noSpace);
  EXPECT_STREQ(f->GetFontName(), "spr_letters");
  EXPECT_EQ(f->SpriteIndex(), s);
  ASSERT_EQ(f->GlyphCount(), 4);
  EXPECT_EQ(f->GetGlyph('c', false)->w, 0);  // frame index
  EXPECT_EQ(f->GetGlyph('c', false)->shift, 9);
  EXPECT_EQ(f->GetGlyph('c', false)->offset, -2);
  EXPECT_EQ(f->GetGlyph('a', false)->shift, 13);
  // A space was added as wide as the widest glyph.
  EXPECT_EQ(f->GetGlyph(' ', false)->shift, 13);
  EXPECT_EQ(f->GetFirst(), 32);
  EXPECT_EQ(f->GetLast(), 32 + 4);  // first + glyph count, not the largest code
  EXPECT_EQ(f->LineHeightUnscaled(), 10);

  // Not proportional: every glyph the sprite's width.
  const int32_t fixed = Font_AddSprite(s, 'x', false, 0);
  EXPECT_EQ(Font_Get(fixed)->GetGlyph('y', false)->shift, 16);
  EXPECT_EQ(Font_Get(fixed)->GetGlyph('y', false)->w, 1);

  // A map whose space lies beyond the frames: present, so none is added.
  const int32_t late = Font_AddSpriteExt(s, "abc ", true, 0);
  EXPECT_EQ(Font_Get(late)->GlyphCount(), 3);
  EXPECT_EQ(Font_Get(late)->GetGlyph(' ', false), nullptr);

  // A sprite that is not there makes no font and no slot.
  const int32_t count = Font_Count();
  EXPECT_EQ(Font_AddSpriteExt(9999, "a", true, 0), -1);
  EXPECT_EQ(Font_Count(), count);
}

TEST_F(FontResourceTest, DamagedRecordsLeaveTheirSlotEmpty) {
  ASSERT_TRUE(LoadFonts(17, {BasicFont("good"), BasicFont("bad")}));
  const uint32_t chunk = m_image.ChunkData("FONT");
  const uint32_t record = m_image.GetU32(chunk + 8);
  struct Damage {
    const char* what;
    uint32_t at;  // offset from the bad record
    uint32_t value;
  };
  const Damage cases[] = {
      {"glyph count past the image", 56, 0x40000000u},
      {"glyph offset 0", 60, 0},
      {"glyph offset past the image", 60, 0xFFFFFFF0u},
      {"page entry past the image", 28, 0xFFFFFFF0u},
  };
  const std::vector<uint8_t> intact = m_image.bytes;
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    m_image.bytes = intact;
    m_image.PutU32(record + d.at, d.value);
    CConsoleCapture out;
    EXPECT_FALSE(LoadImageChunk(17));
    EXPECT_TRUE(Font_Exists(0));
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_NE(out.Text().find("FONT"), std::string::npos) << out.Text();
  }
  // A kerning count that runs past the image.
  m_image.bytes = intact;
  const uint32_t glyph = m_image.GetU32(record + 60);
  m_image.bytes[glyph + 16] = 0xFF;
  m_image.bytes[glyph + 17] = 0x7F;
  CConsoleCapture out;
  EXPECT_FALSE(LoadImageChunk(17));
  EXPECT_FALSE(Font_Exists(1));
}

}  // namespace

}  // namespace font_resource_test
