// The layers' parallax offsets, the water of a layer through the water
// shader (its inputs by weather and time of day, the pattern's floor, the
// shore's reflection on the third layer) and on the GL device against a
// golden image, and the falling leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/scenery/bg_world.h"
#include "tests/support/golden_image.h"

namespace bg_drawing_test {

using bg_kit::Asset;
using bg_kit::Call;
using bg_kit::Road;

// Results in this file are compared as text, so a boolean shows up in the expected strings as 1 or
// 0 and a number in its short form, such as 0.15.
std::string T(const CValue& v) { return BgWorld_Text(v); }

// These four built-ins are called below through their fn_ names: instance_change in Record, the
// other three where the golden image test paints its surfaces.
QXL_BUILTIN(surface_set_target);
QXL_BUILTIN(surface_reset_target);
QXL_BUILTIN(draw_clear);
QXL_BUILTIN(instance_change);

// The first row varies one layer's speed at a fixed road height. The second fixes the height and
// walks all ten layers, so that the mountain trail's share of each layer can be read off directly.
TEST(BgParallax, OffsetsBySpeedAndTheMountainTrail) {
  BgWorld w;
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue road = Road(f);
                           // 16 above the height of 200 that the second row uses, where layers 7
                           // to 9 answer 0. The distance has to differ from 0 for the speed to
                           // show in the answers.
                           f.Of(road, var_road_y) = CValue(200 - 16);
                           std::string row;
                           for (const double speed : {1.5, 1.0, 0.5, 0.2, 0.15, 0.0}) {
                             // The script is given just the layer number, so the speed has to be
                             // written to the road controller before each call.
                             f.Of(road, var_bg_layer_speed)[7] = CValue(speed);
                             row += T(f.Call(qxl_Script_scr_bg_calc_parallax_y, {CValue(7)})) + " ";
                           }
                           got.push_back(row);
                           f.Of(road, var_road_y) = CValue(200);
                           f.Of(road, var_mountain_trail_y_extra) = CValue(10);
                           row.clear();
                           for (int32_t l = 0; l < 10; ++l) {
                             row += T(f.Call(qxl_Script_scr_bg_calc_parallax_y, {CValue(l)})) + " ";
                           }
                           got.push_back(row);
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{"-26 -16 -6 0 1 4 ", "5 5 5 10 10 10 10 0 0 0 "}));
}

