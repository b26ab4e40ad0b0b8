// The gamepad built-ins: the group's order and counts, out-of-range
// defaults, refused settings that keep the old value, GUID and mapping
// texts, the list built-ins, the option failures, the one warning without
// a controller library, and the environment source beating the file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <string>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"
#include "engine/run/Gamepad.h"
#include "engine/run/GamepadBuiltins.h"
#include "engine/run/GamepadMapping.h"
#include "engine/value/RValue.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tests/support/whole_builtin_table.h"

namespace gamepad_builtins_test {

namespace {

// Calls the gamepad built-ins by name, as a script would, and checks both their results and the
// texts they print. Controllers come from the scripted source: GamepadScript_Connect describes one
// and the next Gamepad_Poll brings it into the slot table that the built-ins read. Slots, mappings
// and the support flag are global, so SetUp creates fresh slots and TearDown ends the gamepads,
// empties the script and the list and turns support back on. Connection events are dropped, since
// no test here looks at them.
class GamepadBuiltinsTest : public testing::Test {
 protected:
  void SetUp() override {
    // An earlier test may have left a partial table behind (the whole table
    // is registered only into an empty one).
    if (BuiltinFunction_IndexOf("gamepad_is_supported") < 0) Gamepad_RegisterBuiltins();
    saved_ = Gamepad_Hooks;
    Gamepad_Hooks.queueConnectionEvent = [](const char*, int32_t) {};
    CConsoleCapture quiet(PlatformConsole::Output);
    Gamepad_CreateSlots(kGamepadPoolSlots);
  }
  void TearDown() override {
    Gamepad_End();
    GamepadScript_Reset();
    GamepadMapping_ClearList();
    Gamepad_SetSupported(true);
    Gamepad_Hooks = saved_;
  }
  static std::string Text(const CValue& v) {
    // A value that is no string gives null here, and building a std::string from null is
    // undefined, so a readable marker takes its place in the failure text.
    const char* t = RValue_StringText(&v.v);
    return t ? t : "(not a string)";
  }
  CWholeBuiltinTable table_;
  GamepadHooks saved_{};
};

TEST_F(GamepadBuiltinsTest, TheGroupIsRegisteredInOrderWithBodies) {
  // Both spellings of the colour built-in have their own entry.
  const char* const names[] = {
      "gamepad_is_supported", "gamepad_get_device_count", "gamepad_is_connected", "gamepad_get_description",
      "gamepad_get_button_threshold", "gamepad_set_button_threshold", "gamepad_get_axis_deadzone",
      "gamepad_set_axis_deadzone", "gamepad_button_count", "gamepad_button_check", "gamepad_button_check_pressed",
      "gamepad_button_check_released", "gamepad_button_value", "gamepad_axis_count", "gamepad_axis_value",
      "gamepad_hat_value", "gamepad_hat_count", "gamepad_remove_mapping", "gamepad_test_mapping",
      "gamepad_get_mapping", "gamepad_get_guid", "gamepad_set_vibration", "gamepad_enumerate",
      "gamepad_add_hardware_mapping_from_string", "gamepad_add_hardware_mapping_from_file",
      "gamepad_get_hardware_mappings", "gamepad_set_color", "gamepad_set_colour", "gamepad_set_option",
      "gamepad_get_option"};
  const int32_t first = BuiltinFunction_IndexOf(names[0]);
  ASSERT_GE(first, 0);
  // The group has to lie in one unbroken run in exactly this order. A missing name has a negative
  // index and fails the same comparison.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(BuiltinFunction_IndexOf(names[i]), first + i) << names[i];
  EXPECT_EQ(CallBuiltin("gamepad_get_device_count", {}).v.real, 12.0);
  EXPECT_EQ(CallBuiltin("gamepad_is_supported", {}).v.real, 1.0);
}

TEST_F(GamepadBuiltinsTest, SlotsOutsideTheTableGiveDefaults) {
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_mapping", {99})), "device index out of range");
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_guid", {-1})), "device index out of range");
  // The table has 12 slots, 0 to 11, so 12 is the first index outside it. This built-in answers an
  // empty text there, while the mapping and GUID ones answer a sentence.
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_description", {12})), "");
  EXPECT_EQ(CallBuiltin("gamepad_is_connected", {12}).v.real, 0.0);
  EXPECT_EQ(CallBuiltin("gamepad_get_button_threshold", {40}).v.real, 0.0);
  EXPECT_EQ(CallBuiltin("gamepad_button_check", {40, 32769}).v.real, 0.0);
  EXPECT_EQ(CallBuiltin("gamepad_axis_value", {40, 32785}).v.real, 0.0);
  // Slot 0 exists but is empty, which gives other texts than an index outside the table.
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_guid", {0})), "none");
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_mapping", {0})), "no mapping");
  EXPECT_EQ(CallBuiltin("gamepad_button_count", {0}).v.real, 0.0);  // not connected
}

TEST_F(GamepadBuiltinsTest, RefusedSettingsKeepTheOldValue) {
  CallBuiltin("gamepad_set_axis_deadzone", {0, 0.25});
  // 1.5 lies above the accepted range. The error is raised before anything is stored, so the 0.25
  // set above is read back.
  EXPECT_EQ(MessageOf([] { CallBuiltin("gamepad_set_axis_deadzone", {0, 1.5}); }),
            "Axis dead zone is outside the accepted range");
  EXPECT_EQ(CallBuiltin("gamepad_get_axis_deadzone", {0}).v.real, 0.25);
  EXPECT_EQ(MessageOf([] { CallBuiltin("gamepad_set_button_threshold", {0, -0.1}); }),
            "Button threshold is outside the accepted range");
  // No threshold was stored before, so this is the default a new slot starts with.
  EXPECT_EQ(CallBuiltin("gamepad_get_button_threshold", {0}).v.real, 0.5);
  // Given neither a GUID nor counts, slot 0 still reports the 16 buttons and 4 axes of the
  // standard layout below.
  GamepadScript_Connect(0, nullptr, 0, 0, 0);
  GamepadScript_SetAxis(0, 0, 0.625f);
  Gamepad_Poll();
  // What lies beyond the dead zone is stretched back to the full range: (0.625 - 0.25) / (1 -
  // 0.25) = 0.5.
  EXPECT_DOUBLE_EQ(CallBuiltin("gamepad_axis_value", {0, 32785}).v.real, 0.5);
  EXPECT_EQ(CallBuiltin("gamepad_button_count", {0}).v.real, 16.0);
  EXPECT_EQ(CallBuiltin("gamepad_axis_count", {0}).v.real, 4.0);
  // Both motors are limited to 0 to 1, so 2.0 becomes 1 and -1.0 becomes 0. No error is raised,
  // unlike for the dead zone and the threshold.
  CallBuiltin("gamepad_set_vibration", {0, 2.0, -1.0});
  EXPECT_EQ(Gamepad_Slot(0)->vibrationLeft, 1.0f);
  EXPECT_EQ(Gamepad_Slot(0)->vibrationRight, 0.0f);
  // Headless, every call is also logged for its slot, as clamped.
  ASSERT_EQ(GamepadScript_VibrationLog(0).size(), 1u);
  EXPECT_EQ(GamepadScript_VibrationLog(0)[0].left, 1.0f);
  EXPECT_EQ(GamepadScript_VibrationLog(0)[0].right, 0.0f);
  // Asking for the log of a slot outside the table gives an empty one.
  EXPECT_TRUE(GamepadScript_VibrationLog(12).empty());
}

TEST_F(GamepadBuiltinsTest, MappingBuiltins) {
  CConsoleCapture capture(PlatformConsole::Output);
  CallBuiltin("gamepad_add_hardware_mapping_from_string", {"03000000300f00000a01000000000000,Pad,a:b2,leftx:a0,"});
  // A line that cannot be parsed only prints a message. It raises no script error and adds nothing
  // to the list.
  CallBuiltin("gamepad_add_hardware_mapping_from_string", {"nocommas"});
  EXPECT_EQ(capture.Text(), "Unable to parse mapping string - nocommas\n");
  // The text is written anew from the parsed mapping, so it names a platform the input line did
  // not have, and each listed mapping ends in a line break.
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_hardware_mappings", {})),
            "03000000300f00000a01000000000000,Pad,platform:Windows,a:b2,leftx:a0,\n");
  // The same 16 bytes as the GUID text of the mapping above, so the poll that connects slot 4
  // finds it.
  const uint8_t guid[16] = {0x03, 0, 0, 0, 0x30, 0x0f, 0, 0, 0x0a, 0x01, 0, 0, 0, 0, 0, 0};
  GamepadScript_Connect(4, guid, 3, 1, 0);
  Gamepad_Poll();
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_guid", {4})), "03000000300f00000a01000000000000");
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_mapping", {4})),
            "03000000300f00000a01000000000000,Pad,platform:Windows,a:b2,leftx:a0,");
  // The test mapping goes straight to the slot, so its GUID "x" need not match the device, and it
  // does not join the list.
  CallBuiltin("gamepad_test_mapping", {4, "x,Test,b:b0"});
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_mapping", {4})), "x,Test,platform:Windows,b:b0,");
  CallBuiltin("gamepad_remove_mapping", {4});  // frees the unlisted test mapping
  EXPECT_EQ(Text(CallBuiltin("gamepad_get_mapping", {4})), "no mapping");
  // Removing affects the slot alone: the slot reads "no mapping" although a listed entry for its
  // GUID still exists.
  EXPECT_EQ(GamepadMapping_ListCount(), 1);  // the listed one stays
}

