// The encounter as a scene on the road: the muddy road's wear and splashes,
// actors closing in on their places, a pursuing car's sway, insects,
// fireflies and road sprites spawned under their caps, the opening slide of
// the scene's cars and the police officer's walk to the window.
// Invariants: an approach closes a fixed share of the distance a frame and
// never overshoots; no spawn passes its cap, and a spawn timer restarts
// whether or not it spawned; a scene car of -1 is never moved.
#include <cmath>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStep.h"
#include "game/road_event/RoadEventStepNames.h"

namespace road_event_scenes {

using namespace re_kit;

double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
void Add(const CScriptFrame& f, const CVariableBinding& name, double d) { f.Self(name) = CValue(Num(f, name) + d); }
std::string Enemy(const CScriptFrame& f) {
  return Text(At(Read(f, "obj_road_event_list", re_enemy), Number(f.Self(re_enemy_id), -1)));
}
// An instance (or struct) value that is there: not noone, not -1, existing.
// An instance that is there (an id, a reference or the instance itself); noone, -1 and undefined are not.
bool Present(const CScriptFrame& f, const CValue& v) {
  const bool designates = (IsNumber(v) && v.Real() >= 0) || v.Kind() == VALUE_REF || v.Kind() == VALUE_OBJECT;
  return designates && f.Call(refn_instance_exists, {v}).Bool();
}
// Unlike Present, this makes no existence call: whatever is neither -1 nor undefined counts as
// there. It is used for the scene cars, whose x is written directly.
bool Struct(const CValue& v) { return !(IsNumber(v) && v.Real() == -1) && !v.IsUndefined(); }
CValue Choose(const CScriptFrame& f, CArgs args) { return f.Call(refn_choose, args); }
CValue RoadSprite(const CScriptFrame& f, CArgs args) { return Call(f, rqcall_scr_create_road_temp_object, args); }
// Closes share of the distance between the actor's draw_x and goal.
void Approach(const CScriptFrame& f, const CValue& actor, double goal, double share) {
  const double x = Number(f.Of(actor, rq_draw_x));
  f.Of(actor, rq_draw_x) = CValue(x + (goal - x) * share);
}

}  // namespace road_event_scenes

void RoadEventStep_Muddy(const CScriptFrame& f) {
  using namespace road_event_scenes;
  if (Enemy(f) != "muddy_road") return;
  // The wear is added on each call, before the draw below, so it does not depend on whether a
  // splash appears: 50 frames on this road ask for 1.0 in total.
  Call(f, rqcall_scr_car_wear_inc, {CValue(5), CValue(0.02)});
  // One of the three choices is true, so a splash is made on about a third of the frames.
  if (!Choose(f, {CValue(true), CValue(false), CValue(false)}).Bool()) return;
  const CValue sprite = Choose(f, {Obj(f, "spr_re_muddy_road_1"), Obj(f, "spr_re_muddy_road_2")});
  const CValue o = RoadSprite(f, {sprite, CValue(0), CValue(0), CValue(true), CValue(false)});
  if (!Present(f, o)) return;
  const CValue road = Obj(f, "obj_road_controller");
  const bool roadThere = Exists(f, "obj_road_controller");
  // Places the splash 32 past the car's x plus width: a car at 100 that is 60 wide gives 192.
  // Without a road controller the plain 32 is used.
  f.Of(o, rq_draw_x) = CValue(roadThere ? Number(f.Of(road, rq_car_x)) + Number(f.Of(road, rq_car_w)) + 32 : 32.0);
  f.Of(o, rq_draw_y) = CValue(Number(f.Of(o, rq_draw_y)) + 1);
  f.Of(o, re_is) = Choose(f, {CValue(0.15), CValue(0.2), CValue(25)});
}

