// The global-script step every library script file runs at game start: it
// publishes the file's function as a method value (bound to the global
// object) in the global variable of the script's name, so the function can
// be passed around as a value. An optional body runs before publishing.
// Invariant: one step per script file, named after the file's script.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

//   INPUT_SCRIPT_FILE(__input_trace) {}
//   INPUT_SCRIPT_FILE(__input_initialize) { f.Call(qxl_Script___input_initialize); }
#define INPUT_SCRIPT_FILE(name)                                            \
  QXL_VAR(name);                                                           \
  static void input_prestep_##name(CScriptFrame& f);                       \
  QXL_GLOBAL_SCRIPT(name) {                                                \
    input_prestep_##name(f);                                               \
    Global(var_##name) = CValue::Method(&qxl_Script_##name, GlobalStruct); \
  }                                                                        \
  static void input_prestep_##name([[maybe_unused]] CScriptFrame& f)

// A file of constants only: its step does nothing.
#define INPUT_CONFIG_FILE(name) \
  QXL_GLOBAL_SCRIPT(name) {}
