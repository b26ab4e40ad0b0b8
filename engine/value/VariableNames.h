// Names of variables and their 32-bit ids. Ids below 10,000 are built-in
// variables (their index in the built-in table); every other name gets an id
// from 100,000 up the first time it is met. Invariant: once given, an id names
// the same variable for the rest of the run (tables only grow after the
// loader's last Variable_InitTables), and distinct names never share an id.
#pragma once

#include <cstdint>

class OpenHashMap;

constexpr int32_t VARIABLE_NAMED_BASE = 100000;

// Empties the loader and run-time name lists, gives them these capacities and
// creates a new, empty run-time name map of 8 buckets.
void Variable_InitTables(int32_t loaderCapacity, int32_t runtimeCapacity);
// Finds or creates the id of a name at run time.
int32_t Variable_IdForName(const char* name);
// The loader's binding (see VariableNames.cpp for the loader-list rule).
int32_t Variable_InstanceIdForName(const char* name);
// Binding through the global name list (old data layout, late bindings).
int32_t Variable_GlobalIdForName(const char* name);
// Enters a copy of the name with the given id in the run-time name map.
void Variable_RegisterName(const char* name, int32_t id);
// Records a name bound by the first loader phase, in binding order.
void Variable_AddLoaderName(const char* name);
// Second loader phase: the global name list gets `count` empty entries.
void Variable_InitGlobalNames(int32_t count);
// Second loader phase, for a binding that already holds an id of 100,000 or
// more: the name is stored at that index of the global and run-time lists
// (run-time count raised to cover it) and entered in the run-time map.
void Variable_BindRegisteredName(const char* name, int32_t id);
int32_t Variable_FindRuntimeId(const char* name);          // -1 when none
int32_t Variable_FindId(const char* name);                 // -1 when none
int32_t Variable_FindIdForKind(const char* name, int32_t kind);
// The name of an id; self is not used.
const char* Variable_GetName(const void* self, int32_t id);
// Format version 15 and later: names come from the run-time list.
void Variable_SetNewLayout(bool newLayout);

// Counts, for tests and the saved globals.
int32_t Variable_RuntimeCount();
int32_t Variable_RuntimeCapacity();
int32_t Variable_GlobalNameCount();
int32_t Variable_LoaderCount();
const OpenHashMap* Variable_RuntimeMap();
// A name's id kept by its caller across calls; looked up again once the
// tables were made anew (names then get new ids).
struct VariableIdCache {
  uint32_t generation = 0;
  int32_t id = -1;
};
int32_t Variable_CachedIdForName(VariableIdCache* cache, const char* name);
// The id of "length", read by every call that pads its arguments; cached.
int32_t Variable_LengthId();
// Changes each time the tables are made anew: a table of ids is made again
// when this differs from the value it was made under.
uint32_t Variable_TablesGeneration();
// Shutdown / tests: frees every name table (built-in names excluded).
void Variable_FreeTables();
