// The run-state writers and loaders and the building records' scripts,
// callable from each other's files.
// Invariant: each is defined once, in the file named for its script.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_save_shop);
QXL_DECLARE_SCRIPT(scr_load_shop);
QXL_DECLARE_SCRIPT(scr_save_quest_board);
QXL_DECLARE_SCRIPT(scr_load_quest_board);
QXL_DECLARE_SCRIPT(scr_save_work);
QXL_DECLARE_SCRIPT(scr_load_work);
QXL_DECLARE_SCRIPT(scr_save_explore);
QXL_DECLARE_SCRIPT(scr_load_explore);
QXL_DECLARE_SCRIPT(scr_save_junkyard);
QXL_DECLARE_SCRIPT(scr_load_junkyard);
QXL_DECLARE_SCRIPT(scr_dest_building_load_asset);
QXL_DECLARE_SCRIPT(scr_dest_building_save_asset);
QXL_DECLARE_SCRIPT(scr_save_calendar);
QXL_DECLARE_SCRIPT(scr_save_hhs);
QXL_DECLARE_SCRIPT(scr_save_inventory);
QXL_DECLARE_SCRIPT(scr_load_calendar);
QXL_DECLARE_SCRIPT(scr_load_hhs);
QXL_DECLARE_SCRIPT(scr_load_inventory);
QXL_DECLARE_SCRIPT(scr_load_journal);
QXL_DECLARE_SCRIPT(scr_load_destination);
