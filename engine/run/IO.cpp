// The keyboard and mouse state machine: message entry points write the
// pending state, IO_CommitPending moves it into the frame state once per
// step. Everything runs on the main thread; nothing here locks.
#include "engine/run/IO.h"

#include <cstring>
#include <string>

#include "engine/platform/PlatformWindow.h"
#include "engine/run/VirtualKeys.h"
#include "engine/script/builtins/BuiltinVariables.h"

// Message handlers gather input in the pending record and the pointer slots, and queries and
// script variables read the frame record. IO_Update joins the two: it drops the last step's edges,
// then either takes a frame from raw playback or commits the pending input, works out mouse
// movement and runs the gamepad, virtual key and recorder hooks. Held flags are copied as they
// are, while pressed and released edges last one step. Pending edges are wiped only after the
// commit has read them, so a key that goes down and up between two steps still shows both.
// Clearing has to touch both records, or the next commit would bring the old values back.
IOFrameState IO_Frame;
IOPendingState IO_Pending;
// Counts the units in the pending string and is where IO_OnChar writes next, so code that replaces
// the string must set this as well.
int32_t IO_StringLength = 0;
// A slot's index is also its device number. The mouse uses pointer id 0, which a zeroed slot
// carries too, so the id means something only together with the active bit.
PointerSlot IO_Pointers[kIO_PointerSlots];
PointerSlot IO_TouchSnapshot[kIO_PointerSlots];
IOHooks IO_Hooks = {};
// A nonzero entry marks a key the program has sent down and IO_End must let go.
uint8_t IO_SyntheticKeys[256] = {};
bool IO_VirtualKeyboardShown = true;
bool IO_DoubleClickEnabled = false;

