// The five current matrices, their upload, the render-target clear and the
// screen blit. Both the clear and the blit set device states directly in the
// state shadow between a save and a restore, so the render-state manager's
// view of the pipeline is never touched and everything comes back after.
#include "engine/graphics/Transforms.h"

#include <cstring>

#include "engine/graphics/Display.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"

namespace {

// Keeps the world, view and projection matrices with two products derived from them, and uses them
// for full-viewport drawing. The setters flush the vertex batch before changing a matrix, so
// queued geometry is drawn with the matrices it was queued under, and then refresh the products. A
// clear uses device commands when the viewport covers the whole target and a quad under identity
// matrices otherwise. GR_BlitBegin, GR_BlitDraw and GR_BlitEnd must run in that order, because
// they share one set of saved matrices and one saved device state.
CurrentMatrices MakeIdentities() {
  CurrentMatrices m;
  for (float* matrix : m.m) Matrix_Identity(matrix);
  return m;
}

CurrentMatrices g_matrices = MakeIdentities();

bool ShaderActive() {
  return VertexBuilder_Hooks.activeShader != nullptr && VertexBuilder_Hooks.activeShader() != nullptr;
}

// Derives kinds 3 and 4, hands the five to an active user shader and marks
// the built-in matrix buffer.
void Recompute(bool worldView) {
  CurrentMatrices& c = g_matrices;
  // World-view has to be current before the next line multiplies it by the projection. A change to
  // the projection alone can skip this product.
  if (worldView) Matrix_Multiply(c.m[kMatrix_WorldView], c.m[kMatrix_World], c.m[kMatrix_View]);
  Matrix_Multiply(c.m[kMatrix_WorldViewProjection], c.m[kMatrix_WorldView], c.m[kMatrix_Projection]);
  if (ShaderActive() && VertexBuilder_Hooks.setShaderMatrices != nullptr) {
    // The shader receives one pointer to all five matrices in a row, 80 floats, so their order in
    // the array is part of the hook's contract.
    VertexBuilder_Hooks.setShaderMatrices(&c.m[0][0], 5);
  }
  GR_D3D_MarkDirty(kSO_Matrices);
}

void SetRenderState(int32_t index, int32_t value) { GR_D3D_SetRenderState(index, value); }

struct SavedMatrices {
  float world[16], view[16], projection[16];
};

void SaveAndIdentity(SavedMatrices* saved) {
  // Only the three source matrices are saved, as setting them again rebuilds the derived two.
  std::memcpy(saved->world, g_matrices.m[kMatrix_World], 64);
  std::memcpy(saved->view, g_matrices.m[kMatrix_View], 64);
  std::memcpy(saved->projection, g_matrices.m[kMatrix_Projection], 64);
  float identity[16];
  Matrix_Identity(identity);
  // The first call flushes vertices still queued under the old matrices. With all three at
  // identity, vertex positions from -1 to 1 span the viewport.
  GR_SetMatrix(kMatrix_World, identity);
  GR_SetMatrix(kMatrix_View, identity);
  GR_SetMatrix(kMatrix_Projection, identity);
}

void RestoreMatrices(const SavedMatrices& saved) {
  GR_SetMatrix(kMatrix_World, saved.world);
  GR_SetMatrix(kMatrix_View, saved.view);
  GR_SetMatrix(kMatrix_Projection, saved.projection);
}

// Holds the matrices from GR_BlitBegin until GR_BlitEnd. There is only one, so a second begin
// before the end would overwrite it.
SavedMatrices g_blitSaved;

void ClearQuad(uint32_t colour, float depth) {
  auto* v = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(kPrim_TriangleStrip, nullptr, kVF_PositionColour, 4));
  if (v != nullptr) {
    v[0] = {-1, -1, depth, colour};
    v[1] = {-1, 1, depth, colour};
    v[2] = {1, -1, depth, colour};
    v[3] = {1, 1, depth, colour};
  }
  // Flushed at once because GR_ClearTargets may bind another target straight after, and a quad
  // still queued would land there.
  VertexBuilder_Flush();
}

}  // namespace

