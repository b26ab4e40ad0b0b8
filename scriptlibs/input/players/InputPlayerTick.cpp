// A player's frame update: its connection, then (unless it has had its
// last update since losing its sources) the binding scan, the verbs read
// from its sources, the basic verbs and chords ticked, its cursor and its
// vibration.
// Invariant: a player without a connected source gets exactly one more
// full update (which releases every held verb) and then freezes until a
// source connects again; basic verbs tick before chords, so a chord sees
// this frame's basic verbs.
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace {

CValue PlayerVerbState(CScriptFrame& f, const CValue& name) {
  return InputLib_NamedMember(f, f.Self(var___verb_state_dict).Get(), name);
}

void TickVerbState(CScriptFrame& f, const CValue& verbState) {
  InputLib_CallMethod(f, verbState, var___tick, {f.Self(var___verb_group_state_dict), f.Self(var___active)});
}

}  // namespace

INPUT_PLAYER_METHOD(__tick) {
  const CValue state = f.Self(var___global).Get();
  if (f.Self(var___ghost).Get().Bool()) {
    f.Self(var___connected) = true;
    f.Self(var___post_disconnection_tick) = false;
  } else {
    f.Self(var___connected) = false;
    const CValue sources = f.Self(var___source_array).Get();
    for (int32_t i = 0; i < sources.Length(); ++i) {
      if (InputLib_CallMethod(f, sources[i], var___is_connected).Bool()) {
        f.Self(var___connected) = true;
        f.Self(var___post_disconnection_tick) = false;
        break;
      }
    }
  }
  if (f.Self(var___post_disconnection_tick).Get().Bool()) return;

  if (f.Self(var___rebind_state).Get() > 0.0) InputLib_CallMethod(f, f.SelfValue(), var___tick_binding_scan);
  const CValue all = Var(state, var___all_verb_array).Get();
  for (int32_t i = 0; i < all.Length(); ++i) {
    const CValue verbState = PlayerVerbState(f, all[i]);
    if (InputLib_IsStruct(verbState)) InputLib_CallMethod(f, verbState, var___clear);
  }
  f.Call(qxl_Script___input_player_tick_sources, {f.SelfValue()});
  InputLib_CallMethod(f, f.SelfValue(), var___tick_basic_verbs);
  InputLib_CallMethod(f, f.SelfValue(), var___tick_chord_verbs);
  InputLib_CallMethod(f, f.Self(var___cursor).Get(), var___tick);
  InputLib_CallMethod(f, f.SelfValue(), var___tick_vibration);
  if (!f.Self(var___connected).Get().Bool()) f.Self(var___post_disconnection_tick) = true;
}

INPUT_PLAYER_METHOD(__tick_basic_verbs) {
  const CValue verbs = Var(f.Self(var___global).Get(), var___basic_verb_array).Get();
  for (int32_t i = 0; i < verbs.Length(); ++i) {
    const CValue verbState = PlayerVerbState(f, verbs[i]);
    if (InputLib_IsStruct(verbState)) TickVerbState(f, verbState);
  }
}

INPUT_PLAYER_METHOD(__tick_chord_verbs) {
  const CValue chords = Var(f.Self(var___global).Get(), var___chord_verb_array).Get();
  for (int32_t i = 0; i < chords.Length(); ++i) {
    const CValue name = chords[i];
    const CValue chord = InputLib_NamedMember(f, f.Self(var___chord_state_dict).Get(), name);
    const CValue verbState = PlayerVerbState(f, name);
    if (!InputLib_IsStruct(verbState)) continue;
    if (InputLib_CallMember(f, chord, "__evaluate", {f.Self(var___verb_state_dict)}).Bool()) {
      Var(verbState, var___value) = 1;
      Var(verbState, var___raw) = 1;
    }
    TickVerbState(f, verbState);
  }
}

INPUT_PLAYER_METHOD(__color_set) {
  const CValue colour = f.Arg(0);
  const CValue pads = Var(f.Self(var___global).Get(), var___gamepads).Get();
  const CValue sources = f.Self(var___source_array).Get();
  for (int32_t i = 0; i < sources.Length(); ++i) {
    const CValue source = sources[i];
    if (Var(source, var___source).Get() != INPUT_SOURCE_GAMEPAD) continue;
    // A pad not plugged in yet has no record to colour; it takes the
    // colour when its source is added again.
    const CValue pad = InputLib_ElementAt(pads, Var(source, var___gamepad).Get());
    if (InputLib_IsStruct(pad)) InputLib_CallMethod(f, pad, var___color_set, {colour});
  }
  f.Self(var___color) = colour;
}
