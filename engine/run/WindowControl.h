// Window control: size, position, centring, border and full-screen
// switches, limits, caption, colour, cursor, mouse position and lock, the
// monitors and the clipboard, over the platform window. Invariants: size
// and full-screen changes only start the resize countdown and the display's
// request (the display completes them over the next frames); requests that
// change nothing, sizes of 0 or less and moves in full screen or live
// wallpaper mode are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/PlatformWindow.h"

struct WindowControlState {
  uint32_t colour = 0xFF000000u;
  int32_t requestedWidth = -1;
  int32_t requestedHeight = -1;
  int32_t windowedWidth = -1;
  int32_t windowedHeight = -1;
  int32_t screenWidth = 640;  // what Window_Center centres on (the display sets it)
  int32_t screenHeight = 480;
};
extern WindowControlState Window_Control;

int32_t Window_GetWidth();
int32_t Window_GetHeight();
int32_t Window_GetX();
int32_t Window_GetY();
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
void Window_Minimise();
void Window_Restore();
void Window_SetShowBorder(bool show);
bool Window_GetShowBorder();
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
void Window_SetBorderlessFullscreen(bool on);
bool Window_GetBorderlessFullscreen();
void Window_SetMinWidth(int32_t n);
void Window_SetMaxWidth(int32_t n);
void Window_SetMinHeight(int32_t n);
void Window_SetMaxHeight(int32_t n);
void Window_SetCaption(const char* text);
const char* Window_GetCaption();
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
void Window_SetCursor(int32_t constant);
int32_t Window_GetCursor();
int32_t Window_GetMouseX();
int32_t Window_GetMouseY();
void Window_SetMousePosition(int32_t x, int32_t y);
bool Window_GetMouseLocked();
int32_t Window_GetMouseDeltaX();
int32_t Window_GetMouseDeltaY();
bool Window_HasFocus();

// One record per monitor: the visible part of (x1, y1)-(x2, y2) on it
// (zeros when it misses the monitor), then the monitor's left, top, right, bottom.
struct VisibleRect {
  double visible[4];
  double monitor[4];
};
std::vector<VisibleRect> Window_GetVisibleRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The monitor overlapping the rectangle most (the first on ties); with none,
// the nearest when allowed, else -1.
int32_t Monitor_FindForRect(int32_t x, int32_t y, int32_t width, int32_t height,
                            const std::vector<VisibleRect>& monitors, bool allowNearest);
// Brings a window that is on no monitor back onto the nearest one.
void Window_KeepOnScreen();

// ---- colours (red in the lowest byte; the merge and HSV conversions are the graphics module's) ----
uint32_t Colour_Multiply(uint32_t a, uint32_t b);
void ColourBGR_Pack(uint8_t out[3], int32_t r, int32_t g, int32_t b);
uint32_t ColourBGR_ToColour(const uint8_t bgr[3]);

// Binds the clipboard and handle built-ins of the "Misc.." group.
void WindowControl_BindBuiltins();
// Binds game_change of the "Game.." group.
void GameGroup_BindProcessChange();
void WindowControl_Reset();
