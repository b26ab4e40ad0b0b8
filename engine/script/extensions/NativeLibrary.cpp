// Loading libraries, binding their symbols and calling them. A library
// opened here is kept in the open list with the path it was opened by, so
// that each mapped path is opened once however many records bind to it.
#include "engine/script/extensions/NativeLibrary.h"

#include <cstring>
#include <vector>

#include "engine/platform/Directory.h"
#include "engine/platform/SharedLibrary.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/extensions/Extension.h"
#include "engine/script/extensions/ExtensionRecords.h"

namespace {

// The records, appended in slots that grow by 5.
cOwningArrayDelete<DLL_RFunction> g_dllRecords;
// Counts the records in use, while g_dllRecords.Length() counts slots, of which up to four at the
// end are still null. Loops over records must stop at this count.
int32_t g_dllRecordCount = 0;

// Holds the handle until DLL_Free or DLL_FreeAll closes it. The path is the mapped one, not the
// name the caller gave.
struct DLLOpenLibrary {
  std::string path;
  void* handle;
};
std::vector<DLLOpenLibrary> g_dllOpen;

// The last inspection, reused when the same path fails again.
std::string g_dllInspectedPath;
std::string g_dllInspectedFinding;

// The name patterns tried, in order, on a name without its extension.
constexpr const char* kDLLPatterns[] = {"lib%s.so",     "%s_x64.so",   "lib%s_x64.so",  "%s_arm.so",
                                        "lib%s_arm.so", "%s_arm64.so", "lib%s_arm64.so"};

// Both kinds of slash count on every platform, so a path written either way is not taken for a
// bare name.
bool DLLHasSeparator(const char* name) { return std::strpbrk(name, "/\\") != nullptr; }

// Compares the text exactly, so two spellings of one file count as two libraries.
void* DLLOpenHandleOf(const std::string& path) {
  for (const DLLOpenLibrary& open : g_dllOpen) {
    if (open.path == path) return open.handle;
  }
  return nullptr;
}

// One attempt: map the name, reuse the path's handle or open it.
void* DLLLoadMapped(const char* name, std::string* mapped, std::string* error, bool* refused) {
  if (!DLL_MapPath(name, mapped)) {
    if (refused != nullptr) *refused = true;
    return nullptr;
  }
  // The early return also keeps the list at one entry per path, since only a fresh open is added
  // below.
  if (void* handle = DLLOpenHandleOf(*mapped)) return handle;
  void* handle = Library_Open(mapped->c_str(), error);
  if (handle != nullptr) g_dllOpen.push_back(DLLOpenLibrary{*mapped, handle});
  return handle;
}

// The pattern must contain "%s", as each entry of kDLLPatterns does; without it replace would
// throw. "lib%s.so" with the base "foo" gives "libfoo.so".
std::string DLLPatternName(const char* pattern, const std::string& base) {
  std::string out = pattern;
  out.replace(out.find("%s"), 2, base);
  return out;
}

// "?ZqrExtensionInitialise@@YA" + return code + "PEBUZqrRunnerInterface@@_K@Z" in its three forms.
const char* DLLItaniumOfDecorated(const char* name) {
  static const char* const kPrefix = "?ZqrExtensionInitialise@@YA";
  static const char* const kSuffix = "PEBUZqrRunnerInterface@@_K@Z";
  const size_t prefix = std::strlen(kPrefix);
  if (std::strncmp(name, kPrefix, prefix) != 0) return nullptr;
  const char* rest = name + prefix;
  if (rest[0] == '\0' || std::strcmp(rest + (rest[0] == '_' ? 2 : 1), kSuffix) != 0) return nullptr;
  return DLL_InitialiseItanium;
}

// Lists the type codes for the message about a missing function: a string and a real give "1, 0".
// At most 16 are read.
std::string DLLTypesText(int32_t argCount, const int32_t* argTypes) {
  std::string text;
  const int32_t n = argCount < DLL_MAX_ARGS ? argCount : DLL_MAX_ARGS;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(argTypes[i]);
  }
  return text;
}

int32_t DLLAppendRecord() {
  // At 5 records in 5 slots the array grows to 10 and the new record gets index 5. Growth moves
  // the pointers but not the records, so a DLL_RFunction pointer obtained earlier stays good.
  if (g_dllRecordCount == g_dllRecords.Length()) g_dllRecords.SetLength(g_dllRecords.Length() + 5);
  g_dllRecords.At(g_dllRecordCount) = new DLL_RFunction();
  return g_dllRecordCount++;
}

// The kinds that DLL_CallFunction converts to a double; an argument of another kind leaves its
// number at 0.
bool DLLIsNumberKind(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF;
}

}  // namespace

