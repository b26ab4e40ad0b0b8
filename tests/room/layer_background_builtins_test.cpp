// The background element built-ins: one table of built-in, arguments, the
// element they name, result and error; then creation, lookup by the layer's
// name and the frame wrap.
#include <cmath>
#include <string>
#include <vector>

#include "tests/room/tilemap_fixture.h"

namespace layer_background_builtins_test {

// Calls the background built-ins by name on a small room and checks the value returned, the error
// raised and the element left behind. SetUp puts a background and a sprite element on one layer,
// so a call can be aimed at the right kind of element, at the wrong kind or at an id the room
// lacks. The tests then read the outcome through the getters or straight from the element's data.
// The rows of the big table share one background and depend on their order.
class BackgroundBuiltinTest : public TilemapTest {
 protected:
  void SetUp() override {
    TilemapTest::SetUp();
    // Sprite 3 has four frames; no other sprite exists.
    RoomService_Hooks.spriteFrameCount = [](int32_t sprite) { return sprite == 3 ? 4 : 0; };
    background_ = int32_t(RealOf(CallTilemap("layer_background_create", {"tiles", 3}).result));
    sprite_ = Layer_AddElement(room_, layer_, LayerElement_New(ELEMENT_SPRITE), true);
  }
  // Follows the found element without a null check, so it may be used only while background_ is
  // still in the room.
  BackgroundData* Data() { return Room_FindElement(room_, background_, nullptr)->background; }
  int32_t background_ = -1;
  int32_t sprite_ = -1;
};

TEST_F(BackgroundBuiltinTest, Table) {
  enum Target { kBackground, kSprite, kUnknown, kNone };
  struct Case {
    const char* name;
    Target target;
    std::vector<CValue> more;  // arguments after the element (kNone: all of them)
    double result;
    const char* error;  // "" when nothing is raised
  };
  // Rows run top to bottom on one background: a setter answers -1 and the getter row after it
  // shows what was stored, so xscale 2.5 is written and then read back as 2.5. Getters aimed at an
  // unknown or wrong element give a preset, such as alpha 0 but visible 1. A blend of 4294967295
  // is 32 set bits read as unsigned.
  const Case cases[] = {
      {"layer_background_get_alpha", kUnknown, {}, 0, ""},
      {"layer_background_get_visible", kUnknown, {}, 1, ""},
      {"layer_background_get_index", kUnknown, {}, -1, ""},
      {"layer_background_get_xscale", kSprite, {}, 1, ""},
      {"layer_background_get_alpha", kNone, {}, -1, "layer_background_get_alpha() - wrong number of arguments"},
      {"layer_background_get_visible", kNone, {}, -1, "layer_background_get_visible() - wrong number of arguments"},
      {"layer_background_get_index", kNone, {}, -1, "layer_background_get_index() - wrong number of arguments"},
      {"layer_background_get_blend", kBackground, {}, 4294967295.0, ""},
      {"layer_background_get_sprite", kBackground, {}, 3, ""},
      {"layer_background_get_speed", kBackground, {}, 1, ""},
      {"layer_background_get_visible", kBackground, {}, 1, ""},
      {"layer_background_alpha", kNone, {1}, -1, "layer_background_alpha() - wrong number of arguments"},
      {"layer_background_change", kNone, {}, -1, "layer_background_sprite() - wrong number of arguments"},
      {"layer_background_xscale", kSprite, {2}, -1, ""},
      {"layer_background_xscale", kBackground, {2.5}, -1, ""},
      {"layer_background_get_xscale", kBackground, {}, 2.5, ""},
      {"layer_background_htiled", kBackground, {1}, -1, ""},
      {"layer_background_get_htiled", kBackground, {}, 1, ""},
      {"layer_background_blend", kBackground, {255}, -1, ""},
      {"layer_background_get_blend", kBackground, {}, 255, ""},
      {"layer_background_change", kBackground, {7}, -1, ""},
      {"layer_background_get_sprite", kBackground, {}, 7, ""},
      {"layer_background_sprite", kBackground, {3}, -1, ""},
      {"layer_background_get_sprite", kBackground, {}, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.target)));
    std::vector<CValue> args;
    if (c.target == kBackground) args.push_back(background_);
    if (c.target == kSprite) args.push_back(sprite_);
    // 999 has to stay an id that no element of the room carries, or the preset rows would read a
    // real element.
    if (c.target == kUnknown) args.push_back(999);
    for (const CValue& v : c.more) args.push_back(v);
    TilemapCall r = CallTilemap(c.name, args);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(RealOf(r.result), c.result);
  }
  // The sprite element kept its own scale.
  EXPECT_EQ(Room_FindElement(room_, sprite_, nullptr)->sprite.xscale, 1.0f);
}

