// The frame-time recorder and the window-pixel drawing bracket. Bars live
// from one overlay frame begin to the next; a bar opened while no frame is
// open first begins one, and beginning a frame discards whatever was
// recorded before it, so a frame's table only ever holds that frame's bars.
#include "engine/debug/DebugTiming.h"

#include <algorithm>

#include "engine/debug/DebugOverlay.h"
#include "engine/graphics/DebugFontPicture.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/run/Window.h"
#include "engine/value/ClockUtil.h"

DebugTimingState DebugOverlay_Timing;

namespace {

GPUTexture* g_debugFontTexture = nullptr;
int32_t g_clientOverrideWidth = -1;
int32_t g_clientOverrideHeight = -1;

// The render states the screen bracket saved; the bracket does not nest.
DebugRenderSaved g_screenSaved;

}  // namespace

void DebugOverlay_TimingBegin(uint32_t colour, const char* label) {
  DebugTimingState& t = DebugOverlay_Timing;
  if (!t.frameOpen) DebugOverlay_BeginFrame();
  if (t.count >= kDebugTimingBars) return;
  DebugTimingBar& bar = t.bars[t.count++];
  bar.start = Timing_Microseconds();
  bar.end = bar.start;
  bar.colour = colour;
  bar.label = label;
  // The stack cannot overflow: it never holds more bars than the table.
  t.open[t.openCount++] = &bar;
}

void DebugOverlay_TimingEnd() {
  DebugTimingState& t = DebugOverlay_Timing;
  if (t.openCount <= 0) return;
  t.open[--t.openCount]->end = Timing_Microseconds();
}

void DebugTiming_FrameRestart() {
  DebugTimingState& t = DebugOverlay_Timing;
  t.openCount = 0;
  t.count = 0;
  t.frameStart = Timing_Microseconds();
  t.frameOpen = true;
}

void DebugTiming_FrameClose() {
  DebugTimingState& t = DebugOverlay_Timing;
  DebugOverlay_TimingEnd();
  // The "Total" bar is the frame's first; a frame whose "Total" could not be
  // recorded keeps the last value.
  if (t.count > 0) {
    const int64_t total = t.bars[0].end - t.bars[0].start;
    t.fpsReal = 1000000.0f / float(std::max<int64_t>(total, 1));
  }
  ++t.renderedFrames;
}

void DebugOverlay_InitScreenText() {
  DebugTimingState& t = DebugOverlay_Timing;
  if (g_debugFontTexture == nullptr) g_debugFontTexture = EmbeddedImage_Load(kDebugFontImage);
  t.barSpan = kDebugTimingBarSpan;
  t.openCount = 0;
  t.frameOpen = false;
  t.lineHeight = kDebugFontHeight + 2;
}

GPUTexture* DebugOverlay_FontTexture() { return g_debugFontTexture; }

void DebugRender_ClientSize(int32_t* width, int32_t* height) {
  if (g_clientOverrideWidth >= 0) {
    *width = g_clientOverrideWidth;
    *height = g_clientOverrideHeight;
    return;
  }
  Window_GetClientSize(width, height);
}

void DebugRender_OverrideClientSize(int32_t width, int32_t height) {
  g_clientOverrideWidth = width;
  g_clientOverrideHeight = height;
}

void DebugRender_SaveStates(DebugRenderSaved* saved) {
  const RenderStateManager& rs = GR_RenderStates();
  saved->zTest = rs.GetRenderState(kRS_ZTestEnable);
  saved->cull = rs.GetRenderState(kRS_CullMode);
  saved->lighting = rs.GetRenderState(kRS_Lighting);
  saved->fog = rs.GetRenderState(kRS_FogEnable);
  GR_GetMatrix(kMatrix_View, saved->view);
  GR_GetMatrix(kMatrix_Projection, saved->projection);
}

void DebugRender_Setup(DebugRenderSaved* saved) {
  if (saved != nullptr) DebugRender_SaveStates(saved);
  int32_t w = 0, h = 0;
  DebugRender_ClientSize(&w, &h);
  float world[16], view[16], projection[16];
  Matrix_Identity(world);
  Matrix_Identity(view);
  // Whole-number halves; the small offsets keep texel centres on pixels.
  const float fw = float(w), fh = float(h);
  view[12] = -float(w / 2) - (w != 0 ? 1.0f / fw : 0.0f);
  view[13] = -float(h / 2) + (h != 0 ? 1.0f / fh : 0.0f);
  view[14] = 16000.0f;
  Matrix_BuildOrthographic(projection, fw, -fh, 1.0f, 32000.0f);
  GR_SetMatrices(world, view, projection);
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(kRS_ZTestEnable, 0);
  rs.SetRenderState(kRS_CullMode, 0);
  rs.SetRenderState(kRS_Lighting, 0);
  rs.SetRenderState(kRS_FogEnable, 0);
  rs.SetRenderState(kRS_BlendEnable, 1);
}

void DebugRender_Restore(const DebugRenderSaved& saved) {
  RenderStateManager& rs = GR_RenderStates();
  rs.SetRenderState(kRS_ZTestEnable, saved.zTest);
  rs.SetRenderState(kRS_CullMode, saved.cull);
  rs.SetRenderState(kRS_Lighting, saved.lighting);
  rs.SetRenderState(kRS_FogEnable, saved.fog);
  rs.SetRenderState(kRS_BlendEnable, 1);
  GR_SetMatrices(nullptr, saved.view, saved.projection);
}

void DebugOverlay_BeginScreenDraw() {
  VertexBuilder_Flush();
  GR_RenderStates().PushStates();
  DebugRender_Setup(&g_screenSaved);
  GR_SetTexture(0, g_debugFontTexture);
}

void DebugOverlay_EndScreenDraw() {
  VertexBuilder_Flush();
  GR_SetTexture(0, nullptr);
  DebugRender_Restore(g_screenSaved);
  VertexBuilder_Flush();
  GR_RenderStates().PopStates(false);
}

void DebugTiming_ResetForTests() {
  DebugTimingState& t = DebugOverlay_Timing;
  t.count = 0;
  t.openCount = 0;
  t.frameOpen = false;
  t.frameStart = 0;
  t.fpsReal = 0.0f;
  t.renderedFrames = 0;
}
