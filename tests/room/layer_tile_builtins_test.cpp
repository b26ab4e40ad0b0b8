// The tile element built-ins: one table of built-in, arguments, the element
// they name, result and error (the three count-message forms among them);
// then creation without a layer and both forms of layer_tile_exists.
#include <limits>
#include <string>
#include <vector>

#include "tests/room/tilemap_fixture.h"

namespace layer_tile_builtins_test {

// Gives each test one tile element and one sprite element on the same layer, so that only the kind
// tells them apart.
class TileBuiltinTest : public TilemapTest {
 protected:
  void SetUp() override {
    TilemapTest::SetUp();
    // The arguments after the layer are x 4, y 5, sprite 2 and the region 16, 32, 8, 8; the first
    // rows of the table read them back.
    tile_ = int32_t(RealOf(CallTilemap("layer_tile_create", {"tiles", 4, 5, 2, 16, 32, 8, 8}).result));
    sprite_ = Layer_AddElement(room_, layer_, LayerElement_New(ELEMENT_SPRITE), true);
  }
  int32_t tile_ = -1;
  int32_t sprite_ = -1;
};

std::string Shown(const CValue& v) {
  // Anything but an array is printed as a real with six decimals, so 2 becomes "2.000000" and an
  // integer result is not told apart from a real one.
  if (KindOf(v) != VALUE_ARRAY) return std::to_string(RealOf(v));
  std::string out = "[";
  // Array items are read as reals and cut to whole numbers, giving text such as "[16,32,8,8]".
  for (int32_t i = 0; i < v.v.arr->length; ++i) out += (i ? "," : "") + std::to_string(int(v.v.arr->items[i].real));
  return out + "]";
}

TEST_F(TileBuiltinTest, Table) {
  enum Target { kTile, kSprite, kUnknown, kNone };
  struct Case {
    const char* name;
    Target target;
    std::vector<CValue> more;
    std::string result;
    const char* error;
  };
  // Made with the same call that Shown uses, so expected and actual texts have the same form.
  const std::string minus1 = std::to_string(-1.0), zero = std::to_string(0.0), one = std::to_string(1.0);
  // The rows share one tile and depend on their order. For visible, only 0 hides the tile: 0.25
  // and NaN both read back as 1, and the NaN row follows the 0 row so that the change can be seen.
  // Presets differ between getters: a missing element gives xscale 1 but region -1.
  const Case cases[] = {
      {"layer_tile_get_region", kTile, {}, "[16,32,8,8]", ""},
      {"layer_tile_get_region", kUnknown, {}, minus1, ""},
      {"layer_tile_get_visible", kTile, {}, one, ""},
      {"layer_tile_get_sprite", kTile, {}, std::to_string(2.0), ""},
      {"layer_tile_get_x", kTile, {}, std::to_string(4.0), ""},
      {"layer_tile_get_blend", kTile, {}, std::to_string(4294967295.0), ""},
      {"layer_tile_get_xscale", kUnknown, {}, one, ""},
      {"layer_tile_get_alpha", kSprite, {}, zero, ""},
      {"layer_tile_visible", kTile, {0.25}, minus1, ""},
      {"layer_tile_get_visible", kTile, {}, one, ""},
      {"layer_tile_visible", kTile, {0}, minus1, ""},
      {"layer_tile_get_visible", kTile, {}, zero, ""},
      {"layer_tile_visible", kTile, {std::numeric_limits<double>::quiet_NaN()}, minus1, ""},
      {"layer_tile_get_visible", kTile, {}, one, ""},
      {"layer_tile_region", kTile, {1, 2, 3, 4}, minus1, ""},
      {"layer_tile_get_region", kTile, {}, "[1,2,3,4]", ""},
      {"layer_tile_alpha", kSprite, {0.5}, minus1, ""},
      // The three count-message forms.
      {"layer_tile_region", kNone, {1}, minus1, "layer_tile_region() - wrong number of arguments"},
      {"layer_tile_create", kNone, {}, minus1, "layer_tile_create() - wrong number of arguments"},
      {"layer_tile_alpha", kNone, {1}, minus1, "\"layer_tile_alpha\"() - wrong number of arguments"},
      {"layer_tile_get_visible", kNone, {}, minus1, "\"layer_tile_get_visible\"() - wrong number of arguments"},
      {"layer_tile_exists", kNone, {1, 2, 3}, zero, "layer_tile_exists() - takes one or two parameters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CValue> args;
    // At most one id is put in front of the row's values; a kNone row passes just those values,
    // which makes its count wrong.
    if (c.target == kTile) args.push_back(tile_);
    if (c.target == kSprite) args.push_back(sprite_);
    if (c.target == kUnknown) args.push_back(999);
    for (const CValue& v : c.more) args.push_back(v);
    TilemapCall r = CallTilemap(c.name, args);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(Shown(r.result), c.result);
  }
  // The row that set alpha 0.5 through the sprite's id must not have reached the sprite's own
  // alpha.
  EXPECT_EQ(Room_FindElement(room_, sprite_, nullptr)->sprite.alpha, 1.0f);
}

TEST_F(TileBuiltinTest, ExistsAndCreateWithoutALayer) {
  // With one argument any element counts, while the two-argument form also wants a tile on the
  // named layer, so the same sprite gives 0 on the next line.
  EXPECT_EQ(RealOf(CallTilemap("layer_tile_exists", {sprite_}).result), 1.0);  // any kind
  EXPECT_EQ(RealOf(CallTilemap("layer_tile_exists", {"tiles", sprite_}).result), 0.0);
  EXPECT_EQ(RealOf(CallTilemap("layer_tile_exists", {"tiles", tile_}).result), 1.0);
  EXPECT_EQ(RealOf(CallTilemap("layer_tile_exists", {"nowhere", tile_}).result), 0.0);
  capture_.Clear();
  // An unknown layer is reported on the console and returned as -1, with no script error, so a
  // script would carry on after it.
  TilemapCall r = CallTilemap("layer_tile_create", {"nowhere", 0, 0, 1, 0, 0, 8, 8});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(RealOf(r.result), -1.0);
  EXPECT_EQ(capture_.Text(), "layer_tile_create() - could not find specified layer in current room\n");
  CallTilemap("layer_tile_destroy", {tile_});
  // The one-argument form accepts any kind, so a 0 here means that the element itself is gone.
  EXPECT_EQ(RealOf(CallTilemap("layer_tile_exists", {tile_}).result), 0.0);
}

}  // namespace layer_tile_builtins_test
