// Controller mappings: text lines of "guid,name,key:value,..." that say which
// raw axis, button or hat of a device feeds each target of the standard
// layout. The global list owns every mapping whose inList flag is set; new
// mappings go to the front, so the one added last for a GUID wins. Parsing
// never reads outside the text it is given, and a raw index outside a
// device's counts reads 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Console.h"

constexpr int kGamepadMappingTargets = 40;
constexpr int kGamepadMappedButtons = 28;
constexpr int kGamepadMappedAxes = 4;

enum GamepadMappingKind : int32_t {
  kGamepadMapNone = 0,
  kGamepadMapAxis = 1,
  kGamepadMapButton = 2,
  kGamepadMapHat = 3,
};

// Entry flags: which half of the raw axis feeds the target, and inversion
// (stored, never applied).
constexpr int32_t kGamepadMapPositive = 1;
constexpr int32_t kGamepadMapNegative = 2;
constexpr int32_t kGamepadMapInverted = 4;

struct GamepadMappingEntry {
  int32_t kind = kGamepadMapNone;
  int32_t rawIndex = -1;
  int32_t hatMask = 0;
  int32_t flags = 0;
};

struct GamepadMapping {
  GamepadMapping* next = nullptr;
  std::string guid;
  std::string name;
  int32_t platform = 0;  // 0 Windows, 1 Mac OS X, 4 android, 6 linux
  bool inList = false;
  GamepadMappingEntry entries[kGamepadMappingTargets];
};

// The target's key name ("a", "+leftx", ...), or null outside 0..39.
const char* GamepadMapping_TargetName(int target);

// One mapping string into a new, unlisted record (caller owns it); null, after
// "Unable to parse mapping string - %s\n" on the given console, when the text
// has fewer than two commas.
GamepadMapping* GamepadMapping_Parse(std::string_view text, PlatformConsole console = PlatformConsole::Output);

// Adds every mapping of a database text to the front of the list; lines split
// at runs of CR and LF, lines starting with '#' are skipped. Returns how many
// were added.
int GamepadMapping_ParseList(const char* text, std::size_t length);

// Puts a parsed mapping at the front of the list, which then owns it.
void GamepadMapping_AddToList(GamepadMapping* mapping);

// Reads the file from the save area when it is there, else from the program
// folder, and parses it as a list; 0 when there is no file.
int GamepadMapping_LoadFile(const char* name);

// The first listed mapping for platform 0 whose GUID equals the 16 GUID bytes
// as 32 hex digits, ignoring case; null (with a debug line) when none.
GamepadMapping* GamepadMapping_FindByGUID(const uint8_t guid[16]);
std::string GamepadMapping_GuidText(const uint8_t guid[16]);

// The mapping written back as text (half and inversion markers are not written).
std::string GamepadMapping_ToString(const GamepadMapping* mapping);

// Frees a mapping unless the list owns it.
void GamepadMapping_FreeUnlisted(GamepadMapping* mapping);

// The list, for the built-ins and tests; ClearList frees every listed mapping.
GamepadMapping* GamepadMapping_ListHead();
int GamepadMapping_ListCount();
void GamepadMapping_ClearList();

// Value of one target from raw values: axes in -1..1, buttons 0..1, hats as
// direction masks (1 up, 2 right, 4 down, 8 left). 0 when nothing maps it.
float GamepadMapping_MappedValue(const GamepadMapping* mapping, int target, const float* axes, int axisCount,
                                 const float* buttons, int buttonCount, const int32_t* hats, int hatCount);

// The standard layout: 28 mapped buttons then the raw buttons no button entry
// names (raw order); 4 mapped axes (leftx, lefty, rightx, righty) then the
// raw axes no axis entry names.
void GamepadMapping_ApplyLayout(const GamepadMapping* mapping, const float* axes, int axisCount, const float* buttons,
                                int buttonCount, const int32_t* hats, int hatCount, std::vector<float>* outAxes,
                                std::vector<float>* outButtons);
