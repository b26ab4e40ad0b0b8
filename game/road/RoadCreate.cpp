// obj_road_controller's Create: the driving and destination scene's whole
// state. The steps run in a fixed order because later values are computed
// from earlier ones (the car's y from the road's, the hitchhiker's from the
// road's) and because the random start values must come out of one
// repeatable sequence. The scene always leaves the Create at a destination.
// Invariant: after the Create `mode` is "destination" (or "road"), the three
// global flags are set, and every field another event reads exists.
#include "game/road/RoadSetup.h"

namespace road_create {

using namespace road_kit;

// Starts the per-road counters at zero and marks the object slots with kNoone, so later code can
// tell that nothing has been created for them yet.
void SceneFields(const CScriptFrame& f) {
  RC_SET(banters_done_this_road, 0);
  RC_SET(max_banters, 2);
  RC_SET(world_sounds, 0);
  // An empty array to match the count of 0 above; the two have to grow together.
  f.Self(rc_world_sound) = f.Call(rfn_array_create, {CValue(0)});
  RC_SET(world_tent, kNoone);
  RC_SET(flat_tire, kNoone);
  // Written through the object lookup, unlike the other fields here, which go to the event's own
  // instance.
  f.Of(Obj(f, "obj_road_controller"), rc_almost_there_triggered) = CValue(false);
}

// Sets the car at rest, with speed, acceleration and rpm all 0, and puts the limits and chances
// beside the values they govern.
void SpeedsAndDrains(const CScriptFrame& f) {
  RC_SET(road_part_speed, 0);
  RC_SET(prev_road_part_speed, 0);
  RC_SET(road_part_speed_acceleration, 0);
  RC_SET(old_road_part_speed, 0);
  RC_SET(road_part_speed_est_max, 10);
  RC_SET(road_part_range, 1440);
  RC_SET(pixels_per_second, 600);
  RC_SET(acceleration, 0);
  RC_SET(rpm, 0);
  // While this is false, scr_road_buffs_update does not rebuild the list of active buffs.
  RC_SET(initialized, false);
  RC_SET(hostel_cost, 15);
  RC_SET(prompt_mode, "none");
  RC_SET(prompt, kNoone);
  RC_SET(stop_mode, "none");
  RC_SET(skip_road_events, false);
  RC_SET(mountain_trail_y_extra_max, 64);
  RC_SET(mountain_trail_y_extra, 0);
  RC_SET(mountain_4_t, 0);
  RC_SET(mountain_4_tick_min, 200);
  RC_SET(mountain_4_tick_extra, 120);
  // irandom includes its upper bound, so the first tick lies between 200 and 320. The two numbers
  // repeat mountain_4_tick_min and mountain_4_tick_extra above and must be changed along with
  // them. This draw also uses up one value of the random sequence, so moving it changes the draws
  // that follow.
  f.Self(rc_mountain_4_tick) = CValue(200) + f.Call(rfn_irandom, {CValue(120)});
  RC_SET(mountain_4_kill, true);
  RC_SET(rp_extra_sprite_chance, 100);
  RC_SET(road_extra_sprite, -1);
  RC_SET(sidewalk_active, false);
  RC_SET(sidewalk_h, 8);
  // The multiplier is a factor of road durations: a zero or negative one counts as 1.
  RC_SET(gas_drain, 0.0034722222222222225 / SpeedMultiplier());
  RC_SET(energy_drain_t, 0);
  RC_SET(road_gas_cost, 0);
  RC_SET(road_gas_drained, 0);
  // A placeholder until the end of the Create, where whatever is not "road" becomes "destination".
  RC_SET(mode, "none");
}

void RoadProgress(const CScriptFrame& f) {
  const double roomSpeed = Num(Game_BuiltinVariable(f, "room_speed"), 60);
  RC_SET(road_id, 0);
  // Two minutes' worth of steps: 7200 at a room speed of 60.
  RC_SET(road_time, roomSpeed * 60 * 2);
  RC_SET(road_t, 0);
  RC_SET(road_t_inc, 1);
  // scr_road_get_time_string divides by this base, so 1 leaves the shown time unchanged; a base of
  // 2 would halve it.
  RC_SET(road_t_inc_base, 1);
  RC_SET(road_t_inc_extra, 0);
  RC_SET(road_t_inc_min, 0.15);
  RC_SET(road_t_inc_max, 3);
  RC_SET(road_t_inc_convict, 0.5);
  RC_SET(road_t_inc_convict_2, 0.25);
  RC_SET(road_t_inc_sport, 0.4);
  RC_SET(road_t_inc_good_driver, 0.1);
  RC_SET(road_t_inc_no_wheels, 0.05);
  RC_SET(road_level, 1);
  RC_SET(road_level_inc, 0.34);
  RC_SET(no_wheels, false);
  RC_SET(no_wheels_t, 0);
  RC_SET(no_wheels_tick, 2);
  RC_SET(drag_no_wheel_t, 0);
  RC_SET(drag_no_wheel_time, 12);
  RC_SET(road_started_drunk, false);
  RC_SET(road_start_triggered, false);
  RC_SET(on_the_run_this_road, false);
  RC_SET(road_done_industry, false);
  // The upgrade checks of scr_road_calc_gas_cost compare this text exactly, so a new type name
  // needs a matching test there.
  RC_SET(road_type, "country");
  RC_SET(road_env, "country");
  RC_SET(weather, "clear");
}

void PeeBreaks(const CScriptFrame& f) {
  RC_SET(do_pee_breaks, false);
  RC_SET(pee_break_active, false);
  RC_SET(pee_break_t, 0);
  RC_SET(pee_break_time_base, 200);
  // The working time starts as a copy of the base, so the base must be set first and stays intact
  // when the working value changes.
  Copy(f, rc_pee_break_time, rc_pee_break_time_base);
  RC_SET(pee_break_chance, 20);
  RC_SET(pee_breaks_max, 1);
  RC_SET(pee_breaks_this_road, 0);
  RC_SET(pee_break_outside, false);
  RC_SET(pee_kid_object, kNoone);
}

// Must run before CarSize and Hitchhiker, which both derive a y position from road_y.
void TrafficAndRoadHeight(const CScriptFrame& f) {
  RC_SET(collision_car, kNoone);
  RC_SET(controlled_cars, 0);
  RC_SET(clear_controlled_car_timer_active, false);
  RC_SET(ccc_t, 0);
  RC_SET(ccc_time, 240);
  RC_SET(road_y_dest, 188);
  RC_SET(road_y_introspection, 216);
  RC_SET(road_y_road, 196);
  RC_SET(road_y_start, 196);
  // The road starts at the destination height, 188, because the scene opens at a destination
  // rather than at the driving height of 196.
  Copy(f, rc_road_y, rc_road_y_dest);
  RC_SET(road_y_tweening, false);
  RC_SET(road_y_tween_t, 0);
  RC_SET(road_y_tween_time_default, 120);
  Copy(f, rc_road_y_tween_time, rc_road_y_tween_time_default);
  // Goal and start are both 196, so the idle tween has no distance to cover; the height in use is
  // still the 188 copied above.
  Copy(f, rc_road_y_tween_goal, rc_road_y_start);
  Copy(f, rc_road_y_tween_start, rc_road_y_start);
}

// Loads the driver's sprites and takes frame counts and heights from the sprites themselves, so
// replacing one with another of a different length needs no change here.
void Driver(const CScriptFrame& f) {
  RC_SET(introspections_this_road, 0);
  RC_SET(max_introspections, 2);
  RC_SET(last_event_type, "introspection");
  RC_SET(car_pos, 0);
  RC_SET(car_pos_world, 0);
  RC_SET(car_pos_max, 100);
  f.Self(rc_car_sprite) = Asset(f, "spr_road_car_marker");
  RC_SET(player_car_draw, true);
  RC_SET(car_draw_driver, true);
  f.Self(rc_driver_idle_normal_sprite) = Asset(f, "spr_driver_idle");
  f.Self(rc_driver_idle_dest_sprite) = Asset(f, "spr_driver_idle_dest");
  f.Self(rc_driver_idle_sleepy_sprite) = Asset(f, "spr_driver_idle_sleepy");
  Copy(f, rc_driver_idle_sprite, rc_driver_idle_normal_sprite);
  f.Self(rc_driver_sleeping_sprite) = Asset(f, "spr_driver_sleeping");
  f.Self(rc_driver_wake_sprite) = Asset(f, "spr_driver_wake");
  // Has to come before the frame count below, which is read from driver_sprite and not from the
  // idle sprite.
  Copy(f, rc_driver_sprite, rc_driver_idle_normal_sprite);
  RC_SET(driver_ii, 0);
  RC_SET(driver_is, 0.15);
  RC_SET(driver_iis, SpriteN(f, f.Self(rc_driver_sprite).Get()));
  RC_SET(driver_sprite_loops_max, -1);
  RC_SET(driver_sprite_loops, 0);
  RC_SET(driver_outside_draw, false);
  f.Self(rc_driver_outside_idle_sprite) = Asset(f, "spr_driver_outside_idle");
  // Height and frame count both come from this one handle, which keeps them describing the same
  // sprite.
  const CValue outside = f.Self(rc_driver_outside_idle_sprite).Get();
  RC_SET(driver_outside_h, SpriteH(f, outside));
  RC_SET(driver_outside_ii, 0);
  RC_SET(driver_outside_is, 0.15);
  RC_SET(driver_outside_iis, SpriteN(f, outside));
  RC_SET(front_window_mode, "normal");
  RC_SET(front_window_down, 0);
  RC_SET(front_window_tween, false);
  RC_SET(front_window_t, 0);
  RC_SET(front_window_time, 30);
  RC_SET(front_window_start, 0);
  RC_SET(front_window_goal, 1);
  // The distance from start to goal, 1 - 0; it has to be kept in step when either end changes.
  RC_SET(front_window_change, 1);
}

// Measures the current car and places it. Needs road_y from TrafficAndRoadHeight, and car_w and
// car_h must be stored before the positions that use them.
void CarSize(const CScriptFrame& f) {
  const CValue car = ::Global(rc_CURRENT_CAR).Get();
  RC_SET(car_w, Num(Call(f, rcall_scr_car_get_width, {car})));
  RC_SET(car_h, Num(Call(f, rcall_scr_car_get_height, {car})));
  // Centres the car on x 240, the middle of a 480 wide view: a car 120 wide starts at 180.
  RC_SET(car_center_x, 240 - R(f, rc_car_w) * 0.5);
  Copy(f, rc_car_x, rc_car_center_x);
  // The y is the car's top edge, so subtracting the height rests its bottom on the road: with the
  // road at 188, a car 50 high starts at 138.
  RC_SET(car_y, R(f, rc_road_y) - R(f, rc_car_h));
}

// Puts the car and camera at rest at zero offset, with the tweens off and their limits stored.
void CarMotionAndCamera(const CScriptFrame& f) {
  RC_SET(car_speed_x, 0);
  RC_SET(stop_car_speed_x, 0);
  RC_SET(stopping_speed, 1);
  RC_SET(stopping_speed_hard, 4);
  RC_SET(cam_x, 0);
  RC_SET(cam_y, 0);
  RC_SET(old_cam_x, 0);
  RC_SET(cam_x_left, 160);
  RC_SET(cam_x_right, -160);
  // Sits 48 further than the normal right position: -160 - 48 = -208. It is computed once, so
  // changing cam_x_right later does not move it.
  RC_SET(cam_x_right_hh, R(f, rc_cam_x_right) - 48);
  RC_SET(car_cam_tween, false);
  RC_SET(car_cam_tween_t, 0);
  RC_SET(car_cam_tween_time, 20);
  RC_SET(car_cam_tween_start, 0);
  RC_SET(car_cam_tween_goal, 0);
  RC_SET(car_cam_locked, false);
  RC_SET(cool_cam_x, 0);
  RC_SET(cool_cam_y, 0);
  RC_SET(cool_cam_max_x, 4);
  RC_SET(cool_cam_max_y, 1);
  RC_SET(stop_cam_max, 100);
  RC_SET(car_wheel_angle, 0);
  RC_SET(car_wheel_angle_inc, 1);
  RC_SET(car_angle, 0);
  RC_SET(car_angle_goal, 0);
  RC_SET(car_angle_max, 2.5);
  RC_SET(car_bump, 0);
  RC_SET(do_car_bump, true);
  RC_SET(tire_in_tire_holder, false);
  RC_SET(race_number_draw, false);
  RC_SET(roof_rack_filled, false);
  RC_SET(road_event_mode, "stop");
  RC_SET(road_event_delay_time_base, 60);
  Copy(f, rc_road_event_delay_time, rc_road_event_delay_time_base);
  RC_SET(road_event_delay_t, 0);
  RC_SET(upcoming_road_event_id, 0);
}

// The car begins at a standstill, so stopped is true while stopping, slowing_down and starting_up
// are all false and their timers stand at 0.
void StoppingAndSideStops(const CScriptFrame& f) {
  RC_SET(stopped, true);
  RC_SET(stopping, false);
  RC_SET(stop_t, 0);
  RC_SET(stop_time_normal, 120);
  RC_SET(stop_time_hard, 400);
  // Begins with the normal duration of 120 steps rather than the hard one of 400.
  Copy(f, rc_stop_time, rc_stop_time_normal);
  RC_SET(slowing_down, false);
  RC_SET(slow_down_time, 60);
  RC_SET(slow_down_t, 0);
  RC_SET(slow_driving, false);
  RC_SET(slow_driving_goal, 0.5);
  RC_SET(slow_down_factor, 1);
  RC_SET(slow_down_factor_min, 0.25);
  RC_SET(starting_up, false);
  RC_SET(start_up_t, 0);
  RC_SET(start_up_time, 240);
  RC_SET(start_up_time_race, 20);
  RC_SET(start_up_speed_goal, 0);
  RC_SET(slow_down_to_nothing, false);
  RC_SET(start_up_from_nothing, false);
  road_setup::SideStopSign(f);
  RC_SET(side_stop_options, 1);
  // One entry holding 0, matching the count of 1 set above; the count and the array length must
  // agree.
  f.Self(rc_side_stop_option) = f.Call(rfn_array_create, {CValue(1), CValue(0)});
  RC_SET(side_stop_exists, false);
  RC_SET(side_stop_slow_down_time, 60);
  RC_SET(side_stop_slow_down_t, 0);
  RC_SET(side_stop_slow_down_start, 0);
  RC_SET(side_stop_slow_down_speed, 0);
}

// Prepares the hitchhiker as absent and inactive, but already loads a sprite and portrait so that
// the sizes and frame counts below have real values.
void Hitchhiker(const CScriptFrame& f) {
  RC_SET(hide_dest_hhs, true);
  RC_SET(hh_exists, false);
  RC_SET(hh_id, 0);
  RC_SET(hh_mode, "none");
  RC_SET(hh_active, false);
  RC_SET(hh_active_t, 0);
  RC_SET(hh_intro, false);
  RC_SET(hh_intro_t, 0);
  RC_SET(hh_close_buttons, kNoone);
  RC_SET(picked_up_hh, false);
  RC_SET(hh_x_start, 480);
  RC_SET(hh_x_goal, 304);
  // Starts at x 480, the right edge of a 480 wide view, with the goal at 304 inside it.
  Copy(f, rc_hh_x, rc_hh_x_start);
  // Placed 64 above the road height in force at this point: 188 - 64 = 124. A later change of
  // road_y does not move it by itself.
  RC_SET(hh_y, R(f, rc_road_y) - 64);
  // Passes hh_id from the field, so the id has to be set before this call.
  f.Self(rc_hh_sprite) = Call(f, rcall_scr_hh_get_sprite, {f.Self(rc_hh_id), CValue("idle"), CValue()});
  RC_SET(hh_ii, 0);
  RC_SET(hh_is, 0.15);
  RC_SET(hh_iis, SpriteN(f, f.Self(rc_hh_sprite).Get()));
  RC_SET(kicked_hhs_this_stop, 0);
  RC_SET(hh_floating_portrait, false);
  RC_SET(hhfp_hovered, false);
  f.Self(rc_hhfp_sprite) = Call(f, rcall_scr_hh_get_portrait, {CValue(0)});
  const CValue portrait = f.Self(rc_hhfp_sprite).Get();
  RC_SET(hhfp_w, SpriteW(f, portrait));
  RC_SET(hhfp_h, SpriteH(f, portrait));
  // Centres the portrait on x 360: a width of 40 gives 340. The width must therefore be stored
  // first.
  RC_SET(hhfp_x, 360 - R(f, rc_hhfp_w) * 0.5);
  RC_SET(hhfp_y, 80);
}

// The destination: from the save while a run is loading, otherwise fresh,
// with the car at the first option (at 0 when the destination has none).
void Destination(const CScriptFrame& f) {
  // Copied before either load script runs, so both start with the current destination id in place.
  f.Self(rc_dest_id) = ::Global(rc_DEST_ID).Get();
  RC_SET(dest_pos, 0);
  RC_SET(last_dest_pos, 0);
  if (GFlag(rc_IS_LOADING)) {
    Call(f, rcall_scr_load_destination);
  } else {
    Call(f, rcall_scr_destination_load_next);
    // The option arrays are read after scr_destination_load_next has run; reading them earlier
    // would not give the new destination's first option. The bar position and the world position
    // are separate values and are both needed.
    RC_SET(car_pos, AtNum(f, rc_next_dest_option_bar_x, 0));
    RC_SET(car_pos_world, AtNum(f, rc_next_dest_option_x, 0));
  }
  RC_SET(hh_building_found, false);
  RC_SET(created_hh_extra_space, false);
  // Runs after both branches, once the destination has been settled.
  Call(f, rcall_scr_destination_set_prev);
}

void WorldSoundsAndLights(const CScriptFrame& f) {
  RC_SET(world_sound_full_dist, 100);
  RC_SET(world_sound_dist, 600);
  RC_SET(street_light_t, 0);
  RC_SET(spawn_road_street_lights, false);
  RC_SET(street_light_dist, 400);
}

}  // namespace road_create

