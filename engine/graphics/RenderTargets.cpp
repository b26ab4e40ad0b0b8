// The eight texture stages, the render-target stack and the default textures.
// Invariants: a stage entry is null exactly when the white texture's view is
// what the device has on that stage; a texture that is a colour or depth
// target of the current level above the base is never bound to a stage; the
// stack's current level is 0 .. 8 and each level starts as a copy of the one
// below, so popping restores exactly what was there.
#include <algorithm>
#include <cstring>

#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"

namespace {

// Tracks which textures the device reads from and draws into, in one shared StageState. A caller
// pushes a level, edits it with GR_SetRenderTarget and pops it again; setting and popping both end
// in GR_ApplyRenderTargets, which takes new colour targets off the texture stages and then sends
// the views. Texture changes run through GR_BindTextureStage, which falls back on the white
// texture when there is nothing usable to bind. The white and screen textures are created here and
// have to exist before a frame begins. GR_Textures_InstallHooks connects all this to the
// render-state table and the vertex batcher.
struct TargetLevel {
  GPUTexture* colour[kGR_ColourTargets] = {};
  GPUTexture* depth = nullptr;
};

// Stage and level pointers are borrowed; white and screen are the textures this code creates and
// frees. Entries in levels above the current level are stale.
struct StageState {
  GPUTexture* stages[kGR_TextureStages] = {};
  TargetLevel levels[kGR_TargetLevels];
  int32_t level = 0;
  GPUTexture* white = nullptr;
  GPUTexture* screen = nullptr;
  uint32_t swaps = 0;
};

StageState& S() {
  static StageState state;
  return state;
}

void FlushBatch() {
  if (GR_Hooks.flushBatch) GR_Hooks.flushBatch();
}

// The white texture's view, its objects made current first.
GpuShaderResourceView WhiteView() {
  GPUTexture* white = S().white;
  // Without a white texture the result is an empty view, and the stage is then bound to nothing.
  if (white == nullptr) return {};
  PrepareD3DTexture(white, true, -1, nullptr, 0, 0);
  return white->objects ? white->objects->shaderView : GpuShaderResourceView{};
}

// Needs a device, which the callers check. The swap count includes forced binds and binds of the
// white view.
void BindView(int32_t stage, GpuShaderResourceView view) {
  GR_Device()->PSSetShaderResources(uint32_t(stage), 1, &view);
  ++S().swaps;
}

}  // namespace

// Drops the cached pointer to a default texture that has been freed; stages and target levels are
// not touched.
void GR_Textures_DefaultFreed(const GPUTexture* texture) {
  if (S().white == texture) S().white = nullptr;
  if (S().screen == texture) S().screen = nullptr;
}

GPUTexture* GR_WhiteTexture() { return S().white; }
GPUTexture* GR_ScreenTexture() { return S().screen; }
GPUTexture* GR_StageTexture(int32_t stage) {
  return stage >= 0 && stage < kGR_TextureStages ? S().stages[stage] : nullptr;
}
int32_t GR_RenderTargetLevel() { return S().level; }
GPUTexture* GR_RenderTarget(int32_t level, int32_t slot) {
  if (level < 0 || level >= kGR_TargetLevels || slot < 0 || slot >= kGR_ColourTargets) return nullptr;
  return S().levels[level].colour[slot];
}
GPUTexture* GR_DepthTarget(int32_t level) {
  return level >= 0 && level < kGR_TargetLevels ? S().levels[level].depth : nullptr;
}
uint32_t GR_TextureSwapCount() { return S().swaps; }
void GR_ResetTextureSwapCount() { S().swaps = 0; }

// Lower levels count as well as the current one, because a pop makes them current again. Depth
// textures are not looked at.
bool GR_IsColourTarget(const GPUTexture* texture) {
  if (texture == nullptr) return false;
  // Levels above the current one are left-overs of popped levels, not targets.
  for (int32_t i = 0; i <= S().level; ++i)
    for (const GPUTexture* colour : S().levels[i].colour)
      if (colour == texture) return true;
  return false;
}

