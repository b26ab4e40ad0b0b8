// With blocks: what each target designates, the visiting order (the last
// collected first), the step queues of changed and newly activated
// instances, inactive instances skipped, self and other restored, and the
// list freed when an exception leaves the block. The instance lists are
// fakes behind the instance hooks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "tests/script/runtime_ops_fixture.h"

namespace with_iteration_test {

namespace {

// The fake world of instances.
struct FakeWorld {
  std::map<int32_t, std::vector<CInstance*>> objects;  // object index -> its list (children included)
  std::vector<CInstance*> room;
  std::vector<CInstance*> pending;
  std::vector<CInstance*> activation;
  std::map<int32_t, int32_t> parents;  // object -> parent
  std::vector<std::pair<ZqrObjectBase*, ZqrObjectBase*>> visits;  // (self, other) per body run
} g_world;

int g_objectRecord = 0;
CObjectType* FakeObjectFind(int32_t index) {
  return g_world.objects.count(index) ? reinterpret_cast<CObjectType*>(&g_objectRecord) : nullptr;
}

void FakeForEach(InstanceList list, int32_t objectIndex, InstanceVisitor visit, void* user) {
  const std::vector<CInstance*>* items = nullptr;
  switch (list) {
    case InstanceList::Object: items = &g_world.objects[objectIndex]; break;
    case InstanceList::PendingChange: items = &g_world.pending; break;
    case InstanceList::ActivationChange: items = &g_world.activation; break;
    case InstanceList::Room: items = &g_world.room; break;
  }
  for (CInstance* i : *items) {
    if (visit(i, user)) return;
  }
}

ZqrObjectBase* FakeLookupId(int32_t id) {
  for (CInstance* i : g_world.room) {
    if (i->m_id == id) return i;
  }
  return nullptr;
}

bool FakeBelongsTo(ZqrObjectBase* instance, int32_t objectIndex) {
  for (int32_t o = static_cast<CInstance*>(instance)->m_objectIndex; o >= 0;) {
    if (o == objectIndex) return true;
    auto parent = g_world.parents.find(o);
    o = parent == g_world.parents.end() ? -1 : parent->second;
  }
  return false;
}

}  // namespace

QXL_SCRIPT(with_visit) {
  QXL_WITH(w, f, f.Arg(0)) { g_world.visits.emplace_back(w.Self(), w.Other()); }
  // After the block self and other are the frame's again.
  g_world.visits.emplace_back(f.self, f.other);
}
QXL_SCRIPT(with_nested) {
  QXL_WITH(outer, f, f.Arg(0)) {
    QXL_WITH(inner, outer, f.Arg(1)) { g_world.visits.emplace_back(inner.Self(), inner.Other()); }
  }
}
QXL_SCRIPT(with_fails) {
  QXL_WITH(w, f, f.Arg(0)) {
    g_world.visits.emplace_back(w.Self(), w.Other());
    Error_Raise("failed inside with");
  }
}

namespace {

class WithTest : public RuntimeOpsWorldTest {
 protected:
  void SetUp() override {
    RuntimeOpsWorldTest::SetUp();
    savedVariables_ = Variable_Hooks;
    savedInstances_ = Instance_Hooks;
    g_world = {};
    Instance_Hooks.objectFind = &FakeObjectFind;
    Variable_Hooks.forEachInstance = &FakeForEach;
    Variable_Hooks.lookupId = &FakeLookupId;
    Variable_Hooks.belongsTo = &FakeBelongsTo;
    listsBefore_ = WithIteration_LiveLists();
    outer_ = RootedStruct("outer");
    outerOther_ = RootedStruct("outerOther");
  }
  void TearDown() override {
    EXPECT_EQ(WithIteration_LiveLists(), listsBefore_);
    EXPECT_EQ(WithIteration_Count(), 0);
    InstanceList_Clear(&Instance_ObjectChanged);
    InstanceList_Clear(&Instance_ActivationChanged);
    g_world = {};
    Variable_Hooks = savedVariables_;
    Instance_Hooks = savedInstances_;
    RuntimeOpsWorldTest::TearDown();
  }

