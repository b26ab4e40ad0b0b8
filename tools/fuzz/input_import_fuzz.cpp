// Fuzz target of the input library's saved-settings import: the input is
// taken as text and handed to player 0's whole-player import, then to its
// profile import into an automatic profile or into a new one, through the
// player's method and the public profile import, and last to the whole
// settings document's import. No input may crash or read outside what it
// was given; an import that raises must leave the export (the player's, or
// the whole document's) exactly as it was; one that succeeds must leave
// settings whose own export imports back without an error and unchanged.
// Standalone (scripts/fuzz.sh input_import) it starts the library on its
// first input with a small configuration of its own. The test suite links
// it with -DINPUT_IMPORT_FUZZ_IN_TESTS and calls InputImportFuzz_OneInput
// inside its own started library. Built with -DINPUT_IMPORT_FUZZ_WRITE_SEEDS
// it is instead a program that writes a seed corpus to a folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fuzz/FuzzSeeds.h"
#include "tools/fuzz/InputImportSeeds.h"

#ifdef INPUT_IMPORT_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) { return FuzzSeeds_Main(argc, argv, inputimportseeds::InputImportSeeds()); }

#else

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/ObjectBase.h"
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputSettingsExport.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputScripts.h"

extern "C" int InputImportFuzz_OneInput(const uint8_t* data, size_t size);

namespace input_import_fuzz {

CValue Builtin(const char* name, CArgs args) {
  return Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(name), args);
}

// The built-ins the comparison calls for every value, looked up once.
struct CanonicalBuiltins {
  int32_t names = BuiltinFunction_IndexOf("variable_struct_get_names");
  int32_t get = BuiltinFunction_IndexOf("variable_struct_get");
  int32_t string = BuiltinFunction_IndexOf("string");
};
CValue Call(int32_t id, CArgs args) { return Script_CallBuiltin(nullptr, nullptr, id, args); }

// record.method(args) as compiled code calls it; false when it raised.
bool TryMethod(const CValue& record, const CVariableBinding& method, std::vector<CValue> args, CValue* out = nullptr) {
  std::vector<RValue*> pointers;
  for (CValue& a : args) pointers.push_back(&a.v);
  CValue callee = Var(record, method).Get();
  CTryBlock t;
  try {
    CValue result;
    Method_Call(Script_Instance(record.Obj()), Script_Instance(GlobalStruct), &result.v, int32_t(pointers.size()),
                &callee.v, pointers.data());
    if (out != nullptr) *out = result;
    return true;
  } catch (ZqrQXLException& e) {
    t.Caught(e);
    return false;
  }
}

// A value's text with every struct's keys sorted, so equal exports give
// equal texts whatever order their members were made in.
void Canonical(const CValue& v, std::string* out) {
  static const CanonicalBuiltins ids;
  if (v.Kind() == VALUE_ARRAY) {
    *out += '[';
    for (int32_t i = 0; i < v.Length(); ++i) {
      if (i > 0) *out += ',';
      Canonical(v[i], out);
    }
    *out += ']';
  } else if (InputLib_IsStruct(v)) {
    const CValue list = Call(ids.names, {v});
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.Length(); ++i) {
      const CValue name = list[i];
      names.push_back(name.Text() != nullptr ? name.Text() : "");
    }
    std::sort(names.begin(), names.end());
    *out += '{';
    for (const std::string& name : names) {
      *out += name + ':';
      Canonical(Call(ids.get, {v, CValue(name.c_str())}), out);
      *out += ',';
    }
    *out += '}';
  } else {
    const CValue text = Call(ids.string, {v});
    *out += std::to_string(v.Kind()) + ':' + (text.Text() != nullptr ? text.Text() : "");
  }
}

std::string ExportOf(const CValue& player, CValue* exported = nullptr) {
  CValue value;
  if (!TryMethod(player, var___export, {CValue(false), CValue(false)}, &value)) __builtin_trap();
  if (exported != nullptr) *exported = value;
  std::string text;
  Canonical(value, &text);
  return text;
}

