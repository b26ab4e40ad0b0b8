// The window and its procedure. Platform events become window messages
// here, and the messages become calls into IO (keys, characters, buttons,
// wheel, pointers) or window state (focus, resize countdown, capture).
// Invariant: Control and Alt are reported under the generic and the side
// code, so a side release always follows its own press; a close only posts
// the quit, leaving the window to the shutdown.
#include "engine/run/Window.h"

#include <algorithm>
#include <cmath>

#include "engine/data/FileRoots.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/Thread.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/IO.h"
#include "engine/run/InputEvents.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/WindowControl.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/ClockUtil.h"

// Creates the game window, turns platform events into messages and those into input or window
// state, and draws the splash image. Window_Pump polls events and gives them to
// Window_HandleEvent, which translates most of them for Window_Proc; that settles focus, capture
// and keys, and passes other work to Window_HandleInputMessage. Resizes are only noted there and
// carried out later by Window_ResizeTick. Window_State, the shared runner block and the IO state
// link these steps. Window_InstallRunHooks has to run before the frame loop can reach any of this
// through its hooks.
WindowProcHooks WindowProc_Hooks = {};
WindowState Window_State;

namespace {

// Set by Window_PostQuit and consumed by Window_Pump; Window_QuitPosted reads it without clearing
// it.
bool g_windowQuitPosted = false;

// Lives from the first Splash_Draw until a call with a negative frame. A texture of -1 means none,
// and calls limits loading to the first call.
struct SplashState {
  std::string bytes;
  int32_t texture = -1;
  int32_t width = 0;
  int32_t height = 0;
  int32_t calls = 0;
};
SplashState g_splash;

// Packs keys 16, 18 and 17 into bits 0, 1 and 2, in that order: 16 and 17 held together give 1 | 4
// = 5.
int32_t ModifierBits(CPlatformWindow& system) {
  int32_t bits = 0;
  if (system.KeyIsDown(16)) bits |= 1;
  if (system.KeyIsDown(18)) bits |= 2;
  if (system.KeyIsDown(17)) bits |= 4;
  return bits;
}

// Key down and up for a message key: Control and Alt also under their side code.
void WindowKey(int32_t key, uint32_t flags, bool down) {
  const int32_t modifiers = ModifierBits(PlatformWindow_Get());
  const bool right = (flags & kWindowEventRight) != 0;
  const int32_t repeat = (flags & kWindowEventRepeat) != 0 ? 1 : 0;
  // Sends one code in the direction of the message. The repeat value goes with presses only.
  auto send = [&](int32_t code) {
    if (down) {
      IO_OnKeyDown(code, modifiers, repeat);
    } else {
      IO_OnKeyUp(code, modifiers);
    }
  };
  if (key == 17) {
    send(17);
    // The side comes from the event's right flag, on press and release alike, so both must carry
    // the same flag for the side codes to pair up.
    send(right ? 0xA3 : 0xA2);
  } else if (key == 18) {
    send(18);
    send(right ? 0xA5 : 0xA4);
  } else if (down && (key == 229 || key == 242)) {
    // Input-method processing keys are not keys of the game.
  } else {
    // The filter above looks at presses only, so a release of 229 or 242 still arrives here.
    send(key);
  }
}

// Runs when focus is lost, because the matching releases may then never reach this window.
void ReleaseAllMouseDevices() {
  for (int32_t device = 0; device < kIO_Devices; ++device) {
    for (int32_t button = 1; button <= kIO_Buttons; ++button) {
      // Going through IO_OnMouseUp makes this an ordinary release at the last known position. Held
      // buttons are kept for device 0 alone; the other devices just drop their touch flag.
      if (device == 0 && IO_Pending.buttonHeld[button - 1] != 0)
        IO_OnMouseUp(button, IO_Pending.mouseX, IO_Pending.mouseY);
    }
    IO_Pending.touchDown[device] = 0;
  }
  for (PointerSlot& slot : IO_Pointers) {
    if ((slot.state & kPointerActive) == 0) continue;
    slot.state = 0;
    // Dropping the id along with the state makes later updates for that pointer find no slot, so
    // they are ignored.
    slot.pointerId = -1;
  }
}

void PointerMessage(const WindowMessage& m) {
  int32_t index = -1;
  if (m.kind == WindowMsg::PointerDown) {
    // A new pointer takes the lowest free slot, and that slot number is also its device number.
    // Updates and releases look up the slot by pointer id instead.
    for (int32_t i = 0; i < kIO_PointerSlots && index < 0; ++i)
      if ((IO_Pointers[i].state & kPointerActive) == 0) index = i;
  } else {
    for (int32_t i = 0; i < kIO_PointerSlots && index < 0; ++i)
      if ((IO_Pointers[i].state & kPointerActive) != 0 && IO_Pointers[i].pointerId == m.a) index = i;
  }
  // A press with every slot taken, or an update for an unknown pointer, is dropped.
  if (index < 0) return;
  PointerSlot& slot = IO_Pointers[index];
  slot.x = m.x;
  slot.y = m.y;
  if (m.kind == WindowMsg::PointerDown) {
    slot.pointerId = m.a;
    slot.state = kPointerJustDown;
  } else if (m.kind == WindowMsg::PointerUpdate) {
    slot.state = kPointerMoving;
  } else {
    slot.pointerId = -1;
    // The slot is free again, but the position stored above remains as the last one seen.
    slot.state = 0;
  }
  // Slots past the device count are tracked in IO_Pointers only; the device arrays have no place
  // for them.
  if (index >= kIO_Devices) return;
  IO_Frame.deviceX[index] = m.x;
  IO_Frame.deviceY[index] = m.y;
  if (m.kind == WindowMsg::PointerDown) IO_Pending.touchDown[index] = 1;
  if (m.kind == WindowMsg::PointerUp) IO_Pending.touchDown[index] = 0;
}

void CloseRequested() {
  OutputConsole->Output("###game_end###254\n");
  Window_PostQuit();
}

WindowMessage MessageOfEvent(const WindowEvent& e) {
  // Alt selects the Sys variants, and only those lead to the close and full-screen shortcuts in
  // Window_Proc.
  const bool alt = (e.flags & kWindowEventAlt) != 0;
  switch (e.kind) {
    case WindowEventKind::KeyDown:
      return {alt ? WindowMsg::SysKeyDown : WindowMsg::KeyDown, e.key, int32_t(e.flags)};
    case WindowEventKind::KeyUp:
      return {alt ? WindowMsg::SysKeyUp : WindowMsg::KeyUp, e.key, int32_t(e.flags)};
    case WindowEventKind::Char:
      return {WindowMsg::Char, e.key};
    case WindowEventKind::MouseMove:
      return {WindowMsg::MouseMove, 0, 0, e.x, e.y};
    case WindowEventKind::MouseDown:
      return {WindowMsg::MouseDown, e.key, 0, e.x, e.y};
    case WindowEventKind::MouseUp:
      return {WindowMsg::MouseUp, e.key, 0, e.x, e.y};
    case WindowEventKind::MouseWheel:
      // The wheel amount arrives in the event's y and travels on in a, where Window_Proc tests it
      // for zero.
      return {WindowMsg::MouseWheel, e.y};
    case WindowEventKind::TouchDown:
      // For touches the key field carries the pointer id, which PointerMessage compares with its
      // slots.
      return {WindowMsg::PointerDown, e.key, 0, e.x, e.y};
    case WindowEventKind::TouchMove:
      return {WindowMsg::PointerUpdate, e.key, 0, e.x, e.y};
    case WindowEventKind::TouchUp:
      return {WindowMsg::PointerUp, e.key, 0, e.x, e.y};
    case WindowEventKind::Close:
      return {WindowMsg::Close};
    case WindowEventKind::Resize:
      // The size type in a stays 0, one of the two values that ResizeAfterSize accepts.
      return {WindowMsg::Size, 0, 0, e.x, e.y};
    case WindowEventKind::DeviceChange:
      return {WindowMsg::DeviceChange};
    default:
      // Destroy posts the quit, so a new event kind needs its own case here or must be handled
      // before this call.
      return {WindowMsg::Destroy};  // focus events are handled by the caller
  }
}

// A focus change arrives as the system's sequence of messages.
void FocusChanged(bool gained) {
  if (gained) {
    Window_Proc({WindowMsg::ActivateApp, 1});
    Window_Proc({WindowMsg::NcActivate, 1});
    Window_Proc({WindowMsg::Activate, 1});
    Window_Proc({WindowMsg::SetFocus});
  } else {
    // The 1 in b is what makes Window_HandleInputMessage register the pause event. The ActivateApp
    // that follows clears the keyboard, and KillFocus comes last to release buttons and pointers.
    Window_Proc({WindowMsg::Activate, 0, 1});
    Window_Proc({WindowMsg::ActivateApp, 0});
    Window_Proc({WindowMsg::NcActivate, 0});
    Window_Proc({WindowMsg::KillFocus});
  }
}

// Pairs of cursor constant and platform slot. Several constants share a slot, for example -13 to
// -18 all give 11; a constant that is absent leaves the cursor as it was.
constexpr int32_t kCursorSlotOfConstant[][2] = {{0, 0},    {-2, 0},   {-1, 1},   {-5, 1},   {-3, 2},   {-4, 3},
                                                {-6, 4},   {-7, 5},   {-8, 6},   {-9, 7},   {-10, 8},  {-11, 9},
                                                {-12, 10}, {-21, 10}, {-13, 11}, {-14, 11}, {-15, 11}, {-16, 11},
                                                {-17, 11}, {-18, 11}, {-19, 12}, {-22, 14}};

}  // namespace

