// The variable and built-in names the markup parser uses beyond the
// library's shared ones (TextNames.h) and the font record's (FontNames.h),
// declared once and kept in the parser's own namespace: the library's files
// share compile units, where a second file-scope declaration would clash.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

namespace quill_parser {

// The parser's statics.
QXL_VAR(_command_tag_lookup_accelerator_map);
QXL_VAR(_effects_map);
QXL_VAR(_effects_slash_map);
QXL_VAR(_typewriter_events_map);
QXL_VAR(_external_sound_map);
QXL_VAR(_macros_map);
QXL_VAR(_string_buffer);
QXL_VAR(_other_string_buffer);
QXL_VAR(_font_data_map);
QXL_VAR(_generator_state);
QXL_VAR(_glyph_data_struct);
QXL_VAR(_global_glyph_bidi_map);
QXL_VAR(_arabic_join_next_map);
QXL_VAR(_arabic_join_prev_map);
QXL_VAR(_arabic_isolated_map);
QXL_VAR(_arabic_initial_map);
QXL_VAR(_arabic_medial_map);
QXL_VAR(_arabic_final_map);
QXL_VAR(_thai_base_map);
QXL_VAR(_thai_base_descender_map);
QXL_VAR(_thai_base_ascender_map);
QXL_VAR(_thai_top_map);
QXL_VAR(_thai_lower_map);
QXL_VAR(_thai_upper_map);

// Members of the element.
QXL_VAR(__text);
QXL_VAR(__starting_font);
QXL_VAR(__starting_colour);
QXL_VAR(__starting_halign);
QXL_VAR(__starting_valign);
QXL_VAR(__ignore_command_tags);
QXL_VAR(__pre_scale);

// Members of the model.
QXL_VAR(__has_animation);
QXL_VAR(__has_arabic);
QXL_VAR(__has_hebrew);
QXL_VAR(__has_thai);
QXL_VAR(__has_devanagari);
QXL_VAR(__has_r2l);
QXL_VAR(__valign);

// The global name the parser's file binds.
QXL_VAR(__quill_gen_2_parser);

QXL_BUILTIN(array_create);
QXL_BUILTIN(buffer_seek);
QXL_BUILTIN(buffer_tell);
QXL_BUILTIN(buffer_poke);
QXL_BUILTIN(buffer_copy);
QXL_BUILTIN(buffer_resize);
QXL_BUILTIN(buffer_get_size);
QXL_BUILTIN(string_byte_length);
QXL_BUILTIN(string_copy);
QXL_BUILTIN(chr);
QXL_BUILTIN(clamp);
QXL_BUILTIN(floor);
QXL_BUILTIN(ds_map_exists);
QXL_BUILTIN(ds_grid_get);
QXL_BUILTIN(ds_grid_set);
QXL_BUILTIN(ds_grid_add);
QXL_BUILTIN(ds_grid_set_grid_region);
QXL_BUILTIN(ds_grid_multiply_region);

}  // namespace quill_parser
