// Running interpreted programs written with the test assembler: the loop,
// branches, script calls with their frames and returns, built-in calls,
// constants, popz, dup and the variable instructions of the common scopes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMStackPool.h"
#include "engine/value/CountedArray.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/script/script_fixture.h"
#include "tests/script/vm/vm_assembler.h"
#include "tests/script/vm/vm_execute_fixture.h"
#include "tests/support/whole_builtin_table.h"

namespace vm_execute_test {

using vmtest::VMExecuteTest;

TEST_F(VMExecuteTest, LoopsWithBranchesOverLocals) {
  // sum = 0; i = 5; while (i > 0) { sum += i; i -= 1 } return sum
  const std::string sum = std::to_string(Variable_IdForName("vm_exec_sum"));
  const std::string i = std::to_string(Variable_IdForName("vm_exec_i"));
  CCode* code =
      Code("pushi 0; conv.i.v; pop.v.v -7 " + sum + "; pushi 5; conv.i.v; pop.v.v -7 " + i + "; loop: push.v -7 " + i +
               "; pushi 0; conv.i.v; set.v.v >; bf @done; push.v -7 " + sum + "; push.v -7 " + i +
               "; add.v.v; pop.v.v -7 " + sum + "; push.v -7 " + i + "; pushi 1; conv.i.v; sub.v.v; pop.v.v -7 " + i +
               "; b @loop; done: push.v -7 " + sum + "; ret.v",
           0, 2);
  const CValue r = Run(code);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(RValue_Kind(&r.v), VALUE_REAL);
  EXPECT_EQ(r.v.real, 15.0);
  const CValue b =
      Run(Code("pushi 3; pushi 4; set.i.i <; bt @yes; push.d 0; conv.d.v; ret.v; yes: push.d 7; "
               "conv.d.v; ret.v"));
  EXPECT_EQ(b.v.real, 7.0);
}

TEST_F(VMExecuteTest, ScriptCallsReturnAndFallOffTheEnd) {
  const int32_t twice =
      Script("push.v -15 " + std::to_string(BuiltinVariable_Find("argument_relative") + 2) + "; push.v -15 " +
                 std::to_string(BuiltinVariable_Find("argument_relative") + 2) + "; add.v.v; ret.v",
             1);
  const int32_t nothing = Script("pushi 1; popz.i");  // runs off its end: the real 0
  const int32_t early = Script("exit.e; pushi 1");    // exit: undefined
  CCode* main = Code("push.d 21; conv.d.v; call.i " + std::to_string(100000 + twice) + " 1; ret.v");
  CValue r = Run(main);
  EXPECT_EQ(RValue_Kind(&r.v), VALUE_REAL);
  EXPECT_EQ(r.v.real, 42.0);
  r = Run(Code("call.i " + std::to_string(100000 + nothing) + " 0; ret.v"));
  EXPECT_EQ(RValue_Kind(&r.v), VALUE_REAL);
  EXPECT_EQ(r.v.real, 0.0);
  r = Run(Code("call.i " + std::to_string(100000 + early) + " 0; ret.v"));
  EXPECT_EQ(RValue_Kind(&r.v), VALUE_UNDEFINED);
  // 499,999 takes the real script id from its first argument.
  r = Run(Code("push.d 4; conv.d.v; push.d " + std::to_string(100000 + twice) + "; conv.d.v; call.i 499999 2; ret.v"));
  EXPECT_EQ(r.v.real, 8.0);
  EXPECT_TRUE(Faults().empty());
  Run(Code("push.d 100099; conv.d.v; call.i 499999 1; popz.v"));
  ASSERT_FALSE(Faults().empty());
  EXPECT_EQ(Faults()[0], "call to non-existent script\n");
}

TEST_F(VMExecuteTest, DeepRecursionGrowsTheStack) {
  // f(n) = n <= 0 ? 0 : 1 + f(n - 1), interpreted 10,000 deep.
  const int32_t arg0 = BuiltinVariable_Find("argument_relative") + 2;
  const std::string a = "push.v -15 " + std::to_string(arg0);
  const int32_t f = Script(a + "; pushi 0; conv.i.v; set.v.v <=; bf @more; push.d 0; conv.d.v; ret.v; more: " + a +
                               "; pushi 1; conv.i.v; sub.v.v; call.i 100000 1; push.d 1; conv.d.v; add.v.v; ret.v",
                           1);
  ASSERT_EQ(f, 0);
  const int32_t inUse = VMStackPool_InUse();
  const CValue r = Run(Code("push.d 10000; conv.d.v; call.i 100000 1; ret.v"));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(r.v.real, 10000.0);
  EXPECT_EQ(VMStackPool_InUse(), inUse);
}

TEST_F(VMExecuteTest, LocalsGlobalsSelfAndArgumentsRoundTrip) {
  const int32_t speed = Variable_IdForName("vm_exec_speed");
  const std::string id = std::to_string(speed);
  ZqrObjectBase* self = RootedStruct("vm_exec_self");
  CCode* code = Code("push.d 2.5; conv.d.v; pop.v.v -7 " + id + "; push.v -7 " + id + "; pop.v.v -1 " + id +
                         "; push.v -1 " + id + "; pop.v.v -5 " + id + "; push.v -5 " + id + "; ret.v",
                     0, 1);
  const CValue r = Run(code, {}, self);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(r.v.real, 2.5);
  RValue* onSelf = Object_LookupVariable(self, speed);
  ASSERT_NE(onSelf, nullptr);
  EXPECT_EQ(onSelf->real, 2.5);
  // Reading a variable that was never set is a fault naming it.
  Run(Code("push.v -7 " + id + "; popz.v", 0, 1), {}, self);
  ASSERT_FALSE(Faults().empty());
  EXPECT_NE(Faults()[0].find("vm_exec_speed"), std::string::npos) << Faults()[0];
  EXPECT_NE(Faults()[0].find("not set before reading it."), std::string::npos) << Faults()[0];
}

// Scope -8 reads a local when one holds the name, else self's variable;
// it stores into self (or a declared global).
TEST_F(VMExecuteTest, LocalOrSelfScope) {
  const std::string local = std::to_string(Variable_IdForName("vm_exec_l"));
  const std::string own = std::to_string(Variable_IdForName("vm_exec_own"));
  ZqrObjectBase* self = RootedStruct("vm_exec_self8");
  CCode* code = Code("push.d 3; conv.d.v; pop.v.v -7 " + local + "; push.d 4; conv.d.v; pop.v.v -8 " + own +
                         "; push.v -8 " + local + "; push.v -8 " + own + "; add.v.v; ret.v",
                     0, 1);
  const CValue r = Run(code, {}, self);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(r.v.real, 7.0);
  RValue* stored = Object_LookupVariable(self, Variable_IdForName("vm_exec_own"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->real, 4.0);
}

TEST_F(VMExecuteTest, SaveAndRestoreTheArrayReferenceOwner) {
  ZqrObjectBase* const before = VM_CurrentArrayHolder;
  ZqrObjectBase* marker = RootedStruct("vm_exec_holder");
  VM_CurrentArrayHolder = marker;
  CCode* saveThenRestore = Code("break -8; break -9");
  Run(saveThenRestore);
  EXPECT_EQ(VM_CurrentArrayHolder, marker);
  VM_CurrentArrayHolder = nullptr;
  Run(Code("break -9"));  // the saved copy was cleared by the restore
  EXPECT_EQ(VM_CurrentArrayHolder, nullptr);
  EXPECT_TRUE(Faults().empty());
  VM_CurrentArrayHolder = before;
}

TEST_F(VMExecuteTest, DupCopiesAndSwaps) {
  VM_Hooks.debugStringCount = [] { return 1; };
  VM_Hooks.debugString = [](int32_t) { return "ab"; };
  struct Case {
    const char* program;
    double real;
    const char* text;
  };
  const Case cases[] = {
      // Two values copied, each with its own reference: 7 + 8 + 7 + 8.
      {"pushi 7; conv.i.v; pushi 8; conv.i.v; dup.v 1; add.v.v; add.v.v; add.v.v; ret.v", 30, nullptr},
      // Swap mode: the top int32 and the one below change places (3 - 2).
      {"pushi 2; pushi 3; dup.i 0x8801; sub.i.i; conv.i.v; ret.v", 1, nullptr},
      // A string item is copied into a record of its own.
      {"push.ds 0; dup.s 0; add.s.s; conv.s.v; ret.v", 0, "abab"},
  };
  for (const Case& c : cases) {
    const CValue r = Run(Code(c.program));
    EXPECT_TRUE(Faults().empty()) << c.program << ": " << (Faults().empty() ? "" : Faults()[0]);
    if (c.text) {
      EXPECT_STREQ(RValue_StringText(&r.v), c.text) << c.program;
    } else {
      EXPECT_EQ(r.v.real, c.real) << c.program;
    }
  }
  // A return from an empty stack is refused, as is a copy reaching above
  // the frame.
  const int32_t empty = Script("ret.v");
  Run(Code("call.i " + std::to_string(100000 + empty) + " 0; popz.v"));
  ASSERT_FALSE(Faults().empty());
  EXPECT_EQ(Faults()[0], "DoRet :: nothing to return on the stack");
  Faults().clear();
  Run(Code("pushi 1; dup.i 5; popz.i"));
  ASSERT_FALSE(Faults().empty());
  EXPECT_EQ(Faults()[0], "DoDup :: the copy reaches above the frame");
}

TEST_F(VMExecuteTest, ArgumentWritesReachANativeCaller) {
  const int32_t arg0 = BuiltinVariable_Find("argument_relative") + 2;
  CCode* code = Code("push.d 9; conv.d.v; pop.v.v -15 " + std::to_string(arg0) + "; push.v -15 " +
                     std::to_string(arg0 + 4) + "; ret.v");
  std::vector<CValue> args(1);
  RValue_InitReal(&args[0].v, 1.0);
  CValue result;
  VM_Execute(code, nullptr, nullptr, &result.v, nullptr, 1, reinterpret_cast<RValue*>(args.data()));
  EXPECT_EQ(args[0].v.real, 9.0);
  EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);  // argument4 of one argument
}

TEST_F(VMExecuteTest, BreakSubOperations) {
  struct Case {
    const char* program;
    const char* fault;
  };
  const Case cases[] = {
      {"pushi 31999; break -1; popz.i", ""},
      {"pushi 32000; break -1; popz.i", "Array index must be < 32000"},
      {"pushi -1; break -1; popz.i", "Array index must be positive"},
      {"break -12", "code entry \"test_code\": offset 0x0: unknown break sub-operation -12"},  // refused
  };
  for (const Case& c : cases) {
    Faults().clear();
    Run(Code(c.program));
    EXPECT_EQ(Faults().empty() ? "" : Faults()[0], c.fault) << c.program;
  }
  CValue r = Run(Code("push.d 0; conv.d.v; break -10; conv.i.v; ret.v"));
  EXPECT_EQ(r.v.real, 0.0);  // the real 0 is not nullish
  r = Run(Code("break.i -11 0x0E000005; ret.v"));
  EXPECT_EQ(RValue_Kind(&r.v), VALUE_REF);
  EXPECT_EQ(RValue_RefType(&r.v), 0x04000001u);
  EXPECT_EQ(RValue_RefIndex(&r.v), 5);
}

TEST_F(VMExecuteTest, BuiltinCallsAndTheirFrames) {
  CWholeBuiltinTable builtins;
  const int32_t abs = BuiltinFunction_IndexOf("abs");
  ASSERT_GE(abs, 0);
  const CValue r = Run(Code("push.d -3; conv.d.v; call.i " + std::to_string(abs) + " 1; ret.v"));
  EXPECT_EQ(r.v.real, 3.0);
  // A built-in that raises: its stack-trace frame is popped on the way out
  // (the fixture checks that no frame is left).
  const std::string message = MessageOf([&] { Run(Code("call.i " + std::to_string(abs) + " 0; ret.v")); });
  EXPECT_NE(message.find("abs"), std::string::npos) << message;
}

// A script error leaving the interpreter: the block goes back to the pool,
// the context is unlinked and the caller's arguments come back (with what
// the code stored before the error). Items left on the stack by the code
// are not released (their types are not known there), so the program here
// leaves none.
TEST_F(VMExecuteTest, AnErrorLeavesTheInterpreterClean) {
  CWholeBuiltinTable builtins;
  const int32_t abs = BuiltinFunction_IndexOf("abs");
  const int32_t arg0 = BuiltinVariable_Find("argument_relative") + 2;
  CCode* code =
      Code("push.d 9; conv.d.v; pop.v.v -15 " + std::to_string(arg0) + "; call.i " + std::to_string(abs) + " 0; ret.v");
  const int32_t inUse = VMStackPool_InUse();
  std::vector<CValue> args(1);
  RValue_InitReal(&args[0].v, 1.0);
  RValue* savedValues = Argument_Values;
  const std::string message = MessageOf([&] {
    CValue result;
    VM_Execute(code, nullptr, nullptr, &result.v, nullptr, 1, reinterpret_cast<RValue*>(args.data()));
  });
  EXPECT_NE(message.find("abs"), std::string::npos) << message;
  EXPECT_EQ(VM_CurrentContext, nullptr);
  EXPECT_EQ(Argument_Values, savedValues);
  EXPECT_EQ(VMStackPool_InUse(), inUse);
  EXPECT_EQ(args[0].v.real, 9.0);
}

TEST_F(VMExecuteTest, OutermostReturnsOfRawItemsBecomeValues) {
  struct Case {
    const char* program;
    uint32_t kind;
    double real;
  };
  const Case cases[] =
      {
          {"pushi 7; ret.i", VALUE_REAL, 7.0},   {"push.d 2.5; ret.d", VALUE_REAL, 2.5},
          {"push.b 1; ret.b", VALUE_BOOL, 1.0},  {"ret.e", VALUE_UNDEFINED, 0.0},
          {"pushi 1; popz.i", VALUE_UNSET, 0.0},  // nothing on the stack: the result is untouched
      };
  for (const Case& c : cases) {
    CValue result;
    RValue_InitUnset(&result.v);
    VM_Execute(Code(c.program), nullptr, nullptr, &result.v, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&result.v), c.kind) << c.program;
    if (c.kind == VALUE_REAL || c.kind == VALUE_BOOL) {
      EXPECT_EQ(result.v.real, c.real) << c.program;
    }
  }
}