// Covers stale levels too. The device keeps its present views until the next
// GR_ApplyRenderTargets.
void GR_ForgetRenderTarget(const GPUTexture* texture) {
  if (texture == nullptr) return;
  for (TargetLevel& level : S().levels) {
    for (GPUTexture*& colour : level.colour)
      if (colour == texture) colour = nullptr;
    if (level.depth == texture) level.depth = nullptr;
  }
}

void GR_SetTexture(int32_t stage, GPUTexture* texture) {
  // Recorded before the bind is tried, so PushStates saves the requested texture even if the bind
  // is refused.
  GR_RenderStates().SetTexture(stage, texture);
  GR_BindTextureStage(stage, texture, false);
}

// Force skips both the no-change test and the target test; GR_ApplyRenderTargets uses it to put
// white on a stage whose texture becomes a target.
void GR_BindTextureStage(int32_t stage, GPUTexture* texture, bool force) {
  StageState& s = S();
  if (stage < 0 || stage >= kGR_TextureStages) return;
  if (!force) {
    // Also catches null on an empty stage, where the white view is already bound.
    if (texture == s.stages[stage]) return;
    // Only pushed levels are tested; a target of the base level passes.
    if (s.level > 0 && texture != nullptr) {
      const TargetLevel& level = s.levels[s.level];
      if (texture == level.depth) {
        Platform_ConsoleWrite(PlatformConsole::Debug,
                              "Trying to set texture that is also bound as depth buffer - bailing...\n");
        return;
      }
      if (std::find(std::begin(level.colour), std::end(level.colour), texture) != std::end(level.colour)) {
        Platform_ConsoleWrite(PlatformConsole::Debug,
                              "Trying to set texture that is also bound as surface - bailing...\n");
        return;
      }
    }
  }
  if (GR_Device() == nullptr) return;
  if (texture == nullptr) {
    s.stages[stage] = nullptr;
    BindView(stage, WhiteView());
    return;
  }
  // A stage going from empty to a texture needs its sampler object rebuilt.
  if (s.stages[stage] == nullptr) GR_D3D_MarkDirty(kSO_SamplerStage0 << stage);
  s.stages[stage] = texture;
  // The mip setting comes from the value last sent, not from one still waiting in the table.
  PrepareD3DTexture(texture, true, GR_RenderStates().GetAppliedSamplerState(stage, kSS_MipEnable), nullptr, 0, 0);
  if (GR_Texture_HasLiveObjects(texture) && texture->objects->shaderView) {
    BindView(stage, texture->objects->shaderView);
  } else {
    // The entry goes back to null so that it agrees with the white view bound next.
    s.stages[stage] = nullptr;
    BindView(stage, WhiteView());
  }
}

// Binds white even on stages already recorded as empty, which brings the device back in line with
// the table.
void GR_ResetTextureStages() {
  if (GR_Device() == nullptr) return;
  for (int32_t stage = 0; stage < kGR_TextureStages; ++stage) {
    S().stages[stage] = nullptr;
    BindView(stage, WhiteView());
  }
}

bool GR_PushRenderTargets() {
  StageState& s = S();
  // On false nothing was pushed, so the caller must not pop.
  if (s.level >= kGR_TargetLevels - 1) return false;
  // The copy has the same targets, so neither a flush nor a device call is needed yet.
  s.levels[s.level + 1] = s.levels[s.level];
  ++s.level;
  return true;
}

bool GR_SetRenderTarget(int32_t slot, GPUTexture* colour, GPUTexture* depth) {
  // Queued vertices belong to the old target and have to be drawn before it changes.
  FlushBatch();
  TargetLevel& level = S().levels[S().level];
  // Slot 0 sets colour and depth together; slots 1 to 3 ignore the depth argument. Null for both
  // in slot 0 leads to the back buffer if no other slot has a view.
  if (slot == 0) {
    level.colour[0] = colour;
    // A colour texture has no depth view: slot 0 without a depth texture runs without a depth buffer.
    level.depth = depth != nullptr ? depth : colour;
  } else if (slot >= 1 && slot <= 3) {
    level.colour[slot] = colour;
  } else {
    return false;
  }
  GR_ApplyRenderTargets();
  return true;
}

