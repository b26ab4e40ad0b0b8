// A player's gamepads: the gamepad it uses (or the one a binding was made
// on), that gamepad's type, the type override the binding icons prefer,
// and the bound slots of a profile that the player's gamepads do not map.
// Invariant: the override plays no part in the two lookups; an unsupported
// override is refused and the previous one kept; the invalid-binding list
// is a new array of new records on every call.
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/players/InputPlayerGamepad.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_player_gamepad {

constexpr const char* kOverrideTypes[] = {
    "xbox one", "xbox 360", "ps5", "ps4", "psx", "switch", "switch joycon left", "switch joycon right", "gamecube",
};

CValue PlayerAt(CScriptFrame& f, const NameBinding& script, int32_t index) {
  return Var(InputLib_StateOf(f, script), var___players).Get()[index];
}

bool Multidevice(CScriptFrame& f, const NameBinding& script) {
  return Var(InputLib_StateOf(f, script), var___source_mode).Get() == INPUT_SOURCE_MODE_MULTIDEVICE;
}

// The gamepad a binding was recorded on (undefined when none), after the
// binding test.
CValue BindingGamepad(CScriptFrame& f, const CValue& binding) {
  if (!InputLib_Call(f, &InputLibHooks::valueIsBinding, {binding}).Bool()) {
    f.Call(qxl_Script___input_error, {"Parameter is not a binding (typeof=", CValue(TypeOf(binding)), ")"});
    return CValue();
  }
  return InputLib_CallMethod(f, binding, var___gamepad_get);
}

}  // namespace input_player_gamepad

namespace ipg = input_player_gamepad;

// Argument: the player index (default 0).
QXL_SCRIPT(input_player_gamepad_type_override_get) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  f.Return(
      Var(ipg::PlayerAt(f, qxl_id_input_player_gamepad_type_override_get, index), var___gamepad_type_override).Get());
}
INPUT_SCRIPT_FILE(input_player_gamepad_type_override_get) {}

// Arguments: the type (undefined removes the override), the player index (default 0).
QXL_SCRIPT(input_player_gamepad_type_override_set) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  const CValue type = f.Arg(0);
  if (!type.IsUndefined()) {
    bool known = false;
    for (const char* name : ipg::kOverrideTypes) known = known || type == CValue(name);
    if (!known) {
      f.Call(qxl_Script___input_error, {"Gamepad type \"", type, "\" not supported"});
      return;
    }
  }
  Var(ipg::PlayerAt(f, qxl_id_input_player_gamepad_type_override_set, index), var___gamepad_type_override) = type;
}
INPUT_SCRIPT_FILE(input_player_gamepad_type_override_set) {}

// Arguments: the player index (default 0), a binding (default undefined),
// consulted only in the multidevice mode, as the type query does: only
// there does a new binding record its gamepad.
QXL_SCRIPT(input_player_get_gamepad) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  const CValue binding = f.Arg(1);
  if (!binding.IsUndefined() && ipg::Multidevice(f, qxl_id_input_player_get_gamepad)) {
    const CValue gamepad = ipg::BindingGamepad(f, binding);
    if (!gamepad.IsUndefined()) {
      f.Return(gamepad);
      return;
    }
  }
  const CValue player = ipg::PlayerAt(f, qxl_id_input_player_get_gamepad, index);
  f.Return(InputLib_CallMethod(f, player, var___source_get_gamepad));
}
INPUT_SCRIPT_FILE(input_player_get_gamepad) {}

// Arguments: the player index (default 0), a binding (default undefined),
// consulted only in the multidevice mode. "unknown" without a gamepad.
QXL_SCRIPT(input_player_get_gamepad_type) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  const CValue binding = f.Arg(1);
  if (!binding.IsUndefined() && ipg::Multidevice(f, qxl_id_input_player_get_gamepad_type)) {
    const CValue gamepad = ipg::BindingGamepad(f, binding);
    if (!gamepad.IsUndefined()) {
      f.Return(InputLib_Call(f, &InputLibHooks::gamepadGetType, {gamepad}));
      return;
    }
  }
  const CValue gamepad = f.Call(qxl_Script_input_player_get_gamepad, {double(index)});
  f.Return(InputLib_Call(f, &InputLibHooks::gamepadGetType, {gamepad}));
}
INPUT_SCRIPT_FILE(input_player_get_gamepad_type) {}

// player.__get_invalid_gamepad_bindings(profile = current): for each source
// in list order, each bound slot of the profile whose value the source's
// gamepad does not map (a source without a gamepad maps nothing).
INPUT_PLAYER_METHOD(__get_invalid_gamepad_bindings) {
  std::vector<CValue> found;
  const CValue name = InputLib_CallMethod(f, f.SelfValue(), var___profile_get, {f.Arg(0)});
  if (name.IsUndefined()) {
    f.Call(qxl_Script___input_trace, {"Warning! Cannot get invalid bindings, profile was <undefined>"});
    f.Return(f.Call(fn_array_create, {0}));
    return;
  }
  const CValue verbs = Var(f.Self(var___global).Get(), var___basic_verb_array).Get();
  const CValue sources = f.Self(var___source_array).Get();
  for (int32_t s = 0; s < sources.Length(); ++s) {
    const CValue profile = f.Call(fn_variable_struct_get, {f.Self(var___profiles_dict), name});
    if (!InputLib_IsStruct(profile)) continue;
    const CValue map = InputLib_Call(f, &InputLibHooks::gamepadGetMap, {Var(sources[s], var___gamepad).Get()});
    for (int32_t v = 0; v < verbs.Length(); ++v) {
      const CValue verb = verbs[v];
      const CValue alternates = f.Call(fn_variable_struct_get, {profile, verb});
      for (int32_t alt = 0; alt < int32_t(INPUT_MAX_ALTERNATE_BINDINGS); ++alt) {
        if (alternates.Kind() != VALUE_ARRAY || alt >= alternates.Length()) break;
        const CValue slot = alternates[alt];
        if (!InputLib_IsStruct(slot)) continue;
        const CValue value = Var(slot, var___value).Get();
        bool mapped = false;
        for (int32_t m = 0; m < map.Length() && !mapped; ++m) mapped = CValue(map[m]) == value;
        if (mapped) continue;
        const CValue entry = CValue::NewStruct();
        InputLib_SetMember(f, entry, "verb", verb);
        InputLib_SetMember(f, entry, "alternate", double(alt));
        InputLib_SetMember(f, entry, "kvg", value);
        found.push_back(entry);
      }
    }
  }
  const CValue result = f.Call(fn_array_create, {int32_t(found.size())});
  for (size_t i = 0; i < found.size(); ++i) f.Call(fn_array_set, {result, int32_t(i), found[i]});
  f.Return(result);
}

// Arguments: the player index (default 0), the profile name (default
// undefined: the current profile).
QXL_SCRIPT(input_player_get_invalid_gamepad_bindings) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  const CValue profile = f.Arg(1);
  if (!profile.IsUndefined() && !InputLib_Call(f, &InputLibHooks::profileExists, {profile, double(index)}).Bool()) {
    f.Call(qxl_Script___input_error, {"Profile name \"", profile, "\" doesn't exist"});
    return;
  }
  const CValue player = ipg::PlayerAt(f, qxl_id_input_player_get_invalid_gamepad_bindings, index);
  f.Return(InputLib_CallMethod(f, player, var___get_invalid_gamepad_bindings, {profile}));
}
INPUT_SCRIPT_FILE(input_player_get_invalid_gamepad_bindings) {}
