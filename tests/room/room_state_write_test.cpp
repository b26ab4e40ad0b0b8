// The saved-game record of a running room, read back value by value and
// through the room reader, whole and cut short.
#include <algorithm>
#include <string>

#include "engine/data/Buffer.h"
#include "engine/value/MemoryManager.h"
#include "tests/room/room_fixture.h"
#include "tests/support/error_text.h"

namespace room_state_write_test {

namespace {

// Typed reads of a written record, in order.
struct RecordCursor {
  // Not owned. The cursor keeps no position of its own, so the layer and instance readers can take
  // their records from the same buffer between two cursor reads.
  IBuffer* buffer;
  double Next(int32_t type) {
    RValue v;
    v.flags = 0;
    // The value is valid before the read and is freed after it, whatever kind the read puts there.
    RValue_InitReal(&v, 0.0);
    buffer->Read(type, &v);
    // The buffer returns different kinds for different types. All of them are brought to a double,
    // which is exact for the 32-bit values and floats read here.
    const double d = RValue_Kind(&v) == VALUE_INT32 ? double(v.i32)
                     : RValue_Kind(&v) == VALUE_INT64 ? double(v.i64)
                                                      : v.real;
    RValue_Free(&v);
    return d;
  }
  int32_t S() { return int32_t(Next(6)); }
  std::string T() {
    char* text = buffer->ReadString();
    // "(none)" keeps a missing text apart from an empty one in a failed comparison.
    std::string s = text ? text : "(none)";
    // The text from ReadString belongs to the caller and goes back to the memory manager once it
    // is copied.
    if (text) MemoryManager_Release(text);
    return s;
  }
};

class RoomStateWriteTest : public RoomTest {};

// Walks the record in its written order: room fields, views, layers, active instances, deactivated
// instances. A value left out or added anywhere shifts what follows, and the final position check
// catches the rest.
TEST_F(RoomStateWriteTest, TheRecordHoldsFieldsViewsLayersAndBothInstanceLists) {
  CRoom room;
  room.caption = Room_DuplicateText("Harbour");
  room.width = 800;
  room.views[2].xview = 10.75f;
  // A negative fraction tells truncation from rounding down: -3.9 must become -3, where a floor
  // would give -4.
  room.views[2].yview = -3.9f;
  room.views[2].angle = 12.5f;
  room.viewsEnabled = 1;
  RoomLayer* first = Layer_Create(&room, 10, "first");
  Layer_Create(&room, 20, "second");
  CInstance* on = Room_CreateLayerInstance(&room, 1, 2, first, -1);
  CInstance* off = Room_CreateLayerInstance(&room, 3, 4, first, -1);
  // Deactivation done by hand: the instance leaves the active list before it joins the other, so
  // that it is never on both, and the flag then agrees with the list.
  room.UnlinkInstance(off);
  RoomList_Append(&room.deactivated, off);
  off->m_instanceFlags |= INSTANCE_DEACTIVATED;

  Buffer_Standard out(0, BUFFER_GROW, 4);
  EXPECT_EQ(MessageOf([&] { room.WriteState(&out); }), "(no error)");
  const int64_t written = out.position;
  out.Seek(BUFFER_SEEK_START, 0);
  RecordCursor r{&out};
  EXPECT_EQ(r.T(), "Harbour");
  EXPECT_EQ(r.S(), 800);
  EXPECT_EQ(r.S(), 480);
  // Not checked, but still read with their own types, since a typed read is what moves the
  // position on.
  r.S(), r.S(), r.Next(5), r.S();
  EXPECT_EQ(r.T(), "");
  EXPECT_EQ(r.S(), 1);  // views enabled
  // Each view is 17 values: one, then x and y, six more, the angle as a float, and seven more. The
  // views that are not checked must be read through too, so the continue comes after the last
  // read.
  for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
    r.S();
    const int32_t x = r.S(), y = r.S();
    for (int k = 0; k < 6; ++k) r.S();
    const double angle = r.Next(8);
    for (int k = 0; k < 7; ++k) r.S();
    if (v != 2) continue;
    EXPECT_EQ(x, 10);  // toward zero
    EXPECT_EQ(y, -3);
    EXPECT_EQ(angle, 12.5);
  }
  // The layer count stands before the layer records, and each instance list below has its own
  // count in the same way.
  ASSERT_EQ(r.S(), 2);
  for (const char* name : {"first", "second"}) {
    // The names only label a failure. The null result is the same for any layer; what counts is
    // that the position ends on the next record.
    RoomLayer* layer = Room_ReadLayerState(nullptr, &out);  // read and dropped
    EXPECT_EQ(layer, nullptr) << name;
  }
  ASSERT_EQ(r.S(), 1);
  // A blank instance on no list, which ReadState fills and the test must release itself.
  CInstance* back = new CInstance(0, 0, 0, -1, false);
  ASSERT_TRUE(back->ReadState(&out, false));
  EXPECT_EQ(back->m_id, on->m_id);
  Room_ReleaseInstance(back);
  ASSERT_EQ(r.S(), 1);
  back = new CInstance(0, 0, 0, -1, false);
  ASSERT_TRUE(back->ReadState(&out, false));
  EXPECT_EQ(back->m_id, off->m_id);
  // The flag travels in the instance's own record, besides the list it was found in.
  EXPECT_TRUE(back->m_instanceFlags & INSTANCE_DEACTIVATED);
  Room_ReleaseInstance(back);
  EXPECT_EQ(out.position, written);
  room.FreeActiveInstances();
  room.FreeDeactivatedInstances();
  Room_ClearLayers(&room);
}

// The error must come last: the record has to match, byte for byte, that of a room without
// physics. Length is compared first, so that the byte comparison covers equal spans.
TEST_F(RoomStateWriteTest, APhysicsRoomRaisesAfterWritingItsWholeRecord) {
  CRoom plain;
  Buffer_Standard expected(0, BUFFER_GROW, 4);
  plain.WriteState(&expected);
  CRoom physics;
  int world = 0;
  physics.physicsWorld = &world;  // only its presence matters to the writer
  Buffer_Standard out(0, BUFFER_GROW, 4);
  EXPECT_EQ(MessageOf([&] { physics.WriteState(&out); }), "ERROR: game_save unavailable for rooms using physics");
  // Cleared before the room is destroyed, as the pointer leads to a plain int on the stack and not
  // to a world.
  physics.physicsWorld = nullptr;
  ASSERT_EQ(out.position, expected.position);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), size_t(out.position)),
            std::string(reinterpret_cast<char*>(expected.data), size_t(expected.position)));
}

