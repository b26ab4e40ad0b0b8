// Keyboard and mouse state. Window messages write only the pending state;
// IO_Update commits it once per step into the frame state, which stays
// constant while the step's events and scripts run. Invariants: pressed and
// released flags live exactly one step; a held flag lives until its up
// message or a clear; key codes outside 0..255, buttons outside 1..5 and
// devices outside 0..9 read as 0 and are ignored by setters.
#pragma once

#include <cstdint>

constexpr int32_t kIO_Keys = 256;
constexpr int32_t kIO_Devices = 10;
constexpr int32_t kIO_Buttons = 5;
constexpr int32_t kIO_StringSize = 1025;  // 1,024 characters and the terminator
constexpr int32_t kIO_PointerSlots = 128;

// What scripts see in a step. The fields up to mouseY are, in this order,
// the raw record of input recording.
struct IOFrameState {
  int32_t lastChar;
  uint32_t string[kIO_StringSize];
  int32_t lastKey;
  int32_t currentKey;
  uint8_t held[kIO_Keys];
  uint8_t released[kIO_Keys];
  uint8_t pressed[kIO_Keys];
  int32_t lastButton[kIO_Devices];
  int32_t currentButton[kIO_Devices];
  uint8_t buttonHeld[kIO_Devices][kIO_Buttons];
  uint8_t buttonReleased[kIO_Devices][kIO_Buttons];
  uint8_t buttonPressed[kIO_Devices][kIO_Buttons];
  uint8_t wheelUp[kIO_Devices];
  uint8_t wheelDown[kIO_Devices];
  int32_t cursorScreen[2];
  int32_t mouseX;
  int32_t mouseY;
  // Not in the raw record.
  int32_t deviceX[kIO_Devices];
  int32_t deviceY[kIO_Devices];
  float wheelAmountX[kIO_Devices];
  float wheelAmountY[kIO_Devices];
  uint8_t replayedAnyKey;
  uint8_t replayedAnyKeyPress;
  uint8_t replayedAnyKeyRelease;
  int32_t mouseDelta[2];
  int32_t previousMouse[2];
  uint8_t mouseLock;
  int32_t mouseLockSkip;
  int32_t keyMap[kIO_Keys];
};

// What window messages write between steps.
struct IOPendingState {
  int32_t lastChar;
  uint32_t string[kIO_StringSize];
  int32_t lastKey;
  int32_t currentKey;
  int32_t previousCurrentKey;
  uint8_t held[kIO_Keys];
  uint8_t released[kIO_Keys];
  uint8_t pressed[kIO_Keys];
  // Device 0 only.
  int32_t lastButton;
  int32_t currentButton;
  uint8_t buttonHeld[kIO_Buttons];
  uint8_t buttonReleased[kIO_Buttons];
  uint8_t buttonPressed[kIO_Buttons];
  uint8_t wheelUp;
  uint8_t wheelDown;
  float wheelAmountX;
  float wheelAmountY;
  int32_t mouseX;
  int32_t mouseY;
  // Devices 0..9: bit 0 = the left button or finger is down.
  int32_t touchDown[kIO_Devices];
  int32_t touchDownBefore[kIO_Devices];
};

// The pointer table shared by touch pointers and the left mouse button.
struct PointerSlot {
  int32_t state;  // 0 free; bit 31 active; low bits 3 just down, 2 down and moving
  int32_t x;
  int32_t y;
  int32_t spare;
  int32_t pointerId;  // the system's id for a touch, 0 for the left mouse button, -1 after release
};
constexpr int32_t kPointerActive = int32_t(0x80000000u);
constexpr int32_t kPointerJustDown = int32_t(0x80000003u);
constexpr int32_t kPointerMoving = int32_t(0x80000002u);

extern IOFrameState IO_Frame;
extern IOPendingState IO_Pending;
extern int32_t IO_StringLength;  // shared by the frame and the pending string
extern PointerSlot IO_Pointers[kIO_PointerSlots];
extern PointerSlot IO_TouchSnapshot[kIO_PointerSlots];

// Services built later, called from IO_Update in their places; empty
// entries are skipped.
struct IOHooks {
  bool (*rawPlaybackActive)();
  bool (*rawPlaybackRead)(IOFrameState* frame);  // false at the end of the file
  bool (*rawRecordActive)();
  void (*rawRecordWrite)(const IOFrameState* frame);
  void (*rawOpen)();   // IO_Init: the file "-record" or "-playback" named
  void (*rawClose)();  // IO_End
  void (*gamepadPoll)();
  void (*gamepadShutdown)();
  void (*virtualKeyProcess)();
  void (*recorderStep)();             // records or plays this step when recording or playing
  void (*overlayChar)(int32_t code);  // the debug overlay's text input
  // The window's client size, for the mouse lock (filled by the window code).
  void (*clientSize)(int32_t* width, int32_t* height);
  // Puts the cursor at a client position (filled by the window code).
  void (*warpCursor)(int32_t x, int32_t y);
  // Processes pending window messages (keyboard_clear and its kin).
  void (*pumpMessages)();
};
extern IOHooks IO_Hooks;

// ---- message entry points (main thread) ----
void IO_OnKeyDown(int32_t key, int32_t modifiers, int32_t repeat);
void IO_OnKeyUp(int32_t key, int32_t modifiers);
void IO_OnChar(int32_t code);
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
void IO_OnWheelUp();
void IO_OnWheelDown();
// A wheel message: amounts and the up or down flag (delta in units of 120).
void IO_OnWheel(int32_t delta);
void IO_OnMouseMove(int32_t x, int32_t y);

// ---- life cycle ----
void IO_Init();
void IO_End();
void IO_Update();
void IO_CommitPending();
// Back to the state of a fresh process (tests; relaunch).
void IO_ResetAll();

// ---- clearing ----
void IO_Clear();
void IO_ClearKeyboard();
void IO_ClearKey(int32_t key);
void IO_ClearMouseDevice(int32_t device);
void IO_ClearMouseButton(int32_t button, int32_t device);

// ---- queries ----
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
bool IO_MouseWheelUp(int32_t device);
bool IO_MouseWheelDown(int32_t device);
float IO_GetWheelAmountX(int32_t device);
float IO_GetWheelAmountY(int32_t device);
// keyboard_check and its edges: 0 no key held, 1 any, 2..255 itself.
bool IO_KeyCheck(const uint8_t* flags, int32_t key);
bool keyboard_check_fast(int32_t key);
// 0 none of 1..5, 1..5 that button, -1 any; else false.
bool MouseCheck_Held(int32_t button, int32_t device);
bool MouseCheck_Pressed(int32_t button, int32_t device);
bool MouseCheck_Released(int32_t button, int32_t device);

// ---- built-in variable accessors ----
int32_t IO_GetKeyboardKey();
void IO_SetKeyboardKey(int32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t byteAsSigned);
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);
int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
int32_t IO_GetMouseLastButton(int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);

// ---- key map ----
int32_t IO_GetKeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t to);
void IO_ResetKeyMap();

// ---- the system keyboard ----
// 1 while the program holds the code down through keyboard_key_press.
extern uint8_t IO_SyntheticKeys[256];
extern bool IO_VirtualKeyboardShown;
extern bool IO_DoubleClickEnabled;

// Fills the input entries of the built-in variables.
void IO_InstallVariableHooks();
