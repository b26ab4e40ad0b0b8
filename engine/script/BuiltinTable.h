// The built-in function table: every native function that scripts can call,
// in registration order. Invariant: a built-in's function id is its position
// in the table, fixed when it is registered and never changed (entries are
// only appended, and Replace swaps a function in place), so ids bound by name
// at load time stay valid for the whole run. A built-in's inline case stands
// for its function and goes when the function is replaced.
#pragma once

#include <cstdint>

#include "engine/script/ArgGetters.h"
#include "engine/value/ObjectBase.h"

// The common case of a built-in called with two arguments (a list read, a
// list append), which the call answers in the caller: given the arguments
// (in registers, not through the pointer table) and a result that still
// holds what it held, it either leaves exactly what the call of the body
// would leave without a word and gives the result, or changes nothing and
// gives null (every other case: a bad handle or position, a value of
// another kind, a counted result, no room), and the body then checks and
// reports. (The result rather than a flag: the call gives it back, so the
// case's answer is the call's with no conversion.)
// A function of the structure's own code, so that what it reads (the
// table, the layout) is known where it is compiled rather than loaded from
// a descriptor.
using BuiltinInlineCase = RValue* (*)(RValue* result, const RValue* first, const RValue* second);

struct BuiltinFunction {
  const char* name;         // the registering code's constant text, not copied
  NativeFunction function;
  int32_t argCount;  // -1: any number
};

// Function ids: one integer space for every callable.
constexpr int32_t FUNCTION_ID_NONE = -1;
constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

// The entry of the running built-in; null outside built-ins.
extern const BuiltinFunction* CurrentBuiltin;

// The table's storage, read by the inline call path below; only
// BuiltinTable.cpp writes it.
struct BuiltinFunctionTable {
  BuiltinFunction* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
extern BuiltinFunctionTable BuiltinFunction_Table;
// Inline cases by function id, beside the table rather than in its entries:
// a fixed array, so that a call finds its case with one load and no test of
// the table's count (ids the table does not hold have none). Ids from
// kInlineCaseIds up never get one.
constexpr int32_t kInlineCaseIds = 8192;
extern BuiltinInlineCase BuiltinFunction_InlineCases[kInlineCaseIds];
// True when argc >= n; else raises "<name>() - wrong number of arguments"
// for the running built-in.
bool BuiltinFunction_NeedArgs(int32_t argc, int32_t n);

// Appends an entry; the flag is accepted and not kept. A second registration
// of a name adds a second entry (lookups find the first).
void BuiltinFunction_Register(const char* name, NativeFunction function, int32_t argCount, int32_t flag = 0);
// The entry's fields; nothing for an index outside the table.
void BuiltinFunction_GetEntry(int32_t index, const char** name, NativeFunction* function, int32_t* argCount);
// The first entry with exactly that name gets the new function (and loses
// its inline case, which stood for the old one).
void BuiltinFunction_Replace(const char* name, NativeFunction function);
// The first entry with exactly that name gets an inline case; nothing when
// there is none.
void BuiltinFunction_SetInlineCase(const char* name, BuiltinInlineCase inlineCase);
// The inline case of a function id; null for none. (Indexed unsigned: at a
// call site the tested id serves as it is, with no widened copy kept.)
inline BuiltinInlineCase BuiltinFunction_InlineCase(int32_t index) {
  const auto i = static_cast<uint32_t>(index);
  return i < static_cast<uint32_t>(kInlineCaseIds) ? BuiltinFunction_InlineCases[i] : nullptr;
}
// Shutdown: empties the table.
void BuiltinFunction_Free();
// Fills the value layer's hooks that ask the built-in table (start-up).
void BuiltinTable_InstallHooks();
inline int32_t BuiltinFunction_Count() { return BuiltinFunction_Table.count; }
// The entry at index, or null outside the table.
inline const BuiltinFunction* BuiltinFunction_Entry(int32_t index) {
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(BuiltinFunction_Table.count)
             ? &BuiltinFunction_Table.entries[index]
             : nullptr;
}
// The entry's name, "Unknown Function" for none.
const char* BuiltinFunction_Name(const BuiltinFunction* entry);
// Index of the first entry with exactly that name; -1 when none.
int32_t BuiltinFunction_IndexOf(const char* name);
// Index of the last entry whose function is fn; -1 when none.
int32_t BuiltinFunction_IndexOfFunction(NativeFunction fn);

// Resolves a name to a function id: scripts first, then extension
// functions, then built-ins; false and -1 when unknown.
bool Function_Find(const char* name, int32_t* id);

// Runs the built-in of that index as (result, self, other, argc, args) with
// CurrentBuiltin set for the call (restored also when the call throws). Every
// route to a built-in ends here or in NativeFunction_Call: called with fewer
// arguments than it is registered with, it reads the missing ones as
// undefined and still sees argc.
void BuiltinFunction_InvokeSlow(int32_t index, RValue* result, CInstance* self, CInstance* other, int32_t argc,
                                RValue* args);

// Sets CurrentBuiltin for a scope and puts the previous one back on every
// exit, so messages name the right built-in even after a caught error.
class CCurrentBuiltinScope {
 public:
  explicit CCurrentBuiltinScope(const BuiltinFunction* entry) : m_saved(CurrentBuiltin) { CurrentBuiltin = entry; }
  ~CCurrentBuiltinScope() { CurrentBuiltin = m_saved; }
  CCurrentBuiltinScope(const CCurrentBuiltinScope&) = delete;
  CCurrentBuiltinScope& operator=(const CCurrentBuiltinScope&) = delete;

