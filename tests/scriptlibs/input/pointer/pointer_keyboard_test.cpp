// The keyboard readers, the key down now, the ignored keys and the
// on-screen keyboard with and without the store platform.
#include <cmath>
#include <string>

#include "engine/platform/Console.h"
#include "tests/scriptlibs/input/pointer/pointer_fixture.h"

namespace pointer_keyboard_test {

namespace {

using namespace input_pointer;

// Checks the keyboard scripts against key state written straight into IO_Frame and flags written
// into the library state. Key sets the held, pressed and released flags, while the engine's
// current key is set separately, so a test can make the two disagree. Traces and warnings are
// compared as exact text through Output, and raised errors through ErrorOf. The tests of repeated
// adds and of the on-screen keyboard depend on the order of their calls, since each call leaves
// state that the next one meets.
class PointerKeyboardTest : public InputPointerTest {
 protected:
  void SetUp() override {
    InputPointerTest::SetUp();
    StartQuietly();
  }
  static bool Ignored(const CValue& key) { return Call(qxl_Script___input_key_is_ignored, {key}).Bool(); }
  int32_t IgnoredCount() const { return CallBuiltin("variable_struct_get_names", {Get("__ignore_key_dict")}).Length(); }
  // What a call writes to the debug output.
  static std::string Output(ScriptFunction script, std::vector<CValue> args = {}) {
    CConsoleCapture capture;
    Call(script, std::move(args));
    return capture.Text();
  }
};

TEST_F(PointerKeyboardTest, StartUpIgnoresItsThirtyNineKeys) {
  EXPECT_EQ(IgnoredCount(), 39);
  // Both lists probe edges: 183 is ignored and 184 is not, and 165.5 is not taken for 166.
  for (double key : {18.0, 91.0, 166.0, 183.0, 251.0, 255.0}) EXPECT_TRUE(Ignored(key)) << key;
  for (double key : {65.0, 165.5, 184.0, 0.0, 1.0}) EXPECT_FALSE(Ignored(key)) << key;
  // A string is looked up as it is.
  EXPECT_TRUE(Ignored(CValue("18")));
  EXPECT_FALSE(Ignored(CValue("A")));
}

TEST_F(PointerKeyboardTest, AddingAndRemovingKeepOneMemberAKeyAndOnlyTraceRepeats) {
  // A letter stands for its upper-case code, so "q" becomes 81.
  EXPECT_EQ(Output(qxl_Script_input_ignore_key_add, {"q"}), "");
  EXPECT_TRUE(Ignored(81));
  EXPECT_EQ(Output(qxl_Script_input_ignore_key_add, {81}),
            "Input: Could not ignore keycode 81, it is already ignored\n");
  // 39 keys from start-up plus 81; the repeated add left the count alone.
  EXPECT_EQ(IgnoredCount(), 40);
  // Only the first character of a longer string counts, so "Quiet" is key 81 again.
  EXPECT_EQ(Output(qxl_Script_input_ignore_key_add, {"Quiet"}),
            "Input: Could not ignore keycode 81, it is already ignored\n");
  EXPECT_EQ(ErrorOf(qxl_Script_input_ignore_key_add, {1}), "Input 1.0.0:\nCannot ignore vk_anykey (=1)\n ");
  // The refusal compares with a tolerance, so a value just above 1 is still the any-key code.
  EXPECT_EQ(ErrorOf(qxl_Script_input_ignore_key_add, {1.000001}), "Input 1.0.0:\nCannot ignore vk_anykey (=1)\n ");
  EXPECT_FALSE(Ignored(1));

  EXPECT_EQ(Output(qxl_Script_input_ignore_key_remove, {65}),
            "Input: Could not un-ignore keycode 65, it is already permitted\n");
  // Unlike adding it, removing the any-key code raises no error and is traced like any other key
  // that is not ignored.
  EXPECT_EQ(Output(qxl_Script_input_ignore_key_remove, {1}),
            "Input: Could not un-ignore keycode 1, it is already permitted\n");
  EXPECT_EQ(Output(qxl_Script_input_ignore_key_remove, {"q"}), "");
  EXPECT_EQ(Output(qxl_Script_input_ignore_key_remove, {18}), "");
  EXPECT_FALSE(Ignored(81));
  EXPECT_FALSE(Ignored(18));
  // Removing 81 and 18 takes the count from 40 to 38.
  EXPECT_EQ(IgnoredCount(), 38);
}

TEST_F(PointerKeyboardTest, TheChecksReadTheEngineUnderTheKeyboardFlagOnly) {
  Key(65, true, true, true);
  Key(18, true, true, true);  // ignored keys read like any other
  const struct {
    CValue key;
    bool held;
  } cases[] = {{CValue(65), true},  {CValue(65.9), true},         {CValue(18), true},
               {CValue(66), false}, {CValue(300), false},         {CValue(1), true},
               {CValue(0), false},  {CValue(double(NAN)), false}, {CValue(-double(INFINITY)), false}};
  // One expected value serves all three checks because Key raised all three flags. The fraction of
  // 65.9 is dropped, code 1 is true because some key is down, and 300, NaN and minus infinity
  // answer false without an error.
  for (const auto& c : cases) {
    EXPECT_EQ(Call(qxl_Script_input_keyboard_check, {c.key}).Bool(), c.held) << InputText(c.key);
    EXPECT_EQ(Call(qxl_Script_input_keyboard_check_pressed, {c.key}).Bool(), c.held) << InputText(c.key);
    EXPECT_EQ(Call(qxl_Script_input_keyboard_check_released, {c.key}).Bool(), c.held) << InputText(c.key);
  }
  // The game losing input does not stop the keyboard; a clear stops the momentary reads.
  SetState("__game_input_allowed", false);
  SetState("__cleared", true);
  EXPECT_TRUE(Call(qxl_Script_input_keyboard_check, {65}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_keyboard_check_pressed, {65}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_keyboard_check_released, {65}).Bool());
  SetState("__cleared", false);
  SetState("__keyboard_allowed", false);
  for (ScriptFunction check : {&qxl_Script_input_keyboard_check, &qxl_Script_input_keyboard_check_pressed,
                               &qxl_Script_input_keyboard_check_released})
    EXPECT_FALSE(Call(check, {65}).Bool());
  // The engine reports key 65 and it is held, so the 0 comes from the keyboard flag.
  IO_Frame.currentKey = 65;
  EXPECT_EQ(Call(qxl_Script___input_keyboard_key).Real(), 0);
}

TEST_F(PointerKeyboardTest, TheKeyDownNowIsNeverTheAnyKeyCode) {
  const struct {
    bool down;
    int32_t engine;
    double key;
  } cases[] = {{true, 65, 65}, {true, 1, 0}, {false, 65, 0}, {true, 18, 18}};
  // With nothing held the answer is 0 even though the engine still reports 65. In the last case 18
  // is returned while only 65 is held, so the reported key need not itself be marked as held.
  for (const auto& c : cases) {
    Key(65, c.down);
    IO_Frame.currentKey = c.engine;
    EXPECT_EQ(Call(qxl_Script___input_keyboard_key).Real(), c.key) << c.down << " " << c.engine;
  }
}

TEST_F(PointerKeyboardTest, TheOnScreenKeyboardWarnsOnceAndOnlyTheStorePlatformShowsOne) {
  PointerWorld& w = g_pointerWorld;
  EXPECT_EQ(Output(qxl_Script_input_keyboard_virtual_show),
            "Input: Warning! Onscreen keyboard is not suitable for use on the current platform\n");
  // The first call used up the only warning, so this one is silent; without the store platform
  // neither show nor hide reaches it.
  EXPECT_EQ(Output(qxl_Script_input_keyboard_virtual_show, {3}), "");
  Call(qxl_Script_input_keyboard_virtual_hide);
  EXPECT_TRUE(w.steam.empty());

  SetState("__using_steamworks", true);
  // Type 3 asks the platform for mode 2 and type 4 for mode 3, while 0, undefined and 5 fall back
  // to mode 0. 3.000001 still counts as 3.
  for (const CValue& type : {CValue(3), CValue(4), CValue(0), CValue(), CValue(5), CValue(3.000001)})
    Call(qxl_Script_input_keyboard_virtual_show, {type});
  Call(qxl_Script_input_keyboard_virtual_hide);
  EXPECT_EQ(w.steam, (std::vector<std::string>{"show 2 0 0 0 0", "show 3 0 0 0 0", "show 0 0 0 0 0", "show 0 0 0 0 0",
                                               "show 0 0 0 0 0", "show 2 0 0 0 0", "dismiss"}));
}

TEST_F(PointerKeyboardTest, AVirtualKeyboardPlatformIsNotWarned) {
  SetState("__keyboard_type", "virtual");
  EXPECT_EQ(Output(qxl_Script_input_keyboard_virtual_show), "");
  SetState("__keyboard_type", "keyboard");
  // Still silent after the type changes, following a call made while it was virtual.
  EXPECT_EQ(Output(qxl_Script_input_keyboard_virtual_show), "");
}

}  // namespace

}  // namespace pointer_keyboard_test