namespace {

// While false, the next commit merges the frame state into the pending state instead of just
// overwriting it. IO_ResetAll sets it back; IO_Init does not.
bool g_committedOnce = false;
// Backs the pointer IO_GetKeyboardString returns.
std::string g_keyboardStringUtf8;

bool KeyInRange(int32_t key) { return key >= 0 && key < kIO_Keys; }
// Buttons count from 1, so the flag arrays are indexed with button - 1.
bool ButtonInRange(int32_t button) { return button >= 1 && button <= kIO_Buttons; }
bool DeviceInRange(int32_t device) { return device >= 0 && device < kIO_Devices; }

// The key map applied to a message's key; -1 drops the message.
int32_t MapMessageKey(int32_t key) {
  // A key outside the map comes back unchanged, so the one check below covers both bad message
  // keys and bad map targets.
  const int32_t mapped = IO_GetKeyMap(key);
  return mapped > 255 || mapped < 0 ? -1 : mapped;
}

// The key map is left as it is, and without withString so is the typed text.
void ClearKeyboardState(bool withString) {
  IOFrameState& f = IO_Frame;
  IOPendingState& p = IO_Pending;
  if (withString) {
    IO_StringLength = 0;
    // The strings end at the first 0, so one element is enough to empty them.
    f.string[0] = 0;
    p.string[0] = 0;
  }
  f.lastChar = p.lastChar = 0;
  f.lastKey = p.lastKey = 0;
  f.currentKey = p.currentKey = 0;
  p.previousCurrentKey = 0;
  f.replayedAnyKey = f.replayedAnyKeyPress = f.replayedAnyKeyRelease = 0;
  std::memset(f.held, 0, sizeof f.held);
  std::memset(f.pressed, 0, sizeof f.pressed);
  std::memset(f.released, 0, sizeof f.released);
  std::memset(p.held, 0, sizeof p.held);
  std::memset(p.pressed, 0, sizeof p.pressed);
  std::memset(p.released, 0, sizeof p.released);
}

void ClearDeviceZero() {
  IOFrameState& f = IO_Frame;
  IOPendingState& p = IO_Pending;
  f.lastButton[0] = f.currentButton[0] = 0;
  p.lastButton = p.currentButton = 0;
  std::memset(f.buttonHeld[0], 0, kIO_Buttons);
  std::memset(f.buttonPressed[0], 0, kIO_Buttons);
  std::memset(f.buttonReleased[0], 0, kIO_Buttons);
  std::memset(p.buttonHeld, 0, kIO_Buttons);
  std::memset(p.buttonPressed, 0, kIO_Buttons);
  std::memset(p.buttonReleased, 0, kIO_Buttons);
  // If this bit stayed set, TouchEdges could mark button 1 as held again at the next commit.
  p.touchDown[0] = 0;
  f.wheelUp[0] = f.wheelDown[0] = 0;
  p.wheelUp = p.wheelDown = 0;
}

bool AnyFlag(const uint8_t* flags, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (flags[i] != 0) return true;
  return false;
}

bool ButtonCheck(const uint8_t (*flags)[kIO_Buttons], int32_t button, int32_t device) {
  // A bad device answers false even to the "no button" question below.
  if (!DeviceInRange(device)) return false;
  const uint8_t* row = flags[device];
  // Button 0 asks whether no button is set and -1 whether any is; 1 and up ask for a single
  // button.
  if (button == 0) return !AnyFlag(row, kIO_Buttons);
  if (button == -1) return AnyFlag(row, kIO_Buttons);
  if (ButtonInRange(button)) return row[button - 1] != 0;
  return false;
}

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    // The lead byte carries the top bits and each later byte six more: 0xE9 gives 0xC3 (0xC0 | 3),
    // then 0xA9 (0x80 | 0x29).
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | ((c >> 18) & 0x07)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

// Shift sides come from the system's key state: messages carry only 16.
void CommitShiftSide(int32_t side) {
  IOPendingState& p = IO_Pending;
  const bool down = PlatformWindow_Get().KeyIsDown(side);
  // No message gives an edge for a single side, so edges come from comparing with the last frame's
  // held flag.
  const bool was = IO_Frame.held[side] != 0;
  // Code 16 must be held in the pending state too, so after a clear a side reads as up, even if
  // physically down, until a new key-down for 16 arrives.
  if (down && p.held[16] != 0) {
    p.held[side] = 1;
    p.released[side] = 0;
    if (!was) p.pressed[side] = 1;
  } else {
    p.held[side] = 0;
    p.pressed[side] = 0;
    if (was) p.released[side] = 1;
  }
}

// Turns changes of the touch bits into button 1 flags for device first and up. The held flag is
// written both ways and so overrides what the commit copied from the mouse; the edges are only
// ever raised here.
void TouchEdges(int32_t first) {
  IOFrameState& f = IO_Frame;
  for (int32_t d = first; d < kIO_Devices; ++d) {
    // touchDown is a button mask, and bit 0 stands for button 1.
    const int32_t now = IO_Pending.touchDown[d] & 1;
    const int32_t before = IO_Pending.touchDownBefore[d] & 1;
    if (now != 0) {
      f.buttonHeld[d][0] = 1;
      if (now != before) f.buttonPressed[d][0] = 1;
    } else {
      f.buttonHeld[d][0] = 0;
      if (now != before) f.buttonReleased[d][0] = 1;
    }
  }
}

}  // namespace

// ---- messages ------------------------------------------------------------------------

void IO_OnKeyDown(int32_t key, int32_t, int32_t repeat) {
  const int32_t code = MapMessageKey(key);
  if (code < 0) return;
  IOPendingState& p = IO_Pending;
  // One key of history is enough for IO_OnKeyUp to fall back to the key that was held before this
  // one.
  p.previousCurrentKey = p.currentKey;
  p.currentKey = code;
  p.lastKey = code;
  // Both tests matter: after IO_ClearKey the key no longer counts as held, but a repeat message
  // for it must not look like a new press. It does set the held flag again.
  if (p.held[code] == 0 && repeat == 0) p.pressed[code] = 1;
  p.held[code] = 1;
}

