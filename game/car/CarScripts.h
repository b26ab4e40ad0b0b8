// The car's scripts, for the files of the car, the benchmark and the tests that
// call them directly (other parts call them by their global names).
// Invariant: one declaration a script, each defined once in game/car/.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_black_out);
QXL_DECLARE_SCRIPT(scr_black_out_select_option);
QXL_DECLARE_SCRIPT(scr_can_move_car);
QXL_DECLARE_SCRIPT(scr_can_open_car_menu);
QXL_DECLARE_SCRIPT(scr_car_cam_control);
QXL_DECLARE_SCRIPT(scr_car_cam_start_tween);
QXL_DECLARE_SCRIPT(scr_car_cam_start_tween_lock);
QXL_DECLARE_SCRIPT(scr_car_clicked);
QXL_DECLARE_SCRIPT(scr_car_collision);
QXL_DECLARE_SCRIPT(scr_car_driver_set_offset);
QXL_DECLARE_SCRIPT(scr_car_get_height);
QXL_DECLARE_SCRIPT(scr_car_get_wheel_collision);
QXL_DECLARE_SCRIPT(scr_car_get_wheel_extra_height);
QXL_DECLARE_SCRIPT(scr_car_get_width);
QXL_DECLARE_SCRIPT(scr_car_get_x_offset);
QXL_DECLARE_SCRIPT(scr_car_get_y_offset);
QXL_DECLARE_SCRIPT(scr_car_hh_incar_set_offset);
QXL_DECLARE_SCRIPT(scr_car_hovered);
QXL_DECLARE_SCRIPT(scr_car_menu_sound_select);
QXL_DECLARE_SCRIPT(scr_car_slow_down);
QXL_DECLARE_SCRIPT(scr_car_slowing_down_and_starting_up);
QXL_DECLARE_SCRIPT(scr_car_start_up);
QXL_DECLARE_SCRIPT(scr_car_stats_update);
QXL_DECLARE_SCRIPT(scr_car_stop);
QXL_DECLARE_SCRIPT(scr_car_wear_add);
QXL_DECLARE_SCRIPT(scr_car_wear_dec);
QXL_DECLARE_SCRIPT(scr_car_wear_get_id);
QXL_DECLARE_SCRIPT(scr_car_wear_get_slot);
QXL_DECLARE_SCRIPT(scr_car_wear_inc);
QXL_DECLARE_SCRIPT(scr_car_wear_remove);
QXL_DECLARE_SCRIPT(scr_car_wear_update_for_car);
QXL_DECLARE_SCRIPT(scr_car_window_close);
QXL_DECLARE_SCRIPT(scr_car_window_open);
QXL_DECLARE_SCRIPT(scr_change_car_id);
QXL_DECLARE_SCRIPT(scr_close_car_menu);
QXL_DECLARE_SCRIPT(scr_draw_car);
QXL_DECLARE_SCRIPT(scr_draw_car_menu);
QXL_DECLARE_SCRIPT(scr_draw_car_only_upgrades);
QXL_DECLARE_SCRIPT(scr_driver_change_sprite);
