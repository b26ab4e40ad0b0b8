// The rooms section of a saved game, through game_save_buffer and
// game_load_buffer: what comes back, what goes, and a damaged save that
// leaves the running game alone.
#include <algorithm>
#include <string>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/GameSave.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/CountedString.h"
#include "tests/room/room_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tests/support/mutated_seeds.h"

namespace room_save_section_test {

namespace {

// Builds a small running game with StartGame, writes it with Save and reads it back with LoadFrom.
// The ids are kept beside the room pointers because the tests use them to find instances again
// after a load.
class RoomSaveSectionTest : public RoomTest {
 protected:
  // A load replaces the captions with its own.
  void TearDown() override {
    BuiltinVariable_ResetGameState();
    RoomTest::TearDown();
  }

  // Slot 0 holds a kept room whose instance is out of the running game's
  // sight; slot 1 is the current room, with an instance on a layer and a
  // deactivated one.
  void StartGame() {
    DataFileRoomDesc harbour, pier;
    harbour.name = "harbour";
    pier.name = "pier";
    ASSERT_TRUE(Load({Obj("crate")}, {harbour, pier}));
    kept_ = new CRoom();
    Room_SetRunning(0, kept_);
    RoomLayer* keptLayer = Layer_Create(kept_, 0, "kept");
    CInstance* away = Room_CreateLayerInstance(kept_, 7, 8, keptLayer, 0);
    keptId_ = away->m_id;
    // Takes the instance out of its object's list and the id map but leaves it in the room's
    // active list. That is the state of a room that is kept but not current, and a load has to
    // preserve it.
    Object_RemoveInstance(away->m_object, away);
    InstanceIdMap_Remove(away->m_id);

    current_ = new CRoom();
    Room_SetRunning(1, current_);
    Room_SetCurrent(current_, 1);
    // The fraction is there to be lost: after a save and load the view position is expected as 10.
    current_->views[1].xview = 10.75f;
    RoomLayer* layer = Layer_Create(current_, 10, "ground");
    CInstance* live = Room_CreateLayerInstance(current_, 1, 2, layer, 0);
    liveId_ = live->m_id;
    CInstance* off = Room_CreateLayerInstance(current_, 3, 4, layer, 0);
    offId_ = off->m_id;
    // Deactivates the instance by hand: out of the active list and its object's list, then into
    // the deactivated list. Its entry in the id map stays, so it can still be found by id.
    current_->DetachInstance(off, false);
    Object_RemoveInstance(off->m_object, off);
    off->m_instanceFlags |= INSTANCE_DEACTIVATED;
    RoomList_Append(&current_->deactivated, off);
    off->m_instanceFlags |= INSTANCE_TRACK_ACTIVATION;
  }

  // The buffer is left positioned at the end of the written data, which one test uses as the
  // save's length. The caller destroys the buffer.
  int32_t Save() {
    const int32_t buffer = Buffer_Create(64, BUFFER_GROW, 1);
    EXPECT_TRUE(Game_SaveToBuffer(buffer));
    return buffer;
  }

  bool LoadFrom(int32_t buffer) {
    Buffer_Get(buffer)->Seek(BUFFER_SEEK_START, 0);
    // The load reads the save, and the second call puts it into effect. If reading fails, && skips
    // that step, which is what keeps a damaged save away from the running game.
    return Game_LoadFromBuffer(buffer) && GameSave_Apply();
  }

  CRoom* kept_ = nullptr;
  CRoom* current_ = nullptr;
  int32_t keptId_ = 0, liveId_ = 0, offId_ = 0;
};

TEST_F(RoomSaveSectionTest, ALoadBringsBackTheSavedRoomsAndDropsWhatCameLater) {
  StartGame();
  const int32_t counter = Room_InstanceIdCounter();
  const int32_t buffer = Save();
  // The game goes on after the save.
  InstanceIdMap_Find(liveId_)->m_x = 50;
  const int32_t laterId = Room_CreateLayerInstance(current_, 5, 6, current_->firstLayer, 0)->m_id;
  // Slot 3 lies beyond the two slots in the save, so the load has to shrink the table and not
  // merely refill the saved slots.
  Room_SetRunning(3, new CRoom());

  ASSERT_TRUE(LoadFrom(buffer));
  EXPECT_EQ(Room_RunningCount(), 2);  // the slot beyond the saved table is gone
  // The counter goes back as well, although another instance was created after the save.
  EXPECT_EQ(Room_InstanceIdCounter(), counter);
  CRoom* room = Room_Current();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(Room_CurrentIndex(), 1);
  EXPECT_EQ(room, Room_GetRunning(1));
  EXPECT_EQ(room->views[1].xview, 10.0f);

  ASSERT_EQ(room->active.count, 1);
  CInstance* live = room->active.head;
  EXPECT_EQ(live->m_id, liveId_);
  EXPECT_EQ(live->m_x, 1.0f);
  EXPECT_EQ(InstanceIdMap_Find(liveId_), live);
  EXPECT_EQ(InstanceIdMap_Find(laterId), nullptr);
  EXPECT_TRUE(live->m_instanceFlags & INSTANCE_ON_LAYER);
  ASSERT_NE(live->m_object, nullptr);
  // All the instances share one object, but its list must hold the live one alone. The deactivated
  // instance and the one in the kept room were not in it at the save, and the later one is gone.
  EXPECT_EQ(live->m_object->m_ownInstances.count, 1);

  ASSERT_EQ(room->deactivated.count, 1);
  CInstance* off = room->deactivated.head;
  EXPECT_EQ(off->m_id, offId_);
  EXPECT_TRUE(off->m_instanceFlags & INSTANCE_DEACTIVATED);
  EXPECT_EQ(InstanceIdMap_Find(offId_), off);

  // The kept room comes back with its instance still unlinked.
  CRoom* kept = Room_GetRunning(0);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->active.count, 1);
  EXPECT_EQ(kept->active.head->m_id, keptId_);
  EXPECT_EQ(InstanceIdMap_Find(keptId_), nullptr);

