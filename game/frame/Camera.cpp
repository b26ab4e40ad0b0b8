// The game camera of view 0, owned by obj_camera: zoom requests ease the view
// from where it is to a rectangle over a number of steps (sine in-out), and
// a zoomed-in view drifts on two slow sine waves. A zoom time below 1 counts
// as 1, so the easing never divides by zero and no view goes NaN.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

namespace camera {

// One request, in an instance of obj_camera.
void Request(const CWith& w, const CValue& x, const CValue& y, const CValue& w_goal, const CValue& h_goal,
             const CValue& time, bool centred) {
  // A time of 1 completes on the next zooming Step: the timer goes from 0 to 1, the easing yields
  // the goal, and the mode returns to "idle".
  w.Self(var_zoom_time) = time < 1 ? CValue(1) : time;
  w.Self(var_zoom_mode) = CValue("zooming");
  w.Self(var_zoom_t) = CValue(0);
  w.Self(var_zoom_goal_w) = w_goal;
  w.Self(var_zoom_goal_h) = h_goal;
  if (centred) {
    // Turns a centre point into the top-left corner the view needs: x 300 with a goal width of 240
    // gives 180.
    w.Self(var_zoom_goal_x) = x - w_goal * 0.5;
    w.Self(var_zoom_goal_y) = y - h_goal * 0.5;
  } else {
    w.Self(var_zoom_goal_x) = x;
    w.Self(var_zoom_goal_y) = y;
  }
  // The start is wherever the view stands now, so a request that interrupts a running zoom
  // continues from the point reached instead of jumping back.
  w.Self(var_zoom_start_x) = w.Self(var_zoom_x);
  w.Self(var_zoom_start_y) = w.Self(var_zoom_y);
  w.Self(var_zoom_start_w) = w.Self(var_zoom_w);
  w.Self(var_zoom_start_h) = w.Self(var_zoom_h);
}

// The scale is a fraction of the 480 by 270 view, so 0.5 asks for 240 by 135 around (x, y). An
// undefined time selects the standard time held by the camera instance.
void Zoom(const CScriptFrame& f, const CValue& time) {
  const CValue x = f.Arg(0), y = f.Arg(1), scale = f.Arg(2);
  QXL_WITH(w, f, Game_ObjectIndex(f, "obj_camera")) {
    Request(w, x, y, scale * 480, scale * 270, time.IsUndefined() ? CValue(w.Self(var_zoom_time_standard)) : time,
            true);
  }
}

// start + tween of the way to the goal, for one of the four view values.
CValue Ease(const CScriptFrame& f, const CVariableBinding& start, const CVariableBinding& goal) {
  // The tween takes elapsed steps, start value, change and duration, so it gets the difference,
  // not the goal: a width going from 480 to 240 passes -240 and stands at 360 halfway.
  const CValue s = f.Self(start);
  return f.Call(qxl_Script_scr_tween_in_out_sin, {f.Self(var_zoom_t), s, f.Self(goal) - s, f.Self(var_zoom_time)});
}

}  // namespace camera

QXL_SCRIPT(scr_camera_zoom) { camera::Zoom(f, CValue()); }
QXL_SCRIPT(scr_camera_zoom_time) { camera::Zoom(f, f.Arg(3)); }
QXL_SCRIPT(scr_camera_zoom_out) {
  QXL_WITH(w, f, Game_ObjectIndex(f, "obj_camera")) {
    // Here (0, 0) is already the top-left corner. Centring it would put the full 480 by 270 view
    // at (-240, -135).
    camera::Request(w, CValue(0), CValue(0), w.Self(var_normal_goal_w), w.Self(var_normal_goal_h),
                    w.Self(var_zoom_time_standard), false);
  }
}

QXL_VAR(scr_camera_zoom);
QXL_VAR(scr_camera_zoom_time);
QXL_VAR(scr_camera_zoom_out);
QXL_GLOBAL_SCRIPT(scr_camera_zoom_scripts) {
  Global(var_scr_camera_zoom) = CValue::Method(&qxl_Script_scr_camera_zoom, nullptr);
  Global(var_scr_camera_zoom_time) = CValue::Method(&qxl_Script_scr_camera_zoom_time, nullptr);
  Global(var_scr_camera_zoom_out) = CValue::Method(&qxl_Script_scr_camera_zoom_out, nullptr);
}

