// Slot table, value storage, script-code translation and the queries. The
// value arrays of a slot always have the sizes its counts say, so a query
// checks an index against the array it reads and nothing else; every path
// that disconnects a slot zeroes its values.
#include "engine/run/Gamepad.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Console.h"
#include "engine/platform/PlatformGamepad.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/run/CommandLine.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/GamepadBuiltins.h"
#include "engine/run/GamepadJoystick.h"
#include "engine/run/IO.h"
#include "engine/run/Window.h"
#include "engine/script/datafile/DataFile.h"

// Keeps gamepad input in two layers: raw states, written by the scripted calls or by a system
// backend, and the slot table that Gamepad_Poll fills from them. A poll moves the current values
// to the previous ones before storing new ones, and the pressed and released queries compare the
// two. Queries translate a script code for the kind of slot and then read the slot table, not the
// raw states. Gamepad_CreateSlots has to run first, since until then each slot lookup gives null
// and a poll has nothing to fill.
GamepadHooks Gamepad_Hooks{};

namespace {

// Set in a translated axis code to flip the sign of the value; it is cleared before the code
// serves as an index.
constexpr int32_t kPadCodeNegate = 0x8000;
// Crosses over to the other array: a button code with this bit reads an axis, and an axis code
// with it reads a button. Button code 0x3001 is the negative direction of axis 1.
constexpr int32_t kPadCodeSwap = 0x1000;
constexpr int32_t kPadCodeNegative = 0x2000;
// Masked off when the axis index is taken, and otherwise without effect here.
constexpr int32_t kPadCodeIgnored = 0x4000;
constexpr int32_t kPadSystemEvent = 75;

// Slots are held by pointer, so an address from Gamepad_Slot stays valid until the table is
// cleared by Gamepad_CreateSlots or Gamepad_End.
std::vector<std::unique_ptr<GamepadDevice>> g_gamepadSlots;

// The raw state of every slot: the scripted input's, or the system's when a
// system backend runs (it refills them at each poll).
using GamepadScriptState = PlatformPadSlot;
// Sized for the full table even when fewer slots exist; Gamepad_Poll reads just the first
// Gamepad_Count() entries.
GamepadScriptState g_gamepadScript[kGamepadFixedSlots + kGamepadPoolSlots];
std::vector<GamepadVibrationSent> g_vibrationLog[kGamepadFixedSlots + kGamepadPoolSlots];
// Not deleted here, only stopped. Null means the raw states belong to the scripted input.
CPlatformGamepads* g_gamepadBackend = nullptr;

void GamepadQueueConnection(const char* type, int32_t padIndex) {
  // A set hook replaces the asynchronous event; the two are never both used.
  if (Gamepad_Hooks.queueConnectionEvent) {
    Gamepad_Hooks.queueConnectionEvent(type, padIndex);
    return;
  }
  const int32_t map = DsMap_CreateWithValues(2, "event_type", 0.0, type, "pad_index", double(padIndex), nullptr);
  // A negative map id means there is no map to send, so the event is dropped.
  if (map >= 0) Async_QueueEvent(map, kPadSystemEvent);
}

float GamepadArrayValue(const std::vector<float>& values, int32_t index) {
  // The sign is tested before the cast, because a negative index would turn into a huge unsigned
  // one.
  return index >= 0 && std::size_t(index) < values.size() ? values[std::size_t(index)] : 0.0f;
}

// The direction value of an axis read as a button (code carries bit 12).
float GamepadDirectionValue(const GamepadDevice& d, int32_t code, bool previous) {
  const bool negative = (code & kPadCodeNegative) != 0;
  const int32_t axis = code & ~(kPadCodeSwap | kPadCodeIgnored | kPadCodeNegative);
  const float v = GamepadArrayValue(previous ? d.axesPrevious : d.axesCurrent, axis);
  // The negative side comes out as a positive amount, so it can be compared with buttonThreshold:
  // with a dead zone of 0.2, an axis at -0.6 gives 0.6 and one at -0.1 gives 0.
  if (negative) return v < -d.axisDeadZone ? std::fabs(v) : 0.0f;
  return v > -d.axisDeadZone ? v : 0.0f;
}

// Button (or axis direction) value now or at the previous poll; -1 when the
// code maps to nothing.
bool GamepadButtonLevel(int slot, int32_t code, bool previous, float* out) {
  // A missing slot or a negative translated code returns false and leaves *out untouched.
  const GamepadDevice* d = Gamepad_Slot(slot);
  if (!d) return false;
  const int32_t c = Gamepad_TranslateButton(slot, code);
  if (c < 0) return false;
  if (c & kPadCodeSwap) {
    *out = GamepadDirectionValue(*d, c, previous);
  } else {
    *out = GamepadArrayValue(previous ? d->buttonsPrevious : d->buttonsCurrent, c);
  }
  return true;
}

}  // namespace

