// Two-dimensional verbs: the vector of four verbs with its digital and
// analogue rules, the readings built on it, the sector test and the quick
// flick of a stick.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace verb_xy_test {

namespace {

const char* const kHead = "Input 1.0.0:\n";

class VerbXYTest : public InputVerbsTest {
 protected:
  std::vector<const char*> BasicVerbs() const override { return {"left", "right", "up", "down", "accept"}; }
  void SetUp() override {
    InputVerbsTest::SetUp();
    SetTime(100);
  }
  // The four verbs of the stick, then the further arguments.
  static std::vector<CValue> Stick(std::vector<CValue> more = {}) {
    std::vector<CValue> args = {"left", "right", "up", "down"};
    for (CValue& v : more) args.push_back(v);
    return args;
  }
  // input_xy's answer as "x, y" with four decimals.
  static std::string XY(std::vector<CValue> more = {}) { return Pair(Call(qxl_Script_input_xy, Stick(more))); }
  static std::string Pair(const CValue& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f, %.4f", InputMember(v, "x").Real() + 0.0, InputMember(v, "y").Real() + 0.0);
    return text;
  }
  static double Direction() { return Call(qxl_Script_input_direction, {-1, "left", "right", "up", "down"}).Real(); }
};

TEST_F(VerbXYTest, NothingActiveGivesTheZeroVectorAndTheDefaultDirection) {
  Frame();
  EXPECT_EQ(XY(), "0.0000, 0.0000");
  EXPECT_EQ(Call(qxl_Script_input_distance, Stick()).Real(), 0);
  const CValue fallback = CValue::NewStruct();
  EXPECT_EQ(Call(qxl_Script_input_direction, {fallback, "left", "right", "up", "down"}).Obj(), fallback.Obj());
  EXPECT_FALSE(Call(qxl_Script_input_radial_sector, Stick()).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_check_quick_pressed_2d, Stick()).Bool());
}

TEST_F(VerbXYTest, KeysGiveClampedUnitVectorsAndSilenceTheAnalogueVerbs) {
  const struct {
    std::vector<VerbInput> inputs;
    const char* xy;
    double direction;
  } cases[] = {
      {{{"right", CValue(1)}, {"down", CValue(1)}}, "0.7071, 0.7071", 315},
      {{{"up", CValue(1)}}, "0.0000, -1.0000", 90},
      {{{"left", CValue(1)}}, "-1.0000, 0.0000", 180},
      {{{"right", CValue(1)}, {"left", CValue(0.5), true}}, "1.0000, 0.0000", 0},
      {{{"down", CValue(0.5)}}, "0.0000, 0.5000", 270},  // short digital vectors keep their length
      {{{"left", CValue(1)}, {"right", CValue(1)}, {"up", CValue(1)}}, "0.0000, -1.0000", 90},
  };
  for (const auto& c : cases) {
    Frame(c.inputs);
    EXPECT_EQ(XY(), c.xy) << c.xy;
    EXPECT_NEAR(Direction(), c.direction, 1e-3) << c.xy;
    const double x = Call(qxl_Script_input_x, Stick()).Real();
    const double y = Call(qxl_Script_input_y, Stick()).Real();
    EXPECT_NEAR(Call(qxl_Script_input_distance, Stick()).Real(), std::sqrt(x * x + y * y), 1e-6) << c.xy;
  }
}

