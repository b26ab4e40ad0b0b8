// The per-frame collector: a requested collection, the automatic choice of
// generation, and an incremental collection spread over frames while the
// program keeps moving references around between the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "engine/value/VariableNames.h"
#include "tests/value/gc_test_support.h"

namespace gc_policy_test {

namespace {

using gctest::NewStruct;
using gctest::Store;
using gctest::Watch;

class GCPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    failuresBefore_ = GC_ValidationFailures();
    budget_ = GC_GetTargetFrameTime();
    Object_CreateGlobals(16);
  }
  void TearDown() override {
    GC_SetTorture(false);
    GC_SetTargetFrameTime(budget_);
    GC_SetAutomatic(true);
    GC_Shutdown();
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
    EXPECT_EQ(GC_LiveCount(), 0);
  }
  int32_t failuresBefore_ = 0;
  int64_t budget_ = 0;
  // What the collector does with the dead depends on these (a game's sweep
  // looks up "dispose" methods through them): each test starts with them
  // as registered, whatever ran before it in the process.
  gctest::CRegisteredObjectHooks hooks_;
};

TEST_F(GCPolicyTest, RequestedCollectionRunsGenerationThreeOnTheNextFrame) {
  GC_Collect(-1);
  EXPECT_TRUE(GC_CompletedThisFrame());
  EXPECT_EQ(GC_LastGeneration(), 0) << "a quiet frame collects the youngest generation";
  GC_RequestCollection();
  GC_Collect(-1);
  EXPECT_TRUE(GC_CompletedThisFrame());
  EXPECT_EQ(GC_LastGeneration(), 3);
  // Automatic collection off: frames collect nothing unless asked.
  GC_SetAutomatic(false);
  const int32_t frame = GC_Frame();
  GC_Collect(-1);
  EXPECT_FALSE(GC_CompletedThisFrame());
  EXPECT_EQ(GC_Frame(), frame);
  GC_RequestCollection();
  GC_Collect(-1);
  EXPECT_TRUE(GC_CompletedThisFrame());
}

TEST_F(GCPolicyTest, DroppingAReferenceToAnOlderObjectEscalates) {
  ZqrObjectBase* s = NewStruct();
  GlobalContainer_Add(s);
  GC_Collect(2);  // promotes s to generation 1
  ASSERT_EQ(s->m_generation, 1);
  GC_Collect(-1);
  ASSERT_EQ(GC_LastGeneration(), 0);
  GC_NoteDroppedReference(s);
  GC_Collect(-1);
  EXPECT_EQ(GC_LastGeneration(), 2) << "the dropped object's generation plus one";
}

TEST_F(GCPolicyTest, IncrementalCollectionSurvivesMutationBetweenSteps) {
  GC_SetTorture(true);  // validates the finished marking against a full trace
  GC_SetTargetFrameTime(0);
  // A clock that moves on every reading, so each step really ends at its
  // first time check and the collection spans many frames.
  TickingClock clock(1);
  CClockOverride use(&clock);
  ZqrObjectBase* root = NewStruct();
  GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
  // A long chain of structs: marking it takes many time checks.
  std::vector<ZqrObjectBase*> chain;
  ZqrObjectBase* previous = root;
  for (int i = 0; i < 4000; ++i) {
    ZqrObjectBase* link = NewStruct();
    link->SetNamedInt("index", i, 7);
    Store(previous, "next", link);
    chain.push_back(link);
    previous = link;
  }
  ZqrObjectBase* garbage = NewStruct();
  CWeakRef* watch = Watch(garbage);

  // Between frames, cut the chain and hang the rest on the (already marked)
  // root: the barrier must queue what the marker has not reached yet.
  int frames = 0;
  size_t cut = 3999;
  bool completed = false;
  while (!completed && frames < 10000) {
    GC_Collect(-1);
    completed = GC_CompletedThisFrame();
    ++frames;
    if (!completed && cut > 10) {
      cut -= 37;
      ZqrObjectBase* tail = chain[cut];
      Store(chain[cut - 1], "next", nullptr);
      Store(root, ("moved" + std::to_string(frames)).c_str(), tail);
    }
  }
  ASSERT_TRUE(completed);
  EXPECT_GT(frames, 50) << "marking was spread over frames";
  EXPECT_EQ(watch->Target(), nullptr) << "garbage freed";
  for (size_t i = 0; i < chain.size(); ++i) {
    ASSERT_GE(chain[i]->m_gcSlot, 0) << "link " << i << " freed while reachable (frames: " << frames << ")";
    ASSERT_EQ(chain[i]->FindNamedVariable("index")->real, static_cast<double>(i));
  }
}