// A room with a view, a layer holding a background and two instances, one of
// them deactivated.
void FillSavedRoom(CRoom* room) {
  room->caption = Room_DuplicateText("Pier");
  room->persistent = 1;
  // The view position is saved as a whole number, so 10.75 is expected back as 10.
  room->views[1].xview = 10.75f;
  room->views[1].camera = 4;
  RoomLayer* layer = Layer_Create(room, 30, "ground");
  LayerElement* back = LayerElement_New(ELEMENT_BACKGROUND);
  back->background = new BackgroundData();
  back->background->sprite = 6;
  Layer_AddElement(room, layer, back, false);
  Room_CreateLayerInstance(room, 1, 2, layer, -1);
  CInstance* off = Room_CreateLayerInstance(room, 3, 4, layer, -1);
  room->UnlinkInstance(off);
  RoomList_Append(&room->deactivated, off);
  off->m_instanceFlags |= INSTANCE_DEACTIVATED;
}

// The two instance lists are freed by separate calls. The layers go last, after the instances that
// their elements refer to.
void DropRoom(CRoom* room) {
  room->FreeActiveInstances();
  room->FreeDeactivatedInstances();
  Room_ClearLayers(room);
}

// The saved ids are noted first, because the room read back has instances with the same ids as the
// room that is still live. Both rooms are then dropped separately.
TEST_F(RoomStateWriteTest, AWrittenRoomIsReadBackIntoAFreshRoom) {
  CRoom room;
  FillSavedRoom(&room);
  const int32_t liveId = room.active.head->m_id;
  const int32_t offId = room.deactivated.head->m_id;
  Buffer_Standard out(0, BUFFER_GROW, 4);
  room.WriteState(&out);
  const int64_t written = out.position;
  out.Seek(BUFFER_SEEK_START, 0);
  auto* back = new CRoom();
  ASSERT_TRUE(back->ReadState(&out));
  // The reader must stop exactly where the writer did, neither short of the end nor beyond it.
  EXPECT_EQ(out.position, written);
  EXPECT_STREQ(back->caption, "Pier");
  EXPECT_EQ(back->persistent, 1);
  EXPECT_EQ(back->views[1].xview, 10.0f);
  EXPECT_EQ(back->views[1].camera, 4);
  ASSERT_NE(back->firstLayer, nullptr);
  EXPECT_STREQ(back->firstLayer->name, "ground");
  ASSERT_NE(back->firstLayer->first, nullptr);
  EXPECT_EQ(back->firstLayer->first->background->sprite, 6);
  ASSERT_NE(back->active.head, nullptr);
  EXPECT_EQ(back->active.head->m_id, liveId);
  ASSERT_NE(back->deactivated.head, nullptr);
  EXPECT_EQ(back->deactivated.head->m_id, offId);
  EXPECT_TRUE(back->deactivated.head->m_instanceFlags & INSTANCE_DEACTIVATED);
  // Read unlinked: the running game's id map still names the originals.
  EXPECT_NE(InstanceIdMap_Find(liveId), back->active.head);
  DropRoom(back);
  delete back;
  DropRoom(&room);
}

// A cut can fall between values or inside a text: "ground" is longer than 4 bytes, so one cut
// leaves only its beginning.
TEST_F(RoomStateWriteTest, EveryCutOfARoomRecordIsRefused) {
  CRoom room;
  FillSavedRoom(&room);
  Buffer_Standard out(0, BUFFER_GROW, 4);
  room.WriteState(&out);
  const int32_t whole = int32_t(out.position);
  for (int32_t cut = 0; cut < whole; cut += 4) {
    Buffer_Standard part(cut, BUFFER_FIXED, 4);
    std::copy(out.data, out.data + cut, part.data);
    // A new room for each cut, because a refused read may already have added layers or instances.
    // DropRoom must cope with whatever was left.
    auto* back = new CRoom();
    EXPECT_FALSE(back->ReadState(&part)) << "cut at " << cut;
    DropRoom(back);
    delete back;
  }
  DropRoom(&room);
}

}  // namespace

}  // namespace room_state_write_test
