// Keeping one physical input in one slot of a profile: the list of slots
// that already hold an equal binding, the exchange of two slots, and the
// set that first moves the target's old binding to the slot it collides
// with.
// Invariant: bindings are equal by label, except that in the multidevice
// mode two bindings tied to different gamepads never are; a swap reads
// both slots before it writes either; every check of a call runs before
// its first write.
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

QXL_FUNCTION_NAMED(ssfn_array_push, "array_push");

namespace input_binding_safe_set {

bool Equal(const CValue& state, const CValue& a, const CValue& b) {
  const CValue padA = Var(a, var___gamepad_index).Get();
  const CValue padB = Var(b, var___gamepad_index).Get();
  if (Var(state, var___source_mode).Get() == INPUT_SOURCE_MODE_MULTIDEVICE && !padA.IsUndefined() &&
      !padB.IsUndefined() && padA != padB)
    return false;
  return Var(a, var___label).Get() == Var(b, var___label).Get();
}

}  // namespace input_binding_safe_set

// Arguments: verb, binding, player index (0), profile name (undefined: the
// current profile). A new list of the colliding verb slots.
QXL_SCRIPT(input_binding_test_collisions) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_test_collisions);
  const CValue verb = f.Arg(0);
  const CValue binding = f.Arg(1);
  const CValue profile = f.Arg(3);
  if (!InputLib_CheckBasicVerb(f, state, verb)) return;
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(2));
  if (!InputLib_CheckProfile(f, profile, index)) return;
  if (!f.Call(qxl_Script_input_value_is_binding, {binding}).Bool()) {
    f.Call(qxl_Script___input_error, {"Value provided is not a binding"});
    return;
  }
  const CValue group = f.Call(qxl_Script_input_verb_get_group, {verb});
  const CValue result = f.Call(fn_array_create, {0});
  const CValue player = Var(state, var___players).Get()[index];
  const CValue resolved = InputLib_CallMethod(f, player, var___profile_get, {profile});
  if (resolved.IsUndefined()) {
    f.Call(qxl_Script___input_trace, {"Warning! Cannot test binding collisions, profile was <undefined>"});
    f.Return(result);
    return;
  }
  const CValue verbs = Var(state, var___basic_verb_array).Get();
  const int32_t count = verbs.Length();
  for (int32_t v = 0; v < count; ++v) {
    const CValue other = verbs[v];
    // Verbs of another group never share a moment of play with this one.
    if (!group.IsUndefined()) {
      const CValue otherGroup = f.Call(qxl_Script_input_verb_get_group, {other});
      if (!otherGroup.IsUndefined() && otherGroup != group) continue;
    }
    for (int32_t a = 0; a < int32_t(INPUT_MAX_ALTERNATE_BINDINGS); ++a) {
      const CValue stored = InputLib_CallMethod(f, player, var___binding_get, {resolved, other, a, false});
      if (InputLib_IsStruct(stored) && input_binding_safe_set::Equal(state, stored, binding))
        f.Call(ssfn_array_push, {result, InputLib_VerbSlot(other, a)});
    }
  }
  f.Return(result);
}
INPUT_SCRIPT_FILE(input_binding_test_collisions) {}

// Arguments: verb A, alternate A, verb B, alternate B, player index (0),
// profile name (undefined: the current profile).
QXL_SCRIPT(input_binding_swap) {
  InputLib_StateOf(f, qxl_id_input_binding_swap);
  const CValue verbA = f.Arg(0);
  const CValue alternateA = f.Arg(1);
  const CValue verbB = f.Arg(2);
  const CValue alternateB = f.Arg(3);
  const CValue profile = f.Arg(5);
  const CValue index = InputLib_PlayerIndex(f, f.Arg(4));
  if (!InputLib_CheckProfile(f, profile, index)) return;
  const CValue a = f.Call(qxl_Script_input_binding_get, {verbA, index, alternateA, profile});
  const CValue b = f.Call(qxl_Script_input_binding_get, {verbB, index, alternateB, profile});
  if (!b.IsUndefined()) {
    f.Call(qxl_Script_input_binding_set, {verbA, b, index, alternateA, profile});
  } else {
    f.Call(qxl_Script_input_binding_remove, {verbA, index, alternateA, profile});
  }
  if (!a.IsUndefined()) {
    f.Call(qxl_Script_input_binding_set, {verbB, a, index, alternateB, profile});
  } else {
    f.Call(qxl_Script_input_binding_remove, {verbB, index, alternateB, profile});
  }
}
INPUT_SCRIPT_FILE(input_binding_swap) {}

// Arguments: verb, binding, player index (0), alternate (0), profile name
// (undefined: the current profile). True unless the value is no binding.
QXL_SCRIPT(input_binding_set_safe) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_set_safe);
  const CValue verb = f.Arg(0);
  const CValue binding = f.Arg(1);
  CValue alternate = f.Arg(3);
  CValue profile = f.Arg(4);
  if (!InputLib_CheckBasicVerb(f, state, verb)) return;
  const CValue index = InputLib_PlayerIndex(f, f.Arg(2));
  if (!InputLib_CheckAlternate(f, alternate)) return;
  if (!f.Call(qxl_Script_input_value_is_binding, {binding}).Bool()) {
    f.Call(qxl_Script___input_trace, {"Warning! Value isn't a binding, ignoring"});
    f.Return(false);
    return;
  }
  const CValue collisions = f.Call(qxl_Script_input_binding_test_collisions, {verb, binding, index, profile});
  if (collisions.Length() == 0) {
    f.Call(qxl_Script_input_binding_set, {verb, binding, index, alternate, profile});
    f.Return(true);
    return;
  }
  if (collisions.Length() > 1)
    f.Call(qxl_Script___input_trace,
           {"Warning! More than one binding collision found, resolution may not be desirable"});
  const CValue player = Var(state, var___players).Get()[index.Int()];
  profile = InputLib_CallMethod(f, player, var___profile_get, {profile});
  const CValue otherVerb = Var(collisions[0], var___verb).Get();
  const CValue otherAlternate = Var(collisions[0], var___alternate).Get();
  if (otherVerb == verb && otherAlternate == alternate) {
    f.Call(qxl_Script___input_trace,
           {"New binding (", f.Call(qxl_Script_input_binding_get_name, {binding}),
            ") is the same as existing binding for profile=", profile, ", verb=", verb, ", alternate=", alternate});
    f.Return(true);
    return;
  }
  f.Call(qxl_Script___input_trace,
         {"Collision found in profile=", profile, ", verb=", otherVerb, ", alternate=", otherAlternate});
  f.Call(qxl_Script_input_binding_swap, {verb, alternate, otherVerb, otherAlternate, index, profile});
  f.Call(qxl_Script_input_binding_set, {verb, binding, index, alternate, profile});
  f.Return(true);
}
INPUT_SCRIPT_FILE(input_binding_set_safe) {}
