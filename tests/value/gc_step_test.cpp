// One collection step: how much it marks (the time budget, the clock read
// every 32 marked objects, the minimum mark count, large containers), the
// choice of the next generation after small and large collections, the
// "-headless" option, the statistics, small structs marked in place during a
// container walk or as they are fed from the remembered set, and the barrier
// while an old container is written in the middle of an incremental
// collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCValidate.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "engine/value/RootWindow.h"
#include "tests/value/gc_test_support.h"

namespace gc_step_test {

namespace {

using gctest::BuildChain;
using gctest::CStepValidation;
using gctest::NewStruct;
using gctest::Store;
using gctest::Watch;

class GCStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    failuresBefore_ = GC_ValidationFailures();
    budget_ = GC_GetTargetFrameTime();
    Object_CreateGlobals(16);
  }
  void TearDown() override {
    GC_SetTargetFrameTime(budget_);
    GC_SetHeadless(false);
    GC_SetAutomatic(true);
    GC_Shutdown();
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
    EXPECT_EQ(GC_LiveCount(), 0);
  }
  // GlobalStruct.root: a young struct the old global struct keeps.
  static ZqrObjectBase* Root() {
    ZqrObjectBase* root = NewStruct();
    GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
    return root;
  }
  // Runs frames until the running collection completes.
  static int32_t FinishCollection() {
    int32_t frames = 0;
    do {
      GC_Collect(-1);
      ++frames;
    } while (!GC_CompletedThisFrame() && frames < 100000);
    return frames;
  }

  int32_t failuresBefore_ = 0;
  int64_t budget_ = 0;
};

TEST_F(GCStepTest, TheClockIsReadEveryThirtyTwoMarkedObjectsUntilTheDeadlinePasses) {
  // Each reading advances the clock 1 us: a budget of B us lets B + 1 checks
  // pass before one sees the deadline behind it. A chain queues one struct
  // after another; a wide struct's members are marked in place inside its
  // walk, which reads the clock at the same counts and no more often.
  // (A chain with one more struct beside it shifts which counts the queued
  // entries land on: an entry can then fill a multiple of 32 itself.) Young
  // structs an old one holds are roots of the remembered set, marked as they
  // are fed, each counting as its entry would.
  enum class Shape { Chain, ShiftedChain, Wide, Roots };
  struct Case {
    int64_t budget;
    int32_t processed;
    Shape shape;
  };
  const Case cases[] = {{0, 32, Shape::Chain},        {1, 64, Shape::Chain},        {4, 160, Shape::Chain},
                        {0, 32, Shape::ShiftedChain}, {1, 64, Shape::ShiftedChain}, {4, 160, Shape::ShiftedChain},
                        {0, 32, Shape::Wide},         {1, 64, Shape::Wide},         {4, 160, Shape::Wide},
                        {0, 32, Shape::Roots},        {1, 64, Shape::Roots},        {4, 160, Shape::Roots}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.budget << " shape " << static_cast<int>(c.shape));
    ZqrObjectBase* root = Root();
    if (c.shape == Shape::Wide) {
      for (int32_t i = 0; i < 300; ++i) Store(root, ("m" + std::to_string(i)).c_str(), NewStruct());
    } else if (c.shape == Shape::Roots) {
      GC_SetLoadingGameData(true);
      ZqrObjectBase* holder = NewStruct();
      GlobalStruct->SetNamedObject("holder", holder, RVALUE_FLAG_ALL_PROPERTIES);
      GC_SetLoadingGameData(false);
      for (int32_t i = 0; i < 2000; ++i) Store(holder, ("m" + std::to_string(i)).c_str(), NewStruct());
    } else {
      if (c.shape == Shape::ShiftedChain) Store(root, "beside", NewStruct());
      BuildChain(root, 2000);
    }
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(c.budget);
    GC_Collect(-1);  // the first step: no minimum mark count yet
    ASSERT_TRUE(GC_IsMarking());
    EXPECT_EQ(GC_MinimumMarkCount(), 0);
    EXPECT_EQ(GC_LastStepProcessed(), c.processed);
    // The step start, one reading per 32 entries, and the traversal time.
    EXPECT_EQ(clock.Reads(), c.processed / 32 + 2);
    FinishCollection();
    GC_Shutdown();
    Object_CreateGlobals(16);
  }
}

