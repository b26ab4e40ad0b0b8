// The library started with the feedback part's real scripts, real gamepad
// records and real players, over the engine's scripted pads and a fake
// Steam extension that notes every trigger command it is sent (one line
// each) and answers as the test says. The trigger's reading is the test's.
// Invariant: each test starts with no Steam Input, every player without a
// gamepad, no curve and no command noted, and leaves the seam, the curve
// table and the fakes' answers as it found them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scriptlibs/input/feedback/InputTriggerEffects.h"
#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

// The trigger commands sent, one a call: "handle mask N | mode data | mode data".
inline std::vector<std::string> g_triggerSent;
inline CValue g_triggerAnswer;     // steam_input_set_dualsense_trigger_effect
inline CValue g_triggerReading;    // input_gamepad_value
inline CValue g_steamControllers;  // steam_input_get_connected_controllers

// A level to four places, without trailing zeros ("0.8536", "1", "0").
std::string InputLevel(double v);
// A struct as "{a:1 b:{}}", members in name order (struct order is not insertion order).
std::string InputDescribe(const CValue& v);

class InputFeedbackTest : public InputGamepadTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A curve in the engine's table (kept until the test ends): one linear
  // channel per row of (position, value) points; the curve struct.
  using Points = std::vector<std::pair<float, float>>;
  static CValue NewCurve(const std::vector<Points>& channels);
  // Player `player` holds a real pad record in `slot`, both connected; the record.
  CValue GivePad(int32_t player, int32_t slot);
  static CValue Call(ScriptFunction script, std::vector<CValue> args = {}) { return Run(script, std::move(args)); }
  // The text a script raises ("(no error)" when none).
  static std::string ErrorOf(ScriptFunction script, std::vector<CValue> args = {});
  // The debug output of a script.
  static std::string Traced(ScriptFunction script, std::vector<CValue> args = {});
  // The library's error text around a message, and its two index errors.
  static std::string Error(const std::string& text) { return "Input 1.0.0:\n" + text + "\n "; }
  static std::string TooLarge(int32_t index);
  static std::string Invalid(int32_t index);
  // Each script run with its arguments raises its error (or "(no error)").
  struct ErrorCase {
    ScriptFunction script;
    std::vector<CValue> args;
    std::string error;
  };
  static void ExpectErrors(const std::vector<ErrorCase>& cases);
};
