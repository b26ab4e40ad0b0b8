// Hot-swapping: in the hotswap mode player 0 follows the device last used.
// Each frame the gate decides whether a switch may happen, the detection
// names the winning source, and the switch moves player 0 onto it alone.
// Invariant: player 0's own pad is asked first, so its input never loses
// to another pad of the same frame, and the pad scan direction is fixed by
// the first detection.
#include <cmath>

#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigHotswap.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTickNames.h"

QXL_VAR(__input_hotswap_tick_input);
QXL_VAR(__input_hotswap_axis_delta);
QXL_VAR(__callback);
QXL_VAR(_params);
QXL_VAR(_scan_upward);

namespace {

// The analogue inputs the axis test visits, in order: the triggers, the
// left stick (vertical first), the right stick.
constexpr double kHotswapAxes[] = {32775, 32776, 32786, 32785, 32787, 32788};
// A move smaller than this in one frame is a stick at rest.
constexpr double kAxisMoveDelta = 0.1;

CValue PlayerZero(const CValue& state) { return Var(state, var___players).Get()[0]; }

bool HotswapAvailable(CScriptFrame& f, const CValue& source) {
  return f.Call(qxl_Script_input_source_is_available, {source}).Bool();
}

// A function, an existing script's index, or (where allowed) undefined.
bool IsFunction(CScriptFrame& f, const CValue& v) { return f.Call(fn_is_method, {v}).Bool(); }
// A boolean is no script index, though it compares as a number.
bool IsScriptIndex(CScriptFrame& f, const CValue& v) {
  return InputLib_IsNumber(v) && v.Kind() != VALUE_BOOL && f.Call(fn_script_exists, {v}).Bool();
}

// The slot's trace and win: the source of the slot.
CValue PadWins(CScriptFrame& f, const CValue& state, const CValue& pad, int32_t slot, const char* how) {
  const CValue source = Var(state, var___source_gamepad).Get()[slot];
  f.Call(qxl_Script___input_trace,
         {"Hotswapping on gamepad ", source, " \"", InputLib_Member(f, pad, "__description"), "\"", how});
  Var(PlayerZero(state), var___last_input_time) = Var(state, var___current_time).Get();
  return source;
}

bool PadGaveInput(CScriptFrame& f, const CValue& pad) {
  if (InputLib_CallMember(f, pad, "__get_any_pressed").Bool()) return true;
  return INPUT_HOTSWAP_ON_GAMEPAD_AXIS && f.Call(qxl_Script___input_hotswap_axis_delta, {pad}).Bool();
}

bool ScanUpward(const CValue& state) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_hotswap_tick_input);
  if (InputLib_Unset(Var(statics, var__scan_upward).Get()))
    Var(statics, var__scan_upward) = Var(state, var___using_steamworks).Bool();
  return Var(statics, var__scan_upward).Bool();
}

}  // namespace

// The gate, the switch and the callback, once a frame in the hotswap mode.
QXL_SCRIPT(__input_hotswap_tick) {
  const CValue state = InputLib_StateOf(f, qxl_id___input_hotswap_tick);
  const CValue player = PlayerZero(state);
  if (Var(player, var___ghost).Bool()) {
    f.Call(qxl_Script___input_trace, {"Warning! Cannot hotswap because player 0 is a ghost"});
    return;
  }
  if (!Var(player, var___active).Bool()) return;
  if (!Var(state, var___game_input_allowed).Bool()) return;
  const CValue last = Var(player, var___last_input_time).Get();
  if (!(last < 0.0) && !(Var(state, var___current_time).Get() - last > INPUT_HOTSWAP_DELAY)) return;
  const CValue filter = Var(player, var___rebind_source_filter).Get();
  if (Var(player, var___rebind_state).Get() > 0.0 && filter.Kind() == VALUE_ARRAY && filter.Length() > 0) return;

  const CValue winner = f.Call(qxl_Script___input_hotswap_tick_input);
  if (winner.IsUndefined()) return;
  f.Call(qxl_Script_input_source_set, {winner, 0, true});

  const CValue callback = Var(state, var___hotswap_callback).Get();
  if (IsFunction(f, callback)) {
    f.CallMethod(callback);
  } else if (IsScriptIndex(f, callback)) {
    f.Call(fn_script_execute, {callback});
  } else if (!callback.IsUndefined()) {
    f.Call(qxl_Script___input_error,
           {"Hotswap callback set to an illegal value (typeof=", f.Call(fn_typeof, {callback}), ")"});
  }
}
INPUT_SCRIPT_FILE(__input_hotswap_tick) {
  Global(var___input_hotswap_tick_input) = CValue::Method(&qxl_Script___input_hotswap_tick_input, GlobalStruct);
  Global(var___input_hotswap_axis_delta) = CValue::Method(&qxl_Script___input_hotswap_axis_delta, GlobalStruct);
}

