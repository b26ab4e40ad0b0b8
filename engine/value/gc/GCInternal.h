// @@INVARIANT header
#pragma once

#include <algorithm>
#include <cstdint>
#include <typeinfo>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/platform/Clock.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/GCThread.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/RValue.h"
#include "engine/value/RememberedSet.h"
#include "engine/value/gc/GCState.h"

namespace gc {

// ---- GC ----
[[gnu::noinline]] bool SpendPastCheckPoint();
// Ahead of the compaction cursor and due for promotion.
bool PendingPromotion(const ZqrObjectBase* o);
void Promote(ZqrObjectBase* o);
// While a window is marked, the next is made: on the helper, or else on the
// collector a run after each chunk: its roots are gathered in bucket order
// (a bounded run of buckets, with no clock reading) until it holds twice as
// many (at most kFeedWindow), then they are put in region order, and it
// waits for its turn. What is left of that work is shared out evenly over
// the chunks the window being marked has left, with a quarter to spare: done
// in fixed large runs, it fell on the first steps of each window, which took
// twice as long as the others (1.5 to 2 ms of a 3 ms step at 10^6 live
// structs).
void ClearFeedWindow();

// ---- GCSlots ----
// The held slots join the free list. A sweep can hold a range per dead
// object, so the longer list keeps its block and the shorter is appended:
// the end of a sweep costs the few ranges freed meanwhile, not the sweep's.
void ReleaseHeldFree();

// ---- GCRemembered ----
void RemoveFromAllRemembered(ZqrObjectBase* o);
// False when the step ran out of time before the merge was complete.
bool SetMergeStep();
// Completes a merge without a deadline.
void FinishSetMerge();
// After a marking step's marking: the shrinks go on for their share of work.
void ShrinkStep();
// After marking, the snapshot and what the barrier filed meanwhile are put
// together over the freeing steps (the snapshot cleaned first, in case it is
// the set kept). The shrinks are completed first: one merge runs at a time.
void BeginSnapshotMerge();
// The same at once, for a collection abandoned in its marking or ended by
// dispose methods.
void MergeSnapshot();
// Promote the remembered sets of the generations that compaction promotes:
// each of generations 0..g-2 moves up one, so generation k (1..g-2) takes
// k - 1's set as it is, generation g - 1 takes the union of its own and
// g - 2's (put together over the following steps), and generation 0 starts
// empty. Every entry already carries 0x20.
void PromoteRememberedSets(int32_t generation);

// ---- GCRoots ----
void PushRoots(int32_t generation);
void PushRemembered(int32_t generation);

constexpr int32_t kInitialTableLength = 1024;

constexpr int32_t kTimeCheckInterval = 32;

// GC_OnMainThread, inlined where every store and allocation asks it.
inline bool OnMainThread() {
  if (!GC_State.mainThread) GC_State.mainThread = std::this_thread::get_id();
  return std::this_thread::get_id() == *GC_State.mainThread;
}

inline bool FreeingPhase() {
  return GC_State.phase == Phase::Finalizing || GC_State.phase == Phase::Sweeping ||
         GC_State.phase == Phase::DeadArrays;
}

// Adds work to the running step: true once a time check (one per 32 units)
// finds the step's time up. A unit costs about what a mark entry does. Like
// marking, a step first does at least the minimum mark count W of work;
// freeing and compacting steps at least their share of the objects made
// since the previous step, and whatever brings the collection's freeing up
// to its schedule (see ScheduleFreeing) within twice its freeing share. Those
// steps then run for the freeing share (see StepMarking) rather than the
// plain budget: as long as the collection's average marking step.
[[gnu::always_inline]] inline bool Spend(int64_t units) {
  const int64_t before = GC_State.stepWork;
  GC_State.stepWork += units;
  // (The work only grows from 0 in a step.)
  if (static_cast<uint64_t>(GC_State.stepWork) / kTimeCheckInterval ==
      static_cast<uint64_t>(before) / kTimeCheckInterval) {
    return false;
  }
  return SpendPastCheckPoint();
}

inline void EnsureTable() {
  if (GC_State.table) return;
  GC_State.table = static_cast<ZqrObjectBase**>(std::calloc(kInitialTableLength, sizeof(ZqrObjectBase*)));
  GC_State.tableLength = kInitialTableLength;
  GC_State.occupied.assign((kInitialTableLength + 31) / 32, 0);
  GC_State.slotGeneration.assign(GC_State.occupied.size() * 32, 0);
  GC_State.promotedEarly.assign(GC_State.occupied.size(), 0);
  GC_State.freeRanges.push_back({0, kInitialTableLength - 1});
}

inline void SetOccupied(int32_t slot) { GC_State.occupied[static_cast<size_t>(slot) >> 5] |= 1u << (slot & 31); }

inline void ClearOccupied(int32_t slot) { GC_State.occupied[static_cast<size_t>(slot) >> 5] &= ~(1u << (slot & 31)); }

// The first empty slot from `from` on, else `end` (a word of 32 occupied
// slots is passed at once).
inline int32_t FirstEmptySlot(int32_t from, int32_t end) {
  while (from < end) {
    const uint32_t empty = ~GC_State.occupied[static_cast<size_t>(from) >> 5] & (~0u << (from & 31));
    if (empty != 0) return std::min(end, (from & ~31) + __builtin_ctz(empty));
    from = (from & ~31) + 32;
  }
  return end;
}

// Notes the generation of the object in `slot`.
[[gnu::always_inline]] inline void NoteSlotGeneration(int32_t slot, int32_t generation) {
  GC_State.slotGeneration[static_cast<size_t>(slot)] = static_cast<int8_t>(generation);
}

// The slots of bitmap word w whose generation is at most g (occupied or not).
[[gnu::always_inline]] inline uint32_t SlotsUpToGeneration(int32_t w, int32_t g) {
  const int8_t* generations = GC_State.slotGeneration.data() + static_cast<size_t>(w) * 32;
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(static_cast<char>(g + 1));
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(generations));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(generations + 16));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(low, limit))) |
         static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(high, limit))) << 16;