void Gamepad_CreateSlots(int poolDevices) {
  poolDevices = std::clamp(poolDevices, 0, kGamepadPoolSlots);
  const int count = kGamepadFixedSlots + poolDevices;
  Platform_ConsolePrintf(PlatformConsole::Output, "Attempting to set gamepadcount to %d\n", count);
  g_gamepadSlots.clear();
  for (int i = 0; i < count; ++i) {
    auto d = std::make_unique<GamepadDevice>();
    d->index = i;
    // Fixed slots get their size here because Gamepad_Poll does not resize them; pool slots start
    // empty and take their size from the device at each poll.
    if (i < kGamepadFixedSlots) GamepadDevice_Resize(d.get(), kGamepadFixedButtons, kGamepadFixedAxes);
    g_gamepadSlots.push_back(std::move(d));
  }
}

int Gamepad_Count() { return int(g_gamepadSlots.size()); }

GamepadDevice* Gamepad_Slot(int index) {
  return index >= 0 && index < Gamepad_Count() ? g_gamepadSlots[std::size_t(index)].get() : nullptr;
}

void Gamepad_End() {
  // Slots hold mappings as plain pointers, so unlisted ones have to be freed before the table is
  // cleared.
  for (auto& d : g_gamepadSlots) GamepadMapping_FreeUnlisted(d->mapping);
  g_gamepadSlots.clear();
  if (g_gamepadBackend) {
    g_gamepadBackend->Stop();
    g_gamepadBackend = nullptr;
    for (GamepadScriptState& s : g_gamepadScript) s = GamepadScriptState{};
  }
}

void Gamepad_StartBackend() {
  // Any platform other than the desktop passes null, which also stops a backend that is running.
  Gamepad_SetBackend(Platform_Backend() == PlatformBackend::Desktop ? PlatformGamepads_Desktop() : nullptr);
}

void Gamepad_SetBackend(CPlatformGamepads* backend) {
  // Setting the same backend again neither restarts it nor wipes its states.
  if (backend == g_gamepadBackend) return;
  // The raw states belong to the backend that filled them; without one they
  // are the scripted input's and stay.
  if (g_gamepadBackend) {
    g_gamepadBackend->Stop();
    g_gamepadBackend = nullptr;
    for (GamepadScriptState& s : g_gamepadScript) s = GamepadScriptState{};
  }
  if (backend == nullptr) return;
  // Clears what the scripted input left, so that it does not show up as system pads. This happens
  // even when the start then fails.
  for (GamepadScriptState& s : g_gamepadScript) s = GamepadScriptState{};
  // Without the system's controller support no slot ever connects, and the
  // gamepad built-ins say so once.
  const bool started = backend->Start();
  Gamepad_SetSupported(started);
  if (started) g_gamepadBackend = backend;
}

void GamepadDevice_SetConnected(GamepadDevice* d, bool connected) {
  if (!d) return;
  // The event goes out only on a change, so Gamepad_Poll can call this for a connected slot at
  // every poll.
  if (d->connected != connected) {
    d->connected = connected;
    GamepadQueueConnection(connected ? "gamepad discovered" : "gamepad lost", d->index);
  }
  // Current and previous values are both cleared. If previous kept a 1 beside a current 0,
  // Gamepad_ButtonReleased would report a release for a pad that is gone.
  if (!connected) {
    std::fill(d->buttonsCurrent.begin(), d->buttonsCurrent.end(), 0.0f);
    std::fill(d->buttonsPrevious.begin(), d->buttonsPrevious.end(), 0.0f);
    std::fill(d->axesCurrent.begin(), d->axesCurrent.end(), 0.0f);
    std::fill(d->axesPrevious.begin(), d->axesPrevious.end(), 0.0f);
    std::fill(d->hatsCurrent.begin(), d->hatsCurrent.end(), 0);
    std::fill(d->hatsPrevious.begin(), d->hatsPrevious.end(), 0);
  }
}

