// The encounter's close: its Destroy event frees what it owns, clears the
// HUD's warnings, lets the traffic go, and hands the reward and the props
// still on screen to the aftermath object, which plays out the enemy's
// scene, gives the reward once, brings the view back and restarts the car.
// Invariants: the Destroy event frees the attack deck and the phase font
// once, in every case (cleared, fled, or replaced); the aftermath gives a
// reward at most once and never "none"; a scene whose prop is gone ends.
#include <string>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStepNames.h"

namespace road_event_end {

using namespace re_kit;

double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
// An instance that is there (an id, a reference or the instance itself); noone, -1 and undefined are not.
bool Present(const CScriptFrame& f, const CValue& v) {
  const bool designates = (IsNumber(v) && v.Real() >= 0) || v.Kind() == VALUE_REF || v.Kind() == VALUE_OBJECT;
  return designates && f.Call(refn_instance_exists, {v}).Bool();
}
// Anything but undefined and -1 counts as a struct; -1 is what the aftermath's Create event stores
// while no car has been handed over.
bool Struct(const CValue& v) { return !v.IsUndefined() && !(IsNumber(v) && v.Real() == -1); }
// Turns an enemy id into the dev_name of its record in the enemy table. Both the Destroy event and
// the aftermath's Step branch on this string, so renaming a record in enemies.tmr detaches it from
// its cases here.
std::string Kind(const CScriptFrame& f, const CValue& enemy) {
  return Text(At(Read(f, "obj_road_event_list", re_enemy), Number(enemy, -1)));
}
void Fade(const CScriptFrame& f, const char* sound, double frames = 30) {
  Call(f, rqcall_scr_sound_fade_out, {Obj(f, sound), CValue(frames)});
}
void Play(const CScriptFrame& f, const char* sound) { Call(f, recall_scr_sfx_play, {Obj(f, sound)}); }
// A write without a road controller is dropped, so callers need no check of their own.
void OnRoad(const CScriptFrame& f, const CVariableBinding& name, const CValue& v) {
  if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), name) = v;
}
CValue Road(const CScriptFrame& f, const CVariableBinding& name) { return Read(f, "obj_road_controller", name); }
void PauseOff(const CScriptFrame& f) {
  if (Exists(f, "obj_traffic_controller")) f.Of(Obj(f, "obj_traffic_controller"), rq_pause_all_cars) = CValue(false);
}
// Only raises the flag; the prop is not destroyed here and can still be on screen for later steps.
void TweenOut(const CScriptFrame& f, const CValue& prop) {
  if (Present(f, prop)) f.Of(prop, re_tween_out) = CValue(true);
}

