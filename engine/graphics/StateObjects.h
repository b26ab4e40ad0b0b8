// The device side of the render-state manager: every render and sampler
// state sent by the manager lands in one shadow block, and a dirty word says
// which device state objects and built-in constant buffers it invalidates.
// Just before each draw exactly the invalidated objects are rebuilt and bound
// and the invalidated buffers uploaded. Invariant: a dirty bit stays set until
// its object has been rebuilt for a draw that needs it (the built-in constant
// buffers wait for the next draw with the built-in shaders).
#pragma once

#include <cstdint>

#include "engine/platform/gpu/GpuDevice.h"

// Dirty bits.
constexpr uint32_t kSO_Matrices = 0x1;
constexpr uint32_t kSO_Blend = 0x2;
constexpr uint32_t kSO_DepthStencil = 0x4;
constexpr uint32_t kSO_Rasterizer = 0x8;
constexpr uint32_t kSO_SamplerStage0 = 0x10;  // 0x10 << stage, stages 0-7
constexpr uint32_t kSO_Samplers = 0xFF0;
constexpr uint32_t kSO_Pixel = 0x1000;
constexpr uint32_t kSO_Material = 0x2000;
constexpr uint32_t kSO_Lights = 0x4000;
constexpr uint32_t kSO_AllObjects = 0x3FFE;
constexpr uint32_t kSO_SamplerBit(int32_t stage) { return kSO_SamplerStage0 << stage; }

constexpr int kSO_SamplerStateCount = 9;  // sampler states 0-8 reach the device
constexpr int kSO_Stages = 8;

struct D3DStateShadow {
  int32_t srcBlend;
  int32_t destBlend;
  int32_t srcBlendAlpha;
  int32_t destBlendAlpha;
  int32_t blendOp;
  int32_t blendOpAlpha;
  int32_t colourWriteMask;
  uint8_t alphaBlendEnable;
  uint8_t depthEnable;
  int32_t depthFunc;
  uint8_t depthWriteEnable;
  uint8_t lightingEnable;
  int32_t cullMode;
  int32_t fillMode;
  // Sampler states 0-8 by stage: magnification, minification, mip filter,
  // address U, address V, min LOD, max LOD, mip bias, max anisotropy.
  int32_t samplers[kSO_SamplerStateCount][kSO_Stages];
  uint8_t alphaTestEnable;
  int32_t alphaRef;
  uint8_t fogEnable;
  uint32_t fogColour;
  float fogStart;
  float fogEnd;
  uint8_t stencilEnable;
  int32_t stencilRef;
  int32_t stencilReadMask;
  int32_t stencilWriteMask;
  int32_t stencilFunc;
  int32_t stencilFail;
  int32_t stencilDepthFail;
  int32_t stencilPass;
};

// The light data the lit built-in shader reads. The light setters write it
// and mark kSO_Lights, so the light buffer is filled again at the next
// built-in draw.
struct GR_LightMirrorSlot {
  int32_t kind = 0;  // 0 directional, 1 point
  uint8_t enabled = 0;
  float posdir[3] = {};
  float range = 0;
  float diffuse[4] = {};
};
struct GR_LightingMirror {
  float ambient[4] = {0, 0, 0, 1};
  GR_LightMirrorSlot slots[8];
};
GR_LightingMirror& GR_Lights();

// ---- the two sinks of the render-state manager ---------------------------------------------
void GR_D3D_SetRenderState(int32_t index, int32_t value);
void GR_D3D_SetSamplerState(int32_t stage, int32_t state, int32_t value);

// Device creation: the shadow's own defaults, every object dirty.
void GR_D3D_ResetStateShadow();
// Saves / restores the whole shadow and its mirrors; the restore marks every
// state object dirty.
void GR_D3D_SaveStateShadow();
void GR_D3D_RestoreStateShadow();
const D3DStateShadow& GR_D3D_Shadow();
// The mirrors: depth enable, fog enable, lighting enable (chooses the lit
// pair) and cull mode.
bool GR_D3D_LightingEnabledMirror();

// The dirty word: other modules mark what they invalidate (the texture stages
// mark a sampler when a stage gets a texture; the transforms the matrices).
void GR_D3D_MarkDirty(uint32_t bits);
uint32_t GR_D3D_DirtyFlags();

// ---- value mappings -------------------------------------------------------------------------
int32_t GR_D3D_MapColourBlend(int32_t value);
int32_t GR_D3D_MapAlphaBlend(int32_t value);
int32_t GR_D3D_MapBlendOp(int32_t value);
int32_t GR_D3D_MapComparison(int32_t value);
int32_t GR_D3D_MapStencilOp(int32_t value);

// The descriptions Apply builds from the shadow.
GpuBlendDesc GR_D3D_BlendDesc(const D3DStateShadow& s);
GpuDepthStencilDesc GR_D3D_DepthStencilDesc(const D3DStateShadow& s);
GpuRasterizerDesc GR_D3D_RasterizerDesc(const D3DStateShadow& s);
GpuSamplerDesc GR_D3D_SamplerDesc(const D3DStateShadow& s, int32_t stage, GpuFeatureLevel level);

// The built-in constant buffers, byte for byte.
constexpr uint32_t kSO_MatrixBufferBytes = 192;
constexpr uint32_t kSO_MaterialBufferBytes = 16;
constexpr uint32_t kSO_LightBufferBytes = 528;
constexpr uint32_t kSO_PixelBufferBytes = 32;
void GR_D3D_FillMatrixBuffer(uint8_t out[kSO_MatrixBufferBytes]);
void GR_D3D_FillMaterialBuffer(uint8_t out[kSO_MaterialBufferBytes]);
void GR_D3D_FillLightBuffer(uint8_t out[kSO_LightBufferBytes]);
void GR_D3D_FillPixelBuffer(uint8_t out[kSO_PixelBufferBytes]);

// ---- the state objects ------------------------------------------------------------------------
struct D3DStateObjectsStats {
  int64_t blendBuilds = 0, depthStencilBuilds = 0, rasterizerBuilds = 0, samplerBuilds = 0;
  int64_t matrixUploads = 0, materialUploads = 0, lightUploads = 0, pixelUploads = 0;
};

class D3DStateObjects {
 public:
  // Before every draw; builtIn while the built-in shaders draw.
  void Apply(bool builtIn);
  // Rebuilds the samplers of the dirty stages; returns highest stage + 1.
  int32_t ApplySamplers();
  // Device reset and shutdown: every object and buffer released.
  void Release();

  uint32_t dirty = 0;
  GpuBlendState blend;
  GpuRasterizerState rasterizer;
  GpuDepthStencilState depthStencil;
  GpuSamplerState samplers[kSO_Stages];
  GpuBuffer matrixBuffer;
  GpuBuffer lightBuffer;
  GpuBuffer pixelBuffer;
  GpuBuffer materialBuffer;
  D3DStateObjectsStats stats;
};
D3DStateObjects& GR_StateObjects();

// For tests: release everything and reset the shadow, mirrors and lights.
void GR_D3D_StateResetForTests();
