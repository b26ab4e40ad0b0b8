// A player's sources: the ordered list of shared source records it reads,
// and the side effects of changing it (a running binding scan fails, pad
// colours and trigger effects follow the pads, the touch virtual buttons
// follow the player that last gained the touch or mouse source).
// Invariant: `__source_array` never holds one record twice, is resized in
// place (callers may hold it), and a removal takes every occurrence.
#include "scriptlibs/input/config/InputConfigMouse.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTickNames.h"

namespace {

// The scan's failure code when the sources change under it.
constexpr int64_t kScanSourcesModified = -11;

CValue SourcesState(CScriptFrame& f) { return f.Self(var___global).Get(); }

// Compares identity, not content: two records with equal fields are different sources. Values
// without an object match nothing, not even each other.
bool SameRecord(const CValue& a, const CValue& b) { return a.Obj() != nullptr && a.Obj() == b.Obj(); }

bool IsGamepadSource(const CValue& source) {
  return InputLib_IsStruct(source) && Var(source, var___source).Get() == INPUT_SOURCE_GAMEPAD;
}

// Touch is not allowed on the desktop, so the touch source stands for the
// mouse there; where touch is allowed the mouse pointer counts as touch.
CValue TouchMouseAlias(const CValue& state, const CValue& source) {
  const CValue touch = Var(state, var___source_touch).Get();
  const CValue mouse = Var(state, var___source_mouse).Get();
  // With touch allowed, mouse becomes touch and touch stays as it is; otherwise touch becomes
  // mouse and mouse stays. Other sources pass through unchanged.
  if (Var(state, var___touch_allowed).Bool()) {
    if (SameRecord(source, mouse)) return touch;
  } else if (SameRecord(source, touch)) {
    return mouse;
  }
  return source;
}

// Touch qualifies on any platform, the mouse only when the configuration lets it press virtual
// buttons.
bool DrivesVirtualButtons(const CValue& state, const CValue& source) {
  return SameRecord(source, Var(state, var___source_touch).Get()) ||
         (INPUT_MOUSE_ALLOW_VIRTUAL_BUTTONS && SameRecord(source, Var(state, var___source_mouse).Get()));
}

// Ownership is a reference to the player record, not an index, so it stays correct when two
// players swap slots.
bool OwnsVirtualButtons(CScriptFrame& f, const CValue& state) {
  return SameRecord(Var(state, var___touch_player).Get(), f.SelfValue());
}

// Gives the pad back in a neutral state, so its next user does not inherit this player's colour or
// trigger effects. It works on the slot stored in the source, so callers pass gamepad sources
// only.
void ReleasePad(CScriptFrame& f, const CValue& source) {
  const CValue slot = Var(source, var___gamepad).Get();
  InputLib_Call(f, &InputLibHooks::gamepadResetColor, {slot});
  InputLib_Call(f, &InputLibHooks::gamepadStopTriggerEffects, {slot});
}

}  // namespace

// Pads and virtual buttons are released while the list still names its sources; emptying it first
// would leave no record of which pads to reset.
INPUT_PLAYER_METHOD(__sources_clear) {
  const CValue state = SourcesState(f);
  const CValue sources = f.Self(var___source_array).Get();
  // Clearing an already empty list changes no source, so a running scan is allowed to go on.
  if (f.Self(var___rebind_state).Get() > 0.0 && sources.Length() > 0)
    InputLib_CallMethod(f, f.SelfValue(), var___binding_scan_failure, {CValue::Int64(kScanSourcesModified)});
  for (int32_t i = 0; i < sources.Length(); ++i) {
    const CValue source = sources[i];
    if (IsGamepadSource(source)) ReleasePad(f, source);
  }
  if (OwnsVirtualButtons(f, state)) InputLib_Call(f, &InputLibHooks::virtualPlayerSet, {CValue()});
  // Resizing keeps the same array, so holders of it see the list become empty.
  f.Call(fn_array_resize, {f.Self(var___source_array), 0});
  f.Self(var___last_input_time) = Var(state, var___current_time).Get();
}

INPUT_PLAYER_METHOD(__source_add) {
  const CValue state = SourcesState(f);
  const CValue source = f.Arg(0);
  const CValue sources = f.Self(var___source_array).Get();
  for (int32_t i = 0; i < sources.Length(); ++i)
    if (SameRecord(sources[i], source)) return;
  if (f.Self(var___rebind_state).Get() > 0.0)
    InputLib_CallMethod(f, f.SelfValue(), var___binding_scan_failure, {CValue::Int64(kScanSourcesModified)});
  // The push must come before the colour and trigger-effect calls below, because `__color_set`
  // walks the source list and would otherwise miss the new pad.
  f.Call(fn_array_push, {f.Self(var___source_array), source});
  f.Self(var___last_input_time) = Var(state, var___current_time).Get();
  // The player's own colour is set again purely to carry it to the newly added pad.
  InputLib_CallMethod(f, f.SelfValue(), var___color_set, {f.Self(var___color)});
  InputLib_Call(f, &InputLibHooks::playerApplyTriggerEffects, {f.Self(var___index)});
  // This takes the virtual buttons over from whichever player held them before.
  if (DrivesVirtualButtons(state, source)) InputLib_Call(f, &InputLibHooks::virtualPlayerSet, {f.SelfValue()});
}

