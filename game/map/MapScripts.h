// The map scripts of this folder and of game/map_generation, declared once so
// that any file (and the tests) may call them directly.
// Invariant: each script here is bound to its global name by the one file
// that defines it (GAME_BIND_SCRIPT), and by no other.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_map_setup);
QXL_DECLARE_SCRIPT(scr_map_road_add_sub_path);
QXL_DECLARE_SCRIPT(scr_map_road_create_travellers);
QXL_DECLARE_SCRIPT(scr_map_road_create_travellers_pos);
QXL_DECLARE_SCRIPT(scr_map_split_path_and_add_sidestop);
QXL_DECLARE_SCRIPT(scr_map_dest_get_icon_string);
QXL_DECLARE_SCRIPT(scr_map_dest_update_icon_string);
QXL_DECLARE_SCRIPT(scr_map_dests_update_icon_string);
QXL_DECLARE_SCRIPT(scr_sss_icon_get_small);
QXL_DECLARE_SCRIPT(scr_map_set_connected_dests);
QXL_DECLARE_SCRIPT(scr_map_select_road);
QXL_DECLARE_SCRIPT(scr_map_rl_set_dest);
QXL_DECLARE_SCRIPT(scr_map_set_road_bonuses);
QXL_DECLARE_SCRIPT(scr_map_add_road_bonus);
QXL_DECLARE_SCRIPT(scr_map_show_rt_bonus);
QXL_DECLARE_SCRIPT(scr_map_set_paths_to_draw);
QXL_DECLARE_SCRIPT(scr_map_highlight_all_roads_of_type);
QXL_DECLARE_SCRIPT(scr_map_make_path_runners);
QXL_DECLARE_SCRIPT(scr_map_delete_path_runners);
QXL_DECLARE_SCRIPT(scr_map_save_pen_marker_sprite);
QXL_DECLARE_SCRIPT(scr_map_road_get_info_string);
QXL_DECLARE_SCRIPT(scr_map_draw_path_with_sprites);
QXL_DECLARE_SCRIPT(scr_map_draw_path);
QXL_DECLARE_SCRIPT(scr_map_draw_dest);
QXL_DECLARE_SCRIPT(scr_map_draw_road_legend);
QXL_DECLARE_SCRIPT(scr_map_draw_legend);
QXL_DECLARE_SCRIPT(scr_map_draw_road_sign);
QXL_DECLARE_SCRIPT(scr_map_draw_bonuses);
