// The scripts of the library's system part, callable from any of its files,
// and the small C++ helpers they share.
// Invariant: library scripts call each other directly; only scripts of the
// library's other parts go through InputLib_Hooks.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(__input_error);
QXL_DECLARE_SCRIPT(__input_trace);
QXL_DECLARE_SCRIPT(__input_trace_loud);
QXL_DECLARE_SCRIPT(__input_exception_handler);
QXL_DECLARE_SCRIPT(__input_string_contains);
QXL_DECLARE_SCRIPT(__input_global);
QXL_DECLARE_SCRIPT(__input_initialize);
QXL_DECLARE_SCRIPT(__input_validate_macros);
QXL_DECLARE_SCRIPT(__input_get_time);
QXL_DECLARE_SCRIPT(__input_get_previous_time);
QXL_DECLARE_SCRIPT(__input_restart_get);
QXL_DECLARE_SCRIPT(__input_restart);
QXL_DECLARE_SCRIPT(__input_clear_all);
QXL_DECLARE_SCRIPT(__input_wrap_underflow);

// True for a static not yet given a value (unset or undefined).
inline bool InputLib_Unset(const CValue& v) { return v.Kind() == VALUE_UNSET || v.Kind() == VALUE_UNDEFINED; }
// The static struct of a library script; raises when the script has none
// (it is not in the program's script table).
ZqrObjectBase* InputLib_Statics(const NameBinding& script);
// The library state held in a script's static `_global`, taken on the
// script's first call (which starts the library when it is not started).
CValue InputLib_StateOf(CScriptFrame& f, const NameBinding& script);
// A built-in variable's value; undefined when the engine has none of that name.
CValue InputLib_BuiltinVariable(CScriptFrame& f, const char* name);
// Element `index` of a built-in array variable (view_camera[0]); raises as the engine's read does.
CValue InputLib_BuiltinVariableAt(CScriptFrame& f, const char* name, int32_t index);
// Writes a built-in variable (persistent, depth) of what the target
// designates: every live instance of an object index.
void InputLib_SetBuiltinVariable(const CValue& target, const char* name, const CValue& value);
// A function of the store-platform extension: the extension's function
// when the game declares one (a package without its library answers 0),
// otherwise whatever the engine has by that name.
CValue InputLib_CallPlatform(CScriptFrame& f, const CFunctionBinding& function, CArgs args = {});
// The pieces f's arguments from `first` on make, joined by their text forms.
std::string InputLib_JoinArgs(CScriptFrame& f, int32_t first);
QXL_DECLARE_SCRIPT(__input_controller_watchdog);
// The object index of input_controller_object as a value; raises when the
// game has no such object (the library cannot run without it).
CValue InputLib_ControllerObject(CScriptFrame& f);