void IO_OnKeyUp(int32_t key, int32_t) {
  const int32_t code = MapMessageKey(key);
  if (code < 0) return;
  IOPendingState& p = IO_Pending;
  if (p.currentKey == code) {
    const int32_t previous = p.previousCurrentKey;
    // Hold 65, then press 66: releasing 66 makes 65 current again, or 0 if 65 was let go first. A
    // repeat message makes previous equal to code, whose held flag is cleared only below, so
    // without the last test the released key would stay current.
    p.currentKey = KeyInRange(previous) && p.held[previous] != 0 && previous != code ? previous : 0;
  }
  // A key-up for a key not known as held, for example after a clear, raises no released edge.
  if (p.held[code] != 0) {
    p.held[code] = 0;
    p.released[code] = 1;
  }
}

void IO_OnChar(int32_t code) {
  // The hook gets each code, control characters included, before the text changes.
  if (IO_Hooks.overlayChar) IO_Hooks.overlayChar(code);
  IOPendingState& p = IO_Pending;
  p.lastChar = code;
  // The check leaves room for the terminator: at length 1022 the character goes to index 1022 and
  // the 0 to 1023.
  if (IO_StringLength >= 1023) {
    // Full: keep only the last character and go on typing after it.
    p.string[0] = p.string[IO_StringLength - 1];
    IO_StringLength = 1;
  }
  // 8 is backspace. Other codes below 32, such as 13 for Enter, change lastChar but not the text.
  if (code == 8) {
    if (IO_StringLength > 0) --IO_StringLength;
  } else if (code >= 32) {
    p.string[IO_StringLength++] = uint32_t(code);
  }
  p.string[IO_StringLength] = 0;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y) {
  if (!ButtonInRange(button)) return;
  IOPendingState& p = IO_Pending;
  p.lastButton = button;
  p.currentButton = button;
  // A second down message without an up between them raises no new press.
  if (p.buttonHeld[button - 1] == 0) p.buttonPressed[button - 1] = 1;
  p.buttonHeld[button - 1] = 1;
  // Only button 1 acts as a touch. It takes the first free slot, so with a finger in slot 0 the
  // mouse becomes device 1.
  if (button != 1) return;
  for (int32_t i = 0; i < kIO_Devices; ++i) {
    PointerSlot& slot = IO_Pointers[i];
    if ((slot.state & kPointerActive) != 0) continue;
    slot.x = x;
    slot.y = y;
    slot.pointerId = 0;
    slot.state = kPointerJustDown;
    p.touchDown[i] = 1;
    return;
  }
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y) {
  if (!ButtonInRange(button)) return;
  IOPendingState& p = IO_Pending;
  p.currentButton = 0;
  p.buttonHeld[button - 1] = 0;
  // An uncommitted press is dropped, so unlike a key, a button that goes down and up between two
  // commits shows at most its released edge.
  p.buttonPressed[button - 1] = 0;
  p.buttonReleased[button - 1] = 1;
  if (button != 1) return;
  for (int32_t i = 0; i < kIO_Devices; ++i) {
    PointerSlot& slot = IO_Pointers[i];
    // Free slots can have id 0 as well, so the active bit decides which one is the mouse's.
    if (slot.pointerId != 0 || (slot.state & kPointerActive) == 0) continue;
    slot.x = x;
    slot.y = y;
    slot.pointerId = 0;
    slot.state = 0;
    p.touchDown[i] = 0;
    return;
  }
}

void IO_OnWheelUp() { IO_Pending.wheelUp = 1; }
void IO_OnWheelDown() { IO_Pending.wheelDown = 1; }

void IO_OnWheel(int32_t delta) {
  IO_Pending.wheelAmountX = 0.0f;
  // One wheel notch is 120: a delta of 240 gives 2.0 and -60 gives -0.5. The flags below keep only
  // the direction.
  IO_Pending.wheelAmountY = float(delta) / 120.0f;
  if (delta > 0) IO_OnWheelUp();
  if (delta < 0) IO_OnWheelDown();
}

void IO_OnMouseMove(int32_t x, int32_t y) {
  IO_Pending.mouseX = x;
  IO_Pending.mouseY = y;
}

// ---- the step ----------------------------------------------------------------------------

