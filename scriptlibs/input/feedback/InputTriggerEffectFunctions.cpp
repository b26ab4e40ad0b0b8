// The public trigger-effect functions: four that give one trigger of a
// player a new effect, the phase query, and the player's pause and
// strength with their getters.
// Invariants: the player index is checked before anything is made or sent
// (-3 is tested first, and only by the two setters); an effect is stored
// only by the player's set with its store flag, so one given while paused
// or without a gamepad is lost and the earlier one stays; the strength
// stored is always in [0, 1] and re-sends only when it changed.
#include "engine/value/CoreBuiltins.h"
#include "scriptlibs/input/feedback/InputTriggerEffects.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/players/InputPlayerGamepad.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_trigger_effect_functions {

constexpr int32_t kMaxPlayers = 4;

CValue PlayerAt(CScriptFrame& f, const NameBinding& script, int32_t index) {
  return Var(InputLib_StateOf(f, script), var___players).Get()[index];
}

// Makes the effect and hands it to the player, to be sent and remembered.
void SetEffect(CScriptFrame& f, const NameBinding& script, int32_t indexArg, const NameBinding& effectClass,
               CArgs args) {
  const CValue player = PlayerAt(f, script, InputLib_PlayerIndex(f, f.Arg(indexArg)));
  const CValue effect = f.New(effectClass, args);
  InputLib_CallMethod(f, player, var___trigger_effect_set, {f.Arg(0), effect, true});
}

bool IsTrigger(const CValue& trigger) { return trigger == INPUT_GP_SHOULDERLB || trigger == INPUT_GP_SHOULDERRB; }

}  // namespace input_trigger_effect_functions

namespace tf = input_trigger_effect_functions;

// Arguments: trigger, player index [0].
QXL_SCRIPT(input_trigger_effect_off) {
  tf::SetEffect(f, qxl_id_input_trigger_effect_off, 1, qxl_id___input_class_trigger_effect_off, {});
}
INPUT_SCRIPT_FILE(input_trigger_effect_off) {}

// Arguments: trigger, position, strength, player index [0].
QXL_SCRIPT(input_trigger_effect_feedback) {
  tf::SetEffect(f, qxl_id_input_trigger_effect_feedback, 3, qxl_id___input_class_trigger_effect_feedback,
                {f.Arg(1), f.Arg(2)});
}
INPUT_SCRIPT_FILE(input_trigger_effect_feedback) {}

// Arguments: trigger, start position, end position, strength, player index [0].
QXL_SCRIPT(input_trigger_effect_weapon) {
  tf::SetEffect(f, qxl_id_input_trigger_effect_weapon, 4, qxl_id___input_class_trigger_effect_weapon,
                {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3)});
}
INPUT_SCRIPT_FILE(input_trigger_effect_weapon) {}

// Arguments: trigger, position, amplitude, frequency, player index [0].
QXL_SCRIPT(input_trigger_effect_vibration) {
  tf::SetEffect(f, qxl_id_input_trigger_effect_vibration, 4, qxl_id___input_class_trigger_effect_vibration,
                {f.Arg(1), f.Arg(2), f.Arg(3)});
}
INPUT_SCRIPT_FILE(input_trigger_effect_vibration) {}

// Arguments: trigger, player index [0]. Undefined without a gamepad, -1
// while paused or refused by the device, 0 with nothing stored, otherwise
// the stored effect's phase from the trigger's reading.
QXL_SCRIPT(input_trigger_effect_get_state) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  const CValue trigger = f.Arg(0);
  if (!tf::IsTrigger(trigger)) {
    f.Call(qxl_Script___input_error, {"Value ", trigger, " not a gamepad trigger"});
    return;
  }
  const CValue player = tf::PlayerAt(f, qxl_id_input_trigger_effect_get_state, index);
  const CValue slot = f.Call(qxl_Script_input_player_get_gamepad, {index, CValue()});
  if (slot < 0.0) return;
  if (Var(player, var___trigger_effect_paused).Get().Bool()) {
    f.Return(CValue::Int64(-1));
    return;
  }
  const bool left = trigger == INPUT_GP_SHOULDERLB;
  if (Var(player, left ? var___trigger_intercepted_left : var___trigger_intercepted_right).Get().Bool()) {
    f.Return(CValue::Int64(-1));
    return;
  }
  const CValue effect = Var(player, left ? var___trigger_effect_left : var___trigger_effect_right).Get();
  if (!InputLib_IsStruct(effect)) {
    f.Return(CValue::Int64(0));
    return;
  }
  f.Return(InputLib_CallMethod(f, effect, fx___steam_get_state, {slot, trigger}));
}
INPUT_SCRIPT_FILE(input_trigger_effect_get_state) {}

// Arguments: the state, stored as passed; the player index [0], or -3 for
// every player. Every call acts, also when the flag does not change.
QXL_SCRIPT(input_trigger_effect_set_pause) {
  const CValue state = f.Arg(0);
  if (f.Arg(1) == -3.0) {
    for (int32_t i = 0; i < tf::kMaxPlayers; ++i) f.Call(qxl_Script_input_trigger_effect_set_pause, {state, i});
    return;
  }
  const CValue player = tf::PlayerAt(f, qxl_id_input_trigger_effect_set_pause, InputLib_PlayerIndex(f, f.Arg(1)));
  InputLib_CallMethod(f, player, var___trigger_effect_pause, {state});
}
INPUT_SCRIPT_FILE(input_trigger_effect_set_pause) {}

// Argument: the player index [0].
QXL_SCRIPT(input_trigger_effect_get_pause) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  f.Return(Var(tf::PlayerAt(f, qxl_id_input_trigger_effect_get_pause, index), var___trigger_effect_paused).Get());
}
INPUT_SCRIPT_FILE(input_trigger_effect_get_pause) {}

// Arguments: the strength, clamped to [0, 1]; the player index [0], or -3
// for every player. Only a change re-sends the player's effects.
QXL_SCRIPT(input_trigger_effect_set_strength) {
  const CValue strength = f.Arg(0);
  if (f.Arg(1) == -3.0) {
    for (int32_t i = 0; i < tf::kMaxPlayers; ++i) f.Call(qxl_Script_input_trigger_effect_set_strength, {strength, i});
    return;
  }
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  const CValue player = tf::PlayerAt(f, qxl_id_input_trigger_effect_set_strength, index);
  const CValue clamped = Math_Clamp(strength.Real(), 0, 1);
  if (Var(player, var___trigger_effect_strength).Get() == clamped) return;
  Var(player, var___trigger_effect_strength) = clamped;
  f.Call(qxl_Script___input_player_apply_trigger_effects, {index});
}
INPUT_SCRIPT_FILE(input_trigger_effect_set_strength) {}

// Argument: the player index [0].
QXL_SCRIPT(input_trigger_effect_get_strength) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  f.Return(Var(tf::PlayerAt(f, qxl_id_input_trigger_effect_get_strength, index), var___trigger_effect_strength).Get());
}
INPUT_SCRIPT_FILE(input_trigger_effect_get_strength) {}
