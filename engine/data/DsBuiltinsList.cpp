// The ds_list_ built-ins over CDS_List.
// Invariant: only create and the clears take DsMutex (the other list
// operations run on the main thread); every position argument is read as
// ZqrGI32 reads it (DsArgs_Position) after the handle, so a bad handle is
// reported first.
#include <cstdint>

#include "engine/data/DsBuiltinsInternal.h"
#include "engine/data/DsList.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"

namespace {

[[gnu::always_inline]] inline CDS_List* ListArg(const RValue* args, int32_t n, int32_t* index = nullptr) {
  return static_cast<CDS_List*>(DsArgs_Structure(args, n, REFTYPE_DS_LIST, &DsListTable, index));
}

void F_DsListCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  if (!DsArgs_Exactly(argc, 0)) return;
  DsResult_Ref(result, REFTYPE_DS_LIST, DsList_Create());
}

void F_DsListDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  DsLockGuard lock;
  DsList_DestroyIndex(DsArgs_RangeIndex(args, 0, REFTYPE_DS_LIST, &DsListTable));
}

void F_DsListClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  DsLockGuard lock;
  if (CDS_List* list = ListArg(args, 0)) list->Clear();
}

void F_DsListCopy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_List* destination = ListArg(args, 0);
  CDS_List* source = ListArg(args, 1);
  if (destination != nullptr && source != nullptr) destination->CopyFrom(source);
}

void F_DsListSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_List* list = ListArg(args, 0)) DsResult_Real(result, list->Size());
}

void F_DsListEmpty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_List* list = ListArg(args, 0)) DsResult_Real(result, list->Size() == 0 ? 1.0 : 0.0);
}

[[gnu::noinline]] void AddChecked(int32_t argc, RValue* args) {
  if (!DsArgs_Between(argc, 1, INT32_MAX)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  for (int32_t i = 1; i < argc; ++i) list->Add(&args[i]);
}

// One plain value appended to a used handle's list with room left is
// answered with no frame; everything else goes through the checked body.
void F_DsListAdd(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc == 2) {
    auto* list = static_cast<CDS_List*>(DsArgs_StructureIfUsed(args, 0, REFTYPE_DS_LIST, &DsListTable));
    if (list != nullptr && list->AddPlain(&args[1])) return;
  }
  AddChecked(argc, args);
}

void F_DsListInsert(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  list->Insert(DsArgs_Position(args, 1), &args[2]);
}

void F_DsListReplace(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  const int32_t pos = DsArgs_Position(args, 1);
  if (pos < 0 || pos >= list->Size()) {
    Error_Raise("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", pos);
    return;
  }
  list->Set(pos, &args[2], nullptr);
}

void F_DsListDelete(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  list->Delete(DsArgs_Position(args, 1));
}

void F_DsListFindIndex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  if (CDS_List* list = ListArg(args, 0)) DsResult_Real(result, list->FindIndex(&args[1]));
}

// Every case the inline path of ds_list_find_value leaves: a bad count or
// handle, a position that is not a real or lies outside the list.
[[gnu::noinline]] void FindValueChecked(RValue* result, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  const RValue* entry = list->GetItem(DsArgs_Position(args, 1));
  if (entry != nullptr) {
    DsValue_CopyOut(result, entry);
  } else {
    DsResult_Undefined(result);
  }
}

// The list accessor of scripts: a used handle and a real position inside
// the list are answered with no frame; everything else is checked.
void F_DsListFindValue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc == 2) {
    if (auto* list = static_cast<CDS_List*>(DsArgs_StructureIfUsed(args, 0, REFTYPE_DS_LIST, &DsListTable))) {
      uint32_t pos;
      if (DsArgs_PositionBelow(args, 1, list->m_count, &pos)) {
        DsValue_CopyOut(result, &list->m_entries[pos]);
        return;
      }
    }
  }
  FindValueChecked(result, argc, args);
}

void IsMarked(RValue* result, int32_t argc, RValue* args, uint32_t mark) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  const RValue* entry = list->GetItem(DsArgs_Position(args, 1));
  if (entry != nullptr) {
    DsResult_Bool(result, (entry->kind & mark) != 0);
  } else {
    DsResult_Undefined(result);
  }
}

void F_DsListIsMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  IsMarked(result, argc, args, DS_MARK_MAP);
}

void F_DsListIsList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  IsMarked(result, argc, args, DS_MARK_LIST);
}

void MarkAs(RValue* result, int32_t argc, RValue* args, uint32_t mark) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  RValue* entry = list->GetItem(DsArgs_Position(args, 1));
  if (entry == nullptr) {
    DsResult_Real(result, -1.0);
    return;
  }
  entry->kind |= mark;
  DsValue_CopyOut(result, entry);
}

void F_DsListMarkAsMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  MarkAs(result, argc, args, DS_MARK_MAP);
}

void F_DsListMarkAsList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  MarkAs(result, argc, args, DS_MARK_LIST);
}

void F_DsListSort(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  list->Sort(ZqrGB(args, 1));
}

void F_DsListShuffle(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_List* list = ListArg(args, 0)) list->Shuffle();
}

