// Try records in interpreted code: a value thrown in a try body reaches its
// catch in the same call, from called scripts, from a built-in that raises,
// and across a native call into a second interpreter; the stack, arguments,
// self and with lists are as they were at the try, and what an unwinding
// leaves on the value stack is released once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/StackTrace.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMStackPool.h"
#include "engine/script/vm/VMTry.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "tests/script/vm/vm_execute_fixture.h"
#include "tests/support/whole_builtin_table.h"

namespace vm_try_test {

class VMTryTest : public vmtest::VMExecuteTest {
 protected:
  void SetUp() override {
    VMExecuteTest::SetUp();
    builtins_ = new CWholeBuiltinTable;
  }
  void TearDown() override {
    EXPECT_FALSE(VM_Catch.pending);
    EXPECT_FALSE(ExceptionUnwinding);
    Exception_ClearPending();
    delete builtins_;
    VMExecuteTest::TearDown();
  }

  static std::string Id(const char* name) { return std::to_string(BuiltinFunction_IndexOf(name)); }
  static std::string Throw(double value) {
    return "push.d " + std::to_string(value) + "; conv.d.v; call.i " + Id("@@throw@@") + " 1; popz.v";
  }
  // try { body; return 0 } catch (e) { handler } with the thrown value on
  // top when the handler starts (the catch already finished).
  static std::string Try(const std::string& body, const std::string& handler) {
    return "pushi -1; conv.i.v; pushi @catch; conv.i.v; call.i " + Id("@@try_hook@@") + " 2; popz.v; " + body +
           "; call.i " + Id("@@try_unhook@@") + " 0; popz.v; push.d 0; conv.d.v; ret.v; catch: call.i " +
           Id("@@finish_catch@@") + " 0; popz.v; " + handler;
  }
  static std::string Arg(int32_t n) {
    return "push.v -15 " + std::to_string(BuiltinVariable_Find("argument_relative") + 2 + n);
  }

  // Runs a program given a string of the caller's as argument 0: whether a
  // script error leaves the interpreter, and the string's count back at the
  // caller's one reference (a double release would reach 0 early and the
  // sanitizer build would see the freed text).
  void ExpectStringReleasedOnce(const std::string& program, bool raises, bool suppressed) {
    Faults().clear();
    CValue held("held by the caller");
    ASSERT_EQ(held.v.str->count, 1u);
    VM_ErrorsSuppressed = suppressed;
    const std::string text = MessageOf([&] { Run(Code(program, 1), {held}); });
    VM_ErrorsSuppressed = false;
    Exception_ClearPending();
    EXPECT_EQ(text.find("Unable to find a handler") != std::string::npos, raises) << text;
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    EXPECT_EQ(held.v.str->count, 1u);
    EXPECT_EQ(VM_CurrentContext, nullptr);
  }

  CWholeBuiltinTable* builtins_ = nullptr;
};

// The thrown value lands on the catch's stack wherever the throw happens.
TEST_F(VMTryTest, AThrowReachesTheCatch) {
  const int32_t thrower = Script(Throw(7) + "; push.d 1; conv.d.v; ret.v");
  // Recursion 3,000 deep before throwing grows the stack between the try
  // and the throw.
  const int32_t deep = Script(Arg(0) + "; pushi 0; conv.i.v; set.v.v <=; bf @more; " + Throw(9) + "; more: " + Arg(0) +
                                  "; pushi 1; conv.i.v; sub.v.v; call.i 100001 1; ret.v",
                              1);
  ASSERT_EQ(deep, 1);
  struct Case {
    const char* name;
    std::string body;
    double thrown;
  };
  const Case cases[] = {
      {"same call", Throw(5), 5},
      {"called script", "push.d 3; conv.d.v; call.i " + std::to_string(100000 + thrower) + " 1; popz.v", 7},
      {"deep recursion", "push.d 3000; conv.d.v; call.i " + std::to_string(100000 + deep) + " 1; popz.v", 9},
  };
  const int32_t inUse = VMStackPool_InUse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The value under the try (11) is still there below the thrown one.
    const CValue r = Run(Code("push.d 11; conv.d.v; " + Try(c.body, "add.v.v; ret.v")));
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    EXPECT_EQ(RValue_Kind(&r.v), VALUE_REAL);
    EXPECT_EQ(r.v.real, 11 + c.thrown);
    EXPECT_EQ(VMStackPool_InUse(), inUse);
    EXPECT_EQ(VM_CurrentContext, nullptr);
  }
}

