// The system tick: once per frame, from the controller's Begin Step, before
// any Step event reads a verb. Fourteen phases in a fixed order: clock,
// focus, restart clear, pointer, taps, stuck keys, store-platform input,
// gamepads, virtual buttons, players, player and gamepad status, the
// source mode, the gamepad tester.
// Invariant: every phase runs in every call (no early exit); a gamepad
// that drops is taken from every player before the players tick, and the
// status arrays are emptied in place so references the game holds see the
// new contents.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/value/Variable.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigGamepads.h"
#include "scriptlibs/input/config/InputConfigMouse.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/config/InputConfigTouch.h"
#include "scriptlibs/input/config/InputMacros.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"
#include "scriptlibs/input/system/InputTick.h"
#include "scriptlibs/input/system/InputTickNames.h"

namespace {

// Compared with `<` against the time since the restart, so input is cleared in each tick of the
// first second and no longer at exactly 1000 ms.
constexpr double kRestartClearMs = 1000;
constexpr double kCaptureSettleFrames = 10;
// The tick raises the frame from 0 before testing `> 10`, so gamepads are first handled in the
// eleventh tick.
constexpr double kGamepadStartFrames = 10;

// An indexed built-in variable (view_visible[0], view_camera[0]).
CValue TickBuiltinAt(CScriptFrame& f, const char* name, int32_t index) {
  // An unknown name and a failed read both give undefined. `out` is made a valid undefined value
  // before the getter writes into it, since Adopt takes over whatever it holds.
  const int32_t id = BuiltinVariable_Find(name);
  if (id < 0) return CValue();
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (!BuiltinVariable_Get(Script_Instance(f.self), id, index, &out)) RValue_InitUndefined(&out);
  return CValue::Adopt(out);
}

CValue TickAt(const CValue& array, int32_t i) { return array[i]; }

void TickTrace(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_trace, pieces); }

// ---- phase 4 ----

struct PointerPoint {
  CValue x;
  CValue y;
};

// The result is relative to the window: display x 900 with the window at 200 gives 700. Capture
// measures its half width and height on the same scale.
PointerPoint DevicePoint(CScriptFrame& f) {
  return {f.Call(fn_display_mouse_get_x) - f.Call(fn_window_get_x),
          f.Call(fn_display_mouse_get_y) - f.Call(fn_window_get_y)};
}

// The point of space 0 (room) or 1 (GUI) of the pointer's device.
PointerPoint SpacePoint(CScriptFrame& f, const CValue& device, int32_t space) {
  if (space == 0) return {f.Call(fn_device_mouse_x, {device}), f.Call(fn_device_mouse_y, {device})};
  return {f.Call(fn_device_mouse_x_to_gui, {device}), f.Call(fn_device_mouse_y_to_gui, {device})};
}

// The centre of space 0 under capture: view 0's camera when it shows, else the room.
PointerPoint RoomCentre(CScriptFrame& f) {
  if (InputLib_BuiltinVariable(f, "view_enabled").Bool() && TickBuiltinAt(f, "view_visible", 0).Bool()) {
    const CValue camera = TickBuiltinAt(f, "view_camera", 0);
    return {f.Call(fn_camera_get_view_x, {camera}) + f.Call(fn_camera_get_view_width, {camera}) / 2.0,
            f.Call(fn_camera_get_view_y, {camera}) + f.Call(fn_camera_get_view_height, {camera}) / 2.0};
  }
  return {InputLib_BuiltinVariable(f, "room_width") / 2.0, InputLib_BuiltinVariable(f, "room_height") / 2.0};
}

// Stores each space's new position and its difference from the old one, which must be read before
// it is overwritten. Only space 2 decides `moved`, so a scrolling camera that shifts the room
// position under a resting cursor does not count as mouse movement.
bool FreePointer(CScriptFrame& f, const CValue& s) {
  bool moved = false;
  const CValue device = Var(s, var___pointer_index).Get();
  for (int32_t i = 0; i < INPUT_COORD_SPACES; ++i) {
    const CValue px = TickAt(Var(s, var___pointer_x).Get(), i);
    const CValue py = TickAt(Var(s, var___pointer_y).Get(), i);
    const PointerPoint q = i == 2 ? DevicePoint(f) : SpacePoint(f, device, i);
    if (i == 2 && f.Call(fn_point_distance, {px, py, q.x, q.y}) > INPUT_MOUSE_MOVE_DEADZONE) moved = true;
    Var(s, var___pointer_dx)[i] = q.x - px;
    Var(s, var___pointer_dy)[i] = q.y - py;
    Var(s, var___pointer_x)[i] = q.x;
    Var(s, var___pointer_y)[i] = q.y;
  }
  return moved;
}

