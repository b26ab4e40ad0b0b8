// The verbs that move the players' cursors (null: none) and its speed.
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr const char* INPUT_CURSOR_VERB_UP = "aim_up";
inline constexpr const char* INPUT_CURSOR_VERB_DOWN = "aim_down";
inline constexpr const char* INPUT_CURSOR_VERB_LEFT = "aim_left";
inline constexpr const char* INPUT_CURSOR_VERB_RIGHT = "aim_right";
inline constexpr double INPUT_CURSOR_START_SPEED = 5;
// Kept and checked to be a number; nothing reads it yet.
inline constexpr double INPUT_CURSOR_RESERVED = 1;