void F_DsListSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  int32_t index = -1;
  CDS_List* list = ListArg(args, 0, &index);
  if (list == nullptr) return;
  const int32_t pos = DsArgs_Position(args, 1);
  if (pos < 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "LIST %d index is negative (%d)\n", index, pos);
    return;
  }
  list->Set(pos, &args[2], nullptr);
}

void F_DsListSetPost(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  list->Set(DsArgs_Position(args, 1), &args[2], result);
}

void F_DsListSetPre(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  CDS_List* list = ListArg(args, 0);
  if (list == nullptr) return;
  if (list->Set(DsArgs_Position(args, 1), &args[2], nullptr)) RValue_Assign(result, &args[2]);
}

// The list a handle names in the cases the built-in call answers itself:
// a list reference to a used slot. The table, type and layout are constants
// here, so these are short runs of independent loads.
[[gnu::always_inline]] inline CDS_List* InlineCaseList(const RValue* handle) {
  // Whole kind words: a marked handle is left to the body.
  if (handle->kind != VALUE_REF) return nullptr;
  // One unsigned compare tests the type and the slot range, a negative index
  // included: a handle of another type leaves bits in the upper half, which
  // no count reaches.
  const uint64_t slot = handle->bits ^ (static_cast<uint64_t>(REFTYPE_DS_LIST) << 32);
  return slot < static_cast<uint32_t>(DsListTable.count) ? static_cast<CDS_List*>(DsListTable.items[slot]) : nullptr;
}

// ds_list_find_value's common case (list[| i] in scripts): a real position
// inside the list and an unmarked real there; F_DsListFindValue gives the
// same.
RValue* FindValueCase(RValue* result, const RValue* handle, const RValue* position) {
  // A real position into a result holding a real (a loop's previous read)
  // passes with one test of both kind words; a result holding something
  // counted is left to the body, which releases it.
  if ((position->kind | result->kind) != VALUE_REAL &&
      (position->kind != VALUE_REAL || RValue_IsReferenceKind(result->kind))) {
    return nullptr;
  }
  const CDS_List* list = InlineCaseList(handle);
  if (list == nullptr) return nullptr;
  uint32_t pos;
  if (!Script_PositionBelow(position->real, list->m_count, &pos)) return nullptr;
  // The entry's flags and kind word in one load: an unmarked real has a
  // zero upper half.
  const RValue* v = &list->m_entries[pos];
  uint64_t flagsAndKind;
  __builtin_memcpy(&flagsAndKind, &v->flags, sizeof flagsAndKind);
  if ((flagsAndKind >> 32) != VALUE_REAL) return nullptr;
  result->bits = v->bits;
  result->flags = static_cast<uint32_t>(flagsAndKind);
  result->kind = VALUE_REAL;
  return result;
}

// ds_list_add's common case: one plain value into room the list has. The
// call leaves an undefined result, as the body's call does.
RValue* AddCase(RValue* result, const RValue* handle, const RValue* value) {
  if (RValue_IsReferenceKind(result->kind)) return nullptr;
  CDS_List* list = InlineCaseList(handle);
  if (list == nullptr || !list->AddPlain(value)) return nullptr;
  RValue_InitUndefined(result);
  return result;
}

BuiltinListEntry g_listSection[] = {
    {"ds_list_create", &F_DsListCreate, 0},
    {"ds_list_destroy", &F_DsListDestroy, 1},
    {"ds_list_clear", &F_DsListClear, 1},
    {"ds_list_copy", &F_DsListCopy, 2},
    {"ds_list_size", &F_DsListSize, 1},
    {"ds_list_empty", &F_DsListEmpty, 1},
    {"ds_list_add", &F_DsListAdd, -1},
    {"ds_list_insert", &F_DsListInsert, 3},
    {"ds_list_replace", &F_DsListReplace, 3},
    {"ds_list_delete", &F_DsListDelete, 2},
    {"ds_list_find_index", &F_DsListFindIndex, 2},
    {"ds_list_find_value", &F_DsListFindValue, 2},
    {"ds_list_is_map", &F_DsListIsMap, 2},
    {"ds_list_is_list", &F_DsListIsList, 2},
    {"ds_list_mark_as_map", &F_DsListMarkAsMap, 2},
    {"ds_list_mark_as_list", &F_DsListMarkAsList, 2},
    {"ds_list_sort", &F_DsListSort, 2},
    {"ds_list_shuffle", &F_DsListShuffle, 1},
    {"ds_list_set", &F_DsListSet, 3},
    {"ds_list_set_post", &F_DsListSetPost, 3},
    {"ds_list_set_pre", &F_DsListSetPre, 3},
    {"ds_list_write", nullptr, 1},
    {"ds_list_read", nullptr, 2},
};

}  // namespace

void DsBuiltins_InstallListCases() {
  BuiltinFunction_SetInlineCase("ds_list_find_value", &FindValueCase);
  BuiltinFunction_SetInlineCase("ds_list_add", &AddCase);
}

DsBuiltinSection DsBuiltins_ListSection() { return {g_listSection, sizeof g_listSection / sizeof g_listSection[0]}; }
