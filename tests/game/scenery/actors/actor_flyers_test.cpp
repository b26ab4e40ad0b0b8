// The road actors in the air: the falcon (its swoop's end, leaving during
// the swoop, its removal edge, a black-out, one wing sound per flapping
// cycle), the bee and the insects (removal at -200, which kinds splat, the
// bee's half drift, the rare insect's height) and the fireflies (height,
// sidewalk lift, removal at their kill line even during a road event, the
// spawner's cap, front share, glow pairs).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/road_event/RoadEventStep.h"
#include "game/scenery/traffic/ActorKit.h"
#include "tests/game/scenery/actors/actor_world.h"

namespace actor_flyers_test {

using road_kit::IsText;
using road_kit::Num;

CVariableBinding fl_continuous_sprite_spawn{"continuous_sprite_spawn"};
CVariableBinding fl_fireflies_max{"fireflies_max"};
CVariableBinding fl_firefly_t{"firefly_t"};
CVariableBinding fl_firefly_tick{"firefly_tick"};
CVariableBinding fl_spawn_fireflies{"spawn_fireflies"};
CVariableBinding fl_spawn_insects{"spawn_insects"};
CFunctionBinding flfn_instance_find{"instance_find"};
CFunctionBinding flfn_sprite_get_name{"sprite_get_name"};

#define GET ActorWorld_Get
#define SET ActorWorld_Set

// The road scrolls 2 px a step. `swooping` hovers from step 200 and leaves
// right in the black-out from step 211; `told` leaves at step 50, during its
// swoop; `edge` leaves from -99.
TEST(RoadFalcon, SwoopsToTheGoalLeavesAtOnceAndFlapsWithASound) {
  ActorWorld w;
  w.frames = 260;
  CValue swooping, told, edge;
  std::string goal, leave, edgeSeen, blackOut;
  double toldX = 0, toldY = 0;
  std::map<double, double> lastII;
  std::map<double, std::string> lastSprite;
  int flaps = 0;
  w.create = [&](const CScriptFrame& f) {
    SET(f, ActorWorld_Road(f), rc_road_part_speed, CValue(-2));
    swooping = ActorWorld_Make(f, "obj_falcon");
    told = ActorWorld_Make(f, "obj_falcon");
    edge = ActorWorld_Make(f, "obj_falcon");
    SET(f, edge, rc_mode, CValue("leave"));
    SET(f, edge, rc_draw_x, CValue(-99));  // -100 after one step at half the road's 2 px
  };
  w.after = [&](const CScriptFrame& f, int n) {
    for (const CValue& b : {swooping, told, edge}) {
      if (!ActorWorld_Alive(f, b)) continue;
      const double id = Num(b), ii = GET(f, b, rto_ii);
      if (lastII.count(id) != 0 && ii < lastII[id] && ActorWorld_SpriteOf(f, b) == "spr_falcon_flap") ++flaps;
      lastII[id] = ii;
    }
    if (n == 1) edgeSeen = std::string(ActorWorld_Alive(f, edge) ? "kept" : "gone");
    if (n == 2) edgeSeen += std::string(ActorWorld_Alive(f, edge) ? " kept" : " gone");
    if (n == 50) {
      SET(f, told, rc_mode, CValue("leave"));
      toldX = GET(f, told, rc_draw_x);
      toldY = GET(f, told, ra_fly_y);
    }
    if (n == 51) {
      leave = ActorWorld_Number(GET(f, told, rc_draw_x) - toldX) + " " +
              ActorWorld_Number(GET(f, told, ra_fly_y) - toldY) + " " + ActorWorld_Number(GET(f, told, ra_fly_in_t));
    }
    if (n == 199) goal = Game_TextOf(f.Of(swooping, rc_mode).Get());
    if (n == 200) {
      goal += " " + ActorWorld_Number(GET(f, swooping, rc_draw_x)) + " " +
              ActorWorld_Number(GET(f, swooping, ra_fly_y)) + " " + Game_TextOf(f.Of(swooping, rc_mode).Get()) + " " +
              ActorWorld_Number(GET(f, swooping, ra_idle_t)) + " " +
              std::to_string(GET(f, swooping, ra_x_wob) == std::sin(0.01) * 12);
    }
    if (n == 210) ActorWorld_Make(f, "obj_black_out");
    // 368 + 4 a step from step 211: 540 after step 253, 544 (gone) in step 254.
    if (n == 253) blackOut = ActorWorld_Number(GET(f, swooping, rc_draw_x));
    if (n == 254) blackOut += ActorWorld_Alive(f, swooping) ? " kept" : " gone";
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  EXPECT_EQ(goal, "fly_in 368 -75 idle 1 1");
  // Leaving mid-swoop: no more easing, half the road's drift, the height kept.
  EXPECT_EQ(leave, "-1 0 50");
  EXPECT_EQ(edgeSeen, "kept gone");
  EXPECT_EQ(blackOut, "540 gone");
  int arrivals = 0, wings = 0;
  for (const std::string& c : w.calls) {
    arrivals += c == "scr_sfx_play snd_falcon_arrive" ? 1 : 0;
    wings += c.starts_with("scr_sfx_play snd_falcon_wing_") ? 1 : 0;
  }
  EXPECT_EQ(arrivals, 3);
  EXPECT_GT(flaps, 0);
  EXPECT_EQ(wings, flaps);
}

TEST(RoadInsects, LeaveAtMinus200SplatByKindAndDriftByKind) {
  const char* kinds[] = {"spr_insect_1", "spr_insect_2", "spr_insect_3",
                         "spr_insect_4", "spr_insect_5", "spr_insect_rare"};
  ActorWorld w;
  w.frames = 2;
  w.collides = [](double, double) { return true; };
  std::vector<CValue> hitters;
  CValue beeGone, beeKept, insectGone, beeDrift, insectDrift;
  std::vector<std::string> hit, splats;
  std::string edges, drift;
  std::set<double> ordinaryY, rareY;
  std::set<std::string> behind, inFront;
  double beeX0 = 0;
  w.create = [&](const CScriptFrame& f) {
    SET(f, ActorWorld_Road(f), rc_road_part_speed, CValue(-4));
    for (int i = 0; i < 600; ++i) {
      const CValue o = ActorWorld_Make(f, "obj_insect");
      const std::string s = ActorWorld_SpriteOf(f, o);
      (s == "spr_insect_rare" ? rareY : ordinaryY).insert(GET(f, o, ra_base_y));
      (f.Of(o, rc_front).Get().Bool() ? inFront : behind).insert(s);
      f.Call(rfn_instance_destroy, {o});
    }
    const CValue bee = ActorWorld_Make(f, "obj_bee");
    beeX0 = GET(f, bee, ra_x_speed);
    f.Call(rfn_instance_destroy, {bee});
    // Away from the car (the collision stand-in says yes everywhere), the kinds that do not test it.
    for (const char* k : kinds) {
      const CValue o = ActorWorld_Make(f, "obj_insect");
      SET(f, o, rto_sprite, ActorWorld_Sprite(f, k));
      SET(f, o, rc_draw_x, CValue(100));
      hitters.push_back(o);
    }
    auto at = [&](const char* object, double x) {
      const CValue o = ActorWorld_Make(f, object);
      SET(f, o, rc_draw_x, CValue(x));
      SET(f, o, ra_x_speed, CValue(1));
      return o;
    };
    beeGone = at("obj_bee", -197);  // -197 - 1 - 2
    beeKept = at("obj_bee", -196);
    insectGone = at("obj_insect", -195);  // -195 - 1 - 4
    SET(f, insectGone, rto_sprite, ActorWorld_Sprite(f, "spr_insect_5"));
    beeDrift = at("obj_bee", 0);
    insectDrift = at("obj_insect", 0);
    SET(f, insectDrift, rto_sprite, ActorWorld_Sprite(f, "spr_insect_5"));
    for (const CValue& o : {beeDrift, insectDrift}) SET(f, o, ra_x_speed, CValue(0));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    for (size_t i = 0; i < hitters.size(); ++i) {
      hit.push_back(std::string(kinds[i]) + (ActorWorld_Alive(f, hitters[i]) ? " flies on" : " splats"));
    }
    const CValue temp = road_actor::Object(f, "obj_road_temp_object");
    for (int i = 0, count = f.Call(rafn_instance_number, {temp}).Int(); i < count; ++i) {
      const CValue o = f.Call(flfn_instance_find, {temp, CValue(i)});
      if (ActorWorld_SpriteOf(f, o) != "spr_insect_splat") continue;
      splats.push_back(
          "x " + ActorWorld_Number(GET(f, o, rc_draw_x)) + " front " + std::to_string(f.Of(o, rc_front).Get().Bool()) +
          " loop " + std::to_string(f.Of(o, rto_loop).Get().Bool()) + " angle " +
          (ActorWorld_Own(f, o, "image_angle") >= 0 && ActorWorld_Own(f, o, "image_angle") <= 360 ? "ok" : "?"));
    }
    edges = std::string(ActorWorld_Alive(f, beeGone) ? "kept" : "gone") + " " +
            (ActorWorld_Alive(f, beeKept) ? "kept" : "gone") + " " +
            (ActorWorld_Alive(f, insectGone) ? "kept" : "gone");
    drift = ActorWorld_Number(GET(f, beeDrift, rc_draw_x)) + " " + ActorWorld_Number(GET(f, insectDrift, rc_draw_x));
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  EXPECT_EQ(hit,
            (std::vector<std::string>{"spr_insect_1 flies on", "spr_insect_2 flies on", "spr_insect_3 splats",
                                      "spr_insect_4 splats", "spr_insect_5 flies on", "spr_insect_rare flies on"}));
  // Each splat 3 px right of where its insect was (100 - speed 0.1 w - 4 road).
  ASSERT_EQ(splats.size(), 2u);
  EXPECT_EQ(splats[0].substr(0, 2), "x ");
  for (const std::string& s : splats) EXPECT_NE(s.find(" front 1 loop 0 angle ok"), std::string::npos) << s;
  EXPECT_EQ(edges, "gone kept gone");
  EXPECT_EQ(drift, "-2 -4");
  EXPECT_EQ(beeX0, 0.2 * 12);
  EXPECT_EQ(*ordinaryY.begin(), -80);
  EXPECT_EQ(*ordinaryY.rbegin(), -16);
  EXPECT_LT(*rareY.begin(), -80);
  EXPECT_GE(*rareY.begin(), -144);
  EXPECT_EQ(behind, (std::set<std::string>{"spr_insect_3", "spr_insect_4", "spr_insect_5"}));
  EXPECT_EQ(inFront, (std::set<std::string>{"spr_insect_1", "spr_insect_2", "spr_insect_rare"}));
}

// The road event's spawner, run as the event.
QXL_SCRIPT(actor_flyers_spawns) { RoadEventStep_Spawns(f); }

// Frame 1 without a sidewalk, frame 2 on a 20 px one, both during a road
// event; frame 3 at a place; then the road event's spawner against a cap.
TEST(RoadFireflies, HeightSidewalkRemovalCapFrontShareAndGlows) {
  ActorWorld w;
  w.frames = 40;
  CValue lifted, edge, prop, atPlace, event;
  std::set<double> heights;
  std::set<std::string> pairs;
  int front = 0, made = 0;
  std::string lift, removal, cap;
  w.create = [&](const CScriptFrame& f) {
    for (int i = 0; i < 300; ++i) {
      const CValue o = ActorWorld_Make(f, "obj_fire_flies");
      heights.insert(GET(f, o, ra_fly_height));
      front += f.Of(o, rc_front).Get().Bool() ? 1 : 0;
      const CValue glow = f.Call(flfn_sprite_get_name, {f.Of(o, ra_light_sprite).Get()});
      pairs.insert(ActorWorld_SpriteOf(f, o) + " " + Game_TextOf(glow));
      f.Call(rfn_instance_destroy, {o});
    }
    lifted = ActorWorld_Make(f, "obj_fire_flies");
    SET(f, lifted, ra_fly_height, CValue(10));
    SET(f, lifted, rc_draw_x, CValue(100));
    edge = ActorWorld_Make(f, "obj_fire_flies");
    SET(f, edge, rc_draw_x, CValue(-480));
    prop = f.Call(qxl_Script_scr_create_road_temp_object,
                  {ActorWorld_Sprite(f, "spr_road_temp_default"), CValue(-480), CValue(0)});
    event = ActorWorld_Make(f, "obj_road_event");
  };
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue road = ActorWorld_Road(f);
    if (n == 2) {
      SET(f, road, rc_sidewalk_active, CValue(true));
      SET(f, road, rc_sidewalk_h, CValue(20));
    }
    if (n == 3) {
      SET(f, road, rc_mode, CValue("destination"));
      atPlace = ActorWorld_Make(f, "obj_fire_flies");
      SET(f, atPlace, rc_draw_x, CValue(-600));
      // A hundred alive: the spawner makes none until one goes.
      while (f.Call(rafn_instance_number, {road_actor::Object(f, "obj_fire_flies")}).Int() < 100) {
        SET(f, ActorWorld_Make(f, "obj_fire_flies"), rc_draw_x, CValue(0));
      }
      SET(f, event, fl_spawn_fireflies, CValue(true));

      SET(f, event, fl_spawn_insects, CValue(false));
      SET(f, event, fl_continuous_sprite_spawn, CValue(false));
      SET(f, event, fl_firefly_t, CValue(0));
      SET(f, event, fl_firefly_tick, CValue(16));
      SET(f, event, fl_fireflies_max, CValue(100));
    }
    if (n >= 3) {
      const int before = f.Call(rafn_instance_number, {road_actor::Object(f, "obj_fire_flies")}).Int();
      QXL_WITH(e, f, event) { e.Call(qxl_Script_actor_flyers_spawns); }
      const int after = f.Call(rafn_instance_number, {road_actor::Object(f, "obj_fire_flies")}).Int();
      if (after > before) {
        ++made;
        cap += " made at " + std::to_string(n);
      }
      if (n == 18) cap = "t " + ActorWorld_Number(GET(f, event, fl_firefly_t)) + cap;
      if (n == 20) f.Call(rfn_instance_destroy, {atPlace});
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const double stand = 200 - 6;  // the frame's place for a 6 px firefly
    if (n == 1) {
      lift = ActorWorld_Number(stand - GET(f, lifted, rto_draw_y));
      removal = std::string(ActorWorld_Alive(f, edge) ? "kept" : "gone") + " " +
                (ActorWorld_Alive(f, prop) ? "kept" : "gone");
    }
    if (n == 2) lift += " " + ActorWorld_Number(stand - GET(f, lifted, rto_draw_y));
    if (n == 3) removal += std::string(ActorWorld_Alive(f, atPlace) ? " kept" : " gone");
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  EXPECT_EQ(heights, (std::set<double>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
  EXPECT_NEAR(front / 300.0, 1 / 3.0, 0.06);
  EXPECT_EQ(pairs, (std::set<std::string>{"spr_firefly_1 spr_firefly_glow_1", "spr_firefly_2 spr_firefly_glow_2",
                                          "spr_firefly_3 spr_firefly_glow_3"}));
  EXPECT_EQ(lift, "10 29");
  // At its kill line while driving: gone even during the road event, whose plain props stay; kept at a place.
  EXPECT_EQ(removal, "gone kept kept");
  // The counter still wraps at 16 with a hundred alive; after one goes, the next mark makes one.
  EXPECT_EQ(cap, "t 0 made at 34");
  EXPECT_EQ(made, 1);
}

#undef GET
#undef SET

}  // namespace actor_flyers_test
