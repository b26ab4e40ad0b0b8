// The gamepad built-in group and the mapping sources it loads.
#pragma once

// Registers the group in its order, then loads the mapping sources.
void Gamepad_RegisterBuiltins();
// Built-in list, then "gamecontrollerdb.txt", then SDL_GAMECONTROLLERCONFIG.
void Gamepad_LoadMappingSources();
// Whether the controller library started; without it the value built-ins
// print one warning per run.
void Gamepad_SetSupported(bool supported);
