// Word building, neutral directions and padding sides, each step run alone
// on rows and records written straight into the working grids: the word
// records and glyph offsets a run of classes gives, the class a neutral
// word takes from its neighbours, and the four padding flags.
#include <string>
#include <vector>

#include "scriptlibs/text/layout/LayoutScripts.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace words_test {

namespace {

// Short names keep the case tables readable. Raw classes outnumber settled directions: in the
// tables below a lone kC word settles to kL and a kA word to kR.
constexpr int kW = BIDI_WHITESPACE, kS = BIDI_SYMBOL, kI = BIDI_ISOLATED, kC = BIDI_ISOLATED_CJK, kL = BIDI_L2R,
              kD = BIDI_L2R_DEVANAGARI, kR = BIDI_R2L, kA = BIDI_R2L_ARABIC;

// The defaults describe an ordinary glyph 6 wide and 12 high with no offset, so a case writes only
// what differs: {kW, 4} is a space 4 wide, {kR, 8, 2} a letter 8 wide with offset 2.
struct Row {
  int bidi;
  double separation = 6;
  double x = 0;
  double fontHeight = 12;
};

// Start and end are glyph rows and both are inclusive, so a one-glyph word has them equal. The raw
// field holds the class found from the glyphs, bidi the direction it settled to.
struct Word {
  int raw, bidi, start, end;
  double width;
};

// Runs one build step at a time. A test fills the working grids through the shared State(), calls
// the step with the model as its self, and reads the grids back. Nothing is rebuilt between cases,
// so each case must write every input its step depends on.
class LayoutStepTest : public TextBuildTest {
 protected:
  void SetUp() override {
    TextBuildTest::SetUp();
    Build("");  // the state reset and the grids made
    // Rows() gives the end glyph this class, so the kL closing words in the tables below depend on
    // it. A test that changes it has to do so before filling the rows.
    SetState("__overall_bidi", kL);
  }
  static void SetState(const char* member, const CValue& value) { text_fixture::SetMember(State(), member, value); }
  static void SetCell(const char* grid, int32_t x, int32_t y, double value) {
    // The index is looked up on the first call and then kept, as every cell written goes through
    // here.
    static const int32_t gridSet = BuiltinFunction_IndexOf("ds_grid_set");
    Script_CallBuiltin(nullptr, nullptr, gridSet, {text_fixture::MemberOf(State(), grid), x, y, value});
  }
  // The rows a parse would leave, then the end glyph of the overall class.
  void Rows(const std::vector<Row>& rows) const {
    const int overall = text_fixture::MemberOf(State(), "__overall_bidi").Int();
    // The loop runs one step past the rows to add the end glyph. It has no width, so joining a
    // word extends the word's end but not its width: in "ab cd" the last word ends at row 5, yet
    // is 6 + 6 = 12 wide.
    for (size_t i = 0; i <= rows.size(); ++i) {
      const Row row = i < rows.size() ? rows[i] : Row{overall, 0, 0, 0};
      const int32_t r = int32_t(i);
      SetCell("__glyph_grid", r, GLYPH_BIDI, row.bidi);
      SetCell("__glyph_grid", r, GLYPH_SEPARATION, row.separation);
      // This goes in as the glyph's own offset and comes out as its place in the word, since step
      // 4 adds the layout position to it. Rows must therefore be written afresh before each run,
      // or the offsets would add up.
      SetCell("__glyph_grid", r, GLYPH_X, row.x);
      SetCell("__glyph_grid", r, GLYPH_FONT_HEIGHT, row.fontHeight);
      // No expected index is -1, so an index check passes only if the step wrote the cell, not
      // because an earlier run left a fitting value.
      SetCell("__glyph_grid", r, GLYPH_ANIMATION_INDEX, -1);
    }
    // The end glyph is counted: five rows give a count of 6.
    SetState("__glyph_count", int32_t(rows.size() + 1));
  }
  void Run(ScriptFunction step) const {
    CValue ignored;
    step(Script_Instance(model_.Obj()), nullptr, &ignored.v, 0, nullptr);
  }
  // The closing record is not counted, so "ab cd" gives 3 here while Words() returns 4 records.
  static int32_t WordCount() { return text_fixture::MemberOf(State(), "__word_count").Int(); }
  static CValue WordCell(int32_t word, int32_t field) {
    return Cell(text_fixture::MemberOf(State(), "__word_grid"), word, field);
  }
  // Every word record, the closing one included.
  static std::vector<Word> Words() {
    std::vector<Word> words;
    for (int32_t i = 0; i <= WordCount(); ++i)
      words.push_back({WordCell(i, WORD_BIDI_RAW).Int(), WordCell(i, WORD_BIDI).Int(),
                       WordCell(i, WORD_GLYPH_START).Int(), WordCell(i, WORD_GLYPH_END).Int(),
                       WordCell(i, WORD_WIDTH).Real()});
    return words;
  }
};

// The size check comes first because the loop indexes both lists by the wanted size. A failed
// ASSERT leaves only this function, so the remaining cases of the caller still run.
void ExpectWords(const std::vector<Word>& got, const std::vector<Word>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].raw, want[i].raw) << what << " word " << i;
    EXPECT_EQ(got[i].bidi, want[i].bidi) << what << " word " << i;
    EXPECT_EQ(got[i].start, want[i].start) << what << " word " << i;
    EXPECT_EQ(got[i].end, want[i].end) << what << " word " << i;
    EXPECT_DOUBLE_EQ(got[i].width, want[i].width) << what << " word " << i;
  }
}

