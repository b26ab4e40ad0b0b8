// Validation of the settings: each setting's kind and range, checked in a
// fixed order, reported through the library's error with the setting's name
// and a fixed tail. The compiled values all pass, so a good build prints
// nothing here.
// Invariant: the check table and the record list the same names in the
// same order.
#include "scriptlibs/input/system/InputSettings.h"

#include <cmath>
#include <cstdlib>

#include "scriptlibs/input/config/InputConfigCursor.h"
#include "scriptlibs/input/config/InputConfigExternalData.h"
#include "scriptlibs/input/config/InputConfigGamepads.h"
#include "scriptlibs/input/config/InputConfigGeneral.h"
#include "scriptlibs/input/config/InputConfigHotswap.h"
#include "scriptlibs/input/config/InputConfigKeyboard.h"
#include "scriptlibs/input/config/InputConfigMouse.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/config/InputConfigTouch.h"
#include "scriptlibs/input/config/InputConfigVerbBehaviour.h"
#include "scriptlibs/input/config/InputConfigVibration.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace {

// The kinds of test a setting can be given. Each enumerator selects two things that must agree:
// the condition in Passes and the wording in Tail. A new enumerator needs a case in both switches;
// without one, Passes would reject every value and Tail would add nothing after the setting's
// name.
enum class Check {
  // Strict about kind: the number 1 or 0 does not pass for true or false.
  Boolean,
  // The number tests go by IsNumber, so they accept integer, Boolean and reference kinds as well
  // as reals.
  NumberAtLeast0,
  NumberAtLeast1,
  ScanTimeout,  // a number, at least 1000
  // Judged by value and not by storage kind: a real 4.0 passes, 4.5 does not.
  IntegerAtLeast1,
  // Same condition as StringOrUndefined; it is separate only so that the message can explain that
  // undefined makes the profile unavailable.
  ProfileName,  // a string or undefined
  StringOrUndefined,
  Number,
  // Strictly above, so 0 itself fails, unlike NumberAtLeast0.
  NumberAbove0,
  Unit,  // a number from 0 to 1
  // From here on the enumerators come in min/max pairs. Each one tests its setting against the
  // partner setting's value, so the enumerator is tied to one particular setting name and cannot
  // be reused for another threshold.
  VirtualMin,
  VirtualMax,
  AxisMin,
  AxisMax,
  TriggerMin,
  TriggerMax,
};

// One row of the check table: which setting to look up and which test to apply to it.
struct SettingCheck {
  // Must match a name in the record exactly, since InputSettings::Get aborts on a name it cannot
  // find. It is also the first word of the error message.
  const char* name;
  Check check;
};