// The road controller as a drawing frame leaves it for the water: uniform
// handles 1..10, surfaces 11..13 (water) and 20.. (layers), colours that
// tell the cases apart.
void WaterRoad(const CScriptFrame& f) {
  const CValue road = Road(f);
  // The order here sets the handle numbers (position plus one) that the expected lines contain: 3
  // is the pattern size, 4 the water colour, 9 the distort texture, 10 the glitter. Moving an
  // entry renumbers those lines.
  const CVariableBinding* handles[] = {&var_u_water_shift_RGB,  &var_u_distort_strength, &var_u_pattern_size,
                                       &var_u_water_col,        &var_u_col_mix,          &var_u_brt_sat_con,
                                       &var_u_blend_mode,       &var_u_show_result,      &var_u_distort_tex,
                                       &var_u_water_glitter_col};
  for (int32_t k = 0; k < 10; ++k) f.Of(road, *handles[k]) = CValue(k + 1);
  // Water surfaces are indexed by layer minus one: layer 1 draws handle 11 and layer 3 draws 13.
  // The layer surfaces below use the layer number itself, so layer 2 is 22.
  for (int32_t k = 0; k < 3; ++k) f.Of(road, var_water_surf)[k] = CValue(11 + k);
  for (int32_t k = 0; k < 10; ++k) f.Of(road, var_bg_layer_surf)[k] = CValue(20 + k);
  f.Of(road, var_shader) = CValue(0);
  // The camera's 2 is added to a layer's horizon when its water is placed: 110 becomes 112 on
  // layer 1, and 130 becomes 132 on layer 3.
  f.Of(road, var_cam_y) = CValue(2);
  f.Of(road, var_water_sprite_distort) = Asset(f, "spr_water_distort");  // 64 x 64
  f.Of(road, var_distort_tex) = CValue(30);
  f.Of(road, var_ws_strength_x) = CValue(1.5);
  f.Of(road, var_ws_strength_y) = CValue(0.25);
  // With the 64 x 64 distort sprite, 0.5 gives a pattern 64 * 2 * 0.5 = 64 wide, and the height of
  // 1 gives 64 * 0.25 * 1 = 16. The rain width of 0.25 halves the 64 to 32.
  f.Of(road, var_ws_pattern_w) = CValue(0.5);
  f.Of(road, var_ws_pattern_h) = CValue(1);
  f.Of(road, var_ws_pattern_w_rain) = CValue(0.25);
  f.Of(road, var_ws_water_col_r) = CValue(1);
  f.Of(road, var_ws_water_col_g) = CValue(0);
  f.Of(road, var_ws_water_col_b) = CValue(1);
  f.Of(road, var_ws_col_mix_0) = CValue(0.75);
  f.Of(road, var_ws_col_mix_1) = CValue(0.25);
  f.Of(road, var_ws_brightness) = CValue(0.75);
  f.Of(road, var_ws_saturation) = CValue(0.5);
  f.Of(road, var_ws_contrast) = CValue(0.25);
  f.Of(road, var_water_shift_R) = CValue(3);
  f.Of(road, var_water_shift_G) = CValue(4);
  f.Of(road, var_water_shift_B) = CValue(5);
  // Colours are packed with red in the low byte, so 255 is pure red and 65535 is red plus green.
  // The shader receives them as parts from 0 to 1, here "1 0 0" and "1 1 0".
  f.Of(road, var_water_glitter_col) = CValue(255);            // red
  f.Of(road, var_water_rain_col) = CValue(65535);             // yellow
  f.Of(road, var_water_rain_glitter_col) = CValue(16711680);  // blue
  f.Of(road, var_water_shore_base) = CValue(0.5);
  f.Of(road, var_water_shore_extra) = CValue(0.25);
  f.Of(road, var_weather) = CValue("clear");
  // Layer 3's edges are set the wrong way round on purpose (left 300, right 100), to pin down
  // which one the drawn region starts from. Layer 1 spans the full 480.
  f.Of(road, var_water_left)[2] = CValue(300);
  f.Of(road, var_water_right)[2] = CValue(100);
  f.Of(road, var_water_left)[0] = CValue(0);
  f.Of(road, var_water_right)[0] = CValue(480);
}

// The run record's day status, on an instance made without the record's own events.
CValue Record(const CScriptFrame& f, const char* day) {
  const CValue r = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_map")});
  // The false keeps instance_change from running the events of either object, so the record's
  // fields stay unset apart from what the next line writes. The caller destroys the instance when
  // it is done.
  QXL_WITH(w, f, r) { w.Call(fn_instance_change, {Game_ObjectIndex(f, "obj_stats_controller"), CValue(false)}); }
  f.Of(r, var_day_status) = CValue(day);
  return r;
}

// The script takes no argument. It reads the layer from a variable of the instance it runs on, so
// that variable is written on the road controller right before the call.
void DrawWater(const CScriptFrame& f, int layer) {
  QXL_WITH(w, f, Road(f)) {
    w.Self(var_i) = CValue(layer);
    w.Call(qxl_Script_scr_bg_draw_water_surfs);
  }
}

// The recorded line whose first two words are these, its numbers rounded to 1e-6.
std::string Line(const BgWorld& w, const std::string& head) {
  for (const std::string& d : w.draws) {
    // The added space makes the match stop at a whole word: "shader_set_uniform_f 1" must not pick
    // up the line of handle 10. The first matching line wins, so a later draw with the same head
    // is not seen.
    if (d.rfind(head + " ", 0) != 0) continue;
    std::istringstream in(d.substr(head.size()));
    std::string out = head, word;
    while (in >> word) {
      char* end = nullptr;
      const double v = std::strtod(word.c_str(), &end);
      // A word counts as a number if strtod consumes all of it; other words are kept as they are.
      // Rounding hides the tiny errors of colour and size arithmetic.
      out += " " + (*end == 0 ? T(CValue(std::round(v * 1e6) / 1e6)) : word);
    }
    return out;
  }
  // A call that was not recorded becomes a readable mismatch in the test's output instead of an
  // empty string.
  return head + " (none)";
}

