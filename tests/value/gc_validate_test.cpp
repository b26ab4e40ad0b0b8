// The invariant checker: silent on a heap built and collected the proper
// way (idle and between incremental steps), and naming each kind of fault:
// a young object stored into an old one behind the barrier, a white object
// stored into a black one during marking, a queued flag left while idle, a
// table entry in the wrong slot, a generation the collector did not note, a
// struct marked as plain-shaped that no longer is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/GCValidate.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "tests/value/gc_test_support.h"

namespace gc_validate_test {

namespace {

using gctest::BuildChain;
using gctest::NewStruct;
using gctest::Store;

class GCValidateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    validating_ = GC_StepValidation();
    GC_SetStepValidation(false);  // the tests below break the rules on purpose
    budget_ = GC_GetTargetFrameTime();
    Object_CreateGlobals(16);
  }
  void TearDown() override {
    GC_SetTargetFrameTime(budget_);
    GC_Shutdown();
    GC_SetStepValidation(validating_);
    EXPECT_EQ(GC_LiveCount(), 0);
  }
  // The violations found, each expected to contain `needle`.
  static int32_t Check(const char* needle, std::string* first) {
    std::vector<std::string> report;
    const int32_t n = GCValidate_Check(&report);
    EXPECT_EQ(static_cast<size_t>(n), report.size());
    for (const std::string& line : report) EXPECT_NE(line.find(needle), std::string::npos) << line;
    if (first) *first = report.empty() ? "" : report[0];
    return n;
  }
  static ZqrObjectBase* Old() {
    GC_SetLoadingGameData(true);
    ZqrObjectBase* old = NewStruct();
    GlobalStruct->SetNamedObject("old", old, RVALUE_FLAG_ALL_PROPERTIES);
    GC_SetLoadingGameData(false);
    return old;
  }

  bool validating_ = false;
  int64_t budget_ = 0;
};

TEST_F(GCValidateTest, AHeapBuiltThroughTheBarrierPassesAtEveryStep) {
  ZqrObjectBase* old = Old();
  ZqrObjectBase* root = NewStruct();
  Store(old, "root", root);
  std::vector<ZqrObjectBase*> chain = BuildChain(root, 400);
  for (int i = 0; i < 50; ++i) NewStruct();  // garbage
  std::string first;
  EXPECT_EQ(Check("", &first), 0) << first;
  GC_Collect(2);  // promotes, compacts, moves remembered sets
  EXPECT_EQ(Check("", &first), 0) << first;

  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  int steps = 0;
  do {
    GC_Collect(-1);
    ++steps;
    ASSERT_EQ(Check("", &first), 0) << "after step " << steps << ": " << first;
    if (GC_IsMarking()) {
      // The program keeps moving references between the steps.
      Store(chain[static_cast<size_t>(steps) % chain.size()], "extra", NewStruct());
      Store(old, "latest", chain[static_cast<size_t>(steps * 7) % chain.size()]);
    }
  } while (!GC_CompletedThisFrame() && steps < 1000);
  EXPECT_GT(steps, 2) << "the collection was spread over steps";
}

TEST_F(GCValidateTest, AYoungObjectStoredBehindTheBarrierIsReported) {
  ZqrObjectBase* old = Old();
  ZqrObjectBase* young = NewStruct();
  RValue* cell = old->NamedVariable("hidden");
  RValue_InitObject(cell, young);
  std::string first;
  // The young object is missing from set 0, the old one from sets 1 to 3.
  EXPECT_EQ(Check("remembered", &first), 4) << first;
  GC_WriteBarrier(old, young);
  EXPECT_EQ(Check("", &first), 0) << first;
}

TEST_F(GCValidateTest, AWhiteObjectStoredIntoABlackOneDuringMarkingIsReported) {
  ZqrObjectBase* root = NewStruct();
  GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
  std::vector<ZqrObjectBase*> chain = BuildChain(root, 500);
  TickingClock clock(1);
  CClockOverride use(&clock);
  GC_SetTargetFrameTime(0);
  GC_Collect(-1);
  ASSERT_TRUE(GC_IsMarking());
  ASSERT_GE(root->m_markStamp, GCCollectionNumber) << "the root is black after the first step";
  ZqrObjectBase* white = chain.back();
  ASSERT_LT(white->m_markStamp, GCCollectionNumber);
  RValue* cell = root->NamedVariable("late");
  RValue_InitObject(cell, white);  // no barrier
  std::string first;
  EXPECT_EQ(Check("black slot", &first), 1) << first;
  GC_WriteBarrier(root, white);  // what the store should have done: queue it
  EXPECT_EQ(Check("", &first), 0) << first;
  while (GC_IsMarking()) GC_Collect(-1);
}

TEST_F(GCValidateTest, BookkeepingFaultsAreReported) {
  ZqrObjectBase* s = NewStruct();
  GlobalContainer_Add(s);
  std::string first;
  s->m_flags |= OBJECT_FLAG_MARK_QUEUED;
  EXPECT_EQ(Check("queued while no collection marks", &first), 1) << first;
  s->m_flags &= ~OBJECT_FLAG_MARK_QUEUED;
  const int32_t slot = s->m_gcSlot;
  s->m_gcSlot = slot + 1000;
  EXPECT_GE(Check("", &first), 1);
  EXPECT_NE(first.find("records slot"), std::string::npos) << first;
  s->m_gcSlot = slot;
  EXPECT_EQ(Check("", &first), 0) << first;
  s->m_generation = 1;  // behind the collector's back
  EXPECT_GE(Check("", &first), 1);
  EXPECT_NE(first.find("generation 1, noted as 0"), std::string::npos) << first;
  s->m_generation = 0;
  EXPECT_EQ(Check("", &first), 0) << first;
  ASSERT_NE(s->m_flags & OBJECT_FLAG_PLAIN_STRUCT, 0);
  s->m_prototype = nullptr;  // without leaving the plain shape
  EXPECT_EQ(Check("marked as a plain struct without that shape", &first), 1) << first;
  s->SetPrototype(StructPrototype);
  EXPECT_EQ(Check("", &first), 0) << first;
}

}  // namespace

}  // namespace gc_validate_test
