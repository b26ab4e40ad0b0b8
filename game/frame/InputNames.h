// Names the input controller's later stages bind beyond FrameNames.h: the
// fields of other objects they read (icv_), the scripts of other parts they
// call by global name (icc_), built-ins (icfn_) and the store platform's
// functions (icpf_), plus the stage functions InputController.cpp calls.
// Invariant: each name here is bound once in game/, under these prefixes.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

#define IC_VAR(name) \
  inline CVariableBinding icv_##name { #name }
#define IC_CALL(name) \
  inline CVariableBinding icc_##name { #name }
#define IC_FN(name) \
  inline CFunctionBinding icfn_##name { #name }
#define IC_PLATFORM(name) \
  inline CFunctionBinding icpf_##name { #name }

IC_VAR(gp_legend_string);
IC_VAR(get_width);
IC_VAR(gp_legend_x);
IC_VAR(gp_legend_y);
IC_VAR(gp_legend_h);
IC_VAR(gp_lt_x);
IC_VAR(gp_rt_x);
IC_VAR(gp_trigger_y);
IC_VAR(gp_trigger_w);
IC_VAR(gp_lt_string);
IC_VAR(gp_rt_string);
IC_VAR(cheat_typing);
IC_VAR(cheats);
IC_VAR(cheat);
IC_VAR(draw_mouse_pos);
IC_VAR(_sp);
IC_VAR(tcb_left_button);
IC_VAR(tcb_right_button);
IC_VAR(tcb_left_sub_buttons);
IC_VAR(tcb_right_sub_buttons);
IC_VAR(tcb_left_current_mode);
IC_VAR(tcb_right_current_mode);
IC_VAR(gp_lb_left_x);
IC_VAR(gp_lb_left_y);
IC_VAR(gp_rb_left_x);
IC_VAR(gp_lb_right_x);
IC_VAR(gp_lb_right_y);
IC_VAR(gp_rb_right_x);
IC_VAR(rm_frame_x);
IC_VAR(rm_frame_w);
IC_VAR(phase);
IC_VAR(threat);
IC_VAR(hhs);
IC_VAR(mode);
IC_VAR(stopping);
IC_VAR(hh_exists);
IC_VAR(rc_menu_active);
IC_VAR(holding_item);
IC_VAR(seat_dragging);
IC_VAR(gp_status_mode);
IC_VAR(prompt);
IC_VAR(inspect_menu_active);
IC_VAR(main_mode);
IC_VAR(gp_just_closed_day_view);
IC_VAR(gp_holding_skill);
IC_VAR(portrait_holding);
IC_VAR(draw_x);
IC_VAR(gp_chosen);
IC_VAR(weather);
IC_VAR(road_level);
IC_VAR(debug_draw_layers);
IC_VAR(bg_layers);
IC_VAR(skip_road_events);
IC_VAR(hide_dest_hhs);
IC_VAR(day_status);
IC_VAR(ROAD_MAX_LEVEL);

IC_CALL(scr_can_open_car_menu);
IC_CALL(scr_map_open);
IC_CALL(scr_journal_open);
IC_CALL(scr_calendar_open);
IC_CALL(scr_inventory_open);
IC_CALL(scr_car_stop);
IC_CALL(scr_open_options);
IC_CALL(scr_force_top_close_button_click);
IC_CALL(scr_sfx_play);
IC_CALL(scr_dest_dot_pressed);
IC_CALL(scr_item_get_id);
IC_CALL(scr_give_reward);
IC_CALL(scr_hh_get_id);
IC_CALL(scr_hh_add);
IC_CALL(scr_trait_get_id);
IC_CALL(scr_trait_gain);
IC_CALL(scr_quest_get_id);
IC_CALL(scr_create_quest_window);
IC_CALL(scr_weather_change);
IC_CALL(scr_ailment_add);
IC_CALL(scr_skill_tree_add);
IC_CALL(scr_item_transform_all);
IC_CALL(scr_ending_get_id);
IC_CALL(scr_create_ending);
IC_CALL(scr_introspection_get_id);
IC_CALL(scr_create_introspection);
IC_CALL(scr_save_game);
IC_CALL(scr_banter_deck_draw);
IC_CALL(scr_stat_change);
IC_CALL(scr_gain_skill_point);
IC_CALL(scr_introspection_deck_draw);
IC_CALL(scr_hh_get_new);
IC_CALL(scr_black_out);
IC_CALL(scr_trigger_day_status_change);
IC_CALL(scr_hh_gain_exp);
IC_CALL(scr_skill_ui_draw_targeting_stuff);

