// Generator step 1: the room inside the padding, the line height bounds,
// the line spacing split into its two parts, and the arc-length table of a
// Bezier path with the warning when it replaces a maximum width.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/text_fixture.h"

namespace model_limits_test {

namespace {

// Infinity is how the step expresses an open limit, in the maximum width and height as well as in
// the line height bounds.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Fixture that runs one generator step in isolation. A test sets the model's fields, calls Step,
// and reads what the step left in the shared generator state through Out.
class ModelLimitsTest : public TextBuildTest {
 protected:
  // The model constructor's reset and element, then step 1 alone.
  void Step() const {
    text_fixture::PrepareState(model_, element_);
    CValue ignored;
    // The script is called with the model as its self, no other instance and no arguments. Its
    // return value is dropped because the results lie in the generator state.
    qxl_Script___quill_gen_1_model_limits_and_bezier_curves(Script_Instance(model_.Obj()), nullptr, &ignored.v, 0,
                                                            nullptr);
  }
  std::string StepError() const {
    return MessageOf([&] { Step(); });
  }
  void Curve(std::vector<double> points) const {
    // The array has six elements whatever is passed, three x and y pairs, and those not given stay
    // zero. Callers must pass no more than six numbers.
    CValue array = CallBuiltin("array_create", {CValue(6), CValue(0)});
    for (size_t i = 0; i < points.size(); ++i) array[int32_t(i)] = points[i];
    Set("__bezier_array", array);
  }
  static double Out(const char* member) { return text_fixture::MemberOf(State(), member).Real(); }
};

TEST_F(ModelLimitsTest, DefaultsLeaveEveryLimitOpen) {
  Step();
  EXPECT_EQ(Out("__model_max_width"), kInf);
  EXPECT_EQ(Out("__model_max_height"), kInf);
  EXPECT_EQ(Out("__line_height_min"), 1);
  EXPECT_EQ(Out("__line_height_max"), kInf);
  EXPECT_EQ(Out("__line_spacing_add"), 0);
  EXPECT_EQ(Out("__line_spacing_multiply"), 1);
  EXPECT_TRUE(text_fixture::MemberOf(State(), "__bezier_lengths_array").IsUndefined());
  EXPECT_EQ(Log(), "");
}

TEST_F(ModelLimitsTest, PaddingComesOffTheMaximumsUntilNothingIsLeft) {
  struct Case {
    double maxWidth, maxHeight, lineMin, lineMax;
    double width, height, outMin, outMax;
  };
  // The padding takes 10 + 20 = 30 from the width and 15 + 25 = 40 from the height. 100 by 60
  // leaves 70 by 20, and 30 by 40 leaves 0 by 0, which still counts as a limit. 20 by 30 would go
  // negative and becomes infinite. A negative line minimum turns into 1 and a negative line
  // maximum into infinity, while zero is kept for both.
  const Case cases[] = {
      {100, 60, 0, 5, 70, 20, 0, 5},
      {20, 30, kInf, -1, kInf, kInf, kInf, kInf},
      {30, 40, -3, 0, 0, 0, 1, 0},
  };
  Set("__padding_l", 10);
  Set("__padding_r", 20);
  Set("__padding_t", 15);
  Set("__padding_b", 25);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxWidth);
    Set("__wrap_max_width", c.maxWidth);
    Set("__wrap_max_height", c.maxHeight);
    Set("__line_height_min", c.lineMin);
    Set("__line_height_max", c.lineMax);
    Step();
    EXPECT_EQ(Out("__model_max_width"), c.width);
    EXPECT_EQ(Out("__model_max_height"), c.height);
    EXPECT_EQ(Out("__line_height_min"), c.outMin);
    EXPECT_EQ(Out("__line_height_max"), c.outMax);
  }
}

