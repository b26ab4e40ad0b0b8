// The source assignment functions: set, add, share and clear a player's
// sources, and report them.
// Invariant: a source reaches a player's list only after the source and
// claim checks passed (the -3 of input_source_set aside, which adds the
// library's own records), and an error ends the call with what was done
// before it kept.
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace {

bool SameSource(const CValue& a, const CValue& b) { return a.Obj() != nullptr && a.Obj() == b.Obj(); }

CValue AssignedPlayerAt(const CValue& state, int32_t p) { return Var(state, var___players).Get()[p]; }

// Default applies when the argument is missing or undefined.
CValue SourceArgOr(CScriptFrame& f, int32_t i, const CValue& fallback) {
  return (f.argc <= i || f.Arg(i).IsUndefined()) ? fallback : f.Arg(i);
}

// Raises unless the value is a source record; the pad array has its own message.
void CheckSource(CScriptFrame& f, const CValue& state, const CValue& source) {
  if (input_sources::IsSource(f, state, source)) return;
  const CValue pads = Var(state, var___source_gamepad).Get();
  if (source.Kind() == VALUE_ARRAY && source.v.arr == pads.v.arr) {
    f.Call(qxl_Script___input_error,
           {"Cannot use INPUT_GAMEPAD for a source\nPlease use a specific gamepad e.g. INPUT_GAMEPAD[1]"});
    return;
  }
  f.Call(qxl_Script___input_error, {"Invalid source provided (", source, ")"});
}

// A source that no default profile can drive is refused.
void CheckClaim(CScriptFrame& f, const CValue& state, const CValue& source) {
  const bool keys = Var(state, var___any_keyboard_binding_defined).Bool();
  const bool mouse = Var(state, var___any_mouse_binding_defined).Bool();
  if (SameSource(source, Var(state, var___source_keyboard).Get())) {
    if (!keys && !mouse)
      f.Call(qxl_Script___input_error,
             {"Cannot claim ", source,
              ", no keyboard or mouse bindings have been created in a default profile (see __input_config_verbs())"});
  } else if (SameSource(source, Var(state, var___source_mouse).Get())) {
    if (!mouse)
      f.Call(qxl_Script___input_error,
             {"Cannot claim ", source,
              ", no mouse bindings have been created in a default profile (see __input_config_verbs())"});
  } else if (Var(source, var___source).Get() == INPUT_SOURCE_GAMEPAD) {
    if (!Var(state, var___any_gamepad_binding_defined).Bool())
      f.Call(qxl_Script___input_error,
             {"Cannot claim ", source,
              ", no gamepad bindings have been created in a default profile (see __input_config_verbs())"});
  }
}

// The player's list becomes exactly the source.
void Become(CScriptFrame& f, const CValue& player, const CValue& source, bool autoProfile) {
  InputLib_CallMethod(f, player, var___sources_clear);
  InputLib_CallMethod(f, player, var___source_add, {source});
  if (autoProfile) InputLib_CallMethod(f, player, var___profile_set_auto);
}

}  // namespace

bool input_sources::IsSource(CScriptFrame& f, const CValue& state, const CValue& value) {
  if (!InputLib_IsStruct(value)) return false;
  if (Var(state, var___use_is_instanceof).Bool())
    return f.Call(fn_is_instanceof, {value, InputLib_ConstructorValue(&InputLibHooks::classSource)}).Bool();
  return f.Call(fn_instanceof, {value}) == CValue("__input_class_source");
}

