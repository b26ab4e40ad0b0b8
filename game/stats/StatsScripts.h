// The run record's scripts, callable from other game files and from tests
// (each is defined once, in its script file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Declarations that let code in other files call these scripts without seeing their bodies.
// Nothing is defined or bound here, so a name that is used but has no definition fails at link
// time.
QXL_DECLARE_SCRIPT(scr_stat_change);
QXL_DECLARE_SCRIPT(scr_stat_check);
QXL_DECLARE_SCRIPT(scr_stat_durability_hl);
QXL_DECLARE_SCRIPT(scr_stat_strings_update);
QXL_DECLARE_SCRIPT(scr_stat_window_show);
QXL_DECLARE_SCRIPT(scr_stat_menu_close);
QXL_DECLARE_SCRIPT(scr_stats_copy_from_meta);
QXL_DECLARE_SCRIPT(scr_stats_set_for_car);
QXL_DECLARE_SCRIPT(scr_stats_controller_update_stats);
// These two Create handlers are plain functions that take only self and other; they receive no
// script arguments and hand back no result.
void qxl_Object_obj_ailment_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_stats_controller_Create_0(CInstance* self, CInstance* other);
QXL_DECLARE_SCRIPT(scr_skill_stat_adjust_cost);
QXL_DECLARE_SCRIPT(scr_skill_stat_adjust_cost_multipliers);
QXL_DECLARE_SCRIPT(scr_draw_ui_bottom);
QXL_DECLARE_SCRIPT(scr_rc_calc_money);
QXL_DECLARE_SCRIPT(scr_bottom_ui_tween_in);
QXL_DECLARE_SCRIPT(scr_bottom_ui_tween_in_fast);
QXL_DECLARE_SCRIPT(scr_bottom_ui_tween_out);
QXL_DECLARE_SCRIPT(scr_draw_ui_bottom_left);
QXL_DECLARE_SCRIPT(scr_draw_ui_bottom_right);
QXL_DECLARE_SCRIPT(scr_draw_energy_bars);
