// The queries on extension packages, as built-ins and as plain C functions
// for native libraries. Packages, versions and options belong to the
// extension loader, reached through Misc_Hooks; without it no package exists.
#include "engine/script/builtins/MiscBuiltins.h"

#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/script/Nursery.h"
#include "engine/script/builtins/MiscBuiltinsInternal.h"
#include "engine/value/Error.h"

namespace {

// Turns a name into the loader's package index. A null name or a missing hook gives -1, and
// callers take any negative index to mean that the package does not exist.
int32_t FindPackage(const char* name) {
  return (name != nullptr && Misc_Hooks.extensionFind) ? Misc_Hooks.extensionFind(name) : -1;
}

// Extra arguments are refused just like missing ones. On false the error has already been raised,
// so the caller only has to return.
bool ExactArgs(int32_t argc, int32_t n, const char* message) {
  if (argc == n) return true;
  Error_Raise("%s", message);
  return false;
}

// A negative count becomes 0. This matters to F_ExtensionGetOptionNames, which converts the count
// to size_t for a vector, where -1 would turn into an enormous size.
int32_t OptionCount(int32_t package) {
  const int32_t n = Misc_Hooks.extensionOptionCount ? Misc_Hooks.extensionOptionCount(package) : 0;
  return n > 0 ? n : 0;
}

const char* OptionName(int32_t package, int32_t i) {
  return Misc_Hooks.extensionOptionName ? Misc_Hooks.extensionOptionName(package, i) : nullptr;
}

// out (uninitialised) := the option's value, undefined when there is none.
void OptionValue(int32_t package, const char* option, RValue* out) {
  // Made undefined before the early return, so callers always hold a value they can release, even
  // for an unknown package.
  out->flags = 0;
  RValue_InitUndefined(out);
  if (package < 0 || option == nullptr || !Misc_Hooks.extensionOptionValue) return;
  Misc_Hooks.extensionOptionValue(package, option, out);
}

}  // namespace

void F_ExtensionExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_exists() - requires one argument to be passed in")) return;
  RValue_SetReal(result, FindPackage(ZqrGS(args, 0)) >= 0 ? 1.0 : 0.0);
}

// An unknown package leaves the result as it came in; a known package without a version text gives
// an empty string.
void F_ExtensionGetVersion(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_get_version() - requires one argument to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  if (package < 0) return;
  const char* version = Misc_Hooks.extensionVersion ? Misc_Hooks.extensionVersion(package) : nullptr;
  RValue_AssignString(result, version ? version : "");
}

void F_ExtensionGetOptions(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_get_options() - requires one argument to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  if (package < 0) return;
  ZqrObjectBase* out = Misc_NewResultStruct(result);
  const int32_t count = OptionCount(package);
  for (int32_t i = 0; i < count; ++i) {
    // An option without a name cannot become a member and is skipped, so the struct may hold fewer
    // members than the option count.
    const char* name = OptionName(package, i);
    if (name == nullptr) continue;
    // Declared inside the loop so that each option's value is released before the next one is
    // read.
    MiscValueScope value;
    OptionValue(package, name, &value.v);
    out->SetNamedValue(name, &value.v, MISC_MEMBER_FLAGS);
  }
}

void F_ExtensionGetOptionCount(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_get_option_count() - requires one argument to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  if (package >= 0) RValue_SetReal(result, OptionCount(package));
}

void F_ExtensionGetOptionNames(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_get_option_names() - requires one argument to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  if (package < 0) return;
  const int32_t count = OptionCount(package);
  std::vector<const char*> names(static_cast<size_t>(count));
  // Null names are kept here and become empty strings in Misc_NewArray, so the array's length
  // equals the option count and each position equals the option's index.
  for (int32_t i = 0; i < count; ++i) names[static_cast<size_t>(i)] = OptionName(package, i);
  // Misc_NewArray overwrites its target without releasing it, so the old value has to go first.
  RValue_Free(result);
  Misc_NewArray(result, count, nullptr, names.data());
}

// An unknown package or option sets the result to undefined, whereas the other package queries
// leave the result alone for an unknown package.
void F_ExtensionGetOptionValue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 2, "extension_get_option_value() - requires two arguments to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  const char* option = ZqrGS(args, 1);
  MiscValueScope value;
  OptionValue(package, option, &value.v);
  RValue_Free(result);
  *result = value.v;
  // The plain copy moved the value into result. Resetting the local to undefined keeps its scope
  // from releasing what result now owns.
  RValue_InitUndefined(&value.v);
}

// Tells an unknown package, "undefined", from a known one that has no version, "". The hook's text
// is returned as it is, without a copy.
const char* Extension_GetVersionText(const char* package) {
  const int32_t p = FindPackage(package);
  const char* version = (p >= 0 && Misc_Hooks.extensionVersion) ? Misc_Hooks.extensionVersion(p) : nullptr;
  if (p < 0) return "undefined";
  return version ? version : "";
}

// The result must already be a valid value, since it is released before the new one is moved in.
// An unknown package or option yields undefined.
void Extension_GetOptionByName(RValue* result, const char* package, const char* option) {
  MiscValueScope value;
  OptionValue(FindPackage(package), option, &value.v);
  RValue_Free(result);
  *result = value.v;
  RValue_InitUndefined(&value.v);
}

// A bool is read from the same member as a real. A 64-bit integer beyond 2^53 may be rounded in
// the conversion, and a missing option gives 0.0.
double Extension_GetOptionReal(const char* package, const char* option) {
  MiscValueScope value;
  OptionValue(FindPackage(package), option, &value.v);
  switch (RValue_Kind(&value.v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return value.v.real;
    case VALUE_INT32:
      return value.v.i32;
    case VALUE_INT64:
      return static_cast<double>(value.v.i64);
    default:
      return 0.0;  // texts and other kinds have no number here
  }
}

const char* Extension_GetOptionText(const char* package, const char* option) {
  MiscValueScope value;
  OptionValue(FindPackage(package), option, &value.v);
  // The value is released here: its text is kept in the nursery.
  return Nursery_CopyText(ZqrGS(&value.v, 0));
}
