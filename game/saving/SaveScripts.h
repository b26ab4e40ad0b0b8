// The scripts of the save and load files, callable from each other's files.
// Invariant: each is defined once, in the file named for its script file.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_save_game);
QXL_DECLARE_SCRIPT(scr_save_game_start);
QXL_DECLARE_SCRIPT(scr_save_game_end);
QXL_DECLARE_SCRIPT(scr_actually_save_game);
QXL_DECLARE_SCRIPT(scr_save_map);
QXL_DECLARE_SCRIPT(scr_save_map_iterative);
QXL_DECLARE_SCRIPT(scr_save_world);
QXL_DECLARE_SCRIPT(scr_save_stats);
QXL_DECLARE_SCRIPT(scr_save_last_car);
QXL_DECLARE_SCRIPT(scr_save_journal);
QXL_DECLARE_SCRIPT(scr_save_meta_stuff);
QXL_DECLARE_SCRIPT(scr_save_music);
QXL_DECLARE_SCRIPT(scr_save_settings);
QXL_DECLARE_SCRIPT(scr_save_road);
QXL_DECLARE_SCRIPT(scr_write_ending_to_meta_save_controller);
QXL_DECLARE_SCRIPT(scr_load_game);
