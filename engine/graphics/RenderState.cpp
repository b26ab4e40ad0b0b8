// The render-state table. Writes compare against the current value and then
// against the sent value, so the dirty masks always equal "current differs
// from sent" for every state; only ApplyChangedStates moves current into sent.
#include "engine/graphics/RenderState.h"

#include <bit>
#include <cstring>

#include "engine/graphics/GraphicsHooks.h"
#include "engine/platform/Console.h"

namespace {

// Holds the engine's pipeline settings in memory and passes them to the device through GR_Hooks.
// The setters change only the current values and the dirty masks; nothing reaches the device until
// ApplyChangedStates walks the set bits. PushStates copies the current values, and PopStates
// replays them through the same setters, so a restore marks only what differs. Textures have no
// dirty bit: the table records the pointer, and a pop hands it to the texture hook. Float states
// travel as their bit patterns in int32 values. The free functions at the end write to the one
// shared manager.
constexpr int32_t FloatBits(float f) { return std::bit_cast<int32_t>(f); }

// clang-format off
constexpr int32_t kRenderDefaults[kGR_RenderStateCount] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4,                                  //  0 -  9
    0, 5, 1, 0, 0, 0, 1, FloatBits(0.0f), FloatBits(1.0f), 0,      // 10 - 19
    0, 0, 0, 3, 15, 0, 1, 1, 1, 8,                                 // 20 - 29
    0, -1, -1, 0, 5, 6, 0, 0};                                     // 30 - 37
// clang-format on

constexpr int32_t kSamplerDefaults[kGR_SamplerStateCount] = {
    1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f), FloatBits(0.0f), 16, 2};

void Console(const char* text) { Platform_ConsoleWrite(PlatformConsole::Debug, text); }

// The bit must lie in 0 to 63, since a larger shift is undefined; sampler indices are split into
// word and bit by the caller.
void SetBit(uint64_t* word, int bit, bool on) {
  const uint64_t mask = uint64_t{1} << bit;
  *word = on ? (*word | mask) : (*word & ~mask);
}

}  // namespace

// The member initialisers have zeroed the arrays by now, so the states that SetDefaults keeps
// start at 0.
RenderStateManager::RenderStateManager() { SetDefaults(); }

// Built at the first call, so code that runs during static initialisation can already use it.
RenderStateManager& GR_RenderStates() {
  static RenderStateManager manager;
  return manager;
}

// Has to follow each change of a mask. Sampler changes are folded into bit 0, which render state 0
// also uses, so the result only tells zero from non-zero.
void RenderStateManager::UpdateAnyDirty() {
  m_anyDirty = m_renderDirty | ((m_samplerDirty[0] | m_samplerDirty[1]) != 0 ? 1u : 0u);
}

void RenderStateManager::SetRenderState(int32_t index, int32_t value) {
  // Indices come from the engine's own tables; a bad one is a caller fault
  // that must not write outside the arrays.
  if (index < 0 || index >= kGR_RenderStateCount) return;
  // Leaves the dirty bit alone: after SetDefaults, writing the value already held keeps the state
  // pending.
  if (m_render[index] == value) return;
  m_render[index] = value;
  // With 1 sent, writing 0 sets the bit and writing 1 again clears it, so nothing is sent.
  SetBit(&m_renderDirty, index, value != m_sentRender[index]);
  UpdateAnyDirty();
}

int32_t RenderStateManager::GetRenderState(int32_t index) const {
  return index >= 0 && index < kGR_RenderStateCount ? m_render[index] : 0;
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t state, int32_t value) {
  if (stage < 0 || stage >= kGR_SamplerStageCount || state < 0 || state >= kGR_SamplerStateCount) return;
  if (m_sampler[stage][state] == value) return;
  m_sampler[stage][state] = value;
  // The 80 sampler bits span two words: stage 7, state 3 is bit 73, which is word 1, bit 9.
  const int bit = stage * kGR_SamplerStateCount + state;
  SetBit(&m_samplerDirty[bit >> 6], bit & 63, value != m_sentSampler[stage][state]);
  UpdateAnyDirty();
}

int32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t state) const {
  if (stage < 0 || stage >= kGR_SamplerStageCount || state < 0 || state >= kGR_SamplerStateCount) return 0;
  return m_sampler[stage][state];
}

