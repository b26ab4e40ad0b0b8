// Collision queries: targets, tree and linear searches, place tests, list
// output, handles and the geometry built-ins.
#include <cmath>

#include "engine/data/DsList.h"
#include "engine/object/CollisionQuery.h"
#include "engine/object/ObjectBuiltins.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/object/collision_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace collision_query_test {

// The instance id a result names, -4 for none, -1 for anything else.
int32_t IdOf(const CValue& v) {
  if (RValue_Kind(&v.v) == VALUE_REF && RValue_RefType(&v.v) == REFTYPE_INSTANCE) return RValue_RefIndex(&v.v);
  // A miss comes back as the plain real -4, not as a reference. Keeping it apart from -1 means a
  // result of the wrong kind fails the comparison instead of passing for a miss.
  if (RValue_Kind(&v.v) == VALUE_REAL && v.v.real == -4) return -4;
  return -1;
}

CValue Ref(uint32_t type, int32_t index) { return CValue::Ref(type, index); }

// The ids a ds_list holds, in order.
std::vector<int32_t> ListIds(int32_t list) {
  std::vector<int32_t> out;
  CDS_List* l = DsList_Find(list);
  // The test of l lets a list that cannot be found read as empty. Each item is taken for a
  // reference without a check, so this only suits lists filled by the queries.
  for (int32_t i = 0; l && i < l->Size(); ++i) out.push_back(RValue_RefIndex(l->GetItem(i)));
  return out;
}

// Objects made by O carry sprite 0, which is 10 x 10 with its origin at the top left. In the float
// mode an instance spawned at (x, y) therefore covers x to x + 10 and y to y + 10, and the
// coordinates in the tests are chosen by that: one at 100 is met by a caller placed at 95, but not
// by one at 200.
class CollisionQueryTest : public CollisionWorldTest {
 protected:
  void SetUp() override {
    // The base runs first because it clears g_sprites; a sprite stored before it would be lost.
    CollisionWorldTest::SetUp();
    g_sprites[0] = Sprite(10, 10);
  }
  void TearDown() override {
    for (int32_t list : lists_) DsList_DestroyIndex(list);
    CollisionWorldTest::TearDown();
  }
  // Describes an object that has a collision box by default. The tests count on sprite index 0
  // here, and on the object's position in the list given to Load being its object index, which is
  // also what parent refers to.
  DataFileObjectDesc O(const std::string& name, bool solid = false, int32_t parent = -1,
                       std::vector<DataFileObjectEventDesc> events = {}) {
    DataFileObjectDesc d = Obj(name, parent, std::move(events));
    d.solid = solid;
    d.sprite = 0;
    return d;
  }
  int32_t NewList() {
    // The index is kept in lists_ so that TearDown destroys the list even when an assertion ends
    // the test early.
    lists_.push_back(DsList_Create());
    return lists_.back();
  }
  // Puts an instance on a layer of tree 1 (or back on tree 0).
  void OnTree1(CInstance* in) {
    // The flag is written directly on the instance, so the trees are rebuilt afterwards to file it
    // by its new flag.
    in->m_instanceFlags |= INSTANCE_ON_OTHER_LAYER;
    Collision_RebuildTrees(false);
  }
  std::vector<int32_t> lists_;
};

// Walks the registered built-ins and checks that those with a collision prefix have a real
// function behind them. It needs no object world, hence the plain TEST.
TEST(CollisionBuiltinsTest, EveryQueryNameHasItsBody) {
  size_t count = 0;
  const BuiltinListEntry* game = GameGroup_List(&count);
  int32_t bound = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string name = game[i].name;
    for (const char* prefix : {"collision_", "place_", "position_", "instance_position", "instance_place",
                               "instance_activate_region", "point_in_", "rectangle_in_"}) {
      // rfind with position 0 matches only at the start of the name, so "position_" does not catch
      // instance_position. The break below keeps a name that fits more than one prefix from being
      // counted twice.
      if (name.rfind(prefix, 0) != 0) continue;
      EXPECT_NE(game[i].function, nullptr) << name;
      EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf(name.c_str()))) << name;
      ++bound;
      break;
    }
  }
  // The loop sees only names that are in the table, so an entry that vanished would pass unnoticed
  // without this total. Adding or removing a built-in with one of the prefixes means changing the
  // number.
  EXPECT_EQ(bound, 29);
}