// ---- creation ------------------------------------------------------------------------------

void Window_FitToScreen(int32_t screenWidth, int32_t screenHeight, int32_t caption, uint32_t flags, int32_t* width,
                        int32_t* height) {
  const bool keepAspect = (flags & kWindowFlagKeepAspect) != 0;
  if (screenWidth < *width) {
    // The other side is scaled before *width is overwritten, since the ratio needs the old value.
    if (keepAspect) *height = int32_t(double(*height) * double(screenWidth) / double(*width));
    *width = screenWidth;
  }
  // Runs on the already reduced size, so both steps can apply. Keeping the aspect, 2000x1600 on a
  // 1000x400 screen without a caption becomes 1000x800 and then 500x400.
  const int32_t room = screenHeight - caption;
  if (room < *height) {
    if (keepAspect) *width = int32_t(double(room) / double(*height) * double(*width));
    *height = room;
  }
}

// Fits the requested size to the screen, fills the shared block, overlays what a parent process
// left there and then creates the platform window. It returns false when an input or dialog script
// fails to load or the platform refuses the window; exists is set only after success.
bool Window_Create(int32_t width, int32_t height) {
  WindowState& w = Window_State;
  SharedRunnerBlock& b = SharedBlock_Get();
  CPlatformWindow& platform = PlatformWindow_Get();
  if (WindowProc_Hooks.gamepadCreateSlots) WindowProc_Hooks.gamepadCreateSlots();
  // What a parent process left in the block, before this window's values go in.
  const SharedRunnerBlock parent = b;
  const uint32_t flags = GameData_Header.windowFlags;
  {
    // Either backend plays an input script; dialog answers are scripted headless only.
    std::string error;
    const bool headless = dynamic_cast<CHeadlessWindow*>(&platform) != nullptr;
    if (!platform.LoadScriptFromEnvironment(&error) || (headless && !DialogScript_LoadFromEnvironment(&error))) {
      // A run whose script is wrong would test something else: it stops here.
      DebugConsole->Output("%s\n", error.c_str());
      return false;
    }
  }
  int32_t screenWidth = 0, screenHeight = 0;
  platform.ScreenSize(&screenWidth, &screenHeight);
  const bool borderless = (flags & kWindowFlagBorderless) != 0;
  const bool fullScreen = (flags & kWindowFlagFullScreen) != 0;
  // A borderless window has no caption, so the fit may use the full screen height.
  const int32_t caption = borderless ? 0 : platform.CaptionHeight();
  Window_FitToScreen(screenWidth, screenHeight, caption, flags, &width, &height);
  b.clientWidth = b.windowWidth = width;
  b.clientHeight = b.windowHeight = height;
  w.windowedStyle = (flags & kWindowFlagResizable) != 0 ? kWindowStyleOverlapped : kWindowStyleFixed;
  w.style = borderless ? w.borderlessStyle : w.windowedStyle;
  // The fitted size is kept as the saved size, and the popup style also removes the caption from
  // the outer height below.
  if (fullScreen) {
    b.savedWidth = width;
    b.savedHeight = height;
    w.style = kWindowStylePopup;
  }
  // Centred client area; the outer rectangle adds the caption.
  InfoConsole->Output("AdjustWindowRectEx\n");
  const int32_t outerWidth = width;
  const int32_t outerHeight = height + (w.style == kWindowStylePopup ? 0 : caption);
  b.windowWidth = outerWidth;
  b.windowHeight = outerHeight;
  // Centres the outer rectangle: 1280 wide on a 1920 wide screen gives x = 320. The description
  // below takes the client size, without the caption.
  b.windowX = (screenWidth - outerWidth) / 2;
  b.windowY = (screenHeight - outerHeight) / 2;
  InfoConsole->Output("RegisterClassEx\n");
  InfoConsole->Output("CreateWindowEx\n");
  PlatformWindowDesc desc;
  desc.x = b.windowX;
  desc.y = b.windowY;
  desc.width = width;
  desc.height = height;
  if (SharedBlock_Inherited()) {
    // The parent left its window here: same client rectangle and styles,
    // hidden until the first frame is presented.
    w.startedByGameChange = true;
    // Reads the copy taken at the top, because b already holds this window's own values.
    desc.x = parent.windowX;
    // The style comparison uses this window's windowedStyle, so it has to come before the parent's
    // value replaces it below.
    desc.y = parent.windowY - (parent.createStyle == w.windowedStyle ? caption : 0);
    desc.width = parent.clientWidth > 0 ? parent.clientWidth : width;
    desc.height = parent.clientHeight > 0 ? parent.clientHeight : height;
    // The visible bit is removed because the window starts hidden; the block gets it back after
    // creation.
    if (parent.currentStyle != 0) w.style = parent.currentStyle & ~kWindowStyleVisible;
    if (parent.borderlessStyle != 0) w.borderlessStyle = parent.borderlessStyle;
    if (parent.windowedStyle != 0) w.windowedStyle = parent.windowedStyle;
  }
  desc.resizable = (flags & kWindowFlagResizable) != 0;
  desc.borderless = borderless;
  desc.fullScreen = fullScreen;
  desc.hidden = w.startedByGameChange;
  // The style may have come from the parent, so the game's own flag is not enough to decide this.
  desc.borderless = desc.borderless || w.style == w.borderlessStyle;
  desc.openGL = Platform_Backend() == PlatformBackend::Desktop;
  desc.caption = w.caption;
  if (!platform.Create(desc)) {
    OutputConsole->Output("Failed to create mainwindow\n");
    return false;
  }
  w.exists = true;
  // Published only once the window exists; Window_Destroy sets it back to 0.
  b.windowHandle = uint64_t(platform.NativeHandle());
  b.currentStyle = w.style | kWindowStyleVisible;
  b.createStyle = w.style;
  b.borderlessStyle = w.borderlessStyle;
  b.windowedStyle = w.windowedStyle;
  platform.SetCaption(w.caption.c_str());
  // The cursor needs both the header flag and the option. Otherwise code -1 is used, which the
  // table maps to slot 1.
  const bool showCursor = (flags & kWindowFlagCursor) != 0 && GameOptions_Settings.cursorShown;
  Window_SetCursorCode(showCursor ? 0 : -1);
  return true;
}