TEST_F(GCStepTest, AStepMarksAtLeastTheMinimumMarkCountBeyondItsBudget) {
  // W = int(growth x 3.0 x 0.02) on the first smoothing step; the step stops
  // at the first multiple of 32 entries not below W once past the deadline.
  struct Case {
    int32_t growth;
    int32_t minimum;
    int32_t processed;
  };
  const Case cases[] = {{0, 0, 32}, {1067, 64, 64}, {2000, 120, 128}, {100, 6, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.growth);
    BuildChain(Root(), 3000);
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(0);
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsMarking());
    for (int32_t i = 0; i < c.growth; ++i) NewStruct();  // garbage born during the collection
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsMarking());
    EXPECT_EQ(GC_MinimumMarkCount(), c.minimum);
    EXPECT_EQ(GC_LastStepProcessed(), c.processed);
    FinishCollection();
    GC_Shutdown();
    Object_CreateGlobals(16);
  }
}

TEST_F(GCStepTest, SmallStructsMarkedInPlaceCountAsEntriesAndAreKept) {
  // A container walk marks the small structs it holds at once instead of
  // queueing them; they still count one each, so the step stops at exactly
  // 32, and everything they reach survives the collection.
  const CStepValidation validating(true);
  ZqrObjectBase* root = Root();
  std::vector<ZqrObjectBase*> members;
  std::vector<ZqrObjectBase*> leaves;
  for (int i = 0; i < 100; ++i) {
    members.push_back(NewStruct());
    leaves.push_back(NewStruct());
    Store(members.back(), "leaf", leaves.back());
    Store(root, ("m" + std::to_string(i)).c_str(), members.back());
  }
  std::vector<CWeakRef*> watches = {Watch(members.front()), Watch(members.back()), Watch(leaves.front()),
                                    Watch(leaves.back())};
  {
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(0);
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsMarking());
    EXPECT_EQ(GC_LastStepProcessed(), 32);
    FinishCollection();
  }
  for (CWeakRef* w : watches) EXPECT_NE(w->Target(), nullptr);
  Store(GlobalStruct, "root", nullptr);
  GC_RequestCollection();
  GC_Collect(-1);
  for (CWeakRef* w : watches) EXPECT_EQ(w->Target(), nullptr);
}

TEST_F(GCStepTest, AStructCountsAsOneEntryHoweverManyMembersItHolds) {
  // The minimum mark count counts entries: a struct of 300 small structs is
  // one, and each member it marks is one more, whether marked in place or
  // queued; counting the members in the struct's own weight as well would
  // let a step stop having marked half of what it counted.
  ZqrObjectBase* root = Root();
  for (int32_t i = 0; i < 300; ++i) Store(root, ("m" + std::to_string(i)).c_str(), NewStruct());
  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  int32_t processed = 0, steps = 0;
  do {
    GC_Collect(-1);
    processed += GC_LastStepProcessed();
    if (++steps == 1) {
      EXPECT_EQ(GC_LastStepProcessed(), 32);
    }
  } while (GC_IsMarking());
  // The root, its members, and the few engine objects marked with them.
  EXPECT_GE(processed, 301);
  EXPECT_LT(processed, 301 + 32);
  FinishCollection();
}

