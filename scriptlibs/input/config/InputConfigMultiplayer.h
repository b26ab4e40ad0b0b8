// Player slots. Every player-indexed array of the library has
// INPUT_MAX_PLAYERS entries.
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr double INPUT_MAX_PLAYERS = 4;
inline constexpr bool INPUT_ASSIGN_KEYBOARD_AND_MOUSE_TOGETHER = true;
