// The running room of the rollback benchmarks: `count` managed instances of
// one object, each with the real variables v0 .. v(reals - 1) = k + v, in
// room 0 as the current room. The instances are unlinked and the room
// tables and id map emptied when the room goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/NetRegister.h"
#include "engine/room/Room.h"
#include "engine/value/Instance.h"

struct CRollbackBenchRoom {
  CRoom* room = nullptr;
  std::vector<CInstance*> instances;

  CRollbackBenchRoom(int32_t count, int32_t reals) {
    Net_Register();
    Room_InitTables();
    InstanceIdMap_Clear();
    room = new CRoom();
    Room_SetRunning(0, room);
    Room_SetCurrent(room, 0);
    for (int32_t k = 0; k < count; ++k) {
      auto* i = new CInstance(static_cast<float>(k), 0.0f, 100001 + k, -1, false);
      i->m_instanceFlags |= INSTANCE_MANAGED;
      room->AppendActive(i);
      InstanceIdMap_Add(i);
      for (int32_t v = 0; v < reals; ++v)
        i->SetNamedReal(("v" + std::to_string(v)).c_str(), k + v, RVALUE_FLAG_ALL_PROPERTIES);
      instances.push_back(i);
    }
  }
  ~CRollbackBenchRoom() {
    for (CInstance* i : instances) RoomList_Unlink(&room->active, i);
    Room_SetCurrent(nullptr, -1);
    Room_SetRunning(0, nullptr);
    delete room;
    InstanceIdMap_Clear();
  }
  CRollbackBenchRoom(const CRollbackBenchRoom&) = delete;
  CRollbackBenchRoom& operator=(const CRollbackBenchRoom&) = delete;
};
