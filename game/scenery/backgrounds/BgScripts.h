// The background scripts and constructors, callable from other game files
// and from tests (each is defined once, in its script file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(struct_sprite_list);
QXL_DECLARE_SCRIPT(struct_sprite_list_add);
QXL_DECLARE_SCRIPT(struct_env);
QXL_DECLARE_SCRIPT(struct_bg_part);
QXL_DECLARE_SCRIPT(struct_bg_part_move);
QXL_DECLARE_SCRIPT(struct_bg_sprite);
QXL_DECLARE_SCRIPT(struct_bg_sprite_move);
QXL_DECLARE_SCRIPT(struct_bg_sprites);
QXL_DECLARE_SCRIPT(struct_leaf);
QXL_DECLARE_SCRIPT(scr_bgset_get_id);
QXL_DECLARE_SCRIPT(scr_bgset_get_env);
QXL_DECLARE_SCRIPT(scr_bg_get_id);
QXL_DECLARE_SCRIPT(scr_bg_got_tag);
QXL_DECLARE_SCRIPT(scr_bg_is_sidewalk);
QXL_DECLARE_SCRIPT(scr_bg_is_water);
QXL_DECLARE_SCRIPT(scr_bg_get_env_id);
QXL_DECLARE_SCRIPT(scr_bg_get_from_bgset);
QXL_DECLARE_SCRIPT(scr_env_get_from_bgset);
QXL_DECLARE_SCRIPT(scr_bg_get_from_biome);
QXL_DECLARE_SCRIPT(scr_bg_find_closest_part);
QXL_DECLARE_SCRIPT(scr_bg_strip_create);
QXL_DECLARE_SCRIPT(scr_bg_strip_add_part);
QXL_DECLARE_SCRIPT(scr_bg_strip_part_add_structs);
QXL_DECLARE_SCRIPT(scr_bg_strip_remove_left);
QXL_DECLARE_SCRIPT(scr_bg_strip_destroy_all);
QXL_DECLARE_SCRIPT(scr_bg_strip_exists);
QXL_DECLARE_SCRIPT(scr_bg_strips_kill);
QXL_DECLARE_SCRIPT(scr_move_bg_strips);
QXL_DECLARE_SCRIPT(scr_clean_bg_strip);
QXL_DECLARE_SCRIPT(scr_bg_strips_set_from_bgset);
QXL_DECLARE_SCRIPT(scr_bg_strips_set_from_dest);
QXL_DECLARE_SCRIPT(scr_bg_strips_set_for_env);
QXL_DECLARE_SCRIPT(scr_bg_set_env);
QXL_DECLARE_SCRIPT(scr_bg_set_setup_layers);
QXL_DECLARE_SCRIPT(scr_bg_queue_env);
QXL_DECLARE_SCRIPT(scr_bg_queue_bgset);
QXL_DECLARE_SCRIPT(scr_bg_queue_specific);
QXL_DECLARE_SCRIPT(scr_bg_get_rural_bg);
QXL_DECLARE_SCRIPT(scr_bg_calc_parallax_y);
QXL_DECLARE_SCRIPT(scr_bg_draw_water_surfs);
QXL_DECLARE_SCRIPT(scr_bg_layer_part_update);
QXL_DECLARE_SCRIPT(scr_bg_railing_change);
QXL_DECLARE_SCRIPT(scr_bg_railing_start);
QXL_DECLARE_SCRIPT(scr_bg_railing_end);
QXL_DECLARE_SCRIPT(scr_bg_railing_end_forest_fence);
QXL_DECLARE_SCRIPT(scr_bg_sidewalk_start);
QXL_DECLARE_SCRIPT(scr_bg_sidewalk_set);
QXL_DECLARE_SCRIPT(scr_bg_sidewalk_stop);

// Reads bgs.tmr into the list object's arrays and builds the environments
// and sets, as obj_bg_list's Create does (the reader's fuzz target calls it).
void BgTable_Read(const CScriptFrame& f, ZqrObjectBase* list);
