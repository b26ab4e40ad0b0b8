// The default-profile build of start-up: the game's verb configuration is
// checked, becomes the default player's profiles and the verb lists, and
// every player gets every default profile and basic verb; then every player
// is reset to copies of the defaults. And the reset of all players.
// Invariant: a configuration mistake stops start-up with the library error
// before anything is read out of range; a verb enters the verb lists once,
// at its first occurrence; the strict device check is on only while the
// defaults are being set.
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigCursor.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/config/InputMacros.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

// Turns the verb configuration returned by a start-up hook into library state. Names, lookup
// structs and binding flags go into the shared state struct, while bindings go through the methods
// of the default player. The main script validates the outer struct, builds one profile at a time,
// then runs checks that only trace, fills the gaps for all players and resets them. That order
// matters: the gap filling needs the complete verb list, and the reset needs finished defaults. A
// helper that raises an error returns false, and the script then ends early.
QXL_FUNCTION_NAMED(fn_input_defaults_array_push, "array_push");

namespace input_default_profiles {

void Fail(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_error, pieces); }
void Trace(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_trace, pieces); }

// Tests whether the member exists, not what it holds, so a verb configured as undefined still
// counts as defined.
bool Has(CScriptFrame& f, const CValue& s, const CValue& name) {
  return f.Call(fn_variable_struct_exists, {s, name}).Bool();
}

// A configured name (null: none configured, which nothing warns about).
CValue Named(const char* name) { return name != nullptr ? CValue(name) : CValue(); }

// Keeps array and struct in step: the arrays give an order to loop over, the structs a lookup by
// name. The push does not look for duplicates, so the caller must first check that the verb is
// new.
void AddVerb(CScriptFrame& f, const CValue& s, const CValue& verb) {
  f.Call(fn_input_defaults_array_push, {Var(s, var___basic_verb_array).Get(), verb});
  f.Call(fn_variable_struct_set, {Var(s, var___basic_verb_dict).Get(), verb, true});
  f.Call(fn_input_defaults_array_push, {Var(s, var___all_verb_array).Get(), verb});
  f.Call(fn_variable_struct_set, {Var(s, var___all_verb_dict).Get(), verb, true});
}

// Raises the kind flag of a default binding's source.
void FlagKind(CScriptFrame& f, CValue& s, const CValue& binding) {
  // The binding itself reports its source. Flags are only raised here, so one keyboard binding in
  // any profile is enough to set the keyboard flag, and a source outside these four changes
  // nothing.
  const CValue kind = InputLib_CallMethod(f, binding, var___get_source_type);
  if (kind == INPUT_SOURCE_KEYBOARD) {
    Var(s, var___any_keyboard_binding_defined) = true;
  } else if (kind == INPUT_SOURCE_MOUSE) {
    Var(s, var___any_mouse_binding_defined) = true;
  } else if (kind == INPUT_SOURCE_TOUCH) {
    Var(s, var___any_touch_binding_defined) = true;
  } else if (kind == INPUT_SOURCE_GAMEPAD) {
    Var(s, var___any_gamepad_binding_defined) = true;
  }
}

// One profile of the configuration onto the default player. False when it
// raised.
bool BuildProfile(CScriptFrame& f, CValue& s, const CValue& name, const CValue& definition) {
  const CValue defaults = Var(s, var___default_player).Get();
  // The profile must exist on the default player before verbs are added to it, and each verb
  // before its bindings are set; the calls below keep that order.
  InputLib_CallMethod(f, defaults, var___profile_ensure, {name});
  const CValue verbs = f.Call(fn_variable_struct_get_names, {definition});
  const int32_t verbCount = verbs.Length();
  for (int32_t v = 0; v < verbCount; ++v) {
    const CValue verb = verbs[v];
    // The lists are shared by all profiles. When three profiles define "up", the first one built
    // adds it and the other two find it here.
    if (!Has(f, Var(s, var___basic_verb_dict).Get(), verb)) AddVerb(f, s, verb);
    CValue alternates = f.Call(fn_variable_struct_get, {definition, verb});
    // A lone binding becomes an array of one, so the loop below handles a single form. A verb set
    // to undefined also lands here and ends up with an empty binding in slot 0.
    if (alternates.Kind() != VALUE_ARRAY) {
      CValue single = f.Call(fn_array_create, {1});
      single[0] = alternates;
      alternates = single;
    }
    const int32_t count = alternates.Length();
    // Checked before the verb is touched, so slot k below stays under the maximum. A count equal
    // to the maximum passes: "car_left" on the gamepad has three alternates and needs a maximum of
    // at least 3.
    if (count > int32_t(INPUT_MAX_ALTERNATE_BINDINGS)) {
      Fail(f, {"Verb \"", verb, "\" for default profile \"", name, "\" has too many alternate bindings (", count,
               " versus max ", INPUT_MAX_ALTERNATE_BINDINGS,
               ")\nPlease increase INPUT_MAX_ALTERNATE_BINDINGS if you'd like to use more alternate bindings"});
      return false;
    }
    InputLib_CallMethod(f, defaults, var___verb_ensure, {name, verb});
    for (int32_t k = 0; k < count; ++k) {
      CValue binding = alternates[k];
      // An undefined entry keeps its place: [undefined, b] gives an empty binding in slot 0 and b
      // in slot 1. It raises no kind flag.
      if (binding.IsUndefined()) {
        binding = f.Call(qxl_Script_input_binding_empty);
      } else if (f.Call(qxl_Script_input_value_is_binding, {binding}).Bool()) {
        FlagKind(f, s, binding);
      } else {
        Fail(f, {"Binding for profile \"", name, "\", verb \"", verb, "\", alternate ", k,
                 " is not a binding\nPlease use one of the input_binding_*() functions to create bindings"});
        return false;
      }
      InputLib_CallMethod(f, defaults, var___binding_set, {name, verb, k, binding});
    }
  }
  return true;
}

