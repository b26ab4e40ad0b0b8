// Literals, accessors, self / other / global, method values bound to self,
// and array and method writes under a collector that collects at every
// safe point.
#include <gtest/gtest.h>

#include "engine/value/CountedArray.h"
#include "engine/value/Property.h"
#include "engine/value/Struct.h"
#include "tests/script/runtime_ops_fixture.h"

namespace runtime_ops_values_test {

QXL_VAR(list);
QXL_VAR(name);
QXL_VAR(a);
QXL_VAR(b);
QXL_VAR(callback);
QXL_VAR(items);

QXL_SCRIPT(rtv_store_literal) { f.Self(var_list) = ArrayOf(f, {CValue(1), CValue("two"), CValue(3)}); }
// Writes element 0 of the list of the struct it is given.
QXL_SCRIPT(rtv_poke) { Var(f.Arg(0), var_list)[0] = f.Arg(1); }
QXL_SCRIPT(rtv_literal_struct) { f.Return(StructOf(f, {"a", 1, "b", "x"})); }
QXL_SCRIPT(rtv_whoami) {
  CValue otherName = f.other ? f.Other(var_name).Get() : CValue("none");
  f.Return(f.Self(var_name).Get() + "/" + otherName);
}
// Stores a method of rtv_whoami bound to self into target.callback.
QXL_SCRIPT(rtv_bind) { Var(f.Arg(0), var_callback) = f.Method(qxl_Script_rtv_whoami); }
// Builds count elements of new literals in self.items, collecting between writes.
QXL_SCRIPT(rtv_fill) {
  const int count = f.Arg(0).Int();
  for (int i = 0; i < count; ++i) {
    CValue inner = ArrayOf(f, {CValue(i), CValue::NewStruct()});
    f.Self(var_items)[i] = inner;
    GC_SafePoint();
    f.Self(var_items)[i][1] = StructOf(f, {"a", i});
    GC_SafePoint();
  }
}

namespace {

using RuntimeValuesTest = RuntimeOpsWorldTest;

TEST_F(RuntimeValuesTest, ArrayLiteralCountsAsSharedSoTheFirstWriteCopies) {
  ZqrObjectBase* holder = RootedStruct("holder");
  ZqrObjectBase* stranger = RootedStruct("stranger");
  Run(qxl_Script_rtv_store_literal, holder);
  RValue* cell = holder->FindNamedVariable("list");
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(RValue_Kind(cell), VALUE_ARRAY);
  CountedArray* literal = cell->arr;
  ASSERT_EQ(literal->length, 3);
  EXPECT_EQ(literal->items[0].real, 1.0);
  EXPECT_STREQ(RValue_StringText(&literal->items[1]), "two");
  EXPECT_EQ(literal->count, 2);  // one holder, counted as two
  EXPECT_EQ(literal->owner, holder);  // taken over by the self that stored it

  // Writes by its owner change it in place ...
  Run(qxl_Script_rtv_poke, holder, nullptr, {CValue::Object(holder), CValue(5)});
  EXPECT_EQ(holder->FindNamedVariable("list")->arr, literal);
  EXPECT_EQ(literal->items[0].real, 5.0);
  // ... but although the variable is its only holder, a function with
  // another self copies it before writing ...
  Run(qxl_Script_rtv_poke, stranger, nullptr, {CValue::Object(holder), CValue(9)});
  CountedArray* copy = holder->FindNamedVariable("list")->arr;
  EXPECT_NE(copy, literal);
  EXPECT_EQ(copy->items[0].real, 9.0);
  EXPECT_EQ(copy->owner, stranger);
  // ... and that writer's later writes change its copy in place.
  Run(qxl_Script_rtv_poke, stranger, nullptr, {CValue::Object(holder), CValue(10)});
  EXPECT_EQ(holder->FindNamedVariable("list")->arr, copy);
  EXPECT_EQ(copy->items[0].real, 10.0);
}

TEST_F(RuntimeValuesTest, StructLiteralsAndAccessorObjects) {
  CValue s = Run(qxl_Script_rtv_literal_struct, nullptr);
  ASSERT_NE(s.Obj(), nullptr);
  EXPECT_EQ(s.Obj()->m_prototype, ObjectPrototype);
  EXPECT_STREQ(s.Obj()->m_className, "Object");
  RValue* a = s.Obj()->FindNamedVariable("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->real, 1.0);
  EXPECT_EQ(a->flags, RVALUE_FLAG_ALL_PROPERTIES);
  EXPECT_STREQ(RValue_StringText(s.Obj()->FindNamedVariable("b")), "x");

  // "@@NewProperty@@" takes (setter, getter).
  CValue getter = CValue::Method(qxl_Script_rtv_whoami, nullptr);
  CValue accessor = Builtin("@@NewProperty@@", nullptr, {CValue(), getter});
  ASSERT_TRUE(JS_IsAccessorValue(&accessor.v));
  ZqrObjectBase* object = accessor.Obj();
  EXPECT_EQ(RValue_Kind(&object->m_slots[0]), VALUE_ACCESSOR);
  EXPECT_EQ(object->m_slots[0].obj, getter.Obj());
  EXPECT_EQ(RValue_Kind(&object->m_slots[1]), VALUE_UNSET);
}

TEST_F(RuntimeValuesTest, SelfOtherGlobalAndNull) {
  ZqrObjectBase* me = RootedStruct("me");
  ZqrObjectBase* you = RootedStruct("you");
  EXPECT_EQ(Builtin("@@This@@", me, {}, you).Obj(), me);
  EXPECT_EQ(Builtin("@@Other@@", me, {}, you).Obj(), you);
  EXPECT_EQ(Builtin("@@Global@@", me).Obj(), GlobalStruct);
  EXPECT_EQ(Builtin("@@GlobalScope@@", me).Obj(), GlobalStruct);
  EXPECT_EQ(Builtin("@@Null@@", me).Kind(), VALUE_NULL);
  CValue none = Builtin("@@NullObject@@", me);
  EXPECT_EQ(none.Kind(), VALUE_OBJECT);
  EXPECT_EQ(none.Obj(), nullptr);
  EXPECT_EQ(Builtin("@@GetInstance@@", me, {CValue(-2)}, you).Obj(), you);
}

TEST_F(RuntimeValuesTest, MethodValuesRunOnTheSelfTheyWereMadeWith) {
  ZqrObjectBase* owner = RootedStruct("owner");
  ZqrObjectBase* caller = RootedStruct("caller");
  Var(owner, var_name) = "Owner";
  Var(caller, var_name) = "Caller";
  GC_SetTorture(true);
  GC_SafePoint();
  Run(qxl_Script_rtv_bind, owner, nullptr, {CValue::Object(caller)});
  GC_SafePoint();
  CValue callback = Var(caller, var_callback);
  GC_SetTorture(false);
  ASSERT_TRUE(JS_IsCallable(&callback.v));
  CValue result;
  Method_Call(Script_Instance(caller), nullptr, &result.v, 0, &callback.v, nullptr);
  EXPECT_STREQ(result.Text(), "Owner/Caller");
  // The same value through the function object call routine.
  CValue again;
  EXPECT_EQ(Function_CallValue(caller, &again.v, &callback.v, 0, nullptr), FUNCTION_CALL_DONE);
  EXPECT_STREQ(again.Text(), "Owner/Caller");
}

TEST_F(RuntimeValuesTest, LiteralAndElementWritesSurviveCollectionsAtEverySafePoint) {
  ZqrObjectBase* holder = RootedStruct("holder");
  GC_SetTorture(true);
  GC_SafePoint();
  constexpr int kCount = 24;
  Run(qxl_Script_rtv_fill, holder, nullptr, {CValue(kCount)});
  GC_SafePoint();
  GC_SetTorture(false);
  CValue items = Var(holder, var_items);
  ASSERT_EQ(items.Length(), kCount);
  for (int i = 0; i < kCount; ++i) {
    CValue inner = items[i];
    ASSERT_EQ(inner.Length(), 2) << i;
    EXPECT_EQ(inner[0].Real(), i);
    CValue s = inner[1];
    ASSERT_NE(s.Obj(), nullptr) << i;
    ASSERT_GE(s.Obj()->m_gcSlot, 0) << i;
    EXPECT_EQ(Var(s, var_a).Get().Real(), i);
  }
}

}  // namespace

}  // namespace runtime_ops_values_test
