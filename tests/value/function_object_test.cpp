// Function objects: native functions and their hooks, calls of values with
// bound and unbound self, compiled functions called through the pointer
// convention, accessor calls, Error objects, and the dispatch of thrown
// values with and without a handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/value/CountedArray.h"
#include "engine/value/Property.h"
#include "engine/value/Variable.h"
#include "tests/value/struct_test_fixture.h"

namespace function_object_test {

namespace {

using FunctionObjectTest = StructWorldTest;

// Every callee in these tests reports into one shared record, which the tests read back to see how
// a call was bound. Function_CallValue, Function_Invoke and the accessor calls each turn a
// function object into a call of one of the callees below. The record outlives a single test, so
// it has to be reset before a call whose traces are checked. The later tests drop the record and
// check Error objects, thrown values and methods stored while collections run.
struct CallRecord {
  int calls = 0;
  ZqrObjectBase* self = nullptr;
  ZqrObjectBase* other = nullptr;
  int32_t argc = -1;
  double first = 0;
  int32_t ownerDepth = -1;
  ZqrObjectBase* ownerTop = nullptr;
};
CallRecord g_record;

// Native convention: the arguments are contiguous values and the answer goes into result. The 99
// lets a caller's result be told from one that was never written.
void RecordNative(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  ++g_record.calls;
  g_record.self = reinterpret_cast<ZqrObjectBase*>(self);
  g_record.other = reinterpret_cast<ZqrObjectBase*>(other);
  g_record.argc = argc;
  // With no arguments args may be null, as in the calls that pass nullptr, so it is read only when
  // argc is positive.
  g_record.first = argc > 0 ? args[0].real : 0;
  g_record.ownerDepth = GCOwnerStack_Count();
  g_record.ownerTop = GCOwnerStack_Top();
  // The result may still hold an earlier value, so it is released before being overwritten;
  // callers must therefore pass an initialised one.
  RValue_Free(result);
  RValue_InitReal(result, 99);
}

// Compiled convention: args holds one pointer per argument. Reading the last argument rather than
// the first shows that the pointers were set up all the way to the end. The result is left as it
// came.
RValue* RecordCompiled(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  ++g_record.calls;
  g_record.self = reinterpret_cast<ZqrObjectBase*>(self);
  g_record.other = reinterpret_cast<ZqrObjectBase*>(other);
  g_record.argc = argc;
  g_record.first = argc > 0 ? args[argc - 1]->real : 0;
  g_record.ownerTop = GCOwnerStack_Top();
  return result;
}

void FailingNative(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Error_Raise("native failed"); }

// Leaves the call count alone, so a count taken after a getter and a setter call shows the setter
// only.
void CppBuiltinGetter(CInstance* self, CInstance*, RValue* value) {
  g_record.self = reinterpret_cast<ZqrObjectBase*>(self);
  RValue_InitReal(value, 7);
}

// Builds a value that can be passed as a result: RecordNative frees what it is given, which needs
// a valid kind.
RValue Undefined() {
  RValue v;
  v.flags = 0;
  RValue_InitUndefined(&v);
  return v;
}

TEST_F(FunctionObjectTest, NativeFunctionObjectsCarryTheirShape) {
  // The second argument comes back as the "length" property, 2 here; the third decides whether the
  // function gets a construct hook.
  CScriptRef* plain = Function_NewNative(&RecordNative, 2, false);
  CScriptRef* ctor = Function_NewNative(&RecordNative, 0, true);
  Kept(plain);
  Kept(ctor);
  EXPECT_STREQ(plain->m_className, "Function");
  EXPECT_EQ(plain->m_prototype, MethodPrototype);
  EXPECT_EQ(Own(plain, "length").real, 2.0);
  EXPECT_EQ(Own(plain, "length").flags, 0u);
  EXPECT_EQ(Function_GetHasInstanceHook(plain), &Function_HasInstance);
  EXPECT_EQ(Function_GetConstructHook(plain), nullptr);
  ASSERT_NE(Function_GetConstructHook(ctor), nullptr);

  RValue made = Undefined();
  Function_GetConstructHook(ctor)(&made, ctor, nullptr, 0, nullptr);
  ASSERT_EQ(RValue_Kind(&made), VALUE_OBJECT);
  EXPECT_EQ(made.obj->m_prototype, ObjectPrototype);

  // A native function has no prototype object: instanceof cannot answer.
  EXPECT_EQ(Function_HasInstance(plain, &made), 2);
  RValue number = Real(5);
  // A value that is no object gets a plain 0, unlike the 2 above for a question that cannot be
  // answered.
  EXPECT_EQ(Function_HasInstance(plain, &number), 0);

  // Being an object is not enough: the function object is callable, the one made by the construct
  // hook is not.
  struct Case {
    RValue value;
    bool callable;
  } cases[] = {{Real(1), false}, {Undefined(), false}, {Object(plain), true}, {Object(made.obj), false}};
  for (const Case& c : cases) EXPECT_EQ(JS_IsCallable(&c.value), c.callable);
  // An array value raises an error instead of answering false.
  RValue array;
  array.flags = 0;
  array.kind = VALUE_ARRAY;
  array.arr = nullptr;
  EXPECT_EQ(MessageOf([&] { JS_IsCallable(&array); }), "unhandled type for JS_IsCallable 2");
}

TEST_F(FunctionObjectTest, CallValueBindsSelfAndPushesTheOwner) {
  ZqrObjectBase* bound = NewObject();
  ZqrObjectBase* caller = NewObject();
  ZqrObjectBase* callerOther = NewObject();
  CScriptRef* method = Function_NewNative(&RecordNative, 1, false);
  Kept(method);
  RValue value = Object(method);
  RValue arg = Real(3);
  RValue result = Undefined();

  g_record = {};
  EXPECT_EQ(Function_CallValue(caller, &result, &value, 1, &arg), FUNCTION_CALL_DONE);
  EXPECT_EQ(g_record.self, caller);
  // Without a separate other, the caller is passed in both roles.
  EXPECT_EQ(g_record.other, caller);
  EXPECT_EQ(g_record.ownerTop, caller);
  EXPECT_EQ(result.real, 99.0);
  EXPECT_EQ(Function_CallValueWithOther(caller, callerOther, &result, &value, 1, &arg), FUNCTION_CALL_DONE);
  EXPECT_EQ(g_record.other, callerOther);

  // Bound: the bound struct is self and the caller's self becomes other.
  RValue_InitObject(&method->m_boundSelf, bound);
  // m_boundSelf was written directly, so the collector has to be told about the new reference from
  // method to bound.
  GC_WriteBarrier(method, bound);
  EXPECT_EQ(Function_CallValueWithOther(caller, callerOther, &result, &value, 1, &arg), FUNCTION_CALL_DONE);
  EXPECT_EQ(g_record.self, bound);
  EXPECT_EQ(g_record.other, caller);
  EXPECT_EQ(GCOwnerStack_Count(), 0);

  RValue number = Real(4);
  // Only the count is cleared: it must stay 0 to show that no callee ran for a number.
  g_record.calls = 0;
  EXPECT_EQ(Function_CallValue(caller, &result, &number, 0, nullptr), FUNCTION_CALL_NOT_CALLABLE);
  EXPECT_EQ(g_record.calls, 0);

  // A raising callee leaves the owner stack as it found it.
  CScriptRef* failing = Function_NewNative(&FailingNative, 0, false);
  RValue failingValue = Object(Kept(failing));
  EXPECT_EQ(MessageOf([&] { Function_CallValue(caller, &result, &failingValue, 0, nullptr); }), "native failed");
  EXPECT_EQ(GCOwnerStack_Count(), 0);
}

TEST_F(FunctionObjectTest, CompiledFunctionsGetAPointerPerArgument) {
  ZqrObjectBase* self = NewObject();
  RValue method;
  method.flags = 0;
  auto* f = new CScriptRef(0);
  Kept(f);
  f->m_function = &RecordCompiled;
  RValue_InitObject(&method, f);
  RValue args[20];
  // Each argument holds its own index, so the last one seen must be n - 1: for n = 3, args[2]
  // holds 2.
  for (int i = 0; i < 20; ++i) args[i] = Real(i);
  RValue result = Undefined();
  for (int32_t n : {0, 3, 20}) {
    g_record = {};
    // The caller passes contiguous values; the callee is to receive pointers to them.
    EXPECT_EQ(Function_Invoke(reinterpret_cast<CInstance*>(self), nullptr, &result, f, n, args), FUNCTION_CALL_DONE);
    EXPECT_EQ(g_record.argc, n);
    if (n > 0) {
      EXPECT_EQ(g_record.first, n - 1.0);
    }
    EXPECT_EQ(g_record.ownerTop, self);
  }
  EXPECT_EQ(GCOwnerStack_Count(), 0);
}

TEST_F(FunctionObjectTest, AccessorCallsUseNativeOrCppBuiltins) {
  ZqrObjectBase* self = NewObject();
  CScriptRef* native = Function_NewNative(&RecordNative, 1, false);
  auto* cpp = new CScriptRef(0);
  // This getter has neither a native nor a compiled body; the function is found through this named
  // pointer.
  cpp->SetNamedPointer("[[Call_Cpp_Builtin]]", reinterpret_cast<void*>(&CppBuiltinGetter), 0);
  RValue accessor = Object(Kept(Accessor_Create(cpp, native)));

  g_record = {};
  RValue out;
  Accessor_CallGetter(self, &out, &accessor);
  EXPECT_EQ(out.real, 7.0);
  EXPECT_EQ(g_record.self, self);

  RValue v = Real(11);
  Accessor_CallSetter(self, &v, &accessor);
  EXPECT_EQ(g_record.calls, 1);
  EXPECT_EQ(g_record.self, self);
  EXPECT_EQ(g_record.other, self);
  EXPECT_EQ(g_record.first, 11.0);
  EXPECT_EQ(g_record.ownerTop, self);

  // No getter: undefined; a value that is not an accessor: nothing happens.
  RValue setterOnly = Object(Kept(Accessor_Create(nullptr, native)));
  // Preset to 1 so that the change to undefined shows; the later preset shows the opposite, that
  // out was left untouched.
  out = Real(1);
  Accessor_CallGetter(self, &out, &setterOnly);
  EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
  RValue plain = Object(self);
  out = Real(1);
  Accessor_CallGetter(self, &out, &plain);
  EXPECT_EQ(out.real, 1.0);
  EXPECT_EQ(GCOwnerStack_Count(), 0);
}

// The text has no newline at the end; the full report checked further down does end with one.
const char* FakeCallStack() { return "qxl_Script_a (line 4)\nqxl_Script_b"; }

TEST_F(FunctionObjectTest, ErrorObjectsCarryNameMessageAndCallStack) {
  auto saved = Function_CallStackText;
  Function_CallStackText = &FakeCallStack;
  RValue message;
  RValue_InitString(&message, "bad thing");
  RValue error;
  JS_NewError("ReferenceError", nullptr, &error, 1, &message);
  // Released before the checks, so the "bad thing" read below must be held by the error object
  // itself.
  RValue_Free(&message);
  // Restored before the first assertion, as a failing ASSERT would return with the fake still
  // installed.
  Function_CallStackText = saved;
  ZqrObjectBase* e = Kept(error.obj);
  EXPECT_STREQ(e->m_className, "Error");
  EXPECT_EQ(e->m_prototype, nullptr);
  EXPECT_STREQ(RValue_StringText(e->FindNamedVariable("name")), "ReferenceError");
  EXPECT_STREQ(RValue_StringText(e->FindNamedVariable("message")), "bad thing");
  EXPECT_STREQ(RValue_StringText(e->FindNamedVariable("callstack")), "qxl_Script_a (line 4)\nqxl_Script_b");
  EXPECT_EQ(e->FindNamedVariable("message")->flags, 0u);
  // The first slot holds an object whose "constructor" refers back to the error, so the two form a
  // cycle.
  ASSERT_EQ(RValue_Kind(&e->m_slots[0]), VALUE_OBJECT);
  EXPECT_EQ(Own(e->m_slots[0].obj, "constructor").obj, e);
}

bool g_handlerFound = false;
// The answer comes from a global, so the test can switch between handler and no handler without
// replacing the hook again.
bool FakeFindHandler() { return g_handlerFound; }

TEST_F(FunctionObjectTest, ThrownValuesReachAHandlerOrBecomeErrors) {
  RValue text;
  RValue_InitString(&text, "boom");
  EXPECT_EQ(MessageOf([&] { Exception_ThrowValue(&text); }), "Unable to find a handler for exception boom\n");
  EXPECT_FALSE(ExceptionUnwinding);
  EXPECT_EQ(RValue_Kind(&PendingException), VALUE_UNDEFINED);  // released on the way out

  // An interpreter handler takes it: the value stays pending for the catch.
  FunctionCall_Hooks.findHandler = &FakeFindHandler;
  g_handlerFound = true;
  // Set beforehand so that the check below proves the throw cleared it.
  VariableNotFound = true;
  // With a handler found, the call returns normally and the flags carry the throw; without one it
  // leaves as a C++ exception.
  Exception_ThrowValue(&text);
  EXPECT_TRUE(ExceptionUnwinding);
  EXPECT_TRUE(PendingExceptionStored);
  EXPECT_FALSE(VariableNotFound);
  EXPECT_STREQ(RValue_StringText(&PendingException), "boom");
  RValue_Free(&text);
  Exception_ClearPending();
  // The hook stays installed but now finds nothing, so the throws below leave as C++ exceptions
  // again.
  g_handlerFound = false;

  // A script exception struct leaves as the engine exception, same struct.
  ZqrObjectBase* s = NewObject();
  // An ordinary struct is given the class name of a script exception, and its "message" becomes
  // the text of what().
  s->m_className = "ZqrQXLException";
  s->SetNamedString("message", "from script", 0);
  RValue thrown = Object(s);
  try {
    Exception_ThrowValue(&thrown);
    FAIL() << "no exception";
  } catch (const ZqrQXLException& e) {
    EXPECT_STREQ(e.what(), "from script");
    EXPECT_EQ(e.m_value.obj, s);
  }

  // A ReferenceError without a handler reports its name, message and stack.
  auto saved = Function_CallStackText;
  Function_CallStackText = &FakeCallStack;
  const std::string reported = MessageOf([] { Exception_ThrowReferenceError("no such thing"); });
  Function_CallStackText = saved;
  EXPECT_EQ(reported, "Unable to find a handler for exception ReferenceError: no such thing\n"
                      "qxl_Script_a (line 4)\nqxl_Script_b\n");
}

TEST_F(FunctionObjectTest, MethodWritesSurviveCollectionsAtEveryStep) {
  ZqrObjectBase* holder = NewObject();
  GC_SetTorture(true);
  GC_SafePoint();
  GC_SafePoint();
  constexpr int kCount = 30;
  for (int i = 0; i < kCount; ++i) {
    ZqrObjectBase* bound = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    RValue tag = Real(i);
    // The tag ties each bound struct to its index, so a lost or swapped one shows up when the
    // methods are called.
    bound->SetNamedValue("tag", &tag, RVALUE_FLAG_ALL_PROPERTIES);
    CScriptRef* method = Function_NewNative(&RecordNative, 0, false);
    RValue_InitObject(&method->m_boundSelf, bound);
    // The barrier follows the direct write at once, before the calls below that could meet a
    // collection.
    GC_WriteBarrier(method, bound);
    RValue value = Object(method);
    char name[16];
    std::snprintf(name, sizeof name, "f%d", i);
    JS_Put(holder, &value, name, false);
    GC_SafePoint();
  }
  // Switched off before the checks, so a failing ASSERT cannot leave it on.
  GC_SetTorture(false);
  for (int i = 0; i < kCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%d", i);
    RValue value = Own(holder, name);
    ASSERT_TRUE(JS_IsCallable(&value)) << i;
    RValue result = Undefined();
    // Clearing self makes the null check below catch a call that never reached RecordNative.
    g_record = {};
    Function_CallValue(holder, &result, &value, 0, nullptr);
    ASSERT_NE(g_record.self, nullptr);
    const RValue* tag = g_record.self->FindNamedVariable("tag");
    ASSERT_NE(tag, nullptr) << i;
    // Method f7, for example, must still be bound to the struct tagged 7, while holder, the
    // caller, arrives as other.
    EXPECT_EQ(tag->real, i);
    EXPECT_EQ(g_record.other, holder);
  }
}

}  // namespace

}  // namespace function_object_test
