// A value read through an accessor property (a native getter) is handed back
// in a slot of the object base's ring of read values: what a slot holds must
// live while the slot holds it, whatever the collector does in between (a
// whole or young collection, marking over several frames, a "dispose" method
// reading a dead object's accessor), and must go once the ring has moved on
// and at shutdown. The sanitizer build sees a freed array the ring releases
// again.
#include <gtest/gtest.h>

#include "engine/platform/Clock.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "engine/value/VariableNames.h"
#include "tests/value/gc_test_support.h"

namespace accessor_read_gc_test {

namespace {

using gctest::BuildChain;
using gctest::NewStruct;
using gctest::Store;
using gctest::Watch;

// More reads than the ring has slots: after them no slot holds an earlier read.
constexpr int32_t kRingTurn = 17;

// The struct whose "data" the copying getter reads.
ZqrObjectBase* g_source = nullptr;

// out (uninitialised) := a new array [7], built while a young struct is
// the container being written, as in compiled code: with no container the
// old global struct would stand in and file the array in a remembered set,
// which would keep it whatever the ring does.
void NewSevens(RValue* out) {
  GCOwnerStack_Push(NewStruct());
  RValue seven;
  RValue_InitReal(&seven, 7.0);
  seven.flags = 0;
  RValue_InitUndefined(out);
  out->flags = 0;
  RValue_ArrayAssign(out, &seven, nullptr, 0);
  GCOwnerStack_PopOne();
}

// A new array on every read, as a getter that builds its answer does.
void FreshArrayGetter(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { NewSevens(result); }

// The array g_source holds, as a getter that hands out a stored value does.
void StoredArrayGetter(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_CopyConstruct(result, g_source->FindNamedVariable("data"));
}

void NumberGetter(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 1.0); }

// A direct read of a variable, as compiled code makes it.
RValue* Read(ZqrObjectBase* o, const char* name) { return o->LookupVariable(Variable_IdForName(name)); }

class AccessorReadGCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    failuresBefore_ = GC_ValidationFailures();
    budget_ = GC_GetTargetFrameTime();
    threads_ = GC_GetThreadSetting();
    Object_CreateGlobals(16);
    g_source = nullptr;
  }
  void TearDown() override {
    GC_SetTargetFrameTime(budget_);
    GC_SetThreadSetting(threads_);
    // The ring still holds its last reads: shutdown must free them too.
    GC_Shutdown();
    g_source = nullptr;
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
    EXPECT_EQ(GC_LiveCount(), 0) << "objects left after shutdown";
  }

  // A struct the global container keeps, with an accessor property `name`.
  static ZqrObjectBase* WithAccessor(const char* name, NativeFunction getter) {
    ZqrObjectBase* o = NewStruct();
    GlobalContainer_Add(o);
    AddAccessor(o, name, getter);
    return o;
  }
  static void AddAccessor(ZqrObjectBase* o, const char* name, NativeFunction getter) {
    RValue property;
    property.flags = 0;
    RValue_InitObject(&property, Property_Create(nullptr, getter, nullptr));
    o->SetNamedValue(name, &property, RVALUE_FLAG_ALL_PROPERTIES);
  }
  // Turns the ring over with reads that hold no reference.
  static void TurnRing() {
    ZqrObjectBase* numbers = WithAccessor("number", &NumberGetter);
    for (int32_t i = 0; i < kRingTurn; ++i) EXPECT_EQ(Read(numbers, "number")->real, 1.0);
  }
  static bool Registered(const ZqrObjectBase* o) { return GC_TableEntry(o->m_gcSlot) == o; }

  int32_t failuresBefore_ = 0;
  int64_t budget_ = 0;
  bool threads_ = true;
  gctest::CRegisteredObjectHooks hooks_;
};

