// The binding part of the input library: the binding record (a struct of
// `__input_class_binding` with nine data members and twenty shared
// methods), its labels and key names, its exported form, and the public
// constructors and queries over it.
// Invariant: a binding's methods live once, on the constructor's static
// struct (the prototype of every binding); a binding itself only ever
// holds its nine data members.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/system/InputState.h"

// The binding's data members, in the order a new binding gets them
// (`__type` and `__value`, which verb states have too, are in InputState.h).
QXL_VAR(__axis_negative);
QXL_VAR(__label);
QXL_VAR(__gamepad_index);
QXL_VAR(__gamepad_description);
QXL_VAR(__android_lowercase);
QXL_VAR(__threshold_min);
QXL_VAR(__threshold_max);
// Class-wide members: the state, then the methods.
QXL_VAR(__set_empty);
QXL_VAR(__source_type_get);
QXL_VAR(__gamepad_set);
QXL_VAR(__gamepad_get);
QXL_VAR(__threshold_set);
QXL_VAR(__threshold_get);
QXL_VAR(__set_android_lowercase);
QXL_VAR(__duplicate);
QXL_VAR(__set_key);
QXL_VAR(__set_gamepad_axis);
QXL_VAR(__set_gamepad_button);
QXL_VAR(__set_mouse_button);
QXL_VAR(__set_mouse_wheel_down);
QXL_VAR(__set_mouse_wheel_up);
QXL_VAR(__set_virtual_button);
QXL_VAR(__set_label);
QXL_VAR(__get_source_type);
// Other members read here.
QXL_VAR(mini);
QXL_VAR(maxi);

QXL_BUILTIN(chr);
QXL_BUILTIN(gamepad_get_description);
QXL_BUILTIN(instanceof);
QXL_BUILTIN(is_string);
QXL_BUILTIN(is_struct);
QXL_BUILTIN(string_upper);
QXL_BUILTIN(typeof);
QXL_BUILTIN(variable_struct_names_count);

QXL_DECLARE_SCRIPT(__input_class_binding);
QXL_DECLARE_SCRIPT(input_value_is_binding);
QXL_DECLARE_SCRIPT(__input_binding_get_label);
QXL_DECLARE_SCRIPT(__input_key_get_name);
QXL_DECLARE_SCRIPT(__input_key_name_set);
QXL_DECLARE_SCRIPT(input_binding_empty);
QXL_DECLARE_SCRIPT(input_binding_key);
QXL_DECLARE_SCRIPT(input_binding_mouse_button);
QXL_DECLARE_SCRIPT(input_binding_mouse_wheel_up);
QXL_DECLARE_SCRIPT(input_binding_mouse_wheel_down);
QXL_DECLARE_SCRIPT(input_binding_gamepad_button);
QXL_DECLARE_SCRIPT(input_binding_gamepad_axis);
QXL_DECLARE_SCRIPT(input_binding_virtual_button);
QXL_DECLARE_SCRIPT(input_binding_get_name);
QXL_DECLARE_SCRIPT(input_binding_get_source_type);
QXL_DECLARE_SCRIPT(input_binding_gamepad_get);
QXL_DECLARE_SCRIPT(input_binding_gamepad_set);

// The methods (their bodies are compiled scripts too).
QXL_DECLARE_SCRIPT(__input_class_binding___export);
QXL_DECLARE_SCRIPT(__input_class_binding___import);

// binding.method(args...): the member read from the binding and run with the
// binding as self (its bound self, were it bound), as a member call does.
CValue InputBinding_Invoke(const CScriptFrame& f, const CValue& binding, const CVariableBinding& method,
                           CArgs args = {});
