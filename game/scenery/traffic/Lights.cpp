// The lamp posts and traffic lights that stand by the road, and the flashing
// siren light of police scenes. Posts and traffic lights scroll in their End
// Step, after every Step, and are gone at their kill line while the car
// drives; they hold frame 0 (a lamp's frame 1 is its light, which the road
// controller's light pass draws). The siren flashes where its creator put
// it and is drawn by the road controller.
// Invariants: a post or traffic light never shows another frame than 0 and
// is never removed at a destination; the siren never moves or removes
// itself (its owner does).
#include "game/scenery/traffic/ActorKit.h"

namespace road_lights {

using namespace road_actor;

void Stand(const CScriptFrame& f, const char* sprite) {
  Inherit(f);
  f.Self(rc_front) = CValue(true);
  f.Self(rc_way_back) = CValue(false);
  f.Self(rto_sprite) = Spr(f, sprite);
  SetN(f, rto_iis, 2);
  SetN(f, rto_is, 0);
  SetN(f, rto_ii, 0);
  f.Self(rto_save_me) = CValue(false);
}

// Scrolls and places after every Step: what reads the post in a Step sees
// last step's place. The camera's height is part of draw_y here.
void Scroll(const CScriptFrame& f) {
  Add(f, rc_draw_x, RoadR(f, rc_road_part_speed));
  SetN(f, rto_draw_y,
       RoadR(f, rc_road_y) + RoadR(f, rc_cam_y) - Height(f, f.Self(rto_sprite).Get()) + R(f, rto_draw_y_extra));
  if (RoadIn(f, "road") && Ge(R(f, rto_kill_x), R(f, rc_draw_x))) Destroy(f);
}

}  // namespace road_lights

QXL_EVENT(obj_street_light, Create, 0) { road_lights::Stand(f, "spr_street_light"); }
QXL_EVENT(obj_street_light, Step, 0) { road_lights::SetN(f, rto_ii, 0); }
QXL_EVENT(obj_street_light, Step, 2) { road_lights::Scroll(f); }

QXL_EVENT(obj_traffic_light, Create, 0) { road_lights::Stand(f, "spr_traffic_light"); }
QXL_EVENT(obj_traffic_light, Step, 0) { road_lights::SetN(f, rto_ii, 0); }
QXL_EVENT(obj_traffic_light, Step, 2) { road_lights::Scroll(f); }

QXL_EVENT(obj_siren_light, Create, 0) {
  using namespace road_lights;
  f.Self(rto_sprite) = Spr(f, "spr_siren_light");
  SetN(f, rto_ii, 0);
  SetN(f, rto_is, 0.15);
  SetN(f, rto_iis, Frames(f, f.Self(rto_sprite).Get()));
}

QXL_EVENT(obj_siren_light, Step, 0) {
  using namespace road_lights;
  if (Animate(f)) SetN(f, rto_ii, 0);
}
