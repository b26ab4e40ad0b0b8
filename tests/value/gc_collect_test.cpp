// Collection: what survives (global container, owner stack, values in live
// structs and arrays, remembered sets) and what is freed (unreachable structs,
// cycles, methods, array holders), dispose, slot reuse, and the validation
// that catches a store that bypassed the write barrier.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/GCValidate.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/RValue.h"
#include "engine/value/VariableNames.h"
#include "tests/value/gc_test_support.h"

namespace gc_collect_test {

namespace {

using gctest::CStepValidation;
using gctest::NewStruct;
using gctest::Store;
using gctest::Watch;

class GCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    failuresBefore_ = GC_ValidationFailures();
    Object_CreateGlobals(16);
  }
  void TearDown() override {
    GC_Shutdown();
    EXPECT_EQ(GCOwnerStack_Count(), 0);
    EXPECT_EQ(GC_LiveCount(), 0) << "objects left after shutdown";
  }

  // A struct reachable from the global container.
  static ZqrObjectBase* Rooted() {
    ZqrObjectBase* o = NewStruct();
    GlobalContainer_Add(o);
    return o;
  }

  int32_t failuresBefore_ = 0;
  // A test that replaces a hook leaves the registered ones to the next.
  gctest::CRegisteredObjectHooks hooks_;
};

TEST_F(GCTest, UnreachableStructIsFreedAndRootedOnesSurvive) {
  ZqrObjectBase* root = Rooted();
  ZqrObjectBase* held = NewStruct();
  Store(root, "child", held);
  ZqrObjectBase* loose = NewStruct();
  ZqrObjectBase* written = NewStruct();  // on the owner stack while "being written"
  CWeakRef* wHeld = Watch(held);
  CWeakRef* wLoose = Watch(loose);
  CWeakRef* wWritten = Watch(written);
  const int32_t pooledBefore = ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT);

  GCOwnerStack_Push(written);
  GC_Collect(4);
  EXPECT_EQ(wHeld->Target(), held);
  EXPECT_EQ(wWritten->Target(), written);
  EXPECT_EQ(wLoose->Target(), nullptr);
  // A freed plain struct goes to its kind's free list, not to the heap.
  EXPECT_EQ(ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT), pooledBefore + 1);

  GCOwnerStack_PopOne();
  GC_Collect(4);
  EXPECT_EQ(wWritten->Target(), nullptr);
  EXPECT_EQ(wHeld->Target(), held);

  // Overwriting the only reference frees it on the next collection.
  Store(root, "child", nullptr);
  GC_Collect(4);
  EXPECT_EQ(wHeld->Target(), nullptr);
}

// A struct made plain is marked from its header alone: one that has since
// grown a member map or taken another prototype is marked through what it
// became.
TEST_F(GCTest, AStructIsMarkedThroughWhatItBecameAfterItWasMade) {
  struct Case {
    const char* what;
    void (*change)(ZqrObjectBase* holder, ZqrObjectBase* young);
  };
  const Case cases[] = {
      {"a fifth member, kept in a member map",
       [](ZqrObjectBase* holder, ZqrObjectBase* young) {
         for (const char* name : {"a", "b", "c", "d"}) Store(holder, name, nullptr);
         Store(holder, "fifth", young);
       }},
      {"another prototype", [](ZqrObjectBase* holder, ZqrObjectBase* young) { holder->SetPrototype(young); }},
  };
  const CStepValidation validate(true);
  for (const Case& c : cases) {
    ZqrObjectBase* holder = NewStruct();
    EXPECT_NE(holder->m_flags & OBJECT_FLAG_PLAIN_STRUCT, 0) << c.what;
    // Held by a member: marked in place, as most structs are.
    Store(Rooted(), "holder", holder);
    ZqrObjectBase* young = NewStruct();
    CWeakRef* w = Watch(young);
    c.change(holder, young);
    EXPECT_EQ(holder->m_flags & OBJECT_FLAG_PLAIN_STRUCT, 0) << c.what;
    GC_Collect(4);
    EXPECT_EQ(w->Target(), young) << c.what;
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_) << c.what;
  }
}

