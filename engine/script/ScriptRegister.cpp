// Installs the script area once. Groups are only installed here; their ids
// are given later by InitQXLFunctions in the fixed group order, so the order
// of the calls below does not change any function id.
#include "engine/script/ScriptRegister.h"

#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RuntimeOps.h"
#include "engine/script/ScriptError.h"
#include "engine/script/With.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/script/builtins/MiscGroup.h"
#include "engine/script/builtins/ResourceGroup.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/extensions/Extension.h"
#include "engine/script/vm/VMContext.h"
#include "engine/value/Instance.h"
#include "engine/value/Struct.h"
#include "engine/value/ValueRegister.h"

void Script_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Value_Register();
  RuntimeOps_InstallHooks();
  CodeExecution_InstallHooks();
  ScriptError_InstallReporter();
  BuiltinTable_InstallHooks();
  VM_InstallHooks();
  Extension_InstallHooks();
  ScriptTable_InstallHooks();
  // The interpreter's `with` finds its instances as compiled code does.
  VM_Hooks.withInstances = &WithIteration_Collect;
  // An interpreter fault is a fatal report: the message box (else the error
  // console), then the process ends with -1.
  VM_Hooks.fatalError = [](const char* message) {
    GameData_ShowMessage(message);
    GameData_ExitProcess(-1);
  };
  // New instances start with as many slots as the compiled names need.
  Instance_Hooks.slotHint = [] { return ScriptSlotHint; };
  GameData_Hooks.setWorkingDirectory = &BuiltinVariable_InitWorkingDirectory;
  // Made while the game data loads, so that it lives in the oldest generation.
  GameData_Hooks.createObjectPrototype = [] { JS_NewObjectPrototype(); };
  BuiltinVariable_Hooks.projectName = [] { return GameData_Header.gameName.c_str(); };
  BuiltinGroup_Install(BUILTIN_GROUP_MATH, &CoreGroup_Register);
  BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &Resource_RegisterBuiltins);
  BuiltinGroup_Install(BUILTIN_GROUP_MISC, &MiscFunctions_Register);
}
