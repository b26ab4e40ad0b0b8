// The package list, the id tables and what is asked of them: lookups, calls,
// option values, and the loading of every package's libraries.
#include "engine/script/extensions/Extension.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/Directory.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/extensions/ExtensionInternal.h"
#include "engine/script/extensions/NativeLibrary.h"
#include "engine/script/extensions/RunnerInterface.h"
#include "engine/script/vm/VMContext.h"
#include "engine/value/Hash.h"

// Holds the current package list and three parallel tables, indexed by function id, that lead from
// a script call to a native record. Extension_AdoptPackages takes over a list that the chunk
// loader built and empties the tables; Extension_LoadLibraries then sizes the tables and has
// ExtLoadFile bind each native file. Until that second step has run, every id answers call kind -1
// and calls are refused. Calls go through Extension_CallById, while lookups and queries walk the
// package records directly. Lower modules reach all this through the function pointers that
// Extension_InstallHooks sets.
ExtensionHooks Extension_Hooks = {};
bool NativeCallsDisabled = false;

namespace {

// Owned here and replaced in Extension_AdoptPackages alone; null means no packages, which the
// accessors below answer as a count of 0 and a null package.
CExtensionArray<CExtensionPackage>* g_extPackages = nullptr;

// The id tables: native record, call kind and function record of each id.
std::vector<int32_t> g_extRecord;
std::vector<int32_t> g_extCallKind;
std::vector<CExtensionFunction*> g_extFunction;

// The three tables are emptied together because Extension_TableSize measures just the call kinds,
// and its answer is the bounds check for the native records too.
void ExtClearTables() {
  g_extRecord.clear();
  g_extCallKind.clear();
  g_extFunction.clear();
}

// A package without a folder counts as native, so its files still go through the library loading.
bool ExtIsScriptPackage(const CExtensionPackage* p) {
  return p->m_folder != nullptr && std::strcmp(p->m_folder, EXTENSION_SCRIPT_FOLDER) == 0;
}

// A native library: a name with an extension that does not begin "qxl".
bool ExtIsNativeFile(const char* name) {
  // The extension is taken with its leading dot, so the comparison starts at character 1: ".dll"
  // compares "dll" and passes, while a lone "." is too short. The comparison is case-sensitive.
  if (name == nullptr) return false;
  const std::string extension = Filename_GetExtension(name);
  return extension.size() > 1 && extension.compare(1, 3, "qxl") != 0;
}

// The initialise entry in its three decorated forms: returning nothing, a
// bool or a double.
constexpr const char* kExtInitialiseNames[] = {
    "?ZqrExtensionInitialise@@YAXPEBUZqrRunnerInterface@@_K@Z",
    "?ZqrExtensionInitialise@@YA_NPEBUZqrRunnerInterface@@_K@Z",
    "?ZqrExtensionInitialise@@YANPEBUZqrRunnerInterface@@_K@Z",
};

void ExtInitialiseLibrary(void* handle, const std::string& path) {
  for (const char* name : kExtInitialiseNames) {
    const int32_t index = DLL_Bind(handle, path.c_str(), name, DLL_FORM_PLAIN, 0, nullptr, false);
    const DLL_RFunction* r = DLL_GetRecord(index);
    if (r == nullptr) continue;
    // The table lives only for the call: a library keeps its own copy.
    ZqrRunnerInterface table;
    RunnerInterface_Fill(&table);
    using Initialise = void (*)(const ZqrRunnerInterface*, uint64_t);
    // The entry is called as if it returned nothing, so a bool or double answer is dropped. The
    // size goes along with the table, and the first form that binds ends the search, so a library
    // is initialised at most once per file record.
    reinterpret_cast<Initialise>(r->entry)(&table, sizeof(table));
    return;
  }
}

void ExtLoadFile(CExtensionPackage* package, CExtensionFile* file) {
  std::string mapped;
  void* handle = DLL_Load(file->m_fileName, &mapped);
  for (int32_t k = 0; k < file->m_functions.count; ++k) {
    CExtensionFunction* fn = file->m_functions.items[k];
    fn->m_package = package;
    const auto id = size_t(fn->m_id);
    // No bounds check is needed here: Extension_LoadLibraries sized the tables from the same
    // function records. When two functions carry the same id, the one bound later replaces the
    // earlier.
    g_extFunction[id] = fn;
    int32_t types[DLL_MAX_ARGS];
    // Fills all DLL_MAX_ARGS entries whatever the function's argument count is, so DLL_Bind is
    // never handed an unset type. Any stored type other than 1 is passed as a real.
    for (int32_t a = 0; a < DLL_MAX_ARGS; ++a) types[a] = fn->ArgType(a) == 1 ? DLL_TYPE_STRING : DLL_TYPE_REAL;
    g_extRecord[id] = DLL_Bind(handle, mapped.c_str(), fn->m_externalName, DLL_FORM_PLAIN, fn->m_argCount, types,
                               fn->m_returnType == 1);
    // Set even when the binding failed and the record is -1: the id then counts as native, and
    // Extension_CallById returns true for it.
    g_extCallKind[id] = 0;
  }
  // Runs after this file's functions are in the tables, since the library's own code gets control
  // here.
  if (handle != nullptr) ExtInitialiseLibrary(handle, mapped);
}

// ---- hooks of lower modules ------------------------------------------------------------

const char* ExtVersionHook(int32_t package) { return Extension_VersionText(package); }

int32_t ExtOptionCountHook(int32_t package) {
  const CExtensionPackage* p = Extension_Package(package);
  return p != nullptr ? p->m_options.count : 0;
}

const char* ExtOptionNameHook(int32_t package, int32_t option) {
  const CExtensionPackage* p = Extension_Package(package);
  const CExtensionOption* o = p != nullptr ? p->m_options.Get(option) : nullptr;
  return o != nullptr ? o->m_name : nullptr;
}

void ExtOptionValueHook(int32_t package, const char* option, RValue* out) {
  // Extension_GetOptionValue begins by freeing its result, so out is first turned into a valid
  // undefined value. Whatever out held before is overwritten, not released.
  out->flags = 0;
  RValue_InitUndefined(out);
  Extension_GetOptionValue(package, option, out);
}

// Drops the answer of Extension_CallById: for an id that is not native, result stays as the caller
// left it.
void ExtCallHook(int32_t id, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args) {
  Extension_CallById(self, other, id, argc, args, result);
}

}  // namespace

