// Motion of instances: friction and gravity, motion_add, speed/direction
// consistency, and path following with each end action.
#include <cmath>

#include "tests/value/instance_fixture.h"

namespace instance_motion_test {

namespace {

using InstanceMotionTest = InstanceTest;

// Small hand-worked motions are run through the instance and the stored floats compared with the
// expected values. Velocity is kept in two forms, speed with direction and hspeed with vspeed; the
// setters and AddMotion keep them in step, but a test that writes a field directly must supply the
// other form itself where it matters. The y axis points down, so direction 90 means a negative
// vspeed. Path tests call StartPath once and then PathStep per step, which returns true on the
// step that reaches an end; progress is kept in m_pathState.
TEST_F(InstanceMotionTest, FrictionSlowsTowardsZeroAndNeverReverses) {
  // Friction larger than the speed stops at zero: 0.5 with friction 1 gives 0, not -0.5. It works
  // on the magnitude, so -3 becomes -2, and a negative friction speeds up, 2 to 2.5.
  struct Case {
    float speed, friction, expected;
  } cases[] = {
      {5.0f, 1.0f, 4.0f},   {0.5f, 1.0f, 0.0f},  {-3.0f, 1.0f, -2.0f}, {-0.5f, 1.0f, 0.0f},
      {0.0f, 1.0f, 0.0f},   {3.0f, 0.0f, 3.0f},  {1.0f, 1.0f, 0.0f},   {2.0f, -0.5f, 2.5f},
  };
  for (const Case& c : cases) {
    CInstance* i = Make(0, 0);
    i->m_direction = 0.0f;
    i->m_speed = c.speed;
    i->m_hspeed = c.speed;
    i->m_friction = c.friction;
    // The link counter stands in for "components were recomputed"; the rows 0 with friction 1 and
    // 3 with friction 0 must leave it alone.
    const int updatesBefore = world_.collisionLinkUpdates;
    i->ApplyFrictionGravity();
    EXPECT_EQ(i->m_speed, c.expected) << c.speed << " friction " << c.friction;
    EXPECT_EQ(i->m_hspeed, c.expected) << c.speed << " friction " << c.friction;
    if (c.speed == c.expected) {
      EXPECT_EQ(world_.collisionLinkUpdates, updatesBefore) << "nothing to recompute";
    }
  }
}

TEST_F(InstanceMotionTest, GravityAddsAlongItsDirectionAndRecomputesDirectionAndSpeed) {
  CInstance* i = Make(0, 0);
  i->m_gravity = 1.0f;  // direction 270 by default: downwards
  i->ApplyFrictionGravity();
  i->ApplyFrictionGravity();
  EXPECT_NEAR(i->m_hspeed, 0.0f, 1e-6f);
  EXPECT_EQ(i->m_vspeed, 2.0f);
  EXPECT_EQ(i->m_direction, 270.0f);  // snapped to the whole degree
  EXPECT_EQ(i->m_speed, 2.0f);

  CInstance* j = Make(0, 0, 100002);
  j->m_gravity = 0.5f;
  j->m_gravityDirection = 0.0f;
  // Only the component is written, and gravity rebuilds the rest from it: -2 + 0.5 = -1.5, hence
  // direction 180 and speed 1.5.
  j->m_hspeed = -2.0f;
  j->ApplyFrictionGravity();
  EXPECT_EQ(j->m_hspeed, -1.5f);
  EXPECT_EQ(j->m_direction, 180.0f);
  EXPECT_EQ(j->m_speed, 1.5f);
}

TEST_F(InstanceMotionTest, FrictionAppliesBeforeGravity) {
  CInstance* i = Make(0, 0);
  i->SetDirection(0.0f);
  i->SetSpeed(1.0f);
  // The numbers tell the two orders apart. With gravity first the speed would be about 1.41,
  // friction 2 would bring it to zero, and vspeed would end at 0 instead of -1.
  i->m_friction = 2.0f;
  i->m_gravity = 1.0f;
  i->m_gravityDirection = 90.0f;
  i->ApplyFrictionGravity();  // friction stops, then gravity pulls up
  EXPECT_NEAR(i->m_hspeed, 0.0f, 1e-6f);
  EXPECT_EQ(i->m_vspeed, -1.0f);
  EXPECT_EQ(i->m_direction, 90.0f);
}

TEST_F(InstanceMotionTest, AddMotionSumsVectors) {
  CInstance* i = Make(0, 0);
  // 3 to the right and 4 up make a 3-4-5 triangle: speed 5, direction atan(4/3), about 53.13
  // degrees.
  i->AddMotion(0.0f, 3.0f);
  i->AddMotion(90.0f, 4.0f);
  EXPECT_NEAR(i->m_hspeed, 3.0f, 1e-6f);  // cos of the float 90 degrees is not 0
  EXPECT_EQ(i->m_vspeed, -4.0f);
  EXPECT_EQ(i->m_speed, 5.0f);
  EXPECT_NEAR(i->m_direction, 53.130102f, 1e-4f);
}

TEST_F(InstanceMotionTest, DirectionIsReducedIntoZeroTo360AndDrivesTheComponents) {
  struct Case {
    float given, stored;
  } cases[] = {{-90.0f, 270.0f}, {720.0f, 0.0f}, {450.0f, 90.0f}, {-360.0f, 0.0f}, {359.5f, 359.5f}};
  for (const Case& c : cases) {
    CInstance* i = Make(0, 0);
    // The speed has to be in place first, because SetDirection derives both components from it.
    i->m_speed = 2.0f;
    i->SetDirection(c.given);
    EXPECT_EQ(i->m_direction, c.stored) << c.given;
    EXPECT_GE(i->m_direction, 0.0f);
    EXPECT_LT(i->m_direction, 360.0f);
    const float a = c.stored * INSTANCE_DEG_TO_RAD;
    EXPECT_NEAR(i->m_hspeed, std::cos(a) * 2.0f, 1e-4f) << c.given;
    EXPECT_NEAR(i->m_vspeed, -std::sin(a) * 2.0f, 1e-4f) << c.given;
  }
  CInstance* down = Make(0, 0);
  down->m_speed = 3.0f;
  down->SetDirection(-90.0f);
  EXPECT_EQ(down->m_hspeed, 0.0f);  // snapped, not a rounding residue
  EXPECT_EQ(down->m_vspeed, 3.0f);
}

TEST_F(InstanceMotionTest, SettingAComponentToItsValueRecomputesNothing) {
  CInstance* i = Make(0, 0);
  i->SetHSpeed(2.0f);
  const int before = world_.collisionLinkUpdates;
  i->SetHSpeed(2.0f);
  // SetHSpeed(2) already made the speed 2, so this call changes nothing either.
  i->SetSpeed(2.0f);
  EXPECT_EQ(world_.collisionLinkUpdates, before);
  // Components 2 and -2 point up and right: 45 degrees, with speed the square root of 8.
  i->SetVSpeed(-2.0f);
  EXPECT_EQ(i->m_direction, 45.0f);
  EXPECT_NEAR(i->m_speed, 2.8284271f, 1e-6f);
}

// Paths 0 and 1 are 100 long, so a speed of 50 advances the position by 0.5 a step and two steps
// reach the end. Path 2 has no length.
class PathTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    world_.paths[0] = FakePath{0, 0, 100, 0};   // 100 long, to the right
    world_.paths[1] = FakePath{0, 0, 0, 100};   // downwards
    world_.paths[2] = FakePath{0, 0, 0, 0, true};
  }
};

