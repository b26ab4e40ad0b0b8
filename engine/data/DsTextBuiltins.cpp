// The ds_*_write and ds_*_read built-ins over the text form.
// Invariant: maps are written and read under DsMutex (worker threads build
// maps); the other kinds take no lock of their own (a list read clears the
// list, and the clear takes the lock itself).
#include <cstdint>

#include "engine/data/DsBuiltins.h"
#include "engine/data/DsBuiltinsInternal.h"
#include "engine/data/DsGrid.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsQueues.h"
#include "engine/data/DsText.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"

namespace {

// Connects the script calls that save and load the six structure kinds to the text writers and
// readers. A body checks the argument count, looks up the handle in argument 0 through its kind's
// table and returns early when no structure is found. Writers pass their block to TextResult,
// which stores and releases it; readers take the text from argument 1 and drop the reader's
// verdict. Maps bypass the shared templates because the lock must span lookup and use. The type,
// refType and table given to HandleArg must belong to one kind, since its static_cast checks
// nothing.
template <class T>
T* HandleArg(const RValue* args, uint32_t refType, const DsHandleTable* table) {
  return static_cast<T*>(DsArgs_Structure(args, 0, refType, table));
}

// result := the text (a structure always writes at least its tag).
void TextResult(RValue* result, char* text) {
  RValue_AssignString(result, text != nullptr ? text : "");
  // Comes last because the assignment above still reads the block, which this function owns once
  // the writer has returned it.
  MemoryManager_Release(text);
}

// The legacy switch of stacks, queues, lists and grids: a third argument
// whose int32 value is above 0.
bool LegacyByNumber(int32_t argc, RValue* args) { return argc > 2 && ZqrGI32(args, 2) > 0; }

// The writer is a template argument, so a writer for a type other than T does not compile; refType
// and table are plain values and must be matched by hand.
template <class T, char* (*Write)(const T*)>
void WriteBody(RValue* result, int32_t argc, RValue* args, uint32_t refType, const DsHandleTable* table) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (T* structure = HandleArg<T>(args, refType, table)) TextResult(result, Write(structure));
}

template <class T, bool (*Read)(T*, const char*, bool)>
void ReadBody(int32_t argc, RValue* args, uint32_t refType, const DsHandleTable* table) {
  if (!DsArgs_Between(argc, 2, 3)) return;
  T* structure = HandleArg<T>(args, refType, table);
  if (structure == nullptr) return;
  const char* text = ZqrGS(args, 1);
  // With two arguments LegacyByNumber sees argc 2 and answers false without touching args[2], so
  // the text is read by its tag.
  Read(structure, text, LegacyByNumber(argc, args));
}

void F_DsStackWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  WriteBody<CDS_Stack, &DsText_WriteStack>(result, argc, args, REFTYPE_DS_STACK, &DsStackTable);
}
void F_DsStackRead(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ReadBody<CDS_Stack, &DsText_ReadStack>(argc, args, REFTYPE_DS_STACK, &DsStackTable);
}

void F_DsQueueWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  WriteBody<CDS_Queue, &DsText_WriteQueue>(result, argc, args, REFTYPE_DS_QUEUE, &DsQueueTable);
}
void F_DsQueueRead(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ReadBody<CDS_Queue, &DsText_ReadQueue>(argc, args, REFTYPE_DS_QUEUE, &DsQueueTable);
}

void F_DsListWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  WriteBody<CDS_List, &DsText_WriteList>(result, argc, args, REFTYPE_DS_LIST, &DsListTable);
}
void F_DsListRead(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ReadBody<CDS_List, &DsText_ReadList>(argc, args, REFTYPE_DS_LIST, &DsListTable);
}

void F_DsGridWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  WriteBody<CDS_Array2D, &DsText_WriteGrid>(result, argc, args, REFTYPE_DS_GRID, &DsGridTable);
}
void F_DsGridRead(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ReadBody<CDS_Array2D, &DsText_ReadGrid>(argc, args, REFTYPE_DS_GRID, &DsGridTable);
}

void F_DsPriorityWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  WriteBody<CDS_Priority, &DsText_WritePriority>(result, argc, args, REFTYPE_DS_PRIORITY, &DsPriorityTable);
}
// Stays outside ReadBody because the legacy switch of priority queues is read with ZqrGB, as a
// truth value, instead of as an int32 above 0.
void F_DsPriorityRead(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Between(argc, 2, 3)) return;
  CDS_Priority* pq = HandleArg<CDS_Priority>(args, REFTYPE_DS_PRIORITY, &DsPriorityTable);
  if (pq == nullptr) return;
  const char* text = ZqrGS(args, 1);
  DsText_ReadPriority(pq, text, argc > 2 && ZqrGB(args, 2));
}

void F_DsMapWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  // Taken before the handle lookup, not just around the writer, so that a thread using the same
  // lock cannot change or remove the map between finding it and walking it. It is held until the
  // text is stored.
  DsLockGuard lock;
  if (CDS_Dictionary* map = HandleArg<CDS_Dictionary>(args, REFTYPE_DS_MAP, &DsMapTable)) {
    TextResult(result, DsText_WriteMap(map));
  }
}

// A third argument is accepted and has no effect: maps have their own older
// text, recognised by its shape.
void F_DsMapRead(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Between(argc, 2, 3)) return;
  DsLockGuard lock;
  CDS_Dictionary* map = HandleArg<CDS_Dictionary>(args, REFTYPE_DS_MAP, &DsMapTable);
  if (map == nullptr) return;
  // The verdict is dropped, so a script whose text was refused is left with an empty map and gets
  // no result telling it so.
  DsText_ReadMap(map, ZqrGS(args, 1));
}

// Names are paired with bodies only; the argument counts live in the bodies themselves, as 1 for a
// write and 2 to 3 for a read.
const DsBuiltinBody kTextBodies[] = {
    {"ds_stack_write", &F_DsStackWrite},       {"ds_stack_read", &F_DsStackRead},
    {"ds_queue_write", &F_DsQueueWrite},       {"ds_queue_read", &F_DsQueueRead},
    {"ds_priority_write", &F_DsPriorityWrite}, {"ds_priority_read", &F_DsPriorityRead},
    {"ds_list_write", &F_DsListWrite},         {"ds_list_read", &F_DsListRead},
    {"ds_map_write", &F_DsMapWrite},           {"ds_map_read", &F_DsMapRead},
    {"ds_grid_write", &F_DsGridWrite},         {"ds_grid_read", &F_DsGridRead},
};

}  // namespace

void DsText_ProvideBuiltins() {
  for (const DsBuiltinBody& body : kTextBodies) DsBuiltins_Provide(body.name, body.function);
}