// The per-kind work of the Destroy event; post is the new aftermath.
void Hand(const CScriptFrame& f, const CValue& post, const std::string& kind) {
  const CValue special = f.Self(rq_special_object), car = f.Self(rq_car_struct);
  if (kind == "find_item" || kind == "deer" || kind == "dumpster_diving" || kind == "abandoned_hut" ||
      kind == "pee_break") {
    f.Of(post, rq_done) = CValue(false);
  } else if (kind == "skate_kids") {
    f.Of(post, rq_done) = CValue(false);
    if (Exists(f, "obj_skate_kid")) f.Of(Obj(f, "obj_skate_kid"), rq_land_next) = CValue(true);
  } else if (kind == "behind_large_truck" || kind == "tailgating" || kind == "police_chase") {
    PauseOff(f);
    f.Of(post, rq_car_struct) = car;
    // Without a car the start is 0, which is never used for movement because Scene ends at once
    // when the car is missing.
    const CValue x = Struct(car) ? CValue(f.Of(car, rq_x)) : CValue(0);
    // Replaces the starting x from the Create event, so the car glides out from where it is
    // instead of jumping to 460 or 200.
    f.Of(post, kind == "behind_large_truck" ? rq_bhl_x_start : rq_tailgating_x_start) = x;
    f.Of(post, rq_done) = CValue(false);
    // Only tailgating and the police chase have this effect removed; the truck case leaves it
    // alone.
    if (kind != "behind_large_truck" && Present(f, f.Self(rq_gui_effect))) {
      f.Call(refn_instance_destroy, {f.Self(rq_gui_effect)});
    }
  } else if (kind == "traffic_jam") {
    OnRoad(f, rq_traffic_jam, CValue(false));
    PauseOff(f);
    // The four slots must agree with rq_tj_structs, which the aftermath's Create event sets to 4.
    for (int32_t i = 0; i < 4; ++i) f.Of(post, re_tj_struct)[i] = At(f.Self(re_tj_struct), i);
    // Start and goal change places, so the cars leave the way they came. A car that moved from 700
    // to 300 for the jam gets start 300 and goal 700.
    for (int32_t i = 0; i < 4; ++i) f.Of(post, re_tj_struct_goal_x)[i] = At(f.Self(re_tj_struct_start_x), i);
    for (int32_t i = 0; i < 4; ++i) f.Of(post, re_tj_struct_start_x)[i] = At(f.Self(re_tj_struct_goal_x), i);
    f.Of(post, rq_done) = CValue(false);
    Fade(f, "snd_re_jam_loop", 40);
  } else if (kind == "biker_gang") {
    for (const CVariableBinding* b : {&rq_biker_a, &rq_biker_b, &rq_biker_c}) TweenOut(f, f.Self(*b));
  } else if (kind == "speed_cameras" || kind == "chicken_race") {
    const bool race = kind == "chicken_race";
    // The chicken race is done at once, while the speed camera stays so that Scene can count its
    // wait.
    f.Of(post, rq_done) = CValue(race);
    TweenOut(f, special);
    Call(f, rqcall_scr_create_road_temp_object,
         {Obj(f, race ? "spr_re_race_prop" : "spr_re_speed_camera"), CValue(680), CValue(0)});
    if (race) Fade(f, "snd_re_race_loop");
  } else if (kind == "falcon") {
    if (Present(f, special)) {
      f.Of(special, re_mode) = CValue("leave");
      Play(f, "snd_re_falcon_leave");
    }
  } else if (kind == "rainbow") {
    OnRoad(f, rq_rainbow_fade_out, CValue(true));
  } else if (kind == "forest_shadows") {
    OnRoad(f, rq_forest_shadows_intense, CValue(false));
  } else if (kind == "window_cleaner") {
    if (Present(f, special)) {
      // The idle sprite, the 0 in rq_ii and the frame count of that same sprite are set together,
      // so nothing is carried over from the sprite shown before.
      const CValue idle = f.Of(special, rq_idle_sprite);
      f.Of(special, re_sprite) = idle;
      f.Of(special, rq_ii) = CValue(0);
      f.Of(special, rq_iis) = f.Call(refn_sprite_get_number, {idle});
    }
  } else if (kind == "robber") {
    if (Present(f, special)) f.Call(refn_instance_destroy, {special});
  } else if (kind == "loan_sharks") {
    if (Present(f, special)) f.Call(refn_instance_destroy, {special});
    if (Present(f, f.Self(rq_special_object2))) f.Call(refn_instance_destroy, {f.Self(rq_special_object2)});
  } else if (kind == "ambulance") {
    TweenOut(f, special);
    const CValue lane = Read(f, "obj_traffic_controller", rq_speeding_cars);
    // The lane is used only if it holds an object; otherwise no ambulance is added, but the sounds
    // below still change.
    if (lane.Obj() != nullptr) {
      // The lane is emptied first, so the ambulance is not queued among cars already in it.
      Game_CallMember(f, lane, rq_clear);
      const double speed = Is(Road(f, re_mode), "road") ? 16 : 8;
      Game_CallMember(f, lane, rq_add_car,
                      {Call(f, rqcall_scr_traffic_get_car_id, {CValue("ambulance")}), CValue(speed)});
    }
    Fade(f, "snd_re_siren_loop");
    Play(f, "snd_re_ambulance_pass");
  }
}

