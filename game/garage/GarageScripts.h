// The garage and upgrade scripts, callable from each other's files.
// Invariant: one declaration per script of game/garage/.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Declares the scripts that the garage, repair and upgrade code share, so that one source file can
// hand another's script to f.Call under its qxl_Script_ name, as the repair panel does with
// scr_repair_set_budget_texts; a declaration whose definition is absent is noticed at link time,
// not when this header is compiled.
QXL_DECLARE_SCRIPT(scr_blueprint_draw_upgrades);
QXL_DECLARE_SCRIPT(scr_garage_calc_repair_cost);
QXL_DECLARE_SCRIPT(scr_garage_close);
QXL_DECLARE_SCRIPT(scr_garage_open);
QXL_DECLARE_SCRIPT(scr_garage_unequip_upgrade);
QXL_DECLARE_SCRIPT(scr_repair_set_budget_texts);
QXL_DECLARE_SCRIPT(scr_upgrade_get_amount);
QXL_DECLARE_SCRIPT(scr_upgrade_get_car_sprite);
QXL_DECLARE_SCRIPT(scr_upgrade_get_desc);
QXL_DECLARE_SCRIPT(scr_upgrade_get_dev_name);
QXL_DECLARE_SCRIPT(scr_upgrade_get_id);
QXL_DECLARE_SCRIPT(scr_upgrade_get_item);
QXL_DECLARE_SCRIPT(scr_upgrade_get_item_sprite);
QXL_DECLARE_SCRIPT(scr_upgrade_get_name);
QXL_DECLARE_SCRIPT(scr_upgrade_get_pos);
QXL_DECLARE_SCRIPT(scr_upgrade_get_reqs);
QXL_DECLARE_SCRIPT(scr_upgrade_get_road);
QXL_DECLARE_SCRIPT(scr_upgrade_get_stat);
QXL_DECLARE_SCRIPT(scr_upgrade_get_text);
QXL_DECLARE_SCRIPT(scr_upgrade_get_tier);
QXL_DECLARE_SCRIPT(scr_upgrade_get_title);
QXL_DECLARE_SCRIPT(scr_upgrade_get_type);
QXL_DECLARE_SCRIPT(scr_upgrade_got);
QXL_DECLARE_SCRIPT(scr_upgrade_in_slot);
QXL_DECLARE_SCRIPT(scr_upgrade_install);
QXL_DECLARE_SCRIPT(scr_upgrade_slot_get_id);
QXL_DECLARE_SCRIPT(scr_upgrade_uninstall);
QXL_DECLARE_SCRIPT(scr_upgrade_unlock);
QXL_DECLARE_SCRIPT(scr_upgrades_disable_items);
QXL_DECLARE_SCRIPT(scr_upgrades_set_for_car);
// An event of the garage screen and not a script, so it is declared by hand. It takes the two
// instances directly instead of a script frame, and a caller has to supply both.
void qxl_Object_obj_garage_ui_Draw_73(CInstance* self, CInstance* other);
