// Freeing spread over frames: weak references to dead objects read undefined
// from the step that ends marking, objects born while the dead are freed
// survive, the sweep and the compaction keep every invariant while the
// program keeps writing between their steps, a requested collection first
// completes the one being freed, and the collector thread deletes a dead
// array only after the last batch of its sweep. Also the "dispose" methods
// read through the struct model: looked up and called before anything is
// freed, safe when the prototype holding them dies in the same collection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCThread.h"
#include "engine/value/GCValidate.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/RValue.h"
#include "engine/value/RememberedSet.h"
#include "engine/value/Struct.h"
#include "tests/value/gc_test_support.h"

namespace gc_sweep_test {

namespace {

using gctest::BuildChain;
using gctest::NewStruct;
using gctest::Store;
using gctest::Watch;

class GCSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    failuresBefore_ = GC_ValidationFailures();
    budget_ = GC_GetTargetFrameTime();
    validating_ = GC_StepValidation();
    hooks_ = ObjectBase_Hooks;
    Object_CreateGlobals(16);
  }
  void TearDown() override {
    GC_SetTargetFrameTime(budget_);
    GC_SetThreadSetting(true);
    GC_Shutdown();
    ObjectBase_Hooks = hooks_;
    GC_SetStepValidation(validating_);
    GC_SetTorture(false);
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
    EXPECT_EQ(GC_LiveCount(), 0);
  }
  // The body of NoStepRebuildsARememberedSetWhileTheSetsArePutTogether.
  void NoStepRebuildsASetWhileFiling(bool brim);
  // GlobalStruct.root: a young struct the old global struct keeps.
  static ZqrObjectBase* Root() {
    ZqrObjectBase* root = NewStruct();
    GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
    return root;
  }
  // Automatic steps, one a frame, until `done` holds after one (false if it
  // never does). A frame lasts long enough for the collector thread to
  // release the batch it was handed.
  template <class Done>
  static bool StepUntil(Done done, int32_t* steps = nullptr) {
    for (int32_t n = 1; n <= 100000; ++n) {
      GC_Collect(-1);
      GCThread_Wait();
      if (done()) {
        if (steps) *steps = n;
        return true;
      }
    }
    return false;
  }
  static bool Freed(const CWeakRef* watch) { return watch->Target() == nullptr; }

  int32_t failuresBefore_ = 0;
  int64_t budget_ = 0;
  bool validating_ = false;
  ObjectBaseHooks hooks_ = {};
};

TEST_F(GCSweepTest, WeakReferencesToTheDeadReadUndefinedFromTheStepThatEndsMarking) {
  ZqrObjectBase* root = Root();
  std::vector<ZqrObjectBase*> kept = BuildChain(root, 200);
  std::vector<CWeakRef*> deadWatches, liveWatches;
  for (int32_t i = 0; i < 3000; ++i) {
    ZqrObjectBase* garbage = NewStruct();
    if (i % 10 == 0) deadWatches.push_back(Watch(garbage));
  }
  for (size_t i = 0; i < kept.size(); i += 20) liveWatches.push_back(Watch(kept[i]));
  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  ASSERT_TRUE(StepUntil([] { return !GC_IsMarking(); }));
  ASSERT_TRUE(GC_IsSweeping()) << "the sweep goes on in later steps";
  int32_t condemned = 0;
  for (int32_t s = 0; s < GC_TableLength(); ++s) condemned += GC_IsCondemned(GC_TableEntry(s)) ? 1 : 0;
  EXPECT_GT(condemned, 1000) << "most of the dead are still to be freed";
  for (CWeakRef* w : deadWatches) ASSERT_TRUE(Freed(w));
  for (size_t i = 0; i < liveWatches.size(); ++i) EXPECT_EQ(liveWatches[i]->Target(), kept[i * 20]);
  ASSERT_TRUE(StepUntil([] { return GC_CompletedThisFrame(); }));
  for (size_t i = 0; i < liveWatches.size(); ++i) EXPECT_EQ(liveWatches[i]->Target(), kept[i * 20]);
}

