// The physics world: steps per frame, contacts turned into Collision events,
// contact data inside those events, the write-back, paused worlds, debug
// drawing and a golden run.
#include <cstring>

#include "tests/object/physics_fixture.h"

namespace physics_world_test {

// Checks what one frame of the physics world does: speed and frame rate give a list of step
// lengths, the bodies move by it, and the contacts of those steps gather in records from which
// Collision events are raised. Positions then show up on the instances in pixels. Most tests load
// objects, make a world, place bodies in it and call Update, in that order. Handlers copy the
// contact data while their event runs, because it can't be asked for afterwards. The last test
// hashes a long run to catch changes in the results.
TEST(PhysicsStepPlanTest, StepsFollowUpdateSpeedOverFrameRate) {
  // The frame gets speed / fps steps of 1 / speed seconds, and a fraction left over becomes a
  // shortened last step. For 90 at 60 the ratio is 1.5, so 1/90 s is followed by 0.5/90 s,
  // together 1/60 s. A speed or rate of zero or less gives no steps.
  const struct {
    int32_t speed, fps;
    std::vector<float> steps;
  } cases[] = {
      {60, 60, {1.0f / 60.0f}},
      {30, 60, {0.5f * (1.0f / 30.0f)}},
      {90, 60, {1.0f / 90.0f, 0.5f * (1.0f / 90.0f)}},
      {120, 60, {1.0f / 120.0f, 1.0f / 120.0f}},
      {60, 0, {}},
      {60, -30, {}},
      {0, 60, {}},
      {-60, 60, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " at " << c.fps);
    float steps[8];
    const int32_t n = PhysicsWorld_StepPlan(c.speed, c.fps, steps, 8);
    // A count above the expected one would index past the end of c.steps in the loop, so a
    // mismatch has to end the test here.
    ASSERT_EQ(n, int32_t(c.steps.size()));
    for (int32_t i = 0; i < n; ++i) EXPECT_FLOAT_EQ(steps[i], c.steps[size_t(i)]);
  }
}

// Each test on this fixture loads its own objects, so it needs no setup beyond the base.
class PhysicsWorldFrameTest : public PhysicsWorldTest {};

// A free-falling body integrates the steps of one frame: at speed 90 a step
// of 1/90 s then one of 0.5/90 s.
TEST_F(PhysicsWorldFrameTest, AFrameStepsTheBodiesByItsPlan) {
  ASSERT_TRUE(Load({PhysicsObj("obj_ball", 1.0f)}));
  MakeWorld(0.1f, 90);
  CInstance* ball = Body(0, 0, 0);
  g_physicsWorld->Update(60, false);
  const float h1 = 1.0f / 90.0f, h2 = 0.5f / 90.0f;
  // The library updates the velocity before the position, so each step covers its new velocity
  // times its length: v1 = 0.1111 and v2 = 0.1667 m/s give 0.1111/90 + 0.1667/180, about 0.00216
  // m.
  const float v1 = 10.0f * h1, v2 = v1 + 10.0f * h2;
  EXPECT_FLOAT_EQ(B(ball)->GetLinearVelocity().y, v2);
  EXPECT_NEAR(B(ball)->GetPosition().y, v1 * h1 + v2 * h2, 1e-7);
  // No frame rate, no step.
  g_physicsWorld->Update(0, false);
  EXPECT_FLOAT_EQ(B(ball)->GetLinearVelocity().y, v2);
}

// Forces act over every step of the frame and are cleared once, after them.
TEST_F(PhysicsWorldFrameTest, ForcesAreClearedOncePerFrame) {
  ASSERT_TRUE(Load({PhysicsObj("obj_ball", 1.0f)}));
  MakeWorld(0.1f, 120);
  g_physicsWorld->SetGravity(0, 0);
  CInstance* ball = Body(0, 0, 0);
  const b2Vec2 c = B(ball)->GetWorldCenter();
  // A force equal to the mass accelerates the body by 1 m/s², and at the centre of mass it causes
  // no spin.
  PhysicsBody_ApplyForce(Physics_BodyOf(ball), c.x, c.y, B(ball)->GetMass(), 0);
  g_physicsWorld->Update(60, false);
  // Two steps of 1/120 s add up to 2/120. Clearing between the steps would leave 1/120, and a
  // force kept past the frame would show as 4/120 after the next Update.
  EXPECT_FLOAT_EQ(B(ball)->GetLinearVelocity().x, 2.0f / 120.0f);
  g_physicsWorld->Update(60, false);
  EXPECT_FLOAT_EQ(B(ball)->GetLinearVelocity().x, 2.0f / 120.0f);
}

TEST_F(PhysicsWorldFrameTest, WriteBackInPixelsWithTheAngleNegated) {
  ASSERT_TRUE(Load({PhysicsObj("obj_box", 1.0f)}));
  MakeWorld(0.1f, 60);
  // Without gravity the step leaves the body where SetTransform puts it, so the values below can
  // be exact.
  g_physicsWorld->SetGravity(0, 0);
  CInstance* box = Body(0, 0, 0);
  B(box)->SetTransform(b2Vec2(10.0f, 5.0f), 0.5f);
  g_physicsWorld->Update(60, false);
  // 10 m / 0.1 = 100 px. The body's 0.5 rad becomes about -28.65 degrees.
  EXPECT_FLOAT_EQ(box->m_x, 100.0f);
  EXPECT_FLOAT_EQ(box->m_y, 50.0f);
  EXPECT_FLOAT_EQ(box->m_imageAngle, -0.5f * 180.0f / PHYSICS_PI);
  EXPECT_TRUE(box->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  // The previous position is where the body was before this frame's step.
  EXPECT_FLOAT_EQ(Physics_BodyOf(box)->previousX, 10.0f);
}

TEST_F(PhysicsWorldFrameTest, ADestroyedInstanceLosesItsBodyBeforeTheStep) {
  ASSERT_TRUE(Load({PhysicsObj("obj_box", 1.0f)}));
  MakeWorld();
  CInstance* keep = Body(0, 0, 0);
  CInstance* gone = Body(0, 100, 0);
  ASSERT_EQ(g_physicsWorld->World()->GetBodyCount(), 2);
  // Only the flag is set, so the body stays until Update finds it.
  gone->m_instanceFlags |= INSTANCE_DESTROYED;
  g_physicsWorld->m_paused = true;
  g_physicsWorld->Update(60, false);
  EXPECT_NE(gone->m_physicsBody, nullptr);  // a paused world releases nothing
  g_physicsWorld->m_paused = false;
  g_physicsWorld->Update(60, false);
  EXPECT_EQ(gone->m_physicsBody, nullptr);
  EXPECT_NE(keep->m_physicsBody, nullptr);
  EXPECT_EQ(g_physicsWorld->World()->GetBodyCount(), 1);
}

TEST_F(PhysicsWorldFrameTest, APausedWorldMovesOnlyPathFollowers) {
  DataFileObjectDesc mover = PhysicsObj("obj_mover", 0.0f);
  mover.kinematic = true;
  ASSERT_TRUE(Load({PhysicsObj("obj_box", 1.0f), mover}));
  MakeWorld();
  // The address serves only as a non-null asset for index 0. It is not a path, which is harmless
  // because the two hooks below ignore the asset they are given.
  Instance_Hooks.pathGet = [](int32_t index) {
    return index == 0 ? reinterpret_cast<const CPathAsset*>(&g_physicsWorld) : nullptr;
  };
  Instance_Hooks.pathLength = [](const CPathAsset*) { return 100.0f; };
  // The path is a straight line of 100 px along x, with position running from 0 to 1.
  Instance_Hooks.pathPoint = [](const CPathAsset*, float position, float* x, float* y, float* speed) {
    *x = position * 100.0f;
    *y = 0.0f;
    *speed = 100.0f;
  };
  CInstance* box = Body(0, 0, 0);
  CInstance* walker = Body(1, 0, 0);
  walker->SetPathIndex(0);
  walker->SetPathSpeed(10.0f);
  walker->SetPathScale(1.0f);
  g_physicsWorld->m_paused = true;
  g_physicsWorld->Update(60, true);
  // Speed 10 on a length of 100 advances the position by 0.1, which the hook turns into x = 10 px;
  // the body is moved along to 1 m.
  EXPECT_FLOAT_EQ(walker->m_x, 10.0f);
  EXPECT_FLOAT_EQ(B(walker)->GetPosition().x, 1.0f);
  // One step would have given the box 10/60 m/s of fall, so zero shows that the world did not
  // step.
  EXPECT_EQ(B(box)->GetLinearVelocity().y, 0.0f);
  EXPECT_EQ(B(box)->GetPosition().y, 0.0f);
}

TEST_F(PhysicsWorldFrameTest, FreeingTheWorldUnlinksEveryInstance) {
  ASSERT_TRUE(Load({PhysicsObj("obj_box", 1.0f)}));
  MakeWorld();
  CInstance* a = Body(0, 0, 0);
  CInstance* b = Body(0, 50, 0);
  // A deactivated instance still points at its body, and that pointer would dangle if freeing the
  // world passed over it.
  b->m_instanceFlags |= INSTANCE_DEACTIVATED;
  FreeWorld();
  EXPECT_EQ(a->m_physicsBody, nullptr);
  EXPECT_EQ(b->m_physicsBody, nullptr);
}

// ---- contacts ---------------------------------------------------------------------------

// Objects: 0 the ground (static), 1 a box (dynamic), 2 a sensor, 3 a ball;
// every pair has Collision events both ways through handlers 0 to 3.
class PhysicsContactTest : public PhysicsWorldTest {
 protected:
  // In Ev the second number is the index of the other object and the third the handler: Ev(4, 1,
  // 0) on the ground runs handler 0 when it meets a box. The events join ground with box, ground
  // with ball and box with sensor.
  void SetUp() override {
    PhysicsWorldTest::SetUp();
    DataFileObjectDesc ball = PhysicsObj("obj_ball", 1.0f, {Ev(4, 0, 3)});
    // Shape 0 is the circle: the first vertex is its centre and the second gives the radius of 5
    // px.
    ball.shape = 0;
    ball.vertices = {{0, 0}, {5, 0}};
    ASSERT_TRUE(Load({PhysicsObj("obj_ground", 0.0f, {Ev(4, 1, 0), Ev(4, 3, 0)}),
                      PhysicsObj("obj_box", 1.0f, {Ev(4, 0, 1), Ev(4, 2, 1)}),
                      PhysicsObj("obj_sensor", 0.0f, {Ev(4, 1, 2)}, true), ball}));
    for (int k = 0; k < 4; ++k) {
      // The current contact is there only during the event, so the handler copies what it needs
      // into a Seen for the test to read after Update.
      g_handlers[k] = [this, k](CInstance* self, CInstance* other) {
        const PhysicsContactRecord* r = g_physicsWorld->m_currentContact;
        Seen s{self, other, r ? r->manifoldCount : -1, g_physicsWorld->GetCollisionPointCount(self), {}, {}};
        // A record can lose a fixture while it waits, hence the null check. The owner tells which
        // instance is side A.
        s.fixtureAOwner = r && r->fixtureA ? Physics_InstanceOf(r->fixtureA->GetBody()) : nullptr;
        for (int32_t i = 0; i < s.points; ++i) {
          float x = 0, y = 0;
          EXPECT_TRUE(g_physicsWorld->GetCollisionPoint(self, i, &x, &y));
          s.pointsXY.push_back({x, y});
          EXPECT_TRUE(g_physicsWorld->GetCollisionNormal(self, i, &x, &y));
          s.normals.push_back({x, y});
        }
        (void)k;
        seen_.push_back(s);
      };
    }
  }
  // One Collision event as its handler saw it. Points and normals share their indices, the points
  // are in pixels, and manifolds is -1 if no contact was current.
  struct Seen {
    CInstance* self;
    CInstance* other;
    int32_t manifolds;
    int32_t points;
    std::vector<std::pair<float, float>> pointsXY;
    std::vector<std::pair<float, float>> normals;
    CInstance* fixtureAOwner = nullptr;
  };
  std::vector<Seen> seen_;
};

TEST_F(PhysicsContactTest, ThreeStepsOfTouchingGiveOneRecordAndTwoEvents) {
  // Speed 180 at 60 frames per second makes three steps a frame, and each adds one manifold to the
  // same record.
  MakeWorld(0.1f, 180);
  CInstance* ground = Body(0, 0, 100);
  // Both boxes are 10 px high, so the ground's top and the box's bottom meet at y = 95 and touch
  // from the first step.
  CInstance* box = Body(1, 0, 90);
  g_physicsWorld->Update(60, false);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].manifolds, 3);
  // A's event first, then B's, each with the other as other.
  EXPECT_EQ(seen_[0].self, seen_[0].fixtureAOwner);
  EXPECT_EQ(seen_[1].other, seen_[0].self);
  EXPECT_EQ(seen_[0].other, seen_[1].self);
  EXPECT_TRUE((seen_[0].self == ground && seen_[1].self == box) || (seen_[0].self == box && seen_[1].self == ground));
  EXPECT_EQ(g_physicsWorld->m_contacts.count, 0);
  // Outside the events there is no contact.
  EXPECT_EQ(g_physicsWorld->GetCollisionPointCount(box), 0);
  float x = 0, y = 0;
  EXPECT_FALSE(g_physicsWorld->GetCollisionPoint(box, 0, &x, &y));
}

