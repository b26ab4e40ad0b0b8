// Validation of the settings over a record: this build's values pass
// silently, and each kind of wrong value is reported with the setting's
// name and its tail, the first wrong one in the order only.
#include <string>
#include <utility>
#include <vector>

#include "scriptlibs/input/system/InputSettings.h"
#include "tests/scriptlibs/input/input_fixture.h"

namespace input_settings_test {

// The values the next validation replaces, as setting name and value. The script below reads them
// from here instead of taking arguments.
std::vector<std::pair<std::string, CValue>> g_changes;

QXL_SCRIPT(input_test_validate) {
  // Begins with a fresh record of the build's own values on each run, so a case differs from a
  // passing record only in the settings it names.
  InputSettings settings = InputSettings_Compiled();
  for (const auto& change : g_changes) settings[change.first] = change.second;
  InputLib_ValidateSettings(f, settings);
}

namespace {

class InputSettingsTest : public InputLibTest {
 protected:
  // Runs one validation and returns its error text, or "passes" if nothing was raised.
  static std::string Validate(std::vector<std::pair<std::string, CValue>> changes) {
    g_changes = std::move(changes);
    std::string error = MessageOf([] { Run(qxl_Script_input_test_validate); }, "passes");
    // Emptied at once, so that no change leaks into the next case and no script value stays here
    // after the fixture shuts the collector down.
    g_changes.clear();
    return error;
  }
};

TEST_F(InputSettingsTest, ThisBuildPassesSilently) {
  CConsoleCapture capture;
  // The outer check reports a raised error by its text; the inner one, run inside the call, checks
  // that the script returns undefined.
  EXPECT_EQ(MessageOf([] { EXPECT_TRUE(Run(qxl_Script___input_validate_macros).IsUndefined()); }), "(no error)");
  EXPECT_EQ(capture.Text(), "");
}

// Each row replaces one setting. The kind counts as much as the size: the numbers 1 and 0 are no
// booleans, the string "10000" is no number although it would be large enough, and 2.5 is no
// integer. The rows next to a limit show which side belongs to it: 1000 passes and 999 fails,
// strength 0.0 and 1.0 pass and 1.01 fails, but a cursor start speed of 0 is refused because that
// limit is strict.
TEST_F(InputSettingsTest, EachCheckTakesItsKindAndBound) {
  const std::string head = "Input 1.0.0:\n";
  struct Case {
    const char* setting;
    CValue value;
    const char* tail;  // null: passes
  };
  const Case cases[] = {
      {"INPUT_PC_KEYBOARD", CValue(1), " must be either <true> or <false>"},
      {"INPUT_TIMER_MILLISECONDS", CValue(0), " must be either <true> or <false>"},
      {"INPUT_BINDING_SCAN_TIMEOUT", CValue(999), " must be a number that is greater than or equal to 1000"},
      {"INPUT_BINDING_SCAN_TIMEOUT", CValue(1000), nullptr},
      {"INPUT_BINDING_SCAN_TIMEOUT", CValue("10000"), " must be a number that is greater than or equal to 1000"},
      {"INPUT_MAX_PLAYERS", CValue(2.5), " must be an integer that is greater than or equal to 1"},
      {"INPUT_MAX_PLAYERS", CValue(0), " must be an integer that is greater than or equal to 1"},
      {"INPUT_MAX_PLAYERS", CValue(1), nullptr},
      {"INPUT_LONG_DELAY", CValue(0.5), " must be a number that is greater than or equal to 1"},
      {"INPUT_AUTO_PROFILE_FOR_TOUCH", CValue(), nullptr},
      {"INPUT_AUTO_PROFILE_FOR_TOUCH", CValue(3),
       " must be a string (or <undefined> if the profile is to be unavailable)"},
      {"INPUT_BLACKLIST_PATH", CValue(false), " must be a string or <undefined>"},
      {"INPUT_MOUSE_MOVE_DEADZONE", CValue(-0.5), " must be a number that is greater than or equal to 0"},
      {"INPUT_MOUSE_MOVE_DEADZONE", CValue(0), nullptr},
      {"INPUT_VIRTUAL_BUTTON_MIN_THRESHOLD", CValue(100),
       " must be a number greater than or equal to 0, and less than INPUT_VIRTUAL_BUTTON_MAX_THRESHOLD"},
      {"INPUT_VIRTUAL_BUTTON_MIN_THRESHOLD", CValue(-1),
       " must be a number greater than or equal to 0, and less than INPUT_VIRTUAL_BUTTON_MAX_THRESHOLD"},
      {"INPUT_DEFAULT_AXIS_MAX_THRESHOLD", CValue(1.5),
       " must be a number less than or equal to 1, and greater than INPUT_DEFAULT_AXIS_MIN_THRESHOLD"},
      {"INPUT_DEFAULT_TRIGGER_MIN_THRESHOLD", CValue(1.0),
       " must be a number greater than or equal to 0, and lesser than INPUT_DEFAULT_TRIGGER_MAX_THRESHOLD"},
      {"INPUT_GYRO_DEFAULT_SENSITIVITY_Y", CValue(-50), nullptr},
      {"INPUT_GYRO_DEFAULT_SENSITIVITY_X", CValue("2"), " must be a number"},
      {"INPUT_CURSOR_START_SPEED", CValue(0), " must be a number that is greater than 0"},
      {"INPUT_CURSOR_RESERVED", CValue(), " must be a number"},
      {"INPUT_VIBRATION_DEFAULT_STRENGTH", CValue(0.0), nullptr},
      {"INPUT_VIBRATION_DEFAULT_STRENGTH", CValue(1.0), nullptr},
      {"INPUT_VIBRATION_DEFAULT_STRENGTH", CValue(1.01), " must be a number between 0.0 and 1.0 (inclusive)"},
      {"INPUT_TRIGGER_EFFECT_DEFAULT_STRENGTH", CValue(-0.1), " must be a number between 0.0 and 1.0 (inclusive)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " = " + InputText(c.value));
    // The message is built from the row. For INPUT_MAX_PLAYERS with 0 it is the head, the
    // setting's name, " must be an integer that is greater than or equal to 1" and the closing "\n
    // ".
    const std::string expected = c.tail ? head + c.setting + c.tail + "\n " : "passes";
    EXPECT_EQ(Validate({{c.setting, c.value}}), expected);
  }
}

// A pair of thresholds is compared strictly, and the error names the minimum even though either of
// the two could be changed. In the second check the cursor speed is listed first, yet the mouse
// setting is reported: the order is that of the validation, not that in which the changes were
// made.
TEST_F(InputSettingsTest, MinEqualToMaxFailsOnTheMinimumAndTwoWrongSettingsReportTheFirst) {
  EXPECT_EQ(Validate({{"INPUT_VIRTUAL_BUTTON_MIN_THRESHOLD", CValue(100)}}),
            "Input 1.0.0:\nINPUT_VIRTUAL_BUTTON_MIN_THRESHOLD must be a number greater than or equal to 0, and less "
            "than INPUT_VIRTUAL_BUTTON_MAX_THRESHOLD\n ");
  EXPECT_EQ(Validate({{"INPUT_CURSOR_START_SPEED", CValue(0)}, {"INPUT_PC_MOUSE", CValue(1)}}),
            "Input 1.0.0:\nINPUT_PC_MOUSE must be either <true> or <false>\n ");
}

}  // namespace

}  // namespace input_settings_test