// The minimum mark count follows the program's allocation through the
// steps that free: the collector's own frees do not count as the live count
// shrinking (freed at once, they would fall in one step), so that W keeps
// rising towards three times a frame's allocation instead of lagging behind.
TEST_F(GCPolicyTest, TheMinimumMarkCountFollowsAllocationWhileACollectionFrees) {
  GC_SetTargetFrameTime(0);
  TickingClock clock(1);
  CClockOverride use(&clock);
  ZqrObjectBase* root = NewStruct();
  GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
  // Garbage, there before the first step, which only notes the live count.
  for (int i = 0; i < 20000; ++i) NewStruct();
  int32_t frames = 0;
  bool freeing = false;
  do {
    for (int k = 0; k < 100; ++k) Store(root, "young", NewStruct());
    GC_Collect(-1);
    freeing = freeing || (GC_InProgress() && !GC_IsMarking());
    ++frames;
  } while (!GC_CompletedThisFrame() && frames < 100000);
  ASSERT_TRUE(GC_CompletedThisFrame());
  ASSERT_TRUE(freeing) << "the freeing took steps of its own";
  // From the second step on, avg += (growth x 3 - avg) x 0.02 and W = avg:
  // with a growth of 100 a frame, 300 less what is left of the start at 0.
  // (Counting the sweep's frees as shrinking, W read 258 where 298 was due.)
  const double due = 300.0 * (1.0 - std::pow(0.98, frames - 1));
  EXPECT_GE(GC_MinimumMarkCount(), static_cast<int32_t>(0.95 * due)) << "after " << frames << " frames";
  EXPECT_LE(GC_MinimumMarkCount(), 300);
}