// ---- callv ---------------------------------------------------------------------------

// What a native function object saw of its call.
struct CallvSeen {
  CInstance* self = nullptr;
  std::vector<double> args;  // reals; -1 for undefined
};
CallvSeen& LastCallv() {
  static CallvSeen seen;
  return seen;
}
void RecordCallv(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  LastCallv().self = self;
  LastCallv().args.clear();
  for (int32_t i = 0; i < argc; ++i)
    LastCallv().args.push_back(RValue_Kind(&args[i]) == VALUE_UNDEFINED ? -1.0 : args[i].real);
  RValue_Free(result);
  RValue_InitReal(result, double(argc));
}

class VMCallvTest : public VMExecuteTest {
 protected:
  // Puts a value in a global variable and gives the push that reads it.
  static std::string Global(const char* name, const CValue& value) {
    GlobalStruct->SetNamedValue(name, &value.v, RVALUE_FLAG_ALL_PROPERTIES);
    return "push.v -5 " + std::to_string(Variable_IdForName(name));
  }
  static void SetMember(ZqrObjectBase* object, const char* name, const RValue& value) {
    object->SetNamedValue(name, &value, RVALUE_FLAG_ALL_PROPERTIES);
  }
  // [values...] as an array value.
  static CValue Reals(std::initializer_list<double> values) {
    CValue a;
    CountedArray* array = Array_Create();
    Array_SetLength(array, int32_t(values.size()));
    int32_t i = 0;
    for (double d : values) RValue_InitReal(&array->items[i++], d);
    a.v.arr = array;
    a.v.kind = VALUE_ARRAY;
    return a;
  }
};

