// Handing an address to the desktop's opener. Invariant: the address is one
// argument of a spawned program (never text for a shell), so nothing in it
// can run as a command; tests replace the opener to record instead.
#pragma once

#include <string>

// 1 when the opener was started, 0 when it could not be.
int Platform_OpenUrl(const char* address);

// The address as the opener gets it: every backslash a slash, and each "//"
// collapsed to "/" unless it follows a colon (a scheme keeps its two).
std::string OpenURL_Normalise(const char* text);
// Opens the normalised address with the desktop's opener: 0 when it was
// started; 1, with an "OpenURL: ..." line on the debug console, when not.
int OpenURL(const char* text);

// Tests: the opener to call instead of spawning one (null: spawn again).
extern int (*Platform_OpenUrlOverride)(const char* address);
