// The platform area installs nothing yet: its services are plain functions
// and its backends are chosen on first use.
#include "engine/platform/PlatformRegister.h"

void Platform_Register() {}
