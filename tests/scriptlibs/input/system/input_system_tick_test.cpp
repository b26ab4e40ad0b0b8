// The system tick and window focus over engine frames: the headless
// window's scripted keys, mouse, focus and pads, the engine's input step,
// then the library's tick; what the tick leaves in the library state and
// what it asks of the window (key releases, cursor warps, the input-method
// editor) is read back from the window model.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/run/PlatformFunctions.h"
#include "scriptlibs/input/system/InputTick.h"
#include "tests/scriptlibs/input/system/frames_fixture.h"

namespace input_system_tick_test {

// Drives the library's tick through scripted window events and checks the state it leaves behind.
// A test scripts events by frame number, calls Tick once per frame, then reads library fields
// through StateField or window effects through the window model. The order of ticks is part of
// each test, because a scripted event is only seen by the tick of its own frame. Builtins that a
// test replaces answer from the file-level flags, so a flag has to be set before the tick that
// should see it. Time comes from a virtual clock that tests advance by hand.
bool g_overlayOpen = false;

void OverlayOpen(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(result, g_overlayOpen); }

// The pointer part's held button: the engine's, on the desktop.
QXL_SCRIPT(input_tick_test_mouse_button) { f.Return(InputLib_BuiltinVariable(f, "mouse_button")); }

class InputSystemTickTest : public InputFramesTest {
 protected:
  void SetUp() override {
    InputFramesTest::SetUp();
    // Set after the base SetUp, so the base cannot overwrite this hook.
    InputLib_Hooks.mouseButton = &qxl_Script_input_tick_test_mouse_button;
    g_overlayOpen = false;
  }
  // Ticks with the debug output kept.
  std::string TickTraced() {
    // The capture has to be alive while the tick prints, and its text is taken before it goes out
    // of scope.
    CConsoleCapture capture;
    Tick();
    return capture.Text();
  }
  // Entry 2 is the one most tests read: its position and movement match the window pixels that the
  // scripts give.
  double At(const char* field, int32_t i) const { return StateField(field)[i].Real(); }
  bool Flag(const char* field) const { return StateField(field).Bool(); }
  // The key releases the window was sent since the last call, in order
  // (frame 0 asks for no scripted event that is not due yet).
  std::vector<int32_t> Releases() {
    std::vector<int32_t> keys;
    WindowEvent e;
    // Polls until the queue is empty, so the next call reports only newer releases. Events of
    // other kinds are consumed here as well and are lost to later frames.
    while (window_.Poll(0, &e))
      if (e.kind == WindowEventKind::KeyUp) keys.push_back(e.key);
    return keys;
  }
  // The codes of a status struct's array.
  std::string Codes(const char* status, const char* array, int32_t n) const {
    // Joins the first n entries with spaces, such as "1 0 0 0" for four players; n must not exceed
    // the array's length.
    const CValue codes = InputMember(StateField(status), array);
    std::string out;
    for (int32_t i = 0; i < n; ++i) out += (i ? " " : "") + InputText(codes[i]);
    return out;
  }

  // Declared before override_, which takes its address: members are built in this order and
  // destroyed in reverse, so the clock outlives the override.
  CVirtualClock clock_{5000000};
  CClockOverride override_{&clock_};
};

TEST_F(InputSystemTickTest, OnlyAMoveBeyondTheDeadzoneCountsAndAnUnfocusedWindowMeasuresNothing) {
  // Frame 1 moves the cursor by 2 and frame 2 by 3, one on each side of the deadzone. The move in
  // frame 5 comes after focus is lost in frame 4, so it must leave no trace.
  Script("0 mousemove 100 100\n1 mousemove 102 100\n2 mousemove 105 100\n4 focus 0\n5 mousemove 200 150\n");
  Tick();
  EXPECT_EQ(At("__pointer_x", 2), 100);
  Tick();
  // The small movement is still reported as a delta; only the moved flag stays false.
  EXPECT_EQ(At("__pointer_dx", 2), 2);
  EXPECT_FALSE(Flag("__pointer_moved"));
  Tick();
  EXPECT_EQ(At("__pointer_dx", 2), 3);
  EXPECT_TRUE(Flag("__pointer_moved"));
  Tick();
  EXPECT_FALSE(Flag("__pointer_moved"));
  Tick();  // the pause frame
  EXPECT_FALSE(Flag("__window_focus"));
  Tick();
  EXPECT_FALSE(Flag("__window_focus"));
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(At("__pointer_dx", i), 0) << i;
    EXPECT_EQ(At("__pointer_dy", i), 0) << i;
  }
  // The pointer keeps its last focused position, 105 and 100, and not the 200 and 150 scripted
  // while unfocused.
  EXPECT_EQ(At("__pointer_x", 2), 105);
  EXPECT_EQ(At("__pointer_y", 2), 100);
}

