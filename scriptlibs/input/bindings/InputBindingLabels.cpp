// Binding labels and key names. A label is a word of a closed vocabulary
// (icon tables look icons up by it, comparisons compare it), so every
// input the tables do not list falls back to a fixed "unknown" word.
// Invariants: the seven extra gamepad controls are compared with the
// state's current codes on every call, never with codes kept from earlier;
// the key-name table maps a key code's text to a text, one name per code.
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_binding_labels {

struct CodeLabel {
  int code;
  const char* label;
};
constexpr CodeLabel kMouseLabels[] = {
    {1, "mouse button left"}, {3, "mouse button middle"},  {2, "mouse button right"},
    {4, "mouse button back"}, {5, "mouse button forward"},
};
// The gamepad rows before the state's extra controls.
constexpr CodeLabel kGamepadLabels[] = {
    {32769, "gamepad face south"},         {32770, "gamepad face east"},          {32771, "gamepad face west"},
    {32772, "gamepad face north"},         {32773, "gamepad shoulder l"},         {32774, "gamepad shoulder r"},
    {32775, "gamepad trigger l"},          {32776, "gamepad trigger r"},          {32778, "gamepad start"},
    {32779, "gamepad thumbstick l click"}, {32780, "gamepad thumbstick r click"}, {32781, "gamepad dpad up"},
    {32782, "gamepad dpad down"},          {32783, "gamepad dpad left"},          {32784, "gamepad dpad right"},
};
struct StateLabel {
  const CVariableBinding* member;
  const char* label;
};
const StateLabel kExtraLabels[] = {
    {&var___gp_guide, "gamepad guide"},
    {&var___gp_misc1, "gamepad misc 1"},
    {&var___gp_touchpad, "gamepad touchpad click"},
    {&var___gp_paddle1, "gamepad paddle 1"},
    {&var___gp_paddle2, "gamepad paddle 2"},
    {&var___gp_paddle3, "gamepad paddle 3"},
    {&var___gp_paddle4, "gamepad paddle 4"},
};
// The stick axes: the only rows whose label follows the direction.
struct AxisLabel {
  int code;
  const char* negative;
  const char* positive;
};
constexpr AxisLabel kAxisLabels[] = {
    {32785, "gamepad thumbstick l left", "gamepad thumbstick l right"},
    {32786, "gamepad thumbstick l up", "gamepad thumbstick l down"},
    {32787, "gamepad thumbstick r left", "gamepad thumbstick r right"},
    {32788, "gamepad thumbstick r up", "gamepad thumbstick r down"},
};
constexpr int kGpSelect = 32777;

const char* MouseLabel(const CValue& value) {
  for (const CodeLabel& row : kMouseLabels)
    if (value == double(row.code)) return row.label;
  return "mouse button unknown";
}

const char* GamepadLabel(const CValue& state, const CValue& value, const CValue& negative) {
  for (const CodeLabel& row : kGamepadLabels)
    if (value == double(row.code)) return row.label;
  for (const StateLabel& row : kExtraLabels)
    if (value == Var(state, *row.member).Get()) return row.label;
  for (const AxisLabel& row : kAxisLabels)
    if (value == double(row.code)) return negative.Bool() ? row.negative : row.positive;
  if (value == double(kGpSelect)) return "gamepad select";
  return "gamepad input unknown";
}

}  // namespace input_binding_labels

QXL_SCRIPT(__input_binding_get_label) {
  const CValue state = InputLib_StateOf(f, qxl_id___input_binding_get_label);
  const CValue type = f.Arg(0);
  const CValue value = f.Arg(1);
  // On touch screens the left button is the finger.
  if (!Var(state, var___on_desktop).Bool() && type == CValue("mouse button") && value == 1.0) {
    f.Return(CValue("touchscreen press"));
  } else if (type == CValue("key")) {
    f.Return(f.Call(qxl_Script___input_key_get_name, {value}));
  } else if (type == CValue("mouse button")) {
    f.Return(CValue(input_binding_labels::MouseLabel(value)));
  } else if (type == CValue("mouse wheel up")) {
    f.Return(CValue("mouse wheel up"));
  } else if (type == CValue("mouse wheel down")) {
    f.Return(CValue("mouse wheel down"));
  } else if (type == CValue("gamepad button") || type == CValue("gamepad axis")) {
    f.Return(CValue(input_binding_labels::GamepadLabel(state, value, f.Arg(2))));
  } else if (type == CValue("virtual button")) {
    f.Return(CValue("virtual button"));
  } else {
    f.Return(CValue("binding unknown"));
  }
}
INPUT_SCRIPT_FILE(__input_binding_get_label) {}

QXL_SCRIPT(__input_key_get_name) {
  const CValue state = InputLib_StateOf(f, qxl_id___input_key_get_name);
  CValue key = f.Arg(0);
  if (f.Call(fn_is_string, {key}).Bool()) key = f.Call(fn_ord, {f.Call(fn_string_upper, {key})});
  const CValue name = f.Call(fn_variable_struct_get, {Var(state, var___key_name_dict).Get(), key});
  // Letters, digits and other keys without a name read as their own character.
  if (name.IsUndefined()) {
    f.Return(f.Call(fn_chr, {key}));
  } else {
    f.Return(name);
  }
}
INPUT_SCRIPT_FILE(__input_key_get_name) {}

QXL_SCRIPT(__input_key_name_set) {
  const CValue state = InputLib_StateOf(f, qxl_id___input_key_name_set);
  f.Call(fn_variable_struct_set,
         {Var(state, var___key_name_dict).Get(), f.Call(fn_string, {f.Arg(0)}), f.Call(fn_string, {f.Arg(1)})});
}
INPUT_SCRIPT_FILE(__input_key_name_set) {}
