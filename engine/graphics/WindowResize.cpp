// Window size and full screen: the resize the frame loop applies when the
// resize countdown reaches 1, and the monitor queries. Invariant: a saved
// windowed size exists only while the window is (or is about to be) in
// exclusive full screen or a windowed size change is pending, and leaving
// full screen restores it, centred on the monitor with integer halves (the
// odd pixel to the left).
#include <algorithm>

#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/WindowBuiltins.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuDisplay.h"

namespace {

// State shared by the resize functions, in client pixels. A width of -1 marks the saved or pending
// pair as unset, and the code tests just the width, so set both halves together. A pending size
// turns into a saved one in GR_ResizeWindow, which then uses up the saved size unless the window
// stays in exclusive full screen.
struct WindowSizeState {
  int32_t savedWidth = -1, savedHeight = -1;
  int32_t pendingWidth = -1, pendingHeight = -1;
  // The last windowed size taken over from the saved pair; it outlives that pair, which goes back
  // to -1.
  int32_t lastWidth = 640, lastHeight = 480;
  // Good for one resize: GR_ResizeWindow clears it at its end, so it has to be set again before
  // each resize that should not move the window.
  bool keepPosition = false;
};
WindowSizeState g_windowSize;

constexpr int32_t kStyleWindowed = 0;
constexpr int32_t kStyleFullscreen = 1;
constexpr int32_t kStyleNone = -1;  // the size of a window without a frame

// Never null. Without a record from the hook, one static record stands in, so flags written to it
// persist between calls.
GR_DisplayRecord* ResizeRecord() {
  static GR_DisplayRecord standalone;
  GR_DisplayRecord* record = GR_Hooks.displayRecord ? GR_Hooks.displayRecord() : nullptr;
  return record != nullptr ? record : &standalone;
}

// The client size is written first, so without the hook the outer size equals the client size and
// the frame offsets in CentreOnMonitor come out as 0.
void OuterSize(int32_t clientWidth, int32_t clientHeight, int32_t style, int32_t* width, int32_t* height) {
  *width = clientWidth;
  *height = clientHeight;
  if (Window_Hooks.outerSize) Window_Hooks.outerSize(clientWidth, clientHeight, style, width, height);
}

// Centres a window of the client size on the monitor and moves it there.
void CentreOnMonitor(int32_t clientWidth, int32_t clientHeight, int32_t style) {
  int32_t m[4];
  GR_GetMonitorRect(m);
  // The + 1 puts the odd pixel on the left: a 641 pixel client on a 1920 pixel monitor gives (1279
  // + 1) / 2 = 640 on the left and 639 on the right. A client as wide as the monitor gives 1 / 2 =
  // 0 and starts exactly at its edge.
  const int32_t left = m[0] + (m[2] - m[0] - clientWidth + 1) / 2;
  const int32_t top = m[1] + (m[3] - m[1] - clientHeight + 1) / 2;
  int32_t width, height;
  OuterSize(clientWidth, clientHeight, style, &width, &height);
  // The outer frame grows around the client area, which stays where it was centred.
  const int32_t x = left - (width - clientWidth) / 2, y = top - (height - clientHeight) / 2;
  if (Window_Hooks.moveWindow) Window_Hooks.moveWindow(x, y, width, height);
}

void ClearAll() { GR_ClearTargets(0xFF000000u, 1.0f, 0, kClear_Colour | kClear_Depth | kClear_Stencil); }

void SetStyle(int32_t style) {
  if (Window_Hooks.setStyle) Window_Hooks.setStyle(style);
}

}  // namespace