TEST_F(CollisionQueryTest, NotMeSkipsTheCallerInsideTheRectangle) {
  ASSERT_TRUE(Load({O("obj_a")}));
  // The caller's own box, 10 to 20 both ways, lies within the queried 0 to 30, so it is a hit
  // unless notme leaves it out.
  CInstance* me = Spawn(0, 10, 10);
  struct Case {
    bool notme;
    int32_t expected;
  } cases[] = {{true, -4}, {false, me->m_id}};
  for (const Case& c : cases) {
    EXPECT_EQ(IdOf(CallAs(me, "collision_rectangle", {0, 0, 30, 30, -3, false, c.notme})), c.expected) << c.notme;
  }
  // With a second instance in the rectangle the search has to go on past the caller and report the
  // other one, rather than give up at the first hit.
  CInstance* other = Spawn(0, 15, 15);
  EXPECT_EQ(IdOf(CallAs(me, "collision_rectangle", {0, 0, 30, 30, -3, false, true})), other->m_id);
}

TEST_F(CollisionQueryTest, PointSeesEveryTreeRectangleAndLineOnlyTheCallers) {
  ASSERT_TRUE(Load({O("obj_caller"), O("obj_far")}));
  // The caller stands far from the queried area, so it can never be the hit; it matters only for
  // the tree it belongs to.
  CInstance* caller = Spawn(0, 500, 500);
  CInstance* far = Spawn(1, 0, 0);
  OnTree1(far);
  // The same five queries run for all instances, for an object and for a single id, since the rule
  // about trees has to hold for each kind of target.
  for (int32_t target : {-3, 1, far->m_id}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(IdOf(CallAs(caller, "collision_point", {5, 5, target, false, false})), far->m_id);
    EXPECT_EQ(IdOf(CallAs(caller, "collision_circle", {5, 5, 2, target, false, false})), far->m_id);
    EXPECT_EQ(IdOf(CallAs(caller, "collision_rectangle", {0, 0, 9, 9, target, false, false})), -4);
    EXPECT_EQ(IdOf(CallAs(caller, "collision_line", {0, 5, 9, 5, target, false, false})), -4);
    EXPECT_EQ(IdOf(CallAs(caller, "instance_position", {5, 5, target})), -4);
  }
  // Only the caller's flag changes here and the trees are not rebuilt: these queries look at the
  // flag to choose the tree, and far has been in tree 1 since the rebuild in OnTree1.
  caller->m_instanceFlags |= INSTANCE_ON_OTHER_LAYER;
  EXPECT_EQ(IdOf(CallAs(caller, "collision_rectangle", {0, 0, 9, 9, -3, false, false})), far->m_id);
  EXPECT_EQ(IdOf(CallAs(caller, "collision_line", {-5, 5, 20, 5, 1, false, false})), far->m_id);
  EXPECT_EQ(IdOf(CallAs(caller, "instance_position", {5, 5, far->m_id})), far->m_id);
}

TEST_F(CollisionQueryTest, SelfAsTargetFindsNothing) {
  ASSERT_TRUE(Load({O("obj_a")}));
  CInstance* me = Spawn(0, 0, 0);
  // This neighbour overlaps the caller, so the misses for -1 come from the target and not from an
  // empty room. The last check, against object 0, does find it.
  Spawn(0, 5, 5);
  EXPECT_EQ(IdOf(CallAs(me, "instance_place", {0, 0, -1})), -4);
  EXPECT_EQ(Real(CallAs(me, "place_meeting", {0, 0, -1})), 0) << "-1 is the caller, which never meets itself";
  EXPECT_EQ(Real(CallAs(me, "place_meeting", {0, 0, 0})), 1);
}

TEST_F(CollisionQueryTest, PlaceMeetingAndPositionMeetingReadMinusTwoAsOther) {
  ASSERT_TRUE(Load({O("obj_a")}));
  CInstance* me = Spawn(0, 0, 0);
  CInstance* other = Spawn(0, 50, 50);
  // Moved to (45, 45) the caller covers 45 to 55 and meets other, which covers 50 to 60; at (0, 0)
  // it ends at 10 and does not.
  EXPECT_EQ(Real(CallAs(me, "place_meeting", {45, 45, -2}, other)), 1);
  EXPECT_EQ(Real(CallAs(me, "place_meeting", {0, 0, -2}, other)), 0);
  EXPECT_EQ(Real(CallAs(me, "position_meeting", {55, 55, -2}, other)), 1);
  // The same point with -1 asks about the caller, whose box ends at 10, so the answer turns to 0.
  EXPECT_EQ(Real(CallAs(me, "position_meeting", {55, 55, -1}, other)), 0);
}

