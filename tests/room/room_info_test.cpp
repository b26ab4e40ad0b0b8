// room_get_info: the room keys alone, views, layers with their elements
// (tile data decoded from the stored cells), instance records and the real 0
// that stands for every empty list.
#include <string>
#include <vector>

#include "engine/value/Struct.h"
#include "tests/room/tilemap_fixture.h"
#include "tests/support/builtin_call.h"

namespace room_info_test {

// Reads the struct that room_get_info returns key by key and compares it with an asset filled by
// hand. InfoMember and Item return copies, or an empty value when the container is of the wrong
// kind or the array is too short, so lookups can be nested and a missing part fails an expectation
// instead of crashing. The fixture loads a single object and no rooms, then puts the asset into
// slot 0; the tests add layers, elements and instance records to it before the call.
CValue InfoMember(const CValue& object, const char* name) {
  CValue out;
  if (KindOf(object) != VALUE_OBJECT) return out;
  RValue view;
  JS_GetOwnProperty(object.v.obj, &view, name);
  if (RValue_Kind(&view) != VALUE_UNDEFINED) RValue_CopyConstruct(&out.v, &view);
  return out;
}
// Only the upper end is checked, so the index must not be negative.
CValue Item(const CValue& array, int32_t i) {
  CValue out;
  if (KindOf(array) == VALUE_ARRAY && i < array.v.arr->length) RValue_CopyConstruct(&out.v, &array.v.arr->items[i]);
  return out;
}
// Counts through the script built-in, so the number is what a script would see.
double Count(const CValue& object) { return RealOf(CallBuiltin("struct_names_count", {object})); }

class RoomInfoTest : public TilemapTest {
 protected:
  void SetUp() override {
    TilemapTest::SetUp();
    // Loads one object, so index 0 has the name obj_player and an index such as 42 has none.
    ASSERT_TRUE(Load({Obj("obj_player")}, {}));
    asset_ = new CRoom();
    Room_SetSlot(0, asset_, "rm_info");
    asset_->gravityX = 0;
    asset_->gravityY = 9;  // the loader stores 9.8 as 9
  }
  CRoom* asset_ = nullptr;
};

TEST_F(RoomInfoTest, RoomKeysAloneAndEmptyLists) {
  // The three false flags switch off the views, layers and instances: 12 keys remain, against 15
  // when the flags are left out.
  const CValue info = CallTilemap("room_get_info", {0, false, false, false}).result;
  ASSERT_EQ(KindOf(info), VALUE_OBJECT);
  EXPECT_EQ(Count(info), 12.0);
  EXPECT_EQ(RealOf(InfoMember(info, "physicsGravityY")), 9.0);
  EXPECT_EQ(RealOf(InfoMember(info, "creationCode")), -1.0);
  // The width arrives as an int32, so a test of its kind must not expect a real.
  EXPECT_EQ(KindOf(InfoMember(info, "width")), VALUE_INT32);

  const CValue full = CallTilemap("room_get_info", {0}).result;
  EXPECT_EQ(Count(full), 15.0);
  EXPECT_EQ(KindOf(InfoMember(full, "layers")), VALUE_REAL);  // no layers: the number 0
  EXPECT_EQ(RealOf(InfoMember(full, "instances")), 0.0);
  const CValue view = Item(InfoMember(full, "views"), 0);
  EXPECT_EQ(KindOf(InfoMember(view, "object")), VALUE_INT64);
  // The view's object comes as a plain int64 with 0x1000000 in its upper 32 bits, not as a
  // reference value; the lower half is not checked here.
  EXPECT_EQ(uint64_t(InfoMember(view, "object").v.i64) >> 32, 0x1000000u);

  // A missing room leaves the result as it was.
  EXPECT_EQ(KindOf(CallTilemap("room_get_info", {9}).result), VALUE_UNDEFINED);
}

TEST_F(RoomInfoTest, LayersElementsAndInstances) {
  RoomLayer* layer = Layer_Create(asset_, 0, "things");
  LayerElement* tile = LayerElement_New(ELEMENT_TILE);
  // Chosen to show the cut to a whole number: 0.5 comes back as image_alpha 0.
  tile->tile.alpha = 0.5f;
  tile->tile.sprite = 3;
  Layer_AddElement(asset_, layer, tile, false);
  // A stored tilemap: a run of four 7s, then the words 1 and 2.
  const uint8_t packedBytes[] = {0x83, 7, 0, 0, 0, 0x02, 1, 0, 0, 0, 2, 0, 0, 0};
  std::vector<uint8_t> packed(packedBytes, packedBytes + sizeof packedBytes);
  LayerElement* map = LayerElement_New(ELEMENT_TILEMAP);
  // Width 3 times height 2 makes six cells, which the stored data has to fill exactly: four times
  // 7, then 1 and 2.
  map->tilemap.width = 3;
  map->tilemap.height = 2;
  map->tilemap.packed = packed.data();
  map->tilemap.packedSize = uint32_t(packed.size());
  Layer_AddElement(asset_, layer, map, false);
  CallTilemap("room_instance_add", {0, 5, 6, 0});
  CallTilemap("room_instance_add", {0, 1, 1, 42});  // no such object

  const CValue info = CallTilemap("room_get_info", {0}).result;
  const CValue l = Item(InfoMember(info, "layers"), 0);
  EXPECT_EQ(TextOf(InfoMember(l, "name")), "things");
  EXPECT_EQ(RealOf(InfoMember(l, "beginScript")), -1.0);
  EXPECT_EQ(RefIndexOf(InfoMember(l, "shaderID")), -1);
  const CValue elements = InfoMember(l, "elements");
  ASSERT_EQ(KindOf(elements), VALUE_ARRAY);
  // Elements are told apart by their type and not by position, so the test does not depend on
  // their order in the layer.
  for (int32_t i = 0; i < elements.v.arr->length; ++i) {
    const CValue e = Item(elements, i);
    const double type = RealOf(InfoMember(e, "type"));
    if (type == double(ELEMENT_TILE)) {
      EXPECT_EQ(RealOf(InfoMember(e, "image_alpha")), 0.0);
      EXPECT_EQ(RefIndexOf(InfoMember(e, "sprite_index")), 3);
    } else {
      ASSERT_EQ(type, double(ELEMENT_TILEMAP));
      const CValue tiles = InfoMember(e, "tiles");
      ASSERT_EQ(KindOf(tiles), VALUE_ARRAY);
      std::vector<int64_t> words;
      // Reads the 64-bit integer member directly, so the tile words must arrive as integers and
      // not as reals.
      for (int32_t k = 0; k < tiles.v.arr->length; ++k) words.push_back(tiles.v.arr->items[k].i64);
      EXPECT_EQ(words, (std::vector<int64_t>{7, 7, 7, 7, 1, 2}));
    }
  }
  EXPECT_EQ(map->tilemap.cells, nullptr);  // the asset's stored cells stay stored

  const CValue instances = InfoMember(info, "instances");
  EXPECT_EQ(TextOf(InfoMember(Item(instances, 0), "object_index")), "obj_player");
  EXPECT_EQ(RealOf(InfoMember(Item(instances, 0), "x")), 5.0);
  EXPECT_EQ(RealOf(InfoMember(Item(instances, 0), "creation_code")), -1.0);
  // A record whose object does not exist is still listed, with an empty name, so the positions in
  // the array match those of the records.
  EXPECT_EQ(TextOf(InfoMember(Item(instances, 1), "object_index")), "");
}

}  // namespace room_info_test
