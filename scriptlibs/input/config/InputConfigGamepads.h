// Gamepad thresholds (each minimum below its maximum, at most 1), platform
// button conventions and gyro sensitivity.
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr double INPUT_DEFAULT_AXIS_MIN_THRESHOLD = 0.3;
inline constexpr double INPUT_DEFAULT_AXIS_MAX_THRESHOLD = 0.95;
inline constexpr double INPUT_DEFAULT_TRIGGER_MIN_THRESHOLD = 0.01;
inline constexpr double INPUT_DEFAULT_TRIGGER_MAX_THRESHOLD = 1.0;
inline constexpr double INPUT_ANDROID_GAMEPAD_ENUMERATION_INTERVAL = 1000;
inline constexpr bool INPUT_SWITCH_SWAP_AB = false;
inline constexpr bool INPUT_PS_REGION_SWAP_CONFIRM = false;
inline constexpr bool INPUT_SWITCH_HORIZONTAL_HOLDTYPE = true;
inline constexpr bool INPUT_SWITCH_JOYCON_MOTION_RIGHT_HAND = true;
inline constexpr double INPUT_GYRO_DEFAULT_SENSITIVITY_X = 2;
inline constexpr double INPUT_GYRO_DEFAULT_SENSITIVITY_Y = -2;
