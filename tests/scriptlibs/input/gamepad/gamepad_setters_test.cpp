// The record's setters: taking the mapping over from the engine, replacing
// entries, the fixed mappings, the A/B swap, the Steam Input identity and
// lights, the light colour and trigger effects.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

namespace gamepad_setters_test {

// A replaced builtin has a fixed signature with no room for user data, so the calls are gathered
// in a global. It outlives a test and is emptied in SetUp.
std::vector<std::string> g_removed;
void RecordRemove(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  g_removed.push_back("remove " + InputText(&args[0]));
}

// Takes the place of the mapping step and calls the record's own method on self, so a new record
// gets the face button mapping instead of the fallback.
QXL_SCRIPT(gamepad_setters_test_face_mapping) { InputLib_CallMethod(f, f.SelfValue(), pad___set_face_button_mapping); }
QXL_SCRIPT(gamepad_setters_test_xinput) {
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__xinput"), CValue(true)});
}

namespace {

class GamepadSettersTest : public InputGamepadTest {
 protected:
  // Slot 5 is left out on purpose: the test that needs a second pad connects it itself. The tests
  // with Steam use slots 0 and 1.
  void SetUp() override {
    InputGamepadTest::SetUp();
    g_removed.clear();
    for (int32_t slot : {0, 1, 4}) Connect(slot);
  }
  static CValue Entry(const CValue& pad, double constant) {
    // The lookup is keyed by the constant as decimal text. The cast matters, because
    // std::to_string on the double would give "32769.000000" and find nothing.
    return InputMember(InputMember(pad, "__mapping_kvg_to_raw"), std::to_string(int32_t(constant)).c_str());
  }
  // Steam Input drives the pads in XInput slots; its tables know type 10.
  void UseSteam(const char* raw, const char* simple) {
    // Has to run before NewPad, since the identity is taken while the record is built. A record
    // that already exists keeps what it had.
    SetState("__using_steamworks", CValue(true));
    // Steam is asked about XInput pads alone, so without this hook the tables below would not be
    // used.
    InputLib_Hooks.gamepadSetVidPid = &qxl_Script_gamepad_setters_test_xinput;
    Set(InputMember(state_, "__steam_type_to_name"), "10", CValue("Test Pad"));
    Set(InputMember(state_, "__steam_type_to_raw"), "10", CValue(raw));
    // A fresh lookup with a single row replaces the whole table, so until the test ends no other
    // raw type has a simple type in it.
    CValue lookup = CValue::NewStruct();
    Set(lookup, raw, CValue(simple));
    SetState("__simple_type_lookup", lookup);
  }
};

TEST_F(GamepadSettersTest, TheFirstTakingOverMappingTracesOnceAndRemovesTheEnginesMapping) {
  CReplacedBuiltin remove("gamepad_remove_mapping", &RecordRemove);
  const CValue pad = NewPad(4);
  EXPECT_TRUE(g_removed.empty()) << "the fallback mapping keeps the engine's";
  const std::string first = Output([&] {
    // The first call takes the mapping over and sets __custom_mapping. The second finds the flag
    // set, so two new entries still give one trace and one removal.
    CallOn(pad, pad___set_mapping, {CValue(INPUT_GP_FACE1), CValue(3), CValue(INPUT_MAPPING_BUTTON), CValue("a")});
    CallOn(pad, pad___set_mapping, {CValue(INPUT_GP_FACE2), CValue(2), CValue(INPUT_MAPPING_BUTTON), CValue("b")});
  });
  EXPECT_EQ(first, "Input: Gamepad 4 has a custom mapping, clearing Quorvane's native mapping string\n");
  EXPECT_EQ(g_removed, std::vector<std::string>{"remove 4"});
  EXPECT_TRUE(InputMember(pad, "__custom_mapping").Bool());

  // A fifth argument false neither traces nor removes.
  Connect(5);
  const CValue other = NewPad(5);
  const std::string quiet = Output([&] {
    CallOn(other, pad___set_mapping,
           {CValue(INPUT_GP_FACE1), CValue(3), CValue(INPUT_MAPPING_BUTTON), CValue("a"), CValue(false)});
  });
  EXPECT_EQ(quiet, "");
  // The one entry is still pad 4's. The quiet call also has not used up pad 5's announcement, as
  // the explicit takeover below still traces.
  EXPECT_EQ(g_removed.size(), 1u);
  // A blacklisted pad says so.
  Set(other, "__blacklisted", CValue(true));
  EXPECT_EQ(Output([&] { CallOn(other, pad___set_custom_mapping); }),
            "Input: Gamepad 5 is blacklisted, clearing Quorvane's native mapping string\n");
}

TEST_F(GamepadSettersTest, ARemappedConstantReadsTheNewEntryWhileTheArrayKeepsBoth) {
  const CValue pad = NewPad(4);
  Elapse(300);
  CConsoleCapture quiet;
  const CValue entry =
      CallOn(pad, pad___set_mapping, {CValue(INPUT_GP_FACE1), CValue(5), CValue(INPUT_MAPPING_BUTTON), CValue("a")});
  // The same object, not an equal one: the caller can go on adjusting the returned entry and the
  // lookup sees the change.
  EXPECT_EQ(Entry(pad, INPUT_GP_FACE1).Obj(), entry.Obj());
  const CValue map = Run(qxl_Script_input_gamepad_get_map, {CValue(4)});
  // The fallback's twenty entries plus the new one. The old gp_face1 stays at index 0 and the new
  // one goes to the end at index 20, so code that walks the array meets the constant twice.
  ASSERT_EQ(map.Length(), 21);
  EXPECT_EQ(map[0].Real(), INPUT_GP_FACE1);
  EXPECT_EQ(map[20].Real(), INPUT_GP_FACE1);
  // Raw button 5 is down and raw button 0, which the old entry reads, is up. The held answer can
  // therefore only come from the new entry.
  GamepadScript_SetButton(4, 5, 1);
  Poll();
  Tick(pad);
  EXPECT_TRUE(CallOn(pad, pad___get_held, {CValue(INPUT_GP_FACE1)}).Bool());

  // Without an argument the method makes the left stick's two entries, on raw axes up to 1. With
  // true it adds the right stick and ends at raw axis 3. The entries come back in the order they
  // were made.
  for (const bool right : {false, true}) {
    const CValue made = CallOn(pad, pad___set_thumbstick_axis_mapping,
                               right ? std::vector<CValue>{CValue(true)} : std::vector<CValue>{});
    ASSERT_EQ(made.Length(), right ? 4 : 2);
    EXPECT_EQ(InputMember(made[1], "__kvg").Real(), INPUT_GP_AXISLV);
    EXPECT_EQ(InputMember(made[made.Length() - 1], "__raw").Real(), right ? 3 : 1);
  }
  CallOn(pad, pad___set_dpad_and_thumbstick_mapping);
  // The directional pad is read as one bit of a hat, so the entry needs the mask as well as the
  // raw number.
  EXPECT_EQ(InputMember(Entry(pad, INPUT_GP_PADL), "__hat_mask").Real(), 8);
  EXPECT_EQ(InputMember(Entry(pad, INPUT_GP_PADL), "__type").Real(), INPUT_MAPPING_HAT);
  EXPECT_EQ(InputMember(Entry(pad, INPUT_GP_AXISRH), "__raw").Real(), 2) << "from the earlier right-stick mapping";
}

TEST_F(GamepadSettersTest, TheRegionSwapExchangesTheRawButtonsOfTheTwoFaceButtons) {
  InputLib_Hooks.gamepadSetMapping = &qxl_Script_gamepad_setters_test_face_mapping;
  const CValue plain = NewPad(4);
  // The base case for the swap: without the region flag gp_face1 reads raw button 0. The flag is
  // read while a record is built, so the swapped case below needs a new pad.
  EXPECT_EQ(InputMember(Entry(plain, INPUT_GP_FACE1), "__raw").Real(), 0);

  SetState("__ps_region_swap", CValue(true));
  const CValue pad = NewPad(1);
  EXPECT_EQ(InputMember(Entry(pad, INPUT_GP_FACE1), "__raw").Real(), 1);
  EXPECT_EQ(InputMember(Entry(pad, INPUT_GP_FACE2), "__raw").Real(), 0);
  // Six entries against the fallback's twenty, so the hook's mapping has replaced the fallback and
  // none of its entries can answer the button checks below.
  EXPECT_EQ(InputMember(pad, "__mapping_array").Length(), 6);
  // The raw button that served gp_face1 now reports gp_face2.
  Elapse(300);
  GamepadScript_SetButton(1, 0, 1);
  Poll();
  Tick(pad);
  EXPECT_TRUE(CallOn(pad, pad___get_held, {CValue(INPUT_GP_FACE2)}).Bool());
  EXPECT_FALSE(CallOn(pad, pad___get_held, {CValue(INPUT_GP_FACE1)}).Bool());
  // The swap does nothing when a face button is missing.
  Set(pad, "__mapping_kvg_to_raw", CValue::NewStruct());
  CallOn(pad, pad___set_mapping, {CValue(INPUT_GP_FACE1), CValue(7), CValue(INPUT_MAPPING_BUTTON), CValue("a")});
  // Only gp_face1 exists now. With no partner to exchange with, its raw button must stay 7 and not
  // be overwritten with something missing.
  CallOn(pad, pad___swap_ab);
  EXPECT_EQ(InputMember(Entry(pad, INPUT_GP_FACE1), "__raw").Real(), 7);
}

TEST_F(GamepadSettersTest, SteamInputGivesItsPadsTheirIdentityAndPadNumberLights) {
  struct Case {
    const char* raw;
    const char* simple;
    const char* layout;  // null: no pattern
    // The key of the light table, which is not always the simple type: the two Switch rows take
    // their lights from the "xbox 360" patterns and differ from it in the layout alone.
    const char* family;
  };
  const Case cases[] = {{"SwitchProController", "switch", "horizontal", "xbox 360"},
                        {"SwitchJoyConPair", "switch", "vertical", "xbox 360"},
                        {"PS5Controller", "ps5", "horizontal", "ps5"},
                        {"XBox360Controller", "xbox 360", "radial", "xbox 360"},
                        {"GameCubeController", "gamecube", nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // Run for each case, since it rewrites the rows for type 10. The record made next is the first
    // to see them.
    UseSteam(c.raw, c.simple);
    const CValue pad = NewPad(1);
    EXPECT_EQ(InputMember(pad, "__steam_handle").Real(), 77);
    EXPECT_EQ(InputMember(pad, "__steam_handle_index").Real(), 0);
    EXPECT_EQ(InputText(InputMember(pad, "__description")), "Test Pad");
    EXPECT_EQ(InputText(InputMember(pad, "__raw_type")), c.raw);
    EXPECT_EQ(InputText(InputMember(pad, "__simple_type")), c.simple);
    const CValue led = InputMember(pad, "__led_pattern");
    // A pad without a pattern has undefined here, so the members below must not be read.
    if (c.layout == nullptr) {
      EXPECT_TRUE(led.IsUndefined());
      continue;
    }
    // The number follows the slot, counted from one: slot 1 gives 2, although Steam's own index
    // for the pad is 0. The row in the table is counted from zero, hence [1] below.
    EXPECT_EQ(InputMember(led, "__value").Real(), 2);
    EXPECT_EQ(InputText(InputMember(led, "__layout")), c.layout);
    const CValue row = InputMember(InputMember(state_, "__gamepad_led_pattern_dict"), c.family)[1];
    // The record points at the table's own row and holds no copy, so changing a pattern through
    // one record would change it for the others.
    EXPECT_EQ(InputMember(led, "__pattern").Obj(), row.Obj());
  }
}

TEST_F(GamepadSettersTest, SteamInputAnswersThatCannotBeUsedLeaveTheIdentityAndNoLights) {
  struct Case {
    const char* name;
    CValue handle, index, type;
    bool xinput;
    bool handleKept;
  };
  // Each row spoils one answer and leaves the others usable. The first three fail before a handle
  // is accepted, so none is kept. The last three fail after that, so the handle stays although the
  // identity does not change.
  const Case cases[] = {{"not XInput", CValue(77), CValue(0), CValue(10), false, false},
                        {"no handle", CValue(0), CValue(0), CValue(10), true, false},
                        {"handle not a number", CValue("77"), CValue(0), CValue(10), true, false},
                        {"no index", CValue(77), CValue(-1), CValue(10), true, true},
                        {"negative type", CValue(77), CValue(0), CValue(-1), true, true},
                        {"type not in the tables", CValue(77), CValue(0), CValue(11), true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseSteam("SwitchProController", "switch");
    // Taken away for this row alone: UseSteam puts the XInput hook back at the start of the next
    // turn.
    if (!c.xinput) InputLib_Hooks.gamepadSetVidPid = InputLib_Hooks.gamepadSetDescription;
    g_steamHandle = c.handle;
    g_steamPadIndex = c.index;
    g_steamType = c.type;
    const CValue pad = NewPad(1);
    EXPECT_EQ(InputText(InputMember(pad, "__simple_type")), "unknown");
    EXPECT_EQ(!InputMember(pad, "__steam_handle").IsUndefined(), c.handleKept);
    // A kept handle still gets lights by the type discovery gave: none for "unknown".
    EXPECT_TRUE(InputMember(pad, "__led_pattern").IsUndefined());
  }
  // Without Steam nothing is asked.
  SetState("__using_steamworks", CValue(false));
  // The answers left from the last row still include the handle 77 and the record is still XInput,
  // so the missing handle is due to the Steam flag alone.
  EXPECT_TRUE(InputMember(NewPad(0), "__steam_handle").IsUndefined());
}

TEST_F(GamepadSettersTest, TheLightColourGoesToSteamPadsOnlyAndUndefinedRestoresTheDefault) {
  UseSteam("SwitchProController", "switch");
  const CValue pad = NewPad(1);
  // Whatever building the record noted is dropped, so the list shows the colour calls alone.
  g_inputCalls.clear();
  CallOn(pad, pad___color_set, {CValue()});
  CallOn(pad, pad___color_set, {CValue(255)});
  // The last number says whether to go back to the default. Undefined sends colour 0 with 1, and a
  // real colour is sent with 0, so black can still be asked for as a colour.
  EXPECT_EQ(g_inputCalls, (std::vector<std::string>{"set_led_color 77 0 1", "set_led_color 77 255 0"}));
  g_inputCalls.clear();
  // Takes away one condition at a time: first the handle with Steam on, then Steam with the handle
  // put back. Either one missing is enough to send nothing.
  Set(pad, "__steam_handle", CValue());
  CallOn(pad, pad___color_set, {CValue(255)});
  SetState("__using_steamworks", CValue(false));
  Set(pad, "__steam_handle", CValue(77));
  CallOn(pad, pad___color_set, {CValue(255)});
  EXPECT_TRUE(g_inputCalls.empty());
}

TEST_F(GamepadSettersTest, ATriggerEffectNamesItsTriggerAndIsRefusedForAnyOtherConstant) {
  const CValue pad = NewPad(1);
  // A wrong constant raises an error even though this pad has no Steam handle, so the trigger is
  // checked before Steam is. For a valid trigger the missing handle gives a quiet false instead.
  EXPECT_EQ(InputPlayersTest::ErrorOf(pad, pad___trigger_effect_apply, {CValue(INPUT_GP_FACE1), CValue(), CValue(1)}),
            "Input 1.0.0:\nValue 32769 not a gamepad trigger\n ");
  EXPECT_FALSE(
      CallOn(pad, pad___trigger_effect_apply, {CValue(INPUT_GP_SHOULDERRB), CValue("rumble"), CValue(1)}).Bool())
      << "without Steam";
  EXPECT_TRUE(g_inputCalls.empty());
  UseSteam("PS5Controller", "ps5");
  // A new record is needed because the first was built before Steam was on and has no handle.
  const CValue steamPad = NewPad(0);
  for (const double trigger : {INPUT_GP_SHOULDERLB, INPUT_GP_SHOULDERRB})
    EXPECT_TRUE(CallOn(steamPad, pad___trigger_effect_apply, {CValue(trigger), CValue("rumble"), CValue(0.5)}).Bool());
  // The trigger constants are turned into 0 for the left and 1 for the right, and the strength is
  // passed on unchanged.
  EXPECT_EQ(g_inputCalls, (std::vector<std::string>{"apply_trigger_effect 77 rumble 0 0.50",
                                                    "apply_trigger_effect 77 rumble 1 0.50"}));
}

}  // namespace

}  // namespace gamepad_setters_test
