// The built-in function table and the four script built-ins of its protocol.
// The table only grows during start-up; a call saves and restores
// CurrentBuiltin around the callee so messages name the right built-in even
// after a script error was caught.
#include "engine/script/BuiltinTable.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/script/ArgGetters.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptHooks.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/NativeFunction.h"
#include "engine/value/Variable.h"

const BuiltinFunction* CurrentBuiltin = nullptr;
BuiltinFunctionTable BuiltinFunction_Table;
BuiltinInlineCase BuiltinFunction_InlineCases[kInlineCaseIds];

namespace {

// Entries added per growth step: the first registration makes room for 500, the 501st for 1000.
constexpr int32_t kGrowth = 500;

// Names to their first entry, extended on look-up with the entries
// registered since: every function record of a data file is bound by name.
std::unordered_map<std::string_view, int32_t> g_indexByName;
// Entries below this position are already in g_indexByName. The map's keys view the registered
// name texts without copying them, so those texts must outlive the map's contents.
int32_t g_namesIndexed = 0;

int32_t BuiltinCountHook() { return BuiltinFunction_Table.count; }
bool ScriptIndexExists(int32_t index) { return index >= 0 && ScriptTable_Exists(index); }
int32_t FunctionIdOfName(const char* name) {
  int32_t id = FUNCTION_ID_NONE;
  Function_Find(name, &id);
  return id;
}

// The value layer asks these when it tests whether a number is callable and
// when an unset global is named like a function.
void InstallValueHooks() {
  ObjectBase_Hooks.builtinCount = &BuiltinCountHook;
  ObjectBase_Hooks.scriptExists = &ScriptIndexExists;
  Variable_Hooks.functionFind = &FunctionIdOfName;
  // An unset global named like a built-in reads as a method of that built-in.
  Variable_Hooks.makeBuiltinMethod = [](RValue* out, int32_t index) {
    const BuiltinFunction* entry = BuiltinFunction_Entry(index);
    RValue_NewMethodObject(out);
    auto* method = static_cast<CScriptRef*>(out->obj);
    method->m_native = entry != nullptr ? entry->function : nullptr;
    method->m_name = entry != nullptr ? entry->name : nullptr;
  };
}

// The function index a method value stands for: 100,000 + its script's
// index, or the built-in whose function it wraps (searching from the last
// entry); -1 when neither.
int32_t MethodFunctionIndex(const CScriptRef* method) {
  // A script function takes precedence over a wrapped native one. Script index 7 gives 100007; a
  // function the script hook does not know gives -1 without trying m_native.
  if (method->m_function != nullptr) {
    const int32_t index = Script_Hooks.indexByFunction ? Script_Hooks.indexByFunction(method->m_function) : -1;
    return index >= 0 ? FUNCTION_ID_SCRIPT_BASE + index : -1;
  }
  if (method->m_native != nullptr) return BuiltinFunction_IndexOfFunction(method->m_native);
  return -1;
}

// The function id of the first argument of the script built-ins.
int32_t ScriptArgumentId(RValue* args) {
  const RValue* v = &args[0];
  if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_METHOD) {
    return MethodFunctionIndex(static_cast<const CScriptRef*>(v->obj));
  }
  return ZqrGRefRanged(args, 0, REFTYPE_SCRIPT, 0, nullptr, true, false);
}

// The script's name without the "qxl_Script_" prefix; "<undefined>" when none.
const char* ScriptDisplayName(int32_t id) {
  // Accepts a function id or a bare script index: 100007 and 7 both name script 7. F_ScriptGetName
  // relies on this, passing an index for a method and a full id otherwise.
  if (id >= FUNCTION_ID_SCRIPT_BASE) id -= FUNCTION_ID_SCRIPT_BASE;
  const char* name = (id >= 0 && id < ScriptTable_Count() && ScriptTable_Exists(id) && Script_Hooks.name)
                         ? Script_Hooks.name(id)
                         : nullptr;
  if (name == nullptr) return "<undefined>";
  // 11 is the length of the prefix; the result points into the same text, so nothing is allocated.
  return std::strncmp(name, "qxl_Script_", 11) == 0 ? name + 11 : name;
}

