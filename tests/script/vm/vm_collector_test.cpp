// Interpreted code under the collector's torture mode: the locals objects
// of the running call and of its callers, and what they hold, survive
// collections that a call made from the code runs, and so do objects whose
// only reference is an item of the value stack; a throw that unwinds frames
// leaves the owner stack as it was at the try.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/value/CountedArray.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "tests/script/vm/vm_execute_fixture.h"
#include "tests/support/whole_builtin_table.h"

namespace vm_collector_test {

class VMCollectorTest : public vmtest::VMExecuteTest {
 protected:
  void SetUp() override {
    VMExecuteTest::SetUp();
    builtins_ = new CWholeBuiltinTable;
    // A function that runs a full cycle of torture collections.
    CValue collect = CValue::Object(Function_NewNative(
        [](RValue*, CInstance*, CInstance*, int32_t, RValue*) {
          for (int32_t i = 0; i < 16; ++i) GC_SafePoint();
        },
        0, false));
    GlobalStruct->SetNamedValue("vm_gc_collect", &collect.v, RVALUE_FLAG_ALL_PROPERTIES);
    GC_SetTorture(true);
  }
  void TearDown() override {
    GC_SetTorture(false);
    Exception_ClearPending();
    delete builtins_;
    VMExecuteTest::TearDown();
  }

  static std::string Id(const char* name) { return std::to_string(BuiltinFunction_IndexOf(name)); }
  static std::string Var(const char* name) { return std::to_string(Variable_IdForName(name)); }
  static std::string Collect() {
    return "pushi -1; conv.i.v; push.v -5 " + Var("vm_gc_collect") + "; callv.v 0; popz.v";
  }
  // local = new struct; local.x = value (the struct is held by the local only).
  static std::string NewLocalStruct(const char* local, double value) {
    return "call.i " + Id("@@NewObject@@") + " 0; pop.v.v -7 " + Var(local) + "; push.d " + std::to_string(value) +
           "; conv.d.v; push.v -7 " + Var(local) + "; pop.v.v -9 " + Var("vm_gc_x");
  }
  static std::string ReadLocalMember(const char* local) {
    return "push.v -7 " + Var(local) + "; push.v -9 " + Var("vm_gc_x");
  }

