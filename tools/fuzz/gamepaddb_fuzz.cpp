// Fuzz target of the controller database files: the input is split at its
// first two 0x01 bytes into an SDL2 database text, a controller type table
// and a blacklist table. The text goes to the database parser; the tables
// go to the CSV splitter and, written to a file, to both table loaders;
// every definition the parser stored is then applied as a gamepad's
// mapping. No input may crash, read outside a string or an array, or
// convert an unclamped number to an integer.
// Standalone (scripts/fuzz.sh gamepaddb) it starts the library on its
// first input. The test suite links it with -DGAMEPADDB_FUZZ_IN_TESTS and
// calls GamepadDbFuzz_OneInput inside its own started library.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

extern "C" int GamepadDbFuzz_OneInput(const uint8_t* data, size_t size);

namespace gamepaddb_fuzz {

CValue Run(ScriptFunction fn, std::vector<CValue> args, const CValue* self = nullptr) {
  std::vector<RValue*> pointers;
  for (CValue& a : args) pointers.push_back(&a.v);
  CValue result;
  CInstance* me = self != nullptr ? Script_Instance(self->Obj()) : Script_Instance(GlobalStruct);
  fn(me, Script_Instance(GlobalStruct), &result.v, int32_t(pointers.size()), pointers.data());
  return result;
}
CValue Builtin(const char* name, CArgs args) {
  return Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(name), args);
}

// A table written where the loaders can read it; its path.
std::string Table(const char* name, const std::string& text) {
  const std::string path = std::string("/tmp/gamepaddb_fuzz_") + name;
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  return path;
}

}  // namespace gamepaddb_fuzz

namespace gdf = gamepaddb_fuzz;

// Argument: a definition. A record of an engine slot, its tables emptied,
// mapped from the definition alone.
QXL_SCRIPT(gamepaddb_fuzz_apply) {
  const CValue pad = f.New(qxl_id___input_class_gamepad, {11});
  for (const char* member : {"__mapping_kvg_to_raw"})
    f.Call(fn_variable_struct_set, {pad, member, CValue::NewStruct()});
  f.Call(fn_variable_struct_set, {pad, "__mapping_array", f.Call(fn_array_create, {0})});
  for (const char* member : {"__blacklisted", "__xinput"}) f.Call(fn_variable_struct_set, {pad, member, false});
  f.Call(fn_variable_struct_set, {pad, "__raw_type", "Unknown"});
  f.Call(fn_variable_struct_set, {pad, "__sdl2_definition", f.Arg(0)});
  gdf::Run(qxl_Script___input_gamepad_set_mapping, {}, &pad);
}

extern "C" int GamepadDbFuzz_OneInput(const uint8_t* data, size_t size) {
  // Texts end at a zero byte, as the engine's strings do.
  std::string input(reinterpret_cast<const char*>(data), size);
  input = input.substr(0, input.find('\0'));
  const size_t first = input.find('\x01');
  const size_t second = first == std::string::npos ? std::string::npos : input.find('\x01', first + 1);
  const std::string database = input.substr(0, first);
  const std::string types = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
  const std::string blacklist = second == std::string::npos ? "" : input.substr(second + 1);

  CConsoleCapture quiet;
  const CValue state = gdf::Run(qxl_Script___input_global, {});
  CValue fresh = CValue::NewStruct();
  for (const char* member : {"by_guid", "by_vendor_product", "by_description"})
    gdf::Builtin("variable_struct_set", {fresh, member, CValue::NewStruct()});
  gdf::Builtin("variable_struct_set", {state, "__sdl2_database", fresh});
  gdf::Builtin("variable_struct_set", {state, "__raw_type_dictionary", CValue::NewStruct()});
  gdf::Builtin("variable_struct_set", {state, "__blacklist_dictionary", CValue::NewStruct()});

  gdf::Run(qxl_Script___input_load_sdl2_from_string_internal, {CValue(database.c_str())});
  gdf::Run(qxl_Script___input_csv_to_array, {CValue(types.c_str())});
  const bool unrestricted = LoadSave_UnrestrictedAccess();
  LoadSave_SetUnrestrictedAccess(true);
  gdf::Run(qxl_Script___input_load_type_csv, {CValue(gdf::Table("types.csv", types).c_str())});
  gdf::Run(qxl_Script___input_load_blacklist_csv, {CValue(gdf::Table("blacklist.csv", blacklist).c_str())});
  LoadSave_SetUnrestrictedAccess(unrestricted);

  // Every stored definition, applied as the mapping of a record in the last slot.
  const CValue byGuid = gdf::Builtin("variable_struct_get", {fresh, "by_guid"});
  const CValue names = gdf::Builtin("variable_struct_get_names", {byGuid});
  for (int32_t i = 0; i < names.Length(); ++i)
    gdf::Run(qxl_Script_gamepaddb_fuzz_apply, {gdf::Builtin("variable_struct_get", {byGuid, names[i]})});
  return 0;
}

#ifndef GAMEPADDB_FUZZ_IN_TESTS

#include "engine/run/Gamepad.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/input/InputLibRegister.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    CConsoleCapture quiet;
    InputLib_Register();
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
    BuiltinVariable_Init();
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
    Gamepad_CreateSlots(kGamepadPoolSlots);
    return true;
  }();
  (void)ready;
  return GamepadDbFuzz_OneInput(data, size);
}

#endif
