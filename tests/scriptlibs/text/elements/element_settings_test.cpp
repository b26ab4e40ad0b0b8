// The element's setters of format and layout, as tables: each case calls
// setters in turn on a new element, and checks the error, the flags each
// call raised and the members stored after it.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace element_settings_test {
namespace {

// The four dirty flags, as bits.
enum : unsigned { kName = 1, kMatrix = 2, kBox = 4, kScaleToBox = 8, kLayout = kName | kBox | kScaleToBox };
// The order must follow the enum: the entry at index i is the flag whose bit is 1 << i, so index 0
// goes with kName (1) and index 3 with kScaleToBox (8). RunCases relies on this when it shifts the
// raised mask.
const char* const kFlags[] = {"__model_cache_name_dirty", "__matrix_dirty", "__bbox_dirty", "__scale_to_box_dirty"};

// One setter call and what it must do. A row that gives only a method and its arguments expects no
// flag and no error, which is how the tables say that a repeated call changes nothing.
struct Step {
  const char* method;
  std::vector<CValue> args;
  unsigned raised = 0;     // flags the call raises
  std::string error = "";  // the error's text, empty when none
};
// A member's expected value once the last step of the case has run. Values between steps are not
// checked.
struct Expect {
  const char* member;
  CValue value;
};
// The steps share one element, so each call starts from the settings that the earlier ones left. A
// repeated step therefore tests the comparison with the stored value.
struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<Expect> after;
};

class ElementSettingsTest : public ElementTest {
 protected:
  // Runs each case on its own element. For each step it lowers the four flags, makes the call, and
  // compares the error text and the flags; the stored members are compared once at the end. The
  // checks are expectations and not assertions, so one failing step does not hide the later ones.
  void RunCases(const std::vector<Case>& cases) {
    int32_t n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // The counter is passed as the element's ID, because all cases use the same text and would
      // otherwise ask for the same element, with the settings of the case before.
      const CValue element = NewElement("Hi", ++n);
      for (size_t s = 0; s < c.steps.size(); ++s) {
        const Step& step = c.steps[s];
        SCOPED_TRACE(std::string(step.method) + " (call " + std::to_string(s + 1) + ")");
        // A new element or an earlier step may have left flags up. With all four lowered, a flag
        // that is up after the call was raised by that call.
        for (const char* flag : kFlags) Set(element, flag, false);
        const std::string error = CallError(element, step.method, step.args);
        // CallError answers with "(no error)" when nothing was raised, so the empty text of a step
        // is translated before the comparison.
        EXPECT_EQ(error, step.error.empty() ? "(no error)" : step.error);
        // Checks both ways: expected flags must be up and the others must stay down. For example,
        // kLayout is 1 + 4 + 8 = 13, binary 1101, so bits 0, 2 and 3 must be set while bit 1, the
        // matrix flag, must not.
        for (unsigned bit = 0; bit < 4; ++bit)
          EXPECT_EQ(Get(element, kFlags[bit]).Bool(), (step.raised >> bit & 1) != 0) << kFlags[bit];
      }
      for (const Expect& e : c.after) {
        const CValue actual = Get(element, e.member);
        // Keeps a text and a number from passing as equal, whatever the == below makes of them.
        // Different kinds of number are not told apart here.
        EXPECT_EQ(actual.Kind() == VALUE_STRING, e.value.Kind() == VALUE_STRING) << e.member;
        EXPECT_TRUE(actual == e.value) << e.member << " = " << Text(actual) << ", not " << Text(e.value);
      }
    }
  }
};

// An argument given as undefined, which is not the same as leaving the argument out: bezier, for
// one, goes by the number of arguments.
const CValue kUndefined;
const double kInfinity = std::numeric_limits<double>::infinity();

CValue Curve(std::initializer_list<double> values) {
  CValue array = CallBuiltin("array_create", {CValue(0)});
  for (double v : values) CallBuiltin("array_push", {array, CValue(v)});
  return array;
}

