// The font built-ins as scripts call them: results, the messages they raise
// or print, and what they leave in the table; the drawing built-ins reach
// text drawing and the font state. They run here, over the whole
// built-in table, with the sprite area's font fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Struct.h"
#include "tests/sprite/font_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tests/support/whole_builtin_table.h"

namespace font_builtins_test {

namespace {

// Calls the font, text-drawing and struct built-ins by name, as a script would, and checks their
// results against what the engine then holds: the font table, the recorded draws, the effect
// settings and the console text. Fonts come from LoadFonts, font_add or font_add_sprite. The
// reference a built-in returns is carried through queries, replacement and deletion, and used
// again after deletion to see how calls treat a dead one. Order inside a test matters, since later
// checks rely on the table that earlier calls left.
class FontBuiltinsTest : public FontFixture {
 protected:
  // Fonts loaded with LoadFonts come without a reference, so this makes one from the table index,
  // of the same kind font_add returns.
  static CValue Font(int32_t index) { return CValue::Ref(REFTYPE_FONT, index); }
  static std::vector<std::string> Names(const CValue& s) {
    // The built-in returns an array of strings; their text is copied out, so the list outlives the
    // script value.
    const CValue names = CallBuiltin("struct_get_names", {s});
    std::vector<std::string> out;
    for (int32_t i = 0; i < names.Length(); ++i) out.emplace_back(names[i].Text());
    return out;
  }
  // Reads through the script's own struct_get; nested calls reach deeper, as in
  // Member(Member(info, "glyphs"), "A").
  static CValue Member(const CValue& s, const char* name) { return CallBuiltin("struct_get", {s, CValue(name)}); }

