// The junkyard's guide and the cars' shapes: the guide walks by the
// direction verbs or along a clicked path, passes time while it walks,
// highlights the car whose bounds it touches and presses the close button
// when it walks out through the lane at the bottom; blockers are the cars'
// solid bodies, bounds the zones in which the guide reaches a car.
// Invariants: x stays within the walk area everywhere and y too outside the
// exit lane; a free walk never ends a step inside a blocker; an inactive
// guide stands still and keeps its path.
#include <algorithm>

#include "game/people/PeopleKit.h"

namespace junkyard_guide {

using namespace people_kit;

CValue Yard(const CScriptFrame& f) { return Obj(f, "obj_junkyard"); }

void FreeWalk(const CScriptFrame& f) {
  const struct {
    const char* verb;
    int angle;
  } verbs[] = {{"up", 90}, {"down", 270}, {"left", 180}, {"right", 0}};
  const double acc = R(f.Self(pk_acc).Get()), top = R(f.Self(pk_move_speed_max).Get());
  for (const auto& v : verbs) {
    if (!Ask(f, pkc_input_check, {CValue(v.verb)})) continue;
    if (Exists(f, "obj_junkyard")) {
      f.Of(Yard(f), pk_car_highlighted) = CValue(-1);
      f.Of(Yard(f), pk_inspect_menu_active) = CValue(false);
    }
    f.Call(pkf_motion_add, {CValue(v.angle), CValue(acc)});
  }
  const double speed = std::clamp(R(Mine(f, "speed")) - R(f.Self(pk_deacc).Get()), 0.0, top);
  SetMine(f, "speed", CValue(speed));
  if (speed > acc * 2) f.Self(pk_pass_time) = CValue(true);
  SetMine(f, "image_angle", Mine(f, "direction"));
  const double imageSpeed = speed / top;
  SetMine(f, "image_speed", CValue(imageSpeed));
  SetMine(f, "sprite_index", CValue(imageSpeed <= 0 ? kSprGuideStand : kSprGuideWalk));
}

void PathWalk(const CScriptFrame& f) {
  f.Self(pk_pass_time) = CValue(true);
  const CValue gx = f.Self(pk_path_goal_x).Get(), gy = f.Self(pk_path_goal_y).Get();
  f.Call(pkf_mp_potential_step_object, {gx, gy, f.Self(pk_move_speed_max).Get(), Obj(f, "obj_junkyard_car_blocker")});
  SetMine(f, "image_angle", Mine(f, "direction"));
  SetMine(f, "image_speed", CValue(1));
  SetMine(f, "sprite_index", CValue(kSprGuideWalk));
  const double d = R(f.Call(pkf_point_distance, {Mine(f, "x"), Mine(f, "y"), gx, gy}));
  if (d < 2) f.Self(pk_on_a_path) = CValue(false);
}

}  // namespace junkyard_guide

QXL_EVENT(obj_junkyard_guy, Create, 0) {
  f.Self(pk_active) = CValue(false);
  f.Self(pk_move_speed_max) = CValue(0.5);
  f.Self(pk_acc) = CValue(0.05);
  f.Self(pk_deacc) = CValue(0.025);
  f.Self(pk_footstep_t) = CValue(0);
  f.Self(pk_footstep_tick) = CValue(20);
  f.Self(pk_on_a_path) = CValue(false);
  f.Self(pk_path_goal_x) = CValue(0);
  f.Self(pk_path_goal_y) = CValue(0);
  f.Self(pk_on_a_path_car_id) = CValue(-1);
  f.Self(pk_pass_time) = CValue(false);
  f.Self(pk_bounds_x1) = CValue(11);
  f.Self(pk_bounds_y1) = CValue(32);
  f.Self(pk_bounds_x2) = CValue(230);
  f.Self(pk_bounds_y2) = CValue(194);
  f.Self(pk_exit_x1) = CValue(28);
  f.Self(pk_exit_x2) = CValue(57);
}