TEST_F(BackgroundBuiltinTest, IndexWrapsIntoTheSpritesFrames) {
  struct Case {
    double given, stored;
  };
  // With four frames, 9.5 loses two full rounds and becomes 1.5, -1 gains one and becomes 3, and 4
  // lands on 0. The fraction survives, and these values are exact in a float, so plain equality
  // holds.
  for (const Case& c : {Case{9.5, 1.5}, Case{-1, 3}, Case{2.25, 2.25}, Case{4, 0}}) {
    CallTilemap("layer_background_index", {background_, c.given});
    EXPECT_EQ(Data()->imageIndex, float(c.stored)) << c.given;
  }
  // A sprite that does not exist leaves the index as given.
  CallTilemap("layer_background_sprite", {background_, 8});
  // The hook reports 0 frames for sprite 8, which leaves nothing to wrap by; with sprite 3 the
  // same 9.5 became 1.5.
  CallTilemap("layer_background_index", {background_, 9.5});
  EXPECT_EQ(Data()->imageIndex, 9.5f);
}

TEST_F(BackgroundBuiltinTest, CreateExistsGetIdAndDestroy) {
  EXPECT_EQ(RealOf(CallTilemap("layer_background_exists", {"tiles", background_}).result), 1.0);
  // The sprite element is on this layer too; the answer is 0 because of its kind.
  EXPECT_EQ(RealOf(CallTilemap("layer_background_exists", {"tiles", sprite_}).result), 0.0);
  EXPECT_EQ(CallTilemap("layer_background_create", {"nowhere", 1}).error,
            "layer_background_create() - could not find specified layer in current room");
  const BackgroundData& d = *Data();
  EXPECT_TRUE(d.visible);
  EXPECT_EQ(d.xscale, 1.0f);
  EXPECT_EQ(d.alpha, 1.0f);
  EXPECT_TRUE(Room_FindElement(room_, background_, nullptr)->setUp);

  // The background named like its layer, whatever the case.
  RoomLayer* sky = Layer_Create(room_, 5, "SKY");
  LayerElement* named = LayerElement_New(ELEMENT_BACKGROUND);
  named->background = new BackgroundData();
  named->name = "sky";
  const int32_t skyId = Layer_AddElement(room_, sky, named, true);
  EXPECT_EQ(RealOf(CallTilemap("layer_background_get_id", {"SKY"}).result), double(skyId));
  // The first element of that name decides, even when it is not a background.
  LayerElement* sprite = LayerElement_New(ELEMENT_SPRITE);
  sprite->name = "Sky";
  Layer_AddElement(room_, sky, sprite, true);
  // The rule shows only with the sprite ahead of the background, so the check depends on where
  // Layer_AddElement put it.
  if (sky->first == sprite) {
    EXPECT_EQ(RealOf(CallTilemap("layer_background_get_id", {"SKY"}).result), -1.0);
  }

  // Destroy removes whatever element the id names.
  LayerElement* tile = LayerElement_New(ELEMENT_TILE);
  const int32_t tileId = Layer_AddElement(room_, layer_, tile, true);
  CallTilemap("layer_background_destroy", {tileId});
  EXPECT_EQ(Room_FindElement(room_, tileId, nullptr), nullptr);
}

}  // namespace layer_background_builtins_test
