// The player-index check every public function of the library shares.
// Invariant: an index that passes is a whole number from 0 to
// INPUT_MAX_PLAYERS - 1; nothing converts a double to an integer unchecked.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

// 0 for a missing or undefined index; raises "Invalid player index
// provided (" for an index below 0 or one that is no number at all (NaN
// fails both bounds), "Player index too large (" for one of
// INPUT_MAX_PLAYERS or more.
int32_t InputLib_PlayerIndex(CScriptFrame& f, const CValue& index);
