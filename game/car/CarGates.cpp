// When the player may act on the car: the move gate and the car menu gate,
// pure queries over the flags of the screens that hold the player's hands;
// the hit tests on the car's rectangle; and the road scene's camera offset,
// which pans, holds and relaxes.
// Invariant: the gates change nothing; a screen object that has no instance
// does not block (the game room normally holds one of each).
#include "game/car/CarKit.h"

// Answers whether the car may move, whether its menu may open and whether the mouse is on it, and
// steps the road scene's camera offset. Both gates read flags and instances of other screens
// through the soft readers, so an unset field counts as false. The click test builds on the hover
// test, whose rectangle includes cam_x and so follows a pan. The two start scripts store a pan on
// the road controller; scr_car_cam_control then advances it one step per call, reading its own
// self, so it has to run as that controller.
QXL_DECLARE_SCRIPT(scr_tween_out_exp);

namespace car_gates {

using namespace car_kit;

bool Gamepad(const CScriptFrame& f) { return Flag(Call(f, ccl_input_player_using_gamepad)); }
bool Active(const CScriptFrame& f, const char* object) { return ReadFlag(f, object, cv_active); }
bool AnyExists(const CScriptFrame& f, std::initializer_list<const char*> objects) {
  for (const char* o : objects) {
    if (Exists(f, o)) return true;
  }
  return false;
}

// Returns true at the first screen found in the way. The glovebox and status modes count only
// while a gamepad is in use; with the mouse those two flags are ignored.
bool MoveBlocked(const CScriptFrame& f) {
  const bool pad = Gamepad(f);
  if (Exists(f, "obj_event")) return true;
  if (pad && ReadFlag(f, "obj_glovebox_lid", cv_gp_gb_mode)) return true;
  if (pad && ReadFlag(f, "obj_stats_controller", cv_gp_status_mode)) return true;
  if (AnyExists(f, {"obj_dialogue", "obj_hospital_visit", "obj_options", "obj_ending", "obj_music_unlock",
                    "obj_character_creation", "obj_road_event", "obj_garage_ui", "obj_popup_hold", "obj_introspection",
                    "obj_quest_window"})) {
    return true;
  }
  if (Flag(Call(f, ccl_scr_tutorial_current_action, {CValue("car_menu_open_wait")}))) return true;
  if (AnyExists(f, {"obj_time_pass", "obj_car_menu_tutorial", "obj_hh_fade", "obj_black_out"})) return true;
  if (Active(f, "obj_work_ui") || Active(f, "obj_explore_menu")) return true;
  if (ReadFlag(f, "obj_stats_controller", cv_stat_menu_show) || GFlag(cv_CINEMATIC)) return true;
  if (Active(f, "obj_journal") || Active(f, "obj_calendar") || Active(f, "obj_music_menu")) return true;
  if (ReadFlag(f, "obj_map", cv_show) || ReadFlag(f, "obj_map_3d_test", cv_show) || Active(f, "obj_inventory")) {
    return true;
  }
  return Exists(f, "obj_race_controller") && ReadFlag(f, "obj_race_controller", cv_racing);
}

// The menu gate's test for one road controller (w's self).
bool MenuPasses(const CScriptFrame& f, const CWith& w) {
  // A missing object or unset mode reads as -1 below, the same as a side not in use. With left 2
  // and right -1 the menu may still open; only two values other than -1 refuse it.
  const CValue left = Read(f, "obj_top_close_buttons", cv_tcb_left_current_mode);
  const CValue right = Read(f, "obj_top_close_buttons", cv_tcb_right_current_mode);
  const bool bothInUse = Exists(f, "obj_top_close_buttons") && Num(left, -1) != -1 && Num(right, -1) != -1;
  if (Flag(car_kit::Mine(w, cv_cm_active))) return false;
  if (AnyExists(f, {"obj_popup_hold", "obj_road_event", "obj_casino_interface", "obj_road_event_post"})) return false;
  if (ReadFlag(f, "obj_inventory", cv_outside_grid_active) || Active(f, "obj_inventory")) return false;
  if (bothInUse) return false;
  if (ReadFlag(f, "obj_map", cv_show)) return false;
  if (Gamepad(f) && Active(f, "obj_journal")) return false;
  if (Flag(car_kit::Mine(w, cv_driver_outside_draw)) || Flag(car_kit::Mine(w, cv_stopping))) return false;
  if (AnyExists(f, {"obj_event", "obj_move_car_tutorial_simplified"})) return false;
  // Refuses while slot 40 is zero, and also when the array is too short or obj_stats_controller
  // has no instance, because the undefined value reads as false.
  if (!Flag(Counter(f, 40))) return false;
  if (Active(f, "obj_quest_board")) return false;
  if (AnyExists(f, {"obj_options", "obj_quest_window"})) return false;
  // Here a missing instance refuses too, unlike the plain Active tests around it, so the menu
  // needs an obj_music_menu that exists and is not active.
  if (!Exists(f, "obj_music_menu") || Active(f, "obj_music_menu")) return false;
  if (AnyExists(f, {"obj_dialogue", "obj_gui_sprite_scrolling", "obj_character_creation", "obj_garage_ui"})) {
    return false;
  }
  if (Active(f, "obj_junkyard")) return false;
  if (AnyExists(f, {"obj_side_stop_sign", "obj_hh_level_up_window", "obj_introspection", "obj_hh_stop_buttons",
                    "obj_time_pass"})) {
    return false;
  }
  if (GFlag(cv_RACING)) return false;
  return !Active(f, "obj_work_ui");
}

// Whether MX, MY lie on the car's rectangle (its top 26 pixels left out).
bool Inside(const CScriptFrame& f) {
  const CValue rc = Inst(f, "obj_road_controller");
  if (!Exists(f, "obj_road_controller")) return false;
  const double x1 = Num(FieldOf(rc, cv_car_x)) + Num(FieldOf(rc, cv_car_speed_x)) + Num(FieldOf(rc, cv_cam_x));
  const double w = Num(FieldOf(rc, cv_car_w)), h = Num(FieldOf(rc, cv_car_h));
  // The bottom edge works out at road_y. With road_y 300 and car_h 100, y1 is 226 and the lower
  // bound is 226 + 100 - 26 = 300; both edges count as inside.
  const double y1 = Num(FieldOf(rc, cv_road_y)) - h + 26;
  // An unset mouse position becomes NAN, which fails each comparison below, so the answer is false
  // instead of a test at point 0, 0.
  const double mx = GNum(cv_MX, NAN), my = GNum(cv_MY, NAN);
  return x1 <= mx && mx <= x1 + w && y1 <= my && my <= y1 + h - 26;
}

// Takes the duration from the calling script's argument 0 and the goal from argument 1, and does
// nothing without a road controller.
void StartPan(const CScriptFrame& f, bool lock) {
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    w.Self(cv_car_cam_tween_t) = CValue(0);
    w.Self(cv_car_cam_tween) = CValue(true);
    w.Self(cv_car_cam_tween_time) = f.Arg(0);
    // Starting from the present offset lets a new pan replace a running one without a jump.
    w.Self(cv_car_cam_tween_start) = car_kit::Mine(w, cv_cam_x);
    w.Self(cv_car_cam_tween_goal) = f.Arg(1);
    // A locked pan keeps its offset once finished; starting an unlocked pan clears an earlier
    // lock, so the offset can relax again.
    w.Self(cv_car_cam_locked) = CValue(lock);
  }
}

}  // namespace car_gates

