// Start-up of the rollback layer. The room asks the rollback frames when it
// finalises soft-destroyed instances; they are the frame loop's.
#include "engine/net/rollback/RollbackRegister.h"

#include "engine/room/Room.h"
#include "engine/room/RoomRegister.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/SequenceRegister.h"

void Rollback_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Room_Register();
  Sequence_Register();
  RoomService_Hooks.rollbackConfirmedFrame = &Rollback_GetConfirmedFrame;
  RoomService_Hooks.rollbackCurrentFrame = &Rollback_GetFrame;
}
