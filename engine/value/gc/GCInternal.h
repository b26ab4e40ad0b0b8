// What the collector's files share: the small steps a phase takes on state
// another phase owns (slot bits, settling a due promotion, the mark push,
// a step's work count), inlined where they are used, and the entry points
// of each phase.
// Invariant: all of it runs on the main thread, inside a collection step,
// the barrier or an allocation; nothing here takes a lock, so none of it
// may be called from the collector thread or a helper.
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

// The object table's first length, before it first grows.
constexpr int32_t kInitialTableLength = 1024;

// The collection ratio of a generation with no figures yet: so high that no
// collection's share of dead falls to half of it.
constexpr float kNoRatio = GCGeneration{}.collectionRatio;

// The buckets of a fresh remembered set, and the fewest a shrunk one keeps.
constexpr uint32_t kSmallestSet = 16;

// A step reads the clock each time its work crosses a multiple of this: a
// reading costs about as much as marking an object.
constexpr int32_t kTimeCheckInterval = 32;

// From this many members or items an object counts its size as work (see
// MarkWeight and ReleaseWeight).
constexpr int64_t kLargeContainer = 256;

// How a feed of snapshot roots ended: it queued objects to mark, the
// snapshot is done, or the step's time is up.
enum class Feed { Queued, Exhausted, OutOfTime };

// Freeing is scheduled once the mark list is done, from an estimate of its
// work (the "@@Dispose@@" pass over the dead, the sweep, the packing): in
// steps of the average marking step's work, unless that takes more steps
// than marking did (and kLeastFreeingSteps); then in as many steps as that,
// of at most twice that work each. Each step from then on goes on, beyond
// its least work and its time, until the freeing work done reaches its
// place in the schedule. Paced by allocation alone, a collection that found
// much to free spent far longer freeing than marking; the objects made
// meanwhile, remembered-set roots of the next collections of their
// generation, made each collection longer than the one before, and under
// steady replacement the heap grew without bound (16 times the live data
// after 10,000 frames at 10^6 live structs, 1% replaced a frame). At the
// marking pace freeing still fell behind there; at up to twice that, the
// object count levels off. The estimate errs towards more (objects marked
// outside the collected range count as dead): a step that finds less to do
// ends sooner.
constexpr int64_t kLeastFreeingSteps = 8;

// A plain struct without a slot array whose members fit a map of this
// capacity: marking it costs about as much as queueing it.
constexpr uint32_t kInPlaceMapCapacity = 8;

// GCPacing.cpp
// The rest of Spend once the work crossed a multiple of the check interval.
[[gnu::noinline]] bool SpendPastCheckPoint();
// Sets the freeing schedule once the mark list is done (see kLeastFreeingSteps).
void ScheduleFreeing();
// Sets the running step's least work and gives its minimum mark count W.
int32_t BeginStepPace(bool beginning);
// The running step's marking time and work, and its place in the freeing
// schedule, once its phases have run for `spent` microseconds.
void EndStepPace(bool marking, int64_t spent);

// GCSlots.cpp
// The held slots join the free list. A sweep can hold a range per dead
// object, so the longer list keeps its block and the shorter is appended:
// the end of a sweep costs the few ranges freed meanwhile, not the sweep's.
void ReleaseHeldFree();

// GCRemembered.cpp
// Takes the object out of every remembered set that may hold it.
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

// GCRoots.cpp
// Pushes, forced, the roots of a collection of 0..generation that are not
// in its remembered set; and every entry of the generation's set.
void PushRoots(int32_t generation);
void PushRemembered(int32_t generation);

// GCMark.cpp
// Runs the mark list from `from` (fed from the remembered-set snapshot when
// asked); with a deadline, stops (returning false) at a time check past it.
// Torture asked for by GC_SetTorture or the environment (not only on by
// default): then every partial collection is compared with a full trace.
bool TortureAsked();
bool RunMarkLoop(uint32_t* bitmap, int32_t words, size_t from, bool timed, int32_t minimum, bool feed);

// GCSweep.cpp
// The "@@Dispose@@" pass over the collected range; false when the step ran
// out of time. A method it calls stores nothing that this collection could
// act on: if any ran, nothing is swept.
bool DisposePass();
// Every weak reference to a dead object reads undefined from now on.
void ClearDeadWeakRefs();
// The freeing steps, in their order; each gives false when the step ran
// out of time (or must wait for the collector thread) before it was done.
bool FinalizeStep();
bool SweepStep(bool nonIncremental);
// Main-thread release of the dead array holders: first every item of every
// dead array (an item may hold another dead array, whose count it drops),
// then the holders themselves.
bool DeadArraysStep();

