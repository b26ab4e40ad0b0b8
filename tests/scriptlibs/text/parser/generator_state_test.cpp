// The generator's working state: its eight grids and values as made, the
// reset between builds (which never touches a cell), the growth of the grids
// (the parser's widening, the reserve before a write, the limit), and the
// tag-argument routines of the non-breaking-space and cycle tags.
#include <limits>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/system/TextNames.h"
#include "tests/scriptlibs/text/parser/parser_fixture.h"

namespace generator_state_test {

// with (state) __Reset(): how a model build calls the static method.
QXL_SCRIPT(textlib_test_reset_state) {
  // The state becomes self before __Reset is read from it and called, so the method works on the
  // state that was passed in.
  QXL_WITH(w, f, f.Arg(0)) { w.CallMethod(w.Self(var___Reset)); }
}
// (state, length)
QXL_SCRIPT(textlib_test_widen) { QuillGenerator_WidenForText(f, f.Arg(0), f.Arg(1).Real()); }
// (grid, records, name)
QXL_SCRIPT(textlib_test_reserve) { QuillGrid_Reserve(f, f.Arg(0), f.Arg(1).Real(), f.Arg(2).Text()); }

QXL_BUILTIN(array_create);

// The arguments are a tag's parts; the result is the routine's answer.
CValue PartsOf(const CScriptFrame& f) {
  // Element 0 is the tag's name and the arguments follow, so the count passed along with the array
  // includes the name: "nbsp", "3" is two parts.
  CValue parts = f.Call(fn_array_create, {f.argc});
  for (int32_t i = 0; i < f.argc; ++i) parts[i] = f.Arg(i);
  return parts;
}
QXL_SCRIPT(textlib_test_nbsp) { f.Return(QuillTag_NbspCount(f, PartsOf(f), f.argc)); }
QXL_SCRIPT(textlib_test_cycle) {
  const CValue parts = PartsOf(f);
  // Asks for values 1 to 4 in a single run and returns them as one array, so a test sees the four
  // answers for the same parts.
  f.Return(ArrayOf(f, {QuillTag_CycleValue(f, parts, f.argc, 1), QuillTag_CycleValue(f, parts, f.argc, 2),
                       QuillTag_CycleValue(f, parts, f.argc, 3), QuillTag_CycleValue(f, parts, f.argc, 4)}));
}

// Tag parts are given as text, even the numbers, so the routines under test have to do the
// conversion themselves.
std::vector<CValue> Values(const std::vector<const char*>& texts) {
  std::vector<CValue> values;
  for (const char* t : texts) values.emplace_back(t);
  return values;
}

// The member's name and the grid's height. The width is not listed, because all the grids start
// with the same number of records.
struct GridShape {
  const char* member;
  int32_t fields;
};
// In the order they are made.
const GridShape kGrids[] = {
    {"__glyph_grid", 23},  {"__control_grid", 2}, {"__word_grid", 6},   {"__line_grid", 8},
    {"__stretch_grid", 3}, {"__temp_grid", 6},    {"__temp2_grid", 23}, {"__vbuff_pos_grid", 4},
};

namespace {

using GeneratorStateTest = ParserTablesTest;

// Every value the state has after it is made and after each reset.
void ExpectResetValues(const CValue& state) {
  // Looks the variable up by name so that a member that is missing can be told from one that holds
  // undefined. A failed assertion here leaves this helper, not the test that called it.
  for (const char* name : {"__element", "__bezier_lengths_array"}) {
    SCOPED_TRACE(name);
    RValue* cell = state.Obj()->FindNamedVariable(name);
    ASSERT_NE(cell, nullptr) << "the member exists";
    EXPECT_EQ(RValue_Kind(cell), uint32_t(VALUE_UNDEFINED));
  }
  // Kind and value are checked apart: these must be real zeros, and the alignment flags below must
  // be booleans, not numbers that happen to be 0.
  for (const char* name :
       {"__glyph_count", "__control_count", "__word_count", "__line_count", "__line_height_min", "__line_height_max",
        "__model_max_width", "__model_max_height", "__line_spacing_add", "__line_spacing_multiply"}) {
    SCOPED_TRACE(name);
    const CValue value = ParserTablesTest::Member(state, name);
    EXPECT_EQ(value.Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(value.Real(), 0.0);
  }
  for (const char* name : {"__uses_halign_left", "__uses_halign_center", "__uses_halign_right"}) {
    SCOPED_TRACE(name);
    const CValue value = ParserTablesTest::Member(state, name);
    EXPECT_EQ(value.Kind(), uint32_t(VALUE_BOOL));
    EXPECT_FALSE(value.Bool());
  }
  EXPECT_EQ(ParserTablesTest::Member(state, "__overall_bidi").Real(), 4.0);
}

TEST_F(GeneratorStateTest, TheGetterMakesOneStateWithEightGridsOfAThousandRecords) {
  const CValue state = Run(qxl_Script___quill_get_generator_state);
  ASSERT_NE(state.Obj(), nullptr);
  // A second call gives the same object, so builds share one state and its grids. That is why the
  // reset between builds matters.
  EXPECT_EQ(Run(qxl_Script___quill_get_generator_state).Obj(), state.Obj());
  std::vector<CValue> handles;
  for (const GridShape& g : kGrids) {
    SCOPED_TRACE(g.member);
    const CValue grid = Member(state, g.member);
    ASSERT_TRUE(CallBuiltin("ds_exists", {grid, CValue(5)}).Bool()) << "a live grid";
    // A record is a column and a field is a row: width counts records and height counts fields.
    // Cells are addressed as record first, then field.
    EXPECT_EQ(Width(grid), 1000);
    EXPECT_EQ(Height(grid), g.fields);
    // Each handle is compared with those before it, so by the end every pair has been compared
    // once.
    for (const CValue& other : handles) EXPECT_FALSE(grid == other) << "each grid is its own";
    handles.push_back(grid);
  }
  ExpectResetValues(state);
  // The field names cover each grid's fields exactly.
  EXPECT_EQ(int32_t(QUILL_GLYPH_FIELDS), GLYPH_IMAGE_SPEED + 1);
  // Field names count from 0, so the last one plus 1 is the number of fields. A field added at the
  // end of the list has to be named here in place of the old last one.
  EXPECT_EQ(int32_t(QUILL_LINE_FIELDS), LINE_STARTS_MANUAL_PAGE + 1);
}

TEST_F(GeneratorStateTest, ResetRestoresEveryValueAndLeavesEveryCellAlone) {
  const CValue state = Run(qxl_Script___quill_get_generator_state);
  // What a right-to-left build with a Bezier curve leaves behind.
  Var(state, var___element) = CValue::NewStruct();
  Var(state, var___bezier_lengths_array) = CallBuiltin("array_create", {CValue(3), CValue(1)});
  // 12 only has to differ from 0: a counter that the reset forgets keeps it and fails the check.
  for (const CVariableBinding* counter :
       {&var___glyph_count, &var___control_count, &var___word_count, &var___line_count, &var___line_height_min,
        &var___line_height_max, &var___model_max_width, &var___model_max_height, &var___line_spacing_add,
        &var___line_spacing_multiply}) {
    Var(state, *counter) = 12;
  }
  Var(state, var___overall_bidi) = int(BIDI_R2L);
  Var(state, var___uses_halign_left) = true;
  Var(state, var___uses_halign_center) = true;
  Var(state, var___uses_halign_right) = true;
  // Marks the far corner of each grid, such as record 999, field 22 of the glyph grid. Clearing
  // the grid or making it smaller would lose the mark.
  for (const GridShape& g : kGrids) SetCell(Member(state, g.member), 999, g.fields - 1, CValue("kept"));

  Run(qxl_Script_textlib_test_reset_state, {state});

  ExpectResetValues(state);
  for (const GridShape& g : kGrids) {
    SCOPED_TRACE(g.member);
    EXPECT_STREQ(Cell(Member(state, g.member), 999, g.fields - 1).Text(), "kept");
  }
}

TEST_F(GeneratorStateTest, TheParserWideningFollowsTheLongestTextAndNeverNarrows) {
  const CValue state = Run(qxl_Script___quill_get_generator_state);
  // The handle is taken before any widening and used again at the end, so the grid must be resized
  // in place and not replaced by a new one.
  const CValue glyphs = Member(state, "__glyph_grid");
  SetCell(glyphs, 999, GLYPH_IMAGE_SPEED, CValue(7));
  struct Step {
    double length;
    int32_t widened;  // glyph, word and vertex-buffer position grids
  };
  // The width needed is the length plus 2. 998 needs 1000, which is there already; 1200 needs
  // 1202, so the grids grow; 10 needs only 12, so they stay at 1202. The steps share one state,
  // and the last means something only after the second.
  for (const Step& step : {Step{998, 1000}, Step{1200, 1202}, Step{10, 1202}}) {
    SCOPED_TRACE(step.length);
    Run(qxl_Script_textlib_test_widen, {state, CValue(step.length)});
    for (const GridShape& g : kGrids) {
      SCOPED_TRACE(g.member);
      const std::string name = g.member;
      // Three grids follow the length of the text. The other five keep their 1000 records here.
      const bool widens = name == "__glyph_grid" || name == "__word_grid" || name == "__vbuff_pos_grid";
      EXPECT_EQ(Width(Member(state, g.member)), widens ? step.widened : 1000);
      EXPECT_EQ(Height(Member(state, g.member)), g.fields);
    }
  }
  // Written before the grids grew from 1000 to 1202 records, so this shows that widening keeps the
  // old cells.
  EXPECT_EQ(Cell(glyphs, 999, GLYPH_IMAGE_SPEED).Real(), 7.0);
}

TEST_F(GeneratorStateTest, AReservedRecordIsWrittenWithNothingLostOrRefused) {
  const CValue state = Run(qxl_Script___quill_get_generator_state);
  const CValue controls = Member(state, "__control_grid");
  // Fills every record with its own number, so that a cell lost or moved by a later resize shows
  // up at its index.
  for (int32_t i = 0; i < 1000; ++i) {
    SetCell(controls, i, CONTROL_TYPE, CValue(int(CONTROL_EFFECT)));
    SetCell(controls, i, CONTROL_DATA, CValue(i));
  }
  // Opened after the records are filled, so it holds what the console gets from the reserved
  // writes onward.
  CConsoleCapture debug(PlatformConsole::Debug);
  struct Write {
    int32_t record;
    int32_t widthAfter;  // the larger of the need and twice the width
  };
  // Record 1000 needs 1001 records, and twice the width is more, so 2000. Record 1500 needs 1501
  // and fits. Record 3000 needs 3001, and doubling 2000 gives 4000.
  for (const Write& w : {Write{1000, 2000}, Write{1500, 2000}, Write{3000, 4000}}) {
    SCOPED_TRACE(w.record);
    // The reserve takes a number of records, not an index, hence the 1 added to the record.
    Run(qxl_Script_textlib_test_reserve, {controls, CValue(w.record + 1), CValue("__control_grid")});
    SetCell(controls, w.record, CONTROL_DATA, CValue(w.record));
    EXPECT_EQ(Width(controls), w.widthAfter);
    EXPECT_EQ(Height(controls), 2);
  }
  // This has to come before the refused write further down, which puts the same words into the
  // same capture.
  EXPECT_EQ(debug.Text().find("index out of bounds writing"), std::string::npos) << debug.Text();
  for (int32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(Cell(controls, i, CONTROL_DATA).Real(), double(i)) << i;
    ASSERT_EQ(Cell(controls, i, CONTROL_TYPE).Real(), double(CONTROL_EFFECT)) << i;
  }
  // Read after the last growth, so record 1000 has also survived the resize from 2000 to 4000.
  for (int32_t record : {1000, 1500, 3000}) EXPECT_EQ(Cell(controls, record, CONTROL_DATA).Real(), double(record));

  // Unreserved, the same write is refused, and the capture sees it.
  const CValue fresh = CallBuiltin("ds_grid_create", {CValue(1000), CValue(2)});
  // Record 1000 is one past the last index, 999. Seeing the message here proves that its absence
  // above was not just a capture that misses it.
  SetCell(fresh, 1000, CONTROL_DATA, CValue(1));
  EXPECT_NE(debug.Text().find(", index out of bounds writing [1000,1] - size is [1000,2]"), std::string::npos)
      << debug.Text();
  CallBuiltin("ds_grid_destroy", {fresh});
}

TEST_F(GeneratorStateTest, NoGridGrowsPastTheLimit) {
  const CValue controls = CallBuiltin("ds_grid_create", {CValue(1000), CValue(2)});
  // Doubling stops at the limit; the limit itself is allowed.
  Run(qxl_Script_textlib_test_reserve, {controls, CValue(150000), CValue("__control_grid")});
  EXPECT_EQ(Width(controls), 150000);
  // Twice 150000 would be 300000, so the growth is cut to 262144, which still covers the 150001
  // records asked for.
  Run(qxl_Script_textlib_test_reserve, {controls, CValue(150001), CValue("__control_grid")});
  EXPECT_EQ(Width(controls), 262144);
  // Asking for exactly the limit is accepted and changes nothing. One record more, below, is
  // refused.
  Run(qxl_Script_textlib_test_reserve, {controls, CValue(262144), CValue("__control_grid")});
  EXPECT_EQ(Width(controls), 262144);

  EXPECT_EQ(ErrorOf(qxl_Script_textlib_test_reserve, {controls, CValue(262145), CValue("__control_grid")}),
            "Quill:\nText too large: __control_grid would need 262145 records, more than the 262144 one text may "
            "use\n ");
  // Comparisons with NaN are false, so a plain "larger than the limit" test would let it through;
  // the second row pins that it is refused. Its expected text stops before the number, leaving
  // open how NaN is written.
  struct Refused {
    double need;
    const char* shown;
  };
  // A space count of 1e9, and a need that is no number at all.
  for (const Refused& r : {Refused{1e9, "would need 1000000000 records"},
                           Refused{std::numeric_limits<double>::quiet_NaN(), "would need "}}) {
    SCOPED_TRACE(r.shown);
    const std::string error =
        ErrorOf(qxl_Script_textlib_test_reserve, {controls, CValue(r.need), CValue("__word_grid")});
    EXPECT_NE(error.find(std::string("Text too large: __word_grid ") + r.shown), std::string::npos) << error;
  }
  // The refused requests left the grid as it was, so the limit is checked before any resize.
  EXPECT_EQ(Width(controls), 262144);
  CallBuiltin("ds_grid_destroy", {controls});

  // The widening for a text is bounded the same way, and resizes nothing.
  const CValue state = Run(qxl_Script___quill_get_generator_state);
  // 262143 plus the 2 extra records is 262145, one over the limit. The error names the glyph grid,
  // and the widths checked below show that no other grid was widened before it was raised.
  const std::string error = ErrorOf(qxl_Script_textlib_test_widen, {state, CValue(262143)});
  EXPECT_NE(error.find("Text too large: __glyph_grid would need 262145 records"), std::string::npos) << error;
  for (const GridShape& g : kGrids) EXPECT_EQ(Width(Member(state, g.member)), 1000) << g.member;
}

TEST_F(GeneratorStateTest, TagArgumentsGiveTheSpaceCountAndTheFourCycleValues) {
  struct Spaces {
    std::vector<const char*> parts;
    double count;
  };
  // The count is read only when there are exactly two parts; with one part or three it is 1. The
  // spelling of the first part makes no difference, as the last row shows.
  for (const Spaces& s :
       {Spaces{{"nbsp"}, 1}, Spaces{{"nbsp", "3"}, 3}, Spaces{{"nbsp", "3", "4"}, 1}, Spaces{{"&nbsp;", "2"}, 2}}) {
    SCOPED_TRACE(testing::PrintToString(s.parts));
    EXPECT_EQ(Run(qxl_Script_textlib_test_nbsp, Values(s.parts)).Real(), s.count);
  }

  struct Cycle {
    std::vector<const char*> parts;
    double values[4];
  };
  // Values that are not given are 0, while given values below 1 are raised to 1, so 0 always means
  // "absent". "0", "5" gives 1, 5, 0, 0, and "-3", "0.5" gives 1, 1. A fifth value, such as "99",
  // is ignored.
  for (const Cycle& c : {Cycle{{"cycle", "0", "5"}, {1, 5, 0, 0}}, Cycle{{"cycle"}, {0, 0, 0, 0}},
                         Cycle{{"cycle", "10", "20", "30", "40"}, {10, 20, 30, 40}},
                         Cycle{{"cycle", "-3", "0.5", "255", "40", "99"}, {1, 1, 255, 40}}}) {
    SCOPED_TRACE(testing::PrintToString(c.parts));
    const CValue values = Run(qxl_Script_textlib_test_cycle, Values(c.parts));
    ASSERT_EQ(values.Length(), 4);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(values[k].Real(), c.values[k]) << "value " << k + 1;
  }

  // A part that is no number is the engine's conversion error, not a default.
  EXPECT_EQ(ErrorOf(qxl_Script_textlib_test_nbsp, {CValue("nbsp"), CValue("many")}),
            "unable to convert string \"many\" to number");
  // The first value, "2", converts, so the error comes from the second one: a good value before it
  // doesn't hide a bad one.
  EXPECT_EQ(ErrorOf(qxl_Script_textlib_test_cycle, {CValue("cycle"), CValue("2"), CValue("x")}),
            "unable to convert string \"x\" to number");
}

}  // namespace

}  // namespace generator_state_test
