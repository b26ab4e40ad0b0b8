// The rally at the race track: three rivals as scripted traffic cars that
// stand at the start line, take off with the player, fall back as the race's
// road events pass and roll into their places at the finish; roadside crowds
// with runs of camera flashes, and crowd yelps while the race is on.
// Invariant: the controller draws nothing itself (rivals are traffic cars,
// crowds and flashes road objects); `race_mode` only moves along
// idle -> countdown -> racing -> finished (or losing), and every check of it
// in a step reads the value an earlier part of the same step left.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"

namespace race_controller {

using namespace road_scripts;

// A name's index here is the rival's index throughout: it sets the car's 8 pixel stagger and, in
// Rival, the events at which that car drops back, so reordering the names changes which car falls
// behind first.
constexpr const char* kRivalKinds[3] = {"rally_saab", "rally_240", "rally_corolla"};
// Create copies these to race_event in this order. The count 6 is written again there, as
// race_events and as the loop's bound, and Rival and Racing compare race_event_current with plain
// numbers up to 5, so a new or moved event touches all of those places.
constexpr const char* kRaceEvents[6] = {"race_slow_start", "race_catching_up",   "race_hard_turn",
                                        "muddy_road",      "race_getting_ahead", "race_final_stretch"};
constexpr const char* kRaceTrack = "gravel_heartbeat";

double Irandom(const CScriptFrame& f, double n) { return Num(f.Call(rsfn_irandom, {CValue(n)})); }
CValue RoadCtl(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
bool IsInstance(const CScriptFrame& f, const CValue& v) {
  return Num(v, -1) >= 0 && f.Call(rfn_instance_exists, {v}).Bool();
}
// A one-shot effect in front of the car.
void Effect(const CScriptFrame& f, const char* sprite, double x) {
  Call(f, rscall_scr_create_road_temp_object, {Asset(f, sprite), CValue(x), CValue(0), CValue(true), CValue(false)});
}

// The rival's x by mode; in "idle" and "countdown" the car is put there.
void Rival(const CScriptFrame& f, int32_t i) {
  // race_car_wob gates only the clock, so a halted clock still gives a fixed offset. With a clock
  // of 100, a frequency of 0.005 and an amplitude of 40, the car stands sin(0.5) * 40, about 19
  // pixels, to the right of its slot.
  if (B(f, rs_race_car_wob)) f.Self(rs_rc_wob_t)[i] = CValue(AtNum(f, rs_rc_wob_t, i) + 1);
  const double wob = std::sin(AtNum(f, rs_rc_wob_t, i) * AtNum(f, rs_rc_wob_freq, i)) * AtNum(f, rs_rc_wob_amp, i);
  f.Self(rs_rc_wob_x)[i] = CValue(wob);
  const CValue car = At(f, rs_rc_struct, i);
  // A rival without a struct is skipped here, before it can advance the finish timer that the
  // rivals share.
  if (car.Obj() == nullptr) return;
  const int32_t goal = int32_t(R(f, rs_race_goal_index));
  // The start line's road position is turned into a view position around x 240. With the option at
  // 2000, an extra of 8 and dest_pos at 1900, the slots are 348, 340 and 332 before the wobble.
  const double g = Num(ReadAt(f, "obj_road_controller", rs_next_dest_option_x, goal)) + R(f, rs_race_goal_extra_x) -
                   ReadNum(f, "obj_road_controller", rs_dest_pos) + 240 - 8 * i + wob;
  double target = 0;
  if (Is(f, rs_race_mode, "idle") || Is(f, rs_race_mode, "countdown")) {
    target = g;
    f.Of(car, rs_x) = CValue(g);
  } else if (Is(f, rs_race_mode, "finished")) {
    const double start = AtNum(f, rs_rc_struct_finish_x_start, i);
    // The place depends on where scr_race_complete caught the car, so the order at the finish is
    // kept: with g at 348, a car caught at 200 goes to 748 and one caught at 150 to 698.
    target = g + start + 200;
    if (B(f, rs_finish_car_place_tween)) {
      // One timer serves every rival and each call raises it, so with three cars it gains 3 a step
      // and its 300 last about 100 steps. The car that reaches the end is put on its target, and
      // the others follow through the branch below.
      Set(f, rs_finish_car_place_t, CValue(R(f, rs_finish_car_place_t) + 1));
      const double time = R(f, rs_finish_car_place_time);
      f.Of(car, rs_x) = f.Call(qxl_Script_scr_tween_in_out_sin, {CValue(R(f, rs_finish_car_place_t)), CValue(start),
                                                                 CValue(target - start), CValue(time)});
      if (R(f, rs_finish_car_place_t) >= time) {
        Set(f, rs_finish_car_place_tween, CValue(false));
        f.Of(car, rs_x) = CValue(target);
      }
    } else {
      f.Of(car, rs_x) = CValue(target);
    }
  } else {
    // Shared by "racing" and "losing". As the event number rises the cars drop back at different
    // moments: the first by 64 from event 2 and 128 from event 4, the second by 176 and the third
    // by 128 from event 5. With race_others_x at 100 and no wobble, event 5 gives targets of 212,
    // 156 and 196.
    const double e = R(f, rs_race_event_current);
    double back = 0;
    if (i == 0) back = (e > 1 ? 64 : 0) + (e > 3 ? 64 : 0);
    if (i == 1) back = (e > 4 ? 128 : 0) + (e >= 5 ? 48 : 0);
    if (i == 2) back = e >= 5 ? 128 : 0;
    target = R(f, rs_race_others_x) + 240 - 8 * i + wob - back;
  }
  const double x = Num(f.Of(car, rs_x).Get());
  // While racing this is the only thing that moves the car: it covers a hundredth of the gap each
  // step, so a sudden drop of 64 starts as 0.64 pixels and is never seen as a jump. In the waiting
  // modes the car is already on its target and this adds nothing.
  f.Of(car, rs_x) = CValue(x + (target - x) * 0.01);
}

// Runs once a step from the moment scr_race_take_off sets take_off. For 40 steps it raises the
// rev's pitch from 1 to 1.25 and steps the wheel spin through its frames; the last of them swaps
// sounds, starts the music and opens the race.
void TakeOff(const CScriptFrame& f) {
  Set(f, rs_take_off_t, CValue(R(f, rs_take_off_t) + 1));
  const double t = R(f, rs_take_off_t), time = R(f, rs_take_off_time);
  const CValue pitch = f.Call(qxl_Script_scr_tween_in_out_sin,
                              {CValue(t), CValue(1), CValue(R(f, rs_rev_pitch_goal) - 1), CValue(time)});
  f.Call(rsfn_audio_sound_pitch, {f.Self(rs_rev_sound).Get(), pitch});
  const CValue frame =
      f.Call(qxl_Script_scr_tween_in_lin, {CValue(t), CValue(0), f.Self(rs_spinoff_iis).Get(), CValue(time)});
  const CValue back = f.Self(rs_player_b_spinoff).Get(), front = f.Self(rs_player_f_spinoff).Get();
  if (IsInstance(f, back)) {
    // The position is kept at every step because the closing effects need it even if the spin
    // object is gone by then.
    Set(f, rs_spinoff_b_x, f.Of(back, rs_draw_x).Get());
    f.Of(back, rs_ii) = frame;
  }
  if (IsInstance(f, front)) {
    Set(f, rs_spinoff_f_x, f.Of(front, rs_draw_x).Get());
    f.Of(front, rs_ii) = frame;
  }
  if (t < time) return;
  f.Call(rsfn_audio_stop_sound, {f.Self(rs_rev_sound).Get()});
  Effect(f, "spr_race_wheel_spin_end", R(f, rs_spinoff_b_x));
  Effect(f, "spr_race_wheel_spin_end", R(f, rs_spinoff_f_x));
  Set(f, rs_race_car_loop, Call(f, rscall_scr_sfx_play, {Asset(f, "snd_race_engine_loop"), CValue(true)}));
  Set(f, rs_race_music,
      f.Call(rsfn_audio_play_sound_on, {Field(f, "obj_sound_controller", rs_music_emitter),
                                        f.Self(rs_race_music_asset).Get(), CValue(true), CValue(1)}));
  // Leaving "countdown" is what stops further calls of TakeOff, as take_off itself stays true.
  // Step tests for "racing" right after this, so the first racing frame falls in the same step.
  Set(f, rs_race_mode, CValue("racing"));
  Set(f, rs_race_car_wob, CValue(true));
  ::Global(rs_RACING) = CValue(true);
  if (Exists(f, "obj_map")) {
    const CValue map = Obj(f, "obj_map");
    // The current place also becomes the selected destination. MAP_DEST_ID takes its index on the
    // map, while DEST_ID and the road controller take the id stored at that index; without a map
    // none of them changes.
    f.Of(map, rs_dest_selected) = Field(f, "obj_map", rs_dest_current);
    const CValue c = Field(f, "obj_map", rs_dest_current);
    const CValue d = ReadAt(f, "obj_map", rs_dest_id, int32_t(Num(c, -1)));
    Write(f, "obj_road_controller", rs_dest_id, d);
    ::Global(rs_DEST_ID) = d;
    ::Global(rs_MAP_DEST_ID) = c;
  }
  // The start-up script runs with the road controller as self, not this one, and comes last so
  // that it finds the race mode, RACING and the destination already set.
  QXL_WITH(rc, f, RoadCtl(f)) WithCall(rc, rscall_scr_car_start_up);
}

// Builds one stretch of crowd from x 480 rightwards: 3 to 7 stands of one kind or, one time in
// three, exactly 2 of the third kind. It then restarts its own timer and orders the camera
// flashes.
void Crowd(const CScriptFrame& f) {
  double n = 3 + Irandom(f, 4);
  CValue s =
      f.Call(rsfn_choose, {Asset(f, "spr_race_stand_a"), Asset(f, "spr_race_stand_b"), Asset(f, "spr_race_stand_b")});
  if (f.Call(rsfn_choose, {CValue(true), CValue(false), CValue(false)}).Bool()) {
    s = Asset(f, "spr_race_stand_c");
    n = 2;
  }
  const double w = SpriteW(f, s), g = 30;
  const CValue no(false), yes(true);
  if (f.Call(rsfn_choose, {CValue(true), CValue(false), CValue(false)}).Bool()) {
    Call(f, rscall_scr_create_road_temp_object,
         {Asset(f, "spr_race_crowd_prop"), CValue(480 + w + w * 0.5), CValue(0), no, yes, no, yes});
  }
  for (int32_t j = 0; j < int32_t(n); ++j) {
    // People stand 30 pixels apart, and their number follows the stand's width: a width of 240
    // gives 8 - 5 plus 0 to 2, so 3 to 5 people. The floor of 1 keeps narrow stands from being
    // empty.
    const double k = std::max(1.0, Num(f.Call(rfn_round, {CValue(w / g)})) - 5 + Irandom(f, 2));
    const double xs = 480 + w * j;
    for (int32_t m = 0; m < int32_t(k); ++m) {
      const CValue who = Call(f, rscall_scr_get_random_asset_from_tag, {CValue("race_road_people")});
      Call(f, rscall_scr_create_road_temp_object, {who, CValue(xs + g * m), CValue(0), no, yes, no, yes});
    }
    Call(f, rscall_scr_create_road_temp_object, {s, CValue(xs), CValue(0), no});
  }
  Set(f, rs_race_people_t, CValue(0));
  Set(f, rs_race_people_time, CValue(R(f, rs_race_people_time_base) + Irandom(f, R(f, rs_race_people_time_rand))));
  Set(f, rs_do_flashes, CValue(true));
  // The run grows with the crowd: 2 stands order 4 to 8 rounds of flashes, 7 stands 14 to 28.
  Set(f, rs_flashes, CValue((2 + Irandom(f, 2)) * n));
}

void Racing(const CScriptFrame& f) {
  Set(f, rs_yelp_t, CValue(R(f, rs_yelp_t) + 1));
  if (R(f, rs_yelp_t) >= R(f, rs_yelp_time)) {
    f.Call(qxl_Script_scr_play_race_yelp);
    Set(f, rs_yelp_t, CValue(0));
    Set(f, rs_yelp_time, CValue(200 + Irandom(f, 200)));
  }
  // From event 5 on, or while road events are skipped, no new crowd comes and its timer holds its
  // value. The yelps above are not affected.
  if (R(f, rs_race_event_current) > 4 || Flag(Field(f, "obj_road_controller", rs_skip_road_events))) return;
  Set(f, rs_race_people_t, CValue(R(f, rs_race_people_t) + 1));
  if (R(f, rs_race_people_t) >= R(f, rs_race_people_time)) Crowd(f);
}

// Works in two phases on one timer: a wait of flash_t_delay steps, then rounds of flashes
// flash_t_tick steps apart. The timer is cleared at each change, so no phase inherits time from
// the one before.
void Flashes(const CScriptFrame& f) {
  Set(f, rs_flash_t, CValue(R(f, rs_flash_t) + 1));
  if (Is(f, rs_flash_mode, "delay")) {
    if (R(f, rs_flash_t) >= R(f, rs_flash_t_delay)) {
      Set(f, rs_flash_t, CValue(0));
      Set(f, rs_flash_mode, CValue("flash"));
    }
    return;
  }
  if (!Is(f, rs_flash_mode, "flash") || R(f, rs_flash_t) < R(f, rs_flash_t_tick)) return;
  // A round shows 1 to 3 flashes at random places across the view, 40 to 56 pixels up, but counts
  // as one towards the ordered number.
  const int32_t bursts = 1 + int32_t(Irandom(f, 2));
  for (int32_t b = 0; b < bursts; ++b) {
    const CValue sprite = f.Call(rsfn_choose, {Asset(f, "spr_race_flash_1"), Asset(f, "spr_race_flash_2"),
                                               Asset(f, "spr_race_flash_3"), Asset(f, "spr_race_flash_4")});
    const CValue o = Call(f, rscall_scr_create_road_temp_object,
                          {sprite, CValue(Irandom(f, 480)), CValue(0), CValue(false), CValue(false)});
    const double raise = 40 + Irandom(f, 16);
    if (IsInstance(f, o)) f.Of(o, rs_draw_y_extra) = CValue(-raise);
  }
  Set(f, rs_flash_t, CValue(0));
  Set(f, rs_flash_t_tick, CValue(R(f, rs_flash_t_tick_between_min) + Irandom(f, R(f, rs_flash_t_tick_between_rand))));
  Set(f, rs_flashes_done, CValue(R(f, rs_flashes_done) + 1));
  if (R(f, rs_flashes_done) >= R(f, rs_flashes)) {
    // Going back to "delay" with a zero count leaves the state as Create made it, so the next
    // crowd only has to set do_flashes and the number of rounds.
    Set(f, rs_do_flashes, CValue(false));
    Set(f, rs_flash_mode, CValue("delay"));
    Set(f, rs_flashes_done, CValue(0));
  }
}

// The start line's option: the last "race_goal" of the place; without one,
// option 1, or option 0 when the place has fewer than two.
void GoalIndex(const CScriptFrame& f) {
  // The index is chosen once, in Create, and both Rival and scr_race_start_countdown use it on the
  // road controller's option arrays.
  Set(f, rs_race_goal_index, CValue(1));
  const int32_t n = int32_t(ReadNum(f, "obj_road_controller", rs_next_dest_options));
  bool found = false;
  for (int32_t k = 0; k < n; ++k) {
    if (IsText(ReadAt(f, "obj_road_controller", rs_next_dest_option, k), "race_goal")) {
      Set(f, rs_race_goal_index, CValue(k));
      found = true;
    }
  }
  // With two or more options the preset 1 names a real one and stays. With a single option 1 would
  // lie past the end, hence 0.
  if (!found && n < 2) {
    f.Call(rsfn_show_debug_message,
           {CValue(("obj_race_controller: no race_goal among " + std::to_string(n) + " options, rivals at option 0")
                       .c_str())});
    Set(f, rs_race_goal_index, CValue(0));
  }
}

}  // namespace race_controller

// Sets up the whole state before the first step. GoalIndex and the rivals' structs have to be
// ready by then, since Step places the cars from its first run, even in "idle".
QXL_EVENT(obj_race_controller, Create, 0) {
  using namespace race_controller;
  Write(f, "obj_traffic_controller", rs_pause_all_cars, CValue(true));
  Set(f, rs_race_music, CValue(-1));
  const CValue track = Call(f, rscall_scr_music_get_id, {CValue(kRaceTrack)});
  Set(f, rs_race_music_asset, Call(f, rscall_scr_music_get_track, {track}));
  Set(f, rs_race_car_loop, CValue(-1));
  Set(f, rs_race_cars, CValue(3));
  Set(f, rs_race_car_wob, CValue(false));
  Set(f, rs_race_goal_extra_x, CValue(8));
  Set(f, rs_race_others_x, CValue(0));
  Set(f, rs_race_others_goal_x, CValue(100));
  const CValue start = Asset(f, "spr_race_start");
  Set(f, rs_race_goal_start_sprite, start);
  Set(f, rs_race_goal_start_iis, CValue(SpriteN(f, start)));
  GoalIndex(f);
  Set(f, rs_take_off, CValue(false));
  Set(f, rs_take_off_t, CValue(0));
  Set(f, rs_take_off_time, CValue(40));
  Set(f, rs_spinoff_iis, CValue(SpriteN(f, Asset(f, "spr_race_wheel_spin"))));
  Set(f, rs_spinoff_b_x, CValue(0));
  Set(f, rs_spinoff_f_x, CValue(0));
  // Until scr_race_take_off stores real objects here, IsInstance turns these down and TakeOff
  // leaves them alone.
  Set(f, rs_player_b_spinoff, CValue(kNoone));
  Set(f, rs_player_f_spinoff, CValue(kNoone));
  Set(f, rs_rev_sound, CValue(-1));
  Set(f, rs_rev_pitch_goal, CValue(1.25));
  for (int32_t i = 0; i < 3; ++i) {
    f.Self(rs_rc_wob_t)[i] = CValue(Irandom(f, 200));
    f.Self(rs_rc_wob_x)[i] = CValue(0);
    f.Self(rs_rc_wob_amp)[i] = CValue(Irandom(f, 30) + 30);
    f.Self(rs_rc_wob_freq)[i] = CValue(Num(f.Call(rsfn_random, {CValue(0.0025)})) + 0.0025);
    f.Self(rs_rc_struct_finish_x_start)[i] = CValue(0);
    const CValue kind = Call(f, rscall_scr_traffic_get_car_id, {CValue(kRivalKinds[i])});
    f.Self(rs_rc_struct)[i] =
        Call(f, rscall_scr_road_controller_add_c_car, {kind, CValue(0), CValue(1), CValue("race_car")});
  }
  Set(f, rs_finish_car_place_tween, CValue(true));
  Set(f, rs_finish_car_place_t, CValue(0));
  Set(f, rs_finish_car_place_time, CValue(300));
  Set(f, rs_race_complete, CValue(false));
  Set(f, rs_ready_to_race, CValue(false));
  Set(f, rs_racing, CValue(false));
  Set(f, rs_yelp_t, CValue(0));
  Set(f, rs_yelp_time, CValue(200));
  Set(f, rs_race_mode, CValue("idle"));
  Set(f, rs_race_people_t, CValue(0));
  Set(f, rs_race_people_time_base, CValue(120));
  Set(f, rs_race_people_time_rand, CValue(260));
  Set(f, rs_race_people_time, CValue(120 + Irandom(f, 260)));
  Set(f, rs_do_flashes, CValue(false));
  Set(f, rs_flash_mode, CValue("delay"));
  Set(f, rs_flashes, CValue(0));
  Set(f, rs_flashes_done, CValue(0));
  Set(f, rs_flash_t, CValue(0));
  Set(f, rs_flash_t_delay, CValue(6));
  Set(f, rs_flash_t_tick_between_min, CValue(8));
  Set(f, rs_flash_t_tick_between_rand, CValue(16));
  Set(f, rs_flash_t_tick, CValue(8 + Irandom(f, 16)));
  f.Call(qxl_Script_scr_race_create_temp_objects);
  Set(f, rs_race_events, CValue(6));
  Set(f, rs_race_event_current, CValue(0));
  for (int32_t i = 0; i < 6; ++i) {
    f.Self(rs_race_event)[i] = Call(f, rscall_scr_road_event_enemy_get_id, {CValue(kRaceEvents[i])});
  }
}

QXL_EVENT(obj_race_controller, Step, 0) {
  using namespace race_controller;
  // Moves 1% of the remaining way each step, in every mode: from 0 towards 100 it goes 1, 1.99,
  // 2.97. It comes before the rivals so that they use this step's value.
  Set(f, rs_race_others_x,
      CValue(R(f, rs_race_others_x) + (R(f, rs_race_others_goal_x) - R(f, rs_race_others_x)) * 0.01));
  const int32_t cars = int32_t(R(f, rs_race_cars));
  for (int32_t i = 0; i < cars; ++i) Rival(f, i);
  if (Is(f, rs_race_mode, "countdown") && B(f, rs_take_off)) TakeOff(f);
  if (Is(f, rs_race_mode, "racing")) Racing(f);
  // The goal runs off by a pixel a step, and the eased race_others_x follows it, so the rivals
  // pull steadily ahead of the view.
  if (Is(f, rs_race_mode, "losing")) Set(f, rs_race_others_goal_x, CValue(R(f, rs_race_others_goal_x) + 1));
  // Tested apart from the mode, so a run of flashes ordered while racing still plays to its end
  // after the finish.
  if (B(f, rs_do_flashes)) Flashes(f);
}

QXL_EVENT(obj_race_controller, Draw, 73) {
  road_kit::Call(f, rscall_scr_draw_gui_begin);
  road_kit::Call(f, rscall_scr_draw_gui_end);
}

// The rivals' structs were added through the road controller's script, so its clearing script has
// to remove them when this controller goes.
QXL_EVENT(obj_race_controller, CleanUp, 0) { road_kit::Call(f, rscall_scr_road_controller_clear_cars); }
