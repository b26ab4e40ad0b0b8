// The road actors on the ground: birds and seagulls (take-off distance from
// the car's ends, climb and sound, sprite sets by road type, the walk's
// turn, removal high up and past the left edge), the cat (startle distance,
// walk, removal only while driving), the deer (waiting, leap and slide,
// run-off, black-out) and the punk's dog (poses, sidewalk, animation; and,
// on the people's world, hidden with its owner yet animating).
// One world run per actor family, every case of its table in that run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/people/PeopleKit.h"
#include "game/scenery/traffic/ActorKit.h"
#include "tests/game/people/people_world.h"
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

TEST(RoadCat, StartlesWalksAndLeavesOnlyWhileDriving) {
  struct Near {
    double x;
    bool startles;
  } near[] = {{182, true}, {181.9, false}, {298, true}, {298.1, false}, {240, false}};
  ActorWorld w;
  w.frames = 2;
  std::vector<CValue> cats;
  CValue right, left, scared, far;
  std::vector<std::string> seen;
  std::string walk, fright, place, road;
  w.create = [&](const CScriptFrame& f) {
    for (const Near& c : near) {
      cats.push_back(ActorWorld_Make(f, "obj_cat"));
      SET(f, cats.back(), rc_draw_x, CValue(c.x));
    }
    auto walker = [&](double xscale) {
      const CValue c = ActorWorld_Make(f, "obj_cat");
      SET(f, c, rc_draw_x, CValue(-100));
      SET(f, c, rc_mode, CValue("walk"));
      ActorWorld_SetOwn(f, c, "image_xscale", CValue(xscale));
      return c;
    };
    right = walker(1);
    left = walker(-1);
    // One step before the end of its fright.
    scared = ActorWorld_Make(f, "obj_cat");
    SET(f, scared, rc_draw_x, CValue(-100));
    SET(f, scared, rc_mode, CValue("scared"));
    SET(f, scared, rto_sprite, ActorWorld_Sprite(f, "spr_cat_fright"));
    SET(f, scared, rto_iis, CValue(5));
    SET(f, scared, rto_ii, CValue(4.9));
    far = ActorWorld_Make(f, "obj_cat");
    SET(f, far, rc_draw_x, CValue(-600));
    SET(f, ActorWorld_Road(f), rc_mode, CValue("destination"));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      for (size_t i = 0; i < std::size(near); ++i) {
        seen.push_back(ActorWorld_Number(near[i].x) + " " + Game_TextOf(f.Of(cats[i], rc_mode).Get()) + " " +
                       ActorWorld_SpriteOf(f, cats[i]) + " " + ActorWorld_Number(GET(f, cats[i], rto_ii)));
      }
      walk = ActorWorld_Number(GET(f, right, rc_draw_x)) + " " + ActorWorld_Number(GET(f, left, rc_draw_x));
      fright = Game_TextOf(f.Of(scared, rc_mode).Get()) + " " + ActorWorld_SpriteOf(f, scared) + " " +
               ActorWorld_Number(GET(f, scared, rto_iis)) + " " + ActorWorld_Number(GET(f, scared, rc_draw_x));
      place = ActorWorld_Alive(f, far) ? "kept" : "gone";
      SET(f, ActorWorld_Road(f), rc_mode, CValue("road"));
    }
    if (n == 2) road = ActorWorld_Alive(f, far) ? "kept" : "gone";
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  std::vector<std::string> want;
  for (const Near& c : near) {
    want.push_back(ActorWorld_Number(c.x) + (c.startles ? " scared spr_cat_fright 0" : " idle spr_cat_sit 0.15"));
  }
  EXPECT_EQ(seen, want);
  EXPECT_EQ(walk, "-97 -103");
  // The fright's end turns it to walking (3 px on that same step); the walk keeps the fright's 5 frames.
  EXPECT_EQ(fright, "walk spr_cat_walk 5 -97");
  EXPECT_EQ(place, "kept");
  EXPECT_EQ(road, "gone");
}

