// The pedestrians' scripts on the real controller (its kind table and
// lists), in one step of the places' world: the first crowd's limits by night
// and by day, the small city with no small-city kind, umbrellas in rain and
// back, the facing on each side of x 480, the switch's default and drawing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/people/PeopleKit.h"
#include "tests/game/people/people_world.h"

namespace pedestrians_test {

using namespace people_world;

int Walkers(const CScriptFrame& f) { return f.Call(fn_instance_number, {Obj(f, "obj_pedestrian")}).Int(); }

TEST(Pedestrians, CrowdLimitsUmbrellasFacingAndSwitch) {
  StatsWorld w = PeopleWorld_Make();
  bool night = false;
  w.answers["scr_is_night"] = [&](const CScriptFrame&) { return CValue(night); };
  std::map<std::string, std::string> got;
  ASSERT_EQ(
      PeopleWorld_Run(
          w, 3,
          [&](const CScriptFrame& f, int n) {
            if (n != 3) return;
            const CValue rc = Obj(f, "obj_road_controller");
            for (const char* v : {"dest_pos", "road_part_speed", "road_y", "cam_y", "cam_x", "cool_cam_x"}) {
              Set(f, rc, v, CValue(0));
            }
            Set(f, rc, "next_dest_length", CValue(2000));
            Set(f, rc, "sidewalk_active", CValue(false));
            Set(f, rc, "weather", CValue("clear"));
            // No emitter here: the controller's crowd loop stays unplayed.
            const CValue sound = Obj(f, "obj_sound_controller");
            if (f.Call(fn_instance_exists, {sound}).Bool()) Set(f, sound, "ambience_emitter", CValue("none"));
            const CValue c = Make(f, "obj_pedestrian_controller");
            std::string counts;
            auto spawn = [&](const CValue& small) {
              f.Call(qxl_Script_scr_city_spawn_initial_pedestrians, {small});
              counts += std::to_string(Walkers(f)) + " ";
            };
            night = true;
            for (int i = 0; i < 3; ++i) spawn(CValue());
            f.Call(qxl_Script_scr_destroy_all_pedestrians);
            night = false;
            for (int i = 0; i < 3; ++i) spawn(CValue());
            f.Call(qxl_Script_scr_destroy_all_pedestrians);
            spawn(CValue(true));
            got["crowds"] = counts;
            // Rain: every look that has an umbrella look starts with it; runners never do.
            Set(f, rc, "weather", CValue("rain"));
            std::set<int> umbrellaPlain = {1760, 1761, 1763, 1766, 1767, 1768, 1770, 1771, 1772, 1773, 1774, 1775,
                                           1776, 1777, 1784, 1789, 1791, 1792, 1796, 1799, 1800, 1801, 1802};
            std::set<int> seen;
            QXL_WITH(ctl, f, c) {
              for (int i = 0; i < 800; ++i) ctl.Call(qxl_Script_scr_create_pedestrian, {CValue(100), CValue(0)});
            }
            const int total = Walkers(f);
            for (int i = 0; i < total; ++i) {
              seen.insert(Get(f, f.Call(fn_instance_find, {Obj(f, "obj_pedestrian"), CValue(i)}), "sprite").Int());
            }
            int umbrellas = 0, plainWithVariant = 0;
            for (int s : seen) {
              umbrellas += s >= 2067 && s <= 2089;
              plainWithVariant += umbrellaPlain.count(s) > 0;
            }
            got["rain"] = std::to_string(umbrellas > 10) + " " + std::to_string(plainWithVariant) + " " +
                          std::to_string(seen.count(1786) + seen.count(1787) > 0);
            // Back to plain when the rain stops, and a plain look stays plain.
            QXL_WITH(p, f, Obj(f, "obj_pedestrian")) {
              p.Call(qxl_Script_scr_pedestrian_set_umbrella, {CValue(false)});
            }
            int stillUmbrella = 0;
            for (int i = 0; i < total; ++i) {
              const int s = Get(f, f.Call(fn_instance_find, {Obj(f, "obj_pedestrian"), CValue(i)}), "sprite").Int();
              stillUmbrella += s >= 2067 && s <= 2089;
            }
            got["dry"] = std::to_string(stillUmbrella);
            f.Call(qxl_Script_scr_destroy_all_pedestrians);
            Set(f, rc, "weather", CValue("clear"));
            // Facing: right of the view mostly left, otherwise mostly right.
            for (double x : {481.0, 480.0}) {
              int left = 0;
              QXL_WITH(ctl, f, c) {
                for (int i = 0; i < 600; ++i) ctl.Call(qxl_Script_scr_create_pedestrian, {CValue(x), CValue(0)});
              }
              const int m = Walkers(f);
              for (int i = 0; i < m; ++i) {
                left +=
                    Builtin(f, f.Call(fn_instance_find, {Obj(f, "obj_pedestrian"), CValue(i)}), "image_xscale").Real() <
                    0;
              }
              const double share = double(left) / m;
              got["x " + std::to_string(int(x))] = share > 0.6 && share < 0.73   ? "left 2/3"
                                                   : share > 0.27 && share < 0.4 ? "left 1/3"
                                                                                 : std::to_string(share);
              f.Call(qxl_Script_scr_destroy_all_pedestrians);
            }
            w.recording = true;
            w.draws.clear();
            f.Call(qxl_Script_scr_draw_pedestrians);
            got["draw none"] = std::to_string(w.draws.size());
            const CValue one = Make(f, "obj_pedestrian", 10);
            Set(f, one, "sprite", CValue(1760));
            Set(f, one, "ii", CValue(2));
            Set(f, one, "draw_x", CValue(10.4));
            Set(f, one, "draw_y", CValue(150.5));
            Set(f, rc, "cam_x", CValue(3));
            f.Call(qxl_Script_scr_draw_pedestrians);
            w.recording = false;
            got["draw"] = ::testing::PrintToString(w.draws);
            f.Call(qxl_Script_scr_pedestrian_controller_activate);
            got["switch"] = T(Get(f, c, "spawn_pedestrians"));
            f.Call(qxl_Script_scr_pedestrian_controller_activate, {false});
            got["switch"] += " " + T(Get(f, c, "spawn_pedestrians"));
          }),
      "");
  // Night: 20 attempts, capped at 40; day: 40 attempts, capped at 100; a small city with no small-city kind: none.
  EXPECT_EQ(got["crowds"], "20 40 40 40 80 100 0 ");
  // Umbrella looks shown, no plain look that has one, the runners plain.
  EXPECT_EQ(got["rain"], "1 0 1");
  EXPECT_EQ(got["dry"], "0");
  EXPECT_EQ(got["x 481"], "left 2/3");
  EXPECT_EQ(got["x 480"], "left 1/3");
  EXPECT_EQ(got["draw none"], "0");
  EXPECT_EQ(got["draw"], "{ \"draw_sprite_ext spr_pedestrian_00 2 13 150.5 1 1 0 16777215 1\" }");
  EXPECT_EQ(got["switch"], "true false");
}

}  // namespace pedestrians_test
