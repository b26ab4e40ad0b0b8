// The variable and built-in names the fonts scripts use, declared once and
// kept in their own namespace: the library's files share compile units, and
// another folder declaring the same name at file scope must not meet these.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

namespace qf {

// Members of the font record.
QXL_VAR(__name);
// One column per glyph and one row per FONT_GLYPH_ property. Each record creates its own grid and
// frees it in __destroy, so __copy_to copies the cells, never the handle.
QXL_VAR(__glyph_data_grid);
// Character code to that glyph's column in the grid: the font height is read by looking up 32, the
// space, and taking the cell at the column found.
QXL_VAR(__glyphs_map);
// Unlike the two above, __copy_to hands this one over as a plain member, so both records then use
// the same map.
QXL_VAR(__kerning_map);
QXL_VAR(__is_krutidev);
QXL_VAR(__msdf);
QXL_VAR(__msdf_pxrange);
QXL_VAR(__superfont);
QXL_VAR(__runtime);
// Undefined when the record holds no sprite. Assigning it directly bypasses the holder count,
// which decides when the sprite is deleted.
QXL_VAR(__source_sprite);
QXL_VAR(__scale);
QXL_VAR(__height);
// The four styles hold font names, not records, or undefined where the family has no such style.
QXL_VAR(__style_regular);
QXL_VAR(__style_bold);
QXL_VAR(__style_italic);
QXL_VAR(__style_bold_italic);
// The four methods are run through TextFonts_CallMember, which makes the record their self.
QXL_VAR(__copy_to);
QXL_VAR(__calculate_font_height);
QXL_VAR(__clear);
QXL_VAR(__destroy);

// Members of the library's state, cache state and Unicode tables.
QXL_VAR(__default_font);
QXL_VAR(__msdf_thickness_offset);
QXL_VAR(__ecache_array);
QXL_VAR(__bidi_map);
QXL_VAR(refresh);

// Members of the engine's font description.
QXL_VAR(size);
QXL_VAR(glyphs);
QXL_VAR(char);
QXL_VAR(x);
QXL_VAR(y);
QXL_VAR(w);
QXL_VAR(h);
QXL_VAR(shift);
QXL_VAR(offset);
QXL_VAR(kerning);

// Statics.
QXL_VAR(_font_data_map);
// Each function keeps its own static under these names, filled on its first call.
QXL_VAR(_quill_state);
QXL_VAR(_font_directory);
// The one font data map itself, created once; the _font_data_map statics all hold this same map.
QXL_VAR(_map);
// Has an entry only once a sprite is shared: the first copy writes 2, and a missing entry counts
// as one holder.
QXL_VAR(_sprite_holders);

// Global names the fonts files bind.
QXL_VAR(__quill_class_font);
QXL_VAR(__quill_get_font_data_map);
QXL_VAR(quill_font_exists);
QXL_VAR(quill_font_get_default);
QXL_VAR(quill_font_set_default);
QXL_VAR(__quill_font_add_all_from_project);
QXL_VAR(__quill_font_add_from_project);
QXL_VAR(__quill_font_add_msdf_from_project);
QXL_VAR(quill_msdf_thickness_offset);
QXL_VAR(quill_refresh_everything);
QXL_VAR(quill_rgb_to_bgr);
QXL_VAR(quill_font_add_all);
QXL_VAR(quill_font_add_from_sprite);
QXL_VAR(quill_font_add_msdf);
QXL_VAR(quill_font_add);
QXL_VAR(quill_font_set_style_family);
QXL_VAR(quill_font_scale);
QXL_VAR(quill_font_force_bilinear_filtering);
QXL_VAR(quill_font_get_glyph_ranges);
QXL_VAR(quill_font_has_character);
QXL_VAR(quill_font_rename);

QXL_BUILTIN(ds_grid_create);
QXL_BUILTIN(ds_grid_destroy);
QXL_BUILTIN(ds_grid_width);
QXL_BUILTIN(ds_grid_resize);
QXL_BUILTIN(ds_grid_copy);
QXL_BUILTIN(ds_grid_get);
QXL_BUILTIN(ds_grid_set);
QXL_BUILTIN(ds_grid_set_region);
QXL_BUILTIN(ds_grid_multiply_region);
QXL_BUILTIN(ds_map_create);
QXL_BUILTIN(ds_map_set);
// Gives undefined for a missing key, which the font lookup turns into its error.
QXL_BUILTIN(ds_map_find_value);
QXL_BUILTIN(ds_map_exists);
QXL_BUILTIN(ds_map_delete);
QXL_BUILTIN(ds_map_clear);
QXL_BUILTIN(ds_map_copy);
QXL_BUILTIN(ds_map_size);
// Returns a separate array, so __destroy can delete entries while it walks the keys.
QXL_BUILTIN(ds_map_keys_to_array);
QXL_BUILTIN(ds_map_destroy);
QXL_BUILTIN(ds_map_is_map);
QXL_BUILTIN(ds_map_is_list);
QXL_BUILTIN(ds_list_size);
QXL_BUILTIN(ds_list_find_value);
QXL_BUILTIN(ds_list_is_map);
QXL_BUILTIN(variable_struct_get_names);
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(variable_struct_set);
QXL_BUILTIN(is_struct);
QXL_BUILTIN(is_string);
QXL_BUILTIN(is_array);
QXL_BUILTIN(is_real);
QXL_BUILTIN(is_undefined);
QXL_BUILTIN(array_length);
QXL_BUILTIN(array_create);
QXL_BUILTIN(array_push);
QXL_BUILTIN(array_sort);
QXL_BUILTIN(array_copy);
QXL_BUILTIN(sprite_delete);
QXL_BUILTIN(sprite_get_name);
QXL_BUILTIN(sprite_get_width);
QXL_BUILTIN(sprite_get_height);
QXL_BUILTIN(sprite_get_uvs);
QXL_BUILTIN(sprite_get_texture);
QXL_BUILTIN(texture_get_texel_width);
QXL_BUILTIN(texture_get_texel_height);
QXL_BUILTIN(font_exists);
QXL_BUILTIN(font_get_name);
QXL_BUILTIN(font_get_info);
QXL_BUILTIN(font_get_texture);
QXL_BUILTIN(asset_get_tags);
QXL_BUILTIN(asset_get_index);
QXL_BUILTIN(asset_get_type);
QXL_BUILTIN(tag_get_assets);
QXL_BUILTIN(string_lower);
QXL_BUILTIN(string_copy);
QXL_BUILTIN(string_length);
QXL_BUILTIN(string_char_at);
QXL_BUILTIN(string);
QXL_BUILTIN(chr);
QXL_BUILTIN(ord);
QXL_BUILTIN(lerp);
QXL_BUILTIN(round);
QXL_BUILTIN(ceil);
QXL_BUILTIN(buffer_load);
QXL_BUILTIN(buffer_read);
QXL_BUILTIN(buffer_delete);
QXL_BUILTIN(buffer_get_size);
QXL_BUILTIN(json_decode);
QXL_BUILTIN(ds_exists);
QXL_BUILTIN(directory_exists);

}  // namespace qf
