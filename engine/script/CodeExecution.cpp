// The code table and the running of code entries. Growth keeps slots in
// place relative to each other; entries themselves are never moved.
#include "engine/script/CodeExecution.h"

#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"

// Keeps the growing table of code entries and runs a single entry on request. Code_Add fills slots
// in order and the returned index is the handle that Code_Get later resolves, so slots are not
// reused until Code_FreeTable empties the table. Code_Execute picks the way to run from the
// entry's kind and from what it holds, and reaches the interpreter, the profiler and extensions
// through CodeExecution_Hooks. Extension_CallFunction stands apart from the table and shares only
// those hooks.
bool CodeExecutionDisabled = false;

CodeExecutionHooks CodeExecution_Hooks = {};

namespace {

CCode** g_codeTable = nullptr;
int32_t g_count = 0;
int32_t g_capacity = 0;

// Adapts the argument order of Code_Hooks.execute to Code_ExecuteChecked; the entry runs with argc
// 0 and the success value is dropped.
void RunChecked(CCode* code, CInstance* self, CInstance* other, RValue* result) {
  Code_ExecuteChecked(self, other, code, result, 0);
}

}  // namespace

// The code entry module runs global initialisers through this hook.
void CodeExecution_InstallHooks() { Code_Hooks.execute = &RunChecked; }

int32_t Code_Add(int32_t codeIndex, int32_t parameter) {
  if (g_count >= g_capacity) {
    int32_t capacity = g_capacity;
    if (capacity <= 0) {
      // The first allocation gives one slot per compiled function, so a table that stays within
      // that number never has to grow.
      const int32_t functions = Code_CompiledFunctionCount();
      capacity = functions > 0 ? functions : 1;
    }
    while (capacity <= g_count) capacity = (capacity * 3 + 1) / 2;
    // Growth is by about half, so a full table of 10 goes to (30 + 1) / 2 = 15, and the + 1 lets a
    // table of 1 reach 2 instead of looping forever. The pointer array may move here while the
    // CCode objects stay put: a CCode* from Code_Get survives growth, an address inside the array
    // does not.
    g_codeTable = static_cast<CCode**>(
        MemoryManager_Reallocate(g_codeTable, sizeof(CCode*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
    g_capacity = capacity;
  }
  // Index -1 still uses up a slot, which keeps later entries at the position of their Code_Add
  // call.
  g_codeTable[g_count] = codeIndex == -1 ? nullptr : new CCode(codeIndex, parameter);
  return g_count++;
}

CCode* Code_Get(int32_t index) { return (index >= 0 && index < g_count) ? g_codeTable[index] : nullptr; }

int32_t Code_TableCount() { return g_count; }

void Code_FreeTable() {
  for (int32_t i = 0; i < g_count; ++i) delete g_codeTable[i];
  MemoryManager_Release(g_codeTable);
  g_codeTable = nullptr;
  g_count = 0;
  g_capacity = 0;
}

// A disabled run or a null entry returns before ScriptErrorPending is cleared, so the flag then
// still tells of an earlier run. Since the return value is true on every path, it cannot be used
// to detect a failed script.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc) {
  if (CodeExecutionDisabled || code == nullptr) return true;
  ScriptErrorPending = false;
  if (code->m_kind == 1 || code->m_kind == 2) {
    // A compiled function wins over bytecode when an entry has both. Event functions have no
    // result parameter, so result keeps what the caller put there.
    if (code->m_function != nullptr) {
      if (code->m_isScript) {
        code->m_function->script(self, other, result, 0, nullptr);
      } else {
        code->m_function->event(self, other);
      }
    } else if (code->m_bytecode != nullptr && CodeExecution_Hooks.vmExecute != nullptr) {
      if (CodeExecution_Hooks.profileBegin) CodeExecution_Hooks.profileBegin(code);
      CodeExecution_Hooks.vmExecute(self, other, code, result, argc);
      if (CodeExecution_Hooks.profileEnd) CodeExecution_Hooks.profileEnd(code);
    }
  } else if (code->m_kind == 3) {
    RValue_Assign(result, &code->m_value);
  }
  return true;
}

bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc) {
  return Code_Execute(self, other, code, result, argc);
}

bool Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argc) {
  return Code_Execute(self, other, code, result, argc);
}

void Code_End() {}

ZqrObjectBase* VM_CreateLocals(int32_t slotCount) {
  if (slotCount <= 0) return nullptr;
  ZqrObjectBase* locals =
      ZqrObjectBase_NewPooled(static_cast<uint32_t>(slotCount), VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  locals->m_className = "Locals";
  // Without a prototype, a lookup on the locals object has no inherited members to find.
  locals->SetPrototype(nullptr);
  return locals;
}

RValue* Extension_CallFunction(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id,
                               RValue** args) {
  if (argc < 0) argc = 0;
  RValue* copies = argc > 0 ? static_cast<RValue*>(Code_AllocBlock(sizeof(RValue) * argc)) : nullptr;
  // Declared before the copies are made, so its destructor releases them on a normal return and
  // when the extension throws.
  struct Release {
    RValue* values;
    int32_t count;
    ~Release() {
      for (int32_t i = 0; i < count; ++i) {
        RValue_Free(&values[i]);
        RValue_InitUndefined(&values[i]);
      }
      Code_FreeBlock(values);
    }
  } release{copies, 0};
  for (int32_t i = 0; i < argc; ++i) {
    RValue_CopyConstruct(&copies[i], args[i]);
    // The count rises only after a copy is complete, so an exception midway releases just the
    // values that were built.
    release.count = i + 1;
  }
  if (CodeExecution_Hooks.extensionCall != nullptr) {
    // The hook expects an index without the base: id 500,012 arrives as 12. With no hook
    // installed, result is returned untouched.
    CodeExecution_Hooks.extensionCall(id - FUNCTION_ID_EXTENSION_BASE, self, other, result, argc, copies);
  }
  return result;
}
