// The per-step machine of the car's motion on the road controller (self):
// the stop, the end-of-road slow-down and the start-up, always in that
// order within a step, and what follows a completed stop (inventory, the
// hitchhiker's greeting, the flat tyre, the pee break, the black-out) or a
// completed start-up (a banter or the police pull-over). Also the start-up.
// Invariant: a completed stop leaves stop_t 0, stopping_speed 1 and the
// ordinary stop_time, whatever the stop was; each phase runs only while its
// flag is set.
#include "game/car/CarKit.h"

// Moves the car between driving and standing by stepping counters kept on the road controller and
// turning each into two values, slow_down_factor and car_speed_x. The step script tests the three
// flags in turn and calls Stop, SlowDown or StartUp; each advances its own counter and finishes in
// the step where that counter reaches its time. All three write the same two fields, so the last
// phase to run in a step decides them. The reason for a stop waits in stop_mode until StopComplete
// acts on it.
QXL_DECLARE_SCRIPT(scr_tween_in_lin);
QXL_DECLARE_SCRIPT(scr_tween_in_exp);
QXL_DECLARE_SCRIPT(scr_car_window_close);

namespace car_motion {

using namespace car_kit;

// Arguments follow the usual tween order: elapsed t, start b, change c (not the end value) and
// duration d. Callers therefore pass end minus start; b 1, c -1 and d 60 give 0.5 at t 30.
double Lin(const CScriptFrame& f, double t, double b, double c, double d) {
  return Num(f.Call(qxl_Script_scr_tween_in_lin, {CValue(t), CValue(b), CValue(c), CValue(d)}));
}
double Exp(const CScriptFrame& f, double t, double b, double c, double d) {
  return Num(f.Call(qxl_Script_scr_tween_in_exp, {CValue(t), CValue(b), CValue(c), CValue(d)}));
}
bool IsHitchhiker(const CScriptFrame& f, const CValue& id, const char* name) {
  return Same(id, Call(f, ccl_scr_hh_get_id, {CValue(name)}));
}
CValue DialogueId(const CScriptFrame& f, const CValue& key) { return Call(f, ccl_scr_dialogue_get_id, {key}); }

// Starts from the hitchhiker's own hitch dialogue and lets the special cases replace it before
// anything is created. It relies on hh_id, which StopForHitchhiker sets when the stop begins.
void Greeting(const CScriptFrame& f, int car) {
  const CValue id = car_kit::Mine(f, cv_hh_id);
  const int32_t hh = int32_t(Num(id));
  CValue dialogue = DialogueId(f, ReadAt(f, "obj_hh_list", cv_hh_hitch_dialogue, hh));
  if (Flag(Counter(f, 35)) && IsHitchhiker(f, id, "suit")) {
    dialogue = DialogueId(f, CValue("hh_suit_hitch2"));
    Call(f, ccl_scr_steam_achievement_unlock, {CValue("ACH_HH_SUIT")});
  }
  if (Flag(Counter(f, 66)) && IsHitchhiker(f, id, "hiker")) dialogue = DialogueId(f, CValue("hh_hiker_hitch2"));
  // Kind 0 is the first row of the car table, "240"; the mechanic has a different dialogue for the
  // other kinds.
  if (car != 0 && IsHitchhiker(f, id, "mechanic")) dialogue = DialogueId(f, CValue("hh_mechanic_hitch_non_volvo"));
  if (Flag(ReadAt(f, "obj_hh_list", cv_hh_picked_up_this_run, hh)) && IsHitchhiker(f, id, "hippie_girl")) {
    dialogue = DialogueId(f, CValue("hh_hippie_girl_second_hitch"));
  }
  if (IsHitchhiker(f, id, "sleeper")) {
    const CValue up = Asset(f, "spr_hh_sleeper_get_up");
    // The frame index and frame count are replaced together with the sprite, since the old ones
    // belong to the hitching picture.
    f.Self(cv_hh_ii) = CValue(0);
    f.Self(cv_hh_sprite) = up;
    f.Self(cv_hh_iis) = CValue(SpriteN(f, up));
  }
  Call(f, ccl_scr_create_dialogue, {dialogue, CValue(kNoone), CValue(285)});
  f.Self(cv_hh_intro) = CValue(true);
}

void StopComplete(const CScriptFrame& f, int car, bool racing) {
  const CValue rc = Inst(f, "obj_road_controller");
  Call(f, ccl_scr_road_y_tween, {Read(f, "obj_road_controller", cv_road_y_dest)});
  // Undoes the hard values that a deer event puts into stopping_speed and stop_time. stop_t has to
  // return to 0 here because scr_car_stop does not reset it.
  f.Self(cv_stopping_speed) = CValue(1);
  f.Self(cv_stop_time) = car_kit::Mine(f, cv_stop_time_normal);
  f.Self(cv_stop_t) = CValue(0);
  f.Self(cv_road_mode) = CValue("stopped");
  f.Self(cv_stopping) = CValue(false);
  // The consequences come after the flags and road_mode are settled, so the scripts called from
  // here find the car already stopped.
  if (Is(f, cv_stop_mode, "inventory")) Call(f, ccl_scr_inventory_open);
  if (Is(f, cv_stop_mode, "hh")) Greeting(f, car);
  // This test looks at the running event, not at stop_mode. Exists comes first so that the enemy
  // id is read only when there is an event.
  if (Exists(f, "obj_road_event") &&
      Same(Read(f, "obj_road_event", cv_enemy_id), Call(f, ccl_scr_road_event_enemy_get_id, {CValue("flat_tire")}))) {
    // The front wheel's x is the car's base x, plus its current shift, plus the wheel offset from
    // the car table: 150, -20 and 122 for kind 0 put the tyre at 252.
    const double x = Num(Read(f, "obj_road_controller", cv_car_x)) +
                     Num(Read(f, "obj_road_controller", cv_car_speed_x)) + CarNum(f, cv_car_wheel_front_x, car);
    const CValue tyre = Call(f, ccl_scr_create_road_temp_object,
                             {Asset(f, "spr_re_flat_tire"), CValue(x), CValue(0), CValue(true), CValue(true)});
    QXL_WITH(w, f, rc) w.Self(cv_flat_tire) = tyre;
  }
  if (B(f, cv_pee_break_active)) {
    // Cleared as the break begins, so the next stop does not start another one by itself.
    f.Self(cv_pee_break_active) = CValue(false);
    f.Self(cv_pee_break_outside) = CValue(true);
    f.Self(cv_pee_kid_object) = Make(f, "obj_road_peeing_kid");
  }
  if (Is(f, cv_stop_mode, "black_out") && !racing) f.Self(cv_mode) = CValue("black_out");
  Call(f, ccl_scr_sound_pc_change_mode, {CValue("idle")});
}

void Stop(const CScriptFrame& f, int car, bool racing) {
  const double speed = R(f, cv_stopping_speed);
  // The counter grows by stopping_speed rather than by 1, so a speed of 2 covers a stop_time of 40
  // in 20 steps.
  f.Self(cv_stop_t) = CValue(R(f, cv_stop_t) + speed);
  const double t = R(f, cv_stop_t), time = R(f, cv_stop_time), start = R(f, cv_stop_car_speed_x);
  f.Self(cv_slow_down_factor) = CValue(Lin(f, t, 1, -1, time));
  // car_speed_x works as a shift added to car_x. It runs from the value saved by scr_car_stop to
  // dest_car_dist: from 30 to 10, half way is 30 + (10 - 30) * 0.5 = 20.
  f.Self(cv_car_speed_x) = CValue(Lin(f, t, start, R(f, cv_dest_car_dist) - start, time));
  // A stop is hard when its speed equals the hard speed. The camera then moves twice as far per
  // unit of speed and the screen shakes in each step: a hard speed of 2 shifts cam_x by 1 a step,
  // an ordinary speed of 1 by 0.25.
  const bool hard = speed == R(f, cv_stopping_speed_hard);
  f.Self(cv_cam_x) = CValue(R(f, cv_cam_x) - speed * (hard ? 0.5 : 0.25));
  if (hard) Call(f, ccl_scr_screen_shake_add, {CValue(1)});
  // Keeps cam_x between -limit and limit: with a limit of 10, -10.5 becomes -10.
  const double limit = R(f, cv_stop_cam_max);
  if (R(f, cv_cam_x) <= -limit) f.Self(cv_cam_x) = CValue(-limit);
  if (R(f, cv_cam_x) >= limit) f.Self(cv_cam_x) = CValue(limit);
  if (Is(f, cv_stop_mode, "hh")) f.Self(cv_hh_x) = CValue(R(f, cv_hh_x) + R(f, cv_road_part_speed));
  if (Ge(R(f, cv_stop_t), time)) StopComplete(f, car, racing);
}

// Unlike a stop, this ends at slow_down_factor_min rather than 0 and leaves road_mode alone. With
// a minimum of 0.2, half way gives 1 + (0.2 - 1) * 0.5 = 0.6.
void SlowDown(const CScriptFrame& f) {
  f.Self(cv_slow_down_t) = CValue(R(f, cv_slow_down_t) + 1);
  const double t = R(f, cv_slow_down_t), time = R(f, cv_slow_down_time), start = R(f, cv_slow_down_speed_x_start);
  f.Self(cv_slow_down_factor) = CValue(Lin(f, t, 1, R(f, cv_slow_down_factor_min) - 1, time));
  f.Self(cv_car_speed_x) = CValue(Lin(f, t, start, R(f, cv_dest_car_dist) - start, time));
  if (Ge(t, time)) {
    f.Self(cv_slow_down_t) = CValue(0);
    f.Self(cv_slowing_down) = CValue(false);
    f.Self(cv_stopped) = CValue(true);
  }
}

// A banter returns early, so one start-up never brings both a banter and a pull-over. When a
// banter is allowed and not forced, the pull-over is left with at most 0.5 * 0.7, or 35 percent.
void StartUpComplete(const CScriptFrame& f, bool racing, const CValue& dest) {
  Call(f, ccl_scr_dashboard_set_text, {CValue("tollmere...")});
  f.Self(cv_start_up_t) = CValue(0);
  f.Self(cv_starting_up) = CValue(false);
  f.Self(cv_road_mode) = CValue("driving");
  bool banter = Flag(Call(f, ccl_scr_percent_chance, {CValue(50)}));
  if (R(f, cv_banters_done_this_road) > R(f, cv_max_banters)) banter = false;
  // Counter 39 forces one banter past both the chance and the limit. It is cleared before the race
  // and destination test, so it is spent even when that test cancels the banter.
  if (Flag(Counter(f, 39))) {
    QXL_WITH(w, f, Obj(f, "obj_stats_controller")) w.Self(cv_counter)[39] = CValue(false);
    banter = true;
  }
  if (racing || Same(dest, ReadAt(f, "obj_map", cv_special_dest, 0))) banter = false;
  if (banter) {
    Call(f, ccl_scr_banter_deck_draw);
    f.Self(cv_banters_done_this_road) = CValue(R(f, cv_banters_done_this_road) + 1);
    return;
  }
  // The 70 percent draw stands last, so it is made only when the other conditions hold.
  if (Flag(Call(f, ccl_scr_hh_got_perk, {CValue("on_the_run")})) && !racing && !B(f, cv_on_the_run_this_road) &&
      !Same(dest, ReadAt(f, "obj_map", cv_special_dest, 5)) && Flag(Call(f, ccl_scr_percent_chance, {CValue(70)}))) {
    f.Self(cv_on_the_run_this_road) = CValue(true);
    Call(f, ccl_scr_create_passive_effect_flash_passive_skill,
         {Call(f, ccl_scr_passive_skill_get_id, {CValue("on_the_run")})});
    Call(f, ccl_scr_road_controller_start_road_event,
         {Call(f, ccl_scr_road_event_enemy_get_id, {CValue("police_pull_over")})});
  }
}

void StartUp(const CScriptFrame& f, bool racing, const CValue& dest) {
  f.Self(cv_stopped) = CValue(false);
  f.Self(cv_start_up_t) = CValue(R(f, cv_start_up_t) + 1);
  const double time = racing ? R(f, cv_start_up_time_race) : R(f, cv_start_up_time);
  // Starts from slow_down_factor_min, the value SlowDown ends on, so the factor continues without
  // a jump after a slow-down.
  const double t = R(f, cv_start_up_t), low = R(f, cv_slow_down_factor_min), rest = R(f, cv_dest_car_dist);
  // Racing changes the duration and the factor's curve; car_speed_x stays linear in both cases.
  f.Self(cv_slow_down_factor) = CValue(racing ? Exp(f, t, low, 1 - low, time) : Lin(f, t, low, 1 - low, time));
  f.Self(cv_car_speed_x) = CValue(Lin(f, t, rest, R(f, cv_start_up_speed_goal) - rest, time));
  if (Ge(t, time)) StartUpComplete(f, racing, dest);
}

}  // namespace car_motion