TEST_F(ElementSettingsTest, FormatAndColours) {
  const std::string unknownName = Fatal("Colour name \"x\" not recognised");
  // Colours keep red in the low byte: c_red is 255, and c_orange, 0x40A0FF, is red FF, green A0,
  // blue 40. The wide colour 0x1FFFFFF is compared before it is masked: it differs from the stored
  // white, so the name flag goes up, although the mask then leaves 0xFFFFFF, the same white. The
  // failing gradient case shows that the colour is handled before the alpha is stored, since the
  // alpha stays 0.
  RunCases({
      {"nothing given changes nothing", {{"starting_format", {kUndefined, kUndefined}}}, {}},
      {"the current values change nothing",
       {{"starting_format", {CValue("F"), CValue(16777215)}}},
       {{"__starting_font", CValue("F")}}},
      {"a negative colour is ignored",
       {{"starting_format", {kUndefined, CValue(-1)}}},
       {{"__starting_colour", CValue(16777215)}}},
      {"a colour name", {{"starting_format", {kUndefined, CValue("c_red")}, kName}}, {{"__starting_colour", 255}}},
      {"a wide colour raises even on white",
       {{"starting_format", {kUndefined, CValue(double(0x1FFFFFF))}, kName}},
       {{"__starting_colour", CValue(double(0xFFFFFF))}}},
      {"a font that is no name",
       {{"starting_format",
         {CValue(12), kUndefined},
         0,
         Fatal("Fonts should be specified using their name as a string\nUse <undefined> to not set a new font")}},
       {{"__starting_font", CValue("F")}}},
      {"a font name is not checked", {{"starting_format", {CValue("Nope")}, kName}}, {{"__starting_font", "Nope"}}},
      {"pinned by name",
       {{"align", {CValue("pin_center"), CValue(1)}, kName}},
       {{"__starting_halign", 4}, {"__starting_valign", 1}}},
      {"the engine's names stay texts",
       {{"align", {CValue("fa_center"), CValue(1)}, kName}},
       {{"__starting_halign", CValue("fa_center")}}},
      {"one argument stores undefined",
       {{"align", {CValue(2)}, kName}, {"align", {CValue(2)}}},
       {{"__starting_halign", 2}, {"__starting_valign", kUndefined}}},
      {"blend by name keeps the alpha",
       {{"blend", {CValue("c_orange")}}},
       {{"__blend_colour", CValue(double(0x40A0FF))}, {"__blend_alpha", 1}}},
      {"blend of the alpha alone",
       {{"blend", {kUndefined, CValue(0.5)}}},
       {{"__blend_colour", CValue(16777215)}, {"__blend_alpha", 0.5}}},
      {"an unknown name", {{"blend", {CValue("x"), CValue(0.5)}, 0, unknownName}}, {{"__blend_alpha", 1}}},
      {"gradient twice raises nothing",
       {{"gradient", {CValue(255), CValue(0.5)}}, {"gradient", {CValue(255), CValue(0.5)}}},
       {{"__gradient_colour", 255}, {"__gradient_alpha", 0.5}}},
      {"gradient without a colour fails in the mask",
       {{"gradient", {kUndefined, CValue(0.5)}, 0, "I64 argument is undefined"}},
       {{"__gradient_alpha", 0}}},
      {"flash by name",
       {{"flash", {CValue("c_red"), CValue(0.25)}}},
       {{"__flash_colour", 255}, {"__flash_alpha", 0.25}}},
      {"flash with an unknown name", {{"flash", {CValue("x")}, 0, unknownName}}, {}},
      {"fog is retired", {{"fog", {CValue(1), CValue(2)}, 0, Fatal(".fog() has been replaced by .flash()")}}, {}},
  });
}