TEST_F(GCStepTest, AWalkMarksSmallStructsInPlaceInWalkOrderUntilTheStepsShareIsUsed) {
  // A container's members (map order) or an array's items (index order):
  // those that can be marked in place are, in walk order, until the entry's
  // share of the step is used; the rest are queued, as is everything the
  // marked ones hold. A struct too large to mark in place is queued wherever
  // it sits in the walk.
  struct Case {
    const char* name;
    bool array;
  };
  const Case cases[] = {{"map members", false}, {"array items", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZqrObjectBase* root = Root();
    std::vector<ZqrObjectBase*> members;
    for (int i = 0; i < 48; ++i) {
      members.push_back(NewStruct());
      const int fields = i == 7 ? 6 : 1;  // six members spill into a 16-bucket map
      for (int f = 0; f < fields; ++f) Store(members.back(), ("f" + std::to_string(f)).c_str(), NewStruct());
    }
    if (c.array) {
      RValue list;
      RValue_InitUndefined(&list);
      list.flags = 0;
      GCOwnerStack_Push(root);
      for (int32_t i = 0; i < 48; ++i) {
        RValue item;
        RValue_InitObject(&item, members[static_cast<size_t>(i)]);
        item.flags = 0;
        RValue_ArrayAssign(&list, &item, nullptr, i);
      }
      GCOwnerStack_PopOne();
      root->SetNamedValue("list", &list, RVALUE_FLAG_ALL_PROPERTIES);
      RValue_Free(&list);
    } else {
      for (int i = 0; i < 48; ++i) Store(root, ("m" + std::to_string(i)).c_str(), members[static_cast<size_t>(i)]);
      members.clear();
      for (ZqrMemberWalk walk(root); walk.Next();) members.push_back(walk.Cell()->obj);
    }
    ZqrObjectBase* large = nullptr;
    for (ZqrObjectBase* m : members) {
      if (m->MemberCount() > 1) large = m;
    }
    ASSERT_NE(large, nullptr);

    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(0);
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsMarking());
    ASSERT_EQ(GC_LastStepProcessed(), 32);
    auto marked = [](const ZqrObjectBase* o) { return o->m_markStamp >= GCCollectionNumber; };
    auto queued = [](const ZqrObjectBase* o) { return (o->m_flags & OBJECT_FLAG_MARK_QUEUED) != 0; };
    ASSERT_TRUE(marked(root));
    EXPECT_FALSE(marked(large));
    EXPECT_TRUE(queued(large));
    size_t inPlace = 0;
    bool pastShare = false;
    for (ZqrObjectBase* m : members) {
      if (m == large) continue;
      if (marked(m)) {
        EXPECT_FALSE(pastShare) << "a struct marked in place after one that was queued";
        EXPECT_FALSE(queued(m));
        for (ZqrMemberWalk walk(m); walk.Next();) EXPECT_TRUE(queued(walk.Cell()->obj));
        ++inPlace;
      } else {
        pastShare = true;
        EXPECT_TRUE(queued(m));
      }
    }
    // The step's 32 entries: the root and the entries before it (the array
    // holder one more) and the structs marked in place.
    EXPECT_GT(inPlace, 20u);
    EXPECT_LT(inPlace, 32u);
    FinishCollection();
    GC_Shutdown();
    Object_CreateGlobals(16);
  }
}

TEST_F(GCStepTest, WhatTheOneMemberOfAStructMarkedInPlaceHoldsIsKept) {
  // Structs of one member, marked in place during a walk: the member's
  // struct or array (reached only through it) is queued, and survives.
  struct Case {
    const char* name;
    bool array;
  };
  const Case cases[] = {{"a struct", false}, {"an array", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZqrObjectBase* root = Root();
    std::vector<ZqrObjectBase*> members;
    std::vector<ZqrObjectBase*> held;
    for (int32_t i = 0; i < 48; ++i) {
      members.push_back(NewStruct());
      if (c.array) {
        RValue list;
        RValue_InitUndefined(&list);
        list.flags = 0;
        RValue number;
        RValue_InitReal(&number, i);
        GCOwnerStack_Push(members.back());
        RValue_ArrayAssign(&list, &number, nullptr, 0);
        GCOwnerStack_PopOne();
        members.back()->SetNamedValue("held", &list, RVALUE_FLAG_ALL_PROPERTIES);
        held.push_back(list.arr->holder);
        RValue_Free(&list);
      } else {
        held.push_back(NewStruct());
        Store(members.back(), "held", held.back());
      }
      Store(root, ("m" + std::to_string(i)).c_str(), members.back());
    }
    std::vector<CWeakRef*> watches = {Watch(held.front()), Watch(held.back())};
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(0);
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsMarking());
    size_t inPlace = 0;
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i]->m_markStamp < GCCollectionNumber) continue;
      ++inPlace;
      EXPECT_TRUE(held[i]->m_flags & OBJECT_FLAG_MARK_QUEUED);
    }
    EXPECT_GT(inPlace, 20u);
    FinishCollection();
    for (CWeakRef* w : watches) EXPECT_NE(w->Target(), nullptr);
    GC_Shutdown();
    Object_CreateGlobals(16);
  }
}

