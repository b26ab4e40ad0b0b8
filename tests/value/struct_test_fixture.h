// A fresh object world for the struct protocol and function object tests:
// the protocol's hooks installed, globals made, and everything collected
// afterwards with no barrier fault and no object left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Struct.h"
#include "engine/value/VariableNames.h"
#include "tests/support/error_text.h"

class StructWorldTest : public ::testing::Test {
 public:
  void SetUp() override {
    GC_SetTorture(false);
    failuresBefore_ = GC_ValidationFailures();
    savedCalls_ = FunctionCall_Hooks;
    savedObjectHooks_ = ObjectBase_Hooks;
    Struct_InstallHooks();
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
  }
  void TearDown() override {
    GC_SetTorture(false);
    Exception_ClearPending();
    FunctionCall_Hooks = savedCalls_;
    GC_Shutdown();
    ObjectBase_Hooks = savedObjectHooks_;
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
    EXPECT_EQ(GC_LiveCount(), 0);
  }

  // A plain object kept reachable through the global container.
  static ZqrObjectBase* Kept(ZqrObjectBase* o) {
    GlobalContainer_Add(o);
    return o;
  }
  static ZqrObjectBase* NewObject() {
    RValue v;
    JS_NewObject(&v);
    return Kept(v.obj);
  }
  static RValue Real(double d, uint32_t flags = RVALUE_FLAG_ALL_PROPERTIES) {
    RValue v;
    v.flags = flags;
    RValue_InitReal(&v, d);
    return v;
  }
  static RValue Object(ZqrObjectBase* o, uint32_t flags = RVALUE_FLAG_ALL_PROPERTIES) {
    RValue v;
    v.flags = flags;
    RValue_InitObject(&v, o);
    return v;
  }
  // The own property as the hooks see it (borrowed view).
  static RValue Own(ZqrObjectBase* o, const char* name) {
    RValue v;
    JS_GetOwnProperty(o, &v, name);
    return v;
  }

  int32_t failuresBefore_ = 0;
  FunctionCallHooks savedCalls_{};
  ObjectBaseHooks savedObjectHooks_{};
};
