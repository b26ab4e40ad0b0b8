// The collector: object table, marking from roots, dispose, sweep, promotion
// and compaction, with the owner stack and the write barrier that keep the
// remembered sets complete. Every phase of a collection may be spread over
// frames under the step's time budget.
// Invariants: table[o->m_gcSlot] == o for every registered object, and the
// generation noted for its slot is o->m_generation; every object of
// generation k lies within generation k's [lowestSlot, highestSlot];
// until the sweep is over the slots of the collected range are never handed
// out, so the mark bitmap covers exactly the objects that existed when the
// collection began, and during a compaction no object is placed in the part
// still to be packed. Between incremental marking steps no black object
// (marked, or out of the collection's reach: older than the collected
// generation or allocated after it began) refers to a white object of the
// collection that is not queued; the write barrier keeps this true,
// GCValidate checks it. Once marking ends the dead set is fixed: the step
// that ends it clears every weak reference to a dead object, and from then on
// no script can reach one (a "dispose" method that stores its dead self away
// revives it, and marking takes its reach back before anything is freed).
// During a compaction an object the cursor has not reached yet that is due
// for promotion is promoted as soon as the barrier or the remembered-set
// bookkeeping looks at it, so generations read there are the final ones.
#include "engine/value/GC.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/platform/Assert.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/value/BackgroundClear.h"
#include "engine/value/CollectorList.h"
#include "engine/value/GCHolders.h"
#include "engine/value/GCThread.h"
#include "engine/value/GCValidate.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/RValue.h"
#include "engine/value/RememberedSet.h"
#include "engine/value/RootWindow.h"
#include "engine/value/VariableNames.h"

GCGeneration GCGenerations[GC_GENERATIONS];
GCHooks GC_Hooks = {};
bool GCMarkForced = false;
int32_t GCMarkGenerationLimit = GC_GENERATIONS;
uint32_t GCCollectionNumber = 1;