bool GR_PopRenderTargets() {
  FlushBatch();
  // At the base level nothing is dropped; the base targets are simply applied again.
  if (S().level > 0) --S().level;
  GR_ApplyRenderTargets();
  return true;
}

void GR_ApplyRenderTargets() {
  GpuDevice* device = GR_Device();
  if (device == nullptr) return;
  StageState& s = S();
  const TargetLevel& level = s.levels[s.level];
  GpuRenderTargetView views[kGR_ColourTargets] = {};
  bool anyView = false;
  for (int32_t i = 0; i < kGR_ColourTargets; ++i) {
    GPUTexture* t = level.colour[i];
    if (t == nullptr) continue;
    PrepareD3DTexture(t, false, -1, nullptr, 0, 0);
    if (t->objects != nullptr) {
      // Marked when the texture becomes a target, because the draws that follow do not pass
      // through here.
      if ((t->objects->flags & kD3DObj_Multisampled) != 0) t->objects->flags |= kD3DObj_NeedsResolve;
      views[i] = t->objects->targetView;
      anyView = anyView || bool(views[i]);
    }
    // Direct3D does not allow a resource to be read and drawn into at once, so the stage is
    // switched to white before the target is set.
    for (int32_t stage = 0; stage < kGR_TextureStages; ++stage)
      if (s.stages[stage] == t) GR_BindTextureStage(stage, nullptr, true);
  }
  GpuDepthStencilView depthView;
  if (GPUTexture* t = level.depth; t != nullptr) {
    PrepareD3DTexture(t, false, -1, nullptr, 0, 0);
    if (t->objects != nullptr) depthView = t->objects->depthView;
  }
  // The back buffer steps in only when depth is missing too, so a target with depth alone stays
  // depth-only.
  if (!anyView && !depthView) views[0] = GR_Display().backBufferView;
  // All slots are sent, empty ones included, so that no view of an earlier level stays bound.
  device->OMSetRenderTargets(kGR_ColourTargets, views, depthView);
}

// Packs the usable targets together: with slots 0 and 2 filled, slot 2 becomes entry 1. Returns
// false when no colour view exists, though the depth view may still be filled in.
bool GR_CurrentTargets(GR_TargetSet* out) {
  *out = GR_TargetSet();
  if (GR_Device() == nullptr) return false;
  const TargetLevel& level = S().levels[S().level];
  for (GPUTexture* t : level.colour) {
    if (t == nullptr) continue;
    PrepareD3DTexture(t, false, -1, nullptr, 0, 0);
    if (t->objects == nullptr || !t->objects->targetView) continue;
    // The first usable target gives the size of the whole set.
    if (out->colourCount == 0) {
      out->width = t->width;
      out->height = t->height;
    }
    out->colour[out->colourCount] = t;
    out->colourViews[out->colourCount++] = t->objects->targetView;
  }
  if (GPUTexture* t = level.depth; t != nullptr) {
    PrepareD3DTexture(t, false, -1, nullptr, 0, 0);
    if (t->objects != nullptr) out->depthView = t->objects->depthView;
  }
  return out->colourCount > 0;
}

void GR_Texture_CreateWhite() {
  const int32_t side = std::min(16, GR_MaxTextureSize());
  uint8_t block[16 * 16 * 4];
  // 16 * 16 * 4 = 1024 bytes of 0xFF, white with full alpha.
  std::memset(block, 0xFF, sizeof block);
  GPUTexture* white = GR_Texture_Create(side, side, 1, 0, kGPUKind_RGBA8);
  Graphics_CopySurface(white, 16, 16, block, sizeof block, kGPUKind_RGBA8);
  S().white = white;
}