void GR_GetMonitorRect(int32_t rect[4]) {
  if (Window_Hooks.monitorRect && Window_Hooks.monitorRect(rect)) return;
  GpuMonitor monitor;
  // A negative monitor index becomes 0 here, because the cast to uint32_t would turn -1 into a
  // huge index.
  const int32_t index = std::max(GpuDisplay_WindowMonitor(), 0);
  if (GpuDisplay_GetMonitor(uint32_t(index), &monitor)) {
    rect[0] = monitor.rect.left;
    rect[1] = monitor.rect.top;
    rect[2] = monitor.rect.right;
    rect[3] = monitor.rect.bottom;
    return;
  }
  // With no monitor known the rectangle is empty, so GR_GetMonitorSize answers 0 by 0.
  rect[0] = rect[1] = 0;
  rect[2] = rect[3] = 0;
}

void GR_GetMonitorSize(int32_t* width, int32_t* height) {
  int32_t r[4];
  GR_GetMonitorRect(r);
  *width = r[2] - r[0];
  *height = r[3] - r[1];
}

void GR_SetSavedWindowedSize(int32_t width, int32_t height) {
  g_windowSize.savedWidth = width;
  g_windowSize.savedHeight = height;
}
void GR_GetSavedWindowedSize(int32_t* width, int32_t* height) {
  *width = g_windowSize.savedWidth;
  *height = g_windowSize.savedHeight;
}
void GR_SetPendingWindowSize(int32_t width, int32_t height) {
  g_windowSize.pendingWidth = width;
  g_windowSize.pendingHeight = height;
}
void GR_SetKeepPosition(bool keep) { g_windowSize.keepPosition = keep; }
void GR_WindowSizeResetForTests() { g_windowSize = WindowSizeState(); }