QXL_SCRIPT(scr_can_move_car) {
  using namespace car_kit;
  // car_draw_driver is read from the caller's self, so the script must run as the instance that
  // holds it; when unset it reads as false and the car may not move.
  f.Return(CValue(!car_gates::MoveBlocked(f) && B(f, cv_car_draw_driver)));
}
CAR_BIND(scr_can_move_car)

QXL_SCRIPT(scr_can_open_car_menu) {
  using namespace car_kit;
  // Stays false without a road controller; one controller that passes is enough for true.
  bool answer = false;
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    if (car_gates::MenuPasses(f, w)) answer = true;
  }
  f.Return(CValue(answer));
}
CAR_BIND(scr_can_open_car_menu)

QXL_SCRIPT(scr_car_hovered) { f.Return(CValue(car_gates::Inside(f))); }

QXL_SCRIPT(scr_car_clicked) {
  using namespace car_kit;
  if (!car_gates::Inside(f)) {
    f.Return(CValue(false));
    return;
  }
  // Written on each call with the mouse over the car, before the click is tested, so hovering
  // alone sets it.
  Write(f, "obj_input_controller", cv_mouse_ii, CValue(1));
  if (!Flag(Call(f, ccl_scr_input_lclick_pressed))) {
    f.Return(CValue(false));
    return;
  }
  // Reached only on a real click on the car, so hovering leaves the tutorial object alone.
  if (Exists(f, "obj_car_menu_tutorial_simplified")) {
    f.Call(cfn_instance_destroy, {Obj(f, "obj_car_menu_tutorial_simplified")});
  }
  f.Return(CValue(true));
}
inline CVariableBinding cbind_scr_car_hovered{"scr_car_hovered"};
inline CVariableBinding cbind_scr_car_clicked{"scr_car_clicked"};
QXL_GLOBAL_SCRIPT(scr_car_clicked) {
  Global(cbind_scr_car_hovered) = CValue::Method(&qxl_Script_scr_car_hovered, nullptr);
  Global(cbind_scr_car_clicked) = CValue::Method(&qxl_Script_scr_car_clicked, nullptr);
}

