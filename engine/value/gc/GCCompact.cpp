// Packing: after a sweep the survivors of the collected span are moved to
// its low end in slot order, and those below generation g - 1 are promoted
// by one.
// Invariant: the slot ranges in force stay wide enough for every object
// meanwhile; no object is placed in the part still to be packed; an object
// ahead of the cursor that is due for promotion is promoted as soon as the
// barrier or the remembered-set bookkeeping looks at it (Settle), so the
// generations read there are the final ones.
#include "engine/value/GC.h"

#include <algorithm>

#include "engine/value/ObjectBase.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

// Takes the span of generations 0..g; false when it is empty (their slot
// ranges are then simply emptied).
bool BeginCompaction(int32_t generation) {
  int32_t lo = INT32_MAX, hi = -1;
  for (int32_t h = 0; h <= generation; ++h) {
    if (GCGenerations[h].lowestSlot < lo) lo = GCGenerations[h].lowestSlot;
    if (GCGenerations[h].highestSlot > hi) hi = GCGenerations[h].highestSlot;
  }
  for (int32_t h = 0; h < GC_GENERATIONS; ++h) {
    GC_State.newLowest[h] = INT32_MAX;
    GC_State.newHighest[h] = -1;
  }
  if (hi < 0 || lo > hi) {
    for (int32_t h = 0; h <= generation; ++h) {
      GCGenerations[h].lowestSlot = INT32_MAX;
      GCGenerations[h].highestSlot = -1;
    }
    return false;
  }
  if (hi >= GC_State.tableLength) hi = GC_State.tableLength - 1;
  GC_State.compactLow = lo;
  GC_State.compactHigh = hi;
  GC_State.compactCursor = lo;
  GC_State.lastPlaced = lo - 1;
  GC_State.gapCursor = lo;
  GC_State.madeAboveLow = INT32_MAX;
  GC_State.madeAboveHigh = -1;
  GC_State.tailCursor = -1;
  // (The span lies in the table, whose words the record has.)
  std::fill_n(GC_State.promotedEarly.begin(), (static_cast<size_t>(hi - lo) + 32) / 32, 0u);
  GC_State.phase = Phase::Compacting;
  return true;
}

// Packs the span towards its low end in slot order, promoting objects below
// generation g - 1 by one. The slot ranges in force stay wide enough for
// every object meanwhile; generations 0..g get the rebuilt ones at the end.
// Slots ahead of the compaction cursor whose objects are fetched: the
// objects lie anywhere in memory and each one's generation is read. (A span
// left by a large collection is mostly empty slots: 16 ahead were a few
// objects, too close for their misses to arrive in time.)
constexpr int32_t kCompactFetchAhead = 64;

// The line compaction reads and writes: the object's generation and slot
// (neighbours in its header, never split by a line).
[[gnu::always_inline]] inline void PrefetchCompacted(int32_t s) {
  if (const ZqrObjectBase* o = GC_State.table[s]) __builtin_prefetch(&o->m_gcSlot);
}

// Moves an object of the table down to `target` (empty).
void MoveSlot(ZqrObjectBase* o, int32_t from, int32_t target) {
  GC_State.table[target] = o;
  GC_State.table[from] = nullptr;
  SetOccupied(target);
  ClearOccupied(from);
  o->m_gcSlot = target;
}

// Objects made above the span while the packing had left no emptied slot
// behind it (at its start, mostly) join the packed ones, unpromoted, in a
// last pass over the slots they took. Left above, they kept the top of
// their generation's slot range there: the next collection's range reached
// up to them and its objects were made above that, so that the collected
// range and the table grew with every collection (to 67 million slots for
// 2.4 million objects in 3,000 frames at 10^6 live structs, 1% replaced a
// frame). Above the span, an object of a packed generation is one of them:
// every older one was inside it. Where no slot behind the packed ones is
// empty, they stay.
bool PlaceMadeAbovePacking() {
  const int32_t generation = GC_State.collectingGen;
  if (GC_State.madeAboveHigh < 0) return true;
  if (GC_State.tailCursor < 0) {
    GC_State.tailEnd = GC_State.madeAboveHigh;
    GC_State.tailTarget = FirstEmptySlot(GC_State.lastPlaced + 1, GC_State.madeAboveLow);
    GC_State.tailCursor = GC_State.tailTarget < GC_State.madeAboveLow ? GC_State.madeAboveLow : GC_State.tailEnd + 1;
  }
  while (GC_State.tailCursor <= GC_State.tailEnd) {
    const int32_t s = GC_State.tailCursor++;
    const int32_t gen = GC_State.slotGeneration[static_cast<size_t>(s)];
    ZqrObjectBase* o = GC_State.table[s];
    if (o && gen <= generation) {
      GC_State.tailTarget = FirstEmptySlot(GC_State.tailTarget, s);
      const int32_t placed = GC_State.tailTarget;
      GC_State.tailTarget = placed + 1;
      if (placed != s) {
        MoveSlot(o, s, placed);
        NoteSlotGeneration(placed, gen);
        GC_State.lastPlaced = placed;
      }
      WidenRange(gen, placed);
      IncludeInNewRange(gen, placed);
    }
    if ((s & 1) && Spend(1)) return false;
  }
  // The range of those that stayed, or were made meanwhile, is taken whole.
  if (GC_State.madeAboveLow <= GC_State.madeAboveHigh &&
      (GC_State.tailEnd < GC_State.madeAboveHigh || GC_State.tailTarget >= GC_State.madeAboveLow)) {
    const int32_t gen = GC_GetAllocGeneration();
    if (gen <= generation) {
      IncludeInNewRange(gen,
                        GC_State.tailTarget >= GC_State.madeAboveLow ? GC_State.madeAboveLow : GC_State.tailEnd + 1);
      IncludeInNewRange(gen, GC_State.madeAboveHigh);
    }
  }
  return true;
}

}  // namespace
}  // namespace gc

