// The probe of tests/game/frame/frame.toml: nearest-instance answers at its
// creation, and camera requests at fixed steps (a zoom in at creation, a
// one-step zoom back at step 61, a zoom in and a standard zoom out later).
#include <cmath>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

QXL_DECLARE_SCRIPT(scr_instance_nth_nearest);
QXL_DECLARE_SCRIPT(scr_camera_zoom);
QXL_DECLARE_SCRIPT(scr_camera_zoom_time);
QXL_DECLARE_SCRIPT(scr_camera_zoom_out);

namespace frame_game {

QXL_VAR(frame_nearest_1);
QXL_VAR(frame_nearest_2);
QXL_VAR(frame_nearest_3);
QXL_VAR(frame_nearest_9);
QXL_VAR(frame_nearest_0);
QXL_VAR(frame_nearest_none);
QXL_VAR(frame_probe_steps);

QXL_EVENT(obj_frame_probe, Create, 0) {
  const CValue boxes = Game_ObjectIndex(f, "obj_frame_box");
  auto nearest = [&](int n) {
    return f.Call(qxl_Script_scr_instance_nth_nearest, {CValue(105), CValue(105), boxes, CValue(n)});
  };
  Global(var_frame_nearest_1) = nearest(1);
  Global(var_frame_nearest_2) = nearest(2);
  Global(var_frame_nearest_3) = nearest(3);
  Global(var_frame_nearest_9) = nearest(9);
  Global(var_frame_nearest_0) = nearest(0);
  Global(var_frame_nearest_none) = f.Call(qxl_Script_scr_instance_nth_nearest,
                                          {CValue(0), CValue(0), Game_ObjectIndex(f, "obj_frame_empty"), CValue(1)});
  Global(var_frame_probe_steps) = CValue(0);
  f.Call(qxl_Script_scr_camera_zoom, {CValue(240), CValue(135), CValue(0.5)});
}

QXL_EVENT(obj_frame_probe, Step, 0) {
  ++Global(var_frame_probe_steps);
  const int step = CValue(Global(var_frame_probe_steps)).Int();
  if (step == 61) f.Call(qxl_Script_scr_camera_zoom_time, {CValue(240), CValue(135), CValue(1), CValue(1)});
  if (step == 70) f.Call(qxl_Script_scr_camera_zoom_time, {CValue(100), CValue(100), CValue(0.5), CValue(0)});
  if (step == 80) f.Call(qxl_Script_scr_camera_zoom_out);
}

}  // namespace frame_game

QXL_DECLARE_SCRIPT(scr_dark_screen_left);
QXL_DECLARE_SCRIPT(scr_screen_shake_set);
QXL_DECLARE_SCRIPT(scr_screen_shake_add);
QXL_DECLARE_SCRIPT(scr_full_screen_blur);
QXL_DECLARE_SCRIPT(scr_create_blur_mask);
QXL_DECLARE_SCRIPT(scr_remove_all_blur_masks);

namespace frame_fx {

QXL_VAR(fx_steps);
QXL_VAR(fx_looks);
QXL_VAR(fx_shake_ok);
QXL_VAR(fx_last_look);

// A debug build: the developer keys of the compositor answer.
QXL_EVENT(obj_frame_fx, Create, 0) {
  Global(var_DEBUG_COMMANDS) = CValue(true);
  Global(var_LOST_FOCUS) = CValue(false);
  Global(var_fx_steps) = CValue(0);
  Global(var_fx_looks) = CValue("0");
  Global(var_fx_last_look) = CValue(0);
  Global(var_fx_shake_ok) = CValue(true);
}

// Requests, before the compositor's own Step of the same frame.
QXL_EVENT(obj_frame_fx, Step, 0) {
  ++Global(var_fx_steps);
  const int step = CValue(Global(var_fx_steps)).Int();
  if (step == 1) f.Call(qxl_Script_scr_dark_screen_left);
  if (step == 10) f.Call(qxl_Script_scr_screen_shake_set, {CValue(5)});
  if (step == 30) f.Call(qxl_Script_scr_full_screen_blur, {CValue(true)});
  if (step == 40) f.Call(qxl_Script_scr_full_screen_blur, {CValue(false)});
  if (step == 60) f.Call(qxl_Script_scr_create_blur_mask, {CValue(10), CValue(20), CValue(30), CValue(40)});
  if (step == 65) f.Call(qxl_Script_scr_create_blur_mask, {CValue(50), CValue(60), CValue(70), CValue(80)});
  if (step == 70) f.Call(qxl_Script_scr_remove_all_blur_masks);
  if (step == 71) f.Call(qxl_Script_scr_remove_all_blur_masks);
}

// After the compositor's Step: the shake stays within its strength before
// the fall (strength + 1 now), two adds after it sum, and each look change
// is recorded.
QXL_EVENT(obj_frame_fx, Step, 2) {
  const int step = CValue(Global(var_fx_steps)).Int();
  const CValue drawer = Game_ObjectIndex(f, "obj_world_drawer");
  const double shake = CValue(f.Of(drawer, var_shake)).Real();
  if (step >= 10 && step <= 14) {
    const double limit = shake + 1;
    if (std::abs(CValue(f.Of(drawer, var_shake_x)).Real()) > limit ||
        std::abs(CValue(f.Of(drawer, var_shake_y)).Real()) > limit || limit != 15 - step) {
      Global(var_fx_shake_ok) = CValue(false);
    }
  }
  if (step == 20) {
    f.Call(qxl_Script_scr_screen_shake_add, {CValue(3)});
    f.Call(qxl_Script_scr_screen_shake_add, {CValue(3)});
  }
  const CValue look = f.Of(drawer, var_current_lut_map);
  if (look != Global(var_fx_last_look)) {
    Global(var_fx_last_look) = look;
    Global(var_fx_looks) = CValue(Global(var_fx_looks)) + CValue(" ") + f.Call(fn_string, {look});
  }
}

}  // namespace frame_fx
