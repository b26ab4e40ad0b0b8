// The "Shaders.." built-in group (shader built-ins, then the vertex-format
// built-ins) and the shader module's registration: the SHDR loader and the
// shader entries of the batcher's hooks.
#pragma once

#include <cstdint>

struct RValue;

// What the texture built-ins of the group need from the texture table (the
// sprite area fills them). Null entries: setting a stage does nothing and
// the texel sizes are 1.
struct ShaderBuiltinsHooks {
  // Binds the GPU texture of a texture value (an id or a page entry) to the
  // stage, or unbinds it for an invalid id; a page entry whose texture cannot
  // be loaded changes nothing.
  void (*setStage)(int32_t stage, const RValue* value);
  // The texel width / height of the value's texture; 1 for -1 or an unknown texture.
  double (*texelWidth)(const RValue* value);
  double (*texelHeight)(const RValue* value);
};
extern ShaderBuiltinsHooks ShaderBuiltins_Hooks;

// Drops a format left under construction (game end and tests).
void VertexFormat_AbandonBuilder();

// Idempotent; called by Graphics_Register.
void Shaders_Register();
