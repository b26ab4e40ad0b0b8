// The frame-time recorder: coloured bars for the phases of the current
// overlay frame, the "Total" bar that gives fps_real, and the rendered-frame
// counter; also the bracket that lets the debug text and the virtual keys
// draw in window pixels outside the GUI.
// Invariants: the bar count and the open-bar stack never pass 1,024 (a full
// table ignores further bars); every open bar points into the table; fps_real
// and the rendered-frame counter change only at an overlay frame end.
#pragma once

#include <cstdint>

constexpr int32_t kDebugTimingBars = 1024;
constexpr uint32_t kDebugTimingTotalColour = 0xff000080u;
constexpr float kDebugTimingBarSpan = 66666.664f;

// Colours of the phases the frame loop marks (GUI packed form: A, B, G, R).
constexpr uint32_t kDebugTimingWaitColour = 0xff804040u;
constexpr uint32_t kDebugTimingGCColour = 0xffff0000u;
constexpr uint32_t kDebugTimingIOColour = 0xff00ff00u;
constexpr uint32_t kDebugTimingUpdateColour = 0xff0000ffu;
constexpr uint32_t kDebugTimingDrawColour = 0xff00ffffu;

struct DebugTimingBar {
  int64_t start = 0;
  int64_t end = 0;
  uint32_t colour = 0;
  const char* label = nullptr;  // not owned
};

struct DebugTimingState {
  DebugTimingBar bars[kDebugTimingBars];
  int32_t count = 0;
  DebugTimingBar* open[kDebugTimingBars] = {};
  int32_t openCount = 0;
  bool frameOpen = false;
  int64_t frameStart = 0;
  float fpsReal = 0.0f;
  int32_t renderedFrames = 0;
  float barSpan = 0.0f;  // microseconds the FPS window's strip spans
  int32_t lineHeight = 0;
};
extern DebugTimingState DebugOverlay_Timing;

// Opens a bar (beginning the overlay frame first when none is open).
void DebugOverlay_TimingBegin(uint32_t colour, const char* label);
// Closes the innermost open bar; nothing when none is open.
void DebugOverlay_TimingEnd();

// The recorder's parts of the overlay frame: restart with the frame start at
// now (the caller then opens "Total"), and the close that recomputes
// fps_real and counts the frame.
void DebugTiming_FrameRestart();
void DebugTiming_FrameClose();

// Graphics initialisation: the debug font texture, the strip span, an empty
// stack, no frame open, the line height.
void DebugOverlay_InitScreenText();
// Drawing in window pixels with the debug font bound; the pair restores
// every state, matrix and the GPU state stack it touched.
void DebugOverlay_BeginScreenDraw();
void DebugOverlay_EndScreenDraw();

struct GPUTexture;
GPUTexture* DebugOverlay_FontTexture();

// The render-state set-up that the screen text and the GUI renderer share:
// z-test, cull mode, lighting and fog saved then cleared, blending on, the
// view and projection saved, then identity world, pixel view and an
// orthographic projection of the window's client size.
struct DebugRenderSaved {
  int32_t zTest = 0, cull = 0, lighting = 0, fog = 0;
  float view[16] = {}, projection[16] = {};
};
void DebugRender_SaveStates(DebugRenderSaved* saved);
void DebugRender_Setup(DebugRenderSaved* saved);
void DebugRender_Restore(const DebugRenderSaved& saved);
// The window's client size as the GUI and the screen text see it.
void DebugRender_ClientSize(int32_t* width, int32_t* height);
// For tests: a client size in place of the window's (-1: the window's).
void DebugRender_OverrideClientSize(int32_t width, int32_t height);

// For tests: the recorder back to its start values.
void DebugTiming_ResetForTests();
