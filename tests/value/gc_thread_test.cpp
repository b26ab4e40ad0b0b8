// The collector thread, run both as a real thread and inline (as under the
// headless backend): what waits for the flush (pooled structs, counts of
// strings and arrays held by freed objects), when a batch is handed over,
// array holders deleted one batch later, a sweep that waits for a busy
// thread, the thread setting, the thread's pacing, and a mixed workload.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/Lock.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/GCThread.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "tests/value/gc_test_support.h"

namespace gc_thread_test {

namespace {

using gctest::CStepValidation;
using gctest::NewStruct;
using gctest::Store;
using gctest::Watch;

class GCThreadTest : public ::testing::TestWithParam<GCThreadMode> {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    // The counts below are of this test's objects alone: whatever an earlier
    // test left to the collector goes first.
    GC_Shutdown();
    failuresBefore_ = GC_ValidationFailures();
    Object_CreateGlobals(16);
    ASSERT_TRUE(GCThread_Start(GetParam()));
    ASSERT_EQ(GCThread_IsInline(), GetParam() == GCThreadMode::Inline);
  }
  void TearDown() override {
    GC_SetThreadSetting(true);
    GC_Shutdown();
    EXPECT_FALSE(GCThread_Running());
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
    EXPECT_EQ(GC_LiveCount(), 0);
  }
  // One frame's collection step, completed (the virtual clock never moves
  // during a step, so only a busy thread can hold the sweep back).
  static void CollectAndRelease() {
    GC_Collect(-1);
    ASSERT_TRUE(GC_CompletedThisFrame());
    GCThread_Wait();
  }
  static RValue Text(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    v.flags = 0;
    return v;
  }

  int32_t failuresBefore_ = 0;
};

TEST_P(GCThreadTest, AFreedStructIsReusableOnlyAfterTheFlush) {
  ZqrObjectBase* loose = NewStruct();
  loose->SetNamedString("name", "gone", RVALUE_FLAG_ALL_PROPERTIES);
  const int32_t pooled = ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT);
  CollectAndRelease();
  EXPECT_EQ(ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT), pooled) << "released, but not yet on the free list";
  ZqrObjectBase* fresh = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  EXPECT_NE(fresh, loose);
  GC_FlushDeferredReleases();
  EXPECT_EQ(ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT), pooled + 1);
  ZqrObjectBase* reborn = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  EXPECT_EQ(reborn, loose);
  EXPECT_EQ(reborn->FindNamedVariable("name"), nullptr) << "variables released";
  EXPECT_GE(reborn->m_gcSlot, 0);
}

TEST_P(GCThreadTest, ABatchWithNothingToReleaseIsNotHandedOver) {
  NewStruct();
  CollectAndRelease();
  GC_FlushDeferredReleases();
  const uint32_t batches = GCThread_BatchesDone();
  CollectAndRelease();
  EXPECT_EQ(GCThread_BatchesDone(), batches);
  EXPECT_EQ(GCThread_CollectionTime(), 0);
}

