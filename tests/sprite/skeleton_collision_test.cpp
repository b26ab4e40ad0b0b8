// Skeleton collision: shapes against the bounding polygons (crossing an edge collides, lying wholly inside does not),
// polygons of two skeletons, the ellipse walk, the box given to instances, and the slot search under a point, which
// tests the unrotated attachments with strict comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/DsCore.h"
#include "engine/data/DsList.h"
#include "engine/object/Collision.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/value/Instance.h"
#include "tests/sprite/skeleton_fixture.h"

namespace skeleton_collision_test {

namespace {

// The fixture's hit square is -20..20 about the pose position.
constexpr CSkeletonAnimState::Pose kAtOrigin = {0, 0, 0, 1, 1, 0};

// Runs the search with the skeleton at (100, 100), unscaled, and returns the slot names in list
// order. The texts are copied into strings first because DS_FreeAll then frees the list they are
// read from.
std::vector<std::string> SlotsAt(CSkeletonResource* resource, float angle, float px, float py) {
  const int32_t list = DsList_Create();
  resource->FindSlotsAtPoint(nullptr, nullptr, nullptr, 0, 100, 100, 1, 1, angle, px, py, list);
  std::vector<std::string> names;
  CDS_List* l = DsList_Get(list);
  for (int32_t i = 0; i < l->Size(); ++i) names.push_back(RValue_StringText(l->GetItem(i)));
  DS_FreeAll();
  return names;
}

}  // namespace

// Each row's four numbers are used twice, as opposite corners of a rectangle and as the two ends
// of a line. The segment from (-5, -5) to (5, 5) stops short of every edge at 20, so even the line
// misses.
TEST(SkeletonCollisionTest, ShapesCollideByCrossingThePolygons) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState s;
  s.Init(f.resource);
  const struct {
    const char* what;
    float x1, y1, x2, y2;
    bool rectangle, line;
  } cases[] = {
      {"wholly inside", -5, -5, 5, 5, false, false},
      {"across an edge", 15, -5, 25, 5, true, true},
      {"around it, the diagonal crossing", -30, -30, 30, 30, true, true},
      {"beside it", 25, -5, 35, 5, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // For the surrounding rectangle, sides at 30 never meet edges at 20. The expected hit has to
    // come from its diagonal, which passes through the square's corners.
    EXPECT_EQ(s.CollideRectangle(kAtOrigin, c.x1, c.y1, c.x2, c.y2), c.rectangle);
    EXPECT_EQ(s.CollideLine(kAtOrigin, c.x1, c.y1, c.x2, c.y2), c.line);
  }
  // A point has no outline to cross, so here lying inside is what counts: 19 is within 20 and 21
  // is not.
  EXPECT_TRUE(s.CollidePoint(kAtOrigin, 19, 19));
  EXPECT_FALSE(s.CollidePoint(kAtOrigin, 21, 0));
  // This ellipse reaches x = 30 but only y = 10, so its outline passes the edges at x = 20 at a
  // height of about 7.5.
  EXPECT_TRUE(s.CollideEllipse(kAtOrigin, -30, -10, 30, 10));
  EXPECT_FALSE(s.CollideEllipse(kAtOrigin, 40, 40, 60, 50));
  // The pose moves the polygons.
  const CSkeletonAnimState::Pose moved = {0, 100, 0, 1, 1, 0};
  // Moved 100 to the right, the square covers 80..120 across, which takes in 110 and leaves 10
  // behind.
  EXPECT_TRUE(s.CollidePoint(moved, 110, 0));
  EXPECT_FALSE(s.CollidePoint(moved, 10, 0));
}

TEST(SkeletonCollisionTest, NestedSkeletonsThatNeverCrossDoNotCollide) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState a, b;
  a.Init(f.resource);
  b.Init(f.resource);
  const CSkeletonAnimState::Pose half = {0, 0, 0, 0.5f, 0.5f, 0};
  EXPECT_FALSE(a.CollideSkeleton(kAtOrigin, &b, half)) << "-10..10 inside -20..20";
  // The same pair with the roles swapped, so the answer must not depend on which skeleton is the
  // outer one.
  EXPECT_FALSE(b.CollideSkeleton(half, &a, kAtOrigin));
  // At half size about x = 25 the second square covers 15..35 across and -10..10 down, so its top
  // and bottom sides cross the first one's edge at x = 20.
  const CSkeletonAnimState::Pose across = {0, 25, 0, 0.5f, 0.5f, 0};
  EXPECT_TRUE(a.CollideSkeleton(kAtOrigin, &b, across));
}

TEST(SkeletonCollisionTest, BoundsRectNeedsAPolygon) {
  SkeletonSpriteFixture f;
  CSkeletonAnimState s;
  s.Init(f.resource);
  float box[4] = {};
  // The box comes back as left, top, right, bottom: 50 - 20, 60 - 20, 50 + 20, 60 + 20.
  ASSERT_TRUE(s.GetBoundsRect(0, 50, 60, 1, 1, 0, box));
  EXPECT_EQ(box[0], 30.0f);
  EXPECT_EQ(box[1], 40.0f);
  EXPECT_EQ(box[2], 70.0f);
  EXPECT_EQ(box[3], 80.0f);
  // This empties the one slot that shows a bounding polygon. Body and arm are still shown, but
  // images do not count as bounds here.
  s.SetSlotAttachment("box", nullptr, false);
  // A marker value that the real box could not give, to prove that the failing call writes
  // nothing.
  box[0] = -1.0f;
  EXPECT_FALSE(s.GetBoundsRect(0, 51, 60, 1, 1, 0, box)) << "no polygon: the caller keeps its own box";
  EXPECT_EQ(box[0], -1.0f);
  float minmax[4];
  EXPECT_FALSE(s.GetMinMax(minmax));
  EXPECT_EQ(s.GetNumBounds(), 0);
}

