// The skill scripts, callable from other game files and from tests (each is
// defined once, in its script file under game/skills/).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_skill_get_id);
QXL_DECLARE_SCRIPT(scr_passive_skill_get_id);
QXL_DECLARE_SCRIPT(scr_skill_get_devname);
QXL_DECLARE_SCRIPT(scr_skill_get_name);
QXL_DECLARE_SCRIPT(scr_passive_skill_get_name);
QXL_DECLARE_SCRIPT(scr_passive_skill_get_devname);
QXL_DECLARE_SCRIPT(scr_skill_get_desc);
QXL_DECLARE_SCRIPT(scr_passive_skill_get_desc);
QXL_DECLARE_SCRIPT(scr_skill_get_sprite);
QXL_DECLARE_SCRIPT(scr_skill_get_uses);
QXL_DECLARE_SCRIPT(scr_skill_get_type);
QXL_DECLARE_SCRIPT(scr_skill_get_pattern);
QXL_DECLARE_SCRIPT(scr_skill_get_text);
QXL_DECLARE_SCRIPT(scr_skill_get_stat_modifier);
QXL_DECLARE_SCRIPT(scr_skill_get_threat_solution_icon);

QXL_DECLARE_SCRIPT(scr_skill_add);
QXL_DECLARE_SCRIPT(scr_skill_gain);
QXL_DECLARE_SCRIPT(scr_skill_got);
QXL_DECLARE_SCRIPT(scr_skill_id_get_player_slot);
QXL_DECLARE_SCRIPT(scr_skill_get_hh);
QXL_DECLARE_SCRIPT(scr_skill_player_swap);
QXL_DECLARE_SCRIPT(scr_skills_remove_empty);
QXL_DECLARE_SCRIPT(scr_skill_add_old);
QXL_DECLARE_SCRIPT(scr_skill_list_update);

QXL_DECLARE_SCRIPT(scr_skills_refresh);
QXL_DECLARE_SCRIPT(scr_skills_restore_uses);
QXL_DECLARE_SCRIPT(scr_skills_reset_usability);

QXL_DECLARE_SCRIPT(scr_skill_do_costs);
QXL_DECLARE_SCRIPT(scr_skill_basic_played);
QXL_DECLARE_SCRIPT(scr_skill_end_turn);

void qxl_Object_obj_skill_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_skill_list_Step_0(CInstance* self, CInstance* other);
QXL_DECLARE_SCRIPT(scr_skill_play_special);
QXL_DECLARE_SCRIPT(scr_skill_play);

// Shared by the skill scripts: the kid games' 999-uses rule, the riders'
// uses bonus (comfy seats + social mastery, 0..2), and turning every entry of
// the shown bar that holds `skill` into the skill named `next`.
bool Skill_IsKidGame(const CValue& name);
int32_t Skill_RiderBonus(const CScriptFrame& f);
void Skill_ReplaceOnShownBar(const CScriptFrame& f, const CValue& skill, const char* next);
QXL_DECLARE_SCRIPT(scr_draw_skill);
QXL_DECLARE_SCRIPT(scr_draw_skill_cost);
QXL_DECLARE_SCRIPT(scr_skill_tree_get_dev_name);
QXL_DECLARE_SCRIPT(scr_skill_tree_get_name);
QXL_DECLARE_SCRIPT(scr_skill_tree_get_letter);
QXL_DECLARE_SCRIPT(scr_skill_tree_get_icon);
QXL_DECLARE_SCRIPT(scr_skill_tree_get_icon_big);
QXL_DECLARE_SCRIPT(scr_skill_tree_get_tab_sprite);
QXL_DECLARE_SCRIPT(scr_skill_tree_get_id);
QXL_DECLARE_SCRIPT(scr_skill_tree_got);
QXL_DECLARE_SCRIPT(scr_skill_tree_add);
QXL_DECLARE_SCRIPT(scr_skill_tree_check_completion);
QXL_DECLARE_SCRIPT(scr_skill_tree_get_skill_number);
QXL_DECLARE_SCRIPT(scr_gain_skill_point);
QXL_DECLARE_SCRIPT(scr_passive_skill_gain);
QXL_DECLARE_SCRIPT(scr_create_skill_check);
void qxl_Object_obj_skill_tree_list_Create_0(CInstance* self, CInstance* other);
QXL_DECLARE_SCRIPT(scr_draw_skill_summary);
QXL_DECLARE_SCRIPT(scr_draw_skill_cost_summary);
QXL_DECLARE_SCRIPT(scr_draw_skill_passive);
QXL_DECLARE_SCRIPT(scr_draw_skill_miniature);
QXL_DECLARE_SCRIPT(scr_draw_skill_hanger);
QXL_DECLARE_SCRIPT(scr_draw_skill_old);
QXL_DECLARE_SCRIPT(scr_draw_skill_old_newer);
// One cost mark of a card (summary false) or of the summary strip, from the
// calling script's arguments (x, y, cost type, amount).
void Skill_DrawCostMark(const CScriptFrame& f, bool summary);
