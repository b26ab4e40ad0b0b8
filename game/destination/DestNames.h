// The names the destination scripts and the destination list bind at load:
// variables (dn_<name>), built-ins (dnf_<name>) and the global names their
// scripts are bound to, declared once here under their own prefixes so that
// files compiled in one batch never define a binding twice and no other
// folder's binding of the same name is met.
// Invariant: every file of game/destination and game/destination_table takes
// its bindings from this header.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

#define DEST_VAR(name) \
  inline CVariableBinding dn_##name { #name }
#define DEST_BUILTIN(name) \
  inline CFunctionBinding dnf_##name { #name }

// ---- the option table and its base options ---------------------------------------
DEST_VAR(base_options);
DEST_VAR(base_option);
DEST_VAR(options);
DEST_VAR(option);
DEST_VAR(option_type);
DEST_VAR(option_text);
DEST_VAR(option_sprite);
DEST_VAR(option_sprites);
DEST_VAR(option_interact_x);
DEST_VAR(option_ss_icon);
DEST_VAR(option_light_sprite);
DEST_VAR(option_desc);
DEST_VAR(option_title);
DEST_VAR(option_hh_pos);
DEST_VAR(option_city_reflection);
DEST_VAR(option_shop_tags);
DEST_VAR(option_shop_type);
DEST_VAR(option_enter_sound);
DEST_VAR(option_pre_extra_x);
DEST_VAR(option_post_extra_x);
DEST_VAR(option_front_sprite);
DEST_VAR(option_allow_hh);
DEST_VAR(option_extra);
DEST_VAR(option_rain_sprite);
DEST_VAR(option_world_sound);
DEST_VAR(option_introspection);
DEST_VAR(option_goal_quest);
DEST_VAR(option_quest);
DEST_VAR(option_dialogue_dev_name);
DEST_VAR(option_very_front_sprite);
DEST_VAR(option_night_sprite);
DEST_VAR(option_shop_item_pool);

// ---- map icons ---------------------------------------------------------------------
DEST_VAR(icons);
DEST_VAR(icon);
DEST_VAR(icon_small);
DEST_VAR(icon_option);
DEST_VAR(icon_option_title);
DEST_VAR(icon_desc);
DEST_VAR(icon_title);
DEST_VAR(icon_show_on_map);

// ---- destination kinds and roadside stops --------------------------------------------
DEST_VAR(destinations);
DEST_VAR(dest_name);
DEST_VAR(dest_type);
DEST_VAR(dest_options);
DEST_VAR(dest_option);
DEST_VAR(side_stops);
DEST_VAR(side_stop);
DEST_VAR(side_stop_name);
DEST_VAR(side_stop_options);
DEST_VAR(side_stop_option);
DEST_VAR(dest_option_spacing);

// ---- background building groups and their sprite lists -------------------------------
DEST_VAR(bg_groups);
DEST_VAR(bg_environment);
DEST_VAR(bg_group_sprite_list);
DEST_VAR(count);
DEST_VAR(sprite);
DEST_VAR(removed);
DEST_VAR(add);
DEST_VAR(remove);
DEST_VAR(get);
DEST_VAR(change_offset);
DEST_VAR(add_from_tag);

// ---- map places, the road controller and the bgs table, as read here ----------------
DEST_VAR(dest_x);
DEST_VAR(dest_y);
DEST_VAR(dest_env);
DEST_VAR(dest_bgset);
DEST_VAR(dest_coast);
DEST_VAR(dest_id);
DEST_VAR(special_dest);
DEST_VAR(added_work_dest);
DEST_VAR(cam_x);
DEST_VAR(dest_pos);
DEST_VAR(next_dest_option_x);
DEST_VAR(next_dest_option_x_extra);
DEST_VAR(env_struct);
DEST_VAR(get_bgset);

// The object index of the destination list, looked up once per game.
DEST_VAR(__dest_obj_list);

// ---- global names of the scripts ----------------------------------------------------
DEST_VAR(scr_dest_option_base_values);
DEST_VAR(scr_destination_option_get_id);
DEST_VAR(scr_destination_option_type_get_id);
DEST_VAR(scr_destination_option_get_name);
DEST_VAR(scr_destination_option_get_dev_name);
DEST_VAR(scr_destination_option_get_sprite);
DEST_VAR(scr_destination_option_get_type);
DEST_VAR(scr_destination_option_get_cost);
DEST_VAR(struct_dest_sprite_list);
DEST_VAR(scr_dest_get_bg_group);
DEST_VAR(scr_destination_set_env_and_type);
DEST_VAR(scr_destination_generate_name);
DEST_VAR(scr_destination_get_from_type);
DEST_VAR(scr_destination_get_env_from_type);
DEST_VAR(scr_dest_get_id);
DEST_VAR(scr_dest_get_devname);
DEST_VAR(scr_destination_get_options);
DEST_VAR(scr_dest_get_options_arr);
DEST_VAR(scr_dest_get_icons_arr);
DEST_VAR(scr_dest_option_get_world_x);

// ---- built-ins -------------------------------------------------------------------------
DEST_BUILTIN(irandom);
DEST_BUILTIN(choose);
DEST_BUILTIN(array_create);
DEST_BUILTIN(asset_get_index);
DEST_BUILTIN(tag_get_assets);
DEST_BUILTIN(show_debug_message);
DEST_BUILTIN(instance_create_depth);
DEST_BUILTIN(instance_destroy);
DEST_BUILTIN(instance_exists);
DEST_BUILTIN(position_meeting);
DEST_BUILTIN(place_meeting);
DEST_BUILTIN(distance_to_object);
DEST_BUILTIN(variable_instance_set);
DEST_BUILTIN(variable_instance_get);

#undef DEST_VAR
#undef DEST_BUILTIN