TEST_F(ElementSettingsTest, LayoutLimits) {
  // fit_to_box expects kLayout | kMatrix, 13 + 2 = 15, so all four flags, where wrap leaves the
  // matrix alone. The two also differ in the stored limits, so switching between them with the
  // same sizes still raises flags. In the curve case the first point (10, 20) is subtracted from
  // the other three, giving 20, 20, 40, 40, 60, 60; the second call starts at (0, 0) with those
  // same offsets, so it counts as no change.
  RunCases({
      {"wrap raises its flags once",
       {{"wrap", {CValue(300)}, kLayout}, {"wrap", {CValue(300)}}},
       {{"__wrap_apply", true}, {"__wrap_max_width", 300}, {"__wrap_max_height", -1}, {"__wrap_per_char", false}}},
      {"a negative width never wraps and is never skipped",
       {{"wrap", {CValue(-1)}, kLayout}, {"wrap", {CValue(-1)}, kLayout}},
       {{"__wrap_apply", false}}},
      {"an infinite width is stored without wrapping",
       {{"wrap", {CValue(kInfinity)}, kLayout}},
       {{"__wrap_apply", false}, {"__wrap_max_width", kInfinity}}},
      {"fit after wrap raises the matrix too, wrap after fit goes back",
       {{"wrap", {CValue(300), CValue(200)}, kLayout},
        {"fit_to_box", {CValue(300), CValue(200)}, kLayout | kMatrix},
        {"fit_to_box", {CValue(300), CValue(200)}},
        {"wrap", {CValue(300), CValue(200)}, kLayout}},
       {{"__wrap_no_pages", false}, {"__wrap_max_scale", 1}, {"__wrap_max_height", 200}}},
      {"fit's largest scale is part of the box",
       {{"fit_to_box", {CValue(300), CValue(200), CValue(false), CValue(2)}, kLayout | kMatrix},
        {"fit_to_box", {CValue(300), CValue(200), CValue(false), CValue(1)}, kLayout | kMatrix}},
       {{"__wrap_no_pages", true}, {"__wrap_max_scale", 1}}},
      {"fit with one argument stores an undefined height",
       {{"fit_to_box", {CValue(300)}, kLayout | kMatrix}},
       {{"__wrap_max_height", kUndefined}}},
      {"a guide width turns wrapping off",
       {{"wrap", {CValue(250)}, kLayout},
        {"pin_guide_width", {CValue(250)}, kLayout},
        {"pin_guide_width", {CValue(250)}}},
       {{"__wrap_apply", false}, {"__wrap_max_width", 250}}},
      {"one line height stores an undefined maximum",
       {{"line_height", {CValue(10)}, kName}},
       {{"__line_height_min", 10}, {"__line_height_max", kUndefined}}},
      {"line spacing stored as given",
       {{"line_spacing", {CValue("100%")}}, {"line_spacing", {CValue(20)}, kName}},
       {{"__line_spacing", 20}}},
      {"padding once",
       {{"padding", {CValue(4), CValue(4), CValue(4), CValue(4)}, kLayout | kMatrix},
        {"padding", {CValue(4), CValue(4), CValue(4), CValue(4)}}},
       {{"__padding_l", 4}, {"__padding_b", 4}}},
      {"a curve is stored as offsets; the shifted curve is the same",
       {{"bezier",
         {CValue(10), CValue(20), CValue(30), CValue(40), CValue(50), CValue(60), CValue(70), CValue(80)},
         kName},
        {"bezier", {CValue(0), CValue(0), CValue(20), CValue(20), CValue(40), CValue(40), CValue(60), CValue(60)}}},
       {{"__bezier_using", true}}},
      {"no curve on a new element changes nothing", {{"bezier", {}}}, {{"__bezier_using", false}}},
      {"no curve after a curve stores zeros and keeps the flag",
       {{"bezier", {CValue(0), CValue(0), CValue(1), CValue(1), CValue(2), CValue(2), CValue(3), CValue(3)}, kName},
        {"bezier", {}, kName}},
       {{"__bezier_using", true}}},
      {"the wrong number of arguments",
       {{"bezier",
         {CValue(1), CValue(2), CValue(3)},
         0,
         Fatal("Wrong number of arguments (3) provided\nExpecting 0 or 8")},
        {"bezier",
         {CValue(1), CValue(2), CValue(3), CValue(4), CValue(5), CValue(6), CValue(7), CValue(8), CValue(9)},
         0,
         Fatal("Wrong number of arguments (9) provided\nExpecting 0 or 8")}},
       {{"__bezier_using", false}}},
      {"direction hints",
       {{"right_to_left", {CValue(true)}, kName},
        {"right_to_left", {CValue(true)}},
        {"right_to_left", {CValue(false)}, kName},
        {"right_to_left", {kUndefined}, kName}},
       {{"__bidi_hint", kUndefined}}},
      {"command tags",
       {{"ignore_command_tags", {CValue(true)}, kName}, {"ignore_command_tags", {CValue(true)}}},
       {{"__ignore_command_tags", true}}},
      {"depth raises nothing", {{"z", {CValue(5)}}, {"z", {CValue(5)}}}, {{"__z", 5}}},
  });
}