// Runs script id (>= 100,000) with contiguous argument values.
void RunScript(int32_t id, RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* values) {
  // The script writes into a local value, and result is assigned only after it returns. If the
  // script throws, result keeps what it held and the guard still releases the local. An id with no
  // function behind it gives undefined.
  RValue temp;
  temp.flags = 0;
  RValue_InitUndefined(&temp);
  struct TempGuard {
    RValue* v;
    ~TempGuard() { RValue_Free(v); }
  } guard{&temp};
  const int32_t index = id - FUNCTION_ID_SCRIPT_BASE;
  ScriptFunction function = (index >= 0 && Script_Hooks.function) ? Script_Hooks.function(index) : nullptr;
  if (function != nullptr) {
    constexpr int32_t kInline = 16;
    RValue* inlinePointers[kInline];
    // Scripts take an array of pointers, while callers hold contiguous values. Up to 16 pointers
    // fit on the stack; a 17th argument moves the whole array to an allocated block, which
    // PointerGuard frees even when the script throws. The pointers address the caller's values
    // themselves, not copies.
    RValue** pointers =
        argc <= kInline ? inlinePointers : static_cast<RValue**>(Code_AllocBlock(sizeof(RValue*) * argc));
    for (int32_t i = 0; i < argc; ++i) pointers[i] = &values[i];
    struct PointerGuard {
      RValue** p;
      RValue** inlineP;
      ~PointerGuard() {
        if (p != inlineP) Code_FreeBlock(p);
      }
    } pointerGuard{pointers, inlinePointers};
    function(self, other, &temp, argc, pointers);
  }
  RValue_Assign(result, &temp);
}

void ExecuteById(int32_t id, RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* values) {
  // Ids inside the built-in table go to BuiltinFunction_Invoke; the rest must pass the script
  // table's test. With 3000 built-ins, 2999 is a built-in and 100005 runs script 5. An id from
  // 3000 to 99999 runs nothing, even if the script table accepts it.
  if (id >= FUNCTION_ID_SCRIPT_BASE || id < 0 || id >= BuiltinFunction_Table.count) {
    if (!ScriptTable_Exists(id)) {
      Error_Raise("Trying to execute non-existing script.");
      return;
    }
    if (id >= FUNCTION_ID_SCRIPT_BASE) RunScript(id, result, self, other, argc, values);
    return;
  }
  BuiltinFunction_Invoke(id, result, self, other, argc, values);
}

}  // namespace

void BuiltinTable_InstallHooks() { InstallValueHooks(); }

void BuiltinFunction_Register(const char* name, NativeFunction function, int32_t argCount, int32_t /*flag*/) {
  if (BuiltinFunction_Table.count >= BuiltinFunction_Table.capacity) {
    BuiltinFunction_Table.capacity += kGrowth;
    // The block may move here, so pointers to entries, CurrentBuiltin included, do not survive a
    // growing registration. Ids do, being positions.
    BuiltinFunction_Table.entries = static_cast<BuiltinFunction*>(MemoryManager_Reallocate(
        BuiltinFunction_Table.entries, sizeof(BuiltinFunction) * BuiltinFunction_Table.capacity, __FILE__, __LINE__));
  }
  BuiltinFunction_Table.entries[BuiltinFunction_Table.count] = BuiltinFunction{name, function, argCount};
  NativeFunction_NoteArgCount(function, argCount);
  ++BuiltinFunction_Table.count;
}

void BuiltinFunction_GetEntry(int32_t index, const char** name, NativeFunction* function, int32_t* argCount) {
  const BuiltinFunction* entry = BuiltinFunction_Entry(index);
  // An index outside the table leaves the outputs as they were, so callers must preset them. Each
  // output pointer may be null.
  if (entry == nullptr) return;
  if (name) *name = entry->name;
  if (function) *function = entry->function;
  if (argCount) *argCount = entry->argCount;
}

void BuiltinFunction_Replace(const char* name, NativeFunction function) {
  const int32_t index = BuiltinFunction_IndexOf(name);
  if (index < 0) return;
  BuiltinFunction_Table.entries[index].function = function;
  // BuiltinFunction_Call tries the inline case before the function, so a case left in place would
  // go on answering two-argument calls with the old behaviour.
  if (index < kInlineCaseIds) BuiltinFunction_InlineCases[index] = nullptr;
  NativeFunction_NoteArgCount(function, BuiltinFunction_Table.entries[index].argCount);
}

void BuiltinFunction_SetInlineCase(const char* name, BuiltinInlineCase inlineCase) {
  const int32_t index = BuiltinFunction_IndexOf(name);
  if (index >= 0 && index < kInlineCaseIds) BuiltinFunction_InlineCases[index] = inlineCase;
}

