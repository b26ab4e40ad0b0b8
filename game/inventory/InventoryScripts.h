// The inventory's scripts and events, callable from other game files and
// from tests (each is defined once, in its script file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Declares the inventory's item and glovebox scripts so that other files can call them directly. A
// script declared here is reached as qxl_Script_ plus its name, as in
// f.Call(qxl_Script_scr_item_get_id, {name}), so the compiler checks the link. The name must match
// the one given to QXL_SCRIPT where the body is written, so a rename has to change both places and
// the callers.
QXL_DECLARE_SCRIPT(scr_item_get_charges);
QXL_DECLARE_SCRIPT(scr_item_get_desc);
QXL_DECLARE_SCRIPT(scr_item_get_dev_name);
QXL_DECLARE_SCRIPT(scr_item_get_devname);
QXL_DECLARE_SCRIPT(scr_item_get_h);
QXL_DECLARE_SCRIPT(scr_item_get_name);
QXL_DECLARE_SCRIPT(scr_item_get_pattern);
QXL_DECLARE_SCRIPT(scr_item_get_price);
QXL_DECLARE_SCRIPT(scr_item_get_type);
QXL_DECLARE_SCRIPT(scr_item_get_upg_slot);
QXL_DECLARE_SCRIPT(scr_item_get_upgrade);
QXL_DECLARE_SCRIPT(scr_item_get_w);
QXL_DECLARE_SCRIPT(scr_item_get_id);
QXL_DECLARE_SCRIPT(scr_item_is_small);
QXL_DECLARE_SCRIPT(scr_item_got);
QXL_DECLARE_SCRIPT(scr_item_get_slot);
QXL_DECLARE_SCRIPT(scr_item_is_in_outside_space);
QXL_DECLARE_SCRIPT(scr_item_transform);
QXL_DECLARE_SCRIPT(scr_item_transform_all);
QXL_DECLARE_SCRIPT(scr_item_trunk_remove);
QXL_DECLARE_SCRIPT(scr_items_add_max_charges);
QXL_DECLARE_SCRIPT(scr_item_got_tag);
QXL_DECLARE_SCRIPT(scr_item_get_from_tag_string);
QXL_DECLARE_SCRIPT(scr_item_array_get_from_tag_string);
QXL_DECLARE_SCRIPT(scr_item_get_from_pool);
QXL_DECLARE_SCRIPT(scr_gb_add_item);
QXL_DECLARE_SCRIPT(scr_glovebox_free_item);
QXL_DECLARE_SCRIPT(scr_gb_open);
QXL_DECLARE_SCRIPT(scr_gb_close);
QXL_DECLARE_SCRIPT(scr_gb_gp_can_open);
QXL_DECLARE_SCRIPT(scr_get_crafty_pattern);
// Object events are plain functions that take the two instances directly. They have no argument
// list or result slot, unlike a script body, which reads f.Arg and answers through f.Return.
void qxl_Object_obj_item_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_inventory_Create_0(CInstance* self, CInstance* other);
