// Collision masks and bounding boxes of run-time sprites: how the box and the
// masks are rebuilt from frame pixels, and the box scaled for instances.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/script/datafile/GameOptions.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/Sprite.h"
#include "tests/sprite/sprite_fixtures.h"

namespace sprite_mask_test {

namespace {

const float kNoBox[4] = {0, 0, 0, 0};

TEST(SpriteMaskTest, AutomaticBoxAndToleranceFollowThePixels) {
  MaskFixture m(8, 8, 1);
  m.Set(0, 2, 3, 100);
  m.Set(0, 5, 6, 10);
  m.sprite.SetCollisionMask(true, 0, kNoBox, 0, 0);
  m.Box(2, 3, 5, 6);
  EXPECT_TRUE(m.Bit(0, 2, 3));
  EXPECT_TRUE(m.Bit(0, 5, 6));
  EXPECT_FALSE(m.Bit(0, 3, 3));
  // A tolerance of 50 drops the faint pixel.
  m.sprite.SetCollisionMask(true, 0, kNoBox, 0, 50u << 24);
  m.Box(2, 3, 2, 3);
  EXPECT_TRUE(m.Bit(0, 2, 3));
  // 255: nothing is solid, the box becomes a single pixel.
  m.sprite.SetCollisionMask(true, 0, kNoBox, 0, 255u << 24);
  m.Box(0, 0, 0, 0);
  EXPECT_FALSE(m.Bit(0, 0, 0));
}

TEST(SpriteMaskTest, FullAndManualBoxes) {
  MaskFixture m(8, 4, 1);
  m.Set(0, 1, 1);
  m.sprite.SetCollisionMask(true, 1, kNoBox, 0, 0);
  m.Box(0, 0, 7, 3);
  EXPECT_EQ(m.sprite.bboxMode, 1);
  EXPECT_TRUE(m.Bit(0, 1, 1));
  EXPECT_FALSE(m.Bit(0, 2, 1));
  const float box[4] = {-3, 1, 20, 9};
  m.sprite.SetCollisionMask(true, 2, box, 0, 0);
  m.Box(0, 1, 7, 3);  // clamped into the image
  m.sprite.SetCollisionMask(true, 2, box, 2, 0);
  m.Box(-3, 1, 20, 9);  // ellipses keep the given box
  // Rectangles need no mask: the box is solid.
  m.sprite.SetCollisionMask(true, 1, kNoBox, 1, 0);
  EXPECT_EQ(m.sprite.GetMaskData(0), nullptr);
}

TEST(SpriteMaskTest, ShapeKinds) {
  MaskFixture m(4, 4, 1);
  m.sprite.SetCollisionMask(true, 1, kNoBox, 2, 0);  // ellipse: radii 2 about (1.5, 1.5)
  EXPECT_FALSE(m.Bit(0, 0, 0));
  EXPECT_TRUE(m.Bit(0, 1, 1));
  EXPECT_TRUE(m.Bit(0, 0, 1));
  m.sprite.SetCollisionMask(true, 1, kNoBox, 3, 0);  // diamond
  EXPECT_FALSE(m.Bit(0, 0, 1));
  EXPECT_TRUE(m.Bit(0, 1, 1));
  EXPECT_TRUE(m.Bit(0, 2, 2));
  EXPECT_FALSE(m.Bit(0, 3, 3));
}

TEST(SpriteMaskTest, SharedMaskAddsFrameZeroOnly) {
  MaskFixture m(4, 1, 3);
  m.Set(0, 0, 0);
  m.Set(1, 1, 0);
  m.Set(2, 2, 0);
  m.Set(0, 3, 0);
  m.sprite.SetCollisionMask(false, 1, kNoBox, 0, 0);
  ASSERT_EQ(m.sprite.ownedMaskCount, 3);
  EXPECT_TRUE(m.Bit(2, 2, 0));
  EXPECT_TRUE(m.Bit(2, 0, 0));   // frame 0
  EXPECT_FALSE(m.Bit(2, 1, 0));  // not frame 1
  m.sprite.SetCollisionMask(true, 1, kNoBox, 0, 0);
  EXPECT_FALSE(m.Bit(2, 0, 0));
}

TEST(SpriteMaskTest, OwnedMasksComeBeforeDataMasksAndGameSpritesStay) {
  CSprite s;
  s.width = 8;
  s.height = 1;
  s.bboxRight = 7;
  s.frameCount = 2;
  EXPECT_EQ(s.GetMaskData(0), nullptr);
  uint8_t data[2] = {0x80, 0x40};
  s.dataMasks = data;
  s.dataMaskCount = 2;
  s.dataMaskBytes = 2;
  s.separateMasks = true;
  EXPECT_EQ(s.GetMaskData(1), data + 1);
  EXPECT_EQ(s.GetMaskData(-1), data + 1);
  EXPECT_EQ(s.GetMaskData(-2), data);
  // A sprite whose frames are entries of the game data is never rebuilt.
  TexturePageEntry entry{};
  const TexturePageEntry* list[2] = {&entry, &entry};
  s.entries = list;
  s.SetCollisionMask(true, 1, kNoBox, 2, 0);
  EXPECT_EQ(s.GetMaskData(0), data);
  EXPECT_EQ(s.bboxRight, 7.0f);
  s.entries = nullptr;
  s.dataMasks = nullptr;
  s.dataMaskCount = 0;
  // Owned masks win once made.
  MaskFixture m(8, 1, 2);
  m.sprite.dataMasks = data;
  m.sprite.dataMaskCount = 2;
  m.sprite.dataMaskBytes = 2;
  m.Set(1, 3, 0);
  m.sprite.SetCollisionMask(true, 1, kNoBox, 0, 0);
  EXPECT_NE(m.sprite.GetMaskData(1), data + 1);
  EXPECT_TRUE(m.Bit(-1, 3, 0));
  m.sprite.dataMasks = nullptr;
}

TEST(SpriteMaskTest, ComputedBoxAndFramesThatCannotBeRead) {
  MaskFixture m(6, 6, 2);
  m.Set(0, 4, 1);
  m.Set(1, 1, 3);
  m.sprite.ComputeBoundingBox();
  m.Box(1, 1, 4, 3);
  m.sprite.transparent = false;
  m.sprite.ComputeBoundingBox();
  m.Box(0, 0, 5, 5);
  // No kept bitmaps: frames are read back; one that cannot be is skipped.
  CSprite s;
  s.width = 6;
  s.height = 6;
  s.frameCount = 2;
  const SpriteHooks saved = Sprite_Hooks;
  Sprite_Hooks.readBackFrame = [](CSprite*, int32_t frame) -> CBitmap32* {
    if (frame == 0) return nullptr;
    auto* b = new CBitmap32(6, 6, 0);
    std::memset(b->Pixels(), 0, 6 * 6 * 4);
    b->Pixels()[2 * 6 + 3] = 0xFF000000u;
    return b;
  };
  s.ComputeBoundingBox();
  EXPECT_EQ(s.bboxLeft, 3.0f);
  EXPECT_EQ(s.bboxTop, 2.0f);
  EXPECT_EQ(s.bboxRight, 3.0f);
  EXPECT_EQ(s.bboxBottom, 2.0f);
  Sprite_Hooks = saved;
}

TEST(SpriteMaskTest, ScaledBounds) {
  CSprite s;
  s.width = s.height = 32;
  s.bboxRight = s.bboxBottom = 31;
  s.xOrigin = s.yOrigin = 16;
  float out[4];
  s.GetScaledBounds(out, 2, 2);
  EXPECT_EQ(out[0], -32.0f);
  EXPECT_EQ(out[1], -32.0f);
  EXPECT_EQ(out[2], 32.0f);
  EXPECT_EQ(out[3], 32.0f);
  GameOptions_Settings.collisionCompatibility = true;
  s.GetScaledBounds(out, 2, 2);
  GameOptions_Settings.collisionCompatibility = false;
  EXPECT_EQ(out[2], 31.0f);
  EXPECT_EQ(out[3], 31.0f);
  EXPECT_EQ(out[0], -32.0f);
  s.xOrigin = s.yOrigin = 0;
  s.GetScaledBounds(out, -1, 1);
  EXPECT_EQ(out[0], -32.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[3], 32.0f);

  // Nine-slice: borders of 4 keep their size, the middle stretches.
  CNineSliceData* n = new CNineSliceData();
  n->left = n->right = n->top = n->bottom = 4;
  n->enabled = true;
  s.SetNineSlice(n);
  s.bboxLeft = 2;    // in the left border: stays 2
  s.bboxRight = 15;  // x = 16 in the middle: (16 - 4) / 24 * 56 + 4 = 32
  s.bboxTop = 30;    // in the bottom border: 30 - 28 + 4 + 56 = 62
  s.bboxBottom = 31;
  s.GetScaledBounds(out, 2, 2);
  EXPECT_FLOAT_EQ(out[0], 2.0f);
  EXPECT_FLOAT_EQ(out[2], 32.0f);
  EXPECT_FLOAT_EQ(out[1], 62.0f);
  EXPECT_FLOAT_EQ(out[3], 64.0f);
  n->enabled = false;
  s.GetScaledBounds(out, 2, 2);
  EXPECT_FLOAT_EQ(out[0], 4.0f);
}

}  // namespace

}  // namespace sprite_mask_test
