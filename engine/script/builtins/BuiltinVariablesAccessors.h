// The getters (GV_name) and setters (SV_name) of the built-in variables
// this engine defines, with the signature of the built-in variable table.
// Invariant: each getter writes its out value and returns true, or raises a
// script error and returns false; each setter likewise for its value.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

// Declares the accessor functions that the registration lists in BuiltinVariables.cpp point to,
// using three macros that are undefined again at the end. The lists paste the same GV_ and SV_
// prefixes onto the variable name, so an RW row there needs both declarations here and an RO row
// needs the getter. A row without its declaration fails to compile. The physics variables are
// absent because their placeholders are defined beside the lists. Each macro supplies its own
// semicolon, which is why entries follow one another without any, and the deep indentation below
// carries no meaning.
#define BUILTIN_GETTER(name) bool GV_##name(CInstance* self, int32_t arrayIndex, RValue* out);
// Has the same parameter types as the getter, but the last one runs the other way: a getter fills
// out, a setter reads value. The arrayIndex parameter belongs to the shared signature, so
// variables such as score take it too. The name given here must be the one the registration row
// uses. For transition_kind that is TransitionKind, which expands to SV_TransitionKind, so its
// getter and setter are declared separately. BUILTIN_RW(transition_kind) would declare
// SV_transition_kind instead, and the row in kGlobalSet would no longer find its setter.
#define BUILTIN_SETTER(name) bool SV_##name(CInstance* self, int32_t arrayIndex, RValue* value);
// Declares the pair for a writable variable: BUILTIN_RW(depth) gives GV_depth and SV_depth. A
// variable that becomes writable has to change from BUILTIN_GETTER to this macro here and from RO
// to RW in its registration list; its place in that list must stay the same to keep the ids. The
// name is passed through a second macro, so it is macro-expanded on the way, unlike in a direct
// BUILTIN_GETTER. If an earlier header defined a macro with the same name as a variable, the
// functions declared here would carry the replaced name.
#define BUILTIN_RW(name) BUILTIN_GETTER(name) BUILTIN_SETTER(name)

