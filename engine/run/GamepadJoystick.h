// The legacy joystick events of joysticks 1 and 2 (frame group 9): Mouse
// events 16..19 / 31..34 for the stick directions and 21..28 / 36..43 for
// buttons 1..8. Whether any object uses them is decided once, on the first
// call; presence is probed on first use and again at each device change.
#pragma once

#include <cstdint>

struct JoystickPosition {
  uint32_t x = 32767, y = 32767;  // 0..65535
  uint32_t buttons = 0;           // bit n - 1: button n held
};

// Null entries use the defaults: the position of the stick-th connected pad
// slot, the per-event object lists, and the pass over every instance.
struct JoystickHooks {
  bool (*queryPosition)(int stick, JoystickPosition* out);
  int32_t (*listCount)(int32_t type, int32_t number);
  void (*dispatch)(int32_t type, int32_t number);
};
extern JoystickHooks Joystick_Hooks;

void Dispatch_JoystickEvents();
// Device change: re-reads which of the two joysticks answer, once the
// dispatch has found that some object uses joystick events.
void Joystick_RefreshPresence();
// Back to the state before the first call (game restart, tests).
void Joystick_Reset();