TEST_F(GamepadBuiltinsTest, OptionsAlwaysFailAndTheMissingLibraryWarnsOnce) {
  CConsoleCapture output(PlatformConsole::Output);
  // The answer is 0 and the message names the option and the pad. Reading an option answers
  // undefined, so a script can tell it from a real value.
  EXPECT_EQ(CallBuiltin("gamepad_set_option", {1, "rumble", 1}).v.real, 0.0);
  const CValue got = CallBuiltin("gamepad_get_option", {1, "rumble"});
  EXPECT_EQ(RValue_Kind(&got.v), VALUE_UNDEFINED);
  EXPECT_EQ(output.Text(), "Failed to set option 'rumble' for gamepad 1.\nCould not get option 'rumble' for gamepad 1.\n");
  CConsoleCapture debug(PlatformConsole::Debug);
  Gamepad_SetSupported(false);
  EXPECT_EQ(CallBuiltin("gamepad_is_supported", {}).v.real, 0.0);
  CallBuiltin("gamepad_button_check", {0, 1});
  CallBuiltin("gamepad_axis_value", {0, 1});
  CallBuiltin("gamepad_get_guid", {0});  // not a warning built-in
  // Two warning built-ins were called after support went off, but the text stands there once.
  EXPECT_EQ(debug.Text(), "!!!!! xinput1_3.dll not found. Gamepad support disabled");
}

