// A player's verb states, verb-group flags and chord states, and the values
// pushed into a verb for its next update.
// Invariant: at most one verb state per verb name and one chord state per
// chord name; a verb name is never the empty string; a failed call leaves
// what it refused unchanged.
#include <limits>

#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"


namespace {

CValue PlayerDictEntry(CScriptFrame& f, const CVariableBinding& dict, const CValue& name) {
  return f.Call(fn_variable_struct_get, {f.Self(dict), name});
}

// A new verb state owned by this player.
CValue NewVerbState(CScriptFrame& f, const CValue& verb, const CValue& type) {
  const CValue state = InputLib_New(f, &InputLibHooks::classVerbState);
  InputLib_SetMember(f, state, "__player", f.SelfValue());
  InputLib_SetMember(f, state, "__name", verb);
  InputLib_SetMember(f, state, "__type", type);
  return state;
}

// The verb states of a group's verbs that this player has, in list order.
template <class Visit>
void ForGroupVerbs(CScriptFrame& f, const CValue& group, Visit visit) {
  const CValue lists = Var(f.Self(var___global).Get(), var___group_to_verbs_dict).Get();
  const CValue verbs = f.Call(fn_variable_struct_get, {lists, group});
  const int32_t count = verbs.Length();  // a missing list counts as empty
  for (int32_t i = 0; i < count; ++i) {
    const CValue state = PlayerDictEntry(f, var___verb_state_dict, verbs[i]);
    if (InputLib_IsStruct(state)) visit(state);
  }
}

bool IsNullPointer(const CValue& v) { return v.Kind() == VALUE_NULL || (v.Kind() == VALUE_PTR && v.v.ptr == nullptr); }

}  // namespace

INPUT_PLAYER_METHOD(__verb_group_ensure) {
  if (!f.Call(fn_variable_struct_exists, {f.Self(var___verb_group_state_dict), f.Arg(0)}).Bool())
    f.Call(fn_variable_struct_set, {f.Self(var___verb_group_state_dict), f.Arg(0), true});
}

INPUT_PLAYER_METHOD(__verb_group_active) {
  const CValue group = f.Arg(0);
  const CValue state = f.Arg(1);
  if (PlayerDictEntry(f, var___verb_group_state_dict, group) != state) {
    f.Call(fn_variable_struct_set, {f.Self(var___verb_group_state_dict), group, state});
    if (state.Bool()) {
      ForGroupVerbs(f, group, [&](const CValue& verb) { InputLib_SetMember(f, verb, "__group_inactive", false); });
    } else {
      // A held verb of a switched-off group must not report a release or a
      // press when the group comes back: it is marked held and inactive.
      ForGroupVerbs(f, group, [&](const CValue& verb) {
        InputLib_SetMember(f, verb, "__group_inactive", true);
        InputLib_SetMember(f, verb, "__previous_held", true);
        InputLib_SetMember(f, verb, "__inactive", true);
        InputLib_SetMember(f, verb, "__toggle_state", false);
      });
    }
  }
  if (state.Bool() && f.Arg(2).Bool()) {
    const CValue groups = Var(f.Self(var___global).Get(), var___verb_group_array).Get();
    const int32_t count = groups.Length();
    for (int32_t i = 0; i < count; ++i) {
      const CValue other = groups[i];
      if (other != group) f.Call(qxl_Script___input_class_player__verb_group_active, {other, false, false});
    }
  }
}

INPUT_PLAYER_METHOD(__verb_group_is_active) { f.Return(PlayerDictEntry(f, var___verb_group_state_dict, f.Arg(0))); }

INPUT_PLAYER_METHOD(__verb_ensure) {
  const CValue profileName = f.Arg(0);
  const CValue verb = f.Arg(1);
  if (verb == CValue("")) {
    f.Call(qxl_Script___input_error, {"Verb name cannot be an empty string"});
    return;
  }
  const CValue profile = PlayerDictEntry(f, var___profiles_dict, profileName);
  if (!InputLib_IsStruct(profile)) {
    f.Call(qxl_Script___input_error, {"Profile \"", profileName, "\" does not exist for player ", f.Self(var___index)});
    return;
  }
  if (!InputLib_IsStruct(PlayerDictEntry(f, var___verb_state_dict, verb)))
    f.Call(fn_variable_struct_set, {f.Self(var___verb_state_dict), verb, NewVerbState(f, verb, CValue::Int64(0))});
  if (f.Call(fn_variable_struct_get, {profile, verb}).Kind() != VALUE_ARRAY) {
    CValue alternates = f.Call(fn_array_create, {int32_t(INPUT_MAX_ALTERNATE_BINDINGS)});
    for (int32_t i = 0; i < int32_t(INPUT_MAX_ALTERNATE_BINDINGS); ++i)
      alternates[i] = InputLib_Call(f, &InputLibHooks::bindingEmpty);
    f.Call(fn_variable_struct_set, {profile, verb, alternates});
  }
}

INPUT_PLAYER_METHOD(__add_complex_verb) {
  const CValue verb = f.Arg(0);
  if (InputLib_IsStruct(PlayerDictEntry(f, var___verb_state_dict, verb))) {
    f.Call(qxl_Script___input_error, {"Verb \"", verb, "\" has already been added to player ", f.Self(var___index)});
    return;
  }
  const CValue state = NewVerbState(f, verb, f.Arg(1));
  InputLib_SetMember(f, state, "__analogue", false);
  f.Call(fn_variable_struct_set, {f.Self(var___verb_state_dict), verb, state});
}

INPUT_PLAYER_METHOD(__add_chord_state) {
  const CValue name = f.Arg(0);
  if (InputLib_IsStruct(PlayerDictEntry(f, var___chord_state_dict, name))) {
    f.Call(qxl_Script___input_error,
           {"Chord state with name \"", name, "\" has already been added to player ", f.Self(var___index)});
    return;
  }
  const CValue chord = InputLib_New(f, &InputLibHooks::classChordState, {name, f.Arg(1)});
  f.Call(fn_variable_struct_set, {f.Self(var___chord_state_dict), name, chord});
}

INPUT_PLAYER_METHOD(__verb_set) {
  const CValue state = PlayerDictEntry(f, var___verb_state_dict, f.Arg(0));
  if (!InputLib_IsStruct(state)) return;
  InputLib_SetMember(f, state, "__force_value", f.Arg(1));
  InputLib_SetMember(f, state, "__force_analogue", f.Arg(2));
}

INPUT_PLAYER_METHOD(__verb_set_from_virtual) {
  const CValue verb = f.Arg(0);
  if (verb.Kind() != VALUE_STRING) return;
  const CValue state = PlayerDictEntry(f, var___verb_state_dict, verb);
  if (!InputLib_IsStruct(state)) return;
  CValue current = InputLib_Member(f, state, "__virtual_value");
  if (current.IsUndefined() || IsNullPointer(current)) current = -std::numeric_limits<double>::infinity();
  // Only numbers are ordered here: anything else is never the larger offer.
  const CValue value = f.Arg(2);
  if (!InputLib_IsNumber(value) || !InputLib_IsNumber(current) || !(value > current)) return;
  InputLib_SetMember(f, state, "__virtual_value", value);
  InputLib_SetMember(f, state, "__virtual_raw_value", f.Arg(1));
  InputLib_SetMember(f, state, "__virtual_analogue", f.Arg(3));
}
