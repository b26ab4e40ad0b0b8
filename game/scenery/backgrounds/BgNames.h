// The names the background scripts bind at load: built-ins, variables, the
// global names their scripts are bound to (bgbind_<name>) and the scripts of
// other parts they call by name (bgcall_<name>), declared once here so that
// files compiled in one batch never define a binding twice.
// Invariant: every background file takes its bindings from this header and
// from the shared headers it includes.
#pragma once

#include "game/stats/StatsNames.h"

// The global name a script of these files is bound to.
#define BG_BINDING(name) \
  inline CVariableBinding bgbind_##name { #name }
// Defines the binding and stores the script's function in it as a method. It refers to qxl_Script_
// plus the name, so the script has to be declared above it: BG_BIND_SCRIPT(scr_bg_get_id) puts
// qxl_Script_scr_bg_get_id under the global scr_bg_get_id. Use it once per name, or the binding is
// defined twice.
#define BG_BIND_SCRIPT(name) \
  BG_BINDING(name);          \
  QXL_GLOBAL_SCRIPT(name) { Global(bgbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }
// A script of another part, called through its global name.
#define BG_CALL(name) \
  inline CVariableBinding bgcall_##name { #name }

BG_CALL(scr_change_haze);
BG_CALL(scr_trigger_env_change);
BG_CALL(scr_introspection_deck_update);

// The object indices the scripts look up once per game (see BgKit.h).
QXL_VAR(__bg_obj_list);
// Unset or undefined means not looked up yet, so storing undefined here makes the next Road call
// search by name again.
QXL_VAR(__bg_obj_road);
QXL_VAR(__bg_obj_strip);

// A built-in named here is used as fn_ plus its name, as in fn_sprite_exists. Ones the background
// files use but this list lacks, such as draw_sprite, come in through the included headers.
QXL_BUILTIN(asset_has_tags);
QXL_BUILTIN(variable_instance_exists);
QXL_BUILTIN(colour_get_blue);
QXL_BUILTIN(colour_get_green);
QXL_BUILTIN(colour_get_red);
QXL_BUILTIN(draw_surface_part);
QXL_BUILTIN(draw_surface_part_ext);
QXL_BUILTIN(ds_list_add);
QXL_BUILTIN(ds_list_delete);
QXL_BUILTIN(ds_list_destroy);
QXL_BUILTIN(ds_list_shuffle);
QXL_BUILTIN(make_colour_rgb);
QXL_BUILTIN(ord);
QXL_BUILTIN(shader_enable_corner_id);
QXL_BUILTIN(shader_set_uniform_f_array);
QXL_BUILTIN(sprite_exists);
QXL_BUILTIN(sprite_get_name);
QXL_BUILTIN(sprite_get_uvs);
QXL_BUILTIN(sprite_set_offset);

// A variable is used as var_ plus its name, and the binding carries only the name: the object
// given to f.Self or f.Of decides whose value is meant. var_animate, for one, is read from a strip
// and written to its part in struct_bg_part.
QXL_VAR(add);
QXL_VAR(add_bgset);
QXL_VAR(add_from_tag);
QXL_VAR(animate);
QXL_VAR(bg);
QXL_VAR(bg_animate);
QXL_VAR(bg_base_h);
QXL_VAR(bg_biome);
QXL_VAR(bg_biome_type);
// The plural name holds how many entries of the singular one count for a background, and
// scr_bg_get_from_biome stops at it. bg_tags and bg_tag pair up the same way.
QXL_VAR(bg_biome_types);
QXL_VAR(bg_env);
QXL_VAR(bg_env_tag_string);
QXL_VAR(bg_envs);
QXL_VAR(bg_height);
QXL_VAR(bg_height_hill);
QXL_VAR(bg_height_hill_max);
QXL_VAR(bg_height_hill_min);
QXL_VAR(bg_height_hill_zero);
QXL_VAR(bg_height_rand_max);
QXL_VAR(bg_height_rand_min);
QXL_VAR(bg_height_randomize);
QXL_VAR(bg_id);
QXL_VAR(bg_layer);
QXL_VAR(bg_layer_hill_mode);
QXL_VAR(bg_layer_horizon_y);
QXL_VAR(bg_layer_parts);
QXL_VAR(bg_layer_range);
QXL_VAR(bg_layer_range_clouds);
QXL_VAR(bg_layer_speed);
QXL_VAR(bg_layer_structs);
QXL_VAR(bg_layer_surf);
QXL_VAR(bg_layer_type);
QXL_VAR(bg_layers);
QXL_VAR(bg_name);
QXL_VAR(bg_part_extra_sprite);
QXL_VAR(bg_part_extra_sprite_pos);
QXL_VAR(bg_part_extra_sprite_y);
QXL_VAR(bg_part_ii);
QXL_VAR(bg_part_sprite);
QXL_VAR(bg_part_teleport_structs);
QXL_VAR(bg_part_type);
QXL_VAR(bg_part_w);
QXL_VAR(bg_part_x);
QXL_VAR(bg_part_y);
QXL_VAR(bg_short_lived);
QXL_VAR(bg_space_chance);
QXL_VAR(bg_space_mode);
QXL_VAR(bg_space_sprite);
QXL_VAR(bg_spacing_max);
QXL_VAR(bg_spacing_min);
QXL_VAR(bg_sprite_begin);
QXL_VAR(bg_sprite_coast_begin);
QXL_VAR(bg_sprite_coast_end);
QXL_VAR(bg_sprite_end);
QXL_VAR(bg_sprite_iis);
QXL_VAR(bg_sprite_list);
QXL_VAR(bg_sprites);
QXL_VAR(bg_struct_building);
QXL_VAR(bg_struct_chance);
QXL_VAR(bg_struct_number);
QXL_VAR(bg_struct_spawn_mode);
QXL_VAR(bg_struct_sprite_list);
QXL_VAR(bg_struct_wind);
QXL_VAR(bg_struct_x_max);
QXL_VAR(bg_struct_x_min);
QXL_VAR(bg_struct_y_max);
QXL_VAR(bg_struct_y_min);
QXL_VAR(bg_structs);
QXL_VAR(bg_tag);
QXL_VAR(bg_tags);
QXL_VAR(bglayer);
// The number of backgrounds, and the bound of LastNamed's scan over bg_name; a background's id is
// its index there.
QXL_VAR(bgs);
QXL_VAR(bgset);
// Indexed by set, then layer. A value of -1 means no fixed background, and scr_bg_get_from_bgset
// then asks the environment in bgset_layer_env at the same indices.
QXL_VAR(bgset_bg);
QXL_VAR(bgset_env);
QXL_VAR(bgset_env_id);
QXL_VAR(bgset_layer_env);
QXL_VAR(bgset_specific);
QXL_VAR(bgsets);
QXL_VAR(birth);
QXL_VAR(building);
QXL_VAR(cam_x);
QXL_VAR(cam_y);
QXL_VAR(change_offset);
QXL_VAR(change_offset_from_sprite);
QXL_VAR(clear);
QXL_VAR(cool_cam_x);
QXL_VAR(count);
QXL_VAR(delete_struct);
QXL_VAR(dest_bgset);
QXL_VAR(dest_coast);
QXL_VAR(dest_pos);
QXL_VAR(dir);
QXL_VAR(distort_tex);
QXL_VAR(dynamic_sprites);
QXL_VAR(edge_w);
QXL_VAR(empty);
QXL_VAR(env);
QXL_VAR(env_change_bg_id);
QXL_VAR(env_change_car_pos);
QXL_VAR(env_change_env);
QXL_VAR(env_change_ignore);
QXL_VAR(env_change_layer);
QXL_VAR(env_changes);
// Indexed by the id scr_bg_get_env_id gives; the struct's get method takes a layer and answers
// with the background for it.
QXL_VAR(env_struct);
QXL_VAR(envs);
QXL_VAR(get);
QXL_VAR(get_bgset);
QXL_VAR(get_from_rarity);
QXL_VAR(is_night);
QXL_VAR(kill);
QXL_VAR(layer_z);
QXL_VAR(left_x);
QXL_VAR(mountain_trail_y_extra);
QXL_VAR(move);
QXL_VAR(move_speed);
QXL_VAR(parallax_multiplier);
QXL_VAR(parked_car_sprite_list);
QXL_VAR(part);
QXL_VAR(part_list);
QXL_VAR(parts);
QXL_VAR(readme);
QXL_VAR(remove);
QXL_VAR(remove_left);
QXL_VAR(removed);
QXL_VAR(resurrect);
QXL_VAR(right_x);
QXL_VAR(road_y);
QXL_VAR(road_y_start);
QXL_VAR(rural_type);
QXL_VAR(set_x);
QXL_VAR(shader);
QXL_VAR(short_lived);
QXL_VAR(short_lived_p);
QXL_VAR(short_lived_parts);
QXL_VAR(sidewalk_active);
QXL_VAR(sort);
QXL_VAR(sprite_rarity);
QXL_VAR(strip);
QXL_VAR(struct);
QXL_VAR(swapped);
QXL_VAR(teleport);
// The u_ names are for shader uniform handles. struct_bg_sprite_draw reads u_wind_x, u_wind,
// u_uv_sides and u_extra_z from the road controller, so that object must have them set before a
// standing sprite is drawn.
QXL_VAR(u_blend_mode);
QXL_VAR(u_brt_sat_con);
QXL_VAR(u_col_mix);
QXL_VAR(u_distort_strength);
QXL_VAR(u_distort_tex);
QXL_VAR(u_extra_z);
QXL_VAR(u_pattern_size);
QXL_VAR(u_show_result);
QXL_VAR(u_uv_sides);
QXL_VAR(u_water_col);
QXL_VAR(u_water_glitter_col);
QXL_VAR(u_water_shift_RGB);
QXL_VAR(u_wind);
QXL_VAR(u_wind_x);
QXL_VAR(water_1);
QXL_VAR(water_2);
QXL_VAR(water_3);
QXL_VAR(water_glitter_col);
QXL_VAR(water_layer);
QXL_VAR(water_layers);
QXL_VAR(water_left);
QXL_VAR(water_left_move);
QXL_VAR(water_rain_col);
QXL_VAR(water_rain_glitter_col);
QXL_VAR(water_right);
QXL_VAR(water_right_move);
QXL_VAR(water_shift_B);
QXL_VAR(water_shift_G);
QXL_VAR(water_shift_R);
QXL_VAR(water_shore_base);
QXL_VAR(water_shore_extra);
QXL_VAR(water_sprite_distort);
QXL_VAR(water_surf);
QXL_VAR(wind);
QXL_VAR(ws_brightness);
QXL_VAR(ws_col_mix_0);
QXL_VAR(ws_col_mix_1);
QXL_VAR(ws_contrast);
QXL_VAR(ws_pattern_h);
QXL_VAR(ws_pattern_w);
QXL_VAR(ws_pattern_w_rain);
QXL_VAR(ws_saturation);
QXL_VAR(ws_strength_x);
QXL_VAR(ws_strength_y);
QXL_VAR(ws_water_col_b);
QXL_VAR(ws_water_col_g);
QXL_VAR(ws_water_col_r);
QXL_VAR(x);
QXL_VAR(xmod);
QXL_VAR(y);
