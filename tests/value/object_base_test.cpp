// Object base: variable lookup (reads create own cells, prototypes answer
// without creating), slot arrays, named setters, pooled rebirth, weak
// references and their "ref" property, callables, and a torture run that
// collects at every step of a workload of struct and array writes.
// Every test runs twice: plainly, and in torture mode, where each Step() is
// a collection (validated against a full trace) between two operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/RValue.h"
#include "engine/value/VariableNames.h"

namespace object_base_test {

namespace {

class ObjectBaseTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    GC_SetTorture(GetParam());
    failuresBefore_ = GC_ValidationFailures();
    Object_CreateGlobals(16);
  }
  void TearDown() override {
    GC_SetTorture(false);
    GC_Shutdown();
    ObjectBase_Hooks = {};
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
    EXPECT_EQ(GC_LiveCount(), 0);
  }
  // A struct the test holds: kept reachable through the global container,
  // so that a collection may run at any step.
  static ZqrObjectBase* NewStruct() {
    ZqrObjectBase* o = NewLoose();
    GlobalContainer_Add(o);
    return o;
  }
  static ZqrObjectBase* NewLoose() {
    ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Struct_InitPlainObject(o);
    return o;
  }
  static ZqrObjectBase* Keep(ZqrObjectBase* o) {
    GlobalContainer_Add(o);
    return o;
  }
  static void Step() { GC_SafePoint(); }
  static uint32_t MapCount(const ZqrObjectBase* o) { return o->MemberCount(); }

  int32_t failuresBefore_ = 0;
};

TEST_P(ObjectBaseTest, ReadingAnUnknownVariableCreatesAnOwnCell) {
  ZqrObjectBase* s = NewStruct();
  Step();
  const int32_t id = Variable_IdForName("never_written");
  EXPECT_EQ(s->FindOwnVariable(id), nullptr);
  RValue* cell = s->LookupVariable(id);
  Step();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(RValue_Kind(cell), VALUE_UNSET);
  // The read left a variable behind: the same cell is now the own variable.
  EXPECT_EQ(s->FindOwnVariable(id), cell);
  EXPECT_EQ(MapCount(s), 1u);
  EXPECT_EQ(s->LookupVariable(id), cell);
  EXPECT_FALSE(s->HasNamedVariable("never_written"));

  // An object's default kind is what new cells start with.
  ZqrObjectBase* reals = Keep(ZqrObjectBase_NewPooled(0, VALUE_REAL, OBJECT_KIND_STRUCT, false));
  Step();
  EXPECT_EQ(RValue_Kind(reals->OwnVariable(id)), VALUE_REAL);
  EXPECT_EQ(reals->OwnVariable(id)->real, 0.0);
}

TEST_P(ObjectBaseTest, PrototypeAnswersReadsWithoutCreatingAnything) {
  ZqrObjectBase* proto = NewStruct();
  ZqrObjectBase* grand = NewStruct();
  ZqrObjectBase* child = NewStruct();
  child->SetPrototype(proto);
  proto->SetPrototype(grand);
  Step();
  grand->SetNamedReal("speed", 4.5, RVALUE_FLAG_ALL_PROPERTIES);
  proto->SetNamedReal("size", 2.0, RVALUE_FLAG_ALL_PROPERTIES);
  Step();
  const int32_t speed = Variable_FindId("speed");
  RValue* read = child->LookupVariable(speed);
  EXPECT_EQ(read, grand->FindOwnVariable(speed));
  EXPECT_EQ(read->real, 4.5);
  EXPECT_EQ(MapCount(child), 0u);
  // The nearest prototype wins.
  proto->SetNamedReal("speed", 1.5, RVALUE_FLAG_ALL_PROPERTIES);
  Step();
  EXPECT_EQ(child->LookupVariable(speed)->real, 1.5);
  // Writing goes to the object's own cell and shadows the prototype.
  child->OwnVariable(speed)->real = 9.0;
  child->OwnVariable(speed)->kind = VALUE_REAL;
  EXPECT_EQ(child->LookupVariable(speed)->real, 9.0);
  EXPECT_EQ(proto->FindOwnVariable(speed)->real, 1.5);
}

