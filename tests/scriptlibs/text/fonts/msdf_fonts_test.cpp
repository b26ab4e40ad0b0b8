// MSDF fonts from sprites: glyph placement from the atlas and plane bounds,
// the rounding of advances and kerning, the added space, the atlas
// rectangle widened for a trimmed frame, Krutidev codes, the file search,
// and descriptions that are missing or malformed (refused by name, with
// every decoded map freed).
#include <string>
#include <vector>

#include "engine/data/DsCore.h"
#include "engine/platform/Console.h"
#include "tests/scriptlibs/text/fonts/font_fixture.h"

namespace msdf_fonts_test {

using fonts_fixture::FakeSprite;
using fonts_fixture::g_project;

// Each test puts sprites into the fake project, writes a JSON description named after the sprite,
// and runs the adder with the sprite's index. Both must be in place before the call, since the
// adder reads the sprite's name, tags and texture rectangle and then loads the file. The finished
// record is fetched from the registry by the sprite's name and compared cell by cell with numbers
// worked out from the description. Counts of live maps and lists taken around a call show whether
// the decoded JSON was released. This helper gives a 64 by 64 sprite whose rectangle covers the
// full texture page with nothing trimmed, so texture coordinates are simply pixels divided by 64.
FakeSprite Untrimmed(const std::string& name, std::vector<std::string> tags = {"quill msdf"}) {
  return {name, std::move(tags), 64, 64, {0, 0, 1, 1, 0, 0, 1, 1}};
}

// Only the returned count is wanted, so both output pointers are null. Tests compare it before and
// after a call, because maps that belong to the fixture or the registry may be alive too.
int32_t LiveMaps() { return DsMap_Stats(nullptr, nullptr); }
int32_t LiveLists() { return DsList_Stats(nullptr, nullptr); }

// Size 32, range 4, line height 1.25: "A" with both bounds, "B" with
// neither, a space, and two kerning pairs, one of which rounds to 0.
const char* const kDescription = R"({
  "atlas": {"size": 32, "distanceRange": 4, "width": 64},
  "metrics": {"lineHeight": 1.25},
  "glyphs": [
    {"unicode": 65, "advance": 0.515625,
     "planeBounds": {"left": 0.0625, "top": 0.75, "right": 0.5, "bottom": 0},
     "atlasBounds": {"left": 10, "top": 40, "right": 30, "bottom": 12}},
    {"unicode": 66, "advance": 0.546875},
    {"unicode": 32, "advance": 0.25}
  ],
  "kerning": [
    {"unicode1": 65, "unicode2": 86, "advance": -0.0625},
    {"unicode1": 65, "unicode2": 66, "advance": 0.01}
  ]
})";

class MsdfFontsTest : public FontsTest {
 protected:
  // The index serves both as the script's argument and as an unchecked position in the fake
  // project's list, so it must be within range. The font is looked up by name after the run, which
  // also proves that the adder registered it.
  CValue Add(int32_t sprite) {
    Run(qxl_Script___quill_font_add_msdf_from_project, {sprite});
    return Font(g_project.sprites[size_t(sprite)].name.c_str());
  }
};

