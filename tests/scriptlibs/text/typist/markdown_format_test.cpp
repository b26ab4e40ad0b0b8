// The markdown formatter with the default styles and with stored ones:
// each construct's tags, the places style changes land, the byte-level
// edge cases of the scanner, and long inserted texts.
#include <string>

#include "tests/scriptlibs/text/typist/markdown_fixture.h"

namespace markdown_format_test {

namespace {

using MarkdownFormatTest = MarkdownTest;

struct Case {
  const char* markdown;
  const char* converted;
};

TEST_F(MarkdownFormatTest, EveryConstructWithTheDefaultStyles) {
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"**bold** text", "[b]bold [/b]text"},
      {"- item", "- [indent]item"},
      {"* item", "- [indent]item"},
      {"1. item", "1. [indent]item"},
      {"12) item", "12) [indent]item"},
      {"- a\nb", "- [indent]a[/indent]\nb"},
      {"1. a\r\nb", "1. [indent]a[/indent]\r\nb"},
      {"# Title\nNext", "[scale,1.6][bi]Title\n[/scale][/bi]Next"},
      {"## Two\nx", "[scale,1.4][b]Two\n[/scale][/b]x"},
      {"#### Four\nx", "[scale,1.2][i]Four\n[/scale][/i]x"},
      {"> a\n> b", "[scale,0.9][d#15198183][i]  [indent]a[/indent]\n[indent]  b"},
      {"> q\nafter", "[scale,0.9][d#15198183][i]  [indent]q[/indent]\n[/scale][/color][/i]after"},
      {"#Title", "#Title"},
      {"3.14", "3.1[indent]4"},
      {"# T\n1984", "[scale,1.6][bi]T\n1[/scale][/bi]984"},
      {"a*b*c", "a[i]b[/i]c"},
      {"***both*** x", "[bi]both [/bi]x"},
      {"snake_case_name", "snake_case_name"},
      {"_x_", "[i]x"},
      {"x\n- _it_", "x\n- [indent][i]it"},
      {"ab\n_c_", "ab\n_c"},
      {"  # yes", "  [scale,1.6][bi]yes"},
      {"> **x**", "[scale,0.9][d#15198183][i]  [indent]x"},
      {"# a *b*", "[scale,1.6][bi]a b"},
      {"[text](url) more", "[region,url][d#16752607][b]text[/region] [/color][/b]more"},
      {"![img](pic) x", "[region,pic][d#16752607][b]img[/region] [/color][/b]x"},
      {"[a](b", "[region,b][d#16752607][b]a[/region]"},
      {"[a] (b) [c", "[a] (b) [c"},
      {"[a\nb](u)", "[region,u][d#16752607][b]a\nb[/region]"},
      {"\\*not italic\\*", "*not italic*"},
      {"\\# x", "# x"},
      {"# \nNext", "\n[scale,1.6][bi]Next"},
      {"**open", "[b]open"},
      {"x **", "x "},
      {"1.", "1."},
      {"1)", "1)"},
      {"7", "7"},
      {"\xC3\xA9*\xC3\xA9*", "\xC3\xA9[i]\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(Format(std::string(c.markdown)), c.converted);
  }
}

TEST_F(MarkdownFormatTest, AFinalBackslashIsKeptAndTheTextReturned) {
  EXPECT_EQ(Format(std::string("abc\\")), "abc\\");
  EXPECT_EQ(Format(std::string("**\\")), "\\");
  EXPECT_EQ(Format(std::string("\\\\")), "\\");
}

TEST_F(MarkdownFormatTest, AnyValueIsConvertedAsItsText) {
  EXPECT_EQ(Format(CValue()), "undefined");
  EXPECT_EQ(Format(CValue(3)), "3");
  CValue result = Run(qxl_Script_quill_markdown_format);
  ASSERT_NE(result.Text(), nullptr);
  EXPECT_STREQ(result.Text(), "undefined");
}

TEST_F(MarkdownFormatTest, StoredStylesReplaceDefaultsWholeWithFontsPrefixesAndSuffixes) {
  RegisterFont("fnt_plain");
  SetStyles(Record({
      {"header1", Record({{"font", "fnt_plain"}, {"prefix", "<"}, {"suffix", ">"}})},
      {"bold", Record({{"bold", true}, {"color", 255}, {"scale", 2}})},
      {"link", CValue()},
  }));
  const Case cases[] = {
      // The stored header1 has no emphasis and no scale: only its font.
      {"# Hi\nx", "[fnt_plain]<Hi\n>[/font]x"},
      {"**b** c", "[scale,2][d#255][b]b [/scale][/color][/b]c"},
      // An undefined stored member falls back to the default record.
      {"[t](u)", "[region,u][d#16752607][b]t[/region]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(Format(std::string(c.markdown)), c.converted);
  }
}

TEST_F(MarkdownFormatTest, AnEmptyStoredStyleMakesItsConstructPlain) {
  SetStyles(Record({{"header1", CValue::NewStruct()}}));
  EXPECT_EQ(Format(std::string("# Title\nNext")), "Title\nNext");
  EXPECT_EQ(Format(std::string("## Two")), "[scale,1.4][b]Two");
  // An empty root brings every default back, with text bullets.
  SetStyles(CValue::NewStruct());
  EXPECT_EQ(Format(std::string("# Title")), "[scale,1.6][bi]Title");
  EXPECT_EQ(Format(std::string("- a")), "- [indent]a");
}

TEST_F(MarkdownFormatTest, ABulletSpriteByNameOrByIndexNamesTheSprite) {
  for (const CValue& sprite : {CValue("spr_star"), CValue(4)}) {
    SetStyles(Record({{"bullet_sprite", sprite}}));
    EXPECT_EQ(Format(std::string("- a\n* b")), "[spr_star] [indent]a[/indent]\n[spr_star] [indent]b");
  }
}

TEST_F(MarkdownFormatTest, StoredStylesAreReadByReference) {
  CValue bold = Record({{"bold", true}});
  SetStyles(Record({{"bold", bold}}));
  EXPECT_EQ(Format(std::string("**x**")), "[b]x");
  Set(bold, "color", 99);
  EXPECT_EQ(Format(std::string("**x**")), "[d#99][b]x");
}

TEST_F(MarkdownFormatTest, LongInsertedTextsReachTheOutputWhole) {
  // Longer than both buffers at creation, in an address, a prefix and a suffix.
  const std::string address(3000, 'u');
  const std::string prefix(2500, 'p');
  const std::string suffix(2100, 's');
  EXPECT_EQ(Format("[a](" + address + ")"), "[region," + address + "][d#16752607][b]a[/region]");
  SetStyles(Record({{"quote", Record({{"prefix", prefix.c_str()}, {"suffix", suffix.c_str()}})}}));
  EXPECT_EQ(Format(std::string("> q\nz")), prefix + "[indent]q[/indent]\n" + suffix + "z");
  // A long text with many edits keeps every byte.
  std::string markdown;
  std::string converted = "word [b]bold ";
  for (int i = 0; i < 200; ++i) markdown += "word **bold** ";
  for (int i = 1; i < 200; ++i) converted += "[/b]word [b]bold ";
  EXPECT_EQ(Format(markdown), converted);
}

TEST_F(MarkdownFormatTest, TheDefaultsAreFreshAtEveryCall) {
  // A stored record's change cannot reach the defaults, and a conversion
  // leaves the stored record as it was.
  const CValue styles = Record({{"italic", Record({{"italic", true}, {"prefix", "~"}})}});
  SetStyles(styles);
  EXPECT_EQ(Format(std::string("*a*")), "[i]~a");
  EXPECT_EQ(styles.Obj()->MemberCount(), 1u);
  SetStyles(CValue::NewStruct());
  EXPECT_EQ(Format(std::string("*a*")), "[i]a");
}

TEST_F(MarkdownFormatTest, UncheckedRecordsOfTheWrongKindFailAsScriptErrors) {
  // Stored without checks, they reach the engine's built-ins and operators
  // when a change is applied: an error, never a crash.
  for (const CValue& styles :
       {Record({{"bold", Record({{"font", 2}})}}), Record({{"bold", Record({{"bold", "x"}})}})}) {
    SetStyles(styles, CValue(true));
    std::string out;
    EXPECT_NE(MessageOf([&] { out = Format(std::string("**x**")); }), "(no error)") << out;
  }
  // A style that is a number has no members to read: no tags at all.
  SetStyles(Record({{"bold", CValue(3)}}), CValue(true));
  EXPECT_EQ(Format(std::string("**x**")), "x");
}

}  // namespace

}  // namespace markdown_format_test
