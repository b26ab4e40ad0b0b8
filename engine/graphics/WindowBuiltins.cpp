// Window and display built-ins: each reads its arguments (never past the
// count), calls one window operation and returns its value as a script
// value. The settings this runner does not honour are accepted and read back
// as their fixed values. Screen saves read the current target back and write
// opaque PNG files through the surface code's writer.
#include "engine/graphics/WindowBuiltins.h"

#include <algorithm>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GpuStateArgs.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Surface.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuDisplay.h"
#include "engine/run/FrameLoop.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/Error.h"

// Connects script calls to the window layer through a table of hooks that starts out empty. Every
// hook is tested before it is called, so without a window layer the setters do little or nothing
// and the getters return a fallback such as zero or an empty string. Little state is held here:
// the chosen cursor kind and a borderless preference, while the rest lives behind the hooks, in
// the display record or in the timing settings. Screen saves follow a longer path, from choosing a
// rectangle through reading back the target and checking its format to handing the pixels to the
// PNG hook.
WindowHooks Window_Hooks{};

namespace {

using Args = RValue*;

// The kind the script last asked for, kept even when it maps to no slot, so the getter returns
// exactly what was set.
int32_t g_cursorKind = 0;
// Stands in for the display record's own flag while there is no record.
bool g_borderlessPreference = false;

int32_t Ia(Args a, int32_t argc, int32_t n) { return GS_ArgI32(a, argc, n); }

// Having no display record counts as active, so mouse moves still go through in that case.
bool AppActive() {
  const GR_DisplayRecord* record = GR_Hooks.displayRecord ? GR_Hooks.displayRecord() : nullptr;
  return record == nullptr || record->appActive;
}

bool IsFullscreen() { return Window_Hooks.fullscreen && Window_Hooks.fullscreen(); }

// The outputs are zeroed before the hook is tried, so with no hook callers get an empty rectangle
// rather than uninitialised values. F_ScreenSavePart depends on this, since it ignores the return
// value.
bool ClientRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  *x = *y = *w = *h = 0;
  return Window_Hooks.clientRect && Window_Hooks.clientRect(x, y, w, h);
}

// Combines the two inputs that decide the cursor, the lock state and the chosen kind, so it has to
// run after either one changes. A locked mouse overrides the kind with slot 1, the slot that kinds
// -1 and -5 also map to.
void ApplyCursor() {
  if (!Window_Hooks.setCursorSlot) return;
  const bool locked = Window_Hooks.mouseLocked && Window_Hooks.mouseLocked();
  const int32_t slot = locked ? 1 : Window_CursorSlot(g_cursorKind);
  // A kind with no slot leaves the cursor as it was.
  if (slot >= 0) Window_Hooks.setCursorSlot(slot);
}

}  // namespace

// A fixed mapping in which several kinds share a slot: -13 to -18 all give 11, for example. No
// kind yields slot 13, and -20, like every other unlisted number, gives -1, which callers must
// treat as no change.
int32_t Window_CursorSlot(int32_t kind) {
  switch (kind) {
    case 0:
    case -2:
      return 0;
    case -1:
    case -5:
      return 1;
    case -3:
      return 2;
    case -4:
      return 3;
    case -6:
      return 4;
    case -7:
      return 5;
    case -8:
      return 6;
    case -9:
      return 7;
    case -10:
      return 8;
    case -11:
      return 9;
    case -12:
    case -21:
      return 10;
    case -13:
    case -14:
    case -15:
    case -16:
    case -17:
    case -18:
      return 11;
    case -19:
      return 12;
    case -22:
      return 14;
    default:
      return -1;
  }
}

// Clears only the two values held here. Installed hooks stay in place.
void WindowBuiltins_ResetForTests() {
  g_cursorKind = 0;
  g_borderlessPreference = false;
}

// ---- display ---------------------------------------------------------------------------------