namespace {

TEST_F(MsdfFontsTest, GlyphsArePlacedFromTheirBounds) {
  g_project.sprites = {Untrimmed("spr_msdf")};
  WriteFile("spr_msdf.json", kDescription);
  FontMap();  // made before counting: it stays for the run
  // The baseline is taken after the registry's map exists, otherwise that map would be counted as
  // one the adder left behind.
  const int32_t mapsBefore = LiveMaps();
  const CValue font = Add(0);

  EXPECT_TRUE(Member(font, "__msdf").Bool());
  EXPECT_TRUE(Member(font, "__runtime").Bool());
  EXPECT_EQ(Member(font, "__msdf_pxrange").Real(), 4.0);
  EXPECT_EQ(Width(font), 3);
  // The atlas rectangle: one pixel in, y downwards.
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_WIDTH).Real(), 18.0);
  // The atlas box is 30 - 10 = 20 wide and 40 - 12 = 28 high. Losing one pixel on each side gives
  // 18 by 26.
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_HEIGHT).Real(), 26.0);
  EXPECT_DOUBLE_EQ(Cell(font, 0, FONT_GLYPH_U0).Real(), 11.0 / 64);
  // The description measures y upwards from the bottom, so the top edge 40 is 64 - 40 = 24 pixels
  // down, or 25 after the inset. The bottom edge becomes 64 - 12 - 1 = 51, and 51 - 25 is again
  // the height of 26.
  EXPECT_DOUBLE_EQ(Cell(font, 0, FONT_GLYPH_V0).Real(), 25.0 / 64);
  EXPECT_DOUBLE_EQ(Cell(font, 0, FONT_GLYPH_U1).Real(), 29.0 / 64);
  EXPECT_DOUBLE_EQ(Cell(font, 0, FONT_GLYPH_V1).Real(), 51.0 / 64);
  // The plane bounds are fractions of the size: 0.0625 * 32 = 2.
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_X_OFFSET).Real(), 2.0);
  // The top bound reaches 0.75 * 32 = 24 above the baseline, which leaves 32 - 24 = 8 of the size
  // above the glyph.
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_Y_OFFSET).Real(), 8.0);
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_LEFT_OFFSET).Real(), -3.0);
  // The line height is a fraction of the size as well: 1.25 * 32 = 40.
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_FONT_HEIGHT).Real(), 40.0);
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_TEXTURE).Real(), 2000.0);
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_MSDF_PXRANGE).Real(), 4.0);
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_MSDF_THICKNESS_OFFSET).Real(), 0.0);
  EXPECT_TRUE(Cell(font, 0, FONT_GLYPH_BILINEAR).Bool());
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_BIDI).Real(), 4.0);
  // Advances round halves to even: 16.5 -> 16, 17.5 -> 18.
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_ADVANCE).Real(), 16.0);
  // The raw advances are 0.515625 * 32 = 16.5 and 0.546875 * 32 = 17.5. Two halves are needed
  // here, because rounding up would also give 18 for the second and rounding down would also give
  // 16 for the first.
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_ADVANCE).Real(), 18.0);
  // No bounds: no size, no offset, the atlas corner.
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_WIDTH).Real(), 0.0);
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_X_OFFSET).Real(), 0.0);
  // With no width, the left and right texture coordinates must meet, so the quad samples nothing.
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_U0).Real(), Cell(font, 1, FONT_GLYPH_U1).Real());
  // The described space is as wide as its advance and a line high.
  EXPECT_EQ(Glyph(font, 32).Real(), 2.0);
  // The space is the third glyph described, hence column 2, and 0.25 * 32 = 8. It has no bounds
  // either, yet unlike "B" it gets a width and a height.
  EXPECT_EQ(Cell(font, 2, FONT_GLYPH_ADVANCE).Real(), 8.0);
  EXPECT_EQ(Cell(font, 2, FONT_GLYPH_WIDTH).Real(), 8.0);
  EXPECT_EQ(Cell(font, 2, FONT_GLYPH_HEIGHT).Real(), 40.0);
  EXPECT_EQ(Member(font, "__height").Real(), 40.0);

  // The pair advances scale to -0.0625 * 32 = -2 and 0.01 * 32 = 0.32. The latter rounds to 0 and
  // is not stored.
  EXPECT_EQ(CallBuiltin("ds_map_size", {Member(font, "__kerning_map")}).Real(), 1.0);
  // A kerning key holds the second character in its high 16 bits and the first in its low 16: 86
  // is 0x56 and 65 is 0x41.
  EXPECT_EQ(Kerning(font, (0x56 << 16) | 0x41).Real(), -2.0);
  // The record's two maps are all that stay: the description's are freed.
  EXPECT_EQ(LiveMaps(), mapsBefore + 2);
  // An empty log matters because a description without a space would have left a warning here.
  EXPECT_EQ(Log(), "");
}

TEST_F(MsdfFontsTest, AMissingSpaceIsAddedHalfALineWide) {
  g_project.sprites = {Untrimmed("spr_nospace")};
  // The line height is 1.25 * 48 = 60, so the added space should be 60 high and 30 wide.
  WriteFile("spr_nospace.json", R"({"atlas":{"size":48,"distanceRange":6},"metrics":{"lineHeight":1.25},
      "glyphs":[{"unicode":65,"advance":0.5}],"kerning":[]})");
  const CValue font = Add(0);
  EXPECT_EQ(Log(), "Quill: Warning! Space character not found in character set for MSDF font \"spr_nospace\"\n");
  // The added space comes after the described glyph, in column 1. The test stops here if that
  // column is absent, since the reads below depend on it.
  ASSERT_EQ(Width(font), 2);
  EXPECT_EQ(Glyph(font, 32).Real(), 1.0);
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_CHARACTER), CValue(" "));
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_WIDTH).Real(), 30.0);
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_HEIGHT).Real(), 60.0);
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_ADVANCE).Real(), 30.0);
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_BIDI).Real(), 0.0);
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_TEXTURE).Real(), 2000.0);
  // The added space fills just some of its rows. The range and filtering rows stay undefined,
  // unlike those of a glyph that came from the description.
  EXPECT_TRUE(Cell(font, 1, FONT_GLYPH_MSDF_PXRANGE).IsUndefined());
  EXPECT_TRUE(Cell(font, 1, FONT_GLYPH_BILINEAR).IsUndefined());
  EXPECT_EQ(Member(font, "__height").Real(), 60.0);
}

