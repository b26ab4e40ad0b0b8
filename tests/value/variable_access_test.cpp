// Variables by id over a small fake world of instances: built-ins on
// instances versus structs, reads that fail or create, prototype and static
// struct reads, the searches by object index and instance id, writes through
// targets, type names and the global object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/support/error_text.h"

namespace variable_access_test {

namespace {

// The fake world: instances are plain objects of kind 1.
struct FakeInstance {
  // Not owned by the record: NewInstance adds the object to the global container, which keeps it
  // alive.
  ZqrObjectBase* object;
  int32_t objectIndex;
  int32_t parentIndex;  // -1 none
  // Tests use ids from 100001 up and small object indexes, so one target number can mean either
  // without a clash.
  int32_t id;
  // The tests use 0x1 for an instance being destroyed and 0x2 for a deactivated one.
  uint32_t flags;
};
// Everything the hooks answer from: one vector for each list that forEachInstance serves, the
// struct returned as the running static struct, and the number behind the built-in "x".
struct World {
  std::vector<FakeInstance> objectList, pending, activation, room;
  ZqrObjectBase* staticStruct = nullptr;
  double x = 0.0;
};
// The hooks are lambdas without captures and the built-ins are plain functions, so neither can
// carry a fixture pointer. It is valid from SetUp to the end of TearDown.
World* g_world = nullptr;

// Returns null for an object in none of the lists, such as a struct; the hooks then answer flags 0
// and id -1. The pointer goes into a vector, so it must not be kept across another NewInstance.
FakeInstance* Find(ZqrObjectBase* o) {
  for (auto* list : {&g_world->objectList, &g_world->pending, &g_world->activation, &g_world->room}) {
    for (FakeInstance& f : *list) {
      if (f.object == o) return &f;
    }
  }
  return nullptr;
}

// Ignores the instance: a single x is shared by all of them. A test can therefore tell a getter
// call from a stored variable by looking at world_.x.
bool GetX(CInstance*, int32_t, RValue* out) {
  RValue_InitReal(out, g_world->x);
  return true;
}
bool SetX(CInstance*, int32_t, RValue* value) {
  g_world->x = RValue_AsReal(value);
  return true;
}
// Serves the built-ins that are registered with a null setter, which is what makes them read-only.
bool GetReadOnly(CInstance*, int32_t, RValue* out) {
  RValue_InitReal(out, 1.0);
  return true;
}

class VariableAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    g_world = &world_;
    // Empties the table first, so ids start again at 0 in order of registration: "x" is 0, "id" is
    // 1 and "room_speed" is 2. The tests use these numbers directly, so a new registration belongs
    // at the end.
    BuiltinVariable_Free();
    BuiltinVariable_Register("x", GetX, SetX, true);
    BuiltinVariable_Register("id", GetReadOnly, nullptr, false);
    // Built-ins registered after this call are not counted in the instance set, which stays at
    // two.
    BuiltinVariable_BeginGlobalSet();
    BuiltinVariable_Register("room_speed", GetReadOnly, nullptr, false);
    Variable_InitTables(0, 0);
    // NewInstance and NewStruct add to the global container, so it must exist before any test body
    // runs.
    Object_CreateGlobals(16);
    Variable_Global_Init();
    Variable_Hooks.forEachInstance = [](InstanceList list, int32_t objectIndex, InstanceVisitor visit, void* user) {
      std::vector<FakeInstance>* source = nullptr;
      switch (list) {
        case InstanceList::Object: source = &g_world->objectList; break;
        case InstanceList::PendingChange: source = &g_world->pending; break;
        case InstanceList::ActivationChange: source = &g_world->activation; break;
        case InstanceList::Room: source = &g_world->room; break;
      }
      for (FakeInstance& f : *source) {
        // Only the Object list is filtered, by the instance's own index or its parent's. The other
        // lists are handed over whole, so the searching code must test belongsTo itself.
        if (list == InstanceList::Object && f.objectIndex != objectIndex && f.parentIndex != objectIndex) continue;
        // A visitor that returns true ends the walk, so a search can stop at its first match.
        if (visit(f.object, user)) return;
      }
    };
    // Finds an instance in any list and whatever its flags; leaving out one that is being
    // destroyed is up to the code that asks.
    Variable_Hooks.lookupId = [](int32_t id) -> ZqrObjectBase* {
      for (auto* list : {&g_world->objectList, &g_world->pending, &g_world->activation, &g_world->room}) {
        for (FakeInstance& f : *list) {
          if (f.id == id) return f.object;
        }
      }
      return nullptr;
    };
    Variable_Hooks.instanceFlags = [](ZqrObjectBase* o) { return Find(o) ? Find(o)->flags : 0u; };
    Variable_Hooks.instanceId = [](ZqrObjectBase* o) { return Find(o) ? Find(o)->id : -1; };
    Variable_Hooks.belongsTo = [](ZqrObjectBase* o, int32_t index) {
      FakeInstance* f = Find(o);
      // Looks one parent up and no further, which is enough for the two-level worlds built here.
      return f && (f->objectIndex == index || f->parentIndex == index);
    };
    Variable_Hooks.roomRunning = [] { return true; };
    // Only object 3 has a name. Index 9 gets null, which shows up as '(null)' in the error text of
    // the write test.
    Variable_Hooks.objectName = [](int32_t index) -> const char* { return index == 3 ? "obj_car" : nullptr; };
    Variable_Hooks.instanceObjectName = [](ZqrObjectBase* o) -> const char* {
      return Find(o) && Find(o)->objectIndex == 3 ? "obj_car" : nullptr;
    };
    Variable_Hooks.runningStaticStruct = [] { return g_world->staticStruct; };
  }
  void TearDown() override {
    // Hooks go first so that nothing run by the shutdown below can call into the fake world. This
    // also drops the hooks that single tests install, whose static variables would otherwise be
    // reused by later tests.
    Variable_Hooks = {};
    GC_Shutdown();
    BuiltinVariable_Free();
    Variable_InitTables(0, 0);
    g_world = nullptr;
  }

