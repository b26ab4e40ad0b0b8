// What discovery runs to know a device: the controller database loaders,
// the identity, type, blacklist and mapping scripts, and the small text
// helpers they share. Member and built-in names are bound under this
// part's own prefix (`pid_`, `pidfn_`) so they meet no other file's.
// Invariant: every text cut here goes through the engine's own string
// built-ins or byte-exact helpers on ASCII fields, and never reads past
// the text it was given.
#pragma once

#include <string>
#include <vector>

#include "scriptlibs/input/gamepad/InputGamepad.h"

#define INPUT_PID_BUILTIN(name) QXL_FUNCTION_NAMED(pidfn_##name, #name)
INPUT_PID_BUILTIN(string_copy);
INPUT_PID_BUILTIN(string_lower);
INPUT_PID_BUILTIN(string_replace_all);
INPUT_PID_BUILTIN(string_trim);
INPUT_PID_BUILTIN(get_timer);
INPUT_PID_BUILTIN(buffer_load);
INPUT_PID_BUILTIN(buffer_get_size);
INPUT_PID_BUILTIN(buffer_peek);
INPUT_PID_BUILTIN(buffer_seek);
INPUT_PID_BUILTIN(buffer_read);
INPUT_PID_BUILTIN(buffer_delete);
INPUT_PID_BUILTIN(is_array);
#undef INPUT_PID_BUILTIN

inline CVariableBinding pid___simple_type_lookup{"__simple_type_lookup"};
inline CVariableBinding pid_vendor{"vendor"};
inline CVariableBinding pid_product{"product"};
inline CVariableBinding pid_description{"description"};

QXL_DECLARE_SCRIPT(__input_csv_to_array);
QXL_DECLARE_SCRIPT(__input_load_sdl2_from_file);
QXL_DECLARE_SCRIPT(__input_load_sdl2_from_string);
QXL_DECLARE_SCRIPT(__input_load_sdl2_from_string_internal);
QXL_DECLARE_SCRIPT(__input_load_type_csv);
QXL_DECLARE_SCRIPT(__input_load_blacklist_csv);
QXL_DECLARE_SCRIPT(__input_gamepad_guid_parse);
QXL_DECLARE_SCRIPT(__input_gamepad_set_vid_pid);
QXL_DECLARE_SCRIPT(__input_gamepad_set_description);
QXL_DECLARE_SCRIPT(__input_gamepad_find_in_sdl2_database);
QXL_DECLARE_SCRIPT(__input_define_gamepad_types);
QXL_DECLARE_SCRIPT(__input_gamepad_set_type);
QXL_DECLARE_SCRIPT(__input_gamepad_type_swap_ab);
QXL_DECLARE_SCRIPT(__input_gamepad_set_blacklist);
QXL_DECLARE_SCRIPT(__input_gamepad_set_mapping);

// The text of a value as the engine's `string` gives it.
std::string InputPad_Text(CScriptFrame& f, const CValue& value);
// The pieces of a text split at one character, empty pieces dropped.
std::vector<std::string> InputPad_Split(const std::string& text, char separator);
// The library state.
CValue InputPad_State(CScriptFrame& f);
// A trace of the pieces, through the library's trace.
void InputPad_Trace(CScriptFrame& f, CArgs pieces);
// The vendor-product key of a record (self).
std::string InputPad_Key(CScriptFrame& f);
// True when text contains what (exact, case-sensitive).
inline bool InputPad_Has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }
