// Event maps: inheritance from ancestors, widening of collision events to
// descendants, table order, the open-addressing maps and the per-event lists.
#include "tests/object/object_fixture.h"

namespace object_events_test {

namespace {

using ObjectEventsTest = ObjectWorldTest;

TEST_F(ObjectEventsTest, NearestAncestorWinsAndOwnerIsTheDefiner) {
  // A <- B <- C; Step only on A; Create on A and B.
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(3, 0, 0), Ev(0, 0, 1)}), Obj("B", 0, {Ev(0, 0, 2)}), Obj("C", 1)}));
  const CObjectType* c = Object_Get(2);
  EXPECT_EQ(Object_FindEvent(c, 3, 0), Object_FindEvent(Object_Get(0), 3, 0));
  EXPECT_EQ(Object_FindEvent(c, 3, 0)->m_owner, 0);
  EXPECT_EQ(Object_FindEvent(c, 0, 0)->m_owner, 1);
  EXPECT_EQ(Object_FindEvent(Object_Get(1), 0, 0)->m_owner, 1);

  // C runs A's Step with the event object A, so event_inherited climbs from A.
  int32_t seenObject = -2;
  int runs = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) {
    ++runs;
    seenObject = Event_Current.object;
  };
  CInstance* inst = Spawn(2);
  HandleStep(0);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seenObject, 0);
  EXPECT_EQ(inst->m_objectIndex, 2);
}

TEST_F(ObjectEventsTest, CollisionEventsWidenToDescendants) {
  // P (0) collides with X (1); X has children Y (2) and Z (3); Z has child W (4);
  // P defines its own event for Y; Q (5) is a child of P.
  ASSERT_TRUE(
      Load({Obj("P", -1, {Ev(4, 1, 0), Ev(4, 2, 1)}), Obj("X"), Obj("Y", 1), Obj("Z", 1), Obj("W", 3), Obj("Q", 0)}));
  const CObjectType* p = Object_Get(0);
  const CEvent* withX = Object_FindEvent(p, 4, 1);
  EXPECT_EQ(Object_FindEvent(p, 4, 2)->m_code->m_codeIndex, 1);  // its own stays
  EXPECT_EQ(Object_FindEvent(p, 4, 3), withX);
  EXPECT_EQ(Object_FindEvent(p, 4, 4), withX);
  const CObjectType* q = Object_Get(5);
  for (int32_t other : {1, 2, 3, 4}) EXPECT_TRUE(Object_HasEvent(q, 4, other)) << other;
  EXPECT_FALSE(Object_HasEvent(Object_Get(1), 4, 0));
  // The pass flags both sides of every collision event.
  EXPECT_TRUE(Object_Get(0)->m_flags & OBJECT_COLLISION_EVENTS);
  EXPECT_TRUE(Object_Get(4)->m_flags & OBJECT_COLLISION_EVENTS);
  EXPECT_TRUE(CollisionPairs_Contains(0, 4));
  EXPECT_TRUE(CollisionPairs_Contains(5, 1));
  EXPECT_FALSE(CollisionPairs_Contains(1, 2));
}

TEST_F(ObjectEventsTest, TableOrderIsBucketOrder) {
  // Records inserted in index order: 600 & 511 == 88, so 600 follows 88.
  for (int32_t index : {88, 89, 600}) {
    auto* o = new CObjectType(index);
    ASSERT_TRUE(Object_Insert(o));
  }
  auto* duplicate = new CObjectType(88);
  EXPECT_FALSE(Object_Insert(duplicate));
  delete duplicate;
  std::vector<int32_t> order;
  Object_ForEach([](CObjectType* o, void* user) { static_cast<std::vector<int32_t>*>(user)->push_back(o->m_index); },
                 &order);
  EXPECT_EQ(order, (std::vector<int32_t>{88, 600, 89}));
}

TEST_F(ObjectEventsTest, RobinHoodMapFindsEveryKeyAndReplaces) {
  EventMap map(8);
  std::vector<CEvent> events;
  events.reserve(600);
  for (int32_t i = 0; i < 600; ++i) events.emplace_back(nullptr, i);
  for (int32_t i = 0; i < 600; ++i) map.Insert(Event_Key(i % 15, i), &events[size_t(i)]);
  EXPECT_EQ(map.Count(), 600u);
  EXPECT_LE(double(map.Count()), 0.6 * map.Capacity());
  for (int32_t i = 0; i < 600; ++i) ASSERT_EQ(map.Find(Event_Key(i % 15, i)), &events[size_t(i)]) << i;
  EXPECT_EQ(map.Find(Event_Key(3, 1000)), nullptr);
  map.Insert(Event_Key(7, 7), &events[0]);
  EXPECT_EQ(map.Count(), 600u);
  EXPECT_EQ(map.Find(Event_Key(7, 7)), &events[0]);
}

TEST_F(ObjectEventsTest, EventListsFollowTheirRules) {
  // Alarms are listed with or without code; other types only with code.
  ASSERT_TRUE(
      Load({Obj("A", -1, {Ev(2, 3, -1), Ev(3, 0, -1), Ev(8, 64, 0)}), Obj("B", 0, {Ev(3, 0, 1)}), Obj("C", 0)}));
  EXPECT_EQ(*ObjectLists_Get(2, 3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(*ObjectLists_Get(3, 0), (std::vector<int32_t>{1}));
  EXPECT_EQ(*ObjectLists_Get(8, 64), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(ObjectLists_Get(4, 0)->empty());
}

TEST_F(ObjectEventsTest, AncestorsAndQueryMarks) {
  ASSERT_TRUE(Load({Obj("A"), Obj("B", 0), Obj("C", 1), Obj("D")}));
  EXPECT_TRUE(Object_Get(2)->HasAncestor(0));
  EXPECT_FALSE(Object_Get(2)->HasAncestor(2));
  EXPECT_FALSE(Object_Get(0)->HasAncestor(-1));
  Object_Get(0)->MarkQueried();
  EXPECT_TRUE(Object_Get(2)->m_flags & OBJECT_QUERIED);
  EXPECT_FALSE(Object_Get(3)->m_flags & OBJECT_QUERIED);
  // Instances enter the all-instances lists up the chain.
  CInstance* c = Spawn(2);
  EXPECT_EQ(Object_Get(0)->m_allInstances.count, 1);
  EXPECT_EQ(Object_Get(0)->m_ownInstances.count, 0);
  EXPECT_EQ(Object_Get(2)->m_ownInstances.head->instance, c);
}

}  // namespace

}  // namespace object_events_test
