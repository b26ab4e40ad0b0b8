// Variables and struct members by name through the built-in table: the
// names that share one implementation, members on structs, prototypes and
// instances, instance targets, names of built-in variables, the global
// object, name checks, removal, struct_foreach and static structs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/VariableByName.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/MiscGroup.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/script/script_fixture.h"

namespace varbyname_access_test {

namespace {

// Runs the script functions for variables and struct members through the built-in table, the way a
// script reaches them. Before each test the fixture saves the variable and instance hooks, then
// replaces them and the built-in variables with small fakes that keep their data in one Fakes
// object. The hooks and getters are plain functions with no capture, so they reach that object
// through g_fakes, which is valid only between SetUp and TearDown. A test builds structs or
// instances, calls functions by name through Call, CallAs or Error, and checks the result, the
// raised message or the fake state.
struct Fakes {
  // Owns the instances: TearDown deletes what is in here. A std::map walks its keys in ascending
  // order, so the fake iteration visits the lowest id first.
  std::map<int32_t, CInstance*> byId;
  double globalSpeed = 30.0;
  std::vector<std::string> seen;  // struct_foreach calls
  // Overwritten by each Record call, so after a struct_foreach it holds the self of the last
  // member visited.
  ZqrObjectBase* seenSelf = nullptr;
  ZqrObjectBase* seenOther = nullptr;
};
// Must be set before a hook or getter below can run, since they use it without a null test.
Fakes* g_fakes = nullptr;

// Answers -1 when self is not an instance, so a call that reaches this getter with a struct or the
// global object shows up as a wrong number and no foreign m_x is read.
bool GetX(CInstance* self, int32_t, RValue* out) {
  RValue_InitReal(out, Script_Object(self)->m_kind == OBJECT_KIND_INSTANCE ? self->m_x : -1.0);
  return true;
}
// Writes m_x without the kind test that GetX has, so self must be a real instance. The value
// narrows to float; the tests use 12 and 40, which a float holds exactly.
bool SetX(CInstance* self, int32_t, RValue* value) {
  self->m_x = static_cast<float>(RValue_AsReal(value));
  return true;
}
bool GetSpeed(CInstance*, int32_t, RValue* out) {
  RValue_InitReal(out, g_fakes->globalSpeed);
  return true;
}
bool SetSpeed(CInstance*, int32_t, RValue* value) {
  g_fakes->globalSpeed = RValue_AsReal(value);
  return true;
}
// Serves "fps", which is registered with no setter, so the tests have a built-in that can only be
// read.
bool GetConstant(CInstance*, int32_t, RValue* out) {
  RValue_InitReal(out, 7.0);
  return true;
}

// struct_foreach's callee: records "name=value" and its self and other.
void Record(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  // A fatal assertion returns from this function, so with a wrong count args[1] is not read.
  ASSERT_EQ(argc, 2);
  // Numbers are cut to an int before printing, so the real 1.0 is recorded as "1" and the expected
  // texts stay short.
  std::string value = RValue_Kind(&args[1]) == VALUE_STRING ? RValue_StringText(&args[1])
                                                            : std::to_string(static_cast<int>(RValue_AsReal(&args[1])));
  g_fakes->seen.push_back(std::string(RValue_StringText(&args[0])) + "=" + value);
  // Stored as base pointers, because the bound self in the foreach test is a plain struct while
  // the caller is an instance; both then compare directly.
  g_fakes->seenSelf = Script_Object(self);
  g_fakes->seenOther = Script_Object(other);
}

class VarByNameTest : public ScriptWorldTest {
 protected:
  // The order matters: g_fakes is set before the fake hooks go in, and the real hooks are saved
  // before they are overwritten, or TearDown would put the fakes back.
  void SetUp() override {
    ScriptWorldTest::SetUp();
    g_fakes = &fakes_;
    savedVariableHooks_ = Variable_Hooks;
    savedInstanceHooks_ = Instance_Hooks;
    // Emptied first so that the three names registered next are the whole table and their results
    // depend on nothing left over from elsewhere.
    BuiltinVariable_Free();
    BuiltinVariable_Register("x", GetX, SetX, true);
    // Splits the table in two: "x", registered before this call, is an instance variable, while
    // "room_speed" and "fps", registered after it, belong to the global object. Moving a
    // registration across this line changes what the variable_global functions answer for it.
    BuiltinVariable_BeginGlobalSet();
    BuiltinVariable_Register("room_speed", GetSpeed, SetSpeed, true);
    BuiltinVariable_Register("fps", GetConstant, nullptr, false);
    BuiltinFunction_Free();
    MiscFunctions_Register();
    // Gives null for an id that is not in the map, which is how 100999 becomes a missing target in
    // the tests.
    Variable_Hooks.lookupId = [](int32_t id) -> ZqrObjectBase* {
      auto it = g_fakes->byId.find(id);
      return it == g_fakes->byId.end() ? nullptr : it->second;
    };
    // Visits instances in ascending id order and stops as soon as the visitor returns true.
    // Deactivated instances are visited too, so skipping them is left to the code under test.
    Variable_Hooks.forEachInstance = [](InstanceList list, int32_t objectIndex, InstanceVisitor visit, void* user) {
      if (list != InstanceList::Object && list != InstanceList::Room) return;
      for (auto& [id, instance] : g_fakes->byId) {
        // Only an exact object index matches; there is no parent lookup in this fake.
        if (list == InstanceList::Object && instance->m_objectIndex != objectIndex) continue;
        if (visit(instance, user)) return;
      }
    };
    // Only object 3 exists. The address of a static int stands in for the object as a non-null
    // token, so code reached from these tests may compare it with null but must not read through
    // it.
    Instance_Hooks.objectFind = [](int32_t index) -> CObjectType* {
      static int object;
      return index == 3 ? reinterpret_cast<CObjectType*>(&object) : nullptr;
    };
    // The default caller has the lowest id and object 3, so an iteration over object 3 meets it
    // first.
    self_ = NewInstance(100001, 3);
  }
  // Undoes SetUp: the real hooks return before g_fakes becomes null, so no fake hook is installed
  // while its pointer is null. The base fixture is torn down last because it was set up first.
  void TearDown() override {
    for (auto& [id, instance] : fakes_.byId) delete instance;
    fakes_.byId.clear();
    Variable_Hooks = savedVariableHooks_;
    Instance_Hooks = savedInstanceHooks_;
    BuiltinFunction_Free();
    BuiltinVariable_Free();
    g_fakes = nullptr;
    ScriptWorldTest::TearDown();
  }