// Settings not validated (INPUT_FALLBACK_PROFILE_BEHAVIOR) are not listed.
constexpr SettingCheck kChecks[] = {
    {"INPUT_PC_KEYBOARD", Check::Boolean},
    {"INPUT_PC_MOUSE", Check::Boolean},
    {"INPUT_PC_GAMEPAD", Check::Boolean},
    {"INPUT_WINDOWS_VIBRATION", Check::Boolean},
    {"INPUT_MOBILE_GAMEPAD", Check::Boolean},
    {"INPUT_MOBILE_MOUSE", Check::Boolean},
    {"INPUT_MOBILE_WEB_KEYBOARD", Check::Boolean},
    {"INPUT_ANDROID_KEYBOARD", Check::Boolean},
    {"INPUT_SWITCH_KEYBOARD", Check::Boolean},
    {"INPUT_SWITCH_MOUSE", Check::Boolean},
    {"INPUT_SWITCH_TOUCH", Check::Boolean},
    {"INPUT_SWITCH_VIBRATION", Check::Boolean},
    {"INPUT_PS4_VIBRATION", Check::Boolean},
    {"INPUT_PS5_VIBRATION", Check::Boolean},
    {"INPUT_XBOX_VIBRATION", Check::Boolean},
    {"INPUT_ALLOW_OUT_OF_FOCUS", Check::Boolean},
    {"INPUT_TIMER_MILLISECONDS", Check::Boolean},
    {"INPUT_ALLOW_STEAMWORKS", Check::Boolean},
    {"INPUT_BINDING_SCAN_TIMEOUT", Check::ScanTimeout},
    {"INPUT_MAX_ALTERNATE_BINDINGS", Check::IntegerAtLeast1},
    {"INPUT_FLEXIBLE_VERB_IMPORT", Check::Boolean},
    {"INPUT_FLEXIBLE_ALTERNATE_BINDING_IMPORT", Check::Boolean},
    {"INPUT_REPEAT_DEFAULT_DELAY", Check::NumberAtLeast1},
    {"INPUT_REPEAT_DEFAULT_PREDELAY", Check::NumberAtLeast1},
    {"INPUT_LONG_DELAY", Check::NumberAtLeast1},
    {"INPUT_DOUBLE_DELAY", Check::NumberAtLeast1},
    {"INPUT_QUICK_BUFFER", Check::NumberAtLeast1},
    {"INPUT_CHORD_DEFAULT_TIME", Check::NumberAtLeast1},
    {"INPUT_2D_CLAMP", Check::Boolean},
    {"INPUT_2D_XY_AXIS_BIAS_DIAGONALS", Check::Boolean},
    {"INPUT_AUTO_PROFILE_FOR_KEYBOARD", Check::ProfileName},
    {"INPUT_AUTO_PROFILE_FOR_GAMEPAD", Check::ProfileName},
    {"INPUT_AUTO_PROFILE_FOR_TOUCH", Check::ProfileName},
    {"INPUT_AUTO_PROFILE_FOR_MIXED", Check::ProfileName},
    {"INPUT_AUTO_PROFILE_FOR_MULTIDEVICE", Check::ProfileName},
    {"INPUT_ASSIGN_KEYBOARD_AND_MOUSE_TOGETHER", Check::Boolean},
    {"INPUT_ALLOW_ASYMMETRIC_DEFAULT_PROFILES", Check::Boolean},
    {"INPUT_HOTSWAP_DELAY", Check::NumberAtLeast1},
    {"INPUT_HOTSWAP_ON_GAMEPAD_AXIS", Check::Boolean},
    {"INPUT_HOTSWAP_ON_MOUSE_BUTTON", Check::Boolean},
    {"INPUT_HOTSWAP_ON_MOUSE_MOVEMENT", Check::Boolean},
    {"INPUT_HOTSWAP_AUTO_PROFILE", Check::Boolean},
    {"INPUT_MAX_PLAYERS", Check::IntegerAtLeast1},
    {"INPUT_SDL2_REMAPPING", Check::Boolean},
    {"INPUT_SDL2_ALLOW_EXTERNAL", Check::Boolean},
    {"INPUT_SDL2_DATABASE_PATH", Check::StringOrUndefined},
    {"INPUT_CONTROLLER_TYPE_PATH", Check::StringOrUndefined},
    {"INPUT_BLACKLIST_PATH", Check::StringOrUndefined},
    {"INPUT_ANDROID_KEYBOARD_ALLOWED", Check::Boolean},
    {"INPUT_SWITCH_KEYBOARD_ALLOWED", Check::Boolean},
    {"INPUT_MERGE_CONTROL_KEYS", Check::Boolean},
    {"INPUT_MOUSE_ALLOW_SCANNING", Check::Boolean},
    {"INPUT_MOUSE_MOVE_DEADZONE", Check::NumberAtLeast0},
    {"INPUT_MOUSE_ALLOW_VIRTUAL_BUTTONS", Check::Boolean},
    {"INPUT_MAX_TOUCHPOINTS", Check::IntegerAtLeast1},
    {"INPUT_TOUCH_EDGE_DEADZONE", Check::NumberAtLeast0},
    {"INPUT_TOUCH_HISTORY_FRAMES", Check::IntegerAtLeast1},
    {"INPUT_VIRTUAL_BUTTON_MIN_THRESHOLD", Check::VirtualMin},
    {"INPUT_VIRTUAL_BUTTON_MAX_THRESHOLD", Check::VirtualMax},
    {"INPUT_VIRTUAL_KEYBOARD_PREDICTIVE_TEXT_ENABLED", Check::Boolean},
    {"INPUT_DEFAULT_AXIS_MIN_THRESHOLD", Check::AxisMin},
    {"INPUT_DEFAULT_AXIS_MAX_THRESHOLD", Check::AxisMax},
    {"INPUT_DEFAULT_TRIGGER_MIN_THRESHOLD", Check::TriggerMin},
    {"INPUT_DEFAULT_TRIGGER_MAX_THRESHOLD", Check::TriggerMax},
    {"INPUT_ANDROID_GAMEPAD_ENUMERATION_INTERVAL", Check::NumberAtLeast1},
    {"INPUT_SWITCH_SWAP_AB", Check::Boolean},
    {"INPUT_PS_REGION_SWAP_CONFIRM", Check::Boolean},
    {"INPUT_SWITCH_HORIZONTAL_HOLDTYPE", Check::Boolean},
    {"INPUT_SWITCH_JOYCON_MOTION_RIGHT_HAND", Check::Boolean},
    {"INPUT_GYRO_DEFAULT_SENSITIVITY_X", Check::Number},
    {"INPUT_GYRO_DEFAULT_SENSITIVITY_Y", Check::Number},
    {"INPUT_CURSOR_VERB_UP", Check::StringOrUndefined},
    {"INPUT_CURSOR_VERB_DOWN", Check::StringOrUndefined},
    {"INPUT_CURSOR_VERB_LEFT", Check::StringOrUndefined},
    {"INPUT_CURSOR_VERB_RIGHT", Check::StringOrUndefined},
    {"INPUT_CURSOR_START_SPEED", Check::NumberAbove0},
    {"INPUT_CURSOR_RESERVED", Check::Number},
    {"INPUT_VIBRATION_DEFAULT_STRENGTH", Check::Unit},
    {"INPUT_VIBRATION_JOYCON_STRENGTH", Check::Unit},
    {"INPUT_TRIGGER_EFFECT_DEFAULT_STRENGTH", Check::Unit},
};

