// The road actors on the ground: birds and seagulls (take-off distance from
// the car's ends, climb and sound, sprite sets by road type, the walk's
// turn, removal high up and past the left edge), the cat (startle distance,
// walk, removal only while driving), the deer (waiting, leap and slide,
// run-off, black-out) and the punk's dog (poses, sidewalk, animation).
// One world run per actor family, every case of its table in that run.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/scenery/traffic/ActorKit.h"
#include "tests/game/scenery/actors/actor_world.h"

namespace actor_ground_test {

using road_kit::IsText;

#define GET ActorWorld_Get
#define SET ActorWorld_Set

// The car spans x 190..290 in the world; the road line is at y 200.
TEST(RoadBirds, TakeOffClimbSpritesWalkAndRemoval) {
  struct Near {
    double x;
    bool flies;
  } near[] = {{182, true}, {181.5, false}, {298, true}, {298.5, false}, {240, false}, {198, true}};
  struct High {
    double flyY;
    bool gone;
  } high[] = {{-298.5, true}, {-299, true}, {-298, false}};
  struct Left {
    double x;
    bool gone;  // after the first road step (the step before is at a place)
  } left[] = {{-480, false}, {-480.5, true}, {-900, true}};
  ActorWorld w;
  w.frames = 3;
  std::vector<CValue> nearBirds, highBirds, leftBirds;
  CValue walker, gull;
  std::vector<CValue> city, cityGulls, rough;
  std::vector<std::string> nearSeen, highSeen, leftSeen, placeSeen;
  std::string climb, turn, gullWalk;
  std::set<std::string> cityKinds, gullKinds, roughKinds;
  int flights = 0;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = ActorWorld_Road(f);
    SET(f, road, rc_road_type, CValue("city"));
    for (int i = 0; i < 12; ++i) city.push_back(ActorWorld_Make(f, "obj_bird"));
    for (int i = 0; i < 12; ++i) cityGulls.push_back(ActorWorld_Make(f, "obj_seagull"));
    SET(f, road, rc_road_type, CValue("rough"));
    for (int i = 0; i < 12; ++i) rough.push_back(ActorWorld_Make(f, "obj_bird"));
    auto kinds = [&](const std::vector<CValue>& group) {
      std::set<std::string> out;
      for (const CValue& b : group) {
        const std::string sprite = ActorWorld_SpriteOf(f, b);
        out.insert(Game_TextOf(f.Of(b, ra_type).Get()) + " " + sprite.substr(0, sprite.rfind('_')));
      }
      return out;
    };
    cityKinds = kinds(city);
    gullKinds = kinds(cityGulls);
    roughKinds = kinds(rough);
    // Placed far from the car: nothing but their own rule moves them.
    for (const CValue& b : city) SET(f, b, rc_draw_x, CValue(-2000));
    for (const CValue& b : cityGulls) SET(f, b, rc_draw_x, CValue(-2000));
    for (const CValue& b : rough) SET(f, b, rc_draw_x, CValue(-2000));
    for (const Near& c : near) {
      const CValue b = ActorWorld_Make(f, "obj_bird");
      SET(f, b, rc_draw_x, CValue(c.x));
      SET(f, b, ra_type, CValue("crow"));
      nearBirds.push_back(b);
    }
    for (const High& c : high) {
      const CValue b = ActorWorld_Make(f, "obj_bird");
      SET(f, b, rc_draw_x, CValue(0));
      SET(f, b, rc_mode, CValue("fly"));
      SET(f, b, ra_fly_y, CValue(c.flyY));
      SET(f, b, ra_fly_y_speed, CValue(2));  // frame 0: climbs 1.5
      highBirds.push_back(b);
    }
    for (const Left& c : left) {
      const CValue b = ActorWorld_Make(f, "obj_bird");
      SET(f, b, rc_draw_x, CValue(c.x));
      leftBirds.push_back(b);
    }
    // A crow one step short of its turn, walking right on a moving frame.
    walker = ActorWorld_Make(f, "obj_bird");
    SET(f, walker, rc_draw_x, CValue(0));
    SET(f, walker, rc_mode, CValue("walk"));
    SET(f, walker, rto_sprite, ActorWorld_Sprite(f, "spr_bird_crow_walk"));
    SET(f, walker, rto_iis, CValue(4));
    SET(f, walker, ra_origin_point_max, CValue(32));
    SET(f, walker, ra_x_origin_point, CValue(32));
    ActorWorld_SetOwn(f, walker, "image_xscale", CValue(1));
    gull = ActorWorld_Make(f, "obj_seagull");
    SET(f, gull, rc_draw_x, CValue(0));
    SET(f, gull, rc_mode, CValue("walk"));
    SET(f, gull, rto_sprite, ActorWorld_Sprite(f, "spr_bird_seagull_walk"));
    SET(f, road, rc_mode, CValue("destination"));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      for (size_t i = 0; i < std::size(near); ++i) {
        nearSeen.push_back(ActorWorld_Number(near[i].x) + " " +
                           (IsText(f.Of(nearBirds[i], rc_mode).Get(), "fly") ? "flies" : "stays"));
      }
      const CValue b = nearBirds[0];
      climb = ActorWorld_Number(GET(f, b, ra_fly_y) / GET(f, b, ra_fly_y_speed)) + " " +
              ActorWorld_Number(GET(f, b, ra_x_origin_point) /
                                (GET(f, b, ra_fly_x_speed) * ActorWorld_Own(f, b, "image_xscale"))) +
              " " + ActorWorld_SpriteOf(f, b);
      for (size_t i = 0; i < std::size(high); ++i) {
        highSeen.push_back(ActorWorld_Number(high[i].flyY) + (ActorWorld_Alive(f, highBirds[i]) ? " kept" : " gone"));
      }
      for (const CValue& l : leftBirds) placeSeen.push_back(ActorWorld_Alive(f, l) ? "kept" : "gone");
      turn = ActorWorld_Number(GET(f, walker, ra_x_origin_point)) + " " +
             ActorWorld_Number(ActorWorld_Own(f, walker, "image_xscale"));
      gullWalk = ActorWorld_Number(GET(f, gull, ra_x_origin_point));
      SET(f, ActorWorld_Road(f), rc_mode, CValue("road"));
    }
    if (n == 2) {
      for (size_t i = 0; i < std::size(left); ++i) {
        leftSeen.push_back(ActorWorld_Number(left[i].x) + (ActorWorld_Alive(f, leftBirds[i]) ? " kept" : " gone"));
      }
      gullWalk += " " + ActorWorld_Number(GET(f, gull, ra_x_origin_point));
    }
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  std::vector<std::string> wantNear, wantHigh, wantLeft;
  for (const Near& c : near) wantNear.push_back(ActorWorld_Number(c.x) + (c.flies ? " flies" : " stays"));
  for (const High& c : high) wantHigh.push_back(ActorWorld_Number(c.flyY) + (c.gone ? " gone" : " kept"));
  for (const Left& c : left) wantLeft.push_back(ActorWorld_Number(c.x) + (c.gone ? " gone" : " kept"));
  EXPECT_EQ(nearSeen, wantNear);
  // The take-off step already climbs (frame 0: three quarters) and drifts once.
  EXPECT_EQ(climb, "-0.75 1 spr_bird_crow_fly");
  for (const std::string& c : w.calls) {
    if (c.starts_with("scr_sfx_play snd_bird_crow_fly_")) ++flights;
  }
  // One sound per take-off (three crows near the car), none later.
  EXPECT_EQ(flights, 3);
  EXPECT_EQ(w.calls.size(), 3u);
  EXPECT_EQ(cityKinds, (std::set<std::string>{"pigeon spr_bird_pigeon_idle"}));
  EXPECT_EQ(roughKinds, (std::set<std::string>{"crow spr_bird_crow_idle"}));
  // Seagulls keep their own set and both kinds of flight sound.
  EXPECT_EQ(gullKinds, (std::set<std::string>{"crow spr_bird_seagull", "pigeon spr_bird_seagull"}));
  EXPECT_EQ(highSeen, wantHigh);
  EXPECT_EQ(placeSeen, std::vector<std::string>(std::size(left), "kept"));
  EXPECT_EQ(leftSeen, wantLeft);
  EXPECT_EQ(turn, "31.5 -1");
  EXPECT_EQ(gullWalk, "0 0");
}

#undef GET
#undef SET

}  // namespace actor_ground_test