IC_FN(keyboard_check);
IC_FN(window_get_showborder);
IC_FN(window_set_showborder);
IC_FN(string_pos);
IC_FN(string_digits);
IC_FN(game_restart);
IC_FN(show_message);
IC_FN(screen_save);
IC_FN(window_get_width);
IC_FN(window_get_height);
IC_FN(gamepad_set_axis_deadzone);
IC_FN(ds_map_find_value);

IC_PLATFORM(steam_initialised);
IC_PLATFORM(steam_stats_ready);
IC_PLATFORM(steam_is_screenshot_requested);
IC_PLATFORM(steam_send_screenshot);
IC_PLATFORM(steam_update);
IC_PLATFORM(steam_clear_achievement);
IC_PLATFORM(steam_set_achievement);
IC_PLATFORM(steam_set_stat_int);

// A function of the store-platform extension by its name: the extension's
// when the data file declares it, a built-in of that name otherwise (tests),
// and undefined when neither exists, as a package without its library answers.
CValue Input_CallPlatform(const CScriptFrame& f, const CFunctionBinding& function, CArgs args = {});
// The connection is up and the statistics have arrived.
bool Input_PlatformReady(const CScriptFrame& f);

// Whether an instance of the named object exists; false in a game that does
// not declare the object (its index of -1 would name self).
bool Input_Exists(const CScriptFrame& f, const char* object);

// Whether the data file has the legends' font; a game without it draws no
// legend text (the text library would stop at an unknown font).
bool Input_LegendFontKnown(const CScriptFrame& f);

// A build or state flag of the first setup; one that no setup has given
// yet (a world without the first setup) reads as off.
bool Input_GlobalFlag(const CVariableBinding& flag);

// The controller's own values of the legend, hints and console (Create).
void InputLegend_Init(const CScriptFrame& f);
void InputConsole_Init(const CScriptFrame& f);

// Step stages, in the controller's order (self is the controller).
void InputPlatform_Pump(const CScriptFrame& f);                         // 3
void InputConsole_BorderKey(const CScriptFrame& f);                     // 5
void InputShortcuts_Screens(const CScriptFrame& f, bool usingGamepad);  // 6
void InputConsole_Step(const CScriptFrame& f);                          // 7
void InputShortcuts_Pause(const CScriptFrame& f);                       // 8
void InputShortcuts_Cancel(const CScriptFrame& f, bool usingGamepad);   // 9
void InputShortcuts_DestDots(const CScriptFrame& f);                    // 10
// The platform reset the debug hotkey Ctrl + right Alt + C runs.
void InputPlatform_ResetAchievements(const CScriptFrame& f);

// Draw End items inside the GUI draw block (self is the controller).
void InputConsole_DrawDeadzone(const CScriptFrame& f);                 // 3
void InputConsole_DrawPrompt(const CScriptFrame& f);                   // 5
void InputLegend_Draw(const CScriptFrame& f);                          // 6
void InputLegend_DrawHints(const CScriptFrame& f, bool usingGamepad);  // 8

QXL_DECLARE_SCRIPT(scr_input_draw_gp_screen_blocker);
QXL_DECLARE_SCRIPT(scr_steam_achievement_unlock);
QXL_DECLARE_SCRIPT(scr_steam_stat_set);
void qxl_Object_obj_input_controller_Other_75(CInstance* self, CInstance* other);
void qxl_Object_obj_steam_controller_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_gamepad_screen_controller_Draw_73(CInstance* self, CInstance* other);