TEST_F(CollisionQueryTest, PlaceEmptyCountsEveryInstancePlaceFreeOnlySolidOnes) {
  ASSERT_TRUE(Load({O("obj_me"), O("obj_plain"), O("obj_wall", true)}));
  CInstance* me = Spawn(0, 0, 0);
  Spawn(1, 100, 0);
  Spawn(2, 200, 0);
  // The columns are place_empty, place_free and place_empty limited to the wall object. At x = 100
  // the plain instance blocks only the first; at 200 the solid wall blocks all three; at 300
  // nothing is in the way.
  struct Case {
    float x;
    double empty, free, emptyOfWall;
  } cases[] = {{100, 0, 1, 1}, {200, 0, 0, 0}, {300, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Real(CallAs(me, "place_empty", {c.x, 0})), c.empty);
    EXPECT_EQ(Real(CallAs(me, "place_free", {c.x, 0})), c.free);
    EXPECT_EQ(Real(CallAs(me, "place_empty", {c.x, 0, 2})), c.emptyOfWall);
  }
}

TEST_F(CollisionQueryTest, PlaceFreeInARollbackGameScansTheRoom) {
  DataFileObjectDesc wall = O("obj_wall", true);
  wall.managed = true;
  ASSERT_TRUE(Load({O("obj_me"), wall}));
  CInstance* me = Spawn(0, 0, 0);
  CInstance* w = Spawn(1, 100, 0);
  const auto saved = Object_Hooks.rollbackActive;
  Object_Hooks.rollbackActive = [] { return true; };
  // The managed flag is set by hand, so the trees are rebuilt and the pending moves flushed before
  // the next check reads whether the wall is in a tree.
  w->m_instanceFlags |= INSTANCE_MANAGED;
  Collision_RebuildTrees(true);
  Collision_FlushMoved();
  EXPECT_FALSE(w->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) << "managed instances stay out of the trees";
  // At 95 the caller covers 95 to 105 and the wall 100 to 110. As the wall is in no tree, a tree
  // search alone would call the place free.
  EXPECT_EQ(Real(CallAs(me, "place_free", {95, 0})), 0);
  EXPECT_EQ(Real(CallAs(me, "place_free", {200, 0})), 1);
  EXPECT_EQ(Real(CallAs(me, "place_meeting", {95, 0, 1})), 1) << "a managed object is scanned";
  // The checks made while the hook is replaced are EXPECTs, which do not leave the function on
  // failure, so this restore is still reached. An ASSERT among them would skip it.
  Object_Hooks.rollbackActive = saved;
}

TEST_F(CollisionQueryTest, PlaceTestsLeaveTheCallerWhereItWas) {
  ASSERT_TRUE(Load({O("obj_me"), O("obj_wall", true)}));
  CInstance* me = Spawn(0, 3.25f, 7.5f);
  for (int i = 0; i < 3; ++i) Spawn(1, 20.0f * float(i), 0);
  const int32_t list = NewList();
  // With a stale box and with a fresh one. place_empty and place_free leave
  // the box stale (it was moved with the tree entry), so it is compared once
  // made current; instance_place puts the kept box back as it was.
  for (int round = 0; round < 4; ++round) {
    // The four rounds cover both switches: 0 is stale and float, 1 fresh and float, 2 stale and
    // integer, 3 fresh and integer.
    const bool fresh = (round & 1) != 0;
    const bool integer = round >= 2;
    // The mode also changes the far edges. The integer box ends 9 past its start (3 to 12, 8 to
    // 17), the float box 10 past it (3.25 to 13.25).
    SetIntegerMode(integer);
    // In the integer mode 3.25 and 7.5 round to 3 and 8 (ties to even).
    const std::vector<float> current =
        integer ? std::vector<float>{3, 8, 12, 17} : std::vector<float>{3.25f, 7.5f, 13.25f, 17.5f};
    for (const char* name : {"place_meeting", "instance_place", "place_empty", "place_free", "instance_place_list"}) {
      SCOPED_TRACE(std::string(name) + (fresh ? " fresh" : " stale") + (integer ? " integer" : ""));
      // Moving away and back leaves the position as it was but the box out of date, which setting
      // the same position once might not do.
      me->SetPosition(0, 0);
      me->SetPosition(3.25f, 7.5f);
      if (fresh) Compute_BoundingBox(me, true);
      const std::vector<float> kept = BoxOf(me);
      // The calls differ only in their arguments: the list form also takes a list and an order
      // flag, and place_free takes no target. At (18, 2) the caller overlaps the wall at 20, so
      // the queries have something to hit.
      if (std::string(name) == "instance_place_list")
        CallAs(me, name, {18, 2, 1, list, false});
      else if (std::string(name) == "place_free")
        CallAs(me, name, {18, 2});
      else
        CallAs(me, name, {18, 2, 1});
      EXPECT_EQ(me->m_x, 3.25f);
      EXPECT_EQ(me->m_y, 7.5f);
      // In a stale round the kept box is itself out of date, so comparing against it is left to
      // the fresh rounds.
      if (fresh && std::string(name) != "place_empty" && std::string(name) != "place_free") {
        EXPECT_EQ(BoxOf(me), kept);
      }
      // Once refreshed, the box must match the caller's own position in the current mode. A caller
      // left at (18, 2) would show here, whichever built-in ran.
      me->RefreshBoundingBox(true);
      EXPECT_EQ(BoxOf(me), current);
    }
  }
  std::string why;
  // The loop ends with moves of the caller possibly still pending, so they are applied before the
  // trees are compared with the instances.
  Collision_FlushMoved();
  EXPECT_TRUE(Collision_Validate(&why)) << why;
}