// The aftermath's scene for its kind; ends by setting done.
void Scene(const CScriptFrame& f, const std::string& kind) {
  const CValue container = f.Self(rq_tmp_object), special = f.Self(rq_special_object);
  // Takes a goal but hands the script the distance: from 460 to -170 the change passed on is -630.
  auto ease = [&](double t, double start, double goal, double d) {
    return Call(f, recall_scr_tween_in_out_sin, {CValue(t), CValue(start), CValue(goal - start), CValue(d)});
  };
  if (kind == "find_item" || kind == "dumpster_diving" || kind == "abandoned_hut") {
    if (Is(f.Self(re_mode), "start")) {
      // The container the encounter made may be gone: nothing left to open.
      if (!Present(f, container)) {
        f.Self(rq_done) = CValue(true);
        f.Self(re_mode) = CValue("done");
        return;
      }
      f.Of(container, re_is) = CValue(0.15);
      if (kind != "dumpster_diving" || Number(f.Of(container, rq_ii)) == 0) {
        Play(f, kind == "dumpster_diving" ? "snd_re_dumpster_open" : "snd_re_container_open");
      }
      // The mode stays "start" until the container reports its animation done. Only then is it
      // stopped and the effect created, whose handle is kept because the next mode waits for it to
      // vanish.
      if (Flag(f.Of(container, rq_animation_done))) {
        f.Of(container, re_is) = CValue(0);
        f.Self(re_mode) = CValue("open_wait");
        f.Self(rq_open_effect) = Call(
            f, rqcall_scr_create_road_temp_object,
            {Obj(f, "spr_re_open_effect"), CValue(f.Of(container, rq_draw_x)), CValue(0), CValue(true), CValue(false)});
      }
    }
    // A separate test and not an else, so if no effect could be created the scene ends in this
    // same step.
    if (Is(f.Self(re_mode), "open_wait") && !Present(f, f.Self(rq_open_effect))) {
      f.Self(rq_done) = CValue(true);
      f.Self(re_mode) = CValue("done");
    }
  } else if (kind == "insect_swarm") {
    // This kind arrives with rq_done already true, so the branch runs once, just before Finish.
    OnRoad(f, rq_insect_fade, CValue(true));
    f.Self(rq_done) = CValue(true);
    Fade(f, "snd_re_swarm_loop");
  } else if (kind == "pee_break") {
    if (Is(f.Self(re_mode), "start")) {
      // After a flight there is nothing to wait for. Otherwise the kid is told to finish, and the
      // scene holds until that instance is gone.
      if (Flag(f.Self(re_flee_mode))) {
        f.Self(rq_done) = CValue(true);
      } else {
        f.Self(re_mode) = CValue("wait");
        const CValue kid = Road(f, rq_pee_kid_object);
        if (Present(f, kid)) f.Of(kid, rq_done) = CValue(true);
      }
    }
    // With no kid present at all, this is reached in the same step that set "wait", so the scene
    // cannot hang.
    if (Is(f.Self(re_mode), "wait") && !Present(f, Road(f, rq_pee_kid_object))) {
      OnRoad(f, rq_pee_break_outside, CValue(false));
      f.Self(rq_done) = CValue(true);
    }
  } else if (kind == "speed_cameras") {
    f.Self(rq_speed_camera_wait_t) = CValue(Num(f, rq_speed_camera_wait_t) + 1);
    // With the starting values of 0 and 100, the hundredth step ends the wait.
    if (Num(f, rq_speed_camera_wait_t) >= Num(f, rq_speed_camera_wait_time)) f.Self(rq_done) = CValue(true);
  } else if (kind == "behind_large_truck" || kind == "tailgating" || kind == "police_chase") {
    const CValue car = f.Self(rq_car_struct);
    if (!Struct(car)) {
      f.Self(rq_done) = CValue(true);
      return;
    }
    const bool truck = kind == "behind_large_truck";
    // A reference to the chosen counter, so the same lines below read and advance either the
    // truck's or the tailgating timer.
    const CVariableBinding& t = truck ? rq_behind_large_truck_t : rq_tailgating_t;
    // The counter moves before the position is computed, so the last step uses t equal to d and
    // puts the car on its goal, not one step short of it.
    f.Self(t) = CValue(Num(f, t) + 1);
    const double d = Num(f, truck ? rq_behind_large_truck_time : rq_tailgating_time);
    f.Of(car, rq_x) = ease(Num(f, t), Num(f, truck ? rq_bhl_x_start : rq_tailgating_x_start),
                           Num(f, truck ? rq_bhl_x_goal : rq_tailgating_x_goal), d);
    if (Num(f, t) >= d) {
      // The siren is left running when the prison ending controller exists.
      if (!truck && !Exists(f, "obj_prison_ending_controller")) Fade(f, "snd_re_siren_loop");
      f.Self(rq_done) = CValue(true);
    }
  } else if (kind == "traffic_jam") {
    // One counter drives all the cars, so they arrive together; with the starting values that
    // takes 200 steps.
    f.Self(rq_tj_end_t) = CValue(Num(f, rq_tj_end_t) + 1);
    for (double i = 0; i < Num(f, rq_tj_structs); ++i) {
      const CValue jam = At(f.Self(re_tj_struct), i);
      // An empty slot is passed over and does not hold up the others, since the end depends on the
      // counter alone.
      if (!Struct(jam)) continue;
      f.Of(jam, rq_x) = ease(Num(f, rq_tj_end_t), Number(At(f.Self(re_tj_struct_start_x), i)),
                             Number(At(f.Self(re_tj_struct_goal_x), i)), Num(f, rq_tj_end_time));
    }
    if (Num(f, rq_tj_end_t) >= Num(f, rq_tj_end_time)) {
      OnRoad(f, rq_clear_controlled_car_timer_active, CValue(true));
      f.Self(rq_done) = CValue(true);
    }
  } else if (kind == "deer") {
    if (Present(f, special)) {
      // The deer's own flag makes the sound, the zoom and the road tween start once: it is raised
      // just below, and later steps only wait for the instance to disappear.
      if (!Flag(f.Of(special, re_tween_out))) {
        Play(f, "snd_re_deer_leave");
        Call(f, rqcall_scr_camera_zoom_time, {CValue(240), CValue(135), CValue(1), CValue(120)});
        Call(f, recall_scr_road_y_tween, {CValue(Number(Road(f, rq_road_y_road)))});
      }
      f.Of(special, re_tween_out) = CValue(true);
    } else {
      f.Self(rq_done) = CValue(true);
    }
  }
}

