// The typist: its constructor, its methods as other files and tests call
// them, the names of its members, and the file initialiser that binds the
// constructor and the factory `quill_typist`.
// Invariant: the methods live on the constructor's statics, bound once, in
// the order of kTypistMethods; a typist's own members are the record's
// fields, and its statics hold only the methods and `__quill_state`.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(__quill_class_typist);
QXL_DECLARE_SCRIPT(quill_typist);
// Record and controls.
QXL_DECLARE_SCRIPT(__quill_class_typist_reset);
QXL_DECLARE_SCRIPT(__quill_class_typist_in);
QXL_DECLARE_SCRIPT(__quill_class_typist_out);
QXL_DECLARE_SCRIPT(__quill_class_typist_skip);
QXL_DECLARE_SCRIPT(__quill_class_typist_skip_to_pause);
QXL_DECLARE_SCRIPT(__quill_class_typist_ignore_delay);
QXL_DECLARE_SCRIPT(__quill_class_typist_sound);
QXL_DECLARE_SCRIPT(__quill_class_typist_sound_per_char);
QXL_DECLARE_SCRIPT(__quill_class_typist_function_per_char);
QXL_DECLARE_SCRIPT(__quill_class_typist_function_on_complete);
QXL_DECLARE_SCRIPT(__quill_class_typist_execution_scope);
QXL_DECLARE_SCRIPT(__quill_class_typist_pause);
QXL_DECLARE_SCRIPT(__quill_class_typist_unpause);
QXL_DECLARE_SCRIPT(__quill_class_typist_ease);
QXL_DECLARE_SCRIPT(__quill_class_typist_character_delay_add);
QXL_DECLARE_SCRIPT(__quill_class_typist_character_delay_remove);
QXL_DECLARE_SCRIPT(__quill_class_typist_character_delay_clear);
// State queries.
QXL_DECLARE_SCRIPT(__quill_class_typist_get_skip);
QXL_DECLARE_SCRIPT(__quill_class_typist_get_ignore_delay);
QXL_DECLARE_SCRIPT(__quill_class_typist_get_state);
QXL_DECLARE_SCRIPT(__quill_class_typist_get_paused);
QXL_DECLARE_SCRIPT(__quill_class_typist_get_position);
QXL_DECLARE_SCRIPT(__quill_class_typist_get_text_element);
QXL_DECLARE_SCRIPT(__quill_class_typist_get_execution_scope);
// Event stack, binding and sync.
QXL_DECLARE_SCRIPT(__quill_class_typist_sync_to_sound);
QXL_DECLARE_SCRIPT(__quill_class_typist___sync_reset);
QXL_DECLARE_SCRIPT(__quill_class_typist___associate);
QXL_DECLARE_SCRIPT(__quill_class_typist___process_event_stack);
// Sounds, callbacks, the tick and the uniforms.
QXL_DECLARE_SCRIPT(__quill_class_typist___play_sound);
QXL_DECLARE_SCRIPT(__quill_class_typist___execute_function_per_character);
QXL_DECLARE_SCRIPT(__quill_class_typist___execute_function_on_complete);
QXL_DECLARE_SCRIPT(__quill_class_typist___tick);
QXL_DECLARE_SCRIPT(__quill_class_typist___set_shader_uniforms);
QXL_DECLARE_SCRIPT(__quill_class_typist___set_msdf_shader_uniforms);

RValue* qxl_GlobalScript___quill_class_typist(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                              RValue** args);

