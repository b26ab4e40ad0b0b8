// The public measuring functions (the draw font the element starts in, the
// wrap the _ext forms leave on the shared element, the first page, glyphs
// counted after tags), the element test, and kerning pairs read and set
// (keys, relative sets, codes past U+FFFF, refused fonts and characters).
#include <string>
#include <vector>

#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace measuring_test {

// The draw font the fakes answer: a font asset named "F-Bold", or none.
bool g_fontAsset = false;
void DrawGetFont(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, g_fontAsset ? 3 : -1); }
void FontExists(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetBool(r, g_fontAsset && RValue_GetReal(&a[0]) == 3);
}
void FontGetName(RValue* r, CInstance*, CInstance*, int32_t, RValue*) {
  const CValue name("F-Bold");
  RValue_CopyConstruct(r, &name.v);
}

namespace {

class MeasuringTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    Swap("draw_get_font", &DrawGetFont);
    Swap("font_exists", &FontExists);
    Swap("font_get_name", &FontGetName);
    g_fontAsset = false;
  }
  static CValue Measure(ScriptFunction f, const std::vector<CValue>& args) { return Run(f, args); }
  // The kerning map of a registered fixture font.
  static CValue KerningMap(const char* font) {
    return Member(Run(qxl_Script___quill_get_font_data, {CValue(font)}), "__kerning_map");
  }
};

TEST_F(MeasuringTest, TheElementStartsInTheDrawFontOrTheDefault) {
  g_fontAsset = true;
  const CValue bold = Measure(qxl_Script_string_width_quill, {CValue("ab")});
  EXPECT_STREQ(Get(Keep(Quill("ab")), "__starting_font").Text(), "F-Bold");
  EXPECT_EQ(Get(Quill("ab"), "__starting_colour").Real(), 16777215);
  g_fontAsset = false;
  const CValue plain = Measure(qxl_Script_string_width_quill, {CValue("ab")});
  EXPECT_STREQ(Get(Quill("ab"), "__starting_font").Text(), "F");
  // F-Bold advances by 9, F by 8.
  EXPECT_EQ(bold.Real() - plain.Real(), 2) << "two glyphs";
  EXPECT_GT(Measure(qxl_Script_string_height_quill, {CValue("ab")}).Real(), 0);
}

TEST_F(MeasuringTest, AWrapStaysOnTheSharedElement) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "word ";
  const CValue t(text.c_str());
  const double wide = Measure(qxl_Script_string_width_quill, {t}).Real();
  EXPECT_GT(wide, 1000);
  const double wrapped = Measure(qxl_Script_string_width_quill_ext, {t, CValue(200)}).Real();
  EXPECT_LE(wrapped, 201);
  EXPECT_GT(Measure(qxl_Script_string_height_quill_ext, {t, CValue(200)}).Real(),
            Measure(qxl_Script_string_height_quill, {CValue("word")}).Real() * 5);
  // The plain form keeps the wrap, and so does the element a draw would fetch.
  EXPECT_EQ(Measure(qxl_Script_string_width_quill, {t}).Real(), wrapped);
  const CValue element = Keep(Quill(t));
  EXPECT_EQ(Get(element, "__wrap_max_width").Real(), 200);
  EXPECT_EQ(Call(element, "get_width").Real(), wrapped);
}

TEST_F(MeasuringTest, APagedTextMeasuresItsFirstPageAndLengthCountsLaidOutGlyphs) {
  EXPECT_EQ(Measure(qxl_Script_string_width_quill, {CValue("ab[/page]abcdef")}).Real(),
            Measure(qxl_Script_string_width_quill, {CValue("ab")}).Real());
  EXPECT_EQ(Measure(qxl_Script_string_length_quill, {CValue("a[wave]b[/wave][c_red]c")}).Real(), 3);
  EXPECT_EQ(Measure(qxl_Script_string_length_quill, {CValue("ab[/page]cdef")}).Real(), 2) << "the first page";
  EXPECT_EQ(Measure(qxl_Script_string_length_quill, {CValue("")}).Real(), 0);
}

TEST_F(MeasuringTest, TheElementTest) {
  const CValue element = Keep(Quill("x"));
  const CValue null = Keep(CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_null_element.id)}));
  const struct {
    CValue value;
    bool expected;
  } cases[] = {{element, true},    {null, false},        {CValue::NewStruct(), false},
               {CValue(5), false}, {CValue("x"), false}, {CValue(), false}};
  for (const auto& c : cases) EXPECT_EQ(Run(qxl_Script_quill_is_text_element, {c.value}).Bool(), c.expected);
  EXPECT_FALSE(Run(qxl_Script_quill_is_text_element).Bool()) << "no argument";
}