// The cursor is held at the window centre; the library's pointer moves by
// the cursor's displacement from it, and accumulates.
bool CapturedPointer(CScriptFrame& f, const CValue& s) {
  bool moved = false;
  const CValue w = f.Call(fn_window_get_width);
  const CValue h = f.Call(fn_window_get_height);
  const CValue halfW = w / 2.0;
  const CValue halfH = h / 2.0;
  // Until more than 10 frames have passed since `__mouse_capture_frame`, the cursor is only
  // recentred, so its jump to the centre is not taken for a movement.
  if (Var(s, var___frame).Get() - Var(s, var___mouse_capture_frame).Get() > kCaptureSettleFrames) {
    const PointerPoint cursor = DevicePoint(f);
    const CValue offX = cursor.x - halfW;
    const CValue offY = cursor.y - halfH;
    // Less than one pixel on both axes is taken as rest. In a window 1281 wide the centre is
    // 640.5, so a cursor at 640 is off by 0.5 without having been moved.
    if (CValue(std::fabs(offX.Real())) >= 1.0 || CValue(std::fabs(offY.Real())) >= 1.0) {
      const CValue device = Var(s, var___pointer_index).Get();
      const CValue sensitivity = Var(s, var___mouse_capture_sensitivity).Get();
      for (int32_t i = 0; i < INPUT_COORD_SPACES; ++i) {
        PointerPoint c;
        PointerPoint q;
        // The window centre lies at a different point in each space, so each displacement is
        // measured from that space's own centre.
        if (i == 0) {
          c = RoomCentre(f);
          q = SpacePoint(f, device, 0);
        } else if (i == 1) {
          c = {f.Call(fn_display_get_gui_width) / 2.0, f.Call(fn_display_get_gui_height) / 2.0};
          q = SpacePoint(f, device, 1);
        } else {
          c = {halfW, halfH};
          q = cursor;
        }
        // With centre 640, cursor 650 and sensitivity 2, dx is 20 and a stored x of 100 becomes
        // 120. The accumulated position is not limited to the window.
        const CValue dx = (q.x - c.x) * sensitivity;
        const CValue dy = (q.y - c.y) * sensitivity;
        if (i == 2 && dx * dx + dy * dy > INPUT_MOUSE_MOVE_DEADZONE * INPUT_MOUSE_MOVE_DEADZONE) moved = true;
        Var(s, var___pointer_dx)[i] = dx;
        Var(s, var___pointer_dy)[i] = dy;
        Var(s, var___pointer_x)[i] = TickAt(Var(s, var___pointer_x).Get(), i) + dx;
        Var(s, var___pointer_y)[i] = TickAt(Var(s, var___pointer_y).Get(), i) + dy;
      }
    }
  }
  // Done in every captured tick, after the cursor has been read: recentring first would wipe out
  // the displacement, and skipping it would count the same displacement again next time.
  f.Call(fn_window_mouse_set, {halfW, halfH});
  return moved;
}

// The deltas are cleared before anything can skip the pointer, so an unfocused window reports no
// movement while the positions stay where they were.
void PointerPhase(CScriptFrame& f, const CValue& s) {
  for (int32_t i = 0; i < INPUT_COORD_SPACES; ++i) {
    Var(s, var___pointer_dx)[i] = 0;
    Var(s, var___pointer_dy)[i] = 0;
  }
  const bool allowed = Var(s, var___game_input_allowed).Get().Bool();
  if (Var(s, var___mouse_capture).Get().Bool() && allowed) {
    const CValue sensitivity = Var(s, var___mouse_capture_sensitivity).Get();
    // Capture is set again when the window is reported as changed, since its centre may have
    // moved, and a blocked capture gets another try on a click.
    if (f.Call(qxl_Script___input_window_changed).Bool()) {
      InputLib_Call(f, &InputLibHooks::mouseCaptureSet, {true, sensitivity});
    } else if (Var(s, var___mouse_capture_blocked).Get().Bool() &&
               f.Call(fn_device_mouse_check_button_pressed, {0, 1}).Bool()) {
      InputLib_Call(f, &InputLibHooks::mouseCaptureSet, {true, sensitivity});
    }
  }
  bool moved = false;
  if (Var(s, var___window_focus).Get().Bool()) {
    // Read after the hook calls above, as setting the capture may change both flags.
    const bool captured = Var(s, var___mouse_capture).Get().Bool() && !Var(s, var___mouse_capture_blocked).Get().Bool();
    moved = captured ? CapturedPointer(f, s) : FreePointer(f, s);
  }
  Var(s, var___pointer_moved) = moved;
}