void GR_Texture_CreateScreenTexture() {
  const GR_DisplayModule& d = GR_Display();
  // A swap size of 0 becomes 1, so that the texture is not created empty.
  const int32_t width = std::max(d.swapWidth, 1), height = std::max(d.swapHeight, 1);
  GPUTexture* screen = GR_Texture_Create(
      width, height, 0, kGPUTexCreate_RenderTarget | kGPUTexCreate_Depth | kGPUTexCreate_Keep, kGPUKind_RGBA8);
  S().screen = screen;
  SetupD3DTexture(screen, -1, nullptr, 0, 0);
  PrepareD3DTexture(screen, true, -1, nullptr, 0, 0);
}

void GR_Textures_ReleaseDefaults() {
  StageState& s = S();
  // The screen texture may be a target of the base level: forget it there
  // first, and free the white texture last so that unbinding still finds it.
  if (s.screen != nullptr) {
    GPUTexture* screen = s.screen;
    GR_ForgetRenderTarget(screen);
    FreeD3DTexture(screen);
    s.screen = nullptr;
  }
  if (s.white != nullptr) {
    GPUTexture* white = s.white;
    // Cleared before the free, so a call to WhiteView meanwhile gets an empty view and not the
    // texture being freed.
    s.white = nullptr;
    FreeD3DTexture(white);
  }
}

void GR_Textures_CreateDefaults() {
  // The size limit comes first because GR_Texture_CreateWhite reads it; the release comes before
  // the creates because they overwrite the pointers.
  GR_UpdateMaxTextureSize();
  GR_Textures_ReleaseDefaults();
  GR_Texture_CreateWhite();
  GR_Texture_CreateScreenTexture();
}

// Forgetting the old texture leaves its target slots null; the new one becomes a target when
// GR_Textures_BeginFrame or the setScreenTarget hook runs.
void GR_Textures_RecreateScreenTexture() {
  StageState& s = S();
  if (s.screen != nullptr) {
    GPUTexture* screen = s.screen;
    GR_ForgetRenderTarget(screen);
    FreeD3DTexture(screen);
    s.screen = nullptr;
  }
  GR_Texture_CreateScreenTexture();
}

void GR_Textures_BeginFrame() {
  GR_ResetTextureStages();
  // The screen texture serves as both colour and depth of the current level.
  GR_SetRenderTarget(0, S().screen, S().screen);
}

void GR_Textures_ResetForTests() {
  // Has to precede the reset, which would otherwise drop the only pointers to the default
  // textures.
  GR_Textures_ReleaseDefaults();
  S() = StageState();
  GR_ResetMaxTextureSize();
}

void GR_Textures_InstallHooks() {
  // The cast requires that the pointers stored in the render-state table are GPUTexture pointers.
  GR_Hooks.setTexture = [](int32_t stage, void* texture) { GR_SetTexture(stage, static_cast<GPUTexture*>(texture)); };
  GR_Hooks.bindStageTextures = &GR_ResetTextureStages;
  GR_Hooks.setScreenTarget = [] { GR_SetRenderTarget(0, S().screen, S().screen); };
  GR_Hooks.recreateScreenTexture = &GR_Textures_RecreateScreenTexture;
  GR_Hooks.readCurrentTarget = &GR_ReadCurrentTarget;
  VertexBuilder_Hooks.stageHasTexture = [](int32_t stage) { return GR_StageTexture(stage) != nullptr; };
  VertexBuilder_Hooks.screenTexture = &GR_ScreenTexture;
  VertexBuilder_Hooks.pushRenderTargets = &GR_PushRenderTargets;
  VertexBuilder_Hooks.setRenderTarget = &GR_SetRenderTarget;
  VertexBuilder_Hooks.popRenderTargets = &GR_PopRenderTargets;
  VertexBuilder_Hooks.currentTargets = &GR_CurrentTargets;
}