 private:
  const BuiltinFunction* m_saved;
};

// The common call (a body, every declared argument passed) runs inline on
// the caller's array; padding and the empty cases go out of line.
inline void BuiltinFunction_Invoke(int32_t index, RValue* result, CInstance* self, CInstance* other, int32_t argc,
                                   RValue* args) {
  const BuiltinFunction* entry = BuiltinFunction_Entry(index);
  if (entry != nullptr && entry->function != nullptr && args != nullptr && argc >= 0 && argc >= entry->argCount) {
    CCurrentBuiltinScope scope(entry);
    entry->function(result, self, other, argc, args);
    return;
  }
  BuiltinFunction_InvokeSlow(index, result, self, other, argc, args);
}

// Calls with up to this many arguments run inline in the caller: the
// arguments are copied into a small frame there and the body is called
// directly when it needs no padding.
constexpr int32_t kShortCallArgs = 4;

// Everything BuiltinFunction_Call does not answer inline: an unknown id,
// longer calls, bodies that need padding or that are missing.
RValue* BuiltinFunction_CallSlow(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                                 RValue** args);

// Calls built-in `index` with a byte copy of the arguments (no references
// taken); result is released and made undefined first. Compiled code calls
// built-ins through this at every call site, so the common case (a known id,
// a short call, a body that gets all its declared arguments) is inline:
// with the argument count known there, the copy is a few moves.
[[gnu::always_inline]] inline RValue* BuiltinFunction_Call(CInstance* self, CInstance* other, RValue* result,
                                                           int32_t argc, int32_t index, RValue** args) {
  // No argument copy and no CurrentBuiltin for an inline case: nothing runs
  // that could see either, and the body would leave the same result.
  if (argc == 2) {
    const BuiltinInlineCase inlineCase = BuiltinFunction_InlineCase(index);
    if (inlineCase != nullptr) {
      if (RValue* answered = inlineCase(result, args[0], args[1])) return answered;
    }
  }
  // The id is tested against the count rather than through
  // BuiltinFunction_Entry, which would leave a null test of the entry too.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(BuiltinFunction_Table.count) ||
      static_cast<uint32_t>(argc) > static_cast<uint32_t>(kShortCallArgs)) {
    return BuiltinFunction_CallSlow(self, other, result, argc, index, args);
  }
  const BuiltinFunction* entry = &BuiltinFunction_Table.entries[index];
  const NativeFunction function = entry->function;
  if (function == nullptr || argc < entry->argCount) {
    return BuiltinFunction_CallSlow(self, other, result, argc, index, args);
  }
  RValue values[kShortCallArgs];
  for (int32_t i = 0; i < argc; ++i) RValue_CopyBits(&values[i], args[i]);
  RValue_Free(result);
  RValue_InitUndefined(result);
  CCurrentBuiltinScope scope(entry);
  function(result, self, other, argc, values);
  return result;
}

// The script built-ins of the table's own protocol, registered by the
// Resource group: script_execute, script_execute_ext, script_exists,
// script_get_name.
void F_ScriptExecute(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ScriptExecuteExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ScriptExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ScriptGetName(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
