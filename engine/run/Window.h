// The runner's one top-level window: its creation and size fitting, the
// window procedure that turns platform events into the pending input state,
// the message pump, resize requests, the splash, and the 2D view helpers.
// Invariants: input messages reach IO only through Window_Proc or
// Window_HandleInputMessage; the pump runs on the main thread only and stops
// at a quit; a close never destroys the window, it ends the main loop.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run/SharedBlock.h"

struct WindowEvent;

// Window styles have no counterpart on our backends; they are kept as the
// block's fields with these values.
constexpr uint32_t kWindowStyleOverlapped = 0x00CF0000u;  // resizable, with caption
constexpr uint32_t kWindowStyleFixed = 0x00CA0000u;       // caption, system menu, minimise box
constexpr uint32_t kWindowStyleBorderless = 0x80080000u;  // pop-up with system menu
constexpr uint32_t kWindowStylePopup = 0x80000000u;
constexpr uint32_t kWindowStyleVisible = 0x10000000u;

// Header window flags.
constexpr uint32_t kWindowFlagFullScreen = 0x1;
constexpr uint32_t kWindowFlagKeepAspect = 0x10;
constexpr uint32_t kWindowFlagCursor = 0x20;
constexpr uint32_t kWindowFlagResizable = 0x40;
constexpr uint32_t kWindowFlagBorderless = 0x4000;

enum class WindowMsg : int32_t {
  Destroy,
  Size,      // a = size kind (0 restored, 1 minimised, 2 maximised); x, y = client size
  Activate,  // a = 1 activated, 0 deactivated; b = 1 when another application's window takes over
  SetFocus,
  KillFocus,
  Close,
  ActivateApp,     // a = 1 activated, 0 deactivated
  NcActivate,      // a = 1 the frame shows the window active
  MouseDown,       // a = button; x, y
  MouseUp,         // a = button; x, y
  CaptureChanged,  // a = 1 when another window took the capture
  KeyDown,         // a = key; b = flags (kWindowEvent*)
  KeyUp,
  SysKeyDown,  // the same with Alt held
  SysKeyUp,
  Char,               // a = UTF-16 unit
  FullScreenCommand,  // the key-menu command of Alt+Enter
  MouseMove,          // x, y
  MouseWheel,         // a = delta in units of 120
  DeviceChange,
  Sizing,
  ExitSizeMove,
  PointerDown,  // a = pointer id; x, y
  PointerUpdate,
  PointerUp,
  ImeOpenCandidate,
  // Thread messages without a window (Window_HandleInputMessage only).
  PostedKeyDown = 0x400,  // a = key; b = modifiers with the repeat flag in bit 0
  PostedKeyUp = 0x401,
  PostedMouseDown = 0x402,  // a = button; x, y
  PostedMouseUp = 0x403,
  ResizeAfterSize = 0x404,  // a = size kind; x, y = client size
  ResizeAfterDrag = 0x405,  // x, y = client size
};

