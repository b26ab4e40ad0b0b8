// Tilemap elements of real rooms as collision targets: found in the layer
// functions' target room and placed by their layer's offsets; the tileset
// and its image are fakes until the tileset code fills them.
#include "engine/object/TilemapCollision.h"
#include "engine/room/LayerBuiltins.h"
#include "tests/room/room_fixture.h"

namespace room_tilemap_collision_test {

class RoomTilemapCollisionTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    savedTilemap_ = Tilemap_Hooks;
    savedSpriteInfo_ = Instance_Hooks.spriteInfo;
    current_ = new CRoom();
    layer_ = Layer_Create(current_, 0, "tiles");
    layer_->x = 10;
    layer_->y = 20;
    Room_SetRunning(0, current_);
    Room_SetCurrent(current_, 0);
    other_ = new CRoom();
    other_->persistent = 1;  // so that targeting its index finds this running copy
    RoomLayer* otherLayer = Layer_Create(other_, 0, "tiles");
    Room_SetRunning(1, other_);
    // A 2 x 2 map of 16-pixel tiles at (100, 50) on the layer, tile 1 in its
    // top-left cell; the same map in the other room.
    tilemap_ = AddTilemap(current_, layer_);
    otherTilemap_ = AddTilemap(other_, otherLayer);
    sprite_ = Layer_AddElement(current_, layer_, LayerElement_New(ELEMENT_SPRITE), false);
    Tilemap_Hooks.tileset = [](int32_t, TilesetView* out) {
      static const int32_t animation[] = {0, 1};
      *out = TilesetView{16, 16, 1, animation, 2, 3};
      return true;
    };
    Instance_Hooks.spriteInfo = [](int32_t, InstanceSpriteInfo* out) {
      *out = InstanceSpriteInfo{32, 16, 0, 0, 1, 0, 0, false};
      return true;
    };
  }
  void TearDown() override {
    Tilemap_Hooks = savedTilemap_;
    Instance_Hooks.spriteInfo = savedSpriteInfo_;
    Layer_SetTargetRoomIndex(-1);
    RoomTest::TearDown();
  }
  static int32_t AddTilemap(CRoom* room, RoomLayer* layer) {
    LayerElement* e = LayerElement_New(ELEMENT_TILEMAP);
    e->tilemap.x = 100;
    e->tilemap.y = 50;
    e->tilemap.tileset = 0;
    Tilemap_Resize(e, 2, 2);
    Tilemap_Cells(e)[0] = 1;
    return Layer_AddElement(room, layer, e, false);
  }
  CRoom* current_ = nullptr;
  CRoom* other_ = nullptr;
  RoomLayer* layer_ = nullptr;
  int32_t tilemap_ = -1, otherTilemap_ = -1, sprite_ = -1;
  TilemapHooks savedTilemap_{};
  bool (*savedSpriteInfo_)(int32_t, InstanceSpriteInfo*) = nullptr;
};

TEST_F(RoomTilemapCollisionTest, TheLayerOffsetPlacesTheMap) {
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {{111, 71, true}, {125.9f, 85.9f, true}, {105, 55, false}, {127, 71, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Tilemap_PointPlace(c.x, c.y, tilemap_, nullptr), c.hit) << c.x << "," << c.y;
  }
  float x = 0, y = 0;
  ASSERT_TRUE(Tilemap_Hooks.elementPosition(tilemap_, &x, &y));
  EXPECT_EQ(x, 100.0f) << "the element's own position orders list results";
  EXPECT_EQ(y, 50.0f);
}

TEST_F(RoomTilemapCollisionTest, OtherRoomsAndOtherElementsGiveNoHitAndNoMessage) {
  CConsoleCapture quiet;
  EXPECT_FALSE(Tilemap_PointPlace(111, 71, otherTilemap_, nullptr)) << "not in the target room";
  EXPECT_FALSE(Tilemap_PointPlace(111, 71, sprite_, nullptr)) << "not a tilemap";
  EXPECT_FALSE(Tilemap_PointPlace(111, 71, 12345, nullptr));
  float x, y;
  EXPECT_FALSE(Tilemap_Hooks.elementPosition(sprite_, &x, &y));
  // With the other room as the layer functions' target, its map answers.
  Layer_SetTargetRoomIndex(1);
  EXPECT_TRUE(Tilemap_CollisionRect(100, 50, 101, 51, otherTilemap_, nullptr, false));
  EXPECT_FALSE(Tilemap_CollisionRect(100, 50, 101, 51, tilemap_, nullptr, false));
}

}  // namespace room_tilemap_collision_test
