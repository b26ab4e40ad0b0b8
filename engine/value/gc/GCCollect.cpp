// One collection step and the phases of a collection in their order (begin,
// mark, finalize, sweep, dead arrays, pack, complete), and the ends of a
// run (final collection, reset, shutdown).
// Invariant: a phase runs only once those before it are complete; a step
// out of time leaves the collection in the phase the next step resumes; only
// a marking may be abandoned, since nothing is freed before it ends.
#include "engine/value/GC.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/value/GCThread.h"
#include "engine/value/GCValidate.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RememberedSet.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

void AbortMarking() {
  GC_State.scanHolder = nullptr;
  for (const MarkEntry& e : GC_State.markList) {
    if (e.object) e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
  }
  GC_State.markList.clear();
  GC_State.resume = 0;
  MergeSnapshot();
  GC_State.phase = Phase::Idle;
  GCMarkGenerationLimit = GC_GENERATIONS;
  GC_State.rangeLow = GC_State.rangeHigh = 0;
  ReleaseHeldFree();
}

// Validation: every object of generation <= g that a full trace reaches must
// have been marked by this (possibly partial) collection. A miss means a
// reference from an older object bypassed the write barrier.
void ValidateAgainstFullTrace(int32_t generation) {
  const int32_t touched = GC_State.touched;
  const int32_t stepProcessed = GC_State.stepProcessed;
  ++GCCollectionNumber;
  const int32_t savedLimit = GCMarkGenerationLimit;
  GCMarkGenerationLimit = GC_GENERATIONS;
  std::vector<uint32_t> scratch(GC_State.bitmap.size(), 0);
  PushRemembered(GC_GENERATIONS - 1);
  GCGeneration& rec = GCGenerations[generation];
  for (uint32_t i = 0; i < rec.rootCount; ++i) GC_MarkPush(rec.roots[i], true);
  for (ZqrObjectBase* o : GC_State.ownerStack) {
    if (o) GC_MarkPush(o, true);
  }
  for (ZqrObjectBase* o : GC_State.pins) GC_MarkPush(o, true);
  RunMarkLoop(scratch.data(), static_cast<int32_t>(scratch.size()), 0, false, 0, false);
  GC_State.fullTraceTouched = GC_State.touched - touched;
  int32_t reported = 0;
  for (int32_t s = GC_State.rangeLow; s < GC_State.rangeHigh; ++s) {
    ZqrObjectBase* o = GC_State.table[s];
    if (!o || o->m_generation > generation) continue;
    const bool full = (scratch[static_cast<size_t>(s) >> 5] >> (s & 31)) & 1u;
    if (!full || Marked(s)) continue;
    ++GC_State.validationFailures;
    if (++reported <= 8) {
      GC_DebugPrint(
          "GC validation: object in slot %d (generation %d, kind %d) is reachable but was not marked "
          "by a collection of generation %d\n",
          s, o->m_generation, o->m_kind, generation);
    }
  }
  // Later collections compare against a higher number; stamps stay valid.
  GCMarkGenerationLimit = savedLimit;
  GC_State.touched = touched;
  GC_State.stepProcessed = stepProcessed;
}

// A full trace touches the whole heap and a partial collection only its
// young part and remembered set: the comparison runs once the partial
// collections since the last one have touched as many objects as that full
// trace did, so validation costs about what the collector itself does. Heaps
// as small as the collector's own tests hold, and every heap under torture
// asked for, are compared every time.
constexpr int64_t kAlwaysTracedObjects = 4096;

bool FullTraceDue() {
  GC_State.touchedSinceFullTrace += GC_State.touched;
  if (!TortureAsked() && GC_State.fullTraceTouched > kAlwaysTracedObjects &&
      GC_State.touchedSinceFullTrace < GC_State.fullTraceTouched) {
    return false;
  }
  GC_State.touchedSinceFullTrace = 0;
  return true;
}

bool ValidationOn() {
#if defined(ENGINE_VALIDATE)
  return true;
#else
  return GC_IsTorture();
#endif
}

