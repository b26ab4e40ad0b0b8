// The input library started for real in a benchmark program, without a data
// file: the parts it does not measure are no-ops, the background virtual
// button is a bare struct, and the program gives the default profiles.
// Included by one file of each benchmark program (it defines scripts).
#pragma once

#include <utility>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/input/InputLibRegister.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

QXL_SCRIPT(bench_input_noop) {}
QXL_CONSTRUCTOR(bench_input_record) {}
QXL_SCRIPT(bench_input_self) { f.Return(f.SelfValue()); }
QXL_SCRIPT(bench_input_virtual_create) {
  CValue button = CValue::NewStruct();
  Var(button, var___set_as_background) = CValue::Method(&qxl_Script_bench_input_self, button.Obj());
  f.Return(button);
}

// Runs a library script as compiled code does, with the global object as self.
inline CValue InputBench_Run(ScriptFunction fn, std::vector<CValue> args = {}) {
  std::vector<RValue*> pointers;
  for (CValue& a : args) pointers.push_back(&a.v);
  CValue result;
  fn(Script_Instance(GlobalStruct), Script_Instance(GlobalStruct), &result.v, int32_t(pointers.size()),
     pointers.data());
  return result;
}

inline CValue InputBench_CallBuiltin(const char* name, std::vector<CValue> args) {
  CValue result;
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf(name), &result.v, nullptr, nullptr, int32_t(args.size()),
                         reinterpret_cast<RValue*>(args.data()));
  return result;
}

// Registers the engine and the library over a world without a data file.
inline void InputBench_RegisterLibrary() {
  InputLib_Register();
  BuiltinGroup_RegisterCamera();
  InitQXLFunctions();
  GC_SetTorture(false);
  BuiltinVariable_Init();
  Variable_InitTables(0, 64);
  Object_CreateGlobals(16);
  ScriptRegistry_UseWithoutDataFile();
}

// Registers the engine and the library, fills the empty seam entries and
// starts the library with `profiles` as its default profiles; the state.
inline CValue InputBench_Start(ScriptFunction profiles) {
  CConsoleCapture quiet;
  InputBench_RegisterLibrary();
  InputLibHooks& h = InputLib_Hooks;
  for (ScriptFunction* entry :
       {&h.bindingEmpty, &h.keyNameSet, &h.gamepadTesterInit, &h.ignoreKeyAdd, &h.keyIsIgnored, &h.sourceModeSet,
        &h.sourceDetectInput, &h.loadSdl2FromFile, &h.loadSdl2FromString, &h.defineGamepadTypes, &h.loadTypeCsv,
        &h.loadBlacklistCsv, &h.gamepadIsConnected, &h.axisIsDirectional, &h.steamTypeSet, &h.gamepadStopTriggerEffects,
        &h.finalizeVerbGroups, &h.systemTick})
    if (*entry == nullptr) *entry = &qxl_Script_bench_input_noop;
  for (const NameBinding** entry : {&h.classBinding, &h.classCursor, &h.classChordState})
    if (*entry == nullptr) *entry = &qxl_id_bench_input_record;
  h.virtualCreate = &qxl_Script_bench_input_virtual_create;
  h.finalizeDefaultProfiles = profiles;
  return InputBench_Run(qxl_Script___input_global);
}