void BuiltinFunction_Free() {
  MemoryManager_Release(BuiltinFunction_Table.entries);
  // Everything derived from the table goes with it. Old map entries would give ids of the former
  // registration, a g_namesIndexed left high would skip new entries, and CurrentBuiltin would
  // point into the released block.
  BuiltinFunction_Table = BuiltinFunctionTable{};
  g_indexByName.clear();
  g_namesIndexed = 0;
  for (BuiltinInlineCase& inlineCase : BuiltinFunction_InlineCases) inlineCase = nullptr;
  CurrentBuiltin = nullptr;
}

const char* BuiltinFunction_Name(const BuiltinFunction* entry) {
  return (entry != nullptr && entry->name != nullptr) ? entry->name : "Unknown Function";
}

int32_t BuiltinFunction_IndexOf(const char* name) {
  if (name == nullptr) return -1;
  // Catches up with entries registered since the last look-up. emplace keeps an existing key, so a
  // name registered at 10 and again at 40 resolves to 10.
  for (; g_namesIndexed < BuiltinFunction_Table.count; ++g_namesIndexed) {
    const char* entryName = BuiltinFunction_Table.entries[g_namesIndexed].name;
    if (entryName != nullptr) g_indexByName.emplace(entryName, g_namesIndexed);
  }
  const auto found = g_indexByName.find(name);
  return found == g_indexByName.end() ? -1 : found->second;
}

int32_t BuiltinFunction_IndexOfFunction(NativeFunction fn) {
  // Several entries may share one function; searching from the end picks the newest. For the
  // shared placeholder body that is the last placeholder, whichever one was meant.
  for (int32_t i = BuiltinFunction_Table.count - 1; i >= 0; --i) {
    if (BuiltinFunction_Table.entries[i].function == fn) return i;
  }
  return -1;
}

bool Function_Find(const char* name, int32_t* id) {
  *id = FUNCTION_ID_NONE;
  if (name == nullptr || name[0] == '\0') return false;
  // The order decides which callable a shared name reaches: a script hides an extension function,
  // which hides a built-in. Script 12 gives 100012, extension function 3 gives 500003, and a
  // built-in its bare position. A hook that is not set counts as not found.
  const int32_t script = Script_Hooks.indexByName ? Script_Hooks.indexByName(name) : -1;
  if (script >= 0) {
    *id = FUNCTION_ID_SCRIPT_BASE + script;
    return true;
  }
  const int32_t extension = CodeExecution_Hooks.extensionFind ? CodeExecution_Hooks.extensionFind(name) : -1;
  if (extension >= 0) {
    *id = FUNCTION_ID_EXTENSION_BASE + extension;
    return true;
  }
  const int32_t builtin = BuiltinFunction_IndexOf(name);
  if (builtin >= 0) {
    *id = builtin;
    return true;
  }
  return false;
}

void BuiltinFunction_InvokeSlow(int32_t index, RValue* result, CInstance* self, CInstance* other, int32_t argc,
                                RValue* args) {
  const BuiltinFunction* entry = BuiltinFunction_Entry(index);
  // An unknown id or an entry without a function returns quietly, leaving result untouched.
  if (entry == nullptr || entry->function == nullptr) return;
  CCurrentBuiltinScope scope(entry);
  NativeFunction_Call(entry->function, entry->argCount, result, self, other, argc, args);
}

RValue* BuiltinFunction_CallSlow(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                                 RValue** args) {
  if (BuiltinFunction_Entry(index) == nullptr) {
    Error_Raise("unable to call built-in function with id %d", index);
    return result;
  }
  if (argc < 0) argc = 0;
  // A shallow view on the stack for short calls: the callee must not keep
  // these values beyond the call.
  RValue inlineValues[kInlineArgs];
  struct BlockGuard {
    RValue* values;
    RValue* inlineValues;
    ~BlockGuard() {
      if (values != inlineValues) Code_FreeBlock(values);
    }
  } block{argc <= kInlineArgs ? inlineValues : static_cast<RValue*>(Code_AllocBlock(sizeof(RValue) * argc)),
          inlineValues};
  // Only the bits are copied and no references are counted, so the guard frees the block alone;
  // the values still belong to the caller.
  for (int32_t i = 0; i < argc; ++i) RValue_CopyBits(&block.values[i], args[i]);
  RValue_Free(result);
  // Undefined is set before the call, so a built-in that never writes its result returns undefined
  // and not a stale value.
  RValue_InitUndefined(result);
  BuiltinFunction_Invoke(index, result, self, other, argc, block.values);
  return result;
}

// ---- the script built-ins --------------------------------------------------------