void RoadEventStep_Actors(const CScriptFrame& f) {
  using namespace road_event_scenes;
  const CValue actor = f.Self(rq_special_object);
  if (Present(f, actor)) {
    const std::string kind = Text(f.Self(rq_special_object_type));
    if (kind == "tractor") Approach(f, actor, Num(f, rq_so_tractor_goal), 0.025);
    if (kind == "epa") Approach(f, actor, Num(f, rq_so_epa_goal), 0.025);
    if (kind == "cyclist") Approach(f, actor, Num(f, rq_so_cyclist_goal), 0.025);
    // The deer has no goal to close in on. It waits for the road to slow down, and deer_started
    // makes its start and its sound happen once instead of on each frame after that.
    if (kind == "deer" && !Flag(f.Self(rq_deer_started))) {
      const double speed = Number(Read(f, "obj_road_controller", rq_road_part_speed));
      // The speed is compared by size, so its sign does not matter, and the small tolerance
      // absorbs rounding. With a start speed of 0.5, a road at -0.8 keeps the deer waiting and one
      // at -0.5 starts it.
      if (std::abs(speed) - Num(f, rq_deer_start_rs) <= 0.00001) {
        f.Self(rq_deer_started) = CValue(true);
        f.Of(actor, re_is) = CValue(f.Of(actor, rq_normal_is));
        Call(f, recall_scr_sfx_play, {Obj(f, "snd_re_deer")});
      }
    }
  }
  // The three bikers come together; only the first is asked.
  if (!Present(f, f.Self(rq_biker_a))) return;
  // The differing shares keep the bikers from moving in step: 100 away from their goals, they move
  // 1.5, 2.5 and 1 in the first frame.
  Approach(f, f.Self(rq_biker_a), Num(f, rq_so_biker_goal_a), 0.015);
  if (Present(f, f.Self(rq_biker_b))) Approach(f, f.Self(rq_biker_b), Num(f, rq_so_biker_goal_b), 0.025);
  if (Present(f, f.Self(rq_biker_c))) Approach(f, f.Self(rq_biker_c), Num(f, rq_so_biker_goal_c), 0.01);
}

void RoadEventStep_Sway(const CScriptFrame& f) {
  using namespace road_event_scenes;
  // During the opening, RoadEventStep_Opening slides this same car by writing its x. Swaying then
  // would overwrite the slide.
  if (Is(f.Self(re_mode), "event_start_wait")) return;
  const CValue car = f.Self(rq_car_struct);
  if (!Struct(car)) return;
  const std::string enemy = Enemy(f);
  auto sway = [&](const CVariableBinding& t, const CVariableBinding& freq, const CVariableBinding& amp,
                  const CVariableBinding& wob, const CVariableBinding& goal) {
    Add(f, t, 1);
    // The offset is added to the fixed goal and not to the car's current x, so the sway cannot
    // drift. With goal 200, amplitude 10 and frequency 0.05, the car is near 210 at t = 31.
    f.Self(wob) = CValue(std::sin(Num(f, t) * Num(f, freq)) * Num(f, amp));
    f.Of(car, rq_x) = CValue(Num(f, goal) + Num(f, wob));
  };
  if (enemy == "police_chase") {
    sway(rq_police_chase_t, rq_police_chase_freq, rq_police_chase_amp, rq_police_chase_wob_x, rq_police_chase_goal_x);
  }
  if (enemy == "tailgating") {
    sway(rq_tailgating_t, rq_tailgating_freq, rq_tailgating_amp, rq_tailgating_wob_x, rq_tailgating_goal_x);
  }
}

