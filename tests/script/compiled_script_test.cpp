// The compiled-script interface below the authoring layer: argument copies,
// the byte-copy built-in call, code entries, extension calls, checked reads
// of other instances' variables, and the getters that need objects.
#include <gtest/gtest.h>

#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Variable.h"
#include "tests/script/script_fixture.h"

namespace compiled_script_test {

// Runs compiled scripts and events through the same entry points the runtime uses, with small
// recording functions standing in for a built-in and an extension. The macros register the bodies
// under names such as qxl_Object_obj_counter_Step_0, which the tests look up to create code
// entries. Peek and Extension store the argument count and the string's reference count in
// globals, so a test can tell whether a call worked on counted copies or on plain bytes. The
// fixture has to register cs_peek before it binds the scripts, and the link record is filled after
// that.
QXL_VAR(count);
QXL_BUILTIN(cs_peek);

QXL_EVENT(obj_counter, Create, 0) {
  // Step only increments, so the Create event has to run first to give the variable its starting
  // number.
  f.Self(var_count) = 0;
}
QXL_EVENT(obj_counter, Step, 0) {
  ++f.Self(var_count);
}
QXL_SCRIPT(cs_seven) {
  f.Return(7);
}
QXL_SCRIPT(cs_twice) {
  f.Return(f.Arg(0) * 2);
}
// Calls the cs_peek built-in through its binding with a number and a text.
QXL_SCRIPT(cs_call_peek) {
  f.Return(f.Call(fn_cs_peek, {f.Arg(0), "text"}));
}

namespace {

uint32_t g_seenCount = 0;
int32_t g_seenArgc = 0;

// Sees the string argument's reference count during the call.
void Peek(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_seenArgc = argc;
  // The count is read while the call is still running; afterwards any temporary reference would
  // already be gone and the difference could not be seen.
  g_seenCount = args[0].str ? args[0].str->count : 0;
  RValue_SetReal(result, ZqrGR(args, 0) + 0 * argc);
}

void Extension(int32_t index, CInstance*, CInstance*, RValue* result, int32_t argc, RValue* args) {
  g_seenArgc = argc;
  g_seenCount = args[0].str->count;
  // Returning the received index lets the test see how the caller translated the function id.
  RValue_SetReal(result, index);
}

class CompiledScriptTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    savedExecution_ = CodeExecution_Hooks;
    BuiltinFunction_Free();
    BuiltinFunction_Register("cs_peek", &Peek, 2);
    ScriptRegistry_UseWithoutDataFile();  // binds cs_peek now that it exists
    Code_SetLinkRecord(nullptr);
    ScriptLink_Fill(&record_);
    // The record is a member of the fixture, so TearDown sets the link record back to null before
    // the fixture is destroyed.
    Code_SetLinkRecord(&record_);
  }
  void TearDown() override {
    Code_FreeTable();
    Code_SetLinkRecord(nullptr);
    BuiltinFunction_Free();
    CodeExecution_Hooks = savedExecution_;
    ScriptWorldTest::TearDown();
  }
  ScriptLinkRecord record_{};
  CodeExecutionHooks savedExecution_{};
};

TEST_F(CompiledScriptTest, ArgumentCopiesTakeReferencesAndPadWithUndefined) {
  CValue text("shared");
  const uint32_t before = text.v.str->count;
  RValue* args[1] = {&text.v};
  ScriptArgsCopy copy;
  // One argument is passed and three are declared: slot 0 shares the string and takes a reference,
  // slots 1 and 2 are filled with undefined.
  ScriptArgs_CopyIn(&copy, 1, 3, args);
  ASSERT_EQ(copy.count, 3);
  EXPECT_EQ(text.v.str->count, before + 1);
  EXPECT_EQ(copy.pointers[0]->str, text.v.str);
  EXPECT_EQ(copy.pointers[2]->kind, uint32_t(VALUE_UNDEFINED));
  // Freeing gives back the reference and resets the count to 0, so the same copy object can be
  // filled again below.
  ScriptArgs_Free(&copy);
  EXPECT_EQ(text.v.str->count, before);
  EXPECT_EQ(copy.count, 0);

  ScriptArgs_CopyIn(&copy, 1, 0, args);  // more passed than declared: all kept
  EXPECT_EQ(copy.count, 1);
  ScriptArgs_Free(&copy);
}

