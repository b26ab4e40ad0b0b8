// The controller object, the library clock and the restart. One instance
// of input_controller_object drives the library: its Begin Step runs the
// system tick before any Step event reads a verb, its Game End marks the
// restart. The clock counts ticks, not engine frames.
// Invariant: `__restart_time` equals `__current_time` exactly from a
// restart until the next tick copies a later `current_time`; only the tick
// moves `__current_time`.
#include <cmath>

#include "engine/object/ObjectType.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

CValue InputLib_ControllerObject(CScriptFrame&) {
  const int32_t index = Object_FindByName("input_controller_object");
  if (index < 0) {
    Error_Raise("input_controller_object is not an object of this game");
    return CValue();
  }
  return CValue(index);
}

QXL_EVENT(input_controller_object, Create, 0) {
  const CValue object = InputLib_BuiltinVariable(f, "object_index");
  if (f.Call(fn_instance_number, {object}) >= 2.0) {
    const CValue name = f.Call(fn_object_get_name, {object});
    f.Call(qxl_Script___input_error, {"More than one instance of ", name, " has been created\nPlease ensure that ",
                                      name, " is never manually created"});
  }
}

QXL_EVENT(input_controller_object, Step, 1) { InputLib_Call(f, &InputLibHooks::systemTick); }

QXL_EVENT(input_controller_object, Other, 3) { f.Call(qxl_Script___input_restart); }

QXL_SCRIPT(__input_get_time) {
  const CValue s = InputLib_StateOf(f, qxl_id___input_get_time);
  f.Return(Var(s, var___frame).Get());
}
INPUT_SCRIPT_FILE(__input_get_time) {}

QXL_SCRIPT(__input_get_previous_time) {
  const CValue s = InputLib_StateOf(f, qxl_id___input_get_previous_time);
  f.Return(Var(s, var___frame).Get() - 1);
}
INPUT_SCRIPT_FILE(__input_get_previous_time) {}

QXL_SCRIPT(__input_restart_get) {
  const CValue s = InputLib_StateOf(f, qxl_id___input_restart_get);
  f.Return(CValue(Var(s, var___restart_time).Get() == Var(s, var___current_time).Get()));
}
INPUT_SCRIPT_FILE(__input_restart_get) {}

QXL_SCRIPT(__input_restart) {
  const CValue s = InputLib_StateOf(f, qxl_id___input_restart);
  Var(s, var___restart_time) = Var(s, var___current_time).Get();
  f.Call(qxl_Script___input_clear_all);
  InputLib_Call(f, &InputLibHooks::gamepadStopTriggerEffects, {-3});
}
INPUT_SCRIPT_FILE(__input_restart) {}

QXL_SCRIPT(__input_clear_all) {
  const CValue s = InputLib_StateOf(f, qxl_id___input_clear_all);
  Var(s, var___cleared) = true;
  InputLib_Call(f, &InputLibHooks::verbConsume, {-3, -3});
}
INPUT_SCRIPT_FILE(__input_clear_all) {}

QXL_SCRIPT(__input_wrap_underflow) {
  // fmod keeps the dividend's sign: the remainder of a truncated division.
  f.Return(std::fmod(f.Arg(0).Real(), 4294967296.0));
}
INPUT_SCRIPT_FILE(__input_wrap_underflow) {}
