// Running the packages' initialisation and finalisation functions, and the
// pre-graphics entry of libraries named by options.ini. Failures here stop
// the game start, which looks only at the result: they are reported on the
// error console and answered with false, never thrown past the caller.
#include <cstring>
#include <string>

#include "engine/platform/Console.h"
#include "engine/platform/SharedLibrary.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/extensions/Extension.h"
#include "engine/script/extensions/NativeLibrary.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

namespace {

// The self and other of an initialisation call: an instance at (0, 0) that
// belongs to no object list.
class CExtTemporaryInstance {
 public:
  // The instance comes from the hook when one is set, otherwise from a plain new.
  CExtTemporaryInstance()
      : m_instance(Extension_Hooks.temporaryInstance != nullptr ? Extension_Hooks.temporaryInstance()
                                                                : new CInstance(0.0f, 0.0f, 0, -1, false)) {}
  // The two hooks belong together: set both or neither, or an instance would be released in a
  // different way from how it was made.
  ~CExtTemporaryInstance() {
    if (Extension_Hooks.releaseInstance != nullptr) {
      Extension_Hooks.releaseInstance(m_instance);
    } else {
      delete m_instance;
    }
  }
  // A copy would release the same instance a second time.
  CExtTemporaryInstance(const CExtTemporaryInstance&) = delete;
  CExtTemporaryInstance& operator=(const CExtTemporaryInstance&) = delete;
  CInstance* Get() const { return m_instance; }

 private:
  CInstance* m_instance;
};

void ExtReportFailure(const std::string& text) { Platform_ConsolePrintf(PlatformConsole::Error, "%s\n", text.c_str()); }

// One package function by its script name, or null.
const CExtensionFunction* ExtFunctionOfPackage(const CExtensionPackage* p, const char* name) {
  for (int32_t f = 0; f < p->m_files.count; ++f) {
    const CExtensionFile* file = p->m_files.items[f];
    for (int32_t k = 0; k < file->m_functions.count; ++k) {
      const CExtensionFunction* fn = file->m_functions.items[k];
      if (fn->m_name != nullptr && std::strcmp(fn->m_name, name) == 0) return fn;
    }
  }
  return nullptr;
}

// Tries the script first and turns to the package's function when no script has the name; a script
// that fails does not fall back to the function. What the call returns is discarded and has no say
// in success.
bool ExtRunOne(const CExtensionPackage* p, const char* name, const char* what) {
  CExtTemporaryInstance instance;
  CInstance* self = instance.Get();
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  // Frees the result on every way out, a thrown error included. It is declared after the temporary
  // instance, so the result is released while that instance still exists.
  struct Release {
    RValue* v;
    ~Release() { RValue_Free(v); }
  } release{&result};
  // The name "start" looks for the script "qxl_Script_start".
  const std::string scriptName = "qxl_Script_" + std::string(name);
  const int32_t script = Script_Hooks.indexByName != nullptr ? Script_Hooks.indexByName(scriptName.c_str()) : -1;
  if (script >= 0) {
    ScriptFunction function = Script_Hooks.function != nullptr ? Script_Hooks.function(script) : nullptr;
    try {
      // A compiled function is called directly; without one, Script_Run gets the script index
      // raised to a function id.
      if (function != nullptr) {
        function(self, self, &result, 0, nullptr);
        return true;
      }
      if (Script_Run(FUNCTION_ID_SCRIPT_BASE + script, self, self, 0, &result, nullptr)) return true;
      ExtReportFailure(std::string("Could not run ") + what + " script " + name);
    } catch (const ZqrQXLException& e) {
      ExtReportFailure(e.what());
    }
    return false;
  }
  const CExtensionFunction* fn = ExtFunctionOfPackage(p, name);
  if (fn == nullptr) {
    ExtReportFailure(std::string("Could not locate ") + what + " function " + name);
    return false;
  }
  // A function whose call kind is not 0 is not called, and this still counts as success. That
  // covers script packages and files that are not native libraries.
  if (Extension_CallKind(fn->m_id) == 0) {
    try {
      DLL_CallFunction(self, self, Extension_NativeRecord(fn->m_id), 0, nullptr, &result);
    } catch (const ZqrQXLException& e) {
      ExtReportFailure(e.what());
      return false;
    }
  }
  return true;
}

bool ExtRunAll(bool initialise) {
  for (int32_t i = 0; i < Extension_PackageCount(); ++i) {
    const CExtensionPackage* p = Extension_Package(i);
    for (int32_t f = 0; f < p->m_files.count; ++f) {
      const CExtensionFile* file = p->m_files.items[f];
      const char* name = initialise ? file->m_initName : file->m_finalName;
      // A file without such a function is passed over and is no failure.
      if (name == nullptr || name[0] == '\0') continue;
      if (!ExtRunOne(p, name, initialise ? "initialization" : "finalization")) return false;
    }
  }
  return true;
}

}  // namespace