TEST_P(ObjectBaseTest, SlotArraysHoldLowIdsAndTheMapTheRest) {
  ZqrObjectBase* o = Keep(ZqrObjectBase_NewPooled(3, VALUE_REAL, OBJECT_KIND_ACCESSOR, true));
  Step();
  ASSERT_NE(o->m_slots, nullptr);
  EXPECT_EQ(o->WritableVariable(1), &o->m_slots[1]);
  EXPECT_EQ(RValue_Kind(&o->m_slots[2]), VALUE_REAL);
  // Ids past the slot array fall back to the map rather than run off it.
  RValue* far = o->WritableVariable(100123);
  EXPECT_NE(far, nullptr);
  EXPECT_EQ(o->FindOwnVariable(100123), far);
}

TEST_P(ObjectBaseTest, NamedSettersStoreValuesAndFlagsOnlyWhenExtensible) {
  ZqrObjectBase* s = NewStruct();
  ZqrObjectBase* other = NewStruct();
  struct Case {
    const char* name;
    RValue* (*set)(ZqrObjectBase*, const char*, ZqrObjectBase*);
    uint32_t kind;
  };
  const Case cases[] = {
      {"i", [](ZqrObjectBase* o, const char* n, ZqrObjectBase*) { return o->SetNamedInt(n, 7, 1); }, VALUE_REAL},
      {"r", [](ZqrObjectBase* o, const char* n, ZqrObjectBase*) { return o->SetNamedReal(n, 2.5, 1); }, VALUE_REAL},
      {"b", [](ZqrObjectBase* o, const char* n, ZqrObjectBase*) { return o->SetNamedBool(n, 0x101, 1); }, VALUE_BOOL},
      {"l", [](ZqrObjectBase* o, const char* n, ZqrObjectBase*) { return o->SetNamedInt64(n, 1LL << 40, 1); }, VALUE_INT64},
      {"s", [](ZqrObjectBase* o, const char* n, ZqrObjectBase*) { return o->SetNamedString(n, "hi", 1); }, VALUE_STRING},
      {"p", [](ZqrObjectBase* o, const char* n, ZqrObjectBase*) { return o->SetNamedPointer(n, o, 1); }, VALUE_PTR},
      {"o", [](ZqrObjectBase* o, const char* n, ZqrObjectBase* x) { return o->SetNamedObject(n, x, 1); }, VALUE_OBJECT},
      {"h", [](ZqrObjectBase* o, const char* n, ZqrObjectBase*) { return o->SetNamedRef(n, RValue_MakeRef(REFTYPE_INSTANCE, 3), 1); }, VALUE_REF},
  };
  for (const Case& c : cases) {
    RValue* cell = c.set(s, c.name, other);
    Step();
    ASSERT_NE(cell, nullptr) << c.name;
    EXPECT_EQ(RValue_Kind(cell), c.kind) << c.name;
    EXPECT_EQ(cell->flags, 1u) << c.name;
    EXPECT_EQ(s->FindNamedVariable(c.name), cell) << c.name;
    EXPECT_TRUE(s->HasNamedVariable(c.name)) << c.name;
  }
  EXPECT_EQ(s->FindNamedVariable("b")->real, 1.0) << "bool keeps the low byte";
  EXPECT_STREQ(RValue_StringText(s->FindNamedVariable("s")), "hi");
  // Overwriting a string releases it (the sanitizer build sees a leak otherwise).
  s->SetNamedReal("s", 1.0, 0);

  s->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
  for (const Case& c : cases) EXPECT_EQ(c.set(s, "fresh_name", other), nullptr) << c.name;
  EXPECT_FALSE(s->HasNamedVariable("fresh_name"));
  // Unknown names are neither found nor created by the finders.
  EXPECT_EQ(s->FindNamedVariable("no_such_name_anywhere"), nullptr);
  EXPECT_EQ(Variable_FindId("no_such_name_anywhere"), -1);
}