TEST_F(InputSystemTickTest, ACapturedPointerSettlesThenMovesByTheCursorsOffsetFromTheCentre) {
  Tick();
  SetState("__mouse_capture", CValue(true));
  // Stamping the current frame starts the settling period now, which the ten ticks below then use
  // up.
  SetState("__mouse_capture_frame", StateField("__frame"));
  SetState("__mouse_capture_sensitivity", CValue(1));
  // Captured movement is added to the pointer position, so later checks compare with this starting
  // value and not with the cursor.
  const double start = At("__pointer_x", 2);
  const int32_t warps = window_.Model().warps;
  // Ten ticks: the cursor is held at the centre and nothing is measured.
  Script(std::to_string(Frame_Timing.framesRun) + " mousemove 400 300\n");
  for (int32_t i = 0; i < 10; ++i) {
    Tick();
    EXPECT_EQ(At("__pointer_dx", 2), 0) << i;
  }
  // One warp for each settling tick, even though the cursor is already at the centre after the
  // first.
  EXPECT_EQ(window_.Model().warps, warps + 10);
  EXPECT_EQ(window_.Model().mouseX, 320);
  EXPECT_EQ(window_.Model().mouseY, 180);
  EXPECT_EQ(At("__pointer_x", 2), start);
  // The cursor is put 5 pixels right of the centre at 320, so the tick measures 325 - 320 = 5 and
  // moves the pointer from start to start + 5.
  Script(std::to_string(Frame_Timing.framesRun) + " mousemove 325 180\n");
  Tick();
  EXPECT_EQ(At("__pointer_dx", 2), 5);
  EXPECT_EQ(At("__pointer_dy", 2), 0);
  EXPECT_EQ(At("__pointer_x", 2), start + 5);
  EXPECT_TRUE(Flag("__pointer_moved"));
  // The cursor goes back to the centre after it is measured; otherwise the same 5 pixels would
  // count again in the next tick.
  EXPECT_EQ(window_.Model().mouseX, 320);
  // A cursor within a pixel of the centre measures nothing.
  Tick();
  EXPECT_EQ(At("__pointer_dx", 2), 0);
  EXPECT_EQ(At("__pointer_x", 2), start + 5);
}

TEST_F(InputSystemTickTest, AMovedWindowOrAClickOnABlockedCaptureCapturesAgain) {
  SetState("__mouse_capture", CValue(true));
  Tick();  // the window's geometry is taken
  // Throws away the calls recorded so far, so the searches below see only what the later ticks do.
  TakeCalls();
  CallBuiltin("window_set_position", {CValue(50), CValue(60)});
  Tick();
  std::vector<std::string> calls = TakeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "mouse_capture_set 1 1"), calls.end());
  Tick();
  calls = TakeCalls();
  // The new position was taken by the tick before, so an unmoved window does not capture again.
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "mouse_capture_set 1 1"), calls.end());
  // With the window at rest, the click on the blocked capture is the only reason left for another
  // capture call.
  SetState("__mouse_capture_blocked", CValue(true));
  Script(std::to_string(Frame_Timing.framesRun) + " mousedown 1 10 10\n");
  Tick();
  calls = TakeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "mouse_capture_set 1 1"), calls.end());
}

// The button reports that Pressed and Released return; the table-driven half of the next test sets
// both before each tick.
bool g_pressed = false;
bool g_released = false;
void Pressed(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(result, g_pressed); }
void Released(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(result, g_released); }