namespace gc {

bool CompactStep() {
  const int32_t generation = GC_State.collectingGen;
  for (int32_t s = GC_State.compactCursor; s < GC_State.compactCursor + kCompactFetchAhead && s <= GC_State.compactHigh;
       ++s) {
    PrefetchCompacted(s);
  }
  while (GC_State.compactCursor <= GC_State.compactHigh) {
    const int32_t s = GC_State.compactCursor++;
    if (s + kCompactFetchAhead <= GC_State.compactHigh) PrefetchCompacted(s + kCompactFetchAhead);
    ZqrObjectBase* o = GC_State.table[s];
    if (!o) {
      // A run of up to 32 empty slots costs one unit, as a bitmap word does
      // in the sweep: the slots are read in order and nothing else is. (A
      // unit a slot made a sparse span take several times the frames its
      // work needs.)
      const int32_t runLast = GC_State.compactHigh - s > 31 ? s + 31 : GC_State.compactHigh;
      while (GC_State.compactCursor <= runLast && !GC_State.table[GC_State.compactCursor]) {
        if (GC_State.compactCursor + kCompactFetchAhead <= GC_State.compactHigh)
          PrefetchCompacted(GC_State.compactCursor + kCompactFetchAhead);
        ++GC_State.compactCursor;
      }
      if (Spend(1)) return false;
      continue;
    }
    if (o->m_generation < generation - 1 && !PromotedEarly(s)) Promote(o);
    const int32_t target = FirstEmptySlot(GC_State.lastPlaced + 1, s);
    int32_t placed = s;
    if (target < s) {
      MoveSlot(o, s, target);
      placed = target;
    }
    NoteSlotGeneration(placed, o->m_generation);
    GC_State.lastPlaced = placed;
    WidenRange(o->m_generation, placed);
    WidenNewRange(o->m_generation, placed);
    // An object costs half a unit: one header line, fetched well ahead.
    GC_State.packedOdd = !GC_State.packedOdd;
    if (!GC_State.packedOdd && Spend(1)) return false;
  }
  if (!PlaceMadeAbovePacking()) return false;
  for (int32_t h = 0; h <= generation; ++h) {
    GCGenerations[h].lowestSlot = GC_State.newLowest[h];
    GCGenerations[h].highestSlot = GC_State.newHighest[h];
  }
  GC_State.freeRanges.clear();
  if (GC_State.lastPlaced + 1 <= GC_State.tableLength - 1)
    GC_State.freeRanges.push_back({GC_State.lastPlaced + 1, GC_State.tableLength - 1});
  if (GC_State.hint > GC_State.lastPlaced + 1) GC_State.hint = GC_State.lastPlaced + 1;
  return true;
}

void EndSweep() {
  const int32_t generation = GC_State.collectingGen;
  PromoteRememberedSets(generation);
  const bool compact = Packs(GC_State.marked);
  if (compact && BeginCompaction(generation)) {
    GC_State.heldFree.clear();  // the packing rebuilds the free list
  } else {
    ReleaseHeldFree();
    // No compaction to spread the promoted sets' merge over.
    FinishSetMerge();
  }
  if (GC_State.phase != Phase::Compacting) GC_State.phase = Phase::Idle;
}

}  // namespace gc

int32_t GC_EffectiveGeneration(const ZqrObjectBase* object) {
  return object->m_generation + (gc::PendingPromotion(object) ? 1 : 0);
}
