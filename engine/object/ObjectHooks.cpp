// The service hooks of objects and the room questions they ask.
// Invariant: every question has an answer with its hook empty: no room, no
// pending transition, no rollback game.
#include "engine/object/ObjectHooks.h"

ObjectHooks Object_Hooks = {};

bool ObjectRoom_Current(RoomFields* out) {
  *out = RoomFields{};
  return Room_Hooks.current != nullptr && Room_Hooks.current(out);
}

int32_t ObjectRoom_NewRoom() { return Room_Hooks.newRoom ? Room_Hooks.newRoom() : -1; }

bool ObjectRoom_IsPersistent() {
  RoomFields room;
  return ObjectRoom_Current(&room) && room.persistent != nullptr && *room.persistent != 0;
}

bool Rollback_ForbidsChanges(const char** reason) {
  *reason = "";
  return Object_Hooks.rollbackForbidsChanges != nullptr && Object_Hooks.rollbackForbidsChanges(reason);
}

bool Rollback_IsGameActive() { return Object_Hooks.rollbackActive != nullptr && Object_Hooks.rollbackActive(); }

bool Rollback_DefersDestroy() {
  return Object_Hooks.rollbackDefersDestroy != nullptr && Object_Hooks.rollbackDefersDestroy();
}