using WordsTest = LayoutStepTest;

// The end glyph behaves like one more letter of the overall class. It joins a preceding Latin or
// symbol word, but stands as its own word of width 0 after a space or an ideograph, and when
// wrapping per character. The closing record starts one row past it, with class kS and no width.
TEST_F(WordsTest, ClassesCutTheRowsIntoWords) {
  struct Case {
    const char* what;
    bool perChar;
    std::vector<Row> rows;
    std::vector<Word> words;  // the closing record last
  };
  const Case cases[] = {
      {"ab cd: the end glyph joins the last word",
       false,
       {{kL}, {kL}, {kW, 4}, {kL}, {kL}},
       {{kL, kL, 0, 1, 12}, {kW, kW, 2, 2, 4}, {kL, kL, 3, 5, 12}, {kS, kS, 6, 6, 0}}},
      {"a trailing space leaves the end glyph alone",
       false,
       {{kL}, {kL}, {kW, 4}},
       {{kL, kL, 0, 1, 12}, {kW, kW, 2, 2, 4}, {kL, kL, 3, 3, 0}, {kS, kS, 4, 4, 0}}},
      {"two spaces are two words",
       false,
       {{kL}, {kW, 4}, {kW, 4}, {kL}},
       {{kL, kL, 0, 0, 6}, {kW, kW, 1, 1, 4}, {kW, kW, 2, 2, 4}, {kL, kL, 3, 4, 6}, {kS, kS, 5, 5, 0}}},
      {"per character: one word a letter",
       true,
       {{kL}, {kL}, {kL}},
       {{kL, kL, 0, 0, 6}, {kL, kL, 1, 1, 6}, {kL, kL, 2, 2, 6}, {kL, kL, 3, 3, 0}, {kS, kS, 4, 4, 0}}},
      {"per character keeps a, whole",
       true,
       {{kL}, {kS, 3}},
       {{kL, kL, 0, 1, 9}, {kL, kL, 2, 2, 0}, {kS, kS, 3, 3, 0}}},
      {"two ideographs are two words",
       false,
       {{kC}, {kC}},
       {{kC, kL, 0, 0, 6}, {kC, kL, 1, 1, 6}, {kL, kL, 2, 2, 0}, {kS, kS, 3, 3, 0}}},
      {"a symbol then an ideograph is one word",
       false,
       {{kS}, {kC}},
       {{kC, kC, 0, 1, 12}, {kL, kL, 2, 2, 0}, {kS, kS, 3, 3, 0}}},
      {"a line feed stands alone, a symbol after it starts a word",
       false,
       {{kL}, {kI, 0}, {kS}},
       {{kL, kL, 0, 0, 6}, {kI, kL, 1, 1, 0}, {kL, kL, 2, 3, 6}, {kS, kS, 4, 4, 0}}},
  };
  // Records of a longer earlier case may still lie beyond the current ones. They do no harm,
  // because Words() stops at the closing record given by the new count.
  for (const Case& c : cases) {
    Set("__wrap_per_char", c.perChar);
    Rows(c.rows);
    Run(&qxl_Script___quill_gen_4_build_words);
    ExpectWords(Words(), c.words, c.what);
  }
}

