// Gamepad slots: script-code translation for both slot kinds, the code
// flags, dead zone, thresholds and edges against the previous poll, hats,
// connection events and the zeroing on loss, the announcement at restart,
// mapped pool devices, and the table without pool slots.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/run/CommandLine.h"
#include "engine/run/Gamepad.h"
#include "engine/run/GamepadJoystick.h"
#include "engine/run/GamepadMapping.h"
#include "engine/run/Window.h"

namespace gamepad_test {

namespace {

// Connection events in the order they were queued, as type and slot. SetUp and TearDown empty it;
// tests that check in stages clear it themselves between stages.
std::vector<std::pair<std::string, int32_t>> g_padEvents;

class GamepadTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = Gamepad_Hooks;
    // Records the event instead of queueing it, so a test can compare the exact sequence and
    // notice a duplicate.
    Gamepad_Hooks.queueConnectionEvent = [](const char* type, int32_t pad) { g_padEvents.emplace_back(type, pad); };
    g_padEvents.clear();
    CConsoleCapture quiet(PlatformConsole::Output);
    // This gives twelve slots: 0 to 3 are the fixed kind and 4 to 11 the pool kind. The slot
    // numbers used in the tests below rely on this split.
    Gamepad_CreateSlots(kGamepadPoolSlots);
  }
  void TearDown() override {
    // The hooks go back only after the table, the script state and the mapping list are reset, so
    // an event raised while these shut down would still land in g_padEvents, which is emptied
    // last.
    Gamepad_End();
    GamepadScript_Reset();
    GamepadMapping_ClearList();
    Gamepad_Hooks = saved_;
    g_padEvents.clear();
  }
  GamepadHooks saved_{};
};

TEST_F(GamepadTest, ScriptCodesTranslatePerSlotKind) {
  struct Case {
    int32_t code, fixedButton, poolButton;
  };
  // On a pool slot 32769 to 32784 become 0 to 15 in order, while a fixed slot permutes them: 32769
  // gives 12 and 32781 gives 0. Codes 32799 to 32810 exist only on pool slots, as 16 to 27. The
  // axis code 32785 is no button: -1 on a fixed slot, unchanged on a pool slot. Low codes such as
  // 7, and 4098 with its bit 12, pass through on both.
  const Case buttons[] = {
      {32769, 12, 0},  {32770, 13, 1},  {32771, 14, 2},  {32772, 15, 3},  {32773, 8, 4},    {32774, 9, 5},
      {32775, 10, 6},  {32776, 11, 7},  {32777, 5, 8},   {32778, 4, 9},   {32779, 6, 10},   {32780, 7, 11},
      {32781, 0, 12},  {32782, 1, 13},  {32783, 2, 14},  {32784, 3, 15},  {32799, -1, 16},  {32810, -1, 27},
      {32785, -1, 32785}, {40000, -1, 40000}, {7, 7, 7}, {4096 + 2, 4098, 4098},
  };
  for (const Case& c : buttons) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Gamepad_TranslateButton(0, c.code), c.fixedButton);
    EXPECT_EQ(Gamepad_TranslateButton(4, c.code), c.poolButton);
  }
  // The fields named for buttons hold axis results here. 0x8001 is axis 1 with bit 15 set, the
  // mark for negation, which the pool slots do not get. A high code that is no axis, 32769, falls
  // back to axis 0 on a fixed slot and stays as it is on a pool slot.
  const Case axes[] = {
      {32785, 0, 0}, {32786, 0x8001, 1}, {32787, 2, 2}, {32788, 0x8003, 3}, {32769, 0, 32769}, {3, 3, 3},
  };
  for (const Case& c : axes) {
    SCOPED_TRACE(c.code);
    // Slots 3 and 11 are the last of their kinds and the button loop uses the first ones, 0 and 4,
    // so both ends of each range are covered.
    EXPECT_EQ(Gamepad_TranslateAxis(3, c.code), c.fixedButton);
    EXPECT_EQ(Gamepad_TranslateAxis(11, c.code), c.poolButton);
  }
}

