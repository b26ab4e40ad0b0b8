// The explore scripts that other files call directly (each is defined once,
// in its script file), and the walk's two points of place interaction.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_explore_place_get_id);
QXL_DECLARE_SCRIPT(scr_explore_place_get_sprite);
QXL_DECLARE_SCRIPT(scr_explore_place_get_key_item_id);
QXL_DECLARE_SCRIPT(scr_explore_place_get_text_success);
QXL_DECLARE_SCRIPT(scr_explore_place_get_text_fail);
QXL_DECLARE_SCRIPT(scr_explore_place_get_reward_item_string);
QXL_DECLARE_SCRIPT(scr_explore_place_get_from_env);
QXL_DECLARE_SCRIPT(scr_explore_create_special_object);
QXL_DECLARE_SCRIPT(scr_explore_create_door_object);
QXL_DECLARE_SCRIPT(scr_explore_create_cross_plane);
QXL_DECLARE_SCRIPT(scr_explore_create_single_plane);
QXL_DECLARE_SCRIPT(scr_exploration_create_path_x);
QXL_DECLARE_SCRIPT(scr_exploration_create_path_y);
QXL_DECLARE_SCRIPT(scr_create_explore);
QXL_DECLARE_SCRIPT(scr_open_explore);
QXL_DECLARE_SCRIPT(scr_close_explore);
QXL_DECLARE_SCRIPT(scr_explore_check_door);
QXL_DECLARE_SCRIPT(scr_explore_collect_item);
QXL_DECLARE_SCRIPT(scr_explore_claim_items);
QXL_DECLARE_SCRIPT(scr_explore_create_text_box);
QXL_DECLARE_SCRIPT(scr_tween_in_out_sin);
void qxl_Object_obj_explore_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_explore_menu_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_explore_menu_Alarm_0(CInstance* self, CInstance* other);
void qxl_Object_obj_explore_menu_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_explore_menu_Draw_72(CInstance* self, CInstance* other);
void qxl_Object_obj_explore_menu_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_explore_prop_Step_0(CInstance* self, CInstance* other);

namespace explore_interact {
// Whether the player faces a special not done yet (sets `investigate_active`).
bool Check(const CScriptFrame& f);
// The investigate action, then the claim at the start cell.
void Act(const CScriptFrame& f);
}  // namespace explore_interact