// Lags behind GetSamplerState until ApplyChangedStates runs. GR_BindTextureStage reads the mip
// setting from here.
int32_t RenderStateManager::GetAppliedSamplerState(int32_t stage, int32_t state) const {
  if (stage < 0 || stage >= kGR_SamplerStageCount || state < 0 || state >= kGR_SamplerStateCount) return 0;
  return m_sentSampler[stage][state];
}

// Only records the pointer; GR_SetTexture does the binding as well.
void RenderStateManager::SetTexture(int32_t stage, void* texture) {
  if (stage < 0 || stage >= kGR_SamplerStageCount) return;
  m_textures[stage] = texture;
}

void* RenderStateManager::GetTexture(int32_t stage) const {
  return stage >= 0 && stage < kGR_SamplerStageCount ? m_textures[stage] : nullptr;
}

// Compares pointers without following them, and clears saved entries too, so a later PopStates
// cannot bring back a texture that is gone.
void RenderStateManager::ForgetTexture(const void* texture) {
  if (texture == nullptr) return;
  for (void*& slot : m_textures)
    if (slot == texture) slot = nullptr;
  // The spare slot too: an overflowing push may have left the texture there.
  for (Entry& entry : m_stack)
    for (void*& slot : entry.textures)
      if (slot == texture) slot = nullptr;
}

void RenderStateManager::ApplyChangedStates() {
  if (m_renderDirty != 0) {
    // Only the set bits are visited: a draw usually changes a few states.
    uint64_t bits = m_renderDirty & ((uint64_t{1} << kGR_RenderStateCount) - 1);
    while (bits != 0) {
      const int i = std::countr_zero(bits);
      // Clears the lowest set bit: 10100 in binary gives state 2, then 10000 gives state 4.
      bits &= bits - 1;
      if (GR_Hooks.setRenderState) GR_Hooks.setRenderState(i, m_render[i]);
      // Counted as sent even when no hook is installed; ApplyDirtyStates is the way to send it
      // again.
      m_sentRender[i] = m_render[i];
    }
    m_renderDirty = 0;
  }
  if ((m_samplerDirty[0] | m_samplerDirty[1]) != 0) {
    constexpr int kBits = kGR_SamplerStageCount * kGR_SamplerStateCount;
    for (int word = 0; word < 2; ++word) {
      uint64_t bits = m_samplerDirty[word];
      // Keeps the low 16 bits, 80 - 64. The full masks set elsewhere also cover bit 80 and up,
      // which would index a ninth stage.
      if (word == 1) bits &= (uint64_t{1} << (kBits - 64)) - 1;
      while (bits != 0) {
        const int j = word * 64 + std::countr_zero(bits);
        bits &= bits - 1;
        const int stage = j / kGR_SamplerStateCount, state = j % kGR_SamplerStateCount;
        if (GR_Hooks.setSamplerState) GR_Hooks.setSamplerState(stage, state, m_sampler[stage][state]);
        m_sentSampler[stage][state] = m_sampler[stage][state];
      }
    }
    m_samplerDirty[0] = m_samplerDirty[1] = 0;
  }
  m_anyDirty = 0;
}

// Sends the whole table whatever was sent before, for use when the device's state can no longer be
// assumed to match.
void RenderStateManager::ApplyDirtyStates() {
  m_renderDirty = ~uint64_t{0};
  m_samplerDirty[0] = m_samplerDirty[1] = ~uint64_t{0};
  UpdateAnyDirty();
  ApplyChangedStates();
}

void RenderStateManager::SetDefaults() {
  // Current and sent values end up equal here, so only the full masks make a directly following
  // ApplyChangedStates send the defaults.
  m_renderDirty = ~uint64_t{0};
  m_samplerDirty[0] = m_samplerDirty[1] = ~uint64_t{0};
  for (int i = 0; i < kGR_RenderStateCount; ++i) {
    // State 0 and the two blend equations survive: they are set outside the
    // tables the defaults describe.
    const bool kept = i == 0 || i == kRS_BlendEquation || i == kRS_BlendEquationAlpha;
    const int32_t value = kept ? m_render[i] : kRenderDefaults[i];
    m_render[i] = value;
    m_sentRender[i] = value;
  }
  for (int stage = 0; stage < kGR_SamplerStageCount; ++stage) {
    std::memcpy(m_sampler[stage], kSamplerDefaults, sizeof kSamplerDefaults);
    std::memcpy(m_sentSampler[stage], kSamplerDefaults, sizeof kSamplerDefaults);
  }
  // Clears the record alone, with no hook call. The snapshot stack is left as it is.
  for (void*& slot : m_textures) slot = nullptr;
  UpdateAnyDirty();
}

