// The gamepad record: its fields and discovery, the disconnection debounce
// and the start delay, the live detections (XInput trigger range, the
// Stadia and Saffun layouts), the engine's dead zone, rumble, and the
// any-button test.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/BuiltinGroups.h"
#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

namespace gamepad_record_test {

// Stands in for the vendor and product step through the gamepadSetVidPid hook. While the record is
// being built it is the script's self, so the flag written here is already in place for the later
// steps that depend on it, such as rumble support.
QXL_SCRIPT(gamepad_record_test_xinput) {
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__xinput"), CValue(true)});
}
// Stands in for the type step and writes the raw type alone. No simple type, description or guess
// is set, so a record built with it differs from an unidentified one just where the raw type
// matters.
QXL_SCRIPT(gamepad_record_test_joycon) {
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__raw_type"), CValue("SwitchJoyConLeft")});
}
// These two put a word in g_inputCalls instead of doing the step, so a test can check that a step
// ran, how often and in what order. The type and mapping of the record stay as they were.
QXL_SCRIPT(gamepad_record_test_note_type) { InputNote(f, "set_type"); }
QXL_SCRIPT(gamepad_record_test_note_mapping) { InputNote(f, "set_mapping"); }

namespace {

class GamepadRecordTest : public InputGamepadTest {
 protected:
  static double Number(const CValue& record, const char* name) { return InputMember(record, name).Real(); }
  // Asks the record through its script method, not the scripted device. A test that changes an
  // input has to Poll, so the engine sees it, and then Tick, so the record does, before the answer
  // here can change.
  static bool Held(const CValue& pad, double constant) {
    return CallOn(pad, pad___get_held, {CValue(constant)}).Bool();
  }
};

TEST_F(GamepadRecordTest, DiscoveryFillsTheRecordThroughItsStepsAndTracesWhatItFound) {
  Connect(4);
  // Moves the clock off zero before the record is made, so that the two times checked below can be
  // told from fields that were never filled.
  Elapse(1000);
  std::string output;
  CValue pad;
  {
    // The capture lives in its own block so that it ends before the later checks. Its text has to
    // be copied out first, because the capture is gone after the brace.
    CConsoleCapture capture;
    pad = Run(qxl_Script_input_gamepad_new_pad, {CValue(4)});
    output = capture.Text();
  }
  // The whole text is compared, which also pins the order of the steps: the GUID and the vendor
  // and product ids, then the type guess, then the mapping, then the summary. The summary can name
  // the type because it comes last.
  EXPECT_EQ(output,
            "Input: Warning! GUID was empty\n"
            "Input: Warning! No SDL definition found for 00000000000000000000000000000000 (vendor=, product=)\n"
            "Input: Warning! VID+PID not found. Guessing controller type based on description = \"Scripted "
            "gamepad\"\n"
            "Input: No SDL2 remapping available, falling back to Quorvane's mapping (no mapping)\n"
            "Input: Gamepad 4 discovered, type = \"unknown\" (Unknown, guessed=1), description = \"Scripted gamepad\" "
            "(vendor=, product=)\n");
  EXPECT_EQ(Number(pad, "__index"), 4);
  EXPECT_EQ(Number(pad, "__button_count"), 16);
  EXPECT_EQ(Number(pad, "__axis_count"), 6);
  EXPECT_EQ(Number(pad, "__hat_count"), 1);
  EXPECT_EQ(Number(pad, "__connection_time"), 1000);
  // The start delay is counted from the connection: 1000 + 250 = 1250.
  EXPECT_EQ(Number(pad, "__scan_start_time"), 1250);
  EXPECT_FALSE(InputMember(pad, "__custom_mapping").Bool());
  // No definition: the fallback, twenty constants mapped to themselves.
  const CValue entries = InputMember(pad, "__mapping_array");
  // An assertion that stops the test, since entries[19] below must not be read from a shorter
  // array.
  ASSERT_EQ(entries.Length(), 20);
  EXPECT_EQ(InputMember(entries[0], "__raw").Real(), INPUT_GP_FACE1);
  EXPECT_EQ(InputMember(entries[19], "__kvg").Real(), INPUT_GP_SELECT);
  // No Steam, no motion; every record shares the class's methods.
  EXPECT_TRUE(InputMember(pad, "__motion").IsUndefined());
  EXPECT_TRUE(InputMember(pad, "__steam_handle").IsUndefined());
  // Compares the prototype objects by address. Two records with equal but separately made methods
  // would fail here.
  EXPECT_EQ(pad.Obj()->m_prototype, NewPad(5).Obj()->m_prototype);

  // Every discovery step is built: none is left to the placeholder listing.
  std::vector<std::string> listed;
  // The listing takes a plain function pointer, so the lambda captures nothing and gets the vector
  // through the user pointer.
  ScriptPlaceholders_List(
      [](void* user, const char* name) { static_cast<std::vector<std::string>*>(user)->push_back(name); }, &listed);
  for (const char* name : {"__input_gamepad_set_vid_pid", "__input_gamepad_set_type", "__input_gamepad_set_mapping",
                           "__input_gamepad_type_swap_ab"})
    EXPECT_EQ(std::find(listed.begin(), listed.end(), name), listed.end()) << name;

  // With motion support the record makes its motion record for the slot.
  SetState("__gamepad_motion_support", CValue(true));
  // Emptied just before the record is made, so the list holds what building slot 6 calls and
  // nothing from the records above. The 6 in the expected text is the slot handed to the motion
  // class.
  g_inputCalls.clear();
  NewPad(6);
  EXPECT_EQ(g_inputCalls, std::vector<std::string>{"class_gamepad_motion 6"});
}

// The two waits are counted in different units. The start delay is in milliseconds, moved by
// Elapse, and the debounce is in frames, moved by Tick, so neither kind of step stands in for the
// other.
TEST_F(GamepadRecordTest, ADisconnectionIsDebouncedForFiveFramesAndNothingIsReadForTheFirst250Ms) {
  Connect(4);
  const CValue pad = NewPad(4);
  GamepadScript_SetButton(4, 32769 - 32769, 1);  // raw 0; the fallback maps gp_face1 to code 32769
  Poll();
  // The button is already down and polled here, so the false answer comes from the start delay and
  // not from a missing input.
  Tick(pad);
  EXPECT_FALSE(Held(pad, INPUT_GP_FACE1));
  Elapse(250);
  Tick(pad);
  EXPECT_FALSE(Held(pad, INPUT_GP_FACE1)) << "until the time is past the start";
  // The comparison with the start time is strict. For a pad made at time T, a tick at T + 250
  // still reads nothing and a tick at T + 251 reads the button.
  Elapse(1);
  Tick(pad);
  EXPECT_TRUE(Held(pad, INPUT_GP_FACE1));

  // Disconnected from frame F: true through F+4, false at F+5.
  const double first = Number(state_, "__frame") + 1;
  std::vector<bool> answers;
  for (int32_t i = 0; i < 6; ++i) answers.push_back(Tick(pad, false));
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_EQ(Number(pad, "__disconnection_frame"), first);
  // Button 0 of the scripted pad was never released, so the false answer shows that the record
  // lets go of its inputs when the debounce ends.
  EXPECT_FALSE(Held(pad, INPUT_GP_FACE1));

  // Back at F+3: the count restarts at the next disconnection.
  const CValue again = NewPad(5);
  for (int32_t i = 0; i < 3; ++i) Tick(again, false);
  EXPECT_TRUE(Tick(again, true));
  // Undefined is the mark for "not disconnected". If the old frame F stayed here, the next
  // disconnection at F+4 would answer true once and then false at F+5, instead of getting its own
  // five frames.
  EXPECT_TRUE(InputMember(again, "__disconnection_frame").IsUndefined());
  answers.clear();
  for (int32_t i = 0; i < 6; ++i) answers.push_back(Tick(again, false));
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, true, false}));
}

