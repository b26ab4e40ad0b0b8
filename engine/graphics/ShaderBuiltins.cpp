// The shader module's registration.
#include "engine/graphics/ShaderBuiltins.h"

#include "engine/graphics/Shader.h"

void Shaders_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Shader_InstallLoader();
  Shader_InstallHooks();
}
