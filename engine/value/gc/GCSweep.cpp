// Freeing: the "@@Dispose@@" pass, the "dispose" methods of the dead, the
// sweep of the collected range (released here or handed to the collector
// thread) and the dead arrays.
// Invariant: once marking has ended the dead set is fixed (what a "dispose"
// method revives is marked before anything is freed), weak references to
// the dead were cleared in the step that ended marking, and an object is
// freed only when it lies in the collected range, is of a collected
// generation and is unmarked.
#include "engine/value/GC.h"

#include <exception>
#include <typeinfo>

#include "engine/value/GCHolders.h"
#include "engine/value/GCThread.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/RValue.h"
#include "engine/value/RememberedSet.h"
#include "engine/value/VariableNames.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

// A dispose method's call counts as this much work beyond its object: a
// script call costs about as much as marking a quarter interval of objects.
constexpr int64_t kDisposeCallUnits = kTimeCheckInterval / 4;

// Units of work for releasing an object: 1, or its member / item count when
// that is large.
int64_t ReleaseWeight(ZqrObjectBase* o) { return LargeSize(o); }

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

// Calls visit(o) for each unmarked object of a collected generation in the
// collected range from slot *cursor on, a bitmap word at a time, adding the
// work it returns to the word's unit; false when the step ran out of time.
// The mark is read afresh before each call: an earlier one may have revived
// the object.
template <class Visit>
bool VisitUnmarkedCollected(int32_t* cursor, Visit visit) {
  while (*cursor < GC_State.rangeHigh) {
    const int32_t w = *cursor >> 5;
    const int32_t end = w * 32 + 32 < GC_State.rangeHigh ? w * 32 + 32 : GC_State.rangeHigh;
    int64_t work = 1;
    const uint32_t from = static_cast<uint32_t>(*cursor - w * 32);
    for (uint32_t left = UnmarkedCollected(w) & (~0u << from); left != 0; left &= left - 1) {
      const int32_t s = w * 32 + __builtin_ctz(left);
      if (Marked(s)) continue;
      ZqrObjectBase* o = GC_State.table[s];
      if (o && o->m_generation <= GC_State.collectingGen) work += visit(o);
    }
    *cursor = end;
    if (Spend(work)) return false;
  }
  return true;
}

}  // namespace
}  // namespace gc

namespace gc {

bool DisposePass() {
  if (GC_State.disposeId == kUnresolvedId) GC_State.disposeId = Variable_FindRuntimeId("@@Dispose@@");
  if (GC_State.disposeId < 0) return true;
  return VisitUnmarkedCollected(&GC_State.disposeCursor, [](ZqrObjectBase* o) -> int64_t {
    if (o->m_flags & OBJECT_FLAG_DISPOSED) return 0;
    RValue* method = o->FindDisposeMethod();
    if (!method || RValue_Kind(method) == VALUE_UNSET) return 1;
    GC_State.barrierQuiet = true;
    CallDispose(o, method);
    GC_State.barrierQuiet = false;
    o->m_flags |= OBJECT_FLAG_DISPOSED;
    GC_State.disposedAny = true;
    return 1 + kDisposeCallUnits;
  });
}

void ClearDeadWeakRefs() {
  if (!GC_State.weakRefs) return;
  for (uint32_t i = 0; i < GC_State.weakRefs->Capacity(); ++i) {
    const OpenHashMapBucket& b = GC_State.weakRefs->Bucket(i);
    if (b.hash == 0) continue;
    auto* ref = static_cast<CWeakRef*>(b.value);
    ZqrObjectBase* target = ref->m_target;
    if (target && Condemned(target)) {
      target->ZqrObjectBase::ClearWeakRefs();
      ref->m_target = nullptr;
    }
  }
}

}  // namespace gc

namespace gc {
namespace {

// A "dispose" method of a dead object that the sweep reclaims on the main
// thread is called before anything is freed, so that its lookup and its body
// meet only whole objects. A dead object it stores into a live one is
// revived, with everything it reaches.
void CallReclaimDispose(ZqrObjectBase* o, RValue* method) {
  GC_State.reviving = true;
  CallDispose(o, method);
  GC_State.reviving = false;
  // A dispose method that read a property of its dead object parked what it read.
  ObjectBase_PushParkedValues();
  if (GC_State.markList.empty()) return;
  const int32_t limit = GCMarkGenerationLimit;
  const int32_t processed = GC_State.stepProcessed;
  GCMarkGenerationLimit = GC_State.collectingGen;
  RunMarkLoop(GC_State.bitmap.data(), static_cast<int32_t>(GC_State.bitmap.size()), 0, false, 0, false);
  GCMarkGenerationLimit = limit;
  GC_State.stepProcessed = processed;
}

}  // namespace
}  // namespace gc

