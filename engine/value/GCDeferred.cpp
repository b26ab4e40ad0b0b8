// Deferred release: the releasing side appends, the main thread flushes.
// Invariant: after a flush every queued value is cleared (unset, no payload),
// every queued map cell is back on the recycled-cell list and no detached
// value is left.
#include "engine/value/GCDeferred.h"

#include <cstdlib>

#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"

namespace {
// The record's arrays come from the C heap: growing them must not depend on
// anything the releasing side could race with.
template <class T>
void GrowItems(T** items, uint32_t* capacity) {
  const uint32_t grown = *capacity ? *capacity * 2 : 1;
  auto* moved = static_cast<T*>(std::realloc(*items, grown * sizeof(T)));
  if (!moved) std::abort();  // a lost release would corrupt counts later
  *items = moved;
  *capacity = grown;
}

// Releases what a counted value holds; the value is cleared afterwards.
void ReleaseCounted(RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_ARRAY:
      // The array itself lives on with its holder until the holder goes.
      if (ArrayCopyOnWriteEnabled && v->arr) --v->arr->count;
      break;
    case VALUE_STRING: RValue_Free(v); break;
    default: GC_DebugPrint("Invalid rval found in decref list\n"); break;
  }
  v->i64 = 0;
  v->flags = 0;
  v->kind = VALUE_UNSET;
}
}  // namespace

void GCDeferred_AppendValue(GCDeferredList* list, RValue* value, uint8_t marker) {
  if (list->valueCount == list->valueCapacity) {
    uint32_t capacity = list->valueCapacity;
    GrowItems(&list->values, &capacity);
    GrowItems(&list->markers, &list->valueCapacity);
  }
  list->values[list->valueCount] = value;
  list->markers[list->valueCount] = marker;
  ++list->valueCount;
}

void GCDeferred_PushCell(GCDeferredList* list, RValue* cell) {
  if (!list) {
    RValueCell_Recycle(cell);
    return;
  }
  cell->ptr = list->cellHead;
  list->cellHead = cell;
  if (!list->cellTail) list->cellTail = cell;
  ++list->cellCount;
}

void GCDeferred_AppendArray(GCDeferredList* list, GCArrayThing* holder) {
  if (list->arrayCount == list->arrayCapacity) GrowItems(&list->arrays, &list->arrayCapacity);
  list->arrays[list->arrayCount++] = holder;
}

void GCDeferred_Detach(GCDeferredList* list, RValue* value) {
  const uint32_t kind = RValue_Kind(value);
  if (kind != VALUE_STRING && kind != VALUE_ARRAY) return;
  if (list->detachedCount == list->detachedCapacity) GrowItems(&list->detached, &list->detachedCapacity);
  list->detached[list->detachedCount++] = *value;
  value->i64 = 0;
  value->flags = 0;
  value->kind = VALUE_UNDEFINED;
}

void GCDeferred_Flush(GCDeferredList* list) {
  for (uint32_t i = list->valueCount; i-- > 0;) {
    RValue* v = list->values[i];
    ReleaseCounted(v);
    if (list->markers[i] == 1) GCDeferred_PushCell(list, v);
  }
  for (uint32_t i = 0; i < list->detachedCount; ++i) ReleaseCounted(&list->detached[i]);
  list->detachedCount = 0;
  RValueCell_RecycleChain(list->cellHead, list->cellTail, list->cellCount);
  list->cellHead = list->cellTail = nullptr;
  list->cellCount = 0;
  list->valueCount = 0;
}

void GCDeferred_Free(GCDeferredList* list) {
  std::free(list->values);
  std::free(list->markers);
  std::free(list->arrays);
  std::free(list->detached);
  *list = GCDeferredList{};
}
