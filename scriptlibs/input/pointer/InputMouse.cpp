// The mouse as the game sees it through the library's permission flags:
// buttons (with the tick's tap counted as a left click), the wheel, the
// pointer arrays the tick fills, and whether the mouse is over the window.
// Invariant: a refused read answers as if nothing were held (only "none"
// is true) and raises nothing; only input_mouse_coord_space_set writes the
// library state, and the position readers take their space through the
// engine's array index, so a bad space raises its error and writes nothing.
#include "scriptlibs/input/pointer/InputCursor.h"
#include "scriptlibs/input/pointer/InputPointer.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_pointer {

namespace {

// Mouse device 0 and the codes of the left button and of any button.
constexpr int32_t kMouse = 0;
constexpr double kLeft = 1;
constexpr double kAny = -1;
constexpr double kNone = 0;

bool Refused(const CValue& global) {
  return !Var(global, var___mouse_allowed).Bool() || !Var(global, var___game_input_allowed).Bool() ||
         Var(global, var___window_focus_block_mouse).Bool();
}

// The three button checks differ only in the engine check and whether a
// clear of the momentary input silences them.
void ButtonCheck(CScriptFrame& f, const NameBinding& script, const CFunctionBinding& check, bool momentary) {
  const CValue global = InputLib_StateOf(f, script);
  const CValue button = f.Arg(0);
  if (Refused(global) || (momentary && Var(global, var___cleared).Bool())) {
    f.Return(button == kNone);
    return;
  }
  if (button != kLeft && button != kAny && button != kNone) {
    f.Return(f.Call(check, {kMouse, button}));
    return;
  }
  bool left = f.Call(check, {kMouse, kLeft}).Bool();
  if (Var(global, var___tap_click).Bool()) left = true;
  if (button == kNone) {
    f.Return(left ? CValue(false) : f.Call(check, {kMouse, kNone}));
  } else if (button == kAny) {
    f.Return(left ? CValue(true) : f.Call(check, {kMouse, kAny}));
  } else {
    f.Return(left);
  }
}

// The wheel ignores the focus block but not the other flags.
void WheelCheck(CScriptFrame& f, const NameBinding& script, const CFunctionBinding& wheel) {
  const CValue global = InputLib_StateOf(f, script);
  if (!Var(global, var___mouse_allowed).Bool() || !Var(global, var___game_input_allowed).Bool() ||
      Var(global, var___cleared).Bool()) {
    f.Return(false);
    return;
  }
  f.Return(f.Call(wheel));
}

// Element of one pointer array, in the space given or the readers' default.
void PointerRead(CScriptFrame& f, const NameBinding& script, const CVariableBinding& array) {
  const CValue global = InputLib_StateOf(f, script);
  const CValue given = f.Arg(0);
  const bool missing = given.IsUndefined() || (given.Kind() == VALUE_PTR && given.v.ptr == nullptr);
  const CValue space = missing ? Var(global, var___pointer_coord_space).Get() : given;
  f.Return(Var(global, array).Get()[space.Int()]);
}

}  // namespace

// Argument: button code (0 none, 1 to 5, -1 any).
QXL_SCRIPT(input_mouse_check) { ButtonCheck(f, qxl_id_input_mouse_check, fn_device_mouse_check_button, false); }
INPUT_SCRIPT_FILE(input_mouse_check) {}

QXL_SCRIPT(input_mouse_check_pressed) {
  ButtonCheck(f, qxl_id_input_mouse_check_pressed, fn_device_mouse_check_button_pressed, true);
}
INPUT_SCRIPT_FILE(input_mouse_check_pressed) {}

QXL_SCRIPT(input_mouse_check_released) {
  ButtonCheck(f, qxl_id_input_mouse_check_released, fn_device_mouse_check_button_released, true);
}
INPUT_SCRIPT_FILE(input_mouse_check_released) {}

QXL_SCRIPT(input_mouse_wheel_up) { WheelCheck(f, qxl_id_input_mouse_wheel_up, fn_mouse_wheel_up); }
INPUT_SCRIPT_FILE(input_mouse_wheel_up) {}

