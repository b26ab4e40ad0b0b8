// The ds_map_ built-ins over CDS_Dictionary.
// Invariant: every body holds DsMutex from the handle check to its last
// touch of the map (ds_map_size and ds_map_empty only for the check), so a
// worker thread filling result maps never sees a map half changed.
#include <cstdint>

#include "engine/data/DsBuiltinsInternal.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

// Reads DsMapTable, so callers take DsMutex first. Null means the check failed with errors
// suppressed; the body then returns without touching its result.
[[gnu::always_inline]] inline CDS_Dictionary* MapArg(const RValue* args, int32_t n, int32_t* index = nullptr) {
  return static_cast<CDS_Dictionary*>(DsArgs_Structure(args, n, REFTYPE_DS_MAP, &DsMapTable, index));
}

// The value stored by the _list and _map forms: the argument with the top
// four bits of its kind word replaced by the mark.
RValue Marked(const RValue* v, uint32_t mark) {
  // Clearing the top four bits first means an older mark does not survive: a value marked as a map
  // and then stored through the list form carries the list mark alone.
  RValue marked = *v;
  marked.kind = (v->kind & 0x0FFFFFFFu) | mark;
  return marked;
}

void F_DsMapCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Between(argc, 0, 1)) return;
  const int32_t buckets = argc == 1 ? ZqrGI32(args, 0) : DS_MAP_DEFAULT_BUCKETS;
  DsLockGuard lock;
  auto* map = new CDS_Dictionary(buckets);
  // The map belongs to the table once it has a slot. Without one, nothing else refers to it, so it
  // is deleted here and the script gets undefined.
  const int32_t index = DsMap_AllocSlot(map);
  if (index < 0) delete map;
  DsResult_Ref(result, REFTYPE_DS_MAP, index);
}

void F_DsMapDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  DsLockGuard lock;
  // The index is checked for range only, so an empty slot's index also arrives at
  // DsMap_DestroyIndex.
  DsMap_DestroyIndex(DsArgs_RangeIndex(args, 0, REFTYPE_DS_MAP, &DsMapTable));
}

void F_DsMapClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  DsLockGuard lock;
  if (CDS_Dictionary* map = MapArg(args, 0)) map->Clear();
}

// One lock covers both handle checks and the copy, so neither map can be destroyed in between by
// another thread that takes the lock. The destination stays as it was unless both handles name
// maps.
void F_DsMapCopy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  DsLockGuard lock;
  CDS_Dictionary* destination = MapArg(args, 0);
  CDS_Dictionary* source = MapArg(args, 1);
  if (destination != nullptr && source != nullptr) destination->CopyFrom(source);
}

void F_DsMapSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  CDS_Dictionary* map;
  {
    DsLockGuard lock;
    map = MapArg(args, 0);
  }
  if (map != nullptr) DsResult_Real(result, map->Size());
}

void F_DsMapEmpty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  CDS_Dictionary* map;
  {
    DsLockGuard lock;
    map = MapArg(args, 0);
  }
  if (map != nullptr) DsResult_Real(result, map->Size() == 0 ? 1.0 : 0.0);
}

