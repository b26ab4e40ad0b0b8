// Command tags: the "[[" escape, parts cut at commas, unknown names, the
// alignment a tag asks for (a new line, or the break just written carrying
// the record), the once-only vertical alignment, macros spliced into the
// input with their bounds, ignored tags and a tag never closed.
#include <string>
#include <vector>

#include "tests/scriptlibs/text/text_fixture.h"

namespace parser_tags_test {

// Macros the tests put straight into the macros map.
QXL_SCRIPT(textlib_test_macro_wavy) { f.Return("[wave]hi"); }
// Its arguments joined with "+", in brackets.
QXL_SCRIPT(textlib_test_macro_join) {
  CValue text("(");
  for (int32_t i = 0; i < f.argc; ++i) text = text + CValue(i > 0 ? "+" : "") + f.Arg(i);
  f.Return(text + CValue(")"));
}
// Its own tag again: expands until the bound stops it.
QXL_SCRIPT(textlib_test_macro_again) { f.Return("x[again]"); }
// A number: the parser reads its text.
QXL_SCRIPT(textlib_test_macro_number) { f.Return(12); }
// Itself again, then a megabyte of text that is never reached.
QXL_SCRIPT(textlib_test_macro_huge) { f.Return(CValue("[huge]") + CValue(std::string(1 << 20, 'y').c_str())); }

namespace {

class ParserTagsTest : public TextBuildTest {
 protected:
  void AddMacro(const char* name, ScriptFunction script) const {
    CallBuiltin("ds_map_set", {Run(qxl_Script___quill_get_macros_map), name, CValue::Method(script, nullptr)});
  }
  // The codes of the rows as text, to read a table of cases at a glance.
  static std::string Text() {
    std::string text;
    for (double code : Codes()) text += code == 10 ? '|' : char(code);
    return text;
  }
};

TEST_F(ParserTagsTest, TextAroundTagsYieldsTheseGlyphs) {
  struct Case {
    const char* markup;
    const char* glyphs;  // "|" a newline row
  };
  const Case cases[] = {
      {"[[wave]", "[wave]"},    {"a[[b", "a[b"},       {"[[[wave]x", "[x"},       {"[wave]ab[/wave]", "ab"},
      {"a[b,c,d]e", "ae"},      {"a[bc", "a"},         {"a[b[c]d", "ad"},         {"[fa_center]y", "y"},
      {"x[fa_center]y", "x|y"}, {"x[fa_left]y", "xy"}, {"a\n[fa_right]b", "a|b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Build(c.markup);
    EXPECT_EQ(Text(), c.glyphs);
  }
}

TEST_F(ParserTagsTest, WithTagsIgnoredEveryBracketIsAGlyph) {
  Set("__ignore_command_tags", true);
  Build("[wave]");
  EXPECT_EQ(Text(), "[wave]");
  EXPECT_EQ(ControlCount(), 3);
  EXPECT_FALSE(Model("__has_animation").Bool());
}

TEST_F(ParserTagsTest, AnEscapedBracketStartsNoEffect) {
  Build("[[wave]");
  EXPECT_EQ(ControlCount(), 3);
  EXPECT_FALSE(Model("__has_animation").Bool());
}

TEST_F(ParserTagsTest, UnknownNamesAreTracedWithTheirParts) {
  struct Case {
    const char* markup;
    const char* trace;
  };
  const Case cases[] = {
      {"[wave ]", "Quill: Warning! Unrecognised command tag [wave ]\n"},
      {"[Wave]", "Quill: Warning! Unrecognised command tag [Wave]\n"},
      {"[spr_coin, 0,4]", "Quill: Warning! Unrecognised command tag [spr_coin, 0,4]\n"},
      {"[#FF00000]", "Quill: Warning! Unrecognised command tag [#FF00000]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    log_.Clear();
    Build(c.markup);
    EXPECT_EQ(Log(), c.trace);
    EXPECT_EQ(ControlCount(), 3);
  }
}

TEST_F(ParserTagsTest, AnAlignmentChangeIsARecordAndANewLine) {
  Build("x[fa_center]y");
  ASSERT_EQ(TagRecords().size(), 1u);
  EXPECT_EQ(TagRecords()[0].kind, CONTROL_HALIGN);
  EXPECT_EQ(TagRecords()[0].value.Real(), 1);
  EXPECT_EQ(Glyph(0, GLYPH_CONTROL_COUNT).Real(), 3);
  EXPECT_EQ(Glyph(1, GLYPH_CONTROL_COUNT).Real(), 4) << "the newline follows the record";
  EXPECT_EQ(Glyph(2, GLYPH_CONTROL_COUNT).Real(), 4);

  // A break just written takes the record instead of a second newline.
  Build("a\n[fa_right]b");
  EXPECT_EQ(Glyph(1, GLYPH_UNICODE).Real(), 10);
  EXPECT_EQ(Glyph(1, GLYPH_CONTROL_COUNT).Real(), 4);

  // Each tag's own alignment value; the one in force changes nothing.
  struct Case {
    const char* tag;
    double halign;
  };
  const Case cases[] = {{"[fa_centre]", 1},  {"[fa_right]", 2},  {"[pin_left]", 3},  {"[pin_center]", 4},
                        {"[pin_centre]", 4}, {"[pin_right]", 5}, {"[fa_justify]", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Build(c.tag);
    ASSERT_EQ(TagRecords().size(), 1u);
    EXPECT_EQ(TagRecords()[0].value.Real(), c.halign);
  }
  Build("[fa_left]");
  EXPECT_EQ(ControlCount(), 3);
}

TEST_F(ParserTagsTest, TheVerticalAlignmentIsSetOnce) {
  Set("__starting_valign", 2);
  Build("[fa_top]a[fa_top]");
  EXPECT_EQ(Model("__valign").Real(), 0) << "the tag wins over the element";
  EXPECT_EQ(Model("__valign").Kind(), uint32_t(VALUE_REAL));
  Build("[fa_middle]");
  EXPECT_EQ(Model("__valign").Real(), 1);
  EXPECT_EQ(BuildError("[fa_top]a[fa_bottom]"), "Quill:\nIn-line vertical alignment cannot be set more than once\n ");
}

TEST_F(ParserTagsTest, AMacrosTextIsReadInPlaceOfItsTag) {
  AddMacro("wavy", &qxl_Script_textlib_test_macro_wavy);
  AddMacro("join", &qxl_Script_textlib_test_macro_join);
  AddMacro("num", &qxl_Script_textlib_test_macro_number);
  Build("a[wavy]b");
  EXPECT_EQ(Text(), "ahib");
  ASSERT_EQ(TagRecords().size(), 1u);
  EXPECT_EQ(TagRecords()[0].kind, CONTROL_EFFECT);
  EXPECT_EQ(Glyph(1, GLYPH_CONTROL_COUNT).Real(), 4) << "h is wavy";
  EXPECT_TRUE(Model("__has_animation").Bool());

  struct Case {
    const char* markup;
    const char* glyphs;
  };
  const Case cases[] = {
      {"[join]", "()"}, {"[join,1, 2,3]", "(1+ 2+3)"}, {"[join,a,b,c,d,e,f,g,h]!", "(a+b+c+d+e+f+g+h)!"},
      {"[num]", "12"},  {"[join,[wavy]]", "("},  // the part "[wavy" comes back as the start of a tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Build(c.markup);
    EXPECT_EQ(Text(), c.glyphs);
  }
  EXPECT_EQ(BuildError("[join,1,2,3,4,5,6,7,8,9]"), "Quill:\nMacro argument count 10 unsupported\n ");
}

TEST_F(ParserTagsTest, AMacroThatKeepsExpandingStops) {
  AddMacro("again", &qxl_Script_textlib_test_macro_again);
  EXPECT_EQ(BuildError("[again]"), "Quill:\nMacro \"again\" expanded more than 1000 times in one text\n ");
  AddMacro("huge", &qxl_Script_textlib_test_macro_huge);
  EXPECT_EQ(BuildError("[huge]"), "Quill:\nMacro \"huge\" makes the text longer than 16777216 bytes\n ");
  // The buffers stay usable for the next build.
  Build("ok");
  EXPECT_EQ(Text(), "ok");
}

TEST_F(ParserTagsTest, ManyRecordsAllFitTheControlGrid) {
  std::string markup;
  for (int32_t i = 0; i < 1500; ++i) markup += "[wave][/wave]";
  markup += "z";
  CConsoleCapture grids(PlatformConsole::Debug);
  Build(markup.c_str());
  EXPECT_EQ(ControlCount(), 3003);
  const auto records = Records();
  EXPECT_EQ(records[3001].value.Int64Value(), 2);
  EXPECT_EQ(records[3002].kind, CONTROL_EFFECT);
  EXPECT_EQ(records[3002].value.Int64Value(), 0);
  EXPECT_EQ(Glyph(0, GLYPH_CONTROL_COUNT).Real(), 3003);
  EXPECT_EQ(grids.Text().find("out of bounds"), std::string::npos) << grids.Text();
}

}  // namespace

}  // namespace parser_tags_test
