// One binding of a player's profile, addressed by profile, verb and
// alternate: read (with the fallback profile for a player without one),
// set (with the device rule of the single-device automatic profiles),
// removed and reset to the default player's.
// Invariant: a slot holds either the caller's own record (set), a new empty
// binding (remove) or a copy of the default (reset), never the default
// player's record itself nor the shared empty binding.
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_player_bindings {

bool Named(const CValue& profile, const char* name) { return name != nullptr && profile == CValue(name); }

bool Flag(const CValue& state, const CVariableBinding& name) { return Var(state, name).Bool(); }

// The profile the fallback rule picks for a player without a current one;
// undefined when it picks none.
CValue FallbackProfile(CScriptFrame& f) {
  const CValue state = f.Self(var___global).Get();
  const bool keyboard = Flag(state, var___keyboard_allowed) && Flag(state, var___any_keyboard_binding_defined);
  const bool mouse = Flag(state, var___mouse_allowed) && Flag(state, var___any_mouse_binding_defined);
  const bool gamepad = Flag(state, var___gamepad_allowed) && Flag(state, var___any_gamepad_binding_defined);
  const bool touch = Flag(state, var___touch_allowed);
  const bool desktop = Flag(state, var___on_desktop);
  const bool mobile = Flag(state, var___on_mobile);
  // The mouse's automatic profile is the keyboard's in this build.
  const CValue keyboardProfile =
      INPUT_AUTO_PROFILE_FOR_KEYBOARD != nullptr ? CValue(INPUT_AUTO_PROFILE_FOR_KEYBOARD) : CValue();
  const CValue gamepadProfile =
      INPUT_AUTO_PROFILE_FOR_GAMEPAD != nullptr ? CValue(INPUT_AUTO_PROFILE_FOR_GAMEPAD) : CValue();
  const CValue touchProfile = INPUT_AUTO_PROFILE_FOR_TOUCH != nullptr ? CValue(INPUT_AUTO_PROFILE_FOR_TOUCH) : CValue();
  if constexpr (INPUT_FALLBACK_PROFILE_BEHAVIOR == 0) {
    return CValue();
  } else if constexpr (INPUT_FALLBACK_PROFILE_BEHAVIOR == 1) {
    if (desktop && (keyboard || mouse) && !(Flag(state, var___on_steam_deck) && gamepad)) return keyboardProfile;
    if (mobile && touch) return touchProfile;
    if (gamepad) return gamepadProfile;
    return CValue();
  } else if constexpr (INPUT_FALLBACK_PROFILE_BEHAVIOR == 2) {
    return gamepad ? gamepadProfile : CValue();
  } else if constexpr (INPUT_FALLBACK_PROFILE_BEHAVIOR == 3) {
    const bool connected = gamepad && InputLib_Call(f, &InputLibHooks::gamepadIsAnyConnected).Bool();
    if (desktop) {
      if (connected) return gamepadProfile;
      return keyboard || mouse ? keyboardProfile : CValue();
    }
    if (mobile) {
      if (connected) return gamepadProfile;
      return touch ? touchProfile : CValue();
    }
    return gamepad ? gamepadProfile : CValue();
  } else {
    f.Call(qxl_Script___input_error,
           {"Unhandled INPUT_FALLBACK_PROFILE_BEHAVIOR value (", INPUT_FALLBACK_PROFILE_BEHAVIOR, ")"});
    return CValue();
  }
}

// The verb's alternates in a profile the player has (undefined when the
// profile or the verb is missing).
CValue Alternates(CScriptFrame& f, const CValue& profile, const CValue& verb) {
  const CValue record = f.Call(fn_variable_struct_get, {f.Self(var___profiles_dict), profile});
  if (!InputLib_IsStruct(record)) return CValue();
  return f.Call(fn_variable_struct_get, {record, verb});
}

// Writes the slot as an array write of compiled code does (a verb the
// profile lacks raises the engine's array error).
void Store(CScriptFrame& f, const CValue& profile, const CValue& verb, const CValue& alternate, const CValue& binding) {
  f.Call(fn_array_set, {Alternates(f, profile, verb), alternate, binding});
}

void Refuse(CScriptFrame& f, bool strict, const CValue& text) {
  if (strict) {
    f.Call(qxl_Script___input_error, {text});
  } else {
    f.Call(qxl_Script___input_trace, {CValue("Warning! ") + text});
  }
}

}  // namespace input_player_bindings

