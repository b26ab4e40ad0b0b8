// The slot table over a system backend (a fake in place of SDL2): arrivals
// and removals become connection events, standard controllers fill slots 0
// to 3, other joysticks the pool with their mapping by GUID, vibration goes
// back every poll, and a backend that cannot start leaves gamepads
// unsupported.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/platform/PlatformGamepad.h"
#include "engine/run/Gamepad.h"
#include "engine/run/GamepadBuiltins.h"
#include "engine/run/GamepadMapping.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace gamepad_backend_test {

namespace {

// Feeds the gamepad slot table from a fake backend and checks what reaches the game side. A test
// fills pads_.next, calls Gamepad_Poll and reads the slots, the built-ins and the connection
// events that a hook collects in this list. The contents of next stay until a test changes them,
// so a pad remains connected over several polls. The backend is set after SetUp has created the
// slots and is detached in TearDown, before the fixture destroys it.
std::vector<std::pair<std::string, int32_t>> g_backendEvents;

class FakePads final : public CPlatformGamepads {
 public:
  bool Start() override {
    // Counts the attempt even when the start is set to fail.
    ++starts;
    return startOk;
  }
  void Stop() override { ++stops; }
  void Poll(PlatformPadSlot* slots, int count) override {
    // Bounded by the caller's count and by the size of next, so neither array is overrun if the
    // two differ.
    for (int i = 0; i < count && i < kPlatformPadMaxSlots; ++i) slots[i] = next[i];
  }
  void SetVibration(int slot, float left, float right) override { vibration.emplace_back(slot, left, right); }

  bool startOk = true;
  int starts = 0, stops = 0;
  // A default slot is not connected, so a test fills in only the pads it needs and assigns a
  // default one to unplug.
  PlatformPadSlot next[kPlatformPadMaxSlots];
  std::vector<std::tuple<int, float, float>> vibration;
};

class GamepadBackendTest : public testing::Test {
 protected:
  void SetUp() override {
    // table_ is built before SetUp runs, so the group is registered here only if that table lacks
    // it.
    if (BuiltinFunction_IndexOf("gamepad_is_supported") < 0) Gamepad_RegisterBuiltins();
    saved_ = Gamepad_Hooks;
    Gamepad_Hooks.queueConnectionEvent = [](const char* type, int32_t pad) { g_backendEvents.emplace_back(type, pad); };
    g_backendEvents.clear();
    CConsoleCapture quiet(PlatformConsole::Output);
    Gamepad_CreateSlots(kGamepadPoolSlots);
  }
  void TearDown() override {
    // Ending comes first because it stops the backend, which must still be attached for that.
    // Detaching then drops the pointer to pads_ before the fixture goes away.
    Gamepad_End();
    Gamepad_SetBackend(nullptr);
    GamepadScript_Reset();
    GamepadMapping_ClearList();
    // A backend that failed to start has switched support off globally, and the next test needs it
    // on.
    Gamepad_SetSupported(true);
    Gamepad_Hooks = saved_;
  }

  // A connected pad at rest, with the 16 buttons and 4 axes the standard layout has.
  static PlatformPadSlot Standard() {
    PlatformPadSlot s;
    s.connected = true;
    s.name = "Pad";
    s.buttons.assign(16, 0.0f);
    s.axes.assign(4, 0.0f);
    return s;
  }

  CWholeBuiltinTable table_;
  GamepadHooks saved_{};
  FakePads pads_;
};

using PadEvents = std::vector<std::pair<std::string, int32_t>>;

}  // namespace

