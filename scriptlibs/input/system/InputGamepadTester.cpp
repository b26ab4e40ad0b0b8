// The gamepad tester: a debug-overlay view of one gamepad as the library
// reads it, as the engine's native functions report it, and raw. Start-up
// makes its record once (only when the engine offers debug references);
// switching on builds the view, switching off deletes it, and the system
// tick refreshes the texts while it is on.
// Invariant: the record and its references are never remade, so the field,
// the check box and the last values outlive every switch; `__enabled` is
// true exactly while `__view_pointer` holds a view the tester built.
#include <string>

#include "scriptlibs/input/system/InputGamepadTester.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"
#include "scriptlibs/input/system/InputTickNames.h"

QXL_BUILTIN(dbg_view);
QXL_BUILTIN(dbg_view_delete);
QXL_BUILTIN(dbg_section);
QXL_BUILTIN(dbg_text);
QXL_BUILTIN(dbg_text_input);
QXL_BUILTIN(dbg_checkbox);
QXL_BUILTIN(dbg_button);
QXL_BUILTIN(dbg_same_line);
// Bound under names of this file: other parts bind some of these too.
QXL_FUNCTION_NAMED(testerfn_min, "min");
QXL_FUNCTION_NAMED(testerfn_real, "real");
QXL_FUNCTION_NAMED(testerfn_string_format, "string_format");
QXL_FUNCTION_NAMED(testerfn_gamepad_axis_value, "gamepad_axis_value");
QXL_FUNCTION_NAMED(testerfn_gamepad_button_check, "gamepad_button_check");
QXL_FUNCTION_NAMED(testerfn_gamepad_hat_value, "gamepad_hat_value");

QXL_VAR(__gamepad_tester_data);
QXL_VAR(__enabled);
QXL_VAR(__view_pointer);
QXL_VAR(__target_gamepad);
QXL_VAR(__gamepad_ref);
QXL_VAR(__gamepad_desc);
QXL_VAR(__gamepad_desc_ref);
QXL_VAR(__block_input);
QXL_VAR(__block_input_ref);
QXL_VAR(__raw_input_string);
QXL_VAR(__raw_input_string_ref);
QXL_VAR(__binding_name_array);
QXL_VAR(__input_values);
QXL_VAR(__input_binding_array);
QXL_VAR(__input_ref_array);
QXL_VAR(__qxl_values);
QXL_VAR(__qxl_binding_array);
QXL_VAR(__qxl_ref_array);

namespace {

// The control table: rows 0 to 19 name engine constants; rows 20 to 25 are
// the extended controls whose constants start-up chose.
constexpr const char* kControlNames[] = {
    "gp_face1",     "gp_face2",      "gp_face3",     "gp_face4",      "gp_padd",    "gp_padu",   "gp_padl",
    "gp_padr",      "gp_axislh",     "gp_axislv",    "gp_axisrh",     "gp_axisrv",  "gp_stickl", "gp_stickr",
    "gp_shoulderl", "gp_shoulderlb", "gp_shoulderr", "gp_shoulderrb", "gp_select",  "gp_start",  "gp_paddle1",
    "gp_paddle2",   "gp_paddle3",    "gp_paddle4",   "gp_guide",      "gp_touchpad"};
constexpr double kNativeConstants[] = {32769, 32770, 32771, 32772, 32782, 32781, 32783, 32784, 32785, 32786,
                                       32787, 32788, 32779, 32780, 32773, 32775, 32774, 32776, 32777, 32778};
constexpr int32_t kLabelWidth = 13;

CValue NewArray(CScriptFrame& f) { return f.Call(fn_array_create, {0}); }

// Runs a tester script with the record as self, as `with` over it does.
void RunOn(CScriptFrame& f, const CValue& record, ScriptFunction script) {
  f.CallMethod(CValue::Method(script, record.Obj()));
}

CValue Record(const CValue& state) { return Var(state, var___gamepad_tester_data).Get(); }

// "name" padded with spaces to the label width, then " = ".
CValue RowLabel(const CValue& name) {
  const std::string text = name.Text() ? name.Text() : "";
  const size_t pad = text.size() < size_t(kLabelWidth) ? size_t(kLabelWidth) - text.size() : 0;
  return CValue((text + std::string(pad, ' ') + " = ").c_str());
}

void AddRows(CScriptFrame& f, const CValue& refs) {
  const CValue names = f.Self(var___binding_name_array).Get();
  for (int32_t i = 0; i < refs.Length(); ++i) {
    f.Call(fn_dbg_text, {RowLabel(names[i])});
    f.Call(fn_dbg_same_line);
    f.Call(fn_dbg_text, {refs[i]});
  }
}

CValue Formatted(CScriptFrame& f, const CValue& value, int decimals) {
  return f.Call(testerfn_string_format, {value, 2, decimals});
}

bool IsStickAxis(const CValue& constant) { return constant >= 32785.0 && constant <= 32788.0; }

}  // namespace

