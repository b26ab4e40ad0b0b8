// The probe of tests/game/frame/frame.toml: nearest-instance answers at its
// creation, and camera requests at fixed steps (a zoom in at creation, a
// one-step zoom back at step 61, a zoom in and a standard zoom out later).
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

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

namespace frame_fx {

QXL_VAR(fx_steps);
QXL_VAR(fx_looks);
QXL_VAR(fx_shake_ok);
QXL_VAR(fx_last_look);
inline CVariableBinding fx_tween_in{"tween_in"};

// The tutorial's blur masks, fully faded in at once (their own fade is the tutorial's to test).
void MasksFull(const CScriptFrame& f) {
  const CValue masks = Game_ObjectIndex(f, "obj_blur_mask");
  if (!f.Call(fn_instance_exists, {masks}).Bool()) return;
  QXL_WITH(w, f, masks) {
    w.Self(var_alpha) = CValue(1);
    w.Self(fx_tween_in) = CValue(false);
  }
}

// A debug build: the developer keys of the compositor answer.
QXL_EVENT(obj_frame_fx, Create, 0) {
  Global(var_DEBUG_COMMANDS) = CValue(true);
  Global(var_STREAMER_MODE) = CValue(false);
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
  if (step == 60 || step == 65) MasksFull(f);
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

// Stand-ins for the weather's drop structs: a drop lives three updates, a
// trail two, neither draws anything; each construction is counted.
namespace frame_rain {

QXL_VAR(rain_drops_made);
QXL_VAR(rain_trails_made);
QXL_VAR(rain_log);
QXL_VAR(rain_steps);
QXL_VAR(rain_seen_drops);
QXL_VAR(rain_seen_trails);
QXL_VAR(life);

QXL_SCRIPT(frame_test_drop_update) {
  --f.Self(var_life);
  f.Self(var_dead) = CValue(CValue(f.Self(var_life)) <= 0);
}

QXL_SCRIPT(frame_test_drop_draw) {}

QXL_CONSTRUCTOR(frame_test_water_drop) {
  ++Global(var_rain_drops_made);
  f.Self(var_life) = CValue(3);
  f.Self(var_dead) = CValue(false);
  f.Self(var_update) = CValue::Method(&qxl_Script_frame_test_drop_update, f.self);
  f.Self(var_draw) = CValue::Method(&qxl_Script_frame_test_drop_draw, f.self);
}

QXL_CONSTRUCTOR(frame_test_water_drop_trail) {
  ++Global(var_rain_trails_made);
  f.Self(var_life) = CValue(2);
  f.Self(var_dead) = CValue(false);
  f.Self(var_alpha_dec) = CValue(0.02);
  f.Self(var_update) = CValue::Method(&qxl_Script_frame_test_drop_update, f.self);
  f.Self(var_draw) = CValue::Method(&qxl_Script_frame_test_drop_draw, f.self);
}

QXL_EVENT(obj_frame_rain, Create, 0) {
  Global(var_struct_water_drop) = CValue::Method(&qxl_Script_frame_test_water_drop, nullptr);
  Global(var_struct_water_drop_trail) = CValue::Method(&qxl_Script_frame_test_water_drop_trail, nullptr);
  Global(var_rain_drops_made) = CValue(0);
  Global(var_rain_trails_made) = CValue(0);
  Global(var_rain_seen_drops) = CValue(0);
  Global(var_rain_seen_trails) = CValue(0);
  Global(var_rain_steps) = CValue(0);
  Global(var_rain_log) = CValue("");
}

// Drizzle at intensity 0 from step 1, at 1 from step 200; steady rain alone
// from 300; dry from 400.
QXL_EVENT(obj_frame_rain, Step, 0) {
  ++Global(var_rain_steps);
  const int step = CValue(Global(var_rain_steps)).Int();
  const CValue drawer = Game_ObjectIndex(f, "obj_world_drawer");
  if (step == 1) {
    f.Of(drawer, var_rain_active) = CValue(true);
    f.Of(drawer, var_pre_rain) = CValue(true);
  }
  if (step == 200) f.Of(drawer, var_pre_rain_intensity) = CValue(1);
  if (step == 300) {
    f.Of(drawer, var_pre_rain) = CValue(false);
    f.Of(drawer, var_raining) = CValue(true);
  }
  if (step == 400) f.Of(drawer, var_raining) = CValue(false);
}

// After the compositor's Step: "step:+drops/+trails" for each Step that
// made any, and "step:dry" when the layer stops.
QXL_EVENT(obj_frame_rain, Step, 2) {
  const int step = CValue(Global(var_rain_steps)).Int();
  const int drops = CValue(Global(var_rain_drops_made)).Int() - CValue(Global(var_rain_seen_drops)).Int();
  const int trails = CValue(Global(var_rain_trails_made)).Int() - CValue(Global(var_rain_seen_trails)).Int();
  std::string line;
  if (drops > 0 || trails > 0)
    line = std::to_string(step) + ":+" + std::to_string(drops) + "/+" + std::to_string(trails);
  const CValue drawer = Game_ObjectIndex(f, "obj_world_drawer");
  if (step > 1 && step < 420 && !f.Of(drawer, var_rain_active).Bool() && CValue(Global(var_rain_log)).Text() &&
      std::string(CValue(Global(var_rain_log)).Text()).find("dry") == std::string::npos) {
    line = std::to_string(step) + ":dry";
  }
  if (!line.empty()) {
    const std::string log = CValue(Global(var_rain_log)).Text();
    Global(var_rain_log) = CValue((log.empty() ? line : log + " " + line).c_str());
  }
  Global(var_rain_seen_drops) = Global(var_rain_drops_made);
  Global(var_rain_seen_trails) = Global(var_rain_trails_made);
}

}  // namespace frame_rain

}  // namespace frame_game
