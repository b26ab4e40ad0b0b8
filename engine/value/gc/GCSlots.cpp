// The object table: a slot for each registered object, the occupancy and
// generation of each slot kept beside it, and the free ranges allocation
// takes from.
// Invariant: table[o->m_gcSlot] == o for every registered object, a slot's
// bit in `occupied` is set exactly while it holds one, and the generation
// noted for it is its object's; while a collection's range is reserved
// (marking and freeing) or the packing has not reached a slot, no object is
// placed there, so the mark bitmap covers exactly the objects that existed
// when the collection began.
#include "engine/value/GC.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/platform/Assert.h"
#include "engine/value/CollectorList.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

// The slots allocation may not take now: the collected range until the
// sweep is over, then the part of the compaction span the packing has not
// reached. (Behind it, a new object is passed over like any occupied slot.)
[[gnu::always_inline]] inline bool ExcludedSpan(int32_t* low, int32_t* high) {
  if (GC_State.phase == Phase::Marking || FreeingPhase()) {
    *low = GC_State.rangeLow;
    *high = GC_State.rangeHigh - 1;
    return GC_State.rangeHigh > GC_State.rangeLow;
  }
  if (GC_State.phase == Phase::Compacting) {
    *low = GC_State.compactCursor;
    *high = GC_State.compactHigh;
    return *high >= *low;
  }
  return false;
}

int32_t ExcludedSize() {
  int32_t low, high;
  return ExcludedSpan(&low, &high) ? high - low + 1 : 0;
}

[[gnu::always_inline]] inline bool Excluded(int32_t slot) {
  int32_t low, high;
  return ExcludedSpan(&low, &high) && slot >= low && slot <= high;
}

}  // namespace
}  // namespace gc

namespace gc {

void ReleaseHeldFree() {
  if (GC_State.heldFree.size() > GC_State.freeRanges.size()) GC_State.freeRanges.swap(GC_State.heldFree);
  GC_State.freeRanges.insert(GC_State.freeRanges.end(), GC_State.heldFree.begin(), GC_State.heldFree.end());
  GC_State.heldFree.clear();
}

}  // namespace gc

namespace gc {
namespace {

// Adds a one-slot free range, merged into the last range when adjacent
// (a sweep frees slots in ascending order, often side by side).
// (A new range, which may grow the list, is out of line: it would make every
// caller save registers for it.)
[[gnu::noinline]] void AppendFreeRange(CollectorList<FreeRange>* list, int32_t slot) { list->push_back({slot, slot}); }

[[gnu::always_inline]] inline void AddFreeSlot(CollectorList<FreeRange>* list, int32_t slot) {
  if (!list->empty()) {
    FreeRange& last = list->back();
    if (slot == last.last + 1) {
      last.last = slot;
      return;
    }
    if (slot == last.first - 1) {
      last.first = slot;
      return;
    }
  }
  AppendFreeRange(list, slot);
}

void GrowTable(int32_t reserved) {
  int32_t grown = static_cast<int32_t>((static_cast<int64_t>(GC_State.tableLength) + reserved) * 3 / 2);
  if (grown < GC_State.tableLength + 16) grown = GC_State.tableLength + 16;
  auto* table =
      static_cast<ZqrObjectBase**>(std::realloc(GC_State.table, static_cast<size_t>(grown) * sizeof(ZqrObjectBase*)));
  if (!table) std::abort();  // the table is the collector's only record of its objects
  std::memset(static_cast<void*>(table + GC_State.tableLength), 0,
              static_cast<size_t>(grown - GC_State.tableLength) * sizeof(ZqrObjectBase*));
  GC_State.freeRanges.push_back({GC_State.tableLength, grown - 1});
  GC_State.table = table;
  GC_State.tableLength = grown;
  GC_State.occupied.resize((static_cast<size_t>(grown) + 31) / 32, 0);
  GC_State.slotGeneration.resize(GC_State.occupied.size() * 32, 0);
  // The mark bitmap grows with the table, here rather than in the next
  // collection step, which paid for its new pages (1,000 page faults and
  // 2 ms at 10^6 live structs). New words are unmarked, as they would be
  // there; marking, which holds the bitmap, makes no object.
  ENGINE_ASSERT(GC_State.markLoops == 0);
  if (!GC_State.bitmap.empty()) GC_State.bitmap.resize(GC_State.occupied.size(), 0);
  // So does the compaction's record of early promotions, kept between
  // compactions: made anew for each, its pages cost the first step about
  // as much. Words past a running compaction's span are never read.
  GC_State.promotedEarly.resize(GC_State.occupied.size(), 0);
}

// During a compaction, objects are made in the slots the packing has emptied
// behind it, so that the span's top comes down (see PlaceMadeAbovePacking).
int32_t TakePackedGap() {
  GC_State.gapCursor = FirstEmptySlot(std::max(GC_State.gapCursor, GC_State.lastPlaced + 1), GC_State.compactCursor);
  return GC_State.gapCursor < GC_State.compactCursor ? GC_State.gapCursor++ : -1;
}

}  // namespace
}  // namespace gc

