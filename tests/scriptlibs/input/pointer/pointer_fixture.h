// A scripted world for the pointer scripts: a window on a desktop of
// monitors, the application surface's drawn rectangle, a GUI layer, a room
// with view 0 and one camera, the clock, and the engine's own keyboard and
// mouse state (IO_Frame). The window, display, surface and camera built-ins
// are replaced by fakes that read PointerWorld and count the reads the
// transforms must not make; keyboard and mouse checks are the engine's.
// Frame() stands in for the capture part of the system tick.
// Invariant: each test starts from the same world at library frame 0, with
// the real pointer scripts in the seam, and restores every replaced
// built-in and hook.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/run/IO.h"
#include "engine/script/RoomHooks.h"
#include "scriptlibs/input/pointer/InputPointer.h"
#include "tests/scriptlibs/input/input_fixture.h"

struct PointerWorld {
  // The window's client area on the desktop.
  double windowX = 0, windowY = 0, windowW = 1000, windowH = 600;
  bool fullscreen = false;
  // The mouse on the desktop.
  double displayMouseX = 0, displayMouseY = 0;
  // Eight numbers a monitor, as window_get_visible_rects answers; empty: the
  // rectangles are worked out from `monitors` (left, top, right, bottom).
  std::vector<std::array<double, 4>> monitors = {{0, 0, 1920, 1080}};
  double guiW = 400, guiH = 300;
  double surfaceW = 800, surfaceH = 600;
  double drawn[4] = {100, 0, 900, 600};  // application_get_position
  // Room and camera 3.
  int32_t roomW = 640, roomH = 360;
  uint8_t viewsEnabled = 0;
  bool viewVisible = true;
  double camX = 0, camY = 0, camW = 320, camH = 180, camAngle = 0;
  // The room-space and GUI-space pointer the tick reads (device_mouse_*).
  double roomMouseX = 0, roomMouseY = 0, guiMouseX = 0, guiMouseY = 0;
  int64_t microseconds = 1000000;
  // Reads counted.
  int32_t positionReads = 0, cameraReads = 0, windowSizeReads = 0, surfaceReads = 0, guiReads = 0, rectReads = 0;
  std::vector<std::string> warps;  // window_mouse_set
  std::vector<std::string> steam;  // the fake store platform's calls
};
inline PointerWorld g_pointerWorld;

class InputPointerTest : public InputLibTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the library quietly; its state in state_.
  void StartQuietly();
  void SetState(const char* name, const CValue& value) const {
    CallBuiltin("variable_struct_set", {state_, CValue(name), value});
  }
  CValue Get(const char* name) const { return InputMember(state_, name); }
  static CValue Call(ScriptFunction script, std::vector<CValue> args = {}) { return Run(script, std::move(args)); }
  static std::string ErrorOf(ScriptFunction script, std::vector<CValue> args = {}) {
    return MessageOf([&] { Run(script, std::move(args)); });
  }
  // The engine's mouse on device 0 and keyboard this frame.
  static void Button(int32_t button, bool held, bool pressed = false, bool released = false);
  static void Key(int32_t key, bool held, bool pressed = false, bool released = false);

  // One library frame of capture as the tick runs it: the frame counter, the
  // retry (a window change or a left press while blocked) and, while
  // focused, the recentring and the scaled displacement in all three spaces.
  void Frame();

  RoomViewRecord views_[8] = {};

 private:
  std::vector<std::unique_ptr<CReplacedBuiltin>> replaced_;
  BuiltinVariableHooks savedVariables_{};
  RoomHooks savedRoom_{};
  double lastWindow_[4] = {0, 0, 0, 0};
  bool windowSeen_ = false;
};
