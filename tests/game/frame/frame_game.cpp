// The probe of tests/game/frame/frame.toml: nearest-instance answers at its
// creation, and camera requests at fixed steps (a zoom in at creation, a
// one-step zoom back at step 61, a zoom in and a standard zoom out later).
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
