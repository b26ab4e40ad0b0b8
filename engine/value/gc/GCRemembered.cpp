// Remembered sets and the write barrier. Generation k's set holds its
// objects that an older one refers to, and the older containers of
// generations above k that refer to younger ones (OBJECT_FLAG_FILED_YOUNGER).
// Invariant: every reference from an object of a higher generation into
// generations 0..g has gone through GC_WriteBarrier, which files it, so a
// collection of 0..g finds each one in generation g's set, its snapshot or
// the sources of a running merge (which lookups and removals treat as part
// of the set until they are moved).
#include "engine/value/GC.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <span>
#include <utility>

#include "engine/platform/Assert.h"
#include "engine/value/BackgroundClear.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RememberedSet.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

void RemoveFromFiledSets(ZqrObjectBase* o) {
  Settle(o);
  int32_t low, high;
  FiledGenerations(o, &low, &high);
  for (int32_t g = low; g <= high; ++g) GCRoots_Remove(&GCGenerations[g], o);
}

}  // namespace
}  // namespace gc

namespace gc {

void RemoveFromAllRemembered(ZqrObjectBase* o) {
  RemoveFromFiledSets(o);
  o->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_FILED_YOUNGER);
}

}  // namespace gc

namespace gc {
namespace {

// The snapshot's entries emptied by removals during marking go for good.
void DropRemovedFromSnapshot() {
  if (!GC_State.snapshotRemoved) return;
  for (uint32_t b = 0; b < GC_State.snapshotRemoved->Capacity(); ++b) {
    const ZqrObjectBase* o = GC_State.snapshotRemoved->At(b);
    if (!o) continue;
    const int64_t i = GC_State.snapshot->Find(o);
    if (i >= 0 && !GC_State.snapshot->At(static_cast<uint32_t>(i))) GC_State.snapshot->Remove(o);
  }
  delete GC_State.snapshotRemoved;
  GC_State.snapshotRemoved = nullptr;
}

// Sets put together over freeing or compacting steps (the remembered set
// after marking, the promoted sets after a sweep): the generation's set is
// the one the barrier files into, and the sources are moved into it a chunk
// of buckets at a time. Until then a source still counts as part of the set:
// lookups see it, and a removal only empties an entry's value (its buckets
// must not move under the cursor). When neither set has room for the union,
// a new set is made for it: its buckets are cleared over steps before it
// takes over, so that no step pays a whole rehash or a whole clearing.
// Room kept for what the barrier files while the sources are moved.
constexpr uint32_t kMergeSlackDivisor = 8;

// Buckets of a source scanned, and of a new set cleared, for a unit of work
// (a new set's pages are touched for the first time: the clearing costs
// their faults): about 200 and 100 bytes.
constexpr uint32_t kMergeScanPerUnit = 24;
constexpr uint32_t kMergeClearPerUnit = 12;

// A new set with at least this many bytes of buckets is cleared on the
// what the barrier files meanwhile.
uint64_t MergeRoom(uint64_t total) { return total + total / kMergeSlackDivisor; }

// A new set of `capacity` buckets (rounded up to a power of two), which are
// cleared before it takes over: by the merge over steps, or by the helper
// thread.
void BeginPendingSet(uint64_t capacity) {
  CRememberedSet* pending = new CRememberedSet(static_cast<uint32_t>(capacity), CRememberedSet::Uncleared{});
  GC_State.merge.pending = pending;
  GC_State.merge.cleared = 0;
  GC_State.merge.clearingAside = pending->BucketBytes() >= GC_State.clearAsideBytes &&
                                 BackgroundClear_Start(pending->BucketArray(), pending->BucketBytes());
  GC_State.merge.takenBack = false;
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
  if (!GC_State.merge.clearingAside || GC_State.merge.takenBack) return true;
  if (BackgroundClear_Done()) {
    GC_State.merge.cleared = pending->Capacity();
    GC_State.merge.clearingAside = false;
    return true;
  }
  if (GC_State.timed && live->Count() <= live->GrowThreshold()) return false;
  GC_State.merge.cleared = static_cast<uint32_t>(BackgroundClear_TakeBack() / sizeof(uintptr_t));
  GC_State.merge.takenBack = true;
  return true;
}

// Whether the helper's part of the new set's buckets is clear: a timed step
// goes on in a later one (false) while it is not; an untimed one waits.
bool HelperPartCleared() {
  if (!GC_State.merge.clearingAside) return true;
  if (!BackgroundClear_Done()) {
    if (GC_State.timed) return false;
    BackgroundClear_Finish();
  }
  GC_State.merge.clearingAside = false;
  return true;
}

// Generation g's set becomes the union of a and b (either may be the set it
// has now). The set kept is one that can take the union without growing
// (the larger when both can), so that only the other is moved; when neither
// can, a new set is made for it.
void BeginSetMerge(int32_t generation, CRememberedSet* a, CRememberedSet* b) {
  ENGINE_ASSERT(GC_State.merge.generation < 0);
  const uint64_t needed = MergeRoom(static_cast<uint64_t>(a->Count()) + b->Count());
  CRememberedSet* into = a->Count() >= b->Count() ? a : b;
  CRememberedSet* from = into == a ? b : a;
  if (needed > into->GrowThreshold() && needed <= from->GrowThreshold()) std::swap(into, from);
  GCGenerations[generation].remembered = into;
  if (from->Count() == 0) {
    delete from;
    return;
  }
  GC_State.merge = SetMerge{};
  GC_State.merge.generation = generation;
  GC_State.merge.sources[GC_State.merge.sourceCount++] = from;
  if (needed > into->GrowThreshold()) BeginPendingMergeSet(needed);
}

// The sources a running merge into generation g's set has still to move
// (none when no merge into it runs).
std::span<CRememberedSet* const> MergeSourcesOf(int32_t generation) {
  if (GC_State.merge.generation != generation) return {};
  return {GC_State.merge.sources + GC_State.merge.source, GC_State.merge.sources + GC_State.merge.sourceCount};
}

// A new set for the merge to fill when the generation's set is full (its
// next insertion would re-file every entry at once): room for what the set
// and the sources still to move hold. False when no further source can be
// taken (the set then grows as it is filled).
bool ReplaceFullMergeSet(const CRememberedSet* live) {
  if (GC_State.merge.sourceCount == kMergeSources) return false;
  uint64_t total = live->Count();
  for (const CRememberedSet* source : MergeSourcesOf(GC_State.merge.generation)) total += source->Count();
  BeginPendingMergeSet(MergeRoom(total));
  return true;
}

}  // namespace
}  // namespace gc

