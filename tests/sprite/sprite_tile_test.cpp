// Precise tests against one tile: the cell's quad and the tile's quad map
// room samples into the tileset mask.
#include <gtest/gtest.h>

#include "engine/object/Collision.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Instance.h"
#include "tests/sprite/sprite_fixtures.h"

namespace sprite_tile_test {

namespace {

// The cell on screen: room (100, 200), 4 x 4.
const TileQuad kCell{{100, 104, 104, 100}, {200, 200, 204, 204}};
// The tile's source rectangle (0, 0)-(4, 4) in the tileset, as drawn plainly,
// mirrored, and turned so that room x advances tileset y.
const TileQuad kPlain{{0, 4, 4, 0}, {0, 0, 4, 4}};
const TileQuad kMirrored{{4, 0, 0, 4}, {0, 0, 4, 4}};
const TileQuad kTurned{{0, 0, 4, 4}, {0, 4, 4, 0}};

// An 8 x 4 tileset whose only solid pixels are one column.
struct Tileset : MaskFixture {
  explicit Tileset(int column) : MaskFixture(8, 4, 1) {
    MaskFixture_Solid(this, {{column, 0}, {column, 1}, {column, 2}, {column, 3}}, 0, 0);
    mask = sprite.GetMaskData(0, &size);
  }
  bool Rect(const TileQuad& t, float l, float top, float r, float b) {
    const float rect[4] = {l, top, r, b};
    return sprite.CollisionRectTile(mask, size, kCell, t, rect);
  }
  const uint8_t* mask = nullptr;
  int32_t size = 0;
};

TEST(SpriteTileTest, MirroredAndTurnedTiles) {
  Tileset left(0);
  // Plain: the solid source column is the cell's left column.
  EXPECT_TRUE(left.Rect(kPlain, 100, 200, 101, 204));
  EXPECT_FALSE(left.Rect(kPlain, 103, 200, 104, 204));
  // Mirrored: it shows at the cell's right.
  EXPECT_FALSE(left.Rect(kMirrored, 100, 200, 101, 204));
  EXPECT_TRUE(left.Rect(kMirrored, 103, 200, 104, 204));
  // Turned: the column becomes the top row.
  EXPECT_TRUE(left.Rect(kTurned, 100, 200, 104, 201));
  EXPECT_FALSE(left.Rect(kTurned, 100, 201, 101, 204));
  // Ellipses sample the same way.
  const float topLeft[4] = {99, 199, 101, 201};
  const float bottomRight[4] = {103, 203, 105, 205};
  EXPECT_TRUE(left.sprite.CollisionEllipseTile(left.mask, left.size, kCell, kPlain, topLeft));
  EXPECT_FALSE(left.sprite.CollisionEllipseTile(left.mask, left.size, kCell, kPlain, bottomRight));
  EXPECT_TRUE(left.sprite.CollisionEllipseTile(left.mask, left.size, kCell, kMirrored, bottomRight));
}

TEST(SpriteTileTest, RectangleOnTheRightEdgeSamplesNothing) {
  Tileset any(0);
  const float edge[4] = {104, 200, 110, 204};
  // Even without a mask (every tileset pixel counts) nothing is sampled.
  EXPECT_FALSE(any.sprite.CollisionRectTile(nullptr, 0, kCell, kPlain, edge));
  const float inside[4] = {103.5f, 200, 110, 204};
  EXPECT_TRUE(any.sprite.CollisionRectTile(nullptr, 0, kCell, kPlain, inside));
}

TEST(SpriteTileTest, LineAtTheRangeMaximumReadsTheLastColumn) {
  Tileset last(3), beyond(4);
  // x = 104 maps to tileset x 4, the range maximum: column 3 is read.
  EXPECT_TRUE(last.sprite.CollisionLineTile(last.mask, last.size, kCell, kPlain, 104, 201, 104, 201));
  EXPECT_FALSE(beyond.sprite.CollisionLineTile(beyond.mask, beyond.size, kCell, kPlain, 104, 201, 104, 201));
  // Along a row the last step is that same point.
  EXPECT_TRUE(last.sprite.CollisionLineTile(last.mask, last.size, kCell, kPlain, 90, 201, 104, 201));
  Tileset first(0);
  EXPECT_FALSE(first.sprite.CollisionLineTile(first.mask, first.size, kCell, kPlain, 101, 195, 103, 210));
  EXPECT_TRUE(first.sprite.CollisionLineTile(first.mask, first.size, kCell, kPlain, 100, 195, 101, 210));
}

TEST(SpriteTileTest, InstanceAgainstTile) {
  MaskFixture dot(1, 1, 1);
  MaskFixture_Solid(&dot, {{0, 0}}, 0, 0);
  Tileset column1(1), column0(0);
  const float box[4] = {101, 201, 102, 202};
  EXPECT_TRUE(
      dot.sprite.CollisionTile(0, box, 101, 201, 1, 1, 0, kCell, kPlain, column1.mask, column1.size, &column1.sprite));
  EXPECT_FALSE(
      dot.sprite.CollisionTile(0, box, 101, 201, 1, 1, 0, kCell, kPlain, column0.mask, column0.size, &column0.sprite));
  // Mirrored instance of a wider sprite: only its solid pixel counts.
  MaskFixture pair(2, 1, 1);
  MaskFixture_Solid(&pair, {{1, 0}}, 0, 0);
  const float wide[4] = {100, 201, 102, 202};
  EXPECT_TRUE(pair.sprite.CollisionTile(0, wide, 102, 201, -1, 1, 0, kCell, kPlain, column0.mask, column0.size,
                                        &column0.sprite));
  EXPECT_FALSE(pair.sprite.CollisionTile(0, wide, 102, 201, -1, 1, 0, kCell, kPlain, column1.mask, column1.size,
                                         &column1.sprite));
}

TEST(SpriteTileTest, CellOverlapWithoutMasks) {
  // An ellipse grazing the cell's corner counts only when a sampled pixel
  // centre lies inside it.
  const float graze[4] = {96, 196, 100.6f, 200.6f};
  const float reach[4] = {96, 196, 102, 202};
  EXPECT_FALSE(Tile_EllipseOverlap(kCell, graze));
  EXPECT_TRUE(Tile_EllipseOverlap(kCell, reach));
  EXPECT_TRUE(Tile_LineOverlap(kCell, 90, 202, 110, 202));
  EXPECT_FALSE(Tile_LineOverlap(kCell, 90, 205, 110, 206));
  EXPECT_TRUE(Tile_LineOverlap(kCell, 102, 190, 102, 210));
  EXPECT_TRUE(Tile_LineOverlap(kCell, 100, 200, 100, 200));
  EXPECT_FALSE(Tile_LineOverlap(kCell, 104, 200, 104, 200));
}

}  // namespace

namespace {

// The collision code reaches sprites only through its hooks: they answer for
// a sprite of the table, and as if there were none for an empty index.
TEST(SpriteTileTest, CollisionHooksAnswerForTableSprites) {
  Sprite_Init();
  auto* tileset = new Tileset(0);
  CSprite* s = &tileset->sprite;
  auto* entry = new CSprite();
  entry->width = 8;
  entry->height = 4;
  entry->frameCount = 1;
  entry->collisionKind = 1;
  entry->bboxRight = 7;
  entry->bboxBottom = 3;
  entry->xOrigin = 2;
  const int32_t index = Sprite_Add(entry, "tiles");
  // Borrow the fixture's mask for the tests (given back before freeing).
  entry->ownedMasks = s->ownedMasks;
  entry->ownedMaskCount = s->ownedMaskCount;
  entry->masksOwned = true;

  CollisionSpriteData data{};
  ASSERT_TRUE(Collision_Hooks.spriteData(index, &data));
  EXPECT_EQ(data.right, 7.0f);
  EXPECT_EQ(data.xOrigin, 2);
  EXPECT_FALSE(data.nineSlice);
  EXPECT_FALSE(Collision_Hooks.spriteData(index + 1, &data));
  InstanceSpriteInfo info{};
  ASSERT_TRUE(Instance_Hooks.spriteInfo(index, &info));
  EXPECT_EQ(info.width, 8);
  EXPECT_EQ(info.collisionKind, 1);
  EXPECT_FALSE(Instance_Hooks.spriteInfo(-1, &info));

  EXPECT_TRUE(Collision_Hooks.maskBit(index, 0, 0, 2));
  EXPECT_FALSE(Collision_Hooks.maskBit(index, 0, 1, 2));
  const float placed[4] = {100, 200, 104, 204};
  const OrientedBox mirrored{{4, 0, 0, 4}, {0, 0, 4, 4}};
  const float right[4] = {103, 200, 104, 204};
  const float left[4] = {100, 200, 101, 204};
  EXPECT_TRUE(Collision_Hooks.tileMaskRectangle(index, placed, mirrored, right));
  EXPECT_FALSE(Collision_Hooks.tileMaskRectangle(index, placed, mirrored, left));

  entry->ownedMasks = nullptr;
  entry->ownedMaskCount = 0;
  entry->masksOwned = false;
  Sprite_FreeAll();
  delete tileset;
}

}  // namespace

}  // namespace sprite_tile_test
