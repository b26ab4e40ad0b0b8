// The public trigger-effect functions over real players, pads and the
// Steam command path: player 0 holds the pad in slot 0 (handle 70), player
// 1 the pad in slot 1 (handle 71), players 2 and 3 have none; the fake
// extension notes each command and accepts it unless told otherwise.
#include <string>
#include <vector>

#include "scriptlibs/input/feedback/InputTriggerEffects.h"
#include "tests/scriptlibs/input/feedback/feedback_fixture.h"

namespace trigger_effect_function_test {

using Lines = std::vector<std::string>;

// Drives the public trigger-effect functions from script call to extension command, and checks
// three results together: the command noted by the fake, the effect stored on the player and the
// state read back. The state depends on the stored effect and the trigger reading the test sets,
// and is -1 while an effect is refused or paused. SetUp turns Steam Input on and gives two players
// a pad with a handle, since a command is sent only with both. Noted commands pile up until Sent()
// takes them, so a test clears those of its preparation before checking a step.
const double kLeft = INPUT_GP_SHOULDERLB;
const double kRight = INPUT_GP_SHOULDERRB;

class TriggerEffectFunctionTest : public InputFeedbackTest {
 protected:
  void SetUp() override {
    InputFeedbackTest::SetUp();
    SetState("__using_steamworks", CValue(true));
    // The handle is 70 plus the player index, so the start of each noted line tells whose pad was
    // addressed.
    for (int32_t p = 0; p < 2; ++p) Set(GivePad(p, p), "__steam_handle", CValue(70 + p));
  }
  // For players with a pad only: without one the script answers undefined, so the test for that
  // case calls the script itself.
  static int64_t State(double trigger, int32_t player = 0) {
    return Call(&qxl_Script_input_trigger_effect_get_state, {trigger, player}).Int64Value();
  }
  // The player's stored effect on a side, by its mode name ("none" when nothing is stored).
  std::string Stored(const char* side, int32_t player = 0) const {
    const CValue effect = InputMember(Player(player), side);
    return effect.IsUndefined() ? "none" : InputText(InputMember(effect, "__mode_name"));
  }
  // Sends and clears the noted commands.
  static Lines Sent() {
    Lines sent = g_triggerSent;
    g_triggerSent.clear();
    return sent;
  }
};

TEST_F(TriggerEffectFunctionTest, EachEffectGoesToItsTriggerAndItsPhaseFollowsTheReading) {
  struct Case {
    ScriptFunction script;
    std::vector<CValue> args;
    const char* sent;
    double reading;
    int64_t state;
  };
  // Levels from 0 to 1 are scaled for the extension: a strength of 1 becomes 8, a vibration
  // amplitude of 0.5 becomes 4 and a frequency of 0.5 becomes 127.50, half of 255. Positions are
  // multiplied by ten, as in 0.25 to 2.50. The two feedback rows differ only in the reading and
  // pin the edge: 0.49 is still before the position, 0.5 has reached it.
  const Case cases[] = {
      {&qxl_Script_input_trigger_effect_feedback,
       {kLeft, 0.5, 1},
       "70 mask 1 | 1 {feedback_param:{position:5 strength:8}} | 0 {}",
       0.49,
       1},
      {&qxl_Script_input_trigger_effect_feedback,
       {kLeft, 0.5, 1},
       "70 mask 1 | 1 {feedback_param:{position:5 strength:8}} | 0 {}",
       0.5,
       2},
      {&qxl_Script_input_trigger_effect_weapon,
       {kRight, 0.2, 0.6, 1},
       "70 mask 2 | 0 {} | 2 {weapon_param:{end_position:6 start_position:2 strength:8}}",
       0.85,
       5},
      {&qxl_Script_input_trigger_effect_vibration,
       {kRight, 0.25, 0.5, 0.5},
       "70 mask 2 | 0 {} | 3 {vibration_param:{amplitude:4 frequency:127.50 position:2.50}}",
       0.3,
       7},
      {&qxl_Script_input_trigger_effect_off, {kLeft}, "70 mask 1 | 0 {off_param:{}} | 0 {}", 1, 0},
  };
  for (const Case& c : cases) {
    Call(c.script, c.args);
    EXPECT_EQ(Sent(), Lines{c.sent});
    // Set after the command went out: the state is worked out from the reading at the time of the
    // query, not at the time of sending.
    g_triggerReading = CValue(c.reading);
    EXPECT_EQ(State(c.args[0].Real()), c.state) << c.sent;
  }
  // Turning a trigger off stores an effect named "off"; it does not clear the member, which would
  // read "none".
  EXPECT_EQ(Stored("__trigger_effect_left"), "off");
  EXPECT_EQ(Stored("__trigger_effect_right"), "vibration");
  EXPECT_EQ(State(kLeft, 1), 0) << "player 1 has nothing stored";
}

TEST_F(TriggerEffectFunctionTest, WithoutAPadNothingIsSentOrStoredAndTheStateIsUndefined) {
  // The fourth argument is the player, here one without a pad.
  Call(&qxl_Script_input_trigger_effect_feedback, {kLeft, 0.5, 1, 2});
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Stored("__trigger_effect_left", 2), "none");
  EXPECT_TRUE(Call(&qxl_Script_input_trigger_effect_get_state, {kLeft, 2}).IsUndefined());
}