// Each flag is read when its turn comes, so a change made by an earlier phase already counts in
// the same step.
QXL_SCRIPT(scr_car_slowing_down_and_starting_up) {
  using namespace car_kit;
  const int car = CurrentCar();
  const bool racing = GFlag(cv_RACING);
  const CValue dest = ::Global(cv_MAP_DEST_ID).Get();
  if (B(f, cv_stopping)) car_motion::Stop(f, car, racing);
  if (B(f, cv_slowing_down)) car_motion::SlowDown(f);
  if (B(f, cv_starting_up)) car_motion::StartUp(f, racing, dest);
}
CAR_BIND(scr_car_slowing_down_and_starting_up)

QXL_SCRIPT(scr_car_start_up) {
  using namespace car_kit;
  Call(f, ccl_scr_sound_tire_condition_change, {Read(f, "obj_road_controller", cv_road_type)});
  f.Call(qxl_Script_scr_car_window_close);
  Call(f, ccl_scr_road_start);
  // Reverses the move to road_y_dest that StopComplete asked for.
  Call(f, ccl_scr_road_y_tween, {Read(f, "obj_road_controller", cv_road_y_road)});
  f.Self(cv_mode) = CValue("road");
  f.Self(cv_road_mode) = CValue("driving");
  f.Self(cv_starting_up) = CValue(true);
  // Restarting from 0 keeps an interrupted start-up from resuming part of the way through.
  f.Self(cv_start_up_t) = CValue(0);
  f.Self(cv_stopped) = CValue(false);
  f.Self(cv_stop_mode) = CValue("none");
  Call(f, ccl_scr_sound_pc_change_mode, {CValue("driving")});
}
CAR_BIND(scr_car_start_up)
