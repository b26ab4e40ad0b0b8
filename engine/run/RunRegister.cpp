// Installs the run area once.
#include "engine/run/RunRegister.h"

#include "engine/data/DataRegister.h"

void Run_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Data_Register();
}
