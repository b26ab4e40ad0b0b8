// The audio library installs nothing at start-up yet: its state is made on
// first use and its host functions are handed over by the engine's sound
// start-up. Built-in groups and hooks join here as they are built.
#include "engine/audio/AudioRegister.h"

#include "engine/platform/PlatformRegister.h"

void Audio_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Platform_Register();
}
