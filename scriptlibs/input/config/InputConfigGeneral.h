// Which devices the library reads on each platform, and its clock unit.
// Invariant: compile-time constants only; start-up validates every one of
// them, so a wrong kind or range stops the game before the first frame.
#pragma once

inline constexpr bool INPUT_PC_KEYBOARD = true;
inline constexpr bool INPUT_PC_MOUSE = true;
inline constexpr bool INPUT_PC_GAMEPAD = true;
inline constexpr bool INPUT_WINDOWS_VIBRATION = true;
inline constexpr bool INPUT_MOBILE_GAMEPAD = true;
inline constexpr bool INPUT_MOBILE_MOUSE = false;
inline constexpr bool INPUT_MOBILE_WEB_KEYBOARD = false;
inline constexpr bool INPUT_ANDROID_KEYBOARD = false;
inline constexpr bool INPUT_SWITCH_KEYBOARD = false;
inline constexpr bool INPUT_SWITCH_MOUSE = false;
inline constexpr bool INPUT_SWITCH_TOUCH = false;
inline constexpr bool INPUT_SWITCH_VIBRATION = true;
inline constexpr bool INPUT_PS4_VIBRATION = true;
inline constexpr bool INPUT_PS5_VIBRATION = true;
inline constexpr bool INPUT_XBOX_VIBRATION = true;
inline constexpr bool INPUT_ALLOW_OUT_OF_FOCUS = false;
// False: every library time is a frame number.
inline constexpr bool INPUT_TIMER_MILLISECONDS = false;
inline constexpr bool INPUT_ALLOW_STEAMWORKS = true;