// The script gets a real, 1 or 0, from what Add reports, not a bool.
void F_DsMapAdd(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  DsLockGuard lock;
  if (CDS_Dictionary* map = MapArg(args, 0)) DsResult_Real(result, map->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

void F_DsMapSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  DsLockGuard lock;
  if (CDS_Dictionary* map = MapArg(args, 0)) map->Set(&args[1], &args[2], nullptr);
}

// Set itself fills the result here; ds_map_set passes null in that place because it answers
// nothing.
void F_DsMapSetPost(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  DsLockGuard lock;
  if (CDS_Dictionary* map = MapArg(args, 0)) map->Set(&args[1], &args[2], result);
}

void F_DsMapSetPre(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  DsLockGuard lock;
  CDS_Dictionary* map = MapArg(args, 0);
  if (map == nullptr) return;
  // The answer is the new value, taken straight from the argument; the entry stored under the key
  // is not read for it.
  RValue_Assign(result, &args[2]);
  map->Set(&args[1], &args[2], nullptr);
}

// Shared by the list and map forms. The mark put on the stored value is what ds_map_is_list and
// ds_map_is_map test later.
void AddChild(RValue* result, int32_t argc, RValue* args, uint32_t refType, const DsHandleTable* table,
              uint32_t mark) {
  if (!DsArgs_Exactly(argc, 3)) return;
  DsLockGuard lock;
  CDS_Dictionary* map = MapArg(args, 0);
  if (map == nullptr) return;
  // The structure is fetched only to prove that the child exists; its pointer is not kept.
  // ds_list_destroy and ds_map_destroy take the same lock, so the child cannot go away through
  // them between this check and the add.
  if (DsArgs_Structure(args, 2, refType, table) == nullptr) return;
  const RValue value = Marked(&args[2], mark);
  DsResult_Real(result, map->Add(&args[1], &value) ? 1.0 : 0.0);
}

void F_DsMapAddList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  AddChild(result, argc, args, REFTYPE_DS_LIST, &DsListTable, DS_MARK_LIST);
}

void F_DsMapAddMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  AddChild(result, argc, args, REFTYPE_DS_MAP, &DsMapTable, DS_MARK_MAP);
}

void F_DsMapReplace(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  DsLockGuard lock;
  if (CDS_Dictionary* map = MapArg(args, 0)) DsResult_Real(result, map->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
}

void F_DsMapReplaceList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  DsLockGuard lock;
  CDS_Dictionary* map = MapArg(args, 0);
  if (map == nullptr) return;
  // The child is read as an integer, so a plain number that names a list is accepted. A number
  // that names none raises the error, and the entry keeps its old value.
  if (DsList_Find(ZqrGI32(args, 2)) == nullptr) {
    Error_Raise("Invalid list index for value");
    return;
  }
  const RValue value = Marked(&args[2], DS_MARK_LIST);
  DsResult_Real(result, map->Replace(&args[1], &value) ? 1.0 : 0.0);
}

void F_DsMapReplaceMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  DsLockGuard lock;
  // The map's own index is needed for the comparison with the child below.
  int32_t own = -1;
  CDS_Dictionary* map = MapArg(args, 0, &own);
  if (map == nullptr) return;
  const int32_t child = ZqrGI32(args, 2);
  // Keeps a map from becoming its own child: with map 3 as the target, a value of 3 raises the
  // error and replaces nothing. This comes before the existence test, which a map's own index
  // would pass.
  if (child == own) {
    Error_Raise("Unable to use same map for replace");
    return;
  }
  if (DsTable_At(&DsMapTable, child) == nullptr) {
    Error_Raise("Invalid map index for value");
    return;
  }
  const RValue value = Marked(&args[2], DS_MARK_MAP);
  DsResult_Real(result, map->Replace(&args[1], &value) ? 1.0 : 0.0);
}

void F_DsMapDelete(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  DsLockGuard lock;
  if (CDS_Dictionary* map = MapArg(args, 0)) map->Delete(&args[1]);
}

void F_DsMapExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  DsLockGuard lock;
  // Only the presence of the key counts, so a key that was stored with the value undefined still
  // gives 1.
  if (CDS_Dictionary* map = MapArg(args, 0)) DsResult_Real(result, map->Find(&args[1]) != nullptr ? 1.0 : 0.0);
}

void F_DsMapFindValue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  DsLockGuard lock;
  CDS_Dictionary* map = MapArg(args, 0);
  if (map == nullptr) return;
  if (const DsMapEntry* entry = map->Find(&args[1])) {
    DsValue_CopyOut(result, &entry->value);
  } else {
    // A missing key is no error; it reads as undefined.
    DsResult_Undefined(result);
  }
}

