// Hot-swapping player 0 frame by frame: pads driven by the test, keys and
// clicks scripted on the engine's input, the library's clock set per
// frame; what player 0 holds after each frame, the traces and the callback.
#include <string>

#include "engine/platform/Clock.h"
#include "scriptlibs/input/pointer/InputPointer.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "tests/scriptlibs/input/sources/sources_fixture.h"

namespace hotswap_test {

// This counter sits at namespace level because the script callback below is a plain function with
// no fixture to reach. SetUp puts it back to 0, so a count from one test cannot leak into the
// next.
int g_callbacks = 0;
// The tests hand this script over in two forms: as a method value around its function, and as the
// script number in qxl_id_hotswap_test_callback.id.
QXL_SCRIPT(hotswap_test_callback) { ++g_callbacks; }

class InputHotswapTest : public InputSourcesTest {
 protected:
  void SetUp() override {
    InputSourcesTest::SetUp();
    g_callbacks = 0;
  }
  // A substring match lets a test look for one trace line whatever else the frame printed.
  bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Player 0 on a pad since `since` milliseconds.
  void OnPad(int32_t slot, double since) {
    // The time is written after the source is set, so `since` stands whatever the assignment
    // itself stored there.
    Call(qxl_Script_input_source_set, {Pads()[slot]});
    SetLastInput(since);
  }
  // Tests write -1 here to make the last input old again: a frame at 1000 then has 1001 ms of
  // quiet, well over the delay, even if an earlier frame at 1000 already switched.
  void SetLastInput(double ms) {
    CallBuiltin("variable_struct_set", {Player(0), CValue("__last_input_time"), CValue(ms)});
  }
  double LastInput() const { return InputMember(Player(0), "__last_input_time").Real(); }

