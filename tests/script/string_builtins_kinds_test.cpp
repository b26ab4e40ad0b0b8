// typeof and the weak-reference built-ins: the kind names, the unset
// error, weak references that follow their target's death, the range of
// weak_ref_any_alive and the argument errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/Nursery.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/script/builtins/StringBuiltins.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "tests/script/script_fixture.h"
#include "tests/support/error_text.h"

namespace string_builtins_kinds_test {

namespace {

// Calls typeof and the weak-reference built-ins by name through the built-in table and compares
// their answers as text. SetUp registers the core group first and then replaces four of its
// entries with the functions under test, so those two steps cannot change places. Raw, Weak and
// Array make the operands, Call invokes the built-in and collects any error, and Truth turns an
// answer into a word that the tables can list. Weak references are held by the global container,
// so a collection ends their targets and not the references.
class KindBuiltinsTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    BuiltinFunction_Free();
    CoreGroup_Register();
    BuiltinFunction_Replace("typeof", &F_TypeOf);
    BuiltinFunction_Replace("weak_ref_create", &F_WeakRefCreate);
    BuiltinFunction_Replace("weak_ref_alive", &F_WeakRefAlive);
    BuiltinFunction_Replace("weak_ref_any_alive", &F_WeakRefAnyAlive);
  }
  void TearDown() override {
    BuiltinFunction_Free();
    // Done while the object world still exists, since the base TearDown shuts the collector down.
    Nursery_Reset();
    ScriptWorldTest::TearDown();
  }

  // Calls a built-in; a raised error lands in *message.
  static CValue Call(const char* name, const std::vector<CValue>& args, std::string* message = nullptr,
                     ZqrObjectBase* self = nullptr) {
    // The built-in wants its arguments as one contiguous block of RValues. These are plain copies;
    // args outlives the call and keeps the values valid.
    std::vector<RValue> bytes;
    for (const CValue& a : args) bytes.push_back(a.v);
    CValue result;
    const std::string error = MessageOf([&] {
      BuiltinFunction_Invoke(BuiltinFunction_IndexOf(name), &result.v, Script_Instance(self), nullptr,
                             static_cast<int32_t>(bytes.size()), bytes.data());
    });
    // "(no error)" is what MessageOf gives when nothing was raised. A caller that passes no
    // message expects success, so an error then fails the test.
    if (message) *message = error;
    else if (error != "(no error)") ADD_FAILURE() << name << " raised " << error;
    return result;
  }
  static std::string Error(const char* name, const std::vector<CValue>& args) {
    std::string message;
    Call(name, args, &message);
    return message;
  }
  // Makes a value of a given kind with an all-zero payload. That is enough for typeof tests, but
  // such a value must not be used as a real object or vector.
  static CValue Raw(uint32_t kind) {
    RValue v;
    v.flags = 0;
    v.i64 = 0;
    v.kind = kind;
    return CValue::Adopt(v);
  }
  // A weak reference kept alive by the global container; null target: dead.
  static CValue Weak(ZqrObjectBase* target) {
    auto* ref = new CWeakRef();
    if (target) {
      // Links both directions: the reference gets its target, and the target learns of the
      // reference. Without a target neither step runs, and weak_ref_alive's family treats the
      // reference as dead.
      ref->SetTarget(target);
      target->AddWeakRef(ref);
    }
    GlobalContainer_Add(ref);
    return CValue::Object(ref);
  }
  static CValue Array(const std::vector<CValue>& items) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_ARRAY;
    v.arr = Array_Create();
    // An empty list skips the loop and leaves an array without elements, which the tests use as
    // invalid input.
    for (size_t i = 0; i < items.size(); ++i) RValue_ArraySetElement(&v, &items[i].v, nullptr, static_cast<int32_t>(i));
    return CValue::Adopt(v);
  }
  // The result's kind and, for a bool, its truth: "true", "false" or "undefined".
  static std::string Truth(const CValue& v) {
    // Undefined is told apart from false because the built-ins use it for "no valid answer". Any
    // other kind is spelled out as a number, so a mismatch shows what came back.
    if (v.Kind() == VALUE_UNDEFINED) return "undefined";
    if (v.Kind() != VALUE_BOOL) return "kind " + std::to_string(v.Kind());
    return v.v.real != 0.0 ? "true" : "false";
  }
};

// Only gives a method value something to point to; the tests never call it.
RValue* NoOp(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

TEST_F(KindBuiltinsTest, TypeofNamesEveryKind) {
  RValue pointer;
  pointer.flags = 0;
  // Points to itself just to have a valid address; the test looks at the kind alone.
  RValue_InitPointer(&pointer, &pointer);
  const struct {
    CValue value;
    const char* name;
  } cases[] = {
      {CValue(1.5), "number"},
      {CValue("s"), "string"},
      {Array({}), "array"},
      {CValue(pointer), "ptr"},
      {Raw(VALUE_VEC3), "vec3"},
      {CValue(), "undefined"},
      {CValue::Method(&NoOp, nullptr), "method"},
      {CValue::NewStruct(), "struct"},
      {Weak(nullptr), "struct"},
      {CValue::Int32(3), "int32"},
      {Raw(VALUE_VEC4), "vec4"},
      {Raw(VALUE_VEC44), "vec44"},
      {CValue::Int64(3), "int64"},
      {Raw(VALUE_ACCESSOR), "accessor"},
      {Raw(VALUE_NULL), "null"},
      {CValue(true), "bool"},
      {Raw(VALUE_ITERATOR), "iterator"},
      {CValue::Ref(REFTYPE_INSTANCE, 1), "ref"},
      {Raw(16), "unknown"},
  };
  for (const auto& c : cases) {
    const CValue r = Call("typeof", {c.value});
    // The kind is checked first because Text() is then read as a string.
    ASSERT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_STRING)) << c.name;
    EXPECT_STREQ(r.Text(), c.name);
  }
  // Undefined has a name, but unset is an error.
  EXPECT_EQ(Error("typeof", {Raw(VALUE_UNSET)}), "typeof : argument is unset");
}

