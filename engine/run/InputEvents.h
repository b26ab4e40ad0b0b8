// The keyboard and mouse events of instances, raised once per step from the
// frame's input state: Keyboard (5), Key Press (9), Key Release (10) and
// Mouse (6). Invariants: each pass reads DispatchCounter once, so instances
// made by a handler wait for the next step; only device 0 raises mouse
// events; an instance's mouse state changes only while HandleMouse runs.
#pragma once

#include <cstdint>

class CInstance;

// Services of other areas; empty entries take the stated defaults.
struct InputEventHooks {
  // The mouse's room position of a device (the window position when empty).
  void (*mouseRoomPosition)(int32_t device, float* x, float* y);
  // The window position through the GUI transform (unchanged when empty).
  void (*guiTransform)(float* x, float* y);
  // window_get_visible (true when empty).
  bool (*windowVisible)();
  // The debug overlay has the keyboard or the mouse (false when empty).
  bool (*overlayWantsKeyboard)();
  bool (*overlayWantsMouse)();
  void (*gestureProcessFrame)();
};
extern InputEventHooks InputEvent_Hooks;

// The per-instance mouse state: bits 0/1 the latest test (on / not on),
// bits 2/3 the change since the test before. 2 at construction.
int32_t& Instance_MouseState(CInstance* instance);

void Dispatch_EventToAll(int32_t type, int32_t number);
void Dispatch_KeyboardEvents();
void HandleMouse();
void Dispatch_MouseEventAtPointer(int32_t number);
void Dispatch_MouseEnterLeave();