// In this mangling 22 and 18 are the lengths of the two names that follow them, PK is a pointer to
// const and y an unsigned 64-bit integer. Renaming either one means changing its number too.
const char* const DLL_InitialiseItanium = "_Z22ZqrExtensionInitialisePK18ZqrRunnerInterfacey";

// The handle is not closed here because other records of the same path may share it.
DLL_RFunction::~DLL_RFunction() {
  if (path != nullptr) Code_FreeBlock(path);
  if (name != nullptr) Code_FreeBlock(name);
}

// ---- names and symbols --------------------------------------------------------------

bool DLL_MapPath(const char* name, std::string* out) {
  out->clear();
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > DLL_MAX_PATH) return false;
  char path[DLL_MAX_PATH + 1];
  // Asked before the bare-name rule, so a file in the program folder wins over a system library of
  // the same name. With no hook set, only bare names can be mapped.
  if (Extension_Hooks.programFile != nullptr && Extension_Hooks.programFile(name, path, sizeof(path))) {
    *out = path;
    return true;
  }
  // A bare name goes to the system's own search; a path must lead into the
  // program folder.
  if (DLLHasSeparator(name)) return false;
  *out = name;
  return true;
}

void* DLL_FindSymbol(void* handle, const char* literal, const char* itanium) {
  void* symbol = Library_Symbol(handle, literal);
  // The second name is tried only when the literal one is missing, so a plain export takes
  // precedence.
  if (symbol == nullptr && itanium != nullptr && itanium[0] != '\0') symbol = Library_Symbol(handle, itanium);
  return symbol;
}

std::string DLL_BuiltinSymbolItanium(const char* name) {
  // For "init" this gives "_Z4initR6RValueP9CInstanceS2_iPS_". S2_ stands for the CInstance
  // pointer already spelled out and S_ for RValue, so the second instance and the argument array
  // are back references.
  return "_Z" + std::to_string(std::strlen(name)) + name + "R6RValueP9CInstanceS2_iPS_";
}

// ---- loading -----------------------------------------------------------------------

void* DLL_Load(const char* name, std::string* mapped) {
  std::string ignored;
  if (mapped == nullptr) mapped = &ignored;
  mapped->clear();
  if (name == nullptr) return nullptr;
  if (Options_WallpaperMode) {
    OutputConsole->Output("Unable to load DLL %s in Live Wallpaper\n", name);
    return nullptr;
  }
  std::string error;
  bool refused = false;
  void* handle = DLLLoadMapped(name, mapped, &error, &refused);
  // Kept apart because mapped is cleared on failure, while the inspection below still needs the
  // path of the name as given.
  const std::string nameMapped = *mapped;
  const std::string extension = Filename_GetExtension(name);
  // A name without an extension gets the first attempt only; the patterns replace an extension and
  // are not added to a plain name.
  if (handle == nullptr && !extension.empty()) {
    const std::string base(name, std::strlen(name) - extension.size());
    for (const char* pattern : kDLLPatterns) {
      const std::string candidate = DLLPatternName(pattern, base);
      std::string candidateMapped;
      // Passes no error or refusal slot, so the report below describes the name the caller asked
      // for and not the last pattern tried.
      handle = DLLLoadMapped(candidate.c_str(), &candidateMapped, nullptr, nullptr);
      if (handle != nullptr) {
        *mapped = candidateMapped;
        break;
      }
    }
  }
  if (handle != nullptr) return handle;
  mapped->clear();
  // A refused name was never opened and has no mapped path, so there is no file to inspect.
  if (refused) {
    OutputConsole->Output("Library \"%s\" not loaded: a path must lead to a file inside the program folder\n", name);
    return nullptr;
  }
  // Scripts may retry a missing library many times; the file is read again only when a different
  // path has failed in between or DLL_FreeAll has cleared the memory of it.
  if (nameMapped != g_dllInspectedPath || g_dllInspectedPath.empty()) {
    g_dllInspectedPath = nameMapped;
    g_dllInspectedFinding = DLL_InspectFile(nameMapped.c_str());
  }
  const std::string& finding = g_dllInspectedFinding;
  OutputConsole->Output("LoadLibraryW(\"%s\") failed with error code %d (\"%s\")%s%s\n", name, 0,
                        error.empty() ? "?" : error.c_str(), finding.empty() ? "" : ". ", finding.c_str());
  return nullptr;
}

// ---- binding ---------------------------------------------------------------------

