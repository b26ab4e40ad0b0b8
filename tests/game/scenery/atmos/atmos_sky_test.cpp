// The sky and its clouds: small clouds added in batches of ten, big banks of
// two to four parts, their drift with and without a road, the clear; the
// sky's rain and wind ramps, the recycling of clouds by day and night, and
// its canvas frames, bolts and rainbow.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/weather/AtmosKit.h"
#include "tests/game/scenery/atmos/atmos_events.h"
#include "tests/game/scenery/atmos/atmos_world.h"

namespace atmos_sky_test {

using Strings = std::vector<std::string>;
using atmos::Asset;
std::string T(const CValue& v) { return AtmosWorld_Text(v); }

QXL_FUNCTION_NAMED(sky_test_surface_get_width, "surface_get_width");
QXL_FUNCTION_NAMED(sky_test_surface_get_height, "surface_get_height");

// Each test copies this set into standIns before adding its own names, because both tests build a
// road controller through Road.
const std::set<std::string> kRoadCreate = {"scr_rc_calc_money", "scr_hh_get_sprite", "scr_hh_get_portrait"};

// The controller has to exist before AtmosWorld_RoadFields can fill it. Clouds read the road while
// updating, so the point at which a test calls this decides whether a cloud moves by drift alone
// or also by scroll and wind.
CValue Road(const CScriptFrame& f) {
  const CValue road = AtmosWorld_Make(f, "obj_road_controller");
  AtmosWorld_RoadFields(f, road);
  return road;
}

// Sprite and start height are fixed, so a caller varies only x and drift. The height of 5 differs
// from the 0 of the sky's own clouds and from the camera height of 7 used later, which shows where
// a printed y came from.
CValue Cloud(const CScriptFrame& f, double x, double speed) {
  return New(f, Global(acall_struct_cloud).Get(), {Asset(f, "spr_cloud_small_1"), CValue(x), CValue(5), CValue(speed)});
}

TEST(AtmosClouds, BatchesBanksDriftAndClear) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  w.standIns.insert("scr_is_night");
  Strings got;
  // The body runs inside AtmosWorld_Run, so it only gathers text in got; the comparison waits
  // until the run has been checked.
  w.create = [&](const CScriptFrame& f) {
    // No sky: the scripts change nothing and raise nothing.
    f.Call(qxl_Script_scr_create_clouds_small);
    f.Call(qxl_Script_scr_create_cloud_big);
    f.Call(qxl_Script_scr_clear_clouds);
    // Without a road a cloud moves by its own drift only, and keeps its y.
    const CValue sky = AtmosWorld_Make(f, "obj_sky");
    const CValue lone = Cloud(f, 100, -0.1);
    atmos::Method(f, lone, at_update);
    got.push_back("no road " + T(f.Of(lone, at_x)) + " " + T(f.Of(lone, at_y)));
    // The sky's Create made ten, all from base 0.
    auto batch = [&](int from, int to, double lo, double hi) {
      bool ok = true;
      std::set<std::string> sprites;
      for (int i = from; i < to; ++i) {
        const CValue c = f.Of(sky, at_cloud)[i];
        const double x = f.Of(c, at_x).Real(), s = f.Of(c, at_x_speed).Real();
        ok = ok && x >= lo && x <= hi && s <= -0.05 && s > -0.2 && f.Of(c, at_y).Real() == 0;
        // The first 16 characters are exactly "spr_cloud_small_", so the numbered variants fold
        // into one set entry, while a sprite of another kind would add a second name to the line.
        sprites.insert(T(f.Call(fn_sprite_get_name, {f.Of(c, at_sprite)})).substr(0, 16));
      }
      std::string names;
      for (const std::string& n : sprites) names += (names.empty() ? "" : " ") + n;
      return std::string(ok ? "in range " : "out of range ") + names;
    };
    got.push_back("create " + T(f.Of(sky, at_clouds)) + " " + batch(0, 10, 0, 480));
    // With base 480 the new clouds must land between 480 and 960, behind the first ten, whose
    // range was 0 to 480.
    f.Call(qxl_Script_scr_create_clouds_small, {CValue(480), CValue(true)});
    // The sky's own count and the array length are printed side by side because they are kept
    // apart and have to agree.
    got.push_back("second " + T(f.Of(sky, at_clouds)) + " " + T(CValue(f.Of(sky, at_cloud).Length())) + " " +
                  batch(10, 20, 480, 960));
    // A cloud with the road at -4 and full wind: -0.1 - 0.04 - 0.2.
    const CValue road = Road(f);
    f.Of(road, at_road_part_speed) = CValue(-4);
    f.Of(road, at_wind_strength) = CValue(1);
    f.Of(road, at_cam_y) = CValue(7);
    const CValue windy = Cloud(f, 100, -0.1);
    atmos::Method(f, windy, at_update);
    // The three parts sum to -0.34, so 100 becomes 99.66. With a road present the cloud also takes
    // the camera's y, 7, in place of its own 5.
    got.push_back("windy " + T(f.Of(windy, at_x)) + " y " + T(f.Of(windy, at_y)));
    // Banks: parts 480 apart, chonky middles from their tag; calm, a bank drifts -0.04.
    f.Of(road, at_road_part_speed) = CValue(0);
    f.Of(road, at_wind_strength) = CValue(0);
    std::set<std::string> shapes;
    // Type and part count differ from bank to bank, so sixty are made to meet all six shapes:
    // chonky and stack, with two, three or four parts.
    for (int k = 0; k < 60; ++k) {
      const CValue bank = New(f, Global(acall_struct_big_cloud).Get(), {CValue(100)});
      const int parts = f.Of(bank, at_parts).Int();
      std::string shape = T(f.Of(bank, at_type)) + " " + std::to_string(parts) + " " + T(f.Of(bank, at_part_x)) +
                          " y " + T(f.Of(bank, at_y));
      // Only a four-part bank names its sprites, at index 1 for a middle piece and index 3 for the
      // end piece. The text is built before the update below, so it still shows the bank at 100.
      if (parts == 4) {
        shape += " middle " + T(f.Call(fn_sprite_get_name, {f.Of(bank, at_part_sprite)[1]}));
        shape += " last " + T(f.Call(fn_sprite_get_name, {f.Of(bank, at_part_sprite)[3]}));
      }
      shapes.insert(shape);
      atmos::Method(f, bank, at_update);
      // Both parts must shift together: 100 and 580 become 99.96 and 579.96, which keeps them 480
      // apart.
      if (parts == 2) got.push_back("bank step " + T(f.Of(bank, at_x)) + " " + T(f.Of(bank, at_part_x)));
    }
    // The set hands the shapes back sorted, chonky before stack and fewer parts first, so the
    // expected list does not depend on the order in which they turned up.
    for (const std::string& s : shapes) got.push_back(s);
    // Clear, then the next bank goes to index 0.
    f.Call(qxl_Script_scr_create_cloud_big, {CValue(480)});
    f.Call(qxl_Script_scr_clear_clouds);
    got.push_back("clear " + T(f.Of(sky, at_clouds)) + " " + T(f.Of(sky, at_big_clouds)) + " " +
                  T(CValue(f.Of(sky, at_cloud).Length())));
    f.Call(qxl_Script_scr_create_cloud_big, {CValue(480)});
    got.push_back("after " + T(f.Of(sky, at_big_clouds)) + " x " + T(f.Of(f.Of(sky, at_big_cloud)[0].Get(), at_x)));
    f.Call(afn_instance_destroy, {sky});
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  // Every bank shape once; the step lines repeat per two-part bank, so keep one.
  Strings lines;
  // Only an exact repeat of a "bank step" line is dropped. A two-part bank that moved by another
  // amount would leave a second line and fail the comparison.
  for (const std::string& g : got) {
    if (g.rfind("bank step", 0) == 0 && std::find(lines.begin(), lines.end(), g) != lines.end()) continue;
    lines.push_back(g);
  }
  EXPECT_EQ(lines,
            (Strings{"no road 99.9 5", "create 10 in range spr_cloud_small_", "second 20 20 in range spr_cloud_small_",
                     "windy 99.66 y 7", "bank step 99.96 [99.96,579.96]", "chonky 2 [100,580] y -64",
                     "chonky 3 [100,580,1060] y -64",
                     "chonky 4 [100,580,1060,1540] y -64 middle spr_cloud_chonky_middle last spr_cloud_chonky_end",
                     "stack 2 [100,580] y -64", "stack 3 [100,580,1060] y -64",
                     "stack 4 [100,580,1060,1540] y -64 middle spr_cloud_stack_part last spr_cloud_stack_end",
                     "clear 0 0 0", "after 1 x 480"}));
}

TEST(AtmosSky, RampsRecyclingFramesBoltsAndRainbow) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  // The two cloud-making scripts are listed here so that replacements made by the sky show up as
  // recorded calls and do not mix with the clouds the test places by hand.
  w.standIns.insert({"scr_is_night", "scr_percent_chance", "scr_create_cloud_big", "scr_create_clouds_small"});
  bool night = false;
  // The answer reads night by reference, so changing the variable between steps switches the sky
  // from day to night.
  w.answers["scr_is_night"] = [&](const CScriptFrame&, const std::vector<CValue>&) { return CValue(night); };
  w.answers["scr_percent_chance"] = [](const CScriptFrame&, const std::vector<CValue>&) { return CValue(true); };
  Strings got;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    const CValue sky = AtmosWorld_Make(f, "obj_sky");
    auto step = [&](int n) { AtmosWorld_Event(f, sky, &qxl_Object_obj_sky_Step_0, n); };
    // Replaces the array and the count together, since the sky holds them separately. The clouds
    // get drift 0, so they stay where they are put unless the sky wraps them.
    auto clouds = [&](std::initializer_list<double> xs) {
      CValue a = f.Call(afn_array_create, {CValue(0)});
      int32_t i = 0;
      for (double x : xs) a[i++] = Cloud(f, x, 0);
      f.Of(sky, at_cloud) = a;
      f.Of(sky, at_clouds) = CValue(a.Length());
    };
    clouds({});
    // Rain: the layer climbs 0.015 a step to 1.005 (67 steps) and stays; the wind 0.025 a step.
    f.Of(road, at_weather) = CValue("rain");
    // Forty steps of 0.025 bring the wind to exactly 1.
    step(40);
    got.push_back("wind 40 " + T(f.Of(road, at_wind_strength)));
    // These make 66 steps in all: 66 times 0.015 is 0.99, still under 1, so the next step adds
    // once more and overshoots to 1.005.
    step(26);
    got.push_back("rain 66 " + T(f.Of(sky, at_rain_alpha)));
    step(1);
    got.push_back("rain 67 " + T(f.Of(sky, at_rain_alpha)));
    // Ten further steps show that both ramps hold: the layer keeps its overshoot of 1.005 and the
    // wind stays at 1.
    step(10);
    got.push_back("rain 77 " + T(f.Of(sky, at_rain_alpha)) + " wind " + T(f.Of(road, at_wind_strength)));
    // Without rain it falls back from where the climb left it: 0 after 67 steps, -0.015 after 68.
    f.Of(road, at_weather) = CValue("clear");
    step(67);
    got.push_back("clear 67 " + T(f.Of(sky, at_rain_alpha)));
    step(1);
    got.push_back("clear 68 " + T(f.Of(sky, at_rain_alpha)));
    // The layer rests at -0.015 and is not pulled back to 0, so a later climb would start from
    // there.
    step(5);
    got.push_back("clear 73 " + T(f.Of(sky, at_rain_alpha)) + " wind " + T(f.Of(road, at_wind_strength)));
    // While a build-up runs the sky does not raise the layer, but it still lowers it.
    const CValue spawner = AtmosWorld_Bare(f, "obj_rain_spawner");
    // Starting at 0.5 leaves room in both directions: the rain step must leave it alone, and the
    // clear step must take it to 0.485.
    f.Of(sky, at_rain_alpha) = CValue(0.5);
    f.Of(road, at_weather) = CValue("rain");
    step(1);
    got.push_back("spawner rain " + T(f.Of(sky, at_rain_alpha)));
    f.Of(road, at_weather) = CValue("clear");
    step(1);
    got.push_back("spawner clear " + T(f.Of(sky, at_rain_alpha)));
    AtmosWorld_Drop(f, spawner);
    // Two clouds wrap in one step and both win: only the higher index goes (one a step).
    f.Of(sky, at_big_clouds) = CValue(1);
    // A bank at 2000 is far from the left edge, so it cannot leave during the small-cloud steps.
    f.Of(sky, at_big_cloud)[0] = New(f, Global(acall_struct_big_cloud).Get(), {CValue(2000)});
    clouds({-481, 10, -490, 20});
    step(1);
    std::string xs;
    // The clouds at -481 and -490 are both past -480. Index 2 is removed and index 0 restarts at
    // 480, which leaves 480, 10 and 20, while the loop counter counts both wraps.
    for (int i = 0; i < f.Of(sky, at_clouds).Int(); ++i) xs += T(f.Of(f.Of(sky, at_cloud)[i].Get(), at_x)) + " ";
    got.push_back("day wrap " + xs + "loops " + T(f.Of(sky, at_small_cloud_loops)));
    night = true;
    clouds({-481, 10, -490, 20});
    step(1);
    // At night all four clouds stay and the counter remains at the 2 reached by day.
    got.push_back("night wrap " + T(f.Of(sky, at_clouds)) + " loops " + T(f.Of(sky, at_small_cloud_loops)));
    // A bank of 3 goes once it is below -1440, replaced by a bank or ten clouds.
    night = false;
    clouds({});
    const CValue bank = New(f, Global(acall_struct_big_cloud).Get(), {CValue(-1439.95)});
    // The constructor varies the part count, so it is set by hand; three parts of 480 give the
    // limit of -1440.
    f.Of(bank, at_parts) = CValue(3);
    f.Of(sky, at_big_cloud)[0] = bank;
    // Clearing the recorded calls here means that only a replacement for this bank is counted
    // below.
    w.calls.clear();
    // The calm drift of -0.04 takes the bank from -1439.95 to -1439.99, just inside the limit; the
    // second step takes it to -1440.03 and it goes.
    step(1);
    got.push_back("bank at " + T(f.Of(bank, at_x)) + " kept " + T(f.Of(sky, at_big_clouds)));
    step(1);
    got.push_back("bank gone " + T(f.Of(sky, at_big_clouds)) + " replaced " +
                  std::to_string(AtmosWorld_Calls(w, "scr_create_cloud_big").size() +
                                 AtmosWorld_Calls(w, "scr_create_clouds_small").size()));
    // The canvas: base and overlay frames by the clock, the rain layer, bolts, the rainbow.
    const CValue stats = AtmosWorld_Bare(f, "obj_stats_controller");
    const CValue thunder = AtmosWorld_Make(f, "obj_thunder");
    struct Clock {
      const char* name;
      bool night, transition, dusk, dawn;
    };
    // The four rows cover the base frames 0, 2, 1 and 2. Only dusk and dawn add an overlay, frame
    // 2 and frame 1, at the transition alpha of 0.25.
    for (const Clock& c : {Clock{"day", false, false, false, false}, Clock{"dusk", false, true, true, false},
                           Clock{"night", true, false, false, false}, Clock{"dawn", false, true, false, true}}) {
      f.Of(road, at_is_night) = CValue(c.night);
      f.Of(stats, at_dusk_dawn_transition) = CValue(c.transition);
      f.Of(sky, at_dawn) = CValue(c.dawn);
      f.Of(sky, at_transitioning) = CValue(c.dusk || c.dawn);
      f.Of(sky, at_transition_alpha) = CValue(0.25);
      f.Of(sky, at_rainbow) = CValue(c.dusk);
      f.Of(sky, at_rainbow_alpha) = CValue(0.5);
      // The night row uses the fading mode, in which no bolt lines are expected; the other rows
      // expect 14.
      f.Of(thunder, at_mode) = CValue(c.night ? "lightning_fade" : "lightning");
      w.draws.clear();
      w.recording = true;
      // The rain layer is drawn at 0.425: it stood at 0.485 after the spawner check and lost 0.015
      // in each of the four clear steps since. Adding or removing a step above changes this
      // number.
      AtmosWorld_Event(f, sky, &qxl_Object_obj_sky_Draw_0);
      w.recording = false;
      std::string row = c.name;
      int lines = 0;
      for (const std::string& d : w.draws) {
        // The first prefix ends in a space and matches only the base sky. The second has none, so
        // it also takes in the rain layer and the rainbow, whose names begin the same way.
        if (d.rfind("draw_sprite spr_sky ", 0) == 0 || d.rfind("draw_sprite_ext spr_sky", 0) == 0) row += " | " + d;
        if (d.rfind("draw_sprite_ext 4596 ", 0) == 0) ++lines;
      }
      got.push_back(row + " | lines " + std::to_string(lines));
    }
    // A lost canvas is made again, 480 x 270, before the sky paints it.
    f.Call(afn_surface_free, {f.Of(sky, at_surf)});
    w.recording = true;
    AtmosWorld_Event(f, sky, &qxl_Object_obj_sky_Draw_0);
    w.recording = false;
    got.push_back("canvas " + T(f.Call(afn_surface_exists, {f.Of(sky, at_surf)})) + " " +
                  T(f.Call(sky_test_surface_get_width, {f.Of(sky, at_surf)})) + "x" +
                  T(f.Call(sky_test_surface_get_height, {f.Of(sky, at_surf)})));
    AtmosWorld_Drop(f, stats);
    f.Call(afn_instance_destroy, {thunder, CValue(false)});
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  EXPECT_EQ(got, (Strings{
                     "wind 40 1",
                     "rain 66 0.99",
                     "rain 67 1.005",
                     "rain 77 1.005 wind 1",
                     "clear 67 0",
                     "clear 68 -0.015",
                     "clear 73 -0.015 wind 0",
                     "spawner rain 0.5",
                     "spawner clear 0.485",
                     "day wrap 480 10 20 loops 2",
                     "night wrap 4 loops 2",
                     "bank at -1439.99 kept 1",
                     "bank gone 0 replaced 1",
                     "day | draw_sprite spr_sky 0 0 0 | draw_sprite_ext spr_sky_rain_1 0 0 0 1 1 0 16777215 0.425 | "
                     "lines 14",
                     "dusk | draw_sprite spr_sky 2 0 0 | draw_sprite_ext spr_sky 2 0 0 1 1 0 16777215 0.25 | "
                     "draw_sprite_ext spr_sky_rainbow 0 220 50 1 1 0 16777215 0.5 | "
                     "draw_sprite_ext spr_sky_rain_1 0 0 0 1 1 0 16777215 0.425 | lines 14",
                     "night | draw_sprite spr_sky 1 0 0 | draw_sprite_ext spr_sky_rain_1 1 0 0 1 1 0 16777215 0.425 | "
                     "lines 0",
                     "dawn | draw_sprite spr_sky 2 0 0 | draw_sprite_ext spr_sky 1 0 0 1 1 0 16777215 0.25 | "
                     "draw_sprite_ext spr_sky_rain_1 0 0 0 1 1 0 16777215 0.425 | lines 14",
                     "canvas 1 480x270",
                 }));
}

}  // namespace atmos_sky_test
