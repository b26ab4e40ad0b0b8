// The global variables' section of saved games (see GameSave.h): written by
// Variables_SaveGlobals; a load stages it whole, then applies or discards it.
#pragma once

class IBuffer;

void Variables_SaveGlobals(IBuffer* buffer);
// Null when the bytes are not a whole section or belong to another game
// (a different global variable count, reported as a changed save format).
void* Variables_StageGlobals(IBuffer* buffer);
void Variables_ApplyGlobals(void* staged);
void Variables_DiscardGlobals(void* staged);
// Stage and apply in one step: false, with nothing changed, when staging fails.
bool Variables_LoadGlobals(IBuffer* buffer);
