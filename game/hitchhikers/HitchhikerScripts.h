// The scripts of this folder, for direct calls from its own files and tests.
// Invariant: each is defined once in this folder and bound to its global name.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Makes the hitchhiker scripts callable straight from C++, as handles of the form qxl_Script_ plus
// the script name that are passed to f.Call. The level-up and meeting code uses them this way to
// read names, perks and portraits, while a script reached through Game_CallByName needs no
// declaration from here. A name declared here has to match its definition exactly, since the
// handle is built from it.
QXL_DECLARE_SCRIPT(scr_create_hh_exp_delay);
// Arguments are x, y, slot and experience gained; an undefined gain counts as 0, and a slot
// without a rider draws nothing.
QXL_DECLARE_SCRIPT(scr_draw_hh_exp_gain);
QXL_DECLARE_SCRIPT(scr_hh_add);
QXL_DECLARE_SCRIPT(scr_hh_add_perk);
QXL_DECLARE_SCRIPT(scr_hh_add_slot);
QXL_DECLARE_SCRIPT(scr_hh_bride_change_portraits);
// Arguments are hitchhiker, social slot and person; returns the new window. A slot outside the
// seat range still opens it, with no perk marked unlocked.
QXL_DECLARE_SCRIPT(scr_hh_create_level_up_window);
// Marks all talks whose dialogue equals the argument, so two records sharing a dialogue are both
// opened.
QXL_DECLARE_SCRIPT(scr_hh_enable_talk);
QXL_DECLARE_SCRIPT(scr_hh_gain_exp);
QXL_DECLARE_SCRIPT(scr_hh_gain_skill);
QXL_DECLARE_SCRIPT(scr_hh_get_age);
QXL_DECLARE_SCRIPT(scr_hh_get_button_sprite);
QXL_DECLARE_SCRIPT(scr_hh_get_car_sprite);
QXL_DECLARE_SCRIPT(scr_hh_get_desc);
QXL_DECLARE_SCRIPT(scr_hh_get_dev_name);
QXL_DECLARE_SCRIPT(scr_hh_get_exp);
QXL_DECLARE_SCRIPT(scr_hh_get_id);
QXL_DECLARE_SCRIPT(scr_hh_get_impression);
QXL_DECLARE_SCRIPT(scr_hh_get_level);
QXL_DECLARE_SCRIPT(scr_hh_get_max_exp);
QXL_DECLARE_SCRIPT(scr_hh_get_menu_portrait);
QXL_DECLARE_SCRIPT(scr_hh_get_n_perk);
QXL_DECLARE_SCRIPT(scr_hh_get_name);
// Returns a table index, or -1 when no record qualifies, so test the result before indexing with
// it.
QXL_DECLARE_SCRIPT(scr_hh_get_new);
QXL_DECLARE_SCRIPT(scr_hh_get_occupation);
QXL_DECLARE_SCRIPT(scr_hh_get_perk);
QXL_DECLARE_SCRIPT(scr_hh_get_perk_dialogue);
QXL_DECLARE_SCRIPT(scr_hh_get_perk_name);
QXL_DECLARE_SCRIPT(scr_hh_get_perk_type);
QXL_DECLARE_SCRIPT(scr_hh_get_person_id);
QXL_DECLARE_SCRIPT(scr_hh_get_pick_up_quest);
QXL_DECLARE_SCRIPT(scr_hh_get_portrait);
QXL_DECLARE_SCRIPT(scr_hh_get_sex);
QXL_DECLARE_SCRIPT(scr_hh_get_skill);
QXL_DECLARE_SCRIPT(scr_hh_get_sleep_sprite);
QXL_DECLARE_SCRIPT(scr_hh_get_slot);
QXL_DECLARE_SCRIPT(scr_hh_get_sprite);
QXL_DECLARE_SCRIPT(scr_hh_get_trait);
QXL_DECLARE_SCRIPT(scr_hh_got);
QXL_DECLARE_SCRIPT(scr_hh_got_perk);
QXL_DECLARE_SCRIPT(scr_hh_kick);
QXL_DECLARE_SCRIPT(scr_hh_list_reset_pickedup_status);
// Clears both the done and the available flag of the talks, so talks opened by scr_hh_enable_talk
// have to be opened again.
QXL_DECLARE_SCRIPT(scr_hh_list_reset_talks);
QXL_DECLARE_SCRIPT(scr_hh_n_perk_get_desc);
QXL_DECLARE_SCRIPT(scr_hh_n_perk_get_dev_name);
QXL_DECLARE_SCRIPT(scr_hh_n_perk_get_id);
QXL_DECLARE_SCRIPT(scr_hh_n_perk_get_name);
QXL_DECLARE_SCRIPT(scr_hh_perk_do_messy);
QXL_DECLARE_SCRIPT(scr_hh_perk_get_desc);
QXL_DECLARE_SCRIPT(scr_hh_perk_get_id);
QXL_DECLARE_SCRIPT(scr_hh_perk_get_id_from_devname);
QXL_DECLARE_SCRIPT(scr_hh_perk_get_name);
QXL_DECLARE_SCRIPT(scr_hh_perk_get_name_from_id);
QXL_DECLARE_SCRIPT(scr_hh_preview);
QXL_DECLARE_SCRIPT(scr_hh_slot_get_seat);
QXL_DECLARE_SCRIPT(scr_hh_slot_inventory_update);
QXL_DECLARE_SCRIPT(scr_hh_swap_slots);
QXL_DECLARE_SCRIPT(scr_hh_trigger_cigarette_share);
QXL_DECLARE_SCRIPT(scr_hh_trigger_gambler_end);
QXL_DECLARE_SCRIPT(scr_hh_trigger_gambler_start);
QXL_DECLARE_SCRIPT(scr_hh_trigger_street_musician);
QXL_DECLARE_SCRIPT(scr_hhs_in_car_update);
