// Built-in groups: each engine area writes its group's registration list
// once, in registration order, and installs it here; start-up registers the
// camera and view group first (function ids 0 to 47) and then every other
// group in the fixed order, so function ids follow the lists whatever order
// the areas were linked in. A group that is not installed registers nothing.
// A list entry without a function registers a placeholder that raises
// "<name> is not available in this build"; placeholders can be listed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value/ObjectBase.h"

enum BuiltinGroupId : int32_t {
  BUILTIN_GROUP_CAMERA = 0,  // registered during initialisation, before the data file
  BUILTIN_GROUP_HIGHSCORE,
  BUILTIN_GROUP_GAME,
  BUILTIN_GROUP_MATH,
  BUILTIN_GROUP_GRAPHIC,
  BUILTIN_GROUP_FILE,
  BUILTIN_GROUP_RESOURCE,
  BUILTIN_GROUP_INTERACTION,
  BUILTIN_GROUP_3D,
  BUILTIN_GROUP_PARTICLE,
  BUILTIN_GROUP_MISC,
  BUILTIN_GROUP_TIME,
  BUILTIN_GROUP_DS,
  BUILTIN_GROUP_SOUND,
  BUILTIN_GROUP_PHYSICS,
  BUILTIN_GROUP_GAMEPAD,
  BUILTIN_GROUP_BUFFERS,
  BUILTIN_GROUP_NETWORKING,
  BUILTIN_GROUP_SHADERS,
  BUILTIN_GROUP_ZELVON,
  BUILTIN_GROUP_MULTIPLAYER,
  BUILTIN_GROUP_COUNT
};

// One line of a group's registration list. A null function registers the
// placeholder under that name.
struct BuiltinListEntry {
  const char* name;
  NativeFunction function;
  int32_t argCount;
};

using BuiltinGroupRegister = void (*)();

// Installs a group's registration function; returns the one it replaces.
BuiltinGroupRegister BuiltinGroup_Install(BuiltinGroupId group, BuiltinGroupRegister registerGroup);
BuiltinGroupRegister BuiltinGroup_Installed(BuiltinGroupId group);
// "HighScore..", "Game..", ...; "Camera.." for the camera group.
const char* BuiltinGroup_LogName(BuiltinGroupId group);

// Registers a list in its order.
void BuiltinGroup_RegisterList(const BuiltinListEntry* list, size_t count);
template <size_t N>
inline void BuiltinGroup_RegisterList(const BuiltinListEntry (&list)[N]) {
  BuiltinGroup_RegisterList(list, N);
}

// Start-up initialisation: the camera and view group (ids 0 to 47).
void BuiltinGroup_RegisterCamera();
// First data-file pass: every other installed group in the fixed order,
// logging each group's name, then "Fini\n".
void InitQXLFunctions();

// The body of every placeholder entry.
void Builtin_Placeholder(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
bool BuiltinFunction_IsPlaceholder(int32_t index);
int32_t BuiltinFunction_PlaceholderCount();
// Calls visit for each placeholder in id order; returns how many there are.
int32_t BuiltinFunction_ListPlaceholders(void (*visit)(void* user, int32_t index, const char* name), void* user);

// Script libraries' seams not filled in this build are listed beside the
// built-in placeholders: a source calls visit with each empty entry's name
// and returns how many there are. A source added twice is kept once.
using PlaceholderSource = int32_t (*)(void (*visit)(void* user, const char* name), void* user);
void Placeholders_AddSource(PlaceholderSource source);
// Every source's entries in the order the sources were added; the total.
int32_t Placeholders_ListSources(void (*visit)(void* user, const char* name), void* user);