// Runs from the Step event once rq_done is set, and only once, because its last call destroys the
// aftermath. The props go first, then the view, the reward and the car.
void Finish(const CScriptFrame& f, const std::string& kind) {
  Call(f, rqcall_scr_gas_meter_hl_off);
  Call(f, rqcall_scr_tooltip_hide);
  if (!Flag(f.Self(re_item_reward))) Call(f, rqcall_scr_gb_close);
  // Cleared for the kinds that open or search something, which keep the current view, and for the
  // deer, whose zoom back was already started by Scene.
  bool zoomBack = true;
  OnRoad(f, rq_slow_driving, CValue(false));
  const CValue special = f.Self(rq_special_object);
  const bool jail = Flag(Global(rq_GOING_TO_JAIL));
  if (kind == "tractor" || kind == "cyclist" || kind == "epa") {
    TweenOut(f, special);
    if (kind == "cyclist") Fade(f, "snd_re_cyclist_loop");
    if (kind == "tractor") Fade(f, "snd_re_tractor_loop");
  } else if (kind == "find_item" || kind == "abandoned_car" || kind == "abandoned_hut" || kind == "dumpster_diving") {
    zoomBack = false;
    Global(rq_IGNORE_CAMERA_SPLIT) = CValue(true);
  } else if (kind == "bee") {
    Call(f, rqcall_scr_driver_change_sprite, {Obj(f, "spr_re_driver_bee"), CValue(1)});
    Fade(f, "snd_re_bee_loop");
  } else if (kind == "cow" || kind == "sheep") {
    Fade(f, kind == "cow" ? "snd_re_cow_loop" : "snd_re_herd_loop");
    Play(f, kind == "cow" ? "snd_re_cow_close" : "snd_re_sheep_close");
  } else if (kind == "goats") {
    Fade(f, "snd_re_herd_loop");
  } else if (kind == "flat_tire") {
    const CValue tire = Road(f, rq_flat_tire);
    if (Present(f, tire)) f.Call(refn_instance_destroy, {tire});
  } else if (kind == "deer") {
    zoomBack = false;
  } else if (kind == "police_pull_over") {
    // On the way to jail the sound keeps playing and the controlled car is not released; the
    // police chase follows the same rule.
    if (!jail) {
      OnRoad(f, rq_clear_controlled_car_timer_active, CValue(true));
      Fade(f, "snd_re_police_loop");
    }
  } else if (kind == "behind_large_truck") {
    OnRoad(f, rq_clear_controlled_car_timer_active, CValue(true));
  } else if (kind == "tailgating") {
    Fade(f, "snd_re_scene_loop");
    OnRoad(f, rq_clear_controlled_car_timer_active, CValue(true));
  } else if (kind == "police_chase") {
    if (!jail) {
      Fade(f, "snd_re_siren_loop");
      OnRoad(f, rq_clear_controlled_car_timer_active, CValue(true));
    }
  } else {
    // These kinds share one looping sound. A kind that is neither listed here nor handled above
    // has no sound to fade at this point.
    const char* scenes[] = {"hh_argument", "birds_on_road",    "fallen_tree",   "car_crash",      "sun_in_eyes",
                            "skate_kids",  "car_weird_sounds", "kids_playing",  "biker_gang",     "construction_area",
                            "pot_holes",   "road_kill",        "water_puddles", "confusing_road", "window_cleaner"};
    for (const char* s : scenes) {
      if (kind == s) Fade(f, "snd_re_scene_loop");
    }
  }
  const CValue type = At(Read(f, "obj_road_event_list", re_enemy_sprite_type), Number(f.Self(re_enemy_id), -1));
  // Enemies drawn as part of the road leave their sprite in the road controller, so it is taken
  // out here and the chance set back to 100.
  if (Is(type, "on_road")) {
    OnRoad(f, rq_road_extra_sprite, CValue(-1));
    OnRoad(f, rq_rp_extra_sprite_chance, CValue(100));
  }
  if (zoomBack) {
    Call(f, rqcall_scr_camera_zoom_time, {CValue(240), CValue(135), CValue(1), CValue(120)});
    Call(f, recall_scr_road_y_tween, {CValue(Number(Road(f, rq_road_y_road)))});
  }
  const CValue reward = f.Self(re_reward_string);
  // Each test closes one way to a wrong gift: a value that is no string, the "none" default, an
  // encounter that withholds the reward, and a reward already given. The last flag is handed over
  // from the encounter, so a gift made there is not repeated here.
  if (reward.Text() != nullptr && !Is(reward, "none") && Flag(f.Self(re_give_reward)) &&
      !Flag(f.Self(rq_reward_given))) {
    Call(f, rqcall_scr_give_reward, {reward});
    f.Self(rq_reward_given) = CValue(true);
  }
  // The car starts only if the road was stopped for a road event; a stop for another reason, or a
  // blackout in progress, is left as it is.
  if (Is(Road(f, rq_road_event_mode), "stop") && Is(Road(f, rq_stop_mode), "road_event") &&
      !Exists(f, "obj_black_out")) {
    // The script has to run as the road controller and not as the aftermath, hence the change of
    // instance.
    QXL_WITH(w, f, Obj(f, "obj_road_controller")) { CallAs(w, rqcall_scr_car_start_up); }
  }
  // Must stay last, since the lines above still read this instance's variables; without it the
  // next Step would run Finish again.
  f.Call(refn_instance_destroy);
}

}  // namespace road_event_end