void IO_CommitPending() {
  IOFrameState& f = IO_Frame;
  IOPendingState& p = IO_Pending;
  if (!g_committedOnce) {
    // Scripts of the game start may have written the frame state, and input
    // may have come in since IO_Init cleared both: the first commit keeps
    // both, so neither a script's value nor an early key is lost.
    g_committedOnce = true;
    // A pending value that is not 0 is newer input and wins; otherwise the script's frame value is
    // taken.
    auto keep = [](int32_t* pending, int32_t frame) {
      if (*pending == 0) *pending = frame;
    };
    keep(&p.lastChar, f.lastChar);
    // Text typed since the start wins over text set by a script; the two are not joined.
    if (IO_StringLength == 0 || p.string[0] == 0) std::memcpy(p.string, f.string, sizeof p.string);
    keep(&p.lastKey, f.lastKey);
    keep(&p.currentKey, f.currentKey);
    for (int32_t k = 0; k < kIO_Keys; ++k) {
      p.held[k] |= f.held[k];
      p.released[k] |= f.released[k];
      p.pressed[k] |= f.pressed[k];
    }
    keep(&p.lastButton, f.lastButton[0]);
    keep(&p.currentButton, f.currentButton[0]);
    for (int32_t b = 0; b < kIO_Buttons; ++b) {
      p.buttonHeld[b] |= f.buttonHeld[0][b];
      p.buttonReleased[b] |= f.buttonReleased[0][b];
      p.buttonPressed[b] |= f.buttonPressed[0][b];
    }
    p.wheelUp |= f.wheelUp[0];
    p.wheelDown |= f.wheelDown[0];
    if (p.wheelAmountY == 0.0f) p.wheelAmountY = f.wheelAmountY[0];
  }
  // 160 and 161 are the left and right shift keys. This has to come before the held flags are
  // copied, because it compares with the previous frame's.
  CommitShiftSide(160);
  CommitShiftSide(161);

  f.lastChar = p.lastChar;
  std::memcpy(f.string, p.string, sizeof f.string);
  f.lastKey = p.lastKey;
  f.currentKey = p.currentKey;
  std::memcpy(f.held, p.held, sizeof f.held);
  // Edges are added rather than copied, so a second commit before the next IO_Update would not
  // wipe those of the first.
  for (int32_t k = 0; k < kIO_Keys; ++k) {
    if (p.pressed[k] != 0) f.pressed[k] = 1;
    if (p.released[k] != 0) f.released[k] = 1;
  }

  // The mouse's button and wheel state goes to device 0 whichever slot its pointer holds.
  f.lastButton[0] = p.lastButton;
  f.currentButton[0] = p.currentButton;
  std::memcpy(f.buttonHeld[0], p.buttonHeld, kIO_Buttons);
  f.wheelUp[0] = p.wheelUp;
  f.wheelDown[0] = p.wheelDown;
  f.wheelAmountX[0] = p.wheelAmountX;
  f.wheelAmountY[0] = p.wheelAmountY;

  PlatformWindow_Get().CursorScreenPosition(&f.cursorScreen[0], &f.cursorScreen[1]);
  f.mouseX = p.mouseX;
  f.mouseY = p.mouseY;

  // The mouse has a slot only between the down and up of button 1; otherwise this stays -1.
  int32_t mouseSlot = -1;
  for (int32_t i = 0; i < kIO_Devices; ++i) {
    if (IO_Pointers[i].pointerId == 0 && (IO_Pointers[i].state & kPointerActive) != 0) {
      mouseSlot = i;
      break;
    }
  }
  if (mouseSlot >= 0) {
    PointerSlot& slot = IO_Pointers[mouseSlot];
    slot.x = p.mouseX;
    slot.y = p.mouseY;
    slot.state = kPointerMoving;
    // The position and edges follow the slot: with a finger in slot 0 and the mouse in slot 1,
    // they go to device 1.
    f.deviceX[mouseSlot] = p.mouseX;
    f.deviceY[mouseSlot] = p.mouseY;
    for (int32_t b = 0; b < kIO_Buttons; ++b) {
      if (p.buttonPressed[b] != 0) f.buttonPressed[mouseSlot][b] = 1;
      if (p.buttonReleased[b] != 0) f.buttonReleased[mouseSlot][b] = 1;
    }
    TouchEdges(0);
  } else if ((IO_Pointers[0].state & kPointerActive) == 0) {
    // With slot 0 free, the mouse drives device 0 even when no button is down, so hovering still
    // updates its position.
    f.deviceX[0] = p.mouseX;
    f.deviceY[0] = p.mouseY;
    for (int32_t b = 0; b < kIO_Buttons; ++b) {
      if (p.buttonPressed[b] != 0) f.buttonPressed[0][b] = 1;
      if (p.buttonReleased[b] != 0) f.buttonReleased[0][b] = 1;
    }
    // A finger that has just left slot 0 still owes device 0 its released edge.
    TouchEdges((p.touchDown[0] & 1) != (p.touchDownBefore[0] & 1) ? 0 : 1);
  } else {
    // A touch pointer holds slot 0: the mouse sits this step out.
    TouchEdges(0);
  }

  // Must come after TouchEdges, which finds its edges by comparing these two arrays.
  std::memcpy(p.touchDownBefore, p.touchDown, sizeof p.touchDown);
  // Only edges and wheel movement are used up here; held flags, the last key and the text carry on
  // into the next step.
  std::memset(p.pressed, 0, sizeof p.pressed);
  std::memset(p.released, 0, sizeof p.released);
  std::memset(p.buttonPressed, 0, sizeof p.buttonPressed);
  std::memset(p.buttonReleased, 0, sizeof p.buttonReleased);
  p.wheelUp = p.wheelDown = 0;
  p.wheelAmountX = p.wheelAmountY = 0.0f;
}

