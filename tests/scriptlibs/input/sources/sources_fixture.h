// The library started with this part's real scripts in the seam (the mode
// setter, the hot-swap step, the detection) and the pointer's real key
// and mouse reading, over the frames fixture's engine input. Pads are
// small records the tests drive: a press this frame, and a value and a
// change per analogue input.
// Invariant: every test starts in the hotswap mode with every player
// without sources, every kind of device allowed but touch, bindings of
// every kind declared, and no pad plugged.
#pragma once

#include <string>

#include "tests/scriptlibs/input/system/frames_fixture.h"

class InputSourcesTest : public InputFramesTest {
 protected:
  void BeforeStart() override;
  void SetUp() override;

  // A pad record in the slot, counted connected by the platform and the library.
  CValue PlugPad(int32_t slot);
  // This frame's press, or an analogue input's value and change.
  void Press(int32_t slot, bool pressed = true);
  void Move(int32_t slot, int32_t axis, double value, double delta);
  // The player's sources as names, in list order: "gamepad 3,keyboard and mouse".
  std::string Sources(int32_t player) const;
  // One library frame at a time in milliseconds: the engine's input step,
  // the frame counter and clock, then the hot-swap step; its debug output.
  std::string HotswapFrame(double ms);
  // A script's raised text ("(no error)" when none), and its debug output.
  static std::string Traced(ScriptFunction script, std::vector<CValue> args = {});
  CValue Touch() const { return StateField("__source_touch"); }
  CValue Pads() const { return StateField("__source_gamepad"); }
};