// A built-in that raises a script error inside the try: the error value is
// caught (its message names the built-in) and the owner stack is as at the try.
TEST_F(VMTryTest, AScriptErrorOfABuiltinIsCaught) {
  const int32_t owners = GCOwnerStack_Count();
  const std::string message = std::to_string(Variable_IdForName("message"));
  const CValue r = Run(Code(
      Try("call.i " + Id("abs") + " 0; popz.v", "pop.v.v -7 " + message + "; push.v -7 " + message + "; ret.v"), 0, 1));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(GCOwnerStack_Count(), owners);
  ASSERT_EQ(RValue_Kind(&r.v), VALUE_OBJECT);
  const RValue* text = r.v.obj->FindNamedVariable("message");
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(RValue_StringText(text)).find("abs"), std::string::npos);
}

// After the body unhooks its record, a throw has no handler: it leaves the
// interpreter as a script error and everything is returned.
TEST_F(VMTryTest, AnUnhookedTryCatchesNothing) {
  const int32_t inUse = VMStackPool_InUse();
  const std::string unhooked = "pushi -1; conv.i.v; pushi @catch; conv.i.v; call.i " + Id("@@try_hook@@") +
                               " 2; popz.v; call.i " + Id("@@try_unhook@@") + " 0; popz.v; " + Throw(4) +
                               "; push.d 0; conv.d.v; ret.v; catch: ret.v";
  const std::string text = MessageOf([&] { Run(Code(unhooked)); });
  EXPECT_NE(text.find("Unable to find a handler for exception 4"), std::string::npos) << text;
  EXPECT_EQ(VMStackPool_InUse(), inUse);
  EXPECT_EQ(VM_CurrentContext, nullptr);
  // A handler position that is no instruction start is refused.
  Run(Code("pushi -1; conv.i.v; pushi 6; conv.i.v; call.i " + Id("@@try_hook@@") + " 2; popz.v; exit.e"));
  ASSERT_EQ(Faults().size(), 1u);
  EXPECT_NE(Faults()[0].find("is not an instruction"), std::string::npos) << Faults()[0];
}

// With only a finally position the dispatch lands there.
TEST_F(VMTryTest, AFinallyOnlyRecordTakesTheThrow) {
  const CValue r = Run(Code("pushi @fin; conv.i.v; pushi -1; conv.i.v; call.i " + Id("@@try_hook@@") + " 2; popz.v; " +
                            Throw(6) + "; exit.e; fin: call.i " + Id("@@finish_catch@@") + " 0; popz.v; ret.v"));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(r.v.real, 6.0);
}

// A throw inside a with body caught outside it: self comes back and the
// with list is freed (the sanitizer build sees a leak otherwise).
TEST_F(VMTryTest, AThrowLeavesAWithBlock) {
  std::vector<ZqrObjectBase*> found;
  for (const char* name : {"vm_try_a", "vm_try_b", "vm_try_c"}) found.push_back(RootedStruct(name));
  static std::vector<ZqrObjectBase*>* s_found;
  s_found = &found;
  VM_Hooks.withInstances = [](int32_t, void (*add)(CInstance*, void*), void* cookie) {
    for (ZqrObjectBase* o : *s_found) add(Script_Instance(o), cookie);
  };
  ZqrObjectBase* caller = RootedStruct("vm_try_caller");
  const CValue r = Run(Code(Try("pushi 7; pushenv @end; body: " + Throw(1) + "; end: popenv @body",
                                "popz.v; call.i " + Id("@@This@@") + " 0; ret.v")),
                       {}, caller);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  ASSERT_EQ(RValue_Kind(&r.v), VALUE_OBJECT);
  EXPECT_EQ(r.v.obj, caller);
}