void IO_Update() {
  IOFrameState& f = IO_Frame;
  // Cleared before the branch, so edges of the last step can't linger under playback either.
  std::memset(f.pressed, 0, sizeof f.pressed);
  std::memset(f.released, 0, sizeof f.released);
  std::memset(f.buttonPressed, 0, sizeof f.buttonPressed);
  std::memset(f.buttonReleased, 0, sizeof f.buttonReleased);
  std::memset(f.wheelUp, 0, sizeof f.wheelUp);
  std::memset(f.wheelDown, 0, sizeof f.wheelDown);
  const IOHooks& h = IO_Hooks;
  // Nothing is committed during playback, so messages go on collecting in the pending state until
  // the first step after it.
  if (h.rawPlaybackActive && h.rawPlaybackActive()) {
    if (h.rawPlaybackRead) h.rawPlaybackRead(&f);
  } else {
    IO_CommitPending();
    if (f.mouseLock != 0) {
      int32_t w = 0, ht = 0;
      if (h.clientSize) h.clientSize(&w, &ht);
      if (f.mouseLockSkip <= 0) {
        // A locked cursor is put back at the centre each step, so its offset from there is the
        // movement: at (410, 295) in an 800 by 600 client area the delta is (10, -5).
        f.mouseDelta[0] = f.mouseX - w / 2;
        f.mouseDelta[1] = f.mouseY - ht / 2;
      } else {
        // Skipped steps report no movement but still warp the cursor, so the first jump to the
        // centre isn't taken for a mouse move.
        --f.mouseLockSkip;
        f.mouseDelta[0] = f.mouseDelta[1] = 0;
      }
      if (h.warpCursor) h.warpCursor(w / 2, ht / 2);
    } else {
      f.mouseDelta[0] = f.mouseX - f.previousMouse[0];
      f.mouseDelta[1] = f.mouseY - f.previousMouse[1];
    }
    // Kept up in locked steps too, so the first unlocked step measures from the last committed
    // position and not from where the lock began.
    f.previousMouse[0] = f.mouseX;
    f.previousMouse[1] = f.mouseY;
    // These follow the commit, which copies the held flags whole and would overwrite any that a
    // hook had set in the frame before it.
    if (h.gamepadPoll) h.gamepadPoll();
    if (h.virtualKeyProcess) h.virtualKeyProcess();
    if (h.recorderStep) h.recorderStep();
  }
  // Runs after either branch, so what is written is the finished frame, including one that came
  // from playback.
  if (h.rawRecordActive && h.rawRecordActive() && h.rawRecordWrite) h.rawRecordWrite(&f);
}