TEST_F(WordsTest, RightToLeftWordsAreLaidOutFromTheRight) {
  Set("__wrap_per_char", false);
  // A Hebrew word: separations 6 and 8, font offsets 1 and 2.
  Rows({{kR, 6, 1}, {kR, 8, 2}});
  // Each glyph stands to the right of those that follow it in the word: the first gets its offset
  // 1 plus the second's width 8, so 9, and the last keeps its offset 2. The width is 6 + 8 = 14,
  // offsets left out.
  Run(&qxl_Script___quill_gen_4_build_words);
  EXPECT_DOUBLE_EQ(Glyph(0, GLYPH_X).Real(), 1 + 8);
  EXPECT_DOUBLE_EQ(Glyph(1, GLYPH_X).Real(), 2);
  EXPECT_DOUBLE_EQ(WordCell(0, WORD_WIDTH).Real(), 14);
  // Hebrew letters each keep their own row as index, unlike the Arabic word in the next test.
  EXPECT_EQ(Glyph(0, GLYPH_ANIMATION_INDEX).Int(), 0);
  EXPECT_EQ(Glyph(1, GLYPH_ANIMATION_INDEX).Int(), 1);

  // "(" then a Hebrew letter: one right-to-left word, the bracket re-laid
  // to the letter's right.
  Rows({{kS, 5, 1}, {kR, 7, 2}});
  // The bracket's neutral class gives way to the letter's, so its place has to be worked out
  // again: offset 1 plus the letter's width 7 gives 8. The word is 5 + 7 = 12 wide.
  Run(&qxl_Script___quill_gen_4_build_words);
  EXPECT_EQ(WordCell(0, WORD_BIDI_RAW).Int(), kR);
  EXPECT_EQ(WordCell(0, WORD_BIDI).Int(), kR);
  EXPECT_EQ(WordCell(0, WORD_GLYPH_END).Int(), 1);
  EXPECT_DOUBLE_EQ(Glyph(0, GLYPH_X).Real(), 1 + 7);
  EXPECT_DOUBLE_EQ(Glyph(1, GLYPH_X).Real(), 2);
  EXPECT_DOUBLE_EQ(WordCell(0, WORD_WIDTH).Real(), 12);
}

TEST_F(WordsTest, ArabicAndDevanagariWordsShareTheFirstGlyphsIndex) {
  Set("__wrap_per_char", false);
  // Latin and a space, then an Arabic word at glyph 5.
  Rows({{kL}, {kL}, {kL}, {kL}, {kW, 4}, {kA, 5, 0}, {kA, 6, 0}, {kA, 7, 0}});
  // Word 0 is the four letters and word 1 the space, so the Arabic word is record 2. Its first
  // glyph lies at 6 + 7 = 13, past the two that follow, and all three take index 5, the row of the
  // first.
  Run(&qxl_Script___quill_gen_4_build_words);
  EXPECT_EQ(WordCell(2, WORD_GLYPH_START).Int(), 5);
  EXPECT_EQ(WordCell(2, WORD_BIDI_RAW).Int(), kA);
  EXPECT_EQ(WordCell(2, WORD_BIDI).Int(), kR);
  for (int32_t g : {5, 6, 7}) EXPECT_EQ(Glyph(g, GLYPH_ANIMATION_INDEX).Int(), 5) << g;
  // Laid out from the right: the first glyph rightmost.
  EXPECT_DOUBLE_EQ(Glyph(5, GLYPH_X).Real(), 13);
  EXPECT_DOUBLE_EQ(Glyph(7, GLYPH_X).Real(), 0);
  EXPECT_EQ(Glyph(3, GLYPH_ANIMATION_INDEX).Int(), 3);

  // Sharing an index does not depend on direction: the second glyph takes index 0 like the first,
  // yet lies at 6, after the first one's width.
  Rows({{kD}, {kD}, {kW, 4}});
  Run(&qxl_Script___quill_gen_4_build_words);
  EXPECT_EQ(Glyph(1, GLYPH_ANIMATION_INDEX).Int(), 0);
  EXPECT_DOUBLE_EQ(Glyph(1, GLYPH_X).Real(), 6);  // left to right
}