QXL_EVENT(obj_road_controller, Create, 0) {
  using namespace road_create;
  // A lower depth draws in front in GameMaker, so -3 puts the controller over instances at depth
  // 0.
  Game_SetDepth(f, -3);                                                // 1
  SceneFields(f);                                                      // 2
  SpeedsAndDrains(f);                                                  // 3
  RoadProgress(f);                                                     // 4
  road_setup::ThunderHeatRainbow(f);                                   // 5
  PeeBreaks(f);                                                        //
  road_setup::BannerAndGasHighlight(f);                                // 6
  TrafficAndRoadHeight(f);                                             //
  Driver(f);                                                           // 7
  // Needs the road height set two steps earlier; Hitchhiker depends on it as well.
  CarSize(f);                                                          // 8
  CarMotionAndCamera(f);                                               // 9
  road_setup::PanelsAndMeters(f);                                      // 10
  StoppingAndSideStops(f);                                             // 11
  Hitchhiker(f);                                                       // 12
  road_setup::SkyAndWater(f);                                          // 13
  Destination(f);                                                      // 14-16
  road_setup::BackgroundLayers(f);                                     // 17
  road_kit::Call(f, rcall_scr_road_load);                              //
  // Checked after scr_road_load, so a mode of "road" set by then is kept. Any other value,
  // including the initial "none", is replaced.
  if (!road_kit::Is(f, rc_mode, "road")) RC_SET(mode, "destination");  // 18
  ::Global(rc_LOAD_DEST_FROM_SAVE) = CValue(false);                    // 19
  ::Global(rc_FIRST_DEST_LOADED) = CValue(true);
  // Reads no field from the earlier steps, just the cm_ fields it has set itself.
  road_setup::CarMenu(f);          // 20
  road_setup::RenderResources(f);  // 21 (the street lights and world sounds among them)
  WorldSoundsAndLights(f);
  road_setup::HoverTexts(f);  // 22
}