void Window_Destroy() {
  // Makes a second call, or one before creation, do nothing.
  if (!Window_State.exists) return;
  PlatformWindow_Get().Destroy();
  Window_State.exists = false;
  SharedBlock_Get().windowHandle = 0;
}

uintptr_t Window_NativeHandle() { return Window_State.exists ? PlatformWindow_Get().NativeHandle() : 0; }

void Window_GetClientSize(int32_t* width, int32_t* height) { PlatformWindow_Get().GetClientSize(width, height); }

void Window_SetCursorCode(int32_t code) {
  WindowState& w = Window_State;
  // The requested code is stored even when the lock below overrides it, so that unlocking can
  // bring it back.
  w.cursorCode = code;
  int32_t slot = -1;
  for (const auto& entry : kCursorSlotOfConstant)
    if (entry[0] == code) slot = entry[1];
  // A locked mouse forces slot 1, whatever code was asked for.
  if (IO_Frame.mouseLock != 0) slot = 1;
  // An unknown code keeps the current cursor slot.
  if (slot < 0) return;
  w.cursorSlot = slot;
  if (GameOptions_Settings.cursorShown) PlatformWindow_Get().SetCursorSlot(slot);
}

void Window_SetMouseLocked(bool on) {
  // Repeating the current state must not restart the skip counter set below.
  if ((IO_Frame.mouseLock != 0) == on) return;
  IO_Frame.mouseLockSkip = 10;
  IO_Frame.mouseLock = on ? 1 : 0;
  // Has to follow the change of mouseLock, which Window_SetCursorCode reads to choose the slot.
  Window_SetCursorCode(Window_State.cursorCode);
}

