// A data-structure fixture with a live collector: globals made for each
// test, and after it every structure freed, the collector shut down and the
// owner stack found empty.
// Invariant: a test fails when any store bypassed the write barrier (the
// collector's validation failures grew during the test).
#pragma once

#include <gtest/gtest.h>

#include "engine/data/DsCore.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "tests/data/ds_fixture.h"
#include "tests/value/gc_test_support.h"

namespace dstest {

class DsGCWorldTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    ProvideBuiltins();
    GC_SetTorture(false);
    failuresBefore_ = GC_ValidationFailures();
    Object_CreateGlobals(16);
  }
  void TearDown() override {
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_) << "a store bypassed the write barrier";
    DS_FreeAll();
    GC_Shutdown();
    ObjectBase_Hooks = {};
    EXPECT_EQ(GCOwnerStack_Count(), 0);
    DsTest::TearDown();
  }
  // The built-in groups a suite needs beyond ds_, installed before the
  // collector starts.
  virtual void ProvideBuiltins() {}

  // The collector tests' builders, reachable from every suite built on this fixture.
  static ZqrObjectBase* NewStruct() { return gctest::NewStruct(); }
  static CWeakRef* Watch(ZqrObjectBase* target) { return gctest::Watch(target); }

  int32_t failuresBefore_ = 0;
};

}  // namespace dstest