// A remembered set that sweeps have emptied is shrunk before the next
// collection of an older generation. A timed collection moves its entries
// into the smaller set over its marking steps, rather than passing over all
// of its buckets in the first, and every step leaves the sets whole while
// the program files more holders into it.
TEST_F(GCPolicyTest, AnEmptiedRememberedSetShrinksOverTheMarkingSteps) {
  ZqrObjectBase* root = NewStruct();
  GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
  // Holders 0-99 are kept with a young struct (a root of generation 0's
  // collections), 100-199 kept and given one during the shrink, the rest
  // given one and dropped.
  constexpr int32_t kKept = 100;
  constexpr int32_t kLate = 100;
  constexpr int32_t kHolders = 40000;
  const std::vector<ZqrObjectBase*> holders = gctest::BuildChain(root, kHolders);
  // Old structs no set holds, whose marking takes many steps.
  ZqrObjectBase* ballast = NewStruct();
  GlobalStruct->SetNamedObject("ballast", ballast, RVALUE_FLAG_ALL_PROPERTIES);
  gctest::BuildChain(ballast, 30000);
  GC_Collect(2);
  ASSERT_EQ(holders[0]->m_generation, 1);
  std::vector<ZqrObjectBase*> young;
  for (int32_t i = 0; i < kHolders; ++i) {
    if (i >= kKept && i < kKept + kLate) continue;
    young.push_back(NewStruct());
    Store(holders[i], "young", young.back());
  }
  young.resize(kKept);
  ASSERT_GE(GC_RememberedBuckets(0), 65536);
  Store(holders[kKept + kLate - 1], "next", nullptr);
  GC_Collect(1);
  const int64_t emptied = GC_RememberedBuckets(0);
  ASSERT_GE(emptied, 65536) << "a sweep leaves a set's capacity as it is";
  GC_NoteDroppedReference(holders[0]);  // the next collection is of an older generation

  GC_SetTargetFrameTime(0);
  TickingClock clock(1);
  CClockOverride use(&clock);
  const gctest::CStepValidation checked(true);
  int32_t shrinking = 0;  // marking steps that left part of the old set
  int32_t late = 0;
  int64_t buckets = emptied;
  do {
    GC_Collect(-1);
    if (!GC_IsMarking()) continue;
    ASSERT_GE(GC_CollectingGeneration(), 1);
    buckets = GC_RememberedBuckets(0);
    if (buckets > 256) ++shrinking;
    for (int32_t i = 0; i < kKept; ++i) ASSERT_TRUE(GC_IsRemembered(0, young[i])) << "struct " << i;
    if (late < kLate) {
      young.push_back(NewStruct());
      Store(holders[kKept + late++], "young", young.back());
      ASSERT_TRUE(GC_IsRemembered(0, young.back()));
    }
  } while (!GC_CompletedThisFrame());
  // 200 entries at most: 256 buckets.
  EXPECT_EQ(buckets, 256) << "the shrink was over before marking ended";
  EXPECT_GE(shrinking, 2) << "the old set's buckets were moved over several steps";
}

// Shutting down while a collection frees: the collection is completed while
// the globals still hold what they refer to, so that every step, the last
// included, leaves the sets whole.
TEST_F(GCPolicyTest, ShuttingDownWhileACollectionFreesLeavesTheSetsWhole) {
  ZqrObjectBase* root = NewStruct();
  GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
  gctest::BuildChain(root, 2000);
  GC_Collect(2);
  ASSERT_EQ(root->m_generation, 1) << "the global struct refers to an older generation's struct";
  for (int32_t i = 0; i < 2000; ++i) NewStruct();
  GC_NoteDroppedReference(root);
  GC_SetTargetFrameTime(0);
  TickingClock clock(1);
  CClockOverride use(&clock);
  const gctest::CStepValidation checked(true);
  for (int32_t frame = 0; frame < 10000 && (GC_IsMarking() || !GC_InProgress()); ++frame) GC_Collect(-1);
  ASSERT_TRUE(GC_InProgress() && !GC_IsMarking()) << "the collection frees over steps";
  GC_Shutdown();
  EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
  Object_CreateGlobals(16);
}

// A freeing step behind its schedule goes on past the freeing share (the
// average marking step), but not past twice it. The clock here moves only
// when read: 1 us a reading while marking, whose steps end at their first
// time check past the budget, then 8 us, as if freeing's units cost eight
// times marking's. A freeing step reads it once a check interval (32
// units), so twice a share of some 55 us is about 15 readings: some 400
// dead structs swept.
TEST_F(GCPolicyTest, AFreeingStepBehindItsScheduleStopsAtTwiceTheAverageMarkingStep) {
  constexpr int64_t kBudget = 50;
  GC_SetTargetFrameTime(kBudget);
  TickingClock clock(1);
  CClockOverride use(&clock);
  ZqrObjectBase* root = NewStruct();
  GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
  gctest::BuildChain(root, 8000);
  for (int i = 0; i < 20000; ++i) NewStruct();
  int32_t markingSteps = 0;
  do {
    GC_Collect(-1);
    ++markingSteps;
  } while (GC_IsMarking());
  ASSERT_GE(markingSteps, 3);
  ASSERT_TRUE(GC_InProgress()) << "the freeing takes steps of its own";
  clock.SetStep(8);
  int64_t mostFreed = 0;
  for (int32_t frame = 0; frame < 100000 && GC_InProgress(); ++frame) {
    const int64_t before = GC_TotalCollected();
    GC_Collect(-1);
    mostFreed = std::max(mostFreed, GC_TotalCollected() - before);
  }
  ASSERT_FALSE(GC_InProgress());
  EXPECT_GT(mostFreed, 0);
  EXPECT_LE(mostFreed, 600) << "the schedule alone asked for some 1,500 a step";
}