// ---- the procedure ----------------------------------------------------------------------------

int32_t Window_Proc(const WindowMessage& m) {
  WindowState& w = Window_State;
  SharedRunnerBlock& b = SharedBlock_Get();
  CPlatformWindow& platform = PlatformWindow_Get();
  // Each case answers 0 except a wheel message with no movement, which answers 1 and goes no
  // further.
  switch (m.kind) {
    case WindowMsg::Destroy:
      Window_PostQuit();
      return 0;
    case WindowMsg::Size:
      // The first size message is swallowed and triggers no resize.
      if (!w.firstSizeSeen) {
        w.firstSizeSeen = true;
        return 0;
      }
      // During a drag the sizes are ignored; ExitSizeMove asks for the final one.
      if (!w.sizing) Window_HandleInputMessage({WindowMsg::ResizeAfterSize, m.a, 0, m.x, m.y});
      return 0;
    case WindowMsg::Activate:
      Window_HandleInputMessage(m);
      if (b.fullScreen != 0 && b.borderlessKind == 0 && WindowProc_Hooks.restoreOrMinimise)
        WindowProc_Hooks.restoreOrMinimise(m.a != 0);
      return 0;
    case WindowMsg::NcActivate:
      // This message can give focus but never takes it away; KillFocus and ActivateApp do that.
      if (b.hasFocus == 0 && m.a != 0) b.hasFocus = 1;
      if (b.fullScreen != 0 && b.borderlessKind == 0 && b.displayOwned == 0) {
        DebugConsole->Output("Trying to reset display as we're not in fullscreen\n");
        // No pending size is set here; the countdown alone brings Window_ResizeTick to the swap
        // chain step.
        w.resizeCountdown = 10;
      }
      return 0;
    case WindowMsg::SetFocus:
      b.hasFocus = 1;
      return 0;
    case WindowMsg::KillFocus:
      b.hasFocus = 0;
      ReleaseAllMouseDevices();
      return 0;
    case WindowMsg::Close:
      CloseRequested();
      return 0;
    case WindowMsg::ActivateApp:
      Window_HandleInputMessage(m);
      b.hasFocus = m.a != 0 ? 1 : 0;
      return 0;
    case WindowMsg::MouseDown:
      // Captures on the first button down and releases on the last one up: left, right, left up,
      // right up counts 1, 2, 1, 0. In wallpaper mode the && stops before the count changes.
      if (!Options_WallpaperMode && w.captureCount++ == 0) platform.CaptureMouse(true);
      IO_OnMouseDown(m.a, m.x, m.y);
      return 0;
    case WindowMsg::MouseUp:
      if (!Options_WallpaperMode && w.captureCount > 0 && --w.captureCount == 0) platform.CaptureMouse(false);
      IO_OnMouseUp(m.a, m.x, m.y);
      return 0;
    case WindowMsg::CaptureChanged:
      // After the reset the next press captures again, and releases still to come leave the count
      // at 0.
      if (m.a != 0) w.captureCount = 0;
      return 0;
    case WindowMsg::SysKeyDown:
      // Alt+F4 is the system's close; Alt+Enter also switches full screen.
      if (m.a == 0x73) {
        CloseRequested();
        return 0;
      }
      // Auto-repeat is filtered out, or holding the keys would keep toggling. The press then still
      // goes to the game as a key.
      if (m.a == 13 && (uint32_t(m.b) & kWindowEventRepeat) == 0) Window_Proc({WindowMsg::FullScreenCommand});
      WindowKey(m.a, uint32_t(m.b), true);
      return 0;
    case WindowMsg::KeyDown:
      WindowKey(m.a, uint32_t(m.b), true);
      return 0;
    case WindowMsg::KeyUp:
    case WindowMsg::SysKeyUp:
      WindowKey(m.a, uint32_t(m.b), false);
      return 0;
    case WindowMsg::Char:
      Window_HandleInputMessage(m);
      return 0;
    case WindowMsg::FullScreenCommand:
      if (GameOptions_Settings.altEnterTogglesFullScreen && WindowProc_Hooks.toggleFullScreen)
        WindowProc_Hooks.toggleFullScreen();
      return 0;
    case WindowMsg::MouseMove:
    case WindowMsg::DeviceChange:
      Window_HandleInputMessage(m);
      return 0;
    case WindowMsg::MouseWheel:
      if (m.a == 0) return 1;
      Window_HandleInputMessage(m);
      return 0;
    case WindowMsg::Sizing:
      w.sizing = true;
      return 0;
    case WindowMsg::ExitSizeMove:
      // A drag that only moved the window never set sizing, so it asks for no resize.
      if (w.sizing) {
        w.sizing = false;
        int32_t cw = 0, ch = 0;
        platform.GetClientSize(&cw, &ch);
        Window_HandleInputMessage({WindowMsg::ResizeAfterDrag, 0, 0, cw, ch});
      }
      return 0;
    case WindowMsg::PointerDown:
    case WindowMsg::PointerUpdate:
    case WindowMsg::PointerUp:
      PointerMessage(m);
      return 0;
    case WindowMsg::ImeOpenCandidate:
      if (WindowProc_Hooks.leaveFullScreen) WindowProc_Hooks.leaveFullScreen();
      return 0;
    default:
      Window_HandleInputMessage(m);
      return 0;
  }
}

