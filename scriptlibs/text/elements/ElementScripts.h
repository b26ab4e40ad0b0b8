// The text element and the null element as other files and tests call
// them: the constructors, the element's methods that are built, the method
// table the class binds in its fixed order, and the files' initialisers.
// Invariant: the table has one row per method, in binding order; a row
// without a script is bound to a placeholder that raises "<method> is not
// available in this build" and is listed with the engine's placeholders.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(__quill_class_element);
QXL_DECLARE_SCRIPT(__quill_class_null_element);

// Model cache key, fetch, build, refresh and flush.
QXL_DECLARE_SCRIPT(__quill_class_element___get_model);
QXL_DECLARE_SCRIPT(__quill_class_element_build);
QXL_DECLARE_SCRIPT(__quill_class_element_refresh);
QXL_DECLARE_SCRIPT(__quill_class_element_flush);
// Starting format, alignment and colours.
QXL_DECLARE_SCRIPT(__quill_class_element_starting_format);
QXL_DECLARE_SCRIPT(__quill_class_element_align);
QXL_DECLARE_SCRIPT(__quill_class_element_blend);
QXL_DECLARE_SCRIPT(__quill_class_element_gradient);
QXL_DECLARE_SCRIPT(__quill_class_element_fog);
QXL_DECLARE_SCRIPT(__quill_class_element_flash);
// Layout limits and depth.
QXL_DECLARE_SCRIPT(__quill_class_element_wrap);
QXL_DECLARE_SCRIPT(__quill_class_element_fit_to_box);
QXL_DECLARE_SCRIPT(__quill_class_element_pin_guide_width);
QXL_DECLARE_SCRIPT(__quill_class_element_line_height);
QXL_DECLARE_SCRIPT(__quill_class_element_line_spacing);
QXL_DECLARE_SCRIPT(__quill_class_element_padding);
QXL_DECLARE_SCRIPT(__quill_class_element_bezier);
QXL_DECLARE_SCRIPT(__quill_class_element_right_to_left);
QXL_DECLARE_SCRIPT(__quill_class_element_ignore_command_tags);
QXL_DECLARE_SCRIPT(__quill_class_element_z);
QXL_DECLARE_SCRIPT(__quill_class_element_get_z);
// Templates and overwrite.
QXL_DECLARE_SCRIPT(__quill_class_element_template);
QXL_DECLARE_SCRIPT(__quill_class_element_overwrite);

// Transforms, scale to box and the element matrix.
QXL_DECLARE_SCRIPT(__quill_class_element_origin);
QXL_DECLARE_SCRIPT(__quill_class_element_transform);
QXL_DECLARE_SCRIPT(__quill_class_element_scale);
QXL_DECLARE_SCRIPT(__quill_class_element_skew);
QXL_DECLARE_SCRIPT(__quill_class_element_scale_to_box);
QXL_DECLARE_SCRIPT(__quill_class_element___update_scale_to_box_scale);
QXL_DECLARE_SCRIPT(__quill_class_element___update_matrix);
// The inverse of a matrix (the system file binds its global name).
QXL_DECLARE_SCRIPT(__quill_matrix_inverse);
// Boxes and their queries.
QXL_DECLARE_SCRIPT(__quill_class_element___update_bbox_matrix);
QXL_DECLARE_SCRIPT(__quill_class_element_get_left);
QXL_DECLARE_SCRIPT(__quill_class_element_get_top);
QXL_DECLARE_SCRIPT(__quill_class_element_get_right);
QXL_DECLARE_SCRIPT(__quill_class_element_get_bottom);
QXL_DECLARE_SCRIPT(__quill_class_element_get_width);
QXL_DECLARE_SCRIPT(__quill_class_element_get_height);
QXL_DECLARE_SCRIPT(__quill_class_element_get_bbox);
QXL_DECLARE_SCRIPT(__quill_class_element_get_bbox_revealed);
QXL_DECLARE_SCRIPT(__quill_class_element_debug_draw_bbox);
// Regions.
QXL_DECLARE_SCRIPT(__quill_class_element_region_detect);
QXL_DECLARE_SCRIPT(__quill_class_element_region_set_active);
QXL_DECLARE_SCRIPT(__quill_class_element_region_get_active);
// Pages and content.
QXL_DECLARE_SCRIPT(__quill_class_element_page);
QXL_DECLARE_SCRIPT(__quill_class_element_get_page);
QXL_DECLARE_SCRIPT(__quill_class_element_get_pages);
QXL_DECLARE_SCRIPT(__quill_class_element_get_page_count);
QXL_DECLARE_SCRIPT(__quill_class_element_on_last_page);
QXL_DECLARE_SCRIPT(__quill_class_element_get_wrapped);
QXL_DECLARE_SCRIPT(__quill_class_element_get_text);
QXL_DECLARE_SCRIPT(__quill_class_element_get_glyph_data);
QXL_DECLARE_SCRIPT(__quill_class_element_get_glyph_count);
QXL_DECLARE_SCRIPT(__quill_class_element_get_line_count);
QXL_DECLARE_SCRIPT(__quill_class_element_get_events);