// A struct with a member map is queued and marked through its map: a small
// one bucket by bucket, a larger one as a stream; every member survives, and
// goes with the struct.
TEST_F(GCTest, EveryMemberOfAStructWithAMapIsMarked) {
  for (const int members : {6, 12, 40}) {
    ZqrObjectBase* holder = NewStruct();
    ZqrObjectBase* root = Rooted();
    Store(root, "holder", holder);
    std::vector<CWeakRef*> watched;
    for (int m = 0; m < members; ++m) {
      ZqrObjectBase* member = NewStruct();
      watched.push_back(Watch(member));
      Store(holder, ("m" + std::to_string(m)).c_str(), member);
    }
    ASSERT_NE(holder->m_map, nullptr) << members;
    GC_Collect(4);
    for (int m = 0; m < members; ++m) {
      EXPECT_NE(watched[static_cast<size_t>(m)]->Target(), nullptr) << members << " members, m" << m;
    }
    Store(root, "holder", nullptr);
    GC_Collect(4);
    for (CWeakRef* w : watched) EXPECT_EQ(w->Target(), nullptr) << members << " members";
  }
}

TEST_F(GCTest, CyclesAreCollected) {
  ZqrObjectBase* a = NewStruct();
  ZqrObjectBase* b = NewStruct();
  Store(a, "next", b);
  Store(b, "next", a);
  Store(a, "self", a);
  CWeakRef* wa = Watch(a);
  CWeakRef* wb = Watch(b);
  ZqrObjectBase* root = Rooted();
  Store(root, "ring", a);
  GC_Collect(4);
  EXPECT_EQ(wa->Target(), a);
  EXPECT_EQ(wb->Target(), b);
  Store(root, "ring", nullptr);
  GC_Collect(4);
  EXPECT_EQ(wa->Target(), nullptr);
  EXPECT_EQ(wb->Target(), nullptr);
}

// Two worlds in one process: a run ends without releasing its globals (as
// the runner's shutdown leaves them) and the next world makes its own. The
// next shutdown frees both worlds: left a root, the first one's global
// struct would outlive it, its filings forgotten by the reset, and the next
// partial collection would free its young member under it.
TEST_F(GCTest, AShutdownFreesTheGlobalsOfEveryWorld) {
  Store(GlobalStruct, "held", NewStruct());
  Object_CreateGlobals(16);
  Store(GlobalStruct, "held", NewStruct());
  GC_Shutdown();
  EXPECT_EQ(GC_LiveCount(), 0) << "objects of the first world left";
  // A third world's partial collection, checked after each step.
  Object_CreateGlobals(16);
  Store(GlobalStruct, "held", NewStruct());
  const CStepValidation validate(true);
  GC_Collect(0);
  EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
}

TEST_F(GCTest, ArraysKeepTheirItemsAliveAndTheirHoldersAreFreed) {
  ZqrObjectBase* root = Rooted();
  ZqrObjectBase* item = NewStruct();
  RValue array;
  RValue_InitUndefined(&array);
  array.flags = 0;
  RValue element;
  RValue_InitObject(&element, item);
  element.flags = 0;
  RValue_ArrayAssign(&array, &element, nullptr, 3);
  ASSERT_EQ(RValue_Kind(&array), VALUE_ARRAY);
  ZqrObjectBase* holder = array.arr->holder;
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->m_kind, OBJECT_KIND_ARRAY);
  root->SetNamedValue("list", &array, RVALUE_FLAG_ALL_PROPERTIES);
  RValue_Free(&array);  // the local's count goes; the struct's stays
  CWeakRef* wItem = Watch(item);
  CWeakRef* wHolder = Watch(holder);

  GC_Collect(4);
  EXPECT_EQ(wItem->Target(), item);
  EXPECT_EQ(wHolder->Target(), holder);
  RValue* list = root->FindNamedVariable("list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(RValue_Kind(list), VALUE_ARRAY);
  EXPECT_EQ(list->arr->length, 4);
  EXPECT_EQ(list->arr->items[3].obj, item);

  Store(root, "list", nullptr);
  GC_Collect(4);
  EXPECT_EQ(wItem->Target(), nullptr);
  EXPECT_EQ(wHolder->Target(), nullptr);
}