TEST_P(GCThreadTest, CountsHeldByFreedObjectsDropAtTheFlush) {
  RValue shared = Text("shared text");
  RValue list;
  RValue_InitUndefined(&list);
  list.flags = 0;
  RValue_ArrayAssign(&list, &shared, nullptr, 0);
  GlobalStruct->SetNamedValue("list", &list, RVALUE_FLAG_ALL_PROPERTIES);  // keeps the array
  const uint32_t textCount = shared.str->count;
  const int32_t listCount = list.arr->count;

  // A struct with map cells, one with a slot array, a method and an array
  // holder, each holding the text or the array, all unreachable.
  ZqrObjectBase* mapped = NewStruct();
  mapped->SetNamedValue("text", &shared, RVALUE_FLAG_ALL_PROPERTIES);
  mapped->SetNamedValue("list", &list, RVALUE_FLAG_ALL_PROPERTIES);
  ZqrObjectBase* slotted = ZqrObjectBase_NewPooled(2, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
  RValue_CopyConstruct(&slotted->m_slots[0], &shared);
  RValue_CopyConstruct(&slotted->m_slots[1], &list);
  auto* method = new CScriptRef(0);
  RValue_CopyConstruct(&method->m_firstValue, &shared);
  RValue items;
  RValue_InitUndefined(&items);
  items.flags = 0;
  // Made under a young owner: without one the array's holder would be
  // remembered as stored into the global struct.
  GCOwnerStack_Push(NewStruct());
  RValue_ArrayAssign(&items, &shared, nullptr, 0);
  RValue_ArrayAssign(&items, &list, nullptr, 1);
  GCOwnerStack_PopOne();
  RValue_Free(&items);  // the holder is now unreachable
  EXPECT_EQ(shared.str->count, textCount + 4);
  EXPECT_EQ(list.arr->count, listCount + 3);

  CollectAndRelease();
  EXPECT_EQ(shared.str->count, textCount + 4) << "the releasing side leaves counts to the main thread";
  EXPECT_EQ(list.arr->count, listCount + 3);
  GC_FlushDeferredReleases();
  EXPECT_EQ(shared.str->count, textCount);
  EXPECT_EQ(list.arr->count, listCount);
  EXPECT_STREQ(shared.str->text, "shared text");
  RValue_Free(&shared);
  RValue_Free(&list);
}

TEST_P(GCThreadTest, AnArrayHolderIsDeletedOnTheFollowingBatch) {
  RValue items;
  RValue_InitUndefined(&items);
  items.flags = 0;
  RValue number;
  RValue_InitReal(&number, 3.0);
  number.flags = 0;
  GCOwnerStack_Push(NewStruct());
  RValue_ArrayAssign(&items, &number, nullptr, 9);
  GCOwnerStack_PopOne();
  RValue_Free(&items);
  const uint32_t batches = GCThread_BatchesDone();
  CollectAndRelease();
  EXPECT_EQ(GCThread_BatchesDone(), batches + 1);
  EXPECT_EQ(GCThread_QueuedArrayCount(), 1u) << "items released, holder kept for the next batch";
  GC_FlushDeferredReleases();
  // Nothing else to free: the queued holder alone makes the next batch.
  CollectAndRelease();
  EXPECT_EQ(GCThread_BatchesDone(), batches + 2);
  EXPECT_EQ(GCThread_QueuedArrayCount(), 0u);
}

TEST_P(GCThreadTest, AnIncrementalSweepWaitsForABusyThreadAndResumesNextFrame) {
  if (GetParam() != GCThreadMode::Thread) GTEST_SKIP() << "an inline batch is never pending";
  NewStruct();
  CCriticalSection& term = GCThread_TermMutex();
  term.Enter();  // the thread blocks on its next batch
  GC_Collect(-1);
  ASSERT_TRUE(GC_CompletedThisFrame());
  EXPECT_TRUE(GCThread_Busy());
  ZqrObjectBase* loose = NewStruct();
  CWeakRef* watch = Watch(loose);
  for (int frame = 0; frame < 3; ++frame) {
    GC_Collect(-1);
    EXPECT_FALSE(GC_CompletedThisFrame());
    EXPECT_TRUE(GC_IsMarking());
  }
  EXPECT_EQ(watch->Target(), loose);
  term.Leave();
  GCThread_Wait();
  GC_Collect(-1);
  EXPECT_TRUE(GC_CompletedThisFrame());
  EXPECT_EQ(watch->Target(), nullptr);
  // A requested collection does not resume later: it waits.
  NewStruct();
  term.Enter();
  GC_Collect(-1);
  EXPECT_TRUE(GCThread_Busy());
  term.Leave();
  GC_RequestCollection();
  GC_Collect(-1);
  EXPECT_TRUE(GC_CompletedThisFrame());
}

TEST_P(GCThreadTest, TheThreadSettingIsTakenOverBeforeTheSweep) {
  GC_SetThreadSetting(false);
  EXPECT_TRUE(GC_ThreadFlag()) << "taken over by the next collection only";
  NewStruct();
  const int32_t pooled = ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT);
  const uint32_t batches = GCThread_BatchesDone();
  CollectAndRelease();
  EXPECT_FALSE(GC_ThreadFlag());
  EXPECT_EQ(ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT), pooled + 1) << "freed on the main thread";
  EXPECT_EQ(GCThread_BatchesDone(), batches);
  GC_SetThreadSetting(true);
  NewStruct();
  CollectAndRelease();
  EXPECT_TRUE(GC_ThreadFlag());
  EXPECT_EQ(GCThread_BatchesDone(), batches + 1);
}

