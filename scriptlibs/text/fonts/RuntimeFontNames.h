// The variable and built-in names of the run-time font scripts that the
// registration's name list does not hold, in a namespace of their own: the
// library's files share compile units with other folders' names.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

namespace qrf {

// Members of the engine's sprite and sprite-frame descriptions.
QXL_VAR(frames);
QXL_VAR(x_offset);
QXL_VAR(y_offset);
QXL_VAR(crop_width);
QXL_VAR(crop_height);
QXL_VAR(texture);

// Members of a bake batch.
QXL_VAR(__vertex_buffer);
QXL_VAR(__texture);

// Statics.
QXL_VAR(_tex_index_lookup_map);
QXL_VAR(_vertex_format);

// Global names the files bind.
QXL_VAR(__quill_font_add_sprite);
QXL_VAR(__quill_font_add_sprite_ext);
QXL_VAR(__quill_font_add_sprite_common);
QXL_VAR(quill_font_bake_shader);
QXL_VAR(quill_font_bake_outline_4dir);
QXL_VAR(quill_font_bake_outline_8dir);
QXL_VAR(quill_font_bake_outline_8dir_2px);
QXL_VAR(quill_font_bake_shadow);
QXL_VAR(quill_font_bake_outline);
QXL_VAR(quill_font_duplicate);
QXL_VAR(quill_font_delete);
QXL_VAR(quill_font_combine);
QXL_VAR(quill_super_create);
QXL_VAR(quill_super_glyph_copy_all);
QXL_VAR(quill_super_glyph_copy);
QXL_VAR(quill_super_glyph_delete);
QXL_VAR(quill_super_clear);
QXL_VAR(__quill_super_glyph_copy_common);
QXL_VAR(__quill_prepare_super_work_array);
QXL_VAR(__quill_glyph_duplicate);
QXL_VAR(quill_glyph_get);
QXL_VAR(quill_glyph_set);

QXL_BUILTIN(font_add_sprite);
QXL_BUILTIN(font_add_sprite_ext);
QXL_BUILTIN(sprite_get_info);
QXL_BUILTIN(sprite_get_xoffset);
QXL_BUILTIN(sprite_get_yoffset);
QXL_BUILTIN(sprite_get_bbox_left);
QXL_BUILTIN(sprite_get_bbox_right);
QXL_BUILTIN(sprite_create_from_surface);
QXL_BUILTIN(surface_create);
QXL_BUILTIN(surface_free);
QXL_BUILTIN(surface_set_target);
QXL_BUILTIN(surface_reset_target);
QXL_BUILTIN(surface_get_texture);
QXL_BUILTIN(draw_clear_alpha);
QXL_BUILTIN(draw_surface);
QXL_BUILTIN(gpu_set_blendenable);
QXL_BUILTIN(gpu_get_tex_filter);
QXL_BUILTIN(gpu_set_tex_filter);
QXL_BUILTIN(shader_set);
QXL_BUILTIN(shader_reset);
QXL_BUILTIN(shader_current);
QXL_BUILTIN(shader_get_uniform);
QXL_BUILTIN(shader_set_uniform_f);
QXL_BUILTIN(vertex_format_begin);
QXL_BUILTIN(vertex_format_add_position);
QXL_BUILTIN(vertex_format_add_color);
QXL_BUILTIN(vertex_format_add_texcoord);
QXL_BUILTIN(vertex_format_end);
QXL_BUILTIN(vertex_create_buffer);
QXL_BUILTIN(vertex_delete_buffer);
QXL_BUILTIN(vertex_begin);
QXL_BUILTIN(vertex_end);
QXL_BUILTIN(vertex_position);
QXL_BUILTIN(vertex_color);
QXL_BUILTIN(vertex_texcoord);
QXL_BUILTIN(vertex_submit);
QXL_BUILTIN(colour_get_red);
QXL_BUILTIN(colour_get_green);
QXL_BUILTIN(colour_get_blue);
QXL_BUILTIN(ds_map_values_to_array);
QXL_BUILTIN(ds_grid_add_region);
QXL_BUILTIN(ds_grid_set_grid_region);
QXL_BUILTIN(is_numeric);
QXL_BUILTIN(max);

}  // namespace qrf
