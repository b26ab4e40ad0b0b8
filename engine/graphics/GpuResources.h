// The device objects every device creation, reset and shutdown makes or
// frees together: the batcher's built-in shaders, layouts and ring, and the
// state objects. Modules with device objects of their own (textures, shader
// programs) add their steps here, in the order the display code needs.
#pragma once

void GR_CreateGpuResources();
void GR_FreeGpuResources();
