// The car's own per-frame scripts (braking, slowing, starting up, the
// camera), then the pull-in to a side stop: the car's road position moves
// linearly to the stop's place while its screen offset eases in and out, and
// both arrive in the same frame, in which the scene becomes the side stop.
// Invariant: the side-stop hook runs once per pull-in, in the frame the mode
// becomes "side_stop".
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

void CarScriptsAndPullIn(const Ctx& c) {
  const CScriptFrame& f = c.f;
  Call(f, rcall_scr_car_slowing_down_and_starting_up);
  Call(f, rcall_scr_car_cam_control);
  if (!Is(f, rc_mode, "side_stop_slow_down")) return;
  RC_SET(side_stop_slow_down_t, R(f, rc_side_stop_slow_down_t) + 1);
  const double before = R(f, rc_car_pos_world);
  Copy(f, rc__stop_cpx, rc_side_stop_start_x_car_pos);
  const double t = R(f, rc_side_stop_slow_down_t), time = R(f, rc_side_stop_slow_down_time);
  const double start = R(f, rc_side_stop_slow_down_start), goal = R(f, rc__stop_cpx);
  const double pos =
      time > 0
          ? f.Call(qxl_Script_scr_tween_in_lin, {CValue(t), CValue(start), CValue(goal - start), CValue(time)}).Real()
          : goal;
  RC_SET(car_pos, pos);
  const double max = R(f, rc_car_pos_max, 100);
  RC_SET(car_pos_world, max != 0 ? pos / max * Positive(R(f, rc_road_length)) : 0);
  const double from = R(f, rc_stop_car_speed_x), to = R(f, rc_dest_car_dist);
  RC_SET(
      car_speed_x,
      time > 0
          ? f.Call(qxl_Script_scr_tween_in_out_sin, {CValue(t), CValue(from), CValue(to - from), CValue(time)}).Real()
          : to);
  RC_SET(side_stop_slow_down_speed, before - R(f, rc_car_pos_world));
  if (!Ge(t, time)) return;
  RC_SET(side_stop_slow_down_t, 0);
  RC_SET(mode, "side_stop");
  RC_SET(dest_mode, "intro");
  RC_SET(dest_pos, 0);
  Call(f, rcall_scr_trigger_side_stop);
}

}  // namespace road_step
