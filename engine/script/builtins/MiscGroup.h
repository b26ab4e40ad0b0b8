// The miscellaneous group of built-ins (events, debug output, variables by
// name, the collector, dates, game speed, extension queries). Invariant:
// its order, and so its function ids, live only in MiscGroup.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/BuiltinGroups.h"

// The group's list in its three parts, in registration order: 0 the events,
// 1 the external-library names (left out when the game data forbids
// external calls), 2 everything after them.
const BuiltinListEntry* MiscGroup_List(int32_t part, size_t* count);
// Lets the flex-panel group register itself, then registers the list
// (installed as the Misc group at static initialisation).
void MiscFunctions_Register();
