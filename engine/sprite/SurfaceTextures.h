// The texture-table side of surfaces: a surface's colour and depth textures
// are ordinary texture-table entries, made, drawn and unloaded through the
// table; this fills the surface hooks of graphics with those calls.
#pragma once

void SurfaceTextures_InstallHooks();
