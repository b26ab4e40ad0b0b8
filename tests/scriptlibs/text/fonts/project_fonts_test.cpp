// Registering the project's fonts: which assets the walk takes (skip tags,
// run-time fonts, the first gap, the MSDF tag forms), what a font asset's
// record holds (columns in description order, Krutidev codes, kerning
// pairs, the scaling fix) and the failures (no space, a tag on a font).
#include <string>
#include <vector>

#include "engine/data/DsCore.h"
#include "tests/scriptlibs/text/fonts/font_fixture.h"

namespace project_fonts_test {

using fonts_fixture::FakeFont;
using fonts_fixture::FakeGlyph;
using fonts_fixture::g_project;

// A font of a space 16 high and the letters given, 8 x 12, advance 9.
FakeFont AssetFont(const std::string& name, std::vector<std::string> tags = {}, const std::string& letters = "AB") {
  // The nominal size of 12 lies below the space's height of 16, so these fonts do not set off the
  // scaling fix unless a test changes one of the two.
  FakeFont font{name, std::move(tags), 12, {}};
  // The space is placed first, so tests can reach it as glyphs[0] and the first letter as
  // glyphs[1].
  font.glyphs.push_back({" ", 32, 0, 0, 4, 16, 4, 0, {}});
  // Letters sit in one row at y 20, ten pixels apart in the order given: "AB" puts "A" at x 10 and
  // "B" at x 20, while "BA" swaps them.
  double x = 10;
  for (char c : letters) {
    font.glyphs.push_back({std::string(1, c), double(c), x, 20, 8, 12, 9, 1, {}});
    x += 10;
  }
  return font;
}

// Tests fill the fake project's fonts or sprites first, then run either the script that adds one
// font by index or the one that walks the whole project.
class ProjectFontsTest : public FontsTest {};

namespace {

TEST_F(ProjectFontsTest, TheWalkTakesFontsUpToTheFirstGapAndSkipsWhatItShould) {
  // The skip tag matches whatever its case but not with a doubled space, so "fnt_spaced" is
  // registered. "__newfont3" carries no tag and is left out because of its name.
  g_project.fonts = {
      AssetFont("fnt_plain"),
      AssetFont("fnt_loud_skip", {"ui", "QUILL Skip"}),
      AssetFont("fnt_spaced", {"quill  skip"}),
      AssetFont("__newfont3"),
  };
  Run(qxl_Script___quill_font_add_all_from_project);
  EXPECT_TRUE(Registered("fnt_plain"));
  EXPECT_FALSE(Registered("fnt_loud_skip"));
  EXPECT_TRUE(Registered("fnt_spaced"));
  EXPECT_FALSE(Registered("__newfont3"));

  // A gap at index 3 ends the walk: index 4 is never looked at.
  g_project.fonts = {AssetFont("a0"), AssetFont("a1"), AssetFont("a2"), AssetFont("a3"), AssetFont("a4")};
  g_project.fonts[3].exists = false;
  Run(qxl_Script___quill_font_add_all_from_project);
  EXPECT_TRUE(Registered("a2"));
  EXPECT_FALSE(Registered("a3"));
  EXPECT_FALSE(Registered("a4"));
}

TEST_F(ProjectFontsTest, AFontAssetsRecordFollowsItsDescription) {
  // The letters are given against code order, so a record that sorted its columns by code would
  // not match the description by accident.
  FakeFont font = AssetFont("fnt_body", {}, "BA");
  // Kerning on "V" (86): after "A" by -2; the pair after code 0 and the odd
  // last element are dropped.
  font.glyphs.push_back({"V", 86, 40, 20, 8, 12, 9, 1, {65, -2, 0, 5, 86}});
  g_project.fonts = {font};
  Run(qxl_Script___quill_font_add_from_project, {0});

  const CValue record = Font("fnt_body");
  ASSERT_TRUE(record.Obj() != nullptr);
  EXPECT_EQ(Width(record), 4);
  // Columns follow the order in which the description's members come, not the codes.
  const CValue names = CallBuiltin("variable_struct_get_names", {Member(CallBuiltin("font_get_info", {0}), "glyphs")});
  ASSERT_EQ(names.Length(), 4);
  // The member names are read from the same description the adder uses. Position i must be both
  // the column that the glyph map gives for that character and the column that stores it.
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i].Text());
    EXPECT_EQ(Glyph(record, CallBuiltin("ord", {names[i]}).Real()).Real(), double(i));
    EXPECT_EQ(Cell(record, i, FONT_GLYPH_CHARACTER), names[i]);
  }
  // Columns are looked up through the map and not assumed, because the order of a struct's members
  // need not be the order in which they were written.
  const int32_t space = Glyph(record, 32).Int();
  const int32_t b = Glyph(record, 'B').Int();
  EXPECT_EQ(Cell(record, space, FONT_GLYPH_BIDI).Real(), 0.0);
  EXPECT_EQ(Cell(record, b, FONT_GLYPH_BIDI).Real(), 4.0);
  EXPECT_EQ(Cell(record, b, FONT_GLYPH_UNICODE).Real(), double('B'));
  EXPECT_EQ(Cell(record, b, FONT_GLYPH_X_OFFSET).Real(), 1.0);
  EXPECT_EQ(Cell(record, b, FONT_GLYPH_Y_OFFSET).Real(), 0.0);
  // The left offset is the glyph's offset of 1 negated.
  EXPECT_EQ(Cell(record, b, FONT_GLYPH_LEFT_OFFSET).Real(), -1.0);
  EXPECT_EQ(Cell(record, b, FONT_GLYPH_FONT_HEIGHT).Real(), 12.0);
  EXPECT_EQ(Cell(record, b, FONT_GLYPH_ADVANCE).Real(), 9.0);
  EXPECT_EQ(Cell(record, b, FONT_GLYPH_FONT_SCALE).Real(), 1.0);
  EXPECT_EQ(Cell(record, b, FONT_GLYPH_TEXTURE).Real(), 1000.0);
  // "B" was written first, at x 10.
  EXPECT_DOUBLE_EQ(Cell(record, b, FONT_GLYPH_U0).Real(), 10.0 / 256);
  // The edges are pixels over a 256 by 128 page: 10 + 8 = 18 across and 20 + 12 = 32 down.
  EXPECT_DOUBLE_EQ(Cell(record, b, FONT_GLYPH_U1).Real(), 18.0 / 256);
  EXPECT_DOUBLE_EQ(Cell(record, b, FONT_GLYPH_V0).Real(), 20.0 / 128);
  EXPECT_DOUBLE_EQ(Cell(record, b, FONT_GLYPH_V1).Real(), 32.0 / 128);
  EXPECT_TRUE(Cell(record, b, FONT_GLYPH_BILINEAR).IsUndefined());
  // The record's height comes from the space, 16, and not from the letters, which are 12 high.
  EXPECT_EQ(Member(record, "__height").Real(), 16.0);

  const CValue kerning = Member(record, "__kerning_map");
  EXPECT_EQ(CallBuiltin("ds_map_size", {kerning}).Real(), 1.0);
  // The glyph that carries the kerning list goes into the key's high 16 bits and the preceding
  // character, taken from the list, into the low 16.
  EXPECT_EQ(Kerning(record, (86 << 16) | 65).Real(), -2.0);
}

