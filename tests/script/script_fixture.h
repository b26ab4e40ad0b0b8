// A fresh object world for script tests: globals, name tables, the
// registry's scripts as the script table, and everything put back after.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptAuthoring.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptHooks.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

class ScriptWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    failuresBefore_ = GC_ValidationFailures();
    savedScripts_ = Script_Hooks;
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
  }
  void TearDown() override {
    GC_SetTorture(false);
    RValue_Free(&UnhandledExceptionHandler);
    RValue_InitUndefined(&UnhandledExceptionHandler);
    ScriptRegistry_ForgetStaticStructs();
    GC_Shutdown();
    Script_Hooks = savedScripts_;
    PendingNewCount = 0;
    MethodCallSetsOther = true;
    EXPECT_EQ(StackTraceTop, nullptr);
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
  }

  // A plain struct kept alive by the global object under `name`.
  static ZqrObjectBase* RootedStruct(const char* name) {
    CValue s = CValue::NewStruct();
    GlobalStruct->SetNamedValue(name, &s.v, RVALUE_FLAG_ALL_PROPERTIES);
    return s.Obj();
  }

  template <class F>
  static std::string MessageOf(F f) {
    try {
      f();
    } catch (const ZqrQXLException& e) {
      return e.what();
    }
    return "(no error)";
  }

  int32_t failuresBefore_ = 0;
  ScriptTableHooks savedScripts_{};
};