// Starts idle at full size, so Step neither eases nor drifts until a request arrives. The start
// and goal values set here are placeholders, since a request overwrites them all before the easing
// reads them.
QXL_EVENT(obj_camera, Create, 0) {
  f.Self(var_camera) = f.Call(fn_camera_create);
  f.Call(fn_camera_apply, {f.Self(var_camera)});
  f.Call(fn_camera_set_view_pos, {f.Self(var_camera), CValue(0), CValue(0)});
  f.Call(fn_camera_set_view_size, {f.Self(var_camera), CValue(480), CValue(270)});
  f.Call(fn_view_set_camera, {CValue(0), f.Self(var_camera)});
  f.Self(var_normal_goal_w) = CValue(480);
  f.Self(var_normal_goal_h) = CValue(270);
  f.Self(var_zoom_w) = CValue(480);
  f.Self(var_zoom_h) = CValue(270);
  f.Self(var_zoom_x) = CValue(0);
  f.Self(var_zoom_y) = CValue(0);
  f.Self(var_zoom_start_w) = CValue(0);
  f.Self(var_zoom_start_h) = CValue(0);
  f.Self(var_zoom_start_x) = CValue(0);
  f.Self(var_zoom_start_y) = CValue(0);
  f.Self(var_zoom_goal_w) = CValue(240);
  f.Self(var_zoom_goal_h) = CValue(135);
  f.Self(var_zoom_t) = CValue(0);
  f.Self(var_zoom_time) = CValue(60);
  f.Self(var_zoom_time_standard) = CValue(60);
  f.Self(var_zoom_mode) = CValue("idle");
  f.Self(var_zoomed_in_wob_x) = CValue(0);
  f.Self(var_zoomed_in_wob_y) = CValue(0);
  f.Self(var_ziw_t) = CValue(0);
  f.Self(var_ziw_amp_x) = CValue(2);
  f.Self(var_ziw_freq_x) = CValue(0.025);
  f.Self(var_ziw_amp_y) = CValue(1);
  f.Self(var_ziw_freq_y) = CValue(0.05);
}

QXL_EVENT(obj_camera, Step, 0) {
  if (f.Call(fn_keyboard_check_pressed, {CValue(90)}).Bool() && CValue(Global(var_DEBUG_COMMANDS)).Bool()) {
    // Tests the current width, not the mode, so a press partway through zooming in turns the view
    // back out.
    if (CValue(f.Self(var_zoom_w)) < CValue(f.Self(var_normal_goal_w))) {
      f.Call(qxl_Script_scr_camera_zoom_out);
    } else {
      f.Call(qxl_Script_scr_camera_zoom, {Global(var_MX), Global(var_MY), CValue(0.5)});
    }
  }
  if (CValue(f.Self(var_zoom_mode)) == CValue("zooming")) {
    // Counting before easing makes the timer run from 1 up to the zoom time, so with 60 steps the
    // sixtieth lands exactly on the goal.
    ++f.Self(var_zoom_t);
    f.Self(var_zoom_w) = camera::Ease(f, var_zoom_start_w, var_zoom_goal_w);
    f.Self(var_zoom_h) = camera::Ease(f, var_zoom_start_h, var_zoom_goal_h);
    f.Self(var_zoom_x) = camera::Ease(f, var_zoom_start_x, var_zoom_goal_x);
    f.Self(var_zoom_y) = camera::Ease(f, var_zoom_start_y, var_zoom_goal_y);
    f.Call(fn_camera_set_view_size, {f.Self(var_camera), f.Self(var_zoom_w), f.Self(var_zoom_h)});
    f.Call(fn_camera_set_view_pos, {f.Self(var_camera), f.Self(var_zoom_x), f.Self(var_zoom_y)});
    if (CValue(f.Self(var_zoom_t)) >= CValue(f.Self(var_zoom_time))) f.Self(var_zoom_mode) = CValue("idle");
  }
  // A separate test, not an else: the step that finishes a zoom has just set "idle" and can begin
  // the drift at once.
  if (CValue(f.Self(var_zoom_mode)) == CValue("idle")) {
    if (CValue(f.Self(var_zoom_w)) < 480) {
      ++f.Self(var_ziw_t);
      const CValue t = f.Self(var_ziw_t);
      // The sine takes radians, so 0.025 per step gives a sideways cycle of about 251 steps, and
      // 0.05 a vertical one of about 126.
      f.Self(var_zoomed_in_wob_x) = f.Call(fn_sin, {CValue(f.Self(var_ziw_freq_x)) * t}) * f.Self(var_ziw_amp_x);
      f.Self(var_zoomed_in_wob_y) = f.Call(fn_sin, {CValue(f.Self(var_ziw_freq_y)) * t}) * f.Self(var_ziw_amp_y);
      // The drift is added only to the position sent to the camera. Storing it in the zoom
      // position would accumulate the offsets step after step.
      f.Call(fn_camera_set_view_pos, {f.Self(var_camera), f.Self(var_zoom_x) + f.Self(var_zoomed_in_wob_x),
                                      f.Self(var_zoom_y) + f.Self(var_zoomed_in_wob_y)});
    } else {
      // Back at full width the counter restarts, so the next drift grows from almost nothing: its
      // first sideways offset is about 0.05.
      f.Self(var_ziw_t) = CValue(0);
    }
  }
}

// Room Start: view settings belong to each room, so view 0 must be given this camera again.
QXL_EVENT(obj_camera, Other, 4) { f.Call(fn_view_set_camera, {CValue(0), f.Self(var_camera)}); }