  // The map takes ownership, so tests must not delete the result. Use a new id for each instance:
  // the map keeps one pointer per id and deletes only that one.
  CInstance* NewInstance(int32_t id, int32_t objectIndex) {
    auto* i = new CInstance(0.0f, 0.0f, id, objectIndex, false);
    i->m_instanceFlags |= INSTANCE_CREATED;
    fakes_.byId[id] = i;
    return i;
  }

  // The caller is passed as both self and other, so a test that sees a different self knows the
  // function changed it.
  CValue Call(const char* name, std::initializer_list<CValue> args) { return CallAs(self_, name, args); }
  // The arguments are copied into a vector to get one contiguous block, which is then passed as an
  // RValue array. That holds only while a CValue has exactly the size and layout of an RValue.
  CValue CallAs(CInstance* self, const char* name, std::initializer_list<CValue> args) {
    std::vector<CValue> values(args);
    const int32_t index = BuiltinFunction_IndexOf(name);
    // Looked up by name on each call, so a misspelt or unregistered function is reported with its
    // name.
    EXPECT_GE(index, 0) << name;
    CValue result;
    BuiltinFunction_Invoke(index, &result.v, self, self, static_cast<int32_t>(values.size()),
                           reinterpret_cast<RValue*>(values.data()));
    return result;
  }
  // Returns the raised message, which the tests compare in full, so a change of wording or prefix
  // in a function fails here.
  std::string Error(const char* name, std::initializer_list<CValue> args) {
    return MessageOf([&] { Call(name, args); });
  }
  // Copies the texts into std::string, so the list stays usable after the temporary result array
  // passed in by the caller is gone.
  static std::vector<std::string> Texts(const CValue& array) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < array.Length(); ++i) out.push_back(RValue_StringText(&array.v.arr->items[i]));
    return out;
  }

  Fakes fakes_;
  VariableHooks savedVariableHooks_{};
  InstanceHooks savedInstanceHooks_{};
  CInstance* self_ = nullptr;
};

