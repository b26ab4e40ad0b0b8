// The saved-game record of a running room: caption, size, speed, flags,
// background colour, creation-code text, the eight views, the layers (each in
// the saved-room layer form) and the active then deactivated instances.
// Invariants: each count written equals the records that follow it; the
// record is always complete, even for a room whose physics cannot be saved.
#include <cmath>

#include "engine/data/Buffer.h"
#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

namespace {

constexpr const char* kRoomPhysicsSaveError = "ERROR: game_save unavailable for rooms using physics";

void RoomStatePutS32(IBuffer* buffer, int32_t n) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, double(n));
  buffer->Write(6, &v);
}

void RoomStatePutU32(IBuffer* buffer, uint32_t n) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, double(n));
  buffer->Write(5, &v);
}

void RoomStatePutF32(IBuffer* buffer, float f) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, double(f));
  buffer->Write(8, &v);
}

// Toward zero, as the view rectangle is kept in whole pixels.
int32_t ViewCoordinate(float f) { return std::isfinite(f) ? Script_TruncateToInt32(double(f)) : 0; }

void WriteInstanceList(const RoomInstanceList& list, IBuffer* buffer) {
  int32_t count = 0;
  for (CInstance* i = list.head; i; i = i->m_roomNext) ++count;
  RoomStatePutS32(buffer, count);
  for (CInstance* i = list.head; i; i = i->m_roomNext) i->WriteState(buffer);
}

}  // namespace

void RoomView_WriteState(const RoomView* view, IBuffer* buffer) {
  RoomStatePutS32(buffer, view->visible ? 1 : 0);
  RoomStatePutS32(buffer, ViewCoordinate(view->xview));
  RoomStatePutS32(buffer, ViewCoordinate(view->yview));
  RoomStatePutS32(buffer, ViewCoordinate(view->wview));
  RoomStatePutS32(buffer, ViewCoordinate(view->hview));
  RoomStatePutS32(buffer, view->xport);
  RoomStatePutS32(buffer, view->yport);
  RoomStatePutS32(buffer, view->wport);
  RoomStatePutS32(buffer, view->hport);
  RoomStatePutF32(buffer, view->angle);
  RoomStatePutS32(buffer, view->hborder);
  RoomStatePutS32(buffer, view->vborder);
  RoomStatePutS32(buffer, view->hspeed);
  RoomStatePutS32(buffer, view->vspeed);
  RoomStatePutS32(buffer, view->object);
  RoomStatePutS32(buffer, view->surfaceId);
  RoomStatePutS32(buffer, view->camera);
}

void CRoom::WriteState(IBuffer* buffer, bool raisePhysicsError) {
  buffer->WriteString(caption ? caption : "");
  RoomStatePutS32(buffer, width);
  RoomStatePutS32(buffer, height);
  RoomStatePutS32(buffer, speed);
  RoomStatePutS32(buffer, persistent ? 1 : 0);
  RoomStatePutU32(buffer, backgroundColour);
  RoomStatePutS32(buffer, showBackgroundColour ? 1 : 0);
  buffer->WriteString(creationCodeText ? creationCodeText : "");
  RoomStatePutS32(buffer, viewsEnabled ? 1 : 0);
  for (const RoomView& view : views) RoomView_WriteState(&view, buffer);
  int32_t layers = 0;
  for (RoomLayer* l = firstLayer; l; l = l->next) ++layers;
  RoomStatePutS32(buffer, layers);
  for (RoomLayer* l = firstLayer; l; l = l->next) Layer_WriteState(l, buffer);
  WriteInstanceList(active, buffer);
  WriteInstanceList(deactivated, buffer);
  // Raised last, so that the record is whole when the error is caught.
  if (physicsWorld && raisePhysicsError) Error_RaiseText(kRoomPhysicsSaveError);
}

void Room_WriteSaveSection(IBuffer* buffer) {
  const int32_t slots = Room_RunningCount();
  RoomStatePutS32(buffer, slots);
  RoomStatePutS32(buffer, Room_InstanceIdCounter());
  RoomStatePutS32(buffer, Room_TileIdCounter());
  bool physics = false;
  for (int32_t i = 0; i < slots; ++i) {
    CRoom* room = Room_GetRunning(i);
    RoomStatePutS32(buffer, room ? 1 : 0);
    if (!room) continue;
    room->WriteState(buffer, false);
    physics = physics || room->physicsWorld != nullptr;
  }
  // Once, after every room: the rooms that follow a physics room are saved too.
  if (physics) Error_RaiseText(kRoomPhysicsSaveError);
}