TEST_F(CompiledScriptTest, BuiltinCallsGetAByteCopyWithoutReferences) {
  CValue text("77");
  const uint32_t before = text.v.str->count;
  RValue* args[2] = {&text.v, &text.v};
  CValue result(123);
  // Two pointers are supplied but the count is 1, and the built-in sees 1 although it was
  // registered with 2 arguments: the count given by the caller is what arrives.
  BuiltinFunction_Call(nullptr, nullptr, &result.v, 1, BuiltinFunction_IndexOf("cs_peek"), args);
  EXPECT_EQ(g_seenCount, before);  // no reference was taken for the call
  EXPECT_EQ(g_seenArgc, 1);
  // The current built-in is set only for the length of a call; getters use its name in their error
  // messages.
  EXPECT_EQ(CurrentBuiltin, nullptr);

  // Through the layer: a binding, a number and a made text.
  CValue r = CValue();
  qxl_Script_cs_call_peek(nullptr, nullptr, &r.v, 1, args);
  // The script received one argument, but it passes the built-in two values of its own, hence 2.
  EXPECT_EQ(g_seenArgc, 2);
}

TEST_F(CompiledScriptTest, CodeEntriesRunByKind) {
  CCompiledRegistration* create = ScriptRegistry_ByName("qxl_Object_obj_counter_Create_0");
  CCompiledRegistration* step = ScriptRegistry_ByName("qxl_Object_obj_counter_Step_0");
  // Despite its name this variable holds cs_seven, which is why running its entry gives 7 below.
  CCompiledRegistration* twice = ScriptRegistry_ByName("qxl_Script_cs_seven");
  ASSERT_TRUE(create && step && twice);
  const int32_t a = Code_Add(create->m_codeIndex, 0);
  const int32_t b = Code_Add(step->m_codeIndex, 0);
  const int32_t c = Code_Add(twice->m_codeIndex, 0);
  // An entry without a function still takes an index, but looking it up gives null, just like an
  // index past the end or a negative one.
  const int32_t none = Code_Add(-1, 0);
  EXPECT_EQ(Code_Get(none), nullptr);
  EXPECT_EQ(Code_Get(none + 1), nullptr);
  EXPECT_EQ(Code_Get(-1), nullptr);

  ZqrObjectBase* counter = RootedStruct("counter");
  CValue result;
  EXPECT_TRUE(Code_Execute(Script_Instance(counter), nullptr, Code_Get(a), &result.v, 0));
  // Create set the variable to 0, so three Step runs bring it to exactly 3.
  for (int i = 0; i < 3; ++i) Code_Execute(Script_Instance(counter), nullptr, Code_Get(b), &result.v, 0);
  EXPECT_EQ(Var(counter, var_count).Real(), 3.0);
  Code_Execute(nullptr, nullptr, Code_Get(c), &result.v, 0);  // a script, run with the script signature
  EXPECT_EQ(result.Real(), 7.0);

  // A constant entry copies its value.
  const int32_t k = Code_Add(twice->m_codeIndex, 2);
  // The entry names cs_seven, so a result of 42 instead of 7 shows that the script was not run and
  // the stored value was used.
  RValue_InitReal(&Code_Get(k)->m_value, 42);
  Code_Execute(nullptr, nullptr, Code_Get(k), &result.v, 0);
  EXPECT_EQ(result.Real(), 42.0);

  // With the switch on, the Step entry is skipped and the variable stays at 3. The switch is
  // global, so it is turned off again at once.
  CodeExecutionDisabled = true;
  Code_Execute(Script_Instance(counter), nullptr, Code_Get(b), &result.v, 0);
  CodeExecutionDisabled = false;
  EXPECT_EQ(Var(counter, var_count).Real(), 3.0);
}

TEST_F(CompiledScriptTest, ExtensionCallsRunOnCountedCopies) {
  CodeExecution_Hooks.extensionCall = &Extension;
  CValue text("ext");
  const uint32_t before = text.v.str->count;
  RValue* args[1] = {&text.v};
  CValue result;
  // The handler receives 7 for id 500007, so 500000 is taken off on the way. It also sees one
  // extra reference, which is gone again once the call returns.
  Extension_CallFunction(nullptr, nullptr, &result.v, 1, 500007, args);
  EXPECT_EQ(result.Real(), 7.0);
  EXPECT_EQ(g_seenCount, before + 1);
  EXPECT_EQ(text.v.str->count, before);
}