// Works in a fixed order: settle which size applies, set the style, store the client size, create
// the swap chain at that size, place the window, then rebuild and clear the targets. The later
// steps read the client size the earlier ones stored.
void GR_ResizeWindow() {
  WindowSizeState& w = g_windowSize;
  GR_DisplayModule& s = GR_Display();
  GR_DisplayRecord* d = ResizeRecord();
  s.vsyncTimingFailed = false;

  bool exclusive = d->exclusiveActive;
  if (!d->fullscreenWanted && w.pendingWidth >= 0) {
    // A size saved earlier wins over the pending one, which is dropped either way.
    if (w.savedWidth < 0) GR_SetSavedWindowedSize(w.pendingWidth, w.pendingHeight);
    GR_SetPendingWindowSize(-1, -1);
    // Treated like a return from exclusive mode, so that the windowed style below is applied for a
    // pending size too.
    exclusive = true;
  }
  const bool hasSaved = w.savedWidth >= 0;
  // Full screen is wanted and exclusive mode is already active: the client size stands, the window
  // is not moved and the saved size has to survive.
  const bool goingExclusive = d->fullscreenWanted && exclusive;
  const int32_t targetWidth = goingExclusive || !hasSaved ? s.clientWidth : w.savedWidth;
  const int32_t targetHeight = goingExclusive || !hasSaved ? s.clientHeight : w.savedHeight;
  const bool unchanged = (targetWidth == s.clientWidth && targetHeight == s.clientHeight) || goingExclusive;
  // With the size unchanged there is no reason to centre, so the window stays where the user has
  // it.
  if (unchanged) w.keepPosition = true;

  if (!d->fullscreenWanted) {
    if (exclusive) SetStyle(kStyleWindowed);
    if (!hasSaved && !unchanged) {
      d->screenWidth = w.lastWidth;
      d->screenHeight = w.lastHeight;
    }
    if (Window_Hooks.sendIcons) Window_Hooks.sendIcons();
  } else if (!exclusive) {
    SetStyle(kStyleFullscreen);
    int32_t mw, mh;
    GR_GetMonitorSize(&mw, &mh);
    s.clientWidth = s.outputWidth = d->screenWidth = mw;
    s.clientHeight = s.outputHeight = d->screenHeight = mh;
    // Undoes the keep set above for an unchanged size, since a borderless window must be moved to
    // cover the monitor.
    if (d->borderless) w.keepPosition = false;
  }
  if (hasSaved && !d->fullscreenWanted) {
    s.clientWidth = w.savedWidth;
    s.clientHeight = w.savedHeight;
  }

  // The swap chain forgets the saved size; going exclusive keeps it for the way back.
  const int32_t savedWidth = w.savedWidth, savedHeight = w.savedHeight;
  if (d->fullscreenWanted) {
    if (hasSaved && !goingExclusive) {
      w.lastWidth = w.savedWidth;
      w.lastHeight = w.savedHeight;
    }
    if (!w.keepPosition) {
      Platform_ConsoleWrite(PlatformConsole::Debug, "Resizing fullscreen window...\n");
      CentreOnMonitor(s.clientWidth, s.clientHeight, kStyleNone);
    }
    GR_CreateSwapChain(s.window, s.clientWidth, s.clientHeight, s.flags);
  } else {
    if (hasSaved) {
      w.lastWidth = w.savedWidth;
      w.lastHeight = w.savedHeight;
    }
    if (!unchanged) {
      d->screenWidth = s.clientWidth = w.lastWidth;
      d->screenHeight = s.clientHeight = w.lastHeight;
    }
    GR_CreateSwapChain(s.window, s.clientWidth, s.clientHeight, s.flags);
    // The top left corner stays and the outer size is worked out anew, so a changed client size
    // grows or shrinks the window to the right and downwards.
    if (w.keepPosition) {
      int32_t x = 0, y = 0, width, height;
      if (Window_Hooks.windowTopLeft) Window_Hooks.windowTopLeft(&x, &y);
      OuterSize(s.clientWidth, s.clientHeight, kStyleWindowed, &width, &height);
      if (Window_Hooks.moveWindow) Window_Hooks.moveWindow(x, y, width, height);
    } else {
      Platform_ConsoleWrite(PlatformConsole::Debug, "Resizing window...\n");
      CentreOnMonitor(s.clientWidth, s.clientHeight, kStyleWindowed);
    }
    if (Window_Hooks.clientAreaChanged) Window_Hooks.clientAreaChanged();
  }
  // Puts back the copies taken before the swap chain was created; without them, leaving exclusive
  // mode would have no windowed size to return to.
  if (goingExclusive) GR_SetSavedWindowedSize(savedWidth, savedHeight);

  w.keepPosition = false;
  if (GR_Hooks.recreateScreenTexture) GR_Hooks.recreateScreenTexture();
  GR_SetRenderSize(s.clientWidth, s.clientHeight);
  ClearAll();
  // The saved size has been used, and a leftover one would be applied again by the next windowed
  // resize.
  if (!goingExclusive) GR_SetSavedWindowedSize(-1, -1);
}

// Surfaces are freed before the swap chain is replaced, and the states are applied last, once the
// new targets exist. The result is true in every case.
bool GR_ApplyResize() {
  if (GR_Hooks.surfaceFreeAll) GR_Hooks.surfaceFreeAll();
  GR_ResizeWindow();
  ClearAll();
  GR_RenderStates().ApplyDirtyStates();
  return true;
}

// Only moves the window and sets the render size, without touching the swap chain. The saved size
// is left in place for GR_ResizeWindow to take up, so repeated calls during the countdown do the
// same work again.
void GR_ApplySavedWindowSize() {
  const WindowSizeState& w = g_windowSize;
  const GR_DisplayRecord* d = ResizeRecord();
  if (d->fullscreenWanted || d->exclusiveActive || w.savedWidth < 0) return;
  int32_t x = 0, y = 0, width, height;
  if (Window_Hooks.windowTopLeft) Window_Hooks.windowTopLeft(&x, &y);
  OuterSize(w.savedWidth, w.savedHeight, kStyleWindowed, &width, &height);
  if (Window_Hooks.moveWindow) Window_Hooks.moveWindow(x, y, width, height);
  GR_SetRenderSize(w.savedWidth, w.savedHeight);
}

void GR_WindowSizeStep() { GR_ApplySavedWindowSize(); }
