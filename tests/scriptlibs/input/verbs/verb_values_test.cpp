// Held times, verb values, consumption and forced values over frames, and
// the restart's consumption of every verb through the library's seam.
#include <cmath>
#include <string>
#include <vector>

#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace verb_values_test {

namespace {

// Compares two views of a verb: what the library's scripts answer, and what the state's own fields
// hold. The tests feed values with Frame() and consume, force or silence verbs between frames, so
// a verb that is only hidden can be told from one that is really at rest.
class VerbValuesTest : public InputVerbsTest {
 protected:
  // With the clock at 100 a test's first frame is 101. That is 102 frames from the starting press
  // time of -1, so a first press is not taken for a double.
  void SetUp() override {
    InputVerbsTest::SetUp();
    SetTime(100);
  }
  static double Held(const char* verb) { return Call(qxl_Script_input_held_time, {verb}).Real(); }
  static double Released(const char* verb) { return Call(qxl_Script_input_held_time_released, {verb}).Real(); }
  // "consumed previous_held inactive toggle" as 1s and 0s.
  std::string Consumed(const char* verb, int32_t player = 0) const {
    std::string out;
    for (const char* field : {"__consumed", "__previous_held", "__inactive", "__toggle_state"})
      out += Field(verb, field, player).Bool() ? "1" : "0";
    return out;
  }
};

// The held time is the frame number less the press frame: 0 at 101, 7 at 108. The release at 109
// reports 7, not 8, and for that frame only. A tap of one frame gives 0, so 0 is a real count and
// -1 means none.
TEST_F(VerbValuesTest, HeldTimeCountsFromThePressAndTheReleaseFrameKeepsTheLastCount) {
  const struct {
    double value;
    double held, released;
  } frames[] = {
      {1, 0, -1},   // P = 101
      {1, 1, -1},   //
      {1, 2, -1},   //
      {1, 3, -1},   //
      {1, 4, -1},   //
      {1, 5, -1},   // P+5
      {1, 6, -1},   //
      {1, 7, -1},   // P+7
      {0, -1, 7},   // P+8: released
      {0, -1, -1},  // P+9
      {1, 0, -1},   // pressed
      {0, -1, 0},   // released the next frame
  };
  for (const auto& frame : frames) {
    Frame("accept", frame.value);
    EXPECT_EQ(Held("accept"), frame.held) << Time();
    EXPECT_EQ(Released("accept"), frame.released) << Time();
  }
  // Silenced, the release frame's count is -1; the held time never is silenced.
  Frame("accept", 1);
  Frame("accept", 1);
  Frame("accept", 0);
  Call(qxl_Script_input_clear_momentary, {true});
  EXPECT_EQ(Released("accept"), -1);
  Frame("cancel", 1);
  Frame("cancel", 1);
  Call(qxl_Script_input_clear_momentary, {true});
  EXPECT_EQ(Held("cancel"), 1);
  // Inactive: -1 from both, though the input is down.
  Call(qxl_Script_input_verb_consume, {"cancel"});
  EXPECT_EQ(Held("cancel"), -1);
  Frame("cancel", 0);
  EXPECT_EQ(Released("cancel"), -1);
  // -3 stands for every verb when consuming, but here it is refused like an unknown name.
  EXPECT_EQ(ErrorOf(qxl_Script_input_held_time, {-3}), "Input 1.0.0:\nVerb not recognised (-3)\n ");
}

TEST_F(VerbValuesTest, ValuesAddUpOverArraysAndInactiveVerbsGiveFalse) {
  Frame({{"left", CValue(1)}, {"right", CValue(1)}, {"accept", CValue(0.8), true}});
  const struct {
    const char* what;
    CValue verbs;
    double value;
  } cases[] = {
      {"one verb", "accept", 0.8},
      {"empty array", Array({}), 0},
      {"two held keys", Array({"left", "right"}), 2},
      {"nested, with a verb at rest", Array({"left", Array({"accept", "cancel"})}), 1.8},
  };
  for (const auto& c : cases) {
    // The sum is not clamped: two keys give 2, and the nested array gives 1 + 0.8 + 0 = 1.8. After
    // a single frame the largest value is also the present one, so both scripts must agree.
    EXPECT_DOUBLE_EQ(Call(qxl_Script_input_value, {c.verbs}).Real(), c.value) << c.what;
    EXPECT_DOUBLE_EQ(Call(qxl_Script_input_max_value, {c.verbs}).Real(), c.value) << c.what;
  }
  EXPECT_TRUE(Call(qxl_Script_input_is_analogue, {Array({"left", "accept"})}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_is_analogue, {Array({"left", "right"})}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_is_analogue, {Array({})}).Bool());

  Call(qxl_Script_input_verb_consume, {"left"});
  const CValue inactive = Call(qxl_Script_input_value, {"left"});
  // The kind is checked because false also reads as the number 0. Inside an array, as below, an
  // inactive verb simply adds nothing.
  EXPECT_EQ(inactive.Kind(), VALUE_BOOL);
  EXPECT_FALSE(inactive.Bool());
  EXPECT_EQ(Call(qxl_Script_input_max_value, {"left"}).Kind(), VALUE_BOOL);
  EXPECT_DOUBLE_EQ(Call(qxl_Script_input_value, {Array({"left", "right"})}).Real(), 1);
  // A consumed verb still tells where its value came from.
  Call(qxl_Script_input_verb_consume, {"accept"});
  EXPECT_TRUE(Call(qxl_Script_input_is_analogue, {"accept"}).Bool());
  // No all-verbs form here.
  EXPECT_EQ(ErrorOf(qxl_Script_input_value, {-3}), "Input 1.0.0:\nVerb not recognised (-3)\n ");
}

TEST_F(VerbValuesTest, TheMaxValueIsTheLargestOfTheHoldUntilItsRelease) {
  const struct {
    double value;
    double now, max;
  } frames[] = {{0.8, 0.8, 0.8}, {0.3, 0.3, 0.8}, {0.5, 0.5, 0.8}, {0, 0, 0}, {0.2, 0.2, 0.2}};
  // The rise to 0.5 does not replace 0.8, since the maximum covers the whole hold. The frame at 0
  // drops it, so 0.2 starts the next hold with a maximum of its own.
  for (const auto& frame : frames) {
    Frame({{"left", CValue(frame.value), true}});
    EXPECT_DOUBLE_EQ(Call(qxl_Script_input_value, {"left"}).Real(), frame.now) << Time();
    EXPECT_DOUBLE_EQ(Call(qxl_Script_input_max_value, {"left"}).Real(), frame.max) << Time();
  }
}

TEST_F(VerbValuesTest, AVerbConsumedWhileHeldStaysSilentUntilItIsPressedAfresh) {
  Frame("accept", 1);  // 101
  Frame("accept", 1);
  Call(qxl_Script_input_verb_consume, {"accept"});
  // Read before another frame runs, so these flags are the work of the consuming call itself and
  // not of a tick.
  EXPECT_EQ(Consumed("accept"), "1110");
  // At once: this frame's hold is gone.
  EXPECT_FALSE(Call(qxl_Script_input_check, {"accept"}).Bool());
  const struct {
    double value;
    const char* events;  // as the state keeps them
  } frames[] = {
      {1, "held inactive"},                  // 103: no press, though held
      {1, "held inactive"},                  // 104
      {0, "release inactive"},               // 105: a release, hidden
      {0, "inactive"},                       // 106
      {1, "press held double double_held"},  // 107: fresh press, seen at once
  };
  for (const auto& frame : frames) {
    // The input has to go up, as it does at 105, before a press can be seen again; until then
    // events are recorded but hidden. 107 - 101 = 6 makes the fresh press a double, so consuming
    // leaves the old press time in place.
    Frame("accept", frame.value);
    EXPECT_EQ(Events("accept"), frame.events) << Time();
    const bool seen = Time() == 107;
    EXPECT_EQ(Call(qxl_Script_input_check_pressed, {"accept"}).Bool(), seen) << Time();
    EXPECT_EQ(Call(qxl_Script_input_check, {"accept"}).Bool(), seen) << Time();
    EXPECT_FALSE(Call(qxl_Script_input_check_released, {"accept"}).Bool()) << Time();
    EXPECT_EQ(Call(qxl_Script_input_value, {"accept"}).Real(), seen ? 1 : 0) << Time();
  }
  EXPECT_EQ(Consumed("accept"), "0100");

  // Consuming an idle verb makes a release nobody sees, which still moves
  // the release time (and with it a cooldown).
  Frame("cancel", 0);
  // Consuming sets the previous-held flag even on an idle verb, so the next frame at 0 looks like
  // the end of a hold.
  Call(qxl_Script_input_verb_consume, {"cancel"});
  Frame("cancel", 0);
  EXPECT_EQ(Events("cancel"), "release inactive");
  EXPECT_EQ(Field("cancel", "__release_time").Real(), Time());
  Frame("cancel", 1);
  EXPECT_EQ(Events("cancel"), "press held");
}

TEST_F(VerbValuesTest, ConsumingReachesEveryVerbOfEveryPlayerOrStopsAtAnUnknownOne) {
  // One toggle is switched on beforehand, so that the last 0 of 1110 shows consuming turns it off.
  CallBuiltin("variable_struct_set", {Verb("accept", 2), CValue("__toggle_state"), CValue(true)});
  // The first -3 stands for every verb, the second for every player.
  Call(qxl_Script_input_verb_consume, {-3, -3});
  for (int32_t p = 0; p < 4; ++p) {
    for (const char* verb : kInputTestVerbs) EXPECT_EQ(Consumed(verb, p), "1110") << verb << " " << p;
    EXPECT_EQ(Consumed(kInputTestChord, p), "1110") << p;
  }

  const struct {
    const char* what;
    std::vector<CValue> args;
    const char* error;
    const char* consumed;  // accept, cancel, left, right of player 0, then accept of player 1
  } cases[] = {
      {"every player, unknown verb", {"nope", -3}, "Input 1.0.0:\nVerb not recognised (nope)\n ", "0000 0"},
      {"array stops at the unknown one",
       {Array({"left", "nope", "right"})},
       "Input 1.0.0:\nVerb not recognised (nope)\n ",
       "0010 0"},
      {"every verb of player 1", {-3, 1}, "(no error)", "0000 1"},
      {"one verb, default player", {"cancel", CValue()}, "(no error)", "0100 0"},
  };
  for (const auto& c : cases) {
    for (int32_t p = 0; p < 2; ++p)
      for (const char* verb : kInputTestVerbs) Renew(verb, p);
    // An unknown name ends the call where it stands: left, earlier in the array, stays consumed,
    // and right, after it, is not reached. An undefined player argument means player 0.
    EXPECT_EQ(ErrorOf(qxl_Script_input_verb_consume, c.args), c.error) << c.what;
    std::string consumed;
    for (const char* verb : kInputTestVerbs) consumed += Field(verb, "__consumed").Bool() ? "1" : "0";
    consumed += Field("accept", "__consumed", 1).Bool() ? " 1" : " 0";
    EXPECT_EQ(consumed, c.consumed) << c.what;
  }
}

TEST_F(VerbValuesTest, TheRestartConsumesEveryVerbThroughTheRegisteredSeamEntry) {
  // The two entries are compared first, so a wrong registration shows up apart from a wrong effect
  // of the restart.
  EXPECT_EQ(savedHooks_.verbConsume, &qxl_Script_input_verb_consume);
  EXPECT_EQ(savedHooks_.classVerbState, &qxl_id___input_class_verb_state);
  Frame({{"left", CValue(1)}}, 3);
  Run(qxl_Script___input_clear_all);
  EXPECT_TRUE(InputMember(state_, "__cleared").Bool());
  EXPECT_EQ(Consumed("left", 3), "1110");
  EXPECT_EQ(Consumed(kInputTestChord, 0), "1110");
}

TEST_F(VerbValuesTest, AForcedValueIsClampedAndSeenForExactlyOneFrame) {
  const struct {
    CValue value;
    double stored;
  } cases[] = {{2, 1}, {-0.5, 0}, {0.25, 0.25}, {CValue(true), 1}, {"0.5", 0.5}, {std::nan(""), 0}};
  // Values are brought into 0 to 1 as they are stored: 2 becomes 1 and -0.5 becomes 0. A bool and
  // numeric text are converted, and not-a-number ends as 0. The analogue flag is true when the
  // call leaves it out.
  for (const auto& c : cases) {
    Call(qxl_Script_input_verb_set, {"left", c.value});
    EXPECT_EQ(Field("left", "__force_value").Real(), c.stored) << InputText(c.value);
    EXPECT_TRUE(Field("left", "__force_analogue").Bool()) << InputText(c.value);
  }
  Call(qxl_Script_input_verb_set, {"right", 1, 2, false});
  EXPECT_FALSE(Field("right", "__force_analogue", 2).Bool());
  // The flag must be stored as false and not just be missing.
  EXPECT_FALSE(Field("right", "__force_analogue", 2).IsUndefined());
  EXPECT_TRUE(Field("right", "__force_value").IsUndefined());
  // Unknown verbs, arrays and -3 are quietly ignored.
  for (const CValue& verb : {CValue("nope"), Array({"left"}), CValue(-3)})
    EXPECT_EQ(ErrorOf(qxl_Script_input_verb_set, {verb, 1}), "(no error)") << InputText(verb);

  // The frame's sources take it once: a press, then a release.
  Call(qxl_Script_input_verb_set, {"accept", 1});
  // Setting only stores the value; the present frame does not change, and the next one takes it
  // up.
  EXPECT_FALSE(Call(qxl_Script_input_check, {"accept"}).Bool());
  Frame();
  EXPECT_EQ(Events("accept"), "press held quick");  // analogue, from 0 to the top at once
  EXPECT_TRUE(Call(qxl_Script_input_is_analogue, {"accept"}).Bool());
  EXPECT_TRUE(Field("accept", "__force_value").IsUndefined());
  // The forced value went back to undefined when it was taken, so this empty frame reads 0 and the
  // verb releases.
  Frame();
  EXPECT_EQ(Events("accept"), "release");
}

}  // namespace

}  // namespace verb_values_test
