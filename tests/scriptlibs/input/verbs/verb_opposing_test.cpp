// Opposing verbs over frames: held, pressed and repeating as one axis, with
// ties cancelled or given to the verb pressed last.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace verb_opposing_test {

namespace {

class VerbOpposingTest : public InputVerbsTest {
 protected:
  void SetUp() override {
    InputVerbsTest::SetUp();
    SetTime(200);
  }
  // "<plain> <most recent>" of one of the checks, left negative and right positive.
  static std::string Both(ScriptFunction script) {
    const auto One = [&](bool recent) {
      return std::to_string(int(Call(script, {"left", "right", 0, recent}).Real()));
    };
    return One(false) + " " + One(true);
  }
  // The inputs of one frame: the verbs held.
  void Hold(std::vector<const char*> verbs) {
    std::vector<VerbInput> inputs;
    for (const char* verb : verbs) inputs.push_back({verb, CValue(1)});
    Frame(inputs);
  }
};

TEST_F(VerbOpposingTest, HeldCancelsATieUnlessTheVerbPressedLastIsAskedFor) {
  const struct {
    std::vector<const char*> held;
    const char* answers;
  } frames[] = {
      {{}, "0 0"},         {{"left"}, "-1 -1"},
      {{"left"}, "-1 -1"}, {{"left", "right"}, "0 1"},   // right pressed later
      {{"right"}, "1 1"},  {{"right", "left"}, "0 -1"},  // left pressed later
      {{}, "0 0"},         {{"left", "right"}, "0 1"},   // the same frame: the positive verb
  };
  for (const auto& frame : frames) {
    Hold(frame.held);
    EXPECT_EQ(Both(qxl_Script_input_check_opposing), frame.answers) << Time();
  }
}

TEST_F(VerbOpposingTest, PressedAnswersAPressAloneOrWithMostRecentWhateverTheOtherVerbDoes) {
  const struct {
    std::vector<const char*> held;
    const char* answers;
  } frames[] = {
      {{"left"}, "-1 -1"},
      {{"left", "right"}, "0 1"},  // right pressed while left is held
      {{"left", "right"}, "0 0"},  // no press
      {{}, "0 0"},
      {{"left", "right"}, "0 0"},  // both at once
      {{}, "0 0"},
      {{"right"}, "1 1"},
  };
  for (const auto& frame : frames) {
    Hold(frame.held);
    EXPECT_EQ(Both(qxl_Script_input_check_opposing_pressed), frame.answers) << Time();
  }
}

TEST_F(VerbOpposingTest, ARepeatPulseCountsOnlyOnceTheOtherVerbStayedAwayForTheWholeBuffer) {
  // The positive verb held alone from 201: pulses at 221, 227, 233, ...
  std::vector<double> pulses;
  for (int32_t i = 0; i < 40; ++i) {
    Hold({"right"});
    const double answer = Call(qxl_Script_input_check_opposing_repeat, {"left", "right"}).Real();
    if (answer != 0) pulses.push_back(Time() - 200 + answer * 1000);
  }
  EXPECT_EQ(pulses, (std::vector<double>{1021, 1027, 1033, 1039}));

  // The negative verb held up to 300: the pulse at 321 lies within 26
  // frames of it, the one at 327 no longer.
  Hold({});
  SetTime(295);
  for (int32_t i = 0; i < 5; ++i) Hold({"left"});  // 296..300
  pulses.clear();
  for (int32_t i = 0; i < 30; ++i) {
    Hold({"right"});  // 301..330
    const double answer = Call(qxl_Script_input_check_opposing_repeat, {"left", "right"}).Real();
    if (answer != 0) pulses.push_back(Time() + answer * 1000);
    EXPECT_TRUE(Call(qxl_Script_input_check_repeat, {"right"}).Bool() == (Time() == 321 || Time() == 327)) << Time();
  }
  EXPECT_EQ(pulses, (std::vector<double>{1327}));
}

TEST_F(VerbOpposingTest, BothHeldTheLaterVerbPulsesOnceTheOthersPressLeftTheBuffer) {
  // Frames (plus 1000 times the answer) on which the repeat answers, both verbs held.
  const auto Pulses = [&](std::vector<const char*> first, double from, bool recent) {
    SetTime(from);
    Hold({});
    Hold(first);
    std::vector<double> pulses;
    for (int32_t i = 0; i < 40; ++i) {
      Hold({"left", "right"});
      const double answer = Call(qxl_Script_input_check_opposing_repeat, {"left", "right", 0, recent}).Real();
      if (answer != 0) pulses.push_back(Time() + answer * 1000);
    }
    return pulses;
  };
  // Left pressed at 402, right at 403: right's pulses from 423 on count once
  // left's press lies more than 26 frames back (from 429).
  EXPECT_EQ(Pulses({"left"}, 400, true), (std::vector<double>{1429, 1435, 1441}));
  EXPECT_EQ(Pulses({"left"}, 500, false), std::vector<double>{});  // a tie cancels
  // Right first: left is the later verb and pulses negative.
  EXPECT_EQ(Pulses({"right"}, 600, true), (std::vector<double>{629 - 1000, 635 - 1000, 641 - 1000}));
}

TEST_F(VerbOpposingTest, TheSingleVerbChecksReportBadArguments) {
  for (ScriptFunction script : {&qxl_Script_input_check_opposing, &qxl_Script_input_check_opposing_pressed,
                                &qxl_Script_input_check_opposing_repeat}) {
    EXPECT_EQ(ErrorOf(script, {"left", "nope"}), "Input 1.0.0:\nVerb not recognised (nope)\n ");
    EXPECT_EQ(ErrorOf(script, {"nope", "right"}), "Input 1.0.0:\nVerb not recognised (nope)\n ");
    EXPECT_EQ(ErrorOf(script, {"left", "right", -1}), "Input 1.0.0:\nInvalid player index provided (-1)\n ");
  }
}

}  // namespace

}  // namespace verb_opposing_test
