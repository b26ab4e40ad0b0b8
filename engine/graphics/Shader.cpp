// The shader table, the SHDR loader, pending and active shader, and the
// uniform setters. Records point into the loaded data file, which lives for
// the rest of the run; every reference is checked against it first.
#include "engine/graphics/Shader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/graphics/Display.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"

namespace {

// Holds the shaders and the two-step switch. The table owns the assets; active and pending are
// borrowed pointers into it, so both must be cleared before the table is. pendingDiffers tells
// whether pending still has to be applied, and baseStage is the texture register of the active
// shader.
struct ShaderState {
  std::vector<std::unique_ptr<ShaderAsset>> table;
  ShaderAsset* active = nullptr;
  ShaderAsset* pending = nullptr;
  bool pendingDiffers = false;
  int32_t baseStage = 0;
};

// A local static is built on the first call, so the table can be used from start-up code whatever
// order the program's files are initialised in.
ShaderState& ShaderTable() {
  static ShaderState state;
  return state;
}

// The order must match the kSU_ constants: handles[i] is looked up with name i and later read by
// constant, so a swapped pair would send one value to the other's uniform.
const char* const ShdkBuiltinNames[kSU_Count] = {
    "kvg_Matrices",        "kvg_Lights_Direction", "kvg_Lights_PosRange", "kvg_Lights_Colour", "kvg_AmbientColour",
    "kvg_LightingEnabled", "kvg_VS_FogEnabled",    "kvg_PS_FogEnabled",   "kvg_FogStart",      "kvg_RcpFogRange",
    "kvg_FogColour",       "kvg_AlphaTestEnabled", "kvg_AlphaRefValue"};

void ShaderFlushBatch() { VertexBuilder_Flush(); }

// The text a lone blob carries (its compile error), up to its terminator.
std::string ShdBlobText(const ShaderBlobRef& blob) {
  // The loader gives a program offset no length and passes everything up to the end of the file,
  // so the scan stops after 4096 bytes. Without a terminator in that range the text is cut there.
  const std::size_t cap = std::min<std::size_t>(blob.size, 4096);
  const void* end = std::memchr(blob.data, 0, cap);
  const std::size_t n = end != nullptr ? std::size_t(static_cast<const uint8_t*>(end) - blob.data) : cap;
  return std::string(reinterpret_cast<const char*>(blob.data), n);
}

// Builds the program and records why it failed, without raising: the error waits in the asset
// until Shader_Apply makes it active. The generic text is used when creation failed with no error
// of its own, which is the case when both programs are missing.
void ShdCompile(ShaderAsset* asset) {
  if (!Shader_ResolveBuiltinUniforms(asset) && !asset->hasError) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                           asset->name.c_str());
    asset->hasError = true;
    asset->errorText = "Invalid shader";
  }
}

ShaderProgram* ShdActiveProgram() {
  ShaderAsset* a = ShaderTable().active;
  return a != nullptr ? ShaderProgram_Get(a->program) : nullptr;
}

// The common end of all uniform setters. A negative handle, as the find functions return for an
// unknown name, or a missing program gives false without raising, so setting a uniform the shader
// lacks does nothing.
bool ShdSetData(int32_t handle, const void* data, uint32_t bytes) {
  if (handle < 0 || ShaderTable().active == nullptr) return false;
  ShaderProgram* p = ShdActiveProgram();
  if (p == nullptr) return false;
  return ShaderProgram_SetUniformData(p, handle, data, bytes, ShaderTable().active->type);
}

// Needs an active shader, since the handle table is read without a check. A builtin the shader
// does not declare has handle -1 and is skipped.
void ShdSetFloats(int32_t which, const float* values, int32_t n) {
  const int32_t h = ShaderTable().active->handles[which];
  if (h >= 0) ShdSetData(h, values, uint32_t(n) * 4);
}

void ShdSetInt(int32_t which, int32_t value) {
  const int32_t h = ShaderTable().active->handles[which];
  if (h >= 0) ShdSetData(h, &value, 4);
}

