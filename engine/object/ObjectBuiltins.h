// The object built-ins of the Resource group and the instance built-ins of
// the Game group. Invariant: each list here gives names their bodies only;
// the groups' orders live with the groups.
#pragma once

#include <cstddef>

#include "engine/script/BuiltinGroups.h"

// The object_* bodies by name.
const BuiltinListEntry* ObjectBuiltins_List(size_t* count);
// The Game group's registration list (98 names) in its order.
const BuiltinListEntry* GameGroup_List(size_t* count);
void Game_RegisterBuiltins();