// Rain narrows the pattern by day and by night, but its colours apply by day alone. At night the
// water keeps its usual colour and the glitter turns green, which is none of the colours WaterRoad
// sets.
TEST(BgWater, TheShadersInputsByWeatherAndTimeOfDay) {
  struct Case {
    const char* weather;
    const char* day;
    const char* water;    // u_water_col (4)
    const char* glitter;  // u_water_glitter_col (10)
    const char* pattern;  // u_pattern_size (3)
  };
  const Case cases[] = {
      {"clear", "day", "1 0 1", "1 0 0", "64 16"},
      {"rain", "day", "1 1 0", "0 0 1", "32 16"},
      {"rain", "night", "1 0 1", "0 1 0", "32 16"},
      {"clear", "night", "1 0 1", "0 1 0", "64 16"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh world, because Line returns the first match and would otherwise find
    // the previous case's draws.
    BgWorld w;
    ASSERT_EQ(BgWorld_Once(w,
                           [&](const CScriptFrame& f) {
                             WaterRoad(f);
                             f.Of(Road(f), var_weather) = CValue(c.weather);
                             const CValue record = Record(f, c.day);
                             // Recording covers the water drawing and nothing else. The record has
                             // to exist before that point, since the time of day is read from it
                             // during the draw.
                             g_bgWorld->recording = true;
                             DrawWater(f, 1);
                             g_bgWorld->recording = false;
                             f.Call(fn_instance_destroy, {record});
                           }),
              "");
    const std::string what = std::string(c.weather) + " " + c.day;
    EXPECT_EQ(Line(w, "shader_set_uniform_f 4"), std::string("shader_set_uniform_f 4 ") + c.water) << what;
    EXPECT_EQ(Line(w, "shader_set_uniform_f 10"), std::string("shader_set_uniform_f 10 ") + c.glitter) << what;
    EXPECT_EQ(Line(w, "shader_set_uniform_f 3"), std::string("shader_set_uniform_f 3 ") + c.pattern) << what;
  }
}

TEST(BgWater, TheInputsInOrderThePatternFloorAndTheShoreOnLayerThree) {
  BgWorld w;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           WaterRoad(f);
                           // Zero and a negative size are both raised to 0.001, so the expected
                           // pattern is 0.001 * 64 * 2 = 0.128 by 0.001 * 64 * 0.25 = 0.016.
                           f.Of(Road(f), var_ws_pattern_w) = CValue(0);
                           f.Of(Road(f), var_ws_pattern_h) = CValue(-2);
                           g_bgWorld->recording = true;
                           // The markers go into the same list as the recorded calls and show
                           // where one layer's calls end and the next layer's begin.
                           g_bgWorld->draws.push_back("layer 1");
                           DrawWater(f, 1);
                           g_bgWorld->draws.push_back("layer 3");
                           DrawWater(f, 3);
                           g_bgWorld->recording = false;
                         }),
            "");
  // Layer 1's horizon is 110 (the world's), its offset 0, the camera 2; layer 3's 130.
  const std::string pattern =
      "shader_set_uniform_f 3 " + T(CValue(0.001 * 64 * 2)) + " " + T(CValue(0.001 * 64 * 0.25));
  // Fifteen entries reach from the first marker to the second, so an extra call after layer 1's
  // shader_reset would fail the comparison as well.
  const std::vector<std::string> first(w.draws.begin(), w.draws.begin() + 15);
  // No run record exists in this test, and the glitter is the red of a clear day. The distortion
  // strengths 1.5 and 0.25 arrive doubled, as 3 and 0.5.
  EXPECT_EQ(first,
            (std::vector<std::string>{
                "layer 1", "shader_set 0", "shader_set_uniform_f 1 3 4 5", "shader_set_uniform_f 2 3 0.5", pattern,
                "shader_set_uniform_f 4 1 0 1", "shader_set_uniform_f 5 0.25 0.75", "shader_set_uniform_f 6 0.5 2 1",
                "shader_set_uniform_f 7 3", "shader_set_uniform_f 8 0", "texture_set_stage 9 30",
                "shader_set_uniform_f 10 1 0 0", "draw_surface_part 11 0 0 480 100 0 112", "shader_reset", "layer 3"}));
  // Layer 3: the region starts at water_left even when it lies right of water_right; then
  // layer 2's surface upside down under the water, tinted red at half alpha.
  const std::vector<std::string> last(w.draws.end() - 2, w.draws.end());
  // The reflection comes after shader_reset, so it is drawn without the water shader and on top of
  // the water. Its width of 200 is the distance between the edges 300 and 100.
  EXPECT_EQ(last, (std::vector<std::string>{"shader_reset",
                                            "draw_surface_part_ext 22 300 132 200 -135 300 132 1.25 -0.75 255 0.5"}));
  // One reset for each of the two layers: the reflection does not set a shader of its own.
  EXPECT_EQ(std::count(w.draws.begin(), w.draws.end(), std::string("shader_reset")), 2);
  EXPECT_EQ(Line(w, "draw_surface_part 13"), "draw_surface_part 13 300 0 200 100 300 132");
}