const CurrentMatrices& GR_CurrentMatrices() { return g_matrices; }

void GR_GetMatrix(int32_t kind, float out[16]) {
  if (kind < 0 || kind > 4) return;
  std::memcpy(out, g_matrices.m[kind], 64);
}

void GR_SetMatrix(int32_t kind, const float matrix[16]) {
  // Without a device the call is ignored entirely: the matrix is not even stored.
  if (kind < 0 || kind > 4 || GR_Device() == nullptr) return;
  VertexBuilder_Flush();
  std::memcpy(g_matrices.m[kind], matrix, 64);
  Recompute(true);
  // The world matrix does not shape the view frustum, so changing it leaves the frustum valid.
  if (kind == kMatrix_View || kind == kMatrix_Projection) GR_MarkFrustumStale();
}

// Null leaves that matrix as it is. Changing several here costs one flush and one recomputation
// instead of one for each matrix.
void GR_SetMatrices(const float* world, const float* view, const float* projection) {
  if (GR_Device() == nullptr) return;
  VertexBuilder_Flush();
  if (view != nullptr) std::memcpy(g_matrices.m[kMatrix_View], view, 64);
  if (projection != nullptr) std::memcpy(g_matrices.m[kMatrix_Projection], projection, 64);
  if (world != nullptr) std::memcpy(g_matrices.m[kMatrix_World], world, 64);
  if (view != nullptr || projection != nullptr) GR_MarkFrustumStale();
  Recompute(world != nullptr || view != nullptr);
}

void GR_ClearTargets(uint32_t colour, float depth, int32_t stencil, uint32_t flags) {
  GpuDevice* device = GR_Device();
  if (device == nullptr || flags == 0) return;
  GR_TargetSet targets;
  const bool surfaces = VertexBuilder_Hooks.currentTargets != nullptr && VertexBuilder_Hooks.currentTargets(&targets) &&
                        targets.colourCount > 0;
  if (!surfaces) {
    const GR_DisplayModule& display = GR_Display();
    // The hook may have filled in part of the set before it was rejected, so the back buffer
    // starts from a fresh one.
    targets = GR_TargetSet();
    if (display.backBufferView) {
      targets.colourCount = 1;
      targets.colourViews[0] = display.backBufferView;
    }
    targets.width = display.swapWidth;
    targets.height = display.swapHeight;
  }
  int32_t x = 0, y = 0, width = 0, height = 0;
  GR_GetViewport(&x, &y, &width, &height);
  // Device clears ignore the viewport and fill the whole view, so they serve only when the
  // viewport covers all of the target. Any smaller viewport takes the quad path below.
  if (x == 0 && y == 0 && width == targets.width && height == targets.height) {
    GR_D3D_SaveStateShadow();
    SetRenderState(24, 15);
    if ((flags & kClear_Colour) != 0) {
      // The lowest byte is red and the highest alpha: 0xFF0000FF becomes 1, 0, 0, 1.
      const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                             float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
      for (int32_t i = 0; i < targets.colourCount; ++i) device->ClearRenderTargetView(targets.colourViews[i], rgba);
    }
    if ((flags & (kClear_Depth | kClear_Stencil)) != 0 && targets.depthView) {
      const uint32_t which =
          ((flags & kClear_Depth) != 0 ? kGpuClearDepth : 0u) | ((flags & kClear_Stencil) != 0 ? kGpuClearStencil : 0u);
      device->ClearDepthStencilView(targets.depthView, which, depth, uint8_t(stencil & 0xFF));
    }
    GR_D3D_RestoreStateShadow();
    return;
  }
  SavedMatrices saved;
  // Comes before the state changes, because it flushes pending vertices and those must be drawn
  // with the states they were queued under.
  SaveAndIdentity(&saved);
  GR_D3D_SaveStateShadow();
  SetRenderState(8, 0);
  SetRenderState(5, 0);
  SetRenderState(12, 0);
  // The same quad is drawn whatever the flags say; the states set from here on decide which of
  // colour, depth and stencil it changes.
  SetRenderState(24, (flags & kClear_Colour) != 0 ? 15 : 0);
  if ((flags & kClear_Depth) != 0) {
    SetRenderState(1, 1);
    SetRenderState(9, 8);
    SetRenderState(4, 1);
  } else {
    SetRenderState(1, 0);
  }
  if ((flags & kClear_Stencil) != 0) {
    SetRenderState(25, 1);
    SetRenderState(29, 8);
    SetRenderState(31, int32_t(0xFFFFFFFF));
    SetRenderState(32, int32_t(0xFFFFFFFF));
    SetRenderState(28, 3);
    SetRenderState(30, stencil);
  } else {
    SetRenderState(25, 0);
  }
  const bool several = surfaces && targets.colourCount > 1;
  if (several && VertexBuilder_Hooks.pushRenderTargets != nullptr) VertexBuilder_Hooks.pushRenderTargets();
  void* shader = VertexBuilder_Hooks.activeShader != nullptr ? VertexBuilder_Hooks.activeShader() : nullptr;
  // The user shader is taken off so that it does not process the clear quad; the same pointer is
  // applied again as the last step.
  if (shader != nullptr && VertexBuilder_Hooks.applyShader != nullptr) VertexBuilder_Hooks.applyShader(nullptr);
  const int32_t quads = surfaces ? targets.colourCount : 1;
  for (int32_t i = 0; i < quads; ++i) {
    // With several colour targets, each is bound to slot 0 in turn and gets its own quad; the push
    // and pop around the loop bring back the caller's set.
    if (several && VertexBuilder_Hooks.setRenderTarget != nullptr) {
      VertexBuilder_Hooks.setRenderTarget(0, targets.colour[i], targets.colour[i]);
    }
    ClearQuad(colour, depth);
  }
  if (several && VertexBuilder_Hooks.popRenderTargets != nullptr) VertexBuilder_Hooks.popRenderTargets();
  RestoreMatrices(saved);
  GR_D3D_RestoreStateShadow();
  if (shader != nullptr && VertexBuilder_Hooks.applyShader != nullptr) VertexBuilder_Hooks.applyShader(shader);
}

