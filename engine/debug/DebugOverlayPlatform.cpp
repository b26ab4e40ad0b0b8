// The overlay's platform backend: GUI creation and the per-frame feed of
// display size, time, mouse and keys from the engine's own input state.
// Key states are posted for every mapped code each frame; the modifiers are
// posted only in a frame in which some mapped key is down, so they keep
// their last posted value otherwise (a lone modifier release is seen the
// next time any key is down).
#include <imgui.h>

#include <algorithm>

#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugOverlayGui.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/ImGuiAdapter.h"
#include "engine/debug/LogWindow.h"
#include "engine/platform/Backend.h"
#include "engine/run/IO.h"
#include "engine/run/RunConsole.h"
#include "engine/run/WindowControl.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/ClockUtil.h"

namespace {

// Read by nothing; the platform user data is an empty text.
char g_platformUserData[1] = "";
int64_t g_lastPlatformFrame = 0;

DebugGuiKey KeyRange(int32_t code, int32_t first, DebugGuiKey base) { return DebugGuiKey(base + (code - first)); }

}  // namespace

DebugGuiKey DebugOverlayPlatform_GuiKey(int32_t code) {
  switch (code) {
    case 8:
      return kGuiKey_Backspace;
    case 9:
      return kGuiKey_Tab;
    case 13:
      return kGuiKey_Enter;
    case 19:
      return kGuiKey_Pause;
    case 27:
      return kGuiKey_Escape;
    case 32:
      return kGuiKey_Space;
    case 33:
      return kGuiKey_PageUp;
    case 34:
      return kGuiKey_PageDown;
    case 35:
      return kGuiKey_End;
    case 36:
      return kGuiKey_Home;
    case 37:
      return kGuiKey_LeftArrow;
    case 38:
      return kGuiKey_UpArrow;
    case 39:
      return kGuiKey_RightArrow;
    case 40:
      return kGuiKey_DownArrow;
    case 44:
      return kGuiKey_PrintScreen;
    case 45:
      return kGuiKey_Insert;
    case 46:
      return kGuiKey_Delete;
    case 91:
      return kGuiKey_LeftSuper;
    case 92:
      return kGuiKey_RightSuper;
    case 106:
      return kGuiKey_KeypadMultiply;
    case 107:
      return kGuiKey_KeypadAdd;
    case 109:
      return kGuiKey_KeypadSubtract;
    case 110:
      return kGuiKey_KeypadDecimal;
    case 111:
      return kGuiKey_KeypadDivide;
    case 160:
      return kGuiKey_LeftShift;
    case 161:
      return kGuiKey_RightShift;
    case 162:
      return kGuiKey_LeftCtrl;
    case 163:
      return kGuiKey_RightCtrl;
    case 164:
      return kGuiKey_LeftAlt;
    case 165:
      return kGuiKey_RightAlt;
    case 186:
      return kGuiKey_Semicolon;
    case 187:
      return kGuiKey_Equal;
    case 188:
      return kGuiKey_Comma;
    case 189:
      return kGuiKey_Minus;
    case 190:
      return kGuiKey_Period;
    case 191:
      return kGuiKey_Slash;
    case 192:
      return kGuiKey_GraveAccent;
    case 219:
      return kGuiKey_LeftBracket;
    case 220:
      return kGuiKey_Backslash;
    case 221:
      return kGuiKey_RightBracket;
    case 222:
      return kGuiKey_Apostrophe;
    default:
      break;
  }
  if (code >= 48 && code <= 57) return KeyRange(code, 48, kGuiKey_0);
  if (code >= 65 && code <= 90) return KeyRange(code, 65, kGuiKey_A);
  if (code >= 96 && code <= 105) return KeyRange(code, 96, kGuiKey_Keypad0);
  if (code >= 112 && code <= 123) return KeyRange(code, 112, kGuiKey_F1);
  return kGuiKey_None;
}

void DebugOverlayGui_Create() {
  DebugGui_CheckVersion();
  ImGui::CreateContext();
  ImGui::StyleColorsDark();
  ImGuiIO& io = ImGui::GetIO();
  io.BackendPlatformName = "imgui_impl_Kvg";
  io.BackendRendererName = "imgui_impl_kvg_gfx";
  io.BackendPlatformUserData = g_platformUserData;
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors | ImGuiBackendFlags_RendererHasVtxOffset;
  // Headless runs (tests, CI) leave no settings file behind.
  if (Platform_Backend() == PlatformBackend::Headless) io.IniFilename = nullptr;
  DebugGui_MapNamedKeys(io);
  g_lastPlatformFrame = Timing_Microseconds();
  // From now on everything the engine console prints also reaches the Log window.
  Console_Hooks.logHook = &DebugOverlay_LogSink;
}

void DebugOverlayPlatform_NewFrame() {
  ImGuiIO& io = ImGui::GetIO();
  const float scale = Debug_Overlay.scale > 0.0f ? Debug_Overlay.scale : 1.0f;
  int32_t w = 0, h = 0;
  DebugRender_ClientSize(&w, &h);
  io.DisplaySize = ImVec2(float(std::max(w, 0)) / scale, float(std::max(h, 0)) / scale);
  const int64_t now = Timing_Microseconds();
  const int64_t elapsed = now - g_lastPlatformFrame;
  g_lastPlatformFrame = now;
  // The library needs a positive step; a clock that did not move (the
  // headless clock between sleeps) counts as one microsecond.
  io.DeltaTime = float(std::max<int64_t>(elapsed, 1)) / 1000000.0f;

  const bool buttons[3] = {IO_MouseButtonDown(1, 0), IO_MouseButtonDown(2, 0), IO_MouseButtonDown(3, 0)};
  DebugGui_PostMouse(io, float(Window_GetMouseX()) / scale, float(Window_GetMouseY()) / scale, buttons,
                     IO_GetWheelAmountX(0), IO_GetWheelAmountY(0));
  for (int32_t code = 0; code < 256; ++code) {
    if (DebugOverlayPlatform_GuiKey(code) == kGuiKey_None) continue;
    const bool down = IO_KeyDown(code);
    if (down)
      DebugGui_PostModifiers(io, IO_KeyDown(17), IO_KeyDown(16), IO_KeyDown(18), IO_KeyDown(91) || IO_KeyDown(92));
    DebugGui_PostKey(io, code, down);
  }
}

void DebugOverlayPlatform_AddChar(int32_t code) {
  if (!DebugOverlay_Frame.guiCreated || code <= 0) return;
  ImGui::GetIO().AddInputCharacter(unsigned(code));
}