TEST_P(ObjectBaseTest, PooledObjectIsRebornEmpty) {
  ZqrObjectBase* s = NewStruct();
  s->SetNamedReal("a", 1.0, 7);
  s->SetNamedString("b", "text", 7);
  s->m_className = "Thing";
  Step();
  ObjectContainer_Remove(s);
  GC_Collect(4);
  ASSERT_GE(ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT), 1);
  ZqrObjectBase* again = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  EXPECT_EQ(again, s) << "the free list hands the struct back";
  EXPECT_EQ(MapCount(again), 0u);
  EXPECT_EQ(again->m_prototype, nullptr);
  EXPECT_EQ(again->m_className, nullptr);
  EXPECT_EQ(again->m_flags, OBJECT_FLAG_EXTENSIBLE);
  EXPECT_GE(again->m_gcSlot, 0);
  EXPECT_EQ(GC_TableEntry(again->m_gcSlot), again);
  EXPECT_EQ(again->FindNamedVariable("a"), nullptr);
  // The free list's links lived in its inline cells: new members start clean.
  again->SetNamedReal("c", 2.0, 0);
  ASSERT_NE(again->FindNamedVariable("c"), nullptr);
  EXPECT_EQ(again->FindNamedVariable("c")->real, 2.0);
  EXPECT_EQ(again->FindNamedVariable("b"), nullptr);
  EXPECT_EQ(MapCount(again), 1u);
}

// Past its first small pages the slab carves objects from large pages laid
// over huge pages: every object lies apart from the others and keeps what
// was written into it.
TEST_P(ObjectBaseTest, PlainObjectsFromLargeSlabPagesAreWholeAndApart) {
  constexpr int32_t kCount = 150000;  // more than the small pages hold
  const int32_t id = Variable_IdForName("n");
  std::vector<ZqrObjectBase*> made;
  for (int32_t i = 0; i < kCount; ++i) {
    ZqrObjectBase* o = NewLoose();
    o->SetVariableReal(id, i, RVALUE_FLAG_ALL_PROPERTIES);
    made.push_back(o);
  }
  for (int32_t i = 0; i < kCount; ++i) {
    const RValue* v = made[static_cast<size_t>(i)]->FindOwnVariable(id);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(RValue_AsReal(v), i) << "object " << i;
  }
  std::vector<ZqrObjectBase*> sorted = made;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i) {
    ASSERT_GE(reinterpret_cast<uintptr_t>(sorted[i]) - reinterpret_cast<uintptr_t>(sorted[i - 1]),
              sizeof(ZqrObjectBase));
  }
  GC_Collect(4);
}

TEST_P(ObjectBaseTest, WeakReferenceReadsItsTargetUntilItIsFreed) {
  ZqrObjectBase* target = NewStruct();
  auto* ref = new CWeakRef();
  GlobalContainer_Add(ref);
  Step();
  EXPECT_STREQ(ref->m_className, "WeakRef");
  EXPECT_EQ(ref->m_kind, OBJECT_KIND_WEAKREF);
  ref->SetTarget(target);
  target->AddWeakRef(ref);
  const int32_t refId = Variable_FindId("ref");
  ASSERT_GE(refId, 0);

  Step();
  RValue* read = ref->LookupVariable(refId);
  ASSERT_EQ(RValue_Kind(read), VALUE_OBJECT);
  EXPECT_EQ(read->obj, target);
  ObjectContainer_Remove(target);
  GC_Collect(4);  // the weak reference keeps nothing alive
  EXPECT_EQ(ref->Target(), nullptr);
  EXPECT_EQ(RValue_Kind(ref->LookupVariable(refId)), VALUE_UNDEFINED);
}

TEST_P(ObjectBaseTest, WeakReferenceLeavesItsOldTargetsList) {
  ZqrObjectBase* a = NewStruct();
  ZqrObjectBase* b = NewStruct();
  GlobalContainer_Add(a);
  GlobalContainer_Add(b);
  auto* ref = new CWeakRef();
  ref->SetTarget(a);
  a->AddWeakRef(ref);
  EXPECT_EQ(a->m_weakRefCount, 1u);
  ref->SetTarget(b);
  EXPECT_EQ(a->m_weakRefCount, 0u);
  EXPECT_EQ(a->m_weakRefs, nullptr) << "an emptied list is freed: releasing an object looks only at the count";
  b->AddWeakRef(ref);
  Step();
  GC_Collect(4);
  EXPECT_EQ(b->m_weakRefCount, 1u) << "a weak reference lives as long as its target";
  ObjectContainer_Remove(b);
  GC_Collect(4);
  EXPECT_EQ(a->m_weakRefCount, 0u);
}

