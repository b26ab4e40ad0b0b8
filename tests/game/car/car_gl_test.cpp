// What the player sees of the car on the GL device (Mesa's software
// rasteriser) through the real runner: kind 0 with upgrades, two passengers,
// a wear overlay and the hover glow, drawn by the probe's Draw End, against
// a golden screen save.
#include <gtest/gtest.h>

#include <string>

#include "game/car/CarKit.h"
#include "game/car/CarScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/car/car_world.h"
#include "tests/support/golden_image.h"

namespace car_gl_test {

CValue Road(const CScriptFrame& f) { return car_kit::Inst(f, "obj_road_controller"); }

TEST(CarGl, KindZeroWithUpgradesPassengersWearAndGlow) {
  StatsWorld world;
  world.answers["scr_upgrade_get_car_sprite"] = [](const CScriptFrame& g) {
    // Upgrade 1 gets one sprite and any other number the second one, so the filled slots below
    // show both.
    return car_kit::Asset(g, car_kit::Num(g.Arg(0)) == 1 ? "spr_test_upgrade" : "spr_test_upgrade_one");
  };
  world.scene2 = [](const CScriptFrame& f) {
    car_kit::Make(f, "obj_car_list");
    const CValue music = car_kit::Make(f, "obj_music_menu");
    f.Of(music, cv_active) = CValue(false);
    const CValue map = car_kit::Make(f, "obj_car_map");
    f.Of(map, cv_show) = CValue(false);
    const CValue upgrades = car_kit::Make(f, "obj_car_upgrade_list");
    // Wear 0, sprite 0: the entry that the stats fields set below refer to.
    f.Of(upgrades, cv_car_wear_sprite)[0][0] = car_kit::Asset(f, "spr_wear_0_dirt_0");
  };
  world.after = [](const CScriptFrame& f, int n) {
    if (n != 2) return;
    const CValue stats = car_kit::Inst(f, "obj_stats_controller");
    // An invisible instance gets no Draw event, so the stats controller's own drawing stays out of
    // the compared picture.
    f.Call(cfn_variable_instance_set, {stats, CValue("visible"), CValue(false)});
    // Slots 1 and 6 hold upgrade 1, slot 9 holds upgrade 2 and the others are empty. With eleven
    // slots there is no slot 11, which only the muscle car draws.
    for (int i = 0; i < 11; ++i) f.Of(stats, cv_upg_id)[i] = CValue(i == 1 || i == 6 ? 1 : i == 9 ? 2 : -1);
    f.Of(stats, cv_upg_slots) = CValue(11);
    f.Of(stats, cv_counter)[40] = CValue(true);
    // One wear, number 0, with one sprite at alpha 0.6. The count, the wear number and the alpha
    // must agree with the [0][0] sprite entry made in scene2.
    f.Of(stats, cv_car_wears) = CValue(1);
    f.Of(stats, cv_car_wear)[0] = CValue(0);
    f.Of(stats, cv_car_wear_sprites)[0] = CValue(1);
    f.Of(stats, cv_car_wear_alpha)[0][0] = CValue(0.6);
    const CValue rc = Road(f), passenger = car_kit::Asset(f, "spr_test_passenger");
    f.Of(rc, cv_hide_dest_hhs) = CValue(true);
    // One passenger in front and one behind, so entry 0 of each seat row is enough.
    f.Of(rc, cv_front_seat_hhs) = CValue(1);
    f.Of(rc, cv_back_seat_hhs) = CValue(1);
    f.Of(rc, cv_front_seat_hh_sprite)[0] = passenger;
    f.Of(rc, cv_front_seat_hh_ii)[0] = CValue(0);
    f.Of(rc, cv_back_seat_hh_sprite)[0] = passenger;
    f.Of(rc, cv_back_seat_hh_ii)[0] = CValue(0);
    f.Of(rc, cv_driver_sprite) = car_kit::Asset(f, "spr_driver_idle");
    // With the menu closed, the car not stopping and the driver inside, the menu may open, and the
    // glow depends on that. The other three keep the rack, race number and spare tyre out of the
    // picture.
    for (const CVariableBinding* b : {&cv_cm_active, &cv_stopping, &cv_driver_outside_draw, &cv_roof_rack_filled,
                                      &cv_race_number_draw, &cv_tire_in_tire_holder}) {
      f.Of(rc, *b) = CValue(false);
    }
    // The pointer rests on the car: the glow shows.
    f.Of(rc, cv_car_x) = CValue(100);
    // With speed and camera at 0 the hit rectangle starts at car_x, 100, and is 161 wide. The
    // pointer at (150, 100) is inside it.
    f.Of(rc, cv_car_speed_x) = CValue(0);
    f.Of(rc, cv_cam_x) = CValue(0);
    f.Of(rc, cv_car_w) = CValue(161);
    f.Of(rc, cv_car_h) = CValue(65);
    f.Of(rc, cv_road_y) = CValue(115);
    ::Global(cv_CURRENT_CAR) = CValue(0);
  };
  world.drawEnd = [](const CScriptFrame& f, int n) {
    // Earlier frames do not have the road and stats fields that after sets in frame 2, so there is
    // nothing to draw the car from.
    if (n < 2) return;
    ::Global(cv_MX) = CValue(150);
    ::Global(cv_MY) = CValue(100);
    QXL_WITH(rc, f, Road(f)) {
      // Windows half open, a white blend that leaves the sprite colours as they are, and the
      // shadow on.
      rc.Call(qxl_Script_scr_draw_car, {CValue(100), CValue(50), CValue(0), CValue(0), CValue(1), CValue(0), CValue(0),
                                        CValue(0), CValue(true), CValue(0.5), CValue(16777215), CValue(false)});
    }
  };
  ASSERT_EQ(CarWorld_Run(world, "tests/game/road/car_gl.scenario"), "");
  // Must come before the lookup below, since at throws when the key is missing. On failure the
  // run's console text is printed with it.
  ASSERT_EQ(world.screens.count("car_kind0"), 1u) << world.console;
  ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", "car_kind0", world.screens.at("car_kind0"), 2);
}

}  // namespace car_gl_test
