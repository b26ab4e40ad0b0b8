// Road speed and car motion: the car stays put and the world scrolls, so
// the frame's progress becomes `road_part_speed` (negative while driving
// forward), from which the wheels, the bump, the event track, the tilt, the
// collision box and the speed records follow.
// Invariant: the speed is recomputed from scratch every frame and is never
// NaN; only the jam phase, the street-light distance, the wheel angle, the
// tilt, the event-track frame and the highest speed carry over.
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

namespace {

constexpr double kWheelWidth = 18;

// The share of the trip made in one frame, scaled to the road's length: a t_inc of 1, a slow-down
// factor of 1, a time of 600 and a length of 3000 give 5. The early return keeps a zero time out
// of the division.
double FrameDistance(const CScriptFrame& f) {
  const double time = Positive(R(f, rc_road_time));
  if (time <= 0) return 0;
  return R(f, rc_road_t_inc) * R(f, rc_slow_down_factor, 1) / time * Positive(R(f, rc_road_length));
}

// Counts frames up to the current phase length, then rolls 0 or 1 for rolling or stuck, so two
// phases in a row can be alike. The next length is the minimum plus a random whole number from 0
// to the rand value.
void TrafficJam(const CScriptFrame& f, double* distance) {
  if (!B(f, rc_traffic_jam)) return;
  RC_SET(traffic_jam_t, R(f, rc_traffic_jam_t) + 1);
  if (Ge(R(f, rc_traffic_jam_t), R(f, rc_traffic_jam_time))) {
    f.Self(rc_traffic_jam_stuck) = CValue(f.Call(rfn_irandom, {CValue(1)}).Real() == 1);
    RC_SET(traffic_jam_t, 0);
    f.Self(rc_traffic_jam_time) =
        f.Self(rc_traffic_jam_time_min).Get() + f.Call(rfn_irandom, {f.Self(rc_traffic_jam_time_rand)});
  }
  // Read after the roll, so a phase that begins in this frame already holds or frees the car.
  if (B(f, rc_traffic_jam_stuck)) *distance = 0;
}

// Forward speed is negative, so subtracting it makes the distance grow: at -5 and a spacing of 200
// a light comes every 40 frames. Overshoot is dropped at the reset.
void StreetLights(const CScriptFrame& f) {
  if (!Is(f, rc_mode, "road") || !Is(f, rc_road_type, "motorway")) return;
  RC_SET(street_light_t, R(f, rc_street_light_t) - R(f, rc_road_part_speed));
  if (!Ge(R(f, rc_street_light_t), R(f, rc_street_light_dist))) return;
  RC_SET(street_light_t, 0);
  const CValue light = Make(f, "obj_street_light", 480, 0, -1);
  if (!IsNumber(light) || light.Real() < 0) return;
  f.Of(light, rc_draw_x) = CValue(480);
  f.Of(light, rc_way_back) = CValue(true);
  f.Of(light, rc_front) = CValue(false);
}

// With -1 in the wheel slot and the road moving, the random 0 or 1 gives way to this frame's wheel
// turn, cut to 2 either way. The caller must pass the angle from before its update, or the
// difference would be 0.
void Bump(const CScriptFrame& f, double oldWheel) {
  RC_SET(car_bump, (Is(f, rc_mode, "road") && B(f, rc_do_car_bump)) ? f.Call(rfn_irandom, {CValue(1)}).Real() : 0.0);
  const CValue slot = Call(f, rcall_scr_upgrade_in_slot, {::Global(rc_WHEEL_UPGRADE_SLOT).Get()});
  if (IsNumber(slot) && Eq(slot.Real(), -1) && R(f, rc_road_part_speed) != 0) {
    RC_SET(car_bump, std::clamp(oldWheel - R(f, rc_car_wheel_angle), -2.0, 2.0));
  }
}

void EventTrack(const CScriptFrame& f) {
  const double frames = R(f, rc_event_track_iis);
  double ii = R(f, rc_event_track_ii) + R(f, rc_event_track_is) * R(f, rc_road_part_speed);
  if (ii < 0) ii = frames - 1;
  if (ii >= frames) ii = 0;
  RC_SET(event_track_ii, ii);
}

// The goal is added whole each frame while a tenth of the angle fades, so a held goal of -5 would
// settle at -50 if a smaller maximum did not clamp it first. The fabs keeps the clamp's bounds in
// order for a negative maximum.
void Tilt(const CScriptFrame& f) {
  RC_SET(car_angle_goal, 0);
  double angle = R(f, rc_car_angle) + R(f, rc_road_part_speed_acceleration);
  if (B(f, rc_stopping) && Eq(R(f, rc_stopping_speed), R(f, rc_stopping_speed_hard))) RC_SET(car_angle_goal, -5);
  angle += R(f, rc_car_angle_goal) - 0.1 * angle;
  const double max = std::fabs(R(f, rc_car_angle_max));
  RC_SET(car_angle, std::clamp(angle, -max, max));
}

}  // namespace