QXL_SCRIPT(__input_gamepad_tester_init) {
  const CValue state = InputLib_StateOf(f, qxl_id___input_gamepad_tester_init);
  const CValue record = CValue::NewStruct();
  Var(state, var___gamepad_tester_data) = record;
  Var(record, var___enabled) = false;
  Var(record, var___view_pointer) = CValue();
  Var(record, var___target_gamepad) = 0;
  Var(record, var___gamepad_ref) = f.Call(fn_ref_create, {record, "__target_gamepad"});
  Var(record, var___gamepad_desc) = CValue("");
  Var(record, var___gamepad_desc_ref) = f.Call(fn_ref_create, {record, "__gamepad_desc"});
  Var(record, var___block_input) = false;
  Var(record, var___block_input_ref) = f.Call(fn_ref_create, {record, "__block_input"});
  Var(record, var___raw_input_string) = CValue("");
  Var(record, var___raw_input_string_ref) = f.Call(fn_ref_create, {record, "__raw_input_string"});

  const CValue names = NewArray(f);
  for (const char* name : kControlNames) f.Call(fn_array_push, {names, name});
  Var(record, var___binding_name_array) = names;

  const CValue inputValues = CValue::NewStruct();
  Var(record, var___input_values) = inputValues;
  const CValue inputBindings = NewArray(f);
  for (double constant : kNativeConstants) f.Call(fn_array_push, {inputBindings, constant});
  for (const CVariableBinding* extended : {&var___gp_paddle1, &var___gp_paddle2, &var___gp_paddle3, &var___gp_paddle4,
                                           &var___gp_guide, &var___gp_touchpad})
    f.Call(fn_array_push, {inputBindings, Var(f.Call(qxl_Script___input_global), *extended)});
  Var(record, var___input_binding_array) = inputBindings;
  const CValue inputRefs = NewArray(f);
  for (int32_t i = 0; i < inputBindings.Length(); ++i)
    f.Call(fn_array_push, {inputRefs, f.Call(fn_ref_create, {inputValues, names[i]})});
  Var(record, var___input_ref_array) = inputRefs;

  const CValue nativeValues = CValue::NewStruct();
  Var(record, var___qxl_values) = nativeValues;
  const CValue nativeBindings = NewArray(f);
  for (double constant : kNativeConstants) f.Call(fn_array_push, {nativeBindings, constant});
  Var(record, var___qxl_binding_array) = nativeBindings;
  const CValue nativeRefs = NewArray(f);
  for (int32_t i = 0; i < nativeBindings.Length(); ++i)
    f.Call(fn_array_push, {nativeRefs, f.Call(fn_ref_create, {nativeValues, names[i]})});
  Var(record, var___qxl_ref_array) = nativeRefs;
}
INPUT_SCRIPT_FILE(__input_gamepad_tester_init) {}

QXL_SCRIPT(input_gamepad_tester_set) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_gamepad_tester_set);
  if (!Var(state, var___allow_gamepad_tester).Get().Bool()) {
    f.Call(qxl_Script___input_error, {"Gamepad tester not available on Quorvane versions before 2023.8"});
    return;
  }
  const CValue record = Record(state);
  const CValue wanted = f.Arg(0);
  if (Var(record, var___enabled).Get() == wanted) return;
  if (wanted.Bool()) {
    RunOn(f, record, &qxl_Script___input_gamepad_tester_build_gui);
    Var(record, var___enabled) = true;
  } else {
    RunOn(f, record, &qxl_Script___input_gamepad_tester_destroy_gui);
    Var(record, var___enabled) = false;
  }
}
INPUT_SCRIPT_FILE(input_gamepad_tester_set) {}

QXL_SCRIPT(input_gamepad_tester_get) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_gamepad_tester_get);
  f.Return(Var(state, var___allow_gamepad_tester).Get().Bool() && Var(Record(state), var___enabled).Get().Bool());
}
INPUT_SCRIPT_FILE(input_gamepad_tester_get) {}

// The view's Close button, bound to the record.
QXL_SCRIPT(__input_gamepad_tester_close) { f.Call(qxl_Script_input_gamepad_tester_set, {false}); }