// Objects made between the steps that free the dead: kept ones (stored in
// the root) and loose ones both outlive that collection; the loose ones go
// with the next. Run on the main thread, with the collector thread inline
// and with a real one.
TEST_F(GCSweepTest, ObjectsBornWhileTheDeadAreFreedSurvive) {
  struct Case {
    const char* name;
    bool thread;
    GCThreadMode mode;
  };
  const Case cases[] = {{"main thread", false, GCThreadMode::Inline},
                        {"inline thread", true, GCThreadMode::Inline},
                        {"thread", true, GCThreadMode::Thread}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.thread) {
      ASSERT_TRUE(GCThread_Start(c.mode));
    }
    GC_SetStepValidation(true);
    ZqrObjectBase* root = Root();
    BuildChain(root, 100);
    for (int32_t i = 0; i < 4000; ++i) NewStruct()->SetNamedString("text", "dead", RVALUE_FLAG_ALL_PROPERTIES);
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(0);
    ASSERT_TRUE(StepUntil([] { return GC_IsSweeping(); }));
    std::vector<ZqrObjectBase*> born, loose;
    std::vector<CWeakRef*> looseWatches;
    int32_t frames = 0;
    while (!GC_CompletedThisFrame() && frames < 100000) {
      ZqrObjectBase* s = NewStruct();
      s->SetNamedInt("index", static_cast<int32_t>(born.size()), RVALUE_FLAG_ALL_PROPERTIES);
      Store(root, ("born" + std::to_string(born.size())).c_str(), s);
      born.push_back(s);
      loose.push_back(NewStruct());
      looseWatches.push_back(Watch(loose.back()));
      GC_Collect(-1);
      ++frames;
    }
    ASSERT_TRUE(GC_CompletedThisFrame());
    EXPECT_GT(frames, 3) << "the freeing was spread over frames";
    GCThread_WaitAndFlush();
    for (size_t i = 0; i < born.size(); ++i) {
      ASSERT_EQ(GC_TableEntry(born[i]->m_gcSlot), born[i]);
      ASSERT_EQ(born[i]->FindNamedVariable("index")->real, static_cast<double>(i));
    }
    for (size_t i = 0; i < loose.size(); ++i) ASSERT_EQ(looseWatches[i]->Target(), loose[i]);
    std::vector<std::string> report;
    EXPECT_EQ(GCValidate_Check(&report), 0) << (report.empty() ? "" : report[0]);
    GC_SetTargetFrameTime(budget_);
    GC_Collect(0);
    for (CWeakRef* w : looseWatches) ASSERT_TRUE(Freed(w));
    GC_Shutdown();
    Object_CreateGlobals(16);
  }
}

TEST_F(GCSweepTest, SweepAndCompactionStepsKeepTheInvariantsWhileTheProgramWrites) {
  // Generation 2 collections promote and pack while the program stores
  // young objects into old and not yet packed ones between the steps; the
  // checker runs after every step, and torture validates each marking.
  GC_SetStepValidation(true);
  GC_SetTorture(true);
  ZqrObjectBase* root = Root();
  std::vector<ZqrObjectBase*> chain = BuildChain(root, 600);
  for (size_t i = 0; i < chain.size(); i += 3) chain[i]->SetNamedInt("index", static_cast<int32_t>(i), 7);
  GC_Collect(2);  // the chain moves to generation 1
  ASSERT_EQ(chain[0]->m_generation, 1);
  for (int32_t i = 0; i < 1500; ++i) {
    ZqrObjectBase* s = NewStruct();
    if (i % 3 == 0) Store(chain[static_cast<size_t>(i) % chain.size()], "young", s);
  }
  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  int32_t compactingSteps = 0, sweepingSteps = 0;
  for (int32_t round = 0; round < 3; ++round) {
    GC_NoteDroppedReference(chain[1]);  // escalates the automatic choice to generation 2
    int32_t frames = 0;
    do {
      GC_Collect(-1);
      compactingSteps += GC_IsCompacting() ? 1 : 0;
      sweepingSteps += GC_IsSweeping() ? 1 : 0;
      // Between the steps: a new young object into an old link and into a
      // young one, and a dropped reference.
      const size_t at = static_cast<size_t>(frames * 7 + round) % chain.size();
      Store(chain[at], "young", NewStruct());
      RValue* held = chain[(at + 150) % chain.size()]->FindNamedVariable("young");
      if (held && RValue_Kind(held) == VALUE_OBJECT) Store(held->obj, "next", NewStruct());
      Store(chain[(at + 300) % chain.size()], "young", nullptr);
      ++frames;
    } while (!GC_CompletedThisFrame() && frames < 100000);
    ASSERT_TRUE(GC_CompletedThisFrame());
  }
  EXPECT_GT(compactingSteps, 0) << "a compaction was spread over steps";
  EXPECT_GT(sweepingSteps, 0) << "a sweep was spread over steps";
  for (size_t i = 0; i < chain.size(); ++i) {
    ASSERT_EQ(GC_TableEntry(chain[i]->m_gcSlot), chain[i]);
    if (i % 3 == 0) {
      ASSERT_EQ(chain[i]->FindNamedVariable("index")->real, static_cast<double>(i));
    }
    if (i + 1 < chain.size()) {
      ASSERT_EQ(chain[i]->FindNamedVariable("next")->obj, chain[i + 1]);
    }
    RValue* held = chain[i]->FindNamedVariable("young");
    if (held && RValue_Kind(held) == VALUE_OBJECT) {
      ASSERT_EQ(GC_TableEntry(held->obj->m_gcSlot), held->obj);
    }
  }
}

