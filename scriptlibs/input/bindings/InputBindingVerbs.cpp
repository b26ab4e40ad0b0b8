// A binding against one player: whether the player's sources can produce
// it, and which verb slots of a profile hold a binding with its label.
// Invariant: the checks run in each function's order and before any
// player method; slots are listed in basic-verb order, alternates
// ascending, each entry a new {verb, alternate} struct.
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

QXL_FUNCTION_NAMED(bvfn_array_push, "array_push");

CValue InputLib_VerbSlot(const CValue& verb, const CValue& alternate) {
  const CValue slot = CValue::NewStruct();
  Var(slot, var___verb) = verb;
  Var(slot, var___alternate) = alternate;
  return slot;
}

// Arguments: the value, the player index (default 0).
QXL_SCRIPT(input_binding_is_valid) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_is_valid);
  const CValue value = f.Arg(0);
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  if (value.IsUndefined()) {
    f.Return(false);
    return;
  }
  if (!f.Call(qxl_Script_input_value_is_binding, {value}).Bool()) {
    f.Call(qxl_Script___input_error, {"Value provided is not a binding"});
    return;
  }
  const CValue player = Var(state, var___players).Get()[index];
  f.Return(InputLib_CallMethod(f, player, var___sources_validate_binding, {value}).Bool());
}
INPUT_SCRIPT_FILE(input_binding_is_valid) {}

// Arguments: the binding, the player index (default 0), the profile name
// (undefined: the current profile). A new array of verb slots.
QXL_SCRIPT(input_binding_get_verbs) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_get_verbs);
  const CValue binding = f.Arg(0);
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  if (!InputLib_CheckProfile(f, f.Arg(2), index)) return;
  if (!f.Call(qxl_Script_input_value_is_binding, {binding}).Bool()) {
    f.Call(qxl_Script___input_error, {"Value provided is not a binding"});
    return;
  }
  const CValue result = f.Call(fn_array_create, {0});
  const CValue player = Var(state, var___players).Get()[index];
  const CValue profile = InputLib_CallMethod(f, player, var___profile_get, {f.Arg(2)});
  if (profile.IsUndefined()) {
    f.Call(qxl_Script___input_trace, {"Warning! Cannot get verbs from binding, profile was <undefined>"});
    f.Return(result);
    return;
  }
  const CValue label = Var(binding, var___label).Get();
  const CValue verbs = Var(state, var___basic_verb_array).Get();
  const int32_t count = verbs.Length();
  for (int32_t v = 0; v < count; ++v) {
    for (int32_t a = 0; a < int32_t(INPUT_MAX_ALTERNATE_BINDINGS); ++a) {
      const CValue stored = InputLib_CallMethod(f, player, var___binding_get, {profile, verbs[v], a, false});
      if (InputLib_IsStruct(stored) && Var(stored, var___label).Get() == label)
        f.Call(bvfn_array_push, {result, InputLib_VerbSlot(verbs[v], a)});
    }
  }
  f.Return(result);
}
INPUT_SCRIPT_FILE(input_binding_get_verbs) {}
