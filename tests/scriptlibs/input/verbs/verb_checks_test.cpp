// The verb checks: held, pressed and released with and without a buffer,
// repeat, the held verb pressed last, any new input, and the momentary
// silence; the argument errors every public verb script shares.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace verb_checks_test {

// A source detection that notes its arguments and reports new input.
QXL_SCRIPT(verb_checks_test_detect) {
  // The any-pressed test compares this note as the text "detect -3 0", so both the word and the
  // order of the arguments count.
  InputNote(f, "detect");
  f.Return(true);
}

namespace {

// Fits only an index of 4, since both numbers are written out. The newline and space at the end
// belong to the message: the tests compare whole strings.
const char* const kTooLarge =
    "Input 1.0.0:\nPlayer index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more "
    "players\n ";

// The verb goes in as its text form, so a number, an undefined or an array can be expected here as
// well as a name.
std::string NotRecognised(const char* verb) {
  return std::string("Input 1.0.0:\nVerb not recognised (") + verb + ")\n ";
}

class VerbChecksTest : public InputVerbsTest {
 protected:
  // The base class has to set up first, as the time is set on what it builds. Frame moves the time
  // on by one, so the first frame of a test is 101.
  void SetUp() override {
    InputVerbsTest::SetUp();
    SetTime(100);
  }
  // Reduces the answer to a bool. A test that has to tell undefined from false uses Call instead.
  static bool Check(ScriptFunction script, std::vector<CValue> args) { return Call(script, std::move(args)).Bool(); }
};

TEST_F(VerbChecksTest, AllVerbsMeansEveryBasicVerbAndNoChord) {
  // The chord is fed in by its own name while no basic verb is held, so the -3 checks below can
  // only be false because they leave chords out.
  Frame({{kInputTestChord, CValue(1)}});
  EXPECT_TRUE(Check(qxl_Script_input_check_pressed, {kInputTestChord}));
  EXPECT_FALSE(Check(qxl_Script_input_check_pressed, {-3}));
  EXPECT_FALSE(Check(qxl_Script_input_check, {-3}));
  Frame({{"right", CValue(1)}});
  EXPECT_TRUE(Check(qxl_Script_input_check_pressed, {-3}));
  EXPECT_TRUE(Check(qxl_Script_input_check, {-3}));
  EXPECT_FALSE(Check(qxl_Script_input_check_released, {-3}));
  // A frame without inputs lets go of right, and that release is what -3 finds.
  Frame();
  EXPECT_TRUE(Check(qxl_Script_input_check_released, {-3}));
  // The seven press checks have no such form: -3 is a name like any other.
  EXPECT_EQ(ErrorOf(qxl_Script_input_check_long, {-3}), NotRecognised("-3"));
}

TEST_F(VerbChecksTest, AnArrayIsTrueAtItsFirstTrueElementAndLooksNoFurther) {
  Frame({{"accept", CValue(1)}});
  // The basic checks find accept held and pressed; the press checks find it false.
  const struct {
    const char* what;
    CValue verbs;
    const char* basic;
    const char* presses;
  } cases[] = {
      {"empty", Array({}), "0", "0"},
      {"unknown after a true one", Array({"accept", "nope"}), "1", "error"},
      {"unknown before it", Array({"nope", "accept"}), "error", "error"},
      {"nested", Array({"cancel", Array({Array({"accept"})})}), "1", "0"},
      {"none true", Array({"cancel", "left"}), "0", "0"},
  };
  // The row with nope last shows the early stop. The basic checks end at accept, which is true,
  // and never look at nope. The press checks get false for accept, go on to nope and raise the
  // error.
  for (const auto& c : cases) {
    for (ScriptFunction script : {&qxl_Script_input_check, &qxl_Script_input_check_pressed,
                                  &qxl_Script_input_check_double, &qxl_Script_input_check_long_released}) {
      // Picks the column: held and pressed share one answer, while double and long released share
      // the other.
      const bool basic = script == &qxl_Script_input_check || script == &qxl_Script_input_check_pressed;
      const std::string result = basic ? c.basic : c.presses;
      // The script runs once for its error and, if there is none, a second time for its answer.
      // This works because asking leaves the state as it was.
      std::string got = ErrorOf(script, {c.verbs});
      if (got == "(no error)") got = Check(script, {c.verbs}) ? "1" : "0";
      EXPECT_EQ(got, result == "error" ? NotRecognised("nope") : result) << c.what;
    }
  }
}

TEST_F(VerbChecksTest, ABufferReachesBackExactlyItsNumberOfFramesAndNoMore) {
  // "phr": pressed, held, released with the buffer, one letter each ("-": false).
  const auto Answers = [&](const CValue& verb, const CValue& buffer) {
    std::string out;
    out += Check(qxl_Script_input_check_pressed, {verb, 0, buffer}) ? "p" : "-";
    out += Check(qxl_Script_input_check, {verb, 0, buffer}) ? "h" : "-";
    out += Check(qxl_Script_input_check_released, {verb, 0, buffer}) ? "r" : "-";
    return out;
  };
  Frame("accept", 1);  // 101: pressed
  // A buffer of zero or less asks about the current frame alone. A buffer of 1 gives the same
  // answers here, as the press is on this very frame.
  for (double buffer : {0.0, -2.0, 1.0}) EXPECT_EQ(Answers("accept", buffer), "ph-") << buffer;
  EXPECT_EQ(Answers("accept", CValue()), "ph-");  // undefined: no buffer
  Frame("accept", 1);                             // 102: last held frame
  Frame("accept", 0);                             // 103: released
  Frame();
  Frame();  // 105
  Frame();  // 106
  // The distance is counted from 106 and the limit is included: the release at 103 is 3 frames
  // back, the last held frame at 102 is 4 and the press at 101 is 5. So 2 reaches nothing, 3 adds
  // the release, 4 the hold and 5 the press.
  const struct {
    double buffer;
    const char* answers;
  } at106[] = {{0, "---"}, {-1, "---"}, {2, "---"}, {3, "--r"}, {4, "-hr"}, {5, "phr"}, {1e9, "phr"}};
  for (const auto& c : at106) EXPECT_EQ(Answers("accept", c.buffer), c.answers) << c.buffer;
  // Never pressed: the times are -1, which no buffer reaches.
  EXPECT_EQ(Answers("cancel", 1e9), "---");
  // Inactive: nothing, whatever the buffer covers.
  Call(qxl_Script_input_verb_consume, {"accept"});
  EXPECT_EQ(Answers("accept", 1e9), "---");
}

TEST_F(VerbChecksTest, ClearingMomentarySilencesOneFrameAnswersUntilTheNextFrame) {
  SetTime(150);
  Frame("accept", 1);  // 151
  // The silence works on the answer for the current frame. The same question with a buffer of 1
  // compares times instead and still finds the press at 151.
  Call(qxl_Script_input_clear_momentary, {true});
  EXPECT_FALSE(Check(qxl_Script_input_check_pressed, {"accept"}));
  EXPECT_FALSE(Check(qxl_Script_input_check_pressed, {-3}));
  EXPECT_TRUE(Check(qxl_Script_input_check_pressed, {"accept", 0, 1}));
  EXPECT_TRUE(Check(qxl_Script_input_check, {"accept"}));
  // Holds accept from 152 to 162, which makes the release at 163 the end of a long hold.
  for (int32_t i = 0; i < 11; ++i) Frame("accept", 1);
  Frame("accept", 0);                                   // 163: released after a long hold
  Frame("accept", 1);                                   // 164: pressed again
  for (int32_t i = 0; i < 11; ++i) Frame("accept", 1);  // 175: long pressed
  // An assertion that stops the test: the checks below mean something only if the long press falls
  // on exactly this frame.
  ASSERT_EQ(Events("accept"), "held long long_held");
  // Emptied here so that the check further down proves that no source was asked after this point.
  g_inputCalls.clear();
  Call(qxl_Script_input_clear_momentary, {true});
  EXPECT_TRUE(InputMember(state_, "__cleared").Bool());
  EXPECT_FALSE(Check(qxl_Script_input_check_long_pressed, {"accept"}));
  EXPECT_TRUE(Check(qxl_Script_input_check_long_pressed, {"accept", 0, 1}));
  EXPECT_TRUE(Check(qxl_Script_input_check_long, {"accept"}));
  EXPECT_TRUE(Check(qxl_Script_input_check, {"accept"}));
  // The arguments after the verb are player, delay and predelay. A delay of 1 with no predelay
  // repeats on each held frame, so a false here can only come from the silence.
  EXPECT_FALSE(Check(qxl_Script_input_check_repeat, {"accept", 0, 1, 0}));
  EXPECT_FALSE(Check(qxl_Script_input_any_pressed, {}));
  EXPECT_TRUE(g_inputCalls.empty());  // the devices are not even asked

  Frame("accept", 1);
  // The new frame has reset the flag without another call.
  EXPECT_FALSE(InputMember(state_, "__cleared").Bool());
  EXPECT_TRUE(Check(qxl_Script_input_check_repeat, {"accept", 0, 1, 0}));
  // With no argument the flag takes undefined, which reads as false.
  Call(qxl_Script_input_clear_momentary, {true});
  Call(qxl_Script_input_clear_momentary, {});
  EXPECT_TRUE(InputMember(state_, "__cleared").IsUndefined());
  EXPECT_TRUE(Check(qxl_Script_input_check_repeat, {"accept", 0, 1, 0}));
}

TEST_F(VerbChecksTest, OfTheSevenPressChecksOnlyTheHeldAndLongReleasedOnesIgnoreTheSilence) {
  // The flag and time members are written by hand, so each check is tried without playing out the
  // presses that would set them. The script, its two members and its answer under silence must
  // stay together in a row.
  const struct {
    ScriptFunction script;
    const char* flag;
    const char* time;
    bool ignoresSilence;
  } checks[] = {
      {&qxl_Script_input_check_double_pressed, "__double_press", "__double_press_time", false},
      {&qxl_Script_input_check_double_released, "__double_release", "__double_release_time", false},
      {&qxl_Script_input_check_double, "__double_held", "__double_held_time", true},
      {&qxl_Script_input_check_long_pressed, "__long_press", "__long_press_time", false},
      {&qxl_Script_input_check_long_released, "__long_release", "__long_release_time", true},
      {&qxl_Script_input_check_long, "__long_held", "__long_held_time", true},
      {&qxl_Script_input_check_quick_pressed, "__quick_press", "__quick_press_time", false},
  };
  for (const auto& c : checks) {
    // Starts each pass with a left that answers false, so that a true below comes from the two
    // members set next.
    Renew("left");
    EXPECT_FALSE(Check(c.script, {"left"})) << c.flag;
    SetField("left", c.flag, true);
    // Two frames back: a buffer of 2 reaches it and a buffer of 1 does not. Without a buffer the
    // flag alone decides, and the age of the time plays no part.
    SetField("left", c.time, Time() - 2);
    EXPECT_TRUE(Check(c.script, {"left"})) << c.flag;
    EXPECT_TRUE(Check(c.script, {"left", 0, 2})) << c.flag;
    EXPECT_FALSE(Check(c.script, {"left", 0, 1})) << c.flag;
    Call(qxl_Script_input_clear_momentary, {true});
    EXPECT_EQ(Check(c.script, {"left"}), c.ignoresSilence) << c.flag;
    EXPECT_TRUE(Check(c.script, {"left", 0, 2})) << c.flag;
    Call(qxl_Script_input_clear_momentary, {false});
    // The flag and the time are still set here, so the false answers show that an inactive verb
    // overrules both, with or without a buffer.
    SetField("left", "__inactive", true);
    EXPECT_FALSE(Check(c.script, {"left"})) << c.flag;
    EXPECT_FALSE(Check(c.script, {"left", 0, 2})) << c.flag;
  }
}

TEST_F(VerbChecksTest, AHeldVerbRepeatsAfterThePredelayAndThenEveryDelay) {
  Frame("accept", 1);  // P = 101
  std::string repeats;
  // Pass k asks on frame 101 + k, so a character's position in the string is the number of frames
  // since the press. The first pass adds no frame because the press has already been made.
  for (int32_t k = 0; k <= 32; ++k) {
    if (k > 0) Frame("accept", 1);
    repeats += Check(qxl_Script_input_check_repeat, {"accept"}) ? "R" : "-";
  }
  // P .. P+19 no, P+20 yes, P+21 .. P+25 no, P+26 yes, P+32 yes.
  EXPECT_EQ(repeats, "--------------------R-----R-----R");
  // Still the last frame of the loop, P+32: undefined for player, delay and predelay gives the
  // same answer as leaving them out.
  EXPECT_TRUE(Check(qxl_Script_input_check_repeat, {"accept", CValue(), CValue(), CValue()}));
  // Even with settings that would repeat on each held frame, a verb that was let go does not
  // repeat.
  Frame("accept", 0);
  EXPECT_FALSE(Check(qxl_Script_input_check_repeat, {"accept", 0, 1, 0}));
  // A predelay of 0 repeats on the press itself.
  Frame("accept", 1);
  EXPECT_TRUE(Check(qxl_Script_input_check_repeat, {"accept", 0, 3, 0}));
  Call(qxl_Script_input_verb_consume, {"accept"});
  EXPECT_FALSE(Check(qxl_Script_input_check_repeat, {"accept", 0, 3, 0}));
  // One verb only: an array is looked up by its text.
  EXPECT_EQ(ErrorOf(qxl_Script_input_check_repeat, {Array({"accept"})}), NotRecognised("[ \"accept\" ]"));
}

TEST_F(VerbChecksTest, TheMostRecentPressAmongHeldVerbsWinsAndTheEarlierElementOnATie) {
  // With no verb held there is no name to give, and the answer is undefined.
  EXPECT_TRUE(Call(qxl_Script_input_check_press_most_recent, {}).IsUndefined());
  // Left and right share the press time 101. Cancel and the chord follow at 102, while left and
  // right stay held and keep their older time.
  Frame({{"left", CValue(1)}, {"right", CValue(1)}});
  Frame({{"left", CValue(1)}, {"right", CValue(1)}, {"cancel", CValue(1)}, {kInputTestChord, CValue(1)}});
  // With the times 101 and 102 the answers follow: cancel beats left and right, the chord beats
  // left once it is named, and accept drops out because it is not held.
  const struct {
    const char* what;
    CValue verbs;
    const char* answer;
  } cases[] = {
      {"every basic verb", CValue(), "cancel"},
      {"a lone name stands for every basic verb", "left", "cancel"},
      {"a tie goes to the earlier element", Array({"right", "left"}), "right"},
      {"the other order", Array({"left", "right"}), "left"},
      {"a chord by name", Array({"left", kInputTestChord}), "both"},
      {"only held verbs", Array({"accept", "left"}), "left"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InputText(Call(qxl_Script_input_check_press_most_recent, {c.verbs})), c.answer) << c.what;
  // Without cancel only the tie of left and right at 101 remains, and left wins it as the earlier
  // basic verb.
  Call(qxl_Script_input_verb_consume, {"cancel"});
  EXPECT_EQ(InputText(Call(qxl_Script_input_check_press_most_recent, {})), "left");
  // The held left does not end the search, since a later element could have been pressed more
  // recently. That is why nope is still reached and refused.
  EXPECT_EQ(ErrorOf(qxl_Script_input_check_press_most_recent, {Array({"left", "nope"})}), NotRecognised("nope"));
}

TEST_F(VerbChecksTest, AnyPressedAsksEverySourceUnlessSilenced) {
  InputLib_Hooks.sourceDetectInput = &qxl_Script_verb_checks_test_detect;
  g_inputCalls.clear();
  EXPECT_TRUE(Check(qxl_Script_input_any_pressed, {"ignored"}));
  // Exactly one call, for -3 and player 0: the argument passed by the script's caller does not get
  // through.
  EXPECT_EQ(g_inputCalls, std::vector<std::string>{"detect -3 0"});
  // With no detection installed the script raises an error rather than answering false.
  InputLib_Hooks.sourceDetectInput = nullptr;
  EXPECT_EQ(ErrorOf(qxl_Script_input_any_pressed), "input_source_detect_input is not available in this build");
}

TEST_F(VerbChecksTest, ThePlayerIndexIsCheckedFirstAndCutToAWholeNumber) {
  // Only player 1 gets the press, so the last checks of this test can tell which player was asked.
  Frame({{"accept", CValue(1)}}, 1);
  const ScriptFunction scripts[] = {
      &qxl_Script_input_check,
      &qxl_Script_input_check_pressed,
      &qxl_Script_input_check_released,
      &qxl_Script_input_check_repeat,
      &qxl_Script_input_check_press_most_recent,
      &qxl_Script_input_held_time,
      &qxl_Script_input_held_time_released,
      &qxl_Script_input_check_double,
      &qxl_Script_input_check_long,
      &qxl_Script_input_check_quick_pressed,
      &qxl_Script_input_value,
      &qxl_Script_input_max_value,
      &qxl_Script_input_is_analogue,
      &qxl_Script_input_verb_consume,
      &qxl_Script_input_verb_set,
  };
  for (ScriptFunction script : scripts) {
    // The verb set's player index is its third argument.
    const bool set = script == &qxl_Script_input_verb_set;
    const auto Args = [&](const CValue& verb, const CValue& player) {
      return set ? std::vector<CValue>{verb, 1, player} : std::vector<CValue>{verb, player};
    };
    // The verb is wrong as well. Getting the player's message shows that the index is looked at
    // before the verb.
    EXPECT_EQ(ErrorOf(script, Args("nope", 4)), kTooLarge);
    EXPECT_EQ(ErrorOf(script, Args("nope", -1)), "Input 1.0.0:\nInvalid player index provided (-1)\n ");
    // As a verb -3 can stand for every basic verb, but as a player it is refused like -1. The
    // consume script is left out of this check.
    if (script != &qxl_Script_input_verb_consume) {
      EXPECT_EQ(ErrorOf(script, Args("nope", -3)), "Input 1.0.0:\nInvalid player index provided (-3)\n ");
    }
  }
  // 1.7 becomes player 1, who has the press. The undefined in the next check does not lead to
  // player 1, so it finds nothing.
  EXPECT_TRUE(Check(qxl_Script_input_check_pressed, {"accept", 1.7}));
  EXPECT_FALSE(Check(qxl_Script_input_check_pressed, {"accept", CValue()}));
  EXPECT_EQ(Call(qxl_Script_input_held_time, {"accept", 1.2}).Real(), 0);
}

TEST_F(VerbChecksTest, AVerbArrayNestedTooDeepIsRefusedEvenWhenItHoldsItself) {
  Frame({{"accept", CValue(1)}});
  CValue deep = Array({"accept"});
  // Starts from one array and wraps it 31 times, which makes 32, the deepest nesting still
  // accepted. One more wrap gives the 33 that the scripts refuse.
  for (int32_t i = 1; i < 32; ++i) deep = Array({deep});
  EXPECT_TRUE(Check(qxl_Script_input_check, {deep}));  // 32 arrays deep
  const CValue deeper = Array({deep});
  for (ScriptFunction script : {&qxl_Script_input_check, &qxl_Script_input_check_long, &qxl_Script_input_value,
                                &qxl_Script_input_is_analogue, &qxl_Script_input_verb_consume})
    EXPECT_EQ(ErrorOf(script, {deeper}), NotRecognised("[ \"accept\" ]"));  // the array past the limit

  CValue loop = Array({"cancel"});
  // Replaces cancel with the array itself, so no verb is ever reached and only the depth limit
  // ends the search.
  loop[0] = loop;
  // Only the start of the message is compared, as the text of an array that holds itself is not
  // pinned down here.
  for (ScriptFunction script :
       {&qxl_Script_input_check, &qxl_Script_input_check_pressed, &qxl_Script_input_value, &qxl_Script_input_max_value,
        &qxl_Script_input_is_analogue, &qxl_Script_input_verb_consume, &qxl_Script_input_check_double})
    EXPECT_EQ(ErrorOf(script, {loop}).rfind("Input 1.0.0:\nVerb not recognised (", 0), 0u);
  loop[0] = 0;  // the counted cycle would outlive the test
}

TEST_F(VerbChecksTest, VerbsThatAreNoStringsAreLookedUpByTheirText) {
  Frame({{"accept", CValue(1)}});
  EXPECT_EQ(ErrorOf(qxl_Script_input_check, {7}), NotRecognised("7"));
  // An undefined verb is not taken as a default here, unlike in the check for the most recent
  // press.
  EXPECT_EQ(ErrorOf(qxl_Script_input_check, {CValue()}), NotRecognised("undefined"));
  EXPECT_EQ(ErrorOf(qxl_Script_input_check, {CValue::NewStruct()}), NotRecognised("{  }"));
}

}  // namespace

}  // namespace verb_checks_test
