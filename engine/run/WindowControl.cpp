// Window control over the platform window. The border and caption are
// subtracted so that the client area lands at the point asked for, with the
// backend's own frame sizes.
#include "engine/run/WindowControl.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/run/IO.h"
#include "engine/run/ProcessChange.h"
#include "engine/run/Window.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/RValue.h"

// Moves, sizes and restyles the one window, and answers queries about it from the platform window
// and from shared state. A move or frame change goes straight to the platform window, once the
// client corner has been turned into an outer corner. A size change is only noted in Window_State
// here: a countdown is armed and the display hooks are asked to act, an empty hook being skipped.
// The full screen flag of the shared block holds back moves and resizes. The monitor searches
// serve the step that brings a window back from outside the monitors, and the script functions at
// the end become reachable through WindowControl_BindBuiltins.
WindowControlState Window_Control;

namespace {

CPlatformWindow& Wnd() { return PlatformWindow_Get(); }
bool InFullScreen() { return SharedBlock_Get().fullScreen != 0; }

void StartResize() {
  WindowState& w = Window_State;
  // A countdown already at 1 is left to finish, and one above 10 is not shortened; other values go
  // to 10. So 0 and 6 become 10, while 1 and 12 stay.
  if (w.resizeCountdown != 1 && w.resizeCountdown <= 10) w.resizeCountdown = 10;
  if (WindowProc_Hooks.requestDisplayResize) WindowProc_Hooks.requestDisplayResize();
}

// The style change of the border switch: the client area keeps its place on screen.
void Restyle(bool bordered) {
  // The client position and size must be read before the frame changes, because they are the place
  // to return to.
  int32_t cx = 0, cy = 0, cw = 0, ch = 0;
  Wnd().GetClientScreenPosition(&cx, &cy);
  Wnd().GetClientSize(&cw, &ch);
  Window_State.resizeCountdown = 10;
  Wnd().SetBordered(bordered);
  int32_t ow = 0, oh = 0;
  Wnd().GetOuterSize(&ow, &oh);
  // The frame is taken to have equal borders left, right and below, the rest of the height being
  // caption. With a client of 800x600 and an outer size of 816x639, border is 8 and caption 23, so
  // a client corner at (100, 100) puts the outer corner at (92, 69).
  const int32_t border = (ow - cw) / 2;
  const int32_t caption = oh - ch - 2 * border;
  Wnd().MoveOuter(cx - border, cy - border - caption);
}

uint8_t Channel(uint32_t c, int shift) { return uint8_t((c >> shift) & 0xFF); }


}  // namespace

int32_t Window_GetWidth() {
  int32_t w = 0, h = 0;
  Wnd().GetClientSize(&w, &h);
  return w;
}
int32_t Window_GetHeight() {
  int32_t w = 0, h = 0;
  Wnd().GetClientSize(&w, &h);
  return h;
}
int32_t Window_GetX() {
  int32_t x = 0, y = 0;
  Wnd().GetClientScreenPosition(&x, &y);
  return x;
}
int32_t Window_GetY() {
  int32_t x = 0, y = 0;
  Wnd().GetClientScreenPosition(&x, &y);
  return y;
}

void Window_SetPosition(int32_t x, int32_t y) {
  // In full screen or wallpaper mode a move is dropped, not kept for later.
  if (InFullScreen() || Options_WallpaperMode) return;
  int32_t ow = 0, oh = 0, cw = 0, ch = 0;
  Wnd().GetOuterSize(&ow, &oh);
  Wnd().GetClientSize(&cw, &ch);
  const int32_t border = (ow - cw) / 2;
  // Without the windowed style no caption height is subtracted, so y is corrected by the border
  // alone.
  const int32_t caption = Window_GetShowBorder() ? oh - ch - 2 * border : 0;
  Wnd().MoveOuter(x - border, y - border - caption);
}

