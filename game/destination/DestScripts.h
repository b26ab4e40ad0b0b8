// The destination scripts and the destination list's event, callable from
// other game files and from tests (each is defined once, in its script file),
// and the few helpers the two folders share.
// Invariant: the helpers keep no state beyond the per-game object cache.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_dest_option_base_values);
QXL_DECLARE_SCRIPT(scr_destination_option_get_id);
QXL_DECLARE_SCRIPT(scr_destination_option_type_get_id);
QXL_DECLARE_SCRIPT(scr_destination_option_get_name);
QXL_DECLARE_SCRIPT(scr_destination_option_get_dev_name);
QXL_DECLARE_SCRIPT(scr_destination_option_get_sprite);
QXL_DECLARE_SCRIPT(scr_destination_option_get_type);
QXL_DECLARE_SCRIPT(scr_destination_option_get_cost);
QXL_DECLARE_SCRIPT(struct_dest_sprite_list);
QXL_DECLARE_SCRIPT(struct_dest_sprite_list_add);
QXL_DECLARE_SCRIPT(struct_dest_sprite_list_remove);
QXL_DECLARE_SCRIPT(struct_dest_sprite_list_get);
QXL_DECLARE_SCRIPT(struct_dest_sprite_list_change_offset);
QXL_DECLARE_SCRIPT(struct_dest_sprite_list_add_from_tag);
QXL_DECLARE_SCRIPT(scr_dest_get_bg_group);
QXL_DECLARE_SCRIPT(scr_destination_set_env_and_type);
QXL_DECLARE_SCRIPT(scr_destination_generate_name);
QXL_DECLARE_SCRIPT(scr_destination_get_from_type);
QXL_DECLARE_SCRIPT(scr_destination_get_env_from_type);
QXL_DECLARE_SCRIPT(scr_dest_get_id);
QXL_DECLARE_SCRIPT(scr_dest_get_devname);
QXL_DECLARE_SCRIPT(scr_destination_get_options);
QXL_DECLARE_SCRIPT(scr_dest_get_options_arr);
QXL_DECLARE_SCRIPT(scr_dest_get_icons_arr);
QXL_DECLARE_SCRIPT(scr_dest_option_get_world_x);
QXL_DECLARE_SCRIPT(scr_destination_create_option_asset);
void qxl_Object_obj_destination_list_Create_0(CInstance* self, CInstance* other);

// The destination list object's index (reads go to its first instance).
CValue Dest_List(const CScriptFrame& f);
// A debug line.
void Dest_Say(const CScriptFrame& f, const std::string& text);
