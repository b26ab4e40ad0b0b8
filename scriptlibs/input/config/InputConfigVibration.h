// Default strengths of vibration and trigger effects, each from 0 to 1.
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr double INPUT_VIBRATION_DEFAULT_STRENGTH = 1.0;
inline constexpr double INPUT_VIBRATION_JOYCON_STRENGTH = 0.4;
inline constexpr double INPUT_TRIGGER_EFFECT_DEFAULT_STRENGTH = 1.0;
