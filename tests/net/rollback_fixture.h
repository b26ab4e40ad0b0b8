// A running room with a managed object (0, "mover": Clean Up and Destroy
// events logged) and an unmanaged one (1, "plain") for the rollback state
// tests.
// Invariant: every test starts and ends with no room, no instances, the
// default rollback frame, an empty input state and the random state it found.
#pragma once

#include <string>
#include <vector>

#include "engine/net/rollback/RollbackInput.h"
#include "engine/net/rollback/RollbackState.h"
#include "engine/run/FrameLoop.h"
#include "engine/value/Random.h"
#include "tests/room/room_fixture.h"

class RollbackRoomTest : public RoomTest {
 protected:
  static constexpr int kDestroyHandler = 0;
  static constexpr int kCleanUpHandler = 1;

  void SetUp() override {
    RoomTest::SetUp();
    Random_SaveState(&savedRandom_);
    savedFrame_ = Rollback_GetFrame();
    RollbackInput_Reset();
    g_roomHandlers[kDestroyHandler] = [this](CInstance* self) {
      log_.push_back("destroy:" + std::to_string(self->m_id));
    };
    g_roomHandlers[kCleanUpHandler] = [this](CInstance* self) {
      log_.push_back("cleanup:" + std::to_string(self->m_id));
    };
    DataFileObjectDesc mover = Obj("mover", {Ev(1, 0, kDestroyHandler), Ev(12, 0, kCleanUpHandler)});
    mover.managed = true;
    ASSERT_TRUE(Load({mover, Obj("plain")}, {DataFileRoomDesc{}}));
    room_ = new CRoom();
    Room_SetRunning(0, room_);
    Room_SetCurrent(room_, 0);
  }

  void TearDown() override {
    RollbackInput_Reset();
    Rollback_SetFrame(savedFrame_);
    Random_RestoreState(&savedRandom_);
    RoomTest::TearDown();
  }

  CInstance* Make(int32_t object, float x = 0.0f, float y = 0.0f) { return Room_CreateInstance(room_, x, y, object); }

  struct Saved {
    std::vector<uint8_t> block;
    std::vector<int32_t> ids;
  };
  static Saved Save() {
    Saved s;
    EXPECT_TRUE(RollbackState_Save(&s.block, &s.ids));
    return s;
  }
  static bool LoadState(const Saved& s) { return RollbackState_Load(s.block.data(), s.block.size(), &s.ids); }

  // The instances of a block, decoded detached; released by the fixture.
  std::vector<CInstance*> Detached(const Saved& s) {
    RollbackReader r(s.block.data(), s.block.size());
    r.Skip(12);
    std::vector<CInstance*> out;
    EXPECT_TRUE(RollbackState_ReadDetached(r, &out));
    detached_.insert(detached_.end(), out.begin(), out.end());
    return out;
  }
  void ReleaseDetached() { RollbackState_ReleaseDetached(&detached_); }

  CRoom* room_ = nullptr;
  std::vector<CInstance*> detached_;
  RandomState savedRandom_{};
  int64_t savedFrame_ = 0;
};
