// A player's named profiles, which one is current, and the automatic rule
// that picks a profile from the source mode and the player's sources.
// Invariant: every profile made here holds, for every basic verb, an array
// of INPUT_MAX_ALTERNATE_BINDINGS distinct empty bindings; a default
// profile is never removed; the current profile, when there is one, is a
// member of `__profiles_dict`.
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_player_profiles {

// A configured automatic profile name; undefined where none is configured.
CValue AutoName(const char* name) { return name != nullptr ? CValue(name) : CValue(); }

// A direct lookup among this player's own profiles; whether a name is a default one is a separate
// question, answered by `IsDefaultProfile`.
bool HasProfile(CScriptFrame& f, const CValue& name) {
  return f.Call(fn_variable_struct_exists, {f.Self(var___profiles_dict), name}).Bool();
}

// The defaults live in the library's global state, not in the player. While that dictionary is not
// yet a struct, no name counts as a default.
bool IsDefaultProfile(CScriptFrame& f, const CValue& name) {
  const CValue defaults = Var(f.Self(var___global).Get(), var___default_profile_dict).Get();
  return InputLib_IsStruct(defaults) && f.Call(fn_variable_struct_exists, {defaults, name}).Bool();
}

void RaiseMissing(CScriptFrame& f, const CValue& name) {
  f.Call(qxl_Script___input_error, {"Profile \"", name, "\" doesn't exist for player ", f.Self(var___index)});
}

}  // namespace input_player_profiles

// An existing name is an error and keeps its bindings. The new profile is filled completely before
// it is stored, so the dictionary does not hold it half built. It does not become the current
// profile.
INPUT_PLAYER_METHOD(__profile_create) {
  namespace pp = input_player_profiles;
  const CValue name = f.Arg(0);
  if (pp::HasProfile(f, name)) {
    f.Call(qxl_Script___input_error, {"Profile \"", name, "\" already exists for player ", f.Self(var___index)});
    return;
  }
  const CValue profile = CValue::NewStruct();
  const CValue verbs = Var(f.Self(var___global).Get(), var___basic_verb_array).Get();
  const int32_t count = verbs.Length();
  for (int32_t i = 0; i < count; ++i) {
    // The array is made inside the verb loop so that each verb owns its own; one shared array
    // would make an edit to one verb's bindings show up in the others.
    CValue alternates = f.Call(fn_array_create, {int32_t(INPUT_MAX_ALTERNATE_BINDINGS)});
    // The hook is asked once per slot instead of reusing one result, which keeps the slots
    // distinct as the invariant demands.
    for (int32_t a = 0; a < int32_t(INPUT_MAX_ALTERNATE_BINDINGS); ++a)
      alternates[a] = InputLib_Call(f, &InputLibHooks::bindingEmpty);
    f.Call(fn_variable_struct_set, {profile, verbs[i], alternates});
  }
  f.Call(fn_variable_struct_set, {f.Self(var___profiles_dict), name, profile});
}

INPUT_PLAYER_METHOD(__profile_destroy) {
  namespace pp = input_player_profiles;
  const CValue name = f.Arg(0);
  // This test comes before any change, so a refused removal leaves both the dictionary and the
  // current name as they were.
  if (pp::IsDefaultProfile(f, name)) {
    f.Call(qxl_Script___input_error, {"Cannot remove profile \"", name, "\" as it is a default profile"});
    return;
  }
  // The current name is cleared before its profile goes, so it cannot point at a removed entry.
  // The undefined value also triggers the automatic choice below.
  if (f.Self(var___profile_name).Get() == name) f.Self(var___profile_name) = CValue();
  f.Call(fn_variable_struct_remove, {f.Self(var___profiles_dict), name});
  // This also runs when the player had no current profile to begin with. If the rule yields
  // undefined, `__profile_set` only traces a warning and the player stays without a profile; a
  // name the player lacks raises the missing-profile error.
  if (f.Self(var___profile_name).Get().IsUndefined()) {
    const CValue automatic = f.Call(qxl_Script___input_class_player__profile_get_auto);
    f.Call(qxl_Script___input_class_player__profile_set, {automatic});
  }
}

// Undefined counts as existing because `__profile_get` reads it as "the current profile", even
// when no profile is current.
INPUT_PLAYER_METHOD(__profile_exists) {
  const CValue name = f.Arg(0);
  f.Return(name.IsUndefined() || input_player_profiles::HasProfile(f, name));
}

// The names are a struct's member names, so callers should not rely on their order.
INPUT_PLAYER_METHOD(__profile_get_array) {
  f.Return(f.Call(fn_variable_struct_get_names, {f.Self(var___profiles_dict)}));
}