TEST_F(GCTest, DeadArraysOutliveWhatDiesWithThemInTheSameSweep) {
  // Holders made before the values that refer to them sit in lower slots,
  // so the sweep meets them first: their arrays must stay until every dead
  // value holding them has dropped its count (the sanitizer build sees a
  // use after free otherwise).
  ZqrObjectBase* scratch = NewStruct();
  GCOwnerStack_Push(scratch);
  RValue number;
  RValue_InitReal(&number, 2.0);
  number.flags = 0;
  RValue inner;
  RValue_InitUndefined(&inner);
  inner.flags = 0;
  RValue_ArrayAssign(&inner, &number, nullptr, 4);
  RValue outer;
  RValue_InitUndefined(&outer);
  outer.flags = 0;
  RValue_ArrayAssign(&outer, &inner, nullptr, 0);  // an array inside an array
  GCOwnerStack_PopOne();
  ZqrObjectBase* holderOfBoth = NewStruct();
  holderOfBoth->SetNamedValue("inner", &inner, RVALUE_FLAG_ALL_PROPERTIES);
  holderOfBoth->SetNamedValue("outer", &outer, RVALUE_FLAG_ALL_PROPERTIES);
  CWeakRef* wInner = Watch(inner.arr->holder);
  CWeakRef* wOuter = Watch(outer.arr->holder);
  RValue_Free(&inner);
  RValue_Free(&outer);
  GC_Collect(4);
  EXPECT_EQ(wInner->Target(), nullptr);
  EXPECT_EQ(wOuter->Target(), nullptr);
}

TEST_F(GCTest, MethodsKeepTheirBoundSelfAndAreDeletedWhenUnreachable) {
  ZqrObjectBase* root = Rooted();
  ZqrObjectBase* self = NewStruct();
  auto* method = new CScriptRef(0);
  EXPECT_EQ(method->m_prototype, MethodPrototype);
  RValue_InitObject(&method->m_boundSelf, self);
  GC_WriteBarrier(method, self);
  Store(root, "callback", method);
  CWeakRef* wSelf = Watch(self);
  CWeakRef* wMethod = Watch(method);
  GC_Collect(4);
  EXPECT_EQ(wSelf->Target(), self);
  EXPECT_EQ(wMethod->Target(), method);
  Store(root, "callback", nullptr);
  GC_Collect(4);
  EXPECT_EQ(wMethod->Target(), nullptr);
  EXPECT_EQ(wSelf->Target(), nullptr);
}

TEST_F(GCTest, YoungObjectStoredIntoAnOldOneSurvivesMinorCollections) {
  GC_SetLoadingGameData(true);
  ZqrObjectBase* old = Rooted();
  GC_SetLoadingGameData(false);
  ASSERT_EQ(old->m_generation, 4);
  ZqrObjectBase* young = NewStruct();
  ASSERT_EQ(young->m_generation, 0);
  CWeakRef* w = Watch(young);
  Store(old, "young", young);
  EXPECT_NE(young->m_flags & OBJECT_FLAG_REMEMBERED, 0);

  GC_Collect(0);
  EXPECT_EQ(w->Target(), young);
  // Dropping the reference does not take it out of the remembered set: the
  // young object outlives collections of its own generation...
  Store(old, "young", nullptr);
  GC_Collect(0);
  EXPECT_EQ(w->Target(), young);
  // ...and goes with a collection that reaches the old one.
  GC_Collect(4);
  EXPECT_EQ(w->Target(), nullptr);
}

TEST_F(GCTest, ADeadContainerLeavesEveryRememberedSetItWasFiledIn) {
  // An old container holding a young object is filed in the sets of the
  // generations between the two, the young object in its own; when both
  // die, no set may keep either.
  GC_SetLoadingGameData(true);
  ZqrObjectBase* holder = Rooted();
  ZqrObjectBase* container = NewStruct();
  GC_SetLoadingGameData(false);
  Store(holder, "container", container);
  ZqrObjectBase* young = NewStruct();
  Store(container, "young", young);
  for (int32_t g = 1; g <= 3; ++g) EXPECT_TRUE(GC_IsRemembered(g, container)) << "generation " << g;
  EXPECT_TRUE(GC_IsRemembered(0, young));
  CWeakRef* wContainer = Watch(container);
  CWeakRef* wYoung = Watch(young);
  Store(holder, "container", nullptr);
  GC_Collect(4);
  ASSERT_EQ(wContainer->Target(), nullptr);
  ASSERT_EQ(wYoung->Target(), nullptr);
  std::vector<std::string> report;
  EXPECT_EQ(GCValidate_Check(&report), 0) << (report.empty() ? "" : report[0]);
}

