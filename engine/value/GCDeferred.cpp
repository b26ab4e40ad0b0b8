// Deferred release: the releasing side appends, the main thread flushes.
// Invariant: after a flush every queued value is cleared (unset, no payload)
// and every queued map cell is back on the recycled-cell list.
#include "engine/value/GCDeferred.h"

#include <cstdlib>

#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"

namespace {
template <class T>
void Grow(T** items, uint32_t* capacity) {
  *capacity = *capacity ? *capacity * 2 : 1;
  *items = static_cast<T*>(std::realloc(*items, *capacity * sizeof(T)));
}
}  // namespace

void GCDeferred_AppendValue(GCDeferredList* list, RValue* value, uint8_t marker) {
  if (list->valueCount == list->valueCapacity) {
    uint32_t capacity = list->valueCapacity;
    Grow(&list->values, &capacity);
    Grow(&list->markers, &list->valueCapacity);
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
  if (list->arrayCount == list->arrayCapacity) Grow(&list->arrays, &list->arrayCapacity);
  list->arrays[list->arrayCount++] = holder;
}

void GC_FlushDeferredReleases(GCDeferredList* list) {
  for (uint32_t i = list->valueCount; i-- > 0;) {
    RValue* v = list->values[i];
    switch (RValue_Kind(v)) {
      case VALUE_ARRAY:
        if (ArrayCopyOnWriteEnabled && v->arr) --v->arr->count;
        break;
      case VALUE_STRING: RValue_Free(v); break;
      default: GC_DebugPrint("Invalid rval found in decref list\n"); break;
    }
    v->i64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
    if (list->markers[i] == 1) GCDeferred_PushCell(list, v);
  }
  RValueCell_RecycleChain(list->cellHead, list->cellTail, list->cellCount);
  list->cellHead = list->cellTail = nullptr;
  list->cellCount = 0;
  list->valueCount = 0;
}

void GCDeferred_Free(GCDeferredList* list) {
  std::free(list->values);
  std::free(list->markers);
  std::free(list->arrays);
  *list = GCDeferredList{};
}
