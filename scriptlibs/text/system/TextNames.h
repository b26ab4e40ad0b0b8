// The variable and built-in names the library's scripts use, declared once:
// the library's files are compiled several to a unit, where a second
// declaration of a name would clash.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Statics.
QXL_VAR(_initialized);
QXL_VAR(_struct);
QXL_VAR(_colours);
QXL_VAR(_colors_struct);
QXL_VAR(_lcg);
QXL_VAR(_map);

// Members of the event record.
QXL_VAR(name);
QXL_VAR(data);
QXL_VAR(position);
QXL_VAR(character_index);
QXL_VAR(line_index);

// Global names the script files bind.
QXL_VAR(__quill_initialize);
QXL_VAR(__quill_trace);
QXL_VAR(__quill_loud);
QXL_VAR(__quill_error);
QXL_VAR(__quill_get_font_directory);
QXL_VAR(__quill_get_font_data);
QXL_VAR(__quill_process_colour);
QXL_VAR(__quill_random);
QXL_VAR(__quill_array_find_index);
QXL_VAR(__quill_asset_is_krutidev);
QXL_VAR(__quill_buffer_read_unicode);
QXL_VAR(__quill_buffer_peek_unicode);
QXL_VAR(__quill_buffer_write_unicode);
QXL_VAR(__quill_image_speed_get);
QXL_VAR(__quill_matrix_inverse);
QXL_VAR(__quill_get_state);
QXL_VAR(__quill_get_cache_state);
QXL_VAR(__quill_config_colours);
QXL_VAR(__quill_class_event);
QXL_VAR(__quill_get_typewriter_events_map);
QXL_VAR(__quill_typewrite_events_map_initialize);
QXL_VAR(__quill_get_external_sound_map);

QXL_BUILTIN(show_debug_message);
QXL_BUILTIN(show_message);
QXL_BUILTIN(show_error);
QXL_BUILTIN(string);
QXL_BUILTIN(string_format);
QXL_BUILTIN(string_replace_all);
QXL_BUILTIN(is_real);
QXL_BUILTIN(is_string);
QXL_BUILTIN(is_array);
QXL_BUILTIN(array_length);
QXL_BUILTIN(variable_struct_exists);
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(time_source_create);
QXL_BUILTIN(time_source_start);
QXL_BUILTIN(buffer_read);
QXL_BUILTIN(buffer_peek);
QXL_BUILTIN(buffer_write);
QXL_BUILTIN(ds_map_create);
QXL_BUILTIN(ds_map_set);
QXL_BUILTIN(date_current_datetime);
QXL_BUILTIN(sprite_get_speed_type);
QXL_BUILTIN(sprite_get_speed);
QXL_BUILTIN(game_get_speed);