void Window_HandleInputMessage(const WindowMessage& m) {
  WindowState& w = Window_State;
  switch (m.kind) {
    case WindowMsg::Activate:
      // b is non-zero only in the focus-loss sequence of FocusChanged, so a plain deactivation
      // without it does not pause.
      if (m.a == 0 && m.b != 0) Runner_PauseEventRegistered = true;
      break;
    case WindowMsg::Close:
      CloseRequested();
      break;
    case WindowMsg::ActivateApp:
      // Cleared on gain and on loss alike, since key releases made while another application is
      // active may never arrive here.
      IO_ClearKeyboard();
      IO_ClearMouseDevice(0);
      break;
    case WindowMsg::Char:
      IO_OnChar(m.a);
      break;
    case WindowMsg::MouseMove:
      // Keeps the low 16 bits as a signed value, so 65535 becomes -1.
      IO_OnMouseMove(int16_t(m.x), int16_t(m.y));
      break;
    case WindowMsg::MouseWheel:
      IO_OnWheel(m.a);
      break;
    case WindowMsg::DeviceChange:
      if (WindowProc_Hooks.gamepadRescan) WindowProc_Hooks.gamepadRescan();
      break;
    case WindowMsg::PostedKeyDown:
      // b packs the repeat flag in bit 0 and the modifiers above it: 11 means modifiers 5 and
      // repeat 1. The key-up message below carries plain modifiers.
      IO_OnKeyDown(m.a, m.b >> 1, m.b & 1);
      break;
    case WindowMsg::PostedKeyUp:
      IO_OnKeyUp(m.a, m.b);
      break;
    case WindowMsg::PostedMouseDown:
      IO_OnMouseDown(m.a, m.x, m.y);
      break;
    case WindowMsg::PostedMouseUp:
      IO_OnMouseUp(m.a, m.x, m.y);
      break;
    case WindowMsg::ResizeAfterSize:
      // While a countdown is running, further sizes are ignored and the one already pending stays.
      if (SharedBlock_Get().fullScreen != 0 || (m.a != 0 && m.a != 2) || w.resizeCountdown > 0) break;
      if (WindowProc_Hooks.swapChainResizing && WindowProc_Hooks.swapChainResizing()) break;
      // If either side is 0, both become -1. Window_ResizeTick then skips the client resize but
      // still reaches the swap chain step.
      w.pendingWidth = m.x == 0 || m.y == 0 ? -1 : m.x;
      w.pendingHeight = m.x == 0 || m.y == 0 ? -1 : m.y;
      w.resizeCountdown = 10;
      break;
    case WindowMsg::ResizeAfterDrag:
      // A drag always replaces the pending size and restarts the countdown, with each side at
      // least 1.
      w.pendingWidth = std::max(1, m.x);
      w.pendingHeight = std::max(1, m.y);
      w.resizeCountdown = 10;
      break;
    default:
      break;
  }
}

