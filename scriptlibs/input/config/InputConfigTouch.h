// Touch points, their history and the virtual-button thresholds (the
// minimum must stay below the maximum).
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr double INPUT_MAX_TOUCHPOINTS = 11;
inline constexpr double INPUT_TOUCH_EDGE_DEADZONE = 35;
inline constexpr double INPUT_TOUCH_HISTORY_FRAMES = 10;
inline constexpr double INPUT_VIRTUAL_BUTTON_MIN_THRESHOLD = 50;
inline constexpr double INPUT_VIRTUAL_BUTTON_MAX_THRESHOLD = 100;
inline constexpr bool INPUT_VIRTUAL_KEYBOARD_PREDICTIVE_TEXT_ENABLED = false;