// The steps run in order on one record, and each starts from the range the one before it left. No
// time is let pass, so the range is also followed during the start delay.
TEST_F(GamepadRecordTest, TheXInputTriggerRangeOnlyWidensAndRescalesBothTriggers) {
  Connect(0);
  const CValue pad = NewPad(0);
  // The fractions used here, 0.24609375 (63/256) and 0.99609375 (255/256), are exact in float and
  // double, which is why the checks below can compare for equality instead of nearness.
  Set(pad, "__xinput_trigger_range", CValue(0.24609375));
  // The range moves in fixed stages and not to the value seen. 0.2 lies inside 0.246 and changes
  // nothing, 0.5 lies outside and takes the range straight to 0.996, a value equal to the range
  // leaves it alone, and 1 takes it to 1. Either trigger can cause a stage, and a later lower
  // value does not undo it.
  const struct {
    float left, right;
    double range;
    const char* trace;
  } steps[] = {
      {0.2f, 0, 0.24609375, ""},
      {0, 0.5f, 0.99609375, "Input: Partially extending XInput trigger scale for gamepad 0\n"},
      {0.99609375f, 0, 0.99609375, ""},
      {1, 0, 1, "Input: Fully extending XInput trigger scale for gamepad 0\n"},
      {1, 1, 1, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.range);
    GamepadScript_SetButton(0, 10, step.left);  // raw trigger axes 4106 and 4107 read buttons 10 and 11
    GamepadScript_SetButton(0, 11, step.right);
    Poll();
    // The tick runs inside the capture, so the range and scales checked next are those of this
    // same tick. The empty texts prove that a stage is announced when it is entered and not again.
    EXPECT_EQ(Output([&] { Tick(pad); }), step.trace);
    EXPECT_EQ(Number(pad, "__xinput_trigger_range"), step.range);
    // Both scales are checked in every step although at most steps one trigger moved. The scale is
    // the inverse of the range, about 4.06 for 0.246 and 1.004 for 0.996, so a trigger at the edge
    // of the range reads as 1.
    for (const char* trigger : {"32775", "32776"})
      EXPECT_EQ(InputMember(InputMember(InputMember(pad, "__mapping_kvg_to_raw"), trigger), "__scale").Real(),
                1 / step.range);
  }
}