// Compares the function pointers stored in the table, so it proves that the names share code
// without calling them.
TEST_F(VarByNameTest, SharedNamesCallOneImplementation) {
  const std::vector<std::vector<const char*>> families = {
      {"struct_get", "variable_struct_get", "variable_instance_get"},
      {"struct_set", "variable_struct_set", "variable_instance_set"},
      {"struct_exists", "variable_struct_exists", "variable_instance_exists"},
      {"struct_get_names", "variable_struct_get_names", "variable_instance_get_names"},
      {"struct_names_count", "variable_struct_names_count", "variable_instance_names_count"},
      {"struct_remove", "variable_struct_remove"},
  };
  // Holds one function per family already checked. Without it, a table that mapped all these names
  // to a single function would pass.
  std::vector<NativeFunction> distinct;
  for (const auto& family : families) {
    const NativeFunction first = BuiltinFunction_Entry(BuiltinFunction_IndexOf(family[0]))->function;
    for (const char* name : family) {
      EXPECT_EQ(BuiltinFunction_Entry(BuiltinFunction_IndexOf(name))->function, first) << name;
      // Equal pointers alone would not show that a name is implemented, so placeholders are ruled
      // out separately.
      EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf(name))) << name;
    }
    // Runs before first is added to the list, otherwise it would be compared with itself and fail.
    for (NativeFunction f : distinct) EXPECT_NE(f, first) << family[0];
    distinct.push_back(first);
  }
}

TEST_F(VarByNameTest, StructMembersSetGetListAndRemove) {
  ZqrObjectBase* s = RootedStruct("s");
  const CValue target = CValue::Object(s);
  // An existing but empty struct counts 0; a target that does not exist counts -1 in the missing
  // target test.
  EXPECT_EQ(Call("struct_names_count", {target}).Real(), 0);
  EXPECT_EQ(Call("struct_get_names", {target}).Length(), 0);

  // Values are written under one name of a family and read under another, so the shared behaviour
  // is exercised as well as the shared pointer.
  Call("struct_set", {target, "hp", 5});
  Call("variable_struct_set", {target, "name", "rig"});
  EXPECT_EQ(Call("struct_get", {target, "hp"}).Real(), 5);
  EXPECT_STREQ(Call("variable_instance_get", {target, "name"}).Text(), "rig");
  EXPECT_TRUE(Call("struct_exists", {target, "hp"}).Bool());
  EXPECT_FALSE(Call("struct_exists", {target, "missing"}).Bool());
  EXPECT_TRUE(Call("struct_get", {target, "missing"}).IsUndefined());
  EXPECT_EQ(Call("struct_names_count", {target}).Real(), 2);
  std::vector<std::string> names = Texts(Call("struct_get_names", {target}));
  // Sorted because the test does not fix the order in which names are listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"hp", "name"}));

  Call("struct_remove", {target, "hp"});
  EXPECT_FALSE(Call("struct_exists", {target, "hp"}).Bool());
  EXPECT_EQ(Call("struct_names_count", {target}).Real(), 1);
  Call("struct_remove", {target, "never_seen_name"});  // nothing to do, no error
  // The name already has an id from the earlier set, so this hash designates the existing member
  // and removing it takes the count from 1 to 0.
  const CValue hash = Call("variable_get_hash", {"name"});
  Call("struct_remove_from_hash", {target, hash});
  EXPECT_EQ(Call("struct_names_count", {target}).Real(), 0);
  // A negative id that designates no member; the call has to finish without an error.
  Call("struct_remove_from_hash", {target, -7});
}

TEST_F(VarByNameTest, PrototypeMembersAreReadAndExist) {
  ZqrObjectBase* statics = RootedStruct("statics");
  // The member is stored on the prototype only, so the read of 4 below can come only from
  // following the prototype link.
  statics->SetNamedReal("kind", 4.0, RVALUE_FLAG_ALL_PROPERTIES);
  ZqrObjectBase* s = RootedStruct("s");
  s->SetPrototype(statics);
  const CValue target = CValue::Object(s);
  EXPECT_EQ(Call("struct_get", {target, "kind"}).Real(), 4);
  EXPECT_TRUE(Call("struct_exists", {target, "kind"}).Bool());
  // Listing covers the struct's own variables only.
  EXPECT_EQ(Call("struct_names_count", {target}).Real(), 0);
  // The C++ entry point has to agree with struct_exists: inherited members count.
  EXPECT_TRUE(Variable_ExistsByName(s, "kind"));
  EXPECT_FALSE(Variable_ExistsByName(s, "not_a_member"));
}

