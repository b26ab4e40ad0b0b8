// @@INVARIANT GCPolicy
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

void GC_Collect(int32_t requested) {
  GC_State.completed = false;
  if (!GC_State.enabled || GC_State.inStep) return;
  const bool wasRequested = GC_State.collectRequested;
  // Only gc_collect's request overrides automatic collection being off; the
  // final collection turns it on for its duration.
  if (!GC_State.automatic && !wasRequested) return;
  bool nonIncremental = false;
  if (wasRequested || requested >= 0) {
    // Marking is abandoned; a collection that is already freeing is
    // completed first (its dead set is fixed and partly freed).
    gc::FinishPending();
    GC_State.completed = false;
    nonIncremental = true;
  }
  GC_State.collectRequested = false;
  if (GC_State.phase == gc::Phase::Idle) {
    if (requested >= 0) {
      GC_State.nextGen = requested < GC_GENERATIONS ? requested : GC_GENERATIONS - 1;
    } else if (GC_State.escalate) {
      const int32_t dropped = GC_State.droppedGen + 1 < 3 ? GC_State.droppedGen + 1 : 3;
      if (dropped > GC_State.nextGen) GC_State.nextGen = dropped;
      GC_State.droppedGen = -1;
    }
    gc::EnsureGenerations();
    for (int32_t h = 0; h < GC_State.nextGen; ++h) {
      CRememberedSet* set = GCGenerations[h].remembered;
      if (!gc::ShrinkWanted(set)) continue;
      if (nonIncremental) {
        set->Rebuild(gc::ShrunkCapacity(set));
      } else {
        GC_State.shrinkQueue |= 1u << h;
      }
    }
  }
  GC_RunCollection(GC_State.nextGen, GC_State.frame, nonIncremental);
  if (GC_State.phase == gc::Phase::Disposed) {
    GC_State.lastGen = GC_State.nextGen;
    GC_State.phase = gc::Phase::Idle;
    ++GC_State.frame;
    return;
  }
  if (GC_State.phase != gc::Phase::Idle) return;  // the collection resumes next frame
  const int32_t g = GC_State.nextGen;
  GC_State.lastGen = g;
  GCGeneration& rec = GCGenerations[g];
  const int32_t touched = rec.objectsTouched;
  const int32_t collected = rec.objectsCollected;
  const int64_t time = rec.traversalTime;
  bool escalate = false;
  if (touched <= 200 && time <= 500) {
    GC_State.nextGen = 0;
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
      GC_State.nextGen = g + 1;
      if (GC_State.nextGen >= GC_GENERATIONS - 1) {
        GC_State.nextGen = 3;
        GCGenerations[3].baselineTouched = GCGenerations[3].objectsTouched;
      }
    } else {
      GC_State.nextGen = 0;
    }
  }
  ++GC_State.frame;
}

void GC_RequestCollection() {
  GC_State.collectRequested = true;
  GC_State.nextGen = 3;
}

void GC_SafePoint() {
  if (!GC_IsTorture() || !GC_State.enabled || GC_State.inStep) return;
  const uint32_t n = ++GC_State.safePoints;
  int32_t generation;
  if (n % 16 == 0) {
    generation = GC_GENERATIONS - 1;
  } else {
    generation = __builtin_ctz(n);
    if (generation > 3) generation = 3;
  }
  // A safe point collects even where automatic collection is off.
  const bool automatic = GC_State.automatic;
  GC_State.automatic = true;
  GC_Collect(generation);
  GC_State.automatic = automatic;
}
