// The "normal" sub-steps of the destination block: the clickable markers of
// the options on screen, moving the car along the place by a drag or the
// keys, the option the car stands at, and the option track's hover and click.
// Invariant: car_pos never leaves 0..car_pos_max, whatever the drag's goal.
#include "game/road/step/PlaceNames.h"
#include "game/road/step/RoadStep.h"

namespace place_moving {

using namespace place_kit;

// An option keeps a marker only between these two x values; outside them the marker is destroyed,
// to be made again when the option returns.
constexpr double kLeft = 20, kRight = 460;

bool NoWheels(const CScriptFrame& f) {
  return Eq(Num(Call(f, rcall_scr_upgrade_in_slot, {::Global(rc_WHEEL_UPGRADE_SLOT).Get()}), 0), -1);
}

void DestroyMarker(const CScriptFrame& f, const CValue& dot) {
  if (Live(f, dot)) f.Call(rfn_instance_destroy, {dot});
}

// The height is a random 120 to 140, rolled once at creation, so a marker does not jitter while it
// lives. The x passed on is a position in the place, not the screen x that Markers tests.
CValue MakeMarker(const CScriptFrame& f, double x, int32_t j, const CValue& sideStop) {
  const double y = 120 + Num(f.Call(rfn_irandom, {CValue(20)}));
  return Call(f, plcall_scr_create_dest_dot, {CValue(x), CValue(y), CValue("none"), CValue(j), sideStop});
}

// Options that show no marker although they are on screen.
bool Hidden(const CScriptFrame& f, int32_t j) {
  // A person needs a live instance that is both interactable and active, and the driver must not
  // be outside. The answer only prevents creation: Markers does not remove a marker that already
  // stands when its option becomes hidden.
  const CValue kind = At(f, rpl_next_dest_option, j);
  if (IsText(kind, "person")) {
    const CValue person = At(f, rpl_next_dest_option_person, j);
    if (!Live(f, person) || !Flag(Field(f, person, rpl_interactable)) || !Flag(Field(f, person, rc_active)) ||
        B(f, rc_driver_outside_draw)) {
      return true;
    }
  }
  if (Exists(f, "obj_race_controller") && Flag(SafeRead(f, "obj_race_controller", rpl_race_complete)) &&
      (IsText(kind, "dest_leave") || IsText(kind, "race_goal") || IsText(kind, "mechanic_forest_race"))) {
    return true;
  }
  if (IsText(kind, "hospital") &&
      !Flag(Call(f, plcall_scr_quest_got, {Call(f, plcall_scr_quest_get_id, {CValue("rehab_first")})}))) {
    return true;
  }
  return IsText(kind, "light_house") && Flag(Counter(f, 71));
}

}  // namespace place_moving