// Extension_LoadLibraries has to run first: with empty id tables each package function has call
// kind -1 and would be taken as done without being called.
bool Extension_Initialize() { return ExtRunAll(true); }
bool Extension_Finalize() { return ExtRunAll(false); }

// Uses neither the package list nor the id tables, so it can run before a data file is read. The
// function is looked for under three names in turn, and the first one found is called.
bool Extension_PreGraphicsInit(const char* fileList, const char* functionName, const char* argument) {
  if (fileList == nullptr || functionName == nullptr) return false;
  // The first listed file the program folder has; the save area is never
  // searched for libraries.
  std::string chosen;
  const std::string list = fileList;
  // For "a.dll|b.dll" the pieces are characters 0 to 4 and 6 to 10; start then becomes 12, past
  // the size of 11, and the loop ends. Empty pieces are skipped.
  for (size_t start = 0; start <= list.size() && chosen.empty();) {
    size_t end = list.find('|', start);
    if (end == std::string::npos) end = list.size();
    const std::string piece = list.substr(start, end - start);
    char path[DLL_MAX_PATH + 1];
    // The hook serves as a test here: the path it writes is not used, and DLL_Load gets the name
    // as listed. With no hook set, no file is chosen.
    if (!piece.empty() && Extension_Hooks.programFile != nullptr &&
        Extension_Hooks.programFile(piece.c_str(), path, sizeof(path)))
      chosen = piece;
    start = end + 1;
  }
  if (chosen.empty()) {
    DebugConsole->Output("Failed to initialized extension, tried files: %s.\n", fileList);
    return false;
  }
  std::string mapped;
  void* handle = DLL_Load(chosen.c_str(), &mapped);
  if (handle == nullptr) return false;
  const std::string name = functionName;
  const char* text = argument != nullptr ? argument : "";
  if (void* plain = DLL_FindSymbol(handle, name.c_str(), nullptr)) {
    reinterpret_cast<double (*)(const char*)>(plain)(text);
    return true;
  }
  // The decorated form of a 32-bit Windows stdcall function with 4 bytes of arguments, here one
  // pointer: "Init" becomes "_Init@4".
  if (void* decorated = DLL_FindSymbol(handle, ("_" + name + "@4").c_str(), nullptr)) {
    reinterpret_cast<double (*)(const char*)>(decorated)(text);
    return true;
  }
  // The decorated name spells out the parameters of a built-in function: result reference, self,
  // other, argument count, argument array. The cast below has to match that order. The last
  // parameter of DLL_FindSymbol offers the same function's name in the Itanium scheme.
  const std::string builtinName = "?" + name + "@@YAXAEAURValue@@PEAVCInstance@@1HPEAU1@@Z";
  if (void* builtin = DLL_FindSymbol(handle, builtinName.c_str(), DLL_BuiltinSymbolItanium(name.c_str()).c_str())) {
    RValue result;
    // The flags are cleared before the value is set, as in ExtRunOne, because a local RValue
    // starts with unset content.
    result.flags = 0;
    RValue_InitReal(&result, 0.0);
    RValue arg;
    arg.flags = 0;
    RValue_InitString(&arg, text);
    // Self and other are null here, unlike in ExtRunOne, and the text travels as the single
    // argument.
    reinterpret_cast<void (*)(RValue*, CInstance*, CInstance*, int32_t, RValue*)>(builtin)(&result, nullptr, nullptr, 1,
                                                                                           &arg);
    RValue_Free(&arg);
    RValue_Free(&result);
    return true;
  }
  OutputConsole->Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", name.c_str(),
                        mapped.c_str(), "1");
  return false;
}
