// The skill bar object's, the cards' and the traits' scripts, callable from
// other game files and from tests (each defined once, under game/skills/).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Declares the entry points through which the skill bar, the cards and the traits are driven:
// scripts that take arguments and can answer a value, and object events that receive just the two
// instances. The bar's own Step events call several of these scripts directly, while the glovebox
// and card drawing also reach some of them by name at run time, so a changed name or argument
// order has to be followed in both kinds of call.
QXL_DECLARE_SCRIPT(scr_skill_ui_set_for_car);
QXL_DECLARE_SCRIPT(scr_skill_bars_reset);
QXL_DECLARE_SCRIPT(scr_skill_bars_set_positions);
QXL_DECLARE_SCRIPT(scr_skill_bars_update);
// Takes the bar's own index, not its position in the left-to-right seat order; SeatChoice converts
// the position before it calls.
QXL_DECLARE_SCRIPT(scr_skill_ui_set_skill_bar);
QXL_DECLARE_SCRIPT(scr_skill_ui_reload_skills);
QXL_DECLARE_SCRIPT(scr_skill_ui_open_manage);
// Runs first in Highlight, which then reads the goal and eases towards it, so a goal set here
// already counts in the same frame.
QXL_DECLARE_SCRIPT(scr_skill_rm_mirror_set_hl_position);
QXL_DECLARE_SCRIPT(scr_skill_point_frame_tween_in);
QXL_DECLARE_SCRIPT(scr_skill_point_frame_tween_out);
// Takes the trait's text name, such as "macgyver"; Consume hands the answer on to the passive
// effect flash.
QXL_DECLARE_SCRIPT(scr_trait_get_id);
QXL_DECLARE_SCRIPT(scr_trait_get_dev_name);
QXL_DECLARE_SCRIPT(scr_trait_get_name);
QXL_DECLARE_SCRIPT(scr_trait_get_desc);
QXL_DECLARE_SCRIPT(scr_trait_get_unlock);
QXL_DECLARE_SCRIPT(scr_trait_get_unlock_desc);
QXL_DECLARE_SCRIPT(scr_got_trait);
QXL_DECLARE_SCRIPT(scr_trait_get_current_slot);
QXL_DECLARE_SCRIPT(scr_trait_gain);
QXL_DECLARE_SCRIPT(scr_trait_gain_do_instant_effect);
QXL_DECLARE_SCRIPT(scr_trait_lose);
QXL_DECLARE_SCRIPT(scr_get_trait_text_color);
QXL_DECLARE_SCRIPT(scr_trait_list_update);
// The glovebox passes "item", the item, and true when a held drag starts the aiming; a release or
// the accept button leaves the third argument undefined.
QXL_DECLARE_SCRIPT(scr_set_target_skill);
QXL_DECLARE_SCRIPT(scr_skill_ui_set_target_pattern);
QXL_DECLARE_SCRIPT(scr_skill_ui_set_target_pattern_item);
QXL_DECLARE_SCRIPT(scr_skill_ui_play_skill_instant);
QXL_DECLARE_SCRIPT(scr_skill_ui_holding_skill);
QXL_DECLARE_SCRIPT(scr_skill_ui_wobble_skills);
QXL_DECLARE_SCRIPT(scr_skill_sound_hanger);
QXL_DECLARE_SCRIPT(scr_skill_sound_equip);
QXL_DECLARE_SCRIPT(scr_skill_sound_remove);
QXL_DECLARE_SCRIPT(scr_skill_sound_select);
QXL_DECLARE_SCRIPT(scr_skill_threat_get_color);
// Takes a cost's resource name, or "none" for a card that has uses but no cost.
QXL_DECLARE_SCRIPT(scr_skill_threat_get_note_sprite);
QXL_DECLARE_SCRIPT(scr_skill_threat_get_note_icon_sprite);
QXL_DECLARE_SCRIPT(scr_skill_ui_draw_targeting_stuff);
QXL_DECLARE_SCRIPT(scr_skill_ui_calc_wheel_w);
QXL_DECLARE_SCRIPT(scr_skill_ui_draw_skill_wheel);
QXL_DECLARE_SCRIPT(scr_rm_draw_backseat_hh);
QXL_DECLARE_SCRIPT(scr_skill_focus);
QXL_DECLARE_SCRIPT(scr_sort_skills);

void qxl_Object_obj_skill_ui_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_ui_CleanUp_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_ui_Step_0(CInstance* self, CInstance* other);
// Does not test whether the bar is active, so the tooltip backdrop goes on fading after the bar
// has closed.
void qxl_Object_obj_skill_ui_Step_2(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_ui_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_focus_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_focus_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_focus_Alarm_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_focus_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_tree_get_menu_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_tree_get_menu_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_tree_get_menu_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_point_get_menu_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_point_get_menu_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_point_get_menu_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_unlock_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_unlock_Alarm_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_unlock_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_trait_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_trait_get_menu_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_trait_get_menu_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_trait_get_menu_Draw_73(CInstance* self, CInstance* other);