// Before choosing a layout the test needs raw button 12 down and raw axis 5 not below 0. Each case
// passes through both refusals before it is let through.
TEST_F(GamepadRecordTest, TheStadiaLayoutTestWaitsForItsTriggerAndFiresOnce) {
  struct Case {
    const char* name;
    // The rows differ in few places. Alternate and analogue are the same but for axis 3, -0.25
    // against 0, while default has 0.5 on axis 1 and 0.25 on axis 4 where analogue has 0.1 and 0.
    float axes[6];
    const char* trace;
    double rightV, leftTrigger;  // raw axes of gp_axisrv and gp_shoulderlb afterwards (0: untouched)
  };
  const Case cases[] = {
      {"default", {0, 0.5f, 0.5f, 0, 0.25f, 0.25f}, "Using default mapping for Stadia controller4", 4, 0},
      {"alternate",
       {0, 0.1f, 0.5f, -0.25f, 0, 0.25f},
       "Setting Stadia controller to alternate analogue mapping for gamepad 4",
       5,
       3},
      {"analogue", {0, 0.1f, 0.5f, 0, 0, 0.25f}, "Setting Stadia controller to analogue mapping for gamepad 4", 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Button 12 is still down from the case before. Without the reset the first tick would already
    // pass the trigger condition and the check for silence would fail.
    GamepadScript_Reset();
    Connect(4);
    const CValue pad = NewPad(4);
    Set(pad, "__stadia_trigger_test", CValue(true));
    for (int32_t a = 0; a < 6; ++a) GamepadScript_SetAxis(4, a, c.axes[a]);
    Poll();
    EXPECT_EQ(Output([&] { Tick(pad); }), "") << "raw button 12 up";
    GamepadScript_SetButton(4, 12, 1);
    GamepadScript_SetAxis(4, 5, -0.25f);
    Poll();
    EXPECT_EQ(Output([&] { Tick(pad); }), "") << "raw axis 5 below 0";
    GamepadScript_SetAxis(4, 5, c.axes[5]);
    Poll();
    const std::string output = Output([&] { Tick(pad); });
    // Searched for and not compared whole, because a changed mapping may trace other lines next to
    // the one about the layout.
    EXPECT_NE(output.find(c.trace), std::string::npos) << output;
    EXPECT_FALSE(InputMember(pad, "__stadia_trigger_test").Bool());
    const CValue map = InputMember(pad, "__mapping_kvg_to_raw");
    EXPECT_EQ(InputMember(InputMember(map, "32788"), "__raw").Real(), c.rightV);
    // Zero serves as "do not check", so a row cannot expect raw axis 0 for the left trigger. For
    // the two remapped layouts both triggers must also be marked as using the extended range.
    if (c.leftTrigger != 0) {
      EXPECT_EQ(InputMember(InputMember(map, "32775"), "__raw").Real(), c.leftTrigger);
      EXPECT_TRUE(InputMember(InputMember(map, "32775"), "__extended_range").Bool());
      EXPECT_TRUE(InputMember(InputMember(map, "32776"), "__extended_range").Bool());
    }
    // The inputs still meet the condition, so the silence comes from the cleared flag.
    EXPECT_EQ(Output([&] { Tick(pad); }), "") << "once";
  }
}

TEST_F(GamepadRecordTest, TheSaffunTestEndsAtATenthOnAxisTwoOrThreeAndRunsTypeAndMappingAgain) {
  Connect(4);
  const CValue pad = NewPad(4);
  Set(pad, "__saffun_axis_test", CValue(true));
  // Installed after NewPad, since building the record runs the same two steps and would put its
  // own words in the list.
  InputLib_Hooks.gamepadSetType = &qxl_Script_gamepad_record_test_note_type;
  InputLib_Hooks.gamepadSetMapping = &qxl_Script_gamepad_record_test_note_mapping;
  GamepadScript_SetAxis(4, 2, 0.09f);
  GamepadScript_SetAxis(4, 3, -0.09f);
  GamepadScript_SetAxis(4, 0, 1);  // other axes do not count
  Poll();
  Tick(pad);
  EXPECT_TRUE(g_inputCalls.empty());
  EXPECT_TRUE(InputMember(pad, "__saffun_axis_test").Bool());
  // The sign is dropped and a tenth itself counts. As a float, 0.1 is slightly more than the
  // double 0.1, so the value reaches the limit and does not fall just short of it.
  GamepadScript_SetAxis(4, 3, -0.1f);
  Poll();
  Tick(pad);
  // The type must come first, because the mapping is chosen for the type. The flag is cleared as
  // well, so the third tick, with the axis still at -0.1, adds nothing to the list.
  EXPECT_EQ(g_inputCalls, (std::vector<std::string>{"set_type", "set_mapping"}));
  EXPECT_FALSE(InputMember(pad, "__saffun_axis_test").Bool());
  Tick(pad);
  EXPECT_EQ(g_inputCalls.size(), 2u);
}

TEST_F(GamepadRecordTest, TheEntriesReadUndampedAxesAndTheDeadZoneIsPutBack) {
  Connect(4);
  const CValue pad = NewPad(4);
  Elapse(300);
  CallBuiltin("gamepad_set_axis_deadzone", {CValue(4), CValue(0.2)});
  GamepadScript_SetAxis(4, 0, 0.3f);
  Poll();
  // Checks the premise: with a dead zone of 0.2 the engine turns 0.3 into (0.3 - 0.2) / (1 - 0.2)
  // = 0.125. If this did not hold, the 0.3 read from the record below would prove nothing.
  ASSERT_NEAR(CallBuiltin("gamepad_axis_value", {CValue(4), CValue(0)}).Real(), 0.125, 1e-6);
  Tick(pad);
  EXPECT_NEAR(CallOn(pad, pad___get_value, {CValue(INPUT_GP_AXISLH)}).Real(), 0.3, 1e-6);
  // The dead zone belongs to the engine's slot and not to the record. Game code that reads the
  // axis directly relies on the tick leaving it at 0.2.
  EXPECT_NEAR(CallBuiltin("gamepad_get_axis_deadzone", {CValue(4)}).Real(), 0.2, 1e-6);
}

TEST_F(GamepadRecordTest, ARumbleRequestIsSentInItsFrameAndZeroAfterOrWithoutFocus) {
  InputLib_Hooks.gamepadSetVidPid = &qxl_Script_gamepad_record_test_xinput;
  Connect(0);
  const CValue pad = NewPad(0);
  ASSERT_TRUE(InputMember(pad, "__vibration_support").Bool());
  // Writes each sent pair as "frame:left,right " so that one string shows the values, their order
  // and the frame they went out in.
  const auto log = [] {
    std::string text;
    for (const GamepadVibrationSent& v : GamepadScript_VibrationLog(0))
      text += std::to_string(v.frame) + ":" + InputText(CValue(double(v.left))) + "," +
              InputText(CValue(double(v.right))) + " ";
    return text;
  };
  EXPECT_EQ(log(), "0:0,0 ") << "discovery silences the pad";
  // The log takes its frame numbers from this counter, so it is set by hand before each tick. The
  // request is made before the tick, which is what sends it.
  Frame_Timing.framesRun = 1;
  CallOn(pad, pad___vibration_set, {CValue(1), CValue(0.5)});
  Tick(pad);
  // No new request is made for frame 2, so zero goes out. A request lasts one frame and has to be
  // repeated to keep the motors running.
  Frame_Timing.framesRun = 2;
  Tick(pad);
  Frame_Timing.framesRun = 3;
  g_gameHasFocus = false;
  CallOn(pad, pad___vibration_set, {CValue(1), CValue(1)});
  Tick(pad);
  Frame_Timing.framesRun = 4;
  g_gameHasFocus = true;
  CallOn(pad, pad___vibration_set, {CValue(0.25), CValue(1)});
  // The focus is back and a request is waiting, but the tick is a disconnected one. Zero goes out
  // in the very first such frame, although the debounce still counts the pad as connected.
  Tick(pad, false);
  EXPECT_EQ(log(), "0:0,0 1:1,0.50 2:0,0 3:0,0 4:0,0 ");

  // A Joy-Con rumbles at the setting's strength.
  InputLib_Hooks.gamepadSetType = &qxl_Script_gamepad_record_test_joycon;
  Connect(1);
  // The XInput hook is still installed, so this record supports rumble too. The request of 1 and
  // 0.5 is multiplied by the scale 0.4, giving 0.4 and 0.2.
  const CValue joycon = NewPad(1);
  EXPECT_EQ(InputMember(joycon, "__vibration_scale").Real(), 0.4);
  CallOn(joycon, pad___vibration_set, {CValue(1), CValue(0.5)});
  Tick(joycon);
  const GamepadVibrationSent sent = GamepadScript_VibrationLog(1).back();
  EXPECT_NEAR(sent.left, 0.4, 1e-6);
  EXPECT_NEAR(sent.right, 0.2, 1e-6);

  // Without XInput there is no rumble at all.
  InputLib_Hooks.gamepadSetVidPid = InputLib_Hooks.gamepadSetDescription;  // no XInput
  Connect(4);
  const CValue plain = NewPad(4);
  CallOn(plain, pad___vibration_set, {CValue(1), CValue(1)});
  Tick(plain);
  // The log lacks even the zero that discovery sent to slot 0, so a pad without rumble support is
  // never written to.
  EXPECT_TRUE(GamepadScript_VibrationLog(4).empty());
}

TEST_F(GamepadRecordTest, AnyPressedIgnoresATriggerWhoseEntryIsAnAxis) {
  Connect(4);
  const CValue pad = NewPad(4);
  Elapse(300);
  Tick(pad);
  // Leaves the pad with a single entry, the left trigger on raw input 0, and takes it from
  // released to pressed. Axis 0 and button 0 are moved together, so both kinds of entry see the
  // same press and differ in nothing else.
  const auto pressTrigger = [&](double kind) {
    // The lookup by constant and the array both hold entries, so both are emptied. Otherwise
    // another entry on button 0 could answer for the trigger.
    Set(pad, "__mapping_kvg_to_raw", CValue::NewStruct());
    Set(pad, "__mapping_array", CallBuiltin("array_create", {CValue(0)}));
    CallOn(pad, pad___set_mapping, {CValue(INPUT_GP_SHOULDERLB), CValue(0), CValue(kind), CValue("lefttrigger")});
    // A press is a change between two ticks. On the second call the inputs are still at 1 from the
    // first, so a released tick has to come in between.
    GamepadScript_SetAxis(4, 0, 0);
    GamepadScript_SetButton(4, 0, 0);
    Poll();
    Tick(pad);
    GamepadScript_SetAxis(4, 0, 1);
    GamepadScript_SetButton(4, 0, 1);
    Poll();
    Tick(pad);
    // The trigger itself counts as pressed for both kinds, so the difference in the returned
    // answer comes from the any-button test alone.
    EXPECT_TRUE(CallOn(pad, pad___get_pressed, {CValue(INPUT_GP_SHOULDERLB)}).Bool());
    return CallOn(pad, pad___get_any_pressed).Bool();
  };
  {
    CConsoleCapture quiet;
    EXPECT_FALSE(pressTrigger(INPUT_MAPPING_AXIS));
    EXPECT_TRUE(pressTrigger(INPUT_MAPPING_BUTTON));
  }
  // A constant the pad does not serve, or none at all.
  EXPECT_FALSE(CallOn(pad, pad___get_held, {CValue(32799)}).Bool());
  // An unserved constant gives a plain 0 that a caller can calculate with, and the next line
  // leaves the argument out altogether and gets false.
  EXPECT_EQ(CallOn(pad, pad___get_delta, {CValue(32799)}).Real(), 0);
  EXPECT_FALSE(CallOn(pad, pad___is_axis).Bool());
}

}  // namespace

}  // namespace gamepad_record_test