void F_DisplayGetWidth(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, GR_Display().outputWidth);
}
void F_DisplayGetHeight(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, GR_Display().outputHeight);
}
void F_DisplayGetFrequency(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  if (Window_Hooks.displayFrequency) {
    GS_SetReal(result, Window_Hooks.displayFrequency());
    return;
  }
  // Without the window layer: the refresh rate of the display's monitor of the window.
  GpuMonitor monitor;
  // A negative monitor index is raised to 0 before the cast, which would otherwise turn it into a
  // huge unsigned number. The denominator is tested here because the next statement divides by it.
  const bool known = GpuDisplay_GetMonitor(uint32_t(std::max(GpuDisplay_WindowMonitor(), 0)), &monitor) &&
                     monitor.refresh.denominator != 0;
  // Integer division drops the fraction, so a rate of 60000/1001 is reported as 59.
  GS_SetReal(result, known ? int32_t(monitor.refresh.numerator / monitor.refresh.denominator) : 0);
}
void F_DisplayGetOrientation(RValue* result, CInstance*, CInstance*, int32_t, Args) { GS_SetReal(result, 0); }

// Two arguments are read although one is registered: antialias level and vsync.
void F_DisplayReset(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Only the low byte of the level is kept: 260 becomes 4.
  GR_SetAntialias(Ia(a, c, 0) & 0xFF);
  GR_SetVsync(GS_ArgB(a, c, 1));
  if (Window_Hooks.setResizeCountdown) Window_Hooks.setResizeCountdown(1);
}
void F_DisplayMouseGetX(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  int32_t x = 0, y = 0;
  if (Window_Hooks.cursorScreenPosition) Window_Hooks.cursorScreenPosition(&x, &y);
  GS_SetReal(result, x);
}
void F_DisplayMouseGetY(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  int32_t x = 0, y = 0;
  if (Window_Hooks.cursorScreenPosition) Window_Hooks.cursorScreenPosition(&x, &y);
  GS_SetReal(result, y);
}
void F_DisplayMouseSet(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t x = Ia(a, c, 0), y = Ia(a, c, 1);
  // The cursor is left alone while the application is inactive, so a game in the background
  // doesn't pull the pointer away from other programs.
  if (AppActive() && Window_Hooks.setCursorScreenPosition) Window_Hooks.setCursorScreenPosition(x, y);
}
void F_DisplaySetUiVisibility(RValue* result, CInstance*, CInstance*, int32_t, Args) { GS_SetReal(result, 0); }
void F_DisplaySetTimingMethod(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t method = Ia(a, c, 0);
  // Values outside 0 to 2 are ignored and the previous method stays in force.
  if (method >= 0 && method <= 2) Display_Timing.timingMethod = method;
}
void F_DisplayGetTimingMethod(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, Display_Timing.timingMethod);
}
void F_DisplaySetSleepMargin(RValue*, CInstance*, CInstance*, int32_t c, Args a) { Timing_SetSleepMargin(Ia(a, c, 0)); }
void F_DisplayGetSleepMargin(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, Timing_SleepMargin);
}

// ---- window state ----------------------------------------------------------------------------

