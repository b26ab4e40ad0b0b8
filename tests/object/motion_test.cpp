// Motion commands: stepping to contact and clear, bouncing, the sliding
// move_and_collide, wrapping, random placement, snapping, the motion vector
// commands and the box distances.
#include <cmath>

#include "engine/object/MotionBuiltins.h"
#include "engine/value/Random.h"
#include "tests/object/collision_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace motion_test {

// Objects: 0 the mover (10 x 10), 1 a solid wall (10 x 10), 2 a tall solid
// wall (10 x 100), 3 a solid block covering every room position.
class MotionTest : public CollisionWorldTest {
 protected:
  // The sprites are filled in before Load because the objects name them by index: the third
  // argument of O is an index into g_sprites, so the mover and the wall share the 10 x 10 sprite
  // 0.
  void SetUp() override {
    CollisionWorldTest::SetUp();
    // The random state is global to the program. It is saved here and put back in TearDown, so the
    // seeding done by the placement test does not leak into other tests.
    Random_SaveState(&random_);
    g_sprites[0] = Sprite(10, 10);
    g_sprites[1] = Sprite(10, 100);
    g_sprites[2] = Sprite(2000, 2000);
    ASSERT_TRUE(
        Load({O("obj_mover", false, 0), O("obj_wall", true, 0), O("obj_tall", true, 1), O("obj_block", true, 2)}));
  }
  void TearDown() override {
    Random_RestoreState(&random_);
    CollisionWorldTest::TearDown();
  }
  // Starts from the fixture's plain description and sets only what collisions depend on here:
  // whether the object is solid and which sprite gives its box.
  static DataFileObjectDesc O(const std::string& name, bool solid, int32_t sprite) {
    DataFileObjectDesc d = Obj(name);
    d.solid = solid;
    d.sprite = sprite;
    return d;
  }
  // The mover's object is not solid, so movers left over from earlier steps do not block the
  // solid-only commands, but they do count for the "all" variants.
  CInstance* Mover(float x, float y) { return Spawn(0, x, y); }
  RandomState random_{};
};

TEST_F(MotionTest, ContactStepsUntilJustBeforeTheSolid) {
  // A maxdist of 0 means the default limit of 1000 one-pixel steps. Other limits round half to
  // even: 2.5 gives 2 and 3.5 gives 4. With a wall at 50, the 10 wide mover stops at 40, where the
  // boxes only touch, unless a limit of 30 ends the walk first. A wall at 5 already overlaps the
  // mover, so it does not move at all.
  const struct {
    float wallX;  // < 0: no wall
    float maxdist;
    float x;
  } cases[] = {{-1, 0, 1000}, {-1, 2.5f, 2}, {-1, 3.5f, 4}, {50, 0, 40}, {50, 30, 30}, {5, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wallX << " " << c.maxdist);
    CInstance* wall = c.wallX >= 0 ? Spawn(1, c.wallX, 0) : nullptr;
    CInstance* in = Mover(0, 0);
    CallAs(in, "move_contact_solid", {0, c.maxdist});
    EXPECT_EQ(in->m_x, c.x);
    EXPECT_EQ(in->m_y, 0);
    // Flagging the instances takes them out of later collision checks. Without it, the last mover
    // would still stand at (0, 0) and block the move_contact_all check below from its start.
    in->m_instanceFlags |= INSTANCE_DESTROYED;
    if (wall) wall->m_instanceFlags |= INSTANCE_DESTROYED;
  }
  // move_contact_all counts a non-solid instance too.
  Spawn(0, 0, 30);
  CInstance* in = Mover(0, 0);
  // Direction 270 points down, towards larger y. The other instance's top edge is at 30 and the
  // mover is 10 high, so it stops at 20.
  CallAs(in, "move_contact_all", {270, 0});
  EXPECT_EQ(in->m_y, 20);
}

TEST_F(MotionTest, OutsideStepsOnlyFromInsideUntilClear) {
  // The wall covers x 0 to 10. The mover at 3 steps right until its left edge reaches 10, where
  // the boxes touch without overlapping.
  Spawn(1, 0, 0);
  CInstance* inside = Mover(3, 0);
  CallAs(inside, "move_outside_solid", {0, 0});
  EXPECT_EQ(inside->m_x, 10);
  // This mover overlaps nothing at its start, so it takes no step, although direction 180 has open
  // space to move through.
  CInstance* free = Mover(50, 0);
  CallAs(free, "move_outside_solid", {180, 0});
  EXPECT_EQ(free->m_x, 50);
}

