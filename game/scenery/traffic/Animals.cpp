// The cat of small towns, the deer of its road event and the dog beside the
// punk hitchhiker. The cat sits until an end of the car comes within 8 px,
// startles and walks off the way it faces; the deer waits on its first leap
// frame until its event starts it, leaps onto the road, stands, and runs off
// left once told to leave; the dog changes its pose after every run of its
// animation and is drawn by its owner's drawing.
// Invariants: the cat never goes back to sitting and is removed only while
// the car drives; the deer is removed only while running off, and a
// black-out takes back its leave request; the dog keeps its posture for life.
#include <algorithm>

#include "game/scenery/traffic/ActorKit.h"

namespace road_animals {

using namespace road_actor;

double XScale(const CScriptFrame& f) { return Num(Own(f, "image_xscale"), 1); }

const char* const kSit[] = {"spr_hh_dog_sit_1", "spr_hh_dog_sit_2", "spr_hh_dog_sit_3", "spr_hh_dog_sit_4"};
const char* const kStand[] = {"spr_hh_dog_stand_1", "spr_hh_dog_stand_2", "spr_hh_dog_stand_3", "spr_hh_dog_stand_4",
                              "spr_hh_dog_stand_5"};

// A random pose of the dog's posture.
void DogPose(const CScriptFrame& f) {
  const bool sitting = B(f, ra_sitting);
  SetN(f, ra_sprite_id, Pick(f, R(f, sitting ? ra_sit_sprites : ra_stand_sprites) - 1));
  const int32_t id = int32_t(R(f, ra_sprite_id));
  Show(f, f.Self(sitting ? ra_sit_sprite : ra_stand_sprite)[id].Get());
}

}  // namespace road_animals

QXL_EVENT(obj_cat, Create, 0) {
  using namespace road_animals;
  Inherit(f);
  SetN(f, rto_draw_y_extra, 0);
  f.Self(rto_save_me) = CValue(false);
  f.Self(ra_idle_sprite) = Spr(f, "spr_cat_sit");
  f.Self(ra_walk_sprite) = Spr(f, "spr_cat_walk");
  f.Self(ra_scared_sprite) = Spr(f, "spr_cat_fright");
  SetBuiltinVar(f, "image_xscale", Choose(f, CValue(1), CValue(-1)));
  Show(f, f.Self(ra_idle_sprite).Get());
  SetN(f, ra_walk_speed, 3);
  f.Self(rc_front) = Choose(f, CValue(true), CValue(false));
  f.Self(rc_way_back) = CValue(false);
  f.Self(rc_mode) = CValue("idle");
}

QXL_EVENT(obj_cat, Step, 0) {
  using namespace road_animals;
  SetN(f, rto_draw_y, RoadR(f, rc_road_y) - Height(f, f.Self(rto_sprite).Get()));
  Add(f, rc_draw_x, RoadR(f, rc_road_part_speed));
  if (Animate(f)) {
    SetN(f, rto_ii, 0);
    // The walk keeps the fright's frame count.
    if (f.Self(rto_sprite).Get() == f.Self(ra_scared_sprite).Get()) {
      f.Self(rto_sprite) = f.Self(ra_walk_sprite).Get();
      f.Self(rc_mode) = CValue("walk");
    }
  }
  if (Is(f, rc_mode, "walk")) Add(f, rc_draw_x, R(f, ra_walk_speed) * XScale(f));
  if (Is(f, rc_mode, "idle")) {
    const double x = R(f, rc_draw_x), carX = RoadR(f, rc_car_x), carW = RoadR(f, rc_car_w);
    if (Ge(8, std::min(std::fabs(carX - x), std::fabs(carX + carW - x)))) {
      SetN(f, rto_ii, 0);
      f.Self(rc_mode) = CValue("scared");
      Show(f, f.Self(ra_scared_sprite).Get());
    }
  }
  if (RoadIn(f, "road") && R(f, rc_draw_x) < -480) Destroy(f);
}