TEST_F(InputSystemTickTest, OnlyAReleaseWithoutACountedPressIsATap) {
  // The counting rule, with the button reports of each frame given.
  {
    // The replacements last until the inner block closes, so the second half of the test sees the
    // engine's own button reports again.
    CReplacedBuiltin pressed("device_mouse_check_button_pressed", &Pressed);
    CReplacedBuiltin released("device_mouse_check_button_released", &Released);
    const struct {
      const char* what;
      std::vector<std::pair<bool, bool>> frames;  // pressed, released
      const char* taps;
    } cases[] = {
        {"press and release in one frame", {{true, true}, {false, false}}, "00"},
        {"press, then release", {{true, false}, {false, true}, {false, false}}, "000"},
        {"a release alone", {{false, true}, {false, false}}, "10"},
        {"press, press, release", {{true, false}, {true, false}, {false, true}, {false, true}}, "0000"},
    };
    // The library counts presses and does not just remember one. In the last case the count goes
    // 1, 2, 1, 0, so both releases find a counted press and neither is a tap. A single flag would
    // have made the second release a tap.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      std::string taps;
      for (const auto& frame : c.frames) {
        g_pressed = frame.first;
        g_released = frame.second;
        Tick();
        taps += Flag("__tap_click") ? "1" : "0";
      }
      EXPECT_EQ(taps, c.taps);
      // A count of zero keeps the cases independent, and shows that a release alone does not push
      // it below zero.
      EXPECT_EQ(StateField("__tap_presses").Real(), 0);
    }
  }
  // The engine's clicks: a press the library saw before its first tick is
  // not counted, so its release is a tap; a click within one frame is a
  // release only to the engine (its press is withdrawn), so it taps too.
  Script(
      "0 mousedown 1 10 10\n"
      "1 mouseup 1 10 10\n"
      "3 mousedown 1 10 10\n4 mouseup 1 10 10\n"
      "6 mousedown 1 10 10\n6 mouseup 1 10 10\n");
  // Restarts the frame count so the script's frame numbers apply from here. The Step that follows
  // runs frame 0, with its press, without the library's tick.
  Frame_Timing.framesRun = 0;
  Step();
  std::string taps;
  for (int32_t i = 0; i < 6; ++i) {
    Tick();
    taps += Flag("__tap_click") ? "1" : "0";
  }
  // The six ticks are frames 1 to 6: the uncounted press is released in frame 1, the ordinary
  // click of frames 3 and 4 gives nothing, and the click inside frame 6 taps.
  EXPECT_EQ(taps, "100001");
}

TEST_F(InputSystemTickTest, AltSpaceReleasesItsKeysAndKey230CountsInItsDownFrameOnly) {
  Script("0 keydown 18 alt\n1 keydown 32 alt\n3 keydown 230\n");
  Tick();
  EXPECT_TRUE(Releases().empty());
  Tick();
  // Alt alone asked for nothing; once space joins it, the tick releases 18 and 32 along with the
  // separate left and right Alt codes, 164 and 165.
  EXPECT_EQ(Releases(), (std::vector<int32_t>{18, 32, 164, 165}));
  Tick();
  Tick();
  EXPECT_TRUE(CallBuiltin("keyboard_check", {CValue(230)}).Bool());
  EXPECT_TRUE(Releases().empty());
  Tick();
  // The script never lets key 230 go: the release comes from the library, one tick after the key
  // went down.
  EXPECT_EQ(Releases(), (std::vector<int32_t>{230}));
}

TEST_F(InputSystemTickTest, APadIsMadeAfterTheStartDelayAndCountsFromTheNextTick) {
  Script("4 padconnect 0\n");  // seen by the fifth tick
  std::string made, internal, status;
  for (int32_t frame = 1; frame <= 13; ++frame) {
    const std::string trace = TickTraced();
    // Each tick can add its own number once, so "11" can only mean the eleventh tick, and that the
    // message was printed once.
    if (trace.find("Input: Gamepad 0 connected") != std::string::npos) made += std::to_string(frame);
    if (frame >= 10) {
      internal += StateField("__gamepad_connections_internal")[0].Bool() ? "1" : "0";
      status += InputText(InputMember(StateField("__gamepads_status"), "__gamepads")[0]);
    }
  }
  EXPECT_EQ(made, "11");
  // The digits stand for ticks 10 to 13. The pad is made in tick 11, but its connection flag is
  // first set in tick 12, where the status reads 1 for new; tick 13 reads 2 for still connected.
  EXPECT_EQ(internal, "0011");
  EXPECT_EQ(status, "0012");
}

