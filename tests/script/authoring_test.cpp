// Five representative scripts written on the authoring layer, run without a
// data file: parameters and their private copy, a bound method value, a
// constructor's entry check, member writes under a collector that collects
// at every safe point, and a nested call chain whose stack trace reaches the
// error. Plus the layer's value operators and the try protocol.
#include <gtest/gtest.h>

#include "engine/value/ValueOps.h"
#include "tests/script/script_fixture.h"

namespace authoring_test {

QXL_VAR(name);
QXL_VAR(x);
QXL_VAR(tag);
QXL_VAR(items);
QXL_VAR(grid);
QXL_VAR(child);
QXL_VAR(message);
QXL_VAR(script);
QXL_VAR(stacktrace);
QXL_VAR(line);

// 1. Reads missing arguments as undefined; assigns to parameters on its own copy.
QXL_SCRIPT(test_pad_args) {
  f.CopyArgs(3);
  if (f.Arg(2).IsUndefined()) f.SetArg(2, 10);
  f.SetArg(0, f.Arg(0) + 1);
  f.Return(f.Arg(0) + f.Arg(2));
}

// 2. Who am I: self's name, then other's name (or "none").
QXL_SCRIPT(test_whoami) {
  CValue otherName = f.other ? f.Other(var_name).Get() : CValue("none");
  f.Return(f.Self(var_name).Get() + "/" + otherName);
}

// 3. A constructor.
QXL_CONSTRUCTOR(TestPoint) { f.Self(var_x) = f.Arg(0); }

// 4. Fills self.items[i] and self.grid[i][j] with new tagged structs,
// collecting at a safe point after every store.
QXL_SCRIPT(test_fill) {
  const int count = f.Arg(0).Int();
  for (int i = 0; i < count; ++i) {
    CValue item = CValue::NewStruct();
    Var(item, var_tag) = i;
    f.Self(var_items)[i] = item;
    GC_SafePoint();
    CValue inner = CValue::NewStruct();
    Var(inner, var_tag) = 1000 + i;
    f.Self(var_grid)[i][i % 3] = inner;
    GC_SafePoint();
    Var(item, var_child) = CValue::NewStruct();
    GC_SafePoint();
  }
}

// 5. A nested call chain that fails three levels down.
QXL_SCRIPT(test_level3) {
  f.Line(30);
  Error_Raise("level %d gave up", 3);
}
QXL_SCRIPT(test_level2) {
  f.Line(20);
  f.Call(qxl_Script_test_level3);
}
QXL_SCRIPT(test_level1) {
  f.Line(10);
  f.Call(qxl_Script_test_level2);
}

// Catches the chain's error and returns its message.
QXL_SCRIPT(test_catcher) {
  CTryBlock t;
  try {
    f.Call(qxl_Script_test_level1);
  } catch (ZqrQXLException& e) {
    CValue err = t.Caught(e);
    f.Return(Var(err, var_message));
  }
}

// Replaces the method held in self.script (the one running) and collects
// before it reads self again: the call must finish on its own.
QXL_SCRIPT(test_replace_me) {
  f.Self(var_script) = CValue::NewStruct();
  GC_Collect(4);
  f.Return(f.Self(var_name).Get() + "!");
}

// Writes element 0 of the items of the struct it is given.
QXL_SCRIPT(test_poke) { Var(f.Arg(0), var_items)[0] = 9; }

QXL_EVENT(obj_test, Step, 0) { f.Self(var_x) += 1; }

namespace {

using AuthoringTest = ScriptWorldTest;

TEST_F(AuthoringTest, MissingArgumentsAreUndefinedAndParameterWritesStayLocal) {
  CValue five(5);
  CValue one(1);
  CValue mid("unused");
  EXPECT_EQ(CallScript(qxl_Script_test_pad_args, nullptr, nullptr, {five}).Real(), 16.0);
  EXPECT_EQ(five.Real(), 5.0);  // the caller's value is untouched
  EXPECT_EQ(CallScript(qxl_Script_test_pad_args, nullptr, nullptr, {five, mid, one}).Real(), 7.0);
  EXPECT_EQ(five.Real(), 5.0);
  EXPECT_EQ(one.Real(), 1.0);
}

TEST_F(AuthoringTest, BoundMethodRunsOnItsStructAndTheCallerBecomesOther) {
  ZqrObjectBase* a = RootedStruct("a");
  ZqrObjectBase* b = RootedStruct("b");
  ZqrObjectBase* c = RootedStruct("c");
  Var(a, var_name) = "A";
  Var(b, var_name) = "B";
  Var(c, var_name) = "C";
  CValue method = CValue::Method(qxl_Script_test_whoami, a);

  CValue result;
  Method_Call(Script_Instance(b), Script_Instance(c), &result.v, 0, &method.v, nullptr);
  EXPECT_STREQ(result.Text(), "A/B");
  MethodCallSetsOther = false;
  Method_Call(Script_Instance(b), Script_Instance(c), &result.v, 0, &method.v, nullptr);
  EXPECT_STREQ(result.Text(), "A/C");

  // Unbound: runs on the caller's self.
  CValue unbound = CValue::Method(qxl_Script_test_whoami, nullptr);
  Method_Call(Script_Instance(b), nullptr, &result.v, 0, &unbound.v, nullptr);
  EXPECT_STREQ(result.Text(), "B/none");
}

TEST_F(AuthoringTest, ConstructorOnlyRunsThroughNew) {
  ZqrObjectBase* p = RootedStruct("p");
  EXPECT_EQ(MessageOf([&] { CallScript(qxl_Script_TestPoint, p, nullptr, {CValue(3)}); }),
            "calling a constructor directly - constructors should only be called using new\n");
  EXPECT_EQ(PendingNewCount, 0);

  PendingNewCount = 1;  // what `new` announces
  CallScript(qxl_Script_TestPoint, p, nullptr, {CValue(3)});
  EXPECT_EQ(PendingNewCount, 0);
  EXPECT_EQ(Var(p, var_x).Get().Real(), 3.0);
  ZqrObjectBase* statics = Function_GetStaticStruct(qxl_id_TestPoint.id);
  ASSERT_NE(statics, nullptr);
  EXPECT_EQ(p->m_prototype, statics);
  EXPECT_EQ(Function_GetStaticStruct(qxl_id_TestPoint.id), statics);
  EXPECT_EQ(Function_GetStaticStruct(5), nullptr);

  // A method value of a constructor carries the flag and the same static struct.
  CValue m = CValue::Method(qxl_Script_TestPoint, nullptr);
  EXPECT_NE(m.Obj()->m_flags & OBJECT_FLAG_CONSTRUCTOR, 0);
  EXPECT_EQ(static_cast<CScriptRef*>(m.Obj())->m_staticStruct, statics);
}

TEST_F(AuthoringTest, MemberWritesSurviveCollectionsAtEverySafePoint) {
  ZqrObjectBase* holder = RootedStruct("holder");
  GC_SetTorture(true);
  GC_SafePoint();  // the holder ages before the young structs are stored into it
  constexpr int kCount = 40;
  CallScript(qxl_Script_test_fill, holder, nullptr, {CValue(kCount)});
  GC_SafePoint();
  GC_SetTorture(false);

  CValue items = Var(holder, var_items);
  CValue grid = Var(holder, var_grid);
  ASSERT_EQ(items.Length(), kCount);
  ASSERT_EQ(grid.Length(), kCount);
  for (int i = 0; i < kCount; ++i) {
    CValue item = items[i];
    ASSERT_NE(item.Obj(), nullptr);
    ASSERT_GE(item.Obj()->m_gcSlot, 0) << i;
    EXPECT_EQ(Var(item, var_tag).Get().Real(), i);
    EXPECT_NE(Var(item, var_child).Get().Obj(), nullptr);
    CValue inner = grid[i][i % 3];
    ASSERT_NE(inner.Obj(), nullptr) << i;
    EXPECT_EQ(Var(inner, var_tag).Get().Real(), 1000 + i);
  }
}

TEST_F(AuthoringTest, NestedChainReportsItsStackTrace) {
  try {
    CallScript(qxl_Script_test_level1, nullptr, nullptr, {});
    FAIL() << "no error";
  } catch (ZqrQXLException& e) {
    EXPECT_EQ(StackTraceTop, nullptr);  // every frame popped while unwinding
    CValue err(*ZqrQXLException_GetValue(&e));
    EXPECT_STREQ(err.Obj()->m_className, "ZqrQXLException");
    EXPECT_STREQ(Var(err, var_message).Get().Text(), "level 3 gave up");
    EXPECT_STREQ(Var(err, var_script).Get().Text(), "qxl_Script_test_level3");
    EXPECT_EQ(Var(err, var_line).Get().Real(), 0.0);
    CValue stack = Var(err, var_stacktrace);
    ASSERT_EQ(stack.Length(), 3);
    EXPECT_STREQ(stack[0].Get().Text(), "qxl_Script_test_level3 (line 30)");
    EXPECT_STREQ(stack[1].Get().Text(), "qxl_Script_test_level2 (line 20)");
    EXPECT_STREQ(stack[2].Get().Text(), "qxl_Script_test_level1 (line 10)");
  }
}

TEST_F(AuthoringTest, TryBlockCatchesAndRestoresTheOwnerStack) {
  ZqrObjectBase* outer = RootedStruct("outer");
  const void* ownerBefore = ArrayOwnerContext;
  GCOwnerStack_Push(outer);
  const int32_t depth = GCOwnerStack_Count();
  // A failure while members are being written leaves extra pushes behind.
  ZqrObjectBase* inner = RootedStruct("inner");
  CValue result;
  {
    CTryBlock t;
    try {
      GCOwnerStack_Push(inner);
      GCOwnerStack_Push(inner);
      Error_Raise("mid-write");
    } catch (ZqrQXLException& e) {
      result = t.Caught(e);
    }
  }
  EXPECT_EQ(GCOwnerStack_Count(), depth);
  EXPECT_EQ(GCOwnerStack_Top(), outer);
  GCOwnerStack_Pop(1);

  CValue message = CallScript(qxl_Script_test_catcher, outer, nullptr, {});
  EXPECT_STREQ(message.Text(), "level 3 gave up");
  EXPECT_EQ(ArrayOwnerContext, ownerBefore);
}

TEST_F(AuthoringTest, EventsAndTheRegistry) {
  ZqrObjectBase* s = RootedStruct("s");
  Var(s, var_x) = 1;
  qxl_Object_obj_test_Step_0(Script_Instance(s), nullptr);
  EXPECT_EQ(Var(s, var_x).Get().Real(), 2.0);

  // Code indices follow names; every entry is found under its own index.
  const int32_t n = ScriptRegistry_FunctionCount();
  CompiledFunctionEntry* table = ScriptRegistry_Functions();
  for (int32_t i = 1; i < n; ++i) EXPECT_LT(std::string(table[i - 1].name), std::string(table[i].name));
  CCompiledRegistration* event = ScriptRegistry_ByName("qxl_Object_obj_test_Step_0");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(table[event->m_codeIndex].event, &qxl_Object_obj_test_Step_0);
  EXPECT_EQ(event->m_scriptIndex, -1);
  CCompiledRegistration* script = ScriptRegistry_ByName("qxl_Script_TestPoint");
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(qxl_id_TestPoint.id, 100000 + script->m_scriptIndex);
  int32_t id = 0;
  EXPECT_TRUE(Function_Find("qxl_Script_TestPoint", &id));
  EXPECT_EQ(id, qxl_id_TestPoint.id);

  ScriptLinkRecord record{};
  EXPECT_EQ(ScriptLink_Fill(&record), 0);
  EXPECT_EQ(record.functionCount, n);
  EXPECT_EQ(record.functions, table);
  EXPECT_EQ(record.stackTraceTop, &StackTraceTop);
  int32_t names = 0;
  while (record.variableBindings[names] != nullptr) ++names;
  EXPECT_EQ(names, record.globalNames);
  EXPECT_GE(names, 10);
}

TEST_F(AuthoringTest, ValueOperatorsFollowTheLanguage) {
  CValue i7 = CValue::Int32(7);
  EXPECT_EQ((i7 + 1).Kind(), uint32_t(VALUE_INT32));  // an int constant keeps int32
  EXPECT_EQ((i7 - 1).Kind(), uint32_t(VALUE_REAL));   // ... except where it travels as a real
  EXPECT_EQ((i7 / CValue::Int32(2)).Int(), 3);
  EXPECT_EQ((i7 / 2.0).Real(), 3.5);
  EXPECT_STREQ((CValue(3) * CValue("ab")).Text(), "ababab");
  EXPECT_STREQ((CValue("a") + "b").Text(), "ab");
  EXPECT_EQ(MessageOf([] {
              CValue s("a");
              s += 1;
            }),
            "unable to add a number to string");
  EXPECT_TRUE(CValue(0.1) + 0.2 == 0.3);
  EXPECT_TRUE(CValue() != 0);
  EXPECT_FALSE(CValue() < 0);
  EXPECT_TRUE(2 < CValue(3));
  CValue n(1);
  CValue old = n++;
  EXPECT_EQ(old.Real(), 1.0);
  EXPECT_EQ(n.Real(), 2.0);
  EXPECT_TRUE(static_cast<bool>(CValue(0.6)));
  EXPECT_FALSE(static_cast<bool>(CValue(0.5)));

  // Local arrays: element writes grow them; reads past the end raise.
  CValue a;
  a[2] = 9;
  EXPECT_EQ(a.Length(), 3);
  EXPECT_EQ(a[0].Real(), 0.0);
  EXPECT_EQ(MessageOf([&] { static_cast<const CValue&>(a)[3]; }), "index out of bounds request 3 maximum size is 3");
}

TEST_F(AuthoringTest, ArraysAreCopiedWhenAnotherSelfWritesThem) {
  ZqrObjectBase* holder = RootedStruct("holder");
  ZqrObjectBase* stranger = RootedStruct("stranger");
  CValue a;
  a[0] = 1;
  a[1] = 2;
  Var(holder, var_items) = a;
  // The same owner writes in place: both holders see it.
  CValue b = a;
  b[1] = 5;
  EXPECT_EQ(a[1].Real(), 5.0);
  // A script running with another self gets its own copy.
  CallScript(qxl_Script_test_poke, stranger, nullptr, {CValue::Object(holder)});
  EXPECT_EQ(Var(holder, var_items)[0].Real(), 9.0);
  EXPECT_EQ(a[0].Real(), 1.0);
}

// Every kind of value over every other through the layer, on a struct with
// enough members to have a map (inline cells and map cells both written).
TEST_F(AuthoringTest, MemberWritesReplaceEachKindOfValue) {
  ZqrObjectBase* s = RootedStruct("s");
  for (const CVariableBinding* b : {&var_tag, &var_items, &var_grid, &var_child, &var_message}) Var(s, *b) = 0;
  ASSERT_NE(s->m_map, nullptr);
  // Each case makes its values when it runs: a struct only a test's local
  // names is no root, and the collections below free it once overwritten.
  using Make = CValue (*)();
  struct Case {
    const char* what;
    Make before, after;
  };
  const Case cases[] = {
      {"number over number", [] { return CValue(1); }, [] { return CValue(2.5); }},
      {"text over number", [] { return CValue(1); }, [] { return CValue("text"); }},
      {"number over text", [] { return CValue("old"); }, [] { return CValue(3); }},
      {"struct over number", [] { return CValue(1); }, [] { return CValue::NewStruct(); }},
      {"number over struct", [] { return CValue::NewStruct(); }, [] { return CValue(4); }},
      {"undefined over number", [] { return CValue(5); }, [] { return CValue(); }},
      {"bool over undefined", [] { return CValue(); }, [] { return CValue(true); }},
  };
  for (const CVariableBinding* b : {&var_tag, &var_message}) {  // inline, then in the map
    const bool inlineCell = s->IsInlineCell(s->FindOwnVariable(b->m_binding.id));
    EXPECT_EQ(inlineCell, b == &var_tag);
    for (const Case& c : cases) {
      const CValue after = c.after();
      Var(s, *b) = c.before();
      Var(s, *b) = after;
      GC_Collect(4);
      EXPECT_TRUE(Var(s, *b).Get() == after) << c.what;
      EXPECT_EQ(Var(s, *b).Kind(), after.Kind()) << c.what;
      EXPECT_EQ(GCOwnerStack_Count(), 0) << c.what;
    }
  }
}

// A read of a member that holds a property object answers the getter.
void AnswerFortyTwo(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 42); }

TEST_F(AuthoringTest, ReadsOfAPropertyMemberAnswerItsGetter) {
  ZqrObjectBase* s = RootedStruct("s");
  CValue property = CValue::Object(Property_Create(nullptr, &AnswerFortyTwo, nullptr));
  Var(s, var_x) = property;
  EXPECT_EQ(Var(s, var_x).Get().Real(), 42.0);
  EXPECT_EQ(Var(s, var_x).Kind(), uint32_t(VALUE_REAL));
}

TEST_F(AuthoringTest, AMethodThatReplacesItselfFinishesItsCall) {
  ZqrObjectBase* s = RootedStruct("s");
  Var(s, var_name) = "S";
  Var(s, var_script) = CValue::Method(qxl_Script_test_replace_me, s);
  CValue result;
  CScriptFrame f(nullptr, nullptr, &result.v, 0, nullptr, "test", 0);
  EXPECT_STREQ(f.CallMethod(Var(s, var_script).Get()).Text(), "S!");
  EXPECT_EQ(Var(s, var_script).Get().Obj()->m_kind, OBJECT_KIND_STRUCT);
}

}  // namespace

}  // namespace authoring_test