TEST_F(ProjectFontsTest, AKrutidevFontShiftsEveryCodeButWhitespace) {
  FakeFont font = AssetFont("fnt_kd", {"Quill Krutidev"}, "A");
  // The list is attached to glyphs[1], which is "A", and says that "A" after code 66 moves by 3.
  font.glyphs[1].kerning = {66, 3};
  g_project.fonts = {font};
  Run(qxl_Script___quill_font_add_from_project, {0});
  const CValue record = Font("fnt_kd");
  EXPECT_TRUE(Member(record, "__is_krutidev").Bool());
  const int32_t space = Glyph(record, 32).Int();
  EXPECT_EQ(Cell(record, space, FONT_GLYPH_CHARACTER), CValue(" "));
  EXPECT_EQ(Cell(record, space, FONT_GLYPH_BIDI).Real(), 0.0);
  ASSERT_FALSE(Glyph(record, 65600).IsUndefined());
  const int32_t a = Glyph(record, 65600).Int();
  EXPECT_NE(a, space);
  // The plain code is gone from the map, so text has to be converted to shifted codes before its
  // letters can be found. The shifted code is 65 + 65535 = 65600.
  EXPECT_TRUE(Glyph(record, 65).IsUndefined());
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_UNICODE).Real(), 65600.0);
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_BIDI).Real(), 5.0);
  EXPECT_EQ(Cell(record, a, FONT_GLYPH_CHARACTER), CallBuiltin("chr", {65600}));
  // 65600 is 0x10040, too wide for its half of the key, so just the low 16 bits, 0x0040, remain.
  // The preceding code 66 is stored without a shift.
  EXPECT_EQ(Kerning(record, (0x0040 << 16) | 66).Real(), 3.0);
}