void F_WindowSetVisible(RValue*, CInstance*, CInstance*, int32_t, Args) {}
void F_WindowGetVisible(RValue* result, CInstance*, CInstance*, int32_t, Args) { GS_SetReal(result, 1); }
void F_WindowSetFullscreen(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const bool fullscreen = GS_ArgB(a, c, 0);
  if (Window_Hooks.setFullscreen) Window_Hooks.setFullscreen(fullscreen);
}
void F_WindowGetFullscreen(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, IsFullscreen() ? 1 : 0);
}
// The settings this runner does not honour: icons, sizeable, stay on top, default.
void F_WindowSetNothing(RValue*, CInstance*, CInstance*, int32_t, Args) {}
void F_WindowGetZero(RValue* result, CInstance*, CInstance*, int32_t, Args) { GS_SetReal(result, 0); }
void F_WindowSetShowBorder(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const bool show = GS_ArgB(a, c, 0);
  if (Window_Hooks.setShowBorder) Window_Hooks.setShowBorder(show);
}
void F_WindowGetShowBorder(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, Window_Hooks.showBorder && Window_Hooks.showBorder() ? 1 : 0);
}
void F_WindowSetCaption(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // The argument is read only when there is one, so a call without arguments sets an empty
  // caption.
  const char* text = c > 0 ? ZqrGS(a, 0) : "";
  if (Window_Hooks.setCaption) Window_Hooks.setCaption(text);
}
void F_WindowGetCaption(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  const char* text = Window_Hooks.caption ? Window_Hooks.caption() : nullptr;
  // A missing hook and a null caption both become an empty string, so the script gets a string in
  // either case.
  RValue_AssignString(result, text != nullptr ? text : "");
}
void F_WindowSetCursor(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Stored before ApplyCursor, which reads it. While the mouse is locked the new kind has no
  // visible effect, but it is used when the lock is released through F_WindowMouseSetLocked.
  g_cursorKind = Ia(a, c, 0);
  ApplyCursor();
}
void F_WindowGetCursor(RValue* result, CInstance*, CInstance*, int32_t, Args) { GS_SetReal(result, g_cursorKind); }
void F_WindowSetColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const uint32_t colour = uint32_t(Ia(a, c, 0));
  // The top byte is replaced by full alpha and the getter strips it again, so setting 0x12345678
  // passes on 0xFF345678 and a layer that stores it unchanged reads back as 0x345678.
  if (Window_Hooks.setColour) Window_Hooks.setColour((colour & 0xFFFFFFu) | 0xFF000000u);
}
void F_WindowGetColour(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, Window_Hooks.colour ? Window_Hooks.colour() & 0xFFFFFFu : 0);
}
void F_WindowEnableBorderlessFullscreen(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Written both here and to the record when there is one. The getter prefers the record, so a
  // change made there by other code wins over this copy.
  g_borderlessPreference = GS_ArgB(a, c, 0);
  if (GR_DisplayRecord* record = GR_Hooks.displayRecord ? GR_Hooks.displayRecord() : nullptr) {
    record->borderless = g_borderlessPreference;
  }
}
void F_WindowGetBorderlessFullscreen(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  const GR_DisplayRecord* record = GR_Hooks.displayRecord ? GR_Hooks.displayRecord() : nullptr;
  GS_SetReal(result, (record != nullptr ? record->borderless : g_borderlessPreference) ? 1 : 0);
}
void F_WindowMinimise(RValue*, CInstance*, CInstance*, int32_t, Args) {
  if (Window_Hooks.minimise) Window_Hooks.minimise();
}
void F_WindowRestore(RValue*, CInstance*, CInstance*, int32_t, Args) {
  if (Window_Hooks.restore) Window_Hooks.restore();
}

// ---- geometry --------------------------------------------------------------------------------

namespace {

// The limit numbers are 0 for minimum width, 1 for maximum width, 2 for minimum height and 3 for
// maximum height. The value is passed on unchecked.
void SizeLimit(int32_t which, Args a, int32_t c) {
  const int32_t value = Ia(a, c, 0);
  if (Window_Hooks.setSizeLimit) Window_Hooks.setSizeLimit(which, value);
}

// Indexes the client rectangle as 0 = x, 1 = y, 2 = width, 3 = height. Only the two size queries
// log a failed read; a failed position query is silent.
void ClientValue(RValue* result, int32_t which) {
  int32_t r[4];
  const bool read = ClientRect(&r[0], &r[1], &r[2], &r[3]);
  if (!read && which >= 2) Platform_ConsolePrintf(PlatformConsole::Debug, "GetClientRect failed (%d)\n", 0);
  GS_SetReal(result, r[which]);
}

}  // namespace

void F_WindowSetMinWidth(RValue*, CInstance*, CInstance*, int32_t c, Args a) { SizeLimit(0, a, c); }
void F_WindowSetMaxWidth(RValue*, CInstance*, CInstance*, int32_t c, Args a) { SizeLimit(1, a, c); }
void F_WindowSetMinHeight(RValue*, CInstance*, CInstance*, int32_t c, Args a) { SizeLimit(2, a, c); }
void F_WindowSetMaxHeight(RValue*, CInstance*, CInstance*, int32_t c, Args a) { SizeLimit(3, a, c); }