TEST_F(PathTest, RestartWrapsToTheStartInTheSameStep) {
  CInstance* i = Make(0, 0);
  i->StartPath(0, 50.0f, 1.0f, 0.0f, false, PATH_END_RESTART);
  EXPECT_FALSE(i->PathStep());
  EXPECT_EQ(i->m_pathState->pathPosition, 0.5f);
  EXPECT_EQ(i->m_x, 50.0f);
  // The position reaches 1 and wraps to 0 within this call, so the instance is never left standing
  // at x 100.
  EXPECT_TRUE(i->PathStep());
  EXPECT_EQ(i->m_pathState->pathPosition, 0.0f);
  EXPECT_EQ(i->m_pathState->pathIndex, 0);
  EXPECT_EQ(i->m_x, 0.0f);
}

TEST_F(PathTest, StopHoldsTheEndAndEndsFollowing) {
  CInstance* i = Make(0, 0);
  i->StartPath(0, 50.0f, 1.0f, 0.0f, false, PATH_END_STOP);
  i->PathStep();
  // Reaching the end pins the position at 1 and sets the index to -1, which turns later steps into
  // no-ops that return false.
  EXPECT_TRUE(i->PathStep());
  EXPECT_EQ(i->m_pathState->pathPosition, 1.0f);
  EXPECT_EQ(i->m_pathState->pathIndex, -1);
  EXPECT_EQ(i->m_x, 100.0f);
  EXPECT_FALSE(i->PathStep());  // no path any more
}

