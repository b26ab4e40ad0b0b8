// When player 0 may move to the source of the latest input.
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr double INPUT_HOTSWAP_DELAY = 33;  // milliseconds
inline constexpr bool INPUT_HOTSWAP_ON_GAMEPAD_AXIS = true;
inline constexpr bool INPUT_HOTSWAP_ON_MOUSE_BUTTON = true;
inline constexpr bool INPUT_HOTSWAP_ON_MOUSE_MOVEMENT = false;
inline constexpr bool INPUT_HOTSWAP_AUTO_PROFILE = true;