// Copies the renderer's matrices, lights, fog and alpha test into the uniforms the new shader
// declares. It runs from Shader_Apply, after active has been switched and its program found.
void ShdUploadBuiltins() {
  const CurrentMatrices& m = GR_CurrentMatrices();
  ShdSetFloats(kSU_Matrices, &m.m[0][0], 5 * 16);
  const GR_LightingMirror& lights = GR_Lights();
  // Eight lights of four floats each. Zero filling matters because each light writes either its
  // direction or its position entry and leaves the other at zero.
  float direction[32] = {}, posRange[32] = {}, colour[32] = {};
  for (int32_t i = 0; i < 8; ++i) {
    const GR_LightMirrorSlot& l = lights.slots[i];
    const float on = l.enabled != 0 ? 1.0f : 0.0f;
    float* d = direction + 4 * i;
    float* p = posRange + 4 * i;
    if (l.kind == 0) {
      // The fourth component carries the on state: 1 or 0 for a direction, and the range for a
      // position, so a disabled light gets range 0.
      d[0] = l.posdir[0], d[1] = l.posdir[1], d[2] = l.posdir[2], d[3] = on;
    } else {
      p[0] = l.posdir[0], p[1] = l.posdir[1], p[2] = l.posdir[2], p[3] = l.range * on;
    }
    std::memcpy(colour + 4 * i, l.diffuse, sizeof l.diffuse);
  }
  ShdSetFloats(kSU_LightsDirection, direction, 32);
  ShdSetFloats(kSU_LightsPosRange, posRange, 32);
  ShdSetFloats(kSU_LightsColour, colour, 32);
  ShdSetFloats(kSU_AmbientColour, lights.ambient, 4);
  ShdSetInt(kSU_LightingEnabled, GR_D3D_LightingEnabledMirror() ? 1 : 0);

  const RenderStateManager& rs = GR_RenderStates();
  const int32_t fogOn = rs.GetRenderState(kRS_FogEnable) != 0 ? 1 : 0;
  ShdSetInt(kSU_VSFogEnabled, fogOn);
  ShdSetInt(kSU_PSFogEnabled, fogOn);
  float start, end;
  // The render states hold these floats as integer bit patterns, so the bits are copied; a cast
  // would convert the number instead.
  const int32_t startBits = rs.GetRenderState(kRS_FogStart), endBits = rs.GetRenderState(kRS_FogEnd);
  std::memcpy(&start, &startBits, 4);
  std::memcpy(&end, &endBits, 4);
  ShdSetFloats(kSU_FogStart, &start, 1);
  // Guards the division when the range is empty or reversed. With start 100 and end 300 the factor
  // is 0.005; with both at 100 it is 1.
  const float rcp = end > start ? 1.0f / (end - start) : 1.0f;
  ShdSetFloats(kSU_RcpFogRange, &rcp, 1);
  const auto fog = uint32_t(rs.GetRenderState(kRS_FogColor));
  // Each byte is scaled to 0 to 1, lowest byte first. The value 0x00804020 gives about 0.125,
  // 0.251, 0.502 and 0.
  const float fogColour[4] = {float(fog & 0xFF) * 0.003921569f, float((fog >> 8) & 0xFF) * 0.003921569f,
                              float((fog >> 16) & 0xFF) * 0.003921569f, float((fog >> 24) & 0xFF) * 0.003921569f};
  ShdSetFloats(kSU_FogColour, fogColour, 4);
  ShdSetInt(kSU_AlphaTestEnabled, rs.GetRenderState(kRS_AlphaTestEnable));
  const float ref = float(rs.GetRenderState(kRS_AlphaTestRef)) / 255.0f;
  ShdSetFloats(kSU_AlphaRefValue, &ref, 1);
}