  // An active instance of an object, in the room and in its object's list.
  CInstance* Spawn(int32_t objectIndex, int32_t id, bool inObjectList = true) {
    auto* instance = new CInstance(0, 0, id, objectIndex, false);
    instance->m_instanceFlags |= INSTANCE_CREATED;
    GlobalContainer_Add(instance);
    g_world.room.push_back(instance);
    if (inObjectList) g_world.objects[objectIndex].push_back(instance);
    return instance;
  }
  void Visit(const CValue& target) {
    g_world.visits.clear();
    Run(qxl_Script_with_visit, outer_, outerOther_, {target});
  }
  // The selves of the body runs (the final entry, the frame after the block, dropped).
  std::vector<ZqrObjectBase*> Selves() const {
    std::vector<ZqrObjectBase*> selves;
    EXPECT_FALSE(g_world.visits.empty());
    if (g_world.visits.empty()) return selves;
    const auto& after = g_world.visits.back();
    EXPECT_EQ(after.first, outer_);
    EXPECT_EQ(after.second, outerOther_);
    for (size_t i = 0; i + 1 < g_world.visits.size(); ++i) selves.push_back(g_world.visits[i].first);
    return selves;
  }

  VariableHooks savedVariables_{};
  InstanceHooks savedInstances_{};
  int32_t listsBefore_ = 0;
  ZqrObjectBase* outer_ = nullptr;
  ZqrObjectBase* outerOther_ = nullptr;
};

using Objs = std::vector<ZqrObjectBase*>;

TEST_F(WithTest, ObjectTargetVisitsTheLastCollectedFirst) {
  CInstance* a = Spawn(5, 100001);
  CInstance* b = Spawn(5, 100002);
  CInstance* c = Spawn(5, 100003);
  Spawn(6, 100004);  // another object
  Visit(CValue(5));
  EXPECT_EQ(Selves(), (Objs{c, b, a}));
  for (size_t i = 0; i + 1 < g_world.visits.size(); ++i) EXPECT_EQ(g_world.visits[i].second, outer_);

  // Inactive instances run no body: destroyed, deactivated, being destroyed, not yet created.
  const uint32_t inactive[] = {INSTANCE_DESTROYED, INSTANCE_DEACTIVATED, INSTANCE_DESTROY_DEFERRED};
  for (uint32_t bit : inactive) {
    b->m_instanceFlags |= bit;
    Visit(CValue(5));
    EXPECT_EQ(Selves(), (Objs{c, a})) << bit;
    b->m_instanceFlags &= ~bit;
  }
  b->m_instanceFlags &= ~INSTANCE_CREATED;
  Visit(CValue(5));
  EXPECT_EQ(Selves(), (Objs{c, a}));
  b->m_instanceFlags |= INSTANCE_CREATED;

  // An object without active instances, or no such object: no body.
  Visit(CValue(6.0));
  EXPECT_EQ(Selves().size(), 1u);
  Visit(CValue(42));
  EXPECT_TRUE(Selves().empty());
}

TEST_F(WithTest, ChangedAndActivatedInstancesOfTheStepAreIncluded) {
  g_world.parents[6] = 5;  // object 6 is a child of object 5
  CInstance* a = Spawn(5, 100001);
  CInstance* b = Spawn(5, 100002);
  CInstance* changed = Spawn(6, 100003, false);    // changed into a child object this step
  CInstance* activated = Spawn(5, 100004, false);  // activated this step
  CInstance* unrelated = Spawn(7, 100005, false);
  g_world.pending = {changed, a, unrelated};  // a again: it moves to the end
  g_world.activation = {activated};
  Visit(CValue(5));
  EXPECT_EQ(Selves(), (Objs{activated, a, changed, b}));

  // Without a list service the instance record's own step queues are read.
  g_world.pending.clear();
  g_world.activation.clear();
  InstanceList_AddUnique(&Instance_ObjectChanged, changed);
  InstanceList_AddUnique(&Instance_ActivationChanged, activated);
  Variable_Hooks.forEachInstance = nullptr;
  Visit(CValue(5));
  EXPECT_EQ(Selves(), (Objs{activated, changed}));
}

TEST_F(WithTest, SpecialTargetsAndValues) {
  CInstance* a = Spawn(5, 100001);
  CInstance* b = Spawn(8, 100002);
  CValue s = CValue::NewStruct();
  CValue array = Builtin("@@NewQXLArray@@", nullptr, {CValue(1)});

  Visit(CValue());
  EXPECT_TRUE(Selves().empty());
  for (int n : {-4, -5, -7, -9, -100}) {
    Visit(CValue(n));
    EXPECT_TRUE(Selves().empty()) << n;
  }
  Visit(CValue(-1));
  ASSERT_EQ(Selves(), (Objs{outer_}));
  EXPECT_EQ(g_world.visits[0].second, outer_);  // other is the outer self
  Visit(CValue(-2));
  ASSERT_EQ(Selves(), (Objs{outerOther_}));
  EXPECT_EQ(g_world.visits[0].second, outer_);
  Visit(s);
  EXPECT_EQ(Selves(), (Objs{s.Obj()}));
  Visit(CValue("-3"));  // a string is read as a number: every active instance of the room
  EXPECT_EQ(Selves(), (Objs{b, a}));
  Visit(CValue(100002));
  EXPECT_EQ(Selves(), (Objs{b}));
  b->m_instanceFlags |= INSTANCE_DESTROYED;
  Visit(CValue(100002));
  EXPECT_TRUE(Selves().empty());
  Visit(CValue(-3));
  EXPECT_EQ(Selves(), (Objs{a}));

  EXPECT_EQ(MessageOf([&] { Visit(array); }), "invalid with reference");
  EXPECT_TRUE(g_world.visits.empty());
}

TEST_F(WithTest, NestedBlocksMakeTheOuterSelfTheirOther) {
  CInstance* a = Spawn(5, 100001);
  CInstance* b = Spawn(5, 100002);
  CInstance* x = Spawn(9, 100003);
  Run(qxl_Script_with_nested, outer_, outerOther_, {CValue(5), CValue(9)});
  ASSERT_EQ(g_world.visits.size(), 2u);
  EXPECT_EQ(g_world.visits[0], std::make_pair(static_cast<ZqrObjectBase*>(x), static_cast<ZqrObjectBase*>(b)));
  EXPECT_EQ(g_world.visits[1], std::make_pair(static_cast<ZqrObjectBase*>(x), static_cast<ZqrObjectBase*>(a)));
}

TEST_F(WithTest, AnExceptionLeavingTheBlockFreesItsList) {
  Spawn(5, 100001);
  Spawn(5, 100002);
  Spawn(5, 100003);
  EXPECT_EQ(MessageOf([&] { Run(qxl_Script_with_fails, outer_, outerOther_, {CValue(5)}); }),
            "failed inside with");
  EXPECT_EQ(g_world.visits.size(), 1u);  // the first body run raised
  EXPECT_EQ(WithIteration_LiveLists(), listsBefore_);
  EXPECT_EQ(StackTraceTop, nullptr);
}

TEST_F(WithTest, TheRecordKeepsItsNullFirstAndMovesTheCursorBackward) {
  CInstance* a = Spawn(5, 100001);
  CInstance* b = Spawn(5, 100002);
  CInstance* c = Spawn(5, 100003);
  CInstance* self = Script_Instance(outer_);
  CInstance* other = Script_Instance(outerOther_);
  WithIterationSet set;
  CValue target(5);
  ASSERT_EQ(WithIteration_Begin(&set, &self, &other, &target.v), 3);
  ASSERT_NE(set.list, nullptr);
  EXPECT_EQ(set.list[0], nullptr);
  EXPECT_EQ(set.list[1], a);
  EXPECT_EQ(set.list[2], b);
  EXPECT_EQ(set.cursor, set.list + 3);
  EXPECT_EQ(self, c);
  EXPECT_EQ(other, Script_Instance(outer_));
  EXPECT_EQ(WithIteration_Count(), 0);  // the global with-list is empty again
  ASSERT_TRUE(WithIteration_Next(&set, &self));
  EXPECT_EQ(self, b);
  ASSERT_TRUE(WithIteration_Next(&set, &self));
  EXPECT_EQ(self, a);
  EXPECT_FALSE(WithIteration_Next(&set, &self));
  WithIteration_End(&set, &self, &other);
  EXPECT_EQ(set.list, nullptr);
  EXPECT_EQ(self, Script_Instance(outer_));
  EXPECT_EQ(other, Script_Instance(outerOther_));
  WithIteration_FreeList(&set);  // nothing left to free
  EXPECT_FALSE(WithIteration_Next(&set, &self));
}

}  // namespace

}  // namespace with_iteration_test