TEST_F(GCTest, MinorCollectionLeavesOlderGenerationsAlone) {
  // Old and young unreachable structs in alternate slots, so that the range
  // of each minor collection holds older objects among its own dead.
  std::vector<ZqrObjectBase*> old;
  for (int32_t i = 0; i < 40; ++i) {
    GC_SetLoadingGameData(true);
    old.push_back(NewStruct());  // unreachable, but generation 4
    GC_SetLoadingGameData(false);
    NewStruct();
  }
  std::vector<CWeakRef*> oldWatch;
  for (ZqrObjectBase* o : old) oldWatch.push_back(Watch(o));
  for (int32_t g = 0; g <= 3; ++g) {
    const int64_t collected = GC_TotalCollected();
    GC_Collect(g);
    // The young ones are freed by the first.
    EXPECT_EQ(GC_TotalCollected() - collected, g == 0 ? 40 : 0) << "generation " << g;
    for (size_t i = 0; i < old.size(); ++i) ASSERT_EQ(oldWatch[i]->Target(), old[i]) << "generation " << g;
  }
  GC_Collect(4);
  for (CWeakRef* w : oldWatch) EXPECT_EQ(w->Target(), nullptr);
}

TEST_F(GCTest, LargeCollectionsPromoteSurvivors) {
  ZqrObjectBase* root = Rooted();
  ZqrObjectBase* kept = NewStruct();
  Store(root, "kept", kept);
  ASSERT_EQ(kept->m_generation, 0);
  GC_Collect(2);  // generations below g - 1 move up one
  EXPECT_EQ(kept->m_generation, 1);
  GC_Collect(4);
  EXPECT_EQ(kept->m_generation, 2);
  EXPECT_EQ(GC_TableEntry(kept->m_gcSlot), kept);
  // Promoted, it still survives and stays reachable through its container.
  GC_Collect(0);
  GC_Collect(1);
  EXPECT_EQ(root->FindNamedVariable("kept")->obj, kept);
}

