// The "Shaders.." built-in group (shader built-ins, then the vertex-format
// built-ins) and the shader module's registration: the SHDR loader and the
// shader entries of the batcher's hooks.
#pragma once

// Idempotent; called by Graphics_Register.
void Shaders_Register();