QXL_SCRIPT(__input_gamepad_tester_build_gui) {
  InputLib_StateOf(f, qxl_id___input_gamepad_tester_build_gui);
  const CValue width = 320;
  const CValue height = f.Call(testerfn_min, {f.Call(fn_window_get_height) - 100, 800});
  f.Self(var___view_pointer) =
      f.Call(fn_dbg_view, {"Input Gamepad Tester", true, 0.5 * (f.Call(fn_window_get_width) - width),
                           0.5 * (f.Call(fn_window_get_height) - height), width, height});
  f.Call(fn_dbg_section, {"Control"});
  f.Call(fn_dbg_text_input, {f.Self(var___gamepad_ref), "Gamepad"});
  f.Call(fn_dbg_text, {f.Self(var___gamepad_desc_ref)});
  f.Call(fn_dbg_checkbox, {f.Self(var___block_input_ref), "Debug blocks input"});
  f.Call(fn_dbg_button, {"Close", f.Method(&qxl_Script___input_gamepad_tester_close)});
  f.Call(fn_dbg_section, {"Input (via SDL)"});
  AddRows(f, f.Self(var___input_ref_array).Get());
  f.Call(fn_dbg_section, {"Quorvane Native"});
  AddRows(f, f.Self(var___qxl_ref_array).Get());
  f.Call(fn_dbg_section, {"Raw"});
  f.Call(fn_dbg_text, {f.Self(var___raw_input_string_ref)});
}
INPUT_SCRIPT_FILE(__input_gamepad_tester_build_gui) {}

QXL_SCRIPT(__input_gamepad_tester_destroy_gui) {
  InputLib_StateOf(f, qxl_id___input_gamepad_tester_destroy_gui);
  const CValue view = f.Self(var___view_pointer).Get();
  if (view.IsUndefined()) return;
  f.Call(fn_dbg_view_delete, {view});
  f.Self(var___view_pointer) = CValue();
}
INPUT_SCRIPT_FILE(__input_gamepad_tester_destroy_gui) {}

QXL_SCRIPT(__input_gamepad_tester_tick) {
  InputLib_StateOf(f, qxl_id___input_gamepad_tester_tick);
  CValue pad;
  {
    CTryBlock t;
    try {
      pad = f.Call(testerfn_real, {f.Self(var___target_gamepad)});
    } catch (ZqrQXLException& e) {
      t.Caught(e);
      pad = 0;
    }
  }
  f.Self(var___gamepad_desc) = CValue("Description = \"") +
                               f.Call(fn_string, {InputLib_Call(f, &InputLibHooks::gamepadGetDescription, {pad})}) +
                               CValue("\"");

  const CValue names = f.Self(var___binding_name_array).Get();
  const CValue inputBindings = f.Self(var___input_binding_array).Get();
  for (int32_t i = 0; i < inputBindings.Length(); ++i) {
    const CValue constant = inputBindings[i];
    CValue text;
    if (InputLib_Call(f, &InputLibHooks::gamepadIsAxis, {pad, constant}).Bool()) {
      text = Formatted(f, InputLib_Call(f, &InputLibHooks::gamepadValueInternal, {pad, constant}), 2);
    } else {
      text = Formatted(f, InputLib_Call(f, &InputLibHooks::gamepadValueInternal, {pad, constant}), 0) + CValue("  ");
    }
    f.Call(fn_variable_struct_set, {f.Self(var___input_values), names[i], text});
  }

  const CValue nativeBindings = f.Self(var___qxl_binding_array).Get();
  for (int32_t i = 0; i < nativeBindings.Length(); ++i) {
    const CValue constant = nativeBindings[i];
    CValue text;
    if (IsStickAxis(constant)) {
      text = Formatted(f, f.Call(testerfn_gamepad_axis_value, {pad, constant}), 2);
    } else {
      text = Formatted(f, f.Call(testerfn_gamepad_button_check, {pad, constant}), 0) + CValue("  ");
    }
    f.Call(fn_variable_struct_set, {f.Self(var___qxl_values), names[i], text});
  }

  CValue raw("");
  for (int32_t axis = 0; axis <= 11; ++axis) {
    raw += CValue("axis ") + f.Call(testerfn_string_format, {axis, 4, 0}) + CValue(" = ") +
           Formatted(f, f.Call(testerfn_gamepad_axis_value, {pad, axis}), 2) + CValue("\n");
  }
  raw += CValue("axis 4106 = ") + Formatted(f, f.Call(testerfn_gamepad_axis_value, {pad, 4106}), 2) +
         CValue(" (XInput)\n");
  raw += CValue("axis 4107 = ") + Formatted(f, f.Call(testerfn_gamepad_axis_value, {pad, 4107}), 2) +
         CValue(" (XInput)\n");
  for (int32_t button = 0; button <= 39; ++button) {
    if (f.Call(testerfn_gamepad_button_check, {pad, button}).Bool())
      raw += CValue("button ") + f.Call(fn_string, {button}) + CValue("\n");
  }
  for (int32_t hat = 0; hat <= 9; ++hat) {
    if (f.Call(testerfn_gamepad_hat_value, {pad, hat}).Bool())
      raw += CValue("hat ") + f.Call(fn_string, {hat}) + CValue("\n");
  }
  for (int32_t i = 0; i < 20; ++i) raw += CValue("\n");
  f.Self(var___raw_input_string) = raw;
}
INPUT_SCRIPT_FILE(__input_gamepad_tester_tick) {}