void Window_SetSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  // The request is recorded even when the early return below leaves the window as it is; a size of
  // zero or less is not recorded at all.
  Window_Control.requestedWidth = width;
  Window_Control.requestedHeight = height;
  int32_t cw = 0, ch = 0;
  Wnd().GetClientSize(&cw, &ch);
  if ((cw == width && ch == height) || InFullScreen()) return;
  // The pending size has to be in place before the hooks run, since they are called from here
  // directly.
  Window_State.pendingWidth = width;
  Window_State.pendingHeight = height;
  StartResize();
  if (WindowProc_Hooks.runDisplayResize) WindowProc_Hooks.runDisplayResize();
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
  Window_SetPosition(x, y);
  Window_SetSize(width, height);
  // Window_SetSize returns early for an unchanged size, so the display is asked here as well;
  // after a real size change it is asked twice.
  if (WindowProc_Hooks.requestDisplayResize) WindowProc_Hooks.requestDisplayResize();
}

void Window_Center() {
  if (InFullScreen() || Options_WallpaperMode) return;
  int32_t ow = 0, oh = 0;
  Wnd().GetOuterSize(&ow, &oh);
  // The outer size is used, so the frame is centred and not the client area: 816 wide on a 1920
  // screen gives x = 552. A window larger than the screen gets a negative corner.
  Wnd().MoveOuter((Window_Control.screenWidth - ow) / 2, (Window_Control.screenHeight - oh) / 2);
}

void Window_Minimise() { Wnd().SetMinimised(true); }
void Window_Restore() { Wnd().SetMinimised(false); }

void Window_SetShowBorder(bool show) {
  WindowState& w = Window_State;
  const uint32_t target = show ? w.windowedStyle : w.borderlessStyle;
  if (target == w.style) return;
  // The style is stored before the full screen test, so a border switched during full screen is
  // remembered, and the borderless way out of full screen picks it up through
  // Window_GetShowBorder.
  w.style = target;
  SharedBlock_Get().currentStyle = target | kWindowStyleVisible;
  if (InFullScreen()) return;
  Restyle(show);
}

bool Window_GetShowBorder() { return Window_State.style == Window_State.windowedStyle; }

void Window_SetFullscreen(bool on) {
  SharedRunnerBlock& b = SharedBlock_Get();
  if ((b.fullScreen != 0) == on) return;
  if (on) {
    // The client size is saved while the flag still says windowed; leaving full screen does not
    // overwrite it.
    Window_Control.windowedWidth = b.clientWidth;
    Window_Control.windowedHeight = b.clientHeight;
  }
  b.fullScreen = on ? 1 : 0;
  // With borderlessKind 0 the change is left to the display through the countdown and the hook;
  // otherwise changing the frame is all that is done here.
  if (b.borderlessKind == 0) {
    Window_State.resizeCountdown = 10;
    if (WindowProc_Hooks.requestDisplayResize) WindowProc_Hooks.requestDisplayResize();
    return;
  }
  // Entering always takes the frame off; leaving brings it back only if the windowed style is the
  // current one.
  Restyle(!on && Window_GetShowBorder());
}

bool Window_GetFullscreen() { return SharedBlock_Get().fullScreen != 0; }
// Only stores the kind; Window_SetFullscreen reads it at the next switch, so a window already in
// full screen does not change at this call.
void Window_SetBorderlessFullscreen(bool on) { SharedBlock_Get().borderlessKind = on ? 1 : 0; }
bool Window_GetBorderlessFullscreen() { return SharedBlock_Get().borderlessKind != 0; }
void Window_SetMinWidth(int32_t n) { SharedBlock_Get().minClientWidth = n; }
void Window_SetMaxWidth(int32_t n) { SharedBlock_Get().maxClientWidth = n; }
void Window_SetMinHeight(int32_t n) { SharedBlock_Get().minClientHeight = n; }
void Window_SetMaxHeight(int32_t n) { SharedBlock_Get().maxClientHeight = n; }

void Window_SetCaption(const char* text) {
  // A null text becomes an empty caption. The pointer Window_GetCaption hands out refers to this
  // string, so it must not be kept across a caption change.
  Window_State.caption = text != nullptr ? text : "";
  Wnd().SetCaption(Window_State.caption.c_str());
}
const char* Window_GetCaption() { return Window_State.caption.c_str(); }

