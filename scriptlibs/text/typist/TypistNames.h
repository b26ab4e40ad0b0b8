// The variable and built-in names the typist's scripts use, declared once
// and kept in their own namespace: the library's files share compile units,
// and another folder declaring the same name at file scope must not meet
// these.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

namespace qt {

// Statics.
QXL_VAR(_buffer);
QXL_VAR(_buffer_b);
QXL_VAR(_empty_struct);
QXL_VAR(_func_delete_buffer);
QXL_VAR(_func_insert_buffer);
QXL_VAR(_func_delete_and_insert_buffer);
QXL_VAR(_quill_state);

// Members of the library state.
QXL_VAR(__markdown_styles_struct);

// Global names the typist files bind.
QXL_VAR(quill_markdown_format);
QXL_VAR(quill_markdown_set_styles);

QXL_BUILTIN(buffer_seek);
QXL_BUILTIN(buffer_tell);
QXL_BUILTIN(buffer_read);
QXL_BUILTIN(buffer_peek);
QXL_BUILTIN(buffer_write);
QXL_BUILTIN(buffer_poke);
QXL_BUILTIN(buffer_copy);
QXL_BUILTIN(buffer_get_size);
QXL_BUILTIN(buffer_resize);
QXL_BUILTIN(string);
QXL_BUILTIN(string_byte_length);
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(variable_struct_get_names);
QXL_BUILTIN(is_struct);
QXL_BUILTIN(is_string);
QXL_BUILTIN(is_numeric);
QXL_BUILTIN(is_bool);
QXL_BUILTIN(typeof);
QXL_BUILTIN(asset_get_type);
QXL_BUILTIN(sprite_exists);
QXL_BUILTIN(sprite_get_name);

}  // namespace qt
