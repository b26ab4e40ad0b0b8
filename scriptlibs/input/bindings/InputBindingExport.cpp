// A binding's exported form (what profiles are saved as) and its import.
// The form holds only what rebuilds the binding: the label is recomputed
// and the gamepad slot found again from the description.
// Invariants: an import that fails leaves the binding exactly as it was
// (every check, the label included, runs before the first store); a
// successful one leaves a binding whose label is the one a setter gives.
#include <string>

#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_binding_export {

// The exported members, in the order they are written.
const CVariableBinding* const kExported[] = {&var___type,          &var___value,
                                             &var___axis_negative, &var___gamepad_description,
                                             &var___threshold_min, &var___threshold_max};

// Codes of earlier versions for the extra gamepad controls, and the state
// member that holds each control's code now.
struct LegacyCode {
  int older;
  int old;
  const CVariableBinding* current;
};
const LegacyCode kLegacyCodes[] = {
    {32789, 32889, &var___gp_guide},   {32790, 32890, &var___gp_misc1},   {32791, 32891, &var___gp_touchpad},
    {32792, 32892, &var___gp_paddle1}, {32793, 32893, &var___gp_paddle2}, {32794, 32894, &var___gp_paddle3},
    {32795, 32895, &var___gp_paddle4},
};

// Saved forms may use either key; the one without underscores wins.
CValue KeyOf(const CScriptFrame& f, const CValue& form, const char* bare) {
  if (f.Call(fn_variable_struct_exists, {form, bare}).Bool()) return CValue(bare);
  return CValue(std::string("__").append(bare).c_str());
}
bool Has(const CScriptFrame& f, const CValue& form, const CValue& key) {
  return f.Call(fn_variable_struct_exists, {form, key}).Bool();
}
CValue Read(const CScriptFrame& f, const CValue& form, const CValue& key) {
  return f.Call(fn_variable_struct_get, {form, key});
}

}  // namespace input_binding_export

QXL_SCRIPT(__input_class_binding___export) {
  CValue form = CValue::NewStruct();
  for (const CVariableBinding* member : input_binding_export::kExported) {
    const CValue value = f.Self(*member);
    if (!value.IsUndefined()) Var(form, *member) = value;
  }
  f.Return(form);
}

QXL_SCRIPT(__input_class_binding___import) {
  namespace be = input_binding_export;
  CValue form = f.Arg(0);
  if (!f.Call(fn_is_struct, {form}).Bool()) {
    f.Call(qxl_Script___input_trace,
           {"Warning! Could not import binding, clearing this binding (typeof=", f.Call(fn_typeof, {form}), ")"});
    form = CValue::NewStruct();
  }
  if (f.Call(fn_variable_struct_names_count, {form}) <= 0.0) {
    InputBinding_Invoke(f, f.SelfValue(), var___set_empty);
    return;
  }
  const CValue typeKey = be::KeyOf(f, form, "type");
  const CValue valueKey = be::KeyOf(f, form, "value");
  const CValue negativeKey = be::KeyOf(f, form, "axis_negative");
  const CValue descriptionKey = be::KeyOf(f, form, "gamepad_description");
  const CValue lowKey = be::KeyOf(f, form, "threshold_min");
  const CValue highKey = be::KeyOf(f, form, "threshold_max");

  if (!be::Has(f, form, typeKey)) {
    f.Call(qxl_Script___input_error, {"Binding \"type\" not found; binding is corrupted"});
    return;
  }
  const CValue type = be::Read(f, form, typeKey);
  const bool valueless =
      type == CValue("mouse wheel up") || type == CValue("mouse wheel down") || type == CValue("virtual button");
  if (!be::Has(f, form, valueKey) && !valueless) {
    f.Call(qxl_Script___input_error, {"Binding \"value\" not found; binding is corrupted"});
    return;
  }
  const bool axis = type == CValue("gamepad axis");
  if (axis && !be::Has(f, form, negativeKey)) {
    f.Call(qxl_Script___input_error, {"Binding \"axis_negative\" not found; binding is corrupted"});
    return;
  }
  CValue value = be::Read(f, form, valueKey);
  const CValue state = f.Self(var___global);
  if (axis || type == CValue("gamepad button")) {
    for (const be::LegacyCode& row : be::kLegacyCodes) {
      if (value == double(row.older) || value == double(row.old)) {
        value = Var(state, *row.current).Get();
        f.Call(qxl_Script___input_trace, {"Warning! Legacy gamepad constant found, updating value (= ", value, ")"});
        break;
      }
    }
  }
  const CValue negative = be::Read(f, form, negativeKey);
  // A form whose label cannot be made (a key that is neither a code nor a
  // text) fails here, before anything is stored.
  f.Call(qxl_Script___input_binding_get_label, {type, value, negative});

  f.Self(var___type) = type;
  f.Self(var___value) = value;
  f.Self(var___axis_negative) = negative;
  f.Self(var___gamepad_description) = be::Read(f, form, descriptionKey);
  f.Self(var___threshold_min) = be::Read(f, form, lowKey);
  f.Self(var___threshold_max) = be::Read(f, form, highKey);

  const CValue description = f.Self(var___gamepad_description);
  if (!description.IsUndefined()) {
    const CValue gamepads = Var(state, var___gamepads).Get();
    const int32_t slots = gamepads.Length();
    for (int32_t slot = 0; slot < slots; ++slot) {
      const CValue gamepad = gamepads[slot];
      if (!f.Call(fn_is_struct, {gamepad}).Bool()) continue;
      if (f.Call(fn_variable_struct_get, {gamepad, "__description"}) == description) {
        f.Self(var___gamepad_index) = slot;
        break;
      }
    }
  }
  InputBinding_Invoke(f, f.SelfValue(), var___set_android_lowercase);
  InputBinding_Invoke(f, f.SelfValue(), var___set_label);
}
