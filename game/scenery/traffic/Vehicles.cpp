// The vehicles that ride beside the car during their road events: three
// bikers, a cyclist, the inspection car and a tractor. Each keeps pace with
// the car (its event eases it in), stands on the road line, turns its wheels
// with the road, sways and animates; told to leave it falls behind at a
// share of the road's speed, and a black-out drives it off to the right.
// The road-object drawer composes their parts.
// Invariants: `xoff`, `yoff` (and `iis`) are the first sprite's, whatever a
// creator sets later; `ii` wraps to exactly 0; a leaving vehicle is kept
// down to draw_x -480, one in a black-out up to 544.
#include <algorithm>

#include "game/scenery/traffic/ActorKit.h"

namespace road_vehicles {

using namespace road_actor;

void Origin(const CScriptFrame& f) {
  const CValue s = f.Self(rto_sprite).Get();
  SetN(f, ra_xoff, XOff(f, s));
  SetN(f, ra_yoff, YOff(f, s));
}

void Wheels(const CScriptFrame& f, const char* back, double bx, double by, const char* front, double fx, double fy) {
  f.Self(ra_back_wheel_sprite) = Spr(f, back);
  SetN(f, ra_back_wheel_x, bx);
  SetN(f, ra_back_wheel_y, by);
  f.Self(ra_front_wheel_sprite) = Spr(f, front);
  SetN(f, ra_front_wheel_x, fx);
  SetN(f, ra_front_wheel_y, fy);
  SetN(f, ra_wheel_angle, 0);
}

void Sway(const CScriptFrame& f, double amp) {
  SetN(f, ra_x_extra, 0);
  SetN(f, ra_x_extra_t, 0);
  SetN(f, ra_x_extra_freq, 0.01);
  SetN(f, ra_x_extra_amp, amp);
  SetN(f, ra_is_extra, 0);
}

// A part drawn at the body's point: its origin moves so that its top-left
// corner lands (x, y) from the body's. The origin belongs to the sprite asset
// (a data file without the part has nothing to move).
void Part(const CScriptFrame& f, const CVariableBinding& sprite, const char* name, const CVariableBinding& px, double x,
          const CVariableBinding& py, double y) {
  f.Self(sprite) = Spr(f, name);
  SetN(f, px, x);
  SetN(f, py, y);
  const CValue part = f.Self(sprite).Get();
  if (SpriteOk(f, part)) f.Call(rafn_sprite_set_offset, {part, CValue(R(f, ra_xoff) - x), CValue(R(f, ra_yoff) - y)});
}

// A part with its own animation (the inspection car's neon, driver, exhaust):
// its sprite, frame, frame count and speed.
struct PartAnim {
  const CVariableBinding &sprite, &ii, &iis, &is;
};
void Animated(const CScriptFrame& f, const PartAnim& p, const char* name) {
  f.Self(p.sprite) = Spr(f, name);
  SetN(f, p.ii, 0);
  SetN(f, p.iis, Frames(f, f.Self(p.sprite).Get()));
  SetN(f, p.is, 0.15);
}
void Cycle(const CScriptFrame& f, const PartAnim& p) {
  Add(f, p.ii, R(f, p.is));
  if (Ge(R(f, p.ii), R(f, p.iis))) SetN(f, p.ii, 0);
}

enum class Kind { Biker, Cyclist, Epa, Tractor };

void Step(const CScriptFrame& f, Kind kind) {
  // The road controller is read strictly: a vehicle lives only beside one.
  const double roadY = RoadStrict(f, rc_road_y), speed = RoadStrict(f, rc_road_part_speed);
  const double height = Height(f, f.Self(rto_sprite).Get()) - R(f, ra_yoff);
  const double camY = kind == Kind::Tractor ? RoadStrict(f, rc_cool_cam_y) : 0;
  SetN(f, rto_draw_y, roadY + camY - height + 1);
  const bool leaving = B(f, ra_tween_out);
  const bool rider = kind == Kind::Biker || kind == Kind::Cyclist;
  if (rider) {
    if (kind == Kind::Biker || !leaving) Add(f, ra_x_extra_t, 1);
    const double wave = std::sin(R(f, ra_x_extra_t) * R(f, ra_x_extra_freq));
    SetN(f, ra_x_extra, wave * R(f, ra_x_extra_amp));
    if (kind == Kind::Cyclist) SetN(f, ra_is_extra, wave * R(f, ra_is_extra_amp));
    SetN(f, rto_ii, R(f, rto_ii) + R(f, rto_is) + R(f, ra_is_extra));
    if (Ge(R(f, rto_ii), R(f, rto_iis))) SetN(f, rto_ii, 0);
    Add(f, ra_wheel_angle, speed - std::max(R(f, ra_is_extra), 0.0));
  } else {
    Add(f, ra_wheel_angle, speed);
  }
  if (kind == Kind::Epa) {
    Cycle(f, {ra_neon_sprite, ra_neon_ii, ra_neon_iis, ra_neon_is});
    Cycle(f, {ra_driver_sprite, ra_driver_ii, ra_driver_iis, ra_driver_is});
    Cycle(f, {ra_exhaust_sprite, ra_exhaust_ii, ra_exhaust_iis, ra_exhaust_is});
  }
  if (leaving) {
    Add(f, rc_draw_x, speed * (kind == Kind::Biker ? 0.15 : 0.5));
    if (R(f, rc_draw_x) < -480) {
      Destroy(f);
      return;
    }
  }
  if (Present(f, "obj_black_out")) {
    f.Self(ra_tween_out) = CValue(false);
    Add(f, rc_draw_x, 2);
    Add(f, ra_wheel_angle, -2);
    if (Ge(R(f, rc_draw_x), 544)) Destroy(f);
  }
}

}  // namespace road_vehicles

