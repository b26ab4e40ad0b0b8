// The list of virtual buttons in the library state and the functions over
// all of them; the touch player whose verbs they drive.
// Invariants: a button joins the list only in its constructor and leaves it
// only in the system tick; a change of touch player releases every button,
// so no touch carries over to a new owner.
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/pointer/virtual/InputVirtual.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_virtual {

namespace {

// The library state in the script's own static, bound on its first call.
CValue RegistryState(CScriptFrame& f, const NameBinding& script) { return InputLib_StateOf(f, script); }

}  // namespace

QXL_SCRIPT(input_virtual_create) { f.Return(f.New(qxl_id___input_class_virtual)); }
INPUT_SCRIPT_FILE(input_virtual_create) {}

QXL_SCRIPT(input_virtual_destroy_all) {
  const CValue s = RegistryState(f, qxl_id_input_virtual_destroy_all);
  const CValue buttons = Var(s, var___virtual_array).Get();
  const int32_t n = buttons.Length();
  for (int32_t i = 0; i < n; ++i) {
    const CValue button = Var(s, var___virtual_array).Get()[i];
    if (!Var(button, var___background).Get().Bool()) InputLib_CallMethod(f, button, method_destroy);
  }
}
INPUT_SCRIPT_FILE(input_virtual_destroy_all) {}

QXL_SCRIPT(input_virtual_debug_draw) {
  const CValue s = RegistryState(f, qxl_id_input_virtual_debug_draw);
  const int32_t n = Var(s, var___virtual_array).Get().Length();
  for (int32_t i = 0; i < n; ++i) InputLib_CallMethod(f, Var(s, var___virtual_array).Get()[i], method_debug_draw);
}
INPUT_SCRIPT_FILE(input_virtual_debug_draw) {}

QXL_SCRIPT(input_is_virtual) {
  const CValue value = f.Arg(0);
  if (!f.Call(fn_is_struct, {value}).Bool()) {
    f.Return(false);
    return;
  }
  f.Return(!InputLib_Member(f, value, "__destroyed").Bool());
}
INPUT_SCRIPT_FILE(input_is_virtual) {}

QXL_SCRIPT(__input_virtual_player_set) {
  const CValue s = RegistryState(f, qxl_id___input_virtual_player_set);
  const CValue player = f.Arg(0);
  if (player == Var(s, var___touch_player).Get()) return;
  Var(s, var___touch_player) = player;
  const int32_t n = Var(s, var___virtual_array).Get().Length();
  for (int32_t i = 0; i < n; ++i) InputLib_CallMethod(f, Var(s, var___virtual_array).Get()[i], method___clear_state);
}
INPUT_SCRIPT_FILE(__input_virtual_player_set) {}

void FillHooks(InputLibHooks& hooks) {
  hooks.virtualCreate = &qxl_Script_input_virtual_create;
  hooks.virtualPlayerSet = &qxl_Script___input_virtual_player_set;
}

}  // namespace input_virtual
