// Argument scope -13 (the running call's arguments and, up the chain of
// locals objects, an enclosing call's, through the Arguments object a call
// of code that asks for one keeps in slot 0 of its locals) and pushv / popv,
// whose variable word comes from the stack.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/CodeExecution.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Struct.h"
#include "engine/value/VariableNames.h"
#include "tests/script/vm/vm_execute_fixture.h"

namespace vm_scope_test {

class VMScopeTest : public vmtest::VMExecuteTest {
 protected:
  // The id of scope -13: argument `index`, `steps` locals objects up.
  static std::string Outer(int32_t steps, int32_t index) { return std::to_string((steps << 8) | index); }

  CValue RunWithLocals(CCode* code, ZqrObjectBase* locals, std::vector<CValue> args) {
    CValue result;
    VM_Execute(code, nullptr, nullptr, &result.v, locals, int32_t(args.size()),
               args.empty() ? nullptr : reinterpret_cast<RValue*>(args.data()));
    return result;
  }
};

TEST_F(VMScopeTest, OuterArgumentsThroughTheLocalsChain) {
  // The enclosing call: its locals object holds its Arguments object in
  // slot 0; the running call's locals object has it as parent.
  ZqrObjectBase* enclosing = RootedStruct("vm_scope_enclosing");
  ZqrObjectBase* outerLocals = ZqrObjectBase_NewPooled(1, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
  outerLocals->m_className = "Locals";
  RValue_InitUnset(&outerLocals->m_slots[0]);
  ZqrObjectBase* locals = VM_CreateLocals(1);
  const CValue holdOuter = CValue::Object(outerLocals);
  const CValue holdLocals = CValue::Object(locals);
  enclosing->SetNamedValue("outer", &holdOuter.v, RVALUE_FLAG_ALL_PROPERTIES);
  enclosing->SetNamedValue("inner", &holdLocals.v, RVALUE_FLAG_ALL_PROPERTIES);
  CValue outerArgs[2] = {CValue(10.0), CValue(20.0)};
  CValue arguments;
  JS_NewArguments(&arguments.v, nullptr, 2, &outerArgs[0].v, false);
  RValue_Assign(&outerLocals->m_slots[0], &arguments.v);
  GC_WriteBarrier(outerLocals, arguments.Obj());
  locals->SetPrototype(outerLocals);

  struct Case {
    const char* name;
    std::string program;
    double want;  // NaN: undefined
  };
  const Case cases[] = {
      {"own argument", "push.v -13 " + Outer(0, 1) + "; ret.v", 2},
      {"own argument beyond the count", "push.v -13 " + Outer(0, 5) + "; ret.v", std::nan("")},
      {"enclosing argument", "push.v -13 " + Outer(1, 1) + "; ret.v", 20},
      {"enclosing argument beyond the count", "push.v -13 " + Outer(1, 7) + "; ret.v", std::nan("")},
      {"store into the enclosing call's",
       "push.d 5; conv.d.v; pop.v.v -13 " + Outer(1, 0) + "; push.v -13 " + Outer(1, 0) + "; ret.v", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CValue r = RunWithLocals(Code(c.program), locals, {CValue(1.0), CValue(2.0)});
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    if (std::isnan(c.want)) {
      EXPECT_EQ(RValue_Kind(&r.v), VALUE_UNDEFINED);
    } else {
      ASSERT_EQ(RValue_Kind(&r.v), VALUE_REAL);
      EXPECT_EQ(r.v.real, c.want);
    }
  }
  // The store went to the enclosing call's Arguments object.
  EXPECT_EQ(arguments.Obj()->m_slots[1].obj->m_slots[0].real, 5.0);

  // A store into the running call's argument reaches a native caller.
  std::vector<CValue> args = {CValue(1.0)};
  CValue ignored;
  VM_Execute(Code("push.d 8; conv.d.v; pop.v.v -13 " + Outer(0, 0) + "; exit.e"), nullptr, nullptr, &ignored.v, locals,
             1, reinterpret_cast<RValue*>(args.data()));
  EXPECT_EQ(args[0].v.real, 8.0);

  // A chain shorter than the steps, and a store beyond the arguments.
  RunWithLocals(Code("push.v -13 " + Outer(2, 0) + "; exit.e"), locals, {});
  RunWithLocals(Code("push.d 1; conv.d.v; pop.v.v -13 " + Outer(0, 3) + "; exit.e"), locals, {});
  ASSERT_EQ(Faults().size(), 2u);
  EXPECT_EQ(Faults()[0], "Unable to find any instance for argument scope '2 / 0'");
  EXPECT_NE(Faults()[1].find("read only variable?"), std::string::npos) << Faults()[1];
}

// pushv / popv take the variable word from the top of the stack; with the
// scope bit clear the scope lies below it.
TEST_F(VMScopeTest, StackedVariableWords) {
  const int32_t id = Variable_IdForName("vm_scope_stacked");
  const std::string inField = std::to_string(uint32_t(id) | (1u << 29) | (1u << 31));
  const std::string scopeOnStack = std::to_string(uint32_t(id) | (1u << 31));
  CValue r = Run(Code(
      "push.d 2.5; conv.d.v; push.i " + inField + "; popv.v.v -7; push.i " + inField + "; pushv.v -7; ret.v", 0, 1));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(r.v.real, 2.5);
  r = Run(Code("push.d 4; conv.d.v; pushi -5; push.i " + scopeOnStack + "; popv.v.v 0; pushi -5; push.i " +
               scopeOnStack + "; pushv.v 0; ret.v"));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(r.v.real, 4.0);

  // A word naming no variable is refused before any table is reached, and
  // a pushv of a constant type has no operand to push.
  Run(Code("push.i 99999999; pushv.v -5; exit.e"));
  Run(Code("push.d 1; conv.d.v; push.i 99999999; popv.v.v -5; exit.e"));
  Run(Code(".word 0x80000000; exit.e"));
  ASSERT_EQ(Faults().size(), 3u);
  EXPECT_EQ(Faults()[0], "pushv :: variable id 99999999 is outside the variable tables");
  EXPECT_EQ(Faults()[1], "popv :: variable id 99999999 is outside the variable tables");
  EXPECT_EQ(Faults()[2], "pushv :: type 0 without an operand");
}

// The move form of pop: the top item goes under the bytes below it, then
// the stack pointer moves by the word's second byte (in 4-byte units).
TEST_F(VMScopeTest, PopMoveFormRotatesTheTopItem) {
  const std::string three = "push.d 1; push.d 2; pushi 3; ";
  struct Case {
    const char* name;
    std::string program;
    double want;
  };
  const Case cases[] = {
      {"the doubles come up", three + ".word 0x452F0004; ret.d", 2},
      {"the integer goes under them", three + ".word 0x452F0004; popz.d; popz.d; ret.i", 3},
      {"then 8 bytes are popped", three + ".word 0x452F0204; ret.d", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CValue r = Run(Code(c.program));
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    ASSERT_EQ(RValue_Kind(&r.v), VALUE_REAL);
    EXPECT_EQ(r.v.real, c.want);
  }
  // Reaching above the frame, and a negative count, are refused.
  Run(Code("pushi 3; .word 0x452F0004; exit.e"));
  Run(Code("push.d 1; pushi 3; .word 0x452F00FE; exit.e"));
  ASSERT_EQ(Faults().size(), 2u);
  EXPECT_EQ(Faults()[0], "Pop :: popping below the frame");
  EXPECT_EQ(Faults()[1], "Pop :: Execution Error - Instruction malformed");
}

// A function object backed by a bytecode script runs through the
// interpreter when called from native code, with its declared length padding
// the arguments.
TEST_F(VMScopeTest, BytecodeFunctionObjectsRunFromNativeCalls) {
  const std::string arg = std::to_string(BuiltinVariable_Find("argument_relative") + 2);
  CCode* code = Code("push.v -15 " + arg + "; push.d 2; mul.d.v; ret.v", 1);
  CScript script("vm_scope_fn");
  script.m_code = code;
  CValue function = CValue::Object(Function_NewNative(
      [](RValue*, CInstance*, CInstance*, int32_t, RValue*) { ADD_FAILURE() << "the native body ran"; }, 1, false));
  auto* ref = static_cast<CScriptRef*>(function.Obj());
  ref->m_native = nullptr;
  ref->m_script = &script;
  GlobalStruct->SetNamedValue("vm_scope_fn", &function.v, RVALUE_FLAG_ALL_PROPERTIES);
  CValue args[1] = {CValue(21.0)};
  CValue result;
  EXPECT_EQ(Function_Invoke(nullptr, nullptr, &result.v, ref, 1, &args[0].v), FUNCTION_CALL_DONE);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(result.v.real, 42.0);
  ref->m_script = nullptr;
  script.m_code = nullptr;  // the fixture owns the code entry
}

// Code that runs off its end leaves raw items of any type on top: only an
// outermost return gives the native caller a result.
TEST_F(VMScopeTest, OnlyAReturnGivesTheResult) {
  CValue result(7.0);
  VM_Execute(Code("push.d 1; push.d 2"), nullptr, nullptr, &result.v, nullptr, 0, nullptr);
  EXPECT_EQ(RValue_Kind(&result.v), VALUE_REAL);
  EXPECT_EQ(result.v.real, 7.0);
  VM_Execute(Code("push.d 3; conv.d.v; ret.v"), nullptr, nullptr, &result.v, nullptr, 0, nullptr);
  EXPECT_EQ(result.v.real, 3.0);
}

// A function whose code asks for an Arguments object (flag bit 0) gets one
// in slot 0 of its locals, called from native code or through a value; a
// function made inside it (its captured scope being that call's locals)
// reads the enclosing call's argument 1 through it.
TEST_F(VMScopeTest, TheArgumentsObjectOfACallIsInSlot0OfItsLocals) {
  constexpr int32_t kNeedsArguments = 1 << 13;
  CScript innerScript("vm_scope_inner");
  innerScript.m_code = Code("push.v -13 " + Outer(1, 1) + "; ret.v", 0, 1);
  static CScript* s_inner = nullptr;
  s_inner = &innerScript;
  // The native that makes the inner function, capturing the running call's
  // locals as its scope.
  CValue makeInner = CValue::Object(Function_NewNative(
      [](RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
        auto* inner = new CScriptRef(4);
        inner->m_script = s_inner;
        RValue_InitObject(&inner->m_firstValue, VM_CurrentContext->locals);
        RValue_Free(result);
        RValue_InitObject(result, inner);
      },
      0, false));
  GlobalStruct->SetNamedValue("vm_scope_make_inner", &makeInner.v, RVALUE_FLAG_ALL_PROPERTIES);
  const std::string callValue = "pushi -1; conv.i.v; dup.v 0x8801; callv.v 0";
  CScript outerScript("vm_scope_outer");
  outerScript.m_code =
      Code("pushi -1; conv.i.v; push.v -5 " + std::to_string(Variable_IdForName("vm_scope_make_inner")) +
               "; callv.v 0; " + callValue + "; ret.v",
           kNeedsArguments | 2, 1);
  outerScript.m_code->m_argumentFlags = 1;
  auto* outerRef = new CScriptRef(4);
  CValue outer = CValue::Object(outerRef);
  outerRef->m_script = &outerScript;
  GlobalStruct->SetNamedValue("vm_scope_outer", &outer.v, RVALUE_FLAG_ALL_PROPERTIES);

  // Called from native code.
  CValue args[2] = {CValue(10.0), CValue(20.0)};
  CValue result;
  EXPECT_EQ(Function_Invoke(nullptr, nullptr, &result.v, outerRef, 2, &args[0].v), FUNCTION_CALL_DONE);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(RValue_Kind(&result.v), VALUE_REAL);
  EXPECT_EQ(result.v.real, 20.0);
  // Called through a value by interpreted code.
  const CValue r = Run(Code("push.d 40; conv.d.v; push.d 30; conv.d.v; pushi -1; conv.i.v; push.v -5 " +
                            std::to_string(Variable_IdForName("vm_scope_outer")) + "; callv.v 2; ret.v"));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(RValue_Kind(&r.v), VALUE_REAL);
  EXPECT_EQ(r.v.real, 40.0);

  const CValue gone;
  GlobalStruct->SetNamedValue("vm_scope_make_inner", &gone.v, RVALUE_FLAG_ALL_PROPERTIES);
  GlobalStruct->SetNamedValue("vm_scope_outer", &gone.v, RVALUE_FLAG_ALL_PROPERTIES);
  outerRef->m_script = nullptr;
  outerScript.m_code = nullptr;  // the fixture owns the code entries
  innerScript.m_code = nullptr;
  s_inner = nullptr;
}

}  // namespace vm_scope_test
