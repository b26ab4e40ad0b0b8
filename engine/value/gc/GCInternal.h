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

// ---- GCSlots ----
// The held slots join the free list. A sweep can hold a range per dead
// object, so the longer list keeps its block and the shorter is appended:
// the end of a sweep costs the few ranges freed meanwhile, not the sweep's.
void ReleaseHeldFree();

constexpr int32_t kInitialTableLength = 1024;

// GC_OnMainThread, inlined where every store and allocation asks it.
inline bool OnMainThread() {
  if (!GC_State.mainThread) GC_State.mainThread = std::this_thread::get_id();
  return std::this_thread::get_id() == *GC_State.mainThread;
}

inline bool FreeingPhase() {
  return GC_State.phase == Phase::Finalizing || GC_State.phase == Phase::Sweeping ||
         GC_State.phase == Phase::DeadArrays;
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

}  // namespace gc
