// Calls on registered fonts and the font-wide settings: style families,
// scaling there and back, forced filtering, glyph ranges, the character
// test, renaming (the default font follows; a rename to the same name is
// nothing), the colour byte swap, refreshing every cached element, the
// thickness offset and the retired calls.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "tests/scriptlibs/text/fonts/font_fixture.h"

namespace font_queries_test {

using fonts_fixture::SetMember;

// Sets up fonts with chosen codes and predictable metrics, calls the public font scripts by name,
// and checks the record, the font map or the returned value. FontOf fills the glyph map and the
// grid together, because the scripts reach a column through the map. Settings that are not tied to
// one font are read from the shared state and cache structs instead.
class FontQueriesTest : public FontsTest {
 protected:
  // A font of the given codes, column i for codes[i]; the space 10 high.
  static CValue FontOf(const char* name, const std::vector<int32_t>& codes) {
    const CValue font = NewFont(name, int32_t(codes.size()));
    const CValue grid = Member(font, "__glyph_data_grid");
    for (size_t i = 0; i < codes.size(); ++i) {
      CallBuiltin("ds_map_set", {Member(font, "__glyphs_map"), codes[i], int32_t(i)});
      // Metric p of a column is 10 + p, except the font scale, which starts at 1 so that a scaling
      // factor can be read from it directly.
      for (int32_t p = FONT_GLYPH_X_OFFSET; p <= FONT_GLYPH_FONT_SCALE; ++p)
        CallBuiltin("ds_grid_set", {grid, int32_t(i), p, p == FONT_GLYPH_FONT_SCALE ? 1 : 10 + p});
      CallBuiltin("ds_grid_set", {grid, int32_t(i), int32_t(FONT_GLYPH_UNICODE), codes[i]});
    }
    return font;
  }
};

// A text element stand-in whose `refresh` counts its calls.
int g_refreshes = 0;
// Hands the result back untouched; the counter is the sole effect.
RValue* CountRefresh(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  ++g_refreshes;
  return result;
}

namespace {

// The family is given as regular, bold, italic and bold italic. The number 3 is no font name and
// ends up as undefined, like the missing fourth style. Both A and B receive the full set, while C
// is not named and keeps its undefined styles.
TEST_F(FontQueriesTest, AStyleFamilyIsWrittenIntoEveryRegisteredMember) {
  const CValue a = NewFont("A", 1);
  const CValue b = NewFont("B", 1);
  const CValue c = NewFont("C", 1);
  Run(qxl_Script_quill_font_set_style_family, {"A", "B", 3, CValue()});
  for (const CValue& font : {a, b}) {
    EXPECT_EQ(Member(font, "__style_regular"), CValue("A"));
    EXPECT_EQ(Member(font, "__style_bold"), CValue("B"));
    EXPECT_TRUE(Member(font, "__style_italic").IsUndefined());
    EXPECT_TRUE(Member(font, "__style_bold_italic").IsUndefined());
  }
  EXPECT_TRUE(Member(c, "__style_regular").IsUndefined());
}

TEST_F(FontQueriesTest, ScalingThereAndBackRestoresTheMetrics) {
  const CValue font = FontOf("scaled", {32, 65});
  // The glyphs were added after construction, so the height is worked out here to give the scaling
  // a figure to multiply: 16, which becomes 32.
  CallMethod(font, "__calculate_font_height");
  Run(qxl_Script_quill_font_scale, {"scaled", 2});
  EXPECT_EQ(Member(font, "__scale").Real(), 2.0);
  EXPECT_EQ(Member(font, "__height").Real(), 32.0);
  for (int32_t p = FONT_GLYPH_X_OFFSET; p <= FONT_GLYPH_FONT_SCALE; ++p)
    EXPECT_EQ(Cell(font, 1, QuillGlyphProperty(p)).Real(), p == FONT_GLYPH_FONT_SCALE ? 2.0 : 2.0 * (10 + p)) << p;
  // The character code shares the grid with the metrics but must not be scaled, or 65 would turn
  // into 130.
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_UNICODE).Real(), 65.0);

  // The factor applies to the current size: 2 times 0.5 is 1. Powers of two keep the doubles
  // exact, so plain equality holds after the round trip.
  Run(qxl_Script_quill_font_scale, {"scaled", 0.5});
  EXPECT_EQ(Member(font, "__scale").Real(), 1.0);
  EXPECT_EQ(Member(font, "__height").Real(), 16.0);
  for (int32_t p = FONT_GLYPH_X_OFFSET; p <= FONT_GLYPH_FONT_SCALE; ++p)
    EXPECT_EQ(Cell(font, 1, QuillGlyphProperty(p)).Real(), p == FONT_GLYPH_FONT_SCALE ? 1.0 : 10.0 + p) << p;

  EXPECT_EQ(ErrorOf(qxl_Script_quill_font_scale, {"missing", 2}), "Quill:\nFont \"missing\" not recognised\n ");
}