// Tests the mark on the stored value and does not look the child up, so the answer says how the
// value was stored, not whether the child still exists. A missing key gives undefined rather than
// false.
void MapValueIsMarked(RValue* result, int32_t argc, RValue* args, uint32_t mark) {
  if (!DsArgs_Exactly(argc, 2)) return;
  DsLockGuard lock;
  CDS_Dictionary* map = MapArg(args, 0);
  if (map == nullptr) return;
  if (const DsMapEntry* entry = map->Find(&args[1])) {
    DsResult_Bool(result, (entry->value.kind & mark) != 0);
  } else {
    DsResult_Undefined(result);
  }
}

void F_DsMapIsMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  MapValueIsMarked(result, argc, args, DS_MARK_MAP);
}

void F_DsMapIsList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  MapValueIsMarked(result, argc, args, DS_MARK_LIST);
}

// Common end of the four find calls that step through keys. The map is told of the node before the
// key is copied out, and is told null when the walk has run off either end; the script sees that
// as undefined.
void KeyOf(RValue* result, CDS_Dictionary* map, DsMapNode* node) {
  map->NoteVisited(node);
  if (node != nullptr) {
    DsValue_CopyOut(result, &node->entry.key);
  } else {
    DsResult_Undefined(result);
  }
}

void F_DsMapFindFirst(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  DsLockGuard lock;
  if (CDS_Dictionary* map = MapArg(args, 0)) KeyOf(result, map, map->First());
}

void F_DsMapFindLast(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  DsLockGuard lock;
  if (CDS_Dictionary* map = MapArg(args, 0)) KeyOf(result, map, map->Last());
}

// The first entry in iteration order with the key's hash that compares
// equal is the lookup's own answer (equal hashes share a bucket, and the
// bucket's chain is walked in order), so the walk from the first entry is
// replaced by one lookup.
void F_DsMapFindNext(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  DsLockGuard lock;
  CDS_Dictionary* map = MapArg(args, 0);
  if (map == nullptr) return;
  // A key that is not in the map gives undefined, just like the last key. A script that deletes
  // the current key and then asks for the one after it therefore ends its walk early; it has to
  // ask first and delete afterwards.
  const DsMapNode* node = map->FindNode(&args[1]);
  KeyOf(result, map, node != nullptr ? map->Next(node) : nullptr);
}

void F_DsMapFindPrevious(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  DsLockGuard lock;
  CDS_Dictionary* map = MapArg(args, 0);
  if (map == nullptr) return;
  // The lookup here goes through FindNodeByCompare, not the FindNode used by ds_map_find_next. The
  // reasoning given above for that function covers FindNode only, so do not swap one for the
  // other.
  const DsMapNode* node = map->FindNodeByCompare(&args[1]);
  KeyOf(result, map, node != nullptr ? map->Previous(node) : nullptr);
}

// With one argument the keys or values go into a new array; with two they are appended to the
// array given. Either way the result holds the array, and the lock is kept for the whole walk so
// that the size and the entries agree.
void ToArray(RValue* result, int32_t argc, RValue* args, bool keys) {
  if (!DsArgs_Between(argc, 1, 2)) return;
  DsLockGuard lock;
  CDS_Dictionary* map = MapArg(args, 0);
  if (map == nullptr) return;
  int32_t start = 0;
  if (argc == 2) {
    // Tested before the result is touched, so a wrong second argument leaves the result as it was.
    if ((args[1].kind & RVALUE_KIND_MASK) != VALUE_ARRAY) {
      Error_Raise("expected array got %s\n", RValue_KindName(&args[1]));
      return;
    }
    RValue_Assign(result, &args[1]);
    // New elements start after the existing ones. With 3 elements present and 4 entries in the
    // map, start is 3 and the writes go to indexes 3 to 6.
    start = result->arr != nullptr ? result->arr->length : 0;
  } else {
    // Whatever the result held is released before its array pointer is overwritten.
    RValue_Free(result);
    result->arr = Array_Create();
    result->kind = VALUE_ARRAY;
  }
  // An empty map has to leave here: for a new array the last index computed below would be 0 + 0 -
  // 1, which is -1. The result is still a valid array, only with nothing added.
  if (result->arr == nullptr || map->Size() == 0) return;
  // The sum is formed in 64 bits because it can pass the int32 range of an element index:
  // 2147483647 + 1 would overflow if added as int32.
  if (static_cast<int64_t>(start) + map->Size() > INT32_MAX) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(static_cast<int64_t>(start) + map->Size()) * sizeof(RValue));
    return;
  }
  // One growth to the final length, then the writes in iteration order.
  RValue zero;
  zero.flags = 0;
  RValue_InitReal(&zero, 0.0);
  // Writing the last index makes the array grow once. The zero is a filler that the final step of
  // the loop overwrites.
  RValue_ArraySetElement(result, &zero, nullptr, start + map->Size() - 1);
  int32_t at = start;
  for (const DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    RValue item = keys ? n->entry.key : n->entry.value;
    // The list and map marks live in the kind word outside this mask. They mean something only
    // inside a map or list, so array elements get the bare kind.
    item.kind &= RVALUE_KIND_MASK;
    RValue_ArraySetElement(result, &item, nullptr, at++);
  }
}

