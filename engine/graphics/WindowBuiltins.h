// The window and display built-ins of the "Graphic.." group over the window
// layer of the run area, reached through Window_Hooks (filled by the window
// code; every entry may be null, and then the built-in does nothing and
// returns its default). The cursor kind, the size limits and the do-nothing
// settings are kept here.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

struct WindowHooks {
  // ---- window state ----
  bool (*fullscreen)();
  void (*setFullscreen)(bool fullscreen);
  bool (*showBorder)();
  void (*setShowBorder)(bool show);
  const char* (*caption)();
  void (*setCaption)(const char* text);
  uint32_t (*colour)();
  void (*setColour)(uint32_t colour);
  void (*setCursorSlot)(int32_t slot);
  void (*minimise)();
  void (*restore)();
  // ---- geometry (client area in screen pixels) ----
  bool (*clientRect)(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
  void (*setPosition)(int32_t x, int32_t y);
  void (*setClientSize)(int32_t width, int32_t height);
  void (*markChanged)();
  // 0 minimum width, 1 maximum width, 2 minimum height, 3 maximum height.
  void (*setSizeLimit)(int32_t which, int32_t value);
  // The monitor nearest the window: left, top, right, bottom.
  bool (*monitorRect)(int32_t rect[4]);
  // ---- mouse ----
  void (*mousePosition)(int32_t* x, int32_t* y);  // window coordinates
  void (*setMousePosition)(int32_t x, int32_t y);
  void (*mouseDelta)(int32_t* x, int32_t* y);
  bool (*mouseLocked)();
  void (*setMouseLocked)(bool locked);
  float (*viewMouseX)(int32_t view);
  float (*viewMouseY)(int32_t view);
  float (*roomMouseX)();
  float (*roomMouseY)();
  // ---- display ----
  int32_t (*displayFrequency)();
  void (*cursorScreenPosition)(int32_t* x, int32_t* y);
  void (*setCursorScreenPosition)(int32_t x, int32_t y);
  // Monitors attached to the desktop in enumeration order: left, top, right, bottom.
  int32_t (*monitorCount)();
  bool (*monitorBounds)(int32_t index, int32_t rect[4]);
  void (*setResizeCountdown)(int32_t frames);
  // The rectangle the application surface occupies in the window.
  bool (*screenFitRect)(int32_t rect[4]);
  // ---- resizing (styles: 0 windowed, 1 full screen; each also shows the window) ----
  void (*setStyle)(int32_t style);
  // The outer size of a window with this client size and style (null: the client size).
  void (*outerSize)(int32_t clientWidth, int32_t clientHeight, int32_t style, int32_t* width, int32_t* height);
  void (*windowTopLeft)(int32_t* x, int32_t* y);
  // Moves and sizes the outer window.
  void (*moveWindow)(int32_t x, int32_t y, int32_t width, int32_t height);
  void (*sendIcons)();
  void (*clientAreaChanged)();
};
extern WindowHooks Window_Hooks;

// ---- window size and full screen -----------------------------------------------------------
// The monitor nearest the window (left, top, right, bottom); without one the
// first scripted monitor at (0, 0).
void GR_GetMonitorRect(int32_t rect[4]);
void GR_GetMonitorSize(int32_t* width, int32_t* height);
// Applies the full-screen state and window size the display record asks for.
void GR_ResizeWindow();
// Frees every surface, resizes, clears the targets and re-sends the states.
bool GR_ApplyResize();
// While the resize countdown runs: the window takes the saved windowed size.
void GR_ApplySavedWindowSize();
void GR_WindowSizeStep();
// The windowed client size to restore after full screen (-1, -1: none), and
// the size asked for at start-up while the process owns its display state.
void GR_SetSavedWindowedSize(int32_t width, int32_t height);
void GR_GetSavedWindowedSize(int32_t* width, int32_t* height);
void GR_SetPendingWindowSize(int32_t width, int32_t height);
// A resize that keeps the window where it is (the window code may set it first).
void GR_SetKeepPosition(bool keep);
void GR_WindowSizeResetForTests();

// The cursor slot of a cursor kind (-1: the kind has no slot).
int32_t Window_CursorSlot(int32_t kind);
// For tests: the stored cursor kind, size limits and borderless preference.
void WindowBuiltins_ResetForTests();

#define GR_WINDOW_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
GR_WINDOW_BUILTIN(F_DisplayGetWidth);
GR_WINDOW_BUILTIN(F_DisplayGetHeight);
GR_WINDOW_BUILTIN(F_DisplayGetFrequency);
GR_WINDOW_BUILTIN(F_DisplayGetOrientation);
GR_WINDOW_BUILTIN(F_DisplayReset);
GR_WINDOW_BUILTIN(F_DisplayMouseGetX);
GR_WINDOW_BUILTIN(F_DisplayMouseGetY);
GR_WINDOW_BUILTIN(F_DisplayMouseSet);
GR_WINDOW_BUILTIN(F_DisplaySetUiVisibility);
GR_WINDOW_BUILTIN(F_DisplaySetTimingMethod);
GR_WINDOW_BUILTIN(F_DisplayGetTimingMethod);
GR_WINDOW_BUILTIN(F_DisplaySetSleepMargin);
GR_WINDOW_BUILTIN(F_DisplayGetSleepMargin);
GR_WINDOW_BUILTIN(F_WindowSetVisible);
GR_WINDOW_BUILTIN(F_WindowGetVisible);
GR_WINDOW_BUILTIN(F_WindowSetFullscreen);
GR_WINDOW_BUILTIN(F_WindowGetFullscreen);
GR_WINDOW_BUILTIN(F_WindowSetNothing);
GR_WINDOW_BUILTIN(F_WindowGetZero);
GR_WINDOW_BUILTIN(F_WindowSetShowBorder);
GR_WINDOW_BUILTIN(F_WindowGetShowBorder);
GR_WINDOW_BUILTIN(F_WindowSetCaption);
GR_WINDOW_BUILTIN(F_WindowGetCaption);
GR_WINDOW_BUILTIN(F_WindowSetCursor);
GR_WINDOW_BUILTIN(F_WindowGetCursor);
GR_WINDOW_BUILTIN(F_WindowSetColour);
GR_WINDOW_BUILTIN(F_WindowGetColour);
GR_WINDOW_BUILTIN(F_WindowEnableBorderlessFullscreen);
GR_WINDOW_BUILTIN(F_WindowGetBorderlessFullscreen);
GR_WINDOW_BUILTIN(F_WindowSetMinWidth);
GR_WINDOW_BUILTIN(F_WindowSetMaxWidth);
GR_WINDOW_BUILTIN(F_WindowSetMinHeight);
GR_WINDOW_BUILTIN(F_WindowSetMaxHeight);
GR_WINDOW_BUILTIN(F_WindowSetPosition);
GR_WINDOW_BUILTIN(F_WindowSetSize);
GR_WINDOW_BUILTIN(F_WindowSetRectangle);
GR_WINDOW_BUILTIN(F_WindowCenter);
GR_WINDOW_BUILTIN(F_WindowGetX);
GR_WINDOW_BUILTIN(F_WindowGetY);
GR_WINDOW_BUILTIN(F_WindowGetWidth);
GR_WINDOW_BUILTIN(F_WindowGetHeight);
GR_WINDOW_BUILTIN(F_WindowGetVisibleRects);
GR_WINDOW_BUILTIN(F_WindowMinimise);
GR_WINDOW_BUILTIN(F_WindowRestore);
GR_WINDOW_BUILTIN(F_WindowMouseGetX);
GR_WINDOW_BUILTIN(F_WindowMouseGetY);
GR_WINDOW_BUILTIN(F_WindowMouseSet);
GR_WINDOW_BUILTIN(F_WindowMouseSetLocked);
GR_WINDOW_BUILTIN(F_WindowMouseGetLocked);
GR_WINDOW_BUILTIN(F_WindowMouseGetDeltaX);
GR_WINDOW_BUILTIN(F_WindowMouseGetDeltaY);
GR_WINDOW_BUILTIN(F_WindowViewMouseGetX);
GR_WINDOW_BUILTIN(F_WindowViewMouseGetY);
GR_WINDOW_BUILTIN(F_WindowViewsMouseGetX);
GR_WINDOW_BUILTIN(F_WindowViewsMouseGetY);
GR_WINDOW_BUILTIN(F_ScreenSave);
GR_WINDOW_BUILTIN(F_ScreenSavePart);
#undef GR_WINDOW_BUILTIN