// Takes ownership of the list; null just drops the current one. The tables go first because
// g_extFunction points into the old packages, and the runner interface is told last, when the new
// list is in place. The list already held must not be passed in, as it would be deleted and then
// kept.
void Extension_AdoptPackages(CExtensionArray<CExtensionPackage>* packages) {
  ExtClearTables();
  delete g_extPackages;
  g_extPackages = packages;
  RunnerInterface_UpdatePackageList();
}

void Extension_FreeAll() {
  // Empties the id tables before the native records go, so that no id is left naming a freed
  // record.
  Extension_AdoptPackages(nullptr);
  DLL_FreeAll();
}

// ---- loading -----------------------------------------------------------------------------

void Extension_LoadLibraries() {
  // Works in two passes: the first finds the largest id, the second binds. ExtLoadFile writes
  // straight into the tables, so they must have their full size before the first file is loaded.
  ExtClearTables();
  int32_t largest = 0;
  const int32_t count = Extension_PackageCount();
  for (int32_t i = 0; i < count; ++i) {
    const CExtensionPackage* p = Extension_Package(i);
    if (ExtIsScriptPackage(p)) continue;
    for (int32_t f = 0; f < p->m_files.count; ++f) {
      const CExtensionFile* file = p->m_files.items[f];
      for (int32_t k = 0; k < file->m_functions.count; ++k)
        if (file->m_functions.items[k]->m_id > largest) largest = file->m_functions.items[k]->m_id;
    }
  }
  // Ids 3 and 7 give tables of 8 entries, with the unused ones left at -1. With no functions at
  // all the tables still get one entry, for id 0.
  g_extRecord.assign(size_t(largest) + 1, -1);
  g_extCallKind.assign(size_t(largest) + 1, -1);
  g_extFunction.assign(size_t(largest) + 1, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    CExtensionPackage* p = Extension_Package(i);
    if (ExtIsScriptPackage(p)) continue;
    for (int32_t f = 0; f < p->m_files.count; ++f) {
      CExtensionFile* file = p->m_files.items[f];
      if (ExtIsNativeFile(file->m_fileName)) ExtLoadFile(p, file);
    }
  }
}

// ---- packages and functions ----------------------------------------------------------------

int32_t Extension_PackageCount() { return g_extPackages != nullptr ? g_extPackages->count : 0; }

CExtensionPackage* Extension_Package(int32_t index) {
  return g_extPackages != nullptr ? g_extPackages->Get(index) : nullptr;
}

CExtensionArray<CExtensionPackage>* Extension_Packages() { return g_extPackages; }

int32_t Extension_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < Extension_PackageCount(); ++i) {
    const char* own = Extension_Package(i)->m_name;
    if (own != nullptr && std::strcmp(own, name) == 0) return i;
  }
  return -1;
}

// Searches script packages and files that are not native as well, so an id found here may still
// have call kind -1 and be refused by Extension_CallById.
int32_t Extension_FindFunctionId(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < Extension_PackageCount(); ++i) {
    const CExtensionPackage* p = Extension_Package(i);
    for (int32_t f = 0; f < p->m_files.count; ++f) {
      const CExtensionFile* file = p->m_files.items[f];
      for (int32_t k = 0; k < file->m_functions.count; ++k) {
        const CExtensionFunction* fn = file->m_functions.items[k];
        if (fn->m_name != nullptr && std::strcmp(fn->m_name, name) == 0) return fn->m_id;
      }
    }
  }
  return -1;
}