// The top byte is forced to 0xFF in storage and masked off again by Window_GetColour, so 0x102030
// is kept as 0xFF102030 and read back as 0x102030.
void Window_SetColour(uint32_t colour) { Window_Control.colour = colour | 0xFF000000u; }
uint32_t Window_GetColour() { return Window_Control.colour & 0xFFFFFFu; }

void Window_SetCursor(int32_t constant) { Window_SetCursorCode(constant); }
int32_t Window_GetCursor() { return Window_State.cursorCode; }

int32_t Window_GetMouseX() { return IO_Frame.deviceX[0]; }
int32_t Window_GetMouseY() { return IO_Frame.deviceY[0]; }

void Window_SetMousePosition(int32_t x, int32_t y) {
  // The cursor is left alone while the window lacks focus.
  if (SharedBlock_Get().hasFocus == 0) return;
  Wnd().WarpCursor(x, y);
}

bool Window_GetMouseLocked() { return IO_Frame.mouseLock != 0; }
int32_t Window_GetMouseDeltaX() { return IO_Frame.mouseDelta[0]; }
int32_t Window_GetMouseDeltaY() { return IO_Frame.mouseDelta[1]; }
bool Window_HasFocus() { return SharedBlock_Get().hasFocus != 0; }

std::vector<VisibleRect> Window_GetVisibleRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  std::vector<PlatformMonitor> monitors;
  Wnd().Monitors(&monitors);
  // There is one entry per monitor, in the platform's order, so an index into the result
  // identifies a monitor. Where nothing overlaps, the visible part keeps its default value.
  std::vector<VisibleRect> out(monitors.size(), VisibleRect{});
  for (size_t i = 0; i < monitors.size(); ++i) {
    const PlatformMonitor& m = monitors[i];
    if (m.left < x2 && x1 < m.right && m.top < y2 && y1 < m.bottom) {
      out[i].visible[0] = std::max(x1, m.left);
      out[i].visible[1] = std::max(y1, m.top);
      out[i].visible[2] = std::min(x2, m.right);
      out[i].visible[3] = std::min(y2, m.bottom);
    }
    out[i].monitor[0] = m.left;
    out[i].monitor[1] = m.top;
    out[i].monitor[2] = m.right;
    out[i].monitor[3] = m.bottom;
  }
  return out;
}

int32_t Monitor_FindForRect(int32_t x, int32_t y, int32_t width, int32_t height,
                            const std::vector<VisibleRect>& monitors, bool allowNearest) {
  // The sums are made in double, so a far position plus a width cannot overflow int32_t.
  const double l = x, t = y, r = double(x) + width, b = double(y) + height;
  int32_t best = -1;
  double bestArea = 0.0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const double* m = monitors[i].monitor;
    if (!(m[0] < r && l < m[2] && m[1] < b && t < m[3])) continue;
    const double area = (std::min(r, m[2]) - std::max(l, m[0])) * (std::min(b, m[3]) - std::max(t, m[1]));
    // The strict comparison lets the earlier monitor win a tie; best < 0 accepts a first match
    // even with zero area, as for an empty rectangle inside a monitor.
    if (best < 0 || area > bestArea) {
      best = int32_t(i);
      bestArea = area;
    }
  }
  if (best >= 0 || !allowNearest) return best;
  double bestDistance = 0.0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const double* m = monitors[i].monitor;
    // Gaps between the rectangle and the monitor on each axis (0 when they overlap there).
    const double dx = std::max({0.0, m[0] - r, l - m[2]});
    const double dy = std::max({0.0, m[1] - b, t - m[3]});
    // Straight-line distance between the nearest edges: gaps of 30 and 40 give 50, and a rectangle
    // starting at x = 2000 beside a monitor ending at 1920, level with it, gives 80.
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (best < 0 || distance < bestDistance) {
      best = int32_t(i);
      bestDistance = distance;
    }
  }
  return best;
}

