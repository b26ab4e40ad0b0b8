// The fixed tables start-up writes into the library state: controller
// database control names, player-light patterns, keyboard layouts by
// locale, key names, ignored keys and the Steam Input controller types.
// Invariant: every table is in the order start-up applies it; lookups per
// frame read what start-up built from these, never these directly.
#pragma once

#include <cstdint>

struct InputNamedCode {
  const char* name;
  int32_t code;
};
// The first twenty control names; the last seven come from the state.
extern const InputNamedCode kInputSdl2Controls[20];

struct InputLocaleLayout {
  const char* locale;
  const char* layout;
};
extern const InputLocaleLayout kInputLocaleLayouts[41];

struct InputKeyName {
  int32_t code;
  const char* name;
};
// The fixed names (function keys and the numpad digits included), 71 of them.
extern const InputKeyName kInputKeyNames[71];

extern const int32_t kInputIgnoredKeys[39];

struct InputSteamType {
  int32_t steamType;  // -1: the text "unknown"
  const char* raw;
  const char* rawWithSwitchLabels;
  const char* display;
};
extern const InputSteamType kInputSteamTypes[12];

// Player-light patterns: rows of booleans, one per light.
struct InputLedTable {
  const char* type;
  int32_t lights;
  int32_t patterns;
  const bool* rows;  // patterns x lights
};
extern const InputLedTable kInputLedTables[3];
