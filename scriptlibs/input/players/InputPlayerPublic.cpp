// The public functions over one player or all players: active and ghost
// flags, connection queries, disconnect, copy, swap, a trial import and the
// connection-status record.
// Invariant: every index is checked before anything changes; a swap moves
// whole records and renumbers them, so slot n always holds the player
// whose `__index` is n; a trial import always ends with the player as it
// began.
#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayerPublic.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_player_public {

CValue ArgOr(CScriptFrame& f, int32_t i, const CValue& fallback) {
  return f.Arg(i).IsUndefined() ? fallback : f.Arg(i);
}

CValue Players(CScriptFrame& f, const NameBinding& script) {
  return Var(InputLib_StateOf(f, script), var___players).Get();
}

// The index test with a function's own wording: `invalid` and `large` open
// the two messages ("Invalid source player index provided (").
int32_t CheckedIndex(CScriptFrame& f, const CValue& index, const char* invalid, const char* large) {
  const uint32_t kind = index.Kind();
  const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
  if ((number && std::isnan(index.Real())) || index < 0.0) {
    f.Call(qxl_Script___input_error, {invalid, index, ")"});
    return 0;
  }
  if (index >= INPUT_MAX_PLAYERS) {
    f.Call(qxl_Script___input_error, {large, index, " must be less than ", INPUT_MAX_PLAYERS,
                                      ")\nIncrease INPUT_MAX_PLAYERS to support more players"});
    return 0;
  }
  return int32_t(std::trunc(index.Real()));
}

}  // namespace input_player_public

namespace ipp = input_player_public;

// Argument: the player index (default 0).
QXL_SCRIPT(input_player_active_get) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  f.Return(Var(ipp::Players(f, qxl_id_input_player_active_get)[index], var___active).Get());
}
INPUT_SCRIPT_FILE(input_player_active_get) {}

// Arguments: the state, stored as given; the player index (default 0).
QXL_SCRIPT(input_player_active_set) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  Var(ipp::Players(f, qxl_id_input_player_active_set)[index], var___active) = f.Arg(0);
}
INPUT_SCRIPT_FILE(input_player_active_set) {}

// Argument: whether ghosts count (default true).
QXL_SCRIPT(input_player_connected_count) {
  const bool ghosts = ipp::ArgOr(f, 0, true).Bool();
  const CValue players = ipp::Players(f, qxl_id_input_player_connected_count);
  int32_t count = 0;
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) {
    const CValue player = players[p];
    if (Var(player, var___connected).Get().Bool() && (ghosts || !Var(player, var___ghost).Get().Bool())) ++count;
  }
  f.Return(double(count));
}
INPUT_SCRIPT_FILE(input_player_connected_count) {}

// Arguments: the player index (default 0), whether a ghost counts (default true).
QXL_SCRIPT(input_player_connected) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  const CValue player = ipp::Players(f, qxl_id_input_player_connected)[index];
  if (!Var(player, var___connected).Get().Bool()) {
    f.Return(false);
    return;
  }
  f.Return(ipp::ArgOr(f, 1, true).Bool() || !Var(player, var___ghost).Get().Bool());
}
INPUT_SCRIPT_FILE(input_player_connected) {}

// Argument: the player index (default 0, or -3 for every player); the
// source clear checks it.
QXL_SCRIPT(input_player_disconnect) { f.Call(qxl_Script_input_source_clear, {ipp::ArgOr(f, 0, 0.0)}); }
INPUT_SCRIPT_FILE(input_player_disconnect) {}

// Argument: the player index (default 0).
QXL_SCRIPT(input_player_ghost_get) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  f.Return(Var(ipp::Players(f, qxl_id_input_player_ghost_get)[index], var___ghost).Get());
}
INPUT_SCRIPT_FILE(input_player_ghost_get) {}

// Arguments: the state; the player index (default 0, or -3 for every
// player). Only a change acts: a new ghost loses its sources, and leaving
// the ghost state gives none back.
QXL_SCRIPT(input_player_ghost_set) {
  const CValue state = f.Arg(0);
  if (f.Arg(1) == -3.0) {
    for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p)
      f.Call(qxl_Script_input_player_ghost_set, {state, double(p)});
    return;
  }
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  const CValue player = ipp::Players(f, qxl_id_input_player_ghost_set)[index];
  if (Var(player, var___ghost).Get() == state) return;
  Var(player, var___ghost) = state;
  if (state.Bool()) f.Call(qxl_Script_input_source_clear, {double(index)});
}
INPUT_SCRIPT_FILE(input_player_ghost_set) {}

// Arguments: the source index, the destination index. Carries what a
// player export holds; sources and states stay.
QXL_SCRIPT(input_player_copy) {
  const int32_t from =
      ipp::CheckedIndex(f, f.Arg(0), "Invalid source player index provided (", "Source player index too large (");
  const int32_t to = ipp::CheckedIndex(f, f.Arg(1), "Invalid destination player index provided (",
                                       "Destination player index too large (");
  const CValue data = f.Call(qxl_Script_input_player_export, {double(from), false, false});
  f.Call(qxl_Script_input_player_import, {data, double(to)});
}
INPUT_SCRIPT_FILE(input_player_copy) {}

// Arguments: index A, index B. The records move whole; their cursors and
// verb states follow them, as they hold the record, not an index.
QXL_SCRIPT(input_player_swap) {
  const int32_t a = ipp::CheckedIndex(f, f.Arg(0), "Invalid player index A provided (", "Player index A too large (");
  const int32_t b = ipp::CheckedIndex(f, f.Arg(1), "Invalid player index B provided (", "Player index B too large (");
  const CValue players = ipp::Players(f, qxl_id_input_player_swap);
  const CValue recordA = players[a];
  const CValue recordB = players[b];
  Var(recordA, var___index) = double(b);
  Var(recordB, var___index) = double(a);
  f.Call(fn_array_set, {players, double(a), recordB});
  f.Call(fn_array_set, {players, double(b), recordA});
}
INPUT_SCRIPT_FILE(input_player_swap) {}

// Arguments: the data, the player index (default 0). Whether the data
// imports without error; the player is put back from a backup either way.
QXL_SCRIPT(input_player_verify) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  const CValue player = ipp::Players(f, qxl_id_input_player_verify)[index];
  const CValue backup = f.Call(qxl_Script_input_player_export, {double(index), false});
  bool failed = false;
  {
    CTryScope scope;
    try {
      InputLib_CallMethod(f, player, var___import, {f.Arg(0)});
    } catch (ZqrQXLException& e) {
      const CValue error = scope.Caught(e);
      failed = true;
      f.Call(qxl_Script___input_trace, {"input_player_verify() failed with the following error: ", error});
    }
  }
  f.Call(qxl_Script_input_player_import, {backup, double(index)});
  f.Return(!failed);
}
INPUT_SCRIPT_FILE(input_player_verify) {}

// The library's status record itself, refreshed in place every frame.
QXL_SCRIPT(input_players_get_status) {
  f.Return(Var(InputLib_StateOf(f, qxl_id_input_players_get_status), var___players_status).Get());
}
INPUT_SCRIPT_FILE(input_players_get_status) {}
