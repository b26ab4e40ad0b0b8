// Keyboard use on the consoles and handheld platforms.
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr bool INPUT_ANDROID_KEYBOARD_ALLOWED = false;
inline constexpr bool INPUT_SWITCH_KEYBOARD_ALLOWED = false;
inline constexpr bool INPUT_MERGE_CONTROL_KEYS = false;
