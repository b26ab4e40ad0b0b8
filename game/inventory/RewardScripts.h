// The scripts and events that give, use and count items, draw the glovebox
// and its lid, the inventory's screen and its upgrade view, callable from
// other game files and from tests (each is defined once, in its own file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_item_award);
QXL_DECLARE_SCRIPT(scr_give_reward);
QXL_DECLARE_SCRIPT(scr_item_consume);
QXL_DECLARE_SCRIPT(scr_item_discard);
QXL_DECLARE_SCRIPT(scr_item_event_use);
QXL_DECLARE_SCRIPT(scr_break_glasses);
QXL_DECLARE_SCRIPT(scr_draw_glovebox);
QXL_DECLARE_SCRIPT(scr_draw_glovebox_items);
QXL_DECLARE_SCRIPT(scr_draw_glovebox_items_only_pattern);
void qxl_Object_obj_glovebox_lid_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_glovebox_lid_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_glovebox_lid_Step_2(CInstance* self, CInstance* other);
void qxl_Object_obj_glovebox_lid_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_inventory_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_inventory_Step_2(CInstance* self, CInstance* other);
void qxl_Object_obj_inventory_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_inventory_upgrade_screen_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_inventory_upgrade_screen_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_inventory_upgrade_screen_Draw_73(CInstance* self, CInstance* other);