// Frees what the encounter owns before the early return further down, so the cleanup also happens
// where no aftermath can be created. Handing over comes last.
QXL_EVENT(obj_road_event, Destroy, 0) {
  using namespace road_event_end;
  const CValue deck = f.Self(re_attack_deck);
  if (!deck.IsUndefined() && f.Call(refn_ds_exists, {deck, CValue(2)}).Bool()) f.Call(rqfn_ds_list_destroy, {deck});
  // With the handle at -1, later code cannot mistake a new list that reuses the old id for this
  // deck.
  f.Self(re_attack_deck) = CValue(-1);
  if (Exists(f, "obj_skill_ui")) f.Of(Obj(f, "obj_skill_ui"), rq_sing_along_active) = CValue(false);
  if (Exists(f, "obj_stats_controller")) {
    const CValue stats = Obj(f, "obj_stats_controller");
    for (const CVariableBinding* v :
         {&rq_car_health_warning, &rq_energy_warning, &rq_energy_cost_hl, &rq_car_health_cost_hl}) {
      f.Of(stats, *v) = CValue(0);
    }
  }
  // Traffic is released here only if this encounter paused it; Hand releases it again for the
  // kinds that always hold it.
  if (Flag(f.Self(rq_paused_traffic))) PauseOff(f);
  const CValue font = f.Self(rq_phase_font);
  // The number test comes first so that font_exists is not asked about undefined or -1, the value
  // stored after deletion.
  if (!font.IsUndefined() && !(IsNumber(font) && font.Real() < 0) && f.Call(rqfn_font_exists, {font}).Bool()) {
    f.Call(rqfn_font_delete, {font});
  }
  f.Self(rq_phase_font) = CValue(-1);
  if (Flag(f.Self(rq_start_road_after_event))) Call(f, rqcall_scr_leave_dest, {CValue(true)});
  if (!Flag(f.Self(re_item_reward))) Call(f, rqcall_scr_sound_tire_condition_change, {Road(f, re_road_type)});
  const CValue postObject = Obj(f, "obj_road_event_post");
  if (IsNumber(postObject) && postObject.Real() < 0) return;  // a data file without the aftermath (a test game)
  // The new instance's Create event runs inside this call and sets its defaults. The handed values
  // must therefore be written afterwards, or re_flee_mode, for one, would be reset to false.
  const CValue post = f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(0), postObject});
  const CVariableBinding* handed[] = {&re_enemy_id,     &re_item_reward, &re_reward_string,
                                      &rq_reward_given, &re_give_reward, &rq_special_object,
                                      &rq_other_object, &rq_tmp_object,  &re_flee_mode};
  for (const CVariableBinding* v : handed) f.Of(post, *v) = CValue(f.Self(*v));
  // Comes after the common values because it adjusts rq_done and the starting positions for the
  // single kind.
  Hand(f, post, Kind(f, f.Self(re_enemy_id)));
}

