// The layout steps' tests: a whole build of a text (steps 1 to 8 and 10,
// as the model's constructor runs them) into the fixture model, or one step
// run alone over records a test writes straight into the working grids,
// and the line grid, pages and glyph rows read back.
#pragma once

#include <vector>

#include "scriptlibs/text/layout/LayoutScripts.h"
#include "tests/scriptlibs/text/text_fixture.h"

class LayoutTest : public TextBuildTest {
 protected:
  void SetUp() override {
    TextBuildTest::SetUp();
    Build("");  // the state reset and the grids made
  }

  // The text laid out with the element as it stands.
  void Layout(const char* text) const {
    Set("__text", text);
    text_fixture::BuildModelSteps(model_, element_);
  }
  // The element wraps (or fits, with `fit`) inside a box of width and height.
  void Wrap(double width, double height = -1, bool fit = false, double maxScale = 1) const {
    Set("__wrap_apply", width >= 0);
    Set("__wrap_max_width", width);
    Set("__wrap_max_height", height);
    Set("__wrap_no_pages", fit);
    Set("__wrap_max_scale", maxScale);
  }

  static void SetState(const char* member, const CValue& value) { text_fixture::SetMember(State(), member, value); }
  static CValue StateOf(const char* member) { return text_fixture::MemberOf(State(), member); }
  static void SetCell(const char* grid, int32_t x, int32_t y, const CValue& value) {
    static const int32_t gridSet = BuiltinFunction_IndexOf("ds_grid_set");
    Script_CallBuiltin(nullptr, nullptr, gridSet, {text_fixture::MemberOf(State(), grid), x, y, value});
  }
  static CValue GridCell(const char* grid, int32_t x, int32_t y) {
    return Cell(text_fixture::MemberOf(State(), grid), x, y);
  }
  static double LineCell(int32_t line, int32_t field) { return GridCell("__line_grid", line, field).Real(); }
  static double WordCell(int32_t word, int32_t field) { return GridCell("__word_grid", word, field).Real(); }
  static int32_t LineCount() { return StateOf("__line_count").Int(); }

  // One step alone, with the fixture model as self.
  void Run(ScriptFunction step) const {
    CValue ignored;
    step(Script_Instance(model_.Obj()), nullptr, &ignored.v, 0, nullptr);
  }
  CValue Page(int32_t i) const { return Model("__pages_array")[i]; }
  double PageOf(int32_t i, const char* member) const { return text_fixture::MemberOf(Page(i), member).Real(); }
  int32_t PageCount() const { return Model("__pages").Int(); }
};