QXL_SCRIPT(scr_car_cam_control) {
  using namespace car_kit;
  if (B(f, cv_car_cam_tween)) {
    // The counter rises before the easing call, so a pan of 30 steps evaluates t from 1 to 30 and
    // ends in the call where t reaches 30. The third easing argument is the change, not the goal:
    // start 20 and goal 100 pass 80.
    const double t = R(f, cv_car_cam_tween_t) + 1, start = R(f, cv_car_cam_tween_start);
    const double time = R(f, cv_car_cam_tween_time);
    f.Self(cv_car_cam_tween_t) = CValue(t);
    f.Self(cv_cam_x) = f.Call(qxl_Script_scr_tween_out_exp,
                              {CValue(t), CValue(start), CValue(R(f, cv_car_cam_tween_goal) - start), CValue(time)});
    if (Ge(t, time)) {
      f.Self(cv_car_cam_tween_t) = CValue(0);
      f.Self(cv_car_cam_tween) = CValue(false);
    }
  } else if (!B(f, cv_stopping) && !B(f, cv_car_cam_locked)) {
    const double cam = R(f, cv_cam_x);
    // Each step removes 5% of the offset, so 100 becomes 95, then 90.25, closing in on 0 from
    // either side. Stopping or a lock holds the offset as it is.
    f.Self(cv_cam_x) = CValue(cam + (0 - cam * 0.05));
  }
}
CAR_BIND(scr_car_cam_control)

QXL_SCRIPT(scr_car_cam_start_tween) { car_gates::StartPan(f, false); }
QXL_SCRIPT(scr_car_cam_start_tween_lock) { car_gates::StartPan(f, true); }
inline CVariableBinding cbind_scr_car_cam_start_tween{"scr_car_cam_start_tween"};
inline CVariableBinding cbind_scr_car_cam_start_tween_lock{"scr_car_cam_start_tween_lock"};
// One global script binds both start names, so the locked variant has no binding script of its
// own.
QXL_GLOBAL_SCRIPT(scr_car_cam_start_tween) {
  Global(cbind_scr_car_cam_start_tween) = CValue::Method(&qxl_Script_scr_car_cam_start_tween, nullptr);
  Global(cbind_scr_car_cam_start_tween_lock) = CValue::Method(&qxl_Script_scr_car_cam_start_tween_lock, nullptr);
}
