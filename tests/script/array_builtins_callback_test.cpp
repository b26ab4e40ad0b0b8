// Built-ins that call a function per element: what they return, what the
// function receives (copies, indexes, self and other), that each element is
// read at its turn, and that functions which cut, grow or replace the array
// being walked, collect garbage or throw leave nothing dangling.
#include "tests/script/array_builtins_fixture.h"

namespace array_builtins_callback_test {

using namespace arraytest;

namespace {

// Calls a built-in from inside a function, as a compiled script would.
CValue Invoke(const char* name, std::vector<RValue> bytes) {
  CValue result;
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf(name), &result.v, nullptr, nullptr,
                         static_cast<int32_t>(bytes.size()), bytes.data());
  return result;
}
RValue Real(double d) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, d);
  return v;
}
RValue GlobalBytes(const char* name) { return *GlobalStruct->FindNamedVariable(name); }

std::vector<std::string> g_log;
int32_t g_calls = 0;

RValue* IsEven(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  ++g_calls;
  RValue_SetBool(result, RValue_GetInt32(args[0]) % 2 == 0 ? 1 : 0);
  return result;
}
RValue* Sum(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  ++g_calls;
  RValue_SetReal(result, argc == 3 ? RValue_GetReal(args[0]) + RValue_GetReal(args[1]) : -1);
  return result;
}
RValue* Square(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  const double x = RValue_GetReal(args[0]);
  RValue_SetReal(result, x * x);
  return result;
}
RValue* Below3(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  RValue_SetBool(result, RValue_GetReal(args[0]) < 3 ? 1 : 0);
  return result;
}
// Logs "element@index:kind-of-index".
RValue* LogArgs(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  g_log.push_back(Show(*args[0]) + "@" + Show(*args[1]) + ":" + std::to_string(argc) + ":" +
                  RValue_KindName(args[1]));
  return result;
}

using ArrayCallbackTest = ArrayBuiltinsTest;

TEST_F(ArrayCallbackTest, ResultsOfThePerElementBuiltins) {
  CValue even = Fn(&IsEven);
  CValue sum = Fn(&Sum);
  CValue a = Arr({1, 2, 3, 4});
  EXPECT_EQ(ShowCall("array_find_index", {a, even}), "1");
  EXPECT_EQ(ShowCall("array_find_index", {Arr({1, 3}), even}), "-1");
  EXPECT_EQ(ShowCall("array_any", {a, even}), "true");
  EXPECT_EQ(ShowCall("array_any", {Arr({}), even}), "false");
  EXPECT_EQ(ShowCall("array_all", {a, even}), "false");
  EXPECT_EQ(ShowCall("array_all", {Arr({}), even}), "true");
  EXPECT_EQ(ShowCall("array_map", {a, Fn(&Square)}), "[1,4,9,16]");
  EXPECT_EQ(ShowCall("array_filter", {a, even}), "[2,4]");
  EXPECT_EQ(ShowCall("array_copy_while", {a, Fn(&Below3)}), "[1,2]");
  EXPECT_EQ(ShowCall("array_reduce", {a, sum}), "10");
  EXPECT_EQ(ShowCall("array_reduce", {a, sum, 100}), "110");
  EXPECT_EQ(ShowCall("array_reduce", {Arr({}), sum, 5}), "5");
  EXPECT_EQ(ShowCall("array_reduce", {Arr({}), sum, CValue()}), "undefined");
  g_calls = 0;
  EXPECT_EQ(ShowCall("array_reduce", {Arr({7}), sum}), "7");
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(ErrorOf("array_reduce", {Arr({}), sum}), "array_reduce :: called with both empty array and no initial value");

  // any and all stop at the first decisive answer.
  g_calls = 0;
  Call("array_any", {Arr({1, 2, 3, 4}), even});
  EXPECT_EQ(g_calls, 2);
  g_calls = 0;
  Call("array_all", {Arr({2, 3, 4}), even});
  EXPECT_EQ(g_calls, 2);

  // In place: the map replaces, the filter compacts and leaves the tail.
  CValue m = Arr({1, 2, 3});
  EXPECT_EQ(ShowCall("array_map_ext", {m, Fn(&Square)}), "3");
  EXPECT_EQ(Show(m), "[1,4,9]");
  CValue f = Arr({1, 2, 3, 4});
  EXPECT_EQ(ShowCall("array_filter_ext", {f, even}), "2");
  EXPECT_EQ(Show(f), "[2,4,3,4]");
  CValue back = Arr({1, 2, 3, 4});
  EXPECT_EQ(ShowCall("array_filter_ext", {back, even, 3, -4}), "2");
  EXPECT_EQ(Show(back), "[1,2,2,4]") << "written from the start in the visiting direction";
}