// ---- instance set --------------------------------------------------------------
BUILTIN_RW(x)
BUILTIN_RW(y) BUILTIN_RW(xprevious) BUILTIN_RW(yprevious) BUILTIN_RW(xstart) BUILTIN_RW(ystart) BUILTIN_RW(hspeed)
    BUILTIN_RW(vspeed) BUILTIN_RW(direction) BUILTIN_RW(speed) BUILTIN_RW(friction) BUILTIN_RW(gravity) BUILTIN_RW(
        gravity_direction) BUILTIN_GETTER(in_collision_tree) BUILTIN_GETTER(object_index) BUILTIN_GETTER(id)
        BUILTIN_RW(alarm) BUILTIN_RW(solid) BUILTIN_RW(visible) BUILTIN_GETTER(managed) BUILTIN_RW(persistent)
            BUILTIN_RW(depth) BUILTIN_GETTER(bbox_left) BUILTIN_GETTER(bbox_right) BUILTIN_GETTER(bbox_top)
                BUILTIN_GETTER(bbox_bottom) BUILTIN_RW(sprite_index) BUILTIN_RW(image_index) BUILTIN_RW(image_single)
                    BUILTIN_GETTER(image_number) BUILTIN_GETTER(sprite_width) BUILTIN_GETTER(sprite_height)
                        BUILTIN_GETTER(sprite_xoffset) BUILTIN_GETTER(sprite_yoffset) BUILTIN_RW(image_xscale)
                            BUILTIN_RW(image_yscale) BUILTIN_RW(image_angle) BUILTIN_RW(image_alpha)
                                BUILTIN_RW(image_blend) BUILTIN_RW(image_speed) BUILTIN_RW(mask_index)
                                    BUILTIN_GETTER(path_index) BUILTIN_RW(path_position)
                                        BUILTIN_RW(path_positionprevious) BUILTIN_RW(path_speed) BUILTIN_RW(path_scale)
                                            BUILTIN_RW(path_orientation) BUILTIN_RW(path_endaction)
                                                BUILTIN_RW(timeline_index) BUILTIN_RW(timeline_position)
                                                    BUILTIN_RW(timeline_speed) BUILTIN_RW(timeline_running)
                                                        BUILTIN_RW(timeline_loop) BUILTIN_GETTER(async_load)
                                                            BUILTIN_GETTER(event_data) BUILTIN_GETTER(display_aa)
                                                                BUILTIN_GETTER(delta_time) BUILTIN_GETTER(webgl_enabled)
                                                                    BUILTIN_RW(layer) BUILTIN_GETTER(in_sequence)
                                                                        BUILTIN_GETTER(sequence_instance)
                                                                            BUILTIN_RW(drawn_by_sequence)

    // ---- global set: script context and constants ---------------------------------------
    BUILTIN_GETTER(argument_relative) BUILTIN_RW(argument) BUILTIN_RW(argument0) BUILTIN_RW(argument1)
        BUILTIN_RW(argument2) BUILTIN_RW(argument3) BUILTIN_RW(argument4) BUILTIN_RW(argument5) BUILTIN_RW(argument6)
            BUILTIN_RW(argument7) BUILTIN_RW(argument8) BUILTIN_RW(argument9) BUILTIN_RW(argument10)
                BUILTIN_RW(argument11) BUILTIN_RW(argument12) BUILTIN_RW(argument13) BUILTIN_RW(argument14)
                    BUILTIN_RW(argument15) BUILTIN_GETTER(argument_count) BUILTIN_GETTER(debug_mode)
                        BUILTIN_GETTER(pointer_invalid) BUILTIN_GETTER(pointer_null) BUILTIN_GETTER(undefined)
                            BUILTIN_GETTER(NaN) BUILTIN_GETTER(infinity)

    // ---- global set: rooms and views ---------------------------------------------------------
    BUILTIN_RW(room) BUILTIN_GETTER(room_first) BUILTIN_GETTER(room_last) BUILTIN_GETTER(transition_kind)
        BUILTIN_SETTER(TransitionKind) BUILTIN_RW(transition_steps) BUILTIN_GETTER(instance_count)
            BUILTIN_GETTER(instance_id) BUILTIN_RW(room_width) BUILTIN_RW(room_height) BUILTIN_RW(room_caption)
                BUILTIN_RW(room_speed) BUILTIN_RW(room_persistent) BUILTIN_RW(view_enabled) BUILTIN_GETTER(view_current)
                    BUILTIN_RW(view_visible) BUILTIN_RW(view_xview) BUILTIN_RW(view_yview) BUILTIN_RW(view_wview)
                        BUILTIN_RW(view_hview) BUILTIN_RW(view_xport) BUILTIN_RW(view_yport) BUILTIN_RW(view_wport)
                            BUILTIN_RW(view_hport) BUILTIN_RW(view_angle) BUILTIN_RW(view_hborder)
                                BUILTIN_RW(view_vborder) BUILTIN_RW(view_hspeed) BUILTIN_RW(view_vspeed)
                                    BUILTIN_RW(view_object) BUILTIN_RW(view_surface_id) BUILTIN_RW(view_camera)

    // ---- global set: legacy score, identity, folders, input, clock, events ----------------------
    BUILTIN_RW(score) BUILTIN_RW(lives) BUILTIN_RW(health) BUILTIN_GETTER(game_id) BUILTIN_GETTER(game_display_name)
        BUILTIN_GETTER(game_project_name) BUILTIN_GETTER(game_save_id) BUILTIN_GETTER(working_directory)
            BUILTIN_GETTER(temp_directory) BUILTIN_GETTER(cache_directory) BUILTIN_GETTER(program_directory)
                BUILTIN_GETTER(mouse_x) BUILTIN_GETTER(mouse_y) BUILTIN_RW(mouse_button) BUILTIN_RW(mouse_lastbutton)
                    BUILTIN_RW(keyboard_key) BUILTIN_RW(keyboard_lastkey) BUILTIN_RW(keyboard_lastchar)
                        BUILTIN_RW(keyboard_string) BUILTIN_RW(cursor_sprite) BUILTIN_RW(show_score)
                            BUILTIN_RW(show_lives) BUILTIN_RW(show_health) BUILTIN_RW(caption_score)
                                BUILTIN_RW(caption_lives) BUILTIN_RW(caption_health) BUILTIN_GETTER(fps)
                                    BUILTIN_GETTER(fps_real) BUILTIN_GETTER(current_time) BUILTIN_GETTER(current_year)
                                        BUILTIN_GETTER(current_month) BUILTIN_GETTER(current_day)
                                            BUILTIN_GETTER(current_weekday) BUILTIN_GETTER(current_hour)
                                                BUILTIN_GETTER(current_minute) BUILTIN_GETTER(current_second)
                                                    BUILTIN_GETTER(event_type) BUILTIN_GETTER(event_number)
                                                        BUILTIN_GETTER(event_object) BUILTIN_GETTER(event_action)
                                                            BUILTIN_RW(error_occurred) BUILTIN_RW(error_last)
                                                                BUILTIN_GETTER(application_surface)
                                                                    BUILTIN_RW(font_texture_page_size)
                                                                        BUILTIN_GETTER(audio_bus_main)

#undef BUILTIN_GETTER
#undef BUILTIN_SETTER
#undef BUILTIN_RW