TEST_F(KindBuiltinsTest, WeakReferenceFollowsItsTarget) {
  // The temporary CValue is gone after this statement. The raw pointer stays usable only until a
  // collection, which is what the test needs.
  ZqrObjectBase* target = CValue::NewStruct().Obj();  // reachable from nothing
  const CValue ref = Call("weak_ref_create", {CValue::Object(target)});
  ASSERT_EQ(ref.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
  ASSERT_EQ(ref.Obj()->m_kind, OBJECT_KIND_WEAKREF);
  // Roots the reference itself, so that the collection below removes the target and leaves
  // something to ask.
  GlobalContainer_Add(ref.Obj());
  EXPECT_EQ(static_cast<CWeakRef*>(ref.Obj())->Target(), target);
  EXPECT_EQ(Truth(Call("weak_ref_alive", {ref})), "true");
  GC_Collect(4);
  EXPECT_EQ(Truth(Call("weak_ref_alive", {ref})), "false");
  // A number and an ordinary struct are no weak references, and the answer is undefined, not
  // false.
  EXPECT_EQ(Truth(Call("weak_ref_alive", {5})), "undefined");
  EXPECT_EQ(Truth(Call("weak_ref_alive", {CValue::NewStruct()})), "undefined");
}

TEST_F(KindBuiltinsTest, WeakReferenceToSelfAndErrors) {
  ZqrObjectBase* self = RootedStruct("holder");
  std::string message;
  // -1 stands for the calling self, so Call has to be given one here.
  const CValue ref = Call("weak_ref_create", {-1}, &message, self);
  EXPECT_EQ(message, "(no error)");
  ASSERT_NE(ref.Obj(), nullptr);
  EXPECT_EQ(static_cast<CWeakRef*>(ref.Obj())->Target(), self);
  EXPECT_EQ(Error("weak_ref_create", {123456}), "invalid argument passed to weak_ref_create");
  EXPECT_EQ(Error("weak_ref_create", {}), "incorrect number of arguments to weak_ref_create");
  EXPECT_EQ(Error("weak_ref_alive", {1, 2}), "incorrect number of arguments to weak_ref_alive");
}

TEST_F(KindBuiltinsTest, AnyAliveOverARange) {
  ZqrObjectBase* live = RootedStruct("live");
  const CValue alive = Weak(live);
  const CValue dead = Weak(nullptr);
  const CValue deadThenLive = Array({dead, alive});
  // The arguments are the array, an offset and a length. With {dead, alive}, offset -1 and length
  // 2 cover indices -1 and 0, so only the dead entry counts: false. Length 3 reaches index 1:
  // true. Offset 2 or length 0 leaves nothing to check: undefined. Length 100 stops at the end of
  // the array. In the first row the live entry comes first, yet the 1 after it still makes the
  // answer undefined.
  const struct {
    std::vector<CValue> args;
    const char* expected;
  } cases[] = {
      {{Array({alive, 1})}, "undefined"},  // a non-reference spoils the answer
      {{Array({alive, dead})}, "true"},
      {{Array({dead})}, "false"},
      {{deadThenLive, 1}, "true"},
      {{deadThenLive, 0, 1}, "false"},
      {{deadThenLive, -1, 2}, "false"},  // a negative offset shortens the range
      {{deadThenLive, -1, 3}, "true"},
      {{deadThenLive, 2}, "undefined"},
      {{deadThenLive, 0, 0}, "undefined"},
      {{deadThenLive, 0, 100}, "true"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(Truth(Call("weak_ref_any_alive", cases[i].args)), cases[i].expected) << i;
  EXPECT_EQ(Error("weak_ref_any_alive", {5}), "first argument to weak_ref_any_alive is not an array");
  // An array with no elements is an error, unlike an empty range within a filled array, which
  // gives undefined.
  EXPECT_EQ(Error("weak_ref_any_alive", {Array({})}), "array passed to weak_ref_any_alive is invalid");
  EXPECT_EQ(Error("weak_ref_any_alive", {}), "incorrect number of arguments to weak_ref_any_alive");
  // One to three arguments are accepted; none and four are both refused.
  EXPECT_EQ(Error("weak_ref_any_alive", {deadThenLive, 0, 1, 2}),
            "incorrect number of arguments to weak_ref_any_alive");
}

}  // namespace

}  // namespace string_builtins_kinds_test
