// Precise collision tests of points, rectangles, lines, ellipses and other
// instances against sprite masks, float and integer modes side by side.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/object/Collision.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteInternal.h"
#include "engine/value/Instance.h"
#include "engine/value/ValueOps.h"
#include "tests/sprite/sprite_fixtures.h"

namespace sprite_collision_test {

namespace {

// A 3 x 3 sprite solid only at its centre, origin on the centre.
struct CentreSprite : MaskFixture {
  CentreSprite() : MaskFixture(3, 3, 1) { MaskFixture_Solid(this, {{1, 1}}, 1, 1); }
};
// A 1 x 1 solid sprite with origin 0.
struct DotSprite : MaskFixture {
  DotSprite() : MaskFixture(1, 1, 1) { MaskFixture_Solid(this, {{0, 0}}, 0, 0); }
};

TEST(SpriteCollisionTest, PointsFloatAndIntegerSideBySide) {
  CentreSprite c;
  struct Case {
    float px, py;
    bool floatHit, intHit;
  };
  // The instance stands at (10, 10): its solid pixel is room pixel (10, 10).
  const Case cases[] = {
      {10, 10, true, true},           // the origin pixel
      {9.5f, 10, false, true},        // the integer form reads from pixel centres
      {10.75f, 10.25f, true, false},  // unrounded input: 2.25 in integer mode
      {11, 10, false, false},        {9, 10, false, false}, {10, 11, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.px << "," << k.py);
    EXPECT_EQ(c.sprite.CollisionPoint(0, 10, 10, 1, 1, 0, k.px, k.py), k.floatHit);
    EXPECT_EQ(c.sprite.CollisionPointInt(0, 10, 10, 1, 1, 0, k.px, k.py), k.intHit);
  }
  // Scaled by 2 about the origin the solid pixel covers room [8, 10).
  EXPECT_TRUE(c.sprite.CollisionPoint(0, 8, 8, 2, 2, 0, 9.5f, 9.5f));
  EXPECT_FALSE(c.sprite.CollisionPoint(0, 8, 8, 2, 2, 0, 10.5f, 9.5f));
  // Turned by 90 degrees anticlockwise the pixel below-right moves up-right.
  EXPECT_FALSE(c.sprite.CollisionPoint(0, 10, 10, 1, 1, 90, 10.5f, 10.5f));
  EXPECT_TRUE(c.sprite.CollisionPoint(0, 10, 10, 1, 1, 90, 10.5f, 9.5f));
  EXPECT_FALSE(c.sprite.CollisionPoint(0, 10, 10, 1, 1, 0, 10.5f, 9.5f));
}

TEST(SpriteCollisionTest, ShapesFloatAndIntegerSideBySide) {
  CentreSprite c;
  const float floatBox[4] = {9, 9, 12, 12};  // exclusive right and bottom
  const float intBox[4] = {9, 9, 11, 11};    // inclusive
  struct Case {
    const char* what;
    float rect[4];
    bool floatHit, intHit;
  };
  const Case rects[] = {
      {"covers the centre", {10, 10, 10.5f, 10.5f}, true, true},
      {"left of the centre pixel's middle", {10.2f, 10, 10.4f, 10.4f}, false, true},
      {"right neighbour", {11, 10, 12, 10}, false, false},
      {"whole box", {0, 0, 20, 20}, true, true},
  };
  for (const Case& k : rects) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(c.sprite.CollisionRect(0, floatBox, 10, 10, 1, 1, 0, k.rect), k.floatHit);
    EXPECT_EQ(c.sprite.CollisionRectInt(0, intBox, 10, 10, 1, 1, 0, k.rect), k.intHit);
  }
  // Lines: through the centre row, below it, and a diagonal.
  EXPECT_TRUE(c.sprite.CollisionLine(0, floatBox, 10, 10, 1, 1, 0, 5, 10, 15, 10));
  EXPECT_FALSE(c.sprite.CollisionLine(0, floatBox, 10, 10, 1, 1, 0, 5, 12, 15, 12));
  EXPECT_TRUE(c.sprite.CollisionLineInt(0, intBox, 10, 10, 1, 1, 0, 9, 10, 11, 10));  // horizontal: a rectangle
  EXPECT_FALSE(c.sprite.CollisionLineInt(0, intBox, 10, 10, 1, 1, 0, 9, 11, 11, 11));
  EXPECT_TRUE(c.sprite.CollisionLineInt(0, intBox, 10, 10, 1, 1, 0, 9, 9, 11, 11));
  EXPECT_FALSE(c.sprite.CollisionLineInt(0, intBox, 10, 10, 1, 1, 0, 9, 11, 11, 12));
  // A degenerate float line is one point test with the position truncated.
  EXPECT_FALSE(c.sprite.CollisionPoint(0, 10.7f, 10, 1, 1, 0, 10, 10));
  EXPECT_TRUE(c.sprite.CollisionLine(0, floatBox, 10.7f, 10, 1, 1, 0, 10, 10, 10, 10));
  // Ellipses.
  const float around[4] = {9, 9, 11, 11};
  const float corner[4] = {10.8f, 10.8f, 12, 12};
  EXPECT_TRUE(c.sprite.CollisionEllipse(0, intBox, 10, 10, 1, 1, 0, around));
  EXPECT_FALSE(c.sprite.CollisionEllipse(0, intBox, 10, 10, 1, 1, 0, corner));
}

TEST(SpriteCollisionTest, InstancesFloatAndIntegerSideBySide) {
  CentreSprite a, b;
  const float box[4] = {5, 5, 16, 16};
  struct Case {
    float xB;
    bool floatHit, intHit;
  };
  const Case cases[] = {
      {10, true, true}, {10.5f, true, true}, {11, false, false}, {9.75f, true, true}, {9.4f, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.xB);
    EXPECT_EQ(a.sprite.PreciseCollision(0, box, 10, 10, 1, 1, 0, &b.sprite, 0, box, k.xB, 10, 1, 1, 0), k.floatHit);
    EXPECT_EQ(a.sprite.PreciseCollisionInt(0, box, 10, 10, 1, 1, 0, &b.sprite, 0, box, k.xB, 10, 1, 1, 0), k.intHit);
  }
  // A scale of 0 never collides; a missing sprite neither.
  for (bool integer : {false, true}) {
    auto test = [&](float xsA, float ysB, const CSprite* other) {
      return integer ? a.sprite.PreciseCollisionInt(0, box, 10, 10, xsA, 1, 0, other, 0, box, 10, 10, 1, ysB, 0)
                     : a.sprite.PreciseCollision(0, box, 10, 10, xsA, 1, 0, other, 0, box, 10, 10, 1, ysB, 0);
    };
    EXPECT_TRUE(test(1, 1, &b.sprite));
    EXPECT_FALSE(test(0, 1, &b.sprite));
    EXPECT_FALSE(test(1, 0, &b.sprite));
    EXPECT_FALSE(test(1, 1, nullptr));
  }
  // Without masks the boxes decide.
  CSprite plainA, plainB;
  plainA.width = plainB.width = 3;
  plainA.height = plainB.height = 3;
  plainA.bboxRight = plainA.bboxBottom = plainB.bboxRight = plainB.bboxBottom = 2;
  const float boxA[4] = {10, 10, 13, 13}, boxB[4] = {12, 12, 15, 15};
  EXPECT_TRUE(plainA.PreciseCollision(0, boxA, 10, 10, 1, 1, 0, &plainB, 0, boxB, 12, 12, 1, 1, 0));
  EXPECT_TRUE(plainA.CollisionPoint(0, 10, 10, 1, 1, 0, 100, 100));  // the caller has checked the box
}

TEST(SpriteCollisionTest, MirroredIntegerInstancesSampleOneToTheLeft) {
  DotSprite a, b;
  const float box[4] = {6, -2, 14, 2};
  // Unmirrored at x = 10 the dot is room pixel 10; mirrored it is pixel 9.
  EXPECT_TRUE(a.sprite.PreciseCollisionInt(0, box, 10, 0, 1, 1, 0, &b.sprite, 0, box, 10, 0, 1, 1, 0));
  EXPECT_FALSE(a.sprite.PreciseCollisionInt(0, box, 10, 0, 1, 1, 0, &b.sprite, 0, box, 9, 0, 1, 1, 0));
  EXPECT_TRUE(a.sprite.PreciseCollisionInt(0, box, 10, 0, -1, 1, 0, &b.sprite, 0, box, 9, 0, 1, 1, 0));
  EXPECT_FALSE(a.sprite.PreciseCollisionInt(0, box, 10, 0, -1, 1, 0, &b.sprite, 0, box, 10, 0, 1, 1, 0));
}

TEST(SpriteCollisionTest, RotationThresholds) {
  DotSprite a, b;
  const float box[4] = {6, -2, 14, 2};
  // Instances: unrotated positions are rounded (10.4 -> 10, so the dots miss);
  // above the comparison tolerance the exact position is used (they meet).
  ASSERT_DOUBLE_EQ(ComparisonEpsilon, 0.00001);
  struct Case {
    float angle;
    bool hit;
  };
  for (const Case& k : {Case{0, false}, Case{0.000005f, false}, Case{0.00005f, true}}) {
    SCOPED_TRACE(k.angle);
    EXPECT_EQ(a.sprite.PreciseCollisionInt(0, box, 10.4f, 0, 1, 1, k.angle, &b.sprite, 0, box, 11, 0, 1, 1, 0), k.hit);
  }
  // Integer rectangles: below 0.0001 the unit path truncates (-0.5 -> 0, a
  // hit); above it the mapped position is floored (-1, a miss).
  const float rect[4] = {9, 0, 9, 0};
  EXPECT_TRUE(a.sprite.CollisionRectInt(0, box, 10, 0, 1, 1, 0.00005f, rect));
  EXPECT_FALSE(a.sprite.CollisionRectInt(0, box, 10, 0, 1, 1, 0.0002f, rect));
}

TEST(SpriteCollisionTest, SampleGridTruncatesBelowItsOffset) {
  EXPECT_EQ(SpriteGridFloor(-2.5), -3.0);
  EXPECT_EQ(SpriteGridCeil(2.25), 3.0);
  EXPECT_EQ(SpriteGridFloor(-40000.5), -40000.0);
  EXPECT_EQ(SpriteGridFloor(-32768.5), -32768.0);
  // Far left, the float rectangle test samples from the truncated edge.
  DotSprite d;
  const float box[4] = {-40001.0f, 0, -40000.0f, 1};
  const float rect[4] = {-40000.75f, 0, -40000.25f, 1};
  // Samples start at -40000 + 0.5, past the rectangle: nothing is tested.
  EXPECT_FALSE(d.sprite.CollisionRect(0, box, -40001.0f, 0, 1, 1, 0, rect));
}

// Whatever box, frame, scale or position is passed, a test reads only the
// mask's bytes (the sanitizer build checks every access).
TEST(SpriteCollisionTest, RandomInputsStayInsideTheMasks) {
  MaskFixture m(5, 4, 3);
  for (int f = 0; f < 3; ++f) m.Set(f, f, f);
  MaskFixture_Solid(&m, {{4, 3}}, 2, 2);
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(-60, 60), scale(-3, 3), angle(-360, 360);
  std::uniform_int_distribution<int> frame(-5, 5);
  auto randomBox = [&](float out[4]) {
    out[0] = pos(rng);
    out[1] = pos(rng);
    out[2] = out[0] + std::fabs(pos(rng)) / 2;
    out[3] = out[1] + std::fabs(pos(rng)) / 2;
  };
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    // The sprite's own box changes under its masks.
    float spriteBox[4];
    randomBox(spriteBox);
    m.sprite.bboxLeft = spriteBox[0] / 4;
    m.sprite.bboxTop = spriteBox[1] / 4;
    m.sprite.bboxRight = spriteBox[2] / 4;
    m.sprite.bboxBottom = spriteBox[3] / 4;
    float box[4], rect[4];
    randomBox(box);
    randomBox(rect);
    const float x = pos(rng), y = pos(rng), xs = scale(rng), ys = scale(rng), a = angle(rng);
    const int fr = frame(rng);
    hits += m.sprite.CollisionPoint(fr, x, y, xs, ys, a, rect[0], rect[1]);
    hits += m.sprite.CollisionPointInt(fr, x, y, xs, ys, a, rect[0], rect[1]);
    hits += m.sprite.CollisionRect(fr, box, x, y, xs, ys, a, rect);
    hits += m.sprite.CollisionRectInt(fr, box, x, y, xs, ys, a, rect);
    hits += m.sprite.CollisionLine(fr, box, x, y, xs, ys, a, rect[0], rect[1], rect[2], rect[3]);
    hits += m.sprite.CollisionLineInt(fr, box, x, y, xs, ys, a, rect[0], rect[1], rect[2], rect[3]);
    hits += m.sprite.CollisionEllipse(fr, box, x, y, xs, ys, a, rect);
    hits += m.sprite.PreciseCollision(fr, box, x, y, xs, ys, a, &m.sprite, -fr, rect, y, x, ys, xs, -a);
    hits += m.sprite.PreciseCollisionInt(fr, box, x, y, xs, ys, a, &m.sprite, -fr, rect, y, x, ys, xs, -a);
  }
  EXPECT_GT(hits, 0);
}

}  // namespace

