// Verb timing in frames (the library clock counts frames) and the shape of
// two-dimensional results.
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr double INPUT_REPEAT_DEFAULT_DELAY = 6;
inline constexpr double INPUT_REPEAT_DEFAULT_PREDELAY = 20;
inline constexpr double INPUT_LONG_DELAY = 10;
inline constexpr double INPUT_DOUBLE_DELAY = 12;
inline constexpr double INPUT_QUICK_BUFFER = 3;
inline constexpr double INPUT_CHORD_DEFAULT_TIME = 4;
inline constexpr bool INPUT_2D_CLAMP = true;
inline constexpr bool INPUT_2D_XY_AXIS_BIAS_DIAGONALS = false;
