// The script world of the game-script benchmarks that run without a data
// file: `registerAreas` registers what the benchmark calls (the whole game,
// or the graphics area alone), then the built-ins, the variable tables and
// the globals are made and scripts are bound by name alone.
// Invariant: called once per program, before any script runs.
#pragma once

#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

inline void Bench_StartScriptWorld(void (*registerAreas)()) {
  registerAreas();
  BuiltinGroup_RegisterCamera();
  InitQXLFunctions();
  GC_SetTorture(false);
  BuiltinVariable_Init();
  Variable_InitTables(0, 64);
  Object_CreateGlobals(16);
  ScriptRegistry_UseWithoutDataFile();
}
