// The gamepad slot table: slots 0..3 are of the fixed 16-button, 4-axis
// kind; slots 4..11 (absent with -nodirectinput) take devices of any shape,
// translated through a mapping when one is attached. Values change only in
// Gamepad_Poll, so pressed and released always compare two polls. A slot
// that is not connected reads zeros. Queries outside the table or a value
// array read 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/GamepadMapping.h"

class CPlatformGamepads;

constexpr int kGamepadFixedSlots = 4;
constexpr int kGamepadPoolSlots = 8;
constexpr int kGamepadFixedButtons = 16;
constexpr int kGamepadFixedAxes = 4;

struct GamepadDevice {
  bool connected = false;
  int32_t index = -1;  // slot index
  std::vector<float> buttonsCurrent, buttonsPrevious;
  std::vector<float> axesCurrent, axesPrevious;
  std::vector<int32_t> hatsCurrent, hatsPrevious;
  GamepadMapping* mapping = nullptr;
  std::string guid;  // empty: none
  float buttonThreshold = 0.5f;
  float axisDeadZone = 0.0f;
  float vibrationLeft = 0.0f, vibrationRight = 0.0f;
  std::string description;
};

// Where connection events go; null entries use the asynchronous event list
// (system event with "event_type" and "pad_index").
struct GamepadHooks {
  void (*queueConnectionEvent)(const char* eventType, int32_t padIndex);
};
extern GamepadHooks Gamepad_Hooks;

// Creates the table: 4 fixed slots plus poolDevices slots (0 with
// -nodirectinput), printing "Attempting to set gamepadcount to %d\n".
void Gamepad_CreateSlots(int poolDevices);
int Gamepad_Count();
GamepadDevice* Gamepad_Slot(int index);  // null outside the table
void Gamepad_End();

void GamepadDevice_SetConnected(GamepadDevice* device, bool connected);
void GamepadDevice_Resize(GamepadDevice* device, int buttons, int axes);
void GamepadDevice_ResizeWithHats(GamepadDevice* device, int buttons, int axes, int hats);
void GamepadDevice_StoreValues(GamepadDevice* device, const float* buttons, const float* axes);
void GamepadDevice_StoreValuesWithHats(GamepadDevice* device, const float* buttons, const float* axes,
                                       const int32_t* hats);
// Frees the previous mapping unless listed, stores the GUID text and attaches
// the listed mapping for it (none when not found).
void GamepadDevice_AttachByGUID(GamepadDevice* device, const uint8_t guid[16]);
// Replaces the mapping (the previous one freed unless listed).
void GamepadDevice_SetMapping(GamepadDevice* device, GamepadMapping* mapping);

// Raw values of a pool device through its mapping into the standard layout.
void DirectInputPad_ApplyMapping(GamepadDevice* device, const std::vector<float>& axes,
                                 const std::vector<float>& buttons, const std::vector<int32_t>& hats);

// Announces every connected slot ("gamepad discovered"), in slot order.
void Gamepad_AnnounceConnected();

// Script code translation for a slot; -1 when the code maps to nothing.
int32_t Gamepad_TranslateButton(int slot, int32_t code);
int32_t Gamepad_TranslateAxis(int slot, int32_t code);

// Queries behind the built-ins (codes as scripts give them).
bool Gamepad_ButtonCheck(int slot, int32_t code);
bool Gamepad_ButtonPressed(int slot, int32_t code);
bool Gamepad_ButtonReleased(int slot, int32_t code);
float Gamepad_ButtonValue(int slot, int32_t code);
float Gamepad_AxisValue(int slot, int32_t code);
int32_t Gamepad_HatValue(int slot, int32_t hat);

// ---- the scripted (headless) backend ----
// Raw device states that Gamepad_Poll takes over: fixed slots read 16
// buttons and 4 axes; pool slots read whatever size was given, through the
// attached mapping. Changes made between polls show at the next poll.
void GamepadScript_Connect(int slot, const uint8_t guid[16], int buttons, int axes, int hats);
void GamepadScript_Disconnect(int slot);
void GamepadScript_SetButton(int slot, int button, float value);
void GamepadScript_SetAxis(int slot, int axis, float value);
void GamepadScript_SetHat(int slot, int hat, int32_t mask);
void GamepadScript_Reset();
// A scripted pad event of the headless window (pool slots connect with 16
// buttons, 6 axes and 1 hat; values in thousandths). The same raw states
// are what a system backend fills.
void GamepadScript_OnWindowEvent(const struct WindowEvent& event);

// Sets a slot's motor levels (each clamped to 0..1, NaN read as 0), which
// the next poll sends to a system backend; without one (headless) each
// call is also logged for its slot with the frame it was made in.
struct GamepadVibrationSent {
  uint64_t frame;
  float left, right;
};
void Gamepad_SetVibration(int slot, double left, double right);
// The headless log of a slot (empty outside the table); Reset clears it.
const std::vector<GamepadVibrationSent>& GamepadScript_VibrationLog(int slot);

// Takes the raw states into the slots; IO_Update calls it every live step.
void Gamepad_Poll();

// The system backend (window creation): SDL2's controllers on the desktop,
// none headless. A backend that cannot start leaves every slot unconnected
// and gamepad support reported as missing.
void Gamepad_StartBackend();
// Installs a backend (null: the scripted states only); tests use fakes.
void Gamepad_SetBackend(CPlatformGamepads* backend);

// Start-up: the slot table (4 slots with -nodirectinput, else 12).
void Gamepad_Init();
// Fills the input update's poll and shutdown, the game restart's
// announcement and the game preparation's start-up.
void Gamepad_InstallHooks();

// A hat position in hundredths of a degree as a direction mask: 0 when the
// low 16 bits are all set (centred), else one of the eight directions.
int32_t GamepadHat_FromAngle(int32_t value);
