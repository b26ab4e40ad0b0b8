// The data-structure group: ds_set_precision, ds_exists, the argument checks
// shared by every ds_ body, and the assembly of the registration list from
// its sections in the fixed order (precision and exists, stacks, queues,
// priority queues, lists, maps, grids).
// Invariant: the list's names and argument counts never change at run time;
// only bodies are filled in (DsBuiltins_Provide), so function ids are the
// same whichever modules are built.
#include "engine/data/DsBuiltins.h"

#include <cmath>
#include <cstring>

#include "engine/data/DsBuiltinsInternal.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"

// ---------------------------------------------------------------------------
// Shared argument checks

bool DsArgs_CountError() {
  // The name comes from CurrentBuiltin, so bodies need not pass their own. The constant false lets
  // the inline checks end in "|| DsArgs_CountError()".
  Error_Raise("%s() - wrong number of arguments", BuiltinFunction_Name(CurrentBuiltin));
  return false;
}

// The index is written even when the check failed, so callers must go by the returned pointer. The
// second look through DsTable_At turns a suppressed error into null.
void* DsArgs_StructureChecked(const RValue* args, int32_t n, uint32_t refType, const DsHandleTable* table,
                              int32_t* index) {
  const int32_t i = ZqrGRefRanged(args, n, refType, table->count, table->items, false, false);
  if (index != nullptr) *index = i;
  return DsTable_At(table, i);
}

// Passing null instead of the table's items leaves out the used-slot test, so the index of an
// empty slot gets through to the destroy functions.
int32_t DsArgs_RangeIndex(const RValue* args, int32_t n, uint32_t refType, const DsHandleTable* table) {
  return ZqrGRefRanged(args, n, refType, table->count, nullptr, false, false);
}

// The old value is freed first because the Init calls overwrite the result without regard to what
// it held. A negative index, as from a failed creation, gives undefined.
void DsResult_Ref(RValue* result, uint32_t refType, int32_t index) {
  RValue_Free(result);
  if (index < 0) {
    RValue_InitUndefined(result);
  } else {
    RValue_InitRef(result, refType, index);
  }
}

void DsResult_Bool(RValue* result, bool value) { RValue_SetBool(result, value ? 1 : 0); }

void DsResult_Undefined(RValue* result) {
  RValue_Free(result);
  RValue_InitUndefined(result);
}

namespace {

// ---------------------------------------------------------------------------
// ds_set_precision, ds_exists

void F_DsSetPrecision(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The sign is dropped, so -0.01 sets a precision of 0.01.
  if (!DsArgs_Exactly(argc, 1)) return;
  DsPrecision = std::fabs(ZqrGR(args, 0));
}

// A handle read as an index without any error: numbers (truncated, in
// range) and numeric strings name an index, anything else names none.
bool QuietIndex(const RValue* v, int32_t* index) {
  double d;
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL: d = v->real; break;
    // An int32 needs no range test and returns at once; the other kinds go through a double and
    // the test below.
    case VALUE_INT32: *index = v->i32; return true;
    // A large 64-bit value may be rounded by the conversion, but only far outside the int32 range,
    // where it is refused anyway.
    case VALUE_INT64: d = static_cast<double>(v->i64); break;
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      if (text == nullptr || !String_ParseNumber(text, &d)) return false;
      break;
    }
    default: return false;
  }
  // The bounds lie one past each end of int32 because the cast truncates: 2147483647.9 passes and
  // becomes 2147483647, while 2147483648.0 is refused. The negated form also refuses NaN, which
  // fails both comparisons.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
  *index = static_cast<int32_t>(d);
  return true;
}

void F_DsExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  const int32_t type = ZqrGI32(args, 1);
  DsLockGuard lock;
  // A type number without a table gives null here, and the answer is then false rather than an
  // error.
  const DsHandleTable* table = DsTable_OfType(type);
  bool exists = false;
  if (table != nullptr) {
    const RValue* handle = &args[0];
    int32_t index = -1;
    if ((handle->kind & RVALUE_KIND_MASK) == VALUE_REF) {
      // A reference must match the asked type as well as a used slot: a map reference asked about
      // as a list is false even when the list table uses the same index. A bare number carries no
      // type, so below only the slot counts.
      exists = RValue_RefType(handle) == DsType_RefType(type) && DsTable_At(table, RValue_RefIndex(handle)) != nullptr;
    } else if (QuietIndex(handle, &index)) {
      exists = DsTable_At(table, index) != nullptr;
    }
  }
  DsResult_Bool(result, exists);
}

// The position of a row decides its function id, so rows must not be moved or inserted in the
// middle. The table is not const because DsBuiltins_Provide writes bodies into it.
BuiltinListEntry g_coreSection[] = {
    {"ds_set_precision", &F_DsSetPrecision, 1},
    {"ds_exists", &F_DsExists, 2},
};

