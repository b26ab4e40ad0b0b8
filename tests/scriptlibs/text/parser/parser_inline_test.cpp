// In-line content and event tags: the rows that spaces, page breaks, marks,
// sprites and surfaces write, and the records that regions, typewriter
// events, typist sounds and sound playback add, with each tag's refusal.
// Assets are the engine's built-ins answering for a few names.
#include <cstring>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/text_fixture.h"

namespace parser_inline_test {

namespace {

// Sprites: "spr_many" (index 5, three frames, 16 by 20), "spr_one" (index 6,
// one frame, 8 by 8), both at 0.5 frames a game frame; "snd_door" a sound.
int32_t AssetIndex(const RValue* name) {
  const char* text = RValue_StringText(name);
  if (std::strcmp(text, "spr_many") == 0) return 5;
  if (std::strcmp(text, "spr_one") == 0) return 6;
  if (std::strcmp(text, "snd_door") == 0) return 9;
  // Unknown names give -1, which lets the parser go on to the sounds loaded from files and to the
  // unrecognised tag warning.
  return -1;
}
void FakeAssetType(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = AssetIndex(&args[0]);
  // A name the list does not know gives type -1, the sound gives 2, and both sprites give 1.
  RValue_SetReal(result, index < 0 ? -1 : index == 9 ? 2 : 1);
}
void FakeAssetIndex(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, AssetIndex(&args[0]));
}
void FakeSpriteWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The sprite fakes tell index 5 from everything else, so any other index answers like the small
  // single-frame sprite.
  RValue_SetReal(result, RValue_GetReal(&args[0]) == 5 ? 16 : 8);
}
void FakeSpriteHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, RValue_GetReal(&args[0]) == 5 ? 20 : 8);
}
void FakeSpriteNumber(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, RValue_GetReal(&args[0]) == 5 ? 3 : 1);
}
void FakeSpeedType(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 1); }
void FakeSpeed(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 0.5); }
// Surfaces are 30 by 40 with texture 77, whatever their id.
void FakeSurfaceWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 30); }
void FakeSurfaceHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 40); }
void FakeSurfaceTexture(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 77); }

// Fixture that replaces the engine's asset, sprite and surface calls with the fakes above, so the
// expected sizes, speeds and textures are fixed numbers and no real asset is needed.
class ParserInlineTest : public TextBuildTest {
 protected:
  void SetUp() override {
    TextBuildTest::SetUp();
    Swap("asset_get_type", &FakeAssetType);
    Swap("asset_get_index", &FakeAssetIndex);
    Swap("sprite_get_width", &FakeSpriteWidth);
    Swap("sprite_get_height", &FakeSpriteHeight);
    Swap("sprite_get_number", &FakeSpriteNumber);
    Swap("sprite_get_speed_type", &FakeSpeedType);
    Swap("sprite_get_speed", &FakeSpeed);
    Swap("surface_get_width", &FakeSurfaceWidth);
    Swap("surface_get_height", &FakeSurfaceHeight);
    Swap("surface_get_texture", &FakeSurfaceTexture);
    // Event names such as delay and pause are known only after this fill. The sound named bell is
    // added to the external sounds, where its file name is what the playback event should carry.
    Run(qxl_Script___quill_typewrite_events_map_initialize);
    CallBuiltin("ds_map_set", {Run(qxl_Script___quill_get_external_sound_map), "bell", "bell.ogg"});
  }
  // The strings of an array value.
  static std::vector<std::string> Strings(const CValue& array) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < array.Length(); ++i) out.push_back(array[i].Text());
    return out;
  }
};

