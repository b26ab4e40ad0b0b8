// The kit's and the title flow's scripts, callable from other game files and
// from tests (each is defined once, in its script file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Declares the entry points of scripts that one file defines and another calls, so a caller can
// pass qxl_Script_ plus the script's name to f.Call. Prompts.cpp reaches scr_create_button_text,
// scr_button_set_colors and scr_draw_button this way, and Tooltip.cpp reaches scr_draw_tooltip.
// There are no bodies or data here. A name must match its definition to the letter: a mismatch in
// a script that is called shows up when the program is compiled or linked, not while it runs.
QXL_DECLARE_SCRIPT(scr_input_up);
QXL_DECLARE_SCRIPT(scr_input_down);
QXL_DECLARE_SCRIPT(scr_input_left);
QXL_DECLARE_SCRIPT(scr_input_right);
QXL_DECLARE_SCRIPT(scr_input_lclick_pressed);
QXL_DECLARE_SCRIPT(scr_input_lclick_released);
QXL_DECLARE_SCRIPT(scr_input_lclick);
QXL_DECLARE_SCRIPT(scr_input_rclick_pressed);
QXL_DECLARE_SCRIPT(scr_input_rclick_released);
QXL_DECLARE_SCRIPT(scr_input_rclick);
QXL_DECLARE_SCRIPT(scr_input_deactivate_mouse);
QXL_DECLARE_SCRIPT(scr_input_ignore_all_keyboard_keys);
QXL_DECLARE_SCRIPT(scr_keyboard_update_buttons);
QXL_DECLARE_SCRIPT(scr_create_button);
QXL_DECLARE_SCRIPT(scr_create_button_text);
QXL_DECLARE_SCRIPT(scr_draw_button);
QXL_DECLARE_SCRIPT(scr_button_set_colors);
QXL_DECLARE_SCRIPT(scr_button_get_active);
QXL_DECLARE_SCRIPT(scr_button_unhover_all);
QXL_DECLARE_SCRIPT(scr_create_prompt_empty);
QXL_DECLARE_SCRIPT(scr_create_prompt);
QXL_DECLARE_SCRIPT(scr_check_prompt_block);
QXL_DECLARE_SCRIPT(scr_check_top_close_button_hovering);
QXL_DECLARE_SCRIPT(scr_force_top_close_button_click);
QXL_DECLARE_SCRIPT(scr_tooltip_show);
QXL_DECLARE_SCRIPT(scr_tooltip_hide);
QXL_DECLARE_SCRIPT(scr_tooltip_deactivate_buttons);
QXL_DECLARE_SCRIPT(scr_draw_tooltip);
QXL_DECLARE_SCRIPT(scr_top_close_button_active);
QXL_DECLARE_SCRIPT(scr_top_close_button_left_activate);
QXL_DECLARE_SCRIPT(scr_top_close_button_right_activate);
QXL_DECLARE_SCRIPT(scr_top_close_button_left_clicked);
QXL_DECLARE_SCRIPT(scr_top_close_button_right_clicked);
QXL_DECLARE_SCRIPT(scr_top_close_button_left_deactivate);
QXL_DECLARE_SCRIPT(scr_top_close_button_right_deactivate);
QXL_DECLARE_SCRIPT(scr_top_close_button_set_hh_buttons);
QXL_DECLARE_SCRIPT(scr_top_sub_menu_button_clicked);
QXL_DECLARE_SCRIPT(scr_game_restart);
QXL_DECLARE_SCRIPT(scr_title_screen_start_new_game);
// These are event handlers, not scripts: they take the self and other instances directly, with no
// arguments and no result. The parameter types must stay those of the definitions, because C++
// would treat a different list as another overload.
void qxl_Object_obj_title_screen_controller_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_disclaimer_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_disclaimer_Draw_73(CInstance* self, CInstance* other);