// Arguments: source or -3, player index = 0, auto profile = true, exclusive = true.
QXL_SCRIPT(input_source_set) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_set);
  const CValue source = f.Arg(0);
  const int32_t p = InputLib_PlayerIndex(f, f.Arg(1));
  const bool autoProfile = SourceArgOr(f, 2, true).Bool();
  const bool exclusive = SourceArgOr(f, 3, true).Bool();
  const CValue player = AssignedPlayerAt(state, p);
  if (source.Kind() != VALUE_ARRAY && !InputLib_IsStruct(source) && source == INPUT_ALL) {
    if (exclusive) f.Call(qxl_Script_input_source_clear, {INPUT_ALL});
    if (Var(state, var___keyboard_allowed).Bool())
      InputLib_CallMethod(f, player, var___source_add, {Var(state, var___source_keyboard)});
    if (Var(state, var___mouse_allowed).Bool())
      InputLib_CallMethod(f, player, var___source_add, {Var(state, var___source_mouse)});
    if (Var(state, var___touch_allowed).Bool())
      InputLib_CallMethod(f, player, var___source_add, {Var(state, var___source_touch)});
    if (Var(state, var___gamepad_allowed).Bool()) {
      const CValue pads = Var(state, var___source_gamepad).Get();
      for (int32_t g = 0; g < pads.Length(); ++g) InputLib_CallMethod(f, player, var___source_add, {pads[g]});
    }
    if (autoProfile) InputLib_CallMethod(f, player, var___profile_set_auto);
    return;
  }
  CheckSource(f, state, source);
  CheckClaim(f, state, source);
  if (exclusive) f.Call(qxl_Script___input_source_relinquish, {source});
  Become(f, player, source, autoProfile);
}
INPUT_SCRIPT_FILE(input_source_set) {}

// Arguments: source, player index = 0, exclusive = true.
QXL_SCRIPT(input_source_add) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_add);
  const CValue source = f.Arg(0);
  const int32_t p = InputLib_PlayerIndex(f, f.Arg(1));
  const bool exclusive = SourceArgOr(f, 2, true).Bool();
  CheckSource(f, state, source);
  CheckClaim(f, state, source);
  if (exclusive) f.Call(qxl_Script___input_source_relinquish, {source});
  InputLib_CallMethod(f, AssignedPlayerAt(state, p), var___source_add, {source});
}
INPUT_SCRIPT_FILE(input_source_add) {}

// Arguments: source, array of player indices, auto profile = true, exclusive = true.
QXL_SCRIPT(input_source_share) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_share);
  const CValue source = f.Arg(0);
  const CValue indices = f.Arg(1);
  const bool autoProfile = SourceArgOr(f, 2, true).Bool();
  const bool exclusive = SourceArgOr(f, 3, true).Bool();
  CheckSource(f, state, source);
  CheckClaim(f, state, source);
  if (exclusive) f.Call(qxl_Script___input_source_relinquish, {source});
  const int32_t n = indices.Kind() == VALUE_ARRAY ? indices.Length() : 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t p = InputLib_PlayerIndex(f, indices[i]);
    Become(f, AssignedPlayerAt(state, p), source, autoProfile);
  }
}
INPUT_SCRIPT_FILE(input_source_share) {}

// Argument: player index = 0, or -3 for every player.
QXL_SCRIPT(input_source_clear) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_clear);
  const CValue index = f.Arg(0);
  if (InputLib_IsNumber(index) && index == INPUT_ALL) {
    for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p)
      InputLib_CallMethod(f, AssignedPlayerAt(state, p), var___sources_clear);
    return;
  }
  InputLib_CallMethod(f, AssignedPlayerAt(state, InputLib_PlayerIndex(f, index)), var___sources_clear);
}
INPUT_SCRIPT_FILE(input_source_clear) {}

// Arguments: source (any value: the pad array asks for any pad), player index = 0.
QXL_SCRIPT(input_source_using) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_using);
  const int32_t p = InputLib_PlayerIndex(f, f.Arg(1));
  f.Return(InputLib_CallMethod(f, AssignedPlayerAt(state, p), var___source_contains, {f.Arg(0)}));
}
INPUT_SCRIPT_FILE(input_source_using) {}

// The player's own list, not a copy.
QXL_SCRIPT(input_source_get_array) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_get_array);
  const int32_t p = InputLib_PlayerIndex(f, f.Arg(0));
  f.Return(Var(AssignedPlayerAt(state, p), var___source_array).Get());
}
INPUT_SCRIPT_FILE(input_source_get_array) {}

// True when no player holds the source.
QXL_SCRIPT(input_source_is_available) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_is_available);
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) {
    if (InputLib_CallMethod(f, AssignedPlayerAt(state, p), var___source_contains, {f.Arg(0)}).Bool()) {
      f.Return(false);
      return;
    }
  }
  f.Return(true);
}
INPUT_SCRIPT_FILE(input_source_is_available) {}