TEST_F(ArrayCallbackTest, TheFunctionGetsACopyOfTheElementAndItsIndexAsAReal) {
  CValue log = Fn(&LogArgs);
  g_log.clear();
  Call("array_foreach", {Arr({"a", Arr({1})}), log});
  EXPECT_EQ(g_log, (std::vector<std::string>{"\"a\"@0:2:number", "[1]@1:2:number"}));
  g_log.clear();
  CValue inner = Arr({});
  const int32_t before = inner.v.arr->count;
  CValue holder = Arr({inner});
  Call("array_foreach", {holder, log});
  EXPECT_EQ(inner.v.arr->count, before + 1) << "the copy handed over is released after the call";
}

TEST_F(ArrayCallbackTest, MisuseIsReported) {
  CValue even = Fn(&IsEven);
  EXPECT_EQ(ErrorOf("array_map", {Arr({1})}), "array_map : requires at least 2 arguments");
  EXPECT_EQ(ErrorOf("array_filter", {Arr({1}), "f"}), "array_filter :: argument 1 is neither a method or a function");
  EXPECT_EQ(ErrorOf("array_any", {"text", even}), "array_any :: argument 0 is not an array");
  EXPECT_EQ(ErrorOf("array_foreach", {Arr({1}), even, "x"}),
            "array_foreach argument 3 incorrect type (string) expecting a Number (ZqrGR)");
  CValue locked = Arr({1});
  locked.v.arr->flags |= COUNTED_ARRAY_IMMUTABLE;
  EXPECT_EQ(ErrorOf("array_map_ext", {locked, even}), "array_map_ext :: argument 0 cannot be an immutable array");
  EXPECT_EQ(ShowCall("array_map", {locked, Fn(&Square)}), "[1]") << "reading an immutable array is fine";
  // With errors suppressed nothing is called.
  ErrorsSuppressed = true;
  g_calls = 0;
  Call("array_foreach", {CValue(3), even});
  Call("array_foreach", {Arr({1, 2}), CValue("no")});
  EXPECT_EQ(g_calls, 0);
  ErrorsSuppressed = false;
}

// self and other of the calls.
ZqrObjectBase* g_seenSelf = nullptr;
ZqrObjectBase* g_seenOther = nullptr;
RValue* SeeSelf(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**) {
  g_seenSelf = Script_Object(self);
  g_seenOther = Script_Object(other);
  return result;
}

TEST_F(ArrayCallbackTest, BoundFunctionsRunWithTheirSelfAndTheCallerAsOther) {
  CValue caller = CValue::NewStruct();
  CValue target = CValue::NewStruct();
  Root("caller", caller);
  Root("target", target);
  CInstance* self = Script_Instance(caller.Obj());
  CValue a = Arr({1});
  CValue unbound = Fn(&SeeSelf);
  CallBytes("array_foreach", {a.v, unbound.v}, self);
  EXPECT_EQ(g_seenSelf, caller.Obj());
  EXPECT_EQ(g_seenOther, caller.Obj());
  CValue bound = Fn(&SeeSelf, target.Obj());
  CallBytes("array_foreach", {a.v, bound.v}, self);
  EXPECT_EQ(g_seenSelf, target.Obj());
  EXPECT_EQ(g_seenOther, caller.Obj());
}

// ---- functions that change the array they walk ---------------------------------------

