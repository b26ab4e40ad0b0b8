// Errors and traces: every report of the library carries a fixed head, so
// its lines stand apart from the game's in the debug output and the error
// window. The message comes in pieces, joined by their text forms with
// nothing between them.
// Invariant: none of these keeps state (the loud trace's `_global` aside)
// and all may run before the library has started.
#include <string>

#include "engine/value/Variable.h"
#include "scriptlibs/input/config/InputMacros.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

ZqrObjectBase* InputLib_Statics(const NameBinding& script) {
  ZqrObjectBase* statics = Function_GetStaticStruct(script.id);
  if (statics == nullptr) Error_Raise("%s has no static variables in this program", script.name);
  return statics;
}

CValue InputLib_StateOf(CScriptFrame& f, const NameBinding& script) {
  ZqrObjectBase* statics = InputLib_Statics(script);
  if (statics == nullptr) return CValue();
  CValue state = Var(statics, var__global);
  if (InputLib_Unset(state)) {
    state = f.Call(qxl_Script___input_global);
    Var(statics, var__global) = state;
  }
  return state;
}

CValue InputLib_BuiltinVariable(CScriptFrame& f, const char* name) {
  return InputLib_BuiltinVariableAt(f, name, ARRAY_INDEX_NONE);
}

CValue InputLib_BuiltinVariableAt(CScriptFrame& f, const char* name, int32_t index) {
  const int32_t id = BuiltinVariable_Find(name);
  if (id < 0) return CValue();
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (!BuiltinVariable_Get(Script_Instance(f.self), id, index, &out)) RValue_InitUndefined(&out);
  return CValue::Adopt(out);
}

void InputLib_SetBuiltinVariable(const CValue& target, const char* name, const CValue& value) {
  const int32_t id = BuiltinVariable_Find(name);
  if (id >= 0) BuiltinVariable_SetOnValue(&target.v, id, ARRAY_INDEX_NONE, &value.v);
}

std::string InputLib_JoinArgs(CScriptFrame& f, int32_t first) {
  std::string joined;
  for (int32_t i = first; i < f.argc; ++i) {
    const CValue text = f.Call(fn_string, {f.Arg(i)});
    if (const char* t = text.Text()) joined += t;
  }
  return joined;
}

QXL_SCRIPT(__input_error) {
  const std::string text = std::string("Input ") + INPUT_VERSION + ":\n" + InputLib_JoinArgs(f, 0) + "\n ";
  f.Call(fn_show_error, {CValue(text.c_str()), false});
}
INPUT_SCRIPT_FILE(__input_error) {}

QXL_SCRIPT(__input_trace) {
  const std::string line = "Input: " + InputLib_JoinArgs(f, 0);
  f.Call(fn_show_debug_message, {CValue(line.c_str())});
}
INPUT_SCRIPT_FILE(__input_trace) {}

QXL_SCRIPT(__input_trace_loud) {
  InputLib_StateOf(f, qxl_id___input_trace_loud);
  const std::string joined = InputLib_JoinArgs(f, 0);
  const std::string line = "Input: LOUD " + joined;
  f.Call(fn_show_debug_message, {CValue(line.c_str())});
  // The box shows the bare text: the head is for the debug output only.
  f.Call(fn_show_message, {CValue(joined.c_str())});
}
INPUT_SCRIPT_FILE(__input_trace_loud) {}

QXL_SCRIPT(__input_exception_handler) {
  const CValue error = f.Arg(0);
  f.Call(qxl_Script___input_trace, {error});
  f.Call(fn_show_message, {Var(error, var_longMessage).Get()});
  const CValue yes = f.Call(fn_show_question, {"Would you like to copy this error to your clipboard?"});
  // The clipboard gets the whole struct's text, not only its long message.
  if (yes.Bool()) f.Call(fn_clipboard_set_text, {error});
}
INPUT_SCRIPT_FILE(__input_exception_handler) {}

QXL_SCRIPT(__input_string_contains) {
  for (int32_t i = 1; i < f.argc; ++i) {
    const CValue fragment = f.Call(fn_string, {f.Arg(i)});
    if (f.Call(fn_string_pos, {fragment, f.Arg(0)}) > 0.0) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}
INPUT_SCRIPT_FILE(__input_string_contains) {}
