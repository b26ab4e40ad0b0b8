// The shader table (the SHDR chunk), the pending and the active shader, and
// the values written to shader uniforms. Invariants: scripts change only the
// pending shader; it becomes active (and gets the engine's built-in uniforms)
// in Shader_Apply, which every uniform setter runs first when pending
// differs, so values land on the shader that will draw. A record is read from
// the data file only after every offset, count and name has been checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The built-in uniforms, in handle order.
enum ShaderBuiltinUniform : int32_t {
  kSU_Matrices = 0,
  kSU_LightsDirection,
  kSU_LightsPosRange,
  kSU_LightsColour,
  kSU_AmbientColour,
  kSU_LightingEnabled,
  kSU_VSFogEnabled,
  kSU_PSFogEnabled,
  kSU_FogStart,
  kSU_RcpFogRange,
  kSU_FogColour,
  kSU_AlphaTestEnabled,
  kSU_AlphaRefValue,
  kSU_Count
};
const char* Shader_BuiltinUniformName(int32_t which);

struct ShaderBlobRef {
  const uint8_t* data = nullptr;  // into the loaded data file; null when absent
  std::size_t size = 0;           // bytes available to the end of the data file
};

struct ShaderAsset {
  int32_t index = -1;
  std::string name;
  int32_t type = 0;  // the kind: the record's type word without bit 31
  ShaderBlobRef sources[8];
  ShaderBlobRef extra[4];
  int32_t extraSizes[4] = {};
  bool hasError = false;
  std::string errorText;
  int32_t errorStage = 0;  // 0 vertex, 1 pixel
  std::vector<std::string> attributes;
  int32_t program = -1;
  int32_t baseTexture = -1;  // the sampler register of "kvg_BaseTexture"
  int32_t handles[kSU_Count] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

  const ShaderBlobRef& VertexBlob() const { return sources[6]; }
  const ShaderBlobRef& PixelBlob() const { return sources[7]; }
};

// ---- the table -----------------------------------------------------------------------------
// The SHDR loader (installed by Shader_InstallLoader).
bool Shader_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image);
void Shader_InstallLoader();
ShaderAsset* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
int32_t Shader_Count();
int32_t Shader_FindByName(const char* name);
// "<undefined>" for an invalid index or an empty slot.
const char* Shader_GetName(int32_t index);
void Shader_CollectIds(std::vector<int32_t>* ids);
// Frees every record; pending and active become none.
void Shader_FreeAll();
// For tests: adds an asset to the end of the table (compiling it).
int32_t Shader_AddForTests(ShaderAsset* asset);

// ---- programs --------------------------------------------------------------------------------
bool Shader_CreateProgram(ShaderAsset* asset);
bool Shader_ResolveBuiltinUniforms(ShaderAsset* asset);
int32_t Shader_FindSampler(const ShaderAsset* asset, const char* name);
int32_t Shader_FindUniform(const ShaderAsset* asset, const char* name);

// ---- pending and active ----------------------------------------------------------------------
void Shader_SetPending(ShaderAsset* shader);
ShaderAsset* Shader_Pending();
ShaderAsset* Shader_Active();
bool Shader_PendingDiffers();
// Makes the pending shader active; a shader whose compile failed then raises
// its error text (`Shader_RaiseCompileError`), the switch already made.
void Shader_Apply();
// With an error text: the error context becomes this shader (its name, the
// failing stage, no event) and the text is raised as a script error.
void Shader_RaiseCompileError(const ShaderAsset* asset);
// Flush, and apply when pending differs (what every uniform setter does first).
void Shader_PrepareForUniforms();
int32_t Shader_BaseTextureStage();

// ---- uniform values (on the active shader) ---------------------------------------------------
bool Shader_SetUniformFloats(int32_t handle, int32_t n, const float values[4]);
bool Shader_SetUniformInts(int32_t handle, int32_t n, const int32_t values[4]);
bool Shader_SetUniformFloatArray(int32_t handle, int32_t n, const float* values);
bool Shader_SetUniformIntArray(int32_t handle, int32_t n, const int32_t* values);
bool Shader_SetUniformMatrices(int32_t handle, int32_t n, const float* matrices);
// bytes as given (shader_set_uniform_f_buffer).
bool Shader_SetUniformRaw(int32_t handle, const void* data, uint32_t bytes);

// Fills the shader entries of the batcher's hooks and the device-reset steps.
void Shader_InstallHooks();

// ---- direct-call forms for compiled scripts ---------------------------------------------------
int32_t shader_current_direct();
void shader_reset_direct();
void shader_set_direct(int32_t index);
void shader_set_uniform_f_direct(int32_t handle, int32_t n, const float values[4]);
void shader_set_uniform_i_direct(int32_t handle, int32_t n, const int32_t values[4]);
