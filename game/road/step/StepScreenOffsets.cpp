// The road screen's own camera: the debug road-height keys, the slide of
// the scene away from a darkened screen half, the small look offset after
// the pointer or the right stick, and the road-height tween; then the
// interact button's reset and the skill-point panel's slide and animation.
// Invariant: after the camera stage road_y is the road height plus the
// current cool_cam_y; with the look offset off (trailer build, black-out)
// the last offset is given back first, so the height never drifts.
#include "game/road/step/CarMenuNames.h"
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

namespace {

// Shifts the road screen's camera and road height, with its state kept in the instance's own
// variables. CameraOffsets runs Slide, Look and RoadHeightTween in an order that matters: Look
// takes the last look offset out of road_y, the tween may then assign the bare height, and the new
// offset goes on last. The skill-point panel has a tween of its own that shares only the sine
// ease.
constexpr double kViewCentreX = 240, kViewCentreY = 135;

bool Held(const CScriptFrame& f, int key) { return f.Call(rfn_keyboard_check, {CValue(key)}).Bool(); }

double SinEase(const CScriptFrame& f, double t, double from, double change, double time) {
  // The script takes the change, not the end value: going from 10 to 4 passes a change of -6.
  return Num(f.Call(qxl_Script_scr_tween_in_out_sin, {CValue(t), CValue(from), CValue(change), CValue(time)}));
}

void Slide(const CScriptFrame& f) {
  if (GFlag(cmv_IGNORE_CAMERA_SPLIT)) return;
  const double left = Num(Read(f, "obj_world_drawer", cmv_prev_left_screen_alpha));
  const double right = Num(Read(f, "obj_world_drawer", cmv_prev_right_screen_alpha));
  const double x = R(f, rc_cam_x);
  // Each call closes a tenth of the remaining gap, so from 0 towards 100 cam_x goes 10, 19, 27.1.
  // With both halves dark, or neither, cam_x stays where it is.
  if (left > 0 && right == 0) RC_SET(cam_x, x + (R(f, rc_cam_x_left) - x) * 0.1);
  if (right > 0 && left == 0) {
    const double goal = B(f, rc_hh_exists) ? R(f, rc_cam_x_right_hh) : R(f, rc_cam_x_right);
    RC_SET(cam_x, x + (goal - x) * 0.1);
  }
}

void Look(const Ctx& c) {
  const CScriptFrame& f = c.f;
  // The last offset must come out before cool_cam_y is overwritten below, or road_y would keep a
  // part of it each frame.
  RC_SET(road_y, R(f, rc_road_y) - R(f, rc_cool_cam_y));
  if (GFlag(cmv_TRAILER_BUILD) || Exists(f, "obj_black_out")) {
    RC_SET(cool_cam_x, 0);
    RC_SET(cool_cam_y, 0);
    return;
  }
  // The shift runs against the pointer and is zero at the view centre: at mx 360 it is -(360 -
  // 240) / 240, so minus half of cool_cam_max_x.
  RC_SET(cool_cam_x, -(c.mx - kViewCentreX) / kViewCentreX * R(f, rc_cool_cam_max_x));
  RC_SET(cool_cam_y, -(c.my - kViewCentreY) / kViewCentreY * R(f, rc_cool_cam_max_y));
  if (!c.gamepad) return;
  RC_SET(cool_cam_x, 0);
  RC_SET(cool_cam_y, 0);
  const bool screenOpen = Num(Read(f, "obj_top_close_buttons", cmv_tcb_left_current_mode), -1) != -1 ||
                          Num(Read(f, "obj_top_close_buttons", cmv_tcb_right_current_mode), -1) != -1;
  if (screenOpen) return;
  const car_menu::Stick stick = car_menu::ReadStick(f, "right");
  RC_SET(cool_cam_x, R(f, rc_cool_cam_max_x) * Num(f.Call(rfn_lengthdir_x, {CValue(stick.dist), CValue(stick.dir)})));
  RC_SET(cool_cam_y, R(f, rc_cool_cam_max_y) * Num(f.Call(rfn_lengthdir_y, {CValue(stick.dist), CValue(stick.dir)})));
}

void RoadHeightTween(const CScriptFrame& f) {
  if (!B(f, rc_road_y_tweening)) return;
  const double t = R(f, rc_road_y_tween_t) + 1, time = R(f, rc_road_y_tween_time);
  RC_SET(road_y_tween_t, t);
  const double start = R(f, rc_road_y_tween_start);
  // Assigns road_y outright, which is why Look has to remove the offset first. A time of zero or
  // less jumps to the goal and ends the tween in the same frame.
  RC_SET(road_y,
         time > 0 ? SinEase(f, t, start, R(f, rc_road_y_tween_goal) - start, time) : R(f, rc_road_y_tween_goal));
  if (Ge(t, time)) {
    RC_SET(road_y_tween_t, 0);
    RC_SET(road_y_tweening, false);
    Copy(f, rc_road_y_tween_time, rc_road_y_tween_time_default);
  }
}

}  // namespace