void GR_BlitBegin() {
  if (VertexBuilder_Hooks.pushRenderTargets != nullptr) VertexBuilder_Hooks.pushRenderTargets();
  if (VertexBuilder_Hooks.setRenderTarget != nullptr) {
    for (int32_t slot = 0; slot < 4; ++slot) VertexBuilder_Hooks.setRenderTarget(slot, nullptr, nullptr);
  }
  SaveAndIdentity(&g_blitSaved);
  // Set before the save, so the restore in GR_BlitEnd does not undo it; that is why GR_BlitEnd
  // sets this state to 1 itself, after restoring.
  SetRenderState(12, 0);
  GR_D3D_SaveStateShadow();
  SetRenderState(24, 15);
  SetRenderState(5, 0);
  SetRenderState(8, 0);
  SetRenderState(1, 0);
}

void GR_BlitDraw() {
  GPUTexture* screen = VertexBuilder_Hooks.screenTexture != nullptr ? VertexBuilder_Hooks.screenTexture() : nullptr;
  auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleStrip, screen, kVF_TextureColourPosition, 4));
  if (v == nullptr) return;
  // Each vertex is texture coordinate, colour, position. Texture rows run downwards while y runs
  // upwards, so the bottom left corner (-1, -1) takes (0, 1).
  v[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
  v[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
  v[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
  v[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
}

void GR_BlitEnd() {
  // GR_BlitDraw only queues its quad. The first matrix set here flushes it while the identity
  // matrices and blit states still hold, so this must come before the state restore and the target
  // pop.
  RestoreMatrices(g_blitSaved);
  GR_D3D_RestoreStateShadow();
  SetRenderState(12, 1);
  if (VertexBuilder_Hooks.popRenderTargets != nullptr) VertexBuilder_Hooks.popRenderTargets();
}

// Replaces only the stored matrices: nothing is flushed or marked dirty, and no shader is told.
void GR_TransformsResetForTests() { g_matrices = MakeIdentities(); }