// A program that keeps replacing a share of the structs held by older ones
// (each new one a remembered-set root of its generation until a larger
// collection) must find the collector keeping up: the objects registered,
// and the collector's table, stay within a bound however long it runs.
//
// Measured from a fresh process (the test alone), 50 structs made a frame,
// 5,000 live: per 1,000 frames W is 149 (three times the growth of 50),
// four to six collections run, of generations 0 to 3, marking 6,600-10,400
// objects each on average, and the table stays at 111,000-112,000 slots.
// The most objects registered at once level off by frame 10,000 at
// 37,600-50,900 (7.5-10.2 times the live structs; which, depends on where
// the objects lie, as the remembered sets hash their addresses) and stay
// there through 100,000 frames; the longest table at 22.2-22.4 times. The
// same alone, after the other tests, shuffled and sanitized. A freeing step
// used to owe three units for each object made, while a dead struct costs
// some five here (sweep, the two passes for dispose methods, bitmap words,
// packing): freeing fell behind allocation and the heap grew all along, to
// 56 times the live structs at 12,000 frames, 135-175 at 60,000 and 400 at
// 200,000 (the table to 135, 310-780 and 780 times). The bounds are twice
// the highest level measured.
TEST_F(GCPolicyTest, SteadyReplacementKeepsTheHeapBounded) {
  // Every step does its least work and no more; thousands of steps go
  // unchecked.
  GC_SetTargetFrameTime(0);
  const gctest::CStepValidation unchecked(false);
  TickingClock clock(1);
  CClockOverride use(&clock);
  // Large new sets are cleared here, not on the helper thread, whose pace
  // is the real clock's: the steps are paced by the ticking clock alone.
  struct ClearHere {
    size_t saved = GC_SetClearAsideBytes(SIZE_MAX);
    ~ClearHere() { GC_SetClearAsideBytes(saved); }
  } clearHere;
  constexpr int kHolders = 20;
  constexpr int kPerHolder = 250;
  constexpr int kLive = kHolders * kPerHolder;
  // As in a game, the collector knows the name of dispose methods, and
  // looks for them among the dead before freeing anything.
  Variable_IdForName("@@Dispose@@");
  std::vector<std::string> names;
  for (int m = 0; m < kPerHolder; ++m) names.push_back("m" + std::to_string(m));
  std::vector<ZqrObjectBase*> holders;
  for (int h = 0; h < kHolders; ++h) {
    ZqrObjectBase* holder = NewStruct();
    GlobalContainer_Add(holder);
    for (const std::string& name : names) Store(holder, name.c_str(), NewStruct());
    holders.push_back(holder);
  }
  GC_RequestCollection();
  GC_Collect(-1);
  uint32_t x = 2463534242u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  int32_t mostLive = 0;
  int32_t longestTable = 0;
  for (int frame = 0; frame < 12000; ++frame) {
    for (int k = 0; k < kLive / 100; ++k) {
      Store(holders[next() % kHolders], names[next() % kPerHolder].c_str(), NewStruct());
    }
    GC_Collect(-1);
    mostLive = std::max(mostLive, GC_LiveCount());
    longestTable = std::max(longestTable, GC_TableLength());
  }
  EXPECT_LT(mostLive, 20 * kLive) << "most objects registered at once";
  EXPECT_LT(longestTable, 45 * kLive) << "the longest table";
}

}  // namespace

}  // namespace gc_policy_test
