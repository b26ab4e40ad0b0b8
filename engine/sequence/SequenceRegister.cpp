// The sequence objects install nothing at start-up yet: their tables and
// registry are made on first use. Built-in groups, chunk loaders and the
// hooks of lower areas join here as they are built.
#include "engine/sequence/SequenceRegister.h"

#include "engine/room/RoomRegister.h"

void Sequence_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Room_Register();
}
