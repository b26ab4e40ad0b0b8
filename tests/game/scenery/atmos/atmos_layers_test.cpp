// The layers of the road scene: strips drawn through the wind shader (wind
// time, offsets, render state, the debug label), background props (motion,
// horizon, locks, removal, animation ends), environment changes and colour
// grading, the haze by situation, and the road director.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/scenery/backgrounds/BgScripts.h"
#include "game/scenery/weather/AtmosKit.h"
#include "tests/game/scenery/atmos/atmos_events.h"
#include "tests/game/scenery/atmos/atmos_world.h"

namespace atmos_layers_test {

using Strings = std::vector<std::string>;
using atmos::Asset;
std::string T(const CValue& v) { return AtmosWorld_Text(v); }

// The road controller's Create asks for these; the worlds answer nothing.
const std::set<std::string> kRoadCreate = {"scr_rc_calc_money", "scr_hh_get_sprite", "scr_hh_get_portrait"};

// The fixed fields are written after the controller is made, so they replace whatever its Create
// left in them.
CValue Road(const CScriptFrame& f) {
  const CValue road = AtmosWorld_Make(f, "obj_road_controller");
  AtmosWorld_RoadFields(f, road);
  return road;
}

// Starts from an array of length 0 and grows it by writing one index after another, so no items
// give an empty array.
CValue Array(const CScriptFrame& f, std::initializer_list<CValue> items) {
  CValue a = f.Call(afn_array_create, {CValue(0)});
  int32_t i = 0;
  for (const CValue& v : items) a[i++] = v;
  return a;
}

// The bounds are stored as given and end up in the debug label as left and right.
CValue Strip(const CScriptFrame& f, int layer, int id, double left, double right, std::initializer_list<CValue> parts,
             std::initializer_list<CValue> sprites) {
  const CValue s = AtmosWorld_Bare(f, "obj_bg_strip");
  f.Of(s, at_bg_layer) = CValue(layer);
  f.Of(s, at_bg_id) = CValue(id);
  f.Of(s, at_left_x) = CValue(left);
  f.Of(s, at_right_x) = CValue(right);
  // Parts and dynamic sprites are filled the same way. A list is created even when there are no
  // items, so strip B has two empty lists rather than unset fields.
  for (const auto& [field, items] : {std::pair{&at_part_list, parts}, std::pair{&at_dynamic_sprites, sprites}}) {
    f.Of(s, *field) = f.Call(afn_ds_list_create);
    for (const CValue& item : items) f.Call(afn_ds_list_add, {f.Of(s, *field), item});
  }
  return s;
}

TEST(AtmosStrips, WindTimeOffsetsRenderStateAndLabel) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  // One call of the draw script, with the draws it should log and the value at_tree_wind should
  // have afterwards. The wind time moves on per strip, not per call: with wind 0 the two strips of
  // layer 7 get times 0 and 2 and leave 4, and with wind 1 they get 0 and 3 and leave 6. A layer
  // without strips draws nothing and leaves 0.
  struct Case {
    double wind;
    int layer;
    double camX, camY;
    bool debug, ctrl;
    Strings draws;
    double treeWind;
  };
  // The logs are compared as ordered lists, so depth testing and writing must be on before the
  // shader is set.
  const Strings state = {"gpu_set_ztestenable 1", "gpu_set_zwriteenable 1", "shader_set 0",
                         "shader_enable_corner_id 1"};
  // The shader is reset first and the depth state last. A strip that skipped this would leak its
  // state into whatever is drawn next.
  const Strings reset = {"shader_reset", "shader_enable_corner_id 0", "gpu_set_ztestenable 0",
                         "gpu_set_zwriteenable 0"};
  // The log expected of one strip. Its parts come before the shader is set, so they are drawn
  // without wind, and only the dynamic sprites come after the uniforms. An empty strip still sets
  // and resets the whole state.
  auto strip = [&](Strings parts, std::string time, std::string strength, Strings sprites) {
    Strings out = parts;
    out.insert(out.end(), state.begin(), state.end());
    out.push_back("shader_set_uniform_f 201 " + time);
    out.push_back("shader_set_uniform_f 202 " + strength);
    out.insert(out.end(), sprites.begin(), sprites.end());
    out.insert(out.end(), reset.begin(), reset.end());
    return out;
  };
  auto join = [](Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Layer 7 holds strips A (two parts, one sprite) and B (nothing), layer 3 strip C.
  std::vector<Case> cases = {
      {0, 7, 0, 0, false, false,
       join(strip({"a1 0 170", "a2 0 170"}, "0", "0.5", {"as 0 170"}), strip({}, "2", "0.5", {})), 4},
      {1, 7, 0, 0, false, false,
       join(strip({"a1 0 170", "a2 0 170"}, "0", "1.5", {"as 0 170"}), strip({}, "3", "1.5", {})), 6},
      // Camera x scales by the layer's factor (0.08 on layer 3), camera y does not.
      {0, 3, 10, 10, false, false, strip({"c1 0.8 140"}, "0", "0.5", {"cs 0.8 140"}), 2},
      {0, 5, 10, 10, true, true, {}, 0},
      {0, 3, 0, 0, true, false, strip({"c1 0 130"}, "0", "0.5", {"cs 0 130"}), 2},
  };
  std::vector<Strings> got;
  std::vector<double> wind;
  Strings labels, noLabels;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    const CValue list = AtmosWorld_Bare(f, "obj_bg_list");
    // Indexed by at_bg_id: strips A and B have id 1, so their label reads camping_7.
    f.Of(list, at_bg_name) = Array(f, {CValue("none"), CValue("camping_7"), CValue("hill_3")});
    Strip(f, 7, 1, 10, 500, {AtmosWorld_Drawable(f, "a1"), AtmosWorld_Drawable(f, "a2")},
          {AtmosWorld_Drawable(f, "as")});
    Strip(f, 7, 1, 20, 300, {}, {});
    Strip(f, 3, 2, 0, 480, {AtmosWorld_Drawable(f, "c1")}, {AtmosWorld_Drawable(f, "cs")});
    for (const Case& c : cases) {
      // Cleared for each case, or the wind time would carry over from the one before and the first
      // strip would not start at 0.
      f.Of(road, at_tree_wind) = CValue(0);
      f.Of(road, at_wind_strength) = CValue(c.wind);
      Global(at_DEBUG_COMMANDS) = CValue(c.debug);
      // Key 17 is Ctrl. An empty set releases it again, so one case cannot leave it held for the
      // next.
      w.held = c.ctrl ? std::set<int>{17} : std::set<int>{};
      w.draws.clear();
      // Recording covers only this one call, so no other draws get into the compared list.
      w.recording = true;
      // The script runs with the road controller as its self.
      QXL_WITH(r, f, road) {
        r.Call(qxl_Script_scr_layer_draw_bg_strips, {CValue(c.layer), CValue(c.camX), CValue(c.camY)});
      }
      w.recording = false;
      got.push_back(w.draws);
      // Has to be read now, because the next case sets the field back to 0.
      wind.push_back(f.Of(road, at_tree_wind).Real());
    }
    // The label: only with the debug commands on and Ctrl held, both strips of a layer on one line.
    for (const bool debug : {true, false}) {
      // Ctrl is held in both rounds, so the debug flag alone decides whether a label appears. The
      // held key without the flag must give none.
      Global(at_DEBUG_COMMANDS) = CValue(debug);
      w.held = {17};
      w.draws.clear();
      w.recording = true;
      QXL_WITH(r, f, road) { r.Call(qxl_Script_scr_layer_draw_bg_strips, {CValue(7), CValue(0), CValue(0)}); }
      w.recording = false;
      for (const std::string& d : AtmosWorld_Draws(w, "draw_text 0 98 ")) (debug ? labels : noLabels).push_back(d);
    }
    // Strips whose own events need a table this world has none of.
    f.Call(afn_instance_destroy, {Game_ObjectIndex(f, "obj_bg_strip"), CValue(false)});
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  // Stops the test on a short list, since the loop below indexes got and wind by case.
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i], cases[i].draws) << "case " << i;
    EXPECT_EQ(wind[i], cases[i].treeWind) << "case " << i;
  }
  // Only the presence of each label is checked, not how often it was drawn.
  EXPECT_NE(std::find(labels.begin(), labels.end(), "draw_text 0 98 camping_7 left: 10, right:500"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "draw_text 0 98 camping_7 left: 20, right:300"), labels.end());
  EXPECT_TRUE(noLabels.empty());
}

