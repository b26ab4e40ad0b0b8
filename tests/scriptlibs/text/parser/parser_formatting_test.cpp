// The formatting tags as the records they write: alpha, colour literals and
// named colours (the alpha byte kept), the returns to the starting values,
// effects and the colour cycle, styles and fonts by name, indents and the
// reset; scale as the factors the glyph rows end up with; and the run-time
// errors the tags leave to the script language.
#include <cstdio>
#include <string>

#include "tests/scriptlibs/text/text_fixture.h"

namespace parser_formatting_test {

namespace {

// Fixture that turns the records of a build into one line of text, so that a whole tag sequence,
// including its order, is compared in a single expectation.
class ParserFormattingTest : public TextBuildTest {
 protected:
  void SetUp() override {
    TextBuildTest::SetUp();
    // With only the low byte set, the starting colour is easy to tell from the others in the
    // records: with full alpha on top it reads FF0000FF.
    Set("__starting_colour", 0x0000FF);
  }
  // The records after the set-up's three: "kind:value" each, colours,
  // effects and cycles in hexadecimal, "-" for undefined.
  static std::string RecordText() {
    std::string text;
    for (const Record& r : TagRecords()) {
      char value[64];
      // The order of the branches matters. Undefined and text values are picked out first, because
      // the numeric reads below apply only to what is left: a font record holds a name, and an
      // ended cycle holds undefined.
      if (r.value.IsUndefined()) {
        std::snprintf(value, sizeof value, "-");
      } else if (r.value.Text() != nullptr) {
        std::snprintf(value, sizeof value, "%s", r.value.Text());
      } else if (r.kind == CONTROL_COLOUR || r.kind == CONTROL_EFFECT || r.kind == CONTROL_CYCLE) {
        // Hexadecimal is written without leading zeros, so a colour with alpha 0 and the low byte
        // FF appears as plain FF.
        std::snprintf(value, sizeof value, "%llX", static_cast<unsigned long long>(r.value.Int64Value()));
      } else {
        std::snprintf(value, sizeof value, "%g", r.value.Real());
      }
      text += (text.empty() ? "" : " ") + std::to_string(r.kind) + ":" + value;
    }
    return text;
  }
};

struct Case {
  const char* markup;
  const char* records;
};

TEST_F(ParserFormattingTest, ColourTagsKeepTheAlphaByteAndAlphaTagsTheColour) {
  // Alpha is limited to the range 0 to 1 and scaled to a byte without rounding up: 0.5 gives 127.5
  // and is stored as 7F. A # literal has its outer bytes swapped, so 1 becomes 010000, while a
  // decimal one is taken as it stands: 255 is 0000FF. Closing the colour keeps the alpha 7F,
  // closing the alpha keeps the colour. A literal of seven digits writes no record.
  const Case cases[] = {
      {"[alpha,0.5]", "2:7F0000FF"},
      {"[alpha,2]", "2:FF0000FF"},
      {"[alpha,-1]", "2:FF"},
      {"[#FF0000]", "2:FF0000FF"},
      {"[$00FF00]", "2:FF00FF00"},
      {"[#1]", "2:FF010000"},
      {"[d#255]", "2:FF0000FF"},
      {"[D$65280]", "2:FF00FF00"},
      {"[c_lime]", "2:FF00FF00"},
      {"[c_dark_white]", "2:FF74BDBD"},
      {"[alpha,0.5][c_lime]", "2:7F0000FF 2:7F00FF00"},
      {"[alpha,0.5][#00FF00][/colour]", "2:7F0000FF 2:7F00FF00 2:7F0000FF"},
      {"[alpha,0.5][/c][/color][/alpha][/a]", "2:7F0000FF 2:7F0000FF 2:7F0000FF 2:FF0000FF 2:FF0000FF"},
      {"[#FF00000]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Build(c.markup);
    EXPECT_EQ(RecordText(), c.records);
  }
}

TEST_F(ParserFormattingTest, ALiteralThatIsNoNumberTracesAndTakesTheStartingColour) {
  Build("[#00FF00][alpha,0.5][#GG0000]");
  // The failed literal falls back to the starting colour 0000FF and not to the green in force, but
  // it keeps the alpha 7F set just before.
  EXPECT_EQ(RecordText(), "2:FF00FF00 2:7F00FF00 2:7F0000FF");
  EXPECT_NE(Log().find("unable to convert string \"0xGG0000\" to number"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Quill: Error! \"GG0000\" could not be converted into a hexcode\n"), std::string::npos) << Log();
  log_.Clear();
  Build("[d#12x]");
  EXPECT_EQ(RecordText(), "2:FF0000FF");
  EXPECT_NE(Log().find("Quill: Error! \"12x\" could not be converted into a decimal\n"), std::string::npos) << Log();
}

TEST_F(ParserFormattingTest, EffectsSetAndClearTheirBitsAndTheCyclePacksItsValues) {
  // Wave is bit 2 and shake bit 4, so both give 6, and ending the wave leaves 4. Each cycle value
  // takes 8 bits, the first lowest: 10 and 20 pack to 140A. A 0 is raised to 1, and 300 is not cut
  // to a byte, so 0 and 300 give 12C01. 1.9 loses its fraction and a fifth value is dropped.
  // Ending the cycle clears only its own bit 80 and leaves the wave.
  const Case cases[] = {
      {"[wave][/wave]", "3:2 3:0"},
      {"[wave][SHAKE][/WAVE]", "3:2 3:6 3:4"},
      {"[slant]", "3:400"},
      {"[cycle,10,20]", "3:80 4:140A"},
      {"[cycle,0,300]", "3:80 4:12C01"},
      {"[cycle,1.9,2,3,4,5]", "3:80 4:4030201"},
      {"[cycle]", "3:80 4:0"},
      {"[wave][cycle,1][/cycle]", "3:2 3:82 4:1 3:2 4:-"},
      {"[indent]a[/indent]", "7:- 8:-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Build(c.markup);
    EXPECT_EQ(RecordText(), c.records);
  }
  Build("[/wave]");
  EXPECT_FALSE(Model("__has_animation").Bool()) << "an end alone animates nothing";
  Build("[cycle,1]");
  EXPECT_TRUE(Model("__has_animation").Bool());
}

TEST_F(ParserFormattingTest, StylesAndFontNamesSwitchTheFont) {
  // Bold followed by italic gives the combined style, not italic alone. Naming a font writes a
  // record even if it is already in force, whereas the closing font tag writes none when the
  // starting font is still set.
  const Case cases[] = {
      {"[b]", "6:F-Bold"},
      {"[b][i]", "6:F-Bold 6:F-BoldItalic"},
      {"[bi]", "6:F-BoldItalic"},
      {"[i][/i]", "6:F-Italic 6:F"},
      {"[b][r]", "6:F-Bold 6:F"},
      {"[F-Italic][/font]", "6:F-Italic 6:F"},
      {"[F]", "6:F"},
      {"[/f]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Build(c.markup);
    EXPECT_EQ(RecordText(), c.records);
  }
  // The row comes from the font in force: its advance and texture.
  Build("a[b]a");
  // The texture tells which font a row was made from: 100 is the plain font and 101 the bold one.
  // The second letter also takes the bold font's separation of 9.
  EXPECT_EQ(Glyph(0, GLYPH_TEXTURE).Real(), 100);
  EXPECT_EQ(Glyph(1, GLYPH_TEXTURE).Real(), 101);
  EXPECT_EQ(Glyph(1, GLYPH_SEPARATION).Real(), 9);
}

TEST_F(ParserFormattingTest, AMissingStyleIsTracedAndTheFontKept) {
  struct Trace {
    const char* markup;
    const char* line;
  };
  const Trace cases[] = {
      {"[b]", "Quill: Font \"X-Bold\" not found (bold style for \"X\")\n"},
      {"[i]", "Quill: Italic style not set for font \"X\"\n"},
      {"[r]", "Quill: Regular style not set for font \"X\"\n"},
      {"[bi]", "Quill: Bold-Italic style not set for font \"X\"\n"},
  };
  // The font X has no styles set, so each style tag has nothing to switch to. The build goes on,
  // and no font record is written.
  Set("__starting_font", "X");
  for (const Trace& c : cases) {
    SCOPED_TRACE(c.markup);
    log_.Clear();
    Build(c.markup);
    EXPECT_EQ(Log(), c.line);
    EXPECT_EQ(RecordText(), "");
  }
}

TEST_F(ParserFormattingTest, ScaleTagsSetTheFactorOfTheRowsThatFollow) {
  struct Scaled {
    const char* markup;
    double preScale;
    double factors[3];  // field 2 of the first rows (1 unscaled)
  };
  // The unscaled x is 1 in the test font, so the field reads back as the factor itself. A scale
  // tag replaces the factor but still includes the pre-scale: 2 times 0.5 is 1. A stacked scale
  // multiplies what is in force, 2 and then 4. With two parameters x takes the first, and without
  // parameters the factor stays.
  const Scaled cases[] = {
      {"a[scale,2]b", 0.5, {0.5, 1, 0}},
      {"[scaleStack,2]a[scaleStack,2]b", 1, {2, 4, 0}},
      {"[scale,2]a[/scale]b[/s]c", 1, {2, 1, 1}},
      {"[scale,3,5]a", 1, {3, 0, 0}},
      {"[scale]a", 1, {1, 0, 0}},
      {"[scaleStack]a", 2, {2, 0, 0}},
  };
  for (const Scaled& c : cases) {
    SCOPED_TRACE(c.markup);
    Set("__pre_scale", c.preScale);
    Build(c.markup);
    // The last row is the end row and is left out, so the filler zeros in the factor lists are not
    // compared with any glyph.
    for (int32_t row = 0; row + 1 < GlyphCount(); ++row) EXPECT_EQ(Glyph(row, GLYPH_X).Real(), c.factors[row]) << row;
    EXPECT_EQ(Glyph(GlyphCount() - 1, GLYPH_X).Real(), 0) << "the end row";
  }
  log_.Clear();
  // The last case left the pre-scale at 2, so it goes back to 1 before the refusals are checked.
  Set("__pre_scale", 1);
  Build("[scale][scaleStack]");
  EXPECT_EQ(Log(),
            "Quill: Not enough parameters for [scale] tag!\nQuill: Not enough parameters for [scaleStack] tag!\n");
}

TEST_F(ParserFormattingTest, TheResetRestoresFontScaleEffectsAndColour) {
  Build("[b][scale,2][wave][alpha,0.5]a[]b");
  // The first three records come from the tags, the last three from the empty tag: font, effects
  // and colour in that order. Scale writes no record, so its return to 1 shows only in the rows.
  EXPECT_EQ(RecordText(), "6:F-Bold 3:2 2:7F0000FF 6:F 3:0 2:FF0000FF");
  EXPECT_EQ(Glyph(0, GLYPH_X).Real(), 2);
  EXPECT_EQ(Glyph(0, GLYPH_TEXTURE).Real(), 101);
  EXPECT_EQ(Glyph(1, GLYPH_X).Real(), 1);
  EXPECT_EQ(Glyph(1, GLYPH_TEXTURE).Real(), 100);
  // From the starting font the font stays; alignment is not reset.
  Build("x[fa_right][/]");
  // The reset writes the effect and colour records even when nothing has changed, but a font
  // record only if the font differs. The alignment record 1:2 is not followed by another one.
  EXPECT_EQ(RecordText(), "1:2 3:0 2:FF0000FF");
}

TEST_F(ParserFormattingTest, WhatTheTagsLeaveToTheRunTimeIsAScriptError) {
  struct Error {
    const char* markup;
    const char* message;
  };
  const Error cases[] = {
      {"[alpha]", "index out of bounds request 1 maximum size is 1"},
      {"[scale,big]", "unable to convert string \"big\" to number"},
      {"[scaleStack,x2]", "unable to convert string \"x2\" to number"},
      {"[cycle,1,two]", "unable to convert string \"two\" to number"},
  };
  for (const Error& c : cases) {
    SCOPED_TRACE(c.markup);
    // The text after the shift operator is only evaluated when the check fails, so the second
    // build does not run in a passing test.
    EXPECT_NE(BuildError(c.markup).find(c.message), std::string::npos) << BuildError(c.markup);
  }
}

}  // namespace

}  // namespace parser_formatting_test
