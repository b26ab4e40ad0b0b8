// Start-up of the rollback layer. The room asks the rollback frames when it
// finalises soft-destroyed instances; objects, instances and variable writes
// ask the rollback game about managed instances; the built-ins are the last
// group and the variables follow the operating-system ones.
#include "engine/net/rollback/RollbackRegister.h"

#include "engine/net/rollback/RollbackBuiltins.h"
#include "engine/net/rollback/RollbackGame.h"
#include "engine/room/Room.h"
#include "engine/room/RoomRegister.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/RunRegister.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/sequence/SequenceRegister.h"

void Rollback_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Room_Register();
  Run_Register();
  Sequence_Register();
  RoomService_Hooks.rollbackConfirmedFrame = &Rollback_GetConfirmedFrame;
  RoomService_Hooks.rollbackCurrentFrame = &Rollback_GetFrame;
  RollbackGame_InstallHooks();
  BuiltinGroup_Install(BUILTIN_GROUP_MULTIPLAYER, &Rollback_RegisterBuiltins);
  BuiltinVariable_Hooks.registerRollbackSet = &Rollback_RegisterVariables;
}
