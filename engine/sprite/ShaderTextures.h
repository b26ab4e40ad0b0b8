// Fills the texture entries the shader built-ins use (ShaderBuiltins_Hooks).
#pragma once

void ShaderTextures_InstallHooks();