void BeginCollection(int32_t generation) {
  ++GCCollectionNumber;
  GC_State.collectingGen = generation;
  GCGenerations[generation].traversalTime = 0;
  int32_t lo = INT32_MAX, hi = -1;
  for (int32_t h = 0; h <= generation; ++h) {
    if (GCGenerations[h].lowestSlot < lo) lo = GCGenerations[h].lowestSlot;
    if (GCGenerations[h].highestSlot > hi) hi = GCGenerations[h].highestSlot;
  }
  if (hi < 0) {
    GC_State.rangeLow = GC_State.rangeHigh = 0;
  } else {
    GC_State.rangeLow = lo;
    GC_State.rangeHigh = hi + 1 < GC_State.tableLength ? hi + 1 : GC_State.tableLength;
  }
  for (const MarkEntry& e : GC_State.markList) {
    if (e.object) e.object->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
  }
  GC_State.markList.clear();
  GC_State.phase = Phase::Marking;
  GC_State.touched = 0;
  GCMarkGenerationLimit = generation;
  GC_State.resume = 0;
  GC_State.threadChecked = false;
  GC_State.disposeId = kUnresolvedId;
  GC_State.disposeCursor = GC_State.rangeLow;
  GC_State.disposedAny = false;
  GC_State.markingSteps = 0;
  GC_State.markingTime = 0;
  GC_State.freeingShare = 0;
  GC_State.freeingSteps = 0;
  GC_State.freeingPerAllocation = kFreeingUnitsPerAllocation;
  GC_State.markingWork = 0;
  GC_State.registeredAtBegin = GC_State.registered;
  // The set's entries are roots of the whole collection; they are pushed as
  // marking goes, while the barrier files into a fresh set.
  GC_State.snapshot = GCGenerations[generation].remembered;
  GCGenerations[generation].remembered = new CRememberedSet(kSmallestSet);
  GC_State.snapshotCursor = 0;
  GC_State.snapshotScanned = 0;
  delete GC_State.snapshotRemoved;
  GC_State.snapshotRemoved = nullptr;
  ClearFeedWindow();
}

// Marking steps: the mark list fed from the remembered-set snapshot, then
// the wait for the collector thread and the "@@Dispose@@" pass. True when
// marking is over and the step goes on freeing (phase Finalizing).
bool StepMarking(bool nonIncremental, int32_t minimum) {
  const int32_t words = static_cast<int32_t>(GC_State.bitmap.size());
  if (!RunMarkLoop(GC_State.bitmap.data(), words, GC_State.resume, !nonIncremental, minimum, true)) return false;
  if (GC_State.freeingSteps == 0) ScheduleFreeing();
  // The collector thread may still be releasing the previous sweep: an
  // incremental step comes back next frame, anything else waits for it.
  if (!GC_State.threadChecked) {
    if (ThreadOn()) {
      if (!nonIncremental && GCThread_Busy()) return false;
      GCThread_WaitAndFlush();
    }
    GC_State.threadFlag = GC_State.threadSetting;
    GC_State.threadChecked = true;
  }
  if (!DisposePass()) return false;
  // Marking is over, in this very step: the dead set is what is unmarked now.
  // A collection that ends here (dispose methods ran) puts the remembered
  // set together at once; one that goes on freeing does so as it frees.
  if (GC_State.disposedAny) {
    MergeSnapshot();
  } else {
    BeginSnapshotMerge();
  }
  const int32_t generation = GC_State.collectingGen;
  if (ValidationOn() && generation < GC_GENERATIONS - 1 && FullTraceDue()) ValidateAgainstFullTrace(generation);
  GCMarkGenerationLimit = GC_GENERATIONS;
  if (GC_State.disposedAny) {
    // Dispose methods ran: nothing is freed (the next collection starts
    // afresh), and the collected range is free again.
    GC_State.phase = Phase::Disposed;
    GC_State.rangeLow = GC_State.rangeHigh = 0;
    ReleaseHeldFree();
    return false;
  }
  GC_State.phase = Phase::Finalizing;
  // The marking work of this step counts towards its minimum.
  GC_State.stepWork += GC_State.stepProcessed;
  GC_State.freeingShare = GC_State.budget;
  if (!nonIncremental) {
    const int64_t markingTime = GC_State.markingTime + (NowMicros() - GC_State.stepStart);
    const int64_t share = markingTime / (GC_State.markingSteps > 0 ? GC_State.markingSteps : 1);
    if (share > GC_State.freeingShare) GC_State.freeingShare = share;
  }
  ClearDeadWeakRefs();
  GC_State.toThread = ThreadOn() && !nonIncremental;
  GC_State.cursor = GC_State.rangeLow;
  GC_State.collected = 0;
  return true;
}

