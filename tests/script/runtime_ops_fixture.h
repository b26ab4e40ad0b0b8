// The script world with the runtime built-ins registered (and a stand-in for
// the `method` built-in), their names bound, and the interpreter hooks empty.
#pragma once

#include "engine/script/RuntimeOps.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "tests/script/script_fixture.h"
#include "tests/support/builtin_call.h"

// `method` (undefined, id): an unbound method value for a script id.
inline void RuntimeTest_FakeMethod(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t id = RValue_GetInt32(&args[1]);
  RValue_MakeMethod(result, Script_Hooks.function(id - FUNCTION_ID_SCRIPT_BASE), nullptr);
}

class RuntimeOpsWorldTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    savedInterpreter_ = RuntimeOps_Hooks;
    savedCalls_ = FunctionCall_Hooks;
    RuntimeOps_InstallHooks();
    BuiltinFunction_Free();
    RuntimeFunctions_Register();
    BuiltinFunction_Register("method", &RuntimeTest_FakeMethod, 2);
    ScriptRegistry_UseWithoutDataFile();  // binds "@@NewQXLObject@@" and friends
    ownersBefore_ = GCOwnerStack_Count();
  }
  void TearDown() override {
    EXPECT_EQ(GCOwnerStack_Count(), ownersBefore_);
    Exception_ClearPending();
    RuntimeOps_Hooks = savedInterpreter_;
    FunctionCall_Hooks = savedCalls_;
    BuiltinFunction_Free();
    ScriptWorldTest::TearDown();
  }

  // Runs a script with self and other, as the engine would.
  static CValue Run(ScriptFunction fn, ZqrObjectBase* self, ZqrObjectBase* other = nullptr,
                    std::initializer_list<CValue> args = {}) {
    return CallScript(fn, self, other, args);
  }
  // Calls a runtime built-in by name with contiguous arguments.
  static CValue Builtin(const char* name, ZqrObjectBase* self, std::initializer_list<CValue> args = {},
                        ZqrObjectBase* other = nullptr) {
    return CallBuiltin(name, args, Script_Instance(self), Script_Instance(other));
  }
  static CValue Unset() {
    RValue v;
    v.flags = 0;
    RValue_InitUnset(&v);
    return CValue::Adopt(v);
  }

  RuntimeOpsHooks savedInterpreter_{};
  FunctionCallHooks savedCalls_{};
  int32_t ownersBefore_ = 0;
};
