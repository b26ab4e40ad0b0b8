// The variable and built-in names of the element files, declared once and
// kept in their own namespace: the library's files share compile units, and
// a name another folder declares at file scope must not meet these.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

namespace qe {

// Statics.
QXL_VAR(_null);
// `__get_model` fills this static once from the cache state's `__mcache_dict`; it maps a model's
// cache name to a weak reference, so an entry can outlive its model.
QXL_VAR(_mcache_dict);
// The model key is assembled here and read back as one string. The buffer is rewound before
// writing, and a closing zero byte ends the string ahead of whatever a longer, earlier key left
// behind.
QXL_VAR(_buffer);
// Blend, gradient and flash each pass their own script id, so each keeps its own static under this
// one name.
QXL_VAR(_colors_struct);
QXL_VAR(_ecache_dict);

// Class-level members of the element.
QXL_VAR(__quill_state);
// Flush walks this array and advances its index only when nothing was deleted, because a deletion
// moves the next entry into the current slot.
QXL_VAR(__ecache_array);
QXL_VAR(__ecache_dict);
QXL_VAR(__ecache_name_array);
QXL_VAR(__mcache_dict);

// Instance members of the element, in the constructor's order.
QXL_VAR(__text);
QXL_VAR(__unique_id);
QXL_VAR(__cache_name);
// Read on elements and on models alike: a flushed element fetches no model, and a cached model
// that carries the flag is passed over even while its weak reference is alive.
QXL_VAR(__flushed);
// A setter whose value is part of the model key must raise this, or the element goes on fetching
// the model of its old settings.
QXL_VAR(__model_cache_name_dirty);
QXL_VAR(__model_cache_name);
QXL_VAR(__model);
// Holds the library frame of the last draw that had a model, so a second draw within one frame
// leaves the clock alone.
QXL_VAR(__last_drawn);
QXL_VAR(__freeze);
QXL_VAR(__starting_font);
QXL_VAR(__starting_colour);
// Pinned names and "fa_justify" are stored as codes, "pin_left" as 3 for example; other values are
// stored as given.
QXL_VAR(__starting_halign);
QXL_VAR(__starting_valign);
QXL_VAR(__blend_colour);
QXL_VAR(__blend_alpha);
QXL_VAR(__skew_x);
QXL_VAR(__skew_y);
QXL_VAR(__gradient_colour);
QXL_VAR(__gradient_alpha);
QXL_VAR(__flash_colour);
QXL_VAR(__flash_alpha);
QXL_VAR(__randomize_animation);
QXL_VAR(__origin_x);
QXL_VAR(__origin_y);
QXL_VAR(__pre_scale);
QXL_VAR(__post_xscale);
QXL_VAR(__post_yscale);
QXL_VAR(__post_angle);
// Fitting to a box and padding raise this; plain wrapping and the pin guide width do not.
QXL_VAR(__matrix_dirty);
QXL_VAR(__matrix);
QXL_VAR(__matrix_inverse);
QXL_VAR(__matrix_x);
QXL_VAR(__matrix_y);
QXL_VAR(__wrap_apply);
// Stored without padding taken off, which happens only in the key: a width of 200 with 10 on the
// left and 10 on the right is written as 180.
QXL_VAR(__wrap_max_width);
QXL_VAR(__wrap_max_height);
QXL_VAR(__wrap_per_char);
QXL_VAR(__wrap_no_pages);
QXL_VAR(__wrap_max_scale);
QXL_VAR(__scale_to_box_dirty);
QXL_VAR(__scale_to_box_width);
QXL_VAR(__scale_to_box_height);
QXL_VAR(__scale_to_box_maximise);
QXL_VAR(__scale_to_box_scale);
QXL_VAR(__line_height_min);
QXL_VAR(__line_height_max);
QXL_VAR(__line_spacing);
QXL_VAR(__page);
QXL_VAR(__ignore_command_tags);
QXL_VAR(__template);
// Six offsets from the first control point: (10,20), (30,40), (50,60), (70,80) become 20, 20, 40,
// 40, 60, 60.
QXL_VAR(__bezier_array);
QXL_VAR(__bezier_using);
QXL_VAR(__tw_reveal);
QXL_VAR(__tw_reveal_window_array);
// At speed 1 a delta of 33332 microseconds adds 2 units; from 16382 that makes 16384, which wraps
// to 1.
QXL_VAR(__animation_time);
QXL_VAR(__animation_speed);
// With 50 units on, 50 off and no offset, time 130 gives phase 30 and true, while time 70 gives
// false.
QXL_VAR(__animation_blink_state);
QXL_VAR(__padding_l);
QXL_VAR(__padding_t);
QXL_VAR(__padding_r);
QXL_VAR(__padding_b);
QXL_VAR(__msdf_shadow_colour);
QXL_VAR(__msdf_shadow_alpha);
QXL_VAR(__msdf_shadow_xoffset);
QXL_VAR(__msdf_shadow_yoffset);
QXL_VAR(__msdf_shadow_softness);
QXL_VAR(__msdf_border_colour);
QXL_VAR(__msdf_border_thickness);
QXL_VAR(__msdf_feather_thickness);
// Undefined means no hint; otherwise true is stored as 6 and false as 4.
QXL_VAR(__bidi_hint);
QXL_VAR(__z);
QXL_VAR(__region_active);
QXL_VAR(__region_glyph_start);
QXL_VAR(__region_glyph_end);
QXL_VAR(__region_colour);
QXL_VAR(__region_blend);
QXL_VAR(__bbox_dirty);
QXL_VAR(__bbox_matrix);
QXL_VAR(__bbox_raw_width);
QXL_VAR(__bbox_raw_height);
QXL_VAR(__bbox_aabb_left);
QXL_VAR(__bbox_aabb_top);
QXL_VAR(__bbox_aabb_right);
QXL_VAR(__bbox_aabb_bottom);
QXL_VAR(__bbox_aabb_width);
QXL_VAR(__bbox_aabb_height);
QXL_VAR(__bbox_obb_x0);
QXL_VAR(__bbox_obb_y0);
QXL_VAR(__bbox_obb_x1);
QXL_VAR(__bbox_obb_y1);
QXL_VAR(__bbox_obb_x2);
QXL_VAR(__bbox_obb_y2);
QXL_VAR(__bbox_obb_x3);
QXL_VAR(__bbox_obb_y3);

// Members of the library state, the weak reference and the model.
QXL_VAR(__frames);
QXL_VAR(__default_font);
// Read from the weak reference only after `weak_ref_alive` has confirmed it.
QXL_VAR(ref);

// Methods of the element, in the class's binding order.
QXL_VAR(draw);
QXL_VAR(starting_format);
QXL_VAR(align);
QXL_VAR(blend);
QXL_VAR(gradient);
QXL_VAR(fog);
QXL_VAR(flash);
QXL_VAR(origin);
QXL_VAR(transform);
QXL_VAR(scale);
QXL_VAR(skew);
QXL_VAR(scale_to_box);
QXL_VAR(wrap);
QXL_VAR(fit_to_box);
QXL_VAR(pin_guide_width);
QXL_VAR(line_height);
QXL_VAR(line_spacing);
QXL_VAR(padding);
QXL_VAR(bezier);
QXL_VAR(right_to_left);
QXL_VAR(region_detect);
QXL_VAR(region_set_active);
QXL_VAR(region_get_active);
QXL_VAR(__update_bbox_matrix);
QXL_VAR(get_left);
QXL_VAR(get_top);
QXL_VAR(get_right);
QXL_VAR(get_bottom);
QXL_VAR(get_width);
QXL_VAR(get_height);
QXL_VAR(get_bbox);
QXL_VAR(get_bbox_revealed);
QXL_VAR(page);
QXL_VAR(get_page);
QXL_VAR(get_pages);
QXL_VAR(get_page_count);
QXL_VAR(on_last_page);
QXL_VAR(get_wrapped);
QXL_VAR(get_text);
QXL_VAR(get_glyph_data);
QXL_VAR(get_glyph_count);
QXL_VAR(get_line_count);
QXL_VAR(pre_update_typist);
QXL_VAR(reveal);
QXL_VAR(get_reveal);
QXL_VAR(animation_tick_speed);
QXL_VAR(animation_speed);
QXL_VAR(get_animation_speed);
QXL_VAR(is_animated);
QXL_VAR(animation_sync);
QXL_VAR(animation_wave);
QXL_VAR(animation_shake);
QXL_VAR(animation_rainbow);
QXL_VAR(animation_wobble);
QXL_VAR(animation_pulse);
QXL_VAR(animation_wheel);
QXL_VAR(animation_cycle);
QXL_VAR(animation_jitter);
QXL_VAR(animation_blink);
QXL_VAR(msdf_shadow);
QXL_VAR(msdf_border);
QXL_VAR(msdf_feather);
QXL_VAR(build);
QXL_VAR(refresh);
QXL_VAR(flush);
QXL_VAR(get_events);
QXL_VAR(template);  // the macro pastes it into var_template
QXL_VAR(ignore_command_tags);
QXL_VAR(randomize_animation);
QXL_VAR(z);
QXL_VAR(get_z);
QXL_VAR(overwrite);
QXL_VAR(debug_draw_bbox);
// Its argument decides what a cache miss does: true builds the model, false gives undefined.
QXL_VAR(__get_model);
QXL_VAR(__set_standard_uniforms);
QXL_VAR(__set_msdf_uniforms);
QXL_VAR(__update_scale_to_box_scale);
QXL_VAR(__update_matrix);
QXL_VAR(typewriter_off);
QXL_VAR(typewriter_reset);
QXL_VAR(typewriter_in);
QXL_VAR(typewriter_out);
QXL_VAR(typewriter_skip);
QXL_VAR(typewriter_sound);
QXL_VAR(typewriter_sound_per_char);
QXL_VAR(typewriter_function);
QXL_VAR(typewriter_pause);
QXL_VAR(typewriter_unpause);
QXL_VAR(typewriter_ease);
QXL_VAR(get_typewriter_state);
QXL_VAR(get_typewriter_paused);
QXL_VAR(get_typewriter_pos);
// Of the null element and the model.
QXL_VAR(__error);
QXL_VAR(__flush);

// Global names the element files bind.
QXL_VAR(__quill_class_element);
QXL_VAR(__quill_class_null_element);
QXL_VAR(quill);
QXL_VAR(quill_typewriter_add_character_delay);
QXL_VAR(quill_typewriter_add_event);

QXL_BUILTIN(string);
QXL_BUILTIN(is_string);
QXL_BUILTIN(is_struct);
QXL_BUILTIN(is_numeric);
QXL_BUILTIN(is_array);
// An infinite width passes the `>= 0` test, so wrapping needs this second check to leave lines
// unbroken.
QXL_BUILTIN(is_infinity);
QXL_BUILTIN(instanceof);
QXL_BUILTIN(method);
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(variable_struct_set);
QXL_BUILTIN(variable_struct_remove);
QXL_BUILTIN(weak_ref_create);
QXL_BUILTIN(weak_ref_alive);
QXL_BUILTIN(array_create);
QXL_BUILTIN(array_copy);
// `bezier` makes a fresh array on each call, so the contents are compared to see whether the curve
// really changed.
QXL_BUILTIN(array_equals);
QXL_BUILTIN(array_length);
QXL_BUILTIN(array_push);
QXL_BUILTIN(array_delete);
QXL_BUILTIN(buffer_seek);
QXL_BUILTIN(buffer_write);
QXL_BUILTIN(buffer_read);

}  // namespace qe