TEST_F(InputSystemTickTest, ALostPadLeavesItsPlayerBeforeThePlayersTick) {
  Hold(0, 1);
  Script("0 padconnect 1\n12 paddisconnect 1\n");
  {
    CConsoleCapture quiet;
    TickTo(12);
  }
  // Without a pad record at this point, the loss below would prove nothing.
  ASSERT_TRUE(InputLib_IsStruct(StateField("__gamepads")[1]));
  std::string trace;
  for (int32_t i = 0; i < 8; ++i) trace += TickTraced();
  // Searching for both messages as one string checks their order and that nothing is printed
  // between them: the pad goes first, then the player loses it in the same tick.
  EXPECT_NE(trace.find("Input: Gamepad 1 disconnected\nInput: Player 0 gamepad disconnected\n"), std::string::npos)
      << trace;
  EXPECT_EQ(InputMember(Player(0), "__source_array").Length(), 0);
  EXPECT_FALSE(InputLib_IsStruct(StateField("__gamepads")[1]));
}

TEST_F(InputSystemTickTest, PlayerStatusReportsAConnectionInExactlyOneTick) {
  Hold(0, -1);
  Tick();
  const CValue status = StateField("__players_status");
  // Kept across the ticks on purpose: the later checks read through this same value, so they
  // depend on the tick reusing the array and not replacing it.
  const CValue connections = InputMember(status, "__new_connections");
  EXPECT_EQ(Codes("__players_status", "__players", 4), "1 0 0 0");
  EXPECT_EQ(connections.Length(), 1);
  EXPECT_EQ(connections[0].Real(), 0);
  EXPECT_TRUE(InputMember(status, "__any_changed").Bool());
  Tick();
  EXPECT_EQ(Codes("__players_status", "__players", 4), "2 0 0 0");
  EXPECT_EQ(connections.Length(), 0);  // the same array, emptied in place
  EXPECT_FALSE(InputMember(status, "__any_changed").Bool());
  CallOn(Player(0), var___source_remove, {Source(-1)});
  Tick();
  // The four codes over a connection's life are 1 in the tick it appears, 2 while it lasts, -1 in
  // the tick it goes and 0 afterwards.
  EXPECT_EQ(Codes("__players_status", "__players", 4), "-1 0 0 0");
  EXPECT_EQ(InputMember(status, "__new_disconnections")[0].Real(), 0);
  Tick();
  EXPECT_EQ(Codes("__players_status", "__players", 4), "0 0 0 0");
}

TEST_F(InputSystemTickTest, VirtualButtonsAreOrderedByPriorityOnceTheOrderIsDirty) {
  CValue buttons = CallBuiltin("array_create", {CValue(0)});
  for (const double p : {1.0, 5.0, 7.0, 3.0}) {
    CValue button = CValue::NewStruct();
    CallBuiltin("variable_struct_set", {button, CValue("__priority"), CValue(p)});
    // Only the button with priority 7 is marked destroyed. It would sort first, so its absence
    // from the result shows that it was dropped.
    CallBuiltin("variable_struct_set", {button, CValue("__destroyed"), CValue(p == 7.0)});
    CallBuiltin("array_push", {buttons, button});
  }
  SetState("__virtual_array", buttons);
  Tick();
  EXPECT_EQ(StateField("__virtual_array").Length(), 4);  // not dirty: left alone
  SetState("__virtual_order_dirty", CValue(true));
  Tick();
  const CValue sorted = StateField("__virtual_array");
  std::string order;
  for (int32_t i = 0; i < sorted.Length(); ++i) order += InputText(InputMember(sorted[i], "__priority")) + " ";
  EXPECT_EQ(order, "5 3 1 ");
  EXPECT_FALSE(Flag("__virtual_order_dirty"));
}