INPUT_PLAYER_METHOD(__source_remove) {
  const CValue state = SourcesState(f);
  // The alias is applied before the search, so on the desktop a request to remove touch removes
  // the mouse.
  const CValue source = TouchMouseAlias(state, f.Arg(0));
  const CValue sources = f.Self(var___source_array).Get();
  const int32_t n = sources.Length();
  int32_t i = 0;
  // After a deletion `i` stays put, as the next record has moved into that place. With [A, S, B]
  // and S removed, the steps look at index 0, 1 and 1 again, which is B. The walk relies on
  // `sources` being the very array that the delete shrinks.
  for (int32_t step = 0; step < n; ++step) {
    if (i >= sources.Length()) break;
    if (!SameRecord(sources[i], source)) {
      ++i;
      continue;
    }
    if (IsGamepadSource(source)) ReleasePad(f, source);
    // Another player may own the virtual buttons by now; only the owner may clear them, or that
    // player would lose its controls.
    if (DrivesVirtualButtons(state, source) && OwnsVirtualButtons(f, state))
      InputLib_Call(f, &InputLibHooks::virtualPlayerSet, {CValue()});
    f.Call(fn_array_delete, {f.Self(var___source_array), i, 1});
  }
}

INPUT_PLAYER_METHOD(__source_contains) {
  const CValue state = SourcesState(f);
  const CValue sources = f.Self(var___source_array).Get();
  const CValue asked = f.Arg(0);
  // The gamepad-source array stands for any gamepad, connected or not.
  if (asked.Kind() == VALUE_ARRAY && asked.v.arr == Var(state, var___source_gamepad).Get().v.arr) {
    for (int32_t i = 0; i < sources.Length(); ++i) {
      if (IsGamepadSource(sources[i])) {
        f.Return(true);
        return;
      }
    }
    f.Return(false);
    return;
  }
  // Aliasing is on unless the second argument is given and false. Where touch is not allowed,
  // asking for touch therefore asks about the mouse; passing false asks about touch itself.
  const bool alias = f.argc < 2 || f.Arg(1).IsUndefined() || f.Arg(1).Bool();
  const CValue source = alias ? TouchMouseAlias(state, asked) : asked;
  for (int32_t i = 0; i < sources.Length(); ++i) {
    // Each source decides equality through its own `__equal_to`, unlike adding and removing, which
    // compare record identity.
    if (InputLib_CallMethod(f, sources[i], var___equal_to, {source}).Bool()) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}

// List order sets the priority: the first source whose slot is connected wins, and -1 means there
// is none.
INPUT_PLAYER_METHOD(__source_get_gamepad) {
  const CValue sources = f.Self(var___source_array).Get();
  for (int32_t i = 0; i < sources.Length(); ++i) {
    const CValue slot = Var(sources[i], var___gamepad).Get();
    if (InputLib_Call(f, &InputLibHooks::gamepadIsConnected, {slot}).Bool()) {
      f.Return(slot);
      return;
    }
  }
  f.Return(-1);
}

// Stops at the first source that reports an input passing the player's ignore and allow filters,
// and returns only whether there was one, not which.
INPUT_PLAYER_METHOD(__sources_any_rebind_allowed_input) {
  const CValue sources = f.Self(var___source_array).Get();
  for (int32_t i = 0; i < sources.Length(); ++i) {
    const CValue found = InputLib_CallMethod(
        f, sources[i], var___scan_for_binding,
        {f.Self(var___index), true, f.Self(var___rebind_ignore_struct), f.Self(var___rebind_allow_struct)});
    if (found.Bool()) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}

// One accepting source is enough, so a player without sources validates nothing.
INPUT_PLAYER_METHOD(__sources_validate_binding) {
  const CValue sources = f.Self(var___source_array).Get();
  for (int32_t i = 0; i < sources.Length(); ++i) {
    if (InputLib_CallMethod(f, sources[i], var___validate_binding, {f.Arg(0)}).Bool()) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}

// Runs the removal on each player slot, so pads and virtual buttons are released by whoever held
// the source. Players without it are unaffected, and the touch and mouse alias applies here too.
QXL_SCRIPT(__input_source_relinquish) {
  const CValue state = InputLib_StateOf(f, qxl_id___input_source_relinquish);
  const CValue players = Var(state, var___players).Get();
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p)
    InputLib_CallMethod(f, players[p], var___source_remove, {f.Arg(0)});
}
INPUT_SCRIPT_FILE(__input_source_relinquish) {}
