// Running code entries and calling extension functions from compiled code.
// Invariant: code entry slot i of the code table holds the entry made for
// the i-th Code_Add (or null for code index -1) for the rest of the run;
// Code_Execute clears ScriptErrorPending before the entry runs, so a pending
// error after it belongs to that entry.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

class CCode;

// What running code needs of extensions, the interpreter and the profiler,
// which are built by later modules; an empty entry answers "there is none".
struct CodeExecutionHooks {
  // The extension function id (without the 500,000 base) of a name; -1 when none.
  int32_t (*extensionFind)(const char* name);
  // Calls extension function `index` (without the base) with contiguous
  // counted copies of the arguments, dispatching on its kind.
  void (*extensionCall)(int32_t index, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args);
  // The interpreter: runs a code entry's bytecode.
  void (*vmExecute)(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
  // Profiler scope around interpreted code, when profiling is on.
  void (*profileBegin)(CCode* code);
  void (*profileEnd)(CCode* code);
};
extern CodeExecutionHooks CodeExecution_Hooks;

// Set by the command line's "-oldexec": Code_Execute runs nothing.
extern bool CodeExecutionDisabled;

// Appends a new code entry for the code index (null for -1) to the code
// table; returns its slot.
int32_t Code_Add(int32_t codeIndex, int32_t parameter);
// The entry of a slot, or null outside the table.
CCode* Code_Get(int32_t index);
int32_t Code_TableCount();
// Deletes every entry of the code table and frees it.
void Code_FreeTable();
// Runs a code entry: compiled with the script or event signature, bytecode
// through the interpreter, or (kind 3) its constant value into result.
// Reports success in every case.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc);
// The module's shutdown step; nothing to do.
void Code_End();
// Lets the code entry module run global initialisers (start-up).
void CodeExecution_InstallHooks();

// The "Locals" object of a bytecode call; null for a count of 0 or less.
ZqrObjectBase* VM_CreateLocals(int32_t slotCount);

// Calls extension function id (500,000 + index) with counted copies of the
// arguments, released after the call.
RValue* Extension_CallFunction(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id,
                               RValue** args);
