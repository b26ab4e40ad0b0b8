// The room switch: ending the current room and starting the next one, with
// persistent instances travelling between them on the carry-over list.
// Invariants: after Room_End no instance of a freed room is reachable (held
// instances are owned by the carry-over list, kept rooms keep theirs out of
// the object lists and the id map); after Room_Start the carry-over list is
// empty and the started room is the current one.
#include "engine/room/RoomSwitch.h"

#include <string>

#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/object/PersistentInstances.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/Instance.h"
#include "engine/value/ValueScopes.h"

RoomSwitchHooks RoomSwitch_Hooks;

namespace {

// Destroyed, deactivated, persistent and destroy-pending: a held instance is
// persistent and none of the others.
constexpr uint32_t kHoldMask = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT |
                               INSTANCE_DESTROY_DEFERRED;

void SettleLists(CRoom* room) {
  UpdateActiveLists();
  room->RemoveMarkedInstances(false);
}

// Restores the new-room value on every way out of the end events.
class CNewRoomHold {
 public:
  CNewRoomHold() : m_saved(Run_NewRoom) { Run_NewRoom = ROOM_NONE; }
  ~CNewRoomHold() { Run_NewRoom = m_saved; }
  CNewRoomHold(const CNewRoomHold&) = delete;
  CNewRoomHold& operator=(const CNewRoomHold&) = delete;

 private:
  int32_t m_saved;
};

// The event state the room's creation code sees, put back afterwards.
class CRoomCodeEventState {
 public:
  CRoomCodeEventState() : m_saved(Event_Current) { Event_Current = EventState{-2, -1, -1}; }
  ~CRoomCodeEventState() { Event_Current = m_saved; }
  CRoomCodeEventState(const CRoomCodeEventState&) = delete;
  CRoomCodeEventState& operator=(const CRoomCodeEventState&) = delete;

 private:
  EventState m_saved;
};

void RunCode(CInstance* self, CInstance* other, CCode* code) {
  if (!code) return;
  CHeldValue result;
  Code_ExecuteChecked(self, other, code, &result.v, 0);
}

const char* HeldLayerName(CRoom* room, CInstance* instance) {
  if (!(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return nullptr;
  RoomLayer* layer = Layer_FindById(room, instance->m_layer);
  // A layer made for a depth has no name worth keeping.
  return layer && !layer->dynamic ? layer->name : nullptr;
}

// A kept room's instances come back into the object lists, the id map and the collision structures.
void ReviveKeptRoom(CRoom* room) {
  for (CInstance* i = room->active.head; i; i = i->m_roomNext) {
    if (i->m_object) {
      Object_RemoveInstance(i->m_object, i);
      Object_AddInstance(i->m_object, i);
    }
    InstanceIdMap_Add(i);
    i->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    i->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    if (Instance_Hooks.computeBoundingBox) Instance_Hooks.computeBoundingBox(i, true);
    i->UpdateCollisionLink();
  }
  for (CInstance* i = room->deactivated.head; i; i = i->m_roomNext) {
    InstanceIdMap_Add(i);
    i->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
  }
}

void RunCreationEvents(CRoom* room) {
  const std::vector<int32_t> ids = std::move(room->creationList);
  room->creationList.clear();
  for (int32_t id : ids) {
    CInstance* i = InstanceIdMap_Find(id);
    if (!i) continue;
    if (i->m_instanceFlags & INSTANCE_SKIP_CREATION) {
      i->m_instanceFlags &= ~INSTANCE_SKIP_CREATION;  // it came from the carry-over list
      continue;
    }
    if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_MANAGED)) continue;
    PerformEvent(i, i, i->m_objectIndex, EVENT_PRECREATE, 0);
    RunCode(i, i, i->m_preCreateCode);
    i->m_instanceFlags |= INSTANCE_CREATED;
    PerformEvent(i, i, i->m_objectIndex, EVENT_CREATE, 0);
    RunCode(i, i, i->m_creationCode);
  }
}

void RunRoomCreationCode(CRoom* room) {
  CHeldValue scope;
  RValue_NewStruct(&scope.v);
  CInstance* self = Script_Instance(scope.v.obj);
  CRoomCodeEventState state;
  RunCode(self, self, room->creationCode);
}

}  // namespace

