// The public functions over one binding slot (player, profile, verb,
// alternate): read, set and remove, with the argument checks they share.
// Invariant: the checks run in each function's own order and all before
// the player's method; a numbered player's read gives the stored struct
// itself, the default player's a copy, so the defaults cannot be changed
// through a read; a set consumes every verb of the player, whether or not
// the binding was stored.
#include <cmath>

#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_binding_slots {

// `all`: every verb of the player.
constexpr double kAllVerbs = -3;

void Fail(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_error, pieces); }

CValue PlayerAt(const CValue& state, int32_t index) { return Var(state, var___players).Get()[index]; }

}  // namespace input_binding_slots

bool InputLib_CheckAlternate(CScriptFrame& f, CValue& alternate) {
  if (alternate.IsUndefined()) alternate = CValue(0);
  // NaN passes neither bound of the value comparison: refuse it here.
  const bool nan = InputLib_IsNumber(alternate) && std::isnan(alternate.Real());
  if (nan || alternate < 0.0) {
    input_binding_slots::Fail(f, {"Invalid \"alternate\" argument (", alternate, ")"});
    return false;
  }
  if (!(alternate < INPUT_MAX_ALTERNATE_BINDINGS)) {
    input_binding_slots::Fail(
        f, {"\"alternate\" argument too large (", alternate, " must be less than ", INPUT_MAX_ALTERNATE_BINDINGS,
            ")\nIncrease INPUT_MAX_ALTERNATE_BINDINGS for more alternate binding slots"});
    return false;
  }
  return true;
}

bool InputLib_CheckBasicVerb(CScriptFrame& f, const CValue& state, const CValue& verb) {
  if (f.Call(fn_variable_struct_exists, {Var(state, var___chord_verb_dict).Get(), verb}).Bool()) {
    input_binding_slots::Fail(f, {"\"", verb, "\" is a chord verb. Verbs passed to this function must be basic verb"});
    return false;
  }
  if (!f.Call(fn_variable_struct_exists, {Var(state, var___basic_verb_dict).Get(), verb}).Bool()) {
    input_binding_slots::Fail(f, {"Verb \"", verb, "\" not recognised"});
    return false;
  }
  return true;
}

bool InputLib_CheckProfile(CScriptFrame& f, const CValue& profile, const CValue& player) {
  if (f.Call(qxl_Script_input_profile_exists, {profile, player}).Bool()) return true;
  input_binding_slots::Fail(f, {"Profile name \"", profile, "\" doesn't exist"});
  return false;
}

// Arguments: verb, player index (default 0) or "default", alternate
// (default 0), profile name (undefined: the current profile).
QXL_SCRIPT(input_binding_get) {
  namespace bs = input_binding_slots;
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_get);
  const CValue verb = f.Arg(0);
  const CValue player = f.Arg(1).IsUndefined() ? CValue(0) : f.Arg(1);
  CValue alternate = f.Arg(2);
  const CValue profile = f.Arg(3);
  if (!InputLib_CheckAlternate(f, alternate)) return;
  if (!InputLib_CheckBasicVerb(f, state, verb)) return;
  if (!InputLib_CheckProfile(f, profile, player)) return;
  if (player.Kind() == VALUE_STRING) {
    if (player != CValue("default")) {
      bs::Fail(f, {"Player \"", player, "\" not supported"});
      return;
    }
    if (profile.IsUndefined()) {
      bs::Fail(f, {"Source must be specified when getting a binding from the default player"});
      return;
    }
    const CValue stored = InputLib_CallMethod(f, Var(state, var___default_player).Get(), var___binding_get,
                                              {profile, verb, alternate, false});
    f.Return(InputLib_CallMethod(f, stored, var___duplicate));
    return;
  }
  const int32_t index = InputLib_PlayerIndex(f, player);
  f.Return(InputLib_CallMethod(f, bs::PlayerAt(state, index), var___binding_get, {profile, verb, alternate, true}));
}
INPUT_SCRIPT_FILE(input_binding_get) {}

// Arguments: verb, binding, player index (default 0), alternate (default
// 0), profile name (undefined: the current profile).
QXL_SCRIPT(input_binding_set) {
  namespace bs = input_binding_slots;
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_set);
  const CValue verb = f.Arg(0);
  const CValue binding = f.Arg(1);
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(2));
  CValue alternate = f.Arg(3);
  const CValue profile = f.Arg(4);
  if (!InputLib_CheckAlternate(f, alternate)) return;
  if (!InputLib_CheckBasicVerb(f, state, verb)) return;
  if (!InputLib_CheckProfile(f, profile, index)) return;
  if (!f.Call(qxl_Script_input_value_is_binding, {binding}).Bool()) {
    bs::Fail(f, {"Value provided is not a binding"});
    return;
  }
  InputLib_CallMethod(f, bs::PlayerAt(state, index), var___binding_set, {profile, verb, alternate, binding});
  // Verbs held now would otherwise fire through the new binding at once.
  InputLib_Call(f, &InputLibHooks::verbConsume, {bs::kAllVerbs, index});
}
INPUT_SCRIPT_FILE(input_binding_set) {}

// Arguments: verb, player index (default 0), alternate (default 0), profile
// name (undefined: the current profile). The verb is not checked: a name
// the profile lacks fails in the player's array store.
QXL_SCRIPT(input_binding_remove) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_remove);
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  CValue alternate = f.Arg(2);
  const CValue profile = f.Arg(3);
  if (!InputLib_CheckAlternate(f, alternate)) return;
  if (!InputLib_CheckProfile(f, profile, index)) return;
  InputLib_CallMethod(f, input_binding_slots::PlayerAt(state, index), var___binding_remove,
                      {profile, f.Arg(0), alternate});
}
INPUT_SCRIPT_FILE(input_binding_remove) {}