TEST(AtmosProps, MotionHorizonLocksRemovalAndAnimationEnds) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  Strings got;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    // Only the position and layer are set here. The remaining fields keep what the object's Create
    // gave them unless a case changes them.
    auto prop = [&](double x, int layer) {
      const CValue p = AtmosWorld_Make(f, "obj_bg_temp_object");
      f.Of(p, at_draw_x) = CValue(x);
      f.Of(p, at_bg_layer) = CValue(layer);
      return p;
    };
    // Runs just the Step event, n times in a row, on one prop. The others stand still meanwhile,
    // so each case can be followed alone.
    auto step = [&](const CValue& p, int n = 1) { AtmosWorld_Event(f, p, &qxl_Object_obj_bg_temp_object_Step_0, n); };
    auto alive = [&](const CValue& p) { return f.Call(afn_instance_exists, {p}).Bool() ? "alive" : "gone"; };
    f.Of(road, at_road_part_speed) = CValue(-4);
    // Layer 7 (factor 1) at speed -4; a 50-pixel sprite on a horizon at 150, 3 below it.
    const CValue a = prop(100, 7);
    f.Of(a, at_sprite) = Asset(f, "spr_t_h50");
    f.Of(a, at_draw_y_extra) = CValue(3);
    // A value far from the result, so the check fails if the step does not write the height
    // itself.
    f.Of(a, at_draw_y) = CValue(999);
    // The sprite's bottom goes on the horizon and is then lowered: 150 - 50 + 3 = 103. In the same
    // step x goes from 100 to 100 - 4 = 96.
    f.Of(road, at_bg_layer_horizon_y)[7] = CValue(150);
    step(a);
    got.push_back("move " + T(f.Of(a, at_draw_x)) + " y " + T(f.Of(a, at_draw_y)));
    // A destination-locked prop stands on the road and moves at a destination.
    const CValue b = prop(100, 7);
    f.Of(b, at_dest_locked) = CValue(true);
    step(b);
    got.push_back("locked road " + T(f.Of(b, at_draw_x)));
    // Only the mode changes between the two steps of this prop, so it alone explains x staying at
    // 100 first and going to 96 next.
    f.Of(road, at_mode) = CValue("destination");
    step(b);
    got.push_back("locked destination " + T(f.Of(b, at_draw_x)));
    // Past kill_x: kept at a destination and while a road event runs; removed on the road.
    f.Of(road, at_road_part_speed) = CValue(0);
    const CValue c = prop(-480, 7);
    step(c);
    got.push_back(std::string("kill destination ") + alive(c));
    f.Of(road, at_mode) = CValue("road");
    // Its mere existence keeps the prop, even though the mode is already road. Removal is final,
    // so the two cases that keep the prop have to come first.
    const CValue event = AtmosWorld_Bare(f, "obj_road_event");
    step(c);
    got.push_back(std::string("kill event ") + alive(c));
    AtmosWorld_Drop(f, event);
    step(c);
    got.push_back(std::string("kill road ") + alive(c));
    // Animation: 0.15 a step on 20 frames wraps on step 134.
    const CValue d = prop(100, 7), e = prop(100, 7), g = prop(100, 7);
    // Three endings are compared: the first prop loops by default, this one plays once, and the
    // next neither loops nor is told to stay.
    f.Of(e, at_animate_once) = CValue(true);
    f.Of(g, at_loop) = CValue(false);
    // 133 x 0.15 = 19.95, still below 20, so none of the three has ended yet.
    for (const CValue& p : {d, e, g}) step(p, 133);
    got.push_back("133: " + T(f.Of(d, at_ii)) + " " + T(f.Of(e, at_ii)) + " " + alive(g));
    // The next step would reach 20.1. The looping prop goes back to exactly 0, not 0.1, the one
    // that plays once stops on the last frame, 19, with its speed set to 0 and its done flag
    // raised, and the third is removed.
    for (const CValue& p : {d, e, g}) step(p);
    got.push_back("134: " + T(f.Of(d, at_ii)) + " " + T(f.Of(e, at_ii)) + " is " + T(f.Of(e, at_is)) + " done " +
                  T(f.Of(e, at_animation_done)) + " " + alive(g));
    // Further steps must neither move it off frame 19 nor remove it.
    step(e, 50);
    got.push_back("once stays " + T(f.Of(e, at_ii)) + " " + alive(e));
    // Given an object index, this destroys whatever props are left in one call.
    f.Call(afn_instance_destroy, {Game_ObjectIndex(f, "obj_bg_temp_object")});
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  EXPECT_EQ(got, (Strings{"move 96 y 103", "locked road 100", "locked destination 96", "kill destination alive",
                          "kill event alive", "kill road gone", "133: 19.95 19.95 alive", "134: 0 19 is 0 done 1 gone",
                          "once stays 19 alive"}));
}