// The arguments go under the self value and the function; argument 0 is
// pushed last.
TEST_F(VMCallvTest, CallsThroughIdsAndFunctionObjects) {
  CWholeBuiltinTable builtins;
  const std::string arg0 = std::to_string(BuiltinVariable_Find("argument_relative") + 2);
  const int32_t twice = Script("push.v -15 " + arg0 + "; push.v -15 " + arg0 + "; add.v.v; ret.v", 1);
  const std::string twoArgs = "push.d 2; conv.d.v; push.d 1; conv.d.v; pushi -1; conv.i.v; ";

  // A script id as a number becomes a method and runs the script.
  CValue r = Run(Code("push.d 21; conv.d.v; pushi -1; conv.i.v; push.d " + std::to_string(100000 + twice) +
                      "; conv.d.v; callv.v 1; ret.v"));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(r.v.real, 42.0);
  // A built-in id becomes a native method.
  r = Run(Code("push.d -3; conv.d.v; pushi -1; conv.i.v; push.d " + std::to_string(BuiltinFunction_IndexOf("abs")) +
               "; conv.d.v; callv.v 1; ret.v"));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(r.v.real, 3.0);

  // A native function object bound to a struct: bound self, "[[BoundArgs]]"
  // first, then the stacked arguments, padded to its length.
  ZqrObjectBase* boundSelf = RootedStruct("vm_callv_bound_self");
  CValue native = CValue::Object(Function_NewNative(&RecordCallv, 5, false));
  auto* nativeRef = static_cast<CScriptRef*>(native.Obj());
  RValue_InitObject(&nativeRef->m_boundSelf, boundSelf);
  const CValue bound = Reals({7, 8});
  SetMember(nativeRef, "[[BoundArgs]]", bound.v);
  ZqrObjectBase* caller = RootedStruct("vm_callv_caller");
  r = Run(Code(twoArgs + Global("vm_callv_native", native) + "; callv.v 2; ret.v"), {}, caller);
  EXPECT_EQ(r.v.real, 5.0);
  EXPECT_EQ(LastCallv().self, Script_Instance(boundSelf));
  EXPECT_EQ(LastCallv().args, (std::vector<double>{7, 8, 1, 2, -1}));

  // Unbound: the self value chooses self (a number: the current self).
  CValue plain = CValue::Object(Function_NewNative(&RecordCallv, 0, false));
  r = Run(Code(twoArgs + Global("vm_callv_plain", plain) + "; callv.v 2; ret.v"), {}, caller);
  EXPECT_EQ(r.v.real, 2.0);
  EXPECT_EQ(LastCallv().self, Script_Instance(caller));
  EXPECT_EQ(LastCallv().args, (std::vector<double>{1, 2}));

  // A script-backed function object bound to a struct runs with it as self.
  CScript script("vm_callv_script");
  script.m_code = Code(
      "push.v -1 " + std::to_string(Variable_IdForName("vm_callv_mark")) + "; push.v -15 " + arg0 + "; add.v.v; ret.v",
      1);
  const CValue mark(100.0);
  SetMember(boundSelf, "vm_callv_mark", mark.v);
  auto* scriptRef = new CScriptRef(4);
  CValue scripted = CValue::Object(scriptRef);
  scriptRef->m_script = &script;
  RValue_InitObject(&scriptRef->m_boundSelf, boundSelf);
  r = Run(
      Code("push.d 5; conv.d.v; pushi -1; conv.i.v; " + Global("vm_callv_scripted", scripted) + "; callv.v 1; ret.v"),
      {}, caller);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(r.v.real, 105.0);
  const CValue gone;
  GlobalStruct->SetNamedValue("vm_callv_scripted", &gone.v, RVALUE_FLAG_ALL_PROPERTIES);
  scriptRef->m_script = nullptr;
  script.m_code = nullptr;  // the fixture owns the code entry
}

