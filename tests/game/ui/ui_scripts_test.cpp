// The kit's tweens, the font table's lookups, outlined text, lines and
// character-grid text. Drawing built-ins are swapped for recorders that
// write one line a call; the font list is a struct passed as self.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "tests/game/frame/frame_fixture.h"

namespace ui_scripts_test {

// ---- tweens ---------------------------------------------------------------------

class Tweens : public FrameScriptTest {
 protected:
  // Passes time t, start b, change c and duration d in that order, so a tween answers b plus its
  // share of c. Linear at t 30 with start 10, change 8 and duration 20 gives 10 + 8 x 1.5 = 22.
  static double At(ScriptFunction tween, double t, double b, double c, double d) {
    return Run(tween, {CValue(t), CValue(b), CValue(c), CValue(d)}).Real();
  }
};

// The exponential rows pin down ends that are missed by a sliver: at t 0 the share is 2 to the
// power -10, so the value is 10 + 8 / 1024 and not 10. A change that clamps or snaps the ends
// breaks these rows.
TEST_F(Tweens, MeetTheirEndsAndMarkedPoints) {
  struct Case {
    const char* what;
    ScriptFunction tween;
    double t, expected;  // start 10, change 8, duration 20
  } const cases[] = {
      {"linear end", &qxl_Script_scr_tween_in_lin, 20, 18},
      {"linear is not clamped", &qxl_Script_scr_tween_in_lin, 30, 22},
      {"sine out, half way", &qxl_Script_scr_tween_out_sin, 10, 10 + 0.7071067811865475 * 8},
      {"sine in-out, end", &qxl_Script_scr_tween_in_out_sin, 20, 18},
      {"exp in starts at c / 1024", &qxl_Script_scr_tween_in_exp, 0, 10 + 8.0 / 1024},
      {"exp out ends at c 1023/1024", &qxl_Script_scr_tween_out_exp, 20, 10 + 8 * 1023.0 / 1024},
      {"exp in-out starts at c / 2048", &qxl_Script_scr_tween_in_out_exp, 0, 10 + 8.0 / 2048},
      {"exp in-out ends at c 2047/2048", &qxl_Script_scr_tween_in_out_exp, 20, 10 + 8 * 2047.0 / 2048},
      {"exp in-out, half way", &qxl_Script_scr_tween_in_out_exp, 10, 14},
      {"circ in, end", &qxl_Script_scr_tween_ease_in_circ, 20, 18},
      {"circ out, start", &qxl_Script_scr_tween_ease_out_circ, 0, 10},
      {"back out, end", &qxl_Script_scr_tween_ease_out_back, 20, 18},
      {"back in-out, start", &qxl_Script_scr_tween_ease_in_out_back, 0, 10},
      {"back in-out, end", &qxl_Script_scr_tween_ease_in_out_back, 20, 18},
      {"bounce out, half way", &qxl_Script_scr_tween_ease_out_bounce, 10, 10 + 0.765625 * 8},
      {"bounce out, end", &qxl_Script_scr_tween_ease_out_bounce, 20, 18},
      {"bounce in, start", &qxl_Script_scr_tween_ease_in_bounce, 0, 10},
      {"bounce in-out, half way", &qxl_Script_scr_tween_ease_in_out_bounce, 10, 14},
      {"bounce in-out, end", &qxl_Script_scr_tween_ease_in_out_bounce, 20, 18},
  };
  for (const Case& c : cases) {
    // Puts the row's name in a failure message, since the rows share one expectation.
    SCOPED_TRACE(c.what);
    // Adding the start of 10 can round the last bits, hence a tolerance here and exact comparison
    // below, where the start is 0.
    EXPECT_NEAR(At(c.tween, c.t, 10, 8, 20), c.expected, 1e-12);
  }
  EXPECT_EQ(At(&qxl_Script_scr_tween_in_exp, 0, 0, 1, 20), 1.0 / 1024);
  // Half way, 0.5 falls in the second arc of the bounce: 7.5625 x (0.5 - 1.5 / 2.75) squared is
  // 0.015625, and adding 0.75 gives 0.765625.
  EXPECT_EQ(At(&qxl_Script_scr_tween_ease_out_bounce, 10, 0, 1, 20), 0.765625);
  EXPECT_EQ(At(&qxl_Script_scr_tween_out_sin, 10, 0, 1, 20), 0.7071067811865475);
  EXPECT_EQ(At(&qxl_Script_scr_tween_in_lin, 30, 0, 10, 20), 15);
}

TEST_F(Tweens, OvershootAndStayFiniteAtDurationZero) {
  // Back out from 100 by -50 dips past the goal to about 45.
  double lowest = 100;
  // The goal is 100 - 50 = 50, and the dip passes it by about a tenth of the change, 5, down to
  // 45. Sampling whole steps can miss the exact bottom, which the tolerance of 0.3 below allows
  // for.
  for (int t = 0; t <= 20; ++t) lowest = std::min(lowest, At(&qxl_Script_scr_tween_ease_out_back, t, 100, -50, 20));
  EXPECT_NEAR(lowest, 45, 0.3);
  for (ScriptFunction tween : {&qxl_Script_scr_tween_in_lin, &qxl_Script_scr_tween_in_out_sin,
                               &qxl_Script_scr_tween_ease_in_circ, &qxl_Script_scr_tween_ease_in_out_bounce}) {
    // With time and duration both 0 the answer must be the end value, 3 + 4 = 7, rather than the
    // NaN that 0 / 0 would give.
    EXPECT_EQ(At(tween, 0, 3, 4, 0), 7);
  }
  // The circular ease-in outside its time refuses with sqrt's error.
  EXPECT_NE(MessageOf([] { At(&qxl_Script_scr_tween_ease_in_circ, 30, 0, 1, 20); }), "(no error)");
}

// ---- drawing recorders -----------------------------------------------------------------

std::vector<std::string> g_draws;
// The font that CurrentFont reports. It outlives a test and SetUp does not reset it, so a test
// that sets it must put -1 back.
double g_font = -1;

// Ten significant digits drop tiny rounding noise and print whole numbers without a decimal point,
// which lets the expected lines be plain text such as "9,19" or "0.5".
std::string Num(const RValue& v) {
  char text[32];
  // -0 (a direction of 0 from the engine's point_direction) reads as 0.
  std::snprintf(text, sizeof text, "%.10g", RValue_GetReal(&v) + 0.0);
  return text;
}
// Falls back to the number's text when the value yields no string, so a numeric argument is still
// recorded.
std::string Str(const RValue& v) {
  const char* t = RValue_StringText(&v);
  return t != nullptr ? t : Num(v);
}
// The recorders ignore the argument count and read fixed positions, so a script must pass at least
// as many arguments as its recorder reads.
void RecordColour(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { g_draws.push_back("colour " + Num(a[0])); }
void RecordText(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_draws.push_back("text " + Num(a[0]) + "," + Num(a[1]) + " " + Str(a[2]));
}
void RecordTransformed(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_draws.push_back("text " + Num(a[0]) + "," + Num(a[1]) + " " + Str(a[2]) + " x" + Num(a[3]) + " y" + Num(a[4]) +
                    " a" + Num(a[5]));
}
void RecordSprite(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_draws.push_back("sprite " + Num(a[0]) + "/" + Num(a[1]) + " at " + Num(a[2]) + "," + Num(a[3]) + " scale " +
                    Num(a[4]) + "x" + Num(a[5]) + " rot " + Num(a[6]) + " colour " + Num(a[7]) + " alpha " + Num(a[8]));
}
// Stands in for both the horizontal and the vertical setter, so the two leave identical lines and
// the log cannot tell them apart.
void RecordAlign(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { g_draws.push_back("align " + Num(a[0])); }
void CurrentFont(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, g_font); }

// Tests here run a script, then compare g_draws as a whole, so the order and number of drawing
// calls matter as much as their arguments. Only the built-ins swapped in SetUp leave a line.
class KitDrawing : public FrameScriptTest {
 protected:
  void SetUp() override {
    FrameScriptTest::SetUp();
    // The log is a global that keeps the previous test's lines.
    g_draws.clear();
    Swap("draw_set_colour", &RecordColour);
    Swap("draw_text", &RecordText);
    Swap("draw_text_transformed", &RecordTransformed);
    Swap("draw_sprite_ext", &RecordSprite);
    Swap("draw_set_halign", &RecordAlign);
    Swap("draw_set_valign", &RecordAlign);
    Swap("draw_get_font", &CurrentFont);
  }
  // The font table as obj_font_list's Create leaves its spacing part.
  ZqrObjectBase* FontList() {
    ZqrObjectBase* list = RootedStruct("fonts");
    InFrame([&](CScriptFrame&) {
      // The three arrays run in parallel: one index names a font and its cell size. Font 8 is
      // entry 0 with cells of 10 x 11, font 7 is entry 1 with cells of 6 x 8.
      Var(list, var_fonts) = CValue(2);
      Var(list, var_font)[0] = CValue(8);
      Var(list, var_font_xspacing)[0] = CValue(10);
      Var(list, var_font_yspacing)[0] = CValue(11);
      Var(list, var_font)[1] = CValue(7);
      Var(list, var_font_xspacing)[1] = CValue(6);
      Var(list, var_font_yspacing)[1] = CValue(8);
    });
    return list;
  }
};

TEST_F(KitDrawing, LookUpFontCells) {
  ZqrObjectBase* list = FontList();
  // Fonts 4 and -1 are not in the table and fall back to entry 0, so they get the same cells as
  // font 8.
  struct Case {
    double font;
    int id, x, y;
  } const cases[] = {{7, 1, 6, 8}, {8, 0, 10, 11}, {4, 0, 10, 11}, {-1, 0, 10, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    // The list goes in as self because the scripts read the table from there; the id found here is
    // then the index for both spacing lookups.
    const CValue id = CallScript(&qxl_Script_scr_font_get_id, list, nullptr, {CValue(c.font)});
    EXPECT_EQ(id.Int(), c.id);
    EXPECT_EQ(CallScript(&qxl_Script_scr_font_get_xspacing, list, nullptr, {id}).Int(), c.x);
    EXPECT_EQ(CallScript(&qxl_Script_scr_font_get_yspacing, list, nullptr, {id}).Int(), c.y);
  }
}

// Eight copies in the outline colour go down first, column by column, and the text in its own
// colour comes last so that it lies on top.
TEST_F(KitDrawing, OutlineTextInTheTablesOrder) {
  Run(&qxl_Script_scr_draw_text_outline, {CValue(10), CValue(20), CValue("hi"), CValue(16777215), CValue(0)});
  const std::vector<std::string> expected = {"colour 0",      "text 9,19 hi",    "text 9,21 hi",  "text 9,20 hi",
                                             "text 10,19 hi", "text 10,21 hi",   "text 11,19 hi", "text 11,21 hi",
                                             "text 11,20 hi", "colour 16777215", "text 10,20 hi"};
  EXPECT_EQ(g_draws, expected);
  g_draws.clear();
  // Scaled offsets along the screen axes, whatever the angle.
  Run(&qxl_Script_scr_draw_text_transformed_outline,
      {CValue(0), CValue(0), CValue("t"), CValue(2), CValue(3), CValue(90), CValue(1), CValue(2)});
  // Two colour changes and nine texts. The size is asserted because the lines below index into the
  // log.
  ASSERT_EQ(g_draws.size(), 11u);
  // The one-pixel offset is multiplied by the scale: -1 x 2 and -1 x 3. Entry 8 is the right-hand
  // copy at +2,0, and entry 10 the middle one, after the second colour change.
  EXPECT_EQ(g_draws[1], "text -2,-3 t x2 y3 a90");
  EXPECT_EQ(g_draws[8], "text 2,0 t x2 y3 a90");
  EXPECT_EQ(g_draws[10], "text 0,0 t x2 y3 a90");
}

// Despite the script's name nothing is removed: a [/color] is added behind each tag, the closing
// tag included, which is why it appears twice at the end.
TEST_F(KitDrawing, ResetColoursAfterEveryTag) {
  EXPECT_EQ(Text(Run(&qxl_Script_scr_string_remove_color, {CValue("plain")})), "plain");
  EXPECT_EQ(Text(Run(&qxl_Script_scr_string_remove_color, {CValue("[c_red]hot[/color]")})),
            "[c_red][/color]hot[/color][/color]");
}

// The sprite is scaled to length by thickness and turned towards the end point. Both lines shift
// their start by 1,1, even the one running backwards, and the alpha is 1 when left out.
TEST_F(KitDrawing, DrawLinesAsOneStretchedPixel) {
  Run(&qxl_Script_scr_draw_line, {CValue(0), CValue(0), CValue(10), CValue(0), CValue(255), CValue(2)});
  Run(&qxl_Script_scr_draw_line, {CValue(10), CValue(0), CValue(0), CValue(0), CValue(255), CValue(2), CValue(0.5)});
  const std::vector<std::string> expected = {
      "sprite 4596/0 at 1,1 scale 10x2 rot 0 colour 255 alpha 1",
      "sprite 4596/0 at 11,1 scale 10x2 rot 180 colour 255 alpha 0.5",
  };
  EXPECT_EQ(g_draws, expected);
}

// The text library stands in: `quill` answers an element struct whose
// methods record their calls, and whether they ran with the element as self
// (its methods are unbound, as the library's are).
std::vector<std::string> g_element;
// Kept for comparing addresses; FakeQuill overwrites it with each element it makes.
ZqrObjectBase* g_elementSelf = nullptr;
// Adds nothing when self is right, so a call on the wrong self shows up as a mismatch in the
// expected lines.
std::string Self(CInstance* self) {
  return reinterpret_cast<ZqrObjectBase*>(self) == g_elementSelf ? "" : " (not on the element)";
}
RValue* FakeStartingFormat(CInstance* self, CInstance*, RValue* r, int32_t, RValue** a) {
  g_element.push_back("format " + Str(*a[0]) + " " + Num(*a[1]) + Self(self));
  return r;
}
RValue* FakeWrap(CInstance* self, CInstance*, RValue* r, int32_t, RValue** a) {
  g_element.push_back("wrap " + Num(*a[0]) + " " + Num(*a[1]) + Self(self));
  return r;
}
RValue* FakeDraw(CInstance* self, CInstance*, RValue* r, int32_t, RValue** a) {
  g_element.push_back("draw " + Num(*a[0]) + "," + Num(*a[1]) + Self(self));
  return r;
}
// The methods are bound to no self, so the script under test has to supply the element itself when
// calling them.
RValue* FakeQuill(CInstance*, CInstance*, RValue* r, int32_t, RValue** a) {
  g_element.push_back("quill " + Str(*a[0]));
  CValue element = CValue::NewStruct();
  g_elementSelf = element.Obj();
  Var(element, var_starting_format) = CValue::Method(&FakeStartingFormat, nullptr);
  Var(element, var_wrap) = CValue::Method(&FakeWrap, nullptr);
  Var(element, var_draw) = CValue::Method(&FakeDraw, nullptr);
  RValue_Assign(r, &element.v);
  return r;
}

TEST_F(KitDrawing, OutlineElementsThroughTheTextLibrary) {
  InFrame([](CScriptFrame&) { Global(var_quill) = CValue::Method(&FakeQuill, nullptr); });
  g_element.clear();
  // A width and height of -1 produce no wrap call. The text gets its colour resets before reaching
  // the library, and the eight draws leave out 5,5: this script does the outline and not the
  // middle.
  Run(&qxl_Script_scr_scrib_outline,
      {CValue(5), CValue(5), CValue("[c_red]a"), CValue(-1), CValue(-1), CValue(0), CValue("fnt_ui")});
  const std::vector<std::string> expected = {"quill [c_red][/color]a",
                                             "format fnt_ui 0",
                                             "draw 4,4",
                                             "draw 4,6",
                                             "draw 4,5",
                                             "draw 5,4",
                                             "draw 5,6",
                                             "draw 6,4",
                                             "draw 6,6",
                                             "draw 6,5"};
  EXPECT_EQ(g_element, expected);
  g_element.clear();
  Run(&qxl_Script_scr_scrib_outline,
      {CValue(0), CValue(0), CValue("b"), CValue(100), CValue(40), CValue(0), CValue("fnt_ui")});
  ASSERT_GE(g_element.size(), 3u);
  // The wrap comes third, after the element is made and its format set, and before the draws.
  EXPECT_EQ(g_element[2], "wrap 100 40");
}

TEST_F(KitDrawing, CountGridRows) {
  ZqrObjectBase* list = FontList();
  // The width counts characters, and -1 means no limit, where even a typed \n (a backslash and an
  // n, not a line break) starts no row. Rows are not length divided by width: at width 3, "abcd"
  // gives 1 and "abcde" gives 3.
  struct Case {
    const char* text;
    double width;
    int rows;
  } const cases[] = {
      {"ab cd", -1, 1}, {"a\\nb", -1, 1}, {"ab cd", 3, 2}, {"abcd", 3, 1},
      {"abcde", 3, 3},  {"", 3, 1},       {"ab\\n", 3, 2}, {"ab\\nc", 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
    EXPECT_EQ(CallScript(&qxl_Script_scr_draw_text_script, list, nullptr,
                         {CValue(0), CValue(0), CValue(c.text), CValue(c.width), CValue(false)})
                  .Int(),
              c.rows);
  }
}

TEST_F(KitDrawing, PlaceGridCharactersInCells) {
  ZqrObjectBase* list = FontList();
  // Font 7 selects the 6 x 8 cells, so columns start at 100, 106 and 112 and the second row at 50
  // + 8 = 58. The space is drawn in its own cell before the break.
  g_font = 7;
  g_draws.clear();
  CallScript(&qxl_Script_scr_draw_text_script, list, nullptr,
             {CValue(100), CValue(50), CValue("ab cd"), CValue(3), CValue(false)});
  const std::vector<std::string> expected = {"align 0",       "align 0",       "text 100,50 a", "text 106,50 b",
                                             "text 112,50  ", "text 100,58 c", "text 106,58 d"};
  EXPECT_EQ(g_draws, expected);
  g_font = -1;
}

}  // namespace ui_scripts_test
