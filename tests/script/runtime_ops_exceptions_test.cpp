// try / catch / throw for compiled code (owner stack, stack-trace chain and
// array owner restored; the exception carries the script call stack), the
// interpreter's throw bookkeeping through its hooks, output and failure
// built-ins, bytecode function objects and static structs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Struct.h"
#include "tests/script/runtime_ops_fixture.h"

namespace runtime_ops_exceptions_test {

QXL_VAR(message);
QXL_VAR(stacktrace);
QXL_VAR(seen);

namespace {
int32_t g_ownersInHandler = -1;
int32_t g_ownersAtTry = -1;
StackTraceFrame* g_topInHandler = nullptr;
StackTraceFrame* g_topAtTry = nullptr;
const void* g_arrayOwnerInHandler = nullptr;
}  // namespace

QXL_SCRIPT(rte_deep) {
  f.Line(7);
  GCOwnerStack_Push(f.self);  // pushes a failing statement never pops
  GCOwnerStack_Push(f.self);
  Error_Raise("deep trouble %d", 3);
}
QXL_SCRIPT(rte_middle) {
  f.Line(5);
  f.Call(qxl_Script_rte_deep);
}
QXL_SCRIPT(rte_try) {
  f.Line(2);
  g_ownersAtTry = GCOwnerStack_Count();
  g_topAtTry = StackTraceTop;
  Try([&] { f.Call(qxl_Script_rte_middle); },
      [&](const CValue& err) {
        g_ownersInHandler = GCOwnerStack_Count();
        g_topInHandler = StackTraceTop;
        g_arrayOwnerInHandler = ArrayOwnerContext;
        f.Self(var_seen) = Var(err, var_stacktrace);
        f.Return(Var(err, var_message));
      });
}
QXL_SCRIPT(rte_throw_value) {
  Try([&] { Throw(f.Arg(0)); }, [&](const CValue& err) { f.Return(err); });
}

namespace {

using RuntimeExceptionsTest = RuntimeOpsWorldTest;

TEST_F(RuntimeExceptionsTest, CatchRestoresOwnerStackTraceAndArrayOwner) {
  ZqrObjectBase* self = RootedStruct("self");
  GCOwnerStack_Push(self);  // the caller's own push, which must survive
  CValue message = Run(qxl_Script_rte_try, self);
  GCOwnerStack_Pop(1);
  EXPECT_STREQ(message.Text(), "deep trouble 3");
  EXPECT_EQ(g_ownersInHandler, g_ownersAtTry);
  EXPECT_EQ(g_topInHandler, g_topAtTry);
  EXPECT_EQ(g_arrayOwnerInHandler, self);
  EXPECT_EQ(StackTraceTop, nullptr);

  // The exception carries the script call stack, innermost first.
  CValue stack = Var(self, var_seen);
  ASSERT_EQ(stack.Length(), 3);
  EXPECT_STREQ(stack[0].Get().Text(), "qxl_Script_rte_deep (line 7)");
  EXPECT_STREQ(stack[1].Get().Text(), "qxl_Script_rte_middle (line 5)");
  EXPECT_STREQ(stack[2].Get().Text(), "qxl_Script_rte_try (line 2)");
}

TEST_F(RuntimeExceptionsTest, ThrowHandsTheValueItselfToTheCatch) {
  CValue s = CValue::NewStruct();
  EXPECT_EQ(Run(qxl_Script_rte_throw_value, nullptr, nullptr, {s}).Obj(), s.Obj());
  EXPECT_EQ(Run(qxl_Script_rte_throw_value, nullptr, nullptr, {CValue(4)}).Real(), 4.0);
  EXPECT_STREQ(Run(qxl_Script_rte_throw_value, nullptr, nullptr, {CValue("x")}).Text(), "x");
}

// A fake interpreter: records the try bookkeeping and answers the dispatch.
struct FakeInterpreter {
  std::vector<std::string> log;
  bool handlerFound = false;
  CCode* running = nullptr;
} g_vm;

void FakeTryHook(int32_t catchPosition, int32_t finallyPosition, CInstance*, CInstance*) {
  g_vm.log.push_back("hook " + std::to_string(catchPosition) + " " + std::to_string(finallyPosition));
}
void FakeTryUnhook() { g_vm.log.push_back("unhook"); }
void FakeClearHandler() { g_vm.log.push_back("clear"); }
bool FakeFindHandler() { return g_vm.handlerFound; }
CCode* FakeRunningCode() { return g_vm.running; }

TEST_F(RuntimeExceptionsTest, InterpreterThrowBookkeepingGoesThroughItsHooks) {
  g_vm = {};
  // Without an interpreter, the try bookkeeping does nothing.
  Builtin("@@try_hook@@", nullptr, {CValue(16), CValue(-1)});
  Builtin("@@try_unhook@@", nullptr);
  EXPECT_TRUE(g_vm.log.empty());

  RuntimeOps_Hooks.tryHook = &FakeTryHook;
  RuntimeOps_Hooks.tryUnhook = &FakeTryUnhook;
  RuntimeOps_Hooks.clearPendingHandler = &FakeClearHandler;
  FunctionCall_Hooks.findHandler = &FakeFindHandler;
  Builtin("@@try_hook@@", nullptr, {CValue(16), CValue(-1)});
  g_vm.handlerFound = true;
  Builtin("@@throw@@", nullptr, {CValue("oops")});
  EXPECT_TRUE(ExceptionUnwinding);
  EXPECT_STREQ(RValue_StringText(&PendingException), "oops");
  Builtin("@@finish_catch@@", nullptr);
  EXPECT_FALSE(ExceptionUnwinding);
  Builtin("@@try_unhook@@", nullptr);
  EXPECT_EQ(g_vm.log, (std::vector<std::string>{"hook 16 -1", "clear", "unhook"}));

  // A finally with the exception still pending dispatches it again; with no
  // outer handler it becomes an error report.
  Builtin("@@throw@@", nullptr, {CValue("again")});
  g_vm.handlerFound = false;
  EXPECT_EQ(MessageOf([&] { Builtin("@@finish_finally@@", nullptr); }),
            "Unable to find a handler for exception again\n");
  EXPECT_FALSE(ExceptionUnwinding);
  EXPECT_EQ(Builtin("@@finish_finally@@", nullptr).Kind(), VALUE_UNDEFINED);  // nothing pending: nothing happens
}

TEST_F(RuntimeExceptionsTest, PrintWritesTextAsItIsAndFailRaisesIt) {
  CConsoleCapture capture(PlatformConsole::Debug);
  Builtin("$PRINT", nullptr, {CValue("100%s %d done")});
  EXPECT_EQ(capture.Text(), "100%s %d done");
  for (const char* name : {"$FAIL", "$ERROR", "ERROR", "testFailed"}) {
    EXPECT_EQ(MessageOf([&] { Builtin(name, nullptr, {CValue("50% %s off")}); }), "50% %s off") << name;
  }
}

// The interpreter's execute: records what a bytecode call hands it.
struct ExecuteRecord {
  int32_t argc = -1;
  std::vector<uint32_t> kinds;
  bool hadLocals = false;
  ZqrObjectBase* arguments = nullptr;
  int32_t argumentsLength = -1;
} g_exec;
ZqrObjectBase* FakeCreateLocals(int32_t) {
  return ZqrObjectBase_NewPooled(1, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
}
void FakeExecute(CInstance*, CInstance*, CCode*, RValue* result, ZqrObjectBase* locals, int32_t argc, RValue* args,
                 ZqrObjectBase* arguments) {
  g_exec.argc = argc;
  g_exec.kinds.clear();
  for (int32_t i = 0; i < argc; ++i) g_exec.kinds.push_back(RValue_Kind(&args[i]));
  g_exec.hadLocals = locals != nullptr;
  g_exec.arguments = arguments;
  if (arguments) {
    RValue length;
    JS_GetOwnProperty(arguments, &length, "length");
    g_exec.argumentsLength = RValue_GetInt32(&length);
  }
  RValue_Free(result);
  RValue_InitReal(result, 77);
}

TEST_F(RuntimeExceptionsTest, BytecodeFunctionObjectsArePaddedToTheirLength) {
  RuntimeOps_Hooks.createLocals = &FakeCreateLocals;
  RuntimeOps_Hooks.execute = &FakeExecute;
  CCode code(0, 0);
  CScript script("qxl_Script_bytecode_fn");
  script.m_code = &code;
  auto* function = new CScriptRef(0);
  GlobalContainer_Add(function);
  function->m_script = &script;
  function->SetNamedReal("length", 3, 0);
  CValue one(1);

  g_exec = {};
  CValue result;
  EXPECT_EQ(Function_Invoke(nullptr, nullptr, &result.v, function, 1, &one.v), FUNCTION_CALL_DONE);
  EXPECT_EQ(result.Real(), 77.0);
  EXPECT_EQ(g_exec.argc, 3);
  EXPECT_EQ(g_exec.kinds, (std::vector<uint32_t>{VALUE_REAL, VALUE_UNDEFINED, VALUE_UNDEFINED}));
  EXPECT_TRUE(g_exec.hadLocals);
  EXPECT_EQ(g_exec.arguments, nullptr);

  // With flag bit 0 the code gets an Arguments object over the padded values.
  code.m_argumentFlags = 1;
  Function_Invoke(nullptr, nullptr, &result.v, function, 1, &one.v);
  ASSERT_NE(g_exec.arguments, nullptr);
  EXPECT_EQ(g_exec.argumentsLength, 3);
  script.m_code = nullptr;
}

TEST_F(RuntimeExceptionsTest, CopyStaticLinksConstructorStatics) {
  RuntimeOps_Hooks.runningCode = &FakeRunningCode;
  CCode child(1, 0);
  child.m_name = "qxl_Script_child";
  g_vm = {};
  g_vm.running = &child;
  // Without a script of that index nothing is linked, but the static struct exists.
  Builtin("@@CopyStatic@@", nullptr, {CValue(100000 + 12345)});
  ASSERT_NE(child.m_staticStruct, nullptr);
  EXPECT_STREQ(child.m_staticStruct->m_className, "qxl_Script_child");
  EXPECT_EQ(child.m_staticStruct->m_prototype, ObjectPrototype);

  ZqrObjectBase* self = RootedStruct("self");
  Builtin("@@SetStatic@@", self);
  EXPECT_EQ(self->m_prototype, child.m_staticStruct);
  g_vm.running = nullptr;
  Builtin("@@SetStatic@@", nullptr);  // outside bytecode: nothing to do
}

}  // namespace

}  // namespace runtime_ops_exceptions_test