// ---- batcher hooks ----
void* ShdHookActive() { return ShaderTable().active; }
// The pointer comes back from the batcher untyped and must be one that ShdHookActive gave out, or
// null. Shader_Apply is skipped when that shader is already active.
void ShdHookApply(void* shader) {
  Shader_SetPending(static_cast<ShaderAsset*>(shader));
  if (ShaderTable().pendingDiffers) Shader_Apply();
}
// Makes the active program current on the device and uploads its constant buffers, so uniform
// values set since the last draw take effect now. On false, layout is left untouched and nothing
// has been bound.
bool ShdHookBind(int32_t format, GpuInputLayout* layout) {
  ShaderProgram* p = ShdActiveProgram();
  GpuDevice* device = GR_Device();
  if (p == nullptr || device == nullptr || !p->vertex) return false;
  device->VSSetShader(p->vertex);
  device->PSSetShader(p->pixel);
  ShaderProgram_UploadConstantBuffers(p);
  *layout = ShaderProgram_GetInputLayout(p, format);
  return true;
}
int32_t ShdHookBaseStage() { return ShaderTable().baseStage; }
// Refreshes the matrices of a shader that is already active; each matrix is 16 floats, so a count
// of 5 sends 320 bytes.
void ShdHookMatrices(const float* matrices, int32_t count) {
  if (ShaderTable().active == nullptr) return;
  const int32_t h = ShaderTable().active->handles[kSU_Matrices];
  if (h >= 0) ShdSetData(h, matrices, uint32_t(count) * 64);
}

}  // namespace

const char* Shader_BuiltinUniformName(int32_t which) {
  return which >= 0 && which < kSU_Count ? ShdkBuiltinNames[which] : "";
}

// ---- loading ----------------------------------------------------------------------------------

bool Shader_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image) {
  Shader_FreeAll();
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  if (!c.U32(0, &count)) return false;
  // Compares by division, so a huge count cannot overflow a multiplication. A chunk of 24 bytes
  // has room for the count and 5 offsets.
  if (count > (c.Size() - 4) / 4) {
    c.Refuse(c.Offset(), "%u shader offsets do not fit the chunk", count);
    return false;
  }
  ShaderTable().table.resize(count);
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    c.U32(4 + 4 * i, &at);
    // Offset 0 marks an unused index. The slot stays null, so later shaders keep the index the
    // file gave them.
    if (at == 0) continue;
    uint32_t words[11];
    // A record starts with eleven 32-bit words: the name, the type with a flag in its top bit,
    // eight program offsets and the attribute count. The attribute names follow directly.
    bool good = c.InImage(at, 44);
    for (uint32_t w = 0; good && w < 11; ++w) good = c.FileU32(at + 4 * w, &words[w]);
    if (!good) {
      c.RefuseRecord(i, at, "record at %u lies outside the file", at);
      ok = false;
      continue;
    }
    auto asset = std::make_unique<ShaderAsset>();
    const char* name = nullptr;
    const uint32_t attributes = words[10];
    const bool extended = (words[1] & 0x80000000u) != 0;
    if (!c.String(words[0], &name, at) || attributes > (c.ImageSize() - at - 44) / 4) {
      c.RefuseRecord(i, at, "bad name or %u attributes", attributes);
      ok = false;
      continue;
    }
    for (uint32_t k = 0; good && k < 8; ++k) {
      const uint32_t off = words[2 + k];
      if (off == 0) continue;
      good = c.InImage(off, 1);
      // The record stores no length for these programs, so the size given is the distance to the
      // end of the file, an upper bound.
      asset->sources[k] = {image + off, size_t(c.ImageSize() - off)};
    }
    for (uint32_t k = 0; good && k < attributes; ++k) {
      uint32_t nameAt = 0;
      const char* text = nullptr;
      good = c.FileU32(at + 44 + 4 * k, &nameAt) && c.String(nameAt, &text, at + 44 + 4 * k);
      if (good) asset->attributes.emplace_back(text != nullptr ? text : "");
    }
    if (good && extended) {
      uint32_t version = 0;
      // The extension begins after the attribute list: a record at 1000 with 3 attributes has its
      // next word at 1056. If that word is positive, four pairs of offset and size follow from
      // 1060, 32 bytes in all.
      const uint32_t vAt = at + 44 + 4 * attributes;
      good = c.FileU32(vAt, &version);
      if (good && int32_t(version) > 0) {
        good = c.InImage(vAt + 4, 32);
        for (uint32_t k = 0; good && k < 4; ++k) {
          uint32_t off = 0, bytes = 0;
          good = c.FileU32(vAt + 4 + 8 * k, &off) && c.FileU32(vAt + 8 + 8 * k, &bytes);
          if (!good) break;
          if (off != 0) {
            good = c.InImage(off, bytes);
            asset->extra[k] = {image + off, bytes};
          }
          // The size is recorded even when the offset is 0 and the entry itself stays empty.
          asset->extraSizes[k] = int32_t(bytes);
        }
      }
    }
    if (!good) {
      c.RefuseRecord(i, at, "a program, attribute or extension lies outside the file");
      ok = false;
      continue;
    }
    asset->index = int32_t(i);
    asset->name = name != nullptr ? name : "";
    asset->type = int32_t(words[1] & 0x7FFFFFFFu);
    // Moving the owning pointer into the table does not move the asset, so the raw pointer still
    // serves for compiling it.
    ShaderAsset* raw = asset.get();
    ShaderTable().table[i] = std::move(asset);
    ShdCompile(raw);
  }
  return ok;
}