TEST_P(ObjectBaseTest, CallableValues) {
  ObjectBase_Hooks.builtinCount = [] { return 10; };
  ObjectBase_Hooks.scriptExists = [](int32_t index) { return index >= 0 && index < 3; };
  auto* method = new CScriptRef(0);
  Keep(method);
  ZqrObjectBase* s = NewStruct();
  Step();
  struct Case {
    RValue value;
    bool callable;
  };
  RValue v;
  std::vector<Case> cases;
  cases.push_back({*RValue_InitObject(&v, method), true});
  cases.push_back({*RValue_InitObject(&v, s), false});
  cases.push_back({*RValue_InitReal(&v, 0.0), true});
  cases.push_back({*RValue_InitReal(&v, 9.9), true});
  cases.push_back({*RValue_InitReal(&v, 10.0), false});
  cases.push_back({*RValue_InitReal(&v, -1.0), false});
  cases.push_back({*RValue_InitReal(&v, 100002.0), true});
  cases.push_back({*RValue_InitReal(&v, 100003.0), false});
  cases.push_back({*RValue_InitInt32(&v, 5), true});
  cases.push_back({*RValue_InitInt64(&v, 100000), true});
  cases.push_back({*RValue_InitBool(&v, 1), true});
  cases.push_back({*RValue_InitRef(&v, REFTYPE_SCRIPT, 100001), true});
  cases.push_back({*RValue_InitRef(&v, REFTYPE_INSTANCE, 100001), false});
  cases.push_back({*RValue_InitUndefined(&v), false});
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].value.flags = 0;
    EXPECT_EQ(RValue_IsCallable(&cases[i].value), cases[i].callable) << "case " << i;
  }
}

TEST_P(ObjectBaseTest, NativeClassSharesOnePrototypeWithPropertyObjects) {
  static const NativePropertyEntry table[] = {
      {"width", nullptr, nullptr},
      {"height", nullptr, nullptr},
  };
  ZqrObjectBase* holder = nullptr;
  ZqrObjectBase* a = NewStruct();
  ZqrObjectBase* b = NewStruct();
  a->SetupNativeClass(&holder, "Panel", "PanelPrototype", table, 2);
  Step();
  ASSERT_NE(holder, nullptr);
  b->SetupNativeClass(&holder, "Panel", "PanelPrototype", table, 2);
  EXPECT_EQ(a->m_prototype, holder);
  EXPECT_EQ(b->m_prototype, holder);
  EXPECT_STREQ(a->m_className, "Panel");
  EXPECT_STREQ(holder->m_className, "PanelPrototype");
  EXPECT_EQ(holder->m_kind, OBJECT_KIND_PROTOTYPE);
  EXPECT_EQ(holder->m_prototype, ObjectPrototype);
  RValue* width = holder->FindNamedVariable("width");
  ASSERT_NE(width, nullptr);
  ASSERT_EQ(RValue_Kind(width), VALUE_OBJECT);
  EXPECT_EQ(width->obj->m_kind, OBJECT_KIND_PROPERTY);
  EXPECT_TRUE(GlobalObjectContainer->Contains(holder));
  GC_Collect(4);
  EXPECT_EQ(holder->FindNamedVariable("height")->obj->m_kind, OBJECT_KIND_PROPERTY) << "prototype kept alive";

  // A holder left over from freed globals may point at memory another live
  // object took since: a plain struct, or another class's prototype.
  ZqrObjectBase* otherHolder = nullptr;
  a->SetupNativeClass(&otherHolder, "Knob", "KnobPrototype", nullptr, 0);
  ZqrObjectBase* plain = NewStruct();
  GlobalContainer_Add(plain);
  for (ZqrObjectBase* stale : {plain, otherHolder}) {
    holder = stale;
    b->SetupNativeClass(&holder, "Panel", "PanelPrototype", table, 2);
    EXPECT_NE(holder, stale);
    EXPECT_STREQ(holder->m_className, "PanelPrototype");
    EXPECT_EQ(b->m_prototype, holder);
  }
}

TEST_P(ObjectBaseTest, InvalidIdsRaiseInsteadOfCorruptingTheMap) {
  ZqrObjectBase* s = NewStruct();
  EXPECT_THROW(s->OwnVariable(-1), ZqrQXLException);
  EXPECT_EQ(MapCount(s), 0u);
}