void Window_HandleEvent(const WindowEvent& e) {
  // Focus events must be caught here, because MessageOfEvent would turn them into Destroy and end
  // the game.
  if (e.kind == WindowEventKind::FocusGained || e.kind == WindowEventKind::FocusLost) {
    FocusChanged(e.kind == WindowEventKind::FocusGained);
  } else if (e.kind >= WindowEventKind::PadConnect && e.kind <= WindowEventKind::PadAxis) {
    // The range test relies on the pad kinds standing together in the enum, from PadConnect to
    // PadAxis.
    if (WindowProc_Hooks.gamepadScriptEvent) WindowProc_Hooks.gamepadScriptEvent(e);
  } else {
    Window_Proc(MessageOfEvent(e));
  }
}

bool Window_Pump() {
  // Other threads poll nothing and are told to carry on.
  if (!Platform_IsMainThread()) return true;
  CPlatformWindow& platform = PlatformWindow_Get();
  WindowEvent e;
  while (!g_windowQuitPosted && platform.Poll(Frame_Timing.framesRun, &e)) Window_HandleEvent(e);
  if (!g_windowQuitPosted) return true;
  // Clearing the flag means one posted quit is reported once. Polling stops as soon as a quit is
  // posted, and later events are left unpolled.
  g_windowQuitPosted = false;
  return false;
}