TEST_F(GCTest, DisposeRunsOnceAndTheObjectGoesOnALaterCollection) {
  static int calls;
  static ZqrObjectBase* disposedSelf;
  calls = 0;
  disposedSelf = nullptr;
  ObjectBase_Hooks.callValue = [](ZqrObjectBase* self, RValue*, RValue*, int32_t, RValue*) -> int32_t {
    ++calls;
    disposedSelf = self;
    return 0;
  };
  Variable_IdForName("@@Dispose@@");
  ZqrObjectBase* s = NewStruct();
  auto* method = new CScriptRef(0);
  Store(s, "@@Dispose@@", method);
  CWeakRef* w = Watch(s);
  GC_Collect(4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(disposedSelf, s);
  EXPECT_EQ(w->Target(), s) << "the collection that runs dispose frees nothing";
  GC_Collect(4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(w->Target(), nullptr);
}

TEST_F(GCTest, FreedSlotsAreReusedAndTheTableGrows) {
  NewStruct();  // creates the shared struct prototype
  GC_Collect(4);
  const int32_t live = GC_LiveCount();
  for (int i = 0; i < 3000; ++i) NewStruct();
  EXPECT_EQ(GC_LiveCount(), live + 3000);
  EXPECT_GE(GC_TableLength(), live + 3000);
  GC_Collect(4);
  EXPECT_EQ(GC_LiveCount(), live);
  const int32_t length = GC_TableLength();
  for (int i = 0; i < 3000; ++i) NewStruct();
  EXPECT_EQ(GC_TableLength(), length) << "free slots are taken before the table grows";
  for (int32_t s = 0; s < GC_TableLength(); ++s) {
    ZqrObjectBase* o = GC_TableEntry(s);
    if (o) {
      ASSERT_EQ(o->m_gcSlot, s);
    }
  }
  // Shut down with nothing left, the collector starts again from a fresh
  // table, not from the length this run grew it to.
  GC_Shutdown();
  ASSERT_EQ(GC_LiveCount(), 0);
  Object_CreateGlobals(16);
  EXPECT_LT(GC_TableLength(), length);
}

TEST_F(GCTest, ValidationCatchesAStoreThatBypassedTheBarrier) {
  // The step checker would report the same fault (and the stale pointer
  // left behind) again: only the full-trace comparison is counted here.
  const CStepValidation validating(false);
  GC_SetTorture(true);
  GC_SetLoadingGameData(true);
  ZqrObjectBase* old = Rooted();
  GC_SetLoadingGameData(false);
  ZqrObjectBase* young = NewStruct();
  // Stored the right way: no complaint.
  Store(old, "ok", young);
  GC_Collect(0);
  EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
  // Stored behind the collector's back.
  ZqrObjectBase* hidden = NewStruct();
  RValue* cell = old->NamedVariable("hidden");
  RValue_InitObject(cell, hidden);
  GC_Collect(0);
  EXPECT_EQ(GC_ValidationFailures(), failuresBefore_ + 1);
  RValue_InitUndefined(cell);  // the minor collection freed it; drop the stale pointer
  GC_SetTorture(false);
}

TEST_F(GCTest, ContainerMembersSurviveUntilRemoved) {
  ZqrObjectBase* s = NewStruct();
  GlobalContainer_Add(s);
  CWeakRef* w = Watch(s);
  EXPECT_TRUE(GlobalObjectContainer->Contains(s));
  GC_Collect(4);
  EXPECT_EQ(w->Target(), s);
  ObjectContainer_Remove(s);
  EXPECT_FALSE(GlobalObjectContainer->Contains(s));
  GC_Collect(4);
  EXPECT_EQ(w->Target(), nullptr);
}

TEST_F(GCTest, ContainerSetShrinksWhenUnderAQuarterFull) {
  auto* c = new GCObjectContainer();
  GlobalContainer_Add(c);
  ZqrObjectBase* members[40];
  for (ZqrObjectBase*& m : members) {
    m = NewStruct();
    c->Add(m);
  }
  EXPECT_EQ(c->m_members->Capacity(), 128u);
  // Each removal that leaves fewer than a quarter rebuilds to
  // max(int(count x 1.6666666), 8) rounded up: 31 -> 64, 15 -> 32, 7 -> 16.
  for (int i = 0; i < 9; ++i) c->Remove(members[i]);
  EXPECT_EQ(c->m_members->Capacity(), 64u);
  for (int i = 9; i < 25; ++i) c->Remove(members[i]);
  EXPECT_EQ(c->m_members->Capacity(), 32u);
  for (int i = 25; i < 33; ++i) c->Remove(members[i]);
  EXPECT_EQ(c->Count(), 7u);
  EXPECT_EQ(c->m_members->Capacity(), 16u);
  for (int i = 33; i < 40; ++i) EXPECT_TRUE(c->Contains(members[i]));
  for (int i = 0; i < 33; ++i) EXPECT_FALSE(c->Contains(members[i]));
}

TEST_F(GCTest, OwnerStackCountsAndClamps) {
  ZqrObjectBase* a = NewStruct();
  ZqrObjectBase* b = NewStruct();
  EXPECT_EQ(GCOwnerStack_Top(), nullptr);
  GCOwnerStack_Push(a);
  GCOwnerStack_Push(b);
  EXPECT_EQ(GCOwnerStack_Top(), b);
  GCOwnerStack_PopOne();
  EXPECT_EQ(GCOwnerStack_Top(), a);
  GCOwnerStack_Pop(5);
  EXPECT_EQ(GCOwnerStack_Count(), 0);
  EXPECT_EQ(GCOwnerStack_Top(), nullptr);
  // With the collector off nothing is pushed.
  GC_SetEnabled(false);
  GCOwnerStack_Push(a);
  EXPECT_EQ(GCOwnerStack_Count(), 0);
  EXPECT_EQ(GCOwnerStack_Top(), nullptr);
  GC_SetEnabled(true);
}

// A copy of an object value with no container being written stores into no
// object: quiet on the main thread, and still a warning on any other.
TEST_F(GCTest, CopiesOfObjectValuesWarnOnlyOffTheMainThread) {
  static int warnings;
  warnings = 0;
  const auto savedPrint = GC_Hooks.debugPrint;
  GC_Hooks.debugPrint = [](const char*) { ++warnings; };
  ZqrObjectBase* held = Rooted();
  RValue source;
  source.flags = 0;
  RValue_InitObject(&source, held);
  const auto copyOnce = [&source] {
    RValue copy;
    RValue_CopyConstruct(&copy, &source);
    RValue_Free(&copy);
  };
  ASSERT_TRUE(GC_OnMainThread());
  ASSERT_EQ(GCOwnerStack_Top(), nullptr);
  copyOnce();
  EXPECT_EQ(warnings, 0) << "main thread";
  std::thread other(copyOnce);
  other.join();
  EXPECT_EQ(warnings, 1) << "another thread";
  // Asking again on the main thread keeps its answer.
  copyOnce();
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(GC_OnMainThread());
  GC_Hooks.debugPrint = savedPrint;
}

}  // namespace

}  // namespace gc_collect_test
