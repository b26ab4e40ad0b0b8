// The R-tree, tree membership of instances, and the collision pass.
#include <random>

#include "tests/object/collision_fixture.h"

namespace collision_tree_test {

namespace {

// The addresses are made up and must never be dereferenced. Numbers from 1 up give distinct
// non-null pointers, and dividing the address by 16 gives the number back.
CInstance* Fake(uintptr_t n) { return reinterpret_cast<CInstance*>(n * 16); }

// Returning true keeps the search going. A false would end the walk at that hit, as the last test
// in this namespace pins for segments.
bool Collect(CInstance* in, void* out) {
  static_cast<std::vector<CInstance*>*>(out)->push_back(in);
  return true;
}

std::vector<CInstance*> Find(RTree& tree, float x0, float y0, float x1, float y1) {
  std::vector<CInstance*> out;
  const float lo[2] = {x0, y0}, hi[2] = {x1, y1};
  tree.Search(lo, hi, &Collect, &out);
  return out;
}

// The map is the model: each step changes the tree and the map alike, then compares them. The
// fixed seed replays the same run, so a reported step number can be reached again.
TEST(RTreeTest, RandomInsertMoveRemoveKeepsEveryInvariant) {
  RTree tree(16);
  std::mt19937 rng(57);
  std::uniform_real_distribution<float> pos(0.0f, 1000.0f), size(0.0f, 40.0f);
  std::map<uintptr_t, RTreeRect> live;
  uintptr_t next = 1;
  for (int step = 0; step < 3000; ++step) {
    // 0 inserts, 1 moves and 2 removes. An empty model forces an insert, since there is nothing to
    // pick and the modulo by its size below would divide by zero.
    const int action = live.empty() ? 0 : int(rng() % 3);
    if (action == 0) {
      const float x = pos(rng), y = pos(rng);
      RTreeRect r{{x, y}, {x + size(rng), y + size(rng)}};
      tree.InsertData(r.min, r.max, Fake(next));
      live[next++] = r;
    } else {
      auto it = live.begin();
      std::advance(it, long(rng() % live.size()));
      // RemoveRect answers false when it found and removed the entry, and true when it did not. It
      // gets the box the entry was inserted with, so a move has to take the old entry out before
      // the model's box is overwritten.
      ASSERT_FALSE(tree.RemoveRect(it->second, Fake(it->first), &tree.m_root)) << "step " << step;
      if (action == 1) {
        const float x = pos(rng), y = pos(rng);
        it->second = RTreeRect{{x, y}, {x + size(rng), y + size(rng)}};
        tree.InsertData(it->second.min, it->second.max, Fake(it->first));
      } else {
        live.erase(it);
      }
    }
    std::string why;
    ASSERT_TRUE(tree.Validate(&why)) << "step " << step << ": " << why;
    ASSERT_EQ(tree.Count(), int32_t(live.size())) << "step " << step;
  }
  for (const auto& [n, r] : live) {
    // Boxes overlap freely, so the search may return neighbours too. Only the entry's own number
    // of hits is fixed: one, neither lost nor doubled by the moves.
    const std::vector<CInstance*> hits = Find(tree, r.min[0], r.min[1], r.max[0], r.max[1]);
    ASSERT_EQ(std::count(hits.begin(), hits.end(), Fake(n)), 1);
  }
  // At most 3000 inserts hand out numbers, so 99999 was never in the tree.
  EXPECT_TRUE(tree.RemoveRect(RTreeRect{{0, 0}, {1, 1}}, Fake(99999), &tree.m_root)) << "not there";
}

TEST(RTreeTest, SeventhBranchSplitsByLargestWaste) {
  RTree tree(8);
  // Two far-apart corners (the seeds) and five small boxes near the first.
  const RTreeRect rects[7] = {{{0, 0}, {1, 1}}, {{2, 0}, {3, 1}}, {{4, 0}, {5, 1}},        {{0, 2}, {1, 3}},
                              {{2, 2}, {3, 3}}, {{4, 2}, {5, 3}}, {{100, 100}, {101, 101}}};
  // Six boxes fit in the root leaf. The seventh splits it, leaving a level 1 root over two leaves.
  for (uintptr_t i = 0; i < 7; ++i) tree.InsertData(rects[i].min, rects[i].max, Fake(i + 1));
  ASSERT_EQ(tree.m_root->level, 1);
  ASSERT_EQ(tree.m_root->count, 2);
  const RTree::Node* first = tree.m_root->branches[0].child;
  const RTree::Node* second = tree.m_root->branches[1].child;
  // Seven branches with a minimum of two a node leave at most five for the other, hence the two
  // bounds.
  for (const RTree::Node* n : {first, second}) {
    EXPECT_GE(n->count, 2);
    EXPECT_LE(n->count, 5);
  }
  auto holds = [](const RTree::Node* n, CInstance* in) {
    for (int32_t i = 0; i < n->count; ++i) {
      if (n->branches[i].data == in) return true;
    }
    return false;
  };
  // Unequal answers mean that the first leaf holds exactly one of the two corner boxes, whichever
  // leaf that is. The test does not depend on the order of the halves.
  EXPECT_NE(holds(first, Fake(7)), holds(first, Fake(1))) << "the seeds part";
  ASSERT_EQ((holds(first, Fake(7)) ? first : second)->count, 2) << "the far seed takes the minimum fill";
  // Removing down to one branch in a leaf sends it back through insertion.
  std::string why;
  const RTree::Node* far = holds(first, Fake(7)) ? first : second;
  for (int32_t i = far->count - 1; i >= 0; --i) {
    CInstance* in = far->branches[i].data;
    if (in == Fake(7)) continue;
    // Turns the pointer back into its number. Numbers start at 1 and rects at 0, so box n sits at
    // n - 1, and removal needs that box.
    const uintptr_t n = reinterpret_cast<uintptr_t>(in) / 16;
    ASSERT_FALSE(tree.RemoveRect(rects[n - 1], in, &tree.m_root));
    ASSERT_TRUE(tree.Validate(&why)) << why;
  }
  // Seven boxes less the one near box that shared the far leaf. Six fit in a single leaf again, so
  // the tree shrinks back to level 0.
  EXPECT_EQ(tree.Count(), 6);
  EXPECT_EQ(tree.m_root->level, 0) << "the root with one branch left gave way to its child";
  EXPECT_EQ(Find(tree, 100, 100, 101, 101), std::vector<CInstance*>{Fake(7)});
}

TEST(RTreeTest, SegmentMeetsRectangle) {
  const RTreeRect r{{10, 10}, {20, 20}};
  // A segment is a start and an offset, not two end points: {0, 25, 8, -2} runs from (0, 25) to
  // (8, 23) and stops short of the left edge at 10.
  struct Case {
    RTreeSegment s;
    bool meets;
  } cases[] = {
      {{0, 15, 30, 0}, true},   {{0, 0, 5, 0}, false},     {{21.5f, 15, 5, 0}, false}, {{0, 0, 30, 30}, true},
      {{0, 30, 30, -30}, true}, {{0, 0, 9, 9}, false},     {{15, 0, 0, 9}, false},     {{15, 0, 0, 10}, true},
      {{0, 25, 8, -2}, false},  {{20.5f, 10, 1, 0}, true},
  };
  // The cases also pin the edges. Going down from y 0, a length of 10 just touches the top and
  // counts, while 9 does not. On the right a start at 20.5 still meets the box although its edge
  // is 20, and 21.5 no longer does.
  for (const Case& c : cases) {
    EXPECT_EQ(Collision_SegmentMeetsRect(c.s, r), c.meets)
        << c.s.x0 << "," << c.s.y0 << " +" << c.s.dx << "," << c.s.dy;
  }
}

// ---- membership and the pass -------------------------------------------------------------

class CollisionPassTest : public CollisionWorldTest {
 protected:
  // Every object made here uses sprite 0, so a test fills g_sprites[0] before it loads and spawns.
  DataFileObjectDesc O(const std::string& name, bool solid, std::vector<DataFileObjectEventDesc> events = {}) {
    DataFileObjectDesc d = Obj(name, -1, std::move(events));
    d.solid = solid;
    d.sprite = 0;
    return d;
  }
  // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on.
  void Validate() {
    std::string why;
    ASSERT_TRUE(Collision_Validate(&why)) << why;
  }
};

TEST_F(CollisionPassTest, TrackingFollowsEventsQueriesAndSolidity) {
  g_sprites[0] = Sprite(10, 10);
  // Ev(4, 3, 0) is a collision event against object 3 that runs handler 0. obj_b has no event of
  // its own and is not solid, so only being named there can bring it into the tree.
  ASSERT_TRUE(Load({O("obj_plain", false), O("obj_solid", true), O("obj_a", false, {Ev(4, 3, 0)}), O("obj_b", false)}));
  CInstance* plain = Spawn(0, 0, 0);
  CInstance* solid = Spawn(1, 0, 0);
  CInstance* a = Spawn(2, 0, 0);
  CInstance* b = Spawn(3, 0, 0);
  Collision_FlushMoved();
  EXPECT_FALSE(plain->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  EXPECT_TRUE(solid->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  EXPECT_TRUE(a->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  EXPECT_TRUE(b->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) << "named by a collision event";
  Validate();

  // The flag alone moves nothing that already exists. The rebuild applies it to the living
  // instances, and passing false keeps the flag.
  Object_Get(0)->m_flags |= OBJECT_QUERIED;
  Collision_RebuildTrees(false);
  Collision_FlushMoved();
  EXPECT_TRUE(plain->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  Validate();
  // Passing true clears the queried flags first, so obj_plain has no reason left to be tracked and
  // drops out again.
  Collision_RebuildTrees(true);
  EXPECT_FALSE(Object_Get(0)->m_flags & OBJECT_QUERIED);
  EXPECT_FALSE(plain->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  Validate();
}

TEST_F(CollisionPassTest, OverlappingPairRaisesBothEventsEveryStep) {
  g_sprites[0] = Sprite(10, 10);
  ASSERT_TRUE(Load({O("obj_a", false, {Ev(4, 1, 0)}), O("obj_b", false, {Ev(4, 0, 1)}), O("obj_c", false)}));
  CInstance* a = Spawn(0, 0, 0);
  CInstance* b = Spawn(1, 5, 5);
  // Overlaps both others, but has no collision event and is named by none, so it must add nothing
  // to the log.
  Spawn(2, 5, 5);
  g_handlers[0] = [&](CInstance* self, CInstance* other) {
    EXPECT_EQ(self, a);
    EXPECT_EQ(other, b);
    Log("a");
  };
  g_handlers[1] = [&](CInstance* self, CInstance* other) {
    EXPECT_EQ(self, b);
    EXPECT_EQ(other, a);
    Log("b");
  };
  // Nothing moves between the steps, yet the overlap of 0..10 with 5..15 must raise its events
  // again in each: three steps with two events make six entries.
  for (int step = 0; step < 3; ++step) {
    HandleCollision();
    Validate();
  }
  ASSERT_EQ(log_.size(), 6u) << "each pair looked at once a step";
  // Whichever instance the pass meets first is the first of the pair.
  for (size_t i = 0; i < log_.size(); i += 2) EXPECT_NE(log_[i], log_[i + 1]);

  // Apart: no more events.
  b->SetPosition(50, 50);
  log_.clear();
  HandleCollision();
  EXPECT_TRUE(log_.empty());
}

TEST_F(CollisionPassTest, FirstOfThePairGetsItsEventFirst) {
  g_sprites[0] = Sprite(10, 10);
  ASSERT_TRUE(Load({O("obj_a", false, {Ev(4, 1, 0)}), O("obj_b", false, {Ev(4, 0, 1)})}));
  // Spawned in the reverse of object order, so the expected "a", "b" can come only from the list
  // and not from object indices or age.
  CInstance* b = Spawn(1, 5, 5);
  CInstance* a = Spawn(0, 0, 0);  // last linked: the front of the collision list
  (void)b;
  g_handlers[0] = [&](CInstance*, CInstance*) { Log("a"); };
  g_handlers[1] = [&](CInstance*, CInstance*) { Log("b"); };
  HandleCollision();
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(Collision_OnCollisionList(a));
  EXPECT_TRUE(Collision_OnCollisionList(b)) << "the second is queued for the next step";
}

TEST_F(CollisionPassTest, SolidPairGoesBackBeforeTheEvents) {
  g_sprites[0] = Sprite(10, 10);
  for (bool integer : {false, true}) {
    SCOPED_TRACE(integer);
    SetIntegerMode(integer);
    ASSERT_TRUE(Load({O("obj_a", true, {Ev(4, 1, 0)}), O("obj_b", false)}));
    CInstance* a = Spawn(0, 0, 0);
    CInstance* b = Spawn(1, 30, 0);
    a->m_hspeed = 28;  // pushes back into b in the integer mode
    // The pair is still apart here, with boxes from 0 and from 30, each about 10 wide. These are
    // the positions both must return to later.
    HandleCollision();
    // Boxes from 25 and from 29 overlap. Only a is solid, but both go back, to 0 and 30, before
    // the handler runs. In the integer mode a then advances by 28, meets b at 30 again and returns
    // to 0 once more.
    a->SetPosition(25, 0);
    b->SetPosition(29, 0);
    int calls = 0;
    g_handlers[0] = [&](CInstance* self, CInstance*) {
      ++calls;
      EXPECT_EQ(self->m_x, 0.0f) << "back at its previous position";
      EXPECT_EQ(b->m_x, 30.0f);
    };
    HandleCollision();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a->m_x, 0.0f) << "in the integer mode: moved on by hspeed, met again, went back";
    EXPECT_EQ(b->m_x, 30.0f);
    Validate();
    // The second round loads its objects afresh, so the first world must be gone: instances first,
    // then the trees and lists that refer to them, and the object table last.
    room_.FreeAll();
    Collision_ResetTrees();
    ObjectLists_Free();
    Object_FreeAll();
    Object_InitTable();
  }
}

TEST_F(CollisionPassTest, DifferentTreesNeverMeet) {
  g_sprites[0] = Sprite(10, 10);
  ASSERT_TRUE(Load({O("obj_a", false, {Ev(4, 1, 0)}), O("obj_b", false)}));
  Spawn(0, 0, 0);
  CInstance* b = Spawn(1, 5, 5);
  b->m_instanceFlags |= INSTANCE_ON_OTHER_LAYER;
  // The layer flag was set after the spawn. The rebuild sorts b into tree 1 while a stays in tree
  // 0, so the overlap at (5, 5) goes unseen.
  Collision_RebuildTrees(false);
  int calls = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) { ++calls; };
  HandleCollision();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Collision_GetTree(1)->Count(), 1);
  // Its entry is found in the tree it went into even after a layer change.
  b->m_instanceFlags &= ~INSTANCE_ON_OTHER_LAYER;
  b->RemoveFromCollisionTree();
  EXPECT_EQ(Collision_GetTree(1)->Count(), 0);
  Validate();
}

TEST_F(CollisionPassTest, StaleBoxRemovalAndBulkRemovalWithFreedTrees) {
  g_sprites[0] = Sprite(10, 10);
  ASSERT_TRUE(Load({O("obj_wall", true)}));
  std::vector<CInstance*> walls;
  // Fifteen rows of twenty walls, 12 apart and 10 wide, so no two overlap.
  for (int i = 0; i < 300; ++i) walls.push_back(Spawn(0, float(i % 20) * 12, float(i / 20) * 12));
  Collision_FlushMoved();
  Validate();
  // The box changes without the entry following it; removal still finds it.
  walls[7]->m_bbox[0] = 5000;
  walls[7]->m_bbox[2] = 5010;
  // Wall 7 was entered at x 84. A search with its present box at 5000 would not reach that entry,
  // so removal cannot rely on the current box alone.
  walls[7]->RemoveFromCollisionTree();
  EXPECT_EQ(Collision_GetTree(0)->Count(), 299);

  // The room removes more than 250 at once: trees first, then a rebuild.
  Collision_FreeTrees();
  // Wall 7 is among the first 260, so its earlier removal does not change the result: 300 less 260
  // leaves 40.
  for (int i = 0; i < 260; ++i) walls[size_t(i)]->m_instanceFlags |= INSTANCE_DESTROYED;
  room_.RemoveMarked();
  Collision_RebuildTrees(false);
  Collision_FlushMoved();
  EXPECT_EQ(Collision_GetTree(0)->Count(), 40);
  Validate();
}

}  // namespace

namespace {

TEST_F(CollisionPassTest, RollbackFindsManagedPairsWithoutTheTrees) {
  g_sprites[0] = Sprite(10, 10);
  DataFileObjectDesc a = O("obj_a", false, {Ev(4, 1, 0)});
  DataFileObjectDesc b = O("obj_b", false);
  a.managed = true;
  b.managed = true;
  ASSERT_TRUE(Load({a, b}));
  // The hook is global, so the old one is kept and put back at the end. The checks in between are
  // EXPECTs, which do not return early and skip that.
  const auto saved = Object_Hooks.rollbackActive;
  Object_Hooks.rollbackActive = [] { return true; };
  CInstance* ia = Spawn(0, 0, 0);
  CInstance* ib = Spawn(1, 5, 5);
  // With rollback active the rebuild leaves managed instances out of the trees, although obj_a's
  // event would otherwise have both tracked. The pass must then find the pair some other way.
  Collision_RebuildTrees(true);
  EXPECT_FALSE(ia->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  EXPECT_FALSE(ib->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  int calls = 0;
  g_handlers[0] = [&](CInstance* self, CInstance* other) {
    EXPECT_EQ(self, ia);
    EXPECT_EQ(other, ib);
    ++calls;
  };
  HandleCollision();
  EXPECT_EQ(calls, 1);
  Object_Hooks.rollbackActive = saved;
}

}  // namespace

namespace {

TEST(RTreeTest, SegmentSearchWalksOnlyMetBoxes) {
  RTree tree(8);
  // Boxes 10 wide at x 0, 20, 40 and on to 380, with gaps of 10 between them. The box at x carries
  // the number x / 20 + 1.
  for (uintptr_t i = 0; i < 20; ++i) {
    const float x = float(i) * 20;
    const float lo[2] = {x, 0}, hi[2] = {x + 10, 10};
    tree.InsertData(lo, hi, Fake(i + 1));
  }
  std::vector<CInstance*> hits;
  int32_t counter = 0;
  // From (35, 5) to (85, 5): the boxes at 40, 60 and 80 (and 20..30 ends before 35).
  EXPECT_TRUE(tree.SearchSegment(tree.m_root, RTreeSegment{35, 5, 50, 0}, &counter, &Collect, &hits));
  // The walk's order depends on how the nodes split, so the hits are sorted before comparing.
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<CInstance*>{Fake(3), Fake(4), Fake(5)}));
  EXPECT_EQ(counter, 3);
  // The search adds to the counter it is given, so it must start from zero again.
  counter = 0;
  // This segment crosses all twenty boxes, so a count of 1 and a false result can come only from
  // the callback's refusal.
  EXPECT_FALSE(tree.SearchSegment(
      tree.m_root, RTreeSegment{0, 5, 400, 0}, &counter, [](CInstance*, void*) { return false; }, nullptr));
  EXPECT_EQ(counter, 1) << "a false from the callback ends the walk";
}

}  // namespace

}  // namespace collision_tree_test