// The typist's member and method names, and the built-ins its files call,
// in their own namespace: the library's files share compile units.
namespace qty {

// Fields, in the constructor's order, then those `reset` sets.
QXL_VAR(__last_element);
QXL_VAR(__speed);
QXL_VAR(__smoothness);
QXL_VAR(__in);
QXL_VAR(__backwards);
QXL_VAR(__skip);
QXL_VAR(__skip_paused);
QXL_VAR(__drawn_since_skip);
QXL_VAR(__sound_array);
QXL_VAR(__sound_overlap);
QXL_VAR(__sound_pitch_min);
QXL_VAR(__sound_pitch_max);
QXL_VAR(__sound_gain);
QXL_VAR(__sound_per_char);
QXL_VAR(__sound_finish_time);
QXL_VAR(__sound_per_char_exception);
QXL_VAR(__sound_per_char_exception_dict);
QXL_VAR(__ignore_delay);
QXL_VAR(__function_scope);
QXL_VAR(__function_per_char);
QXL_VAR(__function_on_complete);
QXL_VAR(__ease_method);
QXL_VAR(__ease_dx);
QXL_VAR(__ease_dy);
QXL_VAR(__ease_xscale);
QXL_VAR(__ease_yscale);
QXL_VAR(__ease_rotation);
QXL_VAR(__ease_alpha_duration);
QXL_VAR(__character_delay);
QXL_VAR(__character_delay_dict);
QXL_VAR(__per_line);
QXL_VAR(__sync_started);
QXL_VAR(__sync_instance);
QXL_VAR(__sync_paused);
QXL_VAR(__sync_pause_end);
QXL_VAR(__last_page);
QXL_VAR(__last_character);
QXL_VAR(__last_audio_character);
QXL_VAR(__last_tick_frame);
QXL_VAR(__window_index);
QXL_VAR(__window_array);
QXL_VAR(__paused);
QXL_VAR(__delay_paused);
QXL_VAR(__delay_end);
QXL_VAR(__inline_speed);
QXL_VAR(__event_stack);
QXL_VAR(__quill_state);
QXL_VAR(__frames);

// Methods, in binding order.
QXL_VAR(reset);
QXL_VAR(in);
QXL_VAR(out);
QXL_VAR(skip);
QXL_VAR(skip_to_pause);
QXL_VAR(ignore_delay);
QXL_VAR(sound);
QXL_VAR(sound_per_char);
QXL_VAR(function_per_char);
QXL_VAR(function_on_complete);
QXL_VAR(execution_scope);
QXL_VAR(pause);
QXL_VAR(unpause);
QXL_VAR(ease);
QXL_VAR(character_delay_add);
QXL_VAR(character_delay_remove);
QXL_VAR(character_delay_clear);
QXL_VAR(get_skip);
QXL_VAR(get_ignore_delay);
QXL_VAR(get_state);
QXL_VAR(get_paused);
QXL_VAR(get_position);
QXL_VAR(get_text_element);
QXL_VAR(get_execution_scope);
QXL_VAR(sync_to_sound);
QXL_VAR(__sync_reset);
QXL_VAR(__associate);
QXL_VAR(__process_event_stack);
QXL_VAR(__play_sound);
QXL_VAR(__execute_function_per_character);
QXL_VAR(__execute_function_on_complete);
QXL_VAR(__tick);
QXL_VAR(__set_shader_uniforms);
QXL_VAR(__set_msdf_shader_uniforms);

// Of the element, its model and pages, and the event records.
QXL_VAR(ref);
QXL_VAR(__page);
QXL_VAR(__get_model);
QXL_VAR(__get_page_array);
QXL_VAR(__character_count);
QXL_VAR(__line_count);
QXL_VAR(get_events);
QXL_VAR(name);
QXL_VAR(data);
QXL_VAR(character_index);
QXL_VAR(line_index);

// Globals the typist's file binds.
QXL_VAR(__quill_class_typist);
QXL_VAR(quill_typist);

QXL_BUILTIN(weak_ref_create);
QXL_BUILTIN(weak_ref_alive);
QXL_BUILTIN(is_struct);
QXL_BUILTIN(is_array);
QXL_BUILTIN(is_method);
QXL_BUILTIN(is_string);
QXL_BUILTIN(is_real);
QXL_BUILTIN(array_create);
QXL_BUILTIN(array_length);
QXL_BUILTIN(array_delete);
QXL_BUILTIN(array_resize);
QXL_BUILTIN(array_copy);
QXL_BUILTIN(script_exists);
QXL_BUILTIN(script_execute);
QXL_BUILTIN(ds_map_find_value);
QXL_BUILTIN(variable_struct_exists);
QXL_BUILTIN(variable_struct_remove);
QXL_BUILTIN(string);
QXL_BUILTIN(string_length);
QXL_BUILTIN(string_char_at);
QXL_BUILTIN(ord);
QXL_BUILTIN(real);
QXL_BUILTIN(lerp);
QXL_BUILTIN(floor);
QXL_BUILTIN(math_get_epsilon);
QXL_BUILTIN(asset_get_index);
QXL_BUILTIN(audio_play_sound);
QXL_BUILTIN(audio_is_playing);
QXL_BUILTIN(audio_is_paused);
QXL_BUILTIN(audio_sound_get_track_position);
QXL_BUILTIN(audio_sound_length);
QXL_BUILTIN(audio_sound_pitch);
QXL_BUILTIN(audio_sound_gain);
QXL_BUILTIN(shader_get_uniform);
QXL_BUILTIN(shader_set_uniform_i);
QXL_BUILTIN(shader_set_uniform_f);
QXL_BUILTIN(shader_set_uniform_f_array);

}  // namespace qty

// Opens the next reveal window at the head (Data model of the record):
// the index moves on by one window, the new head is the head, its tail
// the head less the smoothness. Older windows keep fading behind it.
void Typist_OpenWindow(const CScriptFrame& f, const CValue& head);