struct WindowMessage {
  WindowMsg kind;
  int32_t a = 0;
  int32_t b = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// Services built later (graphics, display, gamepads); empty entries are skipped.
struct WindowProcHooks {
  void (*gamepadCreateSlots)();                           // Window_Create step 1
  void (*gamepadRescan)();                                // device change
  void (*gamepadScriptEvent)(const WindowEvent& event);   // scripted pad events (headless)
  void (*toggleFullScreen)();                             // Alt+Enter, when the options allow
  void (*leaveFullScreen)();                              // the input method opened its candidates
  void (*restoreOrMinimise)(bool activated);              // exclusive full screen follows activation
  bool (*swapChainResizing)();                            // the display is resizing the chain itself
  void (*resizeToClient)(int32_t width, int32_t height);  // countdown above 1, a size was asked
  void (*resizeSwapChain)();                              // countdown reaches 1
  // The splash: a texture from PNG bytes (its size out), drawn over the
  // window with an orthographic projection, and freed.
  int32_t (*splashCreateTexture)(const std::string& png, int32_t* width, int32_t* height);
  void (*splashDraw)(int32_t texture, float x, float y, float width, float height, int32_t windowWidth,
                     int32_t windowHeight);
  void (*splashFreeTexture)(int32_t texture);
  // The display's resize request and its resize step (window control).
  void (*requestDisplayResize)();
  void (*runDisplayResize)();
  // The graphics device, for window_device (null when none).
  void* (*graphicsDevice)();
  // The 2D view of the graphics module (its look-at camera and orthographic projection).
  void (*setView)(float x, float y, float width, float height, float angle);
};
extern WindowProcHooks WindowProc_Hooks;

struct WindowState {
  bool exists = false;
  uint32_t windowedStyle = kWindowStyleFixed;
  uint32_t borderlessStyle = kWindowStyleBorderless;
  uint32_t style = kWindowStyleFixed;
  int32_t cursorCode = 0;  // 0 arrow, -1 none, else the cursor constant
  int32_t cursorSlot = 0;
  int32_t captureCount = 0;
  bool sizing = false;
  bool firstSizeSeen = false;
  int32_t resizeCountdown = 0;
  int32_t pendingWidth = -1;  // the client size a resize asked for
  int32_t pendingHeight = -1;
  bool startedByGameChange = false;
  bool presentCounted = false;
  std::string caption = "Made with Quorvane";
};
extern WindowState Window_State;

// Creates the window for the header's size; false (after "Failed to create
// mainwindow") when none could be made.
bool Window_Create(int32_t width, int32_t height);
void Window_Destroy();
// The platform's window handle for the graphics device (SDL_Window* under SDL2).
uintptr_t Window_NativeHandle();
// The size fitting of creation, on its own: the header's size on a screen,
// with the backend's caption height c.
void Window_FitToScreen(int32_t screenWidth, int32_t screenHeight, int32_t caption, uint32_t flags, int32_t* width,
                        int32_t* height);

int32_t Window_Proc(const WindowMessage& message);
void Window_HandleInputMessage(const WindowMessage& message);
// Takes every queued platform event on the main thread; false when a quit
// was taken (the rest stays queued).
bool Window_Pump();
// One platform event through the window procedure (a modal loop that keeps
// some events for itself hands the others here).
void Window_HandleEvent(const WindowEvent& e);
// A quit was posted and not yet taken by a pump.
bool Window_QuitPosted();
// Posts a quit message: the next pump takes it and the main loop ends.
void Window_PostQuit();
void Window_BringToFront();
// The display presented a frame: the window shows, and a process started by
// game_change adds 1 to the block's presented count (once).
void Window_ShowAfterPresent();
// The frame loop's countdown step.
void Window_ResizeTick();
// The client size of the window (the model's or SDL's).
void Window_GetClientSize(int32_t* width, int32_t* height);

// The cursor table slot of a cursor code (arrow 0, none -1).
void Window_SetCursorCode(int32_t code);
// Locks the mouse to the window centre (deltas only), hiding the cursor; the
// first ten steps after locking measure no delta.
void Window_SetMouseLocked(bool on);

// ---- splash ----
bool Splash_IsPresent();
// Draws the splash for frame i (from the second call on, sleeps 500 ms
// after drawing); a frame below 0 frees it.
void Splash_Draw(int32_t frame);

// ---- drawing helpers ----
// A depth within -16000..16000 (GR_SetDepth of the graphics module clamps the same way).
float Depth_Clamp(float depth);
// The 2D view of a camera over (x, y, width, height) turned by angle degrees.
void GR_SetViewArea(float x, float y, float width, float height, float angle);

// Back to the state of a fresh process (tests; relaunch).
void Window_ResetAll();
// Fills the frame loop's, IO's and the variables' window and input hooks.
void Window_InstallRunHooks();