TEST_F(VarByNameTest, MissingTargetsAreNeverErrors) {
  const CValue nobody = 100999;  // an instance id naming no instance
  EXPECT_EQ(Call("struct_get_names", {nobody}).Length(), 0);
  // The kind is checked besides the length, so the result must be a real empty array that a script
  // can loop over, not undefined.
  EXPECT_EQ(Call("struct_get_names", {nobody}).Kind(), uint32_t(VALUE_ARRAY));
  // -1 lets a script tell a missing target from an empty struct, which gives 0.
  EXPECT_EQ(Call("struct_names_count", {nobody}).Real(), -1);
  EXPECT_TRUE(Call("struct_get", {nobody, "hp"}).IsUndefined());
  EXPECT_FALSE(Call("struct_exists", {nobody, "hp"}).Bool());
  // The write and the removal below have no result to compare; reaching the next line without a
  // raised error is the check.
  Call("struct_set", {nobody, "hp", 1});
  Call("struct_remove", {nobody, "hp"});
  EXPECT_TRUE(Call("struct_get", {CValue::Undefined(), "hp"}).IsUndefined());
}

TEST_F(VarByNameTest, WriterNameChecks) {
  ZqrObjectBase* s = RootedStruct("s");
  const CValue target = CValue::Object(s);
  // Used for both the plain set and the post form, which must give the same text.
  const std::string internal = "illegal to use internal names (names that start with @@)";
  EXPECT_EQ(Error("struct_set", {target, "@@a", 1}), internal);
  EXPECT_EQ(Error("variable_struct_set_post", {target, "@@a", 1}), internal);
  // The message carries the variable_struct_set prefix even though the call used struct_set, since
  // the names share one implementation. The pre form below reports the same fault without a
  // prefix.
  EXPECT_EQ(Error("struct_set", {target, "", 1}), "variable_struct_set: illegal to use empty names");
  EXPECT_EQ(Error("variable_struct_set_post", {target, "", 1}), "variable_struct_set: illegal to use empty names");
  EXPECT_EQ(Error("variable_struct_set_pre", {target, "", 1}), "illegal to use empty names");
  // By id there are no name checks.
  const CValue hash = Call("variable_get_hash", {"@@a"});
  // "@@a", refused by name above, is stored and read back as 9 once it is addressed by its id.
  Call("struct_set_from_hash", {target, hash, 9});
  EXPECT_EQ(Call("struct_get_from_hash", {target, hash}).Real(), 9);
  EXPECT_TRUE(Call("struct_exists_from_hash", {target, hash}).Bool());
  // -1 is also what variable_get_hash gives for a name with no id, so it must never match a
  // member.
  EXPECT_FALSE(Call("struct_exists_from_hash", {target, -1}).Bool());
}

TEST_F(VarByNameTest, HashesAreStableRuntimeIds) {
  const double first = Call("variable_get_hash", {"brand_new_name"}).Real();
  // Names first seen at run time get ids from VARIABLE_NAMED_BASE upwards.
  EXPECT_GE(first, VARIABLE_NAMED_BASE);
  // Asking again must return the same id, or a hash kept by a script would stop matching its
  // member.
  EXPECT_EQ(Call("variable_get_hash", {"brand_new_name"}).Real(), first);
  // This name gets no id at all, unlike "@@a" in the name check test, whose hash is usable.
  EXPECT_EQ(Call("variable_get_hash", {"@@Dispose@@"}).Real(), -1);
}

// The post form returns the value before the write and the pre form the value after it. Traced on
// n: post 1 gives unset, post 2 gives 1, pre 3 gives 3, and a final read gives 3.
TEST_F(VarByNameTest, PreAndPostForms) {
  ZqrObjectBase* s = RootedStruct("s");
  const CValue target = CValue::Object(s);
  const CValue before = Call("variable_struct_set_post", {target, "n", 1});
  // With no earlier value the result is of kind unset, which differs from the undefined that
  // struct_get returns for a missing member.
  EXPECT_EQ(before.Kind(), uint32_t(VALUE_UNSET));
  EXPECT_EQ(Call("variable_struct_set_post", {target, "n", 2}).Real(), 1);
  EXPECT_EQ(Call("variable_struct_set_pre", {target, "n", 3}).Real(), 3);
  EXPECT_EQ(Call("struct_get", {target, "n"}).Real(), 3);
  // On an instance the built-in variable goes through its setter.
  EXPECT_EQ(CallAs(self_, "variable_struct_set_pre", {-1, "x", 12}).Real(), 12);
  // Reads the field directly, so a value merely stored under the name "x" on the instance would
  // not pass. The target -1 means the calling instance.
  EXPECT_EQ(self_->m_x, 12.0f);
}