// ---- phases 5 and 6 ----

void TapPhase(CScriptFrame& f, const CValue& s) {
  Var(s, var___tap_click) = false;
  if (f.Call(fn_device_mouse_check_button_pressed, {0, 1}).Bool())
    Var(s, var___tap_presses) = Var(s, var___tap_presses).Get() + 1;
  if (f.Call(fn_device_mouse_check_button_released, {0, 1}).Bool())
    Var(s, var___tap_releases) = Var(s, var___tap_releases).Get() + 1;
  const CValue presses = Var(s, var___tap_presses).Get();
  const CValue releases = Var(s, var___tap_releases).Get();
  // A press and its release bring the counts to 1 and 1: they reset and no click is set. Only a
  // release beyond the counted presses, such as 0 and 1, sets `__tap_click`, for this tick alone.
  // While releases lag behind, the counts are kept for the next tick.
  if (releases >= presses) {
    Var(s, var___tap_click) = releases > presses;
    Var(s, var___tap_presses) = 0;
    Var(s, var___tap_releases) = 0;
  }
}

void StuckKeysPhase(CScriptFrame& f, const CValue& s) {
  if (!Var(s, var___keyboard_allowed).Get().Bool() || !f.Call(fn_keyboard_check, {1}).Bool()) return;
  // Code 18 held while code 32 goes down forces a release of both, and of 164 and 165 with them,
  // so that none stays reported as held.
  if (f.Call(fn_keyboard_check, {18}).Bool() && f.Call(fn_keyboard_check_pressed, {32}).Bool()) {
    for (const int32_t key : {18, 32, 164, 165}) f.Call(fn_keyboard_key_release, {key});
  }
  // Code 230 is left alone in the tick where it goes down and released in a later one that still
  // finds it held.
  if (f.Call(fn_keyboard_check, {230}).Bool() && !f.Call(fn_keyboard_check_pressed, {230}).Bool())
    f.Call(fn_keyboard_key_release, {230});
}

// ---- phase 8 ----

void DropGamepad(CScriptFrame& f, const CValue& s, int32_t g, const CValue& pad) {
  TickTrace(f, {"Gamepad ", g, " disconnected"});
  // Vibration is stopped through the record's own index, before the slot lets go of the record.
  f.Call(fn_gamepad_set_vibration, {Var(pad, var___index), 0, 0});
  Var(s, var___gamepads)[g] = CValue();
  const CValue source = TickAt(Var(s, var___source_gamepad).Get(), g);
  // The loop does not stop at the first match, since more than one player may hold the same
  // source.
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) {
    const CValue player = TickAt(Var(s, var___players).Get(), p);
    if (InputLib_CallMethod(f, player, var___source_contains, {source}).Bool()) {
      TickTrace(f, {"Player ", p, " gamepad disconnected"});
      InputLib_CallMethod(f, player, var___source_remove, {source});
    }
  }
}

void NewGamepad(CScriptFrame& f, const CValue& s, int32_t g) {
  TickTrace(f, {"Gamepad ", g, " connected"});
  TickTrace(f, {"New gamepad = \"", f.Call(fn_gamepad_get_description, {g}), "\", GUID=\"",
                f.Call(fn_gamepad_get_guid, {g}), "\", buttons = ", f.Call(fn_gamepad_button_count, {g}),
                ", axes = ", f.Call(fn_gamepad_axis_count, {g}), ", hats = ", f.Call(fn_gamepad_hat_count, {g})});
  // The new record is not ticked until the next frame, so the slot's internal connection stays
  // false in this one while the native one is already true.
  Var(s, var___gamepads)[g] = InputLib_New(f, &InputLibHooks::classGamepad, {g});
}