TEST_F(AccessorReadGCTest, AnArrayReadThroughAGetterLivesWhileItsSlotHoldsIt) {
  struct Case {
    const char* name;
    int32_t generation;
  };
  const Case cases[] = {{"whole collection", 4}, {"young collection", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZqrObjectBase* curve = WithAccessor("channels", &FreshArrayGetter);
    RValue* read = Read(curve, "channels");
    ASSERT_EQ(RValue_Kind(read), VALUE_ARRAY);
    CWeakRef* watch = Watch(read->arr->holder);
    GC_Collect(c.generation);
    ASSERT_NE(watch->Target(), nullptr) << "the slot's array was freed under it";
    EXPECT_EQ(read->arr->length, 1);
    EXPECT_EQ(read->arr->items[0].real, 7.0);
    // Other reads take the ring round: its slot lets the array go, and the
    // next collection frees it.
    TurnRing();
    GC_Collect(4);
    EXPECT_EQ(watch->Target(), nullptr) << "the ring kept a read it had passed";
    GC_Shutdown();
    Object_CreateGlobals(16);
  }
  // What the ring holds at shutdown goes with everything else (TearDown).
  Read(WithAccessor("channels", &FreshArrayGetter), "channels");
}

TEST_F(AccessorReadGCTest, AnArrayReadBetweenTwoMarkingStepsSurvivesItsOtherHolderDroppingIt) {
  // A chain long enough that a step of the smallest budget ends before its
  // last link, which alone holds the array when the read happens.
  ZqrObjectBase* root = NewStruct();
  GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
  ZqrObjectBase* last = BuildChain(root, 600).back();
  RValue numbers;
  NewSevens(&numbers);
  last->SetNamedValue("data", &numbers, RVALUE_FLAG_ALL_PROPERTIES);
  RValue_Free(&numbers);
  g_source = last;
  ZqrObjectBase* reader = WithAccessor("data", &StoredArrayGetter);
  CWeakRef* watch = Watch(last->FindNamedVariable("data")->arr->holder);

  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  GC_Collect(-1);
  ASSERT_TRUE(GC_IsMarking());
  RValue* read = Read(reader, "data");
  ASSERT_EQ(RValue_Kind(read), VALUE_ARRAY);
  Store(last, "data", nullptr);
  int32_t frames = 0;
  do {
    GC_Collect(-1);
  } while (!GC_CompletedThisFrame() && ++frames < 100000);
  ASSERT_TRUE(GC_CompletedThisFrame());
  ASSERT_NE(watch->Target(), nullptr) << "marking passed over the array the ring took in the middle";
  EXPECT_EQ(read->arr->items[0].real, 7.0);
  TurnRing();
  GC_Collect(4);
  EXPECT_EQ(watch->Target(), nullptr);
}

// ---- a "dispose" method that reads its dead self's accessor -------------------

RValue* g_disposeRead = nullptr;

int32_t ReadOnDispose(ZqrObjectBase* self, RValue*, RValue*, int32_t, RValue*) {
  g_disposeRead = Read(self, "channels");
  return 0;
}

TEST_F(AccessorReadGCTest, AnArrayADisposeMethodReadsFromItsDeadSelfOutlivesTheSweep) {
  GC_SetThreadSetting(false);  // the sweep reclaims on the main thread, after the dispose methods
  const auto callValue = ObjectBase_Hooks.callValue;
  ObjectBase_Hooks.callValue = &ReadOnDispose;
  g_disposeRead = nullptr;
  ZqrObjectBase* prototype = NewStruct();
  Store(prototype, "dispose", new CScriptRef(0));
  GlobalContainer_Add(prototype);
  ZqrObjectBase* dead = NewStruct();
  dead->SetPrototype(prototype);
  AddAccessor(dead, "channels", &StoredArrayGetter);
  RValue numbers;
  NewSevens(&numbers);
  dead->SetNamedValue("data", &numbers, RVALUE_FLAG_ALL_PROPERTIES);
  ZqrObjectBase* holder = numbers.arr->holder;
  RValue_Free(&numbers);
  g_source = dead;
  CWeakRef* deadWatch = Watch(dead);

  GC_Collect(4);
  ObjectBase_Hooks.callValue = callValue;
  ASSERT_NE(g_disposeRead, nullptr) << "the dispose method ran";
  EXPECT_EQ(deadWatch->Target(), nullptr);
  g_source = nullptr;
  ASSERT_TRUE(Registered(holder)) << "the array the ring took from the dead struct was swept";
  ASSERT_EQ(RValue_Kind(g_disposeRead), VALUE_ARRAY);
  EXPECT_EQ(g_disposeRead->arr->items[0].real, 7.0);
  CWeakRef* watch = Watch(holder);
  TurnRing();
  GC_Collect(4);
  EXPECT_EQ(watch->Target(), nullptr);
}

}  // namespace

}  // namespace accessor_read_gc_test
