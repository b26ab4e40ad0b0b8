// Joints: units of the values, the value table's kinds, refused gears, the
// rope's one-sided limit and the records' life with bodies and worlds.
#include "tests/object/physics_fixture.h"

namespace physics_joint_test {

// Makes distance, revolute, gear, rope, weld and friction joints through the world's Create calls,
// then reads and writes them through the record that PhysicsJoint_Find returns for an id. The
// setup loads the objects first and makes the world second, since Body needs both. Some checks
// look past the record at the b2 joint, which works in metres and radians. The later tests treat a
// null lookup as the sign that a joint is gone, whether by DeleteJoint, with one of its bodies or
// with its world.
class PhysicsJointTest : public PhysicsWorldTest {
 protected:
  // The order in the Load list gives the index that Body takes: 0 is the ball and 1 the anchor,
  // whose zero density makes it static.
  void SetUp() override {
    PhysicsWorldTest::SetUp();
    DataFileObjectDesc anchor = PhysicsObj("obj_anchor", 0.0f);
    ASSERT_TRUE(Load({PhysicsObj("obj_ball", 1.0f), anchor}));
    MakeWorld(0.1f, 60);
  }
};

TEST_F(PhysicsJointTest, DistanceLengthsCrossInPixelsAndAreSetInMetres) {
  CInstance* a = Body(0, 0, 0);
  CInstance* b = Body(0, 64, 0);
  const int32_t id = g_physicsWorld->CreateDistanceJoint(a, b, 0, 0, 64, 0, false);
  PhysicsJointRecord* r = PhysicsJoint_Find(id);
  ASSERT_NE(r, nullptr);
  // At 0.1 m per pixel the 64 px between the anchors are 6.4 m in the library.
  EXPECT_FLOAT_EQ(static_cast<b2DistanceJoint*>(r->joint)->GetLength(), 6.4f);
  EXPECT_FLOAT_EQ(r->GetValue(15), 64.0f);
  EXPECT_FLOAT_EQ(r->GetValue(2), 64.0f);  // anchor B x in pixels
  // The setter doesn't scale: 64 is stored as 64 m and reads back as 64 / 0.1 = 640 px. Writing a
  // length just read would make it ten times longer.
  r->SetValue(15, 64.0f);
  EXPECT_FLOAT_EQ(r->GetValue(15), 640.0f);
  // Frequency and ratio read back as set.
  r->SetValue(18, 4.0f);
  r->SetValue(17, 0.5f);
  EXPECT_FLOAT_EQ(r->GetValue(18), 4.0f);
  EXPECT_FLOAT_EQ(r->GetValue(17), 0.5f);
  // The library joint works with a stiffness in place of a frequency, so this looks at the joint
  // itself and not at what the record reads back.
  EXPECT_GT(static_cast<b2DistanceJoint*>(r->joint)->GetStiffness(), 0.0f);
}

TEST_F(PhysicsJointTest, KindsThatDoNotApplyReadZero) {
  CInstance* a = Body(0, 0, 0);
  CInstance* b = Body(0, 64, 0);
  PhysicsJointRecord* distance = PhysicsJoint_Find(g_physicsWorld->CreateDistanceJoint(a, b, 0, 0, 64, 0, false));
  PhysicsJointRecord* revolute =
      PhysicsJoint_Find(g_physicsWorld->CreateRevoluteJoint(a, b, 0, 0, -10, 90, true, 0, 0, false, false));
  for (int32_t kind : {7, 8, 19, 22, 23, -1, 25}) EXPECT_EQ(distance->GetValue(kind), 0.0f) << kind;
  distance->SetValue(7, 5.0f);
  EXPECT_EQ(distance->GetValue(7), 0.0f);
  revolute->SetValue(19, 45.0f);
  // Degrees go in and radians reach the library: 45 x pi / 180 = 0.7853982.
  EXPECT_FLOAT_EQ(static_cast<b2RevoluteJoint*>(revolute->joint)->GetLowerLimit(), 0.7853982f);
  EXPECT_NEAR(revolute->GetValue(19), 45.0f, 1e-4);
  EXPECT_NEAR(revolute->GetValue(20), 90.0f, 1e-4);
  revolute->SetValue(7, 2.0f);
  EXPECT_FLOAT_EQ(revolute->GetValue(7), 2.0f);
  EXPECT_EQ(revolute->GetValue(21), 1.0f);
  // A lower limit above the upper one would trip the library: refused.
  revolute->SetValue(19, 100.0f);
  // The upper limit is 90, so the 100 is ignored and the earlier 45 stays.
  EXPECT_NEAR(revolute->GetValue(19), 45.0f, 1e-4);
}

TEST_F(PhysicsJointTest, GearsTakeOnlyRevoluteAndPrismaticJoints) {
  // The ground is body A of both revolutes; a b2GearJoint couples the bodies on their B sides.
  CInstance* ground = Body(1, 0, 0);
  CInstance* a = Body(0, 50, 0);
  CInstance* b = Body(0, 100, 0);
  PhysicsJointRecord* distance = PhysicsJoint_Find(g_physicsWorld->CreateDistanceJoint(ground, a, 0, 0, 50, 0, false));
  PhysicsJointRecord* first =
      PhysicsJoint_Find(g_physicsWorld->CreateRevoluteJoint(ground, a, 50, 0, 0, 0, false, 0, 0, false, false));
  PhysicsJointRecord* second =
      PhysicsJoint_Find(g_physicsWorld->CreateRevoluteJoint(ground, b, 100, 0, 0, 0, false, 0, 0, false, false));
  EXPECT_EQ(g_physicsWorld->CreateGearJoint(a, b, distance, second, 1.0f), -1);
  // The gear keeps pointers to the two joints it couples, so it has to go before either of them is
  // destroyed.
  const int32_t gear = g_physicsWorld->CreateGearJoint(a, b, first, second, 2.0f);
  ASSERT_GT(gear, 0);
  // Deleting a joint a gear leans on deletes the gear first.
  EXPECT_TRUE(g_physicsWorld->DeleteJoint(first->id));
  EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
  EXPECT_FALSE(g_physicsWorld->DeleteJoint(gear));
}

TEST_F(PhysicsJointTest, ARopeHoldsWithinItsLengthAndLetsBodiesCloser) {
  CInstance* anchor = Body(1, 0, 0);
  CInstance* ball = Body(0, 0, 50);
  const int32_t id = g_physicsWorld->CreateRopeJoint(anchor, ball, 0, 0, 0, 50, 100.0f, false);
  EXPECT_FLOAT_EQ(PhysicsJoint_Find(id)->GetValue(22), 100.0f);
  // The ball first rises towards the anchor: nothing pulls it back to 100 px.
  B(ball)->SetLinearVelocity(b2Vec2(0.0f, -2.0f));
  g_physicsWorld->Update(60, false);
  // Up is negative y. Gravity takes 10/60 of the 2 m/s, which leaves about 1.83 m/s, or 0.31 px in
  // one step.
  EXPECT_LT(ball->m_y, 50.0f);
  // Then it falls and hangs at the rope's length.
  for (int frame = 0; frame < 240; ++frame) g_physicsWorld->Update(60, false);
  // The fall of 50 px is 5 m and takes little over a second; 240 frames give it four, so the ball
  // has time to settle.
  EXPECT_NEAR(ball->m_y, 100.0f, 1.0f);
  // Kind 22 is set in pixels, unlike the length of a distance joint.
  PhysicsJoint_Find(id)->SetValue(22, 150.0f);
  for (int frame = 0; frame < 240; ++frame) g_physicsWorld->Update(60, false);
  EXPECT_NEAR(ball->m_y, 150.0f, 1.5f);
}

TEST_F(PhysicsJointTest, RecordsGoWithTheirBodiesAndTheirWorld) {
  CInstance* a = Body(0, 0, 0);
  CInstance* b = Body(0, 50, 0);
  CInstance* c = Body(0, 100, 0);
  const int32_t ab = g_physicsWorld->CreateDistanceJoint(a, b, 0, 0, 50, 0, false);
  const int32_t bc = g_physicsWorld->CreateWeldJoint(b, c, 75, 0, 30, 2, 0.5f, false);
  const int32_t ac = g_physicsWorld->CreateFrictionJoint(a, c, 50, 0, 1, 1, false);
  // The 30 degrees given to the weld read back in radians with the sign turned, about -0.5236.
  EXPECT_NEAR(PhysicsJoint_Find(bc)->GetValue(8), -30.0f * PHYSICS_PI / 180.0f, 1e-6);
  Physics_DestroyInstanceBody(b);
  EXPECT_EQ(PhysicsJoint_Find(ab), nullptr);
  EXPECT_EQ(PhysicsJoint_Find(bc), nullptr);
  ASSERT_NE(PhysicsJoint_Find(ac), nullptr);
  // Only ac is left of this world's joints, so freeing the world must lower the count by exactly
  // one.
  const int32_t before = PhysicsJoint_Count();
  FreeWorld();
  EXPECT_EQ(PhysicsJoint_Find(ac), nullptr);
  EXPECT_EQ(PhysicsJoint_Count(), before - 1);
  // Ids are never reused.
  MakeWorld();
  CInstance* d = Body(0, 0, 0);
  CInstance* e = Body(0, 50, 0);
  EXPECT_GT(g_physicsWorld->CreateDistanceJoint(d, e, 0, 0, 50, 0, false), ac);
}

}  // namespace physics_joint_test