  // A fixture member, so each test has its own table, built after the FontFixture base and gone
  // before it.
  CWholeBuiltinTable m_table;
};

// The drawing built-ins live below the text code and reach it through hooks
// the engine's registration fills.
TEST_F(FontBuiltinsTest, DrawingBuiltinsDrawAndMeasureThroughTheTextCode) {
  CallBuiltin("draw_text", {CValue(0.0), CValue(0.0), CValue("ab")});
  // Text is batched, so it must be flushed before the recorder's draws are counted.
  VertexBuilder_Flush();
  uint32_t vertices = 0;
  // Summed over the draws, so the check does not depend on how the batch is split: 2 glyphs of 6
  // vertices each make 12.
  for (const GpuDrawRecord& d : Recorder()->Draws()) vertices += d.vertexCount;
  EXPECT_EQ(vertices, 12u) << "one quad a glyph";
  EXPECT_EQ(CallBuiltin("string_width", {CValue("abc")}).Real(), GR_Text_Width("abc", -1, -1));
  EXPECT_GT(CallBuiltin("string_height", {CValue("a\nb")}).Real(), CallBuiltin("string_height", {CValue("a")}).Real());
  // Set through the built-in, then read from the font state and through the getter, so both must
  // share one value.
  CallBuiltin("draw_set_halign", {CValue(2.0)});
  EXPECT_EQ(Font_GetHAlign(), 2);
  EXPECT_EQ(CallBuiltin("draw_get_halign", {}).Real(), 2.0);
}

TEST_F(FontBuiltinsTest, EffectDefaultsAndSettingsFromAStruct) {
  DataFileFontDesc d;
  d.name = "e";
  d.glyphs = {FontGlyphDesc('a', 5, 12, 5)};
  ASSERT_TRUE(LoadFonts(17, {d}));
  CFontKvg* f = Font_Get(0);
  CValue fresh;
  // Read before anything is set, so these are the defaults of a newly loaded font.
  f->GetEffects(&fresh.v);
  const auto member = [](const CValue& s, const char* name) {
    CValue out;
    ZqrObjectBase_GetPropertyByName(s.Obj(), &out.v, name);
    return out;
  };
  // Colours come back as unsigned numbers: 0xFFFFFFFF is 4294967295 and 0xFF000000 is 4278190080.
  // Read as signed 32-bit values they would be -1 and -16777216.
  EXPECT_EQ(member(fresh, "outlineColour").Real(), 4294967295.0);
  EXPECT_EQ(member(fresh, "dropShadowColour").Real(), 4278190080.0);
  EXPECT_EQ(member(fresh, "glowEnd").Real(), 32.0);
  EXPECT_EQ(member(fresh, "glowEnable").Kind(), uint32_t(VALUE_BOOL));

  CValue s = CValue::NewStruct();
  // JS_Put takes a pointer to the value, so the lambda's by-value parameter gives it a local one
  // to point at.
  const auto put = [&s](const char* name, CValue v) { JS_Put(s.Obj(), &v.v, name, false); };
  put("thickness", CValue(100.0));    // clamped to 32
  put("coreAlpha", CValue("text"));   // not a number: the upper bound
  put("glowColor", CValue(255.0));    // the American key when the British one is absent
  put("outlineColour", CValue(1.0));  // the British key wins
  put("outlineColor", CValue(2.0));
  put("dropShadowOffsetX", CValue(-500.0));  // unclamped
  put("glowEnable", CValue(true));
  f->SetEffects(s.Obj());
  const FontEffects& e = f->Effects();
  EXPECT_EQ(e.thickness, 32.0f);
  EXPECT_EQ(e.coreAlpha, 1.0f);
  EXPECT_EQ(e.glowColour, 255u);
  EXPECT_EQ(e.outlineColour, 1u);
  EXPECT_EQ(e.dropShadowOffsetX, -500.0f);
  EXPECT_TRUE(e.glowEnable);
  EXPECT_EQ(e.glowEnd, 32.0f);  // absent keys keep their values
}

TEST_F(FontBuiltinsTest, AddDeleteAndQueries) {
  EXPECT_EQ(CallBuiltin("font_add_get_enable_aa", {}).Real(), 1.0);
  const CValue f = CallBuiltin("font_add", {CValue("DejaVuSans"), CValue(12), CValue(true), CValue(false),
                                            CValue(32), CValue(1000)});
  // Must hold before going on: the index taken from this value names the font in the checks below.
  ASSERT_EQ(f.Kind(), uint32_t(VALUE_REF));
  const int32_t index = RValue_RefIndex(&f.v);
  // The requested range was 32 to 1000, yet the last character is reported as 255.
  EXPECT_EQ(CallBuiltin("font_get_last", {f}).Real(), 255.0);
  EXPECT_EQ(CallBuiltin("font_get_size", {f}).Real(), 12.0);
  EXPECT_EQ(CallBuiltin("font_get_bold", {f}).Real(), 1.0);
  EXPECT_STREQ(CallBuiltin("font_get_fontname", {f}).Text(), "DejaVuSans");
  EXPECT_STREQ(CallBuiltin("font_get_name", {f}).Text(), ("__newfont" + std::to_string(index)).c_str());

  {
    CConsoleCapture quiet;
    const CValue missing = CallBuiltin("font_add", {CValue("Nowhere"), CValue(12), CValue(false), CValue(false),
                                                    CValue(32), CValue(127)});
    EXPECT_EQ(missing.Kind(), uint32_t(VALUE_REF));
    // A failed add still returns a font reference, with index -1, so the kind alone does not tell
    // success from failure.
    EXPECT_EQ(RValue_RefIndex(&missing.v), -1);
  }

  // An index outside the table is a plain "no" here, while font_get_size raises an error for the
  // same number.
  EXPECT_EQ(CallBuiltin("font_exists", {CValue(5000)}).Real(), 0.0);
  EXPECT_EQ(MessageOf([] { CallBuiltin("font_get_size", {CValue(5000)}); }),
            "font_get_size argument 1 invalid reference to (font) - requested 5000 max is 1");

  EXPECT_EQ(CallBuiltin("font_delete", {f}).Real(), 1.0);
  EXPECT_EQ(CallBuiltin("font_exists", {f}).Real(), 0.0);
  // The deleted font's reference still answers queries, with "<undefined>" and -1, and setting its
  // cache size returns 0; only the second delete raises.
  EXPECT_STREQ(CallBuiltin("font_get_name", {f}).Text(), "<undefined>");
  EXPECT_EQ(CallBuiltin("font_get_first", {f}).Real(), -1.0);
  EXPECT_EQ(MessageOf([&] { CallBuiltin("font_delete", {f}); }), "Trying to delete non-existing font.");
  EXPECT_EQ(CallBuiltin("font_set_cache_size", {f, CValue(4)}).Real(), 0.0);
}

TEST_F(FontBuiltinsTest, SpriteFontsAndReplacement) {
  const int32_t s = AddSprite("spr_digits", 3, 8, 8);
  const int32_t count = Font_Count();
  EXPECT_EQ(MessageOf([] { CallBuiltin("font_add_sprite", {CValue(777), CValue(48), CValue(true), CValue(0)}); }),
            "Trying to create font from non-existing sprite.");
  // The refused call must not leave a half-made entry in the table.
  EXPECT_EQ(Font_Count(), count);
  const CValue f = CallBuiltin("font_add_sprite", {CValue(s), CValue(48), CValue(true), CValue(1)});
  EXPECT_EQ(CallBuiltin("font_get_first", {f}).Real(), 32.0);  // the appended space sorts first
  EXPECT_EQ(CallBuiltin("font_get_last", {f}).Real(), 36.0);
  const CValue name = CallBuiltin("font_get_name", {f});

  // Three frames are mapped to "xyz" in place: the same reference stays valid, and the name saved
  // above must survive the change.
  EXPECT_EQ(CallBuiltin("font_replace_sprite_ext", {f, CValue(s), CValue("xyz"), CValue(false), CValue(0)}).Real(),
            1.0);
  EXPECT_STREQ(CallBuiltin("font_get_name", {f}).Text(), name.Text());
  EXPECT_EQ(Font_Get(RValue_RefIndex(&f.v))->GetGlyph('y', false)->ch, 'y');
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("font_replace_sprite", {f, CValue(777), CValue(48), CValue(true), CValue(0)});
            }),
            "Trying to replace font from non-existing sprite.");
  // The font is now gone but the sprite is good, so the next message can only be about the font.
  CallBuiltin("font_delete", {f});
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("font_replace_sprite", {f, CValue(s), CValue(48), CValue(true), CValue(0)});
            }),
            "Trying to replace non-existing font.");
}