TEST_F(ParserInlineTest, SpaceAndMarkTagsWriteTheirRows) {
  struct Case {
    const char* markup;
    std::vector<double> codes;
    std::vector<double> bidi;
  };
  // The count loses its fraction, so 2.7 writes two rows, and zero or a negative count writes
  // none. An extra parameter makes the tag fall back to a single space. A page break is a row with
  // code 0 and class 2. The letters have class 4 here although the bidi map holds no entry for
  // them.
  const Case cases[] = {
      {"[nbsp,3]", {160, 160, 160}, {1, 1, 1}},
      {"[nbsp]", {160}, {1}},
      {"[&nbsp;]", {160}, {1}},
      {"[nbsp,0]", {}, {}},
      {"[nbsp,-4]", {}, {}},
      {"[nbsp,2,x]", {160}, {1}},
      {"[nbsp,2.7]", {160, 160}, {1, 1}},
      {"[zwsp]", {8203}, {0}},
      {"[r2l]", {8207}, {6}},
      {"[l2r]", {8206}, {4}},
      {"a[/page]b", {'a', 0, 'b'}, {4, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Build(c.markup);
    EXPECT_EQ(Codes(), c.codes);
    // Only the expected classes are walked. The codes compared above already fix the number of
    // rows, so no row is missed.
    for (size_t i = 0; i < c.bidi.size(); ++i) EXPECT_EQ(Glyph(int32_t(i), GLYPH_BIDI).Real(), c.bidi[i]) << i;
  }
  // A space row is the font's space; the marks take none of the width.
  Build("[nbsp]");
  EXPECT_EQ(Glyph(0, GLYPH_WIDTH).Real(), text_fixture::kSpaceWidth);
  EXPECT_EQ(Glyph(0, GLYPH_HEIGHT).Real(), text_fixture::kFontHeight);
  Build("[r2l]");
  EXPECT_EQ(Glyph(0, GLYPH_WIDTH).Real(), 0);
  // The mark alone does not make the text right to left, even though its row has class 6.
  EXPECT_FALSE(Model("__has_r2l").Bool());
}

TEST_F(ParserInlineTest, APageBreakCountsAsTheGlyphBefore) {
  // The page break is the last glyph: an alignment then adds to its record
  // instead of writing a newline.
  Build("a[/page][fa_right]b");
  EXPECT_EQ(Codes(), (std::vector<double>{'a', 0, 'b'}));
  // Three records come from the build's own set-up and the fourth is the alignment, now counted on
  // the page break's row.
  EXPECT_EQ(Glyph(1, GLYPH_CONTROL_COUNT).Int(), 4);
  // Codes leaves out the end row and GlyphCount includes it, so three characters make four rows.
  EXPECT_EQ(GlyphCount(), 4);
}

TEST_F(ParserInlineTest, AHugeSpaceCountStopsOnceAndWritesNothing) {
  // A billion rows cannot be written one by one in a test. The build has to stop with the size
  // error for the glyph grid.
  EXPECT_NE(BuildError("[nbsp,1e9]").find("Text too large: __glyph_grid"), std::string::npos);
}

TEST_F(ParserInlineTest, SpritesAnimateOnlyWithASpeedAndFrames) {
  struct Case {
    const char* markup;
    double image, speed;
    bool animated;
  };
  // Without parameters the sprite's own speed of 0.5 applies. Naming an image alone holds it still
  // at speed 0, and a third part multiplies the sprite's speed: 4 times 0.5 is 2. Animation needs
  // both a speed and more than one frame, so the single-frame sprite does not count as animated
  // even at 1.5.
  const Case cases[] = {
      {"[spr_many]", 0, 0.5, true},    {"[spr_many,2]", 2, 0, false}, {"[spr_many,1,4]", 1, 2, true},
      {"[spr_many,1,0]", 1, 0, false}, {"[spr_one]", 0, 0.5, false},  {"[spr_one,0,3]", 0, 1.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Build(c.markup);
    // A sprite takes one row with code -1, the key under which the bidi map holds class 1. The
    // assertion ends the test if the row is missing, before its fields are read.
    ASSERT_EQ(Codes(), (std::vector<double>{-1}));
    EXPECT_EQ(Glyph(0, GLYPH_BIDI).Real(), 1);
    EXPECT_EQ(Glyph(0, GLYPH_IMAGE_INDEX).Real(), c.image);
    EXPECT_EQ(Glyph(0, GLYPH_IMAGE_SPEED).Real(), c.speed);
    EXPECT_EQ(Model("__has_animation").Bool(), c.animated);
  }
  Build("[spr_many]");
  // The sizes come from the fakes. The sprite's width serves as the separation and its height as
  // the font height, so it takes its place in the line like a glyph.
  const struct {
    int32_t field;
    double value;
  } row[] = {{GLYPH_X, 0},
             {GLYPH_Y, 0},
             {GLYPH_WIDTH, 16},
             {GLYPH_HEIGHT, 20},
             {GLYPH_FONT_HEIGHT, 20},
             {GLYPH_SEPARATION, 16},
             {GLYPH_LEFT_OFFSET, 0},
             {GLYPH_SCALE, 1},
             {GLYPH_SPRITE_INDEX, 5}};
  for (const auto& r : row) EXPECT_EQ(Glyph(0, r.field).Real(), r.value) << r.field;
  // These two fields belong to font glyphs and stay undefined for a sprite, not zero.
  EXPECT_TRUE(Glyph(0, GLYPH_MSDF_RANGE).IsUndefined());
  EXPECT_TRUE(Glyph(0, GLYPH_TEXTURE_FILTER).IsUndefined());
}

TEST_F(ParserInlineTest, ASurfaceIsDrawnWholeFromItsTexture) {
  Build("[surface,3]");
  ASSERT_EQ(Codes(), (std::vector<double>{-2}));
  // The texture coordinates run from 0 to 1 on both axes, which covers the whole surface. The 30
  // by 40 size and the texture 77 come from the fakes.
  const struct {
    int32_t field;
    double value;
  } row[] = {{GLYPH_BIDI, 1},        {GLYPH_WIDTH, 30}, {GLYPH_HEIGHT, 40},  {GLYPH_FONT_HEIGHT, 40},
             {GLYPH_SEPARATION, 30}, {GLYPH_SCALE, 1},  {GLYPH_TEXTURE, 77}, {GLYPH_U0, 0},
             {GLYPH_U1, 1},          {GLYPH_V0, 0},     {GLYPH_V1, 1}};
  for (const auto& r : row) EXPECT_EQ(Glyph(0, r.field).Real(), r.value) << r.field;
  EXPECT_TRUE(Glyph(0, GLYPH_MSDF_RANGE).IsUndefined());
}

TEST_F(ParserInlineTest, RegionsAndTypistSoundsRefuseTheWrongParts) {
  const std::string region = "Quill:\n[region] tags must contain a name e.g. [region,This is a region]\n ";
  struct Case {
    const char* markup;
    std::string error;
  };
  // A region takes exactly one name. The typist sound is refused with three parameters and
  // accepted with four, and the sound per character is refused with two but accepted with three or
  // four, its last one being optional.
  const Case cases[] = {
      {"[region]", region},
      {"[region,a,b]", region},
      {"[typistSound,a,b,c]", "Quill:\n[typistSound] tags must use the same arguments as .sound()\n "},
      {"[typistSoundPerChar,a,b]",
       "Quill:\n[typistSoundPerChar] tags must use the same arguments as .sound_per_char()\n "},
      {"[typistSoundPerChar,a,b,c]", "(no error)"},
      {"[typistSoundPerChar,a,b,c,d]", "(no error)"},
      {"[typistSound,a,b,c,d]", "(no error)"},
  };
  // BuildError gives the text (no error) when the build goes through, so accepted tags can sit in
  // the same table as the refused ones.
  for (const Case& c : cases) EXPECT_EQ(BuildError(c.markup), c.error) << c.markup;
}

TEST_F(ParserInlineTest, MarkingTagsAddTheirRecords) {
  struct Case {
    const char* markup;
    int32_t kind;
    const char* event;              // the event's name, or null for a region record
    std::vector<std::string> data;  // the event's data, or the region's name
  };
  // A delay or pause passes on only its parameters, while the typist sounds and sound playback
  // keep the tag's name as the first element of the data. For a sound from the external map that
  // element is the file name, bell.ogg.
  const Case cases[] = {
      {"[region,Greeting]", CONTROL_REGION, nullptr, {"Greeting"}},
      {"[delay,500]", CONTROL_EVENT, "delay", {"500"}},
      {"[pause]", CONTROL_EVENT, "pause", {}},
      {"[typistSound,s,1,2,3]", CONTROL_EVENT, "__quill_typist_sound__", {"typistSound", "s", "1", "2", "3"}},
      {"[typistSoundPerChar,s,1,2]",
       CONTROL_EVENT,
       "__quill_typist_sound_per_char__",
       {"typistSoundPerChar", "s", "1", "2"}},
      {"[snd_door,x]", CONTROL_EVENT, "__quill_audio_playback__", {"snd_door", "x"}},
      {"[bell]", CONTROL_EVENT, "__quill_audio_playback__", {"bell.ogg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Build(c.markup);
    // Only the end row is there: these tags add records and take no place among the glyphs.
    EXPECT_EQ(GlyphCount(), 1);
    const std::vector<Record> records = TagRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, c.kind);
    if (c.event == nullptr) {
      EXPECT_EQ(std::string(records[0].value.Text()), c.data[0]);
      // A region's value is a plain string with no name or data members, so the event checks below
      // do not apply to it.
      continue;
    }
    EXPECT_EQ(std::string(Member(records[0].value, "name").Text()), c.event);
    EXPECT_EQ(Strings(Member(records[0].value, "data")), c.data);
    // The parser leaves the position undefined, since the record's place among the others already
    // ties it to the glyphs.
    EXPECT_TRUE(Member(records[0].value, "position").IsUndefined());
  }
  Build("[region,a]x[/region]");
  const std::vector<Record> records = TagRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].kind, CONTROL_REGION);
  EXPECT_TRUE(records[1].value.IsUndefined());
  // The letter counts the three records of the set-up and the opening region. The closing record
  // comes after it and is not included.
  EXPECT_EQ(Glyph(0, GLYPH_CONTROL_COUNT).Int(), 4);
}

TEST_F(ParserInlineTest, NamesAreTriedInOrder) {
  // A typewriter event comes before a macro of the same name; an unknown name
  // is still traced after the assets were asked.
  CallBuiltin("ds_map_set", {Run(qxl_Script___quill_get_macros_map), "pause", CValue()});
  Build("[pause]");
  ASSERT_EQ(TagRecords().size(), 1u);
  EXPECT_EQ(TagRecords()[0].kind, CONTROL_EVENT);
  Build("[nothing,1]");
  // The warning repeats the whole tag with its parameters, and the build carries on.
  EXPECT_EQ(Log(), "Quill: Warning! Unrecognised command tag [nothing,1]\n");
}

}  // namespace

}  // namespace parser_inline_test