namespace road_step {

using namespace place_kit;
using namespace place_moving;

void Markers(const Ctx& c, bool canMove) {
  const CScriptFrame& f = c.f;
  const bool destination = Is(f, rc_mode, "destination");
  if (!destination && !Is(f, rc_mode, "side_stop")) return;
  // Markers may stay although the car cannot move if the driver is outside and no character
  // creation is open. The camera must be idle and cm_active off in either case.
  bool keep = (canMove || (B(f, rc_driver_outside_draw) && !Exists(f, "obj_character_creation"))) &&
              IsText(SafeRead(f, "obj_camera", rpl_zoom_mode), "idle") && !B(f, rc_cm_active);
  if (destination) {
    keep = keep && !Exists(f, "obj_car_menu_tutorial_simplified") && !Exists(f, "obj_move_car_tutorial_simplified") &&
           !Exists(f, "obj_tutorial");
  }
  if (!keep) {
    DestroyAll(f, "obj_dest_dot");
    return;
  }
  // Base plus an option's x is its place on screen. With dest_pos 500 and cam_x 0, base is -196,
  // so an option at 600 falls at 404 and is in range, while one at 700 falls at 504 and loses its
  // marker.
  const double base = -R(f, rc_dest_pos) + 240 + R(f, rc_cam_x) + 64;
  if (destination) {
    const int32_t n = Count(f, rpl_next_dest_options);
    for (int32_t j = 0; j < n; ++j) {
      const bool person = IsPerson(f, j);
      const double optionX = AtNum(f, rc_next_dest_option_x, j);
      const double x = base + optionX - (person ? 64 : 0);
      const CValue dot = At(f, rpl_next_dest_option_dot, j);
      if (x < kLeft || x > kRight) {
        DestroyMarker(f, dot);
      } else if (!Hidden(f, j) && !Live(f, dot)) {
        // The handle is stored so that the next frame finds a live marker and makes no second one.
        // A person's marker stands at their interact point, though the range test uses their plain
        // x.
        SetAt(f, rpl_next_dest_option_dot, j, MakeMarker(f, optionX + (person ? InteractX(f, j) : 64), j, CValue()));
      }
    }
    return;
  }
  const int32_t n = Count(f, rc_side_stop_options);
  for (int32_t j = 0; j < n; ++j) {
    const double optionX = AtNum(f, rpl_side_stop_option_x, j);
    const double x = base + optionX;
    const CValue dot = At(f, rpl_side_stop_option_dot, j);
    if (x < kLeft || x > kRight) {
      DestroyMarker(f, dot);
    } else if (!Live(f, dot)) {
      SetAt(f, rpl_side_stop_option_dot, j, MakeMarker(f, optionX + 64, j, CValue(true)));
    }
  }
}

// While the right button is held the car is pulled toward a goal measured from the press;
// otherwise keys or stick push it and friction slows it. Both ways share drag_speed, so a released
// drag coasts on. An open inventory returns early and leaves the drag state as it was.
void MoveCar(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const bool noWheels = NoWheels(f);
  if (Active(f, "obj_inventory")) return;
  const double max = R(f, rc_car_pos_max, 100), mx = GNum(rc_MX, c.mx);
  if (Flag(Call(f, plcall_scr_input_rclick))) {
    // Mouse and car are anchored only at the press; later frames measure the whole drag from
    // there.
    if (Flag(Call(f, plcall_scr_input_rclick_pressed))) {
      RC_SET(event_track_drag_x, mx);
      Copy(f, rc_event_drag_car_pos_start, rc_car_pos);
    }
    RC_SET(event_track_dragging, true);
    const double limit = R(f, rc_drag_speed_max, 100);
    // Pulling left gives a positive distance, so the place follows the hand: from 300 to 200 is
    // 7.5, or 0.25 without wheels. The limit applies before the multiplier.
    double dist = std::clamp((R(f, rc_event_track_drag_x) - mx) * (noWheels ? 0.0025 : 0.075), -limit, limit);
    const double sideLen = R(f, rpl_side_stop_length);
    // At a side stop the multiplier falls as the length grows: a base of 2000 and a length of 1000
    // give 2. A zero length gives 0, so the drag does not move the goal.
    const double mult =
        Is(f, rc_mode, "side_stop") ? (sideLen != 0 ? R(f, rc_drag_mult_base, 2000) / sideLen : 0) : R(f, rc_drag_mult);
    dist *= mult;
    RC_SET(event_track_drag_dist, dist);
    const double start = R(f, rc_event_drag_car_pos_start);
    // The goal may pass either end by ten times the multiplier, though the car may not. From a
    // start of 95 with distance 15, multiplier 2 and max 100, the goal is 110; the first frame
    // moves the car a tenth of the way, to 96.5, and shifts the camera by -2.7.
    const double goal = std::clamp(start + dist, -mult * 10, max + mult * 10);
    double pos = R(f, rc_car_pos);
    pos += (goal - pos) * 0.1;
    RC_SET(cam_x, R(f, rc_cam_x) + (goal - pos) * -0.2);
    pos = std::clamp(pos, 0.0, max);
    RC_SET(car_pos, pos);
    // Kept as momentum for the frames after release; in the example (110 - 96.5) * 0.1 is 1.35.
    RC_SET(drag_speed, (goal - pos) * 0.1);
    // Compared with the position at the press, so a right click without movement keeps the current
    // option and the window. CurrentOption runs afterwards and can set the option again in the
    // same frame.
    if (std::abs(start - pos) > 0) {
      RC_SET(current_dest_option, -1);
      Call(f, plcall_scr_car_window_close);
    }
  } else {
    // The distance must be copied before it is cleared two lines on.
    Copy(f, rc_last_track_drag_dist, rc_event_track_drag_dist);
    RC_SET(event_track_dragging, false);
    RC_SET(event_track_drag_dist, 0);
    if (f.Call(rplfn_keyboard_check_pressed, {CValue(65)}).Bool() ||
        f.Call(rplfn_keyboard_check_pressed, {CValue(37)}).Bool() ||
        Flag(Call(f, plcall_input_check_pressed, {CValue("left")}))) {
      Call(f, plcall_scr_driver_change_sprite, {CValue(2447), CValue(1), CValue(true)});
    }
    double dir = 0;
    if (c.gamepad) {
      if (!B(f, rc_cm_active)) {
        // Direction comes from which input answers and strength from its absolute value; left wins
        // if both are held.
        if (Flag(Call(f, plcall_input_check, {CValue("car_left")}))) {
          dir = -std::abs(Num(Call(f, plcall_input_value, {CValue("car_left")})));
        } else if (Flag(Call(f, plcall_input_check, {CValue("car_right")}))) {
          dir = std::abs(Num(Call(f, plcall_input_value, {CValue("car_right")})));
        }
      }
    } else if (Flag(Call(f, plcall_input_check, {CValue("left")}))) {
      dir = -1;
    } else if (Flag(Call(f, plcall_input_check, {CValue("right")}))) {
      dir = 1;
    }
    // The push is added before the friction of 0.9. With a multiplier of 1 the speed starts at
    // 0.09 and levels off near 0.9; 0.02 or less before friction stops the car. Without wheels the
    // clamp leaves at most 0.09.
    double speed = R(f, rc_drag_speed) + 0.1 * R(f, rc_drag_mult) * dir;
    if (noWheels) speed = std::clamp(speed, -0.1, 0.1);
    speed = std::abs(speed) > 0.02 ? speed * 0.9 : 0;
    RC_SET(drag_speed, speed);
    RC_SET(car_pos, std::clamp(R(f, rc_car_pos) + speed, 0.0, max));
  }
  // Counts frames of movement or of a held drag, even one that stands still. The count is not
  // cleared when the car stops, so short moves add up to the next scrape.
  if (noWheels && (std::abs(R(f, rc_drag_speed)) >= 0.01 || B(f, rc_event_track_dragging))) {
    RC_SET(drag_no_wheel_t, R(f, rc_drag_no_wheel_t) + 1);
    if (Ge(R(f, rc_drag_no_wheel_t), R(f, rc_drag_no_wheel_time, 12))) {
      Call(f, rcall_scr_sfx_play,
           {Call(f, rcall_scr_get_random_asset_from_tag, {CValue("sfx_scraping_metal")}), CValue(false)});
      RC_SET(drag_no_wheel_t, 0);
    }
  }
}

// An option reaches 32 place units to each side: with length 2000 and max 100 that is 1.6, so a
// bar at 25 covers 23.4 to 26.6. Where options overlap the later index wins, and between options
// the earlier value stays.
void CurrentOption(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const double max = R(f, rc_car_pos_max, 100), pos = R(f, rc_car_pos);
  const bool side = Is(f, rc_mode, "side_stop");
  const double len = side ? R(f, rpl_side_stop_length) : R(f, rc_next_dest_length);
  if (len == 0) return;
  const double reach = 32 / len * max;
  const int32_t n = side ? Count(f, rc_side_stop_options) : Count(f, rpl_next_dest_options);
  const CVariableBinding& bars = side ? rpl_side_stop_option_bar_x : rc_next_dest_option_bar_x;
  for (int32_t i = 0; i < n; ++i) {
    const double bar = AtNum(f, bars, i);
    if (pos >= bar - reach && pos <= bar + reach) RC_SET(current_dest_option, i);
  }
}

// Finds the option under the mouse and starts a glide to it on a click. Missing wheels rule this
// out at a destination but not at a side stop.
void OptionTrack(const Ctx& c) {
  const CScriptFrame& f = c.f;
  Set(f, rpl_hovered_dest_option, CValue(-1));
  const double max = R(f, rc_car_pos_max, 100), mx = GNum(rc_MX, c.mx), my = GNum(rc_MY, c.my);
  const double trackX = R(f, rc_event_track_x), trackW = R(f, rc_event_track_w);
  const bool open = my > R(f, rc_event_track_y) && R(f, rc_event_track_drag_dist) <= R(f, rc_event_track_snap_dist);
  const bool destination = Is(f, rc_mode, "destination");
  bool wheels = true;
  if (destination) wheels = !NoWheels(f);
  if (destination && !wheels) return;
  if (!destination && !Is(f, rc_mode, "side_stop")) return;
  const int32_t n = destination ? Count(f, rpl_next_dest_options) : Count(f, rc_side_stop_options);
  const CVariableBinding& draws = destination ? rpl_next_dest_option_draw_x : rpl_side_stop_option_draw_x;
  const double len = R(f, rc_next_dest_length);
  for (int32_t i = 0; i < n; ++i) {
    // Spreads the drawn position over the track's width: with the track at 40 and 400 wide, 55 of
    // 100 lands at 260 and answers from 252 to 268.
    const double x = trackX + (max != 0 ? AtNum(f, draws, i) / max * trackW : 0);
    if (!open || mx < x - 8 || mx > x + 8) continue;
    Set(f, rpl_hovered_dest_option, CValue(i));
    if (!Flag(Call(f, rcall_scr_input_lclick_pressed)) || Eq(i, R(f, rc_current_dest_option))) continue;
    Set(f, rpl_dest_tween_start, CValue(R(f, rc_car_pos)));
    if (destination) {
      // This is the car_pos that brings the option to the middle of the track, by the same
      // conversion as in OptionPositions. If a click hits two options, the later one overwrites
      // the goal.
      double goal = len != 0 ? AtNum(f, rc_next_dest_option_x, i) / len * max : 0;
      if (IsPerson(f, i) && len != 0) goal += (InteractX(f, i) - 64) / len * max;
      Set(f, rpl_dest_tween_goal, CValue(goal));
      RC_SET(current_dest_option, -1);
    } else {
      Set(f, rpl_dest_tween_goal, CValue(AtNum(f, rpl_side_stop_option_bar_x, i)));
    }
    RC_SET(dest_mode, "tweening");
    Set(f, rpl_dest_tween_option, CValue(i));
    Set(f, rpl_dest_tween_time, CValue(R(f, rpl_dest_tween_time_normal, 40)));
  }
}

}  // namespace road_step
