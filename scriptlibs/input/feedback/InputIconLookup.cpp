// The icon of a binding on a player's device, and of the binding a player
// holds for a verb: the category follows the binding's type and, for a
// gamepad, the player's gamepad type; a gamepad label its category lacks
// is looked up in the fallback table, and the label is the last resort.
// Invariants: the player index is checked before anything else is read;
// the fallback table is fixed once, by the first call past that check, and
// is the "xbox one" category's own dictionary (rows added later are seen)
// or, when that category did not exist then, an empty struct for the run.
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/feedback/InputIcons.h"
#include "scriptlibs/input/players/InputPlayerGamepad.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_icon_lookup {

constexpr const char* kFallbackCategory = "xbox one";
constexpr const char* kKeyboardAndMouse = "keyboard and mouse";

bool Nullish(const CValue& v) {
  return InputLib_Unset(v) || v.Kind() == VALUE_NULL || (v.Kind() == VALUE_PTR && v.v.ptr == nullptr);
}

CValue Registry(const CValue& state) { return Var(state, var___icons).Get(); }

// A single-icon category's icon (its row "-3"), or the default text.
CValue SpecialIcon(CScriptFrame& f, const CValue& state, const char* category, const char* fallback) {
  const CValue found = f.Call(fn_variable_struct_get, {Registry(state), category});
  if (!InputLib_IsStruct(found)) return CValue(fallback);
  const CValue icon = f.Call(fn_variable_struct_get, {Var(found, icon___dictionary), "-3"});
  return Nullish(icon) ? CValue(fallback) : icon;
}

// The category a binding's type looks in; false (after raising) for a type
// no category serves.
bool CategoryName(CScriptFrame& f, const CValue& state, const CValue& type, const CValue& binding, const CValue& index,
                  int32_t player, CValue& name) {
  for (const char* kind : {"key", "mouse button", "mouse wheel up", "mouse wheel down"}) {
    if (type == CValue(kind)) {
      name = CValue(kKeyboardAndMouse);
      return true;
    }
  }
  if (type == CValue("gamepad button") || type == CValue("gamepad axis")) {
    const CValue override = Var(Var(state, var___players).Get()[player], var___gamepad_type_override).Get();
    name = Nullish(override) ? f.Call(qxl_Script_input_player_get_gamepad_type, {index, binding}) : override;
    return true;
  }
  f.Call(qxl_Script___input_error, {"\"", type, "\" unsupported"});
  return false;
}

}  // namespace input_icon_lookup

namespace iil = input_icon_lookup;

// Arguments: the binding (any value), the player index (undefined: 0).
QXL_SCRIPT(input_binding_get_icon) {
  const CValue binding = f.Arg(0);
  const CValue index = f.Arg(1).IsUndefined() ? CValue(0) : f.Arg(1);
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_binding_get_icon);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var__global).Get())) {
    Var(statics, var__global) = f.Call(qxl_Script___input_global);
    Var(statics, icon__fallback_icon_struct) = CValue();
    Var(statics, icon__fallback_category_name) = CValue(iil::kFallbackCategory);
  }
  const CValue state = Var(statics, var__global).Get();
  const int32_t player = InputLib_PlayerIndex(f, index);
  // Refused (with errors suppressed): nothing further is read.
  if (InputLib_IsNumber(index) && !(index >= 0.0 && index < INPUT_MAX_PLAYERS)) return;

  const CValue fallbackName = Var(statics, icon__fallback_category_name).Get();
  if (Var(statics, icon__fallback_icon_struct).Get().IsUndefined()) {
    const CValue category = f.Call(fn_variable_struct_get, {iil::Registry(state), fallbackName});
    if (InputLib_IsStruct(category)) {
      Var(statics, icon__fallback_icon_struct) = Var(category, icon___dictionary).Get();
    } else {
      f.Call(qxl_Script___input_trace, {"Warning! \"", fallbackName, "\" icon data not found"});
      Var(statics, icon__fallback_icon_struct) = CValue::NewStruct();
    }
  }

  if (!InputLib_Call(f, &InputLibHooks::valueIsBinding, {binding}).Bool()) {
    f.Return(iil::SpecialIcon(f, state, "not a binding", "not a binding"));
    return;
  }
  const CValue type = Var(binding, var___type).Get();
  const CValue label = Var(binding, var___label).Get();
  if (InputLib_Unset(type) || InputLib_Unset(label)) {
    f.Return(iil::SpecialIcon(f, state, "empty", "empty"));
    return;
  }
  if (type == CValue("virtual button")) {
    f.Return(iil::SpecialIcon(f, state, "virtual button", "virtual button"));
    return;
  }

  CValue name;
  if (!iil::CategoryName(f, state, type, binding, index, player, name)) return;
  const CValue category = f.Call(fn_variable_struct_get, {iil::Registry(state), name});
  const CValue fallback = Var(statics, icon__fallback_icon_struct).Get();
  const CValue table = InputLib_IsStruct(category) ? CValue(Var(category, icon___dictionary).Get()) : fallback;
  CValue icon = InputLib_IsStruct(table) ? f.Call(fn_variable_struct_get, {table, label}) : CValue();
  if (name == CValue(iil::kKeyboardAndMouse)) {
    f.Return(iil::Nullish(icon) ? label : icon);
    return;
  }
  if (InputLib_Unset(icon)) {
    icon = f.Call(fn_variable_struct_get, {fallback, label});
    if (InputLib_Unset(icon)) {
      f.Call(qxl_Script___input_trace,
             {"Warning! Could not find valid icon for \"", label, "\" using \"", fallbackName, "\""});
      icon = label;
    }
  }
  f.Return(icon);
}
INPUT_SCRIPT_FILE(input_binding_get_icon) {}

// Arguments: the verb, the player index (undefined: 0), the alternate slot
// (undefined: 0), the profile name (undefined: the player's own).
QXL_SCRIPT(input_verb_get_icon) {
  const CValue index = f.Arg(1).IsUndefined() ? CValue(0) : f.Arg(1);
  const CValue alternate = f.Arg(2).IsUndefined() ? CValue(0) : f.Arg(2);
  const CValue binding = f.Call(qxl_Script_input_binding_get, {f.Arg(0), index, alternate, f.Arg(3)});
  f.Return(f.Call(qxl_Script_input_binding_get_icon, {binding, index}));
}
INPUT_SCRIPT_FILE(input_verb_get_icon) {}
