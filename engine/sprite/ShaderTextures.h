// Fills the texture entries the shader built-ins use (Shader_TextureHooks).
#pragma once

void ShaderTextures_InstallHooks();