// ---- life cycle ------------------------------------------------------------------------------

void IO_Init() {
  std::memset(IO_TouchSnapshot, 0, sizeof IO_TouchSnapshot);
  VirtualKey_Reset();
  // Clears the typed text too, so a session doesn't start with old input.
  ClearKeyboardState(true);
  ClearDeviceZero();
  IO_ResetKeyMap();
  if (IO_Hooks.rawOpen) IO_Hooks.rawOpen();
}

void IO_End() {
  if (IO_Hooks.gamepadShutdown) IO_Hooks.gamepadShutdown();
  if (IO_Hooks.rawClose) IO_Hooks.rawClose();
  // Keys the program still holds down are let go.
  for (int32_t key = 1; key < 255; ++key) {
    if (IO_SyntheticKeys[key] == 0) continue;
    IO_SyntheticKeys[key] = 0;
    PlatformWindow_Get().SendKey(key, false);
  }
}

void IO_ResetAll() {
  std::memset(&IO_Frame, 0, sizeof IO_Frame);
  std::memset(&IO_Pending, 0, sizeof IO_Pending);
  std::memset(IO_Pointers, 0, sizeof IO_Pointers);
  std::memset(IO_TouchSnapshot, 0, sizeof IO_TouchSnapshot);
  std::memset(IO_SyntheticKeys, 0, sizeof IO_SyntheticKeys);
  IO_StringLength = 0;
  IO_VirtualKeyboardShown = true;
  IO_DoubleClickEnabled = false;
  g_committedOnce = false;
  // Must follow the wipe of IO_Frame, which holds the key map: a zeroed map would turn every key
  // into key 0. The installed hooks are left alone.
  IO_ResetKeyMap();
}

// ---- clearing ---------------------------------------------------------------------------------

void IO_Clear() {
  ClearKeyboardState(true);
  // Touches on devices 1 and up keep their state.
  ClearDeviceZero();
}

// Unlike IO_Clear, this keeps the typed text and the mouse state.
void IO_ClearKeyboard() { ClearKeyboardState(false); }

void IO_ClearKey(int32_t key) {
  if (!KeyInRange(key)) return;
  // Only this key's flags go; the current and last key values stay.
  IO_Frame.held[key] = IO_Frame.pressed[key] = IO_Frame.released[key] = 0;
  IO_Pending.held[key] = IO_Pending.pressed[key] = IO_Pending.released[key] = 0;
}

void IO_ClearMouseDevice(int32_t device) {
  if (!DeviceInRange(device)) return;
  IOFrameState& f = IO_Frame;
  f.lastButton[device] = f.currentButton[device] = 0;
  std::memset(f.buttonHeld[device], 0, kIO_Buttons);
  std::memset(f.buttonPressed[device], 0, kIO_Buttons);
  std::memset(f.buttonReleased[device], 0, kIO_Buttons);
  f.wheelUp[device] = f.wheelDown[device] = 0;
  IO_Pending.touchDown[device] = 0;
  // The pending button and wheel fields describe the mouse, which feeds device 0, so the other
  // devices have nothing more to clear.
  if (device != 0) return;
  IOPendingState& p = IO_Pending;
  p.lastButton = p.currentButton = 0;
  std::memset(p.buttonHeld, 0, kIO_Buttons);
  std::memset(p.buttonPressed, 0, kIO_Buttons);
  std::memset(p.buttonReleased, 0, kIO_Buttons);
  p.wheelUp = p.wheelDown = 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device) {
  if (!ButtonInRange(button) || !DeviceInRange(device)) return;
  const int32_t b = button - 1;
  IO_Frame.buttonHeld[device][b] = IO_Frame.buttonPressed[device][b] = IO_Frame.buttonReleased[device][b] = 0;
  if (device == 0) IO_Pending.buttonHeld[b] = IO_Pending.buttonPressed[b] = IO_Pending.buttonReleased[b] = 0;
  // Button 1 maps to bit 0, the one TouchEdges reads; left set, it would raise the held flag
  // again.
  IO_Pending.touchDown[device] &= ~(1 << b);
}

