// Pacing: how much work a step does before it may stop (the minimum mark
// count W, the freeing owed for what the program made meanwhile, the
// freeing schedule), and when it reads the clock.
// Invariant: a step reads the clock only where its work crosses a multiple
// of kTimeCheckInterval, and never stops short of its least work, so where
// a step stops depends on its work counts and those readings alone.
#include "engine/value/GC.h"

#include <algorithm>

#include "engine/value/VariableNames.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

// Whether the running freeing step is short of its place in the schedule.
bool BehindSchedule();

// Minimum mark count W: a smoothed share of the growth in live objects,
// kMinMarkFactor times as many objects a step as the program adds, so that
// marking gains on allocation; kMinMarkSmoothing averages over some fifty
// steps, so that one frame's burst of allocations does not swing it.
constexpr float kMinMarkFactor = 3.0f;
constexpr float kMinMarkSmoothing = 0.02f;

// How many freeing shares a step behind the schedule may take.
constexpr int64_t kFreeingStretch = 2;

}  // namespace
}  // namespace gc

namespace gc {

[[gnu::noinline]] bool SpendPastCheckPoint() {
  const bool freeing = FreeingPhase() || GC_State.phase == Phase::Compacting;
  if (!GC_State.timed || GC_State.stepWork < (freeing ? GC_State.freeingMinimum : GC_State.stepMinimum)) return false;
  // A step behind the freeing schedule goes on, but not past twice the
  // share: where units cost more than usual (a sparse part of a packing),
  // the schedule's work would have taken several times a marking step.
  if (BehindSchedule()) return NowMicros() > GC_State.stepStart + kFreeingStretch * GC_State.freeingShare;
  return NowMicros() > (freeing ? GC_State.stepStart + GC_State.freeingShare : GC_State.deadline);
}

void ScheduleFreeing() {
  int64_t collectable = 0;
  for (int32_t h = 0; h <= GC_State.collectingGen; ++h) collectable += GC_State.generationObjects[h];
  // Objects made since the collection began lie outside its range.
  collectable -= GC_State.registered - GC_State.registeredAtBegin;
  const int64_t dead = std::max<int64_t>(0, collectable - GC_State.touched);
  const int64_t range = GC_State.rangeHigh > GC_State.rangeLow ? GC_State.rangeHigh - GC_State.rangeLow : 0;
  // The sweep: a unit a bitmap word, two a dead object, one more where this
  // thread looks for "dispose" methods. The packing, when there is one: a
  // unit for two objects of its span and one a run of empty slots.
  int64_t work = range / 32 + 2 * dead + (ThreadOn() ? 0 : range / 32 + dead);
  // The "@@Dispose@@" pass, where the name is known: a unit a word and one a
  // dead object.
  if (GC_State.disposeId == kUnresolvedId) GC_State.disposeId = Variable_FindRuntimeId("@@Dispose@@");
  if (GC_State.disposeId >= 0) work += range / 32 + dead;
  if (Packs(GC_State.touched)) {
    work += std::max<int64_t>(0, GC_State.live - dead) / 2 + range / 32;
  }
  const int64_t marked = GC_State.markingWork + GC_State.stepProcessed;  // with this step's
  const int64_t perStep = std::max<int64_t>({1, GC_State.stepMinimum, marked / std::max(1, GC_State.markingSteps)});
  const int64_t atMarkingPace = (work + perStep - 1) / perStep;
  const int64_t atDoublePace = (work + 2 * perStep - 1) / (2 * perStep);
  GC_State.freeingEstimate = work;
  GC_State.freeingSteps = std::clamp<int64_t>(
      atMarkingPace, 1, std::max({kLeastFreeingSteps, int64_t{GC_State.markingSteps}, atDoublePace}));
  GC_State.freeingStepsDone = 0;
  GC_State.freeingDone = 0;
  // A dead object here costs its sweep, the passes that look for dispose
  // methods, its share of the bitmap words and of the packing: some five
  // units on a main-thread sweep. At a flat three units an allocation such a
  // freeing fell behind what the program made meanwhile, which was filed in
  // the remembered sets and kept by the next collections: under steady
  // replacement the heap then grew without bound (400 times the live data
  // after 200,000 frames), where freeing at its own cost levels off.
  GC_State.freeingPerAllocation =
      std::max(kFreeingUnitsPerAllocation, (3 * work + 2 * dead - 1) / std::max<int64_t>(1, 2 * dead));
}

}  // namespace gc