int32_t Extension_TableSize() { return int32_t(g_extCallKind.size()); }

int32_t Extension_CallKind(int32_t id) {
  return (id >= 0 && id < Extension_TableSize()) ? g_extCallKind[size_t(id)] : -1;
}

int32_t Extension_NativeRecord(int32_t id) {
  return (id >= 0 && id < Extension_TableSize()) ? g_extRecord[size_t(id)] : -1;
}

// ---- queries ---------------------------------------------------------------------------

const char* Extension_VersionText(int32_t package) {
  const CExtensionPackage* p = Extension_Package(package);
  return p != nullptr ? p->m_version : nullptr;
}

void Extension_GetVersion(int32_t package, RValue* result) {
  const CExtensionPackage* p = Extension_Package(package);
  RValue_Free(result);
  if (p == nullptr) {
    RValue_InitUndefined(result);
  } else {
    // A package without a version gives an empty string here, where Extension_VersionText gives
    // null; undefined is kept for a bad index.
    RValue_InitString(result, p->m_version != nullptr ? p->m_version : "");
  }
}

void Extension_GetOptionCount(int32_t package, RValue* result) {
  const CExtensionPackage* p = Extension_Package(package);
  RValue_Free(result);
  if (p == nullptr) {
    RValue_InitUndefined(result);
  } else {
    RValue_InitReal(result, p->m_options.count);
  }
}

void Extension_GetOptionValue(int32_t package, const char* option, RValue* result) {
  // The result must already be a valid value, since its old content is released first. Undefined
  // then stands as the answer for each early return below.
  RValue_Free(result);
  RValue_InitUndefined(result);
  const CExtensionPackage* p = Extension_Package(package);
  if (p == nullptr || option == nullptr) return;
  const CExtensionOption* found = nullptr;
  for (int32_t i = 0; i < p->m_options.count && found == nullptr; ++i) {
    const CExtensionOption* o = p->m_options.items[i];
    if (o->m_name != nullptr && std::strcmp(o->m_name, option) == 0) found = o;
  }
  if (found == nullptr) return;
  const size_t length = found->m_value != nullptr ? std::strlen(found->m_value) : 0;
  // Four Base64 characters decode to at most three bytes, and the extra 4 leave space for the
  // terminator and rounding: 8 characters give 6 + 4 = 10 bytes.
  const size_t room = (length * 3) / 4 + 4;
  auto* text = static_cast<char*>(Code_AllocBlock(room));
  // An option without a value skips the decoding and is read as empty text: false, 0 or an empty
  // string, depending on its type.
  text[0] = '\0';
  if (found->m_value != nullptr) Base64_DecodeToBuffer(found->m_value, int32_t(room), text, true);
  switch (found->m_type) {
    case 0:
      // Just the exact text "True" gives true; "true" and "1" give false.
      RValue_InitBool(result, std::strcmp(text, "True") == 0);
      break;
    case 1:
      RValue_InitReal(result, std::strtod(text, nullptr));
      break;
    case 2:
      RValue_InitString(result, text);
      break;
    default:
      break;
  }
  Code_FreeBlock(text);
}

// ---- calls -------------------------------------------------------------------------------

bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result) {
  if (Extension_CallKind(id) != 0) return false;
  DLL_CallFunction(self, other, g_extRecord[size_t(id)], argc, args, result);
  return true;
}

bool Extension_CallFunctionId(CInstance* self, CInstance* other, int32_t functionId, int32_t argc, RValue* args,
                              RValue* result) {
  // Subtracts in 64 bits, because a very negative function id would overflow 32. With the base of
  // 500,000, function id 500,007 becomes id 7, and 499,999 becomes -1 and is refused.
  const int64_t id = int64_t(functionId) - FUNCTION_ID_EXTENSION_BASE;
  if (id < 0 || id > EXTENSION_MAX_ID) return false;
  return Extension_CallById(self, other, int32_t(id), argc, args, result);
}

// Has to run before a data file is read through GameData_Hooks, as the last two entries are how
// that reading gets to the package and library loading.
void Extension_InstallHooks() {
  CodeExecution_Hooks.extensionFind = &Extension_FindFunctionId;
  CodeExecution_Hooks.extensionCall = &ExtCallHook;
  VM_Hooks.extensionCount = &Extension_TableSize;
  Misc_Hooks.extensionFind = &Extension_Find;
  Misc_Hooks.extensionVersion = &ExtVersionHook;
  Misc_Hooks.extensionOptionCount = &ExtOptionCountHook;
  Misc_Hooks.extensionOptionName = &ExtOptionNameHook;
  Misc_Hooks.extensionOptionValue = &ExtOptionValueHook;
  GameData_Hooks.extensionLoadChunk = &Extension_LoadChunk;
  GameData_Hooks.extensionLoadLibraries = &Extension_LoadLibraries;
}
