// Installs the value area's hooks once. Until this runs, objects have no
// property lookup beyond their own variables.
#include "engine/value/ValueRegister.h"

#include "engine/platform/PlatformRegister.h"
#include "engine/value/Instance.h"
#include "engine/value/Struct.h"

void Value_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Platform_Register();
  Struct_InstallHooks();
  // The variable layer's questions about instances (flags and id in read errors).
  Instance_InstallVariableHooks();
}