namespace {

// The instance collision code calls the tests with the instance's frame,
// box, position, scale and angle; the integer form rounds the position.
TEST(SpriteCollisionTest, InstanceHooksPassTheInstanceGeometry) {
  Sprite_Init();
  auto* dot = new MaskFixture(1, 1, 1);
  MaskFixture_Solid(dot, {{0, 0}}, 0, 0);
  auto* entry = new CSprite();
  entry->width = entry->height = 1;
  entry->frameCount = 1;
  const int32_t index = Sprite_Add(entry, "dot");
  entry->ownedMasks = dot->sprite.ownedMasks;
  entry->ownedMaskCount = 1;
  entry->masksOwned = true;

  auto* a = new CInstance(11.5f, 0, 100001, -1, false);
  auto* b = new CInstance(11, 0, 100002, -1, false);
  const float box[4] = {6, -2, 14, 2};
  std::memcpy(a->m_bbox, box, sizeof box);
  std::memcpy(b->m_bbox, box, sizeof box);
  // Float: the dot of a covers [11.5, 12.5); integer: 11.5 rounds to pixel 12.
  EXPECT_TRUE(Collision_Hooks.maskPoint(a, index, 0, 11.6f, 0.5f, false));
  EXPECT_FALSE(Collision_Hooks.maskPoint(a, index, 0, 11, 0, true));
  EXPECT_TRUE(Collision_Hooks.maskPoint(a, index, 0, 12, 0, true));
  EXPECT_TRUE(Collision_Hooks.maskInstance(a, index, b, index, false));
  EXPECT_FALSE(Collision_Hooks.maskInstance(a, index, b, index, true));
  const float rect[4] = {12.5f, -1, 13, 1};
  EXPECT_FALSE(Collision_Hooks.maskRectangle(a, index, 0, rect, false));
  EXPECT_TRUE(Collision_Hooks.maskRectangle(a, index, 0, rect, true));
  // No sprite: no collision.
  EXPECT_FALSE(Collision_Hooks.maskPoint(a, index + 1, 0, 10, 0, true));

  a->ReleaseObject(false);
  b->ReleaseObject(false);
  entry->ownedMasks = nullptr;
  entry->ownedMaskCount = 0;
  entry->masksOwned = false;
  Sprite_FreeAll();
  delete dot;
}

}  // namespace

}  // namespace sprite_collision_test