TEST_F(TriggerEffectFunctionTest, ARefusedEffectIsStoredAndReadsMinusOne) {
  struct Case {
    const char* what;
    const char* member;  // of the state, or of player 0's pad with a "pad " prefix
    CValue value;
    bool called;
  };
  const Case cases[] = {
      {"without Steam Input", "__using_steamworks", CValue(false), false},
      {"under Wine", "__on_wine", CValue(true), false},
      {"without a handle", "pad __steam_handle", CValue(), false},
      {"when the extension says false", nullptr, CValue(), true},
  };
  const CValue pad = InputMember(state_, "__gamepads")[0];
  for (const Case& c : cases) {
    // Everything a case may break is put back first, along with player 0's stored effect and flag,
    // so a refusal can only come from this case's own change.
    SetState("__using_steamworks", CValue(true));
    SetState("__on_wine", CValue(false));
    Set(pad, "__steam_handle", CValue(70));
    g_triggerAnswer = CValue(1);
    Set(Player(0), "__trigger_effect_left", CValue());
    Set(Player(0), "__trigger_intercepted_left", CValue(false));
    EXPECT_EQ(State(kLeft), 0) << c.what << ": before any effect";
    if (c.member == nullptr) {
      g_triggerAnswer = CValue(false);
    } else if (std::string(c.member).rfind("pad ", 0) == 0) {
      // Skips the four characters of "pad ", so "pad __steam_handle" sets __steam_handle on the
      // pad record.
      Set(pad, c.member + 4, c.value);
    } else {
      SetState(c.member, c.value);
    }
    Call(&qxl_Script_input_trigger_effect_feedback, {kLeft, 0.5, 1});
    // Only the extension's own refusal comes after a command was sent; the other conditions stop
    // the effect before the call.
    EXPECT_EQ(Sent().size(), c.called ? 1u : 0u) << c.what;
    EXPECT_EQ(Stored("__trigger_effect_left"), "feedback") << c.what;
    // The effect is stored although it was refused, so the -1 is what tells a script that it is
    // not running.
    EXPECT_EQ(State(kLeft), -1) << c.what;
    EXPECT_EQ(State(kRight), 0) << c.what << ": the other side is untouched";
  }
}

TEST_F(TriggerEffectFunctionTest, APauseSendsOffKeepsTheOldEffectAndSendsItAgainAfter) {
  Call(&qxl_Script_input_trigger_effect_feedback, {kLeft, 0.5, 1});
  Sent();
  Call(&qxl_Script_input_trigger_effect_set_pause, {true});
  // Off goes to both triggers, including the right one, which has no effect stored.
  EXPECT_EQ(Sent(), (Lines{"70 mask 1 | 0 {off_param:{}} | 0 {}", "70 mask 2 | 0 {} | 0 {off_param:{}}"}));
  EXPECT_EQ(State(kLeft), -1);
  EXPECT_EQ(Traced(&qxl_Script_input_trigger_effect_weapon, {kLeft, 0.2, 0.6, 1}),
            "Input: Warning! New trigger effect ignored, player 0 trigger effect is paused\n");
  EXPECT_TRUE(Sent().empty());
  // The ignored weapon effect must not replace the stored one, because the stored effect is what
  // the end of the pause sends again.
  EXPECT_EQ(Stored("__trigger_effect_left"), "feedback");
  Call(&qxl_Script_input_trigger_effect_set_pause, {false});
  EXPECT_EQ(Sent(), Lines{"70 mask 1 | 1 {feedback_param:{position:5 strength:8}} | 0 {}"})
      << "the right side has nothing stored, so nothing goes to it";
  EXPECT_FALSE(Call(&qxl_Script_input_trigger_effect_get_pause).Bool());

  // -3 addresses every player in the pause and strength setters; the effect and state functions
  // refuse it as an invalid index.
  Call(&qxl_Script_input_trigger_effect_set_pause, {true, -3});
  EXPECT_EQ(Sent(), (Lines{"70 mask 1 | 0 {off_param:{}} | 0 {}", "70 mask 2 | 0 {} | 0 {off_param:{}}",
                           "71 mask 1 | 0 {off_param:{}} | 0 {}", "71 mask 2 | 0 {} | 0 {off_param:{}}"}))
      << "every player's pad, none for the players without one";
  // Players 2 and 3 get no command, yet their pause is recorded too.
  for (int32_t p = 0; p < 4; ++p) EXPECT_TRUE(Call(&qxl_Script_input_trigger_effect_get_pause, {p}).Bool()) << p;
}