QXL_EVENT(obj_biker, Create, 0) {
  using namespace road_vehicles;
  Inherit(f);
  f.Self(rto_sprite) = Spr(f, "spr_biker_1");
  f.Self(ra_body_sprite) = Spr(f, "spr_bike_body_1");
  Origin(f);
  SetN(f, rto_iis, Frames(f, f.Self(rto_sprite).Get()));
  SetN(f, rto_is, 0.25);
  f.Self(rc_front) = CValue(false);
  Wheels(f, "spr_bike_wheel_back", 17, 46, "spr_bike_wheel_front", 75, 46);
  f.Self(ra_tween_out) = CValue(false);
  Sway(f, 32);
}
QXL_EVENT(obj_biker, Step, 0) { road_vehicles::Step(f, road_vehicles::Kind::Biker); }

QXL_EVENT(obj_cyclist, Create, 0) {
  using namespace road_vehicles;
  Inherit(f);
  f.Self(rto_sprite) = Spr(f, "spr_cyclist");
  Origin(f);
  SetN(f, rto_iis, Frames(f, f.Self(rto_sprite).Get()));
  SetN(f, rto_is, 0.25);
  f.Self(rc_front) = CValue(false);
  Wheels(f, "spr_cyclist_wheel", 26, 46, "spr_cyclist_wheel", 63, 46);
  f.Self(ra_leg_sprite) = Spr(f, "spr_cyclist_legs");
  f.Self(ra_tween_out) = CValue(false);
  Sway(f, 12);
  SetN(f, ra_is_extra_amp, 0.1);
}
QXL_EVENT(obj_cyclist, Step, 0) { road_vehicles::Step(f, road_vehicles::Kind::Cyclist); }

QXL_EVENT(obj_epa, Create, 0) {
  using namespace road_vehicles;
  Inherit(f);
  f.Self(rto_sprite) = Spr(f, "spr_epa_body");
  Origin(f);
  SetN(f, ra_x_extra, 0);
  f.Self(rc_front) = CValue(true);
  f.Self(ra_wheel_sprite) = Spr(f, "spr_epa_wheel");
  SetN(f, ra_back_wheel_x, 38);
  SetN(f, ra_back_wheel_y, 34);
  SetN(f, ra_front_wheel_x, 117);
  SetN(f, ra_front_wheel_y, 34);
  SetN(f, ra_wheel_angle, 0);
  f.Self(ra_bg_sprite) = Spr(f, "spr_epa_bg");
  Animated(f, {ra_driver_sprite, ra_driver_ii, ra_driver_iis, ra_driver_is}, "spr_epa_driver");
  Animated(f, {ra_exhaust_sprite, ra_exhaust_ii, ra_exhaust_iis, ra_exhaust_is}, "spr_epa_exhaust");
  SetN(f, ra_exhaust_x, 92);
  SetN(f, ra_exhaust_y, 3);
  Animated(f, {ra_neon_sprite, ra_neon_ii, ra_neon_iis, ra_neon_is}, "spr_epa_neon");
  SetN(f, ra_neon_x, 47);
  SetN(f, ra_neon_y, 37);
  f.Self(ra_tween_out) = CValue(false);
}
QXL_EVENT(obj_epa, Step, 0) { road_vehicles::Step(f, road_vehicles::Kind::Epa); }

QXL_EVENT(obj_tractor, Create, 0) {
  using namespace road_vehicles;
  Inherit(f);
  f.Self(rto_sprite) = Spr(f, "spr_tractor_body");
  Origin(f);
  f.Self(rc_front) = CValue(true);
  f.Self(rc_way_back) = CValue(false);
  Wheels(f, "spr_tractor_wheel_back", 23, 60, "spr_tractor_wheel_front", 94, 68);
  Part(f, ra_window_sprite, "spr_tractor_window", ra_window_x, 33, ra_window_y, 10);
  Part(f, ra_extra_sprite, "spr_tractor_extra", ra_extra_x, 33, ra_extra_y, 8);
  // Prepared like the window; the drawer draws no driver over the tractor.
  Part(f, ra_driver_sprite, "spr_tractor_driver", ra_driver_x, 37, ra_driver_y, 14);
  f.Self(ra_tween_out) = CValue(false);
}
QXL_EVENT(obj_tractor, Step, 0) { road_vehicles::Step(f, road_vehicles::Kind::Tractor); }