TEST_F(WordsTest, AWordIsAsHighAsItsTallestGlyph) {
  Set("__wrap_per_char", false);
  // The heights 12 and 20 meet in one word, so the record must hold the larger, not the first or
  // the sum.
  Rows({{kL, 6, 0, 12}, {kL, 20, 0, 20}});  // a letter and an in-line sprite
  Run(&qxl_Script___quill_gen_4_build_words);
  EXPECT_DOUBLE_EQ(WordCell(0, WORD_HEIGHT).Real(), 20);
}

using BidiTest = LayoutStepTest;

// A neutral word between two equal directions takes that direction, even against the overall one.
// In these cases a lone symbol between different classes takes the class before it, while in the
// five-word case the space next to the Latin word turns Latin.
TEST_F(BidiTest, NeutralWordsTakeTheirNeighboursDirection) {
  struct Case {
    const char* what;
    int overall;
    std::vector<int> classes;  // raw classes of the words in order
    std::vector<int> settled;  // WORD_BIDI of every word afterwards
  };
  const Case cases[] = {
      {"left to right, Hebrew/Hebrew", kL, {kR, kS, kR}, {kR, kR, kR}},
      {"left to right, Latin/Hebrew", kL, {kL, kS, kR}, {kL, kL, kR}},
      {"right to left, Hebrew/Latin", kR, {kR, kS, kL}, {kR, kR, kL}},
      {"right to left, Latin/Latin", kR, {kL, kS, kL}, {kL, kL, kL}},
      {"space, symbol, space between Hebrew and Latin", kL, {kR, kW, kS, kW, kL}, {kR, kR, kR, kL, kL}},
      {"right to left opening with two spaces", kR, {kW, kW, kR}, {kL, kR, kR}},
      {"any two different classes differ", kL, {kR, kS, kC}, {kR, kR, kC}},
  };
  for (const Case& c : cases) {
    // Every case must raise this flag, since without it the step leaves all classes alone, as the
    // next test shows.
    text_fixture::SetMember(model_, "__has_r2l", true);
    SetState("__overall_bidi", c.overall);
    // Word records are written directly, without step 4, so only the class columns mean anything
    // here. Raw and settled class start out equal, and the step's changes are read from the
    // settled one.
    for (size_t i = 0; i < c.classes.size(); ++i) {
      // A CJK word here is a symbol word turned CJK, which keeps class 3.
      SetCell("__word_grid", int32_t(i), WORD_BIDI_RAW, c.classes[i]);
      SetCell("__word_grid", int32_t(i), WORD_BIDI, c.classes[i]);
    }
    SetState("__word_count", int32_t(c.classes.size()));
    Run(&qxl_Script___quill_gen_5_finalize_bidi);
    for (size_t i = 0; i < c.settled.size(); ++i)
      EXPECT_EQ(WordCell(int32_t(i), WORD_BIDI).Int(), c.settled[i]) << c.what << " word " << i;
  }
}

TEST_F(BidiTest, WithoutRightToLeftLettersNothingChanges) {
  text_fixture::SetMember(model_, "__has_r2l", false);
  // The symbol and the space lie between Latin words, where the step would settle them if it ran
  // in full, so finding them still neutral shows that it did not.
  const int classes[] = {kL, kS, kW, kL};
  for (int32_t i = 0; i < 4; ++i) {
    SetCell("__word_grid", i, WORD_BIDI_RAW, classes[i]);
    SetCell("__word_grid", i, WORD_BIDI, classes[i]);
  }
  SetState("__word_count", 4);
  Run(&qxl_Script___quill_gen_5_finalize_bidi);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(WordCell(i, WORD_BIDI).Int(), classes[i]) << i;
}