TEST(AtmosGrading, EnvironmentChangesAndTheTableByWeatherAndNight) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  // These are replaced as well, so an environment change leaves a list of calls instead of real
  // strips.
  for (const char* n : {"scr_bg_strip_exists", "scr_bg_strips_kill", "scr_bg_get_id", "scr_bg_strip_create",
                        "scr_trigger_env_change", "scr_is_night"}) {
    w.standIns.insert(n);
  }
  // No id used below equals -2, so this value means that no strip exists yet.
  int existing = -2;
  bool night = false;
  // Captures by reference, so the hook can change the answer before each call.
  w.answers["scr_bg_strip_exists"] = [&](const CScriptFrame&, const std::vector<CValue>& a) {
    return CValue(a[0].Real() == existing);
  };
  // Id 0 is the "none" background, so asking for "none" always finds it.
  w.answers["scr_bg_get_id"] = [](const CScriptFrame&, const std::vector<CValue>&) { return CValue(0); };
  w.answers["scr_is_night"] = [&](const CScriptFrame&, const std::vector<CValue>&) { return CValue(night); };
  // The rows run in order on one controller, so roadEnv carries over from row to row. Id -1 makes
  // no calls, and an existing strip ends the change after the query. Id 1 lies on layer 5 and
  // leaves the environment at country, although city was asked for. On layer 7 the environment is
  // triggered only when it differs, and background 0 clears the layer without creating a strip.
  struct Change {
    const char* env;
    int bg;
    int exists;
    std::string calls, roadEnv;
  };
  // Backgrounds: 0 "none" (layer 7), 1 on layer 5, 2 and 3 on layer 7.
  const std::vector<Change> changes = {
      {"city", -1, -2, "", "country"},
      {"city", 2, 2, "scr_bg_strip_exists(2)", "country"},
      {"city", 1, -2, "scr_bg_strip_exists(1) scr_bg_strips_kill(5) scr_bg_get_id(none) scr_bg_strip_create(1)",
       "country"},
      {"country", 3, -2, "scr_bg_strip_exists(3) scr_bg_strips_kill(7) scr_bg_get_id(none) scr_bg_strip_create(3)",
       "country"},
      {"forest", 0, -2,
       "scr_bg_strip_exists(0) scr_bg_strips_kill(7) scr_bg_get_id(none) scr_trigger_env_change(forest)", "forest"},
      {"city", 2, -2,
       "scr_bg_strip_exists(2) scr_bg_strips_kill(7) scr_bg_get_id(none) scr_bg_strip_create(2) "
       "scr_trigger_env_change(city)",
       "city"},
  };
  Strings got, luts, fades;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    const CValue list = AtmosWorld_Bare(f, "obj_bg_list");
    // Indexed by background id; the layer found here is the one whose strips are killed.
    f.Of(list, at_bg_layer) = Array(f, {CValue(7), CValue(5), CValue(7), CValue(7)});
    for (const Change& c : changes) {
      existing = c.exists;
      // Cleared so that each row holds only its own calls.
      w.calls.clear();
      f.Call(qxl_Script_scr_env_change, {CValue(c.env), CValue(c.bg)});
      std::string calls;
      for (const std::string& call : w.calls) calls += (calls.empty() ? "" : " ") + call;
      got.push_back(calls + " | " + T(f.Of(road, at_road_env)));
    }
    // Night overrides weather, and weather overrides the environment: forest in rain at night
    // gives the night table, and city in rain gives the rain table. A clear forest has no table of
    // its own here and falls back to the default.
    struct Lut {
      const char* env;
      const char* weather;
      bool night;
    };
    for (const Lut& l : {Lut{"forest", "clear", false}, Lut{"city", "clear", false}, Lut{"desert", "clear", false},
                         Lut{"city", "rain", false}, Lut{"forest", "rain", true}, Lut{"desert", "fog", true}}) {
      f.Of(road, at_weather) = CValue(l.weather);
      night = l.night;
      // Compared by name, since a sprite's index says nothing in a failure message.
      luts.push_back(T(f.Call(fn_sprite_get_name, {f.Call(qxl_Script_scr_env_get_lut, {CValue(l.env)})})));
    }
    // A fade starts once: the second call with the same table leaves it running.
    const CValue city = Asset(f, "spr_lut_env_city");
    f.Call(qxl_Script_scr_change_env_lut, {city});
    // Puts the fade partway through. If the repeated call restarted it, this 25 would be back at
    // 0.
    f.Of(road, at_env_lut_transition_t) = CValue(25);
    f.Call(qxl_Script_scr_change_env_lut, {city});
    // The previous table must still be the default one. A restart would have put the city table
    // there, and the fade would run from city to city.
    fades.push_back(T(f.Of(road, at_env_lut_transition_t)) + " " + T(f.Of(road, at_env_lut_transitioning)) + " " +
                    T(f.Call(fn_sprite_get_name, {f.Of(road, rc_env_lut_prev)})));
    // A different table does restart the fade: the time returns to 0, the outgoing table has
    // strength 1 and the incoming one 0.
    f.Call(qxl_Script_scr_change_env_lut, {Asset(f, "spr_lut_env_rain")});
    fades.push_back(T(f.Of(road, at_env_lut_transition_t)) + " " + T(f.Of(road, at_env_lut_prev_strength)) + " " +
                    T(f.Of(road, at_env_lut_current_strength)) + " " +
                    T(f.Call(fn_sprite_get_name, {f.Of(road, at_env_lut_current)})));
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  ASSERT_EQ(got.size(), changes.size());
  for (size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(got[i], changes[i].calls + " | " + changes[i].roadEnv) << i;
  EXPECT_EQ(luts, (Strings{"spr_lut_env_default", "spr_lut_env_city", "spr_lut_env_desert", "spr_lut_env_rain",
                           "spr_lut_night", "spr_lut_night"}));
  EXPECT_EQ(fades, (Strings{"25 1 spr_lut_env_default", "0 1 0 spr_lut_env_rain"}));
}

