// Chords: a verb of its own, held while every one of a set of basic verbs
// is held, provided the last of them came on within a set time of the
// first. One definition per chord is shared by the players; each player
// keeps a chord state, a four-state machine over its verbs' `__held` flags:
// 0 idle, 1 collecting, 2 active, 3 broken (until every verb is released).
// Invariant: a chord's name is never a basic verb's nor another chord's;
// `__evaluate` answers true exactly on the frame the state reaches 2 and on
// every frame it stays there; the default player has no chords.
#include <limits>

#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/config/InputConfigVerbBehaviour.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbNames.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

enum ChordPhase { kChordIdle = 0, kChordCollecting = 1, kChordActive = 2, kChordBroken = 3 };

const InputMethodRow kChordStateMethods[] = {
    {&var___evaluate, &qxl_Script___input_class_chord_state__evaluate},
};

// A verb the player lacks counts as not held.
bool ChordVerbHeld(CScriptFrame& f, const CValue& verbStates, const CValue& verb) {
  if (!InputLib_IsStruct(verbStates)) return false;
  const CValue state = f.Call(fn_variable_struct_get, {verbStates, verb});
  return InputLib_IsStruct(state) && Var(state, var___held).Bool();
}

// The first verb whose held flag equals `held`; -1 when none.
int32_t ChordFirstWith(CScriptFrame& f, const CValue& verbStates, const CValue& verbs, bool held) {
  const int32_t count = verbs.Length();
  for (int32_t i = 0; i < count; ++i)
    if (ChordVerbHeld(f, verbStates, verbs[i]) == held) return i;
  return -1;
}

}  // namespace

// Arguments: chord name, maximum time in frames (INPUT_CHORD_DEFAULT_TIME), then the verbs.
QXL_SCRIPT(input_chord_create) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_chord_create);
  const CValue name = f.Arg(0);
  const CValue maxTime = f.Arg(1).IsUndefined() ? CValue(INPUT_CHORD_DEFAULT_TIME) : f.Arg(1);
  if (!InputLib_VerbNameFree(f, global, name)) return;
  CValue verbs = f.Call(fn_array_create, {f.argc > 2 ? f.argc - 2 : 0});
  for (int32_t i = 2; i < f.argc; ++i) verbs[i - 2] = f.Arg(i);
  const CValue definition = f.New(qxl_id___input_class_chord_definition, {name, maxTime, verbs});

  f.Call(fn_variable_struct_set, {Var(global, var___all_verb_dict), name, true});
  f.Call(fn_array_push, {Var(global, var___all_verb_array), name});
  f.Call(fn_variable_struct_set, {Var(global, var___chord_verb_dict), name, definition});
  f.Call(fn_array_push, {Var(global, var___chord_verb_array), name});
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) {
    const CValue player = Var(global, var___players)[p];
    InputLib_CallMethod(f, player, var___add_chord_state, {name, definition});
    InputLib_CallMethod(f, player, var___add_complex_verb, {name, CValue::Int64(1)});
  }
}
INPUT_SCRIPT_FILE(input_chord_create) {}

// Arguments: name, maximum time, verb array; one not passed leaves its field undefined.
QXL_CONSTRUCTOR(__input_class_chord_definition) {
  f.Self(var___name) = f.Arg(0);
  f.Self(var___max_time_between_presses) = f.Arg(1);
  f.Self(var___verb_array) = f.Arg(2);
}
INPUT_SCRIPT_FILE(__input_class_chord_definition) {}

// Arguments: name, chord definition.
QXL_CONSTRUCTOR(__input_class_chord_state) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_chord_state);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___evaluate).Get()))
    InputLib_BindMethods(statics, kChordStateMethods,
                         int32_t(sizeof kChordStateMethods / sizeof kChordStateMethods[0]));
  f.Self(var___name) = f.Arg(0);
  f.Self(var___definition_struct) = f.Arg(1);
  f.Self(var___start_time) = std::numeric_limits<double>::infinity();
  f.Self(var___state) = kChordIdle;
}
INPUT_SCRIPT_FILE(__input_class_chord_state) {}

// Argument: the player's verb states by name. True while the chord counts as held.
QXL_SCRIPT(__input_class_chord_state__evaluate) {
  const CValue verbStates = f.Arg(0);
  const CValue definition = f.Self(var___definition_struct).Get();
  const CValue verbs = InputLib_IsStruct(definition) ? Var(definition, var___verb_array).Get() : CValue();
  const CValue state = f.Self(var___state).Get();
  if (state == double(kChordIdle)) {
    if (ChordFirstWith(f, verbStates, verbs, true) < 0) {
      f.Return(false);
      return;
    }
    // The attempt starts now, and this same frame is judged as collecting.
    f.Self(var___start_time) = f.Call(qxl_Script___input_get_time);
    f.Self(var___state) = kChordCollecting;
    f.Return(f.Call(qxl_Script___input_class_chord_state__evaluate, {verbStates}));
  } else if (state == double(kChordCollecting)) {
    const CValue elapsed = f.Call(qxl_Script___input_get_time) - f.Self(var___start_time).Get();
    const CValue maxTime =
        InputLib_IsStruct(definition) ? Var(definition, var___max_time_between_presses).Get() : CValue();
    // An undefined maximum orders with nothing, so it never times out.
    if (elapsed > maxTime) {
      f.Self(var___state) = kChordBroken;
      f.Return(false);
    } else if (ChordFirstWith(f, verbStates, verbs, false) >= 0) {
      f.Return(false);
    } else {
      f.Self(var___state) = kChordActive;
      f.Return(true);
    }
  } else if (state == double(kChordActive)) {
    if (ChordFirstWith(f, verbStates, verbs, false) >= 0) {
      f.Self(var___state) = kChordBroken;
      f.Return(false);
    } else {
      f.Return(true);
    }
  } else if (state == double(kChordBroken)) {
    if (ChordFirstWith(f, verbStates, verbs, true) < 0) {
      f.Self(var___start_time) = std::numeric_limits<double>::infinity();
      f.Self(var___state) = kChordIdle;
    }
    f.Return(false);
  } else {
    f.Call(qxl_Script___input_error, {"State \"", state, "\" not recognised"});
  }
}
