// Fixture templates, binding (body types, fixture ids, offsets, collision
// categories), bodies made from object settings, overlap tests, ray casts
// and the phy_ variables.
#include "tests/object/physics_fixture.h"

namespace physics_body_test {

class PhysicsTemplateTest : public PhysicsWorldTest {};

// Points go in one at a time and the winding is judged as the list grows. With y pointing down, a
// clockwise turn has a positive cross product: (0,0), (10,0), (10,10) gives 10*10 - 0*0 = 100 and
// passes, while the same corners with the last two swapped give 10*-10 - 10*0 = -100 and are
// refused.
TEST_F(PhysicsTemplateTest, PolygonPointsMustRunClockwiseOnScreen) {
  const struct {
    std::vector<b2Vec2> points;
    // The verdict on the final point alone; results of earlier points are overwritten in the loop
    // and go unchecked.
    bool lastAccepted;
  } cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}}, true},
      {{{0, 0}, {10, 10}, {10, 0}}, false},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
      {{{0, 0}, {10, 0}, {10, 10}, {9, 1}}, false},  // concave
  };
  // In the concave row the first three points form the triangle already accepted in the first row.
  // Adding (9,1) makes the closing turn negative: edges (-1,-9) and (-9,-1) give 1 - 81 = -80, so
  // the fourth call is the one refused.
  for (const auto& c : cases) {
    CFixtureTemplate* t = FixtureTemplate_Create();
    t->SetPolygonShape();
    std::string message = "(no error)";
    bool last = false;
    for (const b2Vec2& p : c.points) {
      // Cleared before each call, because an error raised inside AddPoint can skip the assignment
      // and leave the previous point's true behind.
      last = false;
      message = MessageOf([&] { last = t->AddPoint(p.x, p.y); });
    }
    EXPECT_EQ(last, c.lastAccepted);
    if (!c.lastAccepted) {
      EXPECT_EQ(message, "ERROR: The polygon shape for fixture " + std::to_string(t->m_id) +
                             " is concave or ordered anti-clockwise");
    }
    // The refused point stays in the list.
    EXPECT_EQ(t->m_points.size(), c.points.size());
  }
}

TEST_F(PhysicsTemplateTest, PolygonsTakeEightPointsChainsAnyNumber) {
  CFixtureTemplate* polygon = FixtureTemplate_Create();
  CFixtureTemplate* chain = FixtureTemplate_Create();
  polygon->SetPolygonShape();
  chain->SetChainShape(false);
  for (int32_t k = 0; k < 8; ++k) {
    // Steps of 45 degrees round the unit circle. A growing angle runs clockwise with y down, so
    // the winding check has no reason to refuse these points.
    const float a = float(k) * 2.0f * PHYSICS_PI / 8.0f;
    EXPECT_TRUE(polygon->AddPoint(cosf(a), sinf(a))) << k;
  }
  EXPECT_FALSE(polygon->AddPoint(0, 0));
  // The size tells the two kinds of refusal apart. A point refused for its winding stays in the
  // list, as the test above shows, but a ninth point is not stored.
  EXPECT_EQ(polygon->m_points.size(), 8u);
  // Twenty points on one straight line: a chain is held neither to the limit of eight nor to a
  // convex outline.
  for (int32_t k = 0; k < 20; ++k) EXPECT_TRUE(chain->AddPoint(float(k), 0));
  EXPECT_EQ(chain->m_points.size(), 20u);
  // Without a shape there is nothing to add to.
  CFixtureTemplate* bare = FixtureTemplate_Create();
  EXPECT_EQ(MessageOf([&] { bare->AddPoint(0, 0); }), "physics_fixture_add_point called without shape having been set");
  EXPECT_NE(bare->m_id, polygon->m_id);
  // Deleting answers true while the id is known and false the second time, so a repeated delete is
  // harmless to the caller.
  EXPECT_TRUE(FixtureTemplate_Delete(bare->m_id));
  EXPECT_FALSE(FixtureTemplate_Delete(bare->m_id));
}

// ---- binding ----------------------------------------------------------------------------

