// The deferred-release record: what a release off the main thread leaves for
// the main thread (string and array counts, value cells, array holders).
// Invariant: only the releasing side appends, and only the main thread, while
// the releasing side is idle, flushes. The releasing side never changes a
// string or array count itself: counts are also changed, unlocked, by the
// main thread, so every counted value waits here for the flush.
#pragma once

#include <cstdint>

struct RValue;
class GCArrayThing;

struct GCDeferredList {
  RValue** values = nullptr;   // values holding strings or arrays
  uint8_t* markers = nullptr;  // 1: a map cell to recycle, 0: an array item
  uint32_t valueCount = 0;
  uint32_t valueCapacity = 0;
  RValue* cellHead = nullptr;  // cells to recycle, linked through the payload
  RValue* cellTail = nullptr;
  uint32_t cellCount = 0;
  GCArrayThing** arrays = nullptr;  // holders whose items were released
  uint32_t arrayCount = 0;
  uint32_t arrayCapacity = 0;
  // Counted values moved out of storage that the releasing side frees at
  // once (slot arrays, method values): copies, released by the flush.
  RValue* detached = nullptr;
  uint32_t detachedCount = 0;
  uint32_t detachedCapacity = 0;
};

void GCDeferred_AppendValue(GCDeferredList* list, RValue* value, uint8_t marker);
// Without a list the cell goes straight to the recycled-cell list.
void GCDeferred_PushCell(GCDeferredList* list, RValue* cell);
void GCDeferred_AppendArray(GCDeferredList* list, GCArrayThing* holder);
// When value holds a string or an array, moves it into the record (value
// becomes undefined without touching the count); other values stay.
void GCDeferred_Detach(GCDeferredList* list, RValue* value);
// Main thread: releases the queued strings and array counts (value list from
// last to first, then the detached values) and recycles the cells; the array
// list is left for the releasing side's next batch.
void GCDeferred_Flush(GCDeferredList* list);
// Frees the record's arrays (after a flush; holders must be gone).
void GCDeferred_Free(GCDeferredList* list);