void F_WindowSetPosition(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t x = Ia(a, c, 0), y = Ia(a, c, 1);
  // A fullscreen window keeps its place, and the request is dropped rather than remembered for
  // later.
  if (!IsFullscreen() && Window_Hooks.setPosition) Window_Hooks.setPosition(x, y);
}
void F_WindowSetSize(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t w = Ia(a, c, 0), h = Ia(a, c, 1);
  // Both sizes must be positive, so one bad value discards the whole request instead of changing a
  // single dimension.
  if (w > 0 && h > 0 && Window_Hooks.setClientSize) Window_Hooks.setClientSize(w, h);
}
void F_WindowSetRectangle(RValue* result, CInstance* self, CInstance* other, int32_t c, Args a) {
  RValue size[2];
  // F_WindowSetSize reads its arguments at 0 and 1, so arguments 2 and 3 are repacked into a small
  // array of their own.
  RValue_InitReal(&size[0], GS_ArgR(a, c, 2));
  RValue_InitReal(&size[1], GS_ArgR(a, c, 3));
  // The two halves are judged separately: in fullscreen the position is dropped while a positive
  // size is still passed on. The count is capped at 2 because only the first two arguments belong
  // to the position.
  F_WindowSetPosition(result, self, other, std::min(c, 2), a);
  F_WindowSetSize(result, self, other, 2, size);
  // Signalled even if both the position and the size were refused above.
  if (Window_Hooks.markChanged) Window_Hooks.markChanged();
}
// Centred with integer halves: an odd gap puts the extra pixel on the left.
void F_WindowCenter(RValue*, CInstance*, CInstance*, int32_t, Args) {
  if (IsFullscreen() || (GR_Hooks.isWallpaper && GR_Hooks.isWallpaper())) return;
  int32_t monitor[4];
  int32_t x, y, w, h;
  // Any failed query leaves the window where it is, and the short-circuit order means the values
  // are used only after both reads have succeeded.
  if (!Window_Hooks.monitorRect || !Window_Hooks.monitorRect(monitor) || !ClientRect(&x, &y, &w, &h)) return;
  // The monitor is given as edges and the client area as a size. On a monitor from 0 to 1920 a
  // window 801 wide leaves a gap of 1119, so left is (1119 + 1) / 2 = 560 and 559 remain on the
  // right.
  const int32_t left = monitor[0] + (monitor[2] - monitor[0] - w + 1) / 2;
  const int32_t top = monitor[1] + (monitor[3] - monitor[1] - h + 1) / 2;
  if (Window_Hooks.setPosition) Window_Hooks.setPosition(left, top);
}
void F_WindowGetX(RValue* result, CInstance*, CInstance*, int32_t, Args) { ClientValue(result, 0); }
void F_WindowGetY(RValue* result, CInstance*, CInstance*, int32_t, Args) { ClientValue(result, 1); }
void F_WindowGetWidth(RValue* result, CInstance*, CInstance*, int32_t, Args) { ClientValue(result, 2); }
void F_WindowGetHeight(RValue* result, CInstance*, CInstance*, int32_t, Args) { ClientValue(result, 3); }

namespace {

// A monitor's bounds from the window layer, or from the display's scripted monitors.
bool MonitorBounds(int32_t index, int32_t m[4]) {
  // An installed hook has the final say: if it fails, the display's own monitor list is not tried.
  if (Window_Hooks.monitorBounds) return Window_Hooks.monitorBounds(index, m);
  GpuMonitor monitor;
  if (!GpuDisplay_GetMonitor(uint32_t(index), &monitor)) return false;
  m[0] = monitor.rect.left;
  m[1] = monitor.rect.top;
  m[2] = monitor.rect.right;
  m[3] = monitor.rect.bottom;
  return true;
}

}  // namespace

