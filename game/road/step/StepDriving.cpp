// The driving sub-step: how far the car gets in this frame, whether anything
// on screen holds the drive, the car's position from the progress, the start
// of the slow-down before the end and the arrival, with the scheduled
// changes, the gas and stops and the road signs in between.
// Invariant: the position pieces run in every frame of mode "road", held or
// not; a road without length or time arrives at once, never with a NaN.
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

namespace {

// Objects whose instances hold the drive while they exist.
const char* const kHoldingObjects[] = {"obj_road_event",   "obj_road_event_post", "obj_event",     "obj_introspection",
                                       "obj_time_pass",    "obj_prompt",          "obj_black_out", "obj_side_stop_sign",
                                       "obj_prompt_empty", "obj_event_debug",     "obj_banter",    "obj_ending",
                                       "obj_vignette",     "obj_options"};
// Screens that are always there and hold the drive while `active`.
const char* const kHoldingScreens[] = {"obj_calendar", "obj_journal", "obj_music_menu"};

void SlowDownFactor(const CScriptFrame& f) {
  const double factor = R(f, rc_slow_down_factor, 1);
  if (B(f, rc_slow_driving)) {
    RC_SET(slow_down_factor, factor + (R(f, rc_slow_driving_goal) - factor) * 0.025);
  } else if (!B(f, rc_starting_up) && !B(f, rc_stopping) && !B(f, rc_slowing_down) && !B(f, rc_stopped) &&
             !Is(f, rc_road_mode, "stopped")) {
    RC_SET(slow_down_factor, factor + (1 - factor) * 0.025);
  }
}

void ProgressPerFrame(const CScriptFrame& f) {
  double inc = R(f, rc_road_t_inc_base) + R(f, rc_road_t_inc_extra);
  if (f.Call(rfn_keyboard_check, {CValue(32)}).Bool() && GFlag(rc_DEBUG_COMMANDS)) inc = 4;
  if (GFlag(rc_RACING)) inc += 1;
  inc = std::clamp(inc, R(f, rc_road_t_inc_min), std::max(R(f, rc_road_t_inc_min), R(f, rc_road_t_inc_max)));
  RC_SET(road_t_inc, inc);
  if (!B(f, rc_no_wheels)) return;
  inc = R(f, rc_road_t_inc_no_wheels);
  RC_SET(road_t_inc, inc);
  RC_SET(no_wheels_t, R(f, rc_no_wheels_t) + inc * R(f, rc_slow_down_factor, 1));
  if (!Ge(R(f, rc_no_wheels_t), R(f, rc_no_wheels_tick))) return;
  Call(f, rcall_scr_stat_change, {CValue("durability"), CValue(-1), CValue(), CValue()});
  RC_SET(no_wheels_t, 0);
  const CValue sound = Call(f, rcall_scr_get_random_asset_from_tag, {CValue("sfx_scraping_metal")});
  Call(f, rcall_scr_sfx_play, {sound, CValue(false), CValue()});
}

bool Held(const CScriptFrame& f) {
  for (const char* object : kHoldingObjects) {
    if (Exists(f, object)) return true;
  }
  for (const char* screen : kHoldingScreens) {
    if (Flag(Read(f, screen, rc_active))) return true;
  }
  if (B(f, rc_starting_up) || B(f, rc_stopping)) return true;
  if (Is(f, rc_road_mode, "road_event_wait")) return true;
  // Every pop-up window derives from the pop-up parent, so each one holds the drive.
  return Exists(f, "obj_popup_parent") || Exists(f, "obj_hh_stop_buttons");
}

void CarPosition(const CScriptFrame& f) {
  const double time = Positive(R(f, rc_road_time)), max = R(f, rc_car_pos_max, 100);
  // Without a road time the car stands at the end of the road.
  const double pos =
      time > 0 ? f.Call(qxl_Script_scr_tween_in_lin, {f.Self(rc_road_t), CValue(0), CValue(max), CValue(time)}).Real()
               : max;
  RC_SET(car_pos, pos);
  const double dec = max != 0 ? pos / max : 0;
  RC_SET(car_pos_dec, dec);
  RC_SET(car_pos_world, dec * Positive(R(f, rc_road_length)));
}

void SlowDownBeforeTheEnd(const CScriptFrame& f) {
  if (B(f, rc_slowing_down) || B(f, rc_stopped) || GFlag(rc_RACING)) return;
  if (!Ge(R(f, rc_road_t), R(f, rc_road_time) - R(f, rc_slow_down_time))) return;
  for (const char* stat : {"energy", "gas", "durability", "money"}) {
    Call(f, rcall_scr_road_log_stat_change, {CValue(stat), CValue()});
  }
  Call(f, rcall_scr_car_slow_down);
  Call(f, rcall_scr_trigger_dest_arriving);
}

void Arrival(const CScriptFrame& f) {
  if (!Ge(R(f, rc_road_t), R(f, rc_road_time))) return;
  RC_SET(mode, "destination");
  RC_SET(dest_mode, "intro");
  RC_SET(dest_intro_t, 0);
  RC_SET(car_pos, 0);
  const double max = R(f, rc_car_pos_max, 100);
  RC_SET(dest_pos, max != 0 ? R(f, rc_car_pos) / max * R(f, rc_next_dest_length) : 0);
  Copy(f, rc_old_dest_pos, rc_dest_pos);
  RC_SET(current_dest_option, 0);
  Call(f, rcall_scr_dashboard_set_text, {CValue("destination reached")});
  Call(f, rcall_scr_trigger_dest_arrive);
}

}  // namespace

void Driving(const Ctx& c) {
  const CScriptFrame& f = c.f;
  Call(f, rcall_scr_destroy_all_dest_dots);
  SlowDownFactor(f);
  ProgressPerFrame(f);
  if (!Held(f)) {
    RC_SET(road_t, R(f, rc_road_t) + R(f, rc_road_t_inc) * R(f, rc_slow_down_factor, 1));
    ChangesInAdvance(c);
  }
  CarPosition(f);
  ChangesAlongRoad(c);
  GasAndStops(c);
  Signs(c);
  SlowDownBeforeTheEnd(f);
  RoadEventWait(c);
  Arrival(f);
}

}  // namespace road_step
