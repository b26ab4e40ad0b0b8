// What the files of the data-structure built-ins share: the sections of the
// registration list and the argument checks every body starts with.
// Invariant: a body reads no argument before its count has been checked,
// and a handle that failed its check (errors suppressed) yields null, so a
// body never touches a structure that does not exist.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/data/DsCore.h"

struct BuiltinSpec;

struct DsBuiltinSection {
  BuiltinSpec* entries;
  std::size_t count;
};

// Sections in registration order after ds_set_precision and ds_exists.
DsBuiltinSection DsBuiltins_StackSection();
DsBuiltinSection DsBuiltins_QueueSection();
DsBuiltinSection DsBuiltins_PrioritySection();
DsBuiltinSection DsBuiltins_ListSection();
DsBuiltinSection DsBuiltins_MapSection();

// Raise "<name>() - wrong number of arguments" and return false unless the
// count is allowed.
bool DsArgs_Exactly(int32_t argc, int32_t expected);
bool DsArgs_Between(int32_t argc, int32_t minimum, int32_t maximum);

// Argument n as a handle of the table's kind, checked by ZqrGRefRanged
// (range and used slot); the structure, or null after a suppressed error.
void* DsArgs_Structure(const RValue* args, int32_t n, uint32_t refType, const DsHandleTable* table,
                       int32_t* index = nullptr);
// Argument n as an index checked against the table's range only.
int32_t DsArgs_RangeIndex(const RValue* args, int32_t n, uint32_t refType, const DsHandleTable* table);

// result := the reference value of a new structure (undefined for -1).
void DsResult_Ref(RValue* result, uint32_t refType, int32_t index);
inline void DsResult_Real(RValue* result, double value) { RValue_SetReal(result, value); }
void DsResult_Bool(RValue* result, bool value);
void DsResult_Undefined(RValue* result);