void Window_PostQuit() { g_windowQuitPosted = true; }

bool Window_QuitPosted() { return g_windowQuitPosted; }

void Window_BringToFront() { PlatformWindow_Get().Show(); }

void Window_ShowAfterPresent() {
  WindowState& w = Window_State;
  PlatformWindow_Get().Show();
  // The window is shown on each call, but the shared count rises at most once, and only in a
  // process started by a game change.
  if (!w.startedByGameChange || w.presentCounted) return;
  // The parent waits for this count to change before it exits.
  w.presentCounted = true;
  ++SharedBlock_Get().framesPresented;
}

void Window_ResizeTick() {
  WindowState& w = Window_State;
  // From a countdown of 10, nine ticks ask for the client size and the tenth resizes the swap
  // chain and ends the countdown.
  if (w.resizeCountdown > 1) {
    --w.resizeCountdown;
    if (SharedBlock_Get().fullScreen == 0 && w.pendingWidth > 0 && w.pendingHeight > 0 && WindowProc_Hooks.resizeToClient)
      WindowProc_Hooks.resizeToClient(w.pendingWidth, w.pendingHeight);
  } else if (w.resizeCountdown == 1) {
    if (WindowProc_Hooks.resizeSwapChain) WindowProc_Hooks.resizeSwapChain();
    w.resizeCountdown = 0;
  }
}

// ---- splash -------------------------------------------------------------------------------------

bool Splash_IsPresent() { return LoadSave_FileExists("splash.png"); }

