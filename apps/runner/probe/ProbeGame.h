// The probe game's data file, written for the program it is linked into.
// Variants: "" (frames only), "end" (step 3 ends the game with code 3),
// "end_twice" (as "end", and the game-end script calls game_end again),
// "goto" (the first room's creation code goes to the second room),
// "restart" (step 2 restarts the game), "persist" (the object is persistent
// and step 2 goes to the second room), "corrupt" (a damaged file), "draw"
// (art, a tile layer, a backdrop and a scaled view; the Draw events draw a
// scene, save the screen at steps 1, 10 and 60 and a tone plays at step 5).
#pragma once

#include <cstdint>

bool ProbeGame_Write(const char* path, const char* variant);

// The steps run so far, and whether the "draw" game saves its screen at a step.
int32_t ProbeGame_Step();
bool ProbeGame_SavesAt(int32_t step);

// Buffer swaps of the desktop window so far (0 without one).
int64_t ProbeWindow_Swaps();