// Objects the program makes while a collection packs its survivors take the
// slots emptied behind the packing, or, made above its span while there are
// none yet, are moved down when it ends: at the end of the collection every
// object lies below the live count (and the few slots the globals leave),
// with nothing made during it left above the packed ones to raise the next
// collection's range.
TEST_F(GCSweepTest, ObjectsMadeWhileThePackingRunsEndUpBelowTheLiveCount) {
  GC_SetStepValidation(true);
  ZqrObjectBase* root = Root();
  // Survivors among twice as many dead, so that the packing has far to go.
  ZqrObjectBase* previous = root;
  for (int32_t i = 0; i < 1800; ++i) {
    ZqrObjectBase* s = NewStruct();
    if (i % 3 == 0) {
      Store(previous, "next", s);
      previous = s;
    }
  }
  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  GC_NoteDroppedReference(root);  // the next collection takes generation 1, and packs
  int32_t made = 0, frames = 0;
  bool packed = false;
  do {
    GC_Collect(-1);
    packed = packed || GC_IsCompacting();
    // Between the steps, new objects the program keeps.
    for (int32_t k = 0; k < 8; ++k) Store(root, ("made" + std::to_string(made++)).c_str(), NewStruct());
    ++frames;
  } while (!GC_CompletedThisFrame() && frames < 100000);
  ASSERT_TRUE(GC_CompletedThisFrame());
  ASSERT_TRUE(packed) << "the collection was packed over several steps";
  int32_t highest = -1;
  for (int32_t slot = 0; slot < GC_TableLength(); ++slot) {
    if (GC_TableEntry(slot)) highest = slot;
  }
  EXPECT_LT(highest, GC_LiveCount() + 8) << made << " objects made over " << frames << " frames";
}

// The remembered sets put together after a marking (the set aside and what
// the barrier filed meanwhile) and by the promotion after a sweep are often
// too large for either part's buckets: a step must never rebuild a set the
// size of the heap's old-to-young references. Every step that continues a
// collection leaves each set it does not replace at its capacity, while the
// program keeps filing young objects into old holders between the steps: a
// few a frame, or, while the sets are freed and put together, as many as
// fill the young generation's set to the brim, so that the next object the
// merge moves in would not fit. Once more with every new set's buckets
// cleared on the helper thread, which steps leave them to until it is done
// or the set being filed into is full, when they take the rest back.
TEST_F(GCSweepTest, NoStepRebuildsARememberedSetWhileTheSetsArePutTogether) {
  const size_t clearAside = GC_SetClearAsideBytes(0);
  for (const bool aside : {false, true}) {
    GC_SetClearAsideBytes(aside ? 0 : clearAside);
    for (const bool brim : {false, true}) {
      SCOPED_TRACE(testing::Message() << "aside " << aside << ", brim " << brim);
      NoStepRebuildsASetWhileFiling(brim);
      if (HasFatalFailure()) break;
      GC_Shutdown();
      Object_CreateGlobals(16);
    }
    if (HasFatalFailure()) break;
  }
  GC_SetClearAsideBytes(clearAside);
}