int32_t DLL_Bind(void* handle, const char* path, const char* name, int32_t callForm, int32_t argCount,
                 const int32_t* argTypes, bool stringResult) {
  if (handle == nullptr || path == nullptr || name == nullptr) return -1;
  int32_t index = -1;
  // Path and symbol name together identify a record, so binding the same pair again gives the same
  // index.
  for (int32_t i = 0; i < g_dllRecordCount; ++i) {
    const DLL_RFunction* r = g_dllRecords.Get(i);
    if (std::strcmp(r->path, path) == 0 && std::strcmp(r->name, name) == 0) {
      index = i;
      break;
    }
  }
  // A record whose library was freed is bound again in place (same index).
  if (index < 0 || g_dllRecords.Get(index)->handle == nullptr) {
    const int32_t n = argCount < 0 ? 0 : argCount;
    // The decorated name carries the argument size, 4 for a string and 8 for a real: a function
    // "f" taking a real and a string is looked up as "_f@12".
    int32_t bytes = 0;
    for (int32_t i = 0; i < n && i < DLL_MAX_ARGS && argTypes != nullptr; ++i)
      bytes += argTypes[i] == DLL_TYPE_STRING ? 4 : 8;
    // Three spellings are tried in turn, and the one that matches decides how DLL_CallFunction
    // will call the entry.
    int32_t form = DLL_FORM_PLAIN;
    void* entry = DLL_FindSymbol(handle, name, DLLItaniumOfDecorated(name));
    if (entry == nullptr) {
      form = DLL_FORM_DECORATED;
      entry = DLL_FindSymbol(handle, ("_" + std::string(name) + "@" + std::to_string(bytes)).c_str(), nullptr);
    }
    if (entry == nullptr) {
      form = DLL_FORM_BUILTIN;
      // The decorated C++ name of the built-in signature; its Itanium counterpart is passed along
      // for libraries built with that mangling.
      const std::string decorated = "?" + std::string(name) + "@@YAXAEAURValue@@PEAVCInstance@@1HPEAU1@@Z";
      entry = DLL_FindSymbol(handle, decorated.c_str(), DLL_BuiltinSymbolItanium(name).c_str());
    }
    // With no symbol found, the caller's form decides whether the limits below apply, so an
    // oversized declaration is reported as such and not as a missing function.
    if (entry == nullptr) form = callForm;
    // A function with the built-in signature receives its arguments as an array of values, so the
    // limits of marshalled calls don't concern it.
    if (form != DLL_FORM_BUILTIN) {
      if (argCount > DLL_MAX_ARGS) {
        DebugConsole->Output("ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n", name,
                             argCount);
        return -1;
      }
      bool text = false;
      for (int32_t i = 0; i < n && argTypes != nullptr; ++i) text = text || argTypes[i] == DLL_TYPE_STRING;
      if (argCount > DLL_MAX_MIXED_ARGS && text) {
        DebugConsole->Output("ERROR :: Extension function %s has more than 4 parameters and they are not all numbers\n",
                             name);
        return -1;
      }
    }
    if (entry == nullptr) {
      // A caller that gives no argument types gets -1 without a message, which allows probing for
      // an optional function.
      if (argTypes != nullptr) {
        OutputConsole->Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", name, path,
                              DLLTypesText(n, argTypes).c_str());
      }
      return -1;
    }
    // Done only after every check has passed, so a failed bind leaves no record behind. When
    // rebinding, the record keeps its texts, since they equal the ones searched for.
    if (index < 0) {
      index = DLLAppendRecord();
      DLL_RFunction* r = g_dllRecords.Get(index);
      r->path = String_Duplicate(path);
      r->name = String_Duplicate(name);
    }
    DLL_RFunction* r = g_dllRecords.Get(index);
    r->handle = handle;
    r->entry = entry;
    r->callForm = form;
  }
  DLL_RFunction* r = g_dllRecords.Get(index);
  // Reached for an existing record too: the latest definition sets the signature for everyone who
  // holds this index, while its entry and call form stay.
  r->argCount = argCount;
  for (int32_t i = 0; i < DLL_MAX_ARGS; ++i)
    r->argTypes[i] = (argTypes != nullptr && i < argCount) ? argTypes[i] : DLL_TYPE_REAL;
  r->resultType = stringResult ? DLL_TYPE_STRING : DLL_TYPE_REAL;
  // Matches any name that contains this text. The function is called at once, on each bind and not
  // just the first, with the four hook pointers.
  if (std::strstr(name, "RegisterCallbacks") != nullptr) {
    using Register = void (*)(void*, void*, void*, void*);
    const ExtensionHooks& h = Extension_Hooks;
    reinterpret_cast<Register>(r->entry)(h.registerCallbacks[0], h.registerCallbacks[1], h.registerCallbacks[2],
                                         h.registerCallbacks[3]);
  }
  return index;
}