// 8 reals per monitor: the part of the rectangle on it (zeros when none), then its bounds.
void F_WindowGetVisibleRects(RValue* result, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t x1 = Ia(a, c, 0), y1 = Ia(a, c, 1), x2 = Ia(a, c, 2), y2 = Ia(a, c, 3);
  // The count and the bounds come from separate hooks, so a layer should install both for the
  // indices to agree. A negative count is treated as no monitors.
  const int32_t count =
      Window_Hooks.monitorCount ? std::max(Window_Hooks.monitorCount(), 0) : int32_t(GpuDisplay_MonitorCount());
  std::vector<double> values;
  for (int32_t i = 0; i < count; ++i) {
    int32_t m[4] = {};
    // A monitor whose bounds can't be read adds nothing, so after such a gap an entry's place in
    // the array no longer equals its monitor index.
    if (!MonitorBounds(i, m)) continue;
    // The comparisons are strict, so a rectangle that merely touches a monitor's edge is not on
    // it. For a rectangle from 1800, 100 to 2200, 300 and a monitor from 0, 0 to 1920, 1080, the
    // part is 1800, 100, 1920, 300.
    const bool overlaps = x2 > m[0] && x1 < m[2] && y2 > m[1] && y1 < m[3];
    const double part[4] = {double(std::max(x1, m[0])), double(std::max(y1, m[1])), double(std::min(x2, m[2])),
                            double(std::min(y2, m[3]))};
    // Without an overlap the max and min above can give crossed edges, so zeros are stored in
    // their place.
    for (double v : part) values.push_back(overlaps ? v : 0.0);
    for (int32_t v : m) values.push_back(v);
  }
  GS_SetRealArray(result, values.data(), int32_t(values.size()));
}

// ---- mouse ----------------------------------------------------------------------------------

void F_WindowMouseGetX(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  int32_t x = 0, y = 0;
  if (Window_Hooks.mousePosition) Window_Hooks.mousePosition(&x, &y);
  GS_SetReal(result, x);
}
void F_WindowMouseGetY(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  int32_t x = 0, y = 0;
  if (Window_Hooks.mousePosition) Window_Hooks.mousePosition(&x, &y);
  GS_SetReal(result, y);
}
void F_WindowMouseSet(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t x = Ia(a, c, 0), y = Ia(a, c, 1);
  if (AppActive() && Window_Hooks.setMousePosition) Window_Hooks.setMousePosition(x, y);
}
void F_WindowMouseSetLocked(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const bool locked = GS_ArgB(a, c, 0);
  // The lock has to be changed first, because ApplyCursor asks the window layer for the state
  // rather than using this argument.
  if (Window_Hooks.setMouseLocked) Window_Hooks.setMouseLocked(locked);
  ApplyCursor();
}
void F_WindowMouseGetLocked(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  RValue_SetBool(result, Window_Hooks.mouseLocked && Window_Hooks.mouseLocked() ? 1 : 0);
}
void F_WindowMouseGetDeltaX(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  int32_t x = 0, y = 0;
  if (Window_Hooks.mouseDelta) Window_Hooks.mouseDelta(&x, &y);
  GS_SetReal(result, x);
}
void F_WindowMouseGetDeltaY(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  int32_t x = 0, y = 0;
  if (Window_Hooks.mouseDelta) Window_Hooks.mouseDelta(&x, &y);
  GS_SetReal(result, y);
}
void F_WindowViewMouseGetX(RValue* result, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t view = Ia(a, c, 0);
  // The view number goes to the hook as given, with no range check here.
  GS_SetReal(result, Window_Hooks.viewMouseX ? Window_Hooks.viewMouseX(view) : 0.0f);
}
void F_WindowViewMouseGetY(RValue* result, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t view = Ia(a, c, 0);
  GS_SetReal(result, Window_Hooks.viewMouseY ? Window_Hooks.viewMouseY(view) : 0.0f);
}
void F_WindowViewsMouseGetX(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, Window_Hooks.roomMouseX ? Window_Hooks.roomMouseX() : 0.0f);
}
void F_WindowViewsMouseGetY(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, Window_Hooks.roomMouseY ? Window_Hooks.roomMouseY() : 0.0f);
}

