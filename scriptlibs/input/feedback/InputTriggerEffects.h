// The feedback part's trigger-effect scripts, callable from its other files.
// Invariant: an effect struct never changes after its constructor ran.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/system/InputHooks.h"

// The member and built-in names the feedback part binds.
#define INPUT_FX_NAME(name) \
  inline CVariableBinding fx_##name { #name }
// Binds a built-in under `fxfn_`, so `is_array` becomes `fxfn_is_array`. The vibration header
// binds the same built-in as `vibfn_is_array`, and the separate prefixes let one file include both
// headers.
#define INPUT_FX_BUILTIN(name) QXL_FUNCTION_NAMED(fxfn_##name, #name)
// The member's own underscores follow the prefix: `__mode` is reached as `fx___mode`, while the
// plain `mode` further down is `fx_mode`. These are two different members, so count the
// underscores when using one.
INPUT_FX_NAME(__apply_ps5);
INPUT_FX_NAME(__mode);
INPUT_FX_NAME(__mode_name);
INPUT_FX_NAME(__params);
INPUT_FX_NAME(__steam_get_state);
INPUT_FX_NAME(__trigger_effect_left);
INPUT_FX_NAME(__trigger_effect_paused);
INPUT_FX_NAME(__trigger_effect_right);
INPUT_FX_NAME(__trigger_effect_set);
INPUT_FX_NAME(_command_array);
INPUT_FX_NAME(_steam_trigger_params);
INPUT_FX_NAME(amplitude);
INPUT_FX_NAME(command);
INPUT_FX_NAME(command_data);
INPUT_FX_NAME(end_position);
INPUT_FX_NAME(frequency);
INPUT_FX_NAME(mode);
INPUT_FX_NAME(position);
INPUT_FX_NAME(start_position);
INPUT_FX_NAME(strength);
INPUT_FX_NAME(trigger_mask);
INPUT_FX_BUILTIN(array_create);
INPUT_FX_BUILTIN(is_array);
INPUT_FX_BUILTIN(is_numeric);
// The four PS5 setters (feedback, off, vibration, weapon) pair by name with the four effect
// classes declared below.
INPUT_FX_BUILTIN(ps5_gamepad_set_trigger_effect_feedback);
INPUT_FX_BUILTIN(ps5_gamepad_set_trigger_effect_off);
INPUT_FX_BUILTIN(ps5_gamepad_set_trigger_effect_vibration);
INPUT_FX_BUILTIN(ps5_gamepad_set_trigger_effect_weapon);
INPUT_FX_BUILTIN(steam_input_get_connected_controllers);
INPUT_FX_BUILTIN(steam_input_set_dualsense_trigger_effect);

// Scripts with leading underscores are the library's internal ones: the effect classes first, then
// the scripts that apply or stop effects and the Steam helpers.
QXL_DECLARE_SCRIPT(__input_class_trigger_effect_off);
QXL_DECLARE_SCRIPT(__input_class_trigger_effect_feedback);
QXL_DECLARE_SCRIPT(__input_class_trigger_effect_weapon);
QXL_DECLARE_SCRIPT(__input_class_trigger_effect_vibration);
QXL_DECLARE_SCRIPT(__input_player_apply_trigger_effects);
QXL_DECLARE_SCRIPT(__input_gamepad_stop_trigger_effects);
QXL_DECLARE_SCRIPT(__input_steam_apply_trigger_effect);
QXL_DECLARE_SCRIPT(__input_steam_handles_changed);
QXL_DECLARE_SCRIPT(__input_steam_type_set);
// From here on the names have no leading underscores; these are the functions game scripts call,
// and renaming one breaks those callers.
QXL_DECLARE_SCRIPT(input_trigger_effect_off);
QXL_DECLARE_SCRIPT(input_trigger_effect_feedback);
QXL_DECLARE_SCRIPT(input_trigger_effect_weapon);
QXL_DECLARE_SCRIPT(input_trigger_effect_vibration);
QXL_DECLARE_SCRIPT(input_trigger_effect_get_state);
QXL_DECLARE_SCRIPT(input_trigger_effect_set_pause);
QXL_DECLARE_SCRIPT(input_trigger_effect_get_pause);
QXL_DECLARE_SCRIPT(input_trigger_effect_set_strength);
QXL_DECLARE_SCRIPT(input_trigger_effect_get_strength);

namespace input_feedback {
// Fills the seam entries the feedback part owns.
void FillHooks(InputLibHooks& hooks);
}  // namespace input_feedback
