// Running code entries and calling extension functions from compiled code.
// Invariant: code entry slot i of the code table holds the entry made for
// the i-th Code_Add (or null for code index -1) for the rest of the run;
// Code_Execute clears ScriptErrorPending before the entry runs, so a pending
// error after it belongs to that entry.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

class CCode;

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