TEST_F(CompiledScriptTest, LocalsObjects) {
  // A request for no slots makes no object at all, so callers have to be ready for null.
  EXPECT_EQ(VM_CreateLocals(0), nullptr);
  ZqrObjectBase* locals = VM_CreateLocals(4);
  ASSERT_NE(locals, nullptr);
  EXPECT_STREQ(locals->m_className, "Locals");
  EXPECT_EQ(locals->m_prototype, nullptr);
  EXPECT_EQ(locals->m_slotCount, 4u);
}

TEST_F(CompiledScriptTest, CheckedReadsReportWhatFailed) {
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  // The error text takes the object's name from this hook; no instance of object 5 exists, so the
  // read fails and reports both index and name.
  Variable_Hooks.objectName = [](int32_t index) -> const char* { return index == 5 ? "obj_thing" : nullptr; };
  EXPECT_EQ(MessageOf([&] { Variable_GetOnIdChecked(5, var_count.m_binding.id, ARRAY_INDEX_NONE, &out); }),
            "Unable to find any instance for object index '5' name 'obj_thing'");
  Variable_Hooks.objectName = nullptr;

  // A struct value is read directly; a self target without instance ids too.
  ZqrObjectBase* s = RootedStruct("s");
  Var(s, var_count) = 9;
  CValue target = CValue::Object(s);
  // Asserted rather than expected, because out holds a usable number only when the read succeeded.
  // It is freed after each read before being used again.
  ASSERT_TRUE(Variable_GetOnValueSelfOther(&target.v, var_count.m_binding.id, ARRAY_INDEX_NONE, &out, nullptr,
                                           nullptr));
  EXPECT_EQ(out.real, 9.0);
  RValue_Free(&out);
  // The number -1 means self, so the variable is looked up on the struct passed as the self
  // instance.
  CValue self(-1);
  ASSERT_TRUE(Variable_GetOnValueSelfOther(&self.v, var_count.m_binding.id, ARRAY_INDEX_NONE, &out,
                                           Script_Instance(s), nullptr));
  EXPECT_EQ(out.real, 9.0);
  RValue_Free(&out);
}

TEST_F(CompiledScriptTest, GettersOfObjects) {
  // A made-up entry: the getters only take its name for their messages, so it needs no function.
  // CurrentBuiltin must be null again before this local goes away.
  const BuiltinFunction running = {"needs_things", nullptr, 1};
  CurrentBuiltin = &running;
  ZqrObjectBase* s = RootedStruct("s");
  CValue structValue = CValue::Object(s);
  EXPECT_EQ(ZqrGStruct(&structValue.v, 0), s);
  // A plain struct passes as a struct argument but is refused where a real instance is required.
  EXPECT_EQ(MessageOf([&] { ZqrGInstanceContext(Script_Instance(s)); }),
            "needs_things() must be called in an instance context");

  CValue array;
  array[0] = 1;
  // The last parameter of ZqrGArray asks for write access: an immutable array is handed out for
  // reading and refused for writing.
  array.v.arr->flags |= COUNTED_ARRAY_IMMUTABLE;
  EXPECT_EQ(ZqrGArray(&array.v, 0, false), array.v.arr);
  EXPECT_EQ(MessageOf([&] { ZqrGArray(&array.v, 0, true); }), "needs_things :: argument 0 cannot be an immutable array");
  array.v.arr->flags &= ~COUNTED_ARRAY_IMMUTABLE;

  CValue method = CValue::Method(qxl_Script_cs_twice, nullptr);
  // The getter returns the caller's own value, not a copy, so the result lives only as long as
  // that value.
  EXPECT_EQ(ZqrGMethod(&method.v, 0, nullptr, nullptr), &method.v);
  CValue text("no");
  EXPECT_EQ(MessageOf([&] { ZqrGMethod(&text.v, 0, nullptr, nullptr); }),
            "needs_things :: argument 0 is neither a method or a function");
  CurrentBuiltin = nullptr;
}

}  // namespace

}  // namespace compiled_script_test