TEST_F(GCStepTest, EveryPrototypeOfAStructMarkedInPlaceIsQueued) {
  // Structs marked in place in one step, whose prototypes repeat and
  // alternate: each prototype (reached only through them) is queued or
  // marked by the end of the step, and survives the collection. The structs
  // are the members of a young struct (marked during its walk) or of an old
  // one (remembered-set roots, marked as they are fed).
  for (const bool roots : {false, true}) {
    SCOPED_TRACE(roots ? "remembered roots" : "walk");
    ZqrObjectBase* holder = nullptr;
    if (roots) {
      GC_SetLoadingGameData(true);
      holder = NewStruct();
      GlobalStruct->SetNamedObject("holder", holder, RVALUE_FLAG_ALL_PROPERTIES);
      GC_SetLoadingGameData(false);
    } else {
      holder = Root();
    }
    std::vector<ZqrObjectBase*> prototypes = {NewStruct(), NewStruct(), NewStruct()};
    std::vector<CWeakRef*> watches;
    for (ZqrObjectBase* p : prototypes) watches.push_back(Watch(p));
    const size_t order[] = {0, 1, 0, 2, 2, 1};
    std::vector<ZqrObjectBase*> members;
    for (size_t i = 0; i < 48; ++i) {
      members.push_back(NewStruct());
      members.back()->SetPrototype(prototypes[order[i % 6]]);
      Store(holder, ("m" + std::to_string(i)).c_str(), members.back());
    }
    prototypes.clear();
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(0);
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsMarking());
    auto markedOrQueued = [](const ZqrObjectBase* o) {
      return o->m_markStamp >= GCCollectionNumber || (o->m_flags & OBJECT_FLAG_MARK_QUEUED) != 0;
    };
    size_t inPlace = 0;
    for (ZqrObjectBase* m : members) {
      if (m->m_markStamp < GCCollectionNumber) continue;
      ++inPlace;
      EXPECT_TRUE(markedOrQueued(m->m_prototype));
    }
    EXPECT_GT(inPlace, 20u);
    FinishCollection();
    for (CWeakRef* w : watches) EXPECT_NE(w->Target(), nullptr);
    GC_Shutdown();
    Object_CreateGlobals(16);
  }
}

TEST_F(GCStepTest, AStepEndsRightAfterAHugeArray) {
  // 5,000 numbers, then a chain of structs behind the last item: the array
  // counts as 5,000 entries, so the clock is read as soon as it is marked.
  ZqrObjectBase* root = Root();
  RValue list;
  RValue_InitUndefined(&list);
  list.flags = 0;
  RValue number;
  RValue_InitReal(&number, 1.0);
  number.flags = 0;
  GCOwnerStack_Push(root);
  for (int32_t i = 0; i < 5000; ++i) RValue_ArrayAssign(&list, &number, nullptr, i);
  ZqrObjectBase* head = NewStruct();
  BuildChain(head, 100);
  RValue headValue;
  RValue_InitObject(&headValue, head);
  headValue.flags = 0;
  RValue_ArrayAssign(&list, &headValue, nullptr, 5000);
  GCOwnerStack_PopOne();
  root->SetNamedValue("list", &list, RVALUE_FLAG_ALL_PROPERTIES);
  RValue_Free(&list);
  CWeakRef* watch = Watch(head);

  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  GC_Collect(-1);
  ASSERT_TRUE(GC_IsMarking());
  EXPECT_GE(GC_LastStepProcessed(), 5001);
  EXPECT_LT(GC_LastStepProcessed(), 5001 + 32) << "the step went on past the array";
  EXPECT_GT(GC_MarkListLength(), 0);
  FinishCollection();
  EXPECT_EQ(watch->Target(), head);
}

// A fresh world holding `chained` young structs; one collection of
// generation 0 with each clock reading advancing `tick` us.
struct SmallCollection {
  int32_t touched;
  int64_t time;
  int32_t next;
};
SmallCollection CollectYoung(int32_t chained, int64_t tick) {
  ZqrObjectBase* root = NewStruct();
  GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
  BuildChain(root, chained);
  TickingClock clock(tick);
  CClockOverride use(&clock);
  GC_Collect(0);
  return {GCGenerations[0].objectsTouched, GCGenerations[0].traversalTime, GC_NextGeneration()};
}