// A deer that waits (never started), one that leaps and stands, one told to
// leave during its leap; from frame 71 a black-out, with a standing deer
// just told to leave and a running one.
TEST(RoadDeer, WaitsLeapsSlidesRunsOffAndHoldsInABlackOut) {
  ActorWorld w;
  w.frames = 110;
  CValue waiting, leaping, early, standing, running;
  std::map<int, std::string> leap;
  std::set<std::string> earlySprites;
  std::string wait, earlyEnd, blackOut;
  double earlyGoneAt = 0;
  w.create = [&](const CScriptFrame& f) {
    waiting = ActorWorld_Make(f, "obj_deer");
    leaping = ActorWorld_Make(f, "obj_deer");
    early = ActorWorld_Make(f, "obj_deer");
    for (const CValue& d : {leaping, early}) SET(f, d, rto_is, f.Of(d, ra_normal_is).Get());
    SET(f, early, rc_draw_x, CValue(-440));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 10) SET(f, early, ra_tween_out, CValue(true));
    if (ActorWorld_Alive(f, early)) {
      earlySprites.insert(ActorWorld_SpriteOf(f, early));
      earlyEnd = ActorWorld_Number(GET(f, early, rc_draw_x));
    } else if (earlyGoneAt == 0) {
      earlyGoneAt = n;
    }
    if (n == 1 || n == 31 || n == 32 || n == 33 || n == 48 || n == 49 || n == 56) {
      leap[n] = ActorWorld_Number(GET(f, leaping, ra_x_extra)) + " " + ActorWorld_SpriteOf(f, leaping);
    }
    if (n == 70) {
      wait = ActorWorld_Number(GET(f, waiting, rto_ii)) + " " + ActorWorld_Number(GET(f, waiting, ra_x_extra)) + " " +
             ActorWorld_SpriteOf(f, waiting);
      standing = leaping;
      SET(f, standing, ra_tween_out, CValue(true));
      running = ActorWorld_Make(f, "obj_deer");
      SET(f, running, rto_sprite, ActorWorld_Sprite(f, "spr_deer_run"));
      SET(f, running, rto_iis, CValue(12));
      SET(f, running, rto_is, CValue(0.25));
      SET(f, running, ra_tween_out, CValue(true));
      SET(f, running, rc_draw_x, CValue(0));
      ActorWorld_Make(f, "obj_black_out");
    }
    if (n == 110) {
      blackOut = ActorWorld_SpriteOf(f, standing) + " " + std::to_string(f.Of(standing, ra_tween_out).Get().Bool()) +
                 " " + ActorWorld_SpriteOf(f, running) + " " + ActorWorld_Number(GET(f, running, rc_draw_x));
    }
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  EXPECT_EQ(wait, "0 180 spr_deer_leap");
  // 5.625 px a step while ii <= 8 (32 steps), 1 px while ii <= 12 (16 more); the 14-frame leap ends at step 56.
  EXPECT_EQ(leap, (std::map<int, std::string>{{1, "174.375 spr_deer_leap"},
                                              {31, "5.625 spr_deer_leap"},
                                              {32, "0 spr_deer_leap"},
                                              {33, "-1 spr_deer_leap"},
                                              {48, "-16 spr_deer_leap"},
                                              {49, "-16 spr_deer_leap"},
                                              {56, "-16 spr_deer_stand"}}));
  // Told during the leap: straight from the leap into the run, 5 px a step, gone once left of -480.
  EXPECT_EQ(earlySprites, (std::set<std::string>{"spr_deer_leap", "spr_deer_run"}));
  EXPECT_EQ(earlyEnd, "-480");
  EXPECT_EQ(earlyGoneAt, 64);
  // The black-out takes the request back: the standing deer stays; the running one stops after one more stride.
  EXPECT_EQ(blackOut, "spr_deer_stand 0 spr_deer_run -5");
}