namespace gc {

bool FinalizeStep() {
  if (!GC_State.toThread && ObjectBase_Hooks.getPropertyByName && ObjectBase_Hooks.callValue) {
    const bool done = VisitUnmarkedCollected(&GC_State.cursor, [](ZqrObjectBase* o) -> int64_t {
      if (o->m_kind != OBJECT_KIND_STRUCT) return 0;
      RValue method;
      if (!ZqrObjectBase_FindReclaimDispose(o, &method)) return 1;
      CallReclaimDispose(o, &method);
      return 1 + kDisposeCallUnits;
    });
    if (!done) return false;
  }
  GC_State.phase = Phase::Sweeping;
  // Room for a held range per dead object up front (merged neighbours take
  // one), so that the list never moves its entries in the middle of a step.
  GC_State.heldFree.reserve(GC_State.heldFree.size() + static_cast<size_t>(GC_State.rangeHigh - GC_State.rangeLow) / 2 +
                            1);
  GC_State.cursor = GC_State.rangeLow >> 5;
  GC_State.liveAtSweep = GC_State.live;
  GC_State.visited = GC_State.marked = 0;
  if (GC_State.toThread) GCThread_BeginSweep();
  return true;
}

}  // namespace gc

namespace gc {
namespace {

// Dead plain objects the main-thread sweep releases a batch at a time: the
// objects were fetched ahead by the sweep (see PrefetchSweepWord); their
// maps, then the cells those hold, are fetched for the whole batch before
// the first is released, so that the misses of the batch overlap instead of
// following one another object by object. A release can delete an object
// it owns; one of the batch deleted so is no longer in its table slot and is
// skipped, as the sweep would have skipped its emptied slot.

bool StillPending(const PendingReclaim& p) { return GC_State.table[p.slot] == p.object; }

// Returns the work the batch adds beyond two units an object (large maps).
int64_t FlushReclaimBatch() {
  const int32_t n = GC_State.reclaimCount;
  for (int32_t i = 0; i < n; ++i) {
    const OpenHashMap* map = MapUnlessPlain(GC_State.reclaimBatch[i].object);
    if (!map) continue;
    for (size_t off = 0; off < sizeof(OpenHashMap); off += 64) {
      __builtin_prefetch(reinterpret_cast<const char*>(map) + off);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const OpenHashMap* map = MapUnlessPlain(GC_State.reclaimBatch[i].object);
    if (map && map->Capacity() <= 8) PrefetchMapCells(map);
  }
  int64_t extra = 0;
  for (int32_t i = 0; i < n; ++i) {
    const PendingReclaim& p = GC_State.reclaimBatch[i];
    if (!StillPending(p)) continue;
    const int64_t weight = ReleaseWeight(p.object);
    if (weight > 2) extra += weight - 2;
    ZqrObjectBase_ReclaimSwept(p.object);
  }
  GC_State.reclaimCount = 0;
  return extra;
}

// The sweep's removals from the remembered sets, a few objects behind: the
// sets lie anywhere in a large array, so each dead object's home buckets are
// fetched when it is swept and its entries removed a number of dead objects
// later, the misses of those in between overlapping. A set looks only at an
// object's address, so the removal may follow the object's release; it comes
// before the step ends, before any of those addresses can be handed out again.

void ForgetOldest() {
  const PendingForget& f = GC_State.forget[GC_State.forgetHead];
  for (int32_t g = f.low; g <= f.high; ++g) GCRoots_Remove(&GCGenerations[g], const_cast<ZqrObjectBase*>(f.object));
  GC_State.forgetHead = (GC_State.forgetHead + 1) % kForgetDepth;
  --GC_State.forgetCount;
}

void DrainForgets() {
  while (GC_State.forgetCount > 0) ForgetOldest();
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
  if (GC_State.forgetCount == kForgetDepth) ForgetOldest();
  GC_State.forget[(GC_State.forgetHead + GC_State.forgetCount) % kForgetDepth] = {o, low, high};
  ++GC_State.forgetCount;
}

void SweepOne(ZqrObjectBase* o, int32_t s, int64_t* work) {
  if (o->m_gcSlot != s) GC_DebugPrint("Entry in wrong slot - entry = %d, actual = %d\n", o->m_gcSlot, s);
  if (o->m_flags & OBJECT_FLAG_REMEMBERED) ForgetSwept(o);
  // A plain-shaped struct's class is known: nothing reads its first bytes
  // (the call through its table included).
  const bool plain = o->m_flags & OBJECT_FLAG_PLAIN_STRUCT;
  if (GC_State.toThread && (plain || GCThread_Accepts(o))) {
    if (plain) {
      o->ZqrObjectBase::ClearWeakRefs();
    } else {
      o->ClearWeakRefs();
    }
    GC_ReleaseSlot(o);
    GCThread_Hand(o);
    *work += 2;
  } else if (o->m_kind == OBJECT_KIND_ARRAY && typeid(*o) == typeid(GCArrayThing)) {
    GC_State.deadArrays.push_back(o);
    *work += 1;
  } else if (plain || typeid(*o) == typeid(ZqrObjectBase)) {
    // Releasing reads the object, its map and its cells: about two entries' worth.
    *work += 2;
    GC_State.reclaimBatch[GC_State.reclaimCount++] = {o, s};
    if (GC_State.reclaimCount == kReclaimBatch) *work += FlushReclaimBatch();
  } else {
    // Other classes delete themselves: the batch goes first, so that no
    // deletion meets an object still waiting in it.
    *work += FlushReclaimBatch() + ReleaseWeight(o);
    ZqrObjectBase_ReclaimSwept(o);
  }
  ++GC_State.collected;
  ++GC_State.totalCollected;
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
    if (const ZqrObjectBase* o = GC_State.table[w * 32 + __builtin_ctz(dead)]) Fetch(o);
  }
}

[[gnu::always_inline]] inline void PrefetchSweepWord(int32_t w, int32_t lastWord) {
  PrefetchDeadOfWord<PrefetchHeaderLine>(w, lastWord);
}

[[gnu::always_inline]] inline void PrefetchSweepStarts(int32_t w, int32_t lastWord) {
  PrefetchDeadOfWord<PrefetchStartUnlessPlain>(w, lastWord);
}

}  // namespace
}  // namespace gc