TEST_F(GCStepTest, SmallCollectionsStayInTheYoungestGeneration) {
  const int32_t base = CollectYoung(0, 0).touched;
  ASSERT_GT(base, 0);
  ASSERT_LT(base, 100);
  // A first collection of generation 0 keeps the initial collection ratio
  // (4096), so any collection that is not small escalates by the ratio rule.
  struct Case {
    int32_t touched;
    int64_t time;
    int32_t next;
  };
  const Case cases[] = {{200, 0, 0}, {201, 0, 1}, {base + 5, 500, 0}, {base + 5, 501, 1}, {200, 500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "touched " << c.touched << ", time " << c.time);
    GC_Shutdown();
    Object_CreateGlobals(16);
    const SmallCollection r = CollectYoung(c.touched - base, c.time);
    EXPECT_EQ(r.touched, c.touched);
    EXPECT_EQ(r.time, c.time);
    EXPECT_EQ(r.next, c.next);
  }
}

TEST_F(GCStepTest, HeadlessTurnsAutomaticCollectionAndTheFinalCollectionOff) {
  GC_SetHeadless(true);
  EXPECT_TRUE(GC_IsHeadless());
  EXPECT_FALSE(GC_IsAutomatic());
  ZqrObjectBase* loose = NewStruct();
  CWeakRef* watch = Watch(loose);
  const int32_t frame = GC_Frame();
  GC_Collect(-1);
  GC_Collect(4);  // the game-end collection, too, waits for automatic collection
  EXPECT_FALSE(GC_CompletedThisFrame());
  EXPECT_EQ(GC_Frame(), frame);
  GC_FinalCollect();
  EXPECT_EQ(watch->Target(), loose) << "no final collection when headless";
  // gc_collect still collects.
  GC_RequestCollection();
  GC_Collect(-1);
  EXPECT_TRUE(GC_CompletedThisFrame());
  EXPECT_EQ(watch->Target(), nullptr);

  // Not headless: the final collection collects even with automatic
  // collection off, and leaves the setting as it was.
  GC_SetHeadless(false);
  EXPECT_FALSE(GC_IsAutomatic());
  ZqrObjectBase* other = NewStruct();
  CWeakRef* otherWatch = Watch(other);
  GC_FinalCollect();
  EXPECT_EQ(otherWatch->Target(), nullptr);
  EXPECT_FALSE(GC_IsAutomatic());
}

TEST_F(GCStepTest, StatisticsReportTheLastCompletedCollectionOfThisFrameOnly) {
  BuildChain(Root(), 50);
  for (int i = 0; i < 7; ++i) NewStruct();
  GC_Collect(-1);
  GCStats stats;
  GC_GetStats(&stats);
  EXPECT_EQ(stats.numGenerations, 5);
  EXPECT_EQ(stats.generationCollected, 0);
  EXPECT_EQ(stats.objectsCollected, 7);
  EXPECT_GE(stats.objectsTouched, 51);
  EXPECT_EQ(stats.gcFrame, GC_Frame());
  // A frame whose step does not complete reports no collection.
  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  GC_Collect(-1);
  ASSERT_TRUE(GC_IsMarking());
  GC_GetStats(&stats);
  EXPECT_EQ(stats.objectsTouched, 0);
  EXPECT_EQ(stats.objectsCollected, 0);
  EXPECT_EQ(stats.traversalTime, 0);
  FinishCollection();
}

