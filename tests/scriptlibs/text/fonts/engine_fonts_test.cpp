// The project-font walk over the engine's own tables rather than stand-ins:
// a FONT chunk and a TAGS chunk built with the data-file writer and loaded
// as the reader would, a texture page on the recording device, and the
// engine's font and tag built-ins answering the adders. The texel sizes stay
// the fonts fixture's (1/256, 1/128): the engine measures only page entries
// its TPAG walk has learnt, and this test loads no whole data file. The MSDF
// adder reads a trimmed sprite of the engine's sprite table through the
// engine's own sprite and texture queries.
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/run/TagManager.h"
#include "engine/script/AssetLookup.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "tests/scriptlibs/text/fonts/font_fixture.h"
#include "tests/sprite/font_fixture.h"

namespace engine_fonts_test {

// The sprite tests' font fixture, driven from this test's own fixture.
class EngineFontsHost : public FontFixture {
 public:
  void TestBody() override {}
  void Up() { SetUp(); }
  void Down() { TearDown(); }
  using FontFixture::LoadImageChunk;
  using FontFixture::m_image;
  using FontFixture::m_page;
};

class EngineFontsTest : public FontsTest {
 protected:
  void SetUp() override {
    FontsTest::SetUp();
    // The engine answers: put back every built-in the fonts fixture stood in for.
    for (const char* name : {"font_exists", "font_get_name", "font_get_info", "font_get_texture", "asset_get_tags",
                             "tag_get_assets", "asset_get_index", "asset_get_type"})
      BuiltinFunction_Replace(name, Original(name));
    host_.Up();
    TagManager_Get().Reset();
  }
  void TearDown() override {
    TagManager_Get().Reset();
    GameData_SetWalkImage(nullptr, 0);
    host_.Down();
    FontsTest::TearDown();
  }

  EngineFontsHost host_;
};

DataFileFontGlyphDesc GlyphAt(uint16_t ch, int16_t x, int16_t w, int16_t shift, int16_t offset,
                              std::vector<std::pair<int16_t, int16_t>> kerning = {}) {
  DataFileFontGlyphDesc g = FontGlyphDesc(ch, w, 16, shift, std::move(kerning));
  g.x = x;
  g.y = 2;
  g.offset = offset;
  return g;
}

namespace {

TEST_F(EngineFontsTest, TheEnginesFontsAndTagsBecomeRecords) {
  std::vector<uint32_t> pixels(128 * 128, 0xFFFFFFFFu);
  host_.m_page = Texture_CreateFromPixels(128, 128, pixels.data(), 128 * 128 * 4, kGPUKind_RGBA8);
  DataFileFontDesc trip;
  trip.name = "fnt_trip";
  trip.fontName = "Trip";
  trip.entry = 0;
  trip.size = 12;
  trip.lineHeight = 16;
  trip.glyphs = {GlyphAt(' ', 1, 4, 5, 0), GlyphAt('A', 10, 8, 9, 1), GlyphAt('V', 20, 8, 9, 0, {{'A', -2}})};
  DataFileFontDesc hidden = trip;
  hidden.name = "fnt_hidden";
  CDataFileWriter w;
  const DataFileTexturePageLayout pages = DataFileWrite_TPAGEntries(
      w, {DataFileTexturePageEntryDesc{16, 8, 112, 112, 0, 0, 112, 112, 112, 112, int16_t(host_.m_page)}});
  DataFileWrite_FONT(w, 17, {trip, hidden}, &pages);
  DataFileWrite_TAGS(w, 1, {"Quill Skip"}, {{TagKey(1, ASSET_FONT), {0}}});
  host_.m_image = w.Finish();
  ASSERT_TRUE(host_.LoadImageChunk(17));
  const uint32_t tags = host_.m_image.ChunkData("TAGS");
  ASSERT_TRUE(
      TagManager_Get().LoadChunk(host_.m_image.Data() + tags, host_.m_image.GetU32(tags - 4), host_.m_image.Data()));

  Run(qxl_Script___quill_font_add_all_from_project);
  EXPECT_FALSE(Registered("fnt_hidden"));
  const CValue record = Font("fnt_trip");
  ASSERT_TRUE(record.Obj() != nullptr) << Log();
  EXPECT_EQ(Width(record), 3);
  EXPECT_EQ(Member(record, "__height").Real(), 16.0);
  EXPECT_EQ(Member(record, "__scale").Real(), 1.0);
  const int32_t a = Glyph(record, 'A').Int();
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_CHARACTER), CValue("A"));
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_X_OFFSET).Real(), 1.0);
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_ADVANCE).Real(), 9.0);
  // Page-absolute: the page entry sits at (16, 8).
  EXPECT_DOUBLE_EQ(Cell(record, a, FONT_GLYPH_U0).Real(), 26.0 / 256);
  EXPECT_DOUBLE_EQ(Cell(record, a, FONT_GLYPH_U1).Real(), 34.0 / 256);
  EXPECT_DOUBLE_EQ(Cell(record, a, FONT_GLYPH_V0).Real(), 10.0 / 128);
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_TEXTURE), CallBuiltin("font_get_texture", {0}));
  EXPECT_EQ(Kerning(record, ('V' << 16) | 'A').Real(), -2.0);
  EXPECT_EQ(CallBuiltin("ds_map_size", {Member(record, "__kerning_map")}).Real(), 1.0);
}