// Bodies come with the grid module.
BuiltinListEntry g_gridSection[] = {
    {"ds_grid_create", nullptr, 2},
    {"ds_grid_destroy", nullptr, 1},
    {"ds_grid_copy", nullptr, 2},
    {"ds_grid_resize", nullptr, 3},
    {"ds_grid_width", nullptr, 1},
    {"ds_grid_height", nullptr, 1},
    {"ds_grid_clear", nullptr, 2},
    {"ds_grid_set", nullptr, 4},
    {"ds_grid_set_pre", nullptr, 4},
    {"ds_grid_set_post", nullptr, 4},
    {"ds_grid_add", nullptr, 4},
    {"ds_grid_multiply", nullptr, 4},
    {"ds_grid_set_region", nullptr, 6},
    {"ds_grid_add_region", nullptr, 6},
    {"ds_grid_multiply_region", nullptr, 6},
    {"ds_grid_set_disk", nullptr, 5},
    {"ds_grid_add_disk", nullptr, 5},
    {"ds_grid_multiply_disk", nullptr, 5},
    {"ds_grid_set_grid_region", nullptr, 8},
    {"ds_grid_add_grid_region", nullptr, 8},
    {"ds_grid_multiply_grid_region", nullptr, 8},
    {"ds_grid_get", nullptr, 3},
    {"ds_grid_get_sum", nullptr, 5},
    {"ds_grid_get_max", nullptr, 5},
    {"ds_grid_get_min", nullptr, 5},
    {"ds_grid_get_mean", nullptr, 5},
    {"ds_grid_get_disk_sum", nullptr, 4},
    {"ds_grid_get_disk_max", nullptr, 4},
    {"ds_grid_get_disk_min", nullptr, 4},
    {"ds_grid_get_disk_mean", nullptr, 4},
    {"ds_grid_value_exists", nullptr, 6},
    {"ds_grid_value_x", nullptr, 6},
    {"ds_grid_value_y", nullptr, 6},
    {"ds_grid_value_disk_exists", nullptr, 5},
    {"ds_grid_value_disk_x", nullptr, 5},
    {"ds_grid_value_disk_y", nullptr, 5},
    {"ds_grid_shuffle", nullptr, 1},
    {"ds_grid_sort", nullptr, 3},
    {"ds_grid_write", nullptr, 1},
    {"ds_grid_read", nullptr, 2},
    {"ds_grid_to_mp_grid", nullptr, -1},
};

// ---------------------------------------------------------------------------
// The list

constexpr int kSectionCount = 7;

// The grids answer for every index from 6 up, so the cases and kSectionCount must change together.
// With a count of 8 and no new case, indexes 6 and 7 would both give the grid section and its
// names would be registered twice.
DsBuiltinSection Section(int i) {
  switch (i) {
    case 0: return {g_coreSection, sizeof g_coreSection / sizeof g_coreSection[0]};
    case 1: return DsBuiltins_StackSection();
    case 2: return DsBuiltins_QueueSection();
    case 3: return DsBuiltins_PrioritySection();
    case 4: return DsBuiltins_ListSection();
    case 5: return DsBuiltins_MapSection();
    default: return {g_gridSection, sizeof g_gridSection / sizeof g_gridSection[0]};
  }
}

}  // namespace

void DS_RegisterBuiltins() {
  // The thread that registers the group runs the scripts: taking DsMutex
  // once here makes it the lock's fast thread before any worker can be.
  DS_Lock();
  DS_Unlock();
  for (int i = 0; i < kSectionCount; ++i) {
    const DsBuiltinSection section = Section(i);
    for (std::size_t k = 0; k < section.count; ++k) {
      const BuiltinListEntry& entry = section.entries[k];
      // A row without a body still takes its place under the placeholder, which keeps the ids of
      // later names unchanged.
      BuiltinFunction_Register(entry.name, entry.function ? entry.function : &Builtin_Placeholder, entry.argCount, 1);
    }
  }
  // The inline cases are attached by name, so this has to follow the loop that registers those
  // names.
  DsBuiltins_InstallListCases();
}

// Names without a body are counted too.
std::size_t DsBuiltins_Count() {
  std::size_t total = 0;
  for (int i = 0; i < kSectionCount; ++i) total += Section(i).count;
  return total;
}

// Walks the sections and takes each one's size off the index. The first section has 2 rows, so
// index 3 becomes 1 in the stack section. Past the last row the answer is null. The pointer leads
// into the live table, so its body may change when one is provided.
const BuiltinListEntry* DsBuiltins_Entry(std::size_t i) {
  for (int s = 0; s < kSectionCount; ++s) {
    const DsBuiltinSection section = Section(s);
    if (i < section.count) return &section.entries[i];
    i -= section.count;
  }
  return nullptr;
}

// Works before and after registration. Before it, the body only waits in the row for
// DS_RegisterBuiltins to pick up; after it, the registered function is replaced as well.
bool DsBuiltins_Provide(const char* name,
                        void (*function)(RValue* result, CInstance* self, CInstance* other, int32_t argc,
                                         RValue* args)) {
  if (name == nullptr || function == nullptr) return false;
  for (int s = 0; s < kSectionCount; ++s) {
    const DsBuiltinSection section = Section(s);
    for (std::size_t k = 0; k < section.count; ++k) {
      BuiltinListEntry& entry = section.entries[k];
      if (std::strcmp(entry.name, name) != 0) continue;
      entry.function = function;
      // A negative index means the name is not registered yet, so there is nothing to replace.
      if (BuiltinFunction_IndexOf(name) >= 0) BuiltinFunction_Replace(name, function);
      return true;
    }
  }
  return false;
}