namespace gc {
namespace {

// Whether the running freeing step is short of its place in the schedule.
bool BehindSchedule() {
  if (GC_State.freeingSteps <= 0 || GC_State.freeingStepsDone <= 0) return false;
  const int64_t due = GC_State.freeingStepsDone >= GC_State.freeingSteps
                          ? GC_State.freeingEstimate
                          : GC_State.freeingEstimate / GC_State.freeingSteps * GC_State.freeingStepsDone;
  return GC_State.freeingDone + GC_State.stepWork < due;
}

}  // namespace

}  // namespace gc

namespace gc {

// Sets the running step's least work (W, and the freeing it owes) and gives
// W. The objects freed since the previous step by this collector's own
// sweep are counted back into the growth: a collection frees all at once in
// the step that ends its marking, and its freeing, spread over later steps,
// would otherwise hold the growth at zero through them and shrink W for the
// next marking.
int32_t BeginStepPace(bool beginning) {
  int32_t minimum = 0;
  const int64_t swept = GC_State.totalCollected - GC_State.collectedAtStep;
  GC_State.collectedAtStep = GC_State.totalCollected;
  if (GC_State.previousLive >= 0) {
    const int64_t change = static_cast<int64_t>(GC_State.live) - GC_State.previousLive + swept;
    const int32_t growth = change > 0 ? static_cast<int32_t>(change) : 0;
    GC_State.minMarkAverage = static_cast<float>(growth) * kMinMarkFactor * kMinMarkSmoothing +
                              (1.0f - kMinMarkSmoothing) * GC_State.minMarkAverage;
    minimum = static_cast<int32_t>(GC_State.minMarkAverage);
  }
  GC_State.previousLive = GC_State.live;
  GC_State.stepMinimum = minimum;
  // Only objects made while the collection runs are pace to keep: those made
  // before its first step are what it collects, and counting them would let
  // a collection whose marking ends in that step free everything at once.
  const int64_t made = beginning ? 0 : GC_State.registered - GC_State.registeredAtStep;
  GC_State.registeredAtStep = GC_State.registered;
  // (Beyond the least units an allocation, never more than an eighth of the
  // whole freeing a step: a collection that finds few dead does not free and
  // pack at once for that.)
  const int64_t eighth = (GC_State.freeingEstimate + kLeastFreeingSteps - 1) / kLeastFreeingSteps;
  const int64_t owed = std::max(made * kFreeingUnitsPerAllocation,
                                GC_State.freeingSteps > 0 ? std::min(made * GC_State.freeingPerAllocation, eighth) : 0);
  GC_State.freeingMinimum = owed > minimum ? owed : minimum;
  return minimum;
}

// The step's marking time and work, and its place in the freeing schedule.
void EndStepPace(bool marking, int64_t spent) {
  if (marking && GC_State.phase == Phase::Marking) GC_State.markingTime += spent;
  if (marking) GC_State.markingWork += GC_State.stepProcessed;
  if (GC_State.freeingSteps > 0) {
    // (A marking step adds its marking work to its own when it ends marking.)
    GC_State.freeingDone +=
        GC_State.stepWork - (marking && GC_State.phase != Phase::Marking ? GC_State.stepProcessed : 0);
    // A step that only waited (for the collector thread, or a helper) takes
    // no place in the schedule.
    if (GC_State.stepWork == 0 && GC_State.freeingStepsDone > 0) --GC_State.freeingStepsDone;
  }
}

}  // namespace gc