bool InputLib_ProfileTakesBinding(CScriptFrame& f, const CValue& profile, const CValue& verb, const CValue& binding,
                                  bool strict) {
  namespace pb = input_player_bindings;
  const bool keyboardProfile = pb::Named(profile, INPUT_AUTO_PROFILE_FOR_KEYBOARD);
  const bool gamepadProfile = pb::Named(profile, INPUT_AUTO_PROFILE_FOR_GAMEPAD);
  const bool touchProfile = pb::Named(profile, INPUT_AUTO_PROFILE_FOR_TOUCH);
  if (!(keyboardProfile || gamepadProfile || touchProfile) || pb::Named(profile, INPUT_AUTO_PROFILE_FOR_MIXED) ||
      pb::Named(profile, INPUT_AUTO_PROFILE_FOR_MULTIDEVICE))
    return true;
  const CValue kind = InputLib_CallMethod(f, binding, var___get_source_type);
  const CValue name = InputLib_Call(f, &InputLibHooks::bindingGetName, {binding});
  const CValue quoted = CValue("\"") + name + CValue("\" not supported for profile \"") + profile + CValue("\"");
  // The mouse's automatic profile is the keyboard's in this build, so the
  // keyboard profile takes both devices' bindings.
  if (kind == INPUT_SOURCE_KEYBOARD) {
    if (keyboardProfile) return true;
    // A key code that is a gamepad constant's was most likely meant as one.
    const CValue constant = InputLib_Call(f, &InputLibHooks::gamepadConstantGetName, {f.Call(fn_ord, {name})});
    if (constant != CValue("unknown")) {
      pb::Refuse(f, strict,
                 CValue("Gamepad constant value ") + f.Call(fn_string, {constant}) +
                     CValue(" cannot be used as keyboard binding for verb ") + f.Call(fn_string, {verb}) +
                     CValue(" in profile ") + profile);
    } else {
      pb::Refuse(f, strict, CValue("Keyboard binding ") + quoted);
    }
    return false;
  }
  if (kind == INPUT_SOURCE_MOUSE) {
    if (keyboardProfile) return true;
    pb::Refuse(f, strict, CValue("Mouse binding ") + quoted);
    return false;
  }
  if (kind == INPUT_SOURCE_TOUCH) {
    if (touchProfile) return true;
    pb::Refuse(f, strict, CValue("Touchscreen binding ") + quoted);
    return false;
  }
  if (kind == INPUT_SOURCE_GAMEPAD) {
    if (gamepadProfile) return true;
    pb::Refuse(f, strict, CValue("Gamepad binding ") + quoted);
    return false;
  }
  return true;
}

INPUT_PLAYER_METHOD(__binding_get) {
  namespace pb = input_player_bindings;
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_player__binding_get);
  if (statics == nullptr) return;
  if (!InputLib_IsStruct(Var(statics, var__empty_binding).Get()))
    Var(statics, var__empty_binding) = InputLib_Call(f, &InputLibHooks::bindingEmpty);
  const CValue empty = Var(statics, var__empty_binding).Get();

  CValue profile = f.Call(qxl_Script___input_class_player__profile_get, {f.Arg(0)});
  if (profile.IsUndefined()) {
    if (!f.Arg(3).Bool()) {
      f.Return(empty);
      return;
    }
    profile = pb::FallbackProfile(f);
    if (profile.IsUndefined()) {
      f.Return(empty);
      return;
    }
    // A fallback the player lacks (its device has bindings but no default
    // profile of that name) has no binding to give.
    if (!f.Call(fn_variable_struct_exists, {f.Self(var___profiles_dict), profile}).Bool()) return;
  }
  const CValue alternates = pb::Alternates(f, profile, f.Arg(1));
  if (alternates.Kind() != VALUE_ARRAY) return;
  f.Return(InputLib_ElementAt(alternates, f.Arg(2)));
}

INPUT_PLAYER_METHOD(__binding_set) {
  const CValue verb = f.Arg(1);
  const CValue binding = f.Arg(3);
  const CValue profile = f.Call(qxl_Script___input_class_player__profile_get, {f.Arg(0)});
  if (profile.IsUndefined()) {
    f.Call(qxl_Script___input_trace, {"Warning! Cannot set binding, profile was <undefined>"});
    return;
  }
  const bool strict = Var(f.Self(var___global).Get(), var___strict_binding_check).Bool();
  if (!InputLib_ProfileTakesBinding(f, profile, verb, binding, strict)) return;
  input_player_bindings::Store(f, profile, verb, f.Arg(2), binding);
  f.Call(qxl_Script___input_trace, {"Binding for profile \"", profile, "\" verb \"", verb, "\" alternate ", f.Arg(2),
                                    " set to \"", InputLib_Call(f, &InputLibHooks::bindingGetName, {binding}), "\""});
}

INPUT_PLAYER_METHOD(__binding_remove) {
  const CValue profile = f.Call(qxl_Script___input_class_player__profile_get, {f.Arg(0)});
  if (profile.IsUndefined()) {
    f.Call(qxl_Script___input_trace, {"Warning! Cannot remove binding, profile was <undefined>"});
    return;
  }
  input_player_bindings::Store(f, profile, f.Arg(1), f.Arg(2), InputLib_Call(f, &InputLibHooks::bindingEmpty));
}

INPUT_PLAYER_METHOD(__binding_reset) {
  const CValue profile = f.Call(qxl_Script___input_class_player__profile_get, {f.Arg(0)});
  if (profile.IsUndefined()) {
    f.Call(qxl_Script___input_trace, {"Warning! Cannot reset binding, profile was <undefined>"});
    return;
  }
  const CValue defaults = Var(Var(f.Self(var___global).Get(), var___default_player).Get(), var___profiles_dict).Get();
  const CValue record = f.Call(fn_variable_struct_get, {defaults, profile});
  if (!InputLib_IsStruct(record)) {
    f.Call(qxl_Script___input_error, {"Profile \"", profile, "\" doesn't exist as a default profile"});
    return;
  }
  const CValue alternates = f.Call(fn_variable_struct_get, {record, f.Arg(1)});
  CValue binding = alternates.Kind() == VALUE_ARRAY ? InputLib_ElementAt(alternates, f.Arg(2)) : CValue();
  if (InputLib_IsStruct(binding)) binding = InputLib_CallMethod(f, binding, var___duplicate);
  input_player_bindings::Store(f, profile, f.Arg(1), f.Arg(2), binding);
}