QXL_SCRIPT(input_mouse_wheel_down) { WheelCheck(f, qxl_id_input_mouse_wheel_down, fn_mouse_wheel_down); }
INPUT_SCRIPT_FILE(input_mouse_wheel_down) {}

QXL_SCRIPT(input_mouse_moved) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_mouse_moved);
  f.Return(Var(global, var___mouse_allowed).Bool() && Var(global, var___pointer_moved).Bool());
}
INPUT_SCRIPT_FILE(input_mouse_moved) {}

// Argument of the four readers: coordinate space code (undefined: the readers' default).
QXL_SCRIPT(input_mouse_x) { PointerRead(f, qxl_id_input_mouse_x, var___pointer_x); }
INPUT_SCRIPT_FILE(input_mouse_x) {}

QXL_SCRIPT(input_mouse_y) { PointerRead(f, qxl_id_input_mouse_y, var___pointer_y); }
INPUT_SCRIPT_FILE(input_mouse_y) {}

QXL_SCRIPT(input_mouse_dx) { PointerRead(f, qxl_id_input_mouse_dx, var___pointer_dx); }
INPUT_SCRIPT_FILE(input_mouse_dx) {}

QXL_SCRIPT(input_mouse_dy) { PointerRead(f, qxl_id_input_mouse_dy, var___pointer_dy); }
INPUT_SCRIPT_FILE(input_mouse_dy) {}

QXL_SCRIPT(input_mouse_coord_space_get) {
  f.Return(Var(InputLib_StateOf(f, qxl_id_input_mouse_coord_space_get), var___pointer_coord_space).Get());
}
INPUT_SCRIPT_FILE(input_mouse_coord_space_get) {}

// Stored unchanged: a bad space is found by the next reader.
QXL_SCRIPT(input_mouse_coord_space_set) {
  Var(InputLib_StateOf(f, qxl_id_input_mouse_coord_space_set), var___pointer_coord_space) = f.Arg(0);
}
INPUT_SCRIPT_FILE(input_mouse_coord_space_set) {}

// Over the client area: the left and top edges are inside, the right and bottom ones outside.
QXL_SCRIPT(input_mouse_in_bounds) {
  InputLib_StateOf(f, qxl_id_input_mouse_in_bounds);
  const CValue wx = f.Call(fn_window_get_x);
  const CValue x = f.Call(fn_display_mouse_get_x) - wx;
  const CValue wy = f.Call(fn_window_get_y);
  const CValue y = f.Call(fn_display_mouse_get_y) - wy;
  f.Return(x >= 0.0 && x < f.Call(fn_window_get_width) && y >= 0.0 && y < f.Call(fn_window_get_height));
}
INPUT_SCRIPT_FILE(input_mouse_in_bounds) {}

// The one button held (0 to 5), a tap counting as the left button.
QXL_SCRIPT(__input_mouse_button) {
  const CValue global = InputLib_StateOf(f, qxl_id___input_mouse_button);
  if (Refused(global)) {
    f.Return(0);
    return;
  }
  const CValue held = InputLib_BuiltinVariable(f, "mouse_button");
  if (held != 0.0) {
    f.Return(held);
  } else {
    f.Return(Var(global, var___tap_click).Bool() ? 1 : 0);
  }
}
INPUT_SCRIPT_FILE(__input_mouse_button) {}

void FillHooks(InputLibHooks& hooks) {
  hooks.ignoreKeyAdd = &qxl_Script_input_ignore_key_add;
  hooks.keyIsIgnored = &qxl_Script___input_key_is_ignored;
  hooks.mouseCaptureSet = &qxl_Script_input_mouse_capture_set;
  hooks.mouseButton = &qxl_Script___input_mouse_button;
  hooks.mouseCheck = &qxl_Script_input_mouse_check;
  hooks.classCursor = &qxl_id___input_class_cursor;
}

}  // namespace input_pointer