TEST(SkeletonCollisionTest, SlotSearchUsesUnrotatedAttachmentsAndStrictEdges) {
  SkeletonSpriteFixture f;
  // body covers 92..108 both ways about (100, 100); arm 102..118 across, 96..104 down; the hit box 80..120.
  const struct {
    const char* what;
    float angle, px, py;
    // Expected names run against the draw order: body is drawn first and box last, so box leads
    // the list.
    std::vector<std::string> slots;
  } cases[] = {
      {"inside body and the box, top-most first", 0, 100, 100, {"box", "body"}},
      {"on body's right edge: not inside body", 0, 108, 90, {"box"}},
      {"inside arm, body and the box", 0, 105, 100, {"box", "arm", "body"}},
      {"right of the position with the instance turned: the arm is still there", 90, 115, 100, {"box", "arm"}},
      {"outside everything", 0, 130, 100, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In the turned case a rotated arm would be centred above the position, away from (115, 100).
    // It is still found there because the angle does not move the images, while body ends at 108
    // and is missed.
    EXPECT_EQ(SlotsAt(f.resource, c.angle, c.px, c.py), c.slots);
  }
}

TEST(SkeletonCollisionTest, InstancesCollideThroughTheHooksAtTheirOwnTransform) {
  SkeletonSpriteFixture f;
  CInstance* instance = new CInstance(100.0f, 50.0f, 100001, -1, false);
  // The sprite has to be set before the skeleton state is asked for, since the state is made for
  // the instance's sprite.
  instance->m_spriteIndex = f.index;
  instance->m_imageXScale = 0.5f;
  CSkeletonAnimState* state = instance->GetSkeletonInstance();
  ASSERT_NE(state, nullptr);
  float box[4];
  // The hooks take position and scale from the instance: x 100 with half of 20 on each side gives
  // 90..110.
  ASSERT_TRUE(Collision_Hooks.skeletonBounds(state, instance, 0, box));
  EXPECT_EQ(box[0], 90.0f);
  EXPECT_EQ(box[2], 110.0f);
  EXPECT_TRUE(Collision_Hooks.skeletonPoint(state, instance, 0, 109, 60));
  EXPECT_FALSE(Collision_Hooks.skeletonPoint(state, instance, 0, 111, 60)) << "half as wide";
  const float line[4] = {0, 50, 200, 50};
  EXPECT_TRUE(Collision_Hooks.skeletonLine(state, instance, 0, line));
  EXPECT_EQ(Collision_Hooks.spriteSkeletonData(f.index), Collision_Hooks.skeletonData(state));
  // A state made from the data alone belongs to no instance, so the test has to release it itself
  // through the hook. It starts on "walk", the first animation.
  CSkeletonAnimState* fromData = Collision_Hooks.skeletonFromData(Collision_Hooks.spriteSkeletonData(f.index));
  ASSERT_NE(fromData, nullptr);
  EXPECT_STREQ(fromData->GetTrackAnimationName(0), "walk");
  Instance_Hooks.skeletonRelease(fromData);
  // "walk" lasts one second and the sprite plays 30 frames a second, hence 30.
  EXPECT_EQ(Instance_Hooks.skeletonFrameCount(state, f.index), 30);
  delete instance;
}

TEST(SkeletonCollisionTest, ASpriteBoxFromWhatItsSkeletonShows) {
  {
    SkeletonSpriteFixture f;
    f.sprite->transparent = false;
    // The box is the union of the images shown: arm extends the right side from 8 to 18, body sets
    // the other three. The hit polygon, reaching 20, is left out.
    f.sprite->ComputeBoundingBox();
    // body -8..8 both ways, arm 2..18 across and -4..4 down.
    EXPECT_EQ(f.sprite->bboxLeft, -8.0f);
    EXPECT_EQ(f.sprite->bboxTop, -8.0f);
    EXPECT_EQ(f.sprite->bboxRight, 18.0f);
    EXPECT_EQ(f.sprite->bboxBottom, 8.0f);
  }
  // Nothing shown in the setup pose: the first animation showing something at its start gives the box.
  DataFileSkeletonDesc desc = SkeletonFixture_Desc();
  // Slots 0 and 1 are body and arm, the only ones with images, so the setup pose is left with just
  // the hit polygon.
  desc.slots[0].attachment = "";
  desc.slots[1].attachment = "";
  DataFileSkelKeyDesc show;
  show.text = "body";
  // The key goes into "jump", the second animation. "walk" shows no image at its start, so the
  // search has to go past it.
  desc.animations[1].timelines.push_back({"attachment", "body", {show}});
  SkeletonSpriteFixture hidden(-1, desc);
  hidden.sprite->transparent = false;
  hidden.sprite->ComputeBoundingBox();
  EXPECT_EQ(hidden.sprite->bboxLeft, -8.0f);
  // Only body is shown by the key, so the right side is 8 and not the arm's 18.
  EXPECT_EQ(hidden.sprite->bboxRight, 8.0f);
  float box[4];
  // With the animations gone too, there is neither a setup image nor a fallback, and the bounds
  // call must report failure.
  desc.animations.clear();
  SkeletonSpriteFixture bare(-1, desc);
  EXPECT_FALSE(Skeleton_GetSpriteBounds(bare.sprite, box));
}

}  // namespace skeleton_collision_test