TEST_F(PathTest, ReverseFlipsTheSpeedAtEachEnd) {
  CInstance* i = Make(0, 0);
  i->StartPath(0, 50.0f, 1.0f, 0.0f, false, PATH_END_REVERSE);
  i->PathStep();
  // At the end the speed becomes -50, so the third step goes from 1 back to 0.5 and the fourth
  // reaches 0, where the sign flips again.
  EXPECT_TRUE(i->PathStep());
  EXPECT_EQ(i->m_pathState->pathSpeed, -50.0f);
  EXPECT_EQ(i->m_pathState->pathPosition, 1.0f);
  EXPECT_FALSE(i->PathStep());
  EXPECT_EQ(i->m_x, 50.0f);
  EXPECT_TRUE(i->PathStep());
  EXPECT_EQ(i->m_pathState->pathSpeed, 50.0f);
  EXPECT_EQ(i->m_pathState->pathPosition, 0.0f);
}

TEST_F(PathTest, ContinueShiftsThePathByItsEndToEndOffset) {
  CInstance* i = Make(0, 0);
  i->StartPath(0, 50.0f, 1.0f, 0.0f, false, PATH_END_CONTINUE);
  i->PathStep();
  // End minus start, 100, is added to the offset while the position returns to 0. The instance
  // therefore stays at x 100 without a jump, and the next step reaches 100 + 50.
  EXPECT_TRUE(i->PathStep());
  EXPECT_EQ(i->m_pathState->pathPosition, 0.0f);
  EXPECT_EQ(i->m_pathState->pathXOffset, 100.0f);
  EXPECT_EQ(i->m_x, 100.0f);
  i->PathStep();
  EXPECT_EQ(i->m_x, 150.0f);
}

TEST_F(PathTest, UnknownEndActionStopsAtTheEnd) {
  CInstance* i = Make(0, 0);
  // End action 9 is expected to give the same result as PATH_END_STOP.
  i->StartPath(0, 50.0f, 1.0f, 0.0f, false, 9);
  i->PathStep();
  EXPECT_TRUE(i->PathStep());
  EXPECT_EQ(i->m_pathState->pathPosition, 1.0f);
  EXPECT_EQ(i->m_pathState->pathIndex, -1);
}

TEST_F(PathTest, AfterAStepSpeedIsZeroAndDirectionFollowsTheStep) {
  CInstance* i = Make(0, 0);
  i->StartPath(1, 25.0f, 1.0f, 0.0f, false, PATH_END_STOP);
  // 25 of 100 units gives position 0.25 and y 25. The direction comes from the move itself,
  // straight down, while all speeds are zeroed.
  i->PathStep();
  EXPECT_EQ(i->m_y, 25.0f);
  EXPECT_EQ(i->m_speed, 0.0f);
  EXPECT_EQ(i->m_hspeed, 0.0f);
  EXPECT_EQ(i->m_vspeed, 0.0f);
  EXPECT_EQ(i->m_direction, 270.0f);
}