#else
  uint32_t slots = 0;
  for (uint32_t i = 0; i < 32; ++i) slots |= static_cast<uint32_t>(generations[i] <= g) << i;
  return slots;
#endif
}

// The bits of bitmap word w whose slots lie in the collected range. The
// passes over the dead visit the set or clear bits of a word one after
// another rather than testing each slot, a branch that goes either way at
// random.
inline uint32_t SweepWordMask(int32_t w) {
  const int32_t first = w * 32 > GC_State.rangeLow ? w * 32 : GC_State.rangeLow;
  const int32_t end = w * 32 + 32 < GC_State.rangeHigh ? w * 32 + 32 : GC_State.rangeHigh;
  const uint32_t below = end - w * 32 == 32 ? ~0u : (1u << (end - w * 32)) - 1;
  return below & ~((1u << (first - w * 32)) - 1);
}

// The slots of word w holding an unmarked object of a collected generation
// inside the collected range: the dead, once marking is over.
[[gnu::always_inline]] inline uint32_t UnmarkedCollected(int32_t w) {
  return ~GC_State.bitmap[static_cast<size_t>(w)] & SweepWordMask(w) & GC_State.occupied[static_cast<size_t>(w)] &
         SlotsUpToGeneration(w, GC_State.collectingGen);
}

inline void EnsureGenerations() {
  for (GCGeneration& g : GCGenerations) {
    if (!g.remembered) g.remembered = new CRememberedSet(16);
  }
}

inline bool Marked(int32_t slot) { return (GC_State.bitmap[static_cast<size_t>(slot) >> 5] >> (slot & 31)) & 1u; }

inline bool Condemned(const ZqrObjectBase* o) {
  if (!o || !FreeingPhase()) return false;
  const int32_t s = o->m_gcSlot;
  return s >= GC_State.rangeLow && s < GC_State.rangeHigh && GC_State.table[s] == o &&
         o->m_generation <= GC_State.collectingGen && !Marked(s);
}

[[gnu::always_inline]] inline void WidenRange(int32_t generation, int32_t slot) {
  if (generation < 0 || generation >= GC_GENERATIONS || slot < 0) return;
  GCGeneration& g = GCGenerations[generation];
  if (slot < g.lowestSlot) g.lowestSlot = slot;
  if (slot > g.highestSlot) g.highestSlot = slot;
}

// The ranges a running compaction rebuilds.
[[gnu::always_inline]] inline void IncludeInNewRange(int32_t generation, int32_t slot) {
  if (slot < GC_State.newLowest[generation]) GC_State.newLowest[generation] = slot;
  if (slot > GC_State.newHighest[generation]) GC_State.newHighest[generation] = slot;
}

[[gnu::always_inline]] inline void WidenNewRange(int32_t generation, int32_t slot) {
  if (GC_State.phase != Phase::Compacting || generation < 0 || generation >= GC_GENERATIONS || slot < 0) return;
  // (An object made above the span is placed, and counted, when the packing ends.)
  if (slot > GC_State.compactHigh) return;
  IncludeInNewRange(generation, slot);
}

// Gives an object the generation the running compaction would give it.
inline void Settle(ZqrObjectBase* o) {
  if (!PendingPromotion(o)) return;
  const int32_t s = o->m_gcSlot;
  Promote(o);
  NoteSlotGeneration(s, o->m_generation);
  const int32_t i = s - GC_State.compactLow;
  GC_State.promotedEarly[static_cast<size_t>(i) >> 5] |= 1u << (i & 31);
  WidenRange(o->m_generation, s);
}

// An object is filed only in the sets of its own generation (as a stored
// object) and of younger ones (as a container, which the barrier notes), and
// generations only grow, each set moving up with its objects. The sets that
// may hold it are [*low, *high] (for a settled object).
inline void FiledGenerations(const ZqrObjectBase* o, int32_t* low, int32_t* high) {
  int32_t top = o->m_generation;
  if (top < 0 || top >= GC_GENERATIONS) top = GC_GENERATIONS - 1;
  *high = top;
  *low = (o->m_flags & OBJECT_FLAG_FILED_YOUNGER) ? 0 : top;
}

inline bool ShrinkWanted(const CRememberedSet* set) {
  return set->Capacity() > 16 && set->Capacity() > 16 * set->Count();
}

inline uint32_t ShrunkCapacity(const CRememberedSet* set) {
  const auto wanted = static_cast<uint32_t>(static_cast<double>(set->Count()) * 1.6666666);
  return HashMap_RoundPow2(wanted < 16 ? 16 : wanted);
}

}  // namespace gc
