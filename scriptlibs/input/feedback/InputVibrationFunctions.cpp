// The public rumble functions: four that start a vibration event on a
// player, and the player's pause, strength and stop.
// Invariants: the player index is checked before anything is made or
// changed; every event is made from arguments brought into range
// (strength and sustain level 0 to 1, pan -1 to 1, times and repeats at
// least 0); the strength stored is always in [0, 1].
#include "engine/value/CoreBuiltins.h"
#include "scriptlibs/input/feedback/InputVibration.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_vibration_functions {

constexpr int32_t kMaxPlayers = 4;

// The checked player; the state is the function's own static.
CValue Player(CScriptFrame& f, const NameBinding& script, int32_t indexArg) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(indexArg));
  return Var(InputLib_StateOf(f, script), var___players).Get()[index];
}

CValue Force(CScriptFrame& f, int32_t arg) { return f.Arg(arg).IsUndefined() ? CValue(false) : f.Arg(arg); }
CValue Unit(CScriptFrame& f, int32_t arg) { return Math_Clamp(f.Arg(arg).Real(), 0, 1); }
CValue Pan(CScriptFrame& f, int32_t arg) { return Math_Clamp(f.Arg(arg).Real(), -1, 1); }
CValue AtLeastZero(CScriptFrame& f, int32_t arg) { return f.Call(vibfn_max, {f.Arg(arg), 0}); }

void Add(CScriptFrame& f, const CValue& player, const CValue& event) {
  InputLib_CallMethod(f, player, var___vibration_add_event, {event});
}

}  // namespace input_vibration_functions

namespace vf = input_vibration_functions;

// Arguments: strength, pan, duration, player index [0], force [false].
QXL_SCRIPT(input_vibrate_constant) {
  const CValue player = vf::Player(f, qxl_id_input_vibrate_constant, 3);
  const CValue strength = vf::Unit(f, 0);
  const CValue pan = vf::Pan(f, 1);
  const CValue duration = vf::AtLeastZero(f, 2);
  vf::Add(f, player, f.New(qxl_id___input_class_vibration_constant, {strength, pan, duration, vf::Force(f, 4)}));
}
INPUT_SCRIPT_FILE(input_vibrate_constant) {}

// Arguments: strength, pan, repeats, duration, player index [0], force [false].
QXL_SCRIPT(input_vibrate_pulse) {
  const CValue player = vf::Player(f, qxl_id_input_vibrate_pulse, 4);
  const CValue strength = vf::Unit(f, 0);
  const CValue pan = vf::Pan(f, 1);
  const CValue repeats = vf::AtLeastZero(f, 2);
  const CValue duration = vf::AtLeastZero(f, 3);
  vf::Add(f, player, f.New(qxl_id___input_class_vibration_pulse, {strength, pan, repeats, duration, vf::Force(f, 5)}));
}
INPUT_SCRIPT_FILE(input_vibrate_pulse) {}

// Arguments: strength, curve (asset index or struct), pan, duration, player index [0], force [false].
QXL_SCRIPT(input_vibrate_curve) {
  const CValue player = vf::Player(f, qxl_id_input_vibrate_curve, 4);
  const CValue strength = vf::Unit(f, 0);
  const CValue curve = f.Arg(1);
  if (!f.Call(vibfn_animcurve_exists, {curve}).Bool()) {
    f.Call(qxl_Script___input_error, {"Animation curve doesn't exist (", curve, ")"});
    return;
  }
  const CValue pan = vf::Pan(f, 2);
  const CValue duration = vf::AtLeastZero(f, 3);
  // The event keeps the curve struct, so it never looks the asset up again.
  const CValue curveStruct = f.Call(vibfn_animcurve_get, {curve});
  vf::Add(f, player,
          f.New(qxl_id___input_class_vibration_curve, {strength, curveStruct, pan, duration, vf::Force(f, 5)}));
}
INPUT_SCRIPT_FILE(input_vibrate_curve) {}

// Arguments: strength, sustain level, pan, attack, decay, sustain, release,
// player index [0], force [false].
QXL_SCRIPT(input_vibrate_adsr) {
  const CValue player = vf::Player(f, qxl_id_input_vibrate_adsr, 7);
  const CValue strength = vf::Unit(f, 0);
  const CValue sustainLevel = vf::Unit(f, 1);
  const CValue pan = vf::Pan(f, 2);
  const CValue attack = vf::AtLeastZero(f, 3);
  const CValue decay = vf::AtLeastZero(f, 4);
  const CValue sustain = vf::AtLeastZero(f, 5);
  const CValue release = vf::AtLeastZero(f, 6);
  vf::Add(f, player,
          f.New(qxl_id___input_class_vibration_adsr,
                {strength, sustainLevel, pan, attack, decay, sustain, release, vf::Force(f, 8)}));
}
INPUT_SCRIPT_FILE(input_vibrate_adsr) {}

// Arguments: the state, stored as passed; the player index [0], or -3 for every player.
QXL_SCRIPT(input_vibrate_set_pause) {
  const CValue state = f.Arg(0);
  if (f.Arg(1) == -3.0) {
    for (int32_t i = 0; i < vf::kMaxPlayers; ++i) f.Call(qxl_Script_input_vibrate_set_pause, {state, i});
    return;
  }
  Var(vf::Player(f, qxl_id_input_vibrate_set_pause, 1), var___vibration_paused) = state;
}
INPUT_SCRIPT_FILE(input_vibrate_set_pause) {}

// Argument: the player index [0].
QXL_SCRIPT(input_vibrate_get_pause) {
  f.Return(Var(vf::Player(f, qxl_id_input_vibrate_get_pause, 0), var___vibration_paused).Get());
}
INPUT_SCRIPT_FILE(input_vibrate_get_pause) {}

// Arguments: the strength, clamped to [0, 1]; the player index [0].
QXL_SCRIPT(input_vibrate_set_strength) {
  const CValue player = vf::Player(f, qxl_id_input_vibrate_set_strength, 1);
  Var(player, var___vibration_strength) = vf::Unit(f, 0);
}
INPUT_SCRIPT_FILE(input_vibrate_set_strength) {}

// Argument: the player index [0].
QXL_SCRIPT(input_vibrate_get_strength) {
  f.Return(Var(vf::Player(f, qxl_id_input_vibrate_get_strength, 0), var___vibration_strength).Get());
}
INPUT_SCRIPT_FILE(input_vibrate_get_strength) {}

// Argument: the player index [0]. Forced events go too; the next update sends zeros.
QXL_SCRIPT(input_vibrate_stop) {
  const CValue player = vf::Player(f, qxl_id_input_vibrate_stop, 0);
  f.Call(vibfn_array_resize, {Var(player, var___vibration_event_array).Get(), 0});
}
INPUT_SCRIPT_FILE(input_vibrate_stop) {}
