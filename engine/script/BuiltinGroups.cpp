// The group registry. Slots are constant-initialised, so installers running
// from any file's static initialisers find them ready.
#include "engine/script/BuiltinGroups.h"

#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/Error.h"

namespace {

// Indexed by group id; a null slot is a group nobody installed, and both registration passes skip
// it.
BuiltinGroupRegister g_groups[BUILTIN_GROUP_COUNT] = {};

// The texts stand in the order of BuiltinGroupId, so index 1 gives "HighScore..". A new group id
// needs its text at the same position; without it the array would end in a null pointer that goes
// to the %s below.
const char* const kLogNames[BUILTIN_GROUP_COUNT] = {
    "Camera..",    "HighScore..", "Game..",     "Math..",       "Graphic..", "File..",    "Resource..",
    "Interaction..", "3D..",     "Particle..", "Misc..",       "Time..",    "DS..",      "Sound..",
    "Physics..",   "Gamepad..",   "Buffers..",  "Networking..", "Shaders..", "Zelvon..", "Multiplayer..",
};

bool ValidGroup(BuiltinGroupId group) { return group >= 0 && group < BUILTIN_GROUP_COUNT; }

}  // namespace

BuiltinGroupRegister BuiltinGroup_Install(BuiltinGroupId group, BuiltinGroupRegister registerGroup) {
  if (!ValidGroup(group)) return nullptr;
  BuiltinGroupRegister previous = g_groups[group];
  g_groups[group] = registerGroup;
  return previous;
}

BuiltinGroupRegister BuiltinGroup_Installed(BuiltinGroupId group) {
  return ValidGroup(group) ? g_groups[group] : nullptr;
}

const char* BuiltinGroup_LogName(BuiltinGroupId group) { return ValidGroup(group) ? kLogNames[group] : ""; }

void BuiltinGroup_RegisterList(const BuiltinListEntry* list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const BuiltinListEntry& entry = list[i];
    // An entry without a function still takes an id here, so the entries after it keep their
    // positions whether or not it has a body.
    BuiltinFunction_Register(entry.name, entry.function ? entry.function : &Builtin_Placeholder, entry.argCount);
  }
}

void BuiltinGroup_RegisterCamera() {
  if (g_groups[BUILTIN_GROUP_CAMERA] != nullptr) g_groups[BUILTIN_GROUP_CAMERA]();
}

void InitQXLFunctions() {
  // Starts at 1 because BuiltinGroup_RegisterCamera handles group 0; including it here would
  // append the camera entries a second time under new ids.
  for (int32_t group = BUILTIN_GROUP_HIGHSCORE; group < BUILTIN_GROUP_COUNT; ++group) {
    InfoConsole->Output("%s", kLogNames[group]);
    if (g_groups[group] != nullptr) g_groups[group]();
  }
  InfoConsole->Output("Fini\n");
}

// One body serves all placeholders, so the name in the message comes from CurrentBuiltin, which
// the call path sets to the entry being run.
void Builtin_Placeholder(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  Error_Raise("%s is not available in this build", BuiltinFunction_Name(CurrentBuiltin));
}

bool BuiltinFunction_IsPlaceholder(int32_t index) {
  const BuiltinFunction* entry = BuiltinFunction_Entry(index);
  // Tested by function address, so an entry stops counting once BuiltinFunction_Replace gives it a
  // body.
  return entry != nullptr && entry->function == &Builtin_Placeholder;
}

int32_t BuiltinFunction_PlaceholderCount() { return BuiltinFunction_ListPlaceholders(nullptr, nullptr); }

int32_t BuiltinFunction_ListPlaceholders(void (*visit)(void* user, int32_t index, const char* name), void* user) {
  int32_t count = 0;
  const int32_t total = BuiltinFunction_Count();
  for (int32_t i = 0; i < total; ++i) {
    if (!BuiltinFunction_IsPlaceholder(i)) continue;
    ++count;
    if (visit != nullptr) visit(user, i, BuiltinFunction_Entry(i)->name);
  }
  return count;
}

namespace {
std::vector<PlaceholderSource> g_placeholderSources;
}  // namespace

void Placeholders_AddSource(PlaceholderSource source) {
  // A source kept twice would report its entries twice and inflate the total.
  for (PlaceholderSource s : g_placeholderSources)
    if (s == source) return;
  g_placeholderSources.push_back(source);
}

int32_t Placeholders_ListSources(void (*visit)(void* user, const char* name), void* user) {
  int32_t count = 0;
  for (PlaceholderSource s : g_placeholderSources) count += s(visit, user);
  return count;
}
