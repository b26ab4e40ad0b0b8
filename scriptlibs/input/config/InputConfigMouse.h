// Mouse scanning, movement deadzone and virtual-button use.
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr bool INPUT_MOUSE_ALLOW_SCANNING = true;
inline constexpr double INPUT_MOUSE_MOVE_DEADZONE = 2;
inline constexpr bool INPUT_MOUSE_ALLOW_VIRTUAL_BUTTONS = true;