QXL_EVENT(obj_junkyard_guy, Step, 0) {
  using namespace junkyard_guide;
  if (!Given(Field(f, SelfId(f), pk_move_speed_max))) return;  // a child without the guide's Create
  bool active = Exists(f, "obj_junkyard") && Flag(Field(f, Yard(f), pk_active)) && !Exists(f, "obj_vignette");
  f.Self(pk_active) = CValue(active);
  f.Self(pk_pass_time) = CValue(false);
  if (active) {
    if (Flag(f.Self(pk_on_a_path).Get())) {
      PathWalk(f);
    } else {
      FreeWalk(f);
    }
    if (Flag(f.Self(pk_pass_time).Get())) {
      f.Self(pk_footstep_t) += CValue(1);
      if (R(f.Self(pk_footstep_t).Get()) >= R(f.Self(pk_footstep_tick).Get())) {
        f.Self(pk_footstep_t) = CValue(0);
        Call(f, pkc_scr_sfx_play, {Call(f, pkc_scr_get_random_asset_from_tag, {CValue("sfx_exp_forest_step")})});
      }
    }
  } else {
    SetMine(f, "speed", CValue(0));
  }
  const double x1 = R(f.Self(pk_bounds_x1).Get()), x2 = R(f.Self(pk_bounds_x2).Get());
  const double y1 = R(f.Self(pk_bounds_y1).Get()), y2 = R(f.Self(pk_bounds_y2).Get());
  const double x = std::clamp(R(Mine(f, "x")), x1, x2);
  SetMine(f, "x", CValue(x));
  const double y = R(Mine(f, "y"));
  const bool inLane = x >= R(f.Self(pk_exit_x1).Get()) && x < R(f.Self(pk_exit_x2).Get()) && y > y2 - 8;
  if (inLane) {
    if (y > y2 + 8 && active && Exists(f, "obj_top_close_buttons")) {
      const CValue button = Field(f, Obj(f, "obj_top_close_buttons"), pk_tcb_right_button);
      if (Live(f, button)) f.Of(button, pk_clicked) = CValue(true);
    }
  } else {
    SetMine(f, "y", CValue(std::clamp(y, y1, y2)));
  }
}

QXL_EVENT(obj_junkyard_guy, Collision, obj_junkyard_car_blocker) {
  using namespace junkyard_guide;
  if (Flag(f.Self(pk_on_a_path).Get())) return;
  const CValue other = f.OtherValue();
  const CValue ox = Builtin(f, other, "x"), oy = Builtin(f, other, "y");
  // Bounded: each pass moves the guide one pixel away from the blocker's origin.
  for (int guard = 0; guard < 1000; ++guard) {
    if (!f.Call(pkf_place_meeting, {Mine(f, "x"), Mine(f, "y"), other}).Bool()) break;
    SetMine(f, "speed", CValue(0));
    const double a = R(f.Call(pkf_point_direction, {Mine(f, "x"), Mine(f, "y"), ox, oy}));
    SetMine(f, "x", CValue(R(Mine(f, "x")) - R(f.Call(pkf_lengthdir_x, {CValue(1), CValue(a)}))));
    SetMine(f, "y", CValue(R(Mine(f, "y")) - R(f.Call(pkf_lengthdir_y, {CValue(1), CValue(a)}))));
  }
}

QXL_EVENT(obj_junkyard_guy, Collision, obj_junkyard_car_interact_bounds) {
  using namespace junkyard_guide;
  if (!Exists(f, "obj_junkyard")) return;
  const CValue yard = Yard(f);
  const CValue car = f.Other(pk_car_id).Get();
  if (Flag(f.Self(pk_on_a_path).Get())) {
    if (f.Self(pk_on_a_path_car_id).Get() == car) {
      f.Of(yard, pk_car_highlighted) = car;
      f.Self(pk_on_a_path) = CValue(false);
      f.Self(pk_on_a_path_car_id) = CValue(-1);
    }
    return;
  }
  if (R(f.Of(yard, pk_car_highlighted).Get()) == -1) f.Of(yard, pk_car_highlighted) = car;
}

QXL_EVENT(obj_junkyard_guy, Draw, 0) {}
QXL_EVENT(obj_junkyard_car_interact_bounds, Create, 0) { f.Self(pk_car_id) = CValue(-1); }
QXL_EVENT(obj_junkyard_car_interact_bounds, Draw, 0) {}
QXL_EVENT(obj_junkyard_car_blocker, Draw, 0) {}

QXL_EVENT(obj_salvage_bar, Create, 0) { people_kit::SetMine(f, "image_speed", CValue(0)); }

QXL_EVENT(obj_salvage_marker, Create, 0) { f.Self(pk_collision) = CValue(false); }

// Before the junkyard's Step: a press this step is judged against the
// pointer as it was drawn last frame.
QXL_EVENT(obj_salvage_marker, Step, 1) {
  using namespace people_kit;
  f.Self(pk_collision) = CValue(false);
  SetMine(f, "image_blend", CValue(65535));
  const CValue bars = Obj(f, "obj_salvage_bar");
  if (bars.Real() >= 0 && f.Call(pkf_place_meeting, {Mine(f, "x"), Mine(f, "y"), bars}).Bool()) {
    f.Self(pk_collision) = CValue(true);
    SetMine(f, "image_blend", CValue(8388736));
  }
}
