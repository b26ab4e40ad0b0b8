// The library started with its real players, sources and verb states over
// the engine's real keyboard, mouse, window and gamepads: a headless
// window with a script of input events (the scripted-input format), the
// engine's input step, and the library's tick or one part of it. The parts
// of the library not built yet stay fakes: the players' cursors and
// vibration, the binding scan, the chords' evaluation (a chord holds while
// its state's `__holds` is true) and the seam entries, which note calls.
// Invariant: each test starts at engine frame 0 with no key, button or pad
// down, and leaves the window, input, gamepad and seam state as it found
// them.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/PlatformWindow.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/IO.h"
#include "engine/run/Window.h"
#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

class InputFramesTest : public InputVerbsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Queues input events, one a line: "<frame> <event> <arguments>" where
  // frame counts engine frames from this test's start.
  void Script(const std::string& text);
  // One engine frame: window messages due, then the engine's input step.
  void Step();
  // One engine frame and then the library's system tick.
  void Tick();
  // Engine frames and ticks until the library's frame counter reaches `frame`.
  void TickTo(double frame);

  // The current profile "test" of a player takes bindings: alternate `alt`
  // of `verb` becomes the binding.
  void Bind(const char* verb, int32_t alt, const CValue& binding, int32_t player = 0);
  static CValue Key(int32_t key) { return Binding(CValue("key"), CValue(key)); }
  static CValue Axis(int32_t axis, bool negative = false, CValue min = CValue(), CValue max = CValue());
  // Gives a player a source record (keyboard and mouse: -1, else a pad slot), as the list holds it.
  void Hold(int32_t player, int32_t source);
  CValue Source(int32_t source) const;
  // The library holds a pad record in the slot and counts it connected (or
  // not), and the engine has a scripted pad there: what the tick's gamepad
  // phase leaves, without waiting for its start delay.
  void Plug(int32_t slot, bool connected = true);
  void SetState(const char* name, const CValue& value) const {
    CallBuiltin("variable_struct_set", {state_, CValue(name), value});
  }
  CValue StateField(const char* name) const { return InputMember(state_, name); }
  // The seam calls noted since the last call, and forgets them.
  std::vector<std::string> TakeCalls();

  CHeadlessWindow window_;
  CPlatformWindow* previousWindow_ = nullptr;
  WindowProcHooks savedWindowHooks_{};
  IOHooks savedIOHooks_{};
  FrameTiming savedFrame_{};
};