void GamepadDevice_Resize(GamepadDevice* d, int buttons, int axes) {
  // The hat count stays as it is.
  GamepadDevice_ResizeWithHats(d, buttons, axes, int(d->hatsCurrent.size()));
}

void GamepadDevice_ResizeWithHats(GamepadDevice* d, int buttons, int axes, int hats) {
  // Negative counts become 0. Current and previous arrays get equal sizes, so an index that fits
  // one fits the other; kept entries hold their values and new ones start at 0.
  const std::size_t b = std::size_t(std::max(buttons, 0)), a = std::size_t(std::max(axes, 0));
  const std::size_t h = std::size_t(std::max(hats, 0));
  d->buttonsCurrent.resize(b);
  d->buttonsPrevious.resize(b);
  d->axesCurrent.resize(a);
  d->axesPrevious.resize(a);
  d->hatsCurrent.resize(h);
  d->hatsPrevious.resize(h);
}

void GamepadDevice_StoreValues(GamepadDevice* d, const float* buttons, const float* axes) {
  // The old values have to be saved before the copies below overwrite them. The copy lengths come
  // from the slot, so the slot must be sized first and the sources must hold at least that many
  // values.
  d->buttonsPrevious = d->buttonsCurrent;
  d->axesPrevious = d->axesCurrent;
  std::copy_n(buttons, d->buttonsCurrent.size(), d->buttonsCurrent.begin());
  std::copy_n(axes, d->axesCurrent.size(), d->axesCurrent.begin());
}

void GamepadDevice_StoreValuesWithHats(GamepadDevice* d, const float* buttons, const float* axes,
                                       const int32_t* hats) {
  GamepadDevice_StoreValues(d, buttons, axes);
  d->hatsPrevious = d->hatsCurrent;
  std::copy_n(hats, d->hatsCurrent.size(), d->hatsCurrent.begin());
}

void GamepadDevice_SetMapping(GamepadDevice* d, GamepadMapping* mapping) {
  // Setting the mapping already attached must not free it, hence the comparison.
  if (d->mapping != mapping) GamepadMapping_FreeUnlisted(d->mapping);
  d->mapping = mapping;
}

void GamepadDevice_AttachByGUID(GamepadDevice* d, const uint8_t guid[16]) {
  GamepadDevice_SetMapping(d, nullptr);
  d->guid = GamepadMapping_GuidText(guid);
  // Assigned directly, since the line above SetMapping's lookup has nothing left to free: the old
  // mapping was let go first.
  d->mapping = GamepadMapping_FindByGUID(guid);
}

void DirectInputPad_ApplyMapping(GamepadDevice* d, const std::vector<float>& axes, const std::vector<float>& buttons,
                                 const std::vector<int32_t>& hats) {
  std::vector<float> outAxes, outButtons;
  GamepadMapping_ApplyLayout(d->mapping, axes.data(), int(axes.size()), buttons.data(), int(buttons.size()),
                             hats.data(), int(hats.size()), &outAxes, &outButtons);
  // The slot takes the size of the mapped output, not of the raw device. Hats serve only as input
  // to the mapping; the slot's own hat values are not written.
  GamepadDevice_Resize(d, int(outButtons.size()), int(outAxes.size()));
  GamepadDevice_StoreValues(d, outButtons.data(), outAxes.data());
}

void Gamepad_AnnounceConnected() {
  for (auto& d : g_gamepadSlots) {
    if (d->connected) GamepadQueueConnection("gamepad discovered", d->index);
  }
}

