// The probe game's data file, written for the program it is linked into.
// Variants: "" (frames only), "end" (step 3 ends the game with code 3),
// "end_twice" (as "end", and the game-end script calls game_end again),
// "goto" (the first room's creation code goes to the second room),
// "restart" (step 2 restarts the game), "persist" (the object is persistent
// and step 2 goes to the second room), "corrupt" (a damaged file).
#pragma once

bool ProbeGame_Write(const char* path, const char* variant);