// Turns an optional text constant into a value. A null pointer takes the default CValue, which is
// how a profile, path or cursor verb that is switched off reaches the string-or-undefined checks;
// passing the null on to the text constructor is avoided.
CValue Text(const char* text) { return text ? CValue(text) : CValue(); }

// Decides by kind alone, before any comparison is made, so a string or undefined value fails a
// number check here and is never compared with a bound. Booleans and references count as numbers.
bool IsNumber(const CValue& v) {
  switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return true;
    default:
      return false;
  }
}

// Comparisons go through the engine's value comparison (with its epsilon).
bool AtLeast(const CValue& v, double bound) { return IsNumber(v) && v >= bound; }
// The upper-bound partner of AtLeast. The bound itself passes, so a strength or threshold of
// exactly 1 is accepted.
bool AtMost(const CValue& v, double bound) { return IsNumber(v) && v <= bound; }

// True for a number without a fractional part, whatever kind holds it. The kind test comes first
// so that Real is only asked of numbers.
bool IsWhole(const CValue& v) {
  if (!IsNumber(v)) return false;
  const double d = v.Real();
  // The finite test is needed because floor of infinity is infinity and would compare equal to
  // itself. For example, 2.5 has floor 2 and fails, while 3.0 has floor 3 and passes.
  return std::isfinite(d) && std::floor(d) == d;
}