TEST(BgWater, AWaterLayerOnTheGlDeviceMatchesItsGoldenImage) {
  BgWorld w;
  w.gpu = "gl";
  w.frames = 3;
  w.create = [&](const CScriptFrame& f) {
    // This has to come first: the real surfaces, texture and shader handles below replace the
    // made-up numbers it writes.
    WaterRoad(f);
    const CValue road = Road(f);
    // A striped water pattern and a layer-2 shore to reflect, drawn once.
    const CValue water = f.Call(fn_surface_create, {CValue(480), CValue(100)});
    const CValue shore = f.Call(fn_surface_create, {CValue(480), CValue(270)});
    f.Call(fn_surface_set_target, {water});
    f.Call(fn_draw_clear, {CValue(0x804020)});
    // Twelve stripes, each starting 40 after the last and 20 wide, in alternating dark and light.
    // The clear colour shows between them, so distortion by the shader is visible in the image.
    for (int32_t k = 0; k < 12; ++k) {
      f.Call(fn_draw_set_colour, {CValue(k % 2 ? 0xF0E0D0 : 0x201008)});
      f.Call(fn_draw_rectangle, {CValue(k * 40), CValue(0), CValue(k * 40 + 20), CValue(100), CValue(false)});
    }
    f.Call(fn_surface_reset_target);
    f.Call(fn_surface_set_target, {shore});
    f.Call(fn_draw_clear, {CValue(0x2f8f2f)});
    f.Call(fn_draw_set_colour, {CValue(0x1f4f1f)});
    f.Call(fn_draw_rectangle, {CValue(40), CValue(60), CValue(140), CValue(130), CValue(false)});
    f.Call(fn_surface_reset_target);
    // The drawing colour persists after the surfaces are painted, so it is put back to white
    // before the frames are drawn.
    f.Call(fn_draw_set_colour, {CValue(16777215)});
    // Both water layers share one surface. Any difference between them in the image comes from
    // their position and from the reflection.
    f.Of(road, var_water_surf)[0] = water;
    f.Of(road, var_water_surf)[2] = water;
    f.Of(road, var_bg_layer_surf)[2] = shore;
    // Layer 1's water on the left; layer 3's on the right, with the shore's reflection.
    f.Of(road, var_water_right)[0] = CValue(200);
    f.Of(road, var_water_left)[2] = CValue(240);
    f.Of(road, var_water_right)[2] = CValue(480);
    f.Of(road, var_distort_tex) = f.Call(fn_sprite_get_texture, {Asset(f, "spr_water_distort"), CValue(0)});
    const CValue shader = f.Of(road, var_shader);
    const CVariableBinding* handles[] = {&var_u_water_shift_RGB, &var_u_distort_strength, &var_u_pattern_size,
                                         &var_u_water_col,       &var_u_col_mix,          &var_u_brt_sat_con,
                                         &var_u_blend_mode,      &var_u_show_result,      &var_u_water_glitter_col};
    const char* names[] = {"water_shift_RGB", "distort_strength", "pattern_size", "water_col",  "col_mix",
                           "brt_sat_con",     "blend_mode",       "show_result",  "glitter_col"};
    // The two arrays are read in step, so a name must stand at the same position as its handle.
    // distort_tex is missing from both because a sampler's index comes from a different built-in.
    for (size_t k = 0; k < std::size(names); ++k) {
      f.Of(road, *handles[k]) = f.Call(fn_shader_get_uniform, {shader, names[k]});
    }
    f.Of(road, var_u_distort_tex) = f.Call(fn_shader_get_sampler_index, {shader, "distort_tex"});
    f.Of(road, var_ws_water_col_r) = CValue(0.1);
    f.Of(road, var_ws_water_col_g) = CValue(0.35);
    f.Of(road, var_ws_water_col_b) = CValue(0.6);
    f.Of(road, var_ws_brightness) = CValue(0.5);
    f.Of(road, var_ws_saturation) = CValue(0.25);
    f.Of(road, var_ws_contrast) = CValue(0.25);
    f.Of(road, var_water_glitter_col) = CValue(0xF0F0FF);
  };
  w.draw = [&](const CScriptFrame& f, int) {
    DrawWater(f, 1);
    DrawWater(f, 3);
  };
  ASSERT_EQ(BgWorld_Run(w), "");
  // Checked before the image is compared, because at() throws when no such screen was captured.
  // The console text is printed to tell why.
  ASSERT_EQ(w.screens.count("water_layer"), 1u) << w.console;
  ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", "scenery_water_layer", w.screens.at("water_layer"), 2);
  // Any console line that mentions a shader fails the test, even when the image matches.
  EXPECT_EQ(w.console.find("shader"), std::string::npos) << w.console;
}