void DebugRoadHeightKeys(const Ctx& c) {
  const CScriptFrame& f = c.f;
  // A running tween would overwrite road_y, so the keys do nothing until it has ended.
  if (!GFlag(rc_DEBUG_COMMANDS) || B(f, rc_road_y_tweening)) return;
  // 38 and 40 are the up and down arrows. Holding up takes 2 from road_y, 0.5 from cam_y and 1
  // from the bottom panels' extra height per call; both keys together cancel out.
  for (const auto& [key, sign] : {std::pair{38, -1.0}, std::pair{40, 1.0}}) {
    if (!Held(f, key)) continue;
    RC_SET(road_y, R(f, rc_road_y) + 2 * sign);
    RC_SET(cam_y, R(f, rc_cam_y) + 0.5 * sign);
    const double extra = Num(Read(f, "obj_stats_controller", cmv_bottom_ui_y_extra));
    Write(f, "obj_stats_controller", cmv_bottom_ui_y_extra, CValue(extra + sign));
  }
}

void CameraOffsets(const Ctx& c) {
  const CScriptFrame& f = c.f;
  Slide(f);
  if (GFlag(rc_DEBUG_COMMANDS)) {
    if (Held(f, 37)) RC_SET(cam_x, R(f, rc_cam_x) + 4);
    if (Held(f, 39)) RC_SET(cam_x, R(f, rc_cam_x) - 4);
  }
  Look(c);
  RoadHeightTween(f);
  RC_SET(road_y, R(f, rc_road_y) + R(f, rc_cool_cam_y));
}

void InteractButtonReset(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const CValue button = f.Self(cmv_interact_button).Get();
  // A value that is not a number, is negative or names no live instance is passed over.
  if (IsNumber(button) && button.Real() >= 0 && f.Call(rfn_instance_exists, {button}).Bool()) {
    f.Of(button, rc_active) = CValue(false);
  }
}

void SkillPointFrame(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const double time = R(f, rc_skill_point_frame_tween_time, 40);
  const double down = R(f, rc_skill_point_frame_y_down), up = R(f, rc_skill_point_frame_y_up);
  for (const bool in : {true, false}) {
    const CVariableBinding& running = in ? rc_skill_point_frame_tween_in : rc_skill_point_frame_tween_out;
    if (!B(f, running)) continue;
    const double t = R(f, rc_skill_point_frame_tween_t) + 1;
    RC_SET(skill_point_frame_tween_t, t);
    const double from = in ? down : up, to = in ? up : down;
    RC_SET(skill_point_frame_y, time > 0 ? SinEase(f, t, from, to - from, time) : to);
    if (Ge(t, time)) {
      RC_SET(skill_point_frame_tween_t, 0);
      Set(f, running, CValue(false));
    }
  }
  if (Num(Read(f, "obj_stats_controller", cmv_skill_points)) > 0) {
    double ii = R(f, rc_skill_point_frame_ii) + R(f, rc_skill_point_frame_is);
    if (Ge(ii, R(f, rc_skill_point_frame_iis))) ii = 0;
    RC_SET(skill_point_frame_ii, ii);
  } else {
    RC_SET(skill_point_frame_ii, 0);
  }
}

}  // namespace road_step