// The source that wins this frame, or undefined.
QXL_SCRIPT(__input_hotswap_tick_input) {
  const CValue state = InputLib_StateOf(f, qxl_id___input_hotswap_tick_input);
  const bool upward = ScanUpward(state);
  const CValue player = PlayerZero(state);
  const CValue native = Var(state, var___gamepad_connections_native).Get();
  const CValue pads = Var(state, var___gamepads).Get();

  if (Var(state, var___any_gamepad_binding_defined).Bool()) {
    // Player 0's own pad: its input keeps player 0 where it is.
    const CValue own = InputLib_CallMethod(f, player, var___source_get_gamepad);
    const int32_t g = InputLib_IsNumber(own) ? own.Int() : -1;
    if (g > -1 && InputLib_ElementAt(native, own).Bool() && InputLib_IsStruct(InputLib_ElementAt(pads, own))) {
      if (PadGaveInput(f, InputLib_ElementAt(pads, own))) {
        Var(player, var___last_input_time) = Var(state, var___current_time).Get();
        return;
      }
    }
    // The other pads, except just after the window regained focus.
    if (!(Var(state, var___frame).Get() - Var(state, var___window_focus_frame).Get() < 2.0)) {
      const int32_t n = Var(state, var___source_gamepad).Get().Length();
      for (int32_t step = 0; step < n; ++step) {
        const int32_t slot = upward ? step : n - 1 - step;
        if (slot == g || !InputLib_ElementAt(native, CValue(slot)).Bool()) continue;
        const CValue pad = InputLib_ElementAt(pads, CValue(slot));
        if (!InputLib_IsStruct(pad) || !InputLib_Member(f, pad, "__disconnection_frame").IsUndefined()) continue;
        if (InputLib_CallMember(f, pad, "__get_any_pressed").Bool()) {
          f.Return(PadWins(f, state, pad, slot, " button press"));
          return;
        }
        if (INPUT_HOTSWAP_ON_GAMEPAD_AXIS && f.Call(qxl_Script___input_hotswap_axis_delta, {pad}).Bool()) {
          f.Return(PadWins(f, state, pad, slot, " axis press"));
          return;
        }
      }
    }
  }

  if (Var(state, var___keyboard_allowed).Bool() && Var(state, var___any_keyboard_binding_defined).Bool()) {
    const CValue key = InputLib_Call(f, &InputLibHooks::keyboardKey);
    const CValue keyboard = Var(state, var___source_keyboard).Get();
    if (key > 0.0 && !InputLib_Call(f, &InputLibHooks::keyIsIgnored, {key}).Bool() && HotswapAvailable(f, keyboard)) {
      f.Call(qxl_Script___input_trace, {"Hotswapping on keyboard press"});
      f.Return(keyboard);
      return;
    }
  }

  const CValue pointer = Var(state, var___pointer_index).Get();
  if (Var(state, var___touch_allowed).Bool()) {
    const CValue touch = Var(state, var___source_touch).Get();
    if (f.Call(fn_device_mouse_check_button_pressed, {pointer, 1}).Bool() && HotswapAvailable(f, touch)) {
      f.Call(qxl_Script___input_trace, {"Hotswapping on touch"});
      f.Return(touch);
    }
    return;  // where touch is allowed the pointer is touch, never the mouse
  }

  const CValue mouse = Var(state, var___source_mouse).Get();
  bool asked = false;
  bool mouseFree = false;
  if (Var(state, var___mouse_allowed).Bool()) {
    const bool button = f.Call(fn_device_mouse_check_button_pressed, {pointer, -1}).Bool();
    if (button || f.Call(fn_mouse_wheel_up).Bool() || f.Call(fn_mouse_wheel_down).Bool()) {
      asked = true;
      mouseFree = HotswapAvailable(f, mouse);
      if (mouseFree) {
        f.Call(qxl_Script___input_trace, {button ? "Hotswapping on mouse button press" : "Hotswapping on mouse wheel"});
        f.Return(mouse);
        return;
      }
    }
  }
  if (INPUT_HOTSWAP_ON_MOUSE_MOVEMENT && Var(state, var___pointer_moved).Bool()) {
    if (!asked) mouseFree = HotswapAvailable(f, mouse);
    if (mouseFree) {
      f.Call(qxl_Script___input_trace, {"Hotswapping on mouse pointer movement"});
      f.Return(mouse);
    }
  }
}

// Argument: a pad record. True when an analogue input beyond player 0's
// threshold moved by more than 0.1 this frame: a stick held still is no input.
QXL_SCRIPT(__input_hotswap_axis_delta) {
  const CValue state = InputLib_StateOf(f, qxl_id___input_hotswap_axis_delta);
  const CValue pad = f.Arg(0);
  const CValue player = PlayerZero(state);
  const double epsilon = f.Call(fn_math_get_epsilon).Real();
  for (double axis : kHotswapAxes) {
    const double v = std::fabs(InputLib_CallMember(f, pad, "__get_value", {axis}).Real());
    const CValue thresholds = InputLib_CallMethod(f, player, var___axis_threshold_get, {axis});
    const double m = Var(thresholds, var___mini).Get().Real();
    const double delta = std::fabs(InputLib_CallMember(f, pad, "__get_delta", {axis}).Real());
    if (v - m > 2 * epsilon && delta - kAxisMoveDelta > epsilon) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}

// One record for every call, its callback rewritten each time.
QXL_SCRIPT(input_hotswap_params_get) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_hotswap_params_get);
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_hotswap_params_get);
  if (InputLib_Unset(Var(statics, var__params).Get())) Var(statics, var__params) = CValue::NewStruct();
  const CValue params = Var(statics, var__params).Get();
  Var(params, var___callback) = Var(state, var___hotswap_callback).Get();
  f.Return(params);
}
INPUT_SCRIPT_FILE(input_hotswap_params_get) {}

// Argument: a function, a script index or undefined; anything else raises
// and keeps the callback there was.
QXL_SCRIPT(input_hotswap_params_set) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_hotswap_params_set);
  const CValue callback = f.argc > 0 ? f.Arg(0) : CValue();
  if (!IsFunction(f, callback) && !IsScriptIndex(f, callback) && !callback.IsUndefined()) {
    f.Call(qxl_Script___input_error, {"Hotswap callback must be a function, a script, or <undefined>"});
    return;
  }
  Var(state, var___hotswap_callback) = callback;
}
INPUT_SCRIPT_FILE(input_hotswap_params_set) {}