int32_t DLL_Define(const char* path, const char* name, int32_t callForm, int32_t argCount, const int32_t* argTypes,
                   int32_t resultType) {
  std::string mapped;
  void* handle = DLL_Load(path, &mapped);
  if (handle == nullptr) return -1;
  // Binds under the mapped path, not the name given, so different names that lead to one file
  // share their records.
  return DLL_Bind(handle, mapped.c_str(), name, callForm, argCount, argTypes, resultType == DLL_TYPE_STRING);
}

void DLL_Free(const char* path) {
  std::string mapped;
  if (!DLL_MapPath(path, &mapped)) return;
  // Taken before the list entry is erased below; otherwise the handle would be lost before it
  // could be closed.
  void* handle = DLLOpenHandleOf(mapped);
  for (int32_t i = 0; i < g_dllRecordCount; ++i) {
    DLL_RFunction* r = g_dllRecords.Get(i);
    if (r->handle != nullptr && mapped == r->path) {
      // A record can carry a handle that was passed straight to DLL_Bind and never entered the
      // open list; it is picked up here.
      if (handle == nullptr) handle = r->handle;
      // Only the handle goes. The record keeps its index, answers calls with 0, and DLL_Bind can
      // revive it when the library is loaded again.
      r->handle = nullptr;
    }
  }
  for (size_t i = 0; i < g_dllOpen.size(); ++i) {
    if (g_dllOpen[i].path == mapped) {
      g_dllOpen.erase(g_dllOpen.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  Library_Close(handle);
}

DLL_RFunction* DLL_GetRecord(int32_t index) {
  // Tests against the count, not the slots, so a spare slot's index is treated like any other
  // unknown one.
  return (index >= 0 && index < g_dllRecordCount) ? g_dllRecords.Get(index) : nullptr;
}

int32_t DLL_RecordCount() { return g_dllRecordCount; }

void DLL_FreeAll() {
  // Deletes the records but closes nothing; the handles are closed from the open list, which has
  // one entry per path. Numbering restarts at 0, so an index from before must not be used
  // afterwards.
  g_dllRecords.SetLength(0);
  g_dllRecordCount = 0;
  for (const DLLOpenLibrary& open : g_dllOpen) Library_Close(open.handle);
  g_dllOpen.clear();
  g_dllInspectedPath.clear();
  g_dllInspectedFinding.clear();
}

// ---- calls -------------------------------------------------------------------------

void DLL_CallFunction(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result) {
  // Set first, so that each early return below answers 0.
  RValue_SetReal(result, 0.0);
  const DLL_RFunction* r = DLL_GetRecord(index);
  // The handle must be tested as well as the entry: DLL_Free clears only the handle, and the entry
  // would then point into an unloaded library.
  if (r == nullptr || r->handle == nullptr || r->entry == nullptr) return;
  if (r->callForm == DLL_FORM_BUILTIN) {
    using Builtin = void (*)(RValue*, CInstance*, CInstance*, int32_t, RValue*);
    // The function writes result itself and gets the actual argc, which is not compared with the
    // declared count.
    reinterpret_cast<Builtin>(r->entry)(result, self, other, argc, args);
    return;
  }
  // A marshalled call needs exactly the declared number of arguments: a function declared with 2
  // and called with 3 is not run. This also bounds the fixed arrays below.
  if (NativeCallsDisabled || argc != r->argCount || argc > DLL_MAX_ARGS) return;
  // Each argument has a slot in both arrays and fills at most one, by the kind of its value. The
  // declared type picks which is read, so a string given for a real arrives as 0 and a number
  // given for a string as null.
  double numbers[DLL_MAX_ARGS] = {};
  const char* texts[DLL_MAX_ARGS] = {};
  for (int32_t i = 0; i < argc; ++i) {
    const uint32_t kind = RValue_Kind(&args[i]);
    if (DLLIsNumberKind(kind)) numbers[i] = ZqrGR(args, i);
    if (kind == VALUE_PTR) texts[i] = static_cast<const char*>(args[i].ptr);
    if (kind == VALUE_STRING) texts[i] = RValue_StringText(&args[i]);
  }
  double real = 0.0;
  const char* text = nullptr;
  // When no call shape fits, the native function has not run and result keeps its 0.
  if (!DLL_MarshalCall(r->entry, argc, r->argTypes, numbers, texts, r->resultType == DLL_TYPE_STRING, &real, &text))
    return;
  if (r->resultType == DLL_TYPE_STRING) {
    RValue_AssignString(result, text);
  } else {
    RValue_SetReal(result, real);
  }
}