// Tests one value. The whole record comes along because the threshold checks read their partner
// from it; the other checks look only at v. Reading the partner from s, and not from the compiled
// constant, keeps the result right for a record whose values were changed.
bool Passes(Check check, const CValue& v, const InputSettings& s) {
  switch (check) {
    case Check::Boolean:
      return v.Kind() == VALUE_BOOL;
    case Check::NumberAtLeast0:
      return AtLeast(v, 0.0);
    case Check::NumberAtLeast1:
      return AtLeast(v, 1.0);
    case Check::ScanTimeout:
      return AtLeast(v, 1000.0);
    // Both halves are needed: 0 and -2 are whole but too small, and 1.5 is large enough but not
    // whole.
    case Check::IntegerAtLeast1:
      return IsWhole(v) && AtLeast(v, 1.0);
    case Check::ProfileName:
    case Check::StringOrUndefined:
      return v.Kind() == VALUE_STRING || v.IsUndefined();
    case Check::Number:
      return IsNumber(v);
    // The kind test is written out here because AtLeast would let 0 through.
    case Check::NumberAbove0:
      return IsNumber(v) && v > 0.0;
    // Both ends are included: 0, 0.5 and 1 pass, 1.2 and -0.1 fail.
    case Check::Unit:
      return AtLeast(v, 0.0) && AtMost(v, 1.0);
    // The maximum is checked for being a number before the comparison, so a minimum next to a
    // non-number maximum fails too. As the minimum comes first in the table, the error then names
    // the minimum.
    case Check::VirtualMin: {
      const CValue& max = s.Get("INPUT_VIRTUAL_BUTTON_MAX_THRESHOLD");
      return AtLeast(v, 0.0) && IsNumber(max) && v < max;
    }
    // No upper limit of 1 applies to this pair, unlike the axis and trigger pairs: a minimum of
    // 0.5 with a maximum of 3 passes both tests.
    case Check::VirtualMax: {
      const CValue& min = s.Get("INPUT_VIRTUAL_BUTTON_MIN_THRESHOLD");
      return AtLeast(v, 0.0) && IsNumber(min) && v > min;
    }
    // The minimum has no limit of 1 of its own; that follows from the pair. With 1.2 and 1.5 the
    // minimum passes, being at least 0 and below 1.5, and the maximum then fails for being above
    // 1.
    case Check::AxisMin: {
      const CValue& max = s.Get("INPUT_DEFAULT_AXIS_MAX_THRESHOLD");
      return AtLeast(v, 0.0) && IsNumber(max) && v < max;
    }
    // Mirrors AxisMin: only the upper limit is tested here, and staying above 0 follows from
    // exceeding a minimum that is itself at least 0. Equal thresholds fail, so 0.5 and 0.5 is
    // refused, with the minimum reported.
    case Check::AxisMax: {
      const CValue& min = s.Get("INPUT_DEFAULT_AXIS_MIN_THRESHOLD");
      return AtMost(v, 1.0) && IsNumber(min) && v > min;
    }
    // Same rule as AxisMin, against the trigger maximum. The two pairs are independent, so axis
    // and trigger ranges may differ or overlap.
    case Check::TriggerMin: {
      const CValue& max = s.Get("INPUT_DEFAULT_TRIGGER_MAX_THRESHOLD");
      return AtLeast(v, 0.0) && IsNumber(max) && v < max;
    }
    // Same rule as AxisMax: at most 1 and strictly above the trigger minimum.
    case Check::TriggerMax: {
      const CValue& min = s.Get("INPUT_DEFAULT_TRIGGER_MIN_THRESHOLD");
      return AtMost(v, 1.0) && IsNumber(min) && v > min;
    }
  }
  // Reached only by a value that is no enumerator, since each case returns. Such a check fails
  // rather than passes.
  return false;
}

// The fixed end of the error message for a failed check. Each text starts with a space because it
// is joined straight onto the setting's name, as in "INPUT_HOTSWAP_DELAY must be a number that is
// greater than or equal to 1".
const char* Tail(Check check) {
  switch (check) {
    case Check::Boolean:
      return " must be either <true> or <false>";
    case Check::NumberAtLeast0:
      return " must be a number that is greater than or equal to 0";
    case Check::NumberAtLeast1:
      return " must be a number that is greater than or equal to 1";
    case Check::ScanTimeout:
      return " must be a number that is greater than or equal to 1000";
    case Check::IntegerAtLeast1:
      return " must be an integer that is greater than or equal to 1";
    case Check::ProfileName:
      return " must be a string (or <undefined> if the profile is to be unavailable)";
    case Check::StringOrUndefined:
      return " must be a string or <undefined>";
    case Check::Number:
      return " must be a number";
    case Check::NumberAbove0:
      return " must be a number that is greater than 0";
    case Check::Unit:
      return " must be a number between 0.0 and 1.0 (inclusive)";
    // The threshold texts name the partner setting, because the value to correct may be either of
    // the two.
    case Check::VirtualMin:
      return " must be a number greater than or equal to 0, and less than INPUT_VIRTUAL_BUTTON_MAX_THRESHOLD";
    case Check::VirtualMax:
      return " must be a number greater than or equal to 0, and greater than INPUT_VIRTUAL_BUTTON_MIN_THRESHOLD";
    case Check::AxisMin:
      return " must be a number greater than or equal to 0, and lesser than INPUT_DEFAULT_AXIS_MAX_THRESHOLD";
    case Check::AxisMax:
      return " must be a number less than or equal to 1, and greater than INPUT_DEFAULT_AXIS_MIN_THRESHOLD";
    case Check::TriggerMin:
      return " must be a number greater than or equal to 0, and lesser than INPUT_DEFAULT_TRIGGER_MAX_THRESHOLD";
    case Check::TriggerMax:
      return " must be a number less than or equal to 1, and greater than INPUT_DEFAULT_TRIGGER_MIN_THRESHOLD";
  }
  // An empty tail, not a null pointer, because the caller appends the result to a std::string.
  return "";
}

}  // namespace