void GamepadPhase(CScriptFrame& f, const CValue& s, bool handlesChanged) {
  if (!Var(s, var___gamepad_allowed).Get().Bool() || !(Var(s, var___frame).Get() > kGamepadStartFrames)) return;
  const CValue now = Var(s, var___current_time).Get();
  if (Var(s, var___allow_gamepad_enumerate).Get().Bool() &&
      now - Var(s, var___enumeration_time).Get() > INPUT_ANDROID_GAMEPAD_ENUMERATION_INTERVAL) {
    Var(s, var___enumeration_time) = now;
    f.Call(fn_gamepad_enumerate);
  }
  const int32_t slots = Var(s, var___gamepads).Get().Length();
  for (int32_t g = 0; g < slots; ++g) {
    const bool connected = f.Call(fn_gamepad_is_connected, {g}).Bool();
    Var(s, var___gamepad_connections_native)[g] = connected;
    Var(s, var___gamepad_connections_internal)[g] = false;
    const CValue pad = TickAt(Var(s, var___gamepads).Get(), g);
    if (InputLib_IsStruct(pad)) {
      if (connected && handlesChanged) {
        InputLib_CallMember(f, pad, "__virtual_set");
        InputLib_CallMember(f, pad, "__led_set");
      }
      // The pad's tick is called even when the engine reports no connection, and its answer, not
      // the engine's, decides whether the pad is kept or dropped.
      const bool kept = InputLib_CallMethod(f, pad, var___tick, {connected}).Bool();
      Var(s, var___gamepad_connections_internal)[g] = kept;
      if (!kept) DropGamepad(f, s, g, pad);
    } else if (connected) {
      NewGamepad(f, s, g);
    }
  }
}

// ---- phase 9 ----

void VirtualPhase(CScriptFrame& f, const CValue& s) {
  if (Var(s, var___virtual_order_dirty).Get().Bool()) {
    const int32_t n = Var(s, var___virtual_array).Get().Length();
    int32_t i = 0;
    // `i` moves only past a kept button, because a deletion shifts the next one into its place.
    // For A, B, C with B destroyed: A is kept, B is deleted at index 1, and C is then checked at
    // index 1.
    for (int32_t step = 0; step < n; ++step) {
      if (InputLib_Member(f, TickAt(Var(s, var___virtual_array).Get(), i), "__destroyed").Bool()) {
        f.Call(fn_array_delete, {Var(s, var___virtual_array), i, 1});
      } else {
        ++i;
      }
    }
    Var(s, var___virtual_order_dirty) = false;
    // Higher priorities first; equal priorities may end in any order.
    std::vector<std::pair<CValue, CValue>> order;
    const CValue buttons = Var(s, var___virtual_array).Get();
    for (int32_t b = 0; b < buttons.Length(); ++b) {
      const CValue button = buttons[b];
      order.emplace_back(InputLib_Member(f, button, "__priority"), button);
    }
    // Comparing b with a puts larger values first: 1, 5, 3 becomes 5, 3, 1. The result is then
    // written back over the same array, which has as many entries as `order`.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    for (size_t b = 0; b < order.size(); ++b) Var(s, var___virtual_array)[int32_t(b)] = order[b].second;
  }
  // Removal and sorting come before this test, so destroyed buttons leave the list even without a
  // touch player.
  if (!InputLib_IsStruct(Var(s, var___touch_player).Get())) return;
  for (int32_t t = 0; t < int32_t(INPUT_MAX_TOUCHPOINTS); ++t) {
    if (!f.Call(fn_device_mouse_check_button_pressed, {t, 1}).Bool()) continue;
    // Buttons are asked in priority order and the first to capture the touch ends the search, so
    // overlapping buttons do not share one press.
    const CValue buttons = Var(s, var___virtual_array).Get();
    for (int32_t b = 0; b < buttons.Length(); ++b)
      if (InputLib_CallMember(f, buttons[b], "__capture_touchpoint", {t}).Bool()) break;
  }
  const CValue buttons = Var(s, var___virtual_array).Get();
  // Ticked after all captures, so a button can act on a new touch in the tick it began.
  for (int32_t b = 0; b < buttons.Length(); ++b) InputLib_CallMethod(f, buttons[b], var___tick);
}

// ---- phases 11 and 12 ----

