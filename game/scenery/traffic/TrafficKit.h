// The names the traffic scripts bind at load (fields tr_, built-ins trfn_,
// scripts of other parts called by their global names trcall_) and the few
// helpers they share: the kind table and the two controllers by name.
// Invariant: every traffic file takes its bindings from here, under its own
// prefix, so no binding meets another part's in a unity batch.
#pragma once

#include <cstring>

#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

#define TR_VAR(name) \
  inline CVariableBinding tr_##name { #name }
#define TR_FN(name) \
  inline CFunctionBinding trfn_##name { #name }
#define TR_CALL(name) \
  inline CVariableBinding trcall_##name { #name }
// The global name a traffic script is bound to.
#define TR_BIND_SCRIPT(name)                    \
  inline CVariableBinding trbind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(trbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

TR_FN(array_create);
TR_FN(asset_get_index);
TR_FN(audio_emitter_bus);
TR_FN(audio_emitter_create);
TR_FN(audio_emitter_falloff);
TR_FN(audio_emitter_free);
TR_FN(audio_emitter_position);
TR_FN(audio_emitter_velocity);
TR_FN(audio_play_sound_on);
TR_FN(audio_sound_pitch);
TR_FN(audio_stop_sound);
TR_FN(choose);
TR_FN(draw_rectangle);
TR_FN(draw_set_alpha);
TR_FN(draw_set_colour);
TR_FN(draw_sprite_ext);
TR_FN(ds_list_add);
TR_FN(ds_list_create);
TR_FN(ds_list_delete);
TR_FN(ds_list_destroy);
TR_FN(ds_list_find_value);
TR_FN(ds_list_shuffle);
TR_FN(ds_list_size);
TR_FN(gpu_set_blendmode);
TR_FN(gpu_set_blendmode_ext);
TR_FN(instance_exists);
TR_FN(irandom);
TR_FN(random);
TR_FN(shader_reset);
TR_FN(shader_set);
TR_FN(sprite_get_height);
TR_FN(sprite_get_name);
TR_FN(sprite_get_number);
TR_FN(sprite_get_width);
TR_FN(sprite_get_xoffset);
TR_FN(sprite_get_yoffset);
TR_FN(variable_instance_get);
TR_FN(instance_find);

TR_CALL(scr_sound_get_bus_id);
TR_CALL(scr_is_night);

// The kind table (obj_traffic_list).
TR_VAR(car_types);
TR_VAR(car_type);
TR_VAR(car_rarity_env);
TR_VAR(car_bg_sprite);
TR_VAR(car_sprite_list);
TR_VAR(car_wheel_sprite);
TR_VAR(car_wheel_sprites);
TR_VAR(car_window_sprite);
TR_VAR(car_window_sprites);
TR_VAR(car_driver_sprite);
TR_VAR(car_driver_sprites);
TR_VAR(car_light_x);
TR_VAR(car_light_y);
TR_VAR(car_back_light_x);
TR_VAR(car_back_light_y);
TR_VAR(car_wheel_front_x);
TR_VAR(car_wheel_front_y);
TR_VAR(car_wheel_back_x);
TR_VAR(car_wheel_back_y);
TR_VAR(car_overall_yoff);
TR_VAR(car_size);
TR_VAR(car_sound);
TR_VAR(extra_sprite_inner);
TR_VAR(extra_sprite_inner_chance);
TR_VAR(extra_sprites_inner);
TR_VAR(extra_sprite_outer);
TR_VAR(extra_sprite_outer_chance);
TR_VAR(extra_sprites_outer);
TR_VAR(car_wheel_extra_st_x);
TR_VAR(car_wheel_extra_st_y);
TR_VAR(semitruck_lorry_list_normal);
TR_VAR(semitruck_lorry_list_flipped);
TR_VAR(police_siren_ii);
TR_VAR(police_siren_is);
TR_VAR(police_siren_iis);
TR_VAR(police_siren_light_ii);
TR_VAR(police_siren_light_is);
TR_VAR(police_siren_light_iis);
// struct_sprite_list's methods.
TR_VAR(add);
TR_VAR(add_from_tag);
TR_VAR(change_offset_from_sprite);
TR_VAR(get);
TR_VAR(get_from_rarity);

// The car.
TR_VAR(car_id);
TR_VAR(road_y_offset);
TR_VAR(bg_layer);
TR_VAR(before_car);
TR_VAR(x);
TR_VAR(y);
TR_VAR(prev_x);
TR_VAR(draw_driver);
TR_VAR(rpm);
TR_VAR(sprite);
TR_VAR(offset_x);
TR_VAR(offset_y);
TR_VAR(ii);
TR_VAR(bg_sprite);
TR_VAR(wheel_sprite);
TR_VAR(window_sprite);
TR_VAR(driver_sprite);
TR_VAR(wheel_front_x);
TR_VAR(wheel_front_y);
TR_VAR(wheel_back_x);
TR_VAR(wheel_back_y);
TR_VAR(wheel_angle);
TR_VAR(car_angle);
TR_VAR(car_angle_goal);
TR_VAR(car_angle_max);
TR_VAR(car_bump);
TR_VAR(car_w);
TR_VAR(car_h);
TR_VAR(speed_t);
TR_VAR(speed_freq);
TR_VAR(speed_amp);
TR_VAR(car_base_speed);
TR_VAR(static_speed);
TR_VAR(on_screen);
TR_VAR(destroy_mode);
TR_VAR(dir);
TR_VAR(car_speed);
TR_VAR(prev_car_speed);
TR_VAR(move_manually);
TR_VAR(left_behind);
TR_VAR(audio_emitter);
TR_VAR(passing_sound);
TR_VAR(car_acceleration);
TR_VAR(base_speed);
TR_VAR(destroy);
TR_VAR(update);
TR_VAR(draw);

// The lane.
TR_VAR(extra_speed);
TR_VAR(max_cars);
TR_VAR(list);
TR_VAR(delete_all_cars);
TR_VAR(destroy_dist);
TR_VAR(spawn_t);
TR_VAR(spawn_freq);
TR_VAR(spawn_tick);
TR_VAR(change_spawn_freq);
TR_VAR(add_car);
TR_VAR(clear);

// The controller and what it reads.
TR_VAR(meeting_cars);
TR_VAR(pause_all_cars);
TR_VAR(reacted_to_road_start);
TR_VAR(reacted_to_road_end);
TR_VAR(reacted_to_city_enter);
TR_VAR(reacted_to_city_exit);
TR_VAR(behind_cars);
TR_VAR(speeding_cars);
TR_VAR(bg_cars_a);
TR_VAR(bg_cars_b);
TR_VAR(pause_traffic);
TR_VAR(audio_bus);
TR_VAR(road_y);
TR_VAR(cam_x);
TR_VAR(cam_y);
TR_VAR(cool_cam_x);
TR_VAR(road_part_speed);
TR_VAR(bg_layer_speed);
TR_VAR(bg_layer_type);
TR_VAR(road_env);
TR_VAR(mode);
TR_VAR(MENU_COL);
// The scripted cars.
TR_VAR(controlled_cars);
TR_VAR(controlled_car);
TR_VAR(controlled_car_identifier);

QXL_DECLARE_SCRIPT(struct_traffic_car);
QXL_DECLARE_SCRIPT(struct_traffic_line);
QXL_DECLARE_SCRIPT(struct_sprite_list);
QXL_DECLARE_SCRIPT(scr_traffic_car_get_from_env);
QXL_DECLARE_SCRIPT(scr_traffic_get_car_id);
QXL_DECLARE_SCRIPT(scr_traffic_env_get_id);
QXL_DECLARE_SCRIPT(scr_traffic_list_set_default_values);
QXL_DECLARE_SCRIPT(scr_traffic_pause);
QXL_DECLARE_SCRIPT(scr_road_controller_add_c_car);
QXL_DECLARE_SCRIPT(scr_road_controller_clear_cars);

namespace traffic_kit {

// The interface kit's shader and the premultiplied blend factors (one,
// inverse source alpha) that the lanes and the car's glows draw with.
constexpr int kGuiShader = 53, kBlendOne = 2, kBlendInvSrcAlpha = 6;
constexpr double kWhite = 16777215, kBlack = 0;

inline bool IsText(const CValue& v, const char* text) {
  return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0;
}
inline CValue List(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_traffic_list"); }
inline CValue Road(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_road_controller"); }
inline CValue Controller(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_traffic_controller"); }
// A field of the kind table at one kind; a caller reading several fields
// looks the table up once and passes it.
inline CValue Kind(const CScriptFrame& f, const CValue& list, const CVariableBinding& field, int32_t kind) {
  return f.Of(list, field)[kind].Get();
}
inline CValue Kind(const CScriptFrame& f, const CVariableBinding& field, int32_t kind) {
  return Kind(f, List(f), field, kind);
}
// A variable of the road controller, undefined while it has none (the road
// controller of a destination scene may not have laid out its layers yet).
inline CValue RoadSoft(const CScriptFrame& f, const char* name) {
  if (!Game_InstanceExists(f, "obj_road_controller")) return CValue();
  const CValue road = f.Call(trfn_instance_find, {Road(f), CValue(0)});
  return f.Call(trfn_variable_instance_get, {road, name});
}
inline double RoadNum(const CScriptFrame& f, const CVariableBinding& field) { return f.Of(Road(f), field).Real(); }
// A method of a struct, called with the struct as self.
inline CValue Call(const CScriptFrame& f, const CValue& record, const CVariableBinding& method, CArgs args = {}) {
  return f.CallMethod(f.Of(record, method), args);
}
inline double Irandom(const CScriptFrame& f, double n) { return f.Call(trfn_irandom, {CValue(n)}).Real(); }
inline CValue Asset(const CScriptFrame& f, const char* name) { return f.Call(trfn_asset_get_index, {name}); }
inline CValue ArgOr(const CScriptFrame& f, int32_t i, const CValue& fallback) {
  return f.Arg(i).IsUndefined() ? fallback : f.Arg(i);
}

}  // namespace traffic_kit