TEST_F(PhysicsContactTest, TwoOnePointManifoldsGiveTwoPointsAndOpposedNormals) {
  // Two steps a frame give two manifolds. A circle on a flat edge has one point in each, so the
  // record reports two points in total.
  MakeWorld(0.1f, 120);
  Body(0, 0, 100);
  Body(3, 0, 90);
  g_physicsWorld->Update(60, false);
  ASSERT_EQ(seen_.size(), 2u);
  const Seen& a = seen_[0];
  const Seen& b = seen_[1];
  EXPECT_EQ(a.manifolds, 2);
  EXPECT_EQ(a.points, 2);
  EXPECT_EQ(b.points, 2);
  ASSERT_EQ(a.normals.size(), 2u);
  // Both events read the same record, so the points agree, while the normal is turned round for
  // the other side.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(b.normals[i].first, -a.normals[i].first);
    EXPECT_FLOAT_EQ(b.normals[i].second, -a.normals[i].second);
    EXPECT_EQ(a.pointsXY[i], b.pointsXY[i]);
  }
  // The ball touches the ground's top edge at y = 95 px.
  EXPECT_NEAR(a.pointsXY[1].second, 95.0f, 0.2f);
}

TEST_F(PhysicsContactTest, ASensorReportsOnlyTheBeginningOfAnOverlap) {
  MakeWorld(0.1f, 60);
  // Without gravity the box stays over the sensor, so the silence of the later frames can't come
  // from the two parting.
  g_physicsWorld->SetGravity(0, 0);
  Body(2, 0, 0);
  Body(1, 2, 0);
  g_physicsWorld->Update(60, false);
  EXPECT_EQ(seen_.size(), 2u);
  seen_.clear();
  g_physicsWorld->Update(60, false);
  g_physicsWorld->Update(60, false);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(PhysicsContactTest, ANinthManifoldIsDroppedWithAWarning) {
  // 540 / 60 = 9 steps, one more than the eight manifolds a record holds.
  MakeWorld(0.1f, 540);
  Body(0, 0, 100);
  Body(1, 0, 90);
  // Text captured during the setup must not count as the warning.
  capture_.Clear();
  g_physicsWorld->Update(60, false);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].manifolds, 8);
  EXPECT_NE(capture_.Text().find("WARNING: Too many manifolds in collision\n"), std::string::npos);
}

