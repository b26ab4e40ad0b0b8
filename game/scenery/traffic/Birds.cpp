// Crows, pigeons and seagulls on the ground beside the road: they idle and
// take short walks around their spot, and take flight once an end of the car
// comes within 8 px (or, for a bird that minds it, at the horn, which the
// dashboard applies). A flying bird climbs, drifts the way it faces and is
// gone high up; every bird is gone once it has scrolled well past the left
// edge while the car drives.
// Invariants: flight is final; a walk never takes a bird further than its
// `origin_point_max` plus one step from its spot; seagulls never walk.
#include <algorithm>
#include <vector>

#include "game/scenery/traffic/ActorKit.h"

namespace road_birds {

using namespace road_actor;

struct Set {
  std::vector<const char*> idle, walk, fly;
};
const Set kCrow{{"spr_bird_crow_idle_1", "spr_bird_crow_idle_2", "spr_bird_crow_idle_3"},
                {"spr_bird_crow_walk"},
                {"spr_bird_crow_fly"}};
const Set kPigeon{{"spr_bird_pigeon_idle_1", "spr_bird_pigeon_idle_2"},
                  {"spr_bird_pigeon_walk_1", "spr_bird_pigeon_walk_2"},
                  {"spr_bird_pigeon_fly"}};
const Set kSeagull{{"spr_bird_seagull_idle"}, {"spr_bird_seagull_walk"}, {"spr_bird_seagull_fly"}};

void Fill(const CScriptFrame& f, const CVariableBinding& count, const CVariableBinding& list,
          const std::vector<const char*>& names) {
  SetN(f, count, double(names.size()));
  int32_t i = 0;
  for (const char* n : names) f.Self(list)[i++] = Spr(f, n);
}

// A random sprite of one of the three arrays, with its frame count.
void ShowOne(const CScriptFrame& f, const CVariableBinding& count, const CVariableBinding& list) {
  const int32_t pick = Pick(f, R(f, count) - 1);
  Show(f, f.Self(list)[pick].Get());
}

void Create(const CScriptFrame& f, bool bird) {
  Inherit(f);
  if (bird) f.Self(ra_honk_scared) = CValue(OneInThree(f));
  SetN(f, rto_draw_y_extra, 0);
  f.Self(rto_save_me) = CValue(false);
  f.Self(ra_type) = Choose(f, CValue("crow"), CValue("pigeon"));
  if (bird) {
    const CValue roadType = RoadV(f, rc_road_type);
    if (IsText(roadType, "city")) f.Self(ra_type) = CValue("pigeon");
    if (IsText(roadType, "rough")) f.Self(ra_type) = CValue("crow");
  }
  const Set& set = !bird ? kSeagull : IsText(f.Self(ra_type).Get(), "crow") ? kCrow : kPigeon;
  Fill(f, ra_idle_sprites, ra_idle_sprite, set.idle);
  Fill(f, ra_walk_sprites, ra_walk_sprite, set.walk);
  Fill(f, ra_fly_sprites, ra_fly_sprite, set.fly);
  SetBuiltinVar(f, "image_xscale", Choose(f, CValue(1), CValue(-1)));
  ShowOne(f, ra_idle_sprites, ra_idle_sprite);
  SetN(f, ra_walk_speed, bird ? 0.5 : 0);
  SetN(f, ra_walk_fast_speed, bird ? 1 : 0);
  SetN(f, ra_x_origin_point, 0);
  SetN(f, ra_origin_point_max, Pick(f, 32) + 32);
  SetN(f, ra_fly_y, 0);
  SetN(f, ra_fly_x_speed, 1 + Rand(f, 2));
  SetN(f, ra_fly_y_speed, 2 + Rand(f, 2));
  f.Self(rc_front) = Choose(f, CValue(true), CValue(false));
  f.Self(rc_way_back) = CValue(false);
  f.Self(rc_mode) = CValue("idle");
}

void TakeOff(const CScriptFrame& f) {
  f.Self(rc_mode) = CValue("fly");
  ShowOne(f, ra_fly_sprites, ra_fly_sprite);
  SfxTag(f, IsText(f.Self(ra_type).Get(), "crow") ? "sfx_bird_crow_fly" : "sfx_bird_dove_fly");
}

// The walking speed of the current sprite on this frame, 0 where it stands.
double WalkSpeed(const CScriptFrame& f) {
  const CValue s = f.Self(rto_sprite).Get();
  const double frame = std::floor(R(f, rto_ii));
  if (s == Spr(f, "spr_bird_crow_walk") && (frame == 0 || frame == 1)) return R(f, ra_walk_speed);
  if (s == Spr(f, "spr_bird_pigeon_walk_1") && (frame == 0 || frame == 2)) return R(f, ra_walk_speed);
  if (s == Spr(f, "spr_bird_pigeon_walk_2") && (frame == 0 || frame >= 2)) return R(f, ra_walk_fast_speed);
  return 0;
}

double XScale(const CScriptFrame& f) { return Num(Own(f, "image_xscale"), 1); }

void Step(const CScriptFrame& f) {
  const RoadView road(f);
  SetN(f, rto_draw_y, road.R(f, rc_road_y) + R(f, ra_fly_y));
  Add(f, rc_draw_x, road.R(f, rc_road_part_speed));
  if (Animate(f)) {
    SetN(f, rto_ii, 0);
    const bool grounded = Is(f, rc_mode, "walk") || Is(f, rc_mode, "idle");
    if (grounded) f.Self(rc_mode) = Choose(f, CValue("idle"), CValue("walk"));
    if (Is(f, rc_mode, "idle")) {
      ShowOne(f, ra_idle_sprites, ra_idle_sprite);
      if (OneInThree(f)) SetBuiltinVar(f, "image_xscale", CValue(-XScale(f)));
    } else if (Is(f, rc_mode, "walk")) {
      ShowOne(f, ra_walk_sprites, ra_walk_sprite);
    }
  }
  if (Is(f, rc_mode, "walk")) {
    Add(f, ra_x_origin_point, XScale(f) * WalkSpeed(f));
    if (std::fabs(R(f, ra_x_origin_point)) > R(f, ra_origin_point_max)) {
      SetBuiltinVar(f, "image_xscale", CValue(-XScale(f)));
      Add(f, ra_x_origin_point, XScale(f) * R(f, ra_walk_fast_speed));
    }
  }
  if (!Is(f, rc_mode, "fly")) {
    const double at = R(f, rc_draw_x) + R(f, ra_x_origin_point);
    const double carX = road.R(f, rc_car_x), carW = road.R(f, rc_car_w);
    const double near = std::min(std::fabs(at - carX), std::fabs(at - (carX + carW)));
    if (Ge(8, near)) TakeOff(f);
  }
  if (Is(f, rc_mode, "fly")) {
    const double frame = std::floor(R(f, rto_ii));
    const double climb = (frame == 1 || frame == 2) ? R(f, ra_fly_y_speed) : 0.75 * R(f, ra_fly_y_speed);
    Add(f, ra_fly_y, -climb);
    Add(f, ra_x_origin_point, XScale(f) * R(f, ra_fly_x_speed));
    if (Ge(-300, R(f, ra_fly_y))) {
      Destroy(f);
      return;
    }
  }
  if (road.In(f, "road") && R(f, rc_draw_x) < -480) Destroy(f);
}

}  // namespace road_birds

QXL_EVENT(obj_bird, Create, 0) { road_birds::Create(f, true); }
QXL_EVENT(obj_bird, Step, 0) { road_birds::Step(f); }
QXL_EVENT(obj_seagull, Create, 0) { road_birds::Create(f, false); }
QXL_EVENT(obj_seagull, Step, 0) { road_birds::Step(f); }
