// The Devanagari step: Unicode glyph rows rewritten into the order and the
// codes a Krutidev font draws (quotes, nukta letters, the short-i sign, the
// repha, the lookup of up to four glyphs), the font data refreshed, the
// closing row written anew, and the grid read back as a string. Rows are
// written straight into the glyph grid after a build of the Krutidev-flagged
// fixture font "K", which draws every code at 65535 + its own.
#include <string>
#include <vector>

#include "tests/scriptlibs/text/text_fixture.h"

namespace devanagari_test {

namespace {

constexpr double kK = text_fixture::kKrutidevOffset;

class DevanagariTest : public TextBuildTest {
 protected:
  // The rows the parser would have left for `codes` under font "K".
  void Rows(const std::vector<double>& codes) {
    Set("__starting_font", "K");
    Build("");
    const CValue grid = text_fixture::MemberOf(State(), "__glyph_grid");
    const double need = double(codes.size() + 2);
    if (CallBuiltin("ds_grid_width", {grid}).Real() < need)
      CallBuiltin("ds_grid_resize", {grid, CValue(need), CValue(int32_t(QUILL_GLYPH_FIELDS))});
    static const int32_t gridSet = BuiltinFunction_IndexOf("ds_grid_set");
    const auto set = [&](size_t row, int32_t field, double value) {
      Script_CallBuiltin(nullptr, nullptr, gridSet, {grid, int32_t(row), field, value});
    };
    for (size_t i = 0; i <= codes.size(); ++i) {
      set(i, GLYPH_UNICODE, i < codes.size() ? codes[i] : 0);
      set(i, GLYPH_BIDI, i < codes.size() ? 5 : 4);
      set(i, GLYPH_WIDTH, 1);
      set(i, GLYPH_CONTROL_COUNT, 3);
    }
    text_fixture::SetMember(State(), "__glyph_count", CValue(int32_t(codes.size() + 1)));
  }
  void Step() const {
    CValue ignored;
    qxl_Script___quill_gen_3_devanagari(Script_Instance(model_.Obj()), nullptr, &ignored.v, 0, nullptr);
  }
  // Krutidev codes of a Latin spelling.
  static std::vector<double> Kd(const std::string& latin) {
    std::vector<double> codes;
    for (unsigned char c : latin) codes.push_back(kK + c);
    return codes;
  }
  static std::vector<double> Cat(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(DevanagariTest, TextsConvertToKrutidevCodes) {
  struct Case {
    const char* what;
    std::vector<double> unicode;
    std::vector<double> krutidev;
  };
  const Case cases[] = {
      {"ka", {0x915}, Kd("d")},
      {"a conjunct of three", {0x915, 0x94D, 0x937}, Kd("{k")},
      {"one letter, three glyphs", {0x913}, Kd("vks")},
      {"the short-i sign goes first", {0x915, 0x93F}, Kd("fd")},
      {"the short-i sign before a whole conjunct", {0x915, 0x94D, 0x937, 0x93F}, Kd("f{k")},
      {"the short-i sign before a nukta letter", {0x958, 0x93F}, Kd("fd")},
      {"the repha after its syllable", {0x930, 0x94D, 0x915}, Kd("dZ")},
      {"the repha after the vowel signs", {0x930, 0x94D, 0x915, 0x940}, Cat(Kd("d"), Cat(Kd("h"), Kd("Z")))},
      {"a precomposed nukta letter", {0x958}, Kd("d")},
      {"nukta letters among others", {0x915, 0x958, 0x915, 0x95B}, Kd("dddt")},
      {"U+0929 from its own entry", {0x929}, Kd("u")},
      {"U+0931 from its own entry", {0x931}, Kd("j")},
      {"double quotes open, then close", {'"', 0x915, '"'}, Cat(Cat({kK + 223}, Kd("d")), {kK + 222})},
      {"a closing single quote stays itself", {'\'', 0x915, '\''}, Kd("^d*")},
      {"ra and virama with nothing after them", {0x915, 0x930, 0x94D}, Kd("dj~")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    Rows(c.unicode);
    Step();
    EXPECT_EQ(Codes(), c.krutidev);
    EXPECT_EQ(Log(), "");
  }
}

TEST_F(DevanagariTest, TheClosingRowIsWrittenAnew) {
  Rows({0x913});
  Step();
  ASSERT_EQ(GlyphCount(), 4);
  EXPECT_EQ(Glyph(3, GLYPH_UNICODE).Real(), 0);
  EXPECT_EQ(Glyph(3, GLYPH_BIDI).Real(), BIDI_ISOLATED);
  EXPECT_EQ(Glyph(3, GLYPH_WIDTH).Real(), 0);
  EXPECT_EQ(Glyph(3, GLYPH_CONTROL_COUNT).Real(), 3);
  // Inserted glyphs carry their neighbour's records and the font's data.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Glyph(i, GLYPH_CONTROL_COUNT).Real(), 3) << i;
    EXPECT_EQ(Glyph(i, GLYPH_TEXTURE).Real(), 107) << i;
    EXPECT_EQ(Glyph(i, GLYPH_BIDI).Real(), BIDI_L2R_DEVANAGARI) << i;
  }
  // An empty text keeps its one row.
  Rows({});
  Step();
  EXPECT_EQ(GlyphCount(), 1);
  EXPECT_EQ(Glyph(0, GLYPH_UNICODE).Real(), 0);
  EXPECT_EQ(Glyph(0, GLYPH_CONTROL_COUNT).Real(), 3);
}

TEST_F(DevanagariTest, WithoutDevanagariNothingChanges) {
  Build("a'b\"");
  const CValue grid = text_fixture::MemberOf(State(), "__glyph_grid");
  std::vector<double> before;
  for (int32_t i = 0; i < 10; ++i) before.push_back(Cell(grid, i, GLYPH_UNICODE).Real());
  Step();
  std::vector<double> after;
  for (int32_t i = 0; i < 10; ++i) after.push_back(Cell(grid, i, GLYPH_UNICODE).Real());
  EXPECT_EQ(after, before);
  EXPECT_EQ(GlyphCount(), 5);
}

TEST_F(DevanagariTest, LatinKeysConvertUnderAnyFont) {
  Build("(");
  text_fixture::SetMember(model_, "__has_devanagari", true);
  Step();
  EXPECT_EQ(Codes(), (std::vector<double>{'?'}));
  EXPECT_EQ(Log(), "Quill: Couldn't find glyph data for character code 65723 (\xF0\x90\x82\xBB) in font \"F\"\n");
}

TEST_F(DevanagariTest, ALongTextGrowsTheGridsItNeeds) {
  // 3,000 glyphs that each become three: every move carries its whole tail.
  Rows(std::vector<double>(3000, 0x913));
  Step();
  ASSERT_EQ(GlyphCount(), 9001);
  const std::vector<double> codes = Codes();
  for (size_t i = 0; i < codes.size(); i += 3) {
    ASSERT_EQ(codes[i], kK + 'v') << i;
    ASSERT_EQ(codes[i + 2], kK + 's') << i;
  }
  EXPECT_EQ(Log(), "");
  // 3,000 nukta letters split into 6,000 glyphs before they join again.
  Rows(std::vector<double>(3000, 0x958));
  Step();
  EXPECT_EQ(Codes(), std::vector<double>(3000, kK + 'd'));
  EXPECT_EQ(Log(), "");
}

TEST_F(DevanagariTest, TheGridReadsBackAsAString) {
  Rows({0x915, 0x94D, 0x937, 0x93F, 'a', 0x915});
  Step();
  const CValue grid = text_fixture::MemberOf(State(), "__glyph_grid");
  EXPECT_EQ(std::string(Run(qxl_Script___quill_debug_krutidev, {grid}).Text()), "f{kad");
  // It stops at the first code of 0 or below; a page break is kept whole,
  // not read as the end of a shorter key.
  Rows({0x915, 0, 0x915});
  Step();
  EXPECT_EQ(Codes(), Cat(Cat(Kd("d"), {0}), Kd("d")));
  EXPECT_EQ(std::string(Run(qxl_Script___quill_debug_krutidev, {grid}).Text()), "d");
}

}  // namespace

}  // namespace devanagari_test
