// The library with its real binding scripts in the seam (start-up's key
// names and its class probe go through them), every other part faked, and
// helpers that call a binding's methods as a member call does.
// Invariant: each test starts the library itself (after choosing what
// start-up reads), and gamepads exist only as the fixture puts them in the
// state's gamepad and connection tables.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/CompiledScript.h"
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputMacros.h"
#include "tests/scriptlibs/input/input_fixture.h"

// The binding part's real makers and queries in the seam, as the binding
// scan and the active-input report call them.
inline void InputUseBindingMakers(InputLibHooks& h) {
  h.bindingEmpty = &qxl_Script_input_binding_empty;
  h.classBinding = &qxl_id___input_class_binding;
  h.bindingMouseButton = &qxl_Script_input_binding_mouse_button;
  h.bindingMouseWheelUp = &qxl_Script_input_binding_mouse_wheel_up;
  h.bindingMouseWheelDown = &qxl_Script_input_binding_mouse_wheel_down;
  h.bindingGamepadButton = &qxl_Script_input_binding_gamepad_button;
  h.bindingGamepadAxis = &qxl_Script_input_binding_gamepad_axis;
  h.valueIsBinding = &qxl_Script_input_value_is_binding;
  h.axisThresholdGet = &qxl_Script_input_axis_threshold_get;
}

class InputBindingTest : public InputLibTest {
 protected:
  void SetUp() override {
    InputLibTest::SetUp();
    InputLib_Hooks.bindingEmpty = &qxl_Script_input_binding_empty;
    InputLib_Hooks.classBinding = &qxl_id___input_class_binding;
    InputLib_Hooks.keyNameSet = &qxl_Script___input_key_name_set;
  }

  static void SetState(const char* name, const CValue& value) {
    CallBuiltin("variable_struct_set", {State(), CValue(name), value});
  }
  static CValue Member(const CValue& s, const char* name) { return InputMember(s, name); }
  static std::string Text(const CValue& v) { return InputText(v); }

  // binding.method(args...), with the binding as self.
  static CValue Invoke(const CValue& binding, const CVariableBinding& method, std::vector<CValue> args = {}) {
    CValue callee = Var(binding, method).Get();
    std::vector<RValue*> pointers;
    for (CValue& a : args) pointers.push_back(&a.v);
    CValue result;
    Method_Call(Script_Instance(binding.Obj()), Script_Instance(GlobalStruct), &result.v, int32_t(pointers.size()),
                &callee.v, pointers.data());
    return result;
  }

  static CValue NewBinding() { return Run(qxl_Script_input_binding_empty); }
  static CValue Label(std::vector<CValue> args) { return Run(qxl_Script___input_binding_get_label, std::move(args)); }
  static std::string KeyName(const CValue& key) { return Text(Run(qxl_Script___input_key_get_name, {key})); }

  // Gamepads in the given slots, each with its description, connected.
  static void Connect(const std::vector<std::pair<int32_t, const char*>>& pads) {
    CValue gamepads = CallBuiltin("array_create", {CValue(INPUT_GAMEPAD_SLOTS), CValue()});
    CValue connected = CallBuiltin("array_create", {CValue(INPUT_GAMEPAD_SLOTS), CValue(false)});
    for (const auto& pad : pads) {
      CValue gamepad = CValue::NewStruct();
      CallBuiltin("variable_struct_set", {gamepad, CValue("__description"), CValue(pad.second)});
      gamepads[pad.first] = gamepad;
      connected[pad.first] = CValue(true);
    }
    SetState("__gamepads", gamepads);
    SetState("__gamepad_connections_internal", connected);
  }

  // The member names of a struct, sorted: the engine lists members in its
  // table's order, not the order they were made in.
  static std::vector<std::string> Names(const CValue& s) {
    std::vector<std::string> names;
    const CValue list = CallBuiltin("variable_struct_get_names", {s});
    for (int32_t i = 0; i < list.Length(); ++i) names.push_back(Text(list[i]));
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
};