void GCSweepTest::NoStepRebuildsASetWhileFiling(bool brim) {
  // (A walk of the whole heap after each step: left to the smaller case.)
  GC_SetStepValidation(!brim);
  ZqrObjectBase* root = Root();
  std::vector<ZqrObjectBase*> holders;
  for (int32_t i = 0; i < 64; ++i) {
    holders.push_back(NewStruct());
    Store(root, ("h" + std::to_string(i)).c_str(), holders.back());
  }
  GC_Collect(2);  // the holders move to generation 1
  ASSERT_EQ(holders[0]->m_generation, 1);
  uint32_t next = 0;
  auto fileYoung = [&](int32_t count) {
    for (int32_t i = 0; i < count; ++i, ++next) {
      Store(holders[next % holders.size()], ("m" + std::to_string(next % 97)).c_str(), NewStruct());
    }
  };
  // Enough for the sets to be put together over several steps.
  fileYoung(brim ? 8000 : 600);
  const int32_t perFrame = brim ? 400 : 12;
  uint32_t dropped = 0;
  bool replaced = false;
  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  int32_t continuing = 0;
  for (int32_t round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // Rounds 1 and 3 collect generation 2, which promotes the sets.
    if (round % 2 == 1) GC_NoteDroppedReference(holders[0]);
    int32_t frames = 0;
    do {
      fileYoung(perFrame);
      if (brim && GC_IsSweeping()) {
        const CRememberedSet* young = GCGenerations[0].remembered;
        const int32_t room = static_cast<int32_t>(young->GrowThreshold()) - static_cast<int32_t>(young->Count()) + 1;
        if (room > 0) fileYoung(room);
        // Right after the young set was replaced, the filed objects of a
        // few holders are let go and deleted: their entries, wherever the
        // merge holds them, go with them.
        if (replaced) {
          for (int32_t i = 0; i < 4 * 97; ++i, ++dropped) {
            ZqrObjectBase* holder = holders[(dropped / 97) % holders.size()];
            const std::string name = "m" + std::to_string(dropped % 97);
            const RValue* held = holder->FindNamedVariable(name.c_str());
            if (!held || RValue_Kind(held) != VALUE_OBJECT) continue;
            ZqrObjectBase* let = held->obj;
            Store(holder, name.c_str(), nullptr);
            delete let;
          }
        }
      }
      const bool inProgress = GC_InProgress();
      CRememberedSet* before[GC_GENERATIONS];
      uint32_t capacity[GC_GENERATIONS];
      for (int32_t g = 0; g < GC_GENERATIONS; ++g) {
        before[g] = GCGenerations[g].remembered;
        capacity[g] = before[g]->Capacity();
      }
      GC_Collect(-1);
      replaced = inProgress && GCGenerations[0].remembered != before[0] && GC_IsSweeping();
      if (inProgress) {
        ++continuing;
        for (int32_t g = 0; g < GC_GENERATIONS; ++g) {
          if (GCGenerations[g].remembered == before[g]) {
            ASSERT_EQ(before[g]->Capacity(), capacity[g]) << "generation " << g << ", frame " << frames;
          }
        }
      }
      ++frames;
    } while (!GC_CompletedThisFrame() && frames < 100000);
    ASSERT_TRUE(GC_CompletedThisFrame());
  }
  EXPECT_GT(continuing, 20);
  std::vector<std::string> report;
  EXPECT_EQ(GCValidate_Check(&report), 0) << (report.empty() ? "" : report[0]);
}

TEST_F(GCSweepTest, ARequestedCollectionFirstCompletesTheOneBeingFreed) {
  ZqrObjectBase* root = Root();
  BuildChain(root, 50);
  std::vector<CWeakRef*> watches;
  for (int32_t i = 0; i < 2000; ++i) {
    ZqrObjectBase* garbage = NewStruct();
    if (i % 100 == 0) watches.push_back(Watch(garbage));
  }
  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  const int64_t collectedBefore = GC_TotalCollected();
  ASSERT_TRUE(StepUntil([] { return GC_IsSweeping(); }));
  ZqrObjectBase* late = NewStruct();  // unreachable, born after that marking
  CWeakRef* lateWatch = Watch(late);
  GC_Collect(4);
  EXPECT_FALSE(GC_InProgress());
  EXPECT_TRUE(GC_CompletedThisFrame());
  for (CWeakRef* w : watches) EXPECT_TRUE(Freed(w));
  EXPECT_TRUE(Freed(lateWatch)) << "the requested collection ran after the pending one";
  EXPECT_GE(GC_TotalCollected() - collectedBefore, 2000);
  std::vector<std::string> report;
  EXPECT_EQ(GCValidate_Check(&report), 0) << (report.empty() ? "" : report[0]);
}

