// The pointer world's fakes and the stand-in for the capture part of the tick.
#include "tests/scriptlibs/input/pointer/pointer_fixture.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Console.h"

namespace {

// Stands in for the engine's window, display, camera and room while the pointer tests run, and
// imitates one tick. The fakes read the shared PointerWorld through W() at the moment they are
// called, so a test changes what the scripts see by writing to the world between calls. SetUp
// resets that world, replaces the built-ins and saves two hook tables; TearDown undoes this. In
// between, Frame advances the library's frame counter, retries capture through the real setter and
// stores the new pointer arrays in the library state.
PointerWorld& W() { return g_pointerWorld; }

void Real(RValue* result, double value) {
  RValue_Free(result);
  RValue_InitReal(result, value);
}
void Give(RValue* result, const CValue& value) { RValue_Assign(result, &value.v); }

// The expression is evaluated on every call, not once. A counting fake passes a comma expression,
// which raises the counter and then yields the value; its outer parentheses keep the preprocessor
// from splitting it into two arguments.
#define POINTER_FAKE(name, expr) \
  void name(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { Real(result, (expr)); }
POINTER_FAKE(FakeWindowX, W().windowX)
POINTER_FAKE(FakeWindowY, W().windowY)
POINTER_FAKE(FakeWindowW, (++W().windowSizeReads, W().windowW))
POINTER_FAKE(FakeWindowH, (++W().windowSizeReads, W().windowH))
POINTER_FAKE(FakeFullscreen, W().fullscreen ? 1 : 0)
POINTER_FAKE(FakeDisplayMouseX, W().displayMouseX)
POINTER_FAKE(FakeDisplayMouseY, W().displayMouseY)
POINTER_FAKE(FakeGuiW, (++W().guiReads, W().guiW))
POINTER_FAKE(FakeGuiH, (++W().guiReads, W().guiH))
POINTER_FAKE(FakeSurfaceW, (++W().surfaceReads, W().surfaceW))
POINTER_FAKE(FakeSurfaceH, (++W().surfaceReads, W().surfaceH))
POINTER_FAKE(FakeCameraX, (++W().cameraReads, W().camX))
POINTER_FAKE(FakeCameraY, (++W().cameraReads, W().camY))
POINTER_FAKE(FakeCameraW, (++W().cameraReads, W().camW))
POINTER_FAKE(FakeCameraH, (++W().cameraReads, W().camH))
POINTER_FAKE(FakeCameraAngle, (++W().cameraReads, W().camAngle))
POINTER_FAKE(FakeRoomMouseX, W().roomMouseX)
POINTER_FAKE(FakeRoomMouseY, W().roomMouseY)
POINTER_FAKE(FakeGuiMouseX, W().guiMouseX)
POINTER_FAKE(FakeGuiMouseY, W().guiMouseY)
#undef POINTER_FAKE

CValue Numbers(const std::vector<double>& numbers) {
  CValue array = CallBuiltin("array_create", {CValue(int32_t(numbers.size())), CValue(0)});
  for (size_t i = 0; i < numbers.size(); ++i) array[int32_t(i)] = numbers[i];
  return array;
}

void FakePosition(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  ++W().positionReads;
  Give(result, Numbers({W().drawn[0], W().drawn[1], W().drawn[2], W().drawn[3]}));
}

// The part of the rectangle on each monitor (zeros where it misses one), then the monitor.
void FakeVisibleRects(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ++W().rectReads;
  const double x1 = RValue_GetReal(&args[0]), y1 = RValue_GetReal(&args[1]);
  const double x2 = RValue_GetReal(&args[2]), y2 = RValue_GetReal(&args[3]);
  std::vector<double> out;
  for (const auto& m : W().monitors) {
    // Arguments 2 and 3 are the right and bottom edges, not a size. For a window from x 1500 to
    // 2500, the monitor 0 to 1920 gives 1500 to 1920 and the monitor 1920 to 3840 gives 1920 to
    // 2500.
    const double l = std::max(x1, m[0]), t = std::max(y1, m[1]), r = std::min(x2, m[2]), b = std::min(y2, m[3]);
    // Strict tests, so touching is not overlapping: a window that ends at x 1920 has l = r = 1920
    // on the second monitor and gets zeros there.
    const bool overlaps = l < r && t < b;
    for (double v : {overlaps ? l : 0, overlaps ? t : 0, overlaps ? r : 0, overlaps ? b : 0}) out.push_back(v);
    for (double v : m) out.push_back(v);
  }
  Give(result, Numbers(out));
}

void FakeMouseSet(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only logs the request. The scripted mouse stays where the test put it, so the same offset from
  // the centre is measured again on the next frame.
  W().warps.push_back(InputText(&args[0]) + "," + InputText(&args[1]));
  RValue_Free(result);
  RValue_InitUndefined(result);
}

void FakeSteamShow(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string line = "show";
  for (int32_t i = 0; i < argc; ++i) line += " " + InputText(&args[i]);
  W().steam.push_back(line);
  Real(result, 1);
}
void FakeSteamDismiss(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  W().steam.push_back("dismiss");
  Real(result, 1);
}

// The room hook is a plain function without access to the fixture, so SetUp publishes the
// fixture's views here.
RoomViewRecord* g_views = nullptr;
bool FakeRoom(RoomFields* out) {
  *out = RoomFields{};
  out->width = &W().roomW;
  out->height = &W().roomH;
  out->viewsEnabled = &W().viewsEnabled;
  out->views = g_views;
  return true;
}

int32_t KeyNow() { return IO_Frame.currentKey; }
int32_t ButtonNow(int32_t device) { return IO_Frame.currentButton[device]; }
int64_t ClockNow() { return W().microseconds; }

CValue Element(const CValue& array, int32_t i) { return array[i]; }

}  // namespace

void InputPointerTest::SetUp() {
  InputLibTest::SetUp();
  // The world is a global that outlives each fixture, so counters, logged calls and monitors from
  // the preceding test are dropped here.
  g_pointerWorld = PointerWorld{};
  IO_ResetAll();
  // TearDown does not unregister these two names, so a later test in the same process finds them
  // present and skips the block. The first name answers for both.
  if (BuiltinFunction_IndexOf("steam_show_floating_gamepad_text_input") < 0) {
    BuiltinFunction_Register("steam_show_floating_gamepad_text_input", &FakeSteamShow, 5);
    BuiltinFunction_Register("steam_dismiss_floating_gamepad_text_input", &FakeSteamDismiss, 0);
    ScriptRegistry_UseWithoutDataFile();
  }
  const std::pair<const char*, NativeFunction> fakes[] = {
      {"window_get_x", &FakeWindowX},
      {"window_get_y", &FakeWindowY},
      {"window_get_width", &FakeWindowW},
      {"window_get_height", &FakeWindowH},
      {"window_get_fullscreen", &FakeFullscreen},
      {"window_get_visible_rects", &FakeVisibleRects},
      {"window_mouse_set", &FakeMouseSet},
      {"display_mouse_get_x", &FakeDisplayMouseX},
      {"display_mouse_get_y", &FakeDisplayMouseY},
      {"display_get_gui_width", &FakeGuiW},
      {"display_get_gui_height", &FakeGuiH},
      {"application_get_position", &FakePosition},
      {"surface_get_width", &FakeSurfaceW},
      {"surface_get_height", &FakeSurfaceH},
      {"camera_get_view_x", &FakeCameraX},
      {"camera_get_view_y", &FakeCameraY},
      {"camera_get_view_width", &FakeCameraW},
      {"camera_get_view_height", &FakeCameraH},
      {"camera_get_view_angle", &FakeCameraAngle},
      {"device_mouse_x", &FakeRoomMouseX},
      {"device_mouse_y", &FakeRoomMouseY},
      {"device_mouse_x_to_gui", &FakeGuiMouseX},
      {"device_mouse_y_to_gui", &FakeGuiMouseY},
      {"steam_show_floating_gamepad_text_input", &FakeSteamShow},
      {"steam_dismiss_floating_gamepad_text_input", &FakeSteamDismiss},
  };
  for (const auto& fake : fakes) replaced_.push_back(std::make_unique<CReplacedBuiltin>(fake.first, fake.second));
  // Each hook table must be copied before its entries are overwritten, or TearDown would put the
  // fakes back.
  savedVariables_ = BuiltinVariable_Hooks;
  BuiltinVariable_Hooks.currentKey = &KeyNow;
  BuiltinVariable_Hooks.mouseButton = &ButtonNow;
  BuiltinVariable_Hooks.microseconds = &ClockNow;
  savedRoom_ = Room_Hooks;
  g_views = views_;
  views_[0] = RoomViewRecord{};
  views_[0].visible = 1;
  views_[0].camera = 3;
  Room_Hooks.current = &FakeRoom;
  // The pointer's own scripts in the seam.
  input_pointer::FillHooks(InputLib_Hooks);
}

void InputPointerTest::TearDown() {
  replaced_.clear();
  BuiltinVariable_Hooks = savedVariables_;
  Room_Hooks = savedRoom_;
  // The views belong to the fixture and die with it, so the global must not keep pointing at them.
  g_views = nullptr;
  IO_ResetAll();
  InputLibTest::TearDown();
}

void InputPointerTest::StartQuietly() {
  // The capture lasts until this function returns, so it takes what Start writes and nothing that
  // the test writes later.
  CConsoleCapture quiet;
  Start();
}

void InputPointerTest::Button(int32_t button, bool held, bool pressed, bool released) {
  // Buttons count from 1 and the arrays from 0, so button must be at least 1. All three flags are
  // written: a call that omits pressed also clears an earlier press.
  IO_Frame.buttonHeld[0][button - 1] = held;
  IO_Frame.buttonPressed[0][button - 1] = pressed;
  IO_Frame.buttonReleased[0][button - 1] = released;
}

void InputPointerTest::Key(int32_t key, bool held, bool pressed, bool released) {
  IO_Frame.held[key] = held;
  IO_Frame.pressed[key] = pressed;
  IO_Frame.released[key] = released;
}

void InputPointerTest::Frame() {
  // The counter goes up first, so a capture retried below is stamped with the new frame's number.
  SetState("__frame", Get("__frame") + 1);
  SetState("__cleared", false);
  const PointerWorld& w = g_pointerWorld;
  const double window[4] = {w.windowX, w.windowY, w.windowW, w.windowH};
  if (Get("__mouse_capture").Bool() && Get("__game_input_allowed").Bool()) {
    // The first captured frame only records the window, as there is nothing to compare it with.
    // The record is not updated while capture is off, so a move made then shows up as a change
    // once capture is on again.
    bool changed = windowSeen_ && !std::equal(window, window + 4, lastWindow_);
    if (w.fullscreen) changed = false;
    std::copy(window, window + 4, lastWindow_);
    windowSeen_ = true;
    // Passed back to the setter on a retry, because the setter falls back to 1 when no sensitivity
    // is given.
    const CValue sensitivity = Get("__mouse_capture_sensitivity");
    if (changed) {
      SetState("__mouse_capture_blocked", true);
      Call(input_pointer::qxl_Script_input_mouse_capture_set, {true, sensitivity});
    } else if (Get("__mouse_capture_blocked").Bool() && IO_Frame.buttonPressed[0][0]) {
      Call(input_pointer::qxl_Script_input_mouse_capture_set, {true, sensitivity});
    }
  }
  double px[3], py[3], dx[3] = {0, 0, 0}, dy[3] = {0, 0, 0};
  for (int32_t i = 0; i < 3; ++i) {
    px[i] = Element(Get("__pointer_x"), i).Real();
    py[i] = Element(Get("__pointer_y"), i).Real();
  }
  bool moved = false;
  // Without focus the old positions are written back with zero motion, and the system pointer is
  // not recentred.
  if (Get("__window_focus").Bool()) {
    // Index 0 is room space, 1 the GUI and 2 the window; the same order holds for all the arrays
    // here.
    const double cx[3] = {w.roomW / 2.0, w.guiW / 2, w.windowW / 2};
    const double cy[3] = {w.roomH / 2.0, w.guiH / 2, w.windowH / 2};
    const double nx[3] = {w.roomMouseX, w.guiMouseX, w.displayMouseX - w.windowX};
    const double ny[3] = {w.roomMouseY, w.guiMouseY, w.displayMouseY - w.windowY};
    if (!Get("__mouse_capture").Bool() || Get("__mouse_capture_blocked").Bool()) {
      for (int32_t i = 0; i < 3; ++i) {
        // The difference must be taken before px and py are overwritten below.
        dx[i] = nx[i] - px[i];
        dy[i] = ny[i] - py[i];
        if (i == 2 && std::hypot(dx[i], dy[i]) > 2) moved = true;
        px[i] = nx[i];
        py[i] = ny[i];
      }
    } else {
      const double sensitivity = Get("__mouse_capture_sensitivity").Real();
      // Capture set in frame 0 gives no motion in frames 1 to 10, where the difference is at most
      // 10; frame 11 is the first to report any. One axis a full pixel off is enough.
      if ((Get("__frame") - Get("__mouse_capture_frame")) > 10.0 &&
          (std::abs(nx[2] - cx[2]) >= 1 || std::abs(ny[2] - cy[2]) >= 1)) {
        for (int32_t i = 0; i < 3; ++i) {
          dx[i] = (nx[i] - cx[i]) * sensitivity;
          dy[i] = (ny[i] - cy[i]) * sensitivity;
          // Compares squares after scaling, in window space only. A scaled motion of 2 gives 4 and
          // does not count as moved, while 2.1 gives 4.41 and does.
          if (i == 2 && dx[i] * dx[i] + dy[i] * dy[i] > 4) moved = true;
          px[i] += dx[i];
          py[i] += dy[i];
        }
      }
      // Outside the test above, so the pointer is also recentred during settling and when it has
      // hardly moved.
      CallBuiltin("window_mouse_set", {CValue(w.windowW / 2), CValue(w.windowH / 2)});
    }
  }
  SetState("__pointer_x", Numbers({px[0], px[1], px[2]}));
  SetState("__pointer_y", Numbers({py[0], py[1], py[2]}));
  SetState("__pointer_dx", Numbers({dx[0], dx[1], dx[2]}));
  SetState("__pointer_dy", Numbers({dy[0], dy[1], dy[2]}));
  SetState("__pointer_moved", moved);
}
