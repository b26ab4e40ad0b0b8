// The quest and calendar scripts that other files of the game call
// directly (each is defined once, in its script file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Declares the quest, quest window and calendar scripts by bare name, and callers use them with
// the qxl_Script_ prefix through a frame's Call, as the offer window does. Two Create handlers at
// the end are declared by hand because they take the self and other instances directly.
QXL_DECLARE_SCRIPT(scr_quest_get_id);
QXL_DECLARE_SCRIPT(scr_quest_get_dev_name);
QXL_DECLARE_SCRIPT(scr_quest_get_title);
QXL_DECLARE_SCRIPT(scr_quest_get_desc);
QXL_DECLARE_SCRIPT(scr_quest_get_type);
QXL_DECLARE_SCRIPT(scr_quest_get_objectives);
QXL_DECLARE_SCRIPT(scr_quest_get_days);
QXL_DECLARE_SCRIPT(scr_quest_get_reward);
QXL_DECLARE_SCRIPT(scr_quest_get_pc_sprite);
QXL_DECLARE_SCRIPT(scr_quest_got);
QXL_DECLARE_SCRIPT(scr_quest_get_color);
// The offer window passes the quest's dev name here, not its id, so an id goes through
// scr_quest_get_dev_name first.
QXL_DECLARE_SCRIPT(scr_quest_add);
QXL_DECLARE_SCRIPT(scr_quest_remove);
QXL_DECLARE_SCRIPT(scr_quest_set_dest);
// Takes a quest and an objective index; the result can be one destination or an array of them.
QXL_DECLARE_SCRIPT(scr_quest_objective_set_dest);
QXL_DECLARE_SCRIPT(scr_quest_all_objectives_done);
QXL_DECLARE_SCRIPT(scr_quest_objective_complete);
QXL_DECLARE_SCRIPT(scr_quest_objective_uncomplete);
QXL_DECLARE_SCRIPT(scr_quest_objective_progress);
QXL_DECLARE_SCRIPT(scr_quest_complete);
QXL_DECLARE_SCRIPT(scr_quest_fail);
QXL_DECLARE_SCRIPT(scr_create_quest_window);
QXL_DECLARE_SCRIPT(scr_create_quest_board);
QXL_DECLARE_SCRIPT(scr_calendar_open);
QXL_DECLARE_SCRIPT(scr_calendar_close);
QXL_DECLARE_SCRIPT(scr_calendar_get_quest_number);
QXL_DECLARE_SCRIPT(scr_calendar_get_quest_n);
QXL_DECLARE_SCRIPT(scr_calendar_quest_expand);
QXL_DECLARE_SCRIPT(scr_calendar_set_active_quests);
QXL_DECLARE_SCRIPT(scr_calendar_day_view_set_plans);
QXL_DECLARE_SCRIPT(scr_calendar_get_cell_coords);
QXL_DECLARE_SCRIPT(scr_calendar_get_quest_coords);
void qxl_Object_obj_quest_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_calendar_Create_0(CInstance* self, CInstance* other);