// interpreter -> native function -> interpreter: the inner throw (by
// @@throw@@ or by a raising built-in) leaves the inner context and lands in
// the outer one's catch.
TEST_F(VMTryTest, AThrowCrossesANativeCall) {
  static CCode* s_inner;
  const NativeFunction runInner = [](RValue* result, CInstance* self, CInstance* other, int32_t, RValue*) {
    VM_Execute(s_inner, self, other, result, nullptr, 0, nullptr);
  };
  CValue native = CValue::Object(Function_NewNative(runInner, 0, false));
  GlobalStruct->SetNamedValue("vm_try_native", &native.v, RVALUE_FLAG_ALL_PROPERTIES);
  const std::string callNative =
      "pushi -1; conv.i.v; push.v -5 " + std::to_string(Variable_IdForName("vm_try_native")) + "; callv.v 0; popz.v";
  const std::string inners[] = {Throw(3) + "; exit.e", "call.i " + Id("abs") + " 0; ret.v"};
  const int32_t inUse = VMStackPool_InUse();
  for (const std::string& inner : inners) {
    SCOPED_TRACE(inner);
    s_inner = Code(inner);
    const CValue r = Run(Code(Try(callNative, "ret.v")));
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    EXPECT_NE(RValue_Kind(&r.v), VALUE_UNDEFINED);
    EXPECT_EQ(VMStackPool_InUse(), inUse);
    EXPECT_EQ(VM_CurrentContext, nullptr);
  }
}

// interpreted -> interpreted -> native (a compiled frame) -> interpreted:
// debug_get_callstack at the end of the chain sees every frame.
TEST_F(VMTryTest, AMixedChainReportsEveryFrame) {
  static CCode* s_inner;
  s_inner = Code("call.i " + Id("debug_get_callstack") + " 0; ret.v");
  s_inner->m_name = "vm_inner";
  const NativeFunction compiled = [](RValue* result, CInstance* self, CInstance* other, int32_t, RValue*) {
    StackTraceFrame frame{};
    StackTrace_Push(&frame, "compiled_fn", 4);
    VM_Execute(s_inner, self, other, result, nullptr, 0, nullptr);
    StackTrace_Pop(&frame);
  };
  CValue native = CValue::Object(Function_NewNative(compiled, 0, false));
  GlobalStruct->SetNamedValue("vm_try_compiled", &native.v, RVALUE_FLAG_ALL_PROPERTIES);
  CCode* callee = Code("pushi -1; conv.i.v; push.v -5 " + std::to_string(Variable_IdForName("vm_try_compiled")) +
                       "; callv.v 0; ret.v");
  callee->m_name = "vm_callee";
  Scripts().push_back(callee);
  CCode* main = Code("call.i 100000 0; ret.v");
  main->m_name = "vm_main";
  const CValue r = Run(main);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  ASSERT_EQ(RValue_Kind(&r.v), VALUE_ARRAY);
  std::vector<std::string> names;
  for (int32_t i = 0; i + 1 < r.v.arr->length; ++i) names.push_back(RValue_StringText(&r.v.arr->items[i]));
  ASSERT_EQ(names.size(), 6u) << ::testing::PrintToString(names);
  names.erase(names.begin() + 3);  // the callv's frame, named after the function object
  EXPECT_EQ(names,
            std::vector<std::string>({"debug_get_callstack", "vm_inner", "compiled_fn:5", "vm_callee", "vm_main"}));
  EXPECT_EQ(StackTraceTop, nullptr);
}