void F_ScriptExecute(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  const int32_t id = argc > 0 ? ScriptArgumentId(args) : FUNCTION_ID_NONE;
  CPendingNewScope pending;
  const int32_t passed = argc > 1 ? argc - 1 : 0;
  // The arguments after the first are passed on in place. With none left the pointer is null,
  // which sends a built-in through BuiltinFunction_InvokeSlow.
  ExecuteById(id, result, self, other, passed, argc > 1 ? &args[1] : nullptr);
}

void F_ScriptExecuteExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  RValue* values = nullptr;
  int32_t n = 0;
  if (argc >= 2 && RValue_Kind(&args[1]) == VALUE_ARRAY) {
    const CountedArray* array = args[1].arr;
    if (array != nullptr && array->items != nullptr) {
      values = array->items;
      n = array->length;
    }
    if (argc >= 3) {
      const int32_t offset = ZqrGI32(args, 2);
      // An offset equal to the length is allowed and leaves no arguments; for an array of 5,
      // offsets 0 to 5 pass and 6 raises the error.
      if (offset < 0 || offset > n) {
        Error_Raise("array base offset %d is out of range 0..%d", offset, n);
        return;
      }
      n -= offset;
      if (values != nullptr) values += offset;
    }
    if (argc >= 4) {
      const int32_t count = ZqrGI32(args, 3);
      // The count can only shorten the range. With 5 items and offset 2, three remain: a count of
      // 10 still passes 3, a count of 2 passes 2, and a negative count passes none.
      if (count < n) n = count < 0 ? 0 : count;
    }
  } else if (argc >= 2) {
    Error_Raise("script_execute_ext : argument 2 is not an array");
    return;
  }
  CPendingNewScope pending;
  const int32_t id = argc > 0 ? ScriptArgumentId(args) : FUNCTION_ID_NONE;
  // The callee may change the array; it runs on counted copies.
  struct Copies {
    RValue* values = nullptr;
    int32_t count = 0;
    ~Copies() {
      for (int32_t i = 0; i < count; ++i) {
        RValue_Free(&values[i]);
        RValue_InitUndefined(&values[i]);
      }
      Code_FreeBlock(values);
    }
  } copies;
  if (n > 0) {
    copies.values = static_cast<RValue*>(Code_AllocBlock(sizeof(RValue) * n));
    for (int32_t i = 0; i < n; ++i) {
      RValue_CopyConstruct(&copies.values[i], &values[i]);
      // Raised after each finished copy, so if a later copy throws, the destructor releases
      // exactly the values that were built.
      copies.count = i + 1;
    }
  }
  ExecuteById(id, result, self, other, n, copies.values);
}

void F_ScriptExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const int32_t id = argc > 0 ? ScriptArgumentId(args) : FUNCTION_ID_NONE;
  // Only the script table is asked, so the id's place in the built-in table plays no part in the
  // answer.
  RValue_SetReal(result, ScriptTable_Exists(id) ? 1.0 : 0.0);
}

void F_ScriptGetName(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) return;
  const RValue* v = &args[0];
  if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_METHOD) {
    auto* method = static_cast<CScriptRef*>(v->obj);
    if (method->m_name == nullptr && method->m_function != nullptr) {
      const int32_t index = Script_Hooks.indexByFunction ? Script_Hooks.indexByFunction(method->m_function) : -1;
      // The name found is kept on the method, so later calls skip the search. When the function is
      // not in the script table nothing is stored and result stays as it was.
      if (index >= 0) method->m_name = ScriptDisplayName(index);
    }
    if (method->m_name != nullptr) RValue_AssignString(result, method->m_name);
    return;
  }
  const int32_t id = ScriptArgumentId(args);
  const char* name;
  // The tests run in this order so that the table is indexed only with an id from 0 to count - 1;
  // ids between the table's end and 100,000 give "<unknown>".
  if (id < 0) {
    name = "<undefined>";
  } else if (id >= FUNCTION_ID_SCRIPT_BASE) {
    name = ScriptDisplayName(id);
  } else if (id < BuiltinFunction_Table.count) {
    name = BuiltinFunction_Table.entries[id].name;
  } else {
    name = "<unknown>";
  }
  RValue_AssignString(result, name);
}

bool BuiltinFunction_NeedArgs(int32_t argc, int32_t n) {
  if (argc >= n) return true;
  // The name comes from CurrentBuiltin, so this is meant to be called from inside a running
  // built-in; elsewhere the message says "Unknown Function".
  Error_Raise("%s() - wrong number of arguments", BuiltinFunction_Name(CurrentBuiltin));
  return false;
}