void F_DsMapKeysToArray(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ToArray(result, argc, args, true);
}

void F_DsMapValuesToArray(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ToArray(result, argc, args, false);
}

// Row order decides the function ids, so the rows with no body must stay in place. An argument
// count of -1 leaves the check to the body: ToArray accepts 1 or 2.
BuiltinListEntry g_mapSection[] = {
    {"ds_map_create", &F_DsMapCreate, 0},
    {"ds_map_destroy", &F_DsMapDestroy, 1},
    {"ds_map_clear", &F_DsMapClear, 1},
    {"ds_map_copy", &F_DsMapCopy, 2},
    {"ds_map_size", &F_DsMapSize, 1},
    {"ds_map_empty", &F_DsMapEmpty, 1},
    {"ds_map_add", &F_DsMapAdd, 3},
    {"ds_map_set", &F_DsMapSet, 3},
    {"ds_map_set_post", &F_DsMapSetPost, 3},
    {"ds_map_set_pre", &F_DsMapSetPre, 3},
    {"ds_map_add_list", &F_DsMapAddList, 3},
    {"ds_map_add_map", &F_DsMapAddMap, 3},
    {"ds_map_replace", &F_DsMapReplace, 3},
    {"ds_map_replace_list", &F_DsMapReplaceList, 3},
    {"ds_map_replace_map", &F_DsMapReplaceMap, 3},
    {"ds_map_delete", &F_DsMapDelete, 2},
    {"ds_map_exists", &F_DsMapExists, 2},
    {"ds_map_find_value", &F_DsMapFindValue, 2},
    {"ds_map_is_map", &F_DsMapIsMap, 2},
    {"ds_map_is_list", &F_DsMapIsList, 2},
    {"ds_map_find_first", &F_DsMapFindFirst, 1},
    {"ds_map_find_last", &F_DsMapFindLast, 1},
    {"ds_map_find_next", &F_DsMapFindNext, 2},
    {"ds_map_find_previous", &F_DsMapFindPrevious, 2},
    {"ds_map_keys_to_array", &F_DsMapKeysToArray, -1},
    {"ds_map_values_to_array", &F_DsMapValuesToArray, -1},
    {"ds_map_write", nullptr, 1},
    {"ds_map_read", nullptr, 2},
    {"ds_map_secure_save", nullptr, 2},
    {"ds_map_secure_load", nullptr, 1},
    {"ds_map_secure_load_buffer", nullptr, 1},
    {"ds_map_secure_save_buffer", nullptr, 2},
};

}  // namespace

// The pointer leads to the table itself, not a copy, so that DsBuiltins_Provide can fill in
// bodies; the count follows the number of rows.
DsBuiltinSection DsBuiltins_MapSection() { return {g_mapSection, sizeof g_mapSection / sizeof g_mapSection[0]}; }
