// Trigger effects: the classes' device units and phases, the Steam trigger
// command, the stop and the re-apply, over the real gamepad records and a
// fake Steam extension that notes the commands it is sent.
#include <string>
#include <vector>

#include "scriptlibs/input/feedback/InputTriggerEffects.h"
#include "tests/scriptlibs/input/feedback/feedback_fixture.h"

namespace trigger_effect_test {

// Exercises trigger effect structs from construction to the command that would leave for Steam.
// The two scripts at the top run inside the engine: one constructs an effect of a chosen class,
// the other stands in for a player's setter and notes its call. Tests then read the struct's
// members, or run a library script and compare g_triggerSent, which the setter script and the fake
// extension both append to in call order. Tests that send in several rounds clear that list
// between them. The trigger reading, the controller list and the pad index are further globals
// that a test sets before the call that reads them.
QXL_SCRIPT(trigger_effect_test_new) {
  static const NameBinding* const kClasses[] = {
      &qxl_id___input_class_trigger_effect_off, &qxl_id___input_class_trigger_effect_feedback,
      &qxl_id___input_class_trigger_effect_weapon, &qxl_id___input_class_trigger_effect_vibration};
  // The first argument is a Kind, used directly as the index, so it must be 0 to 3 and kClasses
  // must keep the order of the enum: kWeapon is 2 and picks the weapon class.
  const NameBinding& id = *kClasses[f.Arg(0).Int()];
  f.Return(f.New(id, {f.Arg(1), f.Arg(2), f.Arg(3), f.Arg(4)}));
}

// Takes the place of a player's __trigger_effect_set. It finds out which player was called from
// self, so it has to run with the player struct as self; a call on player 2 for the left trigger
// notes "player 2 32775 L 0".
QXL_SCRIPT(trigger_effect_test_player_set) {
  g_triggerSent.push_back("player " + InputText(InputMember(f.SelfValue(), "__index")) + " " + InputText(f.Arg(0)) +
                          " " + InputText(f.Arg(1)) + " " + InputText(f.Arg(2)));
}

// The values serve twice: as the index into kClasses and as the __mode number each constructed
// effect is expected to carry. A reordering has to be made in both places.
enum Kind { kOff, kFeedback, kWeapon, kVibration };

class TriggerEffectTest : public InputFeedbackTest {
 protected:
  // The kind goes in front of the caller's arguments, which moves them to positions 1 to 4, where
  // the constructing script picks them up. More than four would be dropped, as the script forwards
  // no others.
  static CValue Effect(Kind kind, std::vector<CValue> args = {}) {
    args.insert(args.begin(), CValue(int32_t(kind)));
    return CallScript(&qxl_Script_trigger_effect_test_new, args);
  }
  static CValue CallScript(ScriptFunction script, std::vector<CValue> args) { return Run(script, args); }
  static std::string Params(const CValue& effect) { return InputDescribe(InputMember(effect, "__params")); }
  // The reading has to be in place before the call, because the effect takes its phase from the
  // fake trigger value and not from an argument.
  static int64_t StateOf(const CValue& effect, double reading) {
    g_triggerReading = CValue(reading);
    return CallOn(effect, fx___steam_get_state, {CValue(0), CValue(INPUT_GP_SHOULDERLB)}).Real();
  }
};

TEST_F(TriggerEffectTest, ConstructorsTurnNormalisedArgumentsIntoDeviceUnits) {
  struct Case {
    Kind kind;
    std::vector<double> args;
    const char* params;
  };
  const double lb = INPUT_GP_SHOULDERLB;
  // Strength and amplitude run to 8, so 0.5 gives 4, while a vibration keeps fractions: frequency
  // 0.5 gives 127.50 and position 0.25 gives 2.50. Feedback arguments outside 0 to 1 are clamped,
  // 1.2 to position 9 and -0.5 to strength 0. A weapon's start is held within 2 to 7 and its end
  // stops at 8. An end below the start is raised to it, as 0.7 and 0.3 give 7 and 7, yet 0.1 and
  // 0.1 leave end 1 under start 2, since only the start has the lower limit of 2.
  const Case cases[] = {
      {kOff, {}, "{}"},
      {kFeedback, {0.5, 1}, "{position:5 strength:8}"},
      {kFeedback, {1.2, -0.5}, "{position:9 strength:0}"},
      {kVibration, {0.25, 0.5, 0.5}, "{amplitude:4 frequency:127.50 position:2.50}"},
      {kWeapon, {lb, 0.2, 0.6, 1}, "{end_position:6 start_position:2 strength:8}"},
      {kWeapon, {lb, 0.7, 0.3, 1}, "{end_position:7 start_position:7 strength:8}"},
      {kWeapon, {lb, 0.9, 0.95, 0.5}, "{end_position:8 start_position:7 strength:4}"},
      {kWeapon, {lb, 0.1, 0.1, 1}, "{end_position:1 start_position:2 strength:8}"},
  };
  for (const Case& c : cases) {
    std::vector<CValue> args(c.args.begin(), c.args.end());
    const CValue effect = Effect(c.kind, args);
    EXPECT_EQ(Params(effect), c.params) << int(c.kind);
    EXPECT_EQ(InputMember(effect, "__mode").Real(), double(c.kind));
  }
  EXPECT_EQ(InputText(InputMember(Effect(kWeapon, {CValue(lb), CValue(0), CValue(1), CValue(1)}), "__mode_name")),
            "weapon");
}

TEST_F(TriggerEffectTest, ThePhaseFollowsTheTriggerReadingWithTheEnginesTolerance) {
  // The threshold here is 0.5. A reading of 0.49 is 0.01 short and stays in phase 1, while
  // 0.499995 is only 0.000005 short and already counts as phase 2.
  const CValue feedback = Effect(kFeedback, {CValue(0.5), CValue(1)});
  EXPECT_EQ(StateOf(feedback, 0.49), 1);
  EXPECT_EQ(StateOf(feedback, 0.499995), 2) << "within 1e-5 counts as at the threshold";
  const CValue weapon = Effect(kWeapon, {CValue(INPUT_GP_SHOULDERLB), CValue(0.2), CValue(0.6), CValue(1)});
  // A weapon passes through three phases as the trigger is pulled: 3 before the start at 0.2, 4
  // between start and firing point, and 5 once it has fired.
  EXPECT_EQ(StateOf(weapon, 0.1), 3);
  EXPECT_EQ(StateOf(weapon, 0.5), 4);
  EXPECT_EQ(StateOf(weapon, 0.85), 5);
  const CValue late = Effect(kWeapon, {CValue(INPUT_GP_SHOULDERLB), CValue(0.9), CValue(0.95), CValue(0.5)});
  // The reading is already past the end argument of 0.95 and the phase is still 4, so the firing
  // point is not simply the end that was passed in.
  EXPECT_EQ(StateOf(late, 0.985), 4) << "the firing point is 0.99";
  EXPECT_EQ(StateOf(Effect(kVibration, {CValue(0.3), CValue(1), CValue(1)}), 0.3), 7);
  EXPECT_EQ(StateOf(Effect(kOff), 1), 0);
}

TEST_F(TriggerEffectTest, ThePs5SendersAnswerWhatThisPlatformsStubsAnswer) {
  const double lb = INPUT_GP_SHOULDERLB;
  const CValue effects[] = {Effect(kOff), Effect(kFeedback, {CValue(0.5), CValue(1)}),
                            Effect(kWeapon, {CValue(lb), CValue(0.2), CValue(0.6), CValue(1)}),
                            Effect(kVibration, {CValue(0.25), CValue(0.5), CValue(0.5)})};
  // Each class has its own sender, so all four are called. The result must be -1, and the empty
  // list afterwards shows that none of them fell through to the Steam command.
  for (const CValue& effect : effects)
    EXPECT_EQ(CallOn(effect, fx___apply_ps5, {CValue(0), CValue(lb), CValue(1)}).Real(), -1)
        << InputText(InputMember(effect, "__mode_name"));
  EXPECT_TRUE(g_triggerSent.empty());
}

TEST_F(TriggerEffectTest, TheSteamCommandAddressesOneTriggerAndScalesOnlyStrengthAndAmplitude) {
  const CValue feedback = Effect(kFeedback, {CValue(0.5), CValue(1)});
  // Sent twice on purpose. Strength 8 scaled by 0.5 is 4; had the scaling been written back into
  // the effect, the second command would carry 2.
  for (int32_t round = 0; round < 2; ++round)
    EXPECT_EQ(CallScript(&qxl_Script___input_steam_apply_trigger_effect, {CValue(77), feedback, CValue(1), CValue(0.5)})
                  .Real(),
              1);
  // Trigger 1 is the right one and gives mask 2; the untouched left side still fills its place in
  // the command with mode 0 and no parameters.
  const std::string right = "77 mask 2 | 0 {} | 1 {feedback_param:{position:5 strength:4}}";
  EXPECT_EQ(g_triggerSent, (std::vector<std::string>{right, right})) << "resending sends the same numbers";
  EXPECT_EQ(Params(feedback), "{position:5 strength:8}");

  g_triggerSent.clear();
  CallScript(&qxl_Script___input_steam_apply_trigger_effect,
             {CValue(77), Effect(kVibration, {CValue(0.25), CValue(0.5), CValue(0.5)}), CValue(0), CValue(0)});
  // A strength of 0 takes the amplitude from 4 to 0 but leaves frequency and position as they
  // were.
  EXPECT_EQ(g_triggerSent, (std::vector<std::string>{
                               "77 mask 1 | 3 {vibration_param:{amplitude:0 frequency:127.50 position:2.50}} | 0 {}"}));
}

TEST_F(TriggerEffectTest, TheSteamCommandIsRefusedWithoutACallUnderWineOrWithoutAHandleOrEffect) {
  const CValue feedback = Effect(kFeedback, {CValue(0.5), CValue(1)});
  const auto apply = [&](const CValue& handle, const CValue& effect) {
    return CallScript(&qxl_Script___input_steam_apply_trigger_effect, {handle, effect, CValue(0), CValue(1)});
  };
  EXPECT_FALSE(apply(CValue(), feedback).Bool());
  EXPECT_FALSE(apply(CValue(77), CValue("feedback")).Bool());
  // Set last because the state stays on for the rest of the test: the two refusals above have to
  // come from the handle and the effect alone.
  SetState("__on_wine", CValue(true));
  EXPECT_FALSE(apply(CValue(77), feedback).Bool());
  EXPECT_TRUE(g_triggerSent.empty());
}

TEST_F(TriggerEffectTest, AStopSendsOffToBothTriggersOfEveryPadAndForgetsNothing) {
  SetState("__using_steamworks", CValue(true));
  Connect(0);
  Connect(2);
  const CValue pad0 = NewPad(0);
  const CValue pad2 = NewPad(2);
  Set(pad0, "__steam_handle", CValue(5));
  Set(pad2, "__steam_handle", CValue(6));
  // With -3 every connected pad is stopped, in slot order and with one command per trigger, left
  // before right. Two pads therefore give four commands.
  CallScript(&qxl_Script___input_gamepad_stop_trigger_effects, {CValue(-3)});
  EXPECT_EQ(g_triggerSent,
            (std::vector<std::string>{"5 mask 1 | 0 {off_param:{}} | 0 {}", "5 mask 2 | 0 {} | 0 {off_param:{}}",
                                      "6 mask 1 | 0 {off_param:{}} | 0 {}", "6 mask 2 | 0 {} | 0 {off_param:{}}"}));
  g_triggerSent.clear();
  CallScript(&qxl_Script___input_gamepad_stop_trigger_effects, {CValue(1)});
  EXPECT_TRUE(g_triggerSent.empty()) << "a slot without a gamepad is skipped";
}

TEST_F(TriggerEffectTest, TheHandleTestSeesAnyChangeOfSteamsControllers) {
  SetState("__using_steamworks", CValue(true));
  const auto list = [](std::vector<double> handles) {
    CValue array = CallBuiltin("array_create", {CValue(0)});
    for (const double h : handles) CallBuiltin("array_push", {array, CValue(h)});
    return array;
  };
  // Changes only what Steam reports now. The list stored in __steam_handles stays 5, 6 throughout,
  // and the check does not update it, which is why 5, 6 counts as unchanged again further down.
  const auto changed = [&](std::vector<double> now) {
    g_steamControllers = list(now);
    return CallScript(&qxl_Script___input_steam_handles_changed, {}).Bool();
  };
  SetState("__steam_handles", list({5, 6}));
  EXPECT_FALSE(changed({5, 6}));
  EXPECT_TRUE(changed({6, 5})) << "a reorder";
  EXPECT_TRUE(changed({5, 6, 7})) << "an addition";
  EXPECT_TRUE(changed({5})) << "a removal";
  // A reply that is not an array is taken as no change rather than as an empty list.
  g_steamControllers = CValue("no list");
  EXPECT_FALSE(CallScript(&qxl_Script___input_steam_handles_changed, {}).Bool());

  Connect(0);
  const CValue pad = NewPad(0);
  Set(pad, "__steam_handle", CValue(5));
  Set(pad, "__steam_handle_index", CValue(0));
  // From here the handle list is the same in both checks, so only the index Steam gives for the
  // pad, compared with its stored __steam_handle_index of 0, can make the difference.
  g_steamPadIndex = CValue(0);
  EXPECT_FALSE(changed({5, 6}));
  g_steamPadIndex = CValue(1);
  EXPECT_TRUE(changed({5, 6})) << "the bound handle now drives another slot";
}

TEST_F(TriggerEffectTest, TypeRowsAreStoredUnderTheTypesText) {
  CallScript(&qxl_Script___input_steam_type_set, {CValue(13), CValue("PS5Controller"), CValue("PS5 Controller")});
  // The type is passed as the number 13 and looked up as the text "13", because struct members are
  // keyed by name.
  EXPECT_EQ(InputText(InputMember(InputMember(state_, "__steam_type_to_raw"), "13")), "PS5Controller");
  EXPECT_EQ(InputText(InputMember(InputMember(state_, "__steam_type_to_name"), "13")), "PS5 Controller");
}

TEST_F(TriggerEffectTest, ReapplyingSendsEachStoredSideOfEveryUnpausedPlayerInOrder) {
  CValue players = CallBuiltin("array_create", {CValue(0)});
  for (int32_t i = 0; i < 4; ++i) {
    CValue player = CValue::NewStruct();
    Set(player, "__index", CValue(i));
    Set(player, "__trigger_effect_paused", CValue(i == 1));
    Set(player, "__trigger_effect_left", CValue("L"));
    Set(player, "__trigger_effect_right", i == 2 ? CValue() : CValue("R"));
    // Bound to no struct, so that self is the player the method is called on; the recording script
    // needs that to read __index.
    Set(player, "__trigger_effect_set", CValue::Method(&qxl_Script_trigger_effect_test_player_set, nullptr));
    CallBuiltin("array_push", {players, player});
  }
  SetState("__players", players);
  CallScript(&qxl_Script___input_player_apply_trigger_effects, {CValue(-3)});
  EXPECT_EQ(g_triggerSent,
            (std::vector<std::string>{"player 0 32775 L 0", "player 0 32776 R 0", "player 2 32775 L 0",
                                      "player 2 32776 undefined 0", "player 3 32775 L 0", "player 3 32776 R 0"}))
      << "player 1 is paused; a side without an effect is handed on undefined, which sends nothing";
}

}  // namespace trigger_effect_test