// Moves each code on (0 -> 1 -> 2 on connection, 2 -> -1 -> 0 on
// disconnection) and lists this tick's changes.
template <class Connected>
void StatusPhase(CScriptFrame& f, const CValue& status, const CVariableBinding& codes, int32_t n, Connected connected) {
  const CValue connections = Var(status, var___new_connections).Get();
  const CValue disconnections = Var(status, var___new_disconnections).Get();
  f.Call(fn_array_resize, {connections, 0});
  f.Call(fn_array_resize, {disconnections, 0});
  bool changed = false;
  for (int32_t i = 0; i < n; ++i) {
    const CValue code = TickAt(Var(status, codes).Get(), i);
    if (connected(i)) {
      // A new connection holds code 1 for a single tick: 0 becomes 1 and is listed, and the next
      // tick makes it 2 without listing it. A return straight after a loss, from -1, is listed as
      // a new connection too.
      if (code == -1.0 || code == 0.0) {
        changed = true;
        Var(status, codes)[i] = CValue::Int64(1);
        f.Call(fn_array_push, {connections, i});
      } else {
        Var(status, codes)[i] = CValue::Int64(2);
      }
    } else if (code == 1.0 || code == 2.0) {
      changed = true;
      Var(status, codes)[i] = CValue::Int64(-1);
      f.Call(fn_array_push, {disconnections, i});
    } else {
      Var(status, codes)[i] = CValue::Int64(0);
    }
  }
  Var(status, var___any_changed) = changed;
}

}  // namespace

QXL_SCRIPT(__input_system_tick) {
  const CValue s = InputLib_StateOf(f, qxl_id___input_system_tick);

  // Phase 1, clock.
  Var(s, var___frame) = Var(s, var___frame).Get() + 1;
  // Copied before the clock is read again; afterwards the two times would be equal.
  Var(s, var___previous_current_time) = Var(s, var___current_time).Get();
  Var(s, var___current_time) = InputLib_BuiltinVariable(f, "current_time");
  Var(s, var___cleared) = false;

  // Phase 2, focus and overlays.
  InputLib_FocusPhase(f, s);

  // Phase 3, restart clear (the restart time is minus infinity until a restart).
  if (Var(s, var___current_time).Get() - Var(s, var___restart_time).Get() < kRestartClearMs)
    f.Call(qxl_Script___input_clear_all);

  PointerPhase(f, s);
  TapPhase(f, s);
  StuckKeysPhase(f, s);

  // Phase 7, the store platform's input.
  bool handlesChanged = false;
  if (Var(s, var___using_steamworks).Get().Bool()) {
    // The platform is advanced first, then asked about changes, and only then is the stored list
    // replaced, so the hook runs while the state still holds the previous handles.
    InputLib_CallPlatform(f, fn_steam_input_run_frame);
    handlesChanged = InputLib_Call(f, &InputLibHooks::steamHandlesChanged).Bool();
    Var(s, var___steam_handles) = InputLib_CallPlatform(f, fn_steam_input_get_connected_controllers);
  }

  GamepadPhase(f, s, handlesChanged);
  VirtualPhase(f, s);

  // Phase 10, players, in index order.
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p)
    InputLib_CallMethod(f, TickAt(Var(s, var___players).Get(), p), var___tick);

  // Phase 11, player status.
  StatusPhase(f, Var(s, var___players_status).Get(), var___players, int32_t(INPUT_MAX_PLAYERS),
              [&](int32_t p) { return Var(TickAt(Var(s, var___players).Get(), p), var___connected).Get().Bool(); });
  // Phase 12, gamepad status, by the library's view of each slot.
  {
    const CValue status = Var(s, var___gamepads_status).Get();
    const int32_t n = Var(s, var___gamepad_connections_native).Get().Length();
    // Keeps one code per slot of the connection list, since the status loop reads and writes every
    // index below n.
    if (Var(status, var___gamepads).Get().Length() != n) f.Call(fn_array_resize, {Var(status, var___gamepads), n});
    StatusPhase(f, status, var___gamepads, n,
                [&](int32_t g) { return InputLib_Call(f, &InputLibHooks::gamepadIsConnected, {g}).Bool(); });
  }

  // Phase 13, the source mode.
  const CValue mode = Var(s, var___source_mode).Get();
  // A mode other than 1 or 2 runs neither hook.
  if (mode == 1.0) {
    InputLib_Call(f, &InputLibHooks::multiplayerAssignmentTick);
  } else if (mode == 2.0) {
    InputLib_Call(f, &InputLibHooks::hotswapTick);
  }

  // Phase 14, the gamepad tester.
  if (Var(s, var___allow_gamepad_tester).Get().Bool()) {
    // The tester's data is checked to be a struct before `__enabled` is read from it, so a tester
    // without data is passed over.
    const CValue tester = InputLib_Member(f, s, "__gamepad_tester_data");
    if (InputLib_IsStruct(tester) && InputLib_Member(f, tester, "__enabled").Bool())
      InputLib_Call(f, &InputLibHooks::gamepadTesterTick);
  }
}
INPUT_SCRIPT_FILE(__input_system_tick) {}