TEST_F(PhysicsContactTest, DestroyedInstancesRaiseNoEventsAndRemovedFixturesAreSkipped) {
  MakeWorld(0.1f, 60);
  CInstance* ground = Body(0, 0, 100);
  CInstance* box = Body(1, 0, 90);
  box->m_instanceFlags |= INSTANCE_DESTROY_DEFERRED;
  g_physicsWorld->Update(60, false);
  EXPECT_TRUE(seen_.empty());
  // The pair still touches, so with the flag gone the next frame can raise its events.
  box->m_instanceFlags &= ~INSTANCE_DESTROY_DEFERRED;
  // A fixture removed while its record waits is forgotten by the record.
  g_handlers[0] = [&](CInstance*, CInstance*) { Physics_BodyOf(box)->RemoveFixture(0); };
  // This counts on the ground's handler having removed the fixture first; with the fixture still
  // there the box would see contact points and the zero would fail.
  g_handlers[1] = [&](CInstance* self, CInstance*) {
    EXPECT_EQ(g_physicsWorld->GetCollisionPointCount(self), 0);
    seen_.push_back(Seen{self, nullptr, 0, 0, {}, {}});
  };
  g_physicsWorld->Update(60, false);
  // The handler can destroy a fixture because events come after the steps, when the b2World is no
  // longer locked.
  EXPECT_EQ(Physics_BodyOf(box)->fixtures.size(), 0u);
  EXPECT_NE(ground->m_physicsBody, nullptr);
}

