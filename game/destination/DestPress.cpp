// Pressing an option dot: the road controller gets a tween of the car to the
// option, a delay object of the same length selects the option when it runs
// out, and every dot goes; and the car position trigger, which waits for the
// car to reach a position at a destination and then fires once.
// Invariants: one press removes every dot, so one click or "accept" presses
// one dot; the delay's alarm keeps the whole part of the duration.
#include <cmath>

#include "game/destination/SceneKit.h"

namespace dest_press {

using namespace dest_scene;

DS_LOCAL_SCRIPT(Tween) {
  const int32_t slot = f.Arg(0).Int();
  double duration;
  const double start = R(f.Self(dsv_car_pos).Get());
  if (IsText(f.Self(dsv_mode).Get(), "side_stop")) {
    const double goal = R(f.Self(dsv_side_stop_option_bar_x)[slot].Get());
    f.Self(dsv_dest_tween_start) = CValue(start);
    f.Self(dsv_dest_tween_goal) = CValue(goal);
    duration = 1 + 2 * std::fabs(goal - start);
    f.Self(dsv_dest_mode) = CValue("tweening");
    f.Self(dsv_dest_tween_option) = CValue(slot);
    f.Self(dsv_dest_tween_time) = CValue(duration);
  } else {
    const double length = R(f.Self(dsv_next_dest_length).Get());
    double goal = R(f.Self(dsv_next_dest_option_x)[slot].Get()) / length * 100;
    if (IsText(f.Self(dsv_next_dest_option_type)[slot].Get(), "person")) {
      const CValue pid = f.Self(dsv_next_dest_option_person_id)[slot].Get();
      const double p = R(f.Of(Obj(f, "obj_people_list"), dsv_person_interact_x)[pid.Int()].Get());
      goal -= 90 / length * 100 - p / length * 100;
    }
    f.Self(dsv_dest_tween_start) = CValue(start);
    f.Self(dsv_dest_tween_goal) = CValue(goal);
    duration = 4 + 2 * std::fabs(goal - start);
    f.Self(dsv_dest_tween_t) = CValue(0);
    f.Self(dsv_dest_mode) = CValue("tweening");
    f.Self(dsv_current_dest_option) = CValue(-1);
    f.Self(dsv_dest_tween_option) = CValue(slot);
    f.Self(dsv_dest_tween_time) = CValue(duration);
  }
  f.Return(CValue(duration));
}

}  // namespace dest_press

QXL_SCRIPT(scr_dest_dot_pressed) {
  using namespace dest_press;
  f.Self(dsv_mode) = CValue("pressed");
  f.Self(dsv_tween_to_pos_t) = CValue(0);
  double duration = R(f.Self(dsv_tween_to_pos_time).Get());
  const CValue slot = f.Self(dsv_dest_id).Get();
  const CValue rc = RC(f);
  if (Exists(f, "obj_road_controller")) {
    QXL_WITH(w, f, rc) { duration = R(w.Call(&Tween, {slot})); }
  }
  const CValue delay = Make(f, "obj_dest_dot_delay");
  if (Live(f, delay)) {
    QXL_WITH(w, f, delay) {
      w.Call(dsf_alarm_set, {CValue(0), CValue(std::trunc(duration))});
      w.Self(dsv_dest_id) = slot;
    }
  }
  f.Call(qxl_Script_scr_destroy_all_dest_dots);
}

QXL_EVENT(obj_dest_dot_delay, Create, 0) { f.Self(dsv_dest_id) = CValue(-1); }

QXL_EVENT(obj_dest_dot_delay, Alarm, 0) {
  f.Call(qxl_Script_scr_dest_dot_select, {f.Self(dsv_dest_id).Get()});
  f.Call(dsf_instance_destroy);
}

// car position, type, id.
QXL_SCRIPT(scr_create_destination_car_pos_trigger) {
  using namespace dest_scene;
  const CValue t = Make(f, "obj_destination_car_pos_trigger");
  if (!Live(f, t)) return;
  f.Of(t, dsv_type) = f.Arg(1);
  f.Of(t, dsv_car_pos) = f.Arg(0);
  f.Of(t, dsv_my_id) = f.Arg(2);
}

QXL_EVENT(obj_destination_car_pos_trigger, Create, 0) {
  using namespace dest_scene;
  f.Self(dsv_car_pos) = CValue(50);
  f.Self(dsv_type) = CValue("quest");
  f.Self(dsv_my_id) = CValue(0);
}

QXL_EVENT(obj_destination_car_pos_trigger, Step, 0) {
  using namespace dest_scene;
  if (!Exists(f, "obj_road_controller")) return;
  const CValue rc = RC(f);
  if (!IsText(f.Of(rc, dsv_mode).Get(), "destination") || Exists(f, "obj_tutorial")) return;
  if (!(R(f.Of(rc, dsv_car_pos).Get()) >= R(f.Self(dsv_car_pos).Get()))) return;
  f.Of(rc, dsv_last_track_drag_dist) = f.Of(rc, dsv_event_track_drag_dist).Get();
  f.Of(rc, dsv_event_track_dragging) = CValue(false);
  f.Of(rc, dsv_event_track_drag_dist) = CValue(0);
  f.Of(rc, dsv_drag_speed) = CValue(0);
  const CValue type = f.Self(dsv_type).Get();
  if (IsText(type, "quest")) {
    Call(f, dsc_scr_create_quest_window, {f.Self(dsv_my_id).Get(), CValue(), CValue(), CValue()});
  } else if (IsText(type, "car_menu_tutorial")) {
    if (!Flag(Counter(f, 45))) Make(f, "obj_car_menu_tutorial");
  }
  f.Call(dsf_instance_destroy);
}

QXL_GLOBAL_SCRIPT(scr_dest_dot_pressed) { DS_BIND(scr_dest_dot_pressed); }
QXL_GLOBAL_SCRIPT(scr_create_destination_car_pos_trigger) { DS_BIND(scr_create_destination_car_pos_trigger); }
