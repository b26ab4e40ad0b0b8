// The bee that escapes through the car's window and the insects of a swarm:
// they fly left at a speed taken from their sprite's width, bob on a sine
// around a fixed height above the road line and are gone at draw_x -200.
// Insects of two kinds splat on the car when they touch it, leaving one
// splat that plays once.
// Invariants: the bee drifts with the road at half its pace, insects at the
// full pace; only the two splatting kinds ask about the car; neither sets
// `iis`, so the animation wraps at the frame's default.
#include "game/scenery/traffic/ActorKit.h"

namespace road_insects {

using namespace road_actor;

void Bob(const CScriptFrame& f, double amp, double freq) {
  SetN(f, ra_wob_y, 0);
  SetN(f, ra_wob_y_amp, amp);
  SetN(f, ra_wob_y_freq, freq);
  SetN(f, ra_wob_y_t, 0);
}

bool Splats(const CScriptFrame& f, const CValue& sprite) {
  return sprite == Spr(f, "spr_insect_3") || sprite == Spr(f, "spr_insect_4");
}

void Step(const CScriptFrame& f, double drift, bool insect) {
  const RoadView road(f);
  Add(f, ra_wob_y_t, 1);
  SetN(f, ra_wob_y, std::sin(R(f, ra_wob_y_t) * R(f, ra_wob_y_freq)) * R(f, ra_wob_y_amp));
  Add(f, rc_draw_x, -R(f, ra_x_speed));
  SetN(f, rto_draw_y, road.R(f, rc_road_y) + R(f, ra_base_y) + R(f, ra_wob_y));
  Add(f, rc_draw_x, road.R(f, rc_road_part_speed) * drift);
  if (insect && Splats(f, f.Self(rto_sprite).Get())) {
    const double x = R(f, rc_draw_x), y = R(f, rto_draw_y);
    if (Flag(Game_CallByName(f, racall_scr_car_collision, {CValue(x), CValue(y)}))) {
      Destroy(f);
      const CValue splat = f.Call(qxl_Script_scr_create_road_temp_object,
                                  {Spr(f, "spr_insect_splat"), CValue(0), CValue(0), CValue(true), CValue(false)});
      if (Num(splat, -1) >= 0) {
        f.Call(rfn_variable_instance_set, {splat, CValue("image_angle"), CValue(Pick(f, 360))});
        f.Of(splat, rc_draw_x) = CValue(x + 3);
        f.Of(splat, rto_draw_y) = CValue(y + 3);
        f.Of(splat, rto_draw_y_extra) = CValue(R(f, ra_base_y) + R(f, ra_wob_y));
      }
    }
  }
  if (Animate(f)) SetN(f, rto_ii, 0);
  if (Ge(-200, R(f, rc_draw_x))) Destroy(f);
}

}  // namespace road_insects

QXL_EVENT(obj_bee, Create, 0) {
  using namespace road_insects;
  Inherit(f);
  f.Self(rto_sprite) = Spr(f, "spr_bee");
  SetN(f, rto_is, 0.2);
  SetN(f, ra_base_y, -32);
  Bob(f, Pick(f, 4) + 2, 0.1 + Rand(f, 0.4));
  f.Self(rc_front) = CValue(true);
  SetN(f, ra_x_speed, 0.2 * Width(f, f.Self(rto_sprite).Get()));
}

QXL_EVENT(obj_bee, Step, 0) { road_insects::Step(f, 0.5, false); }

QXL_EVENT(obj_insect, Create, 0) {
  using namespace road_insects;
  Inherit(f);
  const CValue five = Spr(f, "spr_insect_5");
  f.Self(rto_sprite) = f.Call(rfn_choose, {Spr(f, "spr_insect_1"), Spr(f, "spr_insect_2"), Spr(f, "spr_insect_3"),
                                           Spr(f, "spr_insect_4"), five, five, five, five});
  f.Self(rto_is) = Choose(f, CValue(0.2), CValue(0.3), CValue(0.4));
  SetN(f, ra_base_y, -16 - Pick(f, 64));
  if (Flag(f.Call(qxl_Script_scr_percent_chance, {CValue(5)}))) {
    f.Self(rto_sprite) = Spr(f, "spr_insect_rare");
    f.Self(rc_front) = CValue(true);
    SetN(f, ra_base_y, -16 - Pick(f, 128));
  }
  Bob(f, Pick(f, 4) + 2, 0.05 + Rand(f, 0.1));
  const CValue s = f.Self(rto_sprite).Get();
  if (s == Spr(f, "spr_insect_1") || s == Spr(f, "spr_insect_2")) f.Self(rc_front) = CValue(true);
  SetN(f, ra_x_speed, 0.1 * Width(f, s));
}

QXL_EVENT(obj_insect, Step, 0) { road_insects::Step(f, 1, true); }