// Strings (raw items and values) and a struct left on the value stack by a
// throw, an uncaught script error, a fault that stops the code or the end of
// the code are released exactly once: the string's count comes back to the
// caller's one reference (a double release would reach 0 early and the
// sanitizer build would see the freed text).
TEST_F(VMTryTest, WhatAnUnwindingLeavesIsReleasedOnce) {
  const std::string items = Arg(0) + "; conv.v.s; " + Arg(0) + "; call.i " + Id("@@NewObject@@") + " 0";
  // A local read without a locals object: an interpreter fault at run time.
  const std::string faultingRead = "push.v -7 " + std::to_string(Variable_IdForName("vm_try_no_local")) + "; popz.v";
  // A thrower and a faulting script, each leaving items of its own
  // (argument 0 is the string).
  const int32_t thrower = Script(items + "; " + Throw(3) + "; exit.e", 1);
  const int32_t faulter = Script(items + "; " + faultingRead + "; exit.e", 1);
  const std::string callThrower =
      Arg(0) + "; conv.v.s; " + Arg(0) + "; call.i " + std::to_string(100000 + thrower) + " 1";
  const std::string callFaulter =
      Arg(0) + "; conv.v.s; " + Arg(0) + "; call.i " + std::to_string(100000 + faulter) + " 1";
  // A native function running a second interpreter over the same items and
  // a throw, given the string.
  static CCode* s_inner;
  s_inner = Code(items + "; " + Throw(4) + "; exit.e", 1);
  CValue native = CValue::Object(
      Function_NewNative([](RValue* result, CInstance* self, CInstance* other, int32_t argc,
                            RValue* args) { VM_Execute(s_inner, self, other, result, nullptr, argc, args); },
                         1, false));
  GlobalStruct->SetNamedValue("vm_try_release_native", &native.v, RVALUE_FLAG_ALL_PROPERTIES);
  const std::string callNative = Arg(0) + "; conv.v.s; " + Arg(0) + "; pushi -1; conv.i.v; push.v -5 " +
                                 std::to_string(Variable_IdForName("vm_try_release_native")) + "; callv.v 1";
  struct Case {
    const char* name;
    std::string program;
    bool raises;      // a script error leaves the interpreter
    bool suppressed;  // interpreter faults stop the code quietly
  };
  const Case cases[] = {
      {"caught in the same call", Try(items + "; " + Throw(5), "popz.v; push.d 1; conv.d.v; ret.v"), false, false},
      {"caught by the caller", items + "; " + Try(callThrower + "; popz.v", "popz.v; exit.e"), false, false},
      {"caught across a native call", items + "; " + Try(callNative + "; popz.v", "popz.v; exit.e"), false, false},
      {"caught outside a with block",
       items + "; " +
           Try("pushi -1; pushenv @end; body: " + items + "; " + Throw(2) +
                   "; popz.v; popz.v; popz.s; end: popenv @body",
               "popz.v; exit.e"),
       false, false},
      {"not caught across a native call", items + "; " + callNative + "; exit.e", true, false},
      {"not caught", items + "; " + Throw(5) + "; exit.e", true, false},
      {"not caught, from a callee", items + "; " + callThrower + "; exit.e", true, false},
      {"a fault stops the code", items + "; " + faultingRead + "; exit.e", false, true},
      {"a fault in a callee", items + "; " + callFaulter + "; exit.e", false, true},
      {"items left at exit", items + "; exit.e", false, false},
      {"items left at the end", items, false, false},
      {"items under the returned value", items + "; " + Arg(0) + "; ret.v", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectStringReleasedOnce(c.program, c.raises, c.suppressed);
  }
  const CValue gone;
  GlobalStruct->SetNamedValue("vm_try_release_native", &gone.v, RVALUE_FLAG_ALL_PROPERTIES);
}

// Ahead of what an unwinding leaves lies code whose stack effect depends on
// run-time data: an operand word or a scope read from a variable (pushv,
// popv, a push with its scope on the stack, a with block), arithmetic
// between raw types and pop's move form. The items are still released
// exactly once, whichever way the code ends.
TEST_F(VMTryTest, ItemsPastRunTimeStackEffectsAreReleasedOnce) {
  const auto setGlobal = [](const char* name, double value) {
    const CValue v(value);
    GlobalStruct->SetNamedValue(name, &v.v, RVALUE_FLAG_ALL_PROPERTIES);
    return std::to_string(Variable_IdForName(name));
  };
  const int32_t global = Variable_IdForName("vm_try_gap_global");
  const std::string globalId = setGlobal("vm_try_gap_global", 1);
  // A scalar global read with the scope in the word's field, and the same
  // with the scope on the stack: numbers the code reads, not constants.
  const std::string word = "push.v -5 " +
                           setGlobal("vm_try_gap_word", double(int32_t(uint32_t(global) | (1u << 29) | (1u << 31)))) +
                           "; conv.v.i";
  const std::string scope = "push.v -5 " + setGlobal("vm_try_gap_scope", -5) + "; conv.v.i";
  // The same access taking its scope from the stack.
  const std::string stackedScopeWord =
      "push.v -5 " + setGlobal("vm_try_gap_scoped_word", double(int32_t(uint32_t(global) | (1u << 31)))) + "; conv.v.i";
  const std::string self = "push.v -5 " + setGlobal("vm_try_gap_self", -1) + "; conv.v.i";
  const std::string scalarGlobal = std::to_string(uint32_t(global) | (1u << 31));
  const std::string items = Arg(0) + "; conv.v.s; " + Arg(0) + "; call.i " + Id("@@NewObject@@") + " 0";
  const std::string string = Arg(0) + "; conv.v.s";
  struct Construct {
    const char* name;
    std::string before;  // the ending follows
    std::string after;
  };
  const Construct constructs[] = {
      {"pushv", items + "; " + word + "; pushv.v -5; popz.v", ""},
      {"popv", items + "; push.d 2; conv.d.v; " + word + "; popv.v.v -5", ""},
      {"a scope from a variable", items + "; " + scope + "; .word 0xC0050000; .word " + scalarGlobal + "; popz.v", ""},
      {"raw arithmetic", "push.d 1; push.i 2; add.i.d; " + string + "; " + string + "; add.s.s; " + items, ""},
      // Raw results of 4 and 8 bytes on both sides of raw strings: only
      // the result types each combination gives place the strings.
      {"raw results around raw strings",
       "push.i 1; push.i 2; add.i.i; " + string + "; push.d 1; push.d 2; add.d.d; push.i 2; " + string +
           "; mul.s.i; push.l 3; push.i 4; sub.i.l; " + items,
       ""},
      {"a joined string under raw results of both widths",
       string + "; " + string + "; add.s.s; push.l 3; push.l 4; and.l.l; push.i 1; push.i 2; shl.i.i; " + items, ""},
      {"the move form", items + "; " + string + "; .word 0x456F0004", ""},
      // Two pushv whose words may take an index and a scope from the int32
      // below them: shapes of the same size that disagree on the numbers
      // under the items, and agree on the items.
      {"shapes that agree only on the items",
       "pushi 1; pushi -5; " + stackedScopeWord + "; pushv.v -5; conv.v.l; pushi 3; pushi -5; " + stackedScopeWord +
           "; pushv.v -5; popz.v; " + items,
       ""},
      {"a with block over a scope from a variable", items + "; " + self + "; pushenv @end; body: " + items,
       "end: popenv @body; exit.e"},
  };
  const std::string faultingRead = "push.v -7 " + std::to_string(Variable_IdForName("vm_try_no_local")) + "; popz.v";
  struct Ending {
    const char* name;
    std::string code;
    bool caught;      // inside a try of the same call
    bool raises;      // a script error leaves the interpreter
    bool suppressed;  // interpreter faults stop the code quietly
  };
  const std::string callThrower = "call.i " + std::to_string(100000 + Script(Throw(3) + "; exit.e")) + " 0; popz.v";
  const Ending endings[] = {
      {"not caught", Throw(5) + "; exit.e", false, true, false},
      {"not caught, from a callee", callThrower + "; exit.e", false, true, false},
      {"caught, from a callee", callThrower + "; exit.e", true, false, false},
      {"caught", Throw(5) + "; exit.e", true, false, false},
      {"a fault stops the code", faultingRead + "; exit.e", false, false, true},
      // Raw arithmetic that faults leaves its operands, a string among them.
      {"a raw division by zero", string + "; push.i 1; push.i 0; div.i.i; exit.e", false, false, true},
      {"a raw combination that always fails", string + "; push.d 1; add.d.s; exit.e", false, false, true},
      {"exit", "exit.e", false, false, false},
  };
  for (const Construct& c : constructs) {
    for (const Ending& e : endings) {
      SCOPED_TRACE(std::string(c.name) + ", " + e.name);
      const std::string body = c.before + "; " + e.code + (c.after.empty() ? "" : "; " + c.after);
      ExpectStringReleasedOnce(e.caught ? Try(body, "popz.v; exit.e") : body, e.raises, e.suppressed);
    }
  }
  for (const char* name :
       {"vm_try_gap_global", "vm_try_gap_word", "vm_try_gap_scope", "vm_try_gap_self", "vm_try_gap_scoped_word"}) {
    const CValue gone;
    GlobalStruct->SetNamedValue(name, &gone.v, RVALUE_FLAG_ALL_PROPERTIES);
  }
}

// The locals objects an interpreted run makes for itself and for the
// scripts it calls are reclaimed when their call is left: by a return, a
// throw caught further out, a throw that leaves the interpreter or a fault.
TEST_F(VMTryTest, OwnedLocalsAreReclaimedWhenTheirCallIsLeft) {
  static std::vector<ZqrObjectBase*> s_locals;
  CValue recorder = CValue::Object(Function_NewNative(
      [](RValue*, CInstance*, CInstance*, int32_t, RValue*) { s_locals.push_back(VM_CurrentContext->locals); }, 0,
      false));
  GlobalStruct->SetNamedValue("vm_try_record_locals", &recorder.v, RVALUE_FLAG_ALL_PROPERTIES);
  const std::string record = "pushi -1; conv.i.v; push.v -5 " +
                             std::to_string(Variable_IdForName("vm_try_record_locals")) + "; callv.v 0; popz.v";
  const std::string faultingRead = "push.v -7 " + std::to_string(Variable_IdForName("vm_try_no_local")) + "; popz.v";
  struct Case {
    const char* name;
    std::string callee;
    bool caught;
    bool suppressed;
  };
  const Case cases[] = {
      {"a return", record + "; exit.e", false, false},
      {"a throw caught by the caller", record + "; " + Throw(3) + "; exit.e", true, false},
      {"a throw nothing catches", record + "; " + Throw(3) + "; exit.e", false, false},
      {"a fault in the callee", record + "; " + faultingRead + "; exit.e", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_locals.clear();
    const int32_t callee = Script(c.callee, 0, 1);
    const std::string call = "call.i " + std::to_string(100000 + callee) + " 0; popz.v";
    const std::string program = record + "; " + (c.caught ? Try(call, "popz.v; exit.e") : call + "; exit.e");
    VM_ErrorsSuppressed = c.suppressed;
    MessageOf([&] { Run(Code(program, 0, 1)); });
    VM_ErrorsSuppressed = false;
    Exception_ClearPending();
    ASSERT_EQ(s_locals.size(), 2u);
    for (ZqrObjectBase* locals : s_locals) {
      ASSERT_NE(locals, nullptr);
      EXPECT_LT(locals->m_gcSlot, 0);  // forgotten by the collector, back in the pool
    }
  }
  const CValue gone;
  GlobalStruct->SetNamedValue("vm_try_record_locals", &gone.v, RVALUE_FLAG_ALL_PROPERTIES);
}

}  // namespace vm_try_test