namespace gc {

bool SweepStep(bool nonIncremental) {
  if (GC_State.toThread && !GCThread_Running()) GC_State.toThread = false;
  if (GC_State.toThread) {
    // The thread reads the handed list while it releases a batch.
    if (!nonIncremental && GCThread_Busy()) return false;
    GCThread_WaitAndFlush();
  }
  const int32_t lastWord = GC_State.rangeHigh > GC_State.rangeLow ? (GC_State.rangeHigh - 1) >> 5 : -1;
  bool done = lastWord < 0;
  for (int32_t ahead = 0; ahead < kSweepFetchAhead && !done; ++ahead)
    PrefetchSweepWord(GC_State.cursor + ahead, lastWord);
  for (int32_t ahead = 0; ahead < kSweepStartAhead && !done; ++ahead)
    PrefetchSweepStarts(GC_State.cursor + ahead, lastWord);
  while (!done && GC_State.cursor <= lastWord) {
    const int32_t w = GC_State.cursor++;
    PrefetchSweepWord(w + kSweepFetchAhead, lastWord);
    PrefetchSweepStarts(w + kSweepStartAhead, lastWord);
    const uint32_t inRange = SweepWordMask(w);
    const uint32_t bits = GC_State.bitmap[static_cast<size_t>(w)];
    int64_t work = 1;
    if (inRange == ~0u && bits == ~0u) {
      GC_State.visited += 32;  // a word of survivors counts at once
      GC_State.marked += 32;
    } else {
      const uint32_t occupied = GC_State.occupied[static_cast<size_t>(w)];
      const uint32_t dead = UnmarkedCollected(w);
      const auto survivors = static_cast<int32_t>(__builtin_popcount(bits & inRange & occupied));
      // Older objects are passed over unread.
      GC_State.visited += static_cast<int32_t>(__builtin_popcount(inRange & occupied & ~dead));
      GC_State.marked += survivors;
      // (A release may still empty a slot of this word before its turn.)
      for (uint32_t left = dead; left != 0; left &= left - 1) {
        const int32_t s = w * 32 + __builtin_ctz(left);
        ZqrObjectBase* o = GC_State.table[s];
        if (!o) continue;
        ++GC_State.visited;
        if (o->m_generation > GC_State.collectingGen) continue;
        SweepOne(o, s, &work);
      }
    }
    if (GC_State.visited >= GC_State.liveAtSweep || GC_State.cursor > lastWord) {
      done = true;
    } else if (Spend(work)) {
      break;
    }
  }
  GC_State.stepWork += FlushReclaimBatch();
  DrainForgets();
  if (GC_State.toThread) GCThread_HandOver();
  if (!done) return false;
  GC_State.phase = Phase::DeadArrays;
  GC_State.deadArrayCursor = 0;
  GC_State.deadItemCursor = 0;
  return true;
}

bool DeadArraysStep() {
  while (GC_State.deadArrayCursor < GC_State.deadArrays.size()) {
    ZqrObjectBase* o = GC_State.deadArrays[GC_State.deadArrayCursor];
    CountedArray* array = o ? static_cast<GCArrayThing*>(o)->m_array : nullptr;
    if (array) {
      while (GC_State.deadItemCursor < array->length) {
        RValue* item = &array->items[GC_State.deadItemCursor++];
        RValue_Free(item);
        RValue_InitUndefined(item);
        if (Spend(1)) return false;
      }
      array->length = 0;
    }
    ++GC_State.deadArrayCursor;
    GC_State.deadItemCursor = 0;
    if (Spend(1)) return false;
  }
  while (!GC_State.deadArrays.empty()) {
    ZqrObjectBase* o = GC_State.deadArrays.back();
    GC_State.deadArrays.pop_back();
    if (o) ZqrObjectBase_ReclaimSwept(o);
    if (Spend(1)) return false;
  }
  GC_State.deadArrayCursor = 0;
  return true;
}

}  // namespace gc

bool GC_IsCondemned(const ZqrObjectBase* object) { return gc::Condemned(object); }