TEST_F(GCStepTest, AnOldContainerWrittenDuringMarkingKeepsWhatItReceives) {
  // Generation 1 is collected incrementally while an old struct that sits
  // inside the collected slot range (but is never traversed by this
  // collection) receives the only reference to a young struct.
  const CStepValidation validating(true);
  NewStruct();  // the lowest young slot, below the old struct
  GC_SetLoadingGameData(true);
  // No prototype: a young one would file the old struct in the remembered
  // set of generation 1, and the collection would traverse it anyway.
  ZqrObjectBase* old = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  GlobalStruct->SetNamedObject("old", old, RVALUE_FLAG_ALL_PROPERTIES);
  GC_SetLoadingGameData(false);
  ASSERT_EQ(old->m_generation, 4);
  ASSERT_EQ(old->m_flags & OBJECT_FLAG_REMEMBERED, 0);
  ZqrObjectBase* root = Root();
  std::vector<ZqrObjectBase*> chain = BuildChain(root, 600);
  ZqrObjectBase* last = chain.back();
  CWeakRef* watch = Watch(last);

  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  GC_NoteDroppedReference(root);  // escalates the automatic choice to generation 1
  GC_Collect(-1);
  ASSERT_TRUE(GC_IsMarking());
  ASSERT_EQ(GC_CollectingGeneration(), 1);
  int32_t low = 0, high = 0;
  GC_CollectedRange(&low, &high);
  ASSERT_GT(old->m_gcSlot, low);
  ASSERT_LT(old->m_gcSlot, high);
  // Move the chain's last link from the unmarked end to the old struct.
  Store(chain[chain.size() - 2], "next", nullptr);
  Store(old, "kept", last);
  std::vector<std::string> report;
  EXPECT_EQ(GCValidate_Check(&report), 0) << (report.empty() ? "" : report[0]);
  FinishCollection();
  EXPECT_EQ(watch->Target(), last);
}

TEST_F(GCStepTest, TheTableGrowingBetweenMarkingStepsKeepsTheMarksMadeSoFar) {
  // A chain marked over many short steps, and between two of them enough
  // new structs, half of them kept, to make the table grow (with it the mark
  // bitmap): the links marked before the growth stay marked, and every
  // link and every kept newcomer survives.
  const CStepValidation validating(true);
  ZqrObjectBase* root = Root();
  std::vector<ZqrObjectBase*> chain = BuildChain(root, 2000);
  CWeakRef* first = Watch(chain.front());
  CWeakRef* last = Watch(chain.back());
  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  GC_Collect(-1);
  GC_Collect(-1);
  ASSERT_TRUE(GC_IsMarking());
  const int32_t length = GC_TableLength();
  ZqrObjectBase* keeper = NewStruct();
  Store(root, "keeper", keeper);
  std::vector<CWeakRef*> kept;
  for (int32_t i = 0; GC_TableLength() == length; ++i) {
    ZqrObjectBase* born = NewStruct();
    if (i % 2 == 0) {
      Store(keeper, ("m" + std::to_string(i)).c_str(), born);
      if (kept.size() < 50) kept.push_back(Watch(born));
    }
  }
  ASSERT_TRUE(GC_IsMarking());
  FinishCollection();
  GC_Collect(0);
  EXPECT_EQ(first->Target(), chain.front());
  EXPECT_EQ(last->Target(), chain.back());
  for (CWeakRef* w : kept) EXPECT_NE(w->Target(), nullptr);
}

// Remembered-set roots in the thousands are fed from windows the collector
// makes itself, here over steps that each stop at their first check point;
// in the tens of thousands, over steps of a hundred checks, the larger
// windows come from the helper thread, or, while it is held, each is given
// up when its turn comes and the collector makes it. (The invariants are
// checked after every step of the first case only: over the larger heaps
// the checks would take most of a sanitized run.)
struct RootCase {
  int32_t roots;
  int64_t budget;  // microseconds, read as a check each
  bool helperHeld;
};
constexpr RootCase kRootCases[] = {{3000, 0, false}, {20000, 100, false}, {20000, 100, true}};