TEST_F(GamepadTest, CodeFlagsNegateSwapAndPickTheNegativeDirection) {
  // The counts passed are 0, yet button 12 and axis 2 can be read below: a fixed slot does not
  // take its layout from them.
  GamepadScript_Connect(0, nullptr, 0, 0, 0);
  GamepadScript_SetAxis(0, 1, -0.75f);  // left stick pushed up
  GamepadScript_SetAxis(0, 2, 0.8f);
  GamepadScript_SetAxis(0, 0, 0.3f);
  GamepadScript_SetButton(0, 12, 1.0f);  // A
  Gamepad_Poll();
  EXPECT_FLOAT_EQ(Gamepad_AxisValue(0, 32786), 0.75f);          // vertical axes negate (bit 15)
  EXPECT_FLOAT_EQ(Gamepad_AxisValue(0, 32769), 0.3f);           // other high codes read axis 0
  EXPECT_FLOAT_EQ(Gamepad_AxisValue(0, 0x1000 | 12), 1.0f);     // bit 12: an axis query reads a button
  EXPECT_FLOAT_EQ(Gamepad_ButtonValue(0, 0x1000 | 2), 0.8f);    // bit 12: a button query reads an axis
  // Axis 1 holds -0.75. Its negative direction therefore reads as 0.75, which is enough to count
  // as held.
  EXPECT_TRUE(Gamepad_ButtonCheck(0, 0x1000 | 0x2000 | 1));     // bit 13: the negative direction
  EXPECT_FLOAT_EQ(Gamepad_ButtonValue(0, 0x1000 | 0x2000 | 1), 0.75f);
  // Axis 2 is at +0.8, so its negative direction is clamped to 0 and does not come back as -0.8.
  EXPECT_FLOAT_EQ(Gamepad_ButtonValue(0, 0x1000 | 0x2000 | 2), 0.0f);
  EXPECT_FLOAT_EQ(Gamepad_ButtonValue(0, 0x1000 | 0x4000 | 2), 0.8f);  // bit 14 ignored
  EXPECT_FLOAT_EQ(Gamepad_ButtonValue(0, 0x1000 | 99), 0.0f);          // axis beyond the count
  EXPECT_TRUE(Gamepad_ButtonCheck(0, 32769));
  EXPECT_FALSE(Gamepad_ButtonCheck(0, -1));  // a negative code reads false / 0
  EXPECT_EQ(Gamepad_ButtonValue(0, -5), 0.0f);
  EXPECT_EQ(Gamepad_AxisValue(0, -5), 0.0f);
  EXPECT_FALSE(Gamepad_ButtonCheck(0, 32799));  // no such button on a fixed slot
  EXPECT_EQ(Gamepad_AxisValue(12, 0), 0.0f);     // slot outside the table
}

TEST_F(GamepadTest, DeadZoneRescalesWhatIsLeft) {
  GamepadScript_Connect(1, nullptr, 0, 0, 0);
  struct Case {
    float zone, raw, expected;
  };
  // What remains is (|raw| - zone) / (1 - zone) with the sign kept: 0.625 in a zone of 0.25 gives
  // 0.375 / 0.75 = 0.5. With a zone of 1 that divisor would be 0, yet full deflection must still
  // give -1 and anything less 0.
  const Case cases[] = {{0.25f, 0.2f, 0.0f}, {0.25f, 0.625f, 0.5f}, {0.25f, -0.625f, -0.5f},
                        {0.0f, 0.2f, 0.2f},  {1.0f, 0.999f, 0.0f},  {1.0f, -1.0f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.raw);
    Gamepad_Slot(1)->axisDeadZone = c.zone;
    GamepadScript_SetAxis(1, 0, c.raw);
    Gamepad_Poll();
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(1, 32785), c.expected);
  }
}

