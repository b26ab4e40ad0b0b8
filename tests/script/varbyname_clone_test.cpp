// variable_clone: shared references stay shared, cycles close on the clone,
// the depth limit shares what lies beyond it, methods bound to a cloned
// struct are bound to its copy (and the source is never touched), and the
// kinds that cannot be cloned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/MiscGroup.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "tests/script/script_fixture.h"
#include "tests/support/builtin_call.h"

namespace varbyname_clone_test {

namespace {

// Clones values with variable_clone and compares source and copy by pointer, which shows what was
// copied and what is shared. The helpers build arrays and bound methods directly in C++, so no
// script code is needed. Most tests check both sides: the copy must have the right links, and the
// source must keep its own. The built-in table is filled in SetUp and has to be there before the
// first Clone call, since the function is looked up by name.
class VarByNameCloneTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    BuiltinFunction_Free();
    MiscFunctions_Register();
  }
  void TearDown() override {
    BuiltinFunction_Free();
    ScriptWorldTest::TearDown();
  }

  static CValue Clone(std::initializer_list<CValue> args) { return CallBuiltin("variable_clone", args); }
  // Fills the array from index 0 upwards without gaps, so its length equals the number of items.
  static CValue Array(std::initializer_list<CValue> items) {
    CValue a;
    a.v.arr = Array_Create();
    a.v.kind = VALUE_ARRAY;
    int32_t i = 0;
    for (const CValue& item : items) RValue_ArraySetElement(&a.v, &item.v, nullptr, i++);
    return a;
  }
  static const RValue& Item(const CValue& array, int32_t i) { return array.v.arr->items[i]; }
  // Gives null both for a missing member and for one that is not an object, so callers that go on
  // to use the pointer assert it first.
  static ZqrObjectBase* Member(ZqrObjectBase* o, const char* name) {
    const RValue* v = o->FindNamedVariable(name);
    return (v && RValue_Kind(v) == VALUE_OBJECT) ? v->obj : nullptr;
  }
  // The method is not rooted here. The caller has to store it in a rooted struct before a
  // collection can run.
  static CScriptRef* BoundMethod(ZqrObjectBase* target) {
    auto* m = new CScriptRef(ScriptSlotHint);
    m->m_className = "method";
    m->m_name = "greet";
    RValue_InitObject(&m->m_boundSelf, target);
    return m;
  }
};

TEST_F(VarByNameCloneTest, SharedStructStaysSharedInTheClone) {
  ZqrObjectBase* s = RootedStruct("s");
  s->SetNamedReal("hp", 3.0, RVALUE_FLAG_ALL_PROPERTIES);
  // The same struct sits in two slots. A clone that copied each slot on its own would produce two
  // structs.
  const CValue source = Array({CValue::Object(s), CValue::Object(s), 7});
  const CValue copy = Clone({source});
  ASSERT_EQ(copy.Length(), 3);
  EXPECT_NE(copy.v.arr, source.v.arr);
  ZqrObjectBase* first = Item(copy, 0).obj;
  EXPECT_NE(first, s);
  EXPECT_EQ(Item(copy, 1).obj, first);
  EXPECT_EQ(Item(copy, 2).real, 7);
  EXPECT_EQ(first->FindNamedVariable("hp")->real, 3);
  // The prototype is shared, not cloned: the copy belongs to the same type as its source.
  EXPECT_EQ(first->m_prototype, s->m_prototype);
  EXPECT_STREQ(first->m_className, s->m_className);
}

TEST_F(VarByNameCloneTest, SelfReferenceClosesOnTheClone) {
  ZqrObjectBase* s = RootedStruct("s");
  s->SetNamedObject("me", s, RVALUE_FLAG_ALL_PROPERTIES);
  const CValue copy = Clone({CValue::Object(s)});
  ZqrObjectBase* c = copy.Obj();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, s);
  // The clone has to be known before its members are copied; otherwise following "me" would either
  // recurse without end or lead back to the source.
  EXPECT_EQ(Member(c, "me"), c);
  EXPECT_EQ(Member(s, "me"), s);
}

TEST_F(VarByNameCloneTest, DepthLimitSharesWhatLiesBeyond) {
  ZqrObjectBase* s = RootedStruct("s");
  const CValue source = Array({CValue::Object(s)});
  // Taken before any clone, so the check below can see exactly one added reference.
  const int32_t countBefore = source.v.arr->count;
  {
    const CValue same = Clone({source, 0});
    // Depth 0 copies nothing: the result is the same array with one more reference.
    EXPECT_EQ(same.v.arr, source.v.arr);
    EXPECT_EQ(source.v.arr->count, countBefore + 1);
  }
  const CValue shallow = Clone({source, 1});
  EXPECT_NE(shallow.v.arr, source.v.arr);
  // Depth 1 copies the outer array only, so the struct inside is the source's own.
  EXPECT_EQ(Item(shallow, 0).obj, s);
  const CValue negative = Clone({source, -5});
  // A negative depth acts like 0.
  EXPECT_EQ(negative.v.arr, source.v.arr);
}