TEST_F(VMCallvTest, InvalidTargets) {
  CWholeBuiltinTable builtins;
  CValue neither = CValue::Object(new CScriptRef(4));
  struct Case {
    const char* name;
    std::string pushFunction;
    const char* message;
  };
  const Case cases[] = {
      {"a method with nothing behind it", Global("vm_callv_neither", neither), "Invalid callv target #1"},
      // (a counted value left on the stack by an error is abandoned, so no string here)
      {"undefined", Global("vm_callv_undefined", CValue()), "Invalid callv target #2"},
      {"a missing script id", "push.d 100077; conv.d.v",
       "attempting to call invalid function with script index 100077"},
  };
  for (const Case& c : cases) {
    const std::string message =
        MessageOf([&] { Run(Code("pushi -1; conv.i.v; " + c.pushFunction + "; callv.v 0; ret.v")); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
  }
  // With bad references ignored, a non-function gives undefined.
  const bool saved = VM_BadRefsIgnore;
  VM_BadRefsIgnore = true;
  const CValue r = Run(Code("push.d 3; conv.d.v; pushi -1; conv.i.v; " + Global("vm_callv_text", CValue("text")) +
                            "; callv.v 1; ret.v"));
  VM_BadRefsIgnore = saved;
  EXPECT_EQ(RValue_Kind(&r.v), VALUE_UNDEFINED);
  const CValue gone;
  GlobalStruct->SetNamedValue("vm_callv_neither", &gone.v, RVALUE_FLAG_ALL_PROPERTIES);
}

// ---- with ------------------------------------------------------------------------------

// Targets 7, 8 and 9 name three, two and one of the fixture's structs.
std::vector<ZqrObjectBase*>& WithTargets() {
  static std::vector<ZqrObjectBase*> targets;
  return targets;
}
void FakeWithInstances(int32_t target, void (*add)(CInstance*, void*), void* cookie) {
  const size_t count = target == 7 ? 3 : target == 8 ? 2 : target == 9 ? 1 : 0;
  for (size_t i = 0; i < count && i < WithTargets().size(); ++i) add(Script_Instance(WithTargets()[i]), cookie);
}

class VMWithTest : public VMExecuteTest {
 protected:
  void SetUp() override {
    VMExecuteTest::SetUp();
    VM_Hooks.withInstances = &FakeWithInstances;
    WithTargets() = {RootedStruct("vm_with_a"), RootedStruct("vm_with_b"), RootedStruct("vm_with_c")};
    caller_ = RootedStruct("vm_with_caller");
  }
  void TearDown() override {
    WithTargets().clear();
    VMExecuteTest::TearDown();
  }
  // The visit number a body left on the object (0: not visited).
  static double Order(ZqrObjectBase* object) {
    RValue* v = Object_LookupVariable(object, Variable_IdForName("vm_with_order"));
    return v ? v->real : 0.0;
  }
  // Enters `with` on what the prelude pushes; the body numbers each visit on
  // self and records other; `leave` puts the leaving popenv in the body.
  std::string WithProgram(const std::string& prelude, bool leave = false) {
    const std::string counter = std::to_string(Variable_IdForName("vm_with_counter"));
    const std::string order = std::to_string(Variable_IdForName("vm_with_order"));
    const std::string seenOther = std::to_string(Variable_IdForName("vm_with_other"));
    const std::string after = std::to_string(Variable_IdForName("vm_with_after"));
    return "push.d 0; conv.d.v; pop.v.v -5 " + counter + "; " + prelude + "; pushenv @end; body: push.v -5 " + counter +
           "; push.d 1; conv.d.v; add.v.v; pop.v.v -5 " + counter + "; push.v -5 " + counter + "; pop.v.v -1 " + order +
           "; push.d 1; conv.d.v; pop.v.v -2 " + seenOther + "; " + (leave ? ".word 0xBBF00000; b @out; " : "") +
           "end: popenv @body; out: push.d 1; conv.d.v; pop.v.v -1 " + after + "; push.v -5 " + counter + "; ret.v";
  }
  ZqrObjectBase* caller_ = nullptr;
};

TEST_F(VMWithTest, VisitsTheInstancesATargetNames) {
  struct Case {
    const char* prelude;
    bool leave;
    double visits;
    std::vector<double> orders;  // of a, b, c
  };
  const Case cases[] = {
      {"pushi 7", false, 3, {3, 2, 1}},  // a list: the last collected runs first
      {"pushi 8", false, 2, {1, 2, 0}},  // two: in collection order
      {"pushi 9", false, 1, {1, 0, 0}},
      {"pushi 10", false, 0, {0, 0, 0}},  // nothing found: the body is skipped
      {"pushi -4", false, 0, {0, 0, 0}},  // noone
      {"push.d 7; conv.d.v; pushi -9", false, 3, {3, 2, 1}},
      {"pushi 7", true, 1, {0, 0, 1}},  // leaving at once from a list
      {"pushi 8", true, 1, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    for (ZqrObjectBase* t : WithTargets()) {
      const CValue zero(0.0);
      t->SetNamedValue("vm_with_order", &zero.v, RVALUE_FLAG_ALL_PROPERTIES);
      t->SetNamedValue("vm_with_other", &zero.v, RVALUE_FLAG_ALL_PROPERTIES);
    }
    const CValue zero(0.0);
    caller_->SetNamedValue("vm_with_after", &zero.v, RVALUE_FLAG_ALL_PROPERTIES);
    caller_->SetNamedValue("vm_with_other", &zero.v, RVALUE_FLAG_ALL_PROPERTIES);
    const CValue r = Run(Code(WithProgram(c.prelude, c.leave)), {}, caller_);
    ASSERT_TRUE(Faults().empty()) << c.prelude << ": " << Faults()[0];
    EXPECT_EQ(r.v.real, c.visits) << c.prelude;
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Order(WithTargets()[i]), c.orders[i]) << c.prelude << " #" << i;
    // Other is the self outside the block; self and other come back after it.
    if (c.visits > 0) {
      EXPECT_EQ(Object_LookupVariable(caller_, Variable_IdForName("vm_with_other"))->real, 1.0) << c.prelude;
    }
    EXPECT_EQ(Object_LookupVariable(caller_, Variable_IdForName("vm_with_after"))->real, 1.0) << c.prelude;
  }
}

TEST_F(VMWithTest, SelfOtherAndStructForms) {
  // -1: self once, with other = self; the struct form: the struct is self.
  CValue r = Run(Code(WithProgram("pushi -1")), {}, caller_);
  EXPECT_EQ(r.v.real, 1.0);
  EXPECT_EQ(Order(caller_), 1.0);
  const std::string structPush = "push.v -5 " + std::to_string(Variable_IdForName("vm_with_struct"));
  const CValue target = CValue::Object(WithTargets()[1]);
  GlobalStruct->SetNamedValue("vm_with_struct", &target.v, RVALUE_FLAG_ALL_PROPERTIES);
  std::vector<uint8_t> bytes = vmtest::Assemble(WithProgram(structPush));
  vmtest::MarkPushenvStructForm(bytes);
  CCode* code = new CCode(0, 0);
  code->m_bytecode = VMBuffer_Create("with_struct", bytes.data(), uint32_t(bytes.size()), 0, 0, true);
  codes_.push_back(code);
  r = Run(code, {}, caller_);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(Order(WithTargets()[1]), 1.0);
  const CValue gone;
  GlobalStruct->SetNamedValue("vm_with_struct", &gone.v, RVALUE_FLAG_ALL_PROPERTIES);
  // Scopes that cannot be with targets.
  EXPECT_NE(MessageOf([&] { Run(Code(WithProgram("pushi -5")), {}, caller_); }).find("Cannot use global"),
            std::string::npos);
  EXPECT_NE(MessageOf([&] { Run(Code(WithProgram("pushi -7")), {}, caller_); }).find("Cannot use local"),
            std::string::npos);
}

// An error inside the body leaves the interpreter with the list freed
// (the sanitizer build sees a leak otherwise).
TEST_F(VMWithTest, AnErrorInTheBodyFreesTheList) {
  CWholeBuiltinTable builtins;
  const std::string abs = std::to_string(BuiltinFunction_IndexOf("abs"));
  const std::string message =
      MessageOf([&] { Run(Code("pushi 7; pushenv @end; body: call.i " + abs + " 0; popz.v; end: popenv @body")); });
  EXPECT_NE(message.find("abs"), std::string::npos) << message;
  EXPECT_EQ(VM_CurrentContext, nullptr);
}

// ---- scopes -9 and -10 --------------------------------------------------------------------

// -9 reads and writes a member of the value below the access; -10 takes a
// target and, below it, a key.
TEST_F(VMCallvTest, TargetAndKeyedScopes) {
  ZqrObjectBase* target = RootedStruct("vm_scope_target");
  const CValue four(4.0);
  target->SetNamedValue("vm_scope_x", &four.v, RVALUE_FLAG_ALL_PROPERTIES);
  const std::string x = std::to_string(Variable_IdForName("vm_scope_x"));
  const std::string pushTarget = Global("vm_scope_t", CValue::Object(target));
  const std::string pushArray = Global("vm_scope_array", Reals({10, 20, 30}));
  const std::string pushKey = Global("vm_scope_key", CValue("vm_scope_x"));
  struct Case {
    const char* name;
    std::string program;
    double result;
  };
  const Case cases[] = {
      {"-9 read", pushTarget + "; push.v -9 " + x + "; ret.v", 4},
      {"-9 write",
       "push.d 6; conv.d.v; " + pushTarget + "; pop.v.v -9 " + x + "; " + pushTarget + "; push.v -9 " + x + "; ret.v",
       6},
      {"-10 array element", "push.d 1; conv.d.v; " + pushArray + "; push.v -10 " + x + "; ret.v", 20},
      {"-10 member by name", pushKey + "; " + pushTarget + "; push.v -10 " + x + "; ret.v", 6},
      {"-10 member write",
       "push.d 8; conv.d.v; " + pushKey + "; " + pushTarget + "; pop.v.v -10 " + x + "; " + pushTarget +
           "; push.v -9 " + x + "; ret.v",
       8},
  };
  for (const Case& c : cases) {
    const CValue r = Run(Code(c.program));
    ASSERT_TRUE(Faults().empty()) << c.name << ": " << Faults()[0];
    EXPECT_EQ(RValue_Kind(&r.v), VALUE_REAL) << c.name;
    EXPECT_EQ(r.v.real, c.result) << c.name;
  }
  // An undefined target cannot be resolved, unless bad references are ignored.
  const std::string pushUndefined = Global("vm_scope_undefined", CValue());
  const std::string message = MessageOf([&] { Run(Code(pushUndefined + "; push.v -9 " + x + "; ret.v")); });
  EXPECT_NE(message.find("cannot be resolved."), std::string::npos) << message;
  const bool saved = VM_BadRefsIgnore;
  VM_BadRefsIgnore = true;
  const CValue r = Run(Code(pushUndefined + "; push.v -9 " + x + "; ret.v"));
  VM_BadRefsIgnore = saved;
  EXPECT_EQ(RValue_Kind(&r.v), VALUE_UNDEFINED);
}

// pushaf reads an element in place of the array; pushac gives a pointer to
// an element (made an array) that popaf stores through.
TEST_F(VMCallvTest, ArrayElementBreaks) {
  const std::string pushArray = Global("vm_break_array", Reals({10, 20, 30}));
  CValue r = Run(Code(pushArray + "; pushi 2; break -2; ret.v"));
  ASSERT_TRUE(Faults().empty()) << Faults()[0];
  EXPECT_EQ(r.v.real, 30.0);
  // a[1][2] = 7, then read back through two pushaf.
  r = Run(Code("push.d 7; conv.d.v; " + pushArray + "; pushi 1; break -4; pushi 2; break -3; " + pushArray +
               "; pushi 1; break -2; pushi 2; break -2; ret.v"));
  ASSERT_TRUE(Faults().empty()) << Faults()[0];
  EXPECT_EQ(r.v.real, 7.0);
  struct Case {
    const char* name;
    std::string program;
    const char* fault;
  };
  const std::string pushNumber = "push.d 1; conv.d.v";
  const Case cases[] = {
      {"pushaf past the end", pushArray + "; pushi 5; break -2; ret.v", "Variable Index [5] out of range [3]"},
      {"pushac on a number", pushNumber + "; pushi 0; break -4; ret.v", "variable is not an array"},
      {"pushac at a negative index", pushArray + "; pushi -1; break -4; ret.v", "Variable Index [-1] out of range"},
      {"popaf without a pointer", pushNumber + "; " + pushArray + "; pushi 0; break -3; ret.e",
       "Array setup incorrect"},
      {"pushaf with nothing below", "pushi 0; break -2; ret.e", "pushaf :: nothing to pop below the frame"},
  };
  for (const Case& c : cases) {
    Faults().clear();
    VM_ErrorsSuppressed = true;  // the fault stops the code and leaves the items
    Run(Code(c.program));
    VM_ErrorsSuppressed = false;
    EXPECT_NE(std::string(VM_LastErrorText()).find(c.fault), std::string::npos) << c.name << ": " << VM_LastErrorText();
  }
}

// A code entry's statics run once: isstaticok skips them after setstatic,
// and scope -16 reads and writes the entry's static struct.
TEST_F(VMCallvTest, StaticsRunOnceAndLiveInTheStaticStruct) {
  const std::string pushRuns = Global("vm_static_runs", CValue(0.0));
  const std::string runs = std::to_string(Variable_IdForName("vm_static_runs"));
  const std::string value = std::to_string(Variable_IdForName("vm_static_value"));
  CCode* code = Code("break -6; bt @done; " + pushRuns + "; push.d 1; conv.d.v; add.v.v; pop.v.v -5 " + runs +
                     "; push.d 5; conv.d.v; pop.v.v -16 " + value + "; break -7; done: push.v -16 " + value +
                     "; push.d 1; conv.d.v; add.v.v; ret.v");
  for (int i = 0; i < 2; ++i) {
    const CValue r = Run(code);
    ASSERT_TRUE(Faults().empty()) << Faults()[0];
    EXPECT_EQ(r.v.real, 6.0);
  }
  EXPECT_EQ(Object_LookupVariable(GlobalStruct, Variable_IdForName("vm_static_runs"))->real, 1.0);
  ASSERT_NE(code->m_staticStruct, nullptr);
  EXPECT_EQ(Object_LookupVariable(code->m_staticStruct, Variable_IdForName("vm_static_value"))->real, 5.0);
}

// Code from outside may pop what it never pushed: every popping handler
// stops at the frame instead of reading the frame or the caller's items.
TEST_F(VMExecuteTest, PopsBelowTheFrameAreRefused) {
  CWholeBuiltinTable builtins;
  const std::string abs = std::to_string(BuiltinFunction_IndexOf("abs"));
  const char* programs[] = {
      "add.i.i",       "pushi 1; add.i.i", "sub.v.v",  "set.i.i ==", "neg.d",     "not.i",        "conv.i.d", "popz.v",
      "bt @end; end:", "bf @end; end:",    "break -1", "break -5",   "break -10", "pop.v.v -1 0", "dup.i 0"};
  for (const char* program : programs) {
    VM_ErrorsSuppressed = true;
    VM_EvaluationError = false;
    CValue r;
    RValue_InitUnset(&r.v);
    VM_Execute(Code(program), nullptr, nullptr, &r.v, nullptr, 0, nullptr);
    VM_ErrorsSuppressed = false;
    EXPECT_TRUE(VM_EvaluationError) << program;
    EXPECT_EQ(RValue_Kind(&r.v), VALUE_UNSET) << program << ": " << VM_LastErrorText();
  }
  Script("exit.e");
  for (const std::string& program :
       {"call.i " + abs + " 1", std::string("call.i 100000 2"), std::string("pushi 1; callv.v 0")}) {
    VM_ErrorsSuppressed = true;
    VM_EvaluationError = false;
    CValue r;
    RValue_InitUnset(&r.v);
    VM_Execute(Code(program), nullptr, nullptr, &r.v, nullptr, 0, nullptr);
    VM_ErrorsSuppressed = false;
    EXPECT_NE(std::string(VM_LastErrorText()).find("below the frame"), std::string::npos)
        << program << ": " << VM_LastErrorText();
  }
}

using VMFrameDeathTest = VMExecuteTest;

TEST_F(VMFrameDeathTest, AFrameWithoutItsMarkerTraps) {
  alignas(16) static uint8_t block[4096];
  VMContext ctx;
  ctx.stackBlock = block;
  ctx.stackSize = sizeof block;
  ctx.callDepth = 1;
  VMFrame frame{};
  frame.marker = 0xAABBCCDCu;
  ctx.frame = block + 1024;
  std::memcpy(ctx.frame, &frame, sizeof frame);
  EXPECT_DEATH(VM_PopFrame(ctx.frame, &ctx), "");
}

TEST(VMStackPool, SlabsGiveAlignedBlocks) {
  uint8_t* a = VMStackPool_Take(true);
  uint8_t* b = VMStackPool_Take(false);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % VM_STACK_BLOCK_SIZE, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % VM_STACK_BLOCK_SIZE, 0u);
  EXPECT_TRUE(VMStackPool_Owns(a));
  EXPECT_EQ(a[100], 0);
  EXPECT_EQ((VMStackPool_InUse() + VMStackPool_Free()) % VM_STACK_BLOCKS_PER_SLAB, 0);
  EXPECT_EQ(VMStackPool_InUse() + VMStackPool_Free(), VMStackPool_SlabCount() * VM_STACK_BLOCKS_PER_SLAB);
  VMStackPool_Return(a);
  VMStackPool_Return(b);
}

}  // namespace vm_execute_test