void Room_End(bool gameEnd) {
  CRoom* room = Room_Current();
  if (!room) return;
  const RoomSwitchHooks& h = RoomSwitch_Hooks;
  for (const RoomView& view : room->views) {
    if (view.camera != -1 && room->persistent && h.cameraMarkPersistent) h.cameraMarkPersistent(view.camera);
  }
  if (h.camerasFreeUnkept) h.camerasFreeUnkept();
  UpdateActiveLists();
  room->RemoveMarkedInstances(true);
  {
    // A room change asked for by an end event has nowhere to go.
    CNewRoomHold hold;
    if (h.effectsBroadcast) h.effectsBroadcast("room_end");
    PerformEvent_AllInstances(EVENT_OTHER, 5);
    SettleLists(room);
    if (gameEnd) {
      // A request made by a Room End event would otherwise silence Game End.
      Run_NewRoom = ROOM_NONE;
      PerformEvent_AllInstances(EVENT_OTHER, 3);
      room->RunPersistentCleanUp();
      SettleLists(room);
    }
  }
  if (h.particlesRoomEnd) h.particlesRoomEnd();
  if (h.virtualKeysDeleteAll) h.virtualKeysDeleteAll();
  room->ApplyActivationChanges();
  InstanceList_Free(&Instance_ActivationChanged);

  PersistentInstances_Reset();
  for (CInstance* i = room->active.head; i; i = i->m_roomNext) {
    if (h.physicsFree) h.physicsFree(i);
    if ((i->m_instanceFlags & kHoldMask) == INSTANCE_PERSISTENT) PersistentInstances_Add(i, HeldLayerName(room, i));
  }
  const bool keep = room->persistent != 0;
  if (keep) {
    for (int32_t k = 0; k < PersistentInstances_Count(); ++k) room->DetachInstance(PersistentInstances_Get(k), true);
    SettleLists(room);
    // The rest stay in the room's lists for the next visit, out of everybody else's sight.
    for (CInstance* i = room->active.head; i; i = i->m_roomNext) {
      if (i->m_instanceFlags & kHoldMask) continue;
      if (i->m_object) Object_RemoveInstance(i->m_object, i);
      if (InstanceIdMap_Find(i->m_id) == i) InstanceIdMap_Remove(i->m_id);
    }
    Room_StopLayers(room);
    Collision_ResetTrees();
  } else {
    Room_StopLayers(room);
    const int32_t index = Room_CurrentIndex();
    if (Room_GetRunning(index) == room) Room_SetRunning(index, nullptr);
    delete room;  // the carried instances leave it untouched
    Room_SetCurrent(nullptr, index);
  }
  InstanceList_Free(&Instance_ActivationChanged);
}

void Room_Start(int32_t index, bool gameStart) {
  Run_NewRoom = ROOM_NONE;
  const RoomSwitchHooks& h = RoomSwitch_Hooks;
  if (gameStart && h.inputClear) h.inputClear();
  if (h.legacyEffectsClear) h.legacyEffectsClear();
  // Only an index with a room asset may reach the table.
  if (!Room_Exists(index)) return;
  Room_GrowRunning(index + 1);
  CRoom* room = Room_GetRunning(index);
  const bool revisit = room != nullptr;
  if (revisit) {
    Room_SetCurrent(room, index);
    ReviveKeptRoom(room);
  } else {
    room = new CRoom();
    Room_SetRunning(index, room);
    room->CopyFrom(Room_Get(index), false, true);
    Room_SetCurrent(room, index);
  }
  Collision_RebuildTrees(false);
  if (h.camerasRoomStart) h.camerasRoomStart();
  if (h.particlesRoomStart) h.particlesRoomStart();
  if (h.updateRenderSize) h.updateRenderSize();

  Room_AddCarriedInstances(room);
  Room_StartLayers(room);
  if (!revisit) RunCreationEvents(room);
  SettleLists(room);
  PersistentInstances_Clear();
  if (gameStart) {
    PerformEvent_AllInstances(EVENT_OTHER, 2);
    SettleLists(room);
  }
  if (!revisit && room->creationCode) RunRoomCreationCode(room);
  PerformEvent_AllInstances(EVENT_OTHER, 4);
  if (h.effectsBroadcast) h.effectsBroadcast("room_start");
  SettleLists(room);
}

void Room_Switch(int32_t index) {
  if (!Room_Exists(index)) {
    // Requests are checked when made; one that is not has nothing to switch to.
    Run_NewRoom = ROOM_NONE;
    return;
  }
  if (RoomSwitch_Hooks.debugLog) {
    const std::string text = std::string("Room switch from ") + Room_GetName(Room_CurrentIndex()) + " to " +
                             Room_GetName(index);
    RoomSwitch_Hooks.debugLog(text.c_str());
  }
  Room_End(false);
  Room_Start(index, false);
}

void Room_FreeRunning() {
  for (int32_t i = 0; i < Room_RunningCount(); ++i) {
    CRoom* room = Room_GetRunning(i);
    if (!room) continue;
    Room_SetRunning(i, nullptr);
    if (Room_Current() == room) Room_SetCurrent(nullptr, Room_CurrentIndex());
    delete room;
  }
  Room_SetCurrent(nullptr, -1);
}
