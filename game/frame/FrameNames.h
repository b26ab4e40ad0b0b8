// The names the game frame and the interface kit bind at load: built-ins
// and variables, declared once here so that files compiled in one batch
// never define a binding twice.
// Invariant: every frame and kit file takes its bindings from this header.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Gives game names C++ handles. QXL_BUILTIN makes the fn_ names passed to f.Call, and QXL_VAR the
// var_ names that pick a variable in f.Self, f.Of or Global. A variable binding carries a name and
// no owner, so one binding can serve a global, the running instance or another object's field.
QXL_BUILTIN(file_text_open_read);
QXL_BUILTIN(file_text_eof);
QXL_BUILTIN(file_text_read_string);
QXL_BUILTIN(file_text_readln);
QXL_BUILTIN(file_text_close);
QXL_BUILTIN(real);
// A C++ keyword, usable here because code refers to it in its prefixed form, as with fn_string.
QXL_BUILTIN(bool);
QXL_BUILTIN(asset_get_index);
QXL_BUILTIN(show_debug_message);
QXL_BUILTIN(string);
QXL_BUILTIN(array_create);
QXL_BUILTIN(tag_get_assets);
QXL_BUILTIN(irandom);
QXL_BUILTIN(instance_number);
QXL_BUILTIN(ds_priority_create);
QXL_BUILTIN(ds_priority_add);
QXL_BUILTIN(ds_priority_delete_min);
QXL_BUILTIN(ds_priority_destroy);
QXL_BUILTIN(distance_to_point);
QXL_BUILTIN(display_set_gui_size);
QXL_BUILTIN(alarm_set);
QXL_BUILTIN(room_goto);
// Takes the name as text, for names known only at run time, such as the build flag overrides in
// the first setup.
QXL_BUILTIN(variable_global_set);
QXL_BUILTIN(draw_set_colour);
QXL_BUILTIN(draw_text);
QXL_BUILTIN(draw_text_ext);
QXL_BUILTIN(draw_text_transformed);
QXL_BUILTIN(point_direction);
QXL_BUILTIN(point_distance);
QXL_BUILTIN(draw_sprite_ext);
QXL_BUILTIN(draw_set_halign);
QXL_BUILTIN(draw_set_valign);
QXL_BUILTIN(draw_get_font);
QXL_BUILTIN(camera_create);
QXL_BUILTIN(camera_apply);
QXL_BUILTIN(camera_set_view_pos);
QXL_BUILTIN(camera_set_view_size);
QXL_BUILTIN(view_set_camera);
QXL_BUILTIN(keyboard_check_pressed);
// Works in radians, while point_direction gives degrees.
QXL_BUILTIN(sin);
QXL_BUILTIN(sqrt);

QXL_VAR(BUILD_STRING);
QXL_VAR(REAL_BUILD);
QXL_VAR(DEBUG_COMMANDS);
QXL_VAR(SKIP_TUTORIALS);
QXL_VAR(SKIP_INTRO);
QXL_VAR(TRAILER_BUILD);
QXL_VAR(ALL_MENUS_UNLOCKED);
QXL_VAR(HOTKEYS_ENABLED);
QXL_VAR(STREAMER_MODE);
QXL_VAR(PAUSE_FROM_GAME);
QXL_VAR(FROM_PAUSE_RESTART);
QXL_VAR(PAUSE_MUSIC_WAS_PLAYING);
QXL_VAR(RESTART_FROM_ENDING);
QXL_VAR(RESTARTING);
// Example of the colour order: COL_ITEM_TRAIT is 65535, or 0x00FFFF, which is full red and full
// green, so yellow.
QXL_VAR(COL_PLAYER_TRAIT);
QXL_VAR(COL_HH_TRAIT);
QXL_VAR(COL_ITEM_TRAIT);
QXL_VAR(COL_NO_TRAIT);
QXL_VAR(MENU_COL);
QXL_VAR(TEXT_COL);
QXL_VAR(TEXT_COL_BAD);
QXL_VAR(TEXT_COL_GOOD);
QXL_VAR(IS_LOADING);
QXL_VAR(IS_SAVING);
QXL_VAR(LONG_SAVE);
QXL_VAR(LOST_FOCUS);
QXL_VAR(TITLE_SCREEN_MUSIC);
QXL_VAR(MX);
QXL_VAR(MY);
QXL_VAR(load_done);
// Holds the number of records, not the records; def_dev_name and def_name are parallel arrays
// indexed below it.
QXL_VAR(definitions);
QXL_VAR(def_dev_name);
QXL_VAR(def_name);
// The record count again, for text_dev_name, text_name and text_ignore_definitions.
QXL_VAR(texts);
QXL_VAR(text_dev_name);
QXL_VAR(text_name);
QXL_VAR(text_ignore_definitions);
QXL_VAR(fonts);
QXL_VAR(font);
QXL_VAR(font_xspacing);
QXL_VAR(font_yspacing);
QXL_VAR(fnt_interact_sprite);
QXL_VAR(fnt_tcb_title);
QXL_VAR(fnt_new_music);
QXL_VAR(fnt_casino);
QXL_VAR(__quill_font_add_sprite_ext);
// Called by name at run time, and its result may hold no object, so test that before calling
// starting_format and then draw on it.
QXL_VAR(quill);
QXL_VAR(starting_format);
QXL_VAR(wrap);
QXL_VAR(draw);
QXL_VAR(camera);
QXL_VAR(normal_goal_w);
QXL_VAR(normal_goal_h);
QXL_VAR(zoom_w);
QXL_VAR(zoom_h);
QXL_VAR(zoom_x);
QXL_VAR(zoom_y);
QXL_VAR(zoom_start_w);
QXL_VAR(zoom_start_h);
QXL_VAR(zoom_start_x);
QXL_VAR(zoom_start_y);
QXL_VAR(zoom_goal_w);
QXL_VAR(zoom_goal_h);
QXL_VAR(zoom_goal_x);
QXL_VAR(zoom_goal_y);
QXL_VAR(zoom_t);
QXL_VAR(zoom_time);
QXL_VAR(zoom_time_standard);
QXL_VAR(zoom_mode);
QXL_VAR(zoomed_in_wob_x);
QXL_VAR(zoomed_in_wob_y);
QXL_VAR(ziw_t);
QXL_VAR(ziw_amp_x);
QXL_VAR(ziw_freq_x);
QXL_VAR(ziw_amp_y);
QXL_VAR(ziw_freq_y);

// The global initialiser of a script file of one script: binds the name.
#define GAME_BIND_SCRIPT(name) \
  QXL_VAR(name);               \
  QXL_GLOBAL_SCRIPT(name) { Global(var_##name) = CValue::Method(&qxl_Script_##name, nullptr); }
