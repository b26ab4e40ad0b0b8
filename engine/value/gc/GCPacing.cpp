// @@INVARIANT GCPacing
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
#include "engine/value/gc/GCState.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

// The rest of Spend once the work crossed a multiple of the check interval.
bool BehindSchedule();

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