TEST_F(FontBuiltinsTest, SDFSettingsOnlyForFontsFromFiles) {
  const CValue f = CallBuiltin("font_add", {CValue("DejaVuSans"), CValue(12), CValue(false), CValue(false),
                                            CValue(32), CValue(127)});
  CallBuiltin("font_sdf_spread", {f, CValue(16)});
  EXPECT_EQ(CallBuiltin("font_get_sdf_spread", {f}).Real(), 16.0);
  // 1 and 33 lie just outside the range of 2 to 32. A bad value is printed, not raised, and the
  // spread set earlier stays at 16.
  for (int bad : {1, 33, -1}) {
    SCOPED_TRACE(bad);
    // A new capture for each value, so the text compared is that call's message alone.
    CConsoleCapture out;
    CallBuiltin("font_sdf_spread", {f, CValue(bad)});
    EXPECT_EQ(out.Text(), "font_sdf_spread() - specified spread value " + std::to_string(bad) +
                              " out of range (must be between 2 and 32)\n");
    EXPECT_EQ(CallBuiltin("font_get_sdf_spread", {f}).Real(), 16.0);
  }
  EXPECT_EQ(CallBuiltin("font_get_sdf_enabled", {f}).Real(), 0.0);
  CallBuiltin("font_enable_sdf", {f, CValue(true)});
  EXPECT_EQ(CallBuiltin("font_get_sdf_enabled", {f}).Real(), 1.0);

  const int32_t s = AddSprite("spr", 2, 8, 8);
  const CValue sprite = CallBuiltin("font_add_sprite", {CValue(s), CValue(65), CValue(true), CValue(0)});
  EXPECT_EQ(MessageOf([&] { CallBuiltin("font_enable_sdf", {sprite, CValue(true)}); }),
            "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts "
            "added using font_add()");
  EXPECT_EQ(MessageOf([&] { CallBuiltin("font_sdf_spread", {sprite, CValue(4)}); }),
            "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
  // Once deleted, the same reference gives "font not found" instead of the complaint about its
  // kind.
  CallBuiltin("font_delete", {sprite});
  EXPECT_EQ(MessageOf([&] { CallBuiltin("font_get_sdf_spread", {sprite}); }),
            "font_get_sdf_spread() - font not found");
  EXPECT_EQ(MessageOf([&] { CallBuiltin("font_enable_effects", {sprite, CValue(true)}); }),
            "font_enable_effects() - font not found");

  // Effects from a struct.
  CValue settings = CValue::NewStruct();
  CallBuiltin("struct_set", {settings, CValue("outlineEnable"), CValue(true)});
  CallBuiltin("font_enable_effects", {f, CValue(true), settings});
  // The call's second argument sets enabled, while outlineEnable comes from the struct.
  EXPECT_TRUE(Font_Get(RValue_RefIndex(&f.v))->Effects().enabled);
  EXPECT_TRUE(Font_Get(RValue_RefIndex(&f.v))->Effects().outlineEnable);
}

TEST_F(FontBuiltinsTest, InfoKeysInOrderAndGlyphMembers) {
  DataFileFontDesc d;
  d.name = "fnt";
  d.fontName = "Face";
  // Stored negative, but font_get_info reports the size as 10.
  d.size = -10.0f;
  // Index of the single page entry passed to LoadFonts below, placed at 10, 20.
  d.entry = 0;
  DataFileFontGlyphDesc a = FontGlyphDesc('A', 5, 9, 6, {{'V', -1}});
  a.x = 3;
  a.y = 4;
  d.glyphs = {a, FontGlyphDesc('B', 5, 9, 6)};
  ASSERT_TRUE(LoadFonts(17, {d}, {DataFileTexturePageEntryDesc{10, 20, 64, 32, 0, 0, 64, 32, 64, 32, 0}}));
  const CValue info = CallBuiltin("font_get_info", {Font(0)});
  // The struct lists its members in its map's order, so the set is compared.
  std::vector<std::string> keys = {"ascenderOffset", "ascender",   "size",       "spriteIndex",    "texture",
                                   "name",           "bold",       "italic",     "freetype",       "sdfSpread",
                                   "sdfEnabled",     "effectsEnabled", "effectParams", "glyphs"};
  std::vector<std::string> names = Names(info);
  std::sort(keys.begin(), keys.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, keys);
  EXPECT_EQ(Member(info, "size").Real(), 10.0);
  EXPECT_STREQ(Member(info, "name").Text(), "Face");
  EXPECT_EQ(Names(Member(info, "effectParams")).size(), 18u);
  const CValue glyphA = Member(Member(info, "glyphs"), "A");
  // 3 + 10 = 13, and for y 4 + 20 = 24.
  EXPECT_EQ(Member(glyphA, "x").Real(), 13.0);  // plus the page entry's position
  EXPECT_EQ(Member(glyphA, "y").Real(), 24.0);
  const CValue kerning = Member(glyphA, "kerning");
  // Kerning is a flat array of character and offset, so the one pair {'V', -1} gives length 2.
  ASSERT_EQ(kerning.Length(), 2);
  EXPECT_EQ(kerning[0].Real(), double('V'));
  EXPECT_EQ(kerning[1].Real(), -1.0);
  // A glyph without pairs yields undefined, not an empty array.
  EXPECT_TRUE(Member(Member(Member(info, "glyphs"), "B"), "kerning").IsUndefined());

  const CValue glyph = CallBuiltin("font_cache_glyph", {Font(0), CValue(int('A'))});
  EXPECT_EQ(Member(glyph, "x").Real(), 13.0);

  // A sprite font's glyphs hold only their frame.
  const int32_t s = AddSprite("spr", 2, 8, 8);
  const CValue sprite = CallBuiltin("font_add_sprite_ext", {CValue(s), CValue("xy"), CValue(true), CValue(0)});
  const CValue y = Member(Member(CallBuiltin("font_get_info", {sprite}), "glyphs"), "y");
  EXPECT_EQ(Names(y), std::vector<std::string>{"char"});
  // Here char is the frame number, not the character code: 'y' is second in "xy", so it is frame
  // 1.
  EXPECT_EQ(Member(y, "char").Real(), 1.0);
}

}  // namespace

}  // namespace font_builtins_test