void RoadSpeedAndMotion(const Ctx& c) {
  const CScriptFrame& f = c.f;
  // Saved before the speed is overwritten, since the acceleration below is the difference of the
  // two.
  Copy(f, rc_prev_road_part_speed, rc_road_part_speed);
  double distance = FrameDistance(f);
  TrafficJam(f, &distance);
  RC_SET(road_part_speed, -distance);
  StreetLights(f);
  if (!Is(f, rc_mode, "road")) RC_SET(road_part_speed, 0);
  // Here the speed comes from the car's own movement: dest_pos going from 100 to 103 gives -3, the
  // same sign as driving forward.
  if (Is(f, rc_mode, "destination") || Is(f, rc_mode, "side_stop")) {
    RC_SET(road_part_speed, R(f, rc_old_dest_pos) - R(f, rc_dest_pos));
  }
  if (Is(f, rc_mode, "side_stop_slow_down")) Copy(f, rc_road_part_speed, rc_side_stop_slow_down_speed);
  const double speed = R(f, rc_road_part_speed);
  // Positive while forward speed grows: -4 to -5 gives 1, which Tilt adds to the angle.
  RC_SET(road_part_speed_acceleration, R(f, rc_prev_road_part_speed) - speed);
  if (std::fabs(speed) > R(f, rc_highest_rps)) RC_SET(highest_rps, std::fabs(speed));
  const double oldWheel = R(f, rc_car_wheel_angle);
  RC_SET(car_wheel_angle, oldWheel + R(f, rc_car_wheel_angle_inc) * speed);
  Bump(f, oldWheel);
  EventTrack(f);
  Tilt(f);
}

void CollisionBox(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const CValue car = f.Self(rc_collision_car).Get();
  if (!IsNumber(car) || car.Real() < 0 || !f.Call(rfn_instance_exists, {car}).Bool()) return;
  const CValue colours = Read(f, "obj_car_list", rc_car_color);
  const int current = int(GNum(rc_CURRENT_CAR, -1));
  CValue body(-1);
  if (current >= 0 && current < colours.Length()) {
    const CValue list = colours[current];
    if (list.Length() > 0) body = list[0];
  }
  double wheel = kWheelWidth;
  const CValue upgrades = Read(f, "obj_stats_controller", rc_upg_id);
  if (upgrades.Length() > 5 && IsNumber(upgrades[5]) && !Eq(upgrades[5].Real(), -1)) {
    wheel = SpriteW(f, Call(f, rcall_scr_upgrade_get_car_sprite, {upgrades[5]}));
  }
  // Wheels wider than 18 lift the box by half the excess: a width of 24 gives 3 pixels.
  const double offset = (wheel - kWheelWidth) * 0.5;
  const double ox = SpriteOk(f, body) ? Num(f.Call(rfn_sprite_get_xoffset, {body})) : 0;
  const double oy = SpriteOk(f, body) ? Num(f.Call(rfn_sprite_get_yoffset, {body})) : 0;
  f.Call(rfn_variable_instance_set,
         {car, CValue("x"), CValue(R(f, rc_cam_x) + R(f, rc_car_x) + R(f, rc_car_speed_x) + ox)});
  f.Call(rfn_variable_instance_set,
         {car, CValue("y"), CValue(R(f, rc_road_y) - R(f, rc_car_h) + 1 - R(f, rc_car_bump) + oy - offset)});
}

// This acceleration has the opposite sign to the one in RoadSpeedAndMotion: -4 to -5 gives -1. The
// old speed is stored last because the subtraction needs it.
void SpeedRecords(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const double speed = R(f, rc_road_part_speed);
  RC_SET(rpm, std::fabs(speed));
  RC_SET(acceleration, speed - R(f, rc_old_road_part_speed));
  RC_SET(old_road_part_speed, speed);
}

}  // namespace road_step