// A library script as compiled code calls it; false when it raised.
bool TryScript(ScriptFunction script, std::vector<CValue> args, CValue* out = nullptr) {
  std::vector<RValue*> pointers;
  for (CValue& a : args) pointers.push_back(&a.v);
  CTryBlock t;
  try {
    CValue result;
    script(Script_Instance(GlobalStruct), Script_Instance(GlobalStruct), &result.v, int32_t(pointers.size()),
           pointers.data());
    if (out != nullptr) *out = result;
    return true;
  } catch (ZqrQXLException& e) {
    t.Caught(e);
    return false;
  }
}

// The whole settings document, canonical.
std::string DocumentOf(CValue* exported = nullptr) {
  CValue value;
  if (!TryScript(&qxl_Script_input_system_export, {CValue(false)}, &value)) __builtin_trap();
  if (exported != nullptr) *exported = value;
  std::string text;
  Canonical(value, &text);
  return text;
}

void ImportDocument(const CValue& text) {
  const std::string before = DocumentOf();
  if (!TryScript(&qxl_Script_input_system_import, {text})) {
    if (DocumentOf() != before) __builtin_trap();
    return;
  }
  CValue exported;
  const std::string after = DocumentOf(&exported);
  if (!TryScript(&qxl_Script_input_system_import, {exported}) || DocumentOf() != after) __builtin_trap();
}

// The public profile import into player 0's profile of that name.
void ImportProfile(const CValue& player, const CValue& text, const CValue& name) {
  const std::string before = ExportOf(player);
  if (!TryScript(&qxl_Script_input_profile_import, {text, name, CValue(0)})) {
    if (ExportOf(player) != before) __builtin_trap();
    return;
  }
  CValue exported;
  if (!TryScript(&qxl_Script_input_profile_export, {name, CValue(0), CValue(false)}, &exported)) __builtin_trap();
  const std::string after = ExportOf(player);
  if (!TryScript(&qxl_Script_input_profile_import, {exported, name, CValue(0)}) || ExportOf(player) != after)
    __builtin_trap();
}

void ImportOnce(const CValue& player, const CVariableBinding& method, std::vector<CValue> args) {
  const std::string before = ExportOf(player);
  if (!TryMethod(player, method, std::move(args))) {
    if (ExportOf(player) != before) __builtin_trap();
    return;
  }
  CValue exported;
  const std::string after = ExportOf(player, &exported);
  if (!TryMethod(player, var___import, {exported}) || ExportOf(player) != after) __builtin_trap();
}

}  // namespace input_import_fuzz

extern "C" int InputImportFuzz_OneInput(const uint8_t* data, size_t size) {
  namespace iif = input_import_fuzz;
  if (size > (1u << 16)) return 0;
  CConsoleCapture quiet;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const CValue text(bytes.c_str());
  CValue state;
  RValue* none = nullptr;
  qxl_Script___input_global(Script_Instance(GlobalStruct), Script_Instance(GlobalStruct), &state.v, 0, &none);
  const CValue players = Var(state, var___players).Get();
  const CValue player = players[0];
  iif::ImportOnce(player, var___import, {text});
  // Odd and even sizes take turns: a default profile the player has, whose
  // device rule applies, and a new profile that a refusal must not leave.
  iif::ImportOnce(player, var___profile_import, {text, CValue(size % 2 == 0 ? "keyboard_and_mouse" : "fuzzed")});
  iif::ImportProfile(player, text, CValue(size % 2 == 0 ? "gamepad" : "fuzzed"));
  iif::ImportDocument(text);
  // The next input starts from the configured players again.
  if (!iif::TryScript(&qxl_Script_input_system_reset, {})) __builtin_trap();
  Var(player, var___trigger_effect_strength) = CValue(1);
  return 0;
}

#ifndef INPUT_IMPORT_FUZZ_IN_TESTS

#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/input/InputLibRegister.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/system/InputHooks.h"