namespace gc {

bool SetMergeStep() {
  if (GC_State.merge.generation < 0) return true;
  CRememberedSet*& live = GCGenerations[GC_State.merge.generation].remembered;
  for (;;) {
    if (CRememberedSet* pending = GC_State.merge.pending) {
      if (!PendingSetClearedAside(pending, live)) return false;
      while (GC_State.merge.cleared < pending->Capacity()) {
        pending->ClearBuckets(GC_State.merge.cleared, kMergeClearPerUnit);
        GC_State.merge.cleared += kMergeClearPerUnit;
        if (Spend(1)) return false;
      }
      if (!HelperPartCleared()) return false;
      // The new set takes over; the one it replaces is moved in like the rest.
      GC_State.merge.sources[GC_State.merge.sourceCount++] = live;
      live = pending;
      GC_State.merge.pending = nullptr;
    }
    if (GC_State.merge.source == GC_State.merge.sourceCount) break;
    CRememberedSet*& from = GC_State.merge.sources[GC_State.merge.source];
    while (GC_State.merge.cursor < from->Capacity()) {
      if (live->Count() > live->GrowThreshold() && ReplaceFullMergeSet(live)) break;
      ZqrObjectBase* o = from->At(GC_State.merge.cursor++);
      int64_t work = GC_State.merge.cursor % kMergeScanPerUnit == 0 ? 1 : 0;
      if (o) {
        live->Insert(o);
        work += 1;
      }
      if (work > 0 && Spend(work)) return false;
    }
    if (GC_State.merge.pending) continue;
    delete from;
    from = nullptr;
    ++GC_State.merge.source;
    GC_State.merge.cursor = 0;
  }
  GC_State.merge = SetMerge{};
  return true;
}

void FinishSetMerge() {
  const bool timed = GC_State.timed;
  GC_State.timed = false;
  SetMergeStep();
  GC_State.timed = timed;
}

}  // namespace gc