TEST_F(CollisionQueryTest, PlaceTestsByAStructRaise) {
  ASSERT_TRUE(Load({O("obj_a")}));
  Spawn(0, 0, 0);
  CValue s = CValue::NewStruct();
  // Built-ins receive self as a CInstance pointer, so the struct's object is passed in that form.
  // It must not be used as an instance; s holds the object until the test ends.
  auto* self = reinterpret_cast<CInstance*>(s.v.obj);
  const int32_t list = NewList();
  for (const char* name : {"place_meeting", "instance_place", "place_empty", "place_free", "instance_place_list"}) {
    SCOPED_TRACE(name);
    std::string message = MessageOf([&] {
      if (std::string(name) == "instance_place_list")
        CallAs(self, name, {0, 0, 0, list, false});
      else if (std::string(name) == "place_free")
        CallAs(self, name, {0, 0});
      else
        CallAs(self, name, {0, 0, 0});
    });
    EXPECT_EQ(message, "current self is not an instance");
  }
  // The form without a target has to refuse a struct just as the one with a target does.
  EXPECT_EQ(MessageOf([&] { CallAs(self, "place_empty", {0, 0}); }), "current self is not an instance");
  // Suppressed, the answers are "nothing there".
  ErrorsSuppressed = true;
  // An instance stands at (0, 0), so the 1 from place_empty and the -4 from instance_place below
  // come from the refusal and not from a search that found nothing.
  EXPECT_EQ(Real(CallAs(self, "place_free", {0, 0})), 1);
  EXPECT_EQ(Real(CallAs(self, "place_empty", {0, 0})), 1);
  EXPECT_EQ(IdOf(CallAs(self, "instance_place", {0, 0, 0})), -4);
  // Suppression is lifted and the pending mark cleared so that neither carries over into later
  // checks.
  ErrorsSuppressed = false;
  ScriptErrorPending = false;
}

TEST_F(CollisionQueryTest, CircleListOrderedNearestFirstUnorderedAsFound) {
  ASSERT_TRUE(Load({O("obj_a")}));
  // The creation order far, near, mid differs from the order by distance, so the ordered and
  // unordered results cannot be mistaken for each other.
  CInstance* far = Spawn(0, 40, 0);
  CInstance* near = Spawn(0, 2, 0);
  CInstance* mid = Spawn(0, 20, 0);
  const int32_t ordered = NewList(), unordered = NewList();
  EXPECT_EQ(Real(CallAs(nullptr, "collision_circle_list", {0, 0, 60, 0, false, false, ordered, true})), 3);
  EXPECT_EQ(ListIds(ordered), (std::vector<int32_t>{near->m_id, mid->m_id, far->m_id}));
  EXPECT_EQ(Real(CallAs(nullptr, "collision_circle_list", {0, 0, 60, 0, false, false, unordered, false})), 3);
  EXPECT_EQ(ListIds(unordered), (std::vector<int32_t>{far->m_id, near->m_id, mid->m_id})) << "the object's list order";
  // Appends: a second query adds to what the list holds.
  CallAs(nullptr, "collision_point_list", {3, 3, 0, false, false, unordered, false});
  // Only near, which spans 2 to 12 across, contains (3, 3), so the three ids already in the list
  // become four.
  EXPECT_EQ(ListIds(unordered).size(), 4u);
  EXPECT_EQ(MessageOf([] {
              CallAs(nullptr, "collision_circle_list", {0, 0, 60, 0, false, false, 4321, true});
            }),
            "Data structure with index does not exist.");
}