TEST_F(MeasuringTest, KerningPairsAreReadAndSetUnderTheParsersKey) {
  const auto get = [](const CValue& a, const CValue& b) {
    return Run(qxl_Script_quill_kerning_pair_get, {CValue("F"), a, b}).Real();
  };
  const auto set = [](std::vector<CValue> args) {
    args.insert(args.begin(), CValue("F"));
    return Run(qxl_Script_quill_kerning_pair_set, args).Real();
  };
  EXPECT_EQ(set({CValue("B"), CValue("W"), CValue(-2)}), -2);
  EXPECT_EQ(get(CValue("B"), CValue("W")), -2);
  EXPECT_EQ(get(CValue(66), CValue(87)), -2) << "real codes";
  EXPECT_EQ(get(CValue("W"), CValue("B")), 0) << "the other order is another pair";
  // The key: second code in bits 16 to 31, first in 0 to 15.
  set({CValue("A"), CValue("V"), CValue(-3)});
  EXPECT_EQ(CallBuiltin("ds_map_find_value", {KerningMap("F"), CValue(5636161)}).Real(), -3);
  // Relative: an absent pair counts as 0; an absolute set replaces.
  EXPECT_EQ(set({CValue("C"), CValue("D"), CValue(3), CValue(true)}), 3);
  EXPECT_EQ(set({CValue("C"), CValue("D"), CValue(3), CValue(true)}), 6);
  EXPECT_EQ(set({CValue("C"), CValue("D"), CValue(1)}), 1) << "relative omitted: absolute";
  EXPECT_EQ(get(CValue("C"), CValue("D")), 1);
  EXPECT_EQ(set({CValue("Ab"), CValue("Q"), CValue(7), CValue()}), 7);
  EXPECT_EQ(get(CValue("A"), CValue("Q")), 7) << "only the first character counts";
  EXPECT_EQ(get(CValue(0x10041), CValue("Q")), 7) << "U+10041 shares U+0041's entry";
  // A laid-out text uses the new pair: "AQ" now advances A by 7 more.
  EXPECT_EQ(Measure(qxl_Script_string_width_quill, {CValue("AQ")}).Real() -
                Measure(qxl_Script_string_width_quill, {CValue("AR")}).Real(),
            7);
}

TEST_F(MeasuringTest, AnUnknownFontOrABadCharacterStoresNothing) {
  const double before = CallBuiltin("ds_map_size", {KerningMap("F")}).Real();
  EXPECT_EQ(ErrorOf(qxl_Script_quill_kerning_pair_set, {CValue("x"), CValue("A"), CValue("B"), CValue(1)}),
            Fatal("Font \"x\" not recognised"));
  EXPECT_EQ(ErrorOf(qxl_Script_quill_kerning_pair_get, {CValue("x"), CValue("A"), CValue("B")}),
            Fatal("Font \"x\" not recognised"));
  // A null value has no text for ord.
  RValue raw{};
  raw.kind = VALUE_NULL;
  const CValue null = CValue::Adopt(raw);
  const std::string refused = ErrorOf(qxl_Script_quill_kerning_pair_set, {CValue("F"), null, CValue("B"), CValue(1)});
  EXPECT_NE(refused.find("ord"), std::string::npos) << refused;
  // With both wrong, get reports the font first and set the character.
  EXPECT_EQ(ErrorOf(qxl_Script_quill_kerning_pair_get, {CValue("x"), null, CValue("B")}),
            Fatal("Font \"x\" not recognised"));
  EXPECT_EQ(ErrorOf(qxl_Script_quill_kerning_pair_set, {CValue("x"), null, CValue("B"), CValue(1)}), refused);
  const CValue array = CallBuiltin("array_create", {CValue(1), CValue(0)});
  EXPECT_NE(ErrorOf(qxl_Script_quill_kerning_pair_set, {CValue("F"), CValue("A"), CValue("B"), array, CValue(true)}),
            "(no error)")
      << "a value a number cannot be added to";
  EXPECT_EQ(CallBuiltin("ds_map_size", {KerningMap("F")}).Real(), before);
}

}  // namespace

}  // namespace measuring_test
