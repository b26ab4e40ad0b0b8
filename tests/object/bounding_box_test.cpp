// Bounding boxes and the shape tests of instances, in the fractional and
// the whole-pixel mode.
#include <cmath>

#include "tests/object/collision_fixture.h"
#include "tests/support/error_text.h"

namespace bounding_box_test {

namespace {

// Tests how an instance's bounding box is computed and how the point, line, rectangle, ellipse and
// instance tests build on it. The global g_sprites and Collision_Hooks carry the set-up, so a
// sprite must be in place before a box is computed from it. Tests that read m_bbox after a change
// of scale or angle call Compute_BoundingBox first. Boxes are listed as left, top, right, bottom.
// The box is the first stage; rotated shapes then meet the oriented box, and precise ones the
// mask, so several tests pick points that pass one stage and fail the next.
class BoxTest : public CollisionWorldTest {};

TEST_F(BoxTest, SpriteBoxAndPointTestsInBothModes) {
  g_sprites[0] = Sprite(16, 16);
  struct Case {
    bool integer;
    float x;
    std::vector<float> box;
    // The names give the x tested, at y 10. In whole-pixel mode the right side is the last covered
    // pixel, 10 + 16 - 1 = 25, so 25.5 hits and 26 misses. In fractional mode it is the edge
    // itself, which is excluded: from 10.4 it lies at 26.4, and 26.2 hits.
    bool hits26, hits25_5, hits26_2;
  } cases[] = {
      {false, 10.0f, {10, 10, 26, 26}, false, true, false},
      {true, 10.0f, {10, 10, 25, 25}, false, true, false},
      {false, 10.4f, {10.4f, 10, 26.4f, 26}, true, true, true},
      {true, 10.4f, {10, 10, 25, 25}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "integer " << c.integer << " x " << c.x);
    // The mode decides the rounding, so it is set before the instance's box is computed.
    SetIntegerMode(c.integer);
    CInstance* in = Loose(0, c.x, 10);
    EXPECT_EQ(BoxOf(in), c.box);
    EXPECT_EQ(in->CollisionPoint(26.0f, 10.0f, false), c.hits26);
    EXPECT_EQ(in->CollisionPoint(25.5f, 10.0f, false), c.hits25_5);
    EXPECT_EQ(in->CollisionPoint(26.2f, 10.0f, false), c.hits26_2);
  }
}

TEST_F(BoxTest, MirroredAndRotatedBoxes) {
  g_sprites[0] = Sprite(16, 8);
  CInstance* in = Loose(0, 100, 100);
  in->SetImageXScale(-1.0f);
  Compute_BoundingBox(in, false);
  EXPECT_EQ(BoxOf(in), (std::vector<float>{84, 100, 100, 108})) << "mirrored around x, left the smaller edge";

  in->SetImageXScale(1.0f);
  in->SetImageAngle(90.0f);  // counter-clockwise on screen: the sprite now extends upwards
  // A quarter turn sends the sprite's right side (16, 0) to (0, -16) and its bottom (0, 8) to (8,
  // 0), which gives 100..108 by 84..100.
  Compute_BoundingBox(in, false);
  EXPECT_NEAR(in->m_bbox[0], 100.0f, 1e-4f);
  EXPECT_NEAR(in->m_bbox[2], 108.0f, 1e-4f);
  EXPECT_NEAR(in->m_bbox[1], 84.0f, 1e-4f);
  EXPECT_NEAR(in->m_bbox[3], 100.0f, 1e-4f);

  in->SetImageAngle(45.0f);
  Compute_BoundingBox(in, false);
  // At 45 degrees the upright box must be the tightest one around the four turned corners, so the
  // extremes of the corners serve as the expected values.
  OrientedBox corners;
  in->GetOrientedBox(&corners);
  float minX = corners.x[0], maxX = corners.x[0], minY = corners.y[0], maxY = corners.y[0];
  for (int i = 1; i < 4; ++i) {
    minX = std::fmin(minX, corners.x[i]);
    maxX = std::fmax(maxX, corners.x[i]);
    minY = std::fmin(minY, corners.y[i]);
    maxY = std::fmax(maxY, corners.y[i]);
  }
  EXPECT_NEAR(in->m_bbox[0], minX, 1e-4f);
  EXPECT_NEAR(in->m_bbox[2], maxX, 1e-4f);
  EXPECT_NEAR(in->m_bbox[1], minY, 1e-4f);
  EXPECT_NEAR(in->m_bbox[3], maxY, 1e-4f);
}

TEST_F(BoxTest, InstanceOverlapNeedsAPixelCentre) {
  // Widths chosen so the boxes are 0..10.2 / 10.3..20 and 0..10.6 / 10.4..20.
  struct Case {
    float widthA, xB, widthB;
    bool collide;
  } cases[] = {
      {10.2f, 10.3f, 9.7f, false}, {10.6f, 10.4f, 9.6f, true}, {10.0f, 10.0f, 10.0f, false},  // touching edges
  };
  // Pixel centres lie at .5. The second pair shares 10.4..10.6, which holds the centre 10.5; the
  // first pair leaves a gap and the third only meets at 10. Both argument orders must agree.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.widthA << " " << c.xB);
    g_sprites[0] = Sprite(c.widthA, 10);
    g_sprites[1] = Sprite(c.widthB, 10);
    CInstance* a = Loose(0, 0, 0);
    CInstance* b = Loose(1, c.xB, 0);
    EXPECT_EQ(Collision_Instance(a, b, true), c.collide);
    EXPECT_EQ(Collision_Instance(b, a, true), c.collide);
  }
}

TEST_F(BoxTest, OrientedBoxStageRejectsCornersOfTheBox) {
  // The last two arguments put the origin in the middle, so the turned square reaches 10 *
  // sqrt(2), about 14.1, to each side of 100. Both sprites have the same geometry and differ only
  // in the collision kind.
  g_sprites[0] = Sprite(20, 20, COLLISION_ROTATED_RECTANGLE, 1, 10, 10);
  g_sprites[1] = Sprite(20, 20, COLLISION_RECTANGLE, 1, 10, 10);
  for (int32_t sprite : {0, 1}) {
    CInstance* in = Loose(sprite, 100, 100);
    in->SetImageAngle(45.0f);
    Compute_BoundingBox(in, false);
    // Inside the box (about 85.9..114.1) but outside the rotated square.
    const float px = 88.0f, py = 88.0f;
    // The turned square holds points whose x and y distances from the centre add up to at most
    // 14.1. Here they add up to 12 + 12 = 24, so only the plain rectangle is hit.
    EXPECT_EQ(in->CollisionPoint(px, py, false), sprite == 1);
    EXPECT_TRUE(in->CollisionPoint(100.0f, 100.0f, false));
    // Even the nearest corner, (89, 89), is 11 + 11 = 22 away by the same measure.
    EXPECT_EQ(in->CollisionRectangle(86, 86, 89, 89, false), sprite == 1);
  }
}

TEST_F(BoxTest, PreciseStageUsesTheMask) {
  g_sprites[0] = Sprite(4, 4, COLLISION_PRECISE);
  // Rows run from top to bottom and '#' is solid. Point (1.5, 1.5) falls on column 1 of row 1,
  // which is solid; (2.5, 1.5) falls on the empty column next to it.
  g_sprites[0].mask = {"#...", ".#..", "..#.", "...#"};
  CInstance* in = Loose(0, 0, 0);
  EXPECT_TRUE(in->m_instanceFlags & INSTANCE_PRECISE_SHAPE);
  EXPECT_TRUE(in->CollisionPoint(1.5f, 1.5f, true));
  EXPECT_FALSE(in->CollisionPoint(2.5f, 1.5f, true));
  EXPECT_TRUE(in->CollisionPoint(2.5f, 1.5f, false)) << "a test that is not precise stops at the box";
}

TEST_F(BoxTest, InstancesWithoutShapeOrAliveMeetNothing) {
  g_sprites[0] = Sprite(16, 16);
  // Sprite index -1 leaves the instance without a shape: its box shrinks to its position, and even
  // a point exactly there misses.
  CInstance* bare = Loose(-1, 5, 5);
  EXPECT_EQ(BoxOf(bare), (std::vector<float>{5, 5, 5, 5}));
  CInstance* a = Loose(0, 0, 0);
  EXPECT_FALSE(bare->CollisionPoint(5, 5, false));
  EXPECT_FALSE(Collision_Instance(a, bare, true));
  EXPECT_FALSE(Collision_Instance(a, a, true)) << "no instance collides with itself";
  CInstance* b = Loose(0, 4, 4);
  // Shows that the pair does collide, so the refusals in the loop can come only from the flags.
  EXPECT_TRUE(Collision_Instance(a, b, true));
  for (uint32_t flag : {INSTANCE_DESTROYED, INSTANCE_DESTROY_DEFERRED}) {
    b->m_instanceFlags |= flag;
    EXPECT_FALSE(Collision_Instance(a, b, true));
    EXPECT_FALSE(b->CollisionPoint(5, 5, false));
    EXPECT_FALSE(b->CollisionLine(0, 5, 30, 5, false));
    // Cleared again so that the second flag is tested alone; either one is enough to take the
    // instance out of collisions.
    b->m_instanceFlags &= ~flag;
  }
  g_sprites[1] = Sprite(16, 16, COLLISION_RECTANGLE, 0);
  CInstance* noFrames = Loose(1, 0, 0);
  // The point would lie inside a 16 by 16 box at the origin; the sprite's zero frame count is what
  // makes it miss.
  EXPECT_FALSE(noFrames->CollisionPoint(5, 5, false));
}

TEST_F(BoxTest, EllipseAndLineStages) {
  g_sprites[0] = Sprite(10, 10);
  CInstance* in = Loose(0, 0, 0);
  EXPECT_TRUE(in->CollisionLine(2, 2, 5, 5, false)) << "a segment inside the box";
  EXPECT_TRUE(in->CollisionLine(-10, 5, 20, 5, false));
  EXPECT_FALSE(in->CollisionLine(-10, -10, -1, 30, false));
  EXPECT_FALSE(in->CollisionLine(12, -5, 30, 20, false));
  EXPECT_TRUE(in->CollisionEllipse(5, -5, 15, 5, false));
  // The box's corner (10, 10) against ellipses beyond it diagonally.
  EXPECT_TRUE(in->CollisionEllipse(8, 8, 20, 20, false));
  // The ellipse before this has its centre at (14, 14) and radius 6, and the corner is 5.66 away,
  // so it hits. Moved by one pixel, the centre is (15, 15) and the distance 7.07, beyond the same
  // radius.
  EXPECT_FALSE(in->CollisionEllipse(9, 9, 21, 21, false));
  // Flat ellipses are tested as rectangles: no pixel centre is covered here,
  // though the centre lies inside the box.
  EXPECT_FALSE(in->CollisionEllipse(5.2f, 2, 5.3f, 8, false));
  // This x range reaches the pixel centre 3.5, while 5.2..5.3 holds none.
  EXPECT_TRUE(in->CollisionEllipse(3.5f, 2, 4.5f, 8, false));
}

TEST_F(BoxTest, InvalidBoundRaisesAndKeepsTheTreeEntry) {
  ASSERT_TRUE(Load({[] {
    DataFileObjectDesc d = Obj("obj_thing");
    d.solid = true;
    d.sprite = 0;
    return d;
  }()}));
  g_sprites[0] = Sprite(16, 16);
  CInstance* in = Spawn(0, 10, 10);
  // The first flush enters the valid box into the tree, so there is an old entry for the failing
  // flush to keep.
  Collision_FlushMoved();
  ASSERT_TRUE(in->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
  // Only x is not a number, so left and right become nan while top and bottom stay 10 and 10 + 16
  // = 26, as the message shows.
  in->SetPosition(NAN, 10);
  const std::string message = MessageOf([&] { Collision_FlushMoved(); });
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // beginning of the message and leaves its tail open.
  EXPECT_EQ(message.rfind("Attempting to set Instance id " + std::to_string(in->m_id) +
                              " with Object Index 0 (obj_thing) with invalid bound top 10.000000 bottom 26.000000 "
                              "left nan right nan",
                          0),
            0u)
      << message;
  // The flush clears the dirty mark even though it raises.
  EXPECT_FALSE(in->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  int32_t found = 0;
  const float lo[2] = {10, 10}, hi[2] = {10, 10};
  // The query is the single point (10, 10), inside the old box; the callback counts each entry it
  // is given through the pointer.
  Collision_GetTree(0)->Search(
      lo, hi, [](CInstance*, void* n) { return ++*static_cast<int32_t*>(n) > 0; }, &found);
  EXPECT_EQ(found, 1) << "the old entry stays";
  std::string why;
  // With a finite position again, the next flush must leave the tree consistent.
  in->SetPosition(10, 10);
  Collision_FlushMoved();
  EXPECT_TRUE(Collision_Validate(&why)) << why;
}

TEST_F(BoxTest, MotionVectorsAndBoxDistance) {
  struct Case {
    // Direction 0 points right and angles grow counter-clockwise, while y grows downwards: a
    // vertical speed of 2 is direction 270, and -2 is 90.
    float h, v, direction, speed;
  } cases[] = {{3, 0, 0, 3},
               {0, 2, 270, 2},
               {0, -2, 90, 2},
               {-1, 0, 180, 1},
               {1, -1, 45, std::sqrt(2.0f)},
               {1.00001f, -1.00001f, 45, std::sqrt(2.0f) * 1.00001f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ", " << c.v);
    CInstance* in = Loose(-1, 0, 0);
    // Cleared by hand, so the check at the end of the loop proves that the speed setters mark the
    // box dirty.
    in->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    in->SetHSpeed(c.h);
    in->SetVSpeed(c.v);
    EXPECT_NEAR(in->m_direction, c.direction, 1e-4f);
    EXPECT_NEAR(in->m_speed, c.speed, 1e-5f);
    EXPECT_TRUE(in->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  }
  CInstance* s = Loose(-1, 0, 0);
  s->SetSpeed(2);
  s->SetDirection(90);
  EXPECT_EQ(s->m_hspeed, 0.0f) << "cos 90 snaps to 0";
  EXPECT_EQ(s->m_vspeed, -2.0f);

  g_sprites[0] = Sprite(10, 10);
  CInstance* a = Loose(0, 0, 0);
  CInstance* b = Loose(0, 13, 14);
  CInstance* c = Loose(0, 5, 5);
  // The boxes are 10 wide, so from (0, 0) to (13, 14) the gaps are 3 and 4 and the distance is 5.
  // Overlapping boxes give 0; a null instance, or an instance measured against itself, gives
  // 1,000,000.
  EXPECT_FLOAT_EQ(Instance_BoxDistance(a, b), 5.0f);
  EXPECT_EQ(Instance_BoxDistance(a, c), 0.0f);
  EXPECT_EQ(Instance_BoxDistance(nullptr, b), 1000000.0f);
  EXPECT_EQ(Instance_BoxDistance(a, a), 1000000.0f);
}

TEST_F(BoxTest, SkeletonAndNineSliceSources) {
  // Static, so the hook lambdas can use them without captures. The count in made runs on through
  // both modes, which is why 1 and then 2 is expected.
  static float bounds[4];
  static int made = 0;
  static int frames[4];
  auto* fakeData = reinterpret_cast<void*>(&made);
  g_sprites[0] = Sprite(16, 16, COLLISION_SKELETON);
  g_sprites[0].data.skeletal = true;
  g_sprites[1] = Sprite(16, 16);
  g_sprites[1].data.nineSlice = true;
  // The skeleton hooks return addresses of these statics as mere non-null handles; no lambda here
  // reads through them.
  Collision_Hooks.spriteSkeletonData = [](int32_t) { return reinterpret_cast<void*>(&made); };
  Collision_Hooks.skeletonData = [](CSkeletonAnimState*) { return reinterpret_cast<void*>(&made); };
  Collision_Hooks.skeletonFromData = [](void*) {
    ++made;
    return reinterpret_cast<CSkeletonAnimState*>(&bounds);
  };
  Collision_Hooks.skeletonBounds = [](CSkeletonAnimState*, CInstance*, float frame, float out[4]) {
    frames[0] = int(frame);
    for (int i = 0; i < 4; ++i) out[i] = bounds[i];
    return true;
  };
  Collision_Hooks.nineSliceBounds = [](int32_t, float xs, float ys, float out[4]) {
    out[0] = -2 * xs;
    out[1] = -3 * ys;
    out[2] = 30 * xs;
    out[3] = 20 * ys;
  };
  (void)fakeData;
  const float skeletonBox[4] = {1.25f, 2.5f, 7.75f, 9.5f};
  std::copy(skeletonBox, skeletonBox + 4, bounds);
  for (bool integer : {false, true}) {
    SetIntegerMode(integer);
    // A mask sprite that collides by skeleton: its bounds at animation position 0, never rounded.
    CInstance* masked = Loose(1, 50, 50);
    // A position other than 0, so the recorded frame shows that the mask skeleton ignores the
    // instance's own animation.
    masked->m_imageIndex = 3;
    // The mask sprite replaces the instance's own sprite 1 as the source of the box, so the
    // nine-slice bounds play no part here.
    masked->SetMaskIndex(0);
    Compute_BoundingBox(masked, false);
    EXPECT_EQ(BoxOf(masked), (std::vector<float>{1.25f, 2.5f, 7.75f, 9.5f}));
    EXPECT_TRUE(masked->m_instanceFlags & INSTANCE_PRECISE_SHAPE);
    EXPECT_EQ(frames[0], 0);
    EXPECT_EQ(made, integer ? 2 : 1) << "one mask skeleton per instance, kept while the mask stays";
    Compute_BoundingBox(masked, false);
    EXPECT_EQ(made, integer ? 2 : 1);
    // Nine-slice: the scaled bounds shifted by the position, no rounding in either mode.
    CInstance* sliced = Loose(1, 10.3f, 20);
    sliced->SetImageXScale(2);
    Compute_BoundingBox(sliced, false);
    // Only x is scaled: -2 * 2 + 10.3 = 6.3 and 30 * 2 + 10.3 = 70.3, while y gives 20 - 3 = 17
    // and 20 + 20 = 40.
    EXPECT_EQ(BoxOf(sliced), (std::vector<float>{6.3f, 17, 70.3f, 40}));
    EXPECT_FALSE(sliced->m_instanceFlags & INSTANCE_PRECISE_SHAPE);
  }
}

TEST_F(BoxTest, PreciseInstancesGoThroughTheMaskTest) {
  static int asked = 0;
  static std::vector<std::string> scopes;
  Collision_Hooks.maskInstance = [](CInstance*, int32_t, CInstance*, int32_t, bool) {
    ++asked;
    return false;
  };
  Collision_Hooks.profileBegin = [](const char* name) { scopes.push_back(std::string("+") + name); };
  Collision_Hooks.profileEnd = [](const char* name) { scopes.push_back(std::string("-") + name); };
  g_sprites[0] = Sprite(10, 10, COLLISION_PRECISE);
  g_sprites[1] = Sprite(10, 10);
  CInstance* a = Loose(0, 0, 0);
  CInstance* b = Loose(1, 5, 5);
  // Drops any scopes recorded while the instances were made, so the list holds those of one call.
  scopes.clear();
  // Only the first sprite is precise, yet that is enough to reach the mask hook, and the hook's
  // false becomes the result.
  EXPECT_FALSE(Collision_Instance(a, b, false));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(scopes, (std::vector<std::string>{"+Collision_Instance", "+PreciseCollision", "-PreciseCollision",
                                              "-Collision_Instance"}));
  // Rotated precise shapes first meet the oriented-box stage.
  b->SetPosition(13, 6);  // beyond the diamond's lower right edge
  a->SetImageAngle(45);
  Compute_BoundingBox(a, false);
  Compute_BoundingBox(b, false);
  ASSERT_GT(a->m_bbox[2], b->m_bbox[0]) << "the boxes overlap";
  // The diamond's lower right edge runs along x + y = 14.1, while the other box starts at (13, 6),
  // a sum of 19. The upright boxes still overlap in 13..14.1 by 6..7.1, so only the oriented-box
  // stage can reject the pair.
  EXPECT_FALSE(Collision_Instance(a, b, false));
  EXPECT_EQ(asked, 1) << "rejected before the mask";
  // The hooks are global, so the recorders are taken out once their list has been compared.
  Collision_Hooks.profileBegin = nullptr;
  Collision_Hooks.profileEnd = nullptr;
}

}  // namespace

namespace {

TEST_F(BoxTest, PositionChangeAndDestroyUseThePreciseShape) {
  g_sprites[0] = Sprite(4, 4, COLLISION_PRECISE);
  // Only the top left pixel is solid: (2.5, 2.5) falls on an empty one and (0.5, 0.5) on the solid
  // one. The miss has to come first, as the hit destroys the instance.
  g_sprites[0].mask = {"#...", "....", "....", "...."};
  DataFileObjectDesc a = Obj("obj_a");
  a.sprite = 0;
  ASSERT_TRUE(Load({a}));
  CInstance* in = Spawn(0, 0, 0);
  Instance_DestroyAtPosition(2.5f, 2.5f);
  EXPECT_FALSE(in->m_instanceFlags & INSTANCE_DESTROYED) << "inside the box, outside the mask";
  Instance_DestroyAtPosition(0.5f, 0.5f);
  EXPECT_TRUE(in->m_instanceFlags & INSTANCE_DESTROYED);
}

}  // namespace

}  // namespace bounding_box_test
