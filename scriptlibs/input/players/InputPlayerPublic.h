// The public functions over one player or all players: active and ghost
// flags, connection queries, disconnect, copy, swap and a trial import.
// Invariant: each checks its player indices before it changes anything.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(input_player_active_get);
QXL_DECLARE_SCRIPT(input_player_active_set);
QXL_DECLARE_SCRIPT(input_player_connected_count);
QXL_DECLARE_SCRIPT(input_player_connected);
QXL_DECLARE_SCRIPT(input_player_disconnect);
QXL_DECLARE_SCRIPT(input_player_ghost_get);
QXL_DECLARE_SCRIPT(input_player_ghost_set);
QXL_DECLARE_SCRIPT(input_player_copy);
QXL_DECLARE_SCRIPT(input_player_swap);
QXL_DECLARE_SCRIPT(input_player_verify);
QXL_DECLARE_SCRIPT(input_players_get_status);
