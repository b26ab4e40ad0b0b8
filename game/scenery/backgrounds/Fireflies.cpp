// Fireflies of their road event: each hangs at a fixed height above the road
// line (or above the sidewalk), scrolls with the road by the frame's own
// step, and flickers through its animation; its glow, the sprite paired with
// its body, follows the animation frame in the road's light pass.
// Invariants: the lift is recomputed every step from the frame's standing
// place, never accumulated; a firefly is gone at its kill line while the car
// drives, even during its road event.
#include "game/scenery/traffic/ActorKit.h"

namespace road_fireflies {

using namespace road_actor;

const char* const kBody[] = {"spr_firefly_1", "spr_firefly_2", "spr_firefly_3"};
const char* const kGlow[] = {"spr_firefly_glow_1", "spr_firefly_glow_2", "spr_firefly_glow_3"};

}  // namespace road_fireflies

QXL_EVENT(obj_fire_flies, Create, 0) {
  using namespace road_fireflies;
  Inherit(f);
  const CValue body = Choose(f, Spr(f, kBody[0]), Spr(f, kBody[1]), Spr(f, kBody[2]));
  f.Self(rto_sprite) = body;
  for (int32_t i = 0; i < 3; ++i) {
    if (body == Spr(f, kBody[i])) f.Self(ra_light_sprite) = Spr(f, kGlow[i]);
  }
  f.Self(rc_front) = Choose(f, CValue(false), CValue(true), CValue(false));
  SetN(f, ra_fly_height, Pick(f, 9) + 8);
  SetN(f, rto_iis, Frames(f, body));
  SetN(f, rto_ii, Pick(f, R(f, rto_iis) - 1));
}

QXL_EVENT(obj_fire_flies, Step, 0) {
  using namespace road_fireflies;
  Inherit(f);
  const RoadView road(f);
  if (Flag(road.V(f, rc_sidewalk_active))) Add(f, rto_draw_y, -(road.R(f, rc_sidewalk_h) - 1));
  Add(f, rto_draw_y, -R(f, ra_fly_height));
  f.Self(rto_light_animate) = CValue(true);
  if (Ge(R(f, rto_kill_x), R(f, rc_draw_x)) && road.In(f, "road")) Destroy(f);
}