TEST_F(FontQueriesTest, ForcedFilteringCoversTheMappedColumnsOnly) {
  std::vector<int32_t> codes;
  // Codes 32 to 127 fill columns 0 to 95.
  for (int32_t code = 32; code < 128; ++code) codes.push_back(code);
  const CValue font = FontOf("filtered", codes);
  // Adds column 96, which no entry of the glyph map points to.
  CallBuiltin("ds_grid_resize", {Member(font, "__glyph_data_grid"), 97, 19});
  Run(qxl_Script_quill_font_force_bilinear_filtering, {"filtered", false});
  EXPECT_FALSE(Cell(font, 0, FONT_GLYPH_BILINEAR).IsUndefined());
  EXPECT_FALSE(Cell(font, 95, FONT_GLYPH_BILINEAR).Bool());
  // False and an untouched 0 both read as false, so the kind is what shows that the cell was
  // written.
  EXPECT_EQ(Cell(font, 95, FONT_GLYPH_BILINEAR).Kind(), uint32_t(VALUE_BOOL));
  // Still a real, so the call did not reach the unmapped column.
  EXPECT_EQ(Cell(font, 96, FONT_GLYPH_BILINEAR).Kind(), uint32_t(VALUE_REAL));
}

TEST_F(FontQueriesTest, GlyphRangesJoinRunsOfCodes) {
  // The codes are out of order on purpose: sorted they are 32, 65, 66, 67 and 97, which join into
  // 32 to 32, 65 to 67 and 97 to 97. Both ends of a range are inclusive.
  FontOf("ranged", {97, 66, 32, 65, 67});
  const CValue ranges = Run(qxl_Script_quill_font_get_glyph_ranges, {"ranged"});
  const double expected[][2] = {{32, 32}, {65, 67}, {97, 97}};
  ASSERT_EQ(ranges.Length(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ranges[i][0].Real(), expected[i][0]);
    EXPECT_EQ(ranges[i][1].Real(), expected[i][1]);
  }
  // With true as second argument the ends come back as text of 16 hexadecimal digits: 65 is 41 and
  // 67 is 43.
  const CValue hex = Run(qxl_Script_quill_font_get_glyph_ranges, {"ranged", true});
  const CValue first = hex[1][0];
  const CValue last = hex[1][1];
  EXPECT_STREQ(first.Text(), "0000000000000041");
  EXPECT_STREQ(last.Text(), "0000000000000043");

  FontOf("single", {65});
  // An undefined second argument counts as not asking for hexadecimal, so the ends are reals.
  const CValue single = Run(qxl_Script_quill_font_get_glyph_ranges, {"single", CValue()});
  ASSERT_EQ(single.Length(), 1);
  EXPECT_EQ(single[0][0].Real(), 65.0);
  EXPECT_EQ(single[0][1].Real(), 65.0);

  FontOf("empty", {});
  // With no codes at all the call raises an index error and returns no list.
  EXPECT_NE(ErrorOf(qxl_Script_quill_font_get_glyph_ranges, {"empty"}).find("index out of bounds"), std::string::npos);
}

TEST_F(FontQueriesTest, TheCharacterTestReadsTheFirstCodeOnly) {
  FontOf("hello", {'H'});
  // True although the font lacks the e, l and o; an empty text has no first code and gives false.
  EXPECT_TRUE(Run(qxl_Script_quill_font_has_character, {"hello", "Hello"}).Bool());
  EXPECT_FALSE(Run(qxl_Script_quill_font_has_character, {"hello", "ello"}).Bool());
  EXPECT_FALSE(Run(qxl_Script_quill_font_has_character, {"hello", ""}).Bool());
}

TEST_F(FontQueriesTest, RenamingMovesTheFontAndTheDefaultButNotToItself) {
  const CValue a = NewFont("A", 1);
  NewFont("other", 1);
  Run(qxl_Script_quill_font_set_default, {"A"});
  Run(qxl_Script_quill_font_rename, {"A", "B"});
  EXPECT_FALSE(Registered("A"));
  EXPECT_EQ(Font("B").Obj(), a.Obj());
  // Renaming changes the key in the font map and leaves the record's own __name as it was, so the
  // two can differ afterwards.
  EXPECT_EQ(Member(a, "__name"), CValue("A"));
  EXPECT_EQ(Run(qxl_Script_quill_font_get_default), CValue("B"));

  Run(qxl_Script_quill_font_rename, {"other", "third"});
  // The default follows a rename only when it is the renamed font.
  EXPECT_EQ(Run(qxl_Script_quill_font_get_default), CValue("B"));

  // Has to leave the entry in place; adding the new key and then removing the old one would lose
  // the font, since the two keys are equal.
  Run(qxl_Script_quill_font_rename, {"B", "B"});
  EXPECT_EQ(Font("B").Obj(), a.Obj());
  EXPECT_EQ(ErrorOf(qxl_Script_quill_font_rename, {"A", "C"}), "Quill:\nFont \"A\" not recognised\n ");
}