// Drawing, the two shaders' uniforms and the MSDF effect settings.
QXL_DECLARE_SCRIPT(__quill_class_element_draw);
QXL_DECLARE_SCRIPT(__quill_class_element___set_standard_uniforms);
QXL_DECLARE_SCRIPT(__quill_class_element___set_msdf_uniforms);
QXL_DECLARE_SCRIPT(__quill_class_element_msdf_shadow);
QXL_DECLARE_SCRIPT(__quill_class_element_msdf_border);
QXL_DECLARE_SCRIPT(__quill_class_element_msdf_feather);
// Animation settings, the shared animation properties and the removed
// per-element effect methods.
QXL_DECLARE_SCRIPT(__quill_get_anim_properties);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_speed);
QXL_DECLARE_SCRIPT(__quill_class_element_get_animation_speed);
QXL_DECLARE_SCRIPT(__quill_class_element_is_animated);
QXL_DECLARE_SCRIPT(__quill_class_element_randomize_animation);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_tick_speed);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_sync);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_wave);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_shake);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_rainbow);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_wobble);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_pulse);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_wheel);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_cycle);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_jitter);
QXL_DECLARE_SCRIPT(__quill_class_element_animation_blink);
// Typist hooks, the fixed reveal and the retired typewriter methods.
QXL_DECLARE_SCRIPT(__quill_class_element_pre_update_typist);
QXL_DECLARE_SCRIPT(__quill_class_element_reveal);
QXL_DECLARE_SCRIPT(__quill_class_element_get_reveal);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_off);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_reset);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_in);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_out);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_skip);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_sound);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_sound_per_char);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_function);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_pause);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_unpause);
QXL_DECLARE_SCRIPT(__quill_class_element_typewriter_ease);
QXL_DECLARE_SCRIPT(__quill_class_element_get_typewriter_state);
QXL_DECLARE_SCRIPT(__quill_class_element_get_typewriter_paused);
QXL_DECLARE_SCRIPT(__quill_class_element_get_typewriter_pos);

// One method of the element: its member name and its script (null while
// the part that builds it is missing from this build).
struct ElementMethodRow {
  const CVariableBinding* name;
  ScriptFunction script;
};
constexpr int32_t kElementMethodCount = 92;
extern const ElementMethodRow kElementMethods[kElementMethodCount];

// record.method(args), as compiled code calls a member: the record as self,
// f's self as other; a member that is no method raises the engine's error.
CValue Element_CallMethod(const CScriptFrame& f, const CValue& record, const CVariableBinding& method, CArgs args = {});

// The element cache name: the text joined with ":default" when the unique
// id is undefined, else with ":" and the id as `string` writes it.
CValue Element_CacheName(const CScriptFrame& f, const CValue& text, const CValue& uniqueId);
// A built-in variable (current_time, delta_time) as a script reads it;
// undefined when the engine has none of that name.
CValue Element_BuiltinVariable(const CScriptFrame& f, const char* name);
// Registers f's self (an element) under its cache name: a live, unflushed
// element holding the name is flushed first, with the collision warning
// ending in `warningTail`; then the dictionary entry, the array and the name.
void Element_Register(const CScriptFrame& f, const CValue& name, const char* warningTail);

// The scale an element draws its model at along one axis: the
// scale-to-box scale times the model's fit scale times the post scale.
CValue Element_DrawScale(const CScriptFrame& f, const CValue& model, const CVariableBinding& postScale);

// Visits "__quill_class_element.<method>" for each row without a script, in
// table order; the count.
int32_t TextElements_ListPlaceholders(void (*visit)(void* user, const char* name), void* user);

// Global initialisers (qxl_GlobalScript_<file>).
RValue* qxl_GlobalScript___quill_class_element(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                               RValue** args);
RValue* qxl_GlobalScript___quill_get_anim_properties(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                     RValue** args);
RValue* qxl_GlobalScript___quill_class_null_element(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                    RValue** args);