// Only traces, so start-up continues. A missing keyboard profile is reported twice, once for the
// keyboard and once for the mouse, because both rows share its name.
void WarnMissingProfiles(CScriptFrame& f, const CValue& s) {
  const struct {
    const char* device;
    const char* profile;
  } expected[] = {
      {"keyboard", INPUT_AUTO_PROFILE_FOR_KEYBOARD},
      // The mouse's automatic profile is the keyboard's in this build.
      {"mouse", INPUT_AUTO_PROFILE_FOR_KEYBOARD},
      {"gamepad", INPUT_AUTO_PROFILE_FOR_GAMEPAD},
      {"mixed", INPUT_AUTO_PROFILE_FOR_MIXED},
      {"multidevice", INPUT_AUTO_PROFILE_FOR_MULTIDEVICE},
  };
  const CValue profiles = Var(s, var___profile_dict).Get();
  for (const auto& e : expected) {
    if (e.profile == nullptr || Has(f, profiles, CValue(e.profile))) continue;
    Trace(f, {"Warning! Default profile for ", e.device, " \"", e.profile,
              "\" has not been defined in __input_config_verbs()"});
  }
}

void CheckCursorVerbs(CScriptFrame& f, CValue& s) {
  // Starts true and is lowered by the first missing direction; the loop still goes on, so each
  // missing direction gets its own trace.
  Var(s, var___cursor_verbs_valid) = true;
  const struct {
    const char* direction;
    const char* verb;
  } cursor[] = {{"up", INPUT_CURSOR_VERB_UP},
                {"down", INPUT_CURSOR_VERB_DOWN},
                {"left", INPUT_CURSOR_VERB_LEFT},
                {"right", INPUT_CURSOR_VERB_RIGHT}};
  for (const auto& c : cursor) {
    const CValue verb = Named(c.verb);
    // One profile defining the verb is enough, since the lookup uses the list common to all
    // profiles.
    if (!verb.IsUndefined() && Has(f, Var(s, var___basic_verb_dict).Get(), verb)) continue;
    Trace(f, {"Warning! Default cursor ", c.direction, " verb \"", verb, "\" has not been defined for any profile"});
    Var(s, var___cursor_verbs_valid) = false;
  }
}

// Every player gets every default profile and every basic verb in it; a
// verb a profile does not define gets empty bindings there.
void EnsureEverywhere(CScriptFrame& f, const CValue& s) {
  // Runs after all profiles are built, because a verb first met in the last profile must also
  // reach the earlier ones.
  const CValue names = Var(s, var___profile_array).Get();
  const CValue definitions = Var(s, var___default_profile_dict).Get();
  const CValue defaults = Var(s, var___default_player).Get();
  const CValue players = Var(s, var___players).Get();
  const CValue verbs = Var(s, var___basic_verb_array).Get();
  const int32_t profileCount = names.Length();
  for (int32_t p = 0; p < profileCount; ++p) {
    const CValue name = names[p];
    const CValue definition = f.Call(fn_variable_struct_get, {definitions, name});
    for (int32_t i = 0; i < int32_t(INPUT_MAX_PLAYERS); ++i)
      InputLib_CallMethod(f, players[i], var___profile_ensure, {name});
    const int32_t verbCount = verbs.Length();
    for (int32_t v = 0; v < verbCount; ++v) {
      const CValue verb = verbs[v];
      // With 34 verbs in all, a profile defining 14 of them traces 20 warnings, and one defining 9
      // traces 25. The default player needs only these missing verbs, as building the profile
      // already gave it the others.
      if (!Has(f, definition, verb)) {
        Trace(f,
              {"Warning! Default profile \"", name, "\" does not include a definition for basic verb \"", verb, "\""});
        InputLib_CallMethod(f, defaults, var___verb_ensure, {name, verb});
      }
      for (int32_t i = 0; i < int32_t(INPUT_MAX_PLAYERS); ++i)
        InputLib_CallMethod(f, players[i], var___verb_ensure, {name, verb});
    }
  }
}

}  // namespace input_default_profiles