TEST_F(CollisionQueryTest, HandleOfAnotherTypeRaisesThenUsesItsIndex) {
  ASSERT_TRUE(Load({O("obj_a")}));
  CInstance* me = Spawn(0, 0, 0);
  // A second instance of object 0 for the place tests: at (95, 95) the caller covers 95 to 105 and
  // overlaps this one. The caller itself is what the point and rectangle cases find.
  Spawn(0, 100, 100);
  const int32_t list = NewList();
  // The type is neither object nor instance; in decimal it is the 16777217 the message ends with.
  // Index 0 is also a valid object index, which lets the second half of each case find something.
  const CValue sprite = Ref(0x1000001, 0);
  struct Case {
    const char* name;
    std::vector<CValue> args;
    // The name the message opens with. Some built-ins give their own, others share the text
    // "Collision test", so it cannot be derived from the name called.
    const char* who;
  } cases[] = {
      {"collision_point", {5, 5, sprite, false, false}, "collision_point"},
      {"collision_point_list", {5, 5, sprite, false, false, list, false}, "collision_point_list"},
      {"collision_rectangle", {0, 0, 5, 5, sprite, false, false}, "collision_rectangle"},
      {"collision_rectangle_list", {0, 0, 5, 5, sprite, false, false, list, false}, "collision_rectangle_list"},
      {"collision_line", {0, 0, 5, 5, sprite, false, false}, "collision_line"},
      {"collision_line_list", {0, 0, 5, 5, sprite, false, false, list, false}, "collision_line_list"},
      {"collision_circle", {5, 5, 2, sprite, false, false}, "Collision test"},
      {"collision_ellipse", {0, 0, 5, 5, sprite, false, false}, "Collision test"},
      {"instance_place", {95, 95, sprite}, "Collision test"},
      {"place_meeting", {95, 95, sprite}, "Collision test"},
      {"instance_place_list", {95, 95, sprite, list, false}, "instance_place_list"},
      {"instance_position", {5, 5, sprite}, "instance_position"},
      {"instance_position_list", {5, 5, sprite, list}, "instance_position_list"},
      {"position_meeting", {5, 5, sprite}, "position_meeting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call is wrapped because each case runs it twice, first to catch the message and then
    // with errors suppressed to see which target was used.
    auto call = [&] { return CallBuiltin(c.name, c.args, me); };
    EXPECT_EQ(MessageOf(call),
              std::string(c.who) + " being called with handle that isn't a tilemap, instance or object 16777217\n");
    // Suppressed, the index (object 0) is the target.
    ErrorsSuppressed = true;
    const CValue found = call();
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    // Two checks cover every kind of result in the table: -4 is a miss from a query that names an
    // instance, 0 a miss from a count or a yes/no test.
    EXPECT_NE(Real(found), -4.0);
    EXPECT_NE(Real(found), 0.0);
  }
  // Object and instance references are used through their indexes, silently.
  EXPECT_EQ(IdOf(CallAs(me, "collision_point", {5, 5, Ref(REFTYPE_OBJECT, 0), false, false})), me->m_id);
  EXPECT_EQ(IdOf(CallAs(me, "collision_point", {5, 5, Ref(REFTYPE_INSTANCE, me->m_id), false, false})), me->m_id);
}

TEST_F(CollisionQueryTest, ArrayTargetAnswersTheFirstElementThatHits) {
  ASSERT_TRUE(Load({O("obj_a"), O("obj_b")}));
  CInstance* a = Spawn(0, 0, 0);
  CInstance* b = Spawn(1, 0, 0);
  // Both instances contain the point, and a was created first. Getting b shows that the order of
  // the array decides, not that of creation.
  EXPECT_EQ(IdOf(CallAs(nullptr, "collision_point", {5, 5, ArrayOf({1, 0}), false, false})), b->m_id);
  EXPECT_EQ(IdOf(CallAs(nullptr, "collision_point",
                        {5, 5, ArrayOf({CValue(-4), Ref(REFTYPE_INSTANCE, a->m_id)}), false, false})),
            a->m_id);
  const int32_t list = NewList();
  // Elements are searched one after the other and hits are not merged, so object 1, named twice,
  // puts b in the list twice and the count is 3.
  EXPECT_EQ(Real(CallAs(nullptr, "collision_point_list", {5, 5, ArrayOf({1, 0, 1}), false, false, list, false})), 3);
  EXPECT_EQ(ListIds(list), (std::vector<int32_t>{b->m_id, a->m_id, b->m_id}));
  EXPECT_EQ(IdOf(CallAs(nullptr, "collision_point", {5, 5, ArrayOf({ArrayOf({0})}), false, false})), -4)
      << "an array inside an array names nothing";
}

// ---- Command_PrepareTarget -----------------------------------------------------------------

TEST_F(CollisionQueryTest, FirstQueryMarksTheObjectAndItsDescendantsAndInsertsThem) {
  ASSERT_TRUE(Load({O("obj_parent"), O("obj_child", false, 0), O("obj_other")}));
  CInstance* parent = Spawn(0, 0, 0);
  CInstance* child = Spawn(1, 50, 0);
  CInstance* other = Spawn(2, 100, 0);
  Collision_FlushMoved();
  // Flushing alone must not insert these instances, as no query has named their objects yet.
  // Without this check the flags seen below could not be credited to Command_PrepareTarget.
  for (CInstance* in : {parent, child, other}) ASSERT_FALSE(in->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  EXPECT_EQ(Command_PrepareTarget(0), COLLISION_PREPARE_TREE);
  EXPECT_TRUE(Object_Get(0)->m_flags & OBJECT_QUERIED);
  EXPECT_TRUE(Object_Get(1)->m_flags & OBJECT_QUERIED);
  EXPECT_FALSE(Object_Get(2)->m_flags & OBJECT_QUERIED);
  EXPECT_TRUE(parent->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  EXPECT_TRUE(child->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  // Tracking goes down from the queried object to its descendants only, so the unrelated object
  // stays out.
  EXPECT_FALSE(other->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  std::string why;
  EXPECT_TRUE(Collision_Validate(&why)) << why;
  // The tree search finds the child through the parent.
  EXPECT_EQ(IdOf(CallAs(nullptr, "collision_rectangle", {45, 0, 55, 5, 0, false, false})), child->m_id);
  EXPECT_EQ(Command_PrepareTarget(0), COLLISION_PREPARE_TREE);
}

TEST_F(CollisionQueryTest, AllSetsTheTrackedFlagOnceAndTracksEveryObject) {
  ASSERT_TRUE(Load({O("obj_a"), O("obj_b")}));
  CInstance* a = Spawn(0, 0, 0);
  CInstance* b = Spawn(1, 0, 0);
  Collision_FlushMoved();
  ASSERT_FALSE(Collision_AllObjectsTracked);
  EXPECT_EQ(Command_PrepareTarget(TARGET_ALL), COLLISION_PREPARE_TREE);
  EXPECT_TRUE(Collision_AllObjectsTracked);
  EXPECT_TRUE(a->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  EXPECT_TRUE(b->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  // The second time changes nothing: a new object's flag stays as it was.
  Object_Get(1)->m_flags &= ~OBJECT_QUERIED;
  EXPECT_EQ(Command_PrepareTarget(TARGET_ALL), COLLISION_PREPARE_TREE);
  // The flag was cleared by hand. Still clear, it shows that the second call stops at
  // Collision_AllObjectsTracked and does not mark the objects again.
  EXPECT_FALSE(Object_Get(1)->m_flags & OBJECT_QUERIED);
  std::string why;
  EXPECT_TRUE(Collision_Validate(&why)) << why;
}

TEST_F(CollisionQueryTest, SmallObjectsIdsManagedObjectsAndMissingTargetsAreNotSearchedInTheTree) {
  DataFileObjectDesc managed = O("obj_managed");
  managed.managed = true;
  ASSERT_TRUE(Load({O("obj_crowd", true), O("obj_small"), managed, O("obj_none")}));
  // Sixty instances spread along a line make the tree several levels deep. The crowd is solid, and
  // its instances reach the tree at the flush below although no query has named their object.
  for (int i = 0; i < 60; ++i) Spawn(0, float(i * 20), 0);
  CInstance* small = Spawn(1, 0, 100);
  Spawn(2, 0, 200);
  Collision_FlushMoved();
  // The choice of a linear scan for a small object is made against a deep tree. With a shallow one
  // the first case could be prepared for the tree, so the depth is asserted before the table runs.
  ASSERT_GE(Collision_GetTree(0)->m_root->level, 2);
  struct Case {
    // In turn: an object with one instance, an instance id, a managed object under rollback, an
    // object without instances, an index with no object, the caller's -1, and the crowd itself.
    int32_t target;
    bool rollback;
    int32_t how;
  } cases[] = {
      {1, false, COLLISION_PREPARE_LINEAR},   {small->m_id, false, COLLISION_PREPARE_LINEAR},
      {2, true, COLLISION_PREPARE_LINEAR},    {3, false, COLLISION_PREPARE_NOTHING},
      {99, false, COLLISION_PREPARE_NOTHING}, {-1, false, COLLISION_PREPARE_NOTHING},
      {0, false, COLLISION_PREPARE_TREE},
  };
  const auto saved = Object_Hooks.rollbackActive;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // The + turns the captureless lambda into a plain function pointer. Cases without rollback put
    // the saved hook back, so the order of the table does not matter.
    Object_Hooks.rollbackActive = c.rollback ? +[] { return true; } : saved;
    EXPECT_EQ(Command_PrepareTarget(c.target), c.how);
  }
  Object_Hooks.rollbackActive = saved;
  EXPECT_FALSE(Object_Get(1)->m_flags & OBJECT_QUERIED) << "a linear scan tracks nothing";
  // Object 1 is in no tree, yet the query finds its instance by scanning.
  EXPECT_EQ(IdOf(CallAs(nullptr, "collision_rectangle", {0, 100, 5, 105, 1, false, false})), small->m_id);
}

// ---- position_change and position_destroy ---------------------------------------------------

TEST_F(CollisionQueryTest, PositionChangeAfterDestroyRunsOnlyPreCreateAndCreate) {
  // The last argument of each Ev is the slot in g_handlers that the event runs, so this order must
  // match that of names below.
  const std::vector<DataFileObjectEventDesc> events = {Ev(EVENT_DESTROY, 0, 0), Ev(EVENT_CLEANUP, 0, 1),
                                                       Ev(EVENT_PRECREATE, 0, 2), Ev(EVENT_CREATE, 0, 3)};
  // obj_from inherits obj_to's handlers, so both sides of a change have them.
  ASSERT_TRUE(Load({O("obj_to", false, -1, events), O("obj_from", false, 0)}));
  const char* names[] = {"destroy", "cleanup", "precreate", "create"};
  for (int k = 0; k < 4; ++k) g_handlers[k] = [this, &names, k](CInstance*, CInstance*) { Log(names[k]); };
  CInstance* ran = Spawn(1, 0, 0);
  CInstance* fresh = Spawn(1, 100, 0);
  // Marks the destroy event as already run. The change must then skip cleanup as well as destroy,
  // while fresh, without the mark, gets all four.
  ran->m_instanceFlags |= INSTANCE_DESTROY_EVENT_RUN;
  struct Case {
    CInstance* in;
    // 5 and 105 each fall into just one of the boxes, 0 to 10 and 100 to 110, so a call changes a
    // single instance.
    float x;
    std::vector<std::string> events;
  } cases[] = {{ran, 5, {"precreate", "create"}}, {fresh, 105, {"destroy", "cleanup", "precreate", "create"}}};
  for (const Case& c : cases) {
    log_.clear();
    CallAs(nullptr, "position_change", {c.x, 5, 0, true});
    EXPECT_EQ(c.in->m_objectIndex, 0);
    EXPECT_EQ(log_, c.events);
  }
  log_.clear();
  // Changes the instance back to obj_from with the last argument false: the object index still
  // moves, but the log stays empty.
  CallAs(nullptr, "position_change", {5, 5, 1, false});
  EXPECT_EQ(ran->m_objectIndex, 1);
  EXPECT_TRUE(log_.empty()) << "without perf no event runs";
  EXPECT_EQ(MessageOf([] {
              CallAs(nullptr, "position_change", {5, 5, 77, true});
            }),
            "Asking to change into non-existing object: 77");
}

TEST_F(CollisionQueryTest, PositionDestroyDestroysWhatContainsThePoint) {
  ASSERT_TRUE(Load({O("obj_a")}));
  CInstance* hit = Spawn(0, 0, 0);
  CInstance* missed = Spawn(0, 20, 0);
  CallAs(nullptr, "position_destroy", {5, 5});
  EXPECT_TRUE(hit->m_instanceFlags & INSTANCE_DESTROYED);
  EXPECT_FALSE(missed->m_instanceFlags & INSTANCE_DESTROYED);
  // hit is marked destroyed, and that is enough for the queries to pass it over: its point counts
  // as empty at once.
  EXPECT_EQ(Real(CallAs(nullptr, "position_empty", {5, 5})), 1);
  EXPECT_EQ(Real(CallAs(nullptr, "position_empty", {25, 5})), 0);
}

// ---- region activation ------------------------------------------------------------------------

TEST_F(CollisionQueryTest, ActivateRegionUsesTheBoxOrThePosition) {
  g_sprites[1] = Sprite(40, 40);
  ASSERT_TRUE(Load({O("obj_a"), Obj("obj_nosprite")}));
  CInstance* big = Spawn(0, -30, -30);  // box reaches into the region
  // The larger sprite makes the box run from -30 to 10, so it reaches the region although the
  // position is outside. With the 10 x 10 sprite it would end at -20.
  big->SetSpriteIndex(1);
  // Without a sprite there is no box to test, so the position (5, 5) decides.
  CInstance* bare = Spawn(1, 5, 5);
  CInstance* outside = Spawn(0, 300, 300);
  CInstance* gone = Spawn(0, 5, 5);
  for (CInstance* in : {big, bare, outside, gone}) Instance_Deactivate(in);
  UpdateActiveLists();
  // Inside the region like bare, but marked destroyed, so activation has to leave it alone.
  gone->m_instanceFlags |= INSTANCE_DESTROYED;
  CallAs(nullptr, "instance_activate_region", {0, 0, 50, 50, true});
  EXPECT_FALSE(big->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_FALSE(bare->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_TRUE(outside->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_TRUE(gone->m_instanceFlags & INSTANCE_DEACTIVATED);
  // The mark is removed so that in the next call only its place counts. That call activates what
  // lies outside the region, so gone, at (5, 5), stays deactivated for a different reason than
  // before.
  gone->m_instanceFlags &= ~INSTANCE_DESTROYED;
  CallAs(nullptr, "instance_activate_region", {0, 0, 50, 50, false});
  EXPECT_FALSE(outside->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_TRUE(gone->m_instanceFlags & INSTANCE_DEACTIVATED);
  UpdateActiveLists();
}

// ---- geometry -------------------------------------------------------------------------------

TEST(CollisionGeometryTest, PointInTriangleEdges) {
  // Corners (0,0), (10,0), (0,10): the edge from the second to the third is open.
  struct Case {
    double x, y;
    // The two edges that meet at (0, 0) belong to the triangle, as (5, 0) and (0, 5) show, while
    // (5, 5) on the long edge does not.
    double inside;
  } cases[] = {{5, 0, 1}, {0, 5, 1}, {5, 5, 0}, {2, 2, 1}, {6, 6, 0}, {-0.1, 1, 0}, {0, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Real(CallBuiltin("point_in_triangle", {c.x, c.y, 0, 0, 10, 0, 0, 10})), c.inside) << c.x << "," << c.y;
  }
  // The three corners lie on one line and the point is on it too; a triangle without area still
  // contains nothing.
  EXPECT_EQ(Real(CallBuiltin("point_in_triangle", {1, 1, 0, 0, 5, 5, 10, 10})), 0) << "degenerate";
}

TEST(CollisionGeometryTest, RectangleAndPointTests) {
  // The rectangle_in_ built-ins answer 0 for apart, 1 for wholly inside and 2 for a partial
  // overlap; the point_in_ ones answer only 0 or 1. A point exactly on the circle is inside: (3,
  // 4) is 5 from the centre, while (3, 4.01) is just beyond.
  struct Case {
    const char* name;
    std::vector<CValue> args;
    double expected;
  } cases[] = {
      {"point_in_rectangle", {5, 5, 0, 0, 5, 5}, 1},
      {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},  // corners are not reordered
      {"point_in_circle", {3, 4, 0, 0, 5}, 1},
      {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
      {"rectangle_in_rectangle", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
      {"rectangle_in_rectangle", {10, 0, 20, 10, 0, 0, 10, 10}, 2},  // sharing an edge
      {"rectangle_in_rectangle", {4, 4, 2, 2, 10, 10, 0, 0}, 1},     // normalised
      {"rectangle_in_rectangle", {11, 0, 20, 10, 0, 0, 10, 10}, 0},
      {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
      {"rectangle_in_circle", {0, 0, 10, 10, 0, 0, 5}, 2},
      {"rectangle_in_circle", {6, 0, 10, 10, 0, 0, 5}, 0},
      {"rectangle_in_circle", {5, 0, 10, 10, 0, 0, 5}, 2},  // the near edge at distance r
      {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
      {"rectangle_in_triangle", {-1, -1, 1, 1, 0, 0, 10, 0, 0, 10}, 2},
      {"rectangle_in_triangle", {-5, 4, 20, 5, 0, 0, 10, 0, 0, 10}, 2},  // crosses, no corner inside
      {"rectangle_in_triangle", {20, 20, 30, 30, 0, 0, 10, 0, 0, 10}, 0},
      {"rectangle_in_triangle", {-5, -5, 0, 0.5f, 0.001f, 0, 10, 0, 0, 10}, 0},
      {"rectangle_in_triangle", {5, 5, 10, 10, 0, 0, 10, 0, 0, 10}, 0},  // touching the long edge counts as apart
  };
  for (const Case& c : cases) {
    const CValue result = CallBuiltin(c.name, c.args);
    // Several cases share a name, so the first two arguments are printed to tell which one failed.
    EXPECT_EQ(Real(result), c.expected) << c.name << " " << Real(c.args[0]) << "," << Real(c.args[1]);
  }
}

TEST_F(CollisionQueryTest, PlaceSnappedWithinAThousandth) {
  ASSERT_TRUE(Load({O("obj_a")}));
  CInstance* me = Spawn(0, 0, 0);
  // With a step of 16, x = 32.0005 is 0.0005 off a multiple and passes, 32.002 is 0.002 off and
  // fails. A step of 0 leaves its axis out, so x = 33 passes there. Negative positions work alike:
  // -48 is -3 times 16.
  struct Case {
    float x, y;
    double h, v;
    double snapped;
  } cases[] = {{32.0005f, 16, 16, 16, 1}, {32.002f, 16, 16, 16, 0}, {33, 16, 0, 16, 1},
               {33, 17, 16, -1, 0},       {-48, 8, 16, 8, 1},       {24, 0, 16, 16, 0}};
  for (const Case& c : cases) {
    me->SetPosition(c.x, c.y);
    EXPECT_EQ(Real(CallAs(me, "place_snapped", {c.h, c.v})), c.snapped) << c.x << "," << c.y;
  }
}

}  // namespace collision_query_test
