// The room asset built-ins: unchecked lookups, views and viewports, setters
// acting on the asset and not the running copy, instance records and
// room_assign's error.
#include <string>
#include <vector>

#include "engine/room/RoomBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/room/tilemap_fixture.h"

namespace room_builtins_test {

// Calls the room built-ins by name through CallTilemap and checks either the returned value or the
// field of the CRoom that the call should have changed. The fixture puts a bare room into slot 0
// while the tilemap fixture's room_ stays the current one, so a setter that wrote to the wrong
// room would show. The first argument of these calls is the slot: 0 is the asset, while -1, 5, 9
// and 99 are tried as slots or views that do not exist.
class RoomBuiltinTest : public TilemapTest {
 protected:
  void SetUp() override {
    TilemapTest::SetUp();
    asset_ = new CRoom();
    Room_SetSlot(0, asset_, "rm_asset");
  }
  // Sits in slot 0 of the room table; the tests keep the pointer to read and set the asset's
  // fields directly, past the built-ins.
  CRoom* asset_ = nullptr;
};

TEST_F(RoomBuiltinTest, LookupsViewsAndSetters) {
  EXPECT_EQ(RealOf(CallTilemap("room_exists", {-1}).result), 0.0);
  EXPECT_EQ(RealOf(CallTilemap("room_exists", {0}).result), 1.0);
  EXPECT_EQ(TextOf(CallTilemap("room_get_name", {-1}).result), "<undefined>");
  EXPECT_EQ(TextOf(CallTilemap("room_get_name", {0}).result), "rm_asset");
  // Slot 5 was never filled. A setter reports that as an error, unlike the two lookups above,
  // which answer -1 with 0 and "<undefined>".
  EXPECT_NE(CallTilemap("room_set_width", {5, 100}).error.find("invalid reference to (room)"), std::string::npos);

  asset_->views[2].camera = 7;
  EXPECT_EQ(RealOf(CallTilemap("room_get_camera", {0, 2}).result), 7.0);
  // View 8 is outside the room's views, and the answer is the value -1.
  EXPECT_EQ(RealOf(CallTilemap("room_get_camera", {0, 8}).result), -1.0);
  CallTilemap("room_set_viewport", {0, -1, 1, 1, 2, 3, 4});  // no view -1: nothing
  CallTilemap("room_set_viewport", {0, 1, 1, 10, 20, 300, 200});
  // The array repeats the setter's arguments after room and view: the visible flag, then x, y,
  // width and height.
  const CValue port = CallTilemap("room_get_viewport", {0, 1}).result;
  ASSERT_EQ(KindOf(port), VALUE_ARRAY);
  std::vector<double> got;
  for (int32_t i = 0; i < port.v.arr->length; ++i) got.push_back(port.v.arr->items[i].real);
  EXPECT_EQ(got, (std::vector<double>{1, 10, 20, 300, 200}));
  // An unknown view still gives an array of five, so a script that indexes the result does not run
  // past its end.
  const CValue none = CallTilemap("room_get_viewport", {0, 9}).result;
  EXPECT_EQ(none.v.arr->length, 5);
  EXPECT_EQ(none.v.arr->items[0].real, 0.0);

  // The asset changes, not the running copy that is current.
  CallTilemap("room_set_width", {0, 1234});
  CallTilemap("room_set_persistent", {0, 1});
  // The last argument is the show flag: 0 stores the colour 255 and switches its drawing off.
  CallTilemap("room_set_background_colour", {0, 255, 0});
  CallTilemap("room_set_view_enabled", {0, 1});
  EXPECT_EQ(asset_->width, 1234);
  EXPECT_EQ(asset_->persistent, 1);
  EXPECT_EQ(asset_->backgroundColour, 255u);
  EXPECT_FALSE(asset_->showBackgroundColour);
  EXPECT_EQ(asset_->viewsEnabled, 1);
  EXPECT_NE(room_->width, 1234);
}

TEST_F(RoomBuiltinTest, InstanceRecordsAreAppendedWithTheNextIdAndCleared) {
  // The counter holds the last id given out, so the first record added gets 100041.
  Room_SetInstanceIdCounter(100040);
  // Positions are cut towards zero: 10.7 is stored as 10 and -3.2 as -3, where rounding down would
  // give -4.
  const TilemapCall first = CallTilemap("room_instance_add", {0, 10.7, -3.2, 2});
  ASSERT_EQ(KindOf(first.result), VALUE_REF);
  EXPECT_EQ(RefIndexOf(first.result), 100041);
  CallTilemap("room_instance_add", {0, 1, 2, 3});
  ASSERT_NE(asset_->instanceRecords, nullptr);
  ASSERT_EQ(asset_->instanceRecords->size(), 2u);
  // A record is raw bytes read as 32-bit words: x at 0, y at 4, the object at 8 and the instance
  // id at 12.
  const uint8_t* r = (*asset_->instanceRecords)[0];
  EXPECT_EQ(int32_t(DataFile_GetU32(r + 0)), 10);
  EXPECT_EQ(int32_t(DataFile_GetU32(r + 4)), -3);
  EXPECT_EQ(int32_t(DataFile_GetU32(r + 8)), 2);
  EXPECT_EQ(int32_t(DataFile_GetU32(r + 12)), 100041);
  EXPECT_EQ(DataFile_GetU32(r + 36), 0xFFFFFFFFu);
  EXPECT_EQ(int32_t(DataFile_GetU32((*asset_->instanceRecords)[1] + 12)), 100042);
  // Clearing drops the whole list to null but leaves the id counter alone, so the next record gets
  // 100043 and no id is used twice.
  CallTilemap("room_instance_clear", {0});
  EXPECT_EQ(asset_->instanceRecords, nullptr);
  EXPECT_EQ(RefIndexOf(CallTilemap("room_instance_add", {0, 0, 0, 0}).result), 100043);
}

TEST_F(RoomBuiltinTest, AddDuplicateAndAssign) {
  const int32_t added = int32_t(RealOf(CallTilemap("room_add", {}).result));
  EXPECT_TRUE(Room_Exists(added));
  // Changed before the duplicate is made, so that 77 in the new room proves a copy and not a fresh
  // room.
  asset_->width = 77;
  const int32_t copy = int32_t(RealOf(CallTilemap("room_duplicate", {0}).result));
  ASSERT_TRUE(Room_Exists(copy));
  EXPECT_EQ(Room_Get(copy)->width, 77);
  EXPECT_EQ(RealOf(CallTilemap("room_duplicate", {99}).result), -1.0);
  EXPECT_EQ(CallTilemap("room_assign", {99, 0}).error, "Error assigning a room.");
  EXPECT_EQ(CallTilemap("room_assign", {added, 0}).error, "");
  EXPECT_EQ(Room_Get(added)->width, 77);
}

}  // namespace room_builtins_test
