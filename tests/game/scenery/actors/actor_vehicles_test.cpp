// The roadside vehicles: the gang's later bikers keep the first sprite's
// origin and frame count, the animation wraps to exactly 0, leaving vehicles
// are kept down to -480 and black-out ones up to 544, a leaving cyclist
// stops swaying while a biker does not, wheels stand with the car except the
// cyclist's, the inspection car's and the tractor's bodies jitter, and a
// leave request meeting a black-out falls back first.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/road/draw/DrawScripts.h"
#include "game/scenery/traffic/ActorKit.h"
#include "tests/game/scenery/actors/actor_world.h"

namespace actor_vehicles_test {

#define GET ActorWorld_Get
#define SET ActorWorld_Set

// The i-th word of a recorded draw (sprite frame x y ...).
std::string Token(const std::string& line, int i) {
  size_t at = 0;
  for (int k = 0; k < i; ++k) at = line.find(' ', at) + 1;
  return line.substr(at, line.find(' ', at) - at);
}

// Frame 1 driving 4 px a step, frame 2 standing, frame 3 driving in a black-out.
TEST(RoadVehicles, OriginsWrapEdgesSwayWheelsJitterAndBlackOut) {
  ActorWorld w;
  w.frames = 3;
  std::map<std::string, CValue> v;
  std::map<std::string, double> angle;
  std::string gang, wrap, edges, sway, stand, blackOut;
  std::set<std::string> bodyY, wheelY;
  auto make = [&](const CScriptFrame& f, const std::string& key, const char* object, double x) {
    v[key] = ActorWorld_Make(f, object);
    SET(f, v[key], rc_draw_x, CValue(x));
    return v[key];
  };
  w.create = [&](const CScriptFrame& f) {
    SET(f, ActorWorld_Road(f), rc_road_part_speed, CValue(-4));
    make(f, "biker_a", "obj_biker", 200);
    for (const char* k : {"2", "3"}) {
      const CValue b = make(f, std::string("biker_") + k, "obj_biker", 200);
      SET(f, b, rto_sprite, ActorWorld_Sprite(f, (std::string("spr_biker_") + k).c_str()));
      SET(f, b, ra_body_sprite, ActorWorld_Sprite(f, (std::string("spr_bike_body_") + k).c_str()));
    }
    SET(f, make(f, "wrapping", "obj_biker", 200), rto_ii, CValue(3.9));
    // Leaving: kept at -480 exactly, gone below (biker falls back 0.6, the others 2).
    for (const auto& [key, object, x] :
         std::vector<std::tuple<std::string, const char*, double>>{{"epa_kept", "obj_epa", -478},
                                                                   {"epa_gone", "obj_epa", -478.5},
                                                                   {"biker_kept", "obj_biker", -479.4},
                                                                   {"biker_gone", "obj_biker", -479.5}}) {
      SET(f, make(f, key, object, x), ra_tween_out, CValue(true));
    }
    SET(f, make(f, "cyclist_leaving", "obj_cyclist", 300), ra_tween_out, CValue(true));
    SET(f, make(f, "biker_leaving", "obj_biker", 300), ra_tween_out, CValue(true));
    // Pedalling faster than the road: sin(100 x 0.01) x 0.1 > 0.
    SET(f, make(f, "cyclist", "obj_cyclist", 320), ra_x_extra_t, CValue(99));
    make(f, "epa", "obj_epa", 320);
    make(f, "tractor", "obj_tractor", 380);
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 2) SET(f, ActorWorld_Road(f), rc_road_part_speed, CValue(0));
    if (n == 3) {
      SET(f, ActorWorld_Road(f), rc_road_part_speed, CValue(-4));
      ActorWorld_Make(f, "obj_black_out");
      SET(f, make(f, "edge_kept", "obj_tractor", 541.5), ra_tween_out, CValue(false));
      make(f, "edge_gone", "obj_tractor", 542);
      SET(f, make(f, "told", "obj_epa", 100), ra_tween_out, CValue(true));
      SET(f, make(f, "told_gone", "obj_epa", -479), ra_tween_out, CValue(true));
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      for (const char* k : {"biker_a", "biker_2", "biker_3"}) {
        const CValue b = v[k];
        gang += std::string(k) + " " + ActorWorld_Number(GET(f, b, ra_xoff)) + " " +
                ActorWorld_Number(GET(f, b, ra_yoff)) + " " + ActorWorld_Number(GET(f, b, rto_iis)) + " " +
                ActorWorld_Number(GET(f, b, rto_draw_y)) + "; ";
      }
      wrap = ActorWorld_Number(GET(f, v["wrapping"], rto_ii));
      for (const char* k : {"epa_kept", "epa_gone", "biker_kept", "biker_gone"})
        edges += ActorWorld_Kept(f, v[k]) + " ";
      sway = ActorWorld_Number(GET(f, v["cyclist_leaving"], ra_x_extra_t)) + " " +
             ActorWorld_Number(GET(f, v["biker_leaving"], ra_x_extra_t)) + " " +
             ActorWorld_Number(GET(f, v["cyclist_leaving"], rto_ii));
      for (const char* k : {"biker_a", "cyclist", "epa", "tractor"}) angle[k] = GET(f, v[k], ra_wheel_angle);
    }
    if (n == 2) {
      for (const char* k : {"biker_a", "epa", "tractor"}) {
        stand += std::string(k) + (GET(f, v[k], ra_wheel_angle) == angle[k] ? " stands " : " turns ");
      }
      const double turned = angle["cyclist"] - GET(f, v["cyclist"], ra_wheel_angle);
      const double extra = GET(f, v["cyclist"], ra_is_extra);
      stand += std::string("cyclist ") + (extra > 0 && std::fabs(turned - extra) < 1e-12 ? "turns by is_extra" : "?");
      sway += " / " + ActorWorld_Number(GET(f, v["cyclist_leaving"], ra_x_extra_t)) + " " +
              ActorWorld_Number(GET(f, v["biker_leaving"], ra_x_extra_t)) + " " +
              ActorWorld_Number(GET(f, v["cyclist_leaving"], rto_ii));
      w.recording = true;
      for (int i = 0; i < 40; ++i) {
        for (const char* k : {"epa", "tractor"}) {
          w.draws.clear();
          f.Call(qxl_Script_scr_draw_road_temp_object_actual, {v[k]});
          for (const std::string& l : w.draws) {
            const std::string sprite = Token(l, 0);
            (sprite.find("wheel") != std::string::npos ? wheelY : bodyY).insert(sprite + " " + Token(l, 3));
          }
        }
      }
      w.recording = false;
    }
    if (n == 3) {
      blackOut = ActorWorld_Kept(f, v["edge_kept"]) + " " + ActorWorld_Kept(f, v["edge_gone"]) + " " +
                 ActorWorld_Number(GET(f, v["told"], rc_draw_x)) + " " +
                 std::to_string(f.Of(v["told"], ra_tween_out).Get().Bool()) + " " + ActorWorld_Kept(f, v["told_gone"]);
    }
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  EXPECT_EQ(gang, "biker_a 48 60 4 201; biker_2 48 60 4 197; biker_3 48 60 4 199; ");
  EXPECT_EQ(wrap, "0");
  EXPECT_EQ(edges, "kept gone kept gone ");
  // The leaving cyclist's sway clock stops while it keeps pedalling; the biker's runs on.
  EXPECT_EQ(sway, "0 1 0.25 / 0 2 0.5");
  EXPECT_EQ(stand, "biker_a stands epa stands tractor stands cyclist turns by is_extra");
  // Bodies 0 or 1 px up from one draw to the next; wheels put.
  // Both stand on the road line (200, bottom 1 px below): parts 0 or -1 from their place.
  EXPECT_EQ(bodyY,
            (std::set<std::string>{"spr_epa_bg 201", "spr_epa_bg 200", "spr_epa_driver 201", "spr_epa_driver 200",
                                   "spr_epa_body 201", "spr_epa_body 200", "spr_epa_exhaust 204", "spr_epa_exhaust 203",
                                   "spr_epa_neon 238", "spr_epa_neon 237", "spr_tractor_body 201",
                                   "spr_tractor_body 200", "spr_tractor_window 201", "spr_tractor_window 200",
                                   "spr_tractor_extra 201", "spr_tractor_extra 200"}));
  EXPECT_EQ(wheelY,
            (std::set<std::string>{"spr_epa_wheel 187", "spr_tractor_wheel_back 181", "spr_tractor_wheel_front 189"}));
  // Falls back 2 (0.5 x 4), then 2 right; the one that fell below -480 is gone first.
  EXPECT_EQ(blackOut, "kept gone 100 0 gone");
}

#undef GET
#undef SET

}  // namespace actor_vehicles_test