TEST_F(VerbXYTest, AnAnalogueVectorScalesFromZeroAtItsMinimumToItselfAtItsMaximum) {
  const struct {
    double value, min, max;
    const char* xy;
  } cases[] = {
      {0.5, 0.2, 0.8, "0.2500, 0.0000"},
      {0.2, 0.2, 0.8, "0.0000, 0.0000"},
      {0.1, 0.2, 0.8, "0.0000, 0.0000"},
      {0.8, 0.2, 0.8, "0.8000, 0.0000"},
      {0.9, 0.2, 0.8, "0.9000, 0.0000"},
      // Equal thresholds are a step, never 0 / 0.
      {0.5, 0.5, 0.5, "0.5000, 0.0000"},
      {0.4, 0.5, 0.5, "0.0000, 0.0000"},
      {0.6, 0.5, 0.5, "0.6000, 0.0000"},
  };
  for (const auto& c : cases) {
    Frame({{"right", CValue(c.value), true, c.min, c.max}});
    EXPECT_EQ(XY(), c.xy) << c.value << " in " << c.min << ".." << c.max;
  }
  // Two analogue verbs average their thresholds to 0.2 and 0.8: length 0.5, factor 0.5.
  Frame({{"right", CValue(0.3), true, 0.1, 0.7}, {"down", CValue(0.4), true, 0.3, 0.9}});
  EXPECT_EQ(XY(), "0.1500, 0.2000");
}

TEST_F(VerbXYTest, OpposingVerbsCancelUnlessTheOnePressedLastIsAskedFor) {
  Frame({{"left", CValue(1)}, {"right", CValue(1)}});  // equal press times
  EXPECT_EQ(XY(), "0.0000, 0.0000");
  EXPECT_EQ(XY({0, true}), "1.0000, 0.0000");
  Frame({{"right", CValue(1)}});
  Frame({{"left", CValue(1)}, {"right", CValue(1)}, {"up", CValue(1)}, {"down", CValue(1)}});
  EXPECT_EQ(XY({0, true}), "-0.7071, 0.7071");  // left later; up and down in one frame: down
  Frame();
  Frame({{"up", CValue(1)}});
  Frame({{"up", CValue(1)}, {"down", CValue(1)}});
  EXPECT_EQ(XY({0, true}), "0.0000, 1.0000");

  // An inactive verb adds 0 whatever its raw value.
  Frame({{"right", CValue(1)}, {"down", CValue(1)}});
  Call(qxl_Script_input_verb_consume, {"down"});
  EXPECT_EQ(Field("down", "__raw").Real(), 1);
  EXPECT_EQ(XY(), "1.0000, 0.0000");
  EXPECT_FALSE(Call(qxl_Script_input_check_quick_pressed_2d, Stick()).Bool());
}

TEST_F(VerbXYTest, OnePlayerIsReadByIndexOrByItsRecordAndOneStructAnswersEveryCall) {
  Frame({{"up", CValue(1)}}, 2);
  EXPECT_EQ(XY(), "0.0000, 0.0000");
  EXPECT_EQ(XY({2}), "0.0000, -1.0000");
  EXPECT_EQ(XY({2.9}), "0.0000, -1.0000");
  EXPECT_EQ(XY({Player(2)}), "0.0000, -1.0000");
  const CValue first = Call(qxl_Script_input_xy, Stick({2}));
  const CValue second = Call(qxl_Script_input_xy, Stick({1}));
  EXPECT_EQ(first.Obj(), second.Obj());
  EXPECT_EQ(Pair(first), "0.0000, 0.0000");  // the second call's values
  EXPECT_EQ(CallBuiltin("variable_struct_get_names", {first}).Length(), 2);
}