TEST_F(ModelLimitsTest, AStraightCurveIsMeasuredEvenly) {
  // The inner points lie at one and two thirds of the way, which makes the x coordinate exactly
  // 100 times the curve parameter. Equal steps of the parameter then cover equal lengths.
  Curve({100.0 / 3, 0, 200.0 / 3, 0, 100, 0});
  Step();
  const CValue lengths = text_fixture::MemberOf(State(), "__bezier_lengths_array");
  ASSERT_EQ(lengths.Length(), 20);
  // Twenty samples span nineteen intervals: entry 0 is 0, entry 19 is the full 100, and entry 1 is
  // about 5.26.
  for (int32_t k = 0; k < 20; ++k) EXPECT_NEAR(lengths[k].Real(), 100.0 * k / 19, 1e-9) << k;
  // Without a maximum width of its own the model takes the curve's length, and since nothing was
  // replaced the log stays empty.
  EXPECT_NEAR(Out("__model_max_width"), 100, 1e-9);
  EXPECT_EQ(Log(), "");

  Set("__wrap_max_width", 200);
  Step();
  EXPECT_NEAR(Out("__model_max_width"), 100, 1e-9);
  const std::string log = Log();
  // rfind with position 0 matches only at the start of the log. The measured length after the
  // bracket is left out of the comparison because its last digits depend on rounding.
  EXPECT_EQ(log.rfind("Quill: Warning! Maximum width (200) has been replaced with Bezier curve length (", 0), 0u)
      << log;
  EXPECT_NE(log.find("). Use -1 as the maximum width to turn off this warning\n"), std::string::npos) << log;
}

TEST_F(ModelLimitsTest, ACurveEndingWhereItsSecondPointIsCountsAsNone) {
  // The first pair and the last pair are both 10, 0. Such a curve yields no length table, and the
  // maximum width set below stays in force.
  Curve({10, 0, 50, 50, 10, 0});
  Set("__wrap_max_width", 80);
  Step();
  EXPECT_TRUE(text_fixture::MemberOf(State(), "__bezier_lengths_array").IsUndefined());
  EXPECT_EQ(Out("__model_max_width"), 80);
  // A bent curve is longer than its chord.
  Curve({0, 50, 100, 50, 100, 0});
  Step();
  // The maximum width of 80 is still set on the model, so a result above 100 also shows that the
  // curve's length has replaced it.
  EXPECT_GT(Out("__model_max_width"), 100);
}

TEST_F(ModelLimitsTest, LineSpacingIsANumberOrAPercentage) {
  struct Case {
    CValue spacing;
    double add, multiply;
  };
  // A number is added as it is and switches the multiplier to 0, while a percentage adds nothing
  // and is divided by 100, so 150% gives 1.5. Negative numbers pass through unchanged.
  const Case cases[] = {{CValue(20), 20, 0}, {CValue("150%"), 0, 1.5}, {CValue("0%"), 0, 0}, {CValue(-4), -4, 0}};
  for (const Case& c : cases) {
    Set("__line_spacing", c.spacing);
    Step();
    EXPECT_EQ(Out("__line_spacing_add"), c.add);
    EXPECT_EQ(Out("__line_spacing_multiply"), c.multiply);
  }
}

TEST_F(ModelLimitsTest, AnyOtherSpacingEndsTheBuild) {
  const char* tail = "\"\nLine spacing must be number or percentage strings e.g. \"200%\"\n ";
  // A string needs the percent sign: the text 20 is refused although the number 20 is accepted.
  // With the sign but no readable number in front, as in abc%, it is refused too.
  for (const char* spacing : {"20", "abc%", ""}) {
    SCOPED_TRACE(spacing);
    log_.Clear();
    Set("__line_spacing", spacing);
    EXPECT_EQ(StepError(), std::string("Quill:\nCould not parse line spacing \"") + spacing + tail);
  }
  // The unreadable number is traced before the error.
  Set("__line_spacing", "abc%");
  log_.Clear();
  // StepError catches the error, so the test goes on and can compare the positions of both
  // messages in the log.
  StepError();
  const std::string log = Log();
  const size_t conversion = log.find("unable to convert string");
  EXPECT_NE(conversion, std::string::npos) << log;
  EXPECT_LT(conversion, log.find("Could not parse line spacing")) << log;
}

}  // namespace

}  // namespace model_limits_test