TEST(BgLeaves, BoundsAnimationAndFall) {
  BgWorld w;
  std::vector<std::string> got;
  ASSERT_EQ(
      BgWorld_Once(w,
                   [&](const CScriptFrame& f) {
                     const CValue road = Road(f);
                     // The two camera values differ so that the draw shows both are added: a leaf
                     // at x 97.5 is drawn at 97.5 + 3 + 4 = 104.5, while its y stays 51.5.
                     f.Of(road, var_cam_x) = CValue(3);
                     f.Of(road, var_cool_cam_x) = CValue(4);
                     const CValue leaf = f.New(qxl_id_struct_leaf, {CValue(100), CValue(50)});
                     const double sprite = f.Of(leaf, var_sprite).Real(), first = Asset(f, "spr_leaf_1").Real();
                     // The sprite and the direction are drawn at random, so they are tested
                     // against ranges: four consecutive sprite indices starting at spr_leaf_1, and
                     // 190 to 280 degrees.
                     got.push_back(T(CValue(sprite >= first && sprite <= first + 3)) + " " + T(f.Of(leaf, var_iis)) +
                                   " " + T(f.Of(leaf, var_is)) + " " +
                                   T(CValue(f.Of(leaf, var_dir).Real() >= 190 && f.Of(leaf, var_dir).Real() <= 280)));
                     // Straight down at speed 1.5, the road scrolling 2 at a multiplier of 1.25.
                     f.Of(leaf, var_dir) = CValue(270);
                     f.Of(leaf, var_move_speed) = CValue(1.5);
                     f.Of(leaf, var_parallax_multiplier) = CValue(1.25);
                     // The road moves the leaf sideways by -2 * 1.25 = -2.5, taking x from 100 to
                     // 97.5. Its own speed of 1.5 at 270 degrees, which is down, takes y from 50
                     // to 51.5.
                     f.Of(road, var_road_part_speed) = CValue(-2);
                     f.Of(leaf, var_ii) = CValue(3.9);
                     Call(f, leaf, var_move);
                     got.push_back(T(f.Of(leaf, var_x)) + " " + T(f.Of(leaf, var_y)) + " " + T(f.Of(leaf, var_ii)) +
                                   " " + T(f.Of(leaf, var_dead)));
                     g_bgWorld->recording = true;
                     Call(f, leaf, var_draw);
                     g_bgWorld->recording = false;
                     // Exactly on a bound is alive; beyond it is dead.
                     f.Of(road, var_road_part_speed) = CValue(0);
                     for (const auto& at : {std::pair{-100.0, 10.0}, std::pair{50.0, 270.0}, std::pair{-100.5, 10.0},
                                            std::pair{50.0, 270.5}}) {
                       // With no speed of its own and a still road, the leaf is judged exactly
                       // where it is put. The dead flag is cleared each time so that one result
                       // cannot carry over to the next.
                       f.Of(leaf, var_move_speed) = CValue(0);
                       f.Of(leaf, var_dead) = CValue(false);
                       f.Of(leaf, var_x) = CValue(at.first);
                       f.Of(leaf, var_y) = CValue(at.second);
                       Call(f, leaf, var_move);
                       got.push_back(T(f.Of(leaf, var_dead)));
                     }
                   }),
      "");
  EXPECT_EQ(got, (std::vector<std::string>{"1 4 0.15 1", "97.5 51.5 0 0", "0", "0", "1", "1"}));
  ASSERT_EQ(w.draws.size(), 1u);
  // The search starts at index 12, just past "draw_sprite ", and so finds the space after the
  // sprite number. That number is random and is left out of the comparison.
  EXPECT_EQ(w.draws[0].substr(w.draws[0].find(' ', 12)), " 0 104.5 51.5");
}

}  // namespace bg_drawing_test
