// Keyboard and mouse state over scripted steps: window messages go in
// through the window procedure, IO_Update commits them, and the frame state
// and the built-ins are read as scripts read them.
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/run/InteractionGroup.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "tests/run/input_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace io_test {

namespace {

// Wraps one real argument for the built-in of that name and reads the result back as a real, so
// true and false compare as 1.0 and 0.0.
double Check(const char* name, double arg) { return CallBuiltin(name, {CValue(arg)}).v.real; }

class IOTest : public InputFixture {
 protected:
  // As a member it is built after the InputFixture base and destroyed before it, and each test
  // gets its own, since the test framework makes a new fixture per test.
  CWholeBuiltinTable table_;
};

TEST_F(IOTest, ControlAndAltReportTheGenericAndTheSideCode) {
  // Codes 17 and 18 are control and alt, and each comes with a side code. Both sides send the same
  // generic key; only the right flag tells them apart, so 17 with the flag must give 0xA3 and
  // without it 0xA2.
  struct Case {
    int32_t key;
    bool right;
    int32_t side;
  } cases[] = {{17, false, 0xA2}, {17, true, 0xA3}, {18, false, 0xA4}, {18, true, 0xA5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    const uint32_t flags = c.right ? kWindowEventRight : 0;
    KeyDown(c.key, flags);
    Step();
    EXPECT_TRUE(IO_KeyPressed(c.key) && IO_KeyPressed(c.side));
    EXPECT_TRUE(IO_KeyDown(c.key) && IO_KeyDown(c.side));
    KeyUp(c.key, flags);
    Step();
    EXPECT_TRUE(IO_KeyReleased(c.key) && IO_KeyReleased(c.side));
    EXPECT_FALSE(IO_KeyDown(c.key) || IO_KeyDown(c.side));
    // An empty step lets the released edge pass. Rows that share a generic code follow each other,
    // so the next one must start with no edge left on it.
    Step();
  }
}

TEST_F(IOTest, ShiftSidesComeFromTheSystemState) {
  // The window reports only 16; the left side is read from the key state.
  window_.Push({WindowEventKind::KeyDown, 0, 16, 0, 0});
  // Push only queues the event. It has to be pumped through to the input code before Step can
  // commit it, or the checks below would see no key.
  Window_Pump();
  Step();
  EXPECT_TRUE(IO_KeyPressed(16) && IO_KeyPressed(160));
  EXPECT_FALSE(IO_KeyDown(161));
  // No message comes before this step, so 160 must stay down without counting as pressed again:
  // the side code gets an edge only when its state changes.
  Step();
  EXPECT_TRUE(IO_KeyDown(16) && IO_KeyDown(160));
  EXPECT_FALSE(IO_KeyPressed(160));
  window_.Push({WindowEventKind::KeyUp, 0, 16, 0, 0});
  Window_Pump();
  Step();
  EXPECT_TRUE(IO_KeyReleased(16) && IO_KeyReleased(160));
  Step();
  EXPECT_FALSE(IO_KeyReleased(160));
}

TEST_F(IOTest, KeyboardCheckOfNoKeyAnyKeyAndCodesOutOfRange) {
  Step();
  // Code 0 asks whether no key is held and code 1 whether some key is, so the two answers swap
  // once A goes down.
  EXPECT_EQ(Check("keyboard_check", 0), 1.0);
  EXPECT_EQ(Check("keyboard_check", 1), 0.0);
  KeyDown('A');
  Step();
  EXPECT_EQ(Check("keyboard_check", 0), 0.0);
  EXPECT_EQ(Check("keyboard_check", 1), 1.0);
  EXPECT_EQ(Check("keyboard_check", 'A'), 1.0);
  EXPECT_EQ(Check("keyboard_check_pressed", 1), 1.0);
  // 256 is the first code past the 0 to 255 range, while 300 and -5 lie further out on either
  // side. All three must read as not held rather than reach outside the key state.
  for (double code : {300.0, -5.0, 256.0}) {
    EXPECT_EQ(Check("keyboard_check", code), 0.0);
    EXPECT_EQ(Check("keyboard_check_pressed", code), 0.0);
  }
  EXPECT_TRUE(keyboard_check_fast('A'));
}

TEST_F(IOTest, HoldingAKeyGivesOnePressedStepAndOneReleasedStep) {
  // One row per step: the messages before it, then held/pressed/released of A.
  struct Row {
    // Rows 2 and 3 are repeats: the key stays held and gives no second pressed edge. Row 4 has no
    // message at all, which shows that the held state lasts until the up message in row 5.
    int32_t message;  // 0 none, 1 down, 2 repeat, 3 up
    bool held, pressed, released;
  } rows[] = {{1, true, true, false},  {2, true, false, false}, {2, true, false, false},
              {0, true, false, false}, {3, false, false, true}, {0, false, false, false}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    if (rows[i].message == 1) KeyDown('A');
    if (rows[i].message == 2) KeyDown('A', kWindowEventRepeat);
    if (rows[i].message == 3) KeyUp('A');
    Step();
    EXPECT_EQ(IO_KeyDown('A'), rows[i].held);
    EXPECT_EQ(IO_KeyPressed('A'), rows[i].pressed);
    EXPECT_EQ(IO_KeyReleased('A'), rows[i].released);
  }
}

TEST_F(IOTest, CurrentKeyFallsBackToTheKeyStillHeld) {
  KeyDown('A');
  KeyDown('B');
  // B goes up in the same step it went down. The current key returns to A, which is still held,
  // while the last key stays B because a release does not change it.
  KeyUp('B');
  Step();
  EXPECT_EQ(IO_GetKeyboardKey(), 'A');
  EXPECT_EQ(IO_GetLastKey(), 'B');
  // With A gone too no key is left to fall back to, so the current key becomes 0 and the last key
  // still reads B.
  KeyUp('A');
  Step();
  EXPECT_EQ(IO_GetKeyboardKey(), 0);
  EXPECT_EQ(IO_GetLastKey(), 'B');
}

TEST_F(IOTest, KeyMapAppliesToMessagesAndDropsCodesAbove255) {
  IO_SetKeyMap('A', 'B');
  // The map takes a target above 255, but a message mapped to it is dropped: C neither goes down
  // nor replaces B as the last key, although it arrived later.
  IO_SetKeyMap('C', 300);
  KeyDown('A');
  KeyDown('C');
  Step();
  EXPECT_TRUE(IO_KeyDown('B'));
  EXPECT_FALSE(IO_KeyDown('A'));
  EXPECT_FALSE(IO_KeyDown('C'));
  EXPECT_EQ(IO_GetLastKey(), 'B');
  // A code outside the table has no entry and comes back unchanged.
  EXPECT_EQ(IO_GetKeyMap(400), 400);
  IO_ResetKeyMap();
  EXPECT_EQ(IO_GetKeyMap('A'), 'A');
}

TEST_F(IOTest, TypedTextKeepsAtMost1024CharactersAndSkipsControlCodes) {
  // Typing does not slide the text along by one character at the limit. After 1,024 characters the
  // first 1,022 are gone at once and two remain: 1022 % 26 is 8 and 1023 % 26 is 9, so the text is
  // "ij".
  for (int32_t i = 0; i < 1024; ++i) Send(WindowMsg::Char, 'a' + i % 26);
  Step();
  // The 1,023rd and the 1,024th character.
  const std::string lastTwo = {char('a' + 1022 % 26), char('a' + 1023 % 26)};
  EXPECT_EQ(std::string(IO_GetKeyboardString()), lastTwo);

  IO_SetKeyboardString("");
  Send(WindowMsg::Char, 8);  // backspace on an empty string
  Send(WindowMsg::Char, 'x');
  Send(WindowMsg::Char, 9);
  Send(WindowMsg::Char, 13);
  Send(WindowMsg::Char, 'y');
  Send(WindowMsg::Char, 8);
  Send(WindowMsg::Char, 'z');
  Step();
  // Tab (9) and return (13) add nothing, and the second backspace takes the y off again, which
  // leaves x and z.
  EXPECT_STREQ(IO_GetKeyboardString(), "xz");
  EXPECT_EQ(IO_GetLastChar(), 'z');

  // Beyond the basic plane: set as UTF-8, and typed as two UTF-16 units.
  IO_SetKeyboardString("\xF0\x9F\x98\x80\xC3\xA9");
  EXPECT_STREQ(IO_GetKeyboardString(), "\xF0\x9F\x98\x80\xC3\xA9");
  // A surrogate pair: 0xD83D and 0xDE00 join to U+1F600, whose UTF-8 form is the four bytes F0 9F
  // 98 80. The typed character is added after the text set above, so those bytes appear at both
  // ends.
  Send(WindowMsg::Char, 0xD83D);
  Send(WindowMsg::Char, 0xDE00);
  Step();
  EXPECT_STREQ(IO_GetKeyboardString(), "\xF0\x9F\x98\x80\xC3\xA9\xF0\x9F\x98\x80");

  // A script's text keeps its first 1,024 characters.
  IO_SetKeyboardString(std::string(2000, 'q').c_str());
  // Each q is one byte in UTF-8, so the byte count here equals the character count.
  EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1024u);
}

TEST_F(IOTest, ButtonDownAndUpInOneStepGiveOnlyTheReleasedEdge) {
  Send(WindowMsg::MouseDown, 1, 0, 5, 6);
  // The button is already up when the step commits, so neither the held state nor the pressed edge
  // may show; a script sees the click only through its release.
  Send(WindowMsg::MouseUp, 1, 0, 5, 6);
  Step();
  EXPECT_EQ(Check("mouse_check_button_released", 1), 1.0);
  EXPECT_EQ(Check("mouse_check_button_pressed", 1), 0.0);
  EXPECT_EQ(Check("mouse_check_button", 1), 0.0);
  EXPECT_EQ(Check("mouse_check_button", 0), 1.0);  // no button held
  Send(WindowMsg::MouseDown, 2, 0, 5, 6);
  Step();
  // Button -1 asks for any button, so the press of button 2 answers it.
  EXPECT_EQ(Check("mouse_check_button_pressed", -1), 1.0);
  EXPECT_EQ(Check("mouse_check_button", 2), 1.0);
  EXPECT_EQ(IO_GetMouseButton(0), 2);
  // 6 is one past the last button and -2 one below the any-button code; both read as not held.
  for (double b : {6.0, -2.0}) EXPECT_EQ(Check("mouse_check_button", b), 0.0);
  // Setting mouse_button takes only 1..5.
  IO_SetMouseButton(0, 0);
  EXPECT_EQ(IO_GetMouseButton(0), 2);
}

TEST_F(IOTest, TheLeftButtonTakesAPointerSlotAndATouchInSlotZeroKeepsItsEdgesOut) {
  // The mouse holds slot 0: device 0 gets the left button's edges.
  Send(WindowMsg::MouseDown, 1, 0, 10, 20);
  Step();
  EXPECT_TRUE(IO_MouseButtonPressed(1, 0));
  // The mouse enters the slot table under pointer id 0, while a finger brings its own id, such as
  // 77 below. By the end of the step the slot has gone from down to moving.
  EXPECT_EQ(IO_Pointers[0].pointerId, 0);
  EXPECT_EQ(IO_Pointers[0].state, kPointerMoving);
  Send(WindowMsg::MouseUp, 1, 0, 10, 20);
  Step();
  EXPECT_TRUE(IO_MouseButtonReleased(1, 0));

  // A finger takes slot 0; a click now lands in slot 1 and device 1.
  Send(WindowMsg::PointerDown, 77, 0, 30, 40);
  Step();
  EXPECT_TRUE(IO_MouseButtonPressed(1, 0));  // the finger's edge on device 0
  Send(WindowMsg::MouseMove, 0, 0, 50, 60);
  // Slot 0 belongs to the finger, so the mouse takes the next free slot. Slot and device numbers
  // agree, which is why the click and its position turn up on device 1.
  Send(WindowMsg::MouseDown, 1, 0, 50, 60);
  Step();
  EXPECT_TRUE(IO_MouseButtonPressed(1, 1));
  EXPECT_EQ(IO_Frame.deviceX[1], 50);
  EXPECT_FALSE(IO_MouseButtonPressed(1, 0));

  // With slot 0 held by the finger and the mouse slot gone, the mouse's edges wait.
  Send(WindowMsg::MouseUp, 1, 0, 50, 60);
  Send(WindowMsg::MouseDown, 3, 0, 50, 60);
  Step();
  EXPECT_TRUE(IO_MouseButtonReleased(1, 1));
  // Button 3 must not show on device 0 while a finger owns slot 0, or the finger's device would
  // report a button that it never pressed.
  EXPECT_FALSE(IO_MouseButtonPressed(3, 0));
  EXPECT_TRUE(IO_MouseButtonDown(1, 0));  // the finger still holds device 0
  Send(WindowMsg::PointerUp, 77, 0, 30, 40);
  Step();
  EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
  // An id of -1 marks a free slot. It is given back in the same step that reports the release.
  EXPECT_EQ(IO_Pointers[0].pointerId, -1);
}

TEST_F(IOTest, DeviceMouseBuiltinsTakeTheDeviceFirst) {
  Send(WindowMsg::PointerDown, 100, 0, 5, 5);    // device 0
  Send(WindowMsg::PointerDown, 101, 0, 30, 40);  // device 1
  Step();
  // Only the first finger lifts, so the two devices now differ. The calls with (0, 1) are the ones
  // that depend on argument order; (1, 1) reads the same either way round.
  Send(WindowMsg::PointerUp, 100, 0, 5, 5);
  Step();
  // Device 1 holds button 1; device 0 let go of it.
  EXPECT_EQ(CallBuiltin("device_mouse_check_button", {CValue(1.0), CValue(1.0)}).v.real, 1.0);
  EXPECT_EQ(CallBuiltin("device_mouse_check_button", {CValue(0.0), CValue(1.0)}).v.real, 0.0);
  EXPECT_EQ(CallBuiltin("device_mouse_check_button_released", {CValue(0.0), CValue(1.0)}).v.real, 1.0);
  EXPECT_EQ(CallBuiltin("device_mouse_check_button_pressed", {CValue(1.0), CValue(1.0)}).v.real, 0.0);
  EXPECT_EQ(CallBuiltin("device_mouse_x", {CValue(1.0)}).v.real, double(IO_GetMouseRoomX(1)));
  EXPECT_EQ(CallBuiltin("device_mouse_y", {CValue(1.0)}).v.real, double(IO_GetMouseRoomY(1)));
  Send(WindowMsg::PointerUp, 101, 0, 30, 40);
  Step();
}

TEST_F(IOTest, LosingFocusReleasesHeldButtonsOfAllTenDevices) {
  // Ids 100 to 109 are ten fingers, one for each device, so no slot is left out of the focus test.
  for (int32_t id = 100; id < 110; ++id) Send(WindowMsg::PointerDown, id, 0, id, id);
  Step();
  for (int32_t d = 0; d < kIO_Devices; ++d) EXPECT_TRUE(IO_MouseButtonDown(1, d)) << d;
  window_.Push({WindowEventKind::FocusLost, 0, 0, 0, 0});
  Window_Pump();
  Step();
  for (int32_t d = 0; d < kIO_Devices; ++d) {
    EXPECT_FALSE(IO_MouseButtonDown(1, d)) << d;
    // Losing focus must give a proper release edge and not just clear the held state, so that a
    // script waiting for the release still gets it.
    EXPECT_TRUE(IO_MouseButtonReleased(1, d)) << d;
  }
  for (const PointerSlot& slot : IO_Pointers) EXPECT_EQ(slot.state, 0);
  EXPECT_EQ(SharedBlock_Get().hasFocus, 0);
}

TEST_F(IOTest, WheelSetsOneStepFlagsAndAmounts) {
  Send(WindowMsg::MouseWheel, 240);
  Step();
  EXPECT_EQ(CallBuiltin("mouse_wheel_up", {}).v.real, 1.0);
  // A wheel notch is 120 units, so 240 gives 2.0 and the -120 below gives -1.0.
  EXPECT_EQ(IO_GetWheelAmountY(0), 2.0f);
  Step();
  EXPECT_EQ(CallBuiltin("mouse_wheel_up", {}).v.real, 0.0);
  Send(WindowMsg::MouseWheel, -120);
  Step();
  EXPECT_EQ(CallBuiltin("mouse_wheel_down", {}).v.real, 1.0);
  EXPECT_EQ(IO_GetWheelAmountY(0), -1.0f);
  EXPECT_EQ(Window_Proc({WindowMsg::MouseWheel, 0}), 1);  // a zero delta is not handled
}

// Each clearing operation, and what it must leave: a held key A (frame and
// pending), held left buttons on devices 0 and 3, the wheel and the string.
TEST_F(IOTest, EachClearingOperationClearsExactlyItsRow) {
  // Each field tells whether that piece of state must still be set after the clearing call, so
  // true means left alone.
  struct After {
    bool keyA, keyB, string, button0, button3, wheel0;
  };
  // Clearing device 0 also drops its wheel flag, while clearing just its button keeps it. IO_Clear
  // leaves device 3 held, and clearing device 3 leaves the wheel of device 0.
  struct Case {
    const char* name;
    void (*clear)();
    After after;
  } cases[] = {
      {"IO_Clear", [] { IO_Clear(); }, {false, false, false, false, true, false}},
      {"IO_ClearKeyboard", [] { IO_ClearKeyboard(); }, {false, false, true, true, true, true}},
      {"IO_ClearKey", [] { IO_ClearKey('A'); }, {false, true, true, true, true, true}},
      {"IO_ClearMouseDevice(0)", [] { IO_ClearMouseDevice(0); }, {true, true, true, false, true, false}},
      {"IO_ClearMouseDevice(3)", [] { IO_ClearMouseDevice(3); }, {true, true, true, true, false, true}},
      {"IO_ClearMouseButton(1, 0)", [] { IO_ClearMouseButton(1, 0); }, {true, true, true, false, true, true}},
      {"out of range",
       [] {
         IO_ClearKey(300);
         // 10 is the first device past 0 to 9 and, below, 6 the first button past 1 to 5; such
         // calls must change nothing.
         IO_ClearMouseDevice(10);
         IO_ClearMouseButton(6, 0);
       },
       {true, true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts from the same fresh state, since the row before it has cleared some of it
    // and left its fingers down.
    IO_ResetAll();
    Window_ResetAll();
    IO_Init();
    for (int32_t id = 1; id <= 3; ++id) Send(WindowMsg::PointerDown, 500 + id, 0, 1, 1);  // slots 0..2
    Send(WindowMsg::MouseDown, 1, 0, 1, 1);                                               // the mouse takes slot 3
    KeyDown('A');
    KeyDown('B');
    Send(WindowMsg::Char, 'k');
    Send(WindowMsg::MouseWheel, 120);
    Step();
    // Device 0 holds its left button through its own flags too.
    IO_Frame.buttonHeld[0][0] = 1;
    // Stops here if the setup did not take; otherwise the expected false values below would pass
    // without anything having been cleared.
    ASSERT_TRUE(IO_KeyDown('A') && IO_MouseButtonDown(1, 3) && IO_MouseWheelUp(0));
    c.clear();
    EXPECT_EQ(IO_KeyDown('A'), c.after.keyA);
    EXPECT_EQ(IO_KeyDown('B'), c.after.keyB);
    EXPECT_EQ(std::string(IO_GetKeyboardString()) == "k", c.after.string);
    EXPECT_EQ(IO_MouseButtonDown(1, 0), c.after.button0);
    EXPECT_EQ(IO_MouseButtonDown(1, 3), c.after.button3);
    EXPECT_EQ(IO_MouseWheelUp(0), c.after.wheel0);
    // The pending state agrees: the next commit brings no cleared key back.
    IO_Frame.buttonHeld[0][0] = 0;
    // If a clearing call touched only the frame state, this commit would copy the still pending A
    // back as held.
    Step();
    EXPECT_EQ(IO_KeyDown('A'), c.after.keyA);
  }
}

TEST_F(IOTest, MouseLockSkipsTenStepsThenMeasuresFromTheCentre) {
  window_.Create(PlatformWindowDesc{});  // 640 x 480
  Window_SetMouseLocked(true);
  EXPECT_EQ(IO_Frame.mouseLockSkip, 10);
  EXPECT_EQ(window_.Model().cursorSlot, 1);  // hidden while locked
  for (int32_t i = 0; i < 10; ++i) {
    Send(WindowMsg::MouseMove, 0, 0, 400, 300);
    Step();
    // The pointer really moved 80 by 60 from the centre, yet no movement is reported until the
    // skip count has run out.
    EXPECT_EQ(IO_Frame.mouseDelta[0], 0);
    EXPECT_EQ(window_.Model().mouseX, 320);  // sent back to the centre
    EXPECT_EQ(window_.Model().mouseY, 240);
  }
  Send(WindowMsg::MouseMove, 0, 0, 330, 235);
  Step();
  // Measured from the centre of the 640 x 480 window: 330 - 320 is 10 and 235 - 240 is -5.
  EXPECT_EQ(IO_Frame.mouseDelta[0], 10);
  EXPECT_EQ(IO_Frame.mouseDelta[1], -5);
  // Eleven steps ran under the lock, ten skipped and one measured, which matches one warp per
  // step.
  EXPECT_EQ(window_.Model().warps, 11);
  Window_SetMouseLocked(false);
  Send(WindowMsg::MouseMove, 0, 0, 340, 245);
  Step();
  EXPECT_EQ(IO_Frame.mouseDelta[0], 10);  // from the last position
  // The last position is 330, 235 from the final locked move. Measured from the centre, the result
  // would have been 20 and 5.
  EXPECT_EQ(IO_Frame.mouseDelta[1], 10);
  EXPECT_EQ(window_.Model().cursorSlot, 0);
}

TEST_F(IOTest, VariableHooksFollowTheirRules) {
  BuiltinVariable_Hooks.setLastChar(int8_t('Q'));
  EXPECT_EQ(IO_GetLastChar(), 'Q');
  KeyDown('A');
  BuiltinVariable_Hooks.setLastKey('Z');
  Step();
  EXPECT_EQ(IO_GetLastKey(), 'Z');
  EXPECT_EQ(IO_GetKeyboardKey(), 0);  // the pending current key went to 0
  // Neither 300 nor -1 is a key code, and the current key stays 0 after both.
  BuiltinVariable_Hooks.setCurrentKey(300);
  BuiltinVariable_Hooks.setCurrentKey(-1);
  EXPECT_EQ(IO_GetKeyboardKey(), 0);
  BuiltinVariable_Hooks.setKeyboardString(nullptr);
  EXPECT_STREQ(BuiltinVariable_Hooks.keyboardString(), "");
}

TEST_F(IOTest, SystemKeyboardBuiltins) {
  // A synthetic key arrives as a message and is let go at the end.
  CallBuiltin("keyboard_key_press", {CValue(65.0)});
  // The mark records that a script pressed this key, which is how IO_End later knows what to let
  // go.
  EXPECT_EQ(IO_SyntheticKeys[65], 1);
  Window_Pump();
  Step();
  EXPECT_TRUE(IO_KeyPressed(65));
  EXPECT_EQ(Check("keyboard_check_direct", 65), 1.0);
  EXPECT_EQ(Check("keyboard_check_direct", 1), 1.0);
  IO_End();
  EXPECT_EQ(IO_SyntheticKeys[65], 0);
  // The release made by IO_End is also a message, so it shows only after another pump and step.
  Window_Pump();
  Step();
  EXPECT_TRUE(IO_KeyReleased(65));
  EXPECT_EQ(Check("keyboard_check_direct", 1), 0.0);

  EXPECT_EQ(CallBuiltin("keyboard_get_numlock", {}).v.real, 0.0);
  CallBuiltin("keyboard_set_numlock", {CValue(true)});
  EXPECT_EQ(CallBuiltin("keyboard_get_numlock", {}).v.real, 1.0);

  CallBuiltin("keyboard_virtual_hide", {});
  EXPECT_FALSE(window_.Model().imeAttached);
  CValue status = CallBuiltin("keyboard_virtual_status", {});
  EXPECT_EQ(RValue_GetBool(&status.v), false);
  CallBuiltin("keyboard_virtual_show", {CValue(0.0), CValue(0.0), CValue(0.0), CValue(0.0)});
  EXPECT_TRUE(window_.Model().imeAttached);
  status = CallBuiltin("keyboard_virtual_status", {});
  EXPECT_EQ(RValue_GetBool(&status.v), true);
  // The virtual keyboard state outlives the fixture's window, so it is put back for the tests that
  // follow.
  InteractionGroup_ResetVirtualKeyboard();
}

TEST_F(IOTest, ClearBuiltinsAndLoadInfo) {
  KeyDown('A');
  Send(WindowMsg::MouseDown, 2, 0, 0, 0);
  Step();
  // Both clearing calls act on the committed state at once, with no step between the call and the
  // check.
  CallBuiltin("keyboard_clear", {CValue(65.0)});
  EXPECT_FALSE(IO_KeyDown('A'));
  CallBuiltin("mouse_clear", {CValue(-1.0)});
  EXPECT_FALSE(IO_MouseButtonDown(2, 0));
  // Capturing starts just before load_info, so the text compared is only what that call printed.
  CConsoleCapture debug(PlatformConsole::Debug);
  EXPECT_EQ(CallBuiltin("load_info", {CValue("x")}).v.real, 0.0);
  EXPECT_EQ(debug.Text(), "load_info(str) not supported\n");
}

}  // namespace

}  // namespace io_test