void Window_KeepOnScreen() {
  const SharedRunnerBlock& b = SharedBlock_Get();
  int32_t x = Window_GetX(), y = Window_GetY();
  const int32_t w = b.clientWidth, h = b.clientHeight;
  const std::vector<VisibleRect> monitors = Window_GetVisibleRects(x, y, x + w, y + h);
  // Any overlap at all is enough, so a window that is partly visible stays where it is.
  if (Monitor_FindForRect(x, y, w, h, monitors, false) >= 0) return;
  const int32_t nearest = Monitor_FindForRect(x, y, w, h, monitors, true);
  // Still negative only when the monitor list is empty.
  if (nearest < 0) return;
  const double* m = monitors[size_t(nearest)].monitor;
  // Each axis is corrected only if the window lies wholly past that edge. On a monitor spanning 0
  // to 1920, an 800 wide client at x = 2000 moves to 1120, and its y is kept if it already
  // overlaps vertically.
  if (x + w <= m[0]) {
    x = int32_t(m[0]);
  } else if (x >= m[2]) {
    x = int32_t(m[2]) - w;
  }
  if (y + h <= m[1]) {
    y = int32_t(m[1]);
  } else if (y >= m[3]) {
    y = int32_t(m[3]) - h;
  }
  Window_SetPosition(x, y);
  Window_SetSize(w, h);
  if (WindowProc_Hooks.requestDisplayResize) WindowProc_Hooks.requestDisplayResize();
}

// ---- colours ----------------------------------------------------------------------------------

uint32_t Colour_Multiply(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  // Each channel is scaled by the other's fraction of 255, rounding down: 128 with 128 gives 64,
  // and 255 leaves the other value unchanged. The top byte of the result is 0.
  for (int shift : {0, 8, 16}) out |= uint32_t(Channel(a, shift) * Channel(b, shift) / 255) << shift;
  return out;
}

void ColourBGR_Pack(uint8_t out[3], int32_t r, int32_t g, int32_t b) {
  out[0] = uint8_t(b);
  out[1] = uint8_t(g);
  out[2] = uint8_t(r);
}

uint32_t ColourBGR_ToColour(const uint8_t bgr[3]) {
  // Red ends up in the lowest byte, the reverse of the byte order in the array: bytes 1, 2, 3 give
  // 0x010203.
  return uint32_t(bgr[2]) | (uint32_t(bgr[1]) << 8) | (uint32_t(bgr[0]) << 16);
}

// ---- built-ins ---------------------------------------------------------------------------------

namespace {

void F_ClipboardHasText(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Wnd().ClipboardHasText() ? 1.0 : 0.0);
}

void F_ClipboardGetText(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  const std::string text = Wnd().ClipboardText();
  // The old value is released before the result is overwritten, as in the two pointer results
  // below.
  RValue_Free(result);
  RValue_InitString(result, text.c_str());
}

void F_ClipboardSetText(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* text = ZqrGS(args, 0);
  Wnd().SetClipboardText(text != nullptr ? text : "");
}

void F_WindowHandle(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(result);
  RValue_InitPointer(result, reinterpret_cast<void*>(Window_NativeHandle()));
}

void F_WindowDevice(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(result);
  RValue_InitPointer(result, WindowProc_Hooks.graphicsDevice ? WindowProc_Hooks.graphicsDevice() : nullptr);
}

}  // namespace

void WindowControl_BindBuiltins() {
  BuiltinFunction_Replace("clipboard_has_text", &F_ClipboardHasText);
  BuiltinFunction_Replace("clipboard_get_text", &F_ClipboardGetText);
  BuiltinFunction_Replace("clipboard_set_text", &F_ClipboardSetText);
  BuiltinFunction_Replace("window_handle", &F_WindowHandle);
  BuiltinFunction_Replace("window_device", &F_WindowDevice);
}

void GameGroup_BindProcessChange() { BuiltinFunction_Replace("game_change", &F_GameChange); }

// Resets only this module's own state; Window_State and the shared block keep their values.
void WindowControl_Reset() { Window_Control = WindowControlState(); }