void Shader_InstallLoader() { DataFile_SetChunkLoader(DataFile_Tag("SHDR"), &Shader_LoadChunk); }

// Returns null both for an index out of range and for an unused slot, so callers need a single
// check.
ShaderAsset* Shader_Get(int32_t index) {
  if (index < 0 || index >= int32_t(ShaderTable().table.size())) return nullptr;
  return ShaderTable().table[size_t(index)].get();
}
bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }
// Counts slots, unused ones included, so it is a limit for indices and not the number of shaders
// loaded.
int32_t Shader_Count() { return int32_t(ShaderTable().table.size()); }

int32_t Shader_FindByName(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < ShaderTable().table.size(); ++i) {
    if (ShaderTable().table[i] && ShaderTable().table[i]->name == name) return int32_t(i);
  }
  return -1;
}

const char* Shader_GetName(int32_t index) {
  const ShaderAsset* a = Shader_Get(index);
  return a != nullptr ? a->name.c_str() : "<undefined>";
}

// Appends to the list and does not clear it first.
void Shader_CollectIds(std::vector<int32_t>* ids) {
  for (size_t i = 0; i < ShaderTable().table.size(); ++i) {
    if (ShaderTable().table[i]) ids->push_back(int32_t(i));
  }
}

void Shader_FreeAll() {
  ShaderState& s = ShaderTable();
  // Queued vertices may still need the active shader, so they are drawn before the table that owns
  // it is emptied.
  if (s.active != nullptr || s.pending != nullptr) ShaderFlushBatch();
  s.active = s.pending = nullptr;
  s.pendingDiffers = false;
  s.baseStage = 0;
  s.table.clear();
}

// Takes ownership of the asset, which must come from new; the table deletes it later. Its index is
// the table size before it is added.
int32_t Shader_AddForTests(ShaderAsset* asset) {
  asset->index = int32_t(ShaderTable().table.size());
  ShaderTable().table.emplace_back(asset);
  ShdCompile(asset);
  return asset->index;
}

// ---- programs ----------------------------------------------------------------------------------

bool Shader_CreateProgram(ShaderAsset* asset) {
  const ShaderBlobRef& v = asset->VertexBlob();
  const ShaderBlobRef& p = asset->PixelBlob();
  asset->program = -1;
  if (v.data != nullptr && p.data != nullptr) {
    const int32_t result = ShaderProgram_Create(v.data, v.size, p.data, p.size);
    if (result >= 0) {
      asset->program = result;
      return true;
    }
    asset->hasError = true;
    asset->errorText =
        result == -1 ? "Vertex shader not compatible with this device" : "Pixel shader not compatible with this device";
    asset->errorStage = result == -1 ? 0 : 1;
    return false;
  }
  if (v.data != nullptr || p.data != nullptr) {
    asset->hasError = true;
    asset->errorText = ShdBlobText(v.data != nullptr ? v : p);
    asset->errorStage = v.data != nullptr ? 0 : 1;
  }
  return false;
}

