// Handing an address to the desktop's opener. Invariant: the address is one
// argument of a spawned program (never text for a shell), so nothing in it
// can run as a command; tests replace the opener to record instead.
#pragma once

// 1 when the opener was started, 0 when it could not be.
int Platform_OpenUrl(const char* address);

// Tests: the opener to call instead of spawning one (null: spawn again).
extern int (*Platform_OpenUrlOverride)(const char* address);