TEST_F(MsdfFontsTest, ATrimmedFrameWidensTheAtlasRectangleAndAnUntrimmedOneKeepsIt) {
  // The bounds go one pixel beyond the 64-pixel atlas on each side, so after the one-pixel inset
  // "A" spans exactly 0 to 64. Its texture coordinates are then the atlas rectangle itself, which
  // lets the test read that rectangle back.
  const char* const whole = R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},
      "glyphs":[{"unicode":32,"advance":0.25},
                {"unicode":65,"advance":0.5,"atlasBounds":{"left":-1,"top":65,"right":65,"bottom":-1}}],
      "kerning":[]})";
  struct Case {
    FakeSprite sprite;
    double u0, v0, u1, v1;
  };
  // The first four sprite values are the rectangle on the page, the next two the pixels trimmed at
  // left and top, the last two the fraction of each dimension kept. For the trimmed sprite on a
  // 256 by 128 page this gives 0.2421875 and 0.4765625 for the top left, 0.375 + 0.125 = 0.5 for
  // the right and 0.875 + 0.125 = 1 for the bottom.
  const Case cases[] = {
      {{"spr_untrimmed", {}, 64, 64, {0.25, 0.5, 0.5, 0.75, 0, 0, 1, 1}}, 0.25, 0.5, 0.5, 0.75},
      // 2 and 3 pixels trimmed off the left and top; half the width and
      // three quarters of the height kept.
      {{"spr_trimmed", {}, 64, 64, {0.25, 0.5, 0.375, 0.875, 2, 3, 0.5, 0.75}},
       0.25 - 2.0 / 256,
       0.5 - 3.0 / 128,
       0.375 + 64.0 / 256 * 0.5,
       0.875 + 64.0 / 128 * 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprite.name);
    // Each case takes the place of the single sprite, so index 0 stays valid, and its different
    // name keeps it from replacing the font of the case before.
    g_project.sprites = {c.sprite};
    WriteFile(c.sprite.name + ".json", whole);
    const CValue font = Add(0);
    // The space has no atlas bounds: its corner is the rectangle's top left.
    EXPECT_DOUBLE_EQ(Cell(font, 0, FONT_GLYPH_U0).Real(), c.u0);
    EXPECT_DOUBLE_EQ(Cell(font, 0, FONT_GLYPH_V0).Real(), c.v0);
    EXPECT_DOUBLE_EQ(Cell(font, 1, FONT_GLYPH_U0).Real(), c.u0);
    EXPECT_DOUBLE_EQ(Cell(font, 1, FONT_GLYPH_V0).Real(), c.v0);
    EXPECT_DOUBLE_EQ(Cell(font, 1, FONT_GLYPH_U1).Real(), c.u1);
    EXPECT_DOUBLE_EQ(Cell(font, 1, FONT_GLYPH_V1).Real(), c.v1);
  }
}

TEST_F(MsdfFontsTest, AKrutidevSpriteShiftsItsLettersAndKeepsItsSpace) {
  g_project.sprites = {Untrimmed("spr_kd", {"quill msdf", "quill krutidev"})};
  // The file is written without an extension on purpose, so that the second name tried is the one
  // that succeeds.
  WriteFile("spr_kd", R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},
      "glyphs":[{"unicode":32,"advance":0.25},{"unicode":97,"advance":0.5}],"kerning":[]})");
  CConsoleCapture debug(PlatformConsole::Debug);
  const CValue font = Add(0);
  // Found under the bare name after the ".json" name failed.
  EXPECT_EQ(debug.Text(), "ERROR!!! :: Failed to open file: spr_kd.json for buffer_load()\n");
  EXPECT_TRUE(Member(font, "__is_krutidev").Bool());
  // The shift adds 65535: 97 + 65535 = 65632, which is 0x10060. Code 32 stays as it is, so text
  // can still find the space.
  EXPECT_EQ(Glyph(font, 0x10060).Real(), 1.0);
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_UNICODE).Real(), double(0x10060));
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_BIDI).Real(), 5.0);
  // The character cell keeps the letter as described and only the code is shifted. A font asset's
  // record differs here and holds the shifted character.
  EXPECT_EQ(Cell(font, 1, FONT_GLYPH_CHARACTER), CValue("a"));
  EXPECT_EQ(Glyph(font, 32).Real(), 0.0);
  EXPECT_EQ(Cell(font, 0, FONT_GLYPH_BIDI).Real(), 0.0);
}

