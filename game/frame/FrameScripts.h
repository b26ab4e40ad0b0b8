// The frame's and the kit's scripts and list events, callable from other
// game files and from tests (each is defined once, in its script file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Lets C++ code call scripts and events directly, as in f.Call(qxl_Script_scr_draw_gui_begin),
// with the compiler checking the name instead of a lookup at run time. A declaration here does not
// make the script visible as a game variable; GAME_BIND_SCRIPT does that beside the definition.
QXL_DECLARE_SCRIPT(scr_camera_zoom);
QXL_DECLARE_SCRIPT(scr_camera_zoom_out);
QXL_DECLARE_SCRIPT(scr_camera_zoom_time);
QXL_DECLARE_SCRIPT(scr_create_blur_mask);
QXL_DECLARE_SCRIPT(scr_dark_screen_left);
QXL_DECLARE_SCRIPT(scr_dark_screen_right);
// An unknown name gives the text "undefined", not an undefined value.
QXL_DECLARE_SCRIPT(scr_definition_get_name);
// Pairs with scr_draw_gui_end. A caller that may return early should decide before opening the
// block, as the gamepad shade does.
QXL_DECLARE_SCRIPT(scr_draw_gui_begin);
QXL_DECLARE_SCRIPT(scr_draw_gui_begin_unblurred);
QXL_DECLARE_SCRIPT(scr_draw_gui_end);
QXL_DECLARE_SCRIPT(scr_draw_line);
QXL_DECLARE_SCRIPT(scr_draw_text_outline);
QXL_DECLARE_SCRIPT(scr_draw_text_script);
QXL_DECLARE_SCRIPT(scr_draw_text_transformed_outline);
QXL_DECLARE_SCRIPT(scr_font_get_id);
QXL_DECLARE_SCRIPT(scr_font_get_xspacing);
QXL_DECLARE_SCRIPT(scr_font_get_yspacing);
QXL_DECLARE_SCRIPT(scr_full_screen_blur);
QXL_DECLARE_SCRIPT(scr_instance_nth_nearest);
// Arguments after the name fill the "%t" marks of the text in order.
QXL_DECLARE_SCRIPT(scr_menu_text_get);
QXL_DECLARE_SCRIPT(scr_percent_chance);
QXL_DECLARE_SCRIPT(scr_remove_all_blur_masks);
QXL_DECLARE_SCRIPT(scr_screen_shake_add);
QXL_DECLARE_SCRIPT(scr_screen_shake_set);
QXL_DECLARE_SCRIPT(scr_scrib_outline);
QXL_DECLARE_SCRIPT(scr_string_get_tag);
QXL_DECLARE_SCRIPT(scr_string_get_tags_arr);
QXL_DECLARE_SCRIPT(scr_string_remove_color);
QXL_DECLARE_SCRIPT(scr_string_replace_definitions);
QXL_DECLARE_SCRIPT(scr_tween_ease_in_bounce);
QXL_DECLARE_SCRIPT(scr_tween_ease_in_circ);
QXL_DECLARE_SCRIPT(scr_tween_ease_in_out_back);
QXL_DECLARE_SCRIPT(scr_tween_ease_in_out_bounce);
QXL_DECLARE_SCRIPT(scr_tween_ease_out_back);
QXL_DECLARE_SCRIPT(scr_tween_ease_out_bounce);
QXL_DECLARE_SCRIPT(scr_tween_ease_out_circ);
QXL_DECLARE_SCRIPT(scr_tween_in_exp);
QXL_DECLARE_SCRIPT(scr_tween_in_lin);
QXL_DECLARE_SCRIPT(scr_tween_in_out_exp);
QXL_DECLARE_SCRIPT(scr_tween_in_out_sin);
QXL_DECLARE_SCRIPT(scr_tween_out_exp);
QXL_DECLARE_SCRIPT(scr_tween_out_sin);
// Event functions take the raw instances, and their names end in the event type and number given
// to QXL_EVENT.
void qxl_Object_obj_definition_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_menu_text_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_input_controller_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_world_drawer_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_world_drawer_Step_0(CInstance* self, CInstance* other);
// Runs before Draw_64 in a frame: it clears the surfaces that the other one composes.
void qxl_Object_obj_world_drawer_Draw_72(CInstance* self, CInstance* other);
void qxl_Object_obj_world_drawer_Draw_64(CInstance* self, CInstance* other);

// The compositor's surfaces, made again (empty) when the engine lost them.
void WorldDrawer_EnsureSurface(const CScriptFrame& f, const CValue& drawer, const CVariableBinding& surface);
