// The variable and built-in names the library's scripts use, declared once:
// the library's files are compiled several to a unit, where a second
// declaration of a name would clash.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Statics.
QXL_VAR(_initialized);
// TextStatic looks a name up in one script's static struct, so two scripts using the same name
// here still hold separate values.
QXL_VAR(_struct);
QXL_VAR(_colours);
QXL_VAR(_colors_struct);
// Each step of __quill_random stores 48271 times the state, modulo 2147483647: a state of 2
// becomes 96542, and the script returns 96542 / 2147483648, about 0.000045.
QXL_VAR(_lcg);
QXL_VAR(_map);

// Members of the event record.
QXL_VAR(name);
QXL_VAR(data);
QXL_VAR(position);
QXL_VAR(character_index);
QXL_VAR(line_index);

// The generator's working state, shared objects and Unicode tables.
QXL_VAR(_buffer);
QXL_VAR(__Reset);
QXL_VAR(__glyph_grid);
QXL_VAR(__control_grid);
QXL_VAR(__word_grid);
QXL_VAR(__line_grid);
QXL_VAR(__stretch_grid);
QXL_VAR(__temp_grid);
QXL_VAR(__temp2_grid);
QXL_VAR(__vbuff_pos_grid);
QXL_VAR(__element);
QXL_VAR(__glyph_count);
QXL_VAR(__control_count);
QXL_VAR(__word_count);
QXL_VAR(__line_count);
QXL_VAR(__line_height_min);
QXL_VAR(__line_height_max);
QXL_VAR(__model_max_width);
QXL_VAR(__model_max_height);
QXL_VAR(__overall_bidi);
QXL_VAR(__uses_halign_left);
QXL_VAR(__uses_halign_center);
QXL_VAR(__uses_halign_right);
QXL_VAR(__bezier_lengths_array);
QXL_VAR(__line_spacing_add);
QXL_VAR(__line_spacing_multiply);
QXL_VAR(__bidi_map);
QXL_VAR(__arabic_isolated_map);
QXL_VAR(__arabic_initial_map);
QXL_VAR(__arabic_medial_map);
QXL_VAR(__arabic_final_map);
QXL_VAR(__arabic_join_prev_map);
QXL_VAR(__arabic_join_next_map);
QXL_VAR(__thai_base_map);
QXL_VAR(__thai_base_descender_map);
QXL_VAR(__thai_base_ascender_map);
QXL_VAR(__thai_top_map);
QXL_VAR(__thai_lower_map);
QXL_VAR(__thai_upper_map);

// Global names the script files bind.
QXL_VAR(__quill_initialize);
// The macro puts var_ before the full name, underscores included, so this one is
// var___quill_trace. It names the global variable only; the function is qxl_Script___quill_trace
// and the script's id is qxl_id___quill_trace.
QXL_VAR(__quill_trace);
QXL_VAR(__quill_loud);
QXL_VAR(__quill_error);
QXL_VAR(__quill_get_font_directory);
QXL_VAR(__quill_get_font_data);
QXL_VAR(__quill_process_colour);
QXL_VAR(__quill_random);
// The script gives the first matching index, or -1 both for no match and for a first argument that
// is no array.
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
QXL_VAR(__quill_class_generator_state);
QXL_VAR(__quill_get_generator_state);
QXL_VAR(__quill_get_buffer_a);
QXL_VAR(__quill_get_buffer_b);
QXL_VAR(__quill_get_effects_map);
QXL_VAR(__quill_get_effects_slash_map);
QXL_VAR(__quill_get_macros_map);
QXL_VAR(__quill_effects_maps_initialize);
QXL_VAR(__quill_get_glyph_data);
QXL_VAR(__quill_glyph_data_initialize);
QXL_VAR(__quill_get_krutidev_lookup_map);
QXL_VAR(__quill_krutidev_lookup_map_initialize);
QXL_VAR(__quill_get_krutidev_matra_lookup_map);
QXL_VAR(__quill_krutidev_matra_lookup_map_initialize);

// A built-in declared here is called as fn_ plus its name through the frame's Call. These names
// sit at global scope, so a file with names of its own can wrap them in a namespace, as
// anim_parameters does.
QXL_BUILTIN(show_debug_message);
QXL_BUILTIN(show_message);
QXL_BUILTIN(show_error);
QXL_BUILTIN(string);
QXL_BUILTIN(string_format);
QXL_BUILTIN(string_replace_all);
QXL_BUILTIN(is_real);
QXL_BUILTIN(is_string);
QXL_BUILTIN(is_array);
// __quill_array_find_index asks is_array first and takes the size as 0 otherwise, so this is never
// called there on a value that is no array.
QXL_BUILTIN(array_length);
QXL_BUILTIN(variable_struct_exists);
// A missing member comes back as undefined, not as an error.
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(time_source_create);
QXL_BUILTIN(time_source_start);
QXL_BUILTIN(buffer_read);
// Peeking takes an explicit offset and leaves the buffer's position alone, while buffer_read and
// buffer_write advance it.
QXL_BUILTIN(buffer_peek);
QXL_BUILTIN(buffer_write);
QXL_BUILTIN(ds_map_create);
QXL_BUILTIN(ds_map_set);
QXL_BUILTIN(ds_map_find_value);
QXL_BUILTIN(ds_map_keys_to_array);
QXL_BUILTIN(ds_grid_create);
QXL_BUILTIN(ds_grid_resize);
QXL_BUILTIN(ds_grid_width);
QXL_BUILTIN(ds_grid_height);
QXL_BUILTIN(buffer_create);
QXL_BUILTIN(string_length);
// Positions count from 1, unlike array indices.
QXL_BUILTIN(string_char_at);
QXL_BUILTIN(ord);
QXL_BUILTIN(real);
QXL_BUILTIN(max);
QXL_BUILTIN(array_push);
// The result is a real number of days, so the time of day lies in its fraction; __quill_random
// multiplies it by 100 for its seed.
QXL_BUILTIN(date_current_datetime);
QXL_BUILTIN(sprite_get_speed_type);
QXL_BUILTIN(sprite_get_speed);
// Divides a sprite's frames per second in __quill_image_speed_get: 15 in a game running at 60
// gives 0.25 frames per game frame.
QXL_BUILTIN(game_get_speed);
