// The Resource group of built-ins. Invariant: its order, and so its
// function ids, live only in ResourceGroup.cpp.
#pragma once

#include <cstddef>

#include "engine/script/BuiltinGroups.h"

// The registration list (192 entries) in its order.
const BuiltinListEntry* ResourceGroup_List(size_t* count);
// Registers the list (installed as the Resource group at static initialisation).
void Resource_RegisterBuiltins();