namespace {

// The phases of one collection, in order.
enum class Phase {
  Idle,
  Marking,     // mark list and remembered-set roots, then the "@@Dispose@@" pass
  Disposed,    // dispose methods ran: the collection ends without a sweep
  Finalizing,  // "dispose" methods of the dead set, before anything is freed
  Sweeping,
  DeadArrays,  // items of dead arrays, then their holders (main-thread sweeps)
  Compacting,
};

struct FreeRange {
  int32_t first;
  int32_t last;
};
struct MarkEntry {
  ZqrObjectBase* object;
  bool forced;
};

constexpr int32_t kInitialTableLength = 1024;
constexpr int32_t kUnresolvedId = -2;

// Object table.
ZqrObjectBase** g_table = nullptr;
// One bit a table slot, set while the slot holds an object: the sweep finds
// the dead among a word's unmarked slots without reading the entries of the
// empty ones, which are most of a sparse range.
std::vector<uint32_t> g_occupied;
// The generation of each slot's object, 32 to a bitmap word (an empty
// slot's entry means nothing): a young collection's range spreads over most
// of the table, and its sweep passes over the older objects there from this
// rather than from their headers, which lie anywhere in memory.
std::vector<int8_t> g_slotGeneration;
int32_t g_tableLength = 0;
int32_t g_live = 0;
int32_t g_hint = 0;
CollectorList<FreeRange> g_freeRanges;
// Free slots that allocation may not take while the collected range is
// reserved; they rejoin the free list when the sweep is over.
CollectorList<FreeRange> g_heldFree;

// Mark state.
std::vector<uint32_t> g_bitmap;
CollectorList<MarkEntry> g_markList;
int32_t g_touched = 0;
// Objects marked in place (RValue_MarkRefsInPlace) while the current entry
// was marked: they count as mark-list work like the entries they replace,
// and no more of them are taken than keep the count from passing the next
// point where a timed step reads the clock (so a step still stops at the
// same counts as if each of them had been an entry of its own). At that
// point the clock is read as it would be there: with time left the walk
// goes on marking in place for another interval (g_inPlaceTimed), past the
// deadline the rest of it is queued.
int64_t g_markedInPlace = 0;
int64_t g_inPlaceAllowance = 0;
bool g_inPlaceTimed = false;
int64_t g_inPlaceBase = 0;        // the step's count with the entry itself
int64_t g_inPlaceReadAt = -1;     // the count at the walk's last reading
bool g_inPlaceOutOfTime = false;  // that reading found the step's time up

// Collector state.
Phase g_phase = Phase::Idle;
// A "@@Dispose@@" method runs: the barrier queues nothing, since whatever
// it queued now could not change what this collection does.
bool g_barrierQuiet = false;
// A "dispose" method runs before the sweep: a dead object it stores into a
// live one is revived.
bool g_reviving = false;
// A step runs: a script it calls cannot start another.
bool g_inStep = false;
bool g_timed = false;  // the running step has a deadline
int32_t g_collectingGen = 0;
size_t g_resume = 0;
int32_t g_rangeLow = 0;  // collected slots [low, high)
int32_t g_rangeHigh = 0;
int32_t g_nextGen = 0;
int32_t g_lastGen = 0;
int32_t g_frame = 0;
bool g_collectRequested = false;
bool g_completed = false;
int32_t g_droppedGen = -1;
float g_minMarkAverage = 0.0f;
int32_t g_previousLive = -1;
int64_t g_collectedAtStep = 0;  // g_totalCollected at the previous step
int64_t g_deadline = 0;
int64_t g_stepStart = 0;
int64_t g_totalCollected = 0;
int32_t g_stepProcessed = 0;  // mark-list work of the last step
int32_t g_stepMinimum = 0;    // W of the last step
int64_t g_stepWork = 0;       // work of the running step after marking
// Steps the marking of the running collection took and their time, and the
// time a freeing or compacting step may run beyond W: the average marking
// step of the collection, at least the budget.
int32_t g_markingSteps = 0;
int64_t g_markingTime = 0;
int64_t g_freeingShare = 0;
// Objects registered since start and at the previous step, and the least
// work of a freeing or compacting step (see Spend).
int64_t g_registered = 0;
int64_t g_registeredAtStep = 0;
int64_t g_freeingMinimum = 0;
// The freeing schedule of the running collection (see ScheduleFreeing): the
// steps it may take, those begun, its estimated work and the work done in
// the steps before the running one.
int64_t g_freeingSteps = 0;
int64_t g_freeingStepsDone = 0;
int64_t g_freeingEstimate = 0;
int64_t g_freeingDone = 0;
// Marking work of the running collection, and the objects registered when
// it began.
int64_t g_markingWork = 0;
int64_t g_registeredAtBegin = 0;
// Registered objects of each generation.
int32_t g_generationObjects[GC_GENERATIONS] = {};

// Marking, continued.
bool g_threadChecked = false;  // the collector thread was found idle and flushed
int32_t g_disposeId = kUnresolvedId;
int32_t g_disposeCursor = 0;
bool g_disposedAny = false;
// Generation g's remembered set as it stood when the collection began. Its
// entries are pushed as roots a few at a time while the barrier files into
// a fresh set; a removal only empties the entry's value (buckets must not
// move under the cursor). The two sets are merged when marking ends.
CRememberedSet* g_snapshot = nullptr;
uint32_t g_snapshotCursor = 0;  // the next bucket to gather from
int64_t g_snapshotScanned = 0;
// The roots removed from it meanwhile (their entries there emptied), or
// null when there are none: the feed tests a window's roots against this
// rather than reading each one's bucket again, a line of memory a root.
CRememberedSet* g_snapshotRemoved = nullptr;
// Forgets the window of snapshot roots gathered and not yet marked (see
// FeedSnapshot).
void ClearFeedWindow();
// Whether the snapshot's root `object`, in bucket `bucket`, is still to be
// fed.
bool FeedPending(const ZqrObjectBase* object, uint32_t bucket);
// The large array whose items marking pushes a chunk at a time, and the
// next item.
ZqrObjectBase* g_scanHolder = nullptr;
int32_t g_scanNext = 0;

// Freeing.
bool g_toThread = false;
int32_t g_cursor = 0;  // slot (dispose calls) or bitmap word (sweep)
int32_t g_liveAtSweep = 0;
int32_t g_visited = 0;
int32_t g_marked = 0;
int32_t g_collected = 0;
// Dead array holders of a main-thread sweep, deleted after everything else
// that dies with them (their arrays' counts are still being dropped).
std::vector<ZqrObjectBase*> g_deadArrays;
size_t g_deadArrayCursor = 0;
int32_t g_deadItemCursor = 0;

// Compaction over the span [low, high]: slots below the cursor are done,
// and (lastPlaced, high] is where the packed objects still go.
int32_t g_compactLow = 0;
int32_t g_compactHigh = -1;
int32_t g_compactCursor = 0;
bool g_packedOdd = false;  // an odd object was placed: its half unit is owed
int32_t g_gapCursor = 0;   // below it, the emptied slots behind the packing are taken
// The slots taken above the span while packing, and the last pass over them.
int32_t g_madeAboveLow = INT32_MAX;
int32_t g_madeAboveHigh = -1;
int32_t g_tailCursor = -1;
int32_t g_tailEnd = -1;
int32_t g_tailTarget = 0;
int32_t g_lastPlaced = -1;
// By slot - low: objects ahead of the cursor that were promoted early (a
// bit a table slot, grown with the table).
std::vector<uint32_t> g_promotedEarly;
// The slot ranges being rebuilt for generations 0..g.
int32_t g_newLowest[GC_GENERATIONS];
int32_t g_newHighest[GC_GENERATIONS];

// Weak references in the table (keyed like remembered sets).
OpenHashMap* g_weakRefs = nullptr;

// Set while the validator lists an object's references through GCMark.
std::vector<ZqrObjectBase*>* g_capture = nullptr;

// Settings.
bool g_enabled = true;
bool g_automatic = true;
bool g_escalate = true;
bool g_headless = false;
bool g_threadSetting = true;  // debug_event changes it
bool g_threadFlag = true;     // the setting as taken over by the last collection
int64_t g_budget = 100;
constexpr int32_t kTimeCheckInterval = 32;
// From this many members or items an object counts its size as work (see
// MarkWeight and ReleaseWeight).
constexpr int64_t kLargeContainer = 256;
constexpr float kMinMarkFactor = 3.0f;
// A freeing or compacting step does at least half as much again as the
// collection's freeing work per dead object for each object made since the
// previous step of the running collection, so that freeing outpaces
// allocation by half (see ScheduleFreeing), and never less than this (a dead
// object costs at least two units: its release on the main thread, or its
// hand-over to the collector thread, which reads the object and its
// remembered-set entry).
constexpr int64_t kFreeingUnitsPerAllocation = 3;
// The units a step owes for each object made in the running collection.
int64_t g_freeingPerAllocation = kFreeingUnitsPerAllocation;
constexpr float kMinMarkSmoothing = 0.02f;
// Remembered-set roots fed at a time, and how many empty buckets or
// already-marked roots may pass between two readings of the clock.
constexpr uint32_t kSnapshotChunk = 64;
constexpr int64_t kSnapshotScanPerCheck = 1024;

// Allocation generation.
bool g_loading = false;

// Owner stack and pinned singletons.
std::vector<ZqrObjectBase*> g_ownerStack;
std::vector<ZqrObjectBase*> g_pins;

// Torture and validation.
int g_torture = -1;  // -1: not decided yet
uint32_t g_safePoints = 0;
int32_t g_validationFailures = 0;

std::thread::id g_mainThread;
bool g_mainThreadKnown = false;

int64_t NowMicros() { return Platform_ClockNow(); }

bool StepValidationOn() {
#if defined(ENGINE_VALIDATE)
  return true;
#else
  return false;
#endif
}
bool g_stepValidation = StepValidationOn();

// The collector thread takes part when the setting is on and it runs.
bool ThreadOn() { return g_threadFlag && GCThread_Running(); }

bool FreeingPhase() {
  return g_phase == Phase::Finalizing || g_phase == Phase::Sweeping || g_phase == Phase::DeadArrays;
}

// Member and item count of an object, when that is large (else 1).
int64_t LargeSize(ZqrObjectBase* o) {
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

// The mark-list work an entry counts for itself. The minimum mark count
// counts entries: what a struct marks in place counts one each as it goes,
// like the entries it replaces, and what it queues counts when it is marked,
// so a struct is one entry however many members it has. A large array or
// container counts its items at once (mostly plain values, a read each), so
// that a step cannot hide a huge traversal behind one entry.
int64_t MarkWeight(ZqrObjectBase* o) {
  return o->m_kind == OBJECT_KIND_ARRAY || o->m_kind == OBJECT_KIND_CONTAINER ? LargeSize(o) : 1;
}

// Units of work for releasing an object: 1, or its member / item count when
// that is large.
int64_t ReleaseWeight(ZqrObjectBase* o) { return LargeSize(o); }

// The rest of Spend once the work crossed a multiple of the check interval.
bool BehindSchedule();
// How many freeing shares a step behind the schedule may take.
constexpr int64_t kFreeingStretch = 2;
[[gnu::noinline]] bool SpendPastCheckPoint() {
  const bool freeing = FreeingPhase() || g_phase == Phase::Compacting;
  if (!g_timed || g_stepWork < (freeing ? g_freeingMinimum : g_stepMinimum)) return false;
  // A step behind the freeing schedule goes on, but not past twice the
  // share: where units cost more than usual (a sparse part of a packing),
  // the schedule's work would have taken several times a marking step.
  if (BehindSchedule()) return NowMicros() > g_stepStart + kFreeingStretch * g_freeingShare;
  return NowMicros() > (freeing ? g_stepStart + g_freeingShare : g_deadline);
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
  const int64_t before = g_stepWork;
  g_stepWork += units;
  // (The work only grows from 0 in a step.)
  if (static_cast<uint64_t>(g_stepWork) / kTimeCheckInterval == static_cast<uint64_t>(before) / kTimeCheckInterval) {
    return false;
  }
  return SpendPastCheckPoint();
}

void EnsureTable() {
  if (g_table) return;
  g_table = static_cast<ZqrObjectBase**>(std::calloc(kInitialTableLength, sizeof(ZqrObjectBase*)));
  g_tableLength = kInitialTableLength;
  g_occupied.assign((kInitialTableLength + 31) / 32, 0);
  g_slotGeneration.assign(g_occupied.size() * 32, 0);
  g_promotedEarly.assign(g_occupied.size(), 0);
  g_freeRanges.push_back({0, kInitialTableLength - 1});
}

void SetOccupied(int32_t slot) { g_occupied[static_cast<size_t>(slot) >> 5] |= 1u << (slot & 31); }
void ClearOccupied(int32_t slot) { g_occupied[static_cast<size_t>(slot) >> 5] &= ~(1u << (slot & 31)); }
// The first empty slot from `from` on, else `end` (a word of 32 occupied
// slots is passed at once).
int32_t FirstEmptySlot(int32_t from, int32_t end) {
  while (from < end) {
    const uint32_t empty = ~g_occupied[static_cast<size_t>(from) >> 5] & (~0u << (from & 31));
    if (empty != 0) return std::min(end, (from & ~31) + __builtin_ctz(empty));
    from = (from & ~31) + 32;
  }
  return end;
}

// Notes the generation of the object in `slot`.
[[gnu::always_inline]] inline void NoteSlotGeneration(int32_t slot, int32_t generation) {
  g_slotGeneration[static_cast<size_t>(slot)] = static_cast<int8_t>(generation);
}

// The slots of bitmap word w whose generation is at most g (occupied or not).
[[gnu::always_inline]] inline uint32_t SlotsUpToGeneration(int32_t w, int32_t g) {
  const int8_t* generations = g_slotGeneration.data() + static_cast<size_t>(w) * 32;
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
uint32_t SweepWordMask(int32_t w) {
  const int32_t first = w * 32 > g_rangeLow ? w * 32 : g_rangeLow;
  const int32_t end = w * 32 + 32 < g_rangeHigh ? w * 32 + 32 : g_rangeHigh;
  const uint32_t below = end - w * 32 == 32 ? ~0u : (1u << (end - w * 32)) - 1;
  return below & ~((1u << (first - w * 32)) - 1);
}

// The slots of word w holding an unmarked object of a collected generation
// inside the collected range: the dead, once marking is over.
[[gnu::always_inline]] inline uint32_t UnmarkedCollected(int32_t w) {
  return ~g_bitmap[static_cast<size_t>(w)] & SweepWordMask(w) & g_occupied[static_cast<size_t>(w)] &
         SlotsUpToGeneration(w, g_collectingGen);
}

void EnsureGenerations() {
  for (GCGeneration& g : GCGenerations) {
    if (!g.remembered) g.remembered = new CRememberedSet(16);
  }
}

bool Marked(int32_t slot) {
  return (g_bitmap[static_cast<size_t>(slot) >> 5] >> (slot & 31)) & 1u;
}

// The slots allocation may not take now: the collected range until the
// sweep is over, then the part of the compaction span the packing has not
// reached. (Behind it, a new object is passed over like any occupied slot.)
[[gnu::always_inline]] inline bool ExcludedSpan(int32_t* low, int32_t* high) {
  if (g_phase == Phase::Marking || FreeingPhase()) {
    *low = g_rangeLow;
    *high = g_rangeHigh - 1;
    return g_rangeHigh > g_rangeLow;
  }
  if (g_phase == Phase::Compacting) {
    *low = g_compactCursor;
    *high = g_compactHigh;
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

// The held slots join the free list. A sweep can hold a range per dead
// object, so the longer list keeps its block and the shorter is appended:
// the end of a sweep costs the few ranges freed meanwhile, not the sweep's.
void ReleaseHeldFree() {
  if (g_heldFree.size() > g_freeRanges.size()) g_freeRanges.swap(g_heldFree);
  g_freeRanges.insert(g_freeRanges.end(), g_heldFree.begin(), g_heldFree.end());
  g_heldFree.clear();
}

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

bool Condemned(const ZqrObjectBase* o) {
  if (!o || !FreeingPhase()) return false;
  const int32_t s = o->m_gcSlot;
  return s >= g_rangeLow && s < g_rangeHigh && g_table[s] == o && o->m_generation <= g_collectingGen && !Marked(s);
}

[[gnu::always_inline]] inline void WidenRange(int32_t generation, int32_t slot) {
  if (generation < 0 || generation >= GC_GENERATIONS || slot < 0) return;
  GCGeneration& g = GCGenerations[generation];
  if (slot < g.lowestSlot) g.lowestSlot = slot;
  if (slot > g.highestSlot) g.highestSlot = slot;
}

// The ranges a running compaction rebuilds.
[[gnu::always_inline]] inline void IncludeInNewRange(int32_t generation, int32_t slot) {
  if (slot < g_newLowest[generation]) g_newLowest[generation] = slot;
  if (slot > g_newHighest[generation]) g_newHighest[generation] = slot;
}
[[gnu::always_inline]] inline void WidenNewRange(int32_t generation, int32_t slot) {
  if (g_phase != Phase::Compacting || generation < 0 || generation >= GC_GENERATIONS || slot < 0) return;
  // (An object made above the span is placed, and counted, when the packing ends.)
  if (slot > g_compactHigh) return;
  IncludeInNewRange(generation, slot);
}

bool PromotedEarly(int32_t slot) {
  const int32_t i = slot - g_compactLow;
  return (g_promotedEarly[static_cast<size_t>(i) >> 5] >> (i & 31)) & 1u;
}

// Ahead of the compaction cursor and due for promotion.
bool PendingPromotion(const ZqrObjectBase* o) {
  if (g_phase != Phase::Compacting) return false;
  const int32_t s = o->m_gcSlot;
  if (s < g_compactCursor || s > g_compactHigh || o->m_generation >= g_collectingGen - 1) return false;
  return g_table[s] == o && !PromotedEarly(s);
}

void Promote(ZqrObjectBase* o) {
  --g_generationObjects[o->m_generation];
  ++o->m_generation;
  ++g_generationObjects[o->m_generation];
}

// Gives an object the generation the running compaction would give it.
void Settle(ZqrObjectBase* o) {
  if (!PendingPromotion(o)) return;
  const int32_t s = o->m_gcSlot;
  Promote(o);
  NoteSlotGeneration(s, o->m_generation);
  const int32_t i = s - g_compactLow;
  g_promotedEarly[static_cast<size_t>(i) >> 5] |= 1u << (i & 31);
  WidenRange(o->m_generation, s);
}

// An object is filed only in the sets of its own generation (as a stored
// object) and of younger ones (as a container, which the barrier notes), and
// generations only grow, each set moving up with its objects. The sets that
// may hold it are [*low, *high] (for a settled object).
void FiledGenerations(const ZqrObjectBase* o, int32_t* low, int32_t* high) {
  int32_t top = o->m_generation;
  if (top < 0 || top >= GC_GENERATIONS) top = GC_GENERATIONS - 1;
  *high = top;
  *low = (o->m_flags & OBJECT_FLAG_FILED_YOUNGER) ? 0 : top;
}

void RemoveFromFiledSets(ZqrObjectBase* o) {
  Settle(o);
  int32_t low, high;
  FiledGenerations(o, &low, &high);
  for (int32_t g = low; g <= high; ++g) GCRoots_Remove(&GCGenerations[g], o);
}

void RemoveFromAllRemembered(ZqrObjectBase* o) {
  RemoveFromFiledSets(o);
  o->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_FILED_YOUNGER);
}

// The snapshot's entries emptied by removals during marking go for good.
void DropRemovedFromSnapshot() {
  if (!g_snapshotRemoved) return;
  for (uint32_t b = 0; b < g_snapshotRemoved->Capacity(); ++b) {
    const ZqrObjectBase* o = g_snapshotRemoved->At(b);
    if (!o) continue;
    const int64_t i = g_snapshot->Find(o);
    if (i >= 0 && !g_snapshot->At(static_cast<uint32_t>(i))) g_snapshot->Remove(o);
  }
  delete g_snapshotRemoved;
  g_snapshotRemoved = nullptr;
}

// Sets put together over freeing or compacting steps (the remembered set
// after marking, the promoted sets after a sweep): the generation's set is
// the one the barrier files into, and the sources are moved into it a chunk
// of buckets at a time. Until then a source still counts as part of the set:
// lookups see it, and a removal only empties an entry's value (its buckets
// must not move under the cursor). When neither set has room for the union,
// a new set is made for it: its buckets are cleared over steps before it
// takes over, so that no step pays a whole rehash or a whole clearing.
// The sets a merge moves: the other set, the one a larger set replaced at
// the start, and those replaced when the set filled up during the merge.
constexpr int32_t kMergeSources = 4;
struct SetMerge {
  int32_t generation = -1;  // -1: no merge
  CRememberedSet* sources[kMergeSources] = {};
  int32_t sourceCount = 0;
  int32_t source = 0;              // the source being moved
  uint32_t cursor = 0;             // its next bucket
  CRememberedSet* pending = nullptr;  // the new set while its buckets are cleared
  uint32_t cleared = 0;
  bool clearingAside = false;  // the helper thread clears them
  bool takenBack = false;      // all but the helper's stretch in hand
};
SetMerge g_merge;

// Room kept for what the barrier files while the sources are moved.
constexpr uint32_t kMergeSlackDivisor = 8;
// Buckets of a source scanned, and of a new set cleared, for a unit of work
// (a new set's pages are touched for the first time: the clearing costs
// their faults): about 200 and 100 bytes.
constexpr uint32_t kMergeScanPerUnit = 24;
constexpr uint32_t kMergeClearPerUnit = 12;

// A new set with at least this many bytes of buckets is cleared on the
// helper thread (BackgroundClear.h): the first touch of megabytes of fresh
// pages took several milliseconds of system time in the steps that cleared
// them.
size_t g_clearAsideBytes = size_t{4} << 20;

// The entries a merged set must have room for: the `total` moved in, and
// what the barrier files meanwhile.
uint64_t MergeRoom(uint64_t total) { return total + total / kMergeSlackDivisor; }

// A new set of `capacity` buckets (rounded up to a power of two), which are
// cleared before it takes over: by the merge over steps, or by the helper
// thread.
void BeginPendingSet(uint64_t capacity) {
  CRememberedSet* pending = new CRememberedSet(static_cast<uint32_t>(capacity), CRememberedSet::Uncleared{});
  g_merge.pending = pending;
  g_merge.cleared = 0;
  g_merge.clearingAside = pending->BucketBytes() >= g_clearAsideBytes &&
                          BackgroundClear_Start(pending->BucketArray(), pending->BucketBytes());
  g_merge.takenBack = false;
}

// The same with room for `needed` entries.
void BeginPendingMergeSet(uint64_t needed) { BeginPendingSet(needed * 5 / 3 + 1); }

// Whether the merge may go on with the new set's buckets (the helper
// thread's part of them, when it clears them). A timed step leaves them to
// the helper (false) while the set the barrier files into meanwhile has
// room: on a loaded machine the helper can take several frames, and a step
// clearing them itself would pay their first touch. Once that set is full,
// the rest is taken back and cleared here, a range at a time; the stretch
// the helper has in hand is never waited for in a timed step (a fault on a
// loaded machine can take many milliseconds), only checked before the set
// takes over.
bool PendingSetClearedAside(const CRememberedSet* pending, const CRememberedSet* live) {
  if (!g_merge.clearingAside || g_merge.takenBack) return true;
  if (BackgroundClear_Done()) {
    g_merge.cleared = pending->Capacity();
    g_merge.clearingAside = false;
    return true;
  }
  if (g_timed && live->Count() <= live->GrowThreshold()) return false;
  g_merge.cleared = static_cast<uint32_t>(BackgroundClear_TakeBack() / sizeof(uintptr_t));
  g_merge.takenBack = true;
  return true;
}

// Whether the helper's part of the new set's buckets is clear: a timed step
// goes on in a later one (false) while it is not; an untimed one waits.
bool HelperPartCleared() {
  if (!g_merge.clearingAside) return true;
  if (!BackgroundClear_Done()) {
    if (g_timed) return false;
    BackgroundClear_Finish();
  }
  g_merge.clearingAside = false;
  return true;
}

// Generation g's set becomes the union of a and b (either may be the set it
// has now). The set kept is one that can take the union without growing
// (the larger when both can), so that only the other is moved; when neither
// can, a new set is made for it.
void BeginSetMerge(int32_t generation, CRememberedSet* a, CRememberedSet* b) {
  ENGINE_ASSERT(g_merge.generation < 0);
  const uint64_t needed = MergeRoom(static_cast<uint64_t>(a->Count()) + b->Count());
  CRememberedSet* into = a->Count() >= b->Count() ? a : b;
  CRememberedSet* from = into == a ? b : a;
  if (needed > into->GrowThreshold() && needed <= from->GrowThreshold()) std::swap(into, from);
  GCGenerations[generation].remembered = into;
  if (from->Count() == 0) {
    delete from;
    return;
  }
  g_merge = SetMerge{};
  g_merge.generation = generation;
  g_merge.sources[g_merge.sourceCount++] = from;
  if (needed > into->GrowThreshold()) BeginPendingMergeSet(needed);
}

// The sources a running merge into generation g's set has still to move
// (none when no merge into it runs).
std::span<CRememberedSet* const> MergeSourcesOf(int32_t generation) {
  if (g_merge.generation != generation) return {};
  return {g_merge.sources + g_merge.source, g_merge.sources + g_merge.sourceCount};
}

// A new set for the merge to fill when the generation's set is full (its
// next insertion would re-file every entry at once): room for what the set
// and the sources still to move hold. False when no further source can be
// taken (the set then grows as it is filled).
bool ReplaceFullMergeSet(const CRememberedSet* live) {
  if (g_merge.sourceCount == kMergeSources) return false;
  uint64_t total = live->Count();
  for (const CRememberedSet* source : MergeSourcesOf(g_merge.generation)) total += source->Count();
  BeginPendingMergeSet(MergeRoom(total));
  return true;
}

// False when the step ran out of time before the merge was complete.
bool SetMergeStep() {
  if (g_merge.generation < 0) return true;
  CRememberedSet*& live = GCGenerations[g_merge.generation].remembered;
  for (;;) {
    if (CRememberedSet* pending = g_merge.pending) {
      if (!PendingSetClearedAside(pending, live)) return false;
      while (g_merge.cleared < pending->Capacity()) {
        pending->ClearBuckets(g_merge.cleared, kMergeClearPerUnit);
        g_merge.cleared += kMergeClearPerUnit;
        if (Spend(1)) return false;
      }
      if (!HelperPartCleared()) return false;
      // The new set takes over; the one it replaces is moved in like the rest.
      g_merge.sources[g_merge.sourceCount++] = live;
      live = pending;
      g_merge.pending = nullptr;
    }
    if (g_merge.source == g_merge.sourceCount) break;
    CRememberedSet*& from = g_merge.sources[g_merge.source];
    while (g_merge.cursor < from->Capacity()) {
      if (live->Count() > live->GrowThreshold() && ReplaceFullMergeSet(live)) break;
      ZqrObjectBase* o = from->At(g_merge.cursor++);
      int64_t work = g_merge.cursor % kMergeScanPerUnit == 0 ? 1 : 0;
      if (o) {
        live->Insert(o);
        work += 1;
      }
      if (work > 0 && Spend(work)) return false;
    }
    if (g_merge.pending) continue;
    delete from;
    from = nullptr;
    ++g_merge.source;
    g_merge.cursor = 0;
  }
  g_merge = SetMerge{};
  return true;
}

// Completes a merge without a deadline.
void FinishSetMerge() {
  const bool timed = g_timed;
  g_timed = false;
  SetMergeStep();
  g_timed = timed;
}

// The remembered sets to shrink before a collection (see GC_Collect), one
// bit a generation. A timed collection does not rebuild them at once: such a
// set is one that sweeps emptied, tens of megabytes of buckets, and the pass
// over them paused a step for 15 ms. Each is replaced instead by a set of the
// shrunk capacity, which the marking steps fill from it after their marking
// (the merge that puts sets together: lookups and removals see the old set
// until it is moved). Marking's end completes what is left.
uint32_t g_shrinkQueue = 0;
// Work a marking step spends on them beyond its marking: as much again as
// its least work, at least this.
constexpr int32_t kShrinkLeastWork = 1024;

bool ShrinkWanted(const CRememberedSet* set) { return set->Capacity() > 16 && set->Capacity() > 16 * set->Count(); }

uint32_t ShrunkCapacity(const CRememberedSet* set) {
  const auto wanted = static_cast<uint32_t>(static_cast<double>(set->Count()) * 1.6666666);
  return HashMap_RoundPow2(wanted < 16 ? 16 : wanted);
}

// Starts the next queued shrink (a merge with no source until its new set
// takes over); false when none is left. The capacity follows the count the
// set has now, which the barrier may have raised since the collection began.
bool BeginNextShrink() {
  ENGINE_ASSERT(g_merge.generation < 0);
  while (g_shrinkQueue != 0) {
    const auto generation = static_cast<int32_t>(std::countr_zero(g_shrinkQueue));
    g_shrinkQueue &= g_shrinkQueue - 1;
    const CRememberedSet* set = GCGenerations[generation].remembered;
    if (!ShrinkWanted(set)) continue;
    g_merge = SetMerge{};
    g_merge.generation = generation;
    BeginPendingSet(ShrunkCapacity(set));
    return true;
  }
  return false;
}

// After a marking step's marking: the shrinks go on for their share of work.
void ShrinkStep() {
  if (g_merge.generation < 0 && g_shrinkQueue == 0) return;
  // Spend's least work for a marking step is W: raised for the shrinks.
  const int32_t least = g_stepMinimum;
  const int64_t more = std::max<int64_t>(least, kShrinkLeastWork);
  g_stepMinimum = static_cast<int32_t>(std::min<int64_t>(g_stepWork + more, INT32_MAX));
  while (SetMergeStep() && BeginNextShrink()) {
  }
  g_stepMinimum = least;
}

// Completes the queued shrinks without a deadline.
void FinishShrinks() {
  do {
    FinishSetMerge();
  } while (BeginNextShrink());
}

// After marking, the snapshot and what the barrier filed meanwhile are put
// together over the freeing steps (the snapshot cleaned first, in case it is
// the set kept). The shrinks are completed first: one merge runs at a time.
void BeginSnapshotMerge() {
  FinishShrinks();
  if (!g_snapshot) return;
  // The helper first leaves the snapshot: its buckets move next.
  ClearFeedWindow();
  DropRemovedFromSnapshot();
  CRememberedSet* snapshot = g_snapshot;
  g_snapshot = nullptr;
  BeginSetMerge(g_collectingGen, GCGenerations[g_collectingGen].remembered, snapshot);
}

// The same at once, for a collection abandoned in its marking or ended by
// dispose methods.
void MergeSnapshot() {
  BeginSnapshotMerge();
  FinishSetMerge();
}

void AbortMarking() {
  g_scanHolder = nullptr;
  for (const MarkEntry& e : g_markList) {
    if (e.object) e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
  }
  g_markList.clear();
  g_resume = 0;
  MergeSnapshot();
  g_phase = Phase::Idle;
  GCMarkGenerationLimit = GC_GENERATIONS;
  g_rangeLow = g_rangeHigh = 0;
  ReleaseHeldFree();
}

void PushRoots(int32_t generation) {
  GCGeneration& rec = GCGenerations[generation];
  for (uint32_t i = 0; i < rec.rootCount; ++i) GC_MarkPush(rec.roots[i], true);
  rec.rootCount = 0;
  if (GC_Hooks.pushInternalRoots) GC_Hooks.pushInternalRoots();
  if (GC_Hooks.pushScriptRoots) GC_Hooks.pushScriptRoots();
  ObjectBase_PushParkedValues();
  // Containers being written are live whatever else refers to them.
  for (ZqrObjectBase* o : g_ownerStack) {
    if (o) GC_MarkPush(o, true);
  }
  for (ZqrObjectBase* o : g_pins) GC_MarkPush(o, true);
}

void PushRemembered(int32_t generation) {
  const CRememberedSet* set = GCGenerations[generation].remembered;
  for (uint32_t i = 0; i < set->Capacity(); ++i) GC_MarkPush(set->At(i), true);
}

// An array longer than this is marked a chunk of items at a time: its
// holder turns black first and the items are pushed in chunks, with a time
// check after each, so a step can end inside it. Stores into the holder
// meanwhile pass the barrier like stores into any black container.
constexpr int32_t kChunkedArray = 8192;
constexpr int32_t kArrayChunk = 4096;

bool IsChunkedArray(ZqrObjectBase* o) {
  if (o->m_kind != OBJECT_KIND_ARRAY || typeid(*o) != typeid(GCArrayThing)) return false;
  const CountedArray* array = static_cast<GCArrayThing*>(o)->m_array;
  return array && array->length > kChunkedArray;
}

// Pushes the items of the array being scanned; false when a time check says
// the step is over.
bool ScanArray(int64_t* processed, bool timed, int32_t minimum) {
  while (g_scanHolder) {
    const CountedArray* array = static_cast<GCArrayThing*>(g_scanHolder)->m_array;
    const int32_t length = array ? array->length : 0;
    const int32_t end = length - g_scanNext > kArrayChunk ? g_scanNext + kArrayChunk : length;
    for (int32_t i = g_scanNext; i < end; ++i) RValue_MarkRefs(&array->items[i], g_scanHolder);
    const int64_t before = *processed;
    *processed += end > g_scanNext ? end - g_scanNext : 0;
    g_scanNext = end;
    if (g_scanNext >= length) g_scanHolder = nullptr;
    if (timed && *processed >= minimum && *processed / kTimeCheckInterval != before / kTimeCheckInterval &&
        NowMicros() > g_deadline) {
      return false;
    }
  }
  return true;
}

enum class Feed { Queued, Exhausted, OutOfTime };

// Marks or queues the next roots of the remembered-set snapshot, counting
// what it marks into *processed (see its definition below).
Feed FeedSnapshot(uint32_t* bitmap, int32_t words, int64_t* processed, bool timed, int32_t minimum);

// Sets how many objects the entry about to be marked may mark in place,
// `processed` already counting the entry itself: any number without a
// deadline or for a large container (whose weight crosses check points
// anyway), else up to the next multiple of the check interval at which the
// step would read the clock.
void BeginInPlaceMarking(int64_t processed, int64_t weight, bool timed, int32_t minimum) {
  g_markedInPlace = 0;
  g_inPlaceTimed = false;
  g_inPlaceBase = processed;
  g_inPlaceReadAt = -1;
  g_inPlaceOutOfTime = false;
  if (!timed || weight > 1) {
    g_inPlaceAllowance = INT64_MAX;
    return;
  }
  const int64_t from = processed > minimum ? processed : minimum;
  const int64_t checkPoint = (from + kTimeCheckInterval - 1) / kTimeCheckInterval * kTimeCheckInterval;
  g_inPlaceAllowance = checkPoint - processed;
  g_inPlaceTimed = true;
}

// Outside an entry's marking nothing is marked in place.
void EndInPlaceMarking() {
  g_inPlaceAllowance = 0;
  g_inPlaceTimed = false;
}

// The walk marking in place has reached a check point (at or past the
// step's minimum): true, with one more interval allowed, while the step has
// time; else the clock is not read again for this entry.
[[gnu::noinline]] bool ExtendInPlaceMarking() {
  if (!g_inPlaceTimed) return false;
  g_inPlaceReadAt = g_inPlaceBase + g_inPlaceAllowance;
  if (NowMicros() > g_deadline) {
    g_inPlaceTimed = false;
    g_inPlaceOutOfTime = true;
    return false;
  }
  g_inPlaceAllowance += kTimeCheckInterval;
  return true;
}

// Fetches an object's first 64 bytes, everything marking reads of a struct
// with one inline member (see ObjectBase.h): one line for an object at the
// start of a line, two for one in its middle. (Always inlined: the compiler
// takes a call to a function that only fetches for one without effects, and
// drops it.)
[[gnu::always_inline]] inline void PrefetchFirstBytes(const ZqrObjectBase* o) {
  __builtin_prefetch(o);
  __builtin_prefetch(reinterpret_cast<const char*>(&o->m_inline[1]) - 1);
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

// Queued entries are mostly objects far apart in memory (the rest of a walk
// that ran out of time, remembered-set roots, structs with a member map):
// marked one by one, each would stall, and a struct with a map on each link
// of its chain (object, map, buckets, cells). So each link is fetched some
// entries ahead of the entry, once the one before has arrived: the first 64
// bytes kEntryAhead entries ahead; the map kMapAhead ahead; its buckets (of
// a small map, all of them) and the bitmap word kReachAhead ahead; the cells
// of a small map kCellsAhead ahead. Fetches only: what is marked, in which
// order and at which counts, is untouched.
constexpr size_t kEntryAhead = 16;
constexpr size_t kMapAhead = 11;
constexpr size_t kReachAhead = 6;
constexpr size_t kCellsAhead = 2;
// A map of at most this many buckets is marked from the queue in place, its
// buckets and cells fetched ahead (a larger one streams, see CMarkStream).
constexpr uint32_t kQueuedSmallMapCapacity = 16;

// An object's member map, read only where it may have one: a plain-shaped
// struct has none, and its first bytes (where the pointer lies) are not
// fetched.
[[gnu::always_inline]] inline const OpenHashMap* MapUnlessPlain(const ZqrObjectBase* o) {
  return o && !(o->m_flags & OBJECT_FLAG_PLAIN_STRUCT) ? o->m_map : nullptr;
}
// The member map of a queued object, read once its first bytes have arrived.
[[gnu::always_inline]] inline const OpenHashMap* QueuedMap(size_t i) { return MapUnlessPlain(g_markList[i].object); }

[[gnu::always_inline]] inline void PrefetchQueued(size_t i, const uint32_t* bitmap, int32_t words) {
  const size_t size = g_markList.size();
  if (i + kEntryAhead < size) {
    if (const ZqrObjectBase* o = g_markList[i + kEntryAhead].object) PrefetchFirstBytes(o);
  }
  if (i + kMapAhead < size) {
    if (const OpenHashMap* map = QueuedMap(i + kMapAhead)) __builtin_prefetch(map);
  }
  if (i + kReachAhead < size) {
    if (const ZqrObjectBase* o = g_markList[i + kReachAhead].object) PrefetchBitmapWord(o, bitmap, words);
    if (const OpenHashMap* map = QueuedMap(i + kReachAhead)) {
      const char* buckets = reinterpret_cast<const char*>(&map->Bucket(0));
      const size_t bytes = std::min(map->Capacity(), kQueuedSmallMapCapacity) * sizeof(OpenHashMapBucket);
      for (size_t off = 0; off < bytes; off += 64) __builtin_prefetch(buckets + off);
    }
  }
  if (i + kCellsAhead < size) {
    const OpenHashMap* map = QueuedMap(i + kCellsAhead);
    if (map && map->Capacity() <= kQueuedSmallMapCapacity) PrefetchMapCells(map);
  }
}

bool MarkObjectFields(ZqrObjectBase* o, uint32_t* bitmap, int32_t bitmapWords);

// Marks a mark-list entry. An object without a marking of its own (a plain
// struct, mostly) is marked by the inlined steps of ZqrObjectBase::GCMark:
// a queued entry is often such a struct whose marking is a few tests and
// stores, and the calls of the out-of-line method cost as much again.
[[gnu::always_inline]] inline bool MarkQueued(ZqrObjectBase* o, uint32_t* bitmap, int32_t words) {
  if (typeid(*o) == typeid(ZqrObjectBase)) return MarkObjectFields(o, bitmap, words);
  return o->GCMark(bitmap, words);
}

// Mark loops running: they hold the bitmap, which a growing table moves.
int32_t g_markLoops = 0;
struct CMarkLoopScope {
  CMarkLoopScope() { ++g_markLoops; }
  ~CMarkLoopScope() { --g_markLoops; }
  CMarkLoopScope(const CMarkLoopScope&) = delete;
  CMarkLoopScope& operator=(const CMarkLoopScope&) = delete;
};

// Runs the mark list from `from` (fed from the remembered-set snapshot when
// asked); with a deadline, stops (returning false) at a time check past it.
bool RunMarkLoop(uint32_t* bitmap, int32_t words, size_t from, bool timed, int32_t minimum, bool feed) {
  const CMarkLoopScope scope;
  int64_t processed = 0;
  size_t i = from;
  for (;;) {
    if (!ScanArray(&processed, timed, minimum)) {
      g_resume = i;
      g_stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
      return false;
    }
    for (; i < g_markList.size(); ++i) {
      PrefetchQueued(i, bitmap, words);
      const MarkEntry e = g_markList[i];
      if (!e.object) continue;
      if (timed && IsChunkedArray(e.object)) {
        GCMarkForced = e.forced;
        BeginInPlaceMarking(processed + 1, 1, timed, minimum);
        g_inPlaceTimed = false;  // the array's scan reads the clock from here
        const bool fresh = e.object->ZqrObjectBase::GCMark(bitmap, words);
        GCMarkForced = false;
        e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
        processed += 1 + g_markedInPlace;
        EndInPlaceMarking();
        if (fresh) {
          g_scanHolder = e.object;
          g_scanNext = 0;
        }
        if (!ScanArray(&processed, timed, minimum)) {
          g_resume = i + 1;
          g_stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
          return false;
        }
        continue;
      }
      const int64_t before = processed;
      const int64_t weight = MarkWeight(e.object);
      processed += weight;
      GCMarkForced = e.forced;
      BeginInPlaceMarking(processed, weight, timed, minimum);
      MarkQueued(e.object, bitmap, words);
      GCMarkForced = false;
      e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
      processed += g_markedInPlace;
      const bool outOfTime = g_inPlaceOutOfTime;
      const int64_t readAt = g_inPlaceReadAt;
      EndInPlaceMarking();
      // The clock is read each time the work crosses a multiple of the check
      // interval: every 32 ordinary objects, and after any large container.
      // A walk marking in place has read it at the multiples it reached.
      const int64_t lastMultiple = processed / kTimeCheckInterval * kTimeCheckInterval;
      if (timed && processed >= minimum && processed / kTimeCheckInterval != before / kTimeCheckInterval &&
          (outOfTime || (lastMultiple > readAt && NowMicros() > g_deadline))) {
        g_resume = i + 1;
        g_stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
        return false;
      }
    }
    if (!feed) break;
    // Every entry so far is marked: the list starts over, so that feeding a
    // large remembered set keeps it as short as the work outstanding. (Grown
    // instead, past 260,000 entries at 10^5 live structs, the step that
    // doubled it spent 2 to 5 ms copying and faulting in the larger block.)
    g_markList.clear();
    i = 0;
    const Feed fed = FeedSnapshot(bitmap, words, &processed, timed, minimum);
    if (fed == Feed::Exhausted) break;
    if (fed == Feed::OutOfTime) {
      g_resume = i;
      g_stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
      return false;
    }
  }
  g_stepProcessed = static_cast<int32_t>(processed < INT32_MAX ? processed : INT32_MAX);
  g_markList.clear();
  g_resume = 0;
  return true;
}

// Validation: every object of generation <= g that a full trace reaches must
// have been marked by this (possibly partial) collection. A miss means a
// reference from an older object bypassed the write barrier.
void ValidateAgainstFullTrace(int32_t generation) {
  const int32_t touched = g_touched;
  const int32_t stepProcessed = g_stepProcessed;
  ++GCCollectionNumber;
  const int32_t savedLimit = GCMarkGenerationLimit;
  GCMarkGenerationLimit = GC_GENERATIONS;
  std::vector<uint32_t> scratch(g_bitmap.size(), 0);
  PushRemembered(GC_GENERATIONS - 1);
  GCGeneration& rec = GCGenerations[generation];
  for (uint32_t i = 0; i < rec.rootCount; ++i) GC_MarkPush(rec.roots[i], true);
  for (ZqrObjectBase* o : g_ownerStack) {
    if (o) GC_MarkPush(o, true);
  }
  for (ZqrObjectBase* o : g_pins) GC_MarkPush(o, true);
  RunMarkLoop(scratch.data(), static_cast<int32_t>(scratch.size()), 0, false, 0, false);
  int32_t reported = 0;
  for (int32_t s = g_rangeLow; s < g_rangeHigh; ++s) {
    ZqrObjectBase* o = g_table[s];
    if (!o || o->m_generation > generation) continue;
    const bool full = (scratch[static_cast<size_t>(s) >> 5] >> (s & 31)) & 1u;
    if (!full || Marked(s)) continue;
    ++g_validationFailures;
    if (++reported <= 8) {
      GC_DebugPrint("GC validation: object in slot %d (generation %d, kind %d) is reachable but was not marked "
                    "by a collection of generation %d\n",
                    s, o->m_generation, o->m_kind, generation);
    }
  }
  // Later collections compare against a higher number; stamps stay valid.
  GCMarkGenerationLimit = savedLimit;
  g_touched = touched;
  g_stepProcessed = stepProcessed;
}

bool ValidationOn() {
#if defined(ENGINE_VALIDATE)
  return true;
#else
  return GC_IsTorture();
#endif
}

// Calls a dispose method with the object as self and no arguments.
void CallDispose(ZqrObjectBase* o, RValue* method) {
  if (!ObjectBase_Hooks.callValue) return;
  RValue result;
  RValue_InitUndefined(&result);
  result.flags = 0;
  try {
    ObjectBase_Hooks.callValue(o, &result, method, 0, nullptr);
  } catch (const std::exception& e) {
    // A failing dispose method must not leave the collector half-way.
    GC_DebugPrint("Exception in dispose method: %s\n", e.what());
  }
  RValue_Free(&result);
}

// ---- marking ------------------------------------------------------------------

void BeginCollection(int32_t generation) {
  ++GCCollectionNumber;
  g_collectingGen = generation;
  GCGenerations[generation].traversalTime = 0;
  int32_t lo = INT32_MAX, hi = -1;
  for (int32_t h = 0; h <= generation; ++h) {
    if (GCGenerations[h].lowestSlot < lo) lo = GCGenerations[h].lowestSlot;
    if (GCGenerations[h].highestSlot > hi) hi = GCGenerations[h].highestSlot;
  }
  if (hi < 0) {
    g_rangeLow = g_rangeHigh = 0;
  } else {
    g_rangeLow = lo;
    g_rangeHigh = hi + 1 < g_tableLength ? hi + 1 : g_tableLength;
  }
  for (const MarkEntry& e : g_markList) {
    if (e.object) e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
  }
  g_markList.clear();
  g_phase = Phase::Marking;
  g_touched = 0;
  GCMarkGenerationLimit = generation;
  g_resume = 0;
  g_threadChecked = false;
  g_disposeId = kUnresolvedId;
  g_disposeCursor = g_rangeLow;
  g_disposedAny = false;
  g_markingSteps = 0;
  g_markingTime = 0;
  g_freeingShare = 0;
  g_freeingSteps = 0;
  g_freeingPerAllocation = kFreeingUnitsPerAllocation;
  g_markingWork = 0;
  g_registeredAtBegin = g_registered;
  // The set's entries are roots of the whole collection; they are pushed as
  // marking goes, while the barrier files into a fresh set.
  g_snapshot = GCGenerations[generation].remembered;
  GCGenerations[generation].remembered = new CRememberedSet(16);
  g_snapshotCursor = 0;
  g_snapshotScanned = 0;
  delete g_snapshotRemoved;
  g_snapshotRemoved = nullptr;
  ClearFeedWindow();
}

// Calls visit(o) for each unmarked object of a collected generation in the
// collected range from slot *cursor on, a bitmap word at a time, adding the
// work it returns to the word's unit; false when the step ran out of time.
// The mark is read afresh before each call: an earlier one may have revived
// the object.
template <class Visit>
bool VisitUnmarkedCollected(int32_t* cursor, Visit visit) {
  while (*cursor < g_rangeHigh) {
    const int32_t w = *cursor >> 5;
    const int32_t end = w * 32 + 32 < g_rangeHigh ? w * 32 + 32 : g_rangeHigh;
    int64_t work = 1;
    const uint32_t from = static_cast<uint32_t>(*cursor - w * 32);
    for (uint32_t left = UnmarkedCollected(w) & (~0u << from); left != 0; left &= left - 1) {
      const int32_t s = w * 32 + __builtin_ctz(left);
      if (Marked(s)) continue;
      ZqrObjectBase* o = g_table[s];
      if (o && o->m_generation <= g_collectingGen) work += visit(o);
    }
    *cursor = end;
    if (Spend(work)) return false;
  }
  return true;
}

// The "@@Dispose@@" pass over the collected range; false when the step ran
// out of time. A method it calls stores nothing that this collection could
// act on: if any ran, nothing is swept.
bool DisposePass() {
  if (g_disposeId == kUnresolvedId) g_disposeId = Variable_FindRuntimeId("@@Dispose@@");
  if (g_disposeId < 0) return true;
  return VisitUnmarkedCollected(&g_disposeCursor, [](ZqrObjectBase* o) -> int64_t {
    if (o->m_flags & OBJECT_FLAG_DISPOSED) return 0;
    RValue* method = o->FindDisposeMethod();
    if (!method || RValue_Kind(method) == VALUE_UNSET) return 1;
    g_barrierQuiet = true;
    CallDispose(o, method);
    g_barrierQuiet = false;
    o->m_flags |= OBJECT_FLAG_DISPOSED;
    g_disposedAny = true;
    return 1 + kTimeCheckInterval / 4;
  });
}

// Every weak reference to a dead object reads undefined from now on.
void ClearDeadWeakRefs() {
  if (!g_weakRefs) return;
  for (uint32_t i = 0; i < g_weakRefs->Capacity(); ++i) {
    const OpenHashMapBucket& b = g_weakRefs->Bucket(i);
    if (b.hash == 0) continue;
    auto* ref = static_cast<CWeakRef*>(b.value);
    ZqrObjectBase* target = ref->m_target;
    if (target && Condemned(target)) {
      target->ZqrObjectBase::ClearWeakRefs();
      ref->m_target = nullptr;
    }
  }
}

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

// Whether the collection packs its survivors after the sweep, with `marked`
// of them found: when the range is mostly empty or older generations were
// collected.
bool Packs(int64_t marked) {
  return static_cast<int64_t>(g_rangeHigh) - g_rangeLow > 2 * marked || g_collectingGen > 1;
}

void ScheduleFreeing() {
  int64_t collectable = 0;
  for (int32_t h = 0; h <= g_collectingGen; ++h) collectable += g_generationObjects[h];
  // Objects made since the collection began lie outside its range.
  collectable -= g_registered - g_registeredAtBegin;
  const int64_t dead = std::max<int64_t>(0, collectable - g_touched);
  const int64_t range = g_rangeHigh > g_rangeLow ? g_rangeHigh - g_rangeLow : 0;
  // The sweep: a unit a bitmap word, two a dead object, one more where this
  // thread looks for "dispose" methods. The packing, when there is one: a
  // unit for two objects of its span and one a run of empty slots.
  int64_t work = range / 32 + 2 * dead + (ThreadOn() ? 0 : range / 32 + dead);
  // The "@@Dispose@@" pass, where the name is known: a unit a word and one a
  // dead object.
  if (g_disposeId == kUnresolvedId) g_disposeId = Variable_FindRuntimeId("@@Dispose@@");
  if (g_disposeId >= 0) work += range / 32 + dead;
  if (Packs(g_touched)) {
    work += std::max<int64_t>(0, g_live - dead) / 2 + range / 32;
  }
  const int64_t marked = g_markingWork + g_stepProcessed;  // with this step's
  const int64_t perStep = std::max<int64_t>({1, g_stepMinimum, marked / std::max(1, g_markingSteps)});
  const int64_t atMarkingPace = (work + perStep - 1) / perStep;
  const int64_t atDoublePace = (work + 2 * perStep - 1) / (2 * perStep);
  g_freeingEstimate = work;
  g_freeingSteps =
      std::clamp<int64_t>(atMarkingPace, 1, std::max({kLeastFreeingSteps, int64_t{g_markingSteps}, atDoublePace}));
  g_freeingStepsDone = 0;
  g_freeingDone = 0;
  // A dead object here costs its sweep, the passes that look for dispose
  // methods, its share of the bitmap words and of the packing: some five
  // units on a main-thread sweep. At a flat three units an allocation such a
  // freeing fell behind what the program made meanwhile, which was filed in
  // the remembered sets and kept by the next collections: under steady
  // replacement the heap then grew without bound (400 times the live data
  // after 200,000 frames), where freeing at its own cost levels off.
  g_freeingPerAllocation =
      std::max(kFreeingUnitsPerAllocation, (3 * work + 2 * dead - 1) / std::max<int64_t>(1, 2 * dead));
}

// Whether the running freeing step is short of its place in the schedule.
bool BehindSchedule() {
  if (g_freeingSteps <= 0 || g_freeingStepsDone <= 0) return false;
  const int64_t due = g_freeingStepsDone >= g_freeingSteps ? g_freeingEstimate
                                                           : g_freeingEstimate / g_freeingSteps * g_freeingStepsDone;
  return g_freeingDone + g_stepWork < due;
}

// Marking steps: the mark list fed from the remembered-set snapshot, then
// the wait for the collector thread and the "@@Dispose@@" pass. True when
// marking is over and the step goes on freeing (phase Finalizing).
bool StepMarking(bool nonIncremental, int32_t minimum) {
  const int32_t words = static_cast<int32_t>(g_bitmap.size());
  if (!RunMarkLoop(g_bitmap.data(), words, g_resume, !nonIncremental, minimum, true)) return false;
  if (g_freeingSteps == 0) ScheduleFreeing();
  // The collector thread may still be releasing the previous sweep: an
  // incremental step comes back next frame, anything else waits for it.
  if (!g_threadChecked) {
    if (ThreadOn()) {
      if (!nonIncremental && GCThread_Busy()) return false;
      GCThread_WaitAndFlush();
    }
    g_threadFlag = g_threadSetting;
    g_threadChecked = true;
  }
  if (!DisposePass()) return false;
  // Marking is over, in this very step: the dead set is what is unmarked now.
  // A collection that ends here (dispose methods ran) puts the remembered
  // set together at once; one that goes on freeing does so as it frees.
  if (g_disposedAny) {
    MergeSnapshot();
  } else {
    BeginSnapshotMerge();
  }
  const int32_t generation = g_collectingGen;
  if (ValidationOn() && generation < GC_GENERATIONS - 1) ValidateAgainstFullTrace(generation);
  GCMarkGenerationLimit = GC_GENERATIONS;
  if (g_disposedAny) {
    // Dispose methods ran: nothing is freed (the next collection starts
    // afresh), and the collected range is free again.
    g_phase = Phase::Disposed;
    g_rangeLow = g_rangeHigh = 0;
    ReleaseHeldFree();
    return false;
  }
  g_phase = Phase::Finalizing;
  // The marking work of this step counts towards its minimum.
  g_stepWork += g_stepProcessed;
  g_freeingShare = g_budget;
  if (!nonIncremental) {
    const int64_t markingTime = g_markingTime + (NowMicros() - g_stepStart);
    const int64_t share = markingTime / (g_markingSteps > 0 ? g_markingSteps : 1);
    if (share > g_freeingShare) g_freeingShare = share;
  }
  ClearDeadWeakRefs();
  g_toThread = ThreadOn() && !nonIncremental;
  g_cursor = g_rangeLow;
  g_collected = 0;
  return true;
}

// ---- freeing ------------------------------------------------------------------

// A "dispose" method of a dead object that the sweep reclaims on the main
// thread is called before anything is freed, so that its lookup and its body
// meet only whole objects. A dead object it stores into a live one is
// revived, with everything it reaches.
void CallReclaimDispose(ZqrObjectBase* o, RValue* method) {
  g_reviving = true;
  CallDispose(o, method);
  g_reviving = false;
  ObjectBase_PushParkedValues();
  if (g_markList.empty()) return;
  const int32_t limit = GCMarkGenerationLimit;
  const int32_t processed = g_stepProcessed;
  GCMarkGenerationLimit = g_collectingGen;
  RunMarkLoop(g_bitmap.data(), static_cast<int32_t>(g_bitmap.size()), 0, false, 0, false);
  GCMarkGenerationLimit = limit;
  g_stepProcessed = processed;
}

bool FinalizeStep() {
  if (!g_toThread && ObjectBase_Hooks.getPropertyByName && ObjectBase_Hooks.callValue) {
    const bool done = VisitUnmarkedCollected(&g_cursor, [](ZqrObjectBase* o) -> int64_t {
      if (o->m_kind != OBJECT_KIND_STRUCT) return 0;
      RValue method;
      if (!ZqrObjectBase_FindReclaimDispose(o, &method)) return 1;
      CallReclaimDispose(o, &method);
      return 1 + kTimeCheckInterval / 4;
    });
    if (!done) return false;
  }
  g_phase = Phase::Sweeping;
  // Room for a held range per dead object up front (merged neighbours take
  // one), so that the list never moves its entries in the middle of a step.
  g_heldFree.reserve(g_heldFree.size() + static_cast<size_t>(g_rangeHigh - g_rangeLow) / 2 + 1);
  g_cursor = g_rangeLow >> 5;
  g_liveAtSweep = g_live;
  g_visited = g_marked = 0;
  if (g_toThread) GCThread_BeginSweep();
  return true;
}

// Dead plain objects the main-thread sweep releases a batch at a time: the
// objects were fetched ahead by the sweep (see PrefetchSweepWord); their
// maps, then the cells those hold, are fetched for the whole batch before
// the first is released, so that the misses of the batch overlap instead of
// following one another object by object. A release can delete an object
// it owns; one of the batch deleted so is no longer in its table slot and is
// skipped, as the sweep would have skipped its emptied slot.
struct PendingReclaim {
  ZqrObjectBase* object;
  int32_t slot;
};
constexpr int32_t kReclaimBatch = 64;
PendingReclaim g_reclaimBatch[kReclaimBatch];
int32_t g_reclaimCount = 0;

bool StillPending(const PendingReclaim& p) { return g_table[p.slot] == p.object; }

// Returns the work the batch adds beyond two units an object (large maps).
int64_t FlushReclaimBatch() {
  const int32_t n = g_reclaimCount;
  for (int32_t i = 0; i < n; ++i) {
    const OpenHashMap* map = MapUnlessPlain(g_reclaimBatch[i].object);
    if (!map) continue;
    for (size_t off = 0; off < sizeof(OpenHashMap); off += 64) {
      __builtin_prefetch(reinterpret_cast<const char*>(map) + off);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const OpenHashMap* map = MapUnlessPlain(g_reclaimBatch[i].object);
    if (map && map->Capacity() <= 8) PrefetchMapCells(map);
  }
  int64_t extra = 0;
  for (int32_t i = 0; i < n; ++i) {
    const PendingReclaim& p = g_reclaimBatch[i];
    if (!StillPending(p)) continue;
    const int64_t weight = ReleaseWeight(p.object);
    if (weight > 2) extra += weight - 2;
    ZqrObjectBase_ReclaimSwept(p.object);
  }
  g_reclaimCount = 0;
  return extra;
}

// The sweep's removals from the remembered sets, a few objects behind: the
// sets lie anywhere in a large array, so each dead object's home buckets are
// fetched when it is swept and its entries removed a number of dead objects
// later, the misses of those in between overlapping. A set looks only at an
// object's address, so the removal may follow the object's release; it comes
// before the step ends, before any of those addresses can be handed out again.
struct PendingForget {
  const ZqrObjectBase* object;
  int32_t low;
  int32_t high;
};
constexpr uint32_t kForgetDepth = 16;
PendingForget g_forget[kForgetDepth];
uint32_t g_forgetHead = 0;
uint32_t g_forgetCount = 0;

void ForgetOldest() {
  const PendingForget& f = g_forget[g_forgetHead];
  for (int32_t g = f.low; g <= f.high; ++g) GCRoots_Remove(&GCGenerations[g], const_cast<ZqrObjectBase*>(f.object));
  g_forgetHead = (g_forgetHead + 1) % kForgetDepth;
  --g_forgetCount;
}

void DrainForgets() {
  while (g_forgetCount > 0) ForgetOldest();
}

// Takes a dead object out of the remembered sets (its flags at once, its
// entries kForgetDepth dead objects later).
void ForgetSwept(ZqrObjectBase* o) {
  Settle(o);
  int32_t low, high;
  FiledGenerations(o, &low, &high);
  o->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_FILED_YOUNGER);
  for (int32_t g = low; g <= high; ++g) {
    const CRememberedSet* set = GCGenerations[g].remembered;
    __builtin_prefetch(set->BucketAddress(set->HomeOf(o)));
  }
  if (g_forgetCount == kForgetDepth) ForgetOldest();
  g_forget[(g_forgetHead + g_forgetCount) % kForgetDepth] = {o, low, high};
  ++g_forgetCount;
}

void SweepOne(ZqrObjectBase* o, int32_t s, int64_t* work) {
  if (o->m_gcSlot != s) GC_DebugPrint("Entry in wrong slot - entry = %d, actual = %d\n", o->m_gcSlot, s);
  if (o->m_flags & OBJECT_FLAG_REMEMBERED) ForgetSwept(o);
  // A plain-shaped struct's class is known: nothing reads its first bytes
  // (the call through its table included).
  const bool plain = o->m_flags & OBJECT_FLAG_PLAIN_STRUCT;
  if (g_toThread && (plain || GCThread_Accepts(o))) {
    if (plain) {
      o->ZqrObjectBase::ClearWeakRefs();
    } else {
      o->ClearWeakRefs();
    }
    GC_ReleaseSlot(o);
    GCThread_Hand(o);
    *work += 2;
  } else if (o->m_kind == OBJECT_KIND_ARRAY && typeid(*o) == typeid(GCArrayThing)) {
    g_deadArrays.push_back(o);
    *work += 1;
  } else if (plain || typeid(*o) == typeid(ZqrObjectBase)) {
    // Releasing reads the object, its map and its cells: about two entries' worth.
    *work += 2;
    g_reclaimBatch[g_reclaimCount++] = {o, s};
    if (g_reclaimCount == kReclaimBatch) *work += FlushReclaimBatch();
  } else {
    // Other classes delete themselves: the batch goes first, so that no
    // deletion meets an object still waiting in it.
    *work += FlushReclaimBatch() + ReleaseWeight(o);
    ZqrObjectBase_ReclaimSwept(o);
  }
  ++g_collected;
  ++g_totalCollected;
}

// The sweep reads every dead object (its generation, flags and slot), and
// they lie anywhere in memory: the dead objects of a word a few words ahead
// of the one being swept are fetched, so that the misses overlap.
constexpr int32_t kSweepFetchAhead = 4;
// Sweeping and releasing a plain-shaped struct (here or on the collector
// thread) read and write nothing beyond its header line: only that line is
// fetched kSweepFetchAhead words ahead, and this many words ahead, its header
// having arrived, the first bytes of any other object, whose class is read.
constexpr int32_t kSweepStartAhead = 2;

// Inlined before the compiler's side-effect analysis: a function whose only
// effect is fetching counts as one without effects, and its calls vanish.
template <void (*Fetch)(const ZqrObjectBase*)>
[[gnu::always_inline]] inline void PrefetchDeadOfWord(int32_t w, int32_t lastWord) {
  if (w > lastWord) return;
  for (uint32_t dead = UnmarkedCollected(w); dead != 0; dead &= dead - 1) {
    if (const ZqrObjectBase* o = g_table[w * 32 + __builtin_ctz(dead)]) Fetch(o);
  }
}
[[gnu::always_inline]] inline void PrefetchSweepWord(int32_t w, int32_t lastWord) {
  PrefetchDeadOfWord<PrefetchHeaderLine>(w, lastWord);
}
[[gnu::always_inline]] inline void PrefetchSweepStarts(int32_t w, int32_t lastWord) {
  PrefetchDeadOfWord<PrefetchStartUnlessPlain>(w, lastWord);
}

bool SweepStep(bool nonIncremental) {
  if (g_toThread && !GCThread_Running()) g_toThread = false;
  if (g_toThread) {
    // The thread reads the handed list while it releases a batch.
    if (!nonIncremental && GCThread_Busy()) return false;
    GCThread_WaitAndFlush();
  }
  const int32_t lastWord = g_rangeHigh > g_rangeLow ? (g_rangeHigh - 1) >> 5 : -1;
  bool done = lastWord < 0;
  for (int32_t ahead = 0; ahead < kSweepFetchAhead && !done; ++ahead) PrefetchSweepWord(g_cursor + ahead, lastWord);
  for (int32_t ahead = 0; ahead < kSweepStartAhead && !done; ++ahead) PrefetchSweepStarts(g_cursor + ahead, lastWord);
  while (!done && g_cursor <= lastWord) {
    const int32_t w = g_cursor++;
    PrefetchSweepWord(w + kSweepFetchAhead, lastWord);
    PrefetchSweepStarts(w + kSweepStartAhead, lastWord);
    const uint32_t inRange = SweepWordMask(w);
    const uint32_t bits = g_bitmap[static_cast<size_t>(w)];
    int64_t work = 1;
    if (inRange == ~0u && bits == ~0u) {
      g_visited += 32;  // a word of survivors counts at once
      g_marked += 32;
    } else {
      const uint32_t occupied = g_occupied[static_cast<size_t>(w)];
      const uint32_t dead = UnmarkedCollected(w);
      const auto survivors = static_cast<int32_t>(__builtin_popcount(bits & inRange & occupied));
      // Older objects are passed over unread.
      g_visited += static_cast<int32_t>(__builtin_popcount(inRange & occupied & ~dead));
      g_marked += survivors;
      // (A release may still empty a slot of this word before its turn.)
      for (uint32_t left = dead; left != 0; left &= left - 1) {
        const int32_t s = w * 32 + __builtin_ctz(left);
        ZqrObjectBase* o = g_table[s];
        if (!o) continue;
        ++g_visited;
        if (o->m_generation > g_collectingGen) continue;
        SweepOne(o, s, &work);
      }
    }
    if (g_visited >= g_liveAtSweep || g_cursor > lastWord) {
      done = true;
    } else if (Spend(work)) {
      break;
    }
  }
  g_stepWork += FlushReclaimBatch();
  DrainForgets();
  if (g_toThread) GCThread_HandOver();
  if (!done) return false;
  g_phase = Phase::DeadArrays;
  g_deadArrayCursor = 0;
  g_deadItemCursor = 0;
  return true;
}

// Main-thread release of the dead array holders: first every item of every
// dead array (an item may hold another dead array, whose count it drops),
// then the holders themselves.
bool DeadArraysStep() {
  while (g_deadArrayCursor < g_deadArrays.size()) {
    ZqrObjectBase* o = g_deadArrays[g_deadArrayCursor];
    CountedArray* array = o ? static_cast<GCArrayThing*>(o)->m_array : nullptr;
    if (array) {
      while (g_deadItemCursor < array->length) {
        RValue* item = &array->items[g_deadItemCursor++];
        RValue_Free(item);
        RValue_InitUndefined(item);
        if (Spend(1)) return false;
      }
      array->length = 0;
    }
    ++g_deadArrayCursor;
    g_deadItemCursor = 0;
    if (Spend(1)) return false;
  }
  while (!g_deadArrays.empty()) {
    ZqrObjectBase* o = g_deadArrays.back();
    g_deadArrays.pop_back();
    if (o) ZqrObjectBase_ReclaimSwept(o);
    if (Spend(1)) return false;
  }
  g_deadArrayCursor = 0;
  return true;
}

// ---- promotion and compaction ---------------------------------------------------

// Promote the remembered sets of the generations that compaction promotes:
// each of generations 0..g-2 moves up one, so generation k (1..g-2) takes
// k - 1's set as it is, generation g - 1 takes the union of its own and
// g - 2's (put together over the following steps), and generation 0 starts
// empty. Every entry already carries 0x20.
void PromoteRememberedSets(int32_t generation) {
  if (generation < 2) return;
  CRememberedSet* below = GCGenerations[generation - 2].remembered;
  for (int32_t k = generation - 2; k >= 1; --k) GCGenerations[k].remembered = GCGenerations[k - 1].remembered;
  GCGenerations[0].remembered = new CRememberedSet(16);
  BeginSetMerge(generation - 1, GCGenerations[generation - 1].remembered, below);
}

// Takes the span of generations 0..g; false when it is empty (their slot
// ranges are then simply emptied).
bool BeginCompaction(int32_t generation) {
  int32_t lo = INT32_MAX, hi = -1;
  for (int32_t h = 0; h <= generation; ++h) {
    if (GCGenerations[h].lowestSlot < lo) lo = GCGenerations[h].lowestSlot;
    if (GCGenerations[h].highestSlot > hi) hi = GCGenerations[h].highestSlot;
  }
  for (int32_t h = 0; h < GC_GENERATIONS; ++h) {
    g_newLowest[h] = INT32_MAX;
    g_newHighest[h] = -1;
  }
  if (hi < 0 || lo > hi) {
    for (int32_t h = 0; h <= generation; ++h) {
      GCGenerations[h].lowestSlot = INT32_MAX;
      GCGenerations[h].highestSlot = -1;
    }
    return false;
  }
  if (hi >= g_tableLength) hi = g_tableLength - 1;
  g_compactLow = lo;
  g_compactHigh = hi;
  g_compactCursor = lo;
  g_lastPlaced = lo - 1;
  g_gapCursor = lo;
  g_madeAboveLow = INT32_MAX;
  g_madeAboveHigh = -1;
  g_tailCursor = -1;
  // (The span lies in the table, whose words the record has.)
  std::fill_n(g_promotedEarly.begin(), (static_cast<size_t>(hi - lo) + 32) / 32, 0u);
  g_phase = Phase::Compacting;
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
  if (const ZqrObjectBase* o = g_table[s]) __builtin_prefetch(&o->m_gcSlot);
}

// Moves an object of the table down to `target` (empty).
void MoveSlot(ZqrObjectBase* o, int32_t from, int32_t target) {
  g_table[target] = o;
  g_table[from] = nullptr;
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
  const int32_t generation = g_collectingGen;
  if (g_madeAboveHigh < 0) return true;
  if (g_tailCursor < 0) {
    g_tailEnd = g_madeAboveHigh;
    g_tailTarget = FirstEmptySlot(g_lastPlaced + 1, g_madeAboveLow);
    g_tailCursor = g_tailTarget < g_madeAboveLow ? g_madeAboveLow : g_tailEnd + 1;
  }
  while (g_tailCursor <= g_tailEnd) {
    const int32_t s = g_tailCursor++;
    const int32_t gen = g_slotGeneration[static_cast<size_t>(s)];
    ZqrObjectBase* o = g_table[s];
    if (o && gen <= generation) {
      g_tailTarget = FirstEmptySlot(g_tailTarget, s);
      const int32_t placed = g_tailTarget;
      g_tailTarget = placed + 1;
      if (placed != s) {
        MoveSlot(o, s, placed);
        NoteSlotGeneration(placed, gen);
        g_lastPlaced = placed;
      }
      WidenRange(gen, placed);
      IncludeInNewRange(gen, placed);
    }
    if ((s & 1) && Spend(1)) return false;
  }
  // The range of those that stayed, or were made meanwhile, is taken whole.
  if (g_madeAboveLow <= g_madeAboveHigh && (g_tailEnd < g_madeAboveHigh || g_tailTarget >= g_madeAboveLow)) {
    const int32_t gen = GC_GetAllocGeneration();
    if (gen <= generation) {
      IncludeInNewRange(gen, g_tailTarget >= g_madeAboveLow ? g_madeAboveLow : g_tailEnd + 1);
      IncludeInNewRange(gen, g_madeAboveHigh);
    }
  }
  return true;
}

bool CompactStep() {
  const int32_t generation = g_collectingGen;
  for (int32_t s = g_compactCursor; s < g_compactCursor + kCompactFetchAhead && s <= g_compactHigh; ++s) {
    PrefetchCompacted(s);
  }
  while (g_compactCursor <= g_compactHigh) {
    const int32_t s = g_compactCursor++;
    if (s + kCompactFetchAhead <= g_compactHigh) PrefetchCompacted(s + kCompactFetchAhead);
    ZqrObjectBase* o = g_table[s];
    if (!o) {
      // A run of up to 32 empty slots costs one unit, as a bitmap word does
      // in the sweep: the slots are read in order and nothing else is. (A
      // unit a slot made a sparse span take several times the frames its
      // work needs.)
      const int32_t runLast = g_compactHigh - s > 31 ? s + 31 : g_compactHigh;
      while (g_compactCursor <= runLast && !g_table[g_compactCursor]) {
        if (g_compactCursor + kCompactFetchAhead <= g_compactHigh)
          PrefetchCompacted(g_compactCursor + kCompactFetchAhead);
        ++g_compactCursor;
      }
      if (Spend(1)) return false;
      continue;
    }
    if (o->m_generation < generation - 1 && !PromotedEarly(s)) Promote(o);
    const int32_t target = FirstEmptySlot(g_lastPlaced + 1, s);
    int32_t placed = s;
    if (target < s) {
      MoveSlot(o, s, target);
      placed = target;
    }
    NoteSlotGeneration(placed, o->m_generation);
    g_lastPlaced = placed;
    WidenRange(o->m_generation, placed);
    WidenNewRange(o->m_generation, placed);
    // An object costs half a unit: one header line, fetched well ahead.
    g_packedOdd = !g_packedOdd;
    if (!g_packedOdd && Spend(1)) return false;
  }
  if (!PlaceMadeAbovePacking()) return false;
  for (int32_t h = 0; h <= generation; ++h) {
    GCGenerations[h].lowestSlot = g_newLowest[h];
    GCGenerations[h].highestSlot = g_newHighest[h];
  }
  g_freeRanges.clear();
  if (g_lastPlaced + 1 <= g_tableLength - 1) g_freeRanges.push_back({g_lastPlaced + 1, g_tableLength - 1});
  if (g_hint > g_lastPlaced + 1) g_hint = g_lastPlaced + 1;
  return true;
}

// The sweep is over: the remembered sets move up, and the survivors are
// packed when the range is mostly empty or older generations were collected.
void EndSweep() {
  const int32_t generation = g_collectingGen;
  PromoteRememberedSets(generation);
  const bool compact = Packs(g_marked);
  if (compact && BeginCompaction(generation)) {
    g_heldFree.clear();  // the packing rebuilds the free list
  } else {
    ReleaseHeldFree();
    // No compaction to spread the promoted sets' merge over.
    FinishSetMerge();
  }
  if (g_phase != Phase::Compacting) g_phase = Phase::Idle;
}

// Statistics of generation g's record once its collection is complete.
void CompleteCollection(int32_t frame) {
  const int32_t generation = g_collectingGen;
  GCGeneration& rec = GCGenerations[generation];
  const int32_t collected = g_collected;
  if (rec.lastFrame < 0) {
    rec.baselineTouched = g_touched;
    rec.baselineCollected = collected;
  } else if (frame - rec.lastFrame > 1) {
    bool higherSince = false;
    for (int32_t h = generation + 1; h < GC_GENERATIONS; ++h) {
      if (GCGenerations[h].lastFrame > rec.lastFrame) higherSince = true;
    }
    if (higherSince) {
      rec.baselineTouched = g_touched;
      rec.collectionRatio = g_touched > 0 ? static_cast<float>(collected) / static_cast<float>(g_touched) : 4096.0f;
    }
  }
  rec.lastFrame = frame;
  rec.objectsTouched = g_touched;
  rec.objectsCollected = collected;
  g_phase = Phase::Idle;
  g_rangeLow = g_rangeHigh = 0;
  g_completed = true;
}

// Runs the collection on from its phase; true when it completed.
bool RunPhases(bool nonIncremental, int32_t frame, int32_t minimum) {
  if (g_freeingSteps > 0) ++g_freeingStepsDone;
  if (g_phase == Phase::Marking) {
    ++g_markingSteps;
    PushRoots(g_collectingGen);
    if (!StepMarking(nonIncremental, minimum)) {
      if (g_phase == Phase::Marking) ShrinkStep();
      return false;
    }
  }
  if (g_phase == Phase::Finalizing && !SetMergeStep()) return false;
  if (g_phase == Phase::Finalizing && !FinalizeStep()) return false;
  if (g_phase == Phase::Sweeping && !SweepStep(nonIncremental)) return false;
  if (g_phase == Phase::DeadArrays) {
    if (!DeadArraysStep()) return false;
    EndSweep();
  }
  // The promoted sets are put together before the packing goes on.
  if (g_phase == Phase::Compacting && (!SetMergeStep() || !CompactStep())) return false;
  CompleteCollection(frame);
  return true;
}

// Checks the collector's invariants after a step when validation is on.
void AfterStep() {
  if (!g_stepValidation) return;
  const int32_t violations = GCValidate_Check(nullptr);
  if (violations > 0) g_validationFailures += violations;
}

// Completes a collection whose marking is over, without a deadline (marking
// itself is abandoned instead: nothing has been freed yet).
void FinishPending() {
  if (g_phase == Phase::Idle) return;
  if (g_phase == Phase::Marking) {
    AbortMarking();
    return;
  }
  if (g_phase == Phase::Disposed) {
    g_phase = Phase::Idle;
    return;
  }
  GC_RunCollection(g_collectingGen, g_frame, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// Diagnostics

void GC_DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Platform_FormatV(format, args);
  va_end(args);
  if (GC_Hooks.debugPrint) {
    GC_Hooks.debugPrint(text.c_str());
  } else {
    Platform_ConsoleWrite(PlatformConsole::Debug, text.c_str());
  }
}

bool GC_OnMainThread() {
  if (!g_mainThreadKnown) {
    g_mainThread = std::this_thread::get_id();
    g_mainThreadKnown = true;
  }
  return std::this_thread::get_id() == g_mainThread;
}

// ---------------------------------------------------------------------------
// Generations

uintptr_t GC_ObjectKey(const ZqrObjectBase* object) {
  // Objects come from size-class pools, so their addresses share their low
  // bits and the map's pointer hash would pile them onto a fraction of the
  // buckets. The key is a bijection of the address (odd multiplier, then a
  // rotation bringing the well-mixed high bits down): one key per object.
  const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
  return static_cast<uintptr_t>((mixed >> 32) | (mixed << 32));
}

void GCGeneration::AddRoot(ZqrObjectBase* object) {
  if (!object) return;
  if (rootCount == rootCapacity) {
    rootCapacity = rootCapacity ? rootCapacity * 2 : 1;
    roots = static_cast<ZqrObjectBase**>(std::realloc(roots, rootCapacity * sizeof(ZqrObjectBase*)));
  }
  roots[rootCount++] = object;
}

void GCGeneration::Remember(ZqrObjectBase* object) {
  if (!object) return;
  EnsureGenerations();
  object->m_flags |= OBJECT_FLAG_REMEMBERED;
  remembered->Insert(object);
}

namespace {
// The entry may also lie in a set being moved into the generation's, or in
// the snapshot of the generation being marked: there only its value goes.
[[gnu::noinline]] void RemoveFromPendingSets(GCGeneration* generation, ZqrObjectBase* object) {
  // Every source: one moved in part into a set that a larger one then
  // replaced shares those entries with it.
  for (CRememberedSet* source : MergeSourcesOf(static_cast<int32_t>(generation - GCGenerations))) {
    const int64_t found = source->FindHeld(object);
    if (found >= 0) source->EmptyAt(static_cast<uint32_t>(found));
  }
  if (g_snapshot && generation == &GCGenerations[g_collectingGen]) {
    const int64_t found = g_snapshot->FindHeld(object);
    if (found >= 0) {
      g_snapshot->EmptyAt(static_cast<uint32_t>(found));
      if (!g_snapshotRemoved) g_snapshotRemoved = new CRememberedSet(16);
      g_snapshotRemoved->Insert(object);
    }
  }
}
}  // namespace

void GCRoots_Remove(GCGeneration* generation, ZqrObjectBase* object) {
  if (!object || !generation->remembered) return;
  generation->remembered->Remove(object);
  if (g_merge.generation >= 0 || g_snapshot) RemoveFromPendingSets(generation, object);
}

bool GC_IsRemembered(int32_t generation, const ZqrObjectBase* object) {
  if (generation < 0 || generation >= GC_GENERATIONS || !object) return false;
  const CRememberedSet* set = GCGenerations[generation].remembered;
  if (set && set->Find(object) >= 0) return true;
  for (const CRememberedSet* source : MergeSourcesOf(generation)) {
    if (source->Contains(object)) return true;
  }
  if (g_snapshot && generation == g_collectingGen) return g_snapshot->Contains(object);
  return false;
}

int64_t GC_RememberedBuckets(int32_t generation) {
  if (generation < 0 || generation >= GC_GENERATIONS || !GCGenerations[generation].remembered) return 0;
  int64_t buckets = GCGenerations[generation].remembered->Capacity();
  for (const CRememberedSet* source : MergeSourcesOf(generation)) buckets += source->Capacity();
  return buckets;
}

bool GC_IsPendingRoot(const ZqrObjectBase* object) {
  if (object && object == g_scanHolder) return true;
  if (!g_snapshot || !object || g_phase != Phase::Marking) return false;
  const int64_t found = g_snapshot->FindHeld(object);
  return found >= 0 && FeedPending(object, static_cast<uint32_t>(found));
}

void GC_ForEachRemembered(int32_t generation, void (*fn)(ZqrObjectBase* object, void* data), void* data) {
  if (generation < 0 || generation >= GC_GENERATIONS) return;
  const CRememberedSet* sets[2 + kMergeSources] = {GCGenerations[generation].remembered,
                                                   generation == g_collectingGen ? g_snapshot : nullptr};
  std::ranges::copy(MergeSourcesOf(generation), sets + 2);
  for (const CRememberedSet* set : sets) {
    if (!set) continue;
    for (uint32_t i = 0; i < set->Capacity(); ++i) {
      if (ZqrObjectBase* o = set->At(i)) fn(o, data);
    }
  }
}

void GC_ForgetObject(ZqrObjectBase* object) {
  if (object) RemoveFromFiledSets(object);
}

void GC_ObjectDeleted(ZqrObjectBase* object) {
  // The collector thread deletes only objects the sweep has already taken
  // out of every collector structure, which belong to the main thread.
  if (!GC_OnMainThread()) return;
  if (object->m_flags & OBJECT_FLAG_REMEMBERED) RemoveFromAllRemembered(object);
  if (object->m_flags & OBJECT_FLAG_MARK_QUEUED) {
    for (MarkEntry& e : g_markList) {
      if (e.object != object) continue;
      // Keep the list's positions (a resumed step continues from an
      // index): the entry stays, emptied, and the mark loop skips it.
      e.object = nullptr;
    }
  }
  // A dead holder deleted before the sweep reclaimed it (the sweep's own
  // deletions come after its slot is released).
  if (object->m_kind == OBJECT_KIND_ARRAY && object->m_gcSlot >= 0) {
    for (ZqrObjectBase*& dead : g_deadArrays) {
      if (dead == object) dead = nullptr;
    }
  }
  if (object == g_scanHolder) g_scanHolder = nullptr;
  GC_Unpin(object);
  if (object->m_gcSlot >= 0) GC_ReleaseSlot(object);
}

void GC_Pin(ZqrObjectBase* object) {
  if (object) g_pins.push_back(object);
}

void GC_Unpin(ZqrObjectBase* object) {
  for (size_t i = 0; i < g_pins.size(); ++i) {
    if (g_pins[i] == object) {
      g_pins[i] = g_pins.back();
      g_pins.pop_back();
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Slots

namespace {
void GrowTable(int32_t reserved) {
  int32_t grown = static_cast<int32_t>((static_cast<int64_t>(g_tableLength) + reserved) * 3 / 2);
  if (grown < g_tableLength + 16) grown = g_tableLength + 16;
  auto* table = static_cast<ZqrObjectBase**>(std::realloc(g_table, static_cast<size_t>(grown) * sizeof(ZqrObjectBase*)));
  if (!table) std::abort();  // the table is the collector's only record of its objects
  std::memset(static_cast<void*>(table + g_tableLength), 0,
              static_cast<size_t>(grown - g_tableLength) * sizeof(ZqrObjectBase*));
  g_freeRanges.push_back({g_tableLength, grown - 1});
  g_table = table;
  g_tableLength = grown;
  g_occupied.resize((static_cast<size_t>(grown) + 31) / 32, 0);
  g_slotGeneration.resize(g_occupied.size() * 32, 0);
  // The mark bitmap grows with the table, here rather than in the next
  // collection step, which paid for its new pages (1,000 page faults and
  // 2 ms at 10^6 live structs). New words are unmarked, as they would be
  // there; marking, which holds the bitmap, makes no object.
  ENGINE_ASSERT(g_markLoops == 0);
  if (!g_bitmap.empty()) g_bitmap.resize(g_occupied.size(), 0);
  // So does the compaction's record of early promotions, kept between
  // compactions: made anew for each, its pages cost the first step about
  // as much. Words past a running compaction's span are never read.
  g_promotedEarly.resize(g_occupied.size(), 0);
}
}  // namespace

namespace {
// During a compaction, objects are made in the slots the packing has emptied
// behind it, so that the span's top comes down (see PlaceMadeAbovePacking).
int32_t TakePackedGap() {
  g_gapCursor = FirstEmptySlot(std::max(g_gapCursor, g_lastPlaced + 1), g_compactCursor);
  return g_gapCursor < g_compactCursor ? g_gapCursor++ : -1;
}
}  // namespace

int32_t GC_AllocSlot(ZqrObjectBase* object) {
  if (!GC_OnMainThread()) {
    GC_DebugPrint("You are allocating a struct/array on a thread - this can also be caused by putting an "
                  "object\\array into a data structure (i.e. a ds_map) on a thread\n");
  }
  EnsureTable();
  EnsureGenerations();
  const int32_t reserved = ExcludedSize();
  if (g_live >= g_tableLength - reserved) GrowTable(reserved);
  int32_t exLow = 0, exHigh = -1;
  const bool excluding = ExcludedSpan(&exLow, &exHigh);
  int32_t slot = g_phase == Phase::Compacting ? TakePackedGap() : -1;
  while (slot < 0 && !g_freeRanges.empty()) {
    FreeRange& r = g_freeRanges.back();
    while (r.first <= r.last) {
      const int32_t s = r.first;
      if (s >= g_tableLength) {
        r.first = r.last + 1;
        break;
      }
      if (excluding && s >= exLow && s <= exHigh) {
        // Not now: the part inside the reserved slots is free again once the
        // sweep is over (a compaction rebuilds the list anyway).
        const int32_t stop = r.last < exHigh ? r.last : exHigh;
        if (g_phase != Phase::Compacting) g_heldFree.push_back({s, stop});
        r.first = stop + 1;
        continue;
      }
      ++r.first;
      if (g_table[s]) continue;
      slot = s;
      break;
    }
    if (r.first > r.last) g_freeRanges.pop_back();
  }
  if (slot < 0) {
    for (int32_t n = 0; n < g_tableLength; ++n) {
      const int32_t s = (g_hint + n) % g_tableLength;
      if (!g_table[s] && !Excluded(s)) {
        slot = s;
        break;
      }
    }
  }
  if (slot < 0) {
    const int32_t first = g_tableLength;
    GrowTable(reserved);
    g_freeRanges.back().first = first + 1;
    slot = first;
  }
  ENGINE_ASSERT(!g_table[slot] && !Excluded(slot));
  if (g_phase == Phase::Compacting && slot > g_compactHigh) {
    g_madeAboveLow = std::min(g_madeAboveLow, slot);
    g_madeAboveHigh = std::max(g_madeAboveHigh, slot);
  }
  g_table[slot] = object;
  SetOccupied(slot);
  ++g_live;
  g_hint = slot;
  return slot;
}

void GC_RegisterObject(ZqrObjectBase* object) {
  ++g_registered;
  object->m_gcSlot = GC_AllocSlot(object);
  object->m_generation = GC_GetAllocGeneration();
  ++g_generationObjects[object->m_generation];
  NoteSlotGeneration(object->m_gcSlot, object->m_generation);
  WidenRange(object->m_generation, object->m_gcSlot);
  WidenNewRange(object->m_generation, object->m_gcSlot);
  if (object->m_kind == OBJECT_KIND_WEAKREF && dynamic_cast<CWeakRef*>(object)) {
    if (!g_weakRefs) g_weakRefs = new OpenHashMap(HashMapKeys::Pointer, 16);
    g_weakRefs->Insert(GC_ObjectKey(object), object);
  }
}

void GC_ReleaseSlot(ZqrObjectBase* object) {
  const int32_t slot = object->m_gcSlot;
  if (slot < 0) return;
  ENGINE_ASSERT(slot < g_tableLength && g_table[slot] == object);
  if (object->m_kind == OBJECT_KIND_WEAKREF && g_weakRefs) g_weakRefs->Remove(GC_ObjectKey(object));
  if (slot < g_tableLength && g_table[slot] == object) {
    g_table[slot] = nullptr;
    ClearOccupied(slot);
    if (!Excluded(slot)) {
      AddFreeSlot(&g_freeRanges, slot);
    } else if (g_phase != Phase::Compacting) {
      AddFreeSlot(&g_heldFree, slot);
    }
    --g_live;
    --g_generationObjects[object->m_generation];
    if (slot < g_hint) g_hint = slot;
  }
  object->m_gcSlot = -1;
}

int32_t GC_GetAllocGeneration() { return g_loading ? GC_GENERATIONS - 1 : 0; }
void GC_SetLoadingGameData(bool loading) { g_loading = loading; }

// ---------------------------------------------------------------------------
// Barrier, owner stack, mark queue

void GC_WriteBarrier(ZqrObjectBase* container, ZqrObjectBase* stored) {
  if (!g_enabled) return;
  if (!GC_OnMainThread()) {
    GC_DebugPrint("You are copying a struct/array to another struct/array or a data structure on a thread\n");
  }
  if (!container || !stored) return;
  if (g_phase == Phase::Compacting) {
    Settle(container);
    Settle(stored);
  } else if (g_reviving && Condemned(stored) && !Condemned(container)) {
    GC_MarkPush(stored, true);
  }
  bool pushed = false;
  auto incremental = [&]() {
    if (g_phase != Phase::Marking || g_barrierQuiet) return;
    const int32_t s = stored->m_gcSlot;
    const int32_t c = container->m_gcSlot;
    // A container older than the collected generation is never traversed by
    // this collection (its remembered-set entries were taken when it began),
    // so it counts as already marked.
    if (s >= g_rangeLow && s < g_rangeHigh && stored->m_markStamp < GCCollectionNumber &&
        stored->m_generation <= g_collectingGen &&
        (container->m_markStamp >= GCCollectionNumber || c < g_rangeLow || c >= g_rangeHigh ||
         container->m_generation > g_collectingGen)) {
      GC_MarkPush(stored, false);
      pushed = true;
    }
  };
  incremental();
  if (stored->m_generation < container->m_generation) {
    EnsureGenerations();
    GCGenerations[stored->m_generation].Remember(stored);
    if (!pushed) incremental();
    for (int32_t g = stored->m_generation + 1; g < container->m_generation && g < GC_GENERATIONS; ++g) {
      GCGenerations[g].Remember(container);
      container->m_flags |= OBJECT_FLAG_FILED_YOUNGER;
    }
  }
}

namespace {

// What the marking tests read from the collector's state. None of it changes
// while one container's values are marked, so a walk takes it once: read
// from the globals, the collection number would be loaded again after every
// stored mark stamp (the compiler must assume the two may alias).
struct CMarkContext {
  uint32_t collection = GCCollectionNumber;
  int32_t generationLimit = GCMarkGenerationLimit;
  bool capture = g_capture != nullptr;
};

// GC_MarkPush, inlined into the loops that mark (a call costs about as much
// as the test, which mostly finds the object queued or marked already).
[[gnu::always_inline]] inline void PushObject(ZqrObjectBase* object, bool forced, const CMarkContext& context) {
  if (!object) return;
  if (context.capture) {
    g_capture->push_back(object);
    return;
  }
  if (object->m_flags & OBJECT_FLAG_MARK_QUEUED) return;
  if (object->m_markStamp >= context.collection) return;
  if (!forced && object->m_generation > context.generationLimit) return;
  object->m_flags |= OBJECT_FLAG_MARK_QUEUED;
  g_markList.push_back({object, forced});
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
    default: break;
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

// A plain struct without a slot array whose members fit a map of this
// capacity: marking it costs about as much as queueing it.
constexpr uint32_t kInPlaceMapCapacity = 8;
[[gnu::always_inline]] inline bool MarkableInPlace(const ZqrObjectBase* o) {
  if (o->m_flags & OBJECT_FLAG_PLAIN_STRUCT) return true;
  return o->m_kind == OBJECT_KIND_STRUCT && !o->m_slots && (!o->m_map || o->m_map->Capacity() <= kInPlaceMapCapacity) &&
         typeid(*o) == typeid(ZqrObjectBase);
}

// How a value marked in place counts against the entry's allowance (see
// BeginInPlaceMarking). A lone value keeps the counts in the globals.
struct CGlobalInPlaceCount {
  [[gnu::always_inline]] bool Take() { return g_markedInPlace < g_inPlaceAllowance || ExtendInPlaceMarking(); }
  [[gnu::always_inline]] void Count() {
    ++g_markedInPlace;
    ++g_touched;
  }
  // Nothing to remember: every prototype is pushed (and the push finds it
  // queued or marked already when it has been).
  [[gnu::always_inline]] bool FreshPrototype(const ZqrObjectBase*) { return true; }
};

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

// A walk keeps them in registers and settles with the globals when it ends
// or reaches the allowance, and pushes a prototype once.
struct CWalkInPlaceCount : CPrototypeMemo {
  int64_t room = g_inPlaceAllowance - g_markedInPlace;
  int64_t marked = 0;

  [[gnu::always_inline]] bool Take() {
    if (room > 0) return true;
    Settle();
    if (!ExtendInPlaceMarking()) return false;
    room = g_inPlaceAllowance - g_markedInPlace;
    return true;
  }
  [[gnu::always_inline]] void Count() {
    --room;
    ++marked;
  }
  void Settle() {
    g_markedInPlace += marked;
    g_touched += static_cast<int32_t>(marked);
    marked = 0;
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

// The roots of the remembered-set snapshot, forced. A root is mostly a young
// struct that an old one once stored, and the set's order is its hash's,
// which scatters consecutive roots over the whole heap. So the roots are
// marked a window at a time, in order of the 2 MiB stretch of memory they
// lie in, each near the last: measured at 10^6 live structs, a root then
// costs a fifth to a quarter less to mark. (How the windows are made is
// below.)
// A root removed from the snapshot once gathered is passed over (and never
// read: it may be gone). A plain struct that MarkableInPlace accepts is
// marked as its forced entry would be (what it holds is queued), and counts
// one unit of the step's work like that entry; any other root is queued.
// Its first 64 bytes are fetched kFeedAhead entries before it is reached,
// and kFeedReachAhead entries before, its header having arrived, its bitmap
// word. A chunk that leaves something queued returns so that the list is
// marked first; a run of entries or buckets that marks nothing reads the
// clock as the mark loop would.
constexpr uint32_t kFeedAhead = 32;
constexpr uint32_t kFeedReachAhead = 8;
constexpr uint32_t kFeedWindow = 131072;
// Windows of at least this many roots are made on the helper thread (see
// RootWindow.h): marking the window before takes long enough (a quarter of
// a millisecond and more) for the helper to wake and finish first, and the
// collector's steps are spared a third of what a root costs them.
constexpr size_t kFeedAwayRoots = 16384;

// While a window is marked, the next is made: on the helper, or else on the
// collector a run after each chunk: its roots are gathered in bucket order
// (a bounded run of buckets, with no clock reading) until it holds twice as
// many (at most kFeedWindow), then they are put in region order, and it
// waits for its turn. What is left of that work is shared out evenly over
// the chunks the window being marked has left, with a quarter to spare: done
// in fixed large runs, it fell on the first steps of each window, which took
// twice as long as the others (1.5 to 2 ms of a 3 ms step at 10^6 live
// structs).
enum class FeedStage { Gathering, Ordering, Ordered, Away };
CollectorList<FeedEntry> g_feedWindow;  // being marked, in region order
size_t g_feedNext = 0;                  // its next entry
// The next window's build: one of two, so that a window the helper did not
// finish in time can be left to it while the collector makes the next one.
CRootWindowBuild g_feedBuilds[2];
CRootWindowBuild* g_feedBuild = &g_feedBuilds[0];
FeedStage g_feedStage = FeedStage::Gathering;
// Gathering reads the buckets in order: the window being marked came from
// the buckets from g_feedWindowFrom, the next one from g_feedNextFrom.
uint32_t g_feedWindowFrom = 0;
uint32_t g_feedNextFrom = 0;

void ClearFeedWindow() {
  RootWindow_Quiesce();
  g_feedWindow.clear();
  g_feedNext = 0;
  for (CRootWindowBuild& build : g_feedBuilds) build.Clear();
  g_feedBuild = &g_feedBuilds[0];
  g_feedStage = FeedStage::Gathering;
  g_feedWindowFrom = g_feedNextFrom = 0;
}

bool FeedPending(const ZqrObjectBase* object, uint32_t bucket) {
  if (bucket >= g_feedNextFrom) return true;
  if (bucket < g_feedWindowFrom) return false;
  // The window's order is by region, then bucket (the counting sort keeps
  // the gathered order within a region).
  auto before = [](const FeedEntry& e, std::pair<uint32_t, uint32_t> key) {
    return std::make_pair(FeedRegion(e.object), e.bucket) < key;
  };
  const auto found =
      std::lower_bound(g_feedWindow.begin(), g_feedWindow.end(), std::make_pair(FeedRegion(object), bucket), before);
  return found != g_feedWindow.end() && found->bucket == bucket &&
         static_cast<size_t>(found - g_feedWindow.begin()) >= g_feedNext;
}

// Gathers roots from the snapshot's next buckets into the next window until
// it has `roots` more or `buckets` buckets were read.
void GatherFeedRoots(const CRememberedSet& snapshot, size_t roots, size_t buckets) {
  g_snapshotCursor = g_feedBuild->Gather<false>(snapshot, g_snapshotCursor, roots, buckets);
}

void BeginFeedOrder() {
  g_feedBuild->BeginOrder();
  g_feedStage = FeedStage::Ordering;
}

// Puts up to `count` more gathered entries in their place.
void OrderFeedRoots(size_t count) {
  if (g_feedBuild->Order(count)) g_feedStage = FeedStage::Ordered;
}

// The window the helper was making, when it is ready; else the helper is
// left with it and the collector goes on in its other build, from where the
// helper began.
void CollectAwayWindow() {
  uint32_t cursor = 0;
  if (RootWindow_Done(&cursor)) {
    g_snapshotCursor = cursor;
    g_feedStage = FeedStage::Ordered;
    return;
  }
  RootWindow_Drop();
  g_feedBuild = g_feedBuild == &g_feedBuilds[0] ? &g_feedBuilds[1] : &g_feedBuilds[0];
  g_feedBuild->Clear();
  g_feedStage = FeedStage::Gathering;
}

// Moves the next window up, finishing what it still lacks.
void NextFeedWindow() {
  if (g_feedStage == FeedStage::Gathering) BeginFeedOrder();
  if (g_feedStage == FeedStage::Ordering) OrderFeedRoots(SIZE_MAX);
  std::swap(g_feedWindow, g_feedBuild->Ordered());
  g_feedBuild->Ordered().clear();
  g_feedNext = 0;
  g_feedStage = FeedStage::Gathering;
  g_feedWindowFrom = g_feedNextFrom;
  g_feedNextFrom = g_snapshotCursor;
}

// After a chunk, with `next` the window's next entry: a large next window is
// handed to the helper; else a run of gathering, or of ordering once the
// next window has twice the roots of this one (at most kFeedWindow) or the
// buckets are done. A run is the work left over the chunks left, and a
// quarter more, counted in buckets read: a root still to gather costs the
// snapshot's buckets per root (a sparse set is mostly empty buckets to
// pass), one to put in order kFeedOrderCost.
constexpr size_t kFeedOrderCost = 4;
void PrepareFeedWindow(const CRememberedSet& snapshot, size_t next) {
  if (g_feedStage == FeedStage::Ordered || g_feedStage == FeedStage::Away) return;
  const size_t target = std::clamp<size_t>(2 * g_feedWindow.size(), kSnapshotChunk, kFeedWindow);
  const size_t gathered = g_feedBuild->Gathered();
  if (g_feedStage == FeedStage::Gathering && gathered == 0 && target >= kFeedAwayRoots &&
      g_snapshotCursor < snapshot.Capacity()) {
    // Room first: the helper allocates nothing.
    g_feedBuild->Reserve(target);
    if (RootWindow_Start(g_feedBuild, &snapshot, g_snapshotCursor, target)) {
      g_feedStage = FeedStage::Away;
      return;
    }
  }
  const size_t perRoot = snapshot.Capacity() / std::max<uint32_t>(snapshot.Count(), 1) + 1;
  const size_t toGather = g_feedStage == FeedStage::Gathering && target > gathered ? target - gathered : 0;
  const size_t toOrder = g_feedStage == FeedStage::Ordering ? g_feedBuild->LeftToOrder() : target;
  const size_t left = toGather * perRoot + toOrder * kFeedOrderCost;
  const size_t chunksLeft = (g_feedWindow.size() - next) / kSnapshotChunk + 1;
  const size_t run = std::max<size_t>(kSnapshotChunk * kFeedOrderCost, (left + left / 4) / chunksLeft + 1);
  if (g_feedStage == FeedStage::Ordering) {
    OrderFeedRoots(run / kFeedOrderCost);
    return;
  }
  if (toGather > 0) GatherFeedRoots(snapshot, toGather, run);
  if (g_feedBuild->Gathered() >= target || g_snapshotCursor >= snapshot.Capacity()) BeginFeedOrder();
}

// A walk over the snapshot's roots counts what it marks, settling with the
// globals when it ends, and pushes a prototype once.
struct CRootInPlaceCount : CPrototypeMemo {
  int32_t marked = 0;
  [[gnu::always_inline]] void Count() { ++marked; }
};

// A window's root that was removed from the snapshot after it was gathered.
// (A removed root's memory may hold a new object by now, but never one of
// the snapshot's: those all lived when it was taken.)
[[gnu::always_inline]] inline bool RemovedRoot(const ZqrObjectBase* o) {
  return g_snapshotRemoved != nullptr && g_snapshotRemoved->Contains(o);
}

Feed FeedSnapshot(uint32_t* bitmap, int32_t words, int64_t* processed, bool timed, int32_t minimum) {
  if (!g_snapshot) return Feed::Exhausted;
  // The walk's state stays in locals: the stores marking makes would
  // otherwise make the compiler read the globals again after each.
  const CRememberedSet& snapshot = *g_snapshot;
  const CMarkContext context;
  CRootInPlaceCount count;
  size_t next = g_feedNext;
  int64_t work = *processed;
  auto finish = [&](Feed fed) {
    g_feedNext = next;
    *processed = work;
    g_touched += count.marked;
    return fed;
  };
  // Entries or buckets passed without marking: the clock is read each
  // kSnapshotScanPerCheck of them.
  auto passedDeadline = [&](uint32_t passed) {
    const int64_t scanned = g_snapshotScanned;
    g_snapshotScanned += passed;
    return timed && work >= minimum && scanned / kSnapshotScanPerCheck != g_snapshotScanned / kSnapshotScanPerCheck &&
           NowMicros() > g_deadline;
  };
  for (;;) {
    if (next == g_feedWindow.size()) {
      if (g_feedStage == FeedStage::Away) CollectAwayWindow();
      if (g_feedStage == FeedStage::Gathering && g_feedBuild->Gathered() == 0) {
        const uint32_t from = g_snapshotCursor;
        if (from >= snapshot.Capacity()) return finish(Feed::Exhausted);
        GatherFeedRoots(snapshot, kSnapshotChunk, kFeedGatherBuckets);
        if (g_feedBuild->Gathered() == 0) {
          if (passedDeadline(g_snapshotCursor - from)) return finish(Feed::OutOfTime);
          continue;
        }
      }
      NextFeedWindow();
      next = 0;
      continue;
    }
    const FeedEntry* window = g_feedWindow.data();
    const size_t size = g_feedWindow.size();
    const size_t queued = g_markList.size();
    const size_t end = size - next > kSnapshotChunk ? next + kSnapshotChunk : size;
    for (; next < end; ++next) {
      if (next + kFeedAhead < size) PrefetchHeaderLine(window[next + kFeedAhead].object);
      if (next + kFeedReachAhead < size) {
        // Read only while it is still a root: a removed one may be gone.
        const ZqrObjectBase* ahead = window[next + kFeedReachAhead].object;
        if (!RemovedRoot(ahead)) {
          PrefetchBitmapWord(ahead, bitmap, words);
          PrefetchStartUnlessPlain(ahead);
        }
      }
      ZqrObjectBase* o = window[next].object;
      if (RemovedRoot(o)) continue;
      if (context.capture || (o->m_flags & OBJECT_FLAG_MARK_QUEUED) || o->m_markStamp >= context.collection ||
          !MarkableInPlace(o)) {
        PushObject(o, true, context);
        continue;
      }
      MarkStructInPlace(o, bitmap, words, context, count);
      const int64_t before = work++;
      if (timed && work >= minimum && work / kTimeCheckInterval != before / kTimeCheckInterval &&
          NowMicros() > g_deadline) {
        ++next;
        return finish(Feed::OutOfTime);
      }
    }
    PrepareFeedWindow(snapshot, next);
    if (g_markList.size() > queued) return finish(Feed::Queued);
    if (passedDeadline(kSnapshotChunk)) return finish(Feed::OutOfTime);
  }
}

// RValue_MarkRefsInPlace for a value holding `object` (not null).
template <class Count>
[[gnu::always_inline]] inline void MarkHeldInPlace(ZqrObjectBase* object, uint32_t* bitmap, int32_t bitmapWords,
                                                   const CMarkContext& context, Count& count) {
  if (context.capture || !count.Take() || (object->m_flags & OBJECT_FLAG_MARK_QUEUED) ||
      object->m_markStamp >= context.collection || object->m_generation > context.generationLimit ||
      !MarkableInPlace(object)) {
    PushObject(object, false, context);
    return;
  }
  MarkStructInPlace(object, bitmap, bitmapWords, context, count);
}

// The object a value holds that marking would look at, else null.
[[gnu::always_inline]] inline ZqrObjectBase* HeldObject(const RValue* v) {
  const uint32_t kind = RValue_Kind(v);
  return kind == VALUE_OBJECT || kind == VALUE_ACCESSOR ? v->obj : nullptr;
}

template <class Count>
[[gnu::always_inline]] inline void MarkRefInPlace(const RValue* value, uint32_t* bitmap, int32_t bitmapWords,
                                                  const CMarkContext& context, Count& count) {
  if (RValue_Kind(value) == VALUE_ARRAY) {
    if (value->arr && value->arr->holder) PushObject(value->arr->holder, false, context);
    return;
  }
  if (ZqrObjectBase* object = HeldObject(value)) MarkHeldInPlace(object, bitmap, bitmapWords, context, count);
}

}  // namespace

void GC_MarkPush(ZqrObjectBase* object, bool forced) { PushObject(object, forced); }

void RValue_MarkRefs(const RValue* value, ZqrObjectBase* /*parent*/) { PushHeld(value, CMarkContext{}); }

void RValue_MarkRefsInPlace(const RValue* value, uint32_t* bitmap, int32_t bitmapWords) {
  CGlobalInPlaceCount count;
  MarkRefInPlace(value, bitmap, bitmapWords, CMarkContext{}, count);
}

namespace {

// Marks a walk's values in place, in the order given, exactly as
// RValue_MarkRefsInPlace would one by one, while fetching what later values
// will read: a value enters the window with its cell fetched; kObjectStage
// values later the object it holds (its header and first member) is fetched
// and noted; kHeaderStage values later that header tells which bitmap word
// and which further members marking will touch, and those are fetched;
// kMarkStage values after it entered the value is marked. The misses of a
// few dozen values so overlap instead of each stalling the walk, without
// ever asking for more lines than marking reads.
class CMarkStream {
 public:
  CMarkStream(uint32_t* bitmap, int32_t bitmapWords) : m_bitmap(bitmap), m_words(bitmapWords) {}
  CMarkStream(const CMarkStream&) = delete;
  CMarkStream& operator=(const CMarkStream&) = delete;

  [[gnu::always_inline]] void Add(const RValue* value) {
    __builtin_prefetch(value);
    const uint32_t n = m_added++;
    m_cells[n & kMask] = value;
    if (n >= kMarkStage) {
      // Every stage has a value: no bounds to test.
      FetchObject(n - kObjectStage);
      FetchReach(m_objects[(n - kHeaderStage) & kMask]);
      Mark(n - kMarkStage);
    } else {
      Advance(n);
    }
  }
  // Marks the values still in the window.
  [[gnu::always_inline]] void Finish() {
    for (uint32_t n = m_added; n < m_added + kMarkStage; ++n) Advance(n);
    m_count.Settle();
  }

 private:
  static constexpr uint32_t kObjectStage = 12;
  static constexpr uint32_t kHeaderStage = 30;
  static constexpr uint32_t kMarkStage = 34;
  static constexpr uint32_t kWindow = 64;
  static constexpr uint32_t kMask = kWindow - 1;
  static_assert(kMarkStage < kWindow && (kWindow & kMask) == 0);

  // Runs the stages due when value n (which may lie past the last one) is
  // the newest in the window.
  // (Always inlined, like the stages: the compiler takes a call to a
  // function that only prefetches for one without effects, and drops it.)
  [[gnu::always_inline]] void Advance(uint32_t n) {
    if (n >= kObjectStage && n - kObjectStage < m_added) FetchObject(n - kObjectStage);
    if (n >= kHeaderStage && n - kHeaderStage < m_added) FetchReach(m_objects[(n - kHeaderStage) & kMask]);
    if (n >= kMarkStage && n - kMarkStage < m_added) Mark(n - kMarkStage);
  }

  // Notes the object value i holds, and fetches the line of its header.
  [[gnu::always_inline]] void FetchObject(uint32_t i) {
    ZqrObjectBase* o = HeldObject(m_cells[i & kMask]);
    m_objects[i & kMask] = o;
    if (o) PrefetchHeaderLine(o);
  }

  // What marking the object in place reads beyond its header line: its
  // bitmap word, its further inline members, and the first 32 bytes of an
  // object without the plain-struct shape (its map, when it has one, is
  // read when it is marked).
  [[gnu::always_inline]] void FetchReach(const ZqrObjectBase* o) const {
    // Marked already, or older than the collection reaches: only queued
    // (and the queue test reads no more than the header).
    if (!o || o->m_markStamp >= m_context.collection || o->m_generation > m_context.generationLimit) return;
    PrefetchBitmapWord(o, m_bitmap, m_words);
    PrefetchStartUnlessPlain(o);
    if (o->m_inlineMask > 1) {
      const uint32_t last = 31u - static_cast<uint32_t>(__builtin_clz(o->m_inlineMask));
      __builtin_prefetch(&o->m_inline[last]);
    }
  }

  // Marks value i: its object as noted, or whatever else it holds.
  [[gnu::always_inline]] void Mark(uint32_t i) {
    if (ZqrObjectBase* o = m_objects[i & kMask]) {
      MarkHeldInPlace(o, m_bitmap, m_words, m_context, m_count);
    } else {
      MarkRefInPlace(m_cells[i & kMask], m_bitmap, m_words, m_context, m_count);
    }
  }

  const RValue* m_cells[kWindow];
  ZqrObjectBase* m_objects[kWindow];
  uint32_t m_added = 0;
  uint32_t* m_bitmap;
  int32_t m_words;
  const CMarkContext m_context;
  CWalkInPlaceCount m_count;
};

}  // namespace

void GC_MarkMembersInPlace(const OpenHashMap* map, uint32_t* bitmap, int32_t bitmapWords) {
  // Buckets are read in order, eight (three lines) at a time: fetched far
  // enough ahead that the cells they name can be asked for at once.
  constexpr uint32_t kBucketsAhead = 24;
  CMarkStream stream(bitmap, bitmapWords);
  const OpenHashMapBucket* buckets = &map->Bucket(0);
  const uint32_t capacity = map->Capacity();
  for (uint32_t group = 0; group < capacity; group += 8) {
    if (group + kBucketsAhead < capacity) {
      const char* ahead = reinterpret_cast<const char*>(&buckets[group + kBucketsAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(ahead + 128);
      __builtin_prefetch(ahead + 191);
    }
    const uint32_t end = capacity - group > 8 ? group + 8 : capacity;
    for (uint32_t b = group; b < end; ++b) {
      if (buckets[b].hash != 0) stream.Add(static_cast<const RValue*>(buckets[b].value));
    }
  }
  stream.Finish();
}

void GC_MarkValuesInPlace(const RValue* values, int32_t count, uint32_t* bitmap, int32_t bitmapWords) {
  CMarkStream stream(bitmap, bitmapWords);
  for (int32_t i = 0; i < count; ++i) stream.Add(&values[i]);
  stream.Finish();
}

namespace {

// ZqrObjectBase::GCMark (which calls it): the object's own mark, then what
// it holds, in the order of its fields.
bool MarkObjectFields(ZqrObjectBase* o, uint32_t* bitmap, int32_t bitmapWords) {
  if (!GCMarkForced && o->m_generation > GCMarkGenerationLimit) return false;
  GCMarkForced = false;
  if (o->m_markStamp >= GCCollectionNumber) return false;
  StampObject(o, bitmap, bitmapWords, GCCollectionNumber);
  ++g_touched;
  const CMarkContext context;
  if (o->m_prototype) PushObject(o->m_prototype, false, context);
  CGlobalInPlaceCount count;
  if (const OpenHashMap* map = o->m_map; !map) {
    for (uint32_t mask = o->m_inlineMask; mask != 0; mask &= mask - 1) {
      MarkRefInPlace(&o->m_inline[__builtin_ctz(mask)], bitmap, bitmapWords, context, count);
    }
  } else if (map->Capacity() <= kQueuedSmallMapCapacity) {
    // Bucket by bucket: from the queue its cells were fetched ahead (see
    // PrefetchQueued), and a stream would not get ahead of so few.
    for (uint32_t b = 0; b < map->Capacity(); ++b) {
      const OpenHashMapBucket& bucket = map->Bucket(b);
      if (bucket.hash != 0)
        MarkRefInPlace(static_cast<const RValue*>(bucket.value), bitmap, bitmapWords, context, count);
    }
  } else {
    GC_MarkMembersInPlace(map, bitmap, bitmapWords);
  }
  if (o->m_slots) GC_MarkValuesInPlace(o->m_slots, static_cast<int32_t>(o->m_slotCount), bitmap, bitmapWords);
  PushWeakRefs(o, context);
  return true;
}

}  // namespace

bool GC_MarkObject(ZqrObjectBase* object, uint32_t* bitmap, int32_t bitmapWords) {
  return MarkObjectFields(object, bitmap, bitmapWords);
}

void GC_MarkBit(uint32_t* bitmap, int32_t bitmapWords, int32_t slot) { MarkBit(bitmap, bitmapWords, slot); }

void GC_CountTouched() { ++g_touched; }

void GCOwnerStack_Push(ZqrObjectBase* container) {
  if (!g_enabled) return;
  g_ownerStack.push_back(container);
}
void GCOwnerStack_Pop(int32_t n) {
  if (n <= 0) return;
  const size_t drop = static_cast<size_t>(n) < g_ownerStack.size() ? static_cast<size_t>(n) : g_ownerStack.size();
  g_ownerStack.resize(g_ownerStack.size() - drop);
}
void GCOwnerStack_PopOne() { GCOwnerStack_Pop(1); }
ZqrObjectBase* GCOwnerStack_Top() { return g_ownerStack.empty() ? nullptr : g_ownerStack.back(); }
int32_t GCOwnerStack_Count() { return static_cast<int32_t>(g_ownerStack.size()); }

void GC_NoteDroppedReference(ZqrObjectBase* object) {
  if (!object) return;
  Settle(object);
  if (object->m_generation > g_droppedGen) g_droppedGen = object->m_generation;
}

// ---------------------------------------------------------------------------
// Collection step

void GC_RunCollection(int32_t generation, int32_t frame, bool nonIncremental) {
  if (!g_enabled || g_inStep || g_phase == Phase::Disposed) return;
  EnsureTable();
  EnsureGenerations();
  const bool beginning = g_phase == Phase::Idle;
  if (beginning && generation >= GC_GENERATIONS) return;
  const size_t words = (static_cast<size_t>(g_tableLength) + 31) / 32;
  if (beginning) {
    g_bitmap.assign(words, 0);
  } else if (g_bitmap.size() < words) {
    g_bitmap.resize(words, 0);
  }
  g_inStep = true;
  g_stepStart = NowMicros();
  g_deadline = g_stepStart + g_budget;
  g_timed = !nonIncremental;
  g_stepProcessed = 0;
  g_stepWork = 0;
  if (beginning) BeginCollection(generation);
  GCGeneration& rec = GCGenerations[g_collectingGen];

  // Minimum mark count: a smoothed share of the growth in live objects. The
  // objects freed since the previous step by this collector's own sweep are
  // counted back: a collection frees all at once in the step that ends its
  // marking, and its freeing, spread over later steps here, would otherwise
  // hold the growth at zero through them and shrink W for the next marking.
  int32_t minimum = 0;
  const int64_t swept = g_totalCollected - g_collectedAtStep;
  g_collectedAtStep = g_totalCollected;
  if (g_previousLive >= 0) {
    const int64_t change = static_cast<int64_t>(g_live) - g_previousLive + swept;
    const int32_t growth = change > 0 ? static_cast<int32_t>(change) : 0;
    g_minMarkAverage = static_cast<float>(growth) * kMinMarkFactor * kMinMarkSmoothing +
                       (1.0f - kMinMarkSmoothing) * g_minMarkAverage;
    minimum = static_cast<int32_t>(g_minMarkAverage);
  }
  g_previousLive = g_live;
  g_stepMinimum = minimum;
  // Only objects made while the collection runs are pace to keep: those made
  // before its first step are what it collects, and counting them would let
  // a collection whose marking ends in that step free everything at once.
  const int64_t made = beginning ? 0 : g_registered - g_registeredAtStep;
  g_registeredAtStep = g_registered;
  // (Beyond the least units an allocation, never more than an eighth of the
  // whole freeing a step: a collection that finds few dead does not free and
  // pack at once for that.)
  const int64_t eighth = (g_freeingEstimate + kLeastFreeingSteps - 1) / kLeastFreeingSteps;
  const int64_t owed = std::max(made * kFreeingUnitsPerAllocation,
                                g_freeingSteps > 0 ? std::min(made * g_freeingPerAllocation, eighth) : 0);
  g_freeingMinimum = owed > minimum ? owed : minimum;

  const bool marking = g_phase == Phase::Marking;
  RunPhases(nonIncremental, frame, minimum);
  const int64_t spent = NowMicros() - g_stepStart;
  if (marking && g_phase == Phase::Marking) g_markingTime += spent;
  if (marking) g_markingWork += g_stepProcessed;
  if (g_freeingSteps > 0) {
    // (A marking step adds its marking work to its own when it ends marking.)
    g_freeingDone += g_stepWork - (marking && g_phase != Phase::Marking ? g_stepProcessed : 0);
    // A step that only waited (for the collector thread, or a helper) takes
    // no place in the schedule.
    if (g_stepWork == 0 && g_freeingStepsDone > 0) --g_freeingStepsDone;
  }
  rec.traversalTime += spent;
  g_timed = false;
  g_inStep = false;
  AfterStep();
}

// ---------------------------------------------------------------------------
// Policy

void GC_Collect(int32_t requested) {
  g_completed = false;
  if (!g_enabled || g_inStep) return;
  const bool wasRequested = g_collectRequested;
  // Only gc_collect's request overrides automatic collection being off; the
  // final collection turns it on for its duration.
  if (!g_automatic && !wasRequested) return;
  bool nonIncremental = false;
  if (wasRequested || requested >= 0) {
    // Marking is abandoned; a collection that is already freeing is
    // completed first (its dead set is fixed and partly freed).
    FinishPending();
    g_completed = false;
    nonIncremental = true;
  }
  g_collectRequested = false;
  if (g_phase == Phase::Idle) {
    if (requested >= 0) {
      g_nextGen = requested < GC_GENERATIONS ? requested : GC_GENERATIONS - 1;
    } else if (g_escalate) {
      const int32_t dropped = g_droppedGen + 1 < 3 ? g_droppedGen + 1 : 3;
      if (dropped > g_nextGen) g_nextGen = dropped;
      g_droppedGen = -1;
    }
    EnsureGenerations();
    for (int32_t h = 0; h < g_nextGen; ++h) {
      CRememberedSet* set = GCGenerations[h].remembered;
      if (!ShrinkWanted(set)) continue;
      if (nonIncremental) {
        set->Rebuild(ShrunkCapacity(set));
      } else {
        g_shrinkQueue |= 1u << h;
      }
    }
  }
  GC_RunCollection(g_nextGen, g_frame, nonIncremental);
  if (g_phase == Phase::Disposed) {
    g_lastGen = g_nextGen;
    g_phase = Phase::Idle;
    ++g_frame;
    return;
  }
  if (g_phase != Phase::Idle) return;  // the collection resumes next frame
  const int32_t g = g_nextGen;
  g_lastGen = g;
  GCGeneration& rec = GCGenerations[g];
  const int32_t touched = rec.objectsTouched;
  const int32_t collected = rec.objectsCollected;
  const int64_t time = rec.traversalTime;
  bool escalate = false;
  if (touched <= 200 && time <= 500) {
    g_nextGen = 0;
  } else {
    const int32_t baseline = rec.baselineTouched - rec.baselineCollected;
    const double growth = baseline > 0 ? static_cast<double>(touched - collected) / baseline : 0.0;
    if (growth > 2.0) escalate = true;
    float& r = rec.collectionRatio;
    bool ratioRule = false;
    if (g < 3 && touched > 0) {
      if (r == 0.0f) {
        escalate = true;
      } else {
        const double share = static_cast<double>(collected) / touched;
        if (share < 4.0 && share / r < 0.5) {
          escalate = true;
          ratioRule = true;
          r *= 1.1f;
        }
      }
    }
    if (r > 0.0f && !ratioRule) r *= 1.1f;
    if ((g == 1 || g == 2) && GCGenerations[g - 1].traversalTime > 0 &&
        static_cast<double>(time) / static_cast<double>(GCGenerations[g - 1].traversalTime) > 2.0) {
      escalate = true;
    }
    if (escalate) {
      g_nextGen = g + 1;
      if (g_nextGen >= GC_GENERATIONS - 1) {
        g_nextGen = 3;
        GCGenerations[3].baselineTouched = GCGenerations[3].objectsTouched;
      }
    } else {
      g_nextGen = 0;
    }
  }
  ++g_frame;
}

void GC_RequestCollection() {
  g_collectRequested = true;
  g_nextGen = 3;
}

namespace {
void FinalCollectNow() {
  const bool automatic = g_automatic;
  g_automatic = true;
  GC_Collect(GC_GENERATIONS - 1);
  GCThread_WaitAndFlush();
  g_automatic = automatic;
}
}  // namespace

void GC_FinalCollect() {
  if (!g_enabled || g_headless) return;
  FinalCollectNow();
}

void GC_ReleaseGlobals() {
  GCThread_WaitAndFlush();
  ObjectBase_ReleaseParkedValues();
  if (GlobalStruct) RemoveFromAllRemembered(GlobalStruct);
  GlobalStruct = nullptr;
  GlobalObjectContainer = nullptr;
  ObjectPrototype = nullptr;
  MethodPrototype = nullptr;
  StructPrototype = nullptr;
  g_pins.clear();
}

void GC_Reset() {
  if (g_phase != Phase::Idle && !g_inStep) {
    // Whatever was begun is ended first, even with the collector off.
    const bool enabled = g_enabled;
    g_enabled = true;
    FinishPending();
    g_enabled = enabled;
  }
  GCThread_WaitAndFlush();
  g_phase = Phase::Idle;
  g_completed = false;
  g_nextGen = 0;
  g_frame = 0;
  for (GCGeneration& rec : GCGenerations) {
    rec.rootCount = 0;
    if (rec.remembered) {
      for (uint32_t i = 0; i < rec.remembered->Capacity(); ++i) {
        if (ZqrObjectBase* o = rec.remembered->At(i))
          o->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_FILED_YOUNGER);
      }
      delete rec.remembered;
    }
    rec.remembered = new CRememberedSet(16);
    rec.lowestSlot = INT32_MAX;
    rec.highestSlot = -1;
    rec.lastFrame = -1;
    rec.baselineTouched = rec.baselineCollected = 0;
    rec.objectsTouched = rec.objectsCollected = 0;
    rec.collectionRatio = 4096.0f;
    rec.traversalTime = 0;
  }
  // Objects still registered keep their generation's slot range and count.
  std::fill(std::begin(g_generationObjects), std::end(g_generationObjects), 0);
  for (int32_t s = 0; s < g_tableLength; ++s) {
    if (!g_table[s]) continue;
    WidenRange(g_table[s]->m_generation, s);
    ++g_generationObjects[g_table[s]->m_generation];
  }
  g_droppedGen = -1;
  g_previousLive = -1;
  g_minMarkAverage = 0.0f;
  g_registeredAtStep = g_registered;
  // With nothing registered the table starts over as in a fresh process:
  // the length a previous run grew it to would otherwise decide when the
  // next one's first growth comes and how long its collected ranges are.
  if (g_live == 0 && g_table) {
    std::free(g_table);
    g_table = nullptr;
    g_tableLength = 0;
    g_hint = 0;
    g_occupied.clear();
    g_slotGeneration.clear();
    g_promotedEarly.clear();
    g_freeRanges.clear();
    g_heldFree.clear();
    g_bitmap.clear();
  }
}

void GC_Shutdown() {
  // A collection under way is completed while the globals still hold what
  // they refer to: released, they are filed in no remembered set.
  if (g_enabled) FinishPending();
  GC_ReleaseGlobals();
  // Unlike GC_FinalCollect, collects even when headless: nothing may be
  // left behind at exit.
  if (g_enabled) FinalCollectNow();
  GCThread_Drain();
  GCThread_Stop();
  ZqrObjectBase_FreePooled();
  GC_Reset();
}

// ---------------------------------------------------------------------------
// Settings and statistics

bool GC_IsEnabled() { return g_enabled; }
void GC_SetEnabled(bool enabled) { g_enabled = enabled; }
bool GC_IsAutomatic() { return g_automatic; }
void GC_SetAutomatic(bool automatic) { g_automatic = automatic; }
void GC_SetHeadless(bool headless) {
  g_headless = headless;
  if (headless) g_automatic = false;
}
bool GC_IsHeadless() { return g_headless; }
bool GC_GetThreadSetting() { return g_threadSetting; }
void GC_SetThreadSetting(bool on) { g_threadSetting = on; }
bool GC_ThreadFlag() { return g_threadFlag; }
void GC_SetStepValidation(bool on) { g_stepValidation = on; }
bool GC_StepValidation() { return g_stepValidation; }
int64_t GC_GetTargetFrameTime() { return g_budget; }
void GC_SetTargetFrameTime(int64_t microseconds) { g_budget = microseconds < 0 ? 0 : microseconds; }

namespace {
// ENGINE_GC_TORTURE=0/1, read once: -1 when unset.
int TortureFromEnvironment() {
  static const int value = [] {
    const char* env = std::getenv("ENGINE_GC_TORTURE");
    if (!env || !env[0]) return -1;
    return env[0] == '0' ? 0 : 1;
  }();
  return value;
}
}  // namespace

// ENGINE_GC_TORTURE=1 wins over GC_SetTorture, so that a whole test binary
// can run with a collection at every safe point whatever its fixtures ask;
// =0 only turns the default off.
void GC_SetTorture(bool on) { g_torture = on ? 1 : 0; }
size_t GC_SetClearAsideBytes(size_t bytes) { return std::exchange(g_clearAsideBytes, bytes); }
bool GC_IsTorture() {
  const int environment = TortureFromEnvironment();
  if (environment == 1) return true;
  if (g_torture < 0) {
#if defined(ENGINE_VALIDATE)
    g_torture = environment == 0 ? 0 : 1;
#else
    g_torture = 0;
#endif
  }
  return g_torture == 1;
}

void GC_SafePoint() {
  if (!GC_IsTorture() || !g_enabled || g_inStep) return;
  const uint32_t n = ++g_safePoints;
  int32_t generation;
  if (n % 16 == 0) {
    generation = GC_GENERATIONS - 1;
  } else {
    generation = __builtin_ctz(n);
    if (generation > 3) generation = 3;
  }
  // A safe point collects even where automatic collection is off.
  const bool automatic = g_automatic;
  g_automatic = true;
  GC_Collect(generation);
  g_automatic = automatic;
}

int32_t GC_ValidationFailures() { return g_validationFailures; }
int32_t GC_LiveCount() { return g_live; }
int32_t GC_TableLength() { return g_tableLength; }
ZqrObjectBase* GC_TableEntry(int32_t slot) {
  return (slot >= 0 && slot < g_tableLength) ? g_table[slot] : nullptr;
}
int32_t GC_SlotGeneration(int32_t slot) {
  return (slot >= 0 && slot < g_tableLength) ? g_slotGeneration[static_cast<size_t>(slot)] : -1;
}
int32_t GC_Frame() { return g_frame; }
int32_t GC_LastGeneration() { return g_lastGen; }
bool GC_CompletedThisFrame() { return g_completed; }
int64_t GC_TotalCollected() { return g_totalCollected; }
bool GC_IsMarking() { return g_phase == Phase::Marking; }
bool GC_InProgress() { return g_phase != Phase::Idle; }
bool GC_IsSweeping() { return FreeingPhase(); }
bool GC_IsCompacting() { return g_phase == Phase::Compacting; }
bool GC_IsCondemned(const ZqrObjectBase* object) { return Condemned(object); }
int32_t GC_EffectiveGeneration(const ZqrObjectBase* object) {
  return object->m_generation + (PendingPromotion(object) ? 1 : 0);
}
int32_t GC_CollectingGeneration() { return g_phase == Phase::Marking ? g_collectingGen : -1; }
void GC_CollectedRange(int32_t* low, int32_t* high) {
  *low = g_phase == Phase::Marking ? g_rangeLow : 0;
  *high = g_phase == Phase::Marking ? g_rangeHigh : 0;
}
int32_t GC_MarkListLength() {
  int32_t n = 0;
  for (size_t i = g_resume; i < g_markList.size(); ++i) {
    if (g_markList[i].object) ++n;
  }
  return n;
}
int32_t GC_LastStepProcessed() { return g_stepProcessed; }
int32_t GC_MinimumMarkCount() { return g_stepMinimum; }
int32_t GC_NextGeneration() { return g_nextGen; }

void GC_GetStats(GCStats* stats) {
  const GCGeneration& rec = GCGenerations[g_lastGen];
  stats->objectsTouched = g_completed ? rec.objectsTouched : 0;
  stats->objectsCollected = g_completed ? rec.objectsCollected : 0;
  stats->traversalTime = g_completed ? rec.traversalTime : 0;
  stats->collectionTime = GCThread_CollectionTime();
  stats->gcFrame = g_frame;
  stats->generationCollected = g_lastGen;
  stats->numGenerations = GC_GENERATIONS;
}

void GC_EnumerateReferences(ZqrObjectBase* object, std::vector<ZqrObjectBase*>* out) {
  const uint32_t stamp = object->m_markStamp;
  const int32_t flags = object->m_flags;
  const int32_t touched = g_touched;
  const bool forced = GCMarkForced;
  object->m_markStamp = 0;
  GCMarkForced = true;
  g_capture = out;
  uint32_t noBitmap = 0;
  object->GCMark(&noBitmap, 0);
  g_capture = nullptr;
  GCMarkForced = forced;
  object->m_markStamp = stamp;
  object->m_flags = flags;
  g_touched = touched;
}
