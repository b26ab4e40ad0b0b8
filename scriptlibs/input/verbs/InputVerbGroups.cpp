// Verb groups: named sets of basic verbs that the game switches off and on
// per player. The configuration declares them; finalisation at the end of
// start-up checks it and builds the lookups; the players keep one active
// flag per group. Also the name checks that chords and the accessibility
// aids share.
// Invariant: after finalisation every grouped verb is a basic verb, in
// exactly one group, and the group list never changes; the lookups built
// before a configuration error stay in the library state (start-up stops).
#include "engine/value/Variable.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/config/InputMacros.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbNames.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

bool GroupsHas(CScriptFrame& f, const CValue& global, const CVariableBinding& dict, const CValue& name) {
  return f.Call(fn_variable_struct_exists, {Var(global, dict), name}).Bool();
}

// The group-doesn't-exist error, naming the configuration function given.
bool GroupExists(CScriptFrame& f, const CValue& global, const CValue& group, const char* configuration) {
  if (GroupsHas(f, global, var___group_to_verbs_dict, group)) return true;
  f.Call(qxl_Script___input_error,
         {"Verb group \"", group, "\" doesn't exist\nPlease make sure it has been defined in ", configuration});
  return false;
}

// False when an error was raised: finalisation stops at its first.
bool FinalizeGroup(CScriptFrame& f, const CValue& global, const CValue& group) {
  const CValue verbs = f.Call(fn_variable_struct_get, {Var(global, var___group_to_verbs_dict), group});
  InputLib_CallMethod(f, Var(global, var___default_player).Get(), var___verb_group_ensure, {group});
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p)
    InputLib_CallMethod(f, Var(global, var___players)[p], var___verb_group_ensure, {group});
  // A value that is no array is a group without verbs.
  const int32_t count = verbs.Length();
  for (int32_t i = 0; i < count; ++i) {
    const CValue verb = verbs[i];
    if (!GroupsHas(f, global, var___basic_verb_dict, verb)) {
      f.Call(qxl_Script___input_error, {"Verb \"", verb,
                                        "\" doesn't exist\nPlease check __input_config_verb_groups() matches "
                                        "__input_config_verbs()"});
      return false;
    }
    if (GroupsHas(f, global, var___verb_to_group_dict, verb)) {
      f.Call(qxl_Script___input_error, {"Verb \"", verb, "\" already has a group (", group, ")"});
      return false;
    }
    f.Call(fn_variable_struct_set, {Var(global, var___verb_to_group_dict), verb, group});
  }
  return true;
}

}  // namespace

bool InputLib_BasicVerbOk(CScriptFrame& f, const CValue& global, const CValue& verb) {
  if (GroupsHas(f, global, var___chord_verb_dict, verb)) {
    f.Call(qxl_Script___input_error,
           {"\"", verb, "\" is a chord verb. Verbs passed to this function must be basic verb"});
    return false;
  }
  if (!GroupsHas(f, global, var___basic_verb_dict, verb)) {
    f.Call(qxl_Script___input_error, {"Verb \"", verb, "\" not recognised"});
    return false;
  }
  return true;
}

bool InputLib_VerbNameFree(CScriptFrame& f, const CValue& global, const CValue& name) {
  if (GroupsHas(f, global, var___basic_verb_dict, name)) {
    f.Call(qxl_Script___input_error, {"A basic verb named \"", name, "\" already exists"});
    return false;
  }
  if (GroupsHas(f, global, var___chord_verb_dict, name)) {
    f.Call(qxl_Script___input_error, {"A chord named \"", name, "\" already exists"});
    return false;
  }
  return true;
}

// The verb groups this build declares: none. A member per group, whose
// value is the array of the group's basic verbs.
QXL_SCRIPT(__input_config_verb_groups) { f.Return(CValue::NewStruct()); }
INPUT_SCRIPT_FILE(__input_config_verb_groups) {}