// Gives write access to an existing setting. Unlike a standard map, it never adds an entry, so a
// mistyped name stops the program instead of creating a setting that no check reads. The search is
// linear and returns the first match.
CValue& InputSettings::operator[](const std::string& name) {
  for (auto& e : entries)
    if (e.first == name) return e.second;
  std::abort();  // a name outside the record is a fault of the caller
}

// Read-only lookup, used by the validation for the setting under test and for its threshold
// partner. It follows the same rule as operator[]: the name must be in the record.
const CValue& InputSettings::Get(const std::string& name) const {
  for (const auto& e : entries)
    if (e.first == name) return e.second;
  // There is no value to return a reference to, and an undefined one would pass the
  // string-or-undefined checks and hide the mistake.
  std::abort();
}

// Builds a fresh record from the configuration constants on each call, so changing one returned
// record does not affect the next. A setting added here is checked only once it also has a row in
// kChecks; a row there without an entry here aborts the validation.
InputSettings InputSettings_Compiled() {
  InputSettings s;
// The # operator takes the argument's spelling without expanding it, so the entry is named after
// the setting even when the setting is itself a macro. Entries are appended directly because
// operator[] accepts only names already present.
#define INPUT_SETTING(name, value) s.entries.emplace_back(#name, value)
  // The value's kind comes from the constant's C++ type, and the Boolean check looks at that kind,
  // so these constants have to be bool.
  INPUT_SETTING(INPUT_PC_KEYBOARD, CValue(INPUT_PC_KEYBOARD));
  INPUT_SETTING(INPUT_PC_MOUSE, CValue(INPUT_PC_MOUSE));
  INPUT_SETTING(INPUT_PC_GAMEPAD, CValue(INPUT_PC_GAMEPAD));
  INPUT_SETTING(INPUT_WINDOWS_VIBRATION, CValue(INPUT_WINDOWS_VIBRATION));
  INPUT_SETTING(INPUT_MOBILE_GAMEPAD, CValue(INPUT_MOBILE_GAMEPAD));
  INPUT_SETTING(INPUT_MOBILE_MOUSE, CValue(INPUT_MOBILE_MOUSE));
  INPUT_SETTING(INPUT_MOBILE_WEB_KEYBOARD, CValue(INPUT_MOBILE_WEB_KEYBOARD));
  INPUT_SETTING(INPUT_ANDROID_KEYBOARD, CValue(INPUT_ANDROID_KEYBOARD));
  INPUT_SETTING(INPUT_SWITCH_KEYBOARD, CValue(INPUT_SWITCH_KEYBOARD));
  INPUT_SETTING(INPUT_SWITCH_MOUSE, CValue(INPUT_SWITCH_MOUSE));
  INPUT_SETTING(INPUT_SWITCH_TOUCH, CValue(INPUT_SWITCH_TOUCH));
  INPUT_SETTING(INPUT_SWITCH_VIBRATION, CValue(INPUT_SWITCH_VIBRATION));
  INPUT_SETTING(INPUT_PS4_VIBRATION, CValue(INPUT_PS4_VIBRATION));
  INPUT_SETTING(INPUT_PS5_VIBRATION, CValue(INPUT_PS5_VIBRATION));
  INPUT_SETTING(INPUT_XBOX_VIBRATION, CValue(INPUT_XBOX_VIBRATION));
  INPUT_SETTING(INPUT_ALLOW_OUT_OF_FOCUS, CValue(INPUT_ALLOW_OUT_OF_FOCUS));
  INPUT_SETTING(INPUT_TIMER_MILLISECONDS, CValue(INPUT_TIMER_MILLISECONDS));
  INPUT_SETTING(INPUT_ALLOW_STEAMWORKS, CValue(INPUT_ALLOW_STEAMWORKS));
  INPUT_SETTING(INPUT_BINDING_SCAN_TIMEOUT, CValue(INPUT_BINDING_SCAN_TIMEOUT));
  INPUT_SETTING(INPUT_MAX_ALTERNATE_BINDINGS, CValue(INPUT_MAX_ALTERNATE_BINDINGS));
  INPUT_SETTING(INPUT_FLEXIBLE_VERB_IMPORT, CValue(INPUT_FLEXIBLE_VERB_IMPORT));
  INPUT_SETTING(INPUT_FLEXIBLE_ALTERNATE_BINDING_IMPORT, CValue(INPUT_FLEXIBLE_ALTERNATE_BINDING_IMPORT));
  INPUT_SETTING(INPUT_REPEAT_DEFAULT_DELAY, CValue(INPUT_REPEAT_DEFAULT_DELAY));
  INPUT_SETTING(INPUT_REPEAT_DEFAULT_PREDELAY, CValue(INPUT_REPEAT_DEFAULT_PREDELAY));
  INPUT_SETTING(INPUT_LONG_DELAY, CValue(INPUT_LONG_DELAY));
  INPUT_SETTING(INPUT_DOUBLE_DELAY, CValue(INPUT_DOUBLE_DELAY));
  INPUT_SETTING(INPUT_QUICK_BUFFER, CValue(INPUT_QUICK_BUFFER));
  INPUT_SETTING(INPUT_CHORD_DEFAULT_TIME, CValue(INPUT_CHORD_DEFAULT_TIME));
  INPUT_SETTING(INPUT_2D_CLAMP, CValue(INPUT_2D_CLAMP));
  INPUT_SETTING(INPUT_2D_XY_AXIS_BIAS_DIAGONALS, CValue(INPUT_2D_XY_AXIS_BIAS_DIAGONALS));
  // Settings that may be null go through Text, here and for the file paths and cursor verbs below.
  INPUT_SETTING(INPUT_AUTO_PROFILE_FOR_KEYBOARD, Text(INPUT_AUTO_PROFILE_FOR_KEYBOARD));
  INPUT_SETTING(INPUT_AUTO_PROFILE_FOR_GAMEPAD, Text(INPUT_AUTO_PROFILE_FOR_GAMEPAD));
  INPUT_SETTING(INPUT_AUTO_PROFILE_FOR_TOUCH, Text(INPUT_AUTO_PROFILE_FOR_TOUCH));
  INPUT_SETTING(INPUT_AUTO_PROFILE_FOR_MIXED, Text(INPUT_AUTO_PROFILE_FOR_MIXED));
  INPUT_SETTING(INPUT_AUTO_PROFILE_FOR_MULTIDEVICE, Text(INPUT_AUTO_PROFILE_FOR_MULTIDEVICE));
  INPUT_SETTING(INPUT_ASSIGN_KEYBOARD_AND_MOUSE_TOGETHER, CValue(INPUT_ASSIGN_KEYBOARD_AND_MOUSE_TOGETHER));
  INPUT_SETTING(INPUT_ALLOW_ASYMMETRIC_DEFAULT_PROFILES, CValue(INPUT_ALLOW_ASYMMETRIC_DEFAULT_PROFILES));
  INPUT_SETTING(INPUT_HOTSWAP_DELAY, CValue(INPUT_HOTSWAP_DELAY));
  INPUT_SETTING(INPUT_HOTSWAP_ON_GAMEPAD_AXIS, CValue(INPUT_HOTSWAP_ON_GAMEPAD_AXIS));
  INPUT_SETTING(INPUT_HOTSWAP_ON_MOUSE_BUTTON, CValue(INPUT_HOTSWAP_ON_MOUSE_BUTTON));
  INPUT_SETTING(INPUT_HOTSWAP_ON_MOUSE_MOVEMENT, CValue(INPUT_HOTSWAP_ON_MOUSE_MOVEMENT));
  INPUT_SETTING(INPUT_HOTSWAP_AUTO_PROFILE, CValue(INPUT_HOTSWAP_AUTO_PROFILE));
  // Stored with the constant's own numeric type; the integer check looks for a whole value, so a
  // constant written as a floating-point number is accepted.
  INPUT_SETTING(INPUT_MAX_PLAYERS, CValue(INPUT_MAX_PLAYERS));
  INPUT_SETTING(INPUT_SDL2_REMAPPING, CValue(INPUT_SDL2_REMAPPING));
  INPUT_SETTING(INPUT_SDL2_ALLOW_EXTERNAL, CValue(INPUT_SDL2_ALLOW_EXTERNAL));
  INPUT_SETTING(INPUT_SDL2_DATABASE_PATH, Text(INPUT_SDL2_DATABASE_PATH));
  INPUT_SETTING(INPUT_CONTROLLER_TYPE_PATH, Text(INPUT_CONTROLLER_TYPE_PATH));
  INPUT_SETTING(INPUT_BLACKLIST_PATH, Text(INPUT_BLACKLIST_PATH));
  INPUT_SETTING(INPUT_ANDROID_KEYBOARD_ALLOWED, CValue(INPUT_ANDROID_KEYBOARD_ALLOWED));
  INPUT_SETTING(INPUT_SWITCH_KEYBOARD_ALLOWED, CValue(INPUT_SWITCH_KEYBOARD_ALLOWED));
  INPUT_SETTING(INPUT_MERGE_CONTROL_KEYS, CValue(INPUT_MERGE_CONTROL_KEYS));
  INPUT_SETTING(INPUT_MOUSE_ALLOW_SCANNING, CValue(INPUT_MOUSE_ALLOW_SCANNING));
  INPUT_SETTING(INPUT_MOUSE_MOVE_DEADZONE, CValue(INPUT_MOUSE_MOVE_DEADZONE));
  INPUT_SETTING(INPUT_MOUSE_ALLOW_VIRTUAL_BUTTONS, CValue(INPUT_MOUSE_ALLOW_VIRTUAL_BUTTONS));
  INPUT_SETTING(INPUT_MAX_TOUCHPOINTS, CValue(INPUT_MAX_TOUCHPOINTS));
  INPUT_SETTING(INPUT_TOUCH_EDGE_DEADZONE, CValue(INPUT_TOUCH_EDGE_DEADZONE));
  INPUT_SETTING(INPUT_TOUCH_HISTORY_FRAMES, CValue(INPUT_TOUCH_HISTORY_FRAMES));
  INPUT_SETTING(INPUT_VIRTUAL_BUTTON_MIN_THRESHOLD, CValue(INPUT_VIRTUAL_BUTTON_MIN_THRESHOLD));
  INPUT_SETTING(INPUT_VIRTUAL_BUTTON_MAX_THRESHOLD, CValue(INPUT_VIRTUAL_BUTTON_MAX_THRESHOLD));
  INPUT_SETTING(INPUT_VIRTUAL_KEYBOARD_PREDICTIVE_TEXT_ENABLED, CValue(INPUT_VIRTUAL_KEYBOARD_PREDICTIVE_TEXT_ENABLED));
  INPUT_SETTING(INPUT_DEFAULT_AXIS_MIN_THRESHOLD, CValue(INPUT_DEFAULT_AXIS_MIN_THRESHOLD));
  INPUT_SETTING(INPUT_DEFAULT_AXIS_MAX_THRESHOLD, CValue(INPUT_DEFAULT_AXIS_MAX_THRESHOLD));
  INPUT_SETTING(INPUT_DEFAULT_TRIGGER_MIN_THRESHOLD, CValue(INPUT_DEFAULT_TRIGGER_MIN_THRESHOLD));
  INPUT_SETTING(INPUT_DEFAULT_TRIGGER_MAX_THRESHOLD, CValue(INPUT_DEFAULT_TRIGGER_MAX_THRESHOLD));
  INPUT_SETTING(INPUT_ANDROID_GAMEPAD_ENUMERATION_INTERVAL, CValue(INPUT_ANDROID_GAMEPAD_ENUMERATION_INTERVAL));
  INPUT_SETTING(INPUT_SWITCH_SWAP_AB, CValue(INPUT_SWITCH_SWAP_AB));
  INPUT_SETTING(INPUT_PS_REGION_SWAP_CONFIRM, CValue(INPUT_PS_REGION_SWAP_CONFIRM));
  INPUT_SETTING(INPUT_SWITCH_HORIZONTAL_HOLDTYPE, CValue(INPUT_SWITCH_HORIZONTAL_HOLDTYPE));
  INPUT_SETTING(INPUT_SWITCH_JOYCON_MOTION_RIGHT_HAND, CValue(INPUT_SWITCH_JOYCON_MOTION_RIGHT_HAND));
  INPUT_SETTING(INPUT_GYRO_DEFAULT_SENSITIVITY_X, CValue(INPUT_GYRO_DEFAULT_SENSITIVITY_X));
  INPUT_SETTING(INPUT_GYRO_DEFAULT_SENSITIVITY_Y, CValue(INPUT_GYRO_DEFAULT_SENSITIVITY_Y));
  INPUT_SETTING(INPUT_CURSOR_VERB_UP, Text(INPUT_CURSOR_VERB_UP));
  INPUT_SETTING(INPUT_CURSOR_VERB_DOWN, Text(INPUT_CURSOR_VERB_DOWN));
  INPUT_SETTING(INPUT_CURSOR_VERB_LEFT, Text(INPUT_CURSOR_VERB_LEFT));
  INPUT_SETTING(INPUT_CURSOR_VERB_RIGHT, Text(INPUT_CURSOR_VERB_RIGHT));
  INPUT_SETTING(INPUT_CURSOR_START_SPEED, CValue(INPUT_CURSOR_START_SPEED));
  INPUT_SETTING(INPUT_CURSOR_RESERVED, CValue(INPUT_CURSOR_RESERVED));
  INPUT_SETTING(INPUT_VIBRATION_DEFAULT_STRENGTH, CValue(INPUT_VIBRATION_DEFAULT_STRENGTH));
  INPUT_SETTING(INPUT_VIBRATION_JOYCON_STRENGTH, CValue(INPUT_VIBRATION_JOYCON_STRENGTH));
  INPUT_SETTING(INPUT_TRIGGER_EFFECT_DEFAULT_STRENGTH, CValue(INPUT_TRIGGER_EFFECT_DEFAULT_STRENGTH));
#undef INPUT_SETTING
  return s;
}