// ---- screen saves ----------------------------------------------------------------------------

namespace {

// Searches the surface kinds 0 to 31 backwards, from device format to name, and the first match
// wins. Used just for the error text; a format that matches no kind gets whatever name belongs to
// -1.
const char* GpuFormatSurfaceName(GpuFormat format) {
  for (uint32_t kind = 0; kind < 32; ++kind) {
    if (Surface_IsFormat(kind) && GR_Texture_Format(kind) == format) return Surface_FormatName(kind);
  }
  return Surface_FormatName(-1);
}

// Reads a rectangle of the current target and writes it as an opaque PNG.
void SaveScreenRect(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, bool part) {
  int32_t targetWidth = 0, targetHeight = 0;
  GR_GetRenderSize(&targetWidth, &targetHeight);
  std::vector<uint8_t> pixels;
  GpuFormat delivered = kGpuFormatUnknown;
  if (!GR_Hooks.readCurrentTarget ||
      !GR_Hooks.readCurrentTarget(x, y, w, h, targetWidth, targetHeight, kGpuFormatR8G8B8A8Unorm, &pixels,
                                  &delivered) ||
      pixels.size() < size_t(w) * size_t(h) * 4) {
    return;
  }
  // The format passed to the read is a request, and the pixels may arrive in another one, so the
  // delivered format is tested before the bytes are treated as RGBA.
  if (delivered != kGpuFormatR8G8B8A8Unorm) {
    if (part) {
      Error_Raise("screen_save_part() trying to save screen from surface with unsupported format %s",
                  GpuFormatSurfaceName(delivered));
    } else {
      Error_Raise("screen_save() trying to save screen from surface with unsupported format %s",
                  GpuFormatSurfaceName(delivered));
    }
    return;
  }
  // Alpha is the fourth byte of each pixel. Forcing it to 255 keeps alpha left in the target by
  // blending from making the image see-through.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  if (Surface_Hooks.writePng) Surface_Hooks.writePng(name, pixels.data(), w, h);
}

}  // namespace

void F_ScreenSave(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const char* name = c > 0 ? ZqrGS(a, 0) : "";
  int32_t r[4] = {0, 0, 0, 0};
  // The rectangle holds edges, not a size. When no fit rectangle is available, the zeros already
  // in r[0] and r[1] and the render size make it cover the whole target.
  if (!Window_Hooks.screenFitRect || !Window_Hooks.screenFitRect(r)) {
    GR_GetRenderSize(&r[2], &r[3]);
  }
  if (r[2] <= r[0] || r[3] <= r[1]) return;
  SaveScreenRect(name, r[0], r[1], r[2] - r[0], r[3] - r[1], false);
}

// The rectangle is clamped to the window's client area before anything is read.
void F_ScreenSavePart(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const char* name = c > 0 ? ZqrGS(a, 0) : "";
  // 64-bit values keep the sums and differences below from overflowing, even for arguments near
  // the limits of int32_t.
  int64_t x = Ia(a, c, 1), y = Ia(a, c, 2), w = Ia(a, c, 3), h = Ia(a, c, 4);
  if (x < 0) {
    // Cutting off the part left of the window also shrinks the width: x = -10 with w = 50 becomes
    // x = 0 with w = 40.
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  int32_t cx, cy, cw, ch;
  ClientRect(&cx, &cy, &cw, &ch);
  // With a client width of 640, x = 600 and w = 100 leave 40. A start beyond the edge gives a
  // negative width, and a client rectangle left at zero gives no width at all; the test below
  // stops both.
  w = std::min<int64_t>(w, cw - x);
  h = std::min<int64_t>(h, ch - y);
  if (w <= 0 || h <= 0) return;
  SaveScreenRect(name, int32_t(x), int32_t(y), int32_t(w), int32_t(h), true);
}