// Statistics of generation g's record once its collection is complete.
void CompleteCollection(int32_t frame) {
  const int32_t generation = GC_State.collectingGen;
  GCGeneration& rec = GCGenerations[generation];
  const int32_t collected = GC_State.collected;
  if (rec.lastFrame < 0) {
    rec.baselineTouched = GC_State.touched;
    rec.baselineCollected = collected;
  } else if (frame - rec.lastFrame > 1) {
    bool higherSince = false;
    for (int32_t h = generation + 1; h < GC_GENERATIONS; ++h) {
      if (GCGenerations[h].lastFrame > rec.lastFrame) higherSince = true;
    }
    if (higherSince) {
      rec.baselineTouched = GC_State.touched;
      rec.collectionRatio =
          GC_State.touched > 0 ? static_cast<float>(collected) / static_cast<float>(GC_State.touched) : kNoRatio;
    }
  }
  rec.lastFrame = frame;
  rec.objectsTouched = GC_State.touched;
  rec.objectsCollected = collected;
  GC_State.phase = Phase::Idle;
  GC_State.rangeLow = GC_State.rangeHigh = 0;
  GC_State.completed = true;
}

// Runs the collection on from its phase; true when it completed.
bool RunPhases(bool nonIncremental, int32_t frame, int32_t minimum) {
  if (GC_State.freeingSteps > 0) ++GC_State.freeingStepsDone;
  if (GC_State.phase == Phase::Marking) {
    ++GC_State.markingSteps;
    PushRoots(GC_State.collectingGen);
    if (!StepMarking(nonIncremental, minimum)) {
      if (GC_State.phase == Phase::Marking) ShrinkStep();
      return false;
    }
  }
  if (GC_State.phase == Phase::Finalizing && !SetMergeStep()) return false;
  if (GC_State.phase == Phase::Finalizing && !FinalizeStep()) return false;
  if (GC_State.phase == Phase::Sweeping && !SweepStep(nonIncremental)) return false;
  if (GC_State.phase == Phase::DeadArrays) {
    if (!DeadArraysStep()) return false;
    EndSweep();
  }
  // The promoted sets are put together before the packing goes on.
  if (GC_State.phase == Phase::Compacting && (!SetMergeStep() || !CompactStep())) return false;
  CompleteCollection(frame);
  return true;
}

// Checks the collector's invariants after a step when validation is on.
void AfterStep() {
  if (!GC_State.stepValidation) return;
  const int32_t violations = GCValidate_Check(nullptr);
  if (violations > 0) GC_State.validationFailures += violations;
}

}  // namespace
}  // namespace gc

namespace gc {

void FinishPending() {
  if (GC_State.phase == Phase::Idle) return;
  if (GC_State.phase == Phase::Marking) {
    AbortMarking();
    return;
  }
  if (GC_State.phase == Phase::Disposed) {
    GC_State.phase = Phase::Idle;
    return;
  }
  GC_RunCollection(GC_State.collectingGen, GC_State.frame, true);
}

}  // namespace gc

void GC_RunCollection(int32_t generation, int32_t frame, bool nonIncremental) {
  if (!GC_State.enabled || GC_State.inStep || GC_State.phase == gc::Phase::Disposed) return;
  gc::EnsureTable();
  gc::EnsureGenerations();
  const bool beginning = GC_State.phase == gc::Phase::Idle;
  if (beginning && generation >= GC_GENERATIONS) return;
  const size_t words = (static_cast<size_t>(GC_State.tableLength) + 31) / 32;
  if (beginning) {
    GC_State.bitmap.assign(words, 0);
  } else if (GC_State.bitmap.size() < words) {
    GC_State.bitmap.resize(words, 0);
  }
  GC_State.inStep = true;
  GC_State.stepStart = gc::NowMicros();
  GC_State.deadline = GC_State.stepStart + GC_State.budget;
  GC_State.timed = !nonIncremental;
  GC_State.stepProcessed = 0;
  GC_State.stepWork = 0;
  if (beginning) gc::BeginCollection(generation);
  GCGeneration& rec = GCGenerations[GC_State.collectingGen];

  const int32_t minimum = gc::BeginStepPace(beginning);
  const bool marking = GC_State.phase == gc::Phase::Marking;
  gc::RunPhases(nonIncremental, frame, minimum);
  const int64_t spent = gc::NowMicros() - GC_State.stepStart;
  gc::EndStepPace(marking, spent);
  rec.traversalTime += spent;
  GC_State.timed = false;
  GC_State.inStep = false;
  gc::AfterStep();
}

