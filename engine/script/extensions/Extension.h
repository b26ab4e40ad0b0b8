// Extension packages: the records of the data file's EXTN chunk, the tables
// that give each extension function id its native record, and the calls and
// queries on them.
// Invariants: the packages are replaced only by Extension_LoadChunk and
// freed only by Extension_FreeAll; the three id tables always have the same
// size, and an id inside them whose call kind is 0 has a native record index
// (-1 when its library did not load or the symbol did not bind, and a call
// then answers real 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/extensions/ExtensionRecords.h"
#include "engine/value/RValue.h"

class CInstance;

// Ids an EXTN function may carry: the id tables are sized by the largest.
constexpr int32_t EXTENSION_MAX_ID = 99999;
// The folder name of packages that ship no native library.
constexpr const char* EXTENSION_SCRIPT_FOLDER = "Zelvon";

// What loading needs of areas built later; an empty entry answers "none".
struct ExtensionHooks {
  // The program-folder path of an existing file, only when it lies inside
  // the program folder; false otherwise.
  bool (*programFile)(const char* name, char* out, size_t room);
  // The four functions a library's "RegisterCallbacks" export receives, in
  // this order: queue an asynchronous event, create a map with values, add
  // a real to a map, add a string to a map.
  void* registerCallbacks[4];
  // The self and other of an initialisation call and its release; empty:
  // a bare instance at (0, 0) in no object list.
  CInstance* (*temporaryInstance)();
  void (*releaseInstance)(CInstance* instance);
};
extern ExtensionHooks Extension_Hooks;

// Set by the command line's "-ext": marshalled native calls do nothing.
extern bool NativeCallsDisabled;

// ---- the chunk -------------------------------------------------------------------

// Builds the package records from an EXTN chunk (data, size, image base),
// replacing any earlier ones. Every offset, count and text is checked
// against the image; a bad record refuses the chunk (nothing is kept).
bool Extension_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image);
// Loads and binds the native libraries of the packages and hands each
// library that has an initialise entry the runner-interface table.
void Extension_LoadLibraries();
// Runs every file's initialisation (finalisation) function, packages and
// files in order: the script "qxl_Script_" + name when there is one, else the
// package's function of that name. A failure is reported on the error
// console and gives false; the rest do not run.
bool Extension_Initialize();
bool Extension_Finalize();
// options.ini's pre-graphics entry: the first file of the "|"-separated list
// that the program folder has is loaded and its function called with the
// argument text. False when nothing was called (reported).
bool Extension_PreGraphicsInit(const char* fileList, const char* functionName, const char* argument);
// Frees the packages, the id tables and every native record (closing their
// libraries): the state before any data file was read.
void Extension_FreeAll();

// ---- packages and functions ---------------------------------------------------------

int32_t Extension_PackageCount();
CExtensionPackage* Extension_Package(int32_t index);
// The package records as libraries walk them (count, then the item block).
CExtensionArray<CExtensionPackage>* Extension_Packages();

// The first package with that name, or -1.
int32_t Extension_Find(const char* name);
// The id of the first function with that script name over the packages in
// order, or -1.
int32_t Extension_FindFunctionId(const char* name);
// The size of the id tables (largest id + 1; 0 before libraries load).
int32_t Extension_TableSize();
// The call kind (-1 unbound, 0 native) and native record of an id; -1 for an
// id outside the tables.
int32_t Extension_CallKind(int32_t id);
int32_t Extension_NativeRecord(int32_t id);

// The version text of a package (null for a bad index or none).
const char* Extension_VersionText(int32_t package);
// result := the version; undefined for a bad index.
void Extension_GetVersion(int32_t package, RValue* result);
// result := the option count as a real; undefined for a bad index.
void Extension_GetOptionCount(int32_t package, RValue* result);
// result := the decoded value of the named option (bool, real or string by
// its type); undefined for a bad index, an unknown name or an unknown type.
void Extension_GetOptionValue(int32_t package, const char* option, RValue* result);

// Calls extension function `id`: for call kind 0 its native record (true);
// false for an id outside the tables or another kind.
bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result);
// The same with a function id (500,000 + id).
bool Extension_CallFunctionId(CInstance* self, CInstance* other, int32_t functionId, int32_t argc, RValue* args,
                              RValue* result);

// Fills the hooks of lower modules that extensions answer (function lookup
// and calls, the extension queries, the data file's EXTN steps).
void Extension_InstallHooks();
