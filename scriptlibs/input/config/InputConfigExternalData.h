// The controller database files read at start-up (null: none) and whether
// mappings from outside the game's files are taken.
// Invariant: compile-time constants only, validated at start-up.
#pragma once

inline constexpr bool INPUT_SDL2_REMAPPING = true;
inline constexpr bool INPUT_SDL2_ALLOW_EXTERNAL = true;
inline constexpr const char* INPUT_SDL2_DATABASE_PATH = "sdl2.txt";
inline constexpr const char* INPUT_CONTROLLER_TYPE_PATH = "controllertypes.csv";
inline constexpr const char* INPUT_BLACKLIST_PATH = "controllerblacklist.csv";