TEST_F(MsdfFontsTest, AMissingDescriptionIsLookedForTwiceThenNamed) {
  g_project.sprites = {Untrimmed("spr_lost")};
  CConsoleCapture debug(PlatformConsole::Debug);
  // Both names are tried before the error, but the message gives just the ".json" one, the name a
  // user is expected to add.
  EXPECT_EQ(ErrorOf(qxl_Script___quill_font_add_msdf_from_project, {0}),
            "Quill:\nCould not find \"spr_lost.json\"\nPlease add it to the project's Included Files\n ");
  EXPECT_EQ(debug.Text(),
            "ERROR!!! :: Failed to open file: spr_lost.json for buffer_load()\n"
            "ERROR!!! :: Failed to open file: spr_lost for buffer_load()\n");
}

TEST_F(MsdfFontsTest, AMalformedDescriptionIsRefusedByMemberWithNothingLeftBehind) {
  struct Case {
    const char* json;
    const char* member;
    const char* expected;
  };
  // Each case pairs a description with the path of the first member that fails. Text that is empty
  // or not JSON at all is reported as a missing "atlas", not as a parse error. The null advance in
  // glyphs[3] comes after three good glyphs, so cleaning up after partial work is tried too. 1e300
  // is finite but no code point, while 1e999 overflows a double and so is not finite.
  const Case cases[] = {
      {"", "atlas", "an object"},
      {"not json at all", "atlas", "an object"},
      {R"({"atlas":[],"metrics":{"lineHeight":1},"glyphs":[],"kerning":[]})", "atlas", "an object"},
      {R"({"atlas":{"size":"32","distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[],"kerning":[]})", "atlas.size",
       "a finite number"},
      {R"({"atlas":{"size":32},"metrics":{"lineHeight":1},"glyphs":[],"kerning":[]})", "atlas.distanceRange",
       "a finite number"},
      {R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":{}},"glyphs":[],"kerning":[]})",
       "metrics.lineHeight", "a finite number"},
      {R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":{},"kerning":[]})", "glyphs",
       "an array"},
      {R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[
          {"unicode":32,"advance":0.25},{"unicode":65,"advance":0.5},{"unicode":66,"advance":0.5},
          {"unicode":67,"advance":null}],"kerning":[]})",
       "glyphs[3].advance", "a finite number"},
      {R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[7],"kerning":[]})", "glyphs[0]",
       "an object"},
      {R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[{"unicode":-5,"advance":1}],
          "kerning":[]})",
       "glyphs[0].unicode", "a code point"},
      {R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[{"unicode":65,"advance":1,
          "atlasBounds":{"left":1,"top":2,"right":3}}],"kerning":[]})",
       "glyphs[0].atlasBounds.bottom", "a finite number"},
      {R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[{"unicode":65,"advance":1,
          "planeBounds":true}],"kerning":[]})",
       "glyphs[0].planeBounds", "an object"},
      {R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[]})", "kerning", "an array"},
      {R"({"atlas":{"size":32,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[],
          "kerning":[{"unicode1":65,"unicode2":1e300,"advance":1}]})",
       "kerning[0].unicode2", "a code point"},
      {R"({"atlas":{"size":1e999,"distanceRange":4},"metrics":{"lineHeight":1},"glyphs":[],"kerning":[]})",
       "atlas.size", "a finite number"},
  };
  g_project.sprites = {Untrimmed("spr_bad")};
  FontMap();  // made before counting: it stays for the run
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    WriteFile("spr_bad.json", c.json);
    // Counts are taken afresh for each case, so a leak is blamed on the description that caused it
    // and does not fail the cases after it.
    const int32_t maps = LiveMaps();
    const int32_t lists = LiveLists();
    EXPECT_EQ(
        ErrorOf(qxl_Script___quill_font_add_msdf_from_project, {0}),
        std::string("Quill:\nCould not read \"spr_bad.json\": \"") + c.member + "\" should be " + c.expected + "\n ");
    EXPECT_EQ(LiveMaps(), maps);
    EXPECT_EQ(LiveLists(), lists);
    // A refused description leaves no entry in the registry, whereas a font asset without a space
    // leaves its partial record there.
    EXPECT_FALSE(Registered("spr_bad"));
  }
}

TEST_F(MsdfFontsTest, AddingTheSameSpriteAgainReplacesTheFirstFont) {
  g_project.sprites = {Untrimmed("spr_again")};
  WriteFile("spr_again.json", kDescription);
  const CValue first = Add(0);
  const CValue second = Add(0);
  EXPECT_NE(first.Obj(), second.Obj());
  EXPECT_EQ(Font("spr_again").Obj(), second.Obj());
  // The log is compared in full: the first add must be silent, and the second must give this one
  // warning, with no complaint about a space because the description has one.
  EXPECT_EQ(Log(),
            "Quill: Warning! An MSDF font for \"spr_again\" has already been added. Destroying the old MSDF font and "
            "creating a new one\n");
}

}  // namespace

}  // namespace msdf_fonts_test