TEST_F(VarByNameTest, BuiltinVariableNamesOnStructsInstancesAndGlobal) {
  // A struct keeps a member named like a built-in instance variable as an
  // ordinary variable.
  ZqrObjectBase* s = RootedStruct("s");
  Call("struct_set", {CValue::Object(s), "x", 5});
  // GetX would answer -1 for a struct, so 5 shows that the built-in getter was not used.
  EXPECT_EQ(Call("struct_get", {CValue::Object(s), "x"}).Real(), 5);
  EXPECT_EQ(Texts(Call("struct_get_names", {CValue::Object(s)})), std::vector<std::string>{"x"});
  // An instance serves it through the getter and setter.
  Call("variable_instance_set", {CValue::Object(self_), "x", 40});
  EXPECT_EQ(self_->m_x, 40.0f);
  EXPECT_EQ(Call("variable_instance_get", {-1, "x"}).Real(), 40);
  EXPECT_TRUE(Call("variable_instance_exists", {-1, "x"}).Bool());
  // The built-in exists by name but is not one of the instance's own variables, so the count stays
  // 0 even after it was set.
  EXPECT_EQ(Call("variable_instance_names_count", {-1}).Real(), 0);
  // The global object: instance built-ins have no global form; built-in
  // globals go through their getters and setters.
  EXPECT_TRUE(Call("variable_global_get", {"x"}).IsUndefined());
  Call("variable_global_set", {"x", 3});
  // Even after the write above, the name must not appear as a global variable.
  EXPECT_FALSE(Call("variable_global_exists", {"x"}).Bool());
  // 30 is the initial value in Fakes, so this read came from GetSpeed.
  EXPECT_EQ(Call("variable_global_get", {"room_speed"}).Real(), 30);
  Call("variable_global_set", {"room_speed", 60});
  EXPECT_EQ(fakes_.globalSpeed, 60);
  EXPECT_EQ(Call("variable_global_get", {"room_speed"}).Real(), 60);
  // A built-in global counts as existing even when it has no setter.
  EXPECT_TRUE(Call("variable_global_exists", {"fps"}).Bool());
}

TEST_F(VarByNameTest, GlobalVariablesByName) {
  EXPECT_FALSE(Call("variable_global_exists", {"score_total"}).Bool());
  EXPECT_TRUE(Call("variable_global_get", {"score_total"}).IsUndefined());
  Call("variable_global_set", {"score_total", 250});
  EXPECT_TRUE(Call("variable_global_exists", {"score_total"}).Bool());
  EXPECT_EQ(Call("variable_global_get", {"score_total"}).Real(), 250);
  // The variable_global functions and the global struct share the same storage, so a value set
  // through one is read through the other.
  EXPECT_EQ(Call("struct_get", {CValue::Object(GlobalStruct), "score_total"}).Real(), 250);
}

// Three instances: self_ (100001, object 3) without cargo, second (100002, object 3) with 2, and
// other (100003, object 4) with 9. The distinct numbers tell which instance answered.
TEST_F(VarByNameTest, InstanceTargets) {
  CInstance* second = NewInstance(100002, 3);
  CInstance* other = NewInstance(100003, 4);
  second->SetNamedReal("cargo", 2.0, RVALUE_FLAG_ALL_PROPERTIES);
  other->SetNamedReal("cargo", 9.0, RVALUE_FLAG_ALL_PROPERTIES);
  // By id.
  EXPECT_EQ(Call("variable_instance_get", {100002, "cargo"}).Real(), 2);
  // By object index: any of its instances counts for exists; get and set
  // use the first one the iteration designates.
  EXPECT_TRUE(Call("variable_instance_exists", {3, "cargo"}).Bool());
  // self_ has the lower id but no cargo, so the 2 can only come from second.
  EXPECT_EQ(Call("variable_instance_get", {3, "cargo"}).Real(), 2);
  // A deactivated instance no longer counts.
  second->m_instanceFlags |= INSTANCE_DEACTIVATED;
  // The instance is still in the map and still visited, so the false here comes from the flag test
  // in the code under test.
  EXPECT_FALSE(Call("variable_instance_exists", {3, "cargo"}).Bool());
  EXPECT_TRUE(Call("variable_instance_get", {3, "cargo"}).IsUndefined());
  Call("variable_instance_set", {3, "cargo", 5});
  // With second deactivated, self_ is the only active instance of object 3, so the write of 5 has
  // to land on it.
  EXPECT_EQ(Call("variable_instance_get", {CValue::Object(self_), "cargo"}).Real(), 5);
  // The instance of object 4 keeps its 9: a write by object index must not spill over to other
  // objects.
  EXPECT_EQ(Call("variable_instance_get", {100003, "cargo"}).Real(), 9);
}