namespace gc {
namespace {

void FinalCollectNow() {
  const bool automatic = GC_State.automatic;
  GC_State.automatic = true;
  GC_Collect(GC_GENERATIONS - 1);
  GCThread_WaitAndFlush();
  GC_State.automatic = automatic;
}

}  // namespace
}  // namespace gc

void GC_FinalCollect() {
  if (!GC_State.enabled || GC_State.headless) return;
  gc::FinalCollectNow();
}

void GC_Reset() {
  if (GC_State.phase != gc::Phase::Idle && !GC_State.inStep) {
    // Whatever was begun is ended first, even with the collector off.
    const bool enabled = GC_State.enabled;
    GC_State.enabled = true;
    gc::FinishPending();
    GC_State.enabled = enabled;
  }
  GCThread_WaitAndFlush();
  GC_State.phase = gc::Phase::Idle;
  GC_State.completed = false;
  GC_State.nextGen = 0;
  GC_State.frame = 0;
  for (GCGeneration& rec : GCGenerations) {
    rec.rootCount = 0;
    if (rec.remembered) {
      for (uint32_t i = 0; i < rec.remembered->Capacity(); ++i) {
        if (ZqrObjectBase* o = rec.remembered->At(i))
          o->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_FILED_YOUNGER);
      }
      delete rec.remembered;
    }
    rec.remembered = new CRememberedSet(gc::kSmallestSet);
    rec.lowestSlot = INT32_MAX;
    rec.highestSlot = -1;
    rec.lastFrame = -1;
    rec.baselineTouched = rec.baselineCollected = 0;
    rec.objectsTouched = rec.objectsCollected = 0;
    rec.collectionRatio = gc::kNoRatio;
    rec.traversalTime = 0;
  }
  // Objects still registered keep their generation's slot range and count.
  std::fill(std::begin(GC_State.generationObjects), std::end(GC_State.generationObjects), 0);
  for (int32_t s = 0; s < GC_State.tableLength; ++s) {
    if (!GC_State.table[s]) continue;
    gc::WidenRange(GC_State.table[s]->m_generation, s);
    ++GC_State.generationObjects[GC_State.table[s]->m_generation];
  }
  GC_State.droppedGen = -1;
  GC_State.previousLive = -1;
  GC_State.fullTraceTouched = GC_State.touchedSinceFullTrace = 0;
  GC_State.minMarkAverage = 0.0f;
  GC_State.registeredAtStep = GC_State.registered;
  // With nothing registered the table starts over as in a fresh process:
  // the length a previous run grew it to would otherwise decide when the
  // next one's first growth comes and how long its collected ranges are.
  if (GC_State.live == 0 && GC_State.table) {
    std::free(GC_State.table);
    GC_State.table = nullptr;
    GC_State.tableLength = 0;
    GC_State.hint = 0;
    GC_State.occupied.clear();
    GC_State.slotGeneration.clear();
    GC_State.promotedEarly.clear();
    GC_State.freeRanges.clear();
    GC_State.heldFree.clear();
    GC_State.bitmap.clear();
  }
}

void GC_Shutdown() {
  // A collection under way is completed while the globals still hold what
  // they refer to: released, they are filed in no remembered set.
  if (GC_State.enabled) gc::FinishPending();
  GC_ReleaseGlobals();
  // Unlike GC_FinalCollect, collects even when headless: nothing may be
  // left behind at exit.
  if (GC_State.enabled) gc::FinalCollectNow();
  GCThread_Drain();
  GCThread_Stop();
  ZqrObjectBase_FreePooled();
  GC_Reset();
}
