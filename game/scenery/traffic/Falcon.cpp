// The falcon of its road event: it swoops in from the upper left along a
// sine ease, hovers ahead of the car with a slow two-axis wobble while the
// event lasts, and drifts back with the road (at half its pace) once told to
// leave; a black-out pushes it off to the right. It glides or flaps at
// random from one animation cycle to the next, with a wing sound per flap.
// Invariants: the swoop lasts `fly_in_time` steps and ends exactly at the
// goal, the first hover step falling in the same step; a leaving falcon is
// kept down to draw_x -100 and gone below it.
#include "game/scenery/traffic/ActorKit.h"

namespace road_falcon {

using namespace road_actor;

double Ease(const CScriptFrame& f, double t, double start, double goal, double duration) {
  return Num(
      f.Call(qxl_Script_scr_tween_in_out_sin, {CValue(t), CValue(start), CValue(goal - start), CValue(duration)}));
}

}  // namespace road_falcon

QXL_EVENT(obj_falcon, Create, 0) {
  using namespace road_falcon;
  Inherit(f);
  Sfx(f, Sound(f, "snd_falcon_arrive"));
  f.Self(ra_soar_sprite) = Spr(f, "spr_falcon_soar");
  f.Self(ra_flap_sprite) = Spr(f, "spr_falcon_flap");
  Show(f, f.Self(ra_soar_sprite).Get());
  SetN(f, ra_fly_y, 0);
  f.Self(rc_front) = CValue(true);
  f.Self(rc_way_back) = CValue(false);
  SetN(f, ra_start_x, -64);
  SetN(f, ra_start_y, -200);
  SetN(f, ra_goal_x, 368);
  SetN(f, ra_goal_y, -75);
  f.Self(rc_mode) = CValue("fly_in");
  SetN(f, ra_fly_in_t, 0);
  SetN(f, ra_fly_in_time, 200);
  SetN(f, ra_idle_t, 0);
  SetN(f, ra_x_wob, 0);
  SetN(f, ra_y_wob, 0);
  SetN(f, ra_idle_x_amp, 12);
  SetN(f, ra_idle_x_freq, 0.01);
  SetN(f, ra_idle_y_amp, 8);
  SetN(f, ra_idle_y_freq, 0.025);
}

QXL_EVENT(obj_falcon, Step, 0) {
  using namespace road_falcon;
  SetN(f, rto_draw_y, RoadR(f, rc_road_y) + R(f, ra_fly_y) + R(f, ra_y_wob));
  if (Animate(f)) {
    SetN(f, rto_ii, 0);
    Show(f, Choose(f, f.Self(ra_flap_sprite).Get(), f.Self(ra_soar_sprite).Get()));
    if (f.Self(rto_sprite).Get() == f.Self(ra_flap_sprite).Get()) SfxTag(f, "sfx_falcon_wing");
  }
  if (Is(f, rc_mode, "fly_in")) {
    Add(f, ra_fly_in_t, 1);
    const double t = R(f, ra_fly_in_t), d = R(f, ra_fly_in_time);
    SetN(f, rc_draw_x, Ease(f, t, R(f, ra_start_x), R(f, ra_goal_x), d));
    SetN(f, ra_fly_y, Ease(f, t, R(f, ra_start_y), R(f, ra_goal_y), d));
    if (Ge(t, d)) f.Self(rc_mode) = CValue("idle");
  }
  if (Is(f, rc_mode, "idle")) {
    Add(f, ra_idle_t, 1);
    const double t = R(f, ra_idle_t);
    SetN(f, ra_x_wob, std::sin(R(f, ra_idle_x_freq) * t) * R(f, ra_idle_x_amp));
    SetN(f, ra_y_wob, std::sin(R(f, ra_idle_y_freq) * t) * R(f, ra_idle_y_amp));
  }
  if (Is(f, rc_mode, "leave")) {
    Add(f, rc_draw_x, 0.5 * RoadR(f, rc_road_part_speed));
    if (R(f, rc_draw_x) < -100) {
      Destroy(f);
      return;
    }
  }
  if (Present(f, "obj_black_out")) {
    Add(f, rc_draw_x, 4);
    if (Ge(R(f, rc_draw_x), 544)) Destroy(f);
  }
}
