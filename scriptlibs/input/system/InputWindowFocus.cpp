// Window focus: the library's own notion of it, and whether game input is
// allowed in a frame. Keys typed in another program must not reach the
// game, and the click that brings the window back must not count.
// Invariant: `__game_input_allowed` implies `__window_focus` (out-of-focus
// input is off in this build); the on-screen keyboard calls are made only
// in the frame in which game input is switched.
#include "scriptlibs/input/config/InputConfigGeneral.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"
#include "scriptlibs/input/system/InputTick.h"
#include "scriptlibs/input/system/InputTickNames.h"

namespace {

bool FocusNotZero(const CValue& v) { return v != 0.0; }

// Focus comes back when a key or button is held, or the window is in front.
void FocusWhileUnfocused(CScriptFrame& f, const CValue& s) {
  const bool useNative = Var(s, var___use_native_focus).Get().Bool();
  const bool held = FocusNotZero(InputLib_BuiltinVariable(f, "keyboard_key")) ||
                    FocusNotZero(InputLib_BuiltinVariable(f, "mouse_button"));
  if (held || (useNative && f.Call(fn_window_has_focus).Bool())) {
    Var(s, var___window_focus) = true;
    Var(s, var___window_focus_frame) = Var(s, var___frame).Get();
    Var(s, var___window_focus_block_mouse) = true;
    if (Var(s, var___mouse_capture).Get().Bool()) Var(s, var___mouse_capture_frame) = Var(s, var___frame).Get();
    InputLib_Call(f, &InputLibHooks::playerApplyTriggerEffects, {-3});
  } else if (!useNative && !f.Call(fn_window_has_focus).Bool()) {
    Var(s, var___use_native_focus) = true;
  }
}

}  // namespace

void InputLib_FocusPhase(CScriptFrame& f, const CValue& s) {
  if (Var(s, var___on_desktop).Get().Bool()) {
    if (f.Call(fn_os_is_paused).Bool()) {
      Var(s, var___window_focus) = false;
      f.Call(fn_io_clear);
      InputLib_Call(f, &InputLibHooks::gamepadStopTriggerEffects, {-3});
    } else if (Var(s, var___window_focus).Get().Bool()) {
      if (Var(s, var___window_focus_block_mouse).Get().Bool()) {
        Var(s, var___window_focus_block_mouse) = false;
        if (FocusNotZero(InputLib_Call(f, &InputLibHooks::mouseButton))) Var(s, var___window_focus_block_mouse) = true;
      }
    } else {
      FocusWhileUnfocused(f, s);
    }
  }

  const bool previous = Var(s, var___game_input_allowed).Get().Bool();
  bool allowed = INPUT_ALLOW_OUT_OF_FOCUS || Var(s, var___window_focus).Get().Bool();
  if (Var(s, var___using_steamworks).Get().Bool() && InputLib_CallPlatform(f, fn_steam_is_overlay_activated).Bool())
    allowed = false;
  if (Var(s, var___use_debug_overlay_status).Get().Bool() && f.Call(fn_is_debug_overlay_open).Bool()) {
    const CValue tester = InputLib_Member(f, s, "__gamepad_tester_data");
    if (InputLib_IsStruct(tester) && InputLib_Member(f, tester, "__block_input").Bool()) allowed = false;
  }
  Var(s, var___game_input_allowed) = allowed;
  if (allowed != previous) {
    if (allowed) {
      f.Call(fn_keyboard_virtual_hide);
    } else {
      f.Call(fn_keyboard_virtual_show, {0, 0, 0, false});
    }
  }
}

QXL_SCRIPT(__input_window_changed) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_window_changed);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var__fullscreen_last).Get())) {
    Var(statics, var__fullscreen_last) = f.Call(fn_window_get_fullscreen);
    Var(statics, var__window_x_last) = f.Call(fn_window_get_x);
    Var(statics, var__window_y_last) = f.Call(fn_window_get_y);
    Var(statics, var__window_width_last) = f.Call(fn_window_get_width);
    Var(statics, var__window_height_last) = f.Call(fn_window_get_height);
  }
  const CValue fullscreen = f.Call(fn_window_get_fullscreen);
  const CValue x = f.Call(fn_window_get_x);
  const CValue y = f.Call(fn_window_get_y);
  const CValue w = f.Call(fn_window_get_width);
  const CValue h = f.Call(fn_window_get_height);
  const auto store = [&] {
    Var(statics, var__window_x_last) = x;
    Var(statics, var__window_y_last) = y;
    Var(statics, var__window_width_last) = w;
    Var(statics, var__window_height_last) = h;
  };
  // Entering full-screen is never reported: the flag is left as it was,
  // so every call while full-screen takes this path.
  if (fullscreen.Bool() && !Var(statics, var__fullscreen_last).Get().Bool()) {
    store();
    f.Return(false);
    return;
  }
  Var(statics, var__fullscreen_last) = fullscreen;
  if (w == Var(statics, var__window_width_last).Get() && h == Var(statics, var__window_height_last).Get() &&
      x == Var(statics, var__window_x_last).Get() && y == Var(statics, var__window_y_last).Get()) {
    f.Return(false);
    return;
  }
  store();
  f.Return(true);
}
INPUT_SCRIPT_FILE(__input_window_changed) {}

QXL_SCRIPT(input_game_has_focus) {
  const CValue s = InputLib_StateOf(f, qxl_id_input_game_has_focus);
  f.Return(Var(s, var___game_input_allowed).Get().Bool() && !f.Call(fn_os_is_paused).Bool());
}
INPUT_SCRIPT_FILE(input_game_has_focus) {}

QXL_SCRIPT(input_window_has_focus) {
  const CValue s = InputLib_StateOf(f, qxl_id_input_window_has_focus);
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_window_has_focus);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___warned).Get()) || !Var(statics, var___warned).Get().Bool()) {
    f.Call(qxl_Script___input_trace,
           {"Warning! input_window_has_focus() has been deprecated. Please use input_game_has_focus()"});
    Var(statics, var___warned) = true;
  }
  f.Return(Var(s, var___window_focus).Get().Bool() && !f.Call(fn_os_is_paused).Bool());
}
INPUT_SCRIPT_FILE(input_window_has_focus) {}