// Runs the table against a record. Taking the record as a parameter lets a caller validate altered
// values, not just the compiled ones. The record must hold every name in the table.
void InputLib_ValidateSettings(CScriptFrame& f, const InputSettings& settings) {
  // Table order decides which setting is reported when several are wrong, so moving a row can
  // change the message.
  for (const SettingCheck& c : kChecks) {
    if (Passes(c.check, settings.Get(c.name), settings)) continue;
    // Kept in a named local so that the characters behind c_str stay alive for the whole call
    // below.
    const std::string message = std::string(c.name) + Tail(c.check);
    f.Call(qxl_Script___input_error, {CValue(message.c_str())});
    // Stops at the first failure, even if the error call returns, so one run reports at most one
    // setting. This also avoids a second message for the other half of a threshold pair, where one
    // bad value can fail both rows.
    return;
  }
}

// The script itself takes no arguments into account: it builds the compiled record and validates
// it anew each time it is called.
QXL_SCRIPT(__input_validate_macros) { InputLib_ValidateSettings(f, InputSettings_Compiled()); }
// The empty body means that the start step only publishes the function. The checks run when the
// script is called, not when this step runs.
INPUT_SCRIPT_FILE(__input_validate_macros) {}

// The configuration files hold constants only: their steps do nothing.
INPUT_CONFIG_FILE(__input_config_cursor)
INPUT_CONFIG_FILE(__input_config_external_data)
INPUT_CONFIG_FILE(__input_config_gamepads)
INPUT_CONFIG_FILE(__input_config_general)
INPUT_CONFIG_FILE(__input_config_hotswap)
INPUT_CONFIG_FILE(__input_config_keyboard)
INPUT_CONFIG_FILE(__input_config_mouse)
INPUT_CONFIG_FILE(__input_config_multiplayer)
INPUT_CONFIG_FILE(__input_config_profiles)
INPUT_CONFIG_FILE(__input_config_touch)
INPUT_CONFIG_FILE(__input_config_verb_behaviour)
INPUT_CONFIG_FILE(__input_config_vibration)
INPUT_CONFIG_FILE(__input_macros)