TEST_F(TriggerEffectFunctionTest, TheStrengthIsClampedAndOnlyAChangeSendsAgain) {
  // The defaults, read from a player without a pad: not paused and full strength.
  EXPECT_FALSE(Call(&qxl_Script_input_trigger_effect_get_pause, {3}).Bool());
  EXPECT_EQ(Call(&qxl_Script_input_trigger_effect_get_strength, {3}).Real(), 1);

  Call(&qxl_Script_input_trigger_effect_feedback, {kLeft, 0.5, 1});
  // The last argument is player 1, so this effect is held by the pad with handle 71 and stays
  // untouched until the strength of every player is changed.
  Call(&qxl_Script_input_trigger_effect_vibration, {kRight, 1, 1, 1, 1});
  Sent();
  const std::string zero = "70 mask 1 | 1 {feedback_param:{position:5 strength:0}} | 0 {}";
  const std::string full = "70 mask 1 | 1 {feedback_param:{position:5 strength:8}} | 0 {}";
  struct Case {
    double strength;
    double stored;
    Lines sent;
  };
  // Each row builds on the one before. -1 is clamped to 0 and sends the effect again with strength
  // 0; the same value again sends nothing; 2 is clamped to 1 and restores strength 8.
  const Case cases[] = {
      {-1, 0, {zero}},
      {-1, 0, {}},
      {2, 1, {full}},
      {0.999995, 1, {}},  // within the engine's tolerance of the stored 1: no change
  };
  for (const Case& c : cases) {
    Call(&qxl_Script_input_trigger_effect_set_strength, {c.strength});
    EXPECT_EQ(Call(&qxl_Script_input_trigger_effect_get_strength).Real(), c.stored);
    EXPECT_EQ(Sent(), c.sent) << c.strength;
  }

  Call(&qxl_Script_input_trigger_effect_set_strength, {0.5, -3});
  // The player's strength multiplies the effect's own: 1 times 0.5 gives 4 of 8 for both effects.
  // The frequency stays at 255, and the position of 1 is sent as 9.
  EXPECT_EQ(Sent(), (Lines{"70 mask 1 | 1 {feedback_param:{position:5 strength:4}} | 0 {}",
                           "71 mask 2 | 0 {} | 3 {vibration_param:{amplitude:4 frequency:255 position:9}}"}));
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(Call(&qxl_Script_input_trigger_effect_get_strength, {p}).Real(), 0.5);
  Call(&qxl_Script_input_trigger_effect_set_strength, {0.5, -3});
  EXPECT_TRUE(Sent().empty());
}

TEST_F(TriggerEffectFunctionTest, BadIndexesAndTriggersRaiseBeforeAnythingIsSent) {
  // The state query checks the trigger even for player 2, who has no pad, while an effect for that
  // player returns before the check.
  ExpectErrors({
      {&qxl_Script_input_trigger_effect_feedback, {kLeft, 0.5, 1, 4}, TooLarge(4)},
      {&qxl_Script_input_trigger_effect_off, {kLeft, -3}, Invalid(-3)},
      {&qxl_Script_input_trigger_effect_get_state, {kLeft, -3}, Invalid(-3)},
      {&qxl_Script_input_trigger_effect_get_pause, {4}, TooLarge(4)},
      {&qxl_Script_input_trigger_effect_set_strength, {0.5, 4}, TooLarge(4)},
      {&qxl_Script_input_trigger_effect_get_state, {5}, Error("Value 5 not a gamepad trigger")},
      {&qxl_Script_input_trigger_effect_get_state, {5, 2}, Error("Value 5 not a gamepad trigger")},
      {&qxl_Script_input_trigger_effect_feedback, {5, 0.5, 1}, Error("Value 5 not a gamepad trigger")},
      // Without a pad the effect never reaches the trigger test.
      {&qxl_Script_input_trigger_effect_feedback, {5, 0.5, 1, 2}, "(no error)"},
  });
  // Checked once after all the cases, so no refused call may have sent a command or stored an
  // effect on player 0's left trigger.
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Stored("__trigger_effect_left"), "none");
}

}  // namespace trigger_effect_function_test