bool Shader_ResolveBuiltinUniforms(ShaderAsset* asset) {
  if (!Shader_CreateProgram(asset)) return false;
  asset->baseTexture = Shader_FindSampler(asset, "kvg_BaseTexture");
  for (int32_t i = 0; i < kSU_Count; ++i) asset->handles[i] = Shader_FindUniform(asset, ShdkBuiltinNames[i]);
  return true;
}

// Returns the register, not a position in the list, and accepts the name as written or with the
// sampler__ prefix.
int32_t Shader_FindSampler(const ShaderAsset* asset, const char* name) {
  if (asset == nullptr || name == nullptr) return -1;
  const ShaderProgram* p = ShaderProgram_Get(asset->program);
  if (p == nullptr) return -1;
  const std::string prefixed = std::string("sampler__") + name;
  for (const ShaderSampler& s : p->samplers) {
    if (s.name == name || s.name == prefixed) return s.reg;
  }
  return -1;
}

// The handle is the position in the program's uniform list, so it has meaning for this shader
// alone. A request for u_time also finds _u_time.
int32_t Shader_FindUniform(const ShaderAsset* asset, const char* name) {
  if (asset == nullptr || name == nullptr) return -1;
  const ShaderProgram* p = ShaderProgram_Get(asset->program);
  if (p == nullptr) return -1;
  const std::string prefixed = std::string("_") + name;
  for (size_t i = 0; i < p->uniforms.size(); ++i) {
    if (p->uniforms[i].name == name || p->uniforms[i].name == prefixed) return int32_t(i);
  }
  return -1;
}

// ---- pending and active --------------------------------------------------------------------------

void Shader_SetPending(ShaderAsset* shader) {
  ShaderState& s = ShaderTable();
  if (shader == s.pending) return;
  s.pending = shader;
  s.pendingDiffers = shader != s.active;
}

ShaderAsset* Shader_Pending() { return ShaderTable().pending; }
ShaderAsset* Shader_Active() { return ShaderTable().active; }
bool Shader_PendingDiffers() { return ShaderTable().pendingDiffers; }

void Shader_Apply() {
  ShaderState& s = ShaderTable();
  // Flushes while active is still the outgoing shader, so vertices already queued are not drawn
  // with the new one.
  ShaderFlushBatch();
  s.active = s.pending;
  s.pendingDiffers = false;
  if (s.active == nullptr) {
    s.baseStage = 0;
    return;
  }
  // A program-less shader draws nothing of its own; its register default is 0.
  s.baseStage = std::max(s.active->baseTexture, 0);
  if (ShdActiveProgram() != nullptr) ShdUploadBuiltins();
  // Raised last, so the switch stands whether or not the caller catches it.
  Shader_RaiseCompileError(s.active);
}

// The stage and shader name go into the error context before the raise, so the report can name
// them. The name is borrowed from the asset, which must outlive the use of that context.
void Shader_RaiseCompileError(const ShaderAsset* asset) {
  if (asset == nullptr || !asset->hasError || asset->errorText.empty()) return;
  ErrorContext& c = Error_Context;
  c.kind = asset->errorStage == 0 ? ErrorContextKind::VertexShader : ErrorContextKind::FragmentShader;
  c.shaderName = asset->name.c_str();
  c.eventName = "";
  Error_RaiseText(asset->errorText.c_str());
}

// To be called before a uniform changes. The flush draws queued vertices with the old values, and
// applying the pending shader makes the handle refer to the shader the caller has chosen.
void Shader_PrepareForUniforms() {
  ShaderFlushBatch();
  if (ShaderTable().pendingDiffers) Shader_Apply();
}

int32_t Shader_BaseTextureStage() { return ShaderTable().baseStage; }

// ---- uniform values ------------------------------------------------------------------------------