TEST_F(VerbXYTest, TheIndexIsCheckedFirstThenTheFirstMissingVerbInOrder) {
  const struct {
    std::vector<CValue> args;
    std::string error;
  } cases[] = {
      {{"a", "b", "c", "d", 4},
       "Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players"},
      {{"a", "b", "c", "d", -1}, "Invalid player index provided (-1)"},
      {{"a", "b", "c", "d"}, "Left verb not recognised (a)"},
      {{"left", "b", "c", "d"}, "Right verb not recognised (b)"},
      {{"left", "right", "c", "d"}, "Up verb not recognised (c)"},
      {{"left", "right", "up", "d"}, "Down verb not recognised (d)"},
      {{"left", "right", "up", "down", CValue::NewStruct()}, "Left verb not recognised (left)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(qxl_Script_input_xy, c.args), kHead + c.error + "\n ");
    EXPECT_EQ(ErrorOf(qxl_Script_input_check_quick_pressed_2d, c.args), kHead + c.error + "\n ");
  }
  EXPECT_EQ(
      ErrorOf(qxl_Script_input_direction, {"left", "right", "up", "down", "accept"}),
      std::string(kHead) + "Usage of input_direction() has changed. Please refer to documentation for details\n ");
}

TEST_F(VerbXYTest, ASectorRunsCounterClockwiseFromItsStartIncludedToItsEndExcluded) {
  // A digital vector of length 1 pointing at the direction given.
  const auto Point = [&](double degrees) {
    const double rad = degrees * M_PI / 180;
    const double x = std::cos(rad);
    const double y = -std::sin(rad);
    Frame({{x > 0 ? "right" : "left", CValue(std::fabs(x))}, {y > 0 ? "down" : "up", CValue(std::fabs(y))}});
  };
  const auto In = [&](double start, double end) {
    return Call(qxl_Script_input_radial_sector, Stick({start, end})).Bool();
  };
  const struct {
    double direction, start, end;
    bool in;
  } cases[] = {
      {355, 350, 10, true}, {5, 350, 10, true},  {10, 350, 10, false}, {20, 350, 10, false},  {0, 350, 10, true},
      {90, 90, 90, true},   {200, 90, 90, true}, {90, 90, 180, true},  {180, 90, 180, false}, {135, 0, 90, false},
      {45, -360, 90, true}, {300, -90, 0, true}, {100, 0, 360, true},  {100, 450, 540, true},
  };
  for (const auto& c : cases) {
    Point(c.direction);
    EXPECT_EQ(In(c.start, c.end), c.in) << c.direction << " in " << c.start << ".." << c.end;
  }
  // The length band excludes its inner edge and includes its outer one.
  const struct {
    double length;
    bool in;
  } lengths[] = {{0.5, false}, {0.65, true}, {0.8, true}, {0.9, false}};
  for (const auto& l : lengths) {
    Frame({{"right", CValue(l.length)}});
    EXPECT_EQ(Call(qxl_Script_input_radial_sector, Stick({0, 360, 0.5, 0.8})).Bool(), l.in) << l.length;
  }
  Frame({{"right", CValue(0.1)}});
  EXPECT_TRUE(Call(qxl_Script_input_radial_sector, Stick({0, 360, -1, 1})).Bool());  // a negative minimum is 0
}

TEST_F(VerbXYTest, AQuickFlickIsAStickBeyondItsMaximumThatWasAtRestJustBefore) {
  // The right verb's stick values, frame by frame, thresholds 0.2 and 0.8.
  const auto Flick = [&](std::vector<double> values, bool analogue = true) {
    Frame();
    for (int32_t i = 0; i < 4; ++i) Frame({{"right", CValue(0.0), analogue, 0.2, 0.8}});
    for (double v : values) Frame({{"right", CValue(v), analogue, 0.2, 0.8}});
    return Call(qxl_Script_input_check_quick_pressed_2d, Stick()).Bool();
  };
  EXPECT_TRUE(Flick({0.3, 0.5, 0.9}));               // rest three frames ago, inside one ago
  EXPECT_TRUE(Flick({0.9}));                         // straight from rest
  EXPECT_FALSE(Flick({0.3, 0.4, 0.5, 0.9}));         // rest four frames ago: too long
  EXPECT_FALSE(Flick({0.3, 0.9, 0.9}));              // beyond the maximum for two frames
  EXPECT_FALSE(Flick({0.3, 0.5, 0.7}));              // never beyond it
  EXPECT_FALSE(Flick({1, 1, 1, 0, 0.3, 1}, false));  // keys
  // Pointing the other way counts as at rest: from left 0.5 to right 0.9.
  Frame();
  Frame({{"left", CValue(0.5), true, 0.2, 0.8}});
  Frame({{"right", CValue(0.9), true, 0.2, 0.8}, {"left", CValue(0.0), true, 0.2, 0.8}});
  EXPECT_TRUE(Call(qxl_Script_input_check_quick_pressed_2d, Stick()).Bool());
}

}  // namespace

}  // namespace verb_xy_test