using PaddingFlagsTest = LayoutStepTest;

// Padding goes on the side away from the alignment: left alone pads the right, right alone the
// left, and centre or a mix pads both. For the vertical value, 0 pads the bottom, 1 both, 2 the
// top, and the default value or 7 neither.
TEST_F(PaddingFlagsTest, AlignmentsChooseTheSides) {
  struct Case {
    bool left, centre, right;
    CValue valign;
    bool l, t, r, b;
  };
  const Case cases[] = {
      {true, true, true, CValue(0), true, false, true, true},       // centre used: both
      {true, false, true, CValue(1), true, true, true, true},       // left and right: both
      {false, false, true, CValue(2), true, true, false, false},    // right alone: left
      {true, false, false, CValue(), false, false, true, false},    // left alone: right
      {false, false, false, CValue(7), false, false, true, false},  // none: right
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a flag found true was set by this run and not by the one
    // before.
    for (const char* flag : {"__pad_bbox_l", "__pad_bbox_t", "__pad_bbox_r", "__pad_bbox_b"})
      text_fixture::SetMember(model_, flag, false);
    SetState("__uses_halign_left", c.left);
    SetState("__uses_halign_center", c.centre);
    SetState("__uses_halign_right", c.right);
    text_fixture::SetMember(model_, "__valign", c.valign);
    Run(&qxl_Script___quill_gen_10_set_padding_flags);
    // Names the case by its three alignment flags, such as 101 for left and right without centre.
    const std::string what = std::to_string(c.left) + std::to_string(c.centre) + std::to_string(c.right);
    EXPECT_EQ(Model("__pad_bbox_l").Bool(), c.l) << what;
    EXPECT_EQ(Model("__pad_bbox_t").Bool(), c.t) << what;
    EXPECT_EQ(Model("__pad_bbox_r").Bool(), c.r) << what;
    EXPECT_EQ(Model("__pad_bbox_b").Bool(), c.b) << what;
  }
}

using ModelStepsTest = LayoutStepTest;

// The grids only ever widen, so a build no longer than the last one finds
// room for every record already.
TEST_F(ModelStepsTest, ASecondBuildNoLongerThanTheFirstWidensNoGrid) {
  const char* grids[] = {"__glyph_grid",   "__control_grid", "__word_grid",  "__line_grid",
                         "__stretch_grid", "__temp_grid",    "__temp2_grid", "__vbuff_pos_grid"};
  // Gives the widths in the order of the list above, so element 0 is the glyph grid.
  const auto widths = [&] {
    std::vector<double> w;
    for (const char* grid : grids)
      w.push_back(CallBuiltin("ds_grid_width", {text_fixture::MemberOf(State(), grid)}).Real());
    return w;
  };
  std::string first;
  // Each repeat leaves seven characters beside its tag, about 2100 in all, and mixes directions,
  // spaces and controls so that several grids have to hold many records.
  for (int i = 0; i < 300; ++i) first += "ab \u05D0\u05D1, [fa_center]";
  Set("__text", first.c_str());
  text_fixture::BuildModelSteps(model_, element_);
  const std::vector<double> before = widths();
  // Makes sure the long build really needed wide grids. Otherwise equal widths afterwards would
  // prove nothing.
  ASSERT_GT(before[0], 1000);
  // Five words are expected: the Latin pair, a space, the Hebrew pair, a space, and the last pair
  // with the end glyph joined to it.
  Set("__text", "ab \u05D0\u05D1 cd");
  text_fixture::BuildModelSteps(model_, element_);
  EXPECT_EQ(widths(), before);
  // And the short build is complete: words and the padding sides.
  EXPECT_EQ(WordCount(), 5);
  EXPECT_TRUE(Model("__has_r2l").Bool());
  EXPECT_TRUE(Model("__pad_bbox_r").Bool());
}

}  // namespace

}  // namespace words_test
