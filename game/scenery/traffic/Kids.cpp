// The two kids of their road events. The peeing kid beside the stopped car
// runs a start, loops while the break lasts and plays its end once when
// told the break is over. The skate kid keeps failing a trick, a skate
// sound per try; once its event ends it lands on the next try that has not
// passed the landing frame, closes, and turns the prop and its event's
// aftermath to done.
// Invariants: neither kid is removed by position while a road event runs;
// the peeing kid's end plays exactly once; a landing keeps the try's frame.
#include "game/scenery/traffic/ActorKit.h"

namespace road_kids {

using namespace road_actor;

}  // namespace road_kids

QXL_EVENT(obj_road_peeing_kid, Create, 0) {
  using namespace road_kids;
  Inherit(f);
  SetN(f, rc_draw_x, 286);
  SetN(f, rto_draw_y, 0);
  SetN(f, rto_kill_x, -480);
  f.Self(rto_save_me) = CValue(true);
  f.Self(rto_dest_locked) = CValue(false);
  SetN(f, rto_draw_y_extra, 0);
  SetN(f, rto_alpha, 1);
  f.Self(rc_front) = CValue(false);
  f.Self(rc_way_back) = CValue(false);
  f.Self(rto_loop) = CValue(true);
  f.Self(rto_make_splash) = CValue(false);
  f.Self(rto_make_bump) = CValue(false);
  f.Self(ra_start_sprite) = Spr(f, "spr_pee_kid_start");
  f.Self(ra_loop_sprite) = Spr(f, "spr_pee_kid_loop");
  f.Self(ra_end_sprite) = Spr(f, "spr_pee_kid_end");
  f.Self(rto_sprite) = f.Self(ra_start_sprite).Get();
  SetN(f, rto_ii, 0);
  SetN(f, rto_is, 0.15);
  SetN(f, rto_iis, Frames(f, f.Self(ra_start_sprite).Get()));
  f.Self(ra_done) = CValue(false);
  f.Self(rto_css) = CValue(false);
  f.Self(rto_animate_once) = CValue(false);
  f.Self(rto_animation_done) = CValue(false);
}

QXL_EVENT(obj_road_peeing_kid, Step, 0) {
  using namespace road_kids;
  if (!B(f, rto_dest_locked) || RoadIn(f, "destination")) Add(f, rc_draw_x, RoadR(f, rc_road_part_speed));
  SetN(f, rto_draw_y, RoadR(f, rc_road_y) - Height(f, f.Self(rto_sprite).Get()) + R(f, rto_draw_y_extra));
  if (Ge(R(f, rto_kill_x), R(f, rc_draw_x)) && RoadIn(f, "road") && !Present(f, "obj_road_event")) {
    Destroy(f);
    return;
  }
  const CValue end = f.Self(ra_end_sprite).Get();
  if (B(f, ra_done) && f.Self(rto_sprite).Get() != end) {
    SetN(f, rto_ii, 0);
    Show(f, end);
  }
  if (Animate(f)) {
    SetN(f, rto_ii, 0);
    if (f.Self(rto_sprite).Get() == f.Self(ra_start_sprite).Get()) Show(f, f.Self(ra_loop_sprite).Get());
    if (f.Self(rto_sprite).Get() == end) Destroy(f);
  }
}

QXL_EVENT(obj_skate_kid, Create, 0) {
  using namespace road_kids;
  Inherit(f);
  f.Self(ra_sound_played) = CValue(false);
  f.Self(ra_fail_sprite) = Spr(f, "spr_skate_kid_fail");
  f.Self(ra_land_sprite) = Spr(f, "spr_skate_kid_land");
  f.Self(ra_end_sprite) = Spr(f, "spr_skate_kid_end");
  SetN(f, ra_land_frame, 9);
  f.Self(ra_land_next) = CValue(false);
  f.Self(ra_landed) = CValue(false);
  f.Self(rto_sprite) = f.Self(ra_fail_sprite).Get();
  SetN(f, ra_yoff, YOff(f, f.Self(ra_fail_sprite).Get()));
  SetN(f, rto_iis, Frames(f, f.Self(ra_fail_sprite).Get()));
  SetN(f, rto_is, 0.15);
  f.Self(rc_front) = CValue(false);
  f.Self(rc_way_back) = CValue(false);
}

QXL_EVENT(obj_skate_kid, Step, 0) {
  using namespace road_kids;
  SetN(f, rto_draw_y, RoadR(f, rc_road_y) - (Height(f, f.Self(rto_sprite).Get()) - R(f, ra_yoff)));
  Add(f, rc_draw_x, RoadR(f, rc_road_part_speed));
  Add(f, rto_ii, R(f, rto_is));
  if (Ge(R(f, rto_ii), 4) && !B(f, ra_sound_played)) {
    f.Self(ra_sound_played) = CValue(true);
    Sfx(f, Sound(f, "snd_skate_kid_try"));
  }
  if (!B(f, ra_landed) && B(f, ra_land_next) && R(f, rto_ii) < R(f, ra_land_frame)) {
    Show(f, f.Self(ra_land_sprite).Get());
  }
  // Against the frame count the landing may just have set.
  if (Ge(R(f, rto_ii), R(f, rto_iis))) {
    SetN(f, rto_ii, 0);
    if (f.Self(rto_sprite).Get() == f.Self(ra_land_sprite).Get() && !B(f, ra_landed)) {
      Show(f, f.Self(ra_end_sprite).Get());
      f.Self(ra_landed) = CValue(true);
      if (Present(f, "obj_road_event_post")) {
        const CValue post = Object(f, "obj_road_event_post");
        const CValue prop = f.Of(post, ra_other_object).Get();
        if (IsNumber(prop) && Num(prop, -1) >= 0 && f.Call(rfn_instance_exists, {prop}).Bool()) {
          f.Of(prop, rto_sprite) = Spr(f, "spr_skate_prop_after");
        }
        f.Of(post, ra_done) = CValue(true);
      }
    } else {
      f.Self(ra_sound_played) = CValue(false);
    }
  }
  if (!Present(f, "obj_road_event") && R(f, rc_draw_x) < -480) Destroy(f);
}
