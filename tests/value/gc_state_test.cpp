// The collector's record (GC_State) after a run that ends in the middle of
// a collection: the shutdown leaves every field that a collection or its
// objects use as a fresh record has it, so that a test starts from the same
// collector whatever the test before it left running.
#include <gtest/gtest.h>

#include <vector>

#include "engine/value/GC.h"
#include "engine/value/GCThread.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/gc/GCState.h"
#include "tests/value/gc_test_support.h"

namespace gc_state_test {

namespace {

using gctest::BuildChain;
using gctest::NewStruct;
using gctest::Watch;

// Every field that describes a collection, its objects or its work lists,
// against a fresh record's. (Settings and the counts since start are not
// reset by a shutdown, and are left out.)
void ExpectLikeFresh(const GCState& s) {
  const GCState fresh;
  EXPECT_EQ(s.phase, fresh.phase);
  EXPECT_EQ(s.table, nullptr);
  EXPECT_EQ(s.tableLength, 0);
  EXPECT_EQ(s.live, 0);
  EXPECT_EQ(s.hint, 0);
  EXPECT_TRUE(s.occupied.empty());
  EXPECT_TRUE(s.slotGeneration.empty());
  EXPECT_TRUE(s.promotedEarly.empty());
  EXPECT_TRUE(s.freeRanges.empty());
  EXPECT_TRUE(s.heldFree.empty());
  EXPECT_TRUE(s.bitmap.empty());
  EXPECT_TRUE(s.markList.empty());
  EXPECT_EQ(s.resume, size_t{0});
  EXPECT_EQ(s.rangeLow, 0);
  EXPECT_EQ(s.rangeHigh, 0);
  EXPECT_FALSE(s.inStep);
  EXPECT_FALSE(s.timed);
  EXPECT_FALSE(s.barrierQuiet);
  EXPECT_FALSE(s.reviving);
  EXPECT_FALSE(s.completed);
  EXPECT_EQ(s.nextGen, fresh.nextGen);
  EXPECT_EQ(s.frame, fresh.frame);
  EXPECT_EQ(s.droppedGen, fresh.droppedGen);
  EXPECT_EQ(s.previousLive, fresh.previousLive);
  EXPECT_EQ(s.minMarkAverage, fresh.minMarkAverage);
  for (int32_t g = 0; g < GC_GENERATIONS; ++g) EXPECT_EQ(s.generationObjects[g], 0) << "generation " << g;
  EXPECT_EQ(s.snapshot, nullptr);
  EXPECT_EQ(s.snapshotRemoved, nullptr);
  EXPECT_EQ(s.scanHolder, nullptr);
  EXPECT_TRUE(s.deadArrays.empty());
  EXPECT_EQ(s.merge.generation, -1);
  EXPECT_EQ(s.merge.pending, nullptr);
  EXPECT_EQ(s.shrinkQueue, 0u);
  EXPECT_EQ(s.markLoops, 0);
  EXPECT_EQ(s.reclaimCount, 0);
  EXPECT_EQ(s.forgetCount, 0u);
  EXPECT_TRUE(s.feedWindow.empty());
  EXPECT_EQ(s.feedNext, size_t{0});
  EXPECT_EQ(s.feedStage, fresh.feedStage);
  EXPECT_EQ(s.feedBuild, &s.feedBuilds[0]);
  EXPECT_TRUE(s.ownerStack.empty());
  EXPECT_TRUE(s.pins.empty());
  EXPECT_EQ(s.capture, nullptr);
  EXPECT_TRUE(!s.weakRefs || s.weakRefs->Count() == 0);
}

TEST(GCStateTest, AShutdownInTheMiddleOfACollectionLeavesTheRecordAsFresh) {
  struct Case {
    const char* name;
    bool thread;
    bool (*reached)();
  };
  const Case cases[] = {
      {"marking", false, [] { return GC_IsMarking(); }},
      {"freeing on the main thread", false, [] { return GC_IsSweeping(); }},
      {"freeing on the collector thread", true, [] { return GC_IsSweeping(); }},
      {"packing", false, [] { return GC_IsCompacting(); }},
  };
  const int64_t budget = GC_GetTargetFrameTime();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GC_SetTorture(false);
    if (c.thread) {
      ASSERT_TRUE(GCThread_Start(GCThreadMode::Thread));
    }
    Object_CreateGlobals(16);
    // Live young structs the old global struct holds (remembered-set roots),
    // and many more dead ones, some watched.
    ZqrObjectBase* root = NewStruct();
    GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
    BuildChain(root, 300);
    std::vector<CWeakRef*> watches;
    for (int32_t i = 0; i < 4000; ++i) {
      ZqrObjectBase* dead = NewStruct();
      if (i % 100 == 0) watches.push_back(Watch(dead));
    }
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(0);
    bool reached = false;
    for (int32_t frame = 0; frame < 100000 && !reached; ++frame) {
      GC_Collect(-1);
      GCThread_Wait();
      reached = c.reached();
    }
    ASSERT_TRUE(reached) << "the collection reaches the phase before it completes";
    GC_Shutdown();
    ExpectLikeFresh(GC_State);
  }
  GC_SetTargetFrameTime(budget);
}

}  // namespace

}  // namespace gc_state_test