TEST_F(ProjectFontsTest, AFontCompiledLargerIsScaledBackByAWholeFactor) {
  struct Case {
    double size, spaceHeight;
    const char* warning;
    double scale;
  };
  // The factor is the size over the space's height, rounded up. 24 / 20 = 1.2 becomes 2 and gives
  // the warning, 12 / 16 = 0.75 and 16 / 16 = 1 both leave the scale at 1, and a height of 0 must
  // not be divided by.
  const Case cases[] = {
      {12, 16, "", 1},
      {24, 20,
       "Quill: Warning! Font \"fnt_scaled\" may have been scaled during compilation (font size = 24.0000, space "
       "height = 20.0000, scaling factor = 1.2000). Check that the font is rendering correctly. If it is not, try "
       "setting QUILL_ATTEMPT_FONT_SCALING_FIX to <false>\n",
       2},
      {16, 16, "", 1},
      {12, 0, "", 1},  // a space without height: nothing to compare
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    FakeFont font = AssetFont("fnt_scaled");
    font.size = c.size;
    font.glyphs[0].h = c.spaceHeight;
    g_project.fonts = {font};
    // Removing the entry keeps the next case from logging that the font was already added, which
    // would spoil the exact comparison of the log.
    CallBuiltin("ds_map_delete", {FontMap(), "fnt_scaled"});
    log_.Clear();
    Run(qxl_Script___quill_font_add_from_project, {0});
    const CValue record = Font("fnt_scaled");
    EXPECT_EQ(Member(record, "__scale").Real(), c.scale);
    EXPECT_EQ(Member(record, "__height").Real(), c.spaceHeight * c.scale);
    // The scale reaches the cells as well as the record: with a factor of 2 the advance of 9
    // becomes 18 and the height of 20 becomes 40.
    EXPECT_EQ(Cell(record, Glyph(record, 'A').Int(), FONT_GLYPH_ADVANCE).Real(), 9 * c.scale);
    EXPECT_EQ(Log(), c.warning);
  }
}

TEST_F(ProjectFontsTest, AddingTheSameFontTwiceWarnsOnceAndKeepsOneRecord) {
  g_project.fonts = {AssetFont("fnt_twice")};
  Run(qxl_Script___quill_font_add_from_project, {0});
  const CValue first = Font("fnt_twice");
  // The count is taken with one record alive, so an equal count after the second add means that
  // one grid was freed for the one made.
  const int32_t grids = DsGrid_Stats(nullptr, nullptr);
  Run(qxl_Script___quill_font_add_from_project, {0});
  EXPECT_NE(Font("fnt_twice").Obj(), first.Obj());
  // The first record's grid went before the second's was made.
  EXPECT_EQ(DsGrid_Stats(nullptr, nullptr), grids);
  const std::string warning =
      "Quill: Warning! A font for \"fnt_twice\" has already been added. Destroying the old font and creating a new "
      "one\n";
  EXPECT_EQ(Log(), warning);
}

TEST_F(ProjectFontsTest, AFontWithoutASpaceStopsTheGameAfterTracingTheCause) {
  FakeFont font = AssetFont("fnt_nospace");
  // The first glyph is the space, so this leaves a font with letters and nothing to take a height
  // from.
  font.glyphs.erase(font.glyphs.begin());
  g_project.fonts = {font};
  EXPECT_EQ(ErrorOf(qxl_Script___quill_font_add_from_project, {0}),
            "Quill:\nThere was an error whilst reading \"fnt_nospace\"\nPlease reimport the font into Quorvane and "
            "reset character ranges\nIf this issue persists, please report it\n ");
  // The caught error is traced first, then the library's error is logged.
  const std::string log = Log();
  // A reverse search limited to position 0 succeeds only if the log begins with this text.
  ASSERT_EQ(log.rfind("Quill: ", 0), 0u) << log;
  EXPECT_LT(log.find("Quill: "), log.find("Quill 1.0.0: There was an error whilst reading")) << log;
  // The partial record stays registered.
  EXPECT_TRUE(Registered("fnt_nospace"));
}

TEST_F(ProjectFontsTest, SpritesTaggedAsMsdfGoToTheMsdfAdderOnceForEveryTagForm) {
  // The first sprite carries two accepted spellings of the tag, so it is added once for each and
  // the second add replaces the first. The upper-case tag is not matched, although the tags on
  // font assets are matched in any case.
  g_project.sprites = {{"spr_twice", {"quill msdf", "quillmsdf"}, 64, 64, {0, 0, 1, 1, 0, 0, 1, 1}},
                       {"spr_shouting", {"QUILL MSDF"}, 64, 64, {0, 0, 1, 1, 0, 0, 1, 1}}};
  // An empty glyph list is enough, since the adder supplies the space. The other sprite gets no
  // file, so taking it by mistake would stop the walk with a missing-file error.
  WriteFile("spr_twice.json",
            R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[],"kerning":[]})");
  Run(qxl_Script___quill_font_add_all_from_project);
  EXPECT_TRUE(Registered("spr_twice"));
  EXPECT_FALSE(Registered("spr_shouting"));
  EXPECT_NE(Log().find("Warning! An MSDF font for \"spr_twice\" has already been added"), std::string::npos) << Log();

  // The tag on a font asset is refused.
  g_project.fonts = {AssetFont("fnt_tagged", {"Quill MSDF"})};
  // The refusal holds for a mixed-case tag too, and the message quotes the tag in lower case, not
  // as the asset spells it.
  EXPECT_EQ(ErrorOf(qxl_Script___quill_font_add_all_from_project),
            "Quill:\n\"quill msdf\" tag should only be applied to sprite assets (\"fnt_tagged\" had the tag)\n ");
}

}  // namespace

}  // namespace project_fonts_test