// ---- queries --------------------------------------------------------------------------------

bool IO_KeyDown(int32_t key) { return KeyInRange(key) && IO_Frame.held[key] != 0; }
bool IO_KeyPressed(int32_t key) { return KeyInRange(key) && IO_Frame.pressed[key] != 0; }
bool IO_KeyReleased(int32_t key) { return KeyInRange(key) && IO_Frame.released[key] != 0; }

// Takes real button numbers only: 0 and -1 give false here, while the MouseCheck functions read
// them as none and any.
bool IO_MouseButtonDown(int32_t button, int32_t device) {
  return ButtonInRange(button) && DeviceInRange(device) && IO_Frame.buttonHeld[device][button - 1] != 0;
}
bool IO_MouseButtonPressed(int32_t button, int32_t device) {
  return ButtonInRange(button) && DeviceInRange(device) && IO_Frame.buttonPressed[device][button - 1] != 0;
}
bool IO_MouseButtonReleased(int32_t button, int32_t device) {
  return ButtonInRange(button) && DeviceInRange(device) && IO_Frame.buttonReleased[device][button - 1] != 0;
}
bool IO_MouseWheelUp(int32_t device) { return DeviceInRange(device) && IO_Frame.wheelUp[device] != 0; }
bool IO_MouseWheelDown(int32_t device) { return DeviceInRange(device) && IO_Frame.wheelDown[device] != 0; }
float IO_GetWheelAmountX(int32_t device) { return DeviceInRange(device) ? IO_Frame.wheelAmountX[device] : 0.0f; }
float IO_GetWheelAmountY(int32_t device) { return DeviceInRange(device) ? IO_Frame.wheelAmountY[device] : 0.0f; }

bool IO_KeyCheck(const uint8_t* flags, int32_t key) {
  // Key 0 asks whether no key is set and 1 whether any is, so the flags of codes 0 and 1 can't be
  // asked for singly. The array passed in must have kIO_Keys entries.
  if (key == 0) return !AnyFlag(flags, kIO_Keys);
  if (key == 1) return AnyFlag(flags, kIO_Keys);
  return key >= 2 && key < kIO_Keys && flags[key] != 0;
}

bool keyboard_check_fast(int32_t key) { return IO_KeyCheck(IO_Frame.held, key); }

bool MouseCheck_Held(int32_t button, int32_t device) { return ButtonCheck(IO_Frame.buttonHeld, button, device); }
bool MouseCheck_Pressed(int32_t button, int32_t device) { return ButtonCheck(IO_Frame.buttonPressed, button, device); }
bool MouseCheck_Released(int32_t button, int32_t device) {
  return ButtonCheck(IO_Frame.buttonReleased, button, device);
}

// ---- variables ----------------------------------------------------------------------------------

int32_t IO_GetKeyboardKey() { return IO_Frame.currentKey; }
void IO_SetKeyboardKey(int32_t key) {
  // Only the frame is written, so the next commit replaces the value with the pending key; the
  // very first commit keeps it if no key is pending.
  if (KeyInRange(key)) IO_Frame.currentKey = key;
}
int32_t IO_GetLastKey() { return IO_Frame.lastKey; }
void IO_SetLastKey(int32_t key) {
  IO_Frame.lastKey = key;
  // Written to both records so that the value outlives the next commit.
  IO_Pending.lastKey = key;
  // The current key therefore reads 0 after the next commit unless another key goes down first.
  IO_Pending.currentKey = 0;
}
int32_t IO_GetLastChar() { return IO_Frame.lastChar; }
void IO_SetLastChar(int32_t byteAsSigned) {
  IO_Frame.lastChar = byteAsSigned;
  IO_Pending.lastChar = byteAsSigned;
}

