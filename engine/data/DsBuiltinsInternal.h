// What the files of the data-structure built-ins share: the sections of the
// registration list and the argument checks every body starts with.
// Invariant: a body reads no argument before its count has been checked,
// and a handle that failed its check (errors suppressed) yields null, so a
// body never touches a structure that does not exist.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/data/DsCore.h"
#include "engine/script/ArgGetters.h"

struct BuiltinListEntry;

struct DsBuiltinSection {
  BuiltinListEntry* entries;
  std::size_t count;
};

// Sections in registration order after ds_set_precision and ds_exists.
DsBuiltinSection DsBuiltins_StackSection();
DsBuiltinSection DsBuiltins_QueueSection();
DsBuiltinSection DsBuiltins_PrioritySection();
DsBuiltinSection DsBuiltins_ListSection();
DsBuiltinSection DsBuiltins_MapSection();
// After the sections are registered: the cases the built-in call answers
// inline (ds_list_find_value, ds_list_add).
void DsBuiltins_InstallListCases();

// Raise "<name>() - wrong number of arguments" and return false unless the
// count is allowed.
// The checks are inline for the passing case; the raise is out of line.
bool DsArgs_CountError();
inline bool DsArgs_Exactly(int32_t argc, int32_t expected) {
  return argc == expected || DsArgs_CountError();
}
inline bool DsArgs_Between(int32_t argc, int32_t minimum, int32_t maximum) {
  return (argc >= minimum && argc <= maximum) || DsArgs_CountError();
}

// Argument n as a handle of the table's kind, checked by ZqrGRefRanged
// (range and used slot); the structure, or null after a suppressed error.
void* DsArgs_StructureChecked(const RValue* args, int32_t n, uint32_t refType, const DsHandleTable* table,
                              int32_t* index);
// The structure a handle of the right kind names when its slot is in use:
// exactly the case in which ZqrGRefRanged passes without a word. Null sends
// the caller to the checked read, which reports what is wrong.
[[gnu::always_inline]] inline void* DsArgs_StructureIfUsed(const RValue* args, int32_t n, uint32_t refType,
                                                           const DsHandleTable* table) {
  const RValue* v = &args[n];
  if (RValue_Kind(v) != VALUE_REF || RValue_RefType(v) != refType) return nullptr;
  // One unsigned compare covers a negative index too.
  const auto i = static_cast<uint32_t>(RValue_RefIndex(v));
  return i < static_cast<uint32_t>(table->count) ? table->items[i] : nullptr;
}
// The same, with the checked read behind it.
[[gnu::always_inline]] inline void* DsArgs_Structure(const RValue* args, int32_t n, uint32_t refType,
                                                     const DsHandleTable* table, int32_t* index = nullptr) {
  if (void* structure = DsArgs_StructureIfUsed(args, n, refType, table)) {
    if (index != nullptr) *index = RValue_RefIndex(&args[n]);
    return structure;
  }
  return DsArgs_StructureChecked(args, n, refType, table, index);
}
// Argument n as a position, read by ZqrGI32 (a real inline).
inline int32_t DsArgs_Position(const RValue* args, int32_t n) { return ZqrGI32(args, n); }
// True, with *pos, when argument n is a real that DsArgs_Position reads as a
// position in 0 .. limit-1 (limit >= 0); false leaves every other case to
// the caller's checked path.
[[gnu::always_inline]] inline bool DsArgs_PositionBelow(const RValue* args, int32_t n, int32_t limit, uint32_t* pos) {
  const RValue* v = &args[n];
  return RValue_Kind(v) == VALUE_REAL && Script_PositionBelow(v->real, limit, pos);
}
// Argument n as an index checked against the table's range only.
int32_t DsArgs_RangeIndex(const RValue* args, int32_t n, uint32_t refType, const DsHandleTable* table);

// result := the reference value of a new structure (undefined for -1).
void DsResult_Ref(RValue* result, uint32_t refType, int32_t index);
inline void DsResult_Real(RValue* result, double value) { RValue_SetReal(result, value); }
void DsResult_Bool(RValue* result, bool value);
void DsResult_Undefined(RValue* result);