  // The object stays reachable for the whole test, even if its record were dropped from the list.
  // The order of calls matters, since searches walk a list from its front.
  ZqrObjectBase* NewInstance(std::vector<FakeInstance>& list, int32_t objectIndex, int32_t id,
                             uint32_t flags = 0, int32_t parent = -1) {
    ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_INSTANCE, false);
    GlobalContainer_Add(o);
    list.push_back({o, objectIndex, parent, id, flags});
    return o;
  }
  // Struct_InitPlainObject is what sets a plain struct apart from the bare one in the prototype
  // test, which leaves the call out to have no prototype.
  static ZqrObjectBase* NewStruct() {
    ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Struct_InitPlainObject(o);
    GlobalContainer_Add(o);
    return o;
  }
  static RValue Real(double d) {
    RValue v;
    RValue_InitReal(&v, d);
    v.flags = 0;
    return v;
  }
  // Gives -1 both for a missing variable and for one that is not a real, so tests must not store
  // -1 as a value.
  static double Read(ZqrObjectBase* o, const char* name) {
    RValue* cell = o->FindNamedVariable(name);
    return (cell && RValue_Kind(cell) == VALUE_REAL) ? cell->real : -1.0;
  }

  World world_;
};

TEST_F(VariableAccessTest, BuiltInTable) {
  EXPECT_EQ(BuiltinVariable_Find("x"), 0);
  EXPECT_EQ(BuiltinVariable_Find("room_speed"), 2);
  EXPECT_EQ(BuiltinVariable_Find("nope"), -1);
  EXPECT_EQ(BuiltinVariable_InstanceSetCount(), 2);
  EXPECT_STREQ(BuiltinVariable_Name(1), "id");
  EXPECT_STREQ(BuiltinVariable_Name(3), "<unknown built-in variable>");
  RValue out;
  // An id outside the table is refused and out becomes unset, rather than indexing past the end.
  EXPECT_FALSE(BuiltinVariable_Get(nullptr, 10000, ARRAY_INDEX_NONE, &out));
  EXPECT_EQ(out.kind, VALUE_UNSET);
  RValue v = Real(3.0);
  // At this level a missing setter gives plain false. Variable_SetOnObject turns the same case
  // into a raised error.
  EXPECT_FALSE(BuiltinVariable_Set(nullptr, 1, ARRAY_INDEX_NONE, &v)) << "read-only";
  EXPECT_TRUE(BuiltinVariable_Set(nullptr, 0, ARRAY_INDEX_NONE, &v));
  EXPECT_EQ(world_.x, 3.0);
  // The table is full at 500; the 501st is refused and gets no id.
  for (int i = BuiltinVariable_Count(); i < BUILTIN_VARIABLE_MAX; ++i) {
    BuiltinVariable_Register(("b" + std::to_string(i)).c_str(), nullptr, nullptr, false);
  }
  BuiltinVariable_Register("one_too_many", nullptr, nullptr, false);
  EXPECT_EQ(BuiltinVariable_Count(), BUILTIN_VARIABLE_MAX);
  EXPECT_EQ(BuiltinVariable_Find("one_too_many"), -1);
}