TEST_F(InputSystemTickTest, WithinASecondOfARestartEveryTickClearsInput) {
  Tick();
  SetState("__restart_time", StateField("__current_time"));
  std::string cleared;
  for (int32_t i = 0; i < 3; ++i) {
    // Ticks fall 0.4, 0.8 and 1.2 seconds after the restart, so the third is the first one past
    // the second.
    clock_.SleepMicros(400000);
    Tick();
    cleared += Flag("__cleared") ? "1" : "0";
  }
  EXPECT_EQ(cleared, "110");
}

TEST_F(InputSystemTickTest, ThePauseFrameTakesFocusAndGameInputAndAClickBringsThemBackBlocked) {
  Script("0 keydown 65\n1 focus 0\n4 mousedown 1 10 10\n6 mouseup 1 10 10\n");
  Tick();
  EXPECT_TRUE(Run(qxl_Script_input_game_has_focus).Bool());
  // Cleared by hand before a tick, so that finding it true afterwards shows the tick itself made
  // the call.
  IO_VirtualKeyboardShown = false;
  Tick();  // the pause frame
  EXPECT_FALSE(Flag("__window_focus"));
  EXPECT_FALSE(Flag("__game_input_allowed"));
  EXPECT_FALSE(Run(qxl_Script_input_game_has_focus).Bool());
  EXPECT_FALSE(CallBuiltin("keyboard_check", {CValue(65)}).Bool());  // the engine's input cleared
  EXPECT_TRUE(IO_VirtualKeyboardShown);
  IO_VirtualKeyboardShown = false;
  Tick();
  EXPECT_FALSE(Flag("__window_focus"));
  EXPECT_FALSE(IO_VirtualKeyboardShown);  // no switch, no call
  Tick();
  EXPECT_FALSE(Flag("__window_focus"));
  EXPECT_TRUE(window_.Model().imeAttached);
  Tick();  // the click
  const double regained = StateField("__frame").Real();
  // No event gives focus back in the script; the mouse press in frame 4 is enough.
  EXPECT_TRUE(Flag("__window_focus"));
  EXPECT_TRUE(Flag("__game_input_allowed"));
  EXPECT_EQ(StateField("__window_focus_frame").Real(), regained);
  EXPECT_FALSE(window_.Model().imeAttached);  // hidden again: the editor detached
  EXPECT_TRUE(Flag("__window_focus_block_mouse"));
  Tick();
  EXPECT_TRUE(Flag("__window_focus_block_mouse"));  // still held
  Tick();
  Tick();
  // The block outlasts the button, which is let go in frame 6, and has ended by the tick of frame
  // 7. The click that regains focus therefore does not reach the game as input.
  EXPECT_FALSE(Flag("__window_focus_block_mouse"));
}

TEST_F(InputSystemTickTest, TheDebugOverlayBlocksInputOnlyWithTheTestersBlock) {
  CReplacedBuiltin overlay("is_debug_overlay_open", &OverlayOpen);
  CValue tester = CValue::NewStruct();
  SetState("__gamepad_tester_data", tester);
  SetState("__use_debug_overlay_status", CValue(true));
  const struct {
    bool open, block, allowed;
  } cases[] = {{false, true, true}, {true, false, true}, {true, true, false}, {false, false, true}};
  // The third case alone has both the overlay open and the tester's block on; the fourth shows
  // that input returns once both are off.
  for (const auto& c : cases) {
    g_overlayOpen = c.open;
    CallBuiltin("variable_struct_set", {tester, CValue("__block_input"), CValue(c.block)});
    Tick();
    EXPECT_EQ(Flag("__game_input_allowed"), c.allowed) << c.open << c.block;
  }
}

TEST_F(InputSystemTickTest, TheWindowChangeDetectorReportsMovesButNeverEnteringFullScreen) {
  std::string seen;
  const auto ask = [&] { seen += Run(qxl_Script___input_window_changed).Bool() ? "1" : "0"; };
  ask();
  CallBuiltin("window_set_position", {CValue(40), CValue(30)});
  ask();
  // Asking again without a new move gives 0: a change is reported once, to the first call that
  // sees it.
  ask();
  CallBuiltin("window_set_fullscreen", {CValue(true)});
  Step();
  ask();
  CallBuiltin("window_set_size", {CValue(800), CValue(450)});
  Step();
  ask();
  EXPECT_EQ(seen, "01000");
}

