// The road scene's drawing in one run of the scene world: a frame before the
// scene is set up, a country road by day in fog, and a rainy night at a city
// place, each recorded pass by pass with the overlay after it; the temporary
// objects' family of passes; the warning table; the drunk wheel presets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/draw/DrawKit.h"
#include "game/road/draw/DrawScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/road/scene_world.h"
#include "tests/support/golden_image.h"

namespace scene_test {

using Lines = std::vector<std::string>;

CValue Road(const CScriptFrame& f) { return road_kit::Obj(f, "obj_road_controller"); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }
void SetAt(const CScriptFrame& f, const CVariableBinding& b, int i, const CValue& v) { f.Of(Road(f), b)[i] = v; }
CValue Get(const CScriptFrame& f, const CVariableBinding& b) {
  return road_draw::Field(f, road_draw::Find(f, "obj_road_controller", 0), b);
}
CValue Spr(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
std::string N(double d) { return StatsWorld_Number(d); }
std::string Id(const CValue& v) { return N(road_kit::Num(v, -1)); }

// The lines of [from marker, to marker).
Lines Between(const Lines& all, const std::string& from, const std::string& to) {
  const int a = from.empty() ? 0 : SceneLog_Find(all, from);
  const int b = SceneLog_Find(all, to, a < 0 ? 0 : a);
  if (a < 0) return {};
  return Lines(all.begin() + a, b < 0 ? all.end() : all.begin() + b);
}
bool Has(const Lines& lines, const std::string& prefix) { return SceneLog_Find(lines, prefix) >= 0; }

// The foreground mask's darkness colour (its third uniform): the three floats.
std::string MaskDarkness(const Lines& lines) {
  int at = SceneLog_Find(lines, "shader_set shd_road_fg_mask");
  for (int k = 0; k < 3 && at >= 0; ++k) at = SceneLog_Find(lines, "shader_set_uniform_f", at + 1);
  if (at < 0) return "none";
  const std::string& l = lines[size_t(at)];
  size_t cut = l.size();
  for (int k = 0; k < 3; ++k) cut = l.rfind(' ', cut - 1);
  return l.substr(cut);
}

// Each pass ends in the normal blend with no shader left set (the light pass
// aside, which leaves the premultiply shader for the foreground).
void ExpectPassesEndClean(const Lines& draw) {
  std::string blend = "gpu_set_blendmode 0";
  bool shaderSet = false;
  for (const std::string& l : draw) {
    if (l.rfind("gpu_set_blendmode", 0) == 0) blend = l;
    if (l.rfind("shader_set ", 0) == 0) shaderSet = true;
    if (l == "shader_reset") shaderSet = false;
    if (l.rfind("-- ", 0) != 0) continue;
    EXPECT_EQ(blend, "gpu_set_blendmode 0") << l;
    if (l != "-- composite and light") {
      EXPECT_FALSE(shaderSet) << l;
    }
  }
  EXPECT_EQ(SceneLog_Count(draw, "surface_set_target"), SceneLog_Count(draw, "surface_reset_target"));
}

struct Instances {
  CValue plain, tractor, biker, epa, cyclist, bgNear, bgNowhere, mist, carList, map, input, dests, camera;
};

// The layers set up, the view and the car where the expected positions put them.
void Layers(const CScriptFrame& f) {
  Set(f, rd_cam_x, CValue(5));
  Set(f, rd_cool_cam_x, CValue(0.3));
  Set(f, rd_cam_y, CValue(3));
  Set(f, rd_car_x, CValue(100));
  Set(f, rd_car_speed_x, CValue(0));
  Set(f, rd_road_y, CValue(188));
  Set(f, rd_car_h, CValue(40));
  Set(f, rd_car_bump, CValue(0));
  Set(f, rd_car_angle, CValue(0));
  for (int i = 0; i < 10; ++i) {
    SetAt(f, rd_bg_layer_has_surf, i, CValue(true));
    SetAt(f, rd_bg_layer_speed, i, CValue(0.5));
    SetAt(f, rd_bg_layer_horizon_y, i, CValue(100));
    SetAt(f, rd_haze_sprite, i, Spr(f, "spr_road_haze"));
    SetAt(f, rd_bg_layer_blur, i, CValue(false));
  }
}

void TempObjectFields(const CScriptFrame& f, const Instances& in) {
  auto set = [&](const CValue& o, const CVariableBinding& b, const CValue& v) { f.Of(o, b) = v; };
  for (const CValue& o : {in.plain, in.tractor, in.biker, in.epa, in.cyclist}) {
    set(o, rd_sprite, Spr(f, "spr_test_thing"));
    set(o, rd_ii, CValue(1));
    set(o, rd_draw_x, CValue(10.4));
    set(o, rd_draw_y, CValue(20));
    set(o, rd_alpha, CValue(1));
    set(o, rd_front, CValue(false));
    set(o, rd_way_back, CValue(false));
    set(o, rd_xoff, CValue(2));
    set(o, rd_yoff, CValue(3));
    set(o, rd_back_wheel_x, CValue(1));
    set(o, rd_back_wheel_y, CValue(8));
    set(o, rd_front_wheel_x, CValue(9));
    set(o, rd_front_wheel_y, CValue(8));
    set(o, rd_wheel_angle, CValue(30));
    set(o, rd_back_wheel_sprite, Spr(f, "spr_test_wheel_a"));
    set(o, rd_front_wheel_sprite, Spr(f, "spr_test_wheel_b"));
    set(o, rd_wheel_sprite, Spr(f, "spr_test_wheel_a"));
    set(o, rd_x_extra, CValue(0));
  }
  set(in.tractor, rd_front, CValue(true));
  set(in.tractor, rd_window_sprite, Spr(f, "spr_test_part"));
  set(in.tractor, rd_extra_sprite, Spr(f, "spr_test_part"));
  set(in.biker, rd_way_back, CValue(true));
  set(in.biker, rd_body_sprite, Spr(f, "spr_test_part"));
  set(in.epa, rd_alpha, CValue(0.5));
  set(in.cyclist, rd_leg_sprite, Spr(f, "spr_test_part"));
  for (const CValue& o : {in.bgNear, in.bgNowhere}) {
    set(o, rd_sprite, Spr(f, "spr_test_thing"));
    set(o, rd_ii, CValue(0));
    set(o, rd_draw_x, CValue(7.6));
    set(o, rd_draw_y, CValue(5));
    set(o, rd_alpha, CValue(1));
  }
  set(in.bgNear, rd_bg_layer, CValue(4));
  set(in.bgNowhere, rd_bg_layer, CValue(0));
}

// A country road by day in fog: the player's car hidden, a wide wheel fitted.
void DayInFog(const CScriptFrame& f, const Instances& in) {
  Set(f, rc_initialized, CValue(true));
  Layers(f);
  SetAt(f, rd_bg_layer_blur, 1, CValue(true));
  SetAt(f, rd_bg_layer_blur_amount, 1, CValue(0.5));
  SetAt(f, rd_water_layer_active, 1, CValue(false));
  Set(f, rd_road_length, CValue(1000));
  Set(f, rd_car_pos_world, CValue(400));
  Set(f, rd_mode, CValue("road"));
  Set(f, rd_weather, CValue("fog"));
  Set(f, rd_fog_alpha, CValue(0.8));
  Set(f, rd_player_car_draw, CValue(false));
  Set(f, rd_is_night, CValue(false));
  Set(f, rd_debug_draw_layers, CValue(10));
  Set(f, rd_forest_shadows, CValue(true));
  road_kit::Write(f, "obj_stats_controller", rd_day_status, CValue("day"));
  road_kit::Write(f, "obj_stats_controller", rd_bottom_ui_y_extra, CValue(0));
  for (int k = 0; k < 6; ++k) f.Of(road_kit::Obj(f, "obj_stats_controller"), rd_upg_id)[k] = CValue(k == 5 ? 7 : -1);
  ::Global(rd_CURRENT_CAR) = CValue(0);
  ::Global(rd_DEBUG_COMMANDS) = CValue(false);
  f.Of(in.carList, rd_car_color)[0][0] = Spr(f, "spr_test_car");
  f.Of(in.carList, rd_car_wheel)[0] = Spr(f, "spr_test_wheel");
  f.Of(in.camera, rd_zoom_w) = CValue(240);
  f.Of(in.mist, rd_sprites_max_6) = CValue(1);
  f.Of(in.mist, rd_sprite_6) = Spr(f, "spr_road_mist");
  f.Of(in.mist, rd_fog_part_6_ii)[0] = CValue(2);
  f.Of(in.mist, rd_fog_part_6_x)[0] = CValue(33);
  f.Of(in.mist, rd_sprite_6_h) = CValue(24);
  f.Of(in.mist, rd_sprites_max_7) = CValue(0);
  TempObjectFields(f, in);
  // The overlay: a dead road-event sign and a hitchhiker's, the gamepad's focus elsewhere.
  Set(f, rd_road_signs, CValue(2));
  SetAt(f, rd_road_sign, 0, CValue("road_event"));
  SetAt(f, rd_road_sign, 1, CValue("hh"));
  for (int i = 0; i < 2; ++i) {
    SetAt(f, rd_road_sign_draw, i, CValue(true));
    SetAt(f, rd_road_sign_dead, i, CValue(i == 0));
    SetAt(f, rd_road_sign_draw_x, i, CValue(100 * (i + 1)));
    SetAt(f, rd_road_sign_id, i, CValue(0));
  }
  Set(f, rd_event_track_y, CValue(252));
  Set(f, rd_event_track_h, CValue(18));
  Set(f, rd_event_track_center_x, CValue(240));
  Set(f, rd_car_sprite, Spr(f, "spr_test_thing"));
  Set(f, rd_dest_mode, CValue("none"));
  Set(f, rd_hh_floating_portrait, CValue(false));
  if (in.input.IsUndefined()) return;
  f.Of(in.input, rd_draw_gp_screen_separator) = CValue(true);
  f.Of(in.input, rd_gamepad_screen_focus) = CValue("none");
  f.Of(in.input, rd_inv_left) = CValue(false);
}

// A rainy night at a city place, the light surface lost, no layer composited.
void CityNightInRain(const CScriptFrame& f, const Instances& in, SceneLog& log) {
  Layers(f);
  Set(f, rd_weather, CValue("rain"));
  Set(f, rd_is_night, CValue(true));
  Set(f, rd_forest_shadows, CValue(false));
  road_kit::Write(f, "obj_stats_controller", rd_day_status, CValue("night"));
  f.Of(in.map, rd_dest_type)[0] = CValue("city");
  f.Of(in.map, rd_dest_current) = CValue(0);
  Set(f, rd_city_reflection, CValue(true));
  Set(f, rd_mode, CValue("destination"));
  Set(f, rd_dest_pos, CValue(100));
  Set(f, rd_debug_draw_layers, CValue(1));
  Set(f, rd_player_car_draw, CValue(true));
  f.Of(in.camera, rd_zoom_w) = CValue(480);
  log.lost.insert(road_kit::Num(Get(f, rd_light_surf), -1));
  // The overlay: two options, the gamepad's focus on the left, asleep, debug keys.
  Set(f, rd_next_dest_options, CValue(2));
  const char* names[] = {"gas_station", "my_house"};
  for (int i = 0; i < 2; ++i) {
    SetAt(f, rd_next_dest_option, i, CValue(names[i]));
    SetAt(f, rd_next_dest_option_type, i, CValue("place"));
    SetAt(f, rd_next_dest_option_id, i, CValue(i));
    SetAt(f, rd_next_dest_option_draw_x, i, CValue(i == 0 ? 50 : 20));
  }
  Set(f, rd_car_pos_max, CValue(100));
  Set(f, rd_event_track_x, CValue(-160));
  Set(f, rd_event_track_w, CValue(800));
  Set(f, rd_hovered_dest_option, CValue(0));
  f.Of(in.dests, rd_option)[0] = CValue("gas_station");
  f.Of(in.dests, rd_option)[1] = CValue("player_home");
  f.Of(in.dests, rd_option_shop_type)[1] = CValue("general");
  f.Of(in.input, rd_draw_gp_screen_separator) = CValue(true);
  f.Of(in.input, rd_gamepad_screen_focus) = CValue("left");
  f.Of(in.input, rd_inv_left) = CValue(false);
  Set(f, rd_dest_mode, CValue("sleeping"));
  Set(f, rd_sleep_fade_alpha, CValue(1));
  Set(f, rd_hh_floating_portrait, CValue(true));
  Set(f, rd_hhfp_sprite, Spr(f, "spr_test_part"));
  Set(f, rd_hhfp_x, CValue(300));
  Set(f, rd_hhfp_y, CValue(40));
  road_kit::Write(f, "obj_world_drawer", rd_full_screen_blur, CValue(true));
  road_kit::Write(f, "obj_world_drawer", rd_blur_dashboard, CValue(false));
  ::Global(rd_DEBUG_COMMANDS) = CValue(true);
}

TEST(RoadScene, PassesLayersWaterLightsForegroundAndOverlay) {
  StatsWorld w;
  SceneLog log;
  Instances in;
  w.frames = 4;
  w.answers["input_player_using_gamepad"] = [](const CScriptFrame&) { return CValue(false); };
  w.answers["scr_upgrade_get_car_sprite"] = [](const CScriptFrame& f) { return Spr(f, "spr_test_wheel_big"); };
  log.answers["scr_bg_calc_parallax_y"] = [](const CScriptFrame&) { return CValue(0); };
  log.answers["scr_destination_option_get_type"] = [](const CScriptFrame& f) {
    return CValue(road_kit::IsText(f.Arg(0), "gas_station") ? "gas" : "shop");
  };
  log.answers["scr_destination_option_get_id"] = [](const CScriptFrame& f) {
    return CValue(road_kit::IsText(f.Arg(0), "gas_station") ? 0 : 1);
  };
  CValue layer0;
  w.scene2 = [&](const CScriptFrame& f) {
    using road_kit::Make;
    in = {Make(f, "obj_road_temp_object"),
          Make(f, "obj_tractor"),
          Make(f, "obj_biker"),
          Make(f, "obj_epa"),
          Make(f, "obj_cyclist"),
          Make(f, "obj_bg_temp_object"),
          Make(f, "obj_bg_temp_object"),
          CValue(),
          Make(f, "obj_car_list"),
          CValue(),
          CValue(),
          Make(f, "obj_destination_list"),
          Make(f, "obj_camera")};
    layer0 = f.Call(rdf_surface_create, {CValue(480), CValue(270)});
  };
  std::map<int, Lines> frames;
  std::map<int, std::map<std::string, std::string>> ids;  // surfaces by field at the end of each frame
  w.after = [&](const CScriptFrame& f, int n) {
    if (n >= 2) {  // these three only for the drawing: their Steps ask for more than this world has
      in.input = road_kit::Make(f, "obj_input_controller");
      in.map = road_kit::Make(f, "obj_map");
      in.mist = road_kit::Make(f, "obj_mist");
    }
    if (n == 2) {
      DayInFog(f, in);
      SetAt(f, rd_bg_layer_surf, 0, layer0);
      w.keys = {18};                // Alt without the debug commands: no debug column
      log.on = log.anySelf = true;  // the background objects of the layers the Draw draws
      for (int l = 1; l < 10; ++l) {
        log.lines.push_back("-- bg " + std::to_string(l));
        f.Call(qxl_Script_scr_draw_bg_temp_objects, {CValue(l)});
      }
      log.lines.push_back("-- bg done");
      log.anySelf = false;
    }
    if (n == 3) {
      CityNightInRain(f, in, log);
      SetAt(f, rd_bg_layer_surf, 0, layer0);
    }
    log.on = true;
  };
  w.before = [&](const CScriptFrame& f, int n) {
    road_kit::DestroyAll(f, "obj_input_controller");
    road_kit::DestroyAll(f, "obj_map");
    road_kit::DestroyAll(f, "obj_mist");
    if (n > 1) {
      frames[n - 1] = log.lines;
      auto& m = ids[n - 1];
      const CValue surfaces = Get(f, rd_bg_layer_surf);
      for (int i = 0; i < 10; ++i) m["layer" + std::to_string(i)] = Id(i < surfaces.Length() ? surfaces[i] : CValue());
      m["light"] = Id(Get(f, rd_light_surf));
      m["shadow"] = Id(Get(f, rd_forest_shadow_surf));
      m["reflection"] = Id(Get(f, rd_city_reflection_surf));
      m["cars"] = Id(Get(f, rd_bg_car_surf));
      m["lights"] = Id(Get(f, rd_only_lights_surf));
    }
    log.lines.clear();
    log.on = false;
  };
  ASSERT_EQ(SceneWorld_Run(w, log), "");
  ASSERT_EQ(frames.size(), 3u);
  if (const char* dump = std::getenv("SCENE_TEST_DUMP")) {
    FILE* out = std::fopen(dump, "w");
    for (auto& [n, lines] : frames) {
      for (const std::string& l : lines) std::fprintf(out, "%d %s\n", n, l.c_str());
      for (auto& [k, v] : ids[n]) std::fprintf(out, "%d id %s %s\n", n, k.c_str(), v.c_str());
    }
    std::fclose(out);
  }

  // Before the scene is set up nothing is drawn, the overlay included.
  EXPECT_TRUE(frames[1].empty()) << frames[1].front();

  // A country road by day in fog.
  const Lines& day = frames[2];
  auto& dayIds = ids[2];
  const Lines bg = Between(day, "-- bg 1", "-- bg done");
  EXPECT_EQ(SceneLog_Count(bg, "draw_"), 1);  // the layer-0 object is on no drawn layer
  EXPECT_EQ(bg[size_t(SceneLog_Find(bg, "draw_", SceneLog_Find(bg, "-- bg 4")))],
            "draw_sprite_ext spr_test_thing 0 10 9.5 1 1 0 16777215 1");
  EXPECT_LT(SceneLog_Find(bg, "draw_"), SceneLog_Find(bg, "-- bg 5"));
  const Lines draw = Between(day, "-- bg done", "-- foreground");
  ExpectPassesEndClean(draw);
  const Lines layers = Between(day, "-- bg done", "-- layers");
  EXPECT_EQ(SceneLog_Count(layers, "call scr_bg_calc_parallax_y"), 9);  // layers 1..9, never 0
  EXPECT_FALSE(Has(layers, "call scr_bg_calc_parallax_y(0)"));
  EXPECT_EQ(SceneLog_Count(layers, "draw_sprite_ext spr_road_haze 0 0 0 480 1 0 16777215 1"), 8);  // 1..8
  EXPECT_EQ(SceneLog_Count(layers, "draw_sprite_ext spr_road_mist"), 1);
  EXPECT_TRUE(Has(layers, "draw_sprite_ext spr_road_mist 2 33 162 1 1 0 16777215 0.2"));
  EXPECT_EQ(SceneLog_Count(layers, "surface_set_target", 0, SceneLog_Find(layers, "draw_sprite_ext spr_road_mist")),
            6);                                                       // inside layer 6
  EXPECT_FALSE(Has(layers, "surface_set_target " + dayIds["cars"]));  // not a city: no background cars
  EXPECT_FALSE(Has(layers, "surface_set_target " + dayIds["reflection"]));
  // The blurred layer 1: its horizontal pass first draws layer 0's surface at alpha 0.
  const Lines blur = Between(day, "-- layers", "-- blur, water and sky");
  const int h = SceneLog_Find(blur, "shader_set shd_road_blur");
  ASSERT_GE(h, 0);
  EXPECT_EQ(blur[size_t(SceneLog_Find(blur, "draw_surface", h))],
            "draw_surface_ext " + Id(layer0) + " 0 0 1 1 0 16777215 0");
  EXPECT_EQ(SceneLog_Count(blur, "shader_set shd_road_mix"), 1);
  // Water: layer 1 only its own flat reflection; layer 2 also layer 1's in black.
  EXPECT_EQ(SceneLog_Count(blur, "draw_surface_part_ext " + dayIds["layer1"] + " 0 103 480 -135 0 0 1 -0.1 8421504 1"),
            1);
  EXPECT_TRUE(Has(blur, "draw_surface_part_ext " + dayIds["layer1"] + " 0 107 480 -135 0 0 1 -0.1 0 1"));
  EXPECT_TRUE(Has(blur, "draw_surface_part_ext " + dayIds["layer2"] + " 0 107 480 -135 0 0 1 -0.8 8421504 1"));
  EXPECT_EQ(SceneLog_Count(blur, "draw_surface_part_ext"), 5);
  EXPECT_EQ(SceneLog_Count(blur, "draw_sprite_ext spr_water_glitter 0 240 -10 5 2.5 0"), 1);
  // Composite by day: no lights-only surface, layers 1..8, water under 1 and 3 (2 is off).
  const Lines comp = Between(day, "-- blur, water and sky", "-- composite and light");
  const int bgShader = SceneLog_Find(comp, "shader_set shd_road_background");
  EXPECT_FALSE(Has(comp, "shader_set shd_road_lights_only"));
  EXPECT_FALSE(Has(comp, "surface_set_target " + dayIds["lights"]));
  EXPECT_EQ(SceneLog_Count(comp, "draw_surface_ext", 0, bgShader), 8);
  EXPECT_TRUE(Has(comp, "draw_surface_ext " + dayIds["layer8"] + " 0 0 1 1 0 16777215 1"));
  EXPECT_FALSE(Has(comp, "draw_surface_ext " + dayIds["layer9"]));
  EXPECT_EQ(SceneLog_Count(comp, "call scr_bg_draw_water_surfs"), 2);
  EXPECT_LT(SceneLog_Find(comp, "call scr_bg_draw_water_surfs"),
            SceneLog_Find(comp, "draw_surface_ext " + dayIds["layer1"]));
  // The light surface on the road: no place lights; the car's black shape although
  // it is not drawn; the headlights raised by half the wider wheel (26 - 18).
  EXPECT_FALSE(Has(Lines(comp.begin() + bgShader, comp.end()), "call scr_draw_dest"));
  EXPECT_TRUE(Has(comp, "call scr_draw_car(105.3, 152, 0, 0, 1, 0, "));
  EXPECT_TRUE(Has(comp, "draw_sprite_ext spr_road_headlights 0 135.3 158 1 1 0 16777215 1"));
  // The foreground: the next place at the remaining road plus 240; no car, no rain; fog.
  const Lines front = Between(day, "-- composite and light", "-- foreground");
  EXPECT_TRUE(Has(front, "call scr_draw_dest(next, 845.3, 3, undefined, undefined, undefined, undefined)"));
  EXPECT_FALSE(Has(front, "call scr_draw_car("));
  EXPECT_FALSE(Has(front, "call scr_road_controller_draw_rain"));
  EXPECT_TRUE(Has(front, "draw_sprite_ext spr_road_fog 0 0 0 480 1 0 16777215 0.8"));
  EXPECT_TRUE(Has(front, "surface_free " + ids[1]["shadow"]));  // shadows freed in fog
  EXPECT_TRUE(Has(front, "draw_sprite_ext spr_road_fg_alpha_mask 0 240 135 2 2 0 16777215 "));
  EXPECT_EQ(MaskDarkness(front), " 1 1 1");  // white by day
  // The temporary objects: the biker way back (wheels rounded, front turned, then
  // its body); the plain one at round(cam + draw_x), draw_y + cam_y; the EPA
  // car's wheels opaque at alpha 0.5; the cyclist's legs unrounded; the tractor
  // last (front), its wheels after the body, unrounded and not turned.
  const std::vector<std::string> objects = {
      "draw_sprite_ext spr_test_wheel_a 0 15 25 1 1 30 16777215 1",
      "draw_sprite_ext spr_test_wheel_b 0 23 25 1 1 210 16777215 1",
      "draw_sprite spr_test_part 0 16 20",
      "draw_sprite_ext spr_test_thing 1 16 23 1 1 0 16777215 1",  // biker
      "draw_sprite_ext spr_test_thing 1 16 23 1 1 0 16777215 1",  // plain
      "draw_sprite_ext spr_test_wheel_a 0 15 25 1 1 30 16777215 1",
      "draw_sprite_ext spr_test_wheel_a 0 23 25 1 1 210 16777215 1",
      "draw_sprite_ext spr_test_thing 1 16 ",  // EPA: 20 or 19, whatever cam_y
      "draw_sprite_ext spr_test_part 1 15.7 23 1 1 0 16777215 1",
      "draw_sprite_ext spr_test_thing 1 16 23 1 1 0 16777215 1",  // cyclist
      "draw_sprite_ext spr_test_wheel_a 0 15 25 1 1 30 16777215 1",
      "draw_sprite_ext spr_test_wheel_b 0 23 25 1 1 210 16777215 1",
      "draw_sprite_ext spr_test_thing 1 16 ",  // tractor
      "draw_sprite_ext spr_test_wheel_a 0 14.7 25 1 1 30 16777215 1",
      "draw_sprite_ext spr_test_wheel_b 0 22.7 25 1 1 30 16777215 1",
  };
  int at = 0;
  for (const std::string& o : objects) {
    const int found = SceneLog_Find(front, o, at);
    EXPECT_GE(found, 0) << o;
    at = found < 0 ? at : found + 1;
  }
  EXPECT_EQ(SceneLog_Count(front, "draw_sprite_ext spr_test_thing 1 16 20 1 1 0 16777215 0.5") +
                SceneLog_Count(front, "draw_sprite_ext spr_test_thing 1 16 19 1 1 0 16777215 0.5"),
            1);
  // The overlay: the dead road-event sign hidden, the hitchhiker's shown, the car
  // over them; the gamepad's corner dimmed on the left; no debug column without the flag.
  const Lines over = Between(day, "-- foreground", "-- never");
  EXPECT_EQ(SceneLog_Find(over, "call scr_draw_gui_begin()"), 1);
  EXPECT_FALSE(Has(over, "draw_sprite spr_road_marker_event"));
  EXPECT_LT(SceneLog_Find(over, "draw_sprite spr_road_marker_hh 0 200 261"),
            SceneLog_Find(over, "draw_sprite spr_test_thing 0 240 261"));
  const int dim = SceneLog_Find(over, "draw_rectangle 0 200 72 270 false");
  ASSERT_GT(dim, 1);
  EXPECT_EQ(over[size_t(dim - 2)], "draw_set_alpha 0.6");
  EXPECT_FALSE(Has(over, "draw_text 1 1"));
  EXPECT_EQ(over.back(), "call scr_draw_gui_end()");

  // A rainy night at a city place.
  const Lines& night = frames[3];
  auto& nightIds = ids[3];
  ExpectPassesEndClean(Between(night, "", "-- foreground"));
  const Lines prep = Between(night, "", "-- prepare");
  EXPECT_EQ(prep.front(), "call scr_pre_draw_rain()");
  EXPECT_EQ(prep[size_t(SceneLog_Find(prep, "surface_set_target " + nightIds["cars"]) + 1)],
            "draw_clear_alpha 16777215 0");
  EXPECT_EQ(prep[size_t(SceneLog_Find(prep, "surface_set_target " + nightIds["reflection"]) + 1)],
            "draw_clear_alpha 14414529 1");
  EXPECT_TRUE(Has(prep, "call scr_draw_dest(next, 145.3, 3, false, true, undefined, undefined)"));
  const Lines nblur = Between(night, "-- layers", "-- blur, water and sky");
  EXPECT_EQ(SceneLog_Count(nblur, "draw_surface_part_ext"), 3);  // rain: no black reflections
  EXPECT_FALSE(Has(nblur, "draw_surface_part_ext " + nightIds["layer1"] + " 0 107"));
  EXPECT_EQ(SceneLog_Count(nblur, "draw_sprite_ext spr_water_glitter 1 240"), 3);
  EXPECT_FALSE(Has(nblur, "shader_set shd_road_blur"));
  const Lines ncomp = Between(night, "-- blur, water and sky", "-- composite and light");
  EXPECT_TRUE(Has(ncomp, "shader_set shd_road_lights_only"));
  EXPECT_EQ(SceneLog_Count(ncomp, "draw_surface_ext", 0, SceneLog_Find(ncomp, "shader_set shd_road_background")), 0);
  EXPECT_FALSE(Has(ncomp, "call scr_bg_draw_water_surfs"));
  EXPECT_NE(nightIds["light"], dayIds["light"]);  // the lost light surface is made again
  EXPECT_TRUE(Has(ncomp, "surface_create 480 270 -> " + nightIds["light"]));
  EXPECT_TRUE(Has(ncomp, "call scr_draw_dest(next, 145.3, 3, true, undefined, undefined, undefined)"));
  EXPECT_TRUE(Has(ncomp, "call scr_draw_dest(next, 145.3, 3, false, false, 1, true)"));
  const Lines nfront = Between(night, "-- composite and light", "-- foreground");
  EXPECT_TRUE(Has(nfront, "call scr_draw_dest(next, 145.3, 3, undefined, undefined, undefined, undefined)"));
  const int fgShader = SceneLog_Find(nfront, "shader_set shd_road_foreground");
  EXPECT_LT(SceneLog_Find(nfront, "call scr_road_controller_draw_rain(true, undefined)"), fgShader);
  EXPECT_GT(SceneLog_Find(nfront, "call scr_road_controller_draw_rain(false, true)"), fgShader);
  EXPECT_TRUE(Has(nfront, "call scr_draw_car("));
  EXPECT_TRUE(Has(nfront, "draw_sprite_ext spr_road_fg_alpha_mask 0 240 135 1 1 0 16777215 "));
  EXPECT_EQ(MaskDarkness(nfront), " " + N(11.0 / 255) + " " + N(13.0 / 255) + " " + N(17.0 / 255));  // night_dark_col
  EXPECT_EQ(SceneLog_Count(nfront, "call scr_draw_car_menu()"), 1);
  // The overlay at the place: options at -160 + 8p, the home icon by the table,
  // the debug column, the left focus's corner, the sleep fade before the portrait.
  const Lines nover = Between(night, "-- foreground", "-- never");
  // The closed map's Draw End (an empty interface block) comes first, then
  // the block of the stop buttons the hitchhiker's sign made.
  EXPECT_EQ(SceneLog_Find(nover, "call scr_draw_gui_begin()"), 1);
  EXPECT_EQ(SceneLog_Find(nover, "call scr_draw_gui_end()"), 2);
  EXPECT_EQ(SceneLog_Find(nover, "call scr_draw_gui_begin_unblurred()"), 5);
  EXPECT_TRUE(Has(nover, "draw_sprite spr_road_option_gas 1 240 261"));
  EXPECT_TRUE(Has(nover, "draw_sprite spr_road_option_home 0 0 261"));
  EXPECT_TRUE(Has(nover, "draw_sprite spr_test_thing 0 240 261"));
  EXPECT_TRUE(Has(nover, "draw_text 1 1 road_env: "));
  EXPECT_TRUE(Has(nover, "draw_text 1 72 jr_wave_pos: "));
  EXPECT_TRUE(Has(nover, "draw_rectangle 408 200 480 270 false"));
  EXPECT_LT(SceneLog_Find(nover, "draw_rectangle 0 0 480 270 false"),
            SceneLog_Find(nover, "draw_sprite_ext spr_test_part 0 300 40 1 1 0 16777215 1"));
}

// The country road by day in fog through the real shaders on the GL device.
TEST(RoadSceneGl, ADayInFogMatchesItsGoldenImage) {
  StatsWorld w;
  SceneLog log;
  Instances in;
  w.frames = 4;
  w.answers["input_player_using_gamepad"] = [](const CScriptFrame&) { return CValue(false); };
  w.answers["scr_upgrade_get_car_sprite"] = [](const CScriptFrame& f) { return Spr(f, "spr_test_wheel_big"); };
  log.answers["scr_bg_calc_parallax_y"] = [](const CScriptFrame&) { return CValue(0); };
  w.scene2 = [&](const CScriptFrame& f) {
    using road_kit::Make;
    in = {Make(f, "obj_road_temp_object"),
          Make(f, "obj_tractor"),
          Make(f, "obj_biker"),
          Make(f, "obj_epa"),
          Make(f, "obj_cyclist"),
          Make(f, "obj_bg_temp_object"),
          Make(f, "obj_bg_temp_object"),
          CValue(),
          Make(f, "obj_car_list"),
          CValue(),
          CValue(),
          Make(f, "obj_destination_list"),
          Make(f, "obj_camera")};
  };
  // The mist only for the drawing of step 2 (its Step asks for more than this world has).
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    in.mist = road_kit::Make(f, "obj_mist");
    DayInFog(f, in);
  };
  w.before = [&](const CScriptFrame& f, int) { road_kit::DestroyAll(f, "obj_mist"); };
  ASSERT_EQ(SceneWorld_Run(w, log, "tests/game/road/scene_gl.scenario"), "");
  ASSERT_EQ(w.screens.count("road_scene_day"), 1u) << w.console;
  ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", "road_scene_day", w.screens.at("road_scene_day"), 2);
  EXPECT_EQ(w.console.find("shader"), std::string::npos) << w.console;
}

}  // namespace scene_test