QXL_SCRIPT(__input_finalize_default_profiles) {
  namespace dp = input_default_profiles;
  CValue s = InputLib_StateOf(f, qxl_id___input_finalize_default_profiles);
  // The local value and the state refer to the same struct, so a touch profile added below is also
  // seen by the later gap filling.
  Var(s, var___default_profile_dict) = InputLib_Call(f, &InputLibHooks::configVerbs);
  CValue definitions = Var(s, var___default_profile_dict).Get();
  if (!InputLib_IsStruct(definitions)) {
    dp::Fail(f, {"__input_config_verbs() must contain a struct (was ", f.Call(fn_typeof, {definitions}),
                 ")\nDocumentation on __input_config_verbs() can be found offline in __input_config_verbs()\nOnline "
                 "documentation can be found at ",
                 INPUT_DOCUMENTATION_ADDRESS});
    return;
  }
  // Tested before the touch profile is added; otherwise an empty configuration would gain one
  // profile and pass.
  if (f.Call(fn_variable_struct_names_count, {definitions}).Real() <= 0) {
    dp::Fail(f, {"__input_config_verbs() must contain at least one profile"});
    return;
  }
  if (Var(s, var___touch_allowed).Bool() && INPUT_AUTO_PROFILE_FOR_TOUCH != nullptr) {
    // With touch allowed, a missing touch profile becomes an empty one.
    const CValue touch = f.Call(fn_variable_struct_get, {definitions, INPUT_AUTO_PROFILE_FOR_TOUCH});
    // Only the forms of "nothing" are replaced. A wrong value such as a number is kept, and the
    // struct check in the loop below refuses it.
    const bool none =
        touch.IsUndefined() || touch.Kind() == VALUE_NULL || (touch.Kind() == VALUE_PTR && touch.v.ptr == nullptr);
    // Must precede the reading of the profile names, or the added profile would never be built. An
    // empty one gets its verbs later, in the gap filling.
    f.Call(fn_variable_struct_set, {definitions, INPUT_AUTO_PROFILE_FOR_TOUCH, none ? CValue::NewStruct() : touch});
  }
  Var(s, var___strict_binding_check) = true;
  Var(s, var___profile_array) = f.Call(fn_variable_struct_get_names, {definitions});
  // Starts empty and receives a profile only once its definition has proved to be a struct.
  Var(s, var___profile_dict) = CValue::NewStruct();

  const CValue names = Var(s, var___profile_array).Get();
  const int32_t profileCount = names.Length();
  for (int32_t p = 0; p < profileCount; ++p) {
    const CValue name = names[p];
    const CValue definition = f.Call(fn_variable_struct_get, {definitions, name});
    if (!InputLib_IsStruct(definition)) {
      dp::Fail(f, {"Profile \"", name, "\" definition must be a struct (was ", f.Call(fn_typeof, {definition}), ")"});
      return;
    }
    f.Call(fn_variable_struct_set, {Var(s, var___profile_dict).Get(), name, definition});
    if (!dp::BuildProfile(f, s, name, definition)) return;
  }

  dp::WarnMissingProfiles(f, s);
  dp::CheckCursorVerbs(f, s);
  dp::EnsureEverywhere(f, s);
  // Runs while the strict check is still on, and after the last change to the default player,
  // whose profiles the players receive.
  f.Call(qxl_Script_input_system_reset);
  Var(s, var___strict_binding_check) = false;
}
INPUT_SCRIPT_FILE(__input_finalize_default_profiles) {}

QXL_SCRIPT(input_system_reset) {
  InputLib_StateOf(f, qxl_id_input_system_reset);
  // Resets each index from 0 to the maximum minus one, without asking whether that player is in
  // use.
  for (int32_t i = 0; i < int32_t(INPUT_MAX_PLAYERS); ++i) f.Call(qxl_Script_input_player_reset, {i});
}
INPUT_SCRIPT_FILE(input_system_reset) {}