void RenderStateManager::PushStates() {
  // A full stack has a count of 31, which indexes the spare slot, so this stays inside the 32
  // entries.
  Entry& entry = m_stack[m_stackCount];
  std::memcpy(entry.renderStates, m_render, sizeof m_render);
  std::memcpy(entry.samplerStates, m_sampler, sizeof m_sampler);
  std::memcpy(entry.textures, m_textures, sizeof m_textures);
  if (m_stackCount < kGR_StateStackDepth) {
    ++m_stackCount;
  } else {
    Console("GPU state stack has run out of space\n");
  }
}

void RenderStateManager::PopStates(bool restoreTextures) {
  if (m_stackCount < 1) {
    Console("Attempting to drop below bottom of GPU state stack\n");
  } else {
    --m_stackCount;
  }
  const Entry& entry = m_stack[m_stackCount];
  // Going through the setters keeps the masks right and marks only states whose restored value
  // differs from the sent one.
  for (int i = 0; i < kGR_RenderStateCount; ++i) SetRenderState(i, entry.renderStates[i]);
  for (int stage = 0; stage < kGR_SamplerStageCount; ++stage)
    for (int state = 0; state < kGR_SamplerStateCount; ++state)
      SetSamplerState(stage, state, entry.samplerStates[stage][state]);
  if (restoreTextures) {
    // Vertices already batched must be drawn with the textures they were queued under.
    if (GR_Hooks.flushBatch) GR_Hooks.flushBatch();
    for (int stage = 0; stage < kGR_SamplerStageCount; ++stage) {
      if (GR_Hooks.setTexture) {
        // The hook that GR_Textures_InstallHooks sets records the texture in this table itself, so
        // both branches leave the same record.
        GR_Hooks.setTexture(stage, entry.textures[stage]);
      } else {
        SetTexture(stage, entry.textures[stage]);
      }
    }
  }
}

int32_t RenderStateManager::PeekPrevState(int32_t index) const {
  if (m_stackCount < 1) {
    Console("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
    return 0;
  }
  if (index < 0 || index >= kGR_RenderStateCount) return 0;
  // The top entry is read and stays on the stack.
  return m_stack[m_stackCount - 1].renderStates[index];
}

// State i lands in out[i - 1], so out[0] is state 1; the caller provides room for 37 values.
int32_t RenderStateManager::WriteStates(int32_t* out) const {
  for (int i = 1; i < kGR_RenderStateCount; ++i) out[i - 1] = m_render[i];
  return kGR_RenderStateCount - 1;
}

// Colour and alpha get the same factors, so kind 1 gives source 5 and destination 2 for both.
// Blend enable and the blend equations are not touched.
void GR_SetBlendMode(int32_t kind) {
  int32_t source = 5, dest = 6;
  switch (kind) {
    case 1:
      dest = 2;
      break;
    case 2:
      dest = 4;
      break;
    case 3:
      source = 1;
      dest = 4;
      break;
    default:
      break;
  }
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(kRS_SrcBlend, source);
  rs.SetRenderState(kRS_SrcBlendAlpha, source);
  rs.SetRenderState(kRS_DestBlend, dest);
  rs.SetRenderState(kRS_DestBlendAlpha, dest);
}

void GR_SetLighting(bool enable) { GR_RenderStates().SetRenderState(kRS_Lighting, enable ? 1 : 0); }

// Leaves the mip filter alone and takes effect at the next ApplyChangedStates.
void GR_SetTextureInterpolation(bool linear) {
  RenderStateManager& rs = GR_RenderStates();
  for (int stage = 0; stage < kGR_SamplerStageCount; ++stage) {
    rs.SetSamplerState(stage, kSS_MagFilter, linear ? 1 : 0);
    rs.SetSamplerState(stage, kSS_MinFilter, linear ? 1 : 0);
  }
}

bool GR_GetInterpolation() { return GR_RenderStates().GetSamplerState(0, kSS_MagFilter) == 1; }