TEST_F(VarByNameTest, RemoveFindsScriptVariableNamedLikeBuiltin) {
  // Gives the name "x" a second meaning: the fixture already registered it as a built-in, and now
  // it is also the script variable 100050. Removal has to resolve the name to the script variable.
  Variable_RegisterName("x", 100050);
  ZqrObjectBase* s = RootedStruct("s");
  CValue v(1.0);
  // Stored by id, so the setup does not depend on how the name is resolved.
  s->SetVariable(100050, ARRAY_INDEX_NONE, &v.v);
  Call("struct_remove", {CValue::Object(s), "x"});
  EXPECT_EQ(Call("struct_names_count", {CValue::Object(s)}).Real(), 0);
}

TEST_F(VarByNameTest, ForeachVisitsEveryMemberWithBoundSelf) {
  ZqrObjectBase* s = RootedStruct("s");
  s->SetNamedReal("a", 1.0, RVALUE_FLAG_ALL_PROPERTIES);
  s->SetNamedString("b", "two", RVALUE_FLAG_ALL_PROPERTIES);
  auto* method = new CScriptRef(ScriptSlotHint);
  // A native callee, so the test needs no compiled script to run the callback.
  method->m_native = &Record;
  // Registered with the collector's global container, as only this local pointer refers to the
  // method.
  GlobalContainer_Add(method);
  Call("struct_foreach", {CValue::Object(s), CValue::Object(method)});
  std::vector<std::string> seen = fakes_.seen;
  // The copy is sorted because the order of the visits is not part of what is tested.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=two"}));
  // With no bound self, the callback runs as the caller of struct_foreach.
  EXPECT_EQ(fakes_.seenSelf, self_);

  ZqrObjectBase* bound = RootedStruct("bound");
  // Once a self is bound, it replaces the caller as self and the caller moves to other, as the two
  // checks below show.
  RValue_InitObject(&method->m_boundSelf, bound);
  Call("struct_foreach", {CValue::Object(s), CValue::Object(method)});
  EXPECT_EQ(fakes_.seenSelf, bound);
  EXPECT_EQ(fakes_.seenOther, self_);

  // A number is refused with an error here, where the get and set functions accept one as an
  // instance target.
  EXPECT_EQ(Error("struct_foreach", {7, CValue::Object(method)}), "struct_foreach :: argument 0 should be of type struct");
}

TEST_F(VarByNameTest, StaticStructs) {
  ZqrObjectBase* a = RootedStruct("a");
  ZqrObjectBase* b = RootedStruct("b");
  Call("static_set", {CValue::Object(a), CValue::Object(b)});
  EXPECT_EQ(Call("static_get", {CValue::Object(a)}).Obj(), b);
  // A struct cannot be its own static struct, since a lookup along the chain would never end.
  EXPECT_EQ(Error("static_set", {CValue::Object(a), CValue::Object(a)}),
            "static_set :: infinite loop detected, unable to set");
  // a already leads to b, so linking b to a would close the loop a, b, a. The check must follow
  // the chain, not just compare the two arguments.
  EXPECT_EQ(Error("static_set", {CValue::Object(b), CValue::Object(a)}),
            "static_set :: infinite loop detected, unable to set");
  // An instance is not accepted as the first argument even though it is an object too.
  EXPECT_EQ(Error("static_set", {CValue::Object(self_), CValue::Object(a)}),
            "static_set argument 1 incorrect type (struct) needs to be a struct");

  auto* method = new CScriptRef(ScriptSlotHint);
  method->m_className = "method";
  // Set on the method's own field and not through static_set, so static_get has to read the static
  // struct of a method from there.
  method->m_staticStruct = b;
  GlobalContainer_Add(method);
  EXPECT_EQ(Call("static_get", {CValue::Object(method)}).Obj(), b);
  CValue null;
  // The kind is written by hand to get a null value; static_get answers undefined for it and
  // raises nothing.
  null.v.kind = VALUE_NULL;
  EXPECT_TRUE(Call("static_get", {null}).IsUndefined());
}

}  // namespace

}  // namespace varbyname_access_test