namespace gc {
namespace {

// The remembered sets to shrink before a collection (see GC_Collect), one
// bit a generation. A timed collection does not rebuild them at once: such a
// set is one that sweeps emptied, tens of megabytes of buckets, and the pass
// over them paused a step for 15 ms. Each is replaced instead by a set of the
// shrunk capacity, which the marking steps fill from it after their marking
// (the merge that puts sets together: lookups and removals see the old set
// until it is moved). Marking's end completes what is left.
// Work a marking step spends on them beyond its marking: as much again as
// its least work, at least this.
constexpr int32_t kShrinkLeastWork = 1024;

// Starts the next queued shrink (a merge with no source until its new set
// takes over); false when none is left. The capacity follows the count the
// set has now, which the barrier may have raised since the collection began.
bool BeginNextShrink() {
  ENGINE_ASSERT(GC_State.merge.generation < 0);
  while (GC_State.shrinkQueue != 0) {
    const auto generation = static_cast<int32_t>(std::countr_zero(GC_State.shrinkQueue));
    GC_State.shrinkQueue &= GC_State.shrinkQueue - 1;
    const CRememberedSet* set = GCGenerations[generation].remembered;
    if (!ShrinkWanted(set)) continue;
    GC_State.merge = SetMerge{};
    GC_State.merge.generation = generation;
    BeginPendingSet(ShrunkCapacity(set));
    return true;
  }
  return false;
}

}  // namespace
}  // namespace gc

namespace gc {

void ShrinkStep() {
  if (GC_State.merge.generation < 0 && GC_State.shrinkQueue == 0) return;
  // Spend's least work for a marking step is W: raised for the shrinks.
  const int32_t least = GC_State.stepMinimum;
  const int64_t more = std::max<int64_t>(least, kShrinkLeastWork);
  GC_State.stepMinimum = static_cast<int32_t>(std::min<int64_t>(GC_State.stepWork + more, INT32_MAX));
  while (SetMergeStep() && BeginNextShrink()) {
  }
  GC_State.stepMinimum = least;
}

}  // namespace gc

namespace gc {
namespace {

// Completes the queued shrinks without a deadline.
void FinishShrinks() {
  do {
    FinishSetMerge();
  } while (BeginNextShrink());
}

}  // namespace
}  // namespace gc

namespace gc {

void BeginSnapshotMerge() {
  FinishShrinks();
  if (!GC_State.snapshot) return;
  // The helper first leaves the snapshot: its buckets move next.
  ClearFeedWindow();
  DropRemovedFromSnapshot();
  CRememberedSet* snapshot = GC_State.snapshot;
  GC_State.snapshot = nullptr;
  BeginSetMerge(GC_State.collectingGen, GCGenerations[GC_State.collectingGen].remembered, snapshot);
}

void MergeSnapshot() {
  BeginSnapshotMerge();
  FinishSetMerge();
}

void PromoteRememberedSets(int32_t generation) {
  if (generation < 2) return;
  CRememberedSet* below = GCGenerations[generation - 2].remembered;
  for (int32_t k = generation - 2; k >= 1; --k) GCGenerations[k].remembered = GCGenerations[k - 1].remembered;
  GCGenerations[0].remembered = new CRememberedSet(kSmallestSet);
  BeginSetMerge(generation - 1, GCGenerations[generation - 1].remembered, below);
}

}  // namespace gc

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
  gc::EnsureGenerations();
  object->m_flags |= OBJECT_FLAG_REMEMBERED;
  remembered->Insert(object);
}

namespace gc {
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
  if (GC_State.snapshot && generation == &GCGenerations[GC_State.collectingGen]) {
    const int64_t found = GC_State.snapshot->FindHeld(object);
    if (found >= 0) {
      GC_State.snapshot->EmptyAt(static_cast<uint32_t>(found));
      if (!GC_State.snapshotRemoved) GC_State.snapshotRemoved = new CRememberedSet(kSmallestSet);
      GC_State.snapshotRemoved->Insert(object);
    }
  }
}

}  // namespace
}  // namespace gc