// At index 0: a[1] := 100 (through the global "a").
RValue* PokeNext(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  if (RValue_GetInt32(args[1]) == 0) {
    RValue hundred = Real(100);
    RValue one = Real(1);
    Invoke("array_set", {GlobalBytes("a"), one, hundred});
  }
  RValue_Free(result);
  RValue_CopyConstruct(result, args[0]);
  return result;
}
// At the first call: the walked array loses every element.
RValue* CutAll(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  ++g_calls;
  RValue zero = Real(0);
  Invoke("array_resize", {GlobalBytes("a"), zero});
  GC_SafePoint();
  RValue_SetBool(result, 1);
  return result;
}
// Every call: the walked array doubles.
RValue* Grow(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  ++g_calls;
  const RValue a = GlobalBytes("a");
  RValue length = Real(static_cast<double>(a.arr->length * 2));
  Invoke("array_resize", {a, length});
  RValue_SetBool(result, 1);
  (void)args;
  return result;
}
// Every call: "a" gets a new array, the walked one is left unreferenced,
// and a collection runs; the result is a new struct holding the element.
RValue* Replace(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  ++g_calls;
  CValue fresh = Arr({-1});
  GlobalStruct->SetNamedValue("a", &fresh.v, RVALUE_FLAG_ALL_PROPERTIES);
  GC_SafePoint();
  // Made after the collections: nothing roots it until it is returned.
  CValue made = CValue::NewStruct();
  made.Obj()->SetNamedValue("v", args[0], RVALUE_FLAG_ALL_PROPERTIES);
  RValue_Free(result);
  RValue_CopyConstruct(result, &made.v);
  return result;
}

class ArrayCallbackChangeTest : public ArrayBuiltinsTest {
 protected:
  void SetUp() override {
    ArrayBuiltinsTest::SetUp();
    GC_SetTorture(true);  // a collection at every safe point in these tests
    g_calls = 0;
  }
};

TEST_F(ArrayCallbackChangeTest, ALaterElementIsReadAtItsTurn) {
  Root("a", Arr({1, 2, 3}));
  Root("f", Fn(&PokeNext));
  EXPECT_EQ(ShowCall("array_map", {Global("a"), Global("f")}), "[1,100,3]");
}

TEST_F(ArrayCallbackChangeTest, CuttingTheArraySkipsTheElementsThatAreGone) {
  Root("f", Fn(&CutAll));
  struct Case {
    const char* name;
    int32_t lengthAfter;
    const char* result;
  };
  const Case cases[] = {
      {"array_foreach", 0, "undefined"},  {"array_map", 0, "[true,0,0]"},   {"array_map_ext", 0, "3"},
      {"array_filter", 0, "[\"x\"]"},     {"array_copy_while", 0, "[\"x\"]"}, {"array_find_index", 0, "0"},
      {"array_all", 0, "true"},
      {"array_filter_ext", 1, "1"},  // the kept element is written back at the start
  };
  for (const Case& c : cases) {
    Root("a", Arr({"x", "y", "z"}));
    g_calls = 0;
    CValue r = Call(c.name, {Global("a"), Global("f")});
    EXPECT_EQ(g_calls, 1) << c.name;
    EXPECT_EQ(Global("a").Length(), c.lengthAfter) << c.name;
    EXPECT_EQ(Show(r), c.result) << c.name;
  }
  // Walking backwards from past the new end, and a reduction.
  Root("a", Arr({"x", "y", "z"}));
  g_calls = 0;
  Call("array_foreach", {Global("a"), Global("f"), 2, -3});
  EXPECT_EQ(g_calls, 1);
  Root("a", Arr({1, 2, 3}));
  g_calls = 0;
  EXPECT_EQ(ShowCall("array_reduce", {Global("a"), Global("f"), 0}), "true");
  EXPECT_EQ(g_calls, 1);
}

TEST_F(ArrayCallbackChangeTest, GrowingTheArrayDoesNotAddCalls) {
  Root("a", Arr({1, 2, 3}));
  Root("f", Fn(&Grow));
  CValue r = Call("array_filter", {Global("a"), Global("f")});
  EXPECT_EQ(g_calls, 3);
  EXPECT_EQ(Show(r), "[1,2,3]");
  EXPECT_EQ(Global("a").Length(), 24);
}