TEST_F(EngineFontsTest, AnMsdfAtlasOfTheSpriteTableIsWidenedByItsTrim) {
  // The fonts fixture's description folder, not the sprite fixture's.
  LoadSave_SetProgramDirectory(scratch_.c_str());
  for (const char* name : {"sprite_get_name", "sprite_get_width", "sprite_get_height", "sprite_get_uvs",
                           "sprite_get_texture", "texture_get_texel_width", "texture_get_texel_height"})
    BuiltinFunction_Replace(name, Original(name));
  const int32_t page = Texture_CreateEmpty(256, 128, false, false, kGPUKind_RGBA8);
  // A 64 x 64 frame packed as 48 x 40 at (64, 32), 4 and 8 pixels trimmed off its left and top.
  auto* atlas = new CSprite();
  atlas->width = 64;
  atlas->height = 64;
  atlas->frameCount = 1;
  atlas->entriesOwned = true;
  atlas->ownedEntryCount = 1;
  atlas->entryCount = 1;
  atlas->entries = static_cast<const TexturePageEntry**>(std::calloc(1, sizeof(void*)));
  atlas->entries[0] = new TexturePageEntry{64, 32, 48, 40, 4, 8, 48, 40, 64, 64, int16_t(page)};
  const int32_t sprite = Sprite_Add(atlas, "spr_atlas");
  WriteFile("spr_atlas.json", R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},
      "glyphs":[{"unicode":32,"advance":0.25},
                {"unicode":65,"advance":0.5,"atlasBounds":{"left":10,"top":40,"right":30,"bottom":12}}],
      "kerning":[]})");

  Run(qxl_Script___quill_font_add_msdf_from_project, {sprite});
  const CValue record = Font("spr_atlas");
  ASSERT_TRUE(record.Obj() != nullptr) << Log();
  // U: the frame's corners widened by the trim (left 4, top 8; the kept
  // share 48/64 and 40/64 of the frame).
  const double u0 = 64.0 / 256 - 4.0 / 256, v0 = 32.0 / 128 - 8.0 / 128;
  const double u2 = 112.0 / 256 + 64.0 / 256 * (1 - 48.0 / 64), v3 = 72.0 / 128 + 64.0 / 128 * (1 - 40.0 / 64);
  const auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
  const int32_t a = Glyph(record, 'A').Int();
  EXPECT_DOUBLE_EQ(Cell(record, a, FONT_GLYPH_U0).Real(), lerp(u0, u2, 11.0 / 64));
  EXPECT_DOUBLE_EQ(Cell(record, a, FONT_GLYPH_V0).Real(), lerp(v0, v3, 25.0 / 64));
  EXPECT_DOUBLE_EQ(Cell(record, a, FONT_GLYPH_U1).Real(), lerp(u0, u2, 29.0 / 64));
  EXPECT_DOUBLE_EQ(Cell(record, a, FONT_GLYPH_V1).Real(), lerp(v0, v3, 51.0 / 64));
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_WIDTH).Real(), 18.0);
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_HEIGHT).Real(), 26.0);
  // The space has no atlas bounds: the widened rectangle's top left corner.
  const int32_t space = Glyph(record, 32).Int();
  EXPECT_DOUBLE_EQ(Cell(record, space, FONT_GLYPH_U0).Real(), u0);
  EXPECT_DOUBLE_EQ(Cell(record, space, FONT_GLYPH_V0).Real(), v0);
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_TEXTURE), CallBuiltin("sprite_get_texture", {sprite, 0}));
  EXPECT_EQ(Log(), "");

  Sprite_Delete(sprite);
  Texture_Unload(page);
}

}  // namespace

}  // namespace engine_fonts_test
