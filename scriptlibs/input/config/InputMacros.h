// The library's own constants: its version and release date (in the head of
// every error and in the start-up greeting) and the fixed sizes start-up
// builds its arrays with.
// Invariant: compile-time constants only; not settings, so not validated.
#pragma once

inline constexpr const char* INPUT_VERSION = "1.0.0";
inline constexpr const char* INPUT_DATE = "2025-02-06";
// Where the library's configuration is described, named at the end of a
// configuration error: the project's own document.
inline constexpr const char* INPUT_DOCUMENTATION_ADDRESS = "docs/input.md";
inline constexpr int INPUT_GAMEPAD_SLOTS = 12;
inline constexpr int INPUT_COORD_SPACES = 3;
inline constexpr double INPUT_CONTROLLER_DEPTH = 16001;
// Function indices from here on name the game's scripts, not the engine's built-ins.
inline constexpr int INPUT_SCRIPT_FUNCTION_BASE = 100000;