TEST_F(ArrayCallbackChangeTest, AReplacedArrayStaysAliveWhileItIsWalked) {
  Root("f", Fn(&Replace));
  for (const char* name : {"array_map", "array_foreach", "array_filter", "array_any"}) {
    CValue source = Arr({"p", Arr({"q"}), CValue::NewStruct()});
    Root("a", source);
    source = CValue();  // only the global holds it now
    g_calls = 0;
    CValue r = Call(name, {Global("a"), Global("f")});
    Root("r", r);
    r = CValue();
    GC_SafePoint();
    EXPECT_EQ(g_calls, std::string(name) == "array_any" ? 1 : 3) << name;
    if (std::string(name) == "array_map") {
      const CValue mapped = Global("r");
      ASSERT_EQ(mapped.Length(), 3);
      // Each result struct survived the collections, with what it was given.
      EXPECT_EQ(Show(*mapped.v.arr->items[0].obj->FindNamedVariable("v")), "\"p\"");
      EXPECT_EQ(Show(*mapped.v.arr->items[1].obj->FindNamedVariable("v")), "[\"q\"]");
    }
  }
}

// Reduction whose accumulator is a struct made by the function.
RValue* Chain(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  GC_SafePoint();  // the accumulator handed in must have survived this
  CValue link = CValue::NewStruct();
  link.Obj()->SetNamedValue("prev", args[0], RVALUE_FLAG_ALL_PROPERTIES);
  link.Obj()->SetNamedValue("v", args[1], RVALUE_FLAG_ALL_PROPERTIES);
  RValue_Free(result);
  RValue_CopyConstruct(result, &link.v);
  return result;
}

TEST_F(ArrayCallbackChangeTest, TheAccumulatorSurvivesCollectionsBetweenCalls) {
  Root("a", Iota(6));
  Root("f", Fn(&Chain));
  CValue chain = Call("array_reduce", {Global("a"), Global("f"), CValue()});
  Root("chain", chain);
  GC_SafePoint();
  std::string walked;
  for (CValue at = Global("chain"); at.Kind() == VALUE_OBJECT && walked.size() < 100;) {
    walked += Show(*at.Obj()->FindNamedVariable("v"));
    at = CValue(*at.Obj()->FindNamedVariable("prev"));
  }
  EXPECT_EQ(walked, "543210");
}

// Element 0 drops every element (structs) from the walked array, collects,
// then reads the struct it was handed.
RValue* DropAndRead(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  RValue zero = Real(0);
  Invoke("array_resize", {GlobalBytes("a"), zero});
  GC_SafePoint();
  RValue_Free(result);
  RValue_CopyConstruct(result, args[0]->obj->FindNamedVariable("tag"));
  return result;
}

TEST_F(ArrayCallbackChangeTest, TheElementHandedOverStaysAliveDuringTheCall) {
  CValue s = CValue::NewStruct();
  s.Obj()->SetNamedString("tag", "kept", RVALUE_FLAG_ALL_PROPERTIES);
  Root("a", Arr({s}));
  s = CValue();
  Root("f", Fn(&DropAndRead));
  EXPECT_EQ(ShowCall("array_map", {Global("a"), Global("f")}), "[\"kept\"]");
}

// The second call raises a script error.
RValue* Throws(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  if (++g_calls == 2) Error_Raise("gave up at call %d", 2);
  RValue_SetBool(result, 1);
  return result;
}

TEST_F(ArrayCallbackChangeTest, AnErrorInTheFunctionUnwindsCleanly) {
  Root("a", Arr({1, 2, 3}));
  Root("f", Fn(&Throws));
  const int32_t depth = GCOwnerStack_Count();
  for (const char* name : {"array_map", "array_foreach", "array_filter_ext", "array_reduce", "array_create_ext"}) {
    g_calls = 0;
    const bool create = std::string(name) == "array_create_ext";
    EXPECT_EQ(ErrorOf(name, {create ? CValue(3) : Global("a"), Global("f")}), "gave up at call 2") << name;
    EXPECT_EQ(GCOwnerStack_Count(), depth) << name;
  }
  GC_SafePoint();
  EXPECT_EQ(Show(Global("a")), "[1,2,3]");
}

}  // namespace

}  // namespace array_builtins_callback_test
