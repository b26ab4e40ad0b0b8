// The hitchhiker fade obj_hh_fade: the menu colour fades in (30 steps),
// holds while a car door opens and closes (20), and fades out (30); at the
// end of the hold the car's hitchhikers switch between the destination and
// the car, and a fade made for leaving resumes the departure at its end.
// Invariant: every fade runs all three phases in order, a phase ending
// handing over to the next within the same step, and changes only
// `hide_dest_hhs` (and, when leaving, calls the departure once).
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/ScreenNames.h"

QXL_EVENT(obj_hh_fade, Create, 0) {
  Game_SetDepth(f, -2);
  f.Self(hsv_fade_in_time) = CValue(30);
  f.Self(hsv_linger_time) = CValue(20);
  f.Self(hsv_fade_out_time) = CValue(30);
  f.Self(var_alpha) = CValue(0);
  f.Self(hsv_fade_t) = CValue(0);
  f.Self(hsv_leaving) = CValue(false);
  f.Self(hkv_mode) = CValue("fade_in");
  f.Self(hsv_hide_them) = CValue(true);
}

QXL_EVENT(obj_hh_fade, Step, 0) {
  using namespace hh_screens;
  using hh_kit::Is;
  if (Is(f.Self(hkv_mode), "fade_in")) {
    const double t = Num(f.Self(hsv_fade_t)) + 1, time = Num(f.Self(hsv_fade_in_time));
    f.Self(hsv_fade_t) = CValue(t);
    f.Self(var_alpha) = CValue(t / time);
    if (t >= time) {
      f.Self(hkv_mode) = CValue("linger");
      f.Self(hsv_fade_t) = CValue(0);
      SfxTag(f, "sfx_volvo_door_open");
    }
  }
  if (Is(f.Self(hkv_mode), "linger")) {
    const double t = Num(f.Self(hsv_fade_t)) + 1;
    f.Self(hsv_fade_t) = CValue(t);
    if (t >= Num(f.Self(hsv_linger_time))) {
      f.Self(hkv_mode) = CValue("fade_out");
      f.Self(hsv_fade_t) = CValue(0);
      SfxTag(f, "sfx_volvo_door_close");
      if (hh_kit::Exists(f, "obj_road_controller")) f.Of(hh_kit::Road(f), hkv_hide_dest_hhs) = f.Self(hsv_hide_them);
    }
  }
  if (Is(f.Self(hkv_mode), "fade_out")) {
    const double t = Num(f.Self(hsv_fade_t)) + 1, time = Num(f.Self(hsv_fade_out_time));
    f.Self(hsv_fade_t) = CValue(t);
    f.Self(var_alpha) = CValue(1 - t / time);
    if (t >= time) {
      if (Yes(f.Self(hsv_leaving))) By(f, hsc_scr_leave_dest);
      f.Call(fn_instance_destroy);
    }
  }
}

QXL_EVENT(obj_hh_fade, Draw, 73) {
  using namespace hh_screens;
  By(f, hsc_scr_draw_gui_begin);
  f.Call(fn_draw_clear_alpha, {Global(var_MENU_COL).Get(), f.Self(var_alpha)});
  By(f, hsc_scr_draw_gui_end);
}
