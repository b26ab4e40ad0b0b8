// Who reads which source: the assignment functions, the source modes,
// hot-swapping of player 0, the queries on the players' source lists and
// the activity detection, with the seam entries they fill.
// Invariant: every change to a player's sources goes through the player's
// own source-list methods, so their side effects (scan failure, pad
// colours, the touch owner, the last input time) always follow.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/system/InputHooks.h"

// Assignment.
QXL_DECLARE_SCRIPT(input_source_set);
QXL_DECLARE_SCRIPT(input_source_add);
QXL_DECLARE_SCRIPT(input_source_share);
QXL_DECLARE_SCRIPT(input_source_clear);
QXL_DECLARE_SCRIPT(input_source_using);
QXL_DECLARE_SCRIPT(input_source_get_array);
QXL_DECLARE_SCRIPT(input_source_is_available);
// Modes.
QXL_DECLARE_SCRIPT(input_source_mode_get);
QXL_DECLARE_SCRIPT(input_source_mode_set);
// Hot-swapping.
QXL_DECLARE_SCRIPT(__input_hotswap_tick);
QXL_DECLARE_SCRIPT(__input_hotswap_tick_input);
QXL_DECLARE_SCRIPT(__input_hotswap_axis_delta);
QXL_DECLARE_SCRIPT(input_hotswap_params_get);
QXL_DECLARE_SCRIPT(input_hotswap_params_set);
// Queries.
QXL_DECLARE_SCRIPT(input_player_using_gamepad);
QXL_DECLARE_SCRIPT(input_player_using_keyboard);
QXL_DECLARE_SCRIPT(input_player_using_mouse);
QXL_DECLARE_SCRIPT(input_player_using_touch);
QXL_DECLARE_SCRIPT(input_players_using_source);
// Detection.
QXL_DECLARE_SCRIPT(input_source_detect_input);
QXL_DECLARE_SCRIPT(input_source_detect_new);

// Names only these scripts bind.
QXL_BUILTIN(script_exists);
QXL_BUILTIN(script_execute);
QXL_BUILTIN(is_method);
QXL_BUILTIN(math_get_epsilon);

// The value -3: every player, or every source.
inline constexpr double INPUT_ALL = -3;

namespace input_sources {
// The entries this part fills: the mode setter start-up calls, the
// hot-swap step of the tick, the detection input_any_pressed asks.
void FillHooks(InputLibHooks& hooks);
// True when the value is a source record (by the class test start-up chose).
bool IsSource(CScriptFrame& f, const CValue& state, const CValue& value);
}  // namespace input_sources
