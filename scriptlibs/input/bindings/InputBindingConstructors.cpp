// The public binding constructors and the queries on one binding.
// Invariants: every constructor starts the library, then returns a new
// struct (never a shared one) that one setter has typed; the queries that
// take any value (name, source) never raise, the gamepad ones refuse a
// value that is not a binding before touching it.
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_binding_constructors {

// The analogue triggers read as axes in their positive direction.
constexpr double kGpShoulderLb = 32775;
constexpr double kGpShoulderRb = 32776;

CValue NewBinding(const CScriptFrame& f) {
  f.Call(qxl_Script___input_initialize);
  return f.New(qxl_id___input_class_binding);
}

bool IsBinding(const CScriptFrame& f, const CValue& value) {
  return f.Call(qxl_Script_input_value_is_binding, {value}).Bool();
}

// The gamepad queries refuse anything else with the value's kind.
bool RequireBinding(const CScriptFrame& f, const CValue& value) {
  if (IsBinding(f, value)) return true;
  f.Call(qxl_Script___input_error, {"Parameter is not a binding (typeof=", f.Call(fn_typeof, {value}), ")"});
  return false;
}

}  // namespace input_binding_constructors

QXL_SCRIPT(input_binding_empty) { f.Return(input_binding_constructors::NewBinding(f)); }
INPUT_SCRIPT_FILE(input_binding_empty) {}

QXL_SCRIPT(input_binding_key) {
  f.Return(InputBinding_Invoke(f, input_binding_constructors::NewBinding(f), var___set_key, {f.Arg(0), false}));
}
INPUT_SCRIPT_FILE(input_binding_key) {}

QXL_SCRIPT(input_binding_mouse_button) {
  f.Return(InputBinding_Invoke(f, input_binding_constructors::NewBinding(f), var___set_mouse_button, {f.Arg(0)}));
}
INPUT_SCRIPT_FILE(input_binding_mouse_button) {}

QXL_SCRIPT(input_binding_mouse_wheel_up) {
  f.Return(InputBinding_Invoke(f, input_binding_constructors::NewBinding(f), var___set_mouse_wheel_up));
}
INPUT_SCRIPT_FILE(input_binding_mouse_wheel_up) {}

QXL_SCRIPT(input_binding_mouse_wheel_down) {
  f.Return(InputBinding_Invoke(f, input_binding_constructors::NewBinding(f), var___set_mouse_wheel_down));
}
INPUT_SCRIPT_FILE(input_binding_mouse_wheel_down) {}

QXL_SCRIPT(input_binding_gamepad_button) {
  const CValue button = f.Arg(0);
  const CValue binding = input_binding_constructors::NewBinding(f);
  if (button == input_binding_constructors::kGpShoulderLb || button == input_binding_constructors::kGpShoulderRb) {
    f.Return(InputBinding_Invoke(f, binding, var___set_gamepad_axis, {button, false}));
  } else {
    f.Return(InputBinding_Invoke(f, binding, var___set_gamepad_button, {button}));
  }
}
INPUT_SCRIPT_FILE(input_binding_gamepad_button) {}

QXL_SCRIPT(input_binding_gamepad_axis) {
  f.Return(
      InputBinding_Invoke(f, input_binding_constructors::NewBinding(f), var___set_gamepad_axis, {f.Arg(0), f.Arg(1)}));
}
INPUT_SCRIPT_FILE(input_binding_gamepad_axis) {}

QXL_SCRIPT(input_binding_virtual_button) {
  f.Return(InputBinding_Invoke(f, input_binding_constructors::NewBinding(f), var___set_virtual_button));
}
INPUT_SCRIPT_FILE(input_binding_virtual_button) {}

QXL_SCRIPT(input_binding_get_name) {
  const CValue value = f.Arg(0);
  if (input_binding_constructors::IsBinding(f, value)) {
    f.Return(Var(value, var___label).Get());
  } else {
    f.Return(CValue("not a binding"));
  }
}
INPUT_SCRIPT_FILE(input_binding_get_name) {}

QXL_SCRIPT(input_binding_get_source_type) {
  const CValue value = f.Arg(0);
  if (input_binding_constructors::IsBinding(f, value))
    f.Return(InputBinding_Invoke(f, value, var___source_type_get, {value}));
}
INPUT_SCRIPT_FILE(input_binding_get_source_type) {}

QXL_SCRIPT(input_binding_gamepad_get) {
  const CValue value = f.Arg(0);
  if (!input_binding_constructors::RequireBinding(f, value)) return;
  f.Return(InputBinding_Invoke(f, value, var___gamepad_get));
}
INPUT_SCRIPT_FILE(input_binding_gamepad_get) {}

QXL_SCRIPT(input_binding_gamepad_set) {
  const CValue value = f.Arg(0);
  if (!input_binding_constructors::RequireBinding(f, value)) return;
  InputBinding_Invoke(f, value, var___gamepad_set, {f.Arg(1)});
}
INPUT_SCRIPT_FILE(input_binding_gamepad_set) {}