TEST(AtmosHaze, LayersBySituationAndARestartedFade) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  // One row of inputs with the haze expected on ten layers. Water takes haze away: in the city in
  // rain, layers 1 to 3 have the rain haze with no water active and none with three water layers,
  // while layers 5 to 7 keep theirs.
  struct Situation {
    const char* env;
    const char* weather;
    int water;  // water layers active, from the first
    std::string layers;
  };
  // Layers 0..9 as "sprite@alpha" ("-" for none at alpha 1).
  const std::vector<Situation> situations = {
      {"forest", "clear", 0, "- - - - - - - - - -"},
      {"mountain", "clear", 0, "- mountain@0.5 - - - - - - - -"},
      {"city", "clear", 0, "- - - city - - - - - -"},
      {"city", "rain", 0, "- rain rain rain - rain rain rain - -"},
      {"mountain", "rain", 0, "- rain_mountain_1 rain_mountain_2 rain - rain rain rain - -"},
      {"mountain", "fog", 0, "- fog_far@0.5 fog_far fog_far - fog_middle fog_near fog_near - -"},
      {"country", "fog", 1, "- - fog_far fog_far - fog_middle fog_near fog_near - -"},
      {"city", "rain", 3, "- - - - - rain rain rain - -"},
  };
  Strings got;
  std::string restart;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    for (const Situation& s : situations) {
      f.Of(road, at_road_env) = CValue(s.env);
      f.Of(road, at_weather) = CValue(s.weather);
      // Sets all three flags each time, so water from an earlier row is switched off again.
      for (int k = 0; k < 3; ++k) f.Of(road, at_water_layer_active)[k] = CValue(k < s.water);
      f.Call(qxl_Script_scr_change_all_haze);
      std::string row;
      for (int l = 0; l < 10; ++l) {
        const CValue sprite = f.Of(road, at_haze_sprite)[l];
        // Drops the first nine characters, the prefix spr_haze_. A sprite of -1 means no haze and
        // becomes a dash.
        std::string name = sprite == -1 ? "-" : T(f.Call(fn_sprite_get_name, {sprite})).substr(9);
        const double alpha = f.Of(road, at_haze_alpha)[l].Real();
        if (alpha != 1) name += "@" + T(CValue(alpha));
        row += (l ? " " : "") + name;
        // An exclamation mark is added when a layer is not fading or its fade time is not 0. The
        // expected rows have none, so each layer must start a new fade on every change, even one
        // that ends up without haze.
        if (!f.Of(road, at_haze_tweening)[l].Bool() || f.Of(road, at_haze_tween_t)[l].Real() != 0) row += "!";
      }
      got.push_back(row);
    }
    // A second change within the fade: the outgoing haze starts from its full target alpha.
    f.Call(qxl_Script_scr_change_haze, {Asset(f, "spr_haze_city"), CValue(4), CValue(0.8)});
    // Stands for a haze caught in mid-fade. If the outgoing alpha were taken from here it would be
    // 0.2, but the test expects the full 0.8 that was asked for.
    f.Of(road, at_haze_alpha)[4] = CValue(0.2);
    f.Of(road, at_haze_tween_t)[4] = CValue(50);
    // The rain haze takes over with its own alpha and blend, and the fade time goes from 50 back
    // to 0.
    f.Call(qxl_Script_scr_change_haze, {Asset(f, "spr_haze_rain"), CValue(4), CValue(0.6), CValue(255)});
    restart = T(f.Call(fn_sprite_get_name, {f.Of(road, at_haze_old_sprite)[4]})) + " " +
              T(f.Of(road, at_haze_old_alpha)[4]) + " " + T(f.Of(road, at_haze_alpha_max_old)[4]) + " " +
              T(f.Of(road, at_haze_blend_old)[4]) + " | " + T(f.Of(road, at_haze_alpha)[4]) + " " +
              T(f.Of(road, at_haze_blend)[4]) + " " + T(f.Of(road, at_haze_tween_t)[4]);
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  ASSERT_EQ(got.size(), situations.size());
  for (size_t i = 0; i < situations.size(); ++i) EXPECT_EQ(got[i], situations[i].layers) << i;
  EXPECT_EQ(restart, "spr_haze_city 0.8 0.8 16777215 | 0.6 255 0");
}