QXL_EVENT(obj_road_event_post, Create, 0) {
  using namespace road_event_end;
  // These are fallbacks that the Destroy event may overwrite right after creation. rq_done starts
  // as true, so a kind that needs no scene is finished on its first Step.
  const std::pair<const CVariableBinding*, CValue> values[] = {
      {&re_mode, CValue("start")},
      {&rq_done, CValue(true)},
      {&re_flee_mode, CValue(false)},
      {&rq_speed_camera_wait_t, CValue(0)},
      {&rq_speed_camera_wait_time, CValue(100)},
      {&rq_car_struct, CValue(-1)},
      {&rq_tj_structs, CValue(4)},
      {&rq_tj_end_t, CValue(0)},
      {&rq_tj_end_time, CValue(200)},
      {&rq_behind_large_truck_t, CValue(0)},
      {&rq_behind_large_truck_time, CValue(120)},
      {&rq_bhl_x_start, CValue(460)},
      {&rq_bhl_x_goal, CValue(-170)},
      {&rq_tailgating_t, CValue(0)},
      {&rq_tailgating_time, CValue(120)},
      {&rq_tailgating_x_start, CValue(200)},
      {&rq_tailgating_x_goal, CValue(-200)},
      {&rq_open_effect, CValue(kNoone)},
  };
  for (const auto& [name, value] : values) f.Self(*name) = value;
  // Costs one energy for each aftermath created while the ailment lasts, whichever enemy it was.
  if (HasAilment(f, "speeded")) Call(f, recall_scr_stat_change, {CValue("energy"), CValue(-1)});
}

QXL_EVENT(obj_road_event_post, Step, 0) {
  using namespace road_event_end;
  const std::string kind = Kind(f, f.Self(re_enemy_id));
  // Scene comes before the test of rq_done, so a scene that ends in this step is also closed in
  // it.
  Scene(f, kind);
  const CValue special = f.Self(rq_special_object);
  // The fallbacks -2 and -3 differ on purpose: if neither object index can be read, the two sides
  // still do not compare equal.
  if (Present(f, special) &&
      Number(Builtin(f, special, "object_index"), -2) == Number(Obj(f, "obj_temp_player_effect"), -3)) {
    f.Of(special, re_tween_out) = CValue(true);
  }
  if (Flag(f.Self(rq_done))) Finish(f, kind);
}
