// The game's own input polling beside the input library's verbs: fixed-key
// direction tests, the six gated mouse-click wrappers, the gate itself and
// the keyboard walk of the active buttons. No state of their own: the gate
// lives on obj_input_controller, the pointer in MX/MY.
// Invariant: a click wrapper reads the gate only when the mouse test is
// true, so a screen without the controller still answers a plain false.
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace input_scripts {

bool Held(const CScriptFrame& f, int a, int b) {
  bool result = false;
  if (f.Call(tkfn_keyboard_check, {CValue(a)}).Bool() || f.Call(tkfn_keyboard_check, {CValue(b)}).Bool()) {
    result = true;
  }
  return result;
}

bool Gated(const CScriptFrame& f, const CFunctionBinding& test, int button) {
  if (!f.Call(test, {CValue(button)}).Bool()) return false;
  return !f.Of(TkObj(f, "obj_input_controller"), tk_deactivate_mouse).Bool();
}

}  // namespace input_scripts

QXL_SCRIPT(scr_input_up) { f.Return(CValue(input_scripts::Held(f, 38, 87))); }
QXL_SCRIPT(scr_input_down) { f.Return(CValue(input_scripts::Held(f, 40, 83))); }
QXL_SCRIPT(scr_input_left) { f.Return(CValue(input_scripts::Held(f, 37, 65))); }
QXL_SCRIPT(scr_input_right) { f.Return(CValue(input_scripts::Held(f, 39, 68))); }

QXL_SCRIPT(scr_input_lclick_pressed) { f.Return(CValue(input_scripts::Gated(f, tkfn_mouse_check_button_pressed, 1))); }
QXL_SCRIPT(scr_input_lclick_released) {
  f.Return(CValue(input_scripts::Gated(f, tkfn_mouse_check_button_released, 1)));
}
QXL_SCRIPT(scr_input_lclick) { f.Return(CValue(input_scripts::Gated(f, tkfn_mouse_check_button, 1))); }
QXL_SCRIPT(scr_input_rclick_pressed) { f.Return(CValue(input_scripts::Gated(f, tkfn_mouse_check_button_pressed, 2))); }
QXL_SCRIPT(scr_input_rclick_released) {
  f.Return(CValue(input_scripts::Gated(f, tkfn_mouse_check_button_released, 2)));
}
QXL_SCRIPT(scr_input_rclick) { f.Return(CValue(input_scripts::Gated(f, tkfn_mouse_check_button, 2))); }

QXL_SCRIPT(scr_input_deactivate_mouse) {
  const CValue controller = TkObj(f, "obj_input_controller");
  f.Of(controller, tk_deactivate_mouse) = CValue(true);
  f.Of(controller, tk_deactivate_mouse_t) = CValue(0);
}

// One key, not every key: the name is older than what it does.
QXL_SCRIPT(scr_input_ignore_all_keyboard_keys) { Game_CallByName(f, tkcall_input_ignore_key_add, {CValue(79)}); }

QXL_SCRIPT(scr_keyboard_update_buttons) {
  QXL_WITH(w, f, TkObj(f, "obj_input_controller")) {
    w.Self(tk_active_buttons) = w.Call(qxl_Script_scr_button_get_active);
    const CValue list = w.Self(tk_active_buttons);
    if (list.Kind() != VALUE_ARRAY) continue;
    w.Self(tk_current_button) = CValue(0);
    const CValue button = list[w.Self(tk_current_button).Int()];
    Global(tk_MX) = TkGet(f, button, "x");
    Global(tk_MY) = TkGet(f, button, "y");
  }
}

// The four direction scripts share one script file, so one initialiser.
QXL_GLOBAL_SCRIPT(input_scripts) {
  Global(tkcall_scr_input_up) = CValue::Method(&qxl_Script_scr_input_up, nullptr);
  Global(tkcall_scr_input_down) = CValue::Method(&qxl_Script_scr_input_down, nullptr);
  Global(tkcall_scr_input_left) = CValue::Method(&qxl_Script_scr_input_left, nullptr);
  Global(tkcall_scr_input_right) = CValue::Method(&qxl_Script_scr_input_right, nullptr);
}
TK_BIND_SCRIPT(scr_input_lclick_pressed)
TK_BIND_SCRIPT(scr_input_lclick_released)
TK_BIND_SCRIPT(scr_input_lclick)
TK_BIND_SCRIPT(scr_input_rclick_pressed)
TK_BIND_SCRIPT(scr_input_rclick_released)
TK_BIND_SCRIPT(scr_input_rclick)
TK_BIND_SCRIPT(scr_input_deactivate_mouse)
TK_BIND_SCRIPT(scr_input_ignore_all_keyboard_keys)
TK_BIND_SCRIPT(scr_keyboard_update_buttons)
