// The markdown styles setter: the message of each refused record, what
// passes, that nothing is stored on a refusal, and the unchecked store.
#include <string>

#include "tests/scriptlibs/text/typist/markdown_fixture.h"

namespace markdown_styles_test {

namespace {

using MarkdownStylesTest = MarkdownTest;

// The expected text must match to the last byte: Quill("x") is "Quill:", a line break, "x",
// another line break and one trailing space.
std::string Quill(const std::string& message) { return "Quill:\n" + message + "\n "; }

TEST_F(MarkdownStylesTest, EachRefusedRecordGetsItsMessage) {
  // The row that gives fnt_plain as a bullet sprite needs this font to exist, so that it covers a
  // name that is known but belongs to another kind of asset.
  RegisterFont("fnt_plain");
  struct Refusal {
    const char* what;
    CValue styles;
    std::string message;
  };
  // Each row holds a single fault, so its message cannot depend on which check runs first. Wording
  // is compared exactly: an unknown member is reported with style=body unquoted, while a bad value
  // is reported with style="body" quoted.
  const Refusal refusals[] = {
      {"a number", CValue(5), "Input was not a struct (datatype=number)"},
      {"a string", CValue("body"), "Input was not a struct (datatype=string)"},
      {"a fourth heading level", Record({{"header4", CValue::NewStruct()}}),
       "Root struct name \"header4\" not permitted"},
      {"an unknown sprite number", Record({{"bullet_sprite", CValue(9)}}), "<bullet_sprite> sprite9 does not exist"},
      {"a name that is no sprite", Record({{"bullet_sprite", CValue("fnt_plain")}}),
       "<bullet_sprite> sprite \"fnt_plain\" is not a sprite"},
      {"a sprite of the wrong kind", Record({{"bullet_sprite", CValue::NewStruct()}}),
       "<bullet_sprite> is the wrong datatype. It must be a sprite index or the name of a sprite (datatype=struct)"},
      {"a style that is a number", Record({{"body", CValue(3)}}),
       "Child struct <body> must be a struct (datatype=number)"},
      {"a font no font has", Record({{"body", Record({{"font", "x"}})}}),
       "\"font\" property \"x\" is not a font (style=\"body\")"},
      {"a font that is a number", Record({{"link", Record({{"font", 2}})}}),
       "Child struct property \"font\" must be the name of a font as a string (datatype=number, style=\"link\")"},
      {"a colour that is a string", Record({{"quote", Record({{"color", "red"}})}}),
       "Child struct property \"color\" must be a number (datatype=string, style=\"quote\")"},
      {"bold given as 1", Record({{"bold", Record({{"bold", 1}})}}),
       "Child struct property \"bold\" must be a boolean (datatype=number, style=\"bold\")"},
      {"a prefix that is a number", Record({{"header2", Record({{"prefix", 0}})}}),
       "Child struct property \"prefix\" must be a string (datatype=number, style=\"header2\")"},
      {"an unknown member", Record({{"body", Record({{"size", 12}})}}),
       "Child struct property <size> not permitted (style=body)"},
  };
  // Taken once before the loop, so each refusal is measured against the same starting record.
  const CValue before = Stored();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(SetStylesError(r.styles), Quill(r.message));
    // Object identity is compared, so storing even an equal copy would fail here.
    EXPECT_EQ(Stored().Obj(), before.Obj());  // nothing stored
  }
}

TEST_F(MarkdownStylesTest, WellFormedRecordsAreStoredAsTheyAre) {
  RegisterFont("fnt_plain");
  // Undefined passes both as a whole style (bold) and as a property (scale and font in header3).
  // The boolean scale passes too, although the number 1 for bold is refused in the test above.
  const CValue full = Record({
      {"body", Record({{"font", "fnt_plain"}, {"prefix", ""}, {"suffix", "."}})},
      {"header1", Record({{"scale", true}, {"color", 1}, {"bold", false}, {"italic", true}})},
      {"header2", CValue::NewStruct()},
      {"header3", Record({{"scale", CValue()}, {"font", CValue()}})},
      {"bold", CValue()},
      {"italic", CValue::NewStruct()},
      {"bold_italic", CValue::NewStruct()},
      {"quote", CValue::NewStruct()},
      {"link", CValue::NewStruct()},
      {"bullet_sprite", CValue("spr_dot")},
  });
  for (const CValue& styles :
       {full, Record({{"bullet_sprite", CValue(3)}}), Record({{"bullet_sprite", CValue()}}), CValue::NewStruct()}) {
    const CValue result = SetStyles(styles);
    // The kind is checked apart from the truth, so a returned number 1 would not pass.
    EXPECT_EQ(result.Kind(), uint32_t(VALUE_BOOL));
    EXPECT_TRUE(result.Bool());
    // The caller's own record is stored, not a copy, so later changes to it remain visible through
    // the store.
    EXPECT_EQ(Stored().Obj(), styles.Obj());
  }
}

TEST_F(MarkdownStylesTest, TheSecondArgumentTrueStoresAnything) {
  // With checks on, all three would be refused: a root that is no struct, an unknown root name,
  // and a bold that is no boolean.
  for (const CValue& styles :
       {CValue(5), Record({{"header4", CValue(1)}}), Record({{"body", Record({{"bold", 1}})}})}) {
    const CValue result = SetStyles(styles, CValue(true));
    EXPECT_TRUE(result.Bool());
    EXPECT_TRUE(Stored() == styles);
    // The number 5 has no object to compare, so equality alone covers it; the two records must
    // also be the very same objects.
    if (styles.Obj() != nullptr) {
      EXPECT_EQ(Stored().Obj(), styles.Obj());
    }
  }
  // False checks as undefined does.
  EXPECT_EQ(ErrorOf(qxl_Script_quill_markdown_set_styles, {CValue(5), CValue(false)}),
            Quill("Input was not a struct (datatype=number)"));
}

// An undefined value is accepted under a known name, so a setter that skipped undefined values
// before looking at names would let "outline" through.
TEST_F(MarkdownStylesTest, ARootNameIsCheckedBeforeItsValue) {
  EXPECT_EQ(SetStylesError(Record({{"outline", CValue()}})), Quill("Root struct name \"outline\" not permitted"));
}

}  // namespace

}  // namespace markdown_styles_test