TEST(AtmosDirector, StripsOnlyOnLongCountryRoadsAtItsInterval) {
  AtmosWorld w;
  w.standIns = kRoadCreate;
  w.standIns.insert({"scr_bg_get_id", "scr_bg_strip_create"});
  // Answers 5 for every name, so the strip calls at the end show that the id found is passed on to
  // the creating script.
  w.answers["scr_bg_get_id"] = [](const CScriptFrame&, const std::vector<CValue>&) { return CValue(5); };
  Strings got;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    const CValue d = AtmosWorld_Make(f, "obj_road_director");
    f.Of(road, at_road_part_speed) = CValue(-4);
    f.Of(road, at_road_t) = CValue(0);
    // With the road at 0 of 10000 there is plenty left, so the road's end plays no part in the
    // first cases.
    f.Of(road, at_road_time) = CValue(10000);
    auto step = [&](int n) { AtmosWorld_Event(f, d, &qxl_Object_obj_road_director_Step_0, n); };
    // The number of names is a running total, because the calls are never cleared in this test.
    auto note = [&](const std::string& what) {
      got.push_back(what + ": t " + T(f.Of(d, at_spawn_t)) + " names " +
                    std::to_string(AtmosWorld_Calls(w, "scr_bg_get_id").size()));
    };
    // The interval is random, so only its range can be checked. The later cases set it by hand to
    // make the spawning step predictable.
    got.push_back(std::string("tick in [180, 780]: ") +
                  (f.Of(d, at_spawn_tick).Real() >= 180 && f.Of(d, at_spawn_tick).Real() <= 780 ? "yes" : "no"));
    for (const char* env : {"city", "desert", "mountain"}) {
      f.Of(road, at_road_env) = CValue(env);
      // 900 steps are more than the longest interval of 780, so a director that counted here would
      // have asked for a strip. The timer staying at 0 shows that it does not even count in these
      // environments.
      step(900);
      note(env);
    }
    f.Of(road, at_road_env) = CValue("forest");
    f.Of(d, at_spawn_tick) = CValue(180);
    // One step short of the interval: the timer reads 179 and nothing has been asked for.
    step(179);
    note("forest 179");
    // A single step at speed 0 throws the 179 counted steps away, so a full 180 are needed again
    // before the first strip.
    f.Of(road, at_road_part_speed) = CValue(0);
    step(1);
    note("still");
    f.Of(road, at_road_part_speed) = CValue(-4);
    step(180);
    note("forest 180");
    // Exactly 600 before the end starts none, and the interval is still drawn anew.
    f.Of(road, at_road_t) = CValue(9400);
    f.Of(d, at_spawn_tick) = CValue(1);
    step(1);
    note("end of road");
    // The interval was 1 before the step, so 180 or more can only come from a new draw.
    got.push_back("new tick " + std::string(f.Of(d, at_spawn_tick).Real() >= 180 ? "drawn" : "kept"));
    // Country and rural roads draw one of their four names.
    f.Of(road, at_road_t) = CValue(0);
    f.Of(road, at_road_env) = CValue("rural");
    f.Of(d, at_spawn_tick) = CValue(1);
    step(1);
    // Holds the forest name from before at index 0 and the rural one at index 1.
    const Strings names = AtmosWorld_Calls(w, "scr_bg_get_id");
    const std::set<std::string> rural = {"scr_bg_get_id(birch_hill_7_sl)", "scr_bg_get_id(yellowgrass_6_sl)",
                                         "scr_bg_get_id(birch_hill_6_sl)", "scr_bg_get_id(lowgrass_6_sl)"};
    // The size is tested first, so index 1 is read only when it exists. On a mismatch the last
    // name goes into the result and shows up in the failure.
    got.push_back(std::string("rural ") + (names.size() == 2 && rural.count(names[1]) ? "one of four" : names.back()));
  };
  ASSERT_EQ(AtmosWorld_Run(w), "");
  EXPECT_EQ(got,
            (Strings{"tick in [180, 780]: yes", "city: t 0 names 0", "desert: t 0 names 0", "mountain: t 0 names 0",
                     "forest 179: t 179 names 0", "still: t 0 names 0", "forest 180: t 0 names 1",
                     "end of road: t 0 names 1", "new tick drawn", "rural one of four"}));
  EXPECT_EQ(AtmosWorld_Calls(w, "scr_bg_get_id").front(), "scr_bg_get_id(forest_house_6_sl)");
  // Two strips in the whole test, one for the forest and one for the rural road. The step at the
  // end of the road added none.
  EXPECT_EQ(AtmosWorld_Calls(w, "scr_bg_strip_create"), (Strings{"scr_bg_strip_create(5)", "scr_bg_strip_create(5)"}));
}

}  // namespace atmos_layers_test
