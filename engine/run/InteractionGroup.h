// The interaction built-ins: dialogs, highscores, file dialogs, keyboard
// and mouse, and gestures, registered as one list so their ids never move.
#pragma once

#include <cstddef>

#include "engine/script/BuiltinGroups.h"

// The list in registration order.
const BuiltinListEntry* InteractionGroup_List(size_t* count);
// Registers the list (the group's registration function).
void Function_Interaction_Init();
// Forgets a detached input-method context (tests).
void InteractionGroup_ResetVirtualKeyboard();