TEST_F(InputSystemTickTest, TheDeprecatedFocusQueryWarnsOnce) {
  std::string output;
  {
    CConsoleCapture capture;
    EXPECT_TRUE(Run(qxl_Script_input_window_has_focus).Bool());
    EXPECT_TRUE(Run(qxl_Script_input_window_has_focus).Bool());
    output = capture.Text();
  }
  // Comparing the whole output, not searching it, is what proves the second call printed nothing.
  EXPECT_EQ(output,
            "Input: Warning! input_window_has_focus() has been deprecated. Please use input_game_has_focus()\n");
}

TEST_F(InputSystemTickTest, TheSourceModeAndTheTesterRunLast) {
  SetState("__source_mode", CValue::Int64(2));
  CValue tester = CValue::NewStruct();
  CallBuiltin("variable_struct_set", {tester, CValue("__enabled"), CValue(true)});
  SetState("__gamepad_tester_data", tester);
  Hold(1, -1);
  TakeCalls();
  Tick();
  std::vector<std::string> calls = TakeCalls();
  // Guards the size() - 2 index below, which would wrap around on a shorter list.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "hotswap_tick");
  EXPECT_EQ(calls.back(), "gamepad_tester_tick");
  SetState("__source_mode", CValue::Int64(1));
  CallBuiltin("variable_struct_set", {tester, CValue("__enabled"), CValue(false)});
  Tick();
  calls = TakeCalls();
  // Mode 1 ends with the multiplayer step, and the disabled tester adds no call after it.
  EXPECT_EQ(calls.back(), "multiplayer_assignment_tick");
}

}  // namespace input_system_tick_test

namespace input_system_tick_test {

// The library's own gamepad records (their methods live on the class):
// the tick makes one for a plugged pad and the player reads its button.
TEST_F(InputSystemTickTest, ThePadRecordOfTheGamepadPartFeedsThePlayersVerbs) {
  // Puts the entries kept in savedHooks_ back for the gamepad part, so this test runs real pad
  // records where the other tests use the fixture's setup.
  InputLibHooks& h = InputLib_Hooks;
  h.classGamepad = savedHooks_.classGamepad;
  h.classGamepadMotion = savedHooks_.classGamepadMotion;
  h.gamepadIsConnected = savedHooks_.gamepadIsConnected;
  h.axisIsDirectional = savedHooks_.axisIsDirectional;
  // A list of member pointers, so each hook is copied from the same field of savedHooks_ and a
  // name cannot be mismatched.
  for (InputScriptEntry e :
       {&InputLibHooks::gamepadSetVidPid, &InputLibHooks::gamepadSetDescription,
        &InputLibHooks::gamepadFindInSdl2Database, &InputLibHooks::gamepadSetType, &InputLibHooks::gamepadSetBlacklist,
        &InputLibHooks::gamepadSetMapping, &InputLibHooks::gamepadTypeSwapAb})
    h.*e = savedHooks_.*e;
  SetState("__source_mode", CValue::Int64(3));
  Hold(0, 0);
  Bind("accept", 0, Binding(CValue("gamepad button"), CValue(32769)));
  Script("0 padconnect 0\n14 padbutton 0 12 1000\n");
  {
    CConsoleCapture quiet;
    TickTo(14);
  }
  ASSERT_TRUE(InputLib_IsStruct(StateField("__gamepads")[0]));
  EXPECT_TRUE(StateField("__gamepad_connections_internal")[0].Bool());
  // The pad is connected but still settling, so the player's verb reads zero.
  EXPECT_EQ(Field("accept", "__value").Real(), 0);
  clock_.SleepMicros(2000000);  // past the new pad's settling time
  {
    CConsoleCapture quiet;
    Tick();
    Tick();
  }
  EXPECT_EQ(Field("accept", "__value").Real(), 1);
  EXPECT_TRUE(Field("accept", "__held").Bool());
}

}  // namespace input_system_tick_test
