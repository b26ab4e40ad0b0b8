// The keyboard through the library's permission flag, the key that is down
// now, the set of ignored keys and the platform's on-screen keyboard.
// Invariant: the ignored keys are the members of `__ignore_key_dict`, named
// by the code's decimal text, each true; adding one twice or removing one
// that is absent only traces, and the any-key code is never added. The
// checks read the keyboard whatever the ignored keys say.
#include "scriptlibs/input/pointer/InputPointer.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_pointer {

namespace {

constexpr double kAnyKey = 1;

// A key given as a string is the code of its first character, upper-cased.
CValue KeyCode(CScriptFrame& f, const CValue& key) {
  if (key.Kind() != VALUE_STRING) return key;
  return f.Call(fn_ord, {f.Call(fn_string_upper, {key})});
}

CValue MemberName(CScriptFrame& f, const CValue& code) { return f.Call(fn_string, {code}); }

bool Ignored(CScriptFrame& f, const CValue& global, const CValue& code) {
  return f.Call(fn_variable_struct_exists, {Var(global, var___ignore_key_dict).Get(), MemberName(f, code)}).Bool();
}

// Pressed and released: silenced by a clear of the momentary input too.
void MomentaryCheck(CScriptFrame& f, const NameBinding& script, const CFunctionBinding& check) {
  const CValue global = InputLib_StateOf(f, script);
  if (!Var(global, var___keyboard_allowed).Bool() || Var(global, var___cleared).Bool()) {
    f.Return(false);
    return;
  }
  f.Return(f.Call(check, {f.Arg(0)}));
}

}  // namespace

// Argument: key code; a string is looked up as it is.
QXL_SCRIPT(__input_key_is_ignored) {
  const CValue global = InputLib_StateOf(f, qxl_id___input_key_is_ignored);
  f.Return(f.Call(fn_variable_struct_exists, {Var(global, var___ignore_key_dict).Get(), f.Arg(0)}));
}
INPUT_SCRIPT_FILE(__input_key_is_ignored) {}

// The key down now, or 0; the any-key code is no key.
QXL_SCRIPT(__input_keyboard_key) {
  const CValue global = InputLib_StateOf(f, qxl_id___input_keyboard_key);
  if (!Var(global, var___keyboard_allowed).Bool() || !f.Call(fn_keyboard_check, {kAnyKey}).Bool()) {
    f.Return(0);
    return;
  }
  const CValue key = InputLib_BuiltinVariable(f, "keyboard_key");
  f.Return(key == kAnyKey ? CValue(0) : key);
}
INPUT_SCRIPT_FILE(__input_keyboard_key) {}

// Argument: key code or a one-character string ("a" and "A" are 65).
QXL_SCRIPT(input_ignore_key_add) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_ignore_key_add);
  const CValue code = KeyCode(f, f.Arg(0));
  if (code == kAnyKey) {
    f.Call(qxl_Script___input_error, {"Cannot ignore vk_anykey (=", kAnyKey, ")"});
    return;
  }
  if (Ignored(f, global, code)) {
    f.Call(qxl_Script___input_trace, {"Could not ignore keycode ", code, ", it is already ignored"});
    return;
  }
  f.Call(fn_variable_struct_set, {Var(global, var___ignore_key_dict).Get(), MemberName(f, code), true});
}
INPUT_SCRIPT_FILE(input_ignore_key_add) {}

QXL_SCRIPT(input_ignore_key_remove) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_ignore_key_remove);
  const CValue code = KeyCode(f, f.Arg(0));
  if (!Ignored(f, global, code)) {
    f.Call(qxl_Script___input_trace, {"Could not un-ignore keycode ", code, ", it is already permitted"});
    return;
  }
  f.Call(fn_variable_struct_remove, {Var(global, var___ignore_key_dict).Get(), MemberName(f, code)});
}
INPUT_SCRIPT_FILE(input_ignore_key_remove) {}

// Held: the engine's answer as a whole number; a clear does not silence it.
QXL_SCRIPT(input_keyboard_check) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_keyboard_check);
  if (!Var(global, var___keyboard_allowed).Bool()) {
    f.Return(false);
    return;
  }
  f.Return(f.Call(fn_keyboard_check, {f.Arg(0)}).Int());
}
INPUT_SCRIPT_FILE(input_keyboard_check) {}

QXL_SCRIPT(input_keyboard_check_pressed) {
  MomentaryCheck(f, qxl_id_input_keyboard_check_pressed, fn_keyboard_check_pressed);
}
INPUT_SCRIPT_FILE(input_keyboard_check_pressed) {}

QXL_SCRIPT(input_keyboard_check_released) {
  MomentaryCheck(f, qxl_id_input_keyboard_check_released, fn_keyboard_check_released);
}
INPUT_SCRIPT_FILE(input_keyboard_check_released) {}

// Argument: keyboard type (default 0). Only the store platform's floating
// text input can serve here; the warning appears once a run.
QXL_SCRIPT(input_keyboard_virtual_show) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_keyboard_virtual_show);
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_keyboard_virtual_show);
  if (statics == nullptr) return;
  const CValue warned = Var(statics, var___warned).Get();
  if (InputLib_Unset(warned) || !warned.Bool()) {
    if (Var(global, var___keyboard_type).Get() != CValue("virtual"))
      f.Call(qxl_Script___input_trace, {"Warning! Onscreen keyboard is not suitable for use on the current platform"});
    Var(statics, var___warned) = true;
  }
  if (!Var(global, var___using_steamworks).Bool()) return;
  const CValue type = f.Arg(0).IsUndefined() ? CValue(0) : f.Arg(0);
  const int32_t mode = type == 3.0 ? 2 : type == 4.0 ? 3 : 0;
  InputLib_CallPlatform(f, fn_steam_show_floating_gamepad_text_input, {mode, 0, 0, 0, 0});
}
INPUT_SCRIPT_FILE(input_keyboard_virtual_show) {}

QXL_SCRIPT(input_keyboard_virtual_hide) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_keyboard_virtual_hide);
  if (Var(global, var___using_steamworks).Bool())
    InputLib_CallPlatform(f, fn_steam_dismiss_floating_gamepad_text_input);
}
INPUT_SCRIPT_FILE(input_keyboard_virtual_hide) {}

}  // namespace input_pointer