// ---- debug drawing --------------------------------------------------------------------------

TEST(PhysicsColourTest, ComponentsBecomeTheLowByteOfTimes256) {
  // The product is cut to an integer and only its low byte kept: 0.9 x 256 = 230.4 gives 230,
  // while 1.0 gives 256, whose low byte is 0. Full intensity therefore comes out as zero.
  const struct {
    float c;
    uint32_t byte;
  } cases[] = {{0.0f, 0}, {0.5f, 128}, {0.9f, 230}, {1.0f, 0}, {0.3f, 76}};
  for (const auto& c : cases) EXPECT_EQ(Physics_ColourByte(c.c), c.byte) << c.c;
  // Red is the lowest byte: 0.3 gives 76 = 0x4C, and 0.9 gives 230 = 0xE6 for the other two.
  EXPECT_EQ(Physics_Colour(b2Color(0.3f, 0.9f, 0.9f)), 0xE6E64Cu);
}

TEST_F(PhysicsContactTest, DebugFlagsDrawShapesJointsAndPairs) {
  MakeWorld(0.1f, 60);
  Body(0, 0, 100);
  CInstance* box = Body(1, 0, 90);
  CInstance* hanger = Body(1, 200, 0);  // jointed bodies do not touch, so the joint is elsewhere
  // This joint is made directly in the library's world, and collideConnected stays false by
  // default.
  b2RevoluteJointDef joint;
  joint.Initialize(B(hanger), B(box), B(box)->GetPosition());
  g_physicsWorld->World()->CreateJoint(&joint);
  g_physicsWorld->Update(60, false);
  // A colour that none of the drawing uses, so the check in the loop shows that DrawDebug puts the
  // caller's colour back.
  g_physicsDrawColour = 0x123456;
  const uint32_t pairColour = 0xE6E64Cu;   // (0.3, 0.9, 0.9)
  const uint32_t jointColour = 0xCCCC80u;  // (0.5, 0.8, 0.8)
  // Colour 0 counts calls of any colour.
  auto count = [](const char* what, uint32_t colour) {
    int n = 0;
    for (const PhysicsDrawCall& c : g_physicsDraws) n += c.what == what && (colour == 0 || c.colour == colour);
    return n;
  };
  const struct {
    int32_t flags;
    bool shapes, joints, pairs;
  } cases[] = {{1 + 2 + 64, true, true, true},
               {1, true, false, false},
               {2, false, true, false},
               {64, false, false, true},
               {16 + 32, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    g_physicsDraws.clear();
    g_physicsWorld->DrawDebug(c.flags);
    EXPECT_EQ(count("triangle", 0) > 0, c.shapes);
    EXPECT_EQ(count("line", jointColour) > 0, c.joints);
    // Ground and box are the one pair in contact, so exactly one line in the pair colour is due.
    EXPECT_EQ(count("line", pairColour), c.pairs ? 1 : 0);
    EXPECT_EQ(g_physicsDrawColour, 0x123456u);
  }
  // Coordinates come out in pixels: the ground's box has its corners at x = +-5, y = 95 and 105.
  g_physicsDraws.clear();
  g_physicsWorld->DrawDebug(1);
  auto corner = [](float x, float y) {
    return std::fabs(std::fabs(x) - 5.0f) < 0.01f && (std::fabs(y - 95.0f) < 0.01f || std::fabs(y - 105.0f) < 0.01f);
  };
  bool sawGroundCorner = false;
  // The recorder keeps two of a triangle's three points, so both are tested, and one hit in any
  // call is enough.
  for (const PhysicsDrawCall& c : g_physicsDraws) sawGroundCorner |= corner(c.a, c.b) || corner(c.c, c.d);
  EXPECT_TRUE(sawGroundCorner);
  g_physicsDraws.clear();
  PhysicsBody_DrawDebug(Physics_BodyOf(box), 10.0f);
  // Four edges of the box and two lines for the cross.
  EXPECT_EQ(count("line", 0), 4 + 2);  // the box's outline and the revolute cross
}

// ---- determinism -------------------------------------------------------------------------------

TEST_F(PhysicsWorldFrameTest, AHundredBodiesGiveTheGoldenHash) {
  // Bodies collide only where Collision events join their objects.
  ASSERT_TRUE(Load({PhysicsObj("obj_ground", 0.0f, {Ev(4, 1, 0)}), PhysicsObj("obj_box", 1.0f, {Ev(4, 1, 0)})}));
  MakeWorld(0.1f, 60);
  // Eighty ground boxes, 10 px wide and 10 px apart, make a floor without gaps from x = -305 to
  // 495.
  for (int32_t k = -30; k < 50; ++k) Body(0, float(k * 10), 300);
  std::vector<CInstance*> boxes;
  // Ten rows of ten boxes with 1 px between columns and 2 px between rows, odd rows shifted by 1
  // px. Box 37 starts at x = 20 + 77 + 1 = 98, y = 36. Creation order is part of the setup, since
  // the solver's results can depend on it.
  for (int32_t k = 0; k < 100; ++k)
    boxes.push_back(Body(1, float(20 + (k % 10) * 11 + (k / 10) % 2), float(k / 10 * 12)));
  for (int32_t frame = 0; frame < 300; ++frame) g_physicsWorld->Update(60, false);
  uint64_t hash = 1469598103934665603ull;
  for (CInstance* in : boxes) {
    // The pile spread out on the ground (its top at y = 295).
    EXPECT_LT(in->m_y, 295.0f);
    for (float f : {in->m_x, in->m_y, in->m_imageAngle}) {
      uint32_t bits = 0;
      // The raw bits are hashed, so even a difference in a float's last bit, too small for a
      // tolerance to notice, counts.
      memcpy(&bits, &f, sizeof bits);
      hash = (hash ^ bits) * 1099511628211ull;
    }
  }
  // The value holds for this exact scene, frame count and hashing order; changing any of them
  // calls for a new one.
  EXPECT_EQ(hash, 6383009612614277893ull);
}

}  // namespace physics_world_test
