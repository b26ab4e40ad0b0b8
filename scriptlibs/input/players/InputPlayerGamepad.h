// The public functions over a player's gamepads: which gamepad it uses,
// that gamepad's type, the per-player type override, and the profile
// bindings its gamepads cannot produce.
// Invariant: each checks its player index before it reads or changes anything.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(input_player_gamepad_type_override_get);
QXL_DECLARE_SCRIPT(input_player_gamepad_type_override_set);
QXL_DECLARE_SCRIPT(input_player_get_gamepad);
QXL_DECLARE_SCRIPT(input_player_get_gamepad_type);
QXL_DECLARE_SCRIPT(input_player_get_invalid_gamepad_bindings);