TEST_F(GCStepTest, YoungStructsKeptOnlyByOldOnesSurviveWhenTheirRootsAreFedOverManyShortSteps) {
  // Old structs (game data) receive young ones: those are roots of the young
  // collection through the remembered set, which feeds them to the mark
  // list a few at a time. Short steps (with no budget each stops at its
  // first check point) make the feeding, the marking of what it queued and
  // the resumption of a half-marked list meet at every kind of step boundary.
  for (const auto [roots, budget, helperHeld] : kRootCases) {
    SCOPED_TRACE(testing::Message() << roots << (helperHeld ? " held" : ""));
    RootWindow_SetHeld(helperHeld);
    const CStepValidation validating(roots < 10000);
    GC_SetLoadingGameData(true);
    std::vector<ZqrObjectBase*> holders;
    for (int32_t h = 0; h < 8; ++h) {
      holders.push_back(ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
      GlobalStruct->SetNamedObject(("holder" + std::to_string(h)).c_str(), holders.back(), RVALUE_FLAG_ALL_PROPERTIES);
    }
    GC_SetLoadingGameData(false);
    std::vector<CWeakRef*> kept;
    std::vector<CWeakRef*> dropped;
    for (int32_t i = 0; i < roots; ++i) {
      ZqrObjectBase* young = NewStruct();
      ZqrObjectBase* child = NewStruct();  // reached only through the root
      Store(young, "child", child);
      Store(holders[static_cast<size_t>(i % 8)], ("m" + std::to_string(i)).c_str(), young);
      kept.push_back(Watch(young));
      kept.push_back(Watch(child));
      if (i % 3 == 0) dropped.push_back(Watch(NewStruct()));
    }
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(budget);
    EXPECT_GT(FinishCollection(), 10);
    for (CWeakRef* w : kept) ASSERT_NE(w->Target(), nullptr);
    for (CWeakRef* w : dropped) EXPECT_EQ(w->Target(), nullptr);
    GC_Shutdown();
    RootWindow_SetHeld(false);
    Object_CreateGlobals(16);
  }
}

TEST_F(GCStepTest, ARootDeletedBeforeItsTurnIsPassedOverAndSoIsWhatTakesItsMemory) {
  // The remembered set's roots are gathered ahead of being marked. Those
  // still to come after a short step are let go by their holder and
  // deleted, and as many unreachable structs are made, which may take the
  // deleted ones' memory: the collection must not read a deleted root (the
  // sanitizer build catches any read), the others stay, and the new structs,
  // made outside the range being collected, go with the next collection.
  // With many roots they are deleted later, when windows made on the helper
  // hold some of them.
  for (const auto [count, budget, helperHeld] : kRootCases) {
    SCOPED_TRACE(testing::Message() << count << (helperHeld ? " held" : ""));
    RootWindow_SetHeld(helperHeld);
    const CStepValidation validating(count < 10000);
    GC_SetLoadingGameData(true);
    ZqrObjectBase* holder = NewStruct();
    GlobalStruct->SetNamedObject("holder", holder, RVALUE_FLAG_ALL_PROPERTIES);
    GC_SetLoadingGameData(false);
    std::vector<ZqrObjectBase*> roots;
    for (int32_t i = 0; i < count; ++i) {
      roots.push_back(NewStruct());
      Store(holder, ("m" + std::to_string(i)).c_str(), roots.back());
    }
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(budget);
    std::vector<CWeakRef*> kept;
    std::vector<const void*> deletedAt;
    GC_Collect(-1);
    ASSERT_TRUE(GC_IsMarking());
    if (count > 10000) {
      // Until a fifth of the roots are still to come: the collector marks a
      // window the helper made, and the helper has made the last.
      auto pending = [&] { return std::ranges::count_if(roots, [](auto* r) { return GC_IsPendingRoot(r); }); };
      for (int32_t step = 0; step < 10000 && pending() > count / 5; ++step) GC_Collect(-1);
      ASSERT_TRUE(GC_IsMarking());
    }
    for (size_t i = 0; i < roots.size(); ++i) {
      if (!GC_IsPendingRoot(roots[i])) {
        kept.push_back(Watch(roots[i]));
        continue;
      }
      Store(holder, ("m" + std::to_string(i)).c_str(), nullptr);
      deletedAt.push_back(roots[i]);
      delete roots[i];
    }
    ASSERT_FALSE(kept.empty());
    ASSERT_FALSE(deletedAt.empty());
    std::vector<CWeakRef*> garbage;
    for (size_t i = 0; i < deletedAt.size(); ++i) garbage.push_back(Watch(NewStruct()));
    FinishCollection();
    for (CWeakRef* w : kept) ASSERT_NE(w->Target(), nullptr);
    FinishCollection();
    for (CWeakRef* w : kept) ASSERT_NE(w->Target(), nullptr);
    for (CWeakRef* w : garbage) ASSERT_EQ(w->Target(), nullptr);
    GC_Shutdown();
    RootWindow_SetHeld(false);
    Object_CreateGlobals(16);
  }
}

}  // namespace

}  // namespace gc_step_test