TEST(RoadDog, KeepsItsPostureStandsOnTheSidewalkButNotAtAFestival) {
  ActorWorld w;
  w.frames = 401;
  std::vector<CValue> dogs;
  std::map<size_t, bool> sitting;
  std::map<size_t, std::set<std::string>> poses;
  std::string heights;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = ActorWorld_Road(f);
    SET(f, road, rc_sidewalk_active, CValue(true));
    SET(f, road, rc_sidewalk_h, CValue(10));
    for (int i = 0; i < 8; ++i) {
      dogs.push_back(ActorWorld_Make(f, "obj_hh_road_dog"));
      sitting[dogs.size() - 1] = f.Of(dogs.back(), ra_sitting).Get().Bool();
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    for (size_t i = 0; i < dogs.size(); ++i) poses[i].insert(ActorWorld_SpriteOf(f, dogs[i]));
    if (n == 400 || n == 401) {
      const CValue d = dogs[0];
      const double h = road_kit::SpriteH(f, f.Of(d, rto_sprite).Get());
      heights += ActorWorld_Number(200 - h - GET(f, d, rto_draw_y)) + " ";
    }
    if (n == 400) ActorWorld_Make(f, "obj_festival_controller");
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  std::set<std::string> sat, stood;
  for (size_t i = 0; i < dogs.size(); ++i) {
    for (const std::string& p : poses[i]) {
      EXPECT_EQ(p.starts_with("spr_hh_dog_sit_"), sitting[i]) << "dog " << i << " shows " << p;
      (sitting[i] ? sat : stood).insert(p);
    }
  }
  EXPECT_EQ(sat.size(), 4u);
  EXPECT_EQ(stood.size(), 5u);
  // 10 px up on the sidewalk; on the road line once a festival stands there.
  EXPECT_EQ(heights, "10 0 ");
}

#undef GET
#undef SET

// The punk hitchhiker's dog as the person drawing shows it: drawn first, at
// the x its owner is drawn at (never its own road x) and at its own y; with
// the place's hitchhikers hidden neither is drawn, yet the dog's Step goes on
// animating and starting new poses. One run on the people's world.
namespace hitchhiker_dog_test {

using namespace people_world;

CFunctionBinding dogfn_sprite_get_name{"sprite_get_name"};

TEST(HitchhikerDog, HiddenWithItsOwnerButStillAnimating) {
  StatsWorld w = PeopleWorld_Make();
  CValue rider, dog;
  std::vector<std::string> hidden, shown;
  std::string dogExpected;
  std::vector<double> frames;
  auto name = [](const CScriptFrame& f, const CValue& sprite) { return T(f.Call(dogfn_sprite_get_name, {sprite})); };
  ASSERT_EQ(PeopleWorld_Run(w, 60,
                            [&](const CScriptFrame& f, int n) {
                              const CValue rc = Obj(f, "obj_road_controller");
                              if (n == 3) {
                                const CValue list = MakeTable(f, 1);
                                // Row 31 is a hitchhiker; make it the punk, whose dog waits with them.
                                f.Of(list, pk_person_hh_id)[31] = CValue(DialogueId("hh punk"));
                                rider = f.Call(qxl_Script_scr_create_person, {31});
                                dog = Make(f, "obj_hh_road_dog");
                                Set(f, dog, "draw_x", CValue(-300));
                                return;
                              }
                              const bool hide = n < 50;
                              if (hide) frames.push_back(Get(f, dog, "ii").Real());
                              Set(f, rc, "hide_dest_hhs", CValue(hide));
                              w.recording = true;
                              w.draws.clear();
                              f.Call(qxl_Script_scr_draw_person, {rider, 70, 200, 0.5});
                              w.recording = false;
                              if (hide) {
                                hidden.insert(hidden.end(), w.draws.begin(), w.draws.end());
                              } else if (shown.empty()) {
                                shown = w.draws;
                                dogExpected = "draw_sprite_ext " + name(f, Get(f, dog, "sprite")) + " " +
                                              T(Get(f, dog, "ii")) + " 70 " + T(Get(f, dog, "draw_y")) +
                                              " 1 1 0 16777215 0.5";
                              }
                            }),
            "");
  EXPECT_TRUE(hidden.empty()) << hidden.front();
  // Hidden, it still runs 0.15 a step and starts a new pose at each run's end.
  ASSERT_GE(frames.size(), 40u);
  EXPECT_NEAR(frames[1] - frames[0], 0.15, 1e-9);
  EXPECT_NE(std::find(frames.begin(), frames.end(), 0.0), frames.end());
  // Shown again: the dog first, at its owner's x (not its own -300) and its
  // own y, in the owner's alpha; then the owner.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], dogExpected);
  EXPECT_TRUE(shown[0].starts_with("draw_sprite_ext spr_hh_dog_")) << shown[0];
  EXPECT_FALSE(shown[1].starts_with("draw_sprite_ext spr_hh_dog_")) << shown[1];
}

}  // namespace hitchhiker_dog_test

}  // namespace actor_ground_test