QXL_EVENT(obj_deer, Create, 0) {
  using namespace road_animals;
  Inherit(f);
  f.Self(ra_intro_sprite) = Spr(f, "spr_deer_leap");
  f.Self(ra_loop_sprite) = Spr(f, "spr_deer_stand");
  f.Self(ra_outro_sprite) = Spr(f, "spr_deer_run");
  f.Self(rto_sprite) = f.Self(ra_intro_sprite).Get();
  SetN(f, ra_yoff, YOff(f, f.Self(ra_intro_sprite).Get()));
  SetN(f, ra_normal_is, 0.25);
  SetN(f, rto_iis, Frames(f, f.Self(ra_intro_sprite).Get()));
  SetN(f, rto_is, 0);
  f.Self(rc_front) = CValue(false);
  f.Self(ra_tween_out) = CValue(false);
  SetN(f, ra_x_extra_start, 180);
  SetN(f, ra_x_extra, 180);
  SetN(f, ra_flee_speed, 5);
  SetN(f, ra_intro_move_frames, 8);
  SetN(f, ra_intro_slide_frames, 12);
  SetN(f, ra_intro_slide_speed, 1);
  SetN(f, ra_intro_move_speed, R(f, ra_x_extra_start) / R(f, ra_intro_move_frames) * R(f, ra_normal_is));
  // The run-off's stop frames change nothing: the deer runs at flee_speed on every frame.
  const double stops[] = {3, 4, 9, 10};
  for (int32_t i = 0; i < 4; ++i) f.Self(ra_run_out_stop_frame)[i] = CValue(stops[i]);
  SetN(f, ra_run_out_stop_frames, 4);
}

QXL_EVENT(obj_deer, Step, 0) {
  using namespace road_animals;
  const CValue sprite = f.Self(rto_sprite).Get();
  SetN(f, rto_draw_y, RoadR(f, rc_road_y) - (Height(f, sprite) - R(f, ra_yoff)));
  Add(f, rc_draw_x, RoadR(f, rc_road_part_speed));
  const bool wrapped = Animate(f);
  if (sprite == f.Self(ra_intro_sprite).Get() && !Eq(R(f, rto_is), 0)) {
    if (Ge(R(f, ra_intro_move_frames), R(f, rto_ii))) {
      Add(f, ra_x_extra, -R(f, ra_intro_move_speed));
    } else if (Ge(R(f, ra_intro_slide_frames), R(f, rto_ii))) {
      Add(f, ra_x_extra, -R(f, ra_intro_slide_speed));
    }
  }
  if (wrapped) {
    if (f.Self(rto_sprite).Get() == f.Self(ra_intro_sprite).Get()) Show(f, f.Self(ra_loop_sprite).Get());
    if (B(f, ra_tween_out)) Show(f, f.Self(ra_outro_sprite).Get());
    SetN(f, rto_ii, 0);
  }
  if (B(f, ra_tween_out) && f.Self(rto_sprite).Get() == f.Self(ra_outro_sprite).Get()) {
    Add(f, rc_draw_x, -R(f, ra_flee_speed));
    if (R(f, rc_draw_x) < -480) {
      Destroy(f);
      return;
    }
  }
  if (Present(f, "obj_black_out")) f.Self(ra_tween_out) = CValue(false);
}

QXL_EVENT(obj_hh_road_dog, Create, 0) {
  using namespace road_animals;
  SetN(f, rc_draw_x, 0);
  SetN(f, rto_draw_y, 0);
  SetN(f, rto_draw_y_extra, 0);
  SetN(f, rto_ii, 0);
  SetN(f, rto_is, 0.15);
  f.Self(ra_sitting) = Choose(f, CValue(true), CValue(false));
  SetN(f, ra_sit_sprites, 4);
  for (int32_t i = 0; i < 4; ++i) f.Self(ra_sit_sprite)[i] = Spr(f, kSit[i]);
  SetN(f, ra_stand_sprites, 5);
  for (int32_t i = 0; i < 5; ++i) f.Self(ra_stand_sprite)[i] = Spr(f, kStand[i]);
  DogPose(f);
}

QXL_EVENT(obj_hh_road_dog, Step, 0) {
  using namespace road_animals;
  Add(f, rc_draw_x, RoadR(f, rc_road_part_speed));
  SetN(f, rto_draw_y, RoadR(f, rc_road_y) - Height(f, f.Self(rto_sprite).Get()) + R(f, rto_draw_y_extra));
  // At a festival the stalls stand on the sidewalk; the dog stays on the road.
  if (Flag(RoadV(f, rc_sidewalk_active)) && !Present(f, "obj_festival_controller")) {
    Add(f, rto_draw_y, -RoadR(f, rc_sidewalk_h));
  }
  if (Animate(f)) {
    DogPose(f);
    SetN(f, rto_ii, 0);
  }
}