TEST_F(GamepadBackendTest, AStandardControllerComesAndGoesThroughSlotZero) {
  Gamepad_SetBackend(&pads_);
  EXPECT_EQ(pads_.starts, 1);
  pads_.next[0] = Standard();
  pads_.next[0].buttons[12] = 1.0f;  // a
  pads_.next[0].axes[1] = 0.5f;      // left stick up
  Gamepad_Poll();
  EXPECT_EQ(g_backendEvents, (PadEvents{{"gamepad discovered", 0}}));
  EXPECT_TRUE(Gamepad_ButtonCheck(0, 32769));
  // The raw vertical axis grows upwards and the game's grows downwards, so the sign is turned.
  EXPECT_FLOAT_EQ(Gamepad_AxisValue(0, 32786), -0.5f);
  EXPECT_EQ(Gamepad_Slot(0)->description, "XInput STANDARD GAMEPAD");
  // Vibration reaches the controller at every poll.
  Gamepad_Slot(0)->vibrationLeft = 0.25f;
  Gamepad_Poll();
  // One entry for each of the two polls so far; the first still carried zeros.
  ASSERT_EQ(pads_.vibration.size(), 2u);
  EXPECT_EQ(pads_.vibration.back(), std::make_tuple(0, 0.25f, 0.0f));
  pads_.next[0] = PlatformPadSlot{};
  Gamepad_Poll();
  EXPECT_EQ(g_backendEvents, (PadEvents{{"gamepad discovered", 0}, {"gamepad lost", 0}}));
  EXPECT_FALSE(Gamepad_ButtonCheck(0, 32769));
  EXPECT_EQ(pads_.vibration.size(), 2u) << "no vibration to a slot without a controller";
  // Called here to count the stop. TearDown calls it again, so a second end has to be allowed.
  Gamepad_End();
  EXPECT_EQ(pads_.stops, 1);
}

TEST_F(GamepadBackendTest, AJoystickInThePoolTakesTheMappingOfItsGuid) {
  // Listed before the stick arrives, because the GUID is looked up when the device connects.
  GamepadMapping_AddToList(
      GamepadMapping_Parse("03000000300f00000a01000000000000,Any,a:b2,leftx:a0,", PlatformConsole::Output));
  Gamepad_SetBackend(&pads_);
  PlatformPadSlot& s = pads_.next[4];
  s.connected = true;
  s.hasGuid = true;
  // Each 16-bit number goes in low byte first: 0x0F30 becomes 30 0f and 0x010A becomes 0a 01,
  // which gives the GUID of the mapping above.
  PlatformPad_GuidOf(0x0F30, 0x010A, s.guid);
  s.name = "Stick";
  s.buttons.assign(4, 0.0f);
  s.buttons[2] = 1.0f;
  s.axes.assign(2, 0.0f);
  s.axes[0] = -0.75f;
  PlatformPadSlot& other = pads_.next[5];
  // A full copy of which only the GUID and the name are changed, so the different outcome in slot
  // 5 can come only from the lookup.
  other = s;
  PlatformPad_GuidOf(0x1234, 0x5678, other.guid);
  other.name = "Unknown stick";
  Gamepad_Poll();
  EXPECT_EQ(g_backendEvents, (PadEvents{{"gamepad discovered", 4}, {"gamepad discovered", 5}}));
  const GamepadDevice* mapped = Gamepad_Slot(4);
  EXPECT_EQ(mapped->guid, "03000000300f00000a01000000000000");
  EXPECT_EQ(mapped->description, "Any");
  EXPECT_TRUE(Gamepad_ButtonCheck(4, 32769)) << "target a reads raw button 2";
  EXPECT_FLOAT_EQ(Gamepad_AxisValue(4, 32785), -0.75f);
  const GamepadDevice* plain = Gamepad_Slot(5);
  EXPECT_EQ(plain->mapping, nullptr);
  EXPECT_EQ(plain->description, "Unknown stick");
  // Without a mapping the device keeps its own name and its four raw buttons, with no standard
  // layout laid over them.
  EXPECT_EQ(plain->buttonsCurrent.size(), 4u);
}

TEST_F(GamepadBackendTest, ABackendThatCannotStartLeavesGamepadsUnsupported) {
  pads_.startOk = false;
  Gamepad_SetBackend(&pads_);
  pads_.next[0] = Standard();
  Gamepad_Poll();
  // A pad is offered in slot 0, yet no event comes, so nothing is taken from a backend that did
  // not start.
  EXPECT_TRUE(g_backendEvents.empty());
  const CValue supported = CallBuiltin("gamepad_is_supported", {});
  EXPECT_EQ(RValue_GetReal(&supported.v), 0.0);
  CConsoleCapture debug(PlatformConsole::Debug);
  CallBuiltin("gamepad_button_check", {CValue(0.0), CValue(32769.0)});
  // Repeated on purpose: the debug text below holds the warning a single time.
  CallBuiltin("gamepad_button_check", {CValue(0.0), CValue(32769.0)});
  EXPECT_EQ(debug.Text(), "!!!!! xinput1_3.dll not found. Gamepad support disabled");
}

}  // namespace gamepad_backend_test