TEST_P(GCThreadTest, AMixedWorkloadKeepsEveryReachableValue) {
  // Each frame replaces some members of a ring of holders with new structs
  // carrying texts, arrays, methods and weak references; the steps are
  // incremental and the sweeps go to the thread.
  const CStepValidation validating(true);
  TickingClock clock(3);
  CClockOverride use(&clock);
  const int64_t budget = GC_GetTargetFrameTime();
  GC_SetTargetFrameTime(100);
  constexpr int kHolders = 8;
  constexpr int kMembers = 24;
  ZqrObjectBase* holders[kHolders];
  for (ZqrObjectBase*& h : holders) {
    h = NewStruct();
    GlobalContainer_Add(h);
  }
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int frame = 0; frame < 150; ++frame) {
    for (int k = 0; k < 20; ++k) {
      const int h = static_cast<int>(next() % kHolders);
      const int m = static_cast<int>(next() % kMembers);
      ZqrObjectBase* s = NewStruct();
      const std::string text = "f" + std::to_string(frame) + "m" + std::to_string(m);
      s->SetNamedString("text", text.c_str(), RVALUE_FLAG_ALL_PROPERTIES);
      RValue list;
      RValue_InitUndefined(&list);
      list.flags = 0;
      RValue t = Text(text.c_str());
      GCOwnerStack_Push(s);
      RValue_ArrayAssign(&list, &t, nullptr, 0);
      RValue child;
      RValue_InitObject(&child, NewStruct());
      child.flags = 0;
      RValue_ArrayAssign(&list, &child, nullptr, 1);
      GCOwnerStack_PopOne();
      s->SetNamedValue("list", &list, RVALUE_FLAG_ALL_PROPERTIES);
      RValue_Free(&list);
      RValue_Free(&t);
      if (k % 5 == 0) {
        auto* method = new CScriptRef(0);
        RValue_InitObject(&method->m_boundSelf, s);
        GC_WriteBarrier(method, s);
        Store(s, "callback", method);
      }
      if (k % 7 == 0) Watch(s);
      Store(holders[h], ("m" + std::to_string(m)).c_str(), s);
    }
    GC_Collect(-1);
    if (frame % 50 == 49) {
      GC_RequestCollection();
      GC_Collect(-1);
    }
  }
  GCThread_WaitAndFlush();
  for (ZqrObjectBase* h : holders) {
    for (int m = 0; m < kMembers; ++m) {
      RValue* cell = h->FindNamedVariable(("m" + std::to_string(m)).c_str());
      if (!cell || RValue_Kind(cell) != VALUE_OBJECT) continue;
      ZqrObjectBase* s = cell->obj;
      ASSERT_GE(s->m_gcSlot, 0);
      RValue* text = s->FindNamedVariable("text");
      ASSERT_NE(text, nullptr);
      ASSERT_EQ(RValue_Kind(text), VALUE_STRING);
      const std::string expected = text->str->text;
      RValue* list = s->FindNamedVariable("list");
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(RValue_Kind(list), VALUE_ARRAY);
      ASSERT_EQ(list->arr->length, 2);
      EXPECT_EQ(std::string(list->arr->items[0].str->text), expected);
      ASSERT_EQ(RValue_Kind(&list->arr->items[1]), VALUE_OBJECT);
      EXPECT_GE(list->arr->items[1].obj->m_gcSlot, 0);
    }
  }
  GC_SetTargetFrameTime(budget);
}

INSTANTIATE_TEST_SUITE_P(Modes, GCThreadTest, ::testing::Values(GCThreadMode::Inline, GCThreadMode::Thread),
                         [](const ::testing::TestParamInfo<GCThreadMode>& param) {
                           return param.param == GCThreadMode::Inline ? std::string("Inline") : std::string("Thread");
                         });

TEST(GCThreadPacing, APassLastsAFrameCappedAtFortyMilliseconds) {
  struct Case {
    double fps;
    bool idle;
    int64_t elapsed;
    int64_t period;
  };
  const Case cases[] = {
      {60.0, false, 100000, 16666},  // a frame
      {60.0, false, 5000, 5000},     // the time since the last pass
      {10.0, false, 100000, 40000},  // the cap
      {10.0, true, 1000, 40000},     // idle: the frame, capped
      {60.0, true, 1000, 16666},
      {0.5, false, 900000, 40000},  // at least 1 fps
      {0.0, true, 0, 40000},        // no game clock: the cap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fps << " fps, idle " << c.idle << ", elapsed " << c.elapsed);
    GCThreadPacing pacing;
    EXPECT_EQ(GCThread_PassDeadline(&pacing, 1000, c.fps, c.idle), -1) << "no deadline on the first pass";
    EXPECT_EQ(GCThread_PassDeadline(&pacing, 1000 + c.elapsed, c.fps, c.idle), 1000 + c.elapsed + c.period);
  }
}

TEST(GCThreadPacing, SleepShrinksQuicklyAndGrowsSlowly) {
  GCThreadPacing pacing;
  struct Step {
    int64_t remaining;
    int64_t sleep;
  };
  const Step steps[] = {
      {16666, 0},    // the first pass with a deadline does not sleep
      {16666, 333},  // + int(16666 x 0.02)
      {16666, 659},  // + int((16666 - 333) x 0.02)
      {500, 350},    // above 0.7 of what remains: cut to it
      {500, 353},    // + int(150 x 0.02)
      {-100, 0},     // never below 0
  };
  for (const Step& s : steps) EXPECT_EQ(GCThread_NextSleep(&pacing, s.remaining), s.sleep) << s.remaining;
}

}  // namespace

}  // namespace gc_thread_test