// An array whose holder the sweep hands over in one batch, and a struct
// holding the same array handed over in a later batch of the same sweep:
// the holder may be deleted only after the flush of that later batch has
// dropped the struct's count (the sanitizer build sees the use otherwise).
TEST_F(GCSweepTest, TheThreadDeletesADeadArrayOnlyAfterItsSweepsLastBatch) {
  for (GCThreadMode mode : {GCThreadMode::Inline, GCThreadMode::Thread}) {
    SCOPED_TRACE(mode == GCThreadMode::Inline ? "inline" : "thread");
    ASSERT_TRUE(GCThread_Start(mode));
    ZqrObjectBase* scratch = NewStruct();  // young owner of the array
    RValue number;
    RValue_InitReal(&number, 4.0);
    number.flags = 0;
    RValue items;
    RValue_InitUndefined(&items);
    items.flags = 0;
    GCOwnerStack_Push(scratch);
    RValue_ArrayAssign(&items, &number, nullptr, 7);
    GCOwnerStack_PopOne();
    ZqrObjectBase* holder = items.arr->holder;
    // Dead filler: later words of the sweep, enough of them that its steps,
    // each bounded by the marking step's clock reads, hand several batches.
    for (int32_t i = 0; i < 1200; ++i) NewStruct();
    ZqrObjectBase* user = NewStruct();
    user->SetNamedValue("items", &items, RVALUE_FLAG_ALL_PROPERTIES);
    ASSERT_GT(user->m_gcSlot - holder->m_gcSlot, 64);
    RValue_Free(&items);
    TickingClock clock(1);
    CClockOverride use(&clock);
    GC_SetTargetFrameTime(0);
    const uint32_t batches = GCThread_BatchesDone();
    ASSERT_TRUE(StepUntil([] { return GC_CompletedThisFrame(); }));
    GCThread_Wait();
    EXPECT_GT(GCThread_BatchesDone(), batches + 1) << "the sweep took several batches";
    EXPECT_EQ(GCThread_QueuedArrayCount(), 1u) << "the holder waits for a batch of a later sweep";
    ASSERT_TRUE(StepUntil([] { return GC_CompletedThisFrame(); }));
    GCThread_Wait();
    EXPECT_EQ(GCThread_QueuedArrayCount(), 0u);
    GC_Shutdown();
    Object_CreateGlobals(16);
  }
}

// ---- "dispose" methods read through the struct model -------------------------

struct DisposeLog {
  std::vector<ZqrObjectBase*> selves;
  ZqrObjectBase* reviveInto = nullptr;  // stores self there on the first call
};
DisposeLog* g_log = nullptr;

// Calls land here: the method and self's prototype chain are read, so that
// the sanitizer build sees any of them already freed.
int32_t RecordDispose(ZqrObjectBase* self, RValue*, RValue* method, int32_t, RValue*) {
  EXPECT_EQ(RValue_Kind(method), VALUE_OBJECT);
  EXPECT_EQ(method->obj->m_kind, OBJECT_KIND_METHOD);
  RValue again;
  ZqrObjectBase_GetPropertyByName(self, &again, "dispose");
  EXPECT_EQ(again.obj, method->obj);
  g_log->selves.push_back(self);
  if (g_log->reviveInto) {
    Store(g_log->reviveInto, "revived", self);
    g_log->reviveInto = nullptr;
  }
  return 0;
}

class GCDisposeTest : public GCSweepTest {
 protected:
  void SetUp() override {
    GCSweepTest::SetUp();
    Struct_InstallHooks();
    ASSERT_NE(ObjectBase_Hooks.getPropertyByName, nullptr) << "the struct model reads dispose methods";
    ObjectBase_Hooks.callValue = &RecordDispose;
    g_log = &log_;
  }
  void TearDown() override {
    GCSweepTest::TearDown();
    g_log = nullptr;
  }
  // `count` structs whose shared prototype holds the "dispose" method. The
  // prototype and the method are made first or last, so that they sit
  // before or after the structs in the table.
  static std::vector<ZqrObjectBase*> Disposable(int32_t count, bool prototypeFirst, ZqrObjectBase** prototype) {
    std::vector<ZqrObjectBase*> made;
    auto makePrototype = [&] {
      *prototype = NewStruct();
      Store(*prototype, "dispose", new CScriptRef(0));
    };
    if (prototypeFirst) makePrototype();
    for (int32_t i = 0; i < count; ++i) made.push_back(NewStruct());
    if (!prototypeFirst) makePrototype();
    for (ZqrObjectBase* s : made) s->SetPrototype(*prototype);
    return made;
  }

