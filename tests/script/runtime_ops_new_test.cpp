// `new`, instanceof and typeof: constructors by binding, by id and by
// value, the static struct as prototype, the constructor's entry check and
// its failures, the instanceof hook and its messages, the typeof table, and
// construction under a collector that collects at every safe point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/value/Struct.h"
#include "tests/script/runtime_ops_fixture.h"

namespace runtime_ops_new_test {

// Runs construction, instanceof and typeof both through small compiled scripts and through the
// built-ins called by name. The rt_make scripts wrap f.New with a fixed constructor id, while
// rt_new_value takes the constructor as its first argument, so the tests reach new by both routes
// from inside a script. Expected failures come back as text through MessageOf. The fixture clears
// and refills the built-in table before each test, and after it checks that the owner stack has
// its old depth again.
QXL_VAR(x);
QXL_VAR(y);
QXL_VAR(parts);
// Has the same name as the constructor below, because this is the global variable where new by id
// keeps the constructor's function object.
QXL_VAR(RtVec);

QXL_CONSTRUCTOR(RtVec) {
  f.Self(var_x) = f.Arg(0);
  f.Self(var_y) = f.Arg(1);
  f.Return(123);  // dropped by new
}

// The push has no matching pop. The fixture's TearDown compares the owner count with the one from
// SetUp, so the test passes only if the failing new puts the stack back.
QXL_CONSTRUCTOR(RtFailing) {
  f.Self(var_x) = 1;
  GCOwnerStack_Push(f.self);  // half-done work that the error leaves behind
  Error_Raise("constructor gave up");
}

// Builds its parts while collections run: the struct under construction
// must stay alive through the owner stack alone.
QXL_CONSTRUCTOR(RtAssembly) {
  // Each pass collects before it makes the next part. By then the previous part is stored in self,
  // so no part has to survive a safe point in a local alone; the parts live only as long as self
  // does.
  for (int i = 0; i < 8; ++i) {
    GC_SafePoint();
    CValue part = CValue::NewStruct();
    Var(part, var_x) = i;
    f.Self(var_parts)[i] = part;
  }
  // One more collection with the array full, before the constructor hands the struct back to new.
  GC_SafePoint();
}

// A script that is not a constructor. It serves as the function that new must refuse and as the
// one that typeof calls "function".
QXL_SCRIPT(rt_plain) { f.Return(1); }

QXL_SCRIPT(rt_make_vec) { f.Return(f.New(qxl_id_RtVec, {f.Arg(0), f.Arg(1)})); }
QXL_SCRIPT(rt_make_failing) { f.New(qxl_id_RtFailing); }
QXL_SCRIPT(rt_make_assembly) { f.Return(f.New(qxl_id_RtAssembly)); }
// Argument 0 is the constructor value and the next two are passed on to it. The failure cases pass
// argument 0 alone.
QXL_SCRIPT(rt_new_value) { f.Return(New(f, f.Arg(0), {f.Arg(1), f.Arg(2)})); }

namespace {

using RuntimeNewTest = RuntimeOpsWorldTest;

// The row number is the table index, so a built-in inserted in the middle shifts the rows after it
// and fails here. Entries past the last row, such as the fixture's own "method", are not looked
// at.
TEST_F(RuntimeNewTest, RegistersTheRuntimeBuiltinsInOrder) {
  const struct {
    const char* name;
    int32_t args;
  } expected[] = {
      {"@@NewQXLObject@@", 0}, {"@@NewQXLArray@@", 0},  {"@@This@@", 0},          {"@@Global@@", 0},
      {"@@try_hook@@", 2},     {"@@try_unhook@@", 0},   {"@@throw@@", 1},         {"@@finish_catch@@", 0},
      {"@@finish_finally@@", 0}, {"$PRINT", 1},         {"$FAIL", 1},             {"$ERROR", 1},
      {"ERROR", 1},            {"testFailed", 1},       {"@@typeof@@", 1},        {"@@new@@", 1},
      {"@@delete@@", 1},       {"exception_unhandled_handler", 1}, {"@@instanceof@@", 2}, {"@@Null@@", 0},
      {"@@NullObject@@", 0},   {"@@Other@@", 0},        {"@@GetInstance@@", 1},   {"@@GlobalScope@@", 0},
      {"@@NewObject@@", 0},    {"@@NewProperty@@", 0},  {"@@CopyStatic@@", 1},    {"@@SetStatic@@", 1},
  };
  int32_t index = 0;
  for (const auto& e : expected) {
    const char* name = nullptr;
    NativeFunction fn = nullptr;
    // No row expects -2, so an argument count that the lookup leaves unwritten cannot pass by
    // accident.
    int32_t args = -2;
    BuiltinFunction_GetEntry(index, &name, &fn, &args);
    ASSERT_NE(name, nullptr) << index;
    EXPECT_STREQ(name, e.name) << index;
    EXPECT_EQ(args, e.args) << e.name;
    ++index;
  }
}

TEST_F(RuntimeNewTest, NewMakesTheStaticStructThePrototypeAndKeepsTheStruct) {
  ZqrObjectBase* caller = RootedStruct("caller");
  CValue v = Run(qxl_Script_rt_make_vec, caller, nullptr, {CValue(3), CValue(4)});
  ASSERT_NE(v.Obj(), nullptr);
  EXPECT_EQ(Var(v, var_x).Get().Real(), 3.0);
  EXPECT_EQ(Var(v, var_y).Get().Real(), 4.0);  // not 123: the constructor's return value is dropped
  ZqrObjectBase* statics = Function_GetStaticStruct(qxl_id_RtVec.id);
  ASSERT_NE(statics, nullptr);
  // Compares pointers: the prototype is the constructor's static struct itself, not a copy of it.
  EXPECT_EQ(v.Obj()->m_prototype, statics);
  EXPECT_STREQ(v.Obj()->m_className, "qxl_Script_RtVec");
  EXPECT_STREQ(statics->m_className, "qxl_Script_RtVec");
  EXPECT_EQ(PendingNewCount, 0);

  // By id, the constructor is the global variable named after the script,
  // made the first time and reused afterwards.
  CValue constructor = Global(var_RtVec);
  ASSERT_TRUE(JS_IsCallable(&constructor.v));
  Run(qxl_Script_rt_make_vec, caller, nullptr, {CValue(5), CValue(6)});
  // Still the object read before the second construction, so new by id did not make another
  // function object.
  EXPECT_EQ(Global(var_RtVec).Get().Obj(), constructor.Obj());

  // By value.
  CValue w = Run(qxl_Script_rt_new_value, caller, nullptr, {constructor, CValue(7), CValue(8)});
  EXPECT_EQ(Var(w, var_y).Get().Real(), 8.0);
  // The answer depends on the prototype: w was built by this constructor, the number 5 is no
  // object at all, and a plain struct has another prototype. The last two give false without
  // raising.
  EXPECT_TRUE(InstanceOf(w, constructor));
  EXPECT_FALSE(InstanceOf(CValue(5), constructor));
  EXPECT_FALSE(InstanceOf(CValue::NewStruct(), constructor));
}

TEST_F(RuntimeNewTest, ConstructorFailuresLeaveNoStateBehind) {
  ZqrObjectBase* caller = RootedStruct("caller");
  // Called as an ordinary script, with no new in progress, the constructor refuses at its entry.
  EXPECT_EQ(MessageOf([&] { Run(qxl_Script_RtVec, caller, nullptr, {CValue(1), CValue(2)}); }),
            "calling a constructor directly - constructors should only be called using new\n");
  EXPECT_EQ(MessageOf([&] { Run(qxl_Script_rt_make_failing, caller); }), "constructor gave up");
  // Checked after both a refused direct call and an error in the middle of a constructor: no
  // pending new is left over and every trace frame has been popped.
  EXPECT_EQ(PendingNewCount, 0);
  EXPECT_EQ(StackTraceTop, nullptr);

  // A callable that is no constructor and a value that is no function at all fail with different
  // messages.
  CValue plain = CValue::Method(qxl_Script_rt_plain, nullptr);
  EXPECT_EQ(MessageOf([&] { Run(qxl_Script_rt_new_value, caller, nullptr, {plain}); }),
            "target function for 'new' must be a constructor");
  EXPECT_EQ(MessageOf([&] { Run(qxl_Script_rt_new_value, caller, nullptr, {CValue(5)}); }),
            "Trying to construct something that isn't a function");
  const std::string missing = MessageOf([&] { Builtin("@@NewQXLObject@@", caller, {Unset()}); });
  // rfind with position 0 can match only at the start, so this tests a prefix and allows further
  // text after the message.
  EXPECT_EQ(missing.rfind("Unable to find a handler for exception ReferenceError: Trying to find a constructor "
                          "which does not exist\n",
                          0),
            0u)
      << missing;
}

// Needed only to have a native function object as an operand; no test here relies on the value it
// returns.
void NativeCtor(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 1); }

TEST_F(RuntimeNewTest, InstanceofChecksItsOperands) {
  CValue constructor = CValue::Method(qxl_Script_RtVec, nullptr);
  CValue s = CValue::NewStruct();
  // A bare method object, not made from a script as CValue::Method does. It gets message (1),
  // while the plain struct s gets message (2).
  CValue noHook;
  RValue_NewMethodObject(&noHook.v);
  CValue native = CValue::Object(Function_NewNative(&NativeCtor, 0, false));
  const struct {
    CValue function;
    CValue value;
    const char* message;
  } cases[] = {
      {constructor, Unset(), "Unable to find a handler for exception ReferenceError: lhs of instanceof does not exist\n"},
      {Unset(), s, "Unable to find a handler for exception ReferenceError: rhs of instanceof does not exist\n"},
      {CValue(3), s, "Trying to look for instances of something which isn't an object"},
      {s, s, "Trying to find instances of something which isn't a function (2)"},
      {noHook, s, "Trying to find instances of something which isn't a function (1)"},
      {native, s, "Left-hand side of instanceof is not an object"},
  };
  for (const auto& c : cases) {
    // The function comes first and the tested value second, the reverse of the written "value
    // instanceof function". That is why an unset second argument is reported as the missing lhs.
    const std::string message = MessageOf([&] { Builtin("@@instanceof@@", nullptr, {c.function, c.value}); });
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
  // A null object in the function's place is no error: the answer is a real bool false, not
  // undefined.
  CValue nullObject = CValue::Object(nullptr);
  CValue answer = Builtin("@@instanceof@@", nullptr, {nullObject, s});
  EXPECT_EQ(answer.Kind(), VALUE_BOOL);
  EXPECT_FALSE(answer.Bool());
}

TEST_F(RuntimeNewTest, TypeofNamesEveryKind) {
  CValue array = Builtin("@@NewQXLArray@@", nullptr, {CValue(1)});
  CValue nullValue = Builtin("@@Null@@", nullptr);
  const struct {
    CValue value;
    const char* name;
  } cases[] = {
      {CValue(1.5), "number"},   {CValue::Int32(2), "number"},
      {CValue::Int64(3), "number"}, {CValue::Ref(REFTYPE_OBJECT, 1), "number"},
      {CValue("s"), "string"},   {CValue(), "undefined"},
      {Unset(), "undefined"},    {CValue(true), "boolean"},
      {CValue::NewStruct(), "object"}, {nullValue, "object"},
      {CValue::Method(qxl_Script_rt_plain, nullptr), "function"}, {array, "[[unknown]]"},
  };
  for (const auto& c : cases) {
    // The C++ helper and the registered built-in must agree on each value, including the array,
    // which has no name of its own here.
    EXPECT_STREQ(TypeOf(c.value), c.name);
    EXPECT_STREQ(Builtin("@@typeof@@", nullptr, {c.value}).Text(), c.name);
  }
}

TEST_F(RuntimeNewTest, ConstructionSurvivesCollectionsAtEverySafePoint) {
  ZqrObjectBase* holder = RootedStruct("holder");
  GC_SetTorture(true);
  GC_SafePoint();
  // Each round overwrites holder.x, so the struct of the round before loses that reference while
  // the next one is built under constant collection.
  for (int round = 0; round < 4; ++round) {
    CValue made = Run(qxl_Script_rt_make_assembly, holder);
    Var(holder, var_x) = made;  // kept before the next safe point
    GC_SafePoint();
    CValue kept = Var(holder, var_x);
    ASSERT_NE(kept.Obj(), nullptr);
    ASSERT_GE(kept.Obj()->m_gcSlot, 0);
    CValue parts = Var(kept, var_parts);
    ASSERT_EQ(parts.Length(), 8);
    for (int i = 0; i < 8; ++i) {
      CValue part = parts[i];
      ASSERT_NE(part.Obj(), nullptr) << i;
      // Part i was given x = i, so a lost, reused or misplaced part shows up as a wrong number.
      EXPECT_EQ(Var(part, var_x).Get().Real(), i);
    }
  }
  // A failed ASSERT leaves the test before this line; the base TearDown switches torture off as
  // well.
  GC_SetTorture(false);
}

}  // namespace

}  // namespace runtime_ops_new_test