// Members live in the object until a fifth arrives; the map made then
// indexes the inline cells where they are, so no cell ever moves, and every
// member (inline or not) keeps the struct it holds alive.
TEST_P(ObjectBaseTest, InlineMembersKeepTheirCellsWhenTheMapArrives) {
  ZqrObjectBase* s = NewStruct();
  std::vector<int32_t> ids;
  std::vector<RValue*> cells;
  for (int i = 0; i < 10; ++i) {
    ids.push_back(Variable_IdForName(("inline_member_" + std::to_string(i)).c_str()));
    ZqrObjectBase* child = NewLoose();
    child->SetNamedInt("n", i, 7);
    RValue* cell = s->SetNamedObject(("inline_member_" + std::to_string(i)).c_str(), child, 7);
    cells.push_back(cell);
    Step();
    if (i < 4) {
      EXPECT_TRUE(s->IsInlineCell(cell)) << i;
      EXPECT_EQ(s->m_map, nullptr) << i;
    }
  }
  ASSERT_NE(s->m_map, nullptr);
  EXPECT_FALSE(s->IsInlineCell(cells[4]));
  GC_Collect(4);
  EXPECT_EQ(MapCount(s), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(s->FindOwnVariable(ids[i]), cells[i]) << i;
    ASSERT_EQ(RValue_Kind(cells[i]), VALUE_OBJECT);
    EXPECT_EQ(cells[i]->obj->FindNamedVariable("n")->real, i) << "the child survived";
  }
  std::vector<int32_t> walked;
  for (ZqrMemberWalk walk(s); walk.Next();) {
    walked.push_back(walk.Id());
    EXPECT_EQ(s->FindOwnVariable(walk.Id()), walk.Cell());
  }
  std::vector<int32_t> sorted = walked;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int32_t> expected = ids;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected) << "each member once";
}

// Members are marked in overlapping batches of 16: counts around the batch
// size and several batches deep must each leave every child alive.
TEST_P(ObjectBaseTest, EveryMemberOfALargeStructIsMarked) {
  for (int members : {5, 16, 17, 32, 33, 47, 100}) {
    ZqrObjectBase* holder = NewStruct();
    std::vector<ZqrObjectBase*> children;
    for (int i = 0; i < members; ++i) {
      ZqrObjectBase* child = NewLoose();
      child->SetNamedInt("n", i, 7);
      holder->SetNamedObject(("marked_member_" + std::to_string(i)).c_str(), child, 7);
      children.push_back(child);
    }
    GC_RequestCollection();
    GC_Collect(4);
    Step();
    for (int i = 0; i < members; ++i) {
      ASSERT_GE(children[i]->m_gcSlot, 0) << members << " " << i;
      EXPECT_EQ(GC_TableEntry(children[i]->m_gcSlot), children[i]) << members << " " << i;
      EXPECT_EQ(holder->FindNamedVariable(("marked_member_" + std::to_string(i)).c_str())->obj, children[i]);
      EXPECT_EQ(children[i]->FindNamedVariable("n")->real, i);
    }
    ObjectContainer_Remove(holder);
  }
}

// Removing frees the member's cell (inline or not); a later member takes a
// free inline cell again.
TEST_P(ObjectBaseTest, RemovedMembersFreeTheirCells) {
  for (int members : {3, 6}) {
    ZqrObjectBase* s = NewStruct();
    std::vector<int32_t> ids;
    for (int i = 0; i < members; ++i) {
      const std::string name = "removed_member_" + std::to_string(i);
      ids.push_back(Variable_IdForName(name.c_str()));
      s->SetNamedString(name.c_str(), "text", 7);
    }
    Step();
    RValue* firstCell = s->FindOwnVariable(ids[0]);
    EXPECT_TRUE(s->RemoveMember(ids[0]));
    EXPECT_FALSE(s->RemoveMember(ids[0]));
    EXPECT_TRUE(s->RemoveMember(ids.back()));
    Step();
    EXPECT_EQ(MapCount(s), static_cast<uint32_t>(members - 2)) << members;
    EXPECT_EQ(s->FindOwnVariable(ids[0]), nullptr);
    EXPECT_EQ(s->FindOwnVariable(ids.back()), nullptr);
    EXPECT_STREQ(RValue_StringText(s->FindOwnVariable(ids[1])), "text");
    RValue* again = s->OwnVariable(Variable_IdForName("removed_member_new"));
    EXPECT_EQ(again, firstCell) << "the freed inline cell is reused";
    EXPECT_EQ(MapCount(s), static_cast<uint32_t>(members - 1));
  }
}