// The same id 0 takes two routes: on an instance it calls GetX and SetX, on a struct it names an
// ordinary member. That is why writing 7 to the struct leaves world_.x at 42.
TEST_F(VariableAccessTest, InstanceBuiltInsUseTheGetterStructsAnOrdinaryVariable) {
  ZqrObjectBase* inst = NewInstance(world_.objectList, 3, 100001);
  ZqrObjectBase* s = NewStruct();
  world_.x = 42.0;
  RValue out;
  ASSERT_TRUE(Variable_GetOnObject(inst, 0, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 42.0);
  // A struct's "x" is its own variable with the same id.
  RValue v = Real(7.0);
  EXPECT_TRUE(Variable_SetOnObject(s, 0, ARRAY_INDEX_NONE, &v));
  EXPECT_EQ(world_.x, 42.0);
  ASSERT_TRUE(Variable_GetOnObject(s, 0, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 7.0);
  // Instance writes of built-ins go to the setter; read-only ones raise.
  EXPECT_TRUE(Variable_SetOnObject(inst, 0, ARRAY_INDEX_NONE, &v));
  EXPECT_EQ(world_.x, 7.0);
  EXPECT_THROW(Variable_SetOnObject(inst, 1, ARRAY_INDEX_NONE, &v), ZqrQXLException);
  // The throw above must also have popped whatever the write pushed on the owner stack.
  EXPECT_EQ(GCOwnerStack_Count(), 0);
}

// Globals, because the accessor signature has no user pointer to hand results back through.
double g_accessorStored = 0.0;
int g_accessorCalls = 0;
void AccessorGet(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  ++g_accessorCalls;
  // A constant that no test writes, so reading 40 proves that the getter ran and not that a stored
  // value came back.
  RValue_InitReal(result, 40.0);
}
void AccessorSet(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  ++g_accessorCalls;
  g_accessorStored = RValue_GetReal(&args[0]);
}

// Whole-value member reads and writes take a short path for plain values;
// the value's flags travel with it, and a member holding an accessor, a
// string or an array still goes the general way.
TEST_F(VariableAccessTest, WholeMemberReadsAndWritesKeepEveryKindsRules) {
  ZqrObjectBase* s = NewStruct();
  const int32_t plain = Variable_IdForName("plain_member");
  const int32_t accessor = Variable_IdForName("accessor_member");
  const int32_t text = Variable_IdForName("text_member");
  int store = 0;
  RValue prop;
  prop.flags = 0;
  // The property object is stored as the member's own value. Later whole-value writes must go
  // through its setter instead of replacing it.
  RValue_InitObject(&prop, Property_Create(&store, AccessorGet, AccessorSet));
  ASSERT_TRUE(Variable_SetOnObject(s, accessor, ARRAY_INDEX_NONE, &prop));
  // Reset after the property is installed, so that only the accesses made below are counted.
  g_accessorCalls = 0;

  RValue v = Real(5.0);
  v.flags = RVALUE_FLAG_WRITABLE;
  ASSERT_TRUE(Variable_SetOnObject(s, plain, ARRAY_INDEX_NONE, &v));
  // A new member takes over the flags of the value written, and the read further down hands them
  // out again.
  EXPECT_EQ(s->FindOwnVariable(plain)->flags, static_cast<uint32_t>(RVALUE_FLAG_WRITABLE));
  RValue out;
  ASSERT_TRUE(Variable_GetOnObject(s, plain, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 5.0);
  EXPECT_EQ(out.flags, static_cast<uint32_t>(RVALUE_FLAG_WRITABLE));

  ASSERT_TRUE(Variable_SetOnObject(s, accessor, ARRAY_INDEX_NONE, &v));
  EXPECT_EQ(g_accessorStored, 5.0);
  // The member still holds the property object: the 5 went to AccessorSet and did not overwrite
  // it.
  EXPECT_EQ(RValue_Kind(s->FindOwnVariable(accessor)), static_cast<uint32_t>(VALUE_OBJECT));
  ASSERT_TRUE(Variable_GetOnObject(s, accessor, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 40.0);
  // One call for the write and one for the read; a third would mean that some path evaluated the
  // accessor twice.
  EXPECT_EQ(g_accessorCalls, 2);

  // A string member replaced by a number lets its text go; the number then
  // reads back as a number.
  RValue t;
  t.flags = 0;
  RValue_InitString(&t, "words");
  ASSERT_TRUE(Variable_SetOnObject(s, text, ARRAY_INDEX_NONE, &t));
  // The member holds the text on its own account, so the local reference can go before the member
  // is read.
  RValue_Free(&t);
  ASSERT_TRUE(Variable_GetOnObject(s, text, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(RValue_Kind(&out), static_cast<uint32_t>(VALUE_STRING));
  // The read handed out a reference of its own. It must be released before out is used again, or
  // the text would leak.
  RValue_Free(&out);
  ASSERT_TRUE(Variable_SetOnObject(s, text, ARRAY_INDEX_NONE, &v));
  ASSERT_TRUE(Variable_GetOnObject(s, text, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 5.0);
  EXPECT_EQ(GCOwnerStack_Count(), 0);
}

// A plain read of a missing variable reports false and adds nothing. The same read in write mode
// must leave something to write into, so index 2 creates an array of length 3.
TEST_F(VariableAccessTest, MissingVariableFailsOrBecomesAnArrayInWriteMode) {
  ZqrObjectBase* s = NewStruct();
  const int32_t id = Variable_IdForName("grid");
  RValue out;
  EXPECT_FALSE(Variable_GetOnObject(s, id, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.kind, VALUE_UNSET);
  EXPECT_EQ(s->FindOwnVariable(id), nullptr) << "a failed read creates nothing";
  EXPECT_TRUE(Variable_GetOnObject(s, id, 2, &out, true, true));
  RValue* grid = s->FindOwnVariable(id);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(RValue_Kind(grid), VALUE_ARRAY);
  EXPECT_EQ(grid->arr->length, 3);
  EXPECT_EQ(AccessorTarget, nullptr) << "restored after the read";
  // Collects while the struct's member is the only thing known to hold the new array. Had the
  // store bypassed the barrier, the array could be freed here.
  GC_Collect(4);
  EXPECT_EQ(RValue_Kind(s->FindOwnVariable(id)), VALUE_ARRAY) << "the new array passed the barrier";
}

TEST_F(VariableAccessTest, PrototypeAndStaticStructReads) {
  ZqrObjectBase* proto = NewStruct();
  ZqrObjectBase* s = NewStruct();
  s->SetPrototype(proto);
  proto->SetNamedReal("speed", 5.0, 7);
  // FindId only looks up, so it has to come after SetNamedReal has given the name an id.
  const int32_t speed = Variable_FindId("speed");
  RValue out;
  ASSERT_TRUE(Variable_GetOnObject(s, speed, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 5.0);
  // Without a prototype, the running code's static struct answers.
  ZqrObjectBase* bare = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  GlobalContainer_Add(bare);
  // With neither prototype nor static struct the read fails, which proves that the success below
  // comes from the static struct alone.
  EXPECT_FALSE(Variable_GetOnObject(bare, speed, ARRAY_INDEX_NONE, &out, false, false));
  world_.staticStruct = proto;
  ASSERT_TRUE(Variable_GetOnObject(bare, speed, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 5.0);
  world_.staticStruct = nullptr;
}

// One number can name several kinds of target: a small one is an object index, 100001 and up are
// instance ids, and -4 and -5 are special.
TEST_F(VariableAccessTest, SearchesByObjectIndexAndInstanceId) {
  const int32_t hp = Variable_IdForName("hp");
  RValue out;
  // Filled with a recognisable value, so the next check can tell "left alone" from "written".
  out.kind = VALUE_BOOL;
  out.real = 123.0;
  // No instance of object 3: the value read answers true and leaves out alone,
  // the id read answers false and notes it found nothing.
  RValue target = Real(3.0);
  EXPECT_TRUE(Variable_GetOnValue(&target, hp, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 123.0);
  EXPECT_FALSE(Variable_GetOnId(3, hp, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_TRUE(VariableNotFound);

  // The dying instance comes first in the list, so a search that ignored the flag would read 1
  // instead of 2.
  ZqrObjectBase* dead = NewInstance(world_.objectList, 3, 100001, 0x1);
  ZqrObjectBase* live = NewInstance(world_.objectList, 3, 100002);
  dead->SetNamedReal("hp", 1.0, 7);
  live->SetNamedReal("hp", 2.0, 7);
  ASSERT_TRUE(Variable_GetOnId(3, hp, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 2.0) << "the first live instance";
  ASSERT_TRUE(Variable_GetOnId(100002, hp, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 2.0);
  // The lookupId hook does return this instance, so the flag has to be checked after the direct
  // lookup as well.
  EXPECT_FALSE(Variable_GetOnId(100001, hp, ARRAY_INDEX_NONE, &out, false, false)) << "being destroyed";
  // -4 reads undefined; the global object answers -5.
  RValue noone = Real(-4.0);
  ASSERT_TRUE(Variable_GetOnValue(&noone, hp, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
  GlobalStruct->SetNamedReal("hp", 9.0, 7);
  RValue global = Real(-5.0);
  ASSERT_TRUE(Variable_GetOnValue(&global, hp, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 9.0);
  // A variable the object lacks raises the read error naming the target.
  RValue id = Real(100002.0);
  const int32_t missing = Variable_IdForName("missing");
  // The message holds the target, then the variable's id and the array index. ARRAY_INDEX_NONE
  // prints as -2147483648, so that number means the whole variable was read.
  EXPECT_EQ(MessageOf([&] { Variable_GetOnValue(&id, missing, ARRAY_INDEX_NONE, &out, false, false); },
                      "no error raised"),
            "Variable Get 100002 (" + std::to_string(missing) + ", -2147483648)");
}

// Each instance differs from the first in one respect: parent index, deactivated flag, list, or
// object index. A wrong result therefore points to the rule that broke.
TEST_F(VariableAccessTest, WritesThroughTargetsReachTheRightLists) {
  ZqrObjectBase* own = NewInstance(world_.objectList, 3, 100001);
  ZqrObjectBase* child = NewInstance(world_.objectList, 4, 100002, 0, 3);
  ZqrObjectBase* deactivated = NewInstance(world_.objectList, 3, 100003, 0x2);
  ZqrObjectBase* pending = NewInstance(world_.pending, 3, 100004);
  ZqrObjectBase* activated = NewInstance(world_.activation, 3, 100005);
  // The hook does not filter the pending list, so only the belongsTo test keeps this instance of
  // object 5 from being written.
  ZqrObjectBase* otherObject = NewInstance(world_.pending, 5, 100006);
  const int32_t hp = Variable_IdForName("hp");
  RValue v = Real(10.0);
  EXPECT_TRUE(Variable_SetOnTarget(3, hp, ARRAY_INDEX_NONE, &v));
  EXPECT_EQ(Read(own, "hp"), 10.0);
  EXPECT_EQ(Read(child, "hp"), 10.0);
  EXPECT_EQ(Read(deactivated, "hp"), -1.0);
  EXPECT_EQ(Read(pending, "hp"), 10.0);
  EXPECT_EQ(Read(activated, "hp"), -1.0) << "the activation list is not searched";
  EXPECT_EQ(Read(otherObject, "hp"), -1.0);
  // The built-in form reaches both pending lists.
  RValue w = Real(20.0);
  EXPECT_TRUE(BuiltinVariable_SetOnTarget(3, hp, ARRAY_INDEX_NONE, &w));
  EXPECT_EQ(Read(activated, "hp"), 20.0);
  EXPECT_EQ(Read(pending, "hp"), 20.0);
  EXPECT_EQ(GCOwnerStack_Count(), 0);
  // Nothing to write to: the built-in form names the object.
  EXPECT_EQ(MessageOf([&] { BuiltinVariable_SetOnTarget(9, hp, ARRAY_INDEX_NONE, &w); }, "no error raised"),
            "Unable to find any instance for object index '9' name '(null)'");
  // A negative target with no meaning is answered with false, whereas the built-in form above
  // raises.
  EXPECT_FALSE(Variable_SetOnTarget(-7, hp, ARRAY_INDEX_NONE, &w));
}

TEST_F(VariableAccessTest, InstanceFindAndTypeNames) {
  // Live instances only in the pending lists: not found.
  NewInstance(world_.pending, 3, 100004);
  EXPECT_THROW(Instance_Find(3), ZqrQXLException);
  ZqrObjectBase* own = NewInstance(world_.objectList, 3, 100001);
  ZqrObjectBase* activated = NewInstance(world_.activation, 3, 100005);
  // The fake objects are not real CInstances. The cast is only for comparing addresses; the result
  // is never used as an instance.
  EXPECT_EQ(reinterpret_cast<ZqrObjectBase*>(Instance_Find(3)), activated)
      << "with an instance in its own list, the activation list answers first";
  EXPECT_EQ(reinterpret_cast<ZqrObjectBase*>(Instance_Find(100001)), own);

  // Static because the hook below cannot capture a local variable. The loop changes it to choose
  // which object is named.
  static ZqrObjectBase* designated;
  Variable_Hooks.firstDesignated = [](ZqrObjectBase*, ZqrObjectBase*, int32_t) { return designated; };
  ZqrObjectBase* s = NewStruct();
  struct Case {
    ZqrObjectBase* thing;
    const char* className;
    const char* expected;
  };
  ZqrObjectBase* accessor = ZqrObjectBase_NewPooled(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR, true);
  auto* method = new CScriptRef(0);
  GlobalContainer_Add(accessor);
  GlobalContainer_Add(method);
  // An instance is named after its object, and an accessor or method by its kind. For a struct the
  // class name decides: the qxl_Script_ prefix is cut off, a name holding ___struct___ becomes
  // plain "struct", and any other name is used as it is.
  const Case cases[] = {
      {own, nullptr, "obj_car"},
      {accessor, nullptr, "accessor"},
      {method, nullptr, "function"},
      {s, "___struct___", "struct"},
      {s, "qxl_Script_Vector2", "Vector2"},
      {s, "qxl_Script____struct___7", "struct"},
      {s, "Sequence", "Sequence"},
      {nullptr, nullptr, "<unknown_object>"},
  };
  for (const Case& c : cases) {
    designated = c.thing;
    if (c.thing == s) s->m_className = c.className;
    // Cleared for each case, so the check after the loop speaks only of the last one, where no
    // object is found.
    VariableNotFound = false;
    EXPECT_STREQ(Instance_TypeName(nullptr, nullptr, -1), c.expected);
  }
  EXPECT_TRUE(VariableNotFound);
}

TEST_F(VariableAccessTest, GlobalVariables) {
  const int32_t score = Variable_IdForName("score");
  RValue v = Real(12.0);
  Variable_GlobalSet(score, ARRAY_INDEX_NONE, &v);
  RValue out;
  ASSERT_TRUE(Variable_GlobalGet(score, ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_EQ(out.real, 12.0);
  // The value written has flags 0, yet a global created by its first write gets the full set.
  EXPECT_EQ(GlobalStruct->FindOwnVariable(score)->flags, RVALUE_FLAG_ALL_PROPERTIES);
  // Later writes keep the flags the variable has.
  GlobalStruct->FindOwnVariable(score)->flags = 0x4;
  Variable_GlobalSet(score, ARRAY_INDEX_NONE, &v);
  EXPECT_EQ(GlobalStruct->FindOwnVariable(score)->flags, 0x4u);
  // Element write through the global object.
  RValue one = Real(1.0);
  const int32_t table = Variable_IdForName("table");
  // The variable does not exist yet: writing element 4 creates an array of five.
  Variable_GlobalSet(table, 4, &one);
  RValue* t = GlobalStruct->FindOwnVariable(table);
  ASSERT_EQ(RValue_Kind(t), VALUE_ARRAY);
  EXPECT_EQ(t->arr->length, 5);
  GC_Collect(4);
  // The element must still be readable after a collection, which shows that the new array is
  // properly held by the global object.
  EXPECT_EQ(GlobalStruct->FindOwnVariable(table)->arr->items[4].real, 1.0);
  // An unset global named like a built-in function reads as a method value.
  static bool made;
  made = false;
  Variable_Hooks.functionFind = [](const char* name) { return std::strcmp(name, "abs") == 0 ? 7 : -1; };
  Variable_Hooks.makeBuiltinMethod = [](RValue* outValue, int32_t index) {
    made = index == 7;
    // What the hook writes does not matter; the test only checks that it was called with the index
    // that functionFind gave.
    RValue_InitUndefined(outValue);
  };
  ASSERT_TRUE(Variable_GlobalGet(Variable_IdForName("abs"), ARRAY_INDEX_NONE, &out, false, false));
  EXPECT_TRUE(made);
  // Declared-global flags.
  EXPECT_FALSE(Variable_IsDeclaredGlobal(score));
  Variable_SetDeclaredGlobal(score, true);
  EXPECT_TRUE(Variable_IsDeclaredGlobal(score));
  EXPECT_FALSE(Variable_IsDeclaredGlobal(5));
  // An id far above those handed out here answers false instead of raising.
  EXPECT_FALSE(Variable_IsDeclaredGlobal(100000 + 10000));
  EXPECT_EQ(GCOwnerStack_Count(), 0);
}

}  // namespace

}  // namespace variable_access_test
