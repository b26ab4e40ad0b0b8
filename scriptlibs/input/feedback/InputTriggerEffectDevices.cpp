// Trigger effects on devices: the player re-apply, the gamepad stop, the
// Steam Input command and the Steam controller bookkeeping.
// Invariants: sending never changes an effect or a player's stored state; a
// stop sends "off" to both triggers and forgets nothing; the Steam command
// is refused (false, no call) under Wine, without a numeric handle or
// without a struct effect.
#include <string>

#include "engine/value/ObjectBase.h"
#include "scriptlibs/input/feedback/InputTriggerEffects.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_trigger_effect_devices {

// Bounds both the -3 loop and the index check below, so the loop cannot produce an index that the
// check refuses.
constexpr int32_t kMaxPlayers = 4;

CValue State(CScriptFrame& f) { return f.Call(qxl_Script___input_global); }
bool IsHandle(CScriptFrame& f, const CValue& v) { return f.Call(fxfn_is_numeric, {v}).Bool(); }
// Gives the text form used for struct member names, so a mode of 2 is looked up as "2".
std::string Text(CScriptFrame& f, const CValue& v) { return f.Call(fn_string, {v}).Text(); }

// The parameter struct sent: the effect's parameters, strength and amplitude scaled.
CValue SentParams(CScriptFrame& f, const CValue& params, const CValue& factor) {
  // A separate struct takes the scaled values, because `params` belongs to the effect and scaling
  // it in place would compound with each send.
  const CValue sent = CValue::NewStruct();
  const CValue names = f.Call(fn_variable_struct_get_names, {params});
  for (int32_t i = 0; i < names.Length(); ++i) {
    const CValue name = names[i];
    CValue value = f.Call(fn_variable_struct_get, {params, name});
    const std::string text = name.Text();
    // With a factor of 0.5, a strength of 4 is sent as 2 while a position of 5 stays 5. An
    // undefined value is copied across without being multiplied.
    if ((text == "amplitude" || text == "strength") && !value.IsUndefined()) value = value * factor;
    f.Call(fn_variable_struct_set, {sent, name, value});
  }
  return sent;
}

}  // namespace input_trigger_effect_devices

namespace td = input_trigger_effect_devices;

// Argument: player index, or -3 for every player.
QXL_SCRIPT(__input_player_apply_trigger_effects) {
  const CValue state = td::State(f);
  const CValue index = f.Arg(0);
  // Has to come before the negative check, which would otherwise refuse -3 as an invalid index.
  if (index == -3) {
    // Calls itself once per index, so the pause check is made for each player separately.
    for (int32_t i = 0; i < td::kMaxPlayers; ++i) f.Call(qxl_Script___input_player_apply_trigger_effects, {i});
    return;
  }
  if (index < 0) {
    f.Call(qxl_Script___input_error, {"Invalid player index provided (", index, ")"});
    return;
  }
  if (index >= td::kMaxPlayers) {
    f.Call(qxl_Script___input_error, {"Player index too large (", index, " must be less than ", td::kMaxPlayers,
                                      ")\nIncrease INPUT_MAX_PLAYERS to support more players"});
    return;
  }
  // The index is cut to a whole number after the range check, so 1.5 addresses player 1.
  const CValue player = Var(state, var___players).Get()[int32_t(index.Real())];
  // Nothing is sent while paused; the stored effects stay in place for a later call.
  if (Var(player, fx___trigger_effect_paused).Get().Bool()) return;
  // The last argument is the store flag, true when `SetEffect` hands over a new effect. It is
  // false here because the effect comes from the player's own stored state and only needs sending
  // again.
  InputLib_CallMember(f, player, "__trigger_effect_set",
                      {INPUT_GP_SHOULDERLB, Var(player, fx___trigger_effect_left).Get(), false});
  InputLib_CallMember(f, player, "__trigger_effect_set",
                      {INPUT_GP_SHOULDERRB, Var(player, fx___trigger_effect_right).Get(), false});
}

// Argument: gamepad slot, or -3 for every slot.
QXL_SCRIPT(__input_gamepad_stop_trigger_effects) {
  const CValue state = td::State(f);
  const CValue slot = f.Arg(0);
  const CValue gamepads = Var(state, var___gamepads).Get();
  if (slot == -3) {
    for (int32_t i = 0; i < gamepads.Length(); ++i) f.Call(qxl_Script___input_gamepad_stop_trigger_effects, {i});
    return;
  }
  // Any other negative slot is ignored without an error, unlike a negative player index above.
  if (slot < 0) return;
  const CValue pad = gamepads[int32_t(slot.Real())];
  if (!InputLib_IsStruct(pad)) return;
  // Goes straight to the gamepad and leaves the player's stored effects alone, so
  // `__input_player_apply_trigger_effects` can bring them back afterwards. The factor of 0 has no
  // strength to scale in an "off" effect.
  InputLib_CallMember(f, pad, "__trigger_effect_apply",
                      {INPUT_GP_SHOULDERLB, f.New(qxl_id___input_class_trigger_effect_off), 0});
  InputLib_CallMember(f, pad, "__trigger_effect_apply",
                      {INPUT_GP_SHOULDERRB, f.New(qxl_id___input_class_trigger_effect_off), 0});
}