// Once a map exists a read tries the inline cells first: at every step of
// adding, removing and reusing members, inline ones or not, each id must
// find the cell the map holds for it, and a removed id none.
TEST_P(ObjectBaseTest, InlineCellsAndTheMapAnswerAlike) {
  ZqrObjectBase* s = NewStruct();
  const auto id = [](int n) { return Variable_IdForName(("alike_member_" + std::to_string(n)).c_str()); };
  struct Step_ {
    int member;
    bool add;  // else remove
  };
  // 0-3 go inline, 4-6 to the map; a removed inline cell is taken again by
  // the next new member, which the map must index too.
  const Step_ steps[] = {{0, true},  {1, true}, {2, true},  {3, true},  {4, true},  {5, true}, {6, true},
                         {1, false}, {7, true}, {5, false}, {0, false}, {2, false}, {8, true}, {9, true}};
  std::vector<int> present;
  for (const Step_& step : steps) {
    if (step.add) {
      RValue_InitReal(s->OwnVariable(id(step.member)), step.member);
      present.push_back(step.member);
    } else {
      EXPECT_TRUE(s->RemoveMember(id(step.member))) << step.member;
      std::erase(present, step.member);
    }
    Step();
    for (int n = 0; n < 10; ++n) {
      RValue* cell = s->FindOwnVariable(id(n));
      const bool expected = std::find(present.begin(), present.end(), n) != present.end();
      ASSERT_EQ(cell != nullptr, expected) << "member " << n << " after step on " << step.member;
      if (s->m_map) {
        EXPECT_EQ(cell, s->m_map->Find(static_cast<uint32_t>(id(n)))) << n;
      }
      if (cell) {
        EXPECT_EQ(cell->real, n);
        EXPECT_EQ(s->ReadVariable(id(n)), cell);
        EXPECT_EQ(s->LookupVariable(id(n)), cell);
      }
    }
  }
  ASSERT_NE(s->m_map, nullptr);
  EXPECT_EQ(MapCount(s), present.size());
  EXPECT_TRUE(s->IsInlineCell(s->FindOwnVariable(id(7)))) << "7 took the cell 1 left";
  EXPECT_TRUE(s->IsInlineCell(s->FindOwnVariable(id(8))));
}

// Without a map, members are walked in the order an 8-bucket map of the
// same ids gives (the order small structs always had): ids whose homes
// collide or wrap past the last bucket are the cases that differ from
// insertion order.
TEST_P(ObjectBaseTest, InlineWalkFollowsTheSmallMapsOrder) {
  const std::vector<std::vector<int32_t>> cases = {
      {100000, 100001, 100002, 100003},  // consecutive homes
      {100006, 100007, 100008},          // wrapping past the last bucket
      {100007, 100015, 100023, 100000},  // one home taken by every id
      {100004, 100012, 100005, 100013},  // collisions that displace neighbours
      {100001},
  };
  for (const std::vector<int32_t>& ids : cases) {
    ZqrObjectBase* s = NewStruct();
    OpenHashMap map(HashMapKeys::VariableId, 8);
    for (int32_t id : ids) {
      s->OwnVariable(id);
      IntHashMap_Insert(&map, id, nullptr);
    }
    std::vector<int32_t> expected;
    for (uint32_t b = 0; b < map.Capacity(); ++b) {
      if (map.Bucket(b).hash != 0) expected.push_back(static_cast<int32_t>(map.Bucket(b).key));
    }
    std::vector<int32_t> walked;
    for (ZqrMemberWalk walk(s); walk.Next();) walked.push_back(walk.Id());
    EXPECT_EQ(walked, expected) << ids[0];
  }
}

