// The engine's one table of pipeline settings: 38 render states, 10 sampler
// states for each of 8 stages and the texture of each stage. A dirty bit is
// set exactly while a state's current value differs from the value last sent,
// so a state changed and changed back costs nothing at the next draw. The
// snapshot stack holds at most 31 entries plus one spare slot that an
// overflowing push writes and the next push overwrites.
#pragma once

#include <cstdint>

constexpr int kGR_RenderStateCount = 38;
constexpr int kGR_SamplerStageCount = 8;
constexpr int kGR_SamplerStateCount = 10;
constexpr int kGR_StateStackDepth = 31;

// Render state indices the engine names.
enum GR_RenderStateIndex : int32_t {
  kRS_ZTestEnable = 1,
  kRS_FillMode = 2,
  kRS_ZWriteEnable = 4,
  kRS_AlphaTestEnable = 5,
  kRS_SrcBlend = 6,
  kRS_DestBlend = 7,
  kRS_CullMode = 8,
  kRS_ZFunc = 9,
  kRS_AlphaTestRef = 10,
  kRS_AlphaTestFunc = 11,
  kRS_BlendEnable = 12,
  kRS_FogEnable = 13,
  kRS_FogColor = 15,
  kRS_FogStart = 17,
  kRS_FogEnd = 18,
  kRS_Lighting = 21,
  kRS_ColorWriteEnable = 24,
  kRS_StencilEnable = 25,
  kRS_SrcBlendAlpha = 34,
  kRS_DestBlendAlpha = 35,
  kRS_BlendEquation = 36,
  kRS_BlendEquationAlpha = 37,
};

enum GR_SamplerStateIndex : int32_t {
  kSS_MagFilter = 0,
  kSS_MinFilter = 1,
  kSS_AddressU = 2,
  kSS_AddressV = 3,
  kSS_MipFilter = 4,
  kSS_MinMip = 5,
  kSS_MaxMip = 6,
  kSS_MipBias = 7,
  kSS_MaxAniso = 8,
  kSS_MipEnable = 9,
};

class RenderStateManager {
 public:
  RenderStateManager();

  void SetRenderState(int32_t index, int32_t value);
  int32_t GetRenderState(int32_t index) const;
  void SetSamplerState(int32_t stage, int32_t state, int32_t value);
  int32_t GetSamplerState(int32_t stage, int32_t state) const;
  int32_t GetAppliedSamplerState(int32_t stage, int32_t state) const;
  void SetTexture(int32_t stage, void* texture);
  void* GetTexture(int32_t stage) const;
  void ForgetTexture(const void* texture);

  void ApplyChangedStates();
  void ApplyDirtyStates();
  void SetDefaults();

  void PushStates();
  void PopStates(bool restoreTextures);
  int32_t PeekPrevState(int32_t index) const;
  int32_t StackCount() const { return m_stackCount; }
  // Render states 1 to 37 as 37 int32 values; returns 37.
  int32_t WriteStates(int32_t* out) const;

  uint64_t RenderDirty() const { return m_renderDirty; }
  uint64_t SamplerDirty(int word) const { return m_samplerDirty[word & 1]; }
  uint64_t AnyDirty() const { return m_anyDirty; }

 private:
  struct Entry {
    int32_t renderStates[kGR_RenderStateCount];
    int32_t samplerStates[kGR_SamplerStageCount][kGR_SamplerStateCount];
    void* textures[kGR_SamplerStageCount];
  };

  void UpdateAnyDirty();

  uint64_t m_renderDirty = 0;
  uint64_t m_samplerDirty[2] = {};
  int32_t m_sentRender[kGR_RenderStateCount] = {};
  int32_t m_sentSampler[kGR_SamplerStageCount][kGR_SamplerStateCount] = {};
  void* m_textures[kGR_SamplerStageCount] = {};
  int32_t m_render[kGR_RenderStateCount] = {};
  int32_t m_sampler[kGR_SamplerStageCount][kGR_SamplerStateCount] = {};
  uint64_t m_anyDirty = 0;
  Entry m_stack[kGR_StateStackDepth + 1] = {};
  int32_t m_stackCount = 0;
};

// The process's one manager.
RenderStateManager& GR_RenderStates();

// The four blend factors of a blend mode: 0 normal (and any unknown kind),
// 1 add, 2 max, 3 subtract.
void GR_SetBlendMode(int32_t kind);
void GR_SetLighting(bool enable);
// Magnification and minification filter of every stage.
void GR_SetTextureInterpolation(bool linear);
// Whether stage 0 magnifies linearly.
bool GR_GetInterpolation();