int32_t GC_AllocSlot(ZqrObjectBase* object) {
  if (!gc::OnMainThread()) {
    GC_DebugPrint(
        "You are allocating a struct/array on a thread - this can also be caused by putting an "
        "object\\array into a data structure (i.e. a ds_map) on a thread\n");
  }
  gc::EnsureTable();
  gc::EnsureGenerations();
  const int32_t reserved = gc::ExcludedSize();
  if (GC_State.live >= GC_State.tableLength - reserved) gc::GrowTable(reserved);
  int32_t exLow = 0, exHigh = -1;
  const bool excluding = gc::ExcludedSpan(&exLow, &exHigh);
  int32_t slot = GC_State.phase == gc::Phase::Compacting ? gc::TakePackedGap() : -1;
  while (slot < 0 && !GC_State.freeRanges.empty()) {
    gc::FreeRange& r = GC_State.freeRanges.back();
    while (r.first <= r.last) {
      const int32_t s = r.first;
      if (s >= GC_State.tableLength) {
        r.first = r.last + 1;
        break;
      }
      if (excluding && s >= exLow && s <= exHigh) {
        // Not now: the part inside the reserved slots is free again once the
        // sweep is over (a compaction rebuilds the list anyway).
        const int32_t stop = r.last < exHigh ? r.last : exHigh;
        if (GC_State.phase != gc::Phase::Compacting) GC_State.heldFree.push_back({s, stop});
        r.first = stop + 1;
        continue;
      }
      ++r.first;
      if (GC_State.table[s]) continue;
      slot = s;
      break;
    }
    if (r.first > r.last) GC_State.freeRanges.pop_back();
  }
  if (slot < 0) {
    for (int32_t n = 0; n < GC_State.tableLength; ++n) {
      const int32_t s = (GC_State.hint + n) % GC_State.tableLength;
      if (!GC_State.table[s] && !gc::Excluded(s)) {
        slot = s;
        break;
      }
    }
  }
  if (slot < 0) {
    const int32_t first = GC_State.tableLength;
    gc::GrowTable(reserved);
    GC_State.freeRanges.back().first = first + 1;
    slot = first;
  }
  ENGINE_ASSERT(!GC_State.table[slot] && !gc::Excluded(slot));
  if (GC_State.phase == gc::Phase::Compacting && slot > GC_State.compactHigh) {
    GC_State.madeAboveLow = std::min(GC_State.madeAboveLow, slot);
    GC_State.madeAboveHigh = std::max(GC_State.madeAboveHigh, slot);
  }
  GC_State.table[slot] = object;
  gc::SetOccupied(slot);
  ++GC_State.live;
  GC_State.hint = slot;
  return slot;
}

void GC_RegisterObject(ZqrObjectBase* object) {
  ++GC_State.registered;
  object->m_gcSlot = GC_AllocSlot(object);
  object->m_generation = GC_GetAllocGeneration();
  ++GC_State.generationObjects[object->m_generation];
  gc::NoteSlotGeneration(object->m_gcSlot, object->m_generation);
  gc::WidenRange(object->m_generation, object->m_gcSlot);
  gc::WidenNewRange(object->m_generation, object->m_gcSlot);
  if (object->m_kind == OBJECT_KIND_WEAKREF && dynamic_cast<CWeakRef*>(object)) {
    if (!GC_State.weakRefs) GC_State.weakRefs = new OpenHashMap(HashMapKeys::Pointer, 16);
    GC_State.weakRefs->Insert(GC_ObjectKey(object), object);
  }
}

void GC_ReleaseSlot(ZqrObjectBase* object) {
  const int32_t slot = object->m_gcSlot;
  if (slot < 0) return;
  ENGINE_ASSERT(slot < GC_State.tableLength && GC_State.table[slot] == object);
  if (object->m_kind == OBJECT_KIND_WEAKREF && GC_State.weakRefs) GC_State.weakRefs->Remove(GC_ObjectKey(object));
  if (slot < GC_State.tableLength && GC_State.table[slot] == object) {
    GC_State.table[slot] = nullptr;
    gc::ClearOccupied(slot);
    if (!gc::Excluded(slot)) {
      gc::AddFreeSlot(&GC_State.freeRanges, slot);
    } else if (GC_State.phase != gc::Phase::Compacting) {
      gc::AddFreeSlot(&GC_State.heldFree, slot);
    }
    --GC_State.live;
    --GC_State.generationObjects[object->m_generation];
    if (slot < GC_State.hint) GC_State.hint = slot;
  }
  object->m_gcSlot = -1;
}

int32_t GC_GetAllocGeneration() { return GC_State.loading ? GC_GENERATIONS - 1 : 0; }

void GC_SetLoadingGameData(bool loading) { GC_State.loading = loading; }

int32_t GC_LiveCount() { return GC_State.live; }

int32_t GC_TableLength() { return GC_State.tableLength; }

ZqrObjectBase* GC_TableEntry(int32_t slot) {
  return (slot >= 0 && slot < GC_State.tableLength) ? GC_State.table[slot] : nullptr;
}

int32_t GC_SlotGeneration(int32_t slot) {
  return (slot >= 0 && slot < GC_State.tableLength) ? GC_State.slotGeneration[static_cast<size_t>(slot)] : -1;
}