// Arguments: controller handle, effect, command index (0 left, 1 right), strength factor.
QXL_SCRIPT(__input_steam_apply_trigger_effect) {
  const CValue state = td::State(f);
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_steam_apply_trigger_effect);
  if (statics == nullptr) return;
  // The command struct and its two-entry array are made on the first call and reused, so whatever
  // a call does not overwrite carries over from the one before.
  if (InputLib_Unset(Var(statics, fx__steam_trigger_params).Get())) {
    Var(statics, fx__steam_trigger_params) = CValue::NewStruct();
    CValue commands = f.Call(fxfn_array_create, {2});
    commands[0] = CValue::NewStruct();
    commands[1] = CValue::NewStruct();
    Var(statics, fx__command_array) = commands;
  }
  const CValue handle = f.Arg(0);
  const CValue effect = f.Arg(1);
  if (Var(state, var___on_wine).Get().Bool() || !td::IsHandle(f, handle) || !InputLib_IsStruct(effect)) {
    f.Return(false);
    return;
  }
  const CValue params = Var(effect, fx___params).Get();
  if (!InputLib_IsStruct(params)) {
    f.Return(false);
    return;
  }
  const CValue index = f.Arg(2);
  const CValue commands = Var(statics, fx__command_array).Get();
  // Both entries get empty data on each call, otherwise a "weapon_param" from an earlier effect
  // would remain beside a new "feedback_param".
  for (int32_t i = 0; i < 2; ++i) Var(commands[i], fx_command_data) = CValue::NewStruct();
  const int32_t addressed = index == 1 ? 1 : 0;
  // The member name follows the effect's mode name: "vibration" gives "vibration_param".
  const std::string member = td::Text(f, Var(effect, fx___mode_name).Get()) + "_param";
  f.Call(fn_variable_struct_set,
         {Var(commands[addressed], fx_command_data).Get(), member.c_str(), td::SentParams(f, params, f.Arg(3))});
  // Both modes are reset before the addressed one is set, so the other trigger's entry does not
  // keep the mode of an earlier call.
  Var(commands[0], fx_mode) = 0;
  Var(commands[1], fx_mode) = 0;
  const std::string mode = td::Text(f, Var(effect, fx___mode).Get());
  // The class's mode number is not sent itself; its text form is the key under which the library
  // state holds Steam's own value.
  Var(commands[addressed], fx_mode) =
      f.Call(fn_variable_struct_get, {Var(state, var___steam_trigger_mode).Get(), mode.c_str()});
  const CValue command = Var(statics, fx__steam_trigger_params).Get();
  Var(command, fx_command) = commands;
  // The mask has one bit per trigger, 1 for left and 2 for right, so a command for one trigger
  // does not address the other.
  if (index == 0) Var(command, fx_trigger_mask) = 1;
  if (index == 1) Var(command, fx_trigger_mask) = 2;
  f.Return(InputLib_CallPlatform(f, fxfn_steam_input_set_dualsense_trigger_effect, {handle, command}));
}

// True when Steam's controller list or a bound slot's handle changed since the last frame.
QXL_SCRIPT(__input_steam_handles_changed) {
  const CValue state = td::State(f);
  // A result that is not an array counts as no change.
  const CValue handles = InputLib_CallPlatform(f, fxfn_steam_input_get_connected_controllers);
  if (!f.Call(fxfn_is_array, {handles}).Bool()) {
    f.Return(false);
    return;
  }
  const CValue previous = Var(state, var___steam_handles).Get();
  // Comparing lengths first also keeps the loop below from reading past the end of the previous
  // list.
  if (handles.Length() != previous.Length()) {
    f.Return(true);
    return;
  }
  for (int32_t i = 0; i < handles.Length(); ++i) {
    // Compared position by position, so the same controllers in a different order count as a
    // change.
    if (handles[i] != previous[i]) {
      f.Return(true);
      return;
    }
  }
  // The list can be the same while Steam has moved a controller to another gamepad index, so each
  // slot's remembered index is checked against the current one. Nothing is updated here: the
  // answer stays true until the remembered handles and indices are refreshed elsewhere.
  const CValue gamepads = Var(state, var___gamepads).Get();
  for (int32_t i = 0; i < gamepads.Length(); ++i) {
    const CValue pad = gamepads[i];
    if (!InputLib_IsStruct(pad)) continue;
    const CValue handle = Var(pad, pad___steam_handle).Get();
    // A gamepad without a Steam handle has no index to compare.
    if (handle.IsUndefined()) continue;
    if (Var(pad, pad___steam_handle_index).Get() !=
        InputLib_CallPlatform(f, padfn_steam_input_get_gamepad_index_for_controller, {handle})) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}

// Arguments: Steam input type, raw type, description.
QXL_SCRIPT(__input_steam_type_set) {
  const CValue state = td::State(f);
  const std::string type = td::Text(f, f.Arg(0));
  // Both tables use the same text key, and setting a type again replaces its raw type and its
  // description.
  f.Call(fn_variable_struct_set, {Var(state, var___steam_type_to_raw).Get(), type.c_str(), f.Arg(1)});
  f.Call(fn_variable_struct_set, {Var(state, var___steam_type_to_name).Get(), type.c_str(), f.Arg(2)});
}

// Fills only the five members this part provides and leaves the rest of `hooks` untouched. Code
// that calls through these hooks depends on this having run first.
void input_feedback::FillHooks(InputLibHooks& hooks) {
  hooks.steamApplyTriggerEffect = &qxl_Script___input_steam_apply_trigger_effect;
  hooks.steamTypeSet = &qxl_Script___input_steam_type_set;
  hooks.gamepadStopTriggerEffects = &qxl_Script___input_gamepad_stop_trigger_effects;
  hooks.playerApplyTriggerEffects = &qxl_Script___input_player_apply_trigger_effects;
  hooks.steamHandlesChanged = &qxl_Script___input_steam_handles_changed;
}
