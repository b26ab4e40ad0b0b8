// Which generation a frame's collection takes: the automatic choice from
// the figures of the last completed collection, explicit requests, and the
// cycle of torture mode.
// Invariant: the choice reads only figures of completed collections, so a
// collection still running (resumed next frame) never changes it.
#include "engine/value/GC.h"

#include "engine/value/RememberedSet.h"

#include "engine/value/gc/GCInternal.h"

namespace gc {
namespace {

// The automatic choice of the next generation, from the figures of the one
// just completed. A collection this small (objects touched, microseconds of
// traversal) says nothing about the heap: the next is of generation 0.
constexpr int32_t kTrivialTouched = 200;
constexpr int64_t kTrivialMicros = 500;
// Survivors grown past this multiple of the generation's baseline: the
// young generations keep too much, and the next collection takes an older one.
constexpr double kEscalateGrowth = 2.0;
// A young collection that freed under this many objects per object touched,
// and under this share of the generation's usual ratio, freed too little for
// its work: the next takes an older one.
constexpr double kEscalateRatioCeiling = 4.0;
constexpr double kEscalateRatioDrop = 0.5;
// The usual ratio grows by this each time it is consulted, so that a
// generation whose ratio stays the same escalates again in time.
constexpr float kRatioDrift = 1.1f;
// A collection of generation 1 or 2 that took this many times as long as the
// last one of the generation below: the one above is due.
constexpr double kEscalateTime = 2.0;
// The oldest generation an automatic choice, a dropped reference or
// gc_collect's request takes; the oldest of all is collected only when asked
// by number (the final collection, torture mode).
constexpr int32_t kOldestAutomatic = 3;
// Torture mode collects every generation at every this many safe points.
constexpr uint32_t kTortureFullEvery = 16;

}  // namespace
}  // namespace gc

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
      const int32_t dropped =
          GC_State.droppedGen + 1 < gc::kOldestAutomatic ? GC_State.droppedGen + 1 : gc::kOldestAutomatic;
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
  if (touched <= gc::kTrivialTouched && time <= gc::kTrivialMicros) {
    GC_State.nextGen = 0;
  } else {
    const int32_t baseline = rec.baselineTouched - rec.baselineCollected;
    const double growth = baseline > 0 ? static_cast<double>(touched - collected) / baseline : 0.0;
    if (growth > gc::kEscalateGrowth) escalate = true;
    float& r = rec.collectionRatio;
    bool ratioRule = false;
    if (g < gc::kOldestAutomatic && touched > 0) {
      if (r == 0.0f) {
        escalate = true;
      } else {
        const double share = static_cast<double>(collected) / touched;
        if (share < gc::kEscalateRatioCeiling && share / r < gc::kEscalateRatioDrop) {
          escalate = true;
          ratioRule = true;
          r *= gc::kRatioDrift;
        }
      }
    }
    if (r > 0.0f && !ratioRule) r *= gc::kRatioDrift;
    if ((g == 1 || g == 2) && GCGenerations[g - 1].traversalTime > 0 &&
        static_cast<double>(time) / static_cast<double>(GCGenerations[g - 1].traversalTime) > gc::kEscalateTime) {
      escalate = true;
    }
    if (escalate) {
      GC_State.nextGen = g + 1;
      if (GC_State.nextGen >= GC_GENERATIONS - 1) {
        GC_State.nextGen = gc::kOldestAutomatic;
        GCGenerations[gc::kOldestAutomatic].baselineTouched = GCGenerations[gc::kOldestAutomatic].objectsTouched;
      }
    } else {
      GC_State.nextGen = 0;
    }
  }
  ++GC_State.frame;
}

void GC_RequestCollection() {
  GC_State.collectRequested = true;
  GC_State.nextGen = gc::kOldestAutomatic;
}

void GC_SafePoint() {
  if (!GC_IsTorture() || !GC_State.enabled || GC_State.inStep) return;
  const uint32_t n = ++GC_State.safePoints;
  int32_t generation;
  if (n % gc::kTortureFullEvery == 0) {
    generation = GC_GENERATIONS - 1;
  } else {
    generation = __builtin_ctz(n);
    if (generation > gc::kOldestAutomatic) generation = gc::kOldestAutomatic;
  }
  // A safe point collects even where automatic collection is off.
  const bool automatic = GC_State.automatic;
  GC_State.automatic = true;
  GC_Collect(generation);
  GC_State.automatic = automatic;
}