  DisposeLog log_;
};

TEST_F(GCDisposeTest, DisposeMethodsWhosePrototypeDiesInTheSameCollectionRunOnWholeObjects) {
  struct Case {
    const char* name;
    bool prototypeFirst;
    bool incremental;
  };
  const Case cases[] = {{"prototype first, full collection", true, false},
                        {"prototype last, full collection", false, false},
                        {"prototype first, frame steps", true, true},
                        {"prototype last, frame steps", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.selves.clear();
    GC_SetThreadSetting(false);  // the sweep reclaims on the main thread
    ZqrObjectBase* prototype = nullptr;
    std::vector<ZqrObjectBase*> dead = Disposable(300, c.prototypeFirst, &prototype);
    CWeakRef* prototypeWatch = Watch(prototype);
    std::vector<CWeakRef*> watches;
    for (ZqrObjectBase* s : dead) watches.push_back(Watch(s));
    if (c.incremental) {
      TickingClock clock(1);
      CClockOverride use(&clock);
      GC_SetTargetFrameTime(0);
      GC_SetStepValidation(true);
      ASSERT_TRUE(StepUntil([] { return GC_CompletedThisFrame(); }));
      GC_SetTargetFrameTime(budget_);
    } else {
      GC_Collect(4);
    }
    // One call each, in slot order; the prototype, which holds the method,
    // is itself a struct with a "dispose" method.
    std::vector<ZqrObjectBase*> expected = dead;
    expected.insert(c.prototypeFirst ? expected.begin() : expected.end(), prototype);
    EXPECT_EQ(log_.selves, expected);
    for (CWeakRef* w : watches) EXPECT_TRUE(Freed(w));
    EXPECT_TRUE(Freed(prototypeWatch));
    GC_Shutdown();
    Object_CreateGlobals(16);
  }
}

TEST_F(GCDisposeTest, ShutdownCallsTheDisposeMethodsOfEverythingLeft) {
  ZqrObjectBase* prototype = nullptr;
  std::vector<ZqrObjectBase*> kept = Disposable(50, true, &prototype);
  ZqrObjectBase* root = Root();
  for (size_t i = 0; i < kept.size(); ++i) Store(root, ("k" + std::to_string(i)).c_str(), kept[i]);
  std::vector<ZqrObjectBase*> dead = Disposable(50, false, &prototype);
  GC_Shutdown();
  EXPECT_EQ(log_.selves.size(), kept.size() + dead.size() + 2) << "with the two prototypes";
  EXPECT_EQ(GC_LiveCount(), 0);
  Object_CreateGlobals(16);
}

TEST_F(GCDisposeTest, ADisposeMethodThatStoresItsSelfAwayRevivesIt) {
  GC_SetThreadSetting(false);
  ZqrObjectBase* root = Root();
  ZqrObjectBase* prototype = nullptr;
  std::vector<ZqrObjectBase*> dead = Disposable(3, true, &prototype);
  Store(root, "prototype", prototype);
  ZqrObjectBase* child = NewStruct();  // reached only through the first one
  Store(dead[0], "child", child);
  CWeakRef* childWatch = Watch(child);
  CWeakRef* firstWatch = Watch(dead[0]);
  log_.reviveInto = root;
  GC_SetStepValidation(true);
  GC_Collect(0);
  ASSERT_EQ(log_.selves.size(), 3u);
  ZqrObjectBase* revived = root->FindNamedVariable("revived")->obj;
  ASSERT_EQ(revived, dead[0]);
  EXPECT_TRUE(Freed(firstWatch)) << "its weak references went with the marking that found it dead";
  EXPECT_EQ(GC_TableEntry(revived->m_gcSlot), revived);
  EXPECT_EQ(revived->FindNamedVariable("child")->obj, child) << "what it reaches is revived too";
  EXPECT_EQ(GC_TableEntry(child->m_gcSlot), child);
  EXPECT_TRUE(Freed(childWatch)) << "it was dead too when the marking ended";
  EXPECT_EQ(revived->m_prototype, prototype);
  // Dropped again, it goes with the next collection that reaches it.
  CWeakRef* again = Watch(child);
  Store(root, "revived", nullptr);
  GC_Collect(4);
  EXPECT_TRUE(Freed(again));
  EXPECT_EQ(log_.selves.size(), 4u);
}

}  // namespace

}  // namespace gc_sweep_test
