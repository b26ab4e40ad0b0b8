// The hook tables start empty: no scripts, no code entries, no extensions.
#include "engine/script/ScriptHooks.h"

#include "engine/script/BuiltinTable.h"

ScriptHooks Script_Hooks = {};

int32_t ScriptTable_Count() { return Script_Hooks.count ? Script_Hooks.count() : 0; }

bool ScriptTable_Exists(int32_t id) {
  if (id >= FUNCTION_ID_SCRIPT_BASE) id -= FUNCTION_ID_SCRIPT_BASE;
  if (id < 0 || Script_Hooks.exists == nullptr) return false;
  return Script_Hooks.exists(id);
}