class PhysicsBindTest : public PhysicsWorldTest {
 protected:
  // The base set-up has to run first, as loading and world creation build on it. Object 0 is then
  // obj_plain, which has no physics settings, so its bodies come from BindFixture. At scale 0.1
  // ten pixels make one metre.
  void SetUp() override {
    PhysicsWorldTest::SetUp();
    ASSERT_TRUE(Load({Obj("obj_plain")}));
    MakeWorld(0.1f, 60);
  }
  // The two sizes are half extents in metres, so the box is 1 m wide, or 10 px at this world's
  // scale. Every call makes a new template, which keeps one bind's density and flag out of the
  // next.
  CFixtureTemplate* Box(float density, bool kinematic = false) {
    CFixtureTemplate* t = FixtureTemplate_Create();
    t->SetBoxShape(0.5f, 0.5f);
    t->m_density = density;
    t->m_kinematic = kinematic;
    return t;
  }
};

// Density is decided first: above zero the body is dynamic even with the kinematic flag set. The
// flag matters at density zero, where it picks kinematic over static.
TEST_F(PhysicsBindTest, DensityAndTheKinematicFlagChooseTheBodyType) {
  const struct {
    float density;
    bool kinematic;
    b2BodyType type;
  } cases[] = {{0.0f, true, b2_kinematicBody},
               {0.5f, true, b2_dynamicBody},
               {0.5f, false, b2_dynamicBody},
               {0.0f, false, b2_staticBody}};
  for (const auto& c : cases) {
    // A fresh instance for each row, so that each bind creates its own body and no type is left
    // over from the row before.
    CInstance* in = Spawn(0, 10, 20);
    EXPECT_EQ(g_physicsWorld->BindFixture(Box(c.density, c.kinematic), in, 0, 0, false), 0);
    EXPECT_EQ(B(in)->GetType(), c.type);
    EXPECT_FLOAT_EQ(B(in)->GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(B(in)->GetPosition().y, 2.0f);
  }
  // A static body given a velocity becomes kinematic.
  CInstance* in = Spawn(0, 0, 0);
  g_physicsWorld->BindFixture(Box(0.0f), in, 0, 0, false);
  // A zero velocity is not enough to convert the body; the change comes with the first non-zero
  // one.
  PhysicsBody_SetLinearVelocity(Physics_BodyOf(in), 0.0f, 0.0f);
  EXPECT_EQ(B(in)->GetType(), b2_staticBody);
  PhysicsBody_SetLinearVelocity(Physics_BodyOf(in), 1.0f, 0.0f);
  EXPECT_EQ(B(in)->GetType(), b2_kinematicBody);
  // The library ignores a velocity set on a static body, so the type must change before the
  // velocity is applied for 1.0 to be read here. The value also shows that this function takes
  // metres per second, with no pixel scaling.
  EXPECT_FLOAT_EQ(B(in)->GetLinearVelocity().x, 1.0f);
}

TEST_F(PhysicsBindTest, FixtureIdsCountPerBodyAndAreNeverReused) {
  CInstance* in = Spawn(0, 0, 0);
  EXPECT_EQ(g_physicsWorld->BindFixture(Box(1.0f), in, 0, 0, false), 0);
  EXPECT_EQ(g_physicsWorld->BindFixture(Box(1.0f), in, 20, 0, false), 1);
  // The second bind adds its fixture to the body the first one made, so one instance still means
  // one body in the world.
  EXPECT_EQ(g_physicsWorld->World()->GetBodyCount(), 1);
  int32_t fixtures = 0;
  for (const b2Fixture* f = B(in)->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
  EXPECT_EQ(fixtures, 2);
  EXPECT_TRUE(Physics_BodyOf(in)->RemoveFixture(0));
  // An id that has been removed is reported as unknown and does not fall through to another
  // fixture.
  EXPECT_FALSE(Physics_BodyOf(in)->RemoveFixture(0));
  EXPECT_FLOAT_EQ(PhysicsBody_GetFixtureDensity(Physics_BodyOf(in), 1), 1.0f);
  EXPECT_EQ(PhysicsBody_GetFixtureDensity(Physics_BodyOf(in), 0), 0.0f);
  // Id 0 is free again by now, yet the counter goes on to 2. A script still holding the old id 0
  // therefore cannot reach the new fixture by mistake.
  EXPECT_EQ(g_physicsWorld->BindFixture(Box(1.0f), in, 0, 0, false), 2);
  // Removing every fixture keeps the body; the next bind takes the new type.
  Physics_BodyOf(in)->RemoveFixture(1);
  Physics_BodyOf(in)->RemoveFixture(2);
  EXPECT_NE(B(in), nullptr);
  // Density 0 with the kinematic flag would not fit the dynamic type the body had so far. With no
  // fixtures left, the bind chooses the type anew, while the id counter carries on from 2 to 3.
  EXPECT_EQ(g_physicsWorld->BindFixture(Box(0.0f, true), in, 0, 0, false), 3);
  EXPECT_EQ(B(in)->GetType(), b2_kinematicBody);
}

// The instance at 50 px puts the body at 5 m, and the offset of 10 px puts the fixture's centre 1
// m further, at 6 m. The body's own offsetX stays 0, unlike bodies made from object settings,
// where it holds the distance from body to instance origin.
TEST_F(PhysicsBindTest, ScriptOffsetsMoveTheShapeNotTheBody) {
  CInstance* in = Spawn(0, 50, 50);
  g_physicsWorld->BindFixture(Box(1.0f), in, 10, 0, false);
  EXPECT_FLOAT_EQ(B(in)->GetPosition().x, 5.0f);
  // The centre is compared and not an edge, because the library widens a polygon's box evenly by
  // its skin radius, which leaves the middle where it was.
  const b2AABB box = B(in)->GetFixtureList()->GetAABB(0);
  EXPECT_NEAR(box.GetCenter().x, 6.0f, 1e-5);
  EXPECT_EQ(Physics_BodyOf(in)->offsetX, 0.0f);
}

TEST_F(PhysicsBindTest, ShapesTheLibraryCannotTakeAreRefused) {
  CInstance* in = Spawn(0, 0, 0);
  CFixtureTemplate* none = FixtureTemplate_Create();
  EXPECT_EQ(MessageOf([&] { g_physicsWorld->BindFixture(none, in, 0, 0, false); }),
            "No fixture shape data present for obj_plain\n");
  // Two points are accepted one by one, since a list under construction may be short. The minimum
  // of three is enforced when the template is bound.
  CFixtureTemplate* few = FixtureTemplate_Create();
  few->SetPolygonShape();
  few->AddPoint(0, 0);
  few->AddPoint(1, 0);
  EXPECT_EQ(MessageOf([&] { g_physicsWorld->BindFixture(few, in, 0, 0, false); }),
            "Too few vertices in polygon shape fixture for obj_plain");
  // Points on one line make no polygon; our check refuses before the library sees them.
  CFixtureTemplate* line = FixtureTemplate_Create();
  line->SetPolygonShape();
  line->AddPoint(0, 0);
  line->AddPoint(1, 0);
  line->AddPoint(2, 0);
  // Three points pass the count check but enclose no area, so the bind answers -1. This call comes
  // before the assert reports are switched on; the next one repeats the bind to read the text.
  EXPECT_EQ(g_physicsWorld->BindFixture(line, in, 0, 0, false), -1);
  Physics_EnableAssertReports();
  EXPECT_EQ(MessageOf([&] { g_physicsWorld->BindFixture(line, in, 0, 0, false); }), "HullIsSolid(m_points) ");
  // None of the refused binds may leave an empty body on the instance.
  EXPECT_EQ(in->m_physicsBody, nullptr);
  // A chain bound twice is rebuilt each time.
  CFixtureTemplate* chain = FixtureTemplate_Create();
  chain->SetChainShape(true);
  for (const b2Vec2& p : {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(1, 1)}) chain->AddPoint(p.x, p.y);
  // Ids 0 and 1 also show that the refused binds above used up no fixture id.
  EXPECT_EQ(g_physicsWorld->BindFixture(chain, in, 0, 0, false), 0);
  EXPECT_EQ(g_physicsWorld->BindFixture(chain, in, 0, 0, false), 1);
}

// ---- categories ---------------------------------------------------------------------------

class PhysicsCategoryTest : public PhysicsWorldTest {
 protected:
  // The positive density makes the bodies dynamic; the radius is in metres.
  CFixtureTemplate* Circle() {
    CFixtureTemplate* t = FixtureTemplate_Create();
    t->SetCircleShape(0.5f);
    t->m_density = 1.0f;
    return t;
  }
};

TEST_F(PhysicsCategoryTest, CollidingObjectsGetEachOthersBitAlsoOnEarlierFixtures) {
  // Only obj_a lists an event, and it names object 1, obj_b. The -1 means no parent. One side's
  // event is enough for both objects to get a category and each other's bit.
  ASSERT_TRUE(Load({Obj("obj_a", -1, {Ev(4, 1, 0)}), Obj("obj_b"), Obj("obj_loner")}));
  MakeWorld();
  CInstance* a = Spawn(0, 0, 0);
  CInstance* b = Spawn(1, 100, 0);
  CInstance* loner = Spawn(2, 200, 0);
  // Bound before b on purpose: a's fixture must exist while b has no category, so that the later
  // bind has an earlier fixture to update.
  g_physicsWorld->BindFixture(Circle(), a, 0, 0, false);
  const b2Fixture* fa = B(a)->GetFixtureList();
  EXPECT_EQ(Physics_FixtureMask(fa), 0u);  // b has no category yet
  g_physicsWorld->BindFixture(Circle(), b, 0, 0, false);
  const b2Fixture* fb = B(b)->GetFixtureList();
  const uint32_t bitA = Physics_FixtureCategory(fa), bitB = Physics_FixtureCategory(fb);
  EXPECT_NE(bitA, 0u);
  EXPECT_NE(bitB, 0u);
  EXPECT_NE(bitA, bitB);
  // The fixture pointer was taken before b was bound, so this reads the mask as changed in place
  // on the existing fixture.
  EXPECT_EQ(Physics_FixtureMask(fa), bitB);
  EXPECT_EQ(Physics_FixtureMask(fb), bitA);
  g_physicsWorld->BindFixture(Circle(), loner, 0, 0, false);
  // An object with no collision partner takes up none of the 32 slots; -1 marks that it has none.
  EXPECT_EQ(Physics_BodyOf(loner)->categorySlot, -1);
  EXPECT_EQ(Physics_FixtureCategory(B(loner)->GetFixtureList()), 0u);
  EXPECT_EQ(Physics_FixtureMask(B(loner)->GetFixtureList()), 0u);
}

TEST_F(PhysicsCategoryTest, TheFilterDecidesOnThe32BitsAndPositiveGroups) {
  ASSERT_TRUE(Load({Obj("obj_plain")}));
  MakeWorld();
  CInstance* a = Spawn(0, 0, 0);
  CInstance* b = Spawn(0, 0, 0);
  g_physicsWorld->BindFixture(Circle(), a, 0, 0, false);
  g_physicsWorld->BindFixture(Circle(), b, 0, 0, false);
  b2Fixture* fa = B(a)->GetFixtureList();
  b2Fixture* fb = B(b)->GetFixtureList();
  // The filter is called directly, so no world step is needed and the positions of the bodies play
  // no part.
  CPhysicsContactFilter filter;
  const struct {
    // Each side's category must be in the other's mask. In the first row bit 31 is in maskB and
    // bit 20 in maskA, so they collide; in the second maskB holds bit 30 and one direction fails.
    // Equal groups override the bits, positive to collide (3, 3) and negative to refuse (-3, -3).
    // Unequal groups (3, 4) fall back to the bits, here all zero.
    uint32_t catA, maskA, catB, maskB;
    int16 groupA, groupB;
    bool collide;
  } cases[] = {
      {1u << 31, 1u << 20, 1u << 20, 1u << 31, 0, 0, true},  // bits above 16
      {1u << 31, 1u << 20, 1u << 20, 1u << 30, 0, 0, false},
      {0, 0, 0, 0, 3, 3, true},
      {1, 1, 1, 1, -3, -3, false},
      {0, 0, 0, 0, 3, 4, false},
  };
  for (const auto& c : cases) {
    Physics_SetFixtureFilter(fa, c.catA, c.maskA);
    Physics_SetFixtureFilter(fb, c.catB, c.maskB);
    b2Filter f = fa->GetFilterData();
    // Physics_SetFixtureFilter takes no group, so the group goes in through the library's own
    // filter data.
    f.groupIndex = c.groupA;
    fa->SetFilterData(f);
    f.groupIndex = c.groupB;
    fb->SetFilterData(f);
    EXPECT_EQ(filter.ShouldCollide(fa, fb), c.collide) << c.catA << " " << c.groupA;
  }
}

TEST_F(PhysicsCategoryTest, TheThirtyThirdObjectGetsNoCategory) {
  std::vector<DataFileObjectDesc> objects;
  // Each object lists an event with itself, so each one needs a category of its own.
  for (int32_t k = 0; k < 33; ++k) objects.push_back(Obj("obj_" + std::to_string(k), -1, {Ev(4, k, 0)}));
  ASSERT_TRUE(Load(objects));
  MakeWorld();
  // Slots are handed out in order, 0 to 31, one for each bit of the 32-bit mask. Object 32 then
  // finds none left.
  for (int32_t k = 0; k < 32; ++k) EXPECT_EQ(g_physicsWorld->AssignCategory(k), k);
  CInstance* last = Spawn(32, 0, 0);
  EXPECT_EQ(MessageOf([&] { g_physicsWorld->BindFixture(Circle(), last, 0, 0, false); }),
            "Unable to assign a collision category for object obj_32.\nConsider using parenting to reduce collision "
            "overheads where possible.");
  ErrorsSuppressed = true;
  // With errors suppressed the bind goes through, and the object simply has no category. Id 0
  // shows that the first attempt, broken off by the error, had added no fixture.
  EXPECT_EQ(g_physicsWorld->BindFixture(Circle(), last, 0, 0, false), 0);
  ErrorsSuppressed = false;
  // Both flags are put back, so neither the suppression nor the pending error carries on past this
  // check.
  ScriptErrorPending = false;
  EXPECT_EQ(Physics_FixtureCategory(B(last)->GetFixtureList()), 0u);
  EXPECT_EQ(Physics_FixtureMask(B(last)->GetFixtureList()), 0u);
}

TEST_F(PhysicsCategoryTest, ChildrenShareTheirParentsCategory) {
  // The child names object 0 as its parent and has no event of its own, so whatever category it
  // gets must come from the parent.
  ASSERT_TRUE(Load({Obj("obj_parent", -1, {Ev(4, 2, 0)}), Obj("obj_child", 0, {}), Obj("obj_wall")}));
  MakeWorld();
  const int32_t parent = g_physicsWorld->AssignCategory(0);
  EXPECT_EQ(g_physicsWorld->AssignCategory(1), parent);
  const int32_t wall = g_physicsWorld->AssignCategory(2);
  EXPECT_NE(wall, parent);
  // Masks hold one bit per slot number, not per object index: with the wall in slot 1 the value is
  // 2. The parent was assigned first, so its mask had to be extended when the wall got its slot.
  EXPECT_EQ(g_physicsWorld->m_categories[parent].mask, 1u << wall);
}

// ---- bodies from object settings ------------------------------------------------------------------

class PhysicsObjectBodyTest : public PhysicsWorldTest {};

TEST_F(PhysicsObjectBodyTest, ACircleTakesScaleTimesSecondVertexTimesXScale) {
  DataFileObjectDesc ball = PhysicsObj("obj_ball", 1.0f);
  ball.shape = 0;
  // For a circle the first vertex is the centre and the x of the second is the radius, both in
  // pixels before image scaling.
  ball.vertices = {{3, 4}, {8, 0}};
  ASSERT_TRUE(Load({ball, PhysicsObj("obj_box", 1.0f)}));
  MakeWorld(0.1f);
  CInstance* in = Spawn(0, 100, 100);
  // Scales are set before the body is created, as they are built into its shape and offset at that
  // moment.
  in->SetImageXScale(2.0f);
  in->SetImageYScale(2.0f);
  Physics_CreateObjectBody(in, g_physicsWorld);
  const auto* circle = static_cast<const b2CircleShape*>(B(in)->GetFixtureList()->GetShape());
  EXPECT_FLOAT_EQ(circle->m_radius, 0.1f * 8.0f * 2.0f);
  // The instance origin lies at minus the first vertex from the body.
  EXPECT_FLOAT_EQ(Physics_BodyOf(in)->offsetX, -6.0f);
  // The centre lies 3 * 2 = 6 px right of the instance, so the body sits at 106 px, or 10.6 m.
  EXPECT_FLOAT_EQ(B(in)->GetPosition().x, (100.0f + 6.0f) * 0.1f);
  // Without gravity the step leaves the body still, so what is tested is the way back: 10.6 m /
  // 0.1 = 106 px, plus the offset of -6, gives the instance its old x of 100.
  g_physicsWorld->SetGravity(0, 0);
  g_physicsWorld->Update(60, false);
  EXPECT_FLOAT_EQ(in->m_x, 100.0f);
  // Unequal scales are refused for circles.
  CInstance* squashed = Spawn(0, 0, 0);
  squashed->SetImageXScale(2.0f);
  EXPECT_EQ(MessageOf([&] { Physics_CreateObjectBody(squashed, g_physicsWorld); }),
            "Image scale for physics object using circle collision should not vary across axes: obj_ball\n");
  EXPECT_EQ(squashed->m_physicsBody, nullptr);
}

TEST_F(PhysicsObjectBodyTest, MirroredPolygonsAreReversed) {
  DataFileObjectDesc empty = PhysicsObj("obj_empty", 1.0f);
  empty.vertices.clear();
  ASSERT_TRUE(Load({PhysicsObj("obj_box", 1.0f), empty}));
  MakeWorld(0.1f);
  // Mirroring turns a clockwise outline round: the corners (0,0), (10,0), (10,10) become (0,0),
  // (-10,0), (-10,10) with a cross product of -100. Unless the order is reversed, the polygon
  // would be refused as anti-clockwise.
  for (float xs : {1.0f, -1.0f}) {
    CInstance* in = Spawn(0, 0, 0);
    in->SetImageXScale(xs);
    EXPECT_EQ(MessageOf([&] { Physics_CreateObjectBody(in, g_physicsWorld); }), "(no error)") << xs;
    ASSERT_NE(B(in), nullptr);
    EXPECT_EQ(B(in)->GetType(), b2_dynamicBody);
  }
  // Without vertices, or without a sprite, no body.
  capture_.Clear();
  CInstance* none = Spawn(1, 0, 0);
  Physics_CreateObjectBody(none, g_physicsWorld);
  EXPECT_EQ(none->m_physicsBody, nullptr);
  EXPECT_NE(capture_.Text().find("Physics data with no vertices found, ignoring\n"), std::string::npos);
  CInstance* spriteless = Spawn(0, 0, 0);
  // This object does have vertices, so the missing sprite is the one reason for getting no body.
  spriteless->SetSpriteIndex(-1);
  Physics_CreateObjectBody(spriteless, g_physicsWorld);
  EXPECT_EQ(spriteless->m_physicsBody, nullptr);
}

// ---- overlap and ray casts ---------------------------------------------------------------------

TEST_F(PhysicsBindTest, TestOverlapLeavesTheCallerInPlace) {
  CInstance* self = Spawn(0, 0, 0);
  CInstance* other = Spawn(0, 100, 0);
  g_physicsWorld->BindFixture(Box(1.0f), self, 0, 0, false);
  g_physicsWorld->BindFixture(Box(1.0f), other, 0, 0, false);
  // The trial position is in metres: the other box stands at 100 px, which is 10 m, so 10 overlaps
  // it. At 5 the two boxes, each reaching 0.5 m from its centre, are far apart.
  EXPECT_TRUE(g_physicsWorld->TestOverlap(self, other, 10.0f, 0.0f, 0.0f));
  EXPECT_FALSE(g_physicsWorld->TestOverlap(self, other, 5.0f, 0.0f, 0.0f));
  // The caller is tried at another place without being left there.
  EXPECT_EQ(B(self)->GetPosition().x, 0.0f);
  // An instance that was never bound has no body to test, and the answer is false.
  EXPECT_FALSE(g_physicsWorld->TestOverlap(self, Spawn(0, 0, 0), 0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(g_physicsWorld->TestOverlap(self, other, std::nanf(""), 0.0f, 0.0f));
}

TEST_F(PhysicsBindTest, RayCastKeepsTheSmallestFraction) {
  CInstance* in = Spawn(0, 0, 0);
  g_physicsWorld->BindFixture(Box(1.0f), in, 50, 0, false);  // spans x 45 .. 55 px
  g_physicsWorld->BindFixture(Box(1.0f), in, 25, 0, false);  // spans x 20 .. 30 px
  float nx = 0, ny = 0, fraction = 0;
  // The ray runs 200 px from -80. It meets the nearer box at 20, so 100 / 200 = 0.5, and the other
  // at 45, so 0.625. The nearer one was bound last, so the result cannot rest on taking the first
  // fixture made.
  ASSERT_TRUE(Physics_BodyOf(in)->RayCast(-80, 0, 120, 0, 1.0f, &nx, &ny, &fraction));
  EXPECT_NEAR(fraction, 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(nx, -1.0f);
  // The limit of 0.4 ends the ray at x = 0, short of the first edge.
  EXPECT_FALSE(Physics_BodyOf(in)->RayCast(-80, 0, 120, 0, 0.4f, &nx, &ny, &fraction));
  EXPECT_FALSE(Physics_BodyOf(in)->RayCast(-80, 50, 120, 50, 1.0f, &nx, &ny, &fraction));
}

// ---- the phy_ variables ---------------------------------------------------------------------------

class PhysicsVariableTest : public PhysicsWorldTest {
 protected:
  // Object 0 has physics settings and object 1 has none, so the second serves for the cases
  // without a link.
  void SetUp() override {
    PhysicsWorldTest::SetUp();
    ASSERT_TRUE(Load({PhysicsObj("obj_box", 1.0f), Obj("obj_plain")}));
    MakeWorld(0.1f);
  }
};

TEST_F(PhysicsVariableTest, PixelsAndDegreesAreConverted) {
  CInstance* in = Body(0, 0, 0);
  EXPECT_TRUE(Set(in, "phy_position_x", 100));
  EXPECT_FLOAT_EQ(B(in)->GetPosition().x, 10.0f);
  EXPECT_DOUBLE_EQ(Get(in, "phy_position_x").real, 100.0);
  EXPECT_TRUE(Set(in, "phy_rotation", 90));
  EXPECT_FLOAT_EQ(B(in)->GetAngle(), PHYSICS_PI / 2.0f);
  EXPECT_NEAR(Get(in, "phy_rotation").real, 90.0, 1e-4);
  EXPECT_TRUE(Set(in, "phy_speed_x", 2));  // per step at 60 steps a second
  // Two pixels a step at 60 steps make 120 px a second, and the scale turns that into 12 m a
  // second.
  EXPECT_FLOAT_EQ(B(in)->GetLinearVelocity().x, 120.0f * 0.1f);
  EXPECT_NEAR(Get(in, "phy_linear_velocity_x").real, 120.0, 1e-4);
  EXPECT_NEAR(Get(in, "phy_speed").real, 2.0, 1e-5);
  EXPECT_TRUE(Set(in, "phy_angular_velocity", 180));
  EXPECT_FLOAT_EQ(B(in)->GetAngularVelocity(), PHYSICS_PI);
  EXPECT_TRUE(Set(in, "phy_bullet", 0.6));
  // The setter keeps a truth value and not the number, so 0.6 reads back as 1.
  EXPECT_EQ(Get(in, "phy_bullet").real, 1.0);
  EXPECT_EQ(Get(in, "phy_dynamic").real, 1.0);
  EXPECT_EQ(Get(in, "phy_kinematic").real, 0.0);
  // The inertia is the library's, about the body origin, counted once.
  EXPECT_FLOAT_EQ(float(Get(in, "phy_inertia").real), B(in)->GetInertia());
  EXPECT_FLOAT_EQ(float(Get(in, "phy_mass").real), B(in)->GetMass());
  // The mass centre lies on the body origin here, so the rotation set earlier does not move it
  // from 100 px.
  EXPECT_NEAR(Get(in, "phy_com_x").real, 100.0, 1e-4);
}

TEST_F(PhysicsVariableTest, ChecksComeInOrderWithTheirMessages) {
  CInstance* in = Body(0, 0, 0);
  CInstance* plain = Spawn(1, 0, 0);
  const std::string noLink =
      "Can not set the physics property for object \"obj_plain\", as physics have not been enabled for this object.";
  const std::string noWorld = "Can not set any physics properties as physics has not been in this room.";
  // No link: every setter raises the per-object message; getters give undefined.
  EXPECT_EQ(MessageOf([&] { Set(plain, "phy_position_x", 1); }), noLink);
  EXPECT_EQ(MessageOf([&] { Set(plain, "phy_rotation", 1); }), noLink);
  EXPECT_EQ(Get(plain, "phy_mass").kind, VALUE_UNDEFINED);
  EXPECT_EQ(Get(plain, "phy_position_x").kind, VALUE_UNDEFINED);
  // A room without a world: the scaled setters raise before the link is looked at.
  CRoomPhysicsWorld* world = g_physicsWorld;
  // The bodies stay alive; just the global pointer is hidden, and it is put back further down.
  g_physicsWorld = nullptr;
  EXPECT_EQ(MessageOf([&] { Set(plain, "phy_position_x", 1); }), noWorld);
  EXPECT_EQ(MessageOf([&] { Set(in, "phy_speed_y", 1); }), noWorld);
  // An angle needs no world scale, so this setter skips the world check and goes straight to the
  // missing link.
  EXPECT_EQ(MessageOf([&] { Set(plain, "phy_rotation", 1); }), noLink);
  EXPECT_EQ(Get(in, "phy_position_x").kind, VALUE_UNDEFINED);
  // Without a world even a bad index gives undefined; the index is looked at only once a world is
  // there.
  EXPECT_EQ(Get(in, "phy_collision_x", -1).kind, VALUE_UNDEFINED);
  // No room: the scaled setters do nothing and say nothing.
  g_room->exists = false;
  EXPECT_EQ(MessageOf([&] { EXPECT_TRUE(Set(plain, "phy_position_x", 1)); }), "(no error)");
  g_room->exists = true;
  g_physicsWorld = world;
  // A negative contact index raises with the variable's own name.
  for (const char* name : {"phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y"}) {
    EXPECT_EQ(MessageOf([&] { Get(in, name, -1); }), std::string("Invalid index passed to ") + name + " -1");
    EXPECT_EQ(Get(in, name, 0).kind, VALUE_UNDEFINED);  // no collision being handled
  }
  // With no collision being handled, the number of contact points is zero and not undefined.
  EXPECT_EQ(Get(in, "phy_collision_points").real, 0.0);
}

TEST_F(PhysicsVariableTest, NonFiniteValuesLeaveTheBodyAndTheNextStepRuns) {
  CInstance* in = Body(0, 30, 40);
  capture_.Clear();
  const double bad[] = {std::nan(""), INFINITY, -INFINITY};
  for (double v : bad) {
    for (const char* name : {"phy_position_x", "phy_position_y", "phy_linear_velocity_x", "phy_speed_y", "phy_rotation",
                             "phy_angular_velocity", "phy_linear_damping"}) {
      // True means the variable was handled, even though the value is dropped and logged.
      EXPECT_TRUE(Set(in, name, v)) << name;
    }
  }
  EXPECT_FLOAT_EQ(B(in)->GetPosition().x, 3.0f);
  EXPECT_FLOAT_EQ(B(in)->GetPosition().y, 4.0f);
  EXPECT_EQ(B(in)->GetLinearVelocity().x, 0.0f);
  EXPECT_NE(capture_.Text().find("not a finite number"), std::string::npos);
  // One NaN stored in the body would spread to the instance's position in this step.
  g_physicsWorld->Update(60, false);
  EXPECT_TRUE(std::isfinite(in->m_x) && std::isfinite(in->m_y));
  // An instance moved to NaN gets no body.
  CInstance* lost = Spawn(0, std::nanf(""), 0);
  Physics_CreateObjectBody(lost, g_physicsWorld);
  EXPECT_EQ(lost->m_physicsBody, nullptr);
}

}  // namespace physics_body_test