int32_t Gamepad_TranslateButton(int slot, int32_t code) {
  // Smaller codes are raw indices, possibly with flag bits, and pass unchanged. Negative ones pass
  // too and are rejected by the callers.
  if (code < 0x8000) return code;
  const bool fixed = slot < kGamepadFixedSlots;
  if (code >= 32769 && code <= 32784) {
    static const int32_t kFixedButtons[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    // Fixed slots go through the table and pool slots count from 0: code 32777 has offset 8, which
    // gives button 5 on a fixed slot and button 8 on a pool slot.
    return fixed ? kFixedButtons[code - 32769] : code - 32769;
  }
  // On pool slots these twelve codes follow the first sixteen: 32799 becomes 16 and 32810 becomes
  // 27.
  if (code >= 32799 && code <= 32810) return fixed ? -1 : code - 32799 + 16;
  return fixed ? -1 : code;
}

int32_t Gamepad_TranslateAxis(int slot, int32_t code) {
  if (code < 0x8000) return code;
  if (slot < kGamepadFixedSlots) {
    switch (code) {
      case 32785: return 0;
      // Gives 0x8001, which Gamepad_AxisValue reads as axis 1 with its sign flipped, so a raw 0.5
      // is returned as -0.5.
      case 32786: return 1 | kPadCodeNegate;
      case 32787: return 2;
      case 32788: return 3 | kPadCodeNegate;
      default: return 0;
    }
  }
  // Pool slots map the four axis codes to 0 to 3 without flipping a sign.
  return code >= 32785 && code <= 32788 ? code - 32785 : code;
}

bool Gamepad_ButtonCheck(int slot, int32_t code) {
  float v = 0.0f;
  // The slot is dereferenced only after GamepadButtonLevel has found it. The threshold itself
  // counts as down: 0.5 passes the default of 0.5.
  return GamepadButtonLevel(slot, code, false, &v) && Gamepad_Slot(slot)->buttonThreshold <= v;
}

bool Gamepad_ButtonPressed(int slot, int32_t code) {
  float now = 0.0f, before = 0.0f;
  if (!GamepadButtonLevel(slot, code, false, &now) || !GamepadButtonLevel(slot, code, true, &before)) return false;
  const float t = Gamepad_Slot(slot)->buttonThreshold;
  // True just for the poll that crosses the threshold: at 0.5, going from 0.4 to 0.5 is a press,
  // while 0.5 to 0.9 is a button still held.
  return t <= now && t > before;
}

bool Gamepad_ButtonReleased(int slot, int32_t code) {
  float now = 0.0f, before = 0.0f;
  if (!GamepadButtonLevel(slot, code, false, &now) || !GamepadButtonLevel(slot, code, true, &before)) return false;
  const float t = Gamepad_Slot(slot)->buttonThreshold;
  // The mirror of the press test, so one pair of polls can never be both: at 0.5, going from 0.5
  // to 0.4 is a release.
  return t > now && t <= before;
}

float Gamepad_ButtonValue(int slot, int32_t code) {
  float v = 0.0f;
  return GamepadButtonLevel(slot, code, false, &v) ? v : 0.0f;
}

float Gamepad_AxisValue(int slot, int32_t code) {
  const GamepadDevice* d = Gamepad_Slot(slot);
  if (!d) return 0.0f;
  int32_t c = Gamepad_TranslateAxis(slot, code);
  if (c < 0) return 0.0f;
  const float sign = (c & kPadCodeNegate) ? -1.0f : 1.0f;
  c &= ~kPadCodeNegate;
  // An axis read from a button skips the dead zone.
  if (c & kPadCodeSwap) return sign * GamepadArrayValue(d->buttonsCurrent, c & ~kPadCodeSwap);
  const float v = GamepadArrayValue(d->axesCurrent, c);
  const float z = d->axisDeadZone;
  if (z <= 0.0f) return sign * v;
  if (std::fabs(v) < z) return 0.0f;
  const float s = v < 0.0f ? -1.0f : 1.0f;
  // Returns before the division below, whose divisor would be 0 at a dead zone of 1.
  if (z >= 1.0f) return sign * s;
  // Stretches the range beyond the dead zone back to 0 to 1, so the value does not jump at the
  // edge. With a dead zone of 0.2, -0.6 gives -(0.6 - 0.2) / 0.8 = -0.5, and a full 1 stays 1.
  return sign * s * (std::fabs(v) - z) / (1.0f - z);
}

int32_t Gamepad_HatValue(int slot, int32_t hat) {
  const GamepadDevice* d = Gamepad_Slot(slot);
  if (!d || hat < 0 || std::size_t(hat) >= d->hatsCurrent.size()) return 0;
  return d->hatsCurrent[std::size_t(hat)];
}

// ---- scripted backend ----

namespace {
GamepadScriptState* GamepadScriptSlot(int slot) {
  // Checked against the full table size, so a state can be set for a slot that Gamepad_CreateSlots
  // did not make; no poll then reads it.
  return slot >= 0 && slot < kGamepadFixedSlots + kGamepadPoolSlots ? &g_gamepadScript[slot] : nullptr;
}
}  // namespace

void GamepadScript_Connect(int slot, const uint8_t guid[16], int buttons, int axes, int hats) {
  GamepadScriptState* s = GamepadScriptSlot(slot);
  if (!s) return;
  const bool fixed = slot < kGamepadFixedSlots;
  *s = GamepadScriptState{};
  s->connected = true;
  // Fixed slots never carry a GUID, because Gamepad_Poll attaches mappings to pool slots only.
  s->hasGuid = guid != nullptr && !fixed;
  if (s->hasGuid) std::copy_n(guid, 16, s->guid);
  // A fixed slot ignores the given sizes: the poll copies 16 buttons and 4 axes from this state,
  // so it must hold that many.
  s->buttons.assign(std::size_t(fixed ? kGamepadFixedButtons : std::clamp(buttons, 0, 128)), 0.0f);
  s->axes.assign(std::size_t(fixed ? kGamepadFixedAxes : std::clamp(axes, 0, 40)), 0.0f);
  s->hats.assign(std::size_t(fixed ? 0 : std::clamp(hats, 0, 4)), 0);
}

void GamepadScript_Disconnect(int slot) {
  if (GamepadScriptState* s = GamepadScriptSlot(slot)) *s = GamepadScriptState{};
}

void GamepadScript_SetButton(int slot, int button, float value) {
  GamepadScriptState* s = GamepadScriptSlot(slot);
  if (s && button >= 0 && std::size_t(button) < s->buttons.size()) s->buttons[std::size_t(button)] = value;
}

void GamepadScript_SetAxis(int slot, int axis, float value) {
  GamepadScriptState* s = GamepadScriptSlot(slot);
  // Axis values are limited to -1 to 1, whereas button values are stored as given.
  if (s && axis >= 0 && std::size_t(axis) < s->axes.size()) s->axes[std::size_t(axis)] = std::clamp(value, -1.0f, 1.0f);
}

void GamepadScript_SetHat(int slot, int hat, int32_t mask) {
  GamepadScriptState* s = GamepadScriptSlot(slot);
  if (s && hat >= 0 && std::size_t(hat) < s->hats.size()) s->hats[std::size_t(hat)] = mask & 15;
}

void GamepadScript_Reset() {
  // The slots themselves change at the next poll, which finds the states disconnected.
  for (GamepadScriptState& s : g_gamepadScript) s = GamepadScriptState{};
  for (std::vector<GamepadVibrationSent>& log : g_vibrationLog) log.clear();
}

void Gamepad_SetVibration(int slot, double left, double right) {
  GamepadDevice* d = Gamepad_Slot(slot);
  if (!d) return;
  // NaN fails both comparisons and so falls through to the last 0.
  auto level = [](double v) { return float(v > 1.0 ? 1.0 : v >= 0.0 ? v : 0.0); };  // NaN reads 0
  d->vibrationLeft = level(left);
  d->vibrationRight = level(right);
  // Logged only without a backend. With one, Gamepad_Poll passes on the stored levels of the fixed
  // slots.
  if (g_gamepadBackend == nullptr && slot < kGamepadFixedSlots + kGamepadPoolSlots)
    g_vibrationLog[slot].push_back({Frame_Timing.framesRun, d->vibrationLeft, d->vibrationRight});
}

const std::vector<GamepadVibrationSent>& GamepadScript_VibrationLog(int slot) {
  // Static, so that the returned reference stays valid for a slot outside the table.
  static const std::vector<GamepadVibrationSent> kNone;
  return slot >= 0 && slot < kGamepadFixedSlots + kGamepadPoolSlots ? g_vibrationLog[slot] : kNone;
}

void Gamepad_Poll() {
  // The backend refills the raw states first, so the slots below take this poll's values.
  if (g_gamepadBackend) g_gamepadBackend->Poll(g_gamepadScript, Gamepad_Count());
  for (int i = 0; i < Gamepad_Count(); ++i) {
    GamepadDevice* d = g_gamepadSlots[std::size_t(i)].get();
    const GamepadScriptState& s = g_gamepadScript[i];
    if (!s.connected) {
      if (d->connected) {
        d->description.clear();
        if (i >= kGamepadFixedSlots) {
          // Pool slots drop the mapping and GUID, so the next device in the slot is looked up
          // afresh.
          GamepadDevice_SetMapping(d, nullptr);
          d->guid.clear();
        }
        GamepadDevice_SetConnected(d, false);
      }
      continue;
    }
    if (i < kGamepadFixedSlots) {
      if (!d->connected) d->description = "XInput STANDARD GAMEPAD";
      GamepadDevice_StoreValues(d, s.buttons.data(), s.axes.data());
      if (g_gamepadBackend) g_gamepadBackend->SetVibration(i, d->vibrationLeft, d->vibrationRight);
    } else {
      // The flag is still false on the first poll of a device, so the mapping lookup runs once per
      // connection.
      if (!d->connected) {
        static const uint8_t kNoGuid[16] = {};
        GamepadDevice_AttachByGUID(d, s.hasGuid ? s.guid : kNoGuid);
        // The mapping's name comes first, then the name from the raw state, then the fixed text.
        d->description = d->mapping ? d->mapping->name : !s.name.empty() ? s.name : "Scripted gamepad";
      }
      if (d->mapping) {
        DirectInputPad_ApplyMapping(d, s.axes, s.buttons, s.hats);
      } else {
        // Resized before storing, because the slot's sizes decide how much is copied.
        GamepadDevice_ResizeWithHats(d, int(s.buttons.size()), int(s.axes.size()), int(s.hats.size()));
        GamepadDevice_StoreValuesWithHats(d, s.buttons.data(), s.axes.data(), s.hats.data());
      }
    }
    // Comes last, so the event is queued with values and description in place. A button already
    // held at connection counts as pressed, since the previous values are still 0.
    GamepadDevice_SetConnected(d, true);
  }
}

void Gamepad_Init() { Gamepad_CreateSlots(CommandLine_Options.noDirectInput ? 0 : kGamepadPoolSlots); }

void GamepadScript_OnWindowEvent(const WindowEvent& e) {
  switch (e.kind) {
    case WindowEventKind::PadConnect:
      // Pool slots get these sizes and no GUID; a fixed slot keeps its own.
      GamepadScript_Connect(e.key, nullptr, kGamepadFixedButtons, 6, 1);
      break;
    case WindowEventKind::PadDisconnect:
      GamepadScript_Disconnect(e.key);
      break;
    case WindowEventKind::PadButton:
      GamepadScript_SetButton(e.key, e.x, float(e.y) / 1000.0f);
      break;
    case WindowEventKind::PadAxis:
      GamepadScript_SetAxis(e.key, e.x, float(e.y) / 1000.0f);
      break;
    default:
      break;
  }
}

void Gamepad_InstallHooks() {
  // This hook starts the backend only; the slot table comes from Gamepad_Init through the
  // gamepadInit hook below.
  WindowProc_Hooks.gamepadCreateSlots = &Gamepad_StartBackend;
  WindowProc_Hooks.gamepadScriptEvent = &GamepadScript_OnWindowEvent;
  WindowProc_Hooks.gamepadRescan = &Joystick_RefreshPresence;
  Run_Hooks.joystickEvents = &Dispatch_JoystickEvents;
  IO_Hooks.gamepadPoll = &Gamepad_Poll;
  IO_Hooks.gamepadShutdown = &Gamepad_End;
  Run_Hooks.gamepadAnnounceConnected = &Gamepad_AnnounceConnected;
  GameData_Hooks.gamepadInit = &Gamepad_Init;
}

int32_t GamepadHat_FromAngle(int32_t value) {
  if ((value & 0xFFFF) == 0xFFFF) return 0;
  // The bits 1, 2, 4 and 8 stand for 0, 9000, 18000 and 27000; a diagonal combines its two
  // neighbours, as 3 at 4500.
  static const int32_t kHatMasks[8] = {1, 3, 2, 6, 4, 12, 8, 9};
  // Adding half a sector rounds to the nearest direction: 35000 becomes 37250, wraps to 1250 and
  // gives entry 0. The second wrap handles negative angles: -9000 becomes 29250, entry 6, mask 8.
  // The 64-bit sum cannot overflow near the int32_t limit.
  const int64_t d = ((int64_t(value) + 2250) % 36000 + 36000) % 36000 / 4500;
  return kHatMasks[d];
}
