// What the compiled-script interface and the built-in table need of the
// script tables, which are built by later modules. Each module fills its entries at start-up; an
// empty entry answers "there is none", so every caller works (with fewer
// callables) before those modules exist, and tests can put fakes in.
// Invariant: hooks are set on the main thread before scripts run and are not
// changed while a script runs.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

struct ScriptHooks {
  // Number of script slots (a slot may be empty).
  int32_t (*count)();
  // Whether script index `index` (not an id) holds a script.
  bool (*exists)(int32_t index);
  // Exact-name lookup from the last script down; -1 when none.
  int32_t (*indexByName)(const char* name);
  // The first script (index order) whose compiled function is fn; -1 when none.
  int32_t (*indexByFunction)(ScriptFunction fn);
  // Bits 0-30 code index, bit 31 constructor.
  uint32_t (*codeWord)(int32_t index);
  // The script's full name ("qxl_Script_..."), or null.
  const char* (*name)(int32_t index);
  // The script's compiled function, or null.
  ScriptFunction (*function)(int32_t index);
  // Where the script's static struct is kept (null: no such script).
  ZqrObjectBase** (*staticStructSlot)(int32_t index);
  // Where the static struct of the code entry with that code index is kept
  // (null: no such code entry).
  ZqrObjectBase** (*codeStaticStructSlot)(int32_t codeIndex);
};

extern ScriptHooks Script_Hooks;

// Thin wrappers answering "none" while a hook is empty.
int32_t ScriptTable_Count();
// Whether an id names a script: an id >= 100,000 is lowered by 100,000 first.
bool ScriptTable_Exists(int32_t id);
