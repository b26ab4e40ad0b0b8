// A fresh object world for script tests: globals, name tables, the
// registry's scripts as the script table, and everything put back after.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "tests/support/error_text.h"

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

  // Runs a compiled script with self and other, as the engine calls it.
  static CValue CallScript(ScriptFunction fn, ZqrObjectBase* self, ZqrObjectBase* other,
                           std::initializer_list<CValue> args) {
    RValue* pointers[8];
    int32_t n = 0;
    for (const CValue& a : args) pointers[n++] = const_cast<RValue*>(&a.v);
    CValue result;
    fn(Script_Instance(self), Script_Instance(other), &result.v, n, pointers);
    return result;
  }

  // A plain struct kept alive by the global object under `name`.
  static ZqrObjectBase* RootedStruct(const char* name) {
    CValue s = CValue::NewStruct();
    GlobalStruct->SetNamedValue(name, &s.v, RVALUE_FLAG_ALL_PROPERTIES);
    return s.Obj();
  }

  int32_t failuresBefore_ = 0;
  ScriptHooks savedScripts_{};
};