void RoadEventStep_Spawns(const CScriptFrame& f) {
  using namespace road_event_scenes;
  // Shared by insects and fireflies. With a tick of 60 and a cap of 5, every 60th frame makes one
  // if fewer than 5 exist. Because the timer restarts at the cap too, a place that frees up is
  // filled at the next tick and not at once.
  auto spawn = [&](const CVariableBinding& t, const CVariableBinding& tick, const CVariableBinding& max,
                   const char* object) {
    Add(f, t, 1);
    if (Num(f, t) < Num(f, tick)) return;
    const CValue index = Obj(f, object);
    if (Number(f.Call(rqfn_instance_number, {index})) < Num(f, max)) {
      const CValue o = f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(0), index});
      f.Of(o, rq_draw_x) = CValue(480);
    }
    f.Self(t) = CValue(0);
  };
  if (Flag(f.Self(rq_spawn_insects))) {
    if (Exists(f, "obj_road_controller")) {
      const CValue road = Obj(f, "obj_road_controller");
      const double a = Number(f.Of(road, rq_insect_alpha));
      // Closes one hundredth of the gap to 1 on each frame: from 0 it goes to 0.01, then 0.0199,
      // so the insects fade in instead of popping up.
      f.Of(road, rq_insect_alpha) = CValue(a + (1 - a) * 0.01);
    }
    spawn(rq_insect_t, rq_insect_tick, rq_insects_max, "obj_insect");
  }
  if (Flag(f.Self(rq_spawn_fireflies))) spawn(rq_firefly_t, rq_firefly_tick, rq_fireflies_max, "obj_fire_flies");
  if (!Flag(f.Self(rq_continuous_sprite_spawn))) return;
  Add(f, rq_css_t, 1);
  if (Num(f, rq_css_t) < Num(f, rq_css_tick)) return;
  f.Self(rq_css_t) = CValue(0);
  // A new interval is drawn after each tick so that the sprites do not come evenly. A base of 30
  // with a random part of 20 gives 30 to 50 frames.
  f.Self(rq_css_tick) = CValue(Num(f, rq_css_tick_base) + Number(f.Call(refn_irandom, {f.Self(rq_css_tick_rand)})));
  // Checked after the timer and interval were renewed, so a full scene still waits out whole
  // intervals before it tries again.
  if (Num(f, rq_css_current) >= Num(f, rq_css_max)) return;
  const CValue list = f.Self(rq_css_sprite_list);
  // The sprite comes from the list object's own get member; without a list, -1 is handed on as the
  // sprite.
  const CValue sprite = list.Obj() != nullptr ? Game_CallMember(f, list, rq_get) : CValue(-1);
  const CValue o = RoadSprite(f, {sprite, CValue(480), CValue(0)});
  if (Present(f, o)) {
    f.Of(o, rq_css) = CValue(true);
    if (Enemy(f) == "tumbleweed") {
      f.Of(o, rq_move_speed) = Choose(f, {CValue(-2.5), CValue(-2), CValue(-1.5)});
      f.Of(o, rq_front) = Choose(f, {CValue(true), CValue(false)});
    }
  }
  Add(f, rq_css_current, 1);
}

