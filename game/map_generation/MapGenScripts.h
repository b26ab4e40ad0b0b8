// The world-map builders' scripts, declared once so that any file (and the
// tests) may call them directly.
// Invariant: each script here is defined, and bound to its global name
// (GAME_BIND_SCRIPT) when it has one, by exactly one file of this folder.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(mapgen_paths_arr_as_map);
QXL_DECLARE_SCRIPT(scr_map_dest_get_paths_arr);
QXL_DECLARE_SCRIPT(mapgen_adj_dests_as_map);
QXL_DECLARE_SCRIPT(scr_map_dest_get_adj_dests_arr);
QXL_DECLARE_SCRIPT(mapgen_dest_hide_as_map);
// The second argument is the wanted state, true to hide and false to show. Finalize repeats the
// call for hidden places after its last roads are added.
QXL_DECLARE_SCRIPT(scr_map_dest_hide);
QXL_DECLARE_SCRIPT(mapgen_fade_path_as_map);
QXL_DECLARE_SCRIPT(scr_map_fade_path);
QXL_DECLARE_SCRIPT(mapgen_connections_as_map);
QXL_DECLARE_SCRIPT(scr_map_dest_get_connections);
QXL_DECLARE_SCRIPT(scr_map_dest_is_isolated);
QXL_DECLARE_SCRIPT(mapgen_is_connected_as_map);
QXL_DECLARE_SCRIPT(scr_dest_is_connected);
QXL_DECLARE_SCRIPT(mapgen_is_special_as_map);
QXL_DECLARE_SCRIPT(scr_map_dest_is_special);
// Callers take the new place's index as mg_destinations - 1 right after the call, so the record
// must be appended last.
QXL_DECLARE_SCRIPT(scr_map_add_dest);
// Answers [column, row], or the input unchanged without a map. If (9, 5) is forbidden, radius 0
// only retests it, then radius 1 at angle 0 tries (10, 5).
QXL_DECLARE_SCRIPT(scr_map_adjust_dest_pos_with_grid);
QXL_DECLARE_SCRIPT(scr_map_grid_add_surrounding_cells);
// Stop count is distance over column step, rounded: (9, 5) to (32, 8) by 3 gives 23.2 / 3, so 8
// stops. The last jumps from column 27 to 32.
QXL_DECLARE_SCRIPT(scr_map_add_main_path);
// Removes the road between places 14 and 15 by fixed index, so changing earlier stop counts
// changes which road goes.
QXL_DECLARE_SCRIPT(scr_map_generate_main_paths);
QXL_DECLARE_SCRIPT(mapgen_call_in_map);
QXL_DECLARE_SCRIPT(mapgen_special_dests_in_map);
QXL_DECLARE_SCRIPT(scr_map_generate_nature);
QXL_DECLARE_SCRIPT(scr_map_create_forest);
QXL_DECLARE_SCRIPT(scr_map_create_desert);
QXL_DECLARE_SCRIPT(scr_map_path_delete_some_points);
QXL_DECLARE_SCRIPT(scr_map_path_move_some_points);
QXL_DECLARE_SCRIPT(scr_map_path_exists);
QXL_DECLARE_SCRIPT(scr_map_path_get_road);
QXL_DECLARE_SCRIPT(mapgen_remove_path_as_map);
// Takes the two end destinations, not a road index.
QXL_DECLARE_SCRIPT(scr_map_remove_path);
QXL_DECLARE_SCRIPT(scr_map_add_gen_travellers_to_grid);
QXL_DECLARE_SCRIPT(scr_map_remove_gen_travellers_for_road);
QXL_DECLARE_SCRIPT(scr_map_add_temp_dest_blockers);
QXL_DECLARE_SCRIPT(scr_map_remove_temp_blockers);
QXL_DECLARE_SCRIPT(scr_map_get_road_type_id);
QXL_DECLARE_SCRIPT(scr_map_path_get_sprite);
QXL_DECLARE_SCRIPT(scr_map_path_get_color);
QXL_DECLARE_SCRIPT(scr_map_part_is_city);
QXL_DECLARE_SCRIPT(scr_map_dist_calc_km);
QXL_DECLARE_SCRIPT(scr_map_dist_calc_time);
QXL_DECLARE_SCRIPT(mapgen_add_path_as_map);
QXL_DECLARE_SCRIPT(scr_map_add_path);
QXL_DECLARE_SCRIPT(scr_bug_check_road);
QXL_DECLARE_SCRIPT(scr_map_generate_start_dests);
QXL_DECLARE_SCRIPT(scr_map_generate);
