// The project-font walk over the engine's own tables rather than stand-ins:
// a FONT chunk and a TAGS chunk built with the data-file writer and loaded
// as the reader would, a texture page on the recording device, and the
// engine's font and tag built-ins answering the adders. The texel sizes stay
// the fonts fixture's (1/256, 1/128): the engine measures only page entries
// its TPAG walk has learnt, and this test loads no whole data file.
#include <string>
#include <vector>

#include "engine/run/TagManager.h"
#include "engine/script/AssetLookup.h"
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

}  // namespace

}  // namespace engine_fonts_test