// GCCompact.cpp
// Packs on from the cursor; false when the step ran out of time.
bool CompactStep();
// The sweep is over: the remembered sets move up, and the survivors are
// packed when the range is mostly empty or older generations were collected.
void EndSweep();

// GCCollect.cpp
// Completes a collection whose marking is over, without a deadline (marking
// itself is abandoned instead: nothing has been freed yet).
void FinishPending();

// GCRootFeed.cpp
// Forgets the window of snapshot roots gathered and not yet marked.
void ClearFeedWindow();
// Marks or queues the next roots of the remembered-set snapshot, counting
// what it marks into *processed.
Feed FeedSnapshot(uint32_t* bitmap, int32_t words, int64_t* processed, bool timed, int32_t minimum);

inline int64_t NowMicros() { return Platform_ClockNow(); }

// GC_OnMainThread, inlined where every store and allocation asks it. The
// main thread is fixed by the first thread that asks and never changes, so
// each thread keeps its answer: asking for the thread id costs a call, and
// every copy of an object value asks.
inline bool OnMainThread() {
  if (GC_ThreadIsMain < 0) {
    if (!GC_State.mainThread) GC_State.mainThread = std::this_thread::get_id();
    GC_ThreadIsMain = std::this_thread::get_id() == *GC_State.mainThread ? 1 : 0;
  }
  return GC_ThreadIsMain != 0;
}

// The collector thread takes part when the setting is on and it runs.
inline bool ThreadOn() { return GC_State.threadFlag && GCThread_Running(); }

inline bool FreeingPhase() {
  return GC_State.phase == Phase::Finalizing || GC_State.phase == Phase::Sweeping ||
         GC_State.phase == Phase::DeadArrays;
}