TEST_F(GamepadBuiltinsTest, TheEnvironmentBeatsTheFileWhichBeatsTheBuiltInList) {
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
  // characters.
  char dir[] = "/tmp/padsrc_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string oldSave = LoadSave_SaveDirectory();
  // The mapping file is looked for in the save directory, so pointing it at the new folder puts
  // the test's file in the way of any other.
  LoadSave_SetSaveDirectory(dir);
  const std::string file = std::string(dir) + "/gamecontrollerdb.txt";
  const std::string db = "03000000300f00000a01000000000000,FromFile,a:b1\n";
  ASSERT_TRUE(PlatformFile_WriteWholeFile(file.c_str(), db.data(), db.size()));
  const uint8_t guid[16] = {0x03, 0, 0, 0, 0x30, 0x0f, 0, 0, 0x0a, 0x01, 0, 0, 0, 0, 0, 0};
  Gamepad_LoadMappingSources();
  // The file's line is found for this GUID, so its mapping stands before any built-in one.
  EXPECT_EQ(GamepadMapping_FindByGUID(guid)->name, "FromFile");
  // Without this the mapping from the first load would stay and the count below would be 3.
  GamepadMapping_ClearList();
  setenv("SDL_GAMECONTROLLERCONFIG", "03000000300F00000A01000000000000,FromEnv,a:b3", 1);
  Gamepad_LoadMappingSources();
  // Removed as soon as the sources are read, so later tests do not pick up this mapping.
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  // One mapping comes from the file and one from the environment; both stay listed.
  EXPECT_EQ(GamepadMapping_ListCount(), 2);
  // The environment is read last, and the lookup takes the newest match. The upper-case GUID in
  // the variable matches as well.
  EXPECT_EQ(GamepadMapping_FindByGUID(guid)->name, "FromEnv");
  unlink(file.c_str());
  rmdir(dir);
  LoadSave_SetSaveDirectory(oldSave.c_str());
}

}  // namespace

}  // namespace gamepad_builtins_test