void GCRoots_Remove(GCGeneration* generation, ZqrObjectBase* object) {
  if (!object || !generation->remembered) return;
  generation->remembered->Remove(object);
  if (GC_State.merge.generation >= 0 || GC_State.snapshot) gc::RemoveFromPendingSets(generation, object);
}

bool GC_IsRemembered(int32_t generation, const ZqrObjectBase* object) {
  if (generation < 0 || generation >= GC_GENERATIONS || !object) return false;
  const CRememberedSet* set = GCGenerations[generation].remembered;
  if (set && set->Find(object) >= 0) return true;
  for (const CRememberedSet* source : gc::MergeSourcesOf(generation)) {
    if (source->Contains(object)) return true;
  }
  if (GC_State.snapshot && generation == GC_State.collectingGen) return GC_State.snapshot->Contains(object);
  return false;
}

int64_t GC_RememberedBuckets(int32_t generation) {
  if (generation < 0 || generation >= GC_GENERATIONS || !GCGenerations[generation].remembered) return 0;
  int64_t buckets = GCGenerations[generation].remembered->Capacity();
  for (const CRememberedSet* source : gc::MergeSourcesOf(generation)) buckets += source->Capacity();
  return buckets;
}

void GC_ForEachRemembered(int32_t generation, void (*fn)(ZqrObjectBase* object, void* data), void* data) {
  if (generation < 0 || generation >= GC_GENERATIONS) return;
  const CRememberedSet* sets[2 + gc::kMergeSources] = {
      GCGenerations[generation].remembered, generation == GC_State.collectingGen ? GC_State.snapshot : nullptr};
  std::ranges::copy(gc::MergeSourcesOf(generation), sets + 2);
  for (const CRememberedSet* set : sets) {
    if (!set) continue;
    for (uint32_t i = 0; i < set->Capacity(); ++i) {
      if (ZqrObjectBase* o = set->At(i)) fn(o, data);
    }
  }
}

void GC_ForgetObject(ZqrObjectBase* object) {
  if (object) gc::RemoveFromFiledSets(object);
}

void GC_WriteBarrier(ZqrObjectBase* container, ZqrObjectBase* stored) {
  if (!GC_State.enabled) return;
  if (!gc::OnMainThread()) {
    GC_DebugPrint("You are copying a struct/array to another struct/array or a data structure on a thread\n");
  }
  if (!container || !stored) return;
  if (GC_State.phase == gc::Phase::Compacting) {
    gc::Settle(container);
    gc::Settle(stored);
  } else if (GC_State.reviving && gc::Condemned(stored) && !gc::Condemned(container)) {
    GC_MarkPush(stored, true);
  }
  bool pushed = false;
  auto incremental = [&]() {
    if (GC_State.phase != gc::Phase::Marking || GC_State.barrierQuiet) return;
    const int32_t s = stored->m_gcSlot;
    const int32_t c = container->m_gcSlot;
    // A container older than the collected generation is never traversed by
    // this collection (its remembered-set entries were taken when it began),
    // so it counts as already marked.
    if (s >= GC_State.rangeLow && s < GC_State.rangeHigh && stored->m_markStamp < GCCollectionNumber &&
        stored->m_generation <= GC_State.collectingGen &&
        (container->m_markStamp >= GCCollectionNumber || c < GC_State.rangeLow || c >= GC_State.rangeHigh ||
         container->m_generation > GC_State.collectingGen)) {
      GC_MarkPush(stored, false);
      pushed = true;
    }
  };
  incremental();
  if (stored->m_generation < container->m_generation) {
    gc::EnsureGenerations();
    GCGenerations[stored->m_generation].Remember(stored);
    if (!pushed) incremental();
    for (int32_t g = stored->m_generation + 1; g < container->m_generation && g < GC_GENERATIONS; ++g) {
      GCGenerations[g].Remember(container);
      container->m_flags |= OBJECT_FLAG_FILED_YOUNGER;
    }
  }
}

void GC_NoteDroppedReference(ZqrObjectBase* object) {
  if (!object) return;
  gc::Settle(object);
  if (object->m_generation > GC_State.droppedGen) GC_State.droppedGen = object->m_generation;
}

size_t GC_SetClearAsideBytes(size_t bytes) { return std::exchange(GC_State.clearAsideBytes, bytes); }