// Member and item count of an object, when that is large (else 1).
inline int64_t LargeSize(ZqrObjectBase* o) {
  // Most objects weighed are dead plain structs with inline members only.
  if (o->m_flags & OBJECT_FLAG_PLAIN_STRUCT) return 1;
  if (!o->m_map && !o->m_slots && o->m_kind != OBJECT_KIND_ARRAY && o->m_kind != OBJECT_KIND_CONTAINER) return 1;
  int64_t size = 0;
  if (o->m_kind == OBJECT_KIND_ARRAY) {
    const CountedArray* array = static_cast<GCArrayThing*>(o)->m_array;
    size = array ? array->length : 0;
  } else if (o->m_kind == OBJECT_KIND_CONTAINER) {
    if (auto* container = dynamic_cast<GCObjectContainer*>(o)) size = container->Count();
  }
  // Slots count only where there is a slot array, and inline members only
  // beside a slot count that nearly makes the object large on its own: a
  // dead plain struct is weighed from its first 64 bytes (see ObjectBase.h).
  const uint32_t slots = o->m_slots ? o->m_slotCount : 0;
  if (o->m_map || size + slots + ZqrObjectBase::kInlineMembers >= kLargeContainer) size += o->MemberCount();
  size += slots;
  return size >= kLargeContainer ? size : 1;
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
    if (!g.remembered) g.remembered = new CRememberedSet(kSmallestSet);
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

inline bool PromotedEarly(int32_t slot) {
  const int32_t i = slot - GC_State.compactLow;
  return (GC_State.promotedEarly[static_cast<size_t>(i) >> 5] >> (i & 31)) & 1u;
}

// Ahead of the compaction cursor and due for promotion.
inline bool PendingPromotion(const ZqrObjectBase* o) {
  if (GC_State.phase != Phase::Compacting) return false;
  const int32_t s = o->m_gcSlot;
  if (s < GC_State.compactCursor || s > GC_State.compactHigh || o->m_generation >= GC_State.collectingGen - 1)
    return false;
  return GC_State.table[s] == o && !PromotedEarly(s);
}

inline void Promote(ZqrObjectBase* o) {
  --GC_State.generationObjects[o->m_generation];
  ++o->m_generation;
  ++GC_State.generationObjects[o->m_generation];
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

// A remembered set is shrunk once it has this many buckets an entry (sweeps
// emptied it), to hold its entries at three fifths of its buckets.
constexpr uint32_t kShrinkSparseness = 16;
constexpr double kShrunkBucketsPerEntry = 1.6666666;
inline bool ShrinkWanted(const CRememberedSet* set) {
  return set->Capacity() > kSmallestSet && set->Capacity() > kShrinkSparseness * set->Count();
}

inline uint32_t ShrunkCapacity(const CRememberedSet* set) {
  const auto wanted = static_cast<uint32_t>(static_cast<double>(set->Count()) * kShrunkBucketsPerEntry);
  return HashMap_RoundPow2(wanted < kSmallestSet ? kSmallestSet : wanted);
}

// Fetches the cells a map's used buckets name (for a small map, whose
// buckets are already here or on their way).
[[gnu::always_inline]] inline void PrefetchMapCells(const OpenHashMap* map) {
  for (uint32_t b = 0; b < map->Capacity(); ++b) {
    if (map->Bucket(b).hash != 0) __builtin_prefetch(map->Bucket(b).value);
  }
}

// Walks that mark structs in place fetch less: first only the line of an
// object's bytes 32 to 63 (its header and first inline member), all that
// marking reads of a struct with OBJECT_FLAG_PLAIN_STRUCT; then, once that
// header has arrived, the first 32 bytes of any other object. Half the
// objects start in the middle of a line, and their first bytes are a line
// of their own.
[[gnu::always_inline]] inline void PrefetchHeaderLine(const ZqrObjectBase* o) {
  __builtin_prefetch(reinterpret_cast<const char*>(o) + 32);
}

[[gnu::always_inline]] inline void PrefetchStartUnlessPlain(const ZqrObjectBase* o) {
  if (!(o->m_flags & OBJECT_FLAG_PLAIN_STRUCT)) __builtin_prefetch(o);
}

// Fetches the bitmap word marking an object will set, once its header has
// arrived. (A slot of -1 gives a word past any bitmap.)
[[gnu::always_inline]] inline void PrefetchBitmapWord(const ZqrObjectBase* o, const uint32_t* bitmap, int32_t words) {
  const uint32_t word = static_cast<uint32_t>(o->m_gcSlot) >> 5;
  if (word < static_cast<uint32_t>(words)) __builtin_prefetch(&bitmap[word]);
}

// An object's member map, read only where it may have one: a plain-shaped
// struct has none, and its first bytes (where the pointer lies) are not
// fetched.
[[gnu::always_inline]] inline const OpenHashMap* MapUnlessPlain(const ZqrObjectBase* o) {
  return o && !(o->m_flags & OBJECT_FLAG_PLAIN_STRUCT) ? o->m_map : nullptr;
}

// Whether the collection packs its survivors after the sweep, with `marked`
// of them found: when the range is mostly empty or older generations were
// collected.
inline bool Packs(int64_t marked) {
  return static_cast<int64_t>(GC_State.rangeHigh) - GC_State.rangeLow > 2 * marked || GC_State.collectingGen > 1;
}

// What the marking tests read from the collector's state. None of it changes
// while one container's values are marked, so a walk takes it once: read
// from the globals, the collection number would be loaded again after every
// stored mark stamp (the compiler must assume the two may alias).
struct CMarkContext {
  uint32_t collection = GCCollectionNumber;
  int32_t generationLimit = GCMarkGenerationLimit;
  bool capture = GC_State.capture != nullptr;
};

// GC_MarkPush, inlined into the loops that mark (a call costs about as much
// as the test, which mostly finds the object queued or marked already).
[[gnu::always_inline]] inline void PushObject(ZqrObjectBase* object, bool forced, const CMarkContext& context) {
  if (!object) return;
  if (context.capture) {
    GC_State.capture->push_back(object);
    return;
  }
  if (object->m_flags & OBJECT_FLAG_MARK_QUEUED) return;
  if (object->m_markStamp >= context.collection) return;
  if (!forced && object->m_generation > context.generationLimit) return;
  object->m_flags |= OBJECT_FLAG_MARK_QUEUED;
  GC_State.markList.push_back({object, forced});
}

[[gnu::always_inline]] inline void PushObject(ZqrObjectBase* object, bool forced) {
  PushObject(object, forced, CMarkContext{});
}

// RValue_MarkRefs, inlined likewise.
[[gnu::always_inline]] inline void PushHeld(const RValue* value, const CMarkContext& context) {
  switch (RValue_Kind(value)) {
    case VALUE_ARRAY:
      if (value->arr && value->arr->holder) PushObject(value->arr->holder, false, context);
      break;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
      PushObject(value->obj, false, context);
      break;
    default:
      break;
  }
}

// Whether PushHeld may queue something for the value: one test of its kind.
[[gnu::always_inline]] inline bool HoldsHeldKind(const RValue* value) {
  constexpr uint32_t kHeldKinds = (1u << VALUE_ARRAY) | (1u << VALUE_OBJECT) | (1u << VALUE_ACCESSOR);
  const uint32_t kind = RValue_Kind(value);
  return kind < 32 && ((kHeldKinds >> kind) & 1u);
}

[[gnu::always_inline]] inline void MarkBit(uint32_t* bitmap, int32_t bitmapWords, int32_t slot) {
  if (slot < 0 || (slot >> 5) >= bitmapWords) return;
  bitmap[slot >> 5] |= 1u << (slot & 31);
}

[[gnu::always_inline]] inline bool MarkableInPlace(const ZqrObjectBase* o) {
  if (o->m_flags & OBJECT_FLAG_PLAIN_STRUCT) return true;
  return o->m_kind == OBJECT_KIND_STRUCT && !o->m_slots && (!o->m_map || o->m_map->Capacity() <= kInPlaceMapCapacity) &&
         typeid(*o) == typeid(ZqrObjectBase);
}

// The last prototype a walk pushed: while marking lasts that object stays
// queued or marked (or too old), so pushing it again would do nothing.
struct CPrototypeMemo {
  const ZqrObjectBase* prototype = nullptr;
  [[gnu::always_inline]] bool FreshPrototype(const ZqrObjectBase* p) {
    if (p == prototype) return false;
    prototype = p;
    return true;
  }
};

// The object's own mark: its stamp, its disposed flag cleared, its bit.
[[gnu::always_inline]] inline void StampObject(ZqrObjectBase* o, uint32_t* bitmap, int32_t bitmapWords,
                                               uint32_t collection) {
  o->m_markStamp = collection;
  // Stored only when set: a store would dirty the flags' line, and its
  // write-back costs memory traffic on nearly every marked object.
  if (o->m_flags & OBJECT_FLAG_DISPOSED) o->m_flags &= ~OBJECT_FLAG_DISPOSED;
  MarkBit(bitmap, bitmapWords, o->m_gcSlot);
}

// A weak reference lives as long as its target; it never marks the target.
[[gnu::always_inline]] inline void PushWeakRefs(const ZqrObjectBase* o, const CMarkContext& context) {
  if (__builtin_expect(o->m_weakRefCount != 0, 0)) {
    for (uint32_t i = 0; i < o->m_weakRefCount; ++i) PushObject(o->m_weakRefs[i], false, context);
  }
}

// What a struct without a member map holds in its inline cells.
[[gnu::always_inline]] inline void PushInlineMembers(const ZqrObjectBase* o, const CMarkContext& context) {
  if (o->m_inlineMask == 1) {
    // The most common struct: one member, most often not a reference.
    if (HoldsHeldKind(&o->m_inline[0])) PushHeld(&o->m_inline[0], context);
  } else {
    for (uint32_t mask = o->m_inlineMask; mask != 0; mask &= mask - 1) {
      PushHeld(&o->m_inline[__builtin_ctz(mask)], context);
    }
  }
}

// ZqrObjectBase::GCMark of a struct that MarkableInPlace accepts, reached
// unforced inside its generation limit or forced (a remembered-set root),
// and not yet marked: the same steps in the same order, with what it holds
// queued rather than marked in place (so that marking in place never nests).
template <class Count>
[[gnu::always_inline]] inline void MarkStructInPlace(ZqrObjectBase* o, uint32_t* bitmap, int32_t bitmapWords,
                                                     const CMarkContext& context, Count& count) {
  StampObject(o, bitmap, bitmapWords, context.collection);
  count.Count();
  if (o->m_flags & OBJECT_FLAG_PLAIN_STRUCT) {
    // Its prototype is the shared one and it has no map: nothing of its
    // first 32 bytes is read (a separate path, so that the compiler cannot
    // load those fields ahead of the test).
    if (count.FreshPrototype(StructPrototype)) PushObject(StructPrototype, false, context);
    PushInlineMembers(o, context);
    PushWeakRefs(o, context);
    return;
  }
  if (o->m_prototype && count.FreshPrototype(o->m_prototype)) PushObject(o->m_prototype, false, context);
  if (const OpenHashMap* map = o->m_map) {
    for (uint32_t b = 0; b < map->Capacity(); ++b) {
      const OpenHashMapBucket& bucket = map->Bucket(b);
      if (bucket.hash != 0) PushHeld(static_cast<const RValue*>(bucket.value), context);
    }
  } else {
    PushInlineMembers(o, context);
  }
  PushWeakRefs(o, context);
}

}  // namespace gc
