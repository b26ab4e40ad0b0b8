// The platform area's services are plain functions and its backends are
// chosen on first use; registering installs the GL device as the GL backend.
#include "engine/platform/PlatformRegister.h"

#include "engine/platform/gpu/GpuGL.h"

void Platform_Register() { GpuGL_Register(); }
