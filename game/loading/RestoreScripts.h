// The building records' scripts, callable from the dispatch.
// Invariant: each is defined once, in the file named for its building.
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
