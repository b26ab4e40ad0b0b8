// The state shadow, its dirty word and the device objects built from it.
// Each sink call writes one shadow field and sets exactly the bits of the
// objects that field feeds; Apply rebuilds only those, so a burst of changes
// between two draws costs one object per kind.
#include "engine/graphics/StateObjects.h"

#include <bit>
#include <cfloat>
#include <cstring>

#include "engine/graphics/Display.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"

namespace {

// A second copy of four states, written together with the shadow fields of the same name. Any new
// place that writes one of these shadow fields must write its mirror too, or
// GR_D3D_LightingEnabledMirror and the buffers disagree.
struct Mirrors {
  uint8_t depthEnable = 1;
  uint8_t fogEnable = 0;
  uint8_t lightingEnable = 1;
  int32_t cullMode = 0;
};

// The live state and one saved copy. There is a single save slot: a second save overwrites the
// first, and a restore with no save before it brings back the member defaults.
struct ShadowState {
  D3DStateShadow shadow{};
  Mirrors mirrors;
  D3DStateShadow saved{};
  Mirrors savedMirrors;
};

// Built on first use, so a call made during static initialisation of another file still finds a
// constructed state.
ShadowState& Shadow() {
  static ShadowState state;
  return state;
}

GR_LightingMirror g_lights;

// An installed hook decides alone; the render state table is asked only when there is none.
bool StageHasTexture(int32_t stage) {
  if (VertexBuilder_Hooks.stageHasTexture != nullptr) return VertexBuilder_Hooks.stageHasTexture(stage);
  return GR_RenderStates().GetTexture(stage) != nullptr;
}

// Reinterprets the bits rather than converting the number, because float states travel through
// integer parameters: 0x3F800000 gives 1.0.
float Bits(int32_t value) { return std::bit_cast<float>(value); }

// Offsets are in bytes, and memcpy lets out be a plain byte array with no float alignment.
void Put(uint8_t* out, size_t at, float value) { std::memcpy(out + at, &value, 4); }
void PutInt(uint8_t* out, size_t at, int32_t value) { std::memcpy(out + at, &value, 4); }

// The handle is cleared even when there is no device, so a later Apply creates a new object
// instead of using a stale handle.
template <GpuObjectKind K>
void ReleaseObject(GpuDevice* device, GpuHandle<K>* handle) {
  if (*handle && device != nullptr) device->Release(*handle);
  *handle = {};
}

// Creates the buffer when absent, uploads the bytes; false when there is no buffer.
bool Upload(GpuDevice* device, GpuBuffer* buffer, const void* bytes, uint32_t size) {
  // The first upload fixes the buffer's width and later ones reuse the buffer, so each buffer must
  // always be given the same size.
  if (!*buffer) {
    GpuBufferDesc desc;
    desc.byteWidth = size;
    desc.usage = kGpuUsageDefault;
    desc.bindFlags = kGpuBindConstantBuffer;
    GR_CheckHResult(device->CreateBuffer(desc, nullptr, buffer), "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    if (!*buffer) return false;
  }
  // A null box replaces the whole buffer, so bytes must hold all of it, not just the fields that
  // changed.
  device->UpdateSubresource(*buffer, 0, nullptr, bytes, 0, 0);
  return true;
}

}  // namespace

// Hands out the live mirror for writing and sets no dirty bit; a writer has to mark kSO_Lights
// itself for the change to be uploaded.
GR_LightingMirror& GR_Lights() { return g_lights; }

D3DStateObjects& GR_StateObjects() {
  static D3DStateObjects objects;
  return objects;
}

void GR_D3D_MarkDirty(uint32_t bits) { GR_StateObjects().dirty |= bits; }
uint32_t GR_D3D_DirtyFlags() { return GR_StateObjects().dirty; }
// A reference to the live shadow, not a snapshot: later state calls show through it.
const D3DStateShadow& GR_D3D_Shadow() { return Shadow().shadow; }
bool GR_D3D_LightingEnabledMirror() { return Shadow().mirrors.lightingEnable != 0; }

// Values are stored raw and translated only when a descriptor is built. There is no comparison
// with the old value, so writing the same value again still causes a rebuild.
void GR_D3D_SetRenderState(int32_t index, int32_t value) {
  D3DStateShadow& s = Shadow().shadow;
  Mirrors& m = Shadow().mirrors;
  // Switches are stored as 0 or 1, so any nonzero value means on.
  const uint8_t flag = value != 0 ? 1 : 0;
  uint32_t bits = 0;
  switch (index) {
    case 6:
      s.srcBlend = value;
      bits = kSO_Blend;
      break;
    case 7:
      s.destBlend = value;
      bits = kSO_Blend;
      break;
    case 34:
      s.srcBlendAlpha = value;
      bits = kSO_Blend;
      break;
    case 35:
      s.destBlendAlpha = value;
      bits = kSO_Blend;
      break;
    case 36:
      s.blendOp = value;
      bits = kSO_Blend;
      break;
    case 37:
      s.blendOpAlpha = value;
      bits = kSO_Blend;
      break;
    case 24:
      s.colourWriteMask = value;
      bits = kSO_Blend;
      break;
    case 12:
      s.alphaBlendEnable = flag;
      bits = kSO_Blend;
      break;
    case 1:
      s.depthEnable = m.depthEnable = flag;
      bits = kSO_DepthStencil;
      break;
    case 4:
      s.depthWriteEnable = flag;
      bits = kSO_DepthStencil;
      break;
    case 9:
      s.depthFunc = value;
      bits = kSO_DepthStencil;
      break;
    case 25:
      s.stencilEnable = flag;
      bits = kSO_DepthStencil;
      break;
    case 26:
      s.stencilFail = value;
      bits = kSO_DepthStencil;
      break;
    case 27:
      s.stencilDepthFail = value;
      bits = kSO_DepthStencil;
      break;
    case 28:
      s.stencilPass = value;
      bits = kSO_DepthStencil;
      break;
    case 29:
      s.stencilFunc = value;
      bits = kSO_DepthStencil;
      break;
    // The reference value is not part of the depth-stencil descriptor but is passed when that
    // object is bound, so this bit is what gets a new value to the device.
    case 30:
      s.stencilRef = value;
      bits = kSO_DepthStencil;
      break;
    case 31:
      s.stencilReadMask = value;
      bits = kSO_DepthStencil;
      break;
    case 32:
      s.stencilWriteMask = value;
      bits = kSO_DepthStencil;
      break;
    case 2:
      s.fillMode = value;
      bits = kSO_Rasterizer;
      break;
    case 8:
      s.cullMode = m.cullMode = value;
      bits = kSO_Rasterizer;
      break;
    case 5:
      s.alphaTestEnable = flag;
      bits = kSO_Pixel;
      break;
    case 10:
      s.alphaRef = value;
      bits = kSO_Pixel;
      break;
    case 15:
      s.fogColour = uint32_t(value);
      bits = kSO_Pixel;
      break;
    // Fog is switched in both the pixel and the material buffer; with only one bit set the two
    // shader stages would disagree.
    case 13:
      s.fogEnable = m.fogEnable = flag;
      bits = kSO_Pixel | kSO_Material;
      break;
    case 17:
      s.fogStart = Bits(value);
      bits = kSO_Material;
      break;
    case 18:
      s.fogEnd = Bits(value);
      bits = kSO_Material;
      break;
    case 21:
      s.lightingEnable = m.lightingEnable = flag;
      bits = kSO_Material;
      break;
    default:
      return;  // no device side
  }
  GR_StateObjects().dirty |= bits;
}

// The table is indexed by state first, then stage. The value is kept even when the stage has no
// texture, so it is there when the sampler is next built.
void GR_D3D_SetSamplerState(int32_t stage, int32_t state, int32_t value) {
  if (stage < 0 || stage >= kSO_Stages || state < 0 || state >= kSO_SamplerStateCount) return;
  Shadow().shadow.samplers[state][stage] = value;
  // A stage without a texture samples nothing: its sampler is rebuilt when a
  // texture arrives there (the stage binding marks it).
  if (StageHasTexture(stage)) GR_StateObjects().dirty |= kSO_SamplerBit(stage);
}

// Resets only the fields listed here; the others, such as the stencil and sampler values, stay as
// they are. The direct writes bypass GR_D3D_SetRenderState, so the mirrors and dirty bits are set
// by hand.
void GR_D3D_ResetStateShadow() {
  ShadowState& st = Shadow();
  D3DStateShadow& s = st.shadow;
  s.srcBlend = 2;
  s.srcBlendAlpha = 2;
  s.destBlend = 1;
  s.destBlendAlpha = 1;
  s.cullMode = 0;
  s.fillMode = 3;
  s.alphaBlendEnable = 0;
  s.depthEnable = 1;
  s.lightingEnable = 1;
  st.mirrors.cullMode = 0;
  st.mirrors.depthEnable = 1;
  st.mirrors.lightingEnable = 1;
  GR_StateObjects().dirty |= kSO_AllObjects;
}

// Marks nothing dirty, since the live state does not change.
void GR_D3D_SaveStateShadow() {
  ShadowState& st = Shadow();
  st.saved = st.shadow;
  st.savedMirrors = st.mirrors;
}

// The device objects still match the state being replaced, and no field comparison is made, so
// kSO_AllObjects is marked.
void GR_D3D_RestoreStateShadow() {
  ShadowState& st = Shadow();
  st.shadow = st.saved;
  st.mirrors = st.savedMirrors;
  GR_StateObjects().dirty |= kSO_AllObjects;
}

// The whole chain of tests is the condition of the choice. Values outside the accepted set, such
// as 0, 12 or 16, become 1.
int32_t GR_D3D_MapColourBlend(int32_t value) {
  return (value >= 2 && value <= 11) || value == 14 || value == 15 ? value : 1;
}

// Direct3D refuses colour factors in the alpha slots, so each is folded onto its alpha
// counterpart: 3 becomes 5, 4 becomes 6, 9 becomes 7 and 10 becomes 8.
int32_t GR_D3D_MapAlphaBlend(int32_t value) {
  switch (value) {
    case 2:
      return 2;
    case 3:
    case 5:
      return 5;
    case 4:
    case 6:
      return 6;
    case 7:
    case 9:
      return 7;
    case 8:
    case 10:
      return 8;
    case 11:
    case 14:
    case 15:
      return value;
    default:
      return 1;
  }
}

// The incoming numbering differs from the device's, hence a table and not a range check; 0 and
// unknown values add.
int32_t GR_D3D_MapBlendOp(int32_t value) {
  switch (value) {
    case 1:
      return kGpuBlendOpRevSubtract;
    case 2:
      return kGpuBlendOpSubtract;
    case 3:
      return kGpuBlendOpMin;
    case 4:
      return kGpuBlendOpMax;
    default:
      return kGpuBlendOpAdd;
  }
}

// Out-of-range values, 0 included, fall back to 8, the comparison that always passes in Direct3D.
int32_t GR_D3D_MapComparison(int32_t value) { return value >= 1 && value <= 7 ? value : 8; }
// Out-of-range values fall back to 1, which in Direct3D keeps the stencil value.
int32_t GR_D3D_MapStencilOp(int32_t value) { return value >= 2 && value <= 8 ? value : 1; }

// Depends only on the shadow passed in, with each raw value going through its mapping, so an
// unknown value cannot reach the device.
GpuBlendDesc GR_D3D_BlendDesc(const D3DStateShadow& s) {
  GpuBlendDesc d;
  d.alphaToCoverageEnable = false;
  d.independentBlendEnable = false;
  d.blendEnable = s.alphaBlendEnable != 0;
  d.srcBlend = GpuBlend(GR_D3D_MapColourBlend(s.srcBlend));
  d.destBlend = GpuBlend(GR_D3D_MapColourBlend(s.destBlend));
  d.blendOp = GpuBlendOp(GR_D3D_MapBlendOp(s.blendOp));
  d.srcBlendAlpha = GpuBlend(GR_D3D_MapAlphaBlend(s.srcBlendAlpha));
  d.destBlendAlpha = GpuBlend(GR_D3D_MapAlphaBlend(s.destBlendAlpha));
  d.blendOpAlpha = GpuBlendOp(GR_D3D_MapBlendOp(s.blendOpAlpha));
  // Only the four channel bits are kept: 0x1F becomes 0xF.
  d.renderTargetWriteMask = uint8_t(s.colourWriteMask & 0xF);
  return d;
}

GpuDepthStencilDesc GR_D3D_DepthStencilDesc(const D3DStateShadow& s) {
  GpuDepthStencilDesc d;
  d.depthEnable = s.depthEnable != 0;
  d.depthWriteAll = s.depthWriteEnable != 0;
  d.depthFunc = GpuComparison(GR_D3D_MapComparison(s.depthFunc));
  d.stencilEnable = s.stencilEnable != 0;
  // The masks are cut to eight bits, so -1 gives 0xFF.
  d.stencilReadMask = uint8_t(s.stencilReadMask);
  d.stencilWriteMask = uint8_t(s.stencilWriteMask);
  d.face.failOp = GpuStencilOp(GR_D3D_MapStencilOp(s.stencilFail));
  d.face.depthFailOp = GpuStencilOp(GR_D3D_MapStencilOp(s.stencilDepthFail));
  d.face.passOp = GpuStencilOp(GR_D3D_MapStencilOp(s.stencilPass));
  d.face.func = GpuComparison(GR_D3D_MapComparison(s.stencilFunc));
  return d;
}

GpuRasterizerDesc GR_D3D_RasterizerDesc(const D3DStateShadow& s) {
  GpuRasterizerDesc d;
  d.fillMode = s.fillMode == 1 || s.fillMode == 2 ? kGpuFillWireframe : kGpuFillSolid;
  // Values other than 1 and 2, including the reset value 0, cull nothing.
  d.cullMode = s.cullMode == 1 ? kGpuCullFront : s.cullMode == 2 ? kGpuCullBack : kGpuCullNone;
  d.frontCounterClockwise = false;
  d.depthBias = 0;
  d.depthBiasClamp = 0;
  d.slopeScaledDepthBias = 0;
  d.depthClipEnable = true;
  // Always on, so every draw is clipped to the scissor rectangle set on the device; one must cover
  // the area to be drawn.
  d.scissorEnable = true;
  d.multisampleEnable = false;
  d.antialiasedLineEnable = false;
  return d;
}

// The stage is not checked here and must be below kSO_Stages.
GpuSamplerDesc GR_D3D_SamplerDesc(const D3DStateShadow& s, int32_t stage, GpuFeatureLevel level) {
  auto state = [&](int i) { return s.samplers[i][stage]; };
  GpuSamplerDesc d;
  // Value 2 in state 4 selects anisotropic filtering whatever states 0 and 1 hold.
  if (state(4) == 2) {
    d.filter = kGpuFilterAnisotropic;
  } else {
    // Adds up Direct3D filter bits: 0x4 for linear magnification, 0x10 for linear minification,
    // 0x1 for linear mips. All three at 1 give 0x15, all at 0 give point sampling.
    d.filter = (state(0) == 1 ? 0x4u : 0u) + (state(1) == 1 ? 0x10u : 0u) + (state(4) == 1 ? 0x1u : 0u);
  }
  d.addressU = state(2) != 0 ? kGpuAddressClamp : kGpuAddressWrap;
  d.addressV = state(3) != 0 ? kGpuAddressClamp : kGpuAddressWrap;
  d.addressW = kGpuAddressClamp;
  d.mipLodBias = Bits(state(7));
  d.maxAnisotropy = uint32_t(state(8));
  d.comparisonFunc = kGpuCompareNever;
  for (float& c : d.borderColor) c = 0.0f;
  d.minLod = Bits(state(5));
  // Direct3D requires an unlimited maximum level on the 9_x feature levels, so state 6 is ignored
  // there.
  d.maxLod = level <= kGpuLevel9_3 ? FLT_MAX : Bits(state(6));
  return d;
}

// Writes three 64-byte matrices at 0, 64 and 128. The last is multiplied afresh from world-view
// and projection, so world-view must already be current.
void GR_D3D_FillMatrixBuffer(uint8_t out[kSO_MatrixBufferBytes]) {
  const CurrentMatrices& m = GR_CurrentMatrices();
  float wvp[16];
  Matrix_Multiply(wvp, m.m[kMatrix_WorldView], m.m[kMatrix_Projection]);
  std::memcpy(out, m.m[kMatrix_World], 64);
  std::memcpy(out + 64, m.m[kMatrix_WorldView], 64);
  std::memcpy(out + 128, wvp, 64);
}

void GR_D3D_FillMaterialBuffer(uint8_t out[kSO_MaterialBufferBytes]) {
  const D3DStateShadow& s = Shadow().shadow;
  const float range = s.fogEnd - s.fogStart;
  PutInt(out, 0, s.lightingEnable != 0 ? 1 : 0);
  PutInt(out, 4, s.fogEnable != 0 ? 1 : 0);
  Put(out, 8, s.fogStart);
  // Stores the reciprocal of the fog range: start 10 and end 60 give 0.02. An empty or reversed
  // range gives 1 and avoids dividing by zero.
  Put(out, 12, range > 0.0f ? 1.0f / range : 1.0f);
}

// Layout: 16 bytes of ambient, then two tables of eight 32-byte entries, at 16 and at 272.
void GR_D3D_FillLightBuffer(uint8_t out[kSO_LightBufferBytes]) {
  static constexpr float kUnused[8] = {0, 1, 0, 1, 0, 0, 0, 0};
  std::memcpy(out, g_lights.ambient, 16);
  // Both tables are first filled with an entry whose colour is zero, so a disabled slot, or a slot
  // of the other kind, never carries leftover bytes.
  for (int i = 0; i < 8; ++i) {
    std::memcpy(out + 16 + i * 32, kUnused, 32);
    std::memcpy(out + 16 + 256 + i * 32, kUnused, 32);
  }
  for (int i = 0; i < 8; ++i) {
    const GR_LightMirrorSlot& l = g_lights.slots[i];
    if (l.enabled == 0) continue;
    const float entry[8] = {l.posdir[0],  l.posdir[1],  l.posdir[2],  l.range,
                            l.diffuse[0], l.diffuse[1], l.diffuse[2], l.diffuse[3]};
    // A light keeps its slot number in whichever table its kind selects: slot 3 of kind 1 goes to
    // 16 + 256 + 96 = 368, and entry 3 of the first table stays unused.
    std::memcpy(out + 16 + (l.kind == 1 ? 256 : 0) + i * 32, entry, 32);
  }
}

void GR_D3D_FillPixelBuffer(uint8_t out[kSO_PixelBufferBytes]) {
  const D3DStateShadow& s = Shadow().shadow;
  // Clears bytes that no field below writes, so no stack contents are uploaded.
  std::memset(out, 0, kSO_PixelBufferBytes);
  PutInt(out, 0, s.fogEnable != 0 ? 1 : 0);
  constexpr float kByte = 1.0f / 255.0f;
  // The lowest byte comes first: 0x0080FF gives 1.0, about 0.502 and 0.
  Put(out, 4, float(s.fogColour & 0xFF) * kByte);
  Put(out, 8, float((s.fogColour >> 8) & 0xFF) * kByte);
  Put(out, 12, float((s.fogColour >> 16) & 0xFF) * kByte);
  PutInt(out, 16, s.alphaTestEnable != 0 ? 1 : 0);
  Put(out, 20, float(s.alphaRef) / 255.0f);
}

// Brings the device up to date before a draw. builtIn says whether the built-in constant buffers
// are wanted; the state objects and samplers are handled either way.
void D3DStateObjects::Apply(bool builtIn) {
  if (dirty == 0) return;
  GpuDevice* device = GR_Device();
  // Returns with the dirty bits intact, so the work is done once a device exists.
  if (device == nullptr) return;
  const D3DStateShadow& s = Shadow().shadow;
  // Slots are fixed: vertex 0 matrices, 1 material, 2 lights, and pixel 0 for fog and alpha test.
  // They must match the built-in shaders.
  if (builtIn) {
    if ((dirty & kSO_Matrices) != 0) {
      uint8_t bytes[kSO_MatrixBufferBytes];
      GR_D3D_FillMatrixBuffer(bytes);
      if (Upload(device, &matrixBuffer, bytes, sizeof bytes)) {
        device->VSSetConstantBuffers(0, 1, &matrixBuffer);
        ++stats.matrixUploads;
      }
    }
    if ((dirty & kSO_Material) != 0) {
      uint8_t bytes[kSO_MaterialBufferBytes];
      GR_D3D_FillMaterialBuffer(bytes);
      if (Upload(device, &materialBuffer, bytes, sizeof bytes)) {
        device->VSSetConstantBuffers(1, 1, &materialBuffer);
        ++stats.materialUploads;
      }
    }
    if ((dirty & kSO_Lights) != 0) {
      uint8_t bytes[kSO_LightBufferBytes];
      GR_D3D_FillLightBuffer(bytes);
      if (Upload(device, &lightBuffer, bytes, sizeof bytes)) {
        device->VSSetConstantBuffers(2, 1, &lightBuffer);
        ++stats.lightUploads;
      }
    }
    if ((dirty & kSO_Pixel) != 0) {
      uint8_t bytes[kSO_PixelBufferBytes];
      GR_D3D_FillPixelBuffer(bytes);
      if (Upload(device, &pixelBuffer, bytes, sizeof bytes)) {
        device->PSSetConstantBuffers(0, 1, &pixelBuffer);
        ++stats.pixelUploads;
      }
    }
  }
  if ((dirty & kSO_Blend) != 0) {
    // The old object goes first because creation writes into the same handle and would otherwise
    // lose it.
    ReleaseObject(device, &blend);
    GR_CheckHResult(device->CreateBlendState(GR_D3D_BlendDesc(s), &blend), "GR_D3D_Device->CreateBlendState", __FILE__,
                    __LINE__);
    if (blend) {
      const float factor[4] = {0, 0, 0, 0};
      device->OMSetBlendState(blend, factor, 0xFFFFFFFFu);
    }
    ++stats.blendBuilds;
  }
  if ((dirty & kSO_DepthStencil) != 0) {
    ReleaseObject(device, &depthStencil);
    GR_CheckHResult(device->CreateDepthStencilState(GR_D3D_DepthStencilDesc(s), &depthStencil),
                    "GR_D3D_Device->CreateDepthStencilState", __FILE__, __LINE__);
    if (depthStencil) device->OMSetDepthStencilState(depthStencil, uint32_t(s.stencilRef));
    ++stats.depthStencilBuilds;
  }
  if ((dirty & kSO_Rasterizer) != 0) {
    ReleaseObject(device, &rasterizer);
    GR_CheckHResult(device->CreateRasterizerState(GR_D3D_RasterizerDesc(s), &rasterizer),
                    "GR_D3D_Device->CreateRasterizerState", __FILE__, __LINE__);
    if (rasterizer) device->RSSetState(rasterizer);
    ++stats.rasterizerBuilds;
  }
  if ((dirty & kSO_Samplers) != 0) {
    const int32_t count = ApplySamplers();
    // Binds from slot 0 up to the highest rebuilt stage, so unchanged samplers in between are
    // bound again: stages 0 and 3 rebuilt means four slots set.
    if (count > 0) device->PSSetSamplers(0, uint32_t(count), samplers);
  }
  // A draw without the built-in buffers keeps their bits, so changes made meanwhile are uploaded
  // at the next built-in draw.
  dirty &= builtIn ? kSO_Samplers : (kSO_Matrices | kSO_Pixel | kSO_Material | kSO_Lights);
}

// Rebuilds the marked stages, clearing each bit as it goes, and returns the highest rebuilt stage
// plus one, not how many were rebuilt; 0 means nothing to bind.
int32_t D3DStateObjects::ApplySamplers() {
  GpuDevice* device = GR_Device();
  if (device == nullptr) return 0;
  const D3DStateShadow& s = Shadow().shadow;
  const GpuFeatureLevel level = GR_Display().featureLevel;
  int32_t highest = 0;
  for (int32_t stage = 0; stage < kSO_Stages; ++stage) {
    if ((dirty & kSO_SamplerBit(stage)) == 0) continue;
    ReleaseObject(device, &samplers[stage]);
    GR_CheckHResult(device->CreateSamplerState(GR_D3D_SamplerDesc(s, stage, level), &samplers[stage]), "", "", 0);
    dirty &= ~kSO_SamplerBit(stage);
    highest = stage + 1;
    ++stats.samplerBuilds;
  }
  return highest;
}

// Leaves the shadow and the dirty bits alone. Since Apply creates objects only for set bits, the
// caller must mark them again before the next draw.
void D3DStateObjects::Release() {
  GpuDevice* device = GR_Device();
  ReleaseObject(device, &blend);
  ReleaseObject(device, &rasterizer);
  ReleaseObject(device, &depthStencil);
  for (GpuSamplerState& sampler : samplers) ReleaseObject(device, &sampler);
  ReleaseObject(device, &matrixBuffer);
  ReleaseObject(device, &lightBuffer);
  ReleaseObject(device, &pixelBuffer);
  ReleaseObject(device, &materialBuffer);
}

void GR_D3D_StateResetForTests() {
  // Must come before the assignment below, which overwrites the handles without releasing them.
  GR_StateObjects().Release();
  GR_StateObjects() = D3DStateObjects();
  Shadow() = ShadowState();
  g_lights = GR_LightingMirror();
}
