// The accessibility aids through their public switches and sets, over
// frames: the momentary toggle and the cooldown, and the basic-verb checks
// of the per-verb functions.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace accessibility_test {

namespace {

// Checks the two accessibility aids, each of which acts on a verb only when its global switch is
// on and the verb is in its set. Tests change both through the public functions, feed raw values
// with Frame, which moves time on by one, and read the verb's edges or value afterwards. The last
// test covers what the setters and getters refuse; its expected messages begin with this prefix.
const char* const kHead = "Input 1.0.0:\n";

class AccessibilityTest : public InputVerbsTest {
 protected:
  // The press, hold and release of a verb this frame, as words.
  std::string Edges(const char* verb) const {
    std::string out;
    for (const char* field : {"__press", "__held", "__release"}) {
      if (!Field(verb, field).Bool()) continue;
      out += out.empty() ? "" : " ";
      // Adding 2 skips the leading underscores, so "__press" is written as "press". The words keep
      // the order of the list above.
      out += field + 2;
    }
    return out;
  }
  static bool ToggleOf(const char* verb) { return Call(qxl_Script_input_accessibility_verb_toggle_get, {verb}).Bool(); }
  static bool CooldownOf(const char* verb) {
    return Call(qxl_Script_input_accessibility_verb_cooldown_get, {verb}).Bool();
  }
};

TEST_F(AccessibilityTest, BothAidsStartOffForEveryVerb) {
  EXPECT_FALSE(Call(qxl_Script_input_accessibility_global_toggle_get).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_accessibility_global_cooldown_get).Bool());
  for (const char* verb : kInputTestVerbs) {
    EXPECT_FALSE(ToggleOf(verb)) << verb;
    EXPECT_FALSE(CooldownOf(verb)) << verb;
  }
  // The switches keep what they are given, unconverted.
  Call(qxl_Script_input_accessibility_global_cooldown_set, {"yes"});
  EXPECT_EQ(InputText(Call(qxl_Script_input_accessibility_global_cooldown_get)), "yes");
  Call(qxl_Script_input_accessibility_global_toggle_set, {});
  // Calling the setter with no argument stores undefined; it neither keeps the old value nor turns
  // it into false.
  EXPECT_TRUE(Call(qxl_Script_input_accessibility_global_toggle_get).IsUndefined());
}

TEST_F(AccessibilityTest, TheToggleLatchesAHoldUntilTheNextPressOnceItsSwitchIsOn) {
  SetTime(50);
  Call(qxl_Script_input_accessibility_verb_toggle_set, {"accept", true});
  EXPECT_TRUE(ToggleOf("accept"));
  // In the set but switched off: the input as it comes.
  Frame("accept", 1);
  Frame("accept", 0);
  // The verb follows its input down at once, so membership in the set does nothing without the
  // global switch.
  EXPECT_EQ(Events("accept"), "release");

  Call(qxl_Script_input_accessibility_global_toggle_set, {true});
  const struct {
    double value;
    const char* events;
  } frames[] = {
      {0, ""},  // the latch starts false
      {1, "press held"}, {0, "held"},         {0, "held"}, {1, "release"}, {1, ""},
      {0, ""},           {0.05, ""},          {0.1, ""},  // 0.1 is not above 0.1
      {0.2, ""},                                          // nor is 0.1 below it
      {0, ""},           {0.2, "press held"},
  };
  // The latch flips only when one frame is below 0.1 and the next is above it. Going 0 to 1 turns
  // it on, the return to 0 leaves it on, and the next 0 to 1 turns it off. The climb 0.05, 0.1,
  // 0.2 flips nothing, since no single step crosses the threshold; 0 to 0.2 does.
  for (const auto& frame : frames) {
    Frame("accept", frame.value);
    EXPECT_EQ(Edges("accept"), frame.events) << Time() << " value " << frame.value;
  }
  // Other verbs are untouched.
  Frame({{"cancel", CValue(1)}});
  Frame();
  // The switch is on but "cancel" is not in the set, so it is released as soon as its input stops.
  EXPECT_EQ(Events("cancel"), "release");
}