QXL_SCRIPT(__input_finalize_verb_groups) {
  const CValue global = InputLib_StateOf(f, qxl_id___input_finalize_verb_groups);
  const CValue configuration = InputLib_Call(f, &InputLibHooks::configVerbGroups);
  Var(global, var___group_to_verbs_dict) = configuration;
  if (!InputLib_IsStruct(configuration)) {
    f.Call(qxl_Script___input_error,
           {"__input_config_verb_groups() must contain a struct (was ", f.Call(fn_typeof, {configuration}),
            ")\nDocumentation on __input_config_verb_groups() can be found offline in "
            "__input_config_verbs()\nOnline documentation can be found at ",
            INPUT_DOCUMENTATION_ADDRESS});
    return;
  }
  Var(global, var___verb_group_array) = f.Call(fn_variable_struct_get_names, {configuration});
  const CValue groups = Var(global, var___verb_group_array).Get();
  for (int32_t i = 0; i < groups.Length(); ++i)
    if (!FinalizeGroup(f, global, groups[i])) return;
}
INPUT_SCRIPT_FILE(__input_finalize_verb_groups) {}

// Arguments: group, state, player index (0), exclusive (false): the other
// groups of the same player go off when a group goes on exclusively.
QXL_SCRIPT(input_verb_group_active) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_verb_group_active);
  const CValue group = f.Arg(0);
  const int32_t player = InputLib_PlayerIndex(f, f.Arg(2));
  const CValue exclusive = f.Arg(3).IsUndefined() ? CValue(false) : f.Arg(3);
  if (!GroupExists(f, global, group, "__input_config_verbs()")) return;
  InputLib_CallMethod(f, Var(global, var___players)[player], var___verb_group_active, {group, f.Arg(1), exclusive});
}
INPUT_SCRIPT_FILE(input_verb_group_active) {}

// Arguments: group, player index (0, not range-tested: the array read refuses a bad one).
QXL_SCRIPT(input_verb_group_is_active) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_verb_group_is_active);
  const CValue group = f.Arg(0);
  if (!GroupExists(f, global, group, "__input_config_verb_groups()")) return;
  int32_t player = f.Arg(1).IsUndefined() ? 0 : f.Arg(1).Int();
  // The lowest index means "no index" to the read: it is out of range all the same.
  if (player == ARRAY_INDEX_NONE) ++player;
  // `_global.__players[player]` as compiled code reads it, with the
  // engine's own error for an index outside the array.
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (!Variable_GetOnValue(&global.v, var___players.m_binding.id, player, &out, false, false)) return;
  const CValue record = CValue::Adopt(out);
  f.Return(InputLib_CallMethod(f, record, var___verb_group_is_active, {group}));
}
INPUT_SCRIPT_FILE(input_verb_group_is_active) {}

// Argument: group. The stored array itself, not a copy.
QXL_SCRIPT(input_verb_group_get_verbs) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_verb_group_get_verbs);
  const CValue group = f.Arg(0);
  if (!GroupExists(f, global, group, "__input_config_verbs()")) return;
  f.Return(f.Call(fn_variable_struct_get, {Var(global, var___group_to_verbs_dict), group}));
}
INPUT_SCRIPT_FILE(input_verb_group_get_verbs) {}

// A new array of every group name on each call.
QXL_SCRIPT(input_verb_groups_get) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_verb_groups_get);
  f.Return(f.Call(fn_variable_struct_get_names, {Var(global, var___group_to_verbs_dict)}));
}
INPUT_SCRIPT_FILE(input_verb_groups_get) {}

// Argument: a basic verb. Its group's name, undefined when it has none.
QXL_SCRIPT(input_verb_get_group) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_verb_get_group);
  if (!InputLib_BasicVerbOk(f, global, f.Arg(0))) return;
  f.Return(f.Call(fn_variable_struct_get, {Var(global, var___verb_to_group_dict), f.Arg(0)}));
}
INPUT_SCRIPT_FILE(input_verb_get_group) {}

// Argument: a new verb or chord name.
QXL_SCRIPT(__input_ensure_unique_verb_name) {
  const CValue global = InputLib_StateOf(f, qxl_id___input_ensure_unique_verb_name);
  InputLib_VerbNameFree(f, global, f.Arg(0));
}
INPUT_SCRIPT_FILE(__input_ensure_unique_verb_name) {}
