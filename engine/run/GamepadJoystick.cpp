// Legacy joystick dispatch. The presence word keeps bit 16 until the first
// probe; bits 0 and 1 say which joystick answered. Nothing is dispatched
// with -nodirectinput or when no object has a joystick event.
#include "engine/run/GamepadJoystick.h"

#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/run/CommandLine.h"
#include "engine/run/Gamepad.h"
#include "engine/run/InputEvents.h"

// Turns the state of up to two joysticks into numbered object events on each call of
// Dispatch_JoystickEvents. That call first settles whether any object listens, then probes which
// sticks answer, then reads each one and dispatches. These hooks can replace the reading, the
// counting and the dispatching separately, and the three statics below carry the decisions between
// calls until Joystick_Reset.
JoystickHooks Joystick_Hooks{};

namespace {

constexpr int32_t kJoystickEventType = 6;  // Mouse events carry the joystick numbers
constexpr uint32_t kJoystickProbe = 1u << 16;
bool g_joystickDecided = false;
bool g_joystickUsed = false;
uint32_t g_joystickPresence = kJoystickProbe;

bool JoystickDefaultQuery(int stick, JoystickPosition* out) {
  int seen = 0;
  for (int i = 0; i < Gamepad_Count(); ++i) {
    const GamepadDevice* d = Gamepad_Slot(i);
    // The counter moves on connected slots alone, since the || stops early for the others. With
    // pads in slots 0 and 2, stick 1 is slot 2.
    if (!d->connected || seen++ != stick) continue;
    // Maps -1..1 onto 0..65535: -1 gives 0, 0 gives 32767 after truncation, and 1 gives 65535.
    auto scale = [](float v) { return uint32_t((v + 1.0f) / 2.0f * 65535.0f); };
    out->x = d->axesCurrent.size() > 0 ? scale(d->axesCurrent[0]) : 32767;
    out->y = d->axesCurrent.size() > 1 ? scale(d->axesCurrent[1]) : 32767;
    out->buttons = 0;
    for (std::size_t b = 0; b < 8 && b < d->buttonsCurrent.size(); ++b) {
      if (d->buttonsCurrent[b] >= 0.5f) out->buttons |= 1u << b;
    }
    return true;
  }
  return false;
}

bool JoystickQuery(int stick, JoystickPosition* out) {
  return Joystick_Hooks.queryPosition ? Joystick_Hooks.queryPosition(stick, out) : JoystickDefaultQuery(stick, out);
}

int32_t JoystickListCount(int32_t number) {
  if (Joystick_Hooks.listCount) return Joystick_Hooks.listCount(kJoystickEventType, number);
  const std::vector<int32_t>* list = ObjectLists_Get(kJoystickEventType, number);
  return list ? int32_t(list->size()) : 0;
}

void JoystickDispatch(int32_t number) {
  if (Joystick_Hooks.dispatch) {
    Joystick_Hooks.dispatch(kJoystickEventType, number);
  } else {
    Dispatch_EventToAll(kJoystickEventType, number);
  }
}

void JoystickProbe() {
  JoystickPosition p;
  // Plain assignment also drops the probe bit, so the dispatch does not probe again even if
  // neither stick answered.
  g_joystickPresence = (JoystickQuery(0, &p) ? 1u : 0u) | (JoystickQuery(1, &p) ? 2u : 0u);
}

}  // namespace

void Dispatch_JoystickEvents() {
  if (CommandLine_Options.noDirectInput) return;
  if (!g_joystickDecided) {
    g_joystickDecided = true;
    int32_t count = 0;
    for (int32_t base : {16, 31}) {
      for (int32_t n = base; n < base + 4; ++n) count += JoystickListCount(n);
      // Skips base + 4, which the dispatch below does not send, so an object with just event 20 or
      // 35 does not switch joysticks on.
      for (int32_t n = base + 5; n < base + 13; ++n) count += JoystickListCount(n);
    }
    g_joystickUsed = count > 0;
  }
  if (!g_joystickUsed) return;
  if (g_joystickPresence & kJoystickProbe) JoystickProbe();
  for (int stick = 0; stick < 2; ++stick) {
    JoystickPosition p;
    // A failed read skips the stick for this call but keeps its presence bit, so it is tried again
    // next time.
    if (!(g_joystickPresence & (1u << stick)) || !JoystickQuery(stick, &p)) continue;
    const int32_t base = stick == 0 ? 16 : 31;
    // Readings from 20000 to 44000 are neutral. The axes are tested separately, so a diagonal
    // sends two events: x 10000 and y 50000 on the first stick send 16 and 19.
    if (p.x < 20000) JoystickDispatch(base);
    if (p.x > 44000) JoystickDispatch(base + 1);
    if (p.y < 20000) JoystickDispatch(base + 2);
    if (p.y > 44000) JoystickDispatch(base + 3);
    for (int32_t n = 1; n <= 8; ++n) {
      // Button 3 is bit 2, and on the first stick it sends 16 + 4 + 3 = 23.
      if (p.buttons & (1u << (n - 1))) JoystickDispatch(base + 4 + n);
    }
  }
}

void Joystick_RefreshPresence() {
  if (g_joystickDecided && g_joystickUsed) JoystickProbe();
}

void Joystick_Reset() {
  g_joystickDecided = false;
  g_joystickUsed = false;
  g_joystickPresence = kJoystickProbe;
}