TEST_F(VarByNameCloneTest, NestedArraysAreIndependent) {
  const CValue source = Array({Array({1, 2}), "text"});
  CValue copy = Clone({source});
  ASSERT_EQ(copy.Length(), 2);
  EXPECT_NE(Item(copy, 0).arr, Item(source, 0).arr);
  CValue one(99.0);
  // Writes 99 into the copy's inner array. If that array were shared, the source would read 99
  // below instead of 1.
  RValue_ArraySetElement(&copy.v.arr->items[0], &one.v, nullptr, 0);
  EXPECT_EQ(Item(source, 0).arr->items[0].real, 1);
  EXPECT_STREQ(RValue_StringText(&Item(copy, 1)), "text");
}

TEST_F(VarByNameCloneTest, MethodBoundToClonedStructIsRebound) {
  ZqrObjectBase* s = RootedStruct("s");
  CScriptRef* greet = BoundMethod(s);
  // Forms a loop: the struct holds the method and the method is bound to the struct. The clone has
  // to close it on its own side.
  s->SetNamedObject("greet", greet, RVALUE_FLAG_ALL_PROPERTIES);
  const CValue copy = Clone({CValue::Object(s)});
  auto* cloned = static_cast<CScriptRef*>(Member(copy.Obj(), "greet"));
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(cloned, greet);
  EXPECT_EQ(cloned->m_boundSelf.obj, copy.Obj());
  EXPECT_STREQ(cloned->m_name, "greet");
  // Binding the original method to the copy would make calls on the source act on the clone.
  EXPECT_EQ(greet->m_boundSelf.obj, s);
  // Every store went through the barrier: a full collection keeps the
  // rooted clone whole (validation builds check the barrier as well).
  GlobalStruct->SetNamedValue("copy", &copy.v, RVALUE_FLAG_ALL_PROPERTIES);
  GC_Collect(0);
  GC_Collect(4);
  // The same pointers must still be reachable after both collections, through the copy stored on
  // the global struct.
  EXPECT_EQ(Member(copy.Obj(), "greet"), cloned);
  EXPECT_EQ(cloned->m_boundSelf.obj, copy.Obj());
}

TEST_F(VarByNameCloneTest, MethodBeyondTheDepthLimitKeepsItsBinding) {
  ZqrObjectBase* s = RootedStruct("s");
  CScriptRef* greet = BoundMethod(s);
  s->SetNamedObject("greet", greet, RVALUE_FLAG_ALL_PROPERTIES);
  // Depth 1 is used up by the struct itself, so its member "greet" lies beyond the limit.
  const CValue copy = Clone({CValue::Object(s), 1});
  EXPECT_EQ(Member(copy.Obj(), "greet"), greet);  // shared, not cloned
  EXPECT_EQ(greet->m_boundSelf.obj, s);           // and the source's method is untouched
}

TEST_F(VarByNameCloneTest, KindsThatCannotBeCloned) {
  // A static structure is recognised by its object kind, so an empty prototype object is enough
  // for the test.
  ZqrObjectBase* statics = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
  GlobalContainer_Add(statics);
  EXPECT_EQ(MessageOf([&] { Clone({CValue::Object(statics)}); }), "variable_clone(): Unable to clone a static structure");

  auto* weak = new CWeakRef();
  GlobalContainer_Add(weak);
  // Has to exist before the clone call, or the debug message would not be captured.
  CConsoleCapture debug(PlatformConsole::Debug);
  const CValue copy = Clone({CValue::Object(weak)});
  // An unsupported object comes back as the same object with a debug message, not as an error.
  EXPECT_EQ(copy.Obj(), weak);
  EXPECT_EQ(debug.Text(),
            "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");

  // Unset is refused with an error, while ordinary numbers and texts below pass through.
  CValue unset;
  unset.v.kind = VALUE_UNSET;
  EXPECT_EQ(MessageOf([&] { Clone({unset}); }), "variable_clone :: argument is unset");
  // Plain values come back as they are.
  EXPECT_STREQ(Clone({"word"}).Text(), "word");
  EXPECT_EQ(Clone({2.5}).Real(), 2.5);
}

}  // namespace

}  // namespace varbyname_clone_test