void RoadEventStep_Opening(const CScriptFrame& f) {
  using namespace road_event_scenes;
  const std::string enemy = Enemy(f);
  if (Is(f.Self(re_mode), "event_start_wait")) {
    Add(f, rq_event_start_wait_t, 1);
    const double t = Num(f, rq_event_start_wait_t), d = Num(f, rq_event_start_wait_time);
    // The tween takes a start and a change, not an end. From -200 to a goal of 100 the change
    // passed is 300, spread over d frames.
    auto slide = [&](const CValue& car, double start, double goal) {
      f.Of(car, rq_x) =
          Call(f, recall_scr_tween_in_out_sin, {CValue(t), CValue(start), CValue(goal - start), CValue(d)});
    };
    const CValue car = f.Self(rq_car_struct);
    struct Slide {
      const char* enemy;
      const char* start;
      const char* goal;
    };
    // Pairs an enemy with the names of the fields that hold its slide. The names do not always
    // follow the enemy: behind_large_truck uses the behind_semitruck fields. A new sliding scene
    // needs a row here and both fields on the encounter.
    const Slide slides[] = {{"police_pull_over", "police_pull_over_start_x", "police_pull_over_goal_x"},
                            {"police_chase", "police_chase_start_x", "police_chase_goal_x"},
                            {"behind_large_truck", "behind_semitruck_start_x", "behind_semitruck_goal_x"},
                            {"tailgating", "tailgating_start_x", "tailgating_goal_x"}};
    for (const Slide& s : slides) {
      if (enemy == s.enemy && Struct(car)) {
        slide(car, Number(MyBuiltin(f, s.start)), Number(MyBuiltin(f, s.goal)));
      }
    }
    if (enemy == "traffic_jam") {
      // A traffic jam moves several cars, each with its own start and goal at the same index as
      // the car.
      for (double i = 0; i < Num(f, rq_tj_structs); ++i) {
        const CValue jam = At(f.Self(re_tj_struct), i);
        if (Struct(jam))
          slide(jam, Number(At(f.Self(re_tj_struct_start_x), i)), Number(At(f.Self(re_tj_struct_goal_x), i)));
      }
    }
    // Comes after the slides, so the cars have been placed for this last frame before the mode
    // changes and the slide stops being run.
    if (t >= d) {
      if (enemy == "police_pull_over") {
        // The mode is read again below, so the officer's walk is first looked at in this same
        // call.
        f.Self(re_mode) = CValue("police_pull_over_walk");
        if (Struct(car)) {
          f.Of(car, rq_draw_driver) = CValue(false);
          f.Of(car, rq_left_behind) = CValue(true);
        }
        // Placed at the x the car has just reached, so it must be made after the slide; without a
        // car it stands at 0.
        f.Self(rq_police_exit) =
            RoadSprite(f, {Obj(f, "spr_re_officer_exit"), Struct(car) ? CValue(f.Of(car, rq_x)) : CValue(0), CValue(0),
                           CValue(false), CValue(false)});
      } else if (enemy == "window_cleaner") {
        f.Self(re_mode) = CValue("window_cleaner_wait");
      } else {
        // Other scenes go straight to the player's side of the encounter. The police scene raises
        // tween_in only once the officer has arrived.
        f.Self(re_mode) = CValue("passive");
        f.Self(rq_tween_in) = CValue(true);
      }
    }
  }
  if (!Is(f.Self(re_mode), "police_pull_over_walk")) return;
  const CValue car = f.Self(rq_car_struct);
  if (Is(f.Self(rq_police_mode), "exit")) {
    const CValue leaving = f.Self(rq_police_exit);
    // A leaving officer that is gone counts as done, so the walk cannot hang.
    if (!Present(f, leaving) || Number(f.Of(leaving, rq_ii)) >= Number(f.Of(leaving, rq_iis)) - 0.5) {
      const double carX = Struct(car) ? Number(f.Of(car, rq_x)) : 0;
      // The walking sprite replaces the exit sprite beside the car: with the car at 300 and a
      // spawn offset of 10 it starts at 228.
      f.Self(rq_police) = RoadSprite(f, {Obj(f, "spr_re_officer_walk"), CValue(carX - 82 + Num(f, rq_police_spawn_x)),
                                         CValue(0), CValue(false), CValue(true)});
      // Leaving "exit" keeps a second officer from being made on the next frame. The walk below
      // then begins in this same call.
      f.Self(rq_police_mode) = CValue("walk");
    }
  }
  if (!Is(f.Self(rq_police_mode), "walk")) return;
  const CValue officer = f.Self(rq_police);
  if (!Present(f, officer)) return;
  bool walking = true;
  for (double i = 0; i < Num(f, rq_police_stop_frames); ++i) walking = false;
  const double speed = Num(f, rq_police_walk_speed);
  f.Of(officer, rq_draw_x) = CValue(Number(f.Of(officer, rq_draw_x)) + (walking ? speed : speed * 0.5));
  // Reached once the officer is at or past the stop. Setting both modes below ends the walk, so
  // the stand sprite, the sound and the camera zoom are set off once.
  if (Number(f.Of(officer, rq_draw_x)) < Num(f, rq_police_stop_x)) return;
  f.Of(officer, re_sprite) = Obj(f, "spr_re_officer_stand");
  f.Self(rq_police_mode) = CValue("wait");
  f.Self(rq_tween_in) = CValue(true);
  f.Self(re_mode) = CValue("passive");
  Call(f, recall_scr_sfx_play, {Obj(f, "snd_re_police_loop"), CValue(1), CValue(false)});
  Call(f, rqcall_scr_camera_zoom_time, {CValue(345), CValue(160), CValue(0.5), CValue(120)});
}