TEST_F(PathTest, RelativeStartKeepsThePositionAndScaleAndOrientationApply) {
  CInstance* i = Make(10, 20);
  i->StartPath(0, 50.0f, 2.0f, 90.0f, true, PATH_END_STOP);
  EXPECT_EQ(i->m_pathState->pathXOffset, 10.0f);
  EXPECT_EQ(i->m_pathState->pathYOffset, 20.0f);
  i->PathStep();  // speed factor 100 / (scale 2 x 100): a quarter of the way
  EXPECT_EQ(i->m_pathState->pathPosition, 0.25f);
  EXPECT_NEAR(i->m_x, 10.0f, 1e-4f);  // rotated 90 degrees: straight up
  // A quarter of the path is 25, scaled to 50; the 90 degree turn makes that upward, so y is 20 -
  // 50 = -30.
  EXPECT_NEAR(i->m_y, 20.0f - 50.0f, 1e-4f);
}

TEST_F(PathTest, AbsoluteStartMovesToTheStartingEnd) {
  CInstance* i = Make(300, 300);
  // A negative speed starts from the far end, so position and previous position are both 1 and the
  // instance jumps to (100, 0).
  i->StartPath(0, -50.0f, 1.0f, 0.0f, false, PATH_END_STOP);
  EXPECT_EQ(i->m_pathState->pathPosition, 1.0f);
  EXPECT_EQ(i->m_pathState->pathPositionPrevious, 1.0f);
  EXPECT_EQ(i->m_x, 100.0f);
  EXPECT_EQ(i->m_y, 0.0f);
  EXPECT_EQ(i->m_pathState->pathXOffset, 0.0f);
}

// The rows are a missing path, one of zero length and a negative scale. Each still creates the
// path state, but with index -1, so PathStep returns false.
TEST_F(PathTest, BadPathsEndFollowingInsteadOfStarting) {
  struct Case {
    int32_t path;
    float scale;
  } cases[] = {{7, 1.0f}, {2, 1.0f}, {0, -1.0f}};
  for (const Case& c : cases) {
    CInstance* i = Make(0, 0);
    i->StartPath(c.path, 10.0f, c.scale, 0.0f, false, PATH_END_STOP);
    EXPECT_EQ(i->m_pathState->pathIndex, -1) << c.path;
    EXPECT_FALSE(i->PathStep());
  }
  CInstance* ended = Make(0, 0);
  ended->StartPath(-1, 10.0f, 1.0f, 0.0f, false, PATH_END_STOP);
  EXPECT_EQ(ended->m_pathState->pathIndex, -1);
}

TEST_F(PathTest, PathStateIsMadeOnFirstWriteWithItsDefaults) {
  CInstance* i = Make(0, 0);
  // The state is allocated on the first write, so code reading m_pathState must expect null until
  // then.
  EXPECT_EQ(i->m_pathState, nullptr);
  i->SetPathPosition(1.5f);
  ASSERT_NE(i->m_pathState, nullptr);
  EXPECT_EQ(i->m_pathState->pathPosition, 1.0f);  // clamped
  EXPECT_EQ(i->m_pathState->pathIndex, -1);
  EXPECT_EQ(i->m_pathState->pathScale, 0.0f);
  EXPECT_EQ(i->m_pathState->timelineIndex, -1);
  EXPECT_EQ(i->m_pathState->timelineSpeed, 1.0f);
  i->SetPathPositionPrevious(-2.0f);
  EXPECT_EQ(i->m_pathState->pathPositionPrevious, 0.0f);
}

}  // namespace

}  // namespace instance_motion_test