  // A loaded room has no name of its own; the name table answers.
  const CValue name = CallBuiltin("room_get_name", {1.0});
  EXPECT_STREQ(RValue_StringText(&name.v), "pier");
  Buffer_Destroy(buffer);
}

TEST_F(RoomSaveSectionTest, TheHeaderPutsBackTheGameStateAndTheCurrentRoom) {
  StartGame();
  BuiltinVars.score = 42;
  BuiltinVars.health = 12.5;
  BuiltinVars.captionScore = CountedString_New("Fuel: ", 6);
  const int32_t buffer = Save();
  BuiltinVars.score = 1;
  BuiltinVars.health = 100;
  Room_SetCurrent(kept_, 0);  // the game has moved on to another room

  ASSERT_TRUE(LoadFrom(buffer));
  EXPECT_EQ(Room_CurrentIndex(), 1);
  ASSERT_NE(Room_Current(), nullptr);
  // Room 0 was current at the moment of loading, so index 1 has to come from the save. The index,
  // the pointer and the id map must all lead to the same reloaded room.
  EXPECT_EQ(Room_Current(), Room_GetRunning(1));
  EXPECT_EQ(InstanceIdMap_Find(liveId_), Room_Current()->active.head);
  EXPECT_EQ(BuiltinVars.score, 42);
  EXPECT_EQ(BuiltinVars.health, 12.5);
  ASSERT_NE(BuiltinVars.captionScore, nullptr);
  EXPECT_STREQ(BuiltinVars.captionScore->text, "Fuel: ");
  Buffer_Destroy(buffer);
}

TEST_F(RoomSaveSectionTest, ADamagedSaveLeavesTheRunningRoomsAsTheyWere) {
  StartGame();
  const int32_t whole = Save();
  IBuffer* saved = Buffer_Get(whole);
  const int32_t length = saved->position;
  CInstance* live = InstanceIdMap_Find(liveId_);
  // Moved after the save, which holds 1. If any cut save were applied, even in part, the position
  // could fall back and the final check for 50 would fail.
  live->m_x = 50;
  // The cut stays below the full length, so each attempt is an incomplete save, starting with an
  // empty one.
  for (int32_t cut = 0; cut < length; cut += 3) {
    // The size is kept at 1 or more because the first cut is 0; nothing is written in that case.
    const int32_t part = Buffer_Create(std::max(cut, 1), BUFFER_FIXED, 1);
    if (cut > 0) Buffer_Get(part)->WriteBytes(saved->data, 1, cut);
    EXPECT_FALSE(LoadFrom(part)) << "cut at " << cut;
    Buffer_Destroy(part);
    // Compares pointers, so a load that rebuilt an identical room would fail too. Stopping at the
    // first mismatch avoids using rooms that may have been replaced.
    ASSERT_EQ(Room_Current(), current_) << "cut at " << cut;
    ASSERT_EQ(InstanceIdMap_Find(liveId_), live) << "cut at " << cut;
  }
  EXPECT_EQ(live->m_x, 50.0f);
  EXPECT_EQ(Room_GetRunning(0), kept_);
  EXPECT_EQ(current_->deactivated.count, 1);
  Buffer_Destroy(whole);
}

TEST_F(RoomSaveSectionTest, MutatedSectionsAreStagedOrRefusedWithoutTouchingTheGame) {
  StartGame();
  Buffer_Standard written(0, BUFFER_GROW, 1);
  Room_WriteSaveSection(&written);
  CInstance* live = InstanceIdMap_Find(liveId_);
  RunMutatedSeeds(written.data, size_t(written.position), 93, 300, [&](const uint8_t* data, size_t size) {
    // Declared before the buffer that points into it, so the bytes are still there when the buffer
    // is destroyed.
    std::vector<uint8_t> bytes(data, data + size);
    Buffer_Standard buffer(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()), BUFFER_FIXED, 1, false);
    // Either outcome is accepted for a mutated section. One that is staged belongs to the caller
    // until it is applied or discarded, so it is discarded here and the game must stay as it was.
    if (void* staged = Room_StageSaveSection(&buffer)) Room_DiscardSaveSection(staged);
    ASSERT_EQ(Room_Current(), current_);
    ASSERT_EQ(InstanceIdMap_Find(liveId_), live);
  });
  EXPECT_EQ(Room_GetRunning(0), kept_);
}

// The error is raised, but the output must still be complete. Reading the section back and staging
// it shows that the writer did not stop at the physics room, which comes first in the table.
TEST_F(RoomSaveSectionTest, APhysicsRoomRaisesOnceAndEveryRoomIsStillWritten) {
  StartGame();
  int world = 0;
  kept_->physicsWorld = &world;  // only its presence matters to the writer
  Buffer_Standard out(0, BUFFER_GROW, 1);
  EXPECT_EQ(MessageOf([&] { Room_WriteSaveSection(&out); }), "ERROR: game_save unavailable for rooms using physics");
  // The pointer refers to a local variable, so it is cleared before the test ends and the room is
  // torn down.
  kept_->physicsWorld = nullptr;
  out.Seek(BUFFER_SEEK_START, 0);
  void* staged = Room_StageSaveSection(&out);
  ASSERT_NE(staged, nullptr);  // both rooms are whole
  Room_DiscardSaveSection(staged);
}

}  // namespace

}  // namespace room_save_section_test