// Stand-ins for the library's parts that start-up calls and this target
// does not exercise.
QXL_SCRIPT(input_import_fuzz_nothing) {}
QXL_SCRIPT(input_import_fuzz_unknown) { f.Return(CValue("unknown")); }
QXL_CONSTRUCTOR(input_import_fuzz_record) {}
QXL_SCRIPT(input_import_fuzz_as_background) { f.Return(f.SelfValue()); }
QXL_SCRIPT(input_import_fuzz_virtual) {
  CValue button = CValue::NewStruct();
  Var(button, var___set_as_background) = CValue::Method(&qxl_Script_input_import_fuzz_as_background, button.Obj());
  f.Return(button);
}
// The configuration: three verbs, three default profiles with a binding of
// each device, built on the default player as start-up builds them.
QXL_SCRIPT(input_import_fuzz_profiles) {
  const CValue s = f.Call(qxl_Script___input_global);
  for (const char* verb : {"up", "fire", "menu"}) {
    input_import_fuzz::Builtin("array_push", {Var(s, var___basic_verb_array), verb});
    f.Call(fn_variable_struct_set, {Var(s, var___basic_verb_dict), verb, true});
  }
  const char* const profiles[] = {"keyboard_and_mouse", "gamepad", "touch"};
  CValue definitions = CValue::NewStruct();
  for (const char* name : profiles) f.Call(fn_variable_struct_set, {definitions, name, CValue::NewStruct()});
  Var(s, var___default_profile_dict) = definitions;
  const CValue defaults = Var(s, var___default_player).Get();
  for (const char* name : profiles) InputLib_CallMethod(f, defaults, var___profile_ensure, {name});
  InputLib_CallMethod(f, defaults, var___binding_set,
                      {"keyboard_and_mouse", "up", 0, f.Call(qxl_Script_input_binding_key, {"W"})});
  InputLib_CallMethod(f, defaults, var___binding_set,
                      {"gamepad", "fire", 0, f.Call(qxl_Script_input_binding_gamepad_button, {32769})});
  InputLib_CallMethod(f, defaults, var___binding_set,
                      {"touch", "menu", 0, f.Call(qxl_Script_input_binding_virtual_button)});
  const CValue players = Var(s, var___players).Get();
  for (int32_t p = 0; p < players.Length(); ++p) {
    for (const char* name : profiles) InputLib_CallMethod(f, players[p], var___profile_ensure, {name});
    InputLib_CallMethod(f, players[p], var___reset);
  }
}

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
    InputLibHooks& h = InputLib_Hooks;
    for (InputScriptEntry entry :
         {&InputLibHooks::gamepadTesterInit, &InputLibHooks::ignoreKeyAdd, &InputLibHooks::keyIsIgnored,
          &InputLibHooks::sourceModeSet, &InputLibHooks::sourceDetectInput, &InputLibHooks::loadSdl2FromFile,
          &InputLibHooks::loadSdl2FromString, &InputLibHooks::defineGamepadTypes, &InputLibHooks::loadTypeCsv,
          &InputLibHooks::loadBlacklistCsv, &InputLibHooks::gamepadIsConnected, &InputLibHooks::axisIsDirectional,
          &InputLibHooks::steamTypeSet, &InputLibHooks::gamepadStopTriggerEffects, &InputLibHooks::finalizeVerbGroups,
          &InputLibHooks::verbConsume, &InputLibHooks::systemTick, &InputLibHooks::snapToJson,
          &InputLibHooks::gamepadIsAnyConnected})
      if (h.*entry == nullptr) h.*entry = &qxl_Script_input_import_fuzz_nothing;
    if (h.mouseCaptureSet == nullptr) h.mouseCaptureSet = &qxl_Script_input_import_fuzz_nothing;
    if (h.gamepadConstantGetName == nullptr) h.gamepadConstantGetName = &qxl_Script_input_import_fuzz_unknown;
    if (h.virtualCreate == nullptr) h.virtualCreate = &qxl_Script_input_import_fuzz_virtual;
    if (h.finalizeDefaultProfiles == nullptr) h.finalizeDefaultProfiles = &qxl_Script_input_import_fuzz_profiles;
    for (InputConstructorEntry entry :
         {&InputLibHooks::classCursor, &InputLibHooks::classVerbState, &InputLibHooks::classChordState})
      if (h.*entry == nullptr) h.*entry = &qxl_id_input_import_fuzz_record;
    CValue state;
    RValue* none = nullptr;
    qxl_Script___input_global(Script_Instance(GlobalStruct), Script_Instance(GlobalStruct), &state.v, 0, &none);
    return true;
  }();
  (void)ready;
  return InputImportFuzz_OneInput(data, size);
}

#endif

#endif