void Splash_Draw(int32_t frame) {
  SplashState& s = g_splash;
  // A negative frame frees the texture and resets the state, so a later splash would load afresh.
  if (frame < 0) {
    if (s.texture >= 0 && WindowProc_Hooks.splashFreeTexture) WindowProc_Hooks.splashFreeTexture(s.texture);
    s = SplashState();
    return;
  }
  // Tries to load on the first call only; a missing or bad image is not retried on each frame.
  if (s.texture < 0 && s.calls == 0) {
    if (LoadSave_ReadBundleFile("splash.png", &s.bytes) && WindowProc_Hooks.splashCreateTexture)
      s.texture = WindowProc_Hooks.splashCreateTexture(s.bytes, &s.width, &s.height);
  }
  if (s.texture >= 0 && s.width > 0 && s.height > 0 && WindowProc_Hooks.splashDraw) {
    int32_t ww = 0, wh = 0;
    Window_GetClientSize(&ww, &wh);
    // Whole image, aspect kept: bars on the sides of a wider window, above and below in a taller one.
    const float imageAspect = float(s.width) / float(s.height);
    // A window of height 0 is treated as having the image's aspect, which avoids the division.
    const float windowAspect = wh > 0 ? float(ww) / float(wh) : imageAspect;
    float x = 0.0f, y = 0.0f, dw = float(ww), dh = float(wh);
    // An 800x600 image in a 1600x900 window is drawn 900 * 4 / 3 = 1200 wide, at x = (1600 - 1200)
    // / 2 = 200.
    if (windowAspect > imageAspect) {
      dw = float(wh) * imageAspect;
      x = (float(ww) - dw) * 0.5f;
    } else if (windowAspect < imageAspect) {
      dh = float(ww) / imageAspect;
      y = (float(wh) - dh) * 0.5f;
    }
    WindowProc_Hooks.splashDraw(s.texture, x, y, dw, dh, ww, wh);
  }
  // The first call returns without waiting; each later one sleeps after drawing, which holds the
  // splash on screen.
  if (s.calls++ > 0) Platform_ClockSleep(500000);
}

// ---- drawing helpers ------------------------------------------------------------------------------

float Depth_Clamp(float depth) { return std::clamp(depth, -16000.0f, 16000.0f); }

void GR_SetViewArea(float x, float y, float width, float height, float angle) {
  // A camera at (x + w/2, y + h/2, -16000) looking at depth 0, up rotated by
  // the angle, orthographic w by h: the graphics module's 2D view builds it.
  if (WindowProc_Hooks.setView) WindowProc_Hooks.setView(x, y, width, height, angle);
}

// ---- state ------------------------------------------------------------------------------------------

void Window_ResetAll() {
  // This forgets exists without destroying anything, and Window_Destroy then does nothing, so a
  // live window has to be destroyed first.
  Window_State = WindowState();
  WindowControl_Reset();
  AppSurface_State = AppSurfaceState();
  // Runs after the surface state is replaced; it switches the surface on and empties the view
  // ports.
  Window_InitState();
  SharedBlock_Get() = SharedBlock_Initial();
  g_windowQuitPosted = false;
  g_splash = SplashState();
}

void Window_InstallRunHooks() {
  RunHooks& h = Run_Hooks;
  h.windowCreate = &Window_Create;
  h.ioInit = &IO_Init;
  h.ioEnd = &IO_End;
  h.ioUpdate = &IO_Update;
  h.keyboardEvents = &Dispatch_KeyboardEvents;
  h.mouseEvents = &HandleMouse;
  h.pumpMessages = &Window_Pump;
  h.windowResizeTick = &Window_ResizeTick;
  // Reads the shared block at each call, so the frame loop sees focus changes as they happen.
  h.windowHasFocus = [] { return SharedBlock_Get().hasFocus != 0; };
  h.setCursor = &Window_SetCursorCode;
  h.splashPresent = &Splash_IsPresent;
  h.splashDrawFrame = &Splash_Draw;
  // A frame of -1 is the release request that Splash_Draw understands.
  h.splashRelease = [] { Splash_Draw(-1); };
  IO_Hooks.clientSize = &Window_GetClientSize;
  // Looks up the platform window when called, not when the hooks are installed.
  IO_Hooks.warpCursor = [](int32_t x, int32_t y) { PlatformWindow_Get().WarpCursor(x, y); };
  IO_Hooks.pumpMessages = [] { Window_ProcessMessages(); };
  IO_InstallVariableHooks();
  BuiltinVariable_Hooks.mouseRoomX = &IO_GetMouseRoomX;
  BuiltinVariable_Hooks.mouseRoomY = &IO_GetMouseRoomY;
  InputEvent_Hooks.mouseRoomPosition = [](int32_t device, float* x, float* y) {
    *x = float(IO_GetMouseRoomX(device));
    *y = float(IO_GetMouseRoomY(device));
  };
}
