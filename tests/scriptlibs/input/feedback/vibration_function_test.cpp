// The public rumble functions over real players holding real pad records
// (player 0 slot 0, player 1 slot 1), frame by frame through the players'
// vibration update: what each start plays, the index checks, the pause,
// the strength and the stop.
#include <string>
#include <vector>

#include "engine/sequence/AnimCurve.h"
#include "scriptlibs/input/feedback/InputVibration.h"
#include "tests/scriptlibs/input/feedback/feedback_fixture.h"

namespace vibration_function_test {

// Plays the public vibration functions the way a game would and reads back what reaches the pads.
// A start function puts an event in the player's queue; Frame then runs one vibration update and
// reports the levels the pad record received, and Frames repeats that until the queue is empty.
// Curves can be passed by struct or by index, and CurveIndex gets the index from a struct. Player
// state carries over between the calls of one test, so the order of starts, pauses and frames
// matters.
double CurveIndex(const CValue& curve) { return static_cast<CAnimCurve*>(curve.Obj())->index; }

bool Says(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class VibrationFunctionTest : public InputFeedbackTest {
 protected:
  void SetUp() override {
    InputFeedbackTest::SetUp();
    // Players 0 and 1 get a pad each, so that a test can play on one and check that the other
    // stayed quiet. Frame works only for these two, since it indexes pads_ by player.
    pads_[0] = GivePad(0, 0);
    pads_[1] = GivePad(1, 1);
  }

  CValue Queue(int32_t player) const { return InputMember(Player(player), "__vibration_event_array"); }
  // What one vibration update of the player handed its pad: "left,right",
  // one level when both are equal, "-" when nothing came.
  std::string Frame(int32_t player) {
    // Cleared first, because the left and right levels stay on the record from earlier frames.
    // Only a flag set again by this update shows that the levels are new, and otherwise the answer
    // is "-".
    Set(pads_[player], "__vibration_received_this_frame", CValue(false));
    CallOn(Player(player), var___tick_vibration);
    if (!InputMember(pads_[player], "__vibration_received_this_frame").Bool()) return "-";
    const std::string left = InputLevel(InputMember(pads_[player], "__vibration_left").Real());
    const std::string right = InputLevel(InputMember(pads_[player], "__vibration_right").Real());
    return left == right ? left : left + "," + right;
  }
  // Frames until the player's events are gone, and one more; runs of one
  // output as "output xN".
  std::string Frames(int32_t player) {
    std::vector<std::string> frames;
    // The queue is looked at before each frame, so the frame in which the last event ends is still
    // included. The limit of 500 keeps an event that never ends from hanging the test.
    for (int32_t n = 0; n < 500 && Queue(player).Length() > 0; ++n) frames.push_back(Frame(player));
    // The extra frame shows what the pad is told once nothing plays, which is the closing "0" in
    // the expected texts.
    frames.push_back(Frame(player));
    std::string text;
    for (size_t i = 0; i < frames.size();) {
      // run moves to the first frame that differs, so run - i is the length of the stretch: sixty
      // frames of 0.5 and the closing one become "0.5 x60, 0". It always passes i itself, so the
      // outer loop advances.
      size_t run = i;
      while (run < frames.size() && frames[run] == frames[i]) ++run;
      text += (text.empty() ? "" : ", ") + frames[i] + (run - i > 1 ? " x" + std::to_string(run - i) : "");
      i = run;
    }
    return text;
  }

  CValue pads_[2];
};

TEST_F(VibrationFunctionTest, EachStartBringsItsArgumentsIntoRangeAndPlaysOnItsPlayer) {
  const CValue rising = NewCurve({{{0, 0}, {1, 1}}});
  const double index = CurveIndex(rising);
  struct Case {
    const char* what;
    ScriptFunction script;
    std::vector<CValue> args;
    int32_t player;
    const char* played;
  };
  const CValue u;  // undefined: the default
  // Out-of-range numbers are pulled in, not refused. Strength 2 and pan -3 play as 1 and -1, which
  // is "1,0", and a duration of -10 still sounds for one frame. The rising curve over 2 frames is
  // read at 0.5 and then 1. In the last row attack, decay and sustain take one frame each at level
  // 1, giving "1 x3", and the silent release and the closing frame give "0 x2".
  const Case cases[] = {
      {"strength 1, pan -1, duration 0", &qxl_Script_input_vibrate_constant, {2, -3, -10}, 0, "1,0, 0"},
      {"player 1, 60 frames", &qxl_Script_input_vibrate_constant, {0.5, 0, 60, 1}, 1, "0.5 x60, 0"},
      {"an undefined player is 0", &qxl_Script_input_vibrate_constant, {0.5, 0, 2, u, u}, 0, "0.5 x2, 0"},
      {"strength 1, pan 1, repeats 1, duration 0", &qxl_Script_input_vibrate_pulse, {2, 5, 1, -4}, 0, "0,0.5, 0"},
      {"a curve by index, on the left", &qxl_Script_input_vibrate_curve, {1, index, -1, 2}, 0, "0.5,0, 1,0, 0"},
      {"a curve by struct", &qxl_Script_input_vibrate_curve, {0.5, rising, 0, 2, 1}, 1, "0.25, 0.5, 0"},
      // The release's one step is silent, so the envelope ends on a 0.
      {"sustain level 1, every phase 0", &qxl_Script_input_vibrate_adsr, {3, 2, 0, -1, -1, -1, -1}, 0, "1 x3, 0 x2"},
  };
  for (const Case& c : cases) {
    Call(c.script, c.args);
    // Asserted rather than expected, since playing frames means nothing if the start did not queue
    // exactly one event on the right player.
    ASSERT_EQ(Queue(c.player).Length(), 1) << c.what;
    EXPECT_EQ(Frames(c.player), c.played) << c.what;
    EXPECT_EQ(Queue(1 - c.player).Length(), 0) << c.what;
  }
}

TEST_F(VibrationFunctionTest, TheIndexIsCheckedFirstAndMinusThreeOnlyPauses) {
  ExpectErrors({
      {&qxl_Script_input_vibrate_constant, {1, 0, 10, 4}, TooLarge(4)},
      {&qxl_Script_input_vibrate_constant, {1, 0, 10, -1}, Invalid(-1)},
      // The index comes before the numbers, so a bad number never gets that far.
      {&qxl_Script_input_vibrate_pulse, {"loud", 0, 1, 10, 4}, TooLarge(4)},
      {&qxl_Script_input_vibrate_adsr, {1, 1, 0, 1, 1, 1, 1, -1}, Invalid(-1)},
      {&qxl_Script_input_vibrate_set_strength, {0.5, -3}, Invalid(-3)},
      {&qxl_Script_input_vibrate_stop, {-3}, Invalid(-3)},
      {&qxl_Script_input_vibrate_get_pause, {4}, TooLarge(4)},
  });
  // A refused call must leave no trace: no event is queued for any player, and the strength of 0.5
  // sent to -3 has not reached anyone, so all still answer 1.
  for (int32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(Queue(p).Length(), 0);
    EXPECT_EQ(Call(&qxl_Script_input_vibrate_get_strength, {p}).Real(), 1);
  }

  // Setting the pause is the one call here that takes -3, and it reaches all four players,
  // including those without a pad.
  Call(&qxl_Script_input_vibrate_set_pause, {true, -3});
  for (int32_t p = 0; p < 4; ++p) EXPECT_TRUE(Call(&qxl_Script_input_vibrate_get_pause, {p}).Bool()) << p;
}

TEST_F(VibrationFunctionTest, APauseDropsAndHoldsUnforcedEventsWhileForcedOnesPlay) {
  Call(&qxl_Script_input_vibrate_constant, {1, 0, 3});
  EXPECT_EQ(Frame(0), "1");
  Call(&qxl_Script_input_vibrate_set_pause, {true});
  EXPECT_EQ(Traced(&qxl_Script_input_vibrate_pulse, {1, 0, 2, 30}),
            "Input: Warning! New vibration event ignored, player 0 vibration is paused\n");
  EXPECT_EQ(Queue(0).Length(), 1) << "the unforced pulse is dropped";
  Call(&qxl_Script_input_vibrate_constant, {0.25, 0, 2, 0, true});
  // The held constant would add 1 to this frame, so 0.25 alone shows that it is left out while
  // paused.
  EXPECT_EQ(Frame(0), "0.25");
  EXPECT_EQ(Frame(0), "0.25") << "the forced event plays; the held one adds nothing";
  EXPECT_EQ(Frame(0), "0") << "a pause without forced events silences the motors";
  Call(&qxl_Script_input_vibrate_set_pause, {false});
  // The constant had 3 frames and played one before the pause. Three paused frames went by without
  // using up its time, so two are left.
  EXPECT_EQ(Frames(0), "1 x2, 0") << "the held event goes on where it stood";

  // Any true value pauses, and is kept as given.
  Call(&qxl_Script_input_vibrate_set_pause, {1});
  const CValue paused = Call(&qxl_Script_input_vibrate_get_pause);
  // The kind is checked as well as the value, because a real 1 and a bool true would both read as
  // 1.
  EXPECT_EQ(paused.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(paused.Real(), 1);
  EXPECT_TRUE(Says(Traced(&qxl_Script_input_vibrate_constant, {1, 0, 3}), "vibration is paused"));
}

TEST_F(VibrationFunctionTest, TheStrengthIsClampedAndScalesTheUnclampedSum) {
  Call(&qxl_Script_input_vibrate_set_strength, {1.7});
  EXPECT_EQ(Call(&qxl_Script_input_vibrate_get_strength).Real(), 1);
  Call(&qxl_Script_input_vibrate_set_strength, {-2, 1});
  EXPECT_EQ(Call(&qxl_Script_input_vibrate_get_strength, {1}).Real(), 0);

  Call(&qxl_Script_input_vibrate_set_strength, {1});
  Call(&qxl_Script_input_vibrate_constant, {0.8, 0, 3});
  Call(&qxl_Script_input_vibrate_constant, {0.8, 0, 3});
  // The sum 0.8 + 0.8 goes out as 1.6. Were it cut to 1 before the strength applies, the next
  // frame at strength 0.5 would give 0.5 and not 0.8.
  EXPECT_EQ(Frame(0), "1.6") << "two events add up past 1";
  Call(&qxl_Script_input_vibrate_set_strength, {0.5});
  EXPECT_EQ(Frame(0), "0.8") << "a new strength counts from the next frame";
}

TEST_F(VibrationFunctionTest, AStopRemovesForcedEventsTooAndTheNextUpdateSendsZero) {
  Call(&qxl_Script_input_vibrate_constant, {0.5, 0, 10});
  Call(&qxl_Script_input_vibrate_pulse, {0.5, 0, 1, 10, 0, true});
  // Makes sure the motors are sounding first, so that the zero after the stop is the stop's doing.
  EXPECT_NE(Frame(0), "0");
  Call(&qxl_Script_input_vibrate_stop);
  EXPECT_EQ(Queue(0).Length(), 0);
  // The answer is "0" and not "-": the update hands the pad a zero even with an empty queue, and
  // that is what turns the motors off.
  EXPECT_EQ(Frame(0), "0");
}

TEST_F(VibrationFunctionTest, AMissingCurveIsAnErrorAndTheEventKeepsTheCurveStruct) {
  EXPECT_EQ(ErrorOf(&qxl_Script_input_vibrate_curve, {1, 7, 0, 10}), Error("Animation curve doesn't exist (7)"));
  EXPECT_EQ(Queue(0).Length(), 0);
  const CValue curve = NewCurve({{{0, 1}, {1, 1}}});
  Call(&qxl_Script_input_vibrate_curve, {1, CurveIndex(curve), 0, 10});
  // The curve was given by index, but the event holds the very same struct, compared here by
  // address.
  EXPECT_EQ(InputMember(CValue(Queue(0)[0]), "__curve").Obj(), curve.Obj());
}

}  // namespace vibration_function_test