TEST_F(ElementSettingsTest, Transforms) {
  // Matrix and box together, 2 + 4 = 6. Moving or transforming the element must leave the name
  // flag down, as the text's layout does not depend on it.
  const unsigned kPlace = kMatrix | kBox;
  // Left-out arguments of transform fall back: the y scale takes the x scale and the angle becomes
  // 0. The scale case passes 2.000001 after 2 and expects no flag, so that comparison has a
  // tolerance as well.
  RunCases({
      {"the origin a new element has", {{"origin", {CValue(0), CValue(0)}}}, {}},
      {"a new origin",
       {{"origin", {CValue(10), CValue(0)}, kPlace}, {"origin", {CValue(10), CValue(0)}}},
       {{"__origin_x", 10}, {"__origin_y", 0}}},
      {"one scale for both",
       {{"transform", {CValue(2)}, kPlace}},
       {{"__post_xscale", 2}, {"__post_yscale", 2}, {"__post_angle", 0}}},
      {"an undefined y scale is the x scale",
       {{"transform", {CValue(2), kUndefined, CValue(45)}, kPlace}},
       {{"__post_yscale", 2}, {"__post_angle", 45}}},
      {"the layout scale is part of the key only",
       {{"scale", {CValue(2)}, kName}, {"scale", {CValue(2.000001)}}},
       {{"__pre_scale", 2}}},
      {"skew raises nothing",
       {{"skew", {CValue(0.5), CValue(0)}}, {"skew", {CValue(0.5), CValue(0)}}},
       {{"__skew_x", 0.5}, {"__skew_y", 0}}},
      {"scale to box raises its own flag",
       {{"scale_to_box", {CValue(100), CValue(50)}, kScaleToBox}, {"scale_to_box", {CValue(100), CValue(50)}}},
       {{"__scale_to_box_maximise", false}}},
  });
}

// Covers what the tables cannot express: the contents of an array, the text of the log, and the
// exact kind of a stored number.
TEST_F(ElementSettingsTest, CurveValuesAndHints) {
  const CValue element = NewElement("Hi");
  Call(element, "bezier",
       {CValue(10), CValue(20), CValue(30), CValue(40), CValue(50), CValue(60), CValue(70), CValue(80)});
  // Eight arguments are stored as six numbers, since the first point is taken as the zero that the
  // others are measured from: (30, 40) less (10, 20) is 20, 20.
  EXPECT_TRUE(CallBuiltin("array_equals", {Get(element, "__bezier_array"), Curve({20, 20, 40, 40, 60, 60})}).Bool());
  // This keeps hold of the stored array, so that the check after the next call can see whether the
  // old one was overwritten.
  const CValue before = Get(element, "__bezier_array");
  Call(element, "bezier");
  EXPECT_TRUE(CallBuiltin("array_equals", {Get(element, "__bezier_array"), Curve({0, 0, 0, 0, 0, 0})}).Bool());
  EXPECT_EQ(before[0].Real(), 20) << "a new array is stored; the old one is not written";

  // A text among the eight: all eight traced, the curve taken as zeros.
  Call(element, "bezier", {CValue(1), CValue(2), CValue(3), CValue(4), CValue(5), CValue(6), CValue(7), CValue(8)});
  // Drops earlier output, so that the comparison below sees only the text of the next call.
  log_.Clear();
  Call(element, "bezier", {CValue(1), CValue("two"), CValue(3), CValue(4), CValue(5), CValue(6), CValue(7), CValue(8)});
  EXPECT_EQ(Log(),
            "Quill: Warning! One or more Bezier parameters were not numeric (1.0000, two, 3.0000, 4.0000, 5.0000, "
            "6.0000, 7.0000, 8.0000)\n");
  // The curve set before, 1 to 8, had the offsets 2, 2, 4, 4, 6, 6, so the zeros must come from
  // the call with the text in it.
  EXPECT_TRUE(CallBuiltin("array_equals", {Get(element, "__bezier_array"), Curve({0, 0, 0, 0, 0, 0})}).Bool());

  // True gives the hint 6 and false gives 4. The kind is checked on its own because Real() reads a
  // 64-bit integer and a real alike and would hide a change of type.
  for (const auto& [state, hint] : {std::pair{CValue(true), 6}, std::pair{CValue(false), 4}}) {
    Call(element, "right_to_left", {state});
    EXPECT_EQ(Get(element, "__bidi_hint").Kind(), uint32_t(VALUE_INT64));
    EXPECT_EQ(Get(element, "__bidi_hint").Real(), hint);
  }
  EXPECT_EQ(Call(element, "get_z").Real(), 0);
  EXPECT_EQ(Call(Call(element, "z", {CValue(5)}), "get_z").Real(), 5) << "z chains";
}

}  // namespace
}  // namespace element_settings_test