const char* IO_GetKeyboardString() {
  // The buffer is reused, so a pointer from an earlier call must not be kept past this point.
  g_keyboardStringUtf8.clear();
  const uint32_t* s = IO_Frame.string;
  for (int32_t i = 0; i < kIO_StringSize && s[i] != 0; ++i) {
    uint32_t c = s[i];
    // Typed text holds UTF-16 units: a surrogate pair is one character.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < kIO_StringSize && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // The high unit gives the upper ten bits and the low unit the lower ten: 0xD83D and 0xDE00
      // give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    // Values beyond the Unicode range become the replacement character, which keeps AppendUtf8
    // within four bytes.
    if (c > 0x10FFFF) c = 0xFFFD;
    AppendUtf8(&g_keyboardStringUtf8, c);
  }
  return g_keyboardStringUtf8.c_str();
}

void IO_SetKeyboardString(const char* text) {
  int32_t length = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  // One element stays free for the terminator, so longer text is cut off.
  while (*p != 0 && length < kIO_StringSize - 1) {
    uint32_t c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Strips the length marker from the lead byte: for 0xC3 0xA9 the mask is 0x1F, which leaves 3,
    // and the next line makes (3 << 6) | 0x29 = 0xE9.
    if (extra > 0) c &= 0x3Fu >> extra;
    // Stops at the first byte that is no continuation byte, the final 0 included, so a sequence
    // cut short can't read past the end of the text.
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
    // Stores whole code points where typing stores UTF-16 units; IO_GetKeyboardString copes with
    // both.
    IO_Frame.string[length++] = c;
  }
  IO_Frame.string[length] = 0;
  // Typing then goes on right after the script's text.
  IO_StringLength = length;
  std::memcpy(IO_Pending.string, IO_Frame.string, sizeof IO_Pending.string);
}

int32_t IO_GetMouseButton(int32_t device) { return DeviceInRange(device) ? IO_Frame.currentButton[device] : 0; }
void IO_SetMouseButton(int32_t button, int32_t device) {
  // Button 0 is refused, so a script can't set "none" this way. Only the frame changes, and a
  // later commit overwrites device 0's value but not the other devices'.
  if (ButtonInRange(button) && DeviceInRange(device)) IO_Frame.currentButton[device] = button;
}
int32_t IO_GetMouseLastButton(int32_t device) { return DeviceInRange(device) ? IO_Frame.lastButton[device] : 0; }
void IO_SetMouseLastButton(int32_t button, int32_t device) {
  if (ButtonInRange(button) && DeviceInRange(device)) IO_Frame.lastButton[device] = button;
}

// ---- key map --------------------------------------------------------------------------------------

int32_t IO_GetKeyMap(int32_t key) { return KeyInRange(key) ? IO_Frame.keyMap[key] : key; }
void IO_SetKeyMap(int32_t key, int32_t to) {
  // The target isn't checked here; MapMessageKey drops messages whose target falls outside 0 to
  // 255.
  if (KeyInRange(key)) IO_Frame.keyMap[key] = to;
}
void IO_ResetKeyMap() {
  // The identity map lets each key stand for itself.
  for (int32_t k = 0; k < kIO_Keys; ++k) IO_Frame.keyMap[k] = k;
}

// ---- built-in variables --------------------------------------------------------------------------

void IO_InstallVariableHooks() {
  // Only function pointers are stored, so the script variables go through the getters and setters
  // above on each use and see the current frame state.
  BuiltinVariableHooks& v = BuiltinVariable_Hooks;
  v.currentKey = &IO_GetKeyboardKey;
  v.setCurrentKey = &IO_SetKeyboardKey;
  v.lastKey = &IO_GetLastKey;
  v.setLastKey = &IO_SetLastKey;
  v.lastChar = &IO_GetLastChar;
  v.setLastChar = &IO_SetLastChar;
  v.keyboardString = &IO_GetKeyboardString;
  v.setKeyboardString = &IO_SetKeyboardString;
  v.mouseButton = &IO_GetMouseButton;
  v.setMouseButton = &IO_SetMouseButton;
  v.mouseLastButton = &IO_GetMouseLastButton;
  v.setMouseLastButton = &IO_SetMouseLastButton;
}