bool Shader_SetUniformFloats(int32_t handle, int32_t n, const float values[4]) {
  // A count outside 1 to 4 is pulled into range: 0 sends one value and 7 sends four, so values
  // must hold at least one element.
  n = std::clamp(n, 1, 4);
  float v[4] = {};
  std::copy(values, values + n, v);
  return ShdSetData(handle, v, uint32_t(n) * 4);
}

bool Shader_SetUniformInts(int32_t handle, int32_t n, const int32_t values[4]) {
  n = std::clamp(n, 1, 4);
  int32_t v[4] = {};
  std::copy(values, values + n, v);
  return ShdSetData(handle, v, uint32_t(n) * 4);
}

namespace {
// Checks an array against the uniform's full capacity and raises when it is too long. Four
// columns, one row and length 8 hold 32 values, so 33 are refused. A uniform with array length 0
// counts as one element, and the 64-bit product avoids overflow. A bad handle gives false without
// raising.
bool ShdArrayFits(int32_t handle, int32_t n, const char* builtin) {
  ShaderProgram* p = ShdActiveProgram();
  if (handle < 0 || p == nullptr || handle >= int32_t(p->uniforms.size())) return false;
  const ShaderUniform& u = p->uniforms[size_t(handle)];
  if (int64_t(u.columns) * u.rows * std::max(u.arrayLength, 1) < n) {
    Error_Raise("%s: Array too large for shader", builtin);
    return false;
  }
  return true;
}
}  // namespace

bool Shader_SetUniformFloatArray(int32_t handle, int32_t n, const float* values) {
  if (n < 0 || !ShdArrayFits(handle, n, "shader_set_uniform_f_array")) return false;
  return ShdSetData(handle, values, uint32_t(n) * 4);
}

bool Shader_SetUniformIntArray(int32_t handle, int32_t n, const int32_t* values) {
  if (n < 0 || !ShdArrayFits(handle, n, "shader_set_uniform_i_array")) return false;
  return ShdSetData(handle, values, uint32_t(n) * 4);
}

bool Shader_SetUniformMatrices(int32_t handle, int32_t n, const float* matrices) {
  // A negative count would turn into a huge unsigned byte size below.
  if (n < 0) return false;
  return ShdSetData(handle, matrices, uint32_t(n) * 64);
}

bool Shader_SetUniformRaw(int32_t handle, const void* data, uint32_t bytes) { return ShdSetData(handle, data, bytes); }

// Connects the batcher to the shader state through function pointers; it has to run before the
// batcher draws with a shader.
void Shader_InstallHooks() {
  VertexBuilder_Hooks.activeShader = ShdHookActive;
  VertexBuilder_Hooks.applyShader = ShdHookApply;
  VertexBuilder_Hooks.bindShaderForDraw = ShdHookBind;
  VertexBuilder_Hooks.baseTextureStage = ShdHookBaseStage;
  VertexBuilder_Hooks.setShaderMatrices = ShdHookMatrices;
}

// ---- direct-call forms ---------------------------------------------------------------------------

int32_t shader_current_direct() { return ShaderTable().pending != nullptr ? ShaderTable().pending->index : -1; }

void shader_reset_direct() {
  ShaderFlushBatch();
  Shader_SetPending(nullptr);
  // With no active shader, clearing pending is enough, and the second flush inside Shader_Apply is
  // spared.
  if (ShaderTable().active != nullptr) Shader_Apply();
}

void shader_set_direct(int32_t index) {
  if (index == -1) {
    Shader_SetPending(nullptr);
  } else {
    ShaderAsset* a = Shader_Get(index);
    if (a == nullptr) {
      // An unknown index raises and leaves both pending and active as they were.
      Error_Raise("Illegal shader handle");
      return;
    }
    Shader_SetPending(a);
  }
  if (ShaderTable().pendingDiffers) Shader_Apply();
}

void shader_set_uniform_f_direct(int32_t handle, int32_t n, const float values[4]) {
  Shader_PrepareForUniforms();
  Shader_SetUniformFloats(handle, n, values);
}

void shader_set_uniform_i_direct(int32_t handle, int32_t n, const int32_t values[4]) {
  Shader_PrepareForUniforms();
  Shader_SetUniformInts(handle, n, values);
}