  CWholeBuiltinTable* builtins_ = nullptr;
};

TEST_F(VMCollectorTest, LocalsSurviveCollectionsDuringTheCode) {
  const int32_t owners = GCOwnerStack_Count();
  // The callee makes its own struct, collects, and adds it to its argument.
  const int32_t callee =
      Script(NewLocalStruct("vm_gc_inner", 2) + "; " + Collect() + "; " + ReadLocalMember("vm_gc_inner") +
                 "; push.v -15 " + std::to_string(BuiltinVariable_Find("argument_relative") + 2) + "; add.v.v; ret.v",
             1, 1);
  // The caller's struct lives in its locals while the callee collects.
  const CValue r = Run(Code(NewLocalStruct("vm_gc_outer", 40) + "; " + Collect() + "; " +
                                ReadLocalMember("vm_gc_outer") + "; call.i " + std::to_string(100000 + callee) +
                                " 1; " + ReadLocalMember("vm_gc_outer") + "; add.v.v; ret.v",
                            0, 1));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  ASSERT_EQ(RValue_Kind(&r.v), VALUE_REAL);
  EXPECT_EQ(r.v.real, 82.0);
  EXPECT_EQ(GCOwnerStack_Count(), owners);
}

// A throw from a called script lands in the caller's catch: the callee's
// locals leave the owner stack, the caller's stay until the code ends.
TEST_F(VMCollectorTest, ACatchTrimsTheOwnerStack) {
  const int32_t owners = GCOwnerStack_Count();
  const int32_t thrower = Script(
      NewLocalStruct("vm_gc_thrower", 1) + "; push.d 5; conv.d.v; call.i " + Id("@@throw@@") + " 1; popz.v; exit.e", 0,
      1);
  const CValue r =
      Run(Code(NewLocalStruct("vm_gc_catcher", 30) + "; pushi -1; conv.i.v; pushi @catch; conv.i.v; " + "call.i " +
                   Id("@@try_hook@@") + " 2; popz.v; call.i " + std::to_string(100000 + thrower) +
                   " 0; popz.v; exit.e; catch: call.i " + Id("@@finish_catch@@") + " 0; popz.v; " + Collect() + "; " +
                   ReadLocalMember("vm_gc_catcher") + "; add.v.v; ret.v",
               0, 1));
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  ASSERT_EQ(RValue_Kind(&r.v), VALUE_REAL);
  EXPECT_EQ(r.v.real, 35.0);
  EXPECT_EQ(GCOwnerStack_Count(), owners);
}

// A struct or an array that only the value stack holds (no local, no
// variable) lives through collections run by a call from the code: as an
// item of the running call, as an item under a called script's frame, and
// as the argument of a called script.
TEST_F(VMCollectorTest, AStructOrArrayHeldOnlyByTheValueStackSurvives) {
  // S on the stack with S.x = 7: new, dup, 7, swap, store through the copy.
  const std::string newStruct = "call.i " + Id("@@NewObject@@") + " 0; dup.v 0; push.d 7; conv.d.v; dup.v 0x8801; " +
                                "pop.v.v -9 " + Var("vm_gc_x");
  const std::string readX = "push.v -9 " + Var("vm_gc_x");
  const std::string newArray = "push.d 7; conv.d.v; call.i " + Id("@@NewQXLArray@@") + " 1";
  const std::string readFirst = "pushi 0; break -2";
  const int32_t failures = GC_ValidationFailures();
  const int32_t collects = Script(Collect() + "; push.d 1; conv.d.v; ret.v");
  const int32_t readsArgument =
      Script(Collect() + "; push.v -15 " + std::to_string(BuiltinVariable_Find("argument_relative") + 2) + "; " +
                 readX + "; ret.v",
             1);
  struct Case {
    const char* name;
    std::string program;
  };
  const Case cases[] = {
      {"item of the running call", newStruct + "; " + Collect() + "; " + readX + "; ret.v"},
      {"item under a callee's frame",
       newStruct + "; call.i " + std::to_string(100000 + collects) + " 0; popz.v; " + readX + "; ret.v"},
      {"argument of a callee", newStruct + "; call.i " + std::to_string(100000 + readsArgument) + " 1; ret.v"},
      // An array's item is its record, not its holder; one made between
      // the collections of the call is kept too.
      {"array item", newArray + "; " + Collect() + "; " + readFirst + "; ret.v"},
      {"array made between collections", Collect() + "; " + newArray + "; " + Collect() + "; " + newArray + "; " +
                                             Collect() + "; " + readFirst + "; popz.v; " + readFirst + "; ret.v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CValue r = Run(Code(c.program));
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    ASSERT_EQ(RValue_Kind(&r.v), VALUE_REAL);
    EXPECT_EQ(r.v.real, 7.0);
  }
  EXPECT_EQ(GC_ValidationFailures(), failures);
}

// A `with` over a struct that nothing else holds: the struct is only the
// block's self while the body collects.
TEST_F(VMCollectorTest, TheStructAWithBlockRunsOnSurvives) {
  const std::string result = Var("vm_gc_result");
  std::vector<uint8_t> bytes =
      vmtest::Assemble("call.i " + Id("@@NewObject@@") + " 0; dup.v 0; push.d 9; conv.d.v; dup.v 0x8801; pop.v.v -9 " +
                       Var("vm_gc_x") + "; pushenv @end; body: " + Collect() + "; push.v -1 " + Var("vm_gc_x") +
                       "; pop.v.v -5 " + result + "; end: popenv @body; push.v -5 " + result + "; ret.v");
  vmtest::MarkPushenvStructForm(bytes);
  CCode* code = new CCode(0, 0);
  code->m_bytecode = VMBuffer_Create("with_struct", bytes.data(), uint32_t(bytes.size()), 0, 0, true);
  codes_.push_back(code);
  const CValue r = Run(code);
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  ASSERT_EQ(RValue_Kind(&r.v), VALUE_REAL);
  EXPECT_EQ(r.v.real, 9.0);
}

// The roots a running context gives the collector: a word of its live
// stack part (at any 4-byte step) that equals a live object's address, or
// an array record's, keeps that object; an object no word names is freed.
TEST_F(VMCollectorTest, StackWordsThatNameObjectsKeepThem) {
  const auto newStruct = [] {
    ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Struct_InitPlainObject(o);
    return o;
  };
  const auto watch = [](ZqrObjectBase* target) {
    auto* w = new CWeakRef();
    w->SetTarget(target);
    target->AddWeakRef(w);
    GlobalContainer_Add(w);
    return w;
  };
  ZqrObjectBase* named = newStruct();
  ZqrObjectBase* unnamed = newStruct();
  RValue array{};
  array.flags = 0;
  array.kind = VALUE_ARRAY;
  array.arr = Array_Create();
  CWeakRef* const watches[] = {watch(named), watch(array.arr->holder), watch(unnamed)};
  alignas(16) uint8_t block[256] = {};
  std::memcpy(block + 68, &named, sizeof named);  // a 4-byte step, not an 8-byte one
  std::memcpy(block + 96, &array, sizeof array);
  std::memcpy(block + 40, &unnamed, sizeof unnamed);  // above the stack pointer: not live
  VMContext ctx{};
  ctx.stackBlock = block;
  ctx.stackSize = sizeof block;
  ctx.sp = block + 64;
  VMContext* const saved = VM_CurrentContext;
  VM_CurrentContext = &ctx;
  for (int32_t i = 0; i < 16; ++i) GC_SafePoint();
  VM_CurrentContext = saved;
  EXPECT_EQ(watches[0]->Target(), named);
  EXPECT_EQ(watches[1]->Target(), array.arr->holder);
  EXPECT_EQ(watches[2]->Target(), nullptr);
  RValue_Free(&array);
  for (CWeakRef* w : watches) ObjectContainer_Remove(w);
}

}  // namespace vm_collector_test