TEST_F(AccessibilityTest, TheCooldownHoldsAVerbAtZeroForHalfASecondAfterItsRelease) {
  // At 60 frames a second the half-second cooldown is 30 frames, which the expected string below
  // relies on.
  Room_Hooks.gameClockGetFPS = [] { return 60.0; };
  Call(qxl_Script_input_accessibility_global_cooldown_set, {true});
  Call(qxl_Script_input_accessibility_verb_cooldown_set, {"accept", 1});
  SetTime(98);
  Frame("accept", 1);  // 99: never released before
  EXPECT_EQ(Events("accept"), "press held");
  Frame("accept", 0);  // 100: released
  std::string values;
  // Runs frames 101 to 131. The release was at 100, so frame 129 is 29 frames later and still held
  // at zero, while 130 is 30 frames later and passes.
  while (Time() < 131) {
    Frame("accept", 1);
    values += Field("accept", "__value").Real() > 0 ? "1" : "0";
  }
  // 101..129 read 0, 130 and 131 the input.
  EXPECT_EQ(values, std::string(29, '0') + "11");
}

TEST_F(AccessibilityTest, TheSettersTakeBasicVerbsOnlyAndStopAtTheFirstRefusedOne) {
  // Both setters must follow the same rules, so the whole body runs once for each, with In reading
  // the matching set.
  for (ScriptFunction set :
       {&qxl_Script_input_accessibility_verb_toggle_set, &qxl_Script_input_accessibility_verb_cooldown_set}) {
    const bool toggle = set == &qxl_Script_input_accessibility_verb_toggle_set;
    const auto In = [&](const char* verb) { return toggle ? ToggleOf(verb) : CooldownOf(verb); };
    EXPECT_EQ(ErrorOf(set, {Array({"accept", kInputTestChord, "left"}), true}),
              std::string(kHead) + "\"both\" is a chord verb. Verbs passed to this function must be basic verb\n ");
    // The list is applied in order and not undone: "accept" stays added, although the call failed
    // at the chord before it reached "left".
    EXPECT_TRUE(In("accept"));
    EXPECT_FALSE(In("left"));
    EXPECT_EQ(ErrorOf(set, {"x", true}), std::string(kHead) + "Verb \"x\" not recognised\n ");

    const struct {
      CValue state;
      bool in;
    } states[] = {{0.4, false}, {0.6, true}, {CValue(), false}, {CValue::Int64(1), true}, {false, false}};
    // The states alternate between off and on, so from the second one each has to reverse the
    // result before it. "right" sits in a nested array and must follow "cancel".
    for (const auto& s : states) {
      Call(set, {Array({"cancel", Array({"right"})}), s.state});
      EXPECT_EQ(In("cancel"), s.in) << InputText(s.state);
      EXPECT_EQ(In("right"), s.in) << InputText(s.state);
    }
    // Removing what is not there is harmless.
    EXPECT_EQ(ErrorOf(set, {"left", false}), "(no error)");

    CValue deep = Array({"left"});
    // Wraps the first array 32 more times, making 33 levels. The setter gives up with the
    // innermost array still unopened, which is why the message shows [ "left" ] and not the bare
    // name.
    for (int32_t i = 1; i < 33; ++i) deep = Array({deep});
    EXPECT_EQ(ErrorOf(set, {deep, true}), std::string(kHead) + "Verb not recognised ([ \"left\" ])\n ");
    EXPECT_FALSE(In("left"));
  }
  for (ScriptFunction get :
       {&qxl_Script_input_accessibility_verb_toggle_get, &qxl_Script_input_accessibility_verb_cooldown_get}) {
    EXPECT_EQ(ErrorOf(get, {kInputTestChord}),
              std::string(kHead) + "\"both\" is a chord verb. Verbs passed to this function must be basic verb\n ");
    EXPECT_EQ(ErrorOf(get, {"x"}), std::string(kHead) + "Verb \"x\" not recognised\n ");
    // Unlike the setters, the getters take a single name: an array is treated as an unknown verb
    // even when it holds a valid one.
    EXPECT_EQ(ErrorOf(get, {Array({"accept"})}), std::string(kHead) + "Verb \"[ \"accept\" ]\" not recognised\n ");
  }
}

}  // namespace

}  // namespace accessibility_test