TEST_P(ObjectBaseTest, PropertyHooksReadBackAsStored) {
  ZqrObjectBase* s = NewStruct();
  ObjectBase_Hooks.getOwnProperty = nullptr;
  s->m_getOwnProperty = nullptr;
  EXPECT_EQ(static_cast<GetOwnPropertyHook>(s->m_getOwnProperty), nullptr);
  const GetOwnPropertyHook a = [](ZqrObjectBase*, RValue* out, const char*) { RValue_InitReal(out, 1); };
  const GetOwnPropertyHook b = [](ZqrObjectBase*, RValue* out, const char*) { RValue_InitReal(out, 2); };
  s->m_getOwnProperty = a;
  ZqrObjectBase* t = NewStruct();
  t->m_getOwnProperty = b;
  EXPECT_EQ(static_cast<GetOwnPropertyHook>(s->m_getOwnProperty), a);
  EXPECT_EQ(static_cast<GetOwnPropertyHook>(t->m_getOwnProperty), b);
  RValue out;
  t->m_getOwnProperty(t, &out, "x");
  EXPECT_EQ(out.real, 2.0);
  s->m_getOwnProperty = b;
  EXPECT_EQ(static_cast<GetOwnPropertyHook>(s->m_getOwnProperty), b);
}

// A workload of struct and array writes, as compiled code does them, with a
// collection (cycling through the generations, validated against a full
// trace) at every step. A missing barrier or owner-stack push shows up as a
// validation failure or a freed object that is still read.
TEST_P(ObjectBaseTest, TortureEveryStepOfAStructWorkload) {
  GC_SetTorture(true);
  ZqrObjectBase* root = NewLoose();
  root->SetNamedInt("tag", -1, 7);
  GlobalStruct->SetNamedObject("root", root, RVALUE_FLAG_ALL_PROPERTIES);
  GC_SafePoint();
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  std::vector<ZqrObjectBase*> live{root};
  for (int step = 0; step < 400; ++step) {
    // Each step stores into a reachable struct: a new struct, an existing
    // one, an array holding a new struct, a number, or undefined.
    ZqrObjectBase* into = live[next() % live.size()];
    const char* name = names[next() % 6];
    RValue value;
    value.flags = 0;
    switch (next() % 5) {
      case 0: {
        ZqrObjectBase* fresh = NewLoose();
        fresh->SetNamedInt("tag", step, 7);
        RValue_InitObject(&value, fresh);
        into->SetNamedValue(name, &value, 7);
        break;
      }
      case 1: RValue_InitObject(&value, live[next() % live.size()]); into->SetNamedValue(name, &value, 7); break;
      case 2: {
        ZqrObjectBase* fresh = NewLoose();
        fresh->SetNamedInt("tag", step, 7);
        RValue item;
        RValue_InitObject(&item, fresh);
        item.flags = 0;
        RValue array;
        RValue_InitUndefined(&array);
        array.flags = 0;
        GCOwnerStack_Push(into);
        RValue_ArrayAssign(&array, &item, nullptr, 1);
        GCOwnerStack_PopOne();
        into->SetNamedValue(name, &array, 7);
        RValue_Free(&array);
        break;
      }
      case 3: RValue_InitReal(&value, step); into->SetNamedValue(name, &value, 7); break;
      default: RValue_InitUndefined(&value); into->SetNamedValue(name, &value, 7); break;
    }
    GC_SafePoint();
    // Rebuild the set of reachable structs from the root and check every
    // struct still carries its tag (a freed, reused struct would not).
    live.assign(1, root);
    for (size_t i = 0; i < live.size() && live.size() < 64; ++i) {
      for (const char* n : names) {
        RValue* cell = live[i]->FindNamedVariable(n);
        if (!cell) continue;
        ZqrObjectBase* child = nullptr;
        if (RValue_Kind(cell) == VALUE_OBJECT) child = cell->obj;
        if (RValue_Kind(cell) == VALUE_ARRAY && cell->arr->length > 1) child = cell->arr->items[1].obj;
        if (!child || child->m_kind != OBJECT_KIND_STRUCT) continue;
        ASSERT_GE(child->m_gcSlot, 0) << "step " << step << ": reachable struct was freed";
        ASSERT_NE(child->FindNamedVariable("tag"), nullptr) << "step " << step;
        bool seen = false;
        for (ZqrObjectBase* l : live) seen = seen || l == child;
        if (!seen) live.push_back(child);
      }
    }
    ASSERT_EQ(GC_ValidationFailures(), failuresBefore_) << "step " << step;
  }
  GC_SetTorture(false);
}

INSTANTIATE_TEST_SUITE_P(Collector, ObjectBaseTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Torture" : "Plain"; });

}  // namespace

}  // namespace object_base_test