  // The clock has to be declared before the override that points to it. Members are built in this
  // order and destroyed in reverse, so the override is gone before its clock is. Both exist before
  // SetUp runs.
  CVirtualClock clock_{5000000};
  CClockOverride override_{&clock_};
};

TEST_F(InputHotswapTest, PlayerZerosOwnPadWinsItsFrameAndBetweenOthersTheScanOrderDecides) {
  for (int32_t slot : {1, 4, 8}) PlugPad(slot);
  OnPad(4, 0);
  Press(4);
  Press(1);
  // Pads 1 and 4 are both down, but player 0 already holds pad 4, so its own pad is counted as the
  // input and the time moves to 1000.
  HotswapFrame(1000);
  EXPECT_EQ(Sources(0), "gamepad 4");
  EXPECT_EQ(LastInput(), 1000);

  // With pad 4 released, pads 1 and 8 are both candidates. Pad 8 wins although pad 1 has been down
  // for longer, so the scan runs from the highest slot down.
  Press(4, false);
  Press(8);
  const std::string trace = HotswapFrame(2000);
  EXPECT_EQ(Sources(0), "gamepad 8");
  EXPECT_TRUE(Has(trace, "Input: Hotswapping on gamepad gamepad 8 \"Pad 8\" button press\n")) << trace;
  EXPECT_EQ(InputText(InputMember(Player(0), "__profile_name")), "gamepad");
}

TEST_F(InputHotswapTest, WithSteamTheLowestSlotWinsAndTheDirectionIsFixedAtTheFirstDetection) {
  // The flag has to be on before the first frame, because that is when the hotswap settles its
  // scan direction.
  SetState("__using_steamworks", CValue(true));
  for (int32_t slot : {1, 8}) {
    PlugPad(slot);
    Press(slot);
  }
  HotswapFrame(1000);
  EXPECT_EQ(Sources(0), "gamepad 1");
  // Pads 1 and 8 are still down and the flag is now off, which would favour pad 8 if the direction
  // were chosen again. Pad 1 shows that the first choice is kept, unlike input_source_detect_new,
  // whose answer follows the flag from call to call.
  SetState("__using_steamworks", CValue(false));
  Call(qxl_Script_input_source_clear);
  SetLastInput(-1);
  HotswapFrame(2000);
  EXPECT_EQ(Sources(0), "gamepad 1");
}

TEST_F(InputHotswapTest, AnotherPadNeedsMoreThanTheDelayOfQuietAndTheCallbackIsCalledOnce) {
  PlugPad(2);
  PlugPad(5);
  OnPad(2, 1000);
  Run(qxl_Script_input_hotswap_params_set, {CValue::Method(&qxl_Script_hotswap_test_callback, nullptr)});
  Press(5);
  // 1033 - 1000 is 33 ms of quiet, which is not more than the delay, so pad 5 is held off. One
  // millisecond later the difference is 34 and the switch goes through.
  HotswapFrame(1033);
  EXPECT_EQ(Sources(0), "gamepad 2");
  EXPECT_EQ(g_callbacks, 0);
  HotswapFrame(1034);
  EXPECT_EQ(Sources(0), "gamepad 5");
  EXPECT_EQ(g_callbacks, 1);
  EXPECT_EQ(LastInput(), 1034);
  // The button is still down, but a player's own pad does not switch again, so the callback count
  // stays at 1.
  HotswapFrame(1100);  // pad 5 is player 0's own now
  EXPECT_EQ(g_callbacks, 1);
}

TEST_F(InputHotswapTest, JustAfterFocusReturnsNoOtherPadWinsButKeysStillDo) {
  PlugPad(3);
  Press(3);
  // Pad 3 is down in all three frames that follow. The first two are too close to the focus frame
  // for it to win, the third is far enough away.
  SetState("__window_focus_frame", StateField("__frame") + 1);
  HotswapFrame(1000);
  HotswapFrame(2000);
  EXPECT_EQ(Sources(0), "");
  HotswapFrame(3000);
  EXPECT_EQ(Sources(0), "gamepad 3");

  // The pad is released so that the key is the only input left, and the focus frame is renewed so
  // that the pad block would apply again. Three frames have run, so the scripted frame 3 is the
  // next one.
  Press(3, false);
  SetState("__window_focus_frame", StateField("__frame") + 1);
  Script("3 keydown 65\n");
  const std::string trace = HotswapFrame(4000);
  EXPECT_EQ(Sources(0), "keyboard and mouse");
  EXPECT_TRUE(Has(trace, "Input: Hotswapping on keyboard press\n")) << trace;
}

TEST_F(InputHotswapTest, IgnoredKeysKeysWithoutBindingsAndTheHeldKeyboardNeverSwitch) {
  Call(input_pointer::qxl_Script_input_ignore_key_add, {CValue(90)});
  // Script frames count from 0 and each HotswapFrame takes one: the ignored key 90 falls in the
  // first frame, 65 in the second, its release in the third, 66 in the fourth and the click in the
  // fifth.
  Script("0 keydown 90\n1 keyup 90\n1 keydown 65\n2 keyup 65\n3 keydown 66\n4 mousedown 1 5 5\n");
  SetState("__any_keyboard_binding_defined", CValue(false));
  HotswapFrame(1000);
  EXPECT_EQ(Sources(0), "");
  HotswapFrame(2000);
  EXPECT_EQ(Sources(0), "");
  // With bindings back, the third frame brings only the release of 65. It is the press of 66 in
  // the fourth that switches.
  SetState("__any_keyboard_binding_defined", CValue(true));
  HotswapFrame(3000);
  HotswapFrame(4000);
  EXPECT_EQ(Sources(0), "keyboard and mouse");
  SetLastInput(-1);
  EXPECT_EQ(HotswapFrame(5000), "");  // already on keyboard and mouse: a click changes nothing
  EXPECT_EQ(Sources(0), "keyboard and mouse");
}

TEST_F(InputHotswapTest, AClickSwitchesButPointerMovementAloneNeverDoes) {
  Script("0 mousemove 10 10\n1 mousemove 200 200\n3 mousedown 1 200 200\n");
  // The movement flag is set by hand on top of the scripted moves, so the library's own mark of a
  // moved pointer is on when the first frame is called.
  SetState("__pointer_moved", CValue(true));
  HotswapFrame(1000);
  HotswapFrame(2000);
  HotswapFrame(3000);
  EXPECT_EQ(Sources(0), "");
  // This is the fourth frame, script frame 3, where the button goes down at the place the pointer
  // already had.
  const std::string trace = HotswapFrame(4000);
  EXPECT_EQ(Sources(0), "keyboard and mouse");
  EXPECT_TRUE(Has(trace, "Input: Hotswapping on mouse button press\n")) << trace;
}

TEST_F(InputHotswapTest, OnlyAnAnalogueMoveBeyondTheThresholdCounts) {
  // `value` is where the axis stands and `delta` how far it moved in this frame. `switches` says
  // whether both together count as input.
  struct Case {
    int32_t axis;
    double value, delta;
    bool switches;
  };
  // Both sizes must be exceeded, and the sign does not matter: -0.9 with a move of -0.2 passes 0.3
  // and 0.1. A value of 0.2 moved by 0.15 fails on the first, 0.9 moved by exactly 0.1 fails on
  // the second.
  const Case cases[] = {
      {32786, 0.9, 0.0, false},                               // a stick held beyond its threshold
      {32786, 0.9, 0.1, false},                               // moved by exactly 0.1
      {32786, 0.2, 0.15, false},                              // moved, but below the threshold 0.3
      {32786, -0.9, -0.2, true},                              // moved more than 0.1 beyond it
      {32788, 0.5, 0.5, true},   {32775, 0.05, 0.05, false},  // a trigger's threshold is 0.01, its move too small
      {32776, 0.5, 0.3, true},
  };
  for (const Case& c : cases) {
    // Each case starts without a source and with an old input time. All of them run at 1000, so a
    // switch in one case would otherwise leave the next with no quiet at all.
    Call(qxl_Script_input_source_clear);
    SetLastInput(-1);
    const CValue pad = PlugPad(6);
    Move(6, c.axis, c.value, c.delta);
    const std::string trace = HotswapFrame(1000);
    EXPECT_EQ(Sources(0) == "gamepad 6", c.switches) << c.axis << " " << c.value << " " << c.delta;
    if (c.switches) {
      EXPECT_TRUE(Has(trace, "\"Pad 6\" axis press\n")) << trace;
    }
    // This check works one way: in a case that must not switch, the axis query may not report a
    // move. Where the case does switch, either answer passes.
    EXPECT_FALSE(Run(qxl_Script___input_hotswap_axis_delta, {pad}).Bool() && !c.switches);
  }
  // Player 0's own pad moving keeps it and counts as its input.
  OnPad(6, 0);
  // Pad 9 is the higher slot and has a button down, so it would come first in the scan. Player 0's
  // own pad is asked before the scan, and its axis move of 0.5 is enough to keep it.
  PlugPad(9);
  Press(9);
  Move(6, 32785, 1, 0.5);
  HotswapFrame(5000);
  EXPECT_EQ(Sources(0), "gamepad 6");
  EXPECT_EQ(LastInput(), 5000);
}

TEST_F(InputHotswapTest, AScanWithASourceFilterBlocksSwitchingAndAGhostIsTracedEachFrame) {
  PlugPad(3);
  Press(3);
  // The block needs a running rebind and a filter with something in it. Pad 3 is down, but the
  // filter names pad 1.
  CallBuiltin("variable_struct_set", {Player(0), CValue("__rebind_state"), CValue(1)});
  CallBuiltin("variable_struct_set", {Player(0), CValue("__rebind_source_filter"), Array({Pads()[1]})});
  HotswapFrame(1000);
  EXPECT_EQ(Sources(0), "");
  // An empty filter and an undefined one both leave hotswapping free, even though the rebind state
  // is still 1.
  for (const CValue& filter : {Array({}), CValue()}) {
    CallBuiltin("variable_struct_set", {Player(0), CValue("__rebind_source_filter"), filter});
    Call(qxl_Script_input_source_clear);
    SetLastInput(-1);
    HotswapFrame(2000);
    EXPECT_EQ(Sources(0), "gamepad 3");
  }
  CallBuiltin("variable_struct_set", {Player(0), CValue("__rebind_state"), CValue(0)});

  Call(qxl_Script_input_source_clear);
  SetLastInput(-1);
  CallBuiltin("variable_struct_set", {Player(0), CValue("__ghost"), CValue(true)});
  // The whole trace is compared over two frames, so the warning is repeated each time and nothing
  // else is printed with it.
  for (int32_t frame = 0; frame < 2; ++frame)
    EXPECT_EQ(HotswapFrame(3000 + frame), "Input: Warning! Cannot hotswap because player 0 is a ghost\n");
  EXPECT_EQ(Sources(0), "");
  CallBuiltin("variable_struct_set", {Player(0), CValue("__ghost"), CValue(false)});
  // Pad 3 stays down through these steps. The ghost flag is off again before the active flag is
  // tried, and that one is restored before game input is forbidden, so each block is seen alone.
  CallBuiltin("variable_struct_set", {Player(0), CValue("__active"), CValue(false)});
  HotswapFrame(4000);
  EXPECT_EQ(Sources(0), "");
  CallBuiltin("variable_struct_set", {Player(0), CValue("__active"), CValue(true)});
  SetState("__game_input_allowed", CValue(false));
  HotswapFrame(5000);
  EXPECT_EQ(Sources(0), "");
}

TEST_F(InputHotswapTest, TheCallbackIsAFunctionAScriptOrUndefinedAndTheParamsRecordIsShared) {
  const CValue params = Run(qxl_Script_input_hotswap_params_get);
  EXPECT_TRUE(InputMember(params, "__callback").IsUndefined());
  const CValue function = CValue::Method(&qxl_Script_hotswap_test_callback, nullptr);
  Run(qxl_Script_input_hotswap_params_set, {function});
  // A string, a number that names no script and a boolean are each refused, and the function set
  // just before stays stored.
  for (const CValue& bad : {CValue("go"), CValue(987654.0), CValue(true)}) {
    const std::string error = ErrorOf(qxl_Script_input_hotswap_params_set, {bad});
    EXPECT_TRUE(Has(error, "Hotswap callback must be a function, a script, or <undefined>")) << error;
  }
  // Comparing the objects shows that the getter hands out the same record again, so a caller that
  // keeps it shares it with everyone else.
  EXPECT_EQ(Run(qxl_Script_input_hotswap_params_get).Obj(), params.Obj());
  EXPECT_TRUE(CallBuiltin("is_method", {InputMember(params, "__callback")}).Bool());

  const CValue script = CValue(qxl_id_hotswap_test_callback.id);
  Run(qxl_Script_input_hotswap_params_set, {script});
  PlugPad(2);
  Press(2);
  HotswapFrame(1000);
  EXPECT_EQ(g_callbacks, 1);
  // Undefined switches the callback off: the next change of source still happens, but the count
  // stays at 1.
  Run(qxl_Script_input_hotswap_params_set, {CValue()});
  Call(qxl_Script_input_source_clear);
  SetLastInput(-1);
  HotswapFrame(2000);
  EXPECT_EQ(Sources(0), "gamepad 2");
  EXPECT_EQ(g_callbacks, 1);

  // A stored value that is no callback raises after the switch.
  SetState("__hotswap_callback", CValue("go"));
  // The bad value went straight into the state, past the setter's check. The source is cleared and
  // the time moved back so that the frame really switches and gets as far as the callback.
  Call(qxl_Script_input_source_clear);
  SetLastInput(-1);
  const std::string error = MessageOf([&] { HotswapFrame(3000); });
  EXPECT_TRUE(Has(error, "Hotswap callback set to an illegal value (typeof=string)")) << error;
  EXPECT_EQ(Sources(0), "gamepad 2");
}

// The game's path: start-up leaves the hotswap mode, the system tick moves
// player 0 to what was used last, and using_gamepad follows.
TEST_F(InputHotswapTest, TheSystemTickMovesPlayerZeroAndUsingGamepadFollows) {
  // Key 65 goes down in the second of the three ticks and up in the third, and the source stays
  // after the release.
  Script("1 keydown 65\n2 keyup 65\n");
  for (int32_t frame = 0; frame < 3; ++frame) Tick();
  EXPECT_EQ(Sources(0), "keyboard and mouse");
  EXPECT_FALSE(Call(qxl_Script_input_player_using_gamepad).Bool());
  PlugPad(5);
  Press(5);
  // 100000 microseconds are 100 ms, more than the 33 ms of quiet that a switch to another pad has
  // to exceed.
  clock_.SleepMicros(100000);
  Tick();
  EXPECT_EQ(Sources(0), "gamepad 5");
  EXPECT_TRUE(Call(qxl_Script_input_player_using_gamepad).Bool());
}

}  // namespace hotswap_test