TEST_F(MotionTest, PlainBounceNegatesWhatIsBlocked) {
  // With speed (10, 10) the places that matter are (10, 0), (0, 10) and (10, 10). A wall at (15,
  // -5) overlaps only the first, so only hspeed flips. A wall at (15, 15) overlaps only the last,
  // so both flip.
  const struct {
    float wallX, wallY;
    float hspeed, vspeed;
  } cases[] = {{15, -5, -10, 10},    // the horizontal neighbour only
               {15, 15, -10, -10},   // the diagonal only
               {-5, 15, 10, -10},    // the vertical neighbour only
               {100, 100, 10, 10}};  // nothing
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wallX << "," << c.wallY);
    CInstance* wall = Spawn(1, c.wallX, c.wallY);
    CInstance* in = Mover(0, 0);
    in->SetHSpeed(10);
    in->SetVSpeed(10);
    CallAs(in, "move_bounce_solid", {false});
    EXPECT_EQ(in->m_hspeed, c.hspeed);
    EXPECT_EQ(in->m_vspeed, c.vspeed);
    in->m_instanceFlags |= INSTANCE_DESTROYED;
    wall->m_instanceFlags |= INSTANCE_DESTROYED;
  }
}

TEST_F(MotionTest, AdvancedBounceTurnsByTheBlockedAngles) {
  // A tall wall 12 pixels right: directions within about 72 degrees of 0
  // are blocked at distance 10.
  Spawn(2, 12, -50);
  // In the formula, i and j count ten-degree steps on the two sides of d0. For 0 they are equal,
  // giving 180. For 20 they differ by -4: 20 - 40 + 180 = 160, the mirror angle of a vertical
  // wall. For 340 they differ by 4: 340 + 40 + 180 = 560, which wraps to 200.
  const struct {
    float direction;
    float expected;  // d0 + 10 (j - i) + 180
  } cases[] = {{0, 180}, {20, 160}, {-20 + 360, 200}};
  for (const auto& c : cases) {
    CInstance* in = Mover(0, 0);
    CallAs(in, "motion_set", {c.direction, 10});
    CallAs(in, "move_bounce_solid", {true});
    EXPECT_NEAR(in->m_direction, c.expected, 1e-3) << c.direction;
    in->m_instanceFlags |= INSTANCE_DESTROYED;
  }
  // The tall wall ends at y = 50, so from y = 300 no direction meets it.
  CInstance* open = Mover(0, 300);
  CallAs(open, "motion_set", {0, 10});
  CallAs(open, "move_bounce_solid", {true});
  EXPECT_EQ(open->m_direction, 0) << "nothing within reach: unchanged";
}

TEST_F(MotionTest, MoveAndCollideSlidesAndRecordsEachHitOnce) {
  CInstance* wall = Spawn(1, 30, 0);
  CInstance* in = Mover(0, 0);
  CValue hits = CallAs(in, "move_and_collide", {40, 0, 1});
  // The result is an array of instance references whose index is the instance id, not the object
  // index.
  ASSERT_EQ(RValue_Kind(&hits.v), VALUE_ARRAY);
  ASSERT_EQ(hits.v.arr->length, 1) << "the wall is met several times";
  EXPECT_EQ(RValue_RefType(&hits.v.arr->items[0]), REFTYPE_INSTANCE);
  EXPECT_EQ(RValue_RefIndex(&hits.v.arr->items[0]), wall->m_id);
  EXPECT_FALSE(Collision_Instance(in, wall, true));
  // A plain stop would leave the mover at 20, touching the wall at 30. A larger x, with no overlap
  // left, shows that it slid around the wall.
  EXPECT_GT(in->m_x, 20);

  // The last two arguments cap the travel on each axis separately. With a cap of 5 on x, a move of
  // (40, 10) ends at (105, 110), y still going its full way. Undefined and -1 both leave an axis
  // uncapped. These movers start well away from the wall, so no case records a hit.
  const struct {
    const char* what;
    std::vector<CValue> args;
    float x, y;
  } cases[] = {
      {"no move", {CValue(0), CValue(0), CValue(1)}, 100, 100},
      {"noone", {CValue(40), CValue(0), CValue(-4)}, 100, 100},
      {"x limit", {CValue(40), CValue(10), CValue(1), CValue(4), CValue(), CValue(), CValue(5), CValue()}, 105, 110},
      {"y limit",
       {CValue(40), CValue(40), CValue(1), CValue(4), CValue(0), CValue(0), CValue(-1), CValue(3)},
       140,
       103},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* m = Mover(100, 100);
    const CValue r = CallBuiltin("move_and_collide", c.args, m);
    ASSERT_EQ(RValue_Kind(&r.v), VALUE_ARRAY);
    EXPECT_EQ(r.v.arr->length, 0);
    EXPECT_NEAR(m->m_x, c.x, 1e-3);
    EXPECT_NEAR(m->m_y, c.y, 1e-3);
    m->m_instanceFlags |= INSTANCE_DESTROYED;
  }
  // Already overlapping: nothing moves.
  CInstance* stuck = Mover(32, 0);
  // The wall covers x 30 to 40, so the mover at 32 starts inside it. The call still returns an
  // array, an empty one, and does not report the wall.
  EXPECT_EQ(CallAs(stuck, "move_and_collide", {10, 0, 1}).v.arr->length, 0);
  EXPECT_EQ(stuck->m_x, 32);
  // Without an instance as self this command raises its own text, prefixed with its name, unlike
  // the commands in the next test.
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("move_and_collide", {1, 1, 1});
            }),
            "Error:: move_and_collide::current self is not an instance");
}