TEST_F(FontQueriesTest, TheColourSwapExchangesTheLowAndThirdBytes) {
  struct Case {
    CValue in;
    int64_t out;
  };
  // The first case turns bytes 11 22 33 into 33 22 11. In the second the top byte 44 stays, and in
  // the third the bit above the low 32 is dropped. The real 12.9 is cut to 12, or 0x0C, which
  // moves up to 0xC0000. The text 255 is converted to 0xFF and moves up to 0xFF0000.
  const Case cases[] = {
      {0x112233, 0x332211},
      {CValue::Int64(0x44112233), 0x44332211},
      {CValue::Int64(0x100112233), 0x332211},
      {12.9, 0xC0000},
      {"255", 0xFF0000},
  };
  for (const Case& c : cases) {
    const CValue out = Run(qxl_Script_quill_rgb_to_bgr, {c.in});
    EXPECT_EQ(out.Kind(), uint32_t(VALUE_INT64));
    EXPECT_EQ(out.Int64Value(), c.out);
  }
  // A missing argument and a text that is no number fail with different messages, both from the
  // conversion to int64.
  EXPECT_EQ(ErrorOf(qxl_Script_quill_rgb_to_bgr), "I64 argument is undefined");
  EXPECT_EQ(ErrorOf(qxl_Script_quill_rgb_to_bgr, {"red"}), "unable to convert string \"red\" to int64");
}

TEST_F(FontQueriesTest, RefreshingEverythingCallsEachCachedElement) {
  // The counter is global to the program, so a repeated run of this test would otherwise start
  // from the old count.
  g_refreshes = 0;
  Run(qxl_Script_quill_refresh_everything);
  EXPECT_EQ(g_refreshes, 0);
  const CValue cache = Run(qxl_Script___quill_get_cache_state);
  // Refers to the cache's own array, so elements pushed through it are seen by the next refresh.
  CValue elements = Member(cache, "__ecache_array");
  for (int i = 0; i < 3; ++i) {
    CValue element = CValue::NewStruct();
    SetMember(element, "refresh", CValue::Method(&CountRefresh, nullptr));
    CallBuiltin("array_push", {elements, element});
  }
  Run(qxl_Script_quill_refresh_everything);
  EXPECT_EQ(g_refreshes, 3);
}

TEST_F(FontQueriesTest, TheThicknessOffsetIsStoredUnchecked) {
  const CValue state = Run(qxl_Script___quill_get_state);
  EXPECT_EQ(Member(state, "__msdf_thickness_offset").Real(), 0.0);
  Run(qxl_Script_quill_msdf_thickness_offset, {0.25});
  EXPECT_EQ(Member(state, "__msdf_thickness_offset").Real(), 0.25);
  // With no argument the stored offset becomes undefined; it does not fall back to 0.
  Run(qxl_Script_quill_msdf_thickness_offset);
  EXPECT_TRUE(Member(state, "__msdf_thickness_offset").IsUndefined());
}

TEST_F(FontQueriesTest, RetiredCallsNameTheirReplacement) {
  struct Case {
    ScriptFunction call;
    const char* message;
  };
  const Case cases[] = {
      {&qxl_Script_quill_font_add_all,
       "quill_font_add_all() has been fully deprecated - all standard fonts are automatically loaded on "
       "boot\nAdditionally, you can delete all .zqr files from Included Files"},
      {&qxl_Script_quill_font_add_from_sprite,
       "quill_font_add_from_sprite() has been fully deprecated\nPlease use Kvg's native font_add_sprite_ext()\nSpace "
       "width can be customised with quill_glyph_set() if required"},
      {&qxl_Script_quill_font_add_msdf,
       "quill_font_add_msdf() has been fully deprecated\nPlease tag MSDF sprites with \"quill msdf\" and rename your "
       "source JSON files to match the sprite's name"},
      {&qxl_Script_quill_font_add,
       "quill_font_add() has been fully deprecated - all standard fonts are automatically loaded on "
       "boot\nAdditionally, you can delete all .zqr files from Included Files"},
  };
  // The argument 1 plays no part in the message. The comparison covers the full text, so a change
  // of wording in a script has to be repeated here.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call, {1}), std::string("Quill:\n") + c.message + "\n ");
}

// The initialisers bind script functions to global names. The class initialiser has already run in
// SetUp, so this also runs it a second time.
TEST_F(FontQueriesTest, TheFontsFilesBindTheirFunctions) {
  for (ScriptFunction initialiser :
       {&qxl_GlobalScript___quill_class_font, &qxl_GlobalScript___quill_font_add_all_from_project,
        &qxl_GlobalScript___quill_font_add_msdf_from_project, &qxl_GlobalScript___quill_font_settings,
        &qxl_GlobalScript___quill_font_styles})
    Run(initialiser);
  for (const char* name : {"__quill_class_font", "quill_font_exists", "quill_font_set_default",
                           "__quill_font_add_all_from_project", "__quill_font_add_msdf_from_project",
                           "quill_rgb_to_bgr", "quill_font_add", "quill_font_scale", "quill_font_rename"}) {
    // The pointer is null for a name that was not bound; the assertion stops the test before the
    // cell is read.
    RValue* cell = GlobalStruct->FindNamedVariable(name);
    ASSERT_NE(cell, nullptr) << name;
    EXPECT_STREQ(TypeOf(CValue(*cell)), "function") << name;
  }
}

}  // namespace

}  // namespace font_queries_test