INPUT_PLAYER_METHOD(__profile_set) {
  const CValue name = f.Arg(0);
  const CValue index = f.Self(var___index);
  // Undefined is a warning and not an error, since the automatic rule can legitimately produce it.
  // The current profile is kept.
  if (name.IsUndefined()) {
    f.Call(qxl_Script___input_trace, {"Warning! Failed to set profile for player ", index, " (was ", name, ")"});
    return;
  }
  if (!input_player_profiles::HasProfile(f, name)) {
    input_player_profiles::RaiseMissing(f, name);
    return;
  }
  // Only a real change is traced, so setting the same profile repeatedly does not fill the log.
  if (f.Self(var___profile_name).Get() != name)
    f.Call(qxl_Script___input_trace, {"Setting player ", index, " profile to \"", name, "\""});
  f.Self(var___profile_name) = name;
}

// Resolves an optional name: undefined gives the current profile's name, which may itself be
// undefined, and a known name comes back unchanged.
INPUT_PLAYER_METHOD(__profile_get) {
  const CValue name = f.Arg(0);
  if (name.IsUndefined()) {
    f.Return(f.Self(var___profile_name).Get());
  } else if (input_player_profiles::HasProfile(f, name)) {
    f.Return(name);
  } else {
    input_player_profiles::RaiseMissing(f, name);
  }
}

// The tests run from the broadest case to the narrowest: ghost, multidevice for player 0, no
// source, several sources, then the kind of the single one. The result is only a name;
// `__profile_set` checks that the player has it.
INPUT_PLAYER_METHOD(__profile_get_auto) {
  namespace pp = input_player_profiles;
  if (f.Self(var___ghost).Bool()) return;
  const CValue state = f.Self(var___global).Get();
  if (Var(state, var___source_mode).Get() == INPUT_SOURCE_MODE_MULTIDEVICE && f.Self(var___index).Get() == 0.0) {
    f.Return(pp::AutoName(INPUT_AUTO_PROFILE_FOR_MULTIDEVICE));
    return;
  }
  const CValue sources = f.Self(var___source_array).Get();
  const int32_t count = sources.Length();
  if (count == 0) return;
  // The count decides before the kind is looked at, so a list holding both the keyboard and the
  // mouse gives the mixed profile, not the keyboard one.
  if (count > 1) {
    f.Return(pp::AutoName(INPUT_AUTO_PROFILE_FOR_MIXED));
    return;
  }
  const CValue kind = InputLib_Member(f, sources[0], "__source");
  if (kind == INPUT_SOURCE_KEYBOARD || kind == INPUT_SOURCE_MOUSE) {
    // The mouse's automatic profile is the keyboard's in this build.
    f.Return(pp::AutoName(INPUT_AUTO_PROFILE_FOR_KEYBOARD));
  } else if (kind == INPUT_SOURCE_TOUCH) {
    f.Return(pp::AutoName(INPUT_AUTO_PROFILE_FOR_TOUCH));
  } else if (kind == INPUT_SOURCE_GAMEPAD) {
    f.Return(pp::AutoName(INPUT_AUTO_PROFILE_FOR_GAMEPAD));
  } else {
    f.Call(qxl_Script___input_error, {"Invalid source (", kind, ")"});
  }
}

INPUT_PLAYER_METHOD(__profile_set_auto) {
  const CValue automatic = f.Call(qxl_Script___input_class_player__profile_get_auto);
  // An undefined result is dropped here, so a ghost or a player without sources keeps its profile
  // and no warning is traced.
  if (!automatic.IsUndefined()) f.Call(qxl_Script___input_class_player__profile_set, {automatic});
}

INPUT_PLAYER_METHOD(__profile_ensure) {
  const CValue name = f.Arg(0);
  if (name == CValue("")) {
    f.Call(qxl_Script___input_error, {"Profile name cannot be an empty string"});
    return;
  }
  // A missing member reads as undefined and fails the struct test. An existing profile is left
  // untouched, so repeated calls do not disturb its bindings.
  if (InputLib_IsStruct(f.Call(fn_variable_struct_get, {f.Self(var___profiles_dict), name}))) return;
  // The empty struct is stored first because `__verb_ensure` receives only the profile's name and
  // has to find it through the player.
  f.Call(fn_variable_struct_set, {f.Self(var___profiles_dict), name, CValue::NewStruct()});
  const CValue verbs = Var(f.Self(var___global).Get(), var___basic_verb_array).Get();
  const int32_t count = verbs.Length();
  for (int32_t i = 0; i < count; ++i) InputLib_CallMethod(f, f.SelfValue(), var___verb_ensure, {name, verbs[i]});
}

// Resets one slot at a time through `__binding_reset`, covering each alternate of each basic verb.
// The name is passed on unchecked; `__reset` uses this for default profiles and destroys the
// others.
INPUT_PLAYER_METHOD(__profile_reset_bindings) {
  const CValue name = f.Arg(0);
  const CValue verbs = Var(f.Self(var___global).Get(), var___basic_verb_array).Get();
  const int32_t count = verbs.Length();
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t a = 0; a < int32_t(INPUT_MAX_ALTERNATE_BINDINGS); ++a)
      InputLib_CallMethod(f, f.SelfValue(), var___binding_reset, {name, verbs[i], a});
  }
}
