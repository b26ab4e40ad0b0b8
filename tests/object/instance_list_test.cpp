// Object instance lists: removal finds the node through the index, so these
// pin that the order scripts observe is the append order of the survivors,
// that removal takes an instance's first node and that a cleared list
// leaves nothing behind in the index.
#include <algorithm>
#include <random>

#include "engine/object/InstanceIterator.h"
#include "tests/object/object_fixture.h"

namespace instance_list_test {

namespace {

// The lists never read an instance, so distinct addresses stand in for them.
CInstance* FakeInstance(int k) {
  static char storage[64];
  return reinterpret_cast<CInstance*>(&storage[k]);
}

std::vector<CInstance*> Contents(const ObjectInstanceList& list) {
  std::vector<CInstance*> out;
  for (const ObjectInstanceNode* n = list.head; n; n = n->next) out.push_back(n->instance);
  return out;
}

// The walked contents backwards, to catch a broken previous link.
std::vector<CInstance*> ContentsBackwards(const ObjectInstanceList& list) {
  std::vector<CInstance*> out;
  for (const ObjectInstanceNode* n = list.tail; n; n = n->previous) out.insert(out.begin(), n->instance);
  return out;
}

TEST(ObjectInstanceListTest, RemovalKeepsTheOrderOfTheRest) {
  struct Case {
    const char* name;
    std::vector<int> appends;
    std::vector<int> removals;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"head", {0, 1, 2, 3}, {0}, {1, 2, 3}},
      {"tail", {0, 1, 2, 3}, {3}, {0, 1, 2}},
      {"middle", {0, 1, 2, 3}, {2, 1}, {0, 3}},
      {"all", {0, 1, 2}, {1, 0, 2}, {}},
      {"duplicate: the first node goes", {0, 1, 0, 2}, {0}, {1, 0, 2}},
      {"duplicate twice", {0, 1, 0, 2, 0}, {0, 0}, {1, 2, 0}},
      {"absent", {0, 1}, {5}, {0, 1}},
  };
  for (const Case& c : cases) {
    ObjectInstanceList list;
    for (int k : c.appends) ObjectInstanceList_Append(&list, FakeInstance(k));
    for (int k : c.removals) {
      const bool listed = std::count(c.appends.begin(), c.appends.end(), k) > 0;
      EXPECT_EQ(ObjectInstanceList_Remove(&list, FakeInstance(k)), listed) << c.name;
    }
    std::vector<CInstance*> expected;
    for (int k : c.expected) expected.push_back(FakeInstance(k));
    EXPECT_EQ(Contents(list), expected) << c.name;
    EXPECT_EQ(ContentsBackwards(list), expected) << c.name;
    EXPECT_EQ(list.count, int32_t(expected.size())) << c.name;
    ObjectInstanceList_Clear(&list);
  }
}

TEST(ObjectInstanceListTest, ManyListsSharingInstancesMatchAModel) {
  // Several lists share the instances (as an object's list and its
  // ancestors' lists do); enough operations to grow the index and to
  // shift entries back over holes.
  constexpr int kLists = 4;
  constexpr int kInstances = 40;
  ObjectInstanceList lists[kLists];
  std::vector<CInstance*> model[kLists];
  std::mt19937 random(1234);
  for (int step = 0; step < 20000; ++step) {
    const int l = int(random() % kLists);
    CInstance* instance = FakeInstance(int(random() % kInstances));
    if (random() % 2 == 0) {
      ObjectInstanceList_Append(&lists[l], instance);
      model[l].push_back(instance);
    } else {
      auto first = std::find(model[l].begin(), model[l].end(), instance);
      const bool listed = first != model[l].end();
      if (listed) model[l].erase(first);
      ASSERT_EQ(ObjectInstanceList_Remove(&lists[l], instance), listed) << step;
    }
    if (step % 1000 == 999) {
      for (int k = 0; k < kLists; ++k) ASSERT_EQ(Contents(lists[k]), model[k]) << step;
    }
  }
  for (int k = 0; k < kLists; ++k) {
    EXPECT_EQ(ContentsBackwards(lists[k]), model[k]);
    EXPECT_EQ(lists[k].count, int32_t(model[k].size()));
    ObjectInstanceList_Clear(&lists[k]);
  }
}

TEST(ObjectInstanceListTest, ClearedListForgetsItsNodes) {
  ObjectInstanceList cleared, other;
  for (int k : {0, 1, 0}) ObjectInstanceList_Append(&cleared, FakeInstance(k));
  ObjectInstanceList_Append(&other, FakeInstance(0));
  ObjectInstanceList_Clear(&cleared);
  EXPECT_EQ(cleared.head, nullptr);
  EXPECT_EQ(cleared.count, 0);
  EXPECT_FALSE(ObjectInstanceList_Remove(&cleared, FakeInstance(0)));
  EXPECT_FALSE(ObjectInstanceList_Remove(&cleared, FakeInstance(1)));
  // The other list's node of the same instance is untouched.
  EXPECT_TRUE(ObjectInstanceList_Remove(&other, FakeInstance(0)));
  // Appended again, the instance is found again.
  ObjectInstanceList_Append(&cleared, FakeInstance(1));
  EXPECT_TRUE(ObjectInstanceList_Remove(&cleared, FakeInstance(1)));
  EXPECT_EQ(cleared.count, 0);
}

using InstanceListOrderTest = ObjectWorldTest;

// What a with over the object visits, in order.
std::vector<CInstance*> Visited(int32_t target) {
  std::vector<CInstance*> out;
  InstanceIterator it;
  InstanceIterator_Init(&it, target, nullptr, nullptr, false);
  for (CInstance* i; (i = InstanceIterator_Get(&it)) != nullptr; InstanceIterator_Advance(&it)) out.push_back(i);
  return out;
}

TEST_F(InstanceListOrderTest, WithOrderAfterRemovalsIsCreationOrder) {
  // A <- B: A's list holds both objects' instances in creation order.
  ASSERT_TRUE(Load({Obj("A"), Obj("B", 0)}));
  CInstance* a1 = Spawn(0);
  CInstance* b1 = Spawn(1);
  CInstance* a2 = Spawn(0);
  CInstance* b2 = Spawn(1);
  CInstance* a3 = Spawn(0);
  Object_RemoveInstance(b1->m_object, b1);
  Object_RemoveInstance(a1->m_object, a1);
  EXPECT_EQ(Visited(0), (std::vector<CInstance*>{a2, b2, a3}));
  EXPECT_EQ(Visited(1), (std::vector<CInstance*>{b2}));
  // Leaving and rejoining (as a carried instance does) moves it to the end.
  Object_RemoveInstance(a2->m_object, a2);
  Object_AddInstance(a2->m_object, a2);
  Object_AddInstance(b1->m_object, b1);
  EXPECT_EQ(Visited(0), (std::vector<CInstance*>{b2, a3, a2, b1}));
  EXPECT_EQ(Visited(1), (std::vector<CInstance*>{b2, b1}));
  EXPECT_EQ(Contents(Object_Get(0)->m_ownInstances), (std::vector<CInstance*>{a3, a2}));
  Object_AddInstance(a1->m_object, a1);  // back in the lists, so teardown frees it like the rest
}

}  // namespace

}  // namespace instance_list_test