TEST_F(GamepadTest, PressedAndReleasedCompareWithThePreviousPoll) {
  GamepadScript_Connect(5, nullptr, 4, 2, 1);
  // Takes in the new connection with the button up, so the first step has a released state to
  // compare with.
  Gamepad_Poll();
  struct Step {
    float value;
    bool held, pressed, released;
  };
  // A value of 0.5 already counts as held and 0.4 does not. Edges compare held states, not values:
  // 1.0 to 0.4 is a release although the button is still partly down, and a repeated 1.0 gives no
  // edge.
  const Step steps[] = {{1.0f, true, true, false}, {1.0f, true, false, false}, {0.4f, false, false, true},
                        {0.5f, true, true, false}, {0.0f, false, false, true}, {0.0f, false, false, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    GamepadScript_SetButton(5, 1, s.value);
    // Exactly one poll per step: a second one would make the current state the previous one and
    // wipe out the edge.
    Gamepad_Poll();
    EXPECT_EQ(Gamepad_ButtonCheck(5, 32770), s.held);
    EXPECT_EQ(Gamepad_ButtonPressed(5, 32770), s.pressed);
    EXPECT_EQ(Gamepad_ButtonReleased(5, 32770), s.released);
  }
  // An axis direction read as a button has its own edges.
  GamepadScript_SetAxis(5, 0, -0.9f);
  Gamepad_Poll();
  EXPECT_TRUE(Gamepad_ButtonPressed(5, 0x1000 | 0x2000));
  Gamepad_Poll();
  EXPECT_FALSE(Gamepad_ButtonPressed(5, 0x1000 | 0x2000));
}

TEST_F(GamepadTest, Hats) {
  // Angles are hundredths of a degree clockwise from up, and the mask bits are 1 up, 2 right, 4
  // down and 8 left. 13500 is down and right, 4 + 2 = 6. Both -1 and 0xFFFF mean centred, and
  // 35999 goes round to up again.
  const std::pair<int32_t, int32_t> angles[] = {{13500, 6}, {-1, 0},    {0xFFFF, 0}, {0, 1},    {4500, 3},
                                                {9000, 2},  {22500, 12}, {27000, 8}, {31500, 9}, {35999, 1}};
  for (const auto& [angle, mask] : angles) EXPECT_EQ(GamepadHat_FromAngle(angle), mask) << angle;
  GamepadScript_Connect(4, nullptr, 2, 2, 1);
  GamepadScript_SetHat(4, 0, 6);
  Gamepad_Poll();
  // The pad has a single hat, so index 1 and index -1 read 0, as does slot 0, which is not
  // connected.
  EXPECT_EQ(Gamepad_HatValue(4, 0), 6);
  EXPECT_EQ(Gamepad_HatValue(4, 1), 0);
  EXPECT_EQ(Gamepad_HatValue(4, -1), 0);
  EXPECT_EQ(Gamepad_HatValue(0, 0), 0);
}

TEST_F(GamepadTest, ConnectionChangesQueueOneEventAndLossZeroes) {
  GamepadScript_Connect(2, nullptr, 0, 0, 0);
  GamepadScript_SetButton(2, 12, 1.0f);
  Gamepad_Poll();
  // The second poll finds no change and must not queue the discovery again.
  Gamepad_Poll();
  EXPECT_EQ(g_padEvents, (std::vector<std::pair<std::string, int32_t>>{{"gamepad discovered", 2}}));
  EXPECT_TRUE(Gamepad_Slot(2)->connected);
  EXPECT_EQ(Gamepad_Slot(2)->description, "XInput STANDARD GAMEPAD");
  GamepadScript_Connect(6, nullptr, 3, 1, 0);
  Gamepad_Poll();
  g_padEvents.clear();
  // Slot 6's own discovery event was cleared just above, so both entries come from the
  // announcement, in slot order.
  Gamepad_AnnounceConnected();
  EXPECT_EQ(g_padEvents, (std::vector<std::pair<std::string, int32_t>>{{"gamepad discovered", 2},
                                                                         {"gamepad discovered", 6}}));
  g_padEvents.clear();
  // Button 12 is still held when the pad goes, so the zeros below come from the loss and not from
  // a release.
  GamepadScript_Disconnect(2);
  Gamepad_Poll();
  Gamepad_Poll();
  EXPECT_EQ(g_padEvents, (std::vector<std::pair<std::string, int32_t>>{{"gamepad lost", 2}}));
  EXPECT_FALSE(Gamepad_Slot(2)->connected);
  EXPECT_EQ(Gamepad_ButtonValue(2, 32769), 0.0f);
  // A 1 left here beside a current 0 would read as a release on a pad that is gone.
  EXPECT_EQ(Gamepad_Slot(2)->buttonsPrevious[12], 0.0f);
  EXPECT_EQ(Gamepad_Slot(2)->description, "");
}

TEST_F(GamepadTest, PoolDevicesReadThroughTheirMapping) {
  // The list spells the GUID with capital letters while the device's text is in lower case, so the
  // match must ignore case.
  const std::string db = "03000000300F00000A01000000000000,Mapped pad,a:b2,leftx:a0,\n";
  GamepadMapping_ParseList(db.data(), db.size());
  const uint8_t guid[16] = {0x03, 0, 0, 0, 0x30, 0x0f, 0, 0, 0x0a, 0x01, 0, 0, 0, 0, 0, 0};
  GamepadScript_Connect(4, guid, 3, 2, 0);
  GamepadScript_SetButton(4, 2, 1.0f);
  GamepadScript_SetButton(4, 0, 1.0f);
  GamepadScript_SetAxis(4, 0, -0.5f);
  GamepadScript_SetAxis(4, 1, 0.25f);
  Gamepad_Poll();
  const GamepadDevice* d = Gamepad_Slot(4);
  EXPECT_EQ(d->guid, "03000000300f00000a01000000000000");
  EXPECT_EQ(d->description, "Mapped pad");
  // The 28 mapped targets come first, then the raw buttons that the mapping does not use: 3 raw
  // less b2 leaves 2, so 30. For the axes it is 4 targets plus the one unused raw axis, 5.
  EXPECT_EQ(d->buttonsCurrent.size(), 30u);
  EXPECT_EQ(d->axesCurrent.size(), 5u);
  EXPECT_TRUE(Gamepad_ButtonCheck(4, 32769));                   // target a from raw button 2
  EXPECT_TRUE(Gamepad_ButtonCheck(4, 28));                      // raw button 0, unreferenced, after the 28
  EXPECT_FLOAT_EQ(Gamepad_AxisValue(4, 32785), -0.5f);          // leftx from raw axis 0
  EXPECT_FLOAT_EQ(Gamepad_AxisValue(4, 4), 0.25f);              // raw axis 1 after the 4
  // Without a mapping the raw layout is used.
  CConsoleCapture quiet(PlatformConsole::Debug);
  GamepadScript_Connect(7, nullptr, 3, 2, 0);
  GamepadScript_SetButton(7, 2, 1.0f);
  Gamepad_Poll();
  EXPECT_EQ(Gamepad_Slot(7)->mapping, nullptr);
  // No mapped targets are put in front here, so raw button 2 is simply index 2.
  EXPECT_EQ(Gamepad_Slot(7)->buttonsCurrent.size(), 3u);
  EXPECT_TRUE(Gamepad_ButtonCheck(7, 2));
}

TEST_F(GamepadTest, ScriptedInputLinesDrivePads) {
  struct Bad {
    const char* text;
    const char* error;
  };
  // Values are in thousandths, so 1001 is just past fully pressed. The last line is one number
  // short and is reported by its count.
  const Bad bad[] = {
      {"0 padconnect 12\n", "p.txt:1: a gamepad slot is 0 to 11"},
      {"0 padbutton 0 1 1001\n", "p.txt:1: a button is an index and a value of 0 to 1000"},
      {"0 padaxis 0 -1 0\n", "p.txt:1: an axis is an index and a value of -1000 to 1000"},
      {"0 padaxis 0 1\n", "p.txt:1: \"padaxis\" takes 3 number(s)"},
  };
  for (const Bad& b : bad) {
    std::vector<InputScriptEvent> events;
    std::string error;
    EXPECT_FALSE(InputScript_Parse(b.text, "p.txt", &events, &error)) << b.text;
    EXPECT_EQ(error, b.error);
  }
  std::vector<InputScriptEvent> events;
  std::string error;
  ASSERT_TRUE(InputScript_Parse("0 padconnect 4\n0 padbutton 4 3 1000\n0 padaxis 4 1 -500\n2 paddisconnect 4\n",
                                "p.txt", &events, &error))
      << error;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(WindowProc_Hooks.gamepadScriptEvent, &GamepadScript_OnWindowEvent);  // installed by the register
  CConsoleCapture quiet(PlatformConsole::Debug);
  // The events are handed over directly, ignoring their step times. The disconnect stays back
  // until the connected state has been polled and checked.
  for (int i = 0; i < 3; ++i) GamepadScript_OnWindowEvent(events[std::size_t(i)].event);
  Gamepad_Poll();
  EXPECT_TRUE(Gamepad_ButtonCheck(4, 32772));
  EXPECT_FLOAT_EQ(Gamepad_AxisValue(4, 32786), -0.5f);
  // The script line names no counts, and the pad it connects has one hat.
  EXPECT_EQ(Gamepad_Slot(4)->hatsCurrent.size(), 1u);
  GamepadScript_OnWindowEvent(events[3].event);
  Gamepad_Poll();
  EXPECT_EQ(g_padEvents, (std::vector<std::pair<std::string, int32_t>>{{"gamepad discovered", 4}, {"gamepad lost", 4}}));
}

std::vector<int32_t> g_joyEvents;
// How many objects the hook below reports as using the events. Changing it between dispatches
// shows when the answer is read.
int32_t g_joyListed = 1;

TEST_F(GamepadTest, LegacyJoystickEvents) {
  const JoystickHooks saved = Joystick_Hooks;
  const bool savedNoDirect = CommandLine_Options.noDirectInput;
  // Only event 42 is ever reported as used, yet other numbers are dispatched: one used event of
  // the family turns on the whole pass.
  Joystick_Hooks.listCount = [](int32_t type, int32_t number) { return type == 6 && number == 42 ? g_joyListed : 0; };
  Joystick_Hooks.dispatch = [](int32_t type, int32_t number) {
    EXPECT_EQ(type, 6);
    g_joyEvents.push_back(number);
  };
  struct Case {
    float x, y;
    std::vector<int> buttons;  // raw buttons held on both pads
    std::vector<int32_t> expected;
  };
  // An axis becomes (v + 1) * 32767.5, so -0.5 is 16383 and counts as left. The second pad's
  // numbers lie 15 above the first's. Button 0 is 21 and button 7 is 28, or 36 and 43 on the
  // second pad.
  const Case cases[] = {
      {-0.5f, 0.0f, {}, {16, 31}},  // x below 20000: left
      {0.5f, 0.0f, {}, {17, 32}},   // above 44000: right
      {0.0f, -0.5f, {}, {18, 33}},  // y: up, down
      {0.0f, 0.5f, {}, {19, 34}},
      {-0.38f, 0.34f, {}, {}},      // 20315 and 43908: inside the middle band
      {0.0f, 0.0f, {0, 7}, {21, 28, 36, 43}},
  };
  // The pads sit in slots 4 and 6 with a gap between them, and still act as the first and second
  // joystick.
  GamepadScript_Connect(4, nullptr, 8, 2, 0);
  GamepadScript_Connect(6, nullptr, 8, 2, 0);
  Joystick_Reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    for (int slot : {4, 6}) {
      GamepadScript_SetAxis(slot, 0, c.x);
      GamepadScript_SetAxis(slot, 1, c.y);
      // Script values last from case to case, so the buttons are lifted before this case's are
      // pressed.
      for (int b = 0; b < 8; ++b) GamepadScript_SetButton(slot, b, 0.0f);
      for (int b : c.buttons) GamepadScript_SetButton(slot, b, 1.0f);
    }
    Gamepad_Poll();
    g_joyEvents.clear();
    Dispatch_JoystickEvents();
    EXPECT_EQ(g_joyEvents, c.expected);
  }
  // Decided once: with no object using the events nothing runs, even later.
  Joystick_Reset();
  // The last case's buttons are still held, so events would run here if the pass were not switched
  // off by the first dispatch.
  g_joyListed = 0;
  g_joyEvents.clear();
  Dispatch_JoystickEvents();
  g_joyListed = 1;
  Dispatch_JoystickEvents();
  EXPECT_TRUE(g_joyEvents.empty());
  // -nodirectinput: none at all.
  Joystick_Reset();
  // The hook reports a user again and a button is held, so the option alone must stop the events.
  CommandLine_Options.noDirectInput = true;
  GamepadScript_SetButton(4, 0, 1.0f);
  Gamepad_Poll();
  Dispatch_JoystickEvents();
  EXPECT_TRUE(g_joyEvents.empty());
  // The fixture does not restore these, so the test puts back the option, the remembered decision
  // and the hooks itself.
  CommandLine_Options.noDirectInput = savedNoDirect;
  Joystick_Reset();
  Joystick_Hooks = saved;
}

TEST_F(GamepadTest, WithoutPoolSlotsTheTableHasFour) {
  CConsoleCapture capture(PlatformConsole::Output);
  // Replaces the table that SetUp made, leaving only the fixed slots.
  Gamepad_CreateSlots(0);
  EXPECT_EQ(capture.Text(), "Attempting to set gamepadcount to 4\n");
  EXPECT_EQ(Gamepad_Count(), 4);
  // Slot 4 now lies outside the table, so the poll passes the scripted pad over and queues no
  // event.
  GamepadScript_Connect(4, nullptr, 2, 2, 0);
  Gamepad_Poll();
  EXPECT_EQ(Gamepad_Slot(4), nullptr);
  EXPECT_TRUE(g_padEvents.empty());
}

}  // namespace

}  // namespace gamepad_test
