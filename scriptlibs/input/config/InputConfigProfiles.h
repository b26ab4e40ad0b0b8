// Bindings and profiles: scan time-out, alternate slots, import leniency and
// the automatic profile names (null stands for undefined: no such profile).
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr double INPUT_BINDING_SCAN_TIMEOUT = 10000;  // milliseconds
inline constexpr double INPUT_MAX_ALTERNATE_BINDINGS = 3;
inline constexpr bool INPUT_FLEXIBLE_VERB_IMPORT = false;
inline constexpr bool INPUT_FLEXIBLE_ALTERNATE_BINDING_IMPORT = false;
inline constexpr const char* INPUT_AUTO_PROFILE_FOR_KEYBOARD = "keyboard_and_mouse";
inline constexpr const char* INPUT_AUTO_PROFILE_FOR_GAMEPAD = "gamepad";
inline constexpr const char* INPUT_AUTO_PROFILE_FOR_TOUCH = "touch";
inline constexpr const char* INPUT_AUTO_PROFILE_FOR_MIXED = "mixed";
inline constexpr const char* INPUT_AUTO_PROFILE_FOR_MULTIDEVICE = "multidevice";
inline constexpr bool INPUT_ALLOW_ASYMMETRIC_DEFAULT_PROFILES = true;
// 0 to 3; the binding lookup itself refuses any other value.
inline constexpr double INPUT_FALLBACK_PROFILE_BEHAVIOR = 1;