TEST_F(MotionTest, UncheckedCommandsRefuseANonInstance) {
  // The same three zeros go to each command, whatever number of arguments it takes, since only the
  // missing self matters here.
  for (const char* name : {"move_contact_solid", "move_snap", "motion_set", "motion_add", "move_wrap", "move_random",
                           "distance_to_object", "distance_to_point", "move_bounce_all"}) {
    EXPECT_EQ(MessageOf([name] { CallBuiltin(name, {0, 0, 0}); }), "current self is not an instance") << name;
  }
}

TEST_F(MotionTest, WrapSnapAndTowardsPoint) {
  // The room is 640 x 480, so x = -1 becomes 639 and 641 becomes 1. An axis whose flag is false
  // keeps its value even outside the room. With a margin of 10, x = -5 is not yet far enough out
  // to wrap.
  const struct {
    float x, y;
    bool hor, vert;
    float margin;
    float wx, wy;
  } wraps[] = {{-1, 5, true, false, 0, 639, 5},
               {641, 5, true, false, 0, 1, 5},
               {-1, -1, false, true, 0, -1, 479},
               {-5, 5, true, false, 10, -5, 5}};
  for (const auto& w : wraps) {
    CInstance* in = Mover(w.x, w.y);
    CallAs(in, "move_wrap", {w.hor, w.vert, w.margin});
    EXPECT_EQ(in->m_x, w.wx) << w.x;
    EXPECT_EQ(in->m_y, w.wy) << w.y;
  }
  CInstance* in = Mover(25, 35);
  // A snap of 0 leaves that axis alone, so y keeps its 35.
  CallAs(in, "move_snap", {10, 0});
  EXPECT_EQ(in->m_x, 20) << "2.5 rounds to even";
  EXPECT_EQ(in->m_y, 35);
  // The mover is now at (20, 35), so the point lies straight above. That is direction 90 and a
  // negative vspeed, because y grows downwards.
  CallAs(in, "move_towards_point", {20, 0, 5});
  EXPECT_EQ(in->m_direction, 90);
  EXPECT_EQ(in->m_vspeed, -5);
  CallAs(in, "move_towards_point", {20, 35, 2});
  EXPECT_EQ(in->m_direction, 90) << "on the point: the old direction stays";
  // Adding 2 in direction 0 to a motion that points straight up changes only the horizontal part,
  // from 0 to 2.
  CallAs(in, "motion_add", {0, 2});
  EXPECT_EQ(in->m_hspeed, 2);
}

TEST_F(MotionTest, RandomPlacementIsSeededAndGivesUpWhenBlocked) {
  CInstance* a = Mover(100, 100);
  Random_Seed(42);
  CallAs(a, "move_random", {8, 8});
  const float ax = a->m_x, ay = a->m_y;
  EXPECT_EQ(std::fmod(ax, 8.0f), 0);
  EXPECT_EQ(std::fmod(ay, 8.0f), 0);
  CInstance* b = Mover(100, 100);
  // Seeding again with the same number must replay the same draws. The first mover is not solid,
  // so it cannot push the second one to another place.
  Random_Seed(42);
  CallAs(b, "move_random", {8, 8});
  EXPECT_EQ(b->m_x, ax);
  EXPECT_EQ(b->m_y, ay);

  // The room is now smaller than the 10 x 10 mover, so no range is left to draw from on either
  // axis.
  room_.width = 9;
  room_.height = 9;
  CInstance* tight = Mover(3, 3);
  CallAs(tight, "move_random", {0, 0});
  EXPECT_EQ(tight->m_x, 0) << "an empty range gives its bound";
  EXPECT_EQ(tight->m_y, 0);

  room_.width = 640;
  // The block covers -100 to 1900 on both axes, so any position tried in the room hits a solid and
  // the mover keeps its old place.
  Spawn(3, -100, -100);
  CInstance* blocked = Mover(7, 7);
  CallAs(blocked, "move_random", {0, 0});
  EXPECT_EQ(blocked->m_x, 7);
  EXPECT_EQ(blocked->m_y, 7);
}

TEST_F(MotionTest, Distances) {
  CInstance* in = Mover(0, 0);
  // With no instance of the object in the room, the distance is this large fixed number and not an
  // error.
  EXPECT_EQ(Real(CallAs(in, "distance_to_object", {1})), 1000000);
  Spawn(1, 40, 0);
  // The first wall is 30 pixels away, but this one overlaps the mover. The nearest instance
  // decides, so the result is 0.
  Spawn(1, 5, 5);
  EXPECT_EQ(Real(CallAs(in, "distance_to_object", {1})), 0);
  // Distance is measured to the nearest edge or corner, and a point inside gives 0. From (13, 14)
  // the corner (10, 10) is 3 and 4 away, which gives 5.
  const struct {
    float x, y;
    double d;
  } points[] = {{5, 5, 0}, {-3, 0, 3}, {13, 14, 5}};  // the box is (0, 0)-(10, 10)
  for (const auto& p : points) EXPECT_EQ(Real(CallAs(in, "distance_to_point", {p.x, p.y})), p.d) << p.x;
}

}  // namespace motion_test
